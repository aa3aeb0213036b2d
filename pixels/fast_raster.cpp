/*
 * Serves raster pages from a page cache with no file of its own behind it. A request goes to the
 * cache first; if the page comes back marked as not loaded, readPageBody makes its pixels from the
 * owner store, from the fill pixel or as zeros. __create has to succeed before pages can be had,
 * because it fetches the cache that the page, layer and level methods share. Undo steps and layers
 * are left to that cache, while this class keeps the open counts and makes the copies.
 */
#include "pixels/fast_raster.h"

#include <cstring>
#include <new>

#include "foundation/cache_manager.h"
#include "foundation/error_slots.h"
#include "foundation/op_raster_mgr.h"
#include "foundation/page.h"
#include "foundation/page_cache.h"
#include "foundation/page_cache_key.h"
#include "foundation/page_pool.h"
#include "foundation/session_services.h"
#include "foundation/ty_path.h"
#include "kernels/otype.h"
#include "pixels/page_cache_forwards.h"
#include "pixels/pix_store_helpers.h"
#include "pixels/scratch_manager.h"

namespace {

const char W_CREATE[] = "FAST_RASTER::__create( u_int, u_int, Otype, u_int, u_int,\t\t\t\t\tu_int, BBOX, u_int, char * )";

// Null when there is no session, so callers test the result or pass the null on.
CACHE_MANAGER *cacheManager()
{
    CACHE_MANAGER *manager = nullptr;
    if (SESSION_SERVICES *session = SESSION_SERVICES::current())
        session->viewCacheManager(&manager);
    return manager;
}

} // namespace

FAST_RASTER::FAST_RASTER() : PIX_STORE(newPersArgs(0, 4, 4)) {}

// The owner is pointed at and not deleted by the destructor; it must still exist whenever a page
// has to be filled.
FAST_RASTER::FAST_RASTER(PIX_STORE *owner_in) : PIX_STORE(newPersArgs(0, 4, 4)), owner(owner_in) {}

FAST_RASTER::~FAST_RASTER()
{
    CALL_GUARD guard;
    delete[] fillPixel;
    releaseCache();
}

void FAST_RASTER::releaseCache()
{
    CALL_GUARD guard;
    if (pageCache == nullptr)
        return;
    PAGE_CACHE *cache = pageCache;
    // The field is emptied before the hold is given up, so nothing reached from that call can find
    // the cache here, and a second releaseCache does nothing.
    pageCache = nullptr;
    CACHE_MANAGER::releaseHold(cacheManager(), cache);
}

void FAST_RASTER::__create(uint32_t widthBytes, uint32_t height, Otype type, uint32_t tileWidthBytes,
                           uint32_t tileHeight, uint32_t bytesPerPixel, BBOX, float resolution, char *fill,
                           int32_t scaleIn, Boolean)
{
    CALL_GUARD guard;
    xResolution = yResolution = resolution;
    scale = scaleIn;
    pixelType = type;
    // Bytes in one tile: a tile 256 bytes wide and 64 rows high gives 16384. The cache is fetched
    // with this page size, and the fill and zero cases of readPageBody write this many bytes.
    pageSize = int32_t(tileWidthBytes * tileHeight);
    // A raster can be created again, so the old fill pixel goes here and the old cache further
    // down, before their pointers are overwritten.
    delete[] fillPixel;
    fillPixel = nullptr;
    if (fill != nullptr && bytesPerPixel > 0) {
        // The pixel is copied because pages are filled on demand, long after this call, when the
        // caller's buffer may be gone.
        fillPixel = new (std::nothrow) unsigned char[bytesPerPixel];
        if (fillPixel == nullptr) {
            reportOutOfMemory(W_CREATE);
            return;
        }
        std::memcpy(fillPixel, fill, bytesPerPixel);
    }
    releaseCache();
    SESSION_SERVICES *session = SESSION_SERVICES::current();
    CACHE_MANAGER *manager = cacheManager();
    SCRATCH_MANAGER *scratch = session != nullptr ? session->viewScratchManager() : nullptr;
    OP_RASTER_MGR *names = scratch != nullptr ? scratch->viewRasterManager() : nullptr;
    if (manager == nullptr || names == nullptr) {
        reportInvalidInvocation(W_CREATE);
        return;
    }
    // The cache is known by a scratch name of its own; no file is made.
    vfsPath *path = nullptr;
    names->genScratchPathName(&path);
    if (errorPending())
        return;
    PAGE_CACHE_KEY key(0, path, 0);
    if (errorPending())
        return;
    Boolean created = FALSE;
    manager->fetch(&key, pageSize, -1, &pageCache, &created);
    if (errorPending())
        return;
    // Reached only with a cache in hand, so a create that fails does not count as an open.
    openCount = plainOpenCount = 1;
    (void)widthBytes;
    (void)height;
}

