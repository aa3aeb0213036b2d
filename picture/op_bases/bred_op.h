// The base of every editing operation: paint strokes, fills, effects,
// transforms, selection tools, clipboard and list commands.  An operation is
// configured, performed on an editor, and recorded as a duplicate in a
// graphic's operation list, from which the picture replays it.
//
// The base fixes the stored form every operation starts with and the
// virtual interface, in a fixed order, with the default of each operation:
// do nothing, answer yes or no, or report -3 "Invalid invocation of the
// method" where a subclass has to supply the operation.
//
// Stored body: the INT_OBJECT part (to byte 40), then one 32-bit word of
// the operation (bytes 40 to 43), zero in a new operation, whose meaning
// belongs to the subclasses (raster operations keep an ownership byte in
// it).  No references of its own.  An operation written with a shorter
// body reads with zeros up to byte 44.
//
// The editor, the picture and the events live above this folder; the
// operations only pass them along, so they are declared here and never
// used.  What the base itself needs of the editing session (the display
// name of an operation type, the current picture's region alpha, the
// cursors) it asks of BRED_OP_HOST, which the session installs.
#pragma once

#include <cstdint>

#include "foundation/bbox.h"
#include "foundation/long_point.h"
#include "foundation/types.h"
#include "geometry/float_point.h"
#include "picture/op_bases/int_object.h"
#include "geometry/shape_events_fwd.h"

class BRED;
class BRED_OP;
class PICTURE;
class OP_RASTER_MGR;
class ATTENUATOR;
class GEOM_COMP;

constexpr int32_t BRED_OP_LEVEL_TYPE = 280;
constexpr int32_t BRED_OP_BODY_END = 44;
constexpr int32_t BRED_OP_REF_END = 1;
constexpr int32_t BRED_OP_WORD_OFFSET = 40;

// A float coordinate as a 32-bit integer, truncated toward zero; NaN gives
// 0 and values beyond the range stop at its ends.
int32_t truncatedCoordinate(float value);

// What the operation base asks of the editing session.
class BRED_OP_HOST {
public:
    static BRED_OP_HOST *current() { return installed; }
    static void install(BRED_OP_HOST *host) { installed = host; }

    // The display name of an operation type; stays valid after the call.
    virtual const char *viewOpName(int32_t persistent_type) = 0;
    // The display name of the operation itself, which may depend on more
    // than its type (what it paints, how it was applied); by default the
    // name of its type.  Stays valid until the next call.
    virtual const char *viewOpNameOf(BRED_OP *op);
    // The picture being edited, or null.
    virtual PICTURE *viewCurrentPicture() = 0;
    // Has the picture update its region alpha (errors through the slots).
    virtual void updateRegionAlpha(PICTURE *picture) = 0;
    virtual void resetAllCursors() = 0;

protected:
    BRED_OP_HOST() = default;
    virtual ~BRED_OP_HOST() = default;

private:
    static inline BRED_OP_HOST *installed = nullptr;
};

class BRED_OP : public INT_OBJECT {
public:
    explicit BRED_OP(const ImplConstr &args);
    ~BRED_OP() override;

    Boolean isOp() const override { return TRUE; }

    // The operation word of the body (bytes 40 to 43).
    uint32_t viewOpWord() const;
    void setOpWord(uint32_t word);

