/*
 * Checks the caption band that CCaptionStatic draws on a frame: the size of its small button, what
 * a click on the button does to the frame, and how dragging the band moves an MDI child. The band
 * is created as a child of the frame and then told about it with SetFrame. Its button exists only
 * after a first paint, so the tests paint before they ask for it. The drag test builds its own
 * main window and child and sends the mouse events itself, in screen positions.
 */
#include "app/afx/afx_mouse.h"
#include "app/afx/qt/peer.h"
#include "app/controls/caption_static.h"
#include "app/res/resource_ids.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

namespace {

// A floating frame that records the cancel it is sent.
class FLOATING_FRAME : public CWnd {
public:
    int cancels = 0;

protected:
    // Only counts and leaves the window alone, so a cancelled frame stays visible and can be told
    // from a hidden one.
    void OnCancelCommand() { ++cancels; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(FLOATING_FRAME, CWnd)
    ON_COMMAND(IDCANCEL, OnCancelCommand)
END_MESSAGE_MAP()

class CaptionBand : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(frame.Create(nullptr, CRect{100, 100, 400, 300}, 0));
        frame.Peer()->widget->show();
        ASSERT_TRUE(band.Create("Locator", WS_VISIBLE, CRect{0, 0, 300, 10}, &frame));
        band.SetFrame(&frame);
        QApplication::processEvents();
    }
    // The band is destroyed before the frame that is its parent.
    void TearDown() override
    {
        band.DestroyWindow();
        frame.DestroyWindow();
        QApplication::processEvents();
    }
    // Paints the band once, which makes its button.
    void paint() { band.Peer()->widget->grab(); }

    FLOATING_FRAME frame;
    CCaptionStatic band;
};

TEST_F(CaptionBand, TheButtonFitsTheBand)
{
    struct CASE {
        int height;
        int buttonHeight;
    };
    // Below 8 pixels the button is as high as the band; above, 8 high in
    // its middle.
    const CASE cases[] = {{6, 6}, {7, 7}, {8, 8}, {10, 8}, {20, 8}, {21, 9}};
    for (const CASE &c : cases) {
        // One band goes through all the heights, so its existing button has to be fitted again;
        // the size is read only after the paint.
        band.SetHeight(c.height);
        paint();
        ASSERT_NE(band.Button(), nullptr);
        CRect bandRect, button;
        band.GetClientRect(&bandRect);
        EXPECT_EQ(bandRect, (CRect{0, 0, 300, c.height})) << "the frame's width, the band's height";
        band.Button()->GetClientRect(&button);
        EXPECT_EQ(button.Height(), c.buttonHeight) << c.height;
        // The width follows the band and not the button: a band of 20 has a button 22 wide but
        // only 8 high.
        EXPECT_EQ(button.Width(), c.height + 2) << c.height;
        EXPECT_EQ(band.Button()->GetWindowText(), "=");
    }
}

TEST_F(CaptionBand, TheButtonHidesOrCancelsByTheCloseAction)
{
    band.SetHeight(12);
    paint();
    ASSERT_NE(band.Button(), nullptr);
    QWidget *button = band.Button()->Peer()->widget;
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(frame.IsWindowVisible());
    EXPECT_TRUE(frame.IsWindow()) << "hidden, not destroyed";
    EXPECT_EQ(frame.cancels, 0);

    // The first click has hidden the frame, so it is shown again before the other close action is
    // tried on the same button.
    frame.Peer()->widget->show();
    band.SetCloseAction(1);
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(frame.cancels, 1);
    EXPECT_TRUE(frame.IsWindowVisible());
}

// A drag on a band in an MDI child frame moves the child inside the main
// window's client area by the pointer's movement.
TEST(CaptionBandInMdiChild, DragMovesTheChildInClientCoordinates)
{
    auto *main = new CMDIFrameWnd;
    ASSERT_TRUE(main->LoadFrame(IDR_MAINFRAME));
    main->MoveWindow({200, 150, 900, 650});
    main->ShowWindow(SW_SHOW);
    auto *child = new CMDIChildWnd;
    ASSERT_TRUE(child->CreateChild(main));
    child->ShowWindow(SW_SHOW);
    child->MoveWindow({10, 10, 310, 210});
    CCaptionStatic band;
    ASSERT_TRUE(band.Create("Preview", WS_VISIBLE, CRect{0, 0, 200, 12}, child));
    band.SetFrame(child);
    QApplication::processEvents();
    const CRect before = AfxGetPlacement(child);

    QWidget *widget = band.Peer()->widget;
    QPoint global = widget->mapToGlobal(QPoint(5, 5));
    auto send = [&](QEvent::Type type, QPoint to) {
        // The lambda keeps the last position, so the offsets below add up: (10, 5) and then (20,
        // 15) make the (30, 20) expected at the end.
        global = to;
        // Worked out anew for each event, because the band moves along with the child and the same
        // screen point then has another local position.
        const QPointF local = widget->mapFromGlobal(QPointF(global));
        // A move names no button of its own but reports the left one as held; the release names
        // the left one and reports none held.
        QMouseEvent event(type, local, QPointF(global), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    };
    send(QEvent::MouseButtonPress, global);
    send(QEvent::MouseMove, global + QPoint(10, 5));
    send(QEvent::MouseMove, global + QPoint(20, 15));
    send(QEvent::MouseButtonRelease, global);
    QApplication::processEvents();
    const CRect after = AfxGetPlacement(child);
    EXPECT_EQ(after.left - before.left, 30);
    EXPECT_EQ(after.top - before.top, 20);
    EXPECT_EQ(after.Size(), before.Size());
    // The child starts near x = 10 and moves by 30, while the main window was placed at x = 200;
    // adding that offset would push the child past the limit.
    EXPECT_LT(after.left, 200) << "not moved by the main window's screen position";

    band.DestroyWindow();
    delete main->Peer()->widget.data();
    QApplication::processEvents();
}

} // namespace
