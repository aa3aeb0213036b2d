#include <gtest/gtest.h>

#include <vector>

#include "editor/display/canvas_window.h"
#include "editor/display/zoom_ops.h"
#include "editor/tests/display_test_picture.h"
#include "geometry/rectangle.h"
#include "picture/render_layers/rband_layer.h"
#include "foundation/tests/library_test.h"
#include "platform/display_surface.h"

namespace {

class WindowHost : public ZOOM_OP_HOST, public GEOM_OP_HOST {
public:
    CANVAS_WINDOW *window = nullptr;
    RBAND_REND_LAYER *bands = nullptr;
    BRED_OP *prototypes[2] = {nullptr, nullptr};
    RBAND_REND_LAYER *viewRbandLayer(BRED *) override { return bands; }
    BRED_OP *viewToolPrototype(int32_t kind) override
    {
        return kind == ZOOM_IN_OP_KIND ? prototypes[0] : kind == ZOOM_OUT_OP_KIND ? prototypes[1] : nullptr;
    }
    int cursorResets = 0;
    // The main window's client size; none while either side is 0.
    int32_t mainWidth = 0, mainHeight = 0;
    bool viewMainClientSize(int32_t *width, int32_t *height) override
    {
        if (mainWidth == 0 || mainHeight == 0)
            return false;
        *width = mainWidth;
        *height = mainHeight;
        return true;
    }
    CANVAS_WINDOW *viewCanvasWindow(BRED *) override { return window; }
    CANVAS_WINDOW *viewCurrentWindow() override { return window; }
    void setEventInProgress(Boolean) override {}
    void resetBrushFade() override {}
    void updateProgressText(BRED_OP *) override {}
    void resetAllCursors() override { ++cursorResets; }
    PICTURE *viewEditorPicture(BRED *) override { return nullptr; }
};

// A surface that counts the zoom changes it is told of.
class COUNTING_SURFACE : public OFFSCREEN_SURFACE {
public:
    using OFFSCREEN_SURFACE::OFFSCREEN_SURFACE;
    void zoomChanged() override { ++zoomChanges; }
    int zoomChanges = 0;
};

class ZoomOpsTest : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        window.setBaseRendLayer(&picture, TRUE, 16.0f, 16.0f);
        host.window = &window;
        ZOOM_OP_HOST::install(&host);
        GEOM_OP_HOST::install(&host);
    }
    void TearDown() override
    {
        ZOOM_OP_HOST::install(nullptr);
        GEOM_OP_HOST::install(nullptr);
        LibraryTest::TearDown();
    }
    int32_t level() { return window.viewCanvas()->viewZoomLevel(); }

    TestPicture picture{400, 300};
    COUNTING_SURFACE surface{400, 300};
    CANVAS_WINDOW window{&surface};
    WindowHost host;
};

TEST_F(ZoomOpsTest, StepsApplyByMode)
{
    struct Case {
        bool zoom_in;
        int32_t start, step;
        bool relative, multiplicative;
        int32_t level;
    };
    const std::vector<Case> cases = {
        {true, 0, 4, false, false, 3},  // the view's zoom-in command with step 4: 4:1
        {false, 0, 4, false, false, -3}, // 1:4
        {true, 0, 2, true, true, 1},    {false, 0, 2, true, true, -1}, {true, 1, 2, true, true, 3},
        {true, 0, 2, true, false, 2},   {false, -1, 2, true, false, -3}, {true, 14, 5, true, false, 15},
    };
    for (const Case &c : cases) {
        window.zoomTo(c.start);
        ZOOM_IN_OP in;
        ZOOM_OUT_OP out;
        ZOOM_OP &op = c.zoom_in ? static_cast<ZOOM_OP &>(in) : out;
        op.setMode(c.step, c.relative, c.multiplicative);
        const int resets = host.cursorResets;
        op.performOn(nullptr);
        EXPECT_EQ(level(), c.level) << c.zoom_in << " " << c.start << " " << c.step;
        EXPECT_EQ(host.cursorResets, resets + 1);
    }
    EXPECT_EQ(ZOOM_IN_OP().viewKind(), 76);
    EXPECT_EQ(ZOOM_OUT_OP().viewKind(), 77);

    ZOOM_IN_OP zero;
    zero.setMode(0, TRUE, TRUE); // a factor of 0 is refused, not divided by
    zero.performOn(nullptr);
    EXPECT_EQ(takeError(), ERR_INVALID_INVOCATION);
}

