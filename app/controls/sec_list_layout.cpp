// SECListCtrl's geometry: measured row heights, the inside rectangle, the
// vertical scrolling by whole rows, rectangles, hit testing and painting.
#include "app/afx/afx_dc.h"
#include "app/controls/control_drawing.h"
#include "app/controls/sec_list_ctrl.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The right and bottom edges lie outside, so two boxes that share an edge never both claim a
// point, and an empty box contains none.
bool contains(const CRect &r, CPoint pt) { return pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom; }

} // namespace

// The scroll bars are child windows of the list, so their WM_VSCROLL and WM_HSCROLL come here as
// to any parent. The label editor's notifications are picked out by its control id.
BEGIN_MESSAGE_MAP(SECListCtrl, CWnd)
    ON_WM_SIZE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_RBUTTONDOWN()
    ON_WM_RBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_KEYDOWN()
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
    ON_WM_TIMER()
    ON_WM_DESTROY()
    ON_WM_VSCROLL()
    ON_WM_HSCROLL()
    ON_MESSAGE(WM_GETDLGCODE, OnGetDlgCode)
    ON_EN_CHANGE(LABEL_EDITOR_ID, OnEditChange)
    ON_EN_KILLFOCUS(LABEL_EDITOR_ID, OnEditKillFocus)
END_MESSAGE_MAP()

WND_PEER *SECListCtrl::CreatePeer(CWnd *pParent) { return AfxCreateMousePeer(this, pParent); }

// The area left for rows, in client coordinates: below the header and short of the bars. It goes
// by the flags that ShowScrollBar keeps, not by the bar windows, so any change of a flag changes
// the page size at once.
void SECListCtrl::GetInsideRect(CRect *rect) const
{
    CRect client;
    if (GetSafeHwnd() != nullptr)
        GetClientRect(&client);
    if (IsHeaderShown())
        client.top += HEADER_HEIGHT;
    // Inside and bar meet with one pixel more than BAR_SIZE would leave. With a client 200 wide
    // and a bar of 16, the inside ends at 185 and the bar spans 185 to 201, its last pixel past
    // the client's edge.
    if (m_flags & VBAR_SHOWN)
        client.right = client.right - BAR_SIZE + 1;
    if (m_flags & HBAR_SHOWN)
        client.bottom = client.bottom - BAR_SIZE + 1;
    *rect = client;
}

// Measuring and drawing both take their text from here, so they agree on what is shown.
std::string SECListCtrl::ShownText(int nItem, int nSubItem) const
{
    std::string text = GetItemText(nItem, nSubItem);
    // Without wrapping only the first line counts, and its line feed stays: "one\ntwo" becomes
    // "one\n".
    if (!IsLabelWrap())
        if (std::size_t feed = text.find('\n'); feed != std::string::npos)
            text.resize(feed + 1);
    return text;
}

// A column index out of range falls back to left alignment. The wrap style decides between
// DT_WORDBREAK and DT_SINGLELINE, so it changes the measured heights as well as the drawing.
UINT SECListCtrl::TextFormat(int nCol) const
{
    const int format = nCol >= 0 && nCol < int(m_columns.size()) ? m_columns[std::size_t(nCol)].format : LVCFMT_LEFT;
    UINT flags = format == LVCFMT_CENTER ? DT_CENTER : format == LVCFMT_RIGHT ? DT_RIGHT : DT_LEFT;
    return flags | (IsLabelWrap() ? DT_WORDBREAK : DT_SINGLELINE);
}

int SECListCtrl::MeasureItem(int nItem)
{
    if (ItemAt(nItem) == nullptr)
        return 0;
    // A one pixel bitmap is enough, as DT_CALCRECT only computes a rectangle and draws nothing.
    CDIBSection scratch(1, 1);
    CDC dc(scratch);
    return MeasureItem(&dc, nItem);
}

// A row is as high as its tallest cell. A row whose texts are all empty gets height 0, which still
// counts as measured, since only a negative height means unknown. The label boxes are stored along
// the way.
int SECListCtrl::MeasureItem(CDC *dc, int nItem)
{
    CListItemRecord *item = ItemAt(nItem);
    if (item == nullptr)
        return 0;
    int height = 0;
    CFont *old = SelectLabelFont(dc);
    for (int c = 0; c < int(m_columns.size()); ++c)
        height = std::max(height, MeasureSubItem(dc, nItem, c));
    // The caller's font goes back before the context is used for anything else.
    dc->SelectObject(old);
    item->height = height;
    return height;
}

// Measures one cell and stores its text box relative to the column's left edge, with the top at 0.
// The item must exist and the column be in range: the caller checks both.
int SECListCtrl::MeasureSubItem(CDC *dc, int nItem, int nCol)
{
    CListItemRecord *item = ItemAt(nItem);
    const int sub = m_columns[std::size_t(nCol)].subItem;
    const std::string text = ShownText(nItem, sub);
    const int width = GetColumnWidth(nCol);
    // The column's width is the limit at which DT_WORDBREAK wraps, so a narrower column can give a
    // higher row, and heights must be measured again after widths change.
    CRect r{0, 0, width, 0};
    if (!text.empty())
        dc->DrawText(text, &r, TextFormat(nCol) | DT_CALCRECT);
    else
        r.right = r.left;
    // Measuring keeps the left edge; the text is drawn centred or to the
    // right, and the label's box (selection, hits, editor) goes with it.
    const int format = m_columns[std::size_t(nCol)].format;
    const int room = width - r.Width();
    // In a column 100 wide, a text 40 wide leaves room for 60: centred, its box runs from 30 to
    // 70, and right aligned from 60 to 100. A text wider than the column is not shifted.
    if (room > 0 && (format == LVCFMT_CENTER || format == LVCFMT_RIGHT)) {
        const int shift = format == LVCFMT_CENTER ? room / 2 : room;
        r.left += shift;
        r.right += shift;
    }
    if (sub == 0)
        item->labelRect = r;
    else if (std::size_t(sub) <= item->subItems.size())
        item->subItems[std::size_t(sub - 1)].rect = r;
    return r.Height();
}

