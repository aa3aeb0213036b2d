// The effect dialogs whose setting is one whole number in an edit with a
// spin button or a slider: each reads its value from the operation when
// made, writes every accepted keystroke straight into the operation
// (clamped into the range) and re-renders the After preview, and checks
// the edit's text against the range on OK.  A member is a row: template,
// range, control and the operation's reader and writer.
#pragma once

#include "app/effect_dialogs/effect_dialog_base.h"

class ADD_NOISE_OP;
class CONTRAST_OP;
class MOSAIC_OP;

enum : UINT {
    IDC_EFFECT_SPIN = 1004,
    IDC_EFFECT_PARAMETER = 1005,
    IDC_EFFECT_PARAMETER_SLIDER = 1006,
    IDD_ADD_NOISE = 257,
    IDD_CONTRAST = 6218,
    IDD_MOSAIC = 20494,
};

// One parameter: its range and control, and how it maps onto the
// operation.
struct INT_PARAMETER {
    UINT templateId;
    int minimum;
    int maximum;
    BOOL isSigned;
    BOOL slider;  // a slider from item 1006; else a spin button 1004
    int (*read)(BRED_OP *op);
    // Errors stay pending.
    void (*write)(BRED_OP *op, int value);
};

class CIntParameterDialog : public CEffectDialogBase {
    DECLARE_DYNAMIC(CIntParameterDialog)
public:
    CIntParameterDialog(const INT_PARAMETER &parameter, BRED_OP *op, CWnd *pParent, BOOL bApplyAllowed,
                        BRED_OP *host);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange *pDX) override;
    void OnOK() override;
    int GetValue() const { return m_value; }

protected:
    void OnChangeParameter();

    const INT_PARAMETER &m_parameter;
    BRED_OP *m_paramOp;
    int m_value;
    CIntEdit m_edit;
    CSliderBar m_slider;
    CSpinButtonCtrl m_spin;
    BOOL m_ready = FALSE;
    DECLARE_MESSAGE_MAP()
};

class CAddNoiseDialog : public CIntParameterDialog {
public:
    CAddNoiseDialog(ADD_NOISE_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host);
};

class CContrastDialog : public CIntParameterDialog {
public:
    CContrastDialog(CONTRAST_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host);
};

class CMosaicDialog : public CIntParameterDialog {
public:
    CMosaicDialog(MOSAIC_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host);
};
