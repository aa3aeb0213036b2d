/*
 * Intersects, draws, exports, edits and hit-tests an outline of straight segments in one or more
 * loops. The rubber band and the point path are handed out in slices: the opener clears a window's
 * idle flag, and static counters shared by all shapes of the class keep the place between calls,
 * so one walk of a kind must end before another starts. With a band layer, adding or deleting a
 * knot is played first on a small window of neighbouring knots, then made on the full array.
 * segmentEnds() keeps loops apart for the point path and the hit test, and compBBox() also drops
 * the cached segment blocks.
 */
#include "geometry/polystr.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <cstdio>
#include <limits>
#include <memory>

#include "foundation/byte_fields.h"
#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "kernels/float_guard.h"
#include "foundation/persd_array.h"
#include "geometry/float_point_array.h"
#include "geometry/line.h"
#include "geometry/point_array.h"
#include "geometry/shape_services.h"
#include "geometry/strline.h"

int32_t POLYSTR::bandNext = 0;
Boolean POLYSTR::bandCompleted = FALSE;
int32_t POLYSTR::psNext = 0;
int32_t POLYSTR::pathSegment = 0;
int32_t POLYSTR::pathLastSegment = 0;
Boolean POLYSTR::pathCompleted = FALSE;
Boolean POLYSTR::pathResuming = FALSE;

namespace {
// The class's walker of the point path: one walk at a time.  A new walk
// gets a fresh walker, so that a walk abandoned part way leaves nothing
// pending for the next.
std::unique_ptr<STRLINE> &walkerSlot()
{
    static std::unique_ptr<STRLINE> walker(new STRLINE());
    return walker;
}
STRLINE &pathWalker() { return *walkerSlot(); }
} // namespace

namespace {

const char W_POLYSTR_EDITING[] = "POLYSTR::_initForEditing( )";


// The pseudo-angle key of a direction, 0 to 359999.
int32_t directionKey(int32_t dx, int32_t dy)
{
    // Stands in for the angle without trigonometry: d runs from 0 to 4 around the circle, one unit
    // per quadrant, and grows with the true angle. (1, 0) gives 0, (1, 1) gives 45000, (0, 1)
    // gives 90000, (-1, 0) gives 180000 and (0, -1) gives 270000. The 64-bit abs keeps the most
    // negative int32_t from overflowing.
    if (dx == 0 && dy == 0) return 0;
    float d = float(dy) / float(std::abs(int64_t(dx)) + std::abs(int64_t(dy)));
    if (dx < 0)
        d = 2.0f - d;
    else if (dy < 0)
        d = d + 4.0f;
    const int32_t key = truncToInt32(d * 90000.0f);
    // A tiny negative dy can round d up to 4.0, which would give 360000, so the key is held to the
    // top of its range.
    return key > 359999 ? 359999 : key;
}

} // namespace

// ---------------------------------------------------------------------------
// Construction

void POLYSTR::setUp(bool with_points)
{
    typeCode = SHAPE_CODE_POLYSTR;
    if (errorPending()) return;
    if (with_points && file == nullptr) compBBox();
    if (file != nullptr) upgradeLevel(POLYSTR_LEVEL_TYPE, ANALYTIC_SHAPE_BODY_BYTES, ANALYTIC_SHAPE_REF_SLOTS);
}

POLYSTR::POLYSTR(const ImplConstr &args) : ANALYTIC_SHAPE(args) { setUp(false); }

POLYSTR::POLYSTR(Boolean closed, const LONG_POINT *points, int32_t count, const ImplConstr &args)
    : ANALYTIC_SHAPE(closed, points, count, args)
{
    setUp(true);
}

POLYSTR::POLYSTR(Boolean closed, const FLOAT_POINT *points, int32_t count, const ImplConstr &args)
    : ANALYTIC_SHAPE(closed, points, count, args)
{
    setUp(true);
}

POLYSTR::POLYSTR(Boolean closed, FLOAT_POINT **point_pointers, int32_t count, const ImplConstr &args)
    : ANALYTIC_SHAPE(closed, point_pointers, count, args)
{
    setUp(true);
}

POLYSTR::~POLYSTR()
{
    delete editingWindow;
    editingWindow = nullptr;
    freeInteriorPass();
}

// ---------------------------------------------------------------------------
// The axis-aligned box test

