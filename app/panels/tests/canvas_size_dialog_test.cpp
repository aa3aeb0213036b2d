// The Canvas Size dialog on the real fields, spins, combos and mouse: the
// opening sizes, the offset OK hands the document for typed sizes, the
// centre button and a dragged frame, the offsets through a size-mode
// switch, the Percent and Ratio steps and limits, and the question about a
// suspended picture.
#include "app/afx/qt/peer.h"
#include "app/controls/number_text.h"
#include "app/panels/size/canvas_size_dialog.h"
#include "app/panels/tests/size_dialog_fixture.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "kernels/otype.h"
#include "pixels/simple_raster.h"

#include <memory>

namespace panels_test {
namespace {

using CanvasSize = SizeDialogFixture;

// The steps are registered before RunCommand, which returns only when the dialog has ended. They
// run inside that call, so they must close the dialog themselves; callers finish with a click on
// OK or Cancel. The result is the button that ended it.
INT_PTR runCanvas(const std::function<void(CCanvasSizeDialog &)> &steps)
{
    whenShown<CCanvasSizeDialog>(steps);
    return CCanvasSizeDialog::RunCommand(nullptr);
}

TEST_F(CanvasSize, OpensOnThePicturesSizeOr256WithoutOne)
{
    // A width of 0 stands for having no picture. The height stays 480 in both passes, so the 256
    // expected in the height field shows that the height is not used on its own.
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
    // Both passes ended with Cancel, so neither may have handed the link a canvas.
    EXPECT_TRUE(link.canvases.empty());
}

// The expected x and y are the canvas corner measured from the picture's corner, half the
// difference of the sizes while the canvas is centred. Growing 100 to 200 gives (100 - 200) / 2 =
// -50. Cropping 300 to 101 gives 99.5, which becomes 100, and 200 to 51 gives 74.5, which becomes
// 75. Layout 2 is expected just where both sides grow; a canvas that is only wider keeps layout 1.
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
        // The link lives for the whole test, so the list is emptied to let the size check below
        // count this case's canvas alone.
        link.canvases.clear();
        link.pictureWidth = c.pictureWidth;
        link.pictureHeight = c.pictureHeight;
        int16_t layout = 0;
        EXPECT_EQ(runCanvas([&](CCanvasSizeDialog &d) {
                      retype(&d, IDC_SIZE_WIDTH, c.width);
                      retype(&d, IDC_SIZE_HEIGHT, c.height);
                      if (c.center)
                          click(&d, IDC_CANVAS_CENTER);
                      // The mode is copied out before OK, because the dialog is not available once
                      // the command has returned.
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

// The canvas is half the picture's size and is dragged right, first a little and then far beyond
// the limit. It has to stop with its left edge on the picture's right edge, so the two still
// touch.
TEST_F(CanvasSize, ADraggedFrameStopsAtThePicturesFarEdge)
{
    link.pictureWidth = 100;
    link.pictureHeight = 100;
    runCanvas([](CCanvasSizeDialog &d) {
        retype(&d, IDC_SIZE_WIDTH, "50");
        retype(&d, IDC_SIZE_HEIGHT, "50");
        // In the preview area's own coordinates.
        const CPoint start{int(d.m_canvasBox.centerX() - d.m_area.left), int(d.m_canvasBox.centerY() - d.m_area.top)};
        // The mouse helper takes positions inside the preview window, so the press lands in the
        // middle of the canvas frame, where it starts a drag.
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
    // The field shows the distance between centres, the document gets the corner. The canvas
    // centre is at 50 + 75 = 125, and half its width less is 100. Vertically nothing moved, so the
    // corner is (100 - 50) / 2 = 25.
    EXPECT_EQ(link.canvases[0].x, 100);
    EXPECT_EQ(link.canvases[0].y, 25);
}

TEST_F(CanvasSize, OffsetsAndSizesFollowTheSizeMode)
{
    link.pictureWidth = 200;
    link.pictureHeight = 400;
    runCanvas([](CCanvasSizeDialog &d) {
        // The offset is converted against the picture's width: 50 of 200 pixels is 25.0 percent
        // and a ratio of 0.25. The size was not changed, so it reads 100.0 and 1.00.
        retype(&d, IDC_CANVAS_OFFSET_X, "50");
        choose(&d, IDC_SIZE_MODE, 1);
        EXPECT_EQ(textOf(&d, IDC_SIZE_WIDTH), "100.0");
        EXPECT_EQ(textOf(&d, IDC_CANVAS_OFFSET_X), "25.0");
        choose(&d, IDC_SIZE_MODE, 2);
        EXPECT_EQ(textOf(&d, IDC_SIZE_WIDTH), "1.00");
        EXPECT_EQ(textOf(&d, IDC_CANVAS_OFFSET_X), "0.25");
        // Returning to pixels must give the typed 50 again, so the passage through the other two
        // modes may not lose anything to the rounding of the shown text.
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
        // One click is worth one pixel of the reference: 100 / 400 = 0.25 percent.
        EXPECT_FLOAT_EQ(d.m_fWidth, 100.25f);
        choose(&d, IDC_SIZE_MODE, 2);
        spin(&d, IDC_SIZE_HEIGHT_SPIN, +1);
        // One pixel of 400 would be a ratio of 0.0025, less than the two decimals of the field can
        // show, so the step is 0.01 instead.
        EXPECT_FLOAT_EQ(d.m_fHeight, 1.01f);
        EXPECT_EQ(textOf(&d, IDC_SIZE_HEIGHT), "1.01");
        click(&d, IDCANCEL);
    });
}

// The bounds of a percent or ratio keep the smaller side at least one
// pixel and the larger at most 30001, whatever unit the fields showed.
TEST_F(CanvasSize, PercentAndRatioLimitsComeFromThePixelReference)
{
    // The preference is set before the dialog opens, so that the limits below cannot simply be
    // carried over from fields that started in pixels.
    setUnitPreference(1);
    link.pictureWidth = 400;
    link.pictureHeight = 300;
    runCanvas([](CCanvasSizeDialog &d) {
        choose(&d, IDC_SIZE_MODE, 1);
        // The smaller side sets the lower bound: one pixel of 300 is 0.333 percent. The larger
        // side sets the upper one: 30001 pixels of 400 are 7500.25 percent.
        EXPECT_FLOAT_EQ(d.m_widthEdit.m_fMin, 100.0f / 300.0f);
        EXPECT_FLOAT_EQ(d.m_widthEdit.m_fMax, 30001.0f * 100.0f / 400.0f);
        // Ten percent of 400 by 300 is 40 by 30. The switch to Ratio shows it as 0.10, and OK must
        // still hand over whole pixels.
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

// With the sides tied together, a width that is itself in range can push the height out of it. The
// side that overflows is held at the limit and the typed side is recalculated from it.
TEST_F(CanvasSize, ConstrainedTypingPastTheBoundShowsTheWarning)
{
    link.pictureWidth = 200;
    link.pictureHeight = 300;
    runCanvas([](CCanvasSizeDialog &d) {
        // A click toggles the box, so it is clicked only when it is off.
        if (!isChecked(&d, IDC_SIZE_CONSTRAIN))
            click(&d, IDC_SIZE_CONSTRAIN);
        retype(&d, IDC_SIZE_WIDTH, "400");
        EXPECT_EQ(textOf(&d, IDC_SIZE_HEIGHT), "600");
        EXPECT_FALSE(isShown(&d, IDC_SIZE_WARNING));
        // The height would be 30000 * 300 / 200 = 45000. It is held at 30001, and the width
        // becomes 30001 * 200 / 300 = 20000.67, shown as 20001.
        retype(&d, IDC_SIZE_WIDTH, "30000");
        EXPECT_TRUE(isShown(&d, IDC_SIZE_WARNING));
        EXPECT_EQ(textOf(&d, IDC_SIZE_HEIGHT), "30001");
        EXPECT_EQ(textOf(&d, IDC_SIZE_WIDTH), "20001");
        // A width of 300 needs a height of 450, which is in range again, so the warning has to go
        // away.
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
    // The answer is scripted before the command, since the question comes up inside it. RunCommand
    // is called directly here because no dialog is expected to open for any steps.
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
    // The message count runs on through the test, so 2 means that the second command asked once
    // more. The single canvas below belongs to that second command.
    EXPECT_EQ(messagesSaying("Suspended Image"), 2);
    EXPECT_EQ(link.canvases.size(), 1u);
}


// The preview shows the picture scaled into the area, the part the new
// canvas keeps tinted (half the colour plus 83, 127, 83), and the canvas
// frame inverting what it crosses.
class CanvasPreview : public SizeDialogFixture {
protected:
    void SetUp() override
    {
        SizeDialogFixture::SetUp();
        session = std::make_unique<SESSION>();
    }
    // Taken down in the reverse order of building: the raster, the session, and the fixture's own
    // part last. The error state is cleared so that an error left by one test does not show up in
    // the next.
    void TearDown() override
    {
        store.reset();
        session.reset();
        resetErrorState();
        SizeDialogFixture::TearDown();
    }
    // A picture of one colour, handed to the dialog through the link.
    void givePicture(int32_t width, int32_t height, uint8_t r, uint8_t g, uint8_t b)
    {
        // The store owns the raster, while the link holds only a plain pointer to it. The raster
        // must therefore stay alive as long as a dialog may read from the link.
        store = std::make_unique<SIMPLE_RASTER>(nullptr);
        store->createDefault(uint32_t(width), uint32_t(height), OTYPE_RGBA, 32, 32);
        // The low byte is the constant 0xFF, followed by red, green and blue upwards. The colour
        // (100, 50, 200) becomes 0xC83264FF.
        const uint32_t pixel = 0xFFu | uint32_t(r) << 8 | uint32_t(g) << 16 | uint32_t(b) << 24;
        std::vector<uint32_t> buffer(std::size_t(width) * std::size_t(height), pixel);
        // The box names its last column and row, not the ones after them, hence the - 1.
        store->setPixelBuffer(reinterpret_cast<char *>(buffer.data()), BBOX(0, 0, width - 1, height - 1),
                              PIX_STORE_REPLACE_PIXELS);
        // The raster may be acquired more than once, so it is closed until it is free. The limit
        // of four tries keeps a raster that stays acquired from hanging the test.
        for (int tries = 0; store->isAcquired() && tries < 4; ++tries)
            store->close(FALSE);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        link.pictureWidth = width;
        link.pictureHeight = height;
        link.pixels = store.get();
    }
    // The colour as it is really painted, in the form 0xRRGGBB. The mask drops the alpha byte so
    // that it can be compared with plain colour values.
    static uint32_t shownAt(CWnd *window, int x, int y)
    {
        return widgetOf(window)->grab().toImage().pixel(x, y) & 0xFFFFFFu;
    }

    std::unique_ptr<SESSION> session;
    std::unique_ptr<SIMPLE_RASTER> store;
};

TEST_F(CanvasPreview, TheKeptPartOfThePictureIsTinted)
{
    const uint32_t plain = 0x6432C8u;  // (100, 50, 200)
    // Half of (100, 50, 200) plus (83, 127, 83) is (133, 152, 183), or 0x8598B7.
    const uint32_t tinted = uint32_t(50 + 83) << 16 | uint32_t(25 + 127) << 8 | uint32_t(100 + 83);
    const struct {
        const char *name;
        const char *width, *height;
        int16_t layout;
        bool cornerTinted;
    } cases[] = {
        {"same size", "100", "100", 1, true},
        {"cropped to the middle", "50", "50", 1, false},
        {"grown", "200", "200", 2, true},
        {"wider only", "300", "100", 1, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        givePicture(100, 100, 100, 50, 200);
        runCanvas([&](CCanvasSizeDialog &d) {
            retype(&d, IDC_SIZE_WIDTH, c.width);
            retype(&d, IDC_SIZE_HEIGHT, c.height);
            EXPECT_EQ(d.m_nLayoutMode, c.layout);
            ASSERT_FALSE(d.m_tinted.empty());
            const int w = d.m_nThumbWidth, h = d.m_nThumbHeight;
            EXPECT_NEAR(w, 100.0f * d.m_fScale, 1.0f);
            // The thumbnail is stored row by row, so the index is row * w + column. The canvas is
            // centred in all four cases, so the middle pixel is always in the kept part.
            EXPECT_EQ(d.m_tinted[std::size_t(h / 2) * std::size_t(w) + std::size_t(w / 2)] & 0xFFFFFFu, tinted);
            // Row 1, column 1 stands for the corner. A canvas of 50 by 50 keeps only 25 to 75 of
            // the picture, so there the corner stays plain.
            EXPECT_EQ(d.m_tinted[std::size_t(1) * std::size_t(w) + 1] & 0xFFFFFFu, c.cornerTinted ? tinted : plain);
            // On the screen: the shadow stands on the picture box.
            ASSERT_TRUE(d.m_shadow.IsWindowVisible());
            EXPECT_NEAR(d.m_shadowRect.left, d.m_pictureBox.left, 1.0f);
            EXPECT_NEAR(d.m_shadowRect.Width(), d.m_pictureBox.width(), 1.0f);
            process();
            const int cx = d.m_shadowRect.Width() / 2, cy = d.m_shadowRect.Height() / 2;
            EXPECT_EQ(shownAt(&d.m_shadow, cx, cy), tinted);
            // The canvas frame's top edge, where it crosses the picture,
            // inverts it.
            const int frameY = int(std::lround(d.m_canvasBox.top)) - d.m_shadowRect.top;
            // The frame row is counted from the top of the picture's window. For a canvas taller
            // than the picture it is negative, and there is nothing to check.
            if (frameY >= 0 && frameY < d.m_shadowRect.Height()) {
                const uint32_t frame = shownAt(&d.m_shadow, cx, frameY);
                // Both inverses are accepted because rounding can put the frame row on either side
                // of the tint's edge: 0x7A6748 over the tint, 0x9BCD37 over the plain colour.
                EXPECT_TRUE(frame == (tinted ^ 0xFFFFFFu) || frame == (plain ^ 0xFFFFFFu)) << std::hex << frame;
            }
            click(&d, IDCANCEL);
        });
    }
}

// The picture has a size but no raster is given to the link. The dialog must then work with the
// frames alone and keep the picture's window hidden.
TEST_F(CanvasPreview, NoPicturePixelsShowTheFramesAlone)
{
    link.pictureWidth = 100;
    link.pictureHeight = 100;
    runCanvas([](CCanvasSizeDialog &d) {
        retype(&d, IDC_SIZE_WIDTH, "50");
        retype(&d, IDC_SIZE_HEIGHT, "50");
        EXPECT_TRUE(d.m_tinted.empty());
        EXPECT_FALSE(d.m_shadow.IsWindowVisible());
        process();
        // The canvas frame, black on the white area.
        const int x = int(std::lround(d.m_canvasBox.centerX() - d.m_area.left));
        const int y = int(std::lround(d.m_canvasBox.top - d.m_area.top));
        EXPECT_EQ(shownAt(&d.m_preview, x, y), 0x000000u);
        // Three pixels further down the area is white again, so the frame is a thin line and not a
        // filled box.
        EXPECT_EQ(shownAt(&d.m_preview, x, y + 3), 0xFFFFFFu);
        click(&d, IDCANCEL);
    });
}

// While a grown canvas is dragged the picture's window follows the mouse
// the other way and nothing is tinted again until the button comes up.
TEST_F(CanvasPreview, DraggingMovesThePictureAndTintsOnRelease)
{
    givePicture(100, 100, 10, 20, 30);
    runCanvas([](CCanvasSizeDialog &d) {
        retype(&d, IDC_SIZE_WIDTH, "150");
        retype(&d, IDC_SIZE_HEIGHT, "150");
        ASSERT_EQ(d.m_nLayoutMode, 2);
        const CRect before = d.m_shadowRect;
        const CPoint start{d.m_shadowRect.Width() / 2, d.m_shadowRect.Height() / 2};
        mouse(&d.m_shadow, QEvent::MouseButtonPress, start);
        ASSERT_TRUE(d.m_bDragging);
        // A copy, not a reference, so that a new tint made during the move would show up in the
        // comparison.
        const std::vector<uint32_t> tintedBefore = d.m_tinted;
        mouse(&d.m_shadow, QEvent::MouseMove, CPoint{start.x - 10, start.y});
        // The mouse goes 10 pixels left and the picture's window 10 pixels right: in this layout
        // the canvas stays put and the picture moves under it.
        EXPECT_EQ(d.m_shadowRect.left, before.left + 10);
        EXPECT_EQ(d.m_tinted, tintedBefore);
        mouse(&d.m_shadow, QEvent::MouseButtonRelease, CPoint{start.x - 10, start.y});
        process();
        EXPECT_FALSE(d.m_bDragging);
        // The picture moved right under the canvas: the canvas centre lies
        // left of the picture's.
        EXPECT_EQ(textOf(&d, IDC_CANVAS_OFFSET_X), number_text::printReal(double(-10.0f / d.m_fScale), 0));
        click(&d, IDOK);
    });
    ASSERT_EQ(link.canvases.size(), 1u);
    EXPECT_EQ(link.canvases[0].width, 150);
}

} // namespace
} // namespace panels_test
