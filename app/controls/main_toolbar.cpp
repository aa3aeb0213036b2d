/*
 * Runs a toolbar whose last slot holds either a drop-down zoom list or a plain button, and turns
 * picks in the list into calls on the link object. The list is a child window lying over a
 * separator as wide as itself, so after the buttons are laid out it has to be moved to follow
 * them. One flag tells which form the slot has: showing and hiding set it, and layout and
 * placement read it. Without a link, picks in the list and double clicks cause no zooming.
 */
#include "app/controls/main_toolbar.h"

#include "app/afx/afx_image.h"
#include "app/afx/afx_mouse.h"
#include "app/res/window_styles.h"

#include <iterator>

namespace {

// The order is fixed by the header: SUSPEND_SLOT (7) and ZOOM_SLOT (15) are positions in this
// table, so inserting a command means moving them too.
const UINT MAIN_TOOLBAR_SLOTS[CMainToolBar::SLOT_COUNT] = {
    ID_SAVE_LIBRARY, ID_SEPARATOR, 57635, 57634, 57637, ID_SEPARATOR, ID_FIND_REPLACE, ID_SUSPEND_UPDATE,
    ID_SEPARATOR, ID_ANIMATION_PREVIEW, ID_SEPARATOR, ID_TOOL_ROTATE, ID_TOOL_MAGNIFY, ID_TOOL_SELECT_SCALE,
    ID_SEPARATOR, ID_ZOOM_RATIO,
};

// Position is the key shared by this table, ZOOM_LEVELS and FactorOfEntry. Entry 1, for example,
// is "12.5%", level -7 and factor 8.
const char *const ZOOM_ENTRIES[CMainToolBar::ZOOM_ENTRY_COUNT] = {
    "6.25%", "12.5%", "25%", "50%", "100%", "200%", "400%", "800%", "1600%", "Fit",
};

// The zoom levels the box has entries for, entry by entry.
const int32_t ZOOM_LEVELS[CMainToolBar::ZOOM_ENTRY_COUNT - 1] = {-15, -7, -3, -1, 0, 1, 3, 7, 15};

constexpr int IMAGE_SUSPEND = 5;
constexpr int IMAGE_SUSPENDED = 10;
constexpr int IMAGE_ZOOM_BUTTON = 4;

} // namespace

IMPLEMENT_DYNAMIC(CMainToolBar, CToolBar)

BEGIN_MESSAGE_MAP(CMainToolBar, CToolBar)
    ON_CBN_SELCHANGE(ID_ZOOM_RATIO, OnZoomRatioChange)
    ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

CMainToolBar::CMainToolBar() = default;
CMainToolBar::~CMainToolBar() = default;

// The factor carries no direction: entries 1 and 7 both give 8, and OnZoomRatioChange decides from
// the index whether that means 1/8 or 8 times.
int CMainToolBar::FactorOfEntry(int index)
{
    switch (index) {
    case 0:
    case 8:
        return 16;
    case 1:
    case 7:
        return 8;
    case 2:
    case 6:
        return 4;
    case 3:
    case 5:
        return 2;
    case ZOOM_ENTRY_FIT:
        return 0;
    default:
        return 1;
    }
}

int CMainToolBar::EntryOfLevel(int32_t level)
{
    for (int i = 0; i < int(std::size(ZOOM_LEVELS)); ++i)
        if (ZOOM_LEVELS[i] == level)
            return i;
    return -1;
}

BOOL CMainToolBar::CreateBar(CWnd *pParent, int, BOOL bExtended)
{
    m_bComboHidden = 0;
    DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_SIZE_DYNAMIC;
    if (bExtended)
        style |= CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_GRIPPER;
    if (!CreateEx(pParent, TBSTYLE_FLAT, style, CRect{}, AFX_IDW_TOOLBAR))
        return FALSE;
    SetSizes({23, 22}, {16, 15});
    if (!LoadBarBitmap() || !SetButtons(MAIN_TOOLBAR_SLOTS, SLOT_COUNT))
        return FALSE;
    // Created without WS_VISIBLE and outside the bar's corner; ShowZoomCombo below puts it in
    // place and shows it. The rectangle's height includes the dropped list.
    if (!m_zoomCombo.Create(WS_CHILD | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_AUTOHSCROLL | CBS_HASSTRINGS,
                            CRect{-ZOOM_BOX_WIDTH, -ZOOM_BOX_DROP, 0, 0}, this, ID_ZOOM_RATIO))
        return FALSE;
    // The style has no CBS_SORT, so the list index of an entry stays its table position.
    for (const char *entry : ZOOM_ENTRIES)
        if (m_zoomCombo.AddString(entry) < 0)
            return FALSE;
    m_zoomCombo.SetCurSel(ZOOM_ENTRY_ONE);
    return ShowZoomCombo();
}

BOOL CMainToolBar::LoadBarBitmap() { return LoadBitmap(IDR_MAIN_TOOLBAR); }

void CMainToolBar::PlaceZoomCombo()
{
    // A hidden box has no separator to lie on, since its slot is then an ordinary button.
    if (m_bComboHidden || !m_zoomCombo.IsWindow())
        return;
    CRect slot;
    GetItemRect(ZOOM_SLOT, &slot);
    const CRect now = AfxGetPlacement(&m_zoomCombo);
    // Moves only on a real change, because this runs at every command update; the box keeps its
    // own size.
    if (now.left != slot.left || now.top != slot.top)
        m_zoomCombo.MoveWindow({slot.left, slot.top, slot.left + now.Width(), slot.top + now.Height()});
}

