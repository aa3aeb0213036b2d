/*
 * Resamples a picture through an inverse mapping, one run of destination pixels at a time.
 * loadPixelData walks the list and hands each run to _transformRun, which asks transformedPixel
 * for every pixel; that calls _mapPixel for the source point and readSourcePixel for the bytes. A
 * single cached tile, keyed by row and column, serves successive reads. Loading needs a bound
 * store, so initEffect comes first, and endEffect releases the buffers. Errors travel as a pending
 * state that the steps test, since a false return can also mean a point outside the store.
 */
#include "transforms/transform_effect.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "foundation/error_slots.h"
#include "kernels/otype.h"
#include "pixels/pix_store.h"
#include "pixels/pix_vec.h"
#include "pixels/pix_vec_list.h"

namespace {

const char W_TRANSFORM_LOAD[] = "TRANSFORM_EFFECT::loadPixelData( )";

// Mapped coordinates beyond this are outside any store.
constexpr float TRANSFORM_FAR = 1.0e9f;

// The cast drops the fraction: an edge at 99 with factor 0.5 gives 49.5 and so 49.
int32_t transformScaledDown(int32_t value, float factor) { return int32_t(float(value) * factor); }

} // namespace

TRANSFORM_EFFECT::TRANSFORM_EFFECT(const ImplConstr &args) : EFFECT(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    upgradeLevel(TRANSFORM_EFFECT_LEVEL_TYPE, TRANSFORM_EFFECT_BODY_END, 0);
}

TRANSFORM_EFFECT::~TRANSFORM_EFFECT() = default;

void TRANSFORM_EFFECT::initEffect(PIX_STORE *bound, Otype type)
{
    CALL_GUARD guard;
    // The tile key holds no store, so a tile left from an earlier binding would pass for one of
    // the new store.
    dropSourceCache();
    EFFECT::initEffect(bound, type);
    if (errorPending())
        return;
    bound->viewSize(&storeWidth, &storeHeight);
}

void TRANSFORM_EFFECT::endEffect()
{
    dropSourceCache();
    // Swapping with an empty temporary gives the memory back, whereas clear() would keep the
    // capacity.
    std::vector<unsigned char>().swap(cachedPixels);
    std::vector<unsigned char>().swap(runPixels);
}

Boolean TRANSFORM_EFFECT::isEquivalent(const EFFECT *) { return TRUE; }

void TRANSFORM_EFFECT::_mapPixel(int32_t x, int32_t y, float *src_x, float *src_y)
{
    *src_x = float(x);
    *src_y = float(y);
}

void TRANSFORM_EFFECT::dropSourceCache()
{
    cachedRow = -1;
    cachedColumn = -1;
}

BBOX TRANSFORM_EFFECT::sourceBox() const
{
    BBOX whole;
    if (store == nullptr)
        return BBOX(0, 0, -1, -1);
    store->viewBBox(whole);
    if (whole.isEmpty())
        return BBOX(0, 0, -1, -1);
    // A scale below 1 counts as 1, which also keeps the division away from zero.
    const float f = 1.0f / float(std::max(scaleFactor, 1));
    return BBOX(transformScaledDown(whole.top, f), transformScaledDown(whole.left, f),
                transformScaledDown(whole.right, f), transformScaledDown(whole.bottom, f));
}

// Box edges are inclusive, and passing the box test means x and y index a pixel of the tile loaded
// below. Nothing is written to the pixel when the result is false.
bool TRANSFORM_EFFECT::readSourcePixel(int32_t x, int32_t y, unsigned char *pixel)
{
    const BBOX box = sourceBox();
    if (box.isEmpty() || x < box.left || y < box.top || x > box.right || y > box.bottom) {
        outside = TRUE;
        return false;
    }
    outside = FALSE;
    const int32_t tw = std::max(tileWidth, 1);
    const int32_t th = std::max(tileHeight, 1);
    const int32_t row = y / th;
    const int32_t column = x / tw;
    const size_t bpp = size_t(bytesPerPixel);
    // With 64 by 64 tiles, point (70, 10) falls in row 0, column 1, whose block covers columns 64
    // to 127 before clipping.
    if (row != cachedRow || column != cachedColumn) {
        CALL_GUARD guard;
        // The key is cleared before the buffer is touched, so a failed refill cannot leave the old
        // key describing overwritten pixels.
        dropSourceCache();
        const BBOX block = overlapOf(
            BBOX(row * th, column * tw, column * tw + tw - 1, row * th + th - 1), box);
        try {
            cachedPixels.assign(size_t(block.right - block.left + 1) * size_t(block.bottom - block.top + 1) * bpp, 0);
        } catch (const std::bad_alloc &) {
            reportOutOfMemory(W_TRANSFORM_LOAD);
            return false;
        }
        const int32_t s = std::max(scaleFactor, 1);
        // Back to store coordinates with inclusive edges: at scale 2, block columns 64 to 127
        // become 128 to 255, the last being (127 + 1) * 2 - 1.
        const BBOX full(block.top * s, block.left * s, (block.right + 1) * s - 1, (block.bottom + 1) * s - 1);
        store->fillPixelBuffer(effectType, full, reinterpret_cast<char *>(cachedPixels.data()), FALSE);
        if (errorPending()) {
            dropSourceCache();
            return false;
        }
        cachedRow = row;
        cachedColumn = column;
        cachedBox = block;
    }
    // The offset counts from the clipped block, not from the tile's nominal corner, because
    // clipping can change both origin and row width.
    const size_t at = (size_t(y - cachedBox.top) * size_t(cachedBox.right - cachedBox.left + 1) +
                       size_t(x - cachedBox.left)) * bpp;
    std::memcpy(pixel, cachedPixels.data() + at, bpp);
    return true;
}

