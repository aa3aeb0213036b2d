// REDUCED_TILE_CACHE: the reduced tiles a zoomed-out display reads.  A tile
// is made by walking the store's tiles under its cell and copying the
// pixels at multiples of the factor; nothing is filtered, so the display
// shows the same pixels as when it samples the store's own tiles.
#include "pixels/reduced_tile_cache.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "foundation/error_slots.h"
#include "foundation/worker_pool.h"
#include "kernels/otype.h"
#include "pixels/pix_store.h"
#include "pixels/pix_store_helpers.h"
#include "pixels/tile.h"

namespace {

// Names the call in error reports. startEntry and buildPending report with it as well, so an error
// met while making a queued tile carries supply's name.
const char W_REDUCED_SUPPLY[] = "REDUCED_TILE_CACHE::supply( PIX_STORE *, long, BBOX &, deliver )";

// Division rounded towards minus infinity, where the language's own rounds towards zero. With b =
// 128, a = -1 gives quotient 0 and remainder -1; the signs differ, so the answer is -1 and the
// coordinate falls in cell -1 and not in cell 0.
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
    // Both corners are multiples of q, so the division is exact and the 1 counts the left edge: q
    // = 4 with box 8..16 gives the three samples 8, 12 and 16.
    const int64_t columns = (int64_t(box.right) - box.left) / q + 1;
    for (int64_t y = box.top; y <= box.bottom; y += q) {
        // The store tile is addressed in picture coordinates less its own origin. The reduced tile
        // divides the distance from its corner by q, which is exact because that corner is a
        // multiple of q too.
        const unsigned char *in = from.data + (y - from.origin_y) * from.row_bytes + (box.left - from.origin_x) * bpp;
        char *out = to + (y - to_box.top) / q * to_row_bytes + (box.left - to_box.left) / q * bpp;
        const int64_t in_step = q * bpp;
        // The constant length lets the compiler turn each copy into a plain four-byte move; the
        // general branch gives the same bytes.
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

// Leaves the source fields and the counters walk and made as they are, so a cleared cache still
// follows the same store and made goes on counting.
void REDUCED_TILE_CACHE::clear()
{
    kept.clear();
    pending.clear();
    dropped.clear();
    keptBytes = 0;
}

// Compares the store's address, box, pixel type and tile size with those remembered. A change of
// pixel values alone is not noticed here; that is what forget is for.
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
    // Everything held, the queue included, was laid out against the old box and pixel size, so it
    // goes before the new geometry is taken over.
    clear();
    source = store;
    sourceBox = box;
    sourceType = type;
    sourceTileWidth = tile_width;
    sourceTileHeight = tile_height;
    // A type outside the table gives 0, which supply answers with false and buildPending by
    // dropping its queue. Later divisions and sizes rely on those two tests for a value above 0.
    pixelBytes = type > 0 && type < OTYPE_COUNT ? pixBytesPerPixel[type] : 0;
}

BBOX REDUCED_TILE_CACHE::cellBox(int32_t factor, int32_t row, int32_t col) const
{
    // With factor 4 a cell spans 512 picture pixels. For cell row 0 of a store whose top is 3, the
    // top becomes max(0, 3) = 3, rounded up to 4, the first row the display samples.
    const int64_t span = int64_t(REDUCED_TILE_SIDE) * factor;
    const int64_t top = roundUpTo(std::max<int64_t>(row * span, sourceBox.top), factor);
    const int64_t left = roundUpTo(std::max<int64_t>(col * span, sourceBox.left), factor);
    // The far edges are cut by the store but not rounded down to a multiple. Sizes are therefore
    // counted as (right - left) / factor + 1, which ignores the remainder.
    const int64_t bottom = std::min<int64_t>(row * span + span - 1, sourceBox.bottom);
    const int64_t right = std::min<int64_t>(col * span + span - 1, sourceBox.right);
    // The store can reach into a cell without holding a sample: rows 1 to 3 at factor 4 give top 4
    // and bottom 3, so no tile exists there.
    if (top > bottom || left > right)
        return BBOX();
    return BBOX(int32_t(top), int32_t(left), int32_t(right), int32_t(bottom));
}

// Needs an entry from startEntry, with its box set and its pixels allocated. After false the
// pixels may be partly filled, so the callers let the entry go without keeping it.
bool REDUCED_TILE_CACHE::make(PIX_STORE *store, int32_t factor, ENTRY &entry)
{
    const BBOX &box = entry.box;
    const int64_t q = factor;
    const int64_t columns = (int64_t(box.right) - box.left) / q + 1;
    const int64_t row_bytes = columns * pixelBytes;
    // The last indices start below the first, so the loops do nothing if the store leaves the
    // range unset.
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
            // A store tile can lie between two samples, as columns 1 to 3 do at factor 4; it is
            // passed over without being fetched.
            if (top > bottom || left > right)
                continue;
            TILE *tile = nullptr;
            store->viewTile(row, col, &tile);
            // A tile that came together with an error is still released, so that the fetch does
            // not leave it held.
            if (errorPending() || tile == nullptr) {
                if (tile != nullptr) {
                    NESTED_LEVEL release;
                    store->releaseTile(tile);
                }
                return false;
            }
            TILE_LAYOUT layout;
            tile->viewLayout(&layout);
            // Worked out while the tile is held. The tile is then released whatever the answer,
            // and a bad layout is reported only after that.
            const bool fits = layout.data != nullptr && layout.bytes_per_pixel == pixelBytes;
            // The far corners are pulled back to the last sample: left 8, right 17 and factor 4
            // give 17 - 1 = 16, as copySamples needs.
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
    // keptBytes must equal the summed pixel sizes of the kept entries; whoever adds or erases an
    // entry adjusts it in the same step.
    if (keptBytes + incoming <= budget)
        return;
    // Oldest first, down to three quarters of the budget, so that a walk
    // over a new area does not drop one tile at a time.
    std::vector<std::pair<uint64_t, KEY>> ages;
    ages.reserve(kept.size());
    // Tiles used in the current walk are not candidates, so one walk cannot push out its own
    // tiles. The price is that a walk needing more than the budget exceeds it until a later walk
    // begins.
    for (const auto &it : kept)
        if (it.second.used != walk)
            ages.emplace_back(it.second.used, it.first);
    // Pairs sort by walk number first and by key among equals, so the order of dropping is fixed.
    std::sort(ages.begin(), ages.end());
    // The default budget of 64 MiB gives a goal of 48 MiB. Dividing first keeps the product from
    // overflowing for a very large budget.
    const std::size_t goal = budget / 4 * 3;
    for (const auto &age : ages) {
        if (keptBytes + incoming <= goal)
            break;
        auto it = kept.find(age.second);
        keptBytes -= it->second.pixels.size();
        kept.erase(it);
    }
}

// False means the caller has to draw by other means. True also covers an empty meeting with the
// store and a walk cut short by an error, so the caller must look at the pending error as well.
bool REDUCED_TILE_CACHE::supply(PIX_STORE *store, int32_t factor, const BBOX &box,
                                const std::function<void(TILE *)> &deliver, const std::function<void()> &missing)
{
    CALL_GUARD guard;
    if (!canReduce(store, factor))
        return false;
    // Has to come before sourceBox and pixelBytes are read, since it brings both up to date with
    // this store.
    follow(store);
    if (errorPending())
        return true;
    if (pixelBytes == 0)
        return false;
    const BBOX area = intersectBoxes(box, sourceBox);
    if (area.isEmpty())
        return true;
    // A new number makes the tiles of earlier walks candidates for makeRoom again; those used from
    // here on are stamped with it.
    ++walk;
    const int64_t span = int64_t(REDUCED_TILE_SIDE) * factor;
    // With factor 2 the span is 256, so an area from row -10 to row 300 covers cell rows -1 to 1.
    const int32_t first_row = int32_t(floorDivBy(area.top, span)), last_row = int32_t(floorDivBy(area.bottom, span));
    const int32_t first_col = int32_t(floorDivBy(area.left, span)), last_col = int32_t(floorDivBy(area.right, span));
    // When it answers false it has delivered, made and queued nothing, so the plain walk below
    // starts from an untouched state.
    if (deferred && supplyDeferred(store, factor, first_row, last_row, first_col, last_col, deliver, missing))
        return true;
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
                // Room is made before the entry joins the map, so the new tile cannot be chosen
                // for dropping.
                makeRoom(bytes);
                ENTRY entry;
                if (!startEntry(factor, cell, entry))
                    return true;
                if (!make(store, factor, entry))
                    return true;
                keptBytes += bytes;
                // The fresh tile already shows the edit, so the key no longer needs its mark.
                dropped.erase(key);
                it = kept.emplace(key, std::move(entry)).first;
            }
            // Stamped before later cells are made, whose makeRoom would otherwise be free to drop
            // this tile.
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

// The queue needs no change: a queued cell has not been read yet and will be made from the store
// as it then stands.
void REDUCED_TILE_CACHE::forget(const BBOX &box)
{
    if (box.isEmpty())
        return;
    for (auto it = kept.begin(); it != kept.end();) {
        // The test uses the whole picture box of the tile, so a change that falls between samples,
        // such as pixel (1, 1) at factor 4, drops it too.
        if (intersectBoxes(it->second.box, box).isEmpty()) {
            ++it;
            continue;
        }
        keptBytes -= it->second.pixels.size();
        // Past the limit a tile is still dropped but not marked, so supplyDeferred treats it as
        // any absent tile and may queue it.
        if (deferred && dropped.size() < MOST_DROPPED)
            dropped.insert(it->first);
        it = kept.erase(it);
    }
}

bool REDUCED_TILE_CACHE::startEntry(int32_t factor, const BBOX &cell, ENTRY &entry)
{
    // Must give the same size as the sum in supply, which adds its own figure to keptBytes, while
    // forget and makeRoom subtract the vector's size. A cell has at most 128 samples a side, so at
    // 4 bytes a pixel it takes at most 65536 bytes.
    const std::size_t bytes = std::size_t((int64_t(cell.right) - cell.left) / factor + 1) *
                              std::size_t((int64_t(cell.bottom) - cell.top) / factor + 1) * std::size_t(pixelBytes);
    entry.box = cell;
    try {
        entry.pixels.resize(bytes);
    } catch (const std::bad_alloc &) {
        reportOutOfMemory(W_REDUCED_SUPPLY);
        return false;
    }
    return true;
}

bool REDUCED_TILE_CACHE::supplyDeferred(PIX_STORE *store, int32_t factor, int32_t first_row, int32_t last_row, int32_t first_col,
                                        int32_t last_col, const std::function<void(TILE *)> &deliver,
                                        const std::function<void()> &missing)
{
    // Sorts the missing cells in two: those forget marked are made in this call, the others are
    // queued. Only the second kind counts towards the limit.
    std::vector<KEY> absent, changed;
    std::vector<BBOX> absent_boxes;
    for (int32_t row = first_row; row <= last_row; ++row)
        for (int32_t col = first_col; col <= last_col; ++col) {
            const KEY key(factor, row, col);
            if (kept.count(key) != 0)
                continue;
            const BBOX cell = cellBox(factor, row, col);
            if (cell.isEmpty())
                continue;
            if (dropped.count(key) != 0) {
                changed.push_back(key);
                continue;
            }
            absent.push_back(key);
            absent_boxes.push_back(cell);
        }
    // A few are made at once, as without deferring; so are those an edit
    // dropped, which must show the edit now.
    if (absent.size() <= std::size_t(DEFERRED_MAKE_CELLS))
        return false;
    for (const KEY &key : changed) {
        const int32_t q = std::get<0>(key);
        const BBOX cell = cellBox(q, std::get<1>(key), std::get<2>(key));
        ENTRY entry;
        if (!startEntry(q, cell, entry))
            return true;
        makeRoom(entry.pixels.size());
        if (!make(store, q, entry))
            return true;
        keptBytes += entry.pixels.size();
        kept.emplace(key, std::move(entry));
        dropped.erase(key);
    }
    // This call's cells first, then those queued before that are still
    // wanted, no more than the budget could keep.
    std::vector<KEY> queue = absent;
    for (const KEY &key : pending)
        if (std::find(absent.begin(), absent.end(), key) == absent.end())
            queue.push_back(key);
    // At 4 bytes a pixel the default budget holds 67108864 / 65536 = 1024 full tiles. This call's
    // cells all stay queued even when they are more than that. pixelBytes is above 0 here because
    // supply has tested it.
    const std::size_t most =
        std::max<std::size_t>(budget / (std::size_t(REDUCED_TILE_SIDE) * REDUCED_TILE_SIDE * std::size_t(pixelBytes)),
                              absent.size());
    if (queue.size() > most)
        queue.resize(most);
    pending.swap(queue);
    if (missing) {
        missing();
        if (errorPending())
            return true;
    }
    deliverStandIns(factor, absent_boxes, deliver);
    if (errorPending())
        return true;
    for (int32_t row = first_row; row <= last_row; ++row)
        for (int32_t col = first_col; col <= last_col; ++col) {
            auto it = kept.find(KEY(factor, row, col));
            if (it == kept.end())
                continue;
            it->second.used = walk;
            TILE tile(it->second.pixels.data(), it->second.box, Otype(sourceType), row, col, factor);
            deliver(&tile);
            if (errorPending())
                return true;
        }
    return true;
}

// `deliver` must not cause kept tiles to be dropped: the iterators gathered here are used between
// its calls.
void REDUCED_TILE_CACHE::deliverStandIns(int32_t factor, const std::vector<BBOX> &boxes,
                                         const std::function<void(TILE *)> &deliver)
{
    std::vector<std::map<KEY, ENTRY>::iterator> found;
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        if (std::get<0>(it->first) == factor)
            continue;
        for (const BBOX &box : boxes)
            if (!intersectBoxes(it->second.box, box).isEmpty()) {
                found.push_back(it);
                // One meeting box is enough; going on would deliver the same tile several times.
                break;
            }
    }
    // Finer tiles, drawn last, win where they are.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto &a, const auto &b) { return std::get<0>(a->first) > std::get<0>(b->first); });
    for (auto it : found) {
        // Stamped like the exact tiles, so that making queued tiles for this walk does not drop
        // what is standing in for them.
        it->second.used = walk;
        TILE tile(it->second.pixels.data(), it->second.box, Otype(sourceType), std::get<1>(it->first),
                  std::get<2>(it->first), std::get<0>(it->first));
        deliver(&tile);
        if (errorPending())
            return;
    }
}

