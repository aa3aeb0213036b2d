// PIX_STORE: resizing by independent horizontal and vertical factors.  A
// horizontal pass changes the width, a vertical pass the height; each reads
// its source in bands a tile high (or wide) and writes each band at once,
// so only a band of each store is in memory.  Both passes of a two-factor
// resize go through one scratch store, released before the resize returns.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

#include "foundation/error_slots.h"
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
    RESAMPLE_PASS pass;
    pass.resolution = resampleResolution(source, given);
    if (errorPending()) return;
    int32_t bpp = 0;
    resampleType(source, &bpp);
    if (errorPending()) return;
    pass.region = resampleRegion(source);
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

void PIX_STORE::_scale(float sx, float sy, PIX_STORE *destination, int32_t resolution)
{
    CALL_GUARD guard;
    static const char where[] = "PIX_STORE::_scale( float, float, PIX_STORE *, long)";
    if (!(sx > 0.0f) || !(sy > 0.0f) || !std::isfinite(sx) || !std::isfinite(sy)) {
        reportError(ERR_PIX_STORE_GEOMETRY, "scale factor not valid", where);
        return;
    }
    progressBegin();
    if (errorPending()) return;
    PIX_STORE *intermediate = nullptr;
    bool sourceOpen = false, intermediateOpen = false;
    do {
        open(TRUE);
        if (errorPending()) break;
        sourceOpen = true;
        int32_t bpp = 0;
        resampleType(this, &bpp);
        if (errorPending()) break;
        workBytesPerPixel = bpp;
        sx = snapScaleFactor(sx);
        sy = snapScaleFactor(sy);
        if (sx == 1.0f && sy == 1.0f) {
            progressCount(1, 1);
            destination->createCopyOf(this, pixelType);
            break;
        }
        PIX_STORE *passSource = this;
        if (sx != 1.0f) {
            PIX_STORE *target = destination;
            if (sy != 1.0f) {
                viewScratchStore(&intermediate);
                if (errorPending()) break;
                target = intermediate;
            }
            progressCount(sy != 1.0f ? 4 : 10, 10);
            if (sx > 1.0f) {
                ____scaleInCol(sx, resolution, this, target);
            } else {
                ____scaleOutCol(sx, resolution, this, target);
            }
            if (errorPending()) break;
            close(TRUE);
            sourceOpen = false;
            if (errorPending()) break;
            passSource = intermediate;
        }
        if (sy != 1.0f) {
            progressCount(10, 10);
            if (intermediate != nullptr) {
                intermediate->open(TRUE);
                if (errorPending()) break;
                intermediateOpen = true;
            }
            if (sy > 1.0f) {
                ____scaleInRow(sy, resolution, passSource, destination);
            } else {
                ____scaleOutRow(sy, resolution, passSource, destination);
            }
        }
    } while (false);
    pixStoreCleanUp([&] {
        if (sourceOpen) close(TRUE);
        if (intermediateOpen) intermediate->close(TRUE);
        releaseScratchStore(intermediate);
        progressEnd();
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
