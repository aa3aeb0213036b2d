// Control bars on Qt: a bar's window sits in a QDockWidget of the frame's
// main window (a child frame gets a main window of its own inside its MDI
// window when it first takes a bar), so Qt places it on a side or floats
// it, and the dock's moves come back to the bar as its side.  A toolbar
// shows a QToolBar; a status bar sits in the main window's QStatusBar with
// a label per pane.
#include "app/afx/afx_bars.h"
#include "app/afx/qt/peer.h"
#include "app/res/image_tables.h"
#include "resources/string_table.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QToolButton>

#include <iterator>
#include <string>

// Turns control bar calls into Qt widgets: each bar first gets a plain window from CreateBar, then
// the derived Create fills it, so nothing that touches the bar's peer may run before CreateBar
// succeeds. A frame and its bars point at each other through m_listControlBars and m_pDockSite,
// and whichever goes first clears the link. Wherever a dock ends up, by drag or by call, BarPlaced
// rewrites the alignment bits in m_dwStyle, and side, orientation and layout are read from there.
// Buttons and panes are kept in plain arrays, and Rebuild makes the Qt items anew from them. In
// idle time the frame passes each visible bar to its OnUpdateCmdUI, whose CBarCmdUI objects write
// the state back into those arrays.
struct CControlBar::BAR_PEER {
    QPointer<QDockWidget> dock;       // null for a status bar
    QPointer<QToolBar> toolBar;       // a toolbar's buttons
    QPointer<QStatusBar> statusBar;   // a status bar's place
    // One label per pane in the order of m_panes, so a pane index serves for both. Rebuild
    // replaces the whole vector.
    std::vector<QPointer<QLabel>> panes;
    // The BAR_CLICKS of the bar's window, which a toolbar also installs on its QToolBar. The
    // window owns it as a child, so the pointer goes null if the window is deleted first.
    QPointer<QObject> filter;
};

namespace {

// Marks a main window made by barHostOf, so that a later call finds it again instead of wrapping
// the view a second time.
constexpr const char *kBarHostName = "lw-bar-host";

// The main window a frame's bars live in.
QMainWindow *barHostOf(CFrameWnd *frame)
{
    if (frame == nullptr || frame->Peer() == nullptr)
        return nullptr;
    WND_PEER *peer = frame->Peer();
    // A frame with no MDI window of its own is expected to be a main window already; the cast
    // gives null if it is not, and callers then treat the frame as having no place for bars.
    if (peer->subWindow == nullptr)
        return qobject_cast<QMainWindow *>(peer->widget.data());
    // The type alone is not enough: a view could itself be a QMainWindow, so the object name has
    // to match too.
    if (auto *host = qobject_cast<QMainWindow *>(peer->subWindow->widget());
        host != nullptr && host->objectName() == kBarHostName)
        return host;
    // The child frame's view becomes the central widget of a main window
    // of its own, which takes the bars around it.
    auto *host = new QMainWindow;
    host->setObjectName(kBarHostName);
    // A QMainWindow is made as a top-level window; plain widget flags let it be embedded in the
    // MDI window.
    host->setWindowFlags(Qt::Widget);
    // The view has to be fetched before setWidget puts the host in its place, since afterwards
    // widget() returns the host.
    QWidget *view = peer->subWindow->widget();
    peer->subWindow->setWidget(host);
    if (view != nullptr)
        host->setCentralWidget(view);
    else
        host->setCentralWidget(new QWidget);
    return host;
}

// Gives top for a value that is no side, so a caller that must refuse such a value checks it
// first, as DockControlBar does.
Qt::DockWidgetArea areaOfSide(UINT side)
{
    switch (side) {
    case AFX_IDW_DOCKBAR_LEFT: return Qt::LeftDockWidgetArea;
    case AFX_IDW_DOCKBAR_RIGHT: return Qt::RightDockWidgetArea;
    case AFX_IDW_DOCKBAR_BOTTOM: return Qt::BottomDockWidgetArea;
    default: return Qt::TopDockWidgetArea;
    }
}

// Docks a bar on a side of the frame.  As the class library lays bars out
// in the order they came, the first bar on a side reaches across the
// corners next to it that no earlier bar took: a left bar made before a
// top bar spans the frame's whole height and the top bar the width left.
void dockOnSide(QMainWindow *host, Qt::DockWidgetArea area, QDockWidget *dock)
{
    // Name of a property on the main window holding one bit per claimed corner, in the order of
    // the table below. It lives on the host so the claims carry over from one call to the next;
    // while unset it reads as 0.
    static const char *const kClaimed = "lw-claimed-corners";
    const struct {
        Qt::Corner corner;
        Qt::DockWidgetArea first, second;
    } corners[] = {{Qt::TopLeftCorner, Qt::TopDockWidgetArea, Qt::LeftDockWidgetArea},
                   {Qt::TopRightCorner, Qt::TopDockWidgetArea, Qt::RightDockWidgetArea},
                   {Qt::BottomLeftCorner, Qt::BottomDockWidgetArea, Qt::LeftDockWidgetArea},
                   {Qt::BottomRightCorner, Qt::BottomDockWidgetArea, Qt::RightDockWidgetArea}};
    int claimed = host->property(kClaimed).toInt();
    // Worked through: a left bar on a fresh host takes corners 0 and 2, so claimed becomes 1 + 4 =
    // 5. A top bar then finds corner 0 taken and gets only corner 1, making 7. A bottom bar after
    // that gets corner 3, making 15, and from then on no call changes a corner.
    for (std::size_t i = 0; i < std::size(corners); ++i) {
        const int bit = 1 << i;
        if ((claimed & bit) != 0 || (area != corners[i].first && area != corners[i].second))
            continue;
        host->setCorner(corners[i].corner, area);
        claimed |= bit;
    }
    host->setProperty(kClaimed, claimed);
    host->addDockWidget(area, dock);
}

UINT sideOfArea(Qt::DockWidgetArea area)
{
    switch (area) {
    case Qt::LeftDockWidgetArea: return AFX_IDW_DOCKBAR_LEFT;
    case Qt::RightDockWidgetArea: return AFX_IDW_DOCKBAR_RIGHT;
    case Qt::BottomDockWidgetArea: return AFX_IDW_DOCKBAR_BOTTOM;
    default: return AFX_IDW_DOCKBAR_TOP;
    }
}

DWORD alignOfSide(UINT side)
{
    switch (side) {
    case AFX_IDW_DOCKBAR_LEFT: return CBRS_ALIGN_LEFT;
    case AFX_IDW_DOCKBAR_RIGHT: return CBRS_ALIGN_RIGHT;
    case AFX_IDW_DOCKBAR_BOTTOM: return CBRS_ALIGN_BOTTOM;
    default: return CBRS_ALIGN_TOP;
    }
}

// The side of a style's alignment, top first.
UINT sideOfAlign(DWORD align)
{
    if (align & CBRS_ALIGN_TOP) return AFX_IDW_DOCKBAR_TOP;
    if (align & CBRS_ALIGN_BOTTOM) return AFX_IDW_DOCKBAR_BOTTOM;
    if (align & CBRS_ALIGN_LEFT) return AFX_IDW_DOCKBAR_LEFT;
    if (align & CBRS_ALIGN_RIGHT) return AFX_IDW_DOCKBAR_RIGHT;
    return 0;
}

// Unlike sideOfAlign this keeps every side given: top and left together yield both areas, and 0
// yields none, which leaves the dock nowhere to be dropped.
Qt::DockWidgetAreas areasOfAlign(DWORD align)
{
    Qt::DockWidgetAreas areas;
    if (align & CBRS_ALIGN_TOP) areas |= Qt::TopDockWidgetArea;
    if (align & CBRS_ALIGN_BOTTOM) areas |= Qt::BottomDockWidgetArea;
    if (align & CBRS_ALIGN_LEFT) areas |= Qt::LeftDockWidgetArea;
    if (align & CBRS_ALIGN_RIGHT) areas |= Qt::RightDockWidgetArea;
    return areas;
}

// Cuts one line out of a resource string, counting from 0. For "Opens a file\nOpen", part 0 is the
// prompt for the status bar and part 1 the tool tip. An unknown id or a part that is not there
// gives an empty string.
std::string stringPart(UINT id, int part)
{
    const char *text = loadString(int32_t(id));
    if (text == nullptr)
        return {};
    return QString::fromUtf8(text).section('\n', part, part).toStdString();
}

// A grip the user drags the bar by; the dock moves it.
class BAR_GRIP : public QWidget {
public:
    // A thickness of 0 makes a grip that takes no room. CreateBar uses one to suppress the title
    // bar Qt would otherwise draw on the dock.
    explicit BAR_GRIP(QWidget *parent, int thickness = 6) : QWidget(parent), thickness(thickness) {}
    QSize sizeHint() const override { return {thickness, thickness}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::Mid));
        // The line follows the longer side, so the grip looks right both left of a horizontal bar
        // and above a vertical one. A grip 6 wide and 30 high gets a line at x = 3 from y = 2 to y
        // = 27.
        if (width() <= height())
            painter.drawLine(width() / 2, 2, width() / 2, height() - 3);
        else
            painter.drawLine(2, height() / 2, width() - 3, height() / 2);
    }

