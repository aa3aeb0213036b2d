// CEffectColorWell: a colour shown in a dialog item's place (same id and
// place), framed, that tells its dialog of a click as a static does
// (WM_COMMAND with STN_CLICKED).  The dialog picks the colour; the well
// only shows it.
#pragma once

#include "app/afx/afx_wnd.h"

class COLOR;

class CEffectColorWell : public CWnd {
    DECLARE_DYNAMIC(CEffectColorWell)
public:
    BOOL SubclassItem(CWnd *pParent, UINT nID);
    void SetColor(COLORREF color);
    COLORREF GetColor() const { return m_color; }
    void OnPaintDC(CDC *pDC) override;
    WND_PEER *CreatePeer(CWnd *pParent) override;

protected:
    void OnLButtonUp(UINT nFlags, CPoint point);

private:
    COLORREF m_color = RGB(255, 255, 255);
    UINT m_id = 0;
    DECLARE_MESSAGE_MAP()
};

// A library colour as the well shows it (white for none), and back into a
// colour.
COLORREF colorRefOf(COLOR *color);
void setColorFromRef(COLOR *color, COLORREF rgb);
