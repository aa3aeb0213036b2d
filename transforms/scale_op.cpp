/*
 * Scales outlines, regions and lenses by two stored factors about the transform centre. performOn
 * takes the factors as set or works them out from a target size, while the events derive them from
 * the pointer's distance to an anchor. The press resets the factors to 1, reads the keys and fixes
 * the anchor; drags and the release then recompute the total factors from the press point. The
 * rubber band is scaled in place, so it is given the ratio of new to old factors. The handle must
 * be set before the press, as it decides the anchor and the free axis.
 */
#include "transforms/scale_op.h"

#include <algorithm>
#include <cmath>

#include "editor/bred.h"
#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "geometry/geom_comp.h"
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
PERS_TYPE_REGISTRAR scaleOpRegistrar(SCALE_OP_TYPE, buildPersObject<SCALE_OP>);

// The smallest start distance that gives a factor.
constexpr float SCALE_EPSILON = 1.1920928955078125e-07f;
// A size the target keeps short of, so the outline never rounds up past it.
constexpr float SCALE_TARGET_ALLOWANCE = 0.0625f;
constexpr float SCALE_MAX_EXTENT = 32767.0f;
constexpr float SCALE_MIN_EXTENT = 2.0f;
// Lies 0.0625 above SCALE_MIN_EXTENT, so a corrected outline ends up larger than the minimum and
// not on it.
constexpr float SCALE_MIN_RESULT = 2.0625f;

// An event carries two key fields and the wanted key may be in either.
bool scaleKeyHeld(const V787_EVENT &event, int16_t key) { return event.viewFirstKey() == key || event.viewSecondKey() == key; }

// The extent limits of a one-axis drag: the outline neither reaches 32767
// pixels nor falls to 2 pixels or less.
float scaleLimitExtent(float extent, float factor)
{
    // The added 1 keeps the result under the limit: extent 1000 with factor 40 would give 40000,
    // so the factor becomes 32767 / 1001, about 32.73, and the result about 32734.
    if (extent * factor >= SCALE_MAX_EXTENT)
        return SCALE_MAX_EXTENT / (extent + 1.0f);
    // Extent 10 with factor 0.1 would give 1, so the factor is raised to 0.20625. Zero and
    // negative factors pass through unchanged; _computeFactors does not store them.
    if (factor > 0.0f && extent * factor <= SCALE_MIN_EXTENT && extent > 0.0f)
        return SCALE_MIN_RESULT / extent;
    return factor;
}

// The half extent a centred scale may reach about the anchor coordinate.
float scaleCentredLimit(float half, float anchor, float size)
{
    // The nearer border decides, because a centred outline grows equally both ways: half 80 about
    // anchor 50 in a size of 400 gives 50.
    float l = half;
    if (anchor < l)
        l = anchor;
    if (size - anchor < l)
        l = size - anchor;
    return l;
}
} // namespace

// The anchor lies opposite the handle, so that side stays put while the other follows the pointer.
// The edge handles 1, 3, 5 and 7 use the middle of the edge they face.
FLOAT_POINT scaleHandleAnchor(int32_t handle, const FLOAT_BBOX &box)
{
    const float midX = (box.left + box.right) / 2.0f;
    const float midY = (box.top + box.bottom) / 2.0f;
    switch (handle) {
    case 0: return FLOAT_POINT(box.right, box.bottom);
    case 1: return FLOAT_POINT(midX, box.bottom);
    case 2: return FLOAT_POINT(box.left, box.bottom);
    case 3: return FLOAT_POINT(box.left, midY);
    case 4: return FLOAT_POINT(box.left, box.top);
    case 5: return FLOAT_POINT(midX, box.top);
    case 6: return FLOAT_POINT(box.right, box.top);
    case 7: return FLOAT_POINT(box.right, midY);
    default: return FLOAT_POINT(midX, midY);
    }
}

int32_t scaleHandleMode(int32_t handle)
{
    if (handle == 1 || handle == 5)
        return TRANSFORM_CONSTRAINT_Y;
    if (handle == 3 || handle == 7)
        return TRANSFORM_CONSTRAINT_X;
    return TRANSFORM_CONSTRAINT_NONE;
}

SCALE_OP::SCALE_OP() : TRANSFORM_OP(newArgs()) { _storeFactors(1.0f, 1.0f); }

