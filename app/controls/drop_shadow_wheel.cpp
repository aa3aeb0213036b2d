// The drop-shadow wheel: the handle placed on the circle from the angle,
// the disc opposite it from the distance, the angle and the distance back
// from the pointer, and the picture composed pixel by pixel (background,
// disc, centre marker, handle) so that it is the same on every machine.
//
// Degrees and radians are turned into each other with pi taken as 3.1415,
// as the wheel has always done, so that stored angles keep their places.
#include "app/controls/drop_shadow_wheel.h"

#include "app/afx/afx_dc.h"
#include "app/afx/afx_mouse.h"
#include "app/controls/pix_store_preview.h"
#include "app/controls/ty_edit.h"

#include <algorithm>
#include <cmath>

IMPLEMENT_DYNAMIC(CDropShadowWheel, CStatic)

BEGIN_MESSAGE_MAP(CDropShadowWheel, CStatic)
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

namespace {

constexpr double WHEEL_RADIANS_PER_DEGREE = 0.01745277777777778;
constexpr double WHEEL_DEGREES_PER_RADIAN = 57.297469361769856;
constexpr UINT WHEEL_HANDLE_BITMAP = 1004;
constexpr UINT WHEEL_MARKER_BITMAP = 1005;

uint32_t wheelPixel(COLORREF color)
{
    return 0xFF000000u | (color & 0xFFu) << 16 | (color & 0xFF00u) | (color >> 16 & 0xFFu);
}

// The bitmap resource with every pixel of its top-left 16 x 16 that has
// the top-left pixel's colour turned into the background; null when the
// resource cannot be read.
std::unique_ptr<CBitmap> wheelPicture(UINT id)
{
    auto bitmap = std::make_unique<CBitmap>();
    if (!bitmap->LoadBitmap(id))
        return nullptr;
    CDIBSection *bits = bitmap->GetSafeHandle();
    const uint32_t key = bits->Bits()[0];
    const uint32_t background = wheelPixel(CDropShadowWheel::BACKGROUND);
    for (int y = 0; y < std::min(16, bits->Height()); ++y)
        for (int x = 0; x < std::min(16, bits->Width()); ++x)
            if (uint32_t &p = bits->Bits()[size_t(y) * size_t(bits->Width()) + size_t(x)]; p == key)
                p = background;
    return bitmap;
}

// Copies the picture to (x, y) of the target, cut to the target; with
// keyed, the pixels of the picture's top-left colour are left out.
void wheelBlit(CDIBSection &target, const CBitmap *picture, int x, int y, bool keyed)
{
    if (picture == nullptr)
        return;
    const CDIBSection *bits = picture->GetSafeHandle();
    const uint32_t key = bits->Bits()[0];
    for (int v = 0; v < bits->Height(); ++v)
        for (int u = 0; u < bits->Width(); ++u) {
            const int tx = x + u, ty = y + v;
            if (tx < 0 || ty < 0 || tx >= target.Width() || ty >= target.Height())
                continue;
            const uint32_t p = bits->Bits()[size_t(v) * size_t(bits->Width()) + size_t(u)];
            if (!keyed || p != key)
                target.Bits()[size_t(ty) * size_t(target.Width()) + size_t(tx)] = p;
        }
}

// The quadrant of an offset from the centre, screen y growing downwards.
int wheelQuadrant(int dx, int dy)
{
    if (dy <= 0)
        return dx > 0 ? 1 : 2;
    return dx > 0 ? 4 : 3;
}

bool wheelContains(const CRect &rect, CPoint point)
{
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

bool wheelOverlaps(const CRect &a, const CRect &b)
{
    return std::max(a.left, b.left) < std::min(a.right, b.right) && std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

// The direction of an offset; 0 for none.
double wheelDirection(int dx, int dy) { return dx == 0 && dy == 0 ? 0.0 : std::atan2(double(dy), double(dx)); }

} // namespace

CDropShadowWheel::CDropShadowWheel() = default;
CDropShadowWheel::~CDropShadowWheel() = default;

WND_PEER *CDropShadowWheel::CreatePeer(CWnd *pParent) { return AfxCreateMousePeer(this, pParent); }

BOOL CDropShadowWheel::SubclassItem(CWnd *pParent, UINT nID)
{
    CRect place;
    DWORD style = 0;
    if (!AfxTakeItemPlace(pParent, nID, &place, &style))
        return FALSE;
    return CWnd::Create(nullptr, "", (style | WS_CHILD | WS_VISIBLE) & ~WS_BORDER, place, pParent, nID);
}

void CDropShadowWheel::Init(int nAngle, int nDistance, const CBrush *pShadowBrush)
{
    CRect client;
    GetClientRect(&client);
    m_centre = CPoint{client.Width() / 2, client.Height() / 2};
    // The handle must stay whole inside the client: the radius leaves its
    // picture's width and height free (none for a control too small).
    const float across = float(m_centre.x - HANDLE_WIDTH) / float(PIXELS_PER_INCH);
    const float down = float(m_centre.y - HANDLE_HEIGHT) / float(PIXELS_PER_INCH);
    m_fRadius = std::max(0.0f, std::min(across, down));
    m_nRadiusX = int(float(PIXELS_PER_INCH) * m_fRadius);
    m_nRadiusY = int(float(PIXELS_PER_INCH) * m_fRadius);
    m_pHandle = wheelPicture(WHEEL_HANDLE_BITMAP);
    m_pMarker = wheelPicture(WHEEL_MARKER_BITMAP);
    m_bReady = 1;
    m_nDistance = std::clamp(nDistance, 0, MAX_DISTANCE);
    m_pShadowBrush = pShadowBrush;
    SetAngle(nAngle);
}

void CDropShadowWheel::SetAngle(int nDegrees)
{
    m_nAngle = nDegrees;
    const double r = double(m_fRadius);
    const int turn = nDegrees < 0 ? nDegrees + 360 : nDegrees;
    const double c = -std::tan(double(turn) * WHEEL_RADIANS_PER_DEGREE);
    double x = r;
    if (c != 0.0)
        x = std::sqrt(r * r / (c * c + 1.0));
    // The left half: x turns first and y follows it, so that every angle
    // of the left half lands on its own side of the horizontal (taking y
    // from the unturned x would put -90 above the centre and 120 below).
    if (nDegrees > 90 || (nDegrees >= -180 && nDegrees <= -90))
        x = -x;
    const double y = c != 0.0 ? x * c : 0.0;
    m_handle = CPoint{int(x * PIXELS_PER_INCH + m_centre.x), int(y * PIXELS_PER_INCH + m_centre.y)};
    PlaceDisc();
    Invalidate(FALSE);
}

void CDropShadowWheel::SetDistance(int nDistance)
{
    m_nDistance = std::clamp(nDistance, 0, MAX_DISTANCE);
    SetAngle(m_nAngle);
}

CRect CDropShadowWheel::GetHandleRect() const
{
    const int left = m_handle.x - HANDLE_POINT, top = m_handle.y - HANDLE_POINT;
    return CRect{left, top, left + HANDLE_WIDTH, top + HANDLE_HEIGHT};
}

void CDropShadowWheel::PlaceDisc()
{
    // The disc stands opposite the handle, d / 250 of the way out.
    const int d = m_nDistance;
    const int mx = 2 * m_centre.x - m_handle.x, my = 2 * m_centre.y - m_handle.y;
    const int cx = mx + (m_centre.x - mx) * (MAX_DISTANCE - d) / MAX_DISTANCE;
    const int cy = my + (m_centre.y - my) * (MAX_DISTANCE - d) / MAX_DISTANCE;
    const int s = (MAX_DISTANCE - d) * 6 / MAX_DISTANCE + 4;
    m_disc = CRect{cx - s, cy - s, cx + s, cy + s};
}

void CDropShadowWheel::Draw(CDIBSection &target) const
{
    const int w = target.Width(), h = target.Height();
    const uint32_t background = wheelPixel(BACKGROUND);
    for (int i = 0; i < w * h; ++i)
        target.Bits()[i] = background;
    if (!m_bReady)
        return;
    // The disc: the ellipse inscribed in its rectangle (right and bottom
    // left out), without an outline.
    const uint32_t shadow = wheelPixel(m_pShadowBrush != nullptr ? m_pShadowBrush->m_color : RGB(0, 0, 0));
    const double a = m_disc.Width() / 2.0, b = m_disc.Height() / 2.0;
    const double ox = m_disc.left + a, oy = m_disc.top + b;
    for (int y = std::max(0, int(m_disc.top)); y < std::min(h, int(m_disc.bottom)); ++y)
        for (int x = std::max(0, int(m_disc.left)); x < std::min(w, int(m_disc.right)); ++x) {
            const double u = (x + 0.5 - ox) / a, v = (y + 0.5 - oy) / b;
            if (u * u + v * v <= 1.0)
                target.Bits()[size_t(y) * size_t(w) + size_t(x)] = shadow;
        }
    // The marker goes over the disc without its key colour; elsewhere its
    // key pixels are the background already.
    const CRect marker{m_centre.x - MARKER_SIZE / 2, m_centre.y - MARKER_SIZE / 2, m_centre.x + MARKER_SIZE / 2,
                       m_centre.y + MARKER_SIZE / 2};
    wheelBlit(target, m_pMarker.get(), marker.left, marker.top, wheelOverlaps(marker, m_disc));
    const CRect handle = GetHandleRect();
    wheelBlit(target, m_pHandle.get(), handle.left, handle.top, false);
}

void CDropShadowWheel::OnPaintDC(CDC *pDC) { Draw(pDC->Target()); }

void CDropShadowWheel::Notify(UINT message, int value)
{
    if (CWnd *parent = GetParent(); parent != nullptr)
        parent->SendMessage(message, WPARAM(value), 0);
}

void CDropShadowWheel::OnLButtonDown(UINT, CPoint point)
{
    // A numeric edit left with a value it had to correct keeps the press.
    if (CWnd *focus = GetFocus(); focus != nullptr && focus->IsKindOf(RUNTIME_CLASS(CTYEdit)) &&
                                   static_cast<CTYEdit *>(focus)->Validate())
        return;
    if (!m_bReady)
        return;
    m_anchor = point;
    const CRect handle = GetHandleRect();
    if (wheelContains(handle, point)) {
        m_bDragHandle = 1;
    } else {
        m_bMirror = 0;
        if (!wheelContains(m_disc, point))
            return;
        m_bDragDisc = 1;
        m_nDragStartDistance = m_nDistance;
        // A click on the handle's side of the centre (a short distance)
        // drags along that side's diagonal with the pointer mirrored, so
        // that moving away from the handle still lengthens the shadow.
        const int quadrant = wheelQuadrant(point.x - m_centre.x, point.y - m_centre.y);
        if (quadrant == wheelQuadrant(handle.left - m_centre.x, handle.top - m_centre.y)) {
            static const CPoint diagonals[4] = {CPoint{1, -1}, CPoint{-1, -1}, CPoint{-1, 1}, CPoint{1, 1}};
            m_anchor = CPoint{m_centre.x + diagonals[quadrant - 1].x, m_centre.y + diagonals[quadrant - 1].y};
            m_bMirror = 1;
        }
    }
    m_bDragging = 1;
    SetCapture();
}

void CDropShadowWheel::OnMouseMove(UINT, CPoint point)
{
    if (!m_bDragging)
        return;
    if (m_bDragHandle)
        DragHandleTo(point);
    else if (m_bDragDisc)
        DragDiscTo(point);
}

void CDropShadowWheel::DragHandleTo(CPoint point)
{
    const int dx = point.x - m_centre.x, dy = point.y - m_centre.y;
    const double r = double(m_fRadius);
    double x = 0.0, y = 0.0;
    if (dx != 0) {
        const float s = float((double(dy) / PIXELS_PER_INCH) / (double(dx) / PIXELS_PER_INCH));
        x = std::sqrt(r * r / (double(s) * double(s) + 1.0));
        if (dx < 0)
            x = -x;
        y = x * double(s);
    } else {
        y = dy < 0 ? -r : r;
    }
    // With a zero radius the pointer's own direction still gives the angle.
    const double angle = r > 0.0 ? std::atan2(y, x) : std::atan2(double(dy), double(dx));
    const int degrees = int(angle * -WHEEL_DEGREES_PER_RADIAN);
    Notify(WM_SHADOW_WHEEL_ANGLE, degrees);
    SetAngle(degrees);
}

void CDropShadowWheel::DragDiscTo(CPoint point)
{
    if (m_bMirror)
        point = CPoint{2 * m_centre.x - point.x, 2 * m_centre.y - point.y};
    const double a0 = wheelDirection(m_anchor.x - m_centre.x, m_anchor.y - m_centre.y);
    const double a1 = wheelDirection(point.x - m_centre.x, point.y - m_centre.y);
    const int length = int(std::hypot(double(point.x - m_centre.x), double(point.y - m_centre.y)));
    const int along = int(double(length) * std::cos(a1 - a0));
    // The bounds first, so that a wheel without a radius never divides.
    int distance = 0;
    if (along <= 0)
        distance = 0;
    else if (along >= m_nRadiusX)
        distance = MAX_DISTANCE;
    else
        distance = along * MAX_DISTANCE / m_nRadiusX;
    m_nDistance = distance;
    Notify(WM_SHADOW_WHEEL_DISTANCE, distance);
    PlaceDisc();
    Invalidate(FALSE);
}

void CDropShadowWheel::OnLButtonUp(UINT, CPoint)
{
    m_bDragging = m_bDragHandle = m_bDragDisc = 0;
    if (GetCapture() == this)
        ReleaseCapture();
}
