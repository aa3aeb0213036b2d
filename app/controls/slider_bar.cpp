/*
 * Turns mouse presses, moves and releases into a thumb pixel, and that pixel into the number shown
 * in the buddy edits. Both sliders store pixels, not numbers: a value is worked out afresh from
 * the pixel, the range and the laid-out track length whenever it is asked for. CreateFromItem has
 * to run first, since it swaps the placeholder for the slider's window and sets range and layout.
 * A press then starts a drag, moves update the pixel and repaint, and the release ends the drag,
 * writes the number once more and posts a command to the parent.
 */
#include "app/controls/slider_bar.h"

#include "app/afx/afx_ctrl.h"
#include "app/afx/afx_dc.h"
#include "app/afx/afx_mouse.h"
#include "app/controls/control_drawing.h"
#include "app/controls/number_text.h"
#include "app/controls/ty_edit.h"

#include <algorithm>

using control_drawing::BUTTON_FACE;

namespace {

// The placeholder's window rectangle in the parent's client coordinates
// and its client rectangle, or those of the rectangle given.
bool placeholderRects(CWnd *pParent, UINT nID, const CRect *pRect, CRect *window, CRect *client, DWORD *style)
{
    CWnd *item = pParent->GetDlgItem(int(nID));
    if (item == nullptr)
        return false;
    *style = item->GetStyle();
    if (pRect != nullptr) {
        *window = *pRect;
        *client = {0, 0, pRect->Width(), pRect->Height()};
    } else {
        // The corner is that of the client area, taken by way of the screen, so a border of the
        // item is left out of both rectangles.
        item->GetClientRect(client);
        CPoint origin;
        item->ClientToScreen(&origin);
        pParent->ScreenToClient(&origin);
        *window = {origin.x, origin.y, origin.x + client->Width(), origin.y + client->Height()};
    }
    // The slider takes the id at once; the item's window goes later.
    item->SetDlgCtrlID(0);
    // Style and rectangles have to be read before this call, as the item can no longer be asked
    // for them afterwards.
    item->DestroyWindow();
    return true;
}

// Posts instead of sending, so the parent handles the release after the slider's own handler has
// returned. The lParam is the slider's object pointer, so the slider has to outlive the queued
// message.
void notifyRelease(CWnd *slider, UINT nID)
{
    if (CWnd *parent = slider->GetParent(); parent != nullptr)
        parent->PostMessage(WM_COMMAND, MAKEWPARAM(nID, 0), LPARAM(slider));
}

} // namespace

BOOL AfxFocusedEditRejects(const CWnd *pParent, UINT nBuddy1, UINT nBuddy2)
{
    CWnd *focus = CWnd::GetFocus();
    if (focus == nullptr || !focus->IsKindOf(RUNTIME_CLASS(CTYEdit)))
        return FALSE;
    // Control ids mean something only within one parent, so a buddy is recognised only among the
    // children of the slider's parent. An id of 0 stands for no buddy.
    if (focus->GetParent() == pParent) {
        const UINT id = UINT(focus->GetDlgCtrlID());
        if ((nBuddy1 != 0 && id == nBuddy1) || (nBuddy2 != 0 && id == nBuddy2))
            return FALSE;
    }
    return static_cast<CTYEdit *>(focus)->HasRejectedValue();
}

// ---- CSliderBar

IMPLEMENT_DYNAMIC(CSliderBar, CWnd)

BEGIN_MESSAGE_MAP(CSliderBar, CWnd)
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CSliderBar::CSliderBar() = default;

WND_PEER *CSliderBar::CreatePeer(CWnd *pParent) { return AfxCreateMousePeer(this, pParent); }