private:
    int thickness;
};

// Double clicks on the bar go to its window as the message.
class BAR_CLICKS : public QObject {
public:
    explicit BAR_CLICKS(CControlBar *bar) : bar(bar) {}

protected:
    bool eventFilter(QObject *object, QEvent *e) override
    {
        if (e->type() != QEvent::MouseButtonDblClick || bar->Peer() == nullptr)
            return false;
        auto *mouse = static_cast<QMouseEvent *>(e);
        auto *widget = qobject_cast<QWidget *>(object);
        // The click may land on the QToolBar inside the bar, so its position is converted to the
        // coordinates of the bar's own window before it is sent.
        QPoint at = widget->mapTo(bar->Peer()->widget, mouse->position().toPoint());
        // Packs x into the low and y into the high 16 bits: a click at (5, 3) becomes 0x00030005.
        // Going through uint16_t keeps a negative x from spilling ones into the half that holds y.
        bar->SendMessage(WM_LBUTTONDBLCLK, keyFlagsOf(mouse->modifiers(), mouse->buttons()),
                         LPARAM(uint32_t(uint16_t(at.x())) | (uint32_t(uint16_t(at.y())) << 16)));
        return true;
    }

private:
    CControlBar *bar;
};

// Menu and button prompts show in the status bar's first pane, the idle
// message when none.
class STATUS_TIPS : public QObject {
public:
    explicit STATUS_TIPS(CFrameWnd *frame) : frame(frame) {}

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() != QEvent::StatusTip)
            return false;
        std::string tip = static_cast<QStatusTipEvent *>(e)->tip().toStdString();
        // Qt sends an empty tip when the pointer leaves an item, and SetMessageText turns empty
        // text into the idle message, so no separate reset is needed.
        frame->SetMessageText(tip.c_str());
        return true;
    }

private:
    CFrameWnd *frame;
};

std::string idleMessage()
{
    std::string text = stringPart(AFX_IDS_IDLEMESSAGE, 0);
    return text.empty() ? "Ready" : text;
}

} // namespace

// ---- CControlBar

IMPLEMENT_DYNAMIC(CControlBar, CWnd)

BEGIN_MESSAGE_MAP(CControlBar, CWnd)
    {WM_LBUTTONDBLCLK, 0, 0, 0, AfxSig_mouse,
     AFX_PMSG_OF(void (CCmdTarget::*)(UINT, CPoint), &ThisClass::OnLButtonDblClk)},
END_MESSAGE_MAP()

CControlBar::CControlBar() = default;

CControlBar::~CControlBar()
{
    // The site is null here if the frame was destroyed first or the window has already gone
    // through PostNcDestroy. Otherwise the frame would keep a pointer to a dead bar in its list.
    if (m_pDockSite != nullptr)
        std::erase(m_pDockSite->m_listControlBars, this);
    if (m_bar != nullptr) {
        // The filter holds a plain pointer to this bar, so it must not outlive it. If the window
        // has already taken it along, the QPointer is null and the delete does nothing.
        delete m_bar->filter.data();
        // The dock goes with the bar; the bar's window is deleted by CWnd.
        if (!m_bar->dock.isNull())
            m_bar->dock->deleteLater();
        delete m_bar;
    }
}

// The window can be gone while the object lives on. Leaving the list here keeps the frame from
// updating or saving a bar without a window, and clearing the site keeps the destructor from doing
// the same work again.
void CControlBar::PostNcDestroy()
{
    if (m_pDockSite != nullptr)
        std::erase(m_pDockSite->m_listControlBars, this);
    m_pDockSite = nullptr;
}

// Common first half of creating a bar. It fails if the parent has no window yet or the bar already
// has one. On success m_peer and m_bar are set; in a frame the bar is also on the frame's list
// and, unless it is a status bar, sits in a dock.
BOOL CControlBar::CreateBar(CWnd *pParentWnd, DWORD dwStyle, UINT nID)
{
    if (pParentWnd == nullptr || pParentWnd->Peer() == nullptr || m_peer != nullptr)
        return FALSE;
    // The window is made apart and then put in its place in the frame.
    if (!Create(nullptr, CRect{}, 0))
        return FALSE;
    m_pParent = pParentWnd;
    m_dwStyle = dwStyle & 0x0040FFFFu;
    m_nID = nID;
    m_bar = new BAR_PEER;
    // Made a child of the window it watches, so the two go together even if the bar object stays.
    auto *clicks = new BAR_CLICKS(this);
    clicks->setParent(m_peer->widget);
    m_bar->filter = clicks;
    m_peer->widget->installEventFilter(clicks);

    CFrameWnd *frame = pParentWnd->IsKindOf(RUNTIME_CLASS(CFrameWnd)) ? static_cast<CFrameWnd *>(pParentWnd)
                                                                      : nullptr;
    QMainWindow *host = barHostOf(frame);
    if (host == nullptr) {
        // Not in a frame: a plain child at the parent's top-left.
        m_peer->widget->setParent(pParentWnd->Peer()->client());
        m_peer->widget->setVisible((dwStyle & WS_VISIBLE) != 0);
        return TRUE;
    }
    m_pDockSite = frame;
    frame->m_listControlBars.push_back(this);
    // The bar is already on the frame's list at this point, so SetMessageText and the idle update
    // reach it, but it has no dock. CStatusBar::Create puts the window into a QStatusBar
    // afterwards.
    if (IsKindOf(RUNTIME_CLASS(CStatusBar)))
        return TRUE;  // the status bar places itself

    auto *dock = new QDockWidget(host);
    // The object name is built from the bar's id, giving for example "bar-100" for id 100.
    dock->setObjectName(QStringLiteral("bar-%1").arg(nID));
    dock->setTitleBarWidget(new BAR_GRIP(dock, 0));  // none until it may move
    dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    dock->setWidget(m_peer->widget);
    m_bar->dock = dock;
    UINT side = sideOfAlign(m_dwStyle);
    dockOnSide(host, areaOfSide(side != 0 ? side : AFX_IDW_DOCKBAR_TOP), dock);
    // Connected after the first docking, so that one is reported by the direct BarPlaced call
    // below. This signal covers moves from one side to another; floating is left to
    // topLevelChanged, because a floating dock has no side to report.
    QObject::connect(dock, &QDockWidget::dockLocationChanged, dock, [this](Qt::DockWidgetArea area) {
        if (m_bar != nullptr && !m_bar->dock.isNull() && !m_bar->dock->isFloating() && area != Qt::NoDockWidgetArea)
            BarPlaced(sideOfArea(area));
    });
    // Runs when the dock comes loose or goes back in. On docking again the signal carries no side,
    // so the main window is asked where the dock now sits.
    QObject::connect(dock, &QDockWidget::topLevelChanged, dock, [this, host](bool floating) {
        if (m_bar == nullptr || m_bar->dock.isNull())
            return;
        BarPlaced(floating ? AFX_IDW_DOCKBAR_FLOAT : sideOfArea(host->dockWidgetArea(m_bar->dock)));
    });
    BarPlaced(side != 0 ? side : AFX_IDW_DOCKBAR_TOP);
    // Visibility is taken from the caller's dwStyle, because the mask applied to m_dwStyle above
    // does not keep WS_VISIBLE.
    dock->setVisible((dwStyle & WS_VISIBLE) != 0);
    return TRUE;
}

