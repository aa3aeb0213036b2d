// How a texture weakens what it is handed, and the stores it reads.
//
// Lookups keep exactly one tile of the image in use and fetch another only
// when a run crosses into it; a run of target pixels is attenuated in
// stretches as long as the texture row allows.  The texture position of a
// target pixel counts resolution steps from the target box's top-left
// corner: with d the target's step, u = (x - left) div d, v = (y - top) div
// d, and the byte read is the image pixel at (u mod W, v mod H).  Nothing
// above or left of the corner is touched, and an empty image (W or H 0)
// touches nothing, so that nothing is ever divided by an empty size.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "foundation/error_slots.h"
#include "foundation/op_raster_mgr.h"
#include "foundation/session_services.h"
#include "kernels/otype.h"
#include "kernels/vector_paths.h"
#include "picture/libraries/texture.h"
#include "pixels/box_raster.h"
#include "pixels/fast_raster.h"
#include "pixels/pix_vec.h"
#include "pixels/pix_vec_list.h"
#include "pixels/raster_file.h"
#include "pixels/tile.h"

namespace {

const char W_TEXTURE_ZOOM[] = "TEXTURE::_buildZoomStore( long )";
const char W_TEXTURE_OFFLINE[] = "TEXTURE::createOfflinePixStore( PIX_STORE ** )";
const char W_TEXTURE_EFFECT[] = "TEXTURE::applyEffect( EFFECT *, Boolean, PIX_STORE **, long, float )";

int32_t bytesOfType(Otype type)
{
    return type > 0 && type < OTYPE_COUNT_WITH_HSB ? pixBytesPerPixel[type] : 0;
}

// One byte under texture byte t keeps (255 - t) of 255, truncated: the
// multiply-shift is exact division by 255 for every product of two bytes.
inline unsigned char keptPart(uint32_t byte, uint32_t keep)
{
    return static_cast<unsigned char>((byte * keep * 0x8081u) >> 23);
}

// Every byte of `count` pixels of `bytes` each, under the texture bytes
// (one every `step` bytes): byte x (255 - t) div 255.  The usual shapes
// (one-byte coverage, four-byte pixels, a one-byte texture) get loops of
// their own that the compiler can widen.
void attenuatePixels(unsigned char *pixels, int32_t bytes, const unsigned char *texture, int32_t step,
                     int64_t count)
{
    if (step == 1 && bytes == 1) {
        for (int64_t i = 0; i < count; ++i)
            pixels[i] = keptPart(pixels[i], 255u - texture[i]);
        return;
    }
    if (step == 1 && bytes == 4) {
        int64_t i = 0;
#if defined(__SSE2__)
        // Four pixels at a time in 16-bit lanes: byte x keep is at most
        // 255 x 255, whose quotient by 255 is (x + 1 + (x >> 8)) >> 8
        // exactly (checked over every such product).
        if (useVectorPaths()) {
            const __m128i zero = _mm_setzero_si128(), ones = _mm_set1_epi16(1), all = _mm_set1_epi8(char(0xFF));
            for (; i + 4 <= count; i += 4) {
                int32_t four = 0;
                std::memcpy(&four, texture + i, 4);
                // Each texture byte under its pixel's four bytes, as 255 - t.
                __m128i keep = _mm_cvtsi32_si128(four);
                keep = _mm_unpacklo_epi8(keep, keep);
                keep = _mm_unpacklo_epi16(keep, keep);
                keep = _mm_xor_si128(keep, all);
                unsigned char *p = pixels + 4 * i;
                const __m128i bytes16 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
                auto quotient = [&](__m128i b, __m128i k) {
                    const __m128i x = _mm_mullo_epi16(b, k);
                    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, ones), _mm_srli_epi16(x, 8)), 8);
                };
                const __m128i low = quotient(_mm_unpacklo_epi8(bytes16, zero), _mm_unpacklo_epi8(keep, zero));
                const __m128i high = quotient(_mm_unpackhi_epi8(bytes16, zero), _mm_unpackhi_epi8(keep, zero));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(p), _mm_packus_epi16(low, high));
            }
        }
#endif
        for (; i < count; ++i) {
            const uint32_t keep = 255u - texture[i];
            unsigned char *p = pixels + 4 * i;
            p[0] = keptPart(p[0], keep);
            p[1] = keptPart(p[1], keep);
            p[2] = keptPart(p[2], keep);
            p[3] = keptPart(p[3], keep);
        }
        return;
    }
    for (int64_t i = 0; i < count; ++i) {
        const uint32_t keep = 255u - texture[i * step];
        unsigned char *p = pixels + i * bytes;
        for (int32_t b = 0; b < bytes; ++b)
            p[b] = keptPart(p[b], keep);
    }
}

