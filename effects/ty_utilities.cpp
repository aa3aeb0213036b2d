// The tone-curve rendering.  Points are gathered into a bounded list: the
// 256-level curve never holds more than 256 points (one place is kept for
// the right end while it is still to come), the 1024-level one never more
// than 1024, whatever the control points.
#include "effects/ty_utilities.h"

#include <algorithm>
#include <cmath>

#include "foundation/error_slots.h"
#include "geometry/poly_roots.h"

namespace {

const char W_TONE_CURVE[] = "TY_UTILITIES::handleToneCurve (ToneCastChannelSpec&, ToneCastCurve&)";
const char W_ALL_CURVE[] = "TY_UTILITIES::handleAllCurve (ToneCastChannelSpec&, RenderedCurveArr&)";

// Parameters of a sample taken as on the curve: [0, 1] widened by the
// single-precision epsilon.
constexpr double CURVE_T_LOW = -1.1920929e-7;
constexpr double CURVE_T_HIGH = 1.0000001;
constexpr float ONE_SIXTH = 0.16666667f;

struct CURVE_POINTS {
    float *x;
    float *y;
    int32_t capacity;
    int32_t count = 0;

    void add(float px, float py)
    {
        if (count >= capacity)
            return;
        x[count] = px;
        y[count] = py;
        ++count;
    }
};

// Whether the control points are sound; reports otherwise.
bool checkSpec(const ToneCastChannelSpec &src, const char *where)
{
    if (src.numPts < 2 || src.numPts > uint32_t(TONE_CURVE_MAX_POINTS)) {
        reportError(ERR_TONE_CURVE_POINTS, "src_chan.num_pts out of range", where);
        return false;
    }
    for (uint32_t i = 1; i < src.numPts; ++i)
        if (!(src.x[i] > src.x[i - 1])) {
            reportError(ERR_TONE_CURVE_ORDER, "x should be in increasing order", where);
            return false;
        }
    return true;
}

// One coordinate of a cubic Bezier as a polynomial in t.
struct CUBIC {
    double a3, a2, a1, a0;
    CUBIC(float p0, float c1, float c2, float p1)
        : a3(-double(p0) + 3.0 * c1 - 3.0 * c2 + p1), a2(3.0 * p0 - 6.0 * c1 + 3.0 * c2), a1(-3.0 * p0 + 3.0 * c1),
          a0(p0)
    {
    }
    double at(double t) const { return ((a3 * t + a2) * t + a1) * t + a0; }
};

// The smooth curve through the expanded points, segment by segment.  The
// 256-level form samples while x < the segment's end and truncates y;
// the 1024-level form samples while x < trunc(end) and keeps y.  Samples
// stop at `sample_limit` points.  Samples stay within 0 to `range`, so
// control points beyond the fractions 0 to 1 cannot make the walk
// endless.
void discretePoints(const float *px, const float *py, int32_t n, bool levels256, float range, int32_t sample_limit,
                    CURVE_POINTS &out)
{
    for (int32_t i = 0; i + 1 < n; ++i) {
        const int32_t before = i > 0 ? i - 1 : i;
        const int32_t after = i + 2 < n ? i + 2 : i + 1;
        if (i == 0)
            out.add(px[0], py[0]);
        const float c1x = px[i] + (px[i + 1] - px[before]) * ONE_SIXTH;
        const float c1y = py[i] + (py[i + 1] - py[before]) * ONE_SIXTH;
        const float c2x = px[i + 1] - (px[after] - px[i]) * ONE_SIXTH;
        const float c2y = py[i + 1] - (py[after] - py[i]) * ONE_SIXTH;
        const CUBIC cx(px[i], c1x, c2x, px[i + 1]);
        const CUBIC cy(py[i], c1y, c2y, py[i + 1]);
        const float end = std::min(levels256 ? px[i + 1] : std::trunc(px[i + 1]), range + 1.0f);
        float level = std::max(std::trunc(px[i]) + 1.0f, 0.0f);
        for (; level < end && out.count < sample_limit; level += 1.0f) {
            double roots[3];
            Boolean valid[3];
            solvePolynomial(cx.a3, cx.a2, cx.a1, cx.a0 - double(level), roots, valid);
            int32_t found = 0;
            double t = 0.0;
            for (int32_t r = 0; r < 3; ++r)
                if (valid[r] && roots[r] >= CURVE_T_LOW && roots[r] <= CURVE_T_HIGH) {
                    ++found;
                    t = roots[r];
                }
            if (found != 1)
                continue;
            const float y = float(cy.at(t));
            out.add(level, levels256 ? std::trunc(y) : y);
        }
        out.add(level, py[i + 1]);
    }
}

} // namespace

void TY_UTILITIES::handleToneCurve(const ToneCastChannelSpec &src, ToneCastCurve &dst)
{
    CALL_GUARD guard;
    if (!checkSpec(src, W_TONE_CURVE))
        return;
    const int32_t n = int32_t(src.numPts);
    float px[TONE_CURVE_MAX_POINTS], py[TONE_CURVE_MAX_POINTS];
    for (int32_t i = 0; i < n; ++i) {
        px[i] = std::trunc(src.x[i] * 255.0f);
        py[i] = std::trunc(src.y[i] * 255.0f);
    }
    float xs[256], ys[256];
    const bool closes = px[n - 1] < 255.0f;
    CURVE_POINTS out{xs, ys, closes ? 255 : 256};
    if (px[0] > 0.0f)
        out.add(0.0f, py[0]);
    if (src.curveType == 0 || n == 2) {
        for (int32_t i = 0; i < n; ++i)
            out.add(px[i], py[i]);
    } else {
        discretePoints(px, py, n, true, 255.0f, out.capacity, out);
    }
    if (closes) {
        out.capacity = 256;
        out.add(255.0f, py[n - 1]);
    }
    dst.count = out.count;
    for (int32_t i = 0; i < out.count; ++i) {
        dst.x[i] = xs[i] / 255.0f;
        dst.y[i] = ys[i] / 255.0f;
    }
}

void TY_UTILITIES::handleAllCurve(const ToneCastChannelSpec &src, RenderedCurveArr &dst)
{
    CALL_GUARD guard;
    if (!checkSpec(src, W_ALL_CURVE))
        return;
    const float scale = dst.count <= 256 ? 255.0f : dst.count <= 500 ? 500.0f : dst.count <= 750 ? 750.0f : 1023.0f;
    const int32_t n = int32_t(src.numPts);
    float px[TONE_CURVE_MAX_POINTS], py[TONE_CURVE_MAX_POINTS];
    for (int32_t i = 0; i < n; ++i) {
        px[i] = src.x[i] * scale;
        py[i] = src.y[i] * scale;
    }
    static thread_local RenderedCurveArr work;
    CURVE_POINTS out{work.x, work.y, 1024};
    if (px[0] > 0.0f)
        out.add(0.0f, py[0]);
    if (src.curveType == 0 || n == 2) {
        for (int32_t i = 0; i < n; ++i)
            out.add(px[i], py[i]);
    } else {
        discretePoints(px, py, n, false, scale, out.capacity, out);
    }
    dst.count = out.count;
    for (int32_t i = 0; i < out.count; ++i) {
        dst.x[i] = work.x[i] / scale;
        dst.y[i] = work.y[i] / scale;
    }
}
