/*
 * Runs the modal dialogs that edit an effect's flip or rotation angle, scale factors or shift,
 * with a draggable centre point for all but the shift. Each opens by reading its operation's
 * effect into member fields, clamping them and filling the controls, and a ready flag holds the
 * change handlers back until that is done. After that an edit, spin, wheel or slider change goes
 * through an edit into a field, ParametersChanged writes the fields into the effect or operation,
 * and MarkChanged follows. During drags MarkChanged waits for the release. OnOK checks the edits'
 * ranges from the most derived class down before the base closes the dialog.
 */
#include "app/effect_dialogs/geometric_dialogs.h"

#include "app/afx/afx_mouse.h"
#include "app/controls/control_drawing.h"
#include "app/controls/picture_drawing.h"
#include "app/controls/pix_store_preview.h"
#include "app/controls/slider_bar.h"
#include "app/docview/docview_host.h"
#include "app/docview/tessaly_view.h"

#include "editor/session.h"
#include "effects/special_transform.h"
#include "effects/ty_utilities.h"
#include "foundation/bbox.h"
#include "foundation/float_bbox.h"
#include "geometry/cross_hair.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/rband_layer.h"
#include "pixels/color.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <tuple>
#include <utility>

IMPLEMENT_DYNAMIC(CCenterHandleIcon, CWnd)
IMPLEMENT_DYNAMIC(CTransformEffectDialog, CEffectDialogBase)
IMPLEMENT_DYNAMIC(CAngleTransformDialog, CTransformEffectDialog)
IMPLEMENT_DYNAMIC(CFlipDialog, CAngleTransformDialog)
IMPLEMENT_DYNAMIC(CRotateDialog, CAngleTransformDialog)
IMPLEMENT_DYNAMIC(CScaleDialog, CTransformEffectDialog)
IMPLEMENT_DYNAMIC(CShiftDialog, CEffectDialogBase)

BEGIN_MESSAGE_MAP(CCenterHandleIcon, CWnd)
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CTransformEffectDialog, CEffectDialogBase)
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_EN_CHANGE(IDC_TRANSFORM_CENTER_X, OnChangeCenterX)
    ON_EN_CHANGE(IDC_TRANSFORM_CENTER_Y, OnChangeCenterY)
    ON_NOTIFY(UDN_DELTAPOS, IDC_TRANSFORM_CENTER_X_SPIN, OnCenterXSpin)
    ON_NOTIFY(UDN_DELTAPOS, IDC_TRANSFORM_CENTER_Y_SPIN, OnCenterYSpin)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CAngleTransformDialog, CTransformEffectDialog)
    ON_EN_CHANGE(IDC_TRANSFORM_ANGLE, OnChangeAngle)
    ON_NOTIFY(WM_LBUTTONDOWN, IDC_ANGLE_WHEEL, OnWheelDown)
    ON_NOTIFY(WM_LBUTTONUP, IDC_ANGLE_WHEEL, OnWheelUp)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CScaleDialog, CTransformEffectDialog)
    ON_EN_CHANGE(IDC_SCALE_X, OnChangeFactorX)
    ON_EN_CHANGE(IDC_SCALE_Y, OnChangeFactorY)
    ON_BN_CLICKED(IDC_SCALE_CONSTRAIN, OnConstrain)
    ON_BN_CLICKED(IDC_SCALE_ENLARGE, OnDirection)
    ON_BN_CLICKED(IDC_SCALE_REDUCE, OnDirection)
    ON_NOTIFY(UDN_DELTAPOS, IDC_SCALE_X_SPIN, OnFactorXSpin)
    ON_NOTIFY(UDN_DELTAPOS, IDC_SCALE_Y_SPIN, OnFactorYSpin)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CShiftDialog, CEffectDialogBase)
    ON_EN_CHANGE(IDC_SHIFT_X, OnChangeShiftX)
    ON_EN_CHANGE(IDC_SHIFT_Y, OnChangeShiftY)
    ON_NOTIFY(UDN_DELTAPOS, IDC_SHIFT_X_SPIN, OnShiftXSpin)
    ON_NOTIFY(UDN_DELTAPOS, IDC_SHIFT_Y_SPIN, OnShiftYSpin)
    ON_BN_CLICKED(IDC_SHIFT_X_SLIDER, OnSliderReleased)
    ON_BN_CLICKED(IDC_SHIFT_Y_SLIDER, OnSliderReleased)
END_MESSAGE_MAP()

namespace {

// Bounds both centre coordinates, in picture pixels, whether typed, stepped or dragged. The spin
// ranges in OnInitDialog repeat it as whole numbers, so the two have to change together.
constexpr float centerLimit = 1000.0f;
// Over the handle icon, and while its drag carries the centre.
constexpr UINT centerIconCursor = 261, centerDragCursor = 291;
constexpr double degreesPerRadian = 180.0 / 3.14159265358979323846;

// Limits a value to low..high. The first test is written as a negation so that a NaN, which fails
// every comparison, comes out as low instead of passing through.
float clampTo(float value, float low, float high)
{
    return !(value >= low) ? low : value > high ? high : value;
}

} // namespace

