/*
 * Keeps an outline (slot 1) and a mask store (slot 2) in step and serves the store's values
 * wherever the outline stands. Readers take the current pair, the reduced copies while the zoom
 * factor is at least 2, and lay the store at the outline's top left; elsewhere the value is 0.
 * Transforms go through resample, which changes the outline, draws the pixels into a scratch store
 * and passes that to installResampled. While the display is suspended just the outlines change,
 * and setZoomFactor below 2 later has applyPendingTransform bring the pixels up to them.
 */
#include "picture/mask.h"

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
#include "picture/rband_layer.h"
#include "pixels/fast_raster.h"
#include "pixels/pix_vec.h"
#include "pixels/pix_vec_list.h"
#include "pixels/raster.h"
#include "pixels/raster_file.h"
#include "pixels/scratch_manager.h"
#include "pixels/tile.h"

namespace {

// Constructed during static initialisation, so that MASK_TYPE is tied to its builder before any
// mask is loaded.
PERS_TYPE_REGISTRAR registrar(MASK_TYPE, buildPersObject<MASK>);

const char W_CREATE[] = "MASK::create( PIX_STORE *, const BBOX&, const LONG_POINT&, OP_RASTER_MGR * )";
const char W_DUPLICATE[] = "MASK::duplicate( OP_RASTER_MGR *, ATTENUATOR ** )";
const char W_RESIZE[] = "MASK::resizeBy( float , float , OP_RASTER_MGR, Boolean  )";
const char W_ROTATE[] = "MASK::rotate( float , const FLOAT_POINT , OP_RASTER_MGR, Boolean )";
const char W_PERSPECTIVE[] = "MASK::perspective( const float[3][3], OP_RASTER_MGR *op_ras_mgr_ptr, Boolean )";
const char W_KEY_FRAME[] = "MASK::setKeyFrame( PERS_OBJECT_FILE * )";
const char W_BY_MATRIX[] = "MASK::transformByMatrix( const float[3][3] )";
const char W_CLEANUP[] = "MASK::_cleanupPixStore( )";
const char W_BEGIN_LOAD[] = "MASK::beginLoad( const BBOX&, long )";
const char W_LOAD_PART[] = "MASK::loadPart( const BBOX&, unsigned char **, long )";
const char W_LOAD_PIXELS[] = "MASK::loadPixelData( PIX_VEC_LIST * )";

// The largest load buffer a mask hands out; a larger request is a box no
// display asks for.
constexpr int64_t MAX_LOAD_BUFFER = int64_t(1) << 31;

// Both ends of a box are inclusive: left 3 and right 7 make 5 pixels. The subtraction is done in
// 64 bits because a box may span the whole 32-bit range.
int64_t boxWidth(const BBOX &b) { return int64_t(b.right) - b.left + 1; }
int64_t boxHeight(const BBOX &b) { return int64_t(b.bottom) - b.top + 1; }

// Boxes that do not meet give a result whose end lies before its start; callers test it with
// isEmpty before they use its size. The constructor takes top, left, right, bottom in that order.
BBOX intersect(const BBOX &a, const BBOX &b)
{
    return BBOX(std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom));
}

// A coordinate moved, held to the 32-bit range (a damaged file may place
// an outline at its very end).
int32_t movedCoordinate(int32_t v, int32_t d)
{
    // The sum is formed in 64 bits before it is clamped, so INT32_MAX moved by 1 stays INT32_MAX.
    return int32_t(std::clamp<int64_t>(int64_t(v) + d, INT32_MIN, INT32_MAX));
}

// Each side is held on its own, so a box pushed past the end of the range is squeezed there and
// loses its size. readMaskValues allows for this by checking its box against the store's valid
// box.
BBOX movedBy(const BBOX &b, int32_t dx, int32_t dy)
{
    return BBOX(movedCoordinate(b.top, dy), movedCoordinate(b.left, dx), movedCoordinate(b.right, dx),
                movedCoordinate(b.bottom, dy));
}

// The box in coordinates whose origin is (x, y), held to the 32-bit range.
BBOX relativeTo(const BBOX &b, int32_t x, int32_t y)
{
    // Subtracts directly instead of calling movedCoordinate with -d, because the negative of
    // INT32_MIN does not fit 32 bits.
    auto less = [](int32_t v, int32_t d) { return int32_t(std::clamp<int64_t>(int64_t(v) - d, INT32_MIN, INT32_MAX)); };
    return BBOX(less(b.top, y), less(b.left, x), less(b.right, x), less(b.bottom, y));
}

bool within(const BBOX &inner, const BBOX &outer)
{
    return inner.top >= outer.top && inner.left >= outer.left && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}


// Closes and deletes a store the mask made or owned.
void deleteStore(PIX_STORE *store)
{
    // Null is accepted, so callers can pass a field or local that was never filled.
    if (store == nullptr)
        return;
    NESTED_LEVEL cleanup;
    store->freeStorage();
    delete store;
}

void deleteShape(GEOM_COMP *shape)
{
    if (shape == nullptr)
        return;
    NESTED_LEVEL cleanup;
    delete shape;
}

// The outline's integer box, top left first.
BBOX outlineBox(GEOM_COMP *outline)
{
    BBOX box;
    outline->viewBBox(box);
    return box;
}

// A coordinate difference as a whole pixel offset; NaN and values past
// the 32-bit range are clamped.
int32_t truncatedPoint(float value)
{
    // Only NaN differs from itself. It has to be caught here, because converting it to an integer
    // is undefined.
    if (!(value == value))
        return 0;
    // Truncation goes towards zero, so -2.7 becomes -2. The clamp is in double because INT32_MAX
    // has no exact float: it would round up to 2147483648, which the conversion could not hold.
    return int32_t(std::clamp(double(std::trunc(value)), double(INT32_MIN), double(INT32_MAX)));
}

// The matrix row by row, when it maps the plane onto itself: finite and
// invertible.  Anything else maps a mask nowhere and is refused before
// anything moves.
bool mappingMatrix(const float matrix[3][3], float m[9])
{
    // Entry i is row i / 3, column i % 3, so i = 5 is row 1, column 2. The array is filled even
    // when the matrix is then refused.
    for (int i = 0; i < 9; ++i)
        m[i] = matrix[i / 3][i % 3];
    // Expansion along the first row, in double so that products of large float entries do not
    // overflow.
    const double det = double(m[0]) * (double(m[4]) * m[8] - double(m[5]) * m[7]) -
                       double(m[1]) * (double(m[3]) * m[8] - double(m[5]) * m[6]) +
                       double(m[2]) * (double(m[3]) * m[7] - double(m[4]) * m[6]);
    // The test is for exactly zero; a nearly singular matrix still passes.
    bool usable = std::isfinite(det) && det != 0.0;
    for (int i = 0; i < 9; ++i)
        usable = usable && std::isfinite(m[i]);
    return usable;
}

// Block routines take 16-bit signed counts.
constexpr int32_t MAX_BLOCK_RUN = 32767;

} // namespace

