/*
 * Scrolls a view by means of its window's own scroll bars. The size setters store the logical and
 * device totals and the page and line steps; UpdateBars then derives from the logical total which
 * bars show, with what range and page, and runs again on each resize unless the view scales to
 * fit. Bar messages pass through OnScroll to OnScrollBy, which limits and performs the move; the
 * wheel goes to OnScrollBy directly. The scroll position is held by the bars themselves, so each
 * user of it asks the window. The coordinate conversions add or subtract that position, which
 * turns negative on an axis where a small total is centred.
 */
#include "app/docview/ty_scroll_view.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

// a * b / c rounded half away from zero, as the system's MulDiv.
int mulDiv(int a, int b, int c)
{
    // Division by zero yields -1 instead of trapping. For the rounding, -20 * 3 / 120 has the
    // product -60 and the half 60, so it gives -(120 / 120) = -1, not 0.
    if (c == 0)
        return -1;
    long long product = (long long)a * b;
    long long half = std::llabs(c) / 2;
    long long q = (product >= 0) == (c > 0) ? (std::llabs(product) + half) / std::llabs(c)
                                            : -((std::llabs(product) + half) / std::llabs(c));
    // The quotient of two wide operands can exceed 32 bits, so it saturates instead of wrapping.
    return int(std::clamp<long long>(q, INT_MIN, INT_MAX));
}

// Callers compute sums and differences in 64 bits and saturate here; a jump to INT_MAX would
// otherwise overflow when taken relative to a position.
int clampToInt(long long v) { return int(std::clamp<long long>(v, INT_MIN, INT_MAX)); }

// The device total: the logical total reduced modulo 32767, as the
// remainder of a floating-point division, truncated.
int deviceTotal(int logical) { return int(std::fmod(double(logical), 32767.0)); }

} // namespace

IMPLEMENT_DYNAMIC(TYScrollView, CView)

BEGIN_MESSAGE_MAP(TYScrollView, CView)
    ON_WM_SIZE()
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
    ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

TYScrollView::TYScrollView() = default;

// Stores the sizes first and touches the bars only if the window exists; without one, the stored
// sizes wait for OnSize. A page or line step of 0 asks for a default: a total of 600 gives a page
// of 60 and a line of 6.
void TYScrollView::SetScrollSizes(int nMapMode, CSize sizeTotal, CSize sizePage, CSize sizeLine)
{
    int oldMapMode = m_nMapMode;
    m_nMapMode = nMapMode;
    // Kept whole, because bar ranges are computed from it. The device total can differ: a logical
    // width of 40000 becomes 40000 - 32767 = 7233.
    m_totalLog = sizeTotal;
    // Logical units are device pixels in every mode this program sets.
    m_totalDev = {deviceTotal(sizeTotal.cx), std::abs(deviceTotal(sizeTotal.cy))};
    m_pageDev = {sizePage.cx, std::abs(sizePage.cy)};
    m_lineDev = {sizeLine.cx, std::abs(sizeLine.cy)};
    if (m_pageDev.cx == 0)
        m_pageDev.cx = m_totalLog.cx / 10;
    if (m_pageDev.cy == 0)
        m_pageDev.cy = m_totalLog.cy / 10;
    // The line default is a tenth of the page, so the page must have its final value by now.
    if (m_lineDev.cx == 0)
        m_lineDev.cx = m_pageDev.cx / 10;
    if (m_lineDev.cy == 0)
        m_lineDev.cy = m_pageDev.cy / 10;
    if (IsWindow()) {
        UpdateBars();
        if (oldMapMode != m_nMapMode)
            Invalidate(TRUE);
    }
}

