// Dialogs on Qt: a top-level widget of the template's client size with a
// fixed font, its controls at the pixels of their dialog units, the modal
// loop, and the dialog keys (Enter, Escape) taken before the focused
// control sees them, unless the control wants them itself.
#include "app/afx/afx_dlg.h"
#include "app/afx/afx_script.h"
#include "app/afx/qt/ctrl_peer.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

namespace {

// Windows' MulDiv: rounded half away from zero.
int mulDiv(int value, int numerator, int denominator)
{
    long long product = (long long)value * numerator;
    long long half = denominator / 2;
    return int(product >= 0 ? (product + half) / denominator : -((-product + half) / denominator));
}

class DIALOG_WIDGET : public PEER_WIDGET<QWidget> {
public:
    DIALOG_WIDGET(CWnd *window, QWidget *parent, bool child) : PEER_WIDGET(window, parent)
    {
        if (!child)
            setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    }

protected:
    void closeEvent(QCloseEvent *e) override
    {
        e->ignore();
        if (owner != nullptr)
            owner->SendMessage(WM_CLOSE);
    }
    // A move over the dialog's own area (between its controls): with the
    // button held, or always while the dialog tracks the mouse.
    void mouseMoveEvent(QMouseEvent *e) override
    {
        if (owner == nullptr) {
            e->ignore();
            return;
        }
        const QPoint at = e->position().toPoint();
        owner->SendMessage(WM_MOUSEMOVE, keyFlagsOf(e->modifiers(), e->buttons()), packPoint(at.x(), at.y()));
    }
};

bool isPushButton(const CWnd *w)
{
    return w != nullptr && qobject_cast<QPushButton *>(w->Peer() != nullptr ? w->Peer()->widget.data() : nullptr) &&
           ((w->GetStyle() & BS_TYPEMASK) == BS_PUSHBUTTON || (w->GetStyle() & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
}

// The focused widget inside the dialog wants the key itself: a multi-line
// edit that takes Enter, an open combo list.
bool focusWantsKey(UINT key)
{
    // The focus within the modal window: the window system may not have
    // moved it there yet, and a control of the window below (a picture
    // view asking for every key) must not keep the dialog's keys.
    QWidget *focus = afxKeyFocus();
    if (focus == nullptr)
        return false;
    // A control that asks for every key (WM_GETDLGCODE) keeps Return and
    // Escape.
    if (CWnd *w = windowOfWidget(focus); w != nullptr && (w->SendMessage(WM_GETDLGCODE) & DLGC_WANTALLKEYS))
        return true;
    if (auto *memo = qobject_cast<QPlainTextEdit *>(focus); memo != nullptr && key == VK_RETURN) {
        CWnd *w = windowOfWidget(memo);
        return w != nullptr && (w->GetStyle() & ES_WANTRETURN);
    }
    for (QWidget *w = focus; w != nullptr; w = w->parentWidget())
        if (auto *combo = qobject_cast<QComboBox *>(w); combo != nullptr && combo->view()->isVisible())
            return true;
    return false;
}

} // namespace

// ---- the template's controls

CRect CDialog::DialogUnitsToPixels(int x, int y, int cx, int cy)
{
    return {mulDiv(x, DLG_BASE_X, 4), mulDiv(y, DLG_BASE_Y, 8), mulDiv(x + cx, DLG_BASE_X, 4),
            mulDiv(y + cy, DLG_BASE_Y, 8)};
}

void CDialog::MapDialogRect(CRect *lpRect) const
{
    *lpRect = {mulDiv(lpRect->left, DLG_BASE_X, 4), mulDiv(lpRect->top, DLG_BASE_Y, 8),
               mulDiv(lpRect->right, DLG_BASE_X, 4), mulDiv(lpRect->bottom, DLG_BASE_Y, 8)};
}

BOOL AfxCreateDlgItems(CWnd *pParent, const DLG_TEMPLATE *t)
{
    if (pParent == nullptr || pParent->Peer() == nullptr || t == nullptr)
        return FALSE;
    // The font of the template at a fixed pixel size, so that the texts
    // fit their places whatever the application's font.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(std::max(1, mulDiv(t->fontPoints > 0 ? t->fontPoints : 8, 96, 72)));
    pParent->Peer()->client()->setFont(font);
    for (std::size_t i = 0; i < t->count; ++i) {
        const DLG_ITEM_TEMPLATE &item = t->items[i];
        CWnd *control = makeControlObject(item.className);
        pParent->Peer()->templateControls.emplace_back(control);
        DWORD style = (item.style | WS_CHILD | WS_VISIBLE) & ~item.styleOff;
        CRect rect = CDialog::DialogUnitsToPixels(item.x, item.y, item.cx, item.cy);
        if (!control->Create(item.className, item.text, style, rect, pParent, item.id))
            return FALSE;
    }
    return TRUE;
}

// ---- CDialog

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, OnOK)
    ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog() = default;

CDialog::CDialog(UINT nIDTemplate, CWnd *pParentWnd) : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd)
{
    m_lpDialogTemplate = findDialogTemplate(nIDTemplate);
    m_nIDHelp = nIDTemplate;
}

