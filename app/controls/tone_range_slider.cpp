/*
 * Shows a tone range twice, as two thumbs on a slider and as three grey zones on a bar, and keeps
 * the two in step. The slider owns the bar and pushes its thumbs' pixel positions to it after the
 * base class has moved them, so the bar neither converts nor checks what it gets. Until the first
 * such push, the bar draws zones it scaled itself from the default tones.
 */
#include "app/controls/tone_range_slider.h"

#include "app/afx/afx_dc.h"
#include "app/afx/afx_mouse.h"
#include "app/controls/control_drawing.h"
#include "app/controls/pix_store_preview.h"

namespace {

constexpr int TONE_MAX = 255;
constexpr int TONE_LOW = 80;
constexpr int TONE_HIGH = 180;

} // namespace

// ---- the bar

IMPLEMENT_DYNAMIC(CToneRangeBar, CStatic)

WND_PEER *CToneRangeBar::CreatePeer(CWnd *pParent) { return CWnd::CreatePeer(pParent); }

BOOL CToneRangeBar::Attach(CWnd *pParent, UINT nID)
{
    CRect place;
    DWORD style = 0;
    // A second call fails here because the window already exists.
    if (IsWindow() || !AfxTakeItemPlace(pParent, nID, &place, &style))
        return FALSE;
    // Made as a window of its own so that its painting is ours.
    if (!CWnd::Create(nullptr, "", style | WS_CHILD | WS_VISIBLE, place, pParent, nID))
        return FALSE;
    CRect client;
    GetClientRect(&client);
    m_nWidth = client.Width();
    m_nLowPos = ScaleValue(TONE_LOW);
    m_nHighPos = ScaleValue(TONE_HIGH);
    return TRUE;
}

// At a width of 200, tone 80 gives 62 and 180 gives 141. The product is taken in 64 bits, and
// m_nWidth must be set first.
int CToneRangeBar::ScaleValue(int value) const { return int(int64_t(value) * m_nWidth / TONE_MAX); }

void CToneRangeBar::SetPositions(int nLow, int nHigh)
{
    m_nLowPos = nLow;
    m_nHighPos = nHigh;
    if (IsWindow())
        Invalidate();
}

void CToneRangeBar::OnPaintDC(CDC *pDC)
{
    CRect client;
    GetClientRect(&client);
    const int low = client.left + m_nLowPos, high = client.left + m_nHighPos;
    pDC->FillSolidRect(CRect{client.left, client.top, low, client.bottom}, SHADOWS);
    pDC->FillSolidRect(CRect{low, client.top, high, client.bottom}, MIDTONES);
    pDC->FillSolidRect(CRect{high, client.top, client.right - 1, client.bottom}, HIGHLIGHTS);
    // Drawn last, since the zone fills would cover it.
    control_drawing::drawSunkenEdge(pDC, client);
}

// ---- the slider

IMPLEMENT_DYNAMIC(CToneRangeSlider, CRangeSliderBar)

BEGIN_MESSAGE_MAP(CToneRangeSlider, CRangeSliderBar)
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

BOOL CToneRangeSlider::Attach(CWnd *pParent, UINT nSliderID, UINT nBarID, UINT nLowEdit, UINT nHighEdit)
{
    if (!m_bar.Attach(pParent, nBarID))
        return FALSE;
    if (!CreateFromItem(nSliderID, pParent, TONE_MAX, 0, TONE_LOW, TONE_HIGH, 0, TRUE))
        return FALSE;
    SetBuddyEdits(nLowEdit, nHighEdit, FALSE, 0, 0);
    return TRUE;
}

void CToneRangeSlider::SetPositions(int *pLow, int *pHigh)
{
    // The base goes first: it may clamp the values, and TellBar reads the thumbs as it leaves
    // them.
    CRangeSliderBar::SetPositions(pLow, pHigh);
    m_bWritePending = 1;
    WriteBuddies(0, 0);
    TellBar();
}

void CToneRangeSlider::TellBar() { m_bar.SetPositions(GetLowPixel(), GetHighPixel()); }

void CToneRangeSlider::OnLButtonDown(UINT nFlags, CPoint point)
{
    CRangeSliderBar::OnLButtonDown(nFlags, point);
    // A press moves a thumb too.
    if (IsDragging())
        TellBar();
}

void CToneRangeSlider::OnMouseMove(UINT nFlags, CPoint point)
{
    CRangeSliderBar::OnMouseMove(nFlags, point);
    if (IsDragging())
        TellBar();
}
