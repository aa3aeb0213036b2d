/*
 * Delivers made-up mouse events to the widget behind a window, grabs that widget's pixels, and
 * keeps a session open for the length of one test. A drag is a press, its moves and a release sent
 * one by one, and the event loop runs once after the release. The session lives inside the base
 * fixture's folder, so it is built after that folder exists and destroyed before it goes.
 */
#include "app/lens_dialogs/tests/lens_dialogs_fixture.h"

#include "app/panels/colors/color_drawing.h"
#include "foundation/error_slots.h"
#include "picture/libraries/picture_directory.h"
#include "picture/picture/picture.h"
#include "pixels/color.h"

#include <QApplication>
#include <QMouseEvent>

namespace lens_dialogs_test {

void mouseOn(const CWnd *window, QEvent::Type type, CPoint at)
{
    QWidget *widget = panels_test::widgetOf(window);
    const QPointF local(at.x, at.y);
    // Qt names no causing button for a move, though the held set still has the left one; a release
    // names the left button with the held set already empty.
    const Qt::MouseButton which = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, widget->mapToGlobal(local), which, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void drag(const CWnd *window, CPoint from, std::initializer_list<CPoint> through)
{
    mouseOn(window, QEvent::MouseButtonPress, from);
    // An empty path releases at the starting point, which makes a plain click.
    CPoint last = from;
    for (CPoint p : through) {
        mouseOn(window, QEvent::MouseMove, p);
        last = p;
    }
    mouseOn(window, QEvent::MouseButtonRelease, last);
    process();
}

QImage shownBy(const CWnd *window)
{
    // The fixed format makes every pixel read as 0xffRRGGBB, whatever the grab returned.
    return panels_test::widgetOf(window)->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

void LensDialogFixture::SetUp()
{
    SessionFoldersTest::SetUp();
    // The folders are set before the session is constructed.
    SESSION::setScratchFolder(dir.path().c_str());
    SESSION::setLibraryFolder(dir.path().c_str());
    AfxScriptEnable(true);
    AfxScriptReset();
    session = std::make_unique<SESSION>();
}

void LensDialogFixture::TearDown()
{
    session.reset();
    AfxScriptReset();
    SessionFoldersTest::TearDown();
}

PICTURE *LensDialogFixture::makePicture(const char *name, uint32_t width, uint32_t height, uint8_t red,
                                        uint8_t green, uint8_t blue)
{
    PICTURE_DIRECTORY *folder = nullptr;
    session->viewCurrentPicDir(&folder);
    std::unique_ptr<RGB_COLOR> color = color_drawing::newRgbColor();
    // Bytes become fractions of one: 255 gives 1.0 and 51 gives 0.2.
    color->setRGB(float(red) / 255.0f, float(green) / 255.0f, float(blue) / 255.0f);
    PICTURE *picture = nullptr;
    if (folder != nullptr)
        folder->createPicture(name, width, height, 72, color.get(), &picture, OTYPE_RGBA);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_NE(picture, nullptr);
    return picture;
}

} // namespace lens_dialogs_test
