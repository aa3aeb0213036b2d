/*
 * Holds a lens's mask in one of two forms, a paste mask in reference slot 2 or a gray mask in slot
 * 3, and passes shape queries, transforms, copying and sample loading on to whichever is present.
 * The setters empty both slots before filling one, so most methods try the paste mask first and
 * the gray mask otherwise. Loading starts with beginLoad, goes through loadPart and finishes with
 * endLoad. The region's calls use the same loading path with a remembered step. Failures stay
 * pending in the error slots, which is why steps that depend on earlier ones test errorPending
 * first.
 */
#include "picture/op_masks/lens_mask.h"

#include "kernels/otype.h"

#include <cmath>
#include <new>

#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "geometry/geom_comp.h"
#include "picture/op_masks/mask.h"
#include "picture/op_masks/paste_mask.h"
#include "pixels/pix_store.h"

namespace {

PERS_TYPE_REGISTRAR lensMaskRegistrar(LENS_MASK_TYPE, buildPersObject<LENS_MASK>);

const char W_DUPLICATE[] = "LENS_MASK::duplicate(OP_RASTER_MGR*, LENS_MASK**)";
const char W_SET_GRAY[] = "LENS_MASK::setGrayMask( OP_RASTER_MGR *, PIX_STORE *, const FLOAT_POINT& )";
const char W_LOAD_PART[] = "LENS_MASK::loadPart( Otype, char *, const BBOX&, const BBOX&, long )";

// A float as whole pixels towards zero; NaN and values past the 32-bit
// range are refused by the caller.
bool wholePixels(float value, int32_t *out)
{
    // The upper bound is excluded because 2147483648 is one past the largest int32_t, while the
    // lower bound itself still fits. The test must precede the cast, since converting an
    // out-of-range float is undefined in C++. For example 3.9 gives 3 and -3.9 gives -3; a refused
    // value leaves the output untouched.
    if (!std::isfinite(value) || value >= 2147483648.0f || value < -2147483648.0f)
        return false;
    *out = int32_t(value);
    return true;
}

} // namespace

LENS_MASK::LENS_MASK(const ImplConstr &args) : INT_OBJECT(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    if (file != nullptr)
        upgradeLevel(LENS_MASK_TYPE, LENS_MASK_BODY, LENS_MASK_REF_SLOTS);
    // The body constants count from the start of the buffer, including its reserved first word,
    // hence the 4 added to the stored length.
    if (storedBodyLength + 4 < LENS_MASK_BODY || refCount < LENS_MASK_REF_SLOTS) {
        reportError(ERR_DAMAGED_OBJECT, "A lens mask is too small for its kind", "LENS_MASK::LENS_MASK( )");
        // The base constructor has already entered the object in the live set, so a failure at
        // this level has to take it out again, or isLive would still accept it.
        markBroken();
        return;
    }
    // The slots were loaded with the object: another kind there is damage.
    if (!slotHoldsKind<PASTE_MASK>(this, 2) || !slotHoldsKind<ATTENUATOR>(this, 3)) {
        reportError(ERR_DAMAGED_OBJECT, "A lens mask holds an object that is not a mask", "LENS_MASK::LENS_MASK( )");
        markBroken();
    }
}

LENS_MASK::~LENS_MASK()
{
    CALL_GUARD guard;
    // An object refused for having too few slots still reaches this destructor, so the count is
    // tested before slots 2 and 3 are used.
    if (isUnloading() || refCount < LENS_MASK_REF_SLOTS)
        return;
    NESTED_LEVEL cleanup;
    clearMasks();
}

// Null when the slot does not exist, is empty or holds another kind of object, so callers need
// only one test.
PASTE_MASK *LENS_MASK::viewPasteMask() const
{
    PERS_OBJECT *slot = refCount >= 2 ? viewRef(2) : nullptr;
    return isPersObjectRef(slot) ? dynamic_cast<PASTE_MASK *>(slot) : nullptr;
}

