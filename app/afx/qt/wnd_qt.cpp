// Windows on Qt widgets: the peer widgets, the message pump between them
// and the CWnd classes, frames on QMainWindow and QMdiArea, views on
// QAbstractScrollArea.
#include "app/afx/afx_dc.h"
#include "app/afx/afx_menu.h"
#include "app/afx/afx_ole.h"
#include "app/afx/afx_wnd.h"
#include "app/afx/qt/ctrl_peer.h"
#include "app/afx/qt/peer.h"
#include "app/res/menu_tables.h"
#include "app/res/resource_ids.h"
#include "resources/string_table.h"

#include <QLayout>
#include <QResizeEvent>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QIcon>
#include <QMenuBar>
#include <QPixmap>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTimerEvent>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <memory>

namespace {

// One for all windows. A window that is destroyed or loses its peer clears it, so it does not
// point at a dead object.
CWnd *captureWindow = nullptr;
// The keys held down (other than the modifiers, which Qt tracks), in the
// picture views and in every other window: GetKeyState answers for them
// as the desktop's key state would.
std::set<UINT> heldViewKeys;

// The image paints draw into is kept between paints of the same size: a
// fresh one of a large window costs more in page faults than the paint.
// It starts each paint white, as a new one does.
CDIBSection &paintImage(int width, int height)
{
    // One image serves every window, so paints that alternate between 800 by 600 and 300 by 200
    // make a new one each time. The reference holds until a call with another size.
    static std::unique_ptr<CDIBSection> kept;
    if (kept == nullptr || kept->Width() != std::max(width, 1) || kept->Height() != std::max(height, 1))
        kept = std::make_unique<CDIBSection>(width, height);
    else
        std::fill(kept->Bits(), kept->Bits() + std::size_t(kept->Width()) * std::size_t(kept->Height()),
                  0xFFFFFFFFu);
    return *kept;
}

// The window draws into an image first, and the finished image is then copied to the surface in
// one step, so a half-drawn state is not shown.
void paintWindow(CWnd *window, QWidget *surface)
{
    // A paint inside a paint (a window painting another) takes its own.
    static int depth = 0;
    std::unique_ptr<CDIBSection> own;
    // The kept image would be whitened or replaced while the outer paint's CDC still draws into
    // it.
    if (depth > 0)
        own = std::make_unique<CDIBSection>(surface->width(), surface->height());
    CDIBSection &image = own != nullptr ? *own : paintImage(surface->width(), surface->height());
    ++depth;
    {
        // The block ends the CDC before the image's pixels are read below.
        CDC dc(image);
        window->OnPaintDC(&dc);
    }
    --depth;
    // The QImage wraps the pixels without copying them, so the image must outlive drawImage. RGB32
    // ignores the top byte of each pixel.
    QPainter painter(surface);
    painter.drawImage(0, 0, QImage(reinterpret_cast<const uchar *>(image.Bits()), image.Width(),
                                   image.Height(), QImage::Format_RGB32));
}

class PLAIN_WIDGET : public PEER_WIDGET<QWidget> {
public:
    using PEER_WIDGET::PEER_WIDGET;

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (owner != nullptr)
            paintWindow(owner, this);
    }
};

// Turns Qt events on the view and its viewport into window messages for the owner. With no owner
// left, viewport events fall back to Qt's own handling.
class VIEW_WIDGET : public PEER_WIDGET<QAbstractScrollArea> {
public:
    explicit VIEW_WIDGET(CWnd *window) : PEER_WIDGET(window)
    {
        setFrameShape(QFrame::NoFrame);
        // Both bars start hidden; ShowScrollBar changes the policy later, also during Create when
        // the style asks for bars.
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFocusPolicy(Qt::StrongFocus);
        // A view follows the mouse while it hovers too: its tool and
        // cursor change over handles.
        viewport()->setMouseTracking(true);
        connectBar(horizontalScrollBar(), WM_HSCROLL);
        connectBar(verticalScrollBar(), WM_VSCROLL);
    }

protected:
    // A key's WM_KEYDOWN (its repeat count 1, bit 30 while held), then the
    // character it types as WM_CHAR; its release WM_KEYUP.
    static LPARAM viewKeyData(const QKeyEvent *e) { return LPARAM(e->isAutoRepeat() ? (1u | (1u << 30)) : 1u); }
    // The answer to WM_KEYDOWN decides what follows: 0 means a handler took the key, non-zero
    // (DefWindowProc's answer) lets the scroll area act on it, as with arrows and page keys.
    void keyPressEvent(QKeyEvent *e) override
    {
        const UINT key = virtualKeyOf(e);
        if (key != 0)
            heldViewKeys.insert(key);
        // A key handler may destroy the view, so the pointer is tested after each message before
        // the widget is touched again.
        QPointer<QWidget> alive(this);
        const LRESULT used = owner != nullptr ? owner->SendMessage(WM_KEYDOWN, key, viewKeyData(e)) : 1;
        if (alive.isNull())
            return;
        // Control characters such as Enter, Tab and Backspace type text below 0x20 and send no
        // WM_CHAR. The first UTF-16 unit of the text is what goes out.
        if (!e->text().isEmpty() && e->text().at(0).unicode() >= 0x20 && owner != nullptr)
            owner->SendMessage(WM_CHAR, e->text().at(0).unicode(), viewKeyData(e));
        if (alive.isNull())
            return;
        if (used != 0)
            QAbstractScrollArea::keyPressEvent(e);
    }
    void keyReleaseEvent(QKeyEvent *e) override
    {
        // Auto-repeat can bring release events while the key is still down; passing them on would
        // drop the key from the held set.
        if (e->isAutoRepeat())
            return;
        const UINT key = virtualKeyOf(e);
        heldViewKeys.erase(key);
        // Bit 30 says that the key was down before, bit 31 that it is going up, as in a Windows
        // WM_KEYUP.
        if (owner != nullptr)
            owner->SendMessage(WM_KEYUP, key, LPARAM(1u | (1u << 30) | (1u << 31)));
    }
    void focusOutEvent(QFocusEvent *e) override
    {
        QAbstractScrollArea::focusOutEvent(e);
        // Keys released while the view lacked the focus never reach it.
        heldViewKeys.clear();
        if (owner != nullptr)
            owner->SendMessage(WM_KILLFOCUS, 0, 0);
    }
    // The bars only report: the window decides every move, as a window
    // procedure does, so Qt's own step is taken back at once.
    void connectBar(QScrollBar *bar, UINT message)
    {
        // Qt emits this after moving the slider position but before the value. With value 10 and a
        // step of 1, wanted is 11 and the slider returns to 10; the bar moves when the window
        // calls SetScrollInfo.
        QObject::connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar, message](int action) {
            int wanted = bar->sliderPosition();
            bar->setSliderPosition(bar->value());
            const UINT code = scrollCodeOf(action);
            // SB_ENDSCROLL is scrollCodeOf's answer for actions without a code, so nothing is sent
            // here; the real end comes from sliderReleased.
            if (code == SB_ENDSCROLL)
                return;
            send(message, code, wanted, bar);
        });
        // The end of a drag is two messages in Windows order: the final thumb position, then the
        // end of scrolling.
        QObject::connect(bar, &QAbstractSlider::sliderReleased, this, [this, bar, message]() {
            send(message, SB_THUMBPOSITION, bar->sliderPosition(), bar);
            send(message, SB_ENDSCROLL, 0, bar);
        });
    }
    // A position such as 70000 does not fit a 16-bit half, so a handler must read it as wParam
    // shifted right by 16, not with HIWORD.
    void send(UINT message, UINT code, int position, QScrollBar *)
    {
        // Qt's positions are 32 bits: they go above the code whole.
        if (owner != nullptr)
            owner->SendMessage(message, WPARAM(code) | (WPARAM(uint32_t(position)) << 16), 0);
    }
    // Empty on purpose: Qt must not shift the viewport's contents, as the window repaints from its
    // own scroll position.
    void scrollContentsBy(int, int) override {}
    // The client area is the viewport: its size is what WM_SIZE reports.
    void resizeEvent(QResizeEvent *e) override { QAbstractScrollArea::resizeEvent(e); }
    bool viewportEvent(QEvent *e) override
    {
        if (owner == nullptr)
            return QAbstractScrollArea::viewportEvent(e);
        switch (e->type()) {
        case QEvent::Resize:
            // Sent before Qt's own handling. The size comes from the viewport, so bars that are
            // showing are already taken off.
            owner->SendMessage(WM_SIZE, 0, packPoint(viewport()->width(), viewport()->height()));
            return QAbstractScrollArea::viewportEvent(e);
        case QEvent::Paint:
            paintWindow(owner, viewport());
            return true;
        case QEvent::Wheel: {
            auto *wheel = static_cast<QWheelEvent *>(e);
            UINT flags = keyFlagsOf(wheel->modifiers(), wheel->buttons());
            // A purely sideways turn is reported as a vertical one. The signed delta is cut to 16
            // bits in the high word: -120 becomes 0xFF88, which a handler must read back as
            // signed.
            int delta = wheel->angleDelta().y() != 0 ? wheel->angleDelta().y() : wheel->angleDelta().x();
            QPoint at = wheel->position().toPoint();
            // The point is in the viewport's coordinates, unlike the screen coordinates that
            // Windows gives with this message.
            owner->SendMessage(WM_MOUSEWHEEL, WPARAM(flags) | (WPARAM(uint16_t(int16_t(delta))) << 16),
                               packPoint(at.x(), at.y()));
            return true;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto *mouse = static_cast<QMouseEvent *>(e);
            QPoint at = mouse->position().toPoint();
            owner->SendMessage(e->type() == QEvent::MouseButtonPress ? WM_LBUTTONDOWN : WM_LBUTTONDBLCLK,
                               keyFlagsOf(mouse->modifiers(), mouse->buttons()), packPoint(at.x(), at.y()));
            return true;
        }
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease: {
            auto *mouse = static_cast<QMouseEvent *>(e);
            if (e->type() == QEvent::MouseButtonRelease && mouse->button() != Qt::LeftButton)
                return true;
            QPoint at = mouse->position().toPoint();
            // On a release Qt's buttons() no longer holds the button let go, so WM_LBUTTONUP comes
            // without MK_LBUTTON.
            owner->SendMessage(e->type() == QEvent::MouseMove ? UINT(WM_MOUSEMOVE) : UINT(WM_LBUTTONUP),
                               keyFlagsOf(mouse->modifiers(), mouse->buttons()), packPoint(at.x(), at.y()));
            return true;
        }
        default:
            return QAbstractScrollArea::viewportEvent(e);
        }
    }
};

