// The main frame's palettes through its menu and keys: Show/Hide Palettes
// (Ctrl+Tab) over the Operation List and the Keyframes window, the
// Keyframes item outside animation mode, full-screen mode's refusal in the
// lens mask window and its return to a maximised frame, the status bar
// item, and the palettes disabled around long work.
#include "app/afx/afx_menu.h"
#include "app/afx/qt/peer.h"
#include "app/docview/tessaly_view.h"
#include "app/panels/palettes/op_list_palette.h"
#include "app/panels/palettes/tools_palette.h"
#include "app/res/resource_ids.h"
#include "app/shell/shell_palettes.h"
#include "app/shell/tests/shell_fixture.h"
#include "resources/string_table.h"

#include <QApplication>
#include <QTest>

namespace {

// Drives a real main frame through WM_COMMAND messages and simulated keys, then reads the results
// back from window visibility, menu state and message boxes. SetUp lends the frame a bare window
// as its Keyframes window, and TearDown takes it back. Most tests first bring the frame into a
// known state, since several of the commands used are toggles whose effect depends on what is
// showing. Menu checks go through item(), which refreshes the menu before reading it.
class MainFramePalettes : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        frame()->ShowWindow(SW_SHOW);
        // Style 0 leaves out WS_VISIBLE, so the Keyframes window starts hidden and each test
        // decides when it shows.
        ASSERT_TRUE(keyframes.Create(nullptr, CRect{0, 0, 60, 40}, 0));
        frame()->SetKeyframesWindow(&keyframes);
    }
    void TearDown() override
    {
        // The frame holds only a pointer to this member, so it must let go before the window is
        // destroyed and before the base fixture tears down.
        frame()->SetKeyframesWindow(nullptr);
        keyframes.DestroyWindow();
        ShellFixture::TearDown();
    }
    void command(UINT id)
    {
        // SendMessage returns once the command has been handled; the event pass after it lets
        // queued show, hide and layout work finish before a test looks.
        frame()->SendMessage(WM_COMMAND, id, 0);
        QApplication::processEvents();
    }
    void ctrlTab()
    {
        QTest::keyClick(frame()->Peer()->widget, Qt::Key_Tab, Qt::ControlModifier);
        QApplication::processEvents();
    }
    // The item as the Window menu shows it once brought up to date.
    struct ITEM {
        bool enabled, checked;
        std::string text;
    };
    ITEM item(UINT id)
    {
        // Enabled, checked and text are refreshed here; without this call the menu could still
        // hold the state from before the last command.
        frame()->UpdateMenuItems(0);
        CMenu *menu = frame()->GetMenu();
        const UINT state = menu->GetMenuState(id, MF_BYCOMMAND);
        // Either the grayed or the disabled bit counts as disabled, so enabled needs both clear.
        return {(state & (MF_GRAYED | MF_DISABLED)) == 0, (state & MF_CHECKED) != 0,
                menu->GetMenuString(id, MF_BYCOMMAND)};
    }
    bool opListShown()
    {
        // The palette object can exist without a window, so IsWindow is asked before visibility.
        COpListPalette *palette = CShellPalettes::current()->OpListPalette();
        return palette->IsWindow() && palette->IsWindowVisible();
    }

    CWnd keyframes;
};

TEST_F(MainFramePalettes, CtrlTabHidesTheOperationListAndBringsItBackAlone)
{
    command(CShellPalettes::ID_WINDOW_OPLIST);
    ASSERT_TRUE(opListShown());
    ASSERT_FALSE(keyframes.IsWindowVisible());
    EXPECT_TRUE(item(ID_WINDOW_SHOW_PALETTES).enabled);
    EXPECT_EQ(item(ID_WINDOW_SHOW_PALETTES).text, "Hide &Palettes");

    ctrlTab();
    EXPECT_FALSE(opListShown());
    EXPECT_FALSE(keyframes.IsWindowVisible());
    EXPECT_TRUE(item(ID_WINDOW_SHOW_PALETTES).enabled) << "something to show again";
    EXPECT_EQ(item(ID_WINDOW_SHOW_PALETTES).text, "Show Palettes");

    // Only what the first Ctrl+Tab hid may return. A plain "show everything" would also bring up
    // the Keyframes window and fail here.
    ctrlTab();
    EXPECT_TRUE(opListShown());
    EXPECT_FALSE(keyframes.IsWindowVisible()) << "the Keyframes window was hidden before";
}

