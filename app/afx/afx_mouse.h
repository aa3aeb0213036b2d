// Plain windows that follow the mouse: a window whose CreatePeer answers
// AfxCreateMousePeer gets WM_LBUTTONDOWN, WM_MOUSEMOVE (while a button is
// held or the window has the capture) and WM_LBUTTONUP in client
// coordinates, and paints through OnPaintDC.  The program's own controls
// (slider bars, caption bands) are such windows.
#pragma once

#include "app/afx/afx_wnd.h"

#ifndef ON_WM_MOUSEMOVE
#define ON_WM_MOUSEMOVE()                                                                          \
    {WM_MOUSEMOVE, 0, 0, 0, AfxSig_mouse,                                                          \
     AFX_PMSG_OF(void (CCmdTarget::*)(UINT, CPoint), &ThisClass::OnMouseMove)},
#endif

WND_PEER *AfxCreateMousePeer(CWnd *pWnd, CWnd *pParent);
// With tracking on, such a window also gets WM_MOUSEMOVE while no button
// is held (hovering); off by default.
void AfxSetMouseTracking(CWnd *pWnd, BOOL bTrack);
// Shows a window of its own without taking the activation (and the
// keyboard focus) from the active one: a tip.
void AfxShowWithoutActivating(CWnd *pWnd);

// The rectangle MoveWindow takes for the window: in its parent's client
// coordinates (an MDI child frame: the main window's client area), in
// screen coordinates for a window of its own.
CRect AfxGetPlacement(const CWnd *pWnd);
