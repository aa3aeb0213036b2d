// The Name dialog: asks for the name of a new library item.  For some
// kinds OK also creates the item, so the dialog stays open while the name
// is refused; its callers read the name after DoModal returns IDOK.
//
// Kinds: 0 a new texture library, 1 a texture, 2 a new mask library (these
// three go to the installed NAME_DIALOG_TARGET, when there is one), 3 a new
// pattern library and 4 a texture (the name only), 5 a name the owner list
// checks itself; any other kind the name only.
#pragma once

#include "app/afx/afx_dlg.h"

#include <string>

enum : UINT { IDD_NAME_DIALOG = 6324, IDC_NAME_TEXT = 1005 };

// A list dialog that checks a new name itself (kind 5).
class CNameOwnerList {
public:
    virtual ~CNameOwnerList() = default;
    // TRUE when the name is refused (the owner has said why).
    virtual BOOL RefuseName(const std::string &name) = 0;
};

// Where kinds 0, 1 and 2 create their item (the texture page's library
// object, the mask-library list); installed by the program.
class NAME_DIALOG_TARGET {
public:
    virtual ~NAME_DIALOG_TARGET() = default;
    // TRUE when the item was made; FALSE after the target has shown why not.
    virtual BOOL CreateNamed(int kind, const std::string &name) = 0;
};
void installNameDialogTarget(NAME_DIALOG_TARGET *pTarget);
NAME_DIALOG_TARGET *currentNameDialogTarget();

class CNameDialog : public CDialog {
    DECLARE_DYNAMIC(CNameDialog)
public:
    enum KIND {
        KIND_TEXTURE_LIBRARY = 0, KIND_TEXTURE = 1, KIND_MASK_LIBRARY = 2, KIND_PATTERN_LIBRARY = 3,
        KIND_TEXTURE_NAME = 4, KIND_OWNER_CHECKED = 5
    };
    // The longest name taken, in bytes.
    static constexpr size_t MAX_NAME = 62;

    CNameDialog(int nKind, CNameOwnerList *pOwner, CWnd *pParent);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange *pDX) override;

    int m_nKind;
    CNameOwnerList *m_pOwner;
    std::string m_name;
};

// A message of the string table shown as the three-button message dialog.
void showDialogMessage(int32_t nTextId);
