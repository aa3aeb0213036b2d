// CChildFrame: the MDI child frame of every picture document.  It carries
// the picture window's two ruler bars (352 down the left side, 350 across
// the top; Show Ruler toggles both), keeps the window from being dragged
// below 105 x 38, can drop its caption for a full-screen look, and turns a
// close into nothing (or, in the main frame's animation mode, into hiding)
// unless the program itself closes it with the closing-allowed switch on.
#pragma once

#include "app/afx/afx_bars.h"
#include "app/afx/afx_wnd.h"
#include "app/controls/ruler.h"

#include <cstdint>

constexpr UINT WM_SIZING_MESSAGE = 0x0214;
// The border a WM_SIZING drag moves (its wParam).
enum : UINT {
    WMSZ_LEFT = 1, WMSZ_RIGHT = 2, WMSZ_TOP = 3, WMSZ_TOPLEFT = 4, WMSZ_TOPRIGHT = 5, WMSZ_BOTTOM = 6,
    WMSZ_BOTTOMLEFT = 7, WMSZ_BOTTOMRIGHT = 8,
};
constexpr UINT ID_RULER_BAR_VERT = 352;
constexpr UINT ID_RULER_BAR_HORZ = 350;

class CChildFrame : public CMDIChildWnd {
    DECLARE_DYNCREATE(CChildFrame)
public:
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnClose();
    // Cancel: this frame really closes, the other documents' frames come
    // back, the remembered picture window is active again and 'PICc' goes
    // out.
    void OnCancel();
    void OnShowRuler();
    void OnUpdateShowRuler(CCmdUI *pCmdUI);
    // A border drag's proposed rectangle (lParam a CRect *), kept at least
    // 105 wide and 38 high with the edge opposite the dragged one fixed.
    LRESULT OnSizingMessage(WPARAM side, LPARAM rect);
    static void LimitSizing(UINT side, CRect *rect);

    // The caption, scroll-bar styles off (full screen) or the caption,
    // system menu and boxes back.
    void ToggleFullScreen();
    BOOL IsFullScreen() const { return m_bFullScreen; }
    // Greys (non-zero) or enables the Close item of the system menu.
    void EnableCloseItem(BOOL disable) { m_bCloseDisabled = disable ? TRUE : FALSE; }
    BOOL IsCloseItemEnabled() const { return !m_bCloseDisabled; }
    // A close the program performs: the switch on around it.
    void CloseFrame();

    CDialogBar *RulerBar(UINT nID) { return nID == ID_RULER_BAR_VERT ? &m_rulers.LeftBar() : &m_rulers.TopBar(); }
    // The rulers; the view measures itself to them (RULER_VIEW).
    CRulers &Rulers() { return m_rulers; }

    // The process-wide closing-allowed switch.
    static BOOL s_bClosingAllowed;

protected:
    DWORD m_savedStyle = 0;
    int32_t m_reserved[2] = {0, 0};
    BOOL m_bFullScreen = FALSE;
    BOOL m_bCloseDisabled = FALSE;
    CRulers m_rulers;

    DECLARE_MESSAGE_MAP()
};