bool TRANSFORM_EFFECT::transformedPixel(int32_t x, int32_t y, unsigned char *pixel)
{
    float sx = float(x), sy = float(y);
    _mapPixel(x, y, &sx, &sy);
    if (errorPending())
        return false;
    // Tested before the casts, since converting a NaN or an out-of-range float to an integer is
    // undefined. The limit also leaves room for the + 1 of the neighbour samples.
    const bool mapped = std::isfinite(sx) && std::isfinite(sy) && std::fabs(sx) < TRANSFORM_FAR &&
                        std::fabs(sy) < TRANSFORM_FAR;
    const int32_t ix = mapped ? int32_t(sx) : 0;
    const int32_t iy = mapped ? int32_t(sy) : 0;
    if (!mapped || !readSourcePixel(ix, iy, pixel)) {
        if (errorPending())
            return false;
        // The pixel's own place is read unblended, even with blending on.
        return readSourcePixel(x, y, pixel);
    }
    if (!blending)
        return true;
    // A point just left of or above the store truncates onto its first
    // column or row and takes that pixel as it is.
    const float fx = std::clamp(sx - float(ix), 0.0f, 1.0f);
    const float fy = std::clamp(sy - float(iy), 0.0f, 1.0f);
    // With fx = 0.25 and fy = 0.5 the weights are 0.375, 0.375, 0.125 and 0.125.
    const struct {
        int32_t dx, dy;
        float weight;
    } samples[] = {{0, 0, (1.0f - fx) * (1.0f - fy)},
                   {0, 1, (1.0f - fx) * fy},
                   {1, 0, fx * (1.0f - fy)},
                   {1, 1, fx * fy}};
    const int32_t bpp = bytesPerPixel;
    // Both arrays have eight entries, so blending requires a pixel of at most eight bytes.
    double sums[8] = {};
    double total = 0.0;
    unsigned char sample[8] = {};
    for (const auto &s : samples) {
        if (s.weight <= 0.0f)
            continue;
        // The sample at (ix, iy) is already in the output buffer, so only the other three need a
        // read.
        const unsigned char *p = pixel;
        if (s.dx != 0 || s.dy != 0) {
            if (!readSourcePixel(ix + s.dx, iy + s.dy, sample)) {
                if (errorPending())
                    return false;
                continue;
            }
            p = sample;
        }
        for (int32_t c = 0; c < bpp; ++c)
            sums[c] += double(s.weight) * p[c];
        total += double(s.weight);
    }
    // A dropped neighbour has set the flag, but the mapped point itself was inside.
    outside = FALSE;
    if (total <= 0.0)
        return true;
    // The small lift keeps a flat area flat where the weights sum to a
    // hair below one.
    for (int32_t c = 0; c < bpp; ++c)
        pixel[c] = uint8_t(std::min(255.0, sums[c] / total + 1.0e-4));
    return true;
}

void TRANSFORM_EFFECT::_transformRun(PIX_VEC *run, int32_t count)
{
    const int32_t s = std::max(scaleFactor, 1);
    const int32_t x0 = run->viewX() / s;
    const int32_t y = run->viewY() / s;
    const size_t bpp = size_t(bytesPerPixel);
    // Zero filling gives a defined value to pixels that cannot be read at either place.
    runPixels.assign(size_t(std::max(count, 0)) * bpp, 0);
    for (int32_t i = 0; i < count && !errorPending(); ++i)
        transformedPixel(x0 + i, y, runPixels.data() + size_t(i) * bpp);
    // The run is written only once all its pixels are gathered; after an error it stays untouched.
    if (!errorPending() && count > 0)
        run->convertFrom(effectType, runPixels.data(), int32_t(bpp), 0);
}

void TRANSFORM_EFFECT::loadPixelData(PIX_VEC_LIST *list)
{
    CALL_GUARD guard;
    if (list == nullptr || store == nullptr) {
        reportInvalidInvocation(W_TRANSFORM_LOAD);
        return;
    }
    PIX_VEC *vec = nullptr;
    Boolean found = FALSE;
    for (list->viewFirstVec(&vec, &found); found && !errorPending(); list->viewNextVec(&vec, &found)) {
        const int32_t count = vec->viewCount();
        if (count <= 0)
            continue;
        const Otype kind = vec->viewKind();
        // Tested ahead of the range check so that columns get their own error code.
        if (kind == PIX_VEC::COLUMN || kind == PIX_VEC::OWNED_COLUMN) {
            reportError(ERR_TRANSFORM_COLUMNS, "No implementation for pixel columns", W_TRANSFORM_LOAD);
            break;
        }
        if (kind < PIX_VEC::SINGLE_PIXEL || kind > PIX_VEC::OWNED_ROW) {
            reportError(ERR_TRANSFORM_VEC_KIND, "Unknown Pix_Vec type", W_TRANSFORM_LOAD);
            break;
        }
        // Kinds below ROW are filled as one pixel, whatever their count.
        _transformRun(vec, kind >= PIX_VEC::ROW ? count : 1);
    }
    // The tile lasts for one call, so the next list reads the store afresh.
    dropSourceCache();
}
