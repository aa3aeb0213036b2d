// Property sheets on Qt: a window with a QTabWidget whose tabs hold the
// pages' windows (made when first shown), and for a modal sheet a row of
// OK, Cancel and Apply buttons.
#include "app/afx/afx_script.h"
#include "app/afx/afx_sheet.h"
#include "app/afx/qt/peer.h"
#include "resources/string_table.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QEventLoop>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>

namespace {

// Runs a set of dialog pages as one tabbed window. A page's position in m_pages is also its tab
// index, and m_nActive holds the active one, or -1 for none. A tab click or a call to change page
// leads to Activate, which asks the old page to let go, makes the new page's window if needed,
// then moves the tab. Buttons, the close box and, in a modal sheet, Return and Escape lead to
// PressButton, which applies or resets the pages before EndDialog. At least one page must be added
// before the window is made.
class SHEET_WIDGET : public PEER_WIDGET<QWidget> {
public:
    SHEET_WIDGET(CWnd *window, QWidget *parent, bool child) : PEER_WIDGET(window, parent)
    {
        if (!child)
            setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    }

protected:
    void closeEvent(QCloseEvent *e) override
    {
        // Qt must not close the window itself: WM_CLOSE becomes a Cancel press, which the active
        // page may refuse.
        e->ignore();
        if (owner != nullptr)
            owner->SendMessage(WM_CLOSE);
    }
};

// Looked up afresh at each call, and null while the sheet has no window, so callers can change the
// page list before the window exists.
QTabWidget *tabsOf(const CWnd *sheet)
{
    return sheet->Peer() != nullptr ? sheet->Peer()->widget->findChild<QTabWidget *>() : nullptr;
}

QPushButton *buttonOf(const CWnd *sheet, const char *name)
{
    return sheet->Peer() != nullptr ? sheet->Peer()->widget->findChild<QPushButton *>(QLatin1String(name)) : nullptr;
}

} // namespace

// ---- CPropertyPage

IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)

CPropertyPage::CPropertyPage() = default;

CPropertyPage::CPropertyPage(UINT nIDTemplate, UINT nIDCaption) : CDialog(nIDTemplate), m_nIDCaption(nIDCaption) {}

CPropertyPage::CPropertyPage(const DLG_TEMPLATE *lpDialogTemplate, UINT nIDCaption) : m_nIDCaption(nIDCaption)
{
    m_lpDialogTemplate = lpDialogTemplate;
    m_nIDTemplate = lpDialogTemplate != nullptr ? lpDialogTemplate->id : 0;
}

// A page leaves its sheet before it dies, so m_pages keeps no dangling pointer.
CPropertyPage::~CPropertyPage()
{
    if (m_pSheet != nullptr)
        m_pSheet->RemovePage(this);
}

// Fills the controls from the members on later visits only. CreatePageWindow sets the flag again,
// so a page whose window is made anew also skips this once. A FALSE from an override makes
// Activate fail.
BOOL CPropertyPage::OnSetActive()
{
    // The first time the page's initialisation has just filled it.
    if (m_bFirstSetActive)
        m_bFirstSetActive = false;
    else
        UpdateData(FALSE);
    return TRUE;
}

// Reads the controls into the members. When that fails the page stays active, and OK or Apply goes
// no further.
BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }

BOOL CPropertyPage::OnApply()
{
    OnOK();
    return TRUE;
}

void CPropertyPage::OnReset() { OnCancel(); }
BOOL CPropertyPage::OnQueryCancel() { return TRUE; }
void CPropertyPage::OnOK() {}
void CPropertyPage::OnCancel() {}

void CPropertyPage::SetModified(BOOL bChanged)
{
    m_bModified = bChanged;
    if (m_pSheet != nullptr)
        m_pSheet->UpdateApplyButton();
}

// Only the label changes: a click on the renamed button still runs the PSBTN_OK path. A modeless
// sheet has neither button, so nothing happens there.
void CPropertyPage::CancelToClose()
{
    if (m_pSheet == nullptr)
        return;
    if (QPushButton *ok = buttonOf(m_pSheet, "ok"); ok != nullptr)
        ok->setText(QStringLiteral("Close"));
    if (QPushButton *cancel = buttonOf(m_pSheet, "cancel"); cancel != nullptr)
        cancel->setEnabled(false);
}

