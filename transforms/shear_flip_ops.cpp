/*
 * Slants or mirrors the selected items, interactively or from values already stored in the
 * operation's body. A press records the start and builds a rubber band, drags apply only the step
 * since the last movement to what is on show, and the release writes the summed value into the
 * body before calling _noteTransformComplete. While a drag runs, the body therefore holds a step
 * and not the result. performOn applies the stored values without any dragging, and replayRaster
 * hands them to a raster. The lens and region transforms change the outline first, then its
 * owners, and stop at the first error.
 */
#include "transforms/shear_flip_ops.h"

#include <cmath>
#include <cstdlib>

#include "editor/bred.h"
#include "foundation/byte_fields.h"
#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "geometry/geom_comp.h"
#include "geometry/rectangle.h"
#include "geometry/shape_events.h"
#include "masks/pix_map.h"
#include "paint/raster_op.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"
#include "transforms/transform_tools.h"

namespace {
// These static objects register a builder for each type number during static initialisation, so
// that a stored operation can be rebuilt as the right class.
PERS_TYPE_REGISTRAR shearOpRegistrar(SHEAR_OP_TYPE, buildPersObject<SHEAR_OP>);
PERS_TYPE_REGISTRAR flipOpRegistrar(FLIP_OP_TYPE, buildPersObject<FLIP_OP>);

// Factors at most this large may be combined with the other.
constexpr float SHEAR_SMALL_FACTOR = 0.01f;
constexpr float SHEAR_MIN_FACTOR = 0.002f;
constexpr float FLIP_MIN_STEP = 0.001f;

LONG_POINT shearFlipTruncated(const FLOAT_POINT &p)
{
    return LONG_POINT(truncatedCoordinate(p.x), truncatedCoordinate(p.y));
}

// Only a PIX_MAP outline is condensed; an analytic one, or any outline while an error is pending,
// is left as it is. The outline is used before the cast, so callers must rule out null first.
void shearFlipCondense(GEOM_COMP *outline)
{
    if (!errorPending() && !outline->isAnalytic())
        if (PIX_MAP *map = dynamic_cast<PIX_MAP *>(outline))
            map->condense();
}
} // namespace

// --- SHEAR_OP

SHEAR_OP::SHEAR_OP() : TRANSFORM_OP(newArgs()) {}

SHEAR_OP::SHEAR_OP(const ImplConstr &args) : TRANSFORM_OP(args) {}

float SHEAR_OP::viewXFactor() const { return getFloat(body, SHEAR_OP_X_FACTOR); }
float SHEAR_OP::viewYFactor() const { return getFloat(body, SHEAR_OP_Y_FACTOR); }

// Writes the pair without checking it, so a caller that takes outside values must go through
// setShearFactors instead.
void SHEAR_OP::_storeFactors(float x_factor, float y_factor)
{
    putFloat(body, SHEAR_OP_X_FACTOR, x_factor);
    putFloat(body, SHEAR_OP_Y_FACTOR, y_factor);
}

void SHEAR_OP::setShearFactors(float x_factor, float y_factor)
{
    // Both factors must exceed the limit to be refused: (0.5, 0.01) is stored, while (0.5, 0.02)
    // is reported and leaves the old pair in the body.
    if (std::fabs(x_factor) > SHEAR_SMALL_FACTOR && std::fabs(y_factor) > SHEAR_SMALL_FACTOR) {
        reportError(SHEAR_INVALID_FACTORS, "Invalid Shear Factors",
                    "SHEAR_OP::setShearFactors( const float, const float )");
        return;
    }
    _storeFactors(x_factor, y_factor);
}

// One factor is always written as zero, so the pair cannot break the rule of setShearFactors and
// needs no check.
void SHEAR_OP::setShear(float amount, Boolean sign, Boolean horizontal)
{
    if (horizontal)
        _storeFactors(sign ? amount : -amount, 0.0f);
    else
        _storeFactors(0.0f, sign ? -amount : amount);
}

// One factor of at least 0.002 in magnitude is enough: (0.002, 0) counts as a shear, (0.001,
// 0.0019) does not.
Boolean SHEAR_OP::_hasShear() const
{
    return std::fabs(viewXFactor()) >= SHEAR_MIN_FACTOR || std::fabs(viewYFactor()) >= SHEAR_MIN_FACTOR ? TRUE
                                                                                                       : FALSE;
}

