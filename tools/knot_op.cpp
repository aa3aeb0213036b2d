/*
 * Edits the knots and Bezier handles of the selected region's or first selected lens's outline. A
 * press looks up the target, lets the held keys choose move, add or delete, and either finishes at
 * once or starts a drag. Drags change the outline live, while the release works out the damage
 * from the press point and applies the edit through _notifyChange. That call may replace the
 * outline object itself, so the target pointers are looked up for each press and dropped after it.
 * The selected knot, the handle line and the pick flags outlast a gesture on a curve, and the
 * cursor choice reads them too.
 */
#include "tools/knot_op.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "editor/bred.h"
#include "editor/delete_ops.h"
#include "editor/display/canvas.h"
#include "editor/session.h"
#include "editor/tool_switcher.h"
#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "foundation/persd_array.h"
#include "geometry/analytic_shape.h"
#include "geometry/bezier_cntrl_line.h"
#include "geometry/float_point_array.h"
#include "geometry/geom_comp.h"
#include "geometry/polycur.h"
#include "geometry/shape_events.h"
#include "picture/objects/lens.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/rband_layer.h"
#include "platform/key_state.h"
#include "shapesets/shape_set_cal.h"
#include "tools/region_change.h"
#include "tools/shape_select_op.h"

namespace {

const char W_KNOT_DOWN[] = "KNOT_OP::handleEvent(DOWN_EVENT&,BRED*,Boolean*)";
const char W_KNOT_NOTIFY[] = "KNOT_OP::_notifyChange( )";

void showKnotMessage(int32_t id)
{
    if (SESSION *session = SESSION::current()) session->showMessage(id, 0, 0);
}

// The keys of an event, or held on the keyboard now.
bool knotAltHeld(const V787_EVENT &event)
{
    // Alt counts if it is either key of the event, if the first key is -1, or if the keyboard
    // reports it down now.
    return event.viewFirstKey() == KNOT_KEY_ALT || event.viewSecondKey() == KNOT_KEY_ALT ||
           event.viewFirstKey() == -1 || isKeyDown(KEY_STATE_KEY::ALT);
}

bool knotShiftHeld(const V787_EVENT &event) { return event.isShift() || isKeyDown(KEY_STATE_KEY::SHIFT); }

// The number of the outline's loops that hold points.
uint32_t knotLoopsWithPoints(ANALYTIC_SHAPE *shape)
{
    uint32_t loops = 0;
    PERSD_ARRAY *sizes = nullptr;
    shape->viewNumPtsOfLoops(loops, &sizes);
    // Without a usable table of 32-bit sizes the loops cannot be told apart, so an outline with
    // knots counts as one loop and rebuildLoops leaves it alone.
    if (sizes == nullptr || sizes->viewElementSize() != int32_t(sizeof(uint32_t)))
        return shape->viewKnotCount() > 0 ? 1 : 0;
    uint32_t with_points = 0;
    // The loop count is capped before the cast so that it cannot turn negative, and the smaller of
    // the two counts keeps the reads inside the array.
    const int32_t count = std::min<int32_t>(sizes->viewElementCount(), int32_t(std::min<uint32_t>(loops, INT32_MAX)));
    for (int32_t i = 0; i < count; ++i) {
        uint32_t size = 0;
        std::memcpy(&size, sizes->viewData() + size_t(i) * sizeof(uint32_t), sizeof(size));
        // Empty loops do not count: sizes of 4, 0 and 3 give two loops.
        if (size > 0) ++with_points;
    }
    return with_points;
}

// Whether a knot of the outline lies under the point, by the pick window
// of the outline's own knot search.  The cursor is worked out during a
// drag too, and that search makes the knot it finds the outline's current
// one and starts its move afresh: the release's damage would then reach
// back only to the last motion, and the old outline's pixels would stay.
// Counting the knots there changes nothing.
bool knotUnder(GEOM_COMP *target, const FLOAT_POINT &point)
{
    if (auto *analytic = dynamic_cast<ANALYTIC_SHAPE *>(target)) {
        // findKnotsAt is given the point multiplied by the outline's rubber band scale; with a
        // scale of 2, (10, 5) is looked up at (20, 10). The isKnotAt fallback below takes the
        // point unscaled.
        const float scale = analytic->viewRbandScale();
        FLOAT_POINT at(point.x * scale, point.y * scale);
        int32_t first = -1, count = 0;
        return analytic->findKnotsAt(at, &first, &count) != FALSE;
    }
    FLOAT_POINT at = point;
    int32_t index = -1;
    return target->isKnotAt(at, &index) != FALSE;
}

} // namespace

KNOT_OP::KNOT_OP() : BRED_OP(newPersArgs(0, BRED_OP_BODY_END, 8)) { damage.makeEmpty(); }

