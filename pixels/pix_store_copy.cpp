// PIX_STORE: operations that move pixels between two created stores tile by
// tile (copy, composite, mask) and the band read of a run of rows.
//
// Tiles are paired by boxes: each source tile's box is moved into this
// store's coordinates and clipped to its box, and the destination tiles
// that cover the clipped box are paired with it.  One source and one
// destination tile are held at a time.
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "foundation/error_slots.h"
#include "foundation/worker_pool.h"
#include "kernels/otype.h"
#include "pixels/pix_store.h"
#include "pixels/pix_store_helpers.h"
#include "pixels/tile.h"

namespace {

const char MSG_PIX_STORE_COPY_PIX_TYPE_NOT_CORRECT[] = "pix_type not correct";
const char MSG_UNKNOWN_TILE_TYPE[] = "unknow tile type";
const char MSG_BAND_OUTSIDE[] = "band outside the store";

}  // namespace

// Fetches the source tile only when its box, moved by the offset and clipped to this store, still
// covers something; *target is then that clipped box in this store's coordinates. Null means
// either no overlap or a pending error, so callers test errorPending() before they skip the tile.
// The caller has to release the tile.
TILE *PIX_STORE::viewPairedSource(PIX_STORE *source, int32_t row, int32_t col, const LONG_POINT &offset,
                                  const TILE_VIEW &view, BBOX *target)
{
    CALL_GUARD guard;
    busyIndicator();
    if (errorPending()) return nullptr;
    BBOX tileBox;
    source->viewTileBBox(row, col, tileBox);
    *target = intersectBoxes(offsetBox(tileBox, offset.x, offset.y), bbox);
    if (target->isEmpty()) return nullptr;
    TILE *tile = nullptr;
    view(row, col, &tile);
    return errorPending() ? nullptr : tile;
}

// The range is in source coordinates and only chooses which source tiles are visited. The target
// is the tile's full overlap with this store, so work() has to clip to the range itself: range
// columns 0 to 9 inside a source tile of columns 0 to 255 still pair that tile with the
// destination tiles under all 256 columns.
void PIX_STORE::pairTiles(PIX_STORE *source, const BBOX &range, const LONG_POINT &offset, const TILE_VIEW &view,
                          const TILE_PAIR_WORK &work, const ROW_START &rowStarts)
{
    CALL_GUARD guard;
    int32_t firstRow, firstCol, lastRow, lastCol;
    source->viewTileRange(range, &firstRow, &firstCol, &lastRow, &lastCol);
    for (int32_t r = firstRow; r <= lastRow && !errorPending(); ++r) {
        if (rowStarts) rowStarts(r - firstRow + 1, lastRow - firstRow + 1);
        for (int32_t c = firstCol; c <= lastCol && !errorPending(); ++c) {
            BBOX target;
            TILE *sourceTile = viewPairedSource(source, r, c, offset, view, &target);
            if (errorPending()) break;
            if (sourceTile == nullptr) continue;
            int32_t dFirstRow, dFirstCol, dLastRow, dLastCol;
            viewTileRange(target, &dFirstRow, &dFirstCol, &dLastRow, &dLastCol);
            for (int32_t dr = dFirstRow; dr <= dLastRow && !errorPending(); ++dr) {
                for (int32_t dc = dFirstCol; dc <= dLastCol && !errorPending(); ++dc) {
                    TILE *destTile = nullptr;
                    _editTile(dr, dc, &destTile);
                    if (errorPending()) break;
                    work(sourceTile, destTile);
                    // The releases go through pixStoreCleanUp() so that they run even when work()
                    // has left an error pending. The source tile stays held until its last
                    // destination tile is done.
                    pixStoreCleanUp([&] { _releaseTile(destTile); });
                }
            }
            pixStoreCleanUp([&] { source->releaseTile(sourceTile); });
        }
    }
}