ATTENUATOR *LENS_MASK::viewGrayMask() const
{
    PERS_OBJECT *slot = refCount >= 3 ? viewRef(3) : nullptr;
    return isPersObjectRef(slot) ? dynamic_cast<ATTENUATOR *>(slot) : nullptr;
}

// Narrower than viewGrayMask: setMask accepts any ATTENUATOR, and one that is not a MASK gives
// null here. Transforms and loading then do nothing for it, though its shape can still be viewed
// and it is still duplicated.
MASK *LENS_MASK::viewMask() const { return dynamic_cast<MASK *>(viewGrayMask()); }

Boolean LENS_MASK::isSkipped() const { return (viewStateWord() & INT_OBJECT_SKIP_MARK) != 0; }

void LENS_MASK::clearMasks()
{
    CALL_GUARD guard;
    if (refCount < LENS_MASK_REF_SLOTS)
        return;
    PASTE_MASK *paste = viewPasteMask();
    ATTENUATOR *gray = viewGrayMask();
    // Both pointers were fetched beforehand, so the slots can be emptied first and never refer to
    // a mask that is being deleted.
    setRef(2, nullptr);
    setRef(3, nullptr);
    NESTED_LEVEL cleanup;
    delete paste;
    delete gray;
}

void LENS_MASK::viewShape(GEOM_COMP **shape_ptr)
{
    *shape_ptr = nullptr;
    if (PASTE_MASK *paste = viewPasteMask())
        paste->viewShape(shape_ptr);
    else if (ATTENUATOR *gray = viewGrayMask())
        gray->viewShape(shape_ptr);
}

void LENS_MASK::takeShapeBox()
{
    GEOM_COMP *shape = nullptr;
    viewShape(&shape);
    // A failed shape query keeps the previous box; a mask without a shape resets it to the default
    // box.
    if (errorPending())
        return;
    maskBox = BBOX();
    if (shape != nullptr)
        shape->viewBBox(maskBox);
}

// The old masks go before the new one is built, so a failure leaves no mask at all rather than the
// former one.
void LENS_MASK::setPasteMask(OP_RASTER_MGR *mgr, REGION *region, uint8_t value)
{
    CALL_GUARD guard;
    clearMasks();
    if (errorPending())
        return;
    auto *paste = new (std::nothrow) PASTE_MASK(mgr, region, value, PASTE_MASK::newArgs());
    if (paste == nullptr) {
        reportOutOfMemory("LENS_MASK::setPasteMask( OP_RASTER_MGR *, REGION *, char )");
        return;
    }
    // A constructor cannot return a failure, so the error slots are asked before the mask goes
    // into slot 2.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete paste;
        return;
    }
    setRef(2, paste);
    takeShapeBox();
}

void LENS_MASK::setGrayMask(OP_RASTER_MGR *mgr, PIX_STORE *store, const FLOAT_POINT &offset)
{
    CALL_GUARD guard;
    clearMasks();
    if (errorPending())
        return;
    int32_t x = 0, y = 0;
    if (store == nullptr || !wholePixels(offset.x, &x) || !wholePixels(offset.y, &y)) {
        reportInvalidInvocation(W_SET_GRAY);
        return;
    }
    BBOX box;
    store->viewBBox(box);
    auto *mask = new (std::nothrow) MASK(MASK::newArgs());
    if (mask == nullptr) {
        reportOutOfMemory(W_SET_GRAY);
        return;
    }
    if (!errorPending()) {
        // The mask enters its slot before it is filled, which is why the failure branch below must
        // empty slot 3 before deleting it.
        setRef(3, mask);
        store->open(FALSE);
        if (!errorPending()) {
            mask->create(store, box, LONG_POINT(x, y), mgr);
            // Closed whether the mask was made or not.
            NESTED_LEVEL close_level;
            store->close(FALSE);
        }
    }
    if (!errorPending()) {
        // The mask is given a zoom factor only when a picture is current and the factor is at
        // least 2; otherwise it keeps the one it was created with.
        ATTENUATOR_HOST *host = ATTENUATOR_HOST::current();
        if (host != nullptr && host->hasCurrentPicture() && host->viewFastZoomFactor() >= 2)
            mask->setZoomFactor(host->viewFastZoomFactor());
    }
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        setRef(3, nullptr);
        delete mask;
        return;
    }
    maskBox = box;
}

