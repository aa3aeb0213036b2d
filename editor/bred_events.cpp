// BRED: the view's input events and the life of the operation they drive.
//
// An editor is idle, has an operation chosen for its cursor, or has one in
// progress.  A press, a pointer move or a key starts the tool switcher's
// operation; the events then go to it, scaled from display to picture
// coordinates, until it reports completion, an error abandons it, or the
// pointer leaves.  Whatever way an operation ends, the editor is left idle
// and the session's slot of the operation in progress empty.
#include "editor/bred.h"
#include "editor/display/canvas.h"
#include "editor/display/cursor_manager.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "geometry/shape_events.h"
#include "picture/objects/selection.h"
#include "picture/op_bases/bred_op.h"
#include "picture/op_bases/geom_op.h"
#include "picture/picture/picture.h"

namespace {

constexpr int32_t BRED_EVENT_OP_SLOT = 12;
constexpr int16_t KEY_CTRL = 17;
constexpr int16_t KEY_ALT = 18;
constexpr int32_t ERR_EVENT_BROWSE_ONLY = 6900;
const char MSG_EVENT_BROWSE_ONLY[] = "Sorry! Cannot edit through a browser.";
constexpr int32_t SELECTION_OF_RTOPS = 5;

Boolean heldKey(const V787_EVENT &event, int16_t key)
{
    return event.viewFirstKey() == key || event.viewSecondKey() == key ? TRUE : FALSE;
}

// The operation's alternate, or null when it has none of its own.
BRED_OP *alternateOf(BRED_OP *op)
{
    BRED_OP *alt = op->viewAltOp();
    return alt != op ? alt : nullptr;
}

// The event at a picture position: the display position scaled.
template <class EVENT>
EVENT scaledEvent(const EVENT &event, float scale)
{
    const FLOAT_POINT &at = event.viewPosition();
    return EVENT(FLOAT_POINT(at.x * scale, at.y * scale), event.viewFirstKey(), event.viewSecondKey());
}

TY_KEY_EVENT scaledEvent(const TY_KEY_EVENT &event, float scale)
{
    const FLOAT_POINT &at = event.viewPosition();
    return TY_KEY_EVENT(FLOAT_POINT(at.x * scale, at.y * scale), event.viewKeyCode(), event.viewFirstKey(),
                        event.viewSecondKey());
}

void setOpInProgress(BRED_OP *op)
{
    if (SESSION *session = SESSION::current())
        session->setSlot(BRED_EVENT_OP_SLOT, op);
}

// The editor whose shape the tool has half built, when it is not `bred`.
BRED *constructionElsewhere(BRED_OP *op, const BRED *bred)
{
    auto *geom = dynamic_cast<GEOM_OP *>(op);
    BRED *owner = geom != nullptr && geom->viewShape() != nullptr ? geom->viewEditor() : nullptr;
    return owner != bred ? owner : nullptr;
}

} // namespace

float BRED::viewEventScale() const
{
    const V787_CANVAS *canvas = viewCanvas();
    return canvas != nullptr ? canvas->viewZoomRatio().value() : 1.0f;
}

// Ends the current operation after an error, which stays pending: an
// editing operation that had started has what it changed rolled back, the
// operation is released and the editor is idle.
void BRED::abandonOp(Boolean roll_back)
{
    NESTED_LEVEL cleanup;
    BRED_OP *op = currentOp;
    if (op != nullptr && roll_back && inProgress && picture != nullptr && op->isEditing())
        picture->softRollback();
    currentOp = nullptr;
    completed = TRUE;
    inProgress = FALSE;
    performedInEvent = FALSE;
    if (op != nullptr)
        op->release();
    setOpInProgress(nullptr);
    if (busy) {
        busy = FALSE;
        if (SESSION *session = SESSION::current())
            session->resetCursors();
    }
}

void BRED::endOpForClosing()
{
    if (!inProgress || currentOp == nullptr)
        return;
    NESTED_LEVEL cleanup;
    currentOp->noteEditorClosing(this);
    abandonOp(FALSE);
}

void BRED::startOp(int16_t key1, int16_t key2, Boolean is_down)
{
    CALL_GUARD guard;
    static const char where[] = "BRED::startOp( )";
    SESSION *session = SESSION::current();
    if (currentOp == nullptr && session != nullptr) {
        BRED_OP *tool = nullptr;
        session->viewCurrentToolOp(&tool);
        // A shape half built in another editor never takes this one's
        // input: a press here ends it there first, as leaving that window
        // does; anything else waits until it is ended.
        if (constructionElsewhere(tool, this) != nullptr) {
            if (!is_down)
                return;
            tool->finishConstruction();
            if (errorPending() || constructionElsewhere(tool, this) != nullptr)
                return;
        }
        session->setCurrentBred(this);
        if (errorPending())
            return;
        session->viewCurrentToolOp(&currentOp);
        setOpInProgress(currentOp);
    }
    if (currentOp == nullptr)
        return;
    if (is_down) {
        alternate = FALSE;
        const V787_EVENT keys(0, FLOAT_POINT(), key1, key2);
        BRED_OP *alt = heldKey(keys, KEY_ALT) ? alternateOf(currentOp) : nullptr;
        if (alt != nullptr) {
            currentOp = alt;
            alternate = TRUE;
        }
    }
    const Boolean edits = currentOp->isEditing();
    if (edits && browseOnly) {
        reportError(ERR_EVENT_BROWSE_ONLY, MSG_EVENT_BROWSE_ONLY, where);
        return;
    }
    currentOp->acquireData();
    if (errorPending())
        return;
    inProgress = TRUE;
    performedInEvent = FALSE;
    if (edits && picture != nullptr)
        picture->softCommit();
}

