// PIX_STORE: resizing by independent horizontal and vertical factors.  A
// horizontal pass changes the width, a vertical pass the height; each reads
// its source in bands a tile high (or wide) and writes each band at once,
// so only a band of each store is in memory.  A two-factor resize runs both
// directions band by band in one pass: each band of destination rows reads
// the source rows it needs, scales them across and then down, so no store
// holds the image in between.  Bands run on the worker pool, reads and
// writes on the calling thread.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/error_slots.h"
#include "foundation/worker_pool.h"
#include "platform/virtual_memory.h"
#include "pixels/pix_store.h"
#include "pixels/pix_store_helpers.h"
#include "pixels/pix_store_resample.h"
#include "pixels/resample_kernels.h"

namespace {

// The kernel of one band of a scaling pass, from a band of the source to
// the band of the destination, with the band's own scratch.
using BAND_KERNEL = std::function<void(const PIXEL_PLANE &in, const PIXEL_PLANE &out, uint8_t *scratch)>;
// Builds the taps of a pass for its lengths in stored pixels and answers
// the band kernel, or an empty one after reporting a failure; step is the
// number of lines in a band, and *scratchBytes the scratch a band needs.
using KERNEL_MAKER = std::function<BAND_KERNEL(int32_t storedLength, int32_t storedNew, int32_t step,
                                               int32_t bytesPerPixel, size_t *scratchBytes)>;

// One pass of source into destination along one axis: the length along
// the axis in store pixels comes from newLengthOf (0 when it cannot be
// had), the pixel arithmetic from makeKernel.  Source and destination share
// the scale, so the taps run over stored pixels.
void axisPass(bool horizontal, int32_t resolutionBits, PIX_STORE *source, PIX_STORE *destination, const char *where,
              const std::function<int32_t(int32_t)> &newLengthOf, const KERNEL_MAKER &makeKernel)
{
    CALL_GUARD guard;
    float given = 0.0f;
    std::memcpy(&given, &resolutionBits, sizeof given);
    RESAMPLE_SOURCE read;
    if (!viewResampleSource(source, given, &read)) return;
    RESAMPLE_PASS pass;
    pass.resolution = read.resolution;
    const int32_t bpp = read.bytesPerPixel;
    pass.region = read.region;
    const int32_t width = regionWidth(pass.region), height = regionHeight(pass.region);
    const int32_t length = horizontal ? width : height;
    const int32_t newLength = newLengthOf(length);
    if (newLength <= 0) {
        reportError(ERR_PIX_STORE_GEOMETRY, "store geometry not valid", where);
        return;
    }
    const int32_t s = resampleScale(source);
    const int32_t storedNew = storedCount(newLength, s);
    // Source and destination share one tile size; bands are a tile high
    // across the rows, or a tile wide down the columns.
    source->viewTileSize(&pass.tileWidth, &pass.tileHeight);
    const int32_t tile = int32_t(horizontal ? pass.tileHeight : pass.tileWidth);
    pass.step = tile > 0 ? tile : 64;
    const BAND_KERNEL kernel = makeKernel(storedCount(length, s), storedNew, pass.step, bpp, &pass.scratchBytes);
    if (errorPending() || !kernel) return;
    pass.source = source;
    pass.destination = destination;
    pass.width = horizontal ? newLength : width;
    pass.height = horizontal ? height : newLength;
    pass.byRows = horizontal;
    pass.outLine = storedNew;
    pass.where = where;
    if (horizontal) {
        pass.outBox = [&](int32_t first, int32_t count) { return BBOX(first, 0, storedNew - 1, first + count - 1); };
    } else {
        pass.outBox = [&](int32_t first, int32_t count) { return BBOX(0, first, first + count - 1, storedNew - 1); };
    }
    pass.kernel = [&](const PIXEL_PLANE &in, const PIXEL_PLANE &out, int32_t, const uint8_t *, uint8_t *scratch) {
        kernel(in, out, scratch);
    };
    runResamplePass(pass);
}

// A work array shared by the band kernel that uses it.
template <class T>
std::shared_ptr<T[]> sharedBuffer(size_t n, const char *where)
{
    return std::shared_ptr<T[]>(resampleBuffer<T>(n, where).release());
}

// One linear (enlarging) or area (reducing) pass by a float factor.
void scalePass(bool horizontal, float factor, int32_t resolutionBits, PIX_STORE *source, PIX_STORE *destination,
               const char *where)
{
    CALL_GUARD guard;
    axisPass(
        horizontal, resolutionBits, source, destination, where,
        [factor](int32_t length) { return scaledLength(length, factor); },
        [&](int32_t storedLength, int32_t storedNew, int32_t step, int32_t bpp, size_t *scratchBytes) -> BAND_KERNEL {
            auto taps = sharedBuffer<SCALE_TAP>(size_t(storedNew), where);
            if (errorPending()) return {};
            (factor > 1.0f ? buildEnlargeTaps : buildReduceTaps)(storedLength, factor, storedNew, taps.get());
            if (horizontal) {
                return [taps](const PIXEL_PLANE &in, const PIXEL_PLANE &out, uint8_t *) {
                    scalePlaneX(in, out, taps.get());
                };
            }
            *scratchBytes = size_t(step) * size_t(bpp) * sizeof(float);
            return [taps](const PIXEL_PLANE &in, const PIXEL_PLANE &out, uint8_t *scratch) {
                scalePlaneY(in, out, taps.get(), reinterpret_cast<float *>(scratch));
            };
        });
}

// One pass by the rational factor numerator / denominator with integer
// area weights.
void areaPass(bool horizontal, int32_t numerator, int32_t denominator, int32_t resolutionBits, PIX_STORE *source,
              PIX_STORE *destination, const char *where)
{
    CALL_GUARD guard;
    if (numerator <= 0 || denominator <= 0) {
        reportError(ERR_PIX_STORE_GEOMETRY, "scale factor not valid", where);
        return;
    }
    int32_t p = numerator, q = denominator;
    reduceFraction(&p, &q);
    axisPass(
        horizontal, resolutionBits, source, destination, where,
        [p, q](int32_t length) { return areaScaledLength(length, p, q); },
        [&](int32_t storedLength, int32_t storedNew, int32_t step, int32_t bpp, size_t *scratchBytes) -> BAND_KERNEL {
            auto taps = sharedBuffer<AREA_TAP>(size_t(storedNew), where);
            if (errorPending()) return {};
            buildAreaTaps(storedLength, p, q, storedNew, taps.get());
            if (horizontal) {
                return [taps](const PIXEL_PLANE &in, const PIXEL_PLANE &out, uint8_t *) {
                    areaPlaneX(in, out, taps.get());
                };
            }
            *scratchBytes = size_t(step) * size_t(bpp) * sizeof(uint64_t);
            return [taps](const PIXEL_PLANE &in, const PIXEL_PLANE &out, uint8_t *scratch) {
                areaPlaneY(in, out, taps.get(), reinterpret_cast<uint64_t *>(scratch));
            };
        });
}

// The bands of destination rows of a two-factor resize: each reads the
// source rows its vertical taps reach, scales them across into a band of
// the new width and then down into the destination rows.  No store holds
// the image between the two directions; a band's source rows overlap the
// next band's by the one or two rows both reach.
//
// A resize along one axis runs the same bands with the other axis left
// alone: no horizontal taps (the rows are read at their width), or one
// vertical tap a row (each band reads exactly its rows).
struct FUSED_BANDS {
    bool scalesAcross = true;
    bool scalesDown = true;
    int32_t inWidth = 0;    // stored pixels across the source region
    int32_t outWidth = 0;   // and across the destination
    int32_t outHeight = 0;  // stored rows of the destination
    int32_t step = 0;       // destination rows a band
    int32_t maxRows = 0;    // the most source rows a band reads
    std::vector<SCALE_TAP> across, down;

