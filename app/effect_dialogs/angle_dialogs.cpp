/*
 * Drives the Emboss and Motion Blur dialogs over their operations. A constructor copies the
 * operation's settings into members, OnInitDialog ties the edits, spins and wheel to those members
 * and raises m_ready last, and from then on a change handler reads its control into a member and
 * calls Store, which hands the whole set to the operation. MarkChanged follows once the setter has
 * succeeded. The angle lives in m_angle as it is shown and is converted at the operation's edge,
 * on reading in the constructor and on writing in Store. OnOK checks the edits again and reaches
 * the base class when none of them objects.
 */
#include "app/effect_dialogs/angle_dialogs.h"

#include "app/docview/docview_host.h"
#include "effects/emboss.h"
#include "effects/motion_blur.h"
#include "foundation/error_slots.h"

IMPLEMENT_DYNAMIC(CEmbossDialog, CEffectDialogBase)
IMPLEMENT_DYNAMIC(CMotionBlurDialog, CEffectDialogBase)

BEGIN_MESSAGE_MAP(CEmbossDialog, CEffectDialogBase)
    ON_EN_CHANGE(IDC_ANGLE_EDIT, OnChangeAngle)
    ON_EN_CHANGE(IDC_EMBOSS_DEPTH, OnChangeDepth)
    ON_EN_CHANGE(IDC_EMBOSS_INTENSITY, OnChangeIntensity)
    ON_BN_CLICKED(IDC_EMBOSS_NORMAL, OnStyle)
    ON_BN_CLICKED(IDC_EMBOSS_GRAY, OnStyle)
    ON_BN_CLICKED(IDC_EMBOSS_COLOR, OnStyle)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CMotionBlurDialog, CEffectDialogBase)
    ON_EN_CHANGE(IDC_ANGLE_EDIT, OnChangeAngle)
    ON_EN_CHANGE(IDC_MOTION_OFFSET, OnChangeOffset)
    ON_BN_CLICKED(IDC_MOTION_UNIFORM, OnBlend)
    ON_BN_CLICKED(IDC_MOTION_DECREASING, OnBlend)
    ON_BN_CLICKED(IDC_MOTION_DIRECTIONAL, OnDirection)
    ON_BN_CLICKED(IDC_MOTION_NON_DIRECTIONAL, OnDirection)
    ON_NOTIFY(WM_LBUTTONDOWN, IDC_ANGLE_SPIN, OnHoldDown)
    ON_NOTIFY(WM_LBUTTONUP, IDC_ANGLE_SPIN, OnHoldUp)
    ON_NOTIFY(WM_LBUTTONDOWN, IDC_ANGLE_WHEEL, OnHoldDown)
    ON_NOTIFY(WM_LBUTTONUP, IDC_ANGLE_WHEEL, OnHoldUp)
END_MESSAGE_MAP()

int shownAngle(int stored) { return stored > 180 ? stored - 360 : stored; }

// -90 is stored as 270, and 270 shows as -90 again. The edit accepts both -180 and 180; both are
// stored as 180, which shows as 180.
int storedAngle(int shown) { return shown < 0 ? shown + 360 : shown; }

namespace {

void tieWheel(CAngleDial &wheel, CWnd *dialog, int angle)
{
    // Without its item the wheel is simply left out: the caller is told nothing and the dialog
    // goes on with the edit and the spin.
    if (!wheel.SubclassItem(dialog, IDC_ANGLE_WHEEL))
        return;
    wheel.m_editId = IDC_ANGLE_EDIT;
    wheel.SetAngle(float(angle));
}

} // namespace

CEmbossDialog::CEmbossDialog(EMBOSS_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host)
    : CEffectDialogBase(op, IDD_EMBOSS, pParent, IDC_EFFECT_BEFORE, IDC_EFFECT_AFTER, bApplyAllowed, host, nullptr),
      m_embossOp(op)
{
    // viewAttributes has an output for the interpolator, but the dialog makes no use of it.
    GEOM_INTERP *interp = nullptr;
    int32_t angle = 0, depth = 0, intensity = 0, style = 0;
    op->viewAttributes(&interp, &angle, &depth, &intensity, &style);
    m_angle = shownAngle(angle);
    m_depth = depth;
    m_intensity = intensity;
    m_style = style;
}

void CEmbossDialog::DoDataExchange(CDataExchange *pDX)
{
    CEffectDialogBase::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_ANGLE_EDIT, m_angle);
    DDX_Text(pDX, IDC_EMBOSS_DEPTH, m_depth);
    DDX_Text(pDX, IDC_EMBOSS_INTENSITY, m_intensity);
}

