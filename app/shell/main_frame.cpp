/*
 * Runs the application's main window: it routes commands, opens files handed over from outside,
 * switches full screen, and saves settings on closing. Commands go first to the command window or
 * the active child, then to the frame's own map, and last to the system range. Create builds the
 * bars and restores the source pictures into the session; OnClose and the destructor write them
 * back. Kept pointers to documents, children and palette windows may be stale, so they are checked
 * against live objects before they are followed.
 */
#include "app/shell/main_frame.h"

#include "app/shell/documents_menu.h"
#include "app/shell/shell_menu_bitmaps.h"
#include "app/shell/shell_keyframes.h"
#include "app/shell/shell_library_sheet.h"
#include "app/shell/shell_palettes.h"

#include "app/afx/afx_ole.h"
#include "app/afx/afx_script.h"
#include "app/docview/child_frame.h"
#include "app/docview/tessaly_doc.h"
#include "app/docview/tessaly_view.h"
#include "app/lens_editor/lens_editor.h"
#include "app/panels/palettes/op_list_palette.h"
#include "app/panels/textures/texture_library_manager.h"
#include "app/res/resource_ids.h"
#include "app/res/window_styles.h"
#include "app/shell/tessaly_app.h"
#include "editor/session.h"
#include "editor/source_pictures.h"
#include "effects/ty_utilities.h"
#include "foundation/error_slots.h"
#include "platform/message_host.h"
#include "resources/string_table.h"

#include <algorithm>
#include <iterator>

namespace {

// The information icon (0x40) combined with task modality (0x2000).
constexpr int32_t MB_ICONINFORMATION_TASKMODAL = 0x2040;
constexpr int32_t NO_FULL_SCREEN_IN_MASK_EDITING = 4233;

} // namespace

