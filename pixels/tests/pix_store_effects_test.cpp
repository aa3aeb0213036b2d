// Fills, alpha, pattern tiling, whole-store copies and creation from
// another store.
#include "pixels/tests/pix_store_fixtures.h"

#include "kernels/image_calc.h"
#include "pixels/color.h"
#include "pixels/pix_vec.h"
#include "pixels/pix_vec_list.h"

namespace {

using PIXELS = std::vector<uint8_t>;

// Tests that change a whole store or build one from another: fills, alpha, pattern tiling, copies,
// conversions, creation with a thumbnail, tile calculations and scaled bit copies. Fill, alpha and
// pattern tests run on each store kind and judge the resulting pixels. The rest use memory stores,
// whose counters of opens, commits, closes and held pages also show that a transaction is complete
// and that tiles are given back. Pixels are read directly from tile bytes, alpha first. Where an
// error is expected, the test checks it and then resets it, since TearDown accepts no pending
// error.
TEST_P(Effects, FillHonoursItsBox)
{
    RGB_COLOR blue(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    blue.setRGB(0.0f, 0.0f, 1.0f);
    // Both edges are inclusive. The box crosses all three tile columns but stays inside the middle
    // tile row, so partly filled tiles are covered.
    const BBOX box(2, 12, 27, 17);
    store->fillWithColor(box, &blue, 0.5f);
    // Alpha trunc(0.5 x 255 + 0.5) = 128.
    expectInsideOutside(box, PIXELS{128, 0, 0, 255});
}

TEST_P(Effects, AlphaOfEveryPixel)
{
    // This truncates where the fill above rounds, so the same 0.5 gives 127 here and 128 there.
    store->setAlphaTo(0.5f);
    // Steps of 4 rows and 3 columns still sample all nine tiles.
    for (int32_t y = 0; y < 30; y += 4)
        for (int32_t x = 0; x < 30; x += 3) {
            PIXELS want = rgbaAt(x, y);
            want[0] = 127;  // trunc(0.5 x 255)
            ASSERT_EQ(pixelAt(store, x, y), want);
        }
}

INSTANTIATE_TEST_SUITE_P(Kinds, Effects, ::testing::ValuesIn(storeKinds()), storeKindName);

class Patterns : public PixStoreKindTest {};

TEST_P(Patterns, RepeatedOpaqueOverTheStore)
{
    PIX_STORE *pattern = kindStore(100, 100, OTYPE_RGBA, 0, 0);
    // Alpha 200 is deliberately not opaque, so the 255 expected below shows that tiling sets the
    // alpha while keeping the colour bytes.
    ASSERT_NO_FATAL_FAILURE(paint(pattern, [](int32_t x, int32_t y) { return PIXELS{200, uint8_t(x), uint8_t(y), uint8_t(x ^ y)}; }));
    // 250 x 120 is a multiple of neither the pattern's 100 nor the tiles' 64, so repeats are cut
    // off at the edges and run across tile borders.
    PIX_STORE *store = kindStore(250, 120, OTYPE_RGBA, 64, 64);
    store->tilePatternFrom(pattern);
    ASSERT_FALSE(errorPending());
    for (int32_t y = 0; y < 120; y += 7) {
        for (int32_t x = 0; x < 250; x += 9) {
            // The pattern starts at store point (0, 0) and does not restart at a tile border.
            const int32_t px = x % 100, py = y % 100;
            ASSERT_EQ(pixelAt(store, x, y), (PIXELS{255, uint8_t(px), uint8_t(py), uint8_t(px ^ py)})) << x << "," << y;
        }
    }
    // The loop's columns end at 243, so the last corner is checked separately: 249 % 100 = 49 and
    // 119 % 100 = 19.
    EXPECT_EQ(pixelAt(store, 249, 119), (PIXELS{255, 49, 19, 49 ^ 19}));
}

TEST_P(Patterns, PatternWithoutPixelsIsRefused)
{
    PIX_STORE *store = kindStore(50, 50, OTYPE_RGBA, 0, 0);
    // The pattern store was constructed but never created, so it has no pixels to repeat.
    store->tilePatternFrom(unsetKindStore());
    EXPECT_EQ(errorCode[errorLevel], ERR_PIX_STORE_NOT_SET);
    resetErrorState();
}

TEST_P(Patterns, MaskPatternKeepsItsLevels)
{
    PIX_STORE *pattern = kindStore(7, 5, OTYPE_MASK, 0, 0);
    ASSERT_NO_FATAL_FAILURE(paint(pattern, [](int32_t x, int32_t y) { return PIXELS{uint8_t(10 * y + x)}; }));
    PIX_STORE *store = kindStore(30, 30, OTYPE_MASK, 10, 10);
    store->tilePatternFrom(pattern);
    // 29 % 7 = 1 and 29 % 5 = 4, which gives level 41. A mask has no alpha, so its byte must not
    // be raised to 255.
    EXPECT_EQ(pixelAt(store, 29, 29), PIXELS{uint8_t(10 * 4 + 1)});
}

INSTANTIATE_TEST_SUITE_P(Kinds, Patterns, ::testing::ValuesIn(storeKinds()), storeKindName);

TEST_F(PixStoreTest, CopyOfAStoreTileForTile)
{
    MEMORY_TEST_STORE *source = memoryStore(30, 30, OTYPE_RGBA, 10, 10);
    ASSERT_NO_FATAL_FAILURE(paint(source, rgbaAt));
    // The flag and a resolution other than the fixture's 72 are set so that their arrival in the
    // copy can be seen.
    source->setStoreFlag();
    source->setResolution(150.0f);
    MEMORY_TEST_STORE *copy = unsetStore();
    // The unset store takes its tile size from the source, and the whole copy is a single
    // transaction with one commit and one close.
    copy->createCopyOf(source, 0);
    ASSERT_FALSE(errorPending());
    uint32_t tw, th;
    copy->viewTileSize(&tw, &th);
    EXPECT_EQ(tw, 10u);
    float resolution = 0;
    copy->viewResolution(&resolution);
    EXPECT_EQ(resolution, 150.0f);
    EXPECT_TRUE(copy->viewStoreFlag());
    EXPECT_EQ(copy->commits, 1);
    EXPECT_EQ(copy->closes, 1);
    for (int32_t y = 0; y < 30; y += 3)
        for (int32_t x = 0; x < 30; x += 2) ASSERT_EQ(pixelAt(copy, x, y), rgbaAt(x, y));
    // Into a created store with fewer tiles only the common tiles come.
    MEMORY_TEST_STORE *smaller = memoryStore(20, 20, OTYPE_RGBA, 10, 10);
    // The two flags are set opposite to each other, so a cleared flag afterwards can only have
    // come from the source.
    smaller->setStoreFlag();
    source->clearStoreFlag();
    smaller->createCopyOf(source, 0);
    ASSERT_FALSE(errorPending());
    // The last pixel of the 2 x 2 tiles that both stores have.
    EXPECT_EQ(pixelAt(smaller, 19, 19), rgbaAt(19, 19));
    EXPECT_FALSE(smaller->viewStoreFlag());
    EXPECT_EQ(smaller->opens, 1);
    Otype type = 0;
    smaller->viewPixelType(&type);
    EXPECT_EQ(type, OTYPE_RGBA);
}

TEST_F(PixStoreTest, FailedCopyClearsTheStore)
{
    MEMORY_TEST_STORE *source = memoryStore(30, 30, OTYPE_RGBA, 10, 10);
    // The source has nine tiles, so the copy fails after it has begun.
    source->failPageOpAfter = 3;
    MEMORY_TEST_STORE *copy = unsetStore();
    copy->createCopyOf(source, 0);
    EXPECT_EQ(errorCode[errorLevel], -1);
    resetErrorState();
    // A partial copy is not kept: the store returns to the unset state it had before the call.
    EXPECT_FALSE(copy->isSet());
    EXPECT_EQ(source->heldPages(), 0);
}

TEST_F(PixStoreTest, OneByteStoreWidenedToFourBytes)
{
    MEMORY_TEST_STORE *mask = memoryStore(25, 25, OTYPE_MASK, 10, 10);
    // The value wraps for large x: at (24, 24) it is 264 - 256 = 8. The check below wraps the same
    // way.
    ASSERT_NO_FATAL_FAILURE(paint(mask, [](int32_t x, int32_t y) { return PIXELS{uint8_t(x * 10 + y)}; }));
    // A box smaller than the store shows that the valid box is carried over and not recomputed
    // from the size.
    mask->setValidBBox(BBOX(1, 2, 20, 21));
    MEMORY_TEST_STORE *wide = unsetStore();
    wide->createConvertedFrom(mask);
    ASSERT_FALSE(errorPending());
    for (int32_t y = 0; y < 25; y += 2)
        for (int32_t x = 0; x < 25; x += 3) {
            const uint8_t v = uint8_t(x * 10 + y);
            // The single byte is repeated in the three colour channels and the alpha becomes
            // opaque.
            ASSERT_EQ(pixelAt(wide, x, y), (PIXELS{255, v, v, v}));
        }
    BBOX valid;
    wide->viewValidBBox(valid);
    EXPECT_EQ(valid, BBOX(1, 2, 20, 21));
    // Any other source is refused and this store stays as it is.
    MEMORY_TEST_STORE *other = unsetStore();
    // `wide` has four bytes per pixel, and only a one-byte source can be widened.
    other->createConvertedFrom(wide);
    EXPECT_EQ(errorCode[errorLevel], ERR_PIX_STORE_NOT_SET);
    EXPECT_STREQ(errorMessage[errorLevel], "pix_type not correct");
    resetErrorState();
    EXPECT_FALSE(other->isSet());
}

TEST_F(PixStoreTest, ValidBoxIsSetInATransaction)
{
    MEMORY_TEST_STORE *store = memoryStore(30, 30, OTYPE_RGBA, 10, 10);
    // The setter opens, commits and closes by itself; the caller needs no transaction around it.
    store->setValidBBox(BBOX(3, 4, 5, 6));
    BBOX valid;
    store->viewValidBBox(valid);
    EXPECT_EQ(valid, BBOX(3, 4, 5, 6));
    EXPECT_EQ(store->opens, 1);
    EXPECT_EQ(store->commits, 1);
    EXPECT_EQ(store->closes, 1);
}

// ---- Creation from a foreign file and from a store.

TEST_F(PixStoreTest, CreationFromAStoreWithATallThumbnail)
{
    MEMORY_TEST_STORE *source = memoryStore(10, 40, OTYPE_RGBA, 8, 8);
    ASSERT_NO_FATAL_FAILURE(paint(source, rgbaAt));
    source->setResolution(300.0f);
    // The height decides the reduction: 40 rows into 10.
    MEMORY_TEST_STORE *thumbnail = memoryStore(10, 10, OTYPE_RGBA, 0, 0);
    MEMORY_TEST_STORE *store = unsetStore();
    store->createFromStore(source, OTYPE_RGBA, 255, thumbnail);
    ASSERT_FALSE(errorPending());
    uint32_t tw, th;
    store->viewTileSize(&tw, &th);
    EXPECT_EQ(tw, 8u);
    EXPECT_EQ(th, 8u);
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 10; ++x) ASSERT_EQ(pixelAt(store, x, y), rgbaAt(x, y));
    // The thumbnail takes one source pixel out of four in both directions, without averaging: (0,
    // 9) comes from (0, 36) and (2, 1) from (8, 4).
    EXPECT_EQ(pixelAt(thumbnail, 0, 9), rgbaAt(0, 36));
    EXPECT_EQ(pixelAt(thumbnail, 2, 1), rgbaAt(8, 4));
    EXPECT_EQ(store->commits, 1);
    EXPECT_EQ(source->heldPages() + thumbnail->heldPages() + store->heldPages(), 0);
}

TEST_F(PixStoreTest, FailedCreationFromAStoreGivesEverythingBack)
{
    MEMORY_TEST_STORE *source = memoryStore(30, 30, OTYPE_RGBA, 10, 10);
    source->setResolution(72.0f);
    source->failPageOpAfter = 4;
    MEMORY_TEST_STORE *thumbnail = memoryStore(10, 10, OTYPE_RGBA, 0, 0);
    MEMORY_TEST_STORE *store = unsetStore();
    store->createFromStore(source, OTYPE_RGBA, 255, thumbnail);
    EXPECT_EQ(errorCode[errorLevel], -1);
    resetErrorState();
    // The commit comes only after the tiles have been copied, so a failure on the way leaves none.
    EXPECT_EQ(store->commits, 0);
    EXPECT_EQ(source->heldPages() + thumbnail->heldPages() + store->heldPages(), 0);
}

}  // namespace

