// The effect dialogs with a real radius, derived settings, a colour or a
// mode tied to the selection: Gaussian Blur (a radius in tenths whose spin
// button holds the preview back while pressed), Diffuse (distance and
// block size, stored as a window of (2 x distance + 1) x size), Pointillize
// (three numbers, a background colour and the overlap flag) and Erase (to
// the picture's original pixels, or inside the selected lens only; no
// previews).
#pragma once

#include "app/controls/notify_spin_ctrl.h"
#include "app/effect_dialogs/effect_dialog_base.h"

class DIFFUSE_OP;
class ERASE_OP;
class GAUSSIAN_BLUR_OP;
class POINTILLIZE_OP;

enum : UINT {
    IDC_RADIUS_EDIT = 1005,
    IDC_RADIUS_SPIN = 1004,
    IDC_DIFFUSE_NORMAL = 1009,
    IDC_DIFFUSE_LIGHTER = 1010,
    IDC_DIFFUSE_DARKER = 1011,
    IDC_DIFFUSE_DISTANCE = 2365,
    IDC_DIFFUSE_DISTANCE_SPIN = 1007,
    IDC_DIFFUSE_SIZE = 2051,
    IDC_DIFFUSE_SIZE_SPIN = 2052,
    IDC_POINT_DENSITY = 1005,
    IDC_POINT_DENSITY_SPIN = 1004,
    IDC_POINT_VARIANCE = 1010,
    IDC_POINT_VARIANCE_SPIN = 1009,
    IDC_POINT_SIZE = 1029,
    IDC_POINT_SIZE_SPIN = 1012,
    IDC_POINT_OVERLAP = 1195,
    IDC_POINT_BACKGROUND = 2040,
    IDC_ERASE_ORIGINAL_BUTTON = 1271,
    IDC_ERASE_ORIGINAL = 1272,
    IDC_ERASE_INSIDE = 1273,
    IDC_ERASE_INSIDE_BUTTON = 1274,
    IDD_ERASE = 6222,
    IDD_POINTILLIZE = 20497,
    IDD_DIFFUSE = 20498,
    IDD_GAUSSIAN_BLUR = 20499,
};

class CGaussianBlurDialog : public CEffectDialogBase {
    DECLARE_DYNAMIC(CGaussianBlurDialog)
public:
    CGaussianBlurDialog(GAUSSIAN_BLUR_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange *pDX) override;
    void OnOK() override;
    float GetRadius() const { return m_radius; }

protected:
    void OnChangeRadius();
    void OnSpinStep(NMHDR *header, LRESULT *result);
    void OnHoldDown(NMHDR *, LRESULT *result);
    void OnHoldUp(NMHDR *, LRESULT *result);
    void ShowRadius();

    GAUSSIAN_BLUR_OP *m_blurOp;
    float m_radius = 1.0f;
    BOOL m_spinning = FALSE;
    CFloatEdit m_radiusEdit;
    CNotifySpinCtrl m_spin;
    BOOL m_ready = FALSE;
    DECLARE_MESSAGE_MAP()
};

class CDiffuseDialog : public CEffectDialogBase {
    DECLARE_DYNAMIC(CDiffuseDialog)
public:
    CDiffuseDialog(DIFFUSE_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange *pDX) override;
    void OnOK() override;
    int GetDistance() const { return m_distance; }
    int GetSize() const { return m_size; }
    int GetMode() const { return m_mode; }

protected:
    void OnMode(UINT nID);
    void OnChangeDistance();
    void OnChangeSize();
    // Reads an edit clamped into its range; false when the change stops
    // there (the edit rewrote its text, which arrives as a change of its
    // own, or the value sits unchanged at a bound).
    bool ReadClamped(CIntEdit &edit, int nMin, int nMax, int &value);
    void StoreWindow();

    DIFFUSE_OP *m_diffuseOp;
    int m_mode = 0;  // 0 normal, 1 if lighter, 2 if darker
    int m_distance = 0;
    int m_size = 1;
    CIntEdit m_distanceEdit;
    CIntEdit m_sizeEdit;
    CSpinButtonCtrl m_distanceSpin;
    CSpinButtonCtrl m_sizeSpin;
    BOOL m_ready = FALSE;
    DECLARE_MESSAGE_MAP()
};

class CPointillizeDialog : public CEffectDialogBase {
    DECLARE_DYNAMIC(CPointillizeDialog)
public:
    CPointillizeDialog(POINTILLIZE_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange *pDX) override;
    void OnOK() override;
    COLORREF GetPointBackground() const { return m_pointBackground; }

protected:
    void OnChangeDensity();
    void OnChangeVariance();
    void OnChangePointSize();
    void OnOverlap();
    void OnPickBackground();
    bool Settled();

    POINTILLIZE_OP *m_pointOp;
    int m_density = 1;
    int m_variance = 0;
    int m_pointSize = 2;
    int m_overlap = 0;
    COLORREF m_pointBackground = RGB(255, 255, 255);
    CIntEdit m_densityEdit;
    CIntEdit m_varianceEdit;
    CIntEdit m_pointSizeEdit;
    CSpinButtonCtrl m_densitySpin;
    CSpinButtonCtrl m_varianceSpin;
    CSpinButtonCtrl m_pointSizeSpin;
    CEffectColorWell m_pointSwatch;
    BOOL m_ready = FALSE;
    DECLARE_MESSAGE_MAP()
};

class CEraseDialog : public CEffectDialogBase {
    DECLARE_DYNAMIC(CEraseDialog)
public:
    CEraseDialog(ERASE_OP *op, CWnd *pParent, BOOL bApplyAllowed);
    BOOL OnInitDialog() override;
    void OnOK() override;
    void ParametersChanged() override;
    int GetMode() const { return m_mode; }

protected:
    void OnApplyErase();
    void OnModeButton(UINT nID);
    void SetMode(int mode);
    void PrepareInsideLens();

    ERASE_OP *m_eraseOp;
    BOOL m_lensesSelected = FALSE;
    int m_mode = 0;  // 0 back to the original picture, 1 inside the lens only
    BOOL m_modeChanged = FALSE;
    DECLARE_MESSAGE_MAP()
};