// The caption string wins; a zero id, or a missing or empty string, falls back to the template's
// caption, then to an empty text.
std::string CPropertyPage::GetTabCaption() const
{
    if (m_nIDCaption != 0)
        if (const char *text = loadString(int32_t(m_nIDCaption)); text != nullptr && *text != '\0')
            return text;
    return m_lpDialogTemplate != nullptr && m_lpDialogTemplate->caption != nullptr ? m_lpDialogTemplate->caption : "";
}

// Plain Return and Escape are left unhandled here, since in a modal sheet they press the sheet's
// OK and Cancel and must not end the page as a dialog.
BOOL CPropertyPage::PreTranslateKey(UINT key, UINT modifiers)
{
    if ((key == VK_RETURN || key == VK_ESCAPE) && !(modifiers & MK_CONTROL))
        return FALSE;
    return CDialog::PreTranslateKey(key, modifiers);
}

BOOL CPropertyPage::CreatePageWindow(CPropertySheet *pSheet)
{
    if (m_peer != nullptr)
        return TRUE;
    QTabWidget *tabs = tabsOf(pSheet);
    int index = pSheet->GetPageIndex(this);
    if (tabs == nullptr || index < 0 || m_lpDialogTemplate == nullptr)
        return FALSE;
    // Set before the window is made, so that a page calling SetModified while it initialises
    // reaches the sheet.
    m_pSheet = pSheet;
    m_bFirstSetActive = true;
    // Made as a dialog of the sheet, then put in its tab.
    if (!CreateIndirect(m_lpDialogTemplate, pSheet) || m_peer == nullptr)
        return FALSE;
    QWidget *widget = m_peer->widget;
    // Reparenting hides a widget in Qt, hence the show() at the end. The window flags are cleared
    // so that the former dialog is embedded in the tab and not a window of its own.
    widget->setParent(tabs->widget(index));
    widget->setWindowFlags(Qt::Widget);
    widget->move(0, 0);
    widget->show();
    return TRUE;
}

// ---- CPropertySheet

IMPLEMENT_DYNAMIC(CPropertySheet, CWnd)

CPropertySheet::CPropertySheet() = default;

CPropertySheet::CPropertySheet(UINT nIDCaption, CWnd *pParentWnd, UINT iSelectPage)
    : m_pParentWnd(pParentWnd), m_nStartPage(iSelectPage)
{
    if (const char *text = loadString(int32_t(nIDCaption)); text != nullptr)
        m_strCaption = text;
}

CPropertySheet::CPropertySheet(const char *pszCaption, CWnd *pParentWnd, UINT iSelectPage)
    : m_strCaption(pszCaption != nullptr ? pszCaption : ""), m_pParentWnd(pParentWnd), m_nStartPage(iSelectPage)
{
}

CPropertySheet::~CPropertySheet()
{
    if (m_pLoop != nullptr)
        static_cast<QEventLoop *>(m_pLoop)->quit();
    // The sheet does not own its pages. Clearing the link keeps a page that outlives it from
    // calling RemovePage on a dead sheet.
    for (CPropertyPage *page : m_pages)
        page->m_pSheet = nullptr;
}

// Null and duplicate pages are ignored. On a live window only an empty placeholder tab is added;
// the page's window waits for Activate.
void CPropertySheet::AddPage(CPropertyPage *pPage)
{
    if (pPage == nullptr || GetPageIndex(pPage) >= 0)
        return;
    m_pages.push_back(pPage);
    pPage->m_pSheet = this;
    if (QTabWidget *tabs = tabsOf(this); tabs != nullptr) {
        // The first tab added to an empty QTabWidget becomes current and signals it; the flag
        // makes TabChosen ignore that.
        m_bSwitching = true;
        tabs->addTab(new QWidget, QString::fromStdString(pPage->GetTabCaption()));
        m_bSwitching = false;
    }
}

// A page that is not in the sheet gives index -1, which the other overload ignores.
void CPropertySheet::RemovePage(CPropertyPage *pPage) { RemovePage(GetPageIndex(pPage)); }

