/*
 * Lets the user pick a low and a high value with two thumbs on one track, kept in step with two
 * optional edits. The state is a pair of pixel positions with 0 <= low <= high <= m_nSpan; ValueAt
 * and PositionOf convert between them and values. The mouse handlers move a position, then write
 * the edits and notify the parent, while SetValues brings values in from outside and corrects
 * them. SubclassItem has to succeed first, since it sets the range, the track and the thumb image.
 */
#include "app/controls/range_slider.h"

#include "app/afx/afx_common_dlg.h"
#include "app/afx/afx_ctrl.h"
#include "app/afx/afx_dc.h"
#include "app/afx/afx_mouse.h"
#include "app/controls/control_drawing.h"
#include "app/controls/number_text.h"
#include "app/controls/slider_bar.h"
#include "resources/string_table.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

constexpr COLORREF RANGE_THUMB_FILL = RGB(225, 153, 184);
constexpr COLORREF RANGE_THUMB_MASK = RGB(255, 255, 255);
constexpr UINT MESSAGE_RANGE = 4601;
constexpr UINT MESSAGE_CLOSEST = 4602;

// "%1", "%2" of a string-table text replaced by the numbers.
std::string rangeSliderText(UINT nID, int first, int second)
{
    // A missing string gives an empty text. With 3 and 9, "%1 to %2" becomes "3 to 9"; each search
    // resumes behind the number just put in.
    std::string text = loadString(int32_t(nID)) != nullptr ? loadString(int32_t(nID)) : "";
    const std::string values[] = {number_text::printWhole(first), number_text::printWhole(second)};
    for (int i = 0; i < 2; ++i) {
        const std::string mark = "%" + std::to_string(i + 1);
        for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + values[i].size()))
            text.replace(at, mark.size(), values[i]);
    }
    return text;
}

} // namespace

IMPLEMENT_DYNAMIC(CRangeSlider, CWnd)

BEGIN_MESSAGE_MAP(CRangeSlider, CWnd)
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CRangeSlider::CRangeSlider() = default;

CRangeSlider::~CRangeSlider()
{
    // The drag image belongs to CImageList as a whole, not to this window, so a slider destroyed
    // in mid-drag has to end it.
    if (m_nDrag != 0) {
        CImageList::DragLeave(this);
        CImageList::EndDrag();
    }
}

WND_PEER *CRangeSlider::CreatePeer(CWnd *pParent) { return AfxCreateMousePeer(this, pParent); }

BOOL CRangeSlider::SubclassItem(UINT nID, CWnd *pParent, int nMax, int nMin, int nLow, int nHigh, UINT nBitmapID)
{
    if (pParent == nullptr)
        return FALSE;
    CWnd *item = pParent->GetDlgItem(int(nID));
    if (item == nullptr)
        return FALSE;
    CRect client;
    item->GetClientRect(&client);
    // Values and positions divide by both widths.
    if (nMax <= nMin || client.Width() <= 0)
        return FALSE;
    // The last test before the item is destroyed: a FALSE up to here leaves the parent's item in
    // place.
    if (!MakeThumb(nBitmapID))
        return FALSE;
    const DWORD style = item->GetStyle();
    CPoint origin;
    item->ClientToScreen(&origin);
    pParent->ScreenToClient(&origin);
    CRect window{origin.x, origin.y, origin.x + client.Width(), origin.y + client.Height()};
    item->SetDlgCtrlID(0);
    item->DestroyWindow();
    // The window is wider than the item by a thumb at each end, because at position 0 the low
    // thumb lies wholly left of the track and at m_nSpan the high one wholly right of it. The
    // track itself keeps the item's client width.
    window = {window.left - THUMB_WIDTH, window.top - THUMB_WIDTH, window.right + THUMB_WIDTH,
              window.bottom + THUMB_WIDTH};
    m_nID = nID;
    if (!Create(nullptr, "", style | WS_CHILD | WS_VISIBLE, window, pParent, nID))
        return FALSE;

    m_track = {client.left + THUMB_WIDTH, client.top + THUMB_HEIGHT / 2, client.right + THUMB_WIDTH,
               client.bottom + THUMB_HEIGHT / 2};
    CRect own;
    GetClientRect(&own);
    // ThumbCorner takes only the tops from these rectangles: the low thumb starts 3 pixels above
    // the track, the high one ends 3 pixels below it.
    m_lowThumb = {own.left, m_track.top - 3, own.left + THUMB_WIDTH, m_track.top + THUMB_HEIGHT - 3};
    m_highThumb = {own.right - THUMB_WIDTH, m_track.bottom - THUMB_HEIGHT + 3, own.right, m_track.bottom + 3};

    m_nSpan = m_track.Width();
    m_nMax = nMax;
    m_nMin = nMin;
    nLow = std::clamp(nLow, nMin, nMax);
    nHigh = std::clamp(nHigh, nMin, nMax);
    m_nLowPos = PositionOf(nLow);
    // A high value not above the low one becomes low + 1, capped at the maximum: in 0..255, 100
    // and 100 start as 100 and 101, but 255 and 255 stay equal.
    m_nHighPos = PositionOf(nHigh > nLow ? nHigh : std::min(nLow + 1, nMax));
    return TRUE;
}

