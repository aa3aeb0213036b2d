// The lens mask window lies over its lens: its view's corner is where the
// lens's corner shows in the picture's view, also when that view centres a
// picture smaller than itself.  While it is open the library sheet's
// snapshot page is disabled.
#include "app/docview/tessaly_view.h"
#include "app/panels/palettes/op_list_palette.h"
#include "app/libraries/import_snapshot_dlg.h"
#include "app/shell/shell_frame_windows.h"
#include "app/shell/shell_library_sheet.h"
#include "app/shell/tests/shell_fixture.h"
#include "editor/session.h"
#include "geometry/rectangle.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"

#include <QApplication>

namespace {

class MaskWindow : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        frame()->MoveWindow(CRect{0, 0, 1400, 1000});
        frame()->ShowWindow(SW_SHOW);
    }
    static CTessalyView *viewOf(CFrameWnd *child)
    {
        return child != nullptr ? dynamic_cast<CTessalyView *>(child->GetActiveView()) : nullptr;
    }
};

TEST_F(MaskWindow, ItsViewsCornerFallsOnTheLensCornerOfACentredPicture)
{
    newPictureThroughTheDialog(*app);
    QCoreApplication::sendPostedEvents(nullptr, 0);
    CMDIChildWnd *child = frame()->MDIGetActive();
    CTessalyView *view = viewOf(child);
    ASSERT_NE(view, nullptr);
    // A quarter of the picture in a window larger than that: centred.
    view->SetZoom(-4);
    child->MoveWindow(CRect{0, 0, 900, 700});
    QApplication::processEvents();
    const CRect page = view->PageClientRect();
    CRect viewClient;
    view->GetClientRect(&viewClient);
    ASSERT_GT(page.left, 0) << "the picture shows centred";

    PICTURE *picture = view->GetPicture();
    LENS *lens = nullptr;
    picture->addLens(new REGION(new RECTANGLE(LONG_POINT(40, 32), LONG_POINT(120, 100), RECTANGLE::newArgs()),
                                REGION::newArgs()),
                     &lens);
    SELECTION *selection = nullptr;
    picture->viewSelection(&selection);
    selection->addLens(lens, FALSE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    CPoint expected{page.left + 40 / 4, page.top + 32 / 4};
    view->ClientToScreen(&expected);

    CShellLibrarySheet *sheet = CShellLibrarySheet::current();
    ASSERT_NE(sheet, nullptr);
    sheet->ShowAnimationLibrary();
    QApplication::processEvents();
    CImportSnapshotDlg *snapshots = sheet->AnimationPage();
    ASSERT_TRUE(snapshots != nullptr && snapshots->IsWindow());
    ASSERT_TRUE(snapshots->IsWindowEnabled());
    // The mask window opens from the picture's window.
    child->SetFocus();
    frame()->MDIActivate(child);
    QApplication::processEvents();

    frame()->SendMessage(WM_OPLIST_COMMAND, 2001, 0);
    CShellFrameWindows *windows = CShellFrameWindows::current();
    ASSERT_TRUE(windows->IsMaskWindowOpen()) << errorMessage[errorLevel];
    EXPECT_FALSE(snapshots->IsWindowEnabled());
    CTessalyView *maskView = viewOf(windows->MaskFrame());
    ASSERT_NE(maskView, nullptr);
    CPoint corner{0, 0};
    maskView->ClientToScreen(&corner);
    EXPECT_EQ(corner.x, expected.x);
    EXPECT_EQ(corner.y, expected.y);
    windows->CancelMask(windows->MaskFrame());
    QApplication::processEvents();
    EXPECT_TRUE(snapshots->IsWindowEnabled());
}

} // namespace
