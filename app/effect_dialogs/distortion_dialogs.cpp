/*
 * Runs the Ripple, Magnify and Twirl dialogs. Each constructor reads the operation's stored
 * settings into whole numbers, and OnInitDialog ties the edits, spins, dial and slider to them. A
 * changed edit is read back into its number, handed to the operation and, if no error is pending,
 * marked as a change, which redraws the previews through the base class. Edit handlers do nothing
 * until the dialog's ready flag is set at the end of OnInitDialog, because filling the edits
 * raises change messages too. OnOK checks the edits first and returns without closing when a check
 * reports a bad entry.
 */
#include "app/effect_dialogs/distortion_dialogs.h"

#include "app/afx/afx_dc.h"
#include "app/controls/pix_store_preview.h"
#include "effects/radial_distortions.h"
#include "effects/ripple_effect.h"
#include "effects/twirl_effect.h"

#include <algorithm>
#include <cmath>

IMPLEMENT_DYNAMIC(CRippleDialog, CEffectDialogBase)
IMPLEMENT_DYNAMIC(CMagnifyDialog, CEffectDialogBase)
IMPLEMENT_DYNAMIC(CTwirlDialog, CEffectDialogBase)
IMPLEMENT_DYNAMIC(CTwirlPreview, CWnd)

BEGIN_MESSAGE_MAP(CTwirlDialog, CEffectDialogBase)
    ON_EN_CHANGE(IDC_TWIRL_ANGLE, OnChangeAngle)
    ON_BN_CLICKED(IDC_TWIRL_RESET, OnReset)
END_MESSAGE_MAP()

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

// The highest amplitude and spacing; the constructor, edits, spins and OnOK must agree on it.
constexpr int rippleMost = 63;

// A stored float as a whole number in a range; what is not a number
// takes the low end.
int wholeIn(float value, int low, int high)
{
    // Written as a negated comparison because every comparison with a NaN is false, so a NaN lands
    // here as well.
    if (!(value >= float(low)))
        return low;
    // The limit is tested before the cast, since casting a float too large for an int is
    // undefined. The cast drops the fraction: 12.9 gives 12, while 63.5 with a high end of 63
    // gives 63.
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
    // The edit shows directions from -180 to 180, so a stored 270 becomes -90 and a stored 360
    // becomes 0. ParametersChanged turns them back.
    if (angle > 180)
        angle -= 360;
    m_angle = std::clamp(angle, -180, 180);
    // Any stored value other than 1 selects Repeat.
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
    // When an edit cannot be attached, m_rippleReady stays FALSE and the edit handlers stay idle.
    if (!m_angleEdit.SubclassItem(IDC_RIPPLE_ANGLE, this, -180, 180, TRUE, FALSE) ||
        !m_amplitudeEdit.SubclassItem(IDC_RIPPLE_AMPLITUDE, this, 0, rippleMost, FALSE, FALSE) ||
        !m_spacingEdit.SubclassItem(IDC_RIPPLE_SPACING, this, 0, rippleMost, FALSE, FALSE))
        return FALSE;
    // Unlike the edits, the dial may be missing without ending the setup; the handlers go on with
    // the edit alone.
    if (m_wheel.SubclassItem(this, IDC_ANGLE_WHEEL)) {
        m_wheel.m_editId = IDC_RIPPLE_ANGLE;
        m_wheel.SetAngle(float(m_angle));
    }
    TieSpin(m_angleSpin, IDC_RIPPLE_ANGLE_SPIN, m_angleEdit, -180, 180, m_angle);
    TieSpin(m_amplitudeSpin, IDC_RIPPLE_AMPLITUDE_SPIN, m_amplitudeEdit, 0, rippleMost, m_amplitude);
    TieSpin(m_spacingSpin, IDC_RIPPLE_SPACING_SPIN, m_spacingEdit, 0, rippleMost, m_spacing);
    CheckDlgButton(IDC_RIPPLE_WRAP, m_wrap == 1 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_RIPPLE_REPEAT, m_wrap == 1 ? BST_UNCHECKED : BST_CHECKED);
    // Set last, so that values written while the edits and spins are being tied do not reach the
    // operation as changes.
    m_rippleReady = TRUE;
    return TRUE;
}

