// The windows of the text dialogs.  Each window shows a model of
// text/dialogs (CTextDialogBase and its kin), which keeps the values and
// the rules: the window fills its controls from the model, hands every
// user action to it and shows what the model then holds.  The text field
// shows the text in the chosen face as its preview.
//
// CTextDialogWindowHost is the TEXT_DIALOG_HOST the program installs: a
// model's doModal then runs its window.
#pragma once

#include "app/afx/afx_dlg.h"
#include "app/controls/owner_draw_combo_box.h"
#include "app/controls/ty_edit.h"
#include "text/dialogs/text_dialog_base.h"

#include <memory>
#include <string>

// Controls of the text dialogs' templates.
enum : UINT {
    IDC_TEXT_ALIGNMENT = 103,
    IDC_TEXT_LETTER_SPIN = 102,
    IDC_TEXT_LINE_SPIN = 104,
    IDC_TEXT_SIZE_PREVIEW = 101,
    IDC_TEXT_PREVIEW_FRAME = 105,
    IDC_TEXT_PERCENT = 106,
    IDC_TEXT_FIELD = 107,
    IDC_TEXT_FACE = 110,
    IDC_TEXT_STYLE = 111,
    IDC_TEXT_LETTER = 114,
    IDC_TEXT_SIZE_LABEL = 116,
    IDC_TEXT_LINE = 117,
    IDC_TEXT_SCALE = 119,
    IDC_TEXT_FIT = 2283,
    IDC_TEXT_HORIZONTAL = 2274,
    IDC_TEXT_VERTICAL = 2275,
    IDC_TEXT_SCALE_SPIN = 2328,
    IDC_TEXT_PRESETS = 2330,
    IDC_TEXT_DIRECTION_GROUP = 2412,
};

// Text of a multi-line edit (UTF-8, lines end in "\n") and of the model
// (code page 932 bytes, as the text engine keeps a text; lines end in CR
// LF).  A character the code page cannot hold stands as "?" in the model's
// text (so that OK can still be pressed): refuseUnheldCharacter says so
// before the text is used.
std::string textOfModel(const std::string &model);
std::string textForModel(const std::string &field);
// Whether the field's text holds a character the model's cannot; if so
// the user is told which, over the parent, and the field keeps the focus.
BOOL refuseUnheldCharacter(CWnd *pParent, UINT nFieldID);

class CTextDialogWindow : public CDialog {
    DECLARE_DYNAMIC(CTextDialogWindow)
public:
    explicit CTextDialogWindow(CTextDialogBase *model, CWnd *pParent = nullptr);
    ~CTextDialogWindow() override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    CTextDialogBase *Model() const { return m_model; }
    // The font the text field shows the text in.
    const CFont *PreviewFont() const { return m_previewFont.get(); }

protected:
    // The alignment entries of the model, the marked ones shown unavailable.
    void FillAlignments();
    void ShowSizeControlsEnabled();
    void ShowScale();
    // The preview font for the face, the style and the field's height.
    void ApplyPreviewFont();
    void SelectFaceInList();
    // The spacing and scale fields checked over their ranges (the edits
    // say what was wrong); FALSE when one objected.
    BOOL CheckNumbers();
    int32_t FieldNumber(UINT nID, BOOL *pValid) const;

    void OnFaceSelected();
    void OnFaceEdited();
    void OnStyleSelected();
    void OnPresetSelected();
    void OnScaleEdited();
    void OnLetterEdited();
    void OnLineEdited();
    void OnAlignmentSelected();
    virtual void OnTextEdited();
    void OnFitClicked();
    // A border dragged: the text field grows with the window, the settings
    // below it move down, OK and Cancel follow the corner, and the preview
    // font is made again for the field's new height.
    void OnSize(UINT nType, int cx, int cy);
    virtual void MoveOwnControls(int dx, int dy);
    // Whether the window shows only its one-line field, when it cannot
    // grow taller than it opened.
    virtual bool IsCollapsed() const { return false; }
    // The field the user's text is typed in.
    virtual UINT TextFieldId() const { return IDC_TEXT_FIELD; }
    // The largest client size the window may take: the maximised screen's,
    // and its opening height while collapsed.
    CSize LargestSize() const;
    // Brings the window back within its largest size; true when it had to.
    bool KeepWithinLimits(int cx, int cy);
    void OffsetItem(UINT nID, int dx, int dy, int growX, int growY);

    CTextDialogBase *m_model;
    CSize m_lastClient;
    CSize m_openingClient;
    COwnerDrawComboBox m_alignment;
    CIntEdit m_letter;
    CIntEdit m_line;
    CIntEdit m_scale;
    std::unique_ptr<CFont> m_previewFont;
    // Set while the window writes its own controls, whose change
    // notifications are then not the user's.
    int m_nFilling = 0;

    DECLARE_MESSAGE_MAP()
};

class CDefineTextWindow : public CTextDialogWindow {
    DECLARE_DYNAMIC(CDefineTextWindow)
public:
    explicit CDefineTextWindow(CDefineTextDialog *model, CWnd *pParent = nullptr);
    BOOL OnInitDialog() override;

protected:
    CDefineTextDialog *DefineModel() const { return static_cast<CDefineTextDialog *>(m_model); }
    void OnDirection();
    void OnTextEdited() override;
    void MoveOwnControls(int dx, int dy) override;

    DECLARE_MESSAGE_MAP()
};

// Runs the window of a text dialog model.
class CTextDialogWindowHost : public TEXT_DIALOG_HOST {
public:
    explicit CTextDialogWindowHost(CWnd *pParent = nullptr);
    ~CTextDialogWindowHost() override;
    int32_t run(CTextDialogBase *dialog) override;

private:
    CWnd *m_pParent;
    TEXT_DIALOG_HOST *m_previous;
};
