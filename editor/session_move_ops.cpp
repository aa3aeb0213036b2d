/*
 * Moves masks and lens sources, by pointer gesture or, for masks, also by a stored offset. A press
 * notes the start and prepares the outline, drags track the pointer, and the release turns the
 * whole distance into one offset and completes the transform. The mask move first settles whether
 * the masks of selected operations or of selected lenses are meant, and its completing step relies
 * on that choice. For a lens source a host makes the real move, while the operation shows the
 * outline and reports the damage.
 */
#include "editor/session_move_ops.h"

#include "editor/bred.h"
#include "editor/session.h"
#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "geometry/geom_comp.h"
#include "geometry/rectangle.h"
#include "geometry/shape_events.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/op_bases/attenuator.h"
#include "picture/op_masks/lens_mask.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/rband_layer.h"
#include "picture/render_layers/region_layer.h"

namespace {
PERS_TYPE_REGISTRAR maskMoveRegistrar(MASK_MOVE_OP_TYPE, buildPersObject<MASK_MOVE_OP>);
PERS_TYPE_REGISTRAR lensSourceMoveRegistrar(LENS_SOURCE_MOVE_OP_TYPE, buildPersObject<LENS_SOURCE_MOVE_OP>);

constexpr const char *W_MASK_MOVE_INIT = "MASK_MOVE_OP::_initTransformOp( )";

bool maskMoveIsLensMode(int32_t mode)
{
    return mode == SELECTION_LENS || mode == SELECTION_GROUP || mode == SELECTION_SEVERAL;
}
} // namespace

// --- MASK_MOVE_OP

MASK_MOVE_OP::MASK_MOVE_OP() : TRANSFORM_OP(newArgs(MASK_MOVE_OP_TYPE, SESSION_MOVE_OP_BODY_BYTES)) {}

MASK_MOVE_OP::MASK_MOVE_OP(const ImplConstr &args) : TRANSFORM_OP(args) {}

MASK_MOVE_OP::~MASK_MOVE_OP()
{
    NESTED_LEVEL cleanup;
    MASK_MOVE_OP::_clearRubberBands();
}

// maskOutlines holds borrowed pointers, so clearing it forgets the shapes and deletes none.
void MASK_MOVE_OP::_clearRubberBands()
{
    maskOutlines.clear();
    TRANSFORM_OP::_clearRubberBands();
}

void MASK_MOVE_OP::_resetOnPicture(GEOM_COMP *shape)
{
    if (picture != nullptr) {
        rbandLayer = picture->viewRbandLayer();
        regionLayer = picture->viewRegionLayer();
        if (rbandLayer != nullptr && regionLayer != nullptr && shape != nullptr)
            rbandLayer->removeShape(shape, 1);
    }
    maskOutlines.clear();
    _clearRubberBands();
}