class FRAME_WIDGET : public PEER_WIDGET<QMainWindow> {
public:
    using PEER_WIDGET::PEER_WIDGET;

protected:
    // Qt's close is refused first, and the window decides. An unhandled WM_CLOSE reaches
    // DefWindowProc and destroys the window; a handler that does nothing keeps it open.
    void closeEvent(QCloseEvent *e) override
    {
        e->ignore();
        if (owner != nullptr)
            owner->SendMessage(WM_CLOSE);
    }
};

class CHILD_FRAME_WIDGET : public PEER_WIDGET<QMdiSubWindow> {
public:
    using PEER_WIDGET::PEER_WIDGET;

protected:
    // As in the main frame, refusing the event keeps the MDI subwindow standing until the window
    // itself answers WM_CLOSE.
    void closeEvent(QCloseEvent *e) override
    {
        e->ignore();
        if (owner != nullptr)
            owner->SendMessage(WM_CLOSE);
    }
};

// Null for a window without a scroll area, in which case callers keep just the numbers stored in
// CWnd. Anything other than SB_HORZ gives the vertical bar.
QScrollBar *barOf(WND_PEER *peer, int nBar)
{
    if (peer == nullptr || peer->scrollArea == nullptr)
        return nullptr;
    return nBar == SB_HORZ ? peer->scrollArea->horizontalScrollBar() : peer->scrollArea->verticalScrollBar();
}

// A frame menu item's state asked through the routing goes into the
// frame's CMenu, at the item's position while it still holds the command.
class MENU_ITEM_CMD_UI : public CCmdUI {
public:
    void Enable(BOOL bOn) override
    {
        CCmdUI::Enable(bOn);
        if (holdsCommand())
            m_pMenu->EnableMenuItem(m_nIndex, MF_BYPOSITION | (bOn ? UINT(MF_ENABLED) : UINT(MF_GRAYED)));
    }
    void SetCheck(int nCheck) override
    {
        CCmdUI::SetCheck(nCheck);
        if (holdsCommand())
            m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (nCheck != 0 ? UINT(MF_CHECKED) : UINT(MF_UNCHECKED)));
    }
    void SetText(const char *text) override
    {
        if (holdsCommand())
            m_pMenu->ModifyMenu(m_nIndex, MF_BYPOSITION | MF_STRING, m_nID, text);
    }

private:
    // A handler may insert or delete items before it sets a state. If item 0 is removed, position
    // 2 holds another command, and the state must not land on it.
    bool holdsCommand() const { return m_pMenu != nullptr && m_pMenu->GetMenuItemID(int(m_nIndex)) == m_nID; }
};

// Holds the address of the CMenu behind a Qt popup, as a number. The CMenu must therefore outlive
// the popup's use.
const char *const FRAME_POPUP_PROPERTY = "lwFramePopup";

// Null for a menu that never got the property, since an empty QVariant reads as 0.
CMenu *framePopupOf(const QMenu *menu)
{
    return reinterpret_cast<CMenu *>(menu->property(FRAME_POPUP_PROPERTY).value<quintptr>());
}

void updateMenu(CFrameWnd *frame, QMenu *menu);

// The Qt popup of one of the frame menu's popups, made once.
QMenu *qtPopupFor(CFrameWnd *frame, QWidget *parent, CMenu *popup, const QString &text)
{
    // Matching by the CMenu's address lets fillMenu run again without piling up submenus: clear()
    // takes their actions out, but the submenus remain children of the parent.
    for (QMenu *child : parent->findChildren<QMenu *>(Qt::FindDirectChildrenOnly))
        if (framePopupOf(child) == popup)
            return child;
    auto *menu = new QMenu(text, parent);
    menu->setProperty(FRAME_POPUP_PROPERTY, QVariant::fromValue(quintptr(popup)));
    // States are asked anew each time the popup opens. The menu is also the context object, so the
    // link ends with it.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [frame, menu]() { updateMenu(frame, menu); });
    return menu;
}

// The accelerator text after the tab is cut off: "&Open\tCtrl+O" gives "&Open".
QString itemText(const CMenu &popup, UINT position)
{
    return QString::fromUtf8(popup.GetMenuString(position, MF_BYPOSITION)).section('\t', 0, 0);
}

// Whether the Qt popup shows the CMenu's items as they are now.
bool showsItems(const QMenu *menu, const CMenu &popup)
{
    // Compares the count, the kind, the command id and the text, position by position. Checked and
    // greyed states are left out, as updateMenu sets them afterwards without a rebuild.
    const QList<QAction *> actions = menu->actions();
    if (UINT(actions.size()) != popup.GetMenuItemCount())
        return false;
    for (UINT i = 0; i < popup.GetMenuItemCount(); ++i) {
        const QAction *action = actions[qsizetype(i)];
        const UINT state = popup.GetMenuState(i, MF_BYPOSITION);
        if (state & MF_POPUP) {
            if (action->menu() == nullptr || framePopupOf(action->menu()) != popup.GetSubMenu(int(i)))
                return false;
        } else if (state & MF_SEPARATOR) {
            if (!action->isSeparator())
                return false;
        } else if (action->isSeparator() || action->menu() != nullptr ||
                   action->data().toUInt() != popup.GetMenuItemID(int(i)) || action->text() != itemText(popup, i)) {
            return false;
        }
    }
    return true;
}

// The item's pictures, when it has any, as the action's icon: the first
// while unchecked, the second while checked.  Made again only when the
// item's pictures change.
void showItemPictures(QAction *action, const CMenu &popup, UINT position)
{
    // Holding the shared pointer keeps the pictures alive through this call. Their address is the
    // key; a fresh action has none and reads 0, so an item without pictures returns at the test
    // below.
    const std::shared_ptr<const CMenu::ITEM_PICTURES> pictures = popup.GetMenuItemPictures(position, MF_BYPOSITION);
    const quintptr key = quintptr(pictures.get());
    if (action->property("lwItemPictures").value<quintptr>() == key)
        return;
    action->setProperty("lwItemPictures", QVariant::fromValue(key));
    if (pictures == nullptr) {
        action->setIcon(QIcon());
        return;
    }
    // The QImage wraps the picture's pixels; the copy owns its own, so the icon does not depend on
    // the CMenu keeping them.
    auto pixmapOf = [](const CMenu::ITEM_PICTURE &picture) {
        return QPixmap::fromImage(QImage(reinterpret_cast<const uchar *>(picture.pixels.data()), picture.width,
                                         picture.height, QImage::Format_RGB32)
                                      .copy());
    };
    QIcon icon;
    // Qt picks the Off or On pixmap by the action's checked state, which updateMenu sets after
    // this.
    icon.addPixmap(pixmapOf(pictures->unchecked), QIcon::Normal, QIcon::Off);
    icon.addPixmap(pixmapOf(pictures->checked), QIcon::Normal, QIcon::On);
    action->setIcon(icon);
}

