// PERSPECTIVE_OP (type 63, kind 78) distorts one selected lens (the first
// of several) or the selection region by a projective mapping.  The press
// frames the item's outline; the first drag picks the nearest corner and
// a partner on the same edge that mirrors its movement, so the frame
// becomes a symmetric keystone.  The release maps the starting box onto
// the frame.  A frame that collapses an edge (singular matrix) or folds
// the plane (the mapping's denominator changing sign over the box) has no
// sound mapping and is refused; a frame equal to the box changes nothing.
// Groups are refused with message 4027.
//
// Stored body (96 bytes): TRANSFORM_OP's 60, then nine floats, the 3 x 3
// matrix row by row, at 60.
#pragma once

#include <cstdint>

#include "editor/transform_op.h"
#include "foundation/float_bbox.h"

class RECTANGLE;
class V787_EVENT;

constexpr int32_t PERSPECTIVE_OP_TYPE = 63;
constexpr int32_t PERSPECTIVE_OP_BODY = 96;
constexpr int32_t PERSPECTIVE_OP_KIND = 78;
constexpr size_t PERSPECTIVE_OP_MATRIX = 60;
constexpr int32_t PERSPECTIVE_MULTIPLE_MESSAGE = 4027;
constexpr int32_t PERSPECTIVE_BAD_FRAME = -7800;

// The matrix that maps the box onto the quadrilateral (corners top-left,
// top-right, bottom-left, bottom-right); FALSE, with the matrix left as
// it was, when the box is empty, the mapping is singular or its
// denominator is not positive over the whole box.
Boolean perspectiveRectToQuad(float matrix[9], const FLOAT_BBOX &box, const FLOAT_POINT quad[4]);

class PERSPECTIVE_OP : public TRANSFORM_OP {
public:
    PERSPECTIVE_OP();
    explicit PERSPECTIVE_OP(const ImplConstr &args);
    ~PERSPECTIVE_OP() override;
    static ImplConstr newArgs() { return newPersArgs(PERSPECTIVE_OP_TYPE, PERSPECTIVE_OP_BODY, TRANSFORM_OP_REF_BYTES); }

    int32_t viewKind() override { return PERSPECTIVE_OP_KIND; }
    void performOn(BRED *editor) override;
    void handleEvent(DRAG_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(UP_EVENT &event, Boolean *is_op_completed_ptr) override;
    void handleEvent(DOWN_EVENT &event, BRED *curr_bred_ptr, Boolean *is_op_completed_ptr) override;
    void duplicate(OP_RASTER_MGR *mgr, BRED_OP **copy_ptr, Boolean *is_new_ptr = nullptr) override;
    void replayRaster(RASTER_OP *raster) override;
    void __transformLens(LENS *lens) override;
    void __transformRegion(REGION *region) override;
    void _noteTransformComplete() override;
    // The frame shown comes down with the rubber bands.
    void noteEditorClosing(BRED *closing) override;

    void _initOp();
    void _reset();
    void setMatrix(const float matrix[9]);
    void viewMatrix(float matrix[9]) const;
    // The frame corners: 0 top-left, 1 top-right, 2 bottom-right, 3
    // bottom-left.
    const FLOAT_POINT &viewCorner(int32_t index) const { return corners[index]; }
    int32_t viewDragMode() const { return dragMode; }
    int32_t viewDraggedCorner() const { return dragged; }

private:
    void _chooseCorner(const FLOAT_POINT &movement, const V787_EVENT &event);
    void _moveCorner();
    // The selected item: its region, and the lens when it is a lens.
    REGION *_targetRegion(LENS **lens_ptr);

    RECTANGLE *frame = nullptr;
    FLOAT_BBOX startBox{0, 0, -1, -1};
    FLOAT_POINT corners[4];
    int32_t dragged = -1;
    int32_t partner = -1;
    FLOAT_POINT grabbed;
    FLOAT_POINT pointer;
    FLOAT_POINT previousPointer;
    int32_t dragMode = TRANSFORM_CONSTRAINT_NONE;
    FLOAT_POINT frameCentre;
    FLOAT_BBOX frameBox{0, 0, -1, -1};
    Boolean needsCorner = TRUE;
    Boolean cornerDragActive = FALSE;
};
