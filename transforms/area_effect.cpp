#include "transforms/area_effect.h"

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include <emmintrin.h>

#include "foundation/error_slots.h"
#include "foundation/session_services.h"
#include "foundation/worker_pool.h"
#include "kernels/otype.h"
#include "pixels/pix_store.h"
#include "pixels/pix_store_helpers.h"
#include "pixels/pix_store_resample.h"
#include "pixels/tile.h"
#include "pixels/pix_vec.h"
#include "pixels/pix_vec_list.h"

namespace {

const char W_AREA_INIT[] = "AREA_EFFECT::initEffect( PIX_STORE *, Otype )";

// Tiles of one row computed together on the pool.
constexpr int32_t AREA_TILE_GROUP = 32;

int32_t scaledDown(int32_t value, float factor) { return int32_t(float(value) * factor); }

// Rows of the extended box beyond the store repeat its first and last
// rows, then every row repeats its first and last store pixels beyond the
// sides; `clip` is the part inside the store, already in the buffer.
void repeatStoreEdges(const BBOX &extended, const BBOX &clip, unsigned char *buffer, int32_t bytes_per_pixel)
{
    const size_t bpp = size_t(bytes_per_pixel);
    const size_t row_bytes = size_t(extended.right - extended.left + 1) * bpp;
    const int32_t rows = extended.bottom - extended.top + 1;
    const size_t clip_row_bytes = size_t(clip.right - clip.left + 1) * bpp;
    unsigned char *first = buffer + size_t(clip.top - extended.top) * row_bytes +
                           size_t(clip.left - extended.left) * bpp;
    for (int32_t y = extended.top; y < clip.top; ++y)
        std::memcpy(buffer + size_t(y - extended.top) * row_bytes + size_t(clip.left - extended.left) * bpp, first,
                    clip_row_bytes);
    const unsigned char *last = first + size_t(clip.bottom - clip.top) * row_bytes;
    for (int32_t y = clip.bottom + 1; y <= extended.bottom; ++y)
        std::memcpy(buffer + size_t(y - extended.top) * row_bytes + size_t(clip.left - extended.left) * bpp, last,
                    clip_row_bytes);
    const size_t left_pixels = size_t(clip.left - extended.left);
    const size_t right_pixels = size_t(extended.right - clip.right);
    if (left_pixels == 0 && right_pixels == 0)
        return;
    for (int32_t r = 0; r < rows; ++r) {
        unsigned char *row = buffer + size_t(r) * row_bytes;
        const unsigned char *edge_l = row + left_pixels * bpp;
        unsigned char *edge_r = row + left_pixels * bpp + clip_row_bytes - bpp;
        for (size_t i = 0; i < left_pixels; ++i)
            std::memcpy(row + i * bpp, edge_l, bpp);
        for (size_t i = 0; i < right_pixels; ++i)
            std::memcpy(edge_r + (i + 1) * bpp, edge_r, bpp);
    }
}

// The previous level's tiles the boxes on the pool read (full-resolution
// pixels), for the pool's threads to copy from.  A box's neighbourhood
// reaches into the tile columns either side of it and the tile rows above
// and below, so neighbouring boxes read many of the same tiles: each is
// taken from the store once and given back when the last box holding it
// lets go.  Only the calling thread takes and gives back; the pool's
// threads only read the tiles' pixels, which stay as they are while the
// walk writes into the current level.
class SHARED_SOURCES {
public:
    explicit SHARED_SOURCES(PIX_STORE *store) : store(store) {}
    ~SHARED_SOURCES()
    {
        for (auto &entry : entries)
            pixStoreCleanUp([&] { store->releaseTile(entry.second.tile); });
    }
    SHARED_SOURCES(const SHARED_SOURCES &) = delete;
    SHARED_SOURCES &operator=(const SHARED_SOURCES &) = delete;

