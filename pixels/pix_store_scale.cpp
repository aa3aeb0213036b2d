// PIX_STORE: resizing by independent horizontal and vertical factors.  A
// horizontal pass changes the width, a vertical pass the height; each reads
// its source in bands a tile high (or wide) and writes each band at once,
// so only a band of each store is in memory.  Both passes of a two-factor
// resize go through one scratch store, released before the resize returns.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/error_slots.h"
#include "pixels/pix_store.h"
#include "pixels/pix_store_helpers.h"
#include "pixels/pix_store_resample.h"
#include "pixels/resample_kernels.h"

namespace {

// One scaling pass of source into destination along one axis.
void scalePass(bool horizontal, float factor, int32_t resolutionBits, PIX_STORE *source, PIX_STORE *destination,
               const char *where)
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
    const int32_t newLength = scaledLength(length, factor);
    if (newLength <= 0) {
        reportError(ERR_PIX_STORE_GEOMETRY, "store geometry not valid", where);
        return;
    }
    // Source and destination share the scale: the taps run over stored
    // pixels, the destination's sizes are in store pixels.
    const int32_t s = resampleScale(source);
    const int32_t storedLength = storedCount(length, s), storedNew = storedCount(newLength, s);
    auto taps = resampleBuffer<SCALE_TAP>(size_t(storedNew), where);
    if (errorPending()) return;
    (factor > 1.0f ? buildEnlargeTaps : buildReduceTaps)(storedLength, factor, storedNew, taps.get());
    // Source and destination share one tile size; bands are a tile high
    // across the rows, or a tile wide down the columns.
    source->viewTileSize(&pass.tileWidth, &pass.tileHeight);
    const int32_t tile = int32_t(horizontal ? pass.tileHeight : pass.tileWidth);
    pass.step = tile > 0 ? tile : 64;
    std::unique_ptr<float[]> acc;
    if (!horizontal) {
        acc = resampleBuffer<float>(size_t(pass.step) * size_t(bpp), where);
        if (errorPending()) return;
    }
    pass.source = source;
    pass.destination = destination;
    pass.width = horizontal ? newLength : width;
    pass.height = horizontal ? height : newLength;
    pass.byRows = horizontal;
    pass.outLine = storedNew;
    pass.where = where;
    if (horizontal) {
        pass.outBox = [&](int32_t first, int32_t count) { return BBOX(first, 0, storedNew - 1, first + count - 1); };
        pass.kernel = [&](const PIXEL_PLANE &in, const PIXEL_PLANE &out, int32_t, const uint8_t *) {
            scalePlaneX(in, out, taps.get());
        };
    } else {
        pass.outBox = [&](int32_t first, int32_t count) { return BBOX(0, first, first + count - 1, storedNew - 1); };
        pass.kernel = [&](const PIXEL_PLANE &in, const PIXEL_PLANE &out, int32_t, const uint8_t *) {
            scalePlaneY(in, out, taps.get(), acc.get());
        };
    }
    runResamplePass(pass);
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
