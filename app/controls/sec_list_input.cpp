// SECListCtrl's mouse and keys: selection by clicks and arrows, the
// header divider drag, drags of rows, the delayed label editing with its
// growing editor, and the notifications of clicks, keys and focus.
#include "app/afx/afx_image.h"
#include "app/controls/sec_list_ctrl.h"
#include "editor/session.h"
#include "picture/picture/picture.h"

#include <algorithm>
#include <cstdlib>

namespace {

// These are negative numbers turned into unsigned, so UINT(-2) becomes 0xFFFFFFFE. The values are
// those of the common controls' NM_ codes and, for the key, of LVN_KEYDOWN.
constexpr UINT NOTIFY_CLICK = UINT(-2), NOTIFY_DBLCLK = UINT(-3), NOTIFY_RETURN = UINT(-4),
               NOTIFY_RCLICK = UINT(-5), NOTIFY_SETFOCUS = UINT(-7), NOTIFY_KILLFOCUS = UINT(-8),
               NOTIFY_KEYDOWN = UINT(-155);

} // namespace

// A nonzero result is kept in m_selChangeRefused, which stops the following button release from
// starting the label edit timer.
LRESULT SECListCtrl::OnSelChanging(int, int, BOOL) { return 0; }
void SECListCtrl::OnSelChanged(int, int, BOOL) {}
void SECListCtrl::OnBeginDrag(int, int, int) {}
void SECListCtrl::OnBeginRightDrag(int, int, int) {}
// Only a result of exactly 1 keeps EditLabel from opening the editor.
LRESULT SECListCtrl::OnBeginLabelEdit(int) { return 0; }
// FALSE makes EndLabelEdit put back the text from before the edit, even when it was asked to save;
// typed text stays only when this returns TRUE.
BOOL SECListCtrl::OnEndLabelEdit(int, int, char *, BOOL) { return FALSE; }

// Every key comes to the list, so a dialog around it keeps neither Return
// nor the arrows.
LRESULT SECListCtrl::OnGetDlgCode(WPARAM, LPARAM) { return DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS | DLGC_WANTCHARS; }

// Starts either a divider drag, which captures the mouse until EndTrack, or a selection by a press
// on a row's icon or label. A press anywhere else only takes the focus and records the point and
// column.
void SECListCtrl::OnLButtonDown(UINT nFlags, CPoint point)
{
    if (CWnd::GetFocus() != this)
        SetFocus();
    UINT flags = 0;
    int column = 0;
    const int hit = HitTest(point, &flags, &column);
    m_nCurrentColumn = column;
    m_pressPoint = point;
    m_bDragStarted = FALSE;
    // Over a divider the hit is a column index, not a row.
    if (flags & SEC_LVHT_COLSEP) {
        m_nTrackColumn = hit;
        m_nTrackStartX = point.x;
        m_nTrackX = point.x;
        SetCapture();
        return;
    }
    if (!(flags & (LVHT_ONITEMLABEL | LVHT_ONITEMICON)) || hit < 0)
        return;
    const bool shift = (nFlags & MK_SHIFT) != 0, ctrl = (nFlags & MK_CONTROL) != 0;
    // Asked only for a Shift or Ctrl press on a row other than the focused one; any other press
    // resets the answer to 0.
    m_selChangeRefused = (shift || ctrl) && hit != m_nFocus ? OnSelChanging(hit, m_nFocus, TRUE) : 0;
    m_nPressed = hit;
    // OnLButtonUp starts the edit timer only when the release falls on this same row.
    if (flags & LVHT_ONITEMLABEL)
        m_nLabelClick = hit;
    if (!shift && !ctrl)
        DeselectAllExcept(hit);
    // Kept now because SetFocusItem moves the focus, and OnSelChanged reports both rows.
    const int oldFocus = m_nFocus;
    if (!shift) {
        SetFocusItem(hit, !IsSelected(hit));
        OnSelChanged(hit, oldFocus, TRUE);
    } else if (m_nFocus >= 0) {
        // The range runs from the row that had the focus, so it must be selected before
        // SetFocusItem moves on to the pressed row.
        DeselectAllExcept(-1);
        SelectRange(m_nFocus, hit, TRUE);
        SetFocusItem(hit, TRUE);
        OnSelChanged(hit, oldFocus, TRUE);
    }
}

