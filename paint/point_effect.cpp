// POINT_EFFECT: both roads of the per-pixel effects.
//
// Vector road (`loadPixelData`): every pixel vector of the list is a single
// pixel or a row; a cursor of the bound store's type is attached to the
// unchanged source tile at the vector's place and `_applyEffect` maps the
// cursor's pixels into the vector.  Columns and unknown kinds are refused.
//
// Block road (`_perform`): the tiles the region touches, row by row; for a
// group of tiles of one row the calling thread fetches each previous-level
// tile and works out the part the region covers, the worker pool maps the
// parts (`_updatePixels` into a dense buffer of the store's type, then the
// conversion to the effect's type when the two differ), and the calling
// thread hands each buffer to the target (`_writePixels`, mode -2) and
// gives the tile back.  Pages, caches, progress and errors stay on the
// calling thread.
#include "paint/point_effect.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "paint/tile_runs.h"
#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/session_services.h"
#include "foundation/worker_pool.h"
#include "kernels/block_conversions.h"
#include "kernels/otype.h"
#include "kernels/routine_matrices.h"
#include "pixels/pix_store.h"
#include "pixels/pix_vec.h"
#include "pixels/pix_vec_list.h"
#include "pixels/tile.h"

using namespace point_effect_offsets;

namespace {

const char W_POINT_INIT[] = "POINT_EFFECT::initEffect( PIX_STORE *, Otype )";
const char W_POINT_LOAD[] = "POINT_EFFECT::loadPixelData( PIX_VEC_LIST *pix_vec_list_ptr )";
const char W_POINT_PERFORM[] = "POINT_EFFECT::_perform(  )";
const char W_POINT_APPLY[] = "POINT_EFFECT::_applyEffect( PIX_VEC *scan_pix_vec_ptr,\t\t\t\t\t     "
                             "PIX_VEC *edit_pix_vec_ptr,\t\t\t\t\t     long pix_count )";

// Tiles mapped together, taken in rows across the region: enough to keep
// the pool busy, few enough that their buffers stay small beside the
// store's own pages.  A group written straight into the store needs no
// buffers, only the tiles it holds, so it may be larger: the pool then
// wakes a few times an effect instead of once a tile row.
constexpr int32_t POINT_TILE_GROUP = 64;
constexpr int32_t POINT_STRAIGHT_TILE_GROUP = 256;

// One tile of a group: the previous-level tile, where the region starts in
// it, the stored rectangle and the box written back.
struct POINT_TILE {
    TILE *tile = nullptr;
    // The current-level tile written straight, when the effect writes
    // into its own store.
    TILE *edit = nullptr;
    const unsigned char *source = nullptr;
    uint32_t sourceRowBytes = 0;
    BBOX stored;
    BBOX written;
    bool empty = true;
};

int32_t truncScaled(int32_t value, float factor)
{
    return int32_t(float(value) * factor);
}

// Converts `count` packed pixels of one type into another: the run table's
// converter, else the per-pixel replace routine.
bool convertPixels(Otype from, Otype to, const unsigned char *src, unsigned char *dst, int32_t count)
{
    if (RowConverter run = runPixelTable[from][to]) {
        run(src, dst, count);
        return true;
    }
    PixelRoutine one = pixelRoutines[from][to][OP_REPLACE];
    if (one == nullptr)
        return false;
    const int32_t bs = pixBytesPerPixel[from], bd = pixBytesPerPixel[to];
    for (int32_t i = 0; i < count; ++i)
        one(src + ptrdiff_t(i) * bs, dst + ptrdiff_t(i) * bd, 255, nullptr);
    return true;
}

// Maps a tile's part row by row into the current-level tile: the source
// and the tile may be one page.  An effect that maps in place writes each
// row of the tile straight; another maps into the row buffer first.
void writeStraight(POINT_EFFECT &effect, const POINT_TILE &t, unsigned char *row_buffer, int32_t rows, int32_t cols,
                                 int32_t bytes_per_pixel, bool in_place)
{
    TILE_LAYOUT layout;
    t.edit->viewLayout(&layout);
    const size_t row_bytes = size_t(cols) * size_t(bytes_per_pixel);
    const unsigned char *src = t.source;
    unsigned char *dst = layout.data + ptrdiff_t(t.stored.top - layout.origin_y) * layout.row_bytes +
                         ptrdiff_t(t.stored.left - layout.origin_x) * bytes_per_pixel;
    // Rows that follow one another in the tile are one dense rectangle:
    // mapped by a single call, which lets the effect treat a whole tile as
    // one run where its mapping allows.
    if (in_place && size_t(layout.row_bytes) == row_bytes) {
        effect._updatePixels(src, dst, t.sourceRowBytes, t.stored);
        return;
    }
    for (int32_t y = 0; y < rows; ++y, src += t.sourceRowBytes, dst += layout.row_bytes) {
        const BBOX row(t.stored.top + y, t.stored.left, t.stored.right, t.stored.top + y);
        if (in_place) {
            effect._updatePixels(src, dst, t.sourceRowBytes, row);
            continue;
        }
        std::memset(row_buffer, 0, row_bytes);
        effect._updatePixels(src, row_buffer, t.sourceRowBytes, row);
        std::memcpy(dst, row_buffer, row_bytes);
    }
}

} // namespace

