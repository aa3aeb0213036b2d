/*
 * Builds, draws and edits a shape made of separate points. A press opens a construction and
 * collects points in constructionPoints, while a one-slot private array stands in as the knot
 * array to show the newest one. A release or multi-click may turn the collection into
 * completedArray, and endConstruction() then makes that the shape's real knots. Ownership turns on
 * whether the knot array is one of the two private ones. The finished knots serve the sliced point
 * path and the single-knot edits, which report the box to repaint.
 */
#include "geometry/polypoint.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "geometry/float_point_array.h"
#include "geometry/point_array.h"
#include "geometry/shape_duplicate.h"
#include "geometry/shape_events.h"
#include "kernels/float_guard.h"

namespace {

const char W_DOWN[] = "POLYPOINT::handleEvent( DOWN_EVENT&, Boolean * )";
const char W_COMPLETE[] = "POLYPOINT::_completeConstruction( )";
const char W_PATH[] = "POLYPOINT::loadPointPath(POINT_ARRAY*, Boolean*)";
const char W_POLYPOINT_DUPLICATE[] = "POLYPOINT::duplicate( GEOM_COMP **geom_comp_ptr_ptr )";

// The last event point and the last point added by a construction.
LONG_POINT lastEventPoint(0, 0);
LONG_POINT lastAddedPoint(0, 0);

LONG_POINT truncated(const FLOAT_POINT &p)
{
    LONG_POINT q(truncToInt32(p.x), truncToInt32(p.y));
    q.tag = p.tag;
    return q;
}

FLOAT_POINT asFloat(const LONG_POINT &p)
{
    FLOAT_POINT q(float(p.x), float(p.y));
    q.tag = p.tag;
    return q;
}

// Box around the points, cut to integers and widened by grow; BBOX takes top, left, right, bottom.
// With (2.7, 5.2), (10.9, 1.5) and grow 3 the result is top -2, left -1, right 13, bottom 8. An
// empty list would leave the infinities in place, so callers pass at least two points.
BBOX spanBox(std::initializer_list<FLOAT_POINT> points, int32_t grow)
{
    float l = HUGE_VALF, t = HUGE_VALF, r = -HUGE_VALF, b = -HUGE_VALF;
    for (const FLOAT_POINT &p : points) {
        l = std::min(l, p.x);
        t = std::min(t, p.y);
        r = std::max(r, p.x);
        b = std::max(b, p.y);
    }
    return BBOX(truncToInt32(double(t)) - grow, truncToInt32(double(l)) - grow, truncToInt32(double(r)) + grow,
                truncToInt32(double(b)) + grow);
}

PERS_TYPE_REGISTRAR polypointRegistrar(POLYPOINT_TYPE, buildPersObject<POLYPOINT>);

} // namespace

void POLYPOINT::setUp()
{
    typeCode = SHAPE_CODE_POLYPOINT;
    if (errorPending()) return;
    body[analytic_body::CLOSED] = 0;
    setOutlineFlag(TRUE);
    setShowKnotsSetting(TRUE);
}

POLYPOINT::POLYPOINT(const LONG_POINT *points, int32_t count) : ANALYTIC_SHAPE(FALSE, points, count, newArgs())
{
    setUp();
    if (!errorPending()) compBBox();
}

POLYPOINT::POLYPOINT(const ImplConstr &args) : ANALYTIC_SHAPE(args)
{
    CALL_GUARD guard;
    setUp();
    if (!errorPending() && file != nullptr) upgradeLevel(POLYPOINT_TYPE, POLYPOINT_BODY_BYTES, 3);
}

POLYPOINT::~POLYPOINT()
{
    // The private arrays are deleted here, so the knot slot must let go of them first or it would
    // still point at freed memory.
    if (ownsArray(viewKnotArray())) setKnotArray(nullptr);
    delete constructionArray;
    constructionArray = nullptr;
    delete completedArray;
    completedArray = nullptr;
}

// ---------------------------------------------------------------------------
// Construction

void POLYPOINT::detach()
{
    // Takes down only a private array; knots that belong to the finished shape stay, so a drag or
    // key event outside a construction does not lose them.
    if (ownsArray(viewKnotArray()) || viewKnotArray() == nullptr) setKnotArray(nullptr);
}

void POLYPOINT::showPoint(const FLOAT_POINT &p)
{
    if (constructionArray == nullptr) return;
    setKnotArray(constructionArray);
    visitPoint = p;
    constructionArray->setPoint(0, p);
    storeBBox(FLOAT_BBOX(p.y, p.x, p.x, p.y));
}

