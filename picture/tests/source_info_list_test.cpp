// Source-information records: what a new record holds, where it goes in the
// list, and who frees it.
#include <gtest/gtest.h>

#include "foundation/error_slots.h"
#include "picture/objects/source_info_list.h"

namespace {

// Ordinals count from 0. The result is null when the list sets no member, and the record still
// belongs to the list.
SOURCE_INFO *at(SOURCE_INFO_LIST &list, Ordinal ordinal)
{
    LL_Member member = nullptr;
    list.viewAt(ordinal, &member);
    return static_cast<SOURCE_INFO *>(member);
}

} // namespace

TEST(SourceInfoList, NewRecordsHoldTheirBoxAndNumberTwice)
{
    resetErrorState();
    SOURCE_INFO_LIST list;
    list.addAtEnd(1.5f, 2.0f, 30.25f, 40.0f, 7);
    ASSERT_FALSE(errorPending());
    ASSERT_EQ(list.viewCount(), 1);
    const SOURCE_INFO *record = at(list, 0);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->xScale, 1.0f);
    EXPECT_EQ(record->yScale, 1.0f);
    EXPECT_EQ(record->xOffset, 0.0f);
    EXPECT_EQ(record->yOffset, 0.0f);
    // These values are exact in binary, so plain equality is a fair test.
    const float box[4] = {1.5f, 2.0f, 30.25f, 40.0f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(record->oldBox[i], box[i]) << i;
        EXPECT_EQ(record->newBox[i], box[i]) << i;
    }
    EXPECT_EQ(record->sourceNumber, 7);
    EXPECT_EQ(record->newSourceNumber, 7);
    EXPECT_EQ(record->flags, -1);
    EXPECT_EQ(record->opId, -1);
}

TEST(SourceInfoList, AddBeforeGoesAheadOfTheCurrentRecord)
{
    SOURCE_INFO_LIST list;
    list.addAtEnd(0, 0, 1, 1, 1);
    list.addAtEnd(0, 0, 1, 1, 3);
    LL_Member member = nullptr;
    Boolean found = FALSE;
    // Called for its side effect: it makes the last record current, and addBefore works from the
    // current one. Number 2 so lands between 1 and 3.
    list.viewLast(&member, &found);
    list.addBefore(0, 0, 1, 1, 2);
    ASSERT_EQ(list.viewCount(), 3);
    for (int16_t i = 0; i < 3; ++i)
        EXPECT_EQ(at(list, i)->sourceNumber, i + 1) << i;
}

// The sanitizer build reports a leak or a double free if either side is
// wrong.
TEST(SourceInfoList, ForgetAllLeavesTheRecordsToTheCaller)
{
    // These live on the stack, so a list that deleted them would fail at once.
    SOURCE_INFO kept[2] = {};
    {
        SOURCE_INFO_LIST list;
        // The base class's addAtEnd links a ready record; the list's own makes one from a box and
        // a number. The qualified name picks the base's.
        list.LINKED_LIST::addAtEnd(&kept[0]);
        list.LINKED_LIST::addAtEnd(&kept[1]);
        list.addAtEnd(0, 0, 1, 1, 9);
        // Fetched before forgetAll, after which the list no longer leads to it and the test must
        // delete it.
        SOURCE_INFO *made = at(list, 2);
        list.forgetAll();
        EXPECT_EQ(list.viewCount(), 0);
        delete made;
    }
    // Nothing is forgotten here, so the destructor has to free both.
    SOURCE_INFO_LIST owning;
    owning.addAtEnd(0, 0, 1, 1, 1);
    owning.addAtEnd(0, 0, 1, 1, 2);
}
