/*
 * Displaces pixels by a sine wave: the stored settings become a centre, a rotation and a phase
 * step, from which the source point of each destination pixel is found and then brought inside the
 * edges. Two routes share this arithmetic. prepareSnapshot rebuilds a whole store about its own
 * middle, while _mapPixel answers for one pixel about the centre that setInterpreter works out.
 * The settings live in the body bytes and are read afresh for each use, so a change to the body
 * needs no other update.
 */
#include "effects/ripple_effect.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "kernels/otype.h"
#include "pixels/pix_store.h"
#include "transforms/area_effect.h"

namespace {

PERS_TYPE_REGISTRAR rippleEffectRegistrar(RIPPLE_EFFECT_TYPE, buildPersObject<RIPPLE_EFFECT>);
PERS_TYPE_REGISTRAR rippleOpRegistrar(RIPPLE_OP_TYPE, buildPersObject<RIPPLE_OP>);

const char W_RIPPLE_LOAD[] = "RIPPLE_EFFECT::RIPPLE_EFFECT( )";
const char W_RIPPLE_PASS[] = "RIPPLE_EFFECT::_transformStore( PIX_STORE *new_store )";

constexpr int32_t RIPPLE_AMPLITUDE_AT = 12;
constexpr int32_t RIPPLE_ANGLE_AT = 16;
constexpr int32_t RIPPLE_SPACING_AT = 20;
constexpr int32_t RIPPLE_WRAP_AT = 24;
constexpr float RIPPLE_SPACING_LIFT = 0.5f;

// The geometry of one application: the centre, the direction's cosine and
// sine, the amplitude and the phase step, in effect pixels.  Worked in
// double: with single-precision sines a turned and turned-back point lands
// a hair off its pixel, and truncation takes the pixel before it.
struct RIPPLE_GEOMETRY {
    double cx = 0.0;
    double cy = 0.0;
    double c = 1.0;
    double s = 0.0;
    double a = 0.0;
    double k = 0.0;
};

// Lengths are stored in full-size pixels but used in effect pixels, so the amplitude is divided by
// the scale and the phase step multiplied by it. At scale 2 an amplitude of 10 becomes 5, and a
// stored spacing of 10 puts the crests 5 effect pixels apart. `scale` must be at least 1; both
// callers see to that.
RIPPLE_GEOMETRY rippleGeometry(const RIPPLE_EFFECT &effect, float stored_spacing, int32_t scale, double cx,
                               double cy)
{
    const RIPPLE_PARAMS p = effect.viewParameters();
    // Degrees to radians: a 360th of a turn times two pi.
    const double theta = double(p.angle) * 0.002777777777777778 * 6.283185307179586;
    RIPPLE_GEOMETRY g;
    g.cx = cx;
    g.cy = cy;
    g.c = std::cos(theta);
    g.s = std::sin(theta);
    g.a = double(p.amplitude) / double(scale);
    // A record stored before the spacing existed reads 0; no spacing is
    // closer than the half pixel a spacing of 0 is stored as.
    const double spacing = std::max(double(stored_spacing), double(RIPPLE_SPACING_LIFT));
    g.k = (1.0 / spacing) * double(scale) * 6.283185307179586;
    return g;
}

// A source coordinate truncated toward zero; one that lies on a whole pixel
// but for rounding (a sine of a whole number of turns, a turn there and
// back) is that pixel.
int32_t rippleWhole(double value)
{
    // The clamp keeps the conversion to int32 in range. Then 6.9999999 gives 7, being within a
    // millionth of it, while 6.9 gives 6 and -0.4 gives 0.
    value = std::clamp(value, -1.0e9, 1.0e9);
    const double nearest = std::nearbyint(value);
    return int32_t(std::fabs(value - nearest) < 1.0e-6 ? nearest : std::trunc(value));
}

// The source point of (x, y), y down: the displacement is worked out with
// the y axis up.
void rippleSource(const RIPPLE_GEOMETRY &g, int32_t x, int32_t y, int32_t *sx, int32_t *sy)
{
    // Turns the point into the ripple's own axes (u along the direction, v across it), shifts v by
    // the sine of u, and turns it back. With angle 0, centre (50, 50), amplitude 10, spacing 8 and
    // scale 1, pixel (52, 50) has u 2, a quarter wave; v becomes -10 and the source is (52, 60).
    const double dx = double(x) - g.cx;
    const double dy = g.cy - double(y);
    const double u = dy * g.s + dx * g.c;
    const double v = dy * g.c - dx * g.s - std::sin(u * g.k) * g.a;
    *sx = rippleWhole(g.cx + (g.c * u - g.s * v));
    *sy = rippleWhole(g.cy - (g.s * u + g.c * v));
}

// A coordinate brought into 0 .. n - 1 by wrapping round or by repeating
// the edge.
int32_t rippleEdge(int32_t value, int32_t n, bool wrap)
{
    // `n` must be above 0, since the wrap divides by it.
    if (value >= 0 && value < n)
        return value;
    if (!wrap)
        return value < 0 ? 0 : n - 1;
    // C++ remainders keep the sign of the value, hence the added n and the second remainder. For n
    // 100, -3 wraps to 97 and 205 to 5; repeating the edge gives 0 and 99 instead.
    return int32_t(((int64_t(value) % n) + n) % n);
}

bool rippleFinite(float v) { return std::isfinite(v); }

} // namespace

