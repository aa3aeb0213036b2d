/*
 * Exercises a string list through its public calls: adding at either end, walking, looking up,
 * removing and clearing. The fixture's walk copies the list into a vector, so one comparison
 * covers both contents and order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/string_list.h"
#include "foundation/tests/library_test.h"

namespace {

class StringListTest : public LibraryTest {
protected:
    // The flag ends the walk, not the member: an empty text is stored as a null member, so
    // stopping at null would cut the list short.
    std::vector<std::string> members(STRING_LIST &list)
    {
        std::vector<std::string> out;
        LL_Member member = nullptr;
        Boolean more = FALSE;
        list.viewFirst(&member, &more);
        while (more) {
            out.push_back(STRING_LIST::textOf(member));
            list.viewNext(&member, &more);
        }
        return out;
    }
};

TEST_F(StringListTest, KeepsOwnedCopiesInOrder)
{
    STRING_LIST list;
    char text[8] = "B";
    list.addString(text);
    text[0] = 'C';  // the list holds its own copy
    list.addString(text);
    list.addStringFirst("A");
    EXPECT_EQ(members(list), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(errorCode[errorLevel], 0);
}

TEST_F(StringListTest, EmptyTextIsANullMember)
{
    STRING_LIST list;
    list.addString("");
    // Starts non-null so that the null seen below must have been written by viewFirst.
    LL_Member member = (LL_Member)1;
    Boolean found = FALSE;
    list.viewFirst(&member, &found);
    ASSERT_TRUE(found);
    EXPECT_EQ(member, nullptr);
    list.findString("", &found);
    EXPECT_TRUE(found);
}

TEST_F(StringListTest, FindAndRemoveAreExact)
{
    STRING_LIST list;
    for (const char *name : {"Alpha", "alpha", "Alpha2"})
        list.addString(name);
    Boolean found = FALSE;
    list.findString("ALPHA", &found);
    EXPECT_FALSE(found);
    list.findString("alpha", &found);
    EXPECT_TRUE(found);
    list.removeString("Alpha");
    // "Alpha2" survives, so removal compares whole texts and not prefixes.
    EXPECT_EQ(members(list), (std::vector<std::string>{"alpha", "Alpha2"}));
    list.removeString("missing");
    EXPECT_EQ(list.viewCount(), 2u);
    list.deleteAll();
    EXPECT_EQ(list.viewCount(), 0u);
    EXPECT_EQ(errorCode[errorLevel], 0);
}

} // namespace