// Unlike the default constructor, this one leaves the factors in the body as they are and does not
// set them to 1.
SCALE_OP::SCALE_OP(const ImplConstr &args) : TRANSFORM_OP(args) {}

// The base version is named so that proportionalMark is not touched.
SCALE_HANDLE_OP::SCALE_HANDLE_OP() { TRANSFORM_OP::setConstraintMode(TRANSFORM_CONSTRAINT_NONE); }

float SCALE_OP::viewXFactor() const { return getFloat(body, SCALE_OP_X_FACTOR); }
float SCALE_OP::viewYFactor() const { return getFloat(body, SCALE_OP_Y_FACTOR); }

void SCALE_OP::_storeFactors(float x_factor, float y_factor)
{
    putFloat(body, SCALE_OP_X_FACTOR, x_factor);
    putFloat(body, SCALE_OP_Y_FACTOR, y_factor);
}

// Explicit factors cancel a target size. Internal code uses _storeFactors instead, which leaves
// that mode as it is.
void SCALE_OP::setFactors(float x_factor, float y_factor)
{
    _storeFactors(x_factor, y_factor);
    targetSizeMode = FALSE;
}

// Nothing is computed yet; performOn turns the size into factors once the outlines are known, and
// until then the old factors stay readable.
void SCALE_OP::setTargetSize(int32_t width, int32_t height)
{
    targetWidth = width;
    targetHeight = height;
    targetSizeMode = TRUE;
}

void SCALE_OP::setConstraintMode(int32_t mode)
{
    TRANSFORM_OP::setConstraintMode(mode);
    // The mark outlives the press, where _prepareHandle replaces constraintMode with the mode of
    // the handle. The release uses it to bring the mode back.
    proportionalMark = constraintMode == TRANSFORM_CONSTRAINT_BOTH ? TRUE : FALSE;
}

Boolean SCALE_OP::isProportional()
{
    return constraintMode == TRANSFORM_CONSTRAINT_BOTH || shiftFlag || proportionalMark ? TRUE : FALSE;
}

// The mark is left out here, so after a press only Shift or a mode of both axes keeps the
// proportions.
Boolean SCALE_HANDLE_OP::isProportional()
{
    return constraintMode == TRANSFORM_CONSTRAINT_BOTH || shiftFlag ? TRUE : FALSE;
}

void SCALE_OP::setHandle(int32_t new_handle, const FLOAT_BBOX &handle_box)
{
    // A preset centre stays where the class keeps it. Otherwise centreFlag passes SCALE_NO_HANDLE,
    // which selects the middle of the box whatever the handle.
    if (!(_keepsPresetCentre() && centrePreset))
        setCentre(scaleHandleAnchor(centreFlag ? SCALE_NO_HANDLE : new_handle, handle_box));
    handle = new_handle;
}

void SCALE_HANDLE_OP::setHandle(int32_t new_handle, const FLOAT_BBOX &handle_box)
{
    SCALE_OP::setHandle(new_handle, handle_box);
    centrePreset = TRUE;
}

void SCALE_OP::_copyTo(SCALE_OP *other)
{
    // setFactors turns target size mode off in the copy, so it carries plain factors and not the
    // size they came from.
    other->setFactors(viewXFactor(), viewYFactor());
    _copyTransformTo(other);
}

void SCALE_OP::duplicate(OP_RASTER_MGR *mgr, BRED_OP **copy_ptr, Boolean *is_new_ptr)
{
    duplicateTransformOp<SCALE_OP>(this, mgr, copy_ptr, is_new_ptr, "SCALE_OP::duplicate(OP_RASTER_MGR*,BRED_OP**)",
                                   [this](SCALE_OP *copy) { _copyTo(copy); });
}

void SCALE_OP::replayRaster(RASTER_OP *raster)
{
    if (_refuseUnsound("SCALE_OP::replayRaster( RASTER_OP *)"))
        return;
    const FLOAT_POINT c = viewCentre();
    // The raster gets the centre in whole pixels, while regions and lenses take it unrounded.
    raster->scale(viewXFactor(), viewYFactor(), LONG_POINT(truncatedCoordinate(c.x), truncatedCoordinate(c.y)));
}