// The height holds only until a recalculation marks the row as unmeasured again. A negative value
// does the same at once, and the next use measures the row.
void SECListCtrl::SetItemHeight(int nItem, int height)
{
    if (CListItemRecord *item = ItemAt(nItem); item != nullptr)
        item->height = height;
}

// Adds up the heights of the rows between a and b in either order, measuring those still unknown,
// and gives a negative sum when b lies before a. Without inclusive the higher index is left out:
// with rows 20 high, 2 to 5 gives 60, 5 to 2 gives -60, and 2 to 5 inclusive gives 80. Rows
// outside the list add nothing.
int SECListCtrl::GetRowsHeight(int a, int b, BOOL inclusive)
{
    const int low = std::min(a, b), high = std::max(a, b);
    int sum = 0;
    // One measuring context for the whole walk.
    std::unique_ptr<CDIBSection> scratch;
    // Declared after the bitmap so that it is destroyed first, while the bitmap it was made on
    // still exists.
    std::unique_ptr<CDC> dc;
    for (int row = std::max(low, 0); row < high + (inclusive ? 1 : 0) && row < int(m_items.size()); ++row) {
        CListItemRecord *item = m_items[std::size_t(row)].get();
        // Created at the first unmeasured row only; a walk over known heights needs no context.
        if (item->height < 0 && dc == nullptr) {
            scratch = std::make_unique<CDIBSection>(1, 1);
            dc = std::make_unique<CDC>(*scratch);
        }
        sum += item->height >= 0 ? item->height : MeasureItem(dc.get(), row);
    }
    return b < a ? -sum : sum;
}

// Counts the rows that fit whole on a page starting at the top row. A row that ends exactly at the
// inside bottom still fits.
int SECListCtrl::GetCountPerPage()
{
    CRect inside;
    GetInsideRect(&inside);
    int count = 0, used = 0;
    for (int row = m_nTopIndex; row < int(m_items.size()); ++row) {
        const int h = GetRowsHeight(row, row, TRUE);
        if (used + h > inside.Height())
            return count;
        used += h;
        ++count;
    }
    // The rows to the end leave room: rows above the top count in.
    for (int row = m_nTopIndex - 1; row >= 0; --row) {
        const int h = GetRowsHeight(row, row, TRUE);
        if (used + h > inside.Height())
            break;
        used += h;
        ++count;
    }
    return count;
}

// Walks up from the last row while whole rows fit, to find the top index that shows the end of the
// list on a full page.
int SECListCtrl::GetLastPageTop()
{
    CRect inside;
    GetInsideRect(&inside);
    int top = int(m_items.size()) - 1, used = 0;
    while (top >= 0) {
        const int h = GetRowsHeight(top, top, TRUE);
        if (used + h > inside.Height())
            break;
        used += h;
        --top;
    }
    // The loop stops one row above the page, hence the 1. The clamp gives the last row when even
    // that one does not fit alone, and 0 for an empty list.
    return std::clamp(top + 1, 0, std::max(int(m_items.size()) - 1, 0));
}

int SECListCtrl::GetLastFullyVisible()
{
    CRect inside;
    GetInsideRect(&inside);
    int used = 0, row = m_nTopIndex;
    for (; row < int(m_items.size()); ++row) {
        used += GetRowsHeight(row, row, TRUE);
        if (used > inside.Height())
            break;
    }
    // The loop ends on the first row that does not fit, or past the end. If the top row itself
    // does not fit, the result is the row before it, and for an empty list with top 0 it is -1.
    return row - 1;
}

// The index may be out of range, as ScrollRows clamps it. UpdateScrollBars can then move the top
// back up so that the last page stays full, so the final top may be lower than the one asked for.
BOOL SECListCtrl::SetTopIndex(int nItem)
{
    ScrollRows(nItem - m_nTopIndex, FALSE);
    UpdateScrollBars();
    return TRUE;
}

// Moves the top by whole rows, down for a positive count. With pastLastVisible, count means rows
// below the last one fully shown, and it is first turned into the number of rows that must leave
// at the top. The scroll bar is not updated here; callers do that afterwards.
void SECListCtrl::ScrollRows(int count, BOOL pastLastVisible)
{
    if (pastLastVisible) {
        const int last = GetLastFullyVisible();
        const int height = GetRowsHeight(last + 1, last + count, TRUE);
        int rows = 0, used = 0;
        // Rows leave at the top until they free at least the height that comes in. One new row of
        // 50 under rows of 20 moves the top by 3, as two rows free only 40.
        while (used < height && m_nTopIndex + rows < int(m_items.size())) {
            used += GetRowsHeight(m_nTopIndex + rows, m_nTopIndex + rows, TRUE);
            ++rows;
        }
        count = rows;
    }
    const int top = std::clamp(m_nTopIndex + count, 0, std::max(int(m_items.size()) - 1, 0));
    // No change means no repaint, so callers may ask for a scroll without checking first.
    if (top == m_nTopIndex)
        return;
    m_nTopIndex = top;
    if (GetSafeHwnd() != nullptr)
        Invalidate();
}

