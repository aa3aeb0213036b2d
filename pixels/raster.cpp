/*
 * Keeps a picture's pixels as tiles of equal size, one cache page per tile, with the geometry in a
 * record inside the object's body. A stored raster has its record checked and then takes over a
 * parked page cache or attaches a fresh one; a new raster gets its record and cache from __create.
 * The page accessors fetch a page from the cache and fill it on first use, from the pixel block on
 * disk when that is placed, otherwise with zeros. Undo, layers and rollback are left to the cache.
 * In a save, noteSaved makes sure of the pixel block before commit writes changed pages into it.
 */
#include "pixels/raster.h"

#include <cstring>
#include <new>

#include "foundation/byte_fields.h"
#include "foundation/cache_manager.h"
#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "foundation/op_raster_mgr.h"
#include "foundation/os_file.h"
#include "foundation/page.h"
#include "foundation/page_cache.h"
#include "foundation/page_cache_key.h"
#include "foundation/page_list_mgr.h"
#include "foundation/page_pool.h"
#include "foundation/pages.h"
#include "foundation/pers_object_file.h"
#include "foundation/pers_types.h"
#include "foundation/raster_data_record.h"
#include "foundation/session_services.h"
#include "foundation/sm_file.h"
#include "foundation/ty_path.h"
#include "foundation/v787_file.h"
#include "kernels/otype.h"
#include "pixels/page_cache_forwards.h"
#include "pixels/raster_record.h"
#include "pixels/scratch_manager.h"