// Where the bar's commands and notifications go: the frame when the bar is docked in one, else the
// window it was created in. This can be null for a bar that was never created.
CWnd *CControlBar::Owner() const { return m_pDockSite != nullptr ? static_cast<CWnd *>(m_pDockSite) : m_pParent; }

// The bar's own message map is tried first, and what it leaves goes to the owner. The result tells
// whether the owner's answer was nonzero.
BOOL CControlBar::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (CWnd::OnCommand(wParam, lParam))
        return TRUE;
    CWnd *owner = Owner();
    return owner != nullptr && owner->SendMessage(WM_COMMAND, wParam, lParam) != 0;
}

// Same path as OnCommand, but once there is an owner the notification counts as handled whatever
// it answers; the answer itself travels back through pResult.
BOOL CControlBar::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT *pResult)
{
    if (CWnd::OnNotify(wParam, lParam, pResult))
        return TRUE;
    CWnd *owner = Owner();
    if (owner == nullptr)
        return FALSE;
    *pResult = owner->SendMessage(WM_NOTIFY, wParam, lParam);
    return TRUE;
}

void CControlBar::SetBarStyle(DWORD dwStyle)
{
    DWORD before = m_dwStyle;
    m_dwStyle = dwStyle & 0x0040FFFFu;
    // A switch from top to bottom also differs in these bits, but a toolbar's LayOut sees its
    // orientation is unchanged and does nothing. A floating bar keeps its shape.
    if ((before & CBRS_ORIENT_HORZ) != (m_dwStyle & CBRS_ORIENT_HORZ) && !(m_dwStyle & CBRS_FLOATING))
        LayOut((m_dwStyle & CBRS_ORIENT_HORZ) != 0);
}

// Sets which sides the bar accepts. A bar may be dropped only on sides that both it and its frame
// allow, so CFrameWnd::EnableDocking calls this again for its bars and the two calls may come in
// either order.
void CControlBar::EnableDocking(DWORD dwDockStyle)
{
    m_dwDockStyle = dwDockStyle & (CBRS_ALIGN_ANY | CBRS_FLOAT_MULTI);
    if (m_bar == nullptr || m_bar->dock.isNull())
        return;
    QDockWidget *dock = m_bar->dock;
    if (m_dwDockStyle & CBRS_ALIGN_ANY) {
        // The vertical title bar puts the grip at the left end of a horizontal bar; a vertical bar
        // goes without the flag and has its grip on top. BarPlaced keeps this in step when the bar
        // moves.
        dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable |
                          ((m_dwStyle & CBRS_ORIENT_VERT) ? QDockWidget::NoDockWidgetFeatures
                                                          : QDockWidget::DockWidgetVerticalTitleBar));
        // Setting a new title widget does not delete the one before it, so the old grip is picked
        // up first and deleted after the swap.
        QWidget *old = dock->titleBarWidget();
        dock->setTitleBarWidget(new BAR_GRIP(dock));
        delete old;
    } else {
        dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    }
    DWORD frameSides = m_pDockSite != nullptr ? m_pDockSite->m_dwDockStyle : 0;
    // A bar allowing all sides in a frame allowing top and bottom can go to top and bottom only.
    // Without a frame the mask is 0 and no side is left.
    dock->setAllowedAreas(areasOfAlign(m_dwDockStyle & frameSides));
}

BOOL CControlBar::IsFloating() const { return (m_dwStyle & CBRS_FLOATING) != 0; }

UINT CControlBar::GetDockSide() const
{
    // Floating has to be tested first: BarPlaced gives a floating bar the top alignment as well,
    // so the alignment alone would report it as docked on top.
    if (IsFloating())
        return AFX_IDW_DOCKBAR_FLOAT;
    UINT side = sideOfAlign(m_dwStyle);
    return side != 0 ? side : AFX_IDW_DOCKBAR_TOP;
}

BOOL CControlBar::IsVisible() const
{
    // isHidden tells whether the bar itself was hidden. A bar in a frame that is not on screen yet
    // still counts as visible, which isVisible would deny.
    if (m_bar != nullptr && !m_bar->dock.isNull())
        return !m_bar->dock->isHidden();
    if (m_bar != nullptr && !m_bar->statusBar.isNull())
        return !m_bar->statusBar->isHidden();
    return m_peer != nullptr && !m_peer->widget->isHidden();
}

// Records where the bar now is and lays it out to match. It does not move the dock, so callers do
// that first. It can run more than once for one move, from a dock signal and from the call that
// caused it; the last call decides the side.
void CControlBar::BarPlaced(UINT nDockSide)
{
    m_dwStyle &= ~(CBRS_ALIGN_ANY | CBRS_FLOATING | CBRS_BORDER_ANY);
    DWORD mode = LM_COMMIT;
    // A floating bar is laid out horizontally and carries the top alignment so that its
    // orientation bits stay meaningful. For a left dock the other branch gives CBRS_ALIGN_LEFT
    // with LM_VERTDOCK, and the layout turns vertical.
    if (nDockSide == AFX_IDW_DOCKBAR_FLOAT) {
        m_dwStyle |= CBRS_FLOATING | CBRS_ALIGN_TOP;
        mode |= LM_HORZ | LM_MRUWIDTH;
    } else {
        DWORD align = alignOfSide(nDockSide);
        m_dwStyle |= align;
        mode |= (align & CBRS_ORIENT_HORZ) ? (LM_HORZ | LM_HORZDOCK) : LM_VERTDOCK;
    }
    if (m_bar != nullptr && !m_bar->dock.isNull() && (m_dwDockStyle & CBRS_ALIGN_ANY)) {
        QDockWidget::DockWidgetFeatures features = m_bar->dock->features();
        features.setFlag(QDockWidget::DockWidgetVerticalTitleBar, (mode & LM_HORZ) != 0);
        m_bar->dock->setFeatures(features);
    }
    CalcDynamicLayout(-1, mode);
}

