/*
 * Shows a text dialog model in a window: the controls are filled from the model, and each handler
 * passes the user's change to it and refreshes what depends on that change. Text is converted on
 * the way, between UTF-8 with plain line feeds in the fields and code page 932 with CR LF in the
 * model. Numbers reach the model while typed if they can be read, and CheckNumbers goes over them
 * again before OK. Resizing works from differences to the last client size, which OnInitDialog
 * first records. The host at the end picks the window for a model, runs it modally and returns the
 * result.
 */
#include "app/panels/text_dialogs/text_dialog_window.h"

#include "app/afx/afx_mouse.h"
#include "app/afx/afx_screen.h"
#include "app/controls/message_dialog.h"
#include "app/panels/panel_windows_script.h"
#include "app/panels/typed_number.h"
#include "app/panels/text_dialogs/replace_text_list_window.h"
#include "platform/code_page_932.h"
#include "resources/string_table.h"
#include "text/atm_font_mgr.h"

#include <algorithm>
#include <memory>

namespace {

constexpr int32_t TEXT_STYLE_STRINGS = 5267;  // "Regular" ... "Bold Italic"
constexpr int32_t TEXT_STYLE_COUNT = 4;
constexpr int32_t TEXT_SCALE_LABEL_STRING = 5199;  // "Sc&ale (%):"
// The preview font is this share of the text field's height.
constexpr double PREVIEW_FONT_SHARE = 0.45;

// Enabled and disabled as one set. CheckNumbers skips disabled fields, so this also decides which
// numbers are checked.
const UINT sizeControlIds[] = {IDC_TEXT_PRESETS, IDC_TEXT_SCALE, IDC_TEXT_SCALE_SPIN, IDC_TEXT_LETTER,
                               IDC_TEXT_LINE,    IDC_TEXT_LETTER_SPIN, IDC_TEXT_LINE_SPIN};

// The model's unavailable mark (one byte) as the owner-drawn combo's.
std::string shownAlignmentEntry(const std::string &entry)
{
    if (!entry.empty() && entry[0] == UNAVAILABLE_ENTRY_MARK)
        return std::string(COMBO_ENTRY_MARKER) + entry.substr(1);
    return entry;
}

} // namespace

// Drops a CR only when a LF follows: "A\r\nB" becomes "A\nB", while a lone CR stays. Scanning
// bytes cannot split a character, because neither CR nor LF occurs as the second byte of a
// double-byte one.
std::string textOfModel(const std::string &model)
{
    std::string shown;
    shown.reserve(model.size());
    for (std::size_t i = 0; i < model.size(); ++i) {
        if (model[i] == '\r' && i + 1 < model.size() && model[i + 1] == '\n')
            continue;
        shown += model[i];
    }
    return codePage932ToUtf8(shown);
}

// Puts a CR before each LF, so the three bytes "A\nB" become the four bytes "A\r\nB". The field's
// lines must end in LF alone; a CR already there would be doubled.
std::string textForModel(const std::string &field)
{
    std::string held;
    utf8ToCodePage932(field, &held, nullptr, '?');
    std::string model;
    // Room for 16 line breaks without growing; a text with more just reallocates.
    model.reserve(held.size() + 16);
    for (char c : held) {
        if (c == '\n')
            model += '\r';
        model += c;
    }
    return model;
}

// TRUE means the caller must stop and leave the dialog open. A missing field counts as nothing to
// refuse.
BOOL refuseUnheldCharacter(CWnd *pParent, UINT nFieldID)
{
    CWnd *field = pParent != nullptr ? pParent->GetDlgItem(int(nFieldID)) : nullptr;
    if (field == nullptr)
        return FALSE;
    std::string held, refused;
    if (utf8ToCodePage932(pParent->GetDlgItemText(int(nFieldID)), &held, &refused))
        return FALSE;
    CMessageDialog refusal(UINT(TEXT_CHARACTER_REFUSED_MESSAGE), refused.c_str(), pParent);
    refusal.DoModal();
    field->SetFocus();
    return TRUE;
}

// ---- CTextDialogWindow

