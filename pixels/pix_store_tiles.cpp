// PIX_STORE: tile arithmetic, tiles handed out over the levels of a page,
// their release, and the display refresh after a step of undo or redo.
#include <algorithm>
#include <new>

#include "foundation/error_slots.h"
#include "foundation/page.h"
#include "foundation/page_list_mgr.h"
#include "foundation/pages.h"
#include "pixels/store_picture.h"
#include "pixels/pix_store.h"
#include "pixels/pix_store_helpers.h"
#include "pixels/tile.h"

namespace {

const char MSG_TILE_OUTSIDE[] = "tile outside the store";

}  // namespace

// Tile indexes come back as inclusive ranges, after the box has been cut to the store's own box.
// With 64-pixel tiles, a box over columns 60 to 130 inside the store gives 60 / 64 = 0 and 130 /
// 64 = 2, so columns 0 to 2.
void PIX_STORE::viewTileRange(const BBOX &box, int32_t *firstRow, int32_t *firstCol, int32_t *lastRow,
                              int32_t *lastCol) const
{
    BBOX clipped(std::max(box.top, bbox.top), std::max(box.left, bbox.left), std::min(box.right, bbox.right),
                 std::min(box.bottom, bbox.bottom));
    // A box that misses the store, or a store with no tile size, yields 0 to -1. A loop from first
    // to last then runs zero times, and the divisions below never see a zero span.
    if (clipped.isEmpty() || tileSpanX == 0 || tileSpanY == 0) {
        *firstRow = 0;
        *firstCol = 0;
        *lastRow = -1;
        *lastCol = -1;
        return;
    }
    *firstRow = int32_t(uint32_t(clipped.top) / tileSpanY);
    *firstCol = int32_t(uint32_t(clipped.left) / tileSpanX);
    *lastRow = int32_t(uint32_t(clipped.bottom) / tileSpanY);
    *lastCol = int32_t(uint32_t(clipped.right) / tileSpanX);
}

// Both edges are inclusive: row 2 of 64-pixel tiles covers 128 to 191. The box is not cut to the
// store, so that of an edge tile can reach past it.
void PIX_STORE::viewTileBBox(int32_t row, int32_t col, BBOX &box) const
{
    // The products are formed in 64 bits so that they cannot wrap. The edges are narrowed only
    // when the box is built, so they must fit an int32_t by then.
    const int64_t top = int64_t(row) * tileSpanY;
    const int64_t left = int64_t(col) * tileSpanX;
    box = BBOX(int32_t(top), int32_t(left), int32_t(left + tileSpanX - 1), int32_t(top + tileSpanY - 1));
}

// Undoes the numbering used by handOutTile: with 5 tiles across, page 7 is row 7 / 5 = 1, column 7
// % 5 = 2.
void PIX_STORE::viewPageBBox(int32_t pageNumber, BBOX &box) const
{
    // A store without columns of tiles would divide by zero below, so it gets an empty box.
    if (tilesAcross == 0) {
        box.makeEmpty();
        return;
    }
    viewTileBBox(int32_t(uint32_t(pageNumber) / tilesAcross), int32_t(uint32_t(pageNumber) % tilesAcross), box);
}

