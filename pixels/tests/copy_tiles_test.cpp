// Copies between stored resolutions: a created store filled from a store of
// another scale or size, and a fast raster whose pages are read from an
// owner of another scale or tile grid.  Every stored pixel of the target
// must be the source's stored pixel under it.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "foundation/page.h"
#include "pixels/tests/page_failures.h"
#include "pixels/tests/pix_store_fixtures.h"

namespace {

using Pixel = std::vector<uint8_t>;

// Different at every stored pixel of the sources used here.
Pixel storedValue(int32_t i, int32_t j) { return {255, uint8_t(i * 11 + 1), uint8_t(j * 13 + 2), uint8_t(i + j * 29)}; }

// The fixture's pixel access, for the helpers below.
struct Access : PixStoreTest {
    using PixStoreTest::paint;
    using PixStoreTest::pixelAt;
};

// Paints the store at `scale` so that its stored pixel (i, j) is
// storedValue(i, j), and commits it.
void paintStored(PIX_STORE *store, int32_t scale)
{
    // paint works in store points, so dividing by the scale gives every point of one stored pixel
    // the same value. At scale 2, x = 6 and x = 7 both yield i = 3.
    Access::paint(store, [&](int32_t x, int32_t y) { return storedValue(x / scale, y / scale); });
    store->commit();
}

// Reads a stored pixel through its top left store point, using the store's own scale: at scale 2,
// stored pixel (3, 1) is read at (6, 2).
Pixel storedAt(PIX_STORE *store, int32_t i, int32_t j)
{
    const int32_t s = store->scaleFactor();
    return Access::pixelAt(store, i * s, j * s);
}

class CopyTilesKinds : public PixStoreKindTest {};

TEST_P(CopyTilesKinds, EachStoredPixelIsTheSourcePixelUnderIt)
{
    // Widths and heights are in store points, while tile sizes are in stored pixels. A 24 x 16
    // store at scale 2 therefore holds 12 x 8 stored pixels.
    struct Case {
        const char *name;
        uint32_t sourceW, sourceH;
        int32_t sourceScale;
        uint32_t sourceTileW, sourceTileH;
        uint32_t destW, destH;
        int32_t destScale;
        uint32_t destTileW, destTileH;
        // Source stored pixels per stored pixel of the destination.
        double m;
    };
    // m is the source's stored size over the destination's: 24 points are 8 stored pixels at scale
    // 3 and 12 at scale 2, hence 2/3. One ratio serves both axes. From 10 x 20 to 5 x 8 the width
    // alone would give 2, but the height's 2.5 is used for both.
    const Case cases[] = {
        {"same size, scale 1 to scale 2", 24, 16, 1, 5, 3, 24, 16, 2, 4, 4, 2.0},
        {"same size, scale 2 to scale 1", 24, 16, 2, 4, 3, 24, 16, 1, 5, 7, 0.5},
        {"thumbnail a quarter the size", 24, 16, 1, 5, 3, 6, 4, 1, 4, 3, 4.0},
        {"taller than wide, ratio by the height", 10, 20, 1, 3, 6, 5, 8, 1, 2, 3, 2.5},
        {"fractional ratio across tiles", 25, 15, 1, 4, 4, 10, 6, 1, 3, 2, 2.5},
        {"scale 3 to scale 2 of one size", 24, 18, 3, 3, 2, 24, 18, 2, 5, 4, 2.0 / 3.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PIX_STORE *src = kindStore(c.sourceW, c.sourceH, OTYPE_RGBA, c.sourceTileW, c.sourceTileH, c.sourceScale);
        paintStored(src, c.sourceScale);
        PIX_STORE *dst = kindStore(c.destW, c.destH, OTYPE_RGBA, c.destTileW, c.destTileH, c.destScale);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        dst->copyTilesFrom(src);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        // Rounds up so that a partly covered last stored pixel counts too: 25 points at scale 2
        // would be 13.
        const int32_t storedW = int32_t((c.destW + c.destScale - 1) / c.destScale);
        const int32_t storedH = int32_t((c.destH + c.destScale - 1) / c.destScale);
        const int32_t lastI = int32_t((c.sourceW + c.sourceScale - 1) / c.sourceScale) - 1;
        const int32_t lastJ = int32_t((c.sourceH + c.sourceScale - 1) / c.sourceScale) - 1;
        for (int32_t j = 0; j < storedH; ++j)
            for (int32_t i = 0; i < storedW; ++i) {
                // The small addend keeps a product such as i x 2/3 from landing just below a whole
                // number and being cut to the pixel before. The clamp is needed where the height
                // sets the ratio: with m = 2.5, i = 4 gives column 10 of a source whose last is 9.
                const int32_t si = std::min(int32_t(i * c.m + 1e-9), lastI);
                const int32_t sj = std::min(int32_t(j * c.m + 1e-9), lastJ);
                ASSERT_EQ(storedAt(dst, i, j), storedValue(si, sj)) << i << "," << j;
            }
        // The source is untouched.
        for (int32_t j = 0; j <= lastJ; ++j)
            for (int32_t i = 0; i <= lastI; ++i) ASSERT_EQ(storedAt(src, i, j), storedValue(i, j));
    }
}

TEST_P(CopyTilesKinds, BadSourcesAreRefused)
{
    PIX_STORE *dst = kindStore(8, 8, OTYPE_RGBA, 4, 4);
    PIX_STORE *grey = kindStore(8, 8, OTYPE_GRAYA, 4, 4);
    PIX_STORE *unset = unsetKindStore();
    struct Case {
        const char *name;
        PIX_STORE *source;
        int32_t code;
    };
    // A missing source and the store itself share one code, while a source that exists but cannot
    // be matched gets ERR_PIX_STORE_NOT_SET.
    const Case cases[] = {
        {"no source", nullptr, -3},
        {"itself", dst, -3},
        {"another pixel type", grey, ERR_PIX_STORE_NOT_SET},
        {"an unset source", unset, ERR_PIX_STORE_NOT_SET},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dst->copyTilesFrom(c.source);
        ASSERT_TRUE(errorPending());
        EXPECT_EQ(errorCode[errorLevel], c.code);
        EXPECT_STREQ(errorWhere[errorLevel], "PIX_STORE::copyTilesFrom( PIX_STORE * )");
        // Clears the error so that the next case can only pass on one of its own.
        resetErrorState();
    }
}

// Runs each CopyTilesKinds test once for every kind that storeKinds lists.
INSTANTIATE_TEST_SUITE_P(Kinds, CopyTilesKinds, ::testing::ValuesIn(storeKinds()), storeKindName);

class CopyTilesTest : public PixStoreTest {};

TEST_F(CopyTilesTest, FailuresGiveEveryTileBack)
{
    MEMORY_TEST_STORE *src = memoryStore(24, 16, OTYPE_RGBA, 5, 3);
    paintStored(src, 1);
    // The target is created inside the lambda, so each pass copies into a fresh store. Requiring a
    // result above 0 guards against a run in which no failure was ever provoked.
    EXPECT_GT(failEachPageOperation(src, [&] {
        MEMORY_TEST_STORE *dst = memoryStore(24, 16, OTYPE_RGBA, 4, 4, 2);
        ASSERT_FALSE(errorPending());
        dst->copyTilesFrom(src);
        // Holds whether or not the copy succeeded: no page of the target may stay held after an
        // error.
        EXPECT_EQ(dst->heldPages(), 0);
    }), 0);
    // The source must still be readable and unchanged after all the failed copies.
    for (int32_t j = 0; j < 16; ++j)
        for (int32_t i = 0; i < 24; ++i) ASSERT_EQ(storedAt(src, i, j), storedValue(i, j));
}

// A fast raster over an owner store reads each page from the owner at its
// own scale and tile grid.
class FastRasterOwnerKinds : public PixStoreKindTest {};

TEST_P(FastRasterOwnerKinds, PagesComeFromTheOwnerAtTheRastersScale)
{
    struct Case {
        const char *name;
        int32_t ownerScale;
        uint32_t ownerTileW, ownerTileH;
        int32_t scale;
        uint32_t tileW, tileH;
    };
    const Case cases[] = {
        {"the owner's own grid", 1, 5, 3, 1, 5, 3},
        {"one grid, other tiles", 1, 5, 3, 1, 4, 4},
        {"half the resolution", 1, 5, 3, 2, 4, 4},
        {"a third, tiles across owner tiles", 1, 4, 4, 3, 3, 2},
        {"owner at scale 2, raster at 4", 2, 3, 3, 4, 2, 2},
        {"owner at scale 2, raster at 3", 2, 4, 3, 3, 3, 3},
    };
    const int32_t W = 24, H = 18;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PIX_STORE *owner = kindStore(W, H, OTYPE_RGBA, c.ownerTileW, c.ownerTileH, c.ownerScale);
        // The raster created below is never painted, so the values read from it can only have come
        // from the owner.
        paintStored(owner, c.ownerScale);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        auto *fast = static_cast<FAST_RASTER *>(adopt(new FAST_RASTER(owner)));
        fast->createWithBackground(W, H, OTYPE_RGBA, 72.0f, nullptr, c.tileW, c.tileH, c.scale, 0);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        // 18 rows at scale 4 make 5 stored rows, the last one covering only two points.
        const int32_t storedW = (W + c.scale - 1) / c.scale, storedH = (H + c.scale - 1) / c.scale;
        for (int32_t j = 0; j < storedH; ++j)
            for (int32_t i = 0; i < storedW; ++i)
                ASSERT_EQ(storedAt(fast, i, j), storedValue(i * c.scale / c.ownerScale, j * c.scale / c.ownerScale))
                    << i << "," << j;
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, FastRasterOwnerKinds, ::testing::ValuesIn(storeKinds()), storeKindName);

class CoarserPageTest : public PixStoreTest {};

TEST_F(CoarserPageTest, FinerScalesAndBadTargetsAreRefused)
{
    MEMORY_TEST_STORE *owner = memoryStore(24, 16, OTYPE_RGBA, 4, 4, 2);
    paintStored(owner, 2);
    static const char where[] =
        "PIX_STORE::readPageBodyFromFile( PAGE* page_ptr, tgt_tile_width, tgt_tile_height, long scale_fact )";

    // Through a fast raster finer than its owner.
    auto *fine = static_cast<FAST_RASTER *>(adopt(new FAST_RASTER(owner)));
    // Scale 1 asks for more detail than the owner, stored at scale 2, can give.
    fine->createWithBackground(24, 16, OTYPE_RGBA, 72.0f, nullptr, 4, 4, 1, 0);
    // Clears anything left from creation, so the error checked below can only come from viewTile.
    resetErrorState();
    TILE *tile = nullptr;
    fine->viewTile(0, 0, &tile);
    ASSERT_TRUE(errorPending());
    EXPECT_EQ(errorCode[errorLevel], -30803);
    EXPECT_STREQ(errorMessage[errorLevel], "Improper Scale factor");
    EXPECT_STREQ(errorWhere[errorLevel], where);
    EXPECT_EQ(tile, nullptr);
    resetErrorState();
    // The refusal must not leave any of the owner's pages held.
    EXPECT_EQ(owner->heldPages(), 0);

    // Through a fast raster of another pixel type.
    auto *grey = static_cast<FAST_RASTER *>(adopt(new FAST_RASTER(owner)));
    // The scale equals the owner's here, so the pixel type is the only thing that can be refused.
    grey->createWithBackground(24, 16, OTYPE_GRAYA, 72.0f, nullptr, 4, 4, 2, 0);
    resetErrorState();
    grey->viewTile(0, 0, &tile);
    ASSERT_TRUE(errorPending());
    EXPECT_EQ(errorCode[errorLevel], ERR_PIX_STORE_NOT_SET);
    resetErrorState();

    // Called directly without a page.
    owner->readPageBodyFromFile(nullptr, 2, 4, 4);
    EXPECT_TRUE(errorPending());
    EXPECT_STREQ(errorWhere[errorLevel], where);
    resetErrorState();
    EXPECT_EQ(owner->heldPages(), 0);
}

TEST_F(CoarserPageTest, FailuresGiveEveryPageBack)
{
    MEMORY_TEST_STORE *owner = memoryStore(24, 16, OTYPE_RGBA, 5, 3);
    paintStored(owner, 1);
    TILE *tile = nullptr;
    EXPECT_GT(failEachPageOperation(
        owner,
        [&] {
            // Cleared on each pass, as an earlier success leaves a pointer to a released tile that
            // would spoil the null check of the second lambda.
            tile = nullptr;
            // A new raster each time has no pages yet, so every pass reads from the owner again.
            auto *fast = static_cast<FAST_RASTER *>(adopt(new FAST_RASTER(owner)));
            fast->createWithBackground(24, 16, OTYPE_RGBA, 72.0f, nullptr, 4, 4, 2, 0);
            // This tile holds stored pixels 4 to 7 on both axes, the owner's 8, 10, 12 and 14. On
            // the owner's 5 x 3 grid they lie in several tiles, so one view needs several owner
            // pages and can fail part way through.
            fast->viewTile(1, 1, &tile);
            // On failure there is no tile to release; the second lambda checks that the pointer
            // stayed null.
            if (errorPending()) return;
            // Store point (10, 8) is stored pixel (5, 4), the owner's (10, 8).
            EXPECT_EQ(pixelAt(fast, 10, 8), storedValue(10, 8));
            fast->releaseTile(tile);
        },
        [&] { EXPECT_EQ(tile, nullptr); }), 0);
}

}  // namespace
