/*
 * Keeps the columns, rows and selection of a multi-column list and exchanges row data with its
 * parent window. Each row owns its label and sub-item texts, while the selected, focused and
 * drop-target marks are row indices held by the list; SetItem and GetItem translate between these
 * and state bits, and inserting or deleting rows has to shift them. Most setters fill an LVITEM
 * and go through SetItem. Values marked as callbacks are fetched by GetItem through OnGetDispInfo.
 * Create has to run before further columns are added, because it clears the columns and puts in
 * the main one.
 */
#include "app/afx/afx_dc.h"
#include "app/afx/afx_image.h"
#include "app/controls/control_drawing.h"
#include "app/controls/sec_list_ctrl.h"

#include <algorithm>
#include <cstring>

IMPLEMENT_DYNCREATE(SECListCtrl, CWnd)

SECListCtrl::SECListCtrl()
{
    using namespace control_drawing;
    m_crText = WINDOW_TEXT;
    m_crTextBk = WINDOW;
    m_crSelText = HIGHLIGHT_TEXT;
    m_crSelTextBk = HIGHLIGHT;
    m_crGrayText = GRAY_TEXT;
    m_crSpare1 = m_crSpare2 = WINDOW;
    // The system's tip colours: black on pale yellow.
    m_crTipBk = RGB(255, 255, 225);
    m_crTipText = RGB(0, 0, 0);
    m_crBk = WINDOW;
}

// The fallback font is static because the device context still refers to it after the return; a
// local one would be destroyed while selected.
CFont *SECListCtrl::SelectLabelFont(CDC *dc) const
{
    // The default GUI font is the device context's own.
    static CFont guiFont;
    return dc->SelectObject(m_pLabelFont != nullptr ? m_pLabelFont : &guiFont);
}

CFont *SECListCtrl::SelectHeaderFont(CDC *dc) const
{
    static CFont guiFont;
    return dc->SelectObject(m_pHeaderFont != nullptr ? m_pHeaderFont : &guiFont);
}
SECListCtrl::~SECListCtrl()
{
    if (m_pTip != nullptr)
        m_pTip->Hide();
    // The editor goes with the list's window.
    if (m_pEdit != nullptr)
        m_pEdit->m_pList = nullptr;
    // Only a cursor loaded from the program is destroyed; the system's sizing cursor is not the
    // list's to free.
    if (m_bOwnDividerCursor) {
        // A cursor must not be destroyed while it is shown, so it is taken off first.
        if (GetCursor() == m_hDividerCursor)
            SetCursor(nullptr);
        DestroyCursor(m_hDividerCursor);
    }
}

BOOL SECListCtrl::Create(DWORD dwStyle, DWORD dwExStyle, const CRect &rect, CWnd *pParentWnd, UINT nID)
{
    // Styles, main column, tip and cursor are set up before the window is made, so a handler that
    // runs during creation finds them in place.
    m_style = dwStyle;
    m_exStyle = dwExStyle;
    m_columns.clear();
    // The list of columns is empty here, so InsertColumn takes the record as it is and makes no
    // sub-item for it.
    InsertColumn(0, "", LVCFMT_CENTER, 0, 0, FALSE);
    if (m_pTip == nullptr)
        m_pTip = std::make_unique<CTruncatedTipWnd>(this);
    // A repeated Create keeps the cursor it already has, and with it the note of who owns it.
    if (m_hDividerCursor == nullptr) {
        // The program's own divider cursor, else the system's sizing one.
        m_hDividerCursor = AfxLoadCursor(DIVIDER_CURSOR_ID);
        m_bOwnDividerCursor = m_hDividerCursor != nullptr;
        if (m_hDividerCursor == nullptr)
            m_hDividerCursor = AfxLoadStandardCursor(IDC_SIZEWE);
    }
    if (!CWnd::Create(nullptr, "", dwStyle | WS_CHILD, rect, pParentWnd, nID))
        return FALSE;
    // Hovering shows the tips.
    AfxSetMouseTracking(this, TRUE);
    return TRUE;
}

BOOL SECListCtrl::Create(DWORD dwStyle, const CRect &rect, CWnd *pParentWnd, UINT nID)
{
    return Create(dwStyle, 0, rect, pParentWnd, nID);
}