// Steps a decimal edit by the spin's delta: 2.50 with a delta of 1 becomes 3.50, so typed decimals
// survive. It writes the edit alone. The member field and the effect are left to the edit's change
// handler.
void stepFloatEdit(CFloatEdit &edit, NMHDR *header, float fMin, float fMax, const char *format)
{
    if (!edit.IsWindow())
        return;
    // UDN_DELTAPOS is sent with an NMUPDOWN whose first member is the NMHDR, which is what makes
    // this cast valid.
    const auto *updown = reinterpret_cast<NMUPDOWN *>(header);
    edit.SetValue(clampTo(edit.GetValue() + float(updown->iDelta), fMin, fMax), format, FALSE);
}

// Turns stored radians into the whole degrees an edit shows. The conversion to int cuts toward
// zero, so the value is first pushed 0.001 away from zero: 44.9999, left by float rounding, gives
// 45 and not 44, while 44.5 still gives 44.
int shownDegrees(float radians)
{
    const double degrees = double(radians) * degreesPerRadian;
    return int(degrees < 0.0 ? degrees - 0.001 : degrees + 0.001);
}

// Picture pixels per view pixel at a zoom level. Level 0 gives 1, positive levels magnify (1 gives
// 1/2, 3 gives 1/4) and negative levels shrink (-1 gives 2, -3 gives 4). The sums are done in 64
// bits because negating or incrementing the extreme 32-bit levels would overflow.
float zoomFactorOf(int32_t level)
{
    return level < 0 ? float(1 - int64_t(level)) : 1.0f / float(int64_t(level) + 1);
}

// ---- the handle icon

WND_PEER *CCenterHandleIcon::CreatePeer(CWnd *pParent) { return AfxCreateMousePeer(this, pParent); }

// The rectangle is in the owner's client coordinates. It is kept because painting takes its size
// from it and Forward its offset, and both fields are set before the window exists so that
// messages sent during creation find them.
BOOL CCenterHandleIcon::Create(CTransformEffectDialog *pOwner, const CRect &rect)
{
    m_owner = pOwner;
    m_place = rect;
    return CWnd::Create(nullptr, "", WS_CHILD | WS_VISIBLE, rect, pOwner, IDC_TRANSFORM_HANDLE_ICON);
}

// A cross-hair in a sunken square.
void CCenterHandleIcon::OnPaintDC(CDC *pDC)
{
    const CRect all{0, 0, m_place.Width(), m_place.Height()};
    pDC->FillSolidRect(all, control_drawing::BUTTON_FACE);
    picture_drawing::drawSunkenEdge(pDC, all);
    // Leaves about 4 pixels between the cross and the edge, but never makes an arm shorter than 2.
    // In a 20 by 20 square the centre is 10 and the arm 6, so each bar covers pixels 4 to 16, and
    // the extra 1 in the rectangles keeps it symmetrical.
    const int cx = all.Width() / 2, cy = all.Height() / 2, arm = std::max(2, std::min(cx, cy) - 4);
    pDC->FillSolidRect({cx - arm, cy, cx + arm + 1, cy + 1}, RGB(0, 0, 0));
    pDC->FillSolidRect({cx, cy - arm, cx + 1, cy + arm + 1}, RGB(0, 0, 0));
}

// Passes the icon's mouse messages to the dialog, which holds all the drag logic, after moving the
// point from the icon's client coordinates to the dialog's.
void CCenterHandleIcon::Forward(UINT message, UINT nFlags, CPoint point)
{
    if (m_owner == nullptr)
        return;
    const int x = point.x + m_place.left, y = point.y + m_place.top;
    // Each coordinate is cut to 16 bits before packing, so a negative x, such as -1 becoming
    // 0xFFFF, cannot spill into the half that carries y.
    m_owner->SendMessage(message, WPARAM(nFlags), LPARAM(uint32_t(uint16_t(x)) | (uint32_t(uint16_t(y)) << 16)));
}

// ---- the centre point

CTransformEffectDialog::CTransformEffectDialog(BRED_OP *op, AFFINE_EFFECT *effect, UINT nIDTemplate, CWnd *pParent,
                                               BOOL bApplyAllowed, BRED_OP *host)
    : CEffectDialogBase(op, nIDTemplate, pParent, IDC_EFFECT_BEFORE, IDC_EFFECT_AFTER, bApplyAllowed, host, nullptr),
      m_affine(effect)
{
    // The effect keeps its centre relative to a box, so it is asked for the point within the
    // current CenterBox. Without an effect the centre fields keep their initial values.
    if (m_affine != nullptr) {
        FLOAT_POINT centre;
        m_affine->viewCentreIn(CenterBox(), &centre);
        m_centerX = clampTo(centre.x, -centerLimit, centerLimit);
        m_centerY = clampTo(centre.y, -centerLimit, centerLimit);
    }
}

