#include "app/afx/afx_pump.h"

#include "app/afx/afx_wnd.h"
#include "app/afx/qt/peer.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace {

bool pumping = false;

// Drops user input whose receiver is not inside the window.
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
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride: {
            auto *widget = qobject_cast<QWidget *>(object);
            return allowed.isNull() || widget == nullptr || (widget != allowed && !allowed->isAncestorOf(widget));
        }
        default:
            return false;
        }
    }

private:
    QPointer<QWidget> allowed;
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
}