// The natural size of the window's content, but no less than its minimum. Toolbars and dialog bars
// work out their size in their own way.
CSize CControlBar::CalcFixedLayout(BOOL, BOOL)
{
    if (m_peer == nullptr)
        return {};
    QSize size = m_peer->widget->sizeHint().expandedTo(m_peer->widget->minimumSize());
    return {size.width(), size.height()};
}

// LM_VERTDOCK wins over the horizontal flags, and with no flag at all the bar counts as vertical.
// The bar is rearranged only with LM_COMMIT; without it the call just measures.
CSize CControlBar::CalcDynamicLayout(int, DWORD dwMode)
{
    BOOL horz = (dwMode & LM_VERTDOCK) == 0 && (dwMode & (LM_HORZ | LM_HORZDOCK | LM_MRUWIDTH)) != 0;
    if (dwMode & LM_COMMIT)
        LayOut(horz);
    return CalcFixedLayout(FALSE, horz);
}

void CControlBar::LayOut(BOOL) {}

void CControlBar::OnUpdateCmdUI(CFrameWnd *, BOOL) {}

// Switches between docked and floating. Nothing happens for a bar outside a frame or one that
// accepts no side.
void CControlBar::OnLButtonDblClk(UINT, CPoint)
{
    if (m_pDockSite == nullptr || !(m_dwDockStyle & CBRS_ALIGN_ANY))
        return;
    if (IsFloating()) {
        m_pDockSite->DockControlBar(this);
    } else if (m_peer != nullptr) {
        // A floating dock is a top-level window placed in screen coordinates, so the bar comes
        // loose at the spot where it was.
        QPoint at = m_peer->widget->mapToGlobal(QPoint(0, 0));
        m_pDockSite->FloatControlBar(this, CPoint{at.x(), at.y()});
    }
}

// ---- the update objects of bar items

void CBarCmdUI::Enable(BOOL bOn)
{
    CCmdUI::Enable(bOn);
    // The control is set only for items of a dialog bar, which are real windows. For toolbars and
    // status bars m_nIndex says which button or pane is meant, and the state goes in through its
    // style.
    if (m_pControl != nullptr) {
        m_pControl->EnableWindow(bOn);
        return;
    }
    if (auto *toolBar = dynamic_cast<CToolBar *>(m_pBar); toolBar != nullptr) {
        UINT style = toolBar->GetButtonStyle(int(m_nIndex));
        toolBar->SetButtonStyle(int(m_nIndex), bOn ? (style & ~TBBS_DISABLED) : (style | TBBS_DISABLED));
    } else if (auto *statusBar = dynamic_cast<CStatusBar *>(m_pBar); statusBar != nullptr) {
        UINT style = statusBar->GetPaneStyle(int(m_nIndex));
        statusBar->SetPaneStyle(int(m_nIndex), bOn ? (style & ~SBPS_DISABLED) : (style | SBPS_DISABLED));
    }
}

// 1 means checked, 2 indeterminate, and other values clear both marks.
void CBarCmdUI::SetCheck(int nCheck)
{
    CCmdUI::SetCheck(nCheck);
    if (auto *button = dynamic_cast<CButton *>(m_pControl); button != nullptr) {
        button->SetCheck(nCheck);
        return;
    }
    if (auto *toolBar = dynamic_cast<CToolBar *>(m_pBar); toolBar != nullptr) {
        UINT style = toolBar->GetButtonStyle(int(m_nIndex)) & ~(TBBS_CHECKED | TBBS_INDETERMINATE);
        if (nCheck == 1)
            style |= TBBS_CHECKED;
        else if (nCheck == 2)
            style |= TBBS_INDETERMINATE;
        // The first call adds TBBS_CHECKBOX, which makes SetButtonStyle rebuild the bar so the
        // button becomes checkable. Later calls find the bit set and change only the state.
        toolBar->SetButtonStyle(int(m_nIndex), style | TBBS_CHECKBOX);
    }
}

// Applies to dialog bar controls and status panes; on a toolbar button it has no effect.
void CBarCmdUI::SetText(const char *text)
{
    if (m_pControl != nullptr) {
        m_pControl->SetWindowText(text);
        return;
    }
    if (auto *statusBar = dynamic_cast<CStatusBar *>(m_pBar); statusBar != nullptr)
        statusBar->SetPaneText(int(m_nIndex), text);
}

// ---- CToolBar

IMPLEMENT_DYNAMIC(CToolBar, CControlBar)

CToolBar::CToolBar() = default;
CToolBar::~CToolBar() = default;

BOOL CToolBar::Create(CWnd *pParentWnd, DWORD dwStyle, UINT nID)
{
    return CreateEx(pParentWnd, 0, dwStyle, CRect{}, nID);
}

// The QToolBar goes inside the window that CreateBar makes, so nothing here can come before that
// call. The rectangle is not used.
BOOL CToolBar::CreateEx(CWnd *pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, CRect, UINT nID)
{
    m_dwCtrlStyle = dwCtrlStyle;
    if (!CreateBar(pParentWnd, dwStyle, nID))
        return FALSE;
    auto *layout = new QBoxLayout(QBoxLayout::LeftToRight, m_peer->widget);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *toolBar = new QToolBar(m_peer->widget);
    // The dock around the bar does the moving, so the QToolBar's own handle is switched off.
    toolBar->setMovable(false);
    toolBar->setFloatable(false);
    // The QToolBar covers the bar's window and would get the double clicks meant for it, so the
    // same filter watches both.
    toolBar->installEventFilter(m_bar->filter);
    layout->addWidget(toolBar);
    m_bar->toolBar = toolBar;
    // BarPlaced already ran inside CreateBar, when there was no QToolBar to turn. This repeats the
    // layout so that a bar created on the left or right starts out vertical.
    LayOut((m_dwStyle & CBRS_ORIENT_VERT) == 0);
    return TRUE;
}

// The bitmap is loaded first, so a missing resource leaves the sizes and buttons as they were.
// Buttons are 7 pixels larger than their images each way: a 16 by 15 image gets a 23 by 22 button.
BOOL CToolBar::LoadToolBar(UINT nIDResource)
{
    const TOOLBAR_RESOURCE *resource = findToolBarResource(nIDResource);
    if (resource == nullptr || !LoadBitmap(nIDResource))
        return FALSE;
    SetSizes(CSize{resource->cx + 7, resource->cy + 7}, CSize{resource->cx, resource->cy});
    return SetButtons(resource->ids, int(resource->count));
}

BOOL CToolBar::LoadBitmap(UINT nIDResource)
{
    CBitmap strip;
    if (!strip.LoadBitmap(nIDResource))
        return FALSE;
    // Detach gives the bitmap up to m_strip, so the local object no longer holds it when it goes
    // out of scope.
    return SetBitmap(strip.Detach());
}

BOOL CToolBar::SetBitmap(HBITMAP hbmImageWell)
{
    if (hbmImageWell == nullptr)
        return FALSE;
    m_strip.Attach(hbmImageWell);
    Rebuild();
    return TRUE;
}

void CToolBar::SetSizes(CSize sizeButton, CSize sizeImage)
{
    m_sizeButton = sizeButton;
    m_sizeImage = sizeImage;
    Rebuild();
}