// ---- columns

int SECListCtrl::GetInsideWidth() const
{
    // Without a window the width is 0, so a default-width column added that early is 0 wide too.
    if (GetSafeHwnd() == nullptr)
        return 0;
    CRect client;
    GetClientRect(&client);
    return client.Width();
}

int SECListCtrl::InsertColumn(int nCol, const char *heading, int format, int width, int subItem, BOOL redraw)
{
    CListColumnRecord column;
    column.heading = heading != nullptr ? heading : "";
    column.format = format;
    column.width = width;
    column.subItem = subItem;
    return InsertColumn(nCol, column, redraw);
}

int SECListCtrl::InsertColumn(int nCol, const CListColumnRecord &record, BOOL redraw)
{
    // A negative index is refused, while one past the end appends.
    if (nCol < 0)
        return -1;
    CListColumnRecord column = record;
    const int at = std::min(nCol, int(m_columns.size()));
    // Sub-item -1, or one above the highest in use, creates the next sub-item whatever number was
    // asked: with 2 in use, a request for 7 becomes 3. A number already in use adds another column
    // over the same texts.
    if (!m_columns.empty() && (column.subItem == -1 || column.subItem > m_nSubItems)) {
        column.subItem = m_nSubItems + 1;
        // Every row gets a slot to match the new number. A fresh slot is a callback text, so the
        // parent is asked for it until a text is stored.
        for (auto &item : m_items)
            item->subItems.emplace_back();
        if (column.width == -1)
            column.width = GetInsideWidth() / 4;
        // The column over the label pays for the new width, so the total stays the same: a main
        // column of 300 shrinks to 200 beside a new one of 100.
        for (CListColumnRecord &main : m_columns)
            if (main.subItem == 0)
                main.width -= column.width;
        ++m_nSubItems;
    }
    m_columns.insert(m_columns.begin() + at, column);
    if (redraw && GetSafeHwnd() != nullptr)
        Invalidate();
    return at;
}

int SECListCtrl::AddColumn(const char *heading, int format, int width, int subItem)
{
    return InsertColumn(int(m_columns.size()), heading, format, width, subItem, TRUE);
}

BOOL SECListCtrl::DeleteColumn(int nCol)
{
    if (nCol < 0 || nCol >= int(m_columns.size()))
        return FALSE;
    // This is a copy because the record is still needed for the renumbering after it has been
    // erased.
    const CListColumnRecord column = m_columns[std::size_t(nCol)];
    if (column.subItem > 0) {
        for (auto &item : m_items)
            if (std::size_t(column.subItem) <= item->subItems.size())
                item->subItems.erase(item->subItems.begin() + (column.subItem - 1));
        // The main column gets back the width that InsertColumn took from it.
        for (CListColumnRecord &main : m_columns)
            if (main.subItem == 0)
                main.width += column.width;
        --m_nSubItems;
    }
    m_columns.erase(m_columns.begin() + nCol);
    // Higher sub-items move down to match the slots that closed up in the rows: when 2 of 3 goes,
    // 3 becomes 2.
    for (CListColumnRecord &other : m_columns)
        if (column.subItem > 0 && other.subItem > column.subItem)
            --other.subItem;
    return TRUE;
}

BOOL SECListCtrl::DeleteColumn(const char *heading)
{
    int column = -1;
    return FindColumn(heading, &column, nullptr) ? DeleteColumn(column) : FALSE;
}

int SECListCtrl::GetColumnWidth(int nCol) const
{
    if (nCol < 0 || nCol >= int(m_columns.size()))
        return 0;
    // A lone column spans the inside width, whatever width is stored for it.
    return m_columns.size() >= 2 ? m_columns[std::size_t(nCol)].width : GetInsideWidth();
}

BOOL SECListCtrl::SetColumnWidth(int nCol, int width)
{
    if (nCol < 0 || nCol >= int(m_columns.size()))
        return FALSE;
    m_columns[std::size_t(nCol)].width = width;
    return TRUE;
}