// ---------------------------------------------------------------------------
// Pages

void FAST_RASTER::readPageBody(PAGE *page)
{
    CALL_GUARD guard;
    // A buffer the page already has is used again; otherwise one comes from the pool of the cache.
    if (page->data == nullptr) {
        if (PAGE_POOL *pool = pageCache != nullptr ? pageCache->viewPool() : nullptr)
            pool->allocate(page);
        if (errorPending())
            return;
        // Also covers the case where there was no pool to ask, which raises no error by itself.
        if (page->data == nullptr) {
            reportOutOfMemory("FAST_RASTER::readPageBody( PAGE * )");
            return;
        }
    }
    if (owner != nullptr) {
        // The owner's pixels at this raster's scale and tile grid; its own
        // page when those are the owner's.
        Otype ownerType = 0;
        owner->viewPixelType(&ownerType);
        // The owner is asked for another scale and tile grid but not for another pixel type, so
        // the types have to agree.
        if (ownerType != pixelType) {
            reportError(ERR_PIX_STORE_NOT_SET, "pix_type not correct", "FAST_RASTER::readPageBody( PAGE * )");
            return;
        }
        owner->readPageBodyFromFile(page, scale, int32_t(tileWidth), int32_t(tileHeight));
        if (errorPending())
            return;
    } else if (fillPixel != nullptr) {
        // A type outside the table counts as one byte per pixel. For the others the table must
        // agree with the bytesPerPixel given to __create, since only that many bytes of the fill
        // pixel were kept.
        int32_t bpp = pixelType > 0 && pixelType < OTYPE_COUNT ? pixBytesPerPixel[pixelType] : 1;
        if (pageSize > 0) fillWithPixel(page->data, size_t(pageSize), fillPixel, bpp);
    } else {
        std::memset(page->data, 0, size_t(pageSize));
    }
    // The page counts as loaded only here, after every early return, so a page whose filling
    // failed is still marked and is filled again at the next request.
    page->readStamp = 1;
    page->notLoaded = FALSE;
}

void FAST_RASTER::fillIfNeeded(PAGE *page)
{
    CALL_GUARD guard;
    if (page->notLoaded) {
        readPageBody(page);
        if (errorPending()) {
            // The error that stopped the filling is still pending, so the page is given back on an
            // error level of its own.
            NESTED_LEVEL cleanup;
            pageCache->freePage(page);
        }
    }
}

