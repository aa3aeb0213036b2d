/*
 * Keeps a slider's state as one pixel position along a track and turns it into a value only when
 * asked. CreateFromItem must come first: it sets owner, range and track, on which the mapping,
 * painting and mouse handling rest. A press or a drag changes the position, asks for a repaint,
 * writes the buddy edit and then tells the owner. Painting reads the owner's edited colour afresh,
 * so a change there needs only an Invalidate here.
 */
#include "app/panels/colors/color_channel_slider.h"

#include "app/afx/afx_mouse.h"
#include "app/controls/control_drawing.h"
#include "app/controls/number_text.h"
#include "app/controls/slider_bar.h"
#include "app/controls/slider_geometry.h"
#include "app/panels/colors/color_drawing.h"
#include "app/panels/colors/color_palette_dialog.h"
#include "app/panels/colors/color_plane.h"
#include "pixels/color.h"

#include <algorithm>
#include <vector>

using control_drawing::BUTTON_FACE;

IMPLEMENT_DYNAMIC(CColorChannelSlider, CWnd)

BEGIN_MESSAGE_MAP(CColorChannelSlider, CWnd)
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CColorChannelSlider::CColorChannelSlider() = default;
CColorChannelSlider::~CColorChannelSlider() = default;

WND_PEER *CColorChannelSlider::CreatePeer(CWnd *pParent) { return AfxCreateMousePeer(this, pParent); }

BOOL CColorChannelSlider::CreateFromItem(int nChannel, UINT nItemID, CColorPaletteDialog *pOwner, int nMax, int nMin,
                                         int nValue, UINT nBitmapID)
{
    if (pOwner == nullptr || nBitmapID != 0)
        return FALSE;
    // Placement and style are read before the placeholder is destroyed below, as the new window is
    // made from both.
    CRect item;
    DWORD style = 0;
    if (!color_drawing::itemPlacement(pOwner, nItemID, &item, &style))
        return FALSE;
    m_pOwner = pOwner;
    m_nChannel = nChannel;
    m_nMax = nMax;
    m_nMin = nMin;
    // The track is the item's client area moved right by the thumb's half
    // width, an even number of pixels wide; the thumb hangs under it.
    m_track = {7, 0, 7 + item.Width(), item.Height()};
    // An item 101 pixels wide gives a track from 7 to 108, which is cut to 107, so the length
    // becomes 100.
    if (m_track.Width() % 2 != 0)
        --m_track.right;
    m_nThumbTop = m_track.bottom;
    // The thumb is centred on the position, so at either end half of it reaches past the track.
    // Seven pixels more on each side and below keep it inside the window.
    const CRect window{item.left - 7, item.top, item.right + 7, item.bottom + 7};
    CWnd *placeholder = pOwner->GetDlgItem(int(nItemID));
    placeholder->SetDlgCtrlID(0);
    placeholder->DestroyWindow();
    if (!Create(nullptr, "", (style & ~DWORD(SS_TYPEMASK)) | WS_CHILD, window, pOwner, nItemID))
        return FALSE;
    // At least one pixel each way, so that an item without area still gets a bitmap.
    m_pRamp = std::make_unique<CDIBSection>(std::max(m_track.Width(), 1), std::max(m_track.Height(), 1));
    // Needs the range and track set above.
    m_nPosition = PositionOf(nValue);
    return TRUE;
}

// The length handed to the mapping is at least 1, even while the track is empty; PositionOf does
// the same.
int CColorChannelSlider::ValueAt(int position) const
{
    return SLIDER_MAPPING{m_nMin, m_nMax, std::max(Length(), 1), true}.valueAt(position);
}

int CColorChannelSlider::PositionOf(int value) const
{
    return SLIDER_MAPPING{m_nMin, m_nMax, std::max(Length(), 1), true}.positionOf(value);
}

// The maximum is kept at least one above the minimum: SetRange(5, 5) gives 5 to 6. The thumb keeps
// its pixel position, so GetPos may give another value until SetPos is called.
void CColorChannelSlider::SetRange(int nMin, int nMax)
{
    m_nMin = nMin;
    m_nMax = std::max(nMax, nMin + 1);
}

// Neither writes the buddy nor calls the owner, unlike a drag. A value whose place lies off the
// track is ignored. Only the pixel is kept: on a 100 pixel track the values 0 to 255 share 101
// places, so GetPos need not return the value set.
void CColorChannelSlider::SetPos(int nValue)
{
    const int position = PositionOf(nValue);
    if (position == m_nPosition || position < 0 || position > Length())
        return;
    m_nPosition = position;
    Invalidate();
}

