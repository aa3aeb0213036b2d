/*
 * Checks where a grid layer puts its lines, when it draws them and whether it removes them
 * completely. A grid is attached to a drawer and a picture box, and then changes of zoom, spacing,
 * box or shown state make it draw. Most tests record the lines to compare exact coordinates, and
 * one draws on a real surface to compare pixels. Lines are taken off by drawing them a second
 * time, so the number and order of calls matter: a stray repeat would erase the grid.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "editor/display/canvas.h"
#include "editor/display/grid_layer.h"
#include "editor/tests/display_test_picture.h"
#include "foundation/tests/library_test.h"
#include "picture/tests/surface_drawer.h"
#include "platform/display_surface.h"

namespace {

struct Line {
    LONG_POINT from, to;
};

// Records the lines the grid draws.
class RecordingDrawer : public POLYLINE_DRAWER {
public:
    // Expects one straight line per call. A failed ASSERT_EQ returns from this method alone, so a
    // call with another count is reported but not recorded, and the test carries on.
    void drawPolyline(const LONG_POINT *points, int32_t count, int32_t colour, int16_t pen_style) override
    {
        ASSERT_EQ(count, 2);
        EXPECT_EQ(colour, GRID_PEN_COLOUR);
        EXPECT_EQ(pen_style, 0);
        lines.push_back({points[0], points[1]});
    }
    // Picks the lines whose ends share an x, in the order drawn. A line drawn again to erase it
    // would appear twice.
    std::vector<int32_t> verticalXs() const
    {
        std::vector<int32_t> xs;
        for (const Line &l : lines)
            if (l.from.x == l.to.x)
                xs.push_back(l.from.x);
        return xs;
    }
    std::vector<Line> lines;
};


std::vector<uint8_t> gridPixelsOf(OFFSCREEN_SURFACE &s)
{
    return {s.pixels(), s.pixels() + std::size_t(s.rowBytes()) * std::size_t(s.height())};
}

class GridLayerTest : public LibraryTest {};

TEST_F(GridLayerTest, SpacingFollowsZoomUnitsAndThinning)
{
    // The width is in the given units, and xs are display positions. Level 1 doubles the spacing,
    // 10 to 20, and level -1 halves it, 64 to 32. An inch counts as 300 pixels, so 1 cm is 118.11,
    // giving 118 and 236. Each position is truncated from its exact multiple, so errors do not
    // build up: 7.5 gives 7, 15, 22, 30 and not 7, 14, 21, 28.
    struct Case {
        const char *name;
        float width;
        int32_t level;
        int32_t units;
        BBOX picture;
        std::vector<int32_t> xs;
    };
    const std::vector<Case> cases = {
        {"4 at level 0 thinned to every 8", 4.0f, 0, GRID_PIXELS, {0, 0, 39, 9}, {0, 8, 16, 24, 32}},
        {"64 at level -1 every 32", 64.0f, -1, GRID_PIXELS, {0, 0, 199, 9}, {0, 32, 64, 96}},
        {"10 at level 1 every 20", 10.0f, 1, GRID_PIXELS, {0, 0, 29, 9}, {0, 20, 40}},
        {"0.1 inch is 30 pixels", 0.1f, 0, GRID_INCHES, {0, 0, 99, 9}, {0, 30, 60, 90}},
        {"1 cm", 1.0f, 0, GRID_CENTIMETRES, {0, 0, 299, 9}, {0, 118, 236}},
        {"fractional spacing truncated", 7.5f, 0, GRID_PIXELS, {0, 0, 30, 9}, {0, 7, 15, 22, 30}},
    };
    for (const Case &c : cases) {
        RecordingDrawer drawer;
        GRID_LAYER grid(c.width, c.width);
        grid.attach(&drawer, c.picture);
        grid.setZoom(c.level);
        grid.setGrid(c.width, c.width, c.units);
        // Shown last, because a hidden grid draws nothing while it is set up. Changing a shown
        // grid would also record the lines being erased.
        grid.setShown(true);
        EXPECT_EQ(drawer.verticalXs(), c.xs) << c.name;
    }
}

TEST_F(GridLayerTest, LinesSpanTheBoxWithOnePixelMargin)
{
    RecordingDrawer drawer;
    GRID_LAYER grid(8.0f, 8.0f);
    grid.attach(&drawer, BBOX(0, 0, 99, 99));
    grid.setShown(true);
    // Showing the grid drew it over the whole picture; those lines are dropped so that the counts
    // below cover drawInBox alone.
    drawer.lines.clear();
    grid.drawInBox(BBOX(10, 20, 40, 30)); // top, left, right, bottom
    ASSERT_EQ(drawer.lines.size(), 5u); // x 24, 32, 40; y 16, 24
    EXPECT_EQ(drawer.verticalXs(), (std::vector<int32_t>{24, 32, 40}));
    // Relies on the vertical lines being drawn first: the first line is vertical and the last
    // horizontal. Each runs one pixel past the box at both ends, 9 to 31 for rows 10 to 30 and 19
    // to 41 for columns 20 to 40.
    EXPECT_EQ(drawer.lines[0].from.y, 9);
    EXPECT_EQ(drawer.lines[0].to.y, 31);
    const Line &h = drawer.lines.back();
    EXPECT_EQ(h.from.x, 19);
    EXPECT_EQ(h.to.x, 41);
}

TEST_F(GridLayerTest, BadSpacingsDrawNothing)
{
    const float bad[] = {0.0f, -4.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
    for (float width : bad) {
        // One bad spacing is enough to suppress the lines of both directions, even though the
        // other spacing is a usable 8.
        for (bool bad_is_width : {true, false}) {
            RecordingDrawer drawer;
            GRID_LAYER grid(bad_is_width ? width : 8.0f, bad_is_width ? 8.0f : width);
            grid.attach(&drawer, BBOX(0, 0, 99, 99));
            grid.setShown(true);
            grid.drawInBox(BBOX(0, 0, 99, 99));
            EXPECT_TRUE(drawer.lines.empty()) << width;
        }
    }
}

TEST_F(GridLayerTest, ShownStateChangesDrawOnceAndNoMore)
{
    RecordingDrawer drawer;
    GRID_LAYER grid(16.0f, 16.0f);
    grid.attach(&drawer, BBOX(0, 0, 31, 31));
    grid.setShown(false); // hiding a hidden grid
    grid.drawInBox(BBOX(0, 0, 31, 31));
    EXPECT_TRUE(drawer.lines.empty());
    grid.setShown(true);
    const std::size_t once = drawer.lines.size();
    // Two lines each way, at 0 and 16, in a box of 32 by 32.
    EXPECT_EQ(once, 4u);
    grid.setShown(true); // showing a shown grid
    EXPECT_EQ(drawer.lines.size(), once);
    grid.drawInBox(BBOX(5, 5, 4, 4)); // empty
    EXPECT_EQ(drawer.lines.size(), once);
}

TEST_F(GridLayerTest, ChangesEraseTheOldLinesBeforeDrawingNewOnes)
{
    OFFSCREEN_SURFACE surface(80, 60);
    // A varied background makes leftovers visible wherever a line ran; on a uniform one, some
    // wrong results could look right.
    for (int i = 0; i < 80 * 60 * 4; ++i)
        surface.pixels()[i] = uint8_t(i * 13);
    const auto clean = gridPixelsOf(surface);
    SURFACE_DRAWER drawer(surface);
    GRID_LAYER grid(10.0f, 10.0f);
    grid.attach(&drawer, BBOX(0, 0, 39, 29));
    grid.setShown(true);
    // Without this check the final comparison would also pass for a grid that drew nothing.
    EXPECT_NE(gridPixelsOf(surface), clean);
    // From here each change is made while the grid is shown, so the old lines must be erased with
    // the old zoom, box and spacing before the new values take effect. At level 1 the 40 by 30
    // picture covers the whole 80 by 60 surface.
    grid.setZoom(1);
    grid.setPictureBox(BBOX(0, 0, 35, 25));
    grid.setGrid(3.0f, 5.0f, GRID_PIXELS);
    grid.setZoom(-1);
    grid.setShown(false);
    EXPECT_EQ(gridPixelsOf(surface), clean);
}

// Zoomed in on a large picture, the grid draws only the lines the window
// shows, each across the window only, and takes them off again.
TEST_F(GridLayerTest, LinesAreDrawnOnlyWhereTheWindowIs)
{
    struct Case {
        int32_t level;
        LONG_POINT at;
    };
    const Case cases[] = {{2, LONG_POINT(1000, 750)}, {0, LONG_POINT(40, 30)}, {-1, LONG_POINT(1000, 750)}};
    for (const Case &c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        // Even halved at level -1 the picture is 1000 by 750, still larger than the window, so
        // there are always lines outside to leave out.
        TestPicture picture(2000, 1500);
        OFFSCREEN_SURFACE surface(400, 300);
        GRID_LAYER grid(30.0f, 30.0f);
        V787_CANVAS canvas(&surface, &picture, &grid, FALSE);
        canvas.zoomToAt(c.level, c.at);
        ASSERT_FALSE(errorPending());
        RecordingDrawer drawer;
        // Attached after the zoom, so that the recorder receives the lines. The test does not call
        // setZoom on the grid: the level and the window have to reach it from the canvas.
        grid.attach(&drawer, canvas.viewPictureBox());
        grid.setShown(true);
        const BBOX &w = canvas.viewWindowBox();
        // Gives 90 at level 2, 30 at level 0 and 15 at level -1.
        const double spacing = c.level >= 0 ? 30.0 * (c.level + 1) : 30.0 / (1 - c.level);
        const BBOX &d = canvas.viewPictureDisplayBox();
        // Counts the multiples of the spacing that fall within low to high, both included.
        // Counting starts at the picture's edge, not the window's, because the lines keep their
        // place on the picture when the window moves. At level 2 a 400-pixel width holds four or
        // five lines, against 67 across the whole picture.
        auto expected = [&](int32_t low, int32_t high, int32_t origin) {
            std::size_t n = 0;
            for (double at = origin; at <= high; at += spacing)
                n += at >= low ? 1 : 0;
            return n;
        };
        EXPECT_EQ(drawer.lines.size(), expected(w.left, w.right, d.left) + expected(w.top, w.bottom, d.top));
        for (const Line &l : drawer.lines) {
            const bool vertical = l.from.x == l.to.x;
            if (vertical) {
                EXPECT_TRUE(l.from.x >= w.left && l.from.x <= w.right) << l.from.x;
                EXPECT_EQ(l.from.y, w.top - 1);
                EXPECT_EQ(l.to.y, w.bottom + 1);
            } else {
                EXPECT_TRUE(l.from.y >= w.top && l.from.y <= w.bottom) << l.from.y;
                EXPECT_EQ(l.from.x, w.left - 1);
                EXPECT_EQ(l.to.x, w.right + 1);
            }
        }
        const std::size_t shown = drawer.lines.size();
        grid.setShown(false);
        // Hiding sends as many lines again as showing did, so nothing outside the window is drawn
        // while erasing either.
        EXPECT_EQ(drawer.lines.size(), 2 * shown);
        // The recorder is destroyed before the canvas and the grid, so the grid has to release it
        // first.
        grid.detach();
    }
}

} // namespace
