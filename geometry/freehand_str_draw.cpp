// Drawing a freehand stroke: the press starts it, pointer movement adds
// points, the release completes it, and the construction end puts the
// collected points in place as the stroke's vertices.
#include <cmath>
#include <new>

#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "geometry/float_point_array.h"
#include "geometry/freehand_path_iterator.h"
#include "geometry/freehand_str.h"
#include "geometry/opacity_array.h"
#include "geometry/shape_duplicate.h"
#include "geometry/shape_events.h"
#include "geometry/shape_services.h"
#include "kernels/float_guard.h"

namespace {

const char W_FREEHAND_DOWN[] = "FREEHAND_STR::handleEvent( DOWN_EVENT&, Boolean * )";
const char W_FREEHAND_UP[] = "FREEHAND_STR::handleEvent( UP_EVENT& up_event, Boolean *geom_completed_ptr )";
const char W_FREEHAND_UP_OPACITIES[] = "FREEHAND_STR::_handleEvent( UP_EVENT& up_event,\t\t\t\t\t   Boolean *geom_completed_ptr )";
const char W_FREEHAND_DUPLICATE[] = "FREEHAND_STR::duplicate( GEOM_COMP **freehand_str_ptr_ptr )";
const char W_FREEHAND_COPY[] = "FREEHAND_STR::copyTo( GEOM_COMP * geom_comp_ptr )";
const char W_FREEHAND_ITERATOR[] = "POINT_PATH_ITERATOR *createPointPathIterator(Boolean is_continuous_spray)";

// Each point collected in pressure mode gets this opacity, so strokeOpacities runs parallel to
// strokePoints.
constexpr int16_t SAMPLE_OPACITY = 255;
// The tool whose drags ignore Shift.
constexpr int32_t UNPINNED_TOOL = 153;
constexpr int32_t FREEHAND_OPACITY_SLOT = 4;

LONG_POINT truncated(const FLOAT_POINT &p)
{
    LONG_POINT l(truncToInt32(p.x), truncToInt32(p.y));
    l.tag = p.tag;
    return l;
}

bool hostAsks(Boolean (SHAPE_HOST::*query)())
{
    SHAPE_HOST *host = currentShapeHost();
    return host != nullptr && (host->*query)() != FALSE;
}

} // namespace

Boolean FREEHAND_STR::pressureStrokeSeen = FALSE;

// ---------------------------------------------------------------------------
// Points of the stroke

int32_t FREEHAND_STR::viewStrokePointCount() const
{
    // While a stroke grows, its points are in strokePoints and the knot array holds just the
    // two-point segment, so counting the knots then would give 2 however long the stroke is.
    if (strokeInProgress) return int32_t(strokePoints.size());
    FLOAT_POINT_ARRAY *vertices = viewKnotArray();
    return vertices == nullptr ? 0 : vertices->viewMemberCount();
}

FLOAT_POINT FREEHAND_STR::viewStrokePoint(int32_t index) const
{
    return strokeInProgress ? strokePoints[size_t(index)] : viewKnot(index);
}

int32_t FREEHAND_STR::viewStrokeOpacityCount() const
{
    if (strokeInProgress) return int32_t(strokeOpacities.size());
    OPACITY_ARRAY *stored = viewOpacityArray();
    return stored == nullptr ? 0 : stored->viewCapacity();
}

int16_t FREEHAND_STR::viewStrokeOpacity(int32_t index) const
{
    if (strokeInProgress) return strokeOpacities[size_t(index)];
    int16_t value = 0;
    // The array is used without a null test, so callers first need a count above 0 from
    // viewStrokeOpacityCount(), which answers 0 when there is no array.
    viewOpacityArray()->viewValue(value, index);
    return value;
}

// ---------------------------------------------------------------------------
// Drawing

void FREEHAND_STR::drawSegment()
{
    if (rbandLayer == nullptr) return;
    setChanged(TRUE);
    rbandLayer->updateShape(this, TRUE);
}