// Hands the event to the operation; completion ends it, an error abandons
// it.  The pane learns the completed flag from isCompleted.
template <class EVENT>
void BRED::deliver(EVENT &event)
{
    CALL_GUARD guard;
    if (currentOp == nullptr)
        return;
    EVENT scaled = scaledEvent(event, viewEventScale());
    completed = FALSE;
    dispatch(scaled);
    if (!errorPending() && completed)
        completeOp();
    if (errorPending())
        abandonOp(TRUE);
}

void BRED::dispatch(DOWN_EVENT &event) { currentOp->handleEvent(event, this, &completed); }

template <class EVENT>
void BRED::dispatch(EVENT &event)
{
    currentOp->handleEvent(event, &completed);
}

template <class EVENT>
void BRED::startAndDeliver(EVENT &event, Boolean is_down)
{
    CALL_GUARD guard;
    if (!inProgress) {
        startOp(event.viewFirstKey(), event.viewSecondKey(), is_down);
        if (errorPending()) {
            abandonOp(TRUE);
            return;
        }
    }
    deliver(event);
}

void BRED::handleEvent(DOWN_EVENT &event)
{
    startAndDeliver(event, TRUE);
    NESTED_LEVEL cleanup;
    setOpInProgress(nullptr);
}

void BRED::handleEvent(MOTION_EVENT &event) { startAndDeliver(event, FALSE); }

void BRED::handleEvent(TY_KEY_EVENT &event) { startAndDeliver(event, FALSE); }

void BRED::handleEvent(UP_EVENT &event)
{
    CALL_GUARD guard;
    if (!inProgress || currentOp == nullptr)
        return;
    if (SESSION *session = SESSION::current())
        session->setProgressText(currentOp->viewName());
    deliver(event);
}

void BRED::handleEvent(MULTI_CLICK_EVENT &event)
{
    if (inProgress)
        deliver(event);
}

void BRED::handleEvent(KIND9_EVENT &event)
{
    if (inProgress)
        deliver(event);
}

// A drag belongs to the operation in progress; it never completes one, and
// an error abandons the operation as any other event's does.
void BRED::handleEvent(DRAG_EVENT &event)
{
    CALL_GUARD guard;
    if (!inProgress || currentOp == nullptr)
        return;
    DRAG_EVENT scaled = scaledEvent(event, viewEventScale());
    Boolean ignored = FALSE;
    currentOp->handleEvent(scaled, &ignored);
    if (errorPending())
        abandonOp(TRUE);
}

void BRED::handleEvent(EXIT_EVENT &event)
{
    CALL_GUARD guard;
    if (inProgress)
        deliver(event);
    if (inProgress)
        return;
    NESTED_LEVEL cleanup;
    currentOp = nullptr;
    alternate = FALSE;
    SESSION *session = SESSION::current();
    TY_CURSOR_MANAGER *cursors = session != nullptr ? session->viewCursorManager() : nullptr;
    if (cursors != nullptr)
        cursors->setCursorFor(this, nullptr, FALSE);
}

// The pointer over the editor with nothing in progress: the operation a
// press would start, and its cursor.
void BRED::handleEvent(CURSOR_EVENT &event)
{
    CALL_GUARD guard;
    if (inProgress) {
        deliver(event);
        return;
    }
    SESSION *session = SESSION::current();
    if (session == nullptr)
        return;
    BRED_OP *op = nullptr;
    session->viewCurrentToolOp(&op);
    alternate = FALSE;
    BRED_OP *alt = op != nullptr && heldKey(event, KEY_CTRL) ? alternateOf(op) : nullptr;
    if (alt != nullptr) {
        op = alt;
        alternate = TRUE;
    }
    if (op != nullptr && op->isEditing() && !isActive()) {
        op = nullptr;
        alternate = FALSE;
    }
    // Becoming current first: a newly current editor tells the tool its
    // picture, which resets every editor's cursor, and the cursor chosen
    // here must come after that, not be wiped by it.
    session->setCurrentBred(this);
    if (errorPending())
        return;
    if (TY_CURSOR_MANAGER *cursors = session->viewCursorManager())
        cursors->setCursorFor(this, op, alternate);
    if (errorPending())
        return;
    currentOp = op;
}

void BRED::completeOp()
{
    CALL_GUARD guard;
    if (!inProgress || currentOp == nullptr)
        return;
    BRED_OP *op = currentOp;
    const Boolean edits = op->isEditing();
    const Boolean records = op->recordsOnCompletion();
    // An operation that performed itself from inside its event has been
    // recorded and shown by performing.
    const Boolean performed = performedInEvent;
    if (records || edits)
        busy = TRUE;
    SESSION *session = SESSION::current();
    if (records && !performed && picture != nullptr) {
        SELECTION *selection = nullptr;
        picture->viewSelection(&selection);
        if (!errorPending() && (selection == nullptr || selection->viewMode() == SELECTION_OF_RTOPS))
            picture->clearSelection(FALSE);
        if (!errorPending())
            _record(op);
    }
    if (!errorPending() && edits && !performed && session != nullptr)
        session->refreshDisplay(picture);
    if (errorPending()) {
        abandonOp(TRUE);
        return;
    }
    if (busy) {
        busy = FALSE;
        if (session != nullptr)
            session->resetCursors();
    }
    currentOp = nullptr;
    inProgress = FALSE;
    performedInEvent = FALSE;
    op->release();
}