    int32_t bandCount() const { return (outHeight + step - 1) / step; }
    int32_t firstRow(int32_t band) const { return band * step; }
    int32_t rowCount(int32_t band) const { return std::min(step, outHeight - band * step); }
    // The source rows (of the stored region) band reads.
    void sourceRows(int32_t band, int32_t *first, int32_t *last) const
    {
        const int32_t y0 = firstRow(band), n = rowCount(band);
        *first = down[size_t(y0)].first;
        *last = down[size_t(y0)].last;
        for (int32_t t = y0; t < y0 + n; ++t) {
            *first = std::min(*first, down[size_t(t)].first);
            *last = std::max(*last, down[size_t(t)].last);
        }
    }
};

// Scratch of one band: the source rows, the rows scaled across, the
// destination rows, the band's vertical taps from its first source row,
// and the accumulators of the vertical kernel.
struct FUSED_SCRATCH {
    size_t inBytes = 0, midBytes = 0, outBytes = 0, tapBytes = 0, accBytes = 0;
    size_t total() const { return inBytes + midBytes + outBytes + tapBytes + accBytes; }
};

FUSED_SCRATCH fusedScratch(const FUSED_BANDS &bands, int32_t bpp)
{
    auto aligned = [](size_t n) { return (n + 63) / 64 * 64; };
    FUSED_SCRATCH s;
    s.inBytes = aligned(size_t(bands.maxRows) * size_t(bands.inWidth) * size_t(bpp));
    s.midBytes = aligned(size_t(bands.maxRows) * size_t(bands.outWidth) * size_t(bpp));
    s.outBytes = aligned(size_t(bands.step) * size_t(bands.outWidth) * size_t(bpp));
    s.tapBytes = aligned(size_t(bands.step) * sizeof(SCALE_TAP));
    s.accBytes = aligned(size_t(bands.outWidth) * size_t(bpp) * sizeof(float));
    return s;
}

// Scales the rows of `across` down into the destination rows y0 ..
// y0 + rows - 1 (all its columns), straight into the held tiles of a
// store whose stored pixels are its pixels: the part of the band within
// each tile is scaled on its own from the same columns, into the tile's
// pixels where copyHeldTiles would have put them.
void scaleDownIntoTiles(const HELD_TILES &held, const PIXEL_PLANE &across, int32_t y0, int32_t rows,
                        const SCALE_TAP *taps, float *acc)
{
    const int32_t bpp = across.bytesPerPixel;
    for (TILE *tile : held.tiles) {
        TILE_LAYOUT t;
        tile->viewLayout(&t);
        const int32_t top = std::max(y0, t.origin_y), bottom = std::min(y0 + rows, t.origin_y + t.height);
        const int32_t left = std::max(0, t.origin_x), right = std::min(across.width, t.origin_x + t.width);
        if (t.data == nullptr || top >= bottom || left >= right) continue;
        const PIXEL_PLANE columns{across.bytes + ptrdiff_t(left) * bpp, right - left, across.height, across.stride, bpp};
        const PIXEL_PLANE into{t.data + ptrdiff_t(top - t.origin_y) * t.row_bytes + ptrdiff_t(left - t.origin_x) * bpp,
                               right - left, bottom - top, t.row_bytes, bpp};
        scalePlaneY(columns, into, taps + (top - y0), acc);
    }
}

// Reads, scales and writes the bands of a created destination through the
// band pipeline: reads and writes on the calling thread, the arithmetic of
// each band on the worker pool.
// With `direct`, the destination is the caller's memory (stored rows of
// the new width, packed) instead of a store: each band's rows are
// computed in place there, by the worker that computes them.
void runFusedBands(const FUSED_BANDS &bands, PIX_STORE *source, PIX_STORE *destination, const BBOX &region,
                   int32_t bpp, const char *where, uint8_t *direct = nullptr)
{
    const int32_t s = resampleScale(source);
    const int32_t count = bands.bandCount();
    FUSED_SCRATCH layout = fusedScratch(bands, bpp);
    // Rows scaled down into the destination's tiles (plain stored pixels,
    // one stored pixel a store pixel) are computed there, by the worker
    // that computes them: scaling down treats each column on its own, so
    // the part of a band within each tile is the same bytes.
    const bool intoTiles = direct == nullptr && bands.scalesDown && s == 1;
    // Rows computed in the caller's memory or in the tiles need no rows of
    // their own.
    if (direct != nullptr || intoTiles) layout.outBytes = 0;
    const int32_t group = bandsInFlight(count, layout.total());
    // Two groups of slots hold tiles (read ahead, or waiting to be
    // written), but a band's pixels live only while it is computed and at
    // most a group computes at once: one scratch a place of the group.
    // They come from the page-buffer heap, which keeps them from run to run.
    HEAP_BUFFER buffer;
    if (!buffer.take(layout.total() * size_t(group))) {
        reportOutOfMemory(where);
        return;
    }
    uint8_t *base = buffer.data();
    auto in = [&](int32_t place) { return base + layout.total() * size_t(place); };
    auto out = [&](int32_t place) { return in(place) + layout.inBytes + layout.midBytes; };
    auto rowsOut = [&](int32_t band, int32_t place) {
        return direct != nullptr ? direct + size_t(bands.firstRow(band)) * size_t(bands.outWidth) * size_t(bpp)
                                 : out(place);
    };
    auto fromBox = [&](int32_t band) {
        int32_t first = 0, last = 0;
        bands.sourceRows(band, &first, &last);
        return storeBoxOf(BBOX(region.top + first, region.left, region.right, region.top + last), s);
    };
    auto toBox = [&](int32_t band) {
        const int32_t y0 = bands.firstRow(band);
        return storeBoxOf(BBOX(y0, 0, bands.outWidth - 1, y0 + bands.rowCount(band) - 1), s);
    };
    // Each slot holds the source tiles its band reads and the destination
    // tiles it writes from its read to its write; the workers copy the
    // pixels out and in.
    std::vector<HELD_TILES> from(size_t(2 * group)), to(size_t(2 * group));
    // The bands together write the whole destination.
    const BBOX written = storeBoxOf(BBOX(0, 0, bands.outWidth - 1, bands.outHeight - 1), s);
    BAND_STEPS steps;
    steps.read = [&](int32_t band, int32_t slot) {
        holdTiles(source, fromBox(band), TILE_HOLD::VIEW, &from[size_t(slot)]);
        if (errorPending() || direct != nullptr) return;
        holdTiles(destination, toBox(band), TILE_HOLD::OVERWRITE, &to[size_t(slot)], &written);
        if (errorPending()) releaseTiles(source, &from[size_t(slot)]);
    };
    steps.compute = [&](int32_t band, int32_t slot, int32_t place) {
        int32_t first = 0, last = 0;
        bands.sourceRows(band, &first, &last);
        const int32_t rows = last - first + 1, y0 = bands.firstRow(band), outRows = bands.rowCount(band);
        uint8_t *mid = in(place) + layout.inBytes;
        auto *taps = reinterpret_cast<SCALE_TAP *>(out(place) + layout.outBytes);
        auto *acc = reinterpret_cast<float *>(out(place) + layout.outBytes + layout.tapBytes);
        copyHeldTiles(from[size_t(slot)], fromBox(band), in(place), false);
        // Along one axis the rows scaled across are the band's result, or
        // the rows read are scaled down.
        const PIXEL_PLANE result = packedPlane(rowsOut(band, place), bands.outWidth, outRows, bpp);
        PIXEL_PLANE across = packedPlane(in(place), bands.inWidth, rows, bpp);
        if (bands.scalesAcross) {
            const PIXEL_PLANE scaled = bands.scalesDown ? packedPlane(mid, bands.outWidth, rows, bpp) : result;
            scalePlaneX(across, scaled, bands.across.data());
            across = scaled;
        }
        if (bands.scalesDown) {
            for (int32_t t = 0; t < outRows; ++t) {
                taps[t] = bands.down[size_t(y0 + t)];
                taps[t].first -= first;
                taps[t].last -= first;
            }
            if (intoTiles) {
                scaleDownIntoTiles(to[size_t(slot)], across, y0, outRows, taps, acc);
                return;
            }
            scalePlaneY(across, result, taps, acc);
        }
        if (direct == nullptr) copyHeldTiles(to[size_t(slot)], toBox(band), out(place), true);
    };
    steps.discard = [&](int32_t, int32_t slot) {
        releaseTiles(source, &from[size_t(slot)]);
        if (direct == nullptr) releaseTiles(destination, &to[size_t(slot)]);
    };
    steps.write = [&](int32_t band, int32_t slot) {
        steps.discard(band, slot);
        if (!errorPending()) progressCount(band + 1, count);
    };
    runBandPipeline(count, group, steps);
}

// The bands of a two-factor resize of the source's region, and its new
// size; false after reporting a failure.
bool planFusedScale(float sx, float sy, int32_t resolutionBits, PIX_STORE *source, FUSED_BANDS *bands,
                    RESAMPLE_SOURCE *read, int32_t *newWidth, int32_t *newHeight, const char *where)
{
    CALL_GUARD guard;
    float given = 0.0f;
    std::memcpy(&given, &resolutionBits, sizeof given);
    if (!viewResampleSource(source, given, read)) return false;
    const int32_t bpp = read->bytesPerPixel;
    const BBOX region = read->region;
    const int32_t width = regionWidth(region), height = regionHeight(region);
    *newWidth = sx == 1.0f ? width : scaledLength(width, sx);
    *newHeight = sy == 1.0f ? height : scaledLength(height, sy);
    if (*newWidth <= 0 || *newHeight <= 0 || bpp == 0) {
        reportError(ERR_PIX_STORE_GEOMETRY, "store geometry not valid", where);
        return false;
    }
    const int32_t s = resampleScale(source);
    bands->inWidth = storedCount(width, s);
    bands->outWidth = storedCount(*newWidth, s);
    bands->outHeight = storedCount(*newHeight, s);
    const int32_t inHeight = storedCount(height, s);
    uint32_t tileWidth = 0, tileHeight = 0;
    source->viewTileSize(&tileWidth, &tileHeight);
    bands->scalesAcross = sx != 1.0f;
    bands->scalesDown = sy != 1.0f;
    bands->down.resize(size_t(bands->outHeight));
    if (bands->scalesAcross) {
        bands->across.resize(size_t(bands->outWidth));
        (sx > 1.0f ? buildEnlargeTaps : buildReduceTaps)(bands->inWidth, sx, bands->outWidth, bands->across.data());
    }
    if (bands->scalesDown) {
        (sy > 1.0f ? buildEnlargeTaps : buildReduceTaps)(inHeight, sy, bands->outHeight, bands->down.data());
    } else {
        for (int32_t t = 0; t < bands->outHeight; ++t) bands->down[size_t(t)].first = bands->down[size_t(t)].last = t;
    }
    // Bands a tile high, or lower until a band's buffers fit in 2 MB, so
    // that the bands in flight stay small beside the stores.
    constexpr size_t bandBudget = size_t(2) << 20;
    for (bands->step = tileHeight > 0 ? int32_t(std::min<uint32_t>(tileHeight, 1024)) : 64;; bands->step /= 2) {
        bands->maxRows = 0;
        for (int32_t b = 0; b < bands->bandCount(); ++b) {
            int32_t first = 0, last = 0;
            bands->sourceRows(b, &first, &last);
            bands->maxRows = std::max(bands->maxRows, last - first + 1);
        }
        if (bands->step <= 8 || fusedScratch(*bands, bpp).total() <= bandBudget) break;
    }
    return true;
}

// Scaling by two factors (neither 1) in one pass, with the taps of a
// horizontal then a vertical pass: the same bytes as the two passes
// through a store between them.
void fusedScale(float sx, float sy, int32_t resolutionBits, PIX_STORE *source, PIX_STORE *destination,
                const char *where)
{
    CALL_GUARD guard;
    FUSED_BANDS bands;
    RESAMPLE_SOURCE read;
    int32_t newWidth = 0, newHeight = 0;
    if (!planFusedScale(sx, sy, resolutionBits, source, &bands, &read, &newWidth, &newHeight, where)) return;
    uint32_t tileWidth = 0, tileHeight = 0;
    source->viewTileSize(&tileWidth, &tileHeight);
    const int32_t s = resampleScale(source);
    runIntoNewDestination(source, destination, newWidth, newHeight, read.resolution, tileWidth, tileHeight, where,
                          [&](const uint8_t *) {
                              runFusedBands(bands, source, destination, storedRegion(read.region, s),
                                            read.bytesPerPixel, where);
                          });
}

}  // namespace