void SECListCtrl::OnMouseMove(UINT nFlags, CPoint point)
{
    if (IsTrackingDivider()) {
        // The divider cannot come closer than MIN_TRACK to its column's left edge.
        m_nTrackX = std::max(point.x, GetColumnLeft(m_nTrackColumn) + MIN_TRACK);
        SetCursor(m_hDividerCursor);
        return;
    }
    UINT hit = 0;
    HitTest(point, &hit);
    m_bOverDivider = (hit & SEC_LVHT_COLSEP) != 0;
    // A move takes the cursor back to the window's own; over a divider it
    // is the divider's.
    if (m_bOverDivider)
        SetCursor(m_hDividerCursor);
    if ((m_exStyle & SEC_LVS_EX_TIPS) && !IsLabelWrap() && m_pTip != nullptr) {
        if (m_nEditing >= 0)
            m_pTip->Hide();
        else
            m_pTip->Update(point);
    }
    // A drag needs more than 3 pixels on either axis: after a press at (100, 50), a move to (103,
    // 53) does nothing and one to (104, 50) starts it.
    if (m_nFocus >= 0 && !m_bDragStarted && (nFlags & (MK_LBUTTON | MK_RBUTTON)) &&
        (std::abs(point.x - m_pressPoint.x) > 3 || std::abs(point.y - m_pressPoint.y) > 3)) {
        // Set before the hook runs, so a mouse move handled inside it cannot start a second drag.
        m_bDragStarted = TRUE;
        if (nFlags & MK_LBUTTON)
            OnBeginDrag(m_nFocus, point.x, point.y);
        else
            OnBeginRightDrag(m_nFocus, point.x, point.y);
    }
}

// Finishes a divider drag. With FALSE the widths stay as they were, since nothing is written to
// the columns while the mouse moves.
void SECListCtrl::EndTrack(BOOL apply)
{
    const int column = m_nTrackColumn;
    // Reset before the capture goes, because ReleaseCapture sends WM_CAPTURECHANGED at once.
    m_nTrackColumn = -1;
    if (CWnd::GetCapture() == this)
        ReleaseCapture();
    if (!apply || column < 0 || column >= int(m_columns.size()))
        return;
    // The minimum is applied again because OnLButtonUp stores the raw release point. The width
    // changes by the distance from the press, so a press slightly off the edge causes no jump:
    // pressed at 180 and released at 200, a width of 80 becomes 100.
    const int change = std::max(m_nTrackX, GetColumnLeft(column) + MIN_TRACK) - m_nTrackStartX;
    m_columns[std::size_t(column)].width += change;
    // The next column gives up what this one gains, so the total holds until a width is raised to
    // MIN_FILL_WIDTH. The first column then pays for the excess: with 200 inside, columns of 100
    // and 100 and a change of +120 give 220 and -20; the second is raised to the minimum and the
    // first shrinks until both fit in 200 again.
    if ((m_exStyle & SEC_LVS_EX_FILLCOLUMNS) && column + 1 < int(m_columns.size())) {
        m_columns[std::size_t(column) + 1].width -= change;
        int total = 0;
        for (CListColumnRecord &c : m_columns) {
            c.width = std::max(c.width, MIN_FILL_WIDTH);
            total += c.width;
        }
        CRect inside;
        GetInsideRect(&inside);
        if (total > inside.Width())
            m_columns.front().width -= total - inside.Width();
    }
    RecalcLayout();
    Invalidate();
}

void SECListCtrl::OnLButtonUp(UINT, CPoint point)
{
    if (IsTrackingDivider()) {
        m_nTrackX = point.x;
        EndTrack(TRUE);
        return;
    }
    UINT flags = 0;
    const int hit = HitTest(point, &flags);
    if ((flags & (LVHT_ONITEMLABEL | LVHT_ONITEMICON)) && hit >= 0 && !m_selChangeRefused && hit == m_nLabelClick &&
        (m_style & LVS_EDITLABELS)) {
        // A timer still pending is dropped first, so the delay counts from the latest release.
        CancelEditTimer();
        m_nEditTimer = SetTimer(LABEL_EDIT_TIMER, LABEL_EDIT_DELAY);
    }
    m_nPressed = -1;
    NotifyParent(NOTIFY_CLICK);
}

// The second press of a double click arrives here instead of in OnLButtonDown. Clearing
// m_nLabelClick also keeps the release that follows from starting the edit timer again.
void SECListCtrl::OnLButtonDblClk(UINT, CPoint)
{
    m_nLabelClick = -1;
    CancelEditTimer();
    NotifyParent(NOTIFY_DBLCLK);
}

