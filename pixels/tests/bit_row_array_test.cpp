/*
 * Checks an array of bit rows kept in fixed-size blocks of a pixel store, on top of the page
 * session that the fixture supplies. Rows are reached through viewRow, which hands out a pointer
 * to a row pointer, and bits are written and read through that view. The tests follow bits through
 * row changes, duplication, clearing and long walks over many blocks, then turn to refused sizes
 * and row numbers. Errors are reported through the shared error slots, so each step is followed by
 * a look at them.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/error_slots.h"
#include "pixels/tests/pixel_test_session.h"
#include "pixels/bit_row.h"
#include "pixels/bit_row_array.h"
#include "pixels/pix_store.h"

namespace {

class BitRowArray : public PixelPageSessionTest {};

TEST_F(BitRowArray, RowsLiveInBlocksOfTheStore)
{
    BIT_ROW_ARRAY array(512, 100, nullptr, BIT_ROW_ARRAY::newArgs());
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // At 512 words a row, 32 rows share a block, so 100 rows take three full blocks and a fourth
    // holding the last 4 rows.
    EXPECT_EQ(array.viewRowsPerBlock(), 32);
    EXPECT_EQ(array.viewBlocks(), 4);
    BBOX box;
    array.viewStore()->viewBBox(box);
    EXPECT_EQ(box.right, 1023);

    // Rows of three blocks in turn; each bit written through a view stays.
    for (int32_t r : {0, 40, 99, 31, 64})
        (*array.viewRow(r))->setBit(r * 7 % (512 * 32));
    for (int32_t r : {0, 40, 99, 31, 64}) {
        BIT_ROW *row = *array.viewRow(r);
        ASSERT_FALSE(errorPending());
        EXPECT_NE(row->testBit(r * 7 % (512 * 32)), 0u) << r;
        // The start value -2 differs from the -1 that viewExtent gives for an empty row, so an
        // output left unwritten would show. One bit was set per row, hence first and last must
        // agree.
        int32_t first = -2, last = -2;
        row->viewExtent(512, &first, &last);
        EXPECT_EQ(first, r * 7 % (512 * 32));
        EXPECT_EQ(last, first);
    }

    BIT_ROW_ARRAY *copy = nullptr;
    array.duplicate(nullptr, &copy);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_NE((*copy->viewRow(99))->testBit(99 * 7), 0u);
    delete copy;

    array.clearAll();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_TRUE((*array.viewRow(99))->wordsClear(0, 512));
}

// More blocks than pages held: rows walked a band at a time, band after
// band across and back again (as a tile walk visits them), keep every bit
// written, whichever pages left the cache in between.
TEST_F(BitRowArray, ABandWalkOverMoreBlocksThanHeldKeepsEveryBit)
{
    BIT_ROW_ARRAY array(512, 420, nullptr, BIT_ROW_ARRAY::newArgs());
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    ASSERT_EQ(array.viewBlocks(), 14);
    // Within one row the bands add 0, 4099, 8198, 12297 and 16396, the last wrapping to 12, so up
    // to five bands hit different bits.
    const auto bitOf = [](int32_t r, int32_t band) { return (r * 131 + band * 4099) % (512 * 32); };
    const struct {
        int32_t rows_per_band, bands;
    } walks[] = {{420, 3}, {256, 4}, {100, 5}, {33, 2}};
    for (const auto &w : walks) {
        array.clearAll();
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        for (int32_t top = 0; top < 420; top += w.rows_per_band)
            for (int32_t band = 0; band < w.bands; ++band)
                for (int32_t r = top; r < std::min(420, top + w.rows_per_band); ++r)
                    (*array.viewRow(r))->setBit(bitOf(r, band));
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        for (int32_t r = 419; r >= 0; --r) {
            BIT_ROW *row = *array.viewRow(r);
            int32_t set = 0;
            // Counting the whole row also catches stray bits, such as those of another row whose
            // page was mixed up with this one.
            for (int32_t b = 0; b < 512 * 32; ++b) set += row->testBit(b) != 0u ? 1 : 0;
            int32_t expected = 0;
            for (int32_t band = 0; band < w.bands; ++band) {
                EXPECT_NE(row->testBit(bitOf(r, band)), 0u) << "rows per band " << w.rows_per_band << " row " << r;
                bool repeat = false;
                for (int32_t k = 0; k < band; ++k) repeat = repeat || bitOf(r, k) == bitOf(r, band);
                expected += repeat ? 0 : 1;
            }
            EXPECT_EQ(set, expected) << "rows per band " << w.rows_per_band << " row " << r;
        }
    }
}

TEST_F(BitRowArray, SizesOutsideTheBlocksAreRefused)
{
    const struct {
        int32_t words, rows;
    } cases[] = {{0, 10}, {10, 0}, {-1, 5}, {16385, 1}};
    for (const auto &c : cases) {
        BIT_ROW_ARRAY array(c.words, c.rows, nullptr, BIT_ROW_ARRAY::newArgs());
        EXPECT_EQ(errorCode[errorLevel], 165) << c.words << " " << c.rows;
        // The refusal stays pending until it is reset, and would otherwise be mistaken for the
        // outcome of the next case.
        resetErrorState();
    }
    BIT_ROW_ARRAY array(4, 10, nullptr, BIT_ROW_ARRAY::newArgs());
    ASSERT_FALSE(errorPending());
    // Rows run from 0 to 9, so 10 is the first invalid number. The call reports an error yet still
    // returns a non-null pointer.
    BIT_ROW **view = array.viewRow(10);
    EXPECT_TRUE(errorPending());
    EXPECT_NE(view, nullptr);
    resetErrorState();
}

} // namespace
