// ROTATE_OP (type 46, kind 71): turns the selected lenses or the selection
// region about the transform centre.  Interactively the angle between the
// press point and the pointer, seen from the centre, turns the rubber
// band in whole degrees (Shift or snap mode 1: multiples of 45); a fixed
// and a moving guide line show the turn.  With keep-inside the turn stops
// at the largest whole-degree angle whose box stays inside the picture.
// Dialogs set whole degrees (`setAngle(int)`), raster lens operations
// radians (`setAngle(float)`).
//
// Stored body (64 bytes): TRANSFORM_OP's 60, then the angle in radians
// (float, positive from +x towards +y) at 60.
#pragma once

#include <cstdint>

#include "editor/transform_op.h"

class STRAIGHT_LINE;

constexpr int32_t ROTATE_OP_TYPE = 46;
constexpr int32_t ROTATE_OP_BODY = 64;
constexpr int32_t ROTATE_OP_KIND = 71;
constexpr size_t ROTATE_OP_ANGLE = 60;
constexpr int32_t ROTATE_NO_SELECTION = 13100;

class ROTATE_OP : public TRANSFORM_OP {
public:
    ROTATE_OP();
    explicit ROTATE_OP(const ImplConstr &args);
    ~ROTATE_OP() override;
    static ImplConstr newArgs() { return newPersArgs(ROTATE_OP_TYPE, ROTATE_OP_BODY, TRANSFORM_OP_REF_BYTES); }

    int32_t viewKind() override { return ROTATE_OP_KIND; }
    void performOn(BRED *editor) override;
    void handleEvent(TY_KEY_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(DRAG_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(UP_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(DOWN_EVENT &event, BRED *curr_bred_ptr, Boolean *is_op_completed_ptr) override;
    void duplicate(OP_RASTER_MGR *mgr, BRED_OP **copy_ptr, Boolean *is_new_ptr = nullptr) override;
    void replayRaster(RASTER_OP *raster) override;
    void __transformLens(LENS *lens) override;
    void __transformRegion(REGION *region) override;
    void _clearRubberBands() override;
    void _transformOutlineCopy(GEOM_COMP *copy) override;
    Boolean _parametersSound() override;

    // Whole degrees, the remainder of 360 with the sign of the value.
    void setAngle(int32_t degrees);
    // Radians, unchanged.
    void setAngle(float radians);
    float viewAngle() const;
    // 1 snaps every drag step as Shift does.
    void setSnapMode(int32_t mode) { constraintMode = mode; }
    int32_t viewCurrentAngle() const { return currentAngle; }

private:
    // The largest whole-degree part of s that keeps the band inside.
    int32_t _limitToPicture(int32_t s);
    void _dropGuides();
    void _turnOutline(GEOM_COMP *outline, float angle);

    STRAIGHT_LINE *fixedGuide = nullptr;
    STRAIGHT_LINE *movingGuide = nullptr;
    GEOM_COMP *limitCopy = nullptr;
    FLOAT_POINT startPoint;
    Boolean guidesPending = FALSE;
    Boolean limitReached = FALSE;
    int32_t currentAngle = 0;
    int32_t lastStep = 0;
    int32_t lastPointerAngle = 0;
};