// Builds the dashed band that stands for the masks during a move, and sets maskSource for
// __transformLens and _noteTransformComplete. Lenses are considered only when no operation is
// selected.
void MASK_MOVE_OP::_initTransformOp()
{
    CALL_GUARD guard;
    if (!_lookUpPicture())
        return;
    regionLayer = picture->viewRegionLayer();
    rbandLayer = picture->viewRbandLayer();
    // An existing band is kept, so moveRbandBy can call this for each nudge; a new band would
    // start again at the masks' unmoved place.
    if (rubberBand != nullptr)
        return;
    _clearRubberBands();
    // Starts inverted, with right less than left, to mean that it holds nothing yet. Outlines from
    // 10 to 20 and from 15 to 40 across then give 10 to 40.
    FLOAT_BBOX united(0, 0, -1, -1);
    auto collect = [&](GEOM_COMP *outline) {
        if (outline == nullptr)
            return;
        FLOAT_BBOX box;
        outline->viewBBox(box);
        uniteBox(united, box);
        maskOutlines.push_back(outline);
    };
    if (picture->viewSelectedOpCount() > 0) {
        maskSource = MASK_SOURCE_OPS;
        for (int32_t i = 0; i < picture->viewSelectedOpCount() && !errorPending(); ++i) {
            BRED_OP *op = picture->viewSelectedOp(i);
            ATTENUATOR *mask = op != nullptr ? op->attenuatorPtr() : nullptr;
            if (mask == nullptr || mask->viewAttenuatorKind() != ATTENUATOR_KIND_MASK)
                continue;
            GEOM_COMP *outline = nullptr;
            mask->viewShape(&outline);
            collect(outline);
        }
    } else {
        maskSource = MASK_SOURCE_LENSES;
        if (maskMoveIsLensMode(_selectionMode()))
            for (LENS *lens : _selectedLenses(TRUE)) {
                GEOM_COMP *outline = nullptr;
                lens->viewMaskShape(&outline);
                collect(outline);
            }
    }
    if (errorPending())
        return;
    if (maskOutlines.empty()) {
        maskSource = MASK_SOURCE_NONE;
        return;
    }
    // A single outline is duplicated, since moving the band must not move the mask's own shape;
    // several are shown as one rectangle around them all.
    if (maskOutlines.size() == 1) {
        maskOutlines.front()->duplicate(&rubberBand);
    } else {
        RECTANGLE *box = checkedNew<RECTANGLE>(W_MASK_MOVE_INIT, RECTANGLE::newArgs());
        if (box != nullptr)
            box->setCorners(FLOAT_POINT(united.left, united.top), FLOAT_POINT(united.right, united.bottom));
        rubberBand = box;
    }
    if (errorPending() || rubberBand == nullptr)
        return;
    rubberBand->setDashedBand(TRUE);
    rubberBand->clearRecordDecision();
    _addBandToLayer(rubberBand);
    shown = TRUE;
}

// Moves only the band; the masks wait until the transform is completed. step adds up, so nudges of
// (1, 0) and (0, 3) leave (1, 3) to be applied.
void MASK_MOVE_OP::moveRbandBy(int32_t dx, int32_t dy)
{
    CALL_GUARD guard;
    if (!_lookUpPicture() || (dx == 0 && dy == 0))
        return;
    _initTransformOp();
    if (errorPending() || rubberBand == nullptr)
        return;
    rubberBand->moveBy(dx, dy);
    step.x += float(dx);
    step.y += float(dy);
}

// Replaces step instead of adding to it and applies it at once. maskSource must already be set by
// an earlier _initTransformOp, or nothing moves.
void MASK_MOVE_OP::moveMasksBy(int16_t tag, float dx, float dy)
{
    step = FLOAT_POINT(dx, dy);
    step.tag = tag;
    _noteTransformComplete();
}

// In the second case a lens without a region, or whose region has no LENS_MASK, is left as it is.
void MASK_MOVE_OP::__transformLens(LENS *lens)
{
    if (maskSource == MASK_SOURCE_OPS) {
        lens->moveMasksBy(step);
    } else if (maskSource == MASK_SOURCE_LENSES) {
        REGION *region = lens->viewRegion();
        if (LENS_MASK *mask = region != nullptr ? dynamic_cast<LENS_MASK *>(region->viewLensMask()) : nullptr)
            mask->moveBy(step);
    }
}

// Applies step to the selected lenses, reports the damage and clears the bands. With no mask
// source, a zero step or no picture, it only clears the bands.
void MASK_MOVE_OP::_noteTransformComplete()
{
    CALL_GUARD guard;
    if (maskSource == MASK_SOURCE_NONE || (step.x == 0.0f && step.y == 0.0f) || !_lookUpPicture()) {
        _clearRubberBands();
        return;
    }
    // Each mask's move carries its own outline along, so the collected
    // outlines are not moved a second time here.
    SESSION *session = SESSION::current();
    // The flag includes the session test and also decides on the closing below, which keeps begin
    // and close paired.
    const bool progress = session != nullptr && !picture->isReplayingOnCurrent() && !errorPending();
    if (progress) {
        session->beginProgress(0, viewName());
        progressTotal = 0;
        progressCount = 0;
    }
    if (!errorPending()) {
        _selectionMode();
        BBOX first;
        BBOX second;
        // Collected into the same two boxes before and after the move, because the places that the
        // masks leave need redrawing as well as those they reach.
        _collectDamage(first, second);
        for (LENS *lens : _selectedLenses(TRUE)) {
            __transformLens(lens);
            if (errorPending())
                break;
            if (regionLayer != nullptr && lens->viewRegion() != nullptr)
                regionLayer->noteRegionChanged(lens->viewRegion(), TRUE);
        }
        if (!errorPending()) {
            _collectDamage(first, second);
            if (!isReplayed() && !first.isEmpty())
                picture->noteDamage(first, second);
            if (session != nullptr)
                session->resetCursors();
        }
    }
    // Reached after a failure too: the progress display must close and the bands must go whatever
    // error is pending.
    NESTED_LEVEL cleanup;
    if (progress)
        session->closeProgress();
    _clearRubberBands();
}