std::size_t REDUCED_TILE_CACHE::buildPending(PIX_STORE *store, int32_t cells,
                                             const std::function<void(const BBOX &)> &done)
{
    CALL_GUARD guard;
    if (pending.empty())
        return 0;
    // Queued for another store, or one that changed since: nothing to make.
    if (store == nullptr || store != source || !canReduce(store, 2)) {
        pending.clear();
        return 0;
    }
    // If the geometry changed, this empties the queue through clear, and the rest of the call
    // finds nothing to do.
    follow(store);
    if (errorPending() || pixelBytes == 0) {
        pending.clear();
        return 0;
    }
    // first_piece and end_piece bound a half-open range of `pieces`. They are indices because that
    // vector moves its elements as it grows.
    struct JOB {
        KEY key;
        ENTRY entry;
        std::size_t first_piece = 0, end_piece = 0;
    };
    std::vector<JOB> jobs;
    std::size_t taken = 0;
    while (taken < pending.size() && int32_t(jobs.size()) < cells) {
        const KEY key = pending[taken++];
        // supply can make a queued cell without taking it out of the queue, so it is passed over
        // here and does not count towards `cells`.
        if (kept.count(key) != 0)
            continue;
        const int32_t factor = std::get<0>(key);
        const BBOX cell = cellBox(factor, std::get<1>(key), std::get<2>(key));
        if (cell.isEmpty())
            continue;
        jobs.emplace_back();
        jobs.back().key = key;
        // The cells taken so far leave the queue although none was made, so the next call does not
        // run into the same allocation first.
        if (!startEntry(factor, cell, jobs.back().entry)) {
            pending.erase(pending.begin(), pending.begin() + std::ptrdiff_t(taken));
            return pending.size();
        }
    }
    pending.erase(pending.begin(), pending.begin() + std::ptrdiff_t(taken));
    // The store's tiles under the cells, fetched and held here: the pool's
    // threads read their pixels, never the store.
    struct PIECE {
        TILE *tile;
        TILE_LAYOUT layout;
        BBOX samples;
    };
    std::vector<PIECE> pieces;
    bool fetched = true;
    for (JOB &job : jobs) {
        job.first_piece = pieces.size();
        const BBOX &box = job.entry.box;
        const int64_t q = std::get<0>(job.key);
        int32_t first_row = 0, first_col = 0, last_row = -1, last_col = -1;
        store->viewTileRange(box, &first_row, &first_col, &last_row, &last_col);
        for (int32_t row = first_row; row <= last_row && fetched; ++row)
            for (int32_t col = first_col; col <= last_col && fetched; ++col) {
                BBOX tile_box;
                store->viewTileBBox(row, col, tile_box);
                const int64_t top = roundUpTo(std::max(tile_box.top, box.top), q);
                const int64_t left = roundUpTo(std::max(tile_box.left, box.left), q);
                const int64_t bottom = std::min(tile_box.bottom, box.bottom);
                const int64_t right = std::min(tile_box.right, box.right);
                if (top > bottom || left > right)
                    continue;
                TILE *tile = nullptr;
                store->viewTile(row, col, &tile);
                // Recorded before the error test, so that the loop of releases below gives back
                // this tile too.
                if (tile != nullptr) {
                    PIECE piece{tile, TILE_LAYOUT(),
                                BBOX(int32_t(top), int32_t(left), int32_t(right - (right - left) % q),
                                     int32_t(bottom - (bottom - top) % q))};
                    tile->viewLayout(&piece.layout);
                    pieces.push_back(piece);
                }
                if (errorPending() || tile == nullptr) {
                    fetched = false;
                } else if (pieces.back().layout.data == nullptr || pieces.back().layout.bytes_per_pixel != pixelBytes) {
                    reportError(ERR_PIX_STORE_GEOMETRY, "store geometry not valid", W_REDUCED_SUPPLY);
                    fetched = false;
                }
            }
        job.end_piece = pieces.size();
        if (!fetched)
            break;
    }
    // Each index writes only its own job's pixels and the pieces are only read, so the threads
    // need no lock. The tiles must stay held until this call is over, because the layouts point
    // into them.
    if (fetched)
        parallelFor(int32_t(jobs.size()), [&](int32_t index) {
            JOB &job = jobs[std::size_t(index)];
            const int64_t q = std::get<0>(job.key);
            const int64_t row_bytes = ((int64_t(job.entry.box.right) - job.entry.box.left) / q + 1) * pixelBytes;
            for (std::size_t k = job.first_piece; k < job.end_piece; ++k)
                copySamples(pieces[k].layout, pieces[k].samples, q, job.entry.pixels.data(), job.entry.box, row_bytes,
                            pixelBytes);
        });
    for (const PIECE &piece : pieces) {
        if (errorPending()) {
            NESTED_LEVEL release;
            store->releaseTile(piece.tile);
        } else {
            store->releaseTile(piece.tile);
        }
    }
    // The finished jobs are discarded and not put back in the queue.
    if (!fetched || errorPending())
        return pending.size();
    std::vector<BBOX> boxes;
    boxes.reserve(jobs.size());
    for (JOB &job : jobs) {
        const std::size_t bytes = job.entry.pixels.size();
        makeRoom(bytes);
        // walk is not advanced here, so the tiles of one batch spare each other and those of the
        // latest redraw when makeRoom looks for room.
        job.entry.used = walk;
        boxes.push_back(job.entry.box);
        keptBytes += bytes;
        dropped.erase(job.key);
        kept.emplace(job.key, std::move(job.entry));
        ++made;
    }
    // Called only after the whole batch is kept, so a redraw begun from it finds all the new
    // tiles. The boxes are copies and do not depend on the entries staying kept.
    if (done)
        for (const BBOX &box : boxes) {
            done(box);
            if (errorPending())
                break;
        }
    return pending.size();
}
