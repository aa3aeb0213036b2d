// The standard controls on Qt widgets: one widget class per window class,
// the child-window members of CWnd (by id), key and focus dispatch, and the
// control classes' members, which act on the widget so that every object
// attached to a control sees the same state.
#include "app/afx/afx_dc.h"
#include "app/afx/afx_dlg.h"
#include "app/afx/afx_list.h"
#include "app/afx/qt/ctrl_peer.h"
#include "app/afx/qt/list_peer.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTextBlock>

#include <cstring>

// The stand-in's classes reach each other's windows through this.
struct CONTROL_ACCESS {
    // The references let code outside CWnd's own members read and replace these fields in place,
    // so an assignment through one changes the window object itself.
    static WND_PEER *&peer(CWnd *w) { return w->m_peer; }
    static CWnd *&parent(CWnd *w) { return w->m_pParent; }
    static DWORD &style(CWnd *w) { return w->m_style; }
    static UINT &id(CWnd *w) { return w->m_nID; }
};

namespace {

// Finds the widget behind a window object. Null comes back for a null window, for one that has no
// peer yet, and for one whose widget is already destroyed, because the peer holds the widget
// through a pointer that can go empty. The control members below start here or at as(), so on an
// object without a window they fall through to their failure result.
QWidget *widgetOf(const CWnd *w)
{
    WND_PEER *peer = w != nullptr ? w->Peer() : nullptr;
    return peer != nullptr ? peer->widget.data() : nullptr;
}

// The window's widget as one particular Qt class, or null when there is no widget or it is of
// another class. A single null test therefore covers both a window not yet made and an object
// attached to the wrong kind of control.
template <class W>
W *as(const CWnd *w)
{
    return qobject_cast<W *>(widgetOf(w));
}

// A null text counts as an empty one, so the callers can hand on a program's pointer without
// testing it.
QString fromUtf8(const char *text) { return QString::fromUtf8(text != nullptr ? text : ""); }

// Builds the lParam of a key message: a repeat count of 1 in the low bits, and bit 30 (the key was
// already down) set for an automatic repeat. The first press gives 1, a held key gives 0x40000001.
LPARAM keyData(const QKeyEvent *e) { return LPARAM(e->isAutoRepeat() ? (1u | (1u << 30)) : 1u); }

// The character a key types, as WM_CHAR carries it; 0 for none.
UINT typedChar(const QKeyEvent *e)
{
    QString text = e->text();
    if (text.isEmpty())
        return 0;
    // Only the first UTF-16 unit is carried, since WM_CHAR holds one character; a key event with a
    // longer text is reported by its first unit.
    return text.at(0).unicode();
}

// A control's own drawing of its owner-drawn items, when its parent left
// WM_DRAWITEM (or WM_MEASUREITEM) to it.
template <class CONTROL>
bool drawOwnItem(CONTROL *control, UINT message, LPARAM lParam)
{
    if (message == WM_DRAWITEM) {
        control->DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        return true;
    }
    // Classes without a MeasureItem member, such as CButton and CStatic here, still compile: the
    // branch drops out for them and WM_MEASUREITEM returns false, so the caller goes on to
    // CWnd::OnChildNotify.
    if constexpr (requires { control->MeasureItem(LPMEASUREITEMSTRUCT()); }) {
        if (message == WM_MEASUREITEM) {
            control->MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
            return true;
        }
    }
    return false;
}


// ---- the widgets

class BUTTON_PEER : public CONTROL_PEER<QPushButton> {
public:
    using CONTROL_PEER::CONTROL_PEER;
    // Set from BS_OWNERDRAW when the widget is made; paintEvent then asks the parent to draw the
    // button's face.
    bool ownerDraw = false;

    // Runs the button's share of a left press, once the window's handler has let WM_LBUTTONDOWN
    // through to the default handling. It works only while mousePressEvent holds a press; a
    // WM_LBUTTONDOWN the program sends by itself finds none and goes to the common handling.
    bool defaultProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result) override
    {
        if (message != WM_LBUTTONDOWN || pendingPress == nullptr)
            return CONTROL_PEER::defaultProc(message, wParam, lParam, result);
        QMouseEvent *press = pendingPress;
        // Cleared before the focus moves, because setFocus can run handlers that send further
        // messages; a nested WM_LBUTTONDOWN must not use the same press twice.
        pendingPress = nullptr;
        QPointer<QWidget> alive(this);
        // The button's focus policy leaves out clicks, so the focus has to be asked for here.
        // Moving it sends WM_KILLFOCUS to the control that had it before the button reacts to the
        // press.
        setFocus(Qt::MouseFocusReason);
        // The window that had the focus may take it back as it goes (a
        // numeric edit that corrects its value and says so): the press is
        // lost with the focus, and the button neither pushes nor clicks.
        if (!alive.isNull() && window()->focusWidget() == this)
            QPushButton::mousePressEvent(press);
        *result = 0;
        return true;
    }

protected:
    // A left press goes to the window first (WM_LBUTTONDOWN); the button
    // pushes only through its default handling, so a subclass can take the
    // press for itself (a button that drops a menu).
    void mousePressEvent(QMouseEvent *e) override
    {
        // Other mouse buttons, and a widget whose window object is gone, get Qt's plain handling
        // with no message sent.
        if (owner == nullptr || e->button() != Qt::LeftButton) {
            QPushButton::mousePressEvent(e);
            return;
        }
        const QPoint at = e->position().toPoint();
        // The event lives only as long as this call, so it is lent to defaultProc just for the
        // time of the send and taken back afterwards, also when the handler never called the
        // default.
        pendingPress = e;
        owner->SendMessage(WM_LBUTTONDOWN, keyFlagsOf(e->modifiers(), e->buttons()), packPoint(at.x(), at.y()));
        pendingPress = nullptr;
    }
    void paintEvent(QPaintEvent *e) override
    {
        if (!ownerDraw || owner == nullptr || owner->GetParent() == nullptr) {
            QPushButton::paintEvent(e);
            return;
        }
        // The parent draws into an off-screen image that is then copied to the widget. An image
        // needs at least one pixel each way, so a button of width 0 gets an image 1 wide while
        // rcItem still gives the true size.
        CDIBSection image(std::max(width(), 1), std::max(height(), 1));
        {
            // The device context lives in its own block so that it is finished with the image
            // before the pixels are read below.
            CDC dc(image);
            DRAWITEMSTRUCT dis;
            dis.CtlType = ODT_BUTTON;
            dis.CtlID = UINT(owner->GetDlgCtrlID());
            dis.itemAction = ODA_DRAWENTIRE;
            dis.itemState = (isDown() ? ODS_SELECTED : 0u) | (hasFocus() ? ODS_FOCUS : 0u) |
                            (isEnabled() ? 0u : ODS_DISABLED);
            dis.hwndItem = owner;
            dis.hDC = &dc;
            dis.rcItem = {0, 0, width(), height()};
            owner->GetParent()->SendMessage(WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        }
        // The QImage wraps the section's pixels without copying them, so the section must outlive
        // drawImage. RGB32 ignores the fourth byte of each pixel, which keeps the drawing opaque.
        QPainter painter(this);
        painter.drawImage(0, 0, QImage(reinterpret_cast<const uchar *>(image.Bits()), image.Width(), image.Height(),
                                       QImage::Format_RGB32));
    }

private:
    QMouseEvent *pendingPress = nullptr;
};

class CHECK_PEER : public CONTROL_PEER<QCheckBox> {
public:
    using CONTROL_PEER::CONTROL_PEER;
    bool automatic = true;

protected:
    // Called by Qt on a click. For a button that is not automatic the state stays as it was, but
    // the clicked signal still comes, so the parent gets BN_CLICKED and sets the check itself.
    void nextCheckState() override
    {
        if (automatic)
            QCheckBox::nextCheckState();
    }
};

// Radio buttons keep their own groups: from a WS_GROUP button to the next
// WS_GROUP control in the parent's order, as dialog templates group them.
class RADIO_PEER : public CONTROL_PEER<QRadioButton> {
public:
    // Qt would otherwise make all radio buttons under one parent exclude each other, which would
    // join groups that WS_GROUP keeps apart. With that off, nextCheckState does the clearing.
    RADIO_PEER(CWnd *window, QWidget *parent) : CONTROL_PEER(window, parent) { setAutoExclusive(false); }
    bool automatic = true;

protected:
    // Checks this button and clears the other radio buttons of its group. With children A
    // (WS_GROUP), B, C, D (WS_GROUP), a click on C walks back to A, then forward over A, B and C
    // and stops at D, so A and B are cleared and D keeps its state.
    void nextCheckState() override
    {
        if (!automatic || owner == nullptr)
            return;
        setChecked(true);
        if (CWnd *parent = owner->GetParent(); parent != nullptr) {
            std::vector<CWnd *> children = parent->GetChildren();
            auto self = std::find(children.begin(), children.end(), owner);
            // A button that is not among its parent's children has no group to search; it stays
            // checked and nothing else changes.
            if (self == children.end())
                return;
            auto first = self;
            // Walks back to the button that opens the group, or to the first child when no
            // WS_GROUP control comes before this one.
            while (first != children.begin() && !((*first)->GetStyle() & WS_GROUP))
                --first;
            for (auto it = first; it != children.end(); ++it) {
                if (it != first && ((*it)->GetStyle() & WS_GROUP))
                    break;
                // Other controls can stand inside a group; they are passed over and do not end it.
                if (auto *radio = qobject_cast<QRadioButton *>(widgetOf(*it)); radio != nullptr && radio != this)
                    radio->setChecked(false);
            }
        }
    }
};

class GROUP_PEER : public CONTROL_PEER<QGroupBox> {
public:
    using CONTROL_PEER::CONTROL_PEER;
};

class EDIT_PEER : public CONTROL_PEER<QLineEdit> {
public:
    using CONTROL_PEER::CONTROL_PEER;
};

class MEMO_PEER : public CONTROL_PEER<QPlainTextEdit> {
public:
    using CONTROL_PEER::CONTROL_PEER;
};

class SCROLLBAR_PEER : public CONTROL_PEER<QScrollBar> {
public:
    using CONTROL_PEER::CONTROL_PEER;
};

class STATIC_PEER : public CONTROL_PEER<QLabel> {
public:
    using CONTROL_PEER::CONTROL_PEER;

    // A static's '&' marks its mnemonic and "&&" stands for one '&', unless
    // the static says SS_NOPREFIX: the label shows the text without the
    // marks while the window text keeps them.
    void setStaticText(const QString &text)
    {
        windowText = text;
        if (noPrefix) {
            setText(text);
            return;
        }
        // Builds the visible text in one pass. "&File" shows as "File" and "A&&B" as "A&B": an '&'
        // followed by something is skipped and the next character is copied whatever it is, so the
        // second '&' of a pair survives. An '&' at the very end has nothing to mark and is
        // dropped.
        QString shown;
        shown.reserve(text.size());
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] == '&' && i + 1 < text.size())
                ++i;
            else if (text[i] == '&')
                continue;
            shown += text[i];
        }
        setText(shown);
    }
    // The text as the program gave it, with its '&' marks. controlText returns this one, so
    // reading a static's text gives back what was set and not what the label shows.
    QString windowText;
    // Has to be set before setStaticText is called, since the marks are resolved at that moment
    // and the label is not worked out again when the flag changes.
    bool noPrefix = false;

protected:
    // An SS_NOTIFY static tells its parent of clicks.
    void mousePressEvent(QMouseEvent *e) override
    {
        if (owner != nullptr && (owner->GetStyle() & SS_NOTIFY))
            notifyParent(owner, STN_CLICKED);
        QLabel::mousePressEvent(e);
    }
    void mouseDoubleClickEvent(QMouseEvent *e) override
    {
        if (owner != nullptr && (owner->GetStyle() & SS_NOTIFY))
            notifyParent(owner, STN_DBLCLK);
        QLabel::mouseDoubleClickEvent(e);
    }
};

// Owner-drawn combo items are drawn by the control's owner (WM_DRAWITEM)
// into an image the size of the item.
class OWNER_DRAW_DELEGATE : public QStyledItemDelegate {
public:
    OWNER_DRAW_DELEGATE(CWnd *control, QObject *parent, UINT ctlType)
        : QStyledItemDelegate(parent), control(control), ctlType(ctlType) {}
    // The height of each row in pixels. COMBO_PEER::measure and CComboBox::SetItemHeight replace
    // the starting 16.
    int itemHeight = 16;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // One item is drawn like an owner-drawn button: off screen with its origin at 0,0, then
        // copied to the row's place. The owner therefore sees coordinates relative to the item,
        // not to the list.
        QRect r = option.rect;
        CDIBSection image(std::max(r.width(), 1), std::max(r.height(), 1));
        {
            CDC dc(image);
            DRAWITEMSTRUCT dis;
            dis.CtlType = ctlType;
            dis.CtlID = UINT(control->GetDlgCtrlID());
            dis.itemID = UINT(index.row());
            dis.itemAction = ODA_DRAWENTIRE;
            dis.itemState = (option.state & QStyle::State_Selected ? ODS_SELECTED : 0u) |
                            (option.state & QStyle::State_HasFocus ? ODS_FOCUS : 0u);
            dis.hwndItem = control;
            dis.hDC = &dc;
            dis.rcItem = {0, 0, r.width(), r.height()};
            // The same role ITEMS::setData writes, read with the same type. An item that was given
            // no data yields 0.
            dis.itemData = index.data(Qt::UserRole).value<quintptr>();
            if (CWnd *parent = control->GetParent(); parent != nullptr)
                parent->SendMessage(WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        }
        painter->drawImage(r.topLeft(), QImage(reinterpret_cast<const uchar *>(image.Bits()), image.Width(),
                                               image.Height(), QImage::Format_RGB32));
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The width stays as Qt works it out from the item's text; only the height is the owner's.
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        return {size.width(), itemHeight};
    }

private:
    CWnd *control;
    UINT ctlType;
};