void CPropertySheet::RemovePage(int nPage)
{
    if (nPage < 0 || nPage >= GetPageCount())
        return;
    CPropertyPage *page = m_pages[std::size_t(nPage)];
    m_pages.erase(m_pages.begin() + nPage);
    page->m_pSheet = nullptr;
    if (page->Peer() != nullptr)
        page->DestroyWindow();
    if (QTabWidget *tabs = tabsOf(this); tabs != nullptr) {
        m_bSwitching = true;
        QWidget *place = tabs->widget(nPage);
        tabs->removeTab(nPage);
        // Deleting the placeholder deletes its children, so a page window that still exists is
        // taken out first.
        if (page->Peer() != nullptr)
            page->Peer()->widget->setParent(nullptr);
        delete place;
        m_bSwitching = false;
    }
    if (m_nActive == nPage) {
        // With -1, Activate neither returns early for an equal index nor asks another page to let
        // go. Of three pages, removing active page 1 activates the one that moved into place 1;
        // removing active page 2 activates min(2, 1) = 1.
        m_nActive = -1;
        if (!m_pages.empty())
            Activate(std::min(nPage, GetPageCount() - 1));
    } else if (m_nActive > nPage) {
        // The active page moved down one place: with page 2 active, removing page 0 makes it page
        // 1.
        --m_nActive;
    }
}

CPropertyPage *CPropertySheet::GetPage(int nPage) const
{
    return nPage >= 0 && nPage < GetPageCount() ? m_pages[std::size_t(nPage)] : nullptr;
}

int CPropertySheet::GetPageIndex(CPropertyPage *pPage) const
{
    auto it = std::find(m_pages.begin(), m_pages.end(), pPage);
    return it != m_pages.end() ? int(it - m_pages.begin()) : -1;
}

// Before the window is made, and again after DoModal, m_nActive is -1 and the start page is given
// instead.
CPropertyPage *CPropertySheet::GetActivePage() const
{
    return m_nActive >= 0 ? GetPage(m_nActive) : GetPage(int(m_nStartPage));
}

BOOL CPropertySheet::SetActivePage(int nPage)
{
    if (nPage < 0 || nPage >= GetPageCount())
        return FALSE;
    // Without a window the choice is only remembered for MakeWindow to use.
    if (m_peer == nullptr) {
        m_nStartPage = UINT(nPage);
        return TRUE;
    }
    return Activate(nPage);
}

BOOL CPropertySheet::SetActivePage(CPropertyPage *pPage) { return SetActivePage(GetPageIndex(pPage)); }

void CPropertySheet::SetTitle(const char *lpszText, UINT)
{
    m_strCaption = lpszText != nullptr ? lpszText : "";
    if (m_peer != nullptr)
        m_peer->widget->setWindowTitle(QString::fromStdString(m_strCaption));
}

// The order matters: the old page must accept its data before the new one is made or told it is
// active, and m_nActive changes only when both agree. A refusal therefore leaves the index and the
// current page as they were. With m_nActive at -1 no page is asked to let go.
BOOL CPropertySheet::Activate(int nPage)
{
    CPropertyPage *page = GetPage(nPage);
    if (page == nullptr)
        return FALSE;
    if (nPage == m_nActive)
        return TRUE;
    if (CPropertyPage *old = GetPage(m_nActive); old != nullptr && old->Peer() != nullptr && !old->OnKillActive())
        return FALSE;
    if (!page->CreatePageWindow(this) || !page->OnSetActive())
        return FALSE;
    m_nActive = nPage;
    if (QTabWidget *tabs = tabsOf(this); tabs != nullptr) {
        m_bSwitching = true;
        tabs->setCurrentIndex(nPage);
        m_bSwitching = false;
    }
    return TRUE;
}

void CPropertySheet::TabChosen(int nPage)
{
    if (m_bSwitching || nPage == m_nActive)
        return;
    if (!Activate(nPage)) {
        // Refused: the tab goes back to the page that stays.
        if (QTabWidget *tabs = tabsOf(this); tabs != nullptr) {
            m_bSwitching = true;
            tabs->setCurrentIndex(m_nActive);
            m_bSwitching = false;
        }
    }
}

BOOL CPropertySheet::IsApplyEnabled() const
{
    return std::any_of(m_pages.begin(), m_pages.end(), [](const CPropertyPage *p) { return p->m_bModified != FALSE; });
}

void CPropertySheet::UpdateApplyButton()
{
    if (QPushButton *apply = buttonOf(this, "apply"); apply != nullptr)
        apply->setEnabled(IsApplyEnabled());
}

// A child sheet sits in its parent's client area; otherwise the owner is the parent's top-level
// window.
WND_PEER *CPropertySheet::CreatePeer(CWnd *pParent)
{
    bool child = (m_style & WS_CHILD) != 0;
    QWidget *owner = nullptr;
    if (pParent != nullptr && pParent->Peer() != nullptr)
        owner = child ? pParent->Peer()->client() : pParent->Peer()->widget->window();
    auto *peer = new WND_PEER;
    peer->widget = new SHEET_WIDGET(this, owner, child);
    return peer;
}

