/*
 * Makes, copies and reads a grey mask: a store of one byte a pixel whose valid area is laid at the
 * top left of an outline. Readers pick the outline and store for the current zoom, intersect the
 * mask's area with the box asked for, and give 0 outside it. Making a mask fills slot 2 and then
 * slot 1, and a duplicate goes through the same making step before it takes its own outline copy.
 * Errors are a shared pending state that the steps test before going on, and cleanup after one
 * runs inside a NESTED_LEVEL. Sampled loads run in the order beginLoad, loadPart, endLoad, with
 * one step throughout.
 */
#include "picture/op_masks/mask.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>
#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/op_raster_mgr.h"
#include "foundation/pers_object_file.h"
#include "foundation/pers_types.h"
#include "foundation/session_services.h"
#include "geometry/controlled_str.h"
#include "geometry/geom_comp.h"
#include "kernels/otype.h"
#include "kernels/routine_matrices.h"
#include "picture/render_layers/rband_layer.h"
#include "pixels/fast_raster.h"
#include "pixels/pix_vec.h"
#include "pixels/pix_vec_list.h"
#include "pixels/raster.h"
#include "pixels/raster_file.h"
#include "pixels/scratch_manager.h"
#include "pixels/tile.h"
#include "picture/op_masks/mask_steps.h"

using namespace mask_steps;

namespace {

PERS_TYPE_REGISTRAR maskRegistrar(MASK_TYPE, buildPersObject<MASK>);

const char W_MASK_CREATE[] = "MASK::create( PIX_STORE *, const BBOX&, const LONG_POINT&, OP_RASTER_MGR * )";
const char W_MASK_DUPLICATE[] = "MASK::duplicate( OP_RASTER_MGR *, ATTENUATOR ** )";
const char W_BEGIN_LOAD[] = "MASK::beginLoad( const BBOX&, long )";
const char W_MASK_LOAD_PART[] = "MASK::loadPart( const BBOX&, unsigned char **, long )";
const char W_LOAD_PIXELS[] = "MASK::loadPixelData( PIX_VEC_LIST * )";

} // namespace


bool MASK_SAMPLES::allocate(const BBOX &box, int32_t sample_step, const char *where)
{
    // Released first, so a refused or failed allocation leaves no buffer and a following readyFor
    // refuses the load.
    release();
    if (sample_step < 1 || box.isEmpty()) {
        reportInvalidInvocation(where);
        return false;
    }
    // Both ends of the box count: a box from 0 to 9 at step 4 gives (9 - 0 + 4) / 4 = 3 samples
    // across, at 0, 4 and 8.
    const int64_t bytes = across(box, sample_step) * down(box, sample_step);
    if (bytes > MAX_LOAD_BUFFER) {
        reportOutOfMemory(where);
        return false;
    }
    data = new (std::nothrow) unsigned char[size_t(bytes)];
    if (data == nullptr) {
        reportOutOfMemory(where);
        return false;
    }
    // Size and step are set after the allocation has succeeded, so they describe a buffer that
    // exists.
    size = bytes;
    step = sample_step;
    return true;
}

bool MASK_SAMPLES::readyFor(const BBOX &box, int32_t sample_step, const char *where)
{
    // The order of the tests matters: after release the step is 0, and the null test stops before
    // across and down divide by it. The box may differ from the allocated one as long as its count
    // fits: 10 by 10 at step 2 allocates 25 bytes, and a 20 by 4 box at step 2 needs 10 * 2 = 20.
    if (data == nullptr || sample_step != step || box.isEmpty() || across(box, step) * down(box, step) > size) {
        reportInvalidInvocation(where);
        return false;
    }
    // Clears the whole buffer, not just the part this box uses, so nothing of the previous part
    // stays behind.
    std::memset(data, 0, size_t(size));
    return true;
}

void MASK_SAMPLES::release()
{
    delete[] data;
    data = nullptr;
    size = 0;
    step = 0;
}

