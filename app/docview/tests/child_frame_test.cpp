// The picture window's frame: its smallest size, its close rules, Cancel,
// full screen and the Show Ruler command through the frame's keys.
#include "app/docview/tests/doc_fixture.h"

#include "app/afx/afx_bars.h"
// After the session's headers: Qt's keywords are macros.
#include "app/afx/qt/peer.h"

#include <QTest>

namespace {

using ChildFrames = DocFixture;

// A rectangle less than 105 wide or 38 high is brought up to that size by moving the edge being
// dragged, while its opposite stays. Dragging the left edge of 200..300, which is 100 wide, moves
// left to 195; dragging the right edge moves right to 305. The bottom-left row of 100 x 30 is
// corrected both ways at once, to 195 and 138. Widths of 105 and 106 and a height of 39 come back
// unchanged.
TEST(ChildFrameSizing, ADraggedBorderStopsAtTheSmallestSizeWithTheOtherEdgeFixed)
{
    struct CASE {
        UINT side;
        CRect proposed, expected;
    } cases[] = {
        {WMSZ_LEFT, {200, 50, 300, 250}, {195, 50, 300, 250}},
        {WMSZ_TOPLEFT, {200, 50, 300, 250}, {195, 50, 300, 250}},
        {WMSZ_BOTTOMLEFT, {200, 50, 300, 250}, {195, 50, 300, 250}},
        {WMSZ_RIGHT, {200, 50, 300, 250}, {200, 50, 305, 250}},
        {WMSZ_TOPRIGHT, {200, 50, 300, 250}, {200, 50, 305, 250}},
        {WMSZ_BOTTOMRIGHT, {200, 50, 300, 250}, {200, 50, 305, 250}},
        {WMSZ_LEFT, {200, 50, 306, 250}, {200, 50, 306, 250}},
        {WMSZ_LEFT, {200, 50, 305, 250}, {200, 50, 305, 250}},
        {WMSZ_TOP, {10, 100, 300, 130}, {10, 92, 300, 130}},
        {WMSZ_TOPRIGHT, {10, 100, 300, 130}, {10, 92, 300, 130}},
        {WMSZ_BOTTOM, {10, 100, 300, 130}, {10, 100, 300, 138}},
        {WMSZ_BOTTOMLEFT, {10, 100, 300, 130}, {10, 100, 300, 138}},
        {WMSZ_BOTTOMLEFT, {200, 100, 300, 130}, {195, 100, 300, 138}},
        {WMSZ_TOP, {10, 100, 300, 139}, {10, 100, 300, 139}},
    };
    for (const CASE &c : cases) {
        // LimitSizing changes the rectangle it is given, so it gets a copy and the failure text
        // can still print the proposed size.
        CRect rect = c.proposed;
        CChildFrame::LimitSizing(c.side, &rect);
        EXPECT_EQ(rect, c.expected) << "side " << c.side << " " << c.proposed.Width() << "x" << c.proposed.Height();
    }
}

// The steps build on one another with the same window: it is hidden by the close box, shown again
// beside a second window, and at the end destroyed by Cancel.
TEST_F(ChildFrames, SizingMessagesCloseRulesAndCancel)
{
    ASSERT_NE(newNativeDocument(), nullptr);
    auto *child = dynamic_cast<CChildFrame *>(frame->MDIGetActive());
    ASSERT_NE(child, nullptr);

    // The drag reaches the frame as its window message.
    CRect dragged{200, 50, 300, 250};
    // The message carries the rectangle's address, so the frame's correction lands in dragged
    // itself: 100 wide becomes 105 by moving left to 195.
    child->SendMessage(WM_SIZING_MESSAGE, WMSZ_LEFT, reinterpret_cast<LPARAM>(&dragged));
    EXPECT_EQ(dragged, (CRect{195, 50, 300, 250}));

    // The close box outside animation mode: nothing.
    child->SendMessage(WM_CLOSE);
    // Runs the deletions that Qt has put off, so that a close which did destroy the frame would
    // show in the checks below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(frame->MDIChildren().size(), 1u);
    EXPECT_TRUE(child->IsWindowVisible());
    EXPECT_EQ(host.backToWorking, 0);

    // In animation mode: back to the working version, hidden, alive.
    host.animation = TRUE;
    child->SendMessage(WM_CLOSE);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(frame->MDIChildren().size(), 1u);
    EXPECT_FALSE(child->IsWindowVisible());
    EXPECT_EQ(host.backToWorking, 1);
    EXPECT_FALSE(host.opListEnabled);
    EXPECT_FALSE(CChildFrame::s_bClosingAllowed);

    // File Close through the menu's routing closes it too, asking nothing.
    host.animation = FALSE;
    child->ShowWindow(SW_SHOW);
    ASSERT_NE(newNativeDocument(), nullptr);
    ASSERT_EQ(frame->MDIChildren().size(), 2u);
    messages.shown.clear();
    CCmdUI closeItem;
    closeItem.m_nID = ID_FILE_CLOSE;
    closeItem.DoUpdate(frame, TRUE);
    EXPECT_TRUE(closeItem.enabled);
    frame->SendMessage(WM_COMMAND, ID_FILE_CLOSE);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(frame->MDIChildren().size(), 1u);
    // The second window was the active one and took the command. The first must be the one left,
    // since Cancel is sent to it next.
    EXPECT_EQ(frame->MDIChildren().front(), child);
    EXPECT_TRUE(messages.shown.empty());
    // Animation mode again, in which WM_CLOSE merely hid the window: Cancel must destroy it all
    // the same.
    host.animation = TRUE;

    // Cancel really closes it.
    child->SendMessage(WM_COMMAND, IDCANCEL);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame->MDIChildren().empty());
    EXPECT_EQ(documentCount(), 0u);
    EXPECT_FALSE(CChildFrame::s_bClosingAllowed);
}

