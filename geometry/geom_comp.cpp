#include "geometry/geom_comp.h"

#include "foundation/error_slots.h"

GEOM_COMP::GEOM_COMP(const ImplConstr &args) : PERS_OBJECT(args)
{
    CALL_GUARD guard;
    if (errorPending()) return;
    upgradeLevel(GEOM_COMP_LEVEL_TYPE, GEOM_COMP_BODY_BYTES, 1);
}

GEOM_COMP::~GEOM_COMP() = default;

Boolean GEOM_COMP::isClosed() { return FALSE; }

void GEOM_COMP::setInteriorBBox(const BBOX &box)
{
    interiorWindow = box;
    interiorWindowIdle = FALSE;
}

void GEOM_COMP::initForLoadInterior(int32_t) { interiorWindowIdle = FALSE; }

void GEOM_COMP::loadInterior(PIX_VEC_LIST *, Boolean *)
{
    reportInvalidInvocation("GEOM_COMP::loadInterior( PIX_VEC_LIST *, Boolean *is_complete_ptr )");
}

void GEOM_COMP::endLoadInterior() { interiorWindowIdle = TRUE; }
