#include "effects/average.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "foundation/error_slots.h"
#include "foundation/pers_types.h"

namespace {

const char W_AVERAGE_INIT[] = "AVERAGE_EFFECT::initEffect( PIX_STORE *, Otype )";
const char W_AVERAGE_CONSTRUCT[] = "AVERAGE_EFFECT::AVERAGE_EFFECT( ImplConstr )";

PERS_TYPE_REGISTRAR averageEffectRegistrar(AVERAGE_EFFECT_TYPE, buildPersObject<AVERAGE_EFFECT>);
PERS_TYPE_REGISTRAR averageOpRegistrar(AVERAGE_OP_TYPE, buildPersObject<AVERAGE_OP>);

} // namespace

AVERAGE_EFFECT::AVERAGE_EFFECT(const ImplConstr &args) : NEIGHBOR_EFFECT(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    upgradeLevel(AVERAGE_EFFECT_TYPE, NEIGHBOR_EFFECT_BODY_END, 0);
    if (!errorPending() && file != nullptr)
        checkNeighborRecord(W_AVERAGE_CONSTRUCT);
}

void AVERAGE_EFFECT::initEffect(PIX_STORE *bound, Otype type)
{
    CALL_GUARD guard;
    NEIGHBOR_EFFECT::initEffect(bound, type);
    if (errorPending())
        return;
    try {
        rowSums.assign(size_t(bytesPerPixel) * size_t(windowHeight), 0);
        clearCounts.assign(size_t(windowHeight), 0);
    } catch (const std::bad_alloc &) {
        std::vector<int32_t>().swap(rowSums);
        std::vector<int16_t>().swap(clearCounts);
        reportOutOfMemory(W_AVERAGE_INIT);
    }
}

void AVERAGE_EFFECT::endEffect()
{
    std::vector<int32_t>().swap(rowSums);
    std::vector<int16_t>().swap(clearCounts);
    NEIGHBOR_EFFECT::endEffect();
}

void AVERAGE_EFFECT::duplicate(EFFECT **dup_effect_ptr_ptr)
{
    duplicateInto<AVERAGE_EFFECT>(this, dup_effect_ptr_ptr, "AVERAGE_EFFECT::duplicate( EFFECT **dup_effect_ptr_ptr )");
}

Boolean AVERAGE_EFFECT::isEquivalent(const EFFECT *other_effect_ptr)
{
    auto *other = dynamic_cast<const AVERAGE_EFFECT *>(other_effect_ptr);
    return other != nullptr && other->viewType() == AVERAGE_EFFECT_TYPE &&
                   other->viewWindowSize() == viewWindowSize()
               ? TRUE
               : FALSE;
}

void AVERAGE_EFFECT::_computePixel()
{
    const int32_t bpp = bytesPerPixel;
    std::fill(pixelOut.begin(), pixelOut.end(), 0);
    const int32_t *hot = window.data() + ptrdiff_t(hotspot.x * windowHeight + hotspot.y) * bpp;
    const int32_t a = hot[0];
    if (a == 0)
        return;
    pixelOut[0] = a;
    int64_t sums[8] = {};
    int64_t n = 0;
    for (int32_t i = 0; i < windowCount; ++i) {
        const int32_t *p = window.data() + ptrdiff_t(i) * bpp;
        if (p[0] == 0)
            continue;
        ++n;
        for (int32_t c = 1; c < bpp; ++c)
            sums[c] += p[c];
    }
    for (int32_t c = 1; c < bpp; ++c)
        pixelOut[size_t(c)] = int32_t(sums[c] / n * a / 255);
}

void AVERAGE_EFFECT::_advanceWindow(const unsigned char *entering_row, unsigned char *out_pixel)
{
    const int32_t bpp = bytesPerPixel;
    const int32_t h = windowHeight;
    const int32_t slot = ringPosition;
    opaqueCount += clearCounts[size_t(slot)];
    clearCounts[size_t(slot)] = 0;
    for (int32_t c = 0; c < bpp; ++c)
        rowSums[size_t(c * h + slot)] = 0;
    for (int32_t i = 0; i < windowWidth; ++i) {
        const unsigned char *p = entering_row + ptrdiff_t(i) * bpp;
        if (p[0] == 0) {
            --opaqueCount;
            ++clearCounts[size_t(slot)];
            continue;
        }
        for (int32_t c = 0; c < bpp; ++c)
            rowSums[size_t(c * h + slot)] += p[c];
    }
    if (opaqueCount > 0)
        for (int32_t c = 0; c < bpp; ++c) {
            const int32_t *sums = rowSums.data() + ptrdiff_t(c) * h;
            int64_t total = 0;
            for (int32_t k = 0; k < h; ++k)
                total += sums[k];
            out_pixel[c] = uint8_t(total / opaqueCount);
        }
    ringPosition = int16_t(slot + 1 >= h ? 0 : slot + 1);
}

void AVERAGE_EFFECT::_startColumn(const unsigned char *column_top, unsigned char *out_pixel)
{
    opaqueCount = windowCount;
    ringPosition = 0;
    std::fill(clearCounts.begin(), clearCounts.end(), int16_t(0));
    for (int32_t i = 0; i < windowHeight; ++i)
        _advanceWindow(column_top + ptrdiff_t(i) * extendedStepBytes, out_pixel);
    if (opaqueCount <= 0)
        std::memcpy(out_pixel, column_top + ptrdiff_t(hotspot.y) * extendedStepBytes + ptrdiff_t(hotspot.x) * bytesPerPixel,
                    size_t(bytesPerPixel));
}

AVERAGE_OP::AVERAGE_OP() : EFFECT_OP_OF(1, newArgs())
{
    if (AVERAGE_EFFECT *effect = viewOwnEffect())
        effect->setWindowSize(3);
}

void AVERAGE_OP::setWindowSize(int32_t size)
{
    if (AVERAGE_EFFECT *effect = viewOwnEffect())
        effect->setWindowSize(size);
}

void AVERAGE_OP::viewAttributes(GEOM_INTERP **interp_ptr, int32_t *size_ptr) const
{
    *interp_ptr = viewInterp();
    AVERAGE_EFFECT *effect = viewOwnEffect();
    *size_ptr = effect != nullptr ? effect->viewWindowSize() : 0;
}

void AVERAGE_OP::scale(float x_factor, float y_factor, const FLOAT_POINT &anchor)
{
    CALL_GUARD guard;
    EFFECT_OP_OF::scale(x_factor, y_factor, anchor);
    AVERAGE_EFFECT *effect = viewOwnEffect();
    if (errorPending() || effect == nullptr)
        return;
    const double size = double(effect->viewWindowSize()) * double(windowScaleFactor(x_factor, y_factor)) + 0.5;
    effect->setWindowSize(int32_t(std::clamp(size, 0.0, double(NEIGHBOR_WINDOW_LIMIT))));
}
