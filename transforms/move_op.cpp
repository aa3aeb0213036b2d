/*
 * Moves the selected region, lenses or rtops, and through a second op the masks, by a displacement
 * that is dragged, nudged or set beforehand. A press builds the rubber bands, drags update the
 * displacement, and the release hands over to `_noteTransformComplete`, which shifts the geometry
 * and reports the damage; `performOn` reaches the same point without a mouse. The body stores the
 * whole displacement, while `step` is the amount the next geometry call will move by, so the two
 * differ during a drag and must agree before the move is carried out. The mask mover keeps its own
 * editor and bands, so it has to be told whenever the editor changes.
 */
#include "transforms/move_op.h"

#include <cmath>
#include <cstdlib>

#include "editor/bred.h"
#include "editor/session.h"
#include "editor/session_move_ops.h"
#include "foundation/byte_fields.h"
#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "foundation/listed_members.h"
#include "foundation/pers_types.h"
#include "geometry/geom_comp.h"
#include "geometry/shape_events.h"
#include "paint/raster_op.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/objects/rtop.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/region_layer.h"
#include "transforms/transform_tools.h"

namespace {
PERS_TYPE_REGISTRAR moveOpRegistrar(MOVE_OP_TYPE, buildPersObject<MOVE_OP>);

constexpr const char *W_MOVE_PERFORM = "MOVE_OP::performOn( BRED *curr_bred_ptr )";
constexpr const char *W_MOVE_ARROW = "MOVE_OP::moveRbandBy( long dx, long dy )";
// A real remainder is what `moveTrunc` cuts off and so lies strictly between -1 and 1; 100 can
// therefore mark that no drag has fixed it yet.
constexpr float MOVE_NO_SNAP_YET = 100.0f;
// A Shift drag switches direction once the other leads by this many view
// pixels.
constexpr float MOVE_SWITCH_LEAD = 2.0f;

// Cuts toward zero, so drags to either side behave alike: 1.5 gives 1 and -1.5 gives -1.
float moveTrunc(float v) { return std::trunc(v); }
} // namespace

// Limits a drag to the directions the mode allows. With both axes tied, the longer axis sets the
// length and the signs pick the diagonal: (3, -5) becomes (5, -5), and (6, 2) becomes (6, 6).
FLOAT_POINT moveConstrained(int32_t mode, float dx, float dy)
{
    switch (mode) {
    case TRANSFORM_CONSTRAINT_X:
        return FLOAT_POINT(dx, 0.0f);
    case TRANSFORM_CONSTRAINT_Y:
        return FLOAT_POINT(0.0f, dy);
    case TRANSFORM_CONSTRAINT_BOTH: {
        const float x = std::fabs(moveTrunc(dx));
        const float y = std::fabs(moveTrunc(dy));
        // A positive product means both parts have the same sign. A zero product goes to the other
        // diagonal, so (5, 0) gives (5, -5).
        if (dx * dy > 0.0f)
            return x > y ? FLOAT_POINT(dx, dx) : FLOAT_POINT(dy, dy);
        return x > y ? FLOAT_POINT(dx, -dx) : FLOAT_POINT(-dy, dy);
    }
    default:
        return FLOAT_POINT(dx, dy);
    }
}

// Picks the axis for a Shift drag from the horizontal distance `a` and the vertical distance `b`.
// Coming from a free or diagonal mode the larger one wins at once, and a tie keeps the mode. Once
// an axis is held the other must lead by more than 2, so the direction does not flicker near the
// diagonal: holding X with a = 10, b = 11.5 stays on X, while b = 12.5 turns to Y.
int32_t moveShiftMode(int32_t mode, float a, float b)
{
    if (mode == TRANSFORM_CONSTRAINT_BOTH || mode == TRANSFORM_CONSTRAINT_NONE) {
        if (b > a)
            return TRANSFORM_CONSTRAINT_Y;
        if (b < a)
            return TRANSFORM_CONSTRAINT_X;
        return mode;
    }
    if (mode == TRANSFORM_CONSTRAINT_X && b - a > MOVE_SWITCH_LEAD)
        return TRANSFORM_CONSTRAINT_Y;
    if (mode == TRANSFORM_CONSTRAINT_Y && a - b > MOVE_SWITCH_LEAD)
        return TRANSFORM_CONSTRAINT_X;
    return mode;
}

