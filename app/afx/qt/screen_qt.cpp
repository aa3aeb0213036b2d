#include "app/afx/afx_screen.h"

#include <QGuiApplication>
#include <QScreen>

CSize AfxGetMaximizedSize()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return {};
    const QRect area = screen->availableGeometry();
    return {area.width(), area.height()};
}
