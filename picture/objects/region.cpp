/*
 * Builds, loads, copies, animates and transforms a region while keeping its stored record and its
 * working state in step. The central path is rescaleSoftness, which derives the working softness
 * by comparing the outline's box with the stored reference box, followed by updateAffectedBBox,
 * which grows the outline's box by that softness. Both read the outline as it stands, so the
 * outline has to change before they run. The parts hang in numbered reference slots that the
 * region owns. Failures go into a shared error state, which is tested between steps so that later
 * steps are skipped.
 */
#include "picture/objects/region.h"

#include <cmath>
#include <cstring>
#include <new>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_object_file.h"
#include "foundation/pers_types.h"
#include "geometry/geom_comp.h"
#include "masks/pix_map.h"
#include "picture/op_bases/bred_op.h"
#include "picture/objects/region_attachments.h"
#include "picture/objects/region_shadow.h"

namespace {

PERS_TYPE_REGISTRAR regionRegistrar(REGION_TYPE, buildPersObject<REGION>);

// Byte offsets into the stored body, so changing one changes the file format. The centre's record
// starts at 12, but its tag and padding take four bytes, which puts x at 16 and y at 20.
constexpr size_t SOFTNESS = 4;
constexpr size_t RESERVED = 8;
constexpr size_t CENTRE_X = 16;
constexpr size_t CENTRE_Y = 20;
constexpr size_t REFERENCE_BOX = 24;

// The reference box and the current box both pass through this same truncation, so an outline that
// has not changed gives size ratios of exactly 1 in rescaleSoftness.
BBOX truncBox(const FLOAT_BBOX &box)
{
    return BBOX(truncatedCoordinate(box.top), truncatedCoordinate(box.left), truncatedCoordinate(box.right),
                truncatedCoordinate(box.bottom));
}

// The order is top, left, right, bottom, with right before bottom, as in the BBOX constructor.
// putBox writes the same order, and the two must stay matched.
BBOX getBox(const unsigned char *body, size_t offset)
{
    return BBOX(getInt32(body, offset), getInt32(body, offset + 4), getInt32(body, offset + 8),
                getInt32(body, offset + 12));
}

void putBox(unsigned char *body, size_t offset, const BBOX &box)
{
    putInt32(body, offset, box.top);
    putInt32(body, offset + 4, box.left);
    putInt32(body, offset + 8, box.right);
    putInt32(body, offset + 12, box.bottom);
}

} // namespace

REGION::REGION(GEOM_COMP *outline, const ImplConstr &args) : PERS_OBJECT(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    putInt16(body, RESERVED, 1);
    BBOX empty;
    // An empty reference box goes with a stored softness of zero. setStoredSoftness replaces it
    // with the outline's real box when a softness is first stored.
    empty.makeEmpty();
    putBox(body, REFERENCE_BOX, empty);
    setRef(1, outline);
    FLOAT_BBOX box;
    viewBBox(box);
    // The centre is worked out only from a box that has an area; without one the two fields keep
    // what the body was created with.
    if (!box.isEmpty()) {
        putFloat(body, CENTRE_X, (box.left + box.right) / 2.0f);
        putFloat(body, CENTRE_Y, (box.top + box.bottom) / 2.0f);
    }
    previousAffected.makeEmpty();
    updateAffectedBBox();
}

REGION::REGION(const ImplConstr &args) : PERS_OBJECT(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    previousAffected.makeEmpty();
    // The level upgrade applies to an object that comes from a file, and it has to run before the
    // fields below are read. A body that is still shorter than REGION_BODY afterwards is left
    // alone, because the offsets used here would reach past its end.
    if (file != nullptr)
        upgradeLevel(REGION_TYPE, REGION_BODY, REGION_SLOTS);
    if (errorPending() || viewBodyBytes() < REGION_BODY)
        return;
    // This test comes before the softness is used, since both the reference box repair and the
    // rescale below take the stored value as zero or more.
    if (viewStoredSoftness() < 0) {
        reportError(ERR_DAMAGED_OBJECT, "A region's softness is negative", "REGION::REGION( )");
        return;
    }
    // An older region kept no reference box: its softness belongs to the
    // outline as it is.
    if (viewStoredSoftness() > 0 && getBox(body, REFERENCE_BOX).isEmpty()) {
        FLOAT_BBOX outline;
        viewBBox(outline);
        putBox(body, REFERENCE_BOX, truncBox(outline));
    }
    // The working softness starts at 0 from its initialiser, so a stored 0 needs no work. For a
    // reference box just taken from the outline the ratios are 1, and the working value equals the
    // stored one up to the limit of 255.
    if (viewStoredSoftness() != 0)
        rescaleSoftness();
    updateAffectedBBox();
}