void PIX_STORE::scaleBy(float sx, float sy, PIX_STORE *destination, int32_t resolution, LONG_POINT *hotspot)
{
    CALL_GUARD guard;
    _scale(sx, sy, destination, resolution);
    if (errorPending() || hotspot == nullptr) return;
    sx = snapScaleFactor(sx);
    sy = snapScaleFactor(sy);
    const double x = std::trunc(double(hotspot->x) * sx), y = std::trunc(double(hotspot->y) * sy);
    hotspot->x = int32_t(std::clamp(x, double(INT32_MIN), double(INT32_MAX)));
    hotspot->y = int32_t(std::clamp(y, double(INT32_MIN), double(INT32_MAX)));
}

void PIX_STORE::viewScaledPoint(float sx, float sy, double *x, double *y)
{
    // The taps run from the region's first pixel and keep its corners on
    // the result's: a point moves by the factor itself from there.
    const BBOX region = resampleRegion(this);
    *x = (*x - region.left) * double(snapScaleFactor(sx));
    *y = (*y - region.top) * double(snapScaleFactor(sy));
}

namespace {

bool validScaleFactors(float sx, float sy)
{
    return sx > 0.0f && sy > 0.0f && std::isfinite(sx) && std::isfinite(sy);
}

// Runs body with the store open for reading inside a progress bracket;
// the store is closed and the progress ended on every way out.
void withSourceOpen(PIX_STORE *store, const std::function<void()> &body)
{
    CALL_GUARD guard;
    progressBegin();
    if (errorPending()) return;
    bool sourceOpen = false;
    do {
        store->open(TRUE);
        if (errorPending()) break;
        sourceOpen = true;
        body();
    } while (false);
    pixStoreCleanUp([&] {
        if (sourceOpen) store->close(TRUE);
        progressEnd();
    });
}

}  // namespace