KNOT_OP::~KNOT_OP() { handleShown = FALSE; }

// Makes the mode both current and default and keeps the replaced one in prevMode, which is how
// endPress finds its way back after a key chose the mode of one press. The target is looked up
// again here, so during a press the shape pointers are refreshed, and outside a press they are
// dropped before returning.
void KNOT_OP::setMode(int32_t new_mode)
{
    prevMode = mode;
    defaultMode = new_mode;
    mode = new_mode;
    BRED *on_editor = editor;
    if (on_editor == nullptr)
        if (SESSION *session = SESSION::current()) session->viewCurrentBred(&on_editor);
    const int32_t selection_mode = findTarget(on_editor);
    if (selection_mode != SELECTION_REGION && selection_mode != SELECTION_LENS && prevMode != KNOT_MODE_DELETE)
        clearTarget();
    // Handles belong to move mode only. This has to come before the final clearTarget, since
    // curve() is null once the target is gone.
    if (new_mode != KNOT_MODE_MOVE && curve() != nullptr) removeHandles();
    // Between gestures nothing holds on to the picture's objects.
    if (!knotPressed) clearTarget();
}

// Fills selection, region, lens and shape from the editor's picture and returns the selection's
// mode. Old pointers are cleared first, so a failure or an empty selection leaves them all null. A
// mode other than region or lens is still returned, but with a null shape, which callers must test
// for.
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
        // The push and the pop must stay paired around the look at the first lens.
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

// Only forgets the pointers; nothing is deleted, because the picture's objects are not owned here.
void KNOT_OP::clearTarget()
{
    shape = nullptr;
    lens = nullptr;
    region = nullptr;
    selection = nullptr;
}

// Finds the outline from the current editor's selection without touching the members. The cursor
// and noteToolLeft need this because shape is null between gestures. The result is null when there
// is no editor, selection or outline, or when an error is pending.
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

// Takes the handle line off the outline and resets the pick state, so that the tool starts afresh
// when chosen again. The outline is looked up through viewShape since the member target has
// usually been dropped by now.
void KNOT_OP::noteToolLeft()
{
    GEOM_COMP *target = nullptr;
    viewShape(&target);
    if (handleShown)
        if (auto *target_curve = dynamic_cast<POLYCUR *>(target)) target_curve->_removeHandleShape();
    handleLine = nullptr;
    handleShown = FALSE;
    handlePicked = FALSE;
    mirrorBoth = FALSE;
    togglePick = FALSE;
    knotIndex = -1;
    handleIndex = -1;
    cursorId = KNOT_CURSOR_DEFAULT;
    moved = FALSE;
    knotPressed = FALSE;
}

POLYCUR *KNOT_OP::curve() const { return dynamic_cast<POLYCUR *>(shape); }

// A POLYCUR alone is not enough: its curve flag must be set too. pressCurve converts one without
// the flag when a knot of it is first picked.
bool KNOT_OP::isBezier() const
{
    POLYCUR *c = curve();
    return c != nullptr && c->viewCurveFlag();
}

void KNOT_OP::takeZoom(BRED *on_editor)
{
    unitsPerPixel = 1.0f;
    V787_CANVAS *canvas = on_editor != nullptr ? on_editor->viewCanvas() : nullptr;
    // The zoom ratio counts picture pixels per screen pixel.
    const float ratio = canvas != nullptr ? canvas->viewZoomRatio().value() : 1.0f;
    // Zero, negative and non-finite ratios leave the default of 1. The reciprocal is tested as
    // well because it is handed to the outline as the hit scale, and a tiny ratio would overflow
    // it.
    if (ratio > 0.0f && std::isfinite(ratio) && std::isfinite(1.0f / ratio)) unitsPerPixel = ratio;
}

// The pick area is a square whose size stays the same on screen: at four picture pixels per screen
// pixel the tolerance is four times KNOT_HANDLE_PICK in picture units.
bool KNOT_OP::nearPoint(const FLOAT_POINT &a, const FLOAT_POINT &b) const
{
    const float tolerance = KNOT_HANDLE_PICK * unitsPerPixel;
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance;
}

// Tests both handle ends separately, so both flags can be true at once, as happens when the
// handles are collapsed onto their knot.
void KNOT_OP::hitHandles(const FLOAT_POINT &point, bool &first, bool &second) const
{
    first = second = false;
    if (handleLine == nullptr) return;
    FLOAT_POINT end;
    handleLine->viewCntrlPoint(end, KNOT_HANDLE_FIRST);
    first = nearPoint(point, end);
    handleLine->viewCntrlPoint(end, KNOT_HANDLE_SECOND);
    second = nearPoint(point, end);
}