int SECListCtrl::GetColumnLeft(int nCol) const
{
    int left = 0;
    // The sum stops at the last column, so an index past the end gives the right edge of the
    // content. With widths 200 and 100 scrolled by 30, column 1 starts at 170.
    for (int c = 0; c < nCol && c < int(m_columns.size()); ++c)
        left += GetColumnWidth(c);
    return left - m_nHorzOffset;
}

int SECListCtrl::GetColumnRight(int nCol) const { return GetColumnLeft(nCol) + GetColumnWidth(nCol); }

void SECListCtrl::DeleteAllColumns()
{
    // Going through DeleteColumn also removes the rows' slots and lowers m_nSubItems, which
    // clearing the vector would leave behind.
    while (!m_columns.empty())
        DeleteColumn(int(m_columns.size()) - 1);
}

BOOL SECListCtrl::SetColumnFormat(int nCol, int format)
{
    if (nCol < 0 || nCol >= int(m_columns.size()))
        return FALSE;
    m_columns[std::size_t(nCol)].format = format;
    return TRUE;
}

int SECListCtrl::GetColumnFormat(int nCol) const
{
    return nCol >= 0 && nCol < int(m_columns.size()) ? m_columns[std::size_t(nCol)].format : -1;
}

BOOL SECListCtrl::SetColumnHeading(int nCol, const char *heading)
{
    if (nCol < 0 || nCol >= int(m_columns.size()))
        return FALSE;
    m_columns[std::size_t(nCol)].heading = heading != nullptr ? heading : "";
    return TRUE;
}

std::string SECListCtrl::GetColumnHeading(int nCol) const
{
    return nCol >= 0 && nCol < int(m_columns.size()) ? m_columns[std::size_t(nCol)].heading : std::string();
}

BOOL SECListCtrl::FindColumn(const char *heading, int *nCol, int *subItem) const
{
    // The first of several equal headings wins. A null heading matches nothing, and the outputs
    // are left untouched when nothing is found.
    for (std::size_t c = 0; heading != nullptr && c < m_columns.size(); ++c)
        if (m_columns[c].heading == heading) {
            if (nCol != nullptr)
                *nCol = int(c);
            if (subItem != nullptr)
                *subItem = m_columns[c].subItem;
            return TRUE;
        }
    return FALSE;
}

BOOL SECListCtrl::HasColumn(const char *heading) const { return FindColumn(heading, nullptr, nullptr); }

const CListColumnRecord *SECListCtrl::GetColumn(int nCol) const
{
    return nCol >= 0 && nCol < int(m_columns.size()) ? &m_columns[std::size_t(nCol)] : nullptr;
}

int SECListCtrl::GetUserValue(int index) const { return index >= 0 && index < USER_VALUES ? m_userValues[index] : 0; }

void SECListCtrl::SetUserValue(int index, int value)
{
    if (index >= 0 && index < USER_VALUES)
        m_userValues[index] = value;
}

// ---- items

CListItemRecord *SECListCtrl::ItemAt(int nItem) const
{
    if (nItem < 0 || m_items.empty())
        return nullptr;
    if (nItem < int(m_items.size()))
        return m_items[std::size_t(nItem)].get();
    // The index just past the end answers the last row: with 3 rows, 3 gives row 2's record and 4
    // gives null. Callers that need a strict index compare with the count themselves.
    return nItem == int(m_items.size()) ? m_items.back().get() : nullptr;
}

CListText *SECListCtrl::TextOf(int nItem, int nSubItem) const
{
    CListItemRecord *item = ItemAt(nItem);
    if (item == nullptr || nSubItem < 0)
        return nullptr;
    if (nSubItem == 0)
        return &item->label;
    // Sub-item k is stored at k - 1, since the label stands for sub-item 0. The pointer is valid
    // until the row's sub-items are inserted or erased.
    return std::size_t(nSubItem) <= item->subItems.size() ? &item->subItems[std::size_t(nSubItem - 1)].text : nullptr;
}

CListItemRecord *SECListCtrl::NewItemRecord()
{
    auto *record = new CListItemRecord;
    // Rows are created with as many slots as there are sub-items, the same match InsertColumn and
    // DeleteColumn keep up later.
    record->subItems.resize(std::size_t(m_nSubItems));
    return record;
}