CDialog::~CDialog()
{
    if (m_pLoop != nullptr)
        static_cast<QEventLoop *>(m_pLoop)->quit();
}

// A template with WS_CHILD (a property page, a dialog bar's face) makes a
// child of the parent's client area; any other a window of its own.
WND_PEER *CDialog::CreatePeer(CWnd *pParent)
{
    bool child = (m_style & WS_CHILD) != 0;
    QWidget *owner = nullptr;
    if (pParent != nullptr && pParent->Peer() != nullptr)
        owner = child ? pParent->Peer()->client() : pParent->Peer()->widget->window();
    auto *peer = new WND_PEER;
    peer->widget = new DIALOG_WIDGET(this, owner, child);
    return peer;
}

BOOL CDialog::CreateFromTemplate(CWnd *pParentWnd)
{
    const DLG_TEMPLATE *t = m_lpDialogTemplate;
    if (t == nullptr || m_peer != nullptr)
        return FALSE;
    if (pParentWnd == nullptr && AfxGetApp() != nullptr)
        pParentWnd = AfxGetApp()->m_pMainWnd;
    m_pParent = pParentWnd;
    m_style = t->style;
    m_peer = CreatePeer(pParentWnd);
    QWidget *widget = m_peer->widget;
    CRect client = DialogUnitsToPixels(t->x, t->y, t->cx, t->cy);
    if (m_style & WS_CHILD) {
        widget->setGeometry(client.left, client.top, client.Width(), client.Height());
    } else if (m_style & WS_THICKFRAME) {
        // A sizing border: the user may make it larger, never smaller
        // than the template.
        widget->resize(client.Width(), client.Height());
        widget->setMinimumSize(client.Width(), client.Height());
    } else {
        widget->setFixedSize(client.Width(), client.Height());
    }
    widget->setWindowTitle(QString::fromUtf8(t->caption != nullptr ? t->caption : ""));
    if (!SendCreate(nullptr, t->caption))
        return FALSE;
    if (!AfxCreateDlgItems(this, t)) {
        DestroyWindow();
        return FALSE;
    }
    m_bEnded = false;
    m_nModalResult = -1;
    QPointer<QWidget> alive(widget);
    if (SendMessage(WM_INITDIALOG) != 0 && !m_bEnded && alive) {
        // The first tab stop takes the focus (an edit with its text
        // selected, so that typing replaces it).
        if (CWnd *first = GetNextDlgTabItem(nullptr); first != nullptr)
            GotoDlgCtrl(first);
    }
    return alive != nullptr;
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
        return OnInitDialog();
    if (message == WM_CLOSE) {
        OnClose();
        return 0;
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}

void CDialog::OnClose() { SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); }

BOOL CDialog::InitModalIndirect(const DLG_TEMPLATE *lpDialogTemplate, CWnd *pParentWnd)
{
    m_lpDialogTemplate = lpDialogTemplate;
    m_pParentWnd = pParentWnd;
    return lpDialogTemplate != nullptr;
}

void runModalLoop(QWidget *widget, const std::string &asked, void **loopSlot, const std::function<bool()> &ended,
                  const std::function<void(bool ok)> &press, const std::function<void()> &cancel)
{
    widget->setWindowModality(Qt::ApplicationModal);
    widget->show();
    widget->activateWindow();
    std::string answer;
    if (AfxScriptActive() && AfxScriptTakeAnswer("dialog", &answer)) {
        QTimer::singleShot(0, widget, [answer, asked, ended, press, cancel]() {
            press(answer == "ok");
            if (!ended()) {
                AfxScriptLog(asked + " -> " + answer + " refused");
                cancel();
            }
        });
    }
    QEventLoop loop;
    *loopSlot = &loop;
    AfxScriptModalLoopEntered();
    if (!ended())
        loop.exec();
    AfxScriptModalLoopLeft();
    *loopSlot = nullptr;
}

