// The Qt side of a window: the widget that shows a CWnd and turns Qt's
// events into the window's messages.  Only app/afx/qt/ (and tests) include
// this.
#pragma once

#include "app/afx/afx_wnd.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QImage>
#include <QKeyEvent>
#include <QTimerEvent>
#include <QToolTip>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <string>
#include <memory>
#include <vector>

// Stretches the font to an average character width in pixels (0: the
// face's own).
void afxApplyFontWidth(QFont &font, int width);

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
    // The objects of the controls a template made in this window, until
    // the window goes.
    std::vector<std::unique_ptr<CWnd>> templateControls;
    bool destroying = false;  // WM_DESTROY sent, the widget going
};

// Sends WM_DESTROY to the widget's window and every window below it.
void sendDestroyMessages(QWidget *root);

// Runs a modal window: shows it application-modal and turns a nested loop
// (published in *loopSlot while it runs, for the window's end to quit) until
// ended() holds.  A scripted "dialog" answer presses OK or Cancel through
// press(true/false) once the window shows; an answer the window refuses
// (ended() still false) is logged and ends it through cancel(), as nobody is
// there to mend what the check found.
void runModalLoop(QWidget *widget, const std::string &asked, void **loopSlot, const std::function<bool()> &ended,
                  const std::function<void(bool ok)> &press, const std::function<void()> &cancel);

// Ends the program's event loop with the status (WM_QUIT): at once while
// it runs, else as soon as it starts.
void afxQuitMainLoop(int status);

// The widget that has the keys: the focus, but within the modal window
// while one runs (before the window system has moved the focus into it).
QWidget *afxKeyFocus();

// Windows keys: 'A'..'Z', '0'..'9' or a virtual key code.  The key alone
// cannot tell the keypad's plus and minus from the main keyboard's: the
// event's keypad flag does.
UINT virtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
inline UINT virtualKeyOf(const QKeyEvent *e) { return virtualKeyOf(e->key(), e->modifiers()); }
// A key pressed or released in any window of the program: GetKeyState
// answers for the keys held, wherever they were pressed.
void afxNoteKeyHeld(UINT key, bool held);
// MK_ flags of Qt's modifiers and buttons.
UINT keyFlagsOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);
// The MK_ flags of a key's modifiers, Alt (MK_ALT) among them.
UINT keyModifiersOf(Qt::KeyboardModifiers modifiers);
LPARAM packPoint(int x, int y);
// The scroll code (SB_...) of a Qt slider action; SB_ENDSCROLL for one that
// has none.
UINT scrollCodeOf(int action);

// What every peer widget keeps: the window it shows and its timers.
struct PEER_BASE {
    virtual ~PEER_BASE() = default;
    CWnd *owner = nullptr;
    std::map<int, UINT_PTR> timers;  // Qt's timer id -> the window's
    // The widget's own handling of the message (a control's typing,
    // notifications of its focus); false when it has none.
    virtual bool defaultProc(UINT, WPARAM, LPARAM, LRESULT *) { return false; }
};

// A posted message's event, a timer's WM_TIMER, a resize's WM_SIZE and a
// key's WM_KEYDOWN reach the window first.
template <class BASE>
class PEER_WIDGET : public BASE, public PEER_BASE {
public:
    explicit PEER_WIDGET(CWnd *window, QWidget *parent = nullptr) : BASE(parent) { owner = window; }
    ~PEER_WIDGET() override
    {
        if (owner != nullptr) {
            CWnd *window = owner;
            owner = nullptr;
            window->PeerDestroyed();
        }
    }

protected:
    bool event(QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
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
// The height a control shows for the height it is given: a drop-down
// combo box is given the extent of its open list and shows the height of
// its closed field, whatever that extent.
int afxShownHeight(const QWidget *widget, int asked);
CWnd *windowOfWidget(const QWidget *widget);
// The window of the widget or of the nearest widget above it that has one.
CWnd *windowAtOrAbove(const QWidget *widget);

template <class BASE>
bool PEER_WIDGET<BASE>::event(QEvent *e)
{
    if (owner != nullptr && e->type() == POSTED_MESSAGE_EVENT::type()) {
        auto *posted = static_cast<POSTED_MESSAGE_EVENT *>(e);
        owner->SendMessage(posted->message, posted->wParam, posted->lParam);
        return true;
    }
    if (owner != nullptr && this->isWindow() && (e->type() == QEvent::Show || e->type() == QEvent::Hide)) {
        const bool result = BASE::event(e);
        if (owner != nullptr)
            owner->SendMessage(WM_SHOWWINDOW, e->type() == QEvent::Show ? 1 : 0, 0);
        return result;
    }
    if (owner != nullptr && e->type() == QEvent::ToolTip) {
        if (std::string text = AfxToolTipTextOf(owner); !text.empty()) {
            QToolTip::showText(static_cast<QHelpEvent *>(e)->globalPos(), QString::fromStdString(text), this);
            return true;
        }
    }
    if (owner != nullptr && e->type() == QEvent::Timer) {
        auto it = timers.find(static_cast<QTimerEvent *>(e)->timerId());
        if (it != timers.end()) {
            owner->SendMessage(WM_TIMER, it->second, 0);
            return true;
        }
    }
    return BASE::event(e);
}

template <class BASE>
void PEER_WIDGET<BASE>::resizeEvent(QResizeEvent *e)
{
    BASE::resizeEvent(e);
    if (owner != nullptr) {
        CRect client;
        owner->GetClientRect(&client);
        owner->SendMessage(WM_SIZE, 0, packPoint(client.Width(), client.Height()));
    }
}

template <class BASE>
void PEER_WIDGET<BASE>::keyPressEvent(QKeyEvent *e)
{
    if (owner != nullptr && owner->SendMessage(WM_KEYDOWN, virtualKeyOf(e), 1) == 0)
        return;
    BASE::keyPressEvent(e);
}
