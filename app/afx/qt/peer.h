// The Qt side of a window: the widget that shows a CWnd and turns Qt's
// events into the window's messages.  Only app/afx/qt/ (and tests) include
// this.
#pragma once

#include "app/afx/afx_wnd.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QImage>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>

struct WND_PEER {
    QPointer<QWidget> widget;
    QAbstractScrollArea *scrollArea = nullptr;  // views
    QMdiArea *mdiArea = nullptr;                // MDI frames
    QMdiSubWindow *subWindow = nullptr;         // MDI children
    // The client area: the viewport of a view, the central widget of a
    // frame, the widget itself otherwise.
    QWidget *client() const;
    // The image a paint draws into before it is shown; kept for tests.
    QImage lastPaint;
};

// A message posted to a window, delivered by the event loop.
class POSTED_MESSAGE_EVENT : public QEvent {
public:
    static QEvent::Type type();
    POSTED_MESSAGE_EVENT(UINT message, WPARAM wParam, LPARAM lParam)
        : QEvent(type()), message(message), wParam(wParam), lParam(lParam) {}
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// The window a widget shows; null for widgets of no window.
CWnd *windowOfWidget(const QWidget *widget);
// Windows keys: 'A'..'Z', '0'..'9' or a virtual key code.
UINT virtualKeyOf(int qtKey);
// MK_ flags of Qt's modifiers and buttons.
UINT keyFlagsOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);
