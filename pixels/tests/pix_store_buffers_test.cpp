// Flat pixel, colour and channel buffers of a store of 3 x 3 tiles.
#include "pixels/tests/pix_store_fixtures.h"

namespace {

using PIXELS = std::vector<uint8_t>;

// Runs each test on every kind of store, with a freshly painted 30 x 30 picture in 10 x 10 tiles.
// Boxes are given as top, left, right, bottom, and the right and bottom edges belong to the box.
class Buffers : public PixStoreKindTest {
protected:
    void SetUp() override
    {
        PixStoreKindTest::SetUp();
        store = kindStore(30, 30, OTYPE_RGBA, 10, 10);
        // A fatal assertion inside a helper only leaves the helper; the wrapper makes it end the
        // set-up too.
        ASSERT_NO_FATAL_FAILURE(paint(store, rgbaAt));
    }
    // Pixel (x, y) of a buffer over the box with `bpp` bytes a pixel.
    static PIXELS bufferPixel(const char *buffer, const BBOX &box, int32_t x, int32_t y, int32_t bpp)
    {
        // Rows are packed at the width of the box, not of the store. For the box (4, 3, 26, 25) a
        // row has 24 pixels, so pixel (5, 6) at 4 bytes starts at 4 * (2 * 24 + 2) = 200.
        const int32_t w = box.right - box.left + 1;
        const uint8_t *p = reinterpret_cast<const uint8_t *>(buffer) + bpp * ((y - box.top) * w + (x - box.left));
        return PIXELS(p, p + bpp);
    }
    PIX_STORE *store = nullptr;
};

TEST_P(Buffers, RoundTripInBothAlphaOrders)
{
    // 24 columns by 22 rows that touch all nine tiles, the outer ones only in part.
    const BBOX box(4, 3, 26, 25);
    char *alphaFirst = nullptr;
    char *alphaLast = nullptr;
    // The last argument chooses alpha last; the one before it chooses the current pixels over
    // those of the previous level.
    store->viewPixelBuffer(OTYPE_RGBA, box, &alphaFirst, TRUE, FALSE);
    store->viewPixelBuffer(OTYPE_RGBA, box, &alphaLast, TRUE, TRUE);
    ASSERT_NE(alphaFirst, nullptr);
    ASSERT_NE(alphaLast, nullptr);
    for (int32_t y = box.top; y <= box.bottom; ++y) {
        for (int32_t x = box.left; x <= box.right; ++x) {
            const PIXELS want = rgbaAt(x, y);
            ASSERT_EQ(bufferPixel(alphaFirst, box, x, y, 4), want);
            ASSERT_EQ(bufferPixel(alphaLast, box, x, y, 4), (PIXELS{want[1], want[2], want[3], want[0]}));
        }
    }
    const size_t bytes = 4 * size_t(box.right - box.left + 1) * size_t(box.bottom - box.top + 1);
    // Taken before any store call, to show later that the caller's bytes were not left reordered.
    const std::vector<char> lastAsRead(alphaLast, alphaLast + bytes);
    for (Boolean last : {FALSE, TRUE}) {
        // Tiles of 7 put the page borders elsewhere than in the source, so the buffer cannot
        // depend on a matching tile layout.
        PIX_STORE *copy = kindStore(30, 30, OTYPE_RGBA, 7, 7);
        copy->storePixelBuffer(OTYPE_RGBA, box, last ? alphaLast : alphaFirst, last);
        for (int32_t y = 0; y < 30; ++y) {
            for (int32_t x = 0; x < 30; ++x) {
                const bool inside = x >= box.left && x <= box.right && y >= box.top && y <= box.bottom;
                // Outside the box the new store must keep its initial zeros.
                ASSERT_EQ(pixelAt(copy, x, y), (inside ? rgbaAt(x, y) : PIXELS{0, 0, 0, 0})) << x << "," << y;
            }
        }
    }
    // The caller's alpha-last buffer is handed back as it was given.
    EXPECT_EQ(std::vector<char>(alphaLast, alphaLast + bytes), lastAsRead);
    // The buffers belong to the caller and are released through the store class.
    PIX_STORE::deletePixelBuffer(alphaFirst);
    PIX_STORE::deletePixelBuffer(alphaLast);
}

TEST_P(Buffers, EmptyBoxGivesAnEmptyBuffer)
{
    // A default-made box is empty.
    const BBOX empty;
    char *pixels = nullptr;
    char *colors = nullptr;
    char *channel = nullptr;
    store->viewPixelBuffer(OTYPE_RGBA, empty, &pixels, TRUE, FALSE);
    store->viewColorBuffer(OTYPE_RGBA, empty, &colors, TRUE);
    store->viewChanBuffer(0, empty, &channel, TRUE);
    // Even an empty read hands out a buffer, so callers need no special case and release it as
    // usual.
    EXPECT_NE(pixels, nullptr);
    EXPECT_NE(colors, nullptr);
    EXPECT_NE(channel, nullptr);
    PIX_STORE::deletePixelBuffer(pixels);
    PIX_STORE::deletePixelBuffer(colors);
    PIX_STORE::deletePixelBuffer(channel);
    char nothing[4] = {1, 2, 3, 4};
    store->setPixelBuffer(nothing, empty, PIX_STORE_REPLACE_PIXELS);
    EXPECT_EQ(pixelAt(store, 0, 0), rgbaAt(0, 0));
}

TEST_P(Buffers, BoxPartlyOutsideKeepsItsLayout)
{
    // The box starts 3 rows above and 2 columns left of the picture and is 8 pixels wide. Pixel
    // (0, 0) therefore stays at byte 4 * (3 * 8 + 2) = 104 instead of moving to the front.
    const BBOX box(-3, -2, 5, 4);
    char *buffer = nullptr;
    store->viewPixelBuffer(OTYPE_RGBA, box, &buffer, TRUE, FALSE);
    ASSERT_NE(buffer, nullptr);
    // Only pixels inside the picture are compared; what the rest of the buffer holds is left open.
    for (int32_t y = 0; y <= 4; ++y)
        for (int32_t x = 0; x <= 5; ++x) EXPECT_EQ(bufferPixel(buffer, box, x, y, 4), rgbaAt(x, y));
    PIX_STORE::deletePixelBuffer(buffer);
}

TEST_P(Buffers, PreviousLevelReadsThePixelsBeforeTheEdit)
{
    if (kindLacksPreviousLevel()) GTEST_SKIP() << "no previous level after a commit";
    // Makes the painted picture the previous level; the repaint that follows stays uncommitted.
    store->commit();
    ASSERT_FALSE(errorPending());
    ASSERT_NO_FATAL_FAILURE(paint(store, [](int32_t, int32_t) { return PIXELS{255, 1, 2, 3}; }));
    // Crosses the tile borders at 10 both ways, so the read draws on four pages.
    const BBOX box(8, 8, 12, 12);
    char *before = nullptr;
    char *now = nullptr;
    store->viewPixelBuffer(OTYPE_RGBA, box, &before, FALSE, FALSE);
    store->viewPixelBuffer(OTYPE_RGBA, box, &now, TRUE, FALSE);
    ASSERT_NE(before, nullptr);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(bufferPixel(before, box, 11, 9, 4), rgbaAt(11, 9));
    EXPECT_EQ(bufferPixel(now, box, 11, 9, 4), (PIXELS{255, 1, 2, 3}));
    PIX_STORE::deletePixelBuffer(before);
    PIX_STORE::deletePixelBuffer(now);
}

TEST_P(Buffers, ColourAndChannelBuffers)
{
    const BBOX box(0, 0, 29, 29);
    char *colors = nullptr;
    char *green = nullptr;
    store->viewColorBuffer(OTYPE_RGBA, box, &colors, TRUE);
    // Channels count from alpha as 0, so 2 is green.
    store->viewChanBuffer(2, box, &green, TRUE);
    for (int32_t y = 0; y < 30; y += 7) {
        for (int32_t x = 0; x < 30; x += 3) {
            const PIXELS want = rgbaAt(x, y);
            EXPECT_EQ(bufferPixel(colors, box, x, y, 3), (PIXELS{want[1], want[2], want[3]}));
            EXPECT_EQ(bufferPixel(green, box, x, y, 1), PIXELS{want[2]});
        }
    }
    PIX_STORE::deletePixelBuffer(colors);
    PIX_STORE::deletePixelBuffer(green);
    // A channel the type lacks has nothing to read.
    char *none = nullptr;
    // RGBA has channels 0 to 3, which makes 4 the first one missing.
    store->viewChanBuffer(4, box, &none, TRUE);
    EXPECT_EQ(errorCode[errorLevel], ERR_PIX_STORE_NOT_SET);
    EXPECT_EQ(none, nullptr);
    resetErrorState();
}

TEST_P(Buffers, WritesByMode)
{
    // 20 columns by 10 rows, matching the sizes of the two arrays below.
    const BBOX box(5, 5, 24, 14);
    std::vector<char> pixels(4 * 20 * 10);
    std::vector<char> colors(3 * 20 * 10);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = char(200);
        pixels[i + 1] = 10;
        pixels[i + 2] = 20;
        pixels[i + 3] = 30;
    }
    for (size_t i = 0; i < colors.size(); i += 3) {
        colors[i] = 7;
        colors[i + 1] = 8;
        colors[i + 2] = 9;
    }
    store->setPixelBuffer(pixels.data(), box, PIX_STORE_REPLACE_PIXELS);
    EXPECT_EQ(pixelAt(store, 5, 5), (PIXELS{200, 10, 20, 30}));
    EXPECT_EQ(pixelAt(store, 24, 14), (PIXELS{200, 10, 20, 30}));
    // The first pixel to the right of the box must be unchanged.
    EXPECT_EQ(pixelAt(store, 25, 14), rgbaAt(25, 14));
    // This mode reads three bytes a pixel and leaves alpha alone, so the 200 written before
    // survives.
    store->setPixelBuffer(colors.data(), box, PIX_STORE_REPLACE_COLOR);
    EXPECT_EQ(pixelAt(store, 10, 10), (PIXELS{200, 7, 8, 9}));
    // A mode of 0 or more writes nothing at full opacity.
    store->setPixelBuffer(pixels.data(), box, 0);
    EXPECT_EQ(pixelAt(store, 10, 10), (PIXELS{200, 7, 8, 9}));
    // Below full opacity the buffer is composited.
    store->setEffectOpacity(128);
    // The same mode that replaced pixels outright above now has to blend, so the result equals
    // neither the old pixel nor the buffer's. The exact mix is not pinned down.
    store->setPixelBuffer(pixels.data(), box, PIX_STORE_REPLACE_PIXELS);
    const PIXELS mixed = pixelAt(store, 10, 10);
    EXPECT_NE(mixed, (PIXELS{200, 7, 8, 9}));
    EXPECT_NE(mixed, (PIXELS{200, 10, 20, 30}));
    EXPECT_EQ(pixelAt(store, 4, 4), rgbaAt(4, 4));
}

