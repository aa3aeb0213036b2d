// The fill dialogs over a painting operation's colour behaviour: Color
// Fill (a plain colour through the paint record's combine mode, condition
// and channel mask), Border Fill (a flat band along the lens outline),
// 3D Bevel (a shaded band) and Alternative Source Fill.  None shows
// previews; each writes into its operation as its controls change, and
// Apply and OK perform it through the base.
//
// The paint record the dialogs write, four bytes:
//   plain    1 when the fill simply replaces (Replace, Always, All); the
//            other three are 0 then
//   combine  0 Replace, 1 Subtract, 2 Add, 3 Replace limited to the mask
//   condition 0 Always, 1 If Lighter, 2 If Darker
//   mask     bits 0 to 2 hue, saturation, brightness from the source,
//            bits 3 to 5 the same from the colour
#pragma once

#include "app/controls/owner_draw_combo_box.h"
#include "app/effect_dialogs/effect_dialog_base.h"

#include <memory>

class BEVEL_FILL_OP;
class BORDER_FILL_OP;
class COLOR;
class PAINT_OP;
class PAINT_SOURCE_OP;

enum : UINT {
    IDC_FILL_COMBINE = 1002,
    IDC_FILL_CONDITION = 1003,
    IDC_FILL_REPLACE_WHAT = 1004,
    IDC_FILL_HUE = 1005,
    IDC_FILL_SATURATION = 1006,
    IDC_FILL_BRIGHTNESS = 1007,
    IDC_FILL_COLOR = 1198,
    IDC_FILL_PRESERVE = 2316,
    IDC_FILL_HOST_BACKGROUND = 2340,
    IDC_BORDER_OUTSIDE = 1267,
    IDC_BORDER_INSIDE = 1268,
    IDC_BORDER_OUTSIDE_SPIN = 1269,
    IDC_BORDER_INSIDE_SPIN = 1270,
    IDC_BORDER_OFFSET = 1169,
    IDC_BORDER_OFFSET_SPIN = 1170,
    IDC_BORDER_SOFTEN = 1171,
    IDC_BORDER_SOFTEN_SPIN = 1172,
    IDC_BEVEL_ANGLE_SPIN = 2389,
    IDC_BEVEL_ANGLE = 2390,
    IDC_BEVEL_FILL_INSIDE = 2391,
    IDC_BEVEL_USE_COLOR = 2394,
    IDC_BEVEL_HIGHLIGHT = 1071,
    IDC_BEVEL_SHADOW = 1072,
    IDC_BEVEL_OPACITY = 1073,
    IDC_BEVEL_HIGHLIGHT_SLIDER = 2393,
    IDC_BEVEL_SHADOW_SLIDER = 2395,
    IDC_BEVEL_OPACITY_SLIDER = 2396,
    IDC_ALT_SOURCE_FIRST = 2350,
    IDC_ALT_SOURCE_LAST = 2354,
    IDD_COLOR_FILL = 6213,
    IDD_BORDER_FILL = 6220,
    IDD_BEVEL_FILL = 6488,
    IDD_ALT_SOURCE_FILL = 30737,
};

// The Replace What entries, by index.
enum : int {
    REPLACE_ALL = 0,
    REPLACE_COLOR_ONLY = 1,
    REPLACE_HUE_ONLY = 2,
    REPLACE_BRIGHTNESS_ONLY = 3,
    REPLACE_CUSTOM = 4,
};

// The four paint-record bytes of a fill's colour behaviour.
struct FILL_REPLACE_BYTES {
    uint8_t plain = 1;
    uint8_t combine = 0;
    uint8_t condition = 0;
    uint8_t mask = 0;
};

// Enables or shows a dialog's item when the template has it.
void enableDialogItem(CWnd *dialog, UINT id, BOOL enable);
void showDialogItem(CWnd *dialog, UINT id, BOOL show);

// The Replace What entry the three channel flags describe.
int replaceWhatOf(BOOL bHue, BOOL bSaturation, BOOL bBrightness);
// The record of a combine choice (0 to 2), a condition and a Replace What
// entry with its three flags (the Custom entry's own).
FILL_REPLACE_BYTES fillReplaceBytes(int nCombine, int nCondition, int nReplaceWhat, BOOL bHue, BOOL bSaturation,
                                    BOOL bBrightness);
// Fills the Combine, Condition and Replace What lists with their entries.
void fillBehaviorLists(CWnd *pDialog, UINT nCombine, UINT nCondition, UINT nReplaceWhat);

class CFillDialog : public CEffectDialogBase {
    DECLARE_DYNAMIC(CFillDialog)
public:
    // bUseForeground: the session's foreground colour; otherwise the
    // operation's own colour where it has one.
    CFillDialog(PAINT_OP *op, CWnd *pParent, BOOL bApplyAllowed, UINT nIDTemplate = IDD_COLOR_FILL,
                BOOL bUseForeground = TRUE);
    ~CFillDialog() override;

    BOOL OnInitDialog() override;
    void OnCancel() override;
    void ParametersChanged() override;
    // Writes the dialog's colour behaviour into the operation.
    virtual void StoreParameters();

