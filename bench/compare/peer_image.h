// What the in-process point-effect comparisons share: the opaque 4000 x
// 4000 test image (alpha, red, green, blue, every level in every channel),
// copying it into and out of a memory store's tiles, and stopping on a
// pending error.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/error_slots.h"
#include "kernels/otype.h"
#include "pixels/tests/memory_test_store.h"
#include "pixels/tile.h"

constexpr int PEER_SIDE = 4000;

inline std::vector<uint8_t> peerImage()
{
    std::vector<uint8_t> v(size_t(PEER_SIDE) * PEER_SIDE * 4);
    for (int y = 0; y < PEER_SIDE; ++y)
        for (int x = 0; x < PEER_SIDE; ++x) {
            uint8_t *p = &v[(size_t(y) * PEER_SIDE + x) * 4];
            p[0] = 255;
            p[1] = uint8_t(x * 7 + y);
            p[2] = uint8_t(x ^ y);
            p[3] = uint8_t(y * 3 + (x >> 4));
        }
    return v;
}

// Copies the image into the store's tiles (current level) or reads the
// store back into an image.
inline void transferPeerImage(PIX_STORE &store, std::vector<uint8_t> &pixels, bool into_store)
{
    uint32_t down = 0, across = 0;
    store.viewTileCounts(&down, &across);
    for (uint32_t r = 0; r < down; ++r)
        for (uint32_t c = 0; c < across; ++c) {
            TILE *tile = nullptr;
            if (into_store)
                store.editTile(int32_t(r), int32_t(c), &tile);
            else
                store.viewTile(int32_t(r), int32_t(c), &tile);
            TILE_LAYOUT layout;
            tile->viewLayout(&layout);
            // Edge tiles reach past the image.
            const int32_t rows = std::min(layout.height, PEER_SIDE - layout.origin_y);
            const size_t bytes = size_t(std::min(layout.width, PEER_SIDE - layout.origin_x)) * 4;
            for (int32_t row = 0; row < rows; ++row) {
                uint8_t *mine = layout.data + ptrdiff_t(row) * layout.row_bytes;
                uint8_t *theirs =
                    &pixels[(size_t(layout.origin_y + row) * PEER_SIDE + size_t(layout.origin_x)) * 4];
                if (into_store)
                    std::memcpy(mine, theirs, bytes);
                else
                    std::memcpy(theirs, mine, bytes);
            }
            store.releaseTile(tile);
        }
}

inline void stopOnError(const char *what)
{
    if (!errorPending())
        return;
    std::fprintf(stderr, "%s: %s: %s\n", what, errorWhere[errorLevel], errorMessage[errorLevel]);
    std::exit(1);
}

// An in-memory store of 128 x 128 tiles holding the test image at its
// previous level (committed), which a point effect reads.  Pages handed out
// to be overwritten come as they are, as from the native raster file (the
// tests' pattern would cost a pass of its own).
inline void loadPeerStore(MEMORY_TEST_STORE &store, std::vector<uint8_t> &pixels)
{
    store.scribbleOverwrites = false;
    store.createWithBackground(PEER_SIDE, PEER_SIDE, OTYPE_RGBA, 72.0f, nullptr, 128, 128, 1, 0);
    transferPeerImage(store, pixels, true);
    store.commit();
    stopOnError("store");
}

