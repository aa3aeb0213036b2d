/*
 * Bends an area by inverse mapping: for a destination pixel it works out the place to read from.
 * The settings live in the object's body and are read back from there when needed, while the two
 * tables are derived from them for one area size. prepareForBox in the base sets the area, calls
 * noteStill, and calls render if something moves and the settings or the size changed. _mapPixel
 * then takes one value from each table and hands it to waveSource, which treats one axis at a time
 * and uses no object state.
 */
#include "effects/wave_effect.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "transforms/area_effect.h"

namespace {

PERS_TYPE_REGISTRAR waveEffectRegistrar(WAVE_EFFECT_TYPE, buildPersObject<WAVE_EFFECT>);
PERS_TYPE_REGISTRAR waveOpRegistrar(WAVE_OP_TYPE, buildPersObject<WAVE_OP>);

const char W_WAVE_LOAD[] = "WAVE_EFFECT::WAVE_EFFECT( )";

constexpr int32_t WAVE_CURVE1_AT = 12;
constexpr int32_t WAVE_CURVE2_AT = 148;
// Follows the second curve, 148 + 136 = 284; five ints of 4 bytes then end at 304, the header's
// body end.
constexpr int32_t WAVE_INTS_AT = 284;
// Measured on curve values, not pixels: in mode 0 a difference of 0.001 over 1000 rows is a shift
// of one pixel.
constexpr float WAVE_STILL = 0.001f;
constexpr float WAVE_FOLD = 0.2f;

} // namespace

ToneCastChannelSpec readProfileCurve(const unsigned char *body, int32_t at)
{
    // Type at +0, count at +4, x from +8 and y from +72, since 8 + 16 * 4 = 72. Nothing is checked
    // here; profileCurveSound does that.
    ToneCastChannelSpec c;
    c.curveType = getInt32(body, size_t(at));
    c.numPts = getU32(body, size_t(at) + 4);
    for (int32_t i = 0; i < TONE_CURVE_MAX_POINTS; ++i) {
        c.x[i] = getFloat(body, size_t(at) + 8 + size_t(i) * 4);
        c.y[i] = getFloat(body, size_t(at) + 72 + size_t(i) * 4);
    }
    return c;
}

void writeProfileCurve(unsigned char *body, int32_t at, const ToneCastChannelSpec &c)
{
    putInt32(body, size_t(at), c.curveType);
    putU32(body, size_t(at) + 4, c.numPts);
    for (int32_t i = 0; i < TONE_CURVE_MAX_POINTS; ++i) {
        putFloat(body, size_t(at) + 8 + size_t(i) * 4, c.x[i]);
        putFloat(body, size_t(at) + 72 + size_t(i) * 4, c.y[i]);
    }
}

bool profileCurveSound(const ToneCastChannelSpec &c)
{
    if (c.numPts > uint32_t(TONE_CURVE_MAX_POINTS))
        return false;
    // Looks at all the slots, not just the first numPts, so a bad number in an unused slot also
    // refuses the curve.
    for (int32_t i = 0; i < TONE_CURVE_MAX_POINTS; ++i)
        if (!std::isfinite(c.x[i]) || !std::isfinite(c.y[i]))
            return false;
    return true;
}

BBOX effectArea(const BBOX &box, int32_t scale_factor)
{
    // A scale below 1 counts as 1, which also keeps zero out of the division. At scale 4 a side of
    // 10 becomes 2 and a side of -10 becomes -2.
    const float f = 1.0f / float(std::max(scale_factor, 1));
    return BBOX(int32_t(float(box.top) * f), int32_t(float(box.left) * f), int32_t(float(box.right) * f),
                int32_t(float(box.bottom) * f));
}