class COMBO_PEER : public CONTROL_PEER<QComboBox> {
public:
    using CONTROL_PEER::CONTROL_PEER;
    // Null unless the combo has an owner-draw style, so it also serves as the test for one. The
    // delegate is a child object of the combo and goes with it.
    OWNER_DRAW_DELEGATE *ownerDraw = nullptr;
    // True once the item height is settled, either by asking the parent or by the program through
    // CComboBox::SetItemHeight.
    bool measured = false;
    // Asks the parent once for the item height through WM_MEASUREITEM. It runs from AddString,
    // InsertString and GetItemHeight, not while the combo is being made, and does nothing until
    // the combo has a parent to ask.
    void measure()
    {
        if (ownerDraw == nullptr || measured || owner == nullptr || owner->GetParent() == nullptr)
            return;
        // Marked before the send: a handler that adds strings or asks for the item height comes
        // back here and must not start a second request.
        measured = true;
        MEASUREITEMSTRUCT mis;
        mis.CtlType = ODT_COMBOBOX;
        mis.CtlID = UINT(owner->GetDlgCtrlID());
        // The current height goes out as the proposal, so a parent that leaves the structure alone
        // keeps it.
        mis.itemHeight = UINT(ownerDraw->itemHeight);
        owner->GetParent()->SendMessage(WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
        ownerDraw->itemHeight = int(mis.itemHeight);
    }

protected:
    // The closed face of an owner-drawn combo shows the selected item drawn
    // by the owner (itemState ODS_COMBOBOXEDIT), inside the frame.
    void paintEvent(QPaintEvent *e) override
    {
        if (ownerDraw == nullptr || owner == nullptr || owner->GetParent() == nullptr) {
            QComboBox::paintEvent(e);
            return;
        }
        // Qt draws the frame and the arrow first; the owner's image then covers just the edit
        // field's rectangle. Drawn the other way round, Qt's face would hide the owner's item.
        QComboBox::paintEvent(e);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        QRect r = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        CDIBSection image(std::max(r.width(), 1), std::max(r.height(), 1));
        {
            CDC dc(image);
            DRAWITEMSTRUCT dis;
            dis.CtlType = ODT_COMBOBOX;
            dis.CtlID = UINT(owner->GetDlgCtrlID());
            // With nothing selected the item number is UINT(-1) and the item data 0, so the owner
            // has to test for that before it looks up an item.
            dis.itemID = currentIndex() < 0 ? UINT(-1) : UINT(currentIndex());
            dis.itemAction = ODA_DRAWENTIRE;
            dis.itemState = ODS_COMBOBOXEDIT | (hasFocus() ? ODS_FOCUS | ODS_SELECTED : 0u);
            dis.hwndItem = owner;
            dis.hDC = &dc;
            dis.rcItem = {0, 0, r.width(), r.height()};
            dis.itemData = currentIndex() < 0 ? 0 : itemData(currentIndex()).value<quintptr>();
            owner->GetParent()->SendMessage(WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        }
        QPainter painter(this);
        painter.drawImage(r.topLeft(), QImage(reinterpret_cast<const uchar *>(image.Bits()), image.Width(),
                                              image.Height(), QImage::Format_RGB32));
    }
    void showPopup() override
    {
        // The parent hears of it before the list opens, so that a handler can still fill or change
        // the items that are about to show.
        if (owner != nullptr)
            notifyParent(owner, CBN_DROPDOWN);
        QComboBox::showPopup();
    }
    void hidePopup() override
    {
        // The list is closed before the parent is told, so the handler already finds
        // GetDroppedState false.
        QComboBox::hidePopup();
        if (owner != nullptr)
            notifyParent(owner, CBN_CLOSEUP);
    }
};

class LIST_PEER : public CONTROL_PEER<QListWidget> {
public:
    using CONTROL_PEER::CONTROL_PEER;
    bool quiet = false;  // set while the program changes the selection
};

class PROGRESS_PEER : public CONTROL_PEER<QProgressBar> {
public:
    using CONTROL_PEER::CONTROL_PEER;
    // How far StepIt moves the bar; SetStep changes it. Qt's progress bar has no such setting of
    // its own.
    int step = 10;
};

class SLIDER_PEER : public CONTROL_PEER<QSlider> {
public:
    using CONTROL_PEER::CONTROL_PEER;
    // The user action that actionTriggered reported last, waiting for the valueChanged that
    // follows it; -1 means none. It is how valueChanged tells a user's move from one made by the
    // program.
    int pendingAction = -1;
};

class TAB_PEER : public CONTROL_PEER<QTabBar> {
public:
    using CONTROL_PEER::CONTROL_PEER;
    // Set by QUIET_TABS while the program adds, removes or selects tabs, so that the
    // currentChanged signal does not reach the parent as TCN_SELCHANGE.
    bool quiet = false;

protected:
    void mousePressEvent(QMouseEvent *e) override
    {
        int tab = tabAt(e->position().toPoint());
        // The question goes out only when the press would really change the tab: not beside the
        // tabs, where tabAt gives -1, and not on the current one.
        if (owner != nullptr && tab >= 0 && tab != currentIndex()) {
            NMHDR header;
            if (notifyParent(owner, &header, TCN_SELCHANGING) != 0)
                return;  // the parent keeps the current tab
        }
        QTabBar::mousePressEvent(e);
    }
    // The arrow keys change the tab too: the parent is asked first.
    bool defaultProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result) override
    {
        bool moves = message == WM_KEYDOWN && (wParam == VK_LEFT || wParam == VK_RIGHT || wParam == VK_HOME ||
                                                wParam == VK_END);
        // With fewer than two tabs no key can change the tab, so the parent is not asked. When it
        // refuses, the message counts as handled and the key never reaches the tab bar.
        if (moves && owner != nullptr && count() > 1) {
            NMHDR header;
            if (notifyParent(owner, &header, TCN_SELCHANGING) != 0) {
                *result = 0;
                return true;
            }
        }
        return CONTROL_PEER::defaultProc(message, wParam, lParam, result);
    }
};

// The up-down control: two arrows (up above down, or left and right for
// UDS_HORZ).
class SPIN_PEER : public CONTROL_PEER<QWidget> {
public:
    SPIN_PEER(CWnd *window, QWidget *parent) : CONTROL_PEER(window, parent) {}
    // The range, the position and the number base live on the widget, so an object attached to the
    // control later finds them as they are. lower may be greater than upper; the control then
    // counts the other way.
    int lower = 0, upper = 100, pos = 0, base = 10;
    QPointer<QWidget> buddy;

    // The smaller end of the range, whichever way round it was given. Clamping has to use these
    // two and not lower and upper, because std::clamp needs its bounds in order.
    int limitLow() const { return std::min(lower, upper); }
    int limitHigh() const { return std::max(lower, upper); }
    bool setsBuddy() const { return owner != nullptr && (owner->GetStyle() & UDS_SETBUDDYINT); }

    // The buddy's text as a number; false when it is none.
    bool readBuddy(int *value) const
    {
        CWnd *b = windowOfWidget(buddy);
        if (b == nullptr)
            return false;
        // Takes out the thousands separators that writeBuddy puts in, so "1,234" reads as 1234.
        // Text that is no whole number in the current base leaves *value untouched.
        QString text = QString::fromStdString(b->GetWindowText()).trimmed();
        text.remove(',');
        bool ok = false;
        int v = base == 16 ? text.toInt(&ok, 16) : text.toInt(&ok, 10);
        if (ok)
            *value = v;
        return ok;
    }
    // Shows pos in the buddy when the style asks for it. Setting the text of an edit makes it
    // report EN_CHANGE, so the parent hears of the change through the buddy as well.
    void writeBuddy()
    {
        CWnd *b = windowOfWidget(buddy);
        if (b == nullptr || !setsBuddy())
            return;
        QString text;
        if (base == 16) {
            text = QString::asprintf("0x%04X", unsigned(pos));
        } else {
            text = QString::number(pos);
            if (!(owner->GetStyle() & UDS_NOTHOUSANDS) && std::abs(pos) >= 1000) {
                // The separators go in from the right, on the digits without their sign: -1234567
                // becomes "1234,567", then "1,234,567", and the minus is put back last. Inserting
                // from the right keeps the places still to come valid.
                QString digits = QString::number(std::abs(pos));
                for (int i = int(digits.size()) - 3; i > 0; i -= 3)
                    digits.insert(i, ',');
                text = (pos < 0 ? "-" : "") + digits;
            }
        }
        b->SetWindowText(text.toUtf8().constData());
    }
    // Moves the position one step: 1 is up or right, -1 down or left. The parent may change or
    // refuse the step through UDN_DELTAPOS; then the range is applied, the buddy written and the
    // scroll messages sent. Mouse presses, the buddy's arrow keys and CSpinButtonCtrl::Step all
    // come through here.
    void step(int direction)
    {
        if (owner == nullptr)
            return;
        // What the user typed into the buddy counts as the starting point; if it cannot be read,
        // the last position is used.
        int current = pos;
        if (setsBuddy())
            readBuddy(&current);
        // Up means towards upper, not towards larger numbers. With lower 100 and upper 0, a press
        // on the up arrow has direction 1 and gives a delta of -1.
        int delta = lower <= upper ? direction : -direction;
        NMUPDOWN nm;
        nm.iPos = current;
        nm.iDelta = delta;
        QPointer<QWidget> alive(this);
        // A result other than 0 refuses the step, and the handler may also have destroyed the
        // control; in both cases nothing below may run.
        if (notifyParent(owner, &nm.hdr, UDN_DELTAPOS) != 0 || alive.isNull())
            return;
        // The delta is read back from the structure because the parent may have put in another
        // one, for example 10 in place of 1 for a faster step.
        int wanted = current + nm.iDelta;
        // Past an end the position stops there, or with UDS_WRAP jumps to the other end. In a
        // range 0 to 100, a step from 100 to 101 gives 100, or 0 when wrapping.
        if (wanted > limitHigh())
            wanted = (owner->GetStyle() & UDS_WRAP) ? limitLow() : limitHigh();
        if (wanted < limitLow())
            wanted = (owner->GetStyle() & UDS_WRAP) ? limitHigh() : limitLow();
        pos = wanted;
        writeBuddy();
        if (CWnd *parent = owner->GetParent(); parent != nullptr) {
            UINT message = (owner->GetStyle() & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL;
            // The position is placed from bit 16 up, so a handler that takes it with HIWORD sees
            // only its low 16 bits: -1 arrives as 65535. GetPos32 gives the whole value.
            parent->SendMessage(message, WPARAM(SB_THUMBPOSITION) | (WPARAM(uint32_t(pos)) << 16),
                                reinterpret_cast<LPARAM>(owner));
            if (owner != nullptr && alive)
                parent->SendMessage(message, WPARAM(SB_ENDSCROLL) | (WPARAM(uint32_t(pos)) << 16),
                                    reinterpret_cast<LPARAM>(owner));
        }
    }

protected:
    bool horizontal() const { return owner != nullptr && (owner->GetStyle() & UDS_HORZ); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QStyleOptionButton option;
        option.initFrom(this);
        // Splits the widget in two with a whole-number division; the second half takes the odd
        // pixel. A height of 21 gives an upper arrow of 10 and a lower one of 11. defaultProc
        // divides in the same way, so the arrow drawn is the arrow hit.
        QRect first = horizontal() ? QRect(0, 0, width() / 2, height()) : QRect(0, 0, width(), height() / 2);
        QRect second = horizontal() ? QRect(width() / 2, 0, width() - width() / 2, height())
                                    : QRect(0, height() / 2, width(), height() - height() / 2);
        for (auto [rect, arrow] : {std::pair{first, horizontal() ? QStyle::PE_IndicatorArrowLeft
                                                                 : QStyle::PE_IndicatorArrowUp},
                                   std::pair{second, horizontal() ? QStyle::PE_IndicatorArrowRight
                                                                  : QStyle::PE_IndicatorArrowDown}}) {
            option.rect = rect;
            style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &option, &painter, this);
            style()->drawPrimitive(arrow, &option, &painter, this);
        }
    }
    // A press goes to the window first (WM_LBUTTONDOWN); its default
    // handling steps.
    void mousePressEvent(QMouseEvent *e) override
    {
        QPoint at = e->position().toPoint();
        if (owner != nullptr)
            owner->SendMessage(WM_LBUTTONDOWN, keyFlagsOf(e->modifiers(), e->buttons()), packPoint(at.x(), at.y()));
    }
    // The release goes to the window too; it has no default handling.
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        QPoint at = e->position().toPoint();
        if (owner != nullptr)
            owner->SendMessage(WM_LBUTTONUP, keyFlagsOf(e->modifiers(), e->buttons()), packPoint(at.x(), at.y()));
    }
    bool defaultProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result) override
    {
        if (message != WM_LBUTTONDOWN)
            return CONTROL_PEER::defaultProc(message, wParam, lParam, result);
        // The coordinates are read as signed 16-bit numbers, so a point left of or above the
        // control stays negative instead of turning into a large positive one.
        const int x = int16_t(LOWORD(uintptr_t(lParam))), y = int16_t(HIWORD(uintptr_t(lParam)));
        bool firstHalf = horizontal() ? x < width() / 2 : y < height() / 2;
        // Up (or right) steps towards the upper end of the range.
        step(horizontal() ? (firstHalf ? -1 : 1) : (firstHalf ? 1 : -1));
        *result = 0;
        return true;
    }
};

// Reports each change of the text as EN_CHANGE, also one made by the program. The window is looked
// up when the signal comes, so after SubclassDlgItem the new object is the sender. Connect after
// setting the first caption, or creating the edit would already notify the parent.
void connectEdit(QLineEdit *edit)
{
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit]() {
        if (CWnd *w = windowOfWidget(edit); w != nullptr)
            notifyParent(w, EN_CHANGE);
    });
}

} // namespace

// Puts the text where each kind of control keeps it. A static has to be tested before QLabel,
// because it stores the text with its marks and shows it without. A combo with no edit field falls
// to the last branch and keeps the text as its window title.
bool setControlText(QWidget *widget, const QString &text)
{
    if (dynamic_cast<CONTROL_PEER_BASE *>(widget) == nullptr)
        return false;
    if (auto *edit = qobject_cast<QLineEdit *>(widget))
        edit->setText(text);
    else if (auto *memo = qobject_cast<QPlainTextEdit *>(widget))
        memo->setPlainText(text);
    else if (auto *button = qobject_cast<QAbstractButton *>(widget))
        button->setText(text);
    else if (auto *label = dynamic_cast<STATIC_PEER *>(widget))
        label->setStaticText(text);
    else if (auto *other = qobject_cast<QLabel *>(widget))
        other->setText(text);
    else if (auto *group = qobject_cast<QGroupBox *>(widget))
        group->setTitle(text);
    else if (auto *combo = qobject_cast<QComboBox *>(widget); combo != nullptr && combo->lineEdit() != nullptr)
        combo->lineEdit()->setText(text);
    else
        widget->setWindowTitle(text);
    return true;
}

// The reading side of setControlText. For a combo it is the current text, which without an edit
// field is the selected item's and not the title that setControlText stored.
bool controlText(const QWidget *widget, QString *text)
{
    if (dynamic_cast<const CONTROL_PEER_BASE *>(widget) == nullptr)
        return false;
    if (auto *edit = qobject_cast<const QLineEdit *>(widget))
        *text = edit->text();
    else if (auto *memo = qobject_cast<const QPlainTextEdit *>(widget))
        *text = memo->toPlainText();
    else if (auto *button = qobject_cast<const QAbstractButton *>(widget))
        *text = button->text();
    else if (auto *label = dynamic_cast<const STATIC_PEER *>(widget))
        *text = label->windowText;
    else if (auto *other = qobject_cast<const QLabel *>(widget))
        *text = other->text();
    else if (auto *group = qobject_cast<const QGroupBox *>(widget))
        *text = group->title();
    else if (auto *combo = qobject_cast<const QComboBox *>(widget))
        *text = combo->currentText();
    else
        *text = widget->windowTitle();
    return true;
}

// ---- key and focus dispatch

namespace {

// True for single-line and multi-line edits alone. The typing rules use the ES_ style bits, which
// mean something else in the style of another control class.
bool editTypes(const QWidget *widget)
{
    return qobject_cast<const QLineEdit *>(widget) != nullptr || qobject_cast<const QPlainTextEdit *>(widget) != nullptr;
}

// The length an edit's text would keep when a character replaces its
// selection.
int typedLength(const QWidget *widget)
{
    // The selection is taken off because typing replaces it: "hello" with "ell" selected counts as
    // 2, so a full edit still takes a character that replaces something.
    if (auto *edit = qobject_cast<const QLineEdit *>(widget))
        return int(edit->text().size() - edit->selectedText().size());
    if (auto *memo = qobject_cast<const QPlainTextEdit *>(widget))
        return int(memo->toPlainText().size() - memo->textCursor().selectedText().size());
    return 0;
}

} // namespace

