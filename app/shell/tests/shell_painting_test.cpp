// Painting as the user does it in the program: a tool's letter typed in the
// picture view chooses the tool, a drag with the left button paints, and
// Ctrl+Z takes the stroke back.
#include "app/docview/tessaly_view.h"
#include "app/shell/app_objects.h"
#include "app/shell/shell_effect_dialog_host.h"
#include "app/shell/tests/shell_fixture.h"
#include "editor/session.h"
#include "editor/tool_switcher.h"
#include "picture/op_bases/bred_op.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>

#include <memory>
#include <string>

namespace {

// Drives a stroke with real key and mouse events on the view's client widget, and judges it by the
// colour the program reports at one picture point. The fixture opens a white 60 by 40 bitmap, so
// that point reads 0xFFFFFF until something is painted over it. Aiming the drag and reading the
// colour back share one conversion from picture to client points. The test reads the point before
// the drag, after it and after the undo.
class Painting : public ShellFixture {
protected:
    void SetUp() override
    {
        // Made before the base set-up and released only after the base tear-down, so they exist
        // for as long as anything the base fixture builds.
        objects = std::make_unique<APP_OBJECTS>();
        ShellFixture::SetUp();
    }
    void TearDown() override
    {
        ShellFixture::TearDown();
        objects.reset();
    }
    CTessalyView *openWhite()
    {
        QImage image(60, 40, QImage::Format_RGB32);
        image.fill(qRgb(255, 255, 255));
        const std::string path = userDataFolder() + "white.bmp";
        EXPECT_TRUE(image.save(QString::fromStdString(path), "BMP"));
        app->ShowMainWindow(TRUE);
        if (app->OpenDocumentFile(path.c_str()) == nullptr)
            return nullptr;
        QApplication::processEvents();
        return app->ActiveTessalyView();
    }
    static QPoint clientPointOf(CTessalyView *view, int x, int y)
    {
        const CPoint offset = view->GetCentringOffsets(), scroll = view->GetDeviceScrollPosition();
        // No zoom enters the sum, so it holds only at 1:1. With a centring offset of 100 and no
        // scroll, picture x 8 is client x 108.
        return {x + offset.x - scroll.x, y + offset.y - scroll.y};
    }
    static uint32_t shown(CTessalyView *view, int x, int y)
    {
        const QPoint at = clientPointOf(view, x, y);
        uint32_t rgb = 0;
        EXPECT_TRUE(SHELL_EFFECT_DIALOG_HOST::ColorAtClientPoint(view, CPoint{at.x(), at.y()}, &rgb));
        return rgb;
    }
    static void drag(CTessalyView *view, QPoint from, QPoint to)
    {
        QWidget *client = view->Peer()->client();
        QTest::mousePress(client, Qt::LeftButton, Qt::NoModifier, from);
        for (int i = 1; i <= 10; ++i) {
            // Multiplying before dividing lets the tenth step land exactly on the end point, with
            // no rounding error carried along.
            const QPoint at = from + (to - from) * i / 10;
            // The move names no button as its cause but lists the left one as held, which tells a
            // drag from a hover.
            QMouseEvent move(QEvent::MouseMove, QPointF(at), client->mapToGlobal(QPointF(at)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(client, &move);
        }
        QTest::mouseRelease(client, Qt::LeftButton, Qt::NoModifier, to);
        QApplication::processEvents();
    }
    std::unique_ptr<APP_OBJECTS> objects;
};

TEST_F(Painting, ALetterChoosesTheBrushADragPaintsAndCtrlZTakesItBack)
{
    CTessalyView *view = openWhite();
    ASSERT_NE(view, nullptr);
    QWidget *client = view->Peer()->client();
    client->setFocus();
    QTest::keyClick(client, Qt::Key_B);
    QCoreApplication::sendPostedEvents(nullptr, 0);
    QApplication::processEvents();
    TOOL_SWITCHER *switcher = SESSION::current()->viewToolSwitcher();
    ASSERT_NE(switcher->viewCurrentOp(), nullptr);
    EXPECT_EQ(switcher->viewCurrentOp(), TOOL_SWITCHER::viewToolPrototype(PROTO_PAINT_TOOL));
    EXPECT_EQ(shown(view, 30, 20), 0xFFFFFFu);
    // The drag follows row 20, and its fifth step is 8 + 44 * 5 / 10 = 30, the very point that is
    // read.
    drag(view, clientPointOf(view, 8, 20), clientPointOf(view, 52, 20));
    EXPECT_NE(shown(view, 30, 20), 0xFFFFFFu) << "the stroke shows";
    QTest::keyClick(client, Qt::Key_Z, Qt::ControlModifier);
    QCoreApplication::sendPostedEvents(nullptr, 0);
    QApplication::processEvents();
    EXPECT_EQ(shown(view, 30, 20), 0xFFFFFFu) << "undone";
}

} // namespace
