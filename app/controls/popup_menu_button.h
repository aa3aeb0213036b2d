// CPopupMenuButton: a push button that drops the first popup of a menu
// resource under itself and sends the chosen command to a target window
// (the colour-model button of the Colors panel, the panels' preset
// buttons).
//
// Before the popup shows, the target hears WM_INITMENUPOPUP (the popup in
// wParam, the button's control id in lParam) so that it can bring the
// items up to date; the items' checks and greys set through the button
// stay with its menu between presses.  A press while the focused numeric
// edit has to correct itself leaves the menu closed.
#pragma once

#include "app/afx/afx_ctrl.h"
#include "app/afx/afx_menu.h"

class CPopupMenuButton : public CButton {
    DECLARE_DYNAMIC(CPopupMenuButton)
public:
    CPopupMenuButton() = default;
    ~CPopupMenuButton() override;

    // Remembers the resource and loads its menu.
    BOOL SetMenu(UINT nIDMenu);
    // The window that gets the commands (none: the parent, else the button).
    void SetTarget(CWnd *pTarget) { m_pTarget = pTarget; }
    void CheckItem(UINT nID, BOOL bCheck);
    void EnableItem(UINT nID, BOOL bEnable);

    CMenu *GetMenu() { return &m_menu; }
    UINT GetMenuID() const { return m_nIDMenu; }

protected:
    void OnLButtonDown(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    CMenu m_menu;
    UINT m_nIDMenu = 0;
    CWnd *m_pTarget = nullptr;
};