bool KNOT_OP::onLineKnot(const FLOAT_POINT &point) const
{
    if (handleLine == nullptr) return false;
    FLOAT_POINT knot;
    handleLine->viewCntrlPoint(knot, BEZIER_CNTRL_LINE::KNOT);
    return nearPoint(point, knot);
}

// Forgets the selected knot and handle but leaves pickState and the shown line alone; callers set
// pickState or call removeHandles themselves where needed.
void KNOT_OP::clearPicks()
{
    handlePicked = FALSE;
    knotIndex = -1;
    handleIndex = -1;
    togglePick = FALSE;
    mirrorBoth = FALSE;
}

// Asks the curve for the control points of its current knot, then borrows the handle line the
// curve holds. Without control points both handleLine and handleShown are reset, which keeps the
// two in step.
void KNOT_OP::showHandles()
{
    POLYCUR *c = curve();
    if (c == nullptr) return;
    GEOM_COMP *line = nullptr;
    Boolean has = FALSE;
    c->getBesierCntrlPts(&line, &has);
    handleLine = has ? c->viewHandleShape() : nullptr;
    handleShown = handleLine != nullptr ? TRUE : FALSE;
}

void KNOT_OP::removeHandles()
{
    if (POLYCUR *c = curve()) c->_removeHandleShape();
    handleLine = nullptr;
    handleShown = FALSE;
}

// Moves one handle, or a mirrored pair when given a KNOT_MIRROR code, on the line first and then
// passes the change to the curve for the knot at knotIndex. The curve must be marked changed in
// between.
void KNOT_OP::setHandle(const FLOAT_POINT &point, int32_t code)
{
    POLYCUR *c = curve();
    if (c == nullptr || handleLine == nullptr) return;
    handleLine->setCntrlPoint(point, code);
    c->setChanged(TRUE);
    // The box of a single step is thrown away; the release computes the damage of the whole move
    // from downPoint.
    BBOX scratch;
    scratch.makeEmpty();
    if (!errorPending()) c->moveBezierKnotTo(point, scratch, knotIndex);
}

void KNOT_OP::collapseHandles()
{
    if (handleLine == nullptr) return;
    FLOAT_POINT knot;
    handleLine->viewCntrlPoint(knot, BEZIER_CNTRL_LINE::KNOT);
    // Mirroring a handle that sits on the knot puts the other one on the knot too, so one call
    // collapses both.
    setHandle(knot, KNOT_MIRROR_FIRST);
    // Without this, a release with no drag would skip the damage computation and the collapse
    // would not be applied.
    moved = TRUE;
}

// Drags one handle and gives the opposite one the same turn and scale about the knot. With the
// knot at (0, 0), the handle at (10, 0) and the opposite at (-5, 0), a drag to (0, 20) gives rx =
// 0 and ry = 2, so the opposite goes to (0, -10): a quarter turn at twice the length.
void KNOT_OP::turnHandles(const FLOAT_POINT &point)
{
    const int32_t opposite = KNOT_HANDLE_SECOND - handleIndex;
    FLOAT_POINT p, k, o;
    handleLine->viewCntrlPoint(p, handleIndex);
    handleLine->viewCntrlPoint(k, BEZIER_CNTRL_LINE::KNOT);
    // All three points are read before the first setHandle, so the turn is measured from the old
    // positions.
    handleLine->viewCntrlPoint(o, opposite);
    const double ux = double(p.x) - k.x, uy = double(p.y) - k.y;
    const double vx = double(o.x) - k.x, vy = double(o.y) - k.y;
    const double wx = double(point.x) - k.x, wy = double(point.y) - k.y;
    const double u2 = ux * ux + uy * uy;
    if (u2 == 0.0) {
        // A handle on its knot has no direction to turn from.
        setHandle(point, handleIndex);
        return;
    }
    // W / U as complex numbers: the turn and scale that takes U to W.
    const double rx = (wx * ux + wy * uy) / u2, ry = (wy * ux - wx * uy) / u2;
    const FLOAT_POINT turned(float(k.x + vx * rx - vy * ry), float(k.y + vx * ry + vy * rx));
    setHandle(point, handleIndex);
    if (!errorPending()) setHandle(turned, opposite);
}

// Puts back the dashed band that the press made solid. Clearing the flag makes a second call do
// nothing, so several exit paths can call it; it must run before clearTarget, while shape is still
// set.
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
    clearTarget();
    knotPressed = FALSE;
}

