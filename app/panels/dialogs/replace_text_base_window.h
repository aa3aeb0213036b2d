// The window layer of the Replace Text dialogs over their model
// (CReplaceTextBase of the text dialogs): the replacement is typed either
// plainly in the one-line edit 1006 or, formatted, in the text field 107
// with the font, size, style, alignment and spacing controls.  The toggle
// 2000 collapses the formatted part (the dialog shrinks by the collapse
// height, the lower group box with it, OK and Cancel move up) or expands
// it again, carrying the text between the two edits.  A border dragged
// while expanded adds to the collapse height, so that collapsing takes
// that height away as well.  The state is remembered for the next dialog
// of the run when the dialog ends with OK.
#pragma once

#include "app/controls/bitmap_buttons.h"
#include "app/panels/text_dialogs/text_dialog_window.h"
#include "text/dialogs/replace_text_list_dialog.h"

#include <memory>
#include <string>

enum : UINT {
    IDC_REPLACE_PLAIN = 1006,
    IDC_REPLACE_TOGGLE = 2000,
    IDC_REPLACE_LOWER_GROUP = 2095,
    IDC_REPLACE_UPPER_GROUP = 2096,
    IDB_REPLACE_TOGGLE_UP = 6037,
    IDB_REPLACE_TOGGLE_DOWN = 6045,
};

class CReplaceTextBaseWindow : public CTextDialogWindow {
    DECLARE_DYNAMIC(CReplaceTextBaseWindow)
public:
    // The window owns the model.
    CReplaceTextBaseWindow(std::unique_ptr<CReplaceTextBase> model, CWnd *pParent);
    ~CReplaceTextBaseWindow() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange *pDX) override;
    void OnOK() override;
    void OnCancel() override;

    BOOL IsExpanded() const { return m_expanded; }
    int GetCollapseHeight() const { return m_collapseHeight; }
    CReplaceTextBase *ReplaceModel() const { return m_replaceModel.get(); }

    // The plain replacement (edit 1006).
    std::string m_replacement;

protected:
    // Shows the controls of the state, and shrinks or grows the dialog
    // by the collapse height.
    virtual void ApplyLayout();
    // The edit that shows the replacement in the present state.
    UINT VisibleReplacementId() const { return m_expanded ? UINT(IDC_TEXT_FIELD) : UINT(IDC_REPLACE_PLAIN); }
    // The replacement as the visible edit holds it.
    std::string VisibleReplacement() const;
    UINT TextFieldId() const override { return VisibleReplacementId(); }
    void ShowStateControls();
    void OnToggle();
    virtual void OnPlainEdited();
    void OnSize(UINT nType, int cx, int cy);
    void MoveOwnControls(int dx, int dy) override;

    std::unique_ptr<CReplaceTextBase> m_replaceModel;
    CBitmapToggleButton m_toggle;
    BOOL m_expanded = FALSE;
    BOOL m_openingRemembered = FALSE;
    int m_collapseHeight = 0;
    int m_openingCollapseHeight = 0;
    int m_collapsedMinHeight = 0;
    // Cleared until the dialog has laid itself out: no size change before
    // is a user's drag.
    BOOL m_bUserSizing = FALSE;
    // The size the dialog last gave itself, until it comes back.
    CSize m_ownSize{0, 0};

    DECLARE_MESSAGE_MAP()
};
