// DOCVIEW_HOST: what the documents, the child frame and the view ask of the
// main frame and the application object, which live in a higher layer.
// The shell installs its implementation; until then (and in this folder's
// tests) the neutral defaults below answer: no animation mode, no
// presentation or session-picture opening, recent files through the
// stand-in's application object.
#pragma once

#include "app/afx/afx_ole.h"
#include "app/afx/afx_wnd.h"

#include <cstdint>

class CDocument;
class CFrameWnd;
class CMDIChildWnd;
class CView;

// What a new picture is made with: its background colour (the session's
// unless one is given), pixel size, pixel type, resolution, and whether the
// clipboard image goes into it.
struct NEW_PICTURE_SETTINGS {
    bool sessionBackground = true;
    float red = 1.0f, green = 1.0f, blue = 1.0f;
    int32_t width = 0, height = 0;
    int32_t pixelType = 1;
    float resolution = 72.0f;
    int32_t import = 0;
};

class DOCVIEW_HOST {
public:
    virtual ~DOCVIEW_HOST() = default;

    // The main frame's animation mode, and its way back to the working
    // version (its message 1145) when a picture window is closed in it.
    virtual BOOL IsAnimationMode() { return FALSE; }
    virtual void ReturnToWorkingVersion() {}
    // The Operation List palette's list.
    virtual void EnableOpList(BOOL enable) { (void)enable; }
    // The Operation List palette forgets what it shows, before an edit
    // that takes operations away.
    virtual void ResetOpListPalette() {}
    // The frames of every open document, but the excepted one.
    virtual void EnableDocumentFrames(BOOL enable, CFrameWnd *except)
    {
        (void)enable;
        (void)except;
    }
    // The picture window remembered when a source-editing window opened,
    // activated again, with the main frame's bar window and property page
    // enabled again.
    virtual void ActivateRememberedPicture() {}

    // A document was saved under the path; a closing document's name.
    virtual void DocumentSaved(CDocument *doc, const char *path)
    {
        (void)doc;
        (void)path;
    }
    virtual void ForgetDocument(const char *displayName) { (void)displayName; }
    // A shown snapshot became the working version: the main frame forgets
    // its current editor and rebuilds its snapshot list.
    virtual void SnapshotReverted() {}
    // The recent-file list.
    virtual void AddToRecentFileList(const char *path)
    {
        if (CWinApp *app = AfxGetApp(); app != nullptr)
            app->AddToRecentFileList(path);
    }

    // The application is opening a window on a picture the session made
    // (its picture-open flag): such a path goes to no recent list.
    virtual BOOL IsOpeningSessionPicture() { return FALSE; }
    // New windows take the picture's own size.
    virtual BOOL KeepPictureSize() { return FALSE; }
    // The next new picture is made without asking (for the presentation
    // program).
    virtual BOOL IsQuietNew() { return FALSE; }
    // Asks the user how the new picture is made (the New Image dialog),
    // starting from the settings given; FALSE when the user cancelled.
    virtual BOOL AskNewPicture(NEW_PICTURE_SETTINGS *settings)
    {
        (void)settings;
        return TRUE;
    }
    // The main window has its menu (it has none while a source is edited).
    virtual BOOL MainWindowHasMenu() { return TRUE; }
    // Places a picture window beside the Tools palette.
    virtual void MoveChildBesideToolsPalette(CMDIChildWnd *child) { (void)child; }

    // ---- what the picture view asks (the main toolbar, the palettes)
    // The main toolbar's zoom box shows the canvas's zoom level.
    virtual void ShowZoomLevel(int32_t level) { (void)level; }
    // The selection of the dialog bar's zoom box (control 1011); -1 for
    // none.
    virtual int ZoomBoxSelection() { return -1; }
    // The view's zoom or position changed, or it became active: the
    // Locator panel follows it.
    virtual void ViewPlacementChanged(CView *view) { (void)view; }
    // The pointer moved over the active view: the Densitometer reads out
    // the picture point under it (the view point at the canvas's zoom
    // level) and the colour the view shows at the client point.
    virtual void PointerMoved(CView *view, CPoint viewPoint, CPoint client, int32_t zoomLevel)
    {
        (void)view;
        (void)viewPoint;
        (void)client;
        (void)zoomLevel;
    }
    virtual void ViewActivated(CView *view) { (void)view; }
    // Return or Escape in a picture view, offered first to the library
    // page laying a library out: TRUE when it took the key.
    virtual BOOL TakeLibraryKey(UINT key)
    {
        (void)key;
        return FALSE;
    }
    // A tool shortcut key for the Tools palette (posted, handled after the
    // current message).
    virtual void PostToolKey(UINT key, UINT repeat)
    {
        (void)key;
        (void)repeat;
    }
    // The brush box's stroke geometry (1 and 2 build a stroke click by
    // click).
    virtual int32_t BrushStrokeGeometry() { return 0; }
    // A lens's source picture is open for editing.
    virtual BOOL IsEditingLensSource() { return FALSE; }
    // After a move, scale or rotation in the view, while a lens's source
    // picture is open for editing: what the view's selection became is
    // carried into the lens's transform.
    virtual void CommitSourceEdit(CView *view) { (void)view; }
    // The Replace Text dialog, when it finds a text (the view's
    // double-click on selected texts).
    virtual void RunReplaceText() {}

    // The main frame's drag-confinement switch: a lens drag with the move
    // tool keeps the dragged box on the picture.
    virtual BOOL IsDragConfined() { return FALSE; }
    // Whether the program's idle time makes the reduced copies a zoomed-out
    // view of a large picture reads: its views then show at once what is
    // kept (the empty grey, another zoom level's samples) and the exact
    // pixels a few idle slices later.  Without such idle time a view makes
    // them as it redraws.
    virtual BOOL DefersReducedCopies() { return FALSE; }
    // Files dropped on a view from the desktop (a file list the callee
    // ends): the main window's dropped-files handling.
    virtual void DropFiles(HDROP files)
    {
        if (CWnd *main = AfxGetApp() != nullptr ? AfxGetApp()->m_pMainWnd : nullptr; main != nullptr)
            main->SendMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(files), 0);
        else
            DragFinish(files);
    }

    // ---- the application's preferences the rulers show
    // The ruler style (6150..6157) and the measuring unit (0..5).
    virtual int32_t RulerStyle() { return 6150; }
    virtual int32_t MeasurementUnit() { return 0; }
};

// A library error left pending is shown (unless it is the silent code or
// the session is quiet) and cleared: the end of a command of the documents.
void showPendingDocviewError();

// The installed host (a neutral one when none is).  The caller keeps
// ownership; null goes back to the neutral one.
void installDocviewHost(DOCVIEW_HOST *host);
DOCVIEW_HOST &docviewHost();
