/*
 * Paints each plop of a wet brush as one flat colour that carries over part of the plop before it.
 * For each plop setAttributes fixes the rectangle, then _perform reads the store, averages, mixes
 * and writes back; initForStroke must come before the first plop, or colour from the last stroke
 * leaks in. The operation's record holds the lasting mixture, while the effect keeps a working
 * copy outside its own body. Code that changes or copies the record therefore has to hand the
 * mixture to the effect as well.
 */
#include "effects/water_effect.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "effects/keyframe_ops.h"
#include "effects/stored_box.h"
#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "pixels/pix_store.h"
#include "transforms/area_effect.h"

namespace {

PERS_TYPE_REGISTRAR waterEffectRegistrar(WATER_EFFECT_TYPE, buildPersObject<WATER_EFFECT>);
PERS_TYPE_REGISTRAR waterOpRegistrar(WATER_OP_TYPE, buildPersObject<WATER_OP>);

const char W_WATER_PERFORM[] = "WATER_EFFECT::_perform( )";

} // namespace

WATER_EFFECT::WATER_EFFECT(const ImplConstr &args) : EFFECT(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    upgradeLevel(WATER_EFFECT_TYPE, WATER_EFFECT_BODY_BYTES, 0);
}

// Only the region counts; the second box and both flags are ignored. The scale factor is read
// here, so it must be set before this call.
void WATER_EFFECT::setAttributes(const BBOX &region, const BBOX &, Boolean, Boolean)
{
    plopBox = storedPixelBox(region, scaleFactor);
    // Box edges are inclusive: columns 0 to 4 and rows 0 to 2 give 5 x 3 = 15 pixels. An empty box
    // gives 0, which makes _perform return early.
    plopPixelCount = plopBox.isEmpty() ? 0
                                       : int64_t(plopBox.right - plopBox.left + 1) * (plopBox.bottom - plopBox.top + 1);
}

// Compares the type alone, so two effects with different mixtures are equal here;
// WATER_OP::isEquivalent compares the mixtures.
Boolean WATER_EFFECT::isEquivalent(const EFFECT *other_effect_ptr)
{
    return other_effect_ptr != nullptr && other_effect_ptr->viewType() == WATER_EFFECT_TYPE ? TRUE : FALSE;
}

// The mixture is not copied, which is why both copying methods of WATER_OP call setMixture
// afterwards.
void WATER_EFFECT::_copyTo(EFFECT *other_effect_ptr)
{
    if (other_effect_ptr != nullptr && other_effect_ptr->viewType() == WATER_EFFECT_TYPE)
        EFFECT::_copyTo(other_effect_ptr);
}

void WATER_EFFECT::duplicate(EFFECT **dup_effect_ptr_ptr)
{
    duplicateInto<WATER_EFFECT>(this, dup_effect_ptr_ptr, "WATER_EFFECT::duplicate( EFFECT **dup_effect_ptr_ptr )");
}

void WATER_EFFECT::_perform()
{
    CALL_GUARD guard;
    // Returning here leaves plopMixture alone, so after an empty first plop the next one still
    // counts as the stroke's first.
    if (store == nullptr || plopPixelCount <= 0 || bytesPerPixel <= 0)
        return;
    const BBOX full = fullPixelBox(plopBox, scaleFactor);
    const size_t bpp = size_t(bytesPerPixel);
    std::vector<unsigned char> pixels;
    try {
        pixels.resize(size_t(plopPixelCount) * bpp);
    } catch (const std::bad_alloc &) {
        reportOutOfMemory(W_WATER_PERFORM);
        return;
    }
    store->fillPixelBuffer(effectType, full, reinterpret_cast<char *>(pixels.data()), TRUE);
    // A failed read leaves before the colours and plopMixture change, so the stroke's state stays
    // that of the last painted plop.
    if (errorPending())
        return;
    // One sum per byte of a pixel, 64 bits wide so that large plops do not overflow; bytesPerPixel
    // must not exceed MAX_PIXEL_BYTES.
    int64_t sums[MAX_PIXEL_BYTES] = {};
    for (size_t i = 0; i < pixels.size(); i += bpp)
        for (size_t j = 0; j < bpp; ++j)
            sums[j] += pixels[i + j];
    for (size_t j = 0; j < bpp; ++j) {
        const int64_t avg = sums[j] / plopPixelCount;
        // With average 101, previous 200 and mixture 0.5 this gives 150.5, stored as 150. At
        // mixture 0 the previous colour has no weight, so a stale one from an earlier stroke does
        // no harm.
        const long double mixed = (long double)avg * (1.0L - (long double)plopMixture) +
                                  (long double)plopMixture * (long double)previousColor[j];
        mixedColor[j] = previousColor[j] = int32_t(mixed);
    }
    // Loaded only after mixing, so the first plop is pure average. A setMixture call between two
    // plops therefore acts from the second plop after it.
    plopMixture = waterMixture;
    // setMixture accepts values outside 0 to 1, which can push a channel out of byte range; the
    // clamp keeps the cast from wrapping.
    for (size_t i = 0; i < pixels.size(); i += bpp)
        for (size_t j = 0; j < bpp; ++j)
            pixels[i + j] = uint8_t(std::clamp(mixedColor[j], 0, 255));
    _writePixels(reinterpret_cast<char *>(pixels.data()), full, PIX_STORE_REPLACE_PIXELS);
}