IMPLEMENT_DYNAMIC(CTextDialogWindow, CDialog)

BEGIN_MESSAGE_MAP(CTextDialogWindow, CDialog)
    ON_CBN_SELCHANGE(IDC_TEXT_FACE, OnFaceSelected)
    ON_CBN_EDITCHANGE(IDC_TEXT_FACE, OnFaceEdited)
    ON_CBN_SELCHANGE(IDC_TEXT_STYLE, OnStyleSelected)
    ON_CBN_SELCHANGE(IDC_TEXT_PRESETS, OnPresetSelected)
    ON_EN_CHANGE(IDC_TEXT_SCALE, OnScaleEdited)
    ON_EN_CHANGE(IDC_TEXT_LETTER, OnLetterEdited)
    ON_EN_CHANGE(IDC_TEXT_LINE, OnLineEdited)
    ON_CBN_SELCHANGE(IDC_TEXT_ALIGNMENT, OnAlignmentSelected)
    ON_EN_CHANGE(IDC_TEXT_FIELD, OnTextEdited)
    ON_BN_CLICKED(IDC_TEXT_FIT, OnFitClicked)
    ON_WM_SIZE()
END_MESSAGE_MAP()

CTextDialogWindow::CTextDialogWindow(CTextDialogBase *model, CWnd *pParent)
    : CDialog(UINT(model->viewTemplateId()), pParent), m_model(model)
{
}

CTextDialogWindow::~CTextDialogWindow() = default;

BOOL CTextDialogWindow::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Until these sizes are set, KeepWithinLimits applies no limit and OnSize moves nothing. They
    // are taken before anything else so that later differences start from the template's layout.
    CRect client;
    GetClientRect(&client);
    m_lastClient = client.Size();
    m_openingClient = client.Size();
    ++m_nFilling;
    // The members must be attached before the filling below, since FillAlignments works through
    // m_alignment. CheckNumbers later reaches the number fields through the other three.
    m_alignment.SubclassDlgItem(IDC_TEXT_ALIGNMENT, this);
    m_letter.SubclassItem(IDC_TEXT_LETTER, this, -CTextDialogBase::SPACING_LIMIT, CTextDialogBase::SPACING_LIMIT,
                          TRUE, FALSE);
    m_line.SubclassItem(IDC_TEXT_LINE, this, -CTextDialogBase::SPACING_LIMIT, CTextDialogBase::SPACING_LIMIT, TRUE,
                        FALSE);
    m_scale.SubclassItem(IDC_TEXT_SCALE, this, 1, CTextDialogBase::SCALE_LIMIT, FALSE, FALSE);

    // The entries go in by string number, so the list index is the model's styleIndex: index 2 is
    // string 5269. ApplyPreviewFont relies on this order.
    auto *styles = static_cast<CComboBox *>(GetDlgItem(IDC_TEXT_STYLE));
    for (int32_t i = 0; i < TEXT_STYLE_COUNT; ++i)
        styles->AddString(loadString(TEXT_STYLE_STRINGS + i));
    styles->SetCurSel(m_model->styleIndex);

    SetDlgItemText(IDC_TEXT_SIZE_LABEL, loadString(TEXT_SCALE_LABEL_STRING));
    for (UINT hidden : {UINT(IDC_TEXT_SIZE_PREVIEW), UINT(IDC_TEXT_PERCENT)})
        if (CWnd *item = GetDlgItem(int(hidden)); item != nullptr)
            item->ShowWindow(SW_HIDE);

    // Added in table order, because pickPreset is given the list index and not the percentage.
    auto *presets = static_cast<CComboBox *>(GetDlgItem(IDC_TEXT_PRESETS));
    for (int32_t preset : CTextDialogBase::SCALE_PRESETS)
        presets->AddString(std::to_string(preset).c_str());

    auto *faces = static_cast<CComboBox *>(GetDlgItem(IDC_TEXT_FACE));
    // The model's list is already sorted without regard to case.
    for (const std::string &face : m_model->viewFaceList())
        faces->AddString(face.c_str());
    SelectFaceInList();

    FillAlignments();
    SetDlgItemText(IDC_TEXT_FIELD, textOfModel(m_model->text).c_str());
    static_cast<CEdit *>(GetDlgItem(IDC_TEXT_FIELD))->SetSel(0, -1);

    // The cast keeps the bits and TRUE has them read as signed, so a spacing of -5 is shown as
    // "-5".
    SetDlgItemInt(IDC_TEXT_LETTER, UINT(m_model->letterSpacing), TRUE);
    SetDlgItemInt(IDC_TEXT_LINE, UINT(m_model->lineSpacing), TRUE);
    ShowScale();
    // These ranges have to match those given to the edits above and in CheckNumbers; otherwise an
    // arrow could reach a number that OK then refuses.
    const struct {
        UINT spin;
        UINT buddy;
        int low, high, pos;
    } spins[] = {
        {IDC_TEXT_LETTER_SPIN, IDC_TEXT_LETTER, -CTextDialogBase::SPACING_LIMIT, CTextDialogBase::SPACING_LIMIT,
         m_model->letterSpacing},
        {IDC_TEXT_LINE_SPIN, IDC_TEXT_LINE, -CTextDialogBase::SPACING_LIMIT, CTextDialogBase::SPACING_LIMIT,
         m_model->lineSpacing},
        {IDC_TEXT_SCALE_SPIN, IDC_TEXT_SCALE, 1, CTextDialogBase::SCALE_LIMIT, m_model->scale},
    };
    for (const auto &s : spins) {
        if (auto *spin = static_cast<CSpinButtonCtrl *>(GetDlgItem(int(s.spin))); spin != nullptr) {
            spin->SetBuddy(GetDlgItem(int(s.buddy)));
            spin->SetRange32(s.low, s.high);
            spin->SetPos(s.pos);
        }
    }
    CheckDlgButton(IDC_TEXT_FIT, m_model->fit ? BST_CHECKED : BST_UNCHECKED);
    ShowSizeControlsEnabled();
    ApplyPreviewFont();
    if (CWnd *ok = GetDlgItem(IDOK); ok != nullptr)
        ok->EnableWindow(m_model->isOKEnabled());
    // Lowered only after the last write, so that none of the filling counts as an edit by the
    // user.
    --m_nFilling;
    return TRUE;
}

