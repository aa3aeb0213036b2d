// CToolsPalette (template 182, "Tools"): the floating window in which the
// user chooses the current tool and the foreground and background colours.
// 36 tool slots in three groups (each slot shows one tool of its group;
// the group's pop-up, CBitmapGridPopup, puts another tool in the slot or,
// torn off, floats as a strip of its own), the two colour swatches with
// the switch button, the width toggle and the redraw (Suspend / Resume)
// and operation mode (Real / Fast) buttons.
//
// A tool choice leaves the palette as message 1124 posted to its parent
// (wParam the tool code, lParam 1 for a double click: the user wants the
// tool's options); Bucket Fill is refused while the current picture is in
// lens-outside mode, by a click, a pop-up pick, a floating strip or its
// key alike.  Colours go straight into the session's pair.  Others mirror
// their changes here through CheckTool, SetColors, SetForegroundColor and
// SetBackgroundColor (it is the panels' TOOLS_PALETTE_LINK and the
// session's TOOLS change receiver while it shows).
//
// Profile section "Tools": "Expand", "CurrentTool", "PositionX",
// "PositionY", "ToolLoc0".."ToolLoc35", read when the window is made and
// written by SaveSettings (when the user hides it).  A stored code that is
// no tool of the slot's group, or a place off the screen, goes back to its
// default.
#pragma once

#include "app/afx/afx_dlg.h"
#include "app/afx/afx_image.h"
#include "app/controls/bitmap_buttons.h"
#include "app/controls/bitmap_grid_popup.h"
#include "app/panels/colors/color_field.h"
#include "app/panels/palettes/tool_table.h"
#include "app/panels/panel_shell.h"
#include "editor/session.h"

#include <array>
#include <memory>

class PICTURE;

enum : UINT {
    WM_TOOL_REQUEST = WM_USER + 100,     // 1124 to the parent: wParam the tool, lParam 1 for options
    WM_TOOL_GROUP_POPUP = WM_USER + 101, // 1125 from a slot: wParam the slot's id
};

// One tool slot: a push-like radio button with the tool's bitmap.  A
// Ctrl+click, a click on an empty slot (opensGroup) or a right click asks
// the palette for the group pop-up (1125) instead of pressing the button.
class CToolButton : public CButton {
    DECLARE_DYNAMIC(CToolButton)
public:
    BOOL SubclassItem(UINT nID, CWnd *pParent);
    void SetToolBitmap(UINT nBitmapID);
    void SetOpensGroup(BOOL bOpens) { m_bOpensGroup = bOpens ? 1 : 0; }
    BOOL OpensGroup() const { return m_bOpensGroup != 0; }
    BOOL IsChecked() const { return m_bChecked != 0; }
    void SetChecked(BOOL bChecked);
    BOOL IsPushed() const { return m_bPushed != 0; }
    void SetPushed(BOOL bPushed);

    void OnPaintDC(CDC *pDC) override;
    WND_PEER *CreatePeer(CWnd *pParent) override;

protected:
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonDblClk(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnRButtonDown(UINT nFlags, CPoint point);

    std::unique_ptr<CBitmap> m_pBitmap;
    int32_t m_bOpensGroup = 0;
    int32_t m_bChecked = 0;
    int32_t m_bPushed = 0;
    DECLARE_MESSAGE_MAP()
};

class CToolsPalette : public CDialog, public TOOLS_PALETTE_LINK, public SESSION_CHANGE_RECEIVER {
    DECLARE_DYNAMIC(CToolsPalette)
public:
    enum { IDD = 182 };
    enum : UINT {
        IDC_EXPAND = 2000, IDC_FIRST_SLOT = 2003, IDC_LAST_SLOT = 2038, IDC_SWITCH_COLORS = 2040,
        IDC_FOREGROUND = 2348, IDC_BACKGROUND = 2349, IDC_SUSPEND = 2039, IDC_RESUME = 2041,
        IDC_REAL_MODE = 2042, IDC_FAST_MODE = 2043, IDC_GROUP1 = 1018, IDC_GROUP2 = 1019, IDC_GROUP3 = 1020,
    };
    static constexpr const char *SECTION = "Tools";
    // The palette's bottom row (Real and Fast Mode) lies out of view.
    static constexpr int CUT_HEIGHT = 23;
    static constexpr int NARROWER = 30;
    static constexpr int GROUP_NARROWER = 29;

    CToolsPalette();
    ~CToolsPalette() override;

    // The one palette (made when asked and missing), and its end.
    static CToolsPalette *Get(BOOL bCreate);
    static void Destroy();

    // Creates the window under the owner when there is none; reads the
    // settings; then runs the change handler.
    BOOL Open(CWnd *pOwner);
    void SaveSettings();
    void OnSessionChange(int32_t code);
    // Shows the tool as current without telling anybody; TRUE when a
    // visible button shows it.
    BOOL CheckTool(int32_t code);
    int32_t GetCurrentTool() const { return m_nCurrentTool; }
    void SetColors(COLORREF foreground, COLORREF background);
    void SetForegroundColor(COLOR *pColor) override;
    void SetBackgroundColor(COLOR *pColor) override;
    void InvalidateSwatch(BOOL bForeground) override;
    void Repaint() override;
    void RefreshOptions() override;

