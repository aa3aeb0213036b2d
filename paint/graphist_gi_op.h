// GRAPHIST_GI_OP: the base of every operation that paints by running a
// shape interpreter over a shape (strokes, fills, stroke effects, the
// raster operations).  It holds three parts, each in a reference slot:
//   slot 2  the shape (GEOM_COMP), or none when the selection is filled
//   slot 3  the interpreter (GEOM_INTERP): a brush, or a fill interpreter
//   slot 4  the attenuator (ATTENUATOR): a texture or a mask
// and the settings every painting operation shares.  The pixel work is the
// subclass's `_perform`; this class only gathers, keeps, copies, compares
// and transforms.
//
// Stored level: type 282, body to byte 204, slots 1 to 4 (an older, shorter
// record is widened with zeros and null slots before anything is read).
// Buffer offsets:
//   40  recorded flag (of the operation word): 1 on a copy made for a picture
//   44  plain-replace flag    45 combine mode (0..3)   46 condition (0..2)
//   47  component mask        48 region-layer flag
//   52  colour word, the first given byte lowest
//   56  paint flags (bit 1 consistent opacity, bit 2 preserve transparency,
//       bit 3 replaced by host background)
//   60  first preset name (64 bytes, zero-terminated)
//   124 second preset name (64 bytes, zero-terminated)
//   188 random-spots amount   192 channel selection   196 opacity (float)
//   200 darken flag
//
// Ownership is kept per part in memory rather than read off the recorded
// flag: a part the operation duplicated (or loaded as a recorded copy) is
// its own and is deleted with it; a part it only borrowed (the session's
// brush, construction template, fill interpreter or texture, and the
// process-wide fill interpreter) is only ever dropped from the slot.
#pragma once

#include <cstdint>

#include "foundation/bbox.h"
#include "foundation/float_bbox.h"
#include "picture/op_bases/geom_op.h"

class GEOM_INTERP;
class FILL_INTERP;
class PIX_STORE;
class TEXTURE;

constexpr int32_t GRAPHIST_GI_OP_LEVEL_TYPE = 282;
constexpr int32_t GRAPHIST_GI_OP_BODY_END = 204;
constexpr int32_t GRAPHIST_GI_OP_REF_SLOTS = 4;
constexpr int32_t GRAPHIST_GI_OP_NAME_BYTES = 64;

namespace gi_op_offsets {
constexpr int32_t RECORDED = 40;
constexpr int32_t PLAIN_REPLACE = 44;
constexpr int32_t COMBINE_MODE = 45;
constexpr int32_t CONDITION = 46;
constexpr int32_t COMPONENTS = 47;
constexpr int32_t REGION_LAYER_FLAG = 48;
constexpr int32_t COLOR_WORD = 52;
constexpr int32_t PAINT_FLAGS = 56;
constexpr int32_t FIRST_NAME = 60;
constexpr int32_t SECOND_NAME = 124;
constexpr int32_t RANDOM_SPOTS = 188;
constexpr int32_t CHANNELS = 192;
constexpr int32_t OPACITY = 196;
constexpr int32_t DARKEN = 200;
} // namespace gi_op_offsets

// What the operation asks of the editing session, the palettes and the
// picture being painted.  The session installs it; without one the
// operation runs with no current brush, shape, texture or mask.
class GRAPHIST_GI_OP_HOST {
public:
    static GRAPHIST_GI_OP_HOST *current() { return installed; }
    static void install(GRAPHIST_GI_OP_HOST *host) { installed = host; }

    // The session's current parts (borrowed, never deleted by an operation).
    virtual GEOM_COMP *viewCurrentGC() = 0;
    virtual GEOM_INTERP *viewCurrentBrush() = 0;
    virtual GEOM_INTERP *viewFillInterp() = 0;
    virtual ATTENUATOR *viewCurrentTexture() = 0;
    virtual PICTURE *viewCurrentPicture() = 0;
    virtual PICTURE *viewEditorPicture(BRED *editor) = 0;

    // The session's settings.
    virtual Boolean viewRegionLayerFlag() = 0;
    virtual Otype viewCurrentChannels() = 0;
    virtual int32_t viewBrushFrequency() = 0;
    virtual int32_t viewBrushFade() = 0;
    virtual void setPresetFlag(uint8_t flag) = 0;
    // Message 4030, no brush selected.
    virtual void showInvalidBrush() = 0;

    // Progress of the session.
    virtual void beginProgressStep() = 0;
    virtual void reportProgress(float fraction) = 0;
    virtual void endProgressStep() = 0;
    virtual void setProgressText(BRED_OP *op) = 0;