// The first of `count` steps of `step` from `start` that is at or past
// `limit` (count when none is).
int64_t firstStepAtOrPast(int64_t start, int64_t step, int64_t limit, int64_t count)
{
    if (start >= limit)
        return 0;
    return std::min(count, (limit - start + step - 1) / step);
}

} // namespace

void TEXTURE::setTargetBBox(const BBOX &box) { targetBox = box; }

void TEXTURE::setTargetPixelType(Otype type)
{
    targetBytes = bytesOfType(type);
    // While acquired, the image in use is the one that is open.
    PIX_STORE *image = openImage != nullptr ? openImage : imageInUse();
    if (image == nullptr)
        return;
    Otype image_type = 0;
    image->viewPixelType(&image_type);
    imageBytes = std::max(1, bytesOfType(image_type));
}

PIX_STORE *TEXTURE::imageInUse()
{
    if (_syncZoomFactor() >= 2 && reducedMask != nullptr)
        return reducedMask;
    ATTENUATOR_HOST *host = ATTENUATOR_HOST::current();
    if (offlineStore != nullptr && host != nullptr && host->hasCurrentPicture() && host->viewOfflineFactor() > 1)
        return offlineStore;
    return viewImage();
}

void TEXTURE::acquire()
{
    CALL_GUARD guard;
    release();
    repeatWidth = repeatHeight = 0;
    PIX_STORE *image = imageInUse();
    if (image == nullptr || errorPending())
        return;
    image->open(FALSE);
    if (errorPending())
        return;
    openImage = image;
    uint32_t width = 0, height = 0;
    image->viewSize(&width, &height);
    Otype type = 0;
    image->viewPixelType(&type);
    if (errorPending())
        return;
    imageBytes = std::max(1, bytesOfType(type));
    const uint32_t divisor = uint32_t(std::max(1, image->scaleFactor()));
    image->viewTileSize(&tileWidth, &tileHeight);
    image->viewTileCounts(&tilesDown, &tilesAcross);
    // A repeat never reaches past the tiles the image has.
    repeatWidth = std::min<uint64_t>(width / divisor, uint64_t(tileWidth) * tilesAcross);
    repeatHeight = std::min<uint64_t>(height / divisor, uint64_t(tileHeight) * tilesDown);
}

void TEXTURE::release()
{
    releaseCachedTile();
    if (openImage == nullptr)
        return;
    PIX_STORE *image = openImage;
    openImage = nullptr;
    NESTED_LEVEL closing;
    image->close(FALSE);
}

void TEXTURE::releaseCachedTile()
{
    cachedRow = -1;
    if (cachedTiles.empty())
        return;
    std::vector<TILE *> held;
    held.swap(cachedTiles);
    NESTED_LEVEL releasing;
    for (TILE *tile : held)
        if (tile != nullptr)
            openImage->releaseTile(tile);
}

void TEXTURE::viewRepeatSize(uint32_t *width, uint32_t *height) const
{
    *width = repeatWidth;
    *height = repeatHeight;
}

int32_t TEXTURE::viewTextureRun(int64_t u, int64_t v, int64_t count, const unsigned char **bytes)
{
    const int64_t yy = v % repeatHeight;
    const int64_t xx = u % repeatWidth;
    const int64_t row = (yy / tileHeight) % tilesDown;
    const int64_t column = (xx / tileWidth) % tilesAcross;
    if (row != cachedRow)
        releaseCachedTile();
    if (cachedTiles.size() != tilesAcross) {
        try {
            cachedTiles.assign(tilesAcross, nullptr);
        } catch (const std::bad_alloc &) {
            reportOutOfMemory("TEXTURE::viewTextureRun( )");
            return 0;
        }
        cachedRow = row;
    }
    TILE *&tile = cachedTiles[size_t(column)];
    if (tile == nullptr) {
        openImage->viewTile(int32_t(row), int32_t(column), &tile);
        if (errorPending() || tile == nullptr) {
            tile = nullptr;
            return 0;
        }
    }
    TILE_LAYOUT layout;
    tile->viewLayout(&layout);
    const int64_t in_row = xx % tileWidth;
    *bytes = layout.data + (yy % tileHeight) * layout.row_bytes + in_row * imageBytes;
    return int32_t(std::min({count, int64_t(tileWidth) - in_row, int64_t(repeatWidth) - xx, int64_t(INT32_MAX)}));
}

void TEXTURE::attenuateRun(unsigned char *pixels, int64_t u, int64_t v, int64_t count)
{
    while (count > 0 && !errorPending()) {
        const unsigned char *texture = nullptr;
        const int32_t run = viewTextureRun(u, v, count, &texture);
        if (run <= 0)
            return;
        attenuatePixels(pixels, targetBytes, texture, imageBytes, run);
        pixels += int64_t(run) * targetBytes;
        u += run;
        count -= run;
    }
}

