/*
 * Keeps a view's scroll bars in step with the size of its document and moves the view over it. Bar
 * messages and the wheel are turned into a distance, which OnScrollBy limits to the document and
 * applies. The bars themselves hold the current position; OnPrepareDC reads it back to shift the
 * drawing. SetScrollSizes and each resize lead to UpdateBars, which decides which bars are needed.
 */
#include "app/afx/afx_scroll_view.h"

#include <algorithm>
#include <climits>

IMPLEMENT_DYNAMIC(CScrollView, CView)

BEGIN_MESSAGE_MAP(CScrollView, CView)
    ON_WM_SIZE()
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
    ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

void CScrollView::SetScrollSizes(int nMapMode, CSize sizeTotal, CSize sizePage, CSize sizeLine)
{
    m_nMapMode = nMapMode;
    m_totalLog = sizeTotal;
    // A zero step is derived for each axis by itself: a total of 1000 gives a page of 100 and a
    // line of 10.
    m_pageDev = {sizePage.cx != 0 ? sizePage.cx : sizeTotal.cx / 10, sizePage.cy != 0 ? sizePage.cy : sizeTotal.cy / 10};
    m_lineDev = {sizeLine.cx != 0 ? sizeLine.cx : m_pageDev.cx / 10, sizeLine.cy != 0 ? sizeLine.cy : m_pageDev.cy / 10};
    // Before the window exists the sizes are only stored; OnSize brings the bars up to date later.
    if (IsWindow())
        UpdateBars();
}

void CScrollView::UpdateBars()
{
    // Showing or hiding a bar can change the client area and so call OnSize, which would start
    // this again halfway through.
    if (m_bInsideUpdate)
        return;
    m_bInsideUpdate = TRUE;
    // The client size with no bar shown; a bar that is needed takes room
    // from the other axis, which may then need its bar too.
    CRect client;
    GetClientRect(&client);
    CSize size = client.Size();
    if (GetStyle() & WS_VSCROLL)
        size.cx += GetSystemMetrics(SM_CXVSCROLL);
    if (GetStyle() & WS_HSCROLL)
        size.cy += GetSystemMetrics(SM_CYHSCROLL);
    bool needH = m_totalLog.cx > size.cx, needV = m_totalLog.cy > size.cy;
    // With 16-pixel bars, a bare client of 300 by 200 and a total of 290 by 250, the vertical bar
    // is needed first; it leaves a width of 284, so the horizontal one is needed too.
    if (needH && !needV)
        needV = m_totalLog.cy > size.cy - GetSystemMetrics(SM_CYHSCROLL);
    if (needV && !needH)
        needH = m_totalLog.cx > size.cx - GetSystemMetrics(SM_CXVSCROLL);
    if (needH)
        size.cy -= GetSystemMetrics(SM_CYHSCROLL);
    if (needV)
        size.cx -= GetSystemMetrics(SM_CXVSCROLL);
    const bool needs[2] = {needH, needV};
    const int totals[2] = {m_totalLog.cx, m_totalLog.cy};
    const int pages[2] = {size.cx, size.cy};
    for (int bar : {SB_HORZ, SB_VERT}) {
        ShowScrollBar(bar, needs[bar]);
        SCROLLINFO info;
        info.fMask = SIF_ALL;
        // The range includes its last value, hence the total less one. An axis without a bar goes
        // back to position 0, so its drawing is not left shifted.
        info.nMax = needs[bar] ? totals[bar] - 1 : 0;
        info.nPage = UINT(std::max(pages[bar], 0));
        info.nPos = needs[bar] ? GetScrollPos(bar) : 0;
        SetScrollInfo(bar, info);
    }
    Invalidate();
    m_bInsideUpdate = FALSE;
}

void CScrollView::OnPrepareDC(CDC *pDC)
{
    pDC->SetMapMode(MM_TEXT);
    CPoint pos = GetScrollPosition();
    // The origin moves against the scroll: at position 120, document row 120 lands on client row
    // 0.
    pDC->SetViewportOrg(CPoint{-pos.x, -pos.y});
    CView::OnPrepareDC(pDC);
}

void CScrollView::ScrollToPosition(CPoint pt)
{
    CPoint pos = GetScrollPosition();
    OnScrollBy(CSize{pt.x - pos.x, pt.y - pos.y}, TRUE);
}

BOOL CScrollView::OnScrollBy(CSize sizeScroll, BOOL bDoScroll)
{
    CPoint old = GetScrollPosition();
    // Summed in 64 bits because a jump to the end arrives as a distance near INT_MAX. With a limit
    // of 100, scrolling 50 from 90 stops at 100 and shifts the window's contents by -10.
    int x = int(std::clamp<long long>((long long)old.x + sizeScroll.cx, 0, std::max(GetScrollLimit(SB_HORZ), 0)));
    int y = int(std::clamp<long long>((long long)old.y + sizeScroll.cy, 0, std::max(GetScrollLimit(SB_VERT), 0)));
    if (x == old.x && y == old.y)
        return FALSE;
    if (bDoScroll) {
        SetScrollPos(SB_HORZ, x);
        SetScrollPos(SB_VERT, y);
        ScrollWindow(old.x - x, old.y - y);
    }
    return TRUE;
}

// The result may lie outside the range, as INT_MAX for the end does; OnScrollBy brings it back. An
// unlisted code gives the current position, hence no movement.
int CScrollView::PositionFor(int nBar, UINT nSBCode, UINT nPos) const
{
    int pos = GetScrollPos(nBar);
    int line = nBar == SB_HORZ ? m_lineDev.cx : m_lineDev.cy;
    int page = nBar == SB_HORZ ? m_pageDev.cx : m_pageDev.cy;
    switch (nSBCode) {
    case SB_TOP: return 0;
    case SB_BOTTOM: return INT_MAX;
    case SB_LINEUP: return pos - line;
    case SB_LINEDOWN: return pos + line;
    case SB_PAGEUP: return pos - page;
    case SB_PAGEDOWN: return pos + page;
    case SB_THUMBTRACK: return int(nPos);  // 32 bits from the widgets
    default: return pos;
    }
}

void CScrollView::OnSize(UINT, int, int) { UpdateBars(); }

void CScrollView::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar *)
{
    if (OnScrollBy(CSize{int(std::clamp<long long>((long long)PositionFor(SB_HORZ, nSBCode, nPos) - GetScrollPos(SB_HORZ), INT_MIN, INT_MAX)), 0}))
        UpdateWindow();
}

void CScrollView::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar *)
{
    if (OnScrollBy(CSize{0, int(std::clamp<long long>((long long)PositionFor(SB_VERT, nSBCode, nPos) - GetScrollPos(SB_VERT), INT_MIN, INT_MAX))}))
        UpdateWindow();
}

BOOL CScrollView::OnMouseWheel(UINT nFlags, short zDelta, CPoint)
{
    if (nFlags & (MK_SHIFT | MK_CONTROL))
        return FALSE;
    UINT lines = GetWheelScrollLines();
    // Turning the wheel away from the user is positive and scrolls up, so the sign is reversed. A
    // delta of -240 at 3 lines of 20 pixels gives 120, or one page if that is less.
    int notches = -zDelta / 120;
    int step = lines == WHEEL_PAGESCROLL ? notches * m_pageDev.cy : std::min(notches * int(lines) * m_lineDev.cy, m_pageDev.cy);
    BOOL scrolled = OnScrollBy(CSize{0, step});
    if (scrolled)
        UpdateWindow();
    return scrolled;
}
