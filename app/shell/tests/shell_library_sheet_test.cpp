// The library sheet of the running main frame: Window > Animation Library
// and Lens Library (and their keys) show the sheet with their page, each
// item disabled while its page shows; messages 1187 and 1188 bring the
// pages forward.
#include "app/afx/afx_menu.h"
#include "app/afx/qt/peer.h"
#include "app/controls/arts_sheet.h"
#include "app/libraries/import_snapshot_dlg.h"
#include "app/libraries/lens_library_page.h"
#include "app/shell/shell_library_sheet.h"
#include "app/shell/tests/shell_fixture.h"

#include <QApplication>
#include <QTest>

namespace {

class LibrarySheet : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        frame()->ShowWindow(SW_SHOW);
    }
    bool itemEnabled(UINT id)
    {
        frame()->UpdateMenuItems(0);
        return (frame()->GetMenu()->GetMenuState(id, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED)) == 0;
    }
    CShellLibrarySheet *sheet() { return frame()->LibrarySheet(); }
};

TEST_F(LibrarySheet, EachLibraryItemIsDisabledWhileItsPageShows)
{
    ASSERT_NE(sheet(), nullptr);
    EXPECT_EQ(sheet()->Sheet(), nullptr) << "made when first asked for";
    EXPECT_TRUE(itemEnabled(ID_WINDOW_LENS_LIBRARY));
    EXPECT_TRUE(itemEnabled(ID_WINDOW_ANIMATION_LIBRARY));

    QTest::keyClick(frame()->Peer()->widget, Qt::Key_0, Qt::ControlModifier);
    QApplication::processEvents();
    ASSERT_NE(sheet()->Sheet(), nullptr);
    EXPECT_TRUE(sheet()->Sheet()->IsWindowVisible());
    EXPECT_EQ(sheet()->Sheet()->GetActivePage(), sheet()->LensPage());
    EXPECT_FALSE(itemEnabled(ID_WINDOW_LENS_LIBRARY));
    EXPECT_TRUE(itemEnabled(ID_WINDOW_ANIMATION_LIBRARY));

    frame()->SendMessage(WM_COMMAND, ID_WINDOW_ANIMATION_LIBRARY);
    EXPECT_EQ(sheet()->Sheet()->GetActivePage(), sheet()->AnimationPage());
    EXPECT_TRUE(itemEnabled(ID_WINDOW_LENS_LIBRARY));
    EXPECT_FALSE(itemEnabled(ID_WINDOW_ANIMATION_LIBRARY));

    sheet()->Sheet()->ShowWindow(SW_HIDE);
    EXPECT_TRUE(itemEnabled(ID_WINDOW_LENS_LIBRARY)) << "a hidden sheet shows no page";
    EXPECT_TRUE(itemEnabled(ID_WINDOW_ANIMATION_LIBRARY));
}

TEST_F(LibrarySheet, TheFramesMessagesBringThePagesForward)
{
    frame()->SendMessage(WM_SHOW_LENS_LIBRARY);
    ASSERT_NE(sheet()->Sheet(), nullptr);
    EXPECT_TRUE(sheet()->Sheet()->IsWindowVisible());
    EXPECT_EQ(sheet()->Sheet()->GetActivePage(), sheet()->LensPage());
    EXPECT_TRUE(sheet()->LensPage()->IsWindow());
    frame()->SendMessage(WM_SHOW_ANIMATION_LIBRARY);
    EXPECT_EQ(sheet()->Sheet()->GetActivePage(), sheet()->AnimationPage());
    // Out of layout, Return and Escape stay the view's.
    EXPECT_FALSE(sheet()->TakeViewKey(0x0D));
    EXPECT_FALSE(sheet()->TakeViewKey(0x1B));
}

} // namespace
