#include "masks/filter.h"

#include <algorithm>

#include "pixels/bit_row.h"
#include "pixels/tile.h"

void FILTER::filterRow(BIT_ROW *candidates, TILE *tile, int32_t x0, int32_t y, int32_t from, int32_t to)
{
    _initForFiltering();
    if (from < 0) from = 0;
    if (to < from) return;
    TILE_LAYOUT layout;
    tile->viewLayout(&layout);
    const int32_t s = std::max(tile->viewScale(), 1);
    const int64_t row = (int64_t(y) * s - layout.origin_y) / s;
    if (row < 0 || row >= layout.height) return;
    const unsigned char *line = layout.data + row * layout.row_bytes;
    uint32_t *words = candidates->viewWords();
    // The set candidates a word at a time: empty words cost one test.
    for (int32_t w = from >> 5; w <= to >> 5; ++w) {
        uint32_t bits = words[w];
        if (w == from >> 5) bits &= BIT_ROW::fromMask[from & 31];
        if (w == to >> 5) bits &= ~BIT_ROW::fromMask[(to & 31) + 1];
        while (bits != 0) {
            const int32_t k = __builtin_clz(bits);
            bits &= ~(0x80000000u >> k);
            const int32_t i = 32 * w + k;
            const int64_t column = (int64_t(x0 + i) * s - layout.origin_x) / s;
            if (column < 0 || column >= layout.width) continue;
            if (!_accepts(line + column * layout.bytes_per_pixel, layout.bytes_per_pixel))
                words[w] &= ~(0x80000000u >> k);
        }
    }
}