int SECListCtrl::InsertItem(int nItem, CListItemRecord *record)
{
    // Ownership is taken before the checks, so a record refused for a negative index is freed and
    // the caller must not use it again.
    std::unique_ptr<CListItemRecord> owned(record);
    if (record == nullptr || nItem < 0)
        return -1;
    const int at = std::min(nItem, int(m_items.size()));
    m_items.insert(m_items.begin() + at, std::move(owned));
    // Marks at or below the new row move with their rows: a focus on 2 becomes 3 when a row goes
    // in at 2. A mark of -1 stays, since at is never negative.
    if (m_nFocus >= at)
        ++m_nFocus;
    if (m_nDropHilite >= at)
        ++m_nDropHilite;
    // Adding one to every entry from a point on keeps the selection sorted, as IsSelected needs.
    for (int &row : m_selection)
        if (row >= at)
            ++row;
    // When no row has the focus, as at the first insert into a new list, row 0 gets both focus and
    // selection.
    if (m_nFocus < 0) {
        m_nFocus = 0;
        SelectItem(0, TRUE);
    }
    if (GetSafeHwnd() != nullptr)
        Invalidate();
    return at;
}

int SECListCtrl::InsertItem(int nItem, const char *text)
{
    const int at = InsertItem(nItem, NewItemRecord());
    // The text goes to the returned index, because nItem may have been cut back to the end of the
    // list.
    if (at >= 0)
        SetItemText(at, 0, text);
    return at;
}

BOOL SECListCtrl::DeleteItems(int first, int count)
{
    // The whole range has to exist; a range that runs over the end deletes nothing.
    if (first < 0 || count <= 0 || first + count > int(m_items.size()))
        return FALSE;
    const int last = first + count - 1;
    // Every deleted row is told, so a parent that keeps data per row frees
    // all of it.
    for (int row = first; row <= last; ++row)
        OnDeleteItem(row);
    // The rows are erased only after the notices, so the parent can still read their data while it
    // handles them.
    m_items.erase(m_items.begin() + first, m_items.begin() + last + 1);
    const int p = std::max(first - 1, 0);
    // Deleting rows 2 to 4 turns 6 into 3 and turns 3 or 4 into 1. Row 2 keeps its number and now
    // means the former row 5.
    const auto moved = [&](int row) { return row > last ? row - count : row > first ? p : row; };
    m_nFocus = moved(m_nFocus);
    // With 10 rows and the focus on 8, deleting 8 and 9 leaves it one past the end, so it is
    // pulled back to 7.
    if (m_nFocus >= int(m_items.size()) - 1)
        m_nFocus = std::max(int(m_items.size()) - 1, 0);
    m_nDropHilite = moved(m_nDropHilite);
    // Deleted rows drop out of the selection and later ones move up, still in order: without rows
    // 2 to 4, {1, 3, 6} becomes {1, 3}.
    std::vector<int> kept;
    for (int row : m_selection)
        if (row < first)
            kept.push_back(row);
        else if (row > last)
            kept.push_back(row - count);
    m_selection = kept;
    if (GetSafeHwnd() != nullptr)
        Invalidate();
    return TRUE;
}

BOOL SECListCtrl::DeleteAllItems()
{
    // A pending label edit is dropped, as its row is about to go. OnDeleteItem is not called for
    // the rows here, unlike in DeleteItems.
    CancelEditTimer();
    m_items.clear();
    m_selection.clear();
    m_nTopIndex = 0;
    // With no focus left, the next insert focuses and selects row 0 again.
    m_nFocus = -1;
    // A drop target left behind would name one of the next rows.
    m_nDropHilite = -1;
    if (GetSafeHwnd() != nullptr)
        Invalidate();
    return TRUE;
}

