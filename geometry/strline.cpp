/*
 * Works out the equation, bounds and crossings of a straight segment and turns it into pixels or
 * evenly spaced points appended to an array. Both walks keep their progress in the object, so when
 * the array refuses a point the caller can call again on the same object and the walk goes on from
 * there. Clipping is done in two stages: a rough range of steps is computed to skip distant parts,
 * then each point is tested against the box unless the whole segment is known to be inside.
 * viewIntersection reads the slope and intercept that set works out, so set has to come first.
 */
#include "geometry/strline.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "foundation/error_slots.h"
#include "geometry/point_array.h"

namespace {

constexpr float LEVEL_TOLERANCE = 0.01f;  // slope tests
constexpr float FLOAT_EPSILON = 1.1920929e-7f;

} // namespace

// ---------------------------------------------------------------------------
// Geometry

void STRLINE::set(const FLOAT_POINT &start_pt, const FLOAT_POINT &end_pt)
{
    start = start_pt;
    end = end_pt;
    float dy = end.y - start.y;
    // The level test comes before the vertical one, so a segment whose ends coincide counts as
    // level with slope 0. From (0, 5) to (10, 5.005) the slope is also 0 and the intercept 5.
    if (std::fabs(dy) < LEVEL_TOLERANCE) {
        slope = 0.0f;
        intercept = start.y;
        return;
    }
    float dx = end.x - start.x;
    if (std::fabs(dx) < LEVEL_TOLERANCE) {
        // An infinite slope is the mark of a vertical line that viewIntersection tests for; the
        // intercept has no meaning then.
        slope = std::numeric_limits<float>::infinity();
        intercept = slope;
        return;
    }
    slope = dy / dx;
    intercept = start.y - slope * start.x;
}

void STRLINE::set(const LONG_POINT &start_pt, const LONG_POINT &end_pt)
{
    set(FLOAT_POINT(start_pt), FLOAT_POINT(end_pt));
}

void STRLINE::viewBBox(FLOAT_BBOX &box)
{
    // The box takes its sides in the order top, left, right, bottom.
    box = FLOAT_BBOX(viewFloatMinY(), viewFloatMinX(), viewFloatMaxX(), viewFloatMaxY());
}

void STRLINE::viewBBox(BBOX &box)
{
    box = BBOX(viewMinY(), viewMinX(), viewMaxX(), viewMaxY());
}

float STRLINE::viewFloatMaxY() { return std::max(start.y, end.y); }
float STRLINE::viewFloatMinY() { return std::min(start.y, end.y); }
float STRLINE::viewFloatMaxX() { return std::max(start.x, end.x); }
float STRLINE::viewFloatMinX() { return std::min(start.x, end.x); }
int32_t STRLINE::viewMaxY() { return lineTrunc(viewFloatMaxY()); }
int32_t STRLINE::viewMinY() { return lineTrunc(viewFloatMinY()); }
int32_t STRLINE::viewMinX() { return lineTrunc(viewFloatMinX()); }
int32_t STRLINE::viewMaxX() { return lineTrunc(viewFloatMaxX()); }
float STRLINE::viewFloatDeltaY() { return end.y - start.y; }
// The difference is truncated, not the two coordinates: from 0.6 to 2.4 it is 1, although the
// truncated ends are 2 apart.
int32_t STRLINE::viewDeltaY() { return lineTrunc(viewFloatDeltaY()); }

LINE &STRLINE::operator=(const LINE &other)
{
    if (&other == this)
        return *this;
    // Another STRLINE hands over its end points whole; any other kind of line gives just the
    // coordinates of its ends.
    if (const STRLINE *line = dynamic_cast<const STRLINE *>(&other)) {
        start = line->start;
        end = line->end;
        return *this;
    }
    LINE &source = const_cast<LINE &>(other);
    start = FLOAT_POINT(source.viewStartX(), source.viewStartY());
    end = FLOAT_POINT(source.viewEndX(), source.viewEndY());
    return *this;
}