namespace {

// The curve at `requested` points: smooth through the tone-curve renderer,
// or straight segments at 256 points.
void renderWaveCurve(const ToneCastChannelSpec &c, int32_t requested, RenderedCurveArr &out)
{
    // Only the low byte selects the kind; the higher bytes of the type are ignored here.
    if ((c.curveType & 0xFF) == 1) {
        out.count = requested;
        TY_UTILITIES().handleAllCurve(c, out);
        return;
    }
    // The minimum is taken unsigned, so a huge count cannot turn negative in the cast. A count of
    // 0 gives last = 0, and every entry then takes y[0].
    const int32_t last = std::max(int32_t(std::min<uint32_t>(c.numPts, TONE_CURVE_MAX_POINTS)) - 1, 0);
    out.count = 256;
    for (int32_t i = 0; i < 256; ++i) {
        const float a = float(i * 0.00392156862745098);
        // An x that no segment covers keeps this value and takes the last point's y.
        int32_t j = last;
        for (int32_t k = 0; k < last; ++k)
            if (c.x[k] <= a && a <= c.x[k + 1]) {
                j = k;
                break;
            }
        out.x[i] = a;
        // A segment without width (or the last point) takes its own y.
        const float dx = j < last ? c.x[j] - c.x[j + 1] : 0.0f;
        // Between (0, 0.5) and (0.5, 1), a = 0.25 gives 0.5 + (-0.5 * 0.25) / -0.5 = 0.75.
        out.y[i] = dx != 0.0f ? c.y[j] + (c.y[j] - c.y[j + 1]) * (a - c.x[j]) / dx : c.y[j];
    }
}

// Keeps the peak 0.01 inside both ends, because waveSource divides by p and by limit - p.
float clampedPeak(float p, float limit) { return std::min(std::max(p, 0.01f), limit - 0.01f); }

// New: both curves flat, seven points evenly across.
WAVE_PARAMS firstWaveParameters()
{
    WAVE_PARAMS p;
    for (ToneCastChannelSpec *c : {&p.curve1, &p.curve2}) {
        c->curveType = 1;
        c->numPts = 7;
        for (int32_t i = 0; i < 7; ++i) {
            c->x[i] = float(i) / 6.0f;
            c->y[i] = 0.5f;
        }
    }
    return p;
}

} // namespace

WAVE_EFFECT::WAVE_EFFECT(const ImplConstr &args) : WAVE_EFFECT_BASE(args)
{
    // settleBody works through self(), so it has to run here, once the base and the tables are
    // constructed, and not in the base constructor.
    settleBody(firstWaveParameters(), "A wave effect's curves are beyond 16 points or not numbers", W_WAVE_LOAD);
}

void WAVE_EFFECT::writeParameters(const WAVE_PARAMS &p)
{
    writeProfileCurve(body, WAVE_CURVE1_AT, p.curve1);
    writeProfileCurve(body, WAVE_CURVE2_AT, p.curve2);
    // The order is the stored order and must match the offsets in viewParameters.
    const int32_t ints[5] = {p.symmetric, p.dialogFlag, p.mode, p.dialogValue1, p.dialogValue2};
    for (int32_t i = 0; i < 5; ++i)
        putInt32(body, size_t(WAVE_INTS_AT + 4 * i), ints[i]);
}

WAVE_PARAMS WAVE_EFFECT::viewParameters() const
{
    WAVE_PARAMS p;
    p.curve1 = readProfileCurve(body, WAVE_CURVE1_AT);
    p.curve2 = readProfileCurve(body, WAVE_CURVE2_AT);
    p.symmetric = getInt32(body, WAVE_INTS_AT);
    p.dialogFlag = getInt32(body, WAVE_INTS_AT + 4);
    p.mode = getInt32(body, WAVE_INTS_AT + 8);
    p.dialogValue1 = getInt32(body, WAVE_INTS_AT + 12);
    p.dialogValue2 = getInt32(body, WAVE_INTS_AT + 16);
    return p;
}

// Flat unless a point within the first curve's count moves on either
// curve.
void WAVE_EFFECT::noteStill()
{
    const WAVE_PARAMS p = viewParameters();
    still = TRUE;
    const uint32_t n = std::min<uint32_t>(p.curve1.numPts, TONE_CURVE_MAX_POINTS);
    for (uint32_t i = 0; i < n; ++i)
        if (std::fabs(p.curve1.y[i] - 0.5f) > WAVE_STILL || std::fabs(p.curve2.y[i] - 0.5f) > WAVE_STILL)
            still = FALSE;
    setBlending(still ? FALSE : TRUE);
}

