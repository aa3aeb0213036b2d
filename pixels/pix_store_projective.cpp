// PIX_STORE: the projective (perspective) resampling of a store through a
// 3 x 3 matrix, tile by tile over the destination, and the point-sampled
// reduced copies.  Each destination tile reads only the source box its
// samples fall in.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/error_slots.h"
#include "kernels/otype.h"
#include "pixels/pix_store.h"
#include "pixels/pix_store_helpers.h"
#include "pixels/pix_store_resample.h"
#include "pixels/resample_kernels.h"

namespace {

// Opens of a destination a caller may hold over a reduction; a store that
// still answers acquired past this many closes is not counting them.
constexpr int32_t MAX_CALLER_OPENS = 1024;

bool finiteMatrix(const double m[9])
{
    for (int i = 0; i < 9; ++i)
        if (!std::isfinite(m[i])) return false;
    return true;
}

// Whole part of a float coordinate, or false when it has none in range.
bool truncCoordinate(float v, int32_t *out)
{
    if (!std::isfinite(v) || std::fabs(v) > 1.0e9f) return false;
    *out = int32_t(v);
    return true;
}

}  // namespace

void PIX_STORE::perspective(const float matrix[3][3], PIX_STORE *destination, const LONG_POINT &reference,
                            LONG_POINT *mappedReference, const FLOAT_BBOX &area, Boolean fadeEdges)
{
    CALL_GUARD guard;
    static const char where[] =
        "PIX_STORE::perspective( float[3][3], PIX_STORE *, LONG_POINT&, LONG_POINT&, FLOAT_BBOX&, Boolean )";
    int32_t areaTop = 0, areaLeft = 0, areaRight = 0, areaBottom = 0;
    if (!truncCoordinate(area.top, &areaTop) || !truncCoordinate(area.left, &areaLeft) ||
        !truncCoordinate(area.right, &areaRight) || !truncCoordinate(area.bottom, &areaBottom) ||
        areaRight < areaLeft || areaBottom < areaTop) {
        reportError(ERR_PIX_STORE_GEOMETRY, "perspective area not valid", where);
        return;
    }
    // T . M . P: the reference point moved to the origin of M, the area's
    // corner to the origin of the destination.
    double m[9];
    for (int i = 0; i < 9; ++i) m[i] = matrix[i / 3][i % 3];
    const double p[9] = {1, 0, double(reference.x), 0, 1, double(reference.y), 0, 0, 1};
    const double t[9] = {1, 0, -double(areaLeft), 0, 1, -double(areaTop), 0, 0, 1};
    double tm[9], tmp[9], inverse[9];
    multiply3x3(t, m, tm);
    multiply3x3(tm, p, tmp);
    adjugate3x3(tmp, inverse);
    const double det = determinant3x3(tmp);
    if (!finiteMatrix(tmp) || !finiteMatrix(inverse) || !std::isfinite(det) || det == 0.0) {
        reportError(ERR_PIX_STORE_GEOMETRY, "perspective matrix not invertible", where);
        return;
    }
    const double rw = tm[6] * reference.x + tm[7] * reference.y + tm[8];
    const double rx = (tm[0] * reference.x + tm[1] * reference.y + tm[2]) / rw;
    const double ry = (tm[3] * reference.x + tm[4] * reference.y + tm[5]) / rw;
    if (!std::isfinite(rx) || !std::isfinite(ry) || std::fabs(rx) > 2.0e9 || std::fabs(ry) > 2.0e9) {
        reportError(ERR_PIX_STORE_GEOMETRY, "perspective matrix sends the reference point to infinity", where);
        return;
    }
    const int64_t width = int64_t(areaRight) - areaLeft + 1, height = int64_t(areaBottom) - areaTop + 1;
    if (width > INT32_MAX || height > INT32_MAX) {
        reportError(ERR_PIX_STORE_GEOMETRY, "perspective area not valid", where);
        return;
    }
    progressBegin();
    if (errorPending()) return;
    bool sourceOpen = false, created = false;
    do {
        progressCount(1, 100);
        const BBOX region = resampleRegion(this);
        const int32_t f = std::max(scaleFactor(), int32_t(1));
        open(TRUE);
        if (errorPending()) break;
        sourceOpen = true;
        int32_t bpp = 0;
        const Otype type = resampleType(this, &bpp);
        if (errorPending()) break;
        workBytesPerPixel = bpp;
        const float resolution = resampleResolution(this, 0.0f);
        if (errorPending()) break;
        uint8_t background[8];
        createResampleDestination(this, destination, int32_t(width), int32_t(height), resolution, 0, 0, background,
                                  where);
        if (errorPending()) break;
        created = true;
        float inv[9];
        for (int i = 0; i < 9; ++i) inv[i] = float(inverse[i]);
        const int32_t s = scale;
        if (s != 1) {
            inv[2] /= float(s), inv[5] /= float(s);
            inv[6] *= float(s), inv[7] *= float(s);
        }
        PERSPECTIVE_SOURCE source;
        source.limitLeft = region.left / f;
        source.limitRight = region.right / f;
        source.limitTop = region.top / f;
        source.limitBottom = region.bottom / f;
        source.singleByte = type == OTYPE_MASK;
        progressCount(2, 100);
        uint32_t tileW = 0, tileH = 0;
        destination->viewTileSize(&tileW, &tileH);
        tileW = std::max(tileW, uint32_t(16));
        tileH = std::max(tileH, uint32_t(16));
        // The destination's tiles over its stored pixels, which the inverse
        // map takes to stored pixels of this store.
        const int32_t storedW = storedCount(int32_t(width), f), storedH = storedCount(int32_t(height), f);
        const int32_t tilesX = int32_t((int64_t(storedW) + tileW - 1) / tileW);
        const int32_t tilesY = int32_t((int64_t(storedH) + tileH - 1) / tileH);
        const int32_t tiles = tilesX * tilesY;
        // One destination tile a band; the source pixels a tile samples
        // vary in size, so each slot keeps buffers of its own.
        struct SLOT {
            std::unique_ptr<uint8_t[]> in, out;
            size_t inCapacity = 0;
            BBOX from;
        };
        const size_t outBytes = size_t(tileW) * tileH * size_t(bpp);
        const int32_t group = bandsInFlight(tiles, 4 * outBytes);
        std::vector<SLOT> slots(size_t(2 * std::max(group, int32_t(1))));
        auto tileBox = [&](int32_t t) {
            const int32_t x0 = (t % tilesX) * int32_t(tileW), y0 = (t / tilesX) * int32_t(tileH);
            return BBOX(y0, x0, std::min(x0 + int32_t(tileW), storedW) - 1, std::min(y0 + int32_t(tileH), storedH) - 1);
        };
        BAND_STEPS steps;
        steps.read = [&](int32_t t, int32_t k) {
            SLOT &slot = slots[size_t(k)];
            progressCount(t + 1, 2 * tiles);
            busyIndicator();
            if (errorPending()) return;
            if (!slot.out) {
                slot.out = resampleBuffer<uint8_t>(outBytes, where);
                if (errorPending()) return;
            }
            // The source box the tile samples, or the whole valid area
            // when the horizon crosses the tile.
            const BBOX to = tileBox(t);
            if (!perspectiveSourceBox(inv, to.left, to.top, to.right, to.bottom, source.limitLeft, source.limitTop,
                                      source.limitRight, source.limitBottom, &slot.from.left, &slot.from.top,
                                      &slot.from.right, &slot.from.bottom)) {
                slot.from = BBOX(source.limitTop, source.limitLeft, source.limitRight, source.limitBottom);
            }
            if (slot.from.isEmpty()) return;
            const size_t need = size_t(regionWidth(slot.from)) * size_t(regionHeight(slot.from)) * size_t(bpp);
            if (need > slot.inCapacity) {
                slot.in = resampleBuffer<uint8_t>(need, where);
                if (errorPending()) return;
                slot.inCapacity = need;
            }
            fillPixelBuffer(type, storeBoxOf(slot.from, f), reinterpret_cast<char *>(slot.in.get()), TRUE);
        };
        steps.compute = [&](int32_t t, int32_t k, int32_t) {
            SLOT &slot = slots[size_t(k)];
            const BBOX to = tileBox(t);
            const int32_t w = regionWidth(to), h = regionHeight(to);
            for (int32_t i = 0; i < w * h; ++i) std::memcpy(slot.out.get() + size_t(i) * bpp, background, size_t(bpp));
            if (slot.from.isEmpty()) return;
            PERSPECTIVE_SOURCE band = source;
            band.plane = packedPlane(slot.in.get(), regionWidth(slot.from), regionHeight(slot.from), bpp);
            band.originX = slot.from.left;
            band.originY = slot.from.top;
            perspectivePlane(band, inv, packedPlane(slot.out.get(), w, h, bpp), to.left, to.top, fadeEdges != FALSE);
        };
        steps.write = [&](int32_t t, int32_t k) {
            destination->storePixelBuffer(type, storeBoxOf(tileBox(t), f),
                                          reinterpret_cast<char *>(slots[size_t(k)].out.get()), FALSE);
        };
        runBandPipeline(tiles, group, steps);
        if (errorPending()) break;
        finishResampleDestination(destination);
        if (errorPending()) break;
        if (mappedReference != nullptr) {
            mappedReference->tag = 0;
            mappedReference->set(int32_t(rx), int32_t(ry));
        }
        progressCount(90, 100);
    } while (false);
    const bool failed = errorPending();
    pixStoreCleanUp([&] {
        if (sourceOpen) close(TRUE);
        if (failed && created) destination->freeStorage();
        progressEnd();
    });
}

