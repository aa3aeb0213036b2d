/*
 * Checks the compiled-in string table from two sides: a walk over the whole table covers its order
 * and the look-up of each row by id, and a few fixed ids pin known texts and the answer for absent
 * ones.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "resources/string_table.h"

namespace {

TEST(StringTable, IdsAscendOnceEachAndTextsAreSet)
{
    size_t count = 0;
    const STRING_ENTRY *table = viewStringTable(&count);
    ASSERT_GT(count, 0u);
    for (size_t i = 0; i < count; ++i) {
        ASSERT_NE(table[i].text, nullptr) << table[i].id;
        EXPECT_GT(std::strlen(table[i].text), 0u) << table[i].id;
        if (i > 0) {
            EXPECT_LT(table[i - 1].id, table[i].id) << "table out of order at " << table[i].id;
        }
        // Compares pointers, not characters: loadString must hand back the table's own text.
        EXPECT_EQ(loadString(table[i].id), table[i].text);
    }
}

TEST(StringTable, LookUp)
{
    EXPECT_STREQ(loadString(4070), "Operating System Error\nThe file could not be read.\nOK\t");
    EXPECT_STREQ(loadString(5003), "Default");
    for (int32_t absent : {0, -1, 4015, 99999})
        EXPECT_STREQ(loadString(absent), "") << absent;
}

} // namespace
