/*
 * Answers screen queries by asking Qt afresh on each call, crossing between windows and their peer
 * widgets and keeping no state.
 */
#include "app/afx/afx_screen.h"

#include "app/afx/qt/peer.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

CSize AfxGetMaximizedSize()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return {};
    // Leaves out what the desktop reserves, such as a taskbar.
    const QRect area = screen->availableGeometry();
    return {area.width(), area.height()};
}

CWnd *AfxWindowFromPoint(CPoint screenPoint)
{
    QWidget *widget = QApplication::widgetAt(QPoint(screenPoint.x, screenPoint.y));
    // The hit may be an inner widget with no window of its own, such as a viewport, hence the
    // climb.
    return widget != nullptr ? windowAtOrAbove(widget) : nullptr;
}

COLORREF AfxGetWindowPixel(const CWnd *pWnd, CPoint clientPoint)
{
    if (pWnd == nullptr || pWnd->Peer() == nullptr || pWnd->Peer()->widget == nullptr)
        return CLR_INVALID;
    QWidget *client = pWnd->Peer()->client();
    if (client == nullptr || !client->rect().contains(QPoint(clientPoint.x, clientPoint.y)))
        return CLR_INVALID;
    // Renders the widget anew, so windows covering it on screen don't affect the colour.
    const QImage image = client->grab(QRect(clientPoint.x, clientPoint.y, 1, 1)).toImage();
    if (image.isNull())
        return CLR_INVALID;
    const QRgb pixel = image.pixel(0, 0);
    return RGB(qRed(pixel), qGreen(pixel), qBlue(pixel));
}