void fillMenu(CFrameWnd *frame, QMenu *menu, CMenu &popup)
{
    // Deletes the menu's own actions with their properties and links; submenu actions belong to
    // the submenus and survive for reuse.
    menu->clear();
    for (UINT i = 0; i < popup.GetMenuItemCount(); ++i) {
        const UINT state = popup.GetMenuState(i, MF_BYPOSITION);
        if (state & MF_POPUP) {
            menu->addAction(qtPopupFor(frame, menu, popup.GetSubMenu(int(i)), itemText(popup, i))->menuAction());
        } else if (state & MF_SEPARATOR) {
            menu->addSeparator();
        } else {
            const UINT id = popup.GetMenuItemID(int(i));
            QAction *action = menu->addAction(itemText(popup, i));
            action->setData(id);
            // The command's prompt, up to its tip, is what the status bar
            // shows for the item.
            action->setStatusTip(QString::fromUtf8(loadString(int32_t(id))).section('\n', 0, 0));
            // Sent with lParam 0, so OnCommand treats it as a menu command and asks once more
            // whether it is enabled before carrying it out.
            QObject::connect(action, &QAction::triggered, menu, [frame, id]() { frame->SendMessage(WM_COMMAND, id); });
        }
    }
}

// Three passes in a fixed order: ask the handlers for each command's state, rebuild the Qt items
// if the popup no longer matches, then copy pictures and states. Handlers come first because they
// may change texts or items.
void updateMenu(CFrameWnd *frame, QMenu *menu)
{
    CMenu *popup = framePopupOf(menu);
    if (popup == nullptr)
        return;
    // The count is read again each time: a handler may rewrite the popup.
    for (UINT i = 0; i < popup->GetMenuItemCount(); ++i) {
        const UINT id = popup->GetMenuItemID(int(i));
        // Separators and submenus have no command to ask about.
        if (id == 0 || id == UINT(-1))
            continue;
        MENU_ITEM_CMD_UI state;
        state.m_nID = id;
        state.m_nIndex = i;
        state.m_pMenu = popup;
        state.DoUpdate(frame, TRUE);
    }
    if (!showsItems(menu, *popup))
        fillMenu(frame, menu, *popup);
    const QList<QAction *> actions = menu->actions();
    // Both counts bound the loop, since it reads the two lists by the same position.
    for (UINT i = 0; i < popup->GetMenuItemCount() && i < UINT(actions.size()); ++i) {
        const UINT state = popup->GetMenuState(i, MF_BYPOSITION);
        if (state & (MF_POPUP | MF_SEPARATOR))
            continue;
        QAction *action = actions[qsizetype(i)];
        showItemPictures(action, *popup, i);
        action->setEnabled((state & (MF_GRAYED | MF_DISABLED)) == 0);
        // Must come before setChecked, which Qt ignores on an action that is not checkable. Once
        // checkable, an action stays so, and unchecking still works.
        action->setCheckable((state & MF_CHECKED) != 0 || action->isCheckable());
        action->setChecked((state & MF_CHECKED) != 0);
    }
}

} // namespace

// The vertical names serve both bars, as the Windows codes for left and right have the same values
// as those for up and down.
UINT scrollCodeOf(int action)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: return SB_LINEDOWN;
    case QAbstractSlider::SliderSingleStepSub: return SB_LINEUP;
    case QAbstractSlider::SliderPageStepAdd: return SB_PAGEDOWN;
    case QAbstractSlider::SliderPageStepSub: return SB_PAGEUP;
    case QAbstractSlider::SliderToMinimum: return SB_TOP;
    case QAbstractSlider::SliderToMaximum: return SB_BOTTOM;
    case QAbstractSlider::SliderMove: return SB_THUMBTRACK;
    default: return SB_ENDSCROLL;
    }
}

// Each coordinate is cut to 16 bits first, so a negative x does not spill into y: (-1, 5) gives
// 0x0005FFFF. Readers must take the halves as signed.
LPARAM packPoint(int x, int y) { return LPARAM((uint32_t(uint16_t(x))) | (uint32_t(uint16_t(y)) << 16)); }

// Starts with the widget itself, then climbs through Qt parents, passing widgets that are no peers
// and peers whose owner was cleared.
CWnd *windowAtOrAbove(const QWidget *widget)
{
    for (const QWidget *w = widget; w != nullptr; w = w->parentWidget())
        if (CWnd *window = windowOfWidget(w); window != nullptr)
            return window;
    return nullptr;
}

// Registered once, at the first call, and shared by window peers and thread receivers.
QEvent::Type POSTED_MESSAGE_EVENT::type()
{
    static const QEvent::Type registered = QEvent::Type(QEvent::registerEventType());
    return registered;
}

// The widget whose area counts as the client area: used for sizes, painting, mouse capture and as
// the Qt parent of plain child windows. The scroll area comes first because its viewport excludes
// the bars.
QWidget *WND_PEER::client() const
{
    if (scrollArea != nullptr)
        return scrollArea->viewport();
    if (auto *main = qobject_cast<QMainWindow *>(widget.data()); main != nullptr && main->centralWidget() != nullptr)
        return main->centralWidget();
    if (subWindow != nullptr && subWindow->widget() != nullptr) {
        // A child frame with bars keeps its view in a main window of its own.
        if (auto *host = qobject_cast<QMainWindow *>(subWindow->widget()); host != nullptr && host->centralWidget())
            return host->centralWidget();
        return subWindow->widget();
    }
    return widget;
}

// The cast crosses from the Qt side to the peer side, so any widget may be asked, null included. A
// peer cut loose by DropPeer answers null too.
CWnd *windowOfWidget(const QWidget *widget)
{
    auto *base = dynamic_cast<const PEER_BASE *>(widget);
    return base != nullptr ? base->owner : nullptr;
}

UINT virtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers)
{
    // Qt's codes for capital letters and digits equal the Windows ones, so they pass unchanged.
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return UINT(qtKey);
    // Tested before the switch, where the same Qt keys would give the main keyboard's codes.
    if (modifiers & Qt::KeypadModifier) {
        if (qtKey == Qt::Key_Plus)
            return 0x6B;
        if (qtKey == Qt::Key_Minus)
            return 0x6D;
    }
    switch (qtKey) {
    // The main keyboard's plus key is one key with '=' (unshifted on many
    // layouts) and its minus key one with '_'.
    case Qt::Key_Plus: case Qt::Key_Equal: return 0xBB;
    case Qt::Key_Minus: case Qt::Key_Underscore: return 0xBD;
    case Qt::Key_Escape: return 0x1B;
    // The keypad's Enter is a key of its own in Qt but shares its Windows code with Return.
    case Qt::Key_Return: case Qt::Key_Enter: return 0x0D;
    case Qt::Key_Delete: return 0x2E;
    case Qt::Key_Left: return 0x25;
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Right: return 0x27;
    case Qt::Key_Down: return 0x28;
    case Qt::Key_Backspace: return 0x08;
    // Qt reports Shift+Tab as Backtab; on Windows it is the Tab key with Shift held.
    case Qt::Key_Tab: case Qt::Key_Backtab: return 0x09;
    case Qt::Key_Space: return 0x20;
    case Qt::Key_PageUp: return 0x21;
    case Qt::Key_PageDown: return 0x22;
    case Qt::Key_End: return 0x23;
    case Qt::Key_Home: return 0x24;
    case Qt::Key_Insert: return 0x2D;
    case Qt::Key_Execute: return 0x2B;
    case Qt::Key_Help: return 0x2F;
    case Qt::Key_Shift: return 0x10;
    case Qt::Key_Control: return 0x11;
    case Qt::Key_Alt: return 0x12;
    default:
        // The codes run in step: F5 is 0x70 + 4 = 0x74. Keys not covered give 0, which the key
        // tables and accelerators treat as no key.
        if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
            return UINT(0x70 + (qtKey - Qt::Key_F1));
        return 0;
    }
}

UINT keyFlagsOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    UINT flags = 0;
    if (modifiers & Qt::ShiftModifier) flags |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier) flags |= MK_CONTROL;
    if (buttons & Qt::LeftButton) flags |= MK_LBUTTON;
    if (buttons & Qt::RightButton) flags |= MK_RBUTTON;
    return flags;
}

// Adds Alt, which the mouse flags of keyFlagsOf leave out; accelerator matching needs all three
// modifiers.
UINT keyModifiersOf(Qt::KeyboardModifiers modifiers)
{
    return keyFlagsOf(modifiers, Qt::NoButton) | (modifiers & Qt::AltModifier ? UINT(MK_ALT) : 0u);
}

// ---- CWnd

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

