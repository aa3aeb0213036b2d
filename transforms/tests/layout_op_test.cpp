// The layout frame: automatic placement, the frame read back as scales and
// offset, handles at every zoom, the drags that move and resize it, the
// arrows, and the refusal of a library box under one pixel.
#include "transforms/layout_op.h"

#include <gtest/gtest.h>

#include <vector>

#include "editor/display/canvas.h"
#include "picture/render_layers/rband_layer.h"
#include "platform/display_surface.h"
#include "transforms/tests/transform_ops_fixture.h"

namespace {

// Records what the operation asks of the view's handles.
class RecordedHandles : public LAYOUT_VIEW_HANDLES {
public:
    void hideHandles(BRED *) override { shown = false; }
    void showHandles(BRED *) override { shown = true; }
    void setHandleBox(BRED *, const BBOX &box) override { this->box = box; }
    bool shown = false;
    BBOX box;
};

// An editor with a canvas (so that it zooms) on a picture of the size.
class LayoutFrame : public TransformPictureTest {
protected:
    explicit LayoutFrame(int32_t w = 400, int32_t h = 300) : TransformPictureTest(w, h, "layout.tsy") {}
    void SetUp() override
    {
        TransformPictureTest::SetUp();
        session->setCurrentBred(nullptr);
        editor = std::make_unique<BRED>(picture.get(), &surface);
        session->setCurrentBred(editor.get());
        editor->zoomTo(0);
        previous = LAYOUT_VIEW_HANDLES::install(&handles);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    void TearDown() override
    {
        LAYOUT_VIEW_HANDLES::install(previous);
        TransformPictureTest::TearDown();
    }
    static void expectBox(const FLOAT_BBOX &box, float left, float top, float right, float bottom)
    {
        EXPECT_FLOAT_EQ(box.left, left);
        EXPECT_FLOAT_EQ(box.top, top);
        EXPECT_FLOAT_EQ(box.right, right);
        EXPECT_FLOAT_EQ(box.bottom, bottom);
    }
    void key(LAYOUT_OP &op, int32_t code, int32_t repeat)
    {
        TY_KEY_EVENT event(FLOAT_POINT(0, 0), code);
        event.setRepeatCount(repeat);
        Boolean done = FALSE;
        op.handleEvent(event, &done);
        EXPECT_TRUE(done);
    }

    OFFSCREEN_SURFACE surface{400, 300};
    RecordedHandles handles;
    LAYOUT_VIEW_HANDLES *previous = nullptr;
};

class LayoutOnSquare : public LayoutFrame {
protected:
    LayoutOnSquare() : LayoutFrame(400, 400) {}
};

// A library inside the picture keeps its size and is centred; one larger
// than the picture is reduced with its proportions and centred.
TEST_F(LayoutFrame, FitsTheFrameCentredAndReducesOnlyWhatDoesNotFit)
{
    LAYOUT_OP op;
    EXPECT_EQ(op.viewKind(), 101);
    EXPECT_FALSE(op.fitFrame(FLOAT_BBOX(0, 0, 100, 50)));
    expectBox(op.viewFrameBBox(), 150, 125, 250, 175);

    EXPECT_TRUE(op.fitFrame(FLOAT_BBOX(0, 0, 800, 200)));
    expectBox(op.viewFrameBBox(), 0, 100, 400, 200);
    float sx = 0, sy = 0;
    FLOAT_POINT offset;
    op.viewFrameScaleOffset(&sx, &sy, &offset);
    EXPECT_FLOAT_EQ(sx, 0.5f);
    EXPECT_FLOAT_EQ(sy, 0.5f);
    EXPECT_FLOAT_EQ(offset.x, 0.0f);
    EXPECT_FLOAT_EQ(offset.y, 100.0f);
}

TEST_F(LayoutOnSquare, AnEightHundredBySixHundredLibraryHalvesOnAFourHundredSquare)
{
    LAYOUT_OP op;
    EXPECT_TRUE(op.fitFrame(FLOAT_BBOX(0, 0, 800, 600)));
    expectBox(op.viewFrameBBox(), 0, 50, 400, 350);
    float sx = 0, sy = 0;
    FLOAT_POINT offset;
    op.viewFrameScaleOffset(&sx, &sy, &offset);
    EXPECT_FLOAT_EQ(sx, 0.5f);
    EXPECT_FLOAT_EQ(sy, 0.5f);
    EXPECT_FLOAT_EQ(offset.x, 0.0f);
    EXPECT_FLOAT_EQ(offset.y, 50.0f);
}

// The automatic placement of an operation-list file that fits leaves the
// caller's offset and answers unscaled.
TEST_F(LayoutFrame, AnOperationListThatFitsIsPlacedUnscaledAtTheCallersOffset)
{
    selectedLens(10, 20, 109, 69);
    const std::string path = dir.path("hundred.opl");
    TY_PATH opl(path.c_str());
    picture->exportOpListFile(&opl);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];

