/*
 * Lets the replacement for one group of equal texts at a time be typed, either in a one-line field
 * or, expanded, in the base window's text field. Picking a group stores the numbers on screen in
 * the model, switches the model's group and refills the controls from it. Both fields feed
 * editReplacement, and each handler stays silent while the other field is the visible one. The
 * inherited m_nFilling count keeps the window's own writes from passing as typing.
 */
#include "app/panels/text_dialogs/replace_text_list_window.h"

namespace {

// What only the expanded state shows.
const UINT expandedControlIds[] = {
    IDC_TEXT_PREVIEW_FRAME, IDC_TEXT_FIELD, 109, IDC_TEXT_FACE, IDC_TEXT_SIZE_LABEL, IDC_TEXT_SCALE,
    IDC_TEXT_SCALE_SPIN, IDC_TEXT_PRESETS, 115, IDC_TEXT_STYLE, 118, IDC_TEXT_ALIGNMENT, 2325, IDC_TEXT_LETTER,
    IDC_TEXT_LETTER_SPIN, 2326, IDC_TEXT_LINE, IDC_TEXT_LINE_SPIN, IDC_TEXT_FIT};

} // namespace

IMPLEMENT_DYNAMIC(CReplaceTextListWindow, CTextDialogWindow)

BEGIN_MESSAGE_MAP(CReplaceTextListWindow, CTextDialogWindow)
    ON_EN_CHANGE(IDC_REPLACE_ONE_LINE, OnOneLineEdited)
    ON_BN_CLICKED(IDC_REPLACE_EXPAND, OnExpand)
    ON_CBN_SELCHANGE(IDC_REPLACE_TEXT_LIST, OnGroupSelected)
END_MESSAGE_MAP()

CReplaceTextListWindow::CReplaceTextListWindow(CReplaceTextListDialog *model, CWnd *pParent)
    : CTextDialogWindow(model, pParent)
{
}

// The base goes first: it attaches and fills the shared controls and notes the opening size, whose
// height later limits the collapsed window.
BOOL CReplaceTextListWindow::OnInitDialog()
{
    CTextDialogWindow::OnInitDialog();
    // The base has already lowered its own count. Without raising it again, writing the one-line
    // field would come back through OnOneLineEdited as an edit.
    ++m_nFilling;
    auto *list = static_cast<CComboBox *>(GetDlgItem(IDC_REPLACE_TEXT_LIST));
    for (const std::string &entry : ListModel()->viewTextList())
        list->AddString(textOfModel(entry).c_str());
    list->SetCurSel(ListModel()->viewCurrentGroup());
    static_cast<CEdit *>(GetDlgItem(IDC_REPLACE_ONE_LINE))->LimitText(int(CReplaceTextBase::REPLACEMENT_LIMIT));
    SetDlgItemText(IDC_REPLACE_ONE_LINE, textOfModel(ListModel()->viewOneLine()).c_str());
    // The toggle is down while collapsed.
    CheckDlgButton(IDC_REPLACE_EXPAND, ListModel()->isExpanded() ? BST_UNCHECKED : BST_CHECKED);
    CheckDlgButton(IDC_TEXT_FIT, m_model->fit ? BST_CHECKED : BST_UNCHECKED);
    ShowSizeControlsEnabled();
    --m_nFilling;
    ShowExpanded();
    return TRUE;
}

// Changes visibility and the button's caption only. Hidden controls keep their contents, and
// fitting the window's size is left to OnExpand.
void CReplaceTextListWindow::ShowExpanded()
{
    const bool expanded = ListModel()->isExpanded();
    for (UINT id : expandedControlIds)
        if (CWnd *item = GetDlgItem(int(id)); item != nullptr)
            item->ShowWindow(expanded ? SW_SHOW : SW_HIDE);
    if (CWnd *line = GetDlgItem(IDC_REPLACE_ONE_LINE); line != nullptr)
        line->ShowWindow(expanded ? SW_HIDE : SW_SHOW);
    SetDlgItemText(IDC_REPLACE_EXPAND, expanded ? "<< &Less" : "&More >>");
}

void CReplaceTextListWindow::ShowGroup()
{
    ++m_nFilling;
    SelectFaceInList();
    static_cast<CComboBox *>(GetDlgItem(IDC_TEXT_STYLE))->SetCurSel(m_model->styleIndex);
    SetDlgItemText(IDC_TEXT_FIELD, textOfModel(m_model->text).c_str());
    SetDlgItemText(IDC_REPLACE_ONE_LINE, textOfModel(ListModel()->viewOneLine()).c_str());
    SetDlgItemInt(IDC_TEXT_LETTER, UINT(m_model->letterSpacing), TRUE);
    SetDlgItemInt(IDC_TEXT_LINE, UINT(m_model->lineSpacing), TRUE);
    CheckDlgButton(IDC_TEXT_FIT, m_model->fit ? BST_CHECKED : BST_UNCHECKED);
    --m_nFilling;
    ShowScale();
    FillAlignments();
    ShowSizeControlsEnabled();
    ApplyPreviewFont();
    const UINT visible = ListModel()->isExpanded() ? UINT(IDC_TEXT_FIELD) : UINT(IDC_REPLACE_ONE_LINE);
    // With the whole text selected, the next typed character replaces it.
    static_cast<CEdit *>(GetDlgItem(int(visible)))->SetSel(0, -1);
    if (m_bArrowKey)
        GetDlgItem(int(visible))->SetFocus();
    m_bArrowKey = false;
}

