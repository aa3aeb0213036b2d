// RTOP: a record of operations applied to the picture itself rather than
// inside a lens.  Its stored form is a plain graphic's; the first recorded
// operation gives it its shape and box.
#pragma once

#include <cstdint>

#include "foundation/bbox.h"
#include "foundation/float_bbox.h"
#include "picture/objects/graphic.h"

constexpr int32_t RTOP_TYPE = 30;
constexpr int32_t RTOP_BODY = 92;
constexpr int32_t RTOP_REF_SLOTS = 5;

class RTOP : public GRAPHIC {
public:
    static ImplConstr newArgs() { return newPersArgs(RTOP_TYPE, RTOP_BODY, 4 * (RTOP_REF_SLOTS + 1)); }
    explicit RTOP(const ImplConstr &args);
    ~RTOP() override;

    Boolean isRtop() const override { return TRUE; }
    // The shape of the first recorded operation, null without one.
    void viewShape(GEOM_COMP **shape_ptr) override;
    void duplicate(OP_RASTER_MGR *mgr, GRAPHIC **copy_ptr, Boolean *is_new_ptr = nullptr) override;
    // Moves every recorded operation; the pixel cache goes stale.
    void moveBy(const FLOAT_POINT &delta) override;

    // The first recorded operation, or null.
    void viewFirstOp(BRED_OP **op_ptr);
    // Its box is viewShapeFloatBBox / viewShapeBBox: the first operation's
    // shape's.
};
