#include <gtest/gtest.h>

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

TEST_F(BitRowArray, SizesOutsideTheBlocksAreRefused)
{
    const struct {
        int32_t words, rows;
    } cases[] = {{0, 10}, {10, 0}, {-1, 5}, {16385, 1}};
    for (const auto &c : cases) {
        BIT_ROW_ARRAY array(c.words, c.rows, nullptr, BIT_ROW_ARRAY::newArgs());
        EXPECT_EQ(errorCode[errorLevel], 165) << c.words << " " << c.rows;
        resetErrorState();
    }
    BIT_ROW_ARRAY array(4, 10, nullptr, BIT_ROW_ARRAY::newArgs());
    ASSERT_FALSE(errorPending());
    BIT_ROW **view = array.viewRow(10);
    EXPECT_TRUE(errorPending());
    EXPECT_NE(view, nullptr);
    resetErrorState();
}

} // namespace
