// The Replace Text dialogs' collapse: the toggle, the collapse height
// measured from the template and grown by the user's drags, and the
// replacement carried between the plain and the formatted edit.
#include "app/panels/dialogs/replace_text_base_window.h"

#include "app/afx/afx_mouse.h"

IMPLEMENT_DYNAMIC(CReplaceTextBaseWindow, CTextDialogWindow)

namespace {

// What only the expanded state shows.
const UINT formattedControlIds[] = {IDC_TEXT_PREVIEW_FRAME, IDC_TEXT_FIELD, 109, IDC_TEXT_FACE, IDC_TEXT_SIZE_LABEL,
                                    IDC_TEXT_SCALE, IDC_TEXT_SCALE_SPIN, IDC_TEXT_PRESETS, 115, IDC_TEXT_STYLE, 118,
                                    IDC_TEXT_ALIGNMENT, 2325, IDC_TEXT_LETTER, IDC_TEXT_LETTER_SPIN, 2326,
                                    IDC_TEXT_LINE, IDC_TEXT_LINE_SPIN};

} // namespace

BEGIN_MESSAGE_MAP(CReplaceTextBaseWindow, CTextDialogWindow)
    ON_BN_CLICKED(IDC_REPLACE_TOGGLE, OnToggle)
    ON_EN_CHANGE(IDC_REPLACE_PLAIN, OnPlainEdited)
    ON_WM_SIZE()
END_MESSAGE_MAP()

CReplaceTextBaseWindow::CReplaceTextBaseWindow(std::unique_ptr<CReplaceTextBase> model, CWnd *pParent)
    : CTextDialogWindow(model.get(), pParent), m_replaceModel(std::move(model))
{
    m_expanded = m_replaceModel->isExpanded();
    m_openingRemembered = m_expanded;
}

CReplaceTextBaseWindow::~CReplaceTextBaseWindow() = default;

void CReplaceTextBaseWindow::DoDataExchange(CDataExchange *pDX)
{
    CTextDialogWindow::DoDataExchange(pDX);
    DDX_Text(pDX, int(IDC_REPLACE_PLAIN), m_replacement);
    DDV_MaxChars(pDX, m_replacement, int(CReplaceTextBase::REPLACEMENT_LIMIT));
}

std::string CReplaceTextBaseWindow::VisibleReplacement() const
{
    return GetDlgItemText(int(VisibleReplacementId()));
}

BOOL CReplaceTextBaseWindow::OnInitDialog()
{
    m_bUserSizing = FALSE;
    CTextDialogWindow::OnInitDialog();
    if (auto *plain = static_cast<CEdit *>(GetDlgItem(int(IDC_REPLACE_PLAIN))); plain != nullptr)
        plain->LimitText(int(CReplaceTextBase::REPLACEMENT_LIMIT));
    if (m_toggle.SubclassItem(IDC_REPLACE_TOGGLE, this))
        m_toggle.SetBitmaps(IDB_REPLACE_TOGGLE_UP, IDB_REPLACE_TOGGLE_DOWN, m_expanded ? 0 : 1);
    // From the plain edit's middle to the lower group's bottom: what the
    // collapsed dialog does without.
    CWnd *plain = GetDlgItem(int(IDC_REPLACE_PLAIN));
    CWnd *lower = GetDlgItem(int(IDC_REPLACE_LOWER_GROUP));
    if (plain != nullptr && lower != nullptr) {
        const CRect edit = AfxGetPlacement(plain), group = AfxGetPlacement(lower);
        m_collapseHeight = group.bottom - edit.Height() / 2 - edit.bottom;
    }
    m_openingCollapseHeight = m_collapseHeight;
    m_collapsedMinHeight = m_openingClient.cy - m_collapseHeight;
    ++m_nFilling;
    if (m_expanded) {
        m_replacement = textOfModel(m_model->text);
        SetDlgItemText(IDC_REPLACE_PLAIN, m_replacement.c_str());
        ShowStateControls();
    } else {
        ApplyLayout();
        SetDlgItemText(IDC_TEXT_FIELD, m_replacement.c_str());
        m_model->editText(textForModel(m_replacement));
        SetDlgItemText(IDC_REPLACE_PLAIN, m_replacement.c_str());
    }
    --m_nFilling;
    m_bUserSizing = TRUE;
    return TRUE;
}

