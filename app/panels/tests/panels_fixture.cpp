/*
 * Creates the host dialog, sends it synthetic left-button input and reads back painted pixels for
 * the panel tests. SetUp turns scripted answers on before it creates and shows the host, then
 * starts a repeating timer that fails a test left waiting on a modal window. TearDown destroys the
 * host and stops that timer.
 */
#include "app/panels/tests/panels_fixture.h"

#include <QPointer>

namespace panels_test {

namespace {

const DLG_ITEM_TEMPLATE hostItems[] = {
    {WC_STATIC, IDC_PATCH, "", SS_LEFT, 10, 10, 20, 12},
    {WC_STATIC, IDC_SWATCH, "", SS_NOTIFY, 40, 10, 20, 12},
    {WC_STATIC, IDC_SECOND_SWATCH, "", SS_NOTIFY, 70, 10, 20, 12},
    {WC_EDIT, IDC_HOST_EDIT, "", ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER, 10, 40, 40, 12},
    {WC_BUTTON, 1, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 100, 80, 40, 14},
};

const DLG_TEMPLATE hostDialog = {9101, "Host", WS_POPUP | WS_CAPTION, 0, 0, 160, 100, "Tahoma", 8, hostItems,
                                 sizeof hostItems / sizeof hostItems[0]};

} // namespace

const DLG_TEMPLATE *hostTemplate() { return &hostDialog; }

void mouse(const CWnd *window, QEvent::Type type, CPoint at)
{
    QWidget *widget = widgetOf(window);
    // Qt takes the button that caused an event apart from those still held. A move is caused by
    // none but keeps left held, so it reads as a drag; a release names left and holds none.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    const QPointF local(at.x, at.y);
    QMouseEvent event(type, local, widget->mapToGlobal(local), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void click(const CWnd *window, CPoint at)
{
    mouse(window, QEvent::MouseButtonPress, at);
    mouse(window, QEvent::MouseButtonRelease, at);
    process();
}

QImage grab(const CWnd *window) { return widgetOf(window)->grab().toImage().convertToFormat(QImage::Format_RGB32); }

uint32_t rgbAt(const QImage &image, int x, int y) { return image.pixel(x, y) & 0xFFFFFFu; }

void HostFixture::SetUp()
{
    AfxScriptReset();
    AfxScriptEnable(true);
    ASSERT_TRUE(host.CreateIndirect(hostTemplate(), nullptr));
    widgetOf(&host)->show();
    process();
    // A modal window still up after several ticks waits for a person: it
    // fails the test and is closed.  One seen at a single tick is only
    // between its steps (slow under a loaded sanitizer build).
    modalWatch.setInterval(1000);
    // The first sight of a modal widget sets ticks to 0, and four more ticks with the same one
    // make the failure. QPointer turns null when its widget is deleted, so a later dialog at the
    // same address starts a new count.
    QObject::connect(&modalWatch, &QTimer::timeout, [seen = QPointer<QWidget>(), ticks = 0]() mutable {
        QWidget *modal = QApplication::activeModalWidget();
        ticks = modal != nullptr && modal == seen ? ticks + 1 : 0;
        seen = modal;
        if (modal != nullptr && ticks >= 4) {
            ADD_FAILURE() << "a modal dialog waited for an answer";
            modal->close();
            ticks = 0;
        }
    });
    modalWatch.start();
}

void HostFixture::TearDown()
{
    host.DestroyWindow();
    process();
    AfxScriptReset();
    AfxScriptEnable(false);
    modalWatch.stop();
}

} // namespace panels_test
