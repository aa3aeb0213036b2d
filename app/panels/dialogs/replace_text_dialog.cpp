// Replace Text: the find text taken from the picture's text lenses, OK's
// enabling, the fit check, and the replacement in the shown version or in
// every key frame.
#include "app/panels/dialogs/replace_text_dialog.h"

#include "app/afx/afx_beep.h"
#include "app/controls/message_dialog.h"
#include "app/docview/docview_host.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"
#include "platform/code_page_932.h"
#include "shapesets/poly_gc.h"
#include "text/search_string.h"
#include "text/search_text_op.h"
#include "text/text_op.h"

#include <cctype>
#include <cstdint>

IMPLEMENT_DYNAMIC(CReplaceTextDialog, CReplaceTextBaseWindow)

namespace {

REPLACE_TEXT_LINK neutralReplaceTextLink;
// Not owned: the installed object must outlive its use by the dialog. Installing null goes back to
// the neutral link.
REPLACE_TEXT_LINK *installedReplaceTextLink = nullptr;

REPLACE_TEXT_LINK &replaceTextLink()
{
    return installedReplaceTextLink != nullptr ? *installedReplaceTextLink : neutralReplaceTextLink;
}

// The find field's text as the text engine compares it: code page 932
// bytes (a character the code page cannot hold is refused before use).
std::string heldText(const std::string &field)
{
    std::string held;
    utf8ToCodePage932(field, &held);
    return held;
}

// Stays null when there is no session, so callers test the result before using it.
PICTURE *replaceTextPicture()
{
    PICTURE *picture = nullptr;
    if (SESSION *session = SESSION::current(); session != nullptr)
        session->viewCurrentPicture(&picture);
    return picture;
}

} // namespace

void installReplaceTextLink(REPLACE_TEXT_LINK *link) { installedReplaceTextLink = link; }

BEGIN_MESSAGE_MAP(CReplaceTextDialog, CReplaceTextBaseWindow)
    ON_EN_CHANGE(IDC_REPLACE_FIND, OnFindEdited)
    ON_BN_CLICKED(IDC_REPLACE_ALL_FRAMES, OnAllKeyFrames)
END_MESSAGE_MAP()

CReplaceTextDialog::CReplaceTextDialog(CWnd *pParent)
    : CReplaceTextBaseWindow(std::make_unique<CReplaceTextBase>(int32_t(IDD_REPLACE_TEXT)), pParent)
{
    SEARCH_TEXT_OP *search = SEARCH_TEXT_OP::instance();
    if (search == nullptr) {
        showPendingDocviewError();
        return;
    }
    const char *text = nullptr;
    LENS *lens = nullptr;
    // The picture's first text is looked for only when the selection gave none and left no error.
    // A failed search of the selection is thus reported below instead of being hidden by a second
    // search.
    if (!search->findSelectedText(&text, &lens) && !errorPending())
        search->findFirstText(&text, &lens);
    if (errorPending()) {
        showPendingDocviewError();
        return;
    }
    POLY_GC *shape = lens != nullptr ? regionTextShape(lens->viewRegion()) : nullptr;
    // Returning here leaves m_find empty and m_textFound FALSE. CanRun reads the empty m_find as
    // nothing to search for.
    if (text == nullptr || shape == nullptr)
        return;
    m_find = codePage932ToUtf8(text);
    const char *shown = nullptr;
    const TY_FONT *font = nullptr;
    int32_t angle = 0, alignment = 0, letter = 0, line = 0;
    Boolean vertical = FALSE;
    shape->viewTextParams(&shown, &font, &angle, &alignment, &letter, &line, &vertical);
    // m_find is already filled at this point, so CanRun still answers TRUE after this return.
    // m_textFound stays FALSE, though, and that makes BuildSearch send the model's formatting with
    // the search.
    if (errorPending() || font == nullptr) {
        showPendingDocviewError();
        return;
    }
    // The model takes the text in the engine's own bytes, while m_replacement holds it in the form
    // the plain field shows. m_textFound is set last, once the parameters have been read without
    // an error.
    m_model->setValues(font->styleIndex, font->faceName, font->styleName, font->size, text, alignment, letter, line);
    m_replacement = textOfModel(text);
    m_textFound = TRUE;
}