void PIX_STORE::reduceInto(int32_t n, PIX_STORE *destination)
{
    CALL_GUARD guard;
    static const char where[] = "PIX_STORE::reduceInto( int, PIX_STORE * )";
    if (n < 1 || bbox.isEmpty()) {
        reportError(ERR_PIX_STORE_GEOMETRY, "store geometry not valid", where);
        return;
    }
    bool sourceOpen = false, created = false;
    // The destination is made anew, which leaves it opened once, and the
    // reduction closes it; a caller that holds it open (a reduced copy
    // remade while it is shown) gets it back open as often as before.
    int32_t callerOpens = 0;
    do {
        open(TRUE);
        if (errorPending()) break;
        sourceOpen = true;
        int32_t bpp = 0;
        const Otype type = resampleType(this, &bpp);
        if (errorPending()) break;
        const int32_t width = std::max(regionWidth(bbox) / n, int32_t(1));
        const int32_t height = std::max(regionHeight(bbox) / n, int32_t(1));
        while (destination->isAcquired() && callerOpens < MAX_CALLER_OPENS && !errorPending()) {
            destination->close(TRUE);
            ++callerOpens;
        }
        if (errorPending()) break;
        destination->createDefault(uint32_t(width), uint32_t(height), type, 0, 0);
        if (errorPending()) break;
        created = true;
        // Every n-th store pixel each way: the stored pixel under it.
        const int32_t f = resampleScale(this);
        auto cols = resampleBuffer<int32_t>(size_t(width), where);
        if (errorPending()) break;
        for (int32_t x = 0; x < width; ++x) cols[x] = int32_t(int64_t(x) * n / f);
        // Bands of destination rows, each read row by row (every n-th
        // row of the current level: a reduced copy shows the pixels as
        // they are now, uncommitted edits included), sampled on the worker
        // pool and written at once.
        const int32_t rowIn = regionWidth(bbox);
        const int32_t step = int32_t(std::clamp<int64_t>((int64_t(1) << 20) / (int64_t(rowIn) * bpp), 1, 16));
        const int32_t bands = (height + step - 1) / step;
        const size_t inBytes = size_t(step) * size_t(rowIn) * size_t(bpp);
        const size_t outBytes = size_t(step) * size_t(width) * size_t(bpp);
        const int32_t group = bandsInFlight(bands, inBytes + outBytes);
        auto in = resampleBuffer<uint8_t>(inBytes * 2 * size_t(group), where);
        if (errorPending()) break;
        auto out = resampleBuffer<uint8_t>(outBytes * 2 * size_t(group), where);
        if (errorPending()) break;
        auto rowsOf = [&](int32_t band) { return std::min(step, height - band * step); };
        const int32_t zero = 0;
        BAND_STEPS steps;
        steps.read = [&](int32_t band, int32_t slot) {
            for (int32_t i = 0; i < rowsOf(band) && !errorPending(); ++i) {
                const int32_t y = bbox.top + (band * step + i) * n;
                fillPixelBuffer(type, BBOX(y, bbox.left, bbox.right, y),
                                reinterpret_cast<char *>(in.get() + inBytes * size_t(slot) + size_t(i) * rowIn * bpp),
                                TRUE);
            }
        };
        steps.compute = [&](int32_t band, int32_t slot, int32_t) {
            for (int32_t i = 0; i < rowsOf(band); ++i)
                samplePlane(packedPlane(in.get() + inBytes * size_t(slot) + size_t(i) * rowIn * bpp, rowIn, 1, bpp),
                            packedPlane(out.get() + outBytes * size_t(slot) + size_t(i) * width * bpp, width, 1, bpp),
                            cols.get(), &zero);
        };
        steps.write = [&](int32_t band, int32_t slot) {
            const int32_t y0 = band * step;
            destination->storePixelBuffer(type, BBOX(y0, 0, width - 1, y0 + rowsOf(band) - 1),
                                          reinterpret_cast<char *>(out.get() + outBytes * size_t(slot)), FALSE);
        };
        runBandPipeline(bands, group, steps);
        if (errorPending()) break;
        close(TRUE);
        sourceOpen = false;
        if (errorPending()) break;
        finishResampleDestination(destination);
        for (int32_t i = 0; i < callerOpens && !errorPending(); ++i)
            destination->open(TRUE);
    } while (false);
    const bool failed = errorPending();
    pixStoreCleanUp([&] {
        if (sourceOpen) close(TRUE);
        if (failed && created) destination->clear();
    });
}

