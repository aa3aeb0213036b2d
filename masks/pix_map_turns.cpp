// PIX_MAP: moves, and the exact quarter turns and mirrors.
//
// A move shifts the boxes only; no bit is touched.  A quarter turn or a
// mirror copies every bit of the box of the set bits into new rows laid out
// by the usual rule (content from bit 1), and places the result where the
// box, turned about its own integer centre, lands.  The turns are exact, so
// four quarter turns, or any mirror done twice, give the map back.
#include <cmath>
#include <memory>
#include <vector>

#include "foundation/error_slots.h"
#include "geometry/float_point.h"
#include "masks/pix_map.h"
#include "masks/pix_map_rows.h"

namespace {

// The box of the set bits read once into plain words, so that the turns
// can read it in any order without going back to the row pages.
struct DENSE_BITS {
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;
    std::vector<uint32_t> words;

    bool test(int32_t x, int32_t y) const
    {
        return (words[size_t(y) * size_t(stride) + size_t(x >> 5)] & (0x80000000u >> (x & 31))) != 0;
    }
};

bool readDense(BIT_ROW_ARRAY *rows, const BBOX &rb, const BBOX &box, DENSE_BITS &dense, const char *where)
{
    dense.width = box.right - box.left + 1;
    dense.height = box.bottom - box.top + 1;
    dense.stride = (dense.width + 31) / 32;
    try {
        dense.words.assign(size_t(dense.stride) * size_t(dense.height), 0);
    } catch (const std::bad_alloc &) {
        reportOutOfMemory(where);
        return false;
    }
    std::unique_ptr<BIT_ROW> line(checkedNew<BIT_ROW>(where, dense.stride, BIT_ROW::newArgs()));
    if (line == nullptr) return false;
    for (int32_t y = 0; y < dense.height && !errorPending(); ++y) {
        line->clearWords(0, dense.stride);
        line->orBits(*rows->viewRow(box.top + y - rb.top), box.left - rb.left, 0, dense.width);
        std::copy(line->viewWords(), line->viewWords() + dense.stride, dense.words.begin() + ptrdiff_t(y) * dense.stride);
    }
    return !errorPending();
}

} // namespace

// ---------------------------------------------------------------------------
// Moves

void PIX_MAP::coreMove(int32_t dx, int32_t dy)
{
    CALL_GUARD guard;
    if (!viewKeepTransform()) {
        const float m[9] = {1, 0, float(dx), 0, 1, float(dy), 0, 0, 1};
        multiplyTransform(m);
    }
    if (viewKeepKnots()) return;
    refreshBand();
    shiftBoxes(dx, dy);
    refreshBand();
}

void PIX_MAP::shiftBoxes(int32_t dx, int32_t dy)
{
    const BBOX b = viewRawBBox(), rb = viewRowBBox();
    if (!b.isEmpty()) writeBox(pix_map_body::BBOX_AT, BBOX(b.top + dy, b.left + dx, b.right + dx, b.bottom + dy));
    if (!rb.isEmpty())
        writeBox(pix_map_body::ROW_BBOX, BBOX(rb.top + dy, rb.left + dx, rb.right + dx, rb.bottom + dy));
}

void PIX_MAP::moveBy(const FLOAT_POINT &delta)
{
    // Truncated toward zero; a delta that is no number or beyond the 32-bit
    // range moves nothing.
    const auto whole = [](float v) -> int32_t {
        return std::isfinite(v) && std::fabs(v) < 2147483520.0f ? int32_t(v) : 0;
    };
    coreMove(whole(delta.x), whole(delta.y));
}

void PIX_MAP::moveBy(const LONG_POINT &delta) { coreMove(delta.x, delta.y); }

void PIX_MAP::moveBy(int32_t dx, int32_t dy) { coreMove(dx, dy); }

void PIX_MAP::moveTo(const LONG_POINT &point) { moveTo(point.x, point.y); }

void PIX_MAP::moveTo(int32_t x, int32_t y)
{
    CALL_GUARD guard;
    _updateBBox();
    if (errorPending()) return;
    const BBOX b = viewRawBBox();
    coreMove(x - b.left, y - b.top);
}

// ---------------------------------------------------------------------------
// Quarter turns and mirrors