BOOL CMainToolBar::ShowZoomCombo()
{
    // Cleared first, as PlaceZoomCombo returns at once while the flag is set.
    m_bComboHidden = 0;
    SetBarStyle(GetBarStyle() | CBRS_ALIGN_TOP);
    // For a separator the last argument is a width in pixels; for a button, as in HideZoomCombo,
    // it is an image index.
    SetButtonInfo(ZOOM_SLOT, ID_ZOOM_RATIO, TBBS_SEPARATOR, ZOOM_BOX_WIDTH);
    if (m_zoomCombo.IsWindow()) {
        PlaceZoomCombo();
        m_zoomCombo.ShowWindow(SW_SHOW);
    }
    return TRUE;
}

BOOL CMainToolBar::HideZoomCombo()
{
    m_bComboHidden = 1;
    SetButtonInfo(ZOOM_SLOT, ID_ZOOM_RATIO, TBBS_BUTTON, IMAGE_ZOOM_BUTTON);
    if (m_zoomCombo.IsWindow())
        m_zoomCombo.ShowWindow(SW_HIDE);
    return TRUE;
}

BOOL CMainToolBar::SetSuspendImage(BOOL bSuspended)
{
    SetButtonInfo(SUSPEND_SLOT, ID_SUSPEND_UPDATE, TBBS_BUTTON, bSuspended ? IMAGE_SUSPENDED : IMAGE_SUSPEND);
    return TRUE;
}

CSize CMainToolBar::CalcDynamicLayout(int nLength, DWORD dwMode)
{
    if (dwMode & LM_COMMIT) {
        if (dwMode & LM_VERTDOCK) {
            if (!m_bComboHidden)
                HideZoomCombo();
        } else if (m_bComboHidden) {
            ShowZoomCombo();
        }
        // The slot has its final form by now, so the size counts the right width, and the box can
        // follow the new button positions afterwards.
        CSize size = CToolBar::CalcDynamicLayout(nLength, dwMode);
        PlaceZoomCombo();
        return size;
    }
    // Measuring only: the layout asked for, then the box as it was.
    const bool switched = ((dwMode & LM_HORZ) && m_bComboHidden) || (!(dwMode & LM_HORZ) && !m_bComboHidden);
    if (!switched)
        return CToolBar::CalcDynamicLayout(nLength, dwMode);
    if (m_bComboHidden)
        ShowZoomCombo();
    else
        HideZoomCombo();
    CSize size = CToolBar::CalcDynamicLayout(nLength, dwMode);
    // The flag was flipped by the first switch, so the same test now undoes it: a visible box was
    // hidden for measuring and is shown again here.
    if (m_bComboHidden)
        ShowZoomCombo();
    else
        HideZoomCombo();
    return size;
}

void CMainToolBar::SyncZoomCombo(int32_t zoomLevel)
{
    const int entry = EntryOfLevel(zoomLevel);
    if (entry >= 0 && m_zoomCombo.IsWindow())
        m_zoomCombo.SetCurSel(entry);
}

void CMainToolBar::OnZoomRatioChange()
{
    if (m_pLink == nullptr)
        return;
    const int index = m_zoomCombo.GetCurSel();
    // Fit is handled first, since its index 9 would otherwise count as zooming in, and it is
    // passed on even without an active view.
    if (index == ZOOM_ENTRY_FIT) {
        m_pLink->FitZoomToWindow();
        return;
    }
    if (!m_pLink->HasActiveView())
        return;
    const int factor = FactorOfEntry(index);
    // Entry 7 gives ZoomInTo(8), 800%; entry 1 gives ZoomOutTo(8), 12.5%; entry 4 gives
    // ZoomOutTo(1), 100%.
    if (index > ZOOM_ENTRY_ONE)
        m_pLink->ZoomInTo(factor);
    else
        m_pLink->ZoomOutTo(factor);
}

void CMainToolBar::OnUpdateZoomRatio()
{
    if (m_pLink == nullptr || !m_pLink->HasMainWindow() || !m_zoomCombo.IsWindow())
        return;
    m_zoomCombo.EnableWindow(m_pLink->ActiveFrameVisible() ? TRUE : FALSE);
}

void CMainToolBar::OnUpdateCmdUI(CFrameWnd *pTarget, BOOL bDisableIfNoHndler)
{
    CToolBar::OnUpdateCmdUI(pTarget, bDisableIfNoHndler);
    // The box is no button the routing updates: it follows the frame
    // itself, and goes back over its slot after the bar was laid out.
    OnUpdateZoomRatio();
    PlaceZoomCombo();
}

void CMainToolBar::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    // A double click on the magnify button returns the view to 100%; the base class gets the click
    // in either case.
    if (m_pLink != nullptr && m_pLink->HasActiveView()) {
        CRect magnify;
        GetItemRect(CommandToIndex(ID_TOOL_MAGNIFY), &magnify);
        if (point.x >= magnify.left && point.x < magnify.right && point.y >= magnify.top && point.y < magnify.bottom)
            m_pLink->SetZoom(1);
    }
    CToolBar::OnLButtonDblClk(nFlags, point);
}