BOOL CSliderBar::CreateFromItem(UINT nID, CWnd *pParent, int nMax, int nMin, int nValue, UINT, BOOL bDrawTrack,
                                BOOL bHorizontal, const CRect *pRect)
{
    if (pParent == nullptr)
        return FALSE;
    CRect window, client;
    DWORD style = 0;
    if (!placeholderRects(pParent, nID, pRect, &window, &client, &style))
        return FALSE;
    m_nID = nID;
    m_bDrawTrack = bDrawTrack != FALSE;
    m_bHorizontal = bHorizontal != FALSE;
    m_nMax = nMax;
    m_nMin = nMin;
    // Mapping() takes the track length from the layout, so this has to come before the positionOf
    // call below.
    m_layout = layOutSlider(window, client, m_bDrawTrack, m_bHorizontal);
    if (!Create(nullptr, "", style | WS_CHILD | WS_VISIBLE, m_layout.window, pParent, nID))
        return FALSE;
    m_nPosition = Mapping().positionOf(nValue);
    // The flag starts at 0, so IsEnabled() answers FALSE until the window has been made.
    m_bEnabled = 1;
    return TRUE;
}

SLIDER_MAPPING CSliderBar::Mapping() const { return {m_nMin, m_nMax, m_layout.length(), m_bHorizontal}; }

void CSliderBar::SetBuddyEdit(UINT nEditID, int nValue)
{
    m_nBuddyID = nEditID;
    WriteBuddy(nValue);
}

int CSliderBar::GetPos() const { return Mapping().valueAt(m_nPosition); }

// Values that share a pixel count as the same position. With a range of 0 to 1000 on 100 pixels,
// 500 and 505 both give pixel 50, so going from one to the other repaints nothing and GetPos()
// still answers 500.
void CSliderBar::SetPos(int nValue)
{
    const int position = Mapping().positionOf(nValue);
    if (position == m_nPosition)
        return;
    m_nPosition = position;
    Invalidate();
}

void CSliderBar::SetRangeAndPos(int nMax, int nMin, int nValue)
{
    m_nMax = nMax;
    m_nMin = nMin;
    // positionOf never gives -1, so SetPos cannot return early and the slider is repainted even
    // when the new range puts the thumb on the old pixel.
    m_nPosition = -1;
    SetPos(nValue);
}

void CSliderBar::GetRange(int *pMax, int *pMin) const
{
    *pMax = m_nMax;
    *pMin = m_nMin;
}

void CSliderBar::Enable(BOOL bEnable)
{
    // The painting code reads this flag, not the window's state: when it is clear, the track is
    // drawn in the face colour and the thumb is left out.
    m_bEnabled = bEnable ? 1 : 0;
    Invalidate();
    EnableWindow(bEnable);
}

void CSliderBar::DrawTrack(CDC *pDC, int position)
{
    if (!m_bDrawTrack)
        return;
    const CRect &track = m_layout.track;
    if (m_bEnabled) {
        // The two parts meet at the thumb: with a track starting at 7 and position 40, the fill
        // covers 7 to 47 and the window colour the rest. In a vertical slider the filled part lies
        // above the thumb, on the maximum's side.
        CRect before = track, after = track;
        if (m_bHorizontal)
            before.right = after.left = track.left + position;
        else
            before.bottom = after.top = track.top + position;
        pDC->FillSolidRect(before, m_crFill);
        pDC->FillSolidRect(after, control_drawing::WINDOW);
    } else {
        pDC->FillSolidRect(track, BUTTON_FACE);
    }
    control_drawing::drawBumpEdge(pDC, track);
}

// A triangle pointing at the track on the button face.
void CSliderBar::DrawThumb(CDC *pDC, int position)
{
    const CRect cell = m_layout.thumbCell(position, m_bHorizontal);
    pDC->FillSolidRect(cell, BUTTON_FACE);
    if (!m_bEnabled)
        return;
    const int w = m_layout.thumbWidth, h = m_layout.thumbHeight;
    CPen black(PS_SOLID, 1, RGB(0, 0, 0));
    CPen *before = pDC->SelectObject(&black);
    CPoint corners[3];
    if (m_bHorizontal) {
        // For the 14 by 7 cell the corners are (6,0), (0,6) and (12,6); ending the base at w - 2
        // keeps the tip exactly in the middle.
        corners[0] = {(w - 1) / 2, 0};
        corners[1] = {0, h - 1};
        corners[2] = {w - 2, h - 1};
    } else {
        corners[0] = {0, (h - 1) / 2};
        corners[1] = {w - 1, 0};
        corners[2] = {w - 1, h - 2};
    }
    pDC->MoveTo(cell.left + corners[0].x, cell.top + corners[0].y);
    // LineTo leaves out its end pixel, so the outline has to return to corner 0 to be closed with
    // all its corners drawn.
    for (int i : {1, 2, 0})
        pDC->LineTo(cell.left + corners[i].x, cell.top + corners[i].y);
    // The local pen must not be selected in the DC any more when it is destroyed at the end of
    // this method.
    pDC->SelectObject(before);
}