// Finds the segment under the point and inserts a knot at the nearest spot on it. Returns false
// when no segment is hit or an error is pending; on success damage holds the area to redraw.
bool KNOT_OP::addKnotAt(const FLOAT_POINT &point)
{
    FLOAT_POINT seg_start, seg_end, nearest;
    if (!shape->_hitTestKnots(point, seg_start, seg_end, nearest) || errorPending()) return false;
    if (isBezier()) {
        // The split keeps the curve's shape; the damage is the box before
        // and after.
        BBOX before, after;
        shape->viewBBox(before);
        curve()->addBezierKnotBetween(seg_start, seg_end, nearest, damage);
        shape->viewBBox(after);
        // This overwrites what addBezierKnotBetween stored in damage. An empty after box is left
        // out so that its edges do not enter the union; boxes spanning 10 to 40 and 5 to 30 from
        // top to bottom join to 5 to 40.
        damage = before;
        if (!after.isEmpty())
            damage = BBOX(std::min(before.top, after.top), std::min(before.left, after.left),
                          std::max(before.right, after.right), std::max(before.bottom, after.bottom));
    } else {
        shape->addKnotBetween(seg_start, seg_end, nearest, damage);
    }
    return true;
}

void KNOT_OP::deleteKnotAt(const FLOAT_POINT &point)
{
    // An outline keeps at least three knots.
    if (shape->viewKnotCount() <= KNOT_DELETE_MIN_KNOTS) return;
    removeHandles();
    handleIndex = -1;
    FLOAT_POINT at = point;
    int32_t index = -1;
    if (!shape->isKnotAt(at, &index) || errorPending()) return;
    if (isBezier())
        curve()->deleteBezierCurveKnot(at, damage, FALSE);
    else
        shape->deleteKnot(at, damage, bothKeys ? TRUE : FALSE);
    // rebuildLoops, reached through _notifyChange, passes this index on to name the edited knot.
    // It is reset straight after because the knot no longer exists.
    knotIndex = index;
    if (!errorPending()) _notifyChange();
    knotIndex = -1;
}

// Selects the knot under the point. downPoint moves to this press because the release measures the
// damage from there; on a miss the earlier selection stays and the caller decides what to clear.
bool KNOT_OP::pickKnotAt(const FLOAT_POINT &point)
{
    FLOAT_POINT at = point;
    int32_t index = -1;
    if (!shape->isKnotAt(at, &index) || errorPending()) return false;
    knotIndex = index;
    downPoint = point;
    return true;
}

void KNOT_OP::choosePressMode(const V787_EVENT &event)
{
    const bool alt = knotAltHeld(event), shift = knotShiftHeld(event);
    if (alt && !shift) {
        bool first = false, second = false;
        if (isBezier() && handleShown) hitHandles(event.viewPosition(), first, second);
        // Alt over a handle end keeps the default mode, since an Alt drag there turns both
        // handles; elsewhere Alt alone deletes.
        setMode(first || second ? defaultMode : KNOT_MODE_DELETE);
    } else if (shift && !alt) {
        // Alt and Shift together keep the lasting mode: in move mode they
        // mirror or collapse handles.
        setMode(KNOT_MODE_ADD);
    } else {
        setMode(defaultMode);
    }
}

void KNOT_OP::pickOtherKnot(const FLOAT_POINT &point, bool both_keys)
{
    (void)point;
    // The previous knot's line goes before showHandles asks for the new one. pickKnotAt must
    // already have set knotIndex, because collapsing the handles uses it.
    removeHandles();
    handleIndex = -1;
    handlePicked = FALSE;
    togglePick = FALSE;
    mirrorBoth = FALSE;
    pickState = KNOT_PICKED_KNOT;
    showHandles();
    if (both_keys && !errorPending()) collapseHandles();
}

