// SECTreeCtrl's main column: measuring (indent, icon, label), painting
// (lines, expand buttons, icons, labels, status marks, the curtain and
// the strip), the tree's hit codes, and its mouse and keys.
#include "app/afx/afx_dc.h"
#include "app/controls/control_drawing.h"
#include "app/controls/sec_tree_ctrl.h"

#include <algorithm>

namespace {

// Five characters once compiled: one backslash and "{HI}". MARKER_LENGTH must follow any change
// here, since it decides where the second part starts: in "ab\{HI}cd" the marker is found at 2 and
// the second part begins at 7.
constexpr char MARKER[] = "\\{HI}";
constexpr int MARKER_LENGTH = 5;
constexpr UINT NOTIFY_TREE_RETURN = UINT(-4);

CRect moved(CRect r, int dx, int dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

// Right and bottom edges are exclusive, so a box from 22 to 31 holds x = 22..30.
bool inside(const CRect &r, CPoint pt) { return pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom; }

// A dotted frame in the text colour around the focused label.
void drawFocusFrame(CDC *dc, const CRect &r)
{
    // Dots fall on every second pixel counted from the rectangle's own corner; the - 1 on the far
    // sides is needed because right and bottom are exclusive.
    for (int x = r.left; x < r.right; x += 2) {
        dc->SetPixel(x, r.top, control_drawing::WINDOW_TEXT);
        dc->SetPixel(x, r.bottom - 1, control_drawing::WINDOW_TEXT);
    }
    for (int y = r.top; y < r.bottom; y += 2) {
        dc->SetPixel(r.left, y, control_drawing::WINDOW_TEXT);
        dc->SetPixel(r.right - 1, y, control_drawing::WINDOW_TEXT);
    }
}

} // namespace

BEGIN_MESSAGE_MAP(SECTreeCtrl, SECListCtrl)
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_KEYDOWN()
END_MESSAGE_MAP()

BOOL SECTreeCtrl::RootLines() const
{
    // TVS_LINESATROOT counts only together with buttons or lines. Measuring and LinePoint both ask
    // here, so icons and lines move by the same indent.
    return (m_treeStyle & TVS_LINESATROOT) && (m_treeStyle & (TVS_HASBUTTONS | TVS_HASLINES));
}

BOOL SECTreeCtrl::IsItemGray(int nItem) const
{
    HSECNODE node = GetItemFromRow(nItem);
    return node != nullptr ? IsItemDisabled(node) : SECListCtrl::IsItemGray(nItem);
}

// ---- measuring

int SECTreeCtrl::MeasureSubItem(CDC *dc, int nItem, int nCol)
{
    // Besides returning the height, this stores the icon and label rectangles in the row's record
    // and the marker parts in the node. Painting, LinePoint and GetButtonRect read them, so a row
    // must be measured before any of those run.
    HSECNODE node = GetItemFromRow(nItem);
    if (node == nullptr || m_columns[std::size_t(nCol)].subItem != 0)
        return SECListCtrl::MeasureSubItem(dc, nItem, nCol);
    CListItemRecord *item = ItemAt(nItem);
    // With indent 18, Depth() 2 and root lines, x0 = 18 + 18 = 36; without root lines it is 18.
    const int x0 = m_nIndent * (node->Depth() - 1) + (RootLines() ? m_nIndent : 0);
    int left = x0 + 6;
    item->iconRect = {x0, 0, x0, 0};
    if (m_pImageList != nullptr && m_pImageList->IsCreated()) {
        const CSize icon = m_pImageList->GetImageSize();
        item->iconRect = {x0, 0, x0 + icon.cx, icon.cy};
        left = item->iconRect.right + 6;
    }
    // The wrap limit stays at least one pixel right of the label's start, so a deeply indented
    // node in a narrow column still gives DrawText a rectangle with some width.
    const int limit = std::max(GetColumnWidth(nCol) - 6, left + 1);
    std::string text = GetItemText(node);
    node->marker = false;
    CRect label{left, 0, left, 0};
    if (IsLabelWrap()) {
        if (const std::size_t at = text.find(MARKER); at != std::string::npos) {
            node->marker = true;
            // at + 1 keeps the backslash in firstPart, so it is never empty; the width below is
            // measured without it.
            node->firstPart = text.substr(0, at + 1);
            node->secondPart = text.substr(at + MARKER_LENGTH);
            node->firstPartWidth = dc->GetTextExtent(text.substr(0, at)).cx;
            // The second part wraps within its own column, starting where the first part ends.
            // DT_CALCRECT draws nothing and only resizes the rectangle.
            CRect second{left + node->firstPartWidth, 0, std::max(limit, left + node->firstPartWidth + 1), 0};
            if (!node->secondPart.empty())
                dc->DrawText(node->secondPart, &second, DT_WORDBREAK | DT_CALCRECT);
            else
                second.right = second.left;
            CSize first = dc->GetTextExtent(text.substr(0, at));
            // The first part's height is the minimum, so a label with nothing after the marker is
            // still one line high.
            label = {left, 0, second.right, std::max(second.Height(), int(first.cy))};
        } else if (!text.empty()) {
            label = {left, 0, limit, 0};
            dc->DrawText(text, &label, DT_WORDBREAK | DT_CALCRECT);
        }
    } else {
        // Without wrapping only the text up to the first line feed is measured, matching the cut
        // DrawSubItem makes when it paints.
        if (const std::size_t feed = text.find('\n'); feed != std::string::npos)
            text.resize(feed);
        if (!text.empty()) {
            label = {left, 0, limit, 0};
            dc->DrawText(text, &label, DT_SINGLELINE | DT_CALCRECT);
        }
    }
    int height = std::max(label.Height(), item->iconRect.Height());
    // An odd height is rounded up, 17 to 18, so that each tree row adds an even number of pixels,
    // in step with the two-pixel dot pattern.
    if (height % 2 != 0)
        ++height;
    if (label.Height() < item->iconRect.Height()) {
        // Centres a label shorter than the icon, one pixel high of the middle: icon 32 and label
        // 16 give 16 - 8 - 1 = 7. The result cannot be negative, because the even height exceeds
        // the label's.
        const int down = height / 2 - label.Height() / 2 - 1;
        label.top += down;
        label.bottom += down;
    }
    // Kept relative to the cell's top left corner; painting adds the cell's position.
    item->labelRect = label;
    return height;
}

// ---- painting

void SECTreeCtrl::DrawDottedHorizontal(CDC *dc, int x1, int x2, int y, COLORREF background)
{
    // The ends may come in either order. Adding the scroll offset ties the dots to the content
    // rather than the window, and the + 2 is there because % gives -1 for negative odd numbers.
    for (int x = std::min(x1, x2); x < std::max(x1, x2); ++x)
        dc->SetPixel(x, y, ((x + m_nHorzOffset) % 2 + 2) % 2 == 0 ? control_drawing::BUTTON_SHADOW : background);
}

void SECTreeCtrl::DrawDottedVertical(CDC *dc, int x, int y1, int y2, COLORREF background)
{
    for (int y = std::min(y1, y2); y < std::max(y1, y2); ++y)
        dc->SetPixel(x, y, (y % 2 + 2) % 2 == 0 ? control_drawing::BUTTON_SHADOW : background);
}

// The point lies one indent left of the icon's centre, under the parent's icon. Indent 18, icon
// width 16, Depth() 2 and root lines give x = 18 + 8 = 26 from the cell's edge, while the icon
// starts at 36.
CPoint SECTreeCtrl::LinePoint(HSECNODE node, int nItem, const CRect &cell)
{
    const CListItemRecord *item = ItemAt(nItem);
    const int n = node->Depth();
    const int shift = RootLines() ? 0 : m_nIndent;
    int x = 0, y = 0;
    if (m_pImageList != nullptr && m_pImageList->IsCreated()) {
        x = cell.left + (n - 1) * m_nIndent + m_pImageList->GetImageSize().cx / 2 - shift;
        y = cell.top + (item->iconRect.top + item->iconRect.bottom) / 2;
    } else {
        // Without images, 8 stands in for half an icon's width, and the label's middle gives the
        // height.
        x = cell.left + (n - 1) * m_nIndent - shift + 8;
        y = cell.top + (item->labelRect.top + item->labelRect.bottom) / 2;
    }
    // Both coordinates are moved to even ones, where the dotted painters put their shadow pixels,
    // so horizontal and vertical lines meet on a visible dot.
    if ((x + m_nHorzOffset) % 2 != 0)
        ++x;
    if (y % 2 != 0)
        ++y;
    return {x, y};
}

// Each row paints only its own slice of the tree's lines. The slices join because a line that
// continues runs to the cell's bottom and the next row takes it up at its top.
void SECTreeCtrl::DrawTreeLines(CDC *dc, HSECNODE node, int nItem, const CRect &cell, COLORREF background)
{
    const CListItemRecord *item = ItemAt(nItem);
    const bool images = m_pImageList != nullptr && m_pImageList->IsCreated();
    const CRect &mark = images ? item->iconRect : item->labelRect;
    const CPoint at = LinePoint(node, nItem, cell);
    DrawDottedHorizontal(dc, at.x, cell.left + mark.left - 1, at.y, background);
    // The first row has nothing above to connect to.
    if (nItem != 0)
        DrawDottedVertical(dc, at.x, cell.top, at.y, background);
    // Starts the line down to the children, one indent to the right, which is this node's icon
    // centre. It begins below the icon or label so as not to cross it.
    if ((node->firstChild != nullptr || HasDeclaredChildren(node)) && node->IsExpanded())
        DrawDottedVertical(dc, at.x + m_nIndent, at.y + mark.Height() / 2, cell.bottom, background);
    const bool rootLines = RootLines() != FALSE;
    if (node->parent == m_pRoot && !rootLines)
        return;
    int x = at.x;
    bool first = true;
    // Walks up the ancestors, one indent left per level. A level gets a line only if its node has
    // a later sibling. The node's own line starts at its middle, the ancestors' at the cell's top.
    // For a last child whose parent has a next sibling, only the parent's column is drawn.
    for (HSECNODE n = node; n != nullptr && n != m_pRoot; n = n->parent, x -= m_nIndent, first = false) {
        if (!rootLines && n->parent == m_pRoot)
            break;
        if (n->next != nullptr)
            DrawDottedVertical(dc, x, first ? at.y : cell.top, cell.bottom, background);
    }
}

// Painting and hit testing both take the box from here, so the clickable area is exactly the drawn
// one.
BOOL SECTreeCtrl::GetButtonRect(HSECNODE node, CRect *box)
{
    const int row = GetRowOfItem(node);
    if (row < 0 || box == nullptr || (node->firstChild == nullptr && !HasDeclaredChildren(node)))
        return FALSE;
    CRect cell;
    if (!GetItemRect(row, &cell, LVIR_BOUNDS))
        return FALSE;
    const CListItemRecord *item = ItemAt(row);
    const bool images = m_pImageList != nullptr && m_pImageList->IsCreated();
    // The size follows the icon's height up to a cap: height 16 gives 320 / 33 = 9, height 32
    // gives 19, cut to 15.
    const int d = images ? std::min(item->iconRect.Height() * 20 / 33, 15) : 8;
    const CPoint at = LinePoint(node, row, cell);
    // An even size grows by one so the box has a true centre pixel: d = 8 gives 9 pixels, four on
    // each side of the line point.
    const int size = d % 2 == 0 ? d + 1 : d;
    *box = {at.x - d / 2, at.y - d / 2, at.x - d / 2 + size, at.y - d / 2 + size};
    return TRUE;
}

void SECTreeCtrl::DrawExpandButton(CDC *dc, HSECNODE node, int, const CRect &)
{
    CRect box;
    if (!GetButtonRect(node, &box))
        return;
    CPen outline(PS_SOLID, 1, control_drawing::BUTTON_SHADOW);
    CBrush inside(control_drawing::WINDOW);
    CPen *oldPen = dc->SelectObject(&outline);
    CBrush *oldBrush = dc->SelectObject(&inside);
    dc->Rectangle(box.left, box.top, box.right, box.bottom);
    int m = (box.left + box.right - 1) / 2;
    if ((m + m_nHorzOffset) % 2 != 0)
        --m;
    const int middle = (box.top + box.bottom - 1) / 2;
    // LineTo leaves out its end point, hence the + 1 at the start only: a 9 pixel box has t = 3
    // and a stroke from m - 2 to m + 2.
    const int t = box.Width() / 3;
    CPen stroke(PS_SOLID, 1, control_drawing::WINDOW_TEXT);
    dc->SelectObject(&stroke);
    dc->MoveTo(m - t + 1, middle);
    dc->LineTo(m + t, middle);
    // A collapsed node gets the upright stroke too, making a plus; an expanded one keeps the
    // minus.
    if (!node->IsExpanded()) {
        dc->MoveTo(m, middle - t + 1);
        dc->LineTo(m, middle + t);
    }
    // The old pen and brush go back before the local ones are destroyed, since a GDI object must
    // not be deleted while selected in a device context.
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
}

// The order of painting matters: backgrounds and icon first, then status mark, lines and button,
// then the label, with the strip and the curtain's images last so that they lie on top.
void SECTreeCtrl::DrawSubItem(CDC *dc, int nItem, int nCol, const CRect &cell)
{
    HSECNODE node = GetItemFromRow(nItem);
    if (node == nullptr || m_columns[std::size_t(nCol)].subItem != 0) {
        SECListCtrl::DrawSubItem(dc, nItem, nCol, cell);
        return;
    }
    using namespace control_drawing;
    const CListItemRecord *item = ItemAt(nItem);
    TVITEM tv;
    tv.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE;
    tv.hItem = reinterpret_cast<HTREEITEM>(node);
    tv.stateMask = TVIS_SELECTED;
    // Notifying is on, so images left to the parent are asked for at each paint.
    GetNodeItem(&tv, FALSE, TRUE);
    const int image = (tv.state & TVIS_SELECTED) ? tv.iSelectedImage : tv.iImage;
    COLORREF text = 0, chosen = 0;
    ChooseColors(nItem, 0, &text, &chosen);
    const int curtainRow = GetCurtainRow();
    const bool curtained = curtainRow >= 0 && nItem <= curtainRow;
    const COLORREF background = curtained ? m_crCurtain : m_crBk;
    CRect label = moved(item->labelRect, cell.left, cell.top);
    // With several columns the label is cut 6 pixels before the column's end; a single column lets
    // it run on.
    if (m_columns.size() > 1)
        label.right = std::min(label.right, cell.left + GetColumnWidth(nCol) - 6);
    const bool images = m_pImageList != nullptr && m_pImageList->IsCreated();
    int indentEnd = label.left;
    if (images) {
        const CRect icon = moved(item->iconRect, cell.left, cell.top);
        const int count = m_pImageList->GetImageCount();
        // ILD_NORMAL fills an icon's transparent parts with the list's background colour, so it
        // must be set for each row, curtained or not.
        m_pImageList->SetBkColor(background);
        dc->FillSolidRect({cell.left, cell.top, icon.left, cell.bottom}, background);
        dc->FillSolidRect({icon.left, cell.top, icon.right, cell.bottom}, background);
        dc->FillSolidRect({icon.right, cell.top, label.left, cell.bottom}, background);
        // An index outside the list, including an unanswered -1, falls back to image 0.
        m_pImageList->Draw(dc, image >= 0 && image < count ? image : 0, {icon.left, icon.top}, ILD_NORMAL);
        indentEnd = icon.left;
    } else {
        dc->FillSolidRect({cell.left, cell.top, label.left, cell.bottom}, background);
    }
    dc->FillSolidRect({label.left, cell.top, cell.right, cell.bottom}, background);
    BOOL replayed = FALSE, current = FALSE;
    if (images && node->data != 0 && GetNodeStatus(node, &replayed, &current)) {
        const int count = m_pImageList->GetImageCount();
        const bool live = !IsItemDisabled(node) && current;
        // The marks are the last four images of the list. With 20 images, a replayed node shows 19
        // when current and enabled, else 17; one not replayed shows 18 or 16. A list too short
        // gives a negative index and no mark.
        const int mark = count - (replayed ? (live ? 1 : 3) : (live ? 2 : 4));
        if (mark >= 0)
            m_pImageList->Draw(dc, mark, {cell.right - 40, cell.top}, ILD_TRANSPARENT);
    }
    // An icon flush with the cell's edge, as at the top level without root lines, leaves no room
    // for lines or a button.
    if (indentEnd > cell.left) {
        if (m_treeStyle & TVS_HASLINES)
            DrawTreeLines(dc, node, nItem, cell, background);
        // Drawn after the lines, so the box covers the dots that pass through its centre.
        if (m_treeStyle & TVS_HASBUTTONS)
            DrawExpandButton(dc, node, nItem, cell);
    }
    CRect focus{label.left - 3, cell.top, label.right + 3, cell.bottom};
    if ((m_exStyle & SEC_LVS_EX_FULLROWSELECT) && m_columns.size() > 1)
        focus.right = cell.right;
    // The row being edited gets no label, selection fill or focus frame.
    if (nItem != m_nEditing) {
        // The curtain's colour wins over the selection's, so a selected row under the curtain does
        // not show its selection fill.
        dc->FillSolidRect(focus, curtained ? m_crCurtain : chosen);
        dc->SetTextColor(text);
        CRect r = moved(label, 0, 1);
        const std::string shown = GetItemText(node);
        // Uses the parts and width stored by the last measuring instead of splitting the label
        // again.
        if (IsLabelWrap() && node->marker) {
            CRect first{r.left, r.top, r.left + node->firstPartWidth, r.bottom};
            // Drops the backslash kept by measuring; firstPart holds at least that character, so
            // the length cannot go below zero.
            dc->DrawText(node->firstPart.substr(0, node->firstPart.size() - 1), &first, DT_SINGLELINE);
            CRect second{r.left + node->firstPartWidth, r.top, r.right, r.bottom};
            dc->DrawText(node->secondPart, &second, DT_WORDBREAK);
        } else if (IsLabelWrap()) {
            dc->DrawText(shown, &r, DT_WORDBREAK | DT_VCENTER | DT_NOPREFIX);
        } else {
            // With no line feed, find gives npos and substr returns the whole text.
            dc->DrawText(shown.substr(0, shown.find('\n')), &r, DT_SINGLELINE | DT_WORDBREAK | DT_VCENTER | DT_NOPREFIX);
            // Tests the measured rectangle, because the local one has already been cut to the
            // column. The dots go over the last 8 pixels of the cut label.
            if (m_columns.size() > 1 && item->labelRect.right + cell.left > cell.right) {
                CRect more{label.right - 8, r.top, cell.right, r.bottom};
                dc->DrawText("...", &more, DT_SINGLELINE);
            }
        }
        if (nItem == m_nFocus && CWnd::GetFocus() == this)
            drawFocusFrame(dc, focus);
    }
    const int stripRow = GetStripRow();
    if (stripRow >= 0 && nItem <= stripRow)
        dc->FillSolidRect({cell.left, cell.top, cell.left + 4, cell.bottom}, STRIP_COLOR);
    if (nItem == curtainRow && curtainRow >= 0) {
        if (m_curtainImages.IsCreated())
            m_curtainImages.Draw(dc, m_nCurtainImage, {cell.left, cell.bottom - 9}, ILD_NORMAL);
        if (m_handleImages.IsCreated())
            m_handleImages.Draw(dc, m_nHandleState != 0 ? 1 : 0, {cell.left + 13, cell.bottom - 17}, ILD_TRANSPARENT);
    }
}

// ---- hit testing

HSECNODE SECTreeCtrl::TreeHitTest(CPoint pt, UINT *flags)
{
    // Translates the list's hit codes into the tree's. A point in a column other than the main one
    // gives a null node and flags of 0.
    UINT list = 0;
    int column = 0;
    const int row = HitTest(pt, &list, &column);
    UINT hit = 0;
    HSECNODE node = nullptr;
    // Several list codes can be set at once; the first match in this chain decides, with above and
    // below taking precedence over the sides.
    if (row < 0 || !(list & SEC_LVHT_ONROW)) {
        hit = (list & SEC_LVHT_ABOVE)      ? SEC_TVHT_ABOVE
              : (list & SEC_LVHT_BELOW)    ? SEC_TVHT_BELOW
              : (list & SEC_LVHT_TOLEFT)   ? SEC_TVHT_TOLEFT
              : (list & SEC_LVHT_TORIGHT)  ? SEC_TVHT_TORIGHT
              : (list & SEC_LVHT_COLSEP)   ? SEC_TVHT_COLSEP
              : (list & SEC_LVHT_HEADER)   ? SEC_TVHT_HEADER
                                           : SEC_TVHT_NOWHERE;
    } else if (m_columns[std::size_t(column)].subItem == 0) {
        node = GetItemFromRow(row);
        CRect box;
        if (list & LVHT_ONITEMLABEL)
            hit = SEC_TVHT_ONITEMLABEL;
        else if (list & LVHT_ONITEMICON)
            hit = SEC_TVHT_ONITEMICON;
        else if (list & SEC_LVHT_RIGHTOFLABEL)
            hit = SEC_TVHT_ONITEMRIGHT;
        else if ((m_treeStyle & TVS_HASBUTTONS) && GetButtonRect(node, &box) && inside(box, pt))
            hit = SEC_TVHT_ONITEMBUTTON;
        else
            hit = SEC_TVHT_ONITEMINDENT;
    }
    if (flags != nullptr)
        *flags = hit;
    return node;
}

// ---- mouse

void SECTreeCtrl::OnLButtonDown(UINT nFlags, CPoint point)
{
    if (CWnd::GetFocus() != this)
        SetFocus();
    UINT flags = 0;
    HSECNODE node = TreeHitTest(point, &flags);
    // The list never sees a press on a disabled node, so neither selection nor focus row changes
    // through it.
    if (node != nullptr && IsItemDisabled(node))
        return;
    if (node != nullptr && (flags & SEC_TVHT_ONITEMBUTTON)) {
        // A press on the button only expands or collapses; returning here keeps the selection as
        // it was.
        Expand(node, TVE_TOGGLE, TRUE);
        return;
    }
    SECListCtrl::OnLButtonDown(nFlags, point);
}

void SECTreeCtrl::OnLButtonUp(UINT nFlags, CPoint point)
{
    // While a column divider is being dragged, the release must reach the list even over a
    // disabled node, or the drag would not be ended by it.
    if (!IsTrackingDivider()) {
        UINT flags = 0;
        HSECNODE node = TreeHitTest(point, &flags);
        if (node != nullptr && IsItemDisabled(node))
            return;
    }
    SECListCtrl::OnLButtonUp(nFlags, point);
}

void SECTreeCtrl::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    UINT flags = 0;
    HSECNODE node = TreeHitTest(point, &flags);
    const int row = GetRowOfItem(node);
    const int curtainRow = GetCurtainRow();
    // Rows from the top down to the curtain's ignore double-clicks, as do double-clicks with Shift
    // or Ctrl held; the list is not told either.
    if ((row >= 0 && curtainRow >= 0 && row <= curtainRow) || (nFlags & (MK_SHIFT | MK_CONTROL)))
        return;
    // Windows sends the second press of a quick pair as a double-click, so the button is toggled
    // here again and two fast clicks on it count as two.
    if (node != nullptr && (flags & (SEC_TVHT_ONITEMLABEL | SEC_TVHT_ONITEMICON | SEC_TVHT_ONITEMBUTTON)))
        Expand(node, TVE_TOGGLE, TRUE);
    SECListCtrl::OnLButtonDblClk(nFlags, point);
}