BOOL SECListCtrl::SetItem(const LVITEM *lv)
{
    CListItemRecord *item = lv != nullptr ? ItemAt(lv->iItem) : nullptr;
    if (item == nullptr)
        return FALSE;
    const int row = lv->iItem;
    bool changed = false;
    if (lv->mask & LVIF_TEXT) {
        // The text is handled first, so a missing sub-item fails the call before any other field
        // has changed.
        CListText *text = TextOf(row, lv->iSubItem);
        if (text == nullptr)
            return FALSE;
        // The marker is recognised by its address, not by its characters. A callback text gives
        // way to a plain one only when SEC_LVIF_DI_SETITEM is set, and the image below follows the
        // same rule.
        if (lv->pszText == SEC_TEXT_CALLBACK) {
            *text = {true, {}};
        } else if (!text->callback || (lv->mask & SEC_LVIF_DI_SETITEM)) {
            *text = {false, lv->pszText != nullptr ? lv->pszText : ""};
        }
    }
    if ((lv->mask & LVIF_IMAGE) && (item->image != SEC_IMAGE_CALLBACK || (lv->mask & SEC_LVIF_DI_SETITEM)))
        item->image = lv->iImage;
    if (lv->mask & LVIF_STATE) {
        const UINT mask = lv->stateMask;
        if (mask & LVIS_SELECTED) {
            // One search tells whether the row is present and where it belongs, which keeps the
            // selection sorted and free of duplicates.
            auto at = std::lower_bound(m_selection.begin(), m_selection.end(), row);
            const bool present = at != m_selection.end() && *at == row;
            if ((lv->state & LVIS_SELECTED) && !present) {
                m_selection.insert(at, row);
                changed = true;
            } else if (!(lv->state & LVIS_SELECTED) && present) {
                m_selection.erase(at);
                changed = true;
            }
        }
        // Setting the bit moves the mark here from whichever row had it. Clearing it matters only
        // on the row that holds it: clearing row 3 while row 5 has the focus changes nothing.
        const auto mark = [&](int &holder, UINT bit) {
            if (!(mask & bit))
                return;
            const int now = (lv->state & bit) ? row : (holder == row ? -1 : holder);
            changed = changed || now != holder;
            holder = now;
        };
        mark(m_nFocus, LVIS_FOCUSED);
        mark(m_nDropHilite, LVIS_DROPHILITED);
        // Only these remaining bits live in the row itself; the three marks are never stored
        // there, so the two cannot disagree.
        const UINT others = mask & ~UINT(LVIS_SELECTED | LVIS_FOCUSED | LVIS_DROPHILITED);
        const UINT state = (item->state & ~others) | (lv->state & others);
        changed = changed || state != item->state;
        item->state = state;
    }
    if (lv->mask & LVIF_PARAM)
        item->data = lv->lParam;
    // Only a change of state sets changed, so new text, image or data alone asks for no repaint.
    if (changed && row != m_nEditing)
        RedrawItem(row);
    return TRUE;
}

BOOL SECListCtrl::GetItem(LVITEM *lv, BOOL copyText, BOOL notify) const
{
    CListItemRecord *item = lv != nullptr ? ItemAt(lv->iItem) : nullptr;
    if (item == nullptr)
        return FALSE;
    // Collects the fields whose values have to come from the parent.
    UINT callbacks = 0;
    if (lv->mask & LVIF_TEXT) {
        const CListText *text = TextOf(lv->iItem, lv->iSubItem);
        if (text == nullptr)
            return FALSE;
        if (text->callback) {
            callbacks |= LVIF_TEXT;
            // A caller that does not want the parent asked gets the marker; otherwise pszText
            // keeps the caller's buffer for the parent to use.
            if (!notify)
                lv->pszText = SEC_TEXT_CALLBACK;
        } else if (copyText) {
            if (lv->pszText != nullptr && lv->cchTextMax > 0) {
                // One byte is kept for the terminator, so a longer text is cut to cchTextMax - 1
                // bytes.
                const std::size_t n = std::min(text->text.size(), std::size_t(lv->cchTextMax - 1));
                std::memcpy(lv->pszText, text->text.data(), n);
                lv->pszText[n] = '\0';
            }
        } else {
            // This points into the row's own string: it must not be written to and lasts only
            // until the text changes or the row goes.
            lv->pszText = const_cast<char *>(text->text.c_str());
        }
    }
    if (lv->mask & LVIF_IMAGE) {
        lv->iImage = item->image;
        if (item->image == SEC_IMAGE_CALLBACK)
            callbacks |= LVIF_IMAGE;
    }
    if (lv->mask & LVIF_STATE) {
        // Any bit in the callback mask leaves the whole state to the parent, including the marks
        // the list holds.
        if (m_stateCallbackMask != 0) {
            callbacks |= LVIF_STATE;
        } else {
            const UINT mask = lv->stateMask;
            UINT state = item->state & mask & ~UINT(LVIS_SELECTED | LVIS_FOCUSED | LVIS_DROPHILITED);
            if ((mask & LVIS_SELECTED) && IsSelected(lv->iItem))
                state |= LVIS_SELECTED;
            if ((mask & LVIS_FOCUSED) && m_nFocus == lv->iItem)
                state |= LVIS_FOCUSED;
            if ((mask & LVIS_DROPHILITED) && m_nDropHilite == lv->iItem)
                state |= LVIS_DROPHILITED;
            lv->state = state;
        }
    }
    if (lv->mask & LVIF_PARAM)
        lv->lParam = item->data;
    if (notify && callbacks != 0) {
        // The parent is asked only for the callback fields, so the caller's mask comes back
        // narrowed to them.
        lv->mask = callbacks;
        OnGetDispInfo(lv);
    }
    return TRUE;
}