// Scrolls no further than needed: a row below the page comes in at the bottom, a row above it
// becomes the top, and a row already fully shown leaves the top alone.
BOOL SECListCtrl::EnsureVisible(int nItem)
{
    if (ItemAt(nItem) == nullptr || nItem >= int(m_items.size()))
        return FALSE;
    const int last = GetLastFullyVisible();
    if (nItem > last)
        ScrollRows(nItem - last, TRUE);
    else if (nItem < m_nTopIndex)
        ScrollRows(nItem - m_nTopIndex, FALSE);
    UpdateScrollBars();
    return TRUE;
}

// Shows the range from first on, giving first priority when the whole range does not fit. A last
// before first, or past the end, is brought into range.
BOOL SECListCtrl::EnsureRangeVisible(int first, int last)
{
    if (ItemAt(first) == nullptr || first >= int(m_items.size()))
        return FALSE;
    last = std::clamp(last, first, int(m_items.size()) - 1);
    CRect inside;
    GetInsideRect(&inside);
    int used = 0;
    for (int row = first; row <= last && used < inside.Height(); ++row)
        used += GetRowsHeight(row, row, TRUE);
    int top = first;
    // Room left: rows above first come in while they fit, never above the
    // current top.
    while (used < inside.Height() && top > 0 && top > m_nTopIndex) {
        const int h = GetRowsHeight(top - 1, top - 1, TRUE);
        if (used + h > inside.Height())
            break;
        used += h;
        --top;
    }
    ScrollRows(top - m_nTopIndex, FALSE);
    UpdateScrollBars();
    return TRUE;
}

// To be called after anything that alters text size or room, such as column widths, styles or the
// header. Heights are only marked unknown here; GetRowsHeight measures them when they are next
// needed.
void SECListCtrl::RecalcLayout()
{
    for (auto &item : m_items)
        item->height = -1;
    UpdateScrollBars();
    // The first call ends by clearing HBAR_SHOWN, which can make the inside rectangle higher; the
    // second one counts the page with that height.
    UpdateScrollBars();
}

// Brings the top index, the bars' visibility and the vertical bar's numbers in line with the rows.
// It may scroll, so the top index can differ after the call.
void SECListCtrl::UpdateScrollBars()
{
    for (int pass = 0; pass < 2; ++pass) {
        const int n = int(m_items.size());
        const int p = GetCountPerPage();
        if (n > p) {
            // A page starting lower than n - p would leave room under the last row, so the top
            // moves back up to fill it.
            if (m_nTopIndex > n - p)
                ScrollRows(n - p - m_nTopIndex, FALSE);
            SCROLLINFO info;
            info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
            info.nMin = 0;
            // With the last index as maximum and the page size given, the thumb can reach n - p at
            // most: for 100 rows and a page of 10 that is 90.
            info.nMax = n - 1;
            info.nPage = UINT(p);
            info.nPos = m_nTopIndex;
            ShowScrollBar(SB_VERT, TRUE, &info);
        } else {
            // Everything fits, so the list goes back to its first row.
            ScrollRows(-m_nTopIndex, FALSE);
            ShowScrollBar(SB_VERT, FALSE, nullptr);
        }
        // Rows from the top on are measured again at their next use, which also renews their label
        // boxes. Rows above the top keep their stored heights.
        for (int row = m_nTopIndex; row < n; ++row)
            m_items[std::size_t(row)]->height = -1;
    }
    ShowScrollBar(SB_HORZ, FALSE, nullptr);
    // Comes last because the inside rectangle depends on the flags just set.
    PositionScrollBars();
}

CScrollBar *SECListCtrl::GetScrollBarCtrl(int nBar) const
{
    return nBar == SB_HORZ ? m_pHorzBar.get() : nBar == SB_VERT ? m_pVertBar.get() : nullptr;
}

// Makes the bar at its first use and keeps it. It starts hidden and one pixel in size:
// ShowScrollBar shows it and PositionScrollBars gives it its place. After a failed Create the
// member stays empty, so the next call tries again.
CScrollBar *SECListCtrl::CreateScrollBarCtrl(int nBar)
{
    std::unique_ptr<CScrollBar> &bar = nBar == SB_HORZ ? m_pHorzBar : m_pVertBar;
    if (bar == nullptr && GetSafeHwnd() != nullptr) {
        auto made = std::make_unique<CScrollBar>();
        if (!made->Create(WS_CHILD | (nBar == SB_HORZ ? SBS_HORZ : SBS_VERT), {0, 0, 1, 1}, this,
                          nBar == SB_HORZ ? HORZ_BAR_ID : VERT_BAR_ID))
            return nullptr;
        bar = std::move(made);
    }
    return bar.get();
}