void SECListCtrl::CancelEditTimer()
{
    if (m_nEditTimer != 0 && GetSafeHwnd() != nullptr)
        KillTimer(m_nEditTimer);
    m_nEditTimer = 0;
}

// The pointers start as null, so a session without a current picture, or a picture that yields no
// selection object, refuses the edit.
BOOL SECListCtrl::CanEditLabelOnTimer() const
{
    SESSION *session = SESSION::current();
    if (session == nullptr)
        return FALSE;
    PICTURE *picture = nullptr;
    session->viewCurrentPicture(&picture);
    if (picture == nullptr)
        return FALSE;
    SELECTION *selection = nullptr;
    picture->viewSelection(&selection);
    return selection != nullptr;
}

void SECListCtrl::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != m_nEditTimer || m_nEditTimer == 0)
        return;
    // Windows timers repeat until killed, so this one is stopped at its first tick.
    CancelEditTimer();
    // If the focus moved to another row during the delay, for instance by an arrow key, no editor
    // opens.
    if (m_nFocus >= 0 && m_nFocus == m_nLabelClick && CanEditLabelOnTimer())
        EditLabel(m_nLabelClick, m_nCurrentColumn);
}

// Maps a subitem number back to the position of the first column showing it, or -1 if none does.
int SECListCtrl::ColumnOfSubItem(int nSubItem) const
{
    for (int c = 0; c < int(m_columns.size()); ++c)
        if (m_columns[std::size_t(c)].subItem == nSubItem)
            return c;
    return -1;
}

// The label's box widened by 4 on each side. What would fall left of 0 is added on the right, so
// the width is kept: a label from 2 to 50 gives 0 to 56, as wide as -2 to 54.
CRect SECListCtrl::EditorRect(int nItem, int nCol)
{
    CRect label;
    if (!GetSubItemRect(nItem, nCol, &label, LVIR_LABEL))
        return {};
    const int left = label.left - 4;
    const int cut = left < 0 ? -left : 0;
    return {std::max(left, 0), label.top - 2, label.right + 4 + cut, label.bottom + 3};
}

CEdit *SECListCtrl::EditLabel(int nItem, int nCol)
{
    HideTip();
    // OnBeginLabelEdit comes last, so it is asked only when every other condition already allows
    // the edit.
    if (CWnd::GetFocus() != this || m_pEdit != nullptr || ItemAt(nItem) == nullptr || nItem >= GetItemCount() ||
        nCol < 0 || nCol >= int(m_columns.size()) || OnBeginLabelEdit(nItem) == 1)
        return nullptr;
    m_nLabelClick = -1;
    m_nEditing = nItem;
    m_nEditColumn = nCol;
    const int sub = m_columns[std::size_t(nCol)].subItem;
    const CRect rect = EditorRect(nItem, nCol);
    // Return types a new line while labels wrap.
    const DWORD lines = IsLabelWrap() ? DWORD(ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN) : DWORD(ES_AUTOHSCROLL);
    auto *edit = new CInPlaceLabelEdit(this);
    if (!edit->Create(WS_CHILD | WS_VISIBLE | WS_BORDER | lines, rect, this, LABEL_EDITOR_ID)) {
        delete edit;
        m_nEditing = -1;
        return nullptr;
    }
    // Must be set before SetFocus below: OnKillFocus compares the new focus window with it to tell
    // the list's own editor from a real loss of focus.
    m_pEdit = edit;
    const std::string text = GetItemText(nItem, sub);
    // OnEditChange writes into the item while the user types, so EndLabelEdit needs this copy to
    // restore the label.
    m_labelBefore = text;
    edit->SetWindowText(text.c_str());
    edit->SetSel(0, -1);
    edit->SetFocus();
    m_bEditEnding = FALSE;
    return edit;
}

// Puts the typed text into the item at once, so the label is measured as it will look, then fits
// the editor to it. The layout is redone only when the label's height changes.
void SECListCtrl::OnEditChange()
{
    if (m_pEdit == nullptr || m_bEditEnding || m_nEditing < 0)
        return;
    CListItemRecord *item = ItemAt(m_nEditing);
    if (item == nullptr)
        return;
    const int sub = m_columns[std::size_t(m_nEditColumn)].subItem;
    const int before = item->labelRect.Height();
    SetItemText(m_nEditing, sub, m_pEdit->GetWindowText().c_str());
    MeasureItem(m_nEditing);
    if (item->labelRect.Height() != before) {
        RecalcLayout();
        Invalidate();
    }
    CRect label;
    if (!GetSubItemRect(m_nEditing, m_nEditColumn, &label, LVIR_LABEL))
        return;
    // The editor grows with the label, never past the column (or, with
    // one column, the inside) and keeps its place.
    const int left = label.left - 4;
    const int cut = left < 0 ? -left : 0;
    // For a label from 20 to 60 the editor starts at 16 and may reach 74, which leaves 10 pixels
    // of room for the next characters.
    int right = label.right + 4 + cut + 10;
    CRect inside;
    GetInsideRect(&inside);
    right = std::min(right, m_columns.size() == 1 ? inside.right : GetColumnRight(m_nEditColumn));
    m_pEdit->SetWindowSize(right - std::max(left, 0), item->labelRect.Height() + 6);
}

