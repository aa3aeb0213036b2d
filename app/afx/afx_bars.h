// Control bars of the class-library stand-in: toolbars, status bars and
// dialog bars, docked on a frame's four sides or floating.
//
// A bar is a window whose place the frame keeps: created aligned to a side
// (CBRS_TOP, ...), it may move once both it and the frame allow docking
// (EnableDocking).  DockControlBar puts it on a side, FloatControlBar in a
// window of its own; the user may drag it as well.  Whenever it lands, its
// style takes the side's alignment (CBRS_ALIGN_..., CBRS_FLOATING when
// floating) and its layout is committed (CalcDynamicLayout with LM_COMMIT
// and LM_HORZDOCK or LM_VERTDOCK), so a bar can rearrange its buttons for a
// vertical side.  SaveBarState / LoadBarState keep each bar's side, place
// and visibility in the application's profile.
//
// Toolbar buttons and status-bar panes are brought up to date at idle
// through the frame's routing (CCmdUI), as menu items are before they show:
// a button no handler claims is disabled.
#pragma once

#include "app/afx/afx_dlg.h"
#include "app/afx/afx_image.h"
#include "app/afx/afx_wnd.h"

#include <string>
#include <vector>

enum : DWORD {
    CBRS_FLOATING = 0x0001,
    CBRS_SIZE_FIXED = 0x0002,
    CBRS_SIZE_DYNAMIC = 0x0004,
    CBRS_HIDE_INPLACE = 0x0008,
    CBRS_TOOLTIPS = 0x0010,
    CBRS_FLYBY = 0x0020,
    CBRS_FLOAT_MULTI = 0x0040,
    CBRS_BORDER_3D = 0x0080,
    CBRS_BORDER_LEFT = 0x0100,
    CBRS_BORDER_TOP = 0x0200,
    CBRS_BORDER_RIGHT = 0x0400,
    CBRS_BORDER_BOTTOM = 0x0800,
    CBRS_BORDER_ANY = 0x0F00,
    CBRS_ALIGN_LEFT = 0x1000,
    CBRS_ALIGN_TOP = 0x2000,
    CBRS_ALIGN_RIGHT = 0x4000,
    CBRS_ALIGN_BOTTOM = 0x8000,
    CBRS_ALIGN_ANY = 0xF000,
    CBRS_GRIPPER = 0x00400000,
    CBRS_ORIENT_HORZ = CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM,
    CBRS_ORIENT_VERT = CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT,
    CBRS_NOALIGN = 0,
    CBRS_LEFT = CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT,
    CBRS_TOP = CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM,
    CBRS_RIGHT = CBRS_ALIGN_RIGHT | CBRS_BORDER_LEFT,
    CBRS_BOTTOM = CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP,
};

// Bar and dock-side window ids.
enum : UINT {
    AFX_IDW_CONTROLBAR_FIRST = 0xE800,
    AFX_IDW_TOOLBAR = 0xE800,
    AFX_IDW_STATUS_BAR = 0xE801,
    AFX_IDW_PREVIEW_BAR = 0xE802,
    AFX_IDW_RESIZE_BAR = 0xE803,
    AFX_IDW_DOCKBAR_TOP = 0xE81B,
    AFX_IDW_DOCKBAR_LEFT = 0xE81C,
    AFX_IDW_DOCKBAR_RIGHT = 0xE81D,
    AFX_IDW_DOCKBAR_BOTTOM = 0xE81E,
    AFX_IDW_DOCKBAR_FLOAT = 0xE81F,
    AFX_IDW_CONTROLBAR_LAST = 0xE8FF,
};

enum : UINT {
    ID_SEPARATOR = 0,
    ID_INDICATOR_EXT = 0xE700,
    ID_INDICATOR_CAPS = 0xE701,
    ID_INDICATOR_NUM = 0xE702,
    ID_INDICATOR_SCRL = 0xE703,
    ID_INDICATOR_OVR = 0xE704,
    ID_INDICATOR_REC = 0xE705,
    AFX_IDS_IDLEMESSAGE = 0xE001,
};

// Layout modes of CalcDynamicLayout.
enum : DWORD {
    LM_STRETCH = 0x01, LM_HORZ = 0x02, LM_MRUWIDTH = 0x04, LM_HORZDOCK = 0x08, LM_VERTDOCK = 0x10,
    LM_LENGTHY = 0x20, LM_COMMIT = 0x40,
};

