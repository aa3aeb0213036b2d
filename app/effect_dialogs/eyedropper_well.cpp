/*
 * A small control whose whole state is one flag: the press sets it, moves are reported to the
 * parent while it is set, and the release clears it. SubclassItem has to come first, because it
 * creates the window and stores the id that the reports carry.
 */
#include "app/effect_dialogs/eyedropper_well.h"

#include "app/afx/afx_dc.h"
#include "app/afx/afx_mouse.h"
#include "app/controls/pix_store_preview.h"

IMPLEMENT_DYNAMIC(CEyedropperWell, CWnd)

BEGIN_MESSAGE_MAP(CEyedropperWell, CWnd)
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

WND_PEER *CEyedropperWell::CreatePeer(CWnd *pParent) { return AfxCreateMousePeer(this, pParent); }

BOOL CEyedropperWell::SubclassItem(CWnd *pParent, UINT nID)
{
    CRect place;
    DWORD style = 0;
    if (!AfxTakeItemPlace(pParent, nID, &place, &style))
        return FALSE;
    // The window replaces the template item, keeping its place, id and style except for the
    // border.
    if (!CWnd::Create(nullptr, "", (style | WS_CHILD) & ~WS_BORDER, place, pParent, nID))
        return FALSE;
    m_id = nID;
    return TRUE;
}

// A pipette: a slanted stem with a bulb, black on the face.
void CEyedropperWell::OnPaintDC(CDC *pDC)
{
    CRect client;
    GetClientRect(&client);
    pDC->FillSolidRect(client, RGB(212, 208, 200));
    CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
    CPen *old = pDC->SelectObject(&pen);
    const int w = client.Width(), h = client.Height();
    pDC->MoveTo(2, h - 3);
    pDC->LineTo(w - 5, 4);
    pDC->FillSolidRect(CRect{w - 7, 1, w - 2, 6}, RGB(0, 0, 0));
    pDC->SelectObject(old);
}

void CEyedropperWell::OnLButtonDown(UINT, CPoint)
{
    m_picking = TRUE;
    SetCapture();
}

void CEyedropperWell::OnMouseMove(UINT, CPoint point)
{
    if (!m_picking)
        return;
    ClientToScreen(&point);
    // SendMessage returns after the parent has handled the point. The pointer refers to this
    // call's own argument, so the parent must not keep it.
    if (CWnd *parent = GetParent(); parent != nullptr)
        parent->SendMessage(WM_EYEDROPPER_MOVE, WPARAM(m_id), LPARAM(&point));
}

void CEyedropperWell::OnLButtonUp(UINT, CPoint)
{
    if (!m_picking)
        return;
    m_picking = FALSE;
    ReleaseCapture();
}
