// LINE_BRUSH: the interpreter that draws a polyline: every segment between
// two consecutive points of its shape becomes a filled quadrilateral of
// the line width with square ends (the segment lengthened and widened by
// half the width on each side), whose interior the shape machinery turns
// into runs.  Kind 803.
//
// Stored as type 193: a 12-byte body (the line width, 0 to 1000 pixels, at
// 4, then 4 reserved bytes) and no references.  A stored width outside 0
// to 1000 is refused.  The walk keeps its place once per process (point
// index, the segment being filled), so one line is interpreted at a time;
// a segment that fills the run list's bucket is taken up again by the
// next call, and no segment is drawn twice.
#pragma once

#include <cstdint>

#include "foundation/bbox.h"
#include "geometry/brushes/stroke_interp.h"

constexpr int32_t LINE_BRUSH_TYPE = 193;
constexpr int32_t LINE_BRUSH_BODY_BYTES = 12;
constexpr int32_t LINE_BRUSH_MAX_WIDTH = 1000;
constexpr int32_t ERR_LINE_WIDTH = -47600;  // "illegal line width"
constexpr int32_t ERR_LINE_WALK = -47603;   // "initForInterpreting( ) has not been called"

// How far a line of the width reaches beyond its points' box.
int32_t lineMargin(int32_t width);

class LINE_BRUSH : public STROKE_INTERP {
public:
    static ImplConstr newArgs() { return newPersArgs(LINE_BRUSH_TYPE, LINE_BRUSH_BODY_BYTES, 4); }
    explicit LINE_BRUSH(const ImplConstr &args);
    ~LINE_BRUSH() override;

    void setLineWidth(int32_t width);
    int32_t viewLineWidth() const;

    void resizeBy(const float x_factor, const float y_factor) override;
    static LINE_BRUSH *makeCopyFor(OP_RASTER_MGR *, Boolean *) { return new (std::nothrow) LINE_BRUSH(newArgs()); }
    void duplicate(GEOM_INTERP **copy_ptr, OP_RASTER_MGR *mgr, Boolean *is_new_ptr) override;
    void copyTo(GEOM_INTERP *dest) override;
    Boolean isEquivalent(GEOM_INTERP *other) override;
    void viewOpBBox(BBOX &op_bbox) override;
    void viewAffectedBBox(const LONG_POINT &point, BBOX &box) const override;
    void initForInterpreting(int32_t count) override;
    void setROI(const BBOX &roi) override;
    void endInterpreting() override;
    void interpretGeom(PIX_VEC_LIST *list, Boolean *complete, Boolean one_plop_at_a_time) override;
    Boolean interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float t);

private:
    Boolean antiAlias = FALSE;
    BBOX grownRoi;
};