void STRLINE::calXIntersect(float y_coord, X_INTERSECT *intersect_ptr, int32_t *no_of_intersects_ptr, Boolean)
{
    // Both ends count as part of the segment, so two segments that share an end each report a
    // crossing at its height.
    if (y_coord < viewFloatMinY() || y_coord > viewFloatMaxY()) {
        *no_of_intersects_ptr = 0;
        return;
    }
    *no_of_intersects_ptr = 1;
    float dy = end.y - start.y;
    // This test is far finer than LEVEL_TOLERANCE: a rise of 0.005 is still interpolated. A level
    // segment lies on y_coord along its whole length, and its start stands for all of it.
    if (std::fabs(dy) < FLOAT_EPSILON)
        intersect_ptr[0].x = start.x;
    else
        intersect_ptr[0].x = float(double(start.x) + (double(y_coord) - start.y) * (double(end.x) - start.x) / dy);
}

// Evaluates the line at x_coord and adds 0.5 before truncating, to round. The ends do not limit
// x_coord: the line from (0, 0) to (4, 2) gives 1 at x = 1 and 5 at x = 10.
void STRLINE::calYIntersect(int32_t x_coord, int32_t *y_intersect_ptr)
{
    CALL_GUARD guard;
    double dx = double(end.x) - start.x;
    // A line less than one unit wide counts as vertical; the error is reported and the caller's
    // result is left unwritten.
    if (lineTrunc(dx) == 0) {
        reportError(ERR_VERTICAL_LINE, "Vertical Line.", "STRLINE::calYIntersect( long x_coord, long *y_intersect_ptr )");
        return;
    }
    *y_intersect_ptr = lineTrunc(double(start.y) + (double(end.y) - start.y) * (double(x_coord) - start.x) / dx + 0.5);
}

// Sorts the segment by its truncated ends. STRLINE_PARTLY does not promise a crossing: with a box
// from 0 to 10 on both axes, the line from (-5, 8) to (3, 16) passes the corner outside, yet its
// ends are not beyond the same side. The walks therefore still test each point.
void STRLINE::_calClipStatus(const BBOX &clip_box, int16_t *status_ptr)
{
    int32_t x1 = lineTrunc(start.x), y1 = lineTrunc(start.y);
    int32_t x2 = lineTrunc(end.x), y2 = lineTrunc(end.y);
    bool in1 = isInsideBox(clip_box, x1, y1);
    bool in2 = isInsideBox(clip_box, x2, y2);
    if (in1 && in2)
        *status_ptr = STRLINE_INSIDE;
    else if (in1 || in2)
        *status_ptr = STRLINE_PARTLY;
    else if ((x1 < clip_box.left && x2 < clip_box.left) || (x1 > clip_box.right && x2 > clip_box.right) ||
             (y1 < clip_box.top && y2 < clip_box.top) || (y1 > clip_box.bottom && y2 > clip_box.bottom))
        *status_ptr = STRLINE_OUTSIDE;
    else
        *status_ptr = STRLINE_PARTLY;
}

// Both lines are taken as endless, so the crossing can lie beyond the ends of either.
void STRLINE::viewIntersection(const LONG_POINT &start_pt, const LONG_POINT &end_pt, FLOAT_POINT &intersection_pt,
                               Boolean &is_intersecting)
{
    is_intersecting = FALSE;
    bool this_vertical = std::isinf(slope);
    // Two equal points define no direction; the point itself is handed out, without a test against
    // this line.
    if (start_pt.x == end_pt.x && start_pt.y == end_pt.y) {
        intersection_pt = FLOAT_POINT(start_pt);
        is_intersecting = TRUE;
        return;
    }
    // A vertical probe has to be split off before the slope m is computed, as it would divide by
    // zero. If both are vertical they meet just when they share the truncated x, and this line's
    // start is the answer.
    if (start_pt.x == end_pt.x) {
        float x = float(start_pt.x);
        if (this_vertical) {
            if (start_pt.x == lineTrunc(start.x)) {
                intersection_pt = start;
                is_intersecting = TRUE;
            }
            return;
        }
        intersection_pt.set(x, x * slope + intercept);
        is_intersecting = TRUE;
        return;
    }
    float m = float(end_pt.y - start_pt.y) / float(end_pt.x - start_pt.x);
    float c = float(start_pt.y) - float(start_pt.x) * m;
    if (this_vertical) {
        intersection_pt.set(start.x, start.x * m + c);
        is_intersecting = TRUE;
        return;
    }
    // Slopes closer than 0.01 count as parallel. Such lines meet just when their intercepts agree
    // as closely, and then the start stands for the whole common line.
    if (std::fabs(m - slope) < LEVEL_TOLERANCE) {
        if (std::fabs(c - intercept) < LEVEL_TOLERANCE) {
            intersection_pt = start;
            is_intersecting = TRUE;
        }
        return;
    }
    // Solves m x + c = slope x + intercept. For this line y = x and the probe from (0, 4) to (4,
    // 0), m is -1 and c is 4, so x = (0 - 4) / (-1 - 1) = 2 and y = 2.
    float x = (intercept - c) / (m - slope);
    intersection_pt.set(x, x * m + c);
    is_intersecting = TRUE;
}

