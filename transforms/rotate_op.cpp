/*
 * Turns outlines, regions and lenses by one stored angle, given either directly through setAngle
 * and performOn or built up by a press, drags and a release. The press checks the selection,
 * resets the drag state and puts up the first guide line. During a drag the stored angle is just
 * the step from the band's present position, while currentAngle keeps the total in whole degrees.
 * The release writes that total into the stored angle before it calls _noteTransformComplete. The
 * guides and the trial copy belong to the operation, which deletes them itself.
 */
#include "transforms/rotate_op.h"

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
#include "picture/render_layers/rband_layer.h"
#include "transforms/transform_tools.h"

namespace {
PERS_TYPE_REGISTRAR rotateOpRegistrar(ROTATE_OP_TYPE, buildPersObject<ROTATE_OP>);

constexpr const char *W_ROTATE_DOWN =
    "ROTATE_OP::handleEvent( DOWN_EVENT& down_event,\t\tBRED *curr_bred_ptr, Boolean *is_op_completed_ptr )";
constexpr const char *W_ROTATE_DRAG =
    "ROTATE_OP::handleEvent( DRAG_EVENT& drag_event,\t\t\t\t         Boolean *is_op_completed_ptr )";
// Turns smaller than these are no turn at all.
constexpr float ROTATE_MIN_PERFORM = 0.001f;
constexpr float ROTATE_MIN_STEP = 0.002f;

LONG_POINT rotateTruncated(const FLOAT_POINT &p) { return LONG_POINT(truncatedCoordinate(p.x), truncatedCoordinate(p.y)); }

// Edges that touch the picture border count as inside: a box from 0 to exactly width still fits.
bool rotateBoxInside(GEOM_COMP *shape, int32_t width, int32_t height)
{
    FLOAT_BBOX box;
    shape->viewBBox(box);
    return box.top >= 0.0f && box.left >= 0.0f && box.right <= float(width) && box.bottom <= float(height);
}
} // namespace

ROTATE_OP::ROTATE_OP() : TRANSFORM_OP(newArgs()) { constraintMode = 0; }

ROTATE_OP::ROTATE_OP(const ImplConstr &args) : TRANSFORM_OP(args) { constraintMode = 0; }

ROTATE_OP::~ROTATE_OP()
{
    NESTED_LEVEL cleanup;
    // The base class knows nothing of the guide lines, so they have to go here, while this part of
    // the object still exists.
    ROTATE_OP::_clearRubberBands();
    delete limitCopy;
}

void ROTATE_OP::setAngle(int32_t degrees)
{
    // The remainder is taken before the conversion and keeps its sign: 450 is stored as 90
    // degrees, about 1.5708, and -450 as -90 degrees.
    putFloat(body, ROTATE_OP_ANGLE, float(double(degrees % 360) * TRANSFORM_DEGREES_TO_RADIANS));
}

void ROTATE_OP::setAngle(float radians) { putFloat(body, ROTATE_OP_ANGLE, radians); }

float ROTATE_OP::viewAngle() const { return getFloat(body, ROTATE_OP_ANGLE); }

void ROTATE_OP::replayRaster(RASTER_OP *raster)
{
    if (_refuseUnsound("ROTATE_OP::replayRaster( RASTER_OP *)"))
        return;
    raster->rotate(viewAngle(), viewCentre());
}

void ROTATE_OP::duplicate(OP_RASTER_MGR *mgr, BRED_OP **copy_ptr, Boolean *is_new_ptr)
{
    duplicateTransformOp<ROTATE_OP>(this, mgr, copy_ptr, is_new_ptr,
                                    "ROTATE_OP::duplicate( OP_RASTER_MGR *, BRED_OP **)", [this](ROTATE_OP *copy) {
                                        copy->setAngle(viewAngle());
                                        _copyTransformTo(copy);
                                    });
}

void ROTATE_OP::_dropGuides()
{
    for (STRAIGHT_LINE **guide : {&fixedGuide, &movingGuide}) {
        if (*guide == nullptr)
            continue;
        // The layer must let go of the line before it is deleted, or it would keep a pointer to
        // freed memory. Setting the pointer to null afterwards lets this method run again without
        // harm.
        _removeBandFromLayer(*guide);
        delete *guide;
        *guide = nullptr;
    }
}

void ROTATE_OP::_clearRubberBands()
{
    TRANSFORM_OP::_clearRubberBands();
    NESTED_LEVEL cleanup;
    _dropGuides();
}

void ROTATE_OP::_turnOutline(GEOM_COMP *outline, float angle)
{
    if (isAboutItself())
        outline->rotate(angle);
    else
        outline->rotate(angle, viewCentre());
}

void ROTATE_OP::_transformOutlineCopy(GEOM_COMP *copy)
{
    if (std::fabs(viewAngle()) >= ROTATE_MIN_STEP)
        _turnOutline(copy, viewAngle());
}

