// The magnify tool's rectangle in the running engine: the picture zooms in
// as far as the main window's client area holds the rectangle, not only as
// far as the picture's own window does.
#include "app/afx/qt/peer.h"
#include "app/docview/tessaly_view.h"
#include "app/shell/tests/shell_fixture.h"
#include "editor/display/canvas.h"
#include "editor/op_prototypes.h"
#include "editor/session.h"
#include "editor/tool_switcher.h"

#include <QApplication>
#include <QMouseEvent>

namespace {

class ShellMagnifyRectangle : public ProgramFixture {
protected:
    static void mouse(CTessalyView *view, QEvent::Type type, CPoint p, Qt::MouseButtons held)
    {
        QWidget *client = view->Peer()->client();
        const QPointF local(p.x, p.y);
        QMouseEvent e(type, local, client->mapToGlobal(local), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      held, Qt::NoModifier);
        QApplication::sendEvent(client, &e);
    }
    // The client point of a picture pixel of the view (at 100 %).
    static CPoint clientOf(CTessalyView *view, int x, int y)
    {
        const CPoint offset = view->GetCentringOffsets(), scroll = view->GetDeviceScrollPosition();
        return CPoint{x + offset.x - scroll.x, y + offset.y - scroll.y};
    }
};

TEST_F(ShellMagnifyRectangle, TheRectangleGrowsToWhatTheMainWindowHolds)
{
    frame()->ShowWindow(SW_SHOW);
    frame()->MoveWindow(CRect{0, 0, 1100, 900});
    newPictureThroughTheDialog(*app);
    QCoreApplication::sendPostedEvents(nullptr, 0);
    CFrameWnd *active = frame()->GetActiveFrame();
    auto *view = active != nullptr ? dynamic_cast<CTessalyView *>(active->GetActiveView()) : nullptr;
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->Canvas(), nullptr);
    view->GetParentFrame()->MoveWindow(CRect{0, 0, 360, 300});
    QApplication::processEvents();
    view->SetZoom(1);
    ASSERT_EQ(view->Canvas()->viewZoomLevel(), 0);
    // A 50 x 40 rectangle: 16 times is 800 x 640, which the main window
    // holds and the picture's window (less than 400 wide) does not hold
    // even at 8 times.
    CRect mainClient, viewClient;
    frame()->GetClientRect(&mainClient);
    view->GetClientRect(&viewClient);
    ASSERT_GE(mainClient.Width(), 800);
    ASSERT_GE(mainClient.Height(), 640);
    ASSERT_LT(viewClient.Width(), 400);
    SESSION::current()->viewToolSwitcher()->setCurrentOp(OP_PROTOTYPES::viewOp(PROTO_ZOOM_IN));
    const CPoint from = clientOf(view, 10, 10), to = clientOf(view, 59, 49);
    mouse(view, QEvent::MouseMove, from, Qt::NoButton);
    mouse(view, QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int i = 1; i <= 5; ++i)
        mouse(view, QEvent::MouseMove, CPoint{from.x + (to.x - from.x) * i / 5, from.y + (to.y - from.y) * i / 5},
              Qt::LeftButton);
    mouse(view, QEvent::MouseButtonRelease, to, Qt::NoButton);
    QApplication::processEvents();
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(view->Canvas()->viewZoomLevel(), 15);
    SESSION::current()->viewToolSwitcher()->setCurrentOp(nullptr);
}

} // namespace