// Looks for the whole name and falls back to the first face when it is not found. With an empty
// list the index stays negative and nothing is selected.
void CTextDialogWindow::SelectFaceInList()
{
    auto *faces = static_cast<CComboBox *>(GetDlgItem(IDC_TEXT_FACE));
    int at = faces->FindStringExact(-1, m_model->faceName.c_str());
    if (at < 0 && faces->GetCount() > 0)
        at = 0;
    // A count rather than a flag, because fills nest: called from OnInitDialog it goes from 1 to 2
    // and back to 1, and the outer fill stays protected.
    ++m_nFilling;
    faces->SetCurSel(at);
    --m_nFilling;
}

// Emptying the list loses its selection, so it is set again from the model.
void CTextDialogWindow::FillAlignments()
{
    ++m_nFilling;
    m_alignment.ResetContent();
    for (const std::string &entry : m_model->viewAlignmentEntries())
        m_alignment.AddString(shownAlignmentEntry(entry).c_str());
    m_alignment.SetCurSel(m_model->alignment);
    --m_nFilling;
}

void CTextDialogWindow::ShowSizeControlsEnabled()
{
    const BOOL enabled = m_model->areSizeControlsEnabled();
    for (UINT id : sizeControlIds)
        if (CWnd *item = GetDlgItem(int(id)); item != nullptr)
            item->EnableWindow(enabled);
}

void CTextDialogWindow::ShowScale()
{
    ++m_nFilling;
    // Equal text is not written again, which would put the caret back to the start.
    if (GetDlgItemText(IDC_TEXT_SCALE) != m_model->scaleText)
        SetDlgItemText(IDC_TEXT_SCALE, m_model->scaleText.c_str());
    static_cast<CComboBox *>(GetDlgItem(IDC_TEXT_PRESETS))->SetCurSel(m_model->viewPresetSelection());
    --m_nFilling;
}

