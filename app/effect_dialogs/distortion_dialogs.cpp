#include "app/effect_dialogs/distortion_dialogs.h"

#include "effects/radial_distortions.h"
#include "effects/ripple_effect.h"

#include <algorithm>
#include <cmath>

IMPLEMENT_DYNAMIC(CRippleDialog, CEffectDialogBase)
IMPLEMENT_DYNAMIC(CMagnifyDialog, CEffectDialogBase)

BEGIN_MESSAGE_MAP(CRippleDialog, CEffectDialogBase)
    ON_EN_CHANGE(IDC_RIPPLE_ANGLE, OnChangeAngle)
    ON_EN_CHANGE(IDC_RIPPLE_AMPLITUDE, OnChangeAmplitude)
    ON_EN_CHANGE(IDC_RIPPLE_SPACING, OnChangeSpacing)
    ON_BN_CLICKED(IDC_RIPPLE_WRAP, OnWrap)
    ON_BN_CLICKED(IDC_RIPPLE_REPEAT, OnWrap)
    ON_NOTIFY(WM_LBUTTONDOWN, IDC_ANGLE_WHEEL, OnWheelDown)
    ON_NOTIFY(WM_LBUTTONUP, IDC_ANGLE_WHEEL, OnWheelUp)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CMagnifyDialog, CEffectDialogBase)
    ON_EN_CHANGE(IDC_MAGNIFY_FACTOR, OnChangeFactor)
END_MESSAGE_MAP()

namespace {

constexpr int rippleMost = 63;

// A stored float as a whole number in a range; what is not a number
// takes the low end.
int wholeIn(float value, int low, int high)
{
    if (!(value >= float(low)))
        return low;
    return value > float(high) ? high : int(value);
}

} // namespace

// ---- Ripple

CRippleDialog::CRippleDialog(RIPPLE_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host)
    : CEffectDialogBase(op, IDD_RIPPLE, pParent, IDC_EFFECT_BEFORE, IDC_EFFECT_AFTER, bApplyAllowed, host, nullptr),
      m_rippleOp(op)
{
    GEOM_INTERP *interp = nullptr;
    RIPPLE_PARAMS params;
    op->viewEffectParameters(&interp, &params);
    m_amplitude = wholeIn(params.amplitude, 0, rippleMost);
    m_spacing = wholeIn(params.spacing, 0, rippleMost);
    int angle = wholeIn(params.angle, -360, 360);
    if (angle > 180)
        angle -= 360;
    m_angle = std::clamp(angle, -180, 180);
    m_wrap = params.wrap == 1 ? 1 : 0;
}

void CRippleDialog::DoDataExchange(CDataExchange *pDX)
{
    CEffectDialogBase::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_RIPPLE_ANGLE, m_angle);
    DDX_Text(pDX, IDC_RIPPLE_AMPLITUDE, m_amplitude);
    DDX_Text(pDX, IDC_RIPPLE_SPACING, m_spacing);
}

BOOL CRippleDialog::OnInitDialog()
{
    if (!CEffectDialogBase::OnInitDialog())
        return FALSE;
    if (!m_angleEdit.SubclassItem(IDC_RIPPLE_ANGLE, this, -180, 180, TRUE, FALSE) ||
        !m_amplitudeEdit.SubclassItem(IDC_RIPPLE_AMPLITUDE, this, 0, rippleMost, FALSE, FALSE) ||
        !m_spacingEdit.SubclassItem(IDC_RIPPLE_SPACING, this, 0, rippleMost, FALSE, FALSE))
        return FALSE;
    if (m_wheel.SubclassItem(this, IDC_ANGLE_WHEEL)) {
        m_wheel.m_editId = IDC_RIPPLE_ANGLE;
        m_wheel.SetAngle(float(m_angle));
    }
    TieSpin(m_angleSpin, IDC_RIPPLE_ANGLE_SPIN, m_angleEdit, -180, 180, m_angle);
    TieSpin(m_amplitudeSpin, IDC_RIPPLE_AMPLITUDE_SPIN, m_amplitudeEdit, 0, rippleMost, m_amplitude);
    TieSpin(m_spacingSpin, IDC_RIPPLE_SPACING_SPIN, m_spacingEdit, 0, rippleMost, m_spacing);
    CheckDlgButton(IDC_RIPPLE_WRAP, m_wrap == 1 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_RIPPLE_REPEAT, m_wrap == 1 ? BST_UNCHECKED : BST_CHECKED);
    m_rippleReady = TRUE;
    return TRUE;
}

