/*
 * Turns four knots into a cubic in t and answers box, crossing and point-path queries from its
 * coefficients. Those must be set first; setting them also drops the stored box, which the next
 * query that needs it rebuilds. Crossings are found by solving the cubic for t and evaluating it
 * at the roots that lie on the segment. Both path loaders pick a numbering and share runLoad,
 * which divides the segment into steps, lets collectStretches discard those far from the clip box
 * and has stepPoints walk the rest. The `step` member holds that walk, so a load stopped by a full
 * array can go on in the next call.
 */
#include "geometry/curline.h"

#include <algorithm>
#include <cmath>

#include "foundation/error_slots.h"
#include "geometry/point_array.h"
#include "geometry/poly_roots.h"

namespace {

constexpr double EPS = ROOT_EPSILON;
// Parameters this close to an end count as the end point.
constexpr double END_SLACK_LOW = 3.5762787e-7;
constexpr double END_SLACK_HIGH = 0.99999964;
// Roots may fall slightly outside 0 to 1 through rounding; this wider range still admits them, and
// calXIntersect then snaps them to the knot.
constexpr double ROOT_LOW = -3.5762787e-7;
constexpr double ROOT_HIGH = 1.0000004;
// Starting distance of the nearest-crossing search. A crossing must be nearer than this to be
// taken, so one a million units away counts as none.
constexpr double NO_CROSSING = 1000000.0;

bool withinEps(const FLOAT_POINT &a, const FLOAT_POINT &b)
{
    return std::fabs(double(a.x) - b.x) <= EPS && std::fabs(double(a.y) - b.y) <= EPS;
}

bool inUnitRange(double t)
{
    return t >= -EPS && t <= 1.0000001;
}


} // namespace

// ---------------------------------------------------------------------------
// The cubic

void CURLINE::set(const FLOAT_POINT &previous, const FLOAT_POINT &start_knot, const FLOAT_POINT &end_knot,
                  const FLOAT_POINT &next)
{
    // The old box belongs to the old knots. A load pending in `step` is not reset here and would
    // go on along the new cubic.
    boxValid = FALSE;
    start = FLOAT_POINT(start_knot.x, start_knot.y);
    end = FLOAT_POINT(end_knot.x, end_knot.y);
    previousKnot = previous;
    nextKnot = next;
    _calCoefficients(previous, start_knot, end_knot, next);
    coefficientsValid = TRUE;
}

void CURLINE::_calCoefficients(const FLOAT_POINT &p, const FLOAT_POINT &s, const FLOAT_POINT &e,
                               const FLOAT_POINT &n)
{
    // For one coordinate the cubic gives st at t = 0 and en at t = 1, with slopes (en - prev) / 2
    // and (nx - st) / 2 there, so neighbouring segments join smoothly. Knots 0, 0, 10, 10 give a =
    // -10, b = 15, c = 5, d = 0, which sum to 10 at t = 1.
    auto cubic = [](double prev, double st, double en, double nx, double &a, double &b, double &c, double &d) {
        a = 0.5 * (nx - prev) + 1.5 * (st - en);
        b = prev - 2.5 * st + 2.0 * en - 0.5 * nx;
        c = 0.5 * (en - prev);
        d = st;
    };
    cubic(p.x, s.x, e.x, n.x, ax, bx, cx, dx);
    cubic(p.y, s.y, e.y, n.y, ay, by, cy, dy);
}

void CURLINE::viewPointAt(double t, double *x, double *y) const
{
    *x = ((ax * t + bx) * t + cx) * t + dx;
    *y = ((ay * t + by) * t + cy) * t + dy;
}

// Needs a stepCount of at least 1, which runLoad ensures. Step stepCount falls on t = 1 exactly.
LONG_POINT CURLINE::pointAtStep(int64_t k) const
{
    double x, y;
    viewPointAt(double(k) / double(step.stepCount), &x, &y);
    return LONG_POINT(lineTrunc(x), lineTrunc(y));
}