REGION::~REGION()
{
    CALL_GUARD guard;
    NESTED_LEVEL cleanup;
    // An open loading pass has to end before the slots are emptied: its load shape may be the
    // outline itself, and ending it also calls the spread in slot 2.
    if (loadInitialised)
        endLoadAlphas(1);
    endLoadBorder();
    if (isUnloading() || refCount < REGION_SLOTS)
        return;
    // Slots are emptied from 5 down to 1, so the outline goes last. A slot is cleared before its
    // object is deleted, so the region does not hold a reference to a deleted object while that
    // object's destructor runs.
    for (int32_t slot = REGION_SLOTS; slot >= 1; --slot) {
        PERS_OBJECT *object = viewSlot(slot);
        setRef(slot, nullptr);
        delete object;
    }
}

// A slot beyond the stored count, or a reference that is not an object, reads as null. The typed
// viewers cast this result dynamically, so an object of the wrong class also comes out as null and
// callers need just one test.
PERS_OBJECT *REGION::viewSlot(int32_t slot) const
{
    PERS_OBJECT *object = slot <= refCount ? viewRef(slot) : nullptr;
    return isPersObjectRef(object) ? object : nullptr;
}

GEOM_COMP *REGION::viewShape() const { return dynamic_cast<GEOM_COMP *>(viewSlot(1)); }

void REGION::viewBBox(FLOAT_BBOX &box) const
{
    box = FLOAT_BBOX();
    GEOM_COMP *shape = viewShape();
    if (shape != nullptr)
        shape->viewBBox(box);
}

BRED_OP *REGION::viewShadowOp() const { return dynamic_cast<BRED_OP *>(viewSlot(3)); }

int32_t REGION::viewStoredSoftness() const { return getInt32(body, SOFTNESS); }

// Changes the working value alone. A later rescaleSoftness works from the stored softness again
// and overwrites what is set here.
void REGION::setSoftness(int32_t value)
{
    softness = value < 0 ? 0 : value;
    updateAffectedBBox();
}

void REGION::setStoredSoftness(int32_t value)
{
    const int32_t stored = value >= 1 ? value : 0;
    putInt32(body, SOFTNESS, stored);
    FLOAT_BBOX outline;
    viewBBox(outline);
    // Storing a softness also moves the reference box to the outline's present size, so later
    // ratios are measured from this moment and the working softness starts out equal to the stored
    // one.
    putBox(body, REFERENCE_BOX, truncBox(outline));
    softness = stored;
    updateAffectedBBox();
}

void REGION::viewReferenceBBox(BBOX &box) const { box = getBox(body, REFERENCE_BOX); }

// Multiplies the stored softness by the smaller of the two size ratios. With a stored 20, a
// reference box of 100 by 100 and an outline now 50 by 100, the ratios are 0.5 and 1, so the
// working softness is 10. The affected box is not touched, so updateAffectedBBox has to follow.
void REGION::rescaleSoftness()
{
    FLOAT_BBOX outline;
    viewBBox(outline);
    const BBOX now = truncBox(outline);
    const BBOX reference = getBox(body, REFERENCE_BOX);
    // In 64 bits: boxes near the ends of the 32-bit range would overflow.
    const int64_t reference_width = int64_t(reference.right) - reference.left + 1;
    // Boxes include both edges, hence the + 1: 0 to 99 is 100 wide. An empty reference box gives
    // zero or less and leaves early, which also keeps the divisions below from dividing by zero.
    const int64_t reference_height = int64_t(reference.bottom) - reference.top + 1;
    if (reference_width <= 0 || reference_height <= 0) {
        softness = 0;
        return;
    }
    const double width_ratio = double(int64_t(now.right) - now.left + 1) / double(reference_width);
    const double height_ratio = double(int64_t(now.bottom) - now.top + 1) / double(reference_height);
    const double scaled = double(viewStoredSoftness()) * (width_ratio < height_ratio ? width_ratio : height_ratio);
    // Written as a negated test so that a NaN ends up at 0 along with zero and negative results.
    // Other values are cut to a whole number: 5 at a ratio of 0.5 gives 2.
    if (!(scaled > 0))
        softness = 0;
    else if (scaled >= 255)
        softness = 255;
    else
        softness = int32_t(scaled);
}