// The operation takes a direction of 0 as 360.
void CRippleDialog::ParametersChanged()
{
    // With m_angle from -180 to 180 the operation gets 1 to 360: -90 goes out as 270, -180 as 180
    // and 0 as 360.
    const int angle = m_angle <= 0 ? m_angle + 360 : m_angle;
    m_rippleOp->setEffectParameters(float(m_amplitude), float(angle), float(m_spacing), m_wrap != 0 ? TRUE : FALSE);
}

void CRippleDialog::OnChangeAngle()
{
    if (!m_rippleReady)
        return;
    ReadAngleEdit(m_angleEdit, m_angle, &m_wheel);
    ParametersChanged();
    // During a dial drag the operation follows each step, but the preview redraw and the error
    // check wait until OnWheelUp calls this again.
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
    // Both radio buttons arrive here; reading Wrap alone is enough, as Repeat is its opposite.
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
    // The flag must be cleared before the call below, or OnChangeAngle would skip the redraw that
    // ends the drag.
    m_dialDragging = FALSE;
    OnChangeAngle();
    *result = 0;
}

void CRippleDialog::OnOK()
{
    // CheckAngle works on a copy, so m_angle and the dial take its number only when it reports a
    // bad entry and the dialog stays open.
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
    // The result is held within 2 to 16 at each keystroke: a reading of 1, on the way to 12,
    // becomes 2.
    ReadIntEdit(m_factorEdit, 2, 16, m_factor, nullptr);
    m_magnifyOp->setFactor(m_factor);
    if (SetterSucceeded())
        MarkChanged(TRUE);
}

void CMagnifyDialog::OnOK()
{
    if (m_factorEdit.IsWindow() && m_factorEdit.CheckValue(2, 16, m_factor, TRUE, nullptr)) {
        // The dialog stays open here, so the operation is given m_factor again to keep the two in
        // step.
        m_magnifyOp->setFactor(m_factor);
        return;
    }
    CEffectDialogBase::OnOK();
}

// ---- Twirl

namespace {

// The largest twirl in either direction, shared by the stored angle, edit, spin, slider and OnOK
// check.
constexpr int twirlMost = 1000;

} // namespace

BOOL CTwirlPreview::Create(CWnd *pParent, const CRect &square)
{
    return CWnd::Create(nullptr, "", WS_CHILD | WS_VISIBLE, square, pParent, 0xFFFF);
}

void CTwirlPreview::SetLines(const std::vector<CPoint> &points)
{
    m_points = points;
    // Points may be set before the window exists; they are then only stored until it paints.
    if (IsWindow())
        Invalidate();
}

void CTwirlPreview::OnPaintDC(CDC *pDC)
{
    CRect client;
    GetClientRect(&client);
    pDC->FillSolidRect(client, RGB(240, 240, 240));
    // Both lines have the same number of points: 200 points make one line of 0 to 99 and another
    // of 100 to 199. An empty list draws nothing.
    const size_t half = m_points.size() / 2;
    for (size_t line = 0; line < 2; ++line) {
        const size_t first = line * half, last = line == 0 ? half : m_points.size();
        for (size_t i = first; i < last; ++i) {
            // Each line starts with a move, otherwise the end of the first would be joined to the
            // start of the second.
            if (i == first)
                pDC->MoveTo(m_points[i].x, m_points[i].y);
            else
                pDC->LineTo(m_points[i].x, m_points[i].y);
        }
    }
}

CTwirlDialog::CTwirlDialog(TWIRL_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host)
    : CEffectDialogBase(op, IDD_TWIRL, pParent, IDC_EFFECT_BEFORE, IDC_EFFECT_AFTER, bApplyAllowed, host, nullptr),
      m_twirlOp(op)
{
    GEOM_INTERP *interp = nullptr;
    float degrees = 0.0f;
    // The centre is kept as read and has no control here; only the angle is rounded to a whole
    // number.
    op->viewParameters(&interp, &m_centerX, &m_centerY, &degrees);
    m_angle = wholeIn(degrees, -twirlMost, twirlMost);
}