IMPLEMENT_DYNAMIC(CMainFrame, CMDIFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CMDIFrameWnd)
    ON_MESSAGE(WM_CLOSE, OnCloseMessage)
    ON_MESSAGE(WM_DRAIN_HANDOFF, OnDrainHandOff)
    ON_MESSAGE(WM_DROPFILES, OnDropFiles)
    ON_MESSAGE(WM_FORGET_CLOSED_DOCUMENTS, OnForgetClosedDocuments)
    ON_COMMAND(ID_ENGINE_RETURN_TO_GALLERY, OnReturnToGallery)
    ON_COMMAND(ID_ENGINE_FULL_SCREEN, ToggleFullScreen)
    ON_UPDATE_COMMAND_UI(ID_ENGINE_FULL_SCREEN, OnUpdateFullScreen)
    ON_COMMAND(ID_WINDOW_SHOW_PALETTES, OnShowPalettes)
    ON_UPDATE_COMMAND_UI(ID_WINDOW_SHOW_PALETTES, OnUpdateShowPalettes)
    ON_COMMAND(ID_WINDOW_KEYFRAMES, OnKeyframes)
    ON_UPDATE_COMMAND_UI(ID_WINDOW_KEYFRAMES, OnUpdateKeyframes)
    ON_COMMAND(ID_WINDOW_LOCATOR, OnLocator)
    ON_COMMAND(ID_ENGINE_STATUS_BAR, OnStatusBar)
    ON_COMMAND(ID_WINDOW_LENS_LIBRARY, OnLensLibrary)
    ON_COMMAND(ID_WINDOW_ANIMATION_LIBRARY, OnAnimationLibrary)
    ON_UPDATE_COMMAND_UI(ID_WINDOW_LENS_LIBRARY, OnUpdateLibraryPage)
    ON_UPDATE_COMMAND_UI(ID_WINDOW_ANIMATION_LIBRARY, OnUpdateLibraryPage)
    ON_MESSAGE(WM_SHOW_LENS_LIBRARY, OnShowLensLibrary)
    ON_MESSAGE(WM_SHOW_ANIMATION_LIBRARY, OnShowAnimationLibrary)
    ON_COMMAND_RANGE(CDocumentsMenu::ID_FIRST, CDocumentsMenu::ID_LAST, OnDocuments)
    ON_UPDATE_COMMAND_UI_RANGE(CDocumentsMenu::ID_FIRST, CDocumentsMenu::ID_LAST, OnUpdateDocuments)
    ON_NOTIFY(TVN_SELCHANGED, COpListPalette::IDC_TREE, OnOpListSelChanged)
    ON_NOTIFY(TVN_ENDLABELEDIT, COpListPalette::IDC_TREE, OnOpListEndLabelEdit)
    ON_MESSAGE(WM_OPLIST_COMMAND, OnOpListButton)
    ON_MESSAGE(WM_INITMENUPOPUP, OnInitMenuPopup)
    ON_MESSAGE(WM_OPLIST_DROP, OnOpListDrop)
    ON_MESSAGE(WM_OPLIST_BAND_START, OnOpListBandStart)
    ON_MESSAGE(WM_OPLIST_CURTAIN, OnOpListCurtain)
    ON_COMMAND(ID_OPLIST_NEW_LAYER, OnNewLayer)
    ON_UPDATE_COMMAND_UI(ID_OPLIST_NEW_LAYER, OnAlwaysEnabled)
    ON_COMMAND(ID_OPLIST_DELETE_LAYER, OnDeleteLayer)
    ON_UPDATE_COMMAND_UI(ID_OPLIST_DELETE_LAYER, OnUpdateDeleteLayer)
    ON_COMMAND_RANGE(ID_OPLIST_SUSPEND, ID_OPLIST_RESUME, OnDisplayMode)
    ON_COMMAND_RANGE(ID_OPLIST_REAL_MODE, ID_OPLIST_FAST_MODE, OnDisplayMode)
    ON_UPDATE_COMMAND_UI_RANGE(ID_OPLIST_SUSPEND, ID_OPLIST_RESUME, OnUpdateDisplayMode)
    ON_UPDATE_COMMAND_UI_RANGE(ID_OPLIST_REAL_MODE, ID_OPLIST_FAST_MODE, OnUpdateDisplayMode)
    ON_COMMAND(ID_OPLIST_SKIP, OnSkipSelection)
    ON_COMMAND(ID_OPLIST_UNSKIP, OnUnskipSelection)
    ON_COMMAND(ID_OPLIST_SHOW_ALL, OnShowAll)
    ON_COMMAND(ID_OPLIST_HIDE_ALL, OnHideAll)
    ON_UPDATE_COMMAND_UI(ID_OPLIST_SKIP, OnAlwaysEnabled)
    ON_UPDATE_COMMAND_UI(ID_OPLIST_UNSKIP, OnAlwaysEnabled)
    ON_UPDATE_COMMAND_UI(ID_OPLIST_SHOW_ALL, OnAlwaysEnabled)
    ON_COMMAND_RANGE(ID_OPLIST_NOT_EXPORTABLE, ID_OPLIST_EXPORTABLE, OnExportable)
    ON_UPDATE_COMMAND_UI_RANGE(ID_OPLIST_NOT_EXPORTABLE, ID_OPLIST_EXPORTABLE, OnAlwaysEnabled)
    ON_COMMAND(ID_OPLIST_APPEND, OnAppendLibrary)
    ON_COMMAND_RANGE(ID_OPLIST_FIRST_LAYER, ID_OPLIST_LAST_LAYER, OnChooseLayer)
    ON_COMMAND_RANGE(ID_TOOL_FIRST, ID_TOOL_LAST, OnToolButton)
    ON_UPDATE_COMMAND_UI_RANGE(ID_TOOL_FIRST, ID_TOOL_LAST, OnUpdateToolButton)
    ON_COMMAND(ID_SUSPEND_UPDATE, OnSuspendUpdate)
    ON_COMMAND(ID_SAVE_LIBRARY_ENTRY, OnSaveLibraryEntry)
    ON_COMMAND(ID_ANIMATION_PREVIEW, OnAnimationPreview)
    ON_UPDATE_COMMAND_UI(ID_ANIMATION_PREVIEW, OnUpdateAnimationPreview)
    ON_UPDATE_COMMAND_UI(ID_SAVE_LIBRARY_ENTRY, OnAlwaysEnabled)
    ON_UPDATE_COMMAND_UI(ID_SUSPEND_UPDATE, OnUpdateSuspendUpdate)
    ON_UPDATE_COMMAND_UI(ID_ENGINE_STATUS_BAR, OnUpdateStatusBar)
