// The Qt side of the standard controls: the widget of each window class and
// how its keys, focus and signals become the control's messages and its
// parent's notifications.  Only app/afx/qt/ includes this.
#pragma once

#include "app/afx/afx_ctrl.h"
#include "app/afx/qt/peer.h"

#include <QApplication>
#include <QPointer>

// A control's widget: keys go to the attached window's map as WM_KEYDOWN
// and WM_CHAR first; the widget acts on a key only when the handler calls
// on to the default handling (or there is no handler).
class CONTROL_PEER_BASE {
public:
    virtual ~CONTROL_PEER_BASE() = default;
    // The key event being dispatched, for the default handling.
    QKeyEvent *pendingKey = nullptr;
    // The parent notification codes of gaining and losing the focus (0:
    // none).
    UINT setFocusCode = 0, killFocusCode = 0;
    // The widget's own key handling, run from the default handling.
    virtual void baseKeyPress(QKeyEvent *e) = 0;
    virtual QWidget *asWidget() = 0;
    virtual CWnd *ownerWindow() const = 0;
    bool controlDefault(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result);
    // Sends WM_KEYDOWN and WM_CHAR for the key to the attached window.
    void dispatchKey(QKeyEvent *e);
    // Without an application object, the windows above the control see a
    // released key first; true when one consumed it.
    bool translateKeyUp(QKeyEvent *e);
    // The control's up and down keys stepping an up-down (UDS_ARROWKEYS).
    QPointer<QWidget> arrowSpin;
    // An edit's limit on typing (0: none); the program's text may be longer.
    int typingLimit = 0;
};

template <class BASE>
class CONTROL_PEER : public PEER_WIDGET<BASE>, public CONTROL_PEER_BASE {
public:
    explicit CONTROL_PEER(CWnd *window, QWidget *parent) : PEER_WIDGET<BASE>(window, parent) {}
    void baseKeyPress(QKeyEvent *e) override { BASE::keyPressEvent(e); }
    QWidget *asWidget() override { return this; }
    CWnd *ownerWindow() const override { return this->owner; }
    bool defaultProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result) override
    {
        return controlDefault(message, wParam, lParam, result);
    }

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        if (PEER_WIDGET<BASE>::owner == nullptr) {
            BASE::keyPressEvent(e);
            return;
        }
        dispatchKey(e);
    }
    // WM_KEYUP reaches the window; the widget sees the release as well.
    // A held key repeats as presses only, as the windows expect.
    void keyReleaseEvent(QKeyEvent *e) override
    {
        if (translateKeyUp(e))
            return;
        if (CWnd *w = PEER_WIDGET<BASE>::owner; w != nullptr && !e->isAutoRepeat()) {
            QPointer<QWidget> alive(this);
            w->SendMessage(WM_KEYUP, virtualKeyOf(e), 1);
            if (alive.isNull())
                return;
        }
        BASE::keyReleaseEvent(e);
    }
};

// Sends the notification to the control's parent: WM_COMMAND with the code
// and the control.
void notifyParent(CWnd *control, UINT code);
// Sends a WM_NOTIFY with the header filled in; the parent's result.
LRESULT notifyParent(CWnd *control, NMHDR *header, UINT code);
// Makes the widget of a window class for the window; null for an unknown
// class (a plain window is made then).
QWidget *makeControlWidget(CWnd *window, const char *className, const char *text, DWORD style,
                           QWidget *parent);
// The object a dialog template's control of the class gets.
CWnd *makeControlObject(const char *className);
// Ties an up-down to its buddy (moves it beside an aligned buddy).
void attachSpinBuddy(QWidget *spin, CWnd *buddy);
// A control's text (an edit's, a button's caption, ...); false for a
// widget that is no control, whose text is its window title.
bool setControlText(QWidget *widget, const QString &text);
bool controlText(const QWidget *widget, QString *text);
// Starts reporting focus changes as WM_SETFOCUS / WM_KILLFOCUS.
void watchFocusChanges();
