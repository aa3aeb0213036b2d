/*
 * Keeps a large bit mask in the pages of a block store and hands out its rows through a small ring
 * of reusable views. Both constructors settle the geometry and the store first and then make the
 * views; viewRow turns a row number into a block, finds or fetches that block's page and aims the
 * next view at the row. The held pages belong to the current store, so freeCachedPages must run
 * before that store is freed or replaced. Views handed out earlier still point into the old pages
 * and have to be asked for again.
 */
#include "pixels/bit_row_array.h"

#include <new>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/op_raster_mgr.h"
#include "foundation/page.h"
#include "foundation/pers_object_file.h"
#include "foundation/pers_types.h"
#include "foundation/session_services.h"
#include "foundation/ty_path.h"
#include "kernels/otype.h"
#include "pixels/bit_row.h"
#include "pixels/raster_file.h"
#include "pixels/scratch_manager.h"
#include "pixels/simple_raster.h"

namespace {

PERS_TYPE_REGISTRAR bitRowArrayRegistrar(BIT_ROW_ARRAY_TYPE, buildPersObject<BIT_ROW_ARRAY>);

constexpr int32_t VIEW_COUNT = 10;
constexpr int32_t BLOCK_BYTES = 65536;
// A block is a 256 by 256 tile of one-byte pixels, which makes the 65536 bytes above.
constexpr int32_t BLOCK_SIDE = 256;
constexpr int32_t ERR_USER = 165;

const char W_SIZES[] = "BIT_ROW_ARRAY::BIT_ROW_ARRAY( long , long )";
const char W_LOADED[] = "BIT_ROW_ARRAY::BIT_ROW_ARRAY( )";

} // namespace

BIT_ROW_ARRAY::BIT_ROW_ARRAY(int32_t words_per_row, int32_t rows, OP_RASTER_MGR *mgr, const ImplConstr &args)
    : PERS_OBJECT(args)
{
    CALL_GUARD guard;
    if (errorPending())
        return;
    rasterMgr = mgr;
    // A row longer than a block (more than 16384 words) fits no page.
    if (words_per_row <= 0 || rows <= 0 || words_per_row > BLOCK_BYTES / 4) {
        reportError(ERR_USER, "user error", W_SIZES);
        return;
    }
    // Rows are not split across blocks, so the tail of a block may go unused. With 100 words a row
    // is 400 bytes, a block holds 163 rows, and 1000 rows need (1000 + 162) / 163 = 7 blocks.
    int32_t rows_per_block = BLOCK_BYTES / (4 * words_per_row);
    int32_t blocks = (rows + rows_per_block - 1) / rows_per_block;
    // The blocks lie side by side in the store, so its width is blocks * 256. The product is
    // checked in 64 bits before it is used as an int32_t below.
    if (int64_t(blocks) * BLOCK_SIDE > INT32_MAX / 2) {
        reportError(ERR_USER, "user error", W_SIZES);
        return;
    }
    putInt32(body, 12, rows_per_block);
    putInt32(body, 16, blocks);
    _createStore(blocks * BLOCK_SIDE, BLOCK_SIDE, W_SIZES);
    if (errorPending())
        return;
    putInt32(body, 4, rows);
    putInt32(body, 8, words_per_row);
    // rowBytes is not part of the stored body, so each constructor has to work it out before
    // viewRow can use it.
    rowBytes = 4 * words_per_row;
    _assignRows(W_SIZES);
}