// Frees the two-point segment and empties the collected points, both for a clean start and after a
// failed one. The knot array is detached first when it is the segment, or the shape would keep a
// pointer to freed memory. strokeInProgress is left to the caller.
void FREEHAND_STR::dropDrawing()
{
    if (segment != nullptr && viewKnotArray() == segment) setKnotArray(nullptr);
    delete segment;
    segment = nullptr;
    strokePoints.clear();
    strokeOpacities.clear();
}

// Holds a Shift stroke to a horizontal or vertical line; a negative lock value means that axis is
// free. The first sample pins both axes at the last point, the next movement frees the axis it
// went further along, and later samples keep the other one. With the last point at (100, 50), a
// move to (108, 53) gives (108, 50) and frees x, so (120, 70) then becomes (120, 50).
void FREEHAND_STR::__lockAxis(FLOAT_POINT &x)
{
    const FLOAT_POINT &l = lastPoint;
    const bool x_free = lockX < 0.0f, y_free = lockY < 0.0f;
    if (x_free && y_free) {
        lockX = l.x;
        lockY = l.y;
        x.x = l.x;
        x.y = l.y;
    } else if (!x_free && !y_free) {
        const float dx = std::fabs(x.x - l.x), dy = std::fabs(x.y - l.y);
        if (dx == 0.0f && dy == 0.0f) return;
        if (dx > dy) {
            x.y = lockY;
            lockX = -1.0f;
        } else {
            // A tie lands here too, so an exact diagonal becomes vertical.
            x.x = lockX;
            lockY = -1.0f;
        }
    } else if (!y_free) {
        x.y = lockY;
    } else {
        x.x = lockX;
    }
}

void FREEHAND_STR::__addPoint(const FLOAT_POINT &x, bool pressure)
{
    CALL_GUARD guard;
    const float dx = x.x - lastPoint.x, dy = x.y - lastPoint.y;
    // A sample has to be more than 1 unit from the last kept point: (1, 0) away is dropped, (1, 1)
    // away, about 1.41, is kept. The negated test also drops a distance that is not a number. A
    // dense stroke skips this filter.
    if (!(std::sqrt(dx * dx + dy * dy) > 1.0f) && !dense) {
        // Nothing is drawn or painted for this event.
        storeBBox(FLOAT_BBOX(0.0f, 0.0f, -1.0f, -1.0f));
        return;
    }
    try {
        strokePoints.push_back(x);
        if (pressureMode) strokeOpacities.push_back(SAMPLE_OPACITY);
    } catch (const std::bad_alloc &) {
        reportOutOfMemory(W_FREEHAND_DOWN);
        return;
    }
    // Moved only for a kept sample, so small steps add up: in steps of 0.4 the third one, 1.2
    // away, is kept.
    lastPoint = x;
    if (segment != nullptr) {
        // The pair before the shift is remembered so that removeLastPoint() can go back one step.
        // With the pair (A, B) and a new point C, A and B are saved and the segment becomes (B,
        // C).
        segmentFirst = segment->viewPoint(0);
        segmentNewest = segment->viewPoint(1);
        segment->setPoint(0, segmentNewest);
        segment->setPoint(1, x);
    }
    compBBox();
    drawSegment();
    srcPoint = truncated(x);
    if (pressure) {
        OPACITY_ARRAY *pair = viewOpacityArray();
        if (pair != nullptr && pair->viewCapacity() == 2) {
            int16_t newest = 0;
            pair->viewValue(newest, 1);
            pair->setValue(newest, 0);
            pair->setValue(SAMPLE_OPACITY, 1);
        }
        setHasOpacities(TRUE);
    }
}

