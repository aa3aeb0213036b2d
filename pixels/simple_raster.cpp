/*
 * Keeps a one-level tiled pixel store whose pages are made on first request. getPage looks a page
 * number up in the page list and, on a miss, has createPage take a buffer from the session's pool,
 * fill it and list it. Each page getPage hands out carries a hold, which the caller gives back
 * through freePage. __create has to run before pages are asked for, because allocation and fills
 * rely on the page size and pixel type it sets. The open and edit counts are bookkeeping that page
 * access does not check.
 */
#include "pixels/simple_raster.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "foundation/cache_manager.h"
#include "foundation/error_slots.h"
#include "foundation/page.h"
#include "foundation/page_list_mgr.h"
#include "foundation/page_pool.h"
#include "foundation/session_services.h"
#include "foundation/ty_path.h"
#include "kernels/otype.h"
#include "pixels/pix_store_helpers.h"
#include "pixels/scratch_manager.h"

namespace {

// The range test guards the table index; types outside it give 0, which the fills take as nothing
// to do.
int32_t bytesOf(Otype type) { return type > 0 && type < OTYPE_COUNT ? pixBytesPerPixel[type] : 0; }

} // namespace

SIMPLE_RASTER::SIMPLE_RASTER(SIMPLE_RASTER_PATH *path) : PIX_STORE(newPersArgs(0, 4, 4))
{
    CALL_GUARD guard;
    if (errorPending())
        return;
    CACHE_MANAGER *manager = nullptr;
    // Without a session or cache manager the pool stays null; createPage then reports an invalid
    // invocation instead of allocating.
    if (SESSION_SERVICES *session = SESSION_SERVICES::current())
        session->viewCacheManager(&manager);
    pagePool = manager != nullptr ? manager->viewPool() : nullptr;
    pageListMgr = new (std::nothrow) PAGE_LIST_MGR(path, pagePool, TRUE);
    if (pageListMgr == nullptr)
        reportOutOfMemory("SIMPLE_RASTER::SIMPLE_RASTER( SIMPLE_RASTER_PATH *)");
}

SIMPLE_RASTER::~SIMPLE_RASTER()
{
    CALL_GUARD guard;
    // Has to run while the page list still exists, since the pages are dropped through it.
    freeStorage();
    delete[] background;
    delete pageListMgr;
    delete[] pattern;
}

void SIMPLE_RASTER::freeStorage()
{
    CALL_GUARD guard;
    // With openCount 1 and editCount 0 the opening was read-only, so the close lowers openCount
    // alone; with 1 and 1 it lowers both.
    if (openCount != 0)
        close(editCount < openCount ? TRUE : FALSE);
    if (pageListMgr != nullptr)
        pageListMgr->deleteAll(TRUE);
    // A removed store is no longer the scratch manager's to delete: left on
    // its list, it would be deleted again when the session ends.
    if (SCRATCH_MANAGER *manager = SCRATCH_MANAGER::ofSession())
        manager->removeSimpleStore(this);
}

void SIMPLE_RASTER::clear()
{
    CALL_GUARD guard;
    freeStorage();
    PIX_STORE::clear();
}

// Openings nest. editCount stays within openCount as long as each close passes the same flag as
// its opening.
void SIMPLE_RASTER::open(Boolean readOnly)
{
    ++openCount;
    if (!readOnly)
        ++editCount;
}

void SIMPLE_RASTER::close(Boolean readOnly)
{
    if (openCount <= 0)
        return;
    if (!readOnly)
        --editCount;
    --openCount;
}

void SIMPLE_RASTER::acquire()
{
    // Counts as an editing opening, so the matching close passes FALSE.
    ++openCount;
    ++editCount;
}

void SIMPLE_RASTER::__create(uint32_t, uint32_t, Otype type, uint32_t tileWidthBytes, uint32_t tileHeight,
                             uint32_t bytesPerPixel, BBOX, float resolution_in, char *background_in, int32_t scaleIn,
                             Boolean)
{
    CALL_GUARD guard;
    delete[] background;
    background = nullptr;
    if (background_in != nullptr && bytesPerPixel > 0) {
        // The store keeps its own zeroed copy: a 3-byte pixel fills the first three bytes and
        // leaves the other two zero.
        background = new (std::nothrow) unsigned char[5]();
        if (background == nullptr) {
            reportOutOfMemory("SIMPLE_RASTER::__create( )");
            return;
        }
        std::memcpy(background, background_in, std::min<uint32_t>(bytesPerPixel, 5));
    }
    resolution = resolution2 = resolution_in;
    pixelType = type;
    scale = scaleIn;
    // The tile width is already in bytes, so pixel size does not enter: 256 bytes by 64 rows gives
    // pages of 16384 bytes.
    pageSize = int32_t(tileWidthBytes * tileHeight);
    // Pages from an earlier creation have the old size and type, so they go before the store
    // counts as open. An error here leaves both counts as they were.
    pageListMgr->deleteAll(TRUE);
    if (errorPending())
        return;
    openCount = editCount = 1;
}