void convertMaskSamples(const unsigned char *samples, int64_t n, Otype target_type, char *target, Boolean convert,
                        const char *where)
{
    // The type indexes the routine tables below, so it is checked before the lookup.
    if (target_type < 1 || target_type >= OTYPE_COUNT || target == nullptr) {
        reportInvalidInvocation(where);
        return;
    }
    const int op = convert ? OP_REPLACE : OP_REPLACE_WITH_OPACITY;
    const int32_t source_bytes = pixBytesPerPixel[OTYPE_MASK];
    const int32_t target_bytes = pixBytesPerPixel[target_type];
    // The block routine is preferred, the pixel routine is the fallback, and a pair that has
    // neither is refused with the target untouched.
    BlockRoutine block = blockRoutines[OTYPE_MASK][target_type][op];
    PixelRoutine pixel = pixelRoutines[OTYPE_MASK][target_type][op];
    const uint8_t colour[8] = {};
    auto *out = reinterpret_cast<uint8_t *>(target);
    if (block != nullptr) {
        // One call for all samples, in runs the routine's 16-bit counts hold.
        for (int64_t done = 0; done < n && !errorPending(); done += MAX_BLOCK_RUN) {
            const int32_t run = int32_t(std::min<int64_t>(MAX_BLOCK_RUN, n - done));
            block(samples + done * source_bytes, out + done * target_bytes, 255, colour, 1, run,
                  int32_t(run * target_bytes), target_bytes, int32_t(run * source_bytes), source_bytes, 0, 0);
        }
    } else if (pixel != nullptr) {
        for (int64_t k = 0; k < n && !errorPending(); ++k)
            pixel(samples + k * source_bytes, out + k * target_bytes, 255, colour);
    } else {
        reportInvalidInvocation(where);
    }
}

MASK::MASK(const ImplConstr &args) : ATTENUATOR(args, ATTENUATOR_KIND_MASK)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    // A mask built in memory already has the current layout; one that comes from a file is brought
    // up to it before its sizes are tested.
    if (file != nullptr)
        upgradeLevel(MASK_TYPE, MASK_BODY, MASK_REF_SLOTS);
    // The stored length is compared with 4 added, so a stored length of 12 is the smallest
    // accepted for the 16-byte body. The later reads of the offset and of both slots rely on this
    // test.
    if (storedBodyLength + 4 < MASK_BODY || refCount < MASK_REF_SLOTS) {
        reportError(ERR_DAMAGED_OBJECT, "A mask is too small for its kind", "MASK::MASK( )");
        return;
    }
    // The slots were loaded with the object: another kind there is damage.
    if (!slotHoldsKind<GEOM_COMP>(this, 1) || !slotHoldsKind<PIX_STORE>(this, 2))
        reportError(ERR_DAMAGED_OBJECT, "A mask holds an object that is not its outline or store", "MASK::MASK( )");
}

MASK::~MASK()
{
    CALL_GUARD guard;
    // The reduced outline and the key frame belong to this object in memory and not to its slots,
    // so they go even when the file is being unloaded; the slots' objects are left alone in that
    // case.
    dropReducedOutline();
    dropKeyFrame();
    if (isUnloading() || refCount < MASK_REF_SLOTS)
        return;
    dropStore();
    setOutline(nullptr);
}

GEOM_COMP *MASK::viewOutline() const
{
    // Tests the slot count first, because this also runs on a mask whose constructor found too few
    // slots. An empty slot or an object of another kind gives null.
    PERS_OBJECT *slot = refCount >= 1 ? viewRef(1) : nullptr;
    return isPersObjectRef(slot) ? dynamic_cast<GEOM_COMP *>(slot) : nullptr;
}

PIX_STORE *MASK::viewStore() const
{
    PERS_OBJECT *slot = refCount >= 2 ? viewRef(2) : nullptr;
    return isPersObjectRef(slot) ? dynamic_cast<PIX_STORE *>(slot) : nullptr;
}

void MASK::setOutline(GEOM_COMP *outline)
{
    // The new outline is in the slot before the old one is deleted, so the slot does not point at
    // a deleted shape. Passing the outline already held deletes nothing and just records its
    // transform and top left again.
    GEOM_COMP *old = viewOutline();
    if (refCount >= 1)
        setRef(1, outline);
    if (old != outline)
        deleteShape(old);
    if (outline != nullptr)
        noteInStep(outline);
    else
        synced = false;
}