CTransformEffectDialog::~CTransformEffectDialog() { RemoveHandle(); }

// Called both after DoModal and from the destructor. The pointer is cleared, so the second call
// does nothing. The layer has to give up the shape before it is deleted, or it would be left with
// a dangling pointer.
void CTransformEffectDialog::RemoveHandle()
{
    if (m_handle == nullptr)
        return;
    if (m_picture != nullptr && m_picture->viewRbandLayer() != nullptr)
        m_picture->viewRbandLayer()->removeShape(m_handle, 1);
    delete m_handle;
    m_handle = nullptr;
}

// The box the effect covers when it is performed: the selected lenses'
// box, or the picture's when nothing is selected; the operation keeps its
// centre relative to it.
FLOAT_BBOX CTransformEffectDialog::CenterBox() const
{
    // Without a picture, or when the box comes back inverted, the result is a default FLOAT_BBOX.
    // A box whose right equals its left is not treated as empty.
    if (m_picture == nullptr)
        return FLOAT_BBOX();
    BBOX box;
    TY_UTILITIES().viewSelectionBBox(&box);
    if (box.right < box.left || box.bottom < box.top)
        return FLOAT_BBOX();
    return coveringBox(box);
}

void CTransformEffectDialog::DoDataExchange(CDataExchange *pDX) { CEffectDialogBase::DoDataExchange(pDX); }

BOOL CTransformEffectDialog::OnInitDialog()
{
    if (!CEffectDialogBase::OnInitDialog())
        return FALSE;
    // The two edits are required and their failure ends the initialisation, whereas the spins, the
    // icon and the handle below are each set up only when available.
    if (!m_centerXEdit.SubclassItem(IDC_TRANSFORM_CENTER_X, this, -centerLimit, centerLimit, TRUE, 2) ||
        !m_centerYEdit.SubclassItem(IDC_TRANSFORM_CENTER_Y, this, -centerLimit, centerLimit, TRUE, 2))
        return FALSE;
    // Filled while m_centerReady is still off, so these writes are not taken for the user's
    // changes.
    m_centerXEdit.SetValue(m_centerX, "%.2f", FALSE);
    m_centerYEdit.SetValue(m_centerY, "%.2f", FALSE);
    for (auto [spin, id, value] : {std::tuple{&m_centerXSpin, IDC_TRANSFORM_CENTER_X_SPIN, m_centerX},
                                   std::tuple{&m_centerYSpin, IDC_TRANSFORM_CENTER_Y_SPIN, m_centerY}})
        if (spin->SubclassDlgItem(int(id), this)) {
            spin->SetRange32(-1000, 1000);
            spin->SetPos(int(value));
        }
    DWORD style = 0;
    // The placeholder item's rectangle becomes the icon's place, and CursorAt later uses the same
    // rectangle to decide where a drag may start.
    if (AfxTakeItemPlace(this, IDC_TRANSFORM_HANDLE_ICON, &m_iconRect, &style) && m_icon.Create(this, m_iconRect))
        AfxSetMouseTracking(&m_icon, TRUE);  // its cursor shows on hovering
    // The cross-hair is drawn in the picture's own rubber-band layer, so it marks the centre in
    // the view and not in the dialog. This object owns it until RemoveHandle.
    if (m_picture != nullptr && m_picture->viewRbandLayer() != nullptr) {
        m_handle = new CROSS_HAIR(10, 10);
        m_picture->viewRbandLayer()->addShape(m_handle, 1);
        MoveHandle();
    }
    m_centerReady = TRUE;
    return TRUE;
}

// Converts the centre from picture pixels to the effect's box-relative form, the reverse of the
// read in the constructor, and brings the cross-hair along. The derived ParametersChanged methods
// end with it.
void CTransformEffectDialog::StoreCenter()
{
    if (m_affine != nullptr)
        m_affine->normaliseCentre(CenterBox(), FLOAT_POINT{m_centerX, m_centerY});
    MoveHandle();
}

void CTransformEffectDialog::MoveHandle()
{
    // The cross-hair sits on whole pixels: 12.75 is cut to 12, while the field and the effect keep
    // the fraction.
    if (m_handle != nullptr)
        m_handle->centreAt(LONG_POINT{int32_t(m_centerX), int32_t(m_centerY)});
}

// Ignored while the centre is being dragged, because the mouse then sets the fields and
// OnLButtonUp does the storing once. Otherwise the effect is updated before MarkChanged is called.
void CTransformEffectDialog::OnChangeCenterX()
{
    if (!m_centerReady || m_dragging)
        return;
    ReadFloatEdit(m_centerXEdit, -centerLimit, centerLimit, m_centerX, nullptr);
    ParametersChanged();
    MarkChanged(TRUE);
}