void SIMPLE_RASTER::getPage(int32_t n, PAGE **out)
{
    CALL_GUARD guard;
    // Pages are numbered row by row from 0: 4 tiles across and 3 down allow 0 to 11. For a number
    // outside that range the caller's pointer is not written.
    if (n < 0 || n >= int32_t(tilesAcross * tilesDown)) {
        reportInvalidInvocation("SIMPLE_RASTER::getPage( long, PAGE** )");
        return;
    }
    PAGE *page = nullptr;
    Boolean found = FALSE;
    pageListMgr->findPage(n, &page, &found);
    if (errorPending())
        return;
    if (found) {
        ++page->holdCount;
        *out = page;
        return;
    }
    createPage(n, out);
}

// Does not search the list for the number first; getPage calls it only after a miss. The caller's
// pointer is null after any failure.
void SIMPLE_RASTER::createPage(int32_t n, PAGE **out)
{
    CALL_GUARD guard;
    *out = nullptr;
    if (pagePool == nullptr) {
        reportInvalidInvocation("SIMPLE_RASTER::createPage( long, PAGE** )");
        return;
    }
    int32_t bpp = bytesOf(pixelType);
    // A page its caller overwrites whole skips the fills; one with bytes
    // beyond its tile's pixels keeps them, as the caller never writes those.
    const bool overwritten =
        wholePageWrites && bpp > 0 && int64_t(tileWidth) * int64_t(tileHeight) * bpp == int64_t(pageSize);
    // Nor is its buffer cleared first when the caller or the background
    // fill writes every byte of it.
    const bool filledWhole = background != nullptr && bpp > 0 && pageSize > 0 && pageSize % bpp == 0;
    PAGE *page = nullptr;
    // A background that does not divide the page evenly still needs a cleared buffer: 16384 bytes
    // hold 5461 pixels of 3 bytes, with one byte left over.
    pagePool->allocate(pageSize, &page, overwritten || filledWhole ? FALSE : TRUE);
    if (errorPending())
        return;
    if (page == nullptr) {
        reportOutOfMemory("SIMPLE_RASTER::createPage( long, PAGE** )");
        return;
    }
    // The hold is taken before listing, because the list may write out pages nobody holds.
    ++page->holdCount;
    page->setPageNo(n);
    if (pattern != nullptr && !overwritten)
        fillFromPattern(page, n);
    if (background != nullptr && bpp > 0 && pageSize > 0 && !overwritten)
        fillWithPixel(page->data, size_t(pageSize), background, bpp);
    page->notLoaded = FALSE;
    pageListMgr->addPage(page);
    if (errorPending()) {
        // Listing failed, so the buffer is handed straight back to the pool.
        NESTED_LEVEL cleanup;
        pagePool->deallocate(pageSize, page);
        return;
    }
    *out = page;
}

void SIMPLE_RASTER::fillFromPattern(PAGE *page, int32_t n)
{
    const int32_t tw = int32_t(tileWidth), th = int32_t(tileHeight);
    const int32_t across = tilesAcross > 0 ? int32_t(tilesAcross) : 1;
    const int32_t bs = bytesOf(pixelType), bp = bytesOf(patternType);
    // Pixels are copied without conversion, for the shorter of the two sizes: a 3-byte pattern
    // pixel sets the first three bytes of a 4-byte store pixel.
    const int32_t c = std::min(bs, bp);
    // Keeps the remainders below from dividing by zero and the copy from running past the page.
    if (c <= 0 || patternWidth == 0 || patternHeight == 0 || int64_t(tw) * th * bs > pageSize)
        return;
    // Positions count from the store's corner, not the tile's, so the pattern runs on across tile
    // edges. With 4 tiles of 64 by 64 across, page 6 starts at x 128, y 64; a pattern 50 wide
    // begins there at its column 28.
    const int64_t x0 = int64_t(n % across) * tw, y0 = int64_t(n / across) * th;
    for (int32_t r = 0; r < th; ++r) {
        const int64_t py = (y0 + r) % patternHeight;
        for (int32_t k = 0; k < tw; ++k) {
            const int64_t px = (x0 + k) % patternWidth;
            std::memcpy(page->data + (size_t(r) * tw + k) * bs, pattern + (size_t(py) * patternWidth + px) * bp,
                        size_t(c));
        }
    }
}

void SIMPLE_RASTER::viewPage(int32_t n, PAGE **page) { getPage(n, page); }

// The page is marked changed when it is lent, even if the caller then writes nothing.
void SIMPLE_RASTER::editPage(int32_t n, PAGE **page)
{
    CALL_GUARD guard;
    getPage(n, page);
    if (errorPending())
        return;
    (*page)->modified = TRUE;
    (*page)->dirty = TRUE;
}

// Only the hold goes; the page stays listed for later lookups.
void SIMPLE_RASTER::freePage(PAGE *page)
{
    if (page != nullptr)
        --page->holdCount;
}

