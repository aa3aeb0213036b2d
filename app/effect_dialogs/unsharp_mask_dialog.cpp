// The Unsharp Mask dialog: the operation's three settings held to the
// dialog's ranges on opening, each edit's change written into the
// operation and rendered, the radius spin's tenths, and OK's range checks
// in the order the user reads the edits.
#include "app/effect_dialogs/unsharp_mask_dialog.h"

#include "effects/unsharp_mask.h"

#include <cstdint>
#include <cmath>

IMPLEMENT_DYNAMIC(CUnsharpMaskDialog, CEffectDialogBase)

namespace {

// The whole part of a stored setting held to a range; what is no number
// counts as the low end.
int usmWholeWithin(float value, int low, int high)
{
    if (!(value >= float(low)))
        return low;
    if (value >= float(high))
        return high;
    return int(std::trunc(value));
}

} // namespace

BEGIN_MESSAGE_MAP(CUnsharpMaskDialog, CEffectDialogBase)
    ON_EN_CHANGE(IDC_USM_SHARPNESS, OnChangeSharpness)
    ON_EN_CHANGE(IDC_USM_RADIUS, OnChangeRadius)
    ON_EN_CHANGE(IDC_USM_THRESHOLD, OnChangeThreshold)
    ON_NOTIFY(UDN_DELTAPOS, IDC_USM_RADIUS_SPIN, OnRadiusStep)
    ON_NOTIFY(WM_LBUTTONDOWN, IDC_USM_RADIUS_SPIN, OnRadiusHeld)
    ON_NOTIFY(WM_LBUTTONUP, IDC_USM_RADIUS_SPIN, OnRadiusReleased)
END_MESSAGE_MAP()

CUnsharpMaskDialog::CUnsharpMaskDialog(USM_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host)
    : CEffectDialogBase(op, IDD_UNSHARP_MASK, pParent, IDC_EFFECT_BEFORE, IDC_EFFECT_AFTER, bApplyAllowed, host,
                        nullptr),
      m_usmOp(op)
{
    GEOM_INTERP *interp = nullptr;
    float threshold = 0.0f, amount = 0.0f, radius = 0.0f;
    op->viewAttributes(&interp, &threshold, &amount, &radius);
    m_sharpness = usmWholeWithin(amount, MIN_SHARPNESS, MAX_SHARPNESS);
    m_radius = !(radius >= MIN_RADIUS) ? MIN_RADIUS : radius > MAX_RADIUS ? MAX_RADIUS : radius;
    m_threshold = usmWholeWithin(threshold, MIN_THRESHOLD, MAX_THRESHOLD);
    m_openingSharpness = m_sharpness;
    m_openingRadius = m_radius;
    m_openingThreshold = m_threshold;
    m_spinHeld = FALSE;
}

void CUnsharpMaskDialog::DoDataExchange(CDataExchange *pDX)
{
    CEffectDialogBase::DoDataExchange(pDX);
    DDX_Text(pDX, int(IDC_USM_SHARPNESS), m_sharpness);
    DDX_Text(pDX, int(IDC_USM_THRESHOLD), m_threshold);
    if (!pDX->m_bSaveAndValidate)
        ShowRadius();
}

void CUnsharpMaskDialog::ShowRadius()
{
    if (m_radiusEdit.IsWindow())
        m_radiusEdit.SetValue(m_radius, "%.1f", FALSE);
}

BOOL CUnsharpMaskDialog::OnInitDialog()
{
    if (!m_sharpnessEdit.SubclassItem(IDC_USM_SHARPNESS, this, MIN_SHARPNESS, MAX_SHARPNESS, FALSE, FALSE) ||
        !m_thresholdEdit.SubclassItem(IDC_USM_THRESHOLD, this, MIN_THRESHOLD, MAX_THRESHOLD, FALSE, FALSE) ||
        !m_radiusEdit.SubclassItem(IDC_USM_RADIUS, this, MIN_RADIUS, MAX_RADIUS, FALSE, 1))
        return FALSE;
    if (!CEffectDialogBase::OnInitDialog())
        return FALSE;
    m_initializing = TRUE;
    TieSpin(m_sharpnessSpin, IDC_USM_SHARPNESS_SPIN, m_sharpnessEdit, MIN_SHARPNESS, MAX_SHARPNESS, m_sharpness);
    // Tenths of a pixel; no buddy: the steps are handled here.
    if (m_radiusSpin.SubclassDlgItem(int(IDC_USM_RADIUS_SPIN), this)) {
        m_radiusSpin.m_nNotifyID = int32_t(IDC_USM_RADIUS_SPIN);
        m_radiusSpin.SetRange32(1, 2500);
        m_radiusSpin.SetPos(int(std::lround(m_radius * 10.0f)));
    }
    TieSpin(m_thresholdSpin, IDC_USM_THRESHOLD_SPIN, m_thresholdEdit, MIN_THRESHOLD, MAX_THRESHOLD, m_threshold);
    m_initializing = FALSE;
    m_openingOpacity = GetOpacity();
    m_modifiedAtOpening = m_modified;
    m_ready = TRUE;
    return TRUE;
}

