// CColorPatch: a small flat patch of one colour inside a sunken edge, over
// a static item of its dialog (the Densitometer's "In" and "Out" patches).
#pragma once

#include "app/afx/afx_wnd.h"

class CColorPatch : public CWnd {
    DECLARE_DYNAMIC(CColorPatch)
public:
    static constexpr COLORREF MID_GREY = RGB(128, 128, 128);

    // Takes the item's place, shows mid grey and repaints; FALSE when the
    // item is missing.
    BOOL SubclassItem(CWnd *pParent, UINT nID);
    void SetColor(COLORREF color);
    COLORREF GetColor() const { return m_color; }

    void OnPaintDC(CDC *pDC) override;
    WND_PEER *CreatePeer(CWnd *pParent) override;

private:
    COLORREF m_color = MID_GREY;
};
