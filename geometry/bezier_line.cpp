/*
 * Turns a cubic Bezier segment into polynomial coefficients, splits it at a point on it, and
 * delivers its flattened points in resumable portions. The split solves the coefficients for the
 * parameter at the point, so _calCoefficients must have run for the same four points. The point
 * path does not use the coefficients: it hands the segment's points to a single shared work curve
 * that lives from the first call of a path until completion, an error or abandonPendingPath.
 */
#include "geometry/bezier_line.h"

#include <cmath>
#include <memory>

#include "foundation/error_slots.h"
#include "geometry/bezier_curve.h"
#include "geometry/point_array.h"
#include "geometry/poly_roots.h"

namespace {

const char W_LOAD[] = "BEZIER_LINE:: loadPointPath( const BBOX&,long, POINT_ARRAY *,Boolean *is_complete_ptr,short& )";

// The flattened curve of the Bezier path under way; one per program.
std::unique_ptr<BEZIER_CURVE> &workCurve()
{
    static std::unique_ptr<BEZIER_CURVE> curve;
    return curve;
}

// The roots of one coordinate's polynomial inside the accepted window.
int32_t acceptedRoots(double a, double b, double c, double d, double out[3])
{
    double roots[3];
    Boolean valid[3];
    solvePolynomial(a, b, c, d, roots, valid);
    // The window reaches a little beyond 0..1, so a point at an end whose root lands just outside
    // still counts. Accepted roots are packed to the front, and the result is 0 to 3.
    int32_t n = 0;
    for (int i = 0; i < 3; ++i)
        if (valid[i] && roots[i] > -0.2 && roots[i] < 1.2) out[n++] = roots[i];
    return n;
}

} // namespace

BEZIER_LINE::~BEZIER_LINE() = default;

void BEZIER_LINE::abandonPendingPath() { workCurve().reset(); }

void BEZIER_LINE::_calCoefficients(const FLOAT_POINT &c1, const FLOAT_POINT &s, const FLOAT_POINT &e,
                                   const FLOAT_POINT &c2)
{
    // Expands the Bezier form into powers of t, in long double to limit cancellation between the
    // terms. Values 0, 1, 2, 3 give a = 0, b = 0, c = 3, d = 0, which is 3t.
    auto cubic = [](long double st, long double k1, long double k2, long double en, double &a, double &b, double &c,
                    double &d) {
        a = double(en - 3.0L * k2 + 3.0L * k1 - st);
        b = double(3.0L * (st - 2.0L * k1 + k2));
        c = double(3.0L * (k1 - st));
        d = double(st);
    };
    cubic(s.x, c1.x, c2.x, e.x, ax, bx, cx, dx);
    cubic(s.y, c1.y, c2.y, e.y, ay, by, cy, dy);
}

void BEZIER_LINE::viewCoefficients(double x[4], double y[4]) const
{
    x[0] = ax, x[1] = bx, x[2] = cx, x[3] = dx;
    y[0] = ay, y[1] = by, y[2] = cy, y[3] = dy;
}

void BEZIER_LINE::splitAtPoint(const FLOAT_POINT &point, const FLOAT_POINT &c1, const FLOAT_POINT &s,
                               const FLOAT_POINT &e, const FLOAT_POINT &c2, FLOAT_POINT &start_out,
                               FLOAT_POINT &point_in, FLOAT_POINT &point_out, FLOAT_POINT &end_in)
{
    // Shifts the origin to the point, so that a root of the x polynomial is a parameter where the
    // curve has the point's x.
    dx -= point.x;
    dy -= point.y;
    double x_roots[3], y_roots[3];
    const int32_t nx = acceptedRoots(ax, bx, cx, dx, x_roots);
    // Without a root the split falls to the start, t = 0. A single root is taken without asking y.
    double t = nx > 0 ? x_roots[nx - 1] : 0.0;
    if (nx > 1) {
        // Several columns cross the point's x: the root that the y
        // polynomial agrees with best.
        const int32_t ny = acceptedRoots(ay, by, cy, dy, y_roots);
        // Only pairs of roots at most 1 apart can win; if none does, the last x root stands.
        double best = 1.0;
        for (int32_t i = 0; i < nx; ++i)
            for (int32_t j = 0; j < ny; ++j)
                if (std::fabs(best) >= std::fabs(x_roots[i] - y_roots[j])) {
                    best = x_roots[i] - y_roots[j];
                    t = x_roots[i];
                }
    }
    const float tf = float(t);
    auto lerp = [tf](const FLOAT_POINT &a, const FLOAT_POINT &b) {
        return FLOAT_POINT(a.x + tf * (b.x - a.x), a.y + tf * (b.y - a.y));
    };
    // De Casteljau's construction. For x values 0, 1, 2, 3 and t = 0.5 the first level is 0.5,
    // 1.5, 2.5, and the controls around the point are 1 and 2.
    const FLOAT_POINT q0 = lerp(s, c1), q1 = lerp(c1, c2), q2 = lerp(c2, e);
    start_out = q0;
    point_in = lerp(q0, q1);
    point_out = lerp(q1, q2);
    end_in = q2;
}

void BEZIER_LINE::loadPointPath(const BBOX &clip_box, int32_t, POINT_ARRAY *array, Boolean *is_complete_ptr,
                                int16_t &counter)
{
    CALL_GUARD guard;
    std::unique_ptr<BEZIER_CURVE> &curve = workCurve();
    if (!curve) {
        curve.reset(new (std::nothrow) BEZIER_CURVE());
        if (!curve) {
            reportOutOfMemory(W_LOAD);
            *is_complete_ptr = TRUE;
            return;
        }
        // The segment's points are read only when a path begins; continuing calls use what the
        // work curve was given then.
        curve->define(start, previousKnot, nextKnot, end);
    }
    const int32_t before = array->viewUsedCount();
    const float unit = 1.0f;
    curve->loadPointPath(array, is_complete_ptr, unit, clip_box);
    // Counts what this call added, whatever the array held before. The sum is made unsigned, where
    // wrapping is defined.
    counter = int16_t(uint16_t(counter) + uint16_t(array->viewUsedCount() - before));
    if (*is_complete_ptr || errorPending()) curve.reset();
}