bool CRangeSlider::MakeThumb(UINT nBitmapID)
{
    m_thumbImages.DeleteImageList();
    m_thumbBitmap.DeleteObject();
    if (nBitmapID != 0) {
        if (!m_thumbBitmap.LoadBitmap(nBitmapID))
            return false;
    } else {
        if (!m_thumbBitmap.CreateBitmap(THUMB_WIDTH, THUMB_HEIGHT, 1, 32, nullptr))
            return false;
        CDC dc(*m_thumbBitmap.m_hObject);
        const CRect cell{0, 0, THUMB_WIDTH, THUMB_HEIGHT};
        dc.FillSolidRect(cell, RANGE_THUMB_FILL);
        control_drawing::drawBumpEdge(&dc, cell);
    }
    // Drawing and dragging use image 0, so the thumb must be the list's first. Its white pixels
    // become transparent.
    return m_thumbImages.Create(THUMB_WIDTH, THUMB_HEIGHT, ILC_COLOR24 | ILC_MASK, 1, 0) &&
           m_thumbImages.Add(&m_thumbBitmap, RANGE_THUMB_MASK) == 0;
}

int CRangeSlider::ValueAt(int position) const
{
    if (m_nSpan <= 0)
        return m_nMin;
    // Rounds down, as PositionOf does, so a round trip can lose a pixel: for 0..255 over 100
    // pixels, position 50 gives 127, and 127 gives position 49.
    return int(int64_t(m_nMin) + (int64_t(m_nMax) - m_nMin) * position / m_nSpan);
}

int CRangeSlider::PositionOf(int value) const
{
    if (m_nMax <= m_nMin)
        return 0;
    return int((int64_t(value) - m_nMin) * m_nSpan / (int64_t(m_nMax) - m_nMin));
}

void CRangeSlider::SetEditIds(UINT nLowID, UINT nHighID)
{
    m_nLowEditID = nLowID;
    m_nHighEditID = nHighID;
    UpdateEdits();
}

// ---- drawing

CPoint CRangeSlider::ThumbCorner(int thumb) const
{
    // The low thumb ends at its position and the high one begins at its own, so the two stand side
    // by side without covering each other even at equal positions.
    return thumb == 1 ? CPoint{m_track.left + m_nLowPos - THUMB_WIDTH, m_lowThumb.top}
                      : CPoint{m_track.left + m_nHighPos, m_highThumb.top};
}

// The track between two pixels along it: its top and bottom lines, and its
// end lines where the stretch reaches an end.
void CRangeSlider::DrawTrack(CDC *pDC, int nFrom, int nTo)
{
    if (nFrom <= m_track.left)
        pDC->FillSolidRect(CRect{m_track.left - 1, m_track.top, m_track.left, m_track.bottom}, RGB(0, 0, 0));
    if (nTo >= m_track.right)
        pDC->FillSolidRect(CRect{m_track.right, m_track.top, m_track.right + 1, m_track.bottom}, RGB(0, 0, 0));
    nFrom = std::max(nFrom, int(m_track.left));
    nTo = std::min(nTo, int(m_track.right));
    if (nTo <= nFrom)
        return;
    pDC->FillSolidRect(CRect{nFrom, m_track.top, nTo, m_track.top + 1}, RGB(0, 0, 0));
    pDC->FillSolidRect(CRect{nFrom, m_track.bottom - 1, nTo, m_track.bottom}, RGB(0, 0, 0));
}