POINT_EFFECT::POINT_EFFECT(const ImplConstr &args) : EFFECT(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    upgradeLevel(POINT_EFFECT_LEVEL_TYPE, POINT_EFFECT_BODY_END, 0);
    if (errorPending())
        return;
    if (file == nullptr) {
        putFloat(body, POINT_WEIGHT, 1.0f);
        putInt32(body, POINT_MODE, 0);
    }
}

POINT_EFFECT::~POINT_EFFECT() = default;

bool POINT_EFFECT::checkPointRecord(const char *where)
{
    const char *problem = nullptr;
    if (storedBodyLength + 4 < POINT_EFFECT_BODY_END)
        problem = "A point effect is too small for its kind";
    else if (!std::isfinite(getFloat(body, POINT_WEIGHT)))
        problem = "A point effect's weight is not a number";
    if (problem == nullptr)
        return true;
    reportError(ERR_DAMAGED_OBJECT, problem, where);
    return false;
}

float POINT_EFFECT::viewPointWeight() const { return getFloat(body, POINT_WEIGHT); }
void POINT_EFFECT::setPointWeight(float weight) { putFloat(body, POINT_WEIGHT, weight); }
int32_t POINT_EFFECT::viewPointMode() const { return getInt32(body, POINT_MODE); }
void POINT_EFFECT::setPointMode(int32_t mode) { putInt32(body, POINT_MODE, mode); }

void POINT_EFFECT::initEffect(PIX_STORE *bound, Otype type)
{
    CALL_GUARD guard;
    EFFECT::initEffect(bound, type);
    if (errorPending())
        return;
    pointType = type;
    try {
        workBuffer.assign(POINT_EFFECT_WORK_BYTES, 0);
    } catch (const std::bad_alloc &) {
        reportOutOfMemory(W_POINT_INIT);
        NESTED_LEVEL cleanup;
        std::vector<unsigned char>().swap(workBuffer);
    }
}

void POINT_EFFECT::endEffect() { std::vector<unsigned char>().swap(workBuffer); }

unsigned char *POINT_EFFECT::viewWorkBuffer(int32_t pixels, int32_t bytes_per_pixel)
{
    const size_t needed = std::max<size_t>(size_t(POINT_EFFECT_WORK_BYTES),
                                           size_t(std::max(pixels, 0)) * size_t(std::max(bytes_per_pixel, 0)));
    if (workBuffer.size() < needed)
        workBuffer.resize(needed);
    std::fill(workBuffer.begin(), workBuffer.begin() + ptrdiff_t(needed), 0);
    return workBuffer.data();
}

void POINT_EFFECT::setAttributes(const BBOX &r, const BBOX &, Boolean, Boolean) { region = r; }

Boolean POINT_EFFECT::isEquivalent(const EFFECT *other_effect_ptr)
{
    auto *other = dynamic_cast<const POINT_EFFECT *>(other_effect_ptr);
    if (other == nullptr)
        return FALSE;
    return viewPointWeight() == other->viewPointWeight() && viewPointMode() == other->viewPointMode() ? TRUE
                                                                                                      : FALSE;
}

void POINT_EFFECT::_copyTo(EFFECT *other_effect_ptr)
{
    EFFECT::_copyTo(other_effect_ptr);
    if (auto *other = dynamic_cast<POINT_EFFECT *>(other_effect_ptr)) {
        other->setPointWeight(viewPointWeight());
        other->setPointMode(viewPointMode());
    }
}