// Decides what a press on a curve picks up: a knot, a handle, or nothing. Setting the completed
// flag to TRUE means there is nothing to drag and the press ends. With a handle line shown, its
// own knot and ends are tried before the outline's other knots.
void KNOT_OP::pressCurve(const FLOAT_POINT &point, Boolean *completed)
{
    POLYCUR *c = curve();
    // The selection is carried over from an earlier gesture, so an index past the end, or one on
    // an outline that is not a Bezier curve, is dropped here.
    if (!isBezier() || knotIndex >= c->viewKnotCount()) knotIndex = -1;
    *completed = FALSE;
    if (knotIndex < 0) {
        if (!pickKnotAt(point)) {
            clearPicks();
            removeHandles();
            pickState = KNOT_PICKED_NOTHING;
            *completed = TRUE;
            return;
        }
        if (!isBezier()) c->changeToBezierCurve();
        if (!errorPending()) pickOtherKnot(point, bothKeys);
        return;
    }
    if (handleShown && handleLine != nullptr) {
        bool first = false, second = false;
        hitHandles(point, first, second);
        const bool on_knot = onLineKnot(point);
        // Kept from the previous press: it tells whether a release without a drag has already
        // handed over the handle.
        const Boolean picked_before = handlePicked;
        if (on_knot && (first || second)) {
            // The knot and a handle share the spot: the knot moves first;
            // a release without a drag hands the next press the handle.
            handleIndex = first ? KNOT_HANDLE_FIRST : KNOT_HANDLE_SECOND;
            togglePick = TRUE;
            pickState = picked_before ? KNOT_PICKED_HANDLE : KNOT_PICKED_KNOT;
            if (first && second) {
                // Both handles lie on the knot. If a handle was picked, the drag pulls the pair
                // out as mirror images; otherwise it moves the knot. There is nothing left to
                // collapse, so the keys are not looked at.
                mirrorBoth = picked_before;
                return;
            }
            mirrorBoth = FALSE;
            if (bothKeys) collapseHandles();
        } else if (on_knot) {
            handleIndex = -1;
            handlePicked = FALSE;
            togglePick = FALSE;
            mirrorBoth = FALSE;
            pickState = KNOT_PICKED_KNOT;
            if (bothKeys) collapseHandles();
        } else if (first || second) {
            // When the point is near both ends, the first handle wins.
            handleIndex = first ? KNOT_HANDLE_FIRST : KNOT_HANDLE_SECOND;
            handlePicked = TRUE;
            togglePick = FALSE;
            mirrorBoth = FALSE;
            pickState = KNOT_PICKED_HANDLE;
            if (bothKeys) {
                // The other handle becomes this one's mirror.
                FLOAT_POINT end;
                handleLine->viewCntrlPoint(end, handleIndex);
                setHandle(end, first ? KNOT_MIRROR_FIRST : KNOT_MIRROR_SECOND);
                moved = TRUE;
            }
        } else if (pickKnotAt(point)) {
            pickOtherKnot(point, bothKeys);
        } else {
            clearPicks();
            removeHandles();
            pickState = KNOT_PICKED_NOTHING;
            *completed = TRUE;
        }
        return;
    }
    // A selected knot whose line is not shown: on a knot, show its line.
    if (pickKnotAt(point)) {
        pickOtherKnot(point, bothKeys);
        return;
    }
    clearPicks();
    pickState = KNOT_PICKED_NOTHING;
    *completed = TRUE;
}

// Prepares the target and zoom, picks the mode from the keys and runs that mode's action. The
// completed flag starts TRUE, so a branch has to clear it for the gesture to go on into a drag.
// Early exits go through endPress, or clear the target themselves when no outline was found.
void KNOT_OP::handleEvent(DOWN_EVENT &down_event, BRED *curr_bred_ptr, Boolean *is_op_completed_ptr)
{
    CALL_GUARD guard;
    Boolean completed = TRUE;
    moved = FALSE;
    dashed = FALSE;
    editor = curr_bred_ptr;
    picture = curr_bred_ptr != nullptr ? curr_bred_ptr->viewPicture() : nullptr;
    takeZoom(curr_bred_ptr);
    // Must be set before choosePressMode: outside a press setMode drops the target, and shape
    // would be null in the code that follows.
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
    // The hit scale is the reciprocal of the zoom ratio: four picture pixels per screen pixel
    // gives 0.25.
    shape->setHitScale(1.0f / unitsPerPixel);
    curPoint = downPoint = point;
    bothKeys = knotAltHeld(down_event) && knotShiftHeld(down_event);
    // The line shown belongs to the curve; another outline shows none.
    if (handleShown) {
        POLYCUR *c = curve();
        handleLine = c != nullptr ? c->viewHandleShape() : nullptr;
        if (handleLine == nullptr) {
            handleShown = FALSE;
            clearPicks();
        }
    }
    // The keys of the press choose the mode of this press only.
    choosePressMode(down_event);
    damage.makeEmpty();
    if (errorPending()) {
        endPress();
        *is_op_completed_ptr = TRUE;
        return;
    }
    if (mode == KNOT_MODE_ADD) {
        removeHandles();
        knotIndex = -1;
        handleIndex = -1;
        if (!addKnotAt(point)) {
            if (!errorPending()) reportError(SHAPE_SELECT_SILENT_ABORT, "", W_KNOT_DOWN);
        } else if (!errorPending()) {
            downPoint = point;
            // choosePressMode left the lasting mode in prevMode, so move here means that Shift
            // chose add for this press alone.
            if (prevMode == KNOT_MODE_MOVE) {
                // The new knot can be dragged at once.
                setMode(KNOT_MODE_MOVE);
                if (curve() != nullptr)
                    pressCurve(point, &completed);
                else if (pickKnotAt(point))
                    completed = FALSE;
            }
            // A press that ends here applies the new knot now: no release
            // reaches an operation that completed.
            if (completed && !errorPending()) _notifyChange();
        }
    } else if (mode == KNOT_MODE_DELETE) {
        knotIndex = -1;
        deleteKnotAt(point);
    } else if (curve() != nullptr) {
        pressCurve(point, &completed);
    } else if (pickKnotAt(point)) {
        pickState = KNOT_PICKED_KNOT;
        completed = FALSE;
    } else {
        clearPicks();
    }
    if (errorPending() || completed) {
        endPress();
        if (!errorPending()) cursorId = viewCursorAt(point);
        *is_op_completed_ptr = TRUE;
        return;
    }
    // The band is drawn solid during the drag, and the flag records that restoreBand has to undo
    // it.
    dashed = shape->isDashedBand();
    if (dashed) shape->setSolidBand(TRUE);
    knotPressed = TRUE;
    *is_op_completed_ptr = FALSE;
}

