// Row helpers shared by the bit-mask map's files: the layout of new rows
// around a box, making a row array, box arithmetic, and clipped writes of
// a run of bits.
#pragma once

#include <algorithm>
#include <cstdint>

#include "foundation/bbox.h"
#include "foundation/checked_new.h"
#include "pixels/bit_row.h"
#include "pixels/bit_row_array.h"

// New rows around a box of width w: (w + 33) / 32 words, the box's left
// column on bit 1, one clear column at least on each side.
struct ROW_LAYOUT {
    BBOX box;
    int32_t words = 0;
    int32_t rows = 0;

    static ROW_LAYOUT around(const BBOX &b)
    {
        ROW_LAYOUT l;
        l.box = b;
        const int64_t w = int64_t(b.right) - b.left + 1;
        l.words = int32_t((w + 33) / 32);
        l.rows = b.bottom - b.top + 1;
        return l;
    }
    BBOX rowBox() const
    {
        return BBOX(box.top, box.left - 1, int32_t(int64_t(box.left) - 2 + 32 * int64_t(words)), box.bottom);
    }
};

// A clear array of words x rows, or null with the error pending (code 1
// when it cannot be had at all).
inline BIT_ROW_ARRAY *newRowArray(int32_t words, int32_t rows, OP_RASTER_MGR *mgr, const char *where)
{
    return checkedNew<BIT_ROW_ARRAY>(where, words, rows, mgr, BIT_ROW_ARRAY::newArgs());
}

// Sets or clears bits bit .. bit + n - 1 of row `row`, cut to the rows.
inline void writeRun(BIT_ROW_ARRAY *rows, const BBOX &row_box, int32_t row, int32_t bit, int32_t n, bool set)
{
    const int32_t width = row_box.right - row_box.left + 1;
    if (row < 0 || row > row_box.bottom - row_box.top) return;
    const int32_t from = std::max(bit, 0);
    const int32_t to = int32_t(std::min<int64_t>(int64_t(bit) + n, width));
    if (to <= from) return;
    BIT_ROW *r = *rows->viewRow(row);
    if (set)
        r->setBits(from, to - from);
    else
        r->clearBits(from, to - from);
}

// Calls fn(start, length) for each run of set bits of the row between bits
// from and to (inclusive), left to right.
template <class FN>
inline void forEachRun(const BIT_ROW *row, int32_t from, int32_t to, FN fn)
{
    while (from <= to) {
        int32_t start = -1, length = 0;
        row->findRun(from, to, &start, &length);
        if (length <= 0) return;
        fn(start, length);
        from = start + length + 1;
    }
}