// Starts a stroke: what an earlier one left is freed, and a two-point segment stands in as the
// knot array while the points collect in strokePoints. The closed flag is cleared meanwhile and
// comes back in endConstruction().
void FREEHAND_STR::handleEvent(DOWN_EVENT &event, Boolean *completed)
{
    CALL_GUARD guard;
    *completed = FALSE;
    buttonHeld = TRUE;
    savedClosed = isClosed();
    body[analytic_body::CLOSED] = 0;
    delete finalVertices;
    finalVertices = nullptr;
    delete finalOpacities;
    finalOpacities = nullptr;
    spacingDistance = float(uint16_t(viewDisplayPercent())) * 0.01f;
    travelledDistance = 0.0f;
    setHasOpacities(FALSE);
    dense = hostAsks(&SHAPE_HOST::isDenseStroke) ? TRUE : FALSE;
    pressureMode = hostAsks(&SHAPE_HOST::isPressureStroke) ? TRUE : FALSE;
    freeLock();
    // What an earlier stroke of this shape left is taken off the screen.
    if (viewKnotArray() != nullptr) {
        drawSegment();
        FLOAT_POINT_ARRAY *old = viewKnotArray();
        setKnotArray(nullptr);
        // The segment is left for dropDrawing(), which would otherwise delete it a second time.
        if (old != segment) delete old;
    }
    // Set after the earlier stroke was taken off, which its band draws.
    strokeInProgress = TRUE;
    dropDrawing();
    FLOAT_POINT x = event.viewPosition();
    lastPoint = x;
    srcPoint = truncated(x);
    if (event.isShift()) __lockAxis(x);
    const bool open = savedClosed == FALSE;
    segment = checkedNew<FLOAT_POINT_ARRAY>(W_FREEHAND_DOWN, 2, FLOAT_POINT_ARRAY::newArgs());
    OPACITY_ARRAY *pair = nullptr;
    if (segment != nullptr && pressureMode) {
        pressureStrokeSeen = TRUE;
        pair = checkedNew<OPACITY_ARRAY>(W_FREEHAND_DOWN, 2, OPACITY_ARRAY::newArgs());
    }
    if (!errorPending()) {
        try {
            // An open stroke starts with its first point twice, so a click without movement still
            // has two vertices. A closed one starts with a single point and is given its second at
            // the release if none was added.
            strokePoints.assign(open ? 2 : 1, x);
            if (pressureMode) strokeOpacities.assign(strokePoints.size(), SAMPLE_OPACITY);
        } catch (const std::bad_alloc &) {
            reportOutOfMemory(W_FREEHAND_DOWN);
        }
    }
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        // The pair is in no slot yet, so nothing else would free it.
        delete pair;
        dropDrawing();
        strokeInProgress = FALSE;
        return;
    }
    if (pair != nullptr) {
        pair->setValue(SAMPLE_OPACITY, 0);
        pair->setValue(SAMPLE_OPACITY, 1);
        OPACITY_ARRAY *old = viewOpacityArray();
        setRef(FREEHAND_OPACITY_SLOT, pair);
        delete old;
    }
    segment->setPoint(0, x);
    segment->setPoint(1, x);
    segment->setUsedCount(2);
    segmentFirst = segmentNewest = x;
    setKnotArray(segment);
    compBBox();
    if (open) drawSegment();
}

// Common path of drag, cursor and exit events. An event without Shift, or one whose Shift is
// ignored, frees the lock, so the next Shift pins afresh at the point reached by then.
void FREEHAND_STR::continueStroke(const V787_EVENT &event, bool honour_shift, bool pressure_sample)
{
    FLOAT_POINT x = event.viewPosition();
    if (honour_shift && event.isShift())
        __lockAxis(x);
    else
        freeLock();
    __addPoint(x, pressure_sample);
}

void FREEHAND_STR::handleEvent(DRAG_EVENT &event)
{
    CALL_GUARD guard;
    if (pressureMode && !strokeInProgress) {
        setHasOpacities(TRUE);
        return;
    }
    if (!strokeInProgress) return;
    if (pressureMode) {
        pressureStrokeSeen = TRUE;
        // The flag drops for a plain drag and rises again with the next pressure sample kept by
        // __addPoint(). The release looks at its last state to decide whether opacities are
        // stored.
        setHasOpacities(FALSE);
    }
    SHAPE_HOST *host = currentShapeHost();
    const bool unpinned = host != nullptr && host->viewToolCode() == UNPINNED_TOOL;
    continueStroke(event, !unpinned, false);
}