void SHEAR_OP::duplicate(OP_RASTER_MGR *mgr, BRED_OP **copy_ptr, Boolean *is_new_ptr)
{
    // The stored pair is copied as it is: a loaded body is never lost to
    // the check that guards new settings.
    duplicateTransformOp<SHEAR_OP>(this, mgr, copy_ptr, is_new_ptr,
                                   "SHEAR_OP::duplicate( OP_RASTER_MGR *, BRED_OP **)", [this](SHEAR_OP *copy) {
                                       copy->_storeFactors(viewXFactor(), viewYFactor());
                                       _copyTransformTo(copy);
                                   });
}

void SHEAR_OP::replayRaster(RASTER_OP *raster)
{
    // A body may hold values that no setter checked, so they are tested before they reach the
    // raster.
    if (_refuseUnsound("SHEAR_OP::replayRaster( RASTER_OP *)"))
        return;
    raster->shear(viewXFactor(), viewYFactor(), shearFlipTruncated(viewCentre()));
}

// The factors are parameters because the callers differ: a drag passes its latest step, the
// transform methods pass the stored pair.
void SHEAR_OP::_shearOutline(GEOM_COMP *outline, float x_factor, float y_factor)
{
    if (isAboutItself())
        outline->shear(x_factor, y_factor);
    else
        outline->shear(x_factor, y_factor, viewCentre());
}

void SHEAR_OP::_transformOutlineCopy(GEOM_COMP *copy)
{
    if (_hasShear())
        _shearOutline(copy, viewXFactor(), viewYFactor());
}

void SHEAR_OP::__transformRegion(REGION *region)
{
    CALL_GUARD guard;
    GEOM_COMP *outline = region->viewShape();
    if (outline == nullptr || !_hasShear())
        return;
    _shearOutline(outline, viewXFactor(), viewYFactor());
    // The region gets its own call with the centre, even when the outline was sheared about
    // itself. It is skipped after an error in the outline step.
    if (!errorPending())
        region->shear(viewXFactor(), viewYFactor(), viewCentre());
}

// Works from the inside out: outline, region, lens. A lens without a region or outline is left
// alone.
void SHEAR_OP::__transformLens(LENS *lens)
{
    CALL_GUARD guard;
    REGION *region = lens->viewRegion();
    GEOM_COMP *outline = region != nullptr ? region->viewShape() : nullptr;
    if (outline == nullptr || !_hasShear())
        return;
    _shearOutline(outline, viewXFactor(), viewYFactor());
    shearFlipCondense(outline);
    if (!errorPending())
        region->shear(viewXFactor(), viewYFactor(), viewCentre());
    if (!errorPending())
        lens->shear(viewXFactor(), viewYFactor(), viewCentre());
}

void SHEAR_OP::performOn(BRED *curr_bred_ptr)
{
    CALL_GUARD guard;
    // Returns before the editor is set, so a negligible shear leaves no state to clear.
    if (!_hasShear())
        return;
    setEditor(curr_bred_ptr);
    _initTransformOp();
    if (!errorPending())
        _noteTransformComplete();
    NESTED_LEVEL cleanup;
    _clearRubberBands();
    setEditor(nullptr);
}

void SHEAR_OP::handleEvent(DOWN_EVENT &event, BRED *curr_bred_ptr, Boolean *is_op_completed_ptr)
{
    CALL_GUARD guard;
    setEditor(curr_bred_ptr);
    if (_selectionMode() == SELECTION_NONE && !errorPending()) {
        reportError(SHEAR_NO_SELECTION, "Please first select the item(s) to be sheared",
                    "SHEAR_OP::handleEvent( DOWN_EVENT& down_event,\t\tBRED *curr_bred_ptr, Boolean "
                    "*is_op_completed_ptr )");
        return;
    }
    currentPoint = event.viewPosition();
    // When _placeCentre takes the press, no shear starts and the drag state below stays untouched.
    if (_placeCentre(currentPoint))
        return;
    pressPoint = startPoint = currentPoint;
    outlinePending = TRUE;
    // The totals gather the whole drag for the release; they start at zero so that a press without
    // movement counts as no shear.
    totalX = totalY = 0.0f;
    _storeFactors(0.0f, 0.0f);
    constraintMode = TRANSFORM_CONSTRAINT_NONE;
    _initTransformOp();
    // A key held at the press settles the direction now. Otherwise it stays open until the first
    // drag.
    if (event.isShift())
        constraintMode = TRANSFORM_CONSTRAINT_X;
    else if (event.viewFirstKey() == -1)
        constraintMode = TRANSFORM_CONSTRAINT_Y;
    if (errorPending()) {
        _failTransform();
        return;
    }
    *is_op_completed_ptr = FALSE;
}