void PIX_STORE::createFromBBox(PIX_STORE *source, int32_t top, int32_t left, int32_t right, int32_t bottom,
                               int32_t maxWidth, int32_t maxHeight, Boolean keepScale)
{
    CALL_GUARD guard;
    static const char where[] = "PIX_STORE::createFromBBox( PIX_STORE *, int, int, int, int, int, int, Boolean )";
    // The box, clipped to the source: samples outside it have no pixels.
    BBOX whole;
    source->viewBBox(whole);
    const BBOX box(std::max(top, whole.top), std::max(left, whole.left), std::min(right, whole.right),
                   std::min(bottom, whole.bottom));
    if (box.isEmpty()) {
        reportError(ERR_PIX_STORE_GEOMETRY, "store geometry not valid", where);
        return;
    }
    const int64_t w = regionWidth(box), h = regionHeight(box);
    if (maxWidth <= 0) maxWidth = 128;
    if (maxHeight <= 0) maxHeight = 128;
    const int64_t m = std::max({(w + maxWidth - 1) / maxWidth, (h + maxHeight - 1) / maxHeight, int64_t(1)});
    const int32_t newWidth = int32_t(std::max<int64_t>(w / m, 1)), newHeight = int32_t(std::max<int64_t>(h / m, 1));
    int32_t bpp = 0;
    const Otype type = resampleType(source, &bpp);
    if (errorPending()) return;
    const float resolution = resampleResolution(source, 0.0f);
    if (errorPending()) return;
    // A kept scale k > 1 makes each stored pixel of this store stand for
    // k x k of its store pixels: it samples the source k samples apart.
    const int32_t k = keepScale ? std::max(scale, int32_t(1)) : 1;
    const int32_t storedW = storedCount(newWidth, k), storedH = storedCount(newHeight, k);
    _create(uint32_t(newWidth), uint32_t(newHeight), type, uint32_t(storedW), uint32_t(storedH), resolution, nullptr, k,
            FALSE, 0);
    if (errorPending()) return;
    auto cols = resampleBuffer<int32_t>(size_t(storedW), where);
    if (errorPending()) return;
    // Stored pixels of the source: its row and column under each sample.
    const int32_t f = resampleScale(source);
    // The last stored pixel of a kept scale can reach past the box: it
    // stays on the box's last sample.
    for (int32_t x = 0; x < storedW; ++x) cols[x] = int32_t(std::min(int64_t(x) * k * m, w - 1) / f);
    auto row = resampleBuffer<uint8_t>(size_t(w) * size_t(bpp), where);
    if (errorPending()) return;
    auto out = resampleBuffer<uint8_t>(size_t(storedW) * size_t(storedH) * size_t(bpp), where);
    if (errorPending()) return;
    const int32_t zero = 0;
    for (int32_t y = 0; y < storedH; ++y) {
        const int32_t r = int32_t((std::min(int64_t(y) * k * m, h - 1) / f + box.top / f) * f);
        source->fillPixelBuffer(type, BBOX(r, box.left, box.right, r), reinterpret_cast<char *>(row.get()), TRUE);
        if (errorPending()) return;
        samplePlane(packedPlane(row.get(), int32_t(w), 1, bpp),
                    packedPlane(out.get() + size_t(y) * storedW * bpp, storedW, 1, bpp), cols.get(), &zero);
    }
    storePixelBuffer(type, BBOX(0, 0, newWidth - 1, newHeight - 1), reinterpret_cast<char *>(out.get()), FALSE);
    if (errorPending()) return;
    commit();
}