// The flag is the record of whether a bar takes up room, and it changes even when there is no
// window to create a bar in. Scroll info is applied before the bar appears, so it never shows with
// old numbers.
void SECListCtrl::ShowScrollBar(int which, BOOL show, const SCROLLINFO *info)
{
    for (int nBar : {SB_HORZ, SB_VERT}) {
        if (which != nBar && which != SB_BOTH)
            continue;
        CScrollBar *bar = CreateScrollBarCtrl(nBar);
        if (bar != nullptr && info != nullptr)
            bar->SetScrollInfo(*info);
        const DWORD flag = nBar == SB_HORZ ? HBAR_SHOWN : VBAR_SHOWN;
        const bool was = (m_flags & flag) != 0;
        m_flags = show ? (m_flags | flag) : (m_flags & ~flag);
        // The window is touched only when its state really changes, as UpdateScrollBars calls this
        // on each pass.
        if (bar != nullptr && was != (show != FALSE)) {
            bar->ShowWindow(show ? SW_SHOW : SW_HIDE);
            bar->Invalidate();
        }
    }
}

void SECListCtrl::PositionScrollBars()
{
    CRect inside;
    GetInsideRect(&inside);
    if (m_pHorzBar != nullptr)
        m_pHorzBar->MoveWindow({inside.left, inside.bottom, inside.right + 1, inside.bottom + BAR_SIZE});
    // The vertical bar starts at inside.top, so it runs beside the rows and leaves the header
    // free.
    if (m_pVertBar != nullptr)
        m_pVertBar->MoveWindow({inside.right, inside.top, inside.right + BAR_SIZE, inside.bottom + 1});
}

void SECListCtrl::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar *)
{
    // A label being edited is closed before the rows move away from under its editor.
    EndLabelEdit(TRUE);
    HideTip();
    if (m_pVertBar == nullptr)
        return;
    SCROLLINFO info;
    m_pVertBar->GetScrollInfo(&info);
    const int page = int(info.nPage);
    switch (nSBCode) {
    case SB_LINEUP:
        if (info.nPos > 0)
            ScrollRows(-1, FALSE);
        break;
    case SB_LINEDOWN:
        if (info.nPos + page < info.nMax + 1)
            ScrollRows(1, FALSE);
        break;
    case SB_PAGEUP:
        // Rows differ in height, so the step up is the number of rows above the top that fill a
        // page, not the page size counted downwards.
        ScrollRows(-GetCountAbove(), FALSE);
        break;
    case SB_PAGEDOWN:
        // Stops at the last page: with 100 rows, a page of 10 and the top at 85, the smaller of 95
        // and 90 is taken and the list moves by 5.
        ScrollRows(std::min(m_nTopIndex + page, info.nMax - page + 1) - m_nTopIndex, FALSE);
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        // The thumb position is itself a row index, the new top.
        ScrollRows(int(nPos) - m_nTopIndex, FALSE);
        break;
    case SB_TOP:
        ScrollRows(-m_nTopIndex, FALSE);
        break;
    case SB_BOTTOM:
        // The last page, as page down reaches it: its last row shown.
        ScrollRows(info.nMax - page + 1 - m_nTopIndex, FALSE);
        break;
    default:
        return;
    }
    // Hands the new top back to the bar as its position. Codes that scroll nothing have returned
    // before this.
    UpdateScrollBars();
}

void SECListCtrl::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar *)
{
    EndLabelEdit(TRUE);
    HideTip();
    CRect inside;
    GetInsideRect(&inside);
    switch (nSBCode) {
    case SB_LINEUP:
        // A positive distance moves the content to the right, which makes the offset smaller.
        ScrollHorizontally(15);
        break;
    case SB_LINEDOWN:
        ScrollHorizontally(-15);
        break;
    case SB_PAGEUP:
        ScrollHorizontally(inside.Width());
        break;
    case SB_PAGEDOWN:
        ScrollHorizontally(-inside.Width());
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        // The difference makes the new offset equal to the thumb position: from offset 40 to
        // position 100 the distance is -60, and 40 + 60 is 100.
        ScrollHorizontally(m_nHorzOffset - int(nPos));
        break;
    case SB_TOP:
        ScrollHorizontally(m_nHorzOffset);
        break;
    default:
        break;
    }
}

void SECListCtrl::ScrollHorizontally(int dx)
{
    CRect inside;
    GetInsideRect(&inside);
    int content = 0;
    for (const CListColumnRecord &c : m_columns)
        content += c.width;
    // The offset ends where the last column's right edge meets the inside edge: columns of 500 in
    // an inside width of 300 allow 0 to 200. Columns that fit keep it at 0.
    const int offset = std::clamp(m_nHorzOffset - dx, 0, std::max(content - inside.Width(), 0));
    if (offset == m_nHorzOffset)
        return;
    m_nHorzOffset = offset;
    if (m_pHorzBar != nullptr) {
        SCROLLINFO info;
        info.fMask = SIF_POS;
        info.nPos = offset;
        m_pHorzBar->SetScrollInfo(info);
    }
    if (GetSafeHwnd() != nullptr)
        Invalidate();
}

// Counts the whole rows directly above the top that fit on one page; the rows shown at present
// play no part.
int SECListCtrl::GetCountAbove()
{
    CRect inside;
    GetInsideRect(&inside);
    int count = 0, used = 0;
    for (int row = m_nTopIndex - 1; row >= 0; --row) {
        used += GetRowsHeight(row, row, TRUE);
        if (used > inside.Height())
            break;
        ++count;
    }
    return count;
}

