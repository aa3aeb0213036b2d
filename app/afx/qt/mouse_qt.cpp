// Plain windows that turn the mouse into window messages.
#include "app/afx/afx_dc.h"
#include "app/afx/afx_mouse.h"
#include "app/afx/qt/peer.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

class MOUSE_WIDGET : public PEER_WIDGET<QWidget> {
public:
    using PEER_WIDGET::PEER_WIDGET;

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (owner == nullptr)
            return;
        CDIBSection image(width(), height());
        {
            // The inner scope ends the CDC before the image's bits are read below.
            CDC dc(image);
            owner->OnPaintDC(&dc);
        }
        QPainter painter(this);
        // This QImage wraps the bits without copying them, so image must live until drawImage
        // returns.
        painter.drawImage(0, 0, QImage(reinterpret_cast<const uchar *>(image.Bits()), image.Width(), image.Height(),
                                       QImage::Format_RGB32));
    }
    void mousePressEvent(QMouseEvent *e) override { send(e, WM_LBUTTONDOWN); }
    void mouseDoubleClickEvent(QMouseEvent *e) override { send(e, WM_LBUTTONDBLCLK); }
    void mouseMoveEvent(QMouseEvent *e) override { send(e, WM_MOUSEMOVE); }
    void mouseReleaseEvent(QMouseEvent *e) override { send(e, WM_LBUTTONUP); }

private:
    void send(QMouseEvent *e, UINT message)
    {
        // The right button's press and release come as its own messages.
        if (e->button() == Qt::RightButton && (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP))
            message = message == WM_LBUTTONDOWN ? UINT(WM_RBUTTONDOWN) : UINT(WM_RBUTTONUP);
        else if (owner != nullptr && message != WM_MOUSEMOVE && e->button() != Qt::LeftButton)
            message = 0;
        // A middle-button press or a right double click has become 0 above and goes back to Qt as
        // ignored.
        if (owner == nullptr || message == 0) {
            e->ignore();
            return;
        }
        const QPoint at = e->position().toPoint();
        // x fills the low 16 bits and y the high 16: (10, 20) gives 0x0014000A. Casting to
        // uint16_t first keeps a negative x out of y's half: -5 becomes 0xFFFB.
        owner->SendMessage(message, keyFlagsOf(e->modifiers(), e->buttons()),
                           LPARAM((uint32_t(uint16_t(at.x()))) | (uint32_t(uint16_t(at.y())) << 16)));
    }
};

} // namespace

WND_PEER *AfxCreateMousePeer(CWnd *pWnd, CWnd *pParent)
{
    auto *peer = new WND_PEER;
    // With no parent, or one without a peer, the widget gets no Qt parent.
    peer->widget = new MOUSE_WIDGET(pWnd, pParent != nullptr && pParent->Peer() ? pParent->Peer()->client() : nullptr);
    return peer;
}

void AfxSetMouseTracking(CWnd *pWnd, BOOL bTrack)
{
    // Without tracking, Qt reports moves only while a button is held.
    if (pWnd != nullptr && pWnd->Peer() != nullptr)
        pWnd->Peer()->client()->setMouseTracking(bTrack != FALSE);
}

void AfxShowWithoutActivating(CWnd *pWnd)
{
    if (pWnd == nullptr || pWnd->Peer() == nullptr)
        return;
    QWidget *w = pWnd->Peer()->widget;
    if (w->isWindow() && !(w->windowFlags() & Qt::ToolTip))
        w->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    // Must be set before show(), which reads it to decide whether to activate the window.
    w->setAttribute(Qt::WA_ShowWithoutActivating);
    w->show();
}

CRect AfxGetPlacement(const CWnd *pWnd)
{
    if (pWnd == nullptr || pWnd->Peer() == nullptr)
        return {};
    const QRect g = pWnd->Peer()->widget->geometry();
    // QRect's right() is left + width - 1, so 1 is added for an exclusive edge: left 10 and width
    // 100 give 109, then 110.
    return {g.left(), g.top(), g.right() + 1, g.bottom() + 1};
}