// The piece of the cubic over [t0, t1] lies in the hull of its Bezier
// control points: the ends, and each end moved a third of the interval
// along the tangent.  Pieces whose hull misses the box are dropped, the
// others halved until they are short, so a huge curve crossing a small box
// costs a few dozen hulls per crossing and the steps near the box.
void CURLINE::collectStretches(const BBOX &clip_box, int64_t k0, int64_t k1)
{
    const double n = double(step.stepCount);
    const double t0 = double(k0) / n, t1 = double(k1) / n, third = (t1 - t0) / 3.0;
    double x0, y0, x3, y3;
    viewPointAt(t0, &x0, &y0);
    viewPointAt(t1, &x3, &y3);
    // The bracket is the derivative at t0; a third of the interval along it gives the first inner
    // control point, and the same backwards from t1 gives the second.
    const double x1 = x0 + third * ((3.0 * ax * t0 + 2.0 * bx) * t0 + cx);
    const double y1 = y0 + third * ((3.0 * ay * t0 + 2.0 * by) * t0 + cy);
    const double x2 = x3 - third * ((3.0 * ax * t1 + 2.0 * bx) * t1 + cx);
    const double y2 = y3 - third * ((3.0 * ay * t1 + 2.0 * by) * t1 + cy);
    // The box test below is a negated "overlaps", so a piece whose extents are not numbers fails
    // it and is dropped.
    const double left = std::min({x0, x1, x2, x3}), right = std::max({x0, x1, x2, x3});
    const double top = std::min({y0, y1, y2, y3}), bottom = std::max({y0, y1, y2, y3});
    // Two units of margin beside the truncation's one, against rounding.
    if (!(right >= clip_box.left - 2.0 && left <= clip_box.right + 2.0 && bottom >= clip_box.top - 2.0 &&
          top <= clip_box.bottom + 2.0))
        return;
    // 100 steps split into 0-50 and 50-100, then into pieces of 25, which are short enough to
    // keep. The lower half goes first, so stretches are added in rising order, as the merge below
    // and the walk in stepPoints require.
    if (k1 - k0 > 32) {
        const int64_t middle = k0 + (k1 - k0) / 2;
        collectStretches(clip_box, k0, middle);
        collectStretches(clip_box, middle, k1);
        return;
    }
    std::vector<std::pair<int32_t, int32_t>> &stretches = step.stretches;
    // Neighbouring pieces share their boundary step: 0-25 followed by 25-50 becomes one stretch
    // 0-50. A dropped piece between two kept ones leaves a gap that the walk can jump.
    if (!stretches.empty() && stretches.back().second >= k0)
        stretches.back().second = int32_t(k1);
    else
        stretches.emplace_back(int32_t(k0), int32_t(k1));
}

void CURLINE::viewChordLength(double *length_ptr)
{
    // The knots are widened to double before subtracting, to keep precision for large coordinates.
    // A closed segment has length 0, which runLoad raises to 1.
    double ex = double(end.x) - start.x, ey = double(end.y) - start.y;
    *length_ptr = std::sqrt(ex * ex + ey * ey);
}

