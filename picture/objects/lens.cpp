/*
 * Implements a graphic made of a region and recorded ops, and keeps the two in step when it is
 * moved, transformed or copied. A move shifts the region's shape and then the ops, while scaling
 * and turning go to the region's lens mask first, when it has one, and then to the ops. Shear,
 * flip and perspective reach the ops alone. Duplication copies the region, the flag and the ops,
 * or refills a copy already made in the same pass. A step that leaves an error pending keeps the
 * later steps from running.
 */
#include "picture/objects/lens.h"

#include <new>

#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "geometry/geom_comp.h"
#include "picture/op_bases/attenuator.h"
#include "picture/op_bases/bred_op.h"
#include "picture/objects/region.h"
#include "picture/objects/region_attachments.h"

namespace {

PERS_TYPE_REGISTRAR lensRegistrar(LENS_TYPE, buildPersObject<LENS>);

const char WHERE_LENS_DUPLICATE[] = "LENS::duplicate( OP_RASTER_MGR *, GRAPHIC ** )";

// The raster manager of the picture being edited, for the lens mask's
// resampled stores; null without one.
OP_RASTER_MGR *currentPictureMgr()
{
    ATTENUATOR_HOST *host = ATTENUATOR_HOST::current();
    return host != nullptr && host->hasCurrentPicture() ? host->viewOpRasterMgr() : nullptr;
}

// A float as whole pixels towards zero, clamped to the 32-bit range.
int32_t wholePixels(float value)
{
    // NaN is the one value unequal to itself. It fails both range tests below, so without this
    // line it would reach the integer cast, whose result is then undefined.
    if (!(value == value))
        return 0;
    // The constant rounds up to 2147483648 as a float, so whatever passes this test and the next
    // fits the cast: 3.7 gives 3, -3.7 gives -3, and 3e9 stops here at INT32_MAX.
    if (value >= 2147483647.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return int32_t(value);
}

} // namespace

LENS::LENS(REGION *region, const ImplConstr &args) : GRAPHIC(region, args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    showSolidBand();
}

LENS::LENS(const ImplConstr &args) : GRAPHIC(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    if (file != nullptr)
        upgradeLevel(LENS_TYPE, LENS_BODY, LENS_REF_SLOTS);
    // Four missing bytes are allowed, which admits the 92-byte body: 92 + 4 is not below 96. A
    // body of 91 bytes is reported and the lens marked broken.
    if (storedBodyLength + 4 < LENS_BODY) {
        reportError(ERR_DAMAGED_OBJECT, "A lens is too small for its kind", "LENS::LENS( )");
        markBroken();
    }
}

LENS::~LENS() = default;

// The outline of a lens shows with the solid pen (a selection's with the
// dashed one).
void LENS::showSolidBand()
{
    GEOM_COMP *shape = nullptr;
    REGION *region = viewRegion();
    if (region != nullptr)
        shape = region->viewShape();
    if (shape != nullptr)
        shape->setSolidBand(TRUE);
}

void LENS::clearTransformStart()
{
    forEachOp([](BRED_OP *op) {
        op->clearTransformStart();
        return true;
    });
}

void LENS::viewShape(GEOM_COMP **shape_ptr)
{
    REGION *region = viewRegion();
    *shape_ptr = region != nullptr ? region->viewShape() : nullptr;
}

void LENS::viewMaskShape(GEOM_COMP **shape_ptr)
{
    *shape_ptr = nullptr;
    if (REGION_LENS_MASK *mask = regionLensMask(viewRegion()))
        *shape_ptr = mask->viewMaskShape();
}

void LENS::moveMasksBy(const FLOAT_POINT &delta)
{
    const int32_t x = wholePixels(delta.x);
    const int32_t y = wholePixels(delta.y);
    forEachOp([&](BRED_OP *op) {
        // Returning true only passes over this op, and the walk goes on to the next one.
        if (!op->usesAttenuator() || op->viewSelectionMark() == 0)
            return true;
        ATTENUATOR *mask = op->attenuatorPtr();
        if (mask != nullptr && mask->viewAttenuatorKind() == ATTENUATOR_KIND_MASK)
            op->moveMaskBy(x, y);
        return !errorPending();
    });
    invalidateBoxes();
}

void LENS::setMaskPoint(const FLOAT_POINT &point)
{
    if (REGION_LENS_MASK *mask = regionLensMask(viewRegion()))
        mask->moveMaskTo(point);
}

void LENS::viewShadowOp(BRED_OP **op_ptr)
{
    REGION *region = viewRegion();
    *op_ptr = region != nullptr ? region->viewShadowOp() : nullptr;
}

void LENS::viewRegionFloatBBox(FLOAT_BBOX &box) const
{
    // Reset first, so that a lens without a region does not leave the caller's old box in place.
    box = FLOAT_BBOX();
    REGION *region = viewRegion();
    if (region != nullptr)
        region->viewBBox(box);
}

void LENS::invalidateCacheFor(REGION *region)
{
    if (region != nullptr && region == viewRegion())
        invalidateBoxes();
}

void LENS::invalidateOps()
{
    forEachOp([](BRED_OP *op) {
        op->invalidate();
        return true;
    });
}

void LENS::moveBy(const FLOAT_POINT &delta)
{
    CALL_GUARD guard;
    GEOM_COMP *shape = nullptr;
    viewShape(&shape);
    if (shape != nullptr)
        shape->moveBy(delta);
    // The ops follow only a shape that moved without an error.
    if (errorPending())
        return;
    moveOpsBy(delta);
}

void LENS::duplicate(OP_RASTER_MGR *mgr, GRAPHIC **copy_ptr, Boolean *is_new_ptr)
{
    CALL_GUARD guard;
    *copy_ptr = nullptr;
    // A copy made earlier in this pass is the copy: it stays the one object
    // and takes this lens's present state (an animation's next key frame
    // may have moved the lens or changed its ops).
    PERS_OBJECT *earlier = nullptr;
    // The table is keyed by this lens's object id. A miss falls through to making a new copy, but
    // only after the check for an error raised by the lookup itself.
    if (viewEarlierCopy(objectId, mgr, &earlier, WHERE_LENS_DUPLICATE)) {
        LENS *copy = dynamic_cast<LENS *>(earlier);
        if (copy == nullptr) {
            reportError(ERR_DAMAGED_OBJECT, "The copy of a lens is not a lens", WHERE_LENS_DUPLICATE);
            return;
        }
        copy->setLensFlag(viewLensFlag());
        refillEarlierCopy(mgr, copy);
        if (errorPending())
            return;
        if (is_new_ptr != nullptr)
            *is_new_ptr = FALSE;
        *copy_ptr = copy;
        return;
    }
    if (errorPending())
        return;

    REGION *region_copy = nullptr;
    REGION *region = viewRegion();
    if (region != nullptr) {
        region->duplicate(mgr, &region_copy);
        if (errorPending())
            return;
    }
    // The region is copied before the lens because the constructor takes it. A lens without a
    // region passes null here.
    LENS *copy = new (std::nothrow) LENS(region_copy, newArgs());
    if (copy == nullptr) {
        reportOutOfMemory(WHERE_LENS_DUPLICATE);
        NESTED_LEVEL cleanup;
        delete region_copy;
        return;
    }
    // The table learns of the copy only once it is whole, so that it never
    // names a copy deleted after a failure.  A graphic does not own its
    // region: the region copy goes separately.
    if (!errorPending()) {
        copy->setOwnOpRasterMgr(mgr);
        copy->setLensFlag(viewLensFlag());
        copyOpsTo(mgr, copy);
    }
    // Later calls in the same pass find the copy through this entry and refill it instead of
    // making a second one.
    if (!errorPending() && entityTableExists())
        addToEntityTable(objectId, copy);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete copy;
        delete region_copy;
        return;
    }
    if (is_new_ptr != nullptr)
        *is_new_ptr = TRUE;
    *copy_ptr = copy;
}

