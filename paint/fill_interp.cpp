/*
 * Turns the inside of a closed shape into pixel runs by passing each interpreting call on to the
 * shape's own interior loader. The start, region and end calls do nothing without a shape, and
 * interpretGeom then gives an empty, complete list. The registrar lets stored objects of this type
 * be rebuilt.
 */
#include "paint/fill_interp.h"

#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "geometry/geom_comp.h"
#include "pixels/pix_vec_list.h"

namespace {
const char W_DUPLICATE[] = "FILL_INTERP::duplicate( GEOM_INTERP **geom_fill_ptr_ptr )";

PERS_TYPE_REGISTRAR fillRegistrar(FILL_INTERP_TYPE, buildPersObject<FILL_INTERP>);
} // namespace

FILL_INTERP::FILL_INTERP(const ImplConstr &args) : GEOM_INTERP(args)
{
    CALL_GUARD guard;
    kind = FILL_INTERP_KIND;
    if (errorPending()) return;
    upgradeLevel(30, 4, 0);
}

FILL_INTERP::~FILL_INTERP() = default;

void FILL_INTERP::resizeBy(const float, const float) {}

void FILL_INTERP::duplicate(GEOM_INTERP **copy_ptr, OP_RASTER_MGR *mgr, Boolean *is_new_ptr)
{
    duplicateAs<FILL_INTERP>(copy_ptr, mgr, is_new_ptr, W_DUPLICATE);
}

void FILL_INTERP::viewOpBBox(BBOX &op_bbox)
{
    CALL_GUARD guard;
    if (shape == nullptr) {
        op_bbox = BBOX();
        return;
    }
    shape->viewBBox(op_bbox);
}

void FILL_INTERP::viewAffectedBBox(const LONG_POINT &point, BBOX &box) const
{
    // Box edges are inclusive, so equal edges mean one pixel, not an empty box.
    box.top = box.bottom = point.y;
    box.left = box.right = point.x;
}

void FILL_INTERP::copyTo(GEOM_INTERP *dest)
{
    if (dest != nullptr && dest->viewType() == FILL_INTERP_TYPE) GEOM_INTERP::copyTo(dest);
}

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
    // An open shape has no interior: the list stays empty and counts as complete.
    if (shape == nullptr || !shape->isClosed()) return;
    shape->loadInterior(list, complete);
    // A failed load may leave some runs behind; they are dropped, and complete is set so that a
    // caller repeating until complete can stop.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        list->empty();
        *complete = TRUE;
    }
}
