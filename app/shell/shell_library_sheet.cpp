/*
 * Keeps one property sheet with the animation and lens library pages, made when a page is first
 * asked for and hidden or shown after that. Both menu commands go through EnsureSheet and
 * ShowPage, and the update handlers use IsPageShown to disable the item whose page is already in
 * front. The constructor installs m_host as the library pages' way to the frame and the destructor
 * puts the earlier host back. While a page is in size mode, TakeViewKey turns Return and Escape
 * from a picture view into calls on that page.
 */
#include "app/shell/shell_library_sheet.h"

#include "app/controls/arts_sheet.h"
#include "app/libraries/import_snapshot_dlg.h"
#include "app/libraries/lens_library_page.h"
#include "app/res/resource_ids.h"
#include "app/shell/main_frame.h"
#include "app/shell/shell_keyframes.h"
#include "app/shell/tessaly_app.h"
#include "foundation/error_slots.h"

namespace {

// Does not own the sheet: the constructor sets it and the destructor clears it, unless a later
// sheet has taken the place.
CShellLibrarySheet *runningLibrarySheet = nullptr;
constexpr UINT LIBRARY_RETURN_KEY = 0x0D, LIBRARY_ESCAPE_KEY = 0x1B;

} // namespace

// ---- SHELL_LIBRARY_FRAME_HOST

void SHELL_LIBRARY_FRAME_HOST::lockForLayout(BOOL lock)
{
    // The active child is passed over whether locking or unlocking, since its picture is the one
    // the layout works on.
    m_pFrame->EnablePalettes(!lock);
    CMDIChildWnd *active = m_pFrame->MDIGetActive();
    for (CMDIChildWnd *child : m_pFrame->MDIChildren())
        if (child != active)
            child->EnableWindow(!lock);
}

// The interface asks for this method, but the call changes nothing here.
void SHELL_LIBRARY_FRAME_HOST::enableZoomBar(BOOL) {}

// An imported animation is edited as one: the frame goes into animation
// mode, without which the Keyframes item the page asks for stays disabled
// and the import would end with nothing to edit its keyframes in.  The
// rows come from the picture as it now stands; a Keyframes window already
// up stays up (the item toggles).
void SHELL_LIBRARY_FRAME_HOST::openKeyframes()
{
    m_pFrame->SetAnimationMode(TRUE);
    if (CShellKeyframes *keyframes = CShellKeyframes::current(); keyframes != nullptr)
        keyframes->ReloadKeyframes(TRUE);
    // An error from the mode change or the reload stops the opening. Without an application to
    // show it, it is cleared, so that later code does not take it for its own.
    if (errorPending()) {
        if (CTessalyApp *app = TessalyApp(); app != nullptr)
            app->ShowPendingError();
        else
            clearError();
        return;
    }
    // Posted, not sent, so the command runs after the page's own handler has returned.
    if (!m_pFrame->KeyframesShown())
        m_pFrame->PostMessage(WM_COMMAND, ID_WINDOW_KEYFRAMES, 0);
}

// ---- CShellLibrarySheet

BEGIN_MESSAGE_MAP(CShellLibrarySheet, CCmdTarget)
    ON_COMMAND(ID_WINDOW_LENS_LIBRARY, OnLensLibrary)
    ON_UPDATE_COMMAND_UI(ID_WINDOW_LENS_LIBRARY, OnUpdateLensLibrary)
    ON_COMMAND(ID_WINDOW_ANIMATION_LIBRARY, OnAnimationLibrary)
    ON_UPDATE_COMMAND_UI(ID_WINDOW_ANIMATION_LIBRARY, OnUpdateAnimationLibrary)
END_MESSAGE_MAP()

CShellLibrarySheet::CShellLibrarySheet(CMainFrame *frame) : m_pFrame(frame), m_host(frame)
{
    m_pPreviousHost = LIBRARY_FRAME_HOST::install(&m_host);
    runningLibrarySheet = this;
}

CShellLibrarySheet::~CShellLibrarySheet()
{
    if (runningLibrarySheet == this)
        runningLibrarySheet = nullptr;
    // The window goes first, then the sheet, then the pages it was given as raw pointers. The
    // explicit resets matter: left to member order, m_host would be destroyed before the sheet and
    // pages while still installed as their host.
    if (m_sheet != nullptr && m_sheet->IsWindow())
        m_sheet->DestroyWindow();
    m_sheet.reset();
    m_lensPage.reset();
    m_animationPage.reset();
    LIBRARY_FRAME_HOST::install(m_pPreviousHost);
}