void MASK::noteInStep(GEOM_COMP *outline)
{
    // Records the nine transform values and the top left that the store now corresponds to. An
    // outline that gives no transform leaves the earlier record as it was.
    float *m = nullptr;
    outline->viewTransform(&m);
    if (m == nullptr)
        return;
    std::memcpy(syncedTransform, m, sizeof syncedTransform);
    const BBOX box = outlineBox(outline);
    storeOrigin = LONG_POINT(box.left, box.top);
    synced = true;
}

void MASK::openStore(PIX_STORE *store, Boolean read_only)
{
    // The full store is opened before the reduced one, which draws on it. If the reduced one then
    // fails to open, the full one is closed again here, so a caller that sees an error must not
    // call closeStore.
    PIX_STORE *full = viewStore();
    const bool reduced = store == reducedMask && full != nullptr;
    if (reduced) {
        full->open(TRUE);
        if (errorPending())
            return;
    }
    store->open(read_only);
    if (errorPending() && reduced) {
        NESTED_LEVEL cleanup;
        full->close(TRUE);
    }
}

void MASK::closeStore(PIX_STORE *store, Boolean read_only)
{
    // Closes in the reverse order of openStore. The full store's close sits in a NESTED_LEVEL
    // because the first close, or the read before it, may have left an error pending.
    store->close(read_only);
    PIX_STORE *full = viewStore();
    if (store == reducedMask && full != nullptr) {
        NESTED_LEVEL cleanup;
        full->close(TRUE);
    }
}

void MASK::dropStore()
{
    // The slot is emptied before the store is deleted, so the mask does not refer to a deleted
    // store.
    PIX_STORE *store = viewStore();
    if (refCount >= 2)
        setRef(2, nullptr);
    deleteStore(store);
}

void MASK::dropReducedOutline()
{
    if (reducedOutline == nullptr)
        return;
    // Out of the layer the outline was put in, whichever picture is current
    // now; a layer that went first has detached it already.
    if (auto *layer = dynamic_cast<RBAND_REND_LAYER *>(reducedOutline->viewRbandLayer()))
        layer->forgetShape(reducedOutline);
    deleteShape(reducedOutline);
    reducedOutline = nullptr;
}

void MASK::dropKeyFrame()
{
    deleteShape(keyOutline);
    keyOutline = nullptr;
    deleteStore(keyStore);
    keyStore = nullptr;
}

GEOM_COMP *MASK::currentOutline()
{
    // From zoom 2 up the reduced outline is used if there is one, otherwise the one in slot 1.
    // currentStore decides the same way but on its own copy, so the two reduced copies have to be
    // made and dropped together for outline and store to match.
    if (_syncZoomFactor() >= 2 && reducedOutline != nullptr)
        return reducedOutline;
    return viewOutline();
}

PIX_STORE *MASK::currentStore()
{
    if (_syncZoomFactor() >= 2 && reducedMask != nullptr)
        return reducedMask;
    return viewStore();
}

void MASK::viewMaskPixStore(PIX_STORE **store_ptr) { *store_ptr = currentStore(); }

void MASK::viewShape(GEOM_COMP **shape_ptr) { *shape_ptr = currentOutline(); }

void MASK::setOffset(const LONG_POINT &offset)
{
    putInt16(body, MASK_OFFSET_TAG, offset.tag);
    // Zeroes the two bytes between the tag and x, so the stored body holds no leftover values
    // there.
    putInt16(body, MASK_OFFSET_TAG + 2, 0);
    putInt32(body, MASK_OFFSET_X, offset.x);
    putInt32(body, MASK_OFFSET_Y, offset.y);
}

void MASK::viewOffset(LONG_POINT &offset)
{
    offset.tag = getInt16(body, MASK_OFFSET_TAG);
    offset.x = getInt32(body, MASK_OFFSET_X);
    offset.y = getInt32(body, MASK_OFFSET_Y);
}

// ---- Making the mask

