// PIX_STORE: copies between stored resolutions.  `copyTilesFrom` fills a
// created store from a store of another scale, `readPageBodyFromFile` fills
// one page of a coarser version of the store (a fast raster over it reads
// its pages this way).  Both point-sample: every stored pixel of the
// target takes the stored pixel of the source under it, never filtered.
#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/error_slots.h"
#include "foundation/page.h"
#include "kernels/otype.h"
#include "pixels/pix_store.h"
#include "pixels/pix_store_helpers.h"
#include "pixels/pix_store_resample.h"
#include "pixels/tile.h"

namespace {

const char W_READ_PAGE_BODY[] =
    "PIX_STORE::readPageBodyFromFile( PAGE* page_ptr, tgt_tile_width, tgt_tile_height, long scale_fact )";
const char W_COPY_TILES[] = "PIX_STORE::copyTilesFrom( PIX_STORE * )";

// A run of consecutive target lines whose samples fall in one source tile
// line: target lines first..last, source tile line `tile`.
struct SAMPLE_RUN {
    int32_t first;
    int32_t last;
    int32_t tile;
};

// Cuts the sample positions (non-decreasing stored indices, -1 for none)
// into runs by source tile of `tileExtent` stored pixels.
std::vector<SAMPLE_RUN> sampleRuns(const std::vector<int32_t> &at, int32_t tileExtent)
{
    std::vector<SAMPLE_RUN> runs;
    for (int32_t i = 0; i < int32_t(at.size());) {
        if (at[size_t(i)] < 0) {
            ++i;
            continue;
        }
        const int32_t tile = at[size_t(i)] / tileExtent;
        int32_t j = i;
        while (j + 1 < int32_t(at.size()) && at[size_t(j) + 1] >= 0 && at[size_t(j) + 1] / tileExtent == tile) ++j;
        runs.push_back({i, j, tile});
        i = j + 1;
    }
    return runs;
}

}  // namespace

