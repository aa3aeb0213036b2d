/*
 * Builds a polyline from pointer and key events, keeping a live outline on the screen through an
 * inverting pen. A press starts the construction and fixes a vertex, motion and drag move the
 * loose end, and Return, a double click or leaving the view ends it. Handlers set `current`, then
 * call `__addVertex` before `__showPoint`, because the latter compares the new vertex with what it
 * last drew in order to remove it. `_terminateConstruction` turns the collected list into the
 * final array, and `endConstruction` must follow to restore the closed flag and free the working
 * arrays. The last handled position and a painted shape's finished vertices are shared by the
 * whole process.
 */
#include "geometry/controlled_str.h"

#include <cmath>
#include <new>

#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "geometry/float_point_array.h"
#include "geometry/shape_duplicate.h"
#include "geometry/shape_events.h"
#include "geometry/shape_services.h"
#include "kernels/float_guard.h"

namespace {

const char W_CONTROLLED_STR_START[] = "CONTROLLED_STR::_startConstruction( LONG_POINT& start_point )";
const char W_CONTROLLED_STR_ADD[] = "CONTROLLED_STR::__addVertex( LONG_POINT& new_position )";
const char W_SHOW[] = "CONTROLLED_STR::__showPoint( LONG_POINT& display_pt )";
const char W_CONTROLLED_STR_TERMINATE[] = "CONTROLLED_STR::_terminateConstruction( )";
const char W_CONTROLLED_STR_DUPLICATE[] = "CONTROLLED_STR::duplicate( GEOM_COMP **controlled_str_ptr_ptr)";

// The last handled pointer position: events at it are ignored.
const FLOAT_POINT NO_POSITION(-1.0f, -1.123f);
FLOAT_POINT lastHandled = NO_POSITION;
// A painted polyline's final vertices and box, between its end and the
// construction-end hook.
FLOAT_POINT_ARRAY *savedVertices = nullptr;
BBOX savedBox;

// Coordinates are compared exactly, without a tolerance, and the point's tag is ignored.
bool sameStrPoint(const FLOAT_POINT &a, const FLOAT_POINT &b) { return a.x == b.x && a.y == b.y; }

FLOAT_BBOX boxOf(const FLOAT_POINT &a, const FLOAT_POINT &b)
{
    // The constructor takes top, left, right, bottom, so y comes first for the minima but last for
    // the maxima. The corners may be given in any order: (8,2) and (3,5) give top 2, left 3, right
    // 8, bottom 5.
    return FLOAT_BBOX(std::fmin(a.y, b.y), std::fmin(a.x, b.x), std::fmax(a.x, b.x), std::fmax(a.y, b.y));
}

PERS_TYPE_REGISTRAR controlledRegistrar(CONTROLLED_STR_TYPE, buildPersObject<CONTROLLED_STR>);

} // namespace

// ---------------------------------------------------------------------------
// Construction and destruction

void CONTROLLED_STR::setUpMembers()
{
    if (errorPending()) return;
    setShowKnotsSetting(TRUE);
    // endConstruction writes savedClosed back into the body, so it must match the shape's real
    // flag even when no construction ever runs; otherwise a finished closed polyline would come
    // out open.
    savedClosed = isClosed();
}

CONTROLLED_STR::CONTROLLED_STR(Boolean closed) : POLYSTR(newArgs())
{
    if (errorPending()) return;
    // The flag has to be in the body before setUpMembers reads it through isClosed().
    body[analytic_body::CLOSED] = closed ? 1 : 0;
    setUpMembers();
}

CONTROLLED_STR::CONTROLLED_STR(const ImplConstr &args) : POLYSTR(args)
{
    CALL_GUARD guard;
    if (errorPending()) return;
    if (file != nullptr) upgradeLevel(CONTROLLED_STR_TYPE, CONTROLLED_STR_BODY_BYTES, CONTROLLED_STR_REF_BYTES / 4 - 1);
    setUpMembers();
}

CONTROLLED_STR::CONTROLLED_STR(Boolean closed, const LONG_POINT *points, int32_t count, const ImplConstr &args)
    : POLYSTR(closed, points, count, args)
{
    setUpMembers();
}

CONTROLLED_STR::CONTROLLED_STR(Boolean closed, const FLOAT_POINT *points, int32_t count, const ImplConstr &args)
    : POLYSTR(closed, points, count, args)
{
    setUpMembers();
}