// Takes the client area as the device total. That depends on the window's size, so OnSize calls
// this again with the same logical total after each resize.
void TYScrollView::SetScaleToFitSize(CSize sizeTotal)
{
    m_nMapMode = MM_SCALETOFIT;
    m_totalLog = sizeTotal;
    if (IsWindow()) {
        // Return to the origin while the bars are still there; a position left over would go on
        // offsetting the coordinate conversions.
        if (GetStyle() & (WS_HSCROLL | WS_VSCROLL)) {
            SetScrollPos(SB_HORZ, 0);
            SetScrollPos(SB_VERT, 0);
            EnableScrollBarCtrl(SB_BOTH, FALSE);
        }
        CRect client;
        GetClientRect(&client);
        m_totalDev = client.Size();
        UpdateBars();
        Invalidate(TRUE);
    }
}

void TYScrollView::GetDeviceScrollSizes(int &nMapMode, CSize &sizeTotal, CSize &sizePage, CSize &sizeLine) const
{
    nMapMode = m_nMapMode;
    sizeTotal = m_totalDev;
    sizePage = m_pageDev;
    sizeLine = m_lineDev;
}

// Gives the bar positions, except on a centred axis whose device total is smaller than the client
// area. There it is minus half the spare room: a total of 50 in a client width of 200 gives -75,
// so client x 75 maps to document x 0.
CPoint TYScrollView::GetDeviceScrollPosition() const
{
    CPoint pt{GetScrollPos(SB_HORZ), GetScrollPos(SB_VERT)};
    if (m_bCenter) {
        CRect client;
        GetClientRect(&client);
        if (m_totalDev.cx < client.right)
            pt.x = -((client.right - m_totalDev.cx) / 2);
        if (m_totalDev.cy < client.bottom)
            pt.y = -((client.bottom - m_totalDev.cy) / 2);
    }
    return pt;
}

void TYScrollView::ScrollToPosition(CPoint pt)
{
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow.
    pt.x = std::clamp(pt.x, 0, std::max(GetScrollLimit(SB_HORZ), 0));
    pt.y = std::clamp(pt.y, 0, std::max(GetScrollLimit(SB_VERT), 0));
    ScrollToDevicePosition(pt);
}

// Does no limiting of its own; ScrollToPosition and UpdateBars pass positions they have already
// limited.
void TYScrollView::ScrollToDevicePosition(CPoint ptDev)
{
    // Each old position must be read before it is overwritten, as the contents move by old minus
    // new: going from 10 to 30 shifts them by -20.
    int xOrig = GetScrollPos(SB_HORZ);
    SetScrollPos(SB_HORZ, ptDev.x);
    int yOrig = GetScrollPos(SB_VERT);
    SetScrollPos(SB_VERT, ptDev.y);
    ScrollWindow(xOrig - ptDev.x, yOrig - ptDev.y);
}

void TYScrollView::OnPrepareDC(CDC *pDC)
{
    // MM_SCALETOFIT is this class's own marker and no mapping mode, so it is translated here; a
    // mode of 0, meaning none set yet, draws as MM_TEXT.
    pDC->SetMapMode(m_nMapMode == MM_SCALETOFIT ? MM_ANISOTROPIC : (m_nMapMode != 0 ? m_nMapMode : MM_TEXT));
    CPoint origin;
    if (m_bCenter) {
        CRect client;
        GetClientRect(&client);
        if (m_totalDev.cx < client.right)
            origin.x = (client.right - m_totalDev.cx) / 2;
        if (m_totalDev.cy < client.bottom)
            origin.y = (client.bottom - m_totalDev.cy) / 2;
    }
    // The origin carries the centring offset alone, the negative of what GetDeviceScrollPosition
    // returns for a centred axis. The two calculations must stay in step, or drawing and
    // coordinate conversion would disagree.
    pDC->SetViewportOrg(origin);
    CView::OnPrepareDC(pDC);
}

void TYScrollView::GetScrollBarSizes(CSize &sizeSb) const
{
    // The bars of this view are the window's own bars, never controls.
    int border = (GetStyle() & WS_BORDER) ? 1 : 0;
    // cx is the width of the vertical bar and cy the height of the horizontal one, so each bar's
    // need changes the other axis's room.
    sizeSb = {GetSystemMetrics(SM_CXVSCROLL) - border, GetSystemMetrics(SM_CYHSCROLL) - border};
}