BIT_ROW_ARRAY::BIT_ROW_ARRAY(const ImplConstr &args) : PERS_OBJECT(args)
{
    CALL_GUARD guard;
    if (errorPending())
        return;
    upgradeLevel(BIT_ROW_ARRAY_TYPE, 20, 1);
    if (errorPending())
        return;
    if (file != nullptr)
        file->viewOpRasterMgr(&rasterMgr);
    if (errorPending())
        return;
    // The stored fields are outside input: they must describe blocks the
    // stored store holds.
    const int32_t rows = viewRows(), words = viewWordsPerRow();
    // The order of these tests matters: words is known to be positive and bounded before it
    // divides, and the rows per block are known to match a non-zero quotient before they divide in
    // turn.
    const bool sound = rows > 0 && words > 0 && words <= BLOCK_BYTES / 4 &&
                       viewRowsPerBlock() == BLOCK_BYTES / (4 * words) &&
                       viewBlocks() == (rows + viewRowsPerBlock() - 1) / viewRowsPerBlock();
    PIX_STORE *store = viewStore();
    if (!sound || store == nullptr) {
        reportError(ERR_DAMAGED_OBJECT, "The stored object is damaged", W_LOADED);
        return;
    }
    store->open(FALSE);
    if (errorPending())
        return;
    BBOX box;
    store->viewBBox(box);
    Otype type = 0;
    uint32_t tw = 0, th = 0;
    store->viewTileSize(&tw, &th);
    type = box.isEmpty() ? 0 : OTYPE_MASK;
    // The store must have exactly the shape _createStore gives it, one line of 256 by 256 tiles,
    // because viewRow uses the block number directly as the page number.
    if (box != BBOX(0, 0, viewBlocks() * BLOCK_SIDE - 1, BLOCK_SIDE - 1) || tw != BLOCK_SIDE || th != BLOCK_SIDE ||
        type != OTYPE_MASK) {
        reportError(ERR_DAMAGED_OBJECT, "The stored object is damaged", W_LOADED);
        return;
    }
    rowBytes = 4 * words;
    _assignRows(W_LOADED);
}

// The views go first, as they point into pages about to be given back. During an unload the store
// is not deleted from here; only the page holds are returned.
BIT_ROW_ARRAY::~BIT_ROW_ARRAY()
{
    CALL_GUARD guard;
    if (rowViews != nullptr) {
        for (int32_t i = 0; i < VIEW_COUNT; ++i)
            delete rowViews[i];
        delete[] rowViews;
        rowViews = nullptr;
    }
    if (!isUnloading())
        _releaseStore();
    else
        freeCachedPages();
}

int32_t BIT_ROW_ARRAY::viewRows() const { return getInt32(body, 4); }
int32_t BIT_ROW_ARRAY::viewWordsPerRow() const { return getInt32(body, 8); }
int32_t BIT_ROW_ARRAY::viewRowsPerBlock() const { return getInt32(body, 12); }
int32_t BIT_ROW_ARRAY::viewBlocks() const { return getInt32(body, 16); }

// Gives null when there is no reference slot, when the slot does not hold an object, or when that
// object is not a PIX_STORE.
PIX_STORE *BIT_ROW_ARRAY::viewStore() const
{
    PERS_OBJECT *slot = refCount >= 1 ? viewRef(1) : nullptr;
    return isPersObjectRef(slot) ? dynamic_cast<PIX_STORE *>(slot) : nullptr;
}

// Depending on rasterMgr, the store is a raster file in the manager's file or a scratch raster.
// Even without a scratch path a SIMPLE_RASTER is made, with a null path.
void BIT_ROW_ARRAY::_createStore(int32_t width, int32_t height, const char *where)
{
    CALL_GUARD guard;
    PIX_STORE *store = nullptr;
    if (rasterMgr != nullptr) {
        store = new (std::nothrow) RASTER_FILE(Boolean(FALSE), rasterMgr->viewFile(), RASTER_FILE::newArgs());
    } else {
        // A scratch store of the session: pages in memory, written out to a
        // scratch file of its own when memory runs short.
        SESSION_SERVICES *session = SESSION_SERVICES::current();
        SCRATCH_MANAGER *scratch = session != nullptr ? session->viewScratchManager() : nullptr;
        OP_RASTER_MGR *names = scratch != nullptr ? scratch->viewRasterManager() : nullptr;
        vfsPath *path = nullptr;
        if (names != nullptr)
            names->genScratchPathName(&path);
        if (errorPending())
            return;
        TY_PATH copy(path != nullptr ? *path : TY_PATH());
        store = new (std::nothrow) SIMPLE_RASTER(path != nullptr ? &copy : nullptr);
    }
    if (store == nullptr) {
        reportOutOfMemory(where);
        return;
    }
    // The reference is set before createDefault, so if that step fails the store can still be
    // reached, and later released, through viewStore.
    setRef(1, store);
    if (errorPending())
        return;
    store->createDefault(uint32_t(width), uint32_t(height), OTYPE_MASK, BLOCK_SIDE, BLOCK_SIDE);
}