    // The tiles under box into held, their places into keys; on a failure
    // those taken go back.
    void hold(const BBOX &box, HELD_TILES *held, std::vector<int64_t> *keys)
    {
        CALL_GUARD guard;
        held->tiles.clear();
        keys->clear();
        int32_t firstRow, firstCol, lastRow, lastCol;
        store->viewTileRange(box, &firstRow, &firstCol, &lastRow, &lastCol);
        if (errorPending() || lastRow < firstRow || lastCol < firstCol)
            return;
        try {
            const size_t count = size_t(lastRow - firstRow + 1) * size_t(lastCol - firstCol + 1);
            held->tiles.reserve(count);
            keys->reserve(count);
            for (int32_t r = firstRow; r <= lastRow && !errorPending(); ++r) {
                for (int32_t c = firstCol; c <= lastCol && !errorPending(); ++c) {
                    const int64_t key = int64_t(r) << 32 | int64_t(uint32_t(c));
                    auto found = entries.find(key);
                    if (found == entries.end()) {
                        TILE *tile = nullptr;
                        store->viewPreviousTile(r, c, &tile);
                        if (errorPending() || tile == nullptr)
                            continue;
                        found = entries.emplace(key, ENTRY{tile, 0}).first;
                    }
                    ++found->second.users;
                    held->tiles.push_back(found->second.tile);
                    keys->push_back(key);
                }
            }
        } catch (const std::bad_alloc &) {
            reportOutOfMemory("AREA_EFFECT::walkAreaBoxes( )");
        }
        if (errorPending())
            release(held, keys);
    }

    void release(HELD_TILES *held, std::vector<int64_t> *keys)
    {
        CALL_GUARD guard;
        for (int64_t key : *keys) {
            auto found = entries.find(key);
            if (found == entries.end() || --found->second.users > 0)
                continue;
            TILE *tile = found->second.tile;
            entries.erase(found);
            pixStoreCleanUp([&] { store->releaseTile(tile); });
        }
        held->tiles.clear();
        keys->clear();
    }

private:
    struct ENTRY {
        TILE *tile;
        int32_t users;
    };
    PIX_STORE *store;
    std::unordered_map<int64_t, ENTRY> entries;
};

const unsigned char *tileData(TILE *tile)
{
    TILE_LAYOUT layout;
    tile->viewLayout(&layout);
    return layout.data;
}

} // namespace

namespace {

// How many of the four-byte pixels from `i` on are opaque, four at a time
// (a picture is mostly opaque, and both passes leave those alone).
size_t opaqueFourByteRun(const unsigned char *pixels, size_t i, size_t count)
{
    const __m128i ones = _mm_set1_epi8(char(-1));
    const size_t first = i;
    while (i + 4 <= count) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(pixels + i * 4));
        if ((_mm_movemask_epi8(_mm_cmpeq_epi8(v, ones)) & 0x1111) != 0x1111)
            break;
        i += 4;
    }
    return i - first;
}

// Hands every pixel that is not opaque (alpha first) to `change`.
template <class CHANGE>
void changeTranslucentPixels(unsigned char *pixels, size_t count, int32_t bpp, CHANGE change)
{
    for (size_t i = 0; i < count; ++i) {
        if (bpp == 4) {
            i += opaqueFourByteRun(pixels, i, count);
            if (i >= count)
                break;
        }
        unsigned char *p = pixels + i * size_t(bpp);
        if (p[0] != 255)
            change(p);
    }
}

} // namespace

void straightenPixels(unsigned char *pixels, size_t count, int32_t bpp)
{
    changeTranslucentPixels(pixels, count, bpp, [bpp](unsigned char *p) {
        const int32_t a = p[0];
        if (a == 0)
            return;
        const float f = 255.0f / float(a);
        for (int32_t c = 1; c < bpp; ++c)
            p[c] = uint8_t(std::min(255, int32_t(float(p[c]) * f + 0.5f)));
    });
}

void premultiplyPixels(unsigned char *pixels, size_t count, int32_t bpp)
{
    changeTranslucentPixels(pixels, count, bpp, [bpp](unsigned char *p) {
        const int32_t a = p[0];
        const float f = float(a) * 0.003921569f;
        for (int32_t c = 1; c < bpp; ++c)
            p[c] = uint8_t(std::min(a, int32_t(float(p[c]) * f + 0.5f)));
    });
}

AREA_EFFECT::AREA_EFFECT(const ImplConstr &args) : EFFECT(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    upgradeLevel(AREA_EFFECT_LEVEL_TYPE, AREA_EFFECT_BODY_END, 0);
}

AREA_EFFECT::~AREA_EFFECT() = default;

void AREA_EFFECT::setPixelMatrix(const LONG_POINT &spot, int32_t width, int32_t height)
{
    hotspot = spot;
    windowWidth = width;
    windowHeight = height;
    windowCount = int32_t(int64_t(width) * height);
}

