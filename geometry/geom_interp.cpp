#include "geometry/geom_interp.h"

#include "foundation/error_slots.h"

GEOM_INTERP::GEOM_INTERP(const ImplConstr &args) : PERS_OBJECT(args)
{
    CALL_GUARD guard;
    if (errorPending()) return;
    upgradeLevel(GEOM_INTERP_LEVEL_TYPE, 4, 0);
}

GEOM_INTERP::~GEOM_INTERP() = default;

void GEOM_INTERP::initForInterpreting(int32_t)
{
    reportInvalidInvocation("GEOM_INTERP::initForInterpreting( long )");
}

void GEOM_INTERP::setROI(const BBOX &) { reportInvalidInvocation("GEOM_INTERP::setROI( const BBOX& roi_bbox )"); }

void GEOM_INTERP::endInterpreting() {}

void GEOM_INTERP::interpretGeom(PIX_VEC_LIST *, Boolean *, Boolean)
{
    reportInvalidInvocation("GEOM_INTERP::interpretGeom( PIX_VEC_LIST *pvl_ptr, Boolean *is_complete_ptr, "
                            "Boolean one_plop_at_a_time )");
}

void GEOM_INTERP::setShape(GEOM_COMP *s) { shape = s; }

void GEOM_INTERP::viewShape(GEOM_COMP **s) { *s = shape; }
