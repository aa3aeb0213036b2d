/*
 * Passes contrast-map settings and histogram requests on to the effect the operation owns.
 * setParams and viewParams go straight through, while view either hands out the histogram as it
 * stands or recounts it over the selection in the host's current picture. Without an effect,
 * nothing is passed on.
 */
#include "effects/contrast_map_op.h"

#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "geometry/geom_interp.h"
#include "geometry/rectangle.h"
#include "effects/selection_shapes.h"
#include "paint/graphist_gi_op.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/region.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/region_layer.h"

namespace {

PERS_TYPE_REGISTRAR contrastMapOpRegistrar(CONTRAST_MAP_OP_TYPE, buildPersObject<CONTRAST_MAP_OP>);

} // namespace

void CONTRAST_MAP_OP::setParams(const CONTRAST_MAP_PARAMS &params)
{
    if (CONTRAST_MAP_EFFECT *effect = viewOwnEffect())
        effect->setParams(params);
}

void CONTRAST_MAP_OP::viewParams(GEOM_INTERP **interp_ptr, CONTRAST_MAP_PARAMS *params) const
{
    *interp_ptr = viewInterp();
    // Without an effect the caller's params keep the values they came with.
    if (CONTRAST_MAP_EFFECT *effect = viewOwnEffect())
        effect->viewParams(params);
}

void CONTRAST_MAP_OP::view(HISTOGRAM *histogram_ptr, Boolean rebuild)
{
    CALL_GUARD guard;
    CONTRAST_MAP_EFFECT *effect = viewOwnEffect();
    if (effect == nullptr)
        return;
    if (!rebuild) {
        effect->viewHistogram(histogram_ptr, nullptr, FALSE);
        return;
    }
    GRAPHIST_GI_OP_HOST *host = GRAPHIST_GI_OP_HOST::current();
    PICTURE *picture = host != nullptr ? host->viewCurrentPicture() : nullptr;
    // Counted with the fill interpreter, never the operation's own: the
    // prototype the dialog opens holds the current brush, which would count
    // only a band along the shape's outline instead of every pixel under it.
    GEOM_INTERP *interpreter = host != nullptr ? host->viewFillInterp() : nullptr;
    // No error is raised here; the histogram and the caller's pointer stay untouched.
    if (picture == nullptr || interpreter == nullptr)
        return;
    // The effect's viewHistogram can only rebuild, not add a further shape to an earlier count, so
    // the selection has to be a single shape.
    const bool one = visitSelectionShapes(picture, interpreter, true, [&](bool) {
        effect->viewHistogram(histogram_ptr, interpreter, TRUE);
    });
    if (!one)
        reportError(ERR_CONTRAST_MAP_TWO_REGIONS, "Two regions in region layer.", W_VIEW);
}
