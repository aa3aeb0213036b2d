// The region layer as the border interpreter sees it: regions by their
// place in the layer's list.  The interpreter checks the count before
// every call, so a place past the end (a region removed meanwhile) is
// refused as a caller's error rather than read.
#include "foundation/error_slots.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/region.h"
#include "picture/render_layers/region_layer.h"

namespace {

REGION *regionAt(REGION_LIST *list, int32_t i, const char *where)
{
    if (list == nullptr || i < 0 || i >= list->viewCount()) {
        reportInvalidInvocation(where);
        return nullptr;
    }
    REGION *region = nullptr;
    list->viewAt(Ordinal(i), &region);
    if (!errorPending() && region == nullptr)
        reportInvalidInvocation(where);
    return errorPending() ? nullptr : region;
}

} // namespace

void REGION_LAYER::initForLoadBorder(int32_t i, int32_t inside_width, int32_t outside_width)
{
    CALL_GUARD guard;
    if (REGION *region = regionAt(regions.get(), i, "REGION_LAYER::initForLoadBorder( long, long, long )"))
        region->initForLoadBorder(inside_width, outside_width);
}

void REGION_LAYER::setBorderROI(int32_t i, const BBOX &roi)
{
    CALL_GUARD guard;
    if (REGION *region = regionAt(regions.get(), i, "REGION_LAYER::setBorderROI( long, const BBOX& )"))
        region->setBorderROI(roi);
}

void REGION_LAYER::loadBorder(int32_t i, PIX_VEC_LIST *list, Boolean *is_complete_ptr)
{
    CALL_GUARD guard;
    *is_complete_ptr = TRUE;
    if (REGION *region = regionAt(regions.get(), i, "REGION_LAYER::loadBorder( long, PIX_VEC_LIST *, Boolean * )"))
        region->loadBorder(list, is_complete_ptr);
}

void REGION_LAYER::endLoadBorder(int32_t i)
{
    CALL_GUARD guard;
    if (REGION *region = regionAt(regions.get(), i, "REGION_LAYER::endLoadBorder( long )"))
        region->endLoadBorder();
}