// Typed in a picture window, Ctrl+Tab is still the frame's: the windows
// do not cycle.
TEST_F(MainFramePalettes, CtrlTabInAPictureWindowReachesTheFrame)
{
    // Two pictures are needed: with a single one, cycling would leave the same window active and
    // the last check would prove nothing.
    newPictureThroughTheDialog(*app);
    newPictureThroughTheDialog(*app);
    // Delivers events still queued from opening the pictures, so that the active window read next
    // is the settled one.
    QCoreApplication::sendPostedEvents(nullptr, 0);
    CMDIChildWnd *active = frame()->MDIGetActive();
    ASSERT_NE(active, nullptr);
    // The command toggles, so sending it while the list already shows would hide it.
    if (!opListShown())
        command(CShellPalettes::ID_WINDOW_OPLIST);
    ASSERT_TRUE(opListShown());
    QWidget *view = active->GetActiveView()->Peer()->client();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Tab, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_FALSE(opListShown());
    EXPECT_EQ(frame()->MDIGetActive(), active);
}

TEST_F(MainFramePalettes, BothWindowsHideTogetherAndComeBackTogether)
{
    // Animation mode comes first because the Keyframes item is disabled outside it.
    frame()->SetAnimationMode(TRUE);
    command(CShellPalettes::ID_WINDOW_OPLIST);
    command(ID_WINDOW_KEYFRAMES);
    ASSERT_TRUE(opListShown());
    ASSERT_TRUE(keyframes.IsWindowVisible());
    command(ID_WINDOW_SHOW_PALETTES);
    EXPECT_FALSE(opListShown());
    EXPECT_FALSE(keyframes.IsWindowVisible());
    EXPECT_TRUE(frame()->RemembersOpList());
    EXPECT_TRUE(frame()->RemembersKeyframes());
    command(ID_WINDOW_SHOW_PALETTES);
    EXPECT_TRUE(opListShown());
    EXPECT_TRUE(keyframes.IsWindowVisible());
}

TEST_F(MainFramePalettes, ShowPalettesIsDisabledWhenNothingWasHiddenByIt)
{
    ASSERT_FALSE(opListShown());
    const ITEM shown = item(ID_WINDOW_SHOW_PALETTES);
    EXPECT_FALSE(shown.enabled);
    EXPECT_EQ(shown.text, "Show Palettes");
    // Hidden through its own command, the Operation List is not remembered.
    command(CShellPalettes::ID_WINDOW_OPLIST);
    // The first command shows the list and this second one hides it, leaving the screen as after
    // Ctrl+Tab but with nothing to bring back.
    command(CShellPalettes::ID_WINDOW_OPLIST);
    EXPECT_FALSE(item(ID_WINDOW_SHOW_PALETTES).enabled);
    ctrlTab();
    EXPECT_FALSE(opListShown()) << "nothing remembered, nothing shown";
}

TEST_F(MainFramePalettes, TheKeyframesItemWorksOnlyInAnimationMode)
{
    // Shown directly, since the menu item is disabled at this point.
    keyframes.ShowWindow(SW_SHOW);
    ITEM keys = item(ID_WINDOW_KEYFRAMES);
    EXPECT_FALSE(keys.enabled) << "disabled outside animation mode even though the window shows";
    EXPECT_TRUE(keys.checked);
    frame()->SetAnimationMode(TRUE);
    keys = item(ID_WINDOW_KEYFRAMES);
    EXPECT_TRUE(keys.enabled);
    command(ID_WINDOW_KEYFRAMES);
    EXPECT_FALSE(keyframes.IsWindowVisible());
    EXPECT_FALSE(item(ID_WINDOW_KEYFRAMES).checked);
}

// The preview plays with the toolbar out of the way, only in animation
// mode.
TEST_F(MainFramePalettes, TheAnimationPreviewPlaysWithTheToolbarHidden)
{
    // Gets one entry per playback, so it records both how often the preview ran and whether the
    // toolbar was visible each time.
    std::vector<bool> toolbarShown;
    frame()->m_playFastPreview = [&] { toolbarShown.push_back(frame()->ToolBar().IsVisible() != FALSE); };
    CCmdUI ui;
    ui.m_nID = CMainFrame::ID_ANIMATION_PREVIEW;
    ui.DoUpdate(frame(), TRUE);
    EXPECT_FALSE(ui.enabled);
    command(CMainFrame::ID_ANIMATION_PREVIEW);
    EXPECT_TRUE(toolbarShown.empty());
    frame()->SetAnimationMode(TRUE);
    ui.DoUpdate(frame(), TRUE);
    EXPECT_TRUE(ui.enabled);
    command(CMainFrame::ID_ANIMATION_PREVIEW);
    // Exactly one entry, false: the refused command added none, and the accepted one played once
    // with the toolbar hidden.
    EXPECT_EQ(toolbarShown, std::vector<bool>{false});
    EXPECT_TRUE(frame()->ToolBar().IsVisible());
    // The callback captures a local vector by reference, so it must be cleared before the test
    // returns.
    frame()->m_playFastPreview = nullptr;
}