RIPPLE_EFFECT::RIPPLE_EFFECT(const ImplConstr &args) : FACTOR_EFFECT(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    upgradeLevel(RIPPLE_EFFECT_TYPE, RIPPLE_EFFECT_BODY_END, 0);
    if (errorPending())
        return;
    // Only an effect not read from a file gets the defaults. The 10.0 goes in directly as the
    // stored spacing, without the half-pixel lift that setParameters adds.
    if (file == nullptr) {
        putFloat(body, RIPPLE_AMPLITUDE_AT, 10.0f);
        putFloat(body, RIPPLE_ANGLE_AT, 0.0f);
        putFloat(body, RIPPLE_SPACING_AT, 10.0f);
        putInt32(body, RIPPLE_WRAP_AT, 1);
        return;
    }
    const RIPPLE_PARAMS p = viewParameters();
    // Only non-finite values are refused. A zero or negative spacing is let through, because
    // rippleGeometry raises it to the half pixel.
    if (!rippleFinite(p.amplitude) || !rippleFinite(p.angle) || !rippleFinite(viewStoredSpacing()))
        reportError(ERR_DAMAGED_OBJECT, "A ripple effect's settings are not numbers it can use", W_RIPPLE_LOAD);
}

void RIPPLE_EFFECT::setParameters(float amplitude, float angle, float spacing, Boolean wrap)
{
    if (body == nullptr)
        return;
    putFloat(body, RIPPLE_AMPLITUDE_AT, rippleFinite(amplitude) ? amplitude : 0.0f);
    putFloat(body, RIPPLE_ANGLE_AT, rippleFinite(angle) ? angle : 0.0f);
    // The floor at 0 comes before the lift, so -4 is stored as 0.5 and 10 as 10.5; a non-finite
    // spacing is stored as 0.5 too.
    putFloat(body, RIPPLE_SPACING_AT, (rippleFinite(spacing) ? std::max(spacing, 0.0f) : 0.0f) + RIPPLE_SPACING_LIFT);
    body[RIPPLE_WRAP_AT] = wrap ? 1 : 0;
}

RIPPLE_PARAMS RIPPLE_EFFECT::viewParameters() const
{
    RIPPLE_PARAMS p;
    if (body == nullptr)
        return p;
    p.amplitude = getFloat(body, RIPPLE_AMPLITUDE_AT);
    p.angle = getFloat(body, RIPPLE_ANGLE_AT);
    p.spacing = viewStoredSpacing();
    p.wrap = getInt32(body, RIPPLE_WRAP_AT);
    return p;
}

float RIPPLE_EFFECT::viewStoredSpacing() const { return body != nullptr ? getFloat(body, RIPPLE_SPACING_AT) : 0.0f; }

void RIPPLE_EFFECT::duplicate(EFFECT **dup_effect_ptr_ptr)
{
    duplicateInto<RIPPLE_EFFECT>(this, dup_effect_ptr_ptr, "RIPPLE_EFFECT::duplicate( EFFECT **dup_effect_ptr_ptr )");
}

