/*
 * Turns the outline of an owned region into mask pixels, and carries that region along when the
 * mask is copied, transformed or deleted. Pixels come out of a bracket of calls: beginLoad
 * allocates the sample buffer and prepares the outline, loadPart fills the buffer and converts it
 * with the stored choice, and endLoad closes the outline and releases the buffer. The region is
 * reached through viewRegion, so an empty slot or an object of another kind counts as having no
 * region.
 */
#include "picture/op_masks/paste_mask.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/error_slots.h"
#include "foundation/pers_object_file.h"
#include "foundation/pers_types.h"
#include "geometry/geom_comp.h"
#include "kernels/otype.h"
#include "picture/objects/graphic.h"
#include "picture/op_masks/mask.h"
#include "picture/objects/region.h"

namespace {

PERS_TYPE_REGISTRAR pasteMaskRegistrar(PASTE_MASK_TYPE, buildPersObject<PASTE_MASK>);

const char W_PASTE_MASK_DUPLICATE[] = "PASTE_MASK::duplicate( OP_RASTER_MGR*,PASTE_MASK**)";
const char W_PASTE_MASK_BEGIN_LOAD[] = "PASTE_MASK::beginLoad( const BBOX&, long )";
const char W_PASTE_MASK_LOAD_PART[] = "PASTE_MASK::loadPart( Otype, char *, const BBOX&, const BBOX&, long )";

// The region's coverage is one byte a pixel.
constexpr Otype REGION_PIXEL_TYPE = OTYPE_MASK;


// Rounds towards minus infinity, where C++ division rounds towards zero, so that grid cells keep
// their width across the origin: floorDiv(-5, 4) is -(8 / 4) = -2, while -5 / 4 is -1. The divisor
// must be positive.
int64_t floorDiv(int64_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

} // namespace

PASTE_MASK::PASTE_MASK(OP_RASTER_MGR *mgr, REGION *region, uint8_t choice, const ImplConstr &args)
    : PERS_OBJECT(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    // Written before the region is looked at, so a mask made without a region still has its
    // choice.
    body[PASTE_MASK_CHOICE] = choice;
    if (region == nullptr)
        return;
    REGION *copy = nullptr;
    region->duplicate(mgr, &copy);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete copy;
        return;
    }
    setRef(1, copy);
}

PASTE_MASK::PASTE_MASK(const ImplConstr &args) : PERS_OBJECT(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    if (file != nullptr)
        upgradeLevel(PASTE_MASK_TYPE, PASTE_MASK_BODY, PASTE_MASK_REF_SLOTS);
    // The stored length is compared after adding 4, so 4 reaches the required 8 and 3 is refused
    // as damaged. The kind of slot 1 is tested only once the slot count is known to suffice.
    if (storedBodyLength + 4 < PASTE_MASK_BODY || refCount < PASTE_MASK_REF_SLOTS)
        reportError(ERR_DAMAGED_OBJECT, "A paste mask is too small for its kind", "PASTE_MASK::PASTE_MASK( )");
    else if (!slotHoldsKind<REGION>(this, 1))
        reportError(ERR_DAMAGED_OBJECT, "A paste mask holds an object that is not a region", "PASTE_MASK::PASTE_MASK( )");
}

PASTE_MASK::~PASTE_MASK()
{
    CALL_GUARD guard;
    if (isUnloading() || refCount < PASTE_MASK_REF_SLOTS)
        return;
    // Fetched before the slot is cleared, because viewRegion reads that slot and would find
    // nothing to delete afterwards.
    REGION *region = viewRegion();
    setRef(1, nullptr);
    NESTED_LEVEL cleanup;
    delete region;
}

REGION *PASTE_MASK::viewRegion() const
{
    PERS_OBJECT *slot = refCount >= 1 ? viewRef(1) : nullptr;
    return isPersObjectRef(slot) ? dynamic_cast<REGION *>(slot) : nullptr;
}

void PASTE_MASK::viewShape(GEOM_COMP **shape_ptr)
{
    REGION *region = viewRegion();
    *shape_ptr = region != nullptr ? region->viewShape() : nullptr;
}

void PASTE_MASK::beginLoad(const BBOX &box, int32_t step)
{
    CALL_GUARD guard;
    // When the buffer is refused the outline is not prepared either.
    if (!loadSamples.allocate(box, step, W_PASTE_MASK_BEGIN_LOAD))
        return;
    GEOM_COMP *outline = nullptr;
    viewShape(&outline);
    if (outline != nullptr)
        outline->initForLoadInterior(step);
}

