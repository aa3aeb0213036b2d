// The main toolbar on a real frame: its slots, the zoom-ratio box driving
// the views through the link, the box following the editor, and the box
// giving way to a button when the bar docks down a side.
#include "app/afx/afx_mouse.h"
#include "app/afx/afx_wnd.h"
#include "app/afx/qt/peer.h"
#include "app/controls/main_toolbar.h"
#include "app/res/resource_ids.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QTest>

#include <string>
#include <vector>

namespace {

// A real CMainToolBar is docked in a CFrameWnd, and the tests watch the Qt widget behind its zoom
// box and the calls that reach a recording link as short strings such as "in 4" or "fit". The
// fixture builds frame, bar and link anew for each test, and settle() brings layout and enabled
// state up to date before they are checked. Tests flip the link's three flags to act as a program
// without a main window, a visible frame or an active view. The list of calls grows through a
// test, so loops that compare it clear it before each step.
class RECORDING_LINK : public MAIN_TOOLBAR_LINK {
public:
    bool HasMainWindow() override { return mainWindow; }
    bool ActiveFrameVisible() override { return frameVisible; }
    bool HasActiveView() override { return activeView; }
    void ZoomInTo(int factor) override { calls.push_back("in " + std::to_string(factor)); }
    void ZoomOutTo(int factor) override { calls.push_back("out " + std::to_string(factor)); }
    void FitZoomToWindow() override { calls.push_back("fit"); }
    void SetZoom(int factor) override { calls.push_back("set " + std::to_string(factor)); }

    bool mainWindow = true, frameVisible = true, activeView = true;
    std::vector<std::string> calls;
};

class MainToolBar : public ::testing::Test {
protected:
    // The frame comes first because the bar is created as its child, and both sides must allow
    // docking before DockControlBar. A failed ASSERT here ends the setup and the test body is not
    // run.
    void SetUp() override
    {
        frame = new CFrameWnd;
        ASSERT_TRUE(frame->LoadFrame(IDR_MAINFRAME));
        ASSERT_TRUE(bar.CreateBar(frame, 1, TRUE));
        bar.SetLink(&link);
        bar.EnableDocking(CBRS_ALIGN_ANY);
        frame->EnableDocking(CBRS_ALIGN_ANY);
        frame->DockControlBar(&bar);
        frame->SetWindowSize(700, 400);
        frame->ShowWindow(SW_SHOW);
        settle();
    }
    void TearDown() override
    {
        // The bar is a member of the fixture, so its object outlives the frame's window and goes
        // only when the fixture does.
        frame->DestroyWindow();
        QApplication::processEvents();
    }
    // The loop runs and the bar's idle update follows, as in the program.
    void settle()
    {
        // The first pass delivers pending resizing and docking, so the idle update works on the
        // current state; the second delivers whatever that update posted.
        QApplication::processEvents();
        bar.OnUpdateCmdUI(frame, FALSE);
        QApplication::processEvents();
    }
    // Reaches past the MFC-style wrapper to the Qt widget, so the checks see what is on screen.
    // The cast gives null if the peer's widget is not a QComboBox.
    QComboBox *box() { return qobject_cast<QComboBox *>(bar.ZoomCombo().Peer()->widget.data()); }
    CRect slotRect()
    {
        CRect r;
        bar.GetItemRect(CMainToolBar::ZOOM_SLOT, &r);
        return r;
    }
    CRect boxPlace() { return AfxGetPlacement(&bar.ZoomCombo()); }
    // The user picks the entry with the keyboard.
    void choose(int index)
    {
        const bool up = index == 0;
        // The neighbour is selected first so that one key press lands on the wanted entry: index 5
        // starts at 4 and goes Down, while index 0 has nothing above it and starts at 1 and goes
        // Up. SetCurSel must not notify the link, or callers would count two calls instead of one.
        bar.ZoomCombo().SetCurSel(up ? 1 : index - 1);
        QTest::keyClick(box(), up ? Qt::Key_Up : Qt::Key_Down);
        QApplication::processEvents();
        ASSERT_EQ(bar.ZoomCombo().GetCurSel(), index);
    }