// Must run after the band exists and both key flags are read: the box comes from the band, and
// centreFlag decides the anchor. anchorCopy then holds the point that the pointer distances are
// measured from for the whole drag.
void SCALE_OP::_prepareHandle()
{
    TRANSFORM_OP::setConstraintMode(scaleHandleMode(handle));
    if (rubberBand != nullptr)
        rubberBand->viewBBox(box);
    setHandle(handle, box);
    anchorCopy = viewCentre();
}

void SCALE_OP::_scaleOutline(GEOM_COMP *outline)
{
    // Dragged from a handle, the outline scales about the transform centre
    // as its region does and as the rubber band showed it, never about
    // itself (its own centre would move the side the handle keeps).
    const bool fromHandle = handle >= 0 && handle <= 7 && !centreFlag;
    if (isAboutItself() && !fromHandle)
        outline->scale(viewXFactor(), viewYFactor());
    else
        outline->scale(viewXFactor(), viewYFactor(), viewCentre());
}

void SCALE_OP::_transformOutlineCopy(GEOM_COMP *copy)
{
    if (viewXFactor() != 1.0f || viewYFactor() != 1.0f)
        _scaleOutline(copy);
}

void SCALE_OP::__transformRegion(REGION *region)
{
    CALL_GUARD guard;
    GEOM_COMP *outline = region->viewShape();
    if (outline == nullptr || (viewXFactor() == 1.0f && viewYFactor() == 1.0f))
        return;
    _scaleOutline(outline);
    if (!errorPending())
        region->scale(viewXFactor(), viewYFactor(), viewCentre());
}

// Works from the inside out: outline, region, then lens, each step only if no error is pending. A
// lens without a region or outline is left alone, as is any lens when both factors are exactly 1.
void SCALE_OP::__transformLens(LENS *lens)
{
    CALL_GUARD guard;
    REGION *region = lens->viewRegion();
    GEOM_COMP *outline = region != nullptr ? region->viewShape() : nullptr;
    if (outline == nullptr || (viewXFactor() == 1.0f && viewYFactor() == 1.0f))
        return;
    _scaleOutline(outline);
    if (!errorPending() && !outline->isAnalytic())
        if (PIX_MAP *map = dynamic_cast<PIX_MAP *>(outline))
            map->condense();
    if (!errorPending())
        region->scale(viewXFactor(), viewYFactor(), viewCentre());
    if (!errorPending())
        lens->scale(viewXFactor(), viewYFactor(), viewCentre());
}

void SCALE_OP::performOn(BRED *curr_bred_ptr)
{
    CALL_GUARD guard;
    setEditor(curr_bred_ptr);
    _initTransformOp();
    if (!errorPending() && targetSizeMode && rubberBand != nullptr) {
        // The outlines' own box: a band rectangle keeps a least extent and
        // would hide an outline without width or height.
        FLOAT_BBOX outlineBox(0, 0, -1, -1);
        for (GEOM_COMP *outline : outlines) {
            FLOAT_BBOX one;
            outline->viewBBox(one);
            uniteBox(outlineBox, one);
        }
        anchorCopy = viewCentre();
        const float w = transformBoxWidth(outlineBox);
        const float h = transformBoxHeight(outlineBox);
        // No factor takes an outline without width or height to a size.
        if (w <= 0.0f || h <= 0.0f)
            reportError(SCALE_NO_SELECTION, "The selection has no width or height to scale",
                        "SCALE_OP::performOn( BRED *curr_bred_ptr )");
        else
            _storeFactors((float(targetWidth) - SCALE_TARGET_ALLOWANCE) / w,
                          (float(targetHeight) - SCALE_TARGET_ALLOWANCE) / h);
    }
    if (!errorPending() && (viewXFactor() != 1.0f || viewYFactor() != 1.0f))
        _noteTransformComplete();
    NESTED_LEVEL cleanup;
    _clearRubberBands();
    setEditor(nullptr);
}