CReplaceTextDialog::~CReplaceTextDialog() = default;

// The constructor has already done the search, so this only judges its result. When m_find is
// empty, the message depends on the selection: a non-zero mode blames the selected items,
// otherwise the whole document.
BOOL CReplaceTextDialog::CanRun()
{
    if (!m_find.empty())
        return TRUE;
    SELECTION *selection = nullptr;
    if (PICTURE *picture = replaceTextPicture(); picture != nullptr)
        picture->viewSelection(&selection);
    if (errorPending()) {
        showPendingDocviewError();
        return FALSE;
    }
    const bool items = selection != nullptr && selection->viewMode() != 0;
    CMessageDialog refusal(items ? STRING_REPLACE_NONE_SELECTED : STRING_REPLACE_NONE_IN_DOCUMENT, nullptr, nullptr);
    refusal.DoModal();
    return FALSE;
}

void CReplaceTextDialog::DoDataExchange(CDataExchange *pDX)
{
    CReplaceTextBaseWindow::DoDataExchange(pDX);
    DDX_Text(pDX, int(IDC_REPLACE_FIND), m_find);
    DDV_MaxChars(pDX, m_find, int(CReplaceTextBase::REPLACEMENT_LIMIT));
    DDX_Check(pDX, int(IDC_REPLACE_CASE), m_caseSensitive);
    // The radio index counts from IDC_REPLACE_CONTAINS: 0 is "contains" and 1 is "exact".
    // BuildSearch relies on the same numbering.
    DDX_Radio(pDX, int(IDC_REPLACE_CONTAINS), m_matchMode);
    DDX_Check(pDX, int(IDC_REPLACE_ALL_FRAMES), m_allKeyFrames);
}

BOOL CReplaceTextDialog::OnInitDialog()
{
    if (!m_model->initDialog()) {
        EndDialog(IDCANCEL);
        return FALSE;
    }
    // Set after the model's initDialog and before the base OnInitDialog, so that the base starts
    // with the found text in the model.
    if (m_textFound)
        m_model->text = textForModel(m_replacement);
    PICTURE *picture = replaceTextPicture();
    const size_t snapshots = picture != nullptr ? viewSnapshotNames(picture).size() : 0;
    // An error from counting the snapshots is dropped here, so that it is not taken later for a
    // failure of the replacement.
    clearError();
    // With two or more snapshots the replacement covers all key frames unless the user clears the
    // box. With fewer, the option is off and its box is hidden below.
    m_allKeyFrames = snapshots >= 2 ? TRUE : FALSE;
    CReplaceTextBaseWindow::OnInitDialog();
    if (auto *find = static_cast<CEdit *>(GetDlgItem(int(IDC_REPLACE_FIND))); find != nullptr)
        find->LimitText(int(CReplaceTextBase::REPLACEMENT_LIMIT));
    // Writing the fields makes the edit controls report changes. The raised count makes the
    // handlers ignore them; otherwise OnFindEdited would mark the model as changed and a plain
    // replacement would carry formatting as well.
    ++m_nFilling;
    UpdateData(FALSE);
    --m_nFilling;
    if (CWnd *frames = GetDlgItem(int(IDC_REPLACE_ALL_FRAMES)); frames != nullptr) {
        frames->ShowWindow(snapshots >= 2 ? SW_SHOW : SW_HIDE);
        frames->EnableWindow(replaceTextLink().KeyFrameWindowExists() ? TRUE : FALSE);
    }
    UpdateOKEnabled();
    return TRUE;
}

// In the collapsed state this also refreshes m_replacement from the plain field, so it is more
// than a query. In the expanded state the model's text is judged and m_replacement is left alone.
BOOL CReplaceTextDialog::HasText()
{
    if (m_expanded)
        return CTextDialogBase::hasVisibleText(m_model->text);
    m_replacement = GetDlgItemText(IDC_REPLACE_PLAIN);
    // The bytes are taken as unsigned because isspace is undefined for negative values, which the
    // bytes of non-ASCII characters would give where char is signed.
    for (unsigned char c : m_replacement)
        if (!std::isspace(c))
            return TRUE;
    return FALSE;
}