void CTransformEffectDialog::OnChangeCenterY()
{
    if (!m_centerReady || m_dragging)
        return;
    ReadFloatEdit(m_centerYEdit, -centerLimit, centerLimit, m_centerY, nullptr);
    ParametersChanged();
    MarkChanged(TRUE);
}

// Returning 0 through the result lets the spin control move its own position as well.
void CTransformEffectDialog::OnCenterXSpin(NMHDR *header, LRESULT *result)
{
    stepFloatEdit(m_centerXEdit, header, -centerLimit, centerLimit, "%.2f");
    *result = 0;
}

void CTransformEffectDialog::OnCenterYSpin(NMHDR *header, LRESULT *result)
{
    stepFloatEdit(m_centerYEdit, header, -centerLimit, centerLimit, "%.2f");
    *result = 0;
}

// Shows the centre fields in the edits and spins without setting off the change handlers. The
// previous flag is restored, not simply set to TRUE, so a call before the dialog is ready does not
// make it ready.
void CTransformEffectDialog::ShowCenter()
{
    const BOOL ready = m_centerReady;
    m_centerReady = FALSE;
    m_centerXEdit.SetValue(m_centerX, "%.2f", FALSE);
    m_centerYEdit.SetValue(m_centerY, "%.2f", FALSE);
    m_centerReady = ready;
    for (auto [spin, value] : {std::pair{&m_centerXSpin, m_centerX}, std::pair{&m_centerYSpin, m_centerY}})
        if (spin->IsWindow())
            spin->SetPos(int(value));
}

// Right and bottom edges are outside the icon. A rectangle of zero width, as when the template has
// no icon, matches no point, so no drag can start.
UINT CTransformEffectDialog::CursorAt(CPoint point) const
{
    const bool inside = m_iconRect.Width() && point.x >= m_iconRect.left && point.x < m_iconRect.right &&
                        point.y >= m_iconRect.top && point.y < m_iconRect.bottom;
    return inside ? centerIconCursor : 0;
}

// Gets presses forwarded by the icon, already in dialog coordinates, as well as the dialog's own,
// so the position has to be tested here.
void CTransformEffectDialog::OnLButtonDown(UINT, CPoint point)
{
    if (CursorAt(point) == 0)
        return;
    // A numeric edit that had to correct what was typed keeps the focus.
    if (AfxFocusedEditRejects(this, 0, 0))
        return;
    m_dragArmed = TRUE;
    m_dragging = TRUE;
    m_cursor.Show(centerDragCursor);
    // The drag ends over the view, which is another window. Without capture the moves and the
    // release would stop arriving once the cursor left the dialog.
    SetCapture();
}

// While dragging, only the fields, edits and spins follow the cursor. The effect and the
// cross-hair stay put until the release. A position outside the view changes nothing, so the last
// point inside it stands.
void CTransformEffectDialog::OnMouseMove(UINT, CPoint point)
{
    if (!m_dragging) {
        m_cursor.Show(CursorAt(point));
        return;
    }
    m_cursor.Show(centerDragCursor);
    // The dialog and the view share no client coordinates, so the point travels through screen
    // coordinates.
    CPoint screen = point;
    ClientToScreen(&screen);
    if (CenterFromScreen(screen))
        ShowCenter();
}

// Finishes a drag begun in OnLButtonDown by storing the centre once. A release whose press was
// elsewhere finds nothing armed and is ignored.
void CTransformEffectDialog::OnLButtonUp(UINT, CPoint)
{
    if (!m_dragArmed)
        return;
    m_dragArmed = FALSE;
    m_dragging = FALSE;
    ShowCenter();
    ReleaseCapture();
    ParametersChanged();
    MarkChanged(TRUE);
}

