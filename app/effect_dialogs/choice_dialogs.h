// The effect dialogs whose settings are choices between two options:
// Blur and Sharpen (the plain filter or the stronger one) and De-interlace
// (which field goes, and how the new one is made).  A click writes the
// choice into the operation at once and re-renders the After preview.
#pragma once

#include "app/effect_dialogs/effect_dialog_base.h"

class BLUR_OP;
class DE_INTERLACE_OP;
class SHARPEN_OP;

enum : UINT {
    IDC_EFFECT_LEVEL_PLAIN = 1009,
    IDC_EFFECT_LEVEL_MORE = 1010,
    IDC_DEINTERLACE_ODD = 2187,
    IDC_DEINTERLACE_EVEN = 2188,
    IDC_DEINTERLACE_DUPLICATE = 2189,
    IDC_DEINTERLACE_INTERPOLATE = 2190,
    IDD_BLUR = 260,
    IDD_SHARPEN = 261,
    IDD_DEINTERLACE = 6352,
};

// Blur and Sharpen: strength 1 or 2 (2 the "More" button).
class CLevelFilterDialog : public CEffectDialogBase {
    DECLARE_DYNAMIC(CLevelFilterDialog)
public:
    BOOL OnInitDialog() override;
    void OnCancel() override;
    int GetStrength() const;

protected:
    // `readLevel` gives the effect's level, `setLevel` writes a strength
    // (only when it differs from the stored one).
    CLevelFilterDialog(BRED_OP *op, UINT nIDTemplate, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host,
                       int (*readLevel)(BRED_OP *), void (*setLevel)(BRED_OP *, int));
    void OnLevel(UINT nID);

    BRED_OP *m_levelOp;
    int m_savedStrength = 1;
    int (*m_readLevel)(BRED_OP *);
    void (*m_setLevel)(BRED_OP *, int);
    DECLARE_MESSAGE_MAP()
};

class CBlurDialog : public CLevelFilterDialog {
public:
    CBlurDialog(BLUR_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host);
};

class CSharpenDialog : public CLevelFilterDialog {
public:
    CSharpenDialog(SHARPEN_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host);
};

class CDeinterlaceDialog : public CEffectDialogBase {
    DECLARE_DYNAMIC(CDeinterlaceDialog)
public:
    CDeinterlaceDialog(DE_INTERLACE_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host);
    BOOL OnInitDialog() override;

protected:
    void OnField(UINT nID);

    DE_INTERLACE_OP *m_deinterlaceOp;
    BOOL m_eliminateEven = FALSE;
    BOOL m_interpolate = FALSE;
    DECLARE_MESSAGE_MAP()
};