void POINT_EFFECT::_applyEffect(PIX_VEC *, PIX_VEC *, int32_t) { reportInvalidInvocation(W_POINT_APPLY); }

void POINT_EFFECT::_updatePixels(const unsigned char *, unsigned char *, uint32_t, BBOX) {}

// ---- The vector road

void POINT_EFFECT::loadPixelData(PIX_VEC_LIST *list)
{
    CALL_GUARD guard;
    if (list == nullptr || sourceTile == nullptr) {
        reportInvalidInvocation(W_POINT_LOAD);
        return;
    }
    walkRunsOnTile(list, sourceTile, storeType, W_POINT_LOAD,
                   [this](PIX_VEC *scan, PIX_VEC *run, int32_t count) { _applyEffect(scan, run, count); });
}

// ---- The block road

void POINT_EFFECT::_perform()
{
    CALL_GUARD guard;
    if (store == nullptr || region.isEmpty())
        return;
    int32_t first_row = 0, first_col = 0, last_row = -1, last_col = -1;
    store->viewTileRange(region, &first_row, &first_col, &last_row, &last_col);
    if (errorPending() || last_row < first_row || last_col < first_col)
        return;
    prepareBlockRun();
    if (errorPending())
        return;
    SESSION_SERVICES *session = SESSION_SERVICES::current();
    const int32_t total = (last_row - first_row + 1) * (last_col - first_col + 1);
    if (session != nullptr)
        session->beginProgressStep();
    int32_t done = 0;
    const int32_t group = writesGroupsStraight() ? POINT_STRAIGHT_TILE_GROUP : POINT_TILE_GROUP;
    const TILE_SPAN span{first_row, first_col, last_col - first_col + 1};
    for (int32_t first = 0; first < total && !errorPending(); first += group)
        mapTileGroup(span, first, std::min(group, total - first), &done, total);
    if (session != nullptr && !errorPending())
        session->endProgressStep();
}

// An effect that only replaces pixels of its own store at full resolution
// has the workers write each tile's result straight into the tile's
// current level, which is what _writePixels would do a tile later.
bool POINT_EFFECT::writesGroupsStraight()
{
    return storeType == pointType && std::max(scaleFactor, 1) == 1 && writesTilesStraight() &&
           writesStraightIntoStore();
}

