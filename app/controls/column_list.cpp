/*
 * Draws a report list cell by cell and turns mouse presses into a row and column. A press stores
 * the clicked column, and drawing combines it with the row's selected state, so one cell is
 * highlighted instead of the whole row. Presses go to the parent as posted messages or to the
 * list's default handling, depending on where they land and on the mode flags. Up and Down are
 * handled here and wrap around. Certain cell texts are not printed but choose an icon or a frame.
 */
#include "app/controls/column_list.h"

#include "app/afx/afx_dc.h"
#include "app/controls/control_drawing.h"

#include <algorithm>

namespace {

constexpr int HEADER_FALLBACK = 16;
constexpr int FIT_MARGIN = 18;
constexpr std::size_t TEXT_READ = 80;

void lineRect(CDC *dc, int left, int top, int right, int bottom, COLORREF color)
{
    dc->FillSolidRect({left, top, right, bottom}, color);
}

// A frame whose top-left and bottom-right edges have their own colours.
void frame3d(CDC *dc, const CRect &r, COLORREF topLeft, COLORREF bottomRight)
{
    if (r.Width() <= 0 || r.Height() <= 0)
        return;
    // The top and left lines stop one pixel short, so the top-right and bottom-left corners take
    // the bottom-right colour.
    lineRect(dc, r.left, r.top, r.right - 1, r.top + 1, topLeft);
    lineRect(dc, r.left, r.top, r.left + 1, r.bottom - 1, topLeft);
    lineRect(dc, r.left, r.bottom - 1, r.right, r.bottom, bottomRight);
    lineRect(dc, r.right - 1, r.top, r.right, r.bottom, bottomRight);
}

void raised(CDC *dc, const CRect &r)
{
    frame3d(dc, r, control_drawing::BUTTON_LIGHT, control_drawing::BUTTON_SHADOW);
}

void sunken(CDC *dc, const CRect &r)
{
    frame3d(dc, r, control_drawing::BUTTON_SHADOW, control_drawing::BUTTON_LIGHT);
}

// A groove: a sunken frame with a raised one inside.
void etched(CDC *dc, const CRect &r)
{
    sunken(dc, r);
    raised(dc, {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1});
}

} // namespace

IMPLEMENT_DYNAMIC(CColumnList, CListCtrl)

BEGIN_MESSAGE_MAP(CColumnList, CListCtrl)
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
    ON_WM_KEYDOWN()
    ON_WM_KEYUP()
    ON_WM_CHAR()
    ON_WM_RBUTTONDOWN()
    ON_WM_RBUTTONUP()
END_MESSAGE_MAP()

int CColumnList::InsertTextColumn(const char *text, int index, int defaultChars, BOOL fitToClient)
{
    // A null or empty heading is measured as defaultChars letters W, so the column still gets a
    // usable width.
    const std::string heading = text != nullptr ? text : "";
    int width = 0;
    {
        CDIBSection scratch(1, 1);
        CDC dc(scratch);
        width = dc.GetTextExtent(heading.empty() ? std::string(std::size_t(std::max(defaultChars, 0)), 'W') : heading).cx;
    }
    if (fitToClient) {
        CRect client;
        GetClientRect(&client);
        int used = 0;
        for (int c = 0; c < GetColumnCount(); ++c)
            used += CListCtrl::GetColumnWidth(c);
        // With a client 300 wide and 100 already used, 182 is left: a heading 60 wide gets a
        // column of 182, and one 250 wide gets 232.
        const int left = client.Width() - used - FIT_MARGIN;
        width = width <= left ? left : width - FIT_MARGIN;
    }
    // Only the recorded width is clamped to 16 bits; InsertColumn gets the width as computed. The
    // result is that width in pixels, or -1 on failure, not the column index.
    if (index >= 0 && index < MAX_COLUMNS)
        m_columnWidths[index] = static_cast<unsigned short>(std::clamp(width, 0, 0xFFFF));
    if (InsertColumn(index, heading.c_str(), LVCFMT_LEFT, width, index) < 0)
        return -1;
    return width;
}

int CColumnList::GetFirstSelected() const { return GetNextItem(-1, LVNI_SELECTED); }

// Tests the point of the last left press, not the present mouse position. On a miss the item is
// left untouched.
int CColumnList::HitTestMessagePos(LVITEM *item) const
{
    const int row = HitTest(m_lastPress);
    if (row >= 0 && item != nullptr) {
        item->mask = LVIF_PARAM;
        item->iItem = row;
        item->iSubItem = 0;
        GetItem(item);
    }
    return row;
}

