// SECListCtrl's truncated-label tip: the label's whole first line over its
// cell, in the tip colours (the selection's for a selected row).
#include "app/afx/afx_dc.h"
#include "app/afx/afx_screen.h"
#include "app/controls/control_drawing.h"
#include "app/controls/sec_list_ctrl.h"

#include <algorithm>

WND_PEER *CTruncatedTipWnd::CreatePeer(CWnd *) { return AfxCreateMousePeer(this, nullptr); }

// Update takes the mouse capture for the list, so it is given back here. While a divider is
// dragged the list keeps it, because that drag needs it.
void CTruncatedTipWnd::Hide()
{
    // Read before the reset, since a row of -1 is what marks the tip as not shown.
    const bool shown = m_nRow >= 0;
    m_nRow = -1;
    m_nSubItem = -1;
    m_rect = {};
    if (GetSafeHwnd() != nullptr && shown)
        ShowWindow(SW_HIDE);
    if (m_pList != nullptr && CWnd::GetCapture() == m_pList && !m_pList->IsTrackingDivider())
        CWnd::ReleaseCapture();
}

void CTruncatedTipWnd::Update(CPoint point)
{
    SECListCtrl *list = m_pList;
    if (list == nullptr || !list->AreTipsEnabled() || list->IsLabelWrap() || list->IsTrackingDivider()) {
        Hide();
        return;
    }
    UINT flags = 0;
    int column = 0;
    const int row = list->HitTest(point, &flags, &column);
    const int sub = column < int(list->m_columns.size()) ? list->m_columns[std::size_t(column)].subItem : 0;
    // In the label's own column the mouse must be on the label itself; in the other columns
    // anywhere on the row will do.
    const bool on = row >= 0 && row < list->GetItemCount() && row != list->m_nEditing &&
                    ((flags & LVHT_ONITEMLABEL) || ((flags & SEC_LVHT_ONROW) && sub != 0));
    CRect cell, label, inside;
    list->GetInsideRect(&inside);
    // A label counts as cut off by its cell or by the list's edge. With cell.right 100 and
    // inside.right 80, a label ending at 90 still gets a tip.
    if (!on || !list->GetSubItemRect(row, column, &cell, LVIR_BOUNDS) ||
        !list->GetSubItemRect(row, column, &label, LVIR_LABEL) || label.right <= std::min(cell.right, inside.right)) {
        Hide();
        return;
    }
    // The tip already covers this cell, so further mouse moves inside it cost nothing.
    if (row == m_nRow && sub == m_nSubItem)
        return;
    // The window is made on first need. The row is stored afterwards, so a failed creation still
    // reads as hidden.
    if (GetSafeHwnd() == nullptr && !CWnd::Create(nullptr, CRect{0, 0, 1, 1}, WS_POPUP | WS_BORDER))
        return;
    m_nRow = row;
    m_nSubItem = sub;
    m_text = list->GetItemText(row, sub);
    // Without a line break find gives npos and the size wins; "ab\ncd" is cut to two characters.
    m_text.resize(std::min(m_text.size(), m_text.find('\n')));
    CPoint corner{label.left, cell.top};
    list->ClientToScreen(&corner);
    // Kept on the screen.
    const int screen = AfxGetMaximizedSize().cx;
    // On a 1024 wide screen, a 100 wide label at 1000 moves to 924.
    if (screen > 0 && corner.x + label.Width() > screen)
        corner.x = screen - label.Width();
    // Comes last, so a label wider than the screen shows its beginning.
    corner.x = std::max(corner.x, 0);
    m_rect = {corner.x, corner.y, corner.x + label.Width(), corner.y + cell.Height()};
    MoveWindow(m_rect);
    AfxShowWithoutActivating(this);
    // With the capture, mouse moves still reach the list when the pointer is over the tip or has
    // left the list.
    list->SetCapture();
    Invalidate();
}

void CTruncatedTipWnd::OnPaintDC(CDC *pDC)
{
    if (m_pList == nullptr)
        return;
    COLORREF text = m_pList->GetToolTipTextColor(), background = m_pList->GetToolTipBkColor();
    if (m_nRow >= 0 && m_pList->IsSelected(m_nRow)) {
        text = m_pList->GetSelTextColor();
        background = m_pList->GetSelTextBkColor();
    }
    CRect client;
    GetClientRect(&client);
    pDC->FillSolidRect(client, background);
    CFont *old = m_pList->SelectLabelFont(pDC);
    pDC->SetTextColor(text);
    pDC->TextOut(0, 0, m_text);
    pDC->SelectObject(old);
}

void SECListCtrl::HideTip()
{
    if (m_pTip != nullptr)
        m_pTip->Hide();
}

void SECListCtrl::EnableTips(BOOL on)
{
    SetListExStyle(on ? (m_exStyle | SEC_LVS_EX_TIPS) : (m_exStyle & ~DWORD(SEC_LVS_EX_TIPS)), TRUE);
}