void CUnsharpMaskDialog::StoreParameters()
{
    m_usmOp->setParams(float(m_threshold), float(m_sharpness), m_radius);
}

BOOL CUnsharpMaskDialog::OthersUnchanged() const
{
    return !m_modifiedAtOpening && !m_brushChosen && m_threshold == m_openingThreshold &&
           m_radius == m_openingRadius && GetOpacity() == m_openingOpacity && m_backgroundColor == m_savedBackground;
}

void CUnsharpMaskDialog::OnChangeSharpness()
{
    if (!m_ready)
        return;
    ReadIntEdit(m_sharpnessEdit, MIN_SHARPNESS, MAX_SHARPNESS, m_sharpness, nullptr);
    StoreParameters();
    if (!SetterSucceeded())
        return;
    MarkChanged(TRUE);
    // Back where the recorded lens stood, and nothing else touched: OK
    // has nothing to render again.
    if (IsRecorded() && m_sharpness == m_openingSharpness && OthersUnchanged())
        m_modified = FALSE;
}

void CUnsharpMaskDialog::OnChangeRadius()
{
    if (!m_ready)
        return;
    ReadFloatEdit(m_radiusEdit, MIN_RADIUS, MAX_RADIUS, m_radius, nullptr);
    StoreParameters();
    if (SetterSucceeded() && !m_spinHeld)
        MarkChanged(TRUE);
}

void CUnsharpMaskDialog::OnChangeThreshold()
{
    if (!m_ready)
        return;
    ReadIntEdit(m_thresholdEdit, MIN_THRESHOLD, MAX_THRESHOLD, m_threshold, nullptr);
    StoreParameters();
    if (SetterSucceeded())
        MarkChanged(TRUE);
}

void CUnsharpMaskDialog::OnRadiusStep(NMHDR *header, LRESULT *result)
{
    const auto *step = reinterpret_cast<NMUPDOWN *>(header);
    ReadFloatEdit(m_radiusEdit, MIN_RADIUS, MAX_RADIUS, m_radius, nullptr);
    // Tenths are counted whole so that steps do not drift (0.1 is no
    // binary fraction).
    const int32_t tenths = int32_t(std::lround(m_radius * 10.0f)) + int32_t(step->iDelta);
    const float radius = float(tenths) * 0.1f;
    m_radius = !(radius >= MIN_RADIUS) ? MIN_RADIUS : radius > MAX_RADIUS ? MAX_RADIUS : radius;
    m_radiusSpin.SetPos(int(std::lround(m_radius * 10.0f)));
    // Arrives as an edit change, rendered unless the arrow is held.
    ShowRadius();
    *result = 0;
}

void CUnsharpMaskDialog::OnRadiusHeld(NMHDR *, LRESULT *result)
{
    m_spinHeld = TRUE;
    *result = 0;
}

void CUnsharpMaskDialog::OnRadiusReleased(NMHDR *, LRESULT *result)
{
    m_spinHeld = FALSE;
    OnChangeRadius();
    *result = 0;
}

void CUnsharpMaskDialog::OnOK()
{
    m_okRefused = FALSE;
    int32_t value = 0;
    float radius = m_radius;
    if (m_sharpnessEdit.CheckRange(MIN_SHARPNESS, MAX_SHARPNESS, &value, TRUE, nullptr) ||
        m_thresholdEdit.CheckRange(MIN_THRESHOLD, MAX_THRESHOLD, &value, TRUE, nullptr) ||
        m_radiusEdit.CheckRange(MIN_RADIUS, MAX_RADIUS, &radius, 1, TRUE)) {
        m_okRefused = TRUE;
        return;
    }
    CEffectDialogBase::OnOK();
}