    bool isPresent() override { return IsWindow() && IsWindowVisible(); }
    void noteChange(int32_t code) override { OnSessionChange(code); }

    // The slot (0..35) showing the code as a visible button; -1 none.
    int FindToolSlot(int32_t code) const;
    int32_t SlotCode(int slot) const { return m_slotCodes[size_t(slot)]; }
    CToolButton &SlotButton(int slot) { return m_buttons[size_t(slot)]; }
    BOOL IsExpanded() const { return m_expandToggle.GetState() != 0; }
    COLORREF ForegroundRGB() const { return m_foregroundRGB; }
    COLORREF BackgroundRGB() const { return m_backgroundRGB; }
    CRect ForegroundRect() const { return m_foregroundRect; }
    CRect BackgroundRect() const { return m_backgroundRect; }
    CBitmapGridPopup &GroupStrip(int group) { return m_strips[size_t(group - 1)]; }
    CBitmapGridPopup &GroupPopup(int group) { return m_popups[size_t(group - 1)]; }
    int RadioValue() const { return m_nRealFast; }
    BOOL IsRealMode() const { return m_bRealMode != 0; }

    BOOL OnInitDialog() override;
    BOOL PreTranslateKey(UINT key, UINT modifiers) override;
    // A tool's shortcut key, from this palette or typed in a picture view:
    // the tool becomes current straight away, with no request to the main
    // frame and no lens-mode check.  FALSE when no tool has that key.
    BOOL TakeToolKey(UINT key);
    BOOL PreTranslateKeyUp(UINT key, UINT modifiers) override;
    // A typed character names a tool as its key does: the symbols ('$',
    // '[' ...) have no key code of their own.
    BOOL PreTranslateChar(UINT character, UINT modifiers) override;
    void DoDataExchange(CDataExchange *pDX) override;
    void OnCancel() override;

protected:
    void OnSlotClicked(UINT nID);
    void OnExpand();
    void OnSwitchColors();
    void OnSuspend();
    void OnResume();
    void OnRealMode();
    void OnFastMode();
    void OnLButtonUp(UINT nFlags, CPoint point);
    LRESULT OnGroupPopup(WPARAM wParam, LPARAM lParam);
    LRESULT OnGroupPick(WPARAM wParam, LPARAM lParam);
    LRESULT OnStripClick(WPARAM wParam, LPARAM lParam);
    BOOL OnToolTipText(UINT nID, NMHDR *pHeader, LRESULT *pResult);

    // Asks the parent for the tool; FALSE when Bucket Fill is refused (the
    // message shown, the buttons put back).
    BOOL RequestTool(int32_t code, int flag);
    // Whether the current picture is in lens-outside mode (an error shown
    // counts as refused).
    BOOL BucketFillRefused();
    void HighlightInStrips(int32_t code);
    void SetSlotCode(int slot, int32_t code);
    void LoadSettings();
    void ApplyWidth(BOOL bNarrow);
    void SetRedrawBitmaps(BOOL bSuspended);
    void SetModeBitmaps(BOOL bReal);
    // Suspends or resumes the current picture's redraw.
    void SetRedrawSuspended(BOOL bSuspend);
    void SetOperationMode(BOOL bReal, BOOL bAsk);
    void PickSwatchColor(BOOL bForeground);
    void ShowColors();
    void EnableModeButtons(BOOL bEnable);

    std::array<CToolButton, tool_table::SLOT_COUNT> m_buttons;
    std::array<int32_t, tool_table::SLOT_COUNT> m_slotCodes{};
    std::array<CBitmapGridPopup, tool_table::GROUP_COUNT> m_strips;
    std::array<CBitmapGridPopup, tool_table::GROUP_COUNT> m_popups;
    std::array<std::array<uintptr_t, 21>, tool_table::GROUP_COUNT> m_groupEntries{};
    CBitmapToggleButton m_expandToggle;
    CColorWell m_foregroundWell;
    CColorWell m_backgroundWell;
    CRect m_foregroundRect, m_backgroundRect;
    COLORREF m_foregroundRGB = 0;
    COLORREF m_backgroundRGB = 0xFFFFFF;
    int32_t m_nCurrentTool = 0;
    uint32_t m_nLastClickTime = 0;
    int m_nPopupSlot = -1;
    int32_t m_bRealMode = 1;
    int m_nRealFast = 0;
    int32_t m_expand = 0;
    int32_t m_storedTool = tool_table::DEFAULT_TOOL;
    int m_positionX = 0;
    int m_positionY = 0;
    PICTURE *m_pLastPicture = nullptr;

    DECLARE_MESSAGE_MAP()
};

// The main frame's "&Tools\tCtrl+1" as a command target the shell chains
// into its routing: makes the palette under the main frame on first use,
// hides it (saving its settings) when it shows, shows it when hidden;
// checked while the window exists and shows.
class CToolsPaletteCommands : public CCmdTarget {
public:
    static constexpr UINT ID_WINDOW_TOOLS = 33019;
    BOOL OnCmdMsg(UINT nID, int nCode, void *pExtra, AFX_CMDHANDLERINFO *pHandlerInfo) override;

protected:
    void OnTools();
    void OnUpdateTools(CCmdUI *pCmdUI);
    DECLARE_MESSAGE_MAP()
};
