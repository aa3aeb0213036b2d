/*
 * Checks the arithmetic that turns a zoom level into a scale, converts coordinates and boxes
 * between picture and display, and chooses a new level from a window size, a factor or a dragged
 * rectangle. Most tests run a table of inputs through one function and print the failing row's
 * input with the mismatch. Levels run from -15 to 15, and results beyond an end are held there.
 * Refused input is checked through the library's error state, while clamped input must leave that
 * state at 0.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "editor/display/zoom_factor.h"
#include "foundation/tests/library_test.h"

namespace {

class ZoomTest : public LibraryTest {};

TEST_F(ZoomTest, FactorIsPicturePixelsPerDisplayPixel)
{
    struct Case {
        int32_t level;
        float factor;
        float reciprocal;
    };
    // A level n of 0 or more magnifies n + 1 times, so level 3 gives 1/4 picture pixel per display
    // pixel. A negative level reduces 1 - n times, so -1 gives 2.
    const std::vector<Case> cases = {
        {0, 1.0f, 1.0f},    {-1, 2.0f, 0.5f},  {1, 0.5f, 2.0f},   {3, 0.25f, 4.0f},
        {-15, 16.0f, 1.0f / 16.0f}, {15, 1.0f / 16.0f, 16.0f},
        {-40, 16.0f, 1.0f / 16.0f}, {99, 1.0f / 16.0f, 16.0f}, // clamped
    };
    for (const Case &c : cases) {
        const ZOOM_FACTOR zoom(c.level);
        EXPECT_FLOAT_EQ(zoom.value(), c.factor) << c.level;
        EXPECT_FLOAT_EQ(zoom.viewReciprocal(), c.reciprocal) << c.level;
    }
}

TEST_F(ZoomTest, BoxesConvertBothWays)
{
    struct Case {
        int32_t level;
        // The four numbers are top, left, right, bottom, and the last two are inclusive. At level
        // 1 a right edge of 10 therefore becomes 10 * 2 + 1 = 21.
        BBOX picture;
        BBOX display;      // picture -> display
        BBOX back;         // display -> picture
    };
    const std::vector<Case> cases = {
        {0, {2, 3, 10, 20}, {2, 3, 10, 20}, {2, 3, 10, 20}},
        // Magnified twice: the last picture pixel covers two display pixels.
        {1, {2, 3, 10, 20}, {4, 6, 21, 41}, {2, 3, 10, 20}},
        // Reduced three times: division truncates; back covers whole pixels.
        {-2, {2, 3, 10, 20}, {0, 1, 3, 6}, {0, 3, 11, 20}},
        {-2, {-7, -4, 5, 8}, {-2, -1, 1, 2}, {-6, -3, 5, 8}},
        // Empty boxes pass unchanged both ways.
        {1, {5, 5, 4, 4}, {5, 5, 4, 4}, {5, 5, 4, 4}},
        {-2, {0, 0, -1, -1}, {0, 0, -1, -1}, {0, 0, -1, -1}},
    };
    for (const Case &c : cases) {
        BBOX display, back;
        zoomBoxToDisplay(c.level, c.picture, display);
        EXPECT_EQ(display, c.display) << c.level;
        // Converts the box just computed, not the table's copy, so a wrong first step can fail
        // both checks. At level -2 a right edge of 10 becomes 10 / 3 = 3, then returns as 3 * 3 +
        // 2 = 11.
        zoomBoxToPicture(c.level, display, back);
        EXPECT_EQ(back, c.back) << c.level;
    }
}

TEST_F(ZoomTest, ConversionsSaturateInsteadOfWrapping)
{
    BBOX display;
    zoomBoxToDisplay(15, BBOX(0, 0, INT32_MAX / 2, 10), display);
    EXPECT_EQ(display.right, INT32_MAX);
    // The bottom edge stays in range and is exact: 10 * 16 + 15.
    EXPECT_EQ(display.bottom, 175);
    BBOX picture;
    zoomBoxToPicture(-15, BBOX(INT32_MIN / 2, 0, 10, 10), picture);
    EXPECT_EQ(picture.top, INT32_MIN);
    EXPECT_EQ(zoomCoordToDisplay(3, INT32_MIN), INT32_MIN);
    EXPECT_EQ(zoomPointToDisplay(-1, LONG_POINT(7, -7)).x, 3);
    // Division goes towards zero, so -7 / 2 gives -3 where rounding down would give -4.
    EXPECT_EQ(zoomPointToDisplay(-1, LONG_POINT(7, -7)).y, -3);
}

TEST_F(ZoomTest, FitLevelShowsTheWholePicture)
{
    struct Case {
        int32_t pw, ph, ww, wh, level;
    };
    // The larger of the two side ratios decides. Above 1, the expected level is its whole part
    // negated, held at -15: 2.5 gives -2, and an exact 15 gives -15.
    const std::vector<Case> cases = {
        {100, 50, 100, 50, 0},     // exactly the window's size
        {40, 30, 100, 50, 0},      // smaller
        {250, 100, 100, 100, -2},  // 2.5 times: 1:3
        {100, 250, 100, 100, -2},  // taller decides as well
        {150, 10, 100, 100, -1},
        {4000, 40, 100, 100, -15}, // 40 times stops at the end of the range
        {1600, 10, 100, 100, -15}, // 16 times
        {1500, 10, 100, 100, -15}, // exactly 15 times
    };
    for (const Case &c : cases)
        EXPECT_EQ(zoomLevelToFit(c.pw, c.ph, c.ww, c.wh), c.level) << c.pw << "x" << c.ph;
    EXPECT_EQ(errorCode[errorLevel], 0);
}

TEST_F(ZoomTest, ZeroSizesAndFactorsAreRefused)
{
    const int32_t sizes[][4] = {{100, 100, 0, 100}, {100, 100, 100, 0}, {0, 100, 100, 100}, {100, -1, 100, 100}};
    for (const auto &s : sizes) {
        EXPECT_EQ(zoomLevelToFit(s[0], s[1], s[2], s[3]), 0);
        EXPECT_EQ(takeError(), ERR_INVALID_INVOCATION);
    }
    for (float factor : {0.0f, -0.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()}) {
        // A refused factor leaves the level as it was.
        EXPECT_EQ(zoomLevelByFactor(-3, factor), -3) << factor;
        EXPECT_EQ(takeError(), ERR_INVALID_INVOCATION) << factor;
    }
}

TEST_F(ZoomTest, ZoomByFactorPicksTheNearestLevel)
{
    struct Case {
        int32_t level;
        float factor;
        int32_t result;
    };
    // The factor multiplies the current magnification, and a negative one divides by its size.
    // Level 1 shows 2:1, so a factor of 2 asks for 4:1, which is level 3. From level -1, a factor
    // of -2 asks for 1:4, level -3.
    const std::vector<Case> cases = {
        {0, 2.0f, 1},   {0, -2.0f, -1}, {0, -3.0f, -2}, {1, 2.0f, 3},   {1, -2.0f, 0},
        {-1, 2.0f, 0},  {-1, -2.0f, -3}, {0, 1.0f, 0},  {0, -1.0f, 0},  {3, 0.5f, 1},
        {14, 2.0f, 15}, {0, 1e30f, 15}, {0, -1e30f, -15}, {-15, -4.0f, -15}, {0, 1e-30f, -15},
    };
    for (const Case &c : cases)
        EXPECT_EQ(zoomLevelByFactor(c.level, c.factor), c.result) << c.level << " by " << c.factor;
    EXPECT_EQ(errorCode[errorLevel], 0);
}

TEST_F(ZoomTest, FitFactorDoublesWhileTheRectangleFits)
{
    struct Case {
        const char *name;
        int32_t level, rw, rh, cw, ch, factor;
    };
    // The rectangle is in picture pixels and is measured at the current zoom. At level -1, 200 x
    // 150 shows as 100 x 75, which doubles three times to 800 x 600. Doubling also ends at 16:1.
    const std::vector<Case> cases = {
        {"as large as the window", 0, 800, 600, 800, 600, 1},
        {"half the window", 0, 400, 300, 800, 600, 2},
        {"a tenth", 0, 80, 60, 800, 600, 8},
        {"tiny stops at the limit", 0, 5, 5, 800, 600, 16},
        {"magnification 8 zooms by at most 2", 7, 5, 5, 800, 600, 2},
        {"already at the limit", 15, 5, 5, 800, 600, 1},
        {"zoomed out", -1, 200, 150, 800, 600, 8},
        {"height decides", 0, 10, 500, 800, 600, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(zoomFitFactor(c.level, c.rw, c.rh, c.cw, c.ch), c.factor) << c.name;
}

TEST_F(ZoomTest, SmallZoomBoxesCountAsClicks)
{
    struct Case {
        BBOX box;
        bool click;
        LONG_POINT centre;
    };
    // A box counts as a click when either side is under 5 pixels. The centre is filled in both
    // ways, halved downwards here: (10 + 13) / 2 = 11. In the last row the sum of two edges would
    // not fit in 32 bits.
    const std::vector<Case> cases = {
        {BBOX(10, 10, 13, 29), true, LONG_POINT(11, 19)},  // 4 wide, 20 high: one step
        {BBOX(10, 10, 29, 13), true, LONG_POINT(19, 11)},  // 20 wide, 4 high
        {BBOX(10, 10, 14, 14), false, LONG_POINT(12, 12)}, // 5 x 5 fits
        {BBOX(10, 10, 9, 9), true, LONG_POINT(9, 9)},      // empty
        {BBOX(INT32_MAX - 10, INT32_MAX - 10, INT32_MAX, INT32_MAX), false,
         LONG_POINT(INT32_MAX - 5, INT32_MAX - 5)},
    };
    for (const Case &c : cases) {
        LONG_POINT centre;
        EXPECT_EQ(zoomBoxIsClick(c.box, centre), c.click) << c.box.left << "," << c.box.top;
        EXPECT_EQ(centre.x, c.centre.x);
        EXPECT_EQ(centre.y, c.centre.y);
    }
}

} // namespace
