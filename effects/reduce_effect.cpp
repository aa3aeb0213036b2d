/*
 * Shrinks a region's picture by sampling: each destination pixel is sent to the source point n
 * times as far from the centre. The operation hands the effect an outline and then runs the area
 * body. prepareForBox settles the centre, so it has to come before _mapPixel.
 */
#include "effects/reduce_effect.h"

#include <algorithm>

#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "transforms/area_effect.h"

namespace {

PERS_TYPE_REGISTRAR reduceEffectRegistrar(REDUCE_EFFECT_TYPE, buildPersObject<REDUCE_EFFECT>);
PERS_TYPE_REGISTRAR reduceOpRegistrar(REDUCE_OP_TYPE, buildPersObject<REDUCE_OP>);

// x0 + (x - x0) n, held within 32 bits: a point that far out lies outside
// every store and keeps the picture's pixel.
float reducedFrom(int32_t x, int32_t x0, int32_t n)
{
    // With x0 100 and n 3, x 110 gives 130. The difference and product are taken in 64 bits, so
    // they cannot overflow before the clamp.
    const int64_t v = int64_t(x0) + (int64_t(x) - x0) * n;
    return float(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

} // namespace

void REDUCE_EFFECT::duplicate(EFFECT **dup_effect_ptr_ptr)
{
    duplicateInto<REDUCE_EFFECT>(this, dup_effect_ptr_ptr, "REDUCE_EFFECT::duplicate( )");
}

void REDUCE_EFFECT::prepareForBox(const BBOX &box) { centreOnBox(box); }

void REDUCE_EFFECT::_mapPixel(int32_t x, int32_t y, float *src_x, float *src_y)
{
    const int32_t n = std::max(viewFactor(), 1);
    *src_x = reducedFrom(x, centreX, n);
    *src_y = reducedFrom(y, centreY, n);
}

void REDUCE_OP::setFactor(int32_t factor)
{
    if (REDUCE_EFFECT *effect = viewOwnEffect())
        effect->setFactor(factor);
}

void REDUCE_OP::viewFactor(int32_t *factor_ptr) const
{
    const REDUCE_EFFECT *effect = viewOwnEffect();
    *factor_ptr = effect != nullptr ? effect->viewFactor() : 0;
}

void REDUCE_OP::_perform()
{
    CALL_GUARD guard;
    // The area body runs only when the outline step succeeds.
    if (giveOneRegionOutline(viewWorkPicture(), viewOwnEffect(), "REDUCE_OP::_perform(  )"))
        performAreaBody();
}
