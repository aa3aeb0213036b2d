// BORDER_INTERP: the interpreter that hands out the border band of every
// region of a region layer, between an inside and an outside width (2 and 2
// for a new one).  It works on its region layer, never on a shape.
//
// Stored (type 62, 12 bytes): the inside width at offset 4 and the outside
// width at 8, signed 32-bit pixels.  A stored width below 0 or beyond
// BORDER_WIDTH_LIMIT is refused as damaged.
//
// The walk over the regions during interpretGeom is kept per interpreter
// and by position, checked against the layer's current count on every
// call: a pass that stops on an error starts again from the first region,
// and a region deleted meanwhile is never visited.
#pragma once

#include <cstdint>

#include "geometry/geom_interp.h"

class PIX_VEC_LIST;

constexpr int32_t BORDER_INTERP_TYPE = 62;
constexpr int32_t BORDER_INTERP_BODY_BYTES = 12;
constexpr int32_t BORDER_INTERP_REF_BYTES = 4;
constexpr int32_t BORDER_INTERP_KIND = 802;
constexpr int32_t ERR_NO_REGION_LAYER = -23800;  // "Region Layer not set"
constexpr int32_t BORDER_WIDTH_LIMIT = 65535;

// What the border interpreter asks of a region layer; the picture's region
// layer implements it.
class BORDER_REGIONS {
public:
    virtual ~BORDER_REGIONS() = default;
    // The box of the layer's shape.
    virtual void viewBBox(BBOX &box) = 0;
    virtual int32_t viewRegionCount() = 0;
    // Region i (0 to count - 1): its border pass, region of interest,
    // slices and end.
    virtual void initForLoadBorder(int32_t i, int32_t inside_width, int32_t outside_width) = 0;
    virtual void setBorderROI(int32_t i, const BBOX &roi) = 0;
    virtual void loadBorder(int32_t i, PIX_VEC_LIST *list, Boolean *is_complete_ptr) = 0;
    virtual void endLoadBorder(int32_t i) = 0;
};

class BORDER_INTERP : public GEOM_INTERP {
public:
    static ImplConstr newArgs() { return newPersArgs(BORDER_INTERP_TYPE, BORDER_INTERP_BODY_BYTES, BORDER_INTERP_REF_BYTES); }
    explicit BORDER_INTERP(const ImplConstr &args);
    ~BORDER_INTERP() override;

    int32_t viewInsideWidth() const;
    int32_t viewOutsideWidth() const;
    void setWidths(int32_t inside_width, int32_t outside_width);

    void resizeBy(const float x_factor, const float y_factor) override;
    void duplicate(GEOM_INTERP **gi_ptr_ptr, OP_RASTER_MGR *mgr, Boolean *is_new_ptr) override;
    void viewOpBBox(BBOX &op_bbox) override;
    void viewAffectedBBox(const LONG_POINT &point, BBOX &box) const override;
    void initForInterpreting(int32_t count) override;
    void setROI(const BBOX &roi) override;
    void endInterpreting() override;
    void interpretGeom(PIX_VEC_LIST *list, Boolean *complete, Boolean onePlopAtATime) override;
    void setRegionLayer(BORDER_REGIONS *layer) override;
    void viewRegionLayer(BORDER_REGIONS **layer) override;
    void setShape(GEOM_COMP *shape) override;
    void viewShape(GEOM_COMP **shape) override;
    void copyTo(GEOM_INTERP *dest) override;
    Boolean isEquivalent(GEOM_INTERP *other) override;

private:
    bool needLayer(const char *where);

    BORDER_REGIONS *regions = nullptr;
    int32_t currentRegion = 0;
    Boolean started = FALSE;
};
