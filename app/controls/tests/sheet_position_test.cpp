/*
 * Checks when a stored sheet position is kept and when a default replaces it, each axis judged on
 * its own.
 */
#include "app/controls/sheet_position.h"

#include <gtest/gtest.h>

namespace {

TEST(SheetPosition, StoredPositionsOffTheScreenFallBackToTheCentre)
{
    // Both far edges still count as on the screen, so 1000 is kept, while 1001 becomes (1000 -
    // 400) / 2 = 300.
    struct CASE {
        const char *name;
        SHEET_POSITION stored;
        SHEET_POSITION expected;
    };
    // A 1000 x 800 area and a 400 x 300 sheet: centred at (300, 250).
    const CASE cases[] = {
        {"on the screen", {40, 60}, {40, 60}},
        {"at the far edges", {1000, 800}, {1000, 800}},
        {"past the right edge", {1001, 60}, {300, 60}},
        {"past the bottom edge", {40, 801}, {40, 250}},
        {"left of the screen", {-5, 60}, {300, 60}},
        {"above the screen", {40, -1}, {40, 250}},
        {"off both ways", {-3000, 5000}, {300, 250}},
    };
    for (const CASE &c : cases)
        EXPECT_EQ(checkedSheetPosition(c.stored, CSize{1000, 800}, CSize{400, 300}), c.expected) << c.name;
}

TEST(SheetPosition, ASheetLargerThanTheScreenOpensAtTheFixedCorner)
{
    EXPECT_EQ(defaultSheetPosition(CSize{300, 200}, CSize{400, 300}), (SHEET_POSITION{100, 70}));
    // The width fits and is centred at 300; the 300-high sheet does not fit into 200, so only y
    // takes the fixed 70.
    EXPECT_EQ(defaultSheetPosition(CSize{1000, 200}, CSize{400, 300}), (SHEET_POSITION{300, 70}));
    EXPECT_EQ(checkedSheetPosition({-1, -1}, CSize{300, 200}, CSize{400, 300}), (SHEET_POSITION{100, 70}));
}

} // namespace