void MASK_MOVE_OP::handleEvent(DOWN_EVENT &event, BRED *curr_bred_ptr, Boolean *is_op_completed_ptr)
{
    CALL_GUARD guard;
    pressPoint = previousPoint = currentPoint = event.viewPosition();
    press = pressPoint;
    setEditor(curr_bred_ptr);
    _initTransformOp();
    *is_op_completed_ptr = FALSE;
}

void MASK_MOVE_OP::handleEvent(DRAG_EVENT &event, Boolean *is_op_completed_ptr)
{
    currentPoint = event.viewPosition();
    // This is only the distance since the last event, and the release replaces it with the total.
    // From (10, 10) over (14, 10) to (20, 13) the steps are (4, 0) and (6, 3); the release makes
    // it (10, 3).
    step = currentPoint - previousPoint;
    previousPoint = currentPoint;
    *is_op_completed_ptr = FALSE;
}

void MASK_MOVE_OP::handleEvent(UP_EVENT &event, Boolean *is_op_completed_ptr)
{
    CALL_GUARD guard;
    // (-1, -1) means that no press came before, so such a release moves nothing, and neither does
    // a click without movement.
    if (press.x != -1.0f && press.y != -1.0f) {
        currentPoint = event.viewPosition();
        if (currentPoint.x != pressPoint.x || currentPoint.y != pressPoint.y) {
            step = currentPoint - pressPoint;
            _noteTransformComplete();
        }
    }
    *is_op_completed_ptr = TRUE;
    press = FLOAT_POINT(-1.0f, -1.0f);
    NESTED_LEVEL cleanup;
    _clearRubberBands();
}

// Makes the move without pointer events, using the step already stored. An empty selection is an
// error worded for the user, while a zero step passes quietly; either way the bands are cleared
// and the editor is let go.
void MASK_MOVE_OP::performOn(BRED *curr_bred_ptr)
{
    CALL_GUARD guard;
    setEditor(curr_bred_ptr);
    if (_selectionMode() == SELECTION_NONE && !errorPending())
        reportError(MOVE_NO_SELECTION, "Please first select the item(s) that you want to move",
                    "MASK_MOVE_OP::performOn( BRED *curr_bred_ptr )");
    else if (!errorPending() && (step.x != 0.0f || step.y != 0.0f))
        _noteTransformComplete();
    NESTED_LEVEL cleanup;
    _clearRubberBands();
    setEditor(nullptr);
}

// --- LENS_SOURCE_MOVE_OP

LENS_SOURCE_MOVE_OP::LENS_SOURCE_MOVE_OP()
    : TRANSFORM_OP(newArgs(LENS_SOURCE_MOVE_OP_TYPE, SESSION_MOVE_OP_BODY_BYTES))
{
    pressPoint = FLOAT_POINT(-1.0f, -1.0f);
}

LENS_SOURCE_MOVE_OP::LENS_SOURCE_MOVE_OP(const ImplConstr &args) : TRANSFORM_OP(args)
{
    pressPoint = FLOAT_POINT(-1.0f, -1.0f);
}

// Accepts only an operation of this kind. Null or another kind leaves the earlier target in place.
void LENS_SOURCE_MOVE_OP::setTarget(BRED_OP *op)
{
    if (op != nullptr && op->viewKind() == LENS_SOURCE_MOVE_OP_KIND)
        target = op;
}