void SECListCtrl::OnEditKillFocus() { EndLabelEdit(TRUE); }

// Closes the editor and settles the label's text. Returns FALSE when no editor is open or one is
// already closing.
BOOL SECListCtrl::EndLabelEdit(BOOL save)
{
    if (m_pEdit == nullptr || m_bEditEnding)
        return FALSE;
    // Destroying the focused editor moves the focus, which can lead back here through the kill
    // focus handlers; the flag makes that inner call return.
    m_bEditEnding = TRUE;
    CInPlaceLabelEdit *edit = m_pEdit;
    const std::string text = edit->GetWindowText();
    m_pEdit = nullptr;
    // Cut off first, so PostNcDestroy leaves the list alone. The editor deletes itself there and
    // must not be used after DestroyWindow.
    edit->m_pList = nullptr;
    edit->DestroyWindow();
    const int row = m_nEditing;
    const int sub = m_nEditColumn < int(m_columns.size()) ? m_columns[std::size_t(m_nEditColumn)].subItem : 0;
    // The parent may change the text it accepts.
    std::vector<char> accepted(std::max<std::size_t>(text.size() + 1, 2048), '\0');
    // The buffer is zero filled and longer than the text, so the copy is terminated. It holds at
    // least 2048 bytes, the terminator included.
    std::copy(text.begin(), text.end(), accepted.begin());
    if (OnEndLabelEdit(row, sub, accepted.data(), save))
        SetItemText(row, sub, accepted.data());
    else
        SetItemText(row, sub, m_labelBefore.c_str());
    m_nEditing = -1;
    RecalcLayout();
    if (GetSafeHwnd() != nullptr)
        Invalidate();
    m_bEditEnding = FALSE;
    return TRUE;
}

// A parent gets WM_DESTROY before its children are destroyed. The editor is only detached here,
// without OnEndLabelEdit, and deletes itself when its own window goes.
void SECListCtrl::OnDestroy()
{
    CancelEditTimer();
    if (m_pEdit != nullptr) {
        m_pEdit->m_pList = nullptr;
        m_pEdit = nullptr;
    }
}

BEGIN_MESSAGE_MAP(CInPlaceLabelEdit, CEdit)
    ON_WM_KEYDOWN()
    ON_MESSAGE(WM_GETDLGCODE, OnGetDlgCode)
END_MESSAGE_MAP()

LRESULT CInPlaceLabelEdit::OnGetDlgCode(WPARAM, LPARAM) { return DLGC_WANTALLKEYS; }

void CInPlaceLabelEdit::OnKeyDown(UINT nChar, UINT, UINT)
{
    // EndLabelEdit destroys this object, so both branches return without touching a member again.
    if (m_pList != nullptr && nChar == VK_ESCAPE) {
        m_pList->EndLabelEdit(FALSE);
        return;
    }
    // With wrapping labels Return falls through to Default and types a new line.
    if (m_pList != nullptr && nChar == VK_RETURN && !m_pList->IsLabelWrap()) {
        m_pList->EndLabelEdit(TRUE);
        return;
    }
    Default();
}

void CInPlaceLabelEdit::PostNcDestroy()
{
    if (m_pList != nullptr && m_pList->m_pEdit == this)
        m_pList->m_pEdit = nullptr;
    // The editor must therefore be created with new, as EditLabel does.
    delete this;
}

void SECListCtrl::OnRButtonDown(UINT, CPoint point)
{
    // A right press during a divider drag cancels it.
    if (IsTrackingDivider()) {
        EndTrack(FALSE);
        return;
    }
    if (CWnd::GetFocus() != this)
        SetFocus();
    m_pressPoint = point;
}

void SECListCtrl::OnRButtonUp(UINT, CPoint) { NotifyParent(NOTIFY_RCLICK); }

