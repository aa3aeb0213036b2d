/*
 * Feeds TILE pixels from sources other than pixel-vector lists (a single pixel, a flat colour,
 * another tile, a mask tile or a raw buffer) and compares the resulting bytes with values worked
 * out by hand. Each test lays BufferTile objects over small boxes, sets their bytes directly,
 * makes a TILE call and reads the bytes back through at() or the whole vector. RGBA pixels are
 * stored alpha first, then red, green and blue. Boxes are given as top, left, right, bottom with
 * inclusive edges, while at() takes row and then column. Calls that must be refused are checked
 * through the library's error state.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "pixels/color.h"
#include "pixels/tests/tile_fixture.h"

namespace {

class TileSources : public LibraryTest {};

TEST_F(TileSources, OnePixelFillsEveryStoredPixelOfALargeTile)
{
    // 256 x 160 pixels: one run longer than the 16-bit counts allow.
    BufferTile t(OTYPE_RGBA, BBOX(0, 0, 255, 159));
    unsigned char bytes[4] = {255, 1, 2, 3};
    SCAN_PIXEL pixel(OTYPE_RGBA, bytes);
    t.tile.replacePixels(pixel);
    ASSERT_FALSE(errorPending());
    // ASSERT stops at the first wrong pixel and prints its index, so a run cut short shows where
    // it ended instead of giving up to 40960 failures.
    for (size_t i = 0; i < t.bytes.size(); i += 4)
        ASSERT_EQ(pixelOf(&t.bytes[i], 4), (std::vector<unsigned char>{255, 1, 2, 3})) << i / 4;
}

TEST_F(TileSources, RegionFillsPaintTheColourInsideTheRegion)
{
    BufferTile t(OTYPE_RGBA, BBOX(0, 0, 3, 3));
    unsigned char colour[4] = {255, 9, 8, 7};
    // Rows 1 to 5 and columns 1 to 2: the region reaches below the last tile row, 3, so the fill
    // has to be clipped to the tile. Row 3 must still be painted.
    t.tile.replacePixels(BBOX(1, 1, 2, 5), reinterpret_cast<char *>(colour), FALSE, FALSE);
    EXPECT_EQ(pixelOf(t.at(1, 1), 4), pixelOf(colour, 4));
    EXPECT_EQ(pixelOf(t.at(3, 2), 4), pixelOf(colour, 4));
    EXPECT_EQ(t.at(0, 1)[0], 0);
    EXPECT_EQ(t.at(1, 3)[0], 0);
    // With opacity 0 the colour-opacity slot replaces with nothing.
    t.tile.replacePixels(BBOX(0, 0, 0, 0), reinterpret_cast<char *>(colour), 0, FALSE, FALSE);
    EXPECT_EQ(pixelOf(t.at(0, 0), 4), (std::vector<unsigned char>{0, 0, 0, 0}));
}

TEST_F(TileSources, TilesAtTheSameStoredPositions)
{
    BufferTile src(OTYPE_RGBA, BBOX(0, 0, 3, 3));
    // The largest value is 63 * 3 = 189, so no source byte can be mistaken for the 200 that fills
    // the destination.
    for (size_t i = 0; i < src.bytes.size(); ++i)
        src.bytes[i] = uint8_t(i * 3);
    BufferTile dst(OTYPE_RGBA, BBOX(0, 0, 3, 3), 1, 200);
    // Only the colour bytes move. Pixel (1, 1) is the sixth, with source bytes 60, 63, 66, 69: its
    // last byte becomes 69 while its alpha stays 200, not 60. Pixel (1, 2) lies outside the region
    // and is untouched.
    dst.tile.replaceColor(&src.tile, BBOX(1, 1, 1, 1));
    EXPECT_EQ(dst.at(1, 1)[0], 200);
    EXPECT_EQ(dst.at(1, 1)[3], src.at(1, 1)[3]);
    EXPECT_EQ(dst.at(1, 2)[3], 200);
    dst.tile.replacePixels(&src.tile, BBOX(0, 0, 3, 3));
    EXPECT_EQ(dst.bytes, src.bytes);
}

TEST_F(TileSources, ColourThroughAMaskTile)
{
    BufferTile mask(OTYPE_MASK, BBOX(0, 0, 2, 0));
    // The tile was built on this vector's storage, so assigned bytes must match its size; a longer
    // list could move the storage away from the tile.
    mask.bytes = {255, 0, 51};
    unsigned char colour[4] = {255, 200, 100, 0};
    // Inverting turns coverage m into 255 - m. The tile starts at zero, so the result is the
    // colour's share alone: at m = 51, one fifth, red is 200 / 5 = 40, and inverted it is 200 *
    // 204 / 255 = 160.
    for (Boolean invert : {FALSE, TRUE}) {
        BufferTile t(OTYPE_RGBA, BBOX(0, 0, 2, 0));
        t.tile.compositePixels(BBOX(0, 0, 2, 0), &mask.tile, OTYPE_MASK, reinterpret_cast<char *>(colour), 255, TRUE,
                               invert, TRUE, 0, 0, 0, 0u, nullptr, FALSE);
        ASSERT_FALSE(errorPending());
        const unsigned char full = invert ? 0 : 255, none = invert ? 255 : 0;
        EXPECT_EQ(t.at(0, 0)[0], full);
        EXPECT_EQ(t.at(0, 1)[0], none);
        EXPECT_EQ(t.at(0, 2)[1], invert ? 160 : 40);
    }
    // Without a mask tile the whole region is covered.
    BufferTile t(OTYPE_RGBA, BBOX(0, 0, 2, 0));
    // The region starts at column 1, so column 0 must stay empty even though no mask limits the
    // paint.
    t.tile.compositePixels(BBOX(0, 1, 2, 0), nullptr, OTYPE_RGBA, reinterpret_cast<char *>(colour), 255, FALSE, FALSE,
                           TRUE, 0, 0, 0, 0u, nullptr, FALSE);
    EXPECT_EQ(t.at(0, 0)[0], 0);
    EXPECT_EQ(pixelOf(t.at(0, 1), 4), pixelOf(colour, 4));
}

TEST_F(TileSources, CompositeTileModes)
{
    struct Case {
        const char *what;
        float opacity;
        Boolean premultiplied;
        std::vector<unsigned char> src, dst, want;
    };
    // The transparent sources carry leftover colour 9, which must not leak into the destination
    // even when premultiplied. White over white at one half must come back as 255 without wrapping
    // past a byte. An opacity that is not a number leaves the destination as it was.
    const Case cases[] = {
        {"opaque source at full opacity", 1.0f, TRUE, {255, 10, 20, 30}, {255, 200, 200, 200}, {255, 10, 20, 30}},
        {"half opacity stays in range", 0.5f, TRUE, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}},
        {"transparent source, premultiplied", 1.0f, TRUE, {0, 9, 9, 9}, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"transparent source, half", 0.5f, TRUE, {0, 9, 9, 9}, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"transparent source, straight", 1.0f, FALSE, {0, 9, 9, 9}, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"straight blend", 1.0f, FALSE, {255, 0, 0, 0}, {255, 255, 255, 255}, {255, 0, 0, 0}},
        {"not a number", std::nanf(""), FALSE, {255, 0, 0, 0}, {255, 255, 255, 255}, {255, 255, 255, 255}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        BufferTile src(OTYPE_RGBA, BBOX(0, 0, 0, 0));
        BufferTile dst(OTYPE_RGBA, BBOX(0, 0, 0, 0));
        src.bytes = c.src;
        dst.bytes = c.dst;
        dst.tile.compositeTile(&src.tile, BBOX(0, 0, 0, 0), LONG_POINT(0, 0), c.opacity, c.premultiplied);
        EXPECT_EQ(dst.bytes, c.want);
    }
}

TEST_F(TileSources, BufferCopiesAndComposites)
{
    // One opaque pixel and one of alpha 0 that still has colour bytes: copying must carry the 99s
    // over, while compositing must ignore them.
    std::vector<unsigned char> buffer = {255, 10, 20, 30, 0, 99, 99, 99};
    char *b = reinterpret_cast<char *>(buffer.data());
    const BBOX box(0, 0, 1, 0);
    {
        BufferTile t(OTYPE_RGBA, box, 1, 50);
        t.tile.copyBuffer(b, OTYPE_RGBA, nullptr, box, 255, FALSE, FALSE, 0);
        EXPECT_EQ(t.bytes, buffer);
        // The tile already equals the buffer here, so this shows that opacity 0 does not clear it.
        // The next block starts from 50s to show that nothing is copied either.
        t.tile.copyBuffer(b, OTYPE_RGBA, nullptr, box, 0, FALSE, FALSE, 0);
        EXPECT_EQ(t.bytes, buffer);
    }
    {
        BufferTile t(OTYPE_RGBA, box, 1, 50);
        t.tile.copyBuffer(b, OTYPE_RGBA, nullptr, box, 0, FALSE, FALSE, 0);
        EXPECT_EQ(t.bytes, std::vector<unsigned char>(8, 50));
        // A buffer pixel of alpha 0 leaves the tile pixel.
        t.tile.compositeBuffer(b, OTYPE_RGBA, nullptr, box, 255, FALSE, FALSE, 0);
        EXPECT_EQ(pixelOf(t.at(0, 0), 4), (std::vector<unsigned char>{255, 10, 20, 30}));
        EXPECT_EQ(pixelOf(t.at(0, 1), 4), (std::vector<unsigned char>{50, 50, 50, 50}));
    }
    {
        // Through a mask tile: U = m x o.
        BufferTile mask(OTYPE_MASK, box);
        mask.bytes = {51, 0};
        BufferTile t(OTYPE_RGBA, box, 1, 0);
        // Coverage 51 is one fifth, and it scales alpha as well as colour: 255, 10, 20, 30 become
        // 51, 2, 4, 6.
        t.tile.copyBuffer(b, OTYPE_RGBA, &mask.tile, box, 255, FALSE, FALSE, 0);
        EXPECT_EQ(pixelOf(t.at(0, 0), 4), (std::vector<unsigned char>{51, 2, 4, 6}));
        EXPECT_EQ(pixelOf(t.at(0, 1), 4), (std::vector<unsigned char>{0, 0, 0, 0}));
        // A mask tile of another size is refused.
        BufferTile small(OTYPE_MASK, BBOX(0, 0, 0, 0));
        t.tile.copyBuffer(b, OTYPE_RGBA, &small.tile, box, 255, FALSE, FALSE, 0);
        EXPECT_EQ(takeError(), ERR_INVALID_INVOCATION);
    }
    {
        // One channel: one buffer byte a pixel.
        BufferTile t(OTYPE_RGBA, box, 1, 0);
        const char channel[2] = {77, 88};
        // A last argument of 2 selects byte 2 of the tile pixel, green, and leaves the other three
        // alone; the calls passing 0 there work on whole pixels.
        t.tile.copyBuffer(const_cast<char *>(channel), OTYPE_RGBA, nullptr, box, 255, FALSE, FALSE, 2);
        EXPECT_EQ(pixelOf(t.at(0, 1), 4), (std::vector<unsigned char>{0, 0, 88, 0}));
    }
    {
        // Colour only: three bytes a pixel, the alpha kept.
        BufferTile t(OTYPE_RGBA, box, 1, 7);
        const char colours[6] = {1, 2, 3, 4, 5, 6};
        t.tile.copyBuffer(const_cast<char *>(colours), OTYPE_RGBA, nullptr, box, 255, FALSE, TRUE, 0);
        EXPECT_EQ(t.bytes, (std::vector<unsigned char>{7, 1, 2, 3, 7, 4, 5, 6}));
    }
    {
        // Another type goes through the routines; opacity 0 changes nothing.
        BufferTile t(OTYPE_RGBA, box, 1, 60);
        // Two pixels of two bytes each; -1 is the byte 255 written as a signed char.
        const char grey[4] = {-1, 100, -1, 100};
        t.tile.copyBuffer(const_cast<char *>(grey), OTYPE_GRAYA, nullptr, box, 0, FALSE, FALSE, 0);
        EXPECT_FALSE(errorPending());
        EXPECT_EQ(t.bytes, std::vector<unsigned char>(8, 60));
    }
}

TEST_F(TileSources, PixelBufferLaidOutLikeTheTile)
{
    BufferTile t(OTYPE_RGBA, BBOX(0, 0, 1, 1));
    t.fillPixels({255, 100, 100, 100});
    std::vector<unsigned char> buffer = {0, 0, 0, 0, 255, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0};
    // The buffer is addressed by tile position, not packed to the region. The region covers column
    // 1 only, so its first pixel reads buffer pixel 1; reading from pixel 0 would find alpha 0 and
    // leave the 100s in place.
    t.tile.compositePixelBuffer(OTYPE_RGBA, BBOX(0, 1, 1, 1), reinterpret_cast<char *>(buffer.data()));
    EXPECT_EQ(pixelOf(t.at(0, 1), 4), (std::vector<unsigned char>{255, 1, 2, 3}));
    EXPECT_EQ(pixelOf(t.at(0, 0), 4), (std::vector<unsigned char>{255, 100, 100, 100}));
}

TEST_F(TileSources, TileIntoABufferAtEachPairOfScales)
{
    // An opaque tile composited into a buffer replaces the buffer pixels
    // it reaches.
    struct Case {
        int32_t tileScale, bufferScale;
        BBOX tileBox, bufferBox;
        std::vector<unsigned char> want;  // byte 1 of each buffer pixel
    };
    // A buffer coarser than the tile takes every second tile pixel, hence 10 and 12. A finer one
    // repeats them: at scale 2 the 4 by 2 box stores just two pixels, 10 and 11, each spread over
    // two columns and two rows.
    const Case cases[] = {
        {1, 1, BBOX(0, 0, 3, 0), BBOX(0, 0, 3, 0), {10, 11, 12, 13}},
        {1, 2, BBOX(0, 0, 3, 0), BBOX(0, 0, 3, 0), {10, 12}},
        {2, 1, BBOX(0, 0, 3, 1), BBOX(0, 0, 3, 1), {10, 10, 11, 11, 10, 10, 11, 11}},
    };
    for (const Case &c : cases) {
        BufferTile t(OTYPE_RGBA, c.tileBox, c.tileScale);
        for (size_t i = 0; i < t.bytes.size() / 4; ++i) {
            t.bytes[4 * i] = 255;
            // Byte 1 is 10 plus the column, so each expected value names the tile column it came
            // from.
            t.bytes[4 * i + 1] = uint8_t(10 + i % t.width);
        }
        std::vector<unsigned char> buffer(c.want.size() * 4, 0);
        t.tile.modifyPixelsToBuffer(OTYPE_RGBA, c.bufferBox, reinterpret_cast<char *>(buffer.data()), c.bufferBox,
                                    255, c.bufferScale);
        ASSERT_FALSE(errorPending());
        for (size_t i = 0; i < c.want.size(); ++i)
            EXPECT_EQ(buffer[4 * i + 1], c.want[i]) << c.tileScale << "/" << c.bufferScale << " " << i;
    }
    BufferTile t(OTYPE_RGBA, BBOX(0, 0, 3, 3), 2);
    char buffer[64] = {};
    // Scales 2 and 3, where neither divides the other, are refused with an error.
    t.tile.modifyPixelsToBuffer(OTYPE_RGBA, BBOX(0, 0, 3, 3), buffer, BBOX(0, 0, 3, 3), 255, 3);
    EXPECT_EQ(errorCode[0], -3900);
    EXPECT_STREQ(errorMessage[0], "Mode not supported");
}

TEST_F(TileSources, SpotColourThroughAnotherTilesAlpha)
{
    std::unique_ptr<RGB_COLOR> red(new RGB_COLOR(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES)));
    red->setRGB(1.0f, 0.0f, 0.0f);
    ASSERT_FALSE(errorPending());
    BufferTile coverage(OTYPE_MASK, BBOX(0, 0, 2, 0));
    coverage.bytes = {255, 0, 51};
    BufferTile t(OTYPE_RGBA, BBOX(0, 0, 2, 0));
    t.fillPixels({200, 100, 100, 100});
    t.tile.compositeTileWithSpotColor(&coverage.tile, BBOX(0, 0, 2, 0), red.get());
    ASSERT_FALSE(errorPending());
    // Alpha stays 200 throughout and only the colour moves towards red by the coverage. At 51, one
    // fifth, red goes from 100 to 100 + 155 / 5 = 131, and green and blue go to 100 - 100 / 5 =
    // 80.
    EXPECT_EQ(t.bytes, (std::vector<unsigned char>{200, 255, 0, 0, 200, 100, 100, 100, 200, 131, 80, 80}));

    BufferTile mask(OTYPE_MASK, BBOX(0, 0, 2, 0), 1, 7);
    // A mask tile has no colour bytes to tint, so as a destination it is refused and its 7s must
    // survive.
    mask.tile.compositeTileWithSpotColor(&coverage.tile, BBOX(0, 0, 2, 0), red.get());
    EXPECT_EQ(errorCode[0], -3904);
    EXPECT_STREQ(errorMessage[0], "color is not supported");
    resetErrorState();
    EXPECT_EQ(mask.bytes, std::vector<unsigned char>(3, 7));
}

} // namespace
