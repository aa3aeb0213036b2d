// Small stores for the tests of library elements made from a picture: an
// opaque grey RGBA store whose every pixel tells its place, and a reader of
// one-byte-a-pixel stores.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "foundation/error_slots.h"
#include "foundation/page.h"
#include "kernels/otype.h"
#include "pixels/raster_file.h"

// The grey level of the source pixel at (x, y).
inline unsigned char greyLevel(uint32_t x, uint32_t y) { return static_cast<unsigned char>(5 * x + y); }

// A width x height RGBA store in memory, within one tile, opaque grey of
// greyLevel(x, y).  The caller deletes it.
inline RASTER_FILE *makeGreySource(uint32_t width, uint32_t height)
{
    auto *source = new RASTER_FILE(Boolean(FALSE), nullptr, RASTER_FILE::newArgs());
    source->createDefault(width, height, OTYPE_RGBA, 0, 0);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    PAGE *page = nullptr;
    source->editPage(0, &page);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    if (page == nullptr)
        return source;
    uint32_t tw = 0, th = 0;
    source->viewTileSize(&tw, &th);
    EXPECT_TRUE(width <= tw && height <= th);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            unsigned char *p = page->data + (y * tw + x) * 4;
            p[0] = 255;
            p[1] = p[2] = p[3] = greyLevel(x, y);
        }
    source->freePage(page);
    return source;
}

// The byte at (x, y) of the first tile of a one-byte-a-pixel store; -1 when
// the tile cannot be read.
inline int maskByteAt(PIX_STORE *store, uint32_t x, uint32_t y)
{
    PAGE *page = nullptr;
    store->viewPage(0, &page);
    if (errorPending() || page == nullptr)
        return -1;
    uint32_t tw = 0, th = 0;
    store->viewTileSize(&tw, &th);
    int value = page->data[y * tw + x];
    store->freePage(page);
    return value;
}