void CTextDialogWindow::ApplyPreviewFont()
{
    CWnd *field = GetDlgItem(IDC_TEXT_FIELD);
    if (field == nullptr)
        return;
    CRect client;
    field->GetClientRect(&client);
    // The product is cut to a whole number: a field 150 high gives 67.5, so 67. A field with no
    // height still gets 1.
    const int height = std::max(1, int(PREVIEW_FONT_SHARE * client.Height()));
    // Styles 2 and 3 are bold, 1 and 3 italic, so 3 is both.
    const int style = m_model->styleIndex;
    m_previewFont = std::make_unique<CFont>(m_model->faceName.c_str(), height,
                                            style == 2 || style == 3 ? FW_BOLD : FW_NORMAL, style == 1 || style == 3);
    // Small heights get the font manager's width, as the text is drawn.
    m_previewFont->m_width = ATM_FONT_MGR::fontWidthOf(height);
    field->SetFont(m_previewFont.get());
    field->Invalidate();
}

// The returned number means something only when pValid comes back TRUE, so callers test that
// first.
int32_t CTextDialogWindow::FieldNumber(UINT nID, BOOL *pValid) const
{
    int32_t value = 0;
    *pValid = typedWholeNumber(GetDlgItemText(int(nID)), &value) ? TRUE : FALSE;
    return value;
}

void CTextDialogWindow::OnFaceSelected()
{
    if (m_nFilling > 0)
        return;
    auto *faces = static_cast<CComboBox *>(GetDlgItem(IDC_TEXT_FACE));
    std::string face;
    // The name comes from the list entry because the combo's edit part still holds the old text
    // when this notification arrives.
    if (faces->GetCurSel() < 0 || faces->GetLBText(faces->GetCurSel(), face) < 0)
        return;
    m_model->selectFace(face);
    ApplyPreviewFont();
}

// The preview keeps its present font while a name is being typed; the next ApplyPreviewFont takes
// up what the model then holds.
void CTextDialogWindow::OnFaceEdited()
{
    if (m_nFilling > 0)
        return;
    m_model->typeFace(GetDlgItemText(IDC_TEXT_FACE));
}

void CTextDialogWindow::OnStyleSelected()
{
    if (m_nFilling > 0)
        return;
    m_model->selectStyle(static_cast<CComboBox *>(GetDlgItem(IDC_TEXT_STYLE))->GetCurSel());
    ApplyPreviewFont();
}

// Unlike typing, a pick has to change the scale field too, hence the full ShowScale.
void CTextDialogWindow::OnPresetSelected()
{
    if (m_nFilling > 0)
        return;
    m_model->pickPreset(static_cast<CComboBox *>(GetDlgItem(IDC_TEXT_PRESETS))->GetCurSel());
    ShowScale();
}

// Every readable stage of typing reaches the model: "150" passes through 1 and 15. Unreadable text
// leaves the last number in place.
void CTextDialogWindow::OnScaleEdited()
{
    if (m_nFilling > 0)
        return;
    BOOL valid = FALSE;
    const int32_t value = FieldNumber(IDC_TEXT_SCALE, &valid);
    if (!valid)
        return;
    m_model->editScale(value);
    // The field keeps what is typed; only the preset follows.
    ++m_nFilling;
    static_cast<CComboBox *>(GetDlgItem(IDC_TEXT_PRESETS))->SetCurSel(m_model->viewPresetSelection());
    --m_nFilling;
}

// An unreadable spacing leaves the model's number alone until CheckNumbers looks at the field.
void CTextDialogWindow::OnLetterEdited()
{
    BOOL valid = FALSE;
    const int32_t value = FieldNumber(IDC_TEXT_LETTER, &valid);
    if (m_nFilling == 0 && valid)
        m_model->editLetterSpacing(value);
}

void CTextDialogWindow::OnLineEdited()
{
    BOOL valid = FALSE;
    const int32_t value = FieldNumber(IDC_TEXT_LINE, &valid);
    if (m_nFilling == 0 && valid)
        m_model->editLineSpacing(value);
}