void CReplaceTextBaseWindow::ShowStateControls()
{
    for (UINT id : formattedControlIds)
        if (CWnd *item = GetDlgItem(int(id)); item != nullptr)
            item->ShowWindow(m_expanded ? SW_SHOW : SW_HIDE);
    if (CWnd *plain = GetDlgItem(int(IDC_REPLACE_PLAIN)); plain != nullptr)
        plain->ShowWindow(m_expanded ? SW_HIDE : SW_SHOW);
}

void CReplaceTextBaseWindow::ApplyLayout()
{
    ShowStateControls();
    const int d = m_expanded ? m_collapseHeight : -m_collapseHeight;
    const int least = m_expanded ? m_collapsedMinHeight + m_openingCollapseHeight : m_collapsedMinHeight;
    // The size asked for here comes back as a size change that is no
    // user's drag (at once or later, as the window system has it).
    m_ownSize = CSize{m_lastClient.cx, m_lastClient.cy + d};
    m_lastClient = m_ownSize;
    // Lowered before shrinking, raised after growing: the window never
    // stands below its least size in between.
    if (d < 0)
        SetMinTrackSize(m_openingClient.cx, least);
    SetWindowSize(m_ownSize.cx, m_ownSize.cy);
    if (d >= 0)
        SetMinTrackSize(m_openingClient.cx, least);
    OffsetItem(IDC_REPLACE_LOWER_GROUP, 0, 0, 0, d);
    OffsetItem(IDOK, 0, d, 0, 0);
    OffsetItem(IDCANCEL, 0, d, 0, 0);
    Invalidate();
}

void CReplaceTextBaseWindow::OnToggle()
{
    ++m_nFilling;
    if (m_expanded) {
        m_replacement = textOfModel(m_model->text);
        SetDlgItemText(IDC_REPLACE_PLAIN, m_replacement.c_str());
    } else {
        m_replacement = GetDlgItemText(IDC_REPLACE_PLAIN);
        SetDlgItemText(IDC_TEXT_FIELD, m_replacement.c_str());
        m_model->editText(textForModel(m_replacement));
    }
    --m_nFilling;
    m_expanded = m_expanded ? FALSE : TRUE;
    m_replaceModel->setExpanded(m_expanded);
    ApplyLayout();
}

void CReplaceTextBaseWindow::OnPlainEdited()
{
    if (m_nFilling > 0)
        return;
    m_replacement = GetDlgItemText(IDC_REPLACE_PLAIN);
}

void CReplaceTextBaseWindow::OnSize(UINT nType, int cx, int cy)
{
    if (cx == m_ownSize.cx && cy == m_ownSize.cy) {
        m_ownSize = CSize{0, 0};
        m_lastClient = CSize{cx, cy};
        return;
    }
    if (!m_bUserSizing) {
        m_lastClient = CSize{cx, cy};
        return;
    }
    if (m_lastClient.cx != 0)
        m_collapseHeight += cy - m_lastClient.cy;
    CTextDialogWindow::OnSize(nType, cx, cy);
    ShowStateControls();
}

void CReplaceTextBaseWindow::MoveOwnControls(int dx, int dy)
{
    OffsetItem(IDC_REPLACE_TOGGLE, dx, 0, 0, 0);
    OffsetItem(IDC_REPLACE_PLAIN, 0, 0, dx, 0);
    OffsetItem(IDC_REPLACE_UPPER_GROUP, 0, 0, dx, 0);
    OffsetItem(IDC_REPLACE_LOWER_GROUP, 0, 0, dx, dy);
}

void CReplaceTextBaseWindow::OnOK()
{
    // The model's text is what the caller reads: the visible edit's.
    m_replacement = VisibleReplacement();
    m_replaceModel->replacement = textForModel(m_replacement);
    m_replaceModel->setExpanded(m_expanded);
    CTextDialogWindow::OnOK();
}

void CReplaceTextBaseWindow::OnCancel()
{
    // Only OK makes the state the next dialog's.
    m_replaceModel->setExpanded(m_openingRemembered);
    CTextDialogWindow::OnCancel();
}
