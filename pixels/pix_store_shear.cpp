// PIX_STORE: shears in X and in Y.  Each line (a row for X, a column for Y)
// moves by (line + 1) x k / den pixels, the whole part by placement and the
// fraction through a two-pixel blend; the destination grows by the largest
// shift.  Rows are read in bands a tile high, columns in bands a tile wide.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/error_slots.h"
#include "kernels/otype.h"
#include "pixels/pix_store.h"
#include "pixels/pix_store_helpers.h"
#include "pixels/pix_store_resample.h"
#include "pixels/resample_kernels.h"

namespace {

constexpr int32_t SHEAR_DENOMINATOR = 500;

// Numerator of a public shear factor, or false for one that is not a finite
// number in range.
bool shearNumerator(float factor, int32_t *numerator)
{
    const double n = std::trunc(double(factor) * SHEAR_DENOMINATOR);
    if (!std::isfinite(n) || std::fabs(n) > 1.0e6) return false;
    *numerator = int32_t(n);
    return true;
}

// The sheared extent: length + ceil(across x k / den) - 2 x margin, or -1
// when it does not fit.
int64_t shearedExtent(int32_t length, int32_t across, int32_t k, int32_t den, int32_t margin)
{
    if (den <= 0) return -1;
    const int64_t grown = (int64_t(across) * k + den - 1) / den;
    const int64_t extent = int64_t(length) + grown - 2 * int64_t(margin);
    return extent > 0 && extent <= INT32_MAX ? extent : -1;
}

int32_t truncToInt32(double v)
{
    if (!(v == v)) return 0;
    return int32_t(std::clamp(std::trunc(v), double(INT32_MIN), double(INT32_MAX)));
}

// One shear pass of source into destination; horizontal shears the rows.
void shearPass(bool horizontal, int32_t numerator, int32_t den, PIX_STORE *source, PIX_STORE *destination,
               LONG_POINT *point, int32_t margin, const char *where)
{
    CALL_GUARD guard;
    const int32_t k = numerator < 0 ? -numerator : numerator;
    const bool positive = numerator >= 1;
    RESAMPLE_SOURCE read;
    if (!viewResampleSource(source, 0.0f, &read)) return;
    RESAMPLE_PASS pass;
    pass.resolution = read.resolution;
    const int32_t bpp = read.bytesPerPixel;
    const BBOX region = read.region;
    const int32_t width = regionWidth(region), height = regionHeight(region);
    const int64_t extent = horizontal ? shearedExtent(width, height, k, den, margin)
                                      : shearedExtent(height, width, k, den, margin);
    if (extent < 0 || width <= 0 || height <= 0 || margin < 0) {
        reportError(ERR_PIX_STORE_GEOMETRY, "store geometry not valid", where);
        return;
    }
    // Lines, shifts and the margin in stored pixels; the sizes of the
    // destination and the point in store pixels.
    const int32_t s = resampleScale(source);
    const int32_t storedWidth = storedCount(width, s), storedHeight = storedCount(height, s);
    const int32_t lineOut = storedCount(int32_t(extent), s), storedMargin = margin / s;
    const size_t workPixels = size_t(lineOut) + 2 * size_t(storedMargin) +
                              size_t(std::max(storedWidth, storedHeight)) + 2;
    if (point != nullptr) {
        const double e = double(float(k) / float(den));
        if (horizontal) {
            const double d = positive ? point->y - region.top : region.bottom - point->y;
            point->x = truncToInt32((d + 1.5) * e + 0.5 + point->x - margin);
        } else {
            const double d = positive ? point->x - region.left : region.right - point->x;
            point->y = truncToInt32((d + 1.5) * e + 0.5 + point->y - margin);
        }
    }
    uint32_t tileWidth = 0, tileHeight = 0;
    source->viewTileSize(&tileWidth, &tileHeight);
    pass.source = source;
    pass.destination = destination;
    pass.region = region;
    pass.width = horizontal ? int32_t(extent) : width;
    pass.height = horizontal ? height : int32_t(extent);
    pass.byRows = horizontal;
    pass.step = std::max(int32_t(horizontal ? tileHeight : tileWidth), int32_t(16));
    pass.outLine = lineOut;
    pass.scratchBytes = workPixels * size_t(bpp);
    pass.where = where;
    if (horizontal) {
        pass.outBox = [&](int32_t first, int32_t count) { return BBOX(first, 0, lineOut - 1, first + count - 1); };
        pass.kernel = [&](const PIXEL_PLANE &in, const PIXEL_PLANE &out, int32_t first, const uint8_t *background,
                          uint8_t *work) {
            shearPlaneX(in, out, k, den, positive, first, storedHeight, storedMargin, background, work);
        };
    } else {
        pass.outBox = [&](int32_t first, int32_t count) { return BBOX(0, first, first + count - 1, lineOut - 1); };
        pass.kernel = [&](const PIXEL_PLANE &in, const PIXEL_PLANE &out, int32_t first, const uint8_t *background,
                          uint8_t *work) {
            shearPlaneY(in, out, k, den, positive, first, storedWidth, storedMargin, background, work);
        };
    }
    runResamplePass(pass);
}

}  // namespace