CShellLibrarySheet *CShellLibrarySheet::current() { return runningLibrarySheet; }

BOOL CShellLibrarySheet::EnsureSheet()
{
    if (m_sheet != nullptr && m_sheet->IsWindow())
        return TRUE;
    m_animationPage = std::make_unique<CImportSnapshotDlg>();
    m_lensPage = std::make_unique<CLensLibraryPage>();
    m_sheet = std::make_unique<CArtsSheet>();
    m_sheet->AddPage(m_animationPage.get());
    m_sheet->AddPage(m_lensPage.get());
    // A failed creation drops all three objects, so the accessors answer null and the next request
    // starts afresh.
    if (!m_sheet->Create(m_pFrame)) {
        m_sheet.reset();
        m_lensPage.reset();
        m_animationPage.reset();
        return FALSE;
    }
    // EnableAnimationPage does nothing while there is no page, so a review begun before this point
    // is taken into account here.
    if (CShellKeyframes *keyframes = CShellKeyframes::current();
        keyframes != nullptr && !keyframes->IsAtWorkingVersion())
        m_animationPage->EnablePage(FALSE);
    return TRUE;
}

void CShellLibrarySheet::EnableAnimationPage(BOOL enable)
{
    if (CShellLibrarySheet *sheet = current(); sheet != nullptr && sheet->m_animationPage != nullptr)
        sheet->m_animationPage->EnablePage(enable);
}

// Call only after EnsureSheet has answered TRUE, since m_sheet is used without a check.
void CShellLibrarySheet::ShowPage(CPropertyPage *page)
{
    if (!m_sheet->IsWindowVisible())
        m_sheet->ShowWindow(SW_SHOW);
    if (m_sheet->GetActivePage() != page)
        m_sheet->SetActivePage(page);
}

void CShellLibrarySheet::ShowLensLibrary()
{
    if (EnsureSheet())
        ShowPage(m_lensPage.get());
}

void CShellLibrarySheet::ShowAnimationLibrary()
{
    if (EnsureSheet())
        ShowPage(m_animationPage.get());
}

// A hidden sheet counts as not showing its page, which keeps the menu item enabled to bring it
// back. The null test matters before the pages exist, when the callers pass a null page.
BOOL CShellLibrarySheet::IsPageShown(const CPropertyPage *page) const
{
    return m_sheet != nullptr && m_sheet->IsWindow() && m_sheet->IsWindowVisible() && page != nullptr &&
           m_sheet->GetActivePage() == page;
}

void CShellLibrarySheet::OnUpdateLensLibrary(CCmdUI *pCmdUI) { pCmdUI->Enable(!IsPageShown(m_lensPage.get())); }

void CShellLibrarySheet::OnUpdateAnimationLibrary(CCmdUI *pCmdUI)
{
    pCmdUI->Enable(!IsPageShown(m_animationPage.get()));
}

// The sheet's active page while it lays its library out: Escape leaves the
// layout; Return places the library only while the sheet is hidden (in
// the shown sheet Return belongs to the sheet's own buttons).
BOOL CShellLibrarySheet::TakeViewKey(UINT key)
{
    if ((key != LIBRARY_RETURN_KEY && key != LIBRARY_ESCAPE_KEY) || m_sheet == nullptr || !m_sheet->IsWindow())
        return FALSE;
    const CPropertyPage *active = m_sheet->GetActivePage();
    const bool place = key == LIBRARY_RETURN_KEY && !m_sheet->IsWindowVisible();
    // In size mode the key is taken even when nothing is done: Return with the sheet visible
    // leaves place false, calls neither method and still answers TRUE, so the view does not act on
    // it.
    if (active == m_lensPage.get() && m_lensPage->IsInSizeMode()) {
        if (key == LIBRARY_ESCAPE_KEY)
            m_lensPage->OnSizePreview();
        else if (place)
            m_lensPage->OnApply();
        return TRUE;
    }
    if (active == m_animationPage.get() && m_animationPage->IsInSizeMode()) {
        if (key == LIBRARY_ESCAPE_KEY)
            m_animationPage->OnSizePreview();
        else if (place)
            m_animationPage->OnImport();
        return TRUE;
    }
    return FALSE;
}