// Defines a view method that calls the cache method of the same name and then fills the page if
// needed. When filling fails, fillIfNeeded has already given the page back, so the caller gets
// null and must not free it.
#define FAST_RASTER_PAGE_VIEW(NAME)                                                                     \
    void FAST_RASTER::NAME(int32_t n, PAGE **page)                                                     \
    {                                                                                                  \
        CALL_GUARD guard;                                                                              \
        if (pageCache == nullptr) {                                                                    \
            reportInvalidInvocation("FAST_RASTER::" #NAME "( long, PAGE** )");                          \
            return;                                                                                    \
        }                                                                                              \
        pageCache->NAME(n, page);                                                                      \
        if (errorPending())                                                                            \
            return;                                                                                    \
        fillIfNeeded(*page);                                                                           \
        if (errorPending())                                                                            \
            *page = nullptr;                                                                           \
    }

FAST_RASTER_PAGE_VIEW(viewUnmodPage)
FAST_RASTER_PAGE_VIEW(viewPreviousPage)
FAST_RASTER_PAGE_VIEW(viewMarkedPage)
FAST_RASTER_PAGE_VIEW(viewBuiltPage)
FAST_RASTER_PAGE_VIEW(viewPage)

#undef FAST_RASTER_PAGE_VIEW

void FAST_RASTER::editPage(int32_t n, PAGE **page)
{
    CALL_GUARD guard;
    if (pageCache == nullptr) {
        reportInvalidInvocation("FAST_RASTER::editPage( long, PAGE** )");
        return;
    }
    pageCache->editPage(n, page);
    if (errorPending())
        return;
    fillIfNeeded(*page);
    if (errorPending()) {
        *page = nullptr;
        return;
    }
    // Comes after the filling, so that the page holds its pixels by the time the unmodified copy
    // is asked for.
    if (copyToBase)
        pageCache->addUnmodCopy(*page);
}

void FAST_RASTER::freePage(PAGE *page)
{
    if (pageCache != nullptr && page != nullptr)
        pageCache->freePage(page);
}

// ---------------------------------------------------------------------------
// Layers

void FAST_RASTER::viewLayerPageOf(int32_t n, PAGE **page, Boolean checkout, const char *where)
{
    CALL_GUARD guard;
    *page = nullptr;
    if (pageCache == nullptr) {
        reportInvalidInvocation(where);
        return;
    }
    Boolean isNew = FALSE;
    // The isNew answer is not used: whether the page needs pixels is decided by its notLoaded
    // mark, as for the other views.
    pageCache->viewLayerPage(n, page, &isNew, checkout);
    if (errorPending())
        return;
    fillIfNeeded(*page);
    if (errorPending())
        *page = nullptr;
}

void FAST_RASTER::viewLayerPage(int32_t n, PAGE **page)
{
    viewLayerPageOf(n, page, FALSE, "FAST_RASTER::viewLayerPage( long, PAGE** )");
}

void FAST_RASTER::checkoutLayerPage(int32_t n, PAGE **page)
{
    viewLayerPageOf(n, page, TRUE, "FAST_RASTER::checkoutLayerPage( long, PAGE** )");
}

// The forwarders are handed pageCache as it stands, which is null before __create and after clear.
void FAST_RASTER::adjustLayerLevels(int32_t levelCount) { PAGE_CACHE_FORWARDS::adjustLayerLevels(pageCache, levelCount); }
void FAST_RASTER::checkinLayerPage(PAGE *page) { PAGE_CACHE_FORWARDS::checkinLayerPage(pageCache, page); }
void FAST_RASTER::setCurrLayerLevel(int32_t level) { PAGE_CACHE_FORWARDS::setCurrLayerLevel(pageCache, level); }
int32_t FAST_RASTER::viewCurrLayerLevel() { return PAGE_CACHE_FORWARDS::viewCurrLayerLevel(pageCache); }
int32_t FAST_RASTER::viewLayerLevelCount() { return PAGE_CACHE_FORWARDS::viewLayerLevelCount(pageCache); }

void FAST_RASTER::updateCurrentLayer() { PAGE_CACHE_FORWARDS::updateCurrentLayer(pageCache); }

void FAST_RASTER::switchToLayer(int32_t layerLevel, Boolean *layerUpdated)
{
    PAGE_CACHE_FORWARDS::switchToLayer(pageCache, layerLevel, layerUpdated);
}

void FAST_RASTER::flushCurrLayer(Boolean allAbove) { PAGE_CACHE_FORWARDS::flushCurrLayer(pageCache, allAbove); }

void FAST_RASTER::viewCachedPageMinMax(uint32_t tileRowCount, uint32_t tileColCount, BBOX &tileMinMax)
{
    // Without a cache the caller's box is left as it was.
    if (pageCache != nullptr)
        pageCache->viewCachedPageMinMax(int32_t(tileRowCount), int32_t(tileColCount), &tileMinMax);
}

// ---------------------------------------------------------------------------
// Levels

void FAST_RASTER::undo(PAGES **pages, Boolean *stepTaken)
{
    CALL_GUARD guard;
    *stepTaken = FALSE;
    *pages = nullptr;
    if (pageCache == nullptr)
        return;
    Boolean ok = FALSE;
    // The pages are listed before the step, while the level to be undone is still the latest one;
    // redo lists them after its step for the same reason.
    pageCache->viewLatestModifiedPages(pages, &ok);
    if (errorPending())
        return;
    pageCache->undo(stepTaken);
}

void FAST_RASTER::redo(PAGES **pages, Boolean *stepTaken)
{
    CALL_GUARD guard;
    *stepTaken = FALSE;
    *pages = nullptr;
    if (pageCache == nullptr)
        return;
    // The step comes first, because the pages to report belong to the level it brings back. If it
    // fails, the list stays null.
    pageCache->redo(stepTaken);
    if (errorPending())
        return;
    Boolean ok = FALSE;
    pageCache->viewLatestModifiedPages(pages, &ok);
}

void FAST_RASTER::undoAll() { PAGE_CACHE_FORWARDS::undoAll(pageCache); }

void FAST_RASTER::redoAll() { PAGE_CACHE_FORWARDS::redoAll(pageCache); }

void FAST_RASTER::softRollback() { PAGE_CACHE_FORWARDS::softRollback(pageCache); }

void FAST_RASTER::softCommit() { PAGE_CACHE_FORWARDS::softCommit(pageCache); }

void FAST_RASTER::rollback()
{
    // After freeStorage or the last close the count is 0, and a rollback then only prints a
    // warning and leaves the cache alone.
    if (openCount <= 0) {
        printWarning("FAST_RASTER::rollback( )", "File is not open");
        return;
    }
    if (pageCache != nullptr)
        pageCache->rollback();
}

void FAST_RASTER::shallowRollback()
{
    // With no frozen pages this becomes a full rollback, including its test that the raster is
    // open.
    if (pageCache != nullptr && pageCache->hasFrozenPages())
        pageCache->shallowRollback();
    else
        rollback();
}

void FAST_RASTER::commit()
{
    PAGES *pages = nullptr;
    if (pageCache != nullptr)
        pageCache->collectModifiedPages(&pages);
}

void FAST_RASTER::merge() { commit(); }
void FAST_RASTER::mark() { PAGE_CACHE_FORWARDS::mark(pageCache); }
void FAST_RASTER::unBuild() { PAGE_CACHE_FORWARDS::unBuild(pageCache); }
void FAST_RASTER::freeze() { PAGE_CACHE_FORWARDS::freeze(pageCache); }
void FAST_RASTER::defrozen() { PAGE_CACHE_FORWARDS::defrozen(pageCache); }
void FAST_RASTER::refreshCache() { PAGE_CACHE_FORWARDS::refreshCache(pageCache); }
void FAST_RASTER::cleanup(int32_t priority) { PAGE_CACHE_FORWARDS::cleanup(pageCache, priority); }

void FAST_RASTER::build()
{
    CALL_GUARD guard;
    if (pageCache == nullptr)
        return;
    pageCache->build();
    // The levels are rolled back only once the build has succeeded; after an error they stay as
    // they were.
    if (!errorPending())
        shallowRollback();
}

void FAST_RASTER::viewModifiedPages(PAGES **pages) { PAGE_CACHE_FORWARDS::viewModifiedPages(pageCache, pages); }

// Pages that were only viewed are not added: the answer is the same list as for the modified
// pages.
void FAST_RASTER::viewAllPages(PAGES **pages) { viewModifiedPages(pages); }

void FAST_RASTER::viewLatestModifiedPages(PAGES **pages) { PAGE_CACHE_FORWARDS::viewLatestModifiedPages(pageCache, pages); }

Boolean FAST_RASTER::canUndo() { return PAGE_CACHE_FORWARDS::canUndo(pageCache); }
Boolean FAST_RASTER::canRedo() { return PAGE_CACHE_FORWARDS::canRedo(pageCache); }

// ---------------------------------------------------------------------------
// Opening and storage

void FAST_RASTER::open(Boolean forBrowsing)
{
    ++openCount;
    // openCount takes in both kinds of open and plainOpenCount only those not for browsing. After
    // one of each they stand at 2 and 1.
    if (!forBrowsing)
        ++plainOpenCount;
}

void FAST_RASTER::close(Boolean forBrowsing)
{
    if (openCount <= 0)
        return;
    // The flag must match the one given to open, or the two counts drift apart. A close with
    // nothing open has already returned.
    if (!forBrowsing)
        --plainOpenCount;
    --openCount;
}

void FAST_RASTER::acquire()
{
    ++openCount;
    ++plainOpenCount;
}

// Only the counts are reset; the cache and its pages stay until clear or the destructor.
void FAST_RASTER::freeStorage() { openCount = plainOpenCount = 0; }

void FAST_RASTER::clear()
{
    CALL_GUARD guard;
    if (pageCache != nullptr) {
        CACHE_MANAGER *manager = cacheManager();
        PAGE_CACHE *cache = pageCache;
        // Emptied first, so the destructor will not release this cache a second time.
        pageCache = nullptr;
        // An orphaned cache just loses this raster's hold, whereas any other is taken out through
        // the manager.
        if (cache->isOrphaned())
            CACHE_MANAGER::releaseHold(manager, cache);
        else if (manager != nullptr)
            manager->remove(cache);
    }
    PIX_STORE::clear();
    openCount = plainOpenCount = 0;
}

// ---------------------------------------------------------------------------
// Copies

void FAST_RASTER::duplicate(PIX_STORE **copy)
{
    // The new raster gets no owner, so its pixels have to come from fillNewCopy. The allocation
    // may give null, which is passed on as it is.
    CALL_GUARD guard;
    *copy = fillNewCopy(new (std::nothrow) FAST_RASTER(), "FAST_RASTER::duplicate( PIX_STORE ** )");
}

void FAST_RASTER::duplicate(OP_RASTER_MGR *mgr, PIX_STORE **copy)
{
    if (mgr == nullptr) {
        duplicate(copy);
        return;
    }
    CALL_GUARD guard;
    PIX_STORE *made = duplicateIntoRasterFile(mgr, "FAST_RASTER::duplicate( OP_RASTER_MGR *, PIX_STORE ** )");
    // On failure the caller's pointer is left untouched.
    if (errorPending())
        return;
    *copy = made;
}

void FAST_RASTER::duplicate(OP_RASTER_MGR *, PIX_STORE *copy)
{
    CALL_GUARD guard;
    uint32_t width = 0, height = 0;
    viewSize(&width, &height);
    if (errorPending())
        return;
    // Passes on size, type, resolution and tile grid with no background pixel; the pixels
    // themselves are not copied here, and the manager is not used.
    copy->createWithBackground(width, height, pixelType, xResolution, nullptr, tileWidth, tileHeight, 1, 0);
}