// Follows the pointer with whatever the press picked: a handle, a knot together with its handle
// line, or a plain knot. Does nothing unless a press is under way with an outline.
void KNOT_OP::dragTo(const V787_EVENT &event, Boolean *is_op_completed_ptr)
{
    CALL_GUARD guard;
    *is_op_completed_ptr = FALSE;
    if (!knotPressed || shape == nullptr) return;
    curPoint = event.viewPosition();
    // A drag cancels the pending handover, so the release will not flip handlePicked.
    togglePick = FALSE;
    moved = TRUE;
    BBOX scratch;
    scratch.makeEmpty();
    POLYCUR *c = curve();
    if (handlePicked && c != nullptr && handleLine != nullptr &&
        (handleIndex == KNOT_HANDLE_FIRST || handleIndex == KNOT_HANDLE_SECOND)) {
        const bool alt = knotAltHeld(event), shift = knotShiftHeld(event);
        if (alt && !shift) {
            turnHandles(curPoint);
        } else {
            // Mirroring applies when the press pulled out a collapsed pair or when Alt and Shift
            // are both held now; otherwise only the picked handle moves.
            const int32_t code = mirrorBoth || (alt && shift)
                                     ? (handleIndex == KNOT_HANDLE_FIRST ? KNOT_MIRROR_FIRST : KNOT_MIRROR_SECOND)
                                     : handleIndex;
            setHandle(curPoint, code);
        }
    } else if (c != nullptr && handleShown && handleLine != nullptr) {
        // The knot moves with its handles.
        handleLine->moveCntrlPoint(curPoint, BEZIER_CNTRL_LINE::KNOT);
        c->setChanged(TRUE);
        if (!errorPending()) c->moveBezierKnotTo(curPoint, scratch, knotIndex);
    } else if (knotIndex >= 0) {
        shape->moveKnotTo(curPoint, scratch);
    }
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        restoreBand();
        // After a failed step, later drags return at once and the release applies nothing.
        knotPressed = FALSE;
        return;
    }
    cursorId = viewCursorAt(curPoint);
}

void KNOT_OP::deleteAtPointer(const V787_EVENT &event, Boolean *is_op_completed_ptr)
{
    CALL_GUARD guard;
    *is_op_completed_ptr = FALSE;
    if (!knotPressed || shape == nullptr) return;
    curPoint = event.viewPosition();
    shape->deleteKnot(curPoint, damage, FALSE);
    {
        NESTED_LEVEL cleanup;
        restoreBand();
    }
    if (errorPending()) {
        clearTarget();
        knotPressed = FALSE;
        return;
    }
    knotPressed = TRUE;
}

// Only move mode has a drag. A Shift press in move mode adds its knot and then switches back to
// move, so the new knot can be dragged through here.
void KNOT_OP::handleEvent(DRAG_EVENT &event, Boolean *is_op_completed_ptr)
{
    if (mode == KNOT_MODE_MOVE) dragTo(event, is_op_completed_ptr);
}

void KNOT_OP::handleEvent(EXIT_EVENT &event, Boolean *is_op_completed_ptr)
{
    if (mode == KNOT_MODE_ADD)
        deleteAtPointer(event, is_op_completed_ptr);
    else if (mode == KNOT_MODE_MOVE)
        dragTo(event, is_op_completed_ptr);
}

void KNOT_OP::handleEvent(CURSOR_EVENT &event, Boolean *is_op_completed_ptr)
{
    if (mode == KNOT_MODE_ADD)
        deleteAtPointer(event, is_op_completed_ptr);
    else if (mode == KNOT_MODE_MOVE)
        dragTo(event, is_op_completed_ptr);
}