// One channel is copied only when both channel numbers are zero or more; if either is negative,
// the tiles are copied without choosing a channel.
void PIX_STORE::copyFrom(PIX_STORE *source, const BBOX &box, LONG_POINT &offset, const float opacity,
                         const int32_t sourceChannel, const int32_t destChannel, int16_t level)
{
    CALL_GUARD guard;
    static const char where[] = "PIX_STORE::copyFrom( PIX_STORE, const BBOX&, LONG_POINT&, \t\t\t"
                                "const float, const int, const int )";
    if (source == nullptr || bbox.isEmpty()) return;
    const bool channelMode = sourceChannel >= 0 && destChannel >= 0;
    // An opacity outside 0 to 1, such as -1, leaves the alphas as the copy made them. A NaN fails
    // both comparisons and does the same.
    const bool withOpacity = opacity >= 0.0f && opacity <= 1.0f;
    int32_t alphaValue = 0;
    if (withOpacity) alphaValue = fractionToValueTable[pixelType](opacity);

    BBOX sourceBox;
    source->viewBBox(sourceBox);
    // This box stays in source coordinates for the tile copies, while the one below is the same
    // area in this store: columns 10 to 19 with offset.x of 5 become 15 to 24.
    const BBOX clipped = intersectBoxes(box, sourceBox);
    // The area whose alpha takes the opacity: what this call copies.
    const BBOX copiedArea = offsetBox(clipped, offset.x, offset.y);
    const LONG_POINT displacement = offset;

    auto view = [&](int32_t r, int32_t c, TILE **tile) {
        switch (level) {
        case PIX_STORE_CURRENT_LEVEL: source->viewTile(r, c, tile); break;
        case PIX_STORE_UNMOD_LEVEL: source->viewUnmodTile(r, c, tile); break;
        case PIX_STORE_PREVIOUS_LEVEL: source->viewPreviousTile(r, c, tile); break;
        // An unknown level is reported only once a tile overlaps and is to be fetched; the pending
        // error then stops pairTiles().
        default: reportError(ERR_PIX_STORE_TILE_LEVEL, MSG_UNKNOWN_TILE_TYPE, where); break;
        }
    };
    auto copy = [&](TILE *sourceTile, TILE *destTile) {
        if (channelMode) {
            destTile->copyOneChanFrom(sourceTile, displacement, sourceChannel, destChannel, &clipped);
        } else {
            destTile->copyFrom(sourceTile, displacement, &clipped);
        }
        // The alphas follow the copy, which could otherwise overwrite them. Their area is already
        // in this store's coordinates, hence the zero offset.
        if (!errorPending() && withOpacity && pixelType != OTYPE_MASK) {
            destTile->setAlphas(copiedArea, LONG_POINT(0, 0), alphaValue);
        }
    };
    pairTiles(source, clipped, offset, view, copy, nullptr);
}

// The source is the mask and this store gets masked. applyMaskToTile() is called on the mask tile
// with the destination as its argument, the reverse of a copy, so the offset goes in negated: (5,
// 3) becomes (-5, -3). The box stays in source coordinates.
void PIX_STORE::applyMaskFrom(PIX_STORE *source, const BBOX &box, const LONG_POINT &offset)
{
    CALL_GUARD guard;
    if (source == nullptr || bbox.isEmpty()) return;
    const LONG_POINT negated(-offset.x, -offset.y);
    pairTiles(
        source, box, offset, [&](int32_t r, int32_t c, TILE **tile) { source->viewTile(r, c, tile); },
        [&](TILE *maskTile, TILE *destTile) { maskTile->applyMaskToTile(destTile, box, negated, FALSE, TRUE); },
        nullptr);
}