    virtual int32_t viewKind() { return 0; }
    virtual const char *viewName();
    virtual BRED_OP *viewAltOp() { return this; }
    virtual void refreshPictureAlpha();
    virtual void notifyChanged() {}
    virtual void invalidate() {}
    virtual void clearTransformStart() {}
    virtual void noteCurrentPicture(PICTURE *picture);
    // The tool switcher's word to the operation that stops being the
    // current tool.
    virtual void noteToolLeft() {}
    // The editor this operation is in progress in is closing: what the
    // operation keeps of that editor and its picture goes with it.
    virtual void noteEditorClosing(BRED *editor) { (void)editor; }
    virtual Boolean usesInterpreter() { return FALSE; }
    virtual Boolean replaysOnRecord() { return FALSE; }
    virtual Boolean isEffect() { return FALSE; }
    virtual Boolean isPictureOp() { return FALSE; }
    virtual Boolean isPolygonTool() { return FALSE; }
    virtual Boolean isEditing() { return FALSE; }
    virtual Boolean recordsOnCompletion() { return FALSE; }
    virtual Boolean needsMarkedStore() { return FALSE; }
    virtual Boolean isCacheable() { return FALSE; }
    virtual Boolean isWholePictureOp() { return FALSE; }
    virtual Boolean usesAttenuator() { return FALSE; }
    virtual Boolean isConstructing() { return FALSE; }
    virtual void finishConstruction() {}
    virtual void noteConstructionFinished() {}
    virtual void acquireData() {}
    virtual void release() {}
    virtual void performOn(BRED *editor);
    virtual void replayOn(PICTURE *picture);
    virtual void transformAt(float x_factor, float y_factor, const FLOAT_POINT &anchor, const FLOAT_POINT &offset);
    virtual void scaleUniform(PICTURE *picture, OP_RASTER_MGR *mgr, float x_factor, float y_factor,
                              const LONG_POINT &anchor, BRED_OP **replacement_ptr);
    virtual void scaleAt(PICTURE *picture, OP_RASTER_MGR *mgr, const BBOX &box, float x_factor, float y_factor,
                         const LONG_POINT &anchor, BRED_OP **replacement_ptr);
    // The box the operation renders, its extra margin and its brush margin.
    virtual void viewRenderedBBox(BBOX &box, int16_t *extra_margin_ptr, int32_t *brush_margin_ptr,
                                  int32_t *spare_ptr);
    virtual void notifyRendered() {}
    // The shape the operation works on; null in the base (painting
    // operations answer their stroke's shape).
    virtual void viewShape(GEOM_COMP **shape_ptr) { *shape_ptr = nullptr; }
    virtual void moveBy(int32_t x, int32_t y);
    virtual void moveMaskBy(int32_t x, int32_t y);
    virtual void scale(float x_factor, float y_factor, const FLOAT_POINT &anchor_point);
    virtual void scale(float x_factor, float y_factor, const LONG_POINT &anchor_point);
    virtual void shear(float x_factor, float y_factor, const FLOAT_POINT &anchor_point);
    virtual void shear(float x_factor, float y_factor, const LONG_POINT &anchor_point);
    virtual void rotate(float rotate_angle, const FLOAT_POINT &anchor_point);
    virtual void rotate(float rotate_angle, const LONG_POINT &anchor_point);
    virtual void flip(float flip_angle, const FLOAT_POINT &anchor_point);
    virtual void flip(float flip_angle, const LONG_POINT &anchor_point);
    virtual void bilinear(const LONG_POINT &a, const LONG_POINT &b, const LONG_POINT &c, const LONG_POINT &d);
    virtual void perspective(const float matrix[3][3]);
    virtual void perspective(float a, float b, float c);
    virtual void perspective(const LONG_POINT &a, const LONG_POINT &b, const LONG_POINT &c, const LONG_POINT &d);
    // The event handlers, in the reverse of the event kinds' order.
    virtual void handleEvent(KIND9_EVENT &event, Boolean *is_op_completed_ptr);
    virtual void handleEvent(MOTION_EVENT &event, Boolean *is_op_completed_ptr);
    virtual void handleEvent(TY_KEY_EVENT &event, Boolean *is_op_completed_ptr);
    virtual void handleEvent(MULTI_CLICK_EVENT &event, Boolean *is_op_completed_ptr);
    virtual void handleEvent(CURSOR_EVENT &event, Boolean *is_op_completed_ptr);
    virtual void handleEvent(DRAG_EVENT &event, Boolean *is_op_completed_ptr);
    virtual void handleEvent(EXIT_EVENT &event, Boolean *is_op_completed_ptr);
    virtual void handleEvent(UP_EVENT &event, Boolean *is_op_completed_ptr);
    virtual void handleEvent(DOWN_EVENT &down_event, BRED *curr_bred_ptr, Boolean *is_op_completed_ptr);
    // A copy through the raster manager; is_new (optional) answers false
    // when a duplication pass handed back a copy made earlier.
    virtual void duplicate(OP_RASTER_MGR *mgr, BRED_OP **copy_ptr, Boolean *is_new_ptr = nullptr);
    virtual ATTENUATOR *attenuatorPtr();
    virtual void setAttenuator(ATTENUATOR *attenuator);
    virtual Otype SCPixelType();
    virtual void setSCPixelType(Otype type);
    virtual void viewDefaultBrush(int16_t *width_ptr, int16_t *height_ptr, int16_t *angle_ptr);
    virtual void viewUserBrush(int16_t *width_ptr, int16_t *height_ptr, int16_t *angle_ptr);
    virtual void setUserBrush(int16_t width, int16_t height, int16_t angle);
    virtual void viewDefaultOpacity(float *opacity_ptr);
    virtual void viewUserOpacity(float *opacity_ptr);
    virtual void setUserOpacity(float opacity);
    virtual void viewDefaultSpacing(int32_t *spacing_ptr);
    virtual void viewUserSpacing(int32_t *spacing_ptr);
    virtual void setUserSpacing(int32_t spacing);
    virtual int32_t viewStrokeMode() { return 0; }
    virtual Boolean isEquivalent(BRED_OP *other) { return TRUE; }
    // Copies the base part (the INT_OBJECT name and state word).
    virtual void _copyTo(BRED_OP *other);
    virtual Boolean isPainting() { return FALSE; }
    virtual Boolean marksDependency() { return TRUE; }
    virtual void noteDialogValues(int32_t first, int32_t second) {}
    virtual void setReplayValue(int32_t value) {}
    virtual Boolean interpolate(PERS_OBJECT_FILE *first, PERS_OBJECT_FILE *second, float fraction) { return FALSE; }
    // Whether the operation's result depends on pixels beyond the area it
    // changes, so that a change anywhere in its box redoes all of it (bucket
    // fill, smudge, the distortions, the plug-in effects).
    virtual Boolean isAreaDependent() { return FALSE; }
    // Whether a whole-picture operation reads the whole area being replayed
    // rather than only the damaged part (the area effects and fills).
    virtual Boolean readsReplayArea() { return FALSE; }
    // Takes the picture's fast-mode zoom factor (operations that keep
    // reduced copies of their data rebuild them).
    virtual void setZoomFactor(int32_t zoom_factor) {}
    // Brings the mask data the operation derives up to date.
    virtual void updateMasks() {}
    // Adjusts a box for the shape before the operation's rendered box is
    // taken (nothing for most operations).
    virtual void adjustBBox(BBOX &box, GEOM_COMP *shape) {}
    // The persistent type of the interpreter the operation paints through
    // (801 for a brush stroke); 0 without one.
    virtual int32_t viewInterpreterType() { return 0; }
    // Whether the op was made on an offline copy and rebuilds itself at
    // full resolution when scaled up to the full picture.
    virtual Boolean isLowResOp() { return FALSE; }

protected:
    // For subclass data the base keeps: null at construction.
    void *subclassData = nullptr;

private:
    // The picture refreshed last, held only during refreshPictureAlpha.
    PICTURE *refreshedPicture = nullptr;
};