Boolean POLYSTR::isAxisAlignedBox()
{
    const int32_t n = viewKnotCount();
    // Each edge, the closing one included, must run within 0.1 degree of an axis; fabs folds -90
    // onto 90. From (0, 0) to (100, 0.1) is about 0.06 degree and passes, to (100, 1) is about
    // 0.57 and fails. The negated test also turns a NaN angle into FALSE.
    if (n <= 3) return FALSE;
    for (int32_t i = 0; i < n; ++i) {
        const FLOAT_POINT a = viewKnot(i), b = viewKnot((i + 1) % n);
        const double angle = std::fabs(std::atan2(double(b.y - a.y), double(b.x - a.x))) * 180.0 / M_PI;
        if (!(angle <= 0.1 || std::fabs(angle - 90.0) <= 0.1 || std::fabs(angle - 180.0) <= 0.1)) return FALSE;
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// Ray intersection

void POLYSTR::initForIntersection(const LONG_POINT &anchor_pt)
{
    CALL_GUARD guard;
    ANALYTIC_SHAPE::initForIntersection(anchor_pt);
    if (errorPending()) return;
    // An axis-aligned outline is answered from its box alone. boxSlope is height over width, the
    // slope of the diagonal: a box 40 wide and 20 high gives 0.5, and zero width gives infinity,
    // so that no ray counts as steeper.
    if (isAxisAlignedBox()) {
        BBOX box;
        viewBBox(box);
        if (box.isEmpty()) return;
        boxMode = TRUE;
        boxLeft = box.left;
        boxTop = box.top;
        boxRight = box.right;
        boxBottom = box.bottom;
        boxSlope = boxLeft != boxRight ? std::fabs(float(boxTop - boxBottom) / float(boxLeft - boxRight))
                                       : std::numeric_limits<float>::infinity();
        return;
    }
    boxMode = FALSE;
    knotCount = viewKnotCount();
}

void POLYSTR::viewIntersection(const LONG_POINT &start, const LONG_POINT &end, FLOAT_POINT &hit,
                               Boolean &is_intersecting)
{
    CALL_GUARD guard;
    is_intersecting = FALSE;
    const int32_t dx = end.x - start.x, dy = end.y - start.y;
    if (boxMode) {
        if (dx == 0 && dy == 0) {
            hit.x = float((boxRight - boxLeft + 1) / 2);
            return;
        }
        // A ray along an axis meets the side it points at.
        if (dx == 0) {
            hit = FLOAT_POINT(float(start.x), float(dy < 0 ? boxTop : boxBottom));
            is_intersecting = TRUE;
            return;
        }
        if (dy == 0) {
            hit = FLOAT_POINT(float(dx < 0 ? boxLeft : boxRight), float(start.y));
            is_intersecting = TRUE;
            return;
        }
        // A ray steeper than the diagonal meets top or bottom, a flatter one left or right, which
        // suits a ray from the middle of the box. For left 0, top 0, right 40, bottom 20 and start
        // (20, 10), direction (4, 1) has g 0.25 against 0.5, so xs is 40 and y is 20 * 1 / 4 + 10
        // = 15. The product is formed in 64 bits, since two large int32_t factors would not fit in
        // 32.
        const float g = std::fabs(float(dy) / float(dx));
        const bool near_side = (g > boxSlope && dy < 0) || (g <= boxSlope && dx < 0);
        if (g > boxSlope) {
            const int32_t ys = near_side ? boxTop : boxBottom;
            hit = FLOAT_POINT(float(int64_t(ys - start.y) * dx / dy + start.x), float(ys));
        } else {
            const int32_t xs = near_side ? boxLeft : boxRight;
            hit = FLOAT_POINT(float(xs), float(int64_t(xs - start.x) * dy / dx + start.y));
        }
        is_intersecting = TRUE;
        return;
    }

    const std::vector<ANGLE_ENTRY> &table = viewAngleTable();
    // The table must hold two entries more than the shape has knots; any other size means it does
    // not match the present knots, and its vertices could index outside them.
    const int32_t n = int32_t(table.size()) - 2;
    if (n < 1 || n != viewKnotCount()) {
        reportError(ERR_POLYSTR_NO_STRLINE, "Intersecting strline not found",
                    "POLYSTR::viewIntersection( const LONG_POINT&, const LONG_POINT&, FLOAT_POINT&, Boolean& )");
        return;
    }
    // The table runs with the outline: ascending keys when the angles grow
    // along it, descending when they shrink.
    const int32_t key = directionKey(dx, dy);
    const bool ascending = viewDirection() == 1;
    int32_t found = -1;
    for (int32_t pos = 0; pos < n + 2; ++pos) {
        const int32_t k = table[size_t(pos)].key;
        if (ascending ? k >= key : k <= key) {
            found = pos;
            break;
        }
    }
    if (found < 0) {
        reportError(ERR_POLYSTR_NO_STRLINE, "Intersecting strline not found",
                    "POLYSTR::viewIntersection( const LONG_POINT&, const LONG_POINT&, FLOAT_POINT&, Boolean& )");
        return;
    }
    // The search stopped at the first entry at or past the ray's key, so the edge crossed starts
    // at the vertex of the entry before it. A match at position 0 has none before it and uses
    // entry 0 itself.
    const int32_t b = table[size_t(found > 0 ? found - 1 : 0)].vertex;
    const int32_t b_next = b + 1 < n ? b + 1 : b + 1 - n;
    const FLOAT_POINT p1 = viewKnot(b), p2 = viewKnot(b_next);
    const float x1 = float(truncToInt32(p1.x)), y1 = float(truncToInt32(p1.y));
    const float x2 = float(truncToInt32(p2.x)), y2 = float(truncToInt32(p2.y));
    const FLOAT_POINT first(x1, y1);
    // The edge becomes y = slope * x + intercept; a vertical one has no such form and is flagged
    // instead. An edge whose ends truncate to the same point counts as horizontal, which avoids
    // dividing by zero.
    const bool edge_vertical = y2 != y1 && x2 == x1;
    const float slope = y2 == y1 ? 0.0f : (edge_vertical ? 0.0f : (y2 - y1) / (x2 - x1));
    const float intercept = y2 == y1 ? y1 : (edge_vertical ? 0.0f : y1 - slope * x1);
    if (dx == 0 && dy == 0) {
        hit = first;
        is_intersecting = TRUE;
        return;
    }
    // The ray is y = t * x + u. For an edge on y = 10 and a ray from (0, 0) towards (2, 1), t is
    // 0.5 and u is 0, so x = (10 - 0) / (0.5 - 0) = 20 and y = 10. Slopes closer than 0.01 count
    // as parallel: on the same line the edge's first end is the hit, otherwise is_intersecting
    // stays FALSE.
    if (dx != 0) {
        const float t = float(dy) / float(dx);
        const float u = float(start.y) - float(start.x) * t;
        if (edge_vertical) {
            hit = FLOAT_POINT(x1, x1 * t + u);
        } else if (std::fabs(t - slope) >= 0.01f) {
            const float x = (intercept - u) / (t - slope);
            hit = FLOAT_POINT(x, x * t + u);
        } else if (std::fabs(u - intercept) < 0.01f) {
            hit = first;
        } else {
            return;
        }
    } else if (!edge_vertical) {
        hit = FLOAT_POINT(float(start.x), intercept + slope * float(start.x));
    } else if (x1 == float(start.x)) {
        hit = first;
    } else {
        return;
    }
    is_intersecting = TRUE;
}

// ---------------------------------------------------------------------------
// The rubber band

void POLYSTR::loadRubberBand(POINT_ARRAY *points, Boolean *is_interconnected_ptr, Boolean *is_complete_ptr)
{
    CALL_GUARD guard;
    points->empty();
    *is_complete_ptr = TRUE;
    if (viewKnotArray() == nullptr || !bandEnabled) return;
    const int32_t n = viewKnotCount();
    // The walk's started flag is window 3's idle flag, which the opener
    // clears.
    if (!windowIdle[RBAND_WINDOW]) {
        if (n == 0) return;
        bandNext = 0;
        bandCompleted = FALSE;
        windowIdle[RBAND_WINDOW] = TRUE;
    } else if (bandCompleted) {
        reportError(ERR_POLYSTR_BAND_INIT, "loadRubberBand(...) has not been initialized",
                    "POLYSTR::loadRubberBand( POINT_ARRAY *, Boolean *, Boolean * )");
        return;
    }
    *is_interconnected_ptr = TRUE;
    const float s = rbandScale;
    // When the caller's array takes no more, put() returns false and bandNext stays on the refused
    // knot, so the next call offers it again.
    auto put = [&](int32_t i) {
        const FLOAT_POINT k = viewKnot(i);
        LONG_POINT p(truncToInt32(k.x * s), truncToInt32(k.y * s));
        p.tag = k.tag;
        Boolean ok = TRUE;
        points->append(p, ok);
        return ok != 0;
    };
    for (; bandNext < n; ++bandNext) {
        if (!put(bandNext)) {
            *is_complete_ptr = FALSE;
            bandCompleted = FALSE;
            return;
        }
    }
    // A closed outline repeats its first knot, so four knots give five points. bandNext stays at n
    // until that point is stored, which lets a refused closing point be retried, and then moves to
    // n + 1.
    if (bandNext == n && isClosed() && n > 2) {
        if (!put(0)) {
            *is_complete_ptr = FALSE;
            bandCompleted = FALSE;
            return;
        }
        ++bandNext;
    }
    bandCompleted = TRUE;
}

// ---------------------------------------------------------------------------
// PostScript path

void POLYSTR::loadPSPathStart(char *buffer, int32_t *more)
{
    // *more says whether buffer received text. For a closed triangle the calls yield one moveto,
    // two linetos and a closepath, and the call after that clears *more.
    if (viewKnotCount() > 0) {
        const FLOAT_POINT k = viewKnot(0);
        std::sprintf(buffer, "%f %f moveto\n", double(k.x), double(k.y));
        *more = 1;
        psNext = 1;
    } else {
        *more = 0;
        psNext = 0;
    }
}

// Whether knot `index` (past the first) is the first of a loop.
bool POLYSTR::startsLoop(int32_t index)
{
    // Follows the running total of the loop sizes and stops once it passes index. With loops of 4
    // and 3 knots, index 4 starts the second loop, while index 5 is passed by the total 7 and
    // gives false.
    int64_t start = 0;
    for (uint32_t size : loopSizes()) {
        start += size;
        if (start == index)
            return true;
        if (start > index)
            return false;
    }
    return false;
}

void POLYSTR::loadPSPathNext(char *buffer, int32_t *more)
{
    const int32_t n = viewKnotCount();
    if (psNext < n) {
        const FLOAT_POINT k = viewKnot(psNext);
        if (startsLoop(psNext)) {
            // Each loop is a subpath of its own (a glyph's holes are not
            // joined to its outside by an edge).
            std::sprintf(buffer, "%s%f %f moveto\n", isClosed() ? "closepath\n" : "", double(k.x), double(k.y));
        } else {
            std::sprintf(buffer, "%f %f lineto\n", double(k.x), double(k.y));
        }
    } else if (psNext == n && isClosed()) {
        std::sprintf(buffer, "closepath\n");
    } else {
        *more = 0;
        return;
    }
    *more = 1;
    ++psNext;
}

// ---------------------------------------------------------------------------
// Loop list

void POLYSTR::loadLoopList(SHAPE_LOOPS *list)
{
    CALL_GUARD guard;
    FLOAT_POINT_ARRAY *knots = viewKnotArray();
    const int32_t n = viewKnotCount();
    if (knots == nullptr || n <= 2) return;
    const std::vector<uint32_t> sizes = loopSizes();
    int64_t start = 0;
    for (uint32_t size : sizes) {
        // A size that would run past the last knot ends the list, so that no loop refers beyond
        // the array.
        if (start + int64_t(size) > n) break;
        list->addLoop(int32_t(start), int32_t(size), knots);
        if (errorPending()) return;
        start += size;
    }
}

// ---------------------------------------------------------------------------
// Knot editing

BBOX POLYSTR::truncatedBox()
{
    BBOX box;
    viewBBox(box);
    return box;
}

void POLYSTR::_initForEditing()
{
    CALL_GUARD guard;
    const int32_t n = viewKnotCount();
    knotCount = n;
    // The window is the knot with its two neighbours, or just two knots at either end of an open
    // outline. An index out of range is brought to the nearest knot; with no knots k can be -1,
    // which is why the function returns before reading any.
    const int32_t k = currentKnot < 0 ? 0 : (currentKnot >= n ? n - 1 : currentKnot);
    int32_t w;
    if (n <= 2)
        w = n;
    else if (isClosed())
        w = 3;
    else
        w = (k == 0 || k == n - 1) ? 2 : 3;
    if (editingWindow != nullptr && editingWindow->viewMemberCount() != w) {
        delete editingWindow;
        editingWindow = nullptr;
    }
    if (editingWindow == nullptr) {
        editingWindow = checkedNew<FLOAT_POINT_ARRAY>(W_POLYSTR_EDITING, w, FLOAT_POINT_ARRAY::newArgs());
        if (editingWindow == nullptr) return;
    }
    if (n == 0) return;
    if (w == 1) {
        editingWindow->setPoint(0, viewKnot(0));
    } else if (w == 2) {
        if (k == 0) {
            editingWindow->setPoint(0, viewKnot(0));
            editingWindow->setPoint(1, viewKnot(1));
        } else {
            editingWindow->setPoint(0, viewKnot(k - 1));
            editingWindow->setPoint(1, viewKnot(k));
        }
    } else {
        // The loop that holds the knot gives its neighbours.
        const std::vector<uint32_t> sizes = loopSizes();
        int64_t loop_start = 0, loop_end = n;
        for (uint32_t size : sizes) {
            if (int64_t(k) < loop_start + int64_t(size)) {
                loop_end = loop_start + size;
                break;
            }
            loop_start += size;
        }
        // The neighbours wrap within the loop, not within the whole array. With loops of 4 and 3
        // knots and k = 4, the loop runs from 4 up to 7, so the previous knot is 6 and the next is
        // 5.
        const int32_t prev = k == loop_start ? int32_t(loop_end - 1) : k - 1;
        const int32_t next = k == loop_end - 1 ? int32_t(loop_start) : k + 1;
        editingWindow->setPoint(0, viewKnot(prev));
        editingWindow->setPoint(1, viewKnot(k));
        editingWindow->setPoint(2, viewKnot(next));
    }
    editingWindow->setUsedCount(w);
}

void POLYSTR::moveKnotTo(const FLOAT_POINT &new_pt, BBOX &damage)
{
    CALL_GUARD guard;
    knotMoving = TRUE;
    if (currentKnot < 0 || currentKnot >= viewKnotCount()) return;
    const FLOAT_POINT old_pt = viewKnot(currentKnot);
    // moveStart marks the first step of a move: the window and editingBox, the box before anything
    // moved, are taken afresh. Later steps keep them until the flag is set again.
    if (moveStart) {
        _initForEditing();
        if (errorPending()) return;
        moveStart = FALSE;
        compBBox();
        editingBox = truncatedBox();
    }
    compBBox();
    // The damage is the box before the change, so it must be read ahead of _replaceKnot(); the
    // layer is updated once on each side of the change.
    damage = truncatedBox();
    updateOnLayer();
    if (errorPending()) return;
    _replaceKnot(old_pt, new_pt);
    if (errorPending()) return;
    compBBox();
    updateOnLayer();
}

void POLYSTR::compKnotMoveDamage(const FLOAT_POINT &, BBOX &damage)
{
    if (!knotMoving || editingWindow == nullptr) return;
    // The area joins the box from the start of the move with the present one and grows it by 3
    // over the band scale, rounded up: 6 on each side at scale 0.5. Setting moveStart makes the
    // next moveKnotTo() take a new window and starting box.
    damage = editingBox;
    compBBox();
    const BBOX box = truncatedBox();
    if (damage.isEmpty())
        damage = box;
    else if (!box.isEmpty())
        damage = BBOX(std::min(damage.top, box.top), std::min(damage.left, box.left), std::max(damage.right, box.right),
                      std::max(damage.bottom, box.bottom));
    const float s = rbandScale;
    const int32_t g = s > 0.0f ? truncToInt32(std::ceil(3.0f / s)) : 3;
    damage = BBOX(damage.top - g, damage.left - g, damage.right + g, damage.bottom + g);
    moveStart = TRUE;
}

template <class EDIT>
void POLYSTR::editOnWindow(BBOX &damage, int32_t open_above, EDIT edit)
{
    // Runs the edit on the small window in place of the whole shape, so that the layer is updated
    // with only the knots near the change. The window takes the knot array's slot, the edit works
    // through the ordinary knot methods, and whatever was swapped is then put back; the callers
    // repeat the edit on the real knots.
    _initForEditing();
    if (errorPending() || editingWindow == nullptr) return;
    FLOAT_POINT_ARRAY *knots = viewKnotArray();
    const Boolean closed = body[analytic_body::CLOSED];
    const uint32_t loops = viewStoredLoopCount();
    PERSD_ARRAY *sizes = viewLoopSizes();
    const bool multi = loops > 1;
    const int32_t knot_count = viewKnotCount();
    const int32_t current = currentKnot;

    // A window cut from a longer outline must be open, or its two ends would be joined by an edge
    // the shape does not have. Deleting passes 3 and adding passes 2: a closed triangle stays
    // closed for a deletion, the window then being the whole outline, but is opened for an
    // addition.
    if (knot_count > open_above) body[analytic_body::CLOSED] = 0;
    setKnotArray(editingWindow);
    if (multi) {
        setStoredLoopCount(0);
        setLoopSizes(nullptr);
    }
    compBBox();
    damage = truncatedBox();
    editingBox = damage;
    updateOnLayer();
    if (!errorPending()) {
        edit();
        // The edit replaced the window's array: that one is the window now.
        editingWindow = viewKnotArray();
        if (!errorPending()) {
            compBBox();
            updateOnLayer();
        }
    } else {
        editingWindow = viewKnotArray();
    }
    NESTED_LEVEL restore;
    // Nothing returns between the swap and this point, so the shape gets its own state back even
    // after an error in the edit. It must be complete before compBBox(), which has to measure the
    // real knots.
    setKnotArray(knots);
    body[analytic_body::CLOSED] = closed;
    if (multi) {
        setStoredLoopCount(loops);
        setLoopSizes(sizes);
    }
    currentKnot = current;
    compBBox();
}

void POLYSTR::deleteKnot(const FLOAT_POINT &knot_pt, BBOX &damage, const Boolean)
{
    CALL_GUARD guard;
    knotMoving = FALSE;
    if (rbandLayer != nullptr) {
        // Without a band layer this step is left out and damage stays as the caller set it. With
        // one, an error in the window edit keeps the real knots from being touched.
        editOnWindow(damage, 3, [&]() { _deleteKnot(knot_pt); });
        if (errorPending()) return;
    }
    _deleteKnot(knot_pt);
}

void POLYSTR::addKnotBetween(const FLOAT_POINT &start_pt, const FLOAT_POINT &end_pt, const FLOAT_POINT &new_knot_pt,
                             BBOX &damage)
{
    CALL_GUARD guard;
    knotMoving = FALSE;
    if (rbandLayer != nullptr) {
        // The window is changed by this edit, so the next moveKnotTo() has to build a new one.
        moveStart = TRUE;
        editOnWindow(damage, 2, [&]() { _addKnotBetween(start_pt, end_pt, new_knot_pt); });
        if (errorPending()) return;
    }
    _addKnotBetween(start_pt, end_pt, new_knot_pt);
}

void POLYSTR::addKnotBetween(const LONG_POINT &start_pt, const LONG_POINT &end_pt, const LONG_POINT &new_knot_pt,
                             BBOX &damage)
{
    CALL_GUARD guard;
    knotMoving = FALSE;
    if (rbandLayer != nullptr) {
        moveStart = TRUE;
        // The window is one loop: the shape's loop sizes stay out of its edit.
        editOnWindow(damage, 2, [&]() { _addKnotBetween(start_pt, end_pt, new_knot_pt); });
        if (errorPending()) return;
    }
    _addKnotBetween(start_pt, end_pt, new_knot_pt);
}

// ---------------------------------------------------------------------------
// Point path

void POLYSTR::segmentEnds(int32_t i, const std::vector<uint32_t> &sizes, int32_t &end, int32_t &next_start)
{
    // end closes segment i, and next_start is where segment i + 1 begins; they differ only at the
    // end of a loop when there are several. With loops of 4 and 3 knots, i = 1 gives 2 and 2, i =
    // 3 gives 0 and 4, and i = 6 gives 4 and 0. Callers must have set knotCount, and not to zero,
    // because of the modulo.
    const int32_t n = knotCount;
    end = (i + 1) % n;
    next_start = end;
    if (sizes.size() <= 1) return;
    int64_t loop_start = 0;
    for (uint32_t size : sizes) {
        const int64_t loop_end = loop_start + size;
        if (int64_t(i) < loop_end) {
            if (int64_t(i) == loop_end - 1) {
                end = int32_t(loop_start);
                next_start = int32_t(loop_end < n ? loop_end : 0);
            }
            return;
        }
        loop_start = loop_end;
    }
}

// The line walker's own test of a segment lying outside its box: both
// truncated ends beyond the same side.
bool POLYSTR::segmentMissesWindow(const FLOAT_POINT &a, const FLOAT_POINT &b, const BBOX &window)
{
    // A diagonal that passes outside a corner is not wholly beyond one side, so it does not count
    // as a miss and is left to the walker.
    const int32_t x1 = lineTrunc(a.x), x2 = lineTrunc(b.x);
    if ((x1 < window.left && x2 < window.left) || (x1 > window.right && x2 > window.right)) return true;
    const int32_t y1 = lineTrunc(a.y), y2 = lineTrunc(b.y);
    return (y1 < window.top && y2 < window.top) || (y1 > window.bottom && y2 > window.bottom);
}

// The walk over a run of segments that lay no point in the window, for a
// shape of one loop: what the main walk does with each of them (the
// spacing carried on, the previous point moved) without asking the walker.
// A long stroke is walked again for every tile it is painted through, and
// most of its segments miss any one tile.  Stops at the first segment that
// may touch the window, and before the last one, which the walker always
// sees.
void POLYSTR::holdKnots(Boolean held)
{
    knotsHeld = held;
    // A new hold may follow edits of the knots in place: what was learnt
    // of them is made again.
    blockKnots = nullptr;
    blockKnotCount = -1;
    if (!held) {
        segmentBlocks.clear();
        segmentBlocks.shrink_to_fit();
    }
}

void POLYSTR::compBBox()
{
    // A knot changed in place leaves the array pointer and the count as they were, so the cache
    // cannot notice it by itself. The edits here compute the box after a change, which makes this
    // the place to drop the blocks.
    blockKnots = nullptr;
    blockKnotCount = -1;
    ANALYTIC_SHAPE::compBBox();
}

bool POLYSTR::segmentBlocksFor(const FLOAT_POINT_ARRAY *knots, int32_t spacing)
{
    if (!knotsHeld)
        return false;
    if (blockKnots == knots && blockKnotCount == knotCount && blockSpacing == spacing)
        return true;
    segmentBlocks.clear();
    // Whole blocks only: block b needs knot (b + 1) x SKIP_BLOCK.
    const int32_t blocks = knotCount > 0 ? (knotCount - 1) / SKIP_BLOCK : 0;
    try {
        segmentBlocks.resize(size_t(blocks));
    } catch (const std::bad_alloc &) {
        segmentBlocks.clear();
        return false;
    }
    for (int32_t b = 0; b < blocks; ++b) {
        const int32_t first = b * SKIP_BLOCK;
        const FLOAT_POINT p = knots->viewPoint(first);
        SEGMENT_BLOCK box{lineTrunc(p.x), lineTrunc(p.x), lineTrunc(p.y), lineTrunc(p.y), 0};
        for (int32_t k = first + 1; k <= first + SKIP_BLOCK; ++k) {
            const FLOAT_POINT q = knots->viewPoint(k);
            // slotCount adds up the slots of the block's segments, so that passing over the block
            // moves pathOrdinal as far as walking it would.
            box.slotCount += STRLINE::pointSlots(knots->viewPoint(k - 1), q, spacing);
            const int32_t x = lineTrunc(q.x), y = lineTrunc(q.y);
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y);
        }
        segmentBlocks[size_t(b)] = box;
    }
    blockKnots = knots;
    blockKnotCount = knotCount;
    blockSpacing = spacing;
    return true;
}

void POLYSTR::passOverBlock(const FLOAT_POINT_ARRAY *knots)
{
    const int32_t first = pathSegment;
    if (!constructionFlag) {
        // The spacing carried on over every segment, and the source point
        // left where the last reset of the travelled distance put it.
        float travelled = travelledDistance;
        const float spacing = spacingDistance;
        int32_t lastReset = -1;
        // The distance is replayed step by step, since each segment either adds the spacing or
        // drops the whole part. From 0.9 with spacing 0.5 it goes to 1.4, 0.4, 0.9. Only the last
        // drop decides srcPoint.
        for (int32_t k = first; k < first + SKIP_BLOCK; ++k) {
            if (travelled >= 1.001f) {
                travelled -= std::floor(travelled);
                lastReset = k;
            } else {
                travelled += spacing;
            }
        }
        travelledDistance = travelled;
        if (lastReset >= 0) {
            // At the block's first knot previousPoint is used, as its tag may have been set to the
            // path ordinal, which the stored knot does not carry.
            const FLOAT_POINT from = lastReset == first ? previousPoint : knots->viewPoint(lastReset);
            srcPoint = LONG_POINT(int32_t(from.x), int32_t(from.y));
            srcPoint.tag = from.tag;
        }
    }
    pathOrdinal += segmentBlocks[size_t(first / SKIP_BLOCK)].slotCount;
    pathSegment = first + SKIP_BLOCK;
    previousPoint = knots->viewPoint(pathSegment);
}

void POLYSTR::skipSegmentsOutside(const FLOAT_POINT_ARRAY *knots, const BBOX &window, int32_t spacing)
{
    const bool blocks = segmentBlocksFor(knots, spacing);
    int32_t x1 = lineTrunc(previousPoint.x), y1 = lineTrunc(previousPoint.y);
    while (pathSegment < pathLastSegment) {
        // A whole block to one side of the window, starting from its first
        // knot, is passed over at once.
        if (blocks && pathSegment % SKIP_BLOCK == 0 && pathSegment + SKIP_BLOCK <= pathLastSegment) {
            const SEGMENT_BLOCK &box = segmentBlocks[size_t(pathSegment / SKIP_BLOCK)];
            if (box.right < window.left || box.left > window.right || box.bottom < window.top ||
                box.top > window.bottom) {
                const FLOAT_POINT start = knots->viewPoint(pathSegment);
                if (start.x == previousPoint.x && start.y == previousPoint.y) {
                    passOverBlock(knots);
                    x1 = lineTrunc(previousPoint.x);
                    y1 = lineTrunc(previousPoint.y);
                    continue;
                }
            }
        }
        // Short of the last segment, the end is the next knot.
        const FLOAT_POINT end_point = knots->viewPoint(pathSegment + 1);
        const int32_t x2 = lineTrunc(end_point.x), y2 = lineTrunc(end_point.y);
        const bool misses = (x1 < window.left && x2 < window.left) || (x1 > window.right && x2 > window.right) ||
                            (y1 < window.top && y2 < window.top) || (y1 > window.bottom && y2 > window.bottom);
        if (!misses)
            return;
        pathOrdinal += STRLINE::pointSlots(previousPoint, end_point, spacing);
        // This is the same distance step as in loadPointPath(); if the two differed, the spacing
        // along the stroke would depend on which window is being painted.
        if (!constructionFlag) {
            if (travelledDistance >= 1.001f) {
                travelledDistance -= std::floor(travelledDistance);
                srcPoint = LONG_POINT(int32_t(previousPoint.x), int32_t(previousPoint.y));
                srcPoint.tag = previousPoint.tag;
            } else {
                travelledDistance += spacingDistance;
            }
        }
        previousPoint = end_point;
        x1 = x2;
        y1 = y2;
        ++pathSegment;
    }
}

void POLYSTR::loadPointPath(POINT_ARRAY *points, Boolean *is_complete_ptr)
{
    CALL_GUARD guard;
    points->empty();
    *is_complete_ptr = TRUE;
    const BBOX &window = windows[DISPLAY_WINDOW];
    if (viewKnotArray() == nullptr || window.isEmpty()) return;
    // 2147483520 is the largest float below 2 to the 31st, so a larger interval becomes INT32_MAX
    // instead of overflowing the conversion.
    const int32_t spacing = ptInterval >= 2147483520.0f ? INT32_MAX : int32_t(ptInterval);
    // The walk's started flag is window 1's idle flag, which the opener
    // clears.
    if (!windowIdle[DISPLAY_WINDOW]) {
        knotCount = viewKnotCount();
        if (!constructionFlag) pathOrdinal = firstPathOrdinal(spacing);
        if (knotCount == 0) return;
        windowIdle[DISPLAY_WINDOW] = TRUE;
        pathCompleted = FALSE;
        walkerSlot().reset(new STRLINE());
        pathResuming = FALSE;
        previousPoint = viewKnot(0);
        pathSegment = 0;
        // An open outline of 5 knots has segments 0 to 3, a closed one 0 to 4, the last leading
        // back to the first knot. A closed outline of two knots keeps only segment 0.
        if (isClosed())
            pathLastSegment = knotCount < 3 ? 0 : knotCount - 1;
        else
            pathLastSegment = knotCount < 2 ? 0 : knotCount - 2;
        if (!isClosed() && !viewOutlineFlag() && pathBeginsAtFirstKnot()) {
            const FLOAT_POINT k = previousPoint;
            LONG_POINT first(int32_t(k.x), int32_t(k.y));
            // The tag holds the low 16 bits of the ordinal, so 70000 is stored as 4464.
            first.tag = int16_t(uint16_t(pathOrdinal));
            if (window.left <= first.x && first.x <= window.right && window.top <= first.y && first.y <= window.bottom) {
                Boolean ok = TRUE;
                points->append(first, ok);
                if (!ok) {
                    *is_complete_ptr = FALSE;
                    // The walk has laid nothing yet, so clearing the started flag makes the next
                    // call begin again and offer the first knot once more.
                    windowIdle[DISPLAY_WINDOW] = FALSE;
                    return;
                }
            }
            previousPoint.tag = int16_t(uint16_t(pathOrdinal));
        }
    } else if (pathCompleted) {
        reportError(ERR_POLYSTR_PATH_INIT, "loadPointPath(...) has not been initialized",
                    "POLYSTR::loadPointPath( POINT_ARRAY *, Boolean * )");
        return;
    }
    // A shape whose knots changed under a running walk ends it rather than
    // read past its knots.
    if (knotCount != viewKnotCount() || knotCount < 2) {
        pathCompleted = TRUE;
        return;
    }
    const std::vector<uint32_t> sizes = loopSizes();
    // The knots are looked up once: a long stroke walks them again for
    // every tile it is painted through.
    const FLOAT_POINT_ARRAY *knots = viewKnotArray();
    const bool oneLoop = sizes.size() <= 1;
    for (; pathSegment <= pathLastSegment; ++pathSegment) {
        // Skipping is for one loop only, since it takes the next knot as a segment's end. A
        // resumed segment is neither skipped nor added to the travelled distance again: both steps
        // were done before the walker first saw it.
        if (oneLoop && !pathResuming)
            skipSegmentsOutside(knots, window, spacing);
        if (!constructionFlag && !pathResuming) {
            if (travelledDistance >= 1.001f) {
                travelledDistance -= std::floor(travelledDistance);
                srcPoint = LONG_POINT(int32_t(previousPoint.x), int32_t(previousPoint.y));
                srcPoint.tag = previousPoint.tag;
            } else {
                travelledDistance += spacingDistance;
            }
        }
        int32_t end = 0, next_start = 0;
        segmentEnds(pathSegment, sizes, end, next_start);
        const FLOAT_POINT end_point = knots->viewPoint(end);
        // A segment wholly to one side of the window lays no point and
        // leaves the walker as the next segment sets it: it is passed over
        // (the last one still goes to the walker, whose state it leaves).
        if (!pathResuming && pathSegment < pathLastSegment && segmentMissesWindow(previousPoint, end_point, window)) {
            pathOrdinal += STRLINE::pointSlots(previousPoint, end_point, spacing);
            previousPoint = end == next_start ? end_point : knots->viewPoint(next_start);
            continue;
        }
        Boolean complete = TRUE;
        pathWalker().loadSlottedPath(previousPoint, end_point, window, spacing, points, &complete, pathOrdinal);
        if (errorPending()) return;
        // When the caller's array is full, pathSegment, previousPoint and pathOrdinal stay at this
        // segment, so the next call gives the same walker the same segment to continue.
        pathResuming = !complete;
        if (!complete) {
            *is_complete_ptr = FALSE;
            pathCompleted = FALSE;
            return;
        }
        pathOrdinal += STRLINE::pointSlots(previousPoint, end_point, spacing);
        // At the end of a loop the walk jumps to the first knot of the next one, so no segment
        // joins two loops.
        previousPoint = end == next_start ? end_point : knots->viewPoint(next_start);
    }
    pathCompleted = *is_complete_ptr;
}

// ---------------------------------------------------------------------------
// Segment hit test

Boolean POLYSTR::_hitTestKnots(const FLOAT_POINT &pt, FLOAT_POINT &seg_start, FLOAT_POINT &seg_end,
                               FLOAT_POINT &nearest)
{
    CALL_GUARD guard;
    if (!viewShowKnotsSetting()) return FALSE;
    knotMoving = FALSE;
    knotFound = FALSE;
    const int32_t n = viewKnotCount();
    if (n == 0) return FALSE;
    const float tolerance = rbandScale > 0.0f ? 2.0f / rbandScale : 2.0f;
    if (n == 1) {
        const FLOAT_POINT k = viewKnot(0);
        seg_start = k;
        seg_end = k;
        nearest = pt;
        currentKnot = 0;
        // A lone knot has no segment to test, so a square around it decides: for x = 10, from 7 up
        // to but not including 13.
        knotFound = (k.x - 3 <= pt.x && pt.x < k.x + 3 && k.y - 3 <= pt.y && pt.y < k.y + 3) ? TRUE : FALSE;
    } else {
        knotCount = n;
        const std::vector<uint32_t> sizes = loopSizes();
        const int32_t m = isClosed() ? n : n - 1;
        for (int32_t i = 0; i < m && !knotFound; ++i) {
            int32_t end = 0, next_start = 0;
            segmentEnds(i, sizes, end, next_start);
            const FLOAT_POINT a = viewKnot(i), b = viewKnot(end);
            float left = std::min(a.x, b.x), right = std::max(a.x, b.x);
            float top = std::min(a.y, b.y), bottom = std::max(a.y, b.y);
            // The box is a quick filter whose right and bottom sides are excluded, so a vertical
            // or level segment would have no inside; it is widened by 1 each way. A segment at x =
            // 5 is then tried from 4 up to 6.
            if (right - left < 1e-6f) {
                left -= 1.0f;
                right += 1.0f;
            }
            if (bottom - top < 1e-6f) {
                top -= 1.0f;
                bottom += 1.0f;
            }
            if (!(left <= pt.x && pt.x < right && top <= pt.y && pt.y < bottom)) continue;
            STRLINE line;
            line.set(a, b);
            if (line.isNear(pt, nearest, tolerance)) {
                // The first segment near enough wins and ends the loop; currentKnot becomes the
                // index of its starting knot, which moveKnotTo() then moves.
                currentKnot = i;
                seg_start = a;
                seg_end = b;
                knotFound = TRUE;
            }
            if (errorPending()) return FALSE;
        }
    }
    if (knotFound) {
        compBBox();
        editingBox = truncatedBox();
    }
    return knotFound;
}