namespace {
// Created at first use, so a CWnd constructed before this file's statics can still register.
std::set<const CWnd *> &liveWindows()
{
    static std::set<const CWnd *> live;
    return live;
}
} // namespace

CWnd::CWnd() { liveWindows().insert(this); }

// The set is searched by address before the object is touched, so a pointer to a deleted window
// may be asked about. A window under DestroyWindow already counts as gone, although its widget
// still stands.
BOOL CWnd::IsLiveObject(const CWnd *window)
{
    return liveWindows().count(window) != 0 && window->m_peer != nullptr && !window->m_peer->destroying;
}

// The window goes without a word to this object (no PostNcDestroy).
namespace {

// Lays out a tree without showing it. Parents go before children, because a child's size comes
// from its parent's layout.
void layOutTree(QWidget *widget)
{
    widget->ensurePolished();
    if (QLayout *layout = widget->layout(); layout != nullptr) {
        // Without this, activate() would skip a layout that believes itself up to date.
        layout->invalidate();
        layout->activate();
    }
    // A hidden widget hears of its size only when shown; a scroll area
    // places its viewport then.
    if (widget->testAttribute(Qt::WA_PendingResizeEvent)) {
        // The flag is cleared by hand since the event is delivered here; otherwise Qt would send
        // it again at the first show.
        widget->setAttribute(Qt::WA_PendingResizeEvent, false);
        QResizeEvent resized(widget->size(), QSize());
        QCoreApplication::sendEvent(widget, &resized);
    }
    for (QObject *child : widget->children())
        if (auto *w = qobject_cast<QWidget *>(child); w != nullptr && !w->isWindow())
            layOutTree(w);
}

} // namespace

void CWnd::LayOutNow()
{
    if (m_peer != nullptr && m_peer->widget != nullptr)
        layOutTree(m_peer->widget);
}

// Takes the widget away without PostNcDestroy. Both links, m_peer here and owner in the widget,
// are cut before the delete, so events raised while the widget goes do not come back to this
// object.
void CWnd::DropPeer()
{
    if (m_peer == nullptr)
        return;
    std::unique_ptr<WND_PEER> peer(m_peer);
    m_peer = nullptr;
    if (auto *base = dynamic_cast<PEER_BASE *>(peer->widget.data()); base != nullptr)
        base->owner = nullptr;
    delete peer->widget.data();
}

CWnd::~CWnd()
{
    liveWindows().erase(this);
    if (captureWindow == this)
        captureWindow = nullptr;
    DropPeer();
}

// For a widget that has gone by itself, as after DestroyWindow. PostNcDestroy must stay the last
// call: views and frames delete the object in it.
void CWnd::PeerDestroyed()
{
    delete m_peer;
    m_peer = nullptr;
    if (captureWindow == this)
        captureWindow = nullptr;
    PostNcDestroy();
}

void CWnd::PostNcDestroy() {}

// The Qt parent is the client widget of the parent window, so positions count from the parent's
// client area. Derived classes override this to supply other widgets.
WND_PEER *CWnd::CreatePeer(CWnd *pParent)
{
    auto *peer = new WND_PEER;
    peer->widget = new PLAIN_WIDGET(this, pParent != nullptr && pParent->m_peer ? pParent->m_peer->client() : nullptr);
    return peer;
}

// WM_CREATE goes out last, so its handler finds the peer, the size and the bars in place. On FALSE
// there is no peer, and the object still belongs to the caller.
BOOL CWnd::Create(CWnd *pParent, const CRect &rect, DWORD dwStyle)
{
    m_pParent = pParent;
    m_style = dwStyle;
    m_peer = CreatePeer(pParent);
    if (m_peer == nullptr)
        return FALSE;
    // An empty rectangle leaves Qt's own geometry; views and child frames are created this way and
    // sized by whatever holds them.
    if (rect.Width() > 0 && rect.Height() > 0)
        m_peer->widget->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
    if (m_style & WS_HSCROLL)
        ShowScrollBar(SB_HORZ, TRUE);
    if (m_style & WS_VSCROLL)
        ShowScrollBar(SB_VERT, TRUE);
    return SendCreate(nullptr, nullptr);
}

// The structure lives on this stack frame, so a WM_CREATE handler must copy what it wants to keep.
BOOL CWnd::SendCreate(const char *lpszClassName, const char *lpszWindowName)
{
    CREATESTRUCT cs;
    cs.hwndParent = m_pParent;
    cs.style = m_style;
    cs.lpszName = lpszWindowName;
    cs.lpszClass = lpszClassName;
    if (m_peer != nullptr) {
        QRect g = m_peer->widget->geometry();
        cs.x = g.x();
        cs.y = g.y();
        cs.cx = g.width();
        cs.cy = g.height();
    }
    if (SendMessage(WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) != -1)
        return TRUE;
    // Refused: the window goes at once, the object stays the caller's.
    DropPeer();
    return FALSE;
}

int CWnd::OnCreate(LPCREATESTRUCT) { return int(Default()); }

// WM_DESTROY to the window, then to the windows below it (owned
// top-level windows too), while they all still stand.
void sendDestroyMessages(QWidget *root)
{
    // The children are listed before any message goes out, as guarded pointers, because a
    // WM_DESTROY handler may delete some of them.
    QList<QPointer<QWidget>> children;
    for (QWidget *child : root->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        children.append(child);
    if (CWnd *window = windowOfWidget(root); window != nullptr)
        window->SendMessage(WM_DESTROY);
    for (const QPointer<QWidget> &child : children)
        if (child != nullptr)
            sendDestroyMessages(child);
}

// The messages go out at once, but the widget is deleted when the loop comes round, so a handler
// running on it can still return through it.
BOOL CWnd::DestroyWindow()
{
    if (m_peer == nullptr || m_peer->destroying)
        return FALSE;
    // Set before the messages, so that a second call from a WM_DESTROY handler answers FALSE
    // instead of starting over.
    m_peer->destroying = true;
    // From here on the local pointer is used, not m_peer: a handler may have dropped the peer or
    // deleted the widget.
    QPointer<QWidget> widget(m_peer->widget.data());
    sendDestroyMessages(widget);
    if (widget != nullptr) {
        widget->hide();
        widget->deleteLater();
    }
    return TRUE;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) { return WindowProc(message, wParam, lParam); }

// The event belongs to Qt once posted. If the widget is deleted first, Qt discards it, and the
// message is not delivered.
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_peer == nullptr || m_peer->widget.isNull())
        return FALSE;
    QCoreApplication::postEvent(m_peer->widget, new POSTED_MESSAGE_EVENT(message, wParam, lParam));
    return TRUE;
}

// Messages nest, as when a WM_CREATE handler causes a WM_SIZE. Each call keeps its message on the
// stack and puts the outer one back, so Default() works on the message being handled.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const CURRENT_MSG current{message, wParam, lParam};
    const CURRENT_MSG *outer = m_pCurrentMsg;
    m_pCurrentMsg = &current;
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    m_pCurrentMsg = outer;
    return result;
}

// Uses the parameters as they arrived, whatever the handler did to its own copies. Outside a
// message it answers 0.
LRESULT CWnd::Default()
{
    if (m_pCurrentMsg == nullptr)
        return 0;
    return DefWindowProc(m_pCurrentMsg->message, m_pCurrentMsg->wParam, m_pCurrentMsg->lParam);
}