void SHEAR_OP::handleEvent(DRAG_EVENT &event, Boolean *is_op_completed_ptr)
{
    CALL_GUARD guard;
    if (rubberBand == nullptr)
        return;
    currentPoint = event.viewPosition();
    // The first movement alone puts the band on its layer and fixes the direction, which then
    // holds until the release.
    if (outlinePending) {
        outlinePending = FALSE;
        if (!severalItems)
            _addBandToLayer(rubberBand);
        if (constraintMode == TRANSFORM_CONSTRAINT_NONE) {
            const int32_t dx = std::abs(truncatedCoordinate(currentPoint.x - startPoint.x));
            const int32_t dy = std::abs(truncatedCoordinate(currentPoint.y - startPoint.y));
            // The larger movement wins and a tie goes to x: (3, 3) shears along x, (2, 3) along y.
            // With no whole pixel moved in x, the result is y.
            constraintMode = dx != 0 && dy <= dx ? TRANSFORM_CONSTRAINT_X : TRANSFORM_CONSTRAINT_Y;
        }
    }
    const LONG_POINT a = shearFlipTruncated(viewCentre());
    float stepX = 0.0f;
    float stepY = 0.0f;
    if (constraintMode == TRANSFORM_CONSTRAINT_Y) {
        // The distance from centre to press is the divisor, so a press within one pixel of the
        // centre gives no step.
        if (std::fabs(pressPoint.x - float(a.x)) > 1.0f) {
            const float total = (currentPoint.y - pressPoint.y) / (pressPoint.x - float(a.x));
            // The total is measured from the press and only its growth is applied, as the band
            // already carries the earlier steps. With the centre at x 100 and the press at x 150,
            // a drag 10 down gives 0.2; at 15 down the total is 0.3 and the step 0.1. Steps along
            // one axis simply add up, because the other coordinate does not change.
            stepY = total - totalY;
            totalY = total;
        }
    } else if (std::fabs(pressPoint.y - float(a.y)) > 1.0f) {
        const float total = (currentPoint.x - pressPoint.x) / (pressPoint.y - float(a.y));
        stepX = total - totalX;
        totalX = total;
    }
    _storeFactors(stepX, stepY);
    if (stepX != 0.0f || stepY != 0.0f) {
        _shearOutline(rubberBand, stepX, stepY);
        startPoint = currentPoint;
    }
    *is_op_completed_ptr = FALSE;
    if (errorPending())
        _failTransform();
}

void SHEAR_OP::handleEvent(UP_EVENT &, Boolean *is_op_completed_ptr)
{
    CALL_GUARD guard;
    _clearRubberBands();
    // Only one total can have grown, since the direction was fixed. The sum replaces the last step
    // in the body; if both are zero, nothing is completed.
    if (totalX != 0.0f || totalY != 0.0f) {
        _storeFactors(totalX, totalY);
        _noteTransformComplete();
    }
    setEditor(nullptr);
    *is_op_completed_ptr = TRUE;
}

// --- FLIP_OP

FLIP_OP::FLIP_OP() : TRANSFORM_OP(newArgs()) {}

FLIP_OP::FLIP_OP(const ImplConstr &args) : TRANSFORM_OP(args) {}

// The axis line belongs to this object, so one still on show is taken down here.
FLIP_OP::~FLIP_OP()
{
    NESTED_LEVEL cleanup;
    _dropAxis();
}

void FLIP_OP::setFlipAngle(float radians) { putFloat(body, FLIP_OP_ANGLE, radians); }

float FLIP_OP::viewFlipAngle() const { return getFloat(body, FLIP_OP_ANGLE); }

