#include "pixels/source_raster.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "foundation/error_slots.h"
#include "kernels/otype.h"
#include "kernels/routine_matrices.h"
#include "pixels/pix_store.h"
#include "pixels/pix_vec.h"
#include "pixels/pix_vec_list.h"
#include "pixels/routine_run.h"
#include "pixels/tile.h"
#include "pixels/weighted_runs.h"

namespace {

const char W_LOAD[] = "SOURCE_RASTER::_loadPixelData( \t\t PIX_VEC_LIST *pvl_ptr )";
const char W_TILED_LOAD[] = "TILED_SOURCE_RASTER::_loadPixelData( \t\t PIX_VEC_LIST *pvl_ptr )";
const char MSG_SOURCE_RASTER_UNKNOWN_TILE_TYPE[] = "unknow tile type";

// The passes a tile makes over the runs of a list.
enum class LOAD_PASS {
    COLOUR, // the tile's colours, weighted by the runs' coverage; alpha kept
    ALPHA,  // the runs' coverage multiplied by the tile's alpha
    COPY,   // the plain copy routine of the pair
    // The colour and the alpha pass in one step, for a tile and runs both
    // RGBA: every byte of the source weighted by the run's coverage.
    WEIGHTED,
};

// Division rounded toward minus infinity.
int64_t floorDiv(int64_t a, int64_t b)
{
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

bool fitsInt32(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

// The box moved by (dx, dy); false when a side leaves the 32-bit range.
bool moveBox(const BBOX &box, int64_t dx, int64_t dy, BBOX *moved)
{
    const int64_t t = box.top + dy, l = box.left + dx, r = box.right + dx, b = box.bottom + dy;
    if (!fitsInt32(t) || !fitsInt32(l) || !fitsInt32(r) || !fitsInt32(b))
        return false;
    *moved = BBOX(int32_t(t), int32_t(l), int32_t(r), int32_t(b));
    return true;
}

// One pass of the tile over every run of the list, the tile displaced by
// (dx, dy): run pixel p meets tile pixel p - d.  With a limit (store
// coordinates) only tile pixels within it are used.
void loadTileIntoRuns(TILE *tile, PIX_VEC_LIST *list, int32_t dx, int32_t dy, const BBOX *limit, LOAD_PASS pass)
{
    TILE_LAYOUT lay;
    tile->viewLayout(&lay);
    if (lay.data == nullptr || lay.row_bytes <= 0 || lay.bytes_per_pixel <= 0)
        return;
    ROUTINE_PAIR pair;
    if (pass == LOAD_PASS::COLOUR || pass == LOAD_PASS::COPY)
        pair = lookupRoutines(lay.pixel_type, list->viewPixelType(),
                              pass == LOAD_PASS::COLOUR ? OP_CONVERT_INSIDE : OP_REPLACE);
    const int32_t scale = std::max(tile->viewScale(), 1);
    PIX_VEC *vec = nullptr;
    Boolean found = FALSE;
    list->viewFirstVec(&vec, &found);
    for (; found && !errorPending(); list->viewNextVec(&vec, &found)) {
        Proc_Data pd;
        tile->initForPixVec(vec, dx, dy, &pd, 1);
        if (errorPending())
            return;
        if (pd.count <= 0)
            continue;
        int64_t first = 0, last = pd.count - 1;
        if (limit != nullptr) {
            const ptrdiff_t at = pd.tile_ptr - lay.data;
            const int64_t row = at / lay.row_bytes, col = (at % lay.row_bytes) / lay.bytes_per_pixel;
            const int64_t x = lay.origin_x + col * scale, y = lay.origin_y + row * scale;
            const bool is_column = vec->viewKind() >= PIX_VEC::COLUMN;
            // Across the run one position must lie within the limit; along
            // it the run is cut to the limit.
            const int64_t across = is_column ? x : y;
            const int64_t along = is_column ? y : x;
            const int64_t low = is_column ? limit->top : limit->left;
            const int64_t high = is_column ? limit->bottom : limit->right;
            const int64_t across_low = is_column ? limit->left : limit->top;
            const int64_t across_high = is_column ? limit->right : limit->bottom;
            if (across < across_low || across > across_high)
                continue;
            first = std::max<int64_t>(0, -floorDiv(along - low, scale));
            last = std::min<int64_t>(last, floorDiv(high - along, scale));
            if (last < first)
                continue;
        }
        unsigned char *tp = pd.tile_ptr + first * pd.tile_step;
        unsigned char *vp = pd.vec_ptr + first * pd.vec_step;
        const int32_t n = int32_t(last - first + 1);
        if (pass == LOAD_PASS::ALPHA) {
            // An opaque source pixel leaves the alpha as it is ((a 255 +
            // 127) / 255 is a): most pictures are opaque throughout.
            for (int32_t i = 0; i < n; ++i) {
                const uint32_t t = tp[ptrdiff_t(i) * pd.tile_step];
                if (t == 255u)
                    continue;
                unsigned char *v = vp + ptrdiff_t(i) * pd.vec_step;
                *v = uint8_t((uint32_t(*v) * t + 127u) / 255u);
            }
        } else if (pass == LOAD_PASS::WEIGHTED) {
            weightRun(tp, pd.tile_step, vp, pd.vec_step, n);
        } else {
            runRoutines(pair, tp, vp, 0, tp, 1, n, 0, pd.vec_step, 0, pd.tile_step, 0);
        }
    }
}

// The passes of one tile, as the source's flags choose them.
void loadTile(TILE *tile, PIX_VEC_LIST *list, int32_t dx, int32_t dy, const BBOX *limit, Boolean converting,
              Boolean skip_colour)
{
    if (!converting) {
        loadTileIntoRuns(tile, list, dx, dy, limit, LOAD_PASS::COPY);
        return;
    }
    // RGBA into RGBA converts nothing: the two passes give what weighting
    // every source byte by the coverage gives, (s c + 127) / 255, the alpha
    // of an opaque source included.
    if (!skip_colour && list->viewPixelType() == OTYPE_RGBA && tile->viewPixelType() == OTYPE_RGBA) {
        loadTileIntoRuns(tile, list, dx, dy, limit, LOAD_PASS::WEIGHTED);
        return;
    }
    if (!skip_colour)
        loadTileIntoRuns(tile, list, dx, dy, limit, LOAD_PASS::COLOUR);
    if (!errorPending())
        loadTileIntoRuns(tile, list, dx, dy, limit, LOAD_PASS::ALPHA);
}

// Walks the store's tiles that the box (store coordinates) covers, row by
// row, each fetched, loaded and released; stops at the first error.
template <typename LOAD>
void forEachStoreTile(PIX_STORE *store, const BBOX &box, LOAD load)
{
    int32_t first_row = 0, first_col = 0, last_row = -1, last_col = -1;
    store->viewTileRange(box, &first_row, &first_col, &last_row, &last_col);
    for (int32_t row = first_row; row <= last_row && !errorPending(); ++row)
        for (int32_t col = first_col; col <= last_col && !errorPending(); ++col)
            load(row, col);
}

// A full-size four-byte tile as a run meets it: its pixel (x, y) is the
// run's plane position (x + dx, y + dy).
struct PLACED_TILE {
    int64_t left = 0, top = 0, right = 0, bottom = 0; // plane positions, right and bottom excluded
    uint8_t *data = nullptr;
    ptrdiff_t row_bytes = 0;

    // The run pixels [first, last) of a run of n starting at (along,
    // across) that lie on the tile; false for none.
    [[gnu::always_inline]] bool share(bool is_column, int64_t along, int64_t across, int64_t n, int64_t *first,
                                      int64_t *last) const
    {
        const int64_t across_low = is_column ? left : top, across_high = is_column ? right : bottom;
        if (across < across_low || across >= across_high)
            return false;
        const int64_t low = is_column ? top : left, high = is_column ? bottom : right;
        *first = std::max<int64_t>(0, low - along);
        *last = std::min<int64_t>(n, high - along);
        return *first < *last;
    }
    // The tile's bytes of the run's pixel 0 (outside the tile when the run
    // starts before it: only offsets into the run's share are used).
    [[gnu::always_inline]] uint8_t *at(bool is_column, int64_t along, int64_t across) const
    {
        const int64_t x = is_column ? across : along, y = is_column ? along : across;
        return data + (y - top) * row_bytes + (x - left) * 4;
    }
};

// A brush lays its runs row after row, each below the last: the rows of
// the tile and of the store tile that a run two rows further down reads
// and writes are asked for now, so that they are in the cache by the time
// it comes.  Only a hint: the addresses need not lie on the tiles (they are
// never read from here), so they are reckoned as plain numbers.
constexpr ptrdiff_t PREFETCH_ROWS_AHEAD = 2;

inline void prefetchRowsAhead(const uint8_t *source, ptrdiff_t source_row_bytes, const uint8_t *dest,
                              ptrdiff_t dest_row_bytes, int64_t pixels)
{
    const uintptr_t s = reinterpret_cast<uintptr_t>(source) + uintptr_t(PREFETCH_ROWS_AHEAD * source_row_bytes);
    const uintptr_t d = reinterpret_cast<uintptr_t>(dest) + uintptr_t(PREFETCH_ROWS_AHEAD * dest_row_bytes);
    const uintptr_t bytes = uintptr_t(pixels) * 4u;
    for (uintptr_t at = 0; at < bytes + 63u; at += 64u) {
        __builtin_prefetch(reinterpret_cast<const void *>(s + at));
        __builtin_prefetch(reinterpret_cast<const void *>(d + at), 1);
    }
}

PLACED_TILE placedTile(const TILE *tile, int32_t dx, int32_t dy)
{
    TILE_LAYOUT lay;
    tile->viewLayout(&lay);
    PLACED_TILE placed;
    placed.left = int64_t(lay.origin_x) + dx;
    placed.top = int64_t(lay.origin_y) + dy;
    placed.right = placed.left + lay.width;
    placed.bottom = placed.top + lay.height;
    placed.data = lay.data;
    placed.row_bytes = lay.row_bytes;
    return placed;
}

} // namespace

SOURCE_RASTER::SOURCE_RASTER() : SOURCE(newPersArgs(0, 4, 4)) {}

SOURCE_RASTER::~SOURCE_RASTER() { releaseHeldTiles(); }

void SOURCE_RASTER::fetchTile(int32_t row, int32_t column, TILE **tile, const char *where)
{
    switch (tileKind) {
    case SOURCE_TILE_UNMODIFIED: pixStore->viewUnmodTile(row, column, tile); break;
    case SOURCE_TILE_PREVIOUS: pixStore->viewPreviousTile(row, column, tile); break;
    case SOURCE_TILE_CURRENT: pixStore->viewTile(row, column, tile); break;
    case SOURCE_TILE_MARKED: pixStore->viewMarkedTile(row, column, tile); break;
    case SOURCE_TILE_BUILT: pixStore->viewBuiltTile(row, column, tile); break;
    default: reportError(ERR_UNKNOWN_TILE_TYPE, MSG_SOURCE_RASTER_UNKNOWN_TILE_TYPE, where); break;
    }
}

BBOX SOURCE_RASTER::placedStoreBox() const
{
    BBOX valid;
    pixStore->viewValidBBox(valid);
    if (valid.top == 0 && valid.left == 0 && valid.right == 0 && valid.bottom == 0)
        pixStore->viewBBox(valid);
    return valid;
}

void SOURCE_RASTER::limitBBox(BBOX &box)
{
    if (pixStore == nullptr)
        return;
    const BBOX valid = placedStoreBox();
    BBOX placed;
    if (valid.isEmpty() ||
        !moveBox(valid, int64_t(offset.x) - valid.left, int64_t(offset.y) - valid.top, &placed))
        return;
    box = overlapOf(box, placed);
}

void SOURCE_RASTER::loadPixelData(PIX_VEC_LIST *list)
{
    CALL_GUARD guard;
    if (pointSample)
        loadSampledPixel(list);
    else
        _loadPixelData(list);
}

void SOURCE_RASTER::_loadPixelData(PIX_VEC_LIST *list)
{
    CALL_GUARD guard;
    if (pixStore == nullptr || list == nullptr) {
        reportInvalidInvocation(W_LOAD);
        return;
    }
    pixStore->open(FALSE);
    if (errorPending())
        return;
    const BBOX valid = placedStoreBox();
    const int64_t dx = int64_t(offset.x) - valid.left, dy = int64_t(offset.y) - valid.top;
    BBOX in_store;
    // A displacement past the 32-bit plane places the store where no run
    // can be.
    if (fitsInt32(dx) && fitsInt32(dy) && moveBox(list->viewBBox(), -dx, -dy, &in_store)) {
        forEachStoreTile(pixStore, in_store, [&](int32_t row, int32_t col) {
            TILE *tile = nullptr;
            fetchTile(row, col, &tile, W_LOAD);
            if (errorPending())
                return;
            loadTile(tile, list, int32_t(dx), int32_t(dy), nullptr, convertingLoad, skipColourPass);
            NESTED_LEVEL release;
            pixStore->releaseTile(tile);
        });
    }
    // Closed whatever happened, an unknown tile kind included: a store
    // left open would stay pinned after the failed render.
    NESTED_LEVEL closing;
    pixStore->close(FALSE);
}

Boolean SOURCE_RASTER::compositeOverTile(PIX_VEC_LIST *list, TILE *tile)
{
    CALL_GUARD guard;
    const Boolean taken = compositeStraight(list, tile);
    // The runs' road fetches its own tiles: it finds none held.
    if (heldStore != nullptr && (!taken || errorPending()))
        releaseHeldTiles();
    return taken;
}

Boolean SOURCE_RASTER::compositeStraight(PIX_VEC_LIST *list, TILE *tile)
{
    if (sourceType() != SOURCE_TYPE_RASTER || pixStore == nullptr || list == nullptr || tile == nullptr ||
        pointSample || !convertingLoad || skipColourPass)
        return FALSE;
    if (list->viewPixelType() != OTYPE_RGBA || list->viewXStep() != 1 || tile->viewPixelType() != OTYPE_RGBA ||
        tile->viewScale() != 1 || !tile->isEditable())
        return FALSE;
    TILE_LAYOUT target;
    tile->viewLayout(&target);
    Otype type = 0;
    pixStore->viewPixelType(&type);
    if (errorPending() || type != OTYPE_RGBA || target.data == nullptr)
        return errorPending() ? TRUE : FALSE;
    BBOX whole;
    pixStore->viewBBox(whole);
    const BBOX valid = placedStoreBox();
    const int64_t dx = int64_t(offset.x) - valid.left, dy = int64_t(offset.y) - valid.top;
    BBOX in_store;
    // Every run pixel must find a store tile: the ones that find none keep
    // the bytes the runs held, which only the runs' road composites.
    if (!fitsInt32(dx) || !fitsInt32(dy) || !moveBox(list->viewBBox(), -dx, -dy, &in_store) ||
        in_store.isEmpty() || whole.isEmpty() || in_store.left < whole.left || in_store.top < whole.top ||
        in_store.right > whole.right || in_store.bottom > whole.bottom)
        return FALSE;
    int32_t first_row = 0, first_col = 0, last_row = -1, last_col = -1;
    pixStore->viewTileRange(in_store, &first_row, &first_col, &last_row, &last_col);
    constexpr int64_t MOST_TILES = 16;
    const int64_t count = (int64_t(last_row) - first_row + 1) * (int64_t(last_col) - first_col + 1);
    if (last_row < first_row || last_col < first_col || count > MOST_TILES)
        return FALSE;
    if (holding && heldStore != nullptr &&
        (heldStore != pixStore || heldKind != tileKind || heldCount + count > MOST_HELD_TILES))
        releaseHeldTiles();
    if (errorPending())
        return TRUE;
    if (!holding || heldStore == nullptr) {
        pixStore->open(FALSE);
        if (errorPending())
            return TRUE;
        if (holding) {
            heldStore = pixStore;
            heldKind = tileKind;
        }
    }
    // All the store tiles first: a tile whose bytes are the edited tile's
    // (a level with no earlier version) would be read after it was written
    // to, where the runs' road reads every value before writing any.
    TILE *held[MOST_TILES] = {};
    int32_t held_count = 0;
    bool direct = true;
    for (int32_t row = first_row; row <= last_row && direct && !errorPending(); ++row)
        for (int32_t col = first_col; col <= last_col && direct && !errorPending(); ++col) {
            TILE *source = nullptr;
            if (holding) {
                for (int32_t k = 0; k < heldCount && source == nullptr; ++k)
                    if (heldTiles[k].row == row && heldTiles[k].column == col)
                        source = heldTiles[k].tile;
                if (source == nullptr) {
                    fetchTile(row, col, &source, W_LOAD);
                    if (!errorPending() && source != nullptr)
                        heldTiles[heldCount++] = HELD_TILE{row, col, source};
                }
            } else {
                fetchTile(row, col, &source, W_LOAD);
            }
            if (errorPending() || source == nullptr)
                break;
            held[held_count++] = source;
            TILE_LAYOUT lay;
            source->viewLayout(&lay);
            direct = lay.data != nullptr && lay.data != target.data && lay.pixel_type == OTYPE_RGBA &&
                     source->viewScale() == 1;
        }
    if (direct && !errorPending()) {
        // Where each tile lies, taken once: every run then finds its
        // pixels on the edited tile and on the store tiles by arithmetic.
        PLACED_TILE from[MOST_TILES];
        for (int32_t k = 0; k < held_count; ++k)
            from[k] = placedTile(held[k], int32_t(dx), int32_t(dy));
        const PLACED_TILE to = placedTile(tile, 0, 0);
        PIX_VEC *vec = nullptr;
        Boolean found = FALSE;
        list->viewFirstVec(&vec, &found);
        for (; found && !errorPending(); list->viewNextVec(&vec, &found)) {
            const Otype kind = vec->viewKind();
            if (kind < PIX_VEC::SINGLE_PIXEL || kind > PIX_VEC::OWNED_COLUMN) {
                // Let the tile report the run it cannot place.
                Proc_Data unused;
                tile->initForPixVec(vec, 0, 0, &unused, 1);
                continue;
            }
            const int64_t n = vec->viewCount();
            const int64_t vec_step = vec->viewPixelStep();
            uint8_t *run = vec->viewData();
            if (n <= 0 || vec_step <= 0 || run == nullptr)
                continue;
            const bool is_column = kind >= PIX_VEC::COLUMN;
            const int64_t along = is_column ? vec->viewY() : vec->viewX();
            const int64_t across = is_column ? vec->viewX() : vec->viewY();
            // Run pixels first to last - 1 land on the tile; each store
            // tile gives its share of them.
            int64_t first = 0, last = 0;
            if (!to.share(is_column, along, across, n, &first, &last))
                continue;
            uint8_t *dest_base = to.at(is_column, along, across);
            const ptrdiff_t dest_step = is_column ? to.row_bytes : 4;
            for (int32_t k = 0; k < held_count; ++k) {
                int64_t low = 0, high = 0;
                if (!from[k].share(is_column, along, across, n, &low, &high))
                    continue;
                low = std::max(low, first);
                high = std::min(high, last);
                if (low >= high)
                    continue;
                const ptrdiff_t source_step = is_column ? from[k].row_bytes : 4;
                const uint8_t *source = from[k].at(is_column, along, across) + low * source_step;
                uint8_t *dest = dest_base + low * dest_step;
                if (!is_column)
                    prefetchRowsAhead(source, from[k].row_bytes, dest, to.row_bytes, high - low);
                weightOverRun(source, source_step, run + low * vec_step, vec_step, dest, dest_step,
                              int32_t(high - low));
            }
        }
    }
    const Boolean taken = direct || errorPending() ? TRUE : FALSE;
    if (holding)
        return taken;
    {
        NESTED_LEVEL release;
        for (int32_t k = 0; k < held_count; ++k)
            pixStore->releaseTile(held[k]);
        pixStore->close(FALSE);
    }
    return taken;
}

void SOURCE_RASTER::holdTiles(Boolean hold)
{
    holding = hold;
    if (!hold)
        releaseHeldTiles();
}

void SOURCE_RASTER::setPixStore(PIX_STORE *store)
{
    if (store != pixStore && heldStore != nullptr)
        releaseHeldTiles();
    pixStore = store;
}

void SOURCE_RASTER::releaseHeldTiles()
{
    if (heldStore == nullptr)
        return;
    NESTED_LEVEL release;
    for (int32_t k = 0; k < heldCount; ++k)
        heldStore->releaseTile(heldTiles[k].tile);
    heldCount = 0;
    heldStore->close(FALSE);
    heldStore = nullptr;
}

void SOURCE_RASTER::loadSampledPixel(PIX_VEC_LIST *list)
{
    CALL_GUARD guard;
    if (pixStore == nullptr || list == nullptr) {
        reportInvalidInvocation("SOURCE_RASTER::loadPixelData( PIX_VEC_LIST *pvl_ptr )");
        return;
    }
    BBOX valid;
    pixStore->viewValidBBox(valid);
    if (sampleCounter >= 1.001f) {
        sampleCounter -= float(int32_t(sampleCounter));
        const BBOX &box = list->viewBBox();
        samplePoint.set(int32_t((int64_t(box.left) + box.right) / 2), int32_t((int64_t(box.top) + box.bottom) / 2));
    } else {
        sampleCounter += sampleStep;
    }
    const int64_t x = int64_t(samplePoint.x) - offset.x, y = int64_t(samplePoint.y) - offset.y;
    if (x < valid.left || x > valid.right || y < valid.top || y > valid.bottom || x < 0 || y < 0)
        return;
    uint32_t tile_width = 0, tile_height = 0;
    pixStore->viewTileSize(&tile_width, &tile_height);
    if (tile_width == 0 || tile_height == 0)
        return;
    Otype type = 0;
    pixStore->viewPixelType(&type);
    if (errorPending() || type <= 0 || type >= OTYPE_COUNT)
        return;
    pixStore->open(FALSE);
    if (errorPending())
        return;
    TILE *tile = nullptr;
    pixStore->viewPreviousTile(int32_t(y / tile_height), int32_t(x / tile_width), &tile);
    if (!errorPending()) {
        SCAN_PIXEL cursor(type, nullptr);
        tile->attach(int32_t(x % tile_width), int32_t(y % tile_height), &cursor);
        unsigned char pixel[MAX_PIXEL_BYTES] = {};
        if (!errorPending()) {
            const size_t bytes = size_t(std::min<int32_t>(pixBytesPerPixel[type], MAX_PIXEL_BYTES));
            std::copy(cursor.viewData(), cursor.viewData() + bytes, pixel);
            pixel[0] = 255;
            tile->detach(&cursor);
        }
        PIX_VEC *vec = nullptr;
        Boolean found = FALSE;
        list->viewFirstVec(&vec, &found);
        for (; found && !errorPending(); list->viewNextVec(&vec, &found))
            vec->convertFrom(type, pixel, 0, 0);
    }
    NESTED_LEVEL release;
    if (tile != nullptr)
        pixStore->releaseTile(tile);
    pixStore->close(FALSE);
}

TILED_SOURCE_RASTER::TILED_SOURCE_RASTER() { tileKind = SOURCE_TILE_CURRENT; }

TILED_SOURCE_RASTER::~TILED_SOURCE_RASTER() = default;

void TILED_SOURCE_RASTER::_loadPixelData(PIX_VEC_LIST *list)
{
    CALL_GUARD guard;
    PIX_STORE *store = viewPixStore();
    if (store == nullptr || list == nullptr) {
        reportInvalidInvocation(W_TILED_LOAD);
        return;
    }
    store->open(FALSE);
    if (errorPending())
        return;
    BBOX whole;
    store->viewBBox(whole);
    const BBOX &box = list->viewBBox();
    if (!whole.isEmpty() && !box.isEmpty()) {
        const int64_t w = int64_t(whole.right) - whole.left + 1, h = int64_t(whole.bottom) - whole.top + 1;
        const int64_t first_row = floorDiv(box.top, h), last_row = floorDiv(box.bottom, h);
        const int64_t first_col = floorDiv(box.left, w), last_col = floorDiv(box.right, w);
        for (int64_t j = first_row; j <= last_row && !errorPending(); ++j)
            for (int64_t i = first_col; i <= last_col && !errorPending(); ++i) {
                const int64_t dy = h * j - whole.top, dx = w * i - whole.left;
                BBOX in_store;
                if (!fitsInt32(dx) || !fitsInt32(dy) || !moveBox(box, -dx, -dy, &in_store))
                    continue;
                forEachStoreTile(store, in_store, [&](int32_t row, int32_t col) {
                    TILE *tile = nullptr;
                    fetchTile(row, col, &tile, W_TILED_LOAD);
                    if (errorPending())
                        return;
                    loadTile(tile, list, int32_t(dx), int32_t(dy), &whole, convertingLoad, skipColourPass);
                    NESTED_LEVEL release;
                    store->releaseTile(tile);
                });
            }
    }
    NESTED_LEVEL closing;
    store->close(FALSE);
}