MOVE_OP::MOVE_OP() : TRANSFORM_OP(newArgs()) { _makeMaskMover(); }

MOVE_OP::MOVE_OP(const ImplConstr &args) : TRANSFORM_OP(args)
{
    // A record that could not be read leaves no body to take the step from.
    if (body != nullptr)
        step = viewDisplacement();
    _makeMaskMover();
}

MOVE_OP::~MOVE_OP()
{
    // The bands must go before the mask mover is deleted, because clearing them also clears the
    // mover's. The qualified call names the version that runs, as a destructor does not dispatch
    // to derived classes.
    NESTED_LEVEL cleanup;
    MOVE_OP::_clearRubberBands();
    delete maskMover;
}

void MOVE_OP::_makeMaskMover()
{
    // With an error pending `maskMover` stays null, which is why its uses test it first.
    if (errorPending())
        return;
    maskMover = checkedNew<MASK_MOVE_OP>("MOVE_OP::MOVE_OP( ImplConstr )");
}

// To be called after each `setEditor`, also when the editor is set to null; otherwise the mover
// would go on holding the previous one.
void MOVE_OP::_giveEditorToMaskMover()
{
    if (maskMover != nullptr)
        maskMover->setEditor(editor);
}

// Reads the whole displacement from the body, tag included. The body must exist; the constructor
// tests for that before calling.
FLOAT_POINT MOVE_OP::viewDisplacement() const
{
    FLOAT_POINT d(getFloat(body, MOVE_OP_DISPLACEMENT_X), getFloat(body, MOVE_OP_DISPLACEMENT_Y));
    d.tag = getInt16(body, MOVE_OP_DISPLACEMENT_TAG);
    return d;
}

// Writes the body only. A caller that wants the geometry to move by this amount must set `step`
// too.
void MOVE_OP::setDisplacement(const FLOAT_POINT &displacement)
{
    putInt16(body, MOVE_OP_DISPLACEMENT_TAG, displacement.tag);
    putFloat(body, MOVE_OP_DISPLACEMENT_X, displacement.x);
    putFloat(body, MOVE_OP_DISPLACEMENT_Y, displacement.y);
}

void MOVE_OP::_zeroDisplacement()
{
    step = FLOAT_POINT();
    setDisplacement(FLOAT_POINT());
}

// With `is_displacement` false the pair is a target position for the top left corner of the rubber
// band. It is kept in `step` as it stands until `performOn` can measure the band and turn it into
// an offset.
void MOVE_OP::setMoveTarget(int32_t x, int32_t y, Boolean is_displacement)
{
    step = FLOAT_POINT(float(x), float(y));
    displacementGiven = is_displacement;
    setDisplacement(step);
}

// Which bands `_initTransformOp` makes depends on the preference, so the present ones are dropped,
// and the displacement is zeroed so that an amount meant for one set of items is not applied to
// another.
void MOVE_OP::setMovePreference(int32_t preference)
{
    _clearRubberBands();
    movePreference = preference;
    _zeroDisplacement();
}

// A displacement is a difference between two points, so only the factors affect it and the anchor
// matters to the base class alone: 10 scaled by 0.5 becomes 5.
void MOVE_OP::scale(float x_factor, float y_factor, const LONG_POINT &anchor_point)
{
    FLOAT_POINT d = viewDisplacement();
    d.x *= x_factor;
    d.y *= y_factor;
    setDisplacement(d);
    TRANSFORM_OP::scale(x_factor, y_factor, anchor_point);
}

