// REDUCED_TILE_CACHE: reduced copies of a pixel store's tiles, kept for a
// display that shows the store zoomed out.
//
// A display zoomed out by a factor q shows every q-th pixel of every q-th
// row, at picture coordinates that are multiples of q.  Read from the
// store's own tiles, one redraw touches q x q times the pixels it shows
// (and every cache line of every q-th row); the cache keeps, per factor,
// tiles of REDUCED_TILE_SIDE x REDUCED_TILE_SIDE stored pixels holding
// exactly those pixels, made once from the store's tiles and handed out
// again until the store changes under them.  A cell of factor q covers the
// picture box of side REDUCED_TILE_SIDE x q starting at a multiple of it;
// its tile starts at the first multiple of q inside the store and is cut
// by the store's edges, so that its stored pixels are the store's pixels
// under the display's samples, byte for byte.
//
// The cache never sees the store change: whoever changes it calls
// `forget` with the box changed (the render layer does, for every box and
// tile it passes on to the display).  Kept tiles belong to one store at a
// time; a call for another store, or for the same store with another
// geometry, starts afresh.  The memory kept is bounded: past the budget
// the tiles used longest ago go first.
//
// Making the tiles of a freshly shown area reads every store pixel under
// it, far too much for one redraw.  While deferring, `supply` makes only a
// few missing tiles at once (an edit's); the rest are queued and drawn
// meanwhile from the tiles kept for other factors, and `buildPending`
// makes the queued ones a few at a time: the store's tiles are fetched on
// the calling thread (stores stay with it) and sampled on the worker pool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "foundation/bbox.h"
#include "foundation/types.h"

class PIX_STORE;
class TILE;

// Stored pixels a side of one reduced tile.
constexpr int32_t REDUCED_TILE_SIDE = 128;

class REDUCED_TILE_CACHE {
public:
    static constexpr std::size_t DEFAULT_BUDGET = std::size_t(64) << 20;

    explicit REDUCED_TILE_CACHE(std::size_t budget_bytes = DEFAULT_BUDGET) : budget(budget_bytes) {}
    REDUCED_TILE_CACHE(const REDUCED_TILE_CACHE &) = delete;
    REDUCED_TILE_CACHE &operator=(const REDUCED_TILE_CACHE &) = delete;

    // Whether `supply` can serve the store at the factor: a set store of
    // scale 1 and a factor of 2 or more.
    static bool canReduce(PIX_STORE *store, int32_t factor);
    // Hands `deliver` the reduced tile of every cell of the factor that
    // meets the box (within the store), top row first, making those not
    // kept.  The tile lives for the call of `deliver` only.  Answers false,
    // delivering nothing, when canReduce does not hold.  A store error
    // stays pending and ends the walk; so does an error `deliver` reports.
    //
    // While deferring, a call missing more than DEFERRED_MAKE_CELLS tiles
    // makes only those `forget` dropped (an edit's) and queues the others
    // (this call's first, ahead of those queued before); before any tile
    // of its own it calls `missing` once (the caller clears the box) and
    // hands `deliver` the kept tiles of other factors that meet the cells
    // queued, coarser first: a finer factor dividing this one holds the
    // exact pixels, the others the nearest sample above and left.
    bool supply(PIX_STORE *store, int32_t factor, const BBOX &box, const std::function<void(TILE *)> &deliver,
                const std::function<void()> &missing = nullptr);
    static constexpr int32_t DEFERRED_MAKE_CELLS = 4;
    void setDeferred(bool deferring) { deferred = deferring; }
    bool isDeferred() const { return deferred; }
    // Makes up to `cells` queued tiles of the store (which must be the
    // store they were queued for, else the queue is dropped), in queue
    // order, then calls `made` with the picture box of each.  Answers the
    // cells still queued.  A store error stays pending and leaves the
    // cells taken unmade, out of the queue.
    std::size_t buildPending(PIX_STORE *store, int32_t cells, const std::function<void(const BBOX &)> &made);
    std::size_t viewPendingCount() const { return pending.size(); }
    // The store changed within the box: kept tiles that hold a pixel of it
    // are dropped.
    void forget(const BBOX &box);
    void clear();

    std::size_t viewKeptBytes() const { return keptBytes; }
    std::size_t viewKeptTiles() const { return kept.size(); }
    // Tiles made from the store since the cache was built.
    uint64_t viewMadeCount() const { return made; }

private:
    struct ENTRY {
        std::vector<char> pixels;
        BBOX box;
        uint64_t used = 0;
    };
    // (factor, cell row, cell column).
    typedef std::tuple<int32_t, int32_t, int32_t> KEY;

    // Starts afresh when the store or its geometry is not the one kept.
    void follow(PIX_STORE *store);
    // The tile box of a cell within the store; empty when no sample of the
    // cell lies in the store.
    BBOX cellBox(int32_t factor, int32_t row, int32_t col) const;
    // Fills the entry's pixels from the store's tiles; false after an error.
    bool make(PIX_STORE *store, int32_t factor, ENTRY &entry);
    // Drops the tiles used longest ago (not those of the current walk)
    // until `incoming` more bytes fit the budget.
    void makeRoom(std::size_t incoming);
    // A new entry for the cell, its pixels allocated; false (out of
    // memory reported) when they do not fit.
    bool startEntry(int32_t factor, const BBOX &cell, ENTRY &entry);
    // The deferring part of supply: false when the box misses too few
    // tiles to defer, which supply then makes.
    bool supplyDeferred(PIX_STORE *store, int32_t factor, int32_t first_row, int32_t last_row, int32_t first_col, int32_t last_col,
                        const std::function<void(TILE *)> &deliver, const std::function<void()> &missing);
    // Hands `deliver` the kept tiles of factors other than `factor` that
    // meet one of the boxes, coarsest first.
    void deliverStandIns(int32_t factor, const std::vector<BBOX> &boxes, const std::function<void(TILE *)> &deliver);

    std::size_t budget;
    std::size_t keptBytes = 0;
    uint64_t walk = 0;
    uint64_t made = 0;
    std::map<KEY, ENTRY> kept;
    // Cells to make, next first; none of them kept.
    std::vector<KEY> pending;
    // Cells whose tiles `forget` dropped while deferring: an edit shows
    // in them at once.
    std::set<KEY> dropped;
    static constexpr std::size_t MOST_DROPPED = 4096;
    bool deferred = false;
    // What the kept tiles were made from.
    PIX_STORE *source = nullptr;
    BBOX sourceBox;
    int32_t sourceType = 0;
    uint32_t sourceTileWidth = 0, sourceTileHeight = 0;
    int32_t pixelBytes = 0;
};
