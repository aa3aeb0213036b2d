/*
 * Reduces colours to a few levels, rounding pixels up or down at random so that square grains keep
 * about their mean colour. initEffect derives the grain and level step, setAttributes fits the
 * grain to the region and clears the errors and generator, and _perform works in strips one grain
 * high, calling _processGrain from left to right. What a grain gets wrong goes through rightError
 * to the next grain or through columnErrors to the strip below, so the order of grains matters.
 */
#include "effects/stylise_photo_grain.h"

#include <algorithm>
#include <new>

#include "effects/effect_random.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "transforms/area_effect.h"

namespace {

PERS_TYPE_REGISTRAR photoGrainEffectRegistrar(PHOTOGRAIN_EFFECT_TYPE, buildPersObject<PHOTOGRAIN_EFFECT>);
PERS_TYPE_REGISTRAR photoGrainOpRegistrar(PHOTOGRAIN_OP_TYPE, buildPersObject<PHOTOGRAIN_OP>);

const char W_GRAIN_ATTRIBUTES[] = "PHOTOGRAIN_EFFECT::setAttributes( const BBOX& bbox, \t\t\t\tBoolean use_alpha, "
                                  "Boolean invert_alpha )";

} // namespace

PHOTOGRAIN_EFFECT::PHOTOGRAIN_EFFECT(const ImplConstr &args) : STYLISE_EFFECT(args, PHOTOGRAIN_EFFECT_BODY_END)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    upgradeLevel(PHOTOGRAIN_EFFECT_TYPE, PHOTOGRAIN_EFFECT_BODY_END, 0);
    if (!errorPending() && file == nullptr) {
        setGrainSize(3);
        setColorLevels(8);
    }
}

void PHOTOGRAIN_EFFECT::duplicate(EFFECT **dup_effect_ptr_ptr)
{
    duplicateInto<PHOTOGRAIN_EFFECT>(this, dup_effect_ptr_ptr,
                                     "PHOTOGRAIN_EFFECT::duplicate( EFFECT **dup_effect_ptr_ptr )");
}

Boolean PHOTOGRAIN_EFFECT::interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction)
{
    return interpolateSettings(from, to, fraction, {PHOTOGRAIN_SIZE, PHOTOGRAIN_LEVELS});
}

void PHOTOGRAIN_EFFECT::initEffect(PIX_STORE *bound, Otype type)
{
    CALL_GUARD guard;
    STYLISE_EFFECT::initEffect(bound, type);
    if (errorPending())
        return;
    const double g = double(viewGrainSize()) / double(std::max(scaleFactor, 1)) + 0.5;
    // The 0.5 added above rounds to nearest: size 3 at scale 2 gives 2.0, a grain of 2. The clamp
    // comes before the cast because converting a double that does not fit an int32_t is undefined.
    boundGrain = std::max(int32_t(std::clamp(g, -1.0e9, 1.0e9)), 1);
    grain = boundGrain;
    // With a channelMax of 255, 8 levels give a step of 31. The step stays at least 1 because
    // _processGrain divides by it.
    step = std::max(channelMax / std::clamp(viewColorLevels(), 1, 255), 1);
}

void PHOTOGRAIN_EFFECT::endEffect()
{
    // Swapping with an empty vector gives the memory back, which clear() need not do.
    std::vector<int64_t>().swap(columnErrors);
    std::vector<int64_t>().swap(rightError);
    std::vector<unsigned char>().swap(strip);
    STYLISE_EFFECT::endEffect();
}

void PHOTOGRAIN_EFFECT::setAttributes(const BBOX &region, const BBOX &, Boolean, Boolean)
{
    CALL_GUARD guard;
    workBox = storedBoxOf(region);
    actualWidth = workBox.isEmpty() ? 0 : workBox.right - workBox.left + 1;
    const int32_t height = workBox.isEmpty() ? 0 : workBox.bottom - workBox.top + 1;
    // A grain beyond the rectangle both ways is one cut grain whatever its
    // size.
    grain = std::clamp(boundGrain, 1, std::max({actualWidth, height, 1}));
    // Rounds up to whole grains, so width 10 with grain 4 becomes 12. columnErrors is sized from
    // this, since _processGrain reads and writes a full grain of columns even where the grain is
    // cut.
    const auto rounded = [this](int32_t v) { return int32_t((int64_t(v) + grain - 1) / grain * grain); };
    workWidth = rounded(actualWidth);
    workHeight = rounded(height);
    try {
        columnErrors.assign(size_t(workWidth) * size_t(colorChannels), 0);
        rightError.assign(size_t(colorChannels), 0);
    } catch (const std::bad_alloc &) {
        endEffect();
        reportOutOfMemory(W_GRAIN_ATTRIBUTES);
        return;
    }
    // Starting from the same state makes a repeated run over the same pixels and settings give the
    // same result.
    randomState = 0;
}