void PIX_STORE::viewScaledSize(float sx, float sy, uint32_t *width, uint32_t *height)
{
    CALL_GUARD guard;
    *width = *height = 0;
    if (!validScaleFactors(sx, sy)) return;
    sx = snapScaleFactor(sx);
    sy = snapScaleFactor(sy);
    const int32_t s = resampleScale(this);
    if (sx == 1.0f && sy == 1.0f) {
        uint32_t w = 0, h = 0;
        viewSize(&w, &h);
        *width = uint32_t(storedCount(int32_t(w), s));
        *height = uint32_t(storedCount(int32_t(h), s));
        return;
    }
    const BBOX region = resampleRegion(this);
    const int32_t w = regionWidth(region), h = regionHeight(region);
    *width = uint32_t(std::max(storedCount(sx == 1.0f ? w : scaledLength(w, sx), s), 0));
    *height = uint32_t(std::max(storedCount(sy == 1.0f ? h : scaledLength(h, sy), s), 0));
}

void PIX_STORE::scaleIntoBuffer(float sx, float sy, char *buffer)
{
    CALL_GUARD guard;
    static const char where[] = "PIX_STORE::scaleIntoBuffer( float, float, char * )";
    if (!validScaleFactors(sx, sy)) {
        reportError(ERR_PIX_STORE_GEOMETRY, "scale factor not valid", where);
        return;
    }
    const float snappedX = snapScaleFactor(sx), snappedY = snapScaleFactor(sy);
    if (snappedX == 1.0f && snappedY == 1.0f) {
        // No resize: the store's own pixels, read whole (on the pool too).
        withSourceOpen(this, [&] {
            uint32_t w = 0, h = 0;
            viewSize(&w, &h);
            fillPixelBuffer(pixelType, BBOX(0, 0, int32_t(w) - 1, int32_t(h) - 1), buffer, TRUE);
        });
        return;
    }
    withSourceOpen(this, [&] {
        FUSED_BANDS bands;
        RESAMPLE_SOURCE read;
        int32_t newWidth = 0, newHeight = 0;
        if (!planFusedScale(snappedX, snappedY, 0, this, &bands, &read, &newWidth, &newHeight, where)) return;
        adviseLargePages(buffer, size_t(bands.outWidth) * size_t(bands.outHeight) * size_t(read.bytesPerPixel));
        runFusedBands(bands, this, nullptr, storedRegion(read.region, resampleScale(this)), read.bytesPerPixel, where,
                      reinterpret_cast<uint8_t *>(buffer));
    });
}