bool CONTROL_PEER_BASE::controlDefault(UINT message, WPARAM wParam, LPARAM, LRESULT *result)
{
    *result = 0;
    // The default handling shared by the controls. True means the message is dealt with, even
    // where nothing was done; false leaves it to the caller. Key messages act on the widget only
    // while dispatchKey has a key pending, since the widget needs the real Qt event and not just
    // its code.
    switch (message) {
    case WM_KEYDOWN:
        // A key that types acts on WM_CHAR; the others (arrows, Delete,
        // Home ...) act here.
        if (pendingKey == nullptr)
            return true;
        if (typedChar(pendingKey) == 0) {
            // The arrow keys of an edit with an attached up-down step that control instead of
            // moving the caret. attachSpinBuddy sets the link and clears it again on the old
            // buddy.
            if ((wParam == VK_UP || wParam == VK_DOWN) && arrowSpin != nullptr) {
                static_cast<SPIN_PEER *>(arrowSpin.data())->step(wParam == VK_UP ? 1 : -1);
                return true;
            }
            baseKeyPress(pendingKey);
        }
        return true;
    case WM_CHAR:
        if (pendingKey == nullptr)
            return true;
        // Characters below 0x20, such as Backspace and Enter, are commands and not text, so
        // neither these rules nor the typing limit hold them back.
        if (CWnd *w = ownerWindow(); w != nullptr && wParam >= 0x20 && editTypes(asWidget())) {
            // The edit's own rules on what may be typed.
            DWORD style = w->GetStyle();
            // Only the digits 0 to 9 pass; a minus sign is refused too.
            if ((style & ES_NUMBER) && (wParam < '0' || wParam > '9'))
                return true;
            const QChar ch{char16_t(wParam)};
            QChar cased = (style & ES_UPPERCASE) ? ch.toUpper() : (style & ES_LOWERCASE) ? ch.toLower() : ch;
            // Starts over with the converted character. That one converts to itself, so the second
            // pass goes on to the limit and the typing: with ES_UPPERCASE an 'a' comes back as 'A'
            // and, differing from the key's own character, is typed through a made-up key event.
            if (cased != ch)
                return controlDefault(WM_CHAR, cased.unicode(), 0, result);
        }
        if (wParam >= 0x20 && typingLimit > 0 && typedLength(asWidget()) >= typingLimit) {
            // Full: the character is refused and the parent told.
            if (ownerWindow() != nullptr)
                notifyParent(ownerWindow(), EN_MAXTEXT);
            return true;
        }
        // The usual case: the character is the key's own, so the widget gets the original event
        // with its key code, which it needs for Backspace, Enter and shortcuts.
        if (UINT(wParam) == typedChar(pendingKey)) {
            baseKeyPress(pendingKey);
        } else {
            // The handler changed the character: the control types that one.
            QKeyEvent changed(QEvent::KeyPress, 0, pendingKey->modifiers(), QString(QChar(char16_t(wParam))));
            // The made-up event carries text but no key code, so the widget just inserts the
            // character. Whether it was accepted is copied to the real event, because Qt decides
            // by that one if the key goes on to the parent widget.
            baseKeyPress(&changed);
            pendingKey->setAccepted(changed.isAccepted());
        }
        return true;
    // Tells the parent of the focus change where the control has a code for it. The codes are set
    // when the widget is made; 0 means this kind of control does not report it.
    case WM_SETFOCUS:
        if (setFocusCode != 0 && ownerWindow() != nullptr)
            notifyParent(ownerWindow(), setFocusCode);
        return true;
    case WM_KILLFOCUS:
        if (killFocusCode != 0 && ownerWindow() != nullptr)
            notifyParent(ownerWindow(), killFocusCode);
        return true;
    default:
        return false;
    }
}

void CONTROL_PEER_BASE::dispatchKey(QKeyEvent *e)
{
    // Without an application object (whose event filter does it) the
    // window's own keys (a dialog's Enter and Escape) come first.
    if (AfxGetApp() == nullptr) {
        // Goes from the control up to and including its top-level widget and then stops. The
        // control's own window is passed over, because it gets the key as WM_KEYDOWN below; a
        // window above that consumes the key ends the dispatch.
        for (QWidget *w = asWidget(); w != nullptr; w = w->isWindow() ? nullptr : w->parentWidget())
            if (CWnd *window = windowOfWidget(w); window != nullptr && window != ownerWindow() &&
                window->PreTranslateKey(virtualKeyOf(e), keyModifiersOf(e->modifiers())))
                return;
    }
    // A handler may destroy the control, for example when Enter closes a dialog. The guard is
    // tested after each send, before a member of this object is touched again.
    QPointer<QWidget> alive(asWidget());
    // A handler can cause another key to be dispatched to the same control before this one is
    // done. The outer key is put back at the end, so that its default handling does not find a
    // null or stale event.
    QKeyEvent *outer = pendingKey;
    pendingKey = e;
    // Swallowed unless the default handling runs and the widget lets the
    // key go on to its parent.
    e->accept();
    ownerWindow()->SendMessage(WM_KEYDOWN, virtualKeyOf(e), keyData(e));
    if (alive.isNull())
        return;
    // WM_CHAR follows for keys that type something, whatever the WM_KEYDOWN handler did. The owner
    // is tested again because that handler may have taken the window off the widget.
    if (UINT ch = typedChar(e); ch != 0 && ownerWindow() != nullptr)
        ownerWindow()->SendMessage(WM_CHAR, ch, keyData(e));
    if (alive.isNull())
        return;
    pendingKey = outer;
}

bool CONTROL_PEER_BASE::translateKeyUp(QKeyEvent *e)
{
    // With an application object nothing is done here. The release that Qt reports for each
    // automatic repeat is no real one and is not offered to the windows above.
    if (AfxGetApp() != nullptr || e->isAutoRepeat())
        return false;
    for (QWidget *w = asWidget(); w != nullptr; w = w->isWindow() ? nullptr : w->parentWidget())
        if (CWnd *window = windowOfWidget(w); window != nullptr && window != ownerWindow() &&
            window->PreTranslateKeyUp(virtualKeyOf(e), keyModifiersOf(e->modifiers())))
            return true;
    return false;
}

// Turns Qt's focus signal for the whole application into messages to the controls.
// makeControlWidget calls this for every widget, so the flag keeps the connection to a single one;
// a second would send each message twice.
void watchFocusChanges()
{
    static bool watching = false;
    if (watching)
        return;
    watching = true;
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget *old, QWidget *now) {
        // The focus may sit on an inner widget, such as the edit field of a combo, so the nearest
        // window object at or above it counts. A move between two parts of one control gives the
        // same window twice and is no change.
        CWnd *lost = windowAtOrAbove(old);
        CWnd *gained = windowAtOrAbove(now);
        if (lost == gained)
            return;
        // Looks at the nearest widget that has a window object and tells whether it is a control;
        // windows of the program's own get no focus messages from here.
        auto isControl = [](QWidget *w) {
            for (; w != nullptr; w = w->parentWidget())
                if (windowOfWidget(w) != nullptr)
                    return dynamic_cast<CONTROL_PEER_BASE *>(w) != nullptr;
            return false;
        };
        QPointer<QWidget> gainedWidget(now);
        if (lost != nullptr && isControl(old))
            lost->SendMessage(WM_KILLFOCUS, reinterpret_cast<WPARAM>(gained));
        // The WM_KILLFOCUS handler just run may have destroyed the newly focused widget or given
        // it another window, so both are checked before WM_SETFOCUS goes out.
        if (gained != nullptr && !gainedWidget.isNull() && isControl(now) && windowAtOrAbove(now) == gained)
            gained->SendMessage(WM_SETFOCUS, reinterpret_cast<WPARAM>(lost));
    });
}

// The low word of wParam holds the control's id and the high word the code, which OnChildNotify
// takes out again. Without a parent the notification is dropped. The id is read at the time of
// sending, so a change by SetDlgCtrlID holds at once.
void notifyParent(CWnd *control, UINT code)
{
    if (CWnd *parent = control->GetParent(); parent != nullptr)
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(UINT(control->GetDlgCtrlID()), code),
                            reinterpret_cast<LPARAM>(control));
}

// The header is usually the first part of a larger structure, as with NMUPDOWN, so lParam gives
// the parent the whole of it. Without a parent the result is 0, which the callers that ask
// permission take as consent.
LRESULT notifyParent(CWnd *control, NMHDR *header, UINT code)
{
    header->hwndFrom = control;
    header->idFrom = UINT_PTR(control->GetDlgCtrlID());
    header->code = code;
    CWnd *parent = control->GetParent();
    return parent != nullptr ? parent->SendMessage(WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header)) : 0;
}

// ---- making controls

CWnd *makeControlObject(const char *className)
{
    QString name = fromUtf8(className);
    // Class names are compared without regard to case, so "BUTTON" and "Button" name the same
    // class.
    auto is = [&name](const char *wanted) { return name.compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0; };
    if (is(WC_BUTTON)) return new CButton;
    if (is(WC_EDIT)) return new CEdit;
    if (is(WC_STATIC)) return new CStatic;
    if (is(WC_COMBOBOX)) return new CComboBox;
    if (is(WC_LISTBOX)) return new CListBox;
    if (is(UPDOWN_CLASS)) return new CSpinButtonCtrl;
    if (is(PROGRESS_CLASS)) return new CProgressCtrl;
    if (is(TRACKBAR_CLASS)) return new CSliderCtrl;
    if (is(WC_TABCONTROL)) return new CTabCtrl;
    if (is(WC_LISTVIEW)) return new CListCtrl;
    if (is(WC_TREEVIEW)) return new CTreeCtrl;
    if (is(WC_SCROLLBAR)) return new CScrollBar;
    // A class of the program's own gets a plain CWnd, matching makeControlWidget, which gives no
    // widget for it.
    return new CWnd;
}

// The height a control really takes. A combo's height in a template includes its dropped list,
// while the widget is only the closed face, so it is cut to what Qt suggests: with a suggestion of
// 25, an asked 100 gives 25 and an asked 12 stays 12. Negative heights become 0.
int afxShownHeight(const QWidget *widget, int asked)
{
    asked = std::max(asked, 0);
    if (const auto *combo = qobject_cast<const QComboBox *>(widget); combo != nullptr)
        return std::min(asked, combo->sizeHint().height());
    return asked;
}