// The model may turn down an entry, and the list then returns to the alignment still in force.
void CTextDialogWindow::OnAlignmentSelected()
{
    if (m_nFilling > 0)
        return;
    if (!m_model->pickAlignment(m_alignment.GetCurSel())) {
        ++m_nFilling;
        m_alignment.SetCurSel(m_model->alignment);
        --m_nFilling;
    }
}

// The base's message map entry also reaches the overrides, since a pointer to a virtual member
// calls virtually. Derived windows need no entry of their own for this field.
void CTextDialogWindow::OnTextEdited()
{
    if (m_nFilling > 0)
        return;
    m_model->editText(textForModel(GetDlgItemText(IDC_TEXT_FIELD)));
    if (CWnd *ok = GetDlgItem(IDOK); ok != nullptr)
        ok->EnableWindow(m_model->isOKEnabled());
}

// The box is set from the model, whatever the click did to it. No count is needed, as
// CheckDlgButton sends no click notification.
void CTextDialogWindow::OnFitClicked()
{
    m_model->clickFit();
    CheckDlgButton(IDC_TEXT_FIT, m_model->fit ? BST_CHECKED : BST_UNCHECKED);
    ShowSizeControlsEnabled();
}

BOOL CTextDialogWindow::CheckNumbers()
{
    // Each row pairs a field with its range and the setter that takes its value. Checking stops at
    // the first objection: if the line spacing fails, the letter spacing is already stored and the
    // scale is not looked at.
    struct {
        CIntEdit *edit;
        int32_t low, high;
        void (CTextDialogBase::*take)(int32_t);
    } checks[] = {
        {&m_letter, -CTextDialogBase::SPACING_LIMIT, CTextDialogBase::SPACING_LIMIT,
         &CTextDialogBase::editLetterSpacing},
        {&m_line, -CTextDialogBase::SPACING_LIMIT, CTextDialogBase::SPACING_LIMIT, &CTextDialogBase::editLineSpacing},
        {&m_scale, 1, CTextDialogBase::SCALE_LIMIT, &CTextDialogBase::editScale},
    };
    for (auto &check : checks) {
        // A disabled field is neither checked nor stored, so the model keeps its own value for it.
        if (!check.edit->IsWindow() || !check.edit->IsWindowEnabled())
            continue;
        int32_t value = 0;
        // Anything the check writes into the field must not count as typing.
        ++m_nFilling;
        const BOOL objected = check.edit->CheckValue(check.low, check.high, value, TRUE, nullptr);
        --m_nFilling;
        if (objected) {
            check.edit->SetFocus();
            return FALSE;
        }
        // Storing a checked number again is not an edit by the user, so the model's flag is put
        // back to what it was.
        const bool changedFlag = m_model->changed;
        (m_model->*check.take)(value);
        m_model->changed = changedFlag;
    }
    return TRUE;
}

// The numbers are stored before clickOK so that the model works with what is on screen. The window
// stays open when a check objects or the model does not accept.
void CTextDialogWindow::OnOK()
{
    if (!CheckNumbers() || refuseUnheldCharacter(this, TextFieldId()))
        return;
    if (m_model->clickOK())
        EndDialog(IDOK);
}

void CTextDialogWindow::OnCancel()
{
    m_model->clickCancel();
    EndDialog(IDCANCEL);
}

// dx and dy move the control; growX and growY push only its right and bottom edges. A control from
// (10, 20) to (110, 40) with dy 5 and growX 30 ends up from (10, 25) to (140, 45).
void CTextDialogWindow::OffsetItem(UINT nID, int dx, int dy, int growX, int growY)
{
    CWnd *item = GetDlgItem(int(nID));
    if (item == nullptr)
        return;
    const CRect place = AfxGetPlacement(item);
    item->MoveWindow(CRect{place.left + dx, place.top + dy, place.right + dx + growX, place.bottom + dy + growY});
}

void CTextDialogWindow::MoveOwnControls(int, int) {}