// The engine's window shown for editing brings the Operation List; hidden,
// it records the list as shown ("Palettes" bit 2) and hides it.
TEST_F(MainFramePalettes, TheOperationListComesAndGoesWithTheEditingWindows)
{
    // Starting with a different bit set shows that hiding adds the list's bit to the value and
    // does not overwrite it.
    app->m_palettes = 1;
    app->ShowMainWindow(TRUE);
    EXPECT_TRUE(opListShown());
    app->ShowMainWindow(FALSE);
    EXPECT_FALSE(opListShown());
    EXPECT_EQ(app->m_palettes, 1 | CMainFrame::PALETTE_OP_LIST);
}

TEST_F(MainFramePalettes, TheStatusBarItemTogglesTheBarAndCarriesItsCheck)
{
    EXPECT_TRUE(item(ID_ENGINE_STATUS_BAR).checked);
    QTest::keyClick(frame()->Peer()->widget, Qt::Key_B, Qt::ControlModifier);
    EXPECT_FALSE(frame()->StatusBar().IsVisible());
    EXPECT_FALSE(item(ID_ENGINE_STATUS_BAR).checked);
    command(ID_ENGINE_STATUS_BAR);
    EXPECT_TRUE(frame()->StatusBar().IsVisible());
}

TEST_F(MainFramePalettes, FullScreenRefusesTheLensMaskWindowAndReturnsAMaximisedFrameMaximised)
{
    newPictureThroughTheDialog(*app);
    QCoreApplication::sendPostedEvents(nullptr, 0);
    CMDIChildWnd *child = frame()->MDIGetActive();
    ASSERT_NE(child, nullptr);
    auto *view = dynamic_cast<CTessalyView *>(child->GetActiveView());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(item(ID_ENGINE_FULL_SCREEN).enabled);

    // Setting the flag by hand makes an ordinary picture view count as a mask window, with no lens
    // needed.
    view->m_bMaskWindow = TRUE;
    // Emptied so that the count of one below covers this command alone.
    messages.shown.clear();
    command(ID_ENGINE_FULL_SCREEN);
    EXPECT_FALSE(frame()->IsFullScreen());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, loadString(4233));
    // Must be cleared again, or the Ctrl+Space below would be refused too.
    view->m_bMaskWindow = FALSE;

    // Maximised before entering full screen, because the state to return to is the one held on
    // entry.
    frame()->ShowWindow(SW_MAXIMIZE);
    ASSERT_TRUE(frame()->IsZoomed());
    QTest::keyClick(view->Peer()->client(), Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(frame()->IsFullScreen());
    EXPECT_FALSE(frame()->IsMenuBarShown());
    // The same command that enters full screen leaves it, here from the menu after entering by
    // key.
    command(ID_ENGINE_FULL_SCREEN);
    EXPECT_FALSE(frame()->IsFullScreen());
    EXPECT_TRUE(frame()->IsZoomed());
    EXPECT_TRUE(frame()->IsMenuBarShown());
}

TEST_F(MainFramePalettes, LongWorkDisablesTheShownPalettesAndTheDocumentWindows)
{
    newPictureThroughTheDialog(*app);
    QCoreApplication::sendPostedEvents(nullptr, 0);
    command(CShellPalettes::ID_WINDOW_OPLIST);
    command(33019);
    COpListPalette *opList = CShellPalettes::current()->OpListPalette();
    CToolsPalette *tools = CToolsPalette::Get(FALSE);
    ASSERT_NE(tools, nullptr);
    CMDIChildWnd *child = frame()->MDIGetActive();
    ASSERT_NE(child, nullptr);
    // Palettes and document windows have separate switches, so both are turned off here and both
    // turned back on below.
    frame()->EnablePalettes(FALSE);
    frame()->EnableDocumentWindows(FALSE);
    EXPECT_FALSE(opList->IsWindowEnabled());
    EXPECT_FALSE(tools->IsWindowEnabled());
    EXPECT_FALSE(child->IsWindowEnabled());
    frame()->EnablePalettes(TRUE);
    frame()->EnableDocumentWindows(TRUE);
    EXPECT_TRUE(opList->IsWindowEnabled());
    EXPECT_TRUE(tools->IsWindowEnabled());
    EXPECT_TRUE(child->IsWindowEnabled());
}

} // namespace