// The operation takes a direction of 0 as 360.
void CRippleDialog::ParametersChanged()
{
    const int angle = m_angle <= 0 ? m_angle + 360 : m_angle;
    m_rippleOp->setEffectParameters(float(m_amplitude), float(angle), float(m_spacing), m_wrap != 0 ? TRUE : FALSE);
}

void CRippleDialog::OnChangeAngle()
{
    if (!m_rippleReady)
        return;
    ReadAngleEdit(m_angleEdit, m_angle, &m_wheel);
    ParametersChanged();
    if (!m_dialDragging && SetterSucceeded())
        MarkChanged(TRUE);
}

void CRippleDialog::OnChangeAmplitude()
{
    if (!m_rippleReady)
        return;
    ReadIntEdit(m_amplitudeEdit, 0, rippleMost, m_amplitude, nullptr);
    ParametersChanged();
    if (SetterSucceeded())
        MarkChanged(TRUE);
}

void CRippleDialog::OnChangeSpacing()
{
    if (!m_rippleReady)
        return;
    ReadIntEdit(m_spacingEdit, 0, rippleMost, m_spacing, nullptr);
    ParametersChanged();
    if (SetterSucceeded())
        MarkChanged(TRUE);
}

void CRippleDialog::OnWrap()
{
    m_wrap = IsDlgButtonChecked(IDC_RIPPLE_WRAP) ? 1 : 0;
    ParametersChanged();
    if (SetterSucceeded())
        MarkChanged(TRUE);
}

void CRippleDialog::OnWheelDown(NMHDR *, LRESULT *result)
{
    m_dialDragging = TRUE;
    *result = 0;
}

void CRippleDialog::OnWheelUp(NMHDR *, LRESULT *result)
{
    m_dialDragging = FALSE;
    OnChangeAngle();
    *result = 0;
}

void CRippleDialog::OnOK()
{
    int angle = m_angle;
    if (m_angleEdit.IsWindow() && m_angleEdit.CheckAngle(&angle, TRUE)) {
        m_angle = angle;
        m_wheel.SetAngle(float(angle));
        return;
    }
    if (m_amplitudeEdit.IsWindow() && m_amplitudeEdit.CheckValue(0, rippleMost, m_amplitude, TRUE, nullptr))
        return;
    if (m_spacingEdit.IsWindow() && m_spacingEdit.CheckValue(0, rippleMost, m_spacing, TRUE, nullptr))
        return;
    CEffectDialogBase::OnOK();
}

// ---- Magnify

CMagnifyDialog::CMagnifyDialog(MAGNIFY_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host)
    : CEffectDialogBase(op, IDD_MAGNIFY, pParent, IDC_EFFECT_BEFORE, IDC_EFFECT_AFTER, bApplyAllowed, host, nullptr),
      m_magnifyOp(op), m_factor(std::clamp(int(op->viewFactor()), 2, 16))
{
}

void CMagnifyDialog::DoDataExchange(CDataExchange *pDX)
{
    CEffectDialogBase::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_MAGNIFY_FACTOR, m_factor);
}

BOOL CMagnifyDialog::OnInitDialog()
{
    if (!CEffectDialogBase::OnInitDialog())
        return FALSE;
    if (!m_factorEdit.SubclassItem(IDC_MAGNIFY_FACTOR, this, 2, 16, FALSE, FALSE))
        return FALSE;
    TieSpin(m_factorSpin, IDC_MAGNIFY_FACTOR_SPIN, m_factorEdit, 2, 16, m_factor);
    m_magnifyReady = TRUE;
    return TRUE;
}

void CMagnifyDialog::OnChangeFactor()
{
    if (!m_magnifyReady)
        return;
    ReadIntEdit(m_factorEdit, 2, 16, m_factor, nullptr);
    m_magnifyOp->setFactor(m_factor);
    if (SetterSucceeded())
        MarkChanged(TRUE);
}

void CMagnifyDialog::OnOK()
{
    if (m_factorEdit.IsWindow() && m_factorEdit.CheckValue(2, 16, m_factor, TRUE, nullptr)) {
        m_magnifyOp->setFactor(m_factor);
        return;
    }
    CEffectDialogBase::OnOK();
}