// Reports the client size as if no bars were shown, together with the bar sizes. FALSE means the
// window is too small to hold bars and still leave some client area.
BOOL TYScrollView::GetTrueClientSize(CSize &size, CSize &sizeSb) const
{
    CRect client;
    GetClientRect(&client);
    size = client.Size();
    GetScrollBarSizes(sizeSb);
    // A shown bar takes exactly its extent from the client area: given
    // back whole, a picture that fits the window without bars loses them
    // again once they were shown (after a zoom in and out, say).
    if (sizeSb.cx != 0 && (GetStyle() & WS_VSCROLL))
        size.cx += sizeSb.cx;
    if (sizeSb.cy != 0 && (GetStyle() & WS_HSCROLL))
        size.cy += sizeSb.cy;
    return size.cx > sizeSb.cx && size.cy > sizeSb.cy;
}

// Decides which bars are needed, given a client size without bars. Each bar takes room from the
// other axis and may thereby call for the second. With 16-pixel bars, a total of 300 x 200 in 310
// x 190 starts with ranges -10 and 10; the vertical bar raises the first to 6, so a horizontal bar
// is needed too and the second becomes 26.
void TYScrollView::GetScrollBarState(CSize sizeClient, CSize &needSb, CSize &sizeRange, CPoint &ptMove,
                                     BOOL bInsideClient) const
{
    CSize sizeSb;
    GetScrollBarSizes(sizeSb);
    sizeRange = {m_totalLog.cx - sizeClient.cx, m_totalLog.cy - sizeClient.cy};
    ptMove = GetDeviceScrollPosition();
    bool needH = sizeRange.cx > 0;
    // An axis that fits returns to 0, which also discards the negative position of a centred view.
    if (!needH)
        ptMove.x = 0;
    else if (bInsideClient)
        sizeRange.cy += sizeSb.cy;
    bool needV = sizeRange.cy > 0;
    if (!needV) {
        ptMove.y = 0;
    } else {
        if (bInsideClient)
            sizeRange.cx += sizeSb.cx;
        // Only a horizontal bar not counted above is added here, so its height enters the vertical
        // range once.
        if (!needH && sizeRange.cx > 0) {
            needH = true;
            sizeRange.cy += sizeSb.cy;
        }
    }
    // After the total shrinks or the window grows, the old position may lie past the new end; it
    // is pulled back to the last valid one.
    if (sizeRange.cx > 0 && ptMove.x >= sizeRange.cx)
        ptMove.x = sizeRange.cx;
    if (sizeRange.cy > 0 && ptMove.y >= sizeRange.cy)
        ptMove.y = sizeRange.cy;
    needSb = {needH ? 1 : 0, needV ? 1 : 0};
}