// Separators take no picture from the strip, so the image number advances only on real buttons:
// the ids A, separator, B get images 0 and 1 for A and B. With a null array the buttons are made
// blank, to be filled in through SetButtonInfo.
BOOL CToolBar::SetButtons(const UINT *lpIDArray, int nIDCount)
{
    if (nIDCount < 0)
        return FALSE;
    m_buttons.assign(std::size_t(nIDCount), BUTTON{});
    int image = 0;
    for (int i = 0; i < nIDCount && lpIDArray != nullptr; ++i) {
        BUTTON &button = m_buttons[std::size_t(i)];
        button.id = lpIDArray[i];
        if (button.id == ID_SEPARATOR) {
            button.style = TBBS_SEPARATOR;
            // For a separator the image field holds its width in pixels, not a picture number.
            // CalcFixedLayout adds it up as such.
            button.image = 6;
        } else {
            button.image = image++;
        }
    }
    Rebuild();
    return TRUE;
}

// With TBBS_SEPARATOR, iImage is a width: an id other than ID_SEPARATOR and an iImage of 120
// reserve 120 pixels for a control. An index out of range is ignored.
void CToolBar::SetButtonInfo(int nIndex, UINT nID, UINT nStyle, int iImage)
{
    if (nIndex < 0 || nIndex >= GetCount())
        return;
    m_buttons[std::size_t(nIndex)] = {nID, nStyle, iImage};
    Rebuild();
}

void CToolBar::GetButtonInfo(int nIndex, UINT &nID, UINT &nStyle, int &iImage) const
{
    if (nIndex < 0 || nIndex >= GetCount()) {
        nID = 0, nStyle = 0, iImage = 0;
        return;
    }
    const BUTTON &button = m_buttons[std::size_t(nIndex)];
    nID = button.id, nStyle = button.style, iImage = button.image;
}

UINT CToolBar::GetButtonStyle(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_buttons[std::size_t(nIndex)].style : 0;
}

// Called for the buttons on idle updates, so an unchanged style returns at once.
void CToolBar::SetButtonStyle(int nIndex, UINT nStyle)
{
    if (nIndex < 0 || nIndex >= GetCount() || m_buttons[std::size_t(nIndex)].style == nStyle)
        return;
    UINT before = m_buttons[std::size_t(nIndex)].style;
    m_buttons[std::size_t(nIndex)].style = nStyle;
    // A change of state only: the button shows it without a rebuild.
    QToolBar *toolBar = m_bar != nullptr ? m_bar->toolBar.data() : nullptr;
    // The exclusive or leaves just the bits that changed. Disabling a button changes none of the
    // two tested here and is shown directly, while becoming a separator or a check box needs
    // another kind of action and so a rebuild.
    if (toolBar != nullptr && ((before ^ nStyle) & (TBBS_SEPARATOR | TBBS_CHECKBOX)) == 0) {
        for (QAction *action : toolBar->actions())
            if (action->property("lw-index").toInt() == nIndex) {
                action->setEnabled(!(nStyle & TBBS_DISABLED));
                // setChecked does not emit triggered, so showing a state here sends no command to
                // the owner.
                action->setChecked((nStyle & TBBS_CHECKED) != 0);
                return;
            }
    }
    Rebuild();
}

// Returns the first match or -1. Plain separators share one id, so looking for ID_SEPARATOR finds
// just the first of them.
int CToolBar::CommandToIndex(UINT nIDFind) const
{
    for (std::size_t i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i].id == nIDFind)
            return int(i);
    return -1;
}

UINT CToolBar::GetItemID(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_buttons[std::size_t(nIndex)].id : 0;
}

int CToolBar::GetCount() const { return int(m_buttons.size()); }

void CToolBar::GetItemRect(int nIndex, CRect *lpRect) const
{
    *lpRect = {};
    QToolBar *toolBar = m_bar != nullptr ? m_bar->toolBar.data() : nullptr;
    if (toolBar == nullptr)
        return;
    for (QAction *action : toolBar->actions()) {
        if (action->property("lw-index").toInt() != nIndex)
            continue;
        QWidget *shown = toolBar->widgetForAction(action);
        QRect r = shown != nullptr ? shown->geometry() : toolBar->actionGeometry(action);
        // Qt gives the geometry relative to the QToolBar, while callers expect it relative to the
        // bar's window. An unknown index leaves the empty rectangle set above.
        r.moveTopLeft(toolBar->mapTo(m_peer->widget, r.topLeft()));
        *lpRect = {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
        return;
    }
}

// Makes the whole QToolBar content anew from m_buttons, m_strip and the two sizes. Before CreateEx
// has made the QToolBar it does nothing, so these may be set in advance. Earlier actions and
// spacer widgets are no longer the bar's items afterwards, so pointers to them must not be kept.
void CToolBar::Rebuild()
{
    QToolBar *toolBar = m_bar != nullptr ? m_bar->toolBar.data() : nullptr;
    if (toolBar == nullptr)
        return;
    toolBar->clear();
    toolBar->setIconSize(QSize(m_sizeImage.cx, m_sizeImage.cy));
    QImage strip;
    // The first QImage borrows the bitmap's pixels read-only, as 32-bit rows. The conversion
    // yields an image with an alpha channel, and the clearing below leaves the bitmap itself
    // unchanged.
    if (m_strip.m_hObject != nullptr)
        strip = QImage(reinterpret_cast<const uchar *>(m_strip.m_hObject->Bits()), m_strip.m_hObject->Width(),
                       m_strip.m_hObject->Height(), QImage::Format_RGB32)
                    .convertToFormat(QImage::Format_ARGB32);
    // The button face shows where the strip is light grey.
    for (int y = 0; y < strip.height(); ++y) {
        // The mask leaves alpha out of the comparison, and writing 0 makes the pixel fully
        // transparent. Only the exact grey 0xC0C0C0 is affected; without a strip the image has no
        // rows and the loop does not run.
        auto *line = reinterpret_cast<QRgb *>(strip.scanLine(y));
        for (int x = 0; x < strip.width(); ++x)
            if ((line[x] & 0xFFFFFF) == 0xC0C0C0)
                line[x] = 0;
    }
    bool horz = toolBar->orientation() == Qt::Horizontal;
    CWnd *owner = Owner();
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        const BUTTON &button = m_buttons[i];
        QAction *action;
        if (button.style & TBBS_SEPARATOR) {
            // A separator with its own id and a positive width becomes a fixed empty space, turned
            // to suit the bar: width 120 gives 120 by the button height in a horizontal bar and
            // the button width by 120 in a vertical one. GetItemRect tells the program where that
            // space lies.
            if (button.id == ID_SEPARATOR || button.image <= 0) {
                action = toolBar->addSeparator();
            } else {
                // A place the program puts a control over.
                auto *space = new QWidget;
                if (horz)
                    space->setFixedSize(button.image, m_sizeButton.cy);
                else
                    space->setFixedSize(m_sizeButton.cx, button.image);
                action = toolBar->addWidget(space);
            }
        } else {
            QIcon icon;
            // The picture must lie wholly within the strip. With 16-pixel images and a strip 64
            // wide, image 3 ends at 64 and is used, while image 4 would end at 80 and the button
            // stays without an icon.
            if (!strip.isNull() && button.image >= 0 && (button.image + 1) * m_sizeImage.cx <= strip.width())
                icon = QIcon(QPixmap::fromImage(strip.copy(button.image * m_sizeImage.cx, 0, m_sizeImage.cx,
                                                           std::min(m_sizeImage.cy, strip.height()))));
            action = toolBar->addAction(icon, QString());
            action->setData(button.id);
            action->setToolTip(QString::fromStdString(stringPart(button.id, 1)));
            action->setStatusTip(QString::fromStdString(stringPart(button.id, 0)));
            action->setCheckable((button.style & TBBS_CHECKBOX) != 0);
            action->setChecked((button.style & TBBS_CHECKED) != 0);
            action->setEnabled(!(button.style & TBBS_DISABLED));
            // Copied for the handler, which runs long after this loop, when the entry the
            // reference points to may have been replaced.
            UINT id = button.id;
            QObject::connect(action, &QAction::triggered, toolBar, [owner, id]() {
                if (owner != nullptr)
                    owner->SendMessage(WM_COMMAND, id);
            });
            if (QWidget *shown = toolBar->widgetForAction(action); shown != nullptr)
                shown->setMinimumSize(m_sizeButton.cx, m_sizeButton.cy);
        }
        // Ties the action to its place in m_buttons. SetButtonStyle and GetItemRect find their
        // action by this number, so separators and spaces carry it too.
        action->setProperty("lw-index", int(i));
    }
    // The dock gives the bar at least the room its buttons take.
    if (m_peer != nullptr) {
        m_peer->widget->setMinimumSize(m_peer->widget->sizeHint());
        m_peer->widget->adjustSize();
    }
}