void CSliderBar::OnPaintDC(CDC *pDC)
{
    CRect client;
    GetClientRect(&client);
    pDC->FillSolidRect(client, BUTTON_FACE);
    if (m_bDrawTrack) {
        control_drawing::frameRect(pDC, m_layout.track, RGB(0, 0, 0));
        DrawTrack(pDC, m_nPosition);
    }
    DrawThumb(pDC, m_nPosition);
    if (m_bWritePending)
        WriteBuddy(0);
}

// Writes only during a drag or when a write is pending, so a call from SetBuddyEdit outside a drag
// just leaves the id recorded. An nValue of 0 means the current value, which is harmless for
// callers passing GetPos().
void CSliderBar::WriteBuddy(int nValue)
{
    if (!m_bDragging && !m_bWritePending)
        return;
    m_bWritePending = 0;
    CWnd *parent = GetParent();
    CWnd *edit = m_nBuddyID != 0 && parent != nullptr ? parent->GetDlgItem(int(m_nBuddyID)) : nullptr;
    if (edit == nullptr)
        return;
    edit->SetWindowText(number_text::printWhole(nValue != 0 ? nValue : GetPos()).c_str());
    // Focus and full selection let the user type a new number over the written one straight after
    // the drag.
    edit->SetFocus();
    if (edit->IsKindOf(RUNTIME_CLASS(CEdit)))
        static_cast<CEdit *>(edit)->SetSel(0, 65535);
}

void CSliderBar::OnLButtonDown(UINT, CPoint point)
{
    // Checked before any state changes, so a refused press starts no drag and leaves the thumb
    // where it was.
    if (AfxFocusedEditRejects(GetParent(), m_nBuddyID, 0))
        return;
    // Has to be set before WriteBuddy, which otherwise returns without writing.
    m_bDragging = 1;
    const SLIDER_GRAB grab = grabSlider(TrackStart(), m_layout.length(), Along(point));
    m_nGrabOffset = grab.offset;
    m_nPosition = grab.position;
    Invalidate();
    WriteBuddy(GetPos());
    // With the capture, moves and the release still arrive when the pointer leaves the slider's
    // window.
    SetCapture();
}

void CSliderBar::OnMouseMove(UINT, CPoint point)
{
    if (!m_bDragging)
        return;
    const int position = dragSlider(TrackStart(), m_layout.length(), m_nGrabOffset, Along(point));
    if (position != m_nPosition) {
        m_nPosition = position;
        Invalidate();
    }
    WriteBuddy(GetPos());
    if (CWnd *parent = GetParent(); parent != nullptr) {
        NMHDR header;
        header.hwndFrom = this;
        header.idFrom = m_nID;
        header.code = SLIDER_DRAG_NOTIFY;
        // Sent even when the pixel has not changed. SendMessage returns only after the parent has
        // handled it, so the header may live on the stack.
        parent->SendMessage(WM_NOTIFY, WPARAM(m_nID), LPARAM(&header));
    }
}

// A release without a drag leaves the thumb alone but still writes the buddy and posts the
// command.
void CSliderBar::OnLButtonUp(UINT, CPoint point)
{
    if (m_bDragging) {
        ReleaseCapture();
        m_nPosition = dragSlider(TrackStart(), m_layout.length(), m_nGrabOffset, Along(point));
        Invalidate();
    }
    m_bDragging = 0;
    // The drag flag is already clear here, so the pending flag is what lets the last write
    // through.
    m_bWritePending = 1;
    WriteBuddy(GetPos());
    notifyRelease(this, m_nID);
}

