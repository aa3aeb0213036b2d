// Reading a pixel store a damaged file handed out: opened for reading,
// at most `most` of its tiles viewed, closed again.  Errors are cleared.
#pragma once

#include <cstdint>

#include "foundation/error_slots.h"
#include "pixels/pix_store.h"
#include "pixels/tile.h"

inline void readStoreTiles(PIX_STORE *store, uint32_t most = 64)
{
    if (store == nullptr)
        return;
    resetErrorState();
    store->open(TRUE);
    if (errorPending()) {
        resetErrorState();
        return;
    }
    uint32_t down = 0, across = 0;
    store->viewTileCounts(&down, &across);
    uint32_t seen = 0;
    for (uint32_t row = 0; row < down && !errorPending() && seen < most; ++row) {
        for (uint32_t col = 0; col < across && !errorPending() && seen < most; ++col, ++seen) {
            TILE *tile = nullptr;
            store->viewTile(int32_t(row), int32_t(col), &tile);
            if (!errorPending() && tile != nullptr)
                store->releaseTile(tile);
        }
    }
    resetErrorState();
    store->close(TRUE);
    resetErrorState();
}