void FLIP_OP::duplicate(OP_RASTER_MGR *mgr, BRED_OP **copy_ptr, Boolean *is_new_ptr)
{
    duplicateTransformOp<FLIP_OP>(this, mgr, copy_ptr, is_new_ptr, "FLIP_OP::duplicate( OP_RASTER_MGR *, BRED_OP **)",
                                  [this](FLIP_OP *copy) {
                                      copy->setFlipAngle(viewFlipAngle());
                                      _copyTransformTo(copy);
                                  });
}

void FLIP_OP::replayRaster(RASTER_OP *raster)
{
    if (_refuseUnsound("FLIP_OP::replayRaster( RASTER_OP *)"))
        return;
    raster->flip(viewFlipAngle(), shearFlipTruncated(viewCentre()));
}

// Takes the line off its layer before deleting it, so the layer is not left with a dangling
// pointer. Clearing the pointer lets later calls, such as the destructor's after a release, skip
// the deletion.
void FLIP_OP::_dropAxis()
{
    if (axisLine != nullptr) {
        _removeBandFromLayer(axisLine);
        delete axisLine;
        axisLine = nullptr;
    }
    _clearRubberBands();
}

void FLIP_OP::_transformOutlineCopy(GEOM_COMP *copy)
{
    if (isAboutItself())
        copy->flip(viewFlipAngle());
    else
        copy->flip(viewFlipAngle(), viewCentre());
}

void FLIP_OP::__transformRegion(REGION *region)
{
    CALL_GUARD guard;
    GEOM_COMP *outline = region->viewShape();
    if (outline == nullptr)
        return;
    _transformOutlineCopy(outline);
    if (!errorPending())
        region->flip(viewFlipAngle(), viewCentre());
}

// The outline is mirrored about the truncated centre here, whereas _transformOutlineCopy passes
// the centre as it is. Replacing these lines with a call to it would change the result for a
// fractional centre.
void FLIP_OP::__transformLens(LENS *lens)
{
    CALL_GUARD guard;
    REGION *region = lens->viewRegion();
    GEOM_COMP *outline = region != nullptr ? region->viewShape() : nullptr;
    if (outline == nullptr)
        return;
    if (isAboutItself())
        outline->flip(viewFlipAngle());
    else
        outline->flip(viewFlipAngle(), shearFlipTruncated(viewCentre()));
    shearFlipCondense(outline);
    if (!errorPending())
        region->flip(viewFlipAngle(), viewCentre());
    if (!errorPending())
        lens->flip(viewFlipAngle(), viewCentre());
}

// There is no test for a negligible angle as in SHEAR_OP: an angle of 0 is still a real mirroring,
// about a horizontal axis.
void FLIP_OP::performOn(BRED *curr_bred_ptr)
{
    CALL_GUARD guard;
    setEditor(curr_bred_ptr);
    _clearRubberBands();
    _initTransformOp();
    if (!errorPending())
        _noteTransformComplete();
    NESTED_LEVEL cleanup;
    _clearRubberBands();
    setEditor(nullptr);
}

// _initTransformOp must run first, because the axis length is measured on the rubber band it
// leaves.
void FLIP_OP::_noteFlipOpBegin()
{
    CALL_GUARD guard;
    axisAngle = 0;
    _clearRubberBands();
    _initTransformOp();
    if (errorPending() || rubberBand == nullptr) {
        _dropAxis();
        return;
    }
    BBOX box;
    rubberBand->viewBBox(box);
    // Box edges are inclusive, hence the 1: left 10 and right 39 make a width of 30.
    const int32_t w = box.isEmpty() ? 0 : box.right - box.left + 1;
    const int32_t h = box.isEmpty() ? 0 : box.bottom - box.top + 1;
    const float d = float(std::hypot(double(w), double(h)));
    const LONG_POINT c = shearFlipTruncated(viewCentre());
    axisLine = checkedNew<STRAIGHT_LINE>("FLIP_OP::_noteFlipOpBegin( )");
    if (axisLine != nullptr) {
        // A 30 by 40 box has a diagonal of 50, so with the centre at x 100 the line runs from 71
        // to 130. An empty box still gives a short line, from 4 left of the centre to 5 right of
        // it.
        axisLine->setEnds(LONG_POINT(truncatedCoordinate(float(c.x) - d / 2.0f - 4.0f), c.y),
                          LONG_POINT(truncatedCoordinate(float(c.x) + d / 2.0f + 5.0f), c.y));
        _addBandToLayer(axisLine);
    }
    if (errorPending())
        _dropAxis();
}

