/*
 * Passes requests from the document and view layer on to the application object, the main frame,
 * the palettes and the panels. The methods look their target up again on each call and keep no
 * pointer to it, so they can be called while the program is starting or after a panel has gone. A
 * missing target makes a request do nothing and a question answer FALSE, except that the ruler
 * style and the unit fall back to the base class's values.
 */
#include "app/shell/shell_docview_host.h"

#include "app/docview/tessaly_view.h"

#include "app/panels/colors/densitometer.h"
#include "editor/display/zoom_factor.h"
#include "app/panels/setup/locator_panel.h"

#include "app/panels/size/file_new_dlg.h"
#include "app/panels/palettes/op_list_palette.h"
#include "app/shell/documents_menu.h"
#include "app/shell/main_frame.h"
#include "app/shell/shell_frame_windows.h"
#include "app/shell/shell_library_sheet.h"
#include "app/shell/shell_lens_editor_link.h"
#include "app/shell/shell_palettes.h"
#include "app/shell/tessaly_app.h"

// The settings are written only after OK, so a cancelled dialog leaves the caller's values as they
// were. The pointer is not tested and must be valid.
BOOL SHELL_DOCVIEW_HOST::AskNewPicture(NEW_PICTURE_SETTINGS *settings)
{
    CWinApp *app = AfxGetApp();
    CFileNewDlg dialog(app != nullptr ? app->m_pMainWnd : nullptr);
    if (dialog.DoModal() != IDOK)
        return FALSE;
    // GetResult fills an Otype while the settings hold an int32_t, so the type goes through a
    // local. The overlay value is received as well but not handed back.
    Otype type = 1;
    int32_t overlay = 0;
    dialog.GetResult(nullptr, &settings->width, &settings->height, &type, &settings->resolution, &settings->import,
                     &overlay);
    settings->pixelType = int32_t(type);
    settings->sessionBackground = false;
    settings->red = dialog.m_red;
    settings->green = dialog.m_green;
    settings->blue = dialog.m_blue;
    return TRUE;
}

BOOL SHELL_DOCVIEW_HOST::IsOpeningSessionPicture()
{
    auto *app = dynamic_cast<CTessalyApp *>(AfxGetApp());
    return app != nullptr && app->m_creatingDocument != 0 ? TRUE : FALSE;
}

void SHELL_DOCVIEW_HOST::PostToolKey(UINT key, UINT)
{
    // Posted rather than sent: the view's key handling returns before the frame acts on the key.
    // The repeat count is dropped and the message's second parameter is 0.
    CWinApp *app = AfxGetApp();
    if (CWnd *frame = app != nullptr ? app->m_pMainWnd : nullptr; frame != nullptr && frame->IsWindow())
        frame->PostMessage(WM_VIEW_TOOL_KEY, WPARAM(key), 0);
}

void SHELL_DOCVIEW_HOST::ShowZoomLevel(int32_t level)
{
    CWinApp *app = AfxGetApp();
    if (auto *frame = app != nullptr ? dynamic_cast<CMainFrame *>(app->m_pMainWnd) : nullptr; frame != nullptr)
        frame->SyncZoomCombo(level);
}

int32_t SHELL_DOCVIEW_HOST::RulerStyle()
{
    // An application object of another class fails the cast and is treated like none at all, so
    // the base class answers.
    auto *app = dynamic_cast<CTessalyApp *>(AfxGetApp());
    return app != nullptr ? app->m_rulerId : DOCVIEW_HOST::RulerStyle();
}

int32_t SHELL_DOCVIEW_HOST::MeasurementUnit()
{
    auto *app = dynamic_cast<CTessalyApp *>(AfxGetApp());
    return app != nullptr ? app->m_unit : DOCVIEW_HOST::MeasurementUnit();
}

void SHELL_DOCVIEW_HOST::ResetOpListPalette()
{
    // The palette is reached through the lens editor link, and each step of the chain may be null.
    auto *app = dynamic_cast<CTessalyApp *>(AfxGetApp());
    SHELL_LENS_EDITOR_LINK *link = app != nullptr ? app->LensEditorLink() : nullptr;
    if (OP_LIST_PALETTE *palette = link != nullptr ? link->viewOpListPalette() : nullptr; palette != nullptr)
        palette->Reset();
}