BOOL SECListCtrl::SetItemText(int nItem, int nSubItem, const char *text)
{
    // Setting a text by name stores it even over a callback text; SetItem
    // with a bare text mask keeps a callback.
    LVITEM lv;
    lv.mask = LVIF_TEXT | SEC_LVIF_DI_SETITEM;
    lv.iItem = nItem;
    lv.iSubItem = nSubItem;
    // SetItem only reads the text, so casting const away is harmless. Passing SEC_TEXT_CALLBACK
    // here hands the text over to the parent.
    lv.pszText = const_cast<char *>(text);
    return SetItem(&lv);
}

std::string SECListCtrl::GetItemText(int nItem, int nSubItem) const
{
    const CListText *text = TextOf(nItem, nSubItem);
    if (text == nullptr)
        return {};
    if (!text->callback)
        return text->text;
    // The buffer starts zeroed, so a parent that does not answer yields an empty text.
    char buffer[2048] = {};
    LVITEM lv;
    lv.mask = LVIF_TEXT;
    lv.iItem = nItem;
    lv.iSubItem = nSubItem;
    lv.pszText = buffer;
    lv.cchTextMax = int(sizeof buffer);
    GetItem(&lv, TRUE, TRUE);
    if (lv.pszText == nullptr || lv.pszText == SEC_TEXT_CALLBACK)
        return {};
    // The parent may fill the buffer or point pszText at a string of its own; either way at most
    // 2048 bytes are read, even without a terminator.
    return std::string(lv.pszText, strnlen(lv.pszText, lv.pszText == buffer ? sizeof buffer : 2048));
}