void FREEHAND_STR::handleEvent(CURSOR_EVENT &event)
{
    CALL_GUARD guard;
    if (!buttonHeld || !strokeInProgress) return;
    continueStroke(event, true, pressureMode != FALSE);
}

void FREEHAND_STR::handleEvent(EXIT_EVENT &event, Boolean *completed)
{
    CALL_GUARD guard;
    *completed = FALSE;
    if (!buttonHeld || !strokeInProgress) return;
    continueStroke(event, true, pressureMode != FALSE);
}

void FREEHAND_STR::handleEvent(MULTI_CLICK_EVENT &, Boolean *completed) { *completed = FALSE; }

void FREEHAND_STR::handleEvent(TY_KEY_EVENT &, Boolean *completed) { *completed = FALSE; }

// Turns the collected points into finalVertices, and into finalOpacities when pressure was
// recorded, but does not install them; endConstruction() does that. The stroke is reported
// completed only when each needed array was made.
void FREEHAND_STR::handleEvent(UP_EVENT &, Boolean *completed)
{
    CALL_GUARD guard;
    *completed = FALSE;
    if (!strokeInProgress) return;
    // Done while strokeInProgress is still set, because afterwards the point views read the knot
    // array instead of strokePoints.
    drawSegment();
    strokeInProgress = FALSE;
    buttonHeld = FALSE;
    const size_t n = strokePoints.size();
    try {
        if (!savedClosed) {
            if (viewKnotArray() == segment) setKnotArray(nullptr);
            delete segment;
            segment = nullptr;
        } else if (n > 1) {
            const FLOAT_POINT first = strokePoints.front();
            // The segment of a closed stroke now becomes the closing edge, from the last point
            // back to the first: A, B, C gives (C, A). With just two points that edge would
            // retrace the line, so it shrinks to (A, A).
            segment->setPoint(0, n == 2 ? first : strokePoints.back());
            segment->setPoint(1, first);
            compBBox();
        } else {
            strokePoints.push_back(strokePoints.front());
            if (!strokeOpacities.empty()) strokeOpacities.push_back(strokeOpacities.front());
            if (viewKnotArray() == segment) setKnotArray(nullptr);
            delete segment;
            segment = nullptr;
        }
    } catch (const std::bad_alloc &) {
        reportOutOfMemory(W_FREEHAND_UP);
        return;
    }
    finalVertices = checkedNew<FLOAT_POINT_ARRAY>(W_FREEHAND_UP, strokePoints.data(), int32_t(strokePoints.size()),
                                                  FLOAT_POINT_ARRAY::newArgs());
    if (finalVertices == nullptr || errorPending()) {
        NESTED_LEVEL cleanup;
        delete finalVertices;
        finalVertices = nullptr;
        return;
    }
    if (pressureMode && hasOpacities() && !strokeOpacities.empty()) {
        const int32_t count = int32_t(strokeOpacities.size());
        finalOpacities = checkedNew<OPACITY_ARRAY>(W_FREEHAND_UP_OPACITIES, count, OPACITY_ARRAY::newArgs());
        if (finalOpacities == nullptr || errorPending()) {
            NESTED_LEVEL cleanup;
            delete finalOpacities;
            finalOpacities = nullptr;
            // Both arrays or neither: with the vertices left, endConstruction() would install a
            // pressure stroke without its opacities.
            delete finalVertices;
            finalVertices = nullptr;
            return;
        }
        for (int32_t i = 0; i < count; ++i) finalOpacities->setValue(strokeOpacities[size_t(i)], i);
        OPACITY_ARRAY *pair = viewOpacityArray();
        if (savedClosed && n > 1 && pair != nullptr && pair->viewCapacity() == 2) {
            pair->setValue(strokeOpacities[n == 2 ? 0 : n - 1], 0);
            pair->setValue(strokeOpacities.front(), 1);
        }
    }
    strokePoints.clear();
    *completed = TRUE;
}