// The lens mask goes first; a lens without one is scaled and turned
// through its ops alone.
void LENS::scale(float x_factor, float y_factor, const FLOAT_POINT &anchor)
{
    CALL_GUARD guard;
    if (REGION_LENS_MASK *mask = regionLensMask(viewRegion())) {
        REGION_TRANSFORM transform;
        transform.kind = REGION_TRANSFORM::SCALE;
        transform.values[0] = x_factor;
        transform.values[1] = y_factor;
        transform.anchor = anchor;
        mask->transformMask(transform, currentPictureMgr());
        // A failed mask step returns before the ops are touched, so they keep their old scale.
        if (errorPending())
            return;
    }
    scaleOps(x_factor, y_factor, anchor);
}

void LENS::shear(float x_factor, float y_factor, const FLOAT_POINT &anchor)
{
    forEachOp([&](BRED_OP *op) {
        op->shear(x_factor, y_factor, anchor);
        return !errorPending();
    });
    // Reached after a failure too: ops ahead of the failing one have already been sheared, so the
    // old boxes no longer hold.
    invalidateBoxes();
}

void LENS::rotate(float angle, const FLOAT_POINT &anchor)
{
    CALL_GUARD guard;
    if (REGION_LENS_MASK *mask = regionLensMask(viewRegion())) {
        REGION_TRANSFORM transform;
        transform.kind = REGION_TRANSFORM::ROTATE;
        transform.values[0] = angle;
        transform.anchor = anchor;
        mask->transformMask(transform, currentPictureMgr());
        if (errorPending())
            return;
    }
    // The ops take the opposite sign from the mask: rotate(30, anchor) passes 30 to the mask and
    // -30 to each op, about the same anchor.
    forEachOp([&](BRED_OP *op) {
        op->rotate(-angle, anchor);
        return !errorPending();
    });
    invalidateBoxes();
}

void LENS::flip(float angle, const FLOAT_POINT &anchor)
{
    forEachOp([&](BRED_OP *op) {
        op->flip(-angle, anchor);
        return !errorPending();
    });
    invalidateBoxes();
}

void LENS::perspective(const float matrix[3][3])
{
    forEachOp([&](BRED_OP *op) {
        op->perspective(matrix);
        return !errorPending();
    });
    invalidateBoxes();
}