// Toolbar button styles and states.
enum : UINT {
    TBBS_BUTTON = 0x0000, TBBS_SEPARATOR = 0x0001, TBBS_CHECKBOX = 0x0002, TBBS_GROUP = 0x0004,
    TBBS_CHECKGROUP = TBBS_GROUP | TBBS_CHECKBOX, TBBS_CHECKED = 0x0100, TBBS_PRESSED = 0x0200,
    TBBS_DISABLED = 0x0400, TBBS_INDETERMINATE = 0x0800,
};
enum : DWORD { TBSTYLE_TOOLTIPS = 0x0100, TBSTYLE_FLAT = 0x0800, TBSTYLE_TRANSPARENT = 0x8000 };

// Status-bar pane styles.
enum : UINT { SBPS_NORMAL = 0x0000, SBPS_NOBORDERS = 0x0100, SBPS_POPOUT = 0x0200, SBPS_DISABLED = 0x04000000,
              SBPS_STRETCH = 0x08000000 };

class CControlBar : public CWnd {
    DECLARE_DYNAMIC(CControlBar)
public:
    CControlBar();
    ~CControlBar() override;

    DWORD GetBarStyle() const { return m_dwStyle; }
    void SetBarStyle(DWORD dwStyle);
    // The sides (CBRS_ALIGN_...) the bar may dock on; 0 keeps it where it is.
    void EnableDocking(DWORD dwDockStyle);
    DWORD GetEnabledAlignment() const { return m_dwDockStyle; }
    BOOL IsFloating() const;
    // Where the bar is: AFX_IDW_DOCKBAR_TOP ... _FLOAT.
    UINT GetDockSide() const;
    CFrameWnd *GetDockingFrame() const { return m_pDockSite; }
    BOOL IsVisible() const;

    // The bar's size laid out across (bHorz) or down.
    virtual CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz);
    // The size for the mode (LM_...); with LM_COMMIT the layout is kept.
    virtual CSize CalcDynamicLayout(int nLength, DWORD dwMode);
    // Brings the items up to date through the target's routing.
    virtual void OnUpdateCmdUI(CFrameWnd *pTarget, BOOL bDisableIfNoHndler);
    // Items (buttons, panes) of the bar.
    virtual int GetCount() const { return 0; }

    // A double click floats a docked bar and docks a floating one.
    void OnLButtonDblClk(UINT nFlags, CPoint point);

    // The stand-in's own: the bar lands on a side or floats (the frame's
    // docking and the user's drags both come here).
    void BarPlaced(UINT nDockSide);
    // Commands and notifications of the bar's controls: the bar's own map
    // first, then the frame's routing.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT *pResult) override;

    CFrameWnd *m_pDockSite = nullptr;
    DWORD m_dwDockStyle = 0;

    struct BAR_PEER;
    BAR_PEER *BarPeer() const { return m_bar; }

protected:
    // Makes the bar's window in the frame, aligned by the style; hidden
    // without WS_VISIBLE.
    BOOL CreateBar(CWnd *pParentWnd, DWORD dwStyle, UINT nID);
    // The frame (or other window) that takes what the bar does not.
    CWnd *Owner() const;
    // The bar's contents lay out across or down.
    virtual void LayOut(BOOL bHorz);
    void PostNcDestroy() override;

    DWORD m_dwStyle = 0;
    BAR_PEER *m_bar = nullptr;
    DECLARE_MESSAGE_MAP()
};

class CToolBar : public CControlBar {
    DECLARE_DYNAMIC(CToolBar)
public:
    CToolBar();
    ~CToolBar() override;

