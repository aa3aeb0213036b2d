#include "effects/wave_c_effect.h"

#include <algorithm>
#include <cmath>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "transforms/area_effect.h"

namespace {

PERS_TYPE_REGISTRAR waveCEffectRegistrar(WAVE_C_EFFECT_TYPE, buildPersObject<WAVE_C_EFFECT>);
PERS_TYPE_REGISTRAR waveCOpRegistrar(WAVE_C_OP_TYPE, buildPersObject<WAVE_C_OP>);

const char W_WAVE_C_LOAD[] = "WAVE_C_EFFECT::WAVE_C_EFFECT( )";

constexpr int32_t WAVE_C_SHAPE_AT = 12;
constexpr int32_t WAVE_C_MODE_AT = 148;
constexpr uint32_t WAVE_C_REST_POINTS = 8;
constexpr float WAVE_C_STILL = 0.001f;
constexpr float WAVE_C_STEP = 0.7853975f;
constexpr float WAVE_C_FOLD = 0.2f;
constexpr double WAVE_C_DEGREES = 57.29582790879778;
constexpr double WAVE_C_RADIANS = 0.01745327777777778;
constexpr int32_t WAVE_C_DIRECTIONS = 360;

// The eight points on the circle of radius 0.25, counter-clockwise from
// the right with y up (so y falls as the angle rises).
ToneCastChannelSpec restShape()
{
    ToneCastChannelSpec c;
    c.curveType = 1;
    c.numPts = WAVE_C_REST_POINTS;
    const float rc = 0.25f * std::cos(WAVE_C_STEP), rs = 0.25f * std::sin(WAVE_C_STEP);
    const float xs[8] = {0.75f, 0.5f + rc, 0.5f, 0.5f - rc, 0.25f, 0.5f - rc, 0.5f, 0.5f + rc};
    const float ys[8] = {0.5f, 0.5f - rs, 0.25f, 0.5f - rs, 0.5f, 0.5f + rs, 0.75f, 0.5f + rs};
    for (uint32_t i = 0; i < WAVE_C_REST_POINTS; ++i) {
        c.x[i] = xs[i];
        c.y[i] = ys[i];
    }
    for (int32_t i = int32_t(WAVE_C_REST_POINTS); i < TONE_CURVE_MAX_POINTS; ++i)
        c.x[i] = c.y[i] = 0.0f;
    return c;
}

// At rest when every point within the count lies within 0.001 of its rest
// point; a point past the eighth has none and so is never at rest.
bool shapeAtRest(const ToneCastChannelSpec &c)
{
    const ToneCastChannelSpec rest = restShape();
    const uint32_t n = std::min<uint32_t>(c.numPts, TONE_CURVE_MAX_POINTS);
    for (uint32_t i = 0; i < n; ++i)
        if (i >= WAVE_C_REST_POINTS || !(std::fabs(c.x[i] - rest.x[i]) <= WAVE_C_STILL) ||
            !(std::fabs(c.y[i] - rest.y[i]) <= WAVE_C_STILL))
            return false;
    return true;
}

// Straight segments from each point to the next (the first after the
// last), the 360 entries shared evenly among them: 45 a segment for eight
// points.  Taken by the fraction along the segment, so that a segment
// without width needs no division.
void straightOutline(const ToneCastChannelSpec &c, ClosedShapeTable &out)
{
    const int32_t n = int32_t(std::min<uint32_t>(c.numPts, TONE_CURVE_MAX_POINTS));
    out.count = n > 0 ? WAVE_C_DIRECTIONS : 0;
    for (int32_t j = 0; j < out.count; ++j) {
        const int32_t i = j * n / WAVE_C_DIRECTIONS;
        const int32_t first = (i * WAVE_C_DIRECTIONS + n - 1) / n;
        const int32_t next_first = ((i + 1) * WAVE_C_DIRECTIONS + n - 1) / n;
        const int32_t k = (i + 1) % n;
        const float f = float(j - first) / float(next_first - first);
        out.x[j] = c.x[i] - (c.x[i] - c.x[k]) * f;
        out.y[j] = c.y[i] - (c.y[i] - c.y[k]) * f;
    }
}

// The radius of the rest octagon's first edge at the fraction b / 45
// along it.
double octagonRadius(int32_t i)
{
    const int32_t b = i % 45;
    if (b == 0)
        return 0.25;
    const double c0 = WAVE_C_STEP;
    const double xb = 0.75 - (0.25 - 0.25 * std::cos(c0)) * 0.022222222222222223 * b;
    const double yb = (0.25 * std::sin(c0)) * (xb - 0.75) / (0.75 - (0.25 * std::cos(c0) + 0.5));
    return std::sqrt(yb * yb + (xb - 0.5) * (xb - 0.5));
}

// (sqrt(n) - q) / k with n - q^2 = k * d, without the division by k when
// q is not negative, so that a k of 0 (an outline on the rest radius)
// gives the limit d / (2q).
double rootOverK(double n, double q, double k, double d)
{
    const double root = std::sqrt(std::max(n, 0.0));
    if (q >= 0.0 && root + q > 0.0)
        return d / (root + q);
    return (root - q) / k;
}

struct WAVE_C_DIRECTION {
    double alpha = 0.0; // the angle within the quadrant, degrees
    double theta = 0.0; // counter-clockwise from the right, y up, degrees
};

WAVE_C_DIRECTION directionOf(double lx, double ly, double cx, double cy, double r)
{
    const double dy = ly - cy;
    const double t = std::asin(std::clamp(dy / r, -1.0, 1.0)) * WAVE_C_DEGREES;
    WAVE_C_DIRECTION d;
    if (lx != cx && ly != cy) {
        if (lx > cx && ly <= cy)
            d = {-t, -t};
        else if (lx < cx && ly <= cy)
            d = {-t, t + 180.0};
        else if (lx < cx)
            d = {t, t + 180.0};
        else
            d = {90.0 - t, 360.0 - t};
    } else if (ly == cy) {
        d = {0.0, lx > cx ? 0.0 : 180.0};
    } else {
        d = {90.0, ly > cy ? 270.0 : 90.0};
    }
    d.theta = std::clamp(d.theta, 0.0, 359.0);
    return d;
}

// The radius a laid out from the centre in the point's direction.
void placeRadius(double lx, double ly, double cx, double cy, double alpha, double a, double *px, double *py)
{
    const double s = std::sin(alpha * WAVE_C_RADIANS), c = std::cos(alpha * WAVE_C_RADIANS);
    if (!(lx < cx || ly > cy)) {
        *px = cx + c * a;
        *py = cy - s * a;
    } else if (!(lx > cx || ly > cy)) {
        *px = cx - c * a;
        *py = cy - s * a;
    } else if (!(lx > cx || ly < cy)) {
        *px = cx - c * a;
        *py = cy + s * a;
    } else {
        *px = cx + s * a;
        *py = cy + c * a;
    }
}

} // namespace