void TEXTURE::loadPixelData(PIX_VEC_LIST *list)
{
    CALL_GUARD guard;
    if (openImage == nullptr || repeatWidth == 0 || repeatHeight == 0 || tileWidth == 0 || tileHeight == 0 ||
        tilesDown == 0 || tilesAcross == 0)
        return;
    const int64_t d = std::max(1, list->viewXStep());
    const int32_t saved_bytes = targetBytes;
    PIX_VEC *vec = nullptr;
    Boolean found = FALSE;
    for (list->viewFirstVec(&vec, &found); found && vec != nullptr && !errorPending(); list->viewNextVec(&vec, &found)) {
        const int64_t count = vec->viewCount();
        if (count <= 0)
            continue;
        targetBytes = bytesOfType(vec->viewPixelType());
        const int32_t step = vec->viewPixelStep();
        if (targetBytes <= 0 || step < targetBytes)
            continue;
        const Otype kind = Otype(vec->viewKind() & ~1);
        const int64_t x = vec->viewX(), y = vec->viewY();
        void *first = nullptr;
        vec->viewPixelAt(&first, 0);
        auto *pixels = static_cast<unsigned char *>(first);
        if (kind == PIX_VEC::COLUMN) {
            // Down a column each pixel is a row of the texture of its own.
            if (x < targetBox.left)
                continue;
            const int64_t u = (x - targetBox.left) / d;
            for (int64_t i = firstStepAtOrPast(y, d, targetBox.top, count); i < count && !errorPending(); ++i)
                attenuateRun(pixels + i * step, u, (y + i * d - targetBox.top) / d, 1);
            continue;
        }
        if (y < targetBox.top)
            continue;
        const int64_t v = (y - targetBox.top) / d;
        const int64_t along = kind == PIX_VEC::SINGLE_PIXEL ? 1 : count;
        const int64_t skip = firstStepAtOrPast(x, d, targetBox.left, along);
        if (skip >= along)
            continue;
        const int64_t u = (x + skip * d - targetBox.left) / d;
        if (step == targetBytes) {
            attenuateRun(pixels + skip * step, u, v, along - skip);
        } else {
            for (int64_t i = skip; i < along && !errorPending(); ++i)
                attenuateRun(pixels + i * step, u + (i - skip), v, 1);
        }
    }
    targetBytes = saved_bytes;
}

void TEXTURE::loadPixelData(TILE *tile, const BBOX &box)
{
    CALL_GUARD guard;
    if (tile == nullptr || openImage == nullptr || repeatWidth == 0 || repeatHeight == 0 || tileWidth == 0 ||
        tileHeight == 0 || tilesDown == 0 || tilesAcross == 0)
        return;
    TILE_LAYOUT layout;
    tile->viewLayout(&layout);
    const int64_t d = std::max(1, tile->viewScale());
    const BBOX area(std::max({box.top, layout.bbox.top, targetBox.top}),
                    std::max({box.left, layout.bbox.left, targetBox.left}), std::min(box.right, layout.bbox.right),
                    std::min(box.bottom, layout.bbox.bottom));
    if (area.isEmpty() || layout.data == nullptr || layout.bytes_per_pixel <= 0)
        return;
    // The stored pixels of the tile that lie in the area.
    const int64_t first_column = firstStepAtOrPast(layout.origin_x, d, area.left, INT64_MAX);
    const int64_t last_column = std::min<int64_t>((int64_t(area.right) - layout.origin_x) / d, layout.width - 1);
    const int64_t first_row = firstStepAtOrPast(layout.origin_y, d, area.top, INT64_MAX);
    const int64_t last_row = std::min<int64_t>((int64_t(area.bottom) - layout.origin_y) / d, layout.height - 1);
    if (first_column > last_column || first_row > last_row)
        return;
    const int32_t saved_bytes = targetBytes;
    targetBytes = layout.bytes_per_pixel;
    const int64_t u = (layout.origin_x + first_column * d - targetBox.left) / d;
    for (int64_t r = first_row; r <= last_row && !errorPending(); ++r) {
        unsigned char *row = layout.data + r * layout.row_bytes + first_column * layout.bytes_per_pixel;
        const int64_t v = (layout.origin_y + r * d - targetBox.top) / d;
        attenuateRun(row, u, v, last_column - first_column + 1);
    }
    targetBytes = saved_bytes;
}

// ---- The stores read in fast mode and for offline copies

