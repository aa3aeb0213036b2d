// The angle dial: the angle from the pointer (atan2 about the centre, y
// up), the handle on the circle from SetAngle, and the face drawn pixel by
// pixel so that it looks the same everywhere.
#include "app/controls/angle_dial.h"

#include "app/afx/afx_dc.h"
#include "app/afx/afx_mouse.h"
#include "app/controls/pix_store_preview.h"
#include "app/controls/ty_edit.h"

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

IMPLEMENT_DYNAMIC(CAngleDial, CStatic)

BEGIN_MESSAGE_MAP(CAngleDial, CStatic)
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

namespace {

// 180/π and π/180. The pair turns atan2's radians into the dial's degrees, and degrees back into
// radians for cos and sin.
constexpr double DIAL_DEGREES_PER_RADIAN = 57.29577951308232;
constexpr double DIAL_RADIANS_PER_DEGREE = 0.017453292519943295;
constexpr UINT DIAL_PRESS = 513;
constexpr UINT DIAL_RELEASE = 514;

// COLORREF keeps red in its low byte, while the image's pixels keep blue there, so red and blue
// change places, green stays and the alpha is set to opaque. RGB(255, 0, 0), which is 0x0000FF,
// becomes 0xFFFF0000.
uint32_t dialPixel(COLORREF color)
{
    return 0xFF000000u | (color & 0xFFu) << 16 | (color & 0xFF00u) | (color >> 16 & 0xFFu);
}

// Degrees of (dx, dy) (y up) in [0, 360).
double dialTurn(double dx, double dy)
{
    double degrees = std::atan2(dy, dx) * DIAL_DEGREES_PER_RADIAN;
    // atan2 answers from -180 to 180, so the lower half is lifted by a full turn: straight down,
    // (0, -1), gives -90 and becomes 270.
    return degrees < 0.0 ? degrees + 360.0 : degrees;
}

// Takes one step per pixel along the longer axis, so the line has no gaps. From (0, 0) to (4, 2)
// it takes 4 steps, with y going 0, 1, 1, 2, 2, since lround takes halves away from zero. Equal
// ends give a single pixel. Pixels outside the image are skipped, so the ends may lie anywhere.
void dialLine(CDIBSection &target, CPoint from, CPoint to, uint32_t pixel)
{
    const int steps = std::max(std::abs(to.x - from.x), std::abs(to.y - from.y));
    for (int i = 0; i <= steps; ++i) {
        const double t = steps == 0 ? 0.0 : double(i) / steps;
        const int x = int(std::lround(from.x + (to.x - from.x) * t));
        const int y = int(std::lround(from.y + (to.y - from.y) * t));
        if (x >= 0 && y >= 0 && x < target.Width() && y < target.Height())
            target.Bits()[size_t(y) * size_t(target.Width()) + size_t(x)] = pixel;
    }
}

} // namespace

WND_PEER *CAngleDial::CreatePeer(CWnd *pParent) { return AfxCreateMousePeer(this, pParent); }

BOOL CAngleDial::SubclassItem(CWnd *pParent, UINT nID)
{
    CRect place;
    DWORD style = 0;
    if (!AfxTakeItemPlace(pParent, nID, &place, &style))
        return FALSE;
    if (!CWnd::Create(nullptr, "", (style | WS_CHILD | WS_VISIBLE) & ~WS_BORDER, place, pParent, nID))
        return FALSE;
    m_controlId = int(nID);
    CRect client;
    GetClientRect(&client);
    // SetAngle, TakePoint and Draw all measure from this centre, which is set here only. The
    // handle starts on the 0° ray: a client of 60 by 40 gives centre (30, 20) and handle (50, 20).
    m_centre = CPoint{client.Width() / 2, client.Height() / 2};
    m_handle = CPoint{m_centre.x + std::min(client.Width() / 2, client.Height() / 2), m_centre.y};
    return TRUE;
}

void CAngleDial::SetAngle(float degrees)
{
    // TakePoint writes rounded text into the edit during a drag. A parent that answers by calling
    // SetAngle would otherwise pull the handle away from the pointer.
    if (m_dragging)
        return;
    m_angle = degrees;
    CRect client;
    GetClientRect(&client);
    const int r = std::min(client.Width() / 2, client.Height() / 2);
    const double theta = double(degrees) * DIAL_RADIANS_PER_DEGREE;
    // y grows downwards, so the sine is subtracted. At 0° the y term is trunc(-0.5) = 0, which
    // leaves the handle exactly level with the centre, as Draw's test for the 0° ray needs. With r
    // = 50, 1° lands there too: 0.87 - 0.5 also truncates to 0.
    m_handle.x = m_centre.x + int(std::trunc(r * std::cos(theta) + 0.5));
    m_handle.y = m_centre.y - int(std::trunc(r * std::sin(theta) - 0.5));
    Invalidate(FALSE);
}