WAVE_C_EFFECT::WAVE_C_EFFECT(const ImplConstr &args) : WAVE_EFFECT_BASE(args)
{
    WAVE_C_PARAMS first;
    first.shape = restShape();
    settleBody(first, "A circular wave's shape is beyond 16 points or not numbers", W_WAVE_C_LOAD);
}

void WAVE_C_EFFECT::writeParameters(const WAVE_C_PARAMS &p)
{
    writeProfileCurve(body, WAVE_C_SHAPE_AT, p.shape);
    putInt32(body, WAVE_C_MODE_AT, p.mode);
}

WAVE_C_PARAMS WAVE_C_EFFECT::viewParameters() const
{
    WAVE_C_PARAMS p;
    p.shape = readProfileCurve(body, WAVE_C_SHAPE_AT);
    p.mode = getInt32(body, WAVE_C_MODE_AT);
    return p;
}

void WAVE_C_EFFECT::noteStill()
{
    still = shapeAtRest(readProfileCurve(body, WAVE_C_SHAPE_AT)) ? TRUE : FALSE;
    setBlending(still ? FALSE : TRUE);
}

void WAVE_C_EFFECT::render()
{
    const ToneCastChannelSpec shape = readProfileCurve(body, WAVE_C_SHAPE_AT);
    outline.count = 0;
    if ((shape.curveType & 0xFF) == 1)
        TY_UTILITIES().createACloseShape(shape, outline);
    else
        straightOutline(shape, outline);
    if (errorPending())
        outline.count = 0;
}