// The five read-only forms, the two edits and the two layer forms differ only in
// the page operation and the editable flag.
void PIX_STORE::handOutTile(TileSource source, int32_t row, int32_t col, TILE **tile, const char *where)
{
    // On this failure and on the later ones *tile keeps the value the caller gave it, so callers
    // must test for a pending error before using it.
    if (bbox.isEmpty() || row < 0 || col < 0 || uint32_t(row) >= tilesDown || uint32_t(col) >= tilesAcross) {
        reportError(ERR_PIX_STORE_GEOMETRY, MSG_TILE_OUTSIDE, where);
        return;
    }
    // Pages are numbered row by row; viewPageBBox and refreshDisplayFrom split the number the same
    // way, so the three must change together.
    const int32_t pageNumber = int32_t(uint32_t(row) * tilesAcross + uint32_t(col));
    PAGE *page = nullptr;
    Boolean editable = FALSE;
    switch (source) {
    case TileSource::Current: viewPage(pageNumber, &page); break;
    case TileSource::Unmod: viewUnmodPage(pageNumber, &page); break;
    case TileSource::Previous: viewPreviousPage(pageNumber, &page); break;
    case TileSource::Marked: viewMarkedPage(pageNumber, &page); break;
    case TileSource::Built: viewBuiltPage(pageNumber, &page); break;
    case TileSource::Layer: viewLayerPage(pageNumber, &page); break;
    case TileSource::Edit:
        editPage(pageNumber, &page);
        editable = TRUE;
        break;
    case TileSource::Overwrite:
        editPageToOverwrite(pageNumber, &page);
        editable = TRUE;
        break;
    case TileSource::Checkout:
        checkoutLayerPage(pageNumber, &page);
        editable = TRUE;
        break;
    }
    if (errorPending()) return;
    BBOX box;
    viewTileBBox(row, col, box);
    TILE *made = new (std::nothrow) TILE(this, row, col, box, page, editable, scale);
    if (made == nullptr) reportOutOfMemory(where);
    // Covers a failed allocation as well as an error raised while the tile was being built. In
    // both cases the page obtained above has to be given back, since no tile reaches the caller to
    // be released later.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        freePage(page);
        delete made;
        return;
    }
    *tile = made;
}

// This and the sibling entry points pass their own signature down, so a reported error names the
// call that was made.
void PIX_STORE::viewTile(int32_t row, int32_t col, TILE **tile)
{
    CALL_GUARD guard;
    handOutTile(TileSource::Current, row, col, tile, "PIX_STORE::viewTile( int, int, TILE** )");
}

void PIX_STORE::viewUnmodTile(int32_t row, int32_t col, TILE **tile)
{
    CALL_GUARD guard;
    handOutTile(TileSource::Unmod, row, col, tile, "PIX_STORE::viewUnmodTile( int, int, TILE** )");
}

void PIX_STORE::viewPreviousTile(int32_t row, int32_t col, TILE **tile)
{
    CALL_GUARD guard;
    handOutTile(TileSource::Previous, row, col, tile, "PIX_STORE::viewPreviousTile( int, int, TILE** )");
}

void PIX_STORE::viewMarkedTile(int32_t row, int32_t col, TILE **tile)
{
    CALL_GUARD guard;
    handOutTile(TileSource::Marked, row, col, tile, "PIX_STORE::viewMarkedTile( int, int, TILE** )");
}

void PIX_STORE::viewBuiltTile(int32_t row, int32_t col, TILE **tile)
{
    CALL_GUARD guard;
    handOutTile(TileSource::Built, row, col, tile, "PIX_STORE::viewBuiltTile( int, int, TILE** )");
}

void PIX_STORE::_editTile(int32_t row, int32_t col, TILE **tile)
{
    CALL_GUARD guard;
    handOutTile(TileSource::Edit, row, col, tile, "PIX_STORE::_editTile( int, int, TILE** )");
}

void PIX_STORE::editTile(int32_t row, int32_t col, TILE **tile)
{
    CALL_GUARD guard;
    _editTile(row, col, tile);
}

void PIX_STORE::editTileToOverwrite(int32_t row, int32_t col, TILE **tile)
{
    CALL_GUARD guard;
    handOutTile(TileSource::Overwrite, row, col, tile, "PIX_STORE::editTileToOverwrite( int, int, TILE** )");
}

// Counterpart of handOutTile: gives back the page and destroys the tile. A null tile is ignored.
void PIX_STORE::_releaseTile(TILE *tile)
{
    CALL_GUARD guard;
    if (bbox.isEmpty() || tile == nullptr) return;
    // A tile with scan cursors still attached stays with its holder.
    if (!tile->isUnattached()) return;
    // The page is reached through the tile, so it must be freed before the tile is deleted.
    freePage(tile->viewPage());
    delete tile;
}

void PIX_STORE::releaseTile(TILE *tile)
{
    CALL_GUARD guard;
    _releaseTile(tile);
}

