/*
 * Paints one flat colour inside a sunken edge in place of a dialog's static item. SetColor may run
 * before the window exists: the colour is kept for OnPaintDC, and with a window UpdateWindow
 * repaints at once.
 */
#include "app/panels/colors/color_patch.h"

#include "app/afx/afx_dc.h"
#include "app/afx/afx_mouse.h"
#include "app/panels/colors/color_drawing.h"

IMPLEMENT_DYNAMIC(CColorPatch, CWnd)

WND_PEER *CColorPatch::CreatePeer(CWnd *pParent) { return AfxCreateMousePeer(this, pParent); }

BOOL CColorPatch::SubclassItem(CWnd *pParent, UINT nID)
{
    if (!color_drawing::replaceItem(this, pParent, nID))
        return FALSE;
    SetColor(MID_GREY);
    return TRUE;
}

void CColorPatch::SetColor(COLORREF color)
{
    m_color = color;
    if (IsWindow()) {
        Invalidate();
        UpdateWindow();
    }
}

void CColorPatch::OnPaintDC(CDC *pDC)
{
    CRect client;
    GetClientRect(&client);
    pDC->FillSolidRect(client, m_color);
    color_drawing::drawSunkenEdge(pDC, client);
}