void MOVE_OP::replayRaster(RASTER_OP *raster)
{
    if (_refuseUnsound("MOVE_OP::replayRaster( RASTER_OP *)"))
        return;
    const FLOAT_POINT d = viewDisplacement();
    raster->moveBy(d.x, d.y);
}

void MOVE_OP::duplicate(OP_RASTER_MGR *mgr, BRED_OP **copy_ptr, Boolean *is_new_ptr)
{
    duplicateTransformOp<MOVE_OP>(this, mgr, copy_ptr, is_new_ptr, "MOVE_OP::duplicate( OP_RASTER_MGR *, BRED_OP **)",
                                  [this](MOVE_OP *copy) {
                                      copy->setDisplacement(viewDisplacement());
                                      _copyTransformTo(copy);
                                  });
}

void MOVE_OP::_clearRubberBands()
{
    TRANSFORM_OP::_clearRubberBands();
    if (maskMover != nullptr)
        maskMover->_clearRubberBands();
}

// The mask mover was given the same editor and would otherwise keep a pointer to it after it
// closes.
void MOVE_OP::noteEditorClosing(BRED *closing)
{
    TRANSFORM_OP::noteEditorClosing(closing);
    if (maskMover != nullptr)
        maskMover->noteEditorClosing(closing);
}

// Prepares the bands for what the preference lets move. The base class is skipped for masks only,
// which leaves `rubberBand` unmade, and the mover is skipped for lenses only. The mover gets the
// editor before its own set-up runs.
void MOVE_OP::_initTransformOp()
{
    CALL_GUARD guard;
    if (!_lookUpPicture())
        return;
    _giveEditorToMaskMover();
    if (movePreference != MOVE_MASKS_ONLY)
        TRANSFORM_OP::_initTransformOp();
    if (!errorPending() && movePreference != MOVE_LENSES_ONLY && maskMover != nullptr)
        maskMover->_initTransformOp();
}

void MOVE_OP::_transformOutlineCopy(GEOM_COMP *copy) { copy->moveBy(step); }

// The outline and the region are moved separately by the same step. A region without an outline
// still moves; an error from the outline leaves the region where it was.
void MOVE_OP::__transformRegion(REGION *region)
{
    if (GEOM_COMP *outline = region->viewShape())
        outline->moveBy(step);
    if (!errorPending())
        region->moveBy(step);
}

void MOVE_OP::__transformLens(LENS *lens)
{
    REGION *region = lens->viewRegion();
    if (region != nullptr)
        __transformRegion(region);
    if (errorPending())
        return;
    // The ops follow their region by the same step, after which the lens's boxes no longer hold
    // and are invalidated.
    lens->moveOpsBy(step);
    lens->invalidateBoxes();
}

// Shortens a step so that the rubber band, where it now stands, does not leave the picture. In a
// picture 100 wide, a band from 80 to 95 asked to move by 10 moves by 5. Without a band or a
// picture the step is returned unchanged. One edge per axis is corrected, the left or top being
// tested first.
FLOAT_POINT MOVE_OP::_clampInside(const FLOAT_POINT &wanted)
{
    FLOAT_POINT held = wanted;
    if (rubberBand == nullptr || picture == nullptr)
        return held;
    FLOAT_BBOX box;
    rubberBand->viewBBox(box);
    int32_t width = 0;
    int32_t height = 0;
    picture->viewRefSize(&width, &height);
    if (box.left + held.x < 0.0f)
        held.x = -box.left;
    else if (box.right + held.x > float(width))
        held.x = float(width) - box.right;
    if (box.top + held.y < 0.0f)
        held.y = -box.top;
    else if (box.bottom + held.y > float(height))
        held.y = float(height) - box.bottom;
    return held;
}