    BOOL Create(CWnd *pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT nID = AFX_IDW_TOOLBAR);
    BOOL CreateEx(CWnd *pParentWnd, DWORD dwCtrlStyle = TBSTYLE_FLAT,
                  DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP, CRect rcBorders = CRect{},
                  UINT nID = AFX_IDW_TOOLBAR);
    // Buttons and bitmap strip of the toolbar resource (app/res).
    BOOL LoadToolBar(UINT nIDResource);
    // The strip of button images, one image-size cell each, left to right;
    // light grey (192, 192, 192) shows the button's face.
    BOOL LoadBitmap(UINT nIDResource);
    BOOL SetBitmap(HBITMAP hbmImageWell);
    void SetSizes(CSize sizeButton, CSize sizeImage);
    // One button per id, images in order; ID_SEPARATOR (0) a separator.
    // Null ids make that many empty buttons, to be set by SetButtonInfo.
    BOOL SetButtons(const UINT *lpIDArray, int nIDCount);
    // A separator's image is its width in pixels.
    void SetButtonInfo(int nIndex, UINT nID, UINT nStyle, int iImage);
    void GetButtonInfo(int nIndex, UINT &nID, UINT &nStyle, int &iImage) const;
    UINT GetButtonStyle(int nIndex) const;
    void SetButtonStyle(int nIndex, UINT nStyle);
    int CommandToIndex(UINT nIDFind) const;
    UINT GetItemID(int nIndex) const;
    // The button's rectangle in the bar's client coordinates.
    void GetItemRect(int nIndex, CRect *lpRect) const;
    int GetCount() const override;

    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    CSize CalcDynamicLayout(int nLength, DWORD dwMode) override;
    void OnUpdateCmdUI(CFrameWnd *pTarget, BOOL bDisableIfNoHndler) override;

    struct BUTTON {
        UINT id = 0;
        UINT style = TBBS_BUTTON;
        int image = 0;  // a separator's width
    };

protected:
    void LayOut(BOOL bHorz) override;
    // Shows the buttons as they are set.
    void Rebuild();

    std::vector<BUTTON> m_buttons;
    CSize m_sizeButton{23, 22};
    CSize m_sizeImage{16, 15};
    CBitmap m_strip;
    DWORD m_dwCtrlStyle = 0;
};

class CStatusBar : public CControlBar {
    DECLARE_DYNAMIC(CStatusBar)
public:
    CStatusBar();
    ~CStatusBar() override;

    BOOL Create(CWnd *pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                UINT nID = AFX_IDW_STATUS_BAR);
    // A pane per id: ID_SEPARATOR a text pane (the first one stretches),
    // an indicator shows its string (from the string table) while on.
    BOOL SetIndicators(const UINT *lpIDArray, int nIDCount);
    BOOL SetPaneText(int nIndex, const char *lpszNewText, BOOL bUpdate = TRUE);
    std::string GetPaneText(int nIndex) const;
    void SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth);
    void GetPaneInfo(int nIndex, UINT &nID, UINT &nStyle, int &cxWidth) const;
    UINT GetPaneStyle(int nIndex) const;
    void SetPaneStyle(int nIndex, UINT nStyle);
    int CommandToIndex(UINT nIDFind) const;
    UINT GetItemID(int nIndex) const;
    void GetItemRect(int nIndex, CRect *lpRect) const;
    int GetCount() const override { return int(m_panes.size()); }
    void OnUpdateCmdUI(CFrameWnd *pTarget, BOOL bDisableIfNoHndler) override;

    struct PANE {
        UINT id = 0;
        UINT style = SBPS_NORMAL;
        int width = -1;  // -1: as wide as its text
        std::string text;
    };

private:
    void Rebuild();
    std::vector<PANE> m_panes;
};

// A bar made from a dialog template: its controls at their dialog units,
// the bar as large as the template.  Their commands and notifications go
// to the bar's map, then to the frame; at idle each control with an id is
// enabled (and a button checked) by its update handler, a button with no
// handler disabled.
class CDialogBar : public CControlBar {
    DECLARE_DYNAMIC(CDialogBar)
public:
    CDialogBar();
    ~CDialogBar() override;
    BOOL Create(CWnd *pParentWnd, UINT nIDTemplate, UINT nStyle, UINT nID);
    BOOL CreateIndirect(CWnd *pParentWnd, const DLG_TEMPLATE *lpDialogTemplate, UINT nStyle, UINT nID);
    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    void OnUpdateCmdUI(CFrameWnd *pTarget, BOOL bDisableIfNoHndler) override;

    CSize m_sizeDefault;
};

// The update object of a toolbar button, status pane or dialog-bar control.
class CBarCmdUI : public CCmdUI {
public:
    CControlBar *m_pBar = nullptr;
    CWnd *m_pControl = nullptr;  // a dialog bar's control
    void Enable(BOOL bOn = TRUE) override;
    void SetCheck(int nCheck = 1) override;
    void SetText(const char *text) override;
};
