#include "app/afx/afx_pump.h"

#include "app/afx/afx_wnd.h"
#include "app/afx/qt/peer.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <memory>
#include <utility>
#include <vector>

namespace {

bool pumping = false;

// Holds back user input whose receiver is not inside the window: the
// window system would leave it queued for the busy loop, so it is handed
// on once the pump ends, in its order.  Mouse moves are stale by then and
// go; shortcut overrides are asked again when the key arrives.
class INPUT_GATE : public QObject {
public:
    explicit INPUT_GATE(QWidget *allowed) : allowed(allowed) {}
    bool eventFilter(QObject *object, QEvent *e) override
    {
        switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            if (!heldBack(object))
                return false;
            later.emplace_back(object, e->clone());
            return true;
        case QEvent::MouseMove:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
            return heldBack(object);
        default:
            return false;
        }
    }
    // Posts what was held back to its receivers that still exist.
    void release()
    {
        for (auto &[receiver, event] : later)
            if (!receiver.isNull())
                QCoreApplication::postEvent(receiver.data(), event.release());
        later.clear();
    }

private:
    bool heldBack(QObject *object) const
    {
        // The window system's input reaches the top-level window first.
        if (auto *window = qobject_cast<QWindow *>(object); window != nullptr)
            return allowed.isNull() || allowed->window()->windowHandle() != window;
        auto *widget = qobject_cast<QWidget *>(object);
        return allowed.isNull() || widget == nullptr || (widget != allowed && !allowed->isAncestorOf(widget));
    }

    QPointer<QWidget> allowed;
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> later;
};

} // namespace

bool AfxIsPumping() { return pumping; }

void AfxPumpWindowMessages(CWnd *pOnly)
{
    if (pumping || QCoreApplication::instance() == nullptr)
        return;
    pumping = true;
    QWidget *allowed = pOnly != nullptr && pOnly->Peer() != nullptr ? pOnly->Peer()->widget.data() : nullptr;
    INPUT_GATE gate(allowed);
    qApp->installEventFilter(&gate);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (allowed != nullptr && allowed->isVisible())
        allowed->repaint();
    qApp->removeEventFilter(&gate);
    pumping = false;
    gate.release();
}
