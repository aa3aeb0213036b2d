/*
 * Drives the tile protocol of FOREIGN_RASTER_FILE through a subclass that makes its tiles in
 * memory: pixel type, then tile size, then viewFirst, then viewNext until the last flag is set,
 * with misuse reported in the global error slots.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/error_slots.h"
#include "formats/foreign_raster_file.h"
#include "kernels/otype.h"

namespace {

// A file of the given size whose tiles are filled with their own number.
class NUMBERED_FILE : public FOREIGN_RASTER_FILE {
public:
    NUMBERED_FILE(uint32_t w, uint32_t h)
    {
        width = w;
        height = h;
    }
    // Fills tileRowBytes times tileHeight bytes, so the caller's buffer must hold a whole tile.
    void viewTile(char *tile) override { std::memset(tile, currentTile, size_t(tileRowBytes) * tileHeight); }
};

class ForeignFiles : public ::testing::Test {
protected:
    // The error slots outlive a test, so they are cleared on both sides of it.
    void SetUp() override { resetErrorState(); }
    void TearDown() override { resetErrorState(); }
};

TEST_F(ForeignFiles, TileGridRoundsUp)
{
    NUMBERED_FILE file(300, 200);
    file.setPixelType(OTYPE_RGBA);
    int32_t columns = 0, rows = 0;
    // 300 / 128 rounds up to 3 and 200 / 128 to 2, giving 6 tiles.
    file.setTileSize(128, 128, &columns, &rows);
    EXPECT_EQ(columns, 3);
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(file.viewTileCount(), 6);
}

TEST_F(ForeignFiles, TilesComeInOrderUntilTheLast)
{
    NUMBERED_FILE file(20, 10);
    file.setPixelType(OTYPE_MASK);
    int32_t columns = 0, rows = 0;
    file.setTileSize(10, 10, &columns, &rows);
    char tile[100];
    // Starts TRUE so that the check below proves viewFirst clears it.
    Boolean last = TRUE;
    file.viewFirst(tile, &last);
    EXPECT_EQ(tile[0], 1);
    EXPECT_FALSE(last);
    file.viewNext(tile, &last);
    EXPECT_EQ(tile[99], 2);
    EXPECT_TRUE(last);
    file.viewNext(tile, &last);
    EXPECT_EQ(errorCode[errorLevel], ERR_FOREIGN_END_OF_FILE);
    EXPECT_STREQ(errorMessage[errorLevel], "End of raster file reached");
}

TEST_F(ForeignFiles, NextBeforeFirstIsRefused)
{
    NUMBERED_FILE file(10, 10);
    char tile[4];
    Boolean last = FALSE;
    file.viewNext(tile, &last);
    EXPECT_EQ(errorCode[errorLevel], ERR_FOREIGN_INVALID_TILE);
    EXPECT_STREQ(errorWhere[errorLevel], "FOREIGN_RASTER_FILE::viewNext( char *, Boolean *)");
}

}  // namespace