void POLYPOINT::complete(Boolean *completed)
{
    // The new array is made before anything is torn down: if that fails, the construction stays as
    // it was and *completed keeps the caller's FALSE. The knots are not installed here; that is
    // left to endConstruction().
    CALL_GUARD guard;
    FLOAT_POINT_ARRAY *made = checkedNew<FLOAT_POINT_ARRAY>(W_COMPLETE, constructionPoints.data(),
                                                            int32_t(constructionPoints.size()), FLOAT_POINT_ARRAY::newArgs());
    if (made == nullptr) return;
    detach();
    delete completedArray;
    completedArray = made;
    constructing = FALSE;
    storeBBox(FLOAT_BBOX());
    delete constructionArray;
    constructionArray = nullptr;
    constructionPoints.clear();
    *completed = TRUE;
}

void POLYPOINT::endConstruction()
{
    if (completedArray == nullptr) return;
    FLOAT_POINT_ARRAY *old = viewKnotArray();
    // A knot array outside the two private ones is freed here before its slot is reused. Clearing
    // completedArray afterwards hands the new array over: ownsArray() is then false for it and
    // detach() leaves it in place.
    if (old != nullptr && !ownsArray(old)) delete old;
    setKnotArray(completedArray);
    completedArray = nullptr;
    compBBox();
}

void POLYPOINT::handleEvent(DOWN_EVENT &event, Boolean *completed)
{
    CALL_GUARD guard;
    *completed = FALSE;
    if (!constructing) {
        constructionPoints.clear();
        FLOAT_POINT_ARRAY *old = viewKnotArray();
        setKnotArray(nullptr);
        if (!ownsArray(old)) delete old;
        delete constructionArray;
        constructionArray = checkedNew<FLOAT_POINT_ARRAY>(W_DOWN, 1, FLOAT_POINT_ARRAY::newArgs());
        if (constructionArray == nullptr) return;
        lastAddedPoint = LONG_POINT(-1, -1);
        constructing = TRUE;
        exited = FALSE;
    }
    setKnotArray(constructionArray);
    if (exited) return;
    const LONG_POINT p = truncated(event.viewPosition());
    lastEventPoint = p;
    // A press on the same integer position as the last point added is not stored again, so
    // repeated presses on one spot leave one point.
    if (p.x != lastAddedPoint.x || p.y != lastAddedPoint.y) {
        constructionPoints.push_back(asFloat(p));
        showPoint(asFloat(p));
        lastAddedPoint = p;
    }
}

void POLYPOINT::handleEvent(DRAG_EVENT &event)
{
    lastEventPoint = truncated(event.viewPosition());
    detach();
    storeBBox(FLOAT_BBOX());
}

void POLYPOINT::handleEvent(MOTION_EVENT &event)
{
    if (!constructing || exited) return;
    lastEventPoint = truncated(event.viewPosition());
    detach();
}

void POLYPOINT::handleEvent(KIND9_EVENT &)
{
    if (!constructing || exited) return;
    // The event itself is not read: the point is wherever the latest press, drag or motion left
    // lastEventPoint.
    const FLOAT_POINT p = asFloat(lastEventPoint);
    showPoint(p);
    constructionPoints.push_back(p);
}

void POLYPOINT::handleEvent(CURSOR_EVENT &)
{
    exited = FALSE;
    detach();
}

void POLYPOINT::handleEvent(EXIT_EVENT &, Boolean *completed)
{
    *completed = FALSE;
    // While exited is set, presses add nothing and motion is ignored; a cursor event, or the press
    // that opens a new construction, clears it.
    exited = TRUE;
    detach();
}

void POLYPOINT::handleEvent(UP_EVENT &, Boolean *completed)
{
    *completed = FALSE;
    detach();
    if (!constructing) return;
    // With requiredCount 3, the first two releases leave the construction open and the third
    // completes it, provided each press added a point. With no requirement, completeOnRelease
    // alone decides.
    const bool enough = requiredCount <= 0 ? completeOnRelease != 0
                                           : int32_t(constructionPoints.size()) >= requiredCount;
    if (enough) complete(completed);
}

void POLYPOINT::handleEvent(MULTI_CLICK_EVENT &, Boolean *completed)
{
    *completed = FALSE;
    if (!constructing) return;
    // A multi-click does not ask completeOnRelease, so it can end a construction that releases are
    // set to leave open.
    if (requiredCount <= 0 || int32_t(constructionPoints.size()) >= requiredCount) complete(completed);
}

void POLYPOINT::handleEvent(TY_KEY_EVENT &, Boolean *completed)
{
    *completed = FALSE;
    detach();
}

// ---------------------------------------------------------------------------
// Passes

