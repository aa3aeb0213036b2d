// The effect dialogs with an angle wheel: Emboss (angle, depth,
// intensity, style) and Motion Blur (angle, offset, blend and direction).
// The angle shows as -179..180 and is stored as 0..359.  Motion Blur keeps
// its operation current at every step of a held spin button or wheel but
// renders the After preview only when it is released.
#pragma once

#include "app/controls/angle_dial.h"
#include "app/controls/notify_spin_ctrl.h"
#include "app/effect_dialogs/effect_dialog_base.h"

class EMBOSS_OP;
class MOTION_BLUR_OP;

enum : UINT {
    IDC_ANGLE_EDIT = 1005,
    IDC_ANGLE_SPIN = 1004,
    IDC_ANGLE_WHEEL = 1191,
    IDC_EMBOSS_DEPTH = 1010,
    IDC_EMBOSS_DEPTH_SPIN = 1009,
    IDC_EMBOSS_INTENSITY = 1029,
    IDC_EMBOSS_INTENSITY_SPIN = 1012,
    IDC_EMBOSS_COLOR = 1190,
    IDC_EMBOSS_GRAY = 1192,
    IDC_EMBOSS_NORMAL = 1193,
    IDC_MOTION_OFFSET = 1010,
    IDC_MOTION_OFFSET_SPIN = 1009,
    IDC_MOTION_UNIFORM = 1158,
    IDC_MOTION_DIRECTIONAL = 1159,
    IDC_MOTION_DECREASING = 1194,
    IDC_MOTION_NON_DIRECTIONAL = 1195,
    IDD_EMBOSS = 20495,
    IDD_MOTION_BLUR = 20496,
};

// The angle as shown (-179..180) from the stored one (0..359), and back.
int shownAngle(int stored);
int storedAngle(int shown);

class CEmbossDialog : public CEffectDialogBase {
    DECLARE_DYNAMIC(CEmbossDialog)
public:
    CEmbossDialog(EMBOSS_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange *pDX) override;
    void OnOK() override;
    int GetAngle() const { return m_angle; }

protected:
    void OnChangeAngle();
    void OnChangeDepth();
    void OnChangeIntensity();
    void OnStyle();
    void Store();

    EMBOSS_OP *m_embossOp;
    int m_angle = 0;
    int m_depth = 1;
    int m_intensity = 0;
    int m_style = 0;
    CIntEdit m_angleEdit;
    CIntEdit m_depthEdit;
    CIntEdit m_intensityEdit;
    CSpinButtonCtrl m_angleSpin;
    CSpinButtonCtrl m_depthSpin;
    CSpinButtonCtrl m_intensitySpin;
    CAngleDial m_wheel;
    BOOL m_ready = FALSE;
    DECLARE_MESSAGE_MAP()
};

class CMotionBlurDialog : public CEffectDialogBase {
    DECLARE_DYNAMIC(CMotionBlurDialog)
public:
    CMotionBlurDialog(MOTION_BLUR_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange *pDX) override;
    void OnOK() override;
    int GetAngle() const { return m_angle; }
    BOOL IsSpinning() const { return m_spinning; }

protected:
    void OnChangeAngle();
    void OnChangeOffset();
    void OnBlend();
    void OnDirection();
    void OnHoldDown(NMHDR *, LRESULT *result);
    void OnHoldUp(NMHDR *, LRESULT *result);
    void Store();

    MOTION_BLUR_OP *m_motionOp;
    int m_angle = 0;
    int m_offset = 1;
    BOOL m_uniform = FALSE;
    BOOL m_nonDirectional = FALSE;
    BOOL m_spinning = FALSE;
    CIntEdit m_angleEdit;
    CIntEdit m_offsetEdit;
    CNotifySpinCtrl m_angleSpin;
    CSpinButtonCtrl m_offsetSpin;
    CAngleDial m_wheel;
    BOOL m_ready = FALSE;
    DECLARE_MESSAGE_MAP()
};
