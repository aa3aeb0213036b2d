/*
 * Brings the display back in step after a region's outline changed: the region's derived geometry
 * is renewed first, the box viewed from it goes to the region layer, and a lens then replays its
 * operations over that box.
 */
#include "tools/region_change.h"

#include "foundation/error_slots.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/region_layer.h"

void noteRegionAreaChanged(PICTURE *picture, REGION *region, LENS *lens, const BBOX &changed, int32_t margin)
{
    CALL_GUARD guard;
    BBOX affected;
    region->updateCenter();
    region->updateAffectedBBox();
    region->viewAffectedBBox(changed, affected);
    // An empty box is not widened, as the margin could make an area out of nothing. With margin 2,
    // sides 10 and 20 become 8 and 22.
    if (margin != 0 && !affected.isEmpty())
        affected = BBOX(affected.top - margin, affected.left - margin, affected.right + margin, affected.bottom + margin);
    if (REGION_LAYER *layer = picture->viewRegionLayer()) layer->noteAreaChanged(affected, TRUE);
    if (errorPending() || lens == nullptr) return;
    lens->invalidateCacheFor(region);
    lens->expandDamageBBox(affected);
    lens->invalidateOps();
    if (!errorPending() && lens->viewOpCount() > 0) {
        BBOX roi, clip;
        picture->replayFromEdit(lens, nullptr, affected, &roi, &clip, FALSE);
        if (!errorPending()) picture->noteDamage(roi, clip);
    }
}
