// The transform dialogs over a real picture and its view: Shift's After
// preview shows the shift at the preview's own scale, a dragged slider
// refreshes the preview once at its release, and the centre handle icon
// dragged onto the view moves the centre there.
#include "app/docview/tests/doc_fixture.h"
#include "app/afx/afx_script.h"
#include "app/docview/tessaly_view.h"
#include "app/effect_dialogs/geometric_dialogs.h"
#include "app/panels/tests/modal_steps.h"
#include "effects/library_start_up.h"
#include "effects/special_transform.h"
#include "kernels/otype.h"
#include "picture/picture/picture.h"
#include "pixels/pix_store.h"

#include <QMouseEvent>
#include <QTest>

#include <vector>

namespace {

using panels_test::click;
using panels_test::itemOf;
using panels_test::process;
using panels_test::retype;
using panels_test::whenShown;

// Works the Shift and Rotate dialogs over a bitmap that the fixture writes to disk and opens as a
// document. Each dialog test builds the operation, then the dialog on it, and hands whenShown a
// callback before DoModal starts; the callback sends the input, checks the results and clicks
// Cancel so that DoModal can return. Results are read from two sides: from the dialog's preview or
// centre, and from the operation that the dialog edits.
struct SHIFT_LIBRARY {
    SHIFT_LIBRARY() { startUp.install(); }
    LIBRARY_START_UP startUp;
};

class COUNTING_SHIFT_DIALOG : public CShiftDialog {
public:
    using CShiftDialog::CShiftDialog;
    void UpdatePreviews() override
    {
        // Counted before the base class does its work, so the number is one of calls, whatever the
        // base class then draws.
        ++renders;
        CShiftDialog::UpdatePreviews();
    }
    int renders = 0;
};

class ShiftPreviewSession : public DocFixture {
protected:
    // A fixture member is built before SetUp and the test body run, so the library is installed
    // before a picture or an operation exists.
    SHIFT_LIBRARY library;
    // Stays null when no picture can be fetched. A document that fails to open is recorded as a
    // failure but does not end the function, so the callers assert on the returned pointer.
    PICTURE *openPicture(int width, int height)
    {
        const std::string path = writeImage("shifted.bmp", width, height, "BMP");
        CDocument *doc = templateOf(159)->OpenDocumentFile(path.c_str(), TRUE);
        EXPECT_NE(doc, nullptr);
        PICTURE *picture = nullptr;
        session->viewCurrentPicture(&picture);
        return picture;
    }
    // The loop overwrites its result, so with several child windows the last one listed wins, and
    // with none the result is null. Each test here opens one picture, which leaves no doubt about
    // the view.
    CView *pictureView()
    {
        CView *found = nullptr;
        for (CMDIChildWnd *child : frame->MDIChildren())
            found = child->GetActiveView();
        return found;
    }
    // One row of the preview store: as the effect left it, or as before.
    static std::vector<uint32_t> previewRow(CEffectDialogBase &d, bool after, int32_t *width)
    {
        PIX_STORE *store = d.GetPreview().GetStore();
        std::vector<uint32_t> row;
        // The empty row leaves *width as the caller set it. The caller starts from 0, so its check
        // on the width fails when there was nothing to read.
        if (store == nullptr)
            return row;
        BBOX box;
        store->viewBBox(box);
        // The same row serves as top and bottom of the requested box, whose limits are inclusive,
        // so one row is read: a box from 0 to 24 gives row 12.
        const int32_t middle = (box.top + box.bottom) / 2;
        char *buffer = nullptr;
        store->viewPixelBuffer(OTYPE_RGBA, BBOX(middle, box.left, box.right, middle), &buffer, after, FALSE);
        if (buffer == nullptr)
            return row;
        *width = box.right - box.left + 1;
        const auto *pixels = reinterpret_cast<const uint32_t *>(buffer);
        row.assign(pixels, pixels + *width);
        // The store's buffer goes back through the store's own function, and only after assign has
        // copied the pixels into the row.
        PIX_STORE::deletePixelBuffer(buffer);
        return row;
    }
    // How far right the After row lies of the Before row: the smallest
    // offset at which every covered pixel matches.
    static int shiftBetween(const std::vector<uint32_t> &before, const std::vector<uint32_t> &after)
    {
        // The width comes from the Before row and also bounds the reads from the After row, so
        // After must be at least as long. Before 1 2 3 4 5 6 and After 0 0 1 2 3 4 fail at offsets
        // 0 and 1 and match at 2. A row of one colour would match at 0, so the picture must vary
        // from left to right.
        const int width = int(before.size());
        for (int k = 0; k < width / 2; ++k) {
            bool same = true;
            for (int c = k; c < width && same; ++c)
                same = after[size_t(c)] == before[size_t(c - k)];
            if (same)
                return k;
        }
        // Reached for an empty row, for a shift to the left and for one of half the width or more.
        return -1;
    }
    panels_test::MODAL_WATCHDOG watchdog;
};

TEST_F(ShiftPreviewSession, ThePreviewShowsTheShiftAtItsOwnScale)
{
    ASSERT_NE(openPicture(400, 100), nullptr);
    // Declared before the dialog, which keeps working on it by address, so it is destroyed after
    // the dialog.
    SHIFT_EFFECT_OP op;
    CShiftDialog dialog(&op, pictureView(), FALSE, nullptr);
    whenShown<CShiftDialog>([&](CShiftDialog &d) {
        const float scale = d.GetPreviewScale();
        ASSERT_GT(scale, 0.0f);
        // Below one half, 60 picture pixels come to fewer than 30 preview pixels, so a preview
        // that ignored its scale could not pass.
        ASSERT_LT(scale, 0.5f);
        retype(&d, IDC_SHIFT_X, "60");
        int32_t width = 0;
        const std::vector<uint32_t> before = previewRow(d, false, &width);
        const std::vector<uint32_t> after = previewRow(d, true, &width);
        ASSERT_GT(width, 40);
        // The conversion drops the fraction: at a scale of 0.26 the 60 pixels become 15.6, and the
        // rows must lie 15 columns apart.
        EXPECT_EQ(shiftBetween(before, after), int(60.0f * scale));
        // The operation keeps the shift in picture pixels.
        GEOM_INTERP *interp = nullptr;
        int32_t x = 0, y = 0;
        op.viewShift(&interp, &x, &y);
        EXPECT_EQ(x, 60);
        click(&d, IDCANCEL);
    });
    dialog.DoModal();
}

TEST_F(ShiftPreviewSession, ADraggedSliderRefreshesThePreviewAtItsRelease)
{
    ASSERT_NE(openPicture(400, 100), nullptr);
    SHIFT_EFFECT_OP op;
    COUNTING_SHIFT_DIALOG dialog(&op, pictureView(), FALSE, nullptr);
    whenShown<CShiftDialog>([&](CShiftDialog &d) {
        QWidget *slider = itemOf(&d, IDC_SHIFT_X_SLIDER);
        ASSERT_NE(slider, nullptr);
        const int y = slider->height() / 2;
        // Taken once the dialog is up, so renderings made while it opened do not count. The
        // counter is read through the captured dialog because the callback's parameter has the
        // base type.
        const int before = dialog.renders;
        QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, QPoint(slider->width() / 2, y));
        process();
        QTest::mouseMove(slider, QPoint(slider->width() * 3 / 4, y));
        process();
        QTest::mouseMove(slider, QPoint(slider->width() * 7 / 8, y));
        process();
        GEOM_INTERP *interp = nullptr;
        int32_t x = 0, shiftY = 0;
        op.viewShift(&interp, &x, &shiftY);
        // The operation already follows the slider while the button is down; just the rendering
        // waits, as the unchanged count on the next line shows.
        EXPECT_GT(x, 100);
        EXPECT_EQ(dialog.renders, before);
        QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, QPoint(slider->width() * 7 / 8, y));
        process();
        EXPECT_EQ(dialog.renders, before + 1);
        click(&d, IDCANCEL);
    });
    dialog.DoModal();
}

