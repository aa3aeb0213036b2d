/*
 * Handles a child frame's creation, sizing, closing and ruler commands. WM_CLOSE destroys the
 * frame only while the process-wide switch s_bClosingAllowed is on; otherwise OnClose at most
 * hides it. Code that means to close therefore goes through CloseFrame, which holds the switch on
 * around a sent WM_CLOSE, and OnCancel does this before it brings back the other frames.
 */
#include "app/docview/child_frame.h"

#include "app/docview/docview_host.h"
#include "app/res/resource_ids.h"
#include "editor/session.h"

IMPLEMENT_DYNCREATE(CChildFrame, CMDIChildWnd)

BOOL CChildFrame::s_bClosingAllowed = FALSE;

BEGIN_MESSAGE_MAP(CChildFrame, CMDIChildWnd)
    ON_WM_CREATE()
    ON_WM_CLOSE()
    ON_COMMAND(IDCANCEL, OnCancel)
    ON_COMMAND(ID_VIEW_SHOW_RULER, OnShowRuler)
    ON_UPDATE_COMMAND_UI(ID_VIEW_SHOW_RULER, OnUpdateShowRuler)
    ON_MESSAGE(WM_SIZING_MESSAGE, OnSizingMessage)
END_MESSAGE_MAP()

int CChildFrame::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    // Docking has to be enabled and the bars created before DockControlBar can place them.
    EnableDocking(CBRS_ALIGN_ANY);
    if (m_rulers.Create(this) == -1)
        return -1;
    DockControlBar(&m_rulers.LeftBar(), AFX_IDW_DOCKBAR_LEFT);
    DockControlBar(&m_rulers.TopBar(), AFX_IDW_DOCKBAR_TOP);
    return 0;
}

void CChildFrame::LimitSizing(UINT side, CRect *rect)
{
    if (rect == nullptr)
        return;
    // Only the dragged edge moves: with left 100 and right 150, a WMSZ_LEFT drag puts left at 45.
    // A corner drag can meet both this test and the height test below.
    if (rect->right - rect->left <= 105) {
        if (side == WMSZ_LEFT || side == WMSZ_TOPLEFT || side == WMSZ_BOTTOMLEFT)
            rect->left = rect->right - 105;
        else if (side == WMSZ_RIGHT || side == WMSZ_TOPRIGHT || side == WMSZ_BOTTOMRIGHT)
            rect->right = rect->left + 105;
    }
    if (rect->bottom - rect->top <= 38) {
        if (side == WMSZ_TOP || side == WMSZ_TOPLEFT || side == WMSZ_TOPRIGHT)
            rect->top = rect->bottom - 38;
        else if (side == WMSZ_BOTTOM || side == WMSZ_BOTTOMLEFT || side == WMSZ_BOTTOMRIGHT)
            rect->bottom = rect->top + 38;
    }
}

LRESULT CChildFrame::OnSizingMessage(WPARAM side, LPARAM rect)
{
    LimitSizing(UINT(side), reinterpret_cast<CRect *>(rect));
    return TRUE;
}

void CChildFrame::OnClose()
{
    if (s_bClosingAllowed) {
        // Even with the switch on, the document can refuse, and the frame then stays open.
        CDocument *doc = GetActiveDocument();
        if (doc != nullptr && !doc->CanCloseFrame(this))
            return;
        DestroyWindow();
        return;
    }
    DOCVIEW_HOST &host = docviewHost();
    if (host.IsAnimationMode()) {
        host.ReturnToWorkingVersion();
        ShowWindow(SW_HIDE);
        host.EnableOpList(FALSE);
    }
}

void CChildFrame::CloseFrame()
{
    // SendMessage returns after OnClose has run, so the switch covers the whole close. The earlier
    // value is put back, not FALSE, so a nested call leaves it on for the outer one.
    const BOOL was = s_bClosingAllowed;
    s_bClosingAllowed = TRUE;
    SendMessage(WM_CLOSE);
    s_bClosingAllowed = was;
}

void CChildFrame::OnCancel()
{
    // The frame may be destroyed by this call, so the lines after it use the host and the session
    // but no member.
    CloseFrame();
    DOCVIEW_HOST &host = docviewHost();
    host.EnableDocumentFrames(TRUE, nullptr);
    host.ActivateRememberedPicture();
    if (SESSION *session = SESSION::current(); session != nullptr)
        session->broadcastChange(CHANGE_PICTURE);
}

void CChildFrame::OnShowRuler()
{
    m_rulers.Show(!m_rulers.LeftBar().IsVisible());
}

void CChildFrame::OnUpdateShowRuler(CCmdUI *pCmdUI) { pCmdUI->SetCheck(m_rulers.LeftBar().IsVisible() ? 1 : 0); }

void CChildFrame::ToggleFullScreen()
{
    if (!m_bFullScreen) {
        m_savedStyle = GetStyle();
        ModifyStyle(WS_CAPTION | WS_VSCROLL | WS_HSCROLL, 0);
        m_bFullScreen = TRUE;
    } else {
        ModifyStyle(0, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
        m_bFullScreen = FALSE;
    }
}
