// The spreading of a raw page's stored pixels back to whole pixels: the
// block and three-byte roads give the bytes of the one-pixel-at-a-time
// spread, over whole tiles, narrow edge tiles and rows left wider.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "foundation/raw_pixels.h"

namespace {

TEST(RawPixels, EveryRoadGivesTheBytesOfTheOnePixelSpread)
{
    const struct {
        int32_t width, height, tile_width, colour, lead;
    } cases[] = {
        {256, 256, 256, 3, 1}, // a whole tile of an opaque picture
        {100, 7, 128, 3, 1},   // an edge tile: rows of the page left wider
        {1, 1, 2, 3, 1},       {1, 5, 1, 3, 1},   {255, 3, 256, 3, 1},
        {64, 64, 64, 4, 0},    // opacity kept, the rows already in place
        {30, 9, 32, 4, 0},     {17, 4, 20, 3, 0}, // whole pixels moved a row at a time
        {40, 6, 48, 1, 1},     {12, 3, 16, 2, 1}, // other stored sizes: one pixel at a time
    };
    for (const auto &c : cases) {
        const size_t bytes = size_t(c.tile_width) * size_t(c.height) * size_t(c.colour + c.lead);
        std::vector<unsigned char> expected(bytes);
        uint32_t x = 2463534242u;
        for (unsigned char &b : expected) {
            x ^= x << 13, x ^= x >> 17, x ^= x << 5;
            b = static_cast<unsigned char>(x);
        }
        std::vector<unsigned char> got = expected;
        spreadRawPixelsEach(expected.data(), c.width, c.height, c.tile_width, c.colour, c.lead);
        spreadRawPixels(got.data(), c.width, c.height, c.tile_width, c.colour, c.lead);
        size_t first_difference = bytes;
        for (size_t i = 0; i < bytes && first_difference == bytes; ++i)
            if (got[i] != expected[i])
                first_difference = i;
        EXPECT_EQ(first_difference, bytes) << c.width << " x " << c.height << " on rows of " << c.tile_width
                                           << ", " << c.colour << " bytes stored, lead " << c.lead;
    }
}

} // namespace