void CRangeSlider::OnPaintDC(CDC *pDC)
{
    CRect client;
    GetClientRect(&client);
    pDC->FillSolidRect(client, control_drawing::BUTTON_FACE);
    DrawTrack(pDC, m_track.left, m_track.right);
    // A thumb being dragged shows as the drag image only.
    for (int thumb = 1; thumb <= 2; ++thumb)
        if (m_nDrag != thumb)
            m_thumbImages.Draw(pDC, 0, ThumbCorner(thumb), ILD_TRANSPARENT);
}

// ---- the mouse

void CRangeSlider::OnLButtonDown(UINT, CPoint point)
{
    if (AfxFocusedEditRejects(GetParent(), m_nLowEditID, m_nHighEditID))
        return;
    // The grab offset carries the pressed pixel to the thumb's position,
    // on the press and on every move alike: inside a thumb it keeps the
    // thumb where it is, past an end it takes that end, elsewhere it
    // centres the thumb under the mouse.
    const int d = point.x - m_track.left;
    // Right of the low position the press concerns the high thumb, and between the two positions
    // it does nothing. With low 20, high 80 and span 200, a press at 83 inside the thumb gives
    // offset -3 and leaves it at 80; a press at 210 gives -10 and takes it to 200.
    if (d > m_nLowPos) {
        if (d < m_nHighPos)
            return;
        if (d <= m_nHighPos + THUMB_WIDTH)
            m_nGrabOffset = m_nHighPos - d;
        else if (d > m_nSpan)
            m_nGrabOffset = m_nSpan - d;
        else
            m_nGrabOffset = -THUMB_WIDTH / 2;
        // The other thumb's position is the bound, which keeps low <= high throughout a drag.
        m_nHighPos = std::clamp(d + m_nGrabOffset, m_nLowPos, m_nSpan);
        m_nDrag = 2;
    } else {
        if (d >= m_nLowPos - THUMB_WIDTH)
            m_nGrabOffset = m_nLowPos - d;
        else if (d < 0)
            m_nGrabOffset = -d;
        else
            m_nGrabOffset = THUMB_WIDTH / 2;
        m_nLowPos = std::clamp(d + m_nGrabOffset, 0, m_nHighPos);
        m_nDrag = 1;
    }
    Invalidate();
    // The hot spot is the image's corner, so ThumbCorner can be passed to DragEnter and DragMove
    // as it is.
    m_thumbImages.BeginDrag(0, CPoint{0, 0});
    CImageList::DragEnter(this, ThumbCorner(m_nDrag));
    UpdateEdits();
    NotifyMoved();
    // With the mouse captured, moves and the release arrive even from outside the window, so that
    // OnLButtonUp can end the drag.
    SetCapture();
}

void CRangeSlider::OnMouseMove(UINT, CPoint point)
{
    if (m_nDrag == 0)
        return;
    const int wanted = point.x + m_nGrabOffset - m_track.left;
    int &position = m_nDrag == 1 ? m_nLowPos : m_nHighPos;
    const int moved = m_nDrag == 1 ? std::clamp(wanted, 0, m_nHighPos) : std::clamp(wanted, m_nLowPos, m_nSpan);
    if (moved == position)
        return;
    position = moved;
    CImageList::DragMove(ThumbCorner(m_nDrag));
    UpdateEdits();
    NotifyMoved();
}

void CRangeSlider::OnLButtonUp(UINT, CPoint)
{
    if (m_nDrag == 0)
        return;
    CImageList::DragLeave(this);
    CImageList::EndDrag();
    ReleaseCapture();
    // Cleared before the repaint so that OnPaintDC draws this thumb again, and so that the
    // destructor does not end the drag a second time.
    m_nDrag = 0;
    Invalidate();
    // Posted, not sent: the parent handles it after this handler has returned. It comes once per
    // drag, while NotifyMoved reports the press and each change of position.
    if (CWnd *parent = GetParent(); parent != nullptr)
        parent->PostMessage(WM_COMMAND, MAKEWPARAM(m_nID, 0), LPARAM(this));
}

