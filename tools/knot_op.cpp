#include "tools/knot_op.h"

#include <algorithm>

#include "editor/bred.h"
#include "editor/delete_ops.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "geometry/geom_comp.h"
#include "geometry/shape_events.h"
#include "picture/objects/lens.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"
#include "tools/region_change.h"
#include "tools/shape_select_op.h"

namespace {

const char W_KNOT_DOWN[] = "KNOT_OP::handleEvent(DOWN_EVENT&,BRED*,Boolean*)";

void showKnotMessage(int32_t id)
{
    if (SESSION *session = SESSION::current()) session->showMessage(id, 0, 0);
}

bool altAlone(const V787_EVENT &event)
{
    const bool alt = event.viewFirstKey() == KNOT_KEY_ALT || event.viewSecondKey() == KNOT_KEY_ALT ||
                     event.viewFirstKey() == -1;
    return alt && !event.isShift() && !event.isShiftAlt();
}

} // namespace

KNOT_OP::KNOT_OP() : BRED_OP(newPersArgs(0, BRED_OP_BODY_END, 8)) { damage.makeEmpty(); }

KNOT_OP::~KNOT_OP() = default;

void KNOT_OP::setMode(int32_t new_mode)
{
    prevMode = mode;
    defaultMode = new_mode;
    mode = new_mode;
}

int32_t KNOT_OP::findTarget(BRED *on_editor)
{
    clearTarget();
    PICTURE *on_picture = on_editor != nullptr ? on_editor->viewPicture() : nullptr;
    SELECTION *found = nullptr;
    if (on_picture != nullptr) on_picture->viewSelection(&found);
    if (errorPending() || found == nullptr) return SELECTION_NONE;
    selection = found;
    const int32_t selection_mode = found->viewMode();
    if (selection_mode == SELECTION_REGION) {
        region = found->viewRegion();
    } else if (selection_mode == SELECTION_LENS) {
        Boolean listed = FALSE;
        found->pushPositions();
        found->viewLensList().viewFirst(&lens, &listed);
        {
            NESTED_LEVEL keep;
            found->popPositions();
        }
        if (!listed) lens = nullptr;
        region = lens != nullptr ? lens->viewRegion() : nullptr;
    }
    shape = region != nullptr ? region->viewShape() : nullptr;
    return selection_mode;
}

void KNOT_OP::clearTarget()
{
    shape = nullptr;
    lens = nullptr;
    region = nullptr;
    selection = nullptr;
}

void KNOT_OP::viewShape(GEOM_COMP **shape_ptr)
{
    *shape_ptr = nullptr;
    BRED *current = nullptr;
    if (SESSION *session = SESSION::current()) session->viewCurrentBred(&current);
    PICTURE *on_picture = current != nullptr ? current->viewPicture() : nullptr;
    SELECTION *found = nullptr;
    if (on_picture != nullptr) on_picture->viewSelection(&found);
    if (found == nullptr || errorPending()) return;
    REGION *target = nullptr;
    if (found->viewMode() == SELECTION_REGION) {
        target = found->viewRegion();
    } else if (found->viewMode() == SELECTION_LENS) {
        LENS *first = nullptr;
        Boolean listed = FALSE;
        found->viewLensList().viewFirst(&first, &listed);
        target = listed && first != nullptr ? first->viewRegion() : nullptr;
    }
    *shape_ptr = target != nullptr ? target->viewShape() : nullptr;
}

void KNOT_OP::noteToolLeft()
{
    knotIndex = -1;
    moved = FALSE;
    knotPressed = FALSE;
}

void KNOT_OP::restoreBand()
{
    if (dashed && shape != nullptr) shape->setDashedBand(TRUE);
    dashed = FALSE;
}

// A press that ends at once: the target is forgotten and a mode chosen by
// a held key gives way to the lasting one.
void KNOT_OP::endPress()
{
    {
        NESTED_LEVEL cleanup;
        restoreBand();
    }
    clearTarget();
    const int32_t lasting = prevMode;
    setMode(lasting);
    knotPressed = FALSE;
}

bool KNOT_OP::addKnotAt(const FLOAT_POINT &point)
{
    FLOAT_POINT seg_start, seg_end, nearest;
    if (!shape->_hitTestKnots(point, seg_start, seg_end, nearest) || errorPending()) return false;
    shape->addKnotBetween(seg_start, seg_end, nearest, damage);
    return true;
}

void KNOT_OP::deleteKnotAt(const FLOAT_POINT &point)
{
    // An outline keeps at least three knots.
    if (shape->viewKnotCount() <= KNOT_DELETE_MIN_KNOTS) return;
    FLOAT_POINT at = point;
    int32_t index = -1;
    if (!shape->isKnotAt(at, &index) || errorPending()) return;
    shape->deleteKnot(at, damage, FALSE);
    knotIndex = index;
    if (!errorPending()) _notifyChange();
    knotIndex = -1;
}

bool KNOT_OP::pickKnotAt(const FLOAT_POINT &point)
{
    FLOAT_POINT at = point;
    int32_t index = -1;
    if (!shape->isKnotAt(at, &index) || errorPending()) return false;
    knotIndex = index;
    downPoint = point;
    return true;
}

