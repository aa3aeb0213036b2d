// PIX_STORE: creation from a foreign image file and from another store,
// with the optional thumbnail that is reduced from the pixels as they go by.
#include <algorithm>
#include <new>

#include "foundation/error_slots.h"
#include "foundation/page.h"
#include "pixels/foreign_tile_source.h"
#include "pixels/store_picture.h"
#include "pixels/pix_store.h"
#include "pixels/pix_store_helpers.h"
#include "pixels/tile.h"

namespace {

// The reduction from a store of w x h to a thumbnail of tw x th: the larger
// of the two ratios, rounded up, so that the whole picture fits.
int32_t thumbnailFactor(uint32_t w, uint32_t h, uint32_t tw, uint32_t th)
{
    // A thumbnail without width or height would cause a division by zero below.
    if (tw == 0 || th == 0) return 1;
    // The 64-bit sums cannot wrap. A store of 1000 x 600 and a thumbnail of 128 x 128 give 1127 /
    // 128 = 8 and 727 / 128 = 5, so the factor is 8.
    const uint64_t fx = (uint64_t(w) + tw - 1) / tw;
    const uint64_t fy = (uint64_t(h) + th - 1) / th;
    // The lower limit matters for a store of 0 x 0, where both ratios are 0.
    const uint64_t f = std::max<uint64_t>(std::max(fx, fy), 1);
    return f > uint64_t(INT32_MAX) ? INT32_MAX : int32_t(f);
}

// Takes tile (0, 0) of the thumbnail for editing and the reduction factor
// from a store of w x h into it.
void openThumbnail(PIX_STORE *thumbnail, uint32_t w, uint32_t h, TILE **tile, int32_t *factor)
{
    // The tile lands in the caller's variable before the size is asked for, so after a later
    // failure the caller's clean-up can still release it.
    thumbnail->editTile(0, 0, tile);
    if (errorPending()) return;
    uint32_t tw = 0, th = 0;
    thumbnail->viewSize(&tw, &th);
    if (errorPending()) return;
    *factor = thumbnailFactor(w, h, tw, th);
}

}  // namespace

// Fills the store one page at a time: the file writes the page, the thumbnail and the display take
// their share from it, and it is freed before the next is created. An error leaves the do block
// for the single clean-up at the end, so commit() is reached only without one.
void PIX_STORE::create(FOREIGN_TILE_SOURCE *file, Otype type, int32_t backgroundAlpha, STORE_PICTURE *display,
                       PIX_STORE *thumbnail)
{
    CALL_GUARD guard;
    static const char where[] = "PIX_STORE::create( FOREIGN_RASTER_FILE*, Otype, int )";
    pixelType = type;
    progressBegin();
    if (errorPending()) return;

    TILE *thumbTile = nullptr;
    PAGE *page = nullptr;
    TILE *displayTile = nullptr;
    int32_t factor = 1;
    do {
        uint32_t width = 0, height = 0;
        file->viewSize(&width, &height);
        float fileResolution = 0.0f;
        file->viewResolution(&fileResolution);
        // The file's resolution, as a whole number.
        float resolution = 0.0f;
        // The upper bound keeps the cast within int32_t. A value of 72.9 becomes 72; zero,
        // negative and NaN values leave 0.
        if (fileResolution > 0.0f && fileResolution < 2147483648.0f) resolution = float(int32_t(fileResolution));
        _create(width, height, type, 0, 0, resolution, nullptr, 1, FALSE, backgroundAlpha);
        if (errorPending()) break;
        file->setPixelType(type);
        int32_t columns = 0, rows = 0;
        // This has to follow _create(), which is given 0 for both tile sizes; the file is told the
        // size the store has after it.
        file->setTileSize(tileWidth, tileHeight, &columns, &rows);
        // The file delivers tiles on this store's grid; a file that answers
        // another grid cannot be read into it.
        if (uint32_t(columns) != tilesAcross || uint32_t(rows) != tilesDown) {
            reportError(ERR_PIX_STORE_GEOMETRY, "store geometry not valid", where);
            break;
        }
        if (thumbnail != nullptr) openThumbnail(thumbnail, width, height, &thumbTile, &factor);
        if (errorPending()) break;

        const int32_t pageCount = int32_t(tilesAcross * tilesDown);
        Boolean last = FALSE;
        for (int32_t n = 0; !errorPending(); ++n) {
            if (n > 0) progressCount(n, file->viewTileCount());
            if (errorPending()) break;
            createPage(n, &page);
            if (errorPending()) break;
            char *pageData = reinterpret_cast<char *>(page->data);
            if (n == 0) {
                file->viewFirst(pageData, &last);
            } else {
                file->viewNext(pageData, &last);
            }
            if (errorPending()) break;
            BBOX tileBox;
            viewPageBBox(n, tileBox);
            if (thumbTile != nullptr) thumbTile->writeReducedBuffer(pageData, tileBox, factor);
            if (!errorPending() && display != nullptr) {
                // The tile is built on the page just filled, so it is deleted before that page is
                // freed. Pages run row by row: with 4 tiles across, page 5 is row 1, column 1.
                displayTile = new (std::nothrow) TILE(this, int32_t(uint32_t(n) / tilesAcross),
                                                      int32_t(uint32_t(n) % tilesAcross), tileBox, page, FALSE, 1);
                if (displayTile == nullptr) reportOutOfMemory(where);
                if (!errorPending()) display->updateDisplay(displayTile);
                delete displayTile;
                displayTile = nullptr;
            }
            if (errorPending()) break;
            freePage(page);
            page = nullptr;
            // A file that keeps delivering past the grid is not followed.
            if (last || n + 1 >= pageCount) break;
        }
        if (errorPending()) break;
        // The thumbnail tile goes back before the commit, so an error in its release keeps the new
        // store from being committed.
        if (thumbTile != nullptr) thumbnail->releaseTile(thumbTile);
        thumbTile = nullptr;
        if (errorPending()) break;
        commit();
    } while (false);

    // A pointer that is still set marks something not yet given back. The loop and the steps after
    // it null each one once released, so nothing is released twice here.
    pixStoreCleanUp([&] {
        delete displayTile;
        if (page != nullptr) freePage(page);
        if (thumbTile != nullptr) thumbnail->releaseTile(thumbTile);
        progressEnd();
    });
}