// The cursor in the view's logical coordinates as the view takes its own
// mouse positions (its centring origin for a picture smaller than the
// window in force, plus the scroll position), then in picture pixels at
// the canvas's zoom.
BOOL CTransformEffectDialog::CenterFromScreen(CPoint screen)
{
    CWinApp *app = AfxGetApp();
    auto *main = app != nullptr ? dynamic_cast<CFrameWnd *>(app->m_pMainWnd) : nullptr;
    CFrameWnd *active = main != nullptr ? main->GetActiveFrame() : nullptr;
    auto *view = active != nullptr ? dynamic_cast<CTessalyView *>(active->GetActiveView()) : nullptr;
    // With no painting view active the drag has no target, and FALSE tells the caller that the
    // centre is unchanged.
    if (view == nullptr || !view->IsWindow())
        return FALSE;
    // A one-pixel surface is enough, since the context serves only to let the view set its
    // viewport origin, which is then read back. Nothing is drawn.
    CDIBSection surface(1, 1);
    CDC dc(surface);
    view->OnPrepareDC(&dc);
    const CPoint origin = dc.GetViewportOrg(), scroll = view->GetDeviceScrollPosition();
    CPoint at = screen;
    view->ScreenToClient(&at);
    CRect client;
    view->GetClientRect(&client);
    // For example, a client x of 150 with an origin of 20 and a scroll of 100 gives 230, and at
    // zoom level 1 the factor of 1/2 makes that picture pixel 115.
    const CPoint logical{at.x - origin.x + scroll.x, at.y - origin.y + scroll.y};
    // The client rectangle is shifted by the same amounts, so the test below compares like with
    // like.
    const CRect area{client.left - origin.x + scroll.x, client.top - origin.y + scroll.y,
                     client.right - origin.x + scroll.x, client.bottom - origin.y + scroll.y};
    if (logical.x < area.left || logical.x >= area.right || logical.y < area.top || logical.y >= area.bottom)
        return FALSE;
    const float factor = zoomFactorOf(view->ZoomLevel());
    m_centerX = clampTo(float(logical.x) * factor, -centerLimit, centerLimit);
    m_centerY = clampTo(float(logical.y) * factor, -centerLimit, centerLimit);
    return TRUE;
}

// A nonzero CheckRange keeps the dialog open, with the value it dealt with in the field. The y
// edit is checked only once x has passed.
void CTransformEffectDialog::OnOK()
{
    if (m_centerXEdit.IsWindow() && m_centerXEdit.CheckRange(-centerLimit, centerLimit, &m_centerX, 2, TRUE))
        return;
    if (m_centerYEdit.IsWindow() && m_centerYEdit.CheckRange(-centerLimit, centerLimit, &m_centerY, 2, TRUE))
        return;
    CEffectDialogBase::OnOK();
}

// However the dialog closes, the handle leaves the picture with it.
INT_PTR CTransformEffectDialog::DoModal()
{
    const INT_PTR result = CEffectDialogBase::DoModal();
    RemoveHandle();
    return result;
}

// ---- Flip and Rotate

CAngleTransformDialog::CAngleTransformDialog(BRED_OP *op, AFFINE_EFFECT *effect, UINT nIDTemplate, CWnd *pParent,
                                             BOOL bApplyAllowed, BRED_OP *host)
    : CTransformEffectDialog(op, effect, nIDTemplate, pParent, bApplyAllowed, host)
{
    // An effect that is not an ANGLE_EFFECT leaves the angle and colour at their initial values,
    // and ParametersChanged makes the same test before writing.
    auto *angled = dynamic_cast<ANGLE_EFFECT *>(effect);
    if (angled == nullptr)
        return;
    m_angle = std::clamp(shownDegrees(angled->viewAngle()), -180, 180);
    // Only a recorded operation supplies its own background colour. In other cases
    // m_backgroundColor stays as it was.
    if (IsRecorded())
        if (COLOR *color = angled->viewBackgroundColor(); color != nullptr)
            m_backgroundColor = colorRefOf(color);
}

void CAngleTransformDialog::DoDataExchange(CDataExchange *pDX)
{
    CTransformEffectDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_TRANSFORM_ANGLE, m_angle);
}

BOOL CAngleTransformDialog::OnInitDialog()
{
    if (!CTransformEffectDialog::OnInitDialog())
        return FALSE;
    if (!m_angleEdit.SubclassItem(IDC_TRANSFORM_ANGLE, this, -180, 180, TRUE, FALSE))
        return FALSE;
    // The wheel is optional. It is given the edit's id, which links the two controls, and starts
    // at the same angle.
    if (m_wheel.SubclassItem(this, IDC_ANGLE_WHEEL)) {
        m_wheel.m_editId = IDC_TRANSFORM_ANGLE;
        m_wheel.SetAngle(float(m_angle));
    }
    TieSpin(m_angleSpin, IDC_TRANSFORM_ANGLE_SPIN, m_angleEdit, -180, 180, m_angle);
    m_angleReady = TRUE;
    return TRUE;
}

// Each step of a wheel drag still reaches the effect, but MarkChanged is held back until OnWheelUp
// calls this method again.
void CAngleTransformDialog::OnChangeAngle()
{
    if (!m_angleReady)
        return;
    ReadAngleEdit(m_angleEdit, m_angle, &m_wheel);
    ParametersChanged();
    if (!m_wheelDragging)
        MarkChanged(TRUE);
}

void CAngleTransformDialog::OnWheelDown(NMHDR *, LRESULT *result)
{
    m_wheelDragging = TRUE;
    *result = 0;
}

void CAngleTransformDialog::OnWheelUp(NMHDR *, LRESULT *result)
{
    // Has to be cleared before the call below, which would otherwise skip MarkChanged and leave
    // the finished drag unannounced.
    m_wheelDragging = FALSE;
    OnChangeAngle();
    *result = 0;
}