// Works out the whole displacement from the press point at each event, so rounding does not build
// up over a drag, and sets `step` to the change since the last event, which is what the rubber
// band still has to move.
void MOVE_OP::_computeDisplacement()
{
    const FLOAT_POINT before = viewDisplacement();
    FLOAT_POINT d = moveConstrained(constraintMode, currentPoint.x - pressPoint.x, currentPoint.y - pressPoint.y);
    if (snapToPixel) {
        // The first drag after a press chooses a displacement that puts the band's left and top on
        // whole pixels, and keeps its fraction. With left at 10.3 and a drag of 4.5, 14.8 is cut
        // to 14, giving 3.7 and a remainder of 0.7. A later drag of 7.2 becomes 7.7, and left
        // lands on 18.
        if (snapRemainderX == MOVE_NO_SNAP_YET) {
            FLOAT_BBOX box(0, 0, 0, 0);
            if (rubberBand != nullptr)
                rubberBand->viewBBox(box);
            d = FLOAT_POINT(moveTrunc(d.x + box.left) - box.left, moveTrunc(d.y + box.top) - box.top);
            snapRemainderX = d.x - moveTrunc(d.x);
            snapRemainderY = d.y - moveTrunc(d.y);
        } else {
            d = FLOAT_POINT(moveTrunc(d.x) + snapRemainderX, moveTrunc(d.y) + snapRemainderY);
        }
    }
    step = FLOAT_POINT(d.x - before.x, d.y - before.y);
    // The clamp works on the step, as the band has already made the earlier ones; the stored total
    // is then rebuilt from the shortened step so that it matches where the band is.
    if (keepInside) {
        step = _clampInside(step);
        setDisplacement(FLOAT_POINT(before.x + step.x, before.y + step.y));
    } else {
        setDisplacement(d);
    }
}

void MOVE_OP::handleEvent(DOWN_EVENT &event, BRED *curr_bred_ptr, Boolean *is_op_completed_ptr)
{
    CALL_GUARD guard;
    *is_op_completed_ptr = FALSE;
    setEditor(curr_bred_ptr);
    _giveEditorToMaskMover();
    // Old bands are cleared and new ones made at each press, so they show the selection as it is
    // now.
    _clearRubberBands();
    _initTransformOp();
    if (errorPending()) {
        _failTransform();
        return;
    }
    pressPoint = currentPoint = event.viewPosition();
    // The first drag takes its step as the difference from the stored displacement, so that must
    // start at zero, and the remainder must be reset for the snap to be worked out again.
    setDisplacement(FLOAT_POINT());
    snapRemainderX = MOVE_NO_SNAP_YET;
    snapRemainderY = 0.0f;
    if (_selectionMode() == SELECTION_NONE) {
        if (SESSION *session = SESSION::current())
            session->showMessage(MOVE_NO_SELECTION_MESSAGE, 0, 0);
        *is_op_completed_ptr = TRUE;
        _clearRubberBands();
        return;
    }
    setConstraintMode(defaultConstraint);
    // Without a band there is nothing to drag, so the op ends at the press. For masks only a
    // missing band is normal.
    if (rubberBand == nullptr && movePreference != MOVE_MASKS_ONLY) {
        *is_op_completed_ptr = TRUE;
        _clearRubberBands();
    }
}

void MOVE_OP::handleEvent(DRAG_EVENT &event, Boolean *is_op_completed_ptr)
{
    CALL_GUARD guard;
    *is_op_completed_ptr = FALSE;
    currentPoint = event.viewPosition();
    const float a = std::fabs(currentPoint.x - pressPoint.x) / zoomDivisor;
    const float b = std::fabs(currentPoint.y - pressPoint.y) / zoomDivisor;
    // When mask outlines move along with the lenses the drag is left free, and Shift has no
    // effect.
    const bool masksFollow = movePreference == MOVE_LENSES_AND_MASKS && maskMover != nullptr &&
                             maskMover->holdsMaskOutlines();
    if (masksFollow)
        constraintMode = TRANSFORM_CONSTRAINT_NONE;
    else if (event.isShift())
        constraintMode = moveShiftMode(constraintMode, a, b);
    else
        constraintMode = event.viewFirstKey() == -1 ? TRANSFORM_CONSTRAINT_BOTH : TRANSFORM_CONSTRAINT_NONE;
    _computeDisplacement();
    if (rubberBand != nullptr)
        rubberBand->moveBy(step);
}

