/*
 * Runs the interactive construction of a shape: a press starts it, later events are passed to the
 * shape, and the operation is told through hooks when the shape changes, ends or is aborted. The
 * public handlers tag each event with its kind number and pass it to _handleEvent, which does the
 * dispatch and the cleanup. A non-null shape means a construction is in progress; shape, editor
 * and picture are set by the first press and cleared together by forget.
 */
#include "picture/op_bases/geom_op.h"

#include <cmath>

#include "foundation/error_slots.h"
#include "geometry/geom_comp.h"

namespace {

void setEventInProgress(Boolean in_progress)
{
    if (GEOM_OP_HOST *host = GEOM_OP_HOST::current())
        host->setEventInProgress(in_progress);
}

// A coordinate truncated toward zero, kept inside the 32-bit range (NaN
// gives 0).
int32_t truncated(float v)
{
    // Only NaN differs from itself; it has to be caught before the cast, which is undefined for
    // it.
    if (!(v == v))
        return 0;
    // As a float this constant rounds up to 2147483648, so 2147483520, the next float down, still
    // converts exactly.
    if (v >= 2147483647.0f)
        return INT32_MAX;
    if (v <= -2147483648.0f)
        return INT32_MIN;
    return int32_t(v);
}

} // namespace

LONG_POINT GEOM_OP::eventPoint(const V787_EVENT &event)
{
    LONG_POINT p(truncated(event.viewPosition().x), truncated(event.viewPosition().y));
    p.tag = event.viewPosition().tag;
    return p;
}

void GEOM_OP::resetCursors()
{
    if (GEOM_OP_HOST *host = GEOM_OP_HOST::current())
        host->resetAllCursors();
}

GEOM_OP::GEOM_OP(const ImplConstr &args) : BRED_OP(args) {}

GEOM_OP::~GEOM_OP() = default;

void GEOM_OP::noteConstructionBegin(const LONG_POINT &start, GEOM_COMP **shape_ptr)
{
    (void)start;
    (void)shape_ptr;
}

// Only drops the pointers and frees nothing, so the hooks must deal with the shape before this
// runs.
void GEOM_OP::forget()
{
    shape = nullptr;
    editor = nullptr;
    picture = nullptr;
}

void GEOM_OP::noteEditorClosing(BRED *closing)
{
    // The null test on closing matters because editor may itself be null, and two nulls would
    // otherwise match.
    if (shape == nullptr || closing == nullptr || closing != editor)
        return;
    NESTED_LEVEL cleanup;
    // The abort hook runs before forget so that it can still reach the shape, editor and picture.
    noteConstructionAbort();
    forget();
}

void GEOM_OP::handleEvent(DOWN_EVENT &down_event, BRED *curr_bred_ptr, Boolean *is_op_completed_ptr)
{
    setEventInProgress(FALSE);
    GEOM_OP_HOST *host = GEOM_OP_HOST::current();
    if (host)
        host->resetBrushFade();
    // Only the press that starts a shape records the modifiers and the editor; further presses
    // during the construction go straight to the existing shape.
    if (!shape) {
        shiftHeldAtBegin = down_event.isShift();
        altHeldAtBegin = down_event.viewFirstKey() == -1 ? TRUE : FALSE;
        editor = curr_bred_ptr;
        picture = host && curr_bred_ptr ? host->viewEditorPicture(curr_bred_ptr) : nullptr;
        // Editor and picture are already set, so the hook can use them. It must store a shape,
        // since the default leaves it null and the press then ends below.
        noteConstructionBegin(eventPoint(down_event), &shape);
        if (errorPending() || !shape) {
            forget();
            setEventInProgress(TRUE);
            return;
        }
        // Asked once for each construction; the answer holds until the next shape begins.
        notifyOnChange = shapeNotifiesChange(shape);
    }
    // The press that created the shape is also handed to it as its first event.
    _handleEvent(1, down_event, is_op_completed_ptr);
}

void GEOM_OP::handleEvent(UP_EVENT &event, Boolean *is_op_completed_ptr)
{
    // The progress text is updated before the shape sees the release, and also when no shape is
    // under construction.
    if (GEOM_OP_HOST *host = GEOM_OP_HOST::current())
        host->updateProgressText(this);
    _handleEvent(2, event, is_op_completed_ptr);
}

