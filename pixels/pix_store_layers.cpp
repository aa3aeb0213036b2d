// PIX_STORE: tiles over the layer pages, the page-geometry query and the
// box of the cached tiles.  The layer operations themselves belong to the
// kinds that keep a page cache.
#include "foundation/error_slots.h"
#include "kernels/otype.h"
#include "pixels/pix_store.h"

// Hands out tiles through the shared handOutTile, the callers differing only in the tile source
// and the name passed, and turns page numbers into pixel boxes. viewCachedBBox relies on
// viewCachedPageMinMax, whose version here only reports an invalid invocation; after an error the
// caller's box stays as it was.
void PIX_STORE::checkoutTile(int32_t row, int32_t col, TILE **tile)
{
    CALL_GUARD guard;
    handOutTile(TileSource::Checkout, row, col, tile, "PIX_STORE::checkoutTile( int, int, TILE** )");
}

void PIX_STORE::viewLayerTile(int32_t row, int32_t col, TILE **tile)
{
    CALL_GUARD guard;
    handOutTile(TileSource::Layer, row, col, tile, "PIX_STORE::viewLayerTile( int, int, TILE** )");
}

void PIX_STORE::viewPageGeometry(int32_t pageNumber, int32_t *offset, int32_t *width, int32_t *height,
                                 int32_t *bytesPerPixel, BBOX &box)
{
    if (tilesAcross == 0 || pixelType <= OTYPE_NONE || pixelType >= OTYPE_COUNT) {
        box.makeEmpty();
        *offset = 0;
        *width = 0;
        *height = 0;
        *bytesPerPixel = 0;
        return;
    }
    // Pages are numbered row by row: with 4 tiles across, page 9 is column 1, row 2.
    const int64_t col = uint32_t(pageNumber) % tilesAcross;
    const int64_t row = uint32_t(pageNumber) / tilesAcross;
    const int64_t top = row * tileHeight;
    const int64_t left = col * tileWidth;
    box = BBOX(int32_t(top), int32_t(left), int32_t(left + tileWidth - 1), int32_t(top + tileHeight - 1));
    *width = box.isEmpty() ? 0 : box.right - box.left + 1;
    *height = box.isEmpty() ? 0 : box.bottom - box.top + 1;
    *bytesPerPixel = pixBytesPerPixel[pixelType];
    // The offset treats the store as one unbroken run of rows: 4-byte pixels, a width of 200, left
    // 64 and top 128 give 4 * (64 + 200 * 128) = 102656.
    const int64_t storeWidth = bbox.isEmpty() ? 0 : int64_t(bbox.right) - bbox.left + 1;
    *offset = int32_t(int64_t(*bytesPerPixel) * (box.left + storeWidth * box.top));
}

void PIX_STORE::viewCachedPageMinMax(uint32_t, uint32_t, BBOX &)
{
    reportInvalidInvocation("PIX_STORE::viewCachedPageMinMax( u_int tile_row_count, u_int tile_col_count, "
                            "BBOX& tile_minmax )");
}

void PIX_STORE::viewCachedBBox(BBOX &box)
{
    CALL_GUARD guard;
    BBOX minMax;
    viewCachedPageMinMax(tilesDown, tilesAcross, minMax);
    if (errorPending()) return;
    if (minMax.isEmpty()) {
        box.makeEmpty();
        return;
    }
    // Inclusive page numbers become inclusive pixels: pages 1..2 with a span of 64 give 64..191.
    box = BBOX(int32_t(int64_t(minMax.top) * tileSpanY), int32_t(int64_t(minMax.left) * tileSpanX),
               int32_t((int64_t(minMax.right) + 1) * tileSpanX - 1),
               int32_t((int64_t(minMax.bottom) + 1) * tileSpanY - 1));
}