// The worker count chooses between the pool and the plain tile loop. Both take source tiles row by
// row and left to right, so a destination tile receives its sources in the same order either way.
void PIX_STORE::compositeFrom(PIX_STORE *source, const BBOX &box, const LONG_POINT &offset, float opacity,
                              Boolean premultiplied)
{
    CALL_GUARD guard;
    if (source == nullptr || bbox.isEmpty()) return;
    progressBegin();
    if (errorPending()) return;
    if (workerCount() > 1) {
        compositeTilesOnPool(source, box, offset, opacity, premultiplied);
    } else {
        pairTiles(
            source, box, offset, [&](int32_t r, int32_t c, TILE **tile) { source->viewTile(r, c, tile); },
            [&](TILE *sourceTile, TILE *destTile) {
                destTile->compositeTile(sourceTile, box, offset, opacity, premultiplied);
            },
            [](int32_t done, int32_t total) { progressCount(done, total); });
    }
    // The step is closed also after a failure, so that the progress display
    // keeps its nesting.
    pixStoreCleanUp([&] { progressEnd(); });
}

// The calling thread holds a row of source tiles and every destination
// tile they reach (each once), checking each pair as compositeTile does;
// the pool then composites each destination tile from its sources in the
// single thread's order, and the caller gives the tiles back.  Pairs of
// different destination tiles share no byte.
void PIX_STORE::compositeTilesOnPool(PIX_STORE *source, const BBOX &box, const LONG_POINT &offset, float opacity,
                                     Boolean premultiplied)
{
    CALL_GUARD guard;
    const TILE_VIEW view = [&](int32_t r, int32_t c, TILE **tile) { source->viewTile(r, c, tile); };
    int32_t firstRow, firstCol, lastRow, lastCol;
    source->viewTileRange(box, &firstRow, &firstCol, &lastRow, &lastCol);
    for (int32_t r = firstRow; r <= lastRow && !errorPending(); ++r) {
        progressCount(r - firstRow + 1, lastRow - firstRow + 1);
        // The last three lists share one index: a destination tile, its row and column, and the
        // sources to draw on it. With tiles 256 wide in both stores and offset.x of 128, source
        // column 0 reaches destination columns 0 and 1, and source column 1 reaches 1 and 2, so
        // work[1] holds both sources.
        std::vector<TILE *> sources, dests;
        std::vector<std::pair<int32_t, int32_t>> destPlaces;
        std::vector<std::vector<const TILE *>> work;
        for (int32_t c = firstCol; c <= lastCol && !errorPending(); ++c) {
            BBOX target;
            TILE *sourceTile = viewPairedSource(source, r, c, offset, view, &target);
            if (errorPending()) break;
            if (sourceTile == nullptr) continue;
            sources.push_back(sourceTile);
            int32_t dFirstRow, dFirstCol, dLastRow, dLastCol;
            viewTileRange(target, &dFirstRow, &dFirstCol, &dLastRow, &dLastCol);
            for (int32_t dr = dFirstRow; dr <= dLastRow && !errorPending(); ++dr) {
                for (int32_t dc = dFirstCol; dc <= dLastCol && !errorPending(); ++dc) {
                    // Looks for a destination tile already taken for this source row. Only a new
                    // one is opened with _editTile(), so no tile is held twice and no two pool
                    // jobs write to the same one.
                    size_t at = 0;
                    while (at < destPlaces.size() && destPlaces[at] != std::make_pair(dr, dc)) ++at;
                    if (at == destPlaces.size()) {
                        TILE *destTile = nullptr;
                        _editTile(dr, dc, &destTile);
                        if (errorPending()) break;
                        dests.push_back(destTile);
                        destPlaces.emplace_back(dr, dc);
                        work.emplace_back();
                    }
                    if (!dests[at]->canCompositeTile(sourceTile)) break;
                    work[at].push_back(sourceTile);
                }
            }
        }
        if (!errorPending()) {
            parallelFor(int32_t(dests.size()), [&](int32_t i) {
                for (const TILE *from : work[size_t(i)])
                    dests[size_t(i)]->compositeTilePixels(from, box, offset, opacity, premultiplied);
            });
        }
        // Destination tiles go back after each source row. One that also lies under the next
        // source row is opened again there, which keeps the rows in order and limits the tiles
        // held at a time.
        for (TILE *tile : dests) pixStoreCleanUp([&] { _releaseTile(tile); });
        for (TILE *tile : sources) pixStoreCleanUp([&] { source->releaseTile(tile); });
    }
}

