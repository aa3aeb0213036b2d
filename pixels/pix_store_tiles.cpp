// Tile access of the pixel store: which tiles cover a box, handing tiles
// out over the store's pages and taking them back.
#include <algorithm>
#include <new>

#include "foundation/error_slots.h"
#include "pixels/pix_store.h"
#include "pixels/tile.h"

void PIX_STORE::viewPixelType(Otype *type)
{
    CALL_GUARD guard;
    *type = pixelType;
}

void PIX_STORE::viewTileRange(const BBOX &box, int32_t *firstRow, int32_t *firstCol, int32_t *lastRow,
                              int32_t *lastCol) const
{
    CALL_GUARD guard;
    BBOX clipped(std::max(box.top, bbox.top), std::max(box.left, bbox.left), std::min(box.right, bbox.right),
                 std::min(box.bottom, bbox.bottom));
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

void PIX_STORE::viewTileBBox(int32_t row, int32_t col, BBOX &box) const
{
    CALL_GUARD guard;
    box.left = int32_t(col * int64_t(tileSpanX));
    box.right = int32_t(box.left + int64_t(tileSpanX) - 1);
    box.top = int32_t(row * int64_t(tileSpanY));
    box.bottom = int32_t(box.top + int64_t(tileSpanY) - 1);
}

void PIX_STORE::handOutTile(TileSource source, int32_t row, int32_t col, TILE **tile, const char *where)
{
    CALL_GUARD guard;
    *tile = nullptr;
    PAGE *page = nullptr;
    int32_t pageNumber = int32_t(row * int64_t(tilesAcross) + col);
    switch (source) {
    case TileSource::Current: viewPage(pageNumber, &page); break;
    case TileSource::Unmod: viewUnmodPage(pageNumber, &page); break;
    case TileSource::Previous: viewPreviousPage(pageNumber, &page); break;
    case TileSource::Marked: viewMarkedPage(pageNumber, &page); break;
    case TileSource::Built: viewBuiltPage(pageNumber, &page); break;
    case TileSource::Edit: editPage(pageNumber, &page); break;
    case TileSource::Layer: viewLayerPage(pageNumber, &page); break;
    case TileSource::Checkout: checkoutLayerPage(pageNumber, &page); break;
    }
    if (errorPending())
        return;
    BBOX box;
    viewTileBBox(row, col, box);
    Boolean editable = source == TileSource::Edit || source == TileSource::Checkout;
    TILE *made = new (std::nothrow) TILE(this, row, col, box, page, editable, scale);
    if (!made)
        reportOutOfMemory(where);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        freePage(page);
        delete made;
        return;
    }
    *tile = made;
}

void PIX_STORE::viewTile(int32_t row, int32_t col, TILE **tile)
{
    CALL_GUARD guard;
    handOutTile(TileSource::Current, row, col, tile, "PIX_STORE::viewTile( int, int, TILE** )");
}

void PIX_STORE::viewPreviousTile(int32_t row, int32_t col, TILE **tile)
{
    CALL_GUARD guard;
    handOutTile(TileSource::Previous, row, col, tile, "PIX_STORE::viewPreviousTile( int, int, TILE** )");
}

void PIX_STORE::_releaseTile(TILE *tile)
{
    CALL_GUARD guard;
    // A tile that still has cursors attached stays, page and all.
    if (!isSet() || !tile || !tile->isUnattached())
        return;
    freePage(tile->viewPage());
    delete tile;
}

void PIX_STORE::releaseTile(TILE *tile)
{
    CALL_GUARD guard;
    _releaseTile(tile);
}
