// Sets into regions and lenses: the set's shape is built once
// (makeIntoAShape), its box brought up to date from its points, and a new
// region made over it; the region goes to a list, or to the picture's
// region layer and then into a new lens.
#include "picture/objects/shape_set_conversions.h"

#include <memory>

#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "foundation/float_bbox.h"
#include "foundation/session_services.h"
#include "geometry/analytic_shape.h"
#include "geometry/geom_comp.h"
#include "picture/objects/lens.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/region.h"
#include "shapesets/loop_list.h"
#include "shapesets/shape_set_cal.h"

namespace {

const char WHERE_REGION[] = "SHAPE_SET_CAL::makeIntoARegion (REGION_LIST * region_list_ptr)";
const char WHERE_LENS[] = "SHAPE_SET_CAL::makeIntoALens (PICTURE *picture_ptr)";
const char WHERE_BY_LENS[] = "SHAPE_SET_CAL::setShapeByALens (const LENS* lens_ptr)";

Boolean antialiasPreference()
{
    const SESSION_SERVICES *session = SESSION_SERVICES::current();
    return session != nullptr ? session->viewAntialias() : TRUE;
}

// A new region over the set's shape, with the shape's box computed from
// its points and the anti-alias preference; null when the set makes no
// shape or on an error (nothing left behind).
REGION *newRegionOf(SHAPE_SET_CAL &set, const char *where)
{
    GEOM_COMP *shape = nullptr;
    set.makeIntoAShape(&shape);
    if (errorPending() || shape == nullptr)
        return nullptr;
    std::unique_ptr<GEOM_COMP> owned(shape);
    if (auto *outline = dynamic_cast<ANALYTIC_SHAPE *>(shape); outline != nullptr)
        outline->compBBox();
    if (errorPending())
        return nullptr;
    REGION *region = checkedNew<REGION>(where, shape, REGION::newArgs());
    if (region == nullptr)
        return nullptr;
    owned.release();
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete region;
        return nullptr;
    }
    shape->setAntiAlias(antialiasPreference());
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete region;
        return nullptr;
    }
    return region;
}

} // namespace

void makeIntoARegion(SHAPE_SET_CAL &set, REGION_LIST *region_list_ptr)
{
    CALL_GUARD guard;
    if (region_list_ptr == nullptr) {
        reportInvalidInvocation(WHERE_REGION);
        return;
    }
    REGION *region = newRegionOf(set, WHERE_REGION);
    if (region == nullptr)
        return;
    region_list_ptr->addAtEnd(region);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete region;
    }
}

void makeIntoALens(SHAPE_SET_CAL &set, LENS_HOST *picture_ptr)
{
    CALL_GUARD guard;
    if (picture_ptr == nullptr) {
        reportInvalidInvocation(WHERE_LENS);
        return;
    }
    REGION *region = newRegionOf(set, WHERE_LENS);
    if (region == nullptr)
        return;
    picture_ptr->addRegion(region, TRUE);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete region;
        return;
    }
    // From here the region is the layer's.
    picture_ptr->addLens(region);
}

void makeBorderLens(SHAPE_SET_CAL &set, LENS_HOST *picture_ptr, float iner_width, float outer_width)
{
    CALL_GUARD guard;
    SHAPE_SET_CAL *band = nullptr;
    set.viewBorderShapeSetCal(&band, iner_width, outer_width);
    std::unique_ptr<SHAPE_SET_CAL> owned(band);
    if (errorPending() || band == nullptr)
        return;
    makeIntoALens(*band, picture_ptr);
}

void setShapeByALens(SHAPE_SET_CAL &set, const LENS *lens_ptr)
{
    CALL_GUARD guard;
    delete set.loop_list_ptr;
    set.loop_list_ptr = nullptr;
    set.bbox = FLOAT_BBOX();
    set.total_elmt_count = 0;
    set.shape_type = 0;
    GEOM_COMP *shape = nullptr;
    if (lens_ptr != nullptr)
        const_cast<LENS *>(lens_ptr)->viewShape(&shape);
    if (errorPending())
        return;
    if (shape == nullptr) {
        reportInvalidInvocation(WHERE_BY_LENS);
        return;
    }
    // The set made from the shape's loops hands them over to this set.
    SHAPE_SET_CAL loops(shape);
    if (errorPending())
        return;
    set.loop_list_ptr = loops.loop_list_ptr;
    loops.loop_list_ptr = nullptr;
    if (set.loop_list_ptr == nullptr)
        return;
    set.attachLoops();
    set.viewShapeType();
    set.total_elmt_count = set.loop_list_ptr->totalElmtCount();
    set.viewBBox();
}