namespace {

TEST_F(PixStoreTest, TilesCombineOtherStores)
{
    MEMORY_TEST_STORE *store = memoryStore(30, 30, OTYPE_RGBA, 10, 10);
    MEMORY_TEST_STORE *first = memoryStore(30, 30, OTYPE_RGBA, 10, 10);
    MEMORY_TEST_STORE *second = memoryStore(30, 30, OTYPE_RGBA, 10, 10);
    ASSERT_NO_FATAL_FAILURE(paint(store, [](int32_t, int32_t) { return PIXELS{77, 1, 1, 1}; }));
    ASSERT_NO_FATAL_FAILURE(paint(first, [](int32_t x, int32_t y) { return PIXELS{255, uint8_t(x), uint8_t(y), 200}; }));
    ASSERT_NO_FATAL_FAILURE(paint(second, [](int32_t, int32_t) { return PIXELS{255, 255, 0, 51}; }));
    // The second value, 10, is the offset added to the colour channels: 12, 25 and 200 become 22,
    // 35 and 210.
    IMAGE_CALC_PARAMS intensity{1.0f, 10};
    store->combineTilesFrom(CALC_INTENSITY, &intensity, nullptr, first);
    ASSERT_FALSE(errorPending());
    // The colour channels are first's plus the offset; the alpha stays.
    EXPECT_EQ(pixelAt(store, 12, 25), (PIXELS{77, 22, 35, 210}));
    // The product is scaled back by 255: 29 x 255 / 255 = 29, 4 x 0 = 0 and 200 x 51 / 255 = 40.
    // The store's earlier colours play no part, but its alpha 77 remains.
    store->combineTilesFrom(CALC_MULTIPLY, nullptr, nullptr, first, second);
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(pixelAt(store, 29, 4), (PIXELS{77, 29, 0, 40}));
    EXPECT_EQ(store->heldPages() + first->heldPages() + second->heldPages(), 0);
}

// The colour handed to the calculations is the colour in the store's own
// pixel type: a grey store extracting towards pure red gets red's grey, not
// its red byte.
TEST_F(PixStoreTest, CombinedColourTakesTheStoresType)
{
    MEMORY_TEST_STORE *store = memoryStore(20, 20, OTYPE_GRAYA, 10, 10);
    MEMORY_TEST_STORE *first = memoryStore(20, 20, OTYPE_GRAYA, 10, 10);
    ASSERT_NO_FATAL_FAILURE(paint(store, [](int32_t, int32_t) { return PIXELS{255, 0}; }));
    ASSERT_NO_FATAL_FAILURE(paint(first, [](int32_t, int32_t) { return PIXELS{255, 200}; }));
    RGB_COLOR red(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    red.setRGB(1.0f, 0.0f, 0.0f);
    char *grey = nullptr;
    red.viewValue(OTYPE_GRAYA, &grey);
    // Byte 0 is the alpha and byte 1 the grey. The cast matters because plain char may be signed.
    const uint8_t redAsGrey = uint8_t(grey[1]);
    // Makes sure red's grey is far from its red byte, 255; otherwise the final check could not
    // tell the two apart.
    ASSERT_LT(redAsGrey, 128);
    float weight = 0.0f;  // all of the colour, none of first
    store->combineTilesFrom(CALC_EXTRACT, &weight, &red, first);
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(pixelAt(store, 13, 7), (PIXELS{255, redAsGrey}));
    EXPECT_EQ(store->heldPages() + first->heldPages(), 0);
}

struct BIT_COPY_CASE {
    Otype type;
    // In the layout of `type`: one byte for a mask, two for grey, four for RGBA and five for
    // CMYKA. `want` is an RGBA pixel.
    PIXELS sourcePixel;
    PIXELS want;
};

class BitCopies : public PixStoreTest, public ::testing::WithParamInterface<BIT_COPY_CASE> {};

TEST_P(BitCopies, ScaledAndWidenedToRgba)
{
    const BIT_COPY_CASE &c = GetParam();
    MEMORY_TEST_STORE *source = memoryStore(40, 40, c.type, 16, 16);
    // The source's left half is the case's pixel, its right half zeros.
    const PIXELS zero(c.sourcePixel.size(), 0);
    ASSERT_NO_FATAL_FAILURE(paint(source, [&](int32_t x, int32_t) { return x < 20 ? c.sourcePixel : zero; }));
    MEMORY_TEST_STORE *dest = memoryStore(20, 10, OTYPE_RGBA, 8, 8);
    // 40 x 40 into 20 x 10: every second column, every fourth row.
    dest->bitCopyFrom(source, BBOX(0, 0, 39, 39), BBOX(0, 0, 19, 9));
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(pixelAt(dest, 0, 0), c.want);
    EXPECT_EQ(pixelAt(dest, 9, 9), c.want);
    const PIXELS right = pixelAt(dest, 10, 5);
    // Zeros are black in RGBA, grey and mask sources, but no ink in CMYKA, so 0 is required of the
    // first three only.
    EXPECT_EQ(right[1], c.type == OTYPE_CMYKA ? right[1] : 0);
    EXPECT_EQ(dest->commits, 1);
    EXPECT_EQ(source->heldPages() + dest->heldPages(), 0);
}

// Grey keeps its own alpha, 200, while a mask has none and gets 255. CMYKA without ink becomes
// white.
INSTANTIATE_TEST_SUITE_P(Types, BitCopies,
                         ::testing::Values(BIT_COPY_CASE{OTYPE_RGBA, {255, 10, 20, 30}, {255, 10, 20, 30}},
                                           BIT_COPY_CASE{OTYPE_GRAYA, {200, 90}, {200, 90, 90, 90}},
                                           BIT_COPY_CASE{OTYPE_MASK, {66}, {255, 66, 66, 66}},
                                           BIT_COPY_CASE{OTYPE_CMYKA, {255, 0, 0, 0, 0}, {255, 255, 255, 255}}));

TEST_F(PixStoreTest, BitCopyOfEmptyBoxesDoesNothing)
{
    MEMORY_TEST_STORE *source = memoryStore(10, 10, OTYPE_RGBA, 0, 0);
    MEMORY_TEST_STORE *dest = memoryStore(10, 10, OTYPE_RGBA, 0, 0);
    // A default BBOX is empty. With either box empty the call ends before a commit.
    dest->bitCopyFrom(source, BBOX(), BBOX(0, 0, 9, 9));
    dest->bitCopyFrom(source, BBOX(0, 0, 9, 9), BBOX());
    EXPECT_EQ(dest->commits, 0);
    // Only an RGBA store takes a bit copy.
    MEMORY_TEST_STORE *grey = memoryStore(10, 10, OTYPE_GRAYA, 0, 0);
    // Both boxes are valid here, so the refusal is due to the destination's pixel type alone.
    grey->bitCopyFrom(source, BBOX(0, 0, 9, 9), BBOX(0, 0, 9, 9));
    EXPECT_EQ(errorCode[errorLevel], ERR_PIX_STORE_NOT_SET);
    resetErrorState();
}

}  // namespace