void AREA_EFFECT::initEffect(PIX_STORE *bound, Otype type)
{
    CALL_GUARD guard;
    EFFECT::initEffect(bound, type);
    if (errorPending())
        return;
    if (setupFlag) {
        try {
            wholeTileBuffer.assign(size_t(bytesPerPixel) * size_t(std::max(tileWidth, 0)) *
                                       size_t(std::max(tileHeight, 0)),
                                   0);
        } catch (const std::bad_alloc &) {
            std::vector<unsigned char>().swap(wholeTileBuffer);
            reportOutOfMemory(W_AREA_INIT);
            return;
        }
    }
    tileBox = BBOX(0, 0, tileWidth - 1, tileHeight - 1);
    extendedTileBox = BBOX(0, 0, windowWidth + tileWidth - 2, windowHeight + tileHeight - 2);
    extendedRowBytes = extendedTileBox.right < 0 || extendedTileBox.bottom < 0
                           ? int16_t(0)
                           : int16_t((extendedTileBox.right + 1) * bytesPerPixel);
    tileRowBytes = int16_t(bytesPerPixel * tileWidth);
}

void AREA_EFFECT::endEffect() { std::vector<unsigned char>().swap(wholeTileBuffer); }

void AREA_EFFECT::viewMargin(int16_t *margin_ptr)
{
    const int32_t reach = std::max({hotspot.x + 1, windowWidth - hotspot.x - 1, hotspot.y + 1,
                                    windowHeight - hotspot.y - 1});
    *margin_ptr = int16_t(reach);
}

void AREA_EFFECT::setAttributes(const BBOX &region, const BBOX &, Boolean, Boolean)
{
    BBOX whole;
    if (store != nullptr)
        store->viewBBox(whole);
    BBOX box = overlapOf(region, whole);
    if (!box.isEmpty()) {
        const float f = 1.0f / float(std::max(scaleFactor, 1));
        box = BBOX(scaledDown(box.top, f), scaledDown(box.left, f), scaledDown(box.right, f),
                   scaledDown(box.bottom, f));
    }
    areaBox = box;
    walkTop = box.top;
    walkLeft = box.left;
    const int32_t ext_h = extendedTileBox.bottom - extendedTileBox.top;
    const int32_t ext_w = extendedTileBox.right - extendedTileBox.left;
    extendedTileBox = BBOX(box.top - hotspot.y, box.left - hotspot.x, box.left - hotspot.x + ext_w,
                           box.top - hotspot.y + ext_h);
    tileBox = BBOX(box.top, box.left, box.left + tileWidth - 1, box.top + tileHeight - 1);
    if (box.isEmpty() || tileWidth <= 0 || tileHeight <= 0) {
        tileRowsCovered = 0;
        tileColsCovered = 0;
        return;
    }
    tileRowsCovered = int16_t((box.bottom - box.top) / tileHeight + 1);
    tileColsCovered = int16_t((box.right - box.left) / tileWidth + 1);
}

Boolean AREA_EFFECT::isEquivalent(const EFFECT *) { return TRUE; }

void AREA_EFFECT::_copyTo(EFFECT *other_effect_ptr)
{
    EFFECT::_copyTo(other_effect_ptr);
    if (auto *other = dynamic_cast<AREA_EFFECT *>(other_effect_ptr))
        other->setPixelMatrix(hotspot, windowWidth, windowHeight);
}

BBOX AREA_EFFECT::storedStoreBox() const
{
    BBOX whole;
    if (store == nullptr)
        return whole;
    store->viewBBox(whole);
    if (whole.isEmpty())
        return whole;
    const float f = 1.0f / float(std::max(scaleFactor, 1));
    return BBOX(scaledDown(whole.top, f), scaledDown(whole.left, f), scaledDown(whole.right, f),
                scaledDown(whole.bottom, f));
}

BBOX AREA_EFFECT::fullResolutionBox(const BBOX &stored) const
{
    const int32_t s = std::max(scaleFactor, 1);
    return BBOX(stored.top * s, stored.left * s, (stored.right + 1) * s - 1, (stored.bottom + 1) * s - 1);
}

BBOX AREA_EFFECT::extendedBoxOf(const BBOX &out) const
{
    return BBOX(out.top - hotspot.y, out.left - hotspot.x, out.right + windowWidth - 1 - hotspot.x,
                out.bottom + windowHeight - 1 - hotspot.y);
}