void CColumnList::DeselectAll()
{
    for (int row = GetNextItem(-1, LVNI_SELECTED); row >= 0; row = GetNextItem(row, LVNI_SELECTED))
        SetItemState(row, 0, LVIS_SELECTED);
}

// Rows come out in ascending order. The clicked column is written even when no row is selected and
// the result is FALSE.
BOOL CColumnList::GetSelectedRows(std::vector<DWORD> &rows, int *clickedColumn) const
{
    rows.clear();
    for (int row = GetNextItem(-1, LVNI_SELECTED); row >= 0; row = GetNextItem(row, LVNI_SELECTED))
        rows.push_back(DWORD(row));
    if (clickedColumn != nullptr)
        *clickedColumn = m_nClickedColumn;
    return !rows.empty();
}

// The top visible row starts right under the header, so its top edge in client coordinates is the
// header's height. An empty list has no row to measure and gets the fallback.
int CColumnList::HeaderHeight() const
{
    CRect top;
    if (GetItemCount() == 0 || !GetItemRect(GetTopIndex(), &top, LVIR_BOUNDS))
        return HEADER_FALLBACK;
    return top.top;
}

void CColumnList::OnLButtonDown(UINT, CPoint point)
{
    // Stored before the tests below, so HitTestMessagePos also sees a press that missed the rows.
    m_lastPress = point;
    if (GetItemCount() == 0 || HitTest(point) < 0)
        return;
    CRect first;
    GetItemRect(0, &first, LVIR_BOUNDS);
    const int rowHeight = first.Height();
    const int header = HeaderHeight();
    if (rowHeight <= 0 || point.y < header)
        return;
    // With a header of 16, rows 17 high and top index 5, a press at y = 55 gives 5 + 39 / 17 = row
    // 7. This relies on all rows being as high as row 0.
    const int row = GetTopIndex() + (point.y - header) / rowHeight;
    if (row >= GetItemCount())
        return;

    CImageList *icons = GetImageList(LVSIL_SMALL);
    // Without a small image list the icon area is empty, so a press anywhere on a row counts as a
    // cell press.
    const int iconRight = first.left + (icons != nullptr ? icons->GetImageSize().cx : 0);
    const bool inIconArea = point.x > first.left && point.x < iconRight;
    if (!inIconArea || m_bNoFirstColumnMode) {
        CRect rowRect;
        GetItemRect(row, &rowRect, LVIR_BOUNDS);
        // With columns 50 and 80 wide starting at 0, x = 60 falls in column 1, whose rectangle
        // runs from 50 to 130. Right of the last column the rectangle stays empty and the clicked
        // column keeps its former value.
        m_rectClicked = {};
        int left = rowRect.left;
        for (int c = 0; c < GetColumnCount(); ++c) {
            const int right = left + CListCtrl::GetColumnWidth(c);
            if (point.x < right) {
                m_rectClicked = {left, rowRect.top, right, rowRect.bottom};
                m_nClickedColumn = c;
                break;
            }
            left = right;
        }
        m_bFirstColumnClick = FALSE;
        // In this mode the parent gets the cell in place of the list's default handling, so the
        // press itself selects nothing. The message is posted, so the parent acts on it after this
        // handler has returned.
        if (m_bReportOtherClicks) {
            if (CWnd *parent = GetParent(); parent != nullptr)
                parent->PostMessage(WM_COLUMNLIST_CELL, WPARAM(row), LPARAM(m_nClickedColumn));
        } else {
            Default();
        }
    } else {
        if (CWnd *parent = GetParent(); parent != nullptr)
            parent->PostMessage(WM_COLUMNLIST_FIRST_COLUMN, WPARAM(row), LPARAM(GetItemData(row)));
        m_bFirstColumnClick = TRUE;
    }
    (m_nClickedColumn == 0 ? m_nLastRowColumn0 : m_nLastRowOther) = row;
    // Pressing another column of a row already selected changes no selection state, yet the
    // highlight must move to the new cell.
    Invalidate();
}

// The flag comes from the press that began the double click; one on the icon area goes no further.
void CColumnList::OnLButtonDblClk(UINT, CPoint)
{
    if (!m_bFirstColumnClick && GetFirstSelected() >= 0)
        Default();
}

// The highlighted cell looks different with and without the focus.
void CColumnList::OnSetFocus(CWnd *)
{
    Default();
    Invalidate();
}

void CColumnList::OnKillFocus(CWnd *)
{
    Default();
    Invalidate();
}