// Reads rows from row downwards until the tile row or the store ends and puts the last one in
// lastRow, so a caller goes on at lastRow + 1. No type conversion is done. A buffer passed in must
// have room for all rows up to that end.
void PIX_STORE::getOneBandPixels(char **buffer, Otype type, int32_t left, int32_t right, int32_t row,
                                 int32_t &lastRow)
{
    CALL_GUARD guard;
    static const char where[] = "PIX_STORE::getOneBandPixels( char ** , Otype , int , int, int ,int& )";
    lastRow = row;
    if (bbox.isEmpty() || type != pixelType) {
        reportError(ERR_PIX_STORE_NOT_SET, MSG_PIX_STORE_COPY_PIX_TYPE_NOT_CORRECT, where);
        return;
    }
    // The band is read straight out of the tiles: it must lie in the store.
    if (left > right || left < bbox.left || right > bbox.right || row < bbox.top || row > bbox.bottom) {
        reportError(ERR_PIX_STORE_GEOMETRY, MSG_BAND_OUTSIDE, where);
        return;
    }
    const uint64_t bpp = uint64_t(pixBytesPerPixel[pixelType]);
    // Both edges count: 4 bytes a pixel and columns 10 to 19 give 40 bytes. The 64-bit width keeps
    // the sum from overflowing.
    const uint64_t rowBytes = bpp * uint64_t(int64_t(right) - left + 1);
    char *allocated = nullptr;
    // allocated is set only for a buffer made here, which tells the end of the method what it may
    // free. Its address reaches *buffer only after the whole read has succeeded.
    if (*buffer == nullptr) {
        allocated = allocatePixelBuffer(rowBytes * tileHeight + bpp);
        if (allocated == nullptr) {
            reportOutOfMemory(where);
            return;
        }
    }
    char *out = allocated != nullptr ? allocated : *buffer;

    int32_t tileRow, firstCol, lastTileRow_, lastCol;
    viewTileRange(BBOX(row, left, right, row), &tileRow, &firstCol, &lastTileRow_, &lastCol);
    std::vector<TILE *> held;
    if (!held.empty() || lastCol >= firstCol) {
        try {
            held.assign(size_t(lastCol - firstCol + 1), nullptr);
        } catch (const std::bad_alloc &) {
            reportOutOfMemory(where);
        }
    }
    int32_t current = row;
    while (!errorPending()) {
        for (int32_t i = 0; i <= lastCol - firstCol && !errorPending(); ++i) {
            // Tiles are fetched during the first row and kept for the later ones. Each gets the
            // same one-row box and the same output start; out moves on only when the row is
            // complete.
            if (held[size_t(i)] == nullptr) viewTile(tileRow, firstCol + i, &held[size_t(i)]);
            if (errorPending()) break;
            held[size_t(i)]->readPixelBuffer(pixelType, BBOX(current, left, right, current), out, FALSE);
        }
        if (errorPending()) break;
        lastRow = current;
        out += rowBytes;
        // With tileSpanY of 256, a start at row 250 and a store that reaches further down, rows
        // 250 to 255 are read: at row 255 the next row gives 256 / 256 = 1, which is no longer
        // tile row 0.
        if (current >= bbox.bottom || uint32_t(current + 1) / tileSpanY != uint32_t(tileRow)) break;
        ++current;
    }
    pixStoreCleanUp([&] {
        for (TILE *tile : held) releaseTile(tile);
    });
    if (errorPending()) {
        // Only a buffer made here is freed: the caller's stays the caller's.
        deletePixelBuffer(allocated);
        if (allocated != nullptr) *buffer = nullptr;
        lastRow = row;
        return;
    }
    if (allocated != nullptr) *buffer = allocated;
}
