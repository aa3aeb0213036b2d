// The triangle slider: a track with the part up to the thumb filled, the
// thumb a triangle in the band under it, moved by the mouse (an image-list
// drag image follows it) or by the program.
#include "app/controls/triangle_slider.h"

#include "app/afx/afx_ctrl.h"
#include "app/afx/afx_dc.h"
#include "app/afx/afx_mouse.h"
#include "app/controls/control_drawing.h"
#include "app/controls/picture_drawing.h"
#include "app/controls/pix_store_preview.h"
#include "app/controls/slider_bar.h"

#include <algorithm>
#include <string>

using control_drawing::BUTTON_FACE;

IMPLEMENT_DYNAMIC(CTriangleSlider, CWnd)

BEGIN_MESSAGE_MAP(CTriangleSlider, CWnd)
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CTriangleSlider::CTriangleSlider() = default;
CTriangleSlider::~CTriangleSlider() = default;

WND_PEER *CTriangleSlider::CreatePeer(CWnd *pParent) { return AfxCreateMousePeer(this, pParent); }

// The item and the bitmap are checked before the item's place is taken, so a failure there leaves
// the parent's item alone. The window is larger than the item, 6 pixels on either side and 12
// below, which gives the thumb room at both ends of the track. An item of 102 x 10 makes a window
// of 114 x 22 with the track at x 6 to 108 and a travel of 100 pixels.
BOOL CTriangleSlider::CreateFromItem(UINT nID, CWnd *pParent, int nMax, int nMin, int nValue, UINT nBitmapID)
{
    if (pParent == nullptr || pParent->GetDlgItem(int(nID)) == nullptr)
        return FALSE;
    if (nBitmapID != 0 && !m_bmThumb.LoadBitmap(nBitmapID))
        return FALSE;
    CRect place;
    DWORD style = 0;
    AfxTakeItemPlace(pParent, nID, &place, &style);
    const int cw = place.Width(), ch = place.Height();
    m_nID = nID;
    m_nThumbWidth = m_nThumbHeight = 12;
    m_rcTrack = {6, 0, cw + 6, ch};
    m_rcThumbStrip = {0, ch, cw + 11, ch + 11};
    m_nLength = std::max(cw - 2, 0);
    m_nMax = nMax;
    m_nMin = nMin;
    m_nBuddyID = 0;
    // Needs the range and the length set above.
    m_nPosition = PositionOf(nValue);
    const CRect window{place.left - 6, place.top, place.right + 6, place.bottom + 12};
    if (!CWnd::Create(nullptr, "", (style | WS_CHILD | WS_VISIBLE) & ~WS_BORDER, window, pParent, nID))
        return FALSE;
    if (nBitmapID == 0) {
        // The drawn thumb: a triangle on the button face.
        m_bmThumb.CreateBitmap(m_nThumbWidth, m_nThumbHeight, 1, 32, nullptr);
        CDC dc(*m_bmThumb.GetSafeHandle());
        dc.FillSolidRect({0, 0, m_nThumbWidth, m_nThumbHeight}, BUTTON_FACE);
        picture_drawing::fillTriangle(&dc, {5, 0}, {0, 11}, {10, 11}, RGB(194, 207, 220));
        dc.MoveTo(5, 0);
        dc.LineTo(0, 11);
        dc.LineTo(10, 11);
        dc.LineTo(5, 0);
    }
    m_imlThumb.Create(m_nThumbWidth, m_nThumbHeight, ILC_COLOR24 | ILC_MASK, 1, 0);
    // White is the transparent colour of a loaded bitmap. The drawn thumb's corners have the
    // button face colour instead, which matches the background OnPaintDC fills.
    m_imlThumb.Add(&m_bmThumb, RGB(255, 255, 255));
    m_bDragging = 0;
    m_bEnabled = 1;
    return TRUE;
}

// A range of one value or a track without a pixel puts every value at the
// track's start.
int CTriangleSlider::PositionOf(int nValue) const
{
    // The limits are sorted because nMax may be below nMin, and std::clamp needs them in order. A
    // reversed range still works below, as both differences are then negative.
    const int value = std::clamp(nValue, std::min(m_nMin, m_nMax), std::max(m_nMin, m_nMax));
    const int64_t range = int64_t(m_nMax) - m_nMin;
    if (range == 0)
        return 0;
    // Truncates to a pixel: with 0..255 over 100 pixels, 80 lands on 31.
    return int(int64_t(value - m_nMin) * m_nLength / range);
}

// The value is worked out from the pixel, not stored, so a track shorter than the range loses
// detail: 80 over 0..255 on 100 pixels sits at 31 and reads back as 79.
int CTriangleSlider::GetValue() const
{
    if (m_nLength <= 0)
        return m_nMin;
    const double value = double(int64_t(m_nMax) - m_nMin) * m_nPosition / m_nLength + 0.5 + m_nMin;
    return int(value);
}

void CTriangleSlider::SetValue(int nValue)
{
    const int position = PositionOf(nValue);
    // Pixels are compared, not values. A new value that falls on the same pixel causes no repaint
    // and no message to the parent.
    if (position == m_nPosition)
        return;
    m_nPosition = position;
    Invalidate();
    UpdateWindow();
    if (CWnd *parent = GetParent(); parent != nullptr)
        parent->PostMessage(WM_COMMAND, MAKEWPARAM(m_nID, 0), LPARAM(this));
}

// Call after CreateFromItem, which clears the buddy. The value is shown as given, even where the
// thumb can't represent it exactly, but 0 shows the thumb's own value.
void CTriangleSlider::SetBuddyEdit(UINT nEditID, int nValue)
{
    m_nBuddyID = nEditID;
    UpdateBuddy(nValue);
}