    // The operation-mask button: the selected mask's store (null when none)
    // and whether its fit button is pressed; whether the Texture page's
    // toggle is on; resetting the button.
    virtual PIX_STORE *viewSelectedOpMask(Boolean *fit) = 0;
    virtual Boolean isTextureOn() = 0;
    virtual void resetOpMaskButton() = 0;
    // The mask-move operation forgets the shape of a mask being deleted.
    virtual void resetMaskMove(GEOM_COMP *mask_shape) = 0;
    // The shape box of the first selected lens of the current editor's
    // picture and the softness of its region's edge (0 when hard); false
    // when there is no such lens.
    virtual Boolean viewSelectedLensAnchor(BBOX &lens_box, int32_t *softness) = 0;

    // The picture: its fast-display zoom (0 or 1 when not in fast mode),
    // its raster manager, the box an operation mask is laid over (the first
    // selected lens, else the pixel store), whether an operation kept off
    // groups and fast mode is to be skipped, the replay box, the soft
    // commit before a replay, and the scaling of a mask store (a store the
    // operation deletes afterwards).
    virtual int32_t viewFastZoomFactor(PICTURE *picture) = 0;
    virtual OP_RASTER_MGR *viewOpRasterMgr(PICTURE *picture) = 0;
    virtual void viewMaskTargetBBox(PICTURE *picture, BBOX &box) = 0;
    virtual Boolean isGroupSelectionOrFast(PICTURE *picture) = 0;
    virtual void setReplayBBoxToVisible(BRED *editor, PICTURE *picture) = 0;
    virtual void resetReplayBBox(PICTURE *picture) = 0;
    virtual void softCommitCurrentStore(PICTURE *picture) = 0;
    virtual void scaleMaskStore(PIX_STORE *store, float x_factor, float y_factor, OP_RASTER_MGR *mgr,
                                PIX_STORE **scaled_ptr) = 0;
    // The rubber-band layer of the picture: the shape under construction.
    virtual void addConstructionShape(PICTURE *picture, GEOM_COMP *shape) = 0;
    virtual void removeConstructionShape(PICTURE *picture, GEOM_COMP *shape) = 0;

protected:
    GRAPHIST_GI_OP_HOST() = default;
    virtual ~GRAPHIST_GI_OP_HOST() = default;

private:
    static inline GRAPHIST_GI_OP_HOST *installed = nullptr;
};

// The uniform factor that fits a mask box over a target box: the larger of
// target width / mask width and target height / mask height.  False (no
// fitting) when either box is empty, so that nothing is divided by zero.
bool maskFitFactor(const BBOX &mask_box, const BBOX &target_box, float *factor);

// A colour byte between two key frames: trunc(t * (b - a) + a + 0.5), low 8
// bits.
uint8_t interpolatedColorByte(uint8_t a, uint8_t b, float t);

class GRAPHIST_GI_OP : public GEOM_OP {
public:
    GRAPHIST_GI_OP(Boolean replay_commit, const ImplConstr &args);
    GRAPHIST_GI_OP(Boolean replay_commit, int32_t global_fill, const ImplConstr &args);
    ~GRAPHIST_GI_OP() override;

    // The one fill interpreter of the process (no file, id -1, type 31);
    // operations built with the global-fill flag borrow it.
    static FILL_INTERP *globalFillInterp();

    Boolean usesInterpreter() override { return TRUE; }
    Boolean isPainting() override { return TRUE; }
    // Painting changes the picture: the editor refuses it on a browse-only
    // view and opens an undo step at the press, so that Undo takes off the
    // whole stroke or fill.
    Boolean isEditing() override { return TRUE; }
    Boolean recordsOnCompletion() override { return TRUE; }
    Boolean usesAttenuator() override { return TRUE; }
    // The kind of the interpreter held (801 for a brush, which the editor's
    // recording keys on); 0 without one.
    int32_t viewInterpreterType() override;
    Boolean usesRegionLayer() const;

    // ---- Runs
    void acquireData() override;
    void releaseData();
    void release() override { releaseData(); }
    void performOn(BRED *editor) override;
    void replayOn(PICTURE *picture) override;
    void noteConstructionBegin(const LONG_POINT &start, GEOM_COMP **shape_ptr) override;
    void noteConstructionChange() override;
    void noteConstructionEnd() override;
    void noteConstructionAbort() override;