void PIX_STORE::shear(float shx, float shy, PIX_STORE *destination, LONG_POINT *hotspot)
{
    CALL_GUARD guard;
    static const char where[] = "PIX_STORE::shear( float, float, PIX_STORE *, LONG_POINT * )";
    int32_t nx = 0, ny = 0;
    if (!shearNumerator(shx, &nx) || !shearNumerator(shy, &ny)) {
        reportError(ERR_PIX_STORE_GEOMETRY, "shear factor not valid", where);
        return;
    }
    progressBegin();
    if (errorPending()) return;
    PIX_STORE *between = nullptr;
    bool sourceOpen = false, betweenOpen = false;
    do {
        progressCount(1, 10);
        open(TRUE);
        if (errorPending()) break;
        sourceOpen = true;
        if (nx != 0 && ny != 0) {
            // Both factors: the shear in X, then the shear in Y of its result.
            viewScratchStore(&between);
            if (errorPending()) break;
            progressCount(4, 10);
            ____shearInX(nx, SHEAR_DENOMINATOR, this, between, hotspot, 0);
            if (errorPending()) break;
            between->open(TRUE);
            if (errorPending()) break;
            betweenOpen = true;
            progressCount(9, 10);
            ____shearInY(ny, SHEAR_DENOMINATOR, between, destination, hotspot, 0);
        } else if (ny != 0) {
            progressCount(9, 10);
            ____shearInY(ny, SHEAR_DENOMINATOR, this, destination, hotspot, 0);
        } else {
            // No shift in Y: the shear in X, which with a zero factor copies
            // the valid area.
            progressCount(9, 10);
            ____shearInX(nx, SHEAR_DENOMINATOR, this, destination, hotspot, 0);
        }
        if (errorPending()) break;
        progressCount(10, 10);
    } while (false);
    pixStoreCleanUp([&] {
        if (sourceOpen) close(TRUE);
        if (betweenOpen) between->close(TRUE);
        releaseScratchStore(between);
        progressEnd();
    });
}

void PIX_STORE::____shearInX(int32_t numerator, int32_t den, PIX_STORE *source, PIX_STORE *destination,
                             LONG_POINT *hotspot, int32_t margin)
{
    CALL_GUARD guard;
    if (SESSION_SERVICES *session = SESSION_SERVICES::current()) session->viewCurrentPicture(&picture);
    shearPass(true, numerator, den, source, destination, hotspot, margin,
              numerator >= 1 ? "PIX_STORE::_____shearInXPos( int , int , int, PIX_STORE *, PIX_STORE *, BBOX& )"
                             : "PIX_STORE::_____shearInXNeg( int, int, int, PIX_STORE *, PIX_STORE *, BBOX& )");
}

void PIX_STORE::____shearInY(int32_t numerator, int32_t den, PIX_STORE *source, PIX_STORE *destination,
                             LONG_POINT *point, int32_t margin)
{
    CALL_GUARD guard;
    if (SESSION_SERVICES *session = SESSION_SERVICES::current()) session->viewCurrentPicture(&picture);
    shearPass(false, numerator, den, source, destination, point, margin,
              numerator >= 1 ? "PIX_STORE::_____shearInYPos( int, int, int, PIX_STORE *, PIX_STORE *, BBOX& )"
                             : "PIX_STORE::_____shearInYNeg( int , int , int , PIX_STORE *, PIX_STORE *, BBOX& )");
}