void MOVE_OP::handleEvent(TY_KEY_EVENT &, Boolean *is_op_completed_ptr) { *is_op_completed_ptr = FALSE; }

void MOVE_OP::handleEvent(UP_EVENT &, Boolean *is_op_completed_ptr)
{
    CALL_GUARD guard;
    // After the last drag `step` holds only that event's change, while the geometry has not moved
    // at all yet, so it is set to the whole displacement first.
    step = viewDisplacement();
    _noteTransformComplete();
    setEditor(nullptr);
    _giveEditorToMaskMover();
    if (!errorPending())
        _clearRubberBands();
    *is_op_completed_ptr = TRUE;
}

void MOVE_OP::_moveRtops(BBOX &after)
{
    SESSION *session = SESSION::current();
    for (RTOP *rtop : listedMembers<RTOP>(&selection->viewRtopList())) {
        rtop->moveBy(step);
        if (errorPending())
            return;
        if (session != nullptr)
            session->invalidateMainWindow();
        BBOX box;
        rtop->viewRegionBBox(box);
        uniteBox(after, box);
    }
}

// Each moved lens adds its new box to `after`, which the caller compares with the old area to
// decide how to report damage.
void MOVE_OP::_moveLenses(BBOX &after)
{
    SESSION *session = SESSION::current();
    for (LENS *lens : _selectedLenses(TRUE)) {
        __transformLens(lens);
        if (errorPending())
            return;
        if (session != nullptr)
            session->invalidateMainWindow();
        if (regionLayer != nullptr && lens->viewRegion() != nullptr)
            regionLayer->noteRegionChanged(lens->viewRegion(), TRUE);
        BBOX box;
        lens->viewRegionBBox(box);
        uniteBox(after, box);
    }
}

// Carries out the move: masks first, then the selected items by `step`. The damage is collected
// once before and once after the items move. The displacement is zeroed on the way out, so that
// the same amount is not applied a second time.
void MOVE_OP::_noteTransformComplete()
{
    CALL_GUARD guard;
    if (_refuseUnsound("MOVE_OP::_noteTransformComplete( )")) {
        _zeroDisplacement();
        _failTransform();
        return;
    }
    _initTransformOp();
    if (errorPending())
        return;
    const FLOAT_POINT d = viewDisplacement();
    if (d.x == 0.0f && d.y == 0.0f) {
        _zeroDisplacement();
        _clearRubberBands();
        return;
    }
    if (movePreference != MOVE_LENSES_ONLY && maskMover != nullptr)
        maskMover->moveMasksBy(0, d.x, d.y);
    // An error from the masks stops the lenses from moving. This exit comes before the progress
    // display is opened, so there is none to close.
    if (errorPending() || movePreference == MOVE_MASKS_ONLY) {
        _zeroDisplacement();
        _clearRubberBands();
        return;
    }
    SESSION *session = SESSION::current();
    if (session != nullptr)
        session->beginProgress(0, viewName());
    const int32_t mode = _selectionMode();
    BBOX first;
    BBOX second;
    BBOX after;
    // Has to run before anything moves, since the area the items now cover must be redrawn as
    // well.
    if (!errorPending())
        _collectDamage(first, second);
    if (session != nullptr)
        session->beginProgressStep();
    // A pending error skips the move but not the closing steps further down.
    if (errorPending()) {
    } else if (mode == SELECTION_REGION && selection->viewRegion() != nullptr) {
        __transformRegion(selection->viewRegion());
        if (!errorPending() && regionLayer != nullptr)
            regionLayer->noteRegionChanged(selection->viewRegion(), TRUE);
    } else if (mode == SELECTION_RTOPS) {
        _moveRtops(after);
    } else if (mode == SELECTION_LENS || mode == SELECTION_GROUP || mode == SELECTION_SEVERAL) {
        _moveLenses(after);
    }
    if (!errorPending() && mode >= SELECTION_LENS) {
        // True when a gap separates the old and new areas on either axis: an old box from 0 to 50
        // and a new one from 200 to 250 give 50 < 200. Boxes that just touch are not apart.
        const bool apart = std::min(first.bottom, after.bottom) < std::max(first.top, after.top) ||
                           std::min(first.right, after.right) < std::max(first.left, after.left);
        BBOX nowFirst;
        BBOX nowSecond;
        if (apart && !first.isEmpty()) {
            if (session != nullptr)
                session->reportProgress(0.1f);
            // Two areas that are apart are reported one after the other, so the space between them
            // is not damaged too. Otherwise they are united and reported once.
            picture->noteDamage(first, second);
            _collectDamage(nowFirst, nowSecond);
        } else {
            _collectDamage(nowFirst, nowSecond);
            uniteBox(nowFirst, first);
            uniteBox(nowSecond, second);
        }
        if (session != nullptr)
            session->reportProgress(1.0f);
        if (!errorPending() && !nowFirst.isEmpty())
            picture->noteDamage(nowFirst, nowSecond);
    }
    NESTED_LEVEL cleanup;
    const bool failed = errorPending();
    if (!failed) {
        setTransformStartEvent(nullptr);
        if (session != nullptr)
            session->endProgressStep();
        if (regionLayer != nullptr)
            regionLayer->refreshDisplay();
    }
    // Failed and finished moves both come through here, so the progress display opened above gets
    // closed either way.
    if (session != nullptr) {
        session->resetCursors();
        session->closeProgress();
    }
    outlines.clear();
    _clearRubberBands();
    _zeroDisplacement();
}