WATER_OP::WATER_OP(const ImplConstr &args) : EFFECT_OP_OF(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    const bool is_new = file == nullptr;
    upgradeLevel(WATER_OP_TYPE, WATER_OP_BODY_END, EFFECT_OP_REF_SLOTS);
    if (errorPending())
        return;
    if (is_new) {
        putFloat(body, WATER_OP_MIXTURE_AT, 0.5f);
    } else {
        // The test also rejects infinities, and it comes before the value can reach the effect.
        const float m = getFloat(body, WATER_OP_MIXTURE_AT);
        if (!std::isfinite(m)) {
            reportError(ERR_DAMAGED_OBJECT, "A water brush's mixture is not a number", W_CONSTRUCTOR);
            markBroken();
            return;
        }
    }
    // The effect starts with its own 0.5, so without this a stored 0.8 would be ignored when
    // painting.
    if (WATER_EFFECT *effect = viewOwnEffect())
        effect->setMixture(getFloat(body, WATER_OP_MIXTURE_AT));
    setDefaultBrush(5, 0, 3);
    setUserBrush(5, 0, 3);
    setDefaultSpacing(10);
    setUserSpacing(10);
}

void WATER_OP::setMixture(float mixture)
{
    putFloat(body, WATER_OP_MIXTURE_AT, mixture);
    if (WATER_EFFECT *effect = viewOwnEffect())
        effect->setMixture(mixture);
}

void WATER_OP::viewMixture(float *mixture_ptr) const { *mixture_ptr = getFloat(body, WATER_OP_MIXTURE_AT); }

void WATER_OP::copyTo(BRED_OP *other)
{
    auto *water = dynamic_cast<WATER_OP *>(other);
    // The null test comes first because a null or foreign operation fails the cast, and other is
    // dereferenced only after it.
    if (water == nullptr || other->viewKind() != WATER_OP_KIND)
        return;
    putFloat(water->body, WATER_OP_MIXTURE_AT, getFloat(body, WATER_OP_MIXTURE_AT));
    _copyEffectTo(other);
    if (!errorPending())
        water->setMixture(getFloat(body, WATER_OP_MIXTURE_AT));
}

void WATER_OP::_copyTo(BRED_OP *other)
{
    EFFECT_OP_OF::_copyTo(other);
    auto *water = dynamic_cast<WATER_OP *>(other);
    if (water != nullptr && water != this && !errorPending())
        water->setMixture(getFloat(body, WATER_OP_MIXTURE_AT));
}

Boolean WATER_OP::isEquivalent(BRED_OP *other)
{
    auto *water = dynamic_cast<WATER_OP *>(other);
    // An exact float comparison, so the smallest difference in mixture makes the operations
    // unequal.
    if (water == nullptr || getFloat(water->body, WATER_OP_MIXTURE_AT) != getFloat(body, WATER_OP_MIXTURE_AT))
        return FALSE;
    return EFFECT_OP_OF::isEquivalent(other);
}

Boolean WATER_OP::interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction)
{
    CALL_GUARD guard;
    Boolean changed = FALSE;
    WATER_OP *a = nullptr;
    WATER_OP *b = nullptr;
    // When both keyframes resolve to the same operation there is nothing to blend and the mixture
    // stays as it is.
    if (viewKeyframeOps(this, from, to, fraction, &a, &b, "WATER_OP::interpolate( )") && a != b) {
        float m0 = 0.0f, m1 = 0.0f;
        a->viewMixture(&m0);
        b->viewMixture(&m1);
        // From 0.2 to 0.6 at fraction 0.25 this sets 0.3, in the record and the effect together.
        setMixture(m0 + (m1 - m0) * fraction);
        changed = TRUE;
    }
    if (errorPending())
        return FALSE;
    if (EFFECT_OP_OF::interpolate(from, to, fraction))
        changed = TRUE;
    return changed;
}