// Turns the bar only when the orientation really changes. The rebuild comes after setOrientation
// because it reads the new orientation to size the spaces kept for controls.
void CToolBar::LayOut(BOOL bHorz)
{
    QToolBar *toolBar = m_bar != nullptr ? m_bar->toolBar.data() : nullptr;
    if (toolBar == nullptr)
        return;
    Qt::Orientation wanted = bHorz ? Qt::Horizontal : Qt::Vertical;
    if (toolBar->orientation() != wanted) {
        toolBar->setOrientation(wanted);
        Rebuild();
    }
}

// Three buttons of 23 by 22 and a separator of 6 give 3 * 23 + 6 = 75 by 22 when horizontal, and
// 23 by 3 * 22 + 6 = 72 when vertical.
CSize CToolBar::CalcFixedLayout(BOOL, BOOL bHorz)
{
    // Buttons one after another across (or down), separators by width.
    int along = 0;
    for (const BUTTON &button : m_buttons)
        along += (button.style & TBBS_SEPARATOR) ? std::max(button.image, 0) : (bHorz ? m_sizeButton.cx : m_sizeButton.cy);
    return bHorz ? CSize{along, m_sizeButton.cy} : CSize{m_sizeButton.cx, along};
}

CSize CToolBar::CalcDynamicLayout(int nLength, DWORD dwMode) { return CControlBar::CalcDynamicLayout(nLength, dwMode); }

void CToolBar::OnUpdateCmdUI(CFrameWnd *pTarget, BOOL bDisableIfNoHndler)
{
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        if (m_buttons[i].style & TBBS_SEPARATOR)
            continue;
        CBarCmdUI state;
        state.m_pBar = this;
        state.m_nID = m_buttons[i].id;
        // Enable and SetCheck find the button to change by this index, so it has to be set before
        // DoUpdate.
        state.m_nIndex = UINT(i);
        state.DoUpdate(pTarget, bDisableIfNoHndler);
    }
}

// ---- CStatusBar

IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)

CStatusBar::CStatusBar() = default;
CStatusBar::~CStatusBar() = default;

BOOL CStatusBar::Create(CWnd *pParentWnd, DWORD dwStyle, UINT nID)
{
    if (!CreateBar(pParentWnd, dwStyle, nID))
        return FALSE;
    auto *layout = new QHBoxLayout(m_peer->widget);
    layout->setContentsMargins(0, 0, 0, 0);
    // In a frame the window moves into a QStatusBar, stretched over its full width. Without a
    // frame it stays a plain child of its parent, and m_bar->statusBar remains null.
    if (QMainWindow *host = barHostOf(m_pDockSite); host != nullptr) {
        auto *statusBar = new QStatusBar;
        statusBar->setSizeGripEnabled(false);
        statusBar->addWidget(m_peer->widget, 1);
        host->setStatusBar(statusBar);
        statusBar->setVisible((dwStyle & WS_VISIBLE) != 0);
        m_bar->statusBar = statusBar;
        // Watches the main window, which the status tips of its menus and buttons reach. As a
        // child of the QStatusBar it goes when that does.
        auto *tips = new STATUS_TIPS(m_pDockSite);
        tips->setParent(statusBar);
        host->installEventFilter(tips);
    }
    return TRUE;
}

// Each id makes one pane. A separator in first place becomes the stretching message pane with the
// idle text; a separator elsewhere is an empty pane. Other ids take their text from the string
// resource, or from the short table below if it has none.
BOOL CStatusBar::SetIndicators(const UINT *lpIDArray, int nIDCount)
{
    if (nIDCount < 0)
        return FALSE;
    m_panes.assign(std::size_t(nIDCount), PANE{});
    for (int i = 0; i < nIDCount && lpIDArray != nullptr; ++i) {
        PANE &pane = m_panes[std::size_t(i)];
        pane.id = lpIDArray[i];
        if (pane.id == ID_SEPARATOR) {
            pane.style = i == 0 ? SBPS_STRETCH | SBPS_NOBORDERS : SBPS_NORMAL;
            pane.text = i == 0 ? idleMessage() : std::string();
            continue;
        }
        pane.text = stringPart(pane.id, 0);
        if (pane.text.empty()) {
            static const struct {
                UINT id;
                const char *text;
            } known[] = {{ID_INDICATOR_CAPS, "CAP"}, {ID_INDICATOR_NUM, "NUM"}, {ID_INDICATOR_SCRL, "SCRL"},
                         {ID_INDICATOR_OVR, "OVR"}, {ID_INDICATOR_REC, "REC"}, {ID_INDICATOR_EXT, "EXT"}};
            for (const auto &k : known)
                if (k.id == pane.id)
                    pane.text = k.text;
        }
        // An indicator shows while its update handler enables it.
        pane.style = SBPS_DISABLED;
    }
    Rebuild();
    return TRUE;
}

// Replaces all labels with new ones built from m_panes, so label pointers and rectangles from
// before are no longer valid.
void CStatusBar::Rebuild()
{
    if (m_peer == nullptr || m_bar == nullptr)
        return;
    for (QPointer<QLabel> &label : m_bar->panes)
        delete label.data();
    m_bar->panes.clear();
    auto *layout = qobject_cast<QHBoxLayout *>(m_peer->widget->layout());
    for (std::size_t i = 0; i < m_panes.size(); ++i) {
        const PANE &pane = m_panes[i];
        auto *label = new QLabel(m_peer->widget);
        label->setObjectName(QStringLiteral("pane-%1").arg(i));
        if (!(pane.style & SBPS_NOBORDERS))
            label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setEnabled(!(pane.style & SBPS_DISABLED));
        // A disabled pane shows no text but keeps it in pane.text, so enabling the pane brings the
        // text back.
        label->setText((pane.style & SBPS_DISABLED) ? QString() : QString::fromStdString(pane.text));
        // A width of 0 or more is fixed. A negative one leaves the pane to its text, measured from
        // pane.text even while the label is blank, so the panes do not shift when an indicator
        // goes on or off.
        if (pane.width >= 0)
            label->setFixedWidth(pane.width);
        else if (pane.id != ID_SEPARATOR)
            label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QString::fromStdString(pane.text)) + 8);
        if (layout != nullptr)
            layout->addWidget(label, (pane.style & SBPS_STRETCH) ? 1 : 0);
        m_bar->panes.emplace_back(label);
    }
}