// The outline turns first and the region follows only if that raised no error. An outline about
// itself turns without the transform centre, but the region is still given that centre.
void ROTATE_OP::__transformRegion(REGION *region)
{
    CALL_GUARD guard;
    GEOM_COMP *outline = region->viewShape();
    const float angle = viewAngle();
    if (outline == nullptr || std::fabs(angle) < ROTATE_MIN_STEP)
        return;
    _turnOutline(outline, angle);
    if (!errorPending())
        region->rotate(angle, viewCentre());
}

void ROTATE_OP::__transformLens(LENS *lens)
{
    CALL_GUARD guard;
    REGION *region = lens->viewRegion();
    GEOM_COMP *outline = region != nullptr ? region->viewShape() : nullptr;
    const float angle = viewAngle();
    if (outline == nullptr || std::fabs(angle) < ROTATE_MIN_STEP)
        return;
    _turnOutline(outline, angle);
    // A turned pixel mask is condensed before region and lens follow; analytic outlines skip this
    // step. An error at one step keeps the later ones from running.
    if (!errorPending() && !outline->isAnalytic())
        if (PIX_MAP *map = dynamic_cast<PIX_MAP *>(outline))
            map->condense();
    if (!errorPending())
        region->rotate(angle, viewCentre());
    if (!errorPending())
        lens->rotate(angle, viewCentre());
}

void ROTATE_OP::performOn(BRED *curr_bred_ptr)
{
    CALL_GUARD guard;
    // This test comes before the editor is set, so a turn that is too small leaves the operation
    // untouched.
    if (std::fabs(viewAngle()) <= ROTATE_MIN_PERFORM)
        return;
    setEditor(curr_bred_ptr);
    _initTransformOp();
    if (!errorPending())
        _noteTransformComplete();
    NESTED_LEVEL cleanup;
    _clearRubberBands();
    setEditor(nullptr);
}

void ROTATE_OP::handleEvent(TY_KEY_EVENT &, Boolean *is_op_completed_ptr) { *is_op_completed_ptr = FALSE; }

void ROTATE_OP::handleEvent(DOWN_EVENT &event, BRED *curr_bred_ptr, Boolean *is_op_completed_ptr)
{
    CALL_GUARD guard;
    setEditor(curr_bred_ptr);
    if (_selectionMode() == SELECTION_NONE && !errorPending()) {
        reportError(ROTATE_NO_SELECTION, "Please first select the item(s) to be rotated", W_ROTATE_DOWN);
        _failTransform();
        return;
    }
    currentPoint = event.viewPosition();
    limitReached = FALSE;
    lastStep = 0;
    lastPointerAngle = 0;
    // When _placeCentre returns true the press goes no further: no start point is taken and no
    // guide is made.
    if (_placeCentre(currentPoint))
        return;
    pressPoint = startPoint = currentPoint;
    currentAngle = 0;
    guidesPending = TRUE;
    // Old guides must go before fixedGuide is assigned below, or its pointer would be overwritten
    // and the earlier line lost.
    _clearRubberBands();
    _initTransformOp();
    if (!errorPending()) {
        fixedGuide = checkedNew<STRAIGHT_LINE>(W_ROTATE_DOWN);
        if (fixedGuide != nullptr) {
            fixedGuide->setEnds(rotateTruncated(viewCentre()), rotateTruncated(pressPoint));
            _addBandToLayer(fixedGuide);
        }
    }
    if (errorPending()) {
        _failTransform();
        return;
    }
    *is_op_completed_ptr = FALSE;
}

// Returns s itself if the whole step fits, otherwise a smaller step found by halving, and 0
// without a band or picture. limitReached tells the drag handler that the step was cut.
int32_t ROTATE_OP::_limitToPicture(int32_t s)
{
    if (s == 0 || rubberBand == nullptr || picture == nullptr)
        return 0;
    int32_t width = 0;
    int32_t height = 0;
    picture->viewRefSize(&width, &height);
    if (limitCopy == nullptr)
        rubberBand->duplicate(&limitCopy);
    if (limitCopy == nullptr || errorPending())
        return 0;
    // Each trial starts again from the band's present geometry.
    auto tryTurn = [&](int32_t degrees) {
        delete limitCopy;
        limitCopy = nullptr;
        rubberBand->duplicate(&limitCopy);
        if (limitCopy == nullptr)
            return false;
        limitCopy->setNeverRecord(TRUE);
        limitCopy->rotate(float(degrees * 0.017453292519943295));
        return rotateBoxInside(limitCopy, width, height);
    };
    if (tryTurn(s))
        return s;
    limitReached = TRUE;
    int32_t good = 0;
    int32_t bad = s;
    // good is a step that fits (or 0) and bad one that does not; the loop ends when they are one
    // degree apart. With s = 10 and room for 6, it tries 5 (fits), 7 (fails) and 6 (fits), and
    // returns 6. Negative steps work alike, as the shift rounds down yet stays between the two.
    while (std::abs(bad - good) >= 2 && !errorPending()) {
        const int32_t half = (bad + good) >> 1;
        if (tryTurn(half))
            good = half;
        else
            bad = half;
    }
    return good;
}