CONTROLLED_STR::CONTROLLED_STR(Boolean closed, FLOAT_POINT **point_pointers, int32_t count, const ImplConstr &args)
    : POLYSTR(closed, point_pointers, count, args)
{
    setUpMembers();
}

CONTROLLED_STR::~CONTROLLED_STR()
{
    // Only a shape still being built clears the construction flag; destroying a finished polyline
    // leaves it alone.
    if (underConstruction) constructionFlag = FALSE;
    dropWorkingArrays();
}

void CONTROLLED_STR::detachWorking()
{
    // Finished vertices stay in the reference; only the two working arrays are taken out, and
    // neither is freed here.
    FLOAT_POINT_ARRAY *shown = viewKnotArray();
    if (shown != nullptr && (shown == segment || shown == band)) setKnotArray(nullptr);
}

void CONTROLLED_STR::dropWorkingArrays()
{
    // Detaching comes first so that the vertex reference is not left pointing at a freed array.
    // Both pointers end up null, which makes a repeated call harmless.
    detachWorking();
    delete band;
    band = nullptr;
    delete segment;
    segment = nullptr;
}

// ---------------------------------------------------------------------------
// Showing

void CONTROLLED_STR::showArray(FLOAT_POINT_ARRAY *array)
{
    // An array in the reference that is neither `segment` nor `band` is freed by this call. Code
    // that still needs such an array must replace it with setKnotArray instead, as __showPoint
    // does with its temporary loop.
    FLOAT_POINT_ARRAY *shown = viewKnotArray();
    if (shown == array) return;
    // Only a working array may be replaced here; the shape's own vertices
    // are deleted by the one who takes them out.
    if (shown != nullptr && shown != segment && shown != band) delete shown;
    setKnotArray(array);
}

void CONTROLLED_STR::draw()
{
    if (rbandLayer == nullptr) return;
    // The band is enabled just for this one update and is off again on return, so a handler that
    // wants it left on must enable it after drawing.
    setBandEnabled(TRUE);
    setChanged(TRUE);
    rbandLayer->updateShape(this, TRUE);
    setBandEnabled(FALSE);
}

void CONTROLLED_STR::setBoxOf(const FLOAT_POINT &a, const FLOAT_POINT &b) { storeBBox(boxOf(a, b)); }

// ---------------------------------------------------------------------------
// The construction

void CONTROLLED_STR::_startConstruction(const FLOAT_POINT &p)
{
    CALL_GUARD guard;
    knotList.clear();
    if (viewKnotArray() != nullptr) {
        // Drawing the old outline once more removes it from the screen. The array is freed here
        // only if it is not a working one, since dropWorkingArrays frees those next.
        draw();
        FLOAT_POINT_ARRAY *old = viewKnotArray();
        setKnotArray(nullptr);
        if (old != segment && old != band) delete old;
    }
    dropWorkingArrays();
    // Read before the flag is cleared below. A closed band needs three points from the start: the
    // first vertex, the pointer and the closing point.
    const bool closed = isClosed();
    segment = checkedNew<FLOAT_POINT_ARRAY>(W_CONTROLLED_STR_START, 2, FLOAT_POINT_ARRAY::newArgs());
    if (segment != nullptr) band = checkedNew<FLOAT_POINT_ARRAY>(W_CONTROLLED_STR_START, closed ? 3 : 2, FLOAT_POINT_ARRAY::newArgs());
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        dropWorkingArrays();
        return;
    }
    underConstruction = TRUE;
    savedClosed = closed ? TRUE : FALSE;
    constructionFlag = TRUE;
    startPoint = p;
    shownVertexCount = 0;
    // An x of -1 marks that there is no vertex yet; __constrainDirection tests for it and leaves
    // the first point as it is.
    lastVertex = FLOAT_POINT(-1.0f, -1.0f);
    for (int32_t i = 0; i < band->viewMemberCount(); ++i) band->setPoint(i, p);
    segment->setPoint(0, p);
    segment->setPoint(1, p);
    // From here until endConstruction isClosed() reads false, so the methods in between must test
    // savedClosed.
    body[analytic_body::CLOSED] = 0;
    storeBBox(boxOf(p, p));
}

void CONTROLLED_STR::__constrainDirection(FLOAT_POINT &x)
{
    const FLOAT_POINT &l = lastVertex;
    if (sameStrPoint(x, l) || l.x == -1.0f) return;
    const float dx = x.x - l.x, ax = std::fabs(dx), ay = std::fabs(x.y - l.y);
    // With the last vertex at (10,10), (20,13) becomes (20,10) because twice the height, 6, is
    // within the width, 10. Likewise (12,20) becomes (10,20). In between, y is kept and x is moved
    // to match: (17,15) becomes (15,15), an exact diagonal.
    if (2.0f * ay <= ax)
        x.y = l.y;
    else if (2.0f * ax <= ay)
        x.x = l.x;
    else
        x.x = dx >= 0.0f ? l.x + ay : l.x - ay;
}