void SHELL_DOCVIEW_HOST::ViewActivated(CView *view)
{
    // The frame's list and the Locator are updated independently: a main window that is not a
    // CMainFrame skips the first but not the second.
    CWinApp *app = AfxGetApp();
    auto *frame = app != nullptr ? dynamic_cast<CMainFrame *>(app->m_pMainWnd) : nullptr;
    if (frame != nullptr && view != nullptr)
        frame->NoteDocumentActivated(view->GetDocument());
    if (CLocatorPanel *locator = CLocatorPanel::Current(); locator != nullptr && view != nullptr)
        locator->OnViewActivated(TRUE, view, nullptr);
}

void SHELL_DOCVIEW_HOST::ViewPlacementChanged(CView *view)
{
    if (CLocatorPanel *locator = CLocatorPanel::Current(); locator != nullptr && view != nullptr)
        locator->UpdateFromView(view, FALSE);
}

void SHELL_DOCVIEW_HOST::PointerMoved(CView *view, CPoint viewPoint, CPoint client, int32_t zoomLevel)
{
    if (CDensitometerHost *densitometer = currentDensitometerHost(); densitometer != nullptr)
        densitometer->TrackPointer(viewPoint, client, ZOOM_FACTOR(zoomLevel), view);
}

namespace {

CMainFrame *docviewMainFrame()
{
    CWinApp *app = AfxGetApp();
    return app != nullptr ? dynamic_cast<CMainFrame *>(app->m_pMainWnd) : nullptr;
}

} // namespace

BOOL SHELL_DOCVIEW_HOST::IsAnimationMode()
{
    CMainFrame *frame = docviewMainFrame();
    return frame != nullptr ? frame->IsAnimationMode() : FALSE;
}

void SHELL_DOCVIEW_HOST::EnableOpList(BOOL enable)
{
    // The palettes object can exist while the palette has no window, hence the IsWindow test
    // before the list is touched.
    if (CShellPalettes *palettes = CShellPalettes::current(); palettes != nullptr && palettes->OpListPalette()->IsWindow())
        palettes->OpListPalette()->EnableList(enable);
}

void SHELL_DOCVIEW_HOST::DocumentSaved(CDocument *doc, const char *path)
{
    // The base class does its part first. The entry's new name is then read from the document
    // itself, not from the path passed in.
    DOCVIEW_HOST::DocumentSaved(doc, path);
    if (CMainFrame *frame = docviewMainFrame(); frame != nullptr && doc != nullptr)
        frame->UpdateDocumentEntryName(doc, CDocumentsMenu::NameOf(doc));
}

void SHELL_DOCVIEW_HOST::ForgetDocument(const char *displayName)
{
    // The entries go by the document, once it has gone, not by the name:
    // another window may show a picture of the same name.
    if (CMainFrame *frame = docviewMainFrame(); frame != nullptr)
        frame->NoteDocumentClosing(displayName != nullptr ? displayName : "");
}

BOOL SHELL_DOCVIEW_HOST::IsEditingLensSource()
{
    CShellFrameWindows *windows = CShellFrameWindows::current();
    return windows != nullptr && windows->IsEditSourceActive() ? TRUE : FALSE;
}

void SHELL_DOCVIEW_HOST::CommitSourceEdit(CView *view)
{
    // A view of another class becomes null in the cast, and the call is still made with that null.
    if (CShellFrameWindows *windows = CShellFrameWindows::current(); windows != nullptr)
        windows->CommitSourceEdit(dynamic_cast<CTessalyView *>(view));
}

BOOL SHELL_DOCVIEW_HOST::TakeLibraryKey(UINT key)
{
    CShellLibrarySheet *sheet = CShellLibrarySheet::current();
    return sheet != nullptr && sheet->TakeViewKey(key);
}