// The flag is set before any return, so that when the arrow key changes the selection, ShowGroup
// can tell it was a key. Return, Escape and Tab stay with the base even on the list.
BOOL CReplaceTextListWindow::PreTranslateKey(UINT key, UINT modifiers)
{
    m_bArrowKey = key == VK_UP || key == VK_DOWN;
    CWnd *list = GetDlgItem(IDC_REPLACE_TEXT_LIST);
    if (!m_bArrowKey && list != nullptr && CWnd::GetFocus() == list && key != VK_RETURN && key != VK_ESCAPE &&
        key != VK_TAB) {
        const UINT visible = ListModel()->isExpanded() ? UINT(IDC_TEXT_FIELD) : UINT(IDC_REPLACE_ONE_LINE);
        GetDlgItem(int(visible))->SetFocus();
        // Not a search through the list's entries.
        return TRUE;
    }
    return CTextDialogWindow::PreTranslateKey(key, modifiers);
}

// CheckNumbers runs before selectGroup because it stores into the model's current group. If group
// 2 is shown, 5 is picked and a spacing is out of range, selectGroup is not called and the list
// goes back to 2.
void CReplaceTextListWindow::OnGroupSelected()
{
    if (m_nFilling > 0)
        return;
    auto *list = static_cast<CComboBox *>(GetDlgItem(IDC_REPLACE_TEXT_LIST));
    // The numbers typed so far belong to the group being left.
    if (!CheckNumbers() || !ListModel()->selectGroup(list->GetCurSel())) {
        ++m_nFilling;
        list->SetCurSel(ListModel()->viewCurrentGroup());
        --m_nFilling;
        return;
    }
    ShowGroup();
}

void CReplaceTextListWindow::OnTextEdited()
{
    if (m_nFilling > 0 || !ListModel()->isExpanded())
        return;
    // The unavailable mark is one byte in front of an entry, so the fourth entry's length shows
    // whether it came or went. The length has to be taken before the edit changes the model.
    const std::size_t marked = m_model->viewAlignmentEntries().size() > 3 ? m_model->viewAlignmentEntries()[3].size()
                                                                          : 0;
    ListModel()->editReplacement(textForModel(GetDlgItemText(IDC_TEXT_FIELD)));
    if (m_model->viewAlignmentEntries().size() > 3 && m_model->viewAlignmentEntries()[3].size() != marked)
        FillAlignments();
    if (CWnd *ok = GetDlgItem(IDOK); ok != nullptr)
        ok->EnableWindow(m_model->isOKEnabled());
}

void CReplaceTextListWindow::OnOneLineEdited()
{
    if (m_nFilling > 0 || ListModel()->isExpanded())
        return;
    ListModel()->editReplacement(textForModel(GetDlgItemText(IDC_REPLACE_ONE_LINE)));
}

void CReplaceTextListWindow::OnExpand()
{
    // What the visible field holds goes over to the other one.
    const bool expanded = IsDlgButtonChecked(IDC_REPLACE_EXPAND) != BST_CHECKED;
    // Taken before setExpanded, while the model still counts the old field as the visible one.
    const std::string carried = ListModel()->viewVisibleReplacement();
    ListModel()->setExpanded(expanded ? TRUE : FALSE);
    ++m_nFilling;
    if (expanded) {
        m_model->editText(carried);
        SetDlgItemText(IDC_TEXT_FIELD, textOfModel(carried).c_str());
    } else {
        ListModel()->editOneLine(carried);
        SetDlgItemText(IDC_REPLACE_ONE_LINE, textOfModel(carried).c_str());
    }
    --m_nFilling;
    ShowExpanded();
    CRect client;
    GetClientRect(&client);
    // Collapsing lowers the height limit to the opening height. A window opened 300 high and
    // dragged to 420 while expanded returns to 300 here and keeps its width.
    KeepWithinLimits(client.Width(), client.Height());
}

bool CReplaceTextListWindow::IsCollapsed() const { return !ListModel()->isExpanded(); }

void CReplaceTextListWindow::MoveOwnControls(int dx, int dy)
{
    // The text list and the one-line field widen; the group grows.
    OffsetItem(IDC_REPLACE_TEXT_LIST, 0, 0, dx, 0);
    OffsetItem(IDC_REPLACE_ONE_LINE, 0, 0, dx, 0);
    OffsetItem(IDC_REPLACE_EXPAND, dx, 0, 0, 0);
    OffsetItem(2095, 0, 0, dx, dy);
    OffsetItem(IDC_TEXT_FIT, 0, dy, 0, 0);
}

void CReplaceTextListWindow::OnOK()
{
    // The character check must look at the field in use, since the base's OnOK would look at
    // TextFieldId, which is not overridden here.
    const UINT field = ListModel()->isExpanded() ? UINT(IDC_TEXT_FIELD) : UINT(IDC_REPLACE_ONE_LINE);
    if (!CheckNumbers() || refuseUnheldCharacter(this, field))
        return;
    if (m_model->clickOK())
        EndDialog(IDOK);
}