void CRangeSlider::NotifyMoved()
{
    CWnd *parent = GetParent();
    if (parent == nullptr)
        return;
    NMHDR header;
    header.hwndFrom = this;
    header.idFrom = m_nID;
    header.code = RANGE_SLIDER_MOVED;
    parent->SendMessage(WM_NOTIFY, WPARAM(m_nID), LPARAM(&header));
}

// ---- the edits

void CRangeSlider::WriteEdit(UINT nID, int value, bool bFocus)
{
    CWnd *parent = GetParent();
    CWnd *edit = nID != 0 && parent != nullptr ? parent->GetDlgItem(int(nID)) : nullptr;
    if (edit == nullptr)
        return;
    // Counted before the text is set, so whatever the new text sets off already sees the new
    // count.
    ++m_nChangeCount;
    edit->SetWindowText(number_text::printWhole(value).c_str());
    if (bFocus && edit->IsKindOf(RUNTIME_CLASS(CEdit))) {
        edit->SetFocus();
        static_cast<CEdit *>(edit)->SetSel(0, -1);
    }
}

void CRangeSlider::UpdateEdits()
{
    // Only the dragged thumb's edit takes the focus and has its text selected; outside a drag the
    // focus stays where it is.
    WriteEdit(m_nLowEditID, GetLowValue(), m_nDrag == 1);
    WriteEdit(m_nHighEditID, GetHighValue(), m_nDrag == 2);
}

int CRangeSlider::Correct(int value, int a, int b)
{
    // The nearer end; a value as far from both takes the upper one.
    const int chosen = std::llabs(int64_t(value) - a) >= std::llabs(int64_t(value) - b) ? b : a;
    const std::string text = rangeSliderText(MESSAGE_RANGE, a, b) + rangeSliderText(MESSAGE_CLOSEST, chosen, 0);
    AfxMessageBox(text.c_str(), MB_OK | MB_ICONEXCLAMATION);
    return chosen;
}

void CRangeSlider::SetValues(int *pLow, int *pHigh)
{
    // Corrections go back to the caller through both pointers as well as into the edits. Values
    // that fall on the present positions change nothing.
    int p = PositionOf(*pLow), q = PositionOf(*pHigh);
    if (p == m_nLowPos && q == m_nHighPos)
        return;
    // A thumb that moved less than 2 pixels counts as still, which absorbs the rounding of
    // PositionOf; the other value is then the one that was changed.
    const bool lowStill = std::abs(p - m_nLowPos) < 2, highStill = std::abs(q - m_nHighPos) < 2;
    if (lowStill || highStill) {
        // With low unmoved at 100 in 0..255, a high of 50 is corrected to the nearer of 100 and
        // 255, so both end at 100. Otherwise the low value gives way to the high one.
        if (p == m_nLowPos && q < p) {
            *pHigh = Correct(*pHigh, *pLow, m_nMax);
            WriteEdit(m_nHighEditID, *pHigh, false);
            q = p;
        } else if (q < p) {
            *pLow = Correct(*pLow, m_nMin, *pHigh);
            WriteEdit(m_nLowEditID, *pLow, false);
            p = q;
        }
    } else if (q < p) {
        // The middle of the range (of 0..255: 127), which for a range not
        // starting at 0 is not half the maximum.
        *pLow = *pHigh = int(m_nMin + (int64_t(m_nMax) - m_nMin) / 2);
        WriteEdit(m_nLowEditID, *pLow, false);
        WriteEdit(m_nHighEditID, *pHigh, false);
        p = q = m_nSpan / 2;
    }
    // Whatever still lies outside the range is brought in, so that no
    // thumb is placed off the track.
    if (*pLow < m_nMin || *pLow > m_nMax) {
        *pLow = Correct(*pLow, m_nMin, m_nMax);
        WriteEdit(m_nLowEditID, *pLow, false);
        p = PositionOf(*pLow);
    }
    if (*pHigh < m_nMin || *pHigh > m_nMax) {
        *pHigh = Correct(*pHigh, m_nMin, m_nMax);
        WriteEdit(m_nHighEditID, *pHigh, false);
        q = PositionOf(*pHigh);
    }
    m_nLowPos = std::clamp(p, 0, m_nSpan);
    // Bounded by the low position just stored, which keeps the order of the thumbs. The parent is
    // not notified from here.
    m_nHighPos = std::clamp(q, m_nLowPos, m_nSpan);
    Invalidate();
}