BOOL CPropertySheet::MakeWindow(CWnd *pParentWnd, bool modal, DWORD dwStyle)
{
    if (m_peer != nullptr || m_pages.empty())
        return FALSE;
    if (pParentWnd == nullptr && !(dwStyle & WS_CHILD) && AfxGetApp() != nullptr)
        pParentWnd = AfxGetApp()->m_pMainWnd;
    m_pParent = pParentWnd;
    m_style = dwStyle;
    m_bModal = modal;
    // Cleared before any page or WM_INITDIALOG handler runs, since one may call EndDialog. The
    // resets also let the same sheet object be shown again.
    m_bEnded = false;
    m_nResult = -1;
    m_nActive = -1;
    m_peer = CreatePeer(pParentWnd);
    QWidget *widget = m_peer->widget;
    widget->setWindowTitle(QString::fromStdString(m_strCaption));
    auto *layout = new QVBoxLayout(widget);
    auto *tabs = new QTabWidget(widget);
    layout->addWidget(tabs);
    // Every tab is as large as the largest page.
    CSize largest;
    for (CPropertyPage *page : m_pages)
        if (const DLG_TEMPLATE *t = page->GetTemplate(); t != nullptr) {
            CRect r = CDialog::DialogUnitsToPixels(0, 0, t->cx, t->cy);
            // Width and height are taken separately: pages of 300x160 and 240x200 pixels give tabs
            // of 300x200.
            largest = {std::max(largest.cx, r.Width()), std::max(largest.cy, r.Height())};
        }
    m_bSwitching = true;
    for (CPropertyPage *page : m_pages) {
        auto *place = new QWidget;
        place->setMinimumSize(largest.cx, largest.cy);
        tabs->addTab(place, QString::fromStdString(page->GetTabCaption()));
    }
    m_bSwitching = false;
    // Connected after the tabs are added; the first page is activated explicitly below.
    QObject::connect(tabs, &QTabWidget::currentChanged, widget, [this](int index) { TabChosen(index); });
    if (modal) {
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        struct {
            const char *name, *text;
            int button;
        } buttons[] = {{"ok", "OK", PSBTN_OK}, {"cancel", "Cancel", PSBTN_CANCEL}, {"apply", "&Apply", PSBTN_APPLYNOW}};
        for (const auto &b : buttons) {
            auto *push = new QPushButton(QString::fromUtf8(b.text), widget);
            // buttonOf finds the buttons by these names, so UpdateApplyButton and CancelToClose
            // depend on them.
            push->setObjectName(QLatin1String(b.name));
            push->setAutoDefault(false);
            int which = b.button;
            QObject::connect(push, &QPushButton::clicked, widget, [this, which]() { PressButton(which); });
            row->addWidget(push);
        }
        layout->addLayout(row);
    }
    UpdateApplyButton();
    // A start page out of range falls back to the first: 5 with three pages gives 0.
    int start = m_nStartPage < m_pages.size() ? int(m_nStartPage) : 0;
    if (!Activate(start)) {
        delete widget;
        return FALSE;
    }
    // Sent once the tabs, buttons and first page exist, so OnInitDialog can use them. A handler
    // may also destroy the window, hence the test that follows.
    SendMessage(WM_INITDIALOG);
    return m_peer != nullptr;
}

// Returns the id given to EndDialog, or -1 when the window could not be made or nothing ended the
// sheet with a result.
INT_PTR CPropertySheet::DoModal()
{
    if (!MakeWindow(m_pParentWnd, true, 0))
        return -1;
    QPointer<QWidget> widget(m_peer->widget.data());
    std::string asked = "sheet \"" + m_strCaption + "\"";
    // OnInitDialog may already have ended the sheet; then the loop is not entered at all.
    if (!m_bEnded)
        runModalLoop(
            widget, asked, &m_pLoop, [this]() { return m_bEnded; },
            [this](bool ok) { PressButton(ok ? PSBTN_OK : PSBTN_CANCEL); }, [this]() { EndDialog(IDCANCEL); });
    if (AfxScriptActive())
        AfxScriptLog(asked + " -> " + std::to_string(m_nResult));
    m_bModal = false;
    m_nActive = -1;
    if (m_peer != nullptr) {
        QWidget *w = m_peer->widget;
        w->hide();
        delete w;  // the pages' windows go with it
    }
    return m_nResult;
}