END_MESSAGE_MAP()

CMainFrame::CMainFrame() : m_documents(std::make_unique<CDocumentsMenu>()) {}

// The library sheet was built with this frame as its parent, so it is destroyed here, while the
// frame's members still exist. The settings are written again for a frame that is destroyed
// without passing through the full path of OnClose.
CMainFrame::~CMainFrame()
{
    m_librarySheet.reset();
    WriteSourceSettings();
}

// The window and its menu must exist before bitmaps, title and bars can be attached to them. A
// failure in the bars or in restoring the source pictures makes the whole creation fail.
BOOL CMainFrame::Create(UINT nIDResource)
{
    if (!LoadFrame(nIDResource))
        return FALSE;
    GiveMenuItemBitmaps(this);
    SetWindowText(loadString(57346));
    // The Texture page lives only for its manager's start-up work: the
    // session gets a current texture library and texture.
    CTexturePage::RunAtStartUp();
    m_librarySheet = std::make_unique<CShellLibrarySheet>(this);
    return CreateBars() && ReadSourceSettings();
}

// ---- Source images.

namespace {

constexpr const char *SOURCE_SECTION = "General";

// Builds the profile key of one slot: "SourceImage" and 2 give "SourceImage2".
std::string numbered(const char *name, int i) { return name + std::to_string(i); }

SRC_PICTURE_ARRAY *sourceSlots()
{
    SESSION *session = SESSION::current();
    return session != nullptr ? session->viewSourcePictures() : nullptr;
}

} // namespace

// A missing application or session means there is nothing to restore and counts as success. FALSE
// comes only from a library error while a slot is being filled, and it makes Create fail.
BOOL CMainFrame::ReadSourceSettings()
{
    CWinApp *app = AfxGetApp();
    if (app == nullptr)
        return TRUE;
    for (int i = 0; i < RECENT_SOURCE_COUNT; ++i) {
        std::string name = app->GetProfileString(SOURCE_SECTION, numbered("RecentSrcImage", i).c_str(), "");
        // The recent names are taken as an unbroken run from 0, so the first empty one ends the
        // list.
        if (name.empty())
            break;
        m_recentSrcImages[i] = name;
    }
    SRC_PICTURE_ARRAY *slots = sourceSlots();
    if (slots == nullptr)
        return TRUE;
    for (int i = 0; i < SRC_PICTURE_ARRAY::SLOT_COUNT; ++i) {
        std::string name = app->GetProfileString(SOURCE_SECTION, numbered("SourceImage", i).c_str(), "");
        // An empty stored name goes in as null, mirroring WriteSourceSettings, which stores a null
        // name as an empty string.
        slots->setSrcPictureAt(i, name.empty() ? nullptr : name.c_str(), nullptr);
        // The check flag is set only if the picture went in without an error, so the first error
        // is the one reported.
        if (!errorPending())
            slots->setSrcCheckFlag(
                i, int16_t(app->GetProfileInt(SOURCE_SECTION, numbered("SrcUpdateMethod", i).c_str(), -1)));
        // The error is dealt with before returning. With no application object to show it, it is
        // cleared, or later errorPending tests would take it for their own.
        if (errorPending()) {
            if (CTessalyApp *engine = TessalyApp(); engine != nullptr)
                engine->ShowPendingError();
            else
                clearError();
            return FALSE;
        }
    }
    return TRUE;
}