void SCALE_OP::_computeFactors()
{
    float x = viewXFactor();
    float y = viewYFactor();
    const float x0 = x;
    const float y0 = y;
    const float dxs = startPoint.x - anchorCopy.x;
    const float dys = startPoint.y - anchorCopy.y;
    const float dxp = currentPoint.x - anchorCopy.x;
    const float dyp = currentPoint.y - anchorCopy.y;
    // Pointer distance over press distance, both from the anchor: pressed 100 away and now 150
    // away gives 1.5. A press level with the anchor on an axis gives no ratio, so that axis keeps
    // its factor and nothing is divided by zero.
    if (std::fabs(dxs) > SCALE_EPSILON)
        x = dxp / dxs;
    if (std::fabs(dys) > SCALE_EPSILON)
        y = dyp / dys;
    FLOAT_BBOX current(0, 0, -1, -1);
    if (rubberBand != nullptr)
        rubberBand->viewBBox(current);
    // An edge handle reads one axis only; the other copies its factor when proportional and is 1
    // otherwise.
    if (constraintMode == TRANSFORM_CONSTRAINT_Y) {
        y = scaleLimitExtent(transformBoxHeight(current), y);
        x = isProportional() ? y : 1.0f;
    } else if (constraintMode == TRANSFORM_CONSTRAINT_X) {
        x = scaleLimitExtent(transformBoxWidth(current), x);
        y = isProportional() ? x : 1.0f;
    } else if (isProportional() && x > 0.0f && y > 0.0f) {
        // Blends both axes into one factor, so the pointer may leave the diagonal. With press
        // distances 100 and 100 and pointer distances 200 and 100 it is the root of 70000 / 30000,
        // about 1.53.
        const float den = dxs * dxs + dys * dys + dxs * dys;
        if (den > 0.0f) {
            y = std::sqrt((dxp * dxp + dyp * dyp + dxp * dyp) / den);
            x = y;
        }
    }
    // Once the pointer crosses the anchor a factor turns zero or negative. The last good pair then
    // stays, so the outline is never mirrored here.
    if (x > 0.0f && y > 0.0f && std::isfinite(x) && std::isfinite(y))
        _storeFactors(x, y);
    if (keepInside)
        _limitToPicture(x0, y0);
}

void SCALE_OP::_limitToPicture(float x0, float y0)
{
    float x = viewXFactor();
    float y = viewYFactor();
    // The limit applies only to centred or Shift drags, and not when both factors shrink the
    // outline.
    if (!(centreFlag || shiftFlag) || (x < 1.0f && y < 1.0f) || picture == nullptr || rubberBand == nullptr)
        return;
    int32_t width = 0;
    int32_t height = 0;
    picture->viewRefSize(&width, &height);
    const float W = float(width);
    const float H = float(height);
    FLOAT_BBOX b;
    rubberBand->viewBBox(b);
    // The band already carries the old factors, so dividing them out gives the unscaled extent:
    // 150 wide at 1.5 is 100.
    const float ew = transformBoxWidth(b) / x0;
    const float eh = transformBoxHeight(b) / y0;
    if (ew <= 0.0f || eh <= 0.0f)
        return;
    const float gw = x * ew;
    const float gh = y * eh;
    const FLOAT_POINT &a = anchorCopy;
    auto limitX = [&]() {
        // With an unscaled width of 100, a factor of 1.5 and the anchor at 60, the half width of
        // 75 is cut to 60 and the factor becomes 1.2.
        const float l = scaleCentredLimit(gw / 2.0f, a.x, W);
        if (l != gw / 2.0f) {
            x = 2.0f * l / ew;
            return true;
        }
        return false;
    };
    auto limitY = [&]() {
        const float l = scaleCentredLimit(gh / 2.0f, a.y, H);
        if (l != gh / 2.0f) {
            y = 2.0f * l / eh;
            return true;
        }
        return false;
    };
    if (centreFlag && shiftFlag) {
        limitX();
        limitY();
        // The smaller factor serves both axes, so the tighter border wins and the proportions
        // hold.
        x = y = std::min(x, y);
    } else if (handle == 1 || handle == 5) {
        // Top and bottom handles anchor at the middle of the width, so the width spreads to both
        // sides and is tested that way. The side handles below do the same with the height.
        if (limitX())
            y = x;
    } else if (handle == 3 || handle == 7) {
        if (limitY())
            x = y;
    } else if (handle == 0 || handle == 2 || handle == 4 || handle == 6) {
        const bool left = handle == 0 || handle == 6;
        const bool top = handle == 0 || handle == 2;
        // A corner outline grows away from its anchor, so the room runs from there to the border
        // on the handle's side. For handle 0 that is left and up: anchor x 300 and unscaled width
        // 100 allow at most a factor of 3.
        const float roomX = left ? a.x : W - a.x;
        const float roomY = top ? a.y : H - a.y;
        if (roomX < gw)
            x = roomX / ew;
        if (roomY < gh)
            y = roomY / eh;
        x = y = std::min(x, y);
    } else {
        return;
    }
    _storeFactors(x, y);
}