    // ---- Settings
    void setColor(int32_t b0, int32_t b1, int32_t b2, int32_t b3);
    void viewColor(uint8_t *b0, uint8_t *b1, uint8_t *b2, uint8_t *b3) const;
    void setOpacity(float opacity);
    void viewOpacity(float *opacity) const;
    Boolean isRecorded() const;
    void setRecorded(Boolean recorded);
    uint32_t viewPaintFlags() const;
    void setPaintFlags(uint32_t flags);
    void viewReplaceBytes(uint8_t bytes[4]) const;
    void setReplaceBytes(const uint8_t bytes[4]);
    Boolean viewDarken() const;
    void setDarken(Boolean darken);
    int32_t viewRandomSpots() const;
    void setRandomSpots(int32_t amount);
    // A name of 64 bytes or more is refused (-3) and the stored one kept.
    void setNames(const char *first, const char *second);
    void viewNames(char first[GRAPHIST_GI_OP_NAME_BYTES + 1], char second[GRAPHIST_GI_OP_NAME_BYTES + 1]) const;

    Otype SCPixelType() override;
    void setSCPixelType(Otype type) override;
    void viewDefaultBrush(int16_t *column, int16_t *category, int16_t *row) override;
    void viewUserBrush(int16_t *column, int16_t *category, int16_t *row) override;
    void setUserBrush(int16_t column, int16_t category, int16_t row) override;
    void setDefaultBrush(int16_t column, int16_t category, int16_t row);
    void viewDefaultOpacity(float *opacity) override { *opacity = defaultOpacity; }
    void viewUserOpacity(float *opacity) override { *opacity = userOpacity; }
    void setUserOpacity(float opacity) override { userOpacity = opacity; }
    void setDefaultOpacity(float opacity) { defaultOpacity = opacity; }
    void viewDefaultSpacing(int32_t *spacing) override { *spacing = defaultSpacing; }
    void viewUserSpacing(int32_t *spacing) override { *spacing = userSpacing; }
    void setUserSpacing(int32_t spacing) override { userSpacing = spacing; }
    void setDefaultSpacing(int32_t spacing) { defaultSpacing = spacing; }
    void setPresetFlag(uint8_t flag);
    uint8_t viewPresetFlag() const { return presetFlag; }
    void setOpRasterMgr(OP_RASTER_MGR *mgr) { rasterMgr = mgr; }
    OP_RASTER_MGR *viewOpRasterMgr() const { return rasterMgr; }
    Boolean viewTextureFlag() const { return textureFlag; }
    // The option panels' texture switch.
    void setTextureFlag(Boolean on) { textureFlag = on ? TRUE : FALSE; }
    Boolean viewMaskFlag() const { return maskFlag; }
    // The picture the operation works on while it acquires, performs or
    // replays; null otherwise.
    PICTURE *viewWorkPicture() const { return workPicture; }

    // ---- Parts
    void viewShape(GEOM_COMP **shape_ptr) override { *shape_ptr = shapePart(); }
    GEOM_INTERP *viewInterp() const { return interpPart(); }
    ATTENUATOR *attenuatorPtr() override;
    // Takes the attenuator: a mask as the operation's own, a texture only
    // on a recorded copy.
    void setAttenuator(ATTENUATOR *attenuator) override;
    void releaseMask();
    // The texture's duplicate (made for the current picture's raster
    // manager) becomes the operation's own attenuator in place of the one
    // it held.  When the duplicate cannot be made, the operation is left
    // with no attenuator and its texture flag as it was.
    void setTexture(TEXTURE *texture);
    // Duplicates each non-null part into its slot.
    void setParts(GEOM_COMP *shape, GEOM_INTERP *interp);
    // Only on a recorded copy: the brush box's entry at the index becomes
    // the interpreter (copied into one the operation holds, keeping its
    // fade; else duplicated with the row as fade).
    void setBrush(int16_t column, int16_t category, int16_t row);

    Boolean isEquivalent(BRED_OP *other) override;
    // Copies the parts into the other op (into parts it holds, else as new
    // copies); the texture or mask goes over only to an op without one,
    // except in a duplication pass, where the other op takes this op's.
    void _copyTo(BRED_OP *other) override;
    Boolean interpolate(PERS_OBJECT_FILE *first, PERS_OBJECT_FILE *second, float t) override;

    // ---- Rendered box
    void viewRenderedBBox(BBOX &box, int16_t *code, int32_t *margin1, int32_t *margin2) override;
    void viewRenderedBBoxAndMargin(BBOX &box, int32_t *margin, int32_t *margin1, int32_t *margin2);
    void updateLastRenderedBBox();
    void viewLastRenderedBBox(FLOAT_BBOX &box) const { box = lastRendered; }
    void viewRenderMargin(int32_t *margin) const { *margin = renderMargin; }
    // How far beyond its rendered box the operation reads the picture: a
    // painting operation reads nothing beyond what it paints.
    virtual void viewRenderedBBoxCode(int16_t *code) const { *code = 0; }