// The tests after this one use the memory store directly, because it can be told to refuse a page
// operation.
INSTANTIATE_TEST_SUITE_P(Kinds, Buffers, ::testing::ValuesIn(storeKinds()), storeKindName);

TEST_F(PixStoreTest, FailedReadHandsOutNoBuffer)
{
    MEMORY_TEST_STORE *store = memoryStore(30, 30, OTYPE_RGBA, 10, 10);
    // A non-null marker: a failed read must leave the caller's pointer exactly as it was.
    char *buffer = reinterpret_cast<char *>(&buffer);
    char *const untouched = buffer;
    // Four page operations succeed and the fifth is refused, while the box covers nine pages.
    store->failPageOpAfter = 4;
    store->viewPixelBuffer(OTYPE_RGBA, BBOX(0, 0, 29, 29), &buffer, TRUE, FALSE);
    EXPECT_EQ(errorCode[errorLevel], -1);
    resetErrorState();
    EXPECT_EQ(buffer, untouched);
    store->failPageOpAfter = 2;
    std::vector<char> pixels(4 * 30 * 30);
    store->storePixelBuffer(OTYPE_RGBA, BBOX(0, 0, 29, 29), pixels.data(), TRUE);
    EXPECT_EQ(errorCode[errorLevel], -1);
    resetErrorState();
    // Pages taken before either failure must have been given back.
    EXPECT_EQ(store->heldPages(), 0);
    // A type that is not a pixel type is refused.
    store->failPageOpAfter = -1;
    // Refusals were switched off first, so the error seen here comes from the type and not from a
    // page.
    store->viewPixelBuffer(33, BBOX(0, 0, 3, 3), &buffer, TRUE, FALSE);
    EXPECT_EQ(errorCode[errorLevel], ERR_PIX_STORE_NOT_SET);
    resetErrorState();
    EXPECT_EQ(buffer, untouched);
}

TEST_F(PixStoreTest, HugeBufferIsOutOfMemoryNotAWrap)
{
    MEMORY_TEST_STORE *store = memoryStore(30, 30, OTYPE_RGBA, 10, 10);
    char *buffer = nullptr;
    // Each side spans 2^32 pixels, which is 0 in 32 bits, and the 2^64 pixels together are 0 even
    // in 64 bits. An unchecked product would ask for a tiny buffer and appear to succeed.
    store->createPixelBuffer(OTYPE_CMYKA, BBOX(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX), &buffer);
    EXPECT_EQ(errorCode[errorLevel], ERR_OUT_OF_MEMORY);
    EXPECT_STREQ(errorWhere[errorLevel], "PIX_STORE::createPixelBuffer( Otype, const BBOX&, char ** )");
    resetErrorState();
    EXPECT_EQ(buffer, nullptr);
}

}  // namespace