void CTwirlDialog::DoDataExchange(CDataExchange *pDX)
{
    CEffectDialogBase::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_TWIRL_ANGLE, m_angle);
}

BOOL CTwirlDialog::OnInitDialog()
{
    if (!CEffectDialogBase::OnInitDialog())
        return FALSE;
    if (!m_angleEdit.SubclassItem(IDC_TWIRL_ANGLE, this, -twirlMost, twirlMost, TRUE, FALSE))
        return FALSE;
    TieSpin(m_angleSpin, IDC_TWIRL_ANGLE_SPIN, m_angleEdit, -twirlMost, twirlMost, m_angle);
    CRect place;
    DWORD style = 0;
    if (AfxTakeItemPlace(this, IDC_TWIRL_DRAWING, &place, &style)) {
        // Square, as wide as the item; the line buffer follows the side,
        // however wide the item is laid out.
        place.bottom = place.top + place.Width();
        // Must be set before ComputeLines, which sizes its points by it and does nothing while it
        // is 0.
        m_side = place.Width();
        m_drawing.Create(this, place);
        // The slider's strip starts 2 pixels below the square and is 10 pixels high.
        const CRect strip{place.left, place.bottom + 2, place.right, place.bottom + 12};
        if (GetDlgItem(IDC_TWIRL_SLIDER) != nullptr &&
            m_slider.CreateFromItem(IDC_TWIRL_SLIDER, this, twirlMost, -twirlMost, m_angle, 0, TRUE, TRUE, &strip))
            m_slider.SetBuddyEdit(IDC_TWIRL_ANGLE, m_angle);
    }
    ComputeLines();
    m_twirlReady = TRUE;
    return TRUE;
}

void CTwirlDialog::ComputeLines()
{
    if (m_side <= 0)
        return;
    // The angle and the square are set before any mapPoint call, so the points follow the current
    // angle at the drawing's size.
    m_twirlOp->setAngle(float(m_angle));
    m_twirlOp->setPreviewArea(0, 0, m_side, m_side, m_centerX, m_centerY);
    // One point per pixel of the side for each line. With a side of 100, i = 10 maps (10, 50) into
    // entry 10 and (50, 10) into entry 110, the halves SetLines expects.
    std::vector<CPoint> points(size_t(m_side) * 2);
    const int middle = m_side / 2;
    for (int i = 0; i < m_side; ++i) {
        int32_t x = 0, y = 0;
        m_twirlOp->mapPoint(i, middle, &x, &y);
        points[size_t(i)] = CPoint{x, y};
        m_twirlOp->mapPoint(middle, i, &x, &y);
        points[size_t(m_side + i)] = CPoint{x, y};
    }
    m_drawing.SetLines(points);
}

void CTwirlDialog::ParametersChanged()
{
    // OnChangeAngle and OnReset call this after ComputeLines, so the centre and angle are the last
    // settings the operation receives.
    m_twirlOp->setCentre(m_centerX, m_centerY);
    m_twirlOp->setAngle(float(m_angle));
}

void CTwirlDialog::OnChangeAngle()
{
    if (!m_twirlReady)
        return;
    ReadIntEdit(m_angleEdit, -twirlMost, twirlMost, m_angle, nullptr);
    ComputeLines();
    ParametersChanged();
    // The slider exists only if the drawing's item gave up its place and the slider's own item was
    // found.
    if (m_slider.IsWindow())
        m_slider.SetPos(m_angle);
    if (SetterSucceeded())
        MarkChanged(TRUE);
}

void CTwirlDialog::OnReset()
{
    // Setting the text raises a change message; with the flag down OnChangeAngle ignores it, and
    // the update is done once below.
    m_twirlReady = FALSE;
    m_angle = 0;
    SetDlgItemText(IDC_TWIRL_ANGLE, "0");
    m_twirlReady = TRUE;
    ComputeLines();
    ParametersChanged();
    if (m_slider.IsWindow())
        m_slider.SetPos(0);
    MarkChanged(TRUE);
}

void CTwirlDialog::OnOK()
{
    if (m_angleEdit.IsWindow() && m_angleEdit.CheckValue(-twirlMost, twirlMost, m_angle, TRUE, nullptr))
        return;
    CEffectDialogBase::OnOK();
}
