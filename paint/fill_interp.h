// FILL_INTERP: the shape interpreter of fills, which hands over the whole
// interior of its shape as pixel runs (kind 800).  It has no footprint of
// its own: its operation box is its shape's box and a point affects only
// its own pixel.  It does not own its shape.
#pragma once

#include <cstdint>

#include "geometry/geom_interp.h"

constexpr int32_t FILL_INTERP_TYPE = 31;
constexpr int32_t FILL_INTERP_KIND = 800;

class FILL_INTERP : public GEOM_INTERP {
public:
    static ImplConstr newArgs() { return newPersArgs(FILL_INTERP_TYPE, 4, 4); }
    explicit FILL_INTERP(const ImplConstr &args);
    ~FILL_INTERP() override;

    // Does nothing: a fill has no footprint to scale.
    void resizeBy(const float x_factor, const float y_factor) override;
    // A copy for another picture; within a group duplication the copy
    // already made of this interpreter.
    void duplicate(GEOM_INTERP **gi_ptr_ptr, OP_RASTER_MGR *mgr, Boolean *is_new_ptr) override;
    // The shape's integer box; empty without a shape.
    void viewOpBBox(BBOX &op_bbox) override;
    // The one-pixel box at the point.
    void viewAffectedBBox(const LONG_POINT &point, BBOX &box) const override;
    // Takes the base's settings only from another fill interpreter.
    void copyTo(GEOM_INTERP *dest) override;

    void initForInterpreting(int32_t count) override;
    void setROI(const BBOX &roi) override;
    void endInterpreting() override;
    void interpretGeom(PIX_VEC_LIST *list, Boolean *complete, Boolean onePlopAtATime) override;
};