void PIX_STORE::readPageBodyFromFile(PAGE *page, int32_t scaleFact, int32_t tgtTileWidth, int32_t tgtTileHeight)
{
    CALL_GUARD guard;
    if (page == nullptr || page->data == nullptr) {
        reportInvalidInvocation(W_READ_PAGE_BODY);
        return;
    }
    int32_t bpp = 0;
    resampleType(this, &bpp);
    if (errorPending()) return;
    if (bbox.isEmpty() || bpp == 0 || tileWidth == 0 || tileHeight == 0) {
        reportError(ERR_PIX_STORE_NOT_SET, "store not set", W_READ_PAGE_BODY);
        return;
    }
    const int32_t f = resampleScale(this);
    if (errorPending()) return;
    if (scaleFact < f) {
        reportError(ERR_PIX_STORE_GEOMETRY, "Improper Scale factor", W_READ_PAGE_BODY);
        return;
    }
    const int64_t targetBytes = int64_t(tgtTileWidth) * tgtTileHeight * bpp;
    if (tgtTileWidth <= 0 || tgtTileHeight <= 0 || targetBytes > page->viewPageSize()) {
        reportError(ERR_PIX_STORE_GEOMETRY, "store geometry not valid", W_READ_PAGE_BODY);
        return;
    }
    const int32_t pageNumber = page->viewPageNo();
    if (scaleFact == f && uint32_t(tgtTileWidth) == tileWidth && uint32_t(tgtTileHeight) == tileHeight) {
        // The store's own page: a straight copy when the lengths agree.
        PAGE *own = nullptr;
        viewPage(pageNumber, &own);
        if (errorPending()) return;
        const bool same = own->viewPageSize() == page->viewPageSize();
        if (same) std::memcpy(page->data, own->data, size_t(page->viewPageSize()));
        freePage(own);
        if (same || errorPending()) return;
    }
    // The target's grid: tiles of tgtTileWidth x tgtTileHeight stored
    // pixels of scaleFact store pixels each, over the same store box.
    const int64_t width = regionWidth(bbox), height = regionHeight(bbox);
    const int64_t across = ((width + scaleFact - 1) / scaleFact + tgtTileWidth - 1) / tgtTileWidth;
    const int64_t down = ((height + scaleFact - 1) / scaleFact + tgtTileHeight - 1) / tgtTileHeight;
    if (pageNumber < 0 || pageNumber >= across * down) {
        reportError(ERR_PIX_STORE_GEOMETRY, "store geometry not valid", W_READ_PAGE_BODY);
        return;
    }
    // The stored pixel of this store under each target row and column, -1
    // past the store's edge.
    const int64_t firstRow = (pageNumber / across) * tgtTileHeight, firstCol = (pageNumber % across) * tgtTileWidth;
    std::vector<int32_t> rows(static_cast<size_t>(tgtTileHeight)), cols(static_cast<size_t>(tgtTileWidth));
    for (int32_t j = 0; j < tgtTileHeight; ++j) {
        const int64_t y = (firstRow + j) * scaleFact;
        rows[size_t(j)] = y < height ? int32_t(y / f) : -1;
    }
    for (int32_t i = 0; i < tgtTileWidth; ++i) {
        const int64_t x = (firstCol + i) * scaleFact;
        cols[size_t(i)] = x < width ? int32_t(x / f) : -1;
    }
    std::memset(page->data, 0, size_t(targetBytes));
    const std::vector<SAMPLE_RUN> rowRuns = sampleRuns(rows, int32_t(tileHeight));
    const std::vector<SAMPLE_RUN> colRuns = sampleRuns(cols, int32_t(tileWidth));
    // Work fields: the source tiles the page covers.
    if (!rowRuns.empty() && !colRuns.empty()) {
        firstTileRow = uint32_t(rowRuns.front().tile);
        lastTileRow = uint32_t(rowRuns.back().tile);
        firstTileCol = uint32_t(colRuns.front().tile);
        lastTileCol = uint32_t(colRuns.back().tile);
    }
    const int64_t sourceRowBytes = int64_t(tileWidth) * bpp;
    for (const SAMPLE_RUN &rr : rowRuns) {
        for (const SAMPLE_RUN &cr : colRuns) {
            if (uint32_t(rr.tile) >= tilesDown || uint32_t(cr.tile) >= tilesAcross) continue;
            PAGE *from = nullptr;
            viewPage(int32_t(uint32_t(rr.tile) * tilesAcross + uint32_t(cr.tile)), &from);
            if (errorPending()) return;
            const int64_t fromBytes = from->viewPageSize();
            bool damaged = false;
            for (int32_t j = rr.first; j <= rr.last && !damaged; ++j) {
                const int64_t rowAt = int64_t(rows[size_t(j)] % int32_t(tileHeight)) * sourceRowBytes;
                unsigned char *out = page->data + (int64_t(j) * tgtTileWidth + cr.first) * bpp;
                for (int32_t i = cr.first; i <= cr.last; ++i, out += bpp) {
                    const int64_t at = rowAt + int64_t(cols[size_t(i)] % int32_t(tileWidth)) * bpp;
                    if (at + bpp > fromBytes) {
                        damaged = true;
                        break;
                    }
                    std::memcpy(out, from->data + at, size_t(bpp));
                }
            }
            freePage(from);
            if (errorPending()) return;
            if (damaged) {
                reportError(ERR_PIX_STORE_GEOMETRY, "store geometry not valid", W_READ_PAGE_BODY);
                return;
            }
        }
    }
}