// Does the move in one call, from a displacement, a target position or a request to centre.
// Centring wins over the other two.
void MOVE_OP::performOn(BRED *curr_bred_ptr)
{
    CALL_GUARD guard;
    setEditor(curr_bred_ptr);
    _giveEditorToMaskMover();
    if (_selectionMode() == SELECTION_NONE && !errorPending()) {
        reportError(MOVE_NO_SELECTION, "Please first select the item(s) that you want to move", W_MOVE_PERFORM);
        _failTransform();
        return;
    }
    // A target position is measured from the lenses' rubber band, which
    // the masks-only preference never makes.
    if ((!displacementGiven || centringSelection) && movePreference == MOVE_MASKS_ONLY) {
        reportError(MOVE_BAD_MODE, "A target position needs the lenses to move with it", W_MOVE_PERFORM);
        _failTransform();
        return;
    }
    _initTransformOp();
    if (!errorPending() && centringSelection && rubberBand != nullptr && picture != nullptr) {
        FLOAT_BBOX box;
        rubberBand->viewBBox(box);
        int32_t width = 0;
        int32_t height = 0;
        picture->viewRefSize(&width, &height);
        // Centres the band: in a picture 200 wide, a band from 10 to 50 gets (200 - 40) / 2 - 10 =
        // 70 and ends at 80 to 120.
        step = FLOAT_POINT((float(width) - (box.right - box.left)) * 0.5f - box.left,
                           (float(height) - (box.bottom - box.top)) * 0.5f - box.top);
        setDisplacement(step);
    } else if (!errorPending() && !displacementGiven && rubberBand != nullptr) {
        FLOAT_BBOX box;
        rubberBand->viewBBox(box);
        // Turns the target position into an offset: a target of 100 with the band's left at 30
        // gives 70.
        step = FLOAT_POINT(step.x - box.left, step.y - box.top);
        setDisplacement(step);
    }
    if (keepInside)
        step = viewDisplacement();
    if (!errorPending())
        _noteTransformComplete();
    NESTED_LEVEL cleanup;
    _clearRubberBands();
    setEditor(nullptr);
    _giveEditorToMaskMover();
}

