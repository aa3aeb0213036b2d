// MOVE_OP (type 11, kind 65): moves the selected lenses, groups, RTOPs or
// the selection region, with or without their lens masks, by a
// displacement: with the select/move tool (press, drag, release), the
// arrow keys (`moveRbandBy`, then a perform), the Move Lens dialog
// (`setMoveTarget`) and "Return to Position" (`moveToOriginalPosition`).
// It owns a MASK_MOVE_OP that moves the lens masks.
//
// A drag is constrained by Shift (horizontal or vertical, switching when
// the other direction leads by more than two view pixels) or made
// diagonal; with Snap to Pixel the rubber band's upper-left corner lands
// on whole pixels.  An arrow key that finds no rubber band to move adds
// nothing to the displacement; a target position needs the lenses' rubber
// band, so with the masks-only preference it is refused.
//
// Stored body (72 bytes): TRANSFORM_OP's 60, then the displacement
//   60  int16  tag     62  reserved     64  float x     68  float y
#pragma once

#include <cstdint>

#include "editor/transform_op.h"
#include "foundation/float_bbox.h"

class MASK_MOVE_OP;

constexpr int32_t MOVE_OP_TYPE = 11;
constexpr int32_t MOVE_OP_BODY = 72;
constexpr int32_t MOVE_OP_KIND = 65;
constexpr size_t MOVE_OP_DISPLACEMENT_TAG = 60;
constexpr size_t MOVE_OP_DISPLACEMENT_X = 64;
constexpr size_t MOVE_OP_DISPLACEMENT_Y = 68;
constexpr int32_t MOVE_NO_SELECTION_MESSAGE = 4048;
constexpr int32_t MOVE_UNSUPPORTED_MESSAGE = 4055;
constexpr int32_t MOVE_BAD_MODE = -6800;

// Move preferences: lenses and masks, lenses only, masks only.
enum MOVE_PREFERENCE : int32_t { MOVE_LENSES_AND_MASKS = 0, MOVE_LENSES_ONLY = 1, MOVE_MASKS_ONLY = 2 };

// The raw displacement under a constraint mode (400 x only, 401 y only,
// 402 diagonal, 403 free).
FLOAT_POINT moveConstrained(int32_t mode, float dx, float dy);
// The next constraint mode of a Shift drag, from the distances a (x) and
// b (y) from the press in view pixels.
int32_t moveShiftMode(int32_t mode, float a, float b);

class MOVE_OP : public TRANSFORM_OP {
public:
    MOVE_OP();
    explicit MOVE_OP(const ImplConstr &args);
    ~MOVE_OP() override;
    static ImplConstr newArgs() { return newPersArgs(MOVE_OP_TYPE, MOVE_OP_BODY, TRANSFORM_OP_REF_BYTES); }

    int32_t viewKind() override { return MOVE_OP_KIND; }
    void performOn(BRED *editor) override;
    // The displacement is multiplied by the factors, then the centre
    // scales as the base's does.
    void scale(float x_factor, float y_factor, const LONG_POINT &anchor_point) override;
    using TRANSFORM_OP::scale;
    void handleEvent(TY_KEY_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(DRAG_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(UP_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(DOWN_EVENT &event, BRED *curr_bred_ptr, Boolean *is_op_completed_ptr) override;
    void duplicate(OP_RASTER_MGR *mgr, BRED_OP **copy_ptr, Boolean *is_new_ptr = nullptr) override;
    void replayRaster(RASTER_OP *raster) override;
    void _initTransformOp() override;
    void _noteTransformComplete() override;
    void __transformLens(LENS *lens) override;
    void __transformRegion(REGION *region) override;
    void _clearRubberBands() override;
    // The mask mover lets the closing editor go too.
    void noteEditorClosing(BRED *closing) override;
    void _transformOutlineCopy(GEOM_COMP *copy) override;
    Boolean _parametersSound() override;

    FLOAT_POINT viewDisplacement() const;
    void setDisplacement(const FLOAT_POINT &displacement);
    void setMoveTarget(int32_t x, int32_t y, Boolean is_displacement);
    void setMovePreference(int32_t preference);
    int32_t viewMovePreference() const { return movePreference; }
    void moveRbandBy(int32_t dx, int32_t dy);
    void moveToOriginalPosition();
    void setZoomDivisor(float divisor) { zoomDivisor = divisor > 0.0f ? divisor : 1.0f; }
    MASK_MOVE_OP *viewMaskMover() const { return maskMover; }
    const FLOAT_POINT &viewStep() const { return step; }
    // Whether the last target given was a displacement (move by) rather
    // than a position (move to).
    Boolean isDisplacementGiven() const { return displacementGiven; }

    // While set (the Center Selection command sets it around one perform),
    // a perform places the lenses' rubber band in the middle of the
    // picture, whatever displacement was given.
    static void setCentring(Boolean centring) { centringSelection = centring; }
    static Boolean isCentring() { return centringSelection; }

    // The application's Snap to Pixel setting, on at start.
    static void setSnapToPixel(Boolean snap) { snapToPixel = snap; }
    static Boolean isSnapToPixel() { return snapToPixel; }

private:
    void _makeMaskMover();
    void _giveEditorToMaskMover();
    // The displacement of a drag from the press to the current point.
    void _computeDisplacement();
    // The step held so that the rubber band stays inside the picture.
    FLOAT_POINT _clampInside(const FLOAT_POINT &wanted);
    void _moveRtops(BBOX &after);
    void _moveLenses(BBOX &after);
    void _zeroDisplacement();

    MASK_MOVE_OP *maskMover = nullptr;
    FLOAT_POINT step;
    float zoomDivisor = 1.0f;
    float snapRemainderX = 100.0f;
    float snapRemainderY = 0.0f;
    Boolean displacementGiven = FALSE;
    int32_t defaultConstraint = TRANSFORM_CONSTRAINT_NONE;
    int32_t movePreference = MOVE_LENSES_AND_MASKS;

    static inline Boolean snapToPixel = TRUE;
    static inline Boolean centringSelection = FALSE;
};
