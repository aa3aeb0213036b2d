// The walk over the tiles of a store that an area touches, shared by the
// picture's passes that work tile by tile.
#pragma once

#include <cstdint>

#include "foundation/bbox.h"
#include "foundation/error_slots.h"
#include "picture/objects/box_union.h"
#include "pixels/pix_store.h"

// Calls fn(row, column, tile box, tile box within the area) for every tile
// of the store the area touches, row-major, until an error is pending.
template <typename FN>
void forEachAreaTile(PIX_STORE *store, const BBOX &area, FN fn)
{
    if (area.isEmpty())
        return;
    int32_t first_row = 0, first_col = 0, last_row = -1, last_col = -1;
    store->viewTileRange(area, &first_row, &first_col, &last_row, &last_col);
    for (int32_t row = first_row; row <= last_row && !errorPending(); ++row)
        for (int32_t col = first_col; col <= last_col && !errorPending(); ++col) {
            BBOX tile_box;
            store->viewTileBBox(row, col, tile_box);
            const BBOX part = sharedBox(tile_box, area);
            if (!part.isEmpty())
                fn(row, col, tile_box, part);
        }
}