// The earlier buffer goes first, so after a failure there is no buffer at all and readyFor refuses
// every box.
bool MASK_SAMPLES::allocate(const BBOX &box, int32_t sample_step, const char *where)
{
    release();
    if (sample_step < 1 || box.isEmpty()) {
        reportInvalidInvocation(where);
        return false;
    }
    // The limit is tested before the count is narrowed to size_t; exactly 2^31 bytes still passes.
    const int64_t bytes = across(box, sample_step) * down(box, sample_step);
    if (bytes > MAX_LOAD_BUFFER) {
        reportOutOfMemory(where);
        return false;
    }
    // The bytes are left uninitialised here; readyFor clears them before each part.
    data = new (std::nothrow) unsigned char[size_t(bytes)];
    if (data == nullptr) {
        reportOutOfMemory(where);
        return false;
    }
    // Set only on success. readyFor measures later parts against these two values.
    size = bytes;
    step = sample_step;
    return true;
}

// A part is accepted when it has the step of the allocation and needs no more samples than were
// allocated. It need not lie inside the box the buffer was made for.
bool MASK_SAMPLES::readyFor(const BBOX &box, int32_t sample_step, const char *where)
{
    if (data == nullptr || sample_step != step || box.isEmpty() || across(box, step) * down(box, step) > size) {
        reportInvalidInvocation(where);
        return false;
    }
    // The whole buffer is cleared, not just the part's samples, so nothing of a larger earlier
    // part is left behind.
    std::memset(data, 0, size_t(size));
    return true;
}

// Can be called again without a buffer, since delete[] of null does nothing.
void MASK_SAMPLES::release()
{
    delete[] data;
    data = nullptr;
    size = 0;
    step = 0;
}