bool AREA_EFFECT::fillExtended(const BBOX &extended, unsigned char *buffer)
{
    const BBOX clip = overlapOf(extended, storedStoreBox());
    if (clip.isEmpty() || store == nullptr)
        return false;
    const size_t bpp = size_t(bytesPerPixel);
    const size_t row_bytes = size_t(extended.right - extended.left + 1) * bpp;
    const size_t clip_row_bytes = size_t(clip.right - clip.left + 1) * bpp;
    unsigned char *first = buffer + size_t(clip.top - extended.top) * row_bytes +
                           size_t(clip.left - extended.left) * bpp;
    if (clip == extended) {
        store->fillPixelBuffer(effectType, fullResolutionBox(clip), reinterpret_cast<char *>(buffer), FALSE);
    } else {
        std::vector<unsigned char> part(clip_row_bytes * size_t(clip.bottom - clip.top + 1));
        store->fillPixelBuffer(effectType, fullResolutionBox(clip), reinterpret_cast<char *>(part.data()), FALSE);
        for (int32_t y = clip.top; y <= clip.bottom; ++y)
            std::memcpy(first + size_t(y - clip.top) * row_bytes, part.data() + size_t(y - clip.top) * clip_row_bytes,
                        clip_row_bytes);
    }
    if (errorPending())
        return false;
    repeatStoreEdges(extended, clip, buffer, bytesPerPixel);
    return true;
}

void AREA_EFFECT::walkAreaTiles(bool parallel, const TILE_STEP &step, const char *where)
{
    CALL_GUARD guard;
    if (store == nullptr || areaBox.isEmpty() || tileWidth <= 0 || tileHeight <= 0)
        return;
    // On the worker pool a box of one small tile is less work than handing
    // it to a thread and back (and its neighbourhood is held by the calling
    // thread, tile by tile): the boxes are then runs of tiles down a tile
    // column, whose pages each take their own rows of the output.
    const int32_t run = parallel && workerCount() > 1 ? POOL_RUN_TILES : 1;
    std::vector<BBOX> boxes;
    try {
        boxes.reserve(size_t(std::max<int32_t>(tileRowsCovered, 0)) * size_t(std::max<int32_t>(tileColsCovered, 0)));
        for (int32_t r = 0; r < tileRowsCovered; r += run)
            for (int32_t c = 0; c < tileColsCovered; ++c) {
                const int32_t top = walkTop + r * tileHeight;
                const int32_t left = walkLeft + c * tileWidth;
                const int32_t rows = std::min<int32_t>(run, tileRowsCovered - r);
                boxes.push_back(
                    overlapOf(BBOX(top, left, left + tileWidth - 1, top + rows * tileHeight - 1), areaBox));
            }
    } catch (const std::bad_alloc &) {
        reportOutOfMemory(where);
        return;
    }
    walkAreaBoxes(boxes, parallel, step, where);
}

void AREA_EFFECT::walkAreaBoxes(const std::vector<BBOX> &boxes, bool parallel, const TILE_STEP &step,
                                const char *where)
{
    CALL_GUARD guard;
    if (store == nullptr || boxes.empty())
        return;
    SESSION_SERVICES *session = SESSION_SERVICES::current();
    if (session != nullptr)
        session->beginProgressStep();
    if (!errorPending()) {
        if (parallel && boxesOnPool(boxes))
            walkBoxesOnPool(boxes, step);
        else if (!errorPending())
            walkBoxesInGroups(boxes, parallel, step, where);
    }
    if (session != nullptr) {
        NESTED_LEVEL closing;
        session->endProgressStep();
    }
}

bool AREA_EFFECT::boxesOnPool(const std::vector<BBOX> &boxes)
{
    CALL_GUARD guard;
    if (!writesStraightIntoStore() || effectType != storeType || storeType <= 0 || storeType >= OTYPE_COUNT ||
        scaleFactor > 1 || pixBytesPerPixel[storeType] != bytesPerPixel)
        return false;
    // A store whose previous level is the page being edited would have
    // later boxes read earlier boxes' results: those keep the walk in
    // groups, which reads each group before writing it.
    int32_t row = 0, col = 0, lastRow = 0, lastCol = 0;
    store->viewTileRange(fullResolutionBox(boxes.front()), &row, &col, &lastRow, &lastCol);
    TILE *before = nullptr;
    TILE *edited = nullptr;
    store->viewPreviousTile(row, col, &before);
    if (!errorPending())
        store->editTile(row, col, &edited);
    const bool distinct = !errorPending() && tileData(before) != tileData(edited);
    {
        NESTED_LEVEL cleanup;
        if (edited != nullptr)
            store->releaseTile(edited);
        if (before != nullptr)
            store->releaseTile(before);
    }
    return distinct;
}