void PIX_STORE::_scale(float sx, float sy, PIX_STORE *destination, int32_t resolution)
{
    CALL_GUARD guard;
    static const char where[] = "PIX_STORE::_scale( float, float, PIX_STORE *, long)";
    if (!validScaleFactors(sx, sy)) {
        reportError(ERR_PIX_STORE_GEOMETRY, "scale factor not valid", where);
        return;
    }
    withSourceOpen(this, [&] {
        int32_t bpp = 0;
        resampleType(this, &bpp);
        if (errorPending()) return;
        workBytesPerPixel = bpp;
        sx = snapScaleFactor(sx);
        sy = snapScaleFactor(sy);
        if (sx == 1.0f && sy == 1.0f) {
            progressCount(1, 1);
            destination->createCopyOf(this, pixelType);
        } else if (sy == 1.0f) {
            if (sx > 1.0f) {
                ____scaleInCol(sx, resolution, this, destination);
            } else {
                ____scaleOutCol(sx, resolution, this, destination);
            }
        } else if (sx == 1.0f) {
            if (sy > 1.0f) {
                ____scaleInRow(sy, resolution, this, destination);
            } else {
                ____scaleOutRow(sy, resolution, this, destination);
            }
        } else {
            fusedScale(sx, sy, resolution, this, destination, where);
        }
    });
}