// ---- CRangeSliderBar

IMPLEMENT_DYNAMIC(CRangeSliderBar, CWnd)

BEGIN_MESSAGE_MAP(CRangeSliderBar, CWnd)
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CRangeSliderBar::CRangeSliderBar() = default;

WND_PEER *CRangeSliderBar::CreatePeer(CWnd *pParent) { return AfxCreateMousePeer(this, pParent); }

BOOL CRangeSliderBar::CreateFromItem(UINT nID, CWnd *pParent, int nMax, int nMin, int nLow, int nHigh, UINT,
                                     BOOL bHorizontal)
{
    if (pParent == nullptr)
        return FALSE;
    CRect window, client;
    DWORD style = 0;
    if (!placeholderRects(pParent, nID, nullptr, &window, &client, &style))
        return FALSE;
    m_nID = nID;
    m_bHorizontal = bHorizontal ? 1 : 0;
    m_nMax = nMax;
    m_nMin = nMin;
    // The layout is not set yet, but clampValue needs only the range, not the track length.
    const SLIDER_MAPPING mapping = Mapping();
    nLow = mapping.clampValue(nLow);
    nHigh = mapping.clampValue(nHigh);
    // Keeps the high value above the low one: 40 and 30 become 40 and 41. At the top of the range
    // the extra one is clamped away again by positionOf, and both thumbs share the last pixel.
    if (nHigh <= nLow)
        nHigh = nLow + 1;
    m_layout = layOutRangeSlider(window, client, m_bHorizontal != 0);
    if (!Create(nullptr, "", style | WS_CHILD | WS_VISIBLE, m_layout.window, pParent, nID))
        return FALSE;
    m_nLowPos = Mapping().positionOf(nLow);
    m_nHighPos = Mapping().positionOf(nHigh);
    return TRUE;
}

SLIDER_MAPPING CRangeSliderBar::Mapping() const { return {m_nMin, m_nMax, m_layout.length(), m_bHorizontal != 0}; }

void CRangeSliderBar::SetBuddyEdits(UINT nLowID, UINT nHighID, BOOL bWriteNow, int nLow, int nHigh)
{
    m_nLowBuddyID = nLowID;
    m_nHighBuddyID = nHighID;
    if (bWriteNow) {
        // Opens the gate in WriteBuddies, which is otherwise closed outside a drag.
        m_bWritePending = 1;
        WriteBuddies(nLow, nHigh);
    }
}

int CRangeSliderBar::GetLow() const { return Mapping().valueAt(m_nLowPos); }
int CRangeSliderBar::GetHigh() const { return Mapping().valueAt(m_nHighPos); }

void CRangeSliderBar::SetPositions(int *pLow, int *pHigh)
{
    const SLIDER_MAPPING mapping = Mapping();
    *pLow = mapping.clampValue(*pLow);
    *pHigh = mapping.clampValue(*pHigh);
    // The high value wins: 70 and 50 become 50 and 50. The caller sees the corrected pair even if
    // no thumb moves.
    if (*pHigh < *pLow)
        *pLow = *pHigh;
    const int low = mapping.positionOf(*pLow), high = mapping.positionOf(*pHigh);
    if (low == m_nLowPos && high == m_nHighPos)
        return;
    m_nLowPos = low;
    m_nHighPos = high;
    Invalidate();
}

// Clamps both values but does not compare them, so the caller has to pass nLow no greater than
// nHigh; grabbing and dragging rely on that order.
void CRangeSliderBar::SetRangeAndPositions(int nMax, int nMin, int nLow, int nHigh)
{
    m_nMax = nMax;
    m_nMin = nMin;
    const SLIDER_MAPPING mapping = Mapping();
    m_nLowPos = mapping.positionOf(mapping.clampValue(nLow));
    m_nHighPos = mapping.positionOf(mapping.clampValue(nHigh));
    Invalidate();
    UpdateWindow();
}