namespace {

// Whether the held tiles are the box cut into whole pages: each as wide
// as the box, its rows packed as a step's output is (full-resolution
// pixels), one under the other from the box's top to its bottom.  A step
// may then write each page's rows there instead of into a buffer copied
// in afterwards.
bool tilesStackedInBox(const HELD_TILES &held, const BBOX &box)
{
    if (held.tiles.empty())
        return false;
    const int32_t cols = box.right - box.left + 1;
    int64_t next = box.top;
    for (TILE *tile : held.tiles) {
        TILE_LAYOUT layout;
        tile->viewLayout(&layout);
        if (layout.data == nullptr || layout.origin_x != box.left || layout.width != cols || layout.origin_y != next ||
            int64_t(layout.row_bytes) != int64_t(cols) * layout.bytes_per_pixel)
            return false;
        next += layout.height;
    }
    return next == int64_t(box.bottom) + 1;
}

} // namespace

void AREA_EFFECT::walkBoxesOnPool(const std::vector<BBOX> &boxes, const TILE_STEP &step)
{
    CALL_GUARD guard;
    const BBOX whole = storedStoreBox();
    const size_t bpp = size_t(bytesPerPixel);
    auto pixelsOf = [](const BBOX &b) { return size_t(b.right - b.left + 1) * size_t(b.bottom - b.top + 1); };
    size_t extMost = 0, outMost = 0;
    for (const BBOX &b : boxes) {
        extMost = std::max(extMost, pixelsOf(extendedBoxOf(b)) * bpp);
        outMost = std::max(outMost, pixelsOf(b) * bpp);
    }
    const int32_t count = int32_t(boxes.size());
    // One set of pixel buffers for each thread that computes (within the
    // pipeline's memory budget).  When every thread has its set, the
    // calling thread holds the tiles of several times as many boxes ahead:
    // it writes boxes back in order, and with only two boxes a thread held
    // ahead, one slow box left the other threads waiting for tiles.  Held
    // tiles are the store's own pages, not copies.  The pipeline computes
    // at no more places than these buffers, whatever the thread count is
    // by the time it starts.
    const int32_t places = bandsInFlight(count, extMost + outMost);
    const int32_t group = places >= workerCount() ? std::min(count, HELD_BOXES_PER_THREAD * places) : places;
    std::vector<HELD_TILES> sources, targets;
    std::vector<std::vector<int64_t>> sourceKeys;
    std::vector<HEAP_BUFFER> extPixels, outPixels;
    SHARED_SOURCES shared(store);
    try {
        sources.resize(2 * size_t(group));
        sourceKeys.resize(2 * size_t(group));
        targets.resize(2 * size_t(group));
        extPixels.resize(size_t(places));
        outPixels.resize(size_t(places));
    } catch (const std::bad_alloc &) {
        reportOutOfMemory("AREA_EFFECT::walkAreaBoxes( )");
        return;
    }
    for (int32_t p = 0; p < places; ++p) {
        if (!extPixels[size_t(p)].take(extMost) || !outPixels[size_t(p)].take(outMost)) {
            reportOutOfMemory("AREA_EFFECT::walkAreaBoxes( )");
            return;
        }
    }
    SESSION_SERVICES *session = SESSION_SERVICES::current();
    // Unless a step may write nothing, the output pages wholly inside a box
    // come without their earlier bytes: every box's whole output is copied
    // in, and a box read before a failure is computed all the same, as a
    // walk in box order would have left it.
    const TILE_HOLD outputHold = stepsMayWriteNothing ? TILE_HOLD::EDIT : TILE_HOLD::REPLACE;
    BAND_STEPS steps;
    steps.read = [&](int32_t b, int32_t slot) {
        if (session != nullptr)
            session->reportProgressCount(b + 1, count);
        if (errorPending())
            return;
        const BBOX clip = overlapOf(extendedBoxOf(boxes[size_t(b)]), whole);
        if (clip.isEmpty())
            return;
        shared.hold(fullResolutionBox(clip), &sources[size_t(slot)], &sourceKeys[size_t(slot)]);
        if (!errorPending())
            holdTiles(store, fullResolutionBox(boxes[size_t(b)]), outputHold, &targets[size_t(slot)]);
        // Output pages taken before a refusal are computed all the same.
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            steps.discard(b, slot);
        }
    };
    auto computeBox = [&](int32_t b, int32_t slot, unsigned char *e, unsigned char *buffer) {
        const HELD_TILES &from = sources[size_t(slot)];
        if (from.tiles.empty())
            return;
        // The step over part of the box: its neighbourhood copied out of
        // the held tiles, the store's edges repeated.
        const auto stepOver = [&](const BBOX &part, unsigned char *into) {
            const BBOX ext = extendedBoxOf(part);
            copyHeldTiles(from, fullResolutionBox(ext), e, false);
            repeatStoreEdges(ext, overlapOf(ext, whole), e, bytesPerPixel);
            return step(e, int32_t(size_t(ext.right - ext.left + 1) * bpp), into, part);
        };
        const BBOX &out = boxes[size_t(b)];
        const HELD_TILES &targetTiles = targets[size_t(slot)];
        if (!tilesStackedInBox(targetTiles, fullResolutionBox(out))) {
            if (stepOver(out, buffer))
                copyHeldTiles(targetTiles, fullResolutionBox(out), buffer, true);
            return;
        }
        // Page by page, each with a neighbourhood of its own, since a step
        // may change its neighbourhood's pixels in place (the walk on the
        // pool is at full scale, so the pages' boxes are the step's).
        for (TILE *tile : targetTiles.tiles) {
            TILE_LAYOUT layout;
            tile->viewLayout(&layout);
            stepOver(BBOX(layout.origin_y, out.left, out.right, layout.origin_y + layout.height - 1), layout.data);
        }
    };
    steps.compute = [&](int32_t b, int32_t slot, int32_t place) {
        computeBox(b, slot, extPixels[size_t(place)].data(), outPixels[size_t(place)].data());
    };
    steps.write = [&](int32_t, int32_t slot) {
        shared.release(&sources[size_t(slot)], &sourceKeys[size_t(slot)]);
        releaseTiles(store, &targets[size_t(slot)]);
    };
    steps.discard = [&](int32_t b, int32_t slot) {
        if (outputHold == TILE_HOLD::REPLACE && !targets[size_t(slot)].tiles.empty()) {
            try {
                std::vector<unsigned char> e(extMost), o(outMost);
                computeBox(b, slot, e.data(), o.data());
            } catch (const std::bad_alloc &) {
                reportOutOfMemory("AREA_EFFECT::walkAreaBoxes( )");
            }
        }
        steps.write(b, slot);
    };
    runBandPipeline(count, group, steps, places);
}