// Writes n samples as tightly packed pixels of target_type. A block routine is preferred, a pixel
// routine is called sample by sample when there is no block routine, and a type with neither is
// reported. The convert flag picks the table column: OP_REPLACE, or else OP_REPLACE_WITH_OPACITY.
void convertMaskSamples(const unsigned char *samples, int64_t n, Otype target_type, char *target, Boolean convert,
                        const char *where)
{
    // Must come before the tables are indexed by target_type; 0 and OTYPE_COUNT itself are both
    // refused.
    if (target_type < 1 || target_type >= OTYPE_COUNT || target == nullptr) {
        reportInvalidInvocation(where);
        return;
    }
    const int op = convert ? OP_REPLACE : OP_REPLACE_WITH_OPACITY;
    const int32_t source_bytes = pixBytesPerPixel[OTYPE_MASK];
    const int32_t target_bytes = pixBytesPerPixel[target_type];
    BlockRoutine block = blockRoutines[OTYPE_MASK][target_type][op];
    PixelRoutine pixel = pixelRoutines[OTYPE_MASK][target_type][op];
    const uint8_t colour[8] = {};
    auto *out = reinterpret_cast<uint8_t *>(target);
    if (block != nullptr) {
        // One call for all samples, in runs the routine's 16-bit counts hold.
        for (int64_t done = 0; done < n && !errorPending(); done += MAX_BLOCK_RUN) {
            // With n = 70000 the runs are 32767, 32767 and 4466 samples.
            const int32_t run = int32_t(std::min<int64_t>(MAX_BLOCK_RUN, n - done));
            // A run is passed as one row, with the byte length of that row and of one pixel for
            // each side.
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
    // The upgrade has to come before the checks below, which demand the full MASK_BODY and
    // MASK_REF_SLOTS.
    if (file != nullptr)
        upgradeLevel(MASK_TYPE, MASK_BODY, MASK_REF_SLOTS);
    // MASK_BODY counts 4 bytes that storedBodyLength leaves out, so a stored length of MASK_BODY -
    // 4 is just enough.
    if (storedBodyLength + 4 < MASK_BODY || refCount < MASK_REF_SLOTS) {
        reportError(ERR_DAMAGED_OBJECT, "A mask is too small for its kind", "MASK::MASK( )");
        return;
    }
    // The slots were loaded with the object: another kind there is damage.
    if (!slotHoldsKind<GEOM_COMP>(this, 1) || !slotHoldsKind<PIX_STORE>(this, 2))
        reportError(ERR_DAMAGED_OBJECT, "A mask holds an object that is not its outline or store", "MASK::MASK( )");
}

// The reduced outline and the key frame are this object's own and go in every case. The objects in
// the slots are deleted only when the mask is not merely unloading, and only when it has its full
// count of slots.
MASK::~MASK()
{
    CALL_GUARD guard;
    dropReducedOutline();
    dropKeyFrame();
    if (isUnloading() || refCount < MASK_REF_SLOTS)
        return;
    dropStore();
    setOutline(nullptr);
}

// A slot may hold something that is not an object pointer, so isPersObjectRef is asked before
// dynamic_cast reads through it. The result is null for that, for a missing slot and for an object
// of another kind.
GEOM_COMP *MASK::viewOutline() const
{
    PERS_OBJECT *slot = refCount >= 1 ? viewRef(1) : nullptr;
    return isPersObjectRef(slot) ? dynamic_cast<GEOM_COMP *>(slot) : nullptr;
}

PIX_STORE *MASK::viewStore() const
{
    PERS_OBJECT *slot = refCount >= 2 ? viewRef(2) : nullptr;
    return isPersObjectRef(slot) ? dynamic_cast<PIX_STORE *>(slot) : nullptr;
}

// Takes over the outline, which may be null. The old one is deleted after the slot has changed and
// only if it is a different object, so passing the present outline again merely renews the record
// of its transform.
void MASK::setOutline(GEOM_COMP *outline)
{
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

// Records the outline's transform and integer top left as the state the store's pixels match.
// applyPendingTransform works out the pending change from this record, so a call while the pixels
// still lag behind would lose that change.
void MASK::noteInStep(GEOM_COMP *outline)
{
    float *m = nullptr;
    outline->viewTransform(&m);
    if (m == nullptr)
        return;
    std::memcpy(syncedTransform, m, sizeof syncedTransform);
    const BBOX box = outlineBox(outline);
    storeOrigin = LONG_POINT(box.left, box.top);
    synced = true;
}

// The reduced store can be a FAST_RASTER built over the full store, so the full store is opened
// first, for reading, and stays open as long as the reduced one.
void MASK::openStore(PIX_STORE *store, Boolean read_only)
{
    PIX_STORE *full = viewStore();
    const bool reduced = store == reducedMask && full != nullptr;
    if (reduced) {
        full->open(TRUE);
        if (errorPending())
            return;
    }
    store->open(read_only);
    // The caller does not close after a failed open, so the full store opened above is closed
    // here.
    if (errorPending() && reduced) {
        NESTED_LEVEL cleanup;
        full->close(TRUE);
    }
}

// Undoes openStore in reverse order. reducedMask must not change between the two calls, or the
// full store would no longer be recognised as opened and would stay open.
void MASK::closeStore(PIX_STORE *store, Boolean read_only)
{
    store->close(read_only);
    PIX_STORE *full = viewStore();
    if (store == reducedMask && full != nullptr) {
        NESTED_LEVEL cleanup;
        full->close(TRUE);
    }
}

// The slot is emptied before the store is deleted, so it never points to a deleted object.
void MASK::dropStore()
{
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

// Null is fine for both deletions, so a key frame that was only half taken is dropped the same way
// as a whole one.
void MASK::dropKeyFrame()
{
    deleteShape(keyOutline);
    keyOutline = nullptr;
    deleteStore(keyStore);
    keyStore = nullptr;
}

// The zoom factor alone does not decide: the reduced outline may not have been made yet, and then
// the full one serves.
GEOM_COMP *MASK::currentOutline()
{
    if (_syncZoomFactor() >= 2 && reducedOutline != nullptr)
        return reducedOutline;
    return viewOutline();
}

// Follows the same rule as currentOutline. setZoomFactor makes and drops both reduced copies
// together, so that outline and store come from the same pair.
PIX_STORE *MASK::currentStore()
{
    if (_syncZoomFactor() >= 2 && reducedMask != nullptr)
        return reducedMask;
    return viewStore();
}

void MASK::viewMaskPixStore(PIX_STORE **store_ptr) { *store_ptr = currentStore(); }

void MASK::viewShape(GEOM_COMP **shape_ptr) { *shape_ptr = currentOutline(); }

// The offset is kept in the body: a 16-bit tag, two bytes set to 0 behind it, and x and y as
// 32-bit values. viewOffset reads the same places and skips the two zero bytes.
void MASK::setOffset(const LONG_POINT &offset)
{
    putInt16(body, MASK_OFFSET_TAG, offset.tag);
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
    // The old store goes before the new one is made, so a later failure leaves a mask without
    // store and outline, not the earlier mask.
    dropStore();
    if (errorPending())
        return;
    PIX_STORE *store = nullptr;
    // With a manager the store is a RASTER_FILE in that manager's file; without one it is a
    // temporary store of the session.
    if (mgr != nullptr) {
        store = new (std::nothrow) RASTER_FILE(Boolean(TRUE), mgr->viewFile(), RASTER_FILE::newArgs());
        if (store == nullptr)
            reportOutOfMemory(W_CREATE);
    } else if (SCRATCH_MANAGER *scratch = SCRATCH_MANAGER::ofSession(W_CREATE)) {
        scratch->viewTmpStore(&store, FALSE);
    }
    // Placed in the slot before it is filled, so that the cleanup at the end finds it through
    // dropStore.
    if (store != nullptr)
        setRef(2, store);

    BBOX whole, valid;
    if (!errorPending()) {
        source->viewBBox(whole);
        source->viewValidBBox(valid);
        // An empty box may have a width of zero or less, which would become a huge number when
        // made unsigned; such a source gives a store of 0 by 0.
        const uint32_t width = whole.isEmpty() ? 0 : uint32_t(boxWidth(whole));
        const uint32_t height = whole.isEmpty() ? 0 : uint32_t(boxHeight(whole));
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
        const int32_t top = movedCoordinate(box.top, place.y);
        // The sides are inclusive: a valid box 10 pixels wide placed at left 5 ends at 14. An
        // empty one ends at left - 1, which gives the outline no pixels.
        const int32_t right = valid.isEmpty() ? movedCoordinate(left, -1) : movedCoordinate(left, int32_t(boxWidth(valid) - 1));
        const int32_t bottom = valid.isEmpty() ? movedCoordinate(top, -1) : movedCoordinate(top, int32_t(boxHeight(valid) - 1));
        // The corners go round the box and not row by row, so that joining them in order draws its
        // edge.
        const LONG_POINT corners[4] = {LONG_POINT(left, top), LONG_POINT(right, top), LONG_POINT(right, bottom),
                                       LONG_POINT(left, bottom)};
        auto *outline = new (std::nothrow) CONTROLLED_STR(Boolean(TRUE), corners, 4, CONTROLLED_STR::newArgs());
        if (outline == nullptr) {
            reportOutOfMemory(W_CREATE);
        } else {
            // The slot owns the outline from here on, and setOutline also records it as in step
            // with the pixels just copied.
            setOutline(outline);
            if (!errorPending())
                outline->setDashedBand(FALSE);
        }
    }
    // Store and outline are dropped together, so a failed create never leaves one without the
    // other.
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
    // When earlierCopy answers true, the result is what it put in copy_ptr and nothing new is
    // made.
    if (earlierCopy<MASK>(objectId, mgr, copy_ptr, is_new_ptr, W_DUPLICATE) || errorPending())
        return;

    MASK *copy = new (std::nothrow) MASK(newArgs());
    if (copy == nullptr) {
        reportOutOfMemory(W_DUPLICATE);
        return;
    }
    copy->setOwnOpRasterMgr(mgr);
    PIX_STORE *store = viewStore();
    if (!errorPending() && store != nullptr) {
        store->open(FALSE);
        // The source store is open just while create reads it, and it is closed even if create
        // failed.
        if (!errorPending()) {
            BBOX whole;
            store->viewBBox(whole);
            // create also makes a plain rectangular outline from the box; the copy of the real
            // outline replaces it further down.
            copy->create(store, whole, LONG_POINT(0, 0), mgr);
            NESTED_LEVEL close_level;
            store->close(FALSE);
        }
    }
    GEOM_COMP *outline = viewOutline();
    if (!errorPending()) {
        GEOM_COMP *outline_copy = nullptr;
        if (outline != nullptr)
            outline->duplicate(&outline_copy);
        // Null is passed on too: a mask without an outline gives a copy without one, and the
        // rectangle made by create is deleted.
        copy->setOutline(outline_copy);
    }
    if (!errorPending()) {
        LONG_POINT offset;
        viewOffset(offset);
        copy->setOffset(offset);
    }
    // Reached with or without a pending error once the copy exists, because handOverCopy decides
    // what becomes of it.
    handOverCopy(objectId, copy, copy_ptr, is_new_ptr);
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
    const BBOX o = outlineBox(outline);
    // Store pixel (0, 0) lies at the outline's top left: valid columns 2 to 9 under an outline at
    // left 100 cover picture columns 102 to 109. When the result is false, the area is left as it
    // was.
    area = movedBy(valid, o.left, o.top);
    return true;
}

// Fills the buffer row by row with one byte for each pixel of the box, 0 where the mask has no
// value. False means that something failed; a box wholly outside the mask is a success with zeros.
// The box must not be empty, and the buffer must hold its width times its height.
bool MASK::readMaskValues(GEOM_COMP *outline, PIX_STORE *store, const BBOX &box, unsigned char *buffer)
{
    const int64_t width = boxWidth(box);
    std::memset(buffer, 0, size_t(width * boxHeight(box)));
    BBOX area;
    if (!viewMaskArea(outline, store, area))
        return true;
    const BBOX part = intersect(area, box);
    if (part.isEmpty())
        return true; // nothing of the store is read
    const BBOX o = outlineBox(outline);
    const BBOX in_store = relativeTo(part, o.left, o.top);
    // Only what lies in the store's valid box is read; a part pushed out of
    // it by the ends of the coordinate range reads as nothing.
    BBOX valid;
    store->viewValidBBox(valid);
    if (!within(in_store, valid))
        return true;
    const int64_t part_width = boxWidth(part);
    std::vector<char> values;
    try {
        // The part gets a buffer of its own because it may be narrower than the box, so the rows
        // of the two have different lengths.
        values.resize(size_t(part_width * boxHeight(part)));
    } catch (const std::bad_alloc &) {
        reportOutOfMemory(W_LOAD_PIXELS);
        return false;
    }
    openStore(store, TRUE);
    if (errorPending())
        return false;
    store->fillPixelBuffer(OTYPE_MASK, in_store, values.data(), TRUE);
    {
        // The store is closed before the error is looked at, so a failed read does not leave it
        // open.
        NESTED_LEVEL close_level;
        closeStore(store, TRUE);
    }
    if (errorPending())
        return false;
    // With a box at left 10 that is 8 wide and a part at left 12 with the same top, row 0 of the
    // part goes to offset 2 and row 1 to offset 10.
    for (int64_t r = 0; r < boxHeight(part); ++r)
        std::memcpy(buffer + (part.top - box.top + r) * width + (part.left - box.left),
                    values.data() + r * part_width, size_t(part_width));
    return true;
}

// Reads the mask under the list's box once and then answers the pixels of each vector from that
// copy, without going back to the store. Each pixel is written as a single byte.
void MASK::loadPixelData(PIX_VEC_LIST *list)
{
    CALL_GUARD guard;
    const BBOX box = list->viewBBox();
    if (box.isEmpty())
        return;
    GEOM_COMP *outline = currentOutline();
    PIX_STORE *store = currentStore();
    BBOX area;
    const bool has_area = viewMaskArea(outline, store, area);
    const BBOX part = has_area ? intersect(area, box) : BBOX();
    std::vector<unsigned char> values;
    if (!part.isEmpty()) {
        try {
            values.resize(size_t(boxWidth(part) * boxHeight(part)));
        } catch (const std::bad_alloc &) {
            reportOutOfMemory(W_LOAD_PIXELS);
            return;
        }
        if (!readMaskValues(outline, store, part, values.data()))
            return;
    }
    // For an empty part this width means nothing; valueAt returns 0 before it would use it.
    const int64_t part_width = boxWidth(part);
    auto valueAt = [&](int32_t x, int32_t y) -> unsigned char {
        if (part.isEmpty() || x < part.left || x > part.right || y < part.top || y > part.bottom)
            return 0;
        return values[size_t((int64_t(y) - part.top) * part_width + (int64_t(x) - part.left))];
    };
    PIX_VEC *vec = nullptr;
    Boolean found = FALSE;
    list->viewFirstVec(&vec, &found);
    while (found && vec != nullptr && !errorPending()) {
        // The lowest bit is masked off, so kinds that differ in that bit alone are walked alike.
        const Otype kind = Otype(vec->viewKind() & ~1);
        for (int32_t i = 0; i < vec->viewCount(); ++i) {
            int32_t x = vec->viewX(), y = vec->viewY();
            // A column advances downwards, a single pixel stays in place, and the remaining kinds
            // advance to the right.
            if (kind == PIX_VEC::COLUMN)
                y = int32_t(int64_t(y) + i);
            else if (kind != PIX_VEC::SINGLE_PIXEL)
                x = int32_t(int64_t(x) + i);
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
    const BBOX part = viewMaskArea(outline, store, area) ? intersect(area, box) : BBOX();
    // The parts of the box outside the mask's area are 0 without reading
    // the store.
    if (part.isEmpty()) {
        tile->setAlphas(box, LONG_POINT(0, 0), 0);
        return;
    }
    // What the part leaves of the box falls into at most four rectangles; the entries not needed
    // come back empty and are skipped.
    BBOX outside[4];
    box.viewDifference(part, outside[0], outside[1], outside[2], outside[3]);
    for (const BBOX &b : outside)
        if (!b.isEmpty() && !errorPending())
            tile->setAlphas(b, LONG_POINT(0, 0), 0);
    std::vector<char> values;
    try {
        values.resize(size_t(boxWidth(part) * boxHeight(part)));
    } catch (const std::bad_alloc &) {
        reportOutOfMemory("MASK::loadPixelData( TILE*, const BBOX& )");
        return;
    }
    // The tile is written only if the zeros above went in and the read succeeded; a failed read
    // leaves the values incomplete.
    if (!errorPending() && readMaskValues(outline, store, part, reinterpret_cast<unsigned char *>(values.data())))
        tile->writeFirstChannel(OTYPE_MASK, part, values.data());
}

// Sets up one buffer that later loadPart calls share. They must use the same step, and their boxes
// may need no more samples than this one, until endLoad frees the buffer.
void MASK::beginLoad(const BBOX &box, int32_t step)
{
    CALL_GUARD guard;
    loadSamples.allocate(box, step, W_BEGIN_LOAD);
}

// Samples the box at every step-th row and column, starting at its top left. The buffer handed out
// stays the mask's own, and its contents last until the next loadPart, beginLoad or endLoad.
void MASK::loadPart(const BBOX &box, unsigned char **buffer_ptr, int32_t step)
{
    CALL_GUARD guard;
    // Cleared first, so the caller holds null after each failure below.
    if (buffer_ptr != nullptr)
        *buffer_ptr = nullptr;
    if (!loadSamples.readyFor(box, step, W_LOAD_PART))
        return;
    const int64_t across = MASK_SAMPLES::across(box, step);
    const int64_t down = MASK_SAMPLES::down(box, step);
    // The rows sampled are read whole, one at a time, and every step-th
    // value kept.
    std::vector<unsigned char> row;
    try {
        row.resize(size_t(int64_t(box.right) - box.left + 1));
    } catch (const std::bad_alloc &) {
        reportOutOfMemory(W_LOAD_PART);
        return;
    }
    GEOM_COMP *outline = currentOutline();
    PIX_STORE *store = currentStore();
    for (int64_t j = 0; j < down && !errorPending(); ++j) {
        // With top 10 and step 4 the rows read are 10, 14, 18 and so on.
        const int32_t y = int32_t(box.top + j * step);
        if (!readMaskValues(outline, store, BBOX(y, box.left, box.right, y), row.data()))
            return;
        // MASK_SAMPLES::across must count only samples that lie inside the box, or i * step would
        // run past the end of the row.
        for (int64_t i = 0; i < across; ++i)
            loadSamples.data[j * across + i] = row[size_t(i * step)];
    }
    if (buffer_ptr != nullptr && !errorPending())
        *buffer_ptr = loadSamples.data;
}

// Pointers given out by loadPart end here. Calling it without a load does nothing.
void MASK::endLoad() { loadSamples.release(); }

// ---- Outline and store together

void MASK::moveOutlineBy(int32_t x, int32_t y, Boolean full_resolution)
{
    CALL_GUARD guard;
    // No pixels need to change for a move: the store is read relative to the outline's top left,
    // so it follows the outline by itself.
    GEOM_COMP *slot_outline = viewOutline();
    GEOM_COMP *outline = full_resolution ? slot_outline : currentOutline();
    if (outline == nullptr)
        return;
    ATTENUATOR_HOST *host = ATTENUATOR_HOST::current();
    const bool suspended_now = host != nullptr && host->hasCurrentPicture() && host->isDisplaySuspended();
    if (suspended_now) {
        // Only the outlines follow while the display waits; the pixels are
        // resampled when the pending transform is applied.
        suspended = TRUE;
        outline->moveBy(LONG_POINT(x, y));
        // The full outline has to follow too, because applyPendingTransform works from it and does
        // not look at the reduced one.
        if (slot_outline != nullptr && slot_outline != outline && !errorPending())
            slot_outline->moveBy(LONG_POINT(x, y));
        return;
    }
    outline->moveBy(LONG_POINT(x, y));
    // Applies when a reduced outline was moved above. Where the full outline was itself the one
    // moved, a second call would double the step.
    if (!errorPending() && !applying && !full_resolution && outline != slot_outline && slot_outline != nullptr)
        slot_outline->moveBy(LONG_POINT(x, y));

    if (!errorPending()) {
        if (SHAPE_BAND_LAYER *layer = outline->viewRbandLayer())
            layer->updateShape(outline, TRUE);
    }
}

// Copies the valid part of resampled into a new store of just that size and puts it in the place
// of old, which is either the full store or the reduced mask. Nothing is replaced until the new
// store is complete, so a failure leaves the mask as it was. resampled still belongs to the
// caller.
void MASK::installResampled(PIX_STORE *resampled, PIX_STORE *old, OP_RASTER_MGR *mgr, Boolean full_resolution,
                            const char *where)
{
    CALL_GUARD guard;
    PIX_STORE *made = nullptr;
    if (mgr != nullptr) {
        made = new (std::nothrow) RASTER(RASTER::newArgs());
        if (made == nullptr) {
            reportOutOfMemory(where);
            return;
        }
    } else if (SCRATCH_MANAGER *scratch = SCRATCH_MANAGER::ofSession(where)) {
        scratch->viewSimpleStore(&made);
        // Taken out of the scratch manager because the mask will keep this store and delete it
        // itself.
        if (!errorPending())
            scratch->removeSimpleStore(made);
    }
    if (errorPending() || made == nullptr) {
        deleteStore(made);
        return;
    }
    BBOX valid, whole;
    resampled->viewValidBBox(valid);
    resampled->viewBBox(whole);
    Otype type = OTYPE_MASK;
    resampled->viewPixelType(&type);
    // Full-resolution pixels have scale 1, reduced ones the zoom factor; the maximum keeps a
    // factor of 0 from becoming the scale.
    const int32_t scale = full_resolution ? 1 : std::max(1, _syncZoomFactor());
    made->createWithBackground(uint32_t(boxWidth(valid)), uint32_t(boxHeight(valid)), type, 0.0f, made->viewBackgroundColor(), 0, 0,
                               scale, 0);
    if (!errorPending()) {
        resampled->open(TRUE);
        LONG_POINT at(valid.left - whole.left, valid.top - whole.top);
        if (!errorPending())
            made->copyFrom(resampled, valid, at, -1.0f, -1, -1, 0);
        NESTED_LEVEL close_level;
        resampled->close(TRUE);
    }
    if (!errorPending()) {
        // The new store was sized to the valid box and filled from it, so all of it counts as
        // valid.
        BBOX made_whole;
        made->viewBBox(made_whole);
        made->setValidBBox(made_whole);
    }
    if (!errorPending())
        made->commit();
    if (!errorPending())
        made->close(FALSE);
    if (errorPending()) {
        deleteStore(made);
        return;
    }
    // The slot must point to the new store before the old one is deleted. In the other case old is
    // the reduced mask, and dropReducedMask disposes of it.
    if (old == viewStore()) {
        setRef(2, made);
        deleteStore(old);
    } else {
        dropReducedMask();
        reducedMask = made;
    }
}

// The common course of the transforms. shape_step changes an outline and pixel_step draws the
// store into a scratch store; they are separate because a suspended display runs shape_step alone,
// and reduced mode runs it on two outlines for one pass over the pixels. pixel_step is given the
// outline's box from before and after the change.
void MASK::resample(OP_RASTER_MGR *mgr, Boolean full_resolution, const char *where, const SHAPE_STEP &shape_step,
                    const PIXEL_STEP &pixel_step)
{
    CALL_GUARD guard;
    // The zoom factor may already ask for reduced copies that do not exist yet. They are made now,
    // so that the work goes to them and not to the full store.
    if (_syncZoomFactor() >= 2 && reducedOutline == nullptr && !full_resolution)
        setZoomFactor(_syncZoomFactor());
    if (errorPending())
        return;
    GEOM_COMP *slot_outline = viewOutline();
    GEOM_COMP *outline = full_resolution ? slot_outline : currentOutline();
    PIX_STORE *store = full_resolution ? viewStore() : currentStore();
    if (outline == nullptr || store == nullptr)
        return;
    BBOX valid;
    store->viewValidBBox(valid);
    // An empty store has nothing to resample and no size to scale from.
    if (valid.isEmpty()) {
        reportInvalidInvocation(where);
        return;
    }
    ATTENUATOR_HOST *host = ATTENUATOR_HOST::current();
    // applyPendingTransform comes through here with applying set, and its work must not be put off
    // again.
    if (!applying && host != nullptr && host->hasCurrentPicture() && host->isDisplaySuspended()) {
        // Only the outlines follow while the display waits.
        suspended = TRUE;
        shape_step(outline);
        if (slot_outline != nullptr && slot_outline != outline && !errorPending())
            shape_step(slot_outline);
        return;
    }
    SCRATCH_MANAGER *scratch = SCRATCH_MANAGER::ofSession(where);
    if (scratch == nullptr)
        return;
    // The first box has to be taken before shape_step, which changes the outline in place; the
    // pixel steps measure their origin or anchor from it.
    FLOAT_BBOX before, after;
    outline->viewBBox(before);
    shape_step(outline);
    if (errorPending())
        return;
    outline->viewBBox(after);
    PIX_STORE *resampled = nullptr;
    scratch->viewSimpleStore(&resampled);
    if (errorPending() || resampled == nullptr)
        return;
    scratch->removeSimpleStore(resampled);
    openStore(store, TRUE);
    if (!errorPending()) {
        pixel_step(store, resampled, before, after, valid);
        // Closed before installResampled runs, because that may delete this store.
        NESTED_LEVEL close_level;
        closeStore(store, TRUE);
    }
    if (!errorPending())
        installResampled(resampled, store, mgr, full_resolution, where);
    deleteStore(resampled);
    // Working on reduced copies, the full-resolution outline follows.
    if (!errorPending() && !applying && !full_resolution && slot_outline != nullptr && slot_outline != outline)
        shape_step(slot_outline);
    // Noted only when the full pair was worked on. After work on the reduced copies the full
    // store's pixels still lag behind their outline, and noting it here would hide that change
    // from applyPendingTransform.
    if (!errorPending() && outline == slot_outline)
        noteInStep(outline);
    if (!errorPending()) {
        if (SHAPE_BAND_LAYER *layer = outline->viewRbandLayer())
            layer->updateShape(outline, TRUE);
    }
}

void MASK::resizeBy(float x_factor, float y_factor, const FLOAT_POINT &anchor, OP_RASTER_MGR *mgr,
                    Boolean full_resolution)
{
    CALL_GUARD guard;
    // NaN fails the finite test and zero or negative factors the comparisons, all before the
    // outline is touched.
    if (!(std::isfinite(x_factor) && std::isfinite(y_factor) && x_factor > 0.0f && y_factor > 0.0f)) {
        reportInvalidInvocation(W_RESIZE);
        return;
    }
    resample(
        mgr, full_resolution, W_RESIZE, [&](GEOM_COMP *shape) { shape->scale(x_factor, y_factor, anchor); },
        [&](PIX_STORE *store, PIX_STORE *into, const FLOAT_BBOX &before, const FLOAT_BBOX &after, const BBOX &valid) {
            // The pixel factors make the store's pixels span the outline's
            // new box: its extent plus one pixels across, from the valid
            // box's pixels.
            const float width_after = after.right - after.left;
            const float height_after = after.bottom - after.top;
            // Take a valid box 10 pixels wide whose outline grows from width 9 to 18 under a
            // factor of 2: fx is (18 + 1) / 10 = 1.9, giving 19 pixels, where the plain factor
            // would give 20.
            const float fx = (width_after + 1.0f) / float(boxWidth(valid));
            const float fy = (height_after + 1.0f) / float(boxHeight(valid));
            // Finite factors can still push the new extent past the float range, so the derived
            // ones are tested again.
            if (!(std::isfinite(fx) && std::isfinite(fy) && fx > 0.0f && fy > 0.0f)) {
                reportInvalidInvocation(W_RESIZE);
                return;
            }
            // The anchor is in picture coordinates; less the outline's old top left it becomes a
            // point in the store's pixels.
            LONG_POINT hotspot(truncatedPoint(anchor.x - before.left), truncatedPoint(anchor.y - before.top));
            store->scaleBy(fx, fy, into, 0, &hotspot);
        });
}

void MASK::rotate(float angle, const FLOAT_POINT &anchor, OP_RASTER_MGR *mgr, Boolean full_resolution)
{
    CALL_GUARD guard;
    if (!std::isfinite(angle)) {
        reportInvalidInvocation(W_ROTATE);
        return;
    }
    // Pixels and outline turn by angles of opposite sign: the store's
    // rotation counts counter-clockwise on the screen, the outline's
    // clockwise.
    SESSION_SERVICES *session = SESSION_SERVICES::current();
    if (session != nullptr)
        session->beginProgressStep();
    resample(
        mgr, full_resolution, W_ROTATE, [&](GEOM_COMP *shape) { shape->rotate(angle, anchor); },
        [&](PIX_STORE *store, PIX_STORE *into, const FLOAT_BBOX &before, const FLOAT_BBOX &, const BBOX &) {
            if (session != nullptr)
                session->reportProgress(0.9f);
            LONG_POINT point(truncatedPoint(anchor.x - before.left), truncatedPoint(anchor.y - before.top));
            store->rotate(-angle, into, &point, FALSE);
        });
    // The step is ended whether or not resample succeeded, to match the beginning above; full
    // progress is reported on success alone.
    if (session != nullptr) {
        if (!errorPending())
            session->reportProgress(1.0f);
        NESTED_LEVEL progress_end;
        session->endProgressStep();
    }
}

void MASK::perspective(const float matrix[3][3], OP_RASTER_MGR *mgr, Boolean full_resolution)
{
    CALL_GUARD guard;
    float m[9];
    // Refused before the progress step begins, so this early return leaves no step open.
    if (!mappingMatrix(matrix, m)) {
        reportInvalidInvocation(W_PERSPECTIVE);
        return;
    }
    SESSION_SERVICES *session = SESSION_SERVICES::current();
    if (session != nullptr)
        session->beginProgressStep();
    resample(
        mgr, full_resolution, W_PERSPECTIVE,
        [&](GEOM_COMP *shape) {
            // The outline takes the nine values in a row and the store the 3 by 3 form; both hold
            // the same numbers, so shape and pixels are mapped alike.
            shape->perspective(m);
            if (session != nullptr && !errorPending())
                session->reportProgress(0.5f);
        },
        [&](PIX_STORE *store, PIX_STORE *into, const FLOAT_BBOX &before, const FLOAT_BBOX &after, const BBOX &) {
            // Store pixel (x, y) lies at the outline's top left plus (x, y);
            // the result starts at the top left of the outline's new box.
            LONG_POINT mapped;
            store->perspective(matrix, into, LONG_POINT(truncatedPoint(before.left), truncatedPoint(before.top)),
                               &mapped, after, FALSE);
            if (session != nullptr && !errorPending())
                session->reportProgress(0.9f);
        });
    // The mapped shape need not fill its own box, so the pixels between its edge and the box are
    // set afterwards.
    if (!errorPending())
        _cleanupPixStore();
    if (session != nullptr) {
        if (!errorPending())
            session->reportProgress(1.0f);
        NESTED_LEVEL progress_end;
        session->endProgressStep();
    }
}

// Goes over the current store tile by tile, asks the outline how far it covers each pixel there,
// and rewrites the values from that coverage.
void MASK::_cleanupPixStore()
{
    CALL_GUARD guard;
    GEOM_COMP *outline = currentOutline();
    PIX_STORE *store = currentStore();
    if (outline == nullptr || store == nullptr)
        return;
    const BBOX o = outlineBox(outline);
    if (o.isEmpty())
        return;
    const BBOX in_store = relativeTo(o, o.left, o.top);
    // The last indices start below the first, so the loops do nothing unless viewTileRange sets a
    // range.
    int32_t first_row = 0, first_col = 0, last_row = -1, last_col = -1;
    store->viewTileRange(in_store, &first_row, &first_col, &last_row, &last_col);
    uint32_t tile_w = 0, tile_h = 0;
    store->viewTileSize(&tile_w, &tile_h);
    std::vector<char> coverage;
    try {
        // One buffer serves all tiles. It is indexed by the pixels of a tile's box, so no tile box
        // may hold more than tile_w by tile_h pixels.
        coverage.resize(size_t(tile_w) * size_t(tile_h));
    } catch (const std::bad_alloc &) {
        reportOutOfMemory(W_CLEANUP);
        return;
    }
    openStore(store, FALSE);
    if (errorPending())
        return;
    // Paired with endLoadInterior at the end, which is reached after an error in the loops as
    // well.
    outline->initForLoadInterior(1);
    for (int32_t r = first_row; r <= last_row && !errorPending(); ++r)
        for (int32_t c = first_col; c <= last_col && !errorPending(); ++c) {
            TILE *tile = nullptr;
            store->editTile(r, c, &tile);
            // Leaves the column loop only. With an error pending the row loop stops too; a null
            // tile without an error just ends this row of tiles.
            if (errorPending() || tile == nullptr)
                break;
            BBOX tile_box;
            tile->viewBBox(&tile_box);
            const BBOX at_picture = movedBy(tile_box, o.left, o.top);
            // Cleared for each tile, or coverage of the previous tile would count wherever
            // loadInterior writes nothing.
            std::fill(coverage.begin(), coverage.end(), 0);
            outline->setInteriorBBox(at_picture);
            if (!errorPending())
                outline->loadInterior(OTYPE_MASK, coverage.data(), at_picture, 1);
            if (!errorPending()) {
                // Outside the outline the mask lets everything through;
                // inside it the outline's coverage weakens the value.
                const int64_t width = boxWidth(tile_box);
                std::vector<char> values(size_t(width * boxHeight(tile_box)));
                tile->readPixelBuffer(OTYPE_MASK, tile_box, values.data(), FALSE);
                for (size_t k = 0; k < values.size(); ++k) {
                    const unsigned w = static_cast<unsigned char>(coverage[k]);
                    const unsigned m = static_cast<unsigned char>(values[k]);
                    // A value of 200 under coverage 128 becomes 200 x 128 / 255 = 100, truncated.
                    // Full coverage of 255 leaves the value unchanged.
                    values[k] = char(w == 0 ? 255 : m * w / 255);
                }
                tile->writeFirstChannel(OTYPE_MASK, tile_box, values.data());
            }
            NESTED_LEVEL release_level;
            store->releaseTile(tile);
        }
    if (!errorPending())
        store->commit();
    NESTED_LEVEL cleanup;
    outline->endLoadInterior();
    closeStore(store, FALSE);
}

// ---- Fast mode

void MASK::setZoomFactor(int32_t zoom_factor)
{
    CALL_GUARD guard;
    // The reduced copies go whatever the new factor is. From 2 upwards new ones are made from the
    // full pair; below 2 the changes that waited are carried into the full store.
    dropReducedOutline();
    dropReducedMask();
    GEOM_COMP *outline = viewOutline();
    PIX_STORE *store = viewStore();
    if (zoom_factor < 2) {
        ATTENUATOR_HOST *host = ATTENUATOR_HOST::current();
        // While the display is still suspended the change stays pending for a later call.
        const bool waiting = host != nullptr && host->hasCurrentPicture() && host->isDisplaySuspended();
        if (!waiting)
            applyPendingTransform();
        return;
    }
    if (outline == nullptr || store == nullptr)
        return;
    auto *reduced = new (std::nothrow) FAST_RASTER(store);
    if (reduced == nullptr) {
        reportOutOfMemory("MASK::setZoomFactor( long )");
        return;
    }
    // Stored before it is set up, so that the cleanup at the end can drop it.
    reducedMask = reduced;
    uint32_t width = 0, height = 0;
    Otype type = OTYPE_MASK;
    float resolution = 0.0f;
    // The full store is opened here just to read its measures; openStore opens it again when
    // pixels are wanted.
    store->open(TRUE);
    if (!errorPending()) {
        store->viewSize(&width, &height);
        store->viewPixelType(&type);
        store->viewResolution(&resolution);
        NESTED_LEVEL close_level;
        store->close(TRUE);
    }
    if (!errorPending())
        reduced->createWithBackground(width, height, type, resolution, store->viewBackgroundColor(), 0, 0, zoom_factor,
                                  0);
    // The copy is not scaled here: outline coordinates stay those of the picture, and the
    // reduction concerns the pixels alone.
    if (!errorPending())
        outline->duplicate(&reducedOutline);
    if (!errorPending() && reducedOutline != nullptr) {
        ATTENUATOR_HOST *host = ATTENUATOR_HOST::current();
        if (host != nullptr && host->hasCurrentPicture())
            if (auto *layer = dynamic_cast<RBAND_REND_LAYER *>(host->viewRbandLayer()))
                layer->addShape(reducedOutline, 1, FALSE);
    }
    // Both reduced copies go together, otherwise currentOutline and currentStore could pair a
    // reduced one with a full one.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        dropReducedOutline();
        dropReducedMask();
    }
}

// Brings the full store up to its outline after transforms that changed the outline alone. However
// many there were, their combined matrix is applied in a single resampling, so the pixels are
// interpolated once.
void MASK::applyPendingTransform()
{
    CALL_GUARD guard;
    GEOM_COMP *outline = viewOutline();
    PIX_STORE *store = viewStore();
    if (outline == nullptr || store == nullptr || applying)
        return;
    // With no record there is nothing to compare with, so the outline as it stands is taken to
    // match the pixels.
    if (!synced) {
        noteInStep(outline);
        return;
    }
    float *now = nullptr;
    outline->viewTransform(&now);
    if (now == nullptr)
        return;
    // Pending = now x synced^-1: transforms pre-multiply the outline's.
    double inverse[9];
    double s[9];
    for (int i = 0; i < 9; ++i)
        s[i] = syncedTransform[i];
    const double det = s[0] * (s[4] * s[8] - s[5] * s[7]) - s[1] * (s[3] * s[8] - s[5] * s[6]) +
                       s[2] * (s[3] * s[7] - s[4] * s[6]);
    // A recorded transform that cannot be inverted gives no difference; the present outline is
    // then recorded and the pixels stay as they are.
    if (!std::isfinite(det) || det == 0.0) {
        noteInStep(outline);
        return;
    }
    // The transposed cofactors divided by the determinant, row by row: inverse[1] is row 0, column
    // 1.
    inverse[0] = (s[4] * s[8] - s[5] * s[7]) / det;
    inverse[1] = (s[2] * s[7] - s[1] * s[8]) / det;
    inverse[2] = (s[1] * s[5] - s[2] * s[4]) / det;
    inverse[3] = (s[5] * s[6] - s[3] * s[8]) / det;
    inverse[4] = (s[0] * s[8] - s[2] * s[6]) / det;
    inverse[5] = (s[2] * s[3] - s[0] * s[5]) / det;
    inverse[6] = (s[3] * s[7] - s[4] * s[6]) / det;
    inverse[7] = (s[1] * s[6] - s[0] * s[7]) / det;
    inverse[8] = (s[0] * s[4] - s[1] * s[3]) / det;
    // If the record is a scaling by 2 and the outline now has a scaling by 6, the pending matrix
    // is a scaling by 3.
    float pending[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            double v = 0;
            for (int k = 0; k < 3; ++k)
                v += double(now[r * 3 + k]) * inverse[k * 3 + c];
            pending[r][c] = float(v);
        }
    constexpr float EPS = 1.0e-5f;
    // pending[0][2] and pending[1][2] are left out because they hold the shift, which needs no
    // resampling.
    const bool linear_identity = std::fabs(pending[0][0] - 1) < EPS && std::fabs(pending[0][1]) < EPS &&
                                 std::fabs(pending[1][0]) < EPS && std::fabs(pending[1][1] - 1) < EPS &&
                                 std::fabs(pending[2][0]) < EPS && std::fabs(pending[2][1]) < EPS &&
                                 std::fabs(pending[2][2] - 1) < EPS;
    // A translation (or nothing): the store follows the outline's top left.
    if (linear_identity) {
        noteInStep(outline);
        return;
    }
    OP_RASTER_MGR *mgr = nullptr;
    viewOpRasterMgr(&mgr);
    // While this is set, resample works on the pixels even if the display is suspended, and a
    // nested call of this method returns at once.
    applying = TRUE;
    // The pixels still belong to the place where the outline last matched them, so the mapping
    // starts from this origin and not from the outline's present corner.
    const LONG_POINT origin = storeOrigin;
    // The shape step is empty because the outline already carries the change; running it again
    // would apply it twice.
    resample(
        mgr, TRUE, W_PERSPECTIVE, [](GEOM_COMP *) {},
        [&](PIX_STORE *from, PIX_STORE *into, const FLOAT_BBOX &, const FLOAT_BBOX &after, const BBOX &) {
            LONG_POINT mapped;
            from->perspective(pending, into, origin, &mapped, after, FALSE);
        });
    applying = FALSE;
    if (!errorPending())
        _cleanupPixStore();
    if (!errorPending())
        noteInStep(outline);
}

// ---- Key frames

Boolean MASK::interpolate(PERS_OBJECT_FILE *file_a, PERS_OBJECT_FILE *file_b, float fraction)
{
    CALL_GUARD guard;
    // Only the offset is interpolated. file_a is merely asked whether it holds this mask: the
    // starting value is the mask's own present offset, and the end value comes from the mask with
    // the same id in file_b.
    if (file_a == nullptr || file_b == nullptr || objectId < 0 || !std::isfinite(fraction))
        return FALSE;
    if (!file_a->isObjectPresent(objectId) || !file_b->isObjectPresent(objectId))
        return FALSE;
    PERS_OBJECT *object = nullptr;
    file_b->viewObject(objectId, &object);
    if (errorPending())
        return FALSE;
    MASK *other = dynamic_cast<MASK *>(object);
    if (other == nullptr || other == this)
        return FALSE;
    LONG_POINT here, there;
    viewOffset(here);
    other->viewOffset(there);
    // In doubles: the difference of two 32-bit values does not fit 32 bits.
    auto towards = [fraction](int32_t from, int32_t to) {
        // From 10 to 20 at fraction 0.25 gives 12.5, truncated to 12. A fraction outside 0 to 1
        // goes beyond the two ends and is held to the 32-bit range.
        const double moved = double(from) + (double(to) - double(from)) * double(fraction);
        const double clamped = std::clamp(std::trunc(moved), double(INT32_MIN), double(INT32_MAX));
        return int32_t(clamped);
    };
    const LONG_POINT moved(towards(here.x, there.x), towards(here.y, there.y));
    const Boolean changed = moved.x != here.x || moved.y != here.y;
    // Built from the two coordinates, so the tag written is the constructor's and not the one read
    // into here.
    setOffset(LONG_POINT(moved.x, moved.y));
    return changed;
}

void MASK::setKeyFrame(PERS_OBJECT_FILE *file)
{
    CALL_GUARD guard;
    // The key frame is looked up by this mask's own id, so a mask without one has no counterpart
    // in the file.
    if (file == nullptr || objectId < 0)
        return;
    PERS_OBJECT *object = nullptr;
    file->viewObject(objectId, &object);
    if (errorPending())
        return;
    MASK *other = dynamic_cast<MASK *>(object);
    // A null object ends here too, since dynamic_cast of null gives null.
    if (other == nullptr) {
        reportError(ERR_DAMAGED_OBJECT, "The key frame of a mask is not a mask", W_KEY_FRAME);
        return;
    }
    takeKeyFrame(other);
}

// The first call copies the other mask's outline and store. Later calls keep those copies until
// dropKeyFrame and just take over the other outline's present transform.
void MASK::takeKeyFrame(MASK *other)
{
    CALL_GUARD guard;
    GEOM_COMP *other_outline = other->viewOutline();
    // The key frame is copied: the other file may unload its objects
    // while this mask still follows them.
    if (keyOutline == nullptr && keyStore == nullptr) {
        if (other_outline != nullptr)
            other_outline->duplicate(&keyOutline);
        PIX_STORE *other_store = other->viewStore();
        if (!errorPending() && other_store != nullptr) {
            other_store->open(TRUE);
            if (!errorPending()) {
                other_store->duplicate(&keyStore);
                NESTED_LEVEL close_level;
                other_store->close(TRUE);
            }
        }
        // A half-made key frame is dropped, so the next call starts copying afresh.
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            dropKeyFrame();
            return;
        }
    }
    GEOM_COMP *outline = viewOutline();
    if (outline == nullptr || other_outline == nullptr)
        return;
    float *theirs = nullptr;
    other_outline->viewTransform(&theirs);
    if (errorPending() || theirs == nullptr)
        return;
    float *mine = nullptr;
    outline->viewTransform(&mine);
    if (errorPending() || mine == nullptr)
        return;
    // The pointer leads into the outline's own matrix, so this copy changes the outline in place.
    std::memcpy(mine, theirs, 9 * sizeof(float));
    // The transform taken is the key frame's account, not a change the
    // pixels must follow.
    noteInStep(outline);
}

// Makes the mask anew from the key frame's copies and not from its present pixels, so repeated
// calls do not pile up resampling losses. The matrix therefore counts from the key frame, not from
// the previous call. Without both copies nothing happens.
void MASK::transformByMatrix(const float matrix[3][3])
{
    CALL_GUARD guard;
    if (keyOutline == nullptr || keyStore == nullptr)
        return;
    float m[9];
    if (!mappingMatrix(matrix, m)) {
        reportInvalidInvocation(W_BY_MATRIX);
        return;
    }
    SCRATCH_MANAGER *scratch = SCRATCH_MANAGER::ofSession(W_BY_MATRIX);
    if (scratch == nullptr)
        return;
    GEOM_COMP *outline = nullptr;
    // The key outline itself must stay as it was for the next call, so a duplicate is transformed.
    keyOutline->duplicate(&outline);
    if (errorPending() || outline == nullptr)
        return;
    FLOAT_BBOX before, after;
    outline->viewBBox(before);
    outline->perspective(m);
    if (!errorPending())
        outline->viewBBox(after);
    PIX_STORE *resampled = nullptr;
    if (!errorPending())
        scratch->viewSimpleStore(&resampled);
    if (!errorPending() && resampled != nullptr) {
        scratch->removeSimpleStore(resampled);
        SESSION_SERVICES *session = SESSION_SERVICES::current();
        if (session != nullptr)
            session->beginProgressStep();
        keyStore->open(TRUE);
        if (!errorPending()) {
            LONG_POINT mapped;
            keyStore->perspective(matrix, resampled, LONG_POINT(truncatedPoint(before.left), truncatedPoint(before.top)),
                                  &mapped, after, FALSE);
            NESTED_LEVEL close_level;
            keyStore->close(TRUE);
        }
        if (session != nullptr) {
            NESTED_LEVEL progress_end;
            session->endProgressStep();
        }
    }
    if (!errorPending() && resampled != nullptr) {
        OP_RASTER_MGR *mgr = nullptr;
        viewOpRasterMgr(&mgr);
        PIX_STORE *old = viewStore();
        if (old != nullptr) {
            installResampled(resampled, old, mgr, TRUE, W_BY_MATRIX);
        } else {
            // With no store to replace, the slot takes the result itself; the pointer is then set
            // to null so that the deletion below passes it by.
            setRef(2, resampled);
            resampled = nullptr;
        }
    }
    deleteStore(resampled);
    // Until setOutline takes it, the new outline belongs to this method, so a failure has to
    // delete it here.
    if (errorPending()) {
        deleteShape(outline);
        return;
    }
    setOutline(outline);
}