INT_PTR CDialog::DoModal()
{
    if (m_lpDialogTemplate == nullptr || m_peer != nullptr)
        return -1;
    m_bModal = true;
    m_bEnded = false;
    if (!CreateFromTemplate(m_pParentWnd)) {
        m_bModal = false;
        return -1;
    }
    QPointer<QWidget> widget(m_peer->widget.data());
    // The window active before gets the activation (and its focus) back.
    QPointer<QWidget> activeBefore(QApplication::activeWindow());
    const DLG_TEMPLATE *t = m_lpDialogTemplate;
    std::string asked = "dialog " + std::to_string(t->id) + " \"" + (t->caption != nullptr ? t->caption : "") + "\"";
    if (!m_bEnded)
        runModalLoop(
            widget, asked, &m_pLoop, [this]() { return m_bEnded; },
            [this](bool ok) { SendMessage(WM_COMMAND, MAKEWPARAM(ok ? IDOK : IDCANCEL, BN_CLICKED), 0); },
            [this]() { EndDialog(IDCANCEL); });
    if (AfxScriptActive())
        AfxScriptLog(asked + " -> " + std::to_string(m_nModalResult));
    m_bModal = false;
    if (m_peer != nullptr) {
        QPointer<QWidget> w(m_peer->widget.data());
        m_peer->destroying = true;
        m_bHiding = true;
        sendDestroyMessages(w);
        if (w != nullptr) {
            w->hide();
            delete w.data();  // the controls go with it; PeerDestroyed clears m_peer
        }
        m_bHiding = false;
    }
    if (activeBefore != nullptr && activeBefore->isVisible())
        activeBefore->activateWindow();
    return m_nModalResult;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd *pParentWnd)
{
    m_nIDTemplate = nIDTemplate;
    m_lpDialogTemplate = findDialogTemplate(nIDTemplate);
    return CreateIndirect(m_lpDialogTemplate, pParentWnd);
}

BOOL CDialog::CreateIndirect(const DLG_TEMPLATE *lpDialogTemplate, CWnd *pParentWnd)
{
    m_lpDialogTemplate = lpDialogTemplate;
    m_bModal = false;
    if (!CreateFromTemplate(pParentWnd))
        return FALSE;
    if (m_style & WS_VISIBLE)
        m_peer->widget->show();
    return TRUE;
}

void CDialog::EndDialog(int nResult)
{
    m_nModalResult = nResult;
    m_bEnded = true;
    if (m_bModal) {
        if (m_pLoop != nullptr)
            static_cast<QEventLoop *>(m_pLoop)->quit();
    } else if (m_peer != nullptr) {
        m_bHiding = true;
        m_peer->widget->hide();
        m_bHiding = false;
    }
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::NextDlgCtrl() const
{
    if (CWnd *next = GetNextDlgTabItem(GetFocus(), FALSE); next != nullptr)
        next->SetFocus();
}

void CDialog::PrevDlgCtrl() const
{
    if (CWnd *prev = GetNextDlgTabItem(GetFocus(), TRUE); prev != nullptr)
        prev->SetFocus();
}

void CDialog::GotoDlgCtrl(CWnd *pWndCtrl)
{
    if (pWndCtrl == nullptr)
        return;
    pWndCtrl->SetFocus();
    // An edit gets all its text selected, as Tab would.
    if (auto *edit = qobject_cast<QLineEdit *>(pWndCtrl->Peer() != nullptr ? pWndCtrl->Peer()->widget.data() : nullptr))
        edit->selectAll();
}

void CDialog::SetDefID(UINT nID)
{
    m_nDefID = nID;
    for (CWnd *child : GetChildren())
        if (isPushButton(child))
            if (auto *push = qobject_cast<QPushButton *>(child->Peer()->widget.data()); push != nullptr)
                push->setDefault(child->GetDlgCtrlID() == int(nID));
}

DWORD CDialog::GetDefID() const
{
    if (m_nDefID != 0)
        return m_nDefID;
    for (CWnd *child : GetChildren())
        if (isPushButton(child) && (child->GetStyle() & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            return DWORD(child->GetDlgCtrlID());
    return IDOK;
}

BOOL CDialog::PreTranslateKey(UINT key, UINT modifiers)
{
    // A child dialog's keys are its window's (a property sheet's).
    if (m_peer == nullptr || (m_style & WS_CHILD) || (modifiers & MK_CONTROL) || focusWantsKey(key))
        return FALSE;
    if (key == VK_ESCAPE) {
        CWnd *cancel = GetDlgItem(IDCANCEL);
        if (cancel != nullptr && !cancel->IsWindowEnabled())
            return TRUE;
        SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
        return TRUE;
    }
    if (key == VK_RETURN) {
        // The focused push button, else the default one.
        CWnd *focus = GetFocus();
        UINT id = focus != nullptr && IsChild(focus) && isPushButton(focus) ? UINT(focus->GetDlgCtrlID())
                                                                          : UINT(GetDefID());
        CWnd *button = GetDlgItem(int(id));
        if (button != nullptr && !button->IsWindowEnabled())
            return TRUE;
        SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
        return TRUE;
    }
    return FALSE;
}

// A command the dialog leaves goes to its owner and the application (but
// not the notifications of its controls).
BOOL CDialog::OnCmdMsg(UINT nID, int nCode, void *pExtra, AFX_CMDHANDLERINFO *pHandlerInfo)
{
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if ((nCode != CN_COMMAND && nCode != CN_UPDATE_COMMAND_UI) || nID >= 0xF000 || nID == IDOK || nID == IDCANCEL)
        return FALSE;
    if (m_pParent != nullptr && m_pParent->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    CWinApp *app = AfxGetApp();
    return app != nullptr && app != static_cast<CCmdTarget *>(m_pParent) &&
           app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}