void SECListCtrl::OnSetFocus(CWnd *)
{
    RedrawItem(m_nFocus);
    NotifyParent(NOTIFY_SETFOCUS);
}

void SECListCtrl::OnKillFocus(CWnd *pNewWnd)
{
    // Focus passing to the list's own editor neither ends the edit nor notifies the parent.
    if (m_pEdit != nullptr && pNewWnd == m_pEdit)
        return;
    EndLabelEdit(TRUE);
    RedrawItem(m_nFocus);
    NotifyParent(NOTIFY_KILLFOCUS);
}

void SECListCtrl::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    // During a divider drag Escape cancels it and other keys are swallowed, without a
    // notification.
    if (IsTrackingDivider()) {
        if (nChar == VK_ESCAPE)
            EndTrack(FALSE);
        return;
    }
    HideTip();
    // The parent hears of the key before the list acts on it, and of keys without a handler too.
    NotifyParent(NOTIFY_KEYDOWN);
    const BOOL shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    const BOOL ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    const int sub = m_nCurrentColumn < int(m_columns.size()) ? m_columns[std::size_t(m_nCurrentColumn)].subItem : 0;
    using HANDLER = void (SECListCtrl::*)(int, int, BOOL, BOOL, UINT, UINT);
    static const struct {
        UINT key;
        HANDLER handler;
    } handlers[] = {
        {VK_UP, &SECListCtrl::OnKeyUpArrow},     {VK_DOWN, &SECListCtrl::OnKeyDownArrow},
        {VK_F2, &SECListCtrl::OnKeyF2},          {VK_RETURN, &SECListCtrl::OnKeyReturn},
        {VK_HOME, &SECListCtrl::OnKeyHome},      {VK_END, &SECListCtrl::OnKeyEnd},
        {VK_LEFT, &SECListCtrl::OnKeyLeft},      {VK_BACK, &SECListCtrl::OnKeyBackspace},
        {VK_RIGHT, &SECListCtrl::OnKeyRight},
    };
    for (const auto &h : handlers)
        if (h.key == nChar) {
            (this->*h.handler)(m_nFocus, sub, shift, ctrl, nRepCnt, nFlags);
            break;
        }
}

// Opens the editor at once, without the delay or the CanEditLabelOnTimer check.
void SECListCtrl::OnKeyF2(int focus, int, BOOL, BOOL, UINT, UINT) { EditLabel(focus, m_nCurrentColumn); }
void SECListCtrl::OnKeyReturn(int, int, BOOL, BOOL, UINT, UINT) { NotifyParent(NOTIFY_RETURN); }
void SECListCtrl::OnKeyLeft(int, int, BOOL, BOOL, UINT, UINT) {}
void SECListCtrl::OnKeyBackspace(int, int, BOOL, BOOL, UINT, UINT) {}
void SECListCtrl::OnKeyRight(int, int, BOOL, BOOL, UINT, UINT) {}

// Without Shift the row above becomes the only selected one; with Shift it joins the selection.
// Nothing happens on the first row or without a focus.
void SECListCtrl::OnKeyUpArrow(int focus, int, BOOL shift, BOOL, UINT, UINT)
{
    if (focus <= 0)
        return;
    if (!shift)
        DeselectAllExcept(focus - 1);
    EnsureVisible(focus - 1);
    SetFocusItem(focus - 1, TRUE);
}

// With no focus, -1, the key goes to row 0; an empty list or the last row stops it.
void SECListCtrl::OnKeyDownArrow(int focus, int, BOOL shift, BOOL, UINT, UINT)
{
    if (focus + 1 >= int(m_items.size()))
        return;
    if (!shift)
        DeselectAllExcept(focus + 1);
    EnsureVisible(focus + 1);
    SetFocusItem(focus + 1, TRUE);
}

// Shift selects from the focused row up to the first, so a focus on row 4 gives rows 0 to 4.
void SECListCtrl::OnKeyHome(int focus, int, BOOL shift, BOOL, UINT, UINT)
{
    if (m_items.empty())
        return;
    if (shift)
        SelectRange(focus, 0, TRUE);
    else
        DeselectAllExcept(0);
    SetFocusItem(0, TRUE);
}

void SECListCtrl::OnKeyEnd(int focus, int, BOOL shift, BOOL, UINT, UINT)
{
    if (m_items.empty())
        return;
    const int last = int(m_items.size()) - 1;
    if (shift)
        SelectRange(focus, last, TRUE);
    else
        DeselectAllExcept(last);
    SetFocusItem(last, TRUE);
}
