/*
 * Asks for a name and accepts it only after checks on its length and, depending on the kind, by
 * the installed target or the owner list. OnOK runs these checks in that order, and each refusal
 * returns early so the dialog stays open for a correction.
 */
#include "app/panels/dialogs/name_dialog.h"

#include "app/controls/message_dialog.h"
#include "resources/string_table.h"

IMPLEMENT_DYNAMIC(CNameDialog, CDialog)

namespace {

NAME_DIALOG_TARGET *installedNameTarget = nullptr;

constexpr int32_t MSG_NAME_EMPTY = 4110;
constexpr int32_t MSG_NAME_TOO_LONG = 4115;

// Kinds without a caption give 0, which makes OnInitDialog keep the template's title.
int32_t nameCaptionId(int kind)
{
    switch (kind) {
    case CNameDialog::KIND_TEXTURE_LIBRARY: return 5091;
    case CNameDialog::KIND_TEXTURE: return 5090;
    case CNameDialog::KIND_MASK_LIBRARY: return 5092;
    case CNameDialog::KIND_PATTERN_LIBRARY: return 5093;
    case CNameDialog::KIND_TEXTURE_NAME: return 5094;
    default: return 0;
    }
}

} // namespace

void installNameDialogTarget(NAME_DIALOG_TARGET *pTarget) { installedNameTarget = pTarget; }
NAME_DIALOG_TARGET *currentNameDialogTarget() { return installedNameTarget; }

void showDialogMessage(int32_t nTextId)
{
    CMessageDialog message(UINT(nTextId), nullptr, nullptr);
    message.DoModal();
}

CNameDialog::CNameDialog(int nKind, CNameOwnerList *pOwner, CWnd *pParent)
    : CDialog(IDD_NAME_DIALOG, pParent), m_nKind(nKind), m_pOwner(pOwner)
{
}

void CNameDialog::DoDataExchange(CDataExchange *pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, int(IDC_NAME_TEXT), m_name);
    // The length check has to follow the DDX call of the same control.
    DDV_MaxChars(pDX, m_name, 2048);
}

BOOL CNameDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (const int32_t id = nameCaptionId(m_nKind); id != 0) {
        const char *caption = loadString(id);
        if (caption != nullptr && *caption != '\0')
            SetWindowText(caption);
    }
    return TRUE;
}

void CNameDialog::OnOK()
{
    // Read directly because the checks come before CDialog::OnOK, where the data exchange normally
    // runs.
    m_name = GetDlgItemText(int(IDC_NAME_TEXT));
    if (m_name.empty()) {
        showDialogMessage(MSG_NAME_EMPTY);
        return;
    }
    if (m_name.size() > MAX_NAME) {
        showDialogMessage(MSG_NAME_TOO_LONG);
        return;
    }
    switch (m_nKind) {
    case KIND_TEXTURE_LIBRARY:
    case KIND_TEXTURE:
    case KIND_MASK_LIBRARY:
        // CreateNamed answers true to accept, the opposite of RefuseName below. Without a target
        // the name is accepted.
        if (installedNameTarget != nullptr && !installedNameTarget->CreateNamed(m_nKind, m_name))
            return;
        break;
    case KIND_OWNER_CHECKED:
        if (m_pOwner != nullptr && m_pOwner->RefuseName(m_name))
            return;
        break;
    default: break;
    }
    CDialog::OnOK();
}