void CONTROLLED_STR::__addVertex(const FLOAT_POINT &v)
{
    CALL_GUARD guard;
    // A vertex on top of the previous one is dropped, so the list holds no two equal neighbours
    // and callers may offer the same point twice.
    if (sameStrPoint(v, lastVertex)) return;
    lastVertex = v;
    knotList.push_back(v);
    if (savedClosed) {
        const int32_t n = int32_t(knotList.size());
        // The closed band holds the n vertices, then a slot for the pointer and one for the return
        // to the start, hence n + 2. Both extra slots begin at the start point until __showPoint
        // fills them.
        FLOAT_POINT_ARRAY *fresh = checkedNew<FLOAT_POINT_ARRAY>(W_CONTROLLED_STR_ADD, n + 2, FLOAT_POINT_ARRAY::newArgs());
        if (fresh == nullptr) return;
        for (int32_t i = 0; i < n; ++i) fresh->setPoint(i, knotList[size_t(i)]);
        fresh->setPoint(n, startPoint);
        fresh->setPoint(n + 1, startPoint);
        // The reference is switched to the new band before the old one is deleted, or it would
        // point at freed memory.
        if (viewKnotArray() == band) setKnotArray(fresh);
        delete band;
        band = fresh;
    }
    // The source point follows the vertices at the point interval.
    if (travelledDistance >= 1.001f) {
        // At 50 percent the step is 0.5, and the sum after each of the first three vertices is
        // 0.5, 1.0 and 1.5. The fourth vertex finds 1.5, keeps the fraction 0.5 and becomes the
        // source point; the next to do so is the seventh.
        travelledDistance -= std::floor(travelledDistance);
        srcPoint = LONG_POINT(truncToInt32(v.x), truncToInt32(v.y));
        srcPoint.tag = v.tag;
    } else {
        travelledDistance += spacingDistance;
    }
}

void CONTROLLED_STR::__showPoint(const FLOAT_POINT &d)
{
    CALL_GUARD guard;
    if (band == nullptr || segment == nullptr) return;
    const int32_t n = int32_t(knotList.size());
    const FLOAT_POINT &l = lastVertex;
    if (!savedClosed) {
        // The band still starts at the vertex it was last drawn from. If that differs from
        // lastVertex, a vertex has been added, and the segment between the two is now fixed. A
        // shape painted while built only gets the segment filled in, for the painting operation to
        // use.
        const FLOAT_POINT q = band->viewPoint(0);
        if (!sameStrPoint(q, l)) {
            segment->setPoint(0, q);
            segment->setPoint(1, l);
            if (!paintedWhileBuilt) {
                showArray(segment);
                setBoxOf(q, l);
                draw();
            }
        }
    } else if (shownVertexCount != n) {
        // A vertex was added since the loop was last shown: remove the
        // loop as it stood, then show it with the new vertex.
        if (n != 1) {
            FLOAT_POINT_ARRAY *before = checkedNew<FLOAT_POINT_ARRAY>(
                W_SHOW, static_cast<const FLOAT_POINT_ARRAY *>(band), FLOAT_POINT_ARRAY::newArgs());
            if (before == nullptr) return;
            // The new band already contains the added vertex, so the loop as last drawn is rebuilt
            // by putting the old pointer position in that vertex's slot. Drawing this copy removes
            // the old loop.
            before->setPoint(n - 1, shownPoint);
            showArray(before);
            compBBox();
            draw();
            segment->setPoint(0, startPoint);
            segment->setPoint(1, startPoint);
            // setKnotArray is used here because showArray would free `before`, which is deleted
            // below once the band has taken its place.
            setKnotArray(segment);
            draw();
            setKnotArray(band);
            compBBox();
            draw();
            delete before;
        }
        if (n == 2) {
            // With one vertex the band was only a line to the pointer, without a closing side. The
            // rebuilt loop above does have that side, so drawing it once more by itself cancels
            // it.
            segment->setPoint(0, shownPoint);
            segment->setPoint(1, startPoint);
            showArray(segment);
            compBBox();
            draw();
            segment->setPoint(1, shownPoint);
            draw();
        }
        shownVertexCount = n;
    }
    // Removes the band as it stands on the screen, before its end points change. For a closed
    // shape with a new vertex this cancels the drawing made just above.
    showArray(band);
    compBBox();
    draw();
    if (!savedClosed) {
        band->setPoint(0, l);
        band->setPoint(1, d);
        setBoxOf(l, d);
    } else {
        band->setPoint(n, d);
        // A loop with a single vertex has no side to close, so both loose points sit at the
        // pointer.
        band->setPoint(n + 1, n < 2 ? d : startPoint);
        compBBox();
    }
    shownPoint = d;
    draw();
}

