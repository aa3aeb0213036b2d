// TOOL_SWITCHER: which tool operation is current.  The editor hands every
// input event to the current tool operation; the session hands it out.
//
// A tool code (131 to 181, from the Tools palette, the main frame, the lens
// editor and dialogs) picks an operation prototype (editor/op_prototypes.h)
// as the current tool operation, names the tool's option pane to the
// Options palette and moves the brush, opacity and spacing settings between
// the operation and the Brushes palette (TOOL_PALETTE_HOST).  Code + 1000
// runs the same change again with the tool's extra action.  The switcher
// also keeps the previous operation and a temporary one the view installs
// while a key or handle is held.  It owns none of the operations.
#pragma once

#include <cstdint>

#include "foundation/types.h"

class BRED;
class BRED_OP;
class PERS_OBJECT;
class PICTURE;

// The kind code of tool operations that work only on the picture they were
// started on; on a picture change the clone tool takes over.
constexpr int32_t TOOL_KIND_PICTURE_BOUND = 4;

// What a clone or reveal prototype does when an editor it may hold closes.
class TOOL_EDITOR_USER {
public:
    virtual ~TOOL_EDITOR_USER() = default;
    virtual void forgetBred(BRED *bred) = 0;
};

// What the switcher hands to the application's palettes; the default does
// nothing (a program without palettes).  Pane names are counted strings: a
// length byte, then the characters.
class TOOL_PALETTE_HOST {
public:
    virtual ~TOOL_PALETTE_HOST() = default;
    static TOOL_PALETTE_HOST *current() { return installed; }
    static void install(TOOL_PALETTE_HOST *host) { installed = host; }

    virtual void selectOptionPane(const unsigned char *counted_name, BRED_OP *op) {}
    virtual void setBrushPaletteState(int32_t state) {}
    virtual Boolean hasBrushPalette() { return FALSE; }
    // The current brush as the operations hold it (column, category, row),
    // its opacity and level.
    virtual void viewCurrentBrushIndex(int16_t index[3]) { index[0] = index[1] = index[2] = 0; }
    virtual float viewCurrentOpacity() { return 1.0f; }
    virtual int32_t viewCurrentLevel() { return 0; }
    virtual void setCurrentBrush(const int16_t index[3]) {}
    virtual void setCurrentOpacity(float opacity) {}
    virtual void setCurrentLevel(int32_t level) {}
    virtual void refreshBrushPalette() {}

private:
    static inline TOOL_PALETTE_HOST *installed = nullptr;
};

// What the tools' further actions ask of the layers above the editor: the
// stroke-effect, preset-shape and move operations live there, and the
// document view in the application.  Each answers through the error
// slots; without a host the actions do nothing.
class TOOL_ACTION_HOST {
public:
    virtual ~TOOL_ACTION_HOST() = default;
    static TOOL_ACTION_HOST *current() { return installedActions; }
    static void install(TOOL_ACTION_HOST *host) { installedActions = host; }

    // The stroke-effect operation's effect operation, or null.
    virtual BRED_OP *viewStrokeEffect(BRED_OP *stroke_op) { return nullptr; }
    // The effect becomes the stroke operation's; with take_stroke_settings
    // it takes over the stroke operation's brush, spacing and opacity,
    // else it keeps its own settings.
    virtual void setStrokeEffect(BRED_OP *stroke_op, BRED_OP *effect_op, Boolean take_stroke_settings) {}
    // The twirl's centre (fractions of its box) and angle in degrees.
    virtual void setTwirl(BRED_OP *twirl_op, float centre_x, float centre_y, float degrees) {}
    virtual void setPresetShape(BRED_OP *preset_op, PERS_OBJECT *shape) {}
    virtual void setOutlineMode(BRED_OP *move_op, int32_t mode) {}
    // The editor's view fits its zoom to the window, or toggles the
    // display of the lens selection.
    virtual void fitZoomToWindow(BRED *editor) {}
    virtual void toggleLensSelection(BRED *editor) {}

private:
    static inline TOOL_ACTION_HOST *installedActions = nullptr;
};

class TOOL_SWITCHER {
public:
    // Becomes the process-wide switcher.
    TOOL_SWITCHER();
    virtual ~TOOL_SWITCHER();
    TOOL_SWITCHER(const TOOL_SWITCHER &) = delete;
    TOOL_SWITCHER &operator=(const TOOL_SWITCHER &) = delete;

    // The process-wide switcher, or null.
    static TOOL_SWITCHER *current() { return theSwitcher; }

