// CNotifySpinCtrl: a spin control that tells its parent when an arrow is
// pressed and released (WM_NOTIFY with its item id and the codes 0x0201
// and 0x0202), so that a dialog with an expensive preview holds the
// preview back while an arrow is held and refreshes it once on release.
// The press is told before the spin steps, the release before the spin's
// own release handling.
#pragma once

#include "app/afx/afx_ctrl.h"

#include <cstdint>

class CNotifySpinCtrl : public CSpinButtonCtrl {
    DECLARE_DYNAMIC(CNotifySpinCtrl)
public:
    // The control's own dialog-item id, set by the owner after subclassing.
    int32_t m_nNotifyID = 0;

protected:
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);

private:
    void NotifyParent(UINT code);
    DECLARE_MESSAGE_MAP()
};