void SIMPLE_RASTER::cleanup(int32_t priority) { pageListMgr->writeOut(priority); }

void SIMPLE_RASTER::viewCachedPageMinMax(uint32_t tileRowCount, uint32_t tileColCount, BBOX &tileMinMax)
{
    pageListMgr->viewPageBox(int32_t(tileRowCount), int32_t(tileColCount), &tileMinMax);
}

void SIMPLE_RASTER::readPageBody(PAGE *page)
{
    CALL_GUARD guard;
    PAGE *mine = nullptr;
    // A page this store has not made yet is created and filled here, so the copy gets its initial
    // pixels.
    getPage(page->viewPageNo(), &mine);
    if (errorPending())
        return;
    page->copyData(mine);
    // The lookup's hold is given back: the copy is the caller's.
    freePage(mine);
}

// The pixels must come from an array new, as they are released with delete[]. Pages already made
// keep their contents; only later ones take the new pattern.
void SIMPLE_RASTER::setPattern(char *pixels, uint32_t width, uint32_t height, Otype type)
{
    delete[] pattern;
    pattern = reinterpret_cast<unsigned char *>(pixels);
    patternWidth = width;
    patternHeight = height;
    patternType = type;
}

void SIMPLE_RASTER::_duplicatePattern(SIMPLE_RASTER *target)
{
    CALL_GUARD guard;
    if (pattern == nullptr)
        return;
    size_t bytes = size_t(bytesOf(patternType)) * patternWidth * patternHeight;
    // A target buffer of the same dimensions and type is reused; otherwise it is replaced, as its
    // size may differ.
    if (target->pattern != nullptr && (target->patternWidth != patternWidth ||
                                       target->patternHeight != patternHeight || target->patternType != patternType)) {
        delete[] target->pattern;
        target->pattern = nullptr;
    }
    if (target->pattern == nullptr) {
        target->pattern = new (std::nothrow) unsigned char[bytes == 0 ? 1 : bytes];
        if (target->pattern == nullptr) {
            reportOutOfMemory("SIMPLE_RASTER::_duplicatePattern ( )");
            return;
        }
    }
    std::memcpy(target->pattern, pattern, bytes);
    target->patternWidth = patternWidth;
    target->patternHeight = patternHeight;
    target->patternType = patternType;
}

void SIMPLE_RASTER::discardPage(PAGE *page)
{
    if (page != nullptr)
        pageListMgr->removePage(page->viewPageNo());
}

void SIMPLE_RASTER::duplicate(OP_RASTER_MGR *, PIX_STORE *copy)
{
    CALL_GUARD guard;
    uint32_t width = 0, height = 0;
    // The box edges are inclusive: left 0 and right 99 make a width of 100. An empty box gives 0
    // by 0.
    if (!bbox.isEmpty()) {
        width = uint32_t(bbox.right - bbox.left + 1);
        height = uint32_t(bbox.bottom - bbox.top + 1);
    }
    copy->createWithBackground(width, height, pixelType, resolution, nullptr, tileWidth, tileHeight, 1, 0);
}

// The pattern goes over before the pixels, so that every page the copy
// makes while it is filled starts as the source's did.
void SIMPLE_RASTER::duplicate(PIX_STORE **copy)
{
    CALL_GUARD guard;
    duplicateIntoScratch(copy, FALSE, "SIMPLE_RASTER::duplicate( PIX_STORE ** )", [this](PIX_STORE *made) {
        // A copy of another store class passes through without a pattern.
        if (auto *simple = dynamic_cast<SIMPLE_RASTER *>(made))
            _duplicatePattern(simple);
    });
}

// A plain duplicate already carries the pattern over.
void SIMPLE_RASTER::duplicateWithPattern(PIX_STORE **copy) { duplicate(copy); }

void SIMPLE_RASTER::duplicate(OP_RASTER_MGR *mgr, PIX_STORE **copy)
{
    CALL_GUARD guard;
    if (mgr == nullptr) {
        duplicate(copy);
        return;
    }
    PIX_STORE *made = duplicateIntoRaster(nullptr, "SIMPLE_RASTER::duplicate( OP_RASTER_MGR *, PIX_STORE ** )");
    if (errorPending())
        return;
    *copy = made;
}

void SIMPLE_RASTER::readyPagesForWriting()
{
    // A store with a scratch file writes pages out past its budget: its
    // pages need not all be in memory at once.
    if (pageListMgr == nullptr || viewPathName().viewString()[0] != '\0' || pageSize <= 0)
        return;
    // Only a help: without the memory the pages are made one by one.
    PAGE_POOL::prepareBuffers(pageSize, int64_t(tilesAcross) * int64_t(tilesDown));
}

TY_PATH SIMPLE_RASTER::viewPathName()
{
    const TY_PATH *path = pageListMgr != nullptr ? pageListMgr->viewPath() : nullptr;
    return path != nullptr ? *path : TY_PATH("");
}