// The new rows: `source` (r, c) gives the old pixel (x, y), relative to the
// box's top-left, that new row r, column c (from 0) copies; a turn that
// swaps the sides makes rows of the old height.
template <class MAP>
void PIX_MAP::turnBits(bool swaps_sides, MAP source, const char *where)
{
    CALL_GUARD guard;
    _updateBBox();
    const BBOX box = viewRawBBox();
    BIT_ROW_ARRAY *old = viewBitRows();
    if (errorPending() || box.isEmpty() || old == nullptr) return;
    const int32_t w = box.right - box.left + 1, h = box.bottom - box.top + 1;
    const int32_t new_width = swaps_sides ? h : w, new_rows = swaps_sides ? w : h;
    DENSE_BITS dense;
    if (!readDense(old, viewRowBBox(), box, dense, where)) return;
    const int32_t words = int32_t((int64_t(new_width) + 33) / 32);
    BIT_ROW_ARRAY *made = newRowArray(words, new_rows, nullptr, where);
    if (made == nullptr) return;
    for (int32_t r = 0; r < new_rows && !errorPending(); ++r) {
        BIT_ROW *row = *made->viewRow(r);
        for (int32_t c = 0; c < new_width; ++c) {
            int32_t x = 0, y = 0;
            source(r, c, dense.width, dense.height, x, y);
            if (dense.test(x, y)) row->setBit(c + 1);
        }
    }
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete made;
        return;
    }
    installTurned(made, new_width, new_rows);
}

void PIX_MAP::installTurned(BIT_ROW_ARRAY *rows, int32_t width, int32_t count)
{
    // The new box keeps the old box's centre.  When a turn swaps sides of
    // different parity the centre falls between two pixels: the longer side
    // rounds down and the shorter side up, so that the swap back (where the
    // two sides change roles) lands exactly where the map was.
    const BBOX b = viewRawBBox();
    const auto place = [](int64_t doubled_centre, int32_t length, bool longer) {
        const int64_t twice = doubled_centre - (length - 1);
        const int64_t half = twice >= 0 ? twice / 2 : -((-twice + 1) / 2);  // floor
        return int32_t((twice & 1) != 0 && !longer ? half + 1 : half);
    };
    const int32_t left = place(int64_t(b.left) + b.right, width, width > count);
    const int32_t top = place(int64_t(b.top) + b.bottom, count, count > width);
    const int32_t words = int32_t((int64_t(width) + 33) / 32);
    const BBOX row_box(top, left - 1, int32_t(int64_t(left) - 2 + 32 * int64_t(words)), top + count - 1);
    installRows(rows, row_box, words, count);
    writeBox(pix_map_body::BBOX_AT, BBOX(top, left, left + width - 1, top + count - 1));
    setBBoxCurrent(FALSE);
    _updateBBox();
}

namespace {
const char W_ROT90[] = "PIX_MAP::__rotateBy90( )";
const char W_ROT180[] = "PIX_MAP::__rotateBy180( )";
const char W_ROT270[] = "PIX_MAP::__rotateBy270( )";
const char W_FLIPX[] = "PIX_MAP::__flipX( )";
const char W_FLIPY[] = "PIX_MAP::__flipY( )";
const char W_FLIPM45[] = "PIX_MAP::__flipMinus45( )";
const char W_FLIPP45[] = "PIX_MAP::__flipPlus45( )";

} // namespace

// Each new pixel (row r, column c from 0) copies the old pixel (x, y)
// relative to the box's top-left; w and h are the old box's sizes.
// The top edge becomes the right edge.
void PIX_MAP::__rotateBy90()
{
    turnBits(true, [](int32_t r, int32_t c, int32_t, int32_t h, int32_t &x, int32_t &y) { x = r, y = h - 1 - c; }, W_ROT90);
}

void PIX_MAP::__rotateBy180()
{
    turnBits(false, [](int32_t r, int32_t c, int32_t w, int32_t h, int32_t &x, int32_t &y) { x = w - 1 - c, y = h - 1 - r; },
             W_ROT180);
}

void PIX_MAP::__rotateBy270()
{
    turnBits(true, [](int32_t r, int32_t c, int32_t w, int32_t, int32_t &x, int32_t &y) { x = w - 1 - r, y = c; }, W_ROT270);
}

// Rows top to bottom.
void PIX_MAP::__flipX()
{
    turnBits(false, [](int32_t r, int32_t c, int32_t, int32_t h, int32_t &x, int32_t &y) { x = c, y = h - 1 - r; }, W_FLIPX);
}

// Columns left to right.
void PIX_MAP::__flipY()
{
    turnBits(false, [](int32_t r, int32_t c, int32_t w, int32_t, int32_t &x, int32_t &y) { x = w - 1 - c, y = r; }, W_FLIPY);
}

// The transpose.
void PIX_MAP::__flipMinus45()
{
    turnBits(true, [](int32_t r, int32_t c, int32_t, int32_t, int32_t &x, int32_t &y) { x = r, y = c; }, W_FLIPM45);
}

// The other diagonal.
void PIX_MAP::__flipPlus45()
{
    turnBits(true, [](int32_t r, int32_t c, int32_t w, int32_t h, int32_t &x, int32_t &y) { x = w - 1 - r, y = h - 1 - c; },
             W_FLIPP45);
}
