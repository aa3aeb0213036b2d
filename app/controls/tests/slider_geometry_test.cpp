/*
 * Checks the arithmetic behind the sliders without creating a window: values to pixels and back,
 * the layout grown around a placeholder, and what a press grabs and a drag then yields. A grab and
 * a drag work as a pair, the result of the press being handed to the drag function with the later
 * movement. Positions count from the track's start, while cells are in client coordinates, so the
 * two differ by the margin before the track.
 */
#include "app/controls/slider_geometry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

struct MAPPING_CASE {
    const char *name;
    SLIDER_MAPPING mapping;
    int32_t value;
    int32_t position;    // where the value sits
    int32_t readsBack;   // what that position reads
};

TEST(SliderGeometry, ValuesMapToPixelsAndBack)
{
    // The span between these limits is 4294967295, too large for int32_t even before it is
    // multiplied by the track length. Value 0 lands on pixel 100; read back, that is 2147483647.5
    // above the minimum, which truncates to -1.
    constexpr int32_t least = std::numeric_limits<int32_t>::min();
    constexpr int32_t most = std::numeric_limits<int32_t>::max();
    const MAPPING_CASE cases[] = {
        {"37 on 0..100 over 100 px", {0, 100, 100, true}, 37, 37, 37},
        {"50 on 0..100", {0, 100, 100, true}, 50, 50, 50},
        {"above the maximum", {0, 100, 100, true}, 150, 100, 100},
        {"below the minimum", {0, 100, 100, true}, -5, 0, 0},
        {"truncating both ways", {0, 10, 100, true}, 3, 30, 3},
        {"vertical top is the maximum", {-45, 45, 90, false}, 45, 0, 45},
        {"vertical bottom is the minimum", {-45, 45, 90, false}, -45, 90, -45},
        {"vertical middle", {-45, 45, 90, false}, 0, 45, 0},
        {"the widest range", {least, most, 200, true}, most, 200, most},
        {"the widest range, middle (truncated)", {least, most, 200, true}, 0, 100, -1},
        {"one-value range", {5, 5, 100, true}, 5, 0, 5},
        {"one-value range, other value", {5, 5, 100, true}, 9, 0, 5},
        {"one-value range, vertical", {5, 5, 100, false}, 5, 0, 5},
        {"zero-pixel track", {0, 100, 0, true}, 60, 0, 0},
        {"zero-pixel track, vertical reads the top", {-45, 45, 0, false}, 0, 0, 45},
    };
    // A one-value range and a zero-pixel track would each put a zero divisor into one of the two
    // directions, so both must settle on an end instead.
    for (const MAPPING_CASE &c : cases) {
        EXPECT_EQ(c.mapping.positionOf(c.value), c.position) << c.name;
        EXPECT_EQ(c.mapping.valueAt(c.position), c.readsBack) << c.name;
    }
}

TEST(SliderGeometry, SingleSliderGrowsAroundItsPlaceholder)
{
    // A 101 x 4 placeholder at (20, 30) of the parent.
    const CRect window{20, 30, 121, 34};
    const CRect client{0, 0, 101, 4};
    const SLIDER_LAYOUT h = layOutSlider(window, client, true, true);
    EXPECT_EQ(h.length(), 100) << "an odd track loses its last pixel";
    EXPECT_EQ(h.track, (CRect{7, 0, 107, 4}));
    // The left edge moves out by 7 to 13, the width becomes 101 + 14 = 115 and the height 4 + 7 =
    // 11.
    EXPECT_EQ(h.window, (CRect{13, 30, 128, 41}));
    EXPECT_EQ(h.thumbCross, 4) << "the thumb under the track";
    // The 14-pixel cell is centred on the value's pixel: 7 + 37 - 7 = 37.
    EXPECT_EQ(h.thumbCell(37, true), (CRect{37, 4, 51, 11}));
    EXPECT_EQ(layOutSlider(window, client, false, true).thumbCross, 1) << "no track: along the item's top";

    const SLIDER_LAYOUT v = layOutSlider(CRect{20, 30, 24, 121}, CRect{0, 0, 4, 91}, true, false);
    EXPECT_EQ(v.length(), 90);
    EXPECT_EQ(v.track, (CRect{0, 7, 4, 97}));
    EXPECT_EQ(v.window, (CRect{20, 23, 31, 128}));
    EXPECT_EQ(v.thumbCross, 4) << "the thumb right of the track";
    EXPECT_EQ(v.thumbCell(0, false), (CRect{4, 0, 11, 14}));
}