// ---- keys

void SECTreeCtrl::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    // The parent hears of the key before the list acts on it; its answer is not used, so it cannot
    // stop the key.
    if (CWnd *parent = GetParent(); parent != nullptr) {
        NMTVKEYDOWN key;
        key.hdr.hwndFrom = GetSafeHwnd();
        key.hdr.idFrom = UINT_PTR(GetDlgCtrlID());
        key.hdr.code = TVN_KEYDOWN;
        key.wVKey = uint16_t(nChar);
        parent->SendMessage(WM_NOTIFY, WPARAM(key.hdr.idFrom), LPARAM(&key.hdr));
    }
    SECListCtrl::OnKeyDown(nChar, nRepCnt, nFlags);
}

void SECTreeCtrl::OnKeyReturn(int focus, int subItem, BOOL shift, BOOL ctrl, UINT repeat, UINT flags)
{
    // The parent is told first; OnKeyRight then looks the row's node up afresh, after whatever the
    // parent did.
    NotifyParent(NOTIFY_TREE_RETURN);
    OnKeyRight(focus, subItem, shift, ctrl, repeat, flags);
}

void SECTreeCtrl::OnKeyBackspace(int focus, int subItem, BOOL shift, BOOL ctrl, UINT repeat, UINT flags)
{
    OnKeyRight(focus, subItem, shift, ctrl, repeat, flags);
}