void CONTROLLED_STR::_terminateConstruction()
{
    CALL_GUARD guard;
    lastHandled = NO_POSITION;
    bool grew = false;
    // The point where the pointer was last handled becomes the final vertex unless it is one
    // already. `grew` records whether this call added it, which decides below if a last segment is
    // left to paint.
    if (!sameStrPoint(current, lastVertex)) {
        const size_t before = knotList.size();
        __addVertex(current);
        __showPoint(current);
        grew = knotList.size() > before;
    }
    if (errorPending()) return;
    const int32_t n = int32_t(knotList.size());
    if (savedClosed && band != nullptr) {
        showArray(band);
        compBBox();
        segment->setPoint(0, lastVertex);
        segment->setPoint(1, lastVertex);
        showArray(segment);
        draw();
        if (n == 2) {
            // Two vertices make a loop that runs out and back along the same line, so that line is
            // drawn once more by itself.
            segment->setPoint(1, startPoint);
            compBBox();
            draw();
        }
    }
    detachWorking();
    FLOAT_POINT_ARRAY *final_vertices =
        checkedNew<FLOAT_POINT_ARRAY>(W_CONTROLLED_STR_TERMINATE, knotList.data(), n, FLOAT_POINT_ARRAY::newArgs());
    if (final_vertices == nullptr) return;
    setKnotArray(final_vertices);
    underConstruction = FALSE;
    constructionFlag = FALSE;
    compBBox();
    // An open shape's segments were drawn one by one as they were fixed; a single drawing of the
    // whole polyline inverts them again.
    if (!savedClosed && !paintedWhileBuilt) draw();
    if (paintedWhileBuilt) {
        // The painting operation paints the last segment; the vertices wait
        // for the construction-end hook.
        delete savedVertices;
        savedVertices = final_vertices;
        BBOX box;
        viewBBox(box);
        savedBox = box;
        setKnotArray(nullptr);
        storeBBox(FLOAT_BBOX());
        if (grew) {
            showArray(segment);
            compBBox();
        }
    }
    knotList.clear();
}

void CONTROLLED_STR::endConstruction()
{
    CALL_GUARD guard;
    // Puts back the closed setting that _startConstruction cleared.
    body[analytic_body::CLOSED] = savedClosed ? 1 : 0;
    buttonHeld = FALSE;
    underConstruction = FALSE;
    constructionFlag = FALSE;
    detachWorking();
    if (paintedWhileBuilt && savedVertices != nullptr) {
        FLOAT_POINT_ARRAY *old = viewKnotArray();
        setKnotArray(savedVertices);
        delete old;
        savedVertices = nullptr;
        // The right and bottom edges are moved out by just under one unit, while top and left stay
        // as saved.
        const float d = 0.99999988f;
        storeBBox(FLOAT_BBOX(float(savedBox.top), float(savedBox.left), float(savedBox.right) + d,
                             float(savedBox.bottom) + d));
    }
    setBandEnabled(savedClosed);
    dropWorkingArrays();
}

// ---------------------------------------------------------------------------
// Events

void CONTROLLED_STR::handleEvent(DOWN_EVENT &event, Boolean *completed)
{
    CALL_GUARD guard;
    *completed = FALSE;
    buttonHeld = TRUE;
    FLOAT_POINT x = event.viewPosition();
    // The raw position is remembered, before Shift changes it, because the motion and drag
    // handlers compare raw positions.
    if (!sameStrPoint(x, lastHandled)) lastHandled = x;
    bool first = false;
    if (!underConstruction) {
        _startConstruction(x);
        if (errorPending()) return;
        srcPoint = LONG_POINT(truncToInt32(x.x), truncToInt32(x.y));
        travelledDistance = 0.0f;
        spacingDistance = float(uint16_t(viewDisplayPercent())) * 0.01f;
        first = true;
    }
    const bool at_last = sameStrPoint(x, lastVertex);
    if (event.isShift()) __constrainDirection(x);
    current = x;
    if (!sameStrPoint(x, lastVertex)) {
        __addVertex(x);
        __showPoint(x);
        if (errorPending()) return;
    }
    // An unpainted shape leaves nothing in the reference between events. A painted one leaves what
    // this press produced: the zero-length band for the first press, the newly fixed segment for a
    // later one, or nothing if no vertex was added.
    if (!paintedWhileBuilt) {
        detachWorking();
        return;
    }
    if (first)
        showArray(band);
    else if (at_last)
        detachWorking();
    else
        showArray(segment);
    compBBox();
}