    CFrameWnd *frame = nullptr;
    CMainToolBar bar;
    RECORDING_LINK link;
};

TEST_F(MainToolBar, SlotsImagesAndTheBoxAreLaidOutAsTheBarsTable)
{
    struct SLOT {
        UINT id;
        UINT style;
        int image;
    };
    // For a separator the third value is a width, not an image: 6 for a plain gap and 70 for the
    // last slot, a separator with an id that keeps room for the zoom box. The buttons use images 0
    // to 9 in order.
    const SLOT slots[CMainToolBar::SLOT_COUNT] = {
        {34778, TBBS_BUTTON, 0}, {0, TBBS_SEPARATOR, 6},     {57635, TBBS_BUTTON, 1}, {57634, TBBS_BUTTON, 2},
        {57637, TBBS_BUTTON, 3}, {0, TBBS_SEPARATOR, 6},     {33776, TBBS_BUTTON, 4}, {33836, TBBS_BUTTON, 5},
        {0, TBBS_SEPARATOR, 6},  {33827, TBBS_BUTTON, 6},    {0, TBBS_SEPARATOR, 6},  {33820, TBBS_BUTTON, 7},
        {33822, TBBS_BUTTON, 8}, {33823, TBBS_BUTTON, 9},    {0, TBBS_SEPARATOR, 6},  {33829, TBBS_SEPARATOR, 70},
    };
    ASSERT_EQ(bar.GetCount(), CMainToolBar::SLOT_COUNT);
    for (int i = 0; i < CMainToolBar::SLOT_COUNT; ++i) {
        UINT id = 0, style = 0;
        int image = 0;
        bar.GetButtonInfo(i, id, style, image);
        EXPECT_EQ(id, slots[i].id) << i;
        // Only the separator bit is compared, so other style bits may differ without failing the
        // test.
        EXPECT_EQ(style & TBBS_SEPARATOR, slots[i].style) << i;
        EXPECT_EQ(image, slots[i].image) << i;
    }
    ASSERT_EQ(box()->count(), 10);
    const char *entries[] = {"6.25%", "12.5%", "25%", "50%", "100%", "200%", "400%", "800%", "1600%", "Fit"};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(box()->itemText(i).toStdString(), entries[i]);
    EXPECT_EQ(box()->currentText().toStdString(), "100%");
    EXPECT_TRUE(box()->isVisible());
    EXPECT_GT(slotRect().left, 200);
    EXPECT_EQ(boxPlace().Width(), 70);
    // The box must lie exactly on its slot; a box placed once and not moved with the layout would
    // fail here.
    EXPECT_EQ(boxPlace().left, slotRect().left);
    EXPECT_EQ(boxPlace().top, slotRect().top);
    EXPECT_EQ(bar.ZoomCombo().GetDlgCtrlID(), int(ID_ZOOM_RATIO));
    // Suspended, the Suspend/Update button shows its other image.
    for (BOOL suspended : {TRUE, FALSE}) {
        // Both directions are checked: image 10 lies past the ten in the table, and going back
        // must restore image 5. The command id stays the same, so only the picture changes.
        bar.SetSuspendImage(suspended);
        UINT id = 0, style = 0;
        int image = 0;
        bar.GetButtonInfo(CMainToolBar::SUSPEND_SLOT, id, style, image);
        EXPECT_EQ(id, 33836u);
        EXPECT_EQ(image, suspended ? 10 : 5);
    }
}

TEST_F(MainToolBar, ChoosingARatioZoomsTheActiveView)
{
    // Ratios below 100% arrive as a divisor and those above as a multiplier: 6.25% is 1/16, so
    // "out 16", and 200% is "in 2". 100% itself goes out as "out 1".
    const char *expected[10] = {"out 16", "out 8", "out 4", "out 2", "out 1", "in 2", "in 4", "in 8", "in 16", "fit"};
    for (int index = 0; index < 10; ++index) {
        link.calls.clear();
        choose(index);
        // Must be an ASSERT, since the next line reads calls[0].
        ASSERT_EQ(link.calls.size(), 1u) << index;
        EXPECT_EQ(link.calls[0], expected[index]);
    }
    // Without an active view only Fit reaches the program, which fits the
    // current editor's view when there is one.
    link.activeView = false;
    // One ratio that zooms out (50%), one that zooms in (200%), and Fit.
    for (int index : {3, 5, 9}) {
        link.calls.clear();
        choose(index);
        EXPECT_EQ(link.calls.size(), index == 9 ? 1u : 0u) << index;
    }
}

TEST_F(MainToolBar, TheBoxFollowsTheEditorsZoomLevel)
{
    struct LEVEL_CASE {
        int32_t level;
        const char *shown;
    };
    // A level n of zero or more shows n + 1 times 100%, so 3 is 400%; a negative one shows 100%
    // divided by 1 - n, so -3 is 25%. Levels with no matching entry (2, -2, 16) show the first
    // one, 6.25%. The order matters at the end: 1 sets 200% so that -99, which leaves the box
    // alone, can be told from a level that falls back to 6.25%.
    const LEVEL_CASE cases[] = {
        {0, "100%"}, {1, "200%"},   {3, "400%"},  {7, "800%"}, {15, "1600%"}, {-1, "50%"}, {-3, "25%"},
        {-7, "12.5%"}, {-15, "6.25%"}, {2, "6.25%"}, {-2, "6.25%"}, {16, "6.25%"}, {1, "200%"}, {-99, "200%"},
    };
    for (const LEVEL_CASE &c : cases) {
        bar.SyncZoomCombo(c.level);
        EXPECT_EQ(box()->currentText().toStdString(), c.shown) << c.level;
    }
    // Following the editor must not echo back as a zoom command.
    EXPECT_TRUE(link.calls.empty());
}

TEST_F(MainToolBar, DockedDownASideTheBoxGivesWayToAButtonAndComesBackAcross)
{
    // Taken before any docking, so that each return to the top can be compared with the first
    // layout.
    const CRect across = boxPlace();
    for (UINT side : {UINT(AFX_IDW_DOCKBAR_LEFT), UINT(AFX_IDW_DOCKBAR_RIGHT)}) {
        frame->DockControlBar(&bar, side);
        settle();
        EXPECT_TRUE(bar.IsComboHidden());
        EXPECT_FALSE(box()->isVisible());
        UINT id = 0, style = 0;
        int image = 0;
        bar.GetButtonInfo(CMainToolBar::ZOOM_SLOT, id, style, image);
        // The slot keeps its command id but loses the separator bit, so it becomes a button that
        // can be clicked.
        EXPECT_EQ(id, UINT(ID_ZOOM_RATIO));
        EXPECT_EQ(style & TBBS_SEPARATOR, 0u);
        EXPECT_EQ(image, 4);
        // Measuring across does not bring the box back.
        const CSize wide = bar.CalcDynamicLayout(-1, LM_HORZ | LM_HORZDOCK);
        EXPECT_GE(wide.cx, 70);
        EXPECT_TRUE(bar.IsComboHidden());
        EXPECT_FALSE(box()->isVisible());

        frame->DockControlBar(&bar, AFX_IDW_DOCKBAR_TOP);
        settle();
        EXPECT_FALSE(bar.IsComboHidden());
        EXPECT_TRUE(box()->isVisible());
        EXPECT_EQ(boxPlace().left, slotRect().left);
        EXPECT_EQ(boxPlace().top, slotRect().top);
        // Compares the whole rectangle, so a change of size on the way down a side and back would
        // show too.
        EXPECT_EQ(boxPlace(), across);
    }
    // Measuring down a side leaves the box where it is.
    const CSize tall = bar.CalcDynamicLayout(-1, LM_VERTDOCK);
    EXPECT_GT(tall.cy, tall.cx);
    EXPECT_FALSE(bar.IsComboHidden());
    EXPECT_TRUE(box()->isVisible());
}

TEST_F(MainToolBar, TheBoxIsEnabledWhileTheActiveFrameIsVisible)
{
    struct ENABLE_CASE {
        bool mainWindow, frameVisible;
        bool enabledBefore, enabled;
    };
    // With a main window the box starts in the opposite state, so the update has to change it.
    // Without one it must stay as it was, so enabled stays enabled although the frame is hidden,
    // and disabled stays disabled although it is visible.
    const ENABLE_CASE cases[] = {
        {true, false, true, false}, {true, true, false, true}, {false, false, true, true}, {false, true, false, false},
    };
    for (const ENABLE_CASE &c : cases) {
        bar.ZoomCombo().EnableWindow(c.enabledBefore);
        link.mainWindow = c.mainWindow;
        link.frameVisible = c.frameVisible;
        settle();
        EXPECT_EQ(box()->isEnabled(), c.enabled) << c.mainWindow << c.frameVisible;
    }
}

TEST_F(MainToolBar, ADoubleClickOnMagnifyReturnsTheViewTo100Percent)
{
    CRect magnify;
    // Measured while the bar is docked at the top; the click points below are valid only for that
    // layout.
    bar.GetItemRect(bar.CommandToIndex(ID_TOOL_MAGNIFY), &magnify);
    CRect rotate;
    bar.GetItemRect(bar.CommandToIndex(ID_TOOL_ROTATE), &rotate);
    ASSERT_GT(magnify.Width(), 0);
    struct CLICK_CASE {
        CPoint at;
        bool view;
        std::vector<std::string> calls;
    };
    // The click zooms only on the magnify button and only with an active view. The rotate button
    // and the missing view give an empty list.
    const CLICK_CASE cases[] = {
        {{magnify.left + 3, magnify.top + 3}, true, {"set 1"}},
        {{rotate.left + 3, rotate.top + 3}, true, {}},
        {{magnify.left + 3, magnify.top + 3}, false, {}},
    };
    for (const CLICK_CASE &c : cases) {
        link.calls.clear();
        link.activeView = c.view;
        // The bar's own handling floats a docked bar and docks a floating
        // one.
        const BOOL floating = bar.IsFloating();
        // The message carries x in the low 16 bits and y in the high 16 bits, so (5, 7) travels as
        // 0x00070005.
        bar.SendMessage(WM_LBUTTONDBLCLK, 0, LPARAM(uint32_t(c.at.x) | (uint32_t(c.at.y) << 16)));
        settle();
        EXPECT_EQ(link.calls, c.calls) << c.at.x;
        // Holds in each case, also when the zoom was set, so the toolbar's own handling must still
        // get the double click.
        EXPECT_NE(bar.IsFloating(), floating);
        // Back to the top, so the next case's point hits the same button again.
        if (bar.IsFloating()) {
            frame->DockControlBar(&bar, AFX_IDW_DOCKBAR_TOP);
            settle();
        }
    }
}

} // namespace
