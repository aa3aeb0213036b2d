// CMainToolBar: the main frame's dockable toolbar, ten command buttons
// over bitmap strip 6344 and the zoom-ratio box (command 33829) in slot
// 15, from which the active picture view takes a fixed magnification
// from 6.25% to 1600% or fits the picture to its window.  Docked left or
// right the box gives way to a plain button (image 4); docked across it
// comes back in its place.  The views' zoom operations are reached
// through MAIN_TOOLBAR_LINK, which the main frame implements.
#pragma once

#include "app/afx/afx_bars.h"
#include "app/afx/afx_ctrl.h"

#include <cstdint>

enum : UINT {
    IDR_MAIN_TOOLBAR = 6344,
    ID_ZOOM_RATIO = 33829,
    ID_SAVE_LIBRARY = 34778,
    ID_FIND_REPLACE = 33776,
    ID_SUSPEND_UPDATE = 33836,
    ID_ANIMATION_PREVIEW = 33827,
    ID_TOOL_ROTATE = 33820,
    ID_TOOL_MAGNIFY = 33822,
    ID_TOOL_SELECT_SCALE = 33823,
};

// What the bar asks of the main frame and its views.
class MAIN_TOOLBAR_LINK {
public:
    virtual ~MAIN_TOOLBAR_LINK() = default;
    virtual bool HasMainWindow() = 0;
    // The main frame's active frame is visible.
    virtual bool ActiveFrameVisible() = 0;
    // The main frame's active frame has an active view.
    virtual bool HasActiveView() = 0;
    // The active view's magnification becomes factor x, or 1 / factor.
    virtual void ZoomInTo(int factor) = 0;
    virtual void ZoomOutTo(int factor) = 0;
    // The current editor's document's first view fits its picture to its
    // window; nothing without a current editor.
    virtual void FitZoomToWindow() = 0;
    // The active view back to the factor (1: 100%).
    virtual void SetZoom(int factor) = 0;
};

class CMainToolBar : public CToolBar {
    DECLARE_DYNAMIC(CMainToolBar)
public:
    static constexpr int ZOOM_SLOT = 15;
    static constexpr int SUSPEND_SLOT = 7;
    static constexpr int ZOOM_BOX_WIDTH = 70;
    static constexpr int ZOOM_BOX_DROP = 170;
    static constexpr int SLOT_COUNT = 16;
    static constexpr int ZOOM_ENTRY_COUNT = 10;
    static constexpr int ZOOM_ENTRY_FIT = 9;
    static constexpr int ZOOM_ENTRY_ONE = 4;

    CMainToolBar();
    ~CMainToolBar() override;

    // The bar with its buttons and box; the main frame passes 1 and TRUE.
    BOOL CreateBar(CWnd *pParent, int nReserved, BOOL bExtended);
    BOOL LoadBarBitmap();
    BOOL ShowZoomCombo();
    BOOL HideZoomCombo();
    BOOL SetSuspendImage(BOOL bSuspended);
    CSize CalcDynamicLayout(int nLength, DWORD dwMode) override;
    // The box follows the zoom level of the current editor's canvas; a
    // level it has no entry for leaves it as it is.
    void SyncZoomCombo(int32_t zoomLevel);
    void OnUpdateCmdUI(CFrameWnd *pTarget, BOOL bDisableIfNoHndler) override;

    void SetLink(MAIN_TOOLBAR_LINK *pLink) { m_pLink = pLink; }
    CComboBox &ZoomCombo() { return m_zoomCombo; }
    BOOL IsComboHidden() const { return m_bComboHidden; }

    // The factor of a box entry (Fit: 0).
    static int FactorOfEntry(int index);
    // The entry of a zoom level, -1 for none.
    static int EntryOfLevel(int32_t level);

    void OnZoomRatioChange();
    void OnUpdateZoomRatio();
    void OnLButtonDblClk(UINT nFlags, CPoint point);

protected:
    // The box over slot 15, where the bar lays it out.
    void PlaceZoomCombo();

    CComboBox m_zoomCombo;
    int32_t m_bComboHidden = 0;
    MAIN_TOOLBAR_LINK *m_pLink = nullptr;
    DECLARE_MESSAGE_MAP()
};