void SCALE_OP::handleEvent(TY_KEY_EVENT &, Boolean *is_op_completed_ptr) { *is_op_completed_ptr = FALSE; }

void SCALE_OP::handleEvent(DOWN_EVENT &event, BRED *curr_bred_ptr, Boolean *is_op_completed_ptr)
{
    CALL_GUARD guard;
    setEditor(curr_bred_ptr);
    if (_selectionMode() == SELECTION_NONE && !errorPending()) {
        reportError(SCALE_NO_SELECTION, "Please first select the item(s) to be scaled",
                    "SCALE_OP::handleEvent(DOWN_EVENT&,BRED*,Boolean*)");
        _clearRubberBands();
        return;
    }
    currentPoint = event.viewPosition();
    if (_placeCentre(currentPoint))
        return;
    startPoint = pressPoint = currentPoint;
    outlinePending = TRUE;
    // The factors count from the press, so what an earlier use left in the body must be cleared
    // before the drag compares against it.
    _storeFactors(1.0f, 1.0f);
    _initTransformOp();
    shiftFlag = event.isShift();
    // Both flags must be read before _prepareHandle, which uses centreFlag to choose the anchor.
    centreFlag = scaleKeyHeld(event, SCALE_KEY_CONTROL) ? TRUE : FALSE;
    if (!errorPending())
        _prepareHandle();
    if (errorPending()) {
        _failTransform();
        return;
    }
    *is_op_completed_ptr = FALSE;
}

void SCALE_OP::handleEvent(DRAG_EVENT &event, Boolean *is_op_completed_ptr)
{
    CALL_GUARD guard;
    if (rubberBand == nullptr)
        return;
    currentPoint = event.viewPosition();
    // The band is shown at the first drag, not at the press, and just once. With several items it
    // is not added here.
    if (outlinePending && !severalItems) {
        _addBandToLayer(rubberBand);
        outlinePending = FALSE;
    }
    shiftFlag = event.isShift();
    const float x0 = viewXFactor();
    const float y0 = viewYFactor();
    _computeFactors();
    // The band already stands at the old factors, so it takes the ratio: going from 1.5 to 1.8
    // scales it by 1.2.
    if (!errorPending() && (viewXFactor() != x0 || viewYFactor() != y0))
        rubberBand->scale(viewXFactor() / x0, viewYFactor() / y0, anchorCopy);
    *is_op_completed_ptr = FALSE;
    if (errorPending()) {
        _failTransform();
        *is_op_completed_ptr = TRUE;
    }
}

void SCALE_OP::handleEvent(UP_EVENT &event, Boolean *is_op_completed_ptr)
{
    CALL_GUARD guard;
    if (rubberBand != nullptr) {
        currentPoint = event.viewPosition();
        shiftFlag = event.isShift();
        // The factors are taken once more from the release point. This must precede clearing the
        // band, whose box the computation reads.
        _computeFactors();
        _clearRubberBands();
        // A release with both factors at 1 records no transform, but the operation is still
        // reported complete.
        if (!errorPending() && (viewXFactor() != 1.0f || viewYFactor() != 1.0f))
            _noteTransformComplete();
    }
    setEditor(nullptr);
    *is_op_completed_ptr = TRUE;
    shiftFlag = FALSE;
    keepInside = FALSE;
    // Undoes the handle's mode set at the press, so the next use is proportional again.
    if (proportionalMark)
        TRANSFORM_OP::setConstraintMode(TRANSFORM_CONSTRAINT_BOTH);
}

Boolean SCALE_OP::_parametersSound()
{
    return TRANSFORM_OP::_parametersSound() && std::isfinite(viewXFactor()) && std::isfinite(viewYFactor()) ? TRUE : FALSE;
}
