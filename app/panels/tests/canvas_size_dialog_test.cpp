// The Canvas Size dialog on the real fields, spins, combos and mouse: the
// opening sizes, the offset OK hands the document for typed sizes, the
// centre button and a dragged frame, the offsets through a size-mode
// switch, the Percent and Ratio steps and limits, and the question about a
// suspended picture.
#include "app/panels/size/canvas_size_dialog.h"
#include "app/panels/tests/size_dialog_fixture.h"

namespace panels_test {
namespace {

using CanvasSize = SizeDialogFixture;

INT_PTR runCanvas(const std::function<void(CCanvasSizeDialog &)> &steps)
{
    whenShown<CCanvasSizeDialog>(steps);
    return CCanvasSizeDialog::RunCommand(nullptr);
}

TEST_F(CanvasSize, OpensOnThePicturesSizeOr256WithoutOne)
{
    for (int32_t width : {0, 640}) {
        SCOPED_TRACE(width);
        link.pictureWidth = width;
        link.pictureHeight = 480;
        runCanvas([&](CCanvasSizeDialog &d) {
            EXPECT_EQ(textOf(&d, IDC_SIZE_WIDTH), width > 0 ? "640" : "256");
            EXPECT_EQ(textOf(&d, IDC_SIZE_HEIGHT), width > 0 ? "480" : "256");
            EXPECT_EQ(textOf(&d, IDC_SIZE_REF_WIDTH), width > 0 ? "640" : "256");
            EXPECT_EQ(textOf(&d, IDC_CANVAS_OFFSET_X), "0");
            EXPECT_EQ(comboSelection(&d, IDC_SIZE_MODE), 0);
            EXPECT_FALSE(isShown(&d, IDC_SIZE_WARNING));
            click(&d, IDCANCEL);
        });
    }
    EXPECT_TRUE(link.canvases.empty());
}

TEST_F(CanvasSize, OkHandsTheNewSizeAndTheCornerOffset)
{
    const struct {
        const char *name;
        int32_t pictureWidth, pictureHeight;
        const char *width, *height;
        bool center;
        RECORDED_CANVAS expected;
        int16_t layout;
    } cases[] = {
        {"same size", 100, 100, "100", "100", false, {100, 100, 0, 0}, 1},
        {"grown, centred", 100, 100, "200", "200", true, {200, 200, -50, -50}, 2},
        {"grown as opened", 100, 100, "200", "200", false, {200, 200, -50, -50}, 2},
        {"wider only", 100, 100, "300", "100", true, {300, 100, -100, 0}, 1},
        {"cropped", 300, 200, "101", "51", false, {101, 51, 100, 75}, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        link.canvases.clear();
        link.pictureWidth = c.pictureWidth;
        link.pictureHeight = c.pictureHeight;
        int16_t layout = 0;
        EXPECT_EQ(runCanvas([&](CCanvasSizeDialog &d) {
                      retype(&d, IDC_SIZE_WIDTH, c.width);
                      retype(&d, IDC_SIZE_HEIGHT, c.height);
                      if (c.center)
                          click(&d, IDC_CANVAS_CENTER);
                      layout = d.m_nLayoutMode;
                      click(&d, IDOK);
                  }),
                  IDOK);
        EXPECT_EQ(layout, c.layout);
        ASSERT_EQ(link.canvases.size(), 1u);
        EXPECT_EQ(link.canvases[0].width, c.expected.width);
        EXPECT_EQ(link.canvases[0].height, c.expected.height);
        EXPECT_EQ(link.canvases[0].x, c.expected.x);
        EXPECT_EQ(link.canvases[0].y, c.expected.y);
    }
}

TEST_F(CanvasSize, ADraggedFrameStopsAtThePicturesFarEdge)
{
    link.pictureWidth = 100;
    link.pictureHeight = 100;
    runCanvas([](CCanvasSizeDialog &d) {
        retype(&d, IDC_SIZE_WIDTH, "50");
        retype(&d, IDC_SIZE_HEIGHT, "50");
        // In the preview area's own coordinates.
        const CPoint start{int(d.m_canvasBox.centerX() - d.m_area.left), int(d.m_canvasBox.centerY() - d.m_area.top)};
        mouse(&d.m_preview, QEvent::MouseButtonPress, start);
        EXPECT_TRUE(d.m_bDragging);
        mouse(&d.m_preview, QEvent::MouseMove, CPoint{start.x + 60, start.y});
        mouse(&d.m_preview, QEvent::MouseMove, CPoint{start.x + 400, start.y});
        EXPECT_FLOAT_EQ(d.m_canvasBox.left, d.m_pictureBox.right);
        mouse(&d.m_preview, QEvent::MouseButtonRelease, CPoint{start.x + 400, start.y});
        process();
        // The canvas centre lies 75 pixels right of the picture's.
        EXPECT_EQ(textOf(&d, IDC_CANVAS_OFFSET_X), "75");
        EXPECT_EQ(textOf(&d, IDC_CANVAS_OFFSET_Y), "0");
        click(&d, IDOK);
    });
    ASSERT_EQ(link.canvases.size(), 1u);
    EXPECT_EQ(link.canvases[0].x, 100);
    EXPECT_EQ(link.canvases[0].y, 25);
}

TEST_F(CanvasSize, OffsetsAndSizesFollowTheSizeMode)
{
    link.pictureWidth = 200;
    link.pictureHeight = 400;
    runCanvas([](CCanvasSizeDialog &d) {
        retype(&d, IDC_CANVAS_OFFSET_X, "50");
        choose(&d, IDC_SIZE_MODE, 1);
        EXPECT_EQ(textOf(&d, IDC_SIZE_WIDTH), "100.0");
        EXPECT_EQ(textOf(&d, IDC_CANVAS_OFFSET_X), "25.0");
        choose(&d, IDC_SIZE_MODE, 2);
        EXPECT_EQ(textOf(&d, IDC_SIZE_WIDTH), "1.00");
        EXPECT_EQ(textOf(&d, IDC_CANVAS_OFFSET_X), "0.25");
        choose(&d, IDC_SIZE_MODE, 0);
        EXPECT_EQ(textOf(&d, IDC_SIZE_WIDTH), "200");
        EXPECT_EQ(textOf(&d, IDC_CANVAS_OFFSET_X), "50");
        click(&d, IDCANCEL);
    });
}

// One click on a 400-pixel side: a quarter percent, and a hundredth as the
// smallest ratio step.
TEST_F(CanvasSize, PercentAndRatioStepOnThePixelReference)
{
    link.pictureWidth = 400;
    link.pictureHeight = 400;
    runCanvas([](CCanvasSizeDialog &d) {
        click(&d, IDC_SIZE_CONSTRAIN);
        choose(&d, IDC_SIZE_MODE, 1);
        spin(&d, IDC_SIZE_WIDTH_SPIN, +1);
        EXPECT_FLOAT_EQ(d.m_fWidth, 100.25f);
        choose(&d, IDC_SIZE_MODE, 2);
        spin(&d, IDC_SIZE_HEIGHT_SPIN, +1);
        EXPECT_FLOAT_EQ(d.m_fHeight, 1.01f);
        EXPECT_EQ(textOf(&d, IDC_SIZE_HEIGHT), "1.01");
        click(&d, IDCANCEL);
    });
}

// The bounds of a percent or ratio keep the smaller side at least one
// pixel and the larger at most 30001, whatever unit the fields showed.
TEST_F(CanvasSize, PercentAndRatioLimitsComeFromThePixelReference)
{
    setUnitPreference(1);
    link.pictureWidth = 400;
    link.pictureHeight = 300;
    runCanvas([](CCanvasSizeDialog &d) {
        choose(&d, IDC_SIZE_MODE, 1);
        EXPECT_FLOAT_EQ(d.m_widthEdit.m_fMin, 100.0f / 300.0f);
        EXPECT_FLOAT_EQ(d.m_widthEdit.m_fMax, 30001.0f * 100.0f / 400.0f);
        retype(&d, IDC_SIZE_WIDTH, "10");
        retype(&d, IDC_SIZE_HEIGHT, "10");
        choose(&d, IDC_SIZE_MODE, 2);
        EXPECT_FLOAT_EQ(d.m_heightEdit.m_fMin, 1.0f / 300.0f);
        EXPECT_EQ(textOf(&d, IDC_SIZE_WIDTH), "0.10");
        click(&d, IDOK);
    });
    ASSERT_EQ(link.canvases.size(), 1u);
    EXPECT_EQ(link.canvases[0].width, 40);
    EXPECT_EQ(link.canvases[0].height, 30);
}

TEST_F(CanvasSize, ConstrainedTypingPastTheBoundShowsTheWarning)
{
    link.pictureWidth = 200;
    link.pictureHeight = 300;
    runCanvas([](CCanvasSizeDialog &d) {
        if (!isChecked(&d, IDC_SIZE_CONSTRAIN))
            click(&d, IDC_SIZE_CONSTRAIN);
        retype(&d, IDC_SIZE_WIDTH, "400");
        EXPECT_EQ(textOf(&d, IDC_SIZE_HEIGHT), "600");
        EXPECT_FALSE(isShown(&d, IDC_SIZE_WARNING));
        retype(&d, IDC_SIZE_WIDTH, "30000");
        EXPECT_TRUE(isShown(&d, IDC_SIZE_WARNING));
        EXPECT_EQ(textOf(&d, IDC_SIZE_HEIGHT), "30001");
        EXPECT_EQ(textOf(&d, IDC_SIZE_WIDTH), "20001");
        retype(&d, IDC_SIZE_WIDTH, "300");
        EXPECT_FALSE(isShown(&d, IDC_SIZE_WARNING));
        click(&d, IDCANCEL);
    });
}

TEST_F(CanvasSize, ASuspendedPictureAsksFirstAndCancelEndsTheCommand)
{
    link.pictureWidth = 100;
    link.pictureHeight = 100;
    link.suspendedPicture = true;
    AfxScriptAnswer("dialog", "cancel");
    EXPECT_EQ(CCanvasSizeDialog::RunCommand(nullptr), IDCANCEL);
    EXPECT_EQ(messagesSaying("Suspended Image"), 1);
    AfxScriptAnswer("dialog", "ok");
    bool shown = false;
    EXPECT_EQ(runCanvas([&](CCanvasSizeDialog &d) {
                  shown = true;
                  click(&d, IDOK);
              }),
              IDOK);
    EXPECT_TRUE(shown);
    EXPECT_EQ(messagesSaying("Suspended Image"), 2);
    EXPECT_EQ(link.canvases.size(), 1u);
}

} // namespace
} // namespace panels_test