BOOL CEmbossDialog::OnInitDialog()
{
    if (!CEffectDialogBase::OnInitDialog())
        return FALSE;
    // The depth and intensity limits return in TieSpin, in the change handlers and in OnOK, so a
    // new range has to be entered in all of them.
    if (!m_angleEdit.SubclassItem(IDC_ANGLE_EDIT, this, -180, 180, TRUE, FALSE) ||
        !m_depthEdit.SubclassItem(IDC_EMBOSS_DEPTH, this, 1, 5, FALSE, FALSE) ||
        !m_intensityEdit.SubclassItem(IDC_EMBOSS_INTENSITY, this, 0, 1000, FALSE, FALSE))
        return FALSE;
    TieSpin(m_angleSpin, IDC_ANGLE_SPIN, m_angleEdit, -180, 180, m_angle);
    TieSpin(m_depthSpin, IDC_EMBOSS_DEPTH_SPIN, m_depthEdit, 1, 5, m_depth);
    TieSpin(m_intensitySpin, IDC_EMBOSS_INTENSITY_SPIN, m_intensityEdit, 0, 1000, m_intensity);
    tieWheel(m_wheel, this, m_angle);
    const int styleButton = m_style == 1 ? IDC_EMBOSS_GRAY : m_style == 2 ? IDC_EMBOSS_COLOR : IDC_EMBOSS_NORMAL;
    // The buttons are set one by one because the wheel's id, 1191, lies between Color (1190) and
    // Gray (1192): a range over the three would take in the wheel.
    for (int button : {IDC_EMBOSS_NORMAL, IDC_EMBOSS_GRAY, IDC_EMBOSS_COLOR})
        CheckDlgButton(button, button == styleButton ? BST_CHECKED : BST_UNCHECKED);
    // Raised last, since filling and tying the edits can send EN_CHANGE; a handler running earlier
    // would store a half-built state as if the user had typed it.
    m_ready = TRUE;
    return TRUE;
}

// Passes all four settings whichever one changed, so a handler has to update its member before
// calling this.
void CEmbossDialog::Store()
{
    m_embossOp->setEmbossParams(storedAngle(m_angle), m_depth, m_intensity, m_style);
    if (SetterSucceeded())
        MarkChanged(TRUE);
}

void CEmbossDialog::OnChangeAngle()
{
    if (!m_ready)
        return;
    ReadAngleEdit(m_angleEdit, m_angle, &m_wheel);
    Store();
}

void CEmbossDialog::OnChangeDepth()
{
    if (!m_ready)
        return;
    ReadIntEdit(m_depthEdit, 1, 5, m_depth, nullptr);
    Store();
}

void CEmbossDialog::OnChangeIntensity()
{
    if (!m_ready)
        return;
    ReadIntEdit(m_intensityEdit, 0, 1000, m_intensity, nullptr);
    Store();
}

void CEmbossDialog::OnStyle()
{
    m_style = IsDlgButtonChecked(IDC_EMBOSS_NORMAL) ? 0 : IsDlgButtonChecked(IDC_EMBOSS_GRAY) ? 1 : 2;
    Store();
}

void CEmbossDialog::OnOK()
{
    int angle = m_angle;
    // A nonzero answer means the text was refused: the dialog stays open, and the member and the
    // wheel take the angle the check left in the copy.
    if (m_angleEdit.IsWindow() && m_angleEdit.CheckAngle(&angle, TRUE)) {
        m_angle = angle;
        m_wheel.SetAngle(float(angle));
        return;
    }
    if (m_depthEdit.IsWindow() && m_depthEdit.CheckValue(1, 5, m_depth, TRUE, nullptr))
        return;
    if (m_intensityEdit.IsWindow() && m_intensityEdit.CheckValue(0, 1000, m_intensity, TRUE, nullptr))
        return;
    CEffectDialogBase::OnOK();
}

CMotionBlurDialog::CMotionBlurDialog(MOTION_BLUR_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host)
    : CEffectDialogBase(op, IDD_MOTION_BLUR, pParent, IDC_EFFECT_BEFORE, IDC_EFFECT_AFTER, bApplyAllowed, host,
                        nullptr),
      m_motionOp(op)
{
    GEOM_INTERP *interp = nullptr;
    int32_t distance = 0, angle = 0, blend = 0, centred = 0;
    op->viewAttributes(&interp, &distance, &angle, &blend, &centred);
    m_offset = distance;
    m_angle = shownAngle(angle);
    // Any nonzero value counts as set, and Store writes it back as 1.
    m_uniform = blend != 0 ? TRUE : FALSE;
    m_nonDirectional = centred != 0 ? TRUE : FALSE;
}

