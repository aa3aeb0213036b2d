// Where Bezier curves meet straight lines and each other, whether two
// curves are the same or run along each other.  The method is geometric and
// approximate: the curve is replaced by its discrete points (tolerance
// 0.06), chords are intersected exactly, and results are mapped back to
// curve parameters by linear interpolation along the chord.  Box and side
// tests settle most pairs before any chord is looked at.
#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/error_slots.h"
#include "geometry/bezier_curve.h"
#include "geometry/point_list.h"

namespace {

// The cross product is an area, not a distance, so the band it allows shrinks as the chord grows:
// along a chord 0.1 long it is 0.00002 wide to each side, along one of length 1 only 0.000002.
constexpr double ORIENTATION_TOLERANCE = 2e-6;
constexpr float SAME_POINT_TOLERANCE = 0.001f;
constexpr float NEAR = 0.01f;

// The side of p seen along a -> b: -1, 0 (on the line, within the
// tolerance) or 1.
int orientation(const FLOAT_POINT &a, const FLOAT_POINT &b, const FLOAT_POINT &p)
{
    // Each coordinate is widened to double before subtracting, so close float points keep their
    // difference. With a (0,0), b (2,0) and p (1,1) the cross product is 2 and the result is 1.
    const double cross = (double(b.x) - a.x) * (double(p.y) - a.y) - (double(b.y) - a.y) * (double(p.x) - a.x);
    if (std::fabs(cross) < ORIENTATION_TOLERANCE) return 0;
    return cross > 0 ? 1 : -1;
}

// Proper crossing of segments p-q and r-s: the point and its parameters.
bool segmentCrossing(const FLOAT_POINT &p, const FLOAT_POINT &q, const FLOAT_POINT &r, const FLOAT_POINT &s,
                     FLOAT_POINT &at, double &u, double &v)
{
    const double ax = double(q.x) - p.x, ay = double(q.y) - p.y;
    const double bx = double(s.x) - r.x, by = double(s.y) - r.y;
    const double d = ax * by - ay * bx;
    // Zero means parallel segments or one without length. A divisor that is merely tiny passes
    // here and is caught by the finite test below.
    if (d == 0.0) return false;
    const double cx = double(r.x) - p.x, cy = double(r.y) - p.y;
    // Neither parameter is held to 0..1 here; intersectWithLine does the side tests before it
    // calls. For (0,0)-(2,0) against (1,-1)-(1,1), d is 4, u and v are both 0.5 and the point is
    // (1,0).
    u = (cx * by - cy * bx) / d;
    v = (cx * ay - cy * ax) / d;
    if (!std::isfinite(u) || !std::isfinite(v)) return false;
    at = FLOAT_POINT(float(p.x + u * ax), float(p.y + u * ay));
    return true;
}

// Strict on purpose of the products: an end that lies on the other segment's line gives
// orientation 0, so touching and collinear segments do not count as crossing.
bool properlyCross(const FLOAT_POINT &p, const FLOAT_POINT &q, const FLOAT_POINT &r, const FLOAT_POINT &s)
{
    const int o1 = orientation(p, q, r), o2 = orientation(p, q, s);
    const int o3 = orientation(r, s, p), o4 = orientation(r, s, q);
    return o1 * o2 < 0 && o3 * o4 < 0;
}

// Inside the closed polygon of four points by the winding angle.
bool insidePolygon(const FLOAT_POINT poly[4], const FLOAT_POINT &p)
{
    // Adds the signed angles under which the four edges are seen from p. Around an inside point
    // they make a full turn, 2 pi either way, and around an outside one they cancel to 0, so half
    // a turn separates the cases whichever way the polygon runs.
    double sum = 0;
    for (int i = 0; i < 4; ++i) {
        const FLOAT_POINT &a = poly[i], &b = poly[(i + 1) % 4];
        const double ax = double(a.x) - p.x, ay = double(a.y) - p.y;
        const double bx = double(b.x) - p.x, by = double(b.y) - p.y;
        sum += std::atan2(ax * by - ay * bx, ax * bx + ay * by);
    }
    return std::fabs(sum) > 3.14159265358979;
}

// Boxes are held as smallest x, smallest y, largest x, largest y. The comparisons include
// equality, so the box of a vertical or horizontal line, which has no width or height, can still
// overlap.
bool boxesOverlap(const float a[4], const float b[4])
{
    return a[0] <= b[2] && b[0] <= a[2] && a[1] <= b[3] && b[1] <= a[3];
}

bool near(const FLOAT_POINT &a, const FLOAT_POINT &b) { return std::hypot(a.x - b.x, a.y - b.y) < NEAR; }

// A crossing at a point shared by two neighbouring chords turns up once for each chord. The caller
// keeps the first and drops the later one, so the parameter comes from the earlier chord.
bool alreadyFound(const FLOAT_POINT *pts, uint16_t count, const FLOAT_POINT &p)
{
    for (uint16_t i = 0; i < count; ++i)
        if (std::fabs(pts[i].x - p.x) < SAME_POINT_TOLERANCE && std::fabs(pts[i].y - p.y) < SAME_POINT_TOLERANCE)
            return true;
    return false;
}

// The discrete points of a curve, built when absent.
std::vector<FLOAT_POINT> chainOf(BEZIER_CURVE &curve)
{
    std::vector<FLOAT_POINT> out;
    // The list is asked for again after building, because the build may fail. An empty result
    // therefore stands for failure as well as for no points, and callers check both errorPending
    // and the size.
    if (curve.viewDiscretePts() == nullptr) curve.getDiscretePts(BEZIER_DISCRETE_TOLERANCE);
    POINT_LIST *list = curve.viewDiscretePts();
    if (list == nullptr || errorPending()) return out;
    LL_Member member = nullptr;
    Boolean found = FALSE;
    for (list->viewFirst(&member, &found); found; list->viewNext(&member, &found))
        if (member != nullptr) out.push_back(*static_cast<FLOAT_POINT *>(member));
    return out;
}

} // namespace

