// The Drop Shadow Preview: the wheel and the two spinning edits kept in
// step, a guard around each edit's own rewrite.
#include "app/lens_dialogs/drop_shadow_dialog.h"

#include <algorithm>

// Each number lives in an edit, in a member and in the wheel, and the code keeps the three equal.
// Typing runs from the edit's change notification to the wheel; a drag runs from the wheel's
// message to the spin, whose edit then notifies the same change handler. Both handlers share
// m_bAllowChange, which shuts them out during setup and during their own rewrites. OnOK checks
// both edits before the base class may close the dialog.
IMPLEMENT_DYNAMIC(CDropShadowDialog, CDialog)

namespace {

constexpr int32_t SHADOW_DISTANCE_MAX = CDropShadowWheel::MAX_DISTANCE;
constexpr int32_t SHADOW_ANGLE_MIN = -180;
constexpr int32_t SHADOW_ANGLE_MAX = 180;

} // namespace

BEGIN_MESSAGE_MAP(CDropShadowDialog, CDialog)
    ON_EN_CHANGE(IDC_PREVIEW_ANGLE, OnChangeAngle)
    ON_EN_CHANGE(IDC_PREVIEW_DISTANCE, OnChangeDistance)
    ON_MESSAGE(WM_SHADOW_WHEEL_ANGLE, OnWheelAngle)
    ON_MESSAGE(WM_SHADOW_WHEEL_DISTANCE, OnWheelDistance)
END_MESSAGE_MAP()

CDropShadowDialog::CDropShadowDialog(CWnd *pParent) : CDialog(IDD_DROP_SHADOW_PREVIEW, pParent) {}

void CDropShadowDialog::DoDataExchange(CDataExchange *pDX)
{
    CDialog::DoDataExchange(pDX);
    int distance = int(m_nDistance);
    DDX_Text(pDX, int(IDC_PREVIEW_DISTANCE), distance);
    DDV_MinMaxInt(pDX, distance, 0, SHADOW_DISTANCE_MAX);
    // The exchange goes through a signed local because the member is unsigned: without the floor
    // at 0, a -1 would become 4294967295.
    m_nDistance = uint32_t(std::max(distance, 0));
    DDX_Text(pDX, int(IDC_PREVIEW_ANGLE), m_nAngle);
    DDV_MinMaxInt(pDX, m_nAngle, SHADOW_ANGLE_MIN, SHADOW_ANGLE_MAX);
}

BOOL CDropShadowDialog::OnInitDialog()
{
    // Filling the edits and placing the spins sends change notifications, so the handlers stay
    // shut until the edits, wheel and spins are all set up.
    m_bAllowChange = FALSE;
    // The members take the wheel's values before the base class call, because that call runs
    // DoDataExchange, which writes them into the edits.
    m_nAngle = m_wheel.m_nAngle;
    m_nDistance = uint32_t(std::clamp(m_wheel.m_nDistance, 0, SHADOW_DISTANCE_MAX));
    CDialog::OnInitDialog();
    if (!m_distanceEdit.SubclassItem(IDC_PREVIEW_DISTANCE, this, 0, SHADOW_DISTANCE_MAX, FALSE, FALSE) ||
        !m_angleEdit.SubclassItem(IDC_PREVIEW_ANGLE, this, SHADOW_ANGLE_MIN, SHADOW_ANGLE_MAX, TRUE, FALSE))
        return FALSE;
    if (!m_wheel.SubclassItem(this, IDC_PREVIEW_WHEEL))
        return FALSE;
    m_wheel.Init(m_wheel.m_nAngle, m_wheel.m_nDistance, m_pShadowBrush);
    m_pDistanceSpin = static_cast<CSpinButtonCtrl *>(GetDlgItem(int(IDC_PREVIEW_DISTANCE_SPIN)));
    m_pAngleSpin = static_cast<CSpinButtonCtrl *>(GetDlgItem(int(IDC_PREVIEW_ANGLE_SPIN)));
    if (m_pDistanceSpin == nullptr || m_pAngleSpin == nullptr)
        return FALSE;
    m_pDistanceSpin->SetRange32(0, SHADOW_DISTANCE_MAX);
    m_pDistanceSpin->SetPos(m_wheel.GetDistance());
    m_pAngleSpin->SetRange32(SHADOW_ANGLE_MIN, SHADOW_ANGLE_MAX);
    m_pAngleSpin->SetPos(m_wheel.GetAngle());
    m_bAllowChange = TRUE;
    return TRUE;
}

void CDropShadowDialog::OnChangeAngle()
{
    if (!m_bAllowChange || !m_angleEdit.IsWindow())
        return;
    m_bAllowChange = FALSE;
    m_angleEdit.GetCheckedValue(SHADOW_ANGLE_MIN, SHADOW_ANGLE_MAX, &m_nAngle, TRUE, nullptr);
    if (m_wheel.IsWindow())
        m_wheel.SetAngle(m_nAngle);
    m_bAllowChange = TRUE;
}

void CDropShadowDialog::OnChangeDistance()
{
    if (!m_bAllowChange || !m_distanceEdit.IsWindow())
        return;
    m_bAllowChange = FALSE;
    int32_t distance = int32_t(m_nDistance);
    // Unlike the angle, the distance is clamped, so a typed 300 reaches the wheel as 250.
    m_distanceEdit.GetClampedValue(0, SHADOW_DISTANCE_MAX, distance, TRUE, nullptr);
    m_nDistance = uint32_t(distance);
    if (m_wheel.IsWindow())
        m_wheel.SetDistance(distance);
    m_bAllowChange = TRUE;
}

LRESULT CDropShadowDialog::OnWheelAngle(WPARAM wParam, LPARAM)
{
    // The spin writes its edit, whose handler finds the wheel already there.
    if (m_pAngleSpin != nullptr)
        m_pAngleSpin->SetPos(int(intptr_t(wParam)));
    return 0;
}

LRESULT CDropShadowDialog::OnWheelDistance(WPARAM wParam, LPARAM)
{
    if (m_pDistanceSpin != nullptr)
        m_pDistanceSpin->SetPos(int(intptr_t(wParam)));
    return 0;
}

void CDropShadowDialog::OnOK()
{
    int32_t value = 0;
    // A nonzero result from either check leaves the dialog open; the angle is checked only once
    // the distance has passed.
    if (m_distanceEdit.CheckValue(0, SHADOW_DISTANCE_MAX, value, TRUE, nullptr) ||
        m_angleEdit.CheckRange(SHADOW_ANGLE_MIN, SHADOW_ANGLE_MAX, &value, TRUE, nullptr))
        return;
    CDialog::OnOK();
}