void REGION::updateAffectedBBox()
{
    FLOAT_BBOX box;
    viewBBox(box);
    // Half the softness is an integer division, so 5 grows the box by 2 on each side, and a
    // softness of 1 would add nothing.
    if (softness > 1) {
        const float half = float(softness / 2);
        box = FLOAT_BBOX(box.top - half, box.left - half, box.right + half, box.bottom + half);
    }
    // The old box moves to previousAffected only when the box really changes. Repeated calls with
    // the same outline and softness therefore do not lose the earlier box.
    if (!(box == affected)) {
        previousAffected = truncBox(affected);
        affected = box;
    }
    // When there is no earlier area to report, the current one stands in for it.
    if (previousAffected.isEmpty())
        previousAffected = truncBox(affected);
}

void REGION::viewAffectedBBox(const BBOX &in, BBOX &out)
{
    // Refreshes the members as well, so this call can change what viewPreviousAffectedBBox
    // returns.
    updateAffectedBBox();
    out = in;
    if (softness > 1) {
        // The sums are made in 64 bits and held to the 32-bit range, so a box already at an end of
        // that range stays there instead of wrapping round. Softness 7 moves the edges out by 3.
        const int64_t half = softness / 2;
        auto saturate = [](int64_t v) { return int32_t(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v); };
        out = BBOX(saturate(out.top - half), saturate(out.left - half), saturate(out.right + half),
                   saturate(out.bottom + half));
    }
}

// Copies the outline first, then finds or makes the region copy, then copies the parts onto it.
// The caller's pointer stays null until the whole copy has succeeded.
void REGION::duplicate(OP_RASTER_MGR *mgr, REGION **copy_ptr)
{
    CALL_GUARD guard;
    const char where[] = "REGION::duplicate( OP_RASTER_MGR *, REGION ** )";
    *copy_ptr = nullptr;
    GEOM_COMP *outline = viewShape();
    GEOM_COMP *outline_copy = nullptr;
    Boolean outline_is_new = TRUE;
    if (outline != nullptr) {
        // A bit-mask outline keeps its rows with the given manager.
        if (PIX_MAP *map = dynamic_cast<PIX_MAP *>(outline))
            map->duplicate(&outline_copy, mgr, &outline_is_new);
        else
            outline->duplicate(&outline_copy);
        if (errorPending())
            return;
    }
    // In a duplication pass a region copied before is that copy.
    REGION *copy = nullptr;
    // Records who owns what on failure: a region made by this call is deleted, while one found
    // from earlier in the pass is left in place.
    bool made_here = false;
    PERS_OBJECT *earlier = nullptr;
    if (viewEarlierCopy(objectId, mgr, &earlier, where)) {
        copy = dynamic_cast<REGION *>(earlier);
        if (copy == nullptr)
            reportError(ERR_DAMAGED_OBJECT, "The copy of a region is not a region", where);
    } else if (!errorPending()) {
        copy = new (std::nothrow) REGION(outline_copy, newArgs());
        made_here = true;
        if (copy == nullptr)
            reportOutOfMemory(where);
    }
    if (!errorPending()) {
        copy->setOwnOpRasterMgr(mgr);
        _copyPartsTo(mgr, copy);
    }
    // A region found from earlier already has an outline, so a freshly made outline copy takes its
    // place and the old one is deleted. The comparison keeps the outline now in use from being
    // deleted.
    if (!errorPending() && !made_here && outline_is_new && outline_copy != nullptr) {
        GEOM_COMP *old = copy->viewShape();
        copy->setShape(outline_copy);
        if (old != outline_copy) {
            NESTED_LEVEL cleanup;
            delete old;
        }
    }
    // The copy is registered after its parts are in place, so one deleted because of an earlier
    // failure has not been entered here.
    if (!errorPending() && made_here && entityTableExists())
        addToEntityTable(objectId, copy);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        if (made_here)
            delete copy;   // with the outline copy it holds
        else if (outline_is_new)
            delete outline_copy;
        return;
    }
    *copy_ptr = copy;
}