// The new store takes over the source's tile size and scale factor, so that tile (r, c) means the
// same area in both. pageNumber counts along with the loops and equals r * tilesAcross + c.
void PIX_STORE::createFromStore(PIX_STORE *source, Otype type, int32_t backgroundAlpha, PIX_STORE *thumbnail)
{
    CALL_GUARD guard;
    pixelType = type;
    progressBegin();
    if (errorPending()) return;

    TILE *thumbTile = nullptr;
    TILE *sourceTile = nullptr;
    PAGE *page = nullptr;
    do {
        uint32_t width = 0, height = 0;
        source->viewSize(&width, &height);
        if (errorPending()) break;
        float resolution = 0.0f;
        source->viewResolution(&resolution);
        if (errorPending()) break;
        _create(width, height, type, source->tileWidth, source->tileHeight, resolution, nullptr,
                source->scaleFactor(), FALSE, backgroundAlpha);
        if (errorPending()) break;
        int32_t factor = 1;
        if (thumbnail != nullptr) openThumbnail(thumbnail, width, height, &thumbTile, &factor);
        if (errorPending()) break;
        int32_t pageNumber = 0;
        for (uint32_t r = 0; r < tilesDown && !errorPending(); ++r) {
            progressCount(int32_t(r + 1), int32_t(tilesDown));
            for (uint32_t c = 0; c < tilesAcross && !errorPending(); ++c, ++pageNumber) {
                busyIndicator();
                if (errorPending()) break;
                createPage(pageNumber, &page);
                if (errorPending()) break;
                source->viewTile(int32_t(r), int32_t(c), &sourceTile);
                if (errorPending()) break;
                BBOX tileBox;
                sourceTile->viewBBox(&tileBox);
                char *pageData = reinterpret_cast<char *>(page->data);
                // The page is read in the new store's type, and the thumbnail is then reduced from
                // that page rather than from the source tile.
                sourceTile->readPixelBuffer(type, tileBox, pageData, FALSE);
                if (!errorPending() && thumbTile != nullptr) thumbTile->writeReducedBuffer(pageData, tileBox, factor);
                if (errorPending()) break;
                // page is nulled before the error test, so a failure in freePage() does not lead
                // to a second call in the clean-up, while the source tile is still set and gets
                // released there.
                freePage(page);
                page = nullptr;
                if (errorPending()) break;
                source->releaseTile(sourceTile);
                sourceTile = nullptr;
            }
        }
        if (errorPending()) break;
        if (thumbTile != nullptr) thumbnail->releaseTile(thumbTile);
        thumbTile = nullptr;
        if (errorPending()) break;
        commit();
    } while (false);

    pixStoreCleanUp([&] {
        if (page != nullptr) freePage(page);
        if (sourceTile != nullptr) source->releaseTile(sourceTile);
        if (thumbTile != nullptr) thumbnail->releaseTile(thumbTile);
        progressEnd();
    });
}