// Works from pagesFrom rather than viewStore and leaves every slot empty, so a second call in a
// row does nothing. Views are not re-aimed here.
void BIT_ROW_ARRAY::freeCachedPages()
{
    // An unload frees the objects one after another in an order of its own:
    // the store, or the pages of a stored one, may have gone before this
    // array.  What is still there gets its hold back, or the store would
    // find its pages held when it goes.
    const bool unloadingNow = isUnloading() != FALSE;
    PIX_STORE *store = pagesFrom;
    const bool storeThere = store != nullptr && (!unloadingNow || PERS_OBJECT::isLive(store));
    for (int32_t i = 0; i < CACHED_PAGES; ++i) {
        if (cachedPage[i] != nullptr && storeThere && (!unloadingNow || PERS_OBJECT::isLive(cachedPage[i])))
            store->freePage(cachedPage[i]);
        cachedPage[i] = nullptr;
        cachedBlock[i] = -1;
    }
    pagesFrom = nullptr;
    nextSlot = 0;
}

// Held pages go back first, then the storage is freed, and the reference is cleared before the
// delete so that slot 1 is not left pointing at a deleted object. If freeing the storage fails,
// the store stays in its slot.
void BIT_ROW_ARRAY::_releaseStore()
{
    CALL_GUARD guard;
    freeCachedPages();
    PIX_STORE *store = viewStore();
    if (store == nullptr)
        return;
    store->freeStorage();
    if (errorPending())
        return;
    setRef(1, nullptr);
    delete store;
}

void BIT_ROW_ARRAY::_assignRows(const char *)
{
    CALL_GUARD guard;
    static const char where[] = "BIT_ROW_ARRAY::_assignRows( )";
    // The trailing () sets all the pointers to null.
    rowViews = new (std::nothrow) BIT_ROW *[VIEW_COUNT]();
    if (rowViews == nullptr) {
        reportOutOfMemory(where);
        return;
    }
    for (int32_t i = 0; i < VIEW_COUNT; ++i) {
        rowViews[i] = new (std::nothrow) BIT_ROW(BIT_ROW::newArgs());
        if (rowViews[i] == nullptr)
            reportOutOfMemory(where);
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            // The loop includes entry i, which may be null after a failed allocation; deleting
            // null does nothing. Resetting rowViews makes viewRow return null from then on.
            for (int32_t k = 0; k <= i; ++k)
                delete rowViews[k];
            delete[] rowViews;
            rowViews = nullptr;
            return;
        }
    }
    nextView = 0;
}

// Returns null only when the views were never made; other failures give the first slot, whose view
// still shows whatever it was last aimed at. Callers therefore have to look at the error state and
// not just at the pointer.
BIT_ROW **BIT_ROW_ARRAY::viewRow(int32_t r)
{
    CALL_GUARD guard;
    if (rowViews == nullptr)
        return nullptr;
    if (r < 0 || r >= viewRows()) {
        reportInvalidInvocation("BIT_ROW_ARRAY::viewRow( long )");
        return &rowViews[0];
    }
    // With 163 rows of 400 bytes per block, row 500 falls in block 3 as its row 11, which starts
    // at byte 4400 of the page.
    const int32_t block = r / viewRowsPerBlock();
    int32_t slot = -1;
    // A hit does not change the order of replacement. Pages leave in the order they were fetched,
    // so a page used a moment ago can still be the next to go.
    for (int32_t i = 0; i < CACHED_PAGES; ++i)
        if (cachedBlock[i] == block && cachedPage[i] != nullptr) {
            slot = i;
            break;
        }
    if (slot < 0) {
        PIX_STORE *store = viewStore();
        if (store == nullptr) {
            reportInvalidInvocation("BIT_ROW_ARRAY::viewRow( long )");
            return &rowViews[0];
        }
        slot = nextSlot;
        if (cachedPage[slot] != nullptr) {
            // The oldest page goes: views of its rows are no longer valid.
            store->freePage(cachedPage[slot]);
            cachedPage[slot] = nullptr;
            cachedBlock[slot] = -1;
        }
        PAGE *page = nullptr;
        store->editPage(block, &page);
        // After a failed fetch the slot is empty and nextSlot has not moved, so the next miss
        // tries the same slot.
        if (errorPending())
            return &rowViews[0];
        cachedPage[slot] = page;
        cachedBlock[slot] = block;
        pagesFrom = store;
        nextSlot = slot == CACHED_PAGES - 1 ? 0 : slot + 1;
    }
    BIT_ROW **view = &rowViews[nextView];
    (*view)->aim(reinterpret_cast<uint32_t *>(cachedPage[slot]->data + size_t(r % viewRowsPerBlock()) * rowBytes),
                 viewWordsPerRow());
    // The ring moves on with each successful call, even when the same row is asked for twice.
    nextView = int16_t(nextView == VIEW_COUNT - 1 ? 0 : nextView + 1);
    return view;
}

