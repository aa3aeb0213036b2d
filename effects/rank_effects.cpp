#include "effects/rank_effects.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <new>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "kernels/otype.h"

namespace {

const char W_EXTREME_CONSTRUCT[] = "EXTREME_EFFECT::EXTREME_EFFECT( ImplConstr )";
const char W_MAXIMUM_INIT[] = "MAXIMUM_EFFECT::initEffect( PIX_STORE *, Otype )";
const char W_MINIMUM_INIT[] = "MINIMUM_EFFECT::initEffect( PIX_STORE *, Otype )";
const char W_MEDIAN_INIT[] = "MEDIAN_EFFECT::initEffect( PIX_STORE *, Otype )";
const char W_MEDIAN_CONSTRUCT[] = "MEDIAN_EFFECT::MEDIAN_EFFECT( ImplConstr )";
const char W_DESPECKLE_CONSTRUCT[] = "DESPECKLE_EFFECT::DESPECKLE_EFFECT( ImplConstr )";

PERS_TYPE_REGISTRAR maximumEffectRegistrar(MAXIMUM_EFFECT_TYPE, buildPersObject<MAXIMUM_EFFECT>);
PERS_TYPE_REGISTRAR minimumEffectRegistrar(MINIMUM_EFFECT_TYPE, buildPersObject<MINIMUM_EFFECT>);
PERS_TYPE_REGISTRAR medianEffectRegistrar(MEDIAN_EFFECT_TYPE, buildPersObject<MEDIAN_EFFECT>);
PERS_TYPE_REGISTRAR despeckleEffectRegistrar(DESPECKLE_EFFECT_TYPE, buildPersObject<DESPECKLE_EFFECT>);
PERS_TYPE_REGISTRAR maximumOpRegistrar(MAXIMUM_OP_TYPE, buildPersObject<MAXIMUM_OP>);
PERS_TYPE_REGISTRAR minimumOpRegistrar(MINIMUM_OP_TYPE, buildPersObject<MINIMUM_OP>);
PERS_TYPE_REGISTRAR medianOpRegistrar(MEDIAN_OP_TYPE, buildPersObject<MEDIAN_OP>);
PERS_TYPE_REGISTRAR despeckleOpRegistrar(DESPECKLE_OP_TYPE, buildPersObject<DESPECKLE_OP>);

// The value a median rule picks: the smallest whose running count reaches
// half the total (at least one); nothing counted gives 0.
int32_t medianOf(const int32_t *counts, int32_t total)
{
    if (total <= 0)
        return 0;
    const int32_t target = std::max(total / 2, 1);
    int32_t running = 0;
    for (int32_t v = 0; v < 256; ++v) {
        running += counts[v];
        if (running >= target)
            return v;
    }
    return 255;
}

// The despeckle step over a 3 x 3 window whose pixels `at(i)` gives (the
// fifth the hotspot), `bpp` values each; writes the colours of `out`.
template <class AT, class OUT>
void despeckleWindow(AT at, int32_t bpp, int32_t threshold, OUT out)
{
    const int32_t tested = std::min(bpp - 1, 3);
    for (int32_t c = 1; c <= tested; ++c) {
        int32_t d = 0;
        for (int32_t i = 0; i < 9; ++i)
            d += std::abs(at(4, c) - at(i, c));
        if (d >= threshold)
            return;
    }
    for (int32_t c = 1; c < bpp; ++c) {
        int32_t sum = 0;
        for (int32_t i = 0; i < 9; ++i)
            sum += at(i, c);
        out(c, sum / 9);
    }
}

} // namespace

void storeStraightPixel(std::vector<int32_t> &pixel)
{
    uint8_t bytes[8] = {};
    const size_t n = std::min<size_t>(pixel.size(), 8);
    for (size_t c = 0; c < n; ++c)
        bytes[c] = uint8_t(std::clamp(pixel[c], 0, 255));
    premultiplyPixels(bytes, 1, int32_t(n));
    for (size_t c = 0; c < n; ++c)
        pixel[c] = bytes[c];
}