void WAVE_C_EFFECT::_mapPixel(int32_t x, int32_t y, float *src_x, float *src_y)
{
    *src_x = float(x);
    *src_y = float(y);
    const WAVE_C_PARAMS p = viewParameters();
    if (p.shape.numPts == 0 || still || area.isEmpty() || width <= 0 || height <= 0 ||
        outline.count != WAVE_C_DIRECTIONS || p.mode < 0 || p.mode > 2)
        return;
    const double lx = double(x - area.left), ly = double(y - area.top);
    const double cx = width * 0.5, cy = height * 0.5;
    const double dx = lx - cx, dy = ly - cy;
    const double r = std::sqrt(dx * dx + dy * dy);
    const double m = double(float(std::min(width, height)));
    double sx = lx, sy = ly;
    if (r >= 0.01 && (p.mode == 0 || r <= m / 2.0)) {
        const WAVE_C_DIRECTION d = directionOf(lx, ly, cx, cy, r);
        const int32_t i = int32_t(d.theta);
        const double w = d.theta - i;
        // The entry after the last is the first: the outline is closed.
        const int32_t i1 = (i + 1) % WAVE_C_DIRECTIONS;
        const double ox = (1.0 - w) * outline.x[i] + w * outline.x[i1];
        const double oy = (1.0 - w) * outline.y[i] + w * outline.y[i1];
        const double S = std::sqrt((oy * m - m / 2.0) * (oy * m - m / 2.0) + (ox * m - m / 2.0) * (ox * m - m / 2.0));
        const double R0 = ((p.shape.curveType & 0xFF) == 1 ? 0.25 : octagonRadius(i)) * m;
        if (p.mode == 0) {
            const double rr = r + (R0 - S);
            sx = cx + dx / r * rr;
            sy = cy + dy / r * rr;
            if (sx < 0.0)
                sx = 0.0;
            else if (sx > width)
                sx = width - 1.0;
            if (sy < 0.0)
                sy = 0.0;
            else if (sy > height)
                sy = height - 1.0;
            const double U = std::fabs(std::trunc(R0 - S)), Q = 2.0 * R0 - r, N = 5.0 * m;
            const double s = std::sin(d.alpha * WAVE_C_RADIANS), c = std::cos(d.alpha * WAVE_C_RADIANS);
            if (!(lx < cx || ly > cy)) {
                if (sx < cx || sy > cy) {
                    sx = cx + r * c * U * 2.0 / N;
                    sy = cy - s * U * Q * 2.0 / N;
                }
            } else if (!(lx > cx || ly > cy)) {
                if (sx > cx || sy > cy) {
                    sx = cx - c * Q * U * 2.0 / N;
                    sy = cy - s * Q * U * 2.0 / N;
                }
            } else if (!(lx > cx || ly < cy)) {
                if (sx > cx || sy < cy) {
                    sx = cx - c * Q * U * 2.0 / N;
                    sy = cy + r * s * U * 2.0 / N;
                }
            } else if (sx < cx || sy < cy) {
                sx = cx + r * s * U * 2.0 / N;
                sy = cy + r * U * c * 2.0 / N;
            }
        } else {
            double a = 0.0;
            if (p.mode == 1) {
                const double E = 2.0 * R0;
                const double k = (2.0 * S - E) / ((E - S) * S);
                const double q = 1.0 - k * E / 2.0;
                auto F = [k, q](double u) { return (u * k / 2.0 + q) * u; };
                double z0 = 0.0, reach = 0.0;
                if (r > S) {
                    a = E / 2.0 + (F(r) - k * S * S / 2.0 - q * S);
                    const double g = (2.0 * q + k * S) * S;
                    z0 = rootOverK((g - E) * k + q * q, q, k, g - E);
                    reach = rootOverK((g + E) * k + q * q, q, k, g + E);
                } else {
                    a = F(r);
                    z0 = 2.0 * q / k;
                    reach = rootOverK(2.0 * k * E + q * q, q, k, 2.0 * E);
                }
                if (a < 0.0)
                    a = (E - z0 - r) * WAVE_C_FOLD;
                if (a >= E)
                    a = (E - 1.0) - (r + 1.0 - reach) * WAVE_C_FOLD;
            } else {
                a = r > S ? R0 + R0 * (r - S) / (m / 2.0 - S) : r * R0 / S;
            }
            placeRadius(lx, ly, cx, cy, d.alpha, a, &sx, &sy);
        }
    }
    // A shape that degenerates (an outline point on the centre) leaves
    // the point where it is rather than reading from nowhere.
    if (!std::isfinite(sx) || !std::isfinite(sy))
        return;
    *src_x = float(sx + area.left);
    *src_y = float(sy + area.top);
}