// The first row that is not fully shown, one past GetLastFullyVisible. It equals the number of
// rows when everything to the end fits.
int SECListCtrl::GetEndOfPage()
{
    CRect inside;
    GetInsideRect(&inside);
    int used = 0, row = m_nTopIndex;
    for (; row < int(m_items.size()); ++row) {
        used += GetRowsHeight(row, row, TRUE);
        if (used > inside.Height())
            break;
    }
    return row;
}

int SECListCtrl::GetPageUpTop() { return m_nTopIndex - GetCountAbove(); }

// Here y is counted from the top of row 0, not from the row at the top of the window. A y equal to
// a row's bottom still belongs to that row: with rows of 20, 20 gives row 0 and 21 gives row 1.
// Past the end the result is the number of rows.
int SECListCtrl::GetRowAtY(int y)
{
    int used = 0, row = 0;
    for (; row < int(m_items.size()); ++row) {
        used += GetRowsHeight(row, row, TRUE);
        if (used >= y)
            break;
    }
    return row;
}

// Rounds up, counting start itself: rows of 20 need 3 to cover 50. It stops at either end of the
// list, so the rows counted may cover less than height.
int SECListCtrl::CountRowsForHeight(int start, int height, BOOL forward)
{
    int count = 0, used = 0;
    for (int row = start; used < height && row >= 0 && row < int(m_items.size()); row += forward ? 1 : -1) {
        used += GetRowsHeight(row, row, TRUE);
        ++count;
    }
    return count;
}

void SECListCtrl::GetScrollOffsets(int *x, int *y) const
{
    if (x != nullptr)
        *x = m_nHorzOffset;
    if (y != nullptr)
        *y = 0;  // rows scroll whole
}

// The two parts have different units: the width is in pixels, the height is the number of rows.
void SECListCtrl::GetExtent(CSize *extent)
{
    CRect inside;
    GetInsideRect(&inside);
    int width = 0;
    if (m_columns.size() < 2) {
        // The widest label among the rows shown from the top.
        int labels = 0, used = 0;
        for (int row = m_nTopIndex; row < int(m_items.size()); ++row) {
            // Asking for the height first also measures an unknown row, which brings the labelRect
            // read below up to date.
            used += GetRowsHeight(row, row, TRUE);
            if (used > inside.Height())
                break;
            labels = std::max(labels, int(m_items[std::size_t(row)]->labelRect.right));
        }
        width = std::max(inside.Width(), labels + 6);
    } else {
        for (const CListColumnRecord &c : m_columns)
            width += c.width;
    }
    *extent = CSize{width, int(m_items.size())};
}

void SECListCtrl::RedrawRange(int a, int b)
{
    // The stand-in repaints whole windows: a range with a row shown repaints
    // the list.
    if (GetSafeHwnd() != nullptr && !m_items.empty() && std::max(a, b) >= m_nTopIndex && std::min(a, b) < int(m_items.size()))
        Invalidate();
}

void SECListCtrl::ShowHeader(BOOL on)
{
    // The style bit says that there is no header, so switching it on clears the bit. The inside
    // rectangle then starts lower, which changes the page size.
    m_style = on ? (m_style & ~DWORD(LVS_NOCOLUMNHEADER)) : (m_style | LVS_NOCOLUMNHEADER);
    RecalcLayout();
    if (GetSafeHwnd() != nullptr)
        Invalidate();
}

void SECListCtrl::SetLabelWrap(BOOL on)
{
    m_style = on ? (m_style & ~DWORD(LVS_NOLABELWRAP)) : (m_style | LVS_NOLABELWRAP);
    RecalcLayout();
    if (GetSafeHwnd() != nullptr)
        Invalidate();
}

// The column of subitem 0 takes what the others leave: for a width of 300 and other columns of 100
// in total it gets 200. Heights are not recalculated here, so the caller has to follow with
// RecalcLayout.
void SECListCtrl::FitMainColumn(int width)
{
    int others = 0;
    for (const CListColumnRecord &c : m_columns)
        if (c.subItem != 0)
            others += c.width;
    for (CListColumnRecord &c : m_columns)
        if (c.subItem == 0)
            c.width = width - others;
}

void SECListCtrl::OnSize(UINT, int cx, int)
{
    PositionScrollBars();
    if (m_columns.size() == 1 || (m_exStyle & SEC_LVS_EX_FILLCOLUMNS))
        FitMainColumn(cx);
    // Comes after the column fit, because wrapped text is measured against the new widths.
    RecalcLayout();
}

// Gives a cell's box in client coordinates for a row at or below the top. It fails for rows
// scrolled off above the top, but not for rows below the page, whose box then lies under the
// inside bottom.
BOOL SECListCtrl::GetSubItemRect(int nItem, int nCol, CRect *rect, UINT code)
{
    CListItemRecord *item = nItem < int(m_items.size()) ? ItemAt(nItem) : nullptr;
    if (item == nullptr || rect == nullptr || nItem < m_nTopIndex || nCol < 0 || nCol >= int(m_columns.size()))
        return FALSE;
    CRect inside;
    GetInsideRect(&inside);
    const int top = inside.top + GetRowsHeight(m_nTopIndex, nItem, FALSE);
    // This call also measures the row if its height is unknown, so it must come before the label
    // boxes are read.
    const int height = GetRowsHeight(nItem, nItem, TRUE);
    const int left = GetColumnLeft(nCol);
    const int sub = m_columns[std::size_t(nCol)].subItem;
    if (code == LVIR_BOUNDS) {
        *rect = {left, top, left + m_columns[std::size_t(nCol)].width, top + height};
    } else if (sub == 0 && code == LVIR_LABEL) {
        *rect = {left + item->labelRect.left, top, left + item->labelRect.right, top + height};
    } else if (sub == 0 && code == LVIR_ICON) {
        *rect = {left + item->iconRect.left, top + item->iconRect.top, left + item->iconRect.right,
                 top + item->iconRect.bottom};
    } else if (sub > 0 && code == LVIR_LABEL && std::size_t(sub) <= item->subItems.size()) {
        const CRect &text = item->subItems[std::size_t(sub - 1)].rect;
        // A subitem's text box is centred on the main label's height: a label of 40 and a text of
        // 20 put it 10 below the row's top.
        const int y = top + (item->labelRect.Height() - text.Height()) / 2;
        *rect = {left + text.left, y, left + text.right, y + text.Height()};
    } else {
        return FALSE;
    }
    return TRUE;
}