void MASK::create(PIX_STORE *source, const BBOX &box, const LONG_POINT &place, OP_RASTER_MGR *mgr)
{
    CALL_GUARD guard;
    // The present store is deleted before the source is read, so the source must not be this
    // mask's own store. The source is not opened here either: fillCopy holds it open around the
    // call.
    dropStore();
    if (errorPending())
        return;
    PIX_STORE *store = nullptr;
    if (mgr != nullptr) {
        store = new (std::nothrow) RASTER_FILE(Boolean(TRUE), mgr->viewFile(), RASTER_FILE::newArgs());
        if (store == nullptr)
            reportOutOfMemory(W_MASK_CREATE);
    } else if (SCRATCH_MANAGER *scratch = SCRATCH_MANAGER::ofSession(W_MASK_CREATE)) {
        scratch->viewTmpStore(&store, FALSE);
    }
    // Put into the slot at once, so that the cleanup at the end finds and deletes it if a later
    // step fails.
    if (store != nullptr)
        setRef(2, store);

    BBOX whole, valid;
    if (!errorPending()) {
        source->viewBBox(whole);
        source->viewValidBBox(valid);
        const uint32_t width = whole.isEmpty() ? 0 : uint32_t(mask_steps::boxWidth(whole));
        const uint32_t height = whole.isEmpty() ? 0 : uint32_t(mask_steps::boxHeight(whole));
        store->createDefault(width, height, OTYPE_MASK, 0, 0);
    }
    if (!errorPending() && !valid.isEmpty()) {
        LONG_POINT at(0, 0);
        store->copyFrom(source, valid, at, 1.0f, -1, -1, 0);
    }
    // An empty valid box in the store's own form for nothing valid.
    if (!errorPending())
        store->setValidBBox(valid.isEmpty() ? BBOX() : valid);
    // Made and filled; readers open it for what they read.
    if (!errorPending())
        store->commit();
    if (!errorPending())
        store->close(FALSE);

    if (!errorPending()) {
        // The outline has the valid box's size, placed at the box moved by
        // the place.
        // Held to the 32-bit range: a place at its end keeps the outline
        // there instead of wrapping it round.
        const int32_t left = movedCoordinate(box.left, place.x);
        // Ends are inclusive. With box left 100, place 5 and a valid box 50 wide, left is 105 and
        // right is 105 + 49 = 154. An empty valid box puts right one before left and bottom one
        // before top, which makes an empty outline.
        const int32_t top = movedCoordinate(box.top, place.y);
        const int32_t right = valid.isEmpty() ? movedCoordinate(left, -1) : movedCoordinate(left, int32_t(mask_steps::boxWidth(valid) - 1));
        const int32_t bottom = valid.isEmpty() ? movedCoordinate(top, -1) : movedCoordinate(top, int32_t(mask_steps::boxHeight(valid) - 1));
        const LONG_POINT corners[4] = {LONG_POINT(left, top), LONG_POINT(right, top), LONG_POINT(right, bottom),
                                       LONG_POINT(left, bottom)};
        auto *outline = new (std::nothrow) CONTROLLED_STR(Boolean(TRUE), corners, 4, CONTROLLED_STR::newArgs());
        if (outline == nullptr) {
            reportOutOfMemory(W_MASK_CREATE);
        } else {
            // The mask owns the outline from here on, so a failure in the next call is cleaned up
            // through the slot.
            setOutline(outline);
            if (!errorPending())
                outline->setDashedBand(FALSE);
        }
    }
    // A failure in any step leaves the mask with neither store nor outline, never with one that
    // does not fit the other.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        dropStore();
        setOutline(nullptr);
    }
}

