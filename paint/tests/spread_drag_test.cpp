// Gradients drawn by dragging through the editor's own events with the
// gradient tool: a press, drags and a release place the type's shape where
// the pointer went, the fill runs from the first colour at the press to the
// second where the drag ends, and a whole replay of the picture gives the
// pixels shown when the drag ended.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "editor/bred.h"
#include "editor/tool_switcher.h"
#include "foundation/error_slots.h"
#include "geometry/brushes/ellipse_brush.h"
#include "geometry/geom_comp.h"
#include "geometry/shape_events.h"
#include "paint/color_spread_op.h"
#include "paint/tests/gi_op_test_host.h"
#include "paint/tests/spread_fill_fixtures.h"
#include "pixels/color.h"
#include "pixels/pix_vec.h"

namespace {

struct DRAG_CASE {
    int32_t type;
    const char *name;
    FLOAT_POINT press, release;
    // The shape's box after the drag (the press and the pointer are taken
    // to whole pixels, one on; a curve through its knots may bulge a
    // little beyond them).
    BBOX expected;
    // Where the fill has the first colour and where the second.
    LONG_POINT first, second;
};

class GradientDrag : public SpreadFillTest {
protected:
    void SetUp() override
    {
        SpreadFillTest::SetUp();
        // A brush is current, as the brush box always has one.
        brush = std::make_unique<ELLIPSE_BRUSH>(ELLIPSE_BRUSH::newArgs());
        host.brush = brush.get();
        host.picture = picture;
        GRAPHIST_GI_OP_HOST::install(&host);
        editor = std::make_unique<BRED>(picture);
        session->setCurrentBred(editor.get());
        switcher = session->viewToolSwitcher();
        ASSERT_NE(switcher, nullptr);
        before = switcher->viewCurrentOp();
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    void TearDown() override
    {
        resetErrorState();
        switcher->setCurrentOp(before);
        session->setCurrentBred(nullptr);
        editor.reset();
        GRAPHIST_GI_OP_HOST::install(giHost);
        // The tip's pages are the session's: the brush goes first.
        brush.reset();
        SpreadFillTest::TearDown();
    }
    void drag(const FLOAT_POINT &from, const FLOAT_POINT &to)
    {
        DOWN_EVENT down(from, 0, 0);
        editor->handleEvent(down);
        for (int i = 1; i <= 4; ++i) {
            DRAG_EVENT step(FLOAT_POINT(from.x + (to.x - from.x) * float(i) / 4.0f,
                                        from.y + (to.y - from.y) * float(i) / 4.0f),
                            0, 0);
            editor->handleEvent(step);
        }
        UP_EVENT up(to, 0, 0);
        editor->handleEvent(up);
    }
    std::vector<std::vector<int>> whole()
    {
        std::vector<std::vector<int>> out;
        for (int32_t y = 0; y < 48; ++y)
            for (int32_t x = 0; x < 64; ++x)
                out.push_back(pixelAt(x, y));
        return out;
    }

    paint_test::TEST_GI_OP_HOST host;
    std::unique_ptr<ELLIPSE_BRUSH> brush;
    std::unique_ptr<BRED> editor;
    TOOL_SWITCHER *switcher = nullptr;
    BRED_OP *before = nullptr;
};

TEST_F(GradientDrag, EveryTypeIsPlacedByTheDragAndReplaysAsShown)
{
    const DRAG_CASE cases[] = {
        {701, "linear", FLOAT_POINT(8, 24), FLOAT_POINT(56, 24), BBOX(25, 9, 57, 25), LONG_POINT(8, 24),
         LONG_POINT(57, 24)},
        {702, "circular", FLOAT_POINT(32, 24), FLOAT_POINT(44, 24), BBOX(13, 21, 45, 37), LONG_POINT(33, 25),
         LONG_POINT(60, 25)},
        {703, "elliptical", FLOAT_POINT(32, 24), FLOAT_POINT(50, 34), BBOX(15, 15, 51, 35), LONG_POINT(33, 25),
         LONG_POINT(60, 44)},
        {704, "rectangular", FLOAT_POINT(10, 8), FLOAT_POINT(50, 40), BBOX(8, 10, 50, 40), LONG_POINT(30, 24),
         LONG_POINT(10, 8)},
        {705, "square", FLOAT_POINT(10, 8), FLOAT_POINT(40, 50), BBOX(8, 10, 40, 38), LONG_POINT(25, 23),
         LONG_POINT(10, 8)},
    };
    auto red = std::make_unique<RGB_COLOR>(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    red->setRGB(1.0f, 0.0f, 0.0f);
    auto blue = std::make_unique<RGB_COLOR>(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    blue->setRGB(0.0f, 0.0f, 1.0f);
    for (const DRAG_CASE &c : cases) {
        SCOPED_TRACE(c.name);
        COLOR_SPREAD_OP op(COLOR_SPREAD_OP::newArgs());
        op.setType(c.type);
        op.setFirstColor(red.get());
        op.setSecondColor(blue.get());
        switcher->setCurrentOp(&op);
        drag(c.press, c.release);
        ASSERT_FALSE(errorPending()) << errorCode[errorLevel] << " " << errorMessage[errorLevel];
        GEOM_COMP *shape = op.viewConstructionShape();
        ASSERT_NE(shape, nullptr);
        EXPECT_GT(shape->viewKnotCount(), 1);
        BBOX box;
        shape->viewBBox(box);
        EXPECT_NEAR(box.left, c.expected.left, 3);
        EXPECT_NEAR(box.top, c.expected.top, 3);
        EXPECT_NEAR(box.right, c.expected.right, 3);
        EXPECT_NEAR(box.bottom, c.expected.bottom, 3);
        const std::vector<int> first = pixelAt(c.first.x, c.first.y), second = pixelAt(c.second.x, c.second.y);
        ASSERT_EQ(first.size(), 4u);
        ASSERT_EQ(second.size(), 4u);
        EXPECT_GT(first[1], 200) << "red at the start of the spread";
        EXPECT_LT(first[3], 55);
        EXPECT_LT(second[1], 55) << "blue at its end";
        EXPECT_GT(second[3], 200);
        const std::vector<std::vector<int>> shown = whole();
        BBOX all(0, 0, 63, 47);
        picture->_replay(all, all, nullptr, nullptr, nullptr, FALSE);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(whole(), shown);
        switcher->setCurrentOp(before);
    }
}

// The same drags on a CMYK picture: the linear and circular gradients give
// their colours as the picture's inks hold them (read back as RGB), where
// the ramp's RGB bytes written unconverted into the ink channels would
// show other colours.
class GradientDragCmyk : public GradientDrag {
protected:
    GradientDragCmyk() { pictureType = OTYPE_CMYKA; }
};

TEST_F(GradientDragCmyk, TheColoursSurviveTheInks)
{
    auto red = std::make_unique<RGB_COLOR>(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    red->setRGB(1.0f, 0.0f, 0.0f);
    auto blue = std::make_unique<RGB_COLOR>(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    blue->setRGB(0.0f, 0.0f, 1.0f);
    const struct {
        int32_t type;
        const char *name;
        FLOAT_POINT press, release;
        LONG_POINT first, second;
    } cases[] = {
        {701, "linear", FLOAT_POINT(8, 24), FLOAT_POINT(56, 24), LONG_POINT(8, 24), LONG_POINT(57, 24)},
        {702, "circular", FLOAT_POINT(32, 24), FLOAT_POINT(44, 24), LONG_POINT(33, 25), LONG_POINT(60, 25)},
    };
    // The two colours as a CMYK picture holds them, read back as RGB.
    auto throughInks = [](std::vector<uint8_t> rgb) {
        uint8_t inks[MAX_PIXEL_BYTES + 3];
        std::memset(inks, 255, sizeof inks);
        SCAN_PIXEL(OTYPE_CMYKA, inks).convertPixelFrom(0, OTYPE_RGBA, rgb.data());
        std::vector<uint8_t> back(MAX_PIXEL_BYTES + 3, 255);
        SCAN_PIXEL(OTYPE_RGBA, back.data()).convertPixelFrom(0, OTYPE_CMYKA, inks);
        return std::vector<int>(back.begin(), back.begin() + 4);
    };
    const std::vector<int> redInInks = throughInks({255, 255, 0, 0, 0}), blueInInks = throughInks({255, 0, 0, 255, 0});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        COLOR_SPREAD_OP op(COLOR_SPREAD_OP::newArgs());
        op.setType(c.type);
        op.setFirstColor(red.get());
        op.setSecondColor(blue.get());
        switcher->setCurrentOp(&op);
        drag(c.press, c.release);
        ASSERT_FALSE(errorPending()) << errorCode[errorLevel] << " " << errorMessage[errorLevel];
        const std::vector<int> first = pixelAt(c.first.x, c.first.y), second = pixelAt(c.second.x, c.second.y);
        ASSERT_EQ(first.size(), 4u);
        ASSERT_EQ(second.size(), 4u);
        for (int k = 1; k < 4; ++k) {
            EXPECT_NEAR(first[k], redInInks[k], 16) << "red at the start of the spread, byte " << k;
            EXPECT_NEAR(second[k], blueInInks[k], 16) << "blue at its end, byte " << k;
        }
        switcher->setCurrentOp(before);
    }
}

}  // namespace