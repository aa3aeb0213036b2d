// The print dialog with its scale and the placement preview on their real
// windows: the fitted scale, centred and dragged placements, and the page
// printed to a PDF file where the preview put the picture.
#include "app/panels/dialogs/print_dialogs.h"

#include "app/afx/afx_image.h"
#include "app/panels/tests/picture_dialogs_fixture.h"
#include "app/panels/tests/size_dialog_fixture.h"
#include "picture/picture/picture.h"

#include <QImage>

#include <cstdlib>
#include <filesystem>

namespace panels_test {
namespace {

using PrintPlacement = PictureDialogFixture;

// Runs the placement dialog over the page with the steps once it shows.
INT_PTR runPlacement(CPrintPlacementDialog &dialog, const std::function<void(CPrintPlacementDialog &)> &steps)
{
    // The steps are captured by value because they run later, from inside the modal loop that
    // DoModal starts.
    whenShown<CPrintPlacementDialog>([steps](CPrintPlacementDialog &d) {
        takeWindowAnswer();
        steps(d);
    });
    return dialog.DoModal();
}

// The picture's width in dots is pixels / resolution * quality. 2000 pixels at 72 an inch and 300
// dots an inch make 8333 dots; the page has 2400, which is 28.8 %, rounded down to 28. The height
// would allow 79 %, so the width decides.
TEST_F(PrintPlacement, APictureTooLargeIsFittedToTheLargestWholeScale)
{
    const struct {
        const char *what;
        uint32_t width, height;
        float resolution;
        int32_t quality, scale;
        bool told;
        int32_t fitted;
    } cases[] = {
        {"fits", 200, 100, 72.0f, 300, 100, false, 100},
        {"too wide", 2000, 1000, 72.0f, 300, 100, true, 28},
        // 166666 dots across would pass for a negative 16-bit width.
        {"far too wide", 2000, 1000, 72.0f, 600, 1000, true, 14},
        {"never below 1 %", 200, 100, 0.1f, 300, 1, true, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the answers and the recorded questions of the case before, so told reflects this
        // case alone.
        AfxScriptReset();
        PICTURE *picture = makePicture(c.what, c.width, c.height, OTYPE_RGBA, 0, 0, 255);
        // The resolution is changed between open and close, and before the picture becomes the
        // current one that the dialog places.
        picture->open(TRUE, FALSE);
        picture->setResolution(c.resolution);
        picture->close(TRUE);
        session->setCurrentPicture(picture);
        CPrintPlacementDialog dialog(nullptr);
        dialog.SetPage(CRect{0, 0, 2400, 3300}, DMORIENT_PORTRAIT, c.quality, c.quality, c.scale);
        // Queued before the dialog runs, since the range message can come up without any step
        // having caused it. In the case that fits it stays unused and the next reset drops it.
        AfxScriptAnswer("msgbox", "ok");
        EXPECT_EQ(runPlacement(dialog, [](CPrintPlacementDialog &d) { click(&d, IDOK); }), IDOK);
        int32_t x = 0, y = 0, scale = 0;
        dialog.GetPlacement(&x, &y, &scale);
        // In the 0.1 resolution case 200 pixels make 600000 dots, so fitting would take 0.4 %; the
        // scale stays at 1 and the user is still told.
        EXPECT_EQ(scale, c.fitted);
        bool told = false;
        for (const std::string &line : AfxScriptAsked())
            told = told || line.find("Some values are out of range") != std::string::npos;
        EXPECT_EQ(told, c.told);
    }
}

TEST_F(PrintPlacement, APrinterWithoutAResolutionLeavesNothingToPlace)
{
    // Zero and a negative value are both tried as the horizontal resolution while the vertical one
    // is a usable 300, so one bad direction is enough to refuse.
    for (int32_t quality : {0, -4}) {
        SCOPED_TRACE(quality);
        session->setCurrentPicture(makePicture(std::to_string(quality).c_str(), 20, 10, OTYPE_RGBA, 0, 0, 0));
        CPrintPlacementDialog dialog(nullptr);
        dialog.SetPage(CRect{0, 0, 2400, 3300}, DMORIENT_PORTRAIT, quality, 300, 100);
        // No steps are registered here, as the dialog is expected to return without waiting for
        // input.
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    }
}

// A page of 2496 x 3296 dots maps onto the 312-pixel-wide area eight to one.
class PlacedPicture : public PictureDialogFixture {
protected:
    void SetUp() override
    {
        PictureDialogFixture::SetUp();
        // 833 x 416 dots at 300 dots an inch.
        session->setCurrentPicture(makePicture("placed", 200, 100, OTYPE_RGBA, 255, 0, 0));
    }
    static void setPage(CPrintPlacementDialog &dialog)
    {
        // 2496 / 8 = 312 and 3296 / 8 = 412, so one preview pixel stands for eight dots in both
        // directions.
        dialog.SetPage(CRect{0, 0, 2496, 3296}, DMORIENT_PORTRAIT, 300, 300, 100);
    }
};

TEST_F(PlacedPicture, WithoutADragOkGivesTheCentredOffsets)
{
    CPrintPlacementDialog dialog(nullptr);
    setPage(dialog);
    EXPECT_EQ(runPlacement(dialog, [](CPrintPlacementDialog &d) { click(&d, IDOK); }), IDOK);
    int32_t x = 0, y = 0, scale = 0;
    dialog.GetPlacement(&x, &y, &scale);
    // (2496 - 833) / 2 = 831 dots across and (3296 - 416) / 2 = 1440 down. The tolerance of 8 is
    // one preview pixel, the finest step the preview can express.
    EXPECT_NEAR(x, (2496 - 833) / 2, 8);
    EXPECT_NEAR(y, (3296 - 416) / 2, 8);
    EXPECT_EQ(scale, 100);
}

TEST_F(PlacedPicture, APlacementGivenComesBackTheSame)
{
    // The three offsets are multiples of 8 and so fall on whole preview pixels (0, 100 and 200).
    // At 1600 the picture ends at 2433 across and 2016 down, still on the page, so no edge limits
    // it.
    for (int32_t at : {0, 800, 1600}) {
        SCOPED_TRACE(at);
        CPrintPlacementDialog dialog(nullptr);
        setPage(dialog);
        dialog.SetPosition(at, at);
        EXPECT_EQ(runPlacement(dialog, [](CPrintPlacementDialog &d) { click(&d, IDOK); }), IDOK);
        int32_t x = 0, y = 0, scale = 0;
        dialog.GetPlacement(&x, &y, &scale);
        // Compared exactly, unlike the centred case: opening the dialog and pressing OK must not
        // shift a placement that was given.
        EXPECT_EQ(x, at);
        EXPECT_EQ(y, at);
    }
}

// The mouse goes far beyond the page in both directions, and the picture must stop with its edges
// on those of the area.
TEST_F(PlacedPicture, ADragStopsAtThePageEdges)
{
    const struct {
        const char *what;
        CPoint to;
        bool right, bottom;
    } cases[] = {{"past the bottom right", CPoint{2000, 2000}, true, true},
                 {"past the top left", CPoint{-500, -500}, false, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        CPrintPlacementDialog dialog(nullptr);
        setPage(dialog);
        CRect area, picture;
        EXPECT_EQ(runPlacement(dialog,
                               [&](CPrintPlacementDialog &d) {
                                   CWnd &window = d.AreaWindow();
                                   // Press, move and release go to the area window itself, and the
                                   // release is at the same point as the move so that it adds no
                                   // further shift.
                                   mouse(&window, QEvent::MouseButtonPress, CPoint{150, 150});
                                   mouse(&window, QEvent::MouseMove, c.to);
                                   mouse(&window, QEvent::MouseButtonRelease, c.to);
                                   // Pending events are handled before the rectangles are read,
                                   // and both are read before OK ends the dialog.
                                   process();
                                   area = d.Area();
                                   picture = d.PictureRect();
                                   click(&d, IDOK);
                               }),
                  IDOK);
        if (c.right) {
            EXPECT_EQ(picture.right, area.right);
            EXPECT_EQ(picture.bottom, area.bottom);
        } else {
            EXPECT_EQ(picture.left, area.left);
            EXPECT_EQ(picture.top, area.top);
        }
        int32_t x = 0, y = 0, scale = 0;
        dialog.GetPlacement(&x, &y, &scale);
        // At the bottom right the offsets are 2496 - 833 = 1663 and 3296 - 416 = 2880; at the top
        // left both are 0. The preview pixel of 8 dots is again the tolerance.
        EXPECT_NEAR(x, c.right ? 2496 - 833 : 0, 8);
        EXPECT_NEAR(y, c.right ? 3296 - 416 : 0, 8);
    }
}

TEST_F(PlacedPicture, ThePlacementCursorShowsInsideTheAreaOnly)
{
    CPrintPlacementDialog dialog(nullptr);
    setPage(dialog);
    HCURSOR inside = nullptr, onEdge = nullptr, placement = nullptr;
    EXPECT_EQ(runPlacement(dialog,
                           [&](CPrintPlacementDialog &d) {
                               CWnd &window = d.AreaWindow();
                               mouse(&window, QEvent::MouseMove, CPoint{150, 150});
                               inside = GetCursor();
                               // The area's own cursor is fetched for comparison, so the case
                               // needs no handle of its own.
                               placement = static_cast<CPlacementArea &>(window).AreaCursor();
                               // The corner point counts as the edge of the area, where the
                               // ordinary arrow is expected.
                               mouse(&window, QEvent::MouseMove, CPoint{0, 0});
                               onEdge = GetCursor();
                               click(&d, IDOK);
                           }),
              IDOK);
    // Checked first, because with a null handle the comparison below could hold for two missing
    // cursors.
    ASSERT_NE(placement, nullptr) << "cursor 261";
    EXPECT_EQ(inside, placement);
    EXPECT_NE(onEdge, placement);
    EXPECT_EQ(onEdge, AfxLoadStandardCursor(IDC_ARROW));
}

// The page of a PDF file as gs draws it at the dots per inch.
QImage renderedPage(const std::string &pdf, const std::string &png, int dpi)
{
    // The paths stand in single quotes because the file names are taken from the case names, which
    // contain spaces, as in "dragged to the top left.pdf".
    const std::string command = "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=png16m -r" + std::to_string(dpi) +
                                " -o '" + png + "' '" + pdf + "' >/dev/null 2>&1";
    // A failed command gives a null image, which the caller asserts against before it reads any
    // pixel.
    if (std::system(command.c_str()) != 0)
        return {};
    return QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32);
}

using PrintToPdf = PictureDialogFixture;

TEST_F(PrintToPdf, ThePageShowsThePictureWhereThePreviewPutIt)
{
    // A4 at 50 dots an inch is 413 x 585; the picture prints 69 x 41.
    PICTURE *picture = makePicture("printed", 100, 60, OTYPE_RGBA, 255, 0, 0);
    session->setCurrentPicture(picture);
    // The two points change places between the cases. Centred, the picture covers about 172 to 241
    // across and 272 to 313 down and holds (206, 292); in the corner it covers 0 to 69 and 0 to 41
    // and holds (20, 20). So each case also checks that the other place is blank.
    const struct {
        const char *what;
        bool dragToCorner;
        CPoint inside, outside;
    } cases[] = {{"centred", false, CPoint{206, 292}, CPoint{20, 20}},
                 {"dragged to the top left", true, CPoint{20, 20}, CPoint{206, 292}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        AfxScriptReset();
        const std::string pdf = dir.path(std::string(c.what) + ".pdf");
        // The scripted answer to the print dialog names the output file, which GetPrinterName
        // reports afterwards.
        AfxScriptAnswer("print", pdf.c_str());
        CScalePrintDialog printDialog(FALSE, PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOPAGENUMS | PD_HIDEPRINTTOFILE |
                                                 PD_NOSELECTION,
                                      nullptr);
        // Set before DoModal. It matches the 50 dots an inch at which the page is drawn later, so
        // one printed dot is one pixel of the image.
        printDialog.m_dm.dmPrintQuality = printDialog.m_dm.dmYResolution = 50;
        whenShown<CScalePrintDialog>([&](CScalePrintDialog &d) {
            takeWindowAnswer();
            EXPECT_EQ(textOf(&d, IDC_PRINT_SCALE), "100");
            if (c.dragToCorner) {
                // Registered before Preview is clicked, as that click opens the placement dialog
                // and its steps have to be waiting.
                whenShown<CPrintPlacementDialog>([](CPrintPlacementDialog &p) {
                    takeWindowAnswer();
                    CWnd &window = p.AreaWindow();
                    mouse(&window, QEvent::MouseButtonPress, CPoint{100, 100});
                    // A drag of 200 pixels up and to the left is more than the way to the corner,
                    // so the picture ends at offset 0, 0.
                    mouse(&window, QEvent::MouseMove, CPoint{-100, -100});
                    mouse(&window, QEvent::MouseButtonRelease, CPoint{-100, -100});
                    click(&p, IDOK);
                });
                click(&d, IDC_PRINT_PREVIEW);
            }
            click(&d, IDOK);
        });
        ASSERT_EQ(printDialog.DoModal(), IDOK);
        EXPECT_EQ(printDialog.GetPrinterName(), pdf);
        if (c.dragToCorner) {
            EXPECT_EQ(printDialog.m_nXOffset, 0);
            EXPECT_EQ(printDialog.m_nYOffset, 0);
        }
        // DoModal has only settled the settings and the offsets; the page is written by this call.
        ASSERT_TRUE(printDialog.PrintPicture(picture));
        const QImage page = renderedPage(pdf, dir.path(std::string(c.what) + ".png"), 50);
        ASSERT_FALSE(page.isNull());
        EXPECT_EQ(page.width(), 413);
        // The PDF's colours come back within a level or two.
        const auto near = [](uint32_t rgb, uint32_t want) {
            // The channels are compared one at a time with a tolerance of 3, since a difference of
            // the whole numbers would weigh blue far less than red.
            for (int shift : {0, 8, 16})
                if (std::abs(int((rgb >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > 3)
                    return false;
            return true;
        };
        EXPECT_TRUE(near(rgbAt(page, c.inside.x, c.inside.y), 0xFF0000u)) << std::hex << rgbAt(page, c.inside.x, c.inside.y);
        EXPECT_TRUE(near(rgbAt(page, c.outside.x, c.outside.y), 0xFFFFFFu));
    }
}

TEST_F(PrintToPdf, AScaleOutsideOneToAThousandIsRefused)
{
    // The two values just outside the range, one on either side.
    for (const char *typed : {"0", "1001"}) {
        SCOPED_TRACE(typed);
        AfxScriptReset();
        AfxScriptAnswer("print", dir.path("refused.pdf").c_str());
        CScalePrintDialog printDialog(FALSE, PD_ALLPAGES, nullptr);
        bool stayed = false;
        whenShown<CScalePrintDialog>([&](CScalePrintDialog &d) {
            takeWindowAnswer();
            retype(&d, IDC_PRINT_SCALE, typed);
            // The answer to the message is queued before OK is clicked, because the click raises
            // the message.
            AfxScriptAnswer("msgbox", "ok");
            click(&d, IDOK);
            stayed = d.IsWindowVisible() != FALSE;
            // Cancel is pressed only if the dialog is still up; had OK closed it, there would be
            // no window to click and stayed would report the failure.
            if (stayed)
                click(&d, IDCANCEL);
        });
        EXPECT_EQ(printDialog.DoModal(), IDCANCEL);
        EXPECT_TRUE(stayed);
    }
}

} // namespace
} // namespace panels_test