BOOL CPropertySheet::Create(CWnd *pParentWnd, DWORD dwStyle, DWORD)
{
    // All bits set stands for the default style, a visible popup with caption and system menu.
    if (dwStyle == DWORD(-1))
        dwStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
    m_pParentWnd = pParentWnd;
    if (!MakeWindow(pParentWnd, false, dwStyle))
        return FALSE;
    if (dwStyle & WS_VISIBLE)
        m_peer->widget->show();
    return TRUE;
}

BOOL CPropertySheet::OnInitDialog() { return TRUE; }

// OK applies each page that has a window, Apply only the modified ones; pages never shown are
// skipped. The first refusal stops the run and the sheet tries to show that page. If pages 0, 1
// and 2 are modified and 1 refuses, 0 stays applied and unmarked while 1 and 2 keep their marks.
BOOL CPropertySheet::ApplyPages(bool everyMadePage)
{
    for (int i = 0; i < GetPageCount(); ++i) {
        CPropertyPage *page = m_pages[std::size_t(i)];
        if (page->Peer() == nullptr || !(everyMadePage || page->m_bModified))
            continue;
        if (!page->OnApply()) {
            Activate(i);
            UpdateApplyButton();
            return FALSE;
        }
        page->m_bModified = FALSE;
    }
    UpdateApplyButton();
    return TRUE;
}

BOOL CPropertySheet::PressButton(int nButton)
{
    CPropertyPage *active = GetPage(m_nActive);
    switch (nButton) {
    case PSBTN_OK:
        // OnKillActive brings the active page's controls into its members, so it must come before
        // OnApply uses them.
        if (active != nullptr && !active->OnKillActive())
            return FALSE;
        if (!ApplyPages(true))
            return FALSE;
        EndDialog(IDOK);
        return TRUE;
    case PSBTN_APPLYNOW:
        if (!IsApplyEnabled())
            return FALSE;
        if (active != nullptr && !active->OnKillActive())
            return FALSE;
        return ApplyPages(false);
    case PSBTN_CANCEL:
        // Only the active page can refuse a cancel, but each page with a window is reset.
        if (active != nullptr && !active->OnQueryCancel())
            return FALSE;
        for (CPropertyPage *page : m_pages)
            if (page->Peer() != nullptr)
                page->OnReset();
        EndDialog(IDCANCEL);
        return TRUE;
    default:
        return FALSE;
    }
}

// A modal sheet leaves its loop and DoModal deletes the window; a modeless one is only hidden and
// keeps its window. m_bEnded also covers a call made before the loop starts.
void CPropertySheet::EndDialog(int nEndID)
{
    m_nResult = nEndID;
    m_bEnded = true;
    if (m_bModal) {
        if (m_pLoop != nullptr)
            static_cast<QEventLoop *>(m_pLoop)->quit();
    } else if (m_peer != nullptr) {
        m_peer->widget->hide();
    }
}

BOOL CPropertySheet::OnCmdMsg(UINT nID, int nCode, void *pExtra, AFX_CMDHANDLERINFO *pHandlerInfo)
{
    // The active page's route comes back here (the sheet is its parent):
    // then only the sheet's own map answers.
    CPropertyPage *active = GetPage(m_nActive);
    if (m_bRouting || active == nullptr || active->Peer() == nullptr)
        return CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    // Without the flag, sheet and page would pass an unhandled command to each other endlessly.
    m_bRouting = true;
    BOOL handled = active->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    m_bRouting = false;
    return handled;
}

// Return and Escape count as handled even when a page refuses, so the key goes no further.
// Modeless sheets and keys with Ctrl are left alone.
BOOL CPropertySheet::PreTranslateKey(UINT key, UINT modifiers)
{
    if (!m_bModal || (modifiers & MK_CONTROL))
        return FALSE;
    if (key == VK_RETURN) {
        PressButton(PSBTN_OK);
        return TRUE;
    }
    if (key == VK_ESCAPE) {
        PressButton(PSBTN_CANCEL);
        return TRUE;
    }
    return FALSE;
}

LRESULT CPropertySheet::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
        return OnInitDialog();
    if (message == WM_CLOSE) {
        PressButton(PSBTN_CANCEL);
        return 0;
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}
