// The layout frame on a real picture view: the Lens Library page's Size
// makes it the current tool, the view's handles sit around it, a drag
// inside it on the view moves it and Apply places the library there.
#include "app/docview/tests/view_fixture.h"

#include "app/libraries/lens_library_page.h"
#include "app/libraries/tests/libraries_fixture.h"
#include "app/controls/arts_sheet.h"
#include "transforms/layout_op.h"

namespace libraries_test {
namespace {

class LayoutFrameOnTheView : public ViewFixture {};

TEST_F(LayoutFrameOnTheView, SizeModeDrawsTheHandlesAndADragOnTheViewMovesTheFrame)
{
    CTessalyView *view = openPicture(400, 300, 400, 300);
    ASSERT_NE(view, nullptr);
    view->MakeEditorCurrent();
    ASSERT_EQ(level(view), 0);
    const std::string lenses = folder + "lenses/";
    std::filesystem::create_directories(lenses);
    makeLibraryFile(lenses + "box.opl", folder + "source.tsy", {BBOX(20, 10, 109, 69)}, 400, 300);
    session->setFolder(SESSION::LENS_LIB_DIR, lenses);

    CLensLibraryPage page;
    CArtsSheet sheet;
    sheet.AddPage(&page);
    ASSERT_TRUE(sheet.Create(nullptr));
    ASSERT_TRUE(sheet.SetActivePage(&page));
    QApplication::processEvents();
    ASSERT_EQ(page.GetStrip().GetCount(), 1);
    page.GetStrip().SelectItem(0);
    click(&page, IDC_LIBRARY_SIZE);
    ASSERT_TRUE(page.IsInSizeMode());
    LAYOUT_OP *op = page.GetLayoutOp();
    EXPECT_EQ(session->viewToolSwitcher()->viewCurrentOp(), op);
    // 100 x 50 centred on 400 x 300; the handles are laid around it.
    FLOAT_BBOX frame = op->viewFrameBBox();
    EXPECT_FLOAT_EQ(frame.left, 150.0f);
    EXPECT_FLOAT_EQ(frame.top, 125.0f);
    const CRect *handles = view->HandleRects();
    EXPECT_NEAR((handles[0].left + handles[0].right) / 2.0, 150.0, 4.0);
    EXPECT_NEAR((handles[0].top + handles[0].bottom) / 2.0, 126.0, 4.0);

    // A drag inside the frame on the view moves it by the pointer's way.
    QWidget *client = viewport(view);
    QTest::mousePress(client, Qt::LeftButton, {}, QPoint(200, 150));
    QTest::mouseMove(client, QPoint(210, 155));
    QTest::mouseMove(client, QPoint(230, 170));
    QTest::mouseRelease(client, Qt::LeftButton, {}, QPoint(230, 170));
    QApplication::processEvents();
    frame = op->viewFrameBBox();
    EXPECT_FLOAT_EQ(frame.left, 180.0f);
    EXPECT_FLOAT_EQ(frame.top, 145.0f);
    EXPECT_FLOAT_EQ(frame.right, 280.0f);

    page.OnApply();
    EXPECT_FALSE(page.IsInSizeMode());
    EXPECT_NE(session->viewToolSwitcher()->viewCurrentOp(), static_cast<BRED_OP *>(op));
    sheet.DestroyWindow();
}

} // namespace
} // namespace libraries_test