// FALSE sends the message on to DefWindowProc. WM_COMMAND and WM_NOTIFY have their own routing and
// skip the plain map lookup.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult)
{
    if (message == WM_COMMAND) {
        if (!OnCommand(wParam, lParam))
            return FALSE;
        *pResult = 1;
        return TRUE;
    }
    if (message == WM_NOTIFY)
        return OnNotify(wParam, lParam, pResult);
    const AFX_MSGMAP_ENTRY *entry = FindEntry(message, 0, 0);
    if (entry == nullptr)
        return FALSE;
    *pResult = CallEntry(entry, wParam, lParam);
    // A found handler counts as having used the key, whatever it returned; the view's
    // keyPressEvent reads this 0 and skips Qt's handling.
    if (message == WM_KEYDOWN)
        *pResult = 0;
    return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (CWinApp *app = AfxGetApp(); app != nullptr)
        app->ResetIdle();
    // A control's notification: the control's own entry first, then this
    // map by the code; a menu or accelerator command is CN_COMMAND.
    if (lParam == 0) {
        // A command that has become disabled (a key pressed while the
        // menu would show the item greyed) is not carried out.
        CCmdUI state;
        state.m_nID = LOWORD(wParam);
        // TRUE without acting: the command is consumed, so no later step tries it. If nobody
        // answers the update request, the command is still routed.
        if (OnCmdMsg(state.m_nID, CN_UPDATE_COMMAND_UI, &state, nullptr) && !state.enabled)
            return TRUE;
        return OnCmdMsg(LOWORD(wParam), CN_COMMAND, nullptr, nullptr);
    }
    // A posted notice can outlive the control that sent it: only a control
    // still standing is asked to take it back.
    LRESULT reflected = 0;
    // IsLiveObject must come first in the test, as the pointer may be to a control already
    // deleted. A control that takes its own notice ends the routing.
    if (auto *control = reinterpret_cast<CWnd *>(lParam);
        IsLiveObject(control) && control->OnChildNotify(WM_COMMAND, wParam, lParam, &reflected))
        return TRUE;
    // A notice carries the control's id in the low word and the notification code in the high
    // word.
    return OnCmdMsg(LOWORD(wParam), int(HIWORD(wParam)), nullptr, nullptr);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_peer != nullptr) {
        LRESULT result = 0;
        // The peer widget has the first say, so a control can supply its own default for a
        // message; the cases below serve what it leaves.
        if (auto *base = dynamic_cast<PEER_BASE *>(m_peer->widget.data());
            base != nullptr && base->defaultProc(message, wParam, lParam, &result))
            return result;
    }
    if (message == WM_DRAWITEM) {
        OnDrawItem(int(wParam), reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        return TRUE;
    }
    if (message == WM_MEASUREITEM) {
        OnMeasureItem(int(wParam), reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
        return TRUE;
    }
    if (message == WM_KEYDOWN)
        return 1;  // not handled: the widget's own handling goes on
    if (message == WM_DROPFILES) {
        // Nobody took the files: the list is let go.
        DragFinish(reinterpret_cast<HDROP>(wParam));
        return 0;
    }
    if (message == WM_CLOSE) {
        // Closing the main window ends the application.
        CWinApp *app = AfxGetApp();
        // Asked before DestroyWindow, whose WM_DESTROY handlers may change m_pMainWnd.
        bool main = app != nullptr && app->m_pMainWnd == this;
        DestroyWindow();
        if (main) {
            app->m_pMainWnd = nullptr;
            afxQuitMainLoop(0);
        }
    }
    return 0;
}

BOOL CWnd::PreTranslateKey(UINT, UINT) { return FALSE; }
BOOL CWnd::PreTranslateKeyUp(UINT, UINT) { return FALSE; }
BOOL CWnd::PreTranslateChar(UINT, UINT) { return FALSE; }

BOOL CWnd::EnableToolTips(BOOL bEnable)
{
    m_bToolTips = bEnable;
    return TRUE;
}

// Finds the nearest window above the tool that has tips enabled and asks it with TTN_NEEDTEXT. The
// answer may be a text pointer, a string resource number or text written into the structure.
std::string AfxToolTipTextOf(CWnd *pTool)
{
    if (pTool == nullptr)
        return {};
    // The tips of a window's controls are its own: the walk stops at the
    // first window that is not a child.
    CWnd *owner = nullptr;
    for (CWnd *w = pTool->GetParent(); w != nullptr && owner == nullptr; w = w->GetParent()) {
        if (w->ToolTipsEnabled())
            owner = w;
        else if ((w->GetStyle() & WS_CHILD) == 0)
            break;
    }
    if (owner == nullptr)
        return {};
    TOOLTIPTEXT tip;
    tip.hdr.hwndFrom = nullptr;
    // With TTF_IDISHWND, idFrom carries the tool's window pointer instead of a control id.
    tip.hdr.idFrom = reinterpret_cast<UINT_PTR>(pTool);
    tip.hdr.code = TTN_NEEDTEXT;
    tip.uFlags = TTF_IDISHWND;
    owner->SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&tip));
    // No pointer set means that the text is in the buffer. strnlen keeps the read inside it when a
    // handler fills it without a terminating zero.
    if (tip.lpszText == nullptr)
        return std::string(tip.szText, strnlen(tip.szText, sizeof tip.szText));
    // A small number in the pointer's place is a resource id, and it counts only if the handler
    // also set hinst.
    if (IS_INTRESOURCE(tip.lpszText)) {
        if (tip.hinst == nullptr)
            return {};
        const char *text = loadString(int32_t(reinterpret_cast<uintptr_t>(tip.lpszText)));
        return text != nullptr ? text : "";
    }
    return tip.lpszText;
}

// Starts above this window, so a frame gets the frame around it, not itself. The walk follows CWnd
// parents, which need not match the Qt ones.
CFrameWnd *CWnd::GetParentFrame() const
{
    for (CWnd *w = m_pParent; w != nullptr; w = w->m_pParent)
        if (w->IsKindOf(RUNTIME_CLASS(CFrameWnd)))
            return static_cast<CFrameWnd *>(w);
    return nullptr;
}

void CWnd::ShowWindow(int nCmdShow)
{
    if (m_peer == nullptr)
        return;
    QWidget *widget = m_peer->widget;
    if (nCmdShow == SW_MAXIMIZE)
        widget->showMaximized();
    else if (nCmdShow == SW_SHOWNORMAL || nCmdShow == SW_RESTORE)
        widget->showNormal();
    else
        widget->setVisible(nCmdShow != SW_HIDE);
}

BOOL CWnd::IsZoomed() const { return m_peer != nullptr && m_peer->widget->isMaximized(); }

BOOL CWnd::IsWindowVisible() const { return m_peer != nullptr && m_peer->widget->isVisible(); }

void CWnd::GetClientRect(CRect *rect) const
{
    *rect = {};
    if (m_peer != nullptr) {
        QWidget *client = m_peer->client();
        *rect = {0, 0, client->width(), client->height()};
    }
}

void CWnd::GetWindowRect(CRect *rect) const
{
    *rect = {};
    if (m_peer != nullptr) {
        // QRect's right() is left + width - 1, so 1 is added for Windows' exclusive edge: left 10
        // and width 100 give 109 + 1 = 110. A child's numbers count from its Qt parent, not from
        // the screen.
        QRect g = m_peer->widget->frameGeometry();
        *rect = {g.left(), g.top(), g.right() + 1, g.bottom() + 1};
    }
}

void CWnd::MoveWindow(const CRect &rect)
{
    if (m_peer == nullptr)
        return;
    QWidget *widget = m_peer->widget;
    // A window of a fixed size (a dialog) takes the new size as fixed.
    if (widget->minimumSize() == widget->maximumSize())
        widget->setFixedSize(std::max(rect.Width(), 0), std::max(rect.Height(), 0));
    widget->setGeometry(rect.left, rect.top, rect.Width(), afxShownHeight(widget, rect.Height()));
}

void CWnd::SetWindowSize(int cx, int cy)
{
    if (m_peer != nullptr)
        m_peer->widget->resize(cx, afxShownHeight(m_peer->widget, cy));
}

void CWnd::SetMinTrackSize(int cx, int cy)
{
    if (m_peer != nullptr)
        m_peer->widget->setMinimumSize(std::max(cx, 0), std::max(cy, 0));
}

void CWnd::SetMaxTrackSize(int cx, int cy)
{
    // QWIDGETSIZE_MAX is Qt's upper limit and stands for no limit.
    if (m_peer != nullptr)
        m_peer->widget->setMaximumSize(std::clamp(cx, 0, QWIDGETSIZE_MAX), std::clamp(cy, 0, QWIDGETSIZE_MAX));
}

// Queues a repaint of the whole client area; Qt merges several calls into one paint.
void CWnd::Invalidate(BOOL)
{
    if (m_peer != nullptr)
        m_peer->client()->update();
}

// Paints before it returns, and paints the whole client area even when nothing was invalidated.
void CWnd::UpdateWindow()
{
    if (m_peer != nullptr)
        m_peer->client()->repaint();
}

// Views draw in client coordinates from the scroll position, so a scroll
// redraws the client area.
void CWnd::ScrollWindow(int, int) { Invalidate(); }

void CWnd::SetWindowText(const char *text)
{
    // Controls take the text as their own; when setControlText declines, it becomes the window
    // title. GetWindowText makes the same choice, so the two agree.
    if (m_peer != nullptr && !setControlText(m_peer->widget, QString::fromUtf8(text != nullptr ? text : "")))
        m_peer->widget->setWindowTitle(QString::fromUtf8(text != nullptr ? text : ""));
}

std::string CWnd::GetWindowText() const
{
    if (m_peer == nullptr)
        return std::string();
    QString text;
    if (!controlText(m_peer->widget, &text))
        text = m_peer->widget->windowTitle();
    return text.toStdString();
}

void CWnd::SetFocus()
{
    if (m_peer != nullptr)
        m_peer->widget->setFocus();
}

BOOL CWnd::HasFocus() const { return m_peer != nullptr && m_peer->widget->hasFocus(); }