void CColumnList::OnKeyDown(UINT nChar, UINT, UINT)
{
    if (nChar != VK_UP && nChar != VK_DOWN) {
        Default();
        return;
    }
    // The selection is read before it is cleared, since the next row is worked out from it.
    std::vector<DWORD> selected;
    GetSelectedRows(selected);
    DeselectAll();
    const int count = GetItemCount();
    if (count == 0)
        return;
    // With no row or several selected, either arrow goes to row 0. With one selected it wraps: of
    // 5 rows, Down from 4 gives 0 and Up from 0 gives 4. The empty list has already returned, so
    // count is never zero in the modulo.
    int next = 0;
    if (selected.size() == 1) {
        const int row = int(selected.front());
        next = nChar == VK_DOWN ? (row + 1) % count : (row + count - 1) % count;
    }
    // The list's own arrow handling would move the selection again from
    // the focus row: the chosen row takes the focus instead.
    SetItemState(next, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EnsureVisible(next, FALSE);
}

void CColumnList::OnKeyUp(UINT nChar, UINT, UINT)
{
    if (nChar != VK_UP && nChar != VK_DOWN)
        Default();
}

void CColumnList::OnChar(UINT nChar, UINT, UINT)
{
    if (nChar != VK_UP && nChar != VK_DOWN)
        Default();
}

void CColumnList::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    if (lpDrawItemStruct == nullptr || lpDrawItemStruct->hDC == nullptr)
        return;
    CDC *dc = lpDrawItemStruct->hDC;
    const int row = int(lpDrawItemStruct->itemID);
    const bool selected = (GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED) != 0;
    const CRect bounds = lpDrawItemStruct->rcItem;
    int left = bounds.left;
    for (int c = 0; c < GetColumnCount(); ++c) {
        const int right = left + CListCtrl::GetColumnWidth(c);
        DrawCell(dc, {left, bounds.top, right, bounds.bottom}, row, c, selected && c == m_nClickedColumn);
        left = right;
    }
    if (selected)
        dc->SetTextColor(control_drawing::WINDOW_TEXT);
}

void CColumnList::DrawCell(CDC *dc, const CRect &cell, int row, int column, bool highlighted)
{
    using namespace control_drawing;
    const bool focused = CWnd::GetFocus() == this;
    if (highlighted) {
        m_cellText = focused ? HIGHLIGHT_TEXT : RGB(255, 255, 255);
        // Without the focus the highlight colour is inverted; the mask keeps the unused top byte
        // zero. For example, 0x800000 would become 0x7FFFFF.
        m_cellBackground = focused ? HIGHLIGHT : (~HIGHLIGHT & 0xFFFFFF);
    } else {
        m_cellText = WINDOW_TEXT;
        m_cellBackground = WINDOW;
    }
    std::string text = GetItemText(row, column);
    // The cut is in bytes and comes before the comparisons below.
    if (text.size() > TEXT_READ)
        text.resize(TEXT_READ);

    dc->FillSolidRect(cell, m_cellBackground);
    // The column number is the icon's index, so the same text shows a different icon in each
    // column.
    if (text == "---") {
        if (CImageList *icons = GetImageList(LVSIL_SMALL); icons != nullptr)
            icons->Draw(dc, column, {cell.left, cell.top}, ILD_TRANSPARENT);
    } else if (text == "+++") {
        etched(dc, cell);
    } else if (text.empty()) {
        sunken(dc, cell);
    } else {
        // Text goes through a bitmap the size of the cell's inside, so a long one cannot run into
        // the next column. A 50 by 17 cell gets 48 by 16, copied 2 pixels in and 1 down. The
        // minimum of 1 keeps the bitmap valid in a tiny cell, where the copy is skipped.
        CDIBSection clip(std::max(cell.Width() - 2, 1), std::max(cell.Height() - 1, 1));
        {
            CDC inner(clip);
            inner.FillSolidRect({0, 0, clip.Width(), clip.Height()}, m_cellBackground);
            inner.SetTextColor(m_cellText);
            inner.TextOut(0, 0, text);
        }
        if (cell.Width() > 2 && cell.Height() > 1) {
            CDC copy(clip);
            dc->BitBlt(cell.left + 2, cell.top + 1, clip.Width(), clip.Height(), &copy, 0, 0, SRCCOPY);
        }
    }
    if (highlighted) {
        // Drawn last, over the end of the text. In a cell narrower than the button the left edge
        // stops at the cell's own. The three raised dots, 4 pixels square, start 5, 10 and 15
        // pixels in.
        const CRect button{std::max(cell.left, cell.right - BUTTON_WIDTH), cell.top, cell.right, cell.bottom};
        dc->FillSolidRect(button, BUTTON_FACE);
        raised(dc, button);
        for (int i = 0; i < 3; ++i) {
            const int x = button.left + 5 + i * 5;
            raised(dc, {x, button.top + 6, x + 4, button.top + 10});
        }
    }
}