void KNOT_OP::handleEvent(UP_EVENT &event, Boolean *is_op_completed_ptr)
{
    CALL_GUARD guard;
    // Cleared before the cursor is worked out below, so that the pointer gets the shape for
    // hovering and not for dragging.
    pickState = KNOT_PICKED_NOTHING;
    if (mode == KNOT_MODE_MOVE && knotPressed && shape != nullptr) {
        curPoint = event.viewPosition();
        if (moved) {
            BBOX moved_box;
            moved_box.makeEmpty();
            if (isBezier())
                curve()->compBezierKnotMoveDamage(downPoint, moved_box);
            else
                shape->compKnotMoveDamage(downPoint, moved_box);
            // The damage may already hold the box of a knot added by this same press; the move is
            // then joined to it so that both changes are redrawn.
            if (damage.isEmpty())
                damage = moved_box;
            else if (!moved_box.isEmpty())
                damage = BBOX(std::min(damage.top, moved_box.top), std::min(damage.left, moved_box.left),
                              std::max(damage.right, moved_box.right), std::max(damage.bottom, moved_box.bottom));
        }
    }
    // Reached only if no drag followed a press on a shared spot. The first such click picks the
    // handle and the next one gives the pick back to the knot.
    if (togglePick) {
        handlePicked = handlePicked ? FALSE : TRUE;
    } else if (mirrorBoth) {
        handlePicked = FALSE;
        mirrorBoth = FALSE;
    }
    // An empty damage box means nothing changed. A knot added and released without a drag still
    // gets here with the box from addKnotAt, so it is applied too.
    if (!errorPending() && knotPressed && shape != nullptr && !damage.isEmpty()) _notifyChange();
    {
        NESTED_LEVEL cleanup;
        restoreBand();
    }
    cursorId = errorPending() ? KNOT_CURSOR_DEFAULT : viewCursorAt(event.viewPosition());
    *is_op_completed_ptr = TRUE;
    knotPressed = FALSE;
    // A curve keeps its selected knot, and with it the handle line, for the next press. Other
    // outlines pick afresh each time.
    if (curve() == nullptr) knotIndex = -1;
    clearTarget();
    editor = nullptr;
    picture = nullptr;
}

// After a move or delete on a lens outline with two or more filled loops, recomputes the loops as
// a shape set and swaps in the resulting outline. Other cases return without a change. On success
// shape points to a new object and the old one is deleted, so callers must read shape and curve()
// again afterwards.
void KNOT_OP::rebuildLoops()
{
    auto *analytic = dynamic_cast<ANALYTIC_SHAPE *>(shape);
    if (analytic == nullptr || lens == nullptr || mode == KNOT_MODE_ADD || knotLoopsWithPoints(analytic) < 2) return;
    std::unique_ptr<SHAPE_SET_CAL> set(checkedNew<SHAPE_SET_CAL>(W_KNOT_NOTIFY, shape));
    if (set == nullptr || errorPending()) return;
    FLOAT_POINT first, second;
    // The handle positions are passed on only for a valid knot with controls; otherwise both
    // points go in as default values.
    if (POLYCUR *c = curve(); c != nullptr && c->hasControlsForKnots() && knotIndex >= 0 &&
                              knotIndex < c->viewKnotCount()) {
        first = c->inControls()->viewPoint(knotIndex);
        second = c->outControls()->viewPoint(knotIndex);
    }
    LOOP *edited = nullptr;
    Boolean crossed = FALSE;
    set->editKnot(mode, analytic->viewCurrentLoop(), knotIndex, mode == KNOT_MODE_DELETE ? curPoint : downPoint,
                  handleIndex, first, second, &edited, &crossed);
    if (errorPending()) return;
    SHAPE_SET_CAL *after = nullptr;
    set->changeShapeByKnotEdit(edited, &after);
    // Takes ownership at once, so the set is freed on every return below.
    std::unique_ptr<SHAPE_SET_CAL> result(after);
    GEOM_COMP *made = nullptr;
    if (!errorPending() && result != nullptr) result->makeIntoAShape(&made);
    if (errorPending() || made == nullptr) {
        NESTED_LEVEL cleanup;
        delete made;
        return;
    }
    made->copyAttributes(shape);
    made->setAntiAlias(shape->isAntiAliased());
    // The new outline is deleted here if this call fails; past this point the region uses it and
    // it must not be freed.
    region->changeShape(made);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete made;
        return;
    }
    // Has to happen while shape is still the old curve that holds the line.
    removeHandles();
    if (RBAND_REND_LAYER *band = picture->viewRbandLayer()) band->replaceShape(shape, made, 1);
    if (!errorPending()) picture->replaceGraphicShape(lens, shape, made);
    NESTED_LEVEL cleanup;
    // The old outline can go only now that the region, the rubber band layer and the picture have
    // been given the new one.
    delete shape;
    shape = made;
    // The pick named a knot of the outline that is gone.
    clearPicks();
}

