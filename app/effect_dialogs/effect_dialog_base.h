// The modal dialog every effect dialog is built on.  It edits one
// operation (an effect prototype the session keeps, or an operation
// recorded in a picture, or an effect-stroke host around an effect), lets
// the user set its opacity, and performs it through the session on Apply
// and OK.  Cancel puts the operation's settings back and takes back what
// Apply did, so that at most one performance of the dialog stands.
//
// The picture side (perform, undo, soft commit, progress, the Operation
// List) goes through EFFECT_DIALOG_HOST.
#pragma once

#include "app/afx/afx_dlg.h"
#include "app/controls/slider_bar.h"
#include "app/effect_dialogs/before_after_preview.h"
#include "app/effect_dialogs/effect_color_well.h"
#include "app/controls/ty_edit.h"

#include <memory>
#include <string>

class BRED_OP;
class PICTURE;
class CAngleDial;

enum : UINT {
    IDC_EFFECT_APPLY = 1000,
    IDC_EFFECT_OPACITY_SLIDER = 1068,
    IDC_EFFECT_OPACITY_EDIT = 1070,
    IDC_EFFECT_AFTER = 1115,
    IDC_EFFECT_BEFORE = 1116,
    IDC_EFFECT_BRUSH_OPTIONS = 2192,
    IDC_EFFECT_BACKGROUND = 6393,
    IDD_EFFECT_PLAIN = 6361,
};

class CEffectDialogBase : public CDialog {
    DECLARE_DYNAMIC(CEffectDialogBase)
public:
    // `op` the operation (prototype or recorded); `host` an effect-stroke
    // operation around it, or null; `caption` the window title, or null.
    CEffectDialogBase(BRED_OP *op, UINT nIDTemplate, CWnd *pParent, UINT nBeforeId, UINT nAfterId,
                      BOOL bApplyAllowed, BRED_OP *host, const char *caption);
    ~CEffectDialogBase() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange *pDX) override;
    void OnOK() override;
    void OnCancel() override;

    // Re-renders the After preview from the current effect.
    virtual void UpdatePreviews();
    // Writes the dialog's values into its operation.
    virtual void ParametersChanged() {}

    // Refreshes the previews when asked, then marks the dialog modified.
    void MarkChanged(BOOL bRefresh);
    // Performs the operation (cancelling: re-performs a recorded one with
    // its restored settings).  FALSE when performing failed; the failure
    // was shown and the dialog stays modified.
    BOOL Apply(BOOL bCancelling);
    // The guarded change handler of an integer edit with an optional slider.
    void OnIntEditChanged(UINT nID, int &value, int nMin, int nMax, int &guard, CSliderBar *pSlider);
    static void ReadIntEdit(CIntEdit &edit, int nMin, int nMax, int &value, CSliderBar *pSlider);
    static void ReadAngleEdit(CIntEdit &edit, int &value, CAngleDial *pDial);
    static void ReadFloatEdit(CFloatEdit &edit, float fMin, float fMax, float &value, CSliderBar *pSlider);
    // The host's brush as the brush table places it (a brush outside the
    // table: category 3, column 6) and its edge factor in percent.
    void GetBrushSettings(int *column, int *category, int *row, int *edgePercent);

    // A spin button over its buddy edit, with its range and position.
    void TieSpin(CSpinButtonCtrl &spin, UINT nSpinId, CWnd &buddy, int nLow, int nHigh, int nPos);
    // After an operation's setter: a failure is shown, and answers FALSE.
    static BOOL SetterSucceeded();

    // Whether the operation is recorded in a picture file.
    BOOL IsRecorded() const;
    BOOL IsApplied() const { return m_applied; }
    BOOL IsModified() const { return m_modified; }
    int GetOpacity() const { return m_opacity; }
    BOOL WasOkRefused() const { return m_okRefused; }
    float GetPreviewScale() const { return m_previewScale; }
    CBeforeAfterPreview &GetPreview() { return m_preview; }
    COLORREF GetBackgroundColor() const { return m_backgroundColor; }

protected:
    void OnApply();
    void OnChangeOpacity();
    void OnBrushOptions();
    // The swatch of the dialog's background colour: the picked colour
    // becomes the dialog's, never the session's.
    void OnBackgroundColor();

    PICTURE *m_picture = nullptr;
    BRED_OP *m_op = nullptr;
    BRED_OP *m_savedOp = nullptr;
    BRED_OP *m_effectOp = nullptr;
    CBeforeAfterPreview m_preview;
    CSliderBar m_opacitySlider;
    UINT m_beforeId = 0;
    UINT m_afterId = 0;
    BOOL m_applyAllowed = TRUE;
    BOOL m_applied = FALSE;
    BOOL m_modified = FALSE;
    CIntEdit m_opacityEdit;
    int m_editGuard = 1;
    float m_previewScale = 1.0f;
    CWnd *m_brushButton = nullptr;
    // The host's brush when the dialog opened, for Cancel once another was
    // chosen.
    int16_t m_savedBrush[3] = {0, 0, 0};
    BOOL m_brushChosen = FALSE;
    std::string m_caption;
    bool m_hasCaption = false;
    BOOL m_okRefused = FALSE;
    CEffectColorWell m_backgroundSwatch;
    COLORREF m_backgroundColor = RGB(255, 255, 255);
    COLORREF m_savedBackground = RGB(255, 255, 255);
    int m_opacity = 100;
    // The soft commit of a recorded operation's picture failed: the dialog
    // performs nothing.
    BOOL m_constructionFailed = FALSE;
    // Set while OnInitDialog fills the items.
    BOOL m_initializing = FALSE;

private:
    BOOL HasOpacityItems() const { return GetDlgItem(IDC_EFFECT_OPACITY_SLIDER) != nullptr || m_opacitySlider.IsWindow(); }
    BOOL InitDialogItems();
    void InitPreviews();
    void SetOpOpacity();
    void RestoreSettings();
    BOOL PerformNew();
    BOOL PerformRecorded(BOOL bCancelling);
    DECLARE_MESSAGE_MAP()
};