// Can run twice, from OnClose and from the destructor. When the session is already gone the second
// run skips the slots, so the values stored by the first stay as they are.
void CMainFrame::WriteSourceSettings()
{
    CWinApp *app = AfxGetApp();
    if (app == nullptr)
        return;
    if (SRC_PICTURE_ARRAY *slots = sourceSlots(); slots != nullptr) {
        for (int i = 0; i < SRC_PICTURE_ARRAY::SLOT_COUNT; ++i) {
            const char *name = nullptr;
            slots->viewSrcPictureAt(i, &name, nullptr);
            app->WriteProfileString(SOURCE_SECTION, numbered("SourceImage", i).c_str(), name != nullptr ? name : "");
            app->WriteProfileInt(SOURCE_SECTION, numbered("SrcUpdateMethod", i).c_str(), slots->viewSrcCheckFlag(i));
        }
        // An error raised while reading the slots is dropped; it must not stay pending for code
        // that runs later.
        clearError();
    }
    // Empty places are written too, so that a name stored earlier cannot reappear behind a shorter
    // list.
    for (int i = 0; i < RECENT_SOURCE_COUNT; ++i)
        app->WriteProfileString(SOURCE_SECTION, numbered("RecentSrcImage", i).c_str(), m_recentSrcImages[i].c_str());
}

BOOL CMainFrame::CreateBars()
{
    if (!m_wndToolBar.CreateBar(this, 1, TRUE))
        return FALSE;
    m_wndToolBar.SetLink(this);
    static const UINT indicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
    if (!m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, ID_ENGINE_STATUS_BAR) ||
        !m_wndStatusBar.SetIndicators(indicators, int(std::size(indicators))))
        return FALSE;
    // Both the bar and the frame have to allow docking before the bar can be docked.
    m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
    EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(&m_wndToolBar);
    return TRUE;
}

// ---- The toolbar's zoom box.

void CMainFrame::SyncZoomCombo(int32_t zoomLevel)
{
    // A zoom change that arrives while the toolbar has no window is dropped.
    if (m_wndToolBar.IsWindow())
        m_wndToolBar.SyncZoomCombo(zoomLevel);
}

// Gives null when there is no active child, when the child has no view, and when its view is not a
// picture view. The zoom methods rely on this and then do nothing.
CTessalyView *CMainFrame::ActivePictureView() const
{
    CMDIChildWnd *child = MDIGetActive();
    return child != nullptr ? dynamic_cast<CTessalyView *>(child->GetActiveView()) : nullptr;
}

bool CMainFrame::HasMainWindow()
{
    CWinApp *app = AfxGetApp();
    return app != nullptr && app->m_pMainWnd != nullptr;
}

bool CMainFrame::ActiveFrameVisible()
{
    CMDIChildWnd *child = MDIGetActive();
    return child != nullptr && child->IsWindowVisible();
}

bool CMainFrame::HasActiveView() { return ActivePictureView() != nullptr; }

void CMainFrame::ZoomInTo(int factor)
{
    if (CTessalyView *view = ActivePictureView(); view != nullptr)
        view->ZoomInTo(factor);
}

void CMainFrame::ZoomOutTo(int factor)
{
    if (CTessalyView *view = ActivePictureView(); view != nullptr)
        view->ZoomOutTo(factor);
}

void CMainFrame::SetZoom(int factor)
{
    if (CTessalyView *view = ActivePictureView(); view != nullptr)
        view->SetZoom(factor);
}

void CMainFrame::FitZoomToWindow()
{
    // Fit acts on the current editor's picture, whichever window is active.
    SESSION *session = SESSION::current();
    BRED *bred = nullptr;
    if (session != nullptr)
        session->viewCurrentBred(&bred);
    if (bred == nullptr)
        return;
    CWinApp *app = AfxGetApp();
    if (app == nullptr)
        return;
    // The picture editor does not lead to its window, so the document is found by comparing
    // m_pBred. The search ends at the first match, even if that document's first view is not a
    // picture view.
    for (const auto &docTemplate : app->DocManager().Templates())
        for (CDocument *doc : docTemplate->Documents())
            if (auto *picture = dynamic_cast<CTessalyDoc *>(doc); picture != nullptr && picture->m_pBred == bred) {
                if (auto *view = dynamic_cast<CTessalyView *>(picture->GetFirstView()); view != nullptr)
                    view->FitZoomToWindow();
                return;
            }
}

