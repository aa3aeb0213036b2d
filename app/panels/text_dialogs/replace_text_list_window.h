// The window of "Replace Text" (CReplaceTextListDialog): the text list of
// the groups of equal texts, the one-line replacement field and, expanded,
// the text field with the face, size, style, alignment and spacing
// controls of the text dialogs.  The model groups, writes back and refuses;
// the window shows the current group and passes the user's actions.
#pragma once

#include "app/panels/text_dialogs/text_dialog_window.h"
#include "text/dialogs/replace_text_list_dialog.h"

enum : UINT {
    IDD_REPLACE_TEXT_LIST = 30729,
    IDC_REPLACE_ONE_LINE = 1006,
    IDC_REPLACE_EXPAND = 2000,
    IDC_REPLACE_TEXT_LIST = 2293,
};

class CReplaceTextListWindow : public CTextDialogWindow {
    DECLARE_DYNAMIC(CReplaceTextListWindow)
public:
    explicit CReplaceTextListWindow(CReplaceTextListDialog *model, CWnd *pParent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;
    // Up and Down on the text list move through the groups; any other key
    // there goes on to the text field.
    BOOL PreTranslateKey(UINT key, UINT modifiers) override;

protected:
    CReplaceTextListDialog *ListModel() const { return static_cast<CReplaceTextListDialog *>(m_model); }
    // The controls the expanded state adds.
    void ShowExpanded();
    // Every control from the model's current group.
    void ShowGroup();
    void OnTextEdited() override;
    void OnOneLineEdited();
    void OnExpand();
    void OnGroupSelected();
    void MoveOwnControls(int dx, int dy) override;
    bool IsCollapsed() const override;
    // Set while the last key pressed was Up or Down.
    bool m_bArrowKey = false;

    DECLARE_MESSAGE_MAP()
};