    // The prototypes the tools reach through the switcher: the knot
    // editor (row 81), the move tool (row 58), and the rows of the
    // area, blur, brighten, bucket, black-and-white, colour brush, clone,
    // darken, grow, Bezier, text, opacity-spread, paint, posterize, reveal,
    // rotate, scale, select, sharpen, water and zoom-in tools; null for any
    // other row or while the row is not built.
    static BRED_OP *viewKnotOp();
    static BRED_OP *viewMoveOp();
    static BRED_OP *viewToolPrototype(int32_t row);

    BRED_OP *viewCurrentOp() const { return currentOp; }
    BRED_OP *viewPreviousOp() const { return previousOp; }
    BRED_OP *viewActivatedOp() const { return activatedOp; }
    BRED_OP *viewSavedOp() const { return savedOp; }
    int32_t viewToolCode() const { return toolCode; }
    // The operation becomes current (the one before becomes the previous)
    // and the pane is named "OptionPane_Paint" for a kind-39 operation,
    // else "OptionPane_Select"; nothing is activated.
    void setCurrentOp(BRED_OP *op);

    // See the class comment.  Errors of the extra actions and of the
    // activation stay pending after the cursors are reset and the stroke
    // mode set to 0.
    void setTool(int32_t code);
    // A temporary operation in place of the current one, which is put
    // aside (the current one again changes nothing); restoreOp brings the
    // one put aside back, also when none was current: a temporary
    // operation never stays current once restored, since its owner
    // usually deletes it then.
    void setTemporaryOp(BRED_OP *op);
    void restoreOp();
    // The variant words of the dodge (142), blur (172) and magnify (156)
    // tools make the matching prototype current at once, without a pane or
    // activation; the ellipse variant (145) picks the preset shape.
    void setDodgeVariant(int32_t variant);
    void setBlurVariant(int32_t variant);
    void setMagnifyVariant(int32_t variant);
    void setEllipseVariant(int32_t variant);
    void setTextVariant(int32_t variant) { textVariant = int16_t(variant); }
    // The Rect tool's polygon (166).
    void setPolygon(int32_t sides, Boolean star, float ratio)
    {
        polygonSides = int16_t(sides);
        starFlag = star ? 1 : 0;
        starRatio = ratio;
    }
    // The Brushes palette state a kind shows, and which settings it takes:
    // brush, opacity, level.
    static int32_t brushPaletteState(int32_t kind, Boolean uses_interpreter, Boolean settings[3]);

    // The clone and reveal prototypes (not owned), and what of them hears
    // of closing editors.
    void setCloneOp(BRED_OP *op, TOOL_EDITOR_USER *user);
    void setRevealOp(BRED_OP *op, TOOL_EDITOR_USER *user);
    BRED_OP *viewCloneOp() const { return cloneOp; }
    BRED_OP *viewRevealOp() const { return revealOp; }

    // A new current picture: a current operation bound to its picture gives
    // way to the clone prototype (when there is one).
    void noteCurrentPicture();
    // An editor closes: the clone and reveal prototypes let it go.
    void forgetBred(BRED *bred);

    // A row of the tool table.
    struct TOOL;

private:
    static const TOOL *findTool(int32_t tool);
    BRED_OP *prototypeFor(const TOOL &tool);
    void presetPolygonShape(TOOL_ACTION_HOST *host);
    void toggleLensSelection(TOOL_ACTION_HOST *host, Boolean scaling);
    void doExtraAction(const TOOL &tool, Boolean extra);
    void endConstruction();
    void activateCurrentOp();
    void nameOptionPane(const char *name, BRED_OP *op);

    static TOOL_SWITCHER *theSwitcher;
    BRED_OP *previousOp = nullptr;
    BRED_OP *currentOp = nullptr;
    BRED_OP *activatedOp = nullptr;
    BRED_OP *savedOp = nullptr;
    // The temporary operation last made current (what it put aside may
    // be null).
    BRED_OP *temporaryOp = nullptr;
    int32_t toolCode = 0;
    int16_t dodgeVariant = 0;
    int16_t blurVariant = 0;
    int16_t textVariant = 0;
    int16_t ellipseVariant = 0;
    int16_t magnifyVariant = 0;
    int16_t polygonSides = 4;
    uint8_t starFlag = 0;
    float starRatio = 0.0f;
    BRED_OP *cloneOp = nullptr;
    BRED_OP *revealOp = nullptr;
    TOOL_EDITOR_USER *cloneUser = nullptr;
    TOOL_EDITOR_USER *revealUser = nullptr;
};