QWidget *makeControlWidget(CWnd *window, const char *className, const char *text, DWORD style, QWidget *parent)
{
    // Makes the widget for a known class, sets it up from the style bits and connects its signals
    // to the parent's notifications. The lambdas look up the window each time instead of keeping
    // the pointer given here, because SubclassDlgItem can move the widget to another object.
    QString name = fromUtf8(className);
    QString caption = fromUtf8(text);
    auto is = [&name](const char *wanted) { return name.compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0; };
    watchFocusChanges();
    // A control without WS_TABSTOP still takes the focus when clicked; it is only left out of the
    // Tab order.
    Qt::FocusPolicy focus = (style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus;
    if (is(WC_BUTTON)) {
        DWORD kind = style & BS_TYPEMASK;
        if (kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE || kind == BS_AUTO3STATE) {
            auto *check = new CHECK_PEER(window, parent);
            check->setText(caption);
            check->setTristate(kind == BS_3STATE || kind == BS_AUTO3STATE);
            check->automatic = kind == BS_AUTOCHECKBOX || kind == BS_AUTO3STATE;
            // The clicked signal comes from the user's action and not from setChecked or
            // setCheckState, so a check set by the program sends no BN_CLICKED.
            QObject::connect(check, &QAbstractButton::clicked, check, [check]() {
                if (CWnd *w = windowOfWidget(check); w != nullptr)
                    notifyParent(w, BN_CLICKED);
            });
            check->setFocusPolicy(focus);
            return check;
        }
        if (kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON) {
            auto *radio = new RADIO_PEER(window, parent);
            radio->setText(caption);
            radio->automatic = kind == BS_AUTORADIOBUTTON;
            QObject::connect(radio, &QAbstractButton::clicked, radio, [radio]() {
                if (CWnd *w = windowOfWidget(radio); w != nullptr)
                    notifyParent(w, BN_CLICKED);
            });
            radio->setFocusPolicy(focus);
            return radio;
        }
        if (kind == BS_GROUPBOX) {
            auto *group = new GROUP_PEER(window, parent);
            group->setTitle(caption);
            group->setFocusPolicy(Qt::NoFocus);
            // Only a frame: clicks go through it to what it surrounds, also
            // where it lies over controls made before it.
            group->setAttribute(Qt::WA_TransparentForMouseEvents);
            return group;
        }
        auto *button = new BUTTON_PEER(window, parent);
        button->setText(caption);
        // In a dialog Qt makes push buttons default ones as they get the focus. That is turned
        // off, so the default button is the one BS_DEFPUSHBUTTON names.
        button->setAutoDefault(false);
        button->setDefault(kind == BS_DEFPUSHBUTTON);
        button->ownerDraw = kind == BS_OWNERDRAW;
        // A click gives the focus only through the press's default handling
        // (see BUTTON_PEER), so a button that takes the press for itself
        // leaves the focus, and the focused edit's check, where they were.
        button->setFocusPolicy(focus == Qt::StrongFocus ? Qt::TabFocus : Qt::NoFocus);
        // Push buttons report focus changes only when the style asks for it; edits and combos
        // below do so in any case.
        if (style & BS_NOTIFY) {
            button->setFocusCode = BN_SETFOCUS;
            button->killFocusCode = BN_KILLFOCUS;
        }
        QObject::connect(button, &QAbstractButton::clicked, button, [button]() {
            if (CWnd *w = windowOfWidget(button); w != nullptr)
                notifyParent(w, BN_CLICKED);
        });
        return button;
    }
    if (is(WC_EDIT)) {
        if (style & ES_MULTILINE) {
            auto *memo = new MEMO_PEER(window, parent);
            memo->setPlainText(caption);
            // Tab moves on to the next control instead of typing a tab character into the text.
            memo->setTabChangesFocus(true);
            memo->setReadOnly(style & ES_READONLY);
            // Lines wrap at the edge unless the style lets the text run sideways.
            memo->setLineWrapMode((style & (WS_HSCROLL | ES_AUTOHSCROLL)) ? QPlainTextEdit::NoWrap
                                                                          : QPlainTextEdit::WidgetWidth);
            memo->setFocusPolicy(focus);
            memo->setFocusCode = EN_SETFOCUS;
            memo->killFocusCode = EN_KILLFOCUS;
            // Connected after the caption is set, so making the control sends no EN_CHANGE.
            QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [memo]() {
                if (CWnd *w = windowOfWidget(memo); w != nullptr)
                    notifyParent(w, EN_CHANGE);
            });
            return memo;
        }
        auto *edit = new EDIT_PEER(window, parent);
        edit->setText(caption);
        edit->setFrame(true);
        edit->setReadOnly(style & ES_READONLY);
        if (style & ES_PASSWORD)
            edit->setEchoMode(QLineEdit::Password);
        if (style & ES_CENTER)
            edit->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        else if (style & ES_RIGHT)
            edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        edit->setFocusPolicy(focus);
        edit->setFocusCode = EN_SETFOCUS;
        edit->killFocusCode = EN_KILLFOCUS;
        connectEdit(edit);
        return edit;
    }
    if (is(WC_STATIC)) {
        auto *label = new STATIC_PEER(window, parent);
        // Must come before setStaticText, which reads it to decide about the '&' marks.
        label->noPrefix = (style & SS_NOPREFIX) != 0;
        DWORD kind = style & SS_TYPEMASK;
        // For these kinds the caption is not text to show, so the label and its stored text stay
        // empty.
        if (kind != SS_ICON && kind != SS_BITMAP && kind != SS_OWNERDRAW)
            label->setStaticText(caption);
        // Only the plain left, centred and right kinds break lines; the others keep their text on
        // one line.
        label->setWordWrap(kind == SS_LEFT || kind == SS_CENTER || kind == SS_RIGHT);
        label->setAlignment(Qt::AlignTop | (kind == SS_CENTER ? Qt::AlignHCenter
                                            : kind == SS_RIGHT ? Qt::AlignRight
                                                               : Qt::AlignLeft));
        // Swaps the top alignment for a vertically centred one and leaves the horizontal part
        // alone.
        if (style & SS_CENTERIMAGE)
            label->setAlignment((label->alignment() & ~Qt::AlignTop) | Qt::AlignVCenter);
        if (kind == SS_ETCHEDHORZ || kind == SS_ETCHEDVERT || kind == SS_ETCHEDFRAME || kind == SS_BLACKFRAME)
            label->setFrameStyle(QFrame::Box | QFrame::Sunken);
        // Comes after the etched kinds, so with both given the sunken panel wins.
        if (style & SS_SUNKEN)
            label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // Without this Qt would guess whether the text is rich text, and a caption holding markup
        // would lose its tags instead of showing them.
        label->setTextFormat(Qt::PlainText);
        label->setFocusPolicy(Qt::NoFocus);
        return label;
    }
    if (is(WC_COMBOBOX)) {
        auto *combo = new COMBO_PEER(window, parent);
        // The low two bits of the style tell the kinds of combo apart: two of them have an edit
        // field, the remaining one only picks from the list.
        DWORD kind = style & 0x3;
        combo->setEditable(kind == CBS_DROPDOWN || kind == CBS_SIMPLE);
        // By default Qt adds a typed text to the list when Enter is pressed; here the items are
        // the program's alone.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setFocusPolicy(focus);
        combo->setFocusCode = CBN_SETFOCUS;
        combo->killFocusCode = CBN_KILLFOCUS;
        if (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) {
            combo->ownerDraw = new OWNER_DRAW_DELEGATE(window, combo, ODT_COMBOBOX);
            combo->setItemDelegate(combo->ownerDraw);
        }
        // The activated signal comes when the user picks an item, not when the program sets the
        // index, so SetCurSel does not notify.
        QObject::connect(combo, &QComboBox::activated, combo, [combo]() {
            if (CWnd *w = windowOfWidget(combo); w != nullptr) {
                notifyParent(w, CBN_SELCHANGE);
                if (windowOfWidget(combo) == w)
                    notifyParent(w, CBN_SELENDOK);
            }
        });
        // Unlike the textChanged used for edits, textEdited fires on the user's typing alone, so a
        // text set by the program sends no CBN_EDITCHANGE.
        if (combo->lineEdit() != nullptr)
            QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, combo, [combo]() {
                if (CWnd *w = windowOfWidget(combo); w != nullptr)
                    notifyParent(w, CBN_EDITCHANGE);
            });
        return combo;
    }
    if (is(WC_LISTBOX)) {
        auto *list = new LIST_PEER(window, parent);
        // With both bits set, the extended selection wins.
        list->setSelectionMode((style & LBS_EXTENDEDSEL)   ? QAbstractItemView::ExtendedSelection
                               : (style & LBS_MULTIPLESEL) ? QAbstractItemView::MultiSelection
                                                           : QAbstractItemView::SingleSelection);
        list->setSortingEnabled(style & LBS_SORT);
        list->setFocusPolicy(focus);
        // A list box tells its parent of the focus, the selection and double clicks only with
        // LBS_NOTIFY.
        list->setFocusCode = (style & LBS_NOTIFY) ? UINT(LBN_SETFOCUS) : 0u;
        list->killFocusCode = (style & LBS_NOTIFY) ? UINT(LBN_KILLFOCUS) : 0u;
        if (style & LBS_OWNERDRAWFIXED)
            list->setItemDelegate(new OWNER_DRAW_DELEGATE(window, list, ODT_LISTBOX));
        QObject::connect(list, &QListWidget::itemSelectionChanged, list, [list]() {
            CWnd *w = windowOfWidget(list);
            // The signal also comes for changes by the program, which QUIET_LIST marks. The style
            // is read at each signal and not remembered from creation.
            if (w != nullptr && !list->quiet && (w->GetStyle() & LBS_NOTIFY))
                notifyParent(w, LBN_SELCHANGE);
        });
        QObject::connect(list, &QListWidget::itemDoubleClicked, list, [list]() {
            CWnd *w = windowOfWidget(list);
            if (w != nullptr && (w->GetStyle() & LBS_NOTIFY))
                notifyParent(w, LBN_DBLCLK);
        });
        return list;
    }
    if (is(UPDOWN_CLASS)) {
        auto *spin = new SPIN_PEER(window, parent);
        // A click on the arrows leaves the focus where it is, normally in the buddy being edited.
        spin->setFocusPolicy(Qt::NoFocus);
        return spin;
    }
    if (is(PROGRESS_CLASS)) {
        auto *bar = new PROGRESS_PEER(window, parent);
        bar->setOrientation((style & PBS_VERTICAL) ? Qt::Vertical : Qt::Horizontal);
        bar->setTextVisible(false);
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setFocusPolicy(Qt::NoFocus);
        return bar;
    }
    if (is(TRACKBAR_CLASS)) {
        auto *slider = new SLIDER_PEER(window, parent);
        slider->setOrientation((style & TBS_VERT) ? Qt::Vertical : Qt::Horizontal);
        slider->setTickPosition((style & TBS_NOTICKS) ? QSlider::NoTicks
                                : (style & TBS_BOTH)  ? QSlider::TicksBothSides
                                                      : QSlider::TicksBelow);
        slider->setRange(0, 100);
        slider->setFocusPolicy(focus);
        // Sends one scroll message to the parent: the code in the low word, the thumb's place
        // above it, and the control in lParam. The orientation picks the message.
        auto send = [slider](UINT code) {
            CWnd *w = windowOfWidget(slider);
            if (w == nullptr || w->GetParent() == nullptr)
                return;
            UINT message = (w->GetStyle() & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
            w->GetParent()->SendMessage(message, WPARAM(code) | (WPARAM(uint32_t(slider->sliderPosition())) << 16),
                                        reinterpret_cast<LPARAM>(w));
        };
        // Qt emits actionTriggered before it changes the value, so the action noted here tells the
        // valueChanged handler below what caused the change.
        QObject::connect(slider, &QAbstractSlider::actionTriggered, slider, [slider](int action) {
            slider->pendingAction = action;
        });
        QObject::connect(slider, &QAbstractSlider::valueChanged, slider, [slider, send]() {
            // Read and reset at once, so that one action explains one change. A click beside the
            // thumb gives SliderPageStepAdd, is sent as TB_PAGEDOWN and ends with TB_ENDTRACK; a
            // drag sends TB_THUMBTRACK for its moves and ends in sliderReleased.
            int action = slider->pendingAction;
            slider->pendingAction = -1;
            UINT code;
            switch (action) {
            case QAbstractSlider::SliderSingleStepAdd: code = TB_LINEDOWN; break;
            case QAbstractSlider::SliderSingleStepSub: code = TB_LINEUP; break;
            case QAbstractSlider::SliderPageStepAdd: code = TB_PAGEDOWN; break;
            case QAbstractSlider::SliderPageStepSub: code = TB_PAGEUP; break;
            case QAbstractSlider::SliderToMinimum: code = TB_TOP; break;
            case QAbstractSlider::SliderToMaximum: code = TB_BOTTOM; break;
            case QAbstractSlider::SliderMove: code = TB_THUMBTRACK; break;
            default: return;  // the program moved it
            }
            send(code);
            if (code != TB_THUMBTRACK)
                send(TB_ENDTRACK);
        });
        QObject::connect(slider, &QAbstractSlider::sliderReleased, slider, [send]() {
            send(TB_THUMBPOSITION);
            send(TB_ENDTRACK);
        });
        return slider;
    }
    if (is(WC_SCROLLBAR)) {
        auto *bar = new SCROLLBAR_PEER(window, parent);
        bar->setOrientation((style & SBS_VERT) ? Qt::Vertical : Qt::Horizontal);
        bar->setFocusPolicy(Qt::NoFocus);
        // The bar only reports: its parent decides every move, so Qt's own
        // step is taken back at once.
        auto send = [bar](UINT code, int position) {
            CWnd *w = windowOfWidget(bar);
            if (w == nullptr || w->GetParent() == nullptr)
                return;
            UINT message = (w->GetStyle() & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
            w->GetParent()->SendMessage(message, WPARAM(code) | (WPARAM(uint32_t(position)) << 16),
                                        reinterpret_cast<LPARAM>(w));
        };
        QObject::connect(bar, &QAbstractSlider::actionTriggered, bar, [bar, send](int action) {
            // Qt has already moved the slider position but not yet the value. Putting the position
            // back to the value makes Qt's own step come to nothing: at 10 with a page of 5,
            // wanted is 15, the bar returns to 10, and the parent gets 15 and moves the bar
            // through SetScrollInfo if it agrees.
            const int wanted = bar->sliderPosition();
            bar->setSliderPosition(bar->value());
            // SB_ENDSCROLL here means an action with no move to report, so it is not sent.
            const UINT code = scrollCodeOf(action);
            if (code != SB_ENDSCROLL)
                send(code, wanted);
        });
        QObject::connect(bar, &QAbstractSlider::sliderReleased, bar, [bar, send]() {
            send(SB_THUMBPOSITION, bar->sliderPosition());
            send(SB_ENDSCROLL, 0);
        });
        return bar;
    }
    if (is(WC_LISTVIEW))
        return makeListViewWidget(window, style, parent);
    if (is(WC_TREEVIEW))
        return makeTreeViewWidget(window, style, parent);
    if (is(WC_TABCONTROL)) {
        auto *tabs = new TAB_PEER(window, parent);
        tabs->setFocusPolicy(focus);
        tabs->setExpanding(false);
        // Qt emits currentChanged for tabs changed by the program as well; quiet keeps those from
        // the parent. TCN_SELCHANGING was asked earlier, in the widget's mouse and key handling,
        // while the old tab was still current.
        QObject::connect(tabs, &QTabBar::currentChanged, tabs, [tabs]() {
            CWnd *w = windowOfWidget(tabs);
            if (w != nullptr && !tabs->quiet) {
                NMHDR header;
                notifyParent(w, &header, TCN_SELCHANGE);
            }
        });
        return tabs;
    }
    // CWnd::Create takes null as the sign to make a window of the program's own class.
    return nullptr;
}

void attachSpinBuddy(QWidget *spinWidget, CWnd *buddy)
{
    // Links the spin and its buddy both ways: the spin holds the buddy to read and write its
    // number, and with UDS_ARROWKEYS the buddy holds the spin for its up and down keys. Anything
    // but an up-down widget is ignored.
    auto *spin = dynamic_cast<SPIN_PEER *>(spinWidget);
    if (spin == nullptr)
        return;
    // The old buddy lets go of the spin first, or its arrow keys would go on stepping it. When the
    // same buddy is given again, the link is set once more below.
    if (auto *old = dynamic_cast<CONTROL_PEER_BASE *>(spin->buddy.data()); old != nullptr)
        old->arrowSpin = nullptr;
    // A spin given the buddy it already sits beside (a dialog naming the
    // edit its template paired the spin with) leaves both where they are:
    // aligning again would take the spin's width off the edit once more.
    const bool aligned = spin->buddy != nullptr && spin->buddy == widgetOf(buddy);
    spin->buddy = widgetOf(buddy);
    // A null buddy ends here with the old link undone, which is how a buddy is taken off.
    if (spin->buddy == nullptr || spin->owner == nullptr)
        return;
    DWORD style = spin->owner->GetStyle();
    if (style & UDS_ARROWKEYS)
        if (auto *peer = dynamic_cast<CONTROL_PEER_BASE *>(spin->buddy.data()); peer != nullptr)
            peer->arrowSpin = spin;
    // The spin takes its width out of the buddy and the buddy's full height. With a buddy at x 10,
    // 60 wide, and a spin 16 wide, aligning right leaves the buddy 44 wide and puts the spin at
    // 54; aligning left moves the buddy to 26 and puts the spin at 10.
    if ((style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) && !aligned) {
        QRect b = spin->buddy->geometry();
        int w = spin->width();
        if (style & UDS_ALIGNRIGHT) {
            spin->buddy->setGeometry(b.x(), b.y(), b.width() - w, b.height());
            spin->setGeometry(b.x() + b.width() - w, b.y(), w, b.height());
        } else {
            spin->buddy->setGeometry(b.x() + w, b.y(), b.width() - w, b.height());
            spin->setGeometry(b.x(), b.y(), w, b.height());
        }
    }
}

// ---- CWnd: child windows by id

BOOL CWnd::Create(const char *lpszClassName, const char *lpszWindowName, DWORD dwStyle, const CRect &rect,
                  CWnd *pParentWnd, UINT nID)
{
    // A child is placed in the parent's client widget, so that its coordinates count from the
    // client area. A parent without a window gives a widget with no parent.
    QWidget *parentWidget = pParentWnd != nullptr && pParentWnd->m_peer != nullptr ? pParentWnd->m_peer->client()
                                                                                    : nullptr;
    QWidget *widget = lpszClassName != nullptr
                          ? makeControlWidget(this, lpszClassName, lpszWindowName, dwStyle, parentWidget)
                          : nullptr;
    if (widget == nullptr) {
        // A window of the program's own class: the window's own peer.
        m_pParent = pParentWnd;
        m_style = dwStyle;
        m_nID = nID;
        m_peer = CreatePeer(pParentWnd);
        if (m_peer == nullptr)
            return FALSE;
        m_peer->widget->setGeometry(rect.left, rect.top, std::max(rect.Width(), 0), std::max(rect.Height(), 0));
        if (lpszWindowName != nullptr)
            m_peer->widget->setWindowTitle(QString::fromUtf8(lpszWindowName));
        // A window without a parent is shown whatever its style says; a child only with
        // WS_VISIBLE.
        m_peer->widget->setVisible(pParentWnd == nullptr || (dwStyle & WS_VISIBLE));
        m_peer->widget->setEnabled(!(dwStyle & WS_DISABLED));
        if (dwStyle & WS_HSCROLL)
            ShowScrollBar(SB_HORZ, TRUE);
        if (dwStyle & WS_VSCROLL)
            ShowScrollBar(SB_VERT, TRUE);
        return SendCreate(lpszClassName, lpszWindowName);
    }
    // For a control the fields and the peer are filled in after the widget exists, and SendCreate
    // comes last, so handlers run at creation find the window complete, with its size, state and
    // buddy.
    m_pParent = pParentWnd;
    m_style = dwStyle;
    m_nID = nID;
    m_peer = new WND_PEER;
    m_peer->widget = widget;
    // The height passes through afxShownHeight, so a combo takes only its closed height however
    // tall it was asked for.
    widget->setGeometry(rect.left, rect.top, std::max(rect.Width(), 0), afxShownHeight(widget, rect.Height()));
    widget->setEnabled(!(dwStyle & WS_DISABLED));
    widget->setVisible(dwStyle & WS_VISIBLE);
    // UDS_AUTOBUDDY pairs the spin with the control made just before it. This comes after
    // setGeometry, because aligning uses the spin's width. A spin that is the first child finds no
    // buddy.
    if (auto *spin = dynamic_cast<SPIN_PEER *>(widget);
        spin != nullptr && (dwStyle & UDS_AUTOBUDDY) && pParentWnd != nullptr) {
        std::vector<CWnd *> siblings = pParentWnd->GetChildren();
        auto self = std::find(siblings.begin(), siblings.end(), this);
        if (self != siblings.end() && self != siblings.begin())
            attachSpinBuddy(spin, *(self - 1));
    }
    return SendCreate(lpszClassName, lpszWindowName);
}

// Only the number changes. Notifications and GetDlgItem read it afresh, so they use the new id
// from the next call on.
int CWnd::SetDlgCtrlID(int nID)
{
    int old = int(m_nID);
    m_nID = UINT(nID);
    return old;
}

// The direct children that have a window object, in Qt's child order: the order of creation unless
// widgets were raised or lowered. Radio groups, automatic buddies and the Tab order depend on it.
// Top-level windows owned by this one and helper widgets without a window object are left out.
std::vector<CWnd *> CWnd::GetChildren() const
{
    std::vector<CWnd *> children;
    if (m_peer == nullptr)
        return children;
    for (QObject *child : m_peer->client()->children())
        if (auto *w = qobject_cast<QWidget *>(child); w != nullptr && !w->isWindow())
            if (CWnd *window = windowOfWidget(w); window != nullptr)
                children.push_back(window);
    return children;
}

// True at any depth below this window, as long as both lie in the same top-level window; a window
// is not its own child.
BOOL CWnd::IsChild(const CWnd *pWnd) const
{
    QWidget *mine = widgetOf(this), *theirs = widgetOf(pWnd);
    return mine != nullptr && theirs != nullptr && theirs != mine && mine->isAncestorOf(theirs);
}

// Searches the direct children only. Where several share an id, the first in child order is found,
// so the later ones cannot be reached by it.
CWnd *CWnd::GetDlgItem(int nID) const
{
    for (CWnd *child : GetChildren())
        if (child->m_nID == UINT(nID))
            return child;
    return nullptr;
}

void CWnd::SetDlgItemText(int nID, const char *text)
{
    if (CWnd *item = GetDlgItem(nID); item != nullptr)
        item->SetWindowText(text);
}

std::string CWnd::GetDlgItemText(int nID) const
{
    CWnd *item = GetDlgItem(nID);
    return item != nullptr ? item->GetWindowText() : std::string();
}

// The result counts bytes, not characters, and is 0 both for an empty text and for a missing
// control.
int CWnd::GetDlgItemText(int nID, std::string &text) const
{
    text = GetDlgItemText(nID);
    return int(text.size());
}

// The same bits can be written in two ways: 0xFFFFFFFF gives "-1" when signed and "4294967295"
// when not.
void CWnd::SetDlgItemInt(int nID, UINT value, BOOL bSigned)
{
    std::string text = bSigned ? std::to_string(int(value)) : std::to_string(value);
    SetDlgItemText(nID, text.c_str());
}

// Reads the control's text as a whole number, with blanks round it allowed. It is read in 64 bits
// first, so that a number too large for 32 shows up as out of range. "-5" gives 4294967291 when
// signed, which is -5 as an int, and fails when unsigned. A failure returns 0, so only *pTrans
// tells it from a real 0.
UINT CWnd::GetDlgItemInt(int nID, BOOL *pTrans, BOOL bSigned) const
{
    QString text = QString::fromStdString(GetDlgItemText(nID)).trimmed();
    bool ok = false;
    qlonglong value = text.toLongLong(&ok);
    if (ok && bSigned)
        ok = value >= INT32_MIN && value <= INT32_MAX;
    if (ok && !bSigned)
        ok = value >= 0 && value <= qlonglong(UINT32_MAX);
    if (pTrans != nullptr)
        *pTrans = ok;
    return ok ? UINT(uint32_t(value)) : 0;
}

// The value 2, the undecided state, exists for check boxes alone; other buttons take anything but
// 0 as checked. Checking a radio button this way does not clear the others of its group;
// CheckRadioButton does that.
void CWnd::CheckDlgButton(int nID, UINT nCheck)
{
    if (auto *button = qobject_cast<QAbstractButton *>(widgetOf(GetDlgItem(nID))); button != nullptr) {
        if (auto *check = qobject_cast<QCheckBox *>(button); check != nullptr)
            check->setCheckState(nCheck == 2 ? Qt::PartiallyChecked : nCheck ? Qt::Checked : Qt::Unchecked);
        else
            button->setChecked(nCheck != 0);
    }
}

// Returns the values CheckDlgButton takes: 0, 1, or 2 for an undecided check box. A missing
// control, or one that is no button, counts as unchecked.
UINT CWnd::IsDlgButtonChecked(int nID) const
{
    auto *button = qobject_cast<QAbstractButton *>(widgetOf(GetDlgItem(nID)));
    if (button == nullptr)
        return 0;
    if (auto *check = qobject_cast<QCheckBox *>(button); check != nullptr)
        return check->checkState() == Qt::PartiallyChecked ? 2u : check->checkState() == Qt::Checked ? 1u : 0u;
    return button->isChecked() ? 1u : 0u;
}

// Checks one button and clears the others with ids in the range, both ends included. The range
// decides here, not WS_GROUP. If the id to check lies outside the range, every button in it ends
// up clear.
void CWnd::CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton)
{
    for (CWnd *child : GetChildren())
        if (int id = int(child->m_nID); id >= nIDFirstButton && id <= nIDLastButton)
            if (auto *button = qobject_cast<QAbstractButton *>(widgetOf(child)); button != nullptr)
                button->setChecked(id == nIDCheckButton);
}

