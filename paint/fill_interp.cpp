#include "paint/fill_interp.h"

#include "foundation/error_slots.h"
#include "geometry/geom_comp.h"
#include "pixels/pix_vec_list.h"

FILL_INTERP::FILL_INTERP(const ImplConstr &args) : GEOM_INTERP(args)
{
    CALL_GUARD guard;
    kind = FILL_INTERP_KIND;
    if (errorPending()) return;
    upgradeLevel(30, 4, 0);
}

FILL_INTERP::~FILL_INTERP() = default;

void FILL_INTERP::initForInterpreting(int32_t count)
{
    CALL_GUARD guard;
    if (shape != nullptr) shape->initForLoadInterior(count);
}

void FILL_INTERP::setROI(const BBOX &roi)
{
    CALL_GUARD guard;
    if (shape != nullptr) shape->setInteriorBBox(roi);
}

void FILL_INTERP::endInterpreting()
{
    CALL_GUARD guard;
    if (shape != nullptr) shape->endLoadInterior();
}

void FILL_INTERP::interpretGeom(PIX_VEC_LIST *list, Boolean *complete, Boolean)
{
    CALL_GUARD guard;
    list->empty();
    *complete = TRUE;
    if (shape == nullptr || !shape->isClosed()) return;
    shape->loadInterior(list, complete);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        list->empty();
        *complete = TRUE;
    }
}