// Setting an id again replaces the old timer instead of adding a second one. Qt hands out its own
// timer numbers, so the map leads from Qt's number back to the window's id.
UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse)
{
    if (m_peer == nullptr)
        return 0;
    auto *base = dynamic_cast<PEER_BASE *>(m_peer->widget.data());
    KillTimer(id);
    int qtId = m_peer->widget->startTimer(int(elapse));
    if (qtId == 0)
        return 0;
    base->timers[qtId] = id;
    return id;
}

BOOL CWnd::KillTimer(UINT_PTR id)
{
    if (m_peer == nullptr)
        return FALSE;
    auto *base = dynamic_cast<PEER_BASE *>(m_peer->widget.data());
    // The map is keyed by Qt's number, so the window's id is found by search. The erase
    // invalidates the iterator, and the function returns right after it.
    for (auto it = base->timers.begin(); it != base->timers.end(); ++it) {
        if (it->second == id) {
            m_peer->widget->killTimer(it->first);
            base->timers.erase(it);
            return TRUE;
        }
    }
    return FALSE;
}

void CWnd::SetCapture()
{
    if (m_peer != nullptr) {
        // The client widget grabs the mouse, not the outer one, so positions stay in client
        // coordinates while the pointer is outside.
        m_peer->client()->grabMouse();
        captureWindow = this;
    }
}

// Releases whichever window holds the capture, which need not be this one. If that window has no
// peer left, just the record is cleared.
void CWnd::ReleaseCapture()
{
    if (captureWindow != nullptr && captureWindow->m_peer != nullptr)
        captureWindow->m_peer->client()->releaseMouse();
    captureWindow = nullptr;
}

CWnd *CWnd::GetCapture() { return captureWindow; }

// Lets other windows feed the set that the views use. A key without a Windows code comes as 0 and
// is not recorded.
void afxNoteKeyHeld(UINT key, bool held)
{
    if (key == 0)
        return;
    if (held)
        heldViewKeys.insert(key);
    else
        heldViewKeys.erase(key);
}

// The top bit means held, so the result is negative while the key is down. The low bit, the toggle
// state on Windows, is not reported.
int16_t GetKeyState(int nVirtKey)
{
    if (heldViewKeys.count(UINT(nVirtKey)) != 0)
        return int16_t(0x8000);
    // Modifiers come from Qt when the set does not hold them; any other key absent from the set
    // counts as up.
    const Qt::KeyboardModifiers held = QApplication::keyboardModifiers();
    const Qt::KeyboardModifier wanted = nVirtKey == VK_SHIFT     ? Qt::ShiftModifier
                                        : nVirtKey == VK_CONTROL ? Qt::ControlModifier
                                        : nVirtKey == VK_MENU    ? Qt::AltModifier
                                                                 : Qt::NoModifier;
    return wanted != Qt::NoModifier && (held & wanted) ? int16_t(0x8000) : int16_t(0);
}

UINT CWnd::GetDoubleClickTime() { return UINT(QApplication::doubleClickInterval()); }

// Sizes come from the current Qt style, so they can change with it. An index without a case gives
// 0.
int CWnd::GetSystemMetrics(int index)
{
    if (index == SM_CXVSCROLL || index == SM_CYHSCROLL)
        return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    if (index == SM_CXSIZE)
        return QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
    // The four indices are consecutive, so one range test covers them. Without a screen the empty
    // rectangle gives 0 for each.
    if (index >= SM_XVIRTUALSCREEN && index <= SM_CYVIRTUALSCREEN) {
        const QScreen *screen = QGuiApplication::primaryScreen();
        const QRect all = screen != nullptr ? screen->virtualGeometry() : QRect();
        return index == SM_XVIRTUALSCREEN   ? all.x()
               : index == SM_YVIRTUALSCREEN ? all.y()
               : index == SM_CXVIRTUALSCREEN ? all.width()
                                             : all.height();
    }
    return 0;
}

namespace {
// Qt knows a line count but no page mode, so that mode is remembered here and Qt's own count is
// left as it was.
bool pageScrolling = false;
}

UINT CWnd::GetWheelScrollLines()
{
    return pageScrolling ? WHEEL_PAGESCROLL : UINT(std::max(QApplication::wheelScrollLines(), 0));
}

void CWnd::SetWheelScrollLines(UINT lines)
{
    pageScrolling = lines == WHEEL_PAGESCROLL;
    if (!pageScrolling)
        QApplication::setWheelScrollLines(int(lines));
}

// Removal comes first, so a bit named in both ends up set. Just the stored bits change: the bars
// on screen follow ShowScrollBar.
void CWnd::ModifyStyle(DWORD remove, DWORD add) { m_style = (m_style & ~remove) | add; }

// Changes the fields named in fMask and keeps the rest. m_bars holds the true values; the Qt bar,
// if there is one, is a copy.
BOOL CWnd::SetScrollInfo(int nBar, const SCROLLINFO &info, BOOL)
{
    if (nBar != SB_HORZ && nBar != SB_VERT)
        return FALSE;
    SCROLLINFO &bar = m_bars[nBar];
    if (info.fMask & SIF_RANGE) {
        bar.nMin = info.nMin;
        bar.nMax = info.nMax;
    }
    if (info.fMask & SIF_PAGE)
        bar.nPage = info.nPage;
    if (info.fMask & SIF_POS)
        bar.nPos = info.nPos;
    // Done on every call, since a smaller range or a larger page can strand the old position. With
    // range 0 to 99 and page 10 the limit is 90, so position 95 becomes 90.
    bar.nPos = std::max(bar.nMin, std::min(bar.nPos, GetScrollLimit(nBar)));
    if (QScrollBar *q = barOf(m_peer, nBar); q != nullptr) {
        // The bar's signals are blocked, so setting it from here is not taken for a move by the
        // user.
        const QSignalBlocker quiet(q);
        // Qt's maximum is the last position, not the end of the contents, so it gets the limit
        // with the page already taken off.
        q->setRange(bar.nMin, std::max(bar.nMin, GetScrollLimit(nBar)));
        q->setPageStep(int(std::max<UINT>(bar.nPage, 1)));
        q->setValue(bar.nPos);
    }
    return TRUE;
}

// The mask is recorded but does not filter: every field is copied. The track position comes from
// the Qt slider, which can differ from nPos during a drag.
BOOL CWnd::GetScrollInfo(int nBar, SCROLLINFO *info, UINT mask) const
{
    if (nBar != SB_HORZ && nBar != SB_VERT)
        return FALSE;
    *info = m_bars[nBar];
    info->fMask = mask;
    if (QScrollBar *q = barOf(m_peer, nBar); q != nullptr)
        info->nTrackPos = q->sliderPosition();
    return TRUE;
}

int CWnd::GetScrollPos(int nBar) const { return (nBar == SB_HORZ || nBar == SB_VERT) ? m_bars[nBar].nPos : 0; }

// The old position is read first, as it is the return value. The new one is kept within the limits
// by SetScrollInfo.
int CWnd::SetScrollPos(int nBar, int pos, BOOL bRedraw)
{
    int old = GetScrollPos(nBar);
    SCROLLINFO info;
    info.fMask = SIF_POS;
    info.nPos = pos;
    SetScrollInfo(nBar, info, bRedraw);
    return old;
}

// The position may move too, when it falls outside the new range.
void CWnd::SetScrollRange(int nBar, int minPos, int maxPos, BOOL bRedraw)
{
    SCROLLINFO info;
    info.fMask = SIF_RANGE;
    info.nMin = minPos;
    info.nMax = maxPos;
    SetScrollInfo(nBar, info, bRedraw);
}

// Both ends of the range count, hence the page less 1: 0 to 99 with page 10 gives 99 - 9 = 90.
// Page 0 gives nMax, and a page larger than the range gives nMin. nBar indexes the array directly,
// so SB_BOTH must not come here.
int CWnd::GetScrollLimit(int nBar) const
{
    const SCROLLINFO &bar = m_bars[nBar];
    return std::max(bar.nMin, bar.nMax - std::max(int(bar.nPage) - 1, 0));
}

// Keeps the shown flag and the style bit in step, also for a window without a scroll area, where
// nothing changes on screen.
void CWnd::ShowScrollBar(int nBar, BOOL bShow)
{
    for (int b : {SB_HORZ, SB_VERT}) {
        if (nBar != b && nBar != SB_BOTH)
            continue;
        m_barShown[b] = bShow != FALSE;
        DWORD style = b == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
        m_style = bShow ? (m_style | style) : (m_style & ~style);
        if (m_peer != nullptr && m_peer->scrollArea != nullptr) {
            Qt::ScrollBarPolicy policy = bShow ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
            if (b == SB_HORZ)
                m_peer->scrollArea->setHorizontalScrollBarPolicy(policy);
            else
                m_peer->scrollArea->setVerticalScrollBarPolicy(policy);
        }
    }
}