void SECTreeCtrl::OnKeyLeft(int focus, int, BOOL, BOOL, UINT, UINT)
{
    HSECNODE node = GetItemFromRow(focus);
    if (node == nullptr)
        return;
    // The first press collapses an open node, the next moves to its parent. A closed top-level
    // node stays put.
    if ((node->firstChild != nullptr || HasDeclaredChildren(node)) && node->IsExpanded()) {
        Expand(node, TVE_COLLAPSE, TRUE);
    } else if (node->parent != m_pRoot) {
        // No row has the number -1, so this clears the whole selection before the parent is
        // selected; otherwise the old row could stay selected where several may be.
        DeselectAllExcept(-1);
        Select(node->parent, SEC_TVGN_CARET);
    }
}

void SECTreeCtrl::OnKeyRight(int focus, int, BOOL, BOOL, UINT, UINT)
{
    HSECNODE node = GetItemFromRow(focus);
    if (node == nullptr)
        return;
    // Mirrors OnKeyLeft: the first press expands, the next moves to the first child. A node
    // without children, real or declared, ignores the key.
    if (!node->IsExpanded()) {
        if (node->firstChild != nullptr || HasDeclaredChildren(node))
            Expand(node, TVE_EXPAND, TRUE);
    } else if (node->firstChild != nullptr) {
        DeselectAllExcept(-1);
        Select(node->firstChild, SEC_TVGN_CARET);
    }
}