void GEOM_OP::handleEvent(EXIT_EVENT &event, Boolean *is_op_completed_ptr) { _handleEvent(3, event, is_op_completed_ptr); }
void GEOM_OP::handleEvent(DRAG_EVENT &event, Boolean *is_op_completed_ptr) { _handleEvent(4, event, is_op_completed_ptr); }
void GEOM_OP::handleEvent(CURSOR_EVENT &event, Boolean *is_op_completed_ptr) { _handleEvent(5, event, is_op_completed_ptr); }
void GEOM_OP::handleEvent(MULTI_CLICK_EVENT &event, Boolean *is_op_completed_ptr)
{
    _handleEvent(6, event, is_op_completed_ptr);
}
void GEOM_OP::handleEvent(TY_KEY_EVENT &event, Boolean *is_op_completed_ptr) { _handleEvent(7, event, is_op_completed_ptr); }
void GEOM_OP::handleEvent(MOTION_EVENT &event, Boolean *is_op_completed_ptr) { _handleEvent(8, event, is_op_completed_ptr); }
void GEOM_OP::handleEvent(KIND9_EVENT &event, Boolean *is_op_completed_ptr) { _handleEvent(9, event, is_op_completed_ptr); }

void GEOM_OP::_handleEvent(int32_t kind, V787_EVENT &event, Boolean *is_op_completed_ptr)
{
    static const char WHERE[] =
        "GEOM_OP::_handleEvent( Otype event_type,\t\t V787_EVENT& v787_event, Boolean *is_op_completed_ptr )";
    Boolean geometry_completed = FALSE;
    Boolean end_called = FALSE;
    setEventInProgress(FALSE);
    // The casts below are unchecked, so the kind number must agree with the event's own kind; a
    // mismatch is reported and ends in the abort path.
    if (kind < 1 || kind > 9 || event.viewKind() != kind) {
        reportError(ERR_UNKNOWN_EVENT_TYPE, "Unknown event type", WHERE);
    } else if (!shape) {
        // Nothing under construction: nothing to hand the event to.
        if (is_op_completed_ptr && kind == 8)
            *is_op_completed_ptr = FALSE;
        setEventInProgress(TRUE);
        return;
    } else {
        switch (kind) {
        case 1: shape->handleEvent(static_cast<DOWN_EVENT &>(event), &geometry_completed); break;
        case 2: shape->handleEvent(static_cast<UP_EVENT &>(event), &geometry_completed); break;
        case 3: shape->handleEvent(static_cast<EXIT_EVENT &>(event), &geometry_completed); break;
        case 4: shape->handleEvent(static_cast<DRAG_EVENT &>(event)); break;
        case 5: shape->handleEvent(static_cast<CURSOR_EVENT &>(event)); break;
        case 6: shape->handleEvent(static_cast<MULTI_CLICK_EVENT &>(event), &geometry_completed); break;
        case 7: shape->handleEvent(static_cast<TY_KEY_EVENT &>(event), &geometry_completed); break;
        case 8: shape->handleEvent(static_cast<MOTION_EVENT &>(event)); break;
        default: shape->handleEvent(static_cast<KIND9_EVENT &>(event)); break;
        }
        // The handlers for these kinds are not given the completion flag, so such an event cannot
        // finish a shape.
        if (kind == 4 || kind == 5 || kind == 9)
            geometry_completed = FALSE;
        // A successful motion event stops here: it neither updates lastPosition nor triggers the
        // change hook. One that raised an error goes on to the cleanup.
        if (kind == 8 && !errorPending()) {
            if (is_op_completed_ptr)
                *is_op_completed_ptr = FALSE;
            return;
        }
        if (!errorPending()) {
            // Stored before the hooks run, so they see the position of the event that triggered
            // them.
            lastPosition = eventPoint(event);
            if (geometry_completed) {
                end_called = TRUE;
                // The shape is still set while the end hook runs. If a release completes it, the
                // hook runs, the cursors are reset and the shape is forgotten, so the next press
                // starts a new one; if the hook fails, the abort path below takes over.
                noteConstructionEnd();
                if (!errorPending()) {
                    resetCursors();
                    forget();
                }
            } else if (notifyOnChange) {
                noteConstructionChange();
            }
        }
    }
    // Also reached for a mismatched kind without a shape, so the abort hook must cope with a null
    // shape. The caller's completion flag is not written on this path.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        setEventInProgress(TRUE);
        noteConstructionAbort();
        // The normal cursor reset was skipped if the end hook failed, so it is made up for here.
        if (end_called)
            resetCursors();
        forget();
        return;
    }
    if (is_op_completed_ptr)
        *is_op_completed_ptr = geometry_completed;
    setEventInProgress(TRUE);
}