// SB_BOTH covers both bars. The flag is kept even without a Qt bar, so IsScrollBarEnabled can
// answer from it.
void CWnd::EnableScrollBarCtrl(int nBar, BOOL bEnable)
{
    for (int b : {SB_HORZ, SB_VERT}) {
        if (nBar != b && nBar != SB_BOTH)
            continue;
        m_barEnabled[b] = bEnable != FALSE;
        if (QScrollBar *q = barOf(m_peer, b); q != nullptr)
            q->setEnabled(bEnable != FALSE);
    }
}

BOOL CWnd::IsScrollBarEnabled(int nBar) const { return m_barShown[nBar] && m_barEnabled[nBar]; }

void CWnd::OnPaintDC(CDC *) {}

// ---- views

IMPLEMENT_DYNAMIC(CView, CWnd)

CView::~CView()
{
    // PostNcDestroy clears m_pDocument before it deletes the view, so this applies to a view
    // deleted directly.
    if (m_pDocument != nullptr)
        m_pDocument->RemoveView(this);
}

// Made without a Qt parent; CreateView puts it into its frame afterwards. One widget fills both
// fields, which is what gives the view its scroll bars.
WND_PEER *CView::CreatePeer(CWnd *)
{
    auto *peer = new WND_PEER;
    auto *widget = new VIEW_WIDGET(this);
    peer->widget = widget;
    peer->scrollArea = widget;
    return peer;
}

// The view's map has the first chance, then its document, so a command works from the view without
// the frame knowing either.
BOOL CView::OnCmdMsg(UINT nID, int nCode, void *pExtra, AFX_CMDHANDLERINFO *pHandlerInfo)
{
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return m_pDocument != nullptr && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CView::OnPrepareDC(CDC *) {}

void CView::OnPaintDC(CDC *pDC)
{
    // Comes before the drawing, so that an override can set up the CDC that OnDraw then uses.
    OnPrepareDC(pDC);
    OnDraw(pDC);
}

// The last view takes an auto-delete document with it. The view must leave the list before the
// list is tested, and the template must forget the document before it is deleted.
void CView::PostNcDestroy()
{
    CDocument *doc = m_pDocument;
    if (doc != nullptr) {
        doc->RemoveView(this);
        m_pDocument = nullptr;
        if (doc->Views().empty() && doc->m_bAutoDelete) {
            if (doc->m_pDocTemplate != nullptr)
                doc->m_pDocTemplate->RemoveDocument(doc);
            delete doc;
        }
    }
    // A view destroyed through its window deletes itself here, so it must have been made with new.
    delete this;
}

// ---- frames

IMPLEMENT_DYNAMIC(CFrameWnd, CWnd)
IMPLEMENT_DYNAMIC(CMDIFrameWnd, CFrameWnd)
IMPLEMENT_DYNCREATE(CMDIChildWnd, CFrameWnd)

WND_PEER *CFrameWnd::CreatePeer(CWnd *)
{
    auto *peer = new WND_PEER;
    // No Qt parent is passed, so the frame is a top-level window even when Create was given a
    // parent.
    peer->widget = new FRAME_WIDGET(this);
    return peer;
}

// Frames own themselves: after DestroyWindow the object goes with its widget, so it must come from
// new.
void CFrameWnd::PostNcDestroy() { delete this; }

// The resource id is stored first, as PreTranslateKey later finds the accelerator table by it. A
// missing menu is no failure; FALSE means that creating the window was refused.
BOOL CFrameWnd::LoadFrame(UINT nIDResource, CWnd *pParent)
{
    m_nIDResource = nIDResource;
    if (!Create(pParent, CRect{0, 0, 640, 480}, 0))
        return FALSE;
    auto *main = qobject_cast<QMainWindow *>(m_peer->widget.data());
    auto menu = std::make_shared<CMenu>();
    if (main != nullptr && menu->LoadMenu(nIDResource)) {
        // The frame keeps the CMenu because the Qt popups hold the bare addresses of its submenus.
        m_frameMenu = menu;
        // Submenus alone go on the bar. They start empty and are filled by updateMenu when they
        // first open or when UpdateMenuItems runs.
        for (UINT i = 0; i < menu->GetMenuItemCount(); ++i)
            if (CMenu *popup = menu->GetSubMenu(int(i)); popup != nullptr)
                main->menuBar()->addMenu(qtPopupFor(this, main->menuBar(), popup, itemText(*menu, i)));
    }
    return TRUE;
}

BOOL CFrameWnd::PreTranslateKey(UINT key, UINT modifiers)
{
    const ACCEL_TABLE *table = findAccelTable(m_nIDResource);
    if (table == nullptr || key == 0)
        return FALSE;
    for (std::size_t i = 0; i < table->count; ++i) {
        const ACCEL_ENTRY &a = table->entries[i];
        // The modifiers held must be the entry's, no fewer and no more:
        // Alt+X is not X, nor Ctrl+Alt+N Ctrl+N.
        const UINT want = (a.flags & FCONTROL ? UINT(MK_CONTROL) : 0u) | (a.flags & FSHIFT ? UINT(MK_SHIFT) : 0u) |
                          (a.flags & FALT ? UINT(MK_ALT) : 0u);
        // The first matching entry wins. The key counts as taken even if the command turns out to
        // be disabled, so it does not go on as ordinary input.
        if (a.key == key && want == (modifiers & (MK_CONTROL | MK_SHIFT | MK_ALT))) {
            SendMessage(WM_COMMAND, a.id);
            return TRUE;
        }
    }
    return FALSE;
}

void CFrameWnd::ShowMenuBar(BOOL bShow)
{
    if (m_peer == nullptr)
        return;
    if (auto *main = qobject_cast<QMainWindow *>(m_peer->widget.data()); main != nullptr)
        main->menuBar()->setVisible(bShow != FALSE);
}

BOOL CFrameWnd::IsMenuBarShown() const
{
    if (m_peer == nullptr)
        return FALSE;
    auto *main = qobject_cast<QMainWindow *>(m_peer->widget.data());
    // isHidden rather than isVisible: the bar counts as shown while the frame itself is not on
    // screen yet.
    return main != nullptr && !main->menuBar()->isHidden();
}

namespace {

// Null for a window that is no main window or for a position outside the bar, so callers need one
// test.
QAction *menuBarItem(WND_PEER *peer, int nPos)
{
    auto *main = peer != nullptr ? qobject_cast<QMainWindow *>(peer->widget.data()) : nullptr;
    if (main == nullptr)
        return nullptr;
    const QList<QAction *> items = main->menuBar()->actions();
    return nPos >= 0 && nPos < items.size() ? items[nPos] : nullptr;
}

} // namespace

int CFrameWnd::GetMenuBarItemCount() const
{
    auto *main = m_peer != nullptr ? qobject_cast<QMainWindow *>(m_peer->widget.data()) : nullptr;
    return main != nullptr ? int(main->menuBar()->actions().size()) : 0;
}

std::string CFrameWnd::GetMenuBarItemText(int nPos) const
{
    QAction *item = menuBarItem(m_peer, nPos);
    return item != nullptr ? item->text().toStdString() : std::string();
}

void CFrameWnd::EnableMenuBarItem(int nPos, BOOL bEnable)
{
    if (QAction *item = menuBarItem(m_peer, nPos); item != nullptr)
        item->setEnabled(bEnable != FALSE);
}

BOOL CFrameWnd::IsMenuBarItemEnabled(int nPos) const
{
    QAction *item = menuBarItem(m_peer, nPos);
    return item != nullptr && item->isEnabled() ? TRUE : FALSE;
}

// The search goes through all levels, so nested popups are updated as well. A popup created during
// the pass is not in the list and is brought up to date when it opens.
void CFrameWnd::UpdateMenuItems(UINT)
{
    if (m_peer == nullptr)
        return;
    if (auto *main = qobject_cast<QMainWindow *>(m_peer->widget.data()); main != nullptr)
        for (QMenu *menu : main->menuBar()->findChildren<QMenu *>())
            updateMenu(this, menu);
}

// Commands go to the active view (and through it to its document), then to the frame, then to the
// application; the first to take one ends the search.
BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void *pExtra, AFX_CMDHANDLERINFO *pHandlerInfo)
{
    if (m_pViewActive != nullptr && m_pViewActive->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    CWinApp *app = AfxGetApp();
    return app != nullptr && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

CDocument *CFrameWnd::GetActiveDocument() const
{
    return m_pViewActive != nullptr ? m_pViewActive->GetDocument() : nullptr;
}

// Makes the view by its class, ties it to the document, creates its window and sets it into the
// frame. Null means that the class could not be created or is no view.
CView *CFrameWnd::CreateView(const CRuntimeClass *viewClass, CDocument *pDoc)
{
    CObject *object = viewClass->CreateObject();
    if (object == nullptr || !object->IsKindOf(RUNTIME_CLASS(CView))) {
        delete object;
        return nullptr;
    }
    auto *view = static_cast<CView *>(object);
    // Joined before Create, so that a WM_CREATE handler can already reach the document.
    if (pDoc != nullptr)
        pDoc->AddView(view);
    view->Create(this, CRect{}, 0);
    // Three places for the widget: the inner main window of a child frame with bars, the MDI
    // subwindow itself, or the main frame's centre. Either way the holder sizes it, hence the
    // empty rectangle above.
    if (auto *host = m_peer->subWindow != nullptr ? qobject_cast<QMainWindow *>(m_peer->subWindow->widget()) : nullptr;
        host != nullptr)
        host->setCentralWidget(view->Peer()->widget);
    else if (m_peer->subWindow != nullptr)
        m_peer->subWindow->setWidget(view->Peer()->widget);
    else if (auto *main = qobject_cast<QMainWindow *>(m_peer->widget.data()); main != nullptr)
        main->setCentralWidget(view->Peer()->widget);
    SetActiveView(view);
    return view;
}

static CWnd *standingChildOf(const QMdiSubWindow *sub);

// The active view of a standing child frame, or null.
static CView *activeViewOfChild(const QMdiSubWindow *sub)
{
    // A null or destroyed child passes through as null, so the activation code needs no tests of
    // its own.
    auto *child = dynamic_cast<CFrameWnd *>(standingChildOf(sub));
    return child != nullptr ? child->GetActiveView() : nullptr;
}

namespace {

// Ctrl+Tab is the frame's accelerator to give: the MDI area would take it
// first, to cycle its windows.
class MDI_AREA : public QMdiArea {
public:
    using QMdiArea::QMdiArea;
    bool eventFilter(QObject *object, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
            const auto *key = static_cast<QKeyEvent *>(e);
            // Returning false lets the key travel on to its widget, where it can still be matched
            // as an accelerator. Backtab covers Ctrl+Shift+Tab.
            if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
                (key->modifiers() & Qt::ControlModifier) != 0)
                return false;
        }
        return QMdiArea::eventFilter(object, e);
    }
};

} // namespace

