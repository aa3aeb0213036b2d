// The picture's region layer and what it answers for it, and the picture
// as the host that lenses made from shape sets join.
#include "foundation/error_slots.h"
#include "picture/objects/lens.h"
#include "picture/objects/op_layer.h"
#include "picture/picture/picture.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/picture_root.h"
#include "picture/objects/region.h"

namespace {
const char WHERE_ADD_REGION[] = "PICTURE::addRegion( REGION *, Boolean )";
} // namespace

void PICTURE::viewRegionMaskStore(PIX_STORE **store_ptr) { viewRegMaskPixStore(store_ptr, FALSE); }

PICTURE_ROOT *PICTURE::viewRegionRoot()
{
    if (acquisitions == 0 || store == nullptr)
        return nullptr;
    PICTURE_ROOT *root = nullptr;
    viewPictureRoot(&root);
    return errorPending() ? nullptr : root;
}

void PICTURE::viewPictureBBox(BBOX &box) { viewBBox(&box); }

Boolean PICTURE::viewFastModeBox(BBOX &box)
{
    if (fast_zoom_factor == 0 || acquisitions == 0)
        return FALSE;
    OP_LAYER *layer = nullptr;
    viewCurrOpLayer(this, &layer);
    if (errorPending() || layer == nullptr)
        return FALSE;
    layer->viewBounderBBox(box);
    return TRUE;
}

// Nothing below the editor listens for the change; the editor's session
// asks the layer for its mode when it redraws.
void PICTURE::noteRegionLayerChanged() {}

void PICTURE::addRegion(REGION *region, Boolean update)
{
    CALL_GUARD guard;
    if (region == nullptr || region_layer == nullptr) {
        reportInvalidInvocation(WHERE_ADD_REGION);
        return;
    }
    region_layer->addRegion(region, update);
}

void PICTURE::addLens(REGION *region)
{
    CALL_GUARD guard;
    LENS *lens = nullptr;
    addLens(region, &lens);
    if (!errorPending())
        return;
    NESTED_LEVEL cleanup;
    if (region_layer != nullptr)
        region_layer->removeRegion(region, FALSE);
    // A lens that failed to join was deleted without its region.
    delete region;
}

void PICTURE::dropListedRegions()
{
    if (region_layer != nullptr && region_layer->viewRegionList() != nullptr)
        region_layer->viewRegionList()->removeAll();
}