void FLIP_OP::handleEvent(DOWN_EVENT &event, BRED *curr_bred_ptr, Boolean *is_op_completed_ptr)
{
    CALL_GUARD guard;
    setEditor(curr_bred_ptr);
    if (_selectionMode() == SELECTION_NONE && !errorPending()) {
        reportError(FLIP_NO_SELECTION, "Please first select the item(s) to be flipped",
                    "FLIP_OP::handleEvent( DOWN_EVENT& down_event,\t\tBRED *curr_bred_ptr, Boolean "
                    "*is_op_completed_ptr )");
        setEditor(nullptr);
        return;
    }
    currentPoint = pressPoint = startPoint = event.viewPosition();
    _noteFlipOpBegin();
    *is_op_completed_ptr = FALSE;
}

void FLIP_OP::handleEvent(DRAG_EVENT &event, Boolean *is_op_completed_ptr)
{
    CALL_GUARD guard;
    currentPoint = event.viewPosition();
    // Measured from the previous drag position, in whole degrees, so axisAngle remains an integer
    // sum of the steps.
    const int32_t c = transformWholeDegrees(transformAngleBetween(viewCentre(), currentPoint, startPoint));
    lastStep = c;
    if (!event.isShift()) {
        axisAngle += c;
    } else {
        // Brings the angle into 0 to 359, negative ones included: -30 becomes 330.
        axisAngle = ((axisAngle % 360) + 360) % 360;
        if (axisAngle % 90 != 0) {
            // An axis off the quarter turns first goes up to the next one: 30 becomes 90 with a
            // step of 60, and 330 becomes 360 with a step of 30.
            const int32_t raised = (axisAngle + 89) / 90 * 90;
            lastStep = raised - axisAngle;
            axisAngle = raised;
        } else {
            int32_t f = transformWholeDegrees(transformAngleBetween(viewCentre(), currentPoint, pressPoint));
            if (f < 0)
                f += 360;
            // On a quarter turn, the axis moves on only while the pointer's angle from the press
            // lies within 45 degrees of it. At axis 0 and pointer 10 it steps to 90; at pointer 12
            // it then waits, until the pointer reaches 45.
            if (axisAngle - 45 <= f && f <= axisAngle + 45) {
                lastStep = c >= 0 ? 90 : -90;
                axisAngle += lastStep;
            } else {
                lastStep = 0;
            }
        }
    }
    setFlipAngle(float(lastStep * TRANSFORM_DEGREES_TO_RADIANS));
    // One degree is about 0.017 radians, so this limit leaves out just the zero steps.
    if (std::fabs(viewFlipAngle()) > FLIP_MIN_STEP && axisLine != nullptr)
        axisLine->rotate(viewFlipAngle(), shearFlipTruncated(viewCentre()));
    startPoint = currentPoint;
    *is_op_completed_ptr = FALSE;
    if (errorPending()) {
        _dropAxis();
        setEditor(nullptr);
    }
}

void FLIP_OP::handleEvent(UP_EVENT &, Boolean *is_op_completed_ptr)
{
    CALL_GUARD guard;
    _dropAxis();
    // The body still holds the last step, so the full angle must be stored before completing. A
    // click without a drag completes too, with angle 0.
    setFlipAngle(float(axisAngle * TRANSFORM_DEGREES_TO_RADIANS));
    _noteTransformComplete();
    setEditor(nullptr);
    *is_op_completed_ptr = TRUE;
}

// Ends the operation without _noteTransformComplete, so the angle dragged so far is not applied.
void FLIP_OP::handleEvent(EXIT_EVENT &, Boolean *is_op_completed_ptr)
{
    _dropAxis();
    setEditor(nullptr);
    *is_op_completed_ptr = TRUE;
}

Boolean SHEAR_OP::_parametersSound()
{
    // An infinite or NaN factor makes the operation unsound, as does whatever the base class
    // rejects.
    return TRANSFORM_OP::_parametersSound() && std::isfinite(viewXFactor()) && std::isfinite(viewYFactor()) ? TRUE : FALSE;
}

Boolean FLIP_OP::_parametersSound()
{
    return TRANSFORM_OP::_parametersSound() && std::isfinite(viewFlipAngle()) ? TRUE : FALSE;
}