// Takes over the caller's mask and nulls the caller's pointer, as clearMasks will later delete the
// object. A null argument, or a pointer to null, just removes the present mask and resets the box.
void LENS_MASK::setMask(ATTENUATOR **mask_ptr)
{
    CALL_GUARD guard;
    ATTENUATOR *mask = mask_ptr != nullptr ? *mask_ptr : nullptr;
    if (mask_ptr != nullptr)
        *mask_ptr = nullptr;
    clearMasks();
    maskBox = BBOX();
    if (mask == nullptr)
        return;
    setRef(3, mask);
    takeShapeBox();
}

void LENS_MASK::duplicate(OP_RASTER_MGR *mgr, LENS_MASK **copy_ptr, Boolean *is_new_ptr)
{
    CALL_GUARD guard;
    *copy_ptr = nullptr;
    // A copy made earlier in this pass stays the copy and takes this mask's
    // present state: the copy of its mask, filled again in its turn.
    LENS_MASK *earlier = nullptr;
    if (earlierCopy<LENS_MASK>(objectId, mgr, &earlier, is_new_ptr, W_DUPLICATE)) {
        fillCopy(mgr, earlier);
        if (!errorPending())
            *copy_ptr = earlier;
        return;
    }
    // A FALSE answer from earlierCopy can also mean that the lookup failed, so a new copy is made
    // only when no error is pending.
    if (errorPending())
        return;
    LENS_MASK *copy = new (std::nothrow) LENS_MASK(newArgs());
    if (copy == nullptr) {
        reportOutOfMemory(W_DUPLICATE);
        return;
    }
    copy->setOwnOpRasterMgr(mgr);
    // A mask copy the pass made earlier belongs to the pass's table: a
    // failure takes it out of this copy before the copy goes.
    const int32_t shared_slot = fillCopy(mgr, copy);
    // Without this the copy's destructor would delete the shared mask through clearMasks.
    if (errorPending() && shared_slot != 0)
        copy->setRef(shared_slot, nullptr);
    handOverCopy(objectId, copy, copy_ptr, is_new_ptr);
}

// Returns the slot of a mask copy that already existed in this pass, or 0 when the mask copy is
// new or there is none. A gray mask copied earlier, for instance, comes back with mask_is_new
// FALSE and gives 3.
int32_t LENS_MASK::fillCopy(OP_RASTER_MGR *mgr, LENS_MASK *copy)
{
    CALL_GUARD guard;
    Boolean mask_is_new = TRUE;
    PASTE_MASK *paste_copy = nullptr;
    ATTENUATOR *gray_copy = nullptr;
    if (PASTE_MASK *paste = viewPasteMask())
        paste->duplicate(mgr, &paste_copy, &mask_is_new);
    else if (ATTENUATOR *gray = viewGrayMask())
        gray->duplicate(mgr, &gray_copy, &mask_is_new);
    // A copy filled again drops the kind of mask this state has not; the
    // mask it held stays with the snapshots that show it.
    copy->setRef(2, paste_copy);
    copy->setRef(3, gray_copy);
    copy->maskBox = maskBox;
    if (mask_is_new)
        return 0;
    return paste_copy != nullptr ? 2 : gray_copy != nullptr ? 3 : 0;
}