void LENS_SOURCE_MOVE_OP::handleEvent(DOWN_EVENT &event, BRED *curr_bred_ptr, Boolean *is_op_completed_ptr)
{
    CALL_GUARD guard;
    currentPoint = pressPoint = startPoint = event.viewPosition();
    setEditor(curr_bred_ptr);
    LENS_SOURCE_TARGET_HOST *host = LENS_SOURCE_TARGET_HOST::current();
    // Without a host or a target there is no shape, and the drag then has no source outline to
    // move.
    sourceShape = (host != nullptr && target != nullptr) ? host->viewSrcShape(target) : nullptr;
    if (sourceShape != nullptr && picture != nullptr && picture->viewRbandLayer() != nullptr)
        picture->viewRbandLayer()->addShape(sourceShape, 1, TRUE);
    _clearRubberBands();
    if (!errorPending())
        _initTransformOp();
    *is_op_completed_ptr = FALSE;
}

void LENS_SOURCE_MOVE_OP::handleEvent(DRAG_EVENT &event, Boolean *is_op_completed_ptr)
{
    currentPoint = event.viewPosition();
    // The shape itself moves with each event, so startPoint must advance or earlier distance would
    // be added again. A press at (5, 5) and drags to (8, 5) and (12, 9) move it by (3, 0) and (4,
    // 4).
    stepOffset = FLOAT_POINT(currentPoint.x - startPoint.x, currentPoint.y - startPoint.y);
    if (sourceShape != nullptr)
        sourceShape->moveBy(stepOffset);
    startPoint = currentPoint;
    *is_op_completed_ptr = FALSE;
}

void LENS_SOURCE_MOVE_OP::handleEvent(UP_EVENT &event, Boolean *is_op_completed_ptr)
{
    CALL_GUARD guard;
    if (pressPoint.x != -1.0f && pressPoint.y != -1.0f) {
        currentPoint = event.viewPosition();
        if (currentPoint.x != pressPoint.x || currentPoint.y != pressPoint.y) {
            // Measured from the press, not from startPoint, which the drags have advanced: in the
            // example above the host gets the whole (7, 4).
            stepOffset = FLOAT_POINT(currentPoint.x - pressPoint.x, currentPoint.y - pressPoint.y);
            if (LENS_SOURCE_TARGET_HOST *host = LENS_SOURCE_TARGET_HOST::current(); host && target)
                host->sourceMovedBy(target, stepOffset.x, stepOffset.y);
            if (!errorPending())
                _noteTransformComplete();
            if (errorPending())
                return;
        }
    }
    if (SESSION *session = SESSION::current())
        session->broadcastChange(CHANGE_SELECTION);
    *is_op_completed_ptr = TRUE;
    pressPoint = FLOAT_POINT(-1.0f, -1.0f);
    _endGesture();
}

// Takes the shape off the layer that the press put it on and forgets it without deleting it, as it
// came from the host.
void LENS_SOURCE_MOVE_OP::_endGesture()
{
    NESTED_LEVEL cleanup;
    outlines.clear();
    if (sourceShape != nullptr && picture != nullptr && picture->viewRbandLayer() != nullptr)
        picture->viewRbandLayer()->removeShape(sourceShape, 1);
    sourceShape = nullptr;
    _clearRubberBands();
}

// The host has been told of the move by now; this shows progress as a single step and reports the
// damage. Without a session the progress is left out and the damage is still reported.
void LENS_SOURCE_MOVE_OP::_noteTransformComplete()
{
    CALL_GUARD guard;
    SESSION *session = SESSION::current();
    if (session != nullptr) {
        session->beginProgress(1, viewName());
        session->beginProgressStep();
    }
    if (_lookUpPicture()) {
        _selectionMode();
        BBOX first(0, 0, -1, -1);
        BBOX second(0, 0, -1, -1);
        if (!errorPending())
            _collectDamage(first, second);
        if (!errorPending() && !first.isEmpty())
            picture->noteDamage(first, second);
    }
    if (session != nullptr) {
        // Ends the step before closing the display, in the reverse order of their opening, even
        // when an error is pending.
        NESTED_LEVEL cleanup;
        session->endProgressStep();
        session->resetCursors();
        session->closeProgress();
    }
}