// ---- Maximum and minimum

EXTREME_EFFECT::EXTREME_EFFECT(const ImplConstr &args, int32_t own_type) : NEIGHBOR_EFFECT(args), ownType(own_type)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    upgradeLevel(own_type, NEIGHBOR_EFFECT_BODY_END, 0);
    if (!errorPending() && file != nullptr)
        checkNeighborRecord(W_EXTREME_CONSTRUCT);
}

bool EXTREME_EFFECT::takesLargest() const { return largest; }

void EXTREME_EFFECT::initEffect(PIX_STORE *bound, Otype type)
{
    CALL_GUARD guard;
    NEIGHBOR_EFFECT::initEffect(bound, type);
    if (errorPending())
        return;
    // More CMYK is more ink: the maximum spreads the light, so it takes
    // the least ink there.
    largest = (ownType == MAXIMUM_EFFECT_TYPE) != (storeType == OTYPE_CMYKA);
    ringPosition = 0;
    try {
        ring.assign(size_t(bytesPerPixel) * size_t(windowHeight), 0);
    } catch (const std::bad_alloc &) {
        EXTREME_EFFECT::endEffect();
        reportOutOfMemory(ownType == MAXIMUM_EFFECT_TYPE ? W_MAXIMUM_INIT : W_MINIMUM_INIT);
    }
}

void EXTREME_EFFECT::endEffect()
{
    std::vector<uint8_t>().swap(ring);
    NEIGHBOR_EFFECT::endEffect();
}

void EXTREME_EFFECT::duplicate(EFFECT **dup_effect_ptr_ptr)
{
    if (ownType == MAXIMUM_EFFECT_TYPE)
        duplicateInto<MAXIMUM_EFFECT>(this, dup_effect_ptr_ptr, "MAXIMUM_EFFECT::duplicate( EFFECT **effect_ptr_ptr )");
    else
        duplicateInto<MINIMUM_EFFECT>(this, dup_effect_ptr_ptr, "MINIMUM_EFFECT::duplicate( EFFECT **effect_ptr_ptr )");
}

Boolean EXTREME_EFFECT::isEquivalent(const EFFECT *other_effect_ptr)
{
    return other_effect_ptr != nullptr && other_effect_ptr->viewType() == viewType() &&
                   NEIGHBOR_EFFECT::isEquivalent(other_effect_ptr)
               ? TRUE
               : FALSE;
}

void EXTREME_EFFECT::_advanceWindow(const unsigned char *entering_row, unsigned char *out_pixel)
{
    const int32_t bpp = bytesPerPixel;
    const int32_t h = windowHeight;
    for (int32_t c = 0; c < bpp; ++c) {
        // The alpha is coverage, not ink: it always spreads outwards.
        const bool up = c == 0 ? ownType == MAXIMUM_EFFECT_TYPE : takesLargest();
        int32_t e = entering_row[c];
        for (int32_t i = 1; i < windowWidth; ++i) {
            const int32_t v = entering_row[ptrdiff_t(i) * bpp + c];
            e = up ? std::max(e, v) : std::min(e, v);
        }
        uint8_t *slots = ring.data() + ptrdiff_t(c) * h;
        slots[ringPosition] = uint8_t(e);
        for (int32_t k = 0; k < h; ++k)
            e = up ? std::max(e, int32_t(slots[k])) : std::min(e, int32_t(slots[k]));
        out_pixel[c] = uint8_t(e);
    }
    ringPosition = int16_t(ringPosition + 1 >= h ? 0 : ringPosition + 1);
}

void EXTREME_EFFECT::_startColumn(const unsigned char *column_top, unsigned char *out_pixel)
{
    for (int32_t i = 0; i < windowHeight; ++i)
        _advanceWindow(column_top + ptrdiff_t(i) * extendedStepBytes, out_pixel);
}