void BIT_ROW_ARRAY::clearAll()
{
    CALL_GUARD guard;
    PIX_STORE *store = viewStore();
    if (store == nullptr)
        return;
    BBOX box;
    // The box has to be read now, since _releaseStore deletes the store. The new store gets the
    // same size, so the body fields and the views are kept.
    store->viewBBox(box);
    _releaseStore();
    if (errorPending() || box.isEmpty())
        return;
    _createStore(box.right - box.left + 1, box.bottom - box.top + 1, "BIT_ROW_ARRAY::clearAll( )");
}

// Does nothing without a store or a file, or when the store's viewType() is above 0. The argument
// is not used.
void BIT_ROW_ARRAY::noteLocation(int32_t)
{
    CALL_GUARD guard;
    static const char where[] = "BIT_ROW_ARRAY::noteLocation( long )";
    PIX_STORE *scratch = viewStore();
    if (errorPending() || scratch == nullptr || scratch->viewType() > 0 || file == nullptr)
        return;
    OP_RASTER_MGR *mgr = nullptr;
    file->viewOpRasterMgr(&mgr);
    if (errorPending() || mgr == nullptr)
        return;
    auto *kept = new (std::nothrow) RASTER_FILE(Boolean(FALSE), mgr->viewFile(), RASTER_FILE::newArgs());
    if (kept == nullptr) {
        reportOutOfMemory(where);
        return;
    }
    // The views' pages go back first: the copy must hold what they wrote.
    freeCachedPages();
    kept->createCopyOf(scratch, 0);
    if (!errorPending())
        kept->open(FALSE);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete kept;
        return;
    }
    rasterMgr = mgr;
    // The switch comes only after the copy has been made and opened, so a failure before this
    // point leaves the array on its old store. The page cache is already empty, so the next
    // viewRow fetches from the new one.
    setRef(1, kept);
    scratch->freeStorage();
    delete scratch;
}

// Builds a second array of the same geometry and copies the store contents into it. The manager
// given here, which may be null, decides what kind of store the copy uses. On failure the new
// array is deleted and *copy stays null.
void BIT_ROW_ARRAY::duplicate(OP_RASTER_MGR *mgr, BIT_ROW_ARRAY **copy)
{
    CALL_GUARD guard;
    static const char where[] = "BIT_ROW_ARRAY::duplicate(  OP_RASTER_MGR *op_raster_mgr_ptr, BIT_ROW_ARRAY ** )";
    *copy = nullptr;
    BIT_ROW_ARRAY *made = new (std::nothrow) BIT_ROW_ARRAY(viewWordsPerRow(), viewRows(), mgr, newArgs());
    if (made == nullptr) {
        reportOutOfMemory(where);
        return;
    }
    // The copy's pages must hold what this array's views wrote.
    if (!errorPending())
        made->viewStore()->createCopyOf(viewStore(), 0);
    if (!errorPending())
        made->viewStore()->open(FALSE);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete made;
        return;
    }
    *copy = made;
}