// Changes the label in place without a rebuild. The text is stored even for a disabled pane and
// shows once that is enabled; null counts as empty. FALSE means the index was out of range.
BOOL CStatusBar::SetPaneText(int nIndex, const char *lpszNewText, BOOL)
{
    if (nIndex < 0 || nIndex >= GetCount())
        return FALSE;
    PANE &pane = m_panes[std::size_t(nIndex)];
    pane.text = lpszNewText != nullptr ? lpszNewText : "";
    if (m_bar != nullptr && std::size_t(nIndex) < m_bar->panes.size() && !m_bar->panes[std::size_t(nIndex)].isNull())
        m_bar->panes[std::size_t(nIndex)]->setText(
            (pane.style & SBPS_DISABLED) ? QString() : QString::fromStdString(pane.text));
    return TRUE;
}

std::string CStatusBar::GetPaneText(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_panes[std::size_t(nIndex)].text : std::string();
}

void CStatusBar::SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth)
{
    if (nIndex < 0 || nIndex >= GetCount())
        return;
    PANE &pane = m_panes[std::size_t(nIndex)];
    pane.id = nID;
    pane.style = nStyle;
    pane.width = cxWidth;
    Rebuild();
}

void CStatusBar::GetPaneInfo(int nIndex, UINT &nID, UINT &nStyle, int &cxWidth) const
{
    if (nIndex < 0 || nIndex >= GetCount()) {
        nID = 0, nStyle = 0, cxWidth = 0;
        return;
    }
    const PANE &pane = m_panes[std::size_t(nIndex)];
    nID = pane.id, nStyle = pane.style;
    cxWidth = pane.width;
    // A pane without a fixed width reports what its label takes up at the moment; if there is no
    // label the negative value is returned as it is.
    if (cxWidth < 0 && m_bar != nullptr && std::size_t(nIndex) < m_bar->panes.size() &&
        !m_bar->panes[std::size_t(nIndex)].isNull())
        cxWidth = m_bar->panes[std::size_t(nIndex)]->width();
}

UINT CStatusBar::GetPaneStyle(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_panes[std::size_t(nIndex)].style : 0;
}

// Comparing first matters here, since the idle update sets the pane styles again and again and
// each real change rebuilds all the labels.
void CStatusBar::SetPaneStyle(int nIndex, UINT nStyle)
{
    if (nIndex < 0 || nIndex >= GetCount() || m_panes[std::size_t(nIndex)].style == nStyle)
        return;
    m_panes[std::size_t(nIndex)].style = nStyle;
    Rebuild();
}

int CStatusBar::CommandToIndex(UINT nIDFind) const
{
    for (std::size_t i = 0; i < m_panes.size(); ++i)
        if (m_panes[i].id == nIDFind)
            return int(i);
    return -1;
}

UINT CStatusBar::GetItemID(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_panes[std::size_t(nIndex)].id : 0;
}

