/*
 * Checks a table of up to 256 colours that finds the entry nearest to a requested colour. The
 * tests fill it with the 216 web colours, whose index can be worked out by hand, then read entries
 * back and look colours up with and without the exact-match shortcut.
 */
#include "pixels/color_index_table.h"

#include <gtest/gtest.h>

#include <array>

namespace {

TEST(ColorIndexTable, WebColoursRunRedSlowestBlueFastest)
{
    COLOR_INDEX_TABLE table;
    EXPECT_EQ(table.viewCount(), 0);
    EXPECT_EQ(table.nearestIndex(10, 20, 30, FALSE), 0) << "an empty table answers 0";
    table.fillWebColors();
    EXPECT_EQ(table.viewCount(), 216);
    uint8_t r, g, b;
    // The index is 36 x red + 6 x green + blue, each a level from 0 to 5 in steps of 51.
    table.viewEntry(1, &r, &g, &b);
    EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{0, 0, 51}));
    table.viewEntry(6, &r, &g, &b);
    EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{0, 51, 0}));
    table.viewEntry(215, &r, &g, &b);
    EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{255, 255, 255}));
    table.viewEntry(216, &r, &g, &b);
    EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{0, 0, 0})) << "beyond the count reads black";
}

TEST(ColorIndexTable, NearestEntryDependsOnlyOnTheColourAsked)
{
    COLOR_INDEX_TABLE table;
    table.fillWebColors();
    // 25 and 26 share a 5-bit cell but lie on either side of the midpoint
    // between the levels 0 and 51; asking in either order gives each its own.
    const struct {
        // Inputs are first brought into 0 to 255: 300, -5, 128 becomes 255, 0, 128, whose nearest
        // levels 5, 0, 3 give 180 + 0 + 3 = 183.
        int red, green, blue, index;
    } cases[] = {
        {25, 0, 0, 0},     {26, 0, 0, 36},   {25, 0, 0, 0},   {255, 255, 255, 215},
        {300, -5, 128, 183}, {128, 128, 128, 129}, {101, 102, 230, 36 * 2 + 6 * 2 + 5},
    };
    for (const auto &c : cases)
        EXPECT_EQ(table.nearestIndex(c.red, c.green, c.blue, FALSE), c.index)
            << c.red << "," << c.green << "," << c.blue;
    table.enableExactShortcut(TRUE);
    EXPECT_EQ(table.nearestIndex(51, 0, 0, TRUE), 36);
    EXPECT_EQ(table.nearestIndex(51, 0, 0, TRUE), 36);
    EXPECT_FALSE(table.setEntry(256, 1, 2, 3));
    // The count becomes the highest index set plus one, even though entries 216 to 254 were not
    // set here.
    EXPECT_TRUE(table.setEntry(255, 1, 2, 3));
    EXPECT_EQ(table.viewCount(), 256);
}

} // namespace