void LENS_MASK::scale(float x_factor, float y_factor, const FLOAT_POINT &anchor, OP_RASTER_MGR *mgr)
{
    CALL_GUARD guard;
    if (PASTE_MASK *paste = viewPasteMask())
        paste->resizeBy(x_factor, y_factor, anchor, mgr);
    else if (MASK *mask = viewMask())
        mask->resizeBy(x_factor, y_factor, anchor, mgr, FALSE);
}

void LENS_MASK::rotate(float angle, const FLOAT_POINT &anchor, OP_RASTER_MGR *mgr)
{
    CALL_GUARD guard;
    if (PASTE_MASK *paste = viewPasteMask())
        paste->rotate(angle, anchor, mgr);
    else if (MASK *mask = viewMask())
        mask->rotate(angle, anchor, mgr, FALSE);
}

// A paste mask receives the delta with its fraction, a gray mask only whole pixels: (2.9, -2.9)
// moves it by (2, -2). The absence of a mask is tested before the conversion, so an unusable delta
// is then ignored without an error.
void LENS_MASK::moveBy(const FLOAT_POINT &delta)
{
    CALL_GUARD guard;
    if (PASTE_MASK *paste = viewPasteMask()) {
        paste->moveBy(delta);
        return;
    }
    MASK *mask = viewMask();
    int32_t x = 0, y = 0;
    if (mask == nullptr)
        return;
    if (!wholePixels(delta.x, &x) || !wholePixels(delta.y, &y)) {
        reportInvalidInvocation("LENS_MASK::moveBy( const FLOAT_POINT& )");
        return;
    }
    mask->moveOutlineBy(x, y, FALSE);
}

void LENS_MASK::moveMaskTo(const FLOAT_POINT &point)
{
    CALL_GUARD guard;
    int32_t x = 0, y = 0;
    // Unlike moveBy, this cuts the fraction for both kinds of mask, and reports an unusable point
    // even when there is no mask.
    if (!wholePixels(point.x, &x) || !wholePixels(point.y, &y)) {
        reportInvalidInvocation("LENS_MASK::moveMaskTo( const FLOAT_POINT& )");
        return;
    }
    if (PASTE_MASK *paste = viewPasteMask()) {
        paste->moveBy(FLOAT_POINT(float(x), float(y)));
    } else if (MASK *mask = viewMask()) {
        mask->moveOutlineBy(x, y, FALSE);
        if (!errorPending())
            takeShapeBox();
    }
}

void LENS_MASK::setZoomFactor(int32_t zoom_factor)
{
    if (MASK *mask = viewMask())
        mask->setZoomFactor(zoom_factor);
}

// The caller's pointer is nulled only when a MASK takes the shape. If it is still set afterwards,
// the shape was not taken and remains with the caller.
void LENS_MASK::setMaskShape(GEOM_COMP **shape_ptr)
{
    GEOM_COMP *shape = shape_ptr != nullptr ? *shape_ptr : nullptr;
    MASK *mask = viewMask();
    if (mask == nullptr || shape == nullptr)
        return;
    *shape_ptr = nullptr;
    mask->setOutline(shape);
}

Boolean LENS_MASK::interpolateObjects(PERS_OBJECT_FILE *file_a, PERS_OBJECT_FILE *file_b, float fraction)
{
    CALL_GUARD guard;
    Boolean changed = FALSE;
    if (PASTE_MASK *paste = viewPasteMask())
        changed = paste->interpolate(file_a, file_b, fraction);
    if (errorPending())
        return changed;
    // The call stands left of the || so that the gray mask is interpolated even when the paste
    // mask has already reported a change.
    if (MASK *mask = viewMask())
        changed = mask->interpolate(file_a, file_b, fraction) || changed;
    return changed;
}

void LENS_MASK::updateMasks()
{
    if (MASK *mask = viewMask())
        mask->applyPendingTransform();
}