void CReplaceTextDialog::UpdateOKEnabled()
{
    const std::string find = GetDlgItemText(IDC_REPLACE_FIND);
    // Both texts pass through textForModel so that they are compared in the same form. The find
    // text is read from the field, not from m_find, so the result fits what is on screen.
    const BOOL enable = !find.empty() && HasText() && textForModel(VisibleReplacement()) != textForModel(find);
    if (CWnd *ok = GetDlgItem(IDOK); ok != nullptr)
        ok->EnableWindow(enable);
}

void CReplaceTextDialog::OnFindEdited()
{
    if (m_nFilling > 0)
        return;
    m_find = GetDlgItemText(IDC_REPLACE_FIND);
    // Marking the model as changed makes ParametersChanged true, so editing the find text also
    // makes BuildSearch send the face, style, size and spacings.
    m_model->changed = TRUE;
    UpdateOKEnabled();
}

void CReplaceTextDialog::OnPlainEdited()
{
    if (m_nFilling > 0)
        return;
    CReplaceTextBaseWindow::OnPlainEdited();
    UpdateOKEnabled();
}

void CReplaceTextDialog::OnTextEdited()
{
    if (m_nFilling > 0)
        return;
    // The expanded field feeds the model directly; HasText then reads the model's text, not the
    // field.
    m_model->editText(textForModel(GetDlgItemText(IDC_TEXT_FIELD)));
    UpdateOKEnabled();
}

void CReplaceTextDialog::OnAllKeyFrames()
{
    m_allKeyFrames = IsDlgButtonChecked(int(IDC_REPLACE_ALL_FRAMES)) == BST_CHECKED ? TRUE : FALSE;
    UpdateOKEnabled();
}

// Reads the controls directly instead of calling UpdateData, and refreshes m_find, m_caseSensitive
// and m_matchMode on the way. DoReplace later uses the refreshed m_find in its comparison and its
// "not found" message.
void CReplaceTextDialog::BuildSearch(SEARCH_STRING &search)
{
    m_find = GetDlgItemText(IDC_REPLACE_FIND);
    m_caseSensitive = IsDlgButtonChecked(int(IDC_REPLACE_CASE)) == BST_CHECKED ? TRUE : FALSE;
    m_matchMode = IsDlgButtonChecked(int(IDC_REPLACE_EXACT)) == BST_CHECKED ? 1 : 0;
    search.setFindStr(heldText(m_find).c_str());
    search.setReplaceStr(textForModel(VisibleReplacement()).c_str());
    search.matchCase = m_caseSensitive;
    search.exactMatch = m_matchMode == 1 ? TRUE : FALSE;
    // Formatting goes along in the expanded state, after a change, or when no text was found to
    // take parameters from. Otherwise these members keep the values SEARCH_STRING was made with.
    if (m_expanded || ParametersChanged() || !m_textFound) {
        search.applyFormat = TRUE;
        // Cleared first, so that font members not set below are zero and not leftovers.
        search.font = TY_FONT::zeroed();
        search.font.setFaceName(m_model->faceName.c_str());
        search.font.setStyleName(m_model->styleName.c_str());
        search.font.styleIndex = m_model->styleIndex;
        search.font.setSize(m_model->viewFontSize());
        search.letterSpacing = m_model->letterSpacing;
        search.lineSpacing = m_model->lineSpacing;
        search.alignment = m_model->alignment;
        search.fitToFrame = m_model->fit;
        search.spacingEnabled = m_model->areSizeControlsEnabled();
    }
}

