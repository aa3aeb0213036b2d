/*
 * Checks the sizes of a COMPIXEL_LIST, whose pixels are runs of int32_t channels, and the walk
 * over them. The list keeps the walk's position itself: viewFirst restarts it, viewNext moves it
 * on, and setCount limits how far it goes.
 */
#include <gtest/gtest.h>

#include "foundation/error_slots.h"
#include "kernels/otype.h"
#include "pixels/compixel_list.h"

namespace {

class CompixelList : public ::testing::Test {
protected:
    void SetUp() override { resetErrorState(); }
    void TearDown() override { resetErrorState(); }
};

TEST_F(CompixelList, ChannelsByType)
{
    const struct {
        Otype type;
        int32_t channels;
    } cases[] = {{OTYPE_RGBA, 4}, {OTYPE_MASK, 1}, {OTYPE_HUE, 2}, {OTYPE_CMYKA, 5}, {OTYPE_GRAYA, 2}, {OTYPE_HSBA, 4}};
    for (const auto &c : cases) {
        COMPIXEL_LIST list(3, c.type);
        EXPECT_EQ(list.viewChannels(), c.channels);
        EXPECT_EQ(list.viewTotal(), 3 * c.channels);
        EXPECT_EQ(list.viewCount(), 3u);
    }
}

TEST_F(CompixelList, WalksOnlyThePixelsInUse)
{
    COMPIXEL_LIST list(3, OTYPE_RGBA);
    ASSERT_EQ(list.viewTotal(), 12);
    int32_t *first = nullptr, *next = nullptr;
    Boolean found = FALSE;
    list.viewFirst(&first, &found);
    ASSERT_TRUE(found);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(first[i], 0);
    first[0] = 42;
    list.viewNext(&next, &found);
    ASSERT_TRUE(found);
    // The step is counted in int32_t values, one for each RGBA channel.
    EXPECT_EQ(next - first, 4);
    list.viewNext(&next, &found);
    EXPECT_TRUE(found);
    list.viewNext(&next, &found);
    EXPECT_FALSE(found);

    list.setCount(2);
    list.viewFirst(&first, &found);
    EXPECT_TRUE(found);
    // Lowering the count keeps the values already written.
    EXPECT_EQ(first[0], 42);
    list.viewNext(&next, &found);
    EXPECT_TRUE(found);
    list.viewNext(&next, &found);
    EXPECT_FALSE(found);
    EXPECT_EQ(list.viewUsed(), 2);

    list.clear();
    // first still points into the list, so clear must zero the values in place.
    EXPECT_EQ(first[0], 0);
    list.setCount(0);
    list.viewFirst(&first, &found);
    EXPECT_FALSE(found);
    EXPECT_FALSE(errorPending());
}

TEST_F(CompixelList, EmptyAndHugeLists)
{
    COMPIXEL_LIST none(0, OTYPE_RGBA);
    int32_t *p = nullptr;
    // Starts TRUE so that viewFirst has to write FALSE itself.
    Boolean found = TRUE;
    none.viewFirst(&p, &found);
    EXPECT_FALSE(found);
    // INT32_MAX pixels of 5 channels overflow a 32-bit total; the list must report that and stay
    // empty.
    COMPIXEL_LIST huge(INT32_MAX, OTYPE_CMYKA);
    EXPECT_EQ(errorCode[0], ERR_OUT_OF_MEMORY);
    EXPECT_STREQ(errorWhere[0], "COMPIXEL_LIST::_create( int mem_count )");
    EXPECT_EQ(huge.viewCount(), 0u);
}

}  // namespace