void PIX_STORE::____scaleInCol(float factor, int32_t resolution, PIX_STORE *source, PIX_STORE *destination)
{
    CALL_GUARD guard;
    scalePass(true, factor, resolution, source, destination,
              "PIX_STORE::____scaleInCol( float, long, PIX_STORE *, PIX_STORE *  )");
}

void PIX_STORE::____scaleOutCol(float factor, int32_t resolution, PIX_STORE *source, PIX_STORE *destination)
{
    CALL_GUARD guard;
    scalePass(true, factor, resolution, source, destination,
              "PIX_STORE::____scaleOutCol( float, long, PIX_STORE *, PIX_STORE *  )");
}

void PIX_STORE::____scaleInRow(float factor, int32_t resolution, PIX_STORE *source, PIX_STORE *destination)
{
    CALL_GUARD guard;
    scalePass(false, factor, resolution, source, destination,
              "PIX_STORE::____scaleInRow( float, long, PIX_STORE *, PIX_STORE *  )");
}

void PIX_STORE::____scaleOutRow(float factor, int32_t resolution, PIX_STORE *source, PIX_STORE *destination)
{
    CALL_GUARD guard;
    scalePass(false, factor, resolution, source, destination,
              "PIX_STORE::____scaleOutRow( float, long, PIX_STORE *, PIX_STORE *  )");
}

void PIX_STORE::____scaleInX(int32_t numerator, int32_t denominator, PIX_STORE *source, PIX_STORE *destination,
                             int32_t resolution)
{
    CALL_GUARD guard;
    areaPass(true, numerator, denominator, resolution, source, destination,
             "PIX_STORE::____scaleInX( int, int, PIX_STORE *, PIX_STORE *, long  )");
}

void PIX_STORE::____scaleInY(int32_t numerator, int32_t denominator, PIX_STORE *source, PIX_STORE *destination,
                             int32_t resolution)
{
    CALL_GUARD guard;
    areaPass(false, numerator, denominator, resolution, source, destination,
             "PIX_STORE::____scaleInY( int, int, PIX_STORE *, PIX_STORE *, long )");
}
