/*
 * Checks an offscreen buffer of four bytes per pixel: lines drawn by inversion, invalidated
 * rectangles, resizing in two steps, scroll values and queued input. The line tests fill the
 * buffer with a pattern, copy it, draw, and compare the copies; drawing the same line again must
 * bring the first copy back. Rectangles include their last row and column, so a surface of 10 by 8
 * ends at 9 and 7. A resize takes effect on commit, and until then the old buffer and size stay in
 * use.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/display_surface.h"

namespace {

// Fills every byte with a pattern that differs per byte, so a misplaced
// inversion shows.
void fillPattern(OFFSCREEN_SURFACE &surface)
{
    // Covers whole rows by their byte length. The values wrap at 256, and as 7 is odd, they repeat
    // only after 256 bytes.
    const std::size_t bytes = std::size_t(surface.rowBytes()) * std::size_t(surface.height());
    for (std::size_t i = 0; i < bytes; ++i)
        surface.pixels()[i] = uint8_t(i * 7 + 3);
}

// Returns a copy, so later drawing does not change it. A buffer without pixels gives an empty
// vector.
std::vector<uint8_t> snapshot(OFFSCREEN_SURFACE &surface)
{
    return {surface.pixels(), surface.pixels() + std::size_t(surface.rowBytes()) * std::size_t(surface.height())};
}

// Counts a pixel as inverted by its channel 1 alone and reports a failure if channel 0 changed;
// channels 2 and 3 are not looked at. Both snapshots must come from a surface of the same size.
int countChangedPixels(const std::vector<uint8_t> &before, const std::vector<uint8_t> &after)
{
    int changed = 0;
    for (std::size_t i = 0; i < before.size(); i += 4) {
        EXPECT_EQ(before[i], after[i]) << "channel 0 of pixel " << i / 4 << " was touched";
        if (before[i + 1] != after[i + 1])
            ++changed;
    }
    return changed;
}

TEST(DisplaySurface, PolylinesInvertEachPixelOnceAndTwiceRestore)
{
    struct Case {
        const char *name;
        std::vector<DISPLAY_POINT> points;
        int pixels; // pixels inverted by one drawing
    };
    // A joint is inverted once, or it would flip back: the corner is 6 pixels across plus 5 down
    // minus the shared one, 10. The closed rectangle of 6 by 5 has 18 on its border, its start and
    // end being the same pixel. From x -5 to 3, only 0 to 3 lie inside, 4 pixels. One point alone
    // marks a pixel, but a line between two equal points marks none.
    const std::vector<Case> cases = {
        {"single point", {{3, 4}}, 1},
        {"horizontal", {{1, 1}, {6, 1}}, 6},
        {"diagonal", {{0, 0}, {5, 5}}, 6},
        {"corner joins once", {{1, 1}, {6, 1}, {6, 5}}, 10},
        {"closed rectangle", {{1, 1}, {6, 1}, {6, 5}, {1, 5}, {1, 1}}, 18},
        {"partly outside", {{-5, 2}, {3, 2}}, 4},
        {"wholly outside far away", {{-2000000000, -5}, {2000000000, -5}}, 0},
        {"degenerate repeated point", {{2, 2}, {2, 2}}, 0},
    };
    for (const Case &c : cases) {
        OFFSCREEN_SURFACE surface(10, 8);
        fillPattern(surface);
        const auto before = snapshot(surface);
        surface.invertPolyline(c.points.data(), c.points.size());
        const auto once = snapshot(surface);
        EXPECT_EQ(countChangedPixels(before, once), c.pixels) << c.name;
        surface.invertPolyline(c.points.data(), c.points.size());
        EXPECT_EQ(snapshot(surface), before) << c.name;
    }
}

// A dashed pen inverts every other run of `dash` pixels along the line,
// across joints; the runs fall on the same pixels whatever the clip, so a
// part drawn again in a clip and the rest drawn again outside it restore
// the buffer.
TEST(DisplaySurface, DashedPolylinesInvertEveryOtherRunAndClippedRedrawsRestore)
{
    struct Case {
        const char *name;
        std::vector<DISPLAY_POINT> points;
        int dash;
        std::vector<int> inverted; // x of the inverted pixels of row 1, left to right
    };
    // A joint counts as one step of the pattern, so passing x 3 does not shift the runs. Pixels
    // off the buffer count too: starting at -3 with runs of two, -3 and -2 are on, -1 and 0 off, 1
    // and 2 on, and so on up to 9.
    const std::vector<Case> cases = {
        {"runs of two", {{0, 1}, {9, 1}}, 2, {0, 1, 4, 5, 8, 9}},
        {"runs of three", {{0, 1}, {9, 1}}, 3, {0, 1, 2, 6, 7, 8}},
        {"the pattern runs on past a joint", {{0, 1}, {3, 1}, {9, 1}}, 2, {0, 1, 4, 5, 8, 9}},
        {"a start off the buffer keeps the phase", {{-3, 1}, {9, 1}}, 2, {1, 2, 5, 6, 9}},
    };
    for (const Case &c : cases) {
        OFFSCREEN_SURFACE surface(10, 3);
        fillPattern(surface);
        const auto before = snapshot(surface);
        const DISPLAY_RECT whole{0, 0, 9, 2};
        surface.invertDashedPolyline(c.points.data(), c.points.size(), c.dash, whole);
        const auto once = snapshot(surface);
        std::vector<int> inverted;
        // Row 1 starts at pixel 10, and the added 1 picks channel 1, which an inversion changes.
        for (int x = 0; x < 10; ++x)
            if (once[std::size_t(10 + x) * 4 + 1] != before[std::size_t(10 + x) * 4 + 1])
                inverted.push_back(x);
        EXPECT_EQ(inverted, c.inverted) << c.name;
        // Undone in two clipped halves.
        surface.invertDashedPolyline(c.points.data(), c.points.size(), c.dash, DISPLAY_RECT{0, 0, 4, 2});
        // The values run top, left, right, bottom: this clip is x 5 to 9 in rows 0 to 2. With the
        // one before, it covers each pixel once; an overlap would invert some twice and leave them
        // changed.
        surface.invertDashedPolyline(c.points.data(), c.points.size(), c.dash, DISPLAY_RECT{0, 5, 9, 2});
        EXPECT_EQ(snapshot(surface), before) << c.name;
    }
}

TEST(DisplaySurface, InvertsColourChannelsOfTheRightPixel)
{
    OFFSCREEN_SURFACE surface(4, 3);
    const DISPLAY_POINT at{2, 1};
    surface.invertPolyline(&at, 1);
    // Row 1 of a surface 4 wide, column 2, is pixel 6, so its bytes start at 24. Channel 0 keeps
    // its 0, and the other three go from 0 to 255.
    const uint8_t *p = surface.pixels() + (1 * 4 + 2) * 4;
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[1], 255);
    EXPECT_EQ(p[2], 255);
    EXPECT_EQ(p[3], 255);
}

TEST(DisplaySurface, InvalidationIsClippedAndEmptyIgnored)
{
    OFFSCREEN_SURFACE surface(10, 8);
    surface.invalidate({-3, -3, 4, 2});
    surface.invalidate({2, 2, 1, 5});      // empty
    surface.invalidate({20, 20, 30, 30});  // outside
    surface.invalidate({0, 0, 100, 100});
    // The two rectangles that touch the surface are kept in call order and not merged, though the
    // second contains the first. The other two leave no entry: one has its right edge, 1, before
    // its left, 2, and one lies outside.
    const std::vector<DISPLAY_RECT> expected = {{0, 0, 4, 2}, {0, 0, 9, 7}};
    EXPECT_EQ(surface.invalidated(), expected);
}

TEST(DisplaySurface, ResizeKeepsOldBufferUntilCommitted)
{
    OFFSCREEN_SURFACE surface(4, 4);
    surface.pixels()[5] = 9;
    uint8_t *fresh = surface.prepareResize(6, 2);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(surface.width(), 4);
    EXPECT_EQ(surface.pixels()[5], 9);
    // The caller draws into the new buffer before the commit, and what it wrote there is what the
    // surface shows afterwards.
    fresh[1] = 42;
    surface.commitResize();
    EXPECT_EQ(surface.width(), 6);
    EXPECT_EQ(surface.height(), 2);
    EXPECT_EQ(surface.rowBytes(), 24);
    EXPECT_EQ(surface.pixels()[1], 42);

    // Abandoning drops the prepared 3 by 3 buffer, so the commit that follows has nothing to apply
    // and the width stays 6.
    ASSERT_NE(surface.prepareResize(3, 3), nullptr);
    surface.abandonResize();
    surface.commitResize(); // nothing pending: no change
    EXPECT_EQ(surface.width(), 6);

    // Zero and negative sizes are refused, and so is a width whose row of four bytes per pixel
    // would not fit in 32 bits. A refusal leaves the current buffer in place.
    for (auto size : std::vector<std::pair<int32_t, int32_t>>{{0, 5}, {5, -1}, {INT32_MAX, 2}})
        EXPECT_EQ(surface.prepareResize(size.first, size.second), nullptr) << size.first << "x" << size.second;
    EXPECT_EQ(surface.width(), 6);
}

TEST(DisplaySurface, ScrollStateAndInputQueue)
{
    OFFSCREEN_SURFACE surface(0, 7);
    EXPECT_EQ(surface.pixels(), nullptr);
    EXPECT_EQ(surface.width(), 0);
    const DISPLAY_POINT p{1, 1};
    surface.invertPolyline(&p, 1); // no pixels: nothing happens

    // The position is kept as given, negative values included. It is set before the scrollable
    // size, and setting that size afterwards does not clamp it.
    surface.scrollTo(-5, 12);
    surface.setScrollableSize(300, 200);
    EXPECT_EQ(surface.scrollPosition(), (DISPLAY_POINT{-5, 12}));
    EXPECT_EQ(surface.scrollableSize(), (DISPLAY_POINT{300, 200}));

    DISPLAY_INPUT got;
    EXPECT_FALSE(surface.nextInput(got));
    const DISPLAY_INPUT first{3, {1, 2}, 0x4u, 0, 0.5f};
    const DISPLAY_INPUT second{7, {0, 0}, 0u, 65, 1.0f};
    surface.postInput(first);
    surface.postInput(second);
    // Input comes out in the order it was posted, and reading removes it, so the third call finds
    // the queue empty.
    ASSERT_TRUE(surface.nextInput(got));
    EXPECT_EQ(got, first);
    ASSERT_TRUE(surface.nextInput(got));
    EXPECT_EQ(got, second);
    EXPECT_FALSE(surface.nextInput(got));
}

} // namespace