// The frame is the parent of the MDI area, which fills its centre; the child frames are added to
// the area later by CreateChild.
WND_PEER *CMDIFrameWnd::CreatePeer(CWnd *)
{
    auto *peer = new WND_PEER;
    auto *frame = new FRAME_WIDGET(this);
    peer->widget = frame;
    peer->mdiArea = new MDI_AREA(frame);
    frame->setCentralWidget(peer->mdiArea);
    // Another child coming to the front tells the view going back, then the
    // one coming forward.  The frame's own activation and deactivation
    // (a dialog taking the keys, the last child closing) change no view.
    auto previous = std::make_shared<QPointer<QMdiSubWindow>>();
    QObject::connect(peer->mdiArea, &QMdiArea::subWindowActivated, frame, [previous](QMdiSubWindow *sub) {
        // Null arrives when the area loses activation, and the previous child is remembered
        // through it. Going from A to null and back to A thus tells no view anything, while A to
        // null to B tells A and then B.
        if (sub == nullptr || sub == previous->data())
            return;
        CView *going = activeViewOfChild(previous->data());
        *previous = sub;
        CView *coming = activeViewOfChild(sub);
        if (going != nullptr)
            going->OnActivateView(FALSE, coming, going);
        // The view going back has run its handler by now and may have closed the one coming
        // forward, so that one is checked again.
        if (coming != nullptr && CWnd::IsLiveObject(coming))
            coming->OnActivateView(TRUE, coming, going);
    });
    return peer;
}

void CMDIFrameWnd::MDIActivate(CWnd *pWndActivate)
{
    if (m_peer == nullptr || pWndActivate == nullptr || pWndActivate->Peer() == nullptr)
        return;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(pWndActivate->Peer()->widget.data()); sub != nullptr)
        m_peer->mdiArea->setActiveSubWindow(sub);
}

// A child whose window was destroyed is gone at once, although its widget
// is deleted only when the loop comes round.
static CWnd *standingChildOf(const QMdiSubWindow *sub)
{
    // Accepts null, which Qt gives when no child is active.
    CWnd *window = windowOfWidget(sub);
    return window != nullptr && window->Peer() != nullptr && !window->Peer()->destroying ? window : nullptr;
}

// activeSubWindow is null while the frame itself is inactive, so the current one is asked next. If
// that one is being destroyed, the search goes from the newest child backwards to one still
// standing.
CMDIChildWnd *CMDIFrameWnd::MDIGetActive() const
{
    if (m_peer == nullptr)
        return nullptr;
    CWnd *active = standingChildOf(m_peer->mdiArea->activeSubWindow());
    if (active == nullptr)
        active = standingChildOf(m_peer->mdiArea->currentSubWindow());
    const QList<QMdiSubWindow *> subs = m_peer->mdiArea->subWindowList();
    for (auto it = subs.crbegin(); active == nullptr && it != subs.crend(); ++it)
        active = standingChildOf(*it);
    return static_cast<CMDIChildWnd *>(active);
}

// In order of creation, Qt's default for the list, without children already being destroyed.
std::vector<CMDIChildWnd *> CMDIFrameWnd::MDIChildren() const
{
    std::vector<CMDIChildWnd *> children;
    if (m_peer != nullptr)
        for (QMdiSubWindow *sub : m_peer->mdiArea->subWindowList())
            if (CWnd *w = standingChildOf(sub); w != nullptr)
                children.push_back(static_cast<CMDIChildWnd *>(w));
    return children;
}

// Falls back to the frame itself, so the result is not null.
CFrameWnd *CMDIFrameWnd::GetActiveFrame()
{
    CMDIChildWnd *child = MDIGetActive();
    return child != nullptr ? static_cast<CFrameWnd *>(child) : this;
}

// The active child comes first, with its view and document; what it leaves goes through the
// frame's own routing to the application.
BOOL CMDIFrameWnd::OnCmdMsg(UINT nID, int nCode, void *pExtra, AFX_CMDHANDLERINFO *pHandlerInfo)
{
    if (CMDIChildWnd *child = MDIGetActive(); child != nullptr && child->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// Cascade and Tile arrange the children, as the class library's MDI frame
// does when nobody else takes them; with no child they are off.
BEGIN_MESSAGE_MAP(CMDIFrameWnd, CFrameWnd)
    ON_COMMAND(ID_WINDOW_CASCADE, OnWindowCascade)
    ON_COMMAND(ID_WINDOW_TILE_HORZ, OnWindowTile)
    ON_UPDATE_COMMAND_UI(ID_WINDOW_CASCADE, OnUpdateArrangeChildren)
    ON_UPDATE_COMMAND_UI(ID_WINDOW_TILE_HORZ, OnUpdateArrangeChildren)
END_MESSAGE_MAP()

void CMDIFrameWnd::OnWindowCascade()
{
    if (m_peer != nullptr)
        m_peer->mdiArea->cascadeSubWindows();
}

void CMDIFrameWnd::OnWindowTile()
{
    if (m_peer != nullptr)
        m_peer->mdiArea->tileSubWindows();
}

void CMDIFrameWnd::OnUpdateArrangeChildren(CCmdUI *pCmdUI) { pCmdUI->Enable(MDIGetActive() != nullptr); }

// The subwindow is stored under both fields: as the widget for general window work and as the
// subwindow for client() and CreateView.
WND_PEER *CMDIChildWnd::CreatePeer(CWnd *)
{
    auto *peer = new WND_PEER;
    auto *sub = new CHILD_FRAME_WIDGET(this);
    peer->widget = sub;
    peer->subWindow = sub;
    return peer;
}

// WM_CREATE is handled before the child joins the area, so a refused child does not appear there.
// The area takes over the subwindow as its Qt parent.
BOOL CMDIChildWnd::CreateChild(CMDIFrameWnd *pFrame)
{
    m_pMDIFrame = pFrame;
    if (!Create(pFrame, CRect{}, 0))
        return FALSE;
    pFrame->Peer()->mdiArea->addSubWindow(m_peer->subWindow);
    return TRUE;
}

// Skips CFrameWnd's version, which would ask the application here already; CMDIFrameWnd does that
// after its own map has had its turn.
BOOL CMDIChildWnd::OnCmdMsg(UINT nID, int nCode, void *pExtra, AFX_CMDHANDLERINFO *pHandlerInfo)
{
    if (m_pViewActive != nullptr && m_pViewActive->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

