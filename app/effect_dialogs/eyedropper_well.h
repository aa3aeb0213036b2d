// CEyedropperWell: the eyedropper of a colour dialog in an item's place.
// Pressing it captures the mouse; each move while captured tells the
// parent (WM_EYEDROPPER_MOVE, the item id, the screen point) so that it
// can pick the colour of the picture under the mouse through the view; the
// release ends the capture.  No pixel is read off the screen.
#pragma once

#include "app/afx/afx_wnd.h"

enum : UINT { WM_EYEDROPPER_MOVE = WM_USER + 0x2A1 };

class CEyedropperWell : public CWnd {
    DECLARE_DYNAMIC(CEyedropperWell)
public:
    BOOL SubclassItem(CWnd *pParent, UINT nID);
    BOOL IsPicking() const { return m_picking; }
    void OnPaintDC(CDC *pDC) override;
    WND_PEER *CreatePeer(CWnd *pParent) override;

protected:
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);

private:
    UINT m_id = 0;
    BOOL m_picking = FALSE;
    DECLARE_MESSAGE_MAP()
};