// The first checked button in child order whose id lies in the range; 0 when none is.
int CWnd::GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton) const
{
    for (CWnd *child : GetChildren())
        if (int id = int(child->m_nID); id >= nIDFirstButton && id <= nIDLastButton)
            if (auto *button = qobject_cast<QAbstractButton *>(widgetOf(child)); button != nullptr && button->isChecked())
                return id;
    return 0;
}

LRESULT CWnd::SendDlgItemMessage(int nID, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd *item = GetDlgItem(nID);
    return item != nullptr ? item->SendMessage(message, wParam, lParam) : 0;
}

// Moves an existing control to this object, which must not have a window yet. The widget stays the
// same, so what it holds, such as text, items and selection, carries over; only the object that
// gets its messages changes.
BOOL CWnd::SubclassDlgItem(UINT nID, CWnd *pParent)
{
    CWnd *current = pParent != nullptr ? pParent->GetDlgItem(int(nID)) : nullptr;
    if (current == nullptr || current == this || m_peer != nullptr)
        return FALSE;
    auto *base = dynamic_cast<PEER_BASE *>(current->m_peer->widget.data());
    if (base == nullptr)
        return FALSE;
    // The window moves to this object; the one it had keeps no window.
    m_peer = current->m_peer;
    m_pParent = current->m_pParent;
    m_style = current->m_style;
    m_nID = current->m_nID;
    // The former object lets go of the peer, so that two objects never hold one window. From the
    // next line on the widget sends its messages to this object.
    current->m_peer = nullptr;
    base->owner = this;
    return TRUE;
}

// The next or previous Tab stop among the direct children, going round at the ends. Null when
// there is none.
CWnd *CWnd::GetNextDlgTabItem(CWnd *pCtl, BOOL bPrevious) const
{
    // A control counts as shown by its own state, so that a dialog not yet
    // on the screen (at WM_INITDIALOG) finds its first tab stop.
    std::vector<CWnd *> stops;
    for (CWnd *child : GetChildren())
        if ((child->m_style & WS_TABSTOP) && child->m_peer != nullptr && m_peer != nullptr &&
            child->m_peer->widget->isVisibleTo(m_peer->widget) && child->IsWindowEnabled())
            stops.push_back(child);
    if (stops.empty())
        return nullptr;
    // A starting control that is null or no Tab stop has no place in the list, so the search
    // begins at the first stop, or at the last when going back.
    auto at = std::find(stops.begin(), stops.end(), pCtl);
    if (at == stops.end())
        return bPrevious ? stops.back() : stops.front();
    std::ptrdiff_t i = at - stops.begin();
    std::ptrdiff_t n = std::ptrdiff_t(stops.size());
    // Adding n before the second remainder keeps the index from going negative: going back from
    // stop 0 of 3, -1 % 3 is -1 in C++, plus 3 gives 2, the last stop.
    return stops[size_t(((bPrevious ? i - 1 : i + 1) % n + n) % n)];
}

// Returns whether the window was disabled before the call, not whether the call worked. Qt counts
// a widget inside a disabled parent as disabled, so the answer can be TRUE although this window
// was never disabled itself.
BOOL CWnd::EnableWindow(BOOL bEnable)
{
    if (m_peer == nullptr)
        return FALSE;
    BOOL wasDisabled = !m_peer->widget->isEnabled();
    m_peer->widget->setEnabled(bEnable != FALSE);
    m_style = bEnable ? (m_style & ~WS_DISABLED) : (m_style | WS_DISABLED);
    return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const { return m_peer != nullptr && m_peer->widget->isEnabled(); }

// The focus can sit on a part inside a control; the window object at or above that part is
// returned.
CWnd *CWnd::GetFocus() { return windowAtOrAbove(afxKeyFocus()); }

void CWnd::ClientToScreen(CPoint *point) const
{
    if (m_peer == nullptr)
        return;
    // Measured from the client widget, so 0,0 is the corner of the client area. Without a window
    // the point is left unchanged.
    QPoint p = m_peer->client()->mapToGlobal(QPoint(point->x, point->y));
    *point = {p.x(), p.y()};
}

void CWnd::ScreenToClient(CPoint *point) const
{
    if (m_peer == nullptr)
        return;
    QPoint p = m_peer->client()->mapFromGlobal(QPoint(point->x, point->y));
    *point = {p.x(), p.y()};
}

void CWnd::ClientToScreen(CRect *rect) const
{
    // The two corners are moved one by one; since the move is a plain shift, width and height stay
    // the same.
    CPoint a{rect->left, rect->top}, b{rect->right, rect->bottom};
    ClientToScreen(&a);
    ClientToScreen(&b);
    *rect = {a.x, a.y, b.x, b.y};
}

void CWnd::ScreenToClient(CRect *rect) const
{
    CPoint a{rect->left, rect->top}, b{rect->right, rect->bottom};
    ScreenToClient(&a);
    ScreenToClient(&b);
    *rect = {a.x, a.y, b.x, b.y};
}

void CWnd::SetFont(CFont *pFont, BOOL)
{
    if (m_peer == nullptr || pFont == nullptr)
        return;
    QFont font(QString::fromStdString(pFont->m_face));
    // The sign of the height is dropped, so -13 and 13 both give 13 pixels, and 0 is raised to 1
    // because Qt takes no pixel size below that.
    font.setPixelSize(std::max(1, std::abs(pFont->m_height)));
    // Weights are reduced to two: everything from FW_BOLD up is bold, the rest normal.
    font.setWeight(pFont->m_weight >= FW_BOLD ? QFont::Bold : QFont::Normal);
    font.setItalic(pFont->m_italic);
    afxApplyFontWidth(font, pFont->m_width);
    m_peer->widget->setFont(font);
}

// Gives a control the first chance at its own notification, through the entries of its own message
// map for reflected messages. TRUE means it is dealt with and the parent's map is not tried; a
// handler that returns a BOOL decides that for itself.
BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult)
{
    int code = 0;
    if (message == WM_COMMAND)
        code = int(HIWORD(wParam));
    else if (message == WM_NOTIFY)
        code = int(reinterpret_cast<NMHDR *>(lParam)->code);
    else
        return FALSE;
    const AFX_MSGMAP_ENTRY *entry = FindEntry(WM_REFLECT_BASE + message, code, 0);
    if (entry == nullptr)
        return FALSE;
    switch (entry->nSig) {
    case AfxSig_vv:
        (this->*entry->pfn)();
        return TRUE;
    case AfxSig_bv:
        return (this->*afxHandlerAs<BOOL (CCmdTarget::*)()>(entry->pfn))();
    case AfxSig_notify: {
        // Takes the handler's result when the caller did not ask for one, as the handler always
        // needs a place to write it.
        LRESULT ignored = 0;
        (this->*afxHandlerAs<void (CCmdTarget::*)(NMHDR *, LRESULT *)>(entry->pfn))(
            reinterpret_cast<NMHDR *>(lParam), pResult != nullptr ? pResult : &ignored);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

// A notification goes first to the control it came from and then to this window's map, by code and
// id. FALSE means nobody took it.
BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT *pResult)
{
    auto *header = reinterpret_cast<NMHDR *>(lParam);
    if (header == nullptr)
        return FALSE;
    if (header->hwndFrom != nullptr && header->hwndFrom->OnChildNotify(WM_NOTIFY, 0, lParam, pResult))
        return TRUE;
    // A tool tip's request comes from the tip, a window of id 0; idFrom
    // names the tool.
    const UINT id = header->hwndFrom == nullptr && header->code == TTN_NEEDTEXT ? 0 : UINT(header->idFrom);
    const AFX_MSGMAP_ENTRY *entry = FindEntry(WM_NOTIFY, int(header->code), id);
    if (entry == nullptr)
        return FALSE;
    switch (entry->nSig) {
    case AfxSig_notify:
        (this->*afxHandlerAs<void (CCmdTarget::*)(NMHDR *, LRESULT *)>(entry->pfn))(header, pResult);
        return TRUE;
    case AfxSig_notify_range:
        (this->*afxHandlerAs<void (CCmdTarget::*)(UINT, NMHDR *, LRESULT *)>(entry->pfn))(id, header, pResult);
        return TRUE;
    // This kind of handler returns whether it took the notification; the two above count as having
    // taken it once they are called.
    case AfxSig_notify_ex:
        return (this->*afxHandlerAs<BOOL (CCmdTarget::*)(UINT, NMHDR *, LRESULT *)>(entry->pfn))(id, header,
                                                                                               pResult);
    default:
        return FALSE;
    }
}

// These base handlers pass the message on to the default handling, which for a control is
// controlDefault. An override that does not call its base therefore swallows the key, or the focus
// notification to the parent.
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnSetFocus(CWnd *) { Default(); }
void CWnd::OnKillFocus(CWnd *) { Default(); }

// Hands the drawing on to the control itself, whose DrawItem then runs. A parent that draws the
// items itself overrides this.
void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    LRESULT result = 0;
    if (lpDrawItemStruct != nullptr && lpDrawItemStruct->hwndItem != nullptr)
        lpDrawItemStruct->hwndItem->OnChildNotify(WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(lpDrawItemStruct),
                                                  &result);
}

// The measuring structure names no window, so the control is looked up by its id and has to be a
// direct child of this window.
void CWnd::OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct)
{
    LRESULT result = 0;
    if (CWnd *item = GetDlgItem(nIDCtl); item != nullptr && lpMeasureItemStruct != nullptr)
        item->OnChildNotify(WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(lpMeasureItemStruct), &result);
}