void LENS_MASK::beginLoad(const BBOX &box, int32_t step)
{
    CALL_GUARD guard;
    // beginLoad, loadPart and endLoad each test the skip mark afresh, so it must not change during
    // a load; setting it midway would leave the mask's endLoad uncalled.
    if (isSkipped())
        return;
    if (PASTE_MASK *paste = viewPasteMask())
        paste->beginLoad(box, step);
    else if (MASK *mask = viewMask())
        mask->beginLoad(box, step);
}

void LENS_MASK::loadPart(Otype target_type, char *target, const BBOX &box, const BBOX &second_box, int32_t step)
{
    CALL_GUARD guard;
    if (isSkipped())
        return;
    if (PASTE_MASK *paste = viewPasteMask()) {
        paste->loadPart(target_type, target, box, second_box, step);
        return;
    }
    MASK *mask = viewMask();
    if (mask == nullptr)
        return;
    unsigned char *samples = nullptr;
    mask->loadPart(box, &samples, step);
    if (errorPending() || samples == nullptr)
        return;
    // Right and bottom are inclusive, and each axis has one sample per started step. With left 0,
    // right 9 and step 4 that is 13 / 4 = 3 columns (0, 4, 8); top 0 and bottom 4 give 2 rows, so
    // 6 samples. Widening to 64 bits first keeps the differences and the product from overflowing.
    const int64_t n = ((int64_t(box.right) - box.left + step) / step) * ((int64_t(box.bottom) - box.top + step) / step);
    convertMaskSamples(samples, n, target_type, target, TRUE, W_LOAD_PART);
}

void LENS_MASK::endLoad()
{
    CALL_GUARD guard;
    if (isSkipped())
        return;
    if (PASTE_MASK *paste = viewPasteMask())
        paste->endLoad();
    else if (MASK *mask = viewMask())
        mask->endLoad();
}

// ---------------------------------------------------------------------------
// The region's side

GEOM_COMP *LENS_MASK::viewMaskShape()
{
    GEOM_COMP *shape = nullptr;
    viewShape(&shape);
    return shape;
}

void LENS_MASK::initForLoadAlphas(const BBOX &first_tile, int32_t scale_factor)
{
    // Steps below 1 become 1 because loadPart divides by the step. The value is kept for
    // applyAlphas, which is not given one, so this call has to come first.
    regionLoadStep = scale_factor < 1 ? 1 : scale_factor;
    beginLoad(first_tile, regionLoadStep);
}

void LENS_MASK::applyAlphas(unsigned char *alphas, const BBOX &buffer_box, const BBOX &clip)
{
    // The clip travels as loadPart's second box, which is handed on only to a paste mask.
    loadPart(OTYPE_MASK, reinterpret_cast<char *>(alphas), buffer_box, clip, regionLoadStep);
}

void LENS_MASK::duplicateMask(OP_RASTER_MGR *mgr, PERS_OBJECT **copy_ptr)
{
    // A local of the exact type is needed because a PERS_OBJECT ** cannot be passed where
    // duplicate expects a LENS_MASK **.
    LENS_MASK *copy = nullptr;
    duplicate(mgr, &copy);
    *copy_ptr = copy;
}

void LENS_MASK::transformMask(const REGION_TRANSFORM &transform, OP_RASTER_MGR *mgr)
{
    // The meaning of values depends on the kind: x and y distance for a move, x and y factor for
    // scaling, and the angle alone in values[0] for a turn. The anchor is not used by a move.
    switch (transform.kind) {
    case REGION_TRANSFORM::MOVE:
        moveBy(FLOAT_POINT(transform.values[0], transform.values[1]));
        break;
    case REGION_TRANSFORM::SCALE:
        scale(transform.values[0], transform.values[1], transform.anchor, mgr);
        break;
    case REGION_TRANSFORM::ROTATE:
        rotate(transform.values[0], transform.anchor, mgr);
        break;
    default:
        // A lens mask follows moves, scaling and turns only.
        break;
    }
}