// The spread, the shadow and the lens mask are copied and attached to the
// copy, then its softness is set from this region's.
void REGION::_copyPartsTo(OP_RASTER_MGR *mgr, REGION *copy)
{
    CALL_GUARD guard;
    PERS_OBJECT *spread_copy = nullptr;
    BRED_OP *shadow_copy = nullptr;
    PERS_OBJECT *mask_copy = nullptr;
    if (REGION_SPREAD *spread = viewOpacitySpread())
        spread->duplicateSpread(mgr, &spread_copy);
    if (!errorPending())
        if (BRED_OP *shadow = viewShadowOp())
            shadow->duplicate(mgr, &shadow_copy);
    if (!errorPending())
        if (REGION_LENS_MASK *mask = viewLensMask())
            mask->duplicateMask(mgr, &mask_copy);
    // The three parts are duplicated before a slot of the copy is touched, so on failure they can
    // be deleted and the copy keeps the parts it had.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete spread_copy;
        delete shadow_copy;
        delete mask_copy;
        return;
    }
    const struct {
        int32_t slot;
        PERS_OBJECT *part;
    } parts[] = {{2, spread_copy}, {3, shadow_copy}, {4, mask_copy}};
    for (const auto &part : parts) {
        // A part this region lacks is skipped, so the copy's slot is left as it is instead of
        // being cleared.
        if (part.part == nullptr)
            continue;
        PERS_OBJECT *old = copy->viewSlot(part.slot);
        copy->setRef(part.slot, part.part);
        // The part found may be the very object being attached, and then it must not be deleted.
        if (old != nullptr && old != part.part) {
            NESTED_LEVEL cleanup;
            delete old;
        }
    }
    // The shadow refers back to its region through its own slot 1, which has to name the copy and
    // not the region it was duplicated from.
    if (shadow_copy != nullptr)
        shadow_copy->setRef(1, copy);
    copy->setStoredSoftness(viewStoredSoftness());
    // setStoredSoftness has just taken the copy's present outline as reference, so this region's
    // reference box is put back and the softness worked out again. For a softness of 20 stored at
    // width 100 with the outline now half that size, the working value goes from 20 back to 10.
    putBox(copy->body, REFERENCE_BOX, getBox(body, REFERENCE_BOX));
    if (copy->viewStoredSoftness() != 0)
        copy->rescaleSoftness();
    // Needed a second time, because the box made within setStoredSoftness used the unscaled
    // softness.
    copy->updateAffectedBBox();
    putInt16(copy->body, RESERVED, int16_t(getInt16(body, RESERVED)));
}

// ---------------------------------------------------------------------------
// Interpolation

