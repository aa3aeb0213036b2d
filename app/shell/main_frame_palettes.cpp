// The main frame's palettes: Show/Hide Palettes over the Operation List
// and the Keyframes window, the Keyframes and Status Bar items, the
// editing windows shown and hidden with the frame, and the palettes and
// document windows enabled and disabled around long work.
#include "app/shell/main_frame.h"

#include "app/docview/child_frame.h"
#include "app/lens_editor/lens_editor.h"
#include "app/panels/colors/color_palette_dialog.h"
#include "app/panels/options/tool_options_panel.h"
#include "app/panels/palettes/brushes_palette.h"
#include "app/panels/palettes/op_list_palette.h"
#include "app/panels/palettes/options_holder.h"
#include "app/panels/palettes/tools_palette.h"
#include "app/res/resource_ids.h"
#include "app/shell/shell_library_sheet.h"
#include "app/shell/shell_palettes.h"
#include "resources/string_table.h"

namespace {

// The order of the tests matters: null is ruled out first, then the static IsLiveObject is asked
// about the pointer, and only then is the window itself called. Callers can therefore pass a
// palette that was never made and get false.
bool windowShown(CWnd *window)
{
    return window != nullptr && CWnd::IsLiveObject(window) && window->IsWindow() && window->IsWindowVisible();
}

COpListPalette *opListPalette()
{
    CShellPalettes *palettes = CShellPalettes::current();
    return palettes != nullptr ? palettes->OpListPalette() : nullptr;
}

constexpr int32_t SHOW_PALETTES_TEXT = 5323, HIDE_PALETTES_TEXT = 5324;

} // namespace

// The null that opListPalette gives when there is no current palettes object counts as not shown.
BOOL CMainFrame::OpListShown() const { return windowShown(opListPalette()) ? TRUE : FALSE; }

BOOL CMainFrame::KeyframesShown() const { return windowShown(m_pKeyframesWindow) ? TRUE : FALSE; }

// One command works both ways. With either window shown it notes which ones are and hides those;
// with neither shown it brings back the noted ones. If only the Operation List is up, the first
// call stores TRUE and FALSE and the next call shows the Operation List alone.
void CMainFrame::OnShowPalettes()
{
    // Both states are read before a command is sent, because SendMessage returns only after the
    // command has been handled and the windows may have changed by then.
    const BOOL opList = OpListShown(), keyframes = KeyframesShown();
    if (opList || keyframes) {
        m_bRememberOpList = opList;
        m_bRememberKeyframes = keyframes;
        if (opList)
            SendMessage(WM_COMMAND, CShellPalettes::ID_WINDOW_OPLIST);
        if (keyframes)
            SendMessage(WM_COMMAND, ID_WINDOW_KEYFRAMES);
        return;
    }
    // With both flags FALSE nothing is sent; OnUpdateShowPalettes disables the item in that same
    // case.
    if (m_bRememberOpList)
        SendMessage(WM_COMMAND, CShellPalettes::ID_WINDOW_OPLIST);
    if (m_bRememberKeyframes)
        SendMessage(WM_COMMAND, ID_WINDOW_KEYFRAMES);
}

void CMainFrame::OnUpdateShowPalettes(CCmdUI *pCmdUI)
{
    if (OpListShown() || KeyframesShown()) {
        pCmdUI->SetText(loadString(HIDE_PALETTES_TEXT));
        pCmdUI->Enable(TRUE);
        return;
    }
    pCmdUI->SetText(loadString(SHOW_PALETTES_TEXT));
    pCmdUI->Enable(m_bRememberOpList || m_bRememberKeyframes);
}

// The toggle follows the window's real visibility and not a stored flag, so it stays right after
// other code has shown or hidden the window.
void CMainFrame::OnKeyframes()
{
    if (m_pKeyframesWindow == nullptr || !CWnd::IsLiveObject(m_pKeyframesWindow))
        return;
    m_pKeyframesWindow->ShowWindow(KeyframesShown() ? SW_HIDE : SW_SHOW);
}

void CMainFrame::OnUpdateKeyframes(CCmdUI *pCmdUI)
{
    pCmdUI->Enable(m_bAnimationMode);
    pCmdUI->SetCheck(KeyframesShown() ? 1 : 0);
}

// The Locator panel is made by nobody yet: its command does nothing.
void CMainFrame::OnLocator() {}

void CMainFrame::OnStatusBar()
{
    ShowControlBar(&m_wndStatusBar, m_wndStatusBar.IsVisible() ? FALSE : TRUE, FALSE);
}