CSize CTextDialogWindow::LargestSize() const
{
    CSize largest = AfxGetMaximizedSize();
    // Without a known screen size the limit becomes 1073741824 each way, which in practice is
    // none.
    if (largest.cx <= 0 || largest.cy <= 0)
        largest = CSize{1 << 30, 1 << 30};
    // Never below the opening size, which is also the least.
    largest.cx = std::max(largest.cx, m_openingClient.cx);
    largest.cy = std::max(largest.cy, m_openingClient.cy);
    // With a maximised size of 1000 by 700 and an opening size of 400 by 300, the result is 1000
    // by 300 while collapsed and 1000 by 700 otherwise.
    if (IsCollapsed() && m_openingClient.cy > 0)
        largest.cy = m_openingClient.cy;
    return largest;
}

bool CTextDialogWindow::KeepWithinLimits(int cx, int cy)
{
    if (m_openingClient.cx == 0)
        return false;
    const CSize largest = LargestSize();
    if (cx <= largest.cx && cy <= largest.cy)
        return false;
    // Each direction is cut on its own, so one that is within its limit keeps its size.
    SetWindowSize(std::min(cx, int(largest.cx)), std::min(cy, int(largest.cy)));
    return true;
}

// Going from 400 by 300 to 430 by 320 gives dx 30 and dy 20: the text field grows by both, the
// settings move down 20, and OK and Cancel move by both.
void CTextDialogWindow::OnSize(UINT, int cx, int cy)
{
    // A size beyond the limits is taken back first; the size it is taken
    // back to moves the controls.
    if (KeepWithinLimits(cx, cy))
        return;
    // Sizes the window sets itself (its first showing) move nothing.
    const int dx = cx - m_lastClient.cx, dy = cy - m_lastClient.cy;
    if (m_lastClient.cx == 0 || (dx == 0 && dy == 0) || GetDlgItem(IDC_TEXT_FIELD) == nullptr) {
        // Recorded even though nothing moves, so that the next difference is not counted from an
        // outdated size.
        m_lastClient = CSize{cx, cy};
        return;
    }
    m_lastClient = CSize{cx, cy};
    for (UINT id : {UINT(IDC_TEXT_PREVIEW_FRAME), UINT(IDC_TEXT_FIELD)})
        OffsetItem(id, 0, 0, dx, dy);
    // Covers the templates of all the text dialogs; OffsetItem passes over a control the present
    // one lacks.
    static const UINT below[] = {109, 115, IDC_TEXT_SIZE_LABEL, 118, 2325, 2326, IDC_TEXT_FACE, IDC_TEXT_PRESETS,
                                 IDC_TEXT_STYLE, IDC_TEXT_ALIGNMENT, IDC_TEXT_SCALE, IDC_TEXT_LETTER, IDC_TEXT_LINE,
                                 IDC_TEXT_LETTER_SPIN, IDC_TEXT_LINE_SPIN, IDC_TEXT_SCALE_SPIN};
    for (UINT id : below)
        OffsetItem(id, 0, dy, 0, 0);
    for (UINT id : {UINT(IDOK), UINT(IDCANCEL)})
        OffsetItem(id, dx, dy, 0, 0);
    MoveOwnControls(dx, dy);
    // Comes after the moves because the font's height is taken from the field's new client area.
    ApplyPreviewFont();
}

// ---- CDefineTextWindow

IMPLEMENT_DYNAMIC(CDefineTextWindow, CTextDialogWindow)

BEGIN_MESSAGE_MAP(CDefineTextWindow, CTextDialogWindow)
    ON_BN_CLICKED(IDC_TEXT_HORIZONTAL, OnDirection)
    ON_BN_CLICKED(IDC_TEXT_VERTICAL, OnDirection)
END_MESSAGE_MAP()

CDefineTextWindow::CDefineTextWindow(CDefineTextDialog *model, CWnd *pParent) : CTextDialogWindow(model, pParent) {}