void CStatusBar::GetItemRect(int nIndex, CRect *lpRect) const
{
    *lpRect = {};
    // Checked against the labels, not m_panes, because a bar without a window can have panes but
    // no labels. The labels are children of the bar's window, so their geometry needs no
    // conversion.
    if (m_bar == nullptr || nIndex < 0 || std::size_t(nIndex) >= m_bar->panes.size() ||
        m_bar->panes[std::size_t(nIndex)].isNull())
        return;
    QRect r = m_bar->panes[std::size_t(nIndex)]->geometry();
    *lpRect = {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

// Passes FALSE whatever the caller asks, so a pane without a handler is not disabled for lack of
// one and keeps its style.
void CStatusBar::OnUpdateCmdUI(CFrameWnd *pTarget, BOOL)
{
    for (std::size_t i = 0; i < m_panes.size(); ++i) {
        if (m_panes[i].id == ID_SEPARATOR)
            continue;
        CBarCmdUI state;
        state.m_pBar = this;
        state.m_nID = m_panes[i].id;
        state.m_nIndex = UINT(i);
        state.DoUpdate(pTarget, FALSE);
    }
}

// ---- CDialogBar

IMPLEMENT_DYNAMIC(CDialogBar, CControlBar)

CDialogBar::CDialogBar() = default;
CDialogBar::~CDialogBar() = default;

BOOL CDialogBar::Create(CWnd *pParentWnd, UINT nIDTemplate, UINT nStyle, UINT nID)
{
    return CreateIndirect(pParentWnd, findDialogTemplate(nIDTemplate), nStyle, nID);
}

// A null template, as for an id that is not found, fails before any window is made. The bar is
// created visible whatever the style says.
BOOL CDialogBar::CreateIndirect(CWnd *pParentWnd, const DLG_TEMPLATE *dialog, UINT nStyle, UINT nID)
{
    if (dialog == nullptr || !CreateBar(pParentWnd, nStyle | WS_VISIBLE, nID))
        return FALSE;
    CRect size = CDialog::DialogUnitsToPixels(0, 0, dialog->cx, dialog->cy);
    // The size comes from the template's dialog units and is fixed from then on; CalcFixedLayout
    // returns it for docked and floating bars alike.
    m_sizeDefault = size.Size();
    m_peer->widget->setFixedSize(m_sizeDefault.cx, m_sizeDefault.cy);
    if (!AfxCreateDlgItems(this, dialog))
        return FALSE;
    return TRUE;
}

CSize CDialogBar::CalcFixedLayout(BOOL, BOOL) { return m_sizeDefault; }

void CDialogBar::OnUpdateCmdUI(CFrameWnd *pTarget, BOOL bDisableIfNoHndler)
{
    std::vector<CWnd *> controls = GetChildren();
    for (std::size_t i = 0; i < controls.size(); ++i) {
        CWnd *control = controls[i];
        int id = control->GetDlgCtrlID();
        // Controls without an id and static texts have no command to ask about.
        if (id == 0 || UINT(id) == IDC_STATIC)
            continue;
        CBarCmdUI state;
        state.m_pBar = this;
        state.m_pControl = control;
        state.m_nID = UINT(id);
        state.m_nIndex = UINT(i);
        // Only buttons go grey for want of a handler.
        state.DoUpdate(pTarget, bDisableIfNoHndler && control->IsKindOf(RUNTIME_CLASS(CButton)));
    }
}

// ---- the frame's side of the bars

CFrameWnd::~CFrameWnd()
{
    // Bars may outlive their frame, and their destructor would otherwise reach into a list that no
    // longer exists.
    for (CControlBar *bar : m_listControlBars)
        bar->m_pDockSite = nullptr;
}

void CFrameWnd::EnableDocking(DWORD dwDockStyle)
{
    m_dwDockStyle = dwDockStyle & CBRS_ALIGN_ANY;
    // Hands each bar its own style back unchanged, just to have its allowed sides worked out again
    // with the frame's new ones.
    for (CControlBar *bar : m_listControlBars)
        bar->EnableDocking(bar->m_dwDockStyle);
}

// Moves a bar to a side, or leaves it untouched if bar or frame does not allow that side. For a
// bar allowing left and right, side 0 gives left, while asking for top does nothing.
void CFrameWnd::DockControlBar(CControlBar *pBar, UINT nDockBarID, const CRect *)
{
    QMainWindow *host = barHostOf(this);
    if (pBar == nullptr || host == nullptr || pBar->BarPeer() == nullptr || pBar->BarPeer()->dock.isNull())
        return;
    DWORD allowed = pBar->m_dwDockStyle & m_dwDockStyle;
    UINT side = nDockBarID;
    if (side == 0) {
        // The first side both allow, in the order top, bottom, left, right.
        side = sideOfAlign(allowed);
    }
    // Also catches the 0 that sideOfAlign returns when bar and frame have no side in common. The
    // range test relies on the side ids being consecutive from top to bottom.
    if (side < AFX_IDW_DOCKBAR_TOP || side > AFX_IDW_DOCKBAR_BOTTOM || !(allowed & alignOfSide(side)))
        return;
    QDockWidget *dock = pBar->BarPeer()->dock;
    // Ending the float can already report the dock's former side through its signal. The BarPlaced
    // call at the end therefore comes after the move, and the chosen side stands.
    dock->setFloating(false);
    dockOnSide(host, areaOfSide(side), dock);
    dock->show();
    pBar->BarPlaced(side);
}

void CFrameWnd::FloatControlBar(CControlBar *pBar, CPoint point, DWORD)
{
    if (pBar == nullptr || pBar->BarPeer() == nullptr || pBar->BarPeer()->dock.isNull() ||
        !(pBar->m_dwDockStyle & CBRS_ALIGN_ANY))
        return;
    QDockWidget *dock = pBar->BarPeer()->dock;
    // Floating comes before the move, since only then does the position mean screen coordinates.
    // BarPlaced is called directly because a bar that floats already sends no signal.
    dock->setFloating(true);
    dock->move(point.x, point.y);
    dock->show();
    pBar->BarPlaced(AFX_IDW_DOCKBAR_FLOAT);
}

void CFrameWnd::ShowControlBar(CControlBar *pBar, BOOL bShow, BOOL)
{
    if (pBar == nullptr || pBar->BarPeer() == nullptr)
        return;
    // The dock or the QStatusBar is shown or hidden, not the bar's window within it, which would
    // leave an empty frame behind. IsVisible reads the same widgets.
    if (!pBar->BarPeer()->dock.isNull())
        pBar->BarPeer()->dock->setVisible(bShow != FALSE);
    else if (!pBar->BarPeer()->statusBar.isNull())
        pBar->BarPeer()->statusBar->setVisible(bShow != FALSE);
}

CControlBar *CFrameWnd::GetControlBar(UINT nID) const
{
    for (CControlBar *bar : m_listControlBars)
        if (UINT(bar->GetDlgCtrlID()) == nID)
            return bar;
    return nullptr;
}

void CFrameWnd::RecalcLayout(BOOL)
{
    if (QMainWindow *host = barHostOf(this); host != nullptr && host->layout() != nullptr)
        host->layout()->activate();
}

// Writes to pane 0 of the first status bar on the list. Null or empty text brings back the idle
// message, and without a status bar nothing happens.
void CFrameWnd::SetMessageText(const char *lpszText)
{
    for (CControlBar *bar : m_listControlBars)
        if (bar->IsKindOf(RUNTIME_CLASS(CStatusBar))) {
            std::string text = lpszText != nullptr && *lpszText != '\0' ? lpszText : idleMessage();
            static_cast<CStatusBar *>(bar)->SetPaneText(0, text.c_str());
            return;
        }
}

void CFrameWnd::OnIdleUpdateCmdUI()
{
    // Works on a copy of the list, because an update handler may add a bar or take one off while
    // the loop runs.
    for (CControlBar *bar : std::vector<CControlBar *>(m_listControlBars))
        if (bar->IsVisible())
            bar->OnUpdateCmdUI(this, TRUE);
}

namespace {

std::string barSection(const char *profile, std::size_t index)
{
    return std::string(profile) + "-Bar" + std::to_string(index);
}

} // namespace

// Writes one section per bar with an id, such as "Main-Bar0" and "Main-Bar1" for the profile
// "Main", then their number in "Main-Summary". Bars with id 0 are left out and use up no number,
// so LoadBarState can count straight through.
void CFrameWnd::SaveBarState(const char *lpszProfileName) const
{
    CWinApp *app = AfxGetApp();
    if (app == nullptr || lpszProfileName == nullptr)
        return;
    std::size_t saved = 0;
    for (CControlBar *bar : m_listControlBars) {
        if (UINT(bar->GetDlgCtrlID()) == 0)
            continue;
        std::string section = barSection(lpszProfileName, saved++);
        app->WriteProfileInt(section.c_str(), "BarID", int(UINT(bar->GetDlgCtrlID())));
        app->WriteProfileInt(section.c_str(), "Visible", bar->IsVisible() ? 1 : 0);
        app->WriteProfileInt(section.c_str(), "DockSide", int(bar->GetDockSide()));
        CRect place;
        bar->GetWindowRect(&place);
        if (bar->BarPeer() != nullptr && !bar->BarPeer()->dock.isNull()) {
            // The position of the dock is what FloatControlBar sets, so it is saved in place of
            // the window's rectangle. For a docked bar the values are written too, but
            // LoadBarState does not read them.
            QPoint at = bar->BarPeer()->dock->pos();
            place = {at.x(), at.y(), at.x(), at.y()};
        }
        app->WriteProfileInt(section.c_str(), "XPos", place.left);
        app->WriteProfileInt(section.c_str(), "YPos", place.top);
    }
    std::string summary = std::string(lpszProfileName) + "-Summary";
    app->WriteProfileInt(summary.c_str(), "Bars", int(saved));
}

// Puts back what SaveBarState wrote. The bars must exist and have docking enabled by then, since
// they are looked up by id and the docking calls skip sides that are not allowed.
void CFrameWnd::LoadBarState(const char *lpszProfileName)
{
    CWinApp *app = AfxGetApp();
    if (app == nullptr || lpszProfileName == nullptr)
        return;
    std::string summary = std::string(lpszProfileName) + "-Summary";
    int count = app->GetProfileInt(summary.c_str(), "Bars", 0);
    // A damaged count reads no more sections than there are bars.
    count = std::clamp(count, 0, int(m_listControlBars.size()));
    for (int i = 0; i < count; ++i) {
        std::string section = barSection(lpszProfileName, std::size_t(i));
        CControlBar *bar = GetControlBar(UINT(app->GetProfileInt(section.c_str(), "BarID", 0)));
        if (bar == nullptr)
            continue;
        // A missing entry gives 0, which is neither floating nor a side, so the bar stays where it
        // is.
        UINT side = UINT(app->GetProfileInt(section.c_str(), "DockSide", 0));
        if (side == AFX_IDW_DOCKBAR_FLOAT)
            FloatControlBar(bar, CPoint{app->GetProfileInt(section.c_str(), "XPos", 0),
                                        app->GetProfileInt(section.c_str(), "YPos", 0)});
        else if (side >= AFX_IDW_DOCKBAR_TOP && side <= AFX_IDW_DOCKBAR_BOTTOM)
            DockControlBar(bar, side);
        // Has to come last: docking and floating both show the dock, which would bring a bar saved
        // as hidden back into view.
        ShowControlBar(bar, app->GetProfileInt(section.c_str(), "Visible", 1) != 0, FALSE);
    }
}