void TYScrollView::UpdateBars()
{
    // Showing or hiding a bar changes the client area and can bring OnSize back here, so a nested
    // call returns at once. Every way out below must clear the flag, or the bars would never
    // update again.
    if (m_bInsideUpdate)
        return;
    m_bInsideUpdate = TRUE;
    // No in-place frame answers for the client area: the window's own.
    CSize sizeClient, sizeSb;
    if (!GetTrueClientSize(sizeClient, sizeSb)) {
        CRect client;
        GetClientRect(&client);
        if (client.right > 0 && client.bottom > 0)
            EnableScrollBarCtrl(SB_BOTH, FALSE);
        m_bInsideUpdate = FALSE;
        return;
    }
    CSize needSb, sizeRange;
    CPoint ptMove;
    GetScrollBarState(sizeClient, needSb, sizeRange, ptMove, TRUE);
    // The horizontal bar costs height and the vertical one width. What remains is the visible page
    // for each axis.
    if (needSb.cx)
        sizeClient.cy -= sizeSb.cy;
    if (needSb.cy)
        sizeClient.cx -= sizeSb.cx;
    // Scroll before the ranges change: the distance is taken from the positions the bars hold now.
    ScrollToDevicePosition(ptMove);

    const int bars[2] = {SB_HORZ, SB_VERT};
    const int needs[2] = {needSb.cx, needSb.cy};
    const int totals[2] = {m_totalLog.cx, m_totalLog.cy};
    const int pages[2] = {sizeClient.cx, sizeClient.cy};
    const int ranges[2] = {sizeRange.cx, sizeRange.cy};
    for (int i = 0; i < 2; ++i) {
        ShowScrollBar(bars[i], needs[i]);
        if (!needs[i])
            continue;
        EnableScrollBarCtrl(bars[i], TRUE);
        SCROLLINFO info;
        info.fMask = SIF_PAGE | SIF_RANGE;
        info.nMin = 0;
        // The maximum is inclusive, and the bar stops one page short of its end. With a total of
        // 600 and a page of 200 it is 599, and the last position is 599 - 200 + 1 = 400, equal to
        // the computed range.
        info.nMax = totals[i] - 1;
        info.nPage = UINT(std::max(pages[i], 0));
        // The fallback sets no page, so it takes the already reduced range and ends at the same
        // last position.
        if (!SetScrollInfo(bars[i], info, TRUE))
            SetScrollRange(bars[i], 0, ranges[i], TRUE);
    }
    m_bInsideUpdate = FALSE;
}

// Adds room for bars only for adjustOutside and outside scale-to-fit mode. A total taller than the
// rectangle needs a vertical bar and so widens it; a wider total makes it taller.
void TYScrollView::CalcWindowRect(CRect *rect, UINT nAdjustType)
{
    // The view's widget has no frame of its own: no border to adjust.
    if (nAdjustType == adjustOutside && m_nMapMode != MM_SCALETOFIT) {
        CSize sizeSb;
        GetScrollBarSizes(sizeSb);
        if (m_totalLog.cy > rect->Height())
            rect->right += sizeSb.cx;
        if (m_totalLog.cx > rect->Width())
            rect->bottom += sizeSb.cy;
    }
}

// Changes the frame by the difference between the wanted and the present view window, so that
// everything around the view keeps its size. Without bShrinkOnly, a total of 800 x 400 in a 200 x
// 150 view turns a 220 x 190 frame into 820 x 440.
void TYScrollView::ResizeParentToFit(BOOL bShrinkOnly)
{
    CFrameWnd *frame = GetParentFrame();
    if (frame == nullptr)
        return;
    // The client size as if no bars were shown: the view's whole window.
    CRect window;
    GetWindowRect(&window);
    CRect rect = window;
    CalcWindowRect(&rect, adjustBorder);
    CSize client = rect.Size();

    CRect wanted{0, 0, m_totalDev.cx, m_totalDev.cy};
    if (bShrinkOnly) {
        if (client.cx < m_totalDev.cx)
            wanted.right = client.cx;
        if (client.cy < m_totalDev.cy)
            wanted.bottom = client.cy;
    }
    CalcWindowRect(&wanted, adjustOutside);

    CRect frameRect;
    frame->GetWindowRect(&frameRect);
    frame->SetWindowSize(frameRect.Width() + wanted.Width() - window.Width(),
                         frameRect.Height() + wanted.Height() - window.Height());
}

void TYScrollView::ClientToDocumentRect(CRect *rect) const
{
    CPoint pos = GetDeviceScrollPosition();
    *rect = {rect->left + pos.x, rect->top + pos.y, rect->right + pos.x, rect->bottom + pos.y};
}

void TYScrollView::ClientToDocumentPoints(CPoint *pts, int count) const
{
    // Read once for the whole array, since each reading queries the window.
    CPoint pos = GetDeviceScrollPosition();
    for (int i = 0; i < count; ++i)
        pts[i] = {pts[i].x + pos.x, pts[i].y + pos.y};
}

