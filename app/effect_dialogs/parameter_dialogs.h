// The effect dialogs whose settings are one or two whole numbers in edits
// with spin buttons or a slider: each reads its values from the operation
// when made, writes every accepted keystroke straight into the operation
// (clamped into the range) and re-renders the After preview, and checks
// the edits' texts against their ranges on OK (the second only when the
// first passed).  A member is a row: template, and per number its edit,
// range, control and the operation's reader and writer.
#pragma once

#include "app/effect_dialogs/effect_dialog_base.h"

class ADD_NOISE_OP;
class AVERAGE_OP;
class BRIGHTEN_OP;
class CONTRAST_OP;
class CRYSTALIZE_OP;
class DARKEN_OP;
class DESPECKLE_OP;
class MAXIMUM_OP;
class MEDIAN_OP;
class MINIMUM_OP;
class MOSAIC_OP;
class PHOTOGRAIN_OP;
class REDUCE_OP;
class TRACE_CONTOURS_OP;

enum : UINT {
    IDC_EFFECT_SPIN = 1004,
    IDC_EFFECT_PARAMETER = 1005,
    IDC_EFFECT_PARAMETER_SLIDER = 1006,
    IDC_EFFECT_SPIN2 = 1009,
    IDC_EFFECT_PARAMETER2 = 1010,
    IDD_AVERAGE = 256,
    IDD_ADD_NOISE = 257,
    IDD_CRYSTALLIZE = 258,
    IDD_PHOTO_GRAIN = 259,
    IDD_BRIGHTEN = 6217,
    IDD_CONTRAST = 6218,
    IDD_DESPECKLE = 6219,
    IDD_MAXIMUM = 20489,
    IDD_MINIMUM = 20490,
    IDD_MEDIAN = 20491,
    IDD_REDUCE = 20493,
    IDD_MOSAIC = 20494,
    IDD_DARKEN = 20500,
    IDD_TRACE_CONTOURS = 20501,
};

// One number: its edit, range and control, and how it maps onto the
// operation.
struct INT_PARAMETER {
    int minimum;
    int maximum;
    BOOL isSigned;
    BOOL slider;  // a slider from item 1006; else a spin button
    int (*read)(BRED_OP *op);
    // Errors stay pending.
    void (*write)(BRED_OP *op, int value);
};

struct INT_PARAMETER_DIALOG {
    UINT templateId;
    int count;  // 1 or 2
    INT_PARAMETER parameters[2];
};

class CIntParameterDialog : public CEffectDialogBase {
    DECLARE_DYNAMIC(CIntParameterDialog)
public:
    CIntParameterDialog(const INT_PARAMETER_DIALOG &rows, BRED_OP *op, CWnd *pParent, BOOL bApplyAllowed,
                        BRED_OP *host);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange *pDX) override;
    void OnOK() override;
    int GetValue(int index = 0) const { return m_value[index]; }

protected:
    void OnChangeFirst() { OnChangeParameter(0); }
    void OnChangeSecond() { OnChangeParameter(1); }
    void OnChangeParameter(int index);

    const INT_PARAMETER_DIALOG &m_rows;
    BRED_OP *m_paramOp;
    int m_value[2] = {0, 0};
    CIntEdit m_edit[2];
    CSliderBar m_slider;
    CSpinButtonCtrl m_spin[2];
    BOOL m_ready = FALSE;
    DECLARE_MESSAGE_MAP()
};

#define DECLARE_INT_PARAMETER_DIALOG(name, OP)                                    \
    class name : public CIntParameterDialog {                                     \
    public:                                                                       \
        name(OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host);           \
    }

DECLARE_INT_PARAMETER_DIALOG(CAddNoiseDialog, ADD_NOISE_OP);
DECLARE_INT_PARAMETER_DIALOG(CAverageDialog, AVERAGE_OP);
DECLARE_INT_PARAMETER_DIALOG(CMaximumDialog, MAXIMUM_OP);
DECLARE_INT_PARAMETER_DIALOG(CMedianDialog, MEDIAN_OP);
DECLARE_INT_PARAMETER_DIALOG(CMinimumDialog, MINIMUM_OP);
DECLARE_INT_PARAMETER_DIALOG(CMosaicDialog, MOSAIC_OP);
DECLARE_INT_PARAMETER_DIALOG(CReduceDialog, REDUCE_OP);
DECLARE_INT_PARAMETER_DIALOG(CCrystallizeDialog, CRYSTALIZE_OP);
DECLARE_INT_PARAMETER_DIALOG(CPhotoGrainDialog, PHOTOGRAIN_OP);
DECLARE_INT_PARAMETER_DIALOG(CBrightenDialog, BRIGHTEN_OP);
DECLARE_INT_PARAMETER_DIALOG(CDarkenDialog, DARKEN_OP);
DECLARE_INT_PARAMETER_DIALOG(CContrastDialog, CONTRAST_OP);
DECLARE_INT_PARAMETER_DIALOG(CDespeckleDialog, DESPECKLE_OP);
DECLARE_INT_PARAMETER_DIALOG(CTraceContoursDialog, TRACE_CONTOURS_OP);

#undef DECLARE_INT_PARAMETER_DIALOG