// The tiles numbered first to first + n - 1 in rows across the span.
void POINT_EFFECT::mapTileGroup(const TILE_SPAN &span, int32_t first, int32_t n, int32_t *done, int32_t total)
{
    const int32_t bs = pixBytesPerPixel[storeType];
    const int32_t be = pixBytesPerPixel[pointType];
    const bool converting = storeType != pointType;
    const size_t tile_pixels = size_t(std::max(tileWidth, 1)) * size_t(std::max(tileHeight, 1));
    std::vector<POINT_TILE> tiles(static_cast<size_t>(n));
    const auto rowOf = [&](int32_t i) { return span.first_row + (first + i) / span.cols; };
    const auto colOf = [&](int32_t i) { return span.first_col + (first + i) % span.cols; };

    const int32_t s = std::max(scaleFactor, 1);
    const bool straight = writesGroupsStraight();
    const bool in_place = straight && mapsInPlace();
    // Buffer B of each tile (the store's type) and, when the types differ,
    // buffer A (the effect's type); one allocation for the group, each
    // tile's part cleared by the worker that maps into it.  A straight
    // write needs a row of B at most (cleared a row at a time), mapping in
    // place none.
    const size_t b_bytes = straight ? (in_place ? 0 : size_t(std::max(tileWidth, 1)) * size_t(bs))
                                    : tile_pixels * size_t(bs);
    const size_t a_bytes = converting ? tile_pixels * size_t(be) : 0;
    std::unique_ptr<unsigned char[]> buffers;
    if (b_bytes + a_bytes > 0) {
        buffers.reset(new (std::nothrow) unsigned char[(b_bytes + a_bytes) * size_t(n)]);
        if (buffers == nullptr) {
            reportOutOfMemory(W_POINT_PERFORM);
            return;
        }
    }

    // Fetch (calling thread): each previous-level tile and the part of the
    // region it holds, in full-resolution and stored pixels.
    const float f = 1.0f / float(s);
    for (int32_t i = 0; i < n && !errorPending(); ++i) {
        POINT_TILE &t = tiles[size_t(i)];
        store->viewPreviousTile(rowOf(i), colOf(i), &t.tile);
        if (errorPending())
            break;
        BBOX tile_box;
        t.tile->viewBBox(&tile_box);
        TILE_LAYOUT layout;
        t.tile->viewLayout(&layout);
        const BBOX part(std::max(tile_box.top, region.top), std::max(tile_box.left, region.left),
                        std::min(tile_box.right, region.right), std::min(tile_box.bottom, region.bottom));
        if (part.isEmpty())
            continue;
        t.empty = false;
        t.sourceRowBytes = uint32_t(layout.row_bytes);
        t.source = layout.data + ptrdiff_t((part.top - tile_box.top) / s) * layout.row_bytes +
                   ptrdiff_t((part.left - tile_box.left) / s) * bs;
        t.stored = BBOX(truncScaled(part.top, f), truncScaled(part.left, f), truncScaled(part.right, f),
                        truncScaled(part.bottom, f));
        t.written = BBOX(t.stored.top * s, t.stored.left * s, (t.stored.right + 1) * s - 1,
                         (t.stored.bottom + 1) * s - 1);
        // A tile the region covers whole is overwritten whole when the
        // effect maps in place: none of its earlier bytes are needed.
        const bool whole = part.top == tile_box.top && part.left == tile_box.left &&
                           part.right == tile_box.right && part.bottom == tile_box.bottom;
        if (in_place && whole)
            store->editTileToOverwrite(rowOf(i), colOf(i), &t.edit);
        else if (straight)
            store->editTile(rowOf(i), colOf(i), &t.edit);
    }

    // Map (worker pool): pixels only, each tile into its own buffers.
    std::vector<unsigned char> failed(static_cast<size_t>(n), 0);
    auto map = [&](int32_t i) {
        POINT_TILE &t = tiles[size_t(i)];
        if (t.empty || t.tile == nullptr)
            return;
        unsigned char *b = buffers.get() + size_t(i) * (b_bytes + a_bytes);
        const int32_t rows = t.stored.bottom - t.stored.top + 1;
        const int32_t cols = t.stored.right - t.stored.left + 1;
        if (t.edit != nullptr) {
            writeStraight(*this, t, b, rows, cols, bs, in_place);
            return;
        }
        std::memset(b, 0, b_bytes + a_bytes);
        _updatePixels(t.source, b, t.sourceRowBytes, t.stored);
        if (converting && !convertPixels(storeType, pointType, b, b + b_bytes, rows * cols))
            failed[size_t(i)] = 1;
    };
    // A straight write changes the store only where the walk in tile order
    // would.  After a failure in the fetch, the tiles before the failing
    // one are mapped all the same, as that walk would have left them: a
    // tile handed out to be overwritten holds none of its earlier bytes.
    if (errorPending()) {
        if (straight)
            for (int32_t i = 0; i < n; ++i)
                if (tiles[size_t(i)].edit != nullptr)
                    map(i);
    } else if (mapsTilesInParallel()) {
        parallelFor(n, map);
    } else {
        for (int32_t i = 0; i < n && !errorPending(); ++i)
            map(i);
    }

    // Write (calling thread), in tile order; every tile is given back.
    SESSION_SERVICES *session = SESSION_SERVICES::current();
    for (int32_t i = 0; i < n; ++i) {
        POINT_TILE &t = tiles[size_t(i)];
        if (t.tile == nullptr)
            continue;
        if (!errorPending() && failed[size_t(i)] != 0)
            reportInvalidInvocation(W_POINT_PERFORM);
        if (!errorPending()) {
            ++*done;
            if (session != nullptr)
                session->reportProgressCount(*done, total);
        }
        if (!errorPending() && !t.empty && t.edit == nullptr) {
            unsigned char *b = buffers.get() + size_t(i) * (b_bytes + a_bytes);
            _writePixels(reinterpret_cast<char *>(converting ? b + b_bytes : b), t.written, PIX_STORE_REPLACE_PIXELS);
        }
        for (TILE *held : {t.edit, t.tile}) {
            if (held == nullptr)
                continue;
            if (errorPending()) {
                NESTED_LEVEL releasing;
                store->releaseTile(held);
            } else {
                store->releaseTile(held);
            }
        }
    }
}