void MASK::duplicate(OP_RASTER_MGR *mgr, ATTENUATOR **copy_ptr, Boolean *is_new_ptr)
{
    CALL_GUARD guard;
    *copy_ptr = nullptr;
    // A copy made earlier in this pass stays the copy and takes this mask's
    // present store, outline and offset.  Its outline is the pass's copy of
    // this mask's outline: it comes out of the slot before the store is
    // made again (which would replace it) and is filled again by the
    // outline's own duplicate.
    MASK *earlier = nullptr;
    if (earlierCopy<MASK>(objectId, mgr, &earlier, is_new_ptr, W_MASK_DUPLICATE)) {
        // The reduced copies were made from the store and outline that are about to be replaced,
        // so they go first.
        earlier->dropReducedOutline();
        earlier->dropReducedMask();
        GEOM_COMP *old_outline = earlier->viewOutline();
        if (earlier->refCount >= 1)
            earlier->setRef(1, nullptr);
        fillCopy(mgr, earlier);
        // An outline the copy no longer holds was its alone unless a file
        // keeps it for the snapshots that show it.
        if (old_outline != nullptr && old_outline != earlier->viewOutline() && old_outline->viewFile() == nullptr)
            deleteShape(old_outline);
        // After a failure the caller gets null, but the earlier copy is not deleted here: the
        // pass's table still refers to it.
        if (!errorPending())
            *copy_ptr = earlier;
        return;
    }
    // earlierCopy also answers false after an error, so this tells a failure apart from there
    // being no copy yet.
    if (errorPending())
        return;

    MASK *copy = new (std::nothrow) MASK(newArgs());
    if (copy == nullptr) {
        reportOutOfMemory(W_MASK_DUPLICATE);
        return;
    }
    copy->setOwnOpRasterMgr(mgr);
    fillCopy(mgr, copy);
    // The result of fillCopy is not tested before this call, because handOverCopy deletes the copy
    // when an error is pending.
    handOverCopy(objectId, copy, copy_ptr, is_new_ptr);
}

void MASK::fillCopy(OP_RASTER_MGR *mgr, MASK *copy)
{
    CALL_GUARD guard;
    // Copies from slots 1 and 2, not from the reduced versions, so the copy has full resolution
    // whatever the zoom.
    PIX_STORE *store = viewStore();
    if (!errorPending() && store != nullptr) {
        store->open(FALSE);
        if (!errorPending()) {
            BBOX whole;
            store->viewBBox(whole);
            // This also gives the copy a plain rectangular outline at the store's box. It is
            // temporary, as the duplicate of the real outline replaces it below, so the place
            // passed here does not matter.
            copy->create(store, whole, LONG_POINT(0, 0), mgr);
            // Closes the store even when create failed, to match the open above.
            NESTED_LEVEL close_level;
            store->close(FALSE);
        }
    } else if (!errorPending()) {
        // Matters for a copy that is filled again: it may still hold a store from before, which
        // this mask no longer has.
        copy->dropStore();
    }
    GEOM_COMP *outline = viewOutline();
    if (!errorPending()) {
        GEOM_COMP *outline_copy = nullptr;
        if (outline != nullptr)
            outline->duplicate(&outline_copy);
        // Also called with null, which removes the outline create made when this mask has none.
        copy->setOutline(outline_copy);
    }
    if (!errorPending()) {
        LONG_POINT offset;
        viewOffset(offset);
        copy->setOffset(offset);
    }
}

// ---- Reading the mask values

bool MASK::viewMaskArea(GEOM_COMP *outline, PIX_STORE *store, BBOX &area)
{
    if (outline == nullptr || store == nullptr)
        return false;
    BBOX valid;
    store->viewValidBBox(valid);
    if (valid.isEmpty())
        return false;
    // Store coordinates become picture coordinates by adding the outline's top left: a valid box
    // from 0 to 49 across under an outline at left 105 covers 105 to 154.
    const BBOX o = outlineBox(outline);
    area = movedBy(valid, o.left, o.top);
    return true;
}