void PHOTOGRAIN_EFFECT::_perform()
{
    CALL_GUARD guard;
    if (workBox.isEmpty())
        return;
    STYLISE_PROGRESS progress;
    const int32_t bpp = bytesPerPixel;
    const bool has_alpha = bpp > colorChannels;
    for (int32_t done = 0; done < workHeight; done += grain) {
        if (!progress.report(int64_t(done) + grain, workHeight))
            return;
        const int32_t top = workBox.top + done;
        const int32_t rows = std::min(grain, workBox.bottom - top + 1);
        const BBOX box(top, workBox.left, workBox.right, top + rows - 1);
        if (!readStored(box, strip, FALSE))
            return;
        if (has_alpha)
            for (size_t i = 0; i < strip.size(); i += size_t(bpp)) {
                const int32_t a = strip[i];
                if (a != 0 && a != 255)
                    for (int32_t k = 1; k < bpp; ++k)
                        strip[i + size_t(k)] = uint8_t(straightLevel(strip[i + size_t(k)], a));
            }
        // Error sent right by a strip's last grain isn't carried to the first grain of the next
        // strip; columnErrors does carry over.
        std::fill(rightError.begin(), rightError.end(), 0);
        for (int32_t x0 = 0; x0 < workWidth; x0 += grain)
            _processGrain(x0, rows);
        writeStored(strip, box);
        if (errorPending())
            return;
    }
}

void PHOTOGRAIN_EFFECT::_processGrain(int32_t x0, int32_t rows)
{
    const int32_t n = colorChannels;
    const int32_t bpp = bytesPerPixel;
    const int32_t first = bpp - n;  // the first colour byte
    const int32_t g = grain;
    const int32_t cols = std::min(g, actualWidth - x0);
    const int64_t area = int64_t(g) * g;
    int64_t e[8] = {}, t[8] = {}, q[8] = {};
    for (int32_t k = 0; k < n; ++k) {
        int64_t incoming = rightError[size_t(k)];
        rightError[size_t(k)] = 0;
        for (int32_t c = x0; c < x0 + g; ++c) {
            incoming += columnErrors[size_t(c) * size_t(n) + size_t(k)];
            // Errors are cleared as they are taken, so each is spent once.
            columnErrors[size_t(c) * size_t(n) + size_t(k)] = 0;
        }
        t[k] = incoming;
        e[k] = incoming / area;
    }
    auto pixel = [&](int32_t y, int32_t x) {
        return strip.data() + (size_t(y) * size_t(actualWidth) + size_t(x0 + x)) * size_t(bpp);
    };
    int64_t count = 0;
    for (int32_t y = 0; y < rows; ++y)
        for (int32_t x = 0; x < cols; ++x) {
            const unsigned char *p = pixel(y, x);
            if (first == 1 && p[0] == 0)
                continue;
            ++count;
            for (int32_t k = 0; k < n; ++k)
                t[k] += p[first + k];
        }
    // The mean, incoming error included, is cut to a multiple of the step: mean 100 with step 31
    // gives 93. A grain with no visible pixels leaves t as it came, to be passed on below.
    for (int32_t k = 0; k < n; ++k)
        q[k] = count > 0 ? step * ((t[k] / count) / step) : t[k];
    for (int32_t y = 0; y < rows && count > 0; ++y)
        for (int32_t x = 0; x < cols; ++x) {
            unsigned char *p = pixel(y, x);
            const int32_t alpha = first == 1 ? p[0] : 255;
            if (alpha == 0)
                continue;
            for (int32_t k = 0; k < n; ++k) {
                const uint32_t s = nextEffectRandom(randomState);
                int64_t w = q[k];
                // The chance of rounding up grows with the distance above q: pixel 100, q 93, step
                // 31 and e 0 leave 7, so remainders 0 to 6 lift it to 124 and the others leave it
                // at 93.
                if (int64_t(s % uint32_t(step)) < int64_t(p[first + k]) + e[k] - q[k])
                    w += step;
                // Clamped before it is taken from t, so what the clamp cuts off stays in the
                // error.
                w = std::clamp<int64_t>(w, 0, channelMax);
                t[k] -= w;
                p[first + k] = uint8_t(alpha < 255 ? weightedByAlpha(int32_t(w), alpha) : int32_t(w));
            }
        }
    // One more draw sends the remaining error right or down. Going down, it is split over g
    // columns and summed again by the grain below: 50 over 4 columns is 12 each, 48 in all, and
    // the remainder is dropped.
    if (nextEffectRandom(randomState) % 2u == 1u) {
        for (int32_t k = 0; k < n; ++k)
            rightError[size_t(k)] = t[k];
    } else {
        for (int32_t c = x0; c < x0 + g; ++c)
            for (int32_t k = 0; k < n; ++k)
                columnErrors[size_t(c) * size_t(n) + size_t(k)] = t[k] / g;
    }
}

void PHOTOGRAIN_OP::setGrainSize(int32_t size)
{
    if (PHOTOGRAIN_EFFECT *effect = viewOwnEffect())
        effect->setGrainSize(size);
}

void PHOTOGRAIN_OP::setColorLevels(int32_t levels)
{
    if (PHOTOGRAIN_EFFECT *effect = viewOwnEffect())
        effect->setColorLevels(levels);
}

void PHOTOGRAIN_OP::viewAttributes(GEOM_INTERP **interp_ptr, int32_t *size_ptr, int32_t *levels_ptr) const
{
    *interp_ptr = viewInterp();
    PHOTOGRAIN_EFFECT *effect = viewOwnEffect();
    *size_ptr = effect != nullptr ? effect->viewGrainSize() : 0;
    *levels_ptr = effect != nullptr ? effect->viewColorLevels() : 0;
}

void PHOTOGRAIN_OP::viewRenderedBBoxCode(int16_t *code) const
{
    PHOTOGRAIN_EFFECT *effect = viewOwnEffect();
    // This is the stored size, not the scaled grain; with no effect the code is 0.
    const int32_t grain_size = effect != nullptr ? effect->viewGrainSize() : 0;
    *code = int16_t(std::clamp(grain_size, int32_t(0), int32_t(INT16_MAX)));
}