TEST(CenterDrag, ZoomLevelsGivePicturePixelsPerViewPixel)
{
    // The pairs fit 1 - level below zero (-3 gives 4) and 1 / (level + 1) from zero up (3 gives
    // 0.25).
    const std::pair<int32_t, float> cases[] = {{-3, 4.0f}, {-1, 2.0f}, {0, 1.0f}, {1, 0.5f}, {3, 0.25f}};
    for (const auto &[level, factor] : cases)
        EXPECT_FLOAT_EQ(zoomFactorOf(level), factor) << level;
}

// Pressed on the handle icon and dragged over the picture's view, the
// centre follows the cursor in picture pixels; off the view it stays;
// the release stores it in the operation.
TEST_F(ShiftPreviewSession, TheCenterIconDraggedOntoTheViewMovesTheCenter)
{
    ASSERT_NE(openPicture(300, 200), nullptr);
    auto *view = dynamic_cast<CTessalyView *>(pictureView());
    ASSERT_NE(view, nullptr);
    ROTATE_EFFECT_OP op;
    CRotateDialog dialog(&op, view, FALSE, nullptr);
    whenShown<CRotateDialog>([&](CRotateDialog &d) {
        QWidget *icon = itemOf(&d, IDC_TRANSFORM_HANDLE_ICON);
        ASSERT_NE(icon, nullptr);
        ASSERT_GT(d.GetIconRect().Width(), 0);
        // Where a view pixel lies for the icon's widget, which holds the
        // mouse from the press on.
        auto overView = [&](int x, int y) {
            CPoint p{x, y};
            view->ClientToScreen(&p);
            return icon->mapFromGlobal(QPoint(p.x, p.y));
        };
        auto move = [&](QPoint at) {
            // A move has no button of its own, hence NoButton, while the held buttons carry the
            // left one, which marks it as part of a drag.
            QMouseEvent event(QEvent::MouseMove, at, icon->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                              Qt::NoModifier);
            QApplication::sendEvent(icon, &event);
            process();
        };
        // A one-pixel surface is enough to get a device context that OnPrepareDC can set up; its
        // viewport origin then tells where the picture starts within the view.
        CDIBSection surface(1, 1);
        CDC dc(surface);
        view->OnPrepareDC(&dc);
        const CPoint origin = dc.GetViewportOrg(), scroll = view->GetDeviceScrollPosition();
        const float factor = zoomFactorOf(view->ZoomLevel());
        QTest::mousePress(icon, Qt::LeftButton, Qt::NoModifier, QPoint(icon->width() / 2, icon->height() / 2));
        process();
        EXPECT_TRUE(d.IsDraggingCenter());
        move(overView(origin.x + 40, origin.y + 25));
        // Scrolling is added in view pixels before the zoom is applied: with a scroll of 10 and a
        // factor of 2, the cursor's 40 becomes (40 + 10) * 2 = 100.
        const float x = float(40 + scroll.x) * factor, y = float(25 + scroll.y) * factor;
        EXPECT_FLOAT_EQ(d.GetCenterX(), x);
        EXPECT_FLOAT_EQ(d.GetCenterY(), y);
        char shown[32];
        std::snprintf(shown, sizeof shown, "%.2f", double(x));
        EXPECT_EQ(d.GetDlgItemText(IDC_TRANSFORM_CENTER_X), shown);
        // Off the view the centre stays where it was.
        move(QPoint(-icon->x() - 200, -icon->y() - 200));
        // The icon's own position is subtracted in the move, so the cursor ends 200 pixels left of
        // and above the corner of the icon's parent.
        EXPECT_FLOAT_EQ(d.GetCenterX(), x);
        // The release point is on the icon and not over the view, so what gets stored must be the
        // last centre reached over the view.
        QTest::mouseRelease(icon, Qt::LeftButton, Qt::NoModifier, QPoint(0, 0));
        process();
        EXPECT_FALSE(d.IsDraggingCenter());
        EXPECT_TRUE(d.IsModified());
        FLOAT_POINT stored;
        int16_t width = 0, height = 0;
        PICTURE *picture = nullptr;
        session->viewCurrentPicture(&picture);
        picture->viewDimensions(&width, &height);
        // The operation is asked for its centre within the whole picture's box. The limits are
        // inclusive, so a width of 300 gives a right edge of 299.
        BBOX box;
        box.right = width - 1;
        box.bottom = height - 1;
        op.viewOwnEffect()->viewCentreIn(coveringBox(box), &stored);
        EXPECT_NEAR(stored.x, x, 1e-3);
        EXPECT_NEAR(stored.y, y, 1e-3);
        click(&d, IDCANCEL);
    });
    dialog.DoModal();
}

} // namespace