// ---- The hand-off list.

void CMainFrame::AddHandOffWords(const std::vector<std::string> &words)
{
    // Only queues the words; nothing is opened until DrainHandOffList runs.
    m_handOff.insert(m_handOff.end(), words.begin(), words.end());
}

void CMainFrame::DrainHandOffList()
{
    // A box shown for one word runs a loop in which the next drain may be
    // asked for; the outer drain goes on with the rest.
    if (m_draining)
        return;
    m_draining = true;
    CTessalyApp *app = TessalyApp();
    while (!m_handOff.empty()) {
        // The word is copied and removed before it is acted on, because a nested message loop may
        // add more words meanwhile. The loop tests the list anew each time and so takes those as
        // well.
        std::string word = m_handOff.front();
        m_handOff.pop_front();
        if (word == PRESENTATION_REQUEST_WORD) {
            if (app != nullptr) {
                app->m_presentation = 1;
                app->OnFileNew();
            }
            continue;
        }
        // A format index below 1 means the extension is not recognized. The box shows the word
        // itself as its text, and the list goes on with the next word.
        if (TY_UTILITIES().formatIndexOfExtension(word.c_str()) < 1) {
            if (MESSAGE_HOST *host = currentMessageHost(); host != nullptr)
                host->showMessageBox(word.c_str(), "File can't be read", MB_ICONINFORMATION_TASKMODAL);
            continue;
        }
        if (app != nullptr) {
            // Both flags go up before the document is opened, so that they are already set while
            // the opening runs.
            app->m_openedByUser = 1;
            CTessalyDoc::s_openedByUser = 1;
            app->OpenAndPlaceDocument(word.c_str(), FALSE);
        }
    }
    m_draining = false;
}

LRESULT CMainFrame::OnDrainHandOff(WPARAM, LPARAM)
{
    DrainHandOffList();
    return 0;
}

// Works in two passes: all names are copied while the drop handle is valid, and the files are
// opened only after DragFinish has released it.
LRESULT CMainFrame::OnDropFiles(WPARAM wParam, LPARAM)
{
    HDROP drop = reinterpret_cast<HDROP>(wParam);
    std::vector<std::string> names;
    for (UINT i = 0; i < DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0); ++i) {
        // With no buffer DragQueryFile returns the length without the terminator. For a path of 8
        // characters the string gets 8 and the next call is told 9, so the terminator falls on the
        // string's own closing null.
        std::string name(DragQueryFile(drop, i, nullptr, 0), '\0');
        DragQueryFile(drop, i, name.data(), UINT(name.size() + 1));
        names.push_back(name);
    }
    DragFinish(drop);
    SetFocus();
    CTessalyApp *app = TessalyApp();
    if (app == nullptr)
        return 0;
    for (const std::string &name : names) {
        app->m_openedByUser = 1;
        CTessalyDoc::s_openedByUser = 1;
        app->OpenDocumentFile(name.c_str());
    }
    return 0;
}

void CMainFrame::ActivateFromOutside()
{
    ShowWindow(SW_SHOW);
    SetFocus();
}

BOOL CMainFrame::OnIdleHook(int32_t) { return FALSE; }

// ---- Routing.

void CMainFrame::SetCommandWindow(CWnd *pWnd)
{
    m_pCommandWindow = pWnd;
    // A different command window means different handlers answer for the menu items, so their
    // states are worked out again.
    UpdateMenuItems(m_nIDResource);
}