void AREA_EFFECT::walkBoxesInGroups(const std::vector<BBOX> &boxes, bool parallel, const TILE_STEP &step,
                                    const char *where)
{
    CALL_GUARD guard;
    struct AREA_TILE {
        BBOX out;
        BBOX ext;
        std::vector<unsigned char> extPixels;
        std::vector<unsigned char> outPixels;
        bool filled = false;
        bool wrote = false;
    };
    SESSION_SERVICES *session = SESSION_SERVICES::current();
    const int32_t total = int32_t(boxes.size());
    const size_t bpp = size_t(bytesPerPixel);
    // A group's buffers stay within about 64 MB.
    size_t most = 1;
    for (const BBOX &b : boxes) {
        const BBOX e = extendedBoxOf(b);
        most = std::max(most, (size_t(e.right - e.left + 1) * size_t(e.bottom - e.top + 1) +
                               size_t(b.right - b.left + 1) * size_t(b.bottom - b.top + 1)) *
                                  bpp);
    }
    const int32_t per_group = int32_t(std::clamp<size_t>((size_t(64) << 20) / most, 1, AREA_TILE_GROUP));
    for (int32_t first = 0; first < total && !errorPending(); first += per_group) {
        const int32_t n = std::min(per_group, total - first);
        std::vector<AREA_TILE> tiles(static_cast<size_t>(n));
        // Fetch (calling thread): each box's neighbourhood.
        for (int32_t i = 0; i < n && !errorPending(); ++i) {
            AREA_TILE &t = tiles[size_t(i)];
            t.out = boxes[size_t(first + i)];
            if (session != nullptr)
                session->reportProgressCount(first + i + 1, total);
            if (t.out.isEmpty())
                continue;
            t.ext = extendedBoxOf(t.out);
            try {
                t.extPixels.assign(size_t(t.ext.right - t.ext.left + 1) * size_t(t.ext.bottom - t.ext.top + 1) * bpp,
                                   0);
                t.outPixels.assign(size_t(t.out.right - t.out.left + 1) * size_t(t.out.bottom - t.out.top + 1) * bpp,
                                   0);
            } catch (const std::bad_alloc &) {
                reportOutOfMemory(where);
                break;
            }
            t.filled = fillExtended(t.ext, t.extPixels.data());
        }
        if (errorPending())
            break;
        // Compute (pool or calling thread): pixels only.
        auto compute = [&](int32_t i) {
            AREA_TILE &t = tiles[size_t(i)];
            if (!t.filled)
                return;
            t.wrote = step(t.extPixels.data(), int32_t(size_t(t.ext.right - t.ext.left + 1) * bpp),
                           t.outPixels.data(), t.out);
        };
        if (parallel)
            parallelFor(n, compute);
        else
            for (int32_t i = 0; i < n && !errorPending(); ++i)
                compute(i);
        // Write (calling thread), in box order.
        for (int32_t i = 0; i < n && !errorPending(); ++i) {
            AREA_TILE &t = tiles[size_t(i)];
            if (t.wrote)
                _writePixels(reinterpret_cast<char *>(t.outPixels.data()), fullResolutionBox(t.out),
                             PIX_STORE_REPLACE_PIXELS);
        }
    }
}