void EXTREME_EFFECT::_computePixel()
{
    const int32_t bpp = bytesPerPixel;
    std::fill(pixelOut.begin(), pixelOut.end(), 0);
    const int32_t a = window[size_t((hotspot.x * windowHeight + hotspot.y) * bpp)];
    if (a == 0)
        return;
    pixelOut[0] = a;
    const bool up = takesLargest();
    for (int32_t c = 1; c < bpp; ++c) {
        int32_t e = up ? 0 : 255;
        for (int32_t i = 0; i < windowCount; ++i) {
            const int32_t *p = window.data() + ptrdiff_t(i) * bpp;
            if (p[0] != 0)
                e = up ? std::max(e, p[c]) : std::min(e, p[c]);
        }
        pixelOut[size_t(c)] = e;
    }
    storeStraightPixel(pixelOut);
}

// ---- Median

MEDIAN_EFFECT::MEDIAN_EFFECT(const ImplConstr &args) : NEIGHBOR_EFFECT(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    blockAtOnce = TRUE;
    upgradeLevel(MEDIAN_EFFECT_TYPE, NEIGHBOR_EFFECT_BODY_END, 0);
    if (!errorPending() && file != nullptr)
        checkNeighborRecord(W_MEDIAN_CONSTRUCT);
}

void MEDIAN_EFFECT::initEffect(PIX_STORE *bound, Otype type)
{
    CALL_GUARD guard;
    NEIGHBOR_EFFECT::initEffect(bound, type);
    if (errorPending())
        return;
    try {
        histograms.assign(size_t(bytesPerPixel) * 256, 0);
    } catch (const std::bad_alloc &) {
        MEDIAN_EFFECT::endEffect();
        reportOutOfMemory(W_MEDIAN_INIT);
    }
}

void MEDIAN_EFFECT::endEffect()
{
    std::vector<int32_t>().swap(histograms);
    NEIGHBOR_EFFECT::endEffect();
}

void MEDIAN_EFFECT::duplicate(EFFECT **dup_effect_ptr_ptr)
{
    duplicateInto<MEDIAN_EFFECT>(this, dup_effect_ptr_ptr, "MEDIAN_EFFECT::duplicate( EFFECT **effect_ptr_ptr )");
}

Boolean MEDIAN_EFFECT::isEquivalent(const EFFECT *other_effect_ptr)
{
    return other_effect_ptr != nullptr && other_effect_ptr->viewType() == MEDIAN_EFFECT_TYPE &&
                   NEIGHBOR_EFFECT::isEquivalent(other_effect_ptr)
               ? TRUE
               : FALSE;
}

void MEDIAN_EFFECT::countPixel(const unsigned char *p, int32_t step)
{
    if (p[0] == 0) {
        histograms[0] += step;
        return;
    }
    opaqueCount += step;
    for (int32_t c = 0; c < bytesPerPixel; ++c)
        histograms[size_t(c) * 256 + p[c]] += step;
}

void MEDIAN_EFFECT::writeMedian(unsigned char *out) const
{
    for (int32_t c = 0; c < bytesPerPixel; ++c)
        out[c] = uint8_t(medianOf(histograms.data() + ptrdiff_t(c) * 256, c == 0 ? windowCount : opaqueCount));
}

void MEDIAN_EFFECT::_applyToBlock(const unsigned char *ext, unsigned char *out, const BBOX &out_box)
{
    const int32_t bpp = bytesPerPixel;
    const int32_t rows = out_box.bottom - out_box.top + 1;
    const int32_t cols = out_box.right - out_box.left + 1;
    auto column = [&](const unsigned char *top, int32_t step) {
        for (int32_t k = 0; k < windowHeight; ++k)
            countPixel(top + ptrdiff_t(k) * extendedStepBytes, step);
    };
    for (int32_t r = 0; r < rows; ++r) {
        const unsigned char *top = ext + ptrdiff_t(r) * extendedStepBytes;
        unsigned char *o = out + ptrdiff_t(r) * outputRowBytes;
        std::fill(histograms.begin(), histograms.end(), 0);
        opaqueCount = 0;
        for (int32_t i = 0; i < windowWidth; ++i)
            column(top + ptrdiff_t(i) * bpp, 1);
        writeMedian(o);
        for (int32_t x = 1; x < cols; ++x) {
            column(top + ptrdiff_t(x - 1) * bpp, -1);
            column(top + ptrdiff_t(x + windowWidth - 1) * bpp, 1);
            writeMedian(o + ptrdiff_t(x) * bpp);
        }
    }
}