BOOL CMainFrame::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // While a command window is set it takes the place of the active child, which is then not
    // asked at all.
    CWnd *first = m_pCommandWindow;
    if (first == nullptr)
        first = MDIGetActive();
    if (first != nullptr && first->SendMessage(WM_COMMAND, wParam, lParam) != 0)
        return TRUE;
    // Reached only by commands the first window did not take, so commands handled there are not
    // recorded.
    m_lastCommandId = LOWORD(wParam);
    // A command of the frame's own routing that has become disabled (its
    // key pressed while the menu shows the item greyed) is not carried out,
    // as a window's own command is not.
    if (lParam == 0) {
        // A zero lParam marks a command from a menu or a key rather than from a control. Control
        // notifications skip this test.
        CCmdUI state;
        state.m_nID = LOWORD(wParam);
        // A command without an update handler makes this call return FALSE and is therefore not
        // blocked. Naming CFrameWnd bypasses this class's OnCmdMsg, so the command window is not
        // asked a second time.
        if (CFrameWnd::OnCmdMsg(state.m_nID, CN_UPDATE_COMMAND_UI, &state, nullptr) && !state.enabled)
            return TRUE;
    }
    if (CFrameWnd::OnCmdMsg(LOWORD(wParam), CN_COMMAND, nullptr, nullptr))
        return TRUE;
    // Identifiers from 0xF000 up are Windows system commands: 0xF060 & 0xF000 gives 0xF000. They
    // are reported as handled once DefWindowProc has counted them.
    if (lParam == 0 && (LOWORD(wParam) & 0xF000) == 0xF000) {
        DefWindowProc(WM_COMMAND, wParam, lParam);
        return TRUE;
    }
    return FALSE;
}

// With a command window set, routing continues at CFrameWnd instead of CMDIFrameWnd, because the
// MDI step would bring the active child back in.
BOOL CMainFrame::OnCmdMsg(UINT nID, int nCode, void *pExtra, AFX_CMDHANDLERINFO *pHandlerInfo)
{
    if (m_pCommandWindow != nullptr) {
        if (m_pCommandWindow->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
        return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }
    return CMDIFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// System-range commands are counted and end here. Other messages are offered to the palettes and
// then to the keyframes; whichever returns true has put its result in answer, and the base class
// sees only what both declined.
LRESULT CMainFrame::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND && (LOWORD(wParam) & 0xF000) == 0xF000) {
        ++m_systemCommandsHandled;
        return 0;
    }
    if (LRESULT answer = 0; ShellPaletteMessage(this, message, wParam, lParam, &answer))
        return answer;
    if (LRESULT answer = 0; ShellKeyframeMessage(this, message, wParam, lParam, &answer))
        return answer;
    return CMDIFrameWnd::DefWindowProc(message, wParam, lParam);
}

// ---- Documents.

CDocument *CMainFrame::ActiveDocument() const
{
    CMDIChildWnd *child = MDIGetActive();
    return child != nullptr ? child->GetActiveDocument() : nullptr;
}

// Closed documents are removed here, on reading, and not at the moment they close. Between calls
// the list can hold dead pointers, so it should be read through this method; the test compares
// addresses and does not follow them.
const std::deque<CDocument *> &CMainFrame::RecentDocuments()
{
    // A document that closed is no longer any template's.
    std::erase_if(m_recentDocuments, [](CDocument *doc) {
        CWinApp *app = AfxGetApp();
        if (app == nullptr)
            return true;
        for (const auto &docTemplate : app->DocManager().Templates())
            if (std::find(docTemplate->Documents().begin(), docTemplate->Documents().end(), doc) !=
                docTemplate->Documents().end())
                return false;
        return true;
    });
    return m_recentDocuments;
}

void CMainFrame::AddRecentDocument(CDocument *pDoc, BOOL bOpen)
{
    // Erasing first makes this a move without duplicates: adding C to A, B, C gives C, A, B. The
    // menu's own list differs, since there a document already listed stays where it is.
    std::erase(m_recentDocuments, pDoc);
    m_recentDocuments.push_front(pDoc);
    m_documents->AddRecentDocument(pDoc, bOpen);
}

void CMainFrame::NoteDocumentActivated(CDocument *pDoc)
{
    if (pDoc == nullptr)
        return;
    m_documents->NoteDocumentActivated(pDoc);
    // Activation only reorders a list that AddRecentDocument has started; an empty one stays
    // empty.
    if (m_recentDocuments.empty())
        return;
    std::erase(m_recentDocuments, pDoc);
    m_recentDocuments.push_front(pDoc);
}

// ---- Full screen.