    LAYOUT_OP op;
    float sx = 7, sy = 7;
    FLOAT_POINT offset(3, 4);
    FLOAT_BBOX source;
    op.viewScaleOffset(path.c_str(), LAYOUT_SOURCE_OP_LIST, &sx, &sy, &offset, &source);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(sx, 0.0f);
    EXPECT_EQ(sy, 0.0f);
    EXPECT_EQ(offset.x, 3.0f);
    EXPECT_EQ(offset.y, 4.0f);
    EXPECT_EQ(op.viewSourceWidth(), 100);
    EXPECT_EQ(op.viewSourceHeight(), 50);
    expectBox(op.viewFrameBBox(), 150, 125, 250, 175);

    op.viewScaleOffset(dir.path("missing.opl").c_str(), LAYOUT_SOURCE_OP_LIST, &sx, &sy, &offset, &source);
    EXPECT_NE(takePendingError(), 0);
}

// Showing puts the frame and both diagonals on ordinal 1 and the handles
// around it; hiding takes them off.
TEST_F(LayoutFrame, ShowingPutsTheFrameOnTheRubberBandLayer)
{
    LAYOUT_OP op;
    op.fitToSource(FLOAT_BBOX(0, 0, 100, 50));
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    RBAND_REND_LAYER *layer = picture->viewRbandLayer();
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(op.isFrameShown());
    EXPECT_TRUE(layer->isInOrdinal(op.viewFrame(), LAYOUT_ORDINAL));
    EXPECT_TRUE(handles.shown);
    EXPECT_EQ(handles.box, op.viewScreenBBox());
    op.showFrame(FALSE);
    EXPECT_FALSE(op.isFrameShown());
    EXPECT_FALSE(layer->isInOrdinal(op.viewFrame(), LAYOUT_ORDINAL));
    EXPECT_FALSE(handles.shown);
}

// Handles are seven screen pixels wide whatever the zoom: 28 picture
// pixels at -3 (four picture pixels a screen pixel), 3.5 at +1.
TEST_F(LayoutFrame, HandleBandsFollowTheZoom)
{
    LAYOUT_OP op;
    op.fitFrame(FLOAT_BBOX(0, 0, 100, 50));   // (150, 125) - (250, 175)
    const struct {
        int32_t level;
        float x, y;
        int32_t code;
    } cases[] = {
        {-3, 136, 111, 251}, {-3, 163.9f, 138.9f, 251}, {-3, 164, 139, 216}, {-3, 135.9f, 125, 0},
        {-3, 200, 111, 252}, {-3, 263.9f, 150, 235},    {-3, 250, 188.9f, 237}, {-3, 150, 175, 238},
        {0, 153.4f, 125, 251}, {0, 153.5f, 130, 216},   {0, 146.5f, 125, 251}, {0, 146.4f, 125, 0},
        {1, 151.7f, 126.7f, 251}, {1, 151.75f, 126.75f, 216}, {0, 200, 175, 239}, {0, 150, 150, 236},
        {0, 250, 125, 250},
    };
    for (const auto &c : cases) {
        editor->zoomTo(c.level);
        ASSERT_EQ(editor->viewCanvas()->viewZoomLevel(), c.level);
        op.updateGrabCode(FLOAT_POINT(c.x, c.y));
        EXPECT_EQ(op.viewGrabCode(), c.code) << c.level << " at " << c.x << "," << c.y;
    }
    editor->zoomTo(1);
    EXPECT_EQ(op.viewScreenBBox(), BBOX(251, 300, 500, 351));
    editor->zoomTo(-3);
    EXPECT_EQ(op.viewScreenBBox(), BBOX(32, 37, 62, 44));
}

// Resizing by a handle: the table of the handles, with and without Shift,
// from the centre with Shift and Ctrl, and past the anchor.
TEST_F(LayoutFrame, HandlesResizeFromTheirAnchor)
{
    const struct {
        const char *what;
        FLOAT_BBOX source;
        FLOAT_POINT press, to;
        int16_t key1, key2;
        float left, top, right, bottom;
    } cases[] = {
        // The frame of 100 x 50 lies at (150, 125) - (250, 175).
        {"right, free", FLOAT_BBOX(0, 0, 100, 50), {250, 150}, {300, 160}, 0, 0, 150, 125, 300, 175},
        {"right, Shift", FLOAT_BBOX(0, 0, 100, 50), {250, 150}, {350, 160}, 16, 0, 150, 100, 350, 200},
        {"bottom, Shift", FLOAT_BBOX(0, 0, 100, 50), {200, 175}, {200, 225}, 0, 16, 100, 125, 300, 225},
        {"top-right past its anchor", FLOAT_BBOX(0, 0, 100, 50), {250, 125}, {100, 200}, 0, 0, 100, 175, 150, 200},
        {"bottom-right, Shift and Ctrl", FLOAT_BBOX(0, 0, 100, 50), {250, 175}, {260, 180}, 16, 17, 140, 120, 260,
         180},
        {"bottom-right, Shift, width leads", FLOAT_BBOX(0, 0, 100, 50), {250, 175}, {360, 180}, 16, 0, 150, 125, 360,
         230},
        {"bottom-right, Shift, the relatively larger move leads", FLOAT_BBOX(0, 0, 100, 50), {250, 175}, {310, 185},
         16, 0, 150, 125, 310, 205},
        {"top-right, Shift, height sign", FLOAT_BBOX(0, 0, 100, 50), {250, 125}, {360, 120}, 16, 0, 150, 70, 360,
         175},
        {"inside moves", FLOAT_BBOX(0, 0, 100, 50), {200, 150}, {210, 145}, 0, 0, 160, 120, 260, 170},
        {"outside changes nothing", FLOAT_BBOX(0, 0, 100, 50), {20, 20}, {60, 60}, 0, 0, 150, 125, 250, 175},
    };
    for (const auto &c : cases) {
        LAYOUT_OP op;
        op.fitToSource(c.source);
        press(op, c.press, c.key1, c.key2);
        drag(op, c.to, c.key1, c.key2);
        const Boolean done = release(op, c.to);
        ASSERT_FALSE(errorPending()) << c.what << ": " << errorMessage[errorLevel];
        EXPECT_TRUE(done) << c.what;
        const FLOAT_BBOX box = op.viewFrameBBox();
        EXPECT_LE(box.left, box.right) << c.what;
        expectBox(box, c.left, c.top, c.right, c.bottom);
        if (HasFailure())
            ADD_FAILURE() << c.what;
    }
}

// The arrows move the frame by 1, 2, 4 and then 8 pixels as they repeat.
TEST_F(LayoutFrame, ArrowsAccelerate)
{
    const struct {
        int32_t repeat;
        int32_t step;
    } steps[] = {{0, 1}, {19, 1}, {20, 2}, {29, 2}, {30, 4}, {39, 4}, {40, 8}, {400, 8}};
    for (const auto &s : steps)
        EXPECT_EQ(LAYOUT_OP::arrowStep(s.repeat), s.step) << s.repeat;

    LAYOUT_OP op;
    op.fitToSource(FLOAT_BBOX(0, 0, 100, 50));
    key(op, 39, 0);
    key(op, 40, 25);
    key(op, 37, 35);
    key(op, 38, 45);
    key(op, 65, 45);
    expectBox(op.viewFrameBBox(), 147, 119, 247, 169);
    EXPECT_FALSE(handles.shown);
    EXPECT_EQ(handles.box, op.viewScreenBBox());
}

// A library box under one pixel has no proportions: reading the frame back
// and a proportional drag are refused rather than divided by zero.
TEST_F(LayoutFrame, ALibraryBoxUnderOnePixelIsRefused)
{
    LAYOUT_OP op;
    op.fitToSource(FLOAT_BBOX(0, 0, 0.5f, 40));
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    float sx = 7, sy = 7;
    FLOAT_POINT offset(3, 4);
    op.viewFrameScaleOffset(&sx, &sy, &offset);
    EXPECT_EQ(takePendingError(), ERR_LAYOUT_SOURCE_EMPTY);
    EXPECT_EQ(sx, 7.0f);
    EXPECT_EQ(sy, 7.0f);
    EXPECT_EQ(offset.x, 3.0f);

    const FLOAT_BBOX before = op.viewFrameBBox();
    op.updateGrabCode(FLOAT_POINT(before.left, before.bottom));
    press(op, FLOAT_POINT(before.left, before.bottom), 16);
    drag(op, FLOAT_POINT(before.left - 30, before.bottom + 30), 16);
    EXPECT_EQ(takePendingError(), ERR_LAYOUT_SOURCE_EMPTY);
    const FLOAT_BBOX after = op.viewFrameBBox();
    EXPECT_EQ(after, before);
}

} // namespace