// The main column can stand at any position, so it is looked up by its subitem 0. Without such a
// column there is no item rectangle.
BOOL SECListCtrl::GetItemRect(int nItem, CRect *rect, UINT code)
{
    for (int c = 0; c < int(m_columns.size()); ++c)
        if (m_columns[std::size_t(c)].subItem == 0)
            return GetSubItemRect(nItem, c, rect, code);
    return FALSE;
}

// The result is a row index for a point among the rows but a column index for a point in the
// header, and -1 for neither; the flags tell which is meant. Outside the client the side flags can
// combine, for instance above and to the left.
int SECListCtrl::HitTest(CPoint pt, UINT *flags, int *column)
{
    UINT hit = 0;
    int result = -1;
    CRect client, inside;
    if (GetSafeHwnd() != nullptr)
        GetClientRect(&client);
    GetInsideRect(&inside);
    if (pt.y < client.top)
        hit |= SEC_LVHT_ABOVE;
    if (pt.y >= client.bottom)
        hit |= SEC_LVHT_BELOW;
    if (pt.x < client.left)
        hit |= SEC_LVHT_TOLEFT;
    if (pt.x >= client.right)
        hit |= SEC_LVHT_TORIGHT;
    // Column 0 also stands for a point beyond every column, and for a list with a single column.
    int col = 0;
    if (m_columns.size() >= 2)
        for (int c = 0; c < int(m_columns.size()); ++c)
            if (pt.x >= GetColumnLeft(c) && pt.x < GetColumnRight(c))
                col = c;
    if (column != nullptr)
        *column = col;
    if (hit == 0 && pt.y >= inside.top) {
        int top = inside.top;
        for (int row = m_nTopIndex; row < int(m_items.size()) && top < inside.bottom; ++row) {
            const int bottom = top + GetRowsHeight(row, row, TRUE);
            // A row of height 0 can never be hit, as its top and bottom are equal.
            if (pt.y >= top && pt.y < bottom) {
                result = row;
                hit |= SEC_LVHT_ONROW;
                if (m_columns[std::size_t(col)].subItem == 0) {
                    CRect label, icon;
                    GetSubItemRect(row, col, &label, LVIR_LABEL);
                    GetSubItemRect(row, col, &icon, LVIR_ICON);
                    if (contains(label, pt))
                        hit |= LVHT_ONITEMLABEL;
                    else if (contains(icon, pt))
                        hit |= LVHT_ONITEMICON;
                    else
                        hit |= pt.x < label.left ? SEC_LVHT_LEFTOFLABEL : SEC_LVHT_RIGHTOFLABEL;
                }
                break;
            }
            top = bottom;
        }
    } else if (hit == 0) {
        // With SEC_LVS_EX_FILLCOLUMNS the last column is left out, so its right edge is not
        // offered as a divider.
        int walked = int(m_columns.size()) - ((m_exStyle & SEC_LVS_EX_FILLCOLUMNS) ? 1 : 0);
        for (int c = 0; c < walked; ++c) {
            const int right = GetColumnRight(c);
            // The divider reaches DIVIDER_SLOP pixels to both sides of the edge. It is tested
            // before the heading, and columns are walked in order, so the start of the next
            // heading still counts as the divider of the column before it.
            if (m_columns.size() >= 2 && std::abs(pt.x - right) <= DIVIDER_SLOP) {
                result = c;
                hit |= SEC_LVHT_COLSEP;
                break;
            }
            if (pt.x >= GetColumnLeft(c) && pt.x < right) {
                result = c;
                hit |= SEC_LVHT_HEADER;
                break;
            }
        }
    }
    // No flag at all, as for a point below the last row, is reported as LVHT_NOWHERE.
    if (flags != nullptr)
        *flags = hit != 0 ? hit : LVHT_NOWHERE;
    return result;
}

// Paints from back to front: background, header, the corner between the bars, then the rows. The
// label font is selected once for all rows, as DrawRow and DrawSubItem do not choose one.
void SECListCtrl::OnPaintDC(CDC *pDC)
{
    using namespace control_drawing;
    CRect client, inside;
    GetClientRect(&client);
    GetInsideRect(&inside);
    pDC->FillSolidRect(client, m_crBk);
    if (IsHeaderShown())
        DrawHeader(pDC);
    CFont *old = SelectLabelFont(pDC);
    // Neither bar covers the square where the two would meet, so it is filled here when both are
    // shown.
    if ((m_flags & HBAR_SHOWN) && (m_flags & VBAR_SHOWN))
        pDC->FillSolidRect({inside.right, inside.bottom, client.right, client.bottom}, BUTTON_FACE);
    int top = inside.top;
    for (int row = m_nTopIndex; row < int(m_items.size()) && top < inside.bottom; ++row) {
        const int bottom = top + GetRowsHeight(row, row, TRUE);
        // The last row may pass the inside bottom: the device context ends
        // at the client's edge.
        DrawRow(pDC, row, {inside.left - m_nHorzOffset, top, inside.right, bottom});
        top = bottom;
    }
    pDC->SelectObject(old);
}