// Applies a finished edit: rebuilds the loops if needed, shows the knots and reports the changed
// area. If no knots remain, the selected object is deleted as well. It needs the region and
// picture of the press, so it must run before the target is cleared.
void KNOT_OP::_notifyChange()
{
    CALL_GUARD guard;
    // Done before the rebuild, which may delete the outline whose band was changed.
    restoreBand();
    if (region == nullptr || picture == nullptr) return;
    rebuildLoops();
    if (errorPending()) return;
    shape->showKnots();
    noteRegionAreaChanged(picture, region, lens, damage, 2);
    if (errorPending()) return;
    SESSION *session = SESSION::current();
    if (shape->viewKnotCount() > 0) {
        // The lens editor looks at the operations again.
        if (session != nullptr) session->notePictureOpsChanged(picture);
        return;
    }
    // Nothing left of the outline: the emptied object goes.
    if (session == nullptr || editor == nullptr) return;
    DELETE_SELECTION_OP remove;
    NESTED_LEVEL level;
    remove.performOn(editor);
    if (errorPending()) session->handleError();
}

// Chooses the cursor from the keys held now, the mode, pickState and what lies under the point,
// then stores it in cursorId. It looks up the outline itself, so it also works between gestures.
int16_t KNOT_OP::viewCursorAt(const FLOAT_POINT &point)
{
    CALL_GUARD guard;
    const bool caps = isKeyDown(KEY_STATE_KEY::CAPS_LOCK);
    const bool alt = isKeyDown(KEY_STATE_KEY::ALT), shift = isKeyDown(KEY_STATE_KEY::SHIFT);
    const bool alt_alone = alt && !shift, shift_alone = shift && !alt;
    bool both_on_tool = false;
    BRED *current = nullptr;
    if (SESSION *session = SESSION::current()) {
        session->viewCurrentBred(&current);
        if (alt && shift && session->viewToolSwitcher() != nullptr)
            both_on_tool = session->viewToolSwitcher()->viewToolCode() == KNOT_TOOL_CODE;
    }
    GEOM_COMP *target = nullptr;
    viewShape(&target);
    const bool editable = target != nullptr && target->viewShowKnotsSetting() && target->viewKnotCount() > 0;
    bool on_knot = false, bezier = false, first = false, second = false, on_selected = false;
    if (editable) {
        // takeZoom and the hit tests work through members, so the zoom and handle line of the
        // gesture are saved here and put back below.
        const float saved_units = unitsPerPixel;
        BEZIER_CNTRL_LINE *saved_line = handleLine;
        takeZoom(current);
        target->setHitScale(1.0f / unitsPerPixel);
        on_knot = knotUnder(target, point);
        auto *target_curve = dynamic_cast<POLYCUR *>(target);
        bezier = target_curve != nullptr && target_curve->viewCurveFlag();
        if (handleShown && target_curve != nullptr && target_curve->viewHandleShape() != nullptr) {
            handleLine = target_curve->viewHandleShape();
            hitHandles(point, first, second);
            on_selected = onLineKnot(point);
        }
        handleLine = saved_line;
        unitsPerPixel = saved_units;
    }
    const bool on_handle = first || second;
    // In delete mode everything but Shift alone means delete; in the other modes only Alt alone
    // does. Add is meant by Shift alone, or in add mode by anything but Alt alone, so the two are
    // never both true.
    const bool delete_intent = mode == KNOT_MODE_ADD ? alt_alone : mode == KNOT_MODE_DELETE ? !shift_alone : alt_alone;
    const bool add_intent = shift_alone || (mode == KNOT_MODE_ADD && !alt_alone);
    int16_t id = 0;
    // Caps Lock has its own set of cursors and overrides pickState and the curve type.
    if (caps) {
        if (delete_intent)
            id = on_knot ? 1035 : 287;
        else if (add_intent)
            id = editable ? 1033 : 286;
        else
            id = on_knot || on_handle ? 1031 : 285;
    } else if (pickState == KNOT_PICKED_KNOT) {
        id = bezier ? 256 : 278;
    } else if (delete_intent && !on_handle && (pickState == KNOT_PICKED_NOTHING || mode == KNOT_MODE_DELETE)) {
        if (bezier)
            id = on_knot ? 272 : mode == KNOT_MODE_DELETE ? 271 : 300;
        else
            id = on_knot ? 282 : 281;
    } else if (add_intent && pickState == KNOT_PICKED_NOTHING) {
        id = bezier ? (editable ? 270 : 269) : (editable ? 280 : 279);
    } else if (bezier) {
        if (on_handle && !on_selected)
            id = delete_intent ? 284 : both_on_tool || mirrorBoth ? 273 : 274;
        else if (on_handle)
            id = handlePicked ? (first != second ? 274 : 276) : 256;
        else if (on_knot)
            id = delete_intent && pickState == KNOT_PICKED_NOTHING ? 272 : both_on_tool ? 283 : 256;
        else
            id = delete_intent && pickState == KNOT_PICKED_NOTHING && mode == KNOT_MODE_DELETE ? 271 : 300;
    } else {
        id = on_knot ? 278 : 277;
    }
    cursorId = id;
    return id;
}
