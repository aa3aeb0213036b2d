// SHEAR_OP (type 26, kind 74) slants the selected lenses or the selection
// region about the transform centre: an x factor moves a point by
// factor * (y - centre y) along x, a y factor by factor * (x - centre x)
// along y.  The first drag movement (or Shift, or Shift with Alt, at the
// press) picks the direction; at most one factor above 0.01 in magnitude
// can be set.  A copy takes the stored factors as they are, so a record
// whose factors both exceed 0.01 copies intact.
//
// FLIP_OP (type 78, kind 61) mirrors the selection about an axis through
// the centre: the press shows a horizontal axis line 9 pixels longer than
// the box diagonal, a drag turns it (Shift: in quarter turns), the
// release mirrors the selection about it.
//
// Stored bodies: SHEAR_OP 68 bytes, TRANSFORM_OP's 60 then the x factor
// at 60 and the y factor at 64; FLIP_OP 64 bytes, the axis angle in
// radians at 60.
#pragma once

#include <cstdint>

#include "editor/transform_op.h"

class STRAIGHT_LINE;

constexpr int32_t SHEAR_OP_TYPE = 26;
constexpr int32_t SHEAR_OP_BODY = 68;
constexpr int32_t SHEAR_OP_KIND = 74;
constexpr size_t SHEAR_OP_X_FACTOR = 60;
constexpr size_t SHEAR_OP_Y_FACTOR = 64;
constexpr int32_t SHEAR_NO_SELECTION = 14000;
constexpr int32_t SHEAR_INVALID_FACTORS = -14000;

constexpr int32_t FLIP_OP_TYPE = 78;
constexpr int32_t FLIP_OP_BODY = 64;
constexpr int32_t FLIP_OP_KIND = 61;
constexpr size_t FLIP_OP_ANGLE = 60;
constexpr int32_t FLIP_NO_SELECTION = 14100;

class SHEAR_OP : public TRANSFORM_OP {
public:
    SHEAR_OP();
    explicit SHEAR_OP(const ImplConstr &args);
    static ImplConstr newArgs() { return newPersArgs(SHEAR_OP_TYPE, SHEAR_OP_BODY, TRANSFORM_OP_REF_BYTES); }

    int32_t viewKind() override { return SHEAR_OP_KIND; }
    void performOn(BRED *editor) override;
    void handleEvent(DRAG_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(UP_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(DOWN_EVENT &event, BRED *curr_bred_ptr, Boolean *is_op_completed_ptr) override;
    void duplicate(OP_RASTER_MGR *mgr, BRED_OP **copy_ptr, Boolean *is_new_ptr = nullptr) override;
    void replayRaster(RASTER_OP *raster) override;
    void __transformLens(LENS *lens) override;
    void __transformRegion(REGION *region) override;
    void _transformOutlineCopy(GEOM_COMP *copy) override;
    Boolean _parametersSound() override;

    // Refuses (-14000) a pair with both factors above 0.01 in magnitude.
    void setShearFactors(float x_factor, float y_factor);
    // Horizontal: x = +-amount; vertical: y = -+amount (the sign Boolean
    // true gives +amount horizontally, -amount vertically).
    void setShear(float amount, Boolean sign, Boolean horizontal);
    float viewXFactor() const;
    float viewYFactor() const;

private:
    void _storeFactors(float x_factor, float y_factor);
    void _shearOutline(GEOM_COMP *outline, float x_factor, float y_factor);
    Boolean _hasShear() const;

    FLOAT_POINT startPoint;
    Boolean outlinePending = FALSE;
    float totalX = 0.0f;
    float totalY = 0.0f;
};

class FLIP_OP : public TRANSFORM_OP {
public:
    FLIP_OP();
    explicit FLIP_OP(const ImplConstr &args);
    ~FLIP_OP() override;
    static ImplConstr newArgs() { return newPersArgs(FLIP_OP_TYPE, FLIP_OP_BODY, TRANSFORM_OP_REF_BYTES); }

    int32_t viewKind() override { return FLIP_OP_KIND; }
    void performOn(BRED *editor) override;
    void handleEvent(DRAG_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(EXIT_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(UP_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(DOWN_EVENT &event, BRED *curr_bred_ptr, Boolean *is_op_completed_ptr) override;
    void duplicate(OP_RASTER_MGR *mgr, BRED_OP **copy_ptr, Boolean *is_new_ptr = nullptr) override;
    void replayRaster(RASTER_OP *raster) override;
    void __transformLens(LENS *lens) override;
    void __transformRegion(REGION *region) override;
    void _transformOutlineCopy(GEOM_COMP *copy) override;
    Boolean _parametersSound() override;

    void _noteFlipOpBegin();
    void setFlipAngle(float radians);
    float viewFlipAngle() const;
    int32_t viewAxisAngle() const { return axisAngle; }
    STRAIGHT_LINE *viewAxisLine() const { return axisLine; }

private:
    void _dropAxis();

    STRAIGHT_LINE *axisLine = nullptr;
    FLOAT_POINT startPoint;
    int32_t axisAngle = 0;
    int32_t lastStep = 0;
};
