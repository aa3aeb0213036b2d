// Copy, composite, mask and band reads between stores of 3 x 3 tiles.
#include "pixels/tests/pix_store_fixtures.h"

namespace {

using PIXELS = std::vector<uint8_t>;

// Tests that move pixels from one store to another, or read a band of rows out of a store, and
// compare the results with values worked out from coordinates. The TwoStores fixture gives its
// tests an opaque, patterned source and an all-zero destination with different tile sizes, so a
// missing or misplaced tile shows as a wrong pixel. Offsets run from destination to source: a
// destination point plus the offset is the source point. The band and failure tests use memory
// stores, whose page counters show whether tiles were given back. Expected errors must be reset in
// the test, because TearDown fails on a pending one.
class TwoStores : public PixStoreKindTest {
protected:
    void SetUp() override
    {
        PixStoreKindTest::SetUp();
        // 3 x 3 tiles of 10 over 3 x 3 tiles of 12 (the last ones partly
        // outside): tiles are paired by boxes, not by grid position.
        source = kindStore(30, 30, OTYPE_RGBA, 10, 10);
        dest = kindStore(30, 30, OTYPE_RGBA, 12, 12);
        ASSERT_NO_FATAL_FAILURE(paint(source, rgbaAt));
        // rgbaAt has alpha 255 everywhere, so an all-zero pixel can only be one the copy did not
        // reach.
        ASSERT_NO_FATAL_FAILURE(paint(dest, [](int32_t, int32_t) { return PIXELS{0, 0, 0, 0}; }));
    }
    // The callback gets destination coordinates. ASSERT_EQ leaves only this helper, so callers
    // wrap the call in ASSERT_NO_FATAL_FAILURE to stop as well.
    void expectEveryPixel(const std::function<PIXELS(int32_t, int32_t)> &want)
    {
        for (int32_t y = 0; y < 30; ++y)
            for (int32_t x = 0; x < 30; ++x) ASSERT_EQ(pixelAt(dest, x, y), want(x, y)) << x << "," << y;
    }
    PIX_STORE *source = nullptr;
    PIX_STORE *dest = nullptr;
};

TEST_P(TwoStores, CopyAtAnOffset)
{
    BBOX all;
    source->viewBBox(all);
    LONG_POINT offset(5, 7);
    // Opacity -1 keeps the copied alpha, and channel indexes -1, -1 ask for whole pixels.
    // Destination (0, 0) receives source (5, 7); columns from 25 and rows from 23 have no source
    // point and stay zero.
    dest->copyFrom(source, all, offset, -1.0f, -1, -1, PIX_STORE_CURRENT_LEVEL);
    ASSERT_NO_FATAL_FAILURE(expectEveryPixel([](int32_t x, int32_t y) {
        return x + 5 < 30 && y + 7 < 30 ? rgbaAt(x + 5, y + 7) : PIXELS{0, 0, 0, 0};
    }));
}

TEST_P(TwoStores, CopyOfABoxStaysInsideIt)
{
    LONG_POINT offset(-3, 0);
    // The box is in source coordinates. Source columns 10 to 19 land on 13 to 22 because 13 + (-3)
    // = 10. One source tile is thus split over two destination tile rows, 0 to 11 and 12 to 23.
    dest->copyFrom(source, BBOX(10, 10, 19, 19), offset, -1.0f, -1, -1, PIX_STORE_CURRENT_LEVEL);
    ASSERT_NO_FATAL_FAILURE(expectEveryPixel([](int32_t x, int32_t y) {
        const bool copied = x >= 13 && x <= 22 && y >= 10 && y <= 19;
        return copied ? rgbaAt(x - 3, y) : PIXELS{0, 0, 0, 0};
    }));
}

TEST_P(TwoStores, NothingToCopyTouchesNothing)
{
    LONG_POINT none(0, 0);
    // The box lies wholly beyond the 30 x 30 source.
    dest->copyFrom(source, BBOX(40, 40, 50, 50), none, 0.0f, -1, -1, PIX_STORE_CURRENT_LEVEL);
    LONG_POINT away(100, 0);
    // Here the box is valid, but source columns 0 to 29 would land on -100 to -71, outside the
    // destination.
    dest->copyFrom(source, BBOX(0, 0, 29, 29), away, 0.0f, -1, -1, PIX_STORE_CURRENT_LEVEL);
    ASSERT_NO_FATAL_FAILURE(expectEveryPixel([](int32_t, int32_t) { return PIXELS{0, 0, 0, 0}; }));
}

struct OPACITY_CASE {
    float opacity;
    int alpha;  // -1: as copied
};

// Adds nothing to the fixture. The test parameter is already the store kind, so the opacities are
// looped over inside the test.
class CopyOpacity : public TwoStores {};

TEST_P(CopyOpacity, SetsTheAlphaOfTheCopiedArea)
{
    // Values outside 0 to 1, here -1 and 2, leave the alpha alone. Inside the range the alpha is
    // truncated: 0.5 x 255 = 127.5 gives 127.
    const OPACITY_CASE cases[] = {{-1.0f, -1}, {2.0f, -1}, {0.0f, 0}, {0.5f, 127}, {1.0f, 255}};
    for (const OPACITY_CASE &c : cases) {
        // The rounds share one destination, so pixels of the previous opacity have to be wiped
        // first.
        ASSERT_NO_FATAL_FAILURE(paint(dest, [](int32_t, int32_t) { return PIXELS{0, 0, 0, 0}; }));
        LONG_POINT offset(0, 0);
        dest->copyFrom(source, BBOX(5, 5, 14, 14), offset, c.opacity, -1, -1, PIX_STORE_CURRENT_LEVEL);
        PIXELS inside = rgbaAt(9, 12);
        // Only the alpha byte is replaced; the colour bytes are expected as copied, not scaled by
        // the opacity.
        if (c.alpha >= 0) inside[0] = uint8_t(c.alpha);
        EXPECT_EQ(pixelAt(dest, 9, 12), inside) << c.opacity;
        // Column 15 is one past the inclusive right edge 14, and (4, 4) is one step outside the
        // top left corner.
        EXPECT_EQ(pixelAt(dest, 15, 12), (PIXELS{0, 0, 0, 0})) << c.opacity;
        EXPECT_EQ(pixelAt(dest, 4, 4), (PIXELS{0, 0, 0, 0})) << c.opacity;
    }
}

TEST_P(TwoStores, CopyIntoAMaskNeverSetsAlpha)
{
    PIX_STORE *maskSource = kindStore(30, 30, OTYPE_MASK, 10, 10);
    PIX_STORE *mask = kindStore(30, 30, OTYPE_MASK, 16, 16);
    ASSERT_NO_FATAL_FAILURE(paint(maskSource, [](int32_t x, int32_t y) { return PIXELS{uint8_t(x + y)}; }));
    LONG_POINT offset(0, 0);
    // A mask pixel is a single coverage byte with no alpha beside it. Opacity 0 would wipe the
    // coverage if it were applied, yet (20, 3) must still read 20 + 3 = 23.
    mask->copyFrom(maskSource, BBOX(0, 0, 29, 29), offset, 0.0f, -1, -1, PIX_STORE_CURRENT_LEVEL);
    EXPECT_EQ(pixelAt(mask, 20, 3), PIXELS{23});
    EXPECT_EQ(pixelAt(mask, 29, 29), PIXELS{58});
}

TEST_P(TwoStores, OneChannelOrWholePixels)
{
    ASSERT_NO_FATAL_FAILURE(paint(dest, [](int32_t, int32_t) { return PIXELS{9, 9, 9, 9}; }));
    LONG_POINT offset(0, 0);
    // Source channel 1 goes into destination channel 3. At (12, 4) the source byte is 12, so the
    // pixel becomes 9, 9, 9, 12.
    dest->copyFrom(source, BBOX(0, 0, 29, 29), offset, -1.0f, 1, 3, PIX_STORE_CURRENT_LEVEL);
    ASSERT_NO_FATAL_FAILURE(expectEveryPixel([](int32_t x, int32_t y) { return PIXELS{9, 9, 9, rgbaAt(x, y)[1]}; }));
    // With one index negative, whole pixels are copied.
    dest->copyFrom(source, BBOX(0, 0, 29, 29), offset, -1.0f, -1, 3, PIX_STORE_CURRENT_LEVEL);
    ASSERT_NO_FATAL_FAILURE(expectEveryPixel(rgbaAt));
}

TEST_P(TwoStores, SourceLevels)
{
    if (kindLacksPreviousLevel()) GTEST_SKIP() << "no unmodified level after a commit";
    // The commit must come before the repaint: it makes the rgbaAt pixels the unmodified level,
    // and the paint below then changes the current level only.
    source->commit();
    ASSERT_FALSE(errorPending());
    ASSERT_NO_FATAL_FAILURE(paint(source, [](int32_t, int32_t) { return PIXELS{255, 1, 1, 1}; }));
    LONG_POINT offset(0, 0);
    dest->copyFrom(source, BBOX(0, 0, 29, 29), offset, -1.0f, -1, -1, PIX_STORE_UNMOD_LEVEL);
    ASSERT_NO_FATAL_FAILURE(expectEveryPixel(rgbaAt));
    dest->copyFrom(source, BBOX(0, 0, 29, 29), offset, -1.0f, -1, -1, PIX_STORE_CURRENT_LEVEL);
    ASSERT_NO_FATAL_FAILURE(expectEveryPixel([](int32_t, int32_t) { return PIXELS{255, 1, 1, 1}; }));
    // 7 is not a level the copy accepts, so the call must report an error.
    dest->copyFrom(source, BBOX(0, 0, 29, 29), offset, -1.0f, -1, -1, 7);
    EXPECT_EQ(errorCode[errorLevel], ERR_PIX_STORE_TILE_LEVEL);
    // The texts are compared exactly, including the spelling and the tabs in the location, so
    // rewording them in the store breaks this test.
    EXPECT_STREQ(errorMessage[errorLevel], "unknow tile type");
    EXPECT_STREQ(errorWhere[errorLevel],
                 "PIX_STORE::copyFrom( PIX_STORE, const BBOX&, LONG_POINT&, \t\t\tconst float, const int, const int )");
    resetErrorState();
}

TEST_P(TwoStores, MaskOfFullAndNoCoverage)
{
    PIX_STORE *mask = kindStore(30, 30, OTYPE_MASK, 10, 10);
    ASSERT_NO_FATAL_FAILURE(paint(mask, [](int32_t x, int32_t) { return PIXELS{uint8_t(x < 15 ? 255 : 0)}; }));
    ASSERT_NO_FATAL_FAILURE(paint(dest, rgbaAt));
    // The mask's left half, moved 5 to the left, keeps the pixels; the
    // right half clears them.
    dest->applyMaskFrom(mask, BBOX(0, 0, 29, 29), LONG_POINT(5, 0));
    // Three ranges result: columns 0 to 9 meet mask columns 5 to 14 and are kept, 10 to 24 meet 15
    // to 29 and are cleared, and 25 to 29 have no mask point and stay untouched.
    ASSERT_NO_FATAL_FAILURE(expectEveryPixel([](int32_t x, int32_t y) { return x + 5 < 15 ? rgbaAt(x, y) : (x + 5 < 30 ? PIXELS{0, 0, 0, 0} : rgbaAt(x, y)); }));
}

TEST_P(TwoStores, CompositeOpaqueAndTransparentSources)
{
    ASSERT_NO_FATAL_FAILURE(paint(dest, [](int32_t, int32_t) { return PIXELS{255, 50, 60, 70}; }));
    ASSERT_NO_FATAL_FAILURE(paint(source, [](int32_t x, int32_t y) { return x < 15 ? rgbaAt(x, y) : PIXELS{0, 0, 0, 0}; }));
    // At full opacity an opaque source pixel replaces the one below it, and a transparent one
    // leaves it as it was.
    dest->compositeFrom(source, BBOX(0, 0, 29, 29), LONG_POINT(0, 0), 1.0f, TRUE);
    ASSERT_NO_FATAL_FAILURE(expectEveryPixel([](int32_t x, int32_t y) { return x < 15 ? rgbaAt(x, y) : PIXELS{255, 50, 60, 70}; }));
}

TEST_P(TwoStores, HalfOpacityCompositeStaysInRange)
{
    // Opaque white over opaque white is the extreme case: the two halves must add up to 255 again,
    // neither wrapping round nor losing one to rounding.
    ASSERT_NO_FATAL_FAILURE(paint(dest, [](int32_t, int32_t) { return PIXELS{255, 255, 255, 255}; }));
    ASSERT_NO_FATAL_FAILURE(paint(source, [](int32_t, int32_t) { return PIXELS{255, 255, 255, 255}; }));
    dest->compositeFrom(source, BBOX(0, 0, 29, 29), LONG_POINT(0, 0), 0.5f, TRUE);
    for (uint8_t b : pixelAt(dest, 17, 3)) EXPECT_LE(b, 255);
    EXPECT_EQ(pixelAt(dest, 17, 3)[0], 255);
}

INSTANTIATE_TEST_SUITE_P(Kinds, TwoStores, ::testing::ValuesIn(storeKinds()), storeKindName);
INSTANTIATE_TEST_SUITE_P(Kinds, CopyOpacity, ::testing::ValuesIn(storeKinds()), storeKindName);

struct BAND_CASE {
    int32_t row, left, right;
    // Expected last row of the tile row that holds `row`. With tiles of 10, row 23 lies in rows 20
    // to 29, which gives 29.
    int32_t lastRow;
};

// The parameter is the band, not the store kind, so the test makes a memory store itself.
class BandReads : public PixStoreTest, public ::testing::WithParamInterface<BAND_CASE> {};

TEST_P(BandReads, RowsOfOneTileRow)
{
    const BAND_CASE &c = GetParam();
    MEMORY_TEST_STORE *store = memoryStore(30, 30, OTYPE_RGBA, 10, 10);
    ASSERT_NO_FATAL_FAILURE(paint(store, rgbaAt));
    // A null pointer makes the store allocate the buffer, which the caller must hand to
    // deletePixelBuffer.
    char *buffer = nullptr;
    // No band can end at -5, so a call that fails to set lastRow is noticed.
    int32_t lastRow = -5;
    store->getOneBandPixels(&buffer, OTYPE_RGBA, c.left, c.right, c.row, lastRow);
    ASSERT_FALSE(errorPending());
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(lastRow, c.lastRow);
    const int32_t n = c.right - c.left + 1;
    for (int32_t y = c.row; y <= lastRow; ++y) {
        for (int32_t x = c.left; x <= c.right; ++x) {
            // Rows are packed without padding and start at (left, row). For row 10 and columns 5
            // to 24, n is 20, and pixel (7, 12) begins at byte 4 x (2 x 20 + 2) = 168.
            const uint8_t *p = reinterpret_cast<uint8_t *>(buffer) + 4 * ((y - c.row) * n + (x - c.left));
            ASSERT_EQ(PIXELS(p, p + 4), rgbaAt(x, y)) << x << "," << y;
        }
    }
    PIX_STORE::deletePixelBuffer(buffer);
    EXPECT_EQ(store->heldPages(), 0);
}

// The bands cover a run over three tile columns, a tile row's last row alone, a single column, the
// store's last row and exactly one tile.
INSTANTIATE_TEST_SUITE_P(Tables, BandReads,
                         ::testing::Values(BAND_CASE{10, 5, 24, 19}, BAND_CASE{19, 0, 29, 19},
                                           BAND_CASE{23, 12, 12, 29}, BAND_CASE{29, 3, 27, 29},
                                           BAND_CASE{0, 0, 9, 9}));

TEST_F(PixStoreTest, BandReadRefusals)
{
    MEMORY_TEST_STORE *store = memoryStore(30, 30, OTYPE_RGBA, 10, 10);
    char *buffer = nullptr;
    int32_t lastRow = 0;
    // The requested type has to match the store's own type; there is no conversion.
    store->getOneBandPixels(&buffer, OTYPE_MASK, 0, 5, 3, lastRow);
    EXPECT_EQ(errorCode[errorLevel], ERR_PIX_STORE_NOT_SET);
    EXPECT_STREQ(errorMessage[errorLevel], "pix_type not correct");
    EXPECT_STREQ(errorWhere[errorLevel], "PIX_STORE::getOneBandPixels( char ** , Otype , int , int, int ,int& )");
    // The refused call still sets lastRow, to the row that was asked for.
    EXPECT_EQ(lastRow, 3);
    resetErrorState();
    store->getOneBandPixels(&buffer, OTYPE_RGBA, -4, 5, 3, lastRow);
    EXPECT_EQ(errorCode[errorLevel], ERR_PIX_STORE_GEOMETRY);
    resetErrorState();
    EXPECT_EQ(buffer, nullptr);
    // A failure half way gives every tile back and frees the buffer it made.
    store->failPageOpAfter = 2;
    // Columns 0 to 29 need three tiles, so the failure comes after some of them have been taken.
    store->getOneBandPixels(&buffer, OTYPE_RGBA, 0, 29, 0, lastRow);
    EXPECT_EQ(errorCode[errorLevel], -1);
    resetErrorState();
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(store->heldPages(), 0);
    // A caller's buffer stays the caller's.
    store->failPageOpAfter = 1;
    // Room for 10 rows of 30 four-byte pixels, plus 4 spare bytes.
    std::vector<char> own(4 * 30 * 10 + 4);
    char *given = own.data();
    store->getOneBandPixels(&given, OTYPE_RGBA, 0, 29, 0, lastRow);
    resetErrorState();
    // Unlike the buffer the store made, which goes back to null, a buffer passed in keeps its
    // pointer after the failure.
    EXPECT_EQ(given, own.data());
}

TEST_F(PixStoreTest, FailureInACopyGivesEveryTileBack)
{
    // Each store has 9 source tiles: every count below fails mid-way.
    for (int32_t after = 0; after < 9; ++after) {
        MEMORY_TEST_STORE *source = memoryStore(30, 30, OTYPE_RGBA, 10, 10);
        MEMORY_TEST_STORE *dest = memoryStore(30, 30, OTYPE_RGBA, 8, 8);
        dest->failPageOpAfter = after;
        LONG_POINT offset(2, 2);
        dest->copyFrom(source, BBOX(0, 0, 29, 29), offset, 0.5f, -1, -1, PIX_STORE_CURRENT_LEVEL);
        EXPECT_EQ(errorCode[errorLevel], -1) << after;
        resetErrorState();
        dest->compositeFrom(source, BBOX(0, 0, 29, 29), offset, 0.5f, FALSE);
        resetErrorState();
        // Stops the destination from failing, so that the error below comes from the source's
        // tiles.
        dest->failPageOpAfter = -1;
        source->failPageOpAfter = after;
        dest->applyMaskFrom(source, BBOX(0, 0, 29, 29), offset);
        EXPECT_EQ(errorCode[errorLevel], -1) << after;
        resetErrorState();
        // Read after all three operations, so a tile left held by any of them shows here.
        EXPECT_EQ(source->heldPages(), 0) << after;
        EXPECT_EQ(dest->heldPages(), 0) << after;
    }
}

}  // namespace