namespace {

// Built during static initialisation, this pairs the type code with the function that builds a
// RASTER for it.
PERS_TYPE_REGISTRAR rasterRegistrar(RASTER_TYPE, buildPersObject<RASTER>);

// Body offsets of the stored record.
constexpr int32_t B_RASTER_SCALE = 4;
// setResolution writes the same value to both resolution fields; viewResolution reads only the
// first.
constexpr int32_t B_RESOLUTION = 8;
constexpr int32_t B_RESOLUTION_2 = 12;
constexpr int32_t B_ROW_BYTES = 16;
constexpr int32_t B_RASTER_HEIGHT = 20;
constexpr int32_t B_TILE_ROW_BYTES = 24;
constexpr int32_t B_RASTER_TILE_HEIGHT = 28;
constexpr int32_t B_RASTER_BYTES_PER_PIXEL = 32;
constexpr int32_t B_RASTER_PIX_TYPE = 36;
// Four 32-bit values in the order top, left, right, bottom, at offsets 40, 44, 48 and 52, which
// end just before the flag byte at 56.
constexpr int32_t B_VALID_BOX = 40;
constexpr int32_t B_RASTER_STORE_FLAG = 56;

constexpr float NEW_RESOLUTION = 72.0f;
// A container sub-file's data area follows its header block.
constexpr int64_t HEADER_BLOCK = 1024;

const char W_CONSTRUCT[] = "RASTER::RASTER( ImplConstr )";
const char W_NOTE_SAVED[] = "RASTER::noteSaved( PERS_OBJECT_FILE *file_ptr )";
const char W_DUPLICATE_MGR[] = "RASTER::duplicate( OP_RASTER_MGR *, PIX_STORE ** )";
const char W_DUPLICATE[] = "RASTER::duplicate( PIX_STORE ** )";
const char W_READ_BODY[] = "RASTER::readPageBody( PAGE * )";
const char W_ATTACH[] = "RASTER::attachPageCache( int page_size )";
const char W_COMMIT[] = "RASTER::commit( )";
const char MSG_DAMAGED[] = "The stored object is damaged";

CACHE_MANAGER *rasterCacheManager()
{
    CACHE_MANAGER *manager = nullptr;
    if (SESSION_SERVICES *session = SESSION_SERVICES::current())
        session->viewCacheManager(&manager);
    return manager;
}

SCRATCH_MANAGER *scratchManager()
{
    SESSION_SERVICES *session = SESSION_SERVICES::current();
    return session != nullptr ? session->viewScratchManager() : nullptr;
}

// Passes null along each step, so a raster without a file, a store or a container simply gets null
// and callers need one test.
V787_FILE *containerOf(PERS_OBJECT_FILE *file)
{
    SM_FILE *store = file != nullptr ? file->viewStore() : nullptr;
    return store != nullptr ? store->viewContainer() : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// Construction

RASTER::RASTER(const ImplConstr &args) : PIX_STORE(args)
{
    CALL_GUARD guard;
    if (errorPending())
        return;
    upgradeLevel(RASTER_TYPE, 80, 1);
    if (errorPending())
        return;
    // A raster with no file or no id has no record to read. It gets zero geometry, which
    // setUpFromRecord would accept as an empty raster, and its page cache comes later with
    // __create.
    if (file == nullptr || objectId < 0) {
        putInt32(body, B_ROW_BYTES, 0);
        putInt32(body, B_RASTER_HEIGHT, 0);
        putInt32(body, B_TILE_ROW_BYTES, 0);
        putInt32(body, B_RASTER_TILE_HEIGHT, 0);
        putInt32(body, B_RASTER_PIX_TYPE, 0);
        putInt32(body, B_RASTER_BYTES_PER_PIXEL, 0);
        setResolution(NEW_RESOLUTION);
        __updateEffectiveBBox(BBOX());
        putInt32(body, B_RASTER_SCALE, 1);
        body[B_RASTER_STORE_FLAG] = 1;
        return;
    }
    // A record without geometry leaves no pages, and then no cache is attached. Everything below
    // may rely on a checked, positive page size.
    setUpFromRecord();
    if (errorPending() || pageCount() == 0)
        return;
    PAGE_CACHE *parked = nullptr;
    if (file->takeParkedPageCache(objectId, &parked)) {
        // The parked cache holds the pages this object had when it last left memory, so taking it
        // over keeps their changes. Its page size has to match the record, because page numbers
        // and byte counts are worked out from pageSize.
        if (parked->viewPageSize() == pageSize()) {
            pageCache = parked;
            return;
        }
        // A cache of other pages cannot be this raster's work.
        pageCache = parked;
        releaseCache();
        if (errorPending())
            return;
    }
    attachPageCache(pageSize());
}

RASTER::~RASTER()
{
    CALL_GUARD guard;
    // A raster leaving memory with its file open has handed its cache to
    // the file already (detachPageCache).  Any other cache goes back to the
    // manager: parked under the id of an object that is gone, it would be
    // handed to the next object given that id.
    releaseCache();
    // Unloaded with its file, the block is the file's; otherwise it goes
    // with the raster (and its place in the file with it).
    if (!isUnloading()) {
        // Reference 1 is the pixel block. The reference is cleared before the delete so that the
        // raster never points at a destroyed object.
        PERS_OBJECT *block = refCount >= 1 ? viewRef(1) : nullptr;
        if (isPersObjectRef(block)) {
            setRef(1, nullptr);
            delete block;
        }
    }
}

void RASTER::releaseCache()
{
    CALL_GUARD guard;
    if (pageCache == nullptr)
        return;
    PAGE_CACHE *cache = pageCache;
    // The member is cleared before the hold is given back, so a second call finds nothing to
    // release, even when the first one failed.
    pageCache = nullptr;
    CACHE_MANAGER::releaseHold(rasterCacheManager(), cache);
}

// The old cache goes first, so on any failure below the raster is left without a cache and the
// page accessors report an invalid invocation. The new cache is fetched under a key made from a
// scratch path name generated in this call.
void RASTER::attachPageCache(int32_t size)
{
    CALL_GUARD guard;
    releaseCache();
    if (errorPending())
        return;
    CACHE_MANAGER *manager = rasterCacheManager();
    SCRATCH_MANAGER *scratch = scratchManager();
    OP_RASTER_MGR *names = scratch != nullptr ? scratch->viewRasterManager() : nullptr;
    if (manager == nullptr || names == nullptr || size <= 0) {
        reportInvalidInvocation(W_ATTACH);
        return;
    }
    vfsPath *path = nullptr;
    names->genScratchPathName(&path);
    if (errorPending())
        return;
    PAGE_CACHE_KEY key(0, path, 0);
    if (errorPending())
        return;
    Boolean created = FALSE;
    manager->fetch(&key, size, -1, &pageCache, &created);
}

// Hands the raster's hold on the cache to the caller, possibly as null. The destructor then finds
// no cache and releases nothing.
void RASTER::detachPageCache(PAGE_CACHE **cache_ptr)
{
    *cache_ptr = pageCache;
    pageCache = nullptr;
}

// ---------------------------------------------------------------------------
// The record

RASTER_DATA_RECORD *RASTER::viewPixelBlock() const
{
    // The cast gives null for a missing block and for an object of another class alike;
    // setUpFromRecord tests the reference itself to tell the two apart.
    PERS_OBJECT *block = refCount >= 1 ? viewRef(1) : nullptr;
    return isPersObjectRef(block) ? dynamic_cast<RASTER_DATA_RECORD *>(block) : nullptr;
}

// One page is one tile: 1024 bytes per tile row and 256 rows make 262144 bytes. For a stored
// raster, recordIsSound has bounded the product before this is relied on.
int32_t RASTER::pageSize() const
{
    return int32_t(int64_t(getInt32(body, B_TILE_ROW_BYTES)) * getInt32(body, B_RASTER_TILE_HEIGHT));
}

int32_t RASTER::pageCount() const { return int32_t(tilesAcross * tilesDown); }

// A stored record is outside input: it must describe a store whose pages
// are its tiles, and all its pages together must fit a pixel block.
Boolean RASTER::recordIsSound() const
{
    RASTER_RECORD record;
    record.rowBytes = getInt32(body, B_ROW_BYTES);
    record.height = getInt32(body, B_RASTER_HEIGHT);
    record.tileRowBytes = getInt32(body, B_TILE_ROW_BYTES);
    record.tileHeight = getInt32(body, B_RASTER_TILE_HEIGHT);
    record.pixType = getInt32(body, B_RASTER_PIX_TYPE);
    record.scaleFactor = getInt32(body, B_RASTER_SCALE);
    const int32_t bpp = record.bytesPerPixel();
    // bpp is a divisor below, so a type without a pixel size has to be refused first. The stored
    // pixel size must also agree with the one derived from the type.
    if (bpp == 0 || getInt32(body, B_RASTER_BYTES_PER_PIXEL) != bpp || record.tileRowBytes <= 0 ||
        record.tileHeight <= 0 || record.scaleFactor < 1 || record.rowBytes <= 0 || record.height <= 0)
        return FALSE;
    // A tile covers scaleFactor times its own pixels in the picture: 1024 bytes of 4-byte pixels
    // are 256 pixels, which span 512 picture columns at scale 2.
    const int64_t spanX = int64_t(record.tileRowBytes / bpp) * record.scaleFactor;
    const int64_t spanY = int64_t(record.tileHeight) * record.scaleFactor;
    if (spanX <= 0 || spanY <= 0)
        return FALSE;
    // Rounds up, so a partly filled last tile counts: 1000 columns over spans of 512 give (1000 +
    // 511) / 512 = 2 tiles.
    record.tilesAcross = int32_t((int64_t(record.rowBytes / bpp) + spanX - 1) / spanX);
    record.tilesDown = int32_t((int64_t(record.height) + spanY - 1) / spanY);
    if (!record.isSound())
        return FALSE;
    // noteSaved creates the pixel block with a 32-bit size, so the pages together may not exceed
    // INT32_MAX bytes.
    return int64_t(record.pageSize()) * record.pageCount() <= INT32_MAX ? TRUE : FALSE;
}

void RASTER::setUpFromRecord()
{
    CALL_GUARD guard;
    // A raster never created, or saved empty, has no geometry to set.
    if (getInt32(body, B_RASTER_PIX_TYPE) == 0 || (getInt32(body, B_ROW_BYTES) == 0 && getInt32(body, B_RASTER_HEIGHT) == 0))
        return;
    // The check comes before setGeometry, so no geometry or page count is ever derived from a
    // record that fails it.
    if (!recordIsSound()) {
        reportError(ERR_DAMAGED_OBJECT, MSG_DAMAGED, W_CONSTRUCT);
        return;
    }
    BBOX valid(getInt32(body, B_VALID_BOX), getInt32(body, B_VALID_BOX + 4), getInt32(body, B_VALID_BOX + 8),
               getInt32(body, B_VALID_BOX + 12));
    setGeometry(uint32_t(getInt32(body, B_ROW_BYTES)), uint32_t(getInt32(body, B_RASTER_HEIGHT)), &valid,
                getInt32(body, B_RASTER_PIX_TYPE), uint32_t(getInt32(body, B_TILE_ROW_BYTES)),
                uint32_t(getInt32(body, B_RASTER_TILE_HEIGHT)), getInt32(body, B_RASTER_SCALE));
    if (errorPending())
        return;
    // A raster not yet saved with pixels may lack the block, but a reference to an object of
    // another class means a damaged record.
    PERS_OBJECT *block = refCount >= 1 ? viewRef(1) : nullptr;
    if (isPersObjectRef(block) && viewPixelBlock() == nullptr) {
        reportError(ERR_DAMAGED_OBJECT, MSG_DAMAGED, W_CONSTRUCT);
        return;
    }
    findDiskFile();
    blockOffset = placedBlockOffset();
}

void RASTER::findDiskFile()
{
    V787_FILE *container = containerOf(file);
    // With no container, osFile becomes null; readPageBody then fills pages with zeros and commit
    // writes none.
    osFile = container != nullptr ? container->viewOsFile() : nullptr;
    subFileStart = container != nullptr ? container->viewFileOffset() : 0;
}

// Pages are written straight into the block: a block that is smaller than
// the pages, or that does not lie within the container's pages, would let
// them land on other objects.
int32_t RASTER::placedBlockOffset()
{
    CALL_GUARD guard;
    RASTER_DATA_RECORD *block = viewPixelBlock();
    V787_FILE *container = containerOf(file);
    // 0 stands for no placed block and is not an error: the raster has no block yet, the block has
    // no position, or there is no container.
    if (block == nullptr || block->viewPosition() <= 0 || container == nullptr)
        return 0;
    const int64_t total = int64_t(pageSize()) * pageCount();
    const int64_t end = int64_t(block->viewPosition()) + total;
    // With a block at 5000 and 16384 bytes of pages, the end is 21384; a container of 5 pages of
    // 4096 bytes ends at 20480, so the record is refused.
    if (block->viewReservedSize() < total ||
        end > int64_t(container->viewPageCount()) * container->viewPageSize()) {
        reportError(ERR_DAMAGED_OBJECT, MSG_DAMAGED, W_CONSTRUCT);
        return 0;
    }
    return block->viewPosition();
}

// With the sub-file at 0, a block at 4096 and pages of 16384 bytes, page 2 starts at 1024 + 4096 +
// 32768 = 37888. Passing pageCount gives the end of the last page, which writeChangedPages uses as
// the length the file needs.
int64_t RASTER::pagePosition(int32_t n) const
{
    return int64_t(subFileStart) + HEADER_BLOCK + blockOffset + int64_t(n) * pageSize();
}

void RASTER::viewResolution(float *resolution) { *resolution = getFloat(body, B_RESOLUTION); }

void RASTER::setResolution(float newResolution)
{
    putFloat(body, B_RESOLUTION, newResolution);
    putFloat(body, B_RESOLUTION_2, newResolution);
}

int32_t RASTER::scaleFactor() { return getInt32(body, B_RASTER_SCALE); }
Boolean RASTER::viewStoreFlag() { return body[B_RASTER_STORE_FLAG] != 0 ? TRUE : FALSE; }
void RASTER::setStoreFlag() { body[B_RASTER_STORE_FLAG] = 1; }
void RASTER::clearStoreFlag() { body[B_RASTER_STORE_FLAG] = 0; }

void RASTER::__updateEffectiveBBox(const BBOX &box)
{
    putInt32(body, B_VALID_BOX, box.top);
    putInt32(body, B_VALID_BOX + 4, box.left);
    putInt32(body, B_VALID_BOX + 8, box.right);
    putInt32(body, B_VALID_BOX + 12, box.bottom);
}

// Writes the new geometry into the record, drops the old pixel block and starts a new page cache.
// The name and the last flag are ignored, and only the low byte of bytesPerPixel is kept.
void RASTER::__create(uint32_t widthBytes, uint32_t height, Otype type, uint32_t tileWidthBytes,
                      uint32_t tileHeight_, uint32_t bytesPerPixel, BBOX box, float resolution, char *,
                      int32_t scaleIn, Boolean)
{
    CALL_GUARD guard;
    putInt32(body, B_ROW_BYTES, int32_t(widthBytes));
    putInt32(body, B_RASTER_HEIGHT, int32_t(height));
    putInt32(body, B_TILE_ROW_BYTES, int32_t(tileWidthBytes));
    putInt32(body, B_RASTER_TILE_HEIGHT, int32_t(tileHeight_));
    putInt32(body, B_RASTER_PIX_TYPE, type);
    putInt32(body, B_RASTER_BYTES_PER_PIXEL, int32_t(bytesPerPixel & 0xFFu));
    setResolution(resolution);
    __updateEffectiveBBox(box);
    putInt32(body, B_RASTER_SCALE, scaleIn);
    // A raster created again starts from zeros: its old pixel block (which
    // may be too small, and holds the old pixels) goes, and the next save
    // reserves a new one.
    PERS_OBJECT *old = refCount >= 1 ? viewRef(1) : nullptr;
    if (isPersObjectRef(old)) {
        setRef(1, nullptr);
        delete old;
    }
    // With offset 0 no page is read from disk, so the pages of the new cache start as zeros. The
    // attach comes last and also gives up the cache of the old tile size.
    blockOffset = 0;
    attachPageCache(int32_t(tileHeight_ * tileWidthBytes));
}

// ---------------------------------------------------------------------------
// Pages

void RASTER::readPageBody(PAGE *page)
{
    // Gives the page memory if it has none, then fills it. After an error notLoaded keeps its
    // value, so the page does not pass for a filled one.
    CALL_GUARD guard;
    if (page == nullptr) {
        reportInvalidInvocation(W_READ_BODY);
        return;
    }
    if (page->data == nullptr) {
        // Memory comes from the pool of the raster's own cache when there is one, and from the
        // session's pool otherwise.
        PAGE_POOL *pool = pageCache != nullptr ? pageCache->viewPool() : PAGE_POOL::viewSessionPool();
        if (pool == nullptr) {
            reportInvalidInvocation(W_READ_BODY);
            return;
        }
        pool->allocate(page);
        if (errorPending())
            return;
        if (page->data == nullptr) {
            reportOutOfMemory(W_READ_BODY);
            return;
        }
    }
    const int32_t n = page->viewPageNo();
    if (blockOffset > 0 && osFile != nullptr) {
        // The read puts pageSize bytes into page->data, so a page of another size could be
        // overrun, and a number out of range would read bytes outside the block.
        if (n < 0 || n >= pageCount() || page->viewPageSize() != pageSize()) {
            reportInvalidInvocation(W_READ_BODY);
            return;
        }
        osFile->read(int32_t(pagePosition(n)), pageSize(), reinterpret_cast<char *>(page->data));
        if (errorPending())
            return;
    } else {
        std::memset(page->data, 0, size_t(page->viewPageSize()));
    }
    // Clearing the flag keeps readIfNeeded from filling the page again over later edits, and lets
    // writeChangedPages write it.
    page->notLoaded = FALSE;
    page->readStamp = 1;
}

// Fills a page the cache has handed out but not loaded. If that fails, the page goes back to the
// cache and the caller gets null, so there is nothing left for it to free. Callers have checked
// pageCache already.
void RASTER::readIfNeeded(PAGE **page)
{
    CALL_GUARD guard;
    if (*page == nullptr || !(*page)->notLoaded)
        return;
    readPageBody(*page);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        pageCache->freePage(*page);
        *page = nullptr;
    }
}

// Generates an accessor that clears the result, asks the cache method of the same name for page n
// and loads its bytes if needed. Without a cache it reports an error under its own name, which the
// preprocessor builds from NAME.
#define RASTER_PAGE_ACCESS(NAME)                                                                      \
    void RASTER::NAME(int32_t n, PAGE **page)                                                        \
    {                                                                                                \
        CALL_GUARD guard;                                                                            \
        *page = nullptr;                                                                             \
        if (pageCache == nullptr) {                                                                  \
            reportInvalidInvocation("RASTER::" #NAME "( long, PAGE** )");                             \
            return;                                                                                  \
        }                                                                                            \
        pageCache->NAME(n, page);                                                                    \
        if (!errorPending())                                                                         \
            readIfNeeded(page);                                                                      \
    }

RASTER_PAGE_ACCESS(viewUnmodPage)
RASTER_PAGE_ACCESS(viewPreviousPage)
RASTER_PAGE_ACCESS(viewMarkedPage)
RASTER_PAGE_ACCESS(viewBuiltPage)
RASTER_PAGE_ACCESS(viewPage)
RASTER_PAGE_ACCESS(editPage)

#undef RASTER_PAGE_ACCESS

// Pages stay in the cache: only the cache's clean-up lets them go.  A page
// whose cache went while it was held was parked with the pool; its last
// holder lets it go here.
void RASTER::freePage(PAGE *page)
{
    CALL_GUARD guard;
    if (page == nullptr)
        return;
    if (pageCache != nullptr) {
        pageCache->freePage(page);
        return;
    }
    // Without a cache the raster does the count itself. The test keeps an extra call from taking
    // the count below zero, and the page goes back to the pool only when nobody holds it and it is
    // marked as parked.
    if (page->holdCount > 0)
        --page->holdCount;
    PAGE_POOL *pool = PAGE_POOL::viewSessionPool();
    if (page->holdCount == 0 && page->parked && pool != nullptr)
        pool->releaseParkedPage(page);
}

// ---------------------------------------------------------------------------
// Layers

void RASTER::adjustLayerLevels(int32_t levelCount) { PAGE_CACHE_FORWARDS::adjustLayerLevels(pageCache, levelCount); }

void RASTER::viewLayerPage(int32_t n, PAGE **page)
{
    CALL_GUARD guard;
    *page = nullptr;
    if (pageCache == nullptr) {
        reportInvalidInvocation("RASTER::viewLayerPage( long, PAGE** )");
        return;
    }
    // isNew is not needed here, since the page's own notLoaded flag decides whether its bytes are
    // read. The final FALSE is the one difference from checkoutLayerPage, which passes TRUE.
    Boolean isNew = FALSE;
    pageCache->viewLayerPage(n, page, &isNew, FALSE);
    if (!errorPending())
        readIfNeeded(page);
}

void RASTER::checkoutLayerPage(int32_t n, PAGE **page)
{
    CALL_GUARD guard;
    *page = nullptr;
    if (pageCache == nullptr) {
        reportInvalidInvocation("RASTER::checkoutLayerPage( long, PAGE** )");
        return;
    }
    Boolean isNew = FALSE;
    pageCache->viewLayerPage(n, page, &isNew, TRUE);
    if (!errorPending())
        readIfNeeded(page);
}

void RASTER::checkinLayerPage(PAGE *page) { PAGE_CACHE_FORWARDS::checkinLayerPage(pageCache, page); }

void RASTER::setCurrLayerLevel(int32_t level) { PAGE_CACHE_FORWARDS::setCurrLayerLevel(pageCache, level); }

int32_t RASTER::viewCurrLayerLevel() { return PAGE_CACHE_FORWARDS::viewCurrLayerLevel(pageCache); }
int32_t RASTER::viewLayerLevelCount() { return PAGE_CACHE_FORWARDS::viewLayerLevelCount(pageCache); }

void RASTER::updateCurrentLayer() { PAGE_CACHE_FORWARDS::updateCurrentLayer(pageCache); }

void RASTER::switchToLayer(int32_t layerLevel, Boolean *layerUpdated)
{
    PAGE_CACHE_FORWARDS::switchToLayer(pageCache, layerLevel, layerUpdated);
}

void RASTER::flushCurrLayer(Boolean allAbove) { PAGE_CACHE_FORWARDS::flushCurrLayer(pageCache, allAbove); }

// ---------------------------------------------------------------------------
// Levels

void RASTER::softRollback() { PAGE_CACHE_FORWARDS::softRollback(pageCache); }

void RASTER::undoAll() { PAGE_CACHE_FORWARDS::undoAll(pageCache); }

void RASTER::redoAll() { PAGE_CACHE_FORWARDS::redoAll(pageCache); }

// Without a cache there is nothing to undo and no error is reported. Whether a step was taken is
// not passed on; a caller that needs to know can ask canUndo first.
void RASTER::undoLatest()
{
    CALL_GUARD guard;
    if (pageCache == nullptr)
        return;
    PAGES *pages = nullptr;
    Boolean found = FALSE;
    pageCache->viewLatestModifiedPages(&pages, &found);
    if (errorPending())
        return;
    Boolean stepped = FALSE;
    pageCache->undo(&stepped);
}

void RASTER::redoLatest()
{
    CALL_GUARD guard;
    if (pageCache == nullptr)
        return;
    // Here the step comes first and the latest pages are viewed afterwards, the reverse of
    // undoLatest.
    Boolean stepped = FALSE;
    pageCache->redo(&stepped);
    if (errorPending())
        return;
    PAGES *pages = nullptr;
    Boolean found = FALSE;
    pageCache->viewLatestModifiedPages(&pages, &found);
}

void RASTER::softCommit() { PAGE_CACHE_FORWARDS::softCommit(pageCache); }

// Runs the same collecting step as commit but writes nothing to disk.
void RASTER::merge()
{
    PAGES *pages = nullptr;
    if (pageCache != nullptr)
        pageCache->collectModifiedPages(&pages);
}

void RASTER::mark() { PAGE_CACHE_FORWARDS::mark(pageCache); }

// Once the cache has built its pages, the changes are rolled back through shallowRollback; if the
// build fails, that rollback is skipped.
void RASTER::build()
{
    CALL_GUARD guard;
    if (pageCache == nullptr)
        return;
    pageCache->build();
    if (!errorPending())
        shallowRollback();
}

void RASTER::unBuild() { PAGE_CACHE_FORWARDS::unBuild(pageCache); }

void RASTER::freeze() { PAGE_CACHE_FORWARDS::freeze(pageCache); }

void RASTER::defrozen() { PAGE_CACHE_FORWARDS::defrozen(pageCache); }

void RASTER::rollback()
{
    if (pageCache != nullptr)
        pageCache->rollback();
}

// Takes the cache's shallow rollback only while it has frozen pages; in the other cases this is a
// full rollback, which does nothing without a cache.
void RASTER::shallowRollback()
{
    if (pageCache != nullptr && pageCache->hasFrozenPages())
        pageCache->shallowRollback();
    else
        rollback();
}

void RASTER::cleanup(int32_t priority) { PAGE_CACHE_FORWARDS::cleanup(pageCache, priority); }

void RASTER::refreshCache() { PAGE_CACHE_FORWARDS::refreshCache(pageCache); }

void RASTER::viewModifiedPages(PAGES **pages) { PAGE_CACHE_FORWARDS::viewModifiedPages(pageCache, pages); }

void RASTER::viewAllPages(PAGES **pages) { viewModifiedPages(pages); }

void RASTER::viewLatestModifiedPages(PAGES **pages) { PAGE_CACHE_FORWARDS::viewLatestModifiedPages(pageCache, pages); }

Boolean RASTER::canUndo() { return PAGE_CACHE_FORWARDS::canUndo(pageCache); }
Boolean RASTER::canRedo() { return PAGE_CACHE_FORWARDS::canRedo(pageCache); }

void RASTER::clear()
{
    CALL_GUARD guard;
    // The cache goes before the base class clears its state, and an error in releasing it leaves
    // that state as it was.
    releaseCache();
    if (errorPending())
        return;
    PIX_STORE::clear();
}

// ---------------------------------------------------------------------------
// Saving

void RASTER::writeChangedPages(PAGES *pages)
{
    // Writes modified pages to their places in the block. The caller must have made sure that
    // osFile is set and blockOffset is above 0.
    CALL_GUARD guard;
    // The end of the last page is the furthest byte a write can reach. File positions are passed
    // as 32-bit values, so the end has to fit one before any position is cast.
    const int64_t required = pagePosition(pageCount());
    if (required > INT32_MAX) {
        reportError(ERR_DAMAGED_OBJECT, MSG_DAMAGED, W_COMMIT);
        return;
    }
    const int32_t length = osFile->viewLength();
    if (errorPending())
        return;
    if (length >= 0 && length < required) {
        osFile->SetLength(int32_t(required));
        if (errorPending())
            return;
    }
    SESSION_SERVICES *session = SESSION_SERVICES::current();
    const int32_t size = pageSize();
    // The list's position is saved here and restored after the loop, so errors inside leave by
    // break and not by return.
    pages->pushPosition();
    PAGE *page = nullptr;
    Boolean found = FALSE;
    for (pages->viewFirst(&page, &found); found && !errorPending(); pages->viewNext(&page, &found)) {
        if (session != nullptr)
            session->updateBeachBall();
        if (!page->modified)
            continue;
        if (page->data == nullptr && !page->notLoaded) {
            // Its bytes were moved out to its level's scratch file.
            PAGE_LIST_MGR *manager = pages->viewManager();
            if (manager == nullptr) {
                reportInvalidInvocation(W_COMMIT);
                break;
            }
            manager->readPage(page);
            if (errorPending())
                break;
        }
        // Bytes never read hold nothing of the page to write.
        if (page->data == nullptr || page->notLoaded)
            continue;
        const int32_t n = page->viewPageNo();
        // A page number outside the raster or another page size would put the write over bytes
        // that belong to something else in the file.
        if (n < 0 || n >= pageCount() || page->viewPageSize() != size) {
            reportInvalidInvocation(W_COMMIT);
            break;
        }
        osFile->write(int32_t(pagePosition(n)), size, reinterpret_cast<const char *>(page->data));
        if (errorPending())
            break;
        // Cleared only after a successful write: a failed page stays modified for the next save,
        // and a written one is not written twice.
        page->modified = FALSE;
    }
    pages->popPosition();
}

void RASTER::commit()
{
    CALL_GUARD guard;
    // The place of the block is looked up afresh for each commit, since it may have been placed in
    // the file only after this raster was set up.
    if (viewPixelBlock() != nullptr) {
        findDiskFile();
        blockOffset = placedBlockOffset();
        if (errorPending())
            return;
    }
    PAGES *pages = nullptr;
    if (pageCache != nullptr) {
        pageCache->collectModifiedPages(&pages);
        if (errorPending())
            return;
    }
    // Without a placed block or a disk file the changed pages stay modified in the cache, and only
    // the record below is brought up to date.
    if (pages != nullptr && !pages->isEmpty() && blockOffset > 0 && osFile != nullptr) {
        writeChangedPages(pages);
        if (errorPending())
            return;
    }
    uint32_t width = 0, height = 0;
    if (!bbox.isEmpty()) {
        // The box edges are inclusive: left 0 and right 99 make 100 pixels, or 400 row bytes at 4
        // bytes each. An empty box stores zeros for both sizes, which setUpFromRecord accepts as a
        // raster saved empty.
        width = uint32_t(bbox.right - bbox.left + 1);
        height = uint32_t(bbox.bottom - bbox.top + 1);
    }
    putInt32(body, B_ROW_BYTES, int32_t(width * uint32_t(getInt32(body, B_RASTER_BYTES_PER_PIXEL))));
    putInt32(body, B_RASTER_HEIGHT, int32_t(height));
}

void RASTER::noteSaved(PERS_OBJECT_FILE *)
{
    CALL_GUARD guard;
    // Only a raster with pages and no block goes through here, so the block is made once and later
    // saves go straight to commit.
    if (viewPixelBlock() == nullptr && pageCount() > 0) {
        const int64_t total = int64_t(pageSize()) * pageCount();
        if (total > INT32_MAX) {
            reportError(ERR_PIX_STORE_GEOMETRY, "store geometry not valid", W_NOTE_SAVED);
            return;
        }
        RASTER_DATA_RECORD *block =
            checkedNew<RASTER_DATA_RECORD>(W_NOTE_SAVED, int32_t(total), RASTER_DATA_RECORD::newArgs());
        if (block == nullptr)
            return;
        setRef(1, block);
        if (file != nullptr) {
            // Writing the raster places the block in the file.  The block's
            // pages were zero-filled through the container; they go to disk
            // now, before the pixels are written over them, so that the
            // file's own commit cannot lay the zeros back over the pixels
            // and this first save already holds them.
            file->storeObject(this);
            if (errorPending())
                return;
            if (SM_FILE *store = file->viewStore()) {
                store->commit();
                if (errorPending())
                    return;
            }
            // Storing the raster may have given it a container, so the disk file is looked up
            // again.
            findDiskFile();
        }
    }
    // Runs after the block has been placed, since commit takes the write position from it. The
    // record is written last because commit changes the row bytes and height in it.
    commit();
    if (errorPending())
        return;
    // The record as commit left it is stored with this save.
    if (file != nullptr)
        file->writeObject(this);
}

// ---------------------------------------------------------------------------
// Copies

void RASTER::duplicate(PIX_STORE **copy)
{
    CALL_GUARD guard;
    duplicateIntoScratch(copy, FALSE, W_DUPLICATE);
}

// Sets up copy with this raster's size, type, resolution and tile size, but copies no pixels. The
// record holds widths in bytes and the call takes pixels, so 4000 row bytes at 4 bytes each become
// 1000; a pixel size of 0 is refused before the division.
void RASTER::duplicate(OP_RASTER_MGR *, PIX_STORE *copy)
{
    CALL_GUARD guard;
    const int32_t bpp = getInt32(body, B_RASTER_BYTES_PER_PIXEL);
    if (bpp <= 0) {
        reportError(ERR_PIX_STORE_NOT_SET, "store not set", "RASTER::duplicate( OP_RASTER_MGR *, PIX_STORE * )");
        return;
    }
    float resolution = 0.0f;
    viewResolution(&resolution);
    copy->createWithBackground(uint32_t(getInt32(body, B_ROW_BYTES) / bpp), uint32_t(getInt32(body, B_RASTER_HEIGHT)),
                               getInt32(body, B_RASTER_PIX_TYPE), resolution, nullptr,
                               uint32_t(getInt32(body, B_TILE_ROW_BYTES) / bpp),
                               uint32_t(getInt32(body, B_RASTER_TILE_HEIGHT)), 1, 0);
}

// In a group duplication every object that shares this raster gets the one
// copy made for the first of them; its pixels are copied once.
void RASTER::duplicate(OP_RASTER_MGR *mgr, PIX_STORE **copy)
{
    CALL_GUARD guard;
    if (mgr == nullptr) {
        duplicate(copy);
        return;
    }
    const Boolean grouped = PERS_OBJECT::entityTableExists() && objectId >= 0 ? TRUE : FALSE;
    if (grouped) {
        PERS_OBJECT *found = nullptr;
        int32_t entity = -1;
        if (PERS_OBJECT::viewEntityCopy(objectId, &found, &entity)) {
            // The table may know only the id of the copy, not the object itself. It is then loaded
            // from the manager's file.
            if (found == nullptr && mgr->viewFile() != nullptr) {
                mgr->viewFile()->viewObject(entity, &found);
                if (errorPending())
                    return;
            }
            RASTER *made = dynamic_cast<RASTER *>(found);
            if (made == nullptr) {
                reportInvalidInvocation(W_DUPLICATE_MGR);
                return;
            }
            made->setOwnOpRasterMgr(mgr);
            made->open(FALSE);
            *copy = made;
            return;
        }
    }
    PIX_STORE *fresh = duplicateIntoRaster(mgr, W_DUPLICATE_MGR);
    if (errorPending())
        return;
    // The copy is entered in the table so that the next object sharing this raster finds it above.
    // If that fails, the copy is deleted and the caller's pointer stays untouched.
    if (grouped)
        PERS_OBJECT::addToEntityTable(objectId, fresh);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete fresh;
        return;
    }
    *copy = fresh;
}
