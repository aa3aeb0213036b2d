/*
 * Opens a menu on the press of a button, not on its release. SetMenu loads the resource first;
 * CheckItem and EnableItem then change that one loaded menu, so their marks last until changed
 * again, and OnLButtonDown shows its first popup under the button.
 */
#include "app/controls/popup_menu_button.h"

#include "app/controls/slider_bar.h"

namespace {

// The command every popup of these buttons shows greyed.
constexpr UINT ID_NEW_LAYER_COMMAND = 34771;

} // namespace

IMPLEMENT_DYNAMIC(CPopupMenuButton, CButton)

BEGIN_MESSAGE_MAP(CPopupMenuButton, CButton)
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CPopupMenuButton::~CPopupMenuButton() { m_menu.DestroyMenu(); }

BOOL CPopupMenuButton::SetMenu(UINT nIDMenu)
{
    m_nIDMenu = nIDMenu;
    return m_menu.LoadMenu(nIDMenu);
}

void CPopupMenuButton::CheckItem(UINT nID, BOOL bCheck)
{
    m_menu.CheckMenuItem(nID, MF_BYCOMMAND | (bCheck ? MF_CHECKED : MF_UNCHECKED));
}

void CPopupMenuButton::EnableItem(UINT nID, BOOL bEnable)
{
    m_menu.EnableMenuItem(nID, MF_BYCOMMAND | (bEnable ? MF_ENABLED : MF_GRAYED));
}

void CPopupMenuButton::OnLButtonDown(UINT, CPoint)
{
    // The button's own click never runs: the press only drops the menu.
    if (AfxFocusedEditRejects(GetParent(), 0, 0))
        return;
    CMenu *popup = m_menu.GetSubMenu(0);
    if (popup == nullptr)
        return;
    CWnd *target = m_pTarget != nullptr ? m_pTarget : GetParent() != nullptr ? GetParent() : this;
    if (target != this)
        target->SendMessage(WM_INITMENUPOPUP, WPARAM(popup), LPARAM(GetDlgCtrlID()));
    // Done after the target's WM_INITMENUPOPUP, so the item shows grey even if the target has just
    // enabled it.
    popup->EnableMenuItem(ID_NEW_LAYER_COMMAND, MF_BYCOMMAND | MF_GRAYED);
    CRect rect;
    GetWindowRect(&rect);
    // The button looks pressed for as long as the menu is tracked.
    SetState(TRUE);
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_LEFTBUTTON, rect.left - 10, rect.bottom, target);
    SetState(FALSE);
}