void WAVE_EFFECT::render()
{
    const WAVE_PARAMS p = viewParameters();
    // The first table runs across the width and the second down the height, so prepareForBox must
    // have set both sizes before.
    renderWaveCurve(p.curve1, width, table1);
    if (!errorPending())
        renderWaveCurve(p.curve2, height, table2);
}

bool WAVE_EFFECT::waveSource(int32_t symmetric, int32_t mode, int32_t n, int32_t v, float g, bool vertical, float *s)
{
    const float nf = float(n), vf = float(v), h = nf * 0.5f;
    const int32_t half = n / 2;
    const bool even = n % 2 == 0;
    // A parabola through zero; k and q are chosen below so that it also meets the peak and the far
    // end.
    auto F = [](float u, float k, float q) { return (u * k / 2.0f + q) * u; };
    if (symmetric == 0) {
        if (mode == 0) {
            *s = vf + (0.5f - g) * nf;
            if (*s < 0.0f)
                *s = -WAVE_FOLD * *s;
            // With n = 100 and g = 0.3, row 90 would read 110 and reads 99 - 11 * 0.2 = 96.8
            // instead.
            if (*s >= nf)
                *s = (nf - 1.0f) - (*s - nf + 1.0f) * WAVE_FOLD;
            return true;
        }
        const float p = clampedPeak(nf * g, nf);
        if (mode == 2) {
            *s = vf > p ? h + (vf - p) * nf / (2.0f * (nf - p)) : vf * nf / (2.0f * p);
            return true;
        }
        if (mode != 1)
            return false;
        // k and q give F(0) = 0, F(p) = n / 2 and F(n) = n. With n = 100 and g = 0.25, p is 25, k
        // about -0.0267 and q about 2.333, so F(25) = 50. With g = 0.5, k is 0 and q is 1, so F(u)
        // = u.
        const float k = (2.0f * p - nf) / ((nf - p) * p);
        const float q = 1.0f - nf * k / 2.0f;
        float z0 = 0.0f, z1 = 0.0f;
        if (vf > p) {
            // Beyond the peak the curve goes on from where it stands there,
            // n / 2 (of an odd area not its whole half, which is half a
            // pixel short and would read every place past the peak from
            // its neighbour, flat curve or not).
            *s = F(vf, k, q) - k * p * p / 2.0f - q * p + h;
            const float m = (2.0f * q + k * p) * p;
            z0 = (std::sqrt((m - nf) * k + q * q) - q) / k;
            z1 = nf - (std::sqrt((m + nf) * k + q * q) - q) / k;
        } else {
            *s = F(vf, k, q);
            z0 = nf - 2.0f * q / k;
            z1 = nf - (std::sqrt(2.0f * nf * k + q * q) - q) / k;
        }
        if (*s < 0.0f)
            *s = (z0 - vf) * WAVE_FOLD;
        // The parabola can pass n before its end. In the example above it reaches 100 at v = 75,
        // so z1 is 25, and v = 80 reads 99 - 6 * 0.2 = 97.8: the fold grows with the distance from
        // that crossing.
        if (*s >= nf)
            *s = (nf - 1.0f) - ((z1 - nf) + vf + 1.0f) * WAVE_FOLD;
        return true;
    }
    if (mode == 0) {
        // The middle row of an odd area is the whole half; each half reads
        // up to it and no further, so that neither reads half way into the
        // other and a flat curve leaves the middle row as it was.
        const float middle = float(half);
        // Half the movement of the plain form, with opposite signs in the two halves.
        const float d = (0.5f - g) * nf * 0.5f;
        if (v < half) {
            *s = vf + d;
            // Only the vertical form folds at an outer edge; the horizontal one repeats the edge
            // pixel.
            if (*s < 0.0f)
                *s = vertical ? -WAVE_FOLD * *s : 0.0f;
            if (even && *s >= h)
                *s = h - 1.0f;
            else if (!even && *s > middle)
                *s = middle;
        } else {
            *s = vf - d;
            if (even && *s < h)
                *s = h - 1.0f;
            else if (!even && *s < middle)
                *s = middle;
            if (*s >= nf)
                *s = vertical ? (nf - 1.0f) - ((vf - (nf + d)) + 1.0f) * WAVE_FOLD : nf - 1.0f;
        }
        return true;
    }
    // From here the peak lies within one half, so h takes the place that n had above.
    const float p = clampedPeak(h * g, h);
    if (mode == 2) {
        // Maps 0 to h onto itself with p landing on h / 2; the lower half measures from the far
        // end. With n = 100 and g = 0.25, p is 12.5, and v = 90 gives G(10) = 20 and reads 80.
        auto G = [h, p](float u) { return u > p ? h / 2.0f + (u - p) * h / (2.0f * (h - p)) : u * h / (2.0f * p); };
        *s = vf >= h ? nf - G(float(n - v)) : G(vf);
        return true;
    }
    if (mode != 1)
        return false;
    const float k = (2.0f * p - h) / ((h - p) * p);
    const float q = 1.0f - k * h / 2.0f;
    if (vf < h) {
        float z0 = 0.0f;
        if (vf > p) {
            *s = h / 2.0f + (F(vf, k, q) - k * p * p / 2.0f - q * p);
            z0 = (std::sqrt(q * q + ((2.0f * q + k * p) * p - h) * k) - q) / k;
        } else {
            *s = F(vf, k, q);
            z0 = h - 2.0f * q / k;
        }
        if (*s < 0.0f)
            *s = (z0 - vf) * WAVE_FOLD;
        if (even && *s >= h)
            *s = h;
        else if (!even && *s > h)
            *s = h - 1.0f;
        return true;
    }
    const float u = float(n - v);
    float t = 0.0f, z = 0.0f;
    if (u > p) {
        t = h / 2.0f + (F(u, k, q) - k * p * p / 2.0f - q * p);
        z = (std::sqrt(q * q + ((2.0f * q + k * p) * p + h) * k) - q) / k;
    } else {
        t = F(u, k, q);
        z = (std::sqrt(2.0f * k * h + q * q) - q) / k;
    }
    *s = nf - t;
    if (*s <= h)
        *s = even ? h : h - 1.0f;
    if (*s >= nf)
        *s = (nf - 1.0f) - (vf + 1.0f - z) * WAVE_FOLD;
    return true;
}