void TEXTURE::_buildZoomStore(int32_t factor)
{
    CALL_GUARD guard;
    release();
    dropReducedMask();
    PIX_STORE *image = viewImage();
    if (factor <= 1 || image == nullptr)
        return;
    auto *reduced = new (std::nothrow) FAST_RASTER(image);
    if (reduced == nullptr) {
        reportOutOfMemory(W_TEXTURE_ZOOM);
        return;
    }
    reducedMask = reduced;
    uint32_t width = 0, height = 0;
    Otype type = OTYPE_MASK;
    float resolution = 0.0f;
    image->open(TRUE);
    if (!errorPending()) {
        image->viewSize(&width, &height);
        image->viewPixelType(&type);
        image->viewResolution(&resolution);
        NESTED_LEVEL closing;
        image->close(TRUE);
    }
    if (!errorPending())
        reduced->createWithBackground(width, height, type, resolution, image->viewBackgroundColor(), 0, 0, factor, 0);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        dropReducedMask();
    }
}

void TEXTURE::dropOfflineStore()
{
    if (offlineStore == nullptr)
        return;
    PIX_STORE *store = offlineStore;
    offlineStore = nullptr;
    NESTED_LEVEL cleanup;
    store->clear();
    delete store;
}

void TEXTURE::createOfflinePixStore(PIX_STORE *source)
{
    CALL_GUARD guard;
    ATTENUATOR_HOST *host = ATTENUATOR_HOST::current();
    const int32_t factor = host != nullptr && host->hasCurrentPicture() ? host->viewOfflineFactor() : 0;
    // Only an offline copy reduces, and this texture's store for the same
    // factor is still good.
    if (factor < 2 || factor == offlineFactor)
        return;
    if (source == nullptr)
        source = viewImage();
    if (source == nullptr)
        return;
    release();
    dropOfflineStore();
    PERS_OBJECT_FILE *pages = file;
    if (pages == nullptr) {
        OP_RASTER_MGR *mgr = host->viewOpRasterMgr();
        pages = mgr != nullptr ? mgr->viewFile() : nullptr;
    }
    auto *store = new (std::nothrow) RASTER_FILE(Boolean(TRUE), pages, RASTER_FILE::newArgs());
    if (store == nullptr) {
        reportOutOfMemory(W_TEXTURE_OFFLINE);
        return;
    }
    offlineStore = store;
    const float scale = 1.0f / float(factor);
    source->scaleBy(scale, scale, store, 0, nullptr);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        dropOfflineStore();
        return;
    }
    offlineFactor = factor;
}

// ---- Effects over the image

void TEXTURE::applyEffect(TILE_EFFECT *effect, Boolean on_copy, PIX_STORE **holder, int32_t margin, float opacity)
{
    CALL_GUARD guard;
    PIX_STORE *image = viewImage();
    if (effect == nullptr || image == nullptr || (on_copy && holder == nullptr)) {
        reportInvalidInvocation(W_TEXTURE_EFFECT);
        return;
    }
    release();
    SESSION_SERVICES *session = SESSION_SERVICES::current();
    ATTENUATOR_HOST *host = ATTENUATOR_HOST::current();
    OP_RASTER_MGR *mgr = host != nullptr && host->hasCurrentPicture() ? host->viewOpRasterMgr() : nullptr;
    if (session != nullptr)
        session->beginProgressStep();
    if (session != nullptr && on_copy)
        session->reportProgress(0.1f);
    BBOX box;
    image->viewBBox(box);
    auto *scratch = new (std::nothrow) RASTER_FILE(Boolean(FALSE), nullptr, RASTER_FILE::newArgs());
    if (scratch == nullptr)
        reportOutOfMemory(W_TEXTURE_EFFECT);
    if (!errorPending() && session != nullptr)
        session->reportProgress(0.3f);
    if (!errorPending())
        scratch->createConvertedFrom(image);
    if (!errorPending() && session != nullptr)
        session->reportProgress(0.7f);
    if (!errorPending()) {
        const float level = std::isfinite(opacity) ? std::clamp(opacity * 255.0f, 0.0f, 255.0f) : 0.0f;
        scratch->effect(box, effect, int32_t(level));
    }
    // The effect's edge is cut from the repeat where the image is wide (or
    // high) enough to keep something.
    if (margin > 0 && int64_t(box.right) - box.left + 1 > 2 * int64_t(margin)) {
        box.left += margin;
        box.right -= margin;
    }
    if (margin > 0 && int64_t(box.bottom) - box.top + 1 > 2 * int64_t(margin)) {
        box.top += margin;
        box.bottom -= margin;
    }
    RASTER_FILE *result = nullptr;
    if (!errorPending()) {
        if (session != nullptr)
            session->reportProgress(1.0f);
        makeBoxRaster(scratch, box, mgr, OTYPE_MASK, W_TEXTURE_EFFECT, &result);
    }
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete result;
        delete scratch;
        if (session != nullptr)
            session->endProgressStep();
        return;
    }
    delete scratch;
    // The stores made from the old image no longer match it.
    dropReducedMask();
    dropOfflineStore();
    offlineFactor = -1;
    setRef(1, result);
    if (on_copy) {
        *holder = result;
    } else {
        image->clear();
        delete image;
    }
    if (session != nullptr)
        session->endProgressStep();
}