int SECListCtrl::GetItemText(int nItem, int nSubItem, char *buffer, int size) const
{
    if (buffer == nullptr || size <= 0)
        return 0;
    const std::string text = GetItemText(nItem, nSubItem);
    const std::size_t n = std::min(text.size(), std::size_t(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    // The count leaves out the terminator: "abcdef" into 4 bytes stores "abc" and answers 3.
    return int(n);
}

BOOL SECListCtrl::SetItemState(int nItem, UINT state, UINT mask)
{
    LVITEM lv;
    lv.mask = LVIF_STATE;
    lv.iItem = nItem;
    lv.state = state;
    lv.stateMask = mask;
    return SetItem(&lv);
}

UINT SECListCtrl::GetItemState(int nItem, UINT mask) const
{
    LVITEM lv;
    lv.mask = LVIF_STATE;
    lv.iItem = nItem;
    lv.stateMask = mask;
    // The answer is masked again because a parent may return more bits than were asked for. A
    // missing row reads as 0.
    return GetItem(&lv, FALSE, TRUE) ? lv.state & mask : 0;
}

BOOL SECListCtrl::SetItemData(int nItem, LPARAM data)
{
    CListItemRecord *item = ItemAt(nItem);
    if (item == nullptr)
        return FALSE;
    item->data = data;
    return TRUE;
}

LPARAM SECListCtrl::GetItemData(int nItem) const
{
    const CListItemRecord *item = ItemAt(nItem);
    return item != nullptr ? item->data : 0;
}

BOOL SECListCtrl::NeedsCallback(int nItem) const
{
    const CListItemRecord *item = ItemAt(nItem);
    if (item == nullptr)
        return FALSE;
    // One value left to the parent is enough, so a new row counts until every one of its sub-item
    // texts has been stored.
    if (item->label.callback || item->image == SEC_IMAGE_CALLBACK || m_stateCallbackMask != 0 ||
        m_displayCallbackMask != 0)
        return TRUE;
    return std::any_of(item->subItems.begin(), item->subItems.end(),
                       [](const CListSubItemRecord &sub) { return sub.text.callback; });
}

BOOL SECListCtrl::SetItemDisplayFlags(LVITEM *item, UINT value, UINT mask)
{
    CListItemRecord *record = item != nullptr ? ItemAt(item->iItem) : nullptr;
    // ItemAt also accepts the index just past the end, which is ruled out here.
    if (record == nullptr || item->iItem >= int(m_items.size()))
        return FALSE;
    const UINT before = record->displayFlags;
    record->displayFlags = (before & ~mask) | (value & mask);
    if (record->displayFlags != before && item->iItem != m_nEditing) {
        MeasureItem(item->iItem);
        RedrawItem(item->iItem);
    }
    return TRUE;
}

BOOL SECListCtrl::GetItemDisplayFlags(LVITEM *item, UINT *value, UINT mask, BOOL) const
{
    const CListItemRecord *record = item != nullptr ? ItemAt(item->iItem) : nullptr;
    if (record == nullptr || item->iItem >= int(m_items.size()) || value == nullptr)
        return FALSE;
    // The parent keeps the flags while the callback mask is set; this list
    // has no one to ask.
    *value = m_displayCallbackMask != 0 ? 0 : record->displayFlags & mask;
    return TRUE;
}

// ---- selection

BOOL SECListCtrl::IsSelected(int nItem) const
{
    // The binary search relies on m_selection being sorted.
    return std::binary_search(m_selection.begin(), m_selection.end(), nItem);
}

BOOL SECListCtrl::SelectItem(int nItem, BOOL on)
{
    if (ItemAt(nItem) == nullptr)
        return FALSE;
    // With single selection the other rows are cleared first, even when on is FALSE.
    if (!IsMultiSelect())
        DeselectAllExcept(nItem);
    return SetItemState(nItem, on ? LVIS_SELECTED : 0u, LVIS_SELECTED);
}

BOOL SECListCtrl::SetFocusItem(int nItem, BOOL select)
{
    if (ItemAt(nItem) == nullptr)
        return FALSE;
    if (!IsMultiSelect())
        DeselectAllExcept(nItem);
    // The old row gives up the focus through its own state change, so it is redrawn as well.
    if (m_nFocus != nItem && m_nFocus >= 0)
        SetItemState(m_nFocus, 0, LVIS_FOCUSED);
    // LVIS_SELECTED is always in the mask, so select FALSE deselects the row rather than leaving
    // it as it was.
    return SetItemState(nItem, LVIS_FOCUSED | (select ? LVIS_SELECTED : 0u), LVIS_FOCUSED | LVIS_SELECTED);
}

void SECListCtrl::SelectRange(int a, int b, BOOL on)
{
    // Both ends are included, in either order. With single selection each step clears the row
    // before it.
    for (int row = std::min(a, b); row <= std::max(a, b); ++row)
        SelectItem(row, on);
}

void SECListCtrl::DeselectAllExcept(int nItem)
{
    // SetItemState removes entries from m_selection during the loop, so it runs from the end,
    // where a removal does not move the entries still to come. The size is checked again in case
    // more than one went.
    for (std::size_t i = m_selection.size(); i-- > 0;)
        if (i < m_selection.size() && m_selection[i] != nItem)
            SetItemState(m_selection[i], 0, LVIS_SELECTED);
}

int SECListCtrl::GetNextItem(int start, int flags) const
{
    // Without a direction bit there is nothing to search.
    if (flags <= 0xF)
        return -1;
    // The low four bits name the wanted states, and a row with any one of them matches.
    const UINT wanted = UINT(flags) & 0xF;
    if (flags & (SEC_LVNI_ABOVE | SEC_LVNI_TOLEFT)) {
        for (int row = start - 1; row >= 0; --row)
            if (GetItemState(row, wanted) != 0)
                return row;
    } else if (flags & (SEC_LVNI_BELOW | SEC_LVNI_TORIGHT)) {
        // A start of -1 begins at row 0, so passing each answer back in visits all matching rows.
        for (int row = std::max(start + 1, 0); row < int(m_items.size()); ++row)
            if (GetItemState(row, wanted) != 0)
                return row;
    }
    return -1;
}

BOOL SECListCtrl::SetDropHilite(int nItem)
{
    if (nItem == m_nDropHilite)
        return TRUE;
    // If the marked row no longer exists, the state call fails and the index is reset by hand. A
    // negative nItem only removes the mark.
    if (m_nDropHilite >= 0 && !SetItemState(m_nDropHilite, 0, LVIS_DROPHILITED))
        m_nDropHilite = -1;
    return nItem < 0 || SetItemState(nItem, LVIS_DROPHILITED, LVIS_DROPHILITED);
}

// ---- notifications

LRESULT SECListCtrl::NotifyParent(UINT code)
{
    // The header can live on the stack because SendMessage returns only after the parent has
    // handled it.
    NMHDR hdr;
    hdr.hwndFrom = GetSafeHwnd();
    hdr.idFrom = UINT_PTR(GetDlgCtrlID());
    hdr.code = code;
    CWnd *parent = GetParent();
    return parent != nullptr ? parent->SendMessage(WM_NOTIFY, WPARAM(hdr.idFrom), LPARAM(&hdr)) : 0;
}

BOOL SECListCtrl::SetItem(int nItem, int nSubItem, UINT mask, const char *text, int image, UINT state, UINT stateMask,
                          LPARAM data)
{
    LVITEM item;
    item.mask = mask;
    item.iItem = nItem;
    item.iSubItem = nSubItem;
    item.pszText = const_cast<char *>(text);
    item.iImage = image;
    item.state = state;
    item.stateMask = stateMask;
    item.lParam = data;
    return SetItem(&item);
}

// A notice about one row to the list's parent.
static void notifyListRow(CWnd *list, UINT code, int nItem)
{
    CWnd *parent = list->GetParent();
    if (parent == nullptr)
        return;
    NMLISTVIEW nm;
    nm.hdr.hwndFrom = list->GetSafeHwnd();
    nm.hdr.idFrom = UINT_PTR(list->GetDlgCtrlID());
    nm.hdr.code = code;
    nm.iItem = nItem;
    parent->SendMessage(WM_NOTIFY, WPARAM(nm.hdr.idFrom), LPARAM(&nm.hdr));
}

void SECListCtrl::OnInsertItem(int nItem) { notifyListRow(this, LVN_INSERTITEM, nItem); }

void SECListCtrl::OnDeleteItem(int nItem) { notifyListRow(this, LVN_DELETEITEM, nItem); }

LRESULT SECListCtrl::OnGetDispInfo(LVITEM *item) const
{
    CWnd *parent = GetParent();
    if (parent == nullptr || item == nullptr)
        return 0;
    NMLVDISPINFO info;
    info.hdr.hwndFrom = GetSafeHwnd();
    info.hdr.idFrom = UINT_PTR(GetDlgCtrlID());
    info.hdr.code = SEC_LVN_GETDISPINFO;
    // The parent works on a copy that is written back after the call, so its values, a replaced
    // pszText included, reach the caller's item.
    info.item = *item;
    const LRESULT answer = parent->SendMessage(WM_NOTIFY, WPARAM(info.hdr.idFrom), LPARAM(&info.hdr));
    *item = info.item;
    return answer;
}

void SECListCtrl::RedrawItem(int)
{
    // The whole window is invalidated, whichever row is named; before the window exists nothing
    // happens.
    if (GetSafeHwnd() != nullptr)
        Invalidate();
}