    // ---- Transforms
    void moveBy(int32_t x, int32_t y) override;
    // Re-anchors a mask attenuator on the first selected lens (the
    // arguments are not read): its offset becomes the mask's corner less the
    // lens's, plus half a soft edge.  A texture or no attenuator is left.
    void moveMaskBy(int32_t x, int32_t y) override;
    void scale(float x_factor, float y_factor, const FLOAT_POINT &anchor) override;
    void scale(float x_factor, float y_factor, const LONG_POINT &anchor) override;
    void shear(float x_factor, float y_factor, const LONG_POINT &anchor) override;
    void rotate(float angle, const LONG_POINT &anchor) override;
    void flip(float angle, const LONG_POINT &anchor) override;
    void bilinear(const LONG_POINT &a, const LONG_POINT &b, const LONG_POINT &c, const LONG_POINT &d) override;
    void perspective(const float matrix[3][3]) override;
    using BRED_OP::perspective;
    using BRED_OP::rotate;
    using BRED_OP::shear;
    using BRED_OP::flip;
    void setZoomFactor(int32_t zoom_factor) override;
    void refreshMask();

protected:
    // Subclass hooks.
    virtual void _acqData() {}
    virtual void _releaseData() {}
    virtual void _perform();
    virtual void _beforeMaskRefresh() {}
    // Whether performOn skips a selection of groups and fast mode.
    virtual Boolean keepsOffGroupsAndFastMode() { return FALSE; }
    // An open shape is painted step by step while it is built.
    Boolean shapeNotifiesChange(GEOM_COMP *new_shape) override;
    void _useFillInterp();
    // For a subclass that gathers its data its own way.
    void setWorkPicture(PICTURE *picture) { workPicture = picture; }
    void _computeRenderMargin(float top, float left, float right, float bottom);

    GEOM_COMP *shapePart() const;
    GEOM_INTERP *interpPart() const;
    ATTENUATOR *attenuatorPart() const;
    // The object of the class in a reference slot; null when the slot is
    // missing, empty, not loaded or holds another class.
    template <class T>
    T *slotPart(int32_t slot) const
    {
        PERS_OBJECT *p = refCount >= slot ? viewRef(slot) : nullptr;
        return isPersObjectRef(p) ? dynamic_cast<T *>(p) : nullptr;
    }
    // Puts an object in a slot that holds either the operation's own object
    // or one it borrows (from the session): the old one is deleted only when
    // the operation owned it; `owns` records the new one's side.
    template <class T>
    void putSlotPart(int32_t slot, T *object, bool owned, bool &owns)
    {
        if (refCount < slot)
            return;
        // A borrowed part may be gone already (the session's colour at the
        // program's end): only an own part is looked at.
        if (owns) {
            T *old = slotPart<T>(slot);
            if (old != nullptr && old != object)
                delete old;
        }
        setRef(slot, object);
        owns = object != nullptr && owned;
    }
    // Slot setters: the old part is deleted only when the operation owns it.
    void putShape(GEOM_COMP *shape, bool owned);
    void putInterp(GEOM_INTERP *interp, bool owned);
    void putAttenuator(ATTENUATOR *attenuator, bool owned);

private:
    void initialise(Boolean replay_commit, int32_t global_fill, bool with_names);
    bool checkRecord();
    void buildOperationMask(PICTURE *picture, PIX_STORE *mask_store, Boolean fit);
    void performFailed();
    // Releases and deletes the brush copy of a fast-mode stroke.
    void dropFastBrushCopy();
    // Whether the interpreter is the process-wide one (asked without making it).
    static bool isGlobalFillInterp(const GEOM_INTERP *interp);
    static GRAPHIST_GI_OP_HOST *host() { return GRAPHIST_GI_OP_HOST::current(); }

    int16_t defaultBrush[3] = {4, 0, 2};
    int16_t userBrush[3] = {4, 0, 2};
    float defaultOpacity = 1.0f;
    float userOpacity = 1.0f;
    int32_t defaultSpacing = 25;
    int32_t userSpacing = 25;
    Boolean replayCommit = FALSE;
    Boolean textureFlag = FALSE;
    Boolean maskFlag = FALSE;
    uint8_t presetFlag = 0;
    OP_RASTER_MGR *rasterMgr = nullptr;
    int32_t globalFill = 0;
    int32_t renderMargin = 0;
    FLOAT_BBOX lastRendered;
    // Ownership of the parts in slots 2, 3 and 4.
    bool ownsShape = false;
    bool ownsInterp = false;
    bool ownsAttenuator = false;
    // The brush duplicate a fast-mode stroke works on.
    bool fastBrushCopy = false;
    PICTURE *workPicture = nullptr;
};
