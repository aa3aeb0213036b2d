/*
 * Marks brushes with their kind, answers the source point from the shape, and fetches one object's
 * two keyframe copies for blending.
 */
#include "geometry/brushes/stroke_interp.h"

#include "foundation/error_slots.h"
#include "foundation/pers_object_file.h"
#include "geometry/geom_comp.h"

STROKE_INTERP::STROKE_INTERP(const ImplConstr &args) : GEOM_INTERP(args)
{
    CALL_GUARD guard;
    // Derived constructors run later and may replace this kind.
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

Boolean STROKE_INTERP::viewKeyframeObjects(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, PERS_OBJECT **a,
                                           PERS_OBJECT **b)
{
    *a = *b = nullptr;
    // Failing here leaves both pointers null. A failed second read can leave the first pointer
    // set, so callers must go by the result.
    if (from == nullptr || to == nullptr || objectId < 0 || !from->isObjectPresent(objectId) ||
        !to->isObjectPresent(objectId))
        return FALSE;
    from->viewObject(objectId, a);
    if (!errorPending())
        to->viewObject(objectId, b);
    return errorPending() ? FALSE : TRUE;
}