TEST_F(ZoomOpsTest, ClicksZoomAboutThePointAndComplete)
{
    // Zooming in, a press starts a rectangle and a release where it began
    // is a click.
    ZOOM_IN_OP in;
    Boolean done = FALSE;
    DOWN_EVENT click(FLOAT_POINT(150.7f, 100.2f));
    in.handleEvent(click, nullptr, &done);
    EXPECT_FALSE(done);
    UP_EVENT release(FLOAT_POINT(150.7f, 100.2f));
    in.handleEvent(release, &done);
    EXPECT_TRUE(done);
    EXPECT_EQ(level(), 1);
    // The clicked point is at the window's centre (display 300, 200).
    const BBOX &w = window.viewCanvas()->viewWindowBox();
    EXPECT_EQ((w.left + w.right) / 2, 300);
    EXPECT_EQ((w.top + w.bottom) / 2, 200);

    ZOOM_OUT_OP out;
    out.zoomToActual();
    EXPECT_EQ(level(), 0);
    // Zooming out, the press itself is the click.
    done = FALSE;
    DOWN_EVENT press(FLOAT_POINT(200.0f, 150.0f));
    out.handleEvent(press, nullptr, &done);
    EXPECT_TRUE(done);
    EXPECT_EQ(level(), -1);
}

TEST_F(ZoomOpsTest, RectanglesFitOrCountAsClicks)
{
    struct Case {
        int32_t start;
        BBOX box;
        int32_t level;
    };
    const std::vector<Case> cases = {
        {0, BBOX(100, 100, 103, 119), 1},   // 4 x 20 zooms one step
        {0, BBOX(100, 100, 5, 5), 1},       // empty: one step about its centre
        {0, BBOX(0, 0, 399, 299), 0},       // as large as the window: no zoom
        {0, BBOX(10, 10, 109, 84), 3},      // a quarter: 4 times
        {7, BBOX(10, 10, 14, 14), 15},      // at 8 times zooms by at most 2
        {0, BBOX(10, 10, 14, 14), 15},      // tiny: up to 16 times
    };
    for (const Case &c : cases) {
        window.zoomTo(c.start);
        ZOOM_IN_OP in;
        in.setWindow(&window);
        in.zoomToRectangle(c.box);
        EXPECT_EQ(level(), c.level) << c.box.left << "," << c.box.top << " " << c.box.right;
    }
}

// The rectangle grows as far as the main window's client area holds it;
// without a main window, as far as the editor's own window (400 x 300)
// does.
TEST_F(ZoomOpsTest, RectanglesFitTheMainWindowWhenThereIsOne)
{
    struct Case {
        int32_t mainWidth, mainHeight;
        int32_t level;
    };
    const std::vector<Case> cases = {
        {0, 0, 3},        // 100 x 75 four times fills the window
        {1000, 700, 7},   // eight times is 800 x 600
        {1000, 500, 3},   // the height holds only four times
        {1600, 1200, 15}, // sixteen times, the end
        {150, 100, 0},    // a main window smaller than the rectangle twice: no zoom
    };
    for (const Case &c : cases) {
        host.mainWidth = c.mainWidth;
        host.mainHeight = c.mainHeight;
        window.zoomTo(0);
        ZOOM_IN_OP in;
        in.setWindow(&window);
        in.zoomToRectangle(BBOX(100, 100, 199, 174));
        EXPECT_EQ(level(), c.level) << c.mainWidth << " x " << c.mainHeight;
    }
    host.mainWidth = host.mainHeight = 0;
}

TEST_F(ZoomOpsTest, DraggingARectangleZoomsInOnIt)
{
    // Press, drag and release corners (picture pixels), the level reached,
    // with the rubber band shown or not.
    struct Case {
        int32_t x0, y0, x1, y1;
        int32_t level;
    };
    const std::vector<Case> cases = {
        {100, 100, 199, 174, 3},  // a quarter of the picture: 4 times
        {100, 100, 103, 119, 1},  // 4 x 20: one step about its centre
        {150, 120, 150, 120, 1},  // a click without a drag
        {300, 200, 500, 400, 1},  // clipped to the picture: 100 x 100 fits twice only
    };
    for (bool shown : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::to_string(c.x0) + "," + std::to_string(c.y0) + (shown ? " shown" : ""));
            window.zoomTo(0);
            RBAND_REND_LAYER bands;
            host.bands = shown ? &bands : nullptr;
            ZOOM_IN_OP in;
            Boolean done = FALSE;
            DOWN_EVENT press(FLOAT_POINT(float(c.x0), float(c.y0)));
            in.handleEvent(press, nullptr, &done);
            EXPECT_FALSE(done);
            EXPECT_EQ(bands.isInOrdinal(in.viewBand(), 1), shown ? TRUE : FALSE);
            DRAG_EVENT drag(FLOAT_POINT(float(c.x1), float(c.y1)));
            in.handleEvent(drag, &done);
            UP_EVENT release(FLOAT_POINT(float(c.x1), float(c.y1)));
            in.handleEvent(release, &done);
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            EXPECT_TRUE(done);
            EXPECT_EQ(level(), c.level);
            EXPECT_FALSE(bands.isInOrdinal(in.viewBand(), 1));
        }
    }
    host.bands = nullptr;
}

