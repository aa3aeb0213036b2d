// Knot editing of outline shapes at the vertex level: finding the knot under
// a point, handing out knot markers, replacing, deleting and inserting a
// knot with the loop sizes kept right, and the angle table from which the
// kinds answer ray intersections.
#include <cmath>

#include "foundation/byte_fields.h"
#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "kernels/float_guard.h"
#include "foundation/persd_array.h"
#include "geometry/analytic_shape.h"
#include "geometry/float_point_array.h"
#include "geometry/point_array.h"

namespace {

// Half the side of the square in which a point counts as hitting a knot; an offset of exactly 3
// still hits. The unit depends on what the caller passes: isKnotAt and findKnotsAt compare scaled
// coordinates, _deleteKnot compares plain knot coordinates.
constexpr float PICK = 3.0f;
// Starting distance of the nearest-knot searches; a knot must be closer than this to be chosen.
constexpr float FAR = 1000000.0f;
const char W_DELETE[] = "ANALYTIC_SHAPE::_deleteKnot( const FLOAT_POINT& del_pt )";
const char W_ADD[] = "ANALYTIC_SHAPE::_addKnotBetween( const LONG_POINT& start_pt, const LONG_POINT& end_pt, const "
                     "LONG_POINT& new_knot_pt )";

// The test is a square, not a circle: an offset of (3, 3) passes although its distance is about
// 4.24.
bool withinPick(float px, float py, float kx, float ky)
{
    return std::fabs(py - ky) <= PICK && std::fabs(px - kx) <= PICK;
}

float distance(const FLOAT_POINT &a, const FLOAT_POINT &b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

// The loop (0 first) that holds knot i: the first whose running sum of
// sizes exceeds i.
int32_t loopOf(const std::vector<uint32_t> &sizes, int32_t i)
{
    // The sum is 64 bits wide so that adding 32-bit sizes cannot wrap. With sizes {4, 0, 3}, knot
    // 4 gives sums 4, 4, 7 and so loop 2: an empty loop never owns a knot.
    uint64_t sum = 0;
    for (size_t j = 0; j < sizes.size(); ++j) {
        sum += sizes[j];
        if (sum > uint64_t(i)) return int32_t(j);
    }
    // An index beyond the sum of the sizes falls to the last loop, and an empty list gives loop 0.
    return int32_t(sizes.empty() ? 0 : sizes.size() - 1);
}


} // namespace

// ---------------------------------------------------------------------------
// Hit tests

Boolean ANALYTIC_SHAPE::isKnotAt(FLOAT_POINT &pt, int32_t *index_ptr)
{
    CALL_GUARD guard;
    // This return comes before the resets, so the knot, loop and found flag of the previous test
    // stay in place.
    if (!viewShowKnotsSetting()) return FALSE;
    moveStart = TRUE;
    knotFound = FALSE;
    if (viewKnotArray() == nullptr) return FALSE;
    currentKnot = 0;
    currentLoop = 0;
    const std::vector<uint32_t> sizes = loopSizes();
    const float s = rbandScale;
    const int32_t n = viewKnotCount();
    int32_t best = -1;
    float best_distance = FAR;
    for (int32_t i = 0; i < n; ++i) {
        const FLOAT_POINT k = viewKnot(i);
        // Both sides are scaled, so the tolerance stays 3 scaled units: at scale 2 a knot may lie
        // at most 1.5 away in shape coordinates.
        if (!withinPick(pt.x * s, pt.y * s, k.x * s, k.y * s)) continue;
        // Unscaled distance is enough here, since one factor for both axes does not change which
        // knot is nearest.
        const float d = distance(pt, k);
        // The strict comparison lets the lowest index win among coincident or equally distant
        // knots.
        if (d < best_distance) {
            best_distance = d;
            best = i;
        }
    }
    if (best < 0) return FALSE;
    currentKnot = best;
    // The caller's point snaps to the exact knot, in unscaled coordinates.
    pt = viewKnot(best);
    knotFound = TRUE;
    // A single loop keeps the 0 set above.
    if (sizes.size() > 1) currentLoop = loopOf(sizes, best);
    if (index_ptr != nullptr) *index_ptr = best;
    return TRUE;
}

// Unlike isKnotAt, this takes a point that is already scaled, reports the first knot in range
// rather than the nearest, counts all knots in range and leaves the current knot and loop alone.
// On failure the point and the index are not written, while the count is 0.
Boolean ANALYTIC_SHAPE::findKnotsAt(FLOAT_POINT &pt, int32_t *index_ptr, int32_t *count_ptr)
{
    *count_ptr = 0;
    if (!viewShowKnotsSetting()) return FALSE;
    const float s = rbandScale;
    const int32_t n = viewKnotCount();
    int32_t first = -1;
    for (int32_t i = 0; i < n; ++i) {
        const FLOAT_POINT k = viewKnot(i);
        if (!withinPick(pt.x, pt.y, k.x * s, k.y * s)) continue;
        if (first < 0) first = i;
        ++*count_ptr;
    }
    if (first < 0) return FALSE;
    if (index_ptr != nullptr) *index_ptr = first;
    const FLOAT_POINT k = viewKnot(first);
    // The point goes back in the scaled coordinates it came in.
    pt = FLOAT_POINT(k.x * s, k.y * s);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Knot markers

void ANALYTIC_SHAPE::loadKnotPoints(POINT_ARRAY *points, Boolean *is_complete_ptr)
{
    CALL_GUARD guard;
    points->empty();
    *is_complete_ptr = TRUE;
    const BBOX &w = windows[KNOT_WINDOW];
    if (viewKnotArray() == nullptr || !knotsShown || w.isEmpty()) return;
    const float s = knotScale;
    const int32_t n = viewKnotCount();
    // The position lives in the object, so a call after one that ran out of room carries on from
    // there instead of starting again.
    if (!knotPassStarted) {
        knotPassStarted = TRUE;
        knotPassNext = 0;
    }
    auto inside = [&w](int32_t x, int32_t y) { return w.left <= x && x <= w.right && w.top <= y && y <= w.bottom; };
    bool first = true;
    for (; knotPassNext < n; ++knotPassNext) {
        const FLOAT_POINT k = viewKnot(knotPassNext);
        const FLOAT_POINT scaled(k.x * s, k.y * s);
        // The first knot of a call always becomes the last point; later
        // ones only when they go out, and repeats are skipped.
        if (!first && scaled.x == lastOutPoint.x && scaled.y == lastOutPoint.y) continue;
        const int32_t x = truncToInt32(scaled.x), y = truncToInt32(scaled.y);
        if (first) lastOutPoint = scaled;
        if (!inside(x, y)) {
            first = false;
            continue;
        }
        Boolean ok = TRUE;
        points->append(LONG_POINT(x, y), ok);
        // The index has not advanced, so the next call begins with the knot that did not fit. As
        // the first knot of that call it skips the repeat test and cannot be lost.
        if (!ok) {
            *is_complete_ptr = FALSE;
            return;
        }
        lastOutPoint = scaled;
        first = false;
    }
    // Reached only when the knots are exhausted; the next call starts a new pass at knot 0.
    knotPassStarted = FALSE;
}

// ---------------------------------------------------------------------------
// Edits

void ANALYTIC_SHAPE::_replaceKnot(const FLOAT_POINT &old_pt, const FLOAT_POINT &new_pt)
{
    CALL_GUARD guard;
    FLOAT_POINT_ARRAY *knots = viewKnotArray();
    const int32_t n = viewKnotCount();
    for (int32_t i = 0; i < n; ++i) {
        const FLOAT_POINT k = knots->viewPoint(i);
        // The match is exact, with no tolerance, and only the first of several coincident knots is
        // moved. The number of knots stays the same, so the loop sizes need no change.
        if (k.x == old_pt.x && k.y == old_pt.y) {
            knots->setPoint(i, new_pt);
            lastEditPoint = new_pt;
            break;
        }
    }
    compBBox();
}

void ANALYTIC_SHAPE::_deleteKnot(const FLOAT_POINT &del_pt)
{
    CALL_GUARD guard;
    FLOAT_POINT_ARRAY *knots = viewKnotArray();
    const int32_t n = viewKnotCount();
    if (knots == nullptr || n == 0) return;
    // The new array is made before the search, so each early return from here on leaves the shape
    // unchanged.
    FLOAT_POINT_ARRAY *fresh = checkedNew<FLOAT_POINT_ARRAY>(W_DELETE, n - 1, FLOAT_POINT_ARRAY::newArgs());
    if (fresh == nullptr) return;
    std::vector<uint32_t> sizes = loopSizes();
    int32_t best = -1;
    float best_distance = FAR;
    for (int32_t i = 0; i < n; ++i) {
        const FLOAT_POINT k = knots->viewPoint(i);
        if (!withinPick(del_pt.x, del_pt.y, k.x, k.y)) continue;
        const float d = distance(del_pt, k);
        if (d < best_distance) {
            best_distance = d;
            best = i;
        }
    }
    if (best < 0) {
        // Nothing was in range, and the unused array still belongs to this method.
        delete fresh;
        return;
    }
    for (int32_t i = 0, j = 0; i < n; ++i)
        if (i != best) fresh->setPoint(j++, knots->viewPoint(i));
    fresh->setUsedCount(n - 1);
    // This index now names the knot that followed the deleted one, or lies one past the end if the
    // last knot went.
    currentKnot = best;
    currentLoop = 0;
    if (sizes.size() > 1) {
        currentLoop = loopOf(sizes, best);
        // Deleting the only knot of a loop passes size 0: the loop stays in the list as an empty
        // one, which the float form of _addKnotBetween skips.
        _setNumPtsOfLoop(currentLoop, sizes[size_t(currentLoop)] - 1);
    }
    replaceKnots(fresh);
}

void ANALYTIC_SHAPE::_addKnotBetween(const LONG_POINT &start_pt, const LONG_POINT &end_pt,
                                     const LONG_POINT &new_knot_pt)
{
    CALL_GUARD guard;
    FLOAT_POINT_ARRAY *knots = viewKnotArray();
    const int32_t n = viewKnotCount();
    if (knots == nullptr) return;
    // Knots are compared by their truncated coordinates, so a knot at (10.7, 5.2) matches the
    // integer point (10, 5).
    auto is = [&](int32_t i, const LONG_POINT &p) {
        const FLOAT_POINT k = knots->viewPoint(i);
        return truncToInt32(k.x) == p.x && truncToInt32(k.y) == p.y;
    };
    FLOAT_POINT inserted(float(new_knot_pt.x), float(new_knot_pt.y));
    inserted.tag = new_knot_pt.tag;
    int32_t at = -1;
    for (int32_t i = 0; i + 1 < n; ++i)
        if (is(i, start_pt) && is(i + 1, end_pt)) {
            at = i + 1;
            break;
        }
    if (at < 0 && n > 0) {
        // For a closed shape this is the segment from the last knot back to knot 0. For an open
        // one both points must match the last knot, which is how a knot is appended at its end.
        const int32_t closing_end = isClosed() ? 0 : n - 1;
        if (is(n - 1, start_pt) && is(closing_end, end_pt)) at = n;
    }
    // The knot joins the loop of the knot it follows, so that the loop
    // sizes still add up to the knots.
    const std::vector<uint32_t> sizes = loopSizes();
    // The sizes were copied before the insertion, and at - 1 has the same index before and after
    // it. With sizes {3, 2} and at = 2, knot 1 lies in loop 0, which grows to 4.
    if (insertKnotAt(at, inserted) && sizes.size() > 1) {
        const int32_t loop = loopOf(sizes, at - 1);
        _setNumPtsOfLoop(loop, sizes[size_t(loop)] + 1);
    }
}

void ANALYTIC_SHAPE::_addKnotBetween(const FLOAT_POINT &start_pt, const FLOAT_POINT &end_pt,
                                     const FLOAT_POINT &new_knot_pt)
{
    CALL_GUARD guard;
    FLOAT_POINT_ARRAY *knots = viewKnotArray();
    const int32_t n = viewKnotCount();
    if (knots == nullptr) return;
    const std::vector<uint32_t> sizes = loopSizes();
    const bool multi = sizes.size() > 1;
    auto equal = [](const FLOAT_POINT &a, const FLOAT_POINT &b) { return a.x == b.x && a.y == b.y; };

    // State of the walk: the current loop, the index of its first knot and the index just past its
    // last. Leading empty loops are skipped so that the walk starts in a loop with knots.
    int32_t loop = 0, loop_start = 0;
    int64_t loop_end = sizes.empty() ? n : int64_t(sizes[0]);
    while (multi && loop < int32_t(sizes.size()) - 1 && loop_end == 0) loop_end += sizes[size_t(++loop)];
    int32_t at = -1, inserted_loop = loop;
    for (int32_t k = 1; k <= n && at < 0; ++k) {
        // At the end of a loop the segment runs back to that loop's first knot, not on to the next
        // loop. With sizes {3, 2}, k = 3 tests knot 2 to knot 0 and k = 5 tests knot 4 to knot 3.
        const bool boundary = k == n || (multi && int64_t(k) == loop_end);
        const FLOAT_POINT next = boundary ? knots->viewPoint(loop_start) : knots->viewPoint(k);
        if (equal(knots->viewPoint(k - 1), start_pt) && equal(next, end_pt)) {
            at = k;
            inserted_loop = loop;
        }
        if (boundary && multi && k < n) {
            // Empty loops have no knots of their own: skip past them.
            do {
                // With sizes {2, 0, 3}, at k = 2 the first step reaches loop 1, whose end is still
                // 2, and the second reaches loop 2 with end 5; its first knot is then 2.
                ++loop;
                loop_end += loop < int32_t(sizes.size()) ? int64_t(sizes[size_t(loop)]) : 0;
            } while (loop < int32_t(sizes.size()) - 1 && int64_t(k) == loop_end);
            loop_start = k;
        }
    }
    // This matters only with several loops, where it joins the last knot of all to the first of
    // all; with a single loop the walk has already tested that segment.
    if (at < 0 && n > 0 && isClosed() && equal(knots->viewPoint(n - 1), start_pt) &&
        equal(knots->viewPoint(0), end_pt)) {
        // Appended after the last knot, the knot joins the last loop.
        at = n;
        inserted_loop = int32_t(sizes.size()) - 1;
    }
    // The size changes only after the knot went in, so a failed insertion leaves knots and sizes
    // as they were.
    if (insertKnotAt(at, new_knot_pt) && multi) _setNumPtsOfLoop(inserted_loop, sizes[size_t(inserted_loop)] + 1);
}

// The knots with p inserted at index at, in a new array; at -1 (no place
// found) changes nothing and makes the current knot -1.  False when nothing
// was inserted.
bool ANALYTIC_SHAPE::insertKnotAt(int32_t at, const FLOAT_POINT &p)
{
    if (at < 0) {
        currentKnot = -1;
        return false;
    }
    FLOAT_POINT_ARRAY *knots = viewKnotArray();
    const int32_t n = viewKnotCount();
    FLOAT_POINT_ARRAY *fresh = checkedNew<FLOAT_POINT_ARRAY>(W_ADD, n + 1, FLOAT_POINT_ARRAY::newArgs());
    if (fresh == nullptr) return false;
    // The old index i advances only when an old knot is copied. With n = 3 and at = 1 the result
    // is old 0, p, old 1, old 2; with at = n, p comes last and no knot past the end is read.
    for (int32_t i = 0, j = 0; j <= n; ++j) fresh->setPoint(j, j == at ? p : knots->viewPoint(i++));
    fresh->setUsedCount(n + 1);
    currentKnot = at;
    replaceKnots(fresh);
    return true;
}

// Pointers taken earlier from viewKnotArray are invalid after this call. The box comes last
// because it must be computed from the new knots.
void ANALYTIC_SHAPE::replaceKnots(FLOAT_POINT_ARRAY *fresh)
{
    FLOAT_POINT_ARRAY *old = viewKnotArray();
    setKnotArray(fresh);
    delete old;
    compBBox();
}

// ---------------------------------------------------------------------------
// The angle table

float ANALYTIC_SHAPE::pseudoAngle(const FLOAT_POINT &a, const FLOAT_POINT &b)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float eps = 1.1920929e-7f;
    float t = 0.0f;
    // Coincident points keep t at 0, which avoids dividing zero by zero.
    if (std::fabs(dx) >= eps || std::fabs(dy) >= eps) t = dy / (std::fabs(dx) + std::fabs(dy));
    // Here t lies in [-1, 1] and is unfolded into quarter turns from 0 to 4: (-1, 1) goes from 0.5
    // to 1.5, or 135 degrees, and (1, -1) from -0.5 to 3.5, or 315 degrees.
    if (dx < 0.0f)
        t = 2.0f - t;
    else if (dy < 0.0f)
        t = t + 4.0f;
    return t * 90.0f;
}

void ANALYTIC_SHAPE::initForIntersection(const LONG_POINT &anchor_pt)
{
    CALL_GUARD guard;
    const int32_t n = viewKnotCount();
    // The storage is reused while the knot count stays the same; the entries are still refilled on
    // each call, since the anchor or the knots may have moved.
    if (tableCount != n || angleTable.empty()) {
        angleTable.clear();
        tableCount = -1;
        try {
            // Two extra entries hold the bounds before and after the sorted knots, which occupy 1
            // to n.
            angleTable.assign(size_t(n) + 2, ANGLE_ENTRY{0, 0});
        } catch (const std::bad_alloc &) {
            reportOutOfMemory("ANALYTIC_SHAPE::initForIntersection( const LONG_POINT& anchor_pt )");
            return;
        }
        tableCount = n;
    }
    const FLOAT_POINT anchor(float(anchor_pt.x), float(anchor_pt.y));
    for (int32_t i = 0; i < n; ++i) {
        // Keys are whole thousandths of a degree, so a full turn is 360000.
        const float key = pseudoAngle(anchor, viewKnot(i)) * 1000.0f;
        angleTable[size_t(i) + 1] = ANGLE_ENTRY{i, truncToInt32(key)};
    }
    if (n == 0) {
        direction = 1;
        angleTable[0] = ANGLE_ENTRY{0, 0};
        angleTable[1] = ANGLE_ENTRY{0, 360000};
        return;
    }
    // The turning sense is taken from the first key and the first later key that differs from it,
    // so knots in the same direction as knot 0 do not decide it.
    const int32_t e = angleTable[1].key;
    int32_t f = n == 1 ? 0 : angleTable[size_t(n)].key;
    for (int32_t i = 2; i <= n; ++i)
        if (angleTable[size_t(i)].key != e) {
            f = angleTable[size_t(i)].key;
            break;
        }
    // A jump of more than half a turn means the step crossed the zero direction, which reverses
    // the plain comparison. From 350000 to 10000 the keys fall, but the direction is 1 (rising);
    // from 90000 to 45000 it is 0 (falling).
    const bool g = std::abs(e - f) > 180000;
    direction = int16_t(e >= f ? g : !g);
    // Adjacent exchanges until nothing moves: equal keys keep their order.
    bool swapped = true;
    while (swapped) {
        swapped = false;
        for (int32_t i = 1; i < n; ++i) {
            ANGLE_ENTRY &a = angleTable[size_t(i)], &b = angleTable[size_t(i) + 1];
            // Direction 1 sorts ascending and 0 descending. The strict comparisons are also what
            // lets the loop end when keys are equal.
            const bool out_of_order = direction == 1 ? a.key > b.key : a.key < b.key;
            if (out_of_order) {
                std::swap(a, b);
                swapped = true;
            }
        }
    }
    // Read after sorting, because the last place may now hold another knot. Both bounds carry this
    // vertex, with keys 0 and 360000 in sorting order, so the table spans the whole turn.
    const int32_t last_vertex = angleTable[size_t(n)].vertex;
    angleTable[0] = ANGLE_ENTRY{last_vertex, direction == 1 ? 0 : 360000};
    angleTable[size_t(n) + 1] = ANGLE_ENTRY{last_vertex, direction == 1 ? 360000 : 0};
}