void WAVE_EFFECT::_mapPixel(int32_t x, int32_t y, float *src_x, float *src_y)
{
    *src_x = float(x);
    *src_y = float(y);
    if (still || area.isEmpty() || width <= 0 || height <= 0 || table1.count <= 0 || table2.count <= 0)
        return;
    const int32_t lx = x - area.left, ly = y - area.top;
    // Points beyond the area (a stroke's runs) read the curve's ends.
    auto at = [](const RenderedCurveArr &t, int64_t v, int32_t n) {
        // The product is 64-bit so that count times position cannot overflow. With 256 entries
        // over a width of 100, column 50 reads entry 128 and column -5 reads entry 0.
        const int64_t i = std::clamp<int64_t>(int64_t(t.count) * v / n, 0, int64_t(t.count) - 1);
        return t.y[i];
    };
    const WAVE_PARAMS p = viewParameters();
    // Results stay in locals until both axes succeed, so a mode waveSource refuses leaves the
    // pixel reading itself.
    float sx = 0.0f, sy = 0.0f;
    if (!waveSource(p.symmetric, p.mode, height, ly, at(table1, lx, width), true, &sy) ||
        !waveSource(p.symmetric, p.mode, width, lx, at(table2, ly, height), false, &sx))
        return;
    *src_x = float(area.left) + sx;
    *src_y = float(area.top) + sy;
}