void CMainFrame::ToggleFullScreen()
{
    // Leaving, the window that went full screen comes back, even when
    // another has become active since.
    CMDIChildWnd *active = MDIGetActive();
    if (m_bFullScreen) {
        // The remembered child may have been closed since, so its pointer is looked up among the
        // present children before it is used. If it is gone, the active child serves instead.
        const std::vector<CMDIChildWnd *> children = MDIChildren();
        if (std::find(children.begin(), children.end(), m_pFullScreenChild) != children.end())
            active = m_pFullScreenChild;
    }
    auto *child = dynamic_cast<CChildFrame *>(active);
    // The checks that can refuse come before anything is changed, so a refused toggle leaves the
    // frame, the bars and the flags as they were.
    if (child == nullptr || !child->IsWindow() || child->GetActiveView() == nullptr)
        return;
    if (auto *view = dynamic_cast<CTessalyView *>(child->GetActiveView()); view != nullptr && view->m_bMaskWindow) {
        if (MESSAGE_HOST *host = currentMessageHost(); host != nullptr)
            host->showMessageDialog(loadString(NO_FULL_SCREEN_IN_MASK_EDITING));
        return;
    }
    m_pFullScreenChild = child;
    // The frame stays hidden until the end, so the steps between, with bars, menu and styles half
    // changed, are not seen.
    ShowWindow(SW_HIDE);
    if (!m_bFullScreen) {
        // Both states must be read before the SW_MAXIMIZE calls below overwrite them; leaving full
        // screen depends on them.
        m_childWasMaximized = child->IsZoomed() != FALSE;
        m_frameWasMaximized = IsZoomed() != FALSE;
        for (CControlBar *bar : {static_cast<CControlBar *>(&m_wndStatusBar), static_cast<CControlBar *>(&m_wndToolBar)})
            if (bar->IsVisible())
                ShowControlBar(bar, FALSE, FALSE);
        ModifyStyle(WS_CAPTION | WS_VSCROLL | WS_HSCROLL, 0);
        ShowMenuBar(FALSE);
        // In both directions the flag changes before the child's ToggleFullScreen, so code reached
        // from there sees the new state.
        m_bFullScreen = TRUE;
        child->ToggleFullScreen();
        if (!m_frameWasMaximized)
            ShowWindow(SW_MAXIMIZE);
        if (!m_childWasMaximized)
            child->ShowWindow(SW_MAXIMIZE);
    } else {
        for (CControlBar *bar : {static_cast<CControlBar *>(&m_wndStatusBar), static_cast<CControlBar *>(&m_wndToolBar)})
            if (!bar->IsVisible())
                ShowControlBar(bar, TRUE, FALSE);
        ShowMenuBar(TRUE);
        ModifyStyle(0, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
        m_bFullScreen = FALSE;
        child->ToggleFullScreen();
        // Each window returns to its own earlier state. If the frame was maximized and the child
        // was not, the child gets SW_RESTORE and the frame SW_MAXIMIZE.
        child->ShowWindow(m_childWasMaximized ? SW_MAXIMIZE : SW_RESTORE);
        ShowWindow(m_frameWasMaximized ? SW_MAXIMIZE : SW_RESTORE);
    }
    ShowWindow(SW_SHOW);
    Invalidate();
}

// Follows the session's current picture, not the active window, so it can be enabled where
// ToggleFullScreen then declines.
void CMainFrame::OnUpdateFullScreen(CCmdUI *pCmdUI)
{
    PICTURE *picture = nullptr;
    if (SESSION *session = SESSION::current(); session != nullptr)
        session->viewCurrentPicture(&picture);
    pCmdUI->Enable(picture != nullptr);
}

// Leaves full screen and, if another window is to come forward, gives it the placement the
// full-screen child had before. Does nothing outside full screen.
void CMainFrame::RestoreFromFullScreen(CWnd *pOther)
{
    if (!m_bFullScreen)
        return;
    // Remembered before the toggle, which may point m_pFullScreenChild at the active child when
    // the old one is gone.
    CWnd *wasFull = m_pFullScreenChild;
    const bool wasMaximized = m_childWasMaximized;
    ToggleFullScreen();
    if (pOther != nullptr && pOther != wasFull) {
        pOther->ShowWindow(SW_RESTORE);
        if (wasMaximized)
            pOther->ShowWindow(SW_MAXIMIZE);
        pOther->Invalidate();
    }
}

// ---- Closing and placement.

void CMainFrame::RecordPaletteVisibility()
{
    CTessalyApp *app = TessalyApp();
    if (app == nullptr)
        return;
    const auto shown = [](CWnd *window) {
        // IsLiveObject must be asked before the window itself, because the stored pointer can
        // belong to a palette already destroyed.
        return window != nullptr && CWnd::IsLiveObject(window) && window->IsWindowVisible();
    };
    // Only the two bits worked out here are cleared; the bits of other palettes pass through
    // unchanged.
    int32_t bits = app->m_palettes & ~(PALETTE_OP_LIST | PALETTE_KEYFRAMES);
    if (shown(m_pOpListWindow) || OpListShown())
        bits |= PALETTE_OP_LIST;
    if (shown(m_pKeyframesWindow))
        bits |= PALETTE_KEYFRAMES;
    app->m_palettes = bits;
}

void CMainFrame::SaveWindowPlacement()
{
    CWinApp *app = AfxGetApp();
    if (app == nullptr)
        return;
    CRect rect;
    GetWindowRect(&rect);
    const char *apps = "Apps";
    // The names and values follow the Windows WINDOWPLACEMENT structure. Its length of 44 is three
    // 4-byte fields (12), two points (16) and a rectangle (16); the -1 positions mean that none is
    // set.
    const std::pair<const char *, int32_t> values[] = {
        {"WPLength", 44},
        {"WPFlags", 0},
        {"WPShowCmd", IsWindowVisible() ? SW_SHOWNORMAL_PLACEMENT : int32_t(SW_HIDE)},
        {"WPptMinPositionX", -1},
        {"WPptMinPositionY", -1},
        {"WPptMaxPositionX", -1},
        {"WPptMaxPositionY", -1},
        {"WPrcNormalPositionT", rect.top},
        {"WPrcNormalPositionB", rect.bottom},
        {"WPrcNormalPositionL", rect.left},
        {"WPrcNormalPositionR", rect.right},
    };
    for (const auto &[name, value] : values)
        app->WriteProfileInt(apps, name, value);
}

LRESULT CMainFrame::OnCloseMessage(WPARAM, LPARAM)
{
    OnClose();
    return 0;
}

// With a document active, closing only hides the editor and raises the end of editing; the frame
// lives on unless the application is set to end when hidden. With none, placement, palettes and
// source pictures are saved and the window really closes.
void CMainFrame::OnClose()
{
    CTessalyApp *app = TessalyApp();
    if (ActiveDocument() != nullptr) {
        // Must come before the hiding, because the stored show command is taken from the frame's
        // visibility at this moment.
        SaveWindowPlacement();
        if (app != nullptr)
            app->ShowMainWindow(FALSE);
        else
            ShowWindow(SW_HIDE);
        ++m_endOfEditingRaised;
        AfxScriptLog("end of editing");
        // Nobody waits for an editor started on its own to come back.
        if (app != nullptr && app->m_endsWhenHidden)
            CMDIFrameWnd::DefWindowProc(WM_CLOSE, 0, 0);
        return;
    }
    SaveWindowPlacement();
    // The palette windows are examined while they still exist, and the resulting bits are what is
    // written next.
    RecordPaletteVisibility();
    if (app != nullptr)
        app->WriteProfileInt("Apps", "Palettes", app->m_palettes);
    // The session may be gone before the frame object is.
    WriteSourceSettings();
    // Calls the base class directly: sending WM_CLOSE would lead back through OnCloseMessage into
    // this method.
    CMDIFrameWnd::DefWindowProc(WM_CLOSE, 0, 0);
}

void CMainFrame::OnReturnToGallery() { OnClose(); }