// Writes colour, angle and centre together, so any change of one rewrites all three. The angle
// goes back to radians: 90 degrees is stored as about 1.5708.
void CAngleTransformDialog::ParametersChanged()
{
    if (auto *angled = dynamic_cast<ANGLE_EFFECT *>(m_affine); angled != nullptr) {
        RGB_COLOR color(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        setColorFromRef(&color, m_backgroundColor);
        angled->setBackgroundColor(&color);
        angled->setAngle(float(double(m_angle) / degreesPerRadian));
    }
    StoreCenter();
}

void CAngleTransformDialog::OnOK()
{
    // A copy is checked, so m_angle and the wheel take a new value only when the edit had to be
    // corrected. In that case the dialog stays open to show it.
    int angle = m_angle;
    if (m_angleEdit.IsWindow() && m_angleEdit.CheckAngle(&angle, TRUE)) {
        m_angle = angle;
        m_wheel.SetAngle(float(angle));
        return;
    }
    CTransformEffectDialog::OnOK();
}

// The operation is dereferenced while the base is being built, so it must not be null. The same
// holds for the Rotate and Scale constructors.
CFlipDialog::CFlipDialog(FLIP_EFFECT_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host)
    : CAngleTransformDialog(op, op->viewOwnEffect(), IDD_FLIP, pParent, bApplyAllowed, host)
{
}

CRotateDialog::CRotateDialog(ROTATE_EFFECT_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host)
    : CAngleTransformDialog(op, op->viewOwnEffect(), IDD_ROTATE, pParent, bApplyAllowed, host)
{
}

// ---- Scale

namespace {

// The fields hold magnitudes from 1 to 15, and m_reduce says whether they multiply or divide. The
// spin range in OnInitDialog repeats these limits.
constexpr float minFactor = 1.0f;
constexpr float maxFactor = 15.0f;

} // namespace

CScaleDialog::CScaleDialog(SCALE_EFFECT_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host)
    : CTransformEffectDialog(op, op->viewOwnEffect(), IDD_SCALE, pParent, bApplyAllowed, host), m_scaleOp(op)
{
    SCALE_EFFECT *effect = op->viewOwnEffect();
    if (effect == nullptr)
        return;
    // Factors below 1 are shown as a reduction: 0.25 by 0.5 opens as Reduce with 4 and 2. When
    // both are positive, x alone decides the direction.
    float x = effect->viewXFactor();
    float y = effect->viewYFactor();
    // A factor of 0 or less cannot be inverted: it shows as the smallest.
    if (!(x >= 1.0f) && x > 0.0f && y > 0.0f) {
        m_reduce = TRUE;
        x = 1.0f / x;
        y = 1.0f / y;
    }
    m_factorX = clampTo(x, minFactor, maxFactor);
    m_factorY = clampTo(y, minFactor, maxFactor);
    // Compared after clamping, so 20 and 30, both cut to 15, count as equal and open constrained.
    m_constrain = m_factorX == m_factorY ? TRUE : FALSE;
}

BOOL CScaleDialog::OnInitDialog()
{
    if (!CTransformEffectDialog::OnInitDialog())
        return FALSE;
    if (!m_factorXEdit.SubclassItem(IDC_SCALE_X, this, minFactor, maxFactor, FALSE, 1) ||
        !m_factorYEdit.SubclassItem(IDC_SCALE_Y, this, minFactor, maxFactor, FALSE, 1))
        return FALSE;
    m_companion = TRUE;
    m_factorXEdit.SetValue(m_factorX, "%.1f", FALSE);
    m_factorYEdit.SetValue(m_factorY, "%.1f", FALSE);
    m_companion = FALSE;
    for (auto [spin, id, value] : {std::tuple{&m_factorXSpin, IDC_SCALE_X_SPIN, m_factorX},
                                   std::tuple{&m_factorYSpin, IDC_SCALE_Y_SPIN, m_factorY}})
        if (spin->SubclassDlgItem(int(id), this)) {
            spin->SetRange32(1, 15);
            spin->SetPos(int(value));
        }
    CheckDlgButton(IDC_SCALE_ENLARGE, m_reduce ? BST_UNCHECKED : BST_CHECKED);
    CheckDlgButton(IDC_SCALE_REDUCE, m_reduce ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_SCALE_CONSTRAIN, m_constrain ? BST_CHECKED : BST_UNCHECKED);
    m_scaleReady = TRUE;
    return TRUE;
}

// Serves both factor edits. When constrained, the value is mirrored into the other field and edit,
// with m_companion set around that write so that it does not come back here as a second change.
void CScaleDialog::OnChangeFactor(UINT nID)
{
    if (!m_scaleReady || m_companion)
        return;
    // Remembered so that OnConstrain knows which of two differing factors to keep.
    m_lastEdited = nID == IDC_SCALE_X ? 0 : 1;
    CFloatEdit &edit = nID == IDC_SCALE_X ? m_factorXEdit : m_factorYEdit;
    CFloatEdit &other = nID == IDC_SCALE_X ? m_factorYEdit : m_factorXEdit;
    float &value = nID == IDC_SCALE_X ? m_factorX : m_factorY;
    ReadFloatEdit(edit, minFactor, maxFactor, value, nullptr);
    if (m_constrain) {
        (nID == IDC_SCALE_X ? m_factorY : m_factorX) = value;
        m_companion = TRUE;
        other.SetValue(value, "%.1f", FALSE);
        m_companion = FALSE;
    }
    ParametersChanged();
    MarkChanged(TRUE);
}

void CScaleDialog::OnFactorXSpin(NMHDR *header, LRESULT *result)
{
    stepFloatEdit(m_factorXEdit, header, minFactor, maxFactor, "%.1f");
    *result = 0;
}

void CScaleDialog::OnFactorYSpin(NMHDR *header, LRESULT *result)
{
    stepFloatEdit(m_factorYEdit, header, minFactor, maxFactor, "%.1f");
    *result = 0;
}

// Ticking the box reruns the change for the factor edited last, which copies it over the other:
// with 3 and 5, and 5 edited last, both become 5. Unticking leaves the values alone.
void CScaleDialog::OnConstrain()
{
    m_constrain = IsDlgButtonChecked(IDC_SCALE_CONSTRAIN) ? TRUE : FALSE;
    if (m_constrain)
        OnChangeFactor(m_lastEdited == 0 ? IDC_SCALE_X : IDC_SCALE_Y);
    else {
        ParametersChanged();
        MarkChanged(TRUE);
    }
}

// Both radio buttons come here. The shown factors stay the same and only their meaning turns
// round.
void CScaleDialog::OnDirection()
{
    m_reduce = IsDlgButtonChecked(IDC_SCALE_REDUCE) ? TRUE : FALSE;
    ParametersChanged();
    MarkChanged(TRUE);
}

void CScaleDialog::ParametersChanged()
{
    // Clamping comes first: with both factors at least 1, the reciprocals below can neither divide
    // by zero nor exceed 1. A factor of 4 is stored as 0.25 when reducing.
    m_factorX = clampTo(m_factorX, minFactor, maxFactor);
    m_factorY = clampTo(m_factorY, minFactor, maxFactor);
    if (SCALE_EFFECT *effect = m_scaleOp->viewOwnEffect(); effect != nullptr) {
        if (m_reduce)
            effect->setFactors(1.0f / m_factorX, 1.0f / m_factorY);
        else
            effect->setFactors(m_factorX, m_factorY);
    }
    StoreCenter();
}

void CScaleDialog::OnOK()
{
    if (m_factorXEdit.IsWindow() && m_factorXEdit.CheckRange(minFactor, maxFactor, &m_factorX, 1, TRUE))
        return;
    if (m_factorYEdit.IsWindow() && m_factorYEdit.CheckRange(minFactor, maxFactor, &m_factorY, 1, TRUE))
        return;
    CTransformEffectDialog::OnOK();
}

// ---- Shift

CShiftDialog::CShiftDialog(SHIFT_EFFECT_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host)
    : CEffectDialogBase(op, IDD_SHIFT, pParent, IDC_EFFECT_BEFORE, IDC_EFFECT_AFTER, bApplyAllowed, host, nullptr),
      m_shiftOp(op)
{
    GEOM_INTERP *interp = nullptr;
    int32_t x = 0, y = 0;
    op->viewShift(&interp, &x, &y);
    // The range is one pixel more than the picture's size, so a picture 640 wide allows shifts
    // from -641 to 641. Without a picture the ranges keep their initial values.
    if (m_picture != nullptr) {
        int16_t width = 0, height = 0;
        m_picture->viewDimensions(&width, &height);
        m_rangeX = float(width) + 1.0f;
        m_rangeY = float(height) + 1.0f;
    }
    m_dx = clampTo(float(x), -m_rangeX, m_rangeX);
    m_dy = clampTo(float(y), -m_rangeY, m_rangeY);
}

BOOL CShiftDialog::OnInitDialog()
{
    if (!CEffectDialogBase::OnInitDialog())
        return FALSE;
    if (!m_xEdit.SubclassItem(IDC_SHIFT_X, this, -m_rangeX, m_rangeX, TRUE, 2) ||
        !m_yEdit.SubclassItem(IDC_SHIFT_Y, this, -m_rangeY, m_rangeY, TRUE, 2))
        return FALSE;
    m_xEdit.SetValue(m_dx, "%.2f", FALSE);
    m_yEdit.SetValue(m_dy, "%.2f", FALSE);
    // Spins and sliders work in whole pixels, while the edits keep the decimal range and value.
    const int rx = int(m_rangeX), ry = int(m_rangeY);
    for (auto [spin, id, range, value] : {std::tuple{&m_xSpin, IDC_SHIFT_X_SPIN, rx, m_dx},
                                          std::tuple{&m_ySpin, IDC_SHIFT_Y_SPIN, ry, m_dy}})
        if (spin->SubclassDlgItem(int(id), this)) {
            spin->SetRange32(-range, range);
            spin->SetPos(int(value));
        }
    if (m_xSlider.CreateFromItem(IDC_SHIFT_X_SLIDER, this, rx, -rx, int(m_dx)))
        m_xSlider.SetBuddyEdit(IDC_SHIFT_X, int(m_dx));
    if (m_ySlider.CreateFromItem(IDC_SHIFT_Y_SLIDER, this, ry, -ry, int(m_dy)))
        m_ySlider.SetBuddyEdit(IDC_SHIFT_Y, int(m_dy));
    m_shiftReady = TRUE;
    return TRUE;
}

void CShiftDialog::OnChangeShiftX()
{
    if (!m_shiftReady)
        return;
    ReadFloatEdit(m_xEdit, -m_rangeX, m_rangeX, m_dx, &m_xSlider);
    ShiftChanged(m_xSlider);
}

void CShiftDialog::OnChangeShiftY()
{
    if (!m_shiftReady)
        return;
    ReadFloatEdit(m_yEdit, -m_rangeY, m_rangeY, m_dy, &m_ySlider);
    ShiftChanged(m_ySlider);
}

// The operation gets the new shift at once, but MarkChanged is put off while the slider is being
// dragged. Typed and stepped changes are announced immediately.
void CShiftDialog::ShiftChanged(CSliderBar &slider)
{
    ParametersChanged();
    m_refreshPending = slider.IsWindow() && slider.IsDragging();
    if (!m_refreshPending)
        MarkChanged(TRUE);
}

// Announces the shift that a drag left pending. If nothing is pending, the change was already
// announced and there is nothing to do.
void CShiftDialog::OnSliderReleased()
{
    if (!m_refreshPending)
        return;
    m_refreshPending = FALSE;
    MarkChanged(TRUE);
}

// The preview picture is smaller or larger than the real one by m_previewScale, so a shift in
// picture pixels has to be scaled to look right. Without a preview store or an effect, the base
// does the work.
void CShiftDialog::UpdatePreviews()
{
    SHIFT_EFFECT *effect = m_shiftOp->viewOwnEffect();
    if (!m_preview.HasStore() || effect == nullptr) {
        CEffectDialogBase::UpdatePreviews();
        return;
    }
    EFFECT *copy = nullptr;
    effect->duplicate(&copy);
    // Takes ownership of the copy at once, so it is freed on the error return as well as after the
    // preview.
    std::unique_ptr<EFFECT> held(copy);
    auto *scaled = dynamic_cast<SHIFT_EFFECT *>(copy);
    if (errorPending() || scaled == nullptr) {
        showPendingDocviewError();
        return;
    }
    int32_t x = 0, y = 0;
    effect->viewShift(&x, &y);
    // Done on the copy so that the operation keeps its full-size shift. At a scale of 0.25 a shift
    // of 100 becomes 25, and one of 10 is cut from 2.5 to 2.
    scaled->setShift(int32_t(float(x) * m_previewScale), int32_t(float(y) * m_previewScale));
    m_preview.ShowEffect(scaled);
}

void CShiftDialog::OnShiftXSpin(NMHDR *header, LRESULT *result)
{
    stepFloatEdit(m_xEdit, header, -m_rangeX, m_rangeX, "%.2f");
    *result = 0;
}

void CShiftDialog::OnShiftYSpin(NMHDR *header, LRESULT *result)
{
    stepFloatEdit(m_yEdit, header, -m_rangeY, m_rangeY, "%.2f");
    *result = 0;
}

// The fields may hold decimals, but the operation takes whole pixels cut toward zero: 12.75 is
// stored as 12 and -0.5 as 0.
void CShiftDialog::ParametersChanged()
{
    m_dx = clampTo(m_dx, -m_rangeX, m_rangeX);
    m_dy = clampTo(m_dy, -m_rangeY, m_rangeY);
    m_shiftOp->setShift(int32_t(m_dx), int32_t(m_dy));
}

// The ranges passed here are those the edits were given at opening, so a value accepted while
// typing is judged by the same limits on OK.
void CShiftDialog::OnOK()
{
    if (m_xEdit.IsWindow() && m_xEdit.CheckRange(-m_rangeX, m_rangeX, &m_dx, 2, TRUE))
        return;
    if (m_yEdit.IsWindow() && m_yEdit.CheckRange(-m_rangeY, m_rangeY, &m_dy, 2, TRUE))
        return;
    CEffectDialogBase::OnOK();
}