    int GetCombine() const { return m_combine; }
    int GetCondition() const { return m_condition; }
    int GetReplaceWhat() const { return m_replaceWhat; }
    BOOL GetHue() const { return m_hue; }
    BOOL GetSaturation() const { return m_saturation; }
    BOOL GetBrightness() const { return m_brightness; }
    COLORREF GetFillColor() const;

protected:
    void OnChannelClicked(UINT nID);
    void OnSelChangeReplaceWhat();
    void OnSelChangeCombine();
    void OnSelChangeCondition();
    void OnFlagClicked();
    void OnPickColor();
    // The lists and check boxes from the fields, and back.
    void WriteControls();
    void ReadControls();
    // Replace What and the channel boxes answer to Replace only.
    void EnableReplaceWhat();
    // Puts the settings saved at opening back into the operation.
    void RestoreOperation();

    PAINT_OP *m_paintOp;
    std::unique_ptr<COLOR> m_fillColor;
    uint8_t m_plain = 1;
    uint8_t m_mask = 0;
    BOOL m_hue = TRUE;
    BOOL m_saturation = TRUE;
    BOOL m_brightness = TRUE;
    int m_combine = 0;
    int m_condition = 0;
    int m_replaceWhat = REPLACE_ALL;
    COwnerDrawComboBox m_replaceList;
    CEffectColorWell m_colorWell;
    // Set once the controls are filled: the dialog's own writes are no
    // changes of the user's.
    BOOL m_ready = FALSE;
    DECLARE_MESSAGE_MAP()
};

class CBorderFillDialog : public CFillDialog {
    DECLARE_DYNAMIC(CBorderFillDialog)
public:
    CBorderFillDialog(BORDER_FILL_OP *op, CWnd *pParent, BOOL bApplyAllowed, UINT nIDTemplate = IDD_BORDER_FILL,
                      BOOL bUseForeground = TRUE);
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    // The Apply button: the band into the operation, then the base's Apply.
    virtual void ApplyBorder();

    int GetInside() const { return m_inside; }
    int GetOutside() const { return m_outside; }
    int GetOffset() const { return m_offset; }
    int GetSoften() const { return m_soften; }

protected:
    void OnApplyButton();
    void OnChangeInside();
    void OnChangeOutside();
    void OnChangeOffset();
    void OnChangeSoften();
    // Reads a band edit; the band's widths alone leave the modified flag as
    // it was.
    void ReadBandEdit(CIntEdit &edit, int nMin, int nMax, int &value, BOOL bKeepModified);
    // The range checks of OK; FALSE when one corrected a value.
    virtual BOOL CheckBandEdits();
    // Stores the band when its edges, softening or centre fill moved.
    virtual void StoreBorder();

    BORDER_FILL_OP *m_borderOp;
    int m_inside = 0;
    int m_outside = 0;
    int m_offset = 0;
    int m_soften = 0;
    uint8_t m_fillCenter = 0;
    int m_insideMax = 64;
    int m_outsideMax = 64;
    CIntEdit m_insideEdit, m_outsideEdit, m_offsetEdit, m_softenEdit;
    CSpinButtonCtrl m_insideSpin, m_outsideSpin, m_offsetSpin, m_softenSpin;
    DECLARE_MESSAGE_MAP()
};

class CBevelDialog : public CBorderFillDialog {
    DECLARE_DYNAMIC(CBevelDialog)
public:
    CBevelDialog(BEVEL_FILL_OP *op, CWnd *pParent, BOOL bApplyAllowed, UINT nIDTemplate = IDD_BEVEL_FILL,
                 BOOL bUseForeground = TRUE);
    BOOL OnInitDialog() override;
    void OnOK() override;
    void ApplyBorder() override;

    int GetLightAngle() const { return m_lightAngle; }
    int GetBevelMode() const { return m_bevelMode; }
    int GetHighlight() const { return m_highlight; }
    int GetShadow() const { return m_shadow; }
    int GetBevelOpacity() const { return m_bevelOpacity; }

protected:
    void OnFillInside();
    void OnUseColor();
    void OnChangeAngle();
    void OnChangeHighlight();
    void OnChangeShadow();
    void OnChangeBevelOpacity();
    void ModeFromBoxes();
    void EnableColorControls();
    BOOL CheckBandEdits() override;
    void StoreBevel();

    BEVEL_FILL_OP *m_bevelOp;
    int m_lightAngle = 135;
    int m_bevelMode = 2;
    int m_highlight = 50;
    int m_shadow = 50;
    int m_bevelOpacity = 100;
    BOOL m_useColor = TRUE;
    BOOL m_fillInside = FALSE;
    CIntEdit m_angleEdit, m_highlightEdit, m_shadowEdit, m_bevelOpacityEdit;
    CSpinButtonCtrl m_angleSpin;
    CSliderBar m_highlightSlider, m_shadowSlider, m_bevelOpacitySlider;
    int m_highlightGuard = 1, m_shadowGuard = 1, m_bevelOpacityGuard = 1;
    DECLARE_MESSAGE_MAP()
};

class CAltSourceFillDialog : public CFillDialog {
    DECLARE_DYNAMIC(CAltSourceFillDialog)
public:
    CAltSourceFillDialog(PAINT_SOURCE_OP *op, CWnd *pParent);
    BOOL OnInitDialog() override;
    int GetAltSource() const { return m_altSource; }

protected:
    void OnAltSource(UINT nID);

    PAINT_SOURCE_OP *m_sourceOp;
    int m_altSource = 0;
    DECLARE_MESSAGE_MAP()
};