void CTriangleSlider::UpdateBuddy(int nValue)
{
    CWnd *parent = GetParent();
    CWnd *buddy = m_nBuddyID != 0 && parent != nullptr ? parent->GetDlgItem(int(m_nBuddyID)) : nullptr;
    if (buddy == nullptr)
        return;
    buddy->SetWindowText(std::to_string(nValue != 0 ? nValue : GetValue()).c_str());
    // The edit takes the focus with its text selected, so typing replaces the number. This happens
    // at each step of a drag too.
    buddy->SetFocus();
    if (buddy->IsKindOf(RUNTIME_CLASS(CEdit)))
        static_cast<CEdit *>(buddy)->SetSel(0, -1);
}

void CTriangleSlider::DrawTrack(CDC *pDC, int position)
{
    picture_drawing::drawSunkenEdge(pDC, m_rcTrack);
    const CRect inner{m_rcTrack.left + 2, m_rcTrack.top + 2, m_rcTrack.right - 2, m_rcTrack.bottom - 2};
    if (inner.Width() <= 0 || inner.Height() <= 0)
        return;
    if (!m_bEnabled) {
        pDC->FillSolidRect(inner, BUTTON_FACE);
        return;
    }
    // The thumb travels further than the inner track is wide, so the split is held at its right
    // end: for a track 102 wide, position 100 would give 108, but the inner part ends at 106.
    const int split = std::clamp(inner.left + position, inner.left, inner.right);
    pDC->FillSolidRect({inner.left, inner.top, split, inner.bottom}, m_crFill);
    pDC->FillSolidRect({split, inner.top, inner.right, inner.bottom}, RGB(255, 255, 255));
}

void CTriangleSlider::DrawThumb(CDC *pDC)
{
    const CPoint at{m_rcTrack.left + m_nPosition - m_nThumbWidth / 2, m_rcThumbStrip.top};
    // During a drag the image list's drag image stands in for the thumb; drawing both would show
    // two.
    if (m_bEnabled && !m_bDragging)
        m_imlThumb.Draw(pDC, 0, at, ILD_TRANSPARENT);
}

void CTriangleSlider::OnPaintDC(CDC *pDC)
{
    CRect client;
    GetClientRect(&client);
    pDC->FillSolidRect(client, BUTTON_FACE);
    control_drawing::frameRect(pDC, m_rcTrack, RGB(0, 0, 0));
    DrawTrack(pDC, m_nPosition);
    DrawThumb(pDC);
}

// Sent rather than posted, so the parent has dealt with the move before the mouse handler goes on,
// and the header can live on the stack.
void CTriangleSlider::NotifyMoved()
{
    if (CWnd *parent = GetParent(); parent != nullptr) {
        NMHDR header;
        header.hwndFrom = this;
        header.idFrom = m_nID;
        header.code = TRIANGLE_SLIDER_MOVED;
        parent->SendMessage(WM_NOTIFY, WPARAM(m_nID), LPARAM(&header));
    }
}

void CTriangleSlider::OnLButtonDown(UINT, CPoint point)
{
    if (AfxFocusedEditRejects(GetParent(), m_nBuddyID, 0))
        return;
    const int along = point.x - m_rcTrack.left;
    const int clamped = std::clamp(along, 0, m_nLength);
    // Zero for a press within the travel. A press 4 pixels left of the track puts the thumb at 0
    // and stores 4, which OnMouseMove adds to later points so that the thumb keeps its distance
    // from the mouse.
    m_nDragOffset = clamped - along;
    m_imlThumb.BeginDrag(0, CPoint{m_nThumbWidth / 2, 0});
    m_nPosition = clamped;
    // Set before the repaint so that DrawThumb leaves the thumb out.
    m_bDragging = 1;
    Invalidate();
    CImageList::DragEnter(this, CPoint{m_rcTrack.left + m_nPosition - m_nThumbWidth / 2, m_rcThumbStrip.top});
    UpdateBuddy(0);
    NotifyMoved();
    // Keeps the moves and the release coming when the mouse leaves the window.
    SetCapture();
}

void CTriangleSlider::OnMouseMove(UINT, CPoint point)
{
    if (!m_bDragging)
        return;
    const int position = std::clamp(point.x - m_rcTrack.left + m_nDragOffset, 0, m_nLength);
    // A move that stays on the same pixel, or past an end already reached, tells the parent
    // nothing.
    if (position == m_nPosition)
        return;
    m_nPosition = position;
    Invalidate();
    CImageList::DragMove(CPoint{m_rcTrack.left + m_nPosition - m_nThumbWidth / 2, m_rcThumbStrip.top});
    UpdateBuddy(0);
    NotifyMoved();
}

void CTriangleSlider::OnLButtonUp(UINT, CPoint)
{
    if (m_bDragging) {
        CImageList::DragLeave(this);
        CImageList::EndDrag();
        ReleaseCapture();
        // Cleared before the repaint, which then draws the resting thumb again.
        m_bDragging = 0;
        Invalidate();
    }
    // Posted on each release, whether or not a drag was under way; the moves themselves are
    // reported by NotifyMoved.
    if (CWnd *parent = GetParent(); parent != nullptr)
        parent->PostMessage(WM_COMMAND, MAKEWPARAM(m_nID, 0), LPARAM(this));
}

void CTriangleSlider::OnDestroy()
{
    // A window destroyed in mid-drag gets no release, so the drag is ended here, before its image
    // list goes.
    if (m_bDragging) {
        CImageList::EndDrag();
        m_bDragging = 0;
    }
    m_imlThumb.DeleteImageList();
    m_bmThumb.DeleteObject();
}