void CMainFrame::OnUpdateStatusBar(CCmdUI *pCmdUI)
{
    pCmdUI->Enable(TRUE);
    pCmdUI->SetCheck(m_wndStatusBar.IsVisible() ? 1 : 0);
}

// Hiding ignores the mode and leaves the active document window alone. Showing chooses by
// m_bAnimationMode: in animation mode the Keyframes window appears and the picture window hides,
// otherwise the reverse. The Operation List appears in both modes, but its list is enabled only
// outside animation mode.
void CMainFrame::ShowEditingWindows(BOOL bShow)
{
    CShellPalettes *palettes = CShellPalettes::current();
    const bool keyframes = m_pKeyframesWindow != nullptr && CWnd::IsLiveObject(m_pKeyframesWindow);
    if (!bShow) {
        if (palettes != nullptr)
            palettes->ShowOpList(this, FALSE);
        if (keyframes)
            m_pKeyframesWindow->ShowWindow(SW_HIDE);
        return;
    }
    if (palettes != nullptr)
        palettes->ShowOpList(this, TRUE);
    if (keyframes)
        m_pKeyframesWindow->ShowWindow(m_bAnimationMode ? SW_SHOW : SW_HIDE);
    // The cast gives null for no active child and for a child of another kind, so both are passed
    // over.
    if (auto *child = dynamic_cast<CChildFrame *>(MDIGetActive()); child != nullptr) {
        child->ShowWindow(m_bAnimationMode ? SW_HIDE : SW_SHOW);
        child->EnableCloseItem(m_bAnimationMode ? FALSE : TRUE);
    }
    if (COpListPalette *opList = opListPalette(); opList != nullptr && opList->IsWindow())
        opList->EnableList(m_bAnimationMode ? FALSE : TRUE);
}

// Entries may be null, since windowShown filters them. A palette that is hidden at the time of the
// call keeps the enabled state it had.
void CMainFrame::EnablePalettes(BOOL bEnable)
{
    std::vector<CWnd *> windows = {CToolsPalette::Get(FALSE), opListPalette(), CBrushesPalette::Get(FALSE),
                                   COptionsHolder::instance().Panel(), CColorPaletteDialog::ApplicationPanel()};
    for (CWnd *window : windows)
        if (windowShown(window))
            window->EnableWindow(bEnable);
}

// Frames are reached through their views, so a frame holding several views gets the same call more
// than once, which changes nothing further.
void CMainFrame::EnableDocumentWindows(BOOL bEnable)
{
    CWinApp *app = AfxGetApp();
    if (app == nullptr)
        return;
    for (const auto &docTemplate : app->DocManager().Templates())
        for (CDocument *doc : docTemplate->Documents())
            for (CView *view : doc->Views())
                if (CFrameWnd *frame = view->GetParentFrame(); frame != nullptr)
                    frame->EnableWindow(bEnable);
}

// ---- The library sheet.

void CMainFrame::OnLensLibrary()
{
    if (m_librarySheet != nullptr)
        m_librarySheet->ShowLensLibrary();
}

void CMainFrame::OnAnimationLibrary()
{
    if (m_librarySheet != nullptr)
        m_librarySheet->ShowAnimationLibrary();
}

void CMainFrame::OnUpdateLibraryPage(CCmdUI *pCmdUI)
{
    if (m_librarySheet == nullptr) {
        pCmdUI->Enable(TRUE);
        return;
    }
    // One handler serves both library items, so an id other than the lens library's is treated as
    // the animation library's.
    if (pCmdUI->m_nID == ID_WINDOW_LENS_LIBRARY)
        m_librarySheet->OnUpdateLensLibrary(pCmdUI);
    else
        m_librarySheet->OnUpdateAnimationLibrary(pCmdUI);
}

LRESULT CMainFrame::OnShowLensLibrary(WPARAM, LPARAM)
{
    OnLensLibrary();
    return 0;
}

LRESULT CMainFrame::OnShowAnimationLibrary(WPARAM, LPARAM)
{
    OnAnimationLibrary();
    return 0;
}

// ---- The animation preview.

void CMainFrame::OnAnimationPreview()
{
    if (!m_bAnimationMode || !m_playFastPreview)
        return;
    // The toolbar comes back only if it was visible before the preview, so one the user had hidden
    // stays hidden.
    const BOOL shown = m_wndToolBar.IsWindow() && m_wndToolBar.IsVisible();
    if (shown)
        ShowControlBar(&m_wndToolBar, FALSE, FALSE);
    m_playFastPreview();
    if (shown)
        ShowControlBar(&m_wndToolBar, TRUE, FALSE);
}

void CMainFrame::OnUpdateAnimationPreview(CCmdUI *pCmdUI) { pCmdUI->Enable(m_bAnimationMode); }