int CColorChannelSlider::GetPos() const { return ValueAt(m_nPosition); }

void CColorChannelSlider::BuildRamp()
{
    if (m_pRamp == nullptr || m_pOwner == nullptr)
        return;
    color_plane::PLANE_COLOR start;
    if (COLOR *edited = m_pOwner->EditedColor(); edited != nullptr) {
        edited->viewRGB(&start.red, &start.green, &start.blue);
        edited->viewHSB(&start.hue, &start.saturation, &start.brightness);
    }
    const int width = m_pRamp->Width(), height = m_pRamp->Height();
    std::vector<uint32_t> columns(size_t(width), 0);
    // The row starts as the bitmap's present first line; it is computed once and then copied to
    // all lines.
    for (int x = 0; x < width; ++x)
        columns[size_t(x)] = m_pRamp->Bits()[x];
    color_plane::buildRamp(m_pOwner->m_nModel, m_nChannel, start, width, columns.data());
    for (int y = 0; y < height; ++y)
        std::copy(columns.begin(), columns.end(), m_pRamp->Bits() + y * width);
}

void CColorChannelSlider::DrawThumb(CDC *pDC)
{
    // With the track at 7 and position 0 the base runs from x 0 to 12 and the tip is at x 6, on
    // the track's lower edge.
    const int left = m_track.left + m_nPosition - 7;
    CPen black(PS_SOLID, 1, RGB(0, 0, 0));
    CPen *before = pDC->SelectObject(&black);
    pDC->MoveTo(left + (THUMB_WIDTH - 1) / 2, m_nThumbTop);
    pDC->LineTo(left, m_nThumbTop + THUMB_HEIGHT - 1);
    pDC->LineTo(left + THUMB_WIDTH - 2, m_nThumbTop + THUMB_HEIGHT - 1);
    pDC->LineTo(left + (THUMB_WIDTH - 1) / 2, m_nThumbTop);
    // The pen is a local object, so it must be out of the device context before it goes.
    pDC->SelectObject(before);
}

void CColorChannelSlider::OnPaintDC(CDC *pDC)
{
    CRect client;
    GetClientRect(&client);
    pDC->FillSolidRect(client, BUTTON_FACE);
    BuildRamp();
    if (m_pRamp != nullptr) {
        CDC memory(*m_pRamp);
        pDC->BitBlt(m_track.left, m_track.top, m_track.Width(), m_track.Height(), &memory, 0, 0, SRCCOPY);
    }
    DrawThumb(pDC);
}

void CColorChannelSlider::WriteBuddy()
{
    // Outside a drag nothing is written, so a value set by SetPos does not disturb the edit or the
    // focus.
    if (!m_bDragging || m_nBuddyID == 0 || GetParent() == nullptr)
        return;
    CWnd *edit = GetParent()->GetDlgItem(int(m_nBuddyID));
    if (edit == nullptr)
        return;
    edit->SetWindowText(number_text::printWhole(GetPos()).c_str());
    edit->SetFocus();
    // Selects the whole number, so that typing replaces it.
    if (edit->IsKindOf(RUNTIME_CLASS(CEdit)))
        static_cast<CEdit *>(edit)->SetSel(0, 65535);
}

void CColorChannelSlider::OnLButtonDown(UINT, CPoint point)
{
    if (AfxFocusedEditRejects(GetParent(), m_nBuddyID, 0))
        return;
    // Set before WriteBuddy, which does nothing without it.
    m_bDragging = 1;
    const SLIDER_GRAB grab = grabSlider(m_track.left, Length(), point.x);
    m_nOffset = grab.offset;
    m_nPosition = grab.position;
    Invalidate();
    WriteBuddy();
    if (m_pOwner != nullptr)
        m_pOwner->OnSliderMoved(m_nChannel);
    // With the capture, moves outside the window still reach the drag.
    SetCapture();
}

void CColorChannelSlider::OnMouseMove(UINT, CPoint point)
{
    if (!m_bDragging)
        return;
    // The offset taken at the press keeps the thumb at the same distance from the pointer during
    // the drag.
    m_nPosition = dragSlider(m_track.left, Length(), m_nOffset, point.x);
    Invalidate();
    WriteBuddy();
    if (m_pOwner != nullptr)
        m_pOwner->OnSliderMoved(m_nChannel);
}

void CColorChannelSlider::OnLButtonUp(UINT, CPoint point)
{
    // A release whose press was rejected finds no drag and leaves the capture and position alone.
    if (m_bDragging) {
        ReleaseCapture();
        m_nPosition = dragSlider(m_track.left, Length(), m_nOffset, point.x);
        Invalidate();
    }
    m_bDragging = 0;
}