Boolean REGION::interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction)
{
    CALL_GUARD guard;
    const char where[] = "REGION::interpolate( PERS_OBJECT_FILE *, PERS_OBJECT_FILE *, float )";
    // The two states are looked up by object id, so a region without an id cannot be interpolated.
    if (from == nullptr || to == nullptr || objectId < 0) {
        reportInvalidInvocation(where);
        return FALSE;
    }
    PERS_OBJECT *first = nullptr, *second = nullptr;
    from->viewObject(objectId, &first);
    if (!errorPending())
        to->viewObject(objectId, &second);
    if (errorPending())
        return FALSE;
    REGION *start = dynamic_cast<REGION *>(first);
    REGION *end = dynamic_cast<REGION *>(second);
    if (start == nullptr || end == nullptr) {
        reportError(ERR_DAMAGED_OBJECT, "An animation state of a region is not a region", where);
        return FALSE;
    }
    Boolean changed = FALSE;
    // A NaN or infinite fraction counts as 0 for the softness and the outline, which gives the
    // softness of the first state.
    const float t = std::isfinite(fraction) ? fraction : 0.0f;
    const int32_t a = start->viewStoredSoftness(), b = end->viewStoredSoftness();
    if (a != b) {
        const double step = std::trunc(double(int64_t(b) - a) * double(t) + 0.5);
        const double value = double(a) + step;
        // Written straight into the body, because setStoredSoftness would also move the reference
        // box, and the rescale below has to measure against the existing one. The value is held
        // between 0 and INT32_MAX.
        putInt32(body, SOFTNESS, value < 0 ? 0 : value > INT32_MAX ? INT32_MAX : int32_t(value));
        changed = TRUE;
    }
    // The outline goes to its in-between shape first: the softness rescale
    // and the affected box below are worked from it.
    if (GEOM_COMP *outline = viewShape())
        if (outline->viewRecordedTransform(from, to, t))
            changed = TRUE;
    if (errorPending())
        return FALSE;
    rescaleSoftness();
    if (BRED_OP *shadow = viewShadowOp())
        if (shadow->interpolate(from, to, fraction))
            changed = TRUE;
    if (REGION_SPREAD *spread = viewOpacitySpread(); spread != nullptr && !errorPending())
        if (spread->interpolateSpread(from, to, fraction))
            changed = TRUE;
    if (changed && !errorPending())
        updateAffectedBBox();
    return changed;
}

// ---------------------------------------------------------------------------
// Transforms

void REGION::transformAttributes(const REGION_TRANSFORM &transform)
{
    CALL_GUARD guard;
    // These are the kinds that make the softness follow the outline's size. Moving, rotating,
    // flipping and shearing keep the working softness as it is.
    const bool rescales = transform.kind == REGION_TRANSFORM::SCALE || transform.kind == REGION_TRANSFORM::BILINEAR ||
                          transform.kind == REGION_TRANSFORM::PERSPECTIVE;
    if (rescales && viewStoredSoftness() != 0)
        rescaleSoftness();
    updateAffectedBBox();
    if (REGION_SPREAD *spread = viewOpacitySpread()) {
        // Only a text outline carries an anchor pair; no such outline is
        // built here, so every outline hands (0, 0).
        spread->setAnchorPair(0, 0);
        spread->transformSpread(transform);
        // The nested level lets the anchor pair be reset even when transformSpread has left an
        // error pending.
        NESTED_LEVEL restore;
        spread->setAnchorPair(-1, -1);
    }
    if (errorPending())
        return;
    // A text laid on a bit-mask outline cannot follow the transform.
    GEOM_COMP *outline = viewShape();
    if (transform.kind != REGION_TRANSFORM::MOVE && outline != nullptr &&
        dynamic_cast<PIX_MAP *>(outline) != nullptr) {
        PERS_OBJECT *text = viewSlot(5);
        setRef(5, nullptr);
        NESTED_LEVEL cleanup;
        delete text;
    }
    // The shadow's distance and softness follow the outline's size.
    if (auto *shadow = dynamic_cast<REGION_SHADOW *>(viewShadowOp()); shadow != nullptr && !errorPending()) {
        shadow->setLastChange(int16_t(transform.kind));
        shadow->fitToShape(outline);
    }
}

// This and the following methods pack their arguments into a REGION_TRANSFORM, with the meaning of
// values[] set by the kind. None of them touches the outline; the WithOutline forms below do that
// first.
void REGION::moveBy(const FLOAT_POINT &delta)
{
    REGION_TRANSFORM t;
    t.kind = REGION_TRANSFORM::MOVE;
    t.values[0] = delta.x;
    t.values[1] = delta.y;
    transformAttributes(t);
}

// The delta passes through float, which holds whole numbers exactly up to 16777216.
void REGION::moveBy(const LONG_POINT &delta) { moveBy(FLOAT_POINT(float(delta.x), float(delta.y))); }