// The exact inverse of ClientToDocumentRect as long as neither the scroll position nor the client
// size changes in between.
void TYScrollView::DocumentToClientRect(CRect *rect) const
{
    CPoint pos = GetDeviceScrollPosition();
    *rect = {rect->left - pos.x, rect->top - pos.y, rect->right - pos.x, rect->bottom - pos.y};
}

void TYScrollView::DocumentToClientPoints(CPoint *pts, int count) const
{
    CPoint pos = GetDeviceScrollPosition();
    for (int i = 0; i < count; ++i)
        pts[i] = {pts[i].x - pos.x, pts[i].y - pos.y};
}

void TYScrollView::OnSize(UINT, int, int)
{
    if (m_nMapMode == MM_SCALETOFIT)
        SetScaleToFitSize(m_totalLog);
    else
        UpdateBars();
}

void TYScrollView::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar *)
{
    // OnScroll takes the horizontal code in the low byte and the vertical one in the next. 0xFF
    // matches no code, so the other axis stays put.
    OnScroll((0xFFu << 8) | (nSBCode & 0xFF), nPos, TRUE);
}

void TYScrollView::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar *)
{
    OnScroll(((nSBCode & 0xFF) << 8) | 0xFFu, nPos, TRUE);
}

// Returns p unchanged if it lies within 32767 of c. Otherwise the candidates are p plus multiples
// of 65534, twice 32767, and the parity of k and the sign of p select which ones to consider.
int TYScrollView::ExtendThumbPosition(int p, int c)
{
    if (std::llabs((long long)c - p) <= 32767)
        return p;
    int k = c / 32767;
    long long K = (long long)(k % 65536) * 32767;
    long long result;
    // For c = 70000 and p = 1000, k is 2 and K is 65534, so the result is 66534.
    if (p > 0 && k % 2 == 0) {
        result = K + p;
    } else if (p > 0) {
        // For c = 100000 and p = 1000, k is 3 and the candidates are 66534 and 132068. They lie
        // 33466 and 32068 away, so the upper one is taken.
        long long lower = K - 32767 + p, upper = K + 32767 + p;
        result = std::llabs(c - lower) < std::llabs(c - upper) ? lower : upper;
    } else if (k % 2 != 0) {
        result = K + 32767 + p;
    } else {
        long long lower = K + p, upper = K + 65534 + p;
        result = std::llabs(c - lower) < std::llabs(c - upper) ? lower : upper;
    }
    return clampToInt(result);
}

// Turns the codes into a target position per axis and hands the distance to OnScrollBy, which does
// the limiting; that is why the SB_BOTTOM target can simply be INT_MAX.
BOOL TYScrollView::OnScroll(UINT nScrollCode, UINT nPos, BOOL bDoScroll)
{
    int xOrig = GetScrollPos(SB_HORZ), x = xOrig;
    switch (nScrollCode & 0xFF) {
    case SB_TOP: x = 0; break;
    case SB_BOTTOM: x = INT_MAX; break;
    case SB_LINEUP: x -= m_lineDev.cx; break;
    case SB_LINEDOWN: x += m_lineDev.cx; break;
    case SB_PAGEUP: x -= m_pageDev.cx; break;
    case SB_PAGEDOWN: x += m_pageDev.cx; break;
    // The widgets report the whole 32-bit position.
    case SB_THUMBTRACK: x = int(nPos); break;
    default: break;
    }
    int yOrig = GetScrollPos(SB_VERT), y = yOrig;
    // A vertical byte of 8 or more holds no movement code; the 0xFF filler from OnHScroll is
    // skipped here.
    if (nScrollCode < 0x800) {
        switch (nScrollCode >> 8) {
        case SB_TOP: y = 0; break;
        case SB_BOTTOM: y = INT_MAX; break;
        case SB_LINEUP: y -= m_lineDev.cy; break;
        case SB_LINEDOWN: y += m_lineDev.cy; break;
        case SB_PAGEUP: y -= m_pageDev.cy; break;
        case SB_PAGEDOWN: y += m_pageDev.cy; break;
        case SB_THUMBTRACK: y = int(nPos); break;
        default: break;
        }
    }
    BOOL scrolled = OnScrollBy(CSize{clampToInt((long long)x - xOrig), clampToInt((long long)y - yOrig)}, bDoScroll);
    if (scrolled && bDoScroll)
        UpdateWindow();
    return scrolled;
}