void MEDIAN_EFFECT::_computePixel()
{
    const int32_t bpp = bytesPerPixel;
    int32_t counts[256];
    for (int32_t c = 0; c < bpp; ++c) {
        std::fill(counts, counts + 256, 0);
        int32_t total = 0;
        for (int32_t i = 0; i < windowCount; ++i) {
            const int32_t *p = window.data() + ptrdiff_t(i) * bpp;
            if (c == 0 || p[0] != 0) {
                ++counts[std::clamp(p[c], 0, 255)];
                ++total;
            }
        }
        pixelOut[size_t(c)] = medianOf(counts, total);
    }
    storeStraightPixel(pixelOut);
}

// ---- Despeckle

DESPECKLE_EFFECT::DESPECKLE_EFFECT(const ImplConstr &args) : NEIGHBOR_EFFECT(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    scaleWindow = FALSE;
    upgradeLevel(DESPECKLE_EFFECT_TYPE, DESPECKLE_EFFECT_BODY_END, 0);
    if (errorPending())
        return;
    if (file == nullptr) {
        setWindowSize(3);
        setThreshold(50);
    } else {
        checkNeighborRecord(W_DESPECKLE_CONSTRUCT);
    }
}

int32_t DESPECKLE_EFFECT::viewThreshold() const { return getInt32(body, DESPECKLE_THRESHOLD); }
void DESPECKLE_EFFECT::setThreshold(int32_t threshold) { putInt32(body, DESPECKLE_THRESHOLD, threshold); }

void DESPECKLE_EFFECT::initEffect(PIX_STORE *bound, Otype type)
{
    CALL_GUARD guard;
    // The step compares a pixel with its eight neighbours: the window is
    // 3 x 3 whatever size the record holds.
    const int32_t stored = viewWindowSize();
    setWindowSize(3);
    NEIGHBOR_EFFECT::initEffect(bound, type);
    setWindowSize(stored);
}

void DESPECKLE_EFFECT::duplicate(EFFECT **dup_effect_ptr_ptr)
{
    duplicateInto<DESPECKLE_EFFECT>(this, dup_effect_ptr_ptr, "DESPECKLE_EFFECT::duplicate( EFFECT **effect_ptr_ptr )");
}

Boolean DESPECKLE_EFFECT::isEquivalent(const EFFECT *other_effect_ptr)
{
    auto *other = dynamic_cast<const DESPECKLE_EFFECT *>(other_effect_ptr);
    return other != nullptr && other->viewType() == DESPECKLE_EFFECT_TYPE &&
                   other->viewThreshold() == viewThreshold() && NEIGHBOR_EFFECT::isEquivalent(other_effect_ptr)
               ? TRUE
               : FALSE;
}

void DESPECKLE_EFFECT::_copyTo(EFFECT *other_effect_ptr)
{
    if (auto *other = dynamic_cast<DESPECKLE_EFFECT *>(other_effect_ptr))
        other->setThreshold(viewThreshold());
    NEIGHBOR_EFFECT::_copyTo(other_effect_ptr);
}

Boolean DESPECKLE_EFFECT::interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction)
{
    EFFECT *a = nullptr;
    EFFECT *b = nullptr;
    if (!viewKeyframeCopies(from, to, fraction, &a, &b))
        return FALSE;
    const double ta = static_cast<DESPECKLE_EFFECT *>(a)->viewThreshold();
    const double tb = static_cast<DESPECKLE_EFFECT *>(b)->viewThreshold();
    setThreshold(int32_t(std::clamp(ta + (tb - ta) * double(fraction), -2147483647.0, 2147483647.0)));
    return TRUE;
}