void CONTROLLED_STR::handleEvent(UP_EVENT &, Boolean *completed)
{
    *completed = FALSE;
    buttonHeld = FALSE;
    detachWorking();
}

void CONTROLLED_STR::handleEvent(MOTION_EVENT &event)
{
    CALL_GUARD guard;
    if (!underConstruction) return;
    FLOAT_POINT x = event.viewPosition();
    // Since the raw position is compared, pressing Shift without moving the pointer changes
    // nothing until the next move.
    if (sameStrPoint(x, lastHandled)) return;
    lastHandled = x;
    if (event.isShift()) __constrainDirection(x);
    current = x;
    __showPoint(x);
    setBandEnabled(TRUE);
}

void CONTROLLED_STR::handleEvent(DRAG_EVENT &event)
{
    CALL_GUARD guard;
    if (!underConstruction) return;
    const FLOAT_POINT x = event.viewPosition();
    if (sameStrPoint(x, lastHandled)) return;
    lastHandled = current = x;
    __showPoint(x);
}

// The pointer coming back over the view moves the band as a drag does.
void CONTROLLED_STR::handleEvent(CURSOR_EVENT &event)
{
    DRAG_EVENT drag(event.viewPosition(), event.viewFirstKey(), event.viewSecondKey());
    CONTROLLED_STR::handleEvent(drag);
}

void CONTROLLED_STR::handleEvent(EXIT_EVENT &event, Boolean *completed)
{
    CALL_GUARD guard;
    *completed = FALSE;
    if (!underConstruction) return;
    current = event.viewPosition();
    lastHandled = NO_POSITION;
    if (!sameStrPoint(current, lastVertex)) {
        // The vertex is added here, so _terminateConstruction finds `current` at the last vertex
        // and does not add it again.
        __addVertex(current);
        __showPoint(current);
    }
    if (!errorPending()) _terminateConstruction();
    if (!errorPending()) *completed = TRUE;
}

void CONTROLLED_STR::handleEvent(MULTI_CLICK_EVENT &event, Boolean *completed)
{
    CALL_GUARD guard;
    *completed = FALSE;
    if (!underConstruction) return;
    // The double click's own position is not used: its first click added
    // the vertex.
    if (event.isShift()) __constrainDirection(current);
    // If the pointer has moved since the first click, `current` differs from the last vertex and
    // is added as the final one; otherwise the list stays as it is.
    _terminateConstruction();
    if (!errorPending()) *completed = TRUE;
}

void CONTROLLED_STR::handleEvent(TY_KEY_EVENT &event, Boolean *completed)
{
    CALL_GUARD guard;
    *completed = FALSE;
    if (!underConstruction || event.viewKeyCode() != EVENT_KEY_RETURN) return;
    FLOAT_POINT x = event.viewPosition();
    if (event.isShift()) __constrainDirection(x);
    current = x;
    const bool at_last = sameStrPoint(x, lastVertex);
    if (!at_last) __addVertex(x);
    showArray(band);
    setBandEnabled(FALSE);
    __showPoint(x);
    if (!errorPending()) _terminateConstruction();
    if (errorPending()) return;
    // The vertex was added above, before _terminateConstruction, so that method saw no growth and
    // left the reference empty. The last segment is therefore put back here for painting, unless
    // Return came at the last vertex and there is no new segment.
    if (!savedClosed) {
        // A shape not painted while built keeps its final vertices.
        if (!paintedWhileBuilt) {
            detachWorking();
        } else if (at_last) {
            detachWorking();
            compBBox();
        } else {
            showArray(segment);
            compBBox();
        }
    }
    *completed = TRUE;
}

void CONTROLLED_STR::duplicate(GEOM_COMP **copy_ptr)
{
    duplicateShape<CONTROLLED_STR>(this, copy_ptr, W_CONTROLLED_STR_DUPLICATE,
                                   [] { return new (std::nothrow) CONTROLLED_STR(CONTROLLED_STR::newArgs()); });
}