void PASTE_MASK::loadPart(Otype target_type, char *target, const BBOX &box, const BBOX &, int32_t step)
{
    CALL_GUARD guard;
    if (!loadSamples.readyFor(box, step, W_PASTE_MASK_LOAD_PART))
        return;
    const int64_t across = MASK_SAMPLES::across(box, step);
    const int64_t down = MASK_SAMPLES::down(box, step);
    GEOM_COMP *outline = nullptr;
    viewShape(&outline);
    if (outline != nullptr) {
        // The outline samples the box on its own grid (the box divided by
        // the step); its rows go into the buffer's rows as far as both
        // reach, so an unaligned box never writes past the buffer.
        const int64_t grid_across = floorDiv(box.right, step) - floorDiv(box.left, step) + 1;
        const int64_t grid_down = floorDiv(box.bottom, step) - floorDiv(box.top, step) + 1;
        std::vector<char> grid;
        try {
            grid.assign(size_t(grid_across * grid_down), 0);
        } catch (const std::bad_alloc &) {
            reportOutOfMemory(W_PASTE_MASK_LOAD_PART);
            return;
        }
        outline->setInteriorBBox(box);
        if (!errorPending())
            outline->loadInterior(REGION_PIXEL_TYPE, grid.data(), box, step);
        // A failure in the outline leaves before the conversion, so the target is not written from
        // incomplete coverage.
        if (errorPending())
            return;
        // An unaligned box can touch one more grid cell than it has samples: left 3, right 10 and
        // step 4 give (10 - 3 + 4) / 4 = 2 samples but cells 0 to 2, so 2 of 3 columns are copied.
        // The row strides differ too, 2 bytes in the buffer against 3 in the grid.
        const int64_t cols = std::min(across, grid_across);
        for (int64_t r = 0; r < std::min(down, grid_down); ++r)
            std::memcpy(loadSamples.data + r * across, grid.data() + r * grid_across, size_t(cols));
    }
    convertMaskSamples(loadSamples.data, across * down, target_type, target, viewChoice() != 0, W_PASTE_MASK_LOAD_PART);
}

void PASTE_MASK::endLoad()
{
    CALL_GUARD guard;
    // A null buffer means no load is open, so the outline is not told to end one.
    if (loadSamples.data != nullptr) {
        GEOM_COMP *outline = nullptr;
        viewShape(&outline);
        if (outline != nullptr)
            outline->endLoadInterior();
    }
    loadSamples.release();
}

void PASTE_MASK::resizeBy(float x_factor, float y_factor, const FLOAT_POINT &anchor, OP_RASTER_MGR *mgr)
{
    if (REGION *region = viewRegion())
        region->scaleWithOutline(x_factor, y_factor, anchor, mgr);
}

void PASTE_MASK::rotate(float angle, const FLOAT_POINT &anchor, OP_RASTER_MGR *mgr)
{
    if (REGION *region = viewRegion())
        region->rotateWithOutline(angle, anchor, mgr);
}

void PASTE_MASK::moveBy(const FLOAT_POINT &delta)
{
    if (REGION *region = viewRegion())
        region->moveWithOutline(delta);
}

void PASTE_MASK::duplicate(OP_RASTER_MGR *mgr, PASTE_MASK **copy_ptr, Boolean *is_new_ptr)
{
    CALL_GUARD guard;
    *copy_ptr = nullptr;
    // A copy made earlier in this pass stays the copy and takes this mask's
    // choice and region (the pass's copy of it, filled again).
    PASTE_MASK *earlier = nullptr;
    if (earlierCopy<PASTE_MASK>(objectId, mgr, &earlier, is_new_ptr, W_PASTE_MASK_DUPLICATE)) {
        REGION *region_copy = nullptr;
        if (REGION *region = viewRegion())
            region->duplicate(mgr, &region_copy);
        if (errorPending())
            return;
        earlier->body[PASTE_MASK_CHOICE] = viewChoice();
        // The slot is rewritten only when the region differs from the one the earlier copy holds.
        // If this mask has no region, region_copy is still null and the earlier copy's slot is
        // emptied.
        if (region_copy != earlier->viewRegion())
            earlier->setRef(1, region_copy);
        *copy_ptr = earlier;
        return;
    }
    // The lookup can also come back false with an error pending, and then no new copy may be made.
    if (errorPending())
        return;
    PASTE_MASK *copy = new (std::nothrow) PASTE_MASK(mgr, viewRegion(), viewChoice(), newArgs());
    if (copy == nullptr) {
        reportOutOfMemory(W_PASTE_MASK_DUPLICATE);
        return;
    }
    copy->setOwnOpRasterMgr(mgr);
    handOverCopy(objectId, copy, copy_ptr, is_new_ptr);
}

Boolean PASTE_MASK::interpolate(PERS_OBJECT_FILE *file_a, PERS_OBJECT_FILE *file_b, float fraction)
{
    CALL_GUARD guard;
    // The counterpart is looked up under this mask's own object id, so a mask without an id
    // (negative) has none.
    if (file_b == nullptr || objectId < 0 || viewRegion() == nullptr || !file_b->isObjectPresent(objectId))
        return FALSE;
    PERS_OBJECT *object = nullptr;
    file_b->viewObject(objectId, &object);
    if (errorPending())
        return FALSE;
    PASTE_MASK *other = dynamic_cast<PASTE_MASK *>(object);
    // The choice selects a routine and has no value in between, so masks that differ in it are not
    // interpolated.
    if (other == nullptr || other->viewChoice() != viewChoice())
        return FALSE;
    return interpolateRegion(viewRegion(), file_a, file_b, fraction);
}