// When the outer knots coincide with the ends, the coefficients from _calCoefficients are all
// multiples of end - start, so the path is a straight line, though not walked at even speed. Four
// distinct knots in a row do not count as straight here.
Boolean CURLINE::isStraight() const
{
    return withinEps(previousKnot, start) && withinEps(nextKnot, end) ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------
// The exact box

void CURLINE::widenByExtremes(double a, double b, double c, double d, double &lo, double &hi)
{
    // Coefficients of the derivative, whose zeros are the possible extremes.
    double u = 3.0 * a, v = 2.0 * b, w = c;
    double roots[2];
    Boolean valid[2] = {FALSE, FALSE};
    // A constant slope has no turning point, so the range of the two ends already holds.
    if (std::fabs(u) < EPS && std::fabs(v) < EPS)
        return;
    // With almost no cubic term the derivative is linear and is solved directly, which avoids
    // dividing by a near-zero u. For a = 0, b = -4, c = 4, d = 0 the root is t = 0.5 and the value
    // 1, so a range of 0 to 0 grows to 0 to 1.
    if (std::fabs(u) < EPS) {
        roots[0] = -w / v;
        valid[0] = std::isfinite(roots[0]) ? TRUE : FALSE;
    } else {
        solveQuadratic(u, v, w, roots, valid);
    }
    for (int i = 0; i < 2; ++i) {
        double t = roots[i];
        if (!valid[i] || !(t > -EPS && t < 1.0000001))
            continue;
        double value = ((a * t + b) * t + c) * t + d;
        if (value > hi)
            hi = value;
        else if (value < lo)
            lo = value;
    }
}

// A segment whose start and end coincide can still bulge out (a closed
// curve through one knot), so its box is always measured.
void CURLINE::_calBBox()
{
    // The ends give a valid starting range with lo <= hi; widenByExtremes relies on it when it
    // tests hi first and lo only otherwise.
    double lo = std::min(start.x, end.x), hi = std::max(start.x, end.x);
    widenByExtremes(ax, bx, cx, dx, lo, hi);
    box.left = float(lo);
    box.right = float(hi);
    lo = std::min(start.y, end.y);
    hi = std::max(start.y, end.y);
    widenByExtremes(ay, by, cy, dy, lo, hi);
    box.top = float(lo);
    box.bottom = float(hi);
}

// Each box query goes through here, so the quadratic solving is done once until the knots change.
void CURLINE::_ensureBBox()
{
    if (boxValid)
        return;
    _calBBox();
    boxValid = TRUE;
}

void CURLINE::viewBBox(FLOAT_BBOX &out)
{
    _ensureBBox();
    out = box;
}

void CURLINE::viewBBox(BBOX &out)
{
    _ensureBBox();
    // The arguments run top, left, right, bottom, not left, top, right, bottom.
    out = BBOX(lineTrunc(box.top), lineTrunc(box.left), lineTrunc(box.right), lineTrunc(box.bottom));
}

float CURLINE::viewFloatMaxY() { _ensureBBox(); return box.bottom; }
float CURLINE::viewFloatMinY() { _ensureBBox(); return box.top; }
float CURLINE::viewFloatMaxX() { _ensureBBox(); return box.right; }
float CURLINE::viewFloatMinX() { _ensureBBox(); return box.left; }
int32_t CURLINE::viewMaxY() { return lineTrunc(viewFloatMaxY()); }
int32_t CURLINE::viewMinY() { return lineTrunc(viewFloatMinY()); }
int32_t CURLINE::viewMinX() { return lineTrunc(viewFloatMinX()); }
int32_t CURLINE::viewMaxX() { return lineTrunc(viewFloatMaxX()); }
float CURLINE::viewFloatDeltaY() { _ensureBBox(); return box.bottom - box.top; }
// Truncates the height itself, not the two extremes: a box from 0.6 to 2.4 gives 1, while
// viewMaxY() - viewMinY() gives 2.
int32_t CURLINE::viewDeltaY() { return lineTrunc(viewFloatDeltaY()); }

void CURLINE::viewPrevY(float &y, Boolean &is_available)
{
    y = previousKnot.y;
    is_available = TRUE;
}

void CURLINE::viewNextY(float &y, Boolean &is_available)
{
    y = nextKnot.y;
    is_available = TRUE;
}

LINE &CURLINE::operator=(const LINE &other)
{
    // A line of another kind, or this line itself, leaves everything unchanged and reports no
    // error.
    const CURLINE *line = dynamic_cast<const CURLINE *>(&other);
    if (line == nullptr || line == this)
        return *this;
    ax = line->ax, ay = line->ay, bx = line->bx, by = line->by;
    cx = line->cx, cy = line->cy, dx = line->dx, dy = line->dy;
    start = line->start;
    end = line->end;
    coefficientsValid = line->coefficientsValid;
    boxValid = line->boxValid;
    box = line->box;
    return *this;
}

// ---------------------------------------------------------------------------
// Crossings

void CURLINE::calXIntersect(float y_coord, X_INTERSECT *intersect_ptr, int32_t *no_of_intersects_ptr, Boolean)
{
    *no_of_intersects_ptr = 0;
    _ensureBBox();
    // A segment without height would meet a horizontal line nowhere or along its whole length, so
    // it yields no crossings.
    if (double(box.bottom) - box.top <= EPS)
        return;
    double y = y_coord;
    bool straight = isStraight();
    double ey = double(end.y) - start.y;
    // A straight segment with height has at most one crossing, found by proportion without the
    // root solver: from (0, 0) to (10, 20), y = 5 gives x = 2.5.
    if (straight && std::fabs(ey) > EPS) {
        double ex = double(end.x) - start.x;
        // The record is filled before the range test below, so the caller must go by the count and
        // not by the record's contents.
        X_INTERSECT &r = intersect_ptr[0];
        r.tangent = FLOAT_POINT(float(ex), float(ey));
        r.x = float(start.x + ex * (y - start.y) / ey);
        if (std::fabs(y - start.y) <= EPS)
            r.endCode = X_AT_START;
        else if (y_coord == end.y)
            r.endCode = X_AT_END;
        else
            r.endCode = X_INSIDE;
        double lo = std::min(start.y, end.y), hi = std::max(start.y, end.y);
        *no_of_intersects_ptr = y >= lo && y <= hi && std::isfinite(r.x) ? 1 : 0;
        return;
    }

    double roots[3];
    Boolean valid[3];
    // Subtracting y from the constant term makes the roots the parameters at which the curve has
    // height y.
    solvePolynomial(ay, by, cy, dy - y, roots, valid);
    for (int i = 0; i < 3; ++i) {
        double t = roots[i];
        if (!valid[i] || t < ROOT_LOW || t > ROOT_HIGH)
            continue;
        // Equal roots are one crossing and must be counted once, or a caller pairing crossings
        // would get out of step.
        bool repeat = false;
        for (int j = 0; j < i; ++j)
            if (valid[j] && std::fabs(roots[j] - t) <= EPS)
                repeat = true;
        if (repeat)
            continue;
        X_INTERSECT &r = intersect_ptr[*no_of_intersects_ptr];
        // Near an end the knot itself is reported instead of the evaluated point, so the result is
        // free of rounding in t. The height must match the knot too; otherwise the root is
        // dropped.
        if (t <= END_SLACK_LOW) {
            if (!(std::fabs(y - start.y) <= EPS))
                continue;
            r.x = start.x;
            r.endCode = X_AT_START;
            t = 0.0;
        } else if (t >= END_SLACK_HIGH) {
            if (!(std::fabs(y - end.y) <= EPS))
                continue;
            r.x = end.x;
            r.endCode = X_AT_END;
            t = 1.0;
        } else {
            double x, unused;
            viewPointAt(t, &x, &unused);
            r.x = float(x);
            r.endCode = X_INSIDE;
        }
        // A knot that is not a number gives no crossing at all.
        if (!std::isfinite(r.x))
            continue;
        // The derivative at t, taken after t was snapped, so an end crossing gets the tangent
        // exactly at its knot.
        r.tangent.x = float(3 * ax * t * t + 2 * bx * t + cx);
        r.tangent.y = float(3 * ay * t * t + 2 * by * t + cy);
        if (std::fabs(r.tangent.y) <= EPS) {
            if (r.endCode == X_INSIDE)
                continue;  // the curve only touches the line
            if (straight)
                r.tangent = FLOAT_POINT(end.x - start.x, end.y - start.y);
        }
        // The count goes up last, so a root rejected after its record was partly written is simply
        // overwritten by the next one.
        ++*no_of_intersects_ptr;
    }
}

// Unlike calXIntersect this neither merges equal roots nor sets end codes and tangents; callers
// may read just the x field of each record.
void CURLINE::calYIntersect(int32_t x_coord, X_INTERSECT *intersect_ptr, int32_t *no_of_intersects_ptr)
{
    *no_of_intersects_ptr = 0;
    double roots[3];
    Boolean valid[3];
    solvePolynomial(ax, bx, cx, dx - x_coord, roots, valid);
    for (int i = 0; i < 3; ++i) {
        if (!valid[i] || !inUnitRange(roots[i]))
            continue;
        double x, y;
        viewPointAt(roots[i], &x, &y);
        if (std::isfinite(y))
            intersect_ptr[(*no_of_intersects_ptr)++].x = float(y);
    }
}

void CURLINE::viewIntersection(const LONG_POINT &start_pt, const LONG_POINT &end_pt, FLOAT_POINT &intersection_pt,
                               Boolean &is_intersecting)
{
    is_intersecting = FALSE;
    // Two equal points define no line, so the segment's start is given as the answer.
    if (start_pt.x == end_pt.x && start_pt.y == end_pt.y) {
        intersection_pt.set(start.x, start.y);
        is_intersecting = TRUE;
        return;
    }
    enum { VERTICAL, HORIZONTAL, SLANTED } kind;
    double roots[3];
    Boolean valid[3];
    double m = 0.0, k = 0.0;
    if (start_pt.x == end_pt.x) {
        kind = VERTICAL;
        solvePolynomial(ax, bx, cx, dx - start_pt.x, roots, valid);
    } else if (start_pt.y == end_pt.y) {
        kind = HORIZONTAL;
        solvePolynomial(ay, by, cy, dy - start_pt.y, roots, valid);
    } else {
        kind = SLANTED;
        // The line is written as y = m x + k and the cubic for x put into it, leaving one cubic in
        // t. The points (0, 0) and (2, 4) give m = 2 and k = 0, hence the roots of y(t) - 2 x(t).
        // Vertical lines were handled above, so the divisor is not zero.
        m = (double(end_pt.y) - start_pt.y) / (double(end_pt.x) - start_pt.x);
        k = start_pt.y - start_pt.x * m;
        solvePolynomial(ay - m * ax, by - m * bx, cy - m * cx, dy - k - m * dx, roots, valid);
    }
    for (int i = 0; i < 3; ++i) {
        if (!valid[i] || !inUnitRange(roots[i]))
            continue;
        double x, y;
        viewPointAt(roots[i], &x, &y);
        // On an upright or level line one coordinate is known exactly, so it replaces the
        // evaluated one and the result lies on the line.
        if (kind == VERTICAL)
            x = start_pt.x;
        else if (kind == HORIZONTAL)
            y = start_pt.y;
        intersection_pt.set(float(x), float(y));
        is_intersecting = TRUE;
        return;
    }
}

// Every crossing counts, those on the axes (a coordinate of exactly 0)
// included.
void CURLINE::viewNearestAxisPoint(const FLOAT_POINT &point, double *distance_ptr, FLOAT_POINT *nearest_pt)
{
    X_INTERSECT crossings[3];
    int32_t count = 0;
    double best_h = NO_CROSSING, best_v = NO_CROSSING;
    FLOAT_POINT point_h, point_v;
    calXIntersect(point.y, crossings, &count, FALSE);
    for (int32_t i = 0; i < count; ++i) {
        double d = double(crossings[i].x) - point.x;
        if (std::fabs(d) < std::fabs(best_h)) {
            best_h = d;
            point_h = FLOAT_POINT(crossings[i].x, point.y);
        }
    }
    // The column is truncated to a whole number, whereas the distance and the returned x use the
    // point's own coordinates.
    calYIntersect(lineTrunc(point.x), crossings, &count);
    for (int32_t i = 0; i < count; ++i) {
        double d = double(crossings[i].x) - point.y;
        if (std::fabs(d) < std::fabs(best_v)) {
            best_v = d;
            point_v = FLOAT_POINT(point.x, crossings[i].x);
        }
    }
    // On a tie the vertical line's crossing wins. The sign tells the side: positive means the
    // crossing has the larger coordinate.
    if (std::fabs(best_v) <= std::fabs(best_h)) {
        *distance_ptr = best_v;
        *nearest_pt = point_v;
    } else {
        *distance_ptr = best_h;
        *nearest_pt = point_h;
    }
}

// ---------------------------------------------------------------------------
// Point path

// The stepping after the kept point and the end-point rule; FALSE when a
// point was refused (the state then says where to go on).
Boolean CURLINE::stepPoints(const BBOX &clip_box, POINT_ARRAY *array, int16_t &tag)
{
    STEP_STATE &s = step;
    while (s.stepIndex < s.stepCount) {
        // Between stretches every point is outside the box: the walk goes
        // on from the step before the next stretch, or from the last step,
        // with the point it would have reached there.
        while (s.stretch < s.stretches.size() && s.stepIndex >= s.stretches[s.stretch].second)
            ++s.stretch;
        const int32_t next = s.stretch < s.stretches.size() ? s.stretches[s.stretch].first : s.stepCount;
        // With stepIndex 0 and the next stretch starting at 50, the walk jumps to step 49, so that
        // step 50 is still compared with its true predecessor. Without a further stretch it jumps
        // to stepCount, which ends the loop.
        if (next > s.stepIndex + 1) {
            s.stepIndex = next == s.stepCount ? next : next - 1;
            if (!(pointAtStep(s.stepIndex) == LONG_POINT(s.last.x, s.last.y)))
                s.last = pointAtStep(s.stepIndex);
            continue;
        }
        ++s.stepIndex;
        LONG_POINT candidate = pointAtStep(s.stepIndex);
        if (candidate == LONG_POINT(s.last.x, s.last.y))
            continue;
        // Stored before the clip test and the append: repeats are then also recognised outside the
        // box, and a refused point is kept here for runLoad to offer again.
        s.last = candidate;
        if (s.clipStatus == CURLINE_INSIDE || isInsideBox(clip_box, candidate.x, candidate.y))
            if (!appendStep(array, candidate, s.stepIndex, tag))
                return FALSE;
    }
    double ex = double(end.x) - s.last.x, ey = double(end.y) - s.last.y;
    // The end point is added only if the last walked point is at least half a spacing from it;
    // with a spacing of 10, a gap below 5 adds nothing.
    if (std::sqrt(ex * ex + ey * ey) >= s.spacing / 2.0) {
        s.last = LONG_POINT(lineTrunc(end.x), lineTrunc(end.y));
        if (isInsideBox(clip_box, s.last.x, s.last.y) && !appendStep(array, s.last, int64_t(s.stepCount) + 1, tag)) {
            // Tells the next call that the walk is over and just the end point remains to be
            // delivered.
            s.endRefused = TRUE;
            return FALSE;
        }
    }
    return TRUE;
}

Boolean CURLINE::appendStep(POINT_ARRAY *array, const LONG_POINT &point, int64_t step_index, int16_t &tag)
{
    // A slotted point is numbered from its step, so first slot 100 and step 7 give 107 even if
    // earlier steps were clipped away. The running tag is used by the other numbering alone.
    return step.slotted ? appendAtSlot(array, point, step.firstSlot + uint32_t(step_index))
                      : appendNumbered(array, point, tag);
}

void CURLINE::loadPointPath(const BBOX &clip_box, int32_t spacing, POINT_ARRAY *point_array_ptr,
                            Boolean *is_complete_ptr, int16_t &tag)
{
    CALL_GUARD guard;
    // The numbering is chosen when a load starts; a continued load keeps the one it began with.
    if (step.noLoadPending)
        step.slotted = FALSE;
    runLoad(clip_box, spacing, point_array_ptr, is_complete_ptr, tag);
}

void CURLINE::loadSlottedPath(const BBOX &clip_box, int32_t spacing, POINT_ARRAY *point_array_ptr,
                              Boolean *is_complete_ptr, uint32_t first_slot)
{
    CALL_GUARD guard;
    // When a load is being continued, first_slot is ignored and the stored one stays in force.
    if (step.noLoadPending) {
        step.slotted = TRUE;
        step.firstSlot = first_slot;
    }
    int16_t unused = 0;
    runLoad(clip_box, spacing, point_array_ptr, is_complete_ptr, unused);
}

void CURLINE::runLoad(const BBOX &clip_box, int32_t spacing, POINT_ARRAY *point_array_ptr, Boolean *is_complete_ptr,
                      int16_t &tag)
{
    *is_complete_ptr = TRUE;
    STEP_STATE &s = step;
    // Must be read before the flag is reset on the next line. The load then counts as finished
    // unless a refusal below marks it pending again.
    bool resumed = !s.noLoadPending;
    s.noLoadPending = TRUE;
    if (resumed) {
        const int64_t lastStep = s.endRefused ? int64_t(s.stepCount) + 1 : s.stepIndex;
        // The refused point goes in first, with the number it would have had. It is tested against
        // the box of this call, but the stretches come from the first call, so a continuation must
        // pass the same box; the spacing is taken from the stored state.
        if (isInsideBox(clip_box, s.last.x, s.last.y) && !appendStep(point_array_ptr, s.last, lastStep, tag)) {
            s.noLoadPending = FALSE;
            *is_complete_ptr = FALSE;
            return;
        }
        if (s.endRefused)
            return;
    } else {
        s.stepIndex = 0;
        s.clipStatus = CURLINE_PARTLY;
        s.endRefused = FALSE;
        s.spacing = spacing;
        LONG_POINT first(lineTrunc(start.x), lineTrunc(start.y));
        // If both ends truncate to the same point, the single step would look like a repeat of the
        // start and be dropped. Starting from (-1, -1) lets it through.
        if (first == LONG_POINT(lineTrunc(end.x), lineTrunc(end.y)))
            first = LONG_POINT(-1, -1);
        else
            first.tag = start.tag;
        s.last = first;
        double length;
        viewChordLength(&length);
        // Written as a negation so that a length that is not a number also becomes 1.
        if (!(length >= 1.0))
            length = 1.0;
        // Rounds the number of steps up: length 95 at spacing 10 gives 104 / 10, truncated to 10,
        // while length 90 gives 9.
        s.stepCount = spacing <= 1 ? lineTrunc(length) : lineTrunc((length + spacing - 1) / spacing);
        if (s.stepCount < 1)
            s.stepCount = 1;
        s.stretches.clear();
        s.stretch = 0;
        BBOX own;
        viewBBox(own);
        // A segment wholly inside the box skips the stretch search and the test of each point; one
        // wholly outside ends the load at once, complete and without points.
        if (own.top >= clip_box.top && own.bottom <= clip_box.bottom && own.left >= clip_box.left &&
            own.right <= clip_box.right)
            s.clipStatus = CURLINE_INSIDE;
        else if (own.bottom < clip_box.top || own.top > clip_box.bottom || own.right < clip_box.left ||
                 own.left > clip_box.right)
            s.clipStatus = CURLINE_OUTSIDE;
        if (s.clipStatus == CURLINE_OUTSIDE)
            return;
        if (s.clipStatus == CURLINE_INSIDE)
            s.stretches.emplace_back(0, s.stepCount);
        else
            collectStretches(clip_box, 0, s.stepCount);
    }
    if (!stepPoints(clip_box, point_array_ptr, tag)) {
        // Keeps `step` as it stands, so the next call resumes at the refused point.
        s.noLoadPending = FALSE;
        *is_complete_ptr = FALSE;
    }
}