void KNOT_OP::handleEvent(DOWN_EVENT &down_event, BRED *curr_bred_ptr, Boolean *is_op_completed_ptr)
{
    CALL_GUARD guard;
    Boolean completed = TRUE;
    moved = FALSE;
    dashed = FALSE;
    editor = curr_bred_ptr;
    picture = curr_bred_ptr != nullptr ? curr_bred_ptr->viewPicture() : nullptr;
    knotPressed = TRUE;
    const int32_t selection_mode = findTarget(curr_bred_ptr);
    const FLOAT_POINT point = down_event.viewPosition();
    if (errorPending() || selection_mode < SELECTION_REGION || selection_mode > SELECTION_SEVERAL || shape == nullptr) {
        if (!errorPending() && (selection_mode == SELECTION_GROUP || selection_mode == SELECTION_SEVERAL))
            showKnotMessage(KNOT_MULTIPLE_MESSAGE);
        clearTarget();
        knotPressed = FALSE;
        *is_op_completed_ptr = TRUE;
        return;
    }
    if (!shape->viewShowKnotsSetting() || shape->viewKnotCount() <= 0) {
        showKnotMessage(KNOT_NO_KNOTS_MESSAGE);
        reportError(SHAPE_SELECT_SILENT_ABORT, "", W_KNOT_DOWN);
        endPress();
        *is_op_completed_ptr = TRUE;
        return;
    }
    curPoint = downPoint = point;
    // The keys of the press choose the mode of this press only: the event
    // carries them, so delete by Alt is reachable without asking the
    // keyboard.
    if (altAlone(down_event))
        setMode(KNOT_MODE_DELETE);
    else if (down_event.isShift())
        setMode(KNOT_MODE_ADD);
    else
        setMode(defaultMode);
    damage.makeEmpty();
    if (mode == KNOT_MODE_ADD) {
        knotIndex = -1;
        if (!addKnotAt(point)) {
            if (!errorPending()) reportError(SHAPE_SELECT_SILENT_ABORT, "", W_KNOT_DOWN);
        } else if (!errorPending()) {
            downPoint = point;
            if (prevMode == KNOT_MODE_MOVE) {
                // The new knot can be dragged at once.
                setMode(KNOT_MODE_MOVE);
                if (pickKnotAt(point)) completed = FALSE;
            }
            // A press that ends here applies the new knot now: no release
            // reaches an operation that completed.
            if (completed && !errorPending()) _notifyChange();
        }
    } else if (mode == KNOT_MODE_DELETE) {
        knotIndex = -1;
        deleteKnotAt(point);
    } else if (pickKnotAt(point)) {
        completed = FALSE;
    } else {
        knotIndex = -1;
    }
    if (errorPending() || completed) {
        endPress();
        *is_op_completed_ptr = TRUE;
        return;
    }
    dashed = shape->isDashedBand();
    if (dashed) shape->setSolidBand(TRUE);
    knotPressed = TRUE;
    *is_op_completed_ptr = FALSE;
}

void KNOT_OP::dragTo(const V787_EVENT &event, Boolean *is_op_completed_ptr)
{
    CALL_GUARD guard;
    *is_op_completed_ptr = FALSE;
    if (!knotPressed || shape == nullptr || knotIndex < 0) return;
    curPoint = event.viewPosition();
    moved = TRUE;
    BBOX scratch;
    scratch.makeEmpty();
    shape->moveKnotTo(curPoint, scratch);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        restoreBand();
        knotPressed = FALSE;
    }
}

void KNOT_OP::handleEvent(DRAG_EVENT &event, Boolean *is_op_completed_ptr)
{
    if (mode == KNOT_MODE_MOVE) dragTo(event, is_op_completed_ptr);
}

void KNOT_OP::handleEvent(EXIT_EVENT &event, Boolean *is_op_completed_ptr)
{
    if (mode == KNOT_MODE_MOVE) dragTo(event, is_op_completed_ptr);
}

void KNOT_OP::handleEvent(CURSOR_EVENT &event, Boolean *is_op_completed_ptr)
{
    if (mode == KNOT_MODE_MOVE) dragTo(event, is_op_completed_ptr);
}

void KNOT_OP::handleEvent(UP_EVENT &event, Boolean *is_op_completed_ptr)
{
    CALL_GUARD guard;
    if (mode == KNOT_MODE_MOVE && knotPressed && shape != nullptr) {
        curPoint = event.viewPosition();
        if (moved) {
            BBOX moved_box;
            moved_box.makeEmpty();
            shape->compKnotMoveDamage(downPoint, moved_box);
            if (damage.isEmpty())
                damage = moved_box;
            else if (!moved_box.isEmpty())
                damage = BBOX(std::min(damage.top, moved_box.top), std::min(damage.left, moved_box.left),
                              std::max(damage.right, moved_box.right), std::max(damage.bottom, moved_box.bottom));
        }
        if (!errorPending() && !damage.isEmpty()) _notifyChange();
    }
    {
        NESTED_LEVEL cleanup;
        restoreBand();
    }
    *is_op_completed_ptr = TRUE;
    knotPressed = FALSE;
    knotIndex = -1;
    clearTarget();
    editor = nullptr;
    picture = nullptr;
}

void KNOT_OP::_notifyChange()
{
    CALL_GUARD guard;
    restoreBand();
    if (region == nullptr || picture == nullptr) return;
    noteRegionAreaChanged(picture, region, lens, damage, 2);
    if (errorPending() || shape->viewKnotCount() > 0) return;
    // Nothing left of the outline: the emptied object goes.
    SESSION *session = SESSION::current();
    if (session == nullptr || editor == nullptr) return;
    DELETE_SELECTION_OP remove;
    NESTED_LEVEL level;
    remove.performOn(editor);
    if (errorPending()) session->handleError();
}