void FREEHAND_STR::endConstruction()
{
    CALL_GUARD guard;
    // Only a stroke drawn since its last end has a closed flag to restore.
    const bool drawn = strokeInProgress || segment != nullptr || finalVertices != nullptr;
    strokeOpacities.clear();
    if (finalVertices != nullptr) {
        FLOAT_POINT_ARRAY *old = viewKnotArray();
        // The shape takes over finalVertices before the old array goes. For a closed stroke the
        // old array is the segment, so segment is cleared as well; the block below would delete it
        // again.
        setKnotArray(finalVertices);
        if (old != nullptr && old != finalVertices) delete old;
        if (segment == old) segment = nullptr;
        finalVertices = nullptr;
        setOpacityArray(finalOpacities);
        finalOpacities = nullptr;
    }
    // Still set when no vertices were made, for example when the stroke ends without its release;
    // the drawing is then discarded.
    if (segment != nullptr) {
        if (viewKnotArray() == segment) setKnotArray(nullptr);
        delete segment;
        segment = nullptr;
    }
    strokePoints.clear();
    strokeInProgress = FALSE;
    compBBox();
    if (drawn) body[analytic_body::CLOSED] = savedClosed ? 1 : 0;
}

// Ends a stroke without needing an event. If no release was completed there are no finalVertices,
// so the points drawn are dropped.
void FREEHAND_STR::endStroke()
{
    buttonHeld = FALSE;
    endConstruction();
}

void FREEHAND_STR::removeLastPoint()
{
    CALL_GUARD guard;
    if (!strokeInProgress || strokePoints.empty()) return;
    strokePoints.pop_back();
    if (strokeOpacities.size() > strokePoints.size()) strokeOpacities.pop_back();
    if (!strokePoints.empty()) lastPoint = strokePoints.back();
    if (segment != nullptr) {
        const FLOAT_POINT former_first = segment->viewPoint(0);
        // Undoes the shift of __addPoint(): (B, C) goes back to (A, B). Only this one step is
        // remembered.
        segment->setPoint(0, segmentFirst);
        segment->setPoint(1, former_first);
        segmentNewest = former_first;
    }
    compBBox();
}

// ---------------------------------------------------------------------------
// Copies and the dab walk

void FREEHAND_STR::duplicate(GEOM_COMP **copy_ptr)
{
    duplicateShape<FREEHAND_STR>(this, copy_ptr, W_FREEHAND_DUPLICATE,
                                 [] { return new (std::nothrow) FREEHAND_STR(FREEHAND_STR::newArgs()); });
}

void FREEHAND_STR::copyTo(GEOM_COMP *other)
{
    CALL_GUARD guard;
    FREEHAND_STR *target = dynamic_cast<FREEHAND_STR *>(other);
    // A target of another kind gets only what POLYSTR copies, and a shape copied to itself keeps
    // its array.
    if (target != nullptr && target != this) {
        OPACITY_ARRAY *mine = viewOpacityArray();
        if (mine != nullptr) {
            OPACITY_ARRAY *copy = checkedNew<OPACITY_ARRAY>(W_FREEHAND_COPY, mine, OPACITY_ARRAY::newArgs());
            if (copy == nullptr || errorPending()) {
                NESTED_LEVEL cleanup;
                delete copy;
                target->setOpacityArray(nullptr);
                return;
            }
            target->setOpacityArray(copy);
        } else {
            target->setOpacityArray(nullptr);
        }
        target->setHasOpacities(hasOpacities());
    }
    POLYSTR::copyTo(other);
}

POINT_PATH_ITERATOR *FREEHAND_STR::createPointPathIterator(Boolean is_continuous_spray)
{
    FREEHAND_PATH_ITERATOR *iterator = new (std::nothrow) FREEHAND_PATH_ITERATOR(this, is_continuous_spray);
    if (iterator == nullptr) reportOutOfMemory(W_FREEHAND_ITERATOR);
    return iterator;
}