void RIPPLE_EFFECT::viewMargin(int16_t *margin_ptr)
{
    // The limits are those of int16, and a non-finite amplitude counts as 0, so the conversion has
    // a value it can hold.
    const float a = viewParameters().amplitude;
    *margin_ptr = int16_t(std::clamp(rippleFinite(a) ? a : 0.0f, -32768.0f, 32767.0f));
}

Boolean RIPPLE_EFFECT::isEquivalent(const EFFECT *other_effect_ptr)
{
    const auto *other = dynamic_cast<const RIPPLE_EFFECT *>(other_effect_ptr);
    if (other == nullptr || other->viewType() != RIPPLE_EFFECT_TYPE)
        return FALSE;
    const RIPPLE_PARAMS a = viewParameters();
    const RIPPLE_PARAMS b = other->viewParameters();
    // The floats are compared exactly, and the spacings in their stored form, so settings that
    // differ by a rounding step count as different.
    return a.amplitude == b.amplitude && a.angle == b.angle && viewStoredSpacing() == other->viewStoredSpacing() &&
                   FACTOR_EFFECT::isEquivalent(other_effect_ptr)
               ? TRUE
               : FALSE;
}

void RIPPLE_EFFECT::_copyTo(EFFECT *other_effect_ptr)
{
    auto *other = dynamic_cast<RIPPLE_EFFECT *>(other_effect_ptr);
    if (other == nullptr || other->viewBody() == nullptr || body == nullptr)
        return;
    // Twelve bytes take the amplitude, angle and spacing, which lie side by side from offset 12.
    // The edge mode follows as its single meaningful byte, and the base class copies its own part
    // last.
    std::memcpy(other->viewBody() + RIPPLE_AMPLITUDE_AT, body + RIPPLE_AMPLITUDE_AT, 12);
    other->viewBody()[RIPPLE_WRAP_AT] = body[RIPPLE_WRAP_AT];
    FACTOR_EFFECT::_copyTo(other_effect_ptr);
}

Boolean RIPPLE_EFFECT::interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction)
{
    EFFECT *a = nullptr;
    EFFECT *b = nullptr;
    if (!viewKeyframeCopies(from, to, fraction, &a, &b))
        return FALSE;
    const RIPPLE_PARAMS pa = static_cast<RIPPLE_EFFECT *>(a)->viewParameters();
    const RIPPLE_PARAMS pb = static_cast<RIPPLE_EFFECT *>(b)->viewParameters();
    // Drops the fraction and the whole turns: 725.9 becomes 5 and -370 becomes -10. The clamp
    // comes first so that a huge angle still fits the integer.
    auto turn = [](float angle) { return float(int64_t(std::clamp(angle, -1.0e9f, 1.0e9f)) % 360); };
    const float angle_a = turn(pa.angle);
    const float angle_b = turn(pb.angle);
    // The spacings are interpolated as they were given, so that the half
    // pixel the store adds is not added again at every in-between.
    const float spacing_a = pa.spacing - RIPPLE_SPACING_LIFT;
    const float spacing_b = pb.spacing - RIPPLE_SPACING_LIFT;
    // The blend runs straight between the two numbers, not the shorter way round: from 350 to 10
    // degrees, the halfway angle is 180. setParameters adds the half pixel to the spacing again.
    setParameters(pa.amplitude + (pb.amplitude - pa.amplitude) * fraction, angle_a + fraction * (angle_b - angle_a),
                  spacing_a + fraction * (spacing_b - spacing_a), pa.wrap != 0 ? TRUE : FALSE);
    return TRUE;
}

void RIPPLE_EFFECT::setInterpreter(GEOM_INTERP *interpreter)
{
    BBOX box;
    // Without a usable shape the former centre stays.
    if (!takeInterpreterShape(interpreter, &box) || box.isEmpty())
        return;
    const int32_t s = std::max(scaleFactor, 1);
    // The centre is kept in effect pixels. A box from 100 to 299 at scale 2 gives 50 + 200 / 2 / 2
    // = 100.
    centreX = box.left / s + (box.right - box.left + 1) / s / 2;
    centreY = box.top / s + (box.bottom - box.top + 1) / s / 2;
}

