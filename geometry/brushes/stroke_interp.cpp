#include "geometry/brushes/stroke_interp.h"

#include "foundation/error_slots.h"
#include "geometry/geom_comp.h"

STROKE_INTERP::STROKE_INTERP(const ImplConstr &args) : GEOM_INTERP(args)
{
    CALL_GUARD guard;
    kind = BRUSH_KIND;
    if (errorPending())
        return;
    upgradeLevel(STROKE_INTERP_LEVEL_TYPE, 4, 0);
}

STROKE_INTERP::~STROKE_INTERP() = default;

void STROKE_INTERP::viewCurrentSrcPoint(LONG_POINT &point)
{
    if (shape == nullptr) {
        point = LONG_POINT(0, 0);
        return;
    }
    shape->viewSrcPoint(point);
}