bool MASK::readMaskValues(GEOM_COMP *outline, PIX_STORE *store, const BBOX &box, unsigned char *buffer)
{
    const int64_t width = mask_steps::boxWidth(box);
    // The buffer must hold one byte for each pixel of the box. It is zeroed first, so the early
    // returns below that answer true give a complete result of zeros; false means an error.
    std::memset(buffer, 0, size_t(width * mask_steps::boxHeight(box)));
    BBOX area;
    if (!viewMaskArea(outline, store, area))
        return true;
    const BBOX part = overlapOf(area, box);
    if (part.isEmpty())
        return true; // nothing of the store is read
    const BBOX o = outlineBox(outline);
    // Back into store coordinates: with the outline at left 105 and a box from 100 to 109, the
    // part is 105 to 109 and the store is read from 0 to 4.
    const BBOX in_store = relativeTo(part, o.left, o.top);
    // Only what lies in the store's valid box is read; a part pushed out of
    // it by the ends of the coordinate range reads as nothing.
    BBOX valid;
    store->viewValidBBox(valid);
    if (!within(in_store, valid))
        return true;
    const int64_t part_width = mask_steps::boxWidth(part);
    // The part can be narrower than the box, so it is read into its own tightly packed rows and
    // then copied row by row into the wider buffer.
    std::vector<char> values;
    try {
        values.resize(size_t(part_width * mask_steps::boxHeight(part)));
    } catch (const std::bad_alloc &) {
        reportOutOfMemory(W_LOAD_PIXELS);
        return false;
    }
    openStore(store, TRUE);
    if (errorPending())
        return false;
    store->fillPixelBuffer(OTYPE_MASK, in_store, values.data(), TRUE);
    {
        // The store is closed whether or not the read succeeded; the error is tested after that.
        NESTED_LEVEL close_level;
        closeStore(store, TRUE);
    }
    if (errorPending())
        return false;
    // The two buffers have different row lengths. For the box 100 to 109 and the part 105 to 109,
    // each row's 5 bytes go to columns 5 to 9 of a 10-byte row.
    for (int64_t r = 0; r < mask_steps::boxHeight(part); ++r)
        std::memcpy(buffer + (part.top - box.top + r) * width + (part.left - box.left),
                    values.data() + r * part_width, size_t(part_width));
    return true;
}

void MASK::loadPixelData(PIX_VEC_LIST *list)
{
    CALL_GUARD guard;
    // The mask is read once over the part of the list's box it covers, and the vectors then pick
    // from that buffer, so the store is not opened for each vector.
    const BBOX box = list->viewBBox();
    if (box.isEmpty())
        return;
    GEOM_COMP *outline = currentOutline();
    PIX_STORE *store = currentStore();
    BBOX area;
    const bool has_area = viewMaskArea(outline, store, area);
    const BBOX part = has_area ? overlapOf(area, box) : BBOX();
    std::vector<unsigned char> values;
    if (!part.isEmpty()) {
        try {
            values.resize(size_t(mask_steps::boxWidth(part) * mask_steps::boxHeight(part)));
        } catch (const std::bad_alloc &) {
            reportOutOfMemory(W_LOAD_PIXELS);
            return;
        }
        // On a failed read the vectors are left as they were.
        if (!readMaskValues(outline, store, part, values.data()))
            return;
    }
    const int64_t part_width = mask_steps::boxWidth(part);
    auto valueAt = [&](int32_t x, int32_t y) -> unsigned char {
        // The emptiness test comes first, because without a part the buffer holds nothing to
        // index.
        if (part.isEmpty() || x < part.left || x > part.right || y < part.top || y > part.bottom)
            return 0;
        return values[size_t((int64_t(y) - part.top) * part_width + (int64_t(x) - part.left))];
    };
    PIX_VEC *vec = nullptr;
    Boolean found = FALSE;
    list->viewFirstVec(&vec, &found);
    while (found && vec != nullptr && !errorPending()) {
        // The lowest bit of the kind is masked off, so two kinds that differ just in that bit are
        // walked in the same direction.
        const Otype kind = Otype(vec->viewKind() & ~1);
        // A list sampling a reduced picture steps over the full-resolution
        // pixels its vectors stand for.
        const int64_t step = std::max(1, list->viewXStep());
        // A column advances y, a single pixel stays in place, and the other kinds advance x. At
        // step 4, pixel 3 of a row starting at x 10 takes the mask value at 10 + 3 * 4 = 22. The
        // sums are made in 64 bits and held to the 32-bit range, so they cannot wrap round.
        for (int32_t i = 0; i < vec->viewCount(); ++i) {
            int32_t x = vec->viewX(), y = vec->viewY();
            if (kind == PIX_VEC::COLUMN)
                y = int32_t(std::clamp<int64_t>(y + i * step, INT32_MIN, INT32_MAX));
            else if (kind != PIX_VEC::SINGLE_PIXEL)
                x = int32_t(std::clamp<int64_t>(x + i * step, INT32_MIN, INT32_MAX));
            void *pixel = nullptr;
            vec->viewPixelAt(&pixel, i);
            *static_cast<unsigned char *>(pixel) = valueAt(x, y);
        }
        list->viewNextVec(&vec, &found);
    }
}