void PIX_STORE::copyTilesFrom(PIX_STORE *source)
{
    CALL_GUARD guard;
    if (source == nullptr || source == this) {
        reportInvalidInvocation(W_COPY_TILES);
        return;
    }
    BBOX sourceBox;
    source->viewBBox(sourceBox);
    if (bbox.isEmpty() || sourceBox.isEmpty()) {
        reportError(ERR_PIX_STORE_NOT_SET, "store not set", W_COPY_TILES);
        return;
    }
    // The bytes are copied as they are: both stores must hold one type.
    Otype sourceType = 0;
    source->viewPixelType(&sourceType);
    int32_t bpp = 0;
    resampleType(this, &bpp);
    if (errorPending()) return;
    if (sourceType != pixelType || bpp == 0) {
        reportError(ERR_PIX_STORE_NOT_SET, "pix_type not correct", W_COPY_TILES);
        return;
    }
    const int32_t g = resampleScale(source), s = resampleScale(this);
    if (errorPending()) return;
    uint32_t sourceTileW = 0, sourceTileH = 0;
    source->viewTileSize(&sourceTileW, &sourceTileH);
    const int32_t sourceW = regionWidth(sourceBox), sourceH = regionHeight(sourceBox);
    const int32_t sourceStoredW = storedCount(sourceW, g), sourceStoredH = storedCount(sourceH, g);
    const int32_t storedW = storedCount(regionWidth(bbox), s), storedH = storedCount(regionHeight(bbox), s);
    // Source stored pixels per stored pixel of this store, the same both
    // ways, taken along the source's longer side.
    const bool alongWidth = sourceH < sourceW;
    const float m = (float(alongWidth ? sourceW : sourceH) / float(g)) /
                    (float(alongWidth ? regionWidth(bbox) : regionHeight(bbox)) / float(s));
    // The source stored pixel under every stored row and column of this
    // store; a product that reaches past the source's last pixel stays on it.
    auto sampleAt = [m](int32_t i, int32_t last) {
        const double v = double(i) * double(m);
        return int32_t(std::clamp(v, 0.0, double(last)));
    };
    std::vector<int32_t> rows(static_cast<size_t>(storedH)), cols(static_cast<size_t>(storedW));
    for (int32_t j = 0; j < storedH; ++j) rows[size_t(j)] = sampleAt(j, sourceStoredH - 1);
    for (int32_t i = 0; i < storedW; ++i) cols[size_t(i)] = sampleAt(i, sourceStoredW - 1);
    progressBegin();
    if (errorPending()) return;
    for (uint32_t r = 0; r < tilesDown && !errorPending(); ++r) {
        progressCount(int32_t(r + 1), int32_t(tilesDown));
        const int32_t rowFirst = int32_t(r * tileHeight);
        const int32_t rowLast = std::min(int32_t((r + 1) * tileHeight), storedH) - 1;
        if (rowLast < rowFirst) break;
        const std::vector<int32_t> tileRows(rows.begin() + rowFirst, rows.begin() + rowLast + 1);
        const std::vector<SAMPLE_RUN> rowRuns = sampleRuns(tileRows, int32_t(sourceTileH));
        for (uint32_t c = 0; c < tilesAcross && !errorPending(); ++c) {
            const int32_t colFirst = int32_t(c * tileWidth);
            const int32_t colLast = std::min(int32_t((c + 1) * tileWidth), storedW) - 1;
            if (colLast < colFirst) break;
            const std::vector<int32_t> tileCols(cols.begin() + colFirst, cols.begin() + colLast + 1);
            const std::vector<SAMPLE_RUN> colRuns = sampleRuns(tileCols, int32_t(sourceTileW));
            TILE *target = nullptr;
            editTile(int32_t(r), int32_t(c), &target);
            if (errorPending()) break;
            TILE_LAYOUT to;
            target->viewLayout(&to);
            for (const SAMPLE_RUN &rr : rowRuns) {
                for (const SAMPLE_RUN &cr : colRuns) {
                    TILE *from = nullptr;
                    source->viewTile(rr.tile, cr.tile, &from);
                    if (errorPending()) break;
                    TILE_LAYOUT in;
                    from->viewLayout(&in);
                    // Offsets inside the source tile, held inside it.
                    for (int32_t j = rr.first; j <= rr.last && j < to.height; ++j) {
                        const int32_t sy = std::min(tileRows[size_t(j)] - rr.tile * int32_t(sourceTileH), in.height - 1);
                        const unsigned char *line = in.data + ptrdiff_t(sy) * in.row_bytes;
                        unsigned char *out = to.data + ptrdiff_t(j) * to.row_bytes + ptrdiff_t(cr.first) * bpp;
                        for (int32_t i = cr.first; i <= cr.last && i < to.width; ++i, out += bpp) {
                            const int32_t sx =
                                std::min(tileCols[size_t(i)] - cr.tile * int32_t(sourceTileW), in.width - 1);
                            std::memcpy(out, line + ptrdiff_t(sx) * in.bytes_per_pixel, size_t(bpp));
                        }
                    }
                    source->releaseTile(from);
                    if (errorPending()) break;
                }
                if (errorPending()) break;
            }
            pixStoreCleanUp([&] { releaseTile(target); });
        }
    }
    pixStoreCleanUp([&] { progressEnd(); });
    if (errorPending()) return;
    commit();
}
