// PIX_MAP::growContig: grows a map over the 4-connected pixels of a store
// that a filter accepts, starting from the bits already set.
//
// The grow is a scan-line flood (FLOOD below) over the work box: the store
// clipped to the limit's box.  The map's bits, the pixels settled already
// (tested, set, or outside the limit's interior) and the accepted ones are
// bit rows on a grid of words that start on multiples of 32 columns, like
// the tiles, so that a row's candidates are formed a word at a time, a
// tile's stretch of a row goes to the filter in whole words, and only
// pixels never tested go to the filter.  The stored bits are in the
// store's coordinates (1/s of the picture for a store at scale s).
#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "foundation/error_slots.h"
#include "kernels/otype.h"
#include "masks/filter.h"
#include "masks/pix_map.h"
#include "masks/pix_map_rows.h"
#include "pixels/pix_store.h"
#include "pixels/pix_vec.h"
#include "pixels/pix_vec_list.h"
#include "pixels/tile.h"

namespace {

const char W_GROW[] = "PIX_MAP::growContig( PIX_STORE *, FILTER *, GEOM_COMP *, Boolean * )";

constexpr uint32_t LIMIT_BUCKET_PIXELS = 16384;

// Floor division for any sign of the numerator (the divisor is positive).
int64_t floorDiv(int64_t a, int64_t b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

BBOX scaledDown(const BBOX &box, int32_t s)
{
    if (box.isEmpty() || s <= 1) return box;
    return BBOX(int32_t(floorDiv(box.top, s)), int32_t(floorDiv(box.left, s)), int32_t(floorDiv(box.right, s)),
                int32_t(floorDiv(box.bottom, s)));
}

BBOX scaledUp(const BBOX &box, int32_t s)
{
    if (box.isEmpty() || s <= 1) return box;
    return BBOX(int32_t(int64_t(box.top) * s), int32_t(int64_t(box.left) * s), int32_t(int64_t(box.right) * s),
                int32_t(int64_t(box.bottom) * s));
}

// The limit shape's interior in mask coordinates: bit 0 of every row is
// column `origin`, row 0 is the work box's top.
std::unique_ptr<BIT_ROW_ARRAY> loadLimit(GEOM_COMP *limit, const BBOX &work, int32_t origin, int32_t s)
{
    const int32_t words = int32_t((int64_t(work.right) - origin) / 32 + 1);
    const int32_t rows = work.bottom - work.top + 1;
    std::unique_ptr<BIT_ROW_ARRAY> mask(newRowArray(words, rows, nullptr, W_GROW));
    if (mask == nullptr) return nullptr;
    std::unique_ptr<PIX_VEC_LIST> list(checkedNew<PIX_VEC_LIST>(W_GROW, LIMIT_BUCKET_PIXELS, Otype(OTYPE_MASK)));
    if (list == nullptr) return nullptr;
    list->setXStep(s);
    const BBOX mask_box(work.top, origin, int32_t(int64_t(origin) + 32 * int64_t(words) - 1), work.bottom);
    limit->initForLoadInterior(s);
    limit->setInteriorBBox(scaledUp(work, s));
    Boolean complete = FALSE;
    while (!complete && !errorPending()) {
        list->empty();
        limit->loadInterior(list.get(), &complete);
        PIX_VEC *vec = nullptr;
        Boolean found = FALSE;
        for (list->viewFirstVec(&vec, &found); found && !errorPending(); list->viewNextVec(&vec, &found)) {
            const int32_t row = int32_t(floorDiv(vec->viewY(), s)) - work.top;
            const int32_t bit = int32_t(floorDiv(vec->viewX(), s)) - origin;
            switch (vec->viewKind()) {
            case PIX_VEC::SINGLE_PIXEL:
            case PIX_VEC::OWNED_PIXEL:
                writeRun(mask.get(), mask_box, row, bit, 1, true);
                break;
            case PIX_VEC::ROW:
            case PIX_VEC::OWNED_ROW:
                writeRun(mask.get(), mask_box, row, bit, vec->viewCount(), true);
                break;
            case PIX_VEC::COLUMN:
            case PIX_VEC::OWNED_COLUMN:
                for (int32_t i = 0; i < vec->viewCount(); ++i) writeRun(mask.get(), mask_box, row + i, bit, 1, true);
                break;
            default:
                reportError(ERR_PIX_MAP_BAD_VEC, "Bad pix vec type", W_GROW);
                break;
            }
        }
    }
    if (errorPending()) return nullptr;
    return mask;
}

// A scan-line flood over the map's rows.  Pixels are in one of four states:
// set in the map, refused, passed (accepted by the filter but not reached
// yet) or unknown; only unknown pixels go to the filter, so each is tested
// once.  Two bit rows hold the states besides the map: `seen` (tested, set
// in the map or outside the limit; the rest is unknown) and `passed`; a
// pixel seen but neither set nor passed is refused.  A run of set pixels
// waits on a stack; taking it off tests the unknown pixels just above and
// below it in one call per tile, and every accepted pixel there is widened
// left and right into a full run, which is set and pushed in turn.  Widening tests its pixels in chunks that double
// from one, so a run that stops at once costs one test, a long run a few
// calls per word.
class FLOOD {
public:
    FLOOD(PIX_STORE *store_, FILTER *filter_, int32_t s_) : store(store_), filter(filter_), s(s_) {}

    BBOX work, rowBox, box;
    int32_t origin = 0;
    BIT_ROW_ARRAY *rows = nullptr, *limit = nullptr;
    bool tested = false;

    bool prepare()
    {
        // The fill works on plain words in memory, one grid row of the
        // work box after another, each holding three bit rows side by
        // side: the map's bits (copied in when the row is first touched and
        // out again by `finish`), and the seen and passed pixels, scratch
        // of this grow alone.  The limit only starts `seen`.
        wordCount = int32_t((int64_t(work.right) - origin) / 32 + 1);
        const int32_t height = work.bottom - work.top + 1;
        grid.reset(new (std::nothrow) uint32_t[3 * size_t(wordCount) * size_t(height)]);
        try {
            rowReady.assign(size_t(height), 0);
        } catch (const std::bad_alloc &) {
            grid.reset();
        }
        if (grid == nullptr) {
            reportOutOfMemory(W_GROW);
            return false;
        }
        uint32_t tw = 0, th = 0;
        store->viewTileSize(&tw, &th);
        store->viewTileSpan(&spanX, &spanY);
        if (tw == 0 || th == 0 || spanX == 0 || spanY == 0) return false;
        // Every tile the work box touches has a place in `slotOf`.
        firstTileRow = int32_t(uint64_t(int64_t(work.top) * s) / spanY);
        firstTileCol = int32_t(uint64_t(int64_t(work.left) * s) / spanX);
        const int64_t last_row = int64_t(uint64_t(int64_t(work.bottom) * s) / spanY);
        const int64_t last_col = int64_t(uint64_t(int64_t(work.right) * s) / spanX);
        tilesAcross = int32_t(last_col - firstTileCol + 1);
        try {
            slotOf.assign(size_t(last_row - firstTileRow + 1) * size_t(tilesAcross), -1);
        } catch (const std::bad_alloc &) {
            reportOutOfMemory(W_GROW);
            return false;
        }
        candidates.reset(checkedNew<BIT_ROW>(W_GROW, int32_t((tw >> 5) + 3), BIT_ROW::newArgs()));
        if (candidates == nullptr) return false;
        return true;
    }

    void run()
    {
        // Every run of the seeds starts the fill; its row is looked at one
        // pixel past either end.
        for (int32_t y = box.top; y <= box.bottom && !errorPending(); ++y) {
            const uint32_t *m = (*rows->viewRow(y - rowBox.top))->viewWords();
            const int32_t words = (*rows->viewRow(y - rowBox.top))->viewWordCount();
            for (int32_t x = box.left; x <= box.right; ++x) {
                const int64_t i = int64_t(x) - rowBox.left;
                if (i >> 5 >= words || !(m[i >> 5] & (0x80000000u >> (i & 31)))) continue;
                int32_t r = x;
                while (r < box.right) {
                    const int64_t j = int64_t(r) + 1 - rowBox.left;
                    if (j >> 5 >= words || !(m[j >> 5] & (0x80000000u >> (j & 31)))) break;
                    ++r;
                }
                visit(y, x - 1, r + 1);
                stack.push_back({y, x, r});
                x = r;
            }
        }
        while (!stack.empty() && !errorPending()) {
            const SPAN sp = stack.back();
            stack.pop_back();
            visit(sp.y - 1, sp.left, sp.right);
            visit(sp.y + 1, sp.left, sp.right);
        }
    }

    // The grown bits back into the map's rows (of the grid rows touched).
    // The fill only sets bits, so each map word takes the grid's bits over
    // it.
    void finish()
    {
        const int64_t shift = int64_t(rowBox.left) - origin;
        for (int32_t y = work.top; y <= work.bottom && !errorPending(); ++y) {
            if (!rowReady[size_t(y - work.top)]) continue;
            BIT_ROW *row = *rows->viewRow(y - rowBox.top);
            uint32_t *m = row->viewWords();
            const uint32_t *g = grid.get() + 3 * size_t(y - work.top) * size_t(wordCount);
            for (int32_t w = 0; w < row->viewWordCount(); ++w) m[w] |= bitsAt(g, wordCount, shift + 32 * int64_t(w));
        }
    }

    void releaseTiles()
    {
        NESTED_LEVEL release;
        for (CACHED &c : cache)
            if (c.tile != nullptr) store->releaseTile(c.tile);
        cache.clear();
    }

private:
    struct SPAN {
        int32_t y, left, right;
    };
    struct CACHED {
        int32_t row, col;
        TILE *tile;
        uint64_t used;
    };
    static constexpr size_t CACHE_TILES = 64;
    static constexpr int32_t LONGEST_CHUNK = 256;

    PIX_STORE *store;
    FILTER *filter;
    int32_t s;
    uint32_t spanX = 0, spanY = 0;
    int32_t wordCount = 0;
    std::unique_ptr<BIT_ROW> candidates;
    std::unique_ptr<uint32_t[]> grid;
    std::vector<uint8_t> rowReady;
    std::vector<SPAN> stack;
    std::vector<CACHED> cache;
    // The cache entry of each tile over the work box (-1: not held), row by
    // row from the tile at firstTileRow, firstTileCol.
    std::vector<int32_t> slotOf;
    int32_t firstTileRow = 0, firstTileCol = 0, tilesAcross = 0;
    uint64_t clock = 0;

    // The words of one row on the limit's grid (word 0 holds column origin).
    struct ROW_WORDS {
        uint32_t *map, *seen, *passed;
        uint32_t unknown(int32_t w) const { return ~seen[w]; }
    };
    ROW_WORDS rowWords(int32_t y)
    {
        ROW_WORDS r;
        r.map = grid.get() + 3 * size_t(y - work.top) * size_t(wordCount);
        r.seen = r.map + wordCount;
        r.passed = r.seen + wordCount;
        if (!rowReady[size_t(y - work.top)]) {
            rowReady[size_t(y - work.top)] = 1;
            // Bit 0 of a grid word is column origin + 32 w, which lies
            // `shift` bits into the map's row.
            const int64_t shift = int64_t(origin) - rowBox.left;
            const BIT_ROW *row = *rows->viewRow(y - rowBox.top);
            const uint32_t *l = limit != nullptr ? (*limit->viewRow(y - work.top))->viewWords() : nullptr;
            for (int32_t w = 0; w < wordCount; ++w) {
                r.map[w] = bitsAt(row->viewWords(), row->viewWordCount(), shift + 32 * int64_t(w));
                r.seen[w] = r.map[w] | (l != nullptr ? ~l[w] : 0u);
                r.passed[w] = 0;
            }
        }
        return r;
    }
    // The 32 bits of a row of `count` words from bit i on (any i; bits
    // outside the row are clear).
    static uint32_t bitsAt(const uint32_t *words, int32_t count, int64_t i)
    {
        const int64_t w = i >> 5;
        const int32_t k = int32_t(i & 31);
        const uint32_t hi = w >= 0 && w < count ? words[w] : 0u;
        if (k == 0) return hi;
        const uint32_t lo = w + 1 >= 0 && w + 1 < count ? words[w + 1] : 0u;
        return (hi << k) | (lo >> (32 - k));
    }
    static bool bit(const uint32_t *w, int32_t i) { return (w[i >> 5] & (0x80000000u >> (i & 31))) != 0; }
    // Bits a .. b (inclusive) of word w.
    static uint32_t span(int32_t w, int32_t a, int32_t b)
    {
        uint32_t m = ~0u;
        if (a > 32 * w) m &= BIT_ROW::fromMask[a - 32 * w];
        if (b < 32 * w + 31) m &= ~BIT_ROW::fromMask[b - 32 * w + 1];
        return m;
    }

    TILE *tileAt(int32_t row, int32_t col)
    {
        ++clock;
        int32_t &slot = slotOf[size_t(row - firstTileRow) * size_t(tilesAcross) + size_t(col - firstTileCol)];
        if (slot >= 0) {
            cache[size_t(slot)].used = clock;
            return cache[size_t(slot)].tile;
        }
        size_t at = cache.size();
        if (cache.size() >= CACHE_TILES) {
            at = size_t(std::min_element(cache.begin(), cache.end(),
                                         [](const CACHED &p, const CACHED &q) { return p.used < q.used; }) -
                        cache.begin());
            CACHED &old = cache[at];
            if (old.tile != nullptr) {
                slotOf[size_t(old.row - firstTileRow) * size_t(tilesAcross) + size_t(old.col - firstTileCol)] = -1;
                NESTED_LEVEL release;
                store->releaseTile(old.tile);
                old = {0, 0, nullptr, 0};
            }
        }
        TILE *tile = nullptr;
        store->viewTile(row, col, &tile);
        if (errorPending() || tile == nullptr) return nullptr;
        if (at == cache.size())
            cache.push_back({row, col, tile, clock});
        else
            cache[at] = {row, col, tile, clock};
        slot = int32_t(at);
        return tile;
    }

    // Tests the unknown pixels of row y between columns a and b (grid
    // indices) and records each as passed or refused.
    void test(int32_t y, const ROW_WORDS &r, int32_t a, int32_t b)
    {
        int32_t tr = -1;
        while (a <= b) {
            // Settled words cost one test each; the tile is looked up only
            // for a stretch that holds an unknown pixel, from that pixel.
            int32_t w = a >> 5;
            uint32_t u = r.unknown(w) & span(w, a, b);
            while (u == 0) {
                if (++w > b >> 5) return;
                u = r.unknown(w) & span(w, 32 * w, b);
            }
            a = std::max(a, 32 * w + __builtin_clz(u));
            if (tr < 0) tr = int32_t(uint64_t(int64_t(y) * s) / spanY);
            const int32_t tc = int32_t(uint64_t((int64_t(origin) + a) * s) / spanX);
            // The last grid column inside this tile.
            const int64_t tile_end = (int64_t(tc + 1) * spanX - 1) / s - origin;
            const int32_t e = int32_t(std::min<int64_t>(b, tile_end));
            const int32_t w0 = a >> 5, w1 = e >> 5;
            uint32_t *cand = candidates->viewWords();
            for (int32_t v = w0; v <= w1; ++v) {
                cand[v - w0] = r.unknown(v) & span(v, a, e);
                r.seen[v] |= cand[v - w0];
            }
            TILE *tile = tileAt(tr, tc);
            if (tile == nullptr) return;
            filter->filterRow(candidates.get(), tile, origin + 32 * w0, y, a - 32 * w0, e - 32 * w0);
            if (errorPending()) return;
            tested = true;
            for (int32_t v = w0; v <= w1; ++v) r.passed[v] |= cand[v - w0];
            a = e + 1;
        }
    }

    // Whether grid column i of the row may join the fill, testing it (and
    // the chunk beyond it, towards `step`) when it is unknown.
    bool joins(int32_t y, const ROW_WORDS &r, int32_t i, int32_t step, int32_t *chunk)
    {
        if (bit(r.map, i)) return false;
        if (!bit(r.seen, i)) {
            const int32_t lo = int32_t(work.left) - origin, hi = int32_t(work.right) - origin;
            if (step > 0)
                test(y, r, i, std::min(hi, i + *chunk - 1));
            else
                test(y, r, std::max(lo, i - *chunk + 1), i);
            *chunk = std::min(*chunk * 2, LONGEST_CHUNK);
            if (errorPending()) return false;
        }
        return bit(r.passed, i);
    }

    // Fills from row y's pixels between columns left and right (picture
    // coordinates of the store), each one that joins widened into a run.
    void visit(int32_t y, int32_t left, int32_t right)
    {
        if (y < work.top || y > work.bottom) return;
        left = std::max(left, work.left);
        right = std::min(right, work.right);
        if (left > right) return;
        const ROW_WORDS r = rowWords(y);
        const int32_t a = left - origin, b = right - origin;
        test(y, r, a, b);
        if (errorPending()) return;
        const int32_t lo = work.left - origin, hi = work.right - origin;
        for (int32_t i = nextReady(r, a, b); i >= 0;) {
            int32_t first = i, last = i, chunk = 1;
            while (first > lo && joins(y, r, first - 1, -1, &chunk)) --first;
            chunk = 1;
            while (last < hi) {
                // Pixels that passed before join a word at a time.
                const int32_t k = last + 1, w = k >> 5;
                const uint32_t from = BIT_ROW::fromMask[k & 31], ready = r.passed[w] & ~r.map[w] & from;
                if (ready & (0x80000000u >> (k & 31))) {
                    const uint32_t gap = ~ready & from;
                    last = std::min(hi, 32 * w + (gap != 0 ? __builtin_clz(gap) : 32) - 1);
                } else if (joins(y, r, k, 1, &chunk)) {
                    ++last;
                } else {
                    break;
                }
            }
            if (errorPending()) return;
            setRun(r.map, first, last);
            stack.push_back({y, origin + first, origin + last});
            box = unionOf(box, BBOX(y, origin + first, origin + last, y));
            i = nextReady(r, last + 2, b);
        }
    }

    // The first column from a .. b that passed the filter and is not set.
    static int32_t nextReady(const ROW_WORDS &r, int32_t a, int32_t b)
    {
        for (int32_t w = a >> 5; a <= b && w <= b >> 5; ++w) {
            const uint32_t ready = r.passed[w] & ~r.map[w] & span(w, a, b);
            if (ready != 0) return 32 * w + __builtin_clz(ready);
        }
        return -1;
    }

    static void setRun(uint32_t *words, int32_t a, int32_t b)
    {
        for (int32_t w = a >> 5; w <= b >> 5; ++w) words[w] |= span(w, a, b);
    }
};

} // namespace

void PIX_MAP::growContig(PIX_STORE *pix_store, FILTER *filter, GEOM_COMP *limit_shape, Boolean *is_valid_grow)
{
    CALL_GUARD guard;
    Boolean valid = FALSE;
    if (is_valid_grow != nullptr) *is_valid_grow = FALSE;
    _updateBBox();
    if (errorPending()) return;
    const int32_t s = std::max(pix_store->scaleFactor(), 1);
    BBOX store_box;
    pix_store->viewBBox(store_box);
    BBOX work = scaledDown(store_box, s);
    std::unique_ptr<BIT_ROW_ARRAY> limit;
    int32_t origin = 0;
    if (limit_shape != nullptr) {
        if (!limit_shape->isClosed()) {
            reportError(ERR_PIX_MAP_NOT_CLOSED, "Please define a closed boundary for this operation", W_GROW);
            return;
        }
        BBOX limit_box;
        limit_shape->viewBBox(limit_box);
        if (errorPending()) return;
        work = scaledDown(sharedBox(limit_box, store_box), s);
    }
    BBOX box = viewRawBBox();
    // No seeds, or nowhere to grow: nothing to test.
    if (work.isEmpty() || box.isEmpty()) return;
    // The fill's grid (and the limit's) starts each word on a multiple of
    // 32 columns, as the tiles do, so that a tile row is whole words.
    origin = int32_t(floorDiv(work.left, 32) * 32);
    if (limit_shape != nullptr) {
        limit = loadLimit(limit_shape, work, origin, s);
        NESTED_LEVEL end_load;
        limit_shape->endLoadInterior();
    }
    if (errorPending()) return;
    // The rows cover every pixel the fill may reach, once.
    _expandToInclude(unionOf(box, work));
    if (errorPending()) return;

    FLOOD flood(pix_store, filter, s);
    flood.work = work;
    flood.origin = origin;
    flood.rows = viewBitRows();
    flood.rowBox = viewRowBBox();
    flood.limit = limit.get();
    flood.box = box;
    if (!flood.prepare()) return;
    flood.run();
    if (!errorPending()) flood.finish();
    flood.releaseTiles();
    if (errorPending()) return;
    box = flood.box;
    valid = flood.tested ? TRUE : FALSE;
    if (is_valid_grow != nullptr) *is_valid_grow = valid;
    // The bits stay in the store's coordinates; the box is the picture's.
    writeBox(pix_map_body::BBOX_AT, scaledUp(box, s));
}