void AREA_EFFECT::walkRuns(PIX_VEC_LIST *list, const RUN_PIXEL &pixel, const char *where)
{
    CALL_GUARD guard;
    if (list == nullptr || store == nullptr) {
        reportInvalidInvocation(where);
        return;
    }
    const int32_t s = std::max(scaleFactor, 1);
    const BBOX whole = storedStoreBox();
    const size_t bpp = size_t(bytesPerPixel);
    std::vector<unsigned char> ext;
    std::vector<unsigned char> out(bpp);
    PIX_VEC *vec = nullptr;
    Boolean found = FALSE;
    for (list->viewFirstVec(&vec, &found); found && !errorPending(); list->viewNextVec(&vec, &found)) {
        const Otype kind = vec->viewKind();
        const int32_t count = vec->viewCount();
        if (kind < PIX_VEC::SINGLE_PIXEL || kind > PIX_VEC::OWNED_COLUMN ||
            (count > 1 && kind < PIX_VEC::ROW)) {
            reportError(ERR_UNKNOWN_PIX_VEC, "Unknown pix_vec type", where);
            return;
        }
        if (count <= 0)
            continue;
        const bool column = kind >= PIX_VEC::COLUMN;
        const int32_t x = vec->viewX() / s;
        const int32_t y = vec->viewY() / s;
        const BBOX run = column ? BBOX(y, x, x, y + count - 1) : BBOX(y, x, x + count - 1, y);
        const BBOX box = extendedBoxOf(run);
        const int32_t row_bytes = int32_t(size_t(box.right - box.left + 1) * bpp);
        ext.assign(size_t(row_bytes) * size_t(box.bottom - box.top + 1), 0);
        if (!fillExtended(box, ext.data()))
            continue;
        const size_t hot = size_t(hotspot.y) * size_t(row_bytes) + size_t(hotspot.x) * bpp;
        for (int32_t k = 0; k < count && !errorPending(); ++k) {
            const int32_t px = column ? x : x + k;
            const int32_t py = column ? y + k : y;
            const unsigned char *window = ext.data() + (column ? size_t(k) * size_t(row_bytes) : size_t(k) * bpp);
            const bool inside = px - hotspot.x >= whole.left && px + windowWidth - 1 - hotspot.x <= whole.right &&
                                py - hotspot.y >= whole.top && py + windowHeight - 1 - hotspot.y <= whole.bottom;
            if (!kernelOption2 && !inside)
                std::memcpy(out.data(), window + hot, bpp);
            else
                pixel(window, row_bytes, out.data());
            vec->convertPixelFrom(k, effectType, out.data());
        }
    }
}

float windowScaleFactor(float x_factor, float y_factor)
{
    const double f = std::sqrt(std::fabs(double(x_factor) * double(y_factor)));
    return std::isfinite(f) ? float(f) : 1.0f;
}
