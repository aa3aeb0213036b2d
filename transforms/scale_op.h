// SCALE_OP (type 15, kind 72) scales the selected lenses or the selection
// region by an x and a y factor about an anchor (the transform centre).
// Interactively the user drags one of eight handles of the selection's box
// and the opposite handle is the anchor; the scale dialog gives factors
// (`setFactors`) or a target size in pixels (`setTargetSize`).  A target
// size cannot be reached from an outline without width or height, so such
// a call is refused.
//
// SCALE_HANDLE_OP (kind 79) always anchors at the handle and marks that
// anchor preset; SELECT_SCALE_OP (kind 91) is the same tool as the move and
// selection tools' temporary operation and asks no image-clip question.
// All three store as type 15; a copy of any of them is a SCALE_OP.
//
// Stored body (68 bytes): TRANSFORM_OP's 60, then the x factor at 60 and
// the y factor at 64 (floats).
#pragma once

#include <cstdint>

#include "editor/transform_op.h"
#include "foundation/float_bbox.h"

constexpr int32_t SCALE_OP_TYPE = 15;
constexpr int32_t SCALE_OP_BODY = 68;
constexpr int32_t SCALE_OP_KIND = 72;
constexpr int32_t SCALE_HANDLE_OP_KIND = 79;
constexpr int32_t SELECT_SCALE_OP_KIND = 91;
constexpr size_t SCALE_OP_X_FACTOR = 60;
constexpr size_t SCALE_OP_Y_FACTOR = 64;
constexpr int32_t SCALE_NO_SELECTION = 12900;
constexpr int32_t SCALE_NO_HANDLE = 9;
constexpr int16_t SCALE_KEY_CONTROL = 17;

// The anchor and the constraint mode of a handle (0 to 7 clockwise from
// the top-left corner); any other handle anchors at the box centre, free.
FLOAT_POINT scaleHandleAnchor(int32_t handle, const FLOAT_BBOX &box);
int32_t scaleHandleMode(int32_t handle);

class SCALE_OP : public TRANSFORM_OP {
public:
    SCALE_OP();
    explicit SCALE_OP(const ImplConstr &args);
    static ImplConstr newArgs() { return newPersArgs(SCALE_OP_TYPE, SCALE_OP_BODY, TRANSFORM_OP_REF_BYTES); }

    int32_t viewKind() override { return SCALE_OP_KIND; }
    void performOn(BRED *editor) override;
    void handleEvent(TY_KEY_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(DRAG_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(UP_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(DOWN_EVENT &event, BRED *curr_bred_ptr, Boolean *is_op_completed_ptr) override;
    void duplicate(OP_RASTER_MGR *mgr, BRED_OP **copy_ptr, Boolean *is_new_ptr = nullptr) override;
    void replayRaster(RASTER_OP *raster) override;
    void __transformLens(LENS *lens) override;
    void __transformRegion(REGION *region) override;
    void _transformOutlineCopy(GEOM_COMP *copy) override;
    Boolean _parametersSound() override;

    virtual void setConstraintMode(int32_t mode);
    virtual void setHandle(int32_t handle, const FLOAT_BBOX &box);
    virtual void _copyTo(SCALE_OP *other);
    virtual void _computeFactors();
    virtual void _prepareHandle();
    virtual Boolean isProportional();
    using BRED_OP::_copyTo;

    void setFactors(float x_factor, float y_factor);
    void setTargetSize(int32_t width, int32_t height);
    float viewXFactor() const;
    float viewYFactor() const;
    // The size in pixels the last setTargetSize gave, and whether it (not
    // the factors) is what the next perform reaches.
    Boolean isTargetSizeMode() const { return targetSizeMode; }
    int32_t viewTargetWidth() const { return targetWidth; }
    int32_t viewTargetHeight() const { return targetHeight; }
    int32_t viewHandle() const { return handle; }
    const FLOAT_POINT &viewAnchor() const { return anchorCopy; }
    // What the press reads of its keys, for the dialogs and tests.
    void setShift(Boolean shift) { shiftFlag = shift; }
    void setCentreFlag(Boolean centre) { centreFlag = centre; }

protected:
    // Whether setHandle keeps a preset centre (the plain tool does).
    virtual Boolean _keepsPresetCentre() { return TRUE; }
    void _storeFactors(float x_factor, float y_factor);
    void _limitToPicture(float x0, float y0);
    void _scaleOutline(GEOM_COMP *outline);

    Boolean outlinePending = FALSE;
    Boolean targetSizeMode = FALSE;
    Boolean shiftFlag = FALSE;
    Boolean centreFlag = FALSE;
    int32_t targetWidth = 0;
    int32_t targetHeight = 0;
    FLOAT_BBOX box{0, 0, -1, -1};
    FLOAT_POINT anchorCopy;
    FLOAT_POINT startPoint;
    Boolean proportionalMark = FALSE;
    int32_t handle = SCALE_NO_HANDLE;
};

class SCALE_HANDLE_OP : public SCALE_OP {
public:
    SCALE_HANDLE_OP();
    int32_t viewKind() override { return SCALE_HANDLE_OP_KIND; }
    void setHandle(int32_t handle, const FLOAT_BBOX &box) override;
    Boolean isProportional() override;

protected:
    Boolean _keepsPresetCentre() override { return FALSE; }
};

class SELECT_SCALE_OP : public SCALE_HANDLE_OP {
public:
    int32_t viewKind() override { return SELECT_SCALE_OP_KIND; }
};