// Nudges the bands and adds the nudge to the stored displacement; the items themselves stay put
// until the move is carried out.
void MOVE_OP::moveRbandBy(int32_t dx, int32_t dy)
{
    CALL_GUARD guard;
    if (dx == 0 && dy == 0)
        return;
    _initTransformOp();
    if (errorPending())
        return;
    FLOAT_POINT s{float(dx), float(dy)};
    if (keepInside) {
        s = _clampInside(s);
        // The bands are moved by whole numbers, so a clamped step is cut to match; otherwise the
        // stored displacement would drift from what is shown. Cutting toward zero does not
        // lengthen the step: 3.6 becomes 3.
        s = FLOAT_POINT(moveTrunc(s.x), moveTrunc(s.y));
        if (s.x == 0.0f && s.y == 0.0f)
            return;
    }
    const bool masks = movePreference != MOVE_LENSES_ONLY && maskMover != nullptr;
    // Only what moves on screen counts: an arrow key with nothing to show
    // it leaves the displacement as it was.
    if (movePreference != MOVE_MASKS_ONLY && rubberBand == nullptr) {
        if (SESSION *session = SESSION::current())
            session->showMessage(MOVE_UNSUPPORTED_MESSAGE, 0, 0);
        reportError(ERR_SILENT_ABORT, "", W_MOVE_ARROW);
        return;
    }
    const FLOAT_POINT before = viewDisplacement();
    setDisplacement(FLOAT_POINT(before.x + s.x, before.y + s.y));
    if (masks)
        maskMover->moveRbandBy(int32_t(s.x), int32_t(s.y));
    if (errorPending())
        return;
    if (movePreference == MOVE_MASKS_ONLY) {
        step = viewDisplacement();
        return;
    }
    rubberBand->moveBy(int32_t(s.x), int32_t(s.y));
    // The displacement is now an offset from where the items stand, so `performOn` must not read
    // it as a target position.
    displacementGiven = TRUE;
    step = viewDisplacement();
}

// Only sets up the displacement that brings the outline's middle back to the centre the region
// reports; `performOn` can then apply it. A centre at 100 with an outline from 20 to 60 gives 60.
// Works for a region or a single lens; without a region or outline nothing is set and no error is
// raised.
void MOVE_OP::moveToOriginalPosition()
{
    CALL_GUARD guard;
    setEditor(nullptr);
    if (!_lookUpPicture())
        return;
    _giveEditorToMaskMover();
    const int32_t mode = _selectionMode();
    REGION *region = nullptr;
    if (mode == SELECTION_REGION) {
        region = selection->viewRegion();
    } else if (mode == SELECTION_LENS) {
        std::vector<LENS *> lenses = _selectedLenses(FALSE);
        region = lenses.empty() ? nullptr : lenses.front()->viewRegion();
    } else {
        reportError(MOVE_BAD_MODE, "Cannot move with this selection mode", "MOVE_OP::moveToOriginalPosition(  )");
        return;
    }
    if (region == nullptr || region->viewShape() == nullptr)
        return;
    FLOAT_POINT centre;
    region->viewCenter(centre);
    FLOAT_BBOX box;
    region->viewShape()->viewBBox(box);
    step = FLOAT_POINT(centre.x - (box.left + box.right) * 0.5f, centre.y - (box.top + box.bottom) * 0.5f);
    displacementGiven = TRUE;
    setDisplacement(step);
    defaultConstraint = TRANSFORM_CONSTRAINT_NONE;
}

// Adds to the base class's test that neither part of the displacement is infinite or not a number.
// The base test comes first, and the body is not read here if it fails.
Boolean MOVE_OP::_parametersSound()
{
    return TRANSFORM_OP::_parametersSound() && std::isfinite(viewDisplacement().x) && std::isfinite(viewDisplacement().y) ? TRUE : FALSE;
}