void PIX_STORE::undo(STORE_PICTURE *display)
{
    CALL_GUARD guard;
    _undo(display);
}

void PIX_STORE::redo(STORE_PICTURE *display)
{
    CALL_GUARD guard;
    _redo(display);
}

// Takes the step through the overload that returns the changed pages, then refreshes the display
// from them. With no step taken, or with an error, the display is left alone.
void PIX_STORE::_undo(STORE_PICTURE *display)
{
    CALL_GUARD guard;
    PAGES *pages = nullptr;
    Boolean stepTaken = FALSE;
    undo(&pages, &stepTaken);
    if (errorPending() || !stepTaken) return;
    refreshDisplayFrom(display, pages, FALSE, "PIX_STORE::_undo( PICTURE * )");
}

void PIX_STORE::_redo(STORE_PICTURE *display)
{
    CALL_GUARD guard;
    PAGES *pages = nullptr;
    Boolean stepTaken = FALSE;
    redo(&pages, &stepTaken);
    if (errorPending() || !stepTaken) return;
    refreshDisplayFrom(display, pages, TRUE, "PIX_STORE::_redo( )");
}

// Walks the pages a step changed and has the picture update its display
// from a tile over each.  Undo refreshes from the current page of every
// page changed in the step; redo from every listed page itself.
//
// An undo lists its pages in one of two ways: the working pages, marked
// when the step changed them, or (a native store's container) the earlier
// versions the undo brought back, which carry no mark but are what the
// store shows now.  Both kinds are pages the undo changed.
void PIX_STORE::refreshDisplayFrom(STORE_PICTURE *display, PAGES *pages, Boolean redoing, const char *where)
{
    // tilesAcross is the divisor that turns page numbers into rows and columns below.
    if (display == nullptr || pages == nullptr || tilesAcross == 0) return;
    PAGE *listed = nullptr;
    Boolean found = FALSE;
    pages->viewFirst(&listed, &found);
    while (!errorPending() && found) {
        // The list's position is saved here and restored before viewNext, so the walk goes on from
        // this page even if the work between moves it.
        pages->pushPosition();
        const int32_t pageNumber = listed->viewPageNo();
        PAGE *page = nullptr;
        if (!redoing) {
            viewPage(pageNumber, &page);
            // A current page other than the listed one counts only if the listed page is marked as
            // changed in the step. Otherwise it is freed and set to null, which skips the refresh.
            if (!errorPending() && page != nullptr && page != listed && !listed->changedInStep) {
                freePage(page);
                page = nullptr;
            }
        }
        if (!errorPending() && (redoing || page != nullptr)) {
            const int32_t row = int32_t(uint32_t(pageNumber) / tilesAcross);
            const int32_t col = int32_t(uint32_t(pageNumber) % tilesAcross);
            BBOX box;
            viewTileBBox(row, col, box);
            if (redoing) {
                // No view call supplied this page, so a hold is added by hand to balance the
                // freePage in the cleanup below.
                ++listed->holdCount;
                page = listed;
                // A listed page can be without its pixels; they are read in before the display
                // uses them.
                if (listed->data == nullptr && !listed->notLoaded && pages->viewManager() != nullptr) {
                    pages->viewManager()->readPage(listed);
                }
            }
            TILE *tile = nullptr;
            if (!errorPending()) {
                // This tile lives only for the updateDisplay call and is deleted right after it,
                // so the display must not keep the pointer.
                tile = new (std::nothrow) TILE(this, row, col, box, page, TRUE, 1);
                if (tile == nullptr) reportOutOfMemory(where);
                if (!errorPending()) display->updateDisplay(tile);
            }
            pixStoreCleanUp([&] {
                if (page != nullptr) freePage(page);
                delete tile;
            });
        } else if (page != nullptr) {
            // Reached with a page only when an error is pending, so the page is still given back.
            pixStoreCleanUp([&] { freePage(page); });
        }
        // Runs on the error path too, so that each pushPosition is matched before the return
        // below.
        pixStoreCleanUp([&] { pages->popPosition(); });
        if (errorPending()) return;
        pages->viewNext(&listed, &found);
    }
}