// Paints the whole track in one colour and ignores the pixels, which an override receives as the
// track's start and end.
void CRangeSliderBar::DrawTrack(CDC *pDC, int, int)
{
    pDC->FillSolidRect(m_layout.track, RGB(128, 128, 128));
    control_drawing::drawBumpEdge(pDC, m_layout.track);
}

void CRangeSliderBar::OnPaintDC(CDC *pDC)
{
    CRect client;
    GetClientRect(&client);
    pDC->FillSolidRect(client, BUTTON_FACE);
    DrawTrack(pDC, TrackStart(), TrackStart() + m_layout.length());
    const bool horizontal = m_bHorizontal != 0;
    for (const CRect &cell : {m_layout.lowCell(m_nLowPos, horizontal), m_layout.highCell(m_nHighPos, horizontal)}) {
        pDC->FillSolidRect(cell, RGB(225, 153, 184));
        control_drawing::drawBumpEdge(pDC, cell);
    }
}

void CRangeSliderBar::WriteBuddies(int nLow, int nHigh)
{
    if (!m_nDrag && !m_bWritePending)
        return;
    m_bWritePending = 0;
    CWnd *parent = GetParent();
    if (parent == nullptr)
        return;
    // An edit reports a text change to its parent while SetWindowText is still running, so the
    // first change arrives before the second edit has its new text.
    m_bAcceptTyped = 0;
    if (CWnd *low = m_nLowBuddyID != 0 ? parent->GetDlgItem(int(m_nLowBuddyID)) : nullptr; low != nullptr)
        low->SetWindowText(number_text::printWhole(nLow != 0 ? nLow : GetLow()).c_str());
    if (CWnd *high = m_nHighBuddyID != 0 ? parent->GetDlgItem(int(m_nHighBuddyID)) : nullptr; high != nullptr)
        high->SetWindowText(number_text::printWhole(nHigh != 0 ? nHigh : GetHigh()).c_str());
    m_bAcceptTyped = 1;
}

void CRangeSliderBar::OnLButtonDown(UINT, CPoint point)
{
    if (AfxFocusedEditRejects(GetParent(), m_nLowBuddyID, m_nHighBuddyID))
        return;
    const bool horizontal = m_bHorizontal != 0;
    m_grab = grabRangeSlider(Along(point) - TrackStart(), m_nLowPos, m_nHighPos, m_layout.length(), horizontal);
    // A press between the thumbs takes neither, and m_nDrag stays 0 so that later moves are
    // ignored.
    if (m_grab.thumb == 0)
        return;
    (m_grab.thumb == 1 ? m_nLowPos : m_nHighPos) = m_grab.position;
    // Moves are measured from this point, not from the previous move.
    m_nPressAt = Along(point);
    m_nDrag = int16_t(m_grab.thumb);
    Invalidate();
    WriteBuddies(GetLow(), GetHigh());
    SetCapture();
}

void CRangeSliderBar::OnMouseMove(UINT, CPoint point)
{
    if (!m_nDrag)
        return;
    // m_grab keeps the position from the press, so a pointer that overshoots the other thumb has
    // to come back the same way before this thumb moves again.
    const int position = dragRangeSlider(m_grab, Along(point) - m_nPressAt, m_nLowPos, m_nHighPos, m_layout.length(),
                                         m_bHorizontal != 0);
    (m_nDrag == 1 ? m_nLowPos : m_nHighPos) = position;
    Invalidate();
    WriteBuddies(GetLow(), GetHigh());
}

// The thumb stays where the last move put it; the release point is not used.
void CRangeSliderBar::OnLButtonUp(UINT, CPoint)
{
    if (m_nDrag) {
        ReleaseCapture();
        Invalidate();
    }
    m_nDrag = 0;
    m_bWritePending = 1;
    WriteBuddies(GetLow(), GetHigh());
    notifyRelease(this, m_nID);
}