void CReplaceTextDialog::OnOK()
{
    // These checks come before the conversions below, because a character that code page 932
    // cannot hold would not survive them. The first failing check ends the run and the dialog
    // stays open.
    if (!CheckNumbers() || refuseUnheldCharacter(this, IDC_REPLACE_FIND) ||
        refuseUnheldCharacter(this, VisibleReplacementId()))
        return;
    m_find = GetDlgItemText(IDC_REPLACE_FIND);
    const std::string find = heldText(m_find);
    const std::string replacement = textForModel(VisibleReplacement());
    // The fit may grow a text by its scale, never further: a replacement
    // longer than that is refused.  An empty one has no length to weigh.
    if (m_model->fit && !find.empty() && !replacement.empty()) {
        // The product is formed in 64 bits before the division, and the test for an empty
        // replacement above also keeps the divisor from being zero. The find text is measured in
        // bytes of code page 932, so a two-byte character counts twice.
        const int64_t room = int64_t(find.size()) * int64_t(m_model->scale) / int64_t(replacement.size());
        if (room == 0) {
            CMessageDialog refusal(STRING_REPLACE_TOO_LONG, nullptr, this);
            refusal.DoModal();
            if (CWnd *field = GetDlgItem(int(VisibleReplacementId())); field != nullptr)
                field->SetFocus();
            return;
        }
    }
    // The dialog closes only when DoReplace answers TRUE. After an error, a refused question or a
    // text not found it stays open with the entries kept.
    if (DoReplace(TRUE))
        CReplaceTextBaseWindow::OnOK();
}

BOOL CReplaceTextDialog::DoReplace(BOOL bCurrentFrame)
{
    SEARCH_STRING search;
    BuildSearch(search);
    SEARCH_TEXT_OP *op = SEARCH_TEXT_OP::instance();
    PICTURE *picture = replaceTextPicture();
    // The error test also covers BuildSearch, so a search that could not be built stops here
    // before the picture is touched.
    if (op == nullptr || picture == nullptr || errorPending()) {
        showPendingDocviewError();
        return FALSE;
    }
    const bool emptyReplacement = search.replaceStr == nullptr || *search.replaceStr == '\0';
    // An empty replacement is put in as it is, never rescaled to fit.
    if (emptyReplacement)
        search.fitToFrame = FALSE;
    // The operation comes from instance() and is not made here, so both flags are written on each
    // pass. The model's fit counts here even when BuildSearch sent no formatting and left
    // search.fitToFrame alone.
    op->fitToFrame = m_model->fit && !emptyReplacement ? TRUE : FALSE;
    op->allKeyFrames = m_allKeyFrames;
    SESSION *session = SESSION::current();
    if (m_allKeyFrames) {
        // The shortcut for equal texts is weighed only on the first pass: it closes the dialog
        // with nothing replaced. m_asked is not set back, so a second OK after a refused question
        // goes straight to the question again.
        if (!m_asked) {
            m_asked = TRUE;
            if (m_textFound && heldText(m_find) == (search.replaceStr != nullptr ? search.replaceStr : ""))
                return TRUE;
        }
        CMessageDialog question(STRING_REPLACE_ALL_FRAMES, nullptr, this);
        if (question.DoModal() != IDOK)
            return FALSE;
        op->replaceInKeyFrames(search);
        if (!errorPending() && session != nullptr)
            session->refreshDisplay(picture);
        // Tested again after the refresh, so that an error raised while redrawing is reported as
        // well as one from the replacement.
        if (errorPending()) {
            showPendingDocviewError();
            return FALSE;
        }
    } else {
        // Over a selection the text operation scales each selected text by
        // the size taken as a percentage; through the picture it puts the
        // size in as it stands.
        SELECTION *selection = nullptr;
        picture->viewSelection(&selection);
        // With a size of 24 and a scale of 150, a selection is sent 150 and the picture 24.
        // Without applyFormat the font was not filled, so its size is left alone.
        if (search.applyFormat && selection != nullptr && selection->viewMode() != SELECTION_NONE)
            search.font.setSize(m_model->scale);
        picture->softCommit();
        search.replaceThroughPicture = TRUE;
        search.restartSearch = TRUE;
        // A failed softCommit leaves an error pending and keeps the replacement from running at
        // all.
        const Boolean found = errorPending() ? FALSE : op->replace(search, FALSE);
        if (!errorPending() && session != nullptr)
            session->refreshDisplay(picture);
        if (errorPending()) {
            showPendingDocviewError();
            return FALSE;
        }
        (void)bCurrentFrame;
        if (!found) {
            MessageBeep(0);
            CMessageDialog notFound(STRING_REPLACE_NOT_FOUND, m_find.c_str(), this);
            notFound.DoModal();
            return FALSE;
        }
    }
    // Reached by both branches after success only; the equal-texts shortcut returns earlier and
    // leaves the list as it is.
    replaceTextLink().RefreshOpList();
    return TRUE;
}