TEST_F(ZoomOpsTest, AltTakesTheOtherZoomTool)
{
    ZOOM_IN_OP in;
    ZOOM_OUT_OP out;
    EXPECT_EQ(in.viewAltOp(), &in); // no prototypes held: itself
    host.prototypes[0] = &in;
    host.prototypes[1] = &out;
    EXPECT_EQ(in.viewAltOp(), &out);
    EXPECT_EQ(out.viewAltOp(), &in);
    host.prototypes[0] = host.prototypes[1] = nullptr;
}

// The window's surface hears of every zoom that changed the level, once,
// whichever way it came, and of none that left the level as it was.
TEST_F(ZoomOpsTest, TheSurfaceIsToldOfEachChangedZoom)
{
    const LONG_POINT point(120, 90);
    struct Case {
        const char *how;
        void (*zoom)(CANVAS_WINDOW &, const LONG_POINT &);
        int32_t level;
        int told;
    };
    const std::vector<Case> cases = {
        {"to 2", [](CANVAS_WINDOW &w, const LONG_POINT &) { w.zoomTo(2); }, 2, 1},
        {"to 2 again", [](CANVAS_WINDOW &w, const LONG_POINT &) { w.zoomTo(2); }, 2, 0},
        {"by -1", [](CANVAS_WINDOW &w, const LONG_POINT &) { w.zoomBy(-1); }, 1, 1},
        {"by 0", [](CANVAS_WINDOW &w, const LONG_POINT &) { w.zoomBy(0); }, 1, 0},
        {"by a factor of 2", [](CANVAS_WINDOW &w, const LONG_POINT &) { w.zoomByFactor(2.0f); }, 3, 1},
        {"by -2 about a point", [](CANVAS_WINDOW &w, const LONG_POINT &p) { w.zoomByAt(-2, p); }, 1, 1},
        {"by a factor of 1/2 about a point", [](CANVAS_WINDOW &w, const LONG_POINT &p) { w.zoomByFactorAt(-2.0f, p); },
         0, 1},
        {"past the end", [](CANVAS_WINDOW &w, const LONG_POINT &) { w.zoomTo(99); }, 15, 1},
        {"past the end again", [](CANVAS_WINDOW &w, const LONG_POINT &p) { w.zoomByAt(5, p); }, 15, 0},
    };
    for (const Case &c : cases) {
        const int before = surface.zoomChanges;
        c.zoom(window, point);
        ASSERT_FALSE(errorPending()) << c.how;
        EXPECT_EQ(level(), c.level) << c.how;
        EXPECT_EQ(surface.zoomChanges - before, c.told) << c.how;
    }
}

TEST_F(ZoomOpsTest, WindowGridAndRefusals)
{
    GRID_LAYER *grid = nullptr;
    window.viewGridLayer(&grid);
    EXPECT_NE(grid, nullptr);
    window.showGrid();
    EXPECT_TRUE(window.isGridShown());
    window.hideGrid();
    EXPECT_FALSE(window.isGridShown());

    OFFSCREEN_SURFACE other(10, 10);
    CANVAS_WINDOW bare(&other);
    bare.viewGridLayer(&grid);
    EXPECT_EQ(grid, nullptr);
    EXPECT_EQ(takeError(), ERR_GRID_LAYER_NOT_SET);
    bare.showGrid();
    EXPECT_EQ(takeError(), ERR_GRID_LAYER_NOT_SET);
    TestPicture empty(0, 0);
    bare.setBaseRendLayer(&empty, TRUE, 8.0f, 8.0f);
    EXPECT_EQ(takeError(), ERR_INVALID_INVOCATION);
    EXPECT_EQ(bare.viewCanvas(), nullptr);

    ZOOM_IN_OP in;
    host.window = nullptr;
    in.performOn(nullptr);
    EXPECT_EQ(takeError(), ERR_INVALID_INVOCATION);
}

} // namespace