// ---- CButton

IMPLEMENT_DYNAMIC(CButton, CWnd)

BOOL CButton::Create(const char *lpszCaption, DWORD dwStyle, const CRect &rect, CWnd *pParentWnd, UINT nID)
{
    return CWnd::Create(WC_BUTTON, lpszCaption, dwStyle, rect, pParentWnd, nID);
}

int CButton::GetCheck() const
{
    auto *button = as<QAbstractButton>(this);
    if (button == nullptr)
        return 0;
    if (auto *check = qobject_cast<QCheckBox *>(button); check != nullptr)
        return check->checkState() == Qt::PartiallyChecked ? 2 : check->checkState() == Qt::Checked ? 1 : 0;
    return button->isChecked() ? 1 : 0;
}

void CButton::SetCheck(int nCheck)
{
    auto *button = as<QAbstractButton>(this);
    if (button == nullptr)
        return;
    if (auto *check = qobject_cast<QCheckBox *>(button); check != nullptr)
        check->setCheckState(nCheck == 2 ? Qt::PartiallyChecked : nCheck ? Qt::Checked : Qt::Unchecked);
    else
        button->setChecked(nCheck != 0);
}

// Puts the check value in the low bits and adds the pressed and focus bits, so a caller that wants
// just the check has to mask the result or use GetCheck.
UINT CButton::GetState() const
{
    auto *button = as<QAbstractButton>(this);
    if (button == nullptr)
        return 0;
    return UINT(GetCheck()) | (button->isDown() ? UINT(BST_PUSHED) : 0u) | (button->hasFocus() ? UINT(BST_FOCUS) : 0u);
}

void CButton::SetState(BOOL bHighlight)
{
    if (auto *button = as<QAbstractButton>(this); button != nullptr)
        button->setDown(bHighlight != FALSE);
}

UINT CButton::GetButtonStyle() const { return m_style & 0xFFFF; }

