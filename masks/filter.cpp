#include "masks/filter.h"

#include <algorithm>

#include "pixels/bit_row.h"
#include "pixels/tile.h"

void FILTER::filterRow(BIT_ROW *candidates, TILE *tile, int32_t x0, int32_t y, int32_t from, int32_t to)
{
    _initForFiltering();
    TILE_LAYOUT layout;
    tile->viewLayout(&layout);
    const int32_t s = std::max(tile->viewScale(), 1);
    const int64_t row = (int64_t(y) * s - layout.origin_y) / s;
    if (row < 0 || row >= layout.height) return;
    const unsigned char *line = layout.data + row * layout.row_bytes;
    for (int32_t i = from; i <= to; ++i) {
        if (candidates->testBit(i) == 0) continue;
        const int64_t column = (int64_t(x0 + i) * s - layout.origin_x) / s;
        if (column < 0 || column >= layout.width) continue;
        if (!_accepts(line + column * layout.bytes_per_pixel, layout.bytes_per_pixel)) candidates->clearBit(i);
    }
}