void SECListCtrl::DrawRow(CDC *dc, int nItem, const CRect &band)
{
    for (int c = 0; c < int(m_columns.size()); ++c) {
        CRect cell{GetColumnLeft(c), band.top, GetColumnRight(c), band.bottom};
        // A single column has no neighbour to run into, so its cell grows to hold a label wider
        // than the column.
        if (m_columns.size() == 1)
            cell.right = std::max(cell.right, cell.left + ItemAt(nItem)->labelRect.right);
        DrawSubItem(dc, nItem, c, cell);
    }
    // Lines come after the cells, since each cell fills its whole background and would paint over
    // them.
    if (m_exStyle & SEC_LVS_EX_GRIDLINES)
        DrawGridLines(dc, nItem, band);
    if (m_exStyle & SEC_LVS_EX_ROWLINES)
        DrawRowLine(dc, band);
}

void SECListCtrl::DrawHeader(CDC *dc)
{
    using namespace control_drawing;
    CRect client;
    GetClientRect(&client);
    int content = 0;
    for (const CListColumnRecord &c : m_columns)
        content += c.width;
    // The strip covers all columns and at least the client's width. When the client is the wider,
    // the extra pixel puts the closing frame line just outside it.
    const CRect strip{-m_nHorzOffset, 0, std::max(content, client.right + 1), HEADER_HEIGHT};
    CFont *old = SelectHeaderFont(dc);
    dc->FillSolidRect(strip, BUTTON_FACE);
    // A raised edge, then the frame line along the bottom and the end.
    dc->FillSolidRect({strip.left, 0, strip.right, 1}, BUTTON_LIGHT);
    dc->FillSolidRect({strip.left, 0, strip.left + 1, strip.bottom}, BUTTON_LIGHT);
    dc->FillSolidRect({strip.left, strip.bottom - 2, strip.right, strip.bottom - 1}, BUTTON_SHADOW);
    dc->FillSolidRect({strip.right - 2, 0, strip.right - 1, strip.bottom}, BUTTON_SHADOW);
    dc->FillSolidRect({strip.left, strip.bottom - 1, strip.right, strip.bottom}, WINDOW_TEXT);
    dc->FillSolidRect({strip.right - 1, 0, strip.right, strip.bottom}, WINDOW_TEXT);
    for (int c = 0; c < int(m_columns.size()); ++c) {
        // The last pixel of each column is kept for the dividing line.
        CRect cell{GetColumnLeft(c), 0, GetColumnRight(c) - 1, HEADER_HEIGHT};
        if (m_columns.size() >= 2)
            dc->FillSolidRect({cell.right, 0, cell.right + 1, HEADER_HEIGHT}, WINDOW_TEXT);
        dc->SetTextColor(WINDOW_TEXT);
        const std::string &heading = m_columns[std::size_t(c)].heading;
        CRect measured = cell;
        dc->DrawText(heading, &measured, TextFormat(c) | DT_SINGLELINE | DT_CALCRECT);
        // The heading is measured first and centred by hand: a text 14 high in a header of 24
        // starts at 5.
        const int down = (HEADER_HEIGHT - measured.Height()) / 2;
        CRect centred{cell.left, down, cell.right, down + measured.Height()};
        // DT_WORDBREAK is taken out because a heading stays on one line even when the labels wrap.
        dc->DrawText(heading, &centred, (TextFormat(c) & ~UINT(DT_WORDBREAK)) | DT_SINGLELINE);
    }
    dc->SelectObject(old);
}

void SECListCtrl::DrawGridLines(CDC *dc, int nItem, const CRect &band)
{
    using namespace control_drawing;
    const int columns = int(m_columns.size()) - ((m_exStyle & SEC_LVS_EX_FILLCOLUMNS) ? 1 : 0);
    // Dotted: every other pixel, on even rows.
    for (int c = 0; c < columns; ++c) {
        const int x = GetColumnRight(c) - 1;
        // Starting on an even y keeps the dots in step from row to row whatever the heights: a
        // band from 21 starts at 22.
        for (int y = band.top + (band.top % 2 != 0 ? 1 : 0); y < band.bottom; y += 2)
            dc->SetPixel(x, y, BUTTON_SHADOW);
    }
    if (nItem == int(m_items.size()) - 1)
        dc->FillSolidRect({band.left, band.bottom - 1, band.right, band.bottom}, BUTTON_SHADOW);
    const int main = ColumnOfSubItem(0);
    // Solid lines go over the dots at the main column's and the last column's right edge. If both
    // are the same column, the line is just drawn twice.
    for (int c : {main, int(m_columns.size()) - 1})
        if (c >= 0)
            dc->FillSolidRect({GetColumnRight(c) - 1, band.top, GetColumnRight(c), band.bottom}, BUTTON_SHADOW);
}