// Replaces the low 16 bits of the style and keeps the window bits above them. Of the new style
// only the default mark reaches the widget; a push button does not become a check box by it.
void CButton::SetButtonStyle(UINT nStyle, BOOL)
{
    m_style = (m_style & ~0xFFFFu) | (nStyle & 0xFFFF);
    if (auto *push = as<QPushButton>(this); push != nullptr)
        push->setDefault((nStyle & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
}

void CButton::SetBitmap(const CDIBSection *bitmap)
{
    auto *button = as<QAbstractButton>(this);
    if (button == nullptr)
        return;
    if (bitmap == nullptr) {
        button->setIcon(QIcon());
        return;
    }
    QImage image(reinterpret_cast<const uchar *>(bitmap->Bits()), bitmap->Width(), bitmap->Height(),
                 QImage::Format_RGB32);
    // The QImage above only points at the bitmap's pixels. The copy makes the icon independent, so
    // the caller may change or delete the bitmap afterwards.
    button->setIcon(QIcon(QPixmap::fromImage(image.copy())));
    button->setIconSize(QSize(bitmap->Width(), bitmap->Height()));
    // The picture takes the caption's place, so the button's window text is empty from here on.
    // Passing a null bitmap later removes the picture but does not bring the caption back.
    button->setText(QString());
}

// Empty, for a derived class to override. drawOwnItem reports WM_DRAWITEM as handled even when
// nothing was drawn.
void CButton::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult)
{
    return drawOwnItem(this, message, lParam) || CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

// ---- CScrollBar

IMPLEMENT_DYNAMIC(CScrollBar, CWnd)

BOOL CScrollBar::Create(DWORD dwStyle, const CRect &rect, CWnd *pParentWnd, UINT nID)
{
    return CWnd::Create(WC_SCROLLBAR, "", dwStyle, rect, pParentWnd, nID);
}

// Takes over the fields that fMask names, then works out the limit and the position anew from all
// of them, so a change of range or page alone also brings the position back inside.
BOOL CScrollBar::SetScrollInfo(const SCROLLINFO &info, BOOL)
{
    if (info.fMask & SIF_RANGE) {
        m_info.nMin = info.nMin;
        m_info.nMax = info.nMax;
    }
    if (info.fMask & SIF_PAGE)
        m_info.nPage = info.nPage;
    if (info.fMask & SIF_POS)
        m_info.nPos = info.nPos;
    // The last position still shows a full page: with 0 to 99 and a page of 10 the limit is 99 -
    // 10 + 1 = 90. A page of 0 counts as 1, which gives 99. When the page exceeds the range, the
    // limit is nMin and the bar cannot move.
    const int limit = std::max(m_info.nMin, m_info.nMax - std::max(int(m_info.nPage), 1) + 1);
    m_info.nPos = std::clamp(m_info.nPos, m_info.nMin, limit);
    if (auto *bar = qobject_cast<QScrollBar *>(m_peer != nullptr ? m_peer->widget.data() : nullptr); bar != nullptr) {
        // The new values come from the program, so the bar must not signal them as moves.
        const QSignalBlocker quiet(bar);
        bar->setRange(m_info.nMin, limit);
        bar->setPageStep(std::max(int(m_info.nPage), 1));
        bar->setValue(m_info.nPos);
        // Greyed out only when there is nothing to scroll and the caller passed
        // SIF_DISABLENOSCROLL; a call without that flag enables the bar again.
        bar->setEnabled(!((info.fMask & SIF_DISABLENOSCROLL) && limit <= m_info.nMin));
    }
    return TRUE;
}

BOOL CScrollBar::GetScrollInfo(SCROLLINFO *info, UINT mask) const
{
    if (info == nullptr)
        return FALSE;
    *info = m_info;
    // The whole structure is filled in whatever the mask says; the mask is only handed back in
    // fMask. nTrackPos comes from the widget and so follows the thumb.
    info->fMask = mask;
    if (auto *bar = qobject_cast<QScrollBar *>(m_peer != nullptr ? m_peer->widget.data() : nullptr); bar != nullptr)
        info->nTrackPos = bar->sliderPosition();
    return TRUE;
}

// ---- CEdit

IMPLEMENT_DYNAMIC(CEdit, CWnd)

BOOL CEdit::Create(DWORD dwStyle, const CRect &rect, CWnd *pParentWnd, UINT nID)
{
    return CWnd::Create(WC_EDIT, "", dwStyle, rect, pParentWnd, nID);
}

// The limit holds typing only, as the class library's edits keep it: a
// text the program sets may be longer.
void CEdit::LimitText(int nChars)
{
    // The limit sits on the widget, where controlDefault tests it for each typed character. 0 or a
    // negative number lifts it.
    if (auto *peer = dynamic_cast<CONTROL_PEER_BASE *>(widgetOf(this)); peer != nullptr)
        peer->typingLimit = std::max(nChars, 0);
}

UINT CEdit::GetLimitText() const
{
    auto *peer = dynamic_cast<CONTROL_PEER_BASE *>(widgetOf(this));
    if (peer == nullptr)
        return 0;
    // An edit without a limit answers 30000; the number is only reported and does not stop any
    // typing.
    return peer->typingLimit > 0 ? UINT(peer->typingLimit) : 30000u;
}

// Selects from the first position to the second. (0, -1) selects everything and a negative start
// removes the selection; positions past the end are cut to the text's length.
void CEdit::SetSel(int nStartChar, int nEndChar, BOOL)
{
    if (auto *edit = as<QLineEdit>(this); edit != nullptr) {
        int length = int(edit->text().size());
        if (nStartChar < 0) {
            edit->deselect();
            return;
        }
        int end = nEndChar < 0 || nEndChar > length ? length : nEndChar;
        // The length handed on may be negative, which Qt takes as a selection running backwards:
        // SetSel(5, 2) gives start 5 and length -3, so characters 2 to 5 are selected with the
        // caret at 2.
        int start = std::min(nStartChar, length);
        // The caret goes to the second position given.
        edit->setSelection(start, end - start);
    } else if (auto *memo = as<QPlainTextEdit>(this); memo != nullptr) {
        QTextCursor cursor = memo->textCursor();
        // Qt counts the final paragraph mark as a character, so the text itself is one shorter.
        int length = memo->document()->characterCount() - 1;
        if (nStartChar < 0) {
            cursor.clearSelection();
        } else {
            cursor.setPosition(std::min(nStartChar, length));
            cursor.setPosition(nEndChar < 0 || nEndChar > length ? length : nEndChar, QTextCursor::KeepAnchor);
        }
        // textCursor returns a copy; nothing changes in the widget until it is set back.
        memo->setTextCursor(cursor);
    }
}

// Without a selection both numbers are the caret's place. With one, the smaller comes first,
// whichever end the caret is at.
void CEdit::GetSel(int &nStartChar, int &nEndChar) const
{
    nStartChar = nEndChar = 0;
    if (auto *edit = as<QLineEdit>(this); edit != nullptr) {
        if (edit->hasSelectedText()) {
            nStartChar = edit->selectionStart();
            nEndChar = edit->selectionEnd();
        } else {
            nStartChar = nEndChar = edit->cursorPosition();
        }
    } else if (auto *memo = as<QPlainTextEdit>(this); memo != nullptr) {
        nStartChar = memo->textCursor().selectionStart();
        nEndChar = memo->textCursor().selectionEnd();
    }
}

DWORD CEdit::GetSel() const
{
    int start = 0, end = 0;
    GetSel(start, end);
    // Each position is cut to 16 bits, so one of 70000 comes out as 4464. For long texts use the
    // overload with two ints.
    return DWORD(start & 0xFFFF) | (DWORD(end & 0xFFFF) << 16);
}

// Replaces the selection, or inserts at the caret when there is none. The typing limit and the
// ES_NUMBER rule do not apply, as they are tested on typed characters only; the change is still
// reported as EN_CHANGE.
void CEdit::ReplaceSel(const char *lpszNewText, BOOL)
{
    if (auto *edit = as<QLineEdit>(this); edit != nullptr)
        edit->insert(fromUtf8(lpszNewText));
    else if (auto *memo = as<QPlainTextEdit>(this); memo != nullptr)
        memo->insertPlainText(fromUtf8(lpszNewText));
}

BOOL CEdit::SetReadOnly(BOOL bReadOnly)
{
    if (auto *edit = as<QLineEdit>(this); edit != nullptr)
        edit->setReadOnly(bReadOnly != FALSE);
    else if (auto *memo = as<QPlainTextEdit>(this); memo != nullptr)
        memo->setReadOnly(bReadOnly != FALSE);
    else
        return FALSE;
    // The style bit is kept in step with the widget, so that GetStyle tells the truth after a
    // change.
    m_style = bReadOnly ? (m_style | ES_READONLY) : (m_style & ~ES_READONLY);
    return TRUE;
}

// Any character but 0 hides the text behind Qt's own password mark; the character itself is not
// used. Multi-line edits are left as they are.
void CEdit::SetPasswordChar(char ch)
{
    if (auto *edit = as<QLineEdit>(this); edit != nullptr)
        edit->setEchoMode(ch != 0 ? QLineEdit::Password : QLineEdit::Normal);
}

int CEdit::GetLineCount() const
{
    // Counts the paragraphs, so a long line that wraps over three rows is one line here.
    // Everything else counts as a single line.
    if (auto *memo = as<QPlainTextEdit>(this); memo != nullptr)
        return memo->document()->blockCount();
    return 1;
}

BOOL CEdit::GetModify() const
{
    // Qt clears this flag when the program sets a single-line edit's text and sets it when the
    // user edits.
    if (auto *edit = as<QLineEdit>(this); edit != nullptr)
        return edit->isModified();
    if (auto *memo = as<QPlainTextEdit>(this); memo != nullptr)
        return memo->document()->isModified();
    return FALSE;
}

void CEdit::SetModify(BOOL bModified)
{
    if (auto *edit = as<QLineEdit>(this); edit != nullptr)
        edit->setModified(bModified != FALSE);
    else if (auto *memo = as<QPlainTextEdit>(this); memo != nullptr)
        memo->document()->setModified(bModified != FALSE);
}

// Deletes the selection only; without one the text stays as it is.
void CEdit::Clear() { ReplaceSel(""); }

void CEdit::Copy()
{
    if (auto *edit = as<QLineEdit>(this); edit != nullptr)
        edit->copy();
    else if (auto *memo = as<QPlainTextEdit>(this); memo != nullptr)
        memo->copy();
}

void CEdit::Cut()
{
    if (auto *edit = as<QLineEdit>(this); edit != nullptr)
        edit->cut();
    else if (auto *memo = as<QPlainTextEdit>(this); memo != nullptr)
        memo->cut();
}

void CEdit::Paste()
{
    if (auto *edit = as<QLineEdit>(this); edit != nullptr)
        edit->paste();
    else if (auto *memo = as<QPlainTextEdit>(this); memo != nullptr)
        memo->paste();
}

BOOL CEdit::Undo()
{
    if (auto *edit = as<QLineEdit>(this); edit != nullptr) {
        // TRUE says that there was an edit to ask, not that it had anything to undo.
        edit->undo();
        return TRUE;
    }
    if (auto *memo = as<QPlainTextEdit>(this); memo != nullptr) {
        memo->undo();
        return TRUE;
    }
    return FALSE;
}

// ---- CStatic

IMPLEMENT_DYNAMIC(CStatic, CWnd)

BOOL CStatic::Create(const char *lpszText, DWORD dwStyle, const CRect &rect, CWnd *pParentWnd, UINT nID)
{
    return CWnd::Create(WC_STATIC, lpszText, dwStyle, rect, pParentWnd, nID);
}

// The label shows either a picture or text, so the picture displaces the shown text. The window
// text is kept apart in STATIC_PEER and can still be read. A null bitmap leaves the label blank.
void CStatic::SetBitmap(const CDIBSection *bitmap)
{
    auto *label = as<QLabel>(this);
    if (label == nullptr)
        return;
    if (bitmap == nullptr) {
        label->setPixmap(QPixmap());
        return;
    }
    QImage image(reinterpret_cast<const uchar *>(bitmap->Bits()), bitmap->Width(), bitmap->Height(),
                 QImage::Format_RGB32);
    label->setPixmap(QPixmap::fromImage(image.copy()));
}

void CStatic::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CStatic::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult)
{
    return drawOwnItem(this, message, lParam) || CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

// ---- CComboBox

IMPLEMENT_DYNAMIC(CComboBox, CWnd)

BOOL CComboBox::Create(DWORD dwStyle, const CRect &rect, CWnd *pParentWnd, UINT nID)
{
    return CWnd::Create(WC_COMBOBOX, "", dwStyle, rect, pParentWnd, nID);
}

namespace {

// Where a new string goes in a sorted list: after the equal ones.
int sortedPlace(const QStringList &items, const QString &text)
{
    // Walks past everything that sorts before or equal to the text, ignoring case: "PEAR" into
    // "Apple", "pear" goes to 2, "mango" to 1. The items must already be in order for the place to
    // be right.
    int i = 0;
    while (i < items.size() && QString::compare(items[i], text, Qt::CaseInsensitive) <= 0)
        ++i;
    return i;
}

// The items of a combo box or of a list box, which both classes keep
// alike; changes tell the parent nothing.
struct ITEMS {
    // At most one of the two is set. The members below take the list when there is no combo, so
    // test the object as a bool before calling them.
    QComboBox *combo;
    QListWidget *list;
    explicit operator bool() const { return combo != nullptr || list != nullptr; }
    int count() const { return combo != nullptr ? combo->count() : list->count(); }
    bool has(int i) const { return i >= 0 && i < count(); }
    QString text(int i) const { return combo != nullptr ? combo->itemText(i) : list->item(i)->text(); }
    QStringList texts() const
    {
        QStringList all;
        for (int i = 0; i < count(); ++i)
            all << text(i);
        return all;
    }
    QVariant data(int i) const { return combo != nullptr ? combo->itemData(i) : list->item(i)->data(Qt::UserRole); }
    // This and remove are defined further down, after QUIET_LIST, which they need to keep a list
    // box's selection changes from the parent.
    void insert(int i, const QString &text);
    void remove(int i);
    void setData(int i, const QVariant &value)
    {
        if (combo != nullptr)
            combo->setItemData(i, value);
        else
            list->item(i)->setData(Qt::UserRole, value);
    }
};

ITEMS itemsOf(const CWnd *w) { return {as<QComboBox>(w), as<QListWidget>(w)}; }

// Adds a string at its sorted place or at the end and returns the index it was put at; -1 when the
// window is neither a combo nor a list box.
int addItem(const CWnd *w, const char *text, bool sorted)
{
    ITEMS items = itemsOf(w);
    if (!items)
        return -1;
    int at = sorted ? sortedPlace(items.texts(), fromUtf8(text)) : items.count();
    items.insert(at, fromUtf8(text));
    return at;
}

// A negative index appends, and an index equal to the count does too; anything beyond is refused
// with -1. The sort style is not looked at.
int insertItem(const CWnd *w, int nIndex, const char *text)
{
    ITEMS items = itemsOf(w);
    if (!items || nIndex > items.count())
        return -1;
    int at = nIndex < 0 ? items.count() : nIndex;
    items.insert(at, fromUtf8(text));
    return at;
}

// Returns how many items are left, not the index removed, or -1 when there was no such item.
int deleteItem(const CWnd *w, UINT nIndex)
{
    ITEMS items = itemsOf(w);
    if (!items || !items.has(int(nIndex)))
        return -1;
    items.remove(int(nIndex));
    return items.count();
}

// Returns the length in UTF-8 bytes. On failure it returns -1 and leaves the caller's string
// untouched.
int itemText(const CWnd *w, int nIndex, std::string &text)
{
    ITEMS items = itemsOf(w);
    if (!items || !items.has(nIndex))
        return -1;
    text = items.text(nIndex).toStdString();
    return int(text.size());
}

// The first item after nStartAfter, round, that starts with the text (or
// is it, when exact), ignoring case.
int findItem(const CWnd *w, int nStartAfter, const char *lpszText, bool exact)
{
    ITEMS items = itemsOf(w);
    if (!items)
        return -1;
    QString wanted = fromUtf8(lpszText);
    int count = items.count();
    for (int k = 0; k < count; ++k) {
        // Each item is visited once, starting behind nStartAfter: with 5 items and nStartAfter 3
        // the order is 4, 0, 1, 2, 3, so the starting item itself comes last. A negative start
        // begins at item 0.
        int i = ((nStartAfter < 0 ? 0 : nStartAfter + 1) + k) % count;
        QString text = items.text(i);
        if (exact ? text.compare(wanted, Qt::CaseInsensitive) == 0 : text.startsWith(wanted, Qt::CaseInsensitive))
            return i;
    }
    return -1;
}

int setItemData(const CWnd *w, int nIndex, DWORD_PTR value)
{
    ITEMS items = itemsOf(w);
    if (!items || !items.has(nIndex))
        return -1;
    // Stored with the type that itemData and the owner-draw code read it back with.
    items.setData(nIndex, QVariant::fromValue<quintptr>(value));
    return 0;
}

DWORD_PTR itemData(const CWnd *w, int nIndex)
{
    ITEMS items = itemsOf(w);
    // The failure value is also a value that could have been stored, so a caller that stores it
    // cannot tell the two apart. An item without data gives 0.
    if (!items || !items.has(nIndex))
        return DWORD_PTR(-1);
    return items.data(nIndex).value<quintptr>();
}

} // namespace

int CComboBox::AddString(const char *lpszString)
{
    // An owner-drawn combo settles its item height before the first item goes in; later calls find
    // it done.
    if (auto *peer = dynamic_cast<COMBO_PEER *>(widgetOf(this)); peer != nullptr)
        peer->measure();
    return addItem(this, lpszString, m_style & CBS_SORT);
}

int CComboBox::InsertString(int nIndex, const char *lpszString)
{
    if (auto *peer = dynamic_cast<COMBO_PEER *>(widgetOf(this)); peer != nullptr)
        peer->measure();
    return insertItem(this, nIndex, lpszString);
}

int CComboBox::DeleteString(UINT nIndex) { return deleteItem(this, nIndex); }

void CComboBox::ResetContent()
{
    if (auto *combo = as<QComboBox>(this); combo != nullptr) {
        const QSignalBlocker quiet(combo);
        combo->clear();
    }
}

int CComboBox::GetCount() const
{
    auto *combo = as<QComboBox>(this);
    return combo != nullptr ? combo->count() : CB_ERR;
}

int CComboBox::GetCurSel() const
{
    auto *combo = as<QComboBox>(this);
    return combo != nullptr && combo->currentIndex() >= 0 ? combo->currentIndex() : CB_ERR;
}

// A number outside the items clears the selection and the edit field and returns CB_ERR, so -1
// used on purpose to clear gives CB_ERR as well.
int CComboBox::SetCurSel(int nSelect)
{
    auto *combo = as<QComboBox>(this);
    if (combo == nullptr)
        return CB_ERR;
    const QSignalBlocker quiet(combo);
    if (nSelect < 0 || nSelect >= combo->count()) {
        combo->setCurrentIndex(-1);
        if (combo->lineEdit() != nullptr)
            combo->lineEdit()->clear();
        return CB_ERR;
    }
    combo->setCurrentIndex(nSelect);
    return nSelect;
}

int CComboBox::GetLBText(int nIndex, std::string &text) const { return itemText(this, nIndex, text); }

int CComboBox::GetLBTextLen(int nIndex) const
{
    std::string text;
    // Fetches the text just to measure it; the result is in bytes, or -1 for a bad index.
    return GetLBText(nIndex, text);
}

int CComboBox::FindString(int nStartAfter, const char *lpszString) const
{
    return findItem(this, nStartAfter, lpszString, false);
}

int CComboBox::FindStringExact(int nIndexStart, const char *lpszFind) const
{
    return findItem(this, nIndexStart, lpszFind, true);
}

int CComboBox::SelectString(int nStartAfter, const char *lpszString)
{
    // When nothing matches, the current selection stays as it is.
    int found = FindString(nStartAfter, lpszString);
    if (found >= 0)
        SetCurSel(found);
    return found;
}

int CComboBox::SetItemData(int nIndex, DWORD_PTR dwItemData) { return setItemData(this, nIndex, dwItemData); }

DWORD_PTR CComboBox::GetItemData(int nIndex) const { return itemData(this, nIndex); }

// The height holds for all items, as the index is ignored. Marking the combo as measured keeps a
// later WM_MEASUREITEM from replacing the program's choice. Combos that are not owner-drawn
// refuse.
int CComboBox::SetItemHeight(int, UINT cyItemHeight)
{
    if (auto *peer = dynamic_cast<COMBO_PEER *>(widgetOf(this)); peer != nullptr && peer->ownerDraw != nullptr) {
        peer->measured = true;
        peer->ownerDraw->itemHeight = int(cyItemHeight);
        return 0;
    }
    return CB_ERR;
}

int CComboBox::GetItemHeight(int) const
{
    if (auto *peer = dynamic_cast<COMBO_PEER *>(widgetOf(this)); peer != nullptr) {
        // Asks the parent for the height first if that has not happened yet. Other combos answer
        // with the height of their font.
        if (peer->ownerDraw != nullptr) {
            peer->measure();
            return peer->ownerDraw->itemHeight;
        }
        return peer->fontMetrics().height();
    }
    return CB_ERR;
}

// Goes through the widget's own showPopup and hidePopup, so the parent gets CBN_DROPDOWN and
// CBN_CLOSEUP as if the user had done it.
void CComboBox::ShowDropDown(BOOL bShowIt)
{
    if (auto *combo = as<QComboBox>(this); combo != nullptr) {
        if (bShowIt)
            combo->showPopup();
        else
            combo->hidePopup();
    }
}

BOOL CComboBox::GetDroppedState() const
{
    auto *combo = as<QComboBox>(this);
    return combo != nullptr && combo->view() != nullptr && combo->view()->isVisible();
}

BOOL CComboBox::LimitText(int nMaxChars)
{
    auto *combo = as<QComboBox>(this);
    if (combo == nullptr || combo->lineEdit() == nullptr)
        return FALSE;
    // Qt's own limit is used here, not typingLimit. It holds for texts set by the program too, and
    // a text already longer is cut. 0 or less sets 32767.
    combo->lineEdit()->setMaxLength(nMaxChars > 0 ? nMaxChars : 32767);
    return TRUE;
}

void CComboBox::DrawItem(LPDRAWITEMSTRUCT) {}

void CComboBox::MeasureItem(LPMEASUREITEMSTRUCT) {}

BOOL CComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult)
{
    return drawOwnItem(this, message, lParam) || CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

// ---- CListBox

IMPLEMENT_DYNAMIC(CListBox, CWnd)

BOOL CListBox::Create(DWORD dwStyle, const CRect &rect, CWnd *pParentWnd, UINT nID)
{
    return CWnd::Create(WC_LISTBOX, "", dwStyle, rect, pParentWnd, nID);
}

namespace {

// Changes the list's selection without telling the parent.
struct QUIET_LIST {
    // Silences LBN_SELCHANGE from here to the end of the enclosing block. The mark is a plain flag
    // and not a count, so do not nest two of these on one list: the inner one would end the quiet
    // of the outer.
    explicit QUIET_LIST(QListWidget *list) : peer(dynamic_cast<LIST_PEER *>(list))
    {
        if (peer != nullptr)
            peer->quiet = true;
    }
    ~QUIET_LIST()
    {
        if (peer != nullptr)
            peer->quiet = false;
    }
    LIST_PEER *peer;
};

// Putting in or taking out an item can move the current selection; the blocker or the quiet flag
// keeps that from reaching the parent.
void ITEMS::insert(int i, const QString &text)
{
    if (combo != nullptr) {
        const QSignalBlocker quiet(combo);
        combo->insertItem(i, text);
    } else {
        QUIET_LIST quiet(list);
        list->insertItem(i, text);
    }
}

void ITEMS::remove(int i)
{
    if (combo != nullptr) {
        const QSignalBlocker quiet(combo);
        combo->removeItem(i);
    } else {
        QUIET_LIST quiet(list);
        // takeItem hands the item over to the caller, so it has to be deleted here.
        delete list->takeItem(i);
    }
}

} // namespace

int CListBox::AddString(const char *lpszItem) { return addItem(this, lpszItem, m_style & LBS_SORT); }

int CListBox::InsertString(int nIndex, const char *lpszItem) { return insertItem(this, nIndex, lpszItem); }

int CListBox::DeleteString(UINT nIndex) { return deleteItem(this, nIndex); }

void CListBox::ResetContent()
{
    if (auto *list = as<QListWidget>(this); list != nullptr) {
        QUIET_LIST quiet(list);
        list->clear();
    }
}

int CListBox::GetCount() const
{
    auto *list = as<QListWidget>(this);
    return list != nullptr ? list->count() : LB_ERR;
}

// Only a single-selection list has one current choice; the other kinds return LB_ERR and are read
// with GetSelItems.
int CListBox::GetCurSel() const
{
    auto *list = as<QListWidget>(this);
    if (list == nullptr || list->selectionMode() != QAbstractItemView::SingleSelection)
        return LB_ERR;
    QList<QListWidgetItem *> selected = list->selectedItems();
    return selected.isEmpty() ? LB_ERR : list->row(selected.first());
}

int CListBox::SetCurSel(int nSelect)
{
    auto *list = as<QListWidget>(this);
    if (list == nullptr)
        return LB_ERR;
    QUIET_LIST quiet(list);
    if (nSelect < 0 || nSelect >= list->count()) {
        list->clearSelection();
        // Both cases clear the selection, but a negative index is a request to do so and succeeds
        // with 0, while an index past the end is an error.
        return nSelect < 0 ? 0 : LB_ERR;
    }
    list->setCurrentRow(nSelect, QItemSelectionModel::ClearAndSelect);
    return nSelect;
}

int CListBox::GetText(int nIndex, std::string &text) const { return itemText(this, nIndex, text); }

int CListBox::GetTextLen(int nIndex) const
{
    std::string text;
    return GetText(nIndex, text);
}

int CListBox::FindString(int nStartAfter, const char *lpszItem) const
{
    return findItem(this, nStartAfter, lpszItem, false);
}

int CListBox::FindStringExact(int nIndexStart, const char *lpszFind) const
{
    return findItem(this, nIndexStart, lpszFind, true);
}

int CListBox::SelectString(int nStartAfter, const char *lpszItem)
{
    int found = FindString(nStartAfter, lpszItem);
    if (found >= 0)
        SetCurSel(found);
    return found;
}

int CListBox::SetItemData(int nIndex, DWORD_PTR dwItemData) { return setItemData(this, nIndex, dwItemData); }

DWORD_PTR CListBox::GetItemData(int nIndex) const { return itemData(this, nIndex); }

int CListBox::GetSel(int nIndex) const
{
    auto *list = as<QListWidget>(this);
    if (list == nullptr || nIndex < 0 || nIndex >= list->count())
        return LB_ERR;
    return list->item(nIndex)->isSelected() ? 1 : 0;
}

// For lists with several selections. A negative index selects or clears every item; a
// single-selection list returns LB_ERR and uses SetCurSel instead.
int CListBox::SetSel(int nIndex, BOOL bSelect)
{
    auto *list = as<QListWidget>(this);
    if (list == nullptr || list->selectionMode() == QAbstractItemView::SingleSelection)
        return LB_ERR;
    QUIET_LIST quiet(list);
    if (nIndex < 0) {
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setSelected(bSelect != FALSE);
        return 0;
    }
    if (nIndex >= list->count())
        return LB_ERR;
    list->item(nIndex)->setSelected(bSelect != FALSE);
    return 0;
}

int CListBox::GetSelCount() const
{
    auto *list = as<QListWidget>(this);
    if (list == nullptr || list->selectionMode() == QAbstractItemView::SingleSelection)
        return LB_ERR;
    return int(list->selectedItems().size());
}

// Writes the selected indexes in rising order, nMaxItems at most, and returns how many it wrote.
// The array must have room for that many.
int CListBox::GetSelItems(int nMaxItems, int *rgIndex) const
{
    auto *list = as<QListWidget>(this);
    if (list == nullptr || list->selectionMode() == QAbstractItemView::SingleSelection)
        return LB_ERR;
    int n = 0;
    for (int i = 0; i < list->count() && n < nMaxItems; ++i)
        if (list->item(i)->isSelected())
            rgIndex[n++] = i;
    return n;
}

int CListBox::GetTopIndex() const
{
    auto *list = as<QListWidget>(this);
    if (list == nullptr)
        return LB_ERR;
    // The item two pixels inside the corner of the view is taken as the first visible one; an
    // empty place there gives 0.
    QListWidgetItem *top = list->itemAt(2, 2);
    return top != nullptr ? list->row(top) : 0;
}

int CListBox::SetTopIndex(int nIndex)
{
    auto *list = as<QListWidget>(this);
    if (list == nullptr || nIndex < 0 || nIndex >= list->count())
        return LB_ERR;
    list->scrollToItem(list->item(nIndex), QAbstractItemView::PositionAtTop);
    return 0;
}

void CListBox::DrawItem(LPDRAWITEMSTRUCT) {}

void CListBox::MeasureItem(LPMEASUREITEMSTRUCT) {}

BOOL CListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult)
{
    return drawOwnItem(this, message, lParam) || CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

// ---- CSpinButtonCtrl

IMPLEMENT_DYNAMIC(CSpinButtonCtrl, CWnd)

BOOL CSpinButtonCtrl::Create(DWORD dwStyle, const CRect &rect, CWnd *pParentWnd, UINT nID)
{
    return CWnd::Create(UPDOWN_CLASS, "", dwStyle, rect, pParentWnd, nID);
}

// The order of the two ends is kept, as it decides which way the up arrow counts. The position is
// brought into the new range, but the buddy's text is not rewritten here.
void CSpinButtonCtrl::SetRange32(int nLower, int nUpper)
{
    if (auto *spin = dynamic_cast<SPIN_PEER *>(widgetOf(this)); spin != nullptr) {
        spin->lower = nLower;
        spin->upper = nUpper;
        spin->pos = std::clamp(spin->pos, spin->limitLow(), spin->limitHigh());
    }
}

// The upper end goes in the low word and the lower end in the high word, each cut to 16 bits: 0 to
// 100 gives 0x00000064. GetRange32 has no such limit.
DWORD CSpinButtonCtrl::GetRange() const
{
    int lower = 0, upper = 0;
    GetRange32(lower, upper);
    return DWORD(uint16_t(upper)) | (DWORD(uint16_t(lower)) << 16);
}

void CSpinButtonCtrl::GetRange32(int &lower, int &upper) const
{
    lower = upper = 0;
    if (auto *spin = dynamic_cast<SPIN_PEER *>(widgetOf(this)); spin != nullptr) {
        lower = spin->lower;
        upper = spin->upper;
    }
}

// Brings the position into the range, shows it in the buddy when the style asks for it, and
// returns the position before the call. No UDN_DELTAPOS or scroll message is sent.
int CSpinButtonCtrl::SetPos(int nPos)
{
    auto *spin = dynamic_cast<SPIN_PEER *>(widgetOf(this));
    if (spin == nullptr)
        return 0;
    int old = spin->pos;
    spin->pos = std::clamp(nPos, spin->limitLow(), spin->limitHigh());
    spin->writeBuddy();
    return old;
}

int CSpinButtonCtrl::GetPos() const
{
    BOOL error = FALSE;
    int pos = GetPos32(&error);
    // The low 16 bits hold the position and bit 16 marks an error. A position of -1 therefore
    // comes back as 65535; GetPos32 keeps the sign.
    return int(uint16_t(pos)) | (error ? 0x10000 : 0);
}

// With UDS_SETBUDDYINT the buddy's text is the truth, so it is read first and taken over as the
// position when it is a number in the range. In a range 0 to 100, "250" sets the error and returns
// the last good position, and the buddy keeps its text.
int CSpinButtonCtrl::GetPos32(BOOL *lpbError) const
{
    auto *spin = dynamic_cast<SPIN_PEER *>(widgetOf(this));
    if (spin == nullptr) {
        if (lpbError != nullptr)
            *lpbError = TRUE;
        return 0;
    }
    bool error = false;
    if (spin->setsBuddy()) {
        int value = 0;
        if (spin->readBuddy(&value) && value >= spin->limitLow() && value <= spin->limitHigh())
            spin->pos = value;
        else
            error = true;
    }
    if (lpbError != nullptr)
        *lpbError = error;
    return spin->pos;
}

CWnd *CSpinButtonCtrl::SetBuddy(CWnd *pWndBuddy)
{
    // Read before the new buddy is attached, since attaching replaces it.
    CWnd *old = GetBuddy();
    attachSpinBuddy(widgetOf(this), pWndBuddy);
    return old;
}

CWnd *CSpinButtonCtrl::GetBuddy() const
{
    auto *spin = dynamic_cast<SPIN_PEER *>(widgetOf(this));
    return spin != nullptr ? windowOfWidget(spin->buddy) : nullptr;
}

// Takes 10 or 16 and returns the base before; 0 means it was refused. A number already shown in
// the buddy changes its form only when it is next written.
int CSpinButtonCtrl::SetBase(int nBase)
{
    auto *spin = dynamic_cast<SPIN_PEER *>(widgetOf(this));
    if (spin == nullptr || (nBase != 10 && nBase != 16))
        return 0;
    int old = spin->base;
    spin->base = nBase;
    return old;
}

int CSpinButtonCtrl::GetBase() const
{
    auto *spin = dynamic_cast<SPIN_PEER *>(widgetOf(this));
    return spin != nullptr ? spin->base : 0;
}

// Lets the program step the control along the same path as a click, with the question to the
// parent, the buddy and the scroll messages.
void CSpinButtonCtrl::Step(int direction)
{
    if (auto *spin = dynamic_cast<SPIN_PEER *>(widgetOf(this)); spin != nullptr)
        spin->step(direction);
}

// ---- CProgressCtrl

IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)

BOOL CProgressCtrl::Create(DWORD dwStyle, const CRect &rect, CWnd *pParentWnd, UINT nID)
{
    return CWnd::Create(PROGRESS_CLASS, "", dwStyle, rect, pParentWnd, nID);
}

void CProgressCtrl::SetRange32(int nLower, int nUpper)
{
    // An upper end below the lower one is raised to it, since a bar, unlike an up-down, has no
    // reversed range.
    if (auto *bar = as<QProgressBar>(this); bar != nullptr)
        bar->setRange(nLower, std::max(nLower, nUpper));
}

void CProgressCtrl::GetRange(int &nLower, int &nUpper) const
{
    nLower = nUpper = 0;
    if (auto *bar = as<QProgressBar>(this); bar != nullptr) {
        nLower = bar->minimum();
        nUpper = bar->maximum();
    }
}

int CProgressCtrl::SetPos(int nPos)
{
    auto *bar = as<QProgressBar>(this);
    if (bar == nullptr)
        return 0;
    // Qt marks a bar that has not started by a value below its minimum; callers are given the
    // minimum instead.
    int old = bar->value() < bar->minimum() ? bar->minimum() : bar->value();
    bar->setValue(std::clamp(nPos, bar->minimum(), bar->maximum()));
    return old;
}

int CProgressCtrl::GetPos() const
{
    auto *bar = as<QProgressBar>(this);
    return bar != nullptr ? std::max(bar->value(), bar->minimum()) : 0;
}

// SetPos limits the sum to the range, and the position before the move is returned.
int CProgressCtrl::OffsetPos(int nPos) { return SetPos(GetPos() + nPos); }

int CProgressCtrl::SetStep(int nStep)
{
    auto *bar = dynamic_cast<PROGRESS_PEER *>(widgetOf(this));
    if (bar == nullptr)
        return 0;
    int old = bar->step;
    bar->step = nStep;
    return old;
}

// Stepping past the end starts again at the beginning.
int CProgressCtrl::StepIt()
{
    auto *bar = dynamic_cast<PROGRESS_PEER *>(widgetOf(this));
    if (bar == nullptr)
        return 0;
    int old = GetPos();
    // What goes past the end is carried over: in 0 to 100 at 95 with a step of 10, 105 becomes 0 +
    // 5 = 5. The clamp below catches a step larger than the range, and a negative one that falls
    // under the minimum.
    int next = old + bar->step;
    if (next > bar->maximum())
        next = bar->minimum() + (next - bar->maximum());
    bar->setValue(std::clamp(next, bar->minimum(), bar->maximum()));
    return old;
}

// ---- CSliderCtrl

IMPLEMENT_DYNAMIC(CSliderCtrl, CWnd)

BOOL CSliderCtrl::Create(DWORD dwStyle, const CRect &rect, CWnd *pParentWnd, UINT nID)
{
    return CWnd::Create(TRACKBAR_CLASS, "", dwStyle, rect, pParentWnd, nID);
}

void CSliderCtrl::SetRange(int nMin, int nMax, BOOL)
{
    if (auto *slider = as<QSlider>(this); slider != nullptr) {
        // A new range can push the value along; that must not go out as a move by the user.
        const QSignalBlocker quiet(slider);
        slider->setRange(nMin, std::max(nMin, nMax));
    }
}

void CSliderCtrl::GetRange(int &nMin, int &nMax) const
{
    nMin = GetRangeMin();
    nMax = GetRangeMax();
}

// Changes one end and keeps the other as it stands. A minimum above the current maximum pulls the
// maximum up with it, so moving both ends to higher numbers comes out right in either order.
void CSliderCtrl::SetRangeMin(int nMin, BOOL bRedraw) { SetRange(nMin, GetRangeMax(), bRedraw); }
void CSliderCtrl::SetRangeMax(int nMax, BOOL bRedraw) { SetRange(GetRangeMin(), nMax, bRedraw); }

int CSliderCtrl::GetRangeMin() const
{
    auto *slider = as<QSlider>(this);
    return slider != nullptr ? slider->minimum() : 0;
}

int CSliderCtrl::GetRangeMax() const
{
    auto *slider = as<QSlider>(this);
    return slider != nullptr ? slider->maximum() : 0;
}

void CSliderCtrl::SetPos(int nPos)
{
    if (auto *slider = as<QSlider>(this); slider != nullptr) {
        const QSignalBlocker quiet(slider);
        // Qt keeps the value inside the range. As the signals are blocked, the parent gets no
        // scroll message.
        slider->setValue(nPos);
    }
}

// The thumb's place, also while a move is being reported.
int CSliderCtrl::GetPos() const
{
    auto *slider = as<QSlider>(this);
    return slider != nullptr ? slider->sliderPosition() : 0;
}

void CSliderCtrl::SetTicFreq(int nFreq)
{
    // The spacing is in units of the slider's value; with 0 Qt picks one from its step sizes.
    if (auto *slider = as<QSlider>(this); slider != nullptr)
        slider->setTickInterval(nFreq);
}

int CSliderCtrl::SetPageSize(int nSize)
{
    auto *slider = as<QSlider>(this);
    if (slider == nullptr)
        return 0;
    // Returned so that the caller can put the former page size back.
    int old = slider->pageStep();
    slider->setPageStep(nSize);
    return old;
}

int CSliderCtrl::GetPageSize() const
{
    auto *slider = as<QSlider>(this);
    return slider != nullptr ? slider->pageStep() : 0;
}

int CSliderCtrl::SetLineSize(int nSize)
{
    auto *slider = as<QSlider>(this);
    if (slider == nullptr)
        return 0;
    int old = slider->singleStep();
    slider->setSingleStep(nSize);
    return old;
}

int CSliderCtrl::GetLineSize() const
{
    auto *slider = as<QSlider>(this);
    return slider != nullptr ? slider->singleStep() : 0;
}

// ---- CTabCtrl

IMPLEMENT_DYNAMIC(CTabCtrl, CWnd)

BOOL CTabCtrl::Create(DWORD dwStyle, const CRect &rect, CWnd *pParentWnd, UINT nID)
{
    return CWnd::Create(WC_TABCONTROL, "", dwStyle, rect, pParentWnd, nID);
}

namespace {

// The counterpart of QUIET_LIST for a tab bar: it holds back TCN_SELCHANGE until the end of the
// block, by a flag that does not nest.
struct QUIET_TABS {
    explicit QUIET_TABS(QWidget *w) : peer(dynamic_cast<TAB_PEER *>(w))
    {
        if (peer != nullptr)
            peer->quiet = true;
    }
    ~QUIET_TABS()
    {
        if (peer != nullptr)
            peer->quiet = false;
    }
    TAB_PEER *peer;
};

} // namespace

int CTabCtrl::InsertItem(int nItem, const char *lpszItem)
{
    auto *tabs = as<QTabBar>(this);
    if (tabs == nullptr || nItem < 0)
        return -1;
    // Qt makes the first tab added the current one and would signal that as a change.
    QUIET_TABS quiet(tabs);
    // An index past the end appends the tab; the result is the place it really got.
    return tabs->insertTab(std::min(nItem, tabs->count()), fromUtf8(lpszItem));
}

BOOL CTabCtrl::DeleteItem(int nItem)
{
    auto *tabs = as<QTabBar>(this);
    if (tabs == nullptr || nItem < 0 || nItem >= tabs->count())
        return FALSE;
    // Removing the current tab makes Qt choose another. The parent is not told, so a caller that
    // shows a page per tab has to look at GetCurSel afterwards.
    QUIET_TABS quiet(tabs);
    tabs->removeTab(nItem);
    return TRUE;
}

BOOL CTabCtrl::DeleteAllItems()
{
    auto *tabs = as<QTabBar>(this);
    if (tabs == nullptr)
        return FALSE;
    QUIET_TABS quiet(tabs);
    while (tabs->count() > 0)
        tabs->removeTab(0);
    return TRUE;
}

int CTabCtrl::GetItemCount() const
{
    auto *tabs = as<QTabBar>(this);
    return tabs != nullptr ? tabs->count() : 0;
}

int CTabCtrl::GetCurSel() const
{
    auto *tabs = as<QTabBar>(this);
    return tabs != nullptr ? tabs->currentIndex() : -1;
}

// Returns the tab that was current before, or -1 when there was none or the index is bad. Neither
// TCN_SELCHANGING nor TCN_SELCHANGE is sent, so the caller switches its pages itself.
int CTabCtrl::SetCurSel(int nItem)
{
    auto *tabs = as<QTabBar>(this);
    if (tabs == nullptr || nItem < 0 || nItem >= tabs->count())
        return -1;
    int old = tabs->currentIndex();
    QUIET_TABS quiet(tabs);
    tabs->setCurrentIndex(nItem);
    return old;
}

// An empty string comes back for a bad index as well as for a tab without text.
std::string CTabCtrl::GetItemText(int nItem) const
{
    auto *tabs = as<QTabBar>(this);
    return tabs != nullptr && nItem >= 0 && nItem < tabs->count() ? tabs->tabText(nItem).toStdString()
                                                                   : std::string();
}