TEST_F(ChildFrames, FullScreenTwiceGivesBackCaptionSystemMenuAndBoxes)
{
    ASSERT_NE(newNativeDocument(), nullptr);
    auto *child = dynamic_cast<CChildFrame *>(frame->MDIGetActive());
    ASSERT_NE(child, nullptr);
    const DWORD boxes = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    // Three starts: no style bits, a caption without the boxes, and all of them. Leaving full
    // screen sets the four bits of boxes whatever was there before, so a start at 0 also ends with
    // caption, system menu and both boxes.
    for (DWORD before : {DWORD(0), DWORD(WS_CAPTION | WS_VSCROLL), DWORD(boxes | WS_HSCROLL)}) {
        child->ModifyStyle(~DWORD(0), before);
        child->ToggleFullScreen();
        EXPECT_TRUE(child->IsFullScreen());
        EXPECT_EQ(child->GetStyle() & (WS_CAPTION | WS_VSCROLL | WS_HSCROLL), 0u);
        child->ToggleFullScreen();
        EXPECT_FALSE(child->IsFullScreen());
        EXPECT_EQ(child->GetStyle() & boxes, boxes) << before;
    }
}

TEST_F(ChildFrames, CtrlRTogglesBothRulersAndTheCheckFollows)
{
    ASSERT_NE(newNativeDocument(), nullptr);
    auto *child = dynamic_cast<CChildFrame *>(frame->MDIGetActive());
    ASSERT_NE(child, nullptr);
    QApplication::processEvents();
    CControlBar *vertical = child->GetControlBar(ID_RULER_BAR_VERT);
    CControlBar *horizontal = child->GetControlBar(ID_RULER_BAR_HORZ);
    ASSERT_NE(vertical, nullptr);
    ASSERT_NE(horizontal, nullptr);
    // The view hides them when it first shows.
    EXPECT_FALSE(vertical->IsVisible());
    EXPECT_FALSE(horizontal->IsVisible());
    // The rulers start hidden, so the first press must show them.
    for (bool shown : {true, false, true}) {
        // keyClick needs a widget: the one with the focus, or the main frame's own when nothing
        // has it.
        QWidget *target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget()
                                                                  : frame->Peer()->widget.data();
        QTest::keyClick(target, Qt::Key_R, Qt::ControlModifier);
        QApplication::processEvents();
        EXPECT_EQ(bool(vertical->IsVisible()), shown);
        EXPECT_EQ(bool(horizontal->IsVisible()), shown);
        CCmdUI state;
        state.m_nID = ID_VIEW_SHOW_RULER;
        state.DoUpdate(frame, TRUE);
        EXPECT_TRUE(state.enabled);
        EXPECT_EQ(state.checked != 0, shown);
    }
}

} // namespace
