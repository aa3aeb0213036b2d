/*
 * Reports left button presses and releases on a spin control to its parent as WM_NOTIFY, before
 * the control's default handling runs.
 */
#include "app/controls/notify_spin_ctrl.h"

IMPLEMENT_DYNAMIC(CNotifySpinCtrl, CSpinButtonCtrl)

BEGIN_MESSAGE_MAP(CNotifySpinCtrl, CSpinButtonCtrl)
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

void CNotifySpinCtrl::NotifyParent(UINT code)
{
    CWnd *parent = GetParent();
    if (parent == nullptr)
        return;
    NMHDR header;
    header.hwndFrom = GetSafeHwnd();
    header.idFrom = UINT_PTR(UINT(m_nNotifyID));
    header.code = code;
    // Sent rather than posted, since the header lives on this stack frame and is gone once the
    // method returns.
    parent->SendMessage(WM_NOTIFY, WPARAM(UINT(m_nNotifyID)), reinterpret_cast<LPARAM>(&header));
}

void CNotifySpinCtrl::OnLButtonDown(UINT, CPoint)
{
    NotifyParent(WM_LBUTTONDOWN);
    Default();
}

void CNotifySpinCtrl::OnLButtonUp(UINT, CPoint)
{
    NotifyParent(WM_LBUTTONUP);
    Default();
}
