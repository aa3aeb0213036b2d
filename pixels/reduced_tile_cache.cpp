// REDUCED_TILE_CACHE: the reduced tiles a zoomed-out display reads.  A tile
// is made by walking the store's tiles under its cell and copying the
// pixels at multiples of the factor; nothing is filtered, so the display
// shows the same pixels as when it samples the store's own tiles.
#include "pixels/reduced_tile_cache.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "foundation/error_slots.h"
#include "kernels/otype.h"
#include "pixels/pix_store.h"
#include "pixels/pix_store_helpers.h"
#include "pixels/tile.h"

namespace {

const char W_REDUCED_SUPPLY[] = "REDUCED_TILE_CACHE::supply( PIX_STORE *, long, BBOX &, deliver )";

int64_t floorDivBy(int64_t a, int64_t b)
{
    const int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// The first multiple of q at or after a.
int64_t roundUpTo(int64_t a, int64_t q) { return -floorDivBy(-a, q) * q; }

// Copies every q-th pixel of every q-th row of one store tile into the
// reduced tile: `box` is the part of the store tile whose samples land in
// the reduced tile, its corners multiples of q.
void copySamples(const TILE_LAYOUT &from, const BBOX &box, int64_t q, char *to, const BBOX &to_box,
                 int64_t to_row_bytes, int64_t bpp)
{
    const int64_t columns = (int64_t(box.right) - box.left) / q + 1;
    for (int64_t y = box.top; y <= box.bottom; y += q) {
        const unsigned char *in = from.data + (y - from.origin_y) * from.row_bytes + (box.left - from.origin_x) * bpp;
        char *out = to + (y - to_box.top) / q * to_row_bytes + (box.left - to_box.left) / q * bpp;
        const int64_t in_step = q * bpp;
        if (bpp == 4) {
            for (int64_t i = 0; i < columns; ++i, in += in_step, out += 4)
                std::memcpy(out, in, 4);
        } else {
            for (int64_t i = 0; i < columns; ++i, in += in_step, out += bpp)
                std::memcpy(out, in, std::size_t(bpp));
        }
    }
}

} // namespace

bool REDUCED_TILE_CACHE::canReduce(PIX_STORE *store, int32_t factor)
{
    return store != nullptr && factor >= 2 && store->isSet() && store->scaleFactor() == 1;
}

void REDUCED_TILE_CACHE::clear()
{
    kept.clear();
    keptBytes = 0;
}

void REDUCED_TILE_CACHE::follow(PIX_STORE *store)
{
    BBOX box;
    store->viewBBox(box);
    Otype type = 0;
    store->viewPixelType(&type);
    uint32_t tile_width = 0, tile_height = 0;
    store->viewTileSize(&tile_width, &tile_height);
    if (store == source && box == sourceBox && type == sourceType && tile_width == sourceTileWidth &&
        tile_height == sourceTileHeight)
        return;
    clear();
    source = store;
    sourceBox = box;
    sourceType = type;
    sourceTileWidth = tile_width;
    sourceTileHeight = tile_height;
    pixelBytes = type > 0 && type < OTYPE_COUNT ? pixBytesPerPixel[type] : 0;
}

BBOX REDUCED_TILE_CACHE::cellBox(int32_t factor, int32_t row, int32_t col) const
{
    const int64_t span = int64_t(REDUCED_TILE_SIDE) * factor;
    const int64_t top = roundUpTo(std::max<int64_t>(row * span, sourceBox.top), factor);
    const int64_t left = roundUpTo(std::max<int64_t>(col * span, sourceBox.left), factor);
    const int64_t bottom = std::min<int64_t>(row * span + span - 1, sourceBox.bottom);
    const int64_t right = std::min<int64_t>(col * span + span - 1, sourceBox.right);
    if (top > bottom || left > right)
        return BBOX();
    return BBOX(int32_t(top), int32_t(left), int32_t(right), int32_t(bottom));
}

bool REDUCED_TILE_CACHE::make(PIX_STORE *store, int32_t factor, ENTRY &entry)
{
    const BBOX &box = entry.box;
    const int64_t q = factor;
    const int64_t columns = (int64_t(box.right) - box.left) / q + 1;
    const int64_t row_bytes = columns * pixelBytes;
    int32_t first_row = 0, first_col = 0, last_row = -1, last_col = -1;
    store->viewTileRange(box, &first_row, &first_col, &last_row, &last_col);
    for (int32_t row = first_row; row <= last_row; ++row)
        for (int32_t col = first_col; col <= last_col; ++col) {
            BBOX tile_box;
            store->viewTileBBox(row, col, tile_box);
            // The samples of the reduced tile that this store tile holds.
            const int64_t top = roundUpTo(std::max(tile_box.top, box.top), q);
            const int64_t left = roundUpTo(std::max(tile_box.left, box.left), q);
            const int64_t bottom = std::min(tile_box.bottom, box.bottom);
            const int64_t right = std::min(tile_box.right, box.right);
            if (top > bottom || left > right)
                continue;
            TILE *tile = nullptr;
            store->viewTile(row, col, &tile);
            if (errorPending() || tile == nullptr) {
                if (tile != nullptr) {
                    NESTED_LEVEL release;
                    store->releaseTile(tile);
                }
                return false;
            }
            TILE_LAYOUT layout;
            tile->viewLayout(&layout);
            const bool fits = layout.data != nullptr && layout.bytes_per_pixel == pixelBytes;
            if (fits)
                copySamples(layout,
                            BBOX(int32_t(top), int32_t(left), int32_t(right - (right - left) % q),
                                 int32_t(bottom - (bottom - top) % q)),
                            q, entry.pixels.data(), box, row_bytes, pixelBytes);
            store->releaseTile(tile);
            if (errorPending())
                return false;
            if (!fits) {
                reportError(ERR_PIX_STORE_GEOMETRY, "store geometry not valid", W_REDUCED_SUPPLY);
                return false;
            }
        }
    ++made;
    return true;
}

void REDUCED_TILE_CACHE::makeRoom(std::size_t incoming)
{
    if (keptBytes + incoming <= budget)
        return;
    // Oldest first, down to three quarters of the budget, so that a walk
    // over a new area does not drop one tile at a time.
    std::vector<std::pair<uint64_t, KEY>> ages;
    ages.reserve(kept.size());
    for (const auto &it : kept)
        if (it.second.used != walk)
            ages.emplace_back(it.second.used, it.first);
    std::sort(ages.begin(), ages.end());
    const std::size_t goal = budget / 4 * 3;
    for (const auto &age : ages) {
        if (keptBytes + incoming <= goal)
            break;
        auto it = kept.find(age.second);
        keptBytes -= it->second.pixels.size();
        kept.erase(it);
    }
}

bool REDUCED_TILE_CACHE::supply(PIX_STORE *store, int32_t factor, const BBOX &box,
                                const std::function<void(TILE *)> &deliver)
{
    CALL_GUARD guard;
    if (!canReduce(store, factor))
        return false;
    follow(store);
    if (errorPending())
        return true;
    if (pixelBytes == 0)
        return false;
    const BBOX area = intersectBoxes(box, sourceBox);
    if (area.isEmpty())
        return true;
    ++walk;
    const int64_t span = int64_t(REDUCED_TILE_SIDE) * factor;
    const int32_t first_row = int32_t(floorDivBy(area.top, span)), last_row = int32_t(floorDivBy(area.bottom, span));
    const int32_t first_col = int32_t(floorDivBy(area.left, span)), last_col = int32_t(floorDivBy(area.right, span));
    for (int32_t row = first_row; row <= last_row; ++row)
        for (int32_t col = first_col; col <= last_col; ++col) {
            const KEY key(factor, row, col);
            auto it = kept.find(key);
            if (it == kept.end()) {
                const BBOX cell = cellBox(factor, row, col);
                if (cell.isEmpty())
                    continue;
                const std::size_t bytes = std::size_t((int64_t(cell.right) - cell.left) / factor + 1) *
                                          std::size_t((int64_t(cell.bottom) - cell.top) / factor + 1) *
                                          std::size_t(pixelBytes);
                makeRoom(bytes);
                ENTRY entry;
                entry.box = cell;
                try {
                    entry.pixels.resize(bytes);
                } catch (const std::bad_alloc &) {
                    reportOutOfMemory(W_REDUCED_SUPPLY);
                    return true;
                }
                if (!make(store, factor, entry))
                    return true;
                keptBytes += bytes;
                it = kept.emplace(key, std::move(entry)).first;
            }
            it->second.used = walk;
            TILE tile(it->second.pixels.data(), it->second.box, Otype(sourceType), row, col, factor);
            deliver(&tile);
            if (errorPending())
                return true;
        }
    // Tiles of an earlier walk larger than the budget go now.
    makeRoom(0);
    return true;
}

void REDUCED_TILE_CACHE::forget(const BBOX &box)
{
    if (box.isEmpty())
        return;
    for (auto it = kept.begin(); it != kept.end();) {
        if (intersectBoxes(it->second.box, box).isEmpty()) {
            ++it;
            continue;
        }
        keptBytes -= it->second.pixels.size();
        it = kept.erase(it);
    }
}