// Returns FALSE because it sets the focus itself; TRUE would let the dialog manager move it to the
// default control.
BOOL CDefineTextWindow::OnInitDialog()
{
    CTextDialogWindow::OnInitDialog();
    CDefineTextDialog *model = DefineModel();
    CheckRadioButton(IDC_TEXT_HORIZONTAL, IDC_TEXT_VERTICAL,
                     model->vertical ? IDC_TEXT_VERTICAL : IDC_TEXT_HORIZONTAL);
    if (CWnd *fit = GetDlgItem(IDC_TEXT_FIT); fit != nullptr)
        fit->ShowWindow(model->isFitShown() ? SW_SHOW : SW_HIDE);
    // An existing text opens with all of it selected, ready to be typed over; otherwise the focus
    // starts on the alignments.
    if (model->editing) {
        static_cast<CEdit *>(GetDlgItem(IDC_TEXT_FIELD))->SetSel(0, -1);
        GetDlgItem(IDC_TEXT_FIELD)->SetFocus();
        return FALSE;
    }
    m_alignment.SetFocus();
    return FALSE;
}

void CDefineTextWindow::MoveOwnControls(int dx, int dy)
{
    OffsetItem(IDC_TEXT_DIRECTION_GROUP, 0, dy, dx, 0);
    for (UINT id : {UINT(IDC_TEXT_HORIZONTAL), UINT(IDC_TEXT_VERTICAL), UINT(IDC_TEXT_FIT)})
        OffsetItem(id, 0, dy, 0, 0);
}

// Both radio buttons arrive here, and reading the vertical one alone settles the direction. The
// alignment entries are then fetched again from the model.
void CDefineTextWindow::OnDirection()
{
    DefineModel()->clickDirection(IsDlgButtonChecked(IDC_TEXT_VERTICAL) == BST_CHECKED ? TRUE : FALSE);
    FillAlignments();
}

void CDefineTextWindow::OnTextEdited()
{
    if (m_nFilling > 0)
        return;
    // The count and a copy of the fourth entry are kept because the base call below changes the
    // model they come from.
    const std::size_t before = m_model->viewAlignmentEntries().size();
    const std::string first = before > 3 ? m_model->viewAlignmentEntries()[3] : std::string();
    CTextDialogWindow::OnTextEdited();
    // A text that became single- or multi-line rebuilds the alignments.
    const auto &entries = m_model->viewAlignmentEntries();
    // The list is rebuilt only when the number of entries, the fourth entry or the chosen
    // alignment no longer agrees, so ordinary typing leaves it alone.
    if (entries.size() != before || (entries.size() > 3 && entries[3] != first) ||
        m_alignment.GetCurSel() != m_model->alignment)
        FillAlignments();
}

// ---- CTextDialogWindowHost

CTextDialogWindowHost::CTextDialogWindowHost(CWnd *pParent)
    : m_pParent(pParent), m_previous(TEXT_DIALOG_HOST::install(this))
{
}

// Puts the earlier host back only if this one is still installed, so a host installed later is not
// displaced.
CTextDialogWindowHost::~CTextDialogWindowHost()
{
    if (TEXT_DIALOG_HOST::current() == this)
        TEXT_DIALOG_HOST::install(m_previous);
}

int32_t CTextDialogWindowHost::run(CTextDialogBase *dialog)
{
    // When no window is to be shown, the model is answered as if OK had been pressed, and its own
    // result is returned.
    if (!panelWindowShows("text dialog " + std::to_string(dialog->viewTemplateId()))) {
        dialog->clickOK();
        return dialog->viewResult();
    }
    std::unique_ptr<CDialog> window;
    // The derived models are tried first; the plain window takes any model that is neither of
    // them.
    if (auto *replace = dynamic_cast<CReplaceTextListDialog *>(dialog); replace != nullptr)
        window = std::make_unique<CReplaceTextListWindow>(replace, m_pParent);
    else if (auto *define = dynamic_cast<CDefineTextDialog *>(dialog); define != nullptr)
        window = std::make_unique<CDefineTextWindow>(define, m_pParent);
    else
        window = std::make_unique<CTextDialogWindow>(dialog, m_pParent);
    const INT_PTR result = window->DoModal();
    // Covers a window that closed without the model hearing of it, so that the model does not stay
    // open after run returns.
    if (!dialog->hasEnded())
        dialog->clickCancel();
    return result == IDOK ? TEXT_DIALOG_OK : dialog->viewResult();
}