void CAngleDial::Notify(UINT code)
{
    CWnd *parent = GetParent();
    if (parent == nullptr)
        return;
    NMHDR header;
    header.hwndFrom = GetSafeHwnd();
    header.idFrom = UINT_PTR(m_controlId);
    header.code = code;
    // SendMessage returns after the parent has handled the notification, so the header may live on
    // this stack frame.
    parent->SendMessage(WM_NOTIFY, WPARAM(m_controlId), reinterpret_cast<LPARAM>(&header));
}

// Makes the pointer's position the new handle as it is, without pulling it onto the circle. The
// angle runs from -180 to 180, unlike dialTurn's: a pointer straight below the centre gives -90,
// and with no decimals the edit reads "-90".
void CAngleDial::TakePoint(CPoint point)
{
    m_handle = point;
    m_angle = float(std::atan2(double(m_centre.y - point.y), double(point.x - m_centre.x)) * DIAL_DEGREES_PER_RADIAN);
    CWnd *parent = GetParent();
    // An id of 0 means that the dial has no companion edit.
    if (CWnd *edit = m_editId != 0 && parent != nullptr ? parent->GetDlgItem(m_editId) : nullptr; edit != nullptr) {
        char text[64];
        std::snprintf(text, sizeof text, "%.*f", m_decimals, double(m_angle));
        edit->SetWindowText(text);
    }
    Invalidate(FALSE);
}

void CAngleDial::OnLButtonDown(UINT, CPoint point)
{
    // A numeric edit left with a value it had to correct keeps the press.
    CWnd *focus = GetFocus();
    // The companion edit is exempt from the check, because TakePoint replaces its text anyway.
    CWnd *companion = m_editId != 0 && GetParent() != nullptr ? GetParent()->GetDlgItem(m_editId) : nullptr;
    if (focus != nullptr && focus != companion && focus->IsKindOf(RUNTIME_CLASS(CTYEdit)) &&
        static_cast<CTYEdit *>(focus)->Validate())
        return;
    // Told before TakePoint, so a parent that calls GetAngle here still reads the angle from
    // before the press.
    Notify(DIAL_PRESS);
    if (!m_dragging) {
        TakePoint(point);
        // With the capture, moves and the release reach the dial even when the pointer has left
        // it.
        SetCapture();
        m_dragging = 1;
    }
}

void CAngleDial::OnMouseMove(UINT, CPoint point)
{
    if (m_dragging)
        TakePoint(point);
}

void CAngleDial::OnLButtonUp(UINT, CPoint)
{
    if (m_dragging) {
        ReleaseCapture();
        // Cleared before the parent is told, so a SetAngle from its release handler takes effect.
        // The release is sent even when no drag had begun.
        m_dragging = 0;
    }
    Notify(DIAL_RELEASE);
}

void CAngleDial::Draw(CDIBSection &target) const
{
    const int w = target.Width();
    const int h = target.Height();
    const double a = w / 2.0;
    const double b = h / 2.0;
    auto inside = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= w || y >= h)
            return false;
        // Tests the middle of the pixel against the ellipse that fills the image. In a 10 by 10
        // image, (0, 4) gives 0.81 + 0.01 and is inside; the corner (0, 0) gives 0.81 + 0.81 and
        // is not.
        const double u = (x + 0.5 - a) / a;
        const double v = (y + 0.5 - b) / b;
        return u * u + v * v <= 1.0;
    };
    // The sector reaches from 0° counter-clockwise to the handle; none
    // when the handle lies on the 0° ray.
    const bool onZeroRay = m_handle.y == m_centre.y && m_handle.x > m_centre.x;
    const bool sector = m_sectorStyle == 1 && !onZeroRay;
    // dialTurn brings the handle into [0, 360), the same range as the pixels' turns below, so the
    // two can be compared. A handle straight down gives 270 and a sector of three quarters.
    const double end = dialTurn(m_handle.x - m_centre.x, m_centre.y - m_handle.y);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t &pixel = target.Bits()[size_t(y) * size_t(w) + size_t(x)];
            // Pixels outside the circle keep what the image already held.
            if (!inside(x, y))
                continue;
            // An inside pixel with an outside neighbour is outline. Beyond the image counts as
            // outside, so the ring stays closed where the circle touches the border.
            if (!inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1)) {
                pixel = dialPixel(m_outlineColor);
                continue;
            }
            const double turn = dialTurn(x - m_centre.x, m_centre.y - y);
            pixel = dialPixel(sector && turn <= end ? m_sectorColor : m_faceColor);
        }
    const uint32_t pen = dialPixel(m_sectorPenColor);
    if (sector)
        dialLine(target, m_centre, CPoint{w - 1, m_centre.y}, pen);
    // Drawn in both styles. During a drag the handle may lie outside the image, and dialLine drops
    // that part.
    dialLine(target, m_centre, m_handle, pen);
}

void CAngleDial::OnPaintDC(CDC *pDC)
{
    CDIBSection &target = pDC->Target();
    Draw(target);
}