// Finds crossings in the order of the curve's chords. The outputs are set to "none" before the
// first early return, and kind changes only after the loop, so a rejected pair needs no further
// handling by the caller.
void BEZIER_CURVE::intersectWithLine(const FLOAT_POINT &a, const FLOAT_POINT &b, int16_t *kind, uint16_t *count,
                                     FLOAT_POINT *pts, PARAMETER *curve_params, PARAMETER *line_params,
                                     uint16_t capacity)
{
    CALL_GUARD guard;
    *kind = BEZIER_NO_INTERSECTION;
    *count = 0;
    if (!hasPoints) return;
    float box[4];
    viewControlBox(box);
    const float line_box[4] = {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    if (!boxesOverlap(box, line_box)) return;
    int sides = 0;
    bool one_side = true;
    // A Bezier curve stays within the hull of its control points, so four points strictly on one
    // side rule out a crossing. Sides 1, 1, -1 stop at the third point; a point on the line also
    // stops the test, since the curve may touch there.
    for (int i = 0; i < 4 && one_side; ++i) {
        const int o = orientation(a, b, FLOAT_POINT(cp[i].x, cp[i].y));
        if (o == 0 || (sides != 0 && o != sides)) one_side = false;
        sides = o;
    }
    if (one_side) return;
    const std::vector<FLOAT_POINT> chain = chainOf(*this);
    if (errorPending() || chain.size() < 2) return;
    const size_t n = chain.size() - 1;
    // Each chord is taken as an equal share of the parameter range. With 4 chords h is 0.25, and a
    // crossing halfway along chord 2 gets 0.125 + 0.5 = 0.625.
    const double h = 1.0 / double(n);
    for (size_t w = 0; w < n; ++w) {
        const FLOAT_POINT &p = chain[w], &q = chain[w + 1];
        // Side 0 differs from 1 and -1, so a chord that just touches the line is kept. A chord
        // lying on the line has 0 at both ends and is skipped, as it has no single crossing point.
        if (orientation(a, b, p) == orientation(a, b, q) || orientation(p, q, a) == orientation(p, q, b)) continue;
        FLOAT_POINT at;
        double u = 0, v = 0;
        if (!segmentCrossing(p, q, a, b, at, u, v)) continue;
        if (alreadyFound(pts, *count, at)) continue;
        // Never past the caller's arrays.
        if (*count >= capacity) break;
        pts[*count] = at;
        curve_params[*count] = PARAMETER(h * u + double(w) * h);
        line_params[*count] = PARAMETER(v);
        ++*count;
    }
    if (*count > 0) *kind = BEZIER_INTERSECTING;
}

// Compares control points pairwise, forward and backward, and not the drawn paths. All four pairs
// must be nearer than NEAR.
void BEZIER_CURVE::isSameAs(const BEZIER_CURVE &other, Boolean *is_same, Boolean *is_reversed) const
{
    *is_same = FALSE;
    *is_reversed = FALSE;
    FLOAT_POINT p[4], q[4];
    viewControlPts(p);
    other.viewControlPts(q);
    const bool forward = near(p[1], q[1]) && near(p[2], q[2]) && near(p[0], q[0]) && near(p[3], q[3]);
    const bool reverse = near(p[1], q[2]) && near(p[2], q[1]) && near(p[0], q[3]) && near(p[3], q[0]);
    // Reverse is tested first, so a curve that matches both ways, such as one with equal ends and
    // equal controls, is reported as reversed.
    if (reverse) {
        *is_same = TRUE;
        *is_reversed = TRUE;
    } else if (forward) {
        *is_same = TRUE;
    }
}

// The caller's arrays must hold BEZIER_CURVE_CROSSINGS entries, as no capacity is passed.
// Coincident curves are told by kind alone: count stays 0 and the arrays are untouched.
void BEZIER_CURVE::intersectWithCurve(BEZIER_CURVE &other, int16_t *kind, uint16_t *count, FLOAT_POINT *pts,
                                      PARAMETER *params, PARAMETER *other_params)
{
    CALL_GUARD guard;
    *count = 0;
    *kind = BEZIER_NO_INTERSECTION;
    if (!hasPoints || !other.hasPoints) return;
    float mine[4], theirs[4];
    viewControlBox(mine);
    other.viewControlBox(theirs);
    if (!boxesOverlap(mine, theirs)) return;
    FLOAT_POINT p[4], q[4];
    viewControlPts(p);
    other.viewControlPts(q);
    // Coincidence first: a curve's control points lie on the other's
    // polygon, where the inside test cannot decide.
    Boolean same = FALSE, reversed = FALSE;
    isSameAs(other, &same, &reversed);
    if (same) {
        *kind = BEZIER_COINCIDENT;
        return;
    }
    // The control polygons decide whether flattening is worth its cost: a corner of one inside the
    // other, or two edges crossing. The index modulo 4 includes the closing edge from the last
    // control point to the first.
    bool candidate = false;
    for (int i = 0; i < 4 && !candidate; ++i) candidate = insidePolygon(q, p[i]);
    for (int i = 0; i < 4 && !candidate; ++i) candidate = insidePolygon(p, q[i]);
    for (int i = 0; i < 4 && !candidate; ++i)
        for (int j = 0; j < 4 && !candidate; ++j) candidate = properlyCross(p[i], p[(i + 1) % 4], q[j], q[(j + 1) % 4]);
    if (!candidate) return;
    const std::vector<FLOAT_POINT> chain = chainOf(*this);
    if (errorPending() || chain.size() < 2) return;
    const size_t n = chain.size() - 1;
    const double h = 1.0 / double(n);
    for (size_t w = 0; w < n; ++w) {
        int16_t k = 0;
        uint16_t found = 0;
        FLOAT_POINT at[BEZIER_LINE_CROSSINGS];
        PARAMETER theirs_t[BEZIER_LINE_CROSSINGS], chord_t[BEZIER_LINE_CROSSINGS];
        // This curve's chord plays the line and the other curve is intersected with it, so
        // theirs_t is already a parameter of the other curve, while chord_t runs along the chord
        // and is rescaled below.
        other.intersectWithLine(chain[w], chain[w + 1], &k, &found, at, theirs_t, chord_t);
        if (errorPending()) return;
        for (uint16_t i = 0; i < found; ++i) {
            if (alreadyFound(pts, *count, at[i])) continue;
            // A full array ends the search early, so kind must be set here; the assignment after
            // the loops is not reached.
            if (*count >= BEZIER_CURVE_CROSSINGS) {
                *kind = BEZIER_INTERSECTING;
                return;
            }
            pts[*count] = at[i];
            params[*count] = PARAMETER(h * chord_t[i] + double(w) * h);
            other_params[*count] = theirs_t[i];
            ++*count;
        }
    }
    if (*count > 0) *kind = BEZIER_INTERSECTING;
}

// Probes a segment centred on base, half_length to each side, and puts the nearest hit first.
void BEZIER_CURVE::_intersectAlongLine(const FLOAT_POINT &base, const FLOAT_POINT &direction, float half_length,
                                       uint16_t *count, FLOAT_POINT *pts, PARAMETER *curve_params)
{
    CALL_GUARD guard;
    const float length = std::hypot(direction.x, direction.y);
    // A direction with almost no length collapses the segment to the base point. Every side test
    // against it then gives 0, so no crossing is reported.
    const FLOAT_POINT unit = length < 0.00001f ? FLOAT_POINT(0, 0)
                                               : FLOAT_POINT(direction.x / length, direction.y / length);
    const FLOAT_POINT from(base.x - unit.x * half_length, base.y - unit.y * half_length);
    const FLOAT_POINT to(base.x + unit.x * half_length, base.y + unit.y * half_length);
    int16_t kind = 0;
    PARAMETER line_params[BEZIER_LINE_CROSSINGS];
    intersectWithLine(from, to, &kind, count, pts, curve_params, line_params);
    auto distance = [&](const FLOAT_POINT &p) { return std::hypot(p.x - base.x, p.y - base.y); };
    // Only slot 0 is settled, as the nearest of the first three hits; the rest stay unsorted.
    // Points and parameters are swapped together to remain paired.
    for (uint16_t i = 1; i < *count && i < 3; ++i)
        if (distance(pts[i]) < distance(pts[0])) {
            std::swap(pts[i], pts[0]);
            std::swap(curve_params[i], curve_params[0]);
        }
}

// Sums the chords, so on a bend the result is slightly below the true length. Fewer than two
// points give 0.
float BEZIER_CURVE::viewLength()
{
    CALL_GUARD guard;
    const std::vector<FLOAT_POINT> chain = chainOf(*this);
    if (errorPending()) return 0.0f;
    double sum = 0;
    for (size_t i = 1; i < chain.size(); ++i) sum += std::hypot(double(chain[i].x) - chain[i - 1].x, double(chain[i].y) - chain[i - 1].y);
    return float(sum);
}

Boolean BEZIER_CURVE::isOverlapping(BEZIER_CURVE &other)
{
    CALL_GUARD guard;
    const float mine = viewLength(), theirs = other.viewLength();
    if (errorPending()) return FALSE;
    // The shorter curve is walked, since it can run along a part of the longer one with all its
    // points close by, while most points of the longer one may be far off. Equal lengths walk this
    // curve.
    BEZIER_CURVE &walker = theirs < mine ? other : *this;
    BEZIER_CURVE &probed = theirs < mine ? *this : other;
    const std::vector<FLOAT_POINT> chain = chainOf(walker);
    if (errorPending() || chain.size() < 2) return FALSE;
    const float step = 1.0f / float(chain.size() - 1);
    float t = 0.0f;
    int hits = 0;
    for (const FLOAT_POINT &d : chain) {
        float tangent[2];
        walker.viewTangentAt(t, tangent);
        const float l = std::hypot(tangent[0], tangent[1]);
        if (l > 0.0f) {
            // The tangent turned by a quarter and scaled to length 1: tangent (3,4) gives the
            // normal (-0.8,0.6).
            const FLOAT_POINT normal(-tangent[1] / l, tangent[0] / l);
            uint16_t count = 0;
            FLOAT_POINT pts[BEZIER_LINE_CROSSINGS];
            PARAMETER params[BEZIER_LINE_CROSSINGS];
            probed._intersectAlongLine(d, normal, 0.15f, &count, pts, params);
            if (errorPending()) return FALSE;
            // The nearest hit must lie within 0.1 although the probe reaches 0.15. Four such
            // points anywhere on the walker are enough; they need not be neighbours.
            if (count > 0 && std::hypot(pts[0].x - d.x, pts[0].y - d.y) < 0.1f && ++hits >= 4) return TRUE;
        }
        // Advances even when the tangent had no length, so that t stays in step with the point d.
        // The cap absorbs rounding in the repeated float sum.
        t = std::min(t + step, 1.0f);
    }
    return FALSE;
}
