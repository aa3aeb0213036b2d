// SECListCtrl's mouse and keys: selection by clicks and arrows, the
// header divider drag, and the notifications of clicks, keys and focus.
#include "app/controls/sec_list_ctrl.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr UINT NOTIFY_CLICK = UINT(-2), NOTIFY_DBLCLK = UINT(-3), NOTIFY_RETURN = UINT(-4),
               NOTIFY_RCLICK = UINT(-5), NOTIFY_SETFOCUS = UINT(-7), NOTIFY_KILLFOCUS = UINT(-8),
               NOTIFY_KEYDOWN = UINT(-155);

} // namespace

LRESULT SECListCtrl::OnSelChanging(int, int, BOOL) { return 0; }
void SECListCtrl::OnSelChanged(int, int, BOOL) {}

void SECListCtrl::OnLButtonDown(UINT nFlags, CPoint point)
{
    if (CWnd::GetFocus() != this)
        SetFocus();
    UINT flags = 0;
    int column = 0;
    const int hit = HitTest(point, &flags, &column);
    m_nCurrentColumn = column;
    m_pressPoint = point;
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
    m_selChangeRefused = (shift || ctrl) && hit != m_nFocus ? OnSelChanging(hit, m_nFocus, TRUE) : 0;
    m_nPressed = hit;
    if (flags & LVHT_ONITEMLABEL)
        m_nLabelClick = hit;
    if (!shift && !ctrl)
        DeselectAllExcept(hit);
    const int oldFocus = m_nFocus;
    if (!shift) {
        SetFocusItem(hit, !IsSelected(hit));
        OnSelChanged(hit, oldFocus, TRUE);
    } else if (m_nFocus >= 0) {
        DeselectAllExcept(-1);
        SelectRange(m_nFocus, hit, TRUE);
        SetFocusItem(hit, TRUE);
        OnSelChanged(hit, oldFocus, TRUE);
    }
}

void SECListCtrl::OnMouseMove(UINT, CPoint point)
{
    if (IsTrackingDivider())
        m_nTrackX = std::max(point.x, GetColumnLeft(m_nTrackColumn) + MIN_TRACK);
}

void SECListCtrl::EndTrack(BOOL apply)
{
    const int column = m_nTrackColumn;
    m_nTrackColumn = -1;
    if (CWnd::GetCapture() == this)
        ReleaseCapture();
    if (!apply || column < 0 || column >= int(m_columns.size()))
        return;
    const int change = std::max(m_nTrackX, GetColumnLeft(column) + MIN_TRACK) - m_nTrackStartX;
    m_columns[std::size_t(column)].width += change;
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
    m_nPressed = -1;
    NotifyParent(NOTIFY_CLICK);
}

void SECListCtrl::OnLButtonDblClk(UINT, CPoint)
{
    m_nLabelClick = -1;
    NotifyParent(NOTIFY_DBLCLK);
}

void SECListCtrl::OnRButtonDown(UINT, CPoint point)
{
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

void SECListCtrl::OnKillFocus(CWnd *)
{
    RedrawItem(m_nFocus);
    NotifyParent(NOTIFY_KILLFOCUS);
}

void SECListCtrl::OnKeyDown(UINT nChar, UINT, UINT)
{
    if (IsTrackingDivider()) {
        if (nChar == VK_ESCAPE)
            EndTrack(FALSE);
        return;
    }
    NotifyParent(NOTIFY_KEYDOWN);
    // The keyboard's Shift state is not in the message; the arrows and
    // Home and End move a single selection.
    switch (nChar) {
    case VK_UP:
        OnKeyUpArrow(m_nFocus, FALSE);
        break;
    case VK_DOWN:
        OnKeyDownArrow(m_nFocus, FALSE);
        break;
    case VK_HOME:
        OnKeyHome(m_nFocus, FALSE);
        break;
    case VK_END:
        OnKeyEnd(m_nFocus, FALSE);
        break;
    case VK_RETURN:
        NotifyParent(NOTIFY_RETURN);
        break;
    default:
        break;
    }
}

void SECListCtrl::OnKeyUpArrow(int focus, BOOL shift)
{
    if (focus <= 0)
        return;
    if (!shift)
        DeselectAllExcept(focus - 1);
    EnsureVisible(focus - 1);
    SetFocusItem(focus - 1, TRUE);
}

void SECListCtrl::OnKeyDownArrow(int focus, BOOL shift)
{
    if (focus + 1 >= int(m_items.size()))
        return;
    if (!shift)
        DeselectAllExcept(focus + 1);
    EnsureVisible(focus + 1);
    SetFocusItem(focus + 1, TRUE);
}

void SECListCtrl::OnKeyHome(int focus, BOOL shift)
{
    if (m_items.empty())
        return;
    if (shift)
        SelectRange(focus, 0, TRUE);
    else
        DeselectAllExcept(0);
    SetFocusItem(0, TRUE);
}

void SECListCtrl::OnKeyEnd(int focus, BOOL shift)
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