// Moves by a distance, held between 0 and each axis's scroll limit, and returns FALSE if nothing
// would change. With bDoScroll FALSE it only answers whether a move is possible. An axis whose bar
// is hidden or disabled does not take part.
BOOL TYScrollView::OnScrollBy(CSize sizeScroll, BOOL bDoScroll)
{
    if (!(GetStyle() & WS_VSCROLL) || !IsScrollBarEnabled(SB_VERT))
        sizeScroll.cy = 0;
    if (!(GetStyle() & WS_HSCROLL) || !IsScrollBarEnabled(SB_HORZ))
        sizeScroll.cx = 0;
    int xOrig = GetScrollPos(SB_HORZ);
    // The sum is formed in 64 bits, because a distance near INT_MAX added to a position would
    // overflow an int.
    int x = int(std::clamp<long long>((long long)xOrig + sizeScroll.cx, 0, std::max(GetScrollLimit(SB_HORZ), 0)));
    int yOrig = GetScrollPos(SB_VERT);
    int y = int(std::clamp<long long>((long long)yOrig + sizeScroll.cy, 0, std::max(GetScrollLimit(SB_VERT), 0)));
    if (x == xOrig && y == yOrig)
        return FALSE;
    if (bDoScroll) {
        ScrollWindow(xOrig - x, yOrig - y);
        if (x != xOrig)
            SetScrollPos(SB_HORZ, x);
        if (y != yOrig)
            SetScrollPos(SB_VERT, y);
    }
    return TRUE;
}

UINT TYScrollView::GetMouseScrollLines(BOOL bRefresh)
{
    // The system's setting stands for every source the lines could come
    // from; 3 until it is read.
    static bool read = false;
    static UINT lines = 3;
    // The wheel handler never asks for a refresh, so a changed system setting takes effect only
    // after some caller passes bRefresh.
    if (!read || bRefresh) {
        lines = GetWheelScrollLines();
        read = true;
    }
    return lines;
}

BOOL TYScrollView::OnMouseWheel(UINT nFlags, short zDelta, CPoint)
{
    // With Shift or Ctrl held, the message is reported as not handled and nothing scrolls.
    if (nFlags & (MK_SHIFT | MK_CONTROL))
        return FALSE;
    bool hasV = (GetStyle() & WS_VSCROLL) && IsScrollBarEnabled(SB_VERT);
    bool hasH = (GetStyle() & WS_HSCROLL) && IsScrollBarEnabled(SB_HORZ);
    if (!hasV && !hasH)
        return FALSE;
    UINT lines = GetMouseScrollLines(FALSE);
    // A wheel notch is 120 units, and a positive delta means up, hence the minus sign. One notch
    // up at 3 lines gives n = -3, which with a line of 6 is a step of -18.
    int n = mulDiv(-zDelta, int(lines), 120);
    int page = hasV ? m_pageDev.cy : m_pageDev.cx;
    int line = hasV ? m_lineDev.cy : m_lineDev.cx;
    int step;
    if (n == -1 || lines == WHEEL_PAGESCROLL) {
        step = zDelta > 0 ? -page : page;
    } else {
        step = std::min(clampToInt((long long)n * line), page);
    }
    // The vertical axis has priority; the wheel moves the view sideways only if there is no usable
    // vertical bar.
    BOOL scrolled = hasV ? OnScrollBy(CSize{0, step}, TRUE) : OnScrollBy(CSize{step, 0}, TRUE);
    if (scrolled)
        UpdateWindow();
    return scrolled;
}