void CMotionBlurDialog::DoDataExchange(CDataExchange *pDX)
{
    CEffectDialogBase::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_ANGLE_EDIT, m_angle);
    DDX_Text(pDX, IDC_MOTION_OFFSET, m_offset);
}

BOOL CMotionBlurDialog::OnInitDialog()
{
    if (!CEffectDialogBase::OnInitDialog())
        return FALSE;
    if (!m_angleEdit.SubclassItem(IDC_ANGLE_EDIT, this, -180, 180, TRUE, FALSE) ||
        !m_offsetEdit.SubclassItem(IDC_MOTION_OFFSET, this, 1, 255, FALSE, FALSE))
        return FALSE;
    TieSpin(m_angleSpin, IDC_ANGLE_SPIN, m_angleEdit, -180, 180, m_angle);
    // The message map matches the hold notifications on IDC_ANGLE_SPIN, so the spin is given that
    // id to notify under.
    m_angleSpin.m_nNotifyID = IDC_ANGLE_SPIN;
    TieSpin(m_offsetSpin, IDC_MOTION_OFFSET_SPIN, m_offsetEdit, 1, 255, m_offset);
    tieWheel(m_wheel, this, m_angle);
    // The two groups' ids interleave: each button is set by itself.
    CheckDlgButton(IDC_MOTION_UNIFORM, m_uniform ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_MOTION_DECREASING, m_uniform ? BST_UNCHECKED : BST_CHECKED);
    CheckDlgButton(IDC_MOTION_NON_DIRECTIONAL, m_nonDirectional ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_MOTION_DIRECTIONAL, m_nonDirectional ? BST_UNCHECKED : BST_CHECKED);
    m_ready = TRUE;
    return TRUE;
}

// Does not call MarkChanged itself, unlike the Emboss one: the callers do, which lets
// OnChangeAngle hold it back.
void CMotionBlurDialog::Store()
{
    m_motionOp->setMotionParams(m_offset, storedAngle(m_angle), m_uniform ? 1 : 0, m_nonDirectional ? 1 : 0);
}

void CMotionBlurDialog::OnChangeOffset()
{
    if (!m_ready)
        return;
    ReadIntEdit(m_offsetEdit, 1, 255, m_offset, nullptr);
    Store();
    if (SetterSucceeded())
        MarkChanged(TRUE);
}

// While an arrow or the wheel is held the operation follows every step;
// the preview waits for the release.
void CMotionBlurDialog::OnChangeAngle()
{
    if (!m_ready)
        return;
    ReadAngleEdit(m_angleEdit, m_angle, &m_wheel);
    Store();
    // SetterSucceeded stands first so that it is asked at held steps too; with the operands
    // swapped it would be skipped while m_spinning is set.
    if (SetterSucceeded() && !m_spinning)
        MarkChanged(TRUE);
}

void CMotionBlurDialog::OnBlend()
{
    m_uniform = IsDlgButtonChecked(IDC_MOTION_UNIFORM) ? TRUE : FALSE;
    Store();
    if (SetterSucceeded())
        MarkChanged(TRUE);
}

void CMotionBlurDialog::OnDirection()
{
    m_nonDirectional = IsDlgButtonChecked(IDC_MOTION_DIRECTIONAL) ? FALSE : TRUE;
    Store();
    if (SetterSucceeded())
        MarkChanged(TRUE);
}

void CMotionBlurDialog::OnHoldDown(NMHDR *, LRESULT *result)
{
    m_spinning = TRUE;
    *result = 0;
}

void CMotionBlurDialog::OnHoldUp(NMHDR *, LRESULT *result)
{
    // Cleared before the call, because OnChangeAngle withholds MarkChanged while the flag is set.
    // The angle is read and stored once more, and this time the preview follows.
    m_spinning = FALSE;
    OnChangeAngle();
    *result = 0;
}

void CMotionBlurDialog::OnOK()
{
    int angle = m_angle;
    if (m_angleEdit.IsWindow() && m_angleEdit.CheckAngle(&angle, TRUE)) {
        m_angle = angle;
        m_wheel.SetAngle(float(angle));
        return;
    }
    if (m_offsetEdit.IsWindow() && m_offsetEdit.CheckValue(1, 255, m_offset, TRUE, nullptr))
        return;
    CEffectDialogBase::OnOK();
}