// Projects the point onto the segment and holds the foot between the ends. For the segment (0, 0)
// to (10, 0) and the point (12, 3), t is 1.2 and becomes 1, the nearest point is (10, 0) and the
// distance about 3.6. nearest_pt is set even when the answer is FALSE.
Boolean STRLINE::isNear(const FLOAT_POINT &point, FLOAT_POINT &nearest_pt, float tolerance)
{
    double dx = double(end.x) - start.x;
    double dy = double(end.y) - start.y;
    double t = ((double(point.y) - start.y) * dy + (double(point.x) - start.x) * dx) / (dy * dy + dx * dx);
    // Written as a negation so that it also catches NaN, which 0 / 0 gives for a segment of no
    // length; the start is then the nearest point.
    if (!(t >= 0.0))
        t = 0.0;
    else if (t > 1.0)
        t = 1.0;
    nearest_pt.set(float(start.x + dx * t), float(start.y + dy * t));
    double ex = double(point.x) - nearest_pt.x;
    double ey = double(point.y) - nearest_pt.y;
    return std::sqrt(ex * ex + ey * ey) <= tolerance ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------
// Pixel path

// Appends the current pixel when the status or the box lets it in; FALSE
// when the array refused it.
Boolean STRLINE::offerPixel(POINT_ARRAY *array, const BBOX &clip_box)
{
    PIXEL_LOAD &s = pixelLoad;
    // A pixel outside the box counts as dealt with, so the walk goes on; FALSE is kept for a
    // refusal by the array.
    if (s.status != STRLINE_INSIDE && !isInsideBox(clip_box, s.x, s.y))
        return TRUE;
    Boolean ok = FALSE;
    array->append(LONG_POINT(s.x, s.y), ok);
    return ok;
}

// Moves one pixel along the longer axis and lets the integer error term decide on a step along the
// shorter one. With adx = 4 and ady = 2 the error starts at 0 and the pixels from (0, 0) are (1,
// 1), (2, 1), (3, 2), (4, 2).
void STRLINE::stepPixel()
{
    PIXEL_LOAD &s = pixelLoad;
    if (s.ady <= s.adx) {
        s.x += s.sx;
        if (s.error >= 0) {
            s.y += s.sy;
            s.error += 2 * (s.ady - s.adx);
        } else {
            s.error += 2 * s.ady;
        }
    } else {
        s.y += s.sy;
        // The steep walk has the opposite sign rule, so exact halves step later: with adx = 2 and
        // ady = 4 the pixels are (0, 1), (1, 2), (1, 3), (2, 4). jumpPixel's bias reproduces this
        // difference.
        if (s.error < 0) {
            s.x += s.sx;
            s.error += 2 * (s.ady - s.adx);
        } else {
            s.error -= 2 * s.adx;
        }
    }
    ++s.stepIndex;
}

// Where the walk stands k steps from its start, without taking them.  With
// a the longer and b the shorter difference, a flat walk's error term starts
// at 2b - a and takes a minor step whenever it is at least 0; a steep walk's
// h = -error - 1 starts at 2b - a - 1 and behaves alike.  Either term stays
// in [2b - 2a, 2b), which fixes the number of minor steps after k steps.
void STRLINE::jumpPixel(int64_t k)
{
    PIXEL_LOAD &s = pixelLoad;
    __extension__ typedef __int128 WIDE;
    const bool flat = s.ady <= s.adx;
    const int64_t a = flat ? s.adx : s.ady;
    const int64_t b = flat ? s.ady : s.adx;
    // The formula starts from the initial error term, so a jump is valid solely before the first
    // step.
    if (a == 0 || s.stepIndex != 0 || k <= 0)
        return;
    const int64_t bias = flat ? 0 : 1;
    // With differences and step counts near 2^31 the product comes to about 2^63, too large for 64
    // bits.
    const WIDE twice_kb = WIDE(2) * k * b;
    // For a = 4, b = 2 and k = 3 a flat walk gets (12 + 4) / 8 = 2 minor steps and the error -4,
    // as three calls of stepPixel would leave it; a steep one gets 15 / 8 = 1 and also -4.
    const int64_t minor = int64_t((twice_kb + a - bias) / (WIDE(2) * a));
    const int64_t term = int64_t(WIDE(2 * b - a - bias) + twice_kb - WIDE(2) * a * minor);
    s.error = flat ? term : -term - 1;
    s.x = int32_t(s.x + s.sx * (flat ? k : minor));
    s.y = int32_t(s.y + s.sy * (flat ? minor : k));
    s.stepIndex = k;
}

// Narrows the walk to the steps that may touch the box: it sets lastStep and jumps to just before
// the first such step. The range may be too wide but must not be too narrow, since pixels left out
// here are never tested.
void STRLINE::skipToBox(const BBOX &clip_box, int64_t steps)
{
    PIXEL_LOAD &s = pixelLoad;
    const bool flat = s.ady <= s.adx;
    const double a = double(flat ? s.adx : s.ady);
    const double b = double(flat ? s.ady : s.adx);
    // Steps along an axis that keep the coordinate within [lo, hi].
    auto along = [](int32_t from, int32_t sign, int32_t lo, int32_t hi, double &first, double &last) {
        // Walking down swaps the two borders: from 30 towards a range of 10 to 20, the steps are
        // 10 to 20.
        first = sign > 0 ? double(lo) - from : double(from) - hi;
        last = sign > 0 ? double(hi) - from : double(from) - lo;
    };
    double major_first, major_last, minor_first, minor_last;
    if (flat) {
        along(s.x, s.sx, clip_box.left, clip_box.right, major_first, major_last);
        along(s.y, s.sy, clip_box.top, clip_box.bottom, minor_first, minor_last);
    } else {
        along(s.y, s.sy, clip_box.top, clip_box.bottom, major_first, major_last);
        along(s.x, s.sx, clip_box.left, clip_box.right, minor_first, minor_last);
    }
    double first = major_first, last = major_last;
    if (b > 0.0) {
        // After k steps the minor axis has moved k b / a, rounded.
        first = std::max(first, (minor_first - 0.5) * a / b);
        last = std::min(last, (minor_last + 0.5) * a / b);
    } else if (minor_first > 0.0 || minor_last < 0.0) {
        // The shorter axis does not move and lies outside the box. With the margin added below at
        // most step 1 remains, and the box test turns its pixel down.
        last = -1.0;
    }
    // A margin against rounding; the box test of each pixel stays exact.
    first = std::floor(first) - 2.0;
    last = std::ceil(last) + 2.0;
    if (last < first || last < 1.0 || first > double(steps)) {
        s.lastStep = 0;
        return;
    }
    if (last < double(steps))
        s.lastStep = int64_t(last);
    // Stops one step short, because the loop in loadPixelPath steps before it offers a pixel.
    if (first > 1.0)
        jumpPixel(int64_t(first) - 1);
}

void STRLINE::loadPixelPath(const FLOAT_POINT &start_pt, const FLOAT_POINT &end_pt, const BBOX &clip_box,
                            POINT_ARRAY *point_array_ptr, Boolean *is_complete_ptr)
{
    CALL_GUARD guard;
    *is_complete_ptr = TRUE;
    PIXEL_LOAD &s = pixelLoad;
    // A resumed call ignores the ends passed in and goes on with the stored ones. It must get the
    // same box, since the status and the step range were worked out from it.
    if (!s.pending) {
        start = start_pt;
        end = end_pt;
        _calClipStatus(clip_box, &s.status);
        if (errorPending() || s.status == STRLINE_OUTSIDE)
            return;
        // The differences are truncated, not the coordinates.
        int64_t dx = lineTrunc(double(end.x) - start.x);
        int64_t dy = lineTrunc(double(end.y) - start.y);
        s.sx = dx < 0 ? -1 : 1;
        s.sy = dy < 0 ? -1 : 1;
        s.adx = dx < 0 ? -dx : dx;
        s.ady = dy < 0 ? -dy : dy;
        // The walk starts on the truncated start but covers the truncated difference, so from 0.6
        // to 2.4 it ends on 1, not 2.
        s.x = lineTrunc(start.x);
        s.y = lineTrunc(start.y);
        s.error = s.ady <= s.adx ? 2 * s.ady - s.adx : s.ady - 2 * s.adx;
        s.stepIndex = 0;
        s.kept = FALSE;
    }
    const int64_t steps = std::max(s.adx, s.ady);
    if (!s.pending) {
        s.lastStep = steps;
        if (s.status != STRLINE_INSIDE)
            skipToBox(clip_box, steps);
    }
    s.pending = FALSE;
    // The pixel refused last time is still the current one and has to be offered again before
    // stepping, or it would be lost.
    if (s.kept) {
        if (!offerPixel(point_array_ptr, clip_box)) {
            s.pending = TRUE;
            *is_complete_ptr = FALSE;
            return;
        }
        s.kept = FALSE;
    }
    // The start pixel is not offered, so a segment whose truncated differences are both 0 yields
    // nothing.
    while (s.stepIndex < std::min(steps, s.lastStep)) {
        stepPixel();
        if (!offerPixel(point_array_ptr, clip_box)) {
            s.kept = TRUE;
            s.pending = TRUE;
            *is_complete_ptr = FALSE;
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// Spaced point path

int32_t STRLINE::stepCount(double length, int32_t spacing)
{
    return spacing <= 1 ? lineTrunc(length) : lineTrunc(length / spacing);
}

uint32_t STRLINE::pointSlots(const FLOAT_POINT &start, const FLOAT_POINT &end, int32_t spacing)
{
    const double ex = double(end.x) - start.x, ey = double(end.y) - start.y;
    // Steps are numbered from 1 to the count, and an added end point takes count + 1. Length 10
    // with spacing 4 gives 2 steps and the end, so 3 slots; a short segment still needs 1.
    return uint32_t(stepCount(std::sqrt(ex * ex + ey * ey), spacing)) + 1u;
}

void STRLINE::startPointLoad(int32_t spacing)
{
    POINT_LOAD &s = pointLoad;
    s.spacing = spacing;
    double ex = double(end.x) - start.x;
    double ey = double(end.y) - start.y;
    double length = std::sqrt(ex * ex + ey * ey);
    s.leftover = 0.0;
    s.count = stepCount(length, spacing);
    if (spacing <= 1) {
        // Dividing by the count makes the last step land on the end: from (0, 0) to (3, 4) there
        // are 5 steps of (0.6, 0.8).
        double divisor = s.count > 1 ? double(s.count) : 1.0;
        s.stepX = ex / divisor;
        s.stepY = ey / divisor;
    } else {
        // A segment shorter than the spacing is covered by a single step that goes straight to its
        // end.
        if (s.count == 0) {
            s.stepX = ex;
            s.stepY = ey;
        } else {
            s.leftover = length - double(s.count) * spacing;
            // With a remainder the steps keep the exact spacing, and stepPoints decides about the
            // end. Without one the difference is shared out evenly, so that the last step meets
            // the end.
            if (s.leftover > 0.01) {
                double theta = std::atan2(ey, ex);
                s.stepX = spacing * std::cos(theta);
                s.stepY = spacing * std::sin(theta);
            } else {
                s.stepX = ex / s.count;
                s.stepY = ey / s.count;
            }
        }
    }
    // The first point yielded is that of step 1; the start itself is left out.
    s.stepIndex = 1;
    s.lastStep = s.count;
    s.last = pointAtStep(1);
    s.entered = FALSE;
    s.endRefused = FALSE;
}

LONG_POINT STRLINE::pointAtStep(int64_t k) const
{
    const POINT_LOAD &s = pointLoad;
    // Computed from the start each time instead of summed up, so a walk that skipped steps gets
    // the same points as one that took them all.
    return LONG_POINT(lineTrunc(double(start.x) + double(k) * s.stepX), lineTrunc(double(start.y) + double(k) * s.stepY));
}

// The steps whose truncated position can lie in the box solve, per axis,
// lo - 1 < start + k step < hi + 1; two steps of margin on each side
// absorb rounding, and the box test of each point stays exact.  Outside
// that range every point is outside the box, so the walk begins just
// before it, ends just after it, and the points it yields are the whole
// walk's points in the box.
void STRLINE::boundPointsToBox(const BBOX &clip_box)
{
    POINT_LOAD &s = pointLoad;
    double first = -HUGE_VAL, last = HUGE_VAL;
    auto slab = [&first, &last](double from, double step, int32_t lo, int32_t hi) {
        const double below = double(lo) - 1.0 - from, above = double(hi) + 1.0 - from;
        // An axis that does not move is either within range for the whole walk or never, and
        // dividing by its step has to be avoided.
        if (step == 0.0) {
            if (below >= 0.0 || above <= 0.0)
                last = -HUGE_VAL;
            return;
        }
        // A negative step swaps the two limits, hence the min and max. From 0 with step 2 and a
        // box from 20 to 30 they are 9.5 and 15.5, and with the margin the range is 7 to 18.
        const double k1 = below / step, k2 = above / step;
        first = std::max(first, std::min(k1, k2));
        last = std::min(last, std::max(k1, k2));
    };
    slab(start.x, s.stepX, clip_box.left, clip_box.right);
    slab(start.y, s.stepY, clip_box.top, clip_box.bottom);
    first = std::floor(first) - 2.0;
    last = std::ceil(last) + 2.0;
    if (!(last >= first) || last < 1.0 || first > double(s.count)) {
        // No further step is taken, but stepPoints still applies its end-point rule.
        s.lastStep = 1;
        return;
    }
    if (last < double(s.count))
        s.lastStep = int32_t(last);
    if (first > 2.0) {
        s.stepIndex = int32_t(first) - 1;
        // The last point must match the step jumped to, because stepPoints compares the next one
        // with it.
        s.last = pointAtStep(s.stepIndex);
    }
}

// The stepping after the first point and the end-point rule; FALSE when a
// point was refused (the state then says where to go on).
Boolean STRLINE::stepPoints(const BBOX &clip_box, POINT_ARRAY *array, int16_t &tag)
{
    POINT_LOAD &s = pointLoad;
    while (s.stepIndex < std::min(s.count, s.lastStep)) {
        ++s.stepIndex;
        LONG_POINT candidate = pointAtStep(s.stepIndex);
        // Steps shorter than a pixel can truncate to the same point, which is yielded once.
        if (candidate == s.last)
            continue;
        s.last = candidate;
        if (isInsideBox(clip_box, candidate.x, candidate.y)) {
            s.entered = TRUE;
            if (!appendStep(array, candidate, s.stepIndex, tag))
                return FALSE;
        } else if (s.entered) {
            return TRUE;  // left the box: the rest lies outside
        }
    }
    // The end is added when at least half a spacing remains: with spacing 4, a remainder of 2 adds
    // it and 1.9 does not. With a count of 0 the single step was the end already.
    if (s.count >= 1 && s.leftover >= s.spacing / 2.0) {
        LONG_POINT candidate(lineTrunc(end.x), lineTrunc(end.y));
        bool differs = !(candidate == s.last);
        s.last = candidate;
        if (differs && isInsideBox(clip_box, candidate.x, candidate.y) &&
            !appendStep(array, candidate, int64_t(s.count) + 1, tag)) {
            // Tells the next call that just this point is still owed.
            s.endRefused = TRUE;
            return FALSE;
        }
    }
    return TRUE;
}

Boolean STRLINE::appendStep(POINT_ARRAY *array, const LONG_POINT &point, int64_t step, int16_t &tag)
{
    // A slot depends on the step number alone, so steps that were clipped or repeated a point
    // leave their slot numbers unused.
    return pointLoad.slotted ? appendAtSlot(array, point, pointLoad.firstSlot + uint32_t(step))
                           : appendNumbered(array, point, tag);
}

void STRLINE::loadPointPath(const FLOAT_POINT &start_pt, const FLOAT_POINT &end_pt, const BBOX &clip_box,
                            int32_t spacing, POINT_ARRAY *point_array_ptr, Boolean *is_complete_ptr, int16_t &tag)
{
    CALL_GUARD guard;
    // The mode is chosen at a fresh start and kept on a resume, so a load has to be resumed
    // through the method that began it.
    if (!pointLoad.pending)
        pointLoad.slotted = FALSE;
    runPointLoad(start_pt, end_pt, clip_box, spacing, point_array_ptr, is_complete_ptr, tag);
}

void STRLINE::loadSlottedPath(const FLOAT_POINT &start_pt, const FLOAT_POINT &end_pt, const BBOX &clip_box,
                              int32_t spacing, POINT_ARRAY *point_array_ptr, Boolean *is_complete_ptr,
                              uint32_t first_slot)
{
    CALL_GUARD guard;
    if (!pointLoad.pending) {
        pointLoad.slotted = TRUE;
        pointLoad.firstSlot = first_slot;
    }
    int16_t unused = 0;
    runPointLoad(start_pt, end_pt, clip_box, spacing, point_array_ptr, is_complete_ptr, unused);
}

void STRLINE::runPointLoad(const FLOAT_POINT &start_pt, const FLOAT_POINT &end_pt, const BBOX &clip_box,
                           int32_t spacing, POINT_ARRAY *point_array_ptr, Boolean *is_complete_ptr, int16_t &tag)
{
    *is_complete_ptr = TRUE;
    POINT_LOAD &s = pointLoad;
    bool resumed = s.pending;
    s.pending = FALSE;
    if (!resumed) {
        start = start_pt;
        end = end_pt;
        _calClipStatus(clip_box, &s.status);
        if (errorPending() || s.status == STRLINE_OUTSIDE)
            return;
        startPointLoad(spacing);
        // A jump happens only when the first point is outside the box too.
        boundPointsToBox(clip_box);
    }
    // The first point, or on a resumed load the point that was refused.
    const int64_t lastStep = resumed && s.endRefused ? int64_t(s.count) + 1 : s.stepIndex;
    // A refused first point stays in s.last with its step number, so the next call offers it here
    // again under the same number.
    if (isInsideBox(clip_box, s.last.x, s.last.y) && !appendStep(point_array_ptr, s.last, lastStep, tag)) {
        s.pending = TRUE;
        *is_complete_ptr = FALSE;
        return;
    }
    if (resumed && s.endRefused)
        return;
    if (!stepPoints(clip_box, point_array_ptr, tag)) {
        s.pending = TRUE;
        *is_complete_ptr = FALSE;
    }
}

// ---------------------------------------------------------------------------
// Containers

STRLINE_ARRAY::STRLINE_ARRAY(int32_t no_of_strlines)
{
    CALL_GUARD guard;
    if (errorPending())
        return;
    // A negative count has to be stopped here, as the conversion to size_t would make it huge.
    if (no_of_strlines < 0) {
        reportInvalidInvocation("STRLINE_ARRAY::STRLINE_ARRAY( long no_of_strlines )");
        return;
    }
    lines = new (std::nothrow) STRLINE[size_t(no_of_strlines)];
    if (lines == nullptr) {
        reportOutOfMemory("STRLINE_ARRAY::STRLINE_ARRAY( long no_of_strlines )");
        return;
    }
    // Set after the allocation has succeeded, so the count does not promise lines that are not
    // there. A count of 0 is accepted and gives an empty array.
    count = no_of_strlines;
}

STRLINE_ARRAY::~STRLINE_ARRAY()
{
    delete[] lines;
}

void STRLINE_LIST::viewFirst(STRLINE **strline_ptr_ptr, Boolean *found_ptr)
{
    LL_Member member = nullptr;
    // The cast below does not check the member's type, so the list must hold nothing but STRLINE
    // objects. On an error the caller's pointer is left as it was.
    LINKED_LIST::viewFirst(&member, found_ptr);
    if (!errorPending())
        *strline_ptr_ptr = static_cast<STRLINE *>(member);
}

void STRLINE_LIST::viewNext(STRLINE **strline_ptr_ptr, Boolean *found_ptr)
{
    LL_Member member = nullptr;
    LINKED_LIST::viewNext(&member, found_ptr);
    if (!errorPending())
        *strline_ptr_ptr = static_cast<STRLINE *>(member);
}