void REGION::scale(float x_factor, float y_factor, const FLOAT_POINT &anchor)
{
    REGION_TRANSFORM t;
    t.kind = REGION_TRANSFORM::SCALE;
    t.values[0] = x_factor;
    t.values[1] = y_factor;
    t.anchor = anchor;
    transformAttributes(t);
}

void REGION::rotate(float angle, const FLOAT_POINT &anchor)
{
    REGION_TRANSFORM t;
    t.kind = REGION_TRANSFORM::ROTATE;
    t.values[0] = angle;
    t.anchor = anchor;
    transformAttributes(t);
}

void REGION::flip(float angle, const FLOAT_POINT &anchor)
{
    REGION_TRANSFORM t;
    t.kind = REGION_TRANSFORM::FLIP;
    t.values[0] = angle;
    t.anchor = anchor;
    transformAttributes(t);
}

void REGION::shear(float x_factor, float y_factor, const FLOAT_POINT &anchor)
{
    REGION_TRANSFORM t;
    t.kind = REGION_TRANSFORM::SHEAR;
    t.values[0] = x_factor;
    t.values[1] = y_factor;
    t.anchor = anchor;
    transformAttributes(t);
}

void REGION::bilinear(float a, float b, float c, float d)
{
    REGION_TRANSFORM t;
    t.kind = REGION_TRANSFORM::BILINEAR;
    t.values[0] = a;
    t.values[1] = b;
    t.values[2] = c;
    t.values[3] = d;
    transformAttributes(t);
}

void REGION::perspective(float value)
{
    REGION_TRANSFORM t;
    t.kind = REGION_TRANSFORM::PERSPECTIVE;
    t.values[0] = value;
    transformAttributes(t);
}

// The outline moves before moveBy runs, because moveBy works the affected box out from it. An
// error in one step skips the steps after it.
void REGION::moveWithOutline(const FLOAT_POINT &delta)
{
    CALL_GUARD guard;
    if (GEOM_COMP *shape = viewShape())
        shape->moveBy(delta);
    if (REGION_LENS_MASK *mask = viewLensMask(); mask != nullptr && !errorPending()) {
        REGION_TRANSFORM t;
        t.kind = REGION_TRANSFORM::MOVE;
        t.values[0] = delta.x;
        t.values[1] = delta.y;
        mask->transformMask(t, nullptr);
    }
    if (!errorPending())
        moveBy(delta);
}

// The same factors and anchor go to the outline, the lens mask and the attributes so that the
// three stay aligned. The softness is rescaled in the last step, from the outline's new box.
void REGION::scaleWithOutline(float x_factor, float y_factor, const FLOAT_POINT &anchor, OP_RASTER_MGR *mgr)
{
    CALL_GUARD guard;
    if (GEOM_COMP *shape = viewShape())
        shape->scale(x_factor, y_factor, anchor);
    if (REGION_LENS_MASK *mask = viewLensMask(); mask != nullptr && !errorPending()) {
        REGION_TRANSFORM t;
        t.kind = REGION_TRANSFORM::SCALE;
        t.values[0] = x_factor;
        t.values[1] = y_factor;
        t.anchor = anchor;
        mask->transformMask(t, mgr);
    }
    if (!errorPending())
        scale(x_factor, y_factor, anchor);
}

void REGION::rotateWithOutline(float angle, const FLOAT_POINT &anchor, OP_RASTER_MGR *mgr)
{
    CALL_GUARD guard;
    if (GEOM_COMP *shape = viewShape())
        shape->rotate(angle, anchor);
    if (REGION_LENS_MASK *mask = viewLensMask(); mask != nullptr && !errorPending()) {
        REGION_TRANSFORM t;
        t.kind = REGION_TRANSFORM::ROTATE;
        t.values[0] = angle;
        t.anchor = anchor;
        mask->transformMask(t, mgr);
    }
    if (!errorPending())
        rotate(angle, anchor);
}

void REGION::flipWithOutline(float angle, const FLOAT_POINT &anchor)
{
    CALL_GUARD guard;
    if (GEOM_COMP *shape = viewShape())
        shape->flip(angle, anchor);
    if (!errorPending())
        flip(angle, anchor);
}