void MASK::loadPixelData(TILE *tile, const BBOX &box)
{
    CALL_GUARD guard;
    if (box.isEmpty())
        return;
    GEOM_COMP *outline = currentOutline();
    PIX_STORE *store = currentStore();
    BBOX area;
    const BBOX part = viewMaskArea(outline, store, area) ? overlapOf(area, box) : BBOX();
    // The parts of the box outside the mask's area are 0 without reading
    // the store.
    if (part.isEmpty()) {
        // Covers a missing outline or store and an empty valid box as well as a box beside the
        // mask.
        tile->setAlphas(box, LONG_POINT(0, 0), 0);
        return;
    }
    // Splits what lies around the part into up to four boxes. They are zeroed here because the
    // write at the end covers just the part.
    BBOX outside[4];
    box.viewDifference(part, outside[0], outside[1], outside[2], outside[3]);
    for (const BBOX &b : outside)
        if (!b.isEmpty() && !errorPending())
            tile->setAlphas(b, LONG_POINT(0, 0), 0);
    std::vector<char> values;
    try {
        values.resize(size_t(mask_steps::boxWidth(part) * mask_steps::boxHeight(part)));
    } catch (const std::bad_alloc &) {
        reportOutOfMemory("MASK::loadPixelData( TILE*, const BBOX& )");
        return;
    }
    // The tile receives the values after the whole part has been read, so a failed read writes
    // none of them.
    if (!errorPending() && readMaskValues(outline, store, part, reinterpret_cast<unsigned char *>(values.data())))
        tile->writeFirstChannel(OTYPE_MASK, part, values.data());
}

void MASK::beginLoad(const BBOX &box, int32_t step)
{
    CALL_GUARD guard;
    // Reserves the buffer and nothing else; the store is opened and closed during the reads in
    // loadPart.
    loadSamples.allocate(box, step, W_BEGIN_LOAD);
}

void MASK::loadPart(const BBOX &box, unsigned char **buffer_ptr, int32_t step)
{
    CALL_GUARD guard;
    // Nulled before the checks, so a refused or failed load does not leave the caller with an old
    // pointer.
    if (buffer_ptr != nullptr)
        *buffer_ptr = nullptr;
    if (!loadSamples.readyFor(box, step, W_MASK_LOAD_PART))
        return;
    const int64_t across = MASK_SAMPLES::across(box, step);
    const int64_t down = MASK_SAMPLES::down(box, step);
    // The rows sampled are read whole, one at a time, and every step-th
    // value kept.
    std::vector<unsigned char> row;
    try {
        // One row at full width, since the store is read without skipping and the step is applied
        // afterwards.
        row.resize(size_t(int64_t(box.right) - box.left + 1));
    } catch (const std::bad_alloc &) {
        reportOutOfMemory(W_MASK_LOAD_PART);
        return;
    }
    GEOM_COMP *outline = currentOutline();
    PIX_STORE *store = currentStore();
    for (int64_t j = 0; j < down && !errorPending(); ++j) {
        // With top 10 and step 4, row 2 is read at y 18. The count from down keeps the last row at
        // or above the box's bottom.
        const int32_t y = int32_t(box.top + j * step);
        if (!readMaskValues(outline, store, BBOX(y, box.left, box.right, y), row.data()))
            return;
        // The index stays inside the row: for a box 10 wide at step 4 there are 3 samples, and the
        // last is at 2 * 4 = 8, below 10.
        for (int64_t i = 0; i < across; ++i)
            loadSamples.data[j * across + i] = row[size_t(i * step)];
    }
    // The buffer still belongs to the mask. The next loadPart overwrites it, and endLoad or
    // another beginLoad frees it, so the caller must use or copy the values before then.
    if (buffer_ptr != nullptr && !errorPending())
        *buffer_ptr = loadSamples.data;
}

// Pointers handed out by loadPart are dead after this, and a further loadPart is refused until
// beginLoad has run again.
void MASK::endLoad() { loadSamples.release(); }