void RIPPLE_EFFECT::_mapPixel(int32_t x, int32_t y, float *src_x, float *src_y)
{
    const int32_t s = std::max(scaleFactor, 1);
    const RIPPLE_GEOMETRY g = rippleGeometry(*this, viewStoredSpacing(), s, double(centreX), double(centreY));
    int32_t sx = 0, sy = 0;
    rippleSource(g, x, y, &sx, &sy);
    // The edges are those of the scaled store. If a dimension comes out as 0 there is nothing to
    // wrap into, and that coordinate stays the pixel's own.
    const int32_t w = int32_t(storeWidth) / s;
    const int32_t h = int32_t(storeHeight) / s;
    const bool wrap = viewParameters().wrap != 0;
    *src_x = float(w > 0 ? rippleEdge(sx, w, wrap) : x);
    *src_y = float(h > 0 ? rippleEdge(sy, h, wrap) : y);
}

void RIPPLE_EFFECT::prepareSnapshot(PIX_STORE *fresh)
{
    CALL_GUARD guard;
    PIX_STORE *work = viewSnapshot();
    if (work == nullptr || fresh == nullptr)
        return;
    BBOX whole;
    work->viewBBox(whole);
    const int32_t s = std::max(scaleFactor, 1);
    // Both box ends are inclusive and are scaled separately: 0 to 199 at scale 2 gives 99 - 0 + 1
    // = 100 pixels.
    const int32_t wd = whole.isEmpty() ? 0 : whole.right / s - whole.left / s + 1;
    const int32_t hd = whole.isEmpty() ? 0 : whole.bottom / s - whole.top / s + 1;
    if (wd <= 0 || hd <= 0)
        return;
    Otype type = 0;
    work->viewPixelType(&type);
    char *source = nullptr;
    work->viewPixelBuffer(type, whole, &source, TRUE, FALSE);
    // An error already pending is left to stand; a null buffer without one is reported as lack of
    // memory. From here on, each way out has to release `source`.
    if (errorPending() || source == nullptr) {
        if (!errorPending())
            reportOutOfMemory(W_RIPPLE_PASS);
        return;
    }
    // The type indexes pixBytesPerPixel below, so it is checked against the table's range first.
    if (type <= OTYPE_NONE || type >= OTYPE_COUNT) {
        PIX_STORE::deletePixelBuffer(source);
        reportInvalidInvocation(W_RIPPLE_PASS);
        return;
    }
    const size_t bpp = size_t(pixBytesPerPixel[type]);
    // The result needs a buffer of its own: a pixel may be read for several destinations, also
    // after its own place has been filled.
    std::vector<char> out;
    try {
        out.assign(size_t(wd) * size_t(hd) * bpp, 0);
    } catch (const std::bad_alloc &) {
        PIX_STORE::deletePixelBuffer(source);
        reportOutOfMemory(W_RIPPLE_PASS);
        return;
    }
    // Coordinates here start at 0 in the corner of the buffer, so the centre is half its size and
    // not the centre used by _mapPixel.
    const RIPPLE_GEOMETRY g = rippleGeometry(*this, viewStoredSpacing(), s, double(wd) * 0.5, double(hd) * 0.5);
    const bool wrap = viewParameters().wrap != 0;
    for (int32_t y = 0; y < hd; ++y) {
        for (int32_t x = 0; x < wd; ++x) {
            int32_t sx = 0, sy = 0;
            rippleSource(g, x, y, &sx, &sy);
            sx = rippleEdge(sx, wd, wrap);
            sy = rippleEdge(sy, hd, wrap);
            std::memcpy(out.data() + (size_t(y) * size_t(wd) + size_t(x)) * bpp,
                        source + (size_t(sy) * size_t(wd) + size_t(sx)) * bpp, bpp);
        }
    }
    PIX_STORE::deletePixelBuffer(source);
    fresh->setPixelBuffer(out.data(), whole, PIX_STORE_REPLACE_PIXELS);
}

void RIPPLE_OP::setEffectParameters(float amplitude, float angle, float spacing, Boolean wrap)
{
    if (RIPPLE_EFFECT *effect = viewOwnEffect())
        effect->setParameters(amplitude, angle, spacing, wrap);
}

void RIPPLE_OP::viewEffectParameters(GEOM_INTERP **interp_ptr, RIPPLE_PARAMS *params) const
{
    *interp_ptr = viewInterp();
    if (const RIPPLE_EFFECT *effect = viewOwnEffect())
        *params = effect->viewParameters();
}