TEST(SliderGeometry, PressesOutsideTheTrackTakeTheNearerEnd)
{
    struct CASE {
        int coordinate;
        int offset, position;
        int draggedTo, dragPosition;
    };
    // Track from 7, 100 long.
    const CASE cases[] = {
        {50, 0, 43, 60, 53},   {2, 5, 0, 20, 18},      {120, -13, 100, 110, 90},
        {7, 0, 0, -40, 0},     {107, 0, 100, 300, 100},
    };
    for (const CASE &c : cases) {
        // The offset is what brings the pressed coordinate back onto the track. A press at 2 is 5
        // short of 7, so it gives position 0, and dragging to 20 gives 20 + 5 - 7 = 18.
        const SLIDER_GRAB grab = grabSlider(7, 100, c.coordinate);
        EXPECT_EQ(grab.offset, c.offset) << c.coordinate;
        EXPECT_EQ(grab.position, c.position) << c.coordinate;
        EXPECT_EQ(dragSlider(7, 100, grab.offset, c.draggedTo), c.dragPosition) << c.coordinate;
    }
}

TEST(SliderGeometry, RangeThumbsBracketTheRange)
{
    const RANGE_SLIDER_LAYOUT h = layOutRangeSlider(CRect{20, 30, 121, 34}, CRect{0, 0, 101, 4}, true);
    EXPECT_EQ(h.window, (CRect{12, 22, 129, 42}));
    EXPECT_EQ(h.track, (CRect{8, 8, 108, 12}));
    EXPECT_EQ(h.length(), 100);
    // The thumbs lie outside the range they mark. With the track starting at 8, low 40 is at 48,
    // where its cell ends, and high 60 is at 68, where its cell begins. Upright, high is the upper
    // one, so the sides swap.
    EXPECT_EQ(h.lowCell(40, true), (CRect{40, 5, 48, 21}));
    EXPECT_EQ(h.highCell(60, true), (CRect{68, -1, 76, 15}));
    const RANGE_SLIDER_LAYOUT v = layOutRangeSlider(CRect{20, 30, 24, 130}, CRect{0, 0, 4, 100}, false);
    EXPECT_EQ(v.length(), 100);
    EXPECT_EQ(v.lowCell(60, false), (CRect{-1, 68, 15, 76}));
    EXPECT_EQ(v.highCell(40, false), (CRect{5, 40, 21, 48}));
}

TEST(SliderGeometry, RangePressesTakeTheThumbOnTheirSide)
{
    struct CASE {
        const char *name;
        bool horizontal;
        int offset;
        int thumb, position;
        int moved, dragPosition;
    };
    // Horizontal: low at 30, high at 70 of 100.  Vertical: high at 30
    // (upper), low at 70.
    const CASE cases[] = {
        {"on the low thumb's image", true, 25, 1, 30, 10, 40},
        {"left of the low image: centred", true, 10, 1, 14, 100, 70},
        {"left of the track", true, -5, 1, 0, -20, 0},
        {"between the thumbs", true, 50, 0, 0, 0, 0},
        {"on the high thumb's image", true, 75, 2, 70, -100, 30},
        {"right of the high image: centred", true, 90, 2, 86, 100, 100},
        {"past the track end", true, 104, 2, 100, -5, 95},
        {"vertical: upper image takes high", false, 25, 2, 30, 100, 70},
        {"vertical: lower image takes low", false, 75, 1, 70, -100, 30},
        {"vertical: below everything", false, 104, 1, 100, 0, 100},
    };
    for (const CASE &c : cases) {
        const int low = c.horizontal ? 30 : 70, high = c.horizontal ? 70 : 30;
        // Images are 8 pixels long, so low at 30 covers 22 to 30. A press at 25 keeps position 30;
        // one at 10 centres the thumb there, giving 10 + 4 = 14. `moved` is a distance, and 14 +
        // 100 is stopped by the other thumb at 70.
        const RANGE_GRAB grab = grabRangeSlider(c.offset, low, high, 100, c.horizontal);
        EXPECT_EQ(grab.thumb, c.thumb) << c.name;
        // Without a thumb there is no position to compare and nothing to drag.
        if (grab.thumb == 0)
            continue;
        EXPECT_EQ(grab.position, c.position) << c.name;
        EXPECT_EQ(dragRangeSlider(grab, c.moved, low, high, 100, c.horizontal), c.dragPosition) << c.name;
    }
}

} // namespace