void POLYPOINT::loadRubberBand(POINT_ARRAY *points, Boolean *is_interconnected_ptr, Boolean *is_complete_ptr)
{
    points->empty();
    *is_interconnected_ptr = FALSE;
    *is_complete_ptr = TRUE;
}

void POLYPOINT::loadPointPath(POINT_ARRAY *points, Boolean *is_complete_ptr)
{
    CALL_GUARD guard;
    points->empty();
    *is_complete_ptr = TRUE;
    const BBOX &window = windows[DISPLAY_WINDOW];
    if (viewKnotArray() == nullptr || window.isEmpty()) return;
    // The idle flag doubles as the started flag: clear means a new walk, set with pathOpen means a
    // resumed one, and set without pathOpen means the walk has ended and no other was opened.
    if (!windowIdle[DISPLAY_WINDOW]) {
        windowIdle[DISPLAY_WINDOW] = TRUE;
        pathNext = 0;
        pathOpen = TRUE;
    } else if (!pathOpen) {
        reportError(ERR_POLYPOINT_PATH_INIT, "loadPointPath(...) has not been initialized", W_PATH);
        return;
    }
    const int32_t n = viewKnotCount();
    for (; pathNext < n; ++pathNext) {
        const FLOAT_POINT k = viewKnot(pathNext);
        visitPoint = k;
        const LONG_POINT p = truncated(k);
        if (p.x < window.left || p.x > window.right || p.y < window.top || p.y > window.bottom) continue;
        Boolean ok = TRUE;
        points->append(p, ok);
        if (!ok) {
            // The next call continues at this knot.
            *is_complete_ptr = FALSE;
            return;
        }
    }
    pathOpen = FALSE;
}

// ---------------------------------------------------------------------------
// Knot editing

void POLYPOINT::compKnotMoveDamage(const FLOAT_POINT &new_pt, BBOX &damage)
{
    if (viewKnotArray() == nullptr || currentKnot < 0 || currentKnot >= viewKnotCount()) return;
    visitPoint = viewKnot(currentKnot);
    // The margin is 3 over the band scale, rounded up: 3 at scale 1, 6 at scale 0.5, 2 at scale 2.
    const double g = std::ceil(3.0 / double(rbandScale));
    damage = spanBox({visitPoint, new_pt}, truncToInt32(g));
}

void POLYPOINT::moveKnotTo(const FLOAT_POINT &new_pt, BBOX &damage)
{
    if (viewKnotArray() == nullptr || currentKnot < 0 || currentKnot >= viewKnotCount()) return;
    const FLOAT_POINT old = viewKnot(currentKnot);
    FLOAT_POINT moved = new_pt;
    // The knot keeps its own tag and takes only the position from new_pt. The old position is read
    // before setPoint() overwrites it, as the damage covers both places.
    moved.tag = old.tag;
    viewKnotArray()->setPoint(currentKnot, moved);
    visitPoint = moved;
    compBBox();
    damage = spanBox({old, new_pt}, 0);
}

void POLYPOINT::deleteKnot(const FLOAT_POINT &pt, BBOX &damage, const Boolean)
{
    if (viewKnotArray() == nullptr) return;
    const int32_t x = truncToInt32(pt.x), y = truncToInt32(pt.y);
    damage = BBOX(y, x, x, y);
    _deleteKnot(pt);
}

void POLYPOINT::addKnotBetween(const LONG_POINT &start_pt, const LONG_POINT &end_pt, const LONG_POINT &new_knot_pt,
                               BBOX &damage)
{
    if (viewKnotArray() == nullptr) return;
    damage = spanBox({asFloat(start_pt), asFloat(end_pt), asFloat(new_knot_pt)}, 0);
    _addKnotBetween(start_pt, end_pt, new_knot_pt);
}

// ---------------------------------------------------------------------------
// Copies

void POLYPOINT::copyTo(GEOM_COMP *dest)
{
    // The settings go only to another POLYPOINT, while the base copy runs in either case. Just the
    // low byte of completeOnRelease counts, so 0x100 would arrive as FALSE.
    POLYPOINT *other = dest->viewPersType() == POLYPOINT_TYPE ? dynamic_cast<POLYPOINT *>(dest) : nullptr;
    if (other != nullptr) {
        other->requiredCount = requiredCount;
        other->completeOnRelease = (completeOnRelease & 0xFF) != 0 ? TRUE : FALSE;
    }
    ANALYTIC_SHAPE::copyTo(dest);
}

void POLYPOINT::duplicate(GEOM_COMP **copy_ptr)
{
    duplicateShape<POLYPOINT>(this, copy_ptr, W_POLYPOINT_DUPLICATE,
                              [] { return new (std::nothrow) POLYPOINT(POLYPOINT::newArgs()); });
}