void ROTATE_OP::handleEvent(DRAG_EVENT &event, Boolean *is_op_completed_ptr)
{
    CALL_GUARD guard;
    currentPoint = event.viewPosition();
    if (rubberBand == nullptr)
        return;
    // The angle is measured from the press point, so it is the whole turn so far and not the
    // change since the last event.
    const float angle = transformAngleBetween(viewCentre(), currentPoint, startPoint);
    setAngle(angle);
    const int32_t d = transformWholeDegrees(angle);
    // The moving guide waits for the first whole degree of turn. Clearing guidesPending afterwards
    // keeps guide and band from being added to the layer twice.
    if (guidesPending && d != 0) {
        movingGuide = checkedNew<STRAIGHT_LINE>(W_ROTATE_DRAG);
        if (movingGuide != nullptr) {
            movingGuide->setEnds(rotateTruncated(viewCentre()), rotateTruncated(pressPoint));
            _addBandToLayer(movingGuide);
            if (!severalItems)
                _addBandToLayer(rubberBand);
        }
        guidesPending = FALSE;
    }
    // Brings negative angles into the range of currentAngle: -90 becomes 270.
    int32_t e = d < 0 ? d + 360 : d;
    if ((event.isShift() || constraintMode == 1) && !guidesPending)
        e = transformSnap45(e);
    int32_t stepDegrees = 0;
    if (!keepInside) {
        // The band already stands at currentAngle, so only the difference is applied: from 30 to
        // 45 is a step of 15. From 350 to 10 it is -340, which ends in the same position as 20.
        stepDegrees = e - currentAngle;
        currentAngle = e;
    } else {
        // Here the step must take the short way round, because its direction decides which border
        // is met. From 350 to 10 the difference is -340, and adding 360 gives 20.
        int32_t s = int16_t(e - lastPointerAngle);
        if (std::abs(s) > 180)
            s += e > lastPointerAngle ? -360 : 360;
        lastPointerAngle = e;
        const int32_t c = currentAngle;
        if (limitReached) {
            // Once stopped, the band waits until the pointer comes back past its held angle c. The
            // new step counts from c, not from the last pointer angle: held at 30 with the pointer
            // going from 50 to 25, it is -5. Held at 10 with the pointer at 350, 340 becomes -20.
            if (c <= 180 && (e < c || (e > 270 && e > c))) {
                limitReached = FALSE;
                s = e - c > 180 ? e - c - 360 : e - c;
            } else if (c > 180 && (e > c || (e < 90 && e < c))) {
                limitReached = FALSE;
                s = e - c < -180 ? e - c + 360 : e - c;
            }
        }
        lastStep = s;
        if (limitReached) {
            // While held, the stored step is zeroed, since setAngle above had put the pointer's
            // full angle there.
            setAngle(0.0f);
            *is_op_completed_ptr = FALSE;
            return;
        }
        stepDegrees = _limitToPicture(s);
        // Keeps the total between 0 and 359 for either direction: 10 with a step of -20 gives 350.
        currentAngle = ((stepDegrees + c) % 360 + 360) % 360;
    }
    setAngle(float(stepDegrees * TRANSFORM_DEGREES_TO_RADIANS));
    *is_op_completed_ptr = FALSE;
    if (std::fabs(viewAngle()) < ROTATE_MIN_STEP || errorPending()) {
        if (errorPending())
            _failTransform();
        return;
    }
    _turnOutline(rubberBand, viewAngle());
    // The guide turns about the same truncated centre that its end was set to, so that end stays
    // in place.
    if (movingGuide != nullptr && !errorPending())
        movingGuide->rotate(viewAngle(), rotateTruncated(viewCentre()));
    if (errorPending())
        _failTransform();
}

void ROTATE_OP::handleEvent(UP_EVENT &, Boolean *is_op_completed_ptr)
{
    CALL_GUARD guard;
    _clearRubberBands();
    // A total of 0 records no transform, yet the operation still completes. The total is never
    // negative, so a quarter turn back is recorded as 270 degrees.
    if (currentAngle != 0) {
        currentAngle %= 360;
        setAngle(float(currentAngle * TRANSFORM_DEGREES_TO_RADIANS));
        if (currentAngle != 0)
            _noteTransformComplete();
    }
    setEditor(nullptr);
    if (errorPending())
        return;
    *is_op_completed_ptr = TRUE;
    // The keep-inside state lasts for one drag; the next press starts without it unless it is set
    // again.
    keepInside = FALSE;
    limitReached = FALSE;
    lastStep = 0;
    lastPointerAngle = 0;
    delete limitCopy;
    limitCopy = nullptr;
}

Boolean ROTATE_OP::_parametersSound()
{
    return TRANSFORM_OP::_parametersSound() && std::isfinite(viewAngle()) ? TRUE : FALSE;
}