void DESPECKLE_EFFECT::_computePixel()
{
    const int32_t bpp = bytesPerPixel;
    const int32_t *w = window.data();
    const int32_t *hot = w + ptrdiff_t(hotspot.x * windowHeight + hotspot.y) * bpp;
    std::fill(pixelOut.begin(), pixelOut.end(), 0);
    if (hot[0] == 0)
        return;
    for (int32_t c = 0; c < bpp; ++c)
        pixelOut[size_t(c)] = hot[c];
    // The window lists its pixels column by column: the fifth is the
    // hotspot of a 3 x 3 window, as in the row order the step uses.
    despeckleWindow([&](int32_t i, int32_t c) { return w[ptrdiff_t((i % 3) * 3 + i / 3) * bpp + c]; }, bpp,
                    viewThreshold(), [&](int32_t c, int32_t v) { pixelOut[size_t(c)] = v; });
    storeStraightPixel(pixelOut);
}

void DESPECKLE_EFFECT::_advanceWindow(const unsigned char *entering_row, unsigned char *out_pixel)
{
    const unsigned char *top = entering_row - ptrdiff_t(2) * extendedStepBytes;
    _startColumn(top, out_pixel);
}

void DESPECKLE_EFFECT::_startColumn(const unsigned char *column_top, unsigned char *out_pixel)
{
    const int32_t bpp = bytesPerPixel;
    const ptrdiff_t row = extendedStepBytes;
    despeckleWindow([&](int32_t i, int32_t c) { return int32_t(column_top[(i / 3) * row + (i % 3) * bpp + c]); }, bpp,
                    viewThreshold(), [&](int32_t c, int32_t v) { out_pixel[c] = uint8_t(v); });
}

// ---- The operations

template <class OP, class FX>
WINDOW_SIZE_OP<OP, FX>::WINDOW_SIZE_OP() : EFFECT_OP_OF<OP, FX>(1, OP::newArgs())
{
    setWindowSize(3);
}

template <class OP, class FX>
void WINDOW_SIZE_OP<OP, FX>::setWindowSize(int32_t size)
{
    if (FX *effect = this->viewOwnEffect())
        effect->setWindowSize(size);
}

template <class OP, class FX>
void WINDOW_SIZE_OP<OP, FX>::viewAttributes(GEOM_INTERP **interp_ptr, int32_t *size_ptr) const
{
    *interp_ptr = this->viewInterp();
    FX *effect = this->viewOwnEffect();
    *size_ptr = effect != nullptr ? effect->viewWindowSize() : 0;
}

template <class OP, class FX>
void WINDOW_SIZE_OP<OP, FX>::scale(float x_factor, float y_factor, const FLOAT_POINT &anchor)
{
    CALL_GUARD guard;
    EFFECT_OP_OF<OP, FX>::scale(x_factor, y_factor, anchor);
    FX *effect = this->viewOwnEffect();
    if (errorPending() || effect == nullptr)
        return;
    const double size = double(effect->viewWindowSize()) * double(windowScaleFactor(x_factor, y_factor)) + 0.5;
    effect->setWindowSize(int32_t(std::clamp(size, 0.0, double(NEIGHBOR_WINDOW_LIMIT))));
}

template class WINDOW_SIZE_OP<MAXIMUM_OP, MAXIMUM_EFFECT>;
template class WINDOW_SIZE_OP<MINIMUM_OP, MINIMUM_EFFECT>;
template class WINDOW_SIZE_OP<MEDIAN_OP, MEDIAN_EFFECT>;

void DESPECKLE_OP::setThreshold(int32_t threshold)
{
    if (DESPECKLE_EFFECT *effect = viewOwnEffect())
        effect->setThreshold(threshold);
}

void DESPECKLE_OP::viewAttributes(GEOM_INTERP **interp_ptr, int32_t *threshold_ptr) const
{
    *interp_ptr = viewInterp();
    DESPECKLE_EFFECT *effect = viewOwnEffect();
    *threshold_ptr = effect != nullptr ? effect->viewThreshold() : 0;
}
