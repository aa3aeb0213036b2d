// A pixel store made from a foreign file: tile by tile on the store's grid,
// with a thumbnail and the picture's display brought up to date.
#include "pixels/tests/pix_store_fixtures.h"

#include "formats/foreign_raster_file.h"
#include "picture/picture/picture.h"

namespace {

using PIXELS = std::vector<uint8_t>;

// A foreign file whose pixel (x, y) is rgbaAt(x, y).
class PATTERN_FILE : public FOREIGN_RASTER_FILE {
public:
    // Tile numbers start at 1, so the default failAt of 0 matches no tile and the file reads
    // through without an error.
    PATTERN_FILE(uint32_t w, uint32_t h, int32_t failAt = 0, bool neverLast = false)
        : failAt(failAt), neverLast(neverLast)
    {
        width = w;
        height = h;
        // The fraction is there to be lost: the store made from this file must report 96.0.
        xResolution = 96.7f;
    }
    void viewTile(char *tile) override
    {
        ++tilesRead;
        if (currentTile == failAt) {
            reportError(-9, "damaged tile", "PATTERN_FILE::viewTile");
            return;
        }
        const int32_t n = currentTile - 1;
        // Tiles run row by row. At 300 x 200 with 128-pixel tiles there are 3 columns, so tile 5
        // has n = 4 and starts at (128, 128).
        const int32_t left = (n % tileColumns) * int32_t(tileWidth);
        const int32_t top = (n / tileColumns) * int32_t(tileHeight);
        for (uint32_t y = 0; y < tileHeight; ++y)
            for (uint32_t x = 0; x < tileWidth; ++x) {
                // Tiles at the right and bottom edges are filled to their full size, so the
                // pattern carries on past the picture's width and height.
                PIXELS p = PixStoreTest_rgba(left + int32_t(x), top + int32_t(y));
                std::memcpy(tile + 4 * (y * tileWidth + x), p.data(), 4);
            }
    }
    void viewNext(char *tile, Boolean *last) override
    {
        // The base call runs first, since it sets last and may raise the damaged-tile error; after
        // an error its answer is left alone.
        FOREIGN_RASTER_FILE::viewNext(tile, last);
        if (neverLast && !errorPending()) {
            *last = FALSE;
            --currentTile;  // keeps delivering
        }
    }
    // Must give the same bytes as the fixture's rgbaAt, which the tests compare with. Values wrap
    // at 256: x = 290 is stored as 34.
    static PIXELS PixStoreTest_rgba(int32_t x, int32_t y) { return {255, uint8_t(x), uint8_t(y), uint8_t(x * 7 + y * 3)}; }
    int32_t failAt;
    bool neverLast;
    int32_t tilesRead = 0;
};

// Counts the display updates and checks that each tile arrives read-only.
class COUNTING_PICTURE : public PICTURE {
public:
    int shown = 0;
    void updateDisplay(TILE *tile) override
    {
        EXPECT_FALSE(tile->isEditable());
        ++shown;
    }
};

TEST_F(PixStoreTest, CreationFromAForeignFile)
{
    PATTERN_FILE file(300, 200);
    MEMORY_TEST_STORE *thumbnail = memoryStore(30, 20, OTYPE_RGBA, 0, 0);
    COUNTING_PICTURE display;
    MEMORY_TEST_STORE *store = unsetStore();
    store->create(&file, OTYPE_RGBA, 255, &display, thumbnail);
    ASSERT_FALSE(errorPending());
    uint32_t tw, th, down, across;
    store->viewTileSize(&tw, &th);
    store->viewTileCounts(&down, &across);
    EXPECT_EQ(tw, 128u);
    EXPECT_EQ(th, 128u);
    // 300 x 200 needs 3 columns and 2 rows of 128-pixel tiles; each is read once and shown once.
    EXPECT_EQ(file.tilesRead, 6);
    EXPECT_EQ(display.shown, 6);
    // One commit covers the whole picture, not one per tile.
    EXPECT_EQ(store->commits, 1);
    float resolution = 0;
    store->viewResolution(&resolution);
    EXPECT_EQ(resolution, 96.0f);
    // Steps of 13 and 11 land in all six tiles at changing offsets.
    for (int32_t y = 0; y < 200; y += 13)
        for (int32_t x = 0; x < 300; x += 11) ASSERT_EQ(pixelAt(store, x, y), rgbaAt(x, y));
    // The thumbnail takes every tenth pixel of every tenth row.
    EXPECT_EQ(pixelAt(thumbnail, 29, 19), rgbaAt(290, 190));
    // This source pixel, (30, 70), lies in the first tile, while (290, 190) above lies in the
    // last.
    EXPECT_EQ(pixelAt(thumbnail, 3, 7), rgbaAt(30, 70));
    EXPECT_EQ(store->heldPages(), 0);
    EXPECT_EQ(thumbnail->heldPages(), 0);
}

TEST_F(PixStoreTest, ForeignFileThatNeverEndsStopsAtTheGrid)
{
    PATTERN_FILE file(200, 100, 0, true);
    MEMORY_TEST_STORE *store = unsetStore();
    store->create(&file, OTYPE_RGBA, 255, nullptr, nullptr);
    ASSERT_FALSE(errorPending());
    // 200 x 100 fills two tiles, so the store has to stop by its own count.
    EXPECT_EQ(file.tilesRead, 2);
}

TEST_F(PixStoreTest, DamagedForeignFileGivesEverythingBack)
{
    // Tile 4 opens the second row, so three tiles are already delivered when the error comes.
    PATTERN_FILE file(300, 200, 4);
    MEMORY_TEST_STORE *thumbnail = memoryStore(30, 20, OTYPE_RGBA, 0, 0);
    MEMORY_TEST_STORE *store = unsetStore();
    store->create(&file, OTYPE_RGBA, 255, nullptr, thumbnail);
    EXPECT_EQ(errorCode[errorLevel], -9);
    resetErrorState();
    EXPECT_EQ(store->commits, 0);
    EXPECT_EQ(store->heldPages(), 0);
    EXPECT_EQ(thumbnail->heldPages(), 0);
}

}  // namespace