void SECListCtrl::DrawRowLine(CDC *dc, const CRect &band)
{
    dc->FillSolidRect({band.left, band.bottom - 1, band.right, band.bottom}, control_drawing::BUTTON_SHADOW);
}

BOOL SECListCtrl::IsItemGray(int nItem) const
{
    const CListItemRecord *item = ItemAt(nItem);
    return item != nullptr && (item->displayFlags & SEC_DISPLAY_GRAY) != 0;
}

void SECListCtrl::ChooseColors(int nItem, int nSubItem, COLORREF *text, COLORREF *background) const
{
    using namespace control_drawing;
    const bool focused = CWnd::GetFocus() == this;
    const bool gray = IsItemGray(nItem) != FALSE;
    // Plain colours apply to a row that is not selected, to a list without focus that does not
    // keep its selection visible, and to cells beside the main one unless the full row is
    // selected.
    if ((!focused && !(m_style & LVS_SHOWSELALWAYS)) || !IsSelected(nItem) ||
        (nSubItem != 0 && !(m_exStyle & SEC_LVS_EX_FULLROWSELECT))) {
        *text = gray ? m_crGrayText : m_crText;
        *background = m_crBk;
    } else if (focused) {
        *text = gray ? m_crGrayText : m_crSelText;
        *background = m_crSelTextBk;
    } else {
        *text = MENU_TEXT;
        *background = MENU;
    }
    // The drop target swaps whatever pair was chosen above, so it also stands out on a selected
    // row.
    if (nItem == m_nDropHilite)
        std::swap(*text, *background);
}

void SECListCtrl::DrawSubItem(CDC *dc, int nItem, int nCol, const CRect &cell)
{
    using namespace control_drawing;
    const int sub = m_columns[std::size_t(nCol)].subItem;
    COLORREF text = 0, background = 0;
    ChooseColors(nItem, sub, &text, &background);
    dc->FillSolidRect(cell, m_crBk);
    const std::string shown = ShownText(nItem, sub);
    // An empty cell keeps the plain background, even in a selected row.
    if (shown.empty())
        return;
    if (m_exStyle & SEC_LVS_EX_FULLROWSELECT) {
        dc->FillSolidRect(cell, background);
    } else if (sub == 0) {
        CRect label;
        // Without full row selection the highlight covers only the label's own width, not the
        // cell.
        if (GetSubItemRect(nItem, nCol, &label, LVIR_LABEL))
            dc->FillSolidRect(label, background);
    }
    dc->SetTextColor(text);
    CRect r = cell;
    // DT_VCENTER takes effect only together with DT_SINGLELINE, so wrapped text starts at the
    // cell's top. DT_NOPREFIX draws an ampersand as it stands.
    dc->DrawText(shown, &r, TextFormat(nCol) | DT_VCENTER | DT_NOPREFIX);
}

// Replaces the whole style word. With redraw off, heights and bars keep their old state until
// someone calls RecalcLayout.
void SECListCtrl::SetListStyle(DWORD style, BOOL redraw)
{
    HideTip();
    // A pending timer must not open the label editor once editing has been switched off.
    if (!(style & LVS_EDITLABELS))
        CancelEditTimer();
    m_style = style;
    if (redraw) {
        RecalcLayout();
        if (GetSafeHwnd() != nullptr)
            Invalidate();
    }
}

void SECListCtrl::SetListExStyle(DWORD exStyle, BOOL redraw)
{
    HideTip();
    // The main column is fitted only when the style is switched on. Switching it off leaves the
    // widths as they are.
    if ((exStyle & SEC_LVS_EX_FILLCOLUMNS) && !(m_exStyle & SEC_LVS_EX_FILLCOLUMNS))
        FitMainColumn(GetInsideWidth());
    m_exStyle = exStyle;
    if (redraw) {
        RecalcLayout();
        if (GetSafeHwnd() != nullptr)
            Invalidate();
    }
}

void SECListCtrl::GetStyles(DWORD *style, DWORD *exStyle) const
{
    if (style != nullptr)
        *style = m_style;
    if (exStyle != nullptr)
        *exStyle = m_exStyle;
}

void SECListCtrl::SetStyles(DWORD style, DWORD exStyle, BOOL redraw)
{
    SetListStyle(style, redraw);
    SetListExStyle(exStyle, redraw);
}

void SECListCtrl::ModifyListStyle(DWORD remove, DWORD add, BOOL redraw)
{
    // Bits are removed first, then added, so a bit in both ends up set: 0x5 with 0x1 removed and
    // 0x2 added gives 0x6.
    SetListStyle((m_style & ~remove) | add, redraw);
}

void SECListCtrl::ModifyListExStyle(DWORD remove, DWORD add, BOOL redraw)
{
    SetListExStyle((m_exStyle & ~remove) | add, redraw);
}

void SECListCtrl::ModifyStyles(DWORD remove, DWORD add, DWORD removeEx, DWORD addEx, BOOL redraw)
{
    ModifyListStyle(remove, add, redraw);
    ModifyListExStyle(removeEx, addEx, redraw);
}

// Only the pointer is kept and the former one is returned; neither list is deleted here.
CImageList *SECListCtrl::SetImageList(CImageList *images)
{
    CImageList *before = m_pImageList;
    m_pImageList = images;
    RecalcLayout();
    if (GetSafeHwnd() != nullptr)
        Invalidate();
    return before;
}
