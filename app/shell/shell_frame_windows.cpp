/*
 * Runs two special MDI windows over the user's picture window: one edits a lens's mask, the other
 * the source image an operation fetches from. Each start takes the frame out of full-screen or
 * maximised state, remembers what it changed, opens the picture through the ordinary new-document
 * path and disables the other document frames. The matching end closes the window, enables the
 * frames, gives the focus back and restores the frame state. The two modes keep separate members
 * but share the window opening, frame enabling and restoring helpers. Library errors are checked
 * between steps, because a pending one ends a start early.
 */
#include "app/shell/shell_frame_windows.h"

#include "app/afx/afx_mouse.h"
#include "app/docview/child_frame.h"
#include "app/docview/docview_host.h"
#include "app/docview/tessaly_doc.h"
#include "app/docview/tessaly_view.h"
#include "app/lens_editor/lens_editor.h"
#include "app/libraries/import_snapshot_dlg.h"
#include "app/shell/main_frame.h"
#include "app/shell/shell_library_sheet.h"
#include "app/shell/shell_palettes.h"
#include "app/shell/tessaly_app.h"
#include "app/panels/palettes/op_list_palette.h"
#include "app/panels/palettes/tools_palette.h"
#include "editor/bred.h"
#include "editor/session.h"
#include "editor/source_pictures.h"
#include "editor/tool_switcher.h"
#include "effects/editor_mask_scene_host.h"
#include "foundation/error_slots.h"
#include "foundation/listed_members.h"
#include "foundation/ty_path.h"
#include "picture/objects/lens.h"
#include "picture/objects/op_layer.h"
#include "picture/objects/picture_root.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/op_bases/int_object.h"
#include "picture/picture/mask_scene.h"
#include "picture/libraries/picture_directory.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/rband_layer.h"
#include "resources/string_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace {

// The object constructed last, which current() hands out; it is not owned here.
CShellFrameWindows *installedWindows = nullptr;

constexpr const char *MASK_TITLE = "Mask";
constexpr const char *SOURCE_TITLE = "Edit Source Image";

// Null for no child window, and also when its active view is not a picture view, so callers need
// only one test.
CTessalyView *activeViewOf(CMDIChildWnd *child)
{
    return child != nullptr ? dynamic_cast<CTessalyView *>(child->GetActiveView()) : nullptr;
}

// A pending library error is shown and cleared; TRUE when there was one.
BOOL reportedError()
{
    if (!errorPending())
        return FALSE;
    showPendingDocviewError();
    return TRUE;
}

} // namespace

// The Fetch Image dialog's side of the main frame: the edit-source state,
// whose start opens the window.
class CShellFrameWindows::FETCH_FRAME : public CFetchEditSourceState {
public:
    // Keeps a plain pointer back to its owner, which holds this object in a unique_ptr and so
    // outlives it.
    explicit FETCH_FRAME(CShellFrameWindows *windows) : m_windows(windows) {}
    void BeginEditSource(LENS_TRANSFORM_EFFECT_OP *op, PICTURE *source, int number) override
    {
        // The base class records the state first, so it is already set when the window opens.
        // CShellFrameWindows::EndEditSource ends that state again.
        CFetchEditSourceState::BeginEditSource(op, source, number);
        m_windows->BeginEditSource(op, source, number);
    }

private:
    CShellFrameWindows *m_windows;
};

CShellFrameWindows::CShellFrameWindows(CTessalyApp *app)
    : m_app(app), m_pFetchFrame(std::make_unique<FETCH_FRAME>(this))
{
    // Registers itself in three places: as the current object, as the frame windows host and,
    // through the fetch frame, as the Fetch Image dialog's frame.
    installedWindows = this;
    installFrameWindowsHost(this);
    FETCH_IMAGE_FRAME::install(m_pFetchFrame.get());
}

CShellFrameWindows::~CShellFrameWindows()
{
    // Each registration is withdrawn only if it is still this object's, so a successor's stays in
    // place. This happens before the members go, so no pointer to the fetch frame is left
    // installed after its deletion.
    if (FETCH_IMAGE_FRAME::current() == m_pFetchFrame.get())
        FETCH_IMAGE_FRAME::install(nullptr);
    if (currentFrameWindowsHost() == this)
        installFrameWindowsHost(nullptr);
    if (installedWindows == this)
        installedWindows = nullptr;
}

CShellFrameWindows *CShellFrameWindows::current() { return installedWindows; }

FETCH_IMAGE_FRAME *CShellFrameWindows::FetchFrame() { return m_pFetchFrame.get(); }

CMainFrame *CShellFrameWindows::Frame() const { return m_app != nullptr ? m_app->MainFrame() : nullptr; }

// Levels count away from 0, which is full size: 1 gives 2.0 and 3 gives 4.0, while -1 gives 1/2
// and -3 gives 1/4.
double CShellFrameWindows::ZoomFactorOfLevel(int32_t level)
{
    return level >= 0 ? double(level) + 1.0 : -1.0 / (double(level) - 1.0);
}

// Reaches one frame per document, that of its first view. pExcept keeps whatever state it has;
// null excepts no frame.
void CShellFrameWindows::EnableDocumentFrames(BOOL bEnable, CWnd *pExcept)
{
    CWinApp *app = AfxGetApp();
    if (app == nullptr)
        return;
    for (const auto &docTemplate : app->DocManager().Templates())
        for (CDocument *doc : docTemplate->Documents()) {
            // front() on an empty list is undefined, so a document without views is passed over.
            if (doc->Views().empty())
                continue;
            CFrameWnd *frame = doc->Views().front()->GetParentFrame();
            if (frame != nullptr && frame != pExcept)
                frame->EnableWindow(bEnable);
        }
}

// The picture reaches the new document through the static s_preparedPicture, which is set only
// while OnFileNew runs; left set, it would still be there for the next new document. OnFileNew's
// result is not looked at: success is judged by whether the active MDI child has changed, and null
// means no new window became active.
CMDIChildWnd *CShellFrameWindows::OpenPictureWindow(PICTURE *picture)
{
    CMainFrame *frame = Frame();
    if (frame == nullptr || m_app == nullptr)
        return nullptr;
    CMDIChildWnd *before = frame->MDIGetActive();
    CTsyDoc::s_preparedPicture = picture;
    m_app->OnFileNew();
    CTsyDoc::s_preparedPicture = nullptr;
    CMDIChildWnd *opened = frame->MDIGetActive();
    return opened != before ? opened : nullptr;
}

// Full screen takes precedence: a window that was both maximised and in full-screen mode only gets
// full screen back from here.
void CShellFrameWindows::RestoreFrameState(BOOL bFullScreen, BOOL bMaximized, CMDIChildWnd *pFrame)
{
    CMainFrame *frame = Frame();

    if (frame == nullptr)
        return;
    if (bFullScreen) {
        if (!frame->IsFullScreen())
            frame->ToggleFullScreen();
    } else if (bMaximized) {
        // After the closing window has gone: the MDI area would restore a
        // frame maximised while another was still active.
        frame->PostMessage(WM_MAXIMIZE_AGAIN, WPARAM(pFrame), 0);
    }
}

void CShellFrameWindows::MaximizeAgain(CMDIChildWnd *pFrame)
{
    CMainFrame *frame = Frame();
    if (frame == nullptr)
        return;
    // The pointer has travelled through a posted message, and its window may have closed since. It
    // is therefore only compared with the present children before use, and the active child stands
    // in when it is not among them.
    const auto children = frame->MDIChildren();
    CMDIChildWnd *target =
        std::find(children.begin(), children.end(), pFrame) != children.end() ? pFrame : frame->MDIGetActive();

    if (target != nullptr)
        target->ShowWindow(SW_MAXIMIZE);

}

// ---- The lens mask window

void CShellFrameWindows::EditLensMask(CWnd *)
{
    // Works in order: leave full screen, find the selection's place on the screen, create the mask
    // scene, open its window, lay that over the lens and disable the rest. The corner has to be
    // worked out before the new window becomes the active one.
    CMainFrame *frame = Frame();
    SESSION *session = SESSION::current();
    // One mask window at a time.
    if (frame == nullptr || session == nullptr || m_pMaskFrame != nullptr)
        return;
    CMDIChildWnd *child = frame->MDIGetActive();
    CTessalyView *view = activeViewOf(child);
    if (view == nullptr || view->m_bMaskWindow)
        return;
    // Both states are kept for CloseMaskWindow, which hands them to RestoreFrameState.
    m_bMaskLeftFullScreen = frame->IsFullScreen();
    if (m_bMaskLeftFullScreen)
        frame->ToggleFullScreen();
    m_bMaskWasMaximized = child->IsZoomed();
    if (m_bMaskWasMaximized)
        child->ShowWindow(SW_RESTORE);
    const double scale = ZoomFactorOfLevel(view->ZoomLevel());
    m_pRememberedFrame = child;

    // The corner of the selection on the screen; the MDI client's corner
    // when the picture hands out no selection.
    // The view's own picture and editor are the ones the mask is of.
    view->MakeEditorCurrent();
    PICTURE *picture = view->GetPicture();
    SELECTION *selection = nullptr;
    if (picture != nullptr)
        picture->viewSelection(&selection);
    CPoint corner{0, 0};
    // A selection box whose right edge is less than its left holds nothing and is treated like no
    // selection.
    if (selection != nullptr && selection->viewBBox().right >= selection->viewBBox().left) {
        // The page lies centred in a client larger than it, else moved by
        // the scroll position.
        const CRect page = view->PageClientRect();
        // The box is in picture pixels: with its left at 10.6, a scale of 2 and the page at 5, x
        // is 5 + 10 * 2 = 25. The fraction is dropped before scaling, so the corner falls on a
        // whole picture pixel.
        corner = CPoint{page.left + int(std::floor(selection->viewBBox().left) * scale),
                        page.top + int(std::floor(selection->viewBBox().top) * scale)};
        view->ClientToScreen(&corner);
    } else {
        CRect client;
        frame->GetClientRect(&client);
        corner = CPoint{client.left, client.top};
        frame->ClientToScreen(&corner);
    }

    BRED *editor = nullptr;
    session->viewCurrentBred(&editor);
    if (reportedError())
        return;
    // Only the selection's first lens is used; with none selected, a null lens is passed to
    // createMaskScene.
    LENS *lens = nullptr;
    if (selection != nullptr) {
        std::vector<LENS *> lenses = listedMembers<LENS>(&selection->viewLensList());
        lens = lenses.empty() ? nullptr : lenses.front();
    }
    PICTURE_DIRECTORY *directory = nullptr;
    session->viewCurrentPicDir(&directory);
    // A file name not yet taken in the pictures folder: an earlier run's
    // mask picture may still lie there.
    char name[32];
    // With no folder known the loop runs once and takes the next number untested. Otherwise it
    // goes on while the file exists: with the counter at 0 and Mask1.tsy on disk, the name becomes
    // Mask2.tsy. The counter is a member, so this object does not give out a number twice.
    const std::string folder = directory != nullptr ? directory->viewPath()->viewString() : std::string();
    do
        std::snprintf(name, sizeof name, "Mask%d.tsy", ++m_nMaskCount);
    while (!folder.empty() && std::filesystem::exists(std::filesystem::path(folder) / name));
    session->beginProgress(1, nullptr);
    session->beginProgressStep();
    MASK_SCENE *scene = nullptr;
    if (directory != nullptr)
        EDITOR_MASK_SCENE_HOST::createMaskScene(directory, name, &scene, editor, lens);
    session->reportProgress(1.0f);
    session->resetCursors();
    session->endProgressStep();
    session->closeProgress();
    // Tested after the progress display is closed, so an error is shown with no progress still
    // open.
    if (reportedError() || scene == nullptr)
        return;

    CMDIChildWnd *maskFrame = OpenPictureWindow(scene);
    if (maskFrame == nullptr)
        return;
    // Set only once the window exists. From here a second EditLensMask is refused and CancelMask
    // has something to close.
    m_pMaskScene = scene;
    m_pMaskFrame = maskFrame;
    m_pMaskButtons = std::make_unique<CMaskButtonBar>();
    m_pMaskCaption = std::make_unique<CMaskCaptionBar>();
    if (!m_pMaskButtons->CreateOn(maskFrame) || !m_pMaskCaption->CreateOn(maskFrame, MASK_TITLE, 1))
        return;
    if (CTessalyView *maskView = activeViewOf(maskFrame); maskView != nullptr) {
        // The flag makes EditLensMask refuse this view, so no mask can be opened on a mask.
        maskView->m_bMaskWindow = TRUE;
        maskView->m_nMode = 1;
        maskFrame->ModifyStyle(WS_CAPTION, 0);
        maskFrame->RecalcLayout();
        maskView->ResizeParentToFit(FALSE);
    }
    maskFrame->SetWindowText(MASK_TITLE);

    // The mask view's corner over the lens, inside the MDI client, the
    // frame at least 110 x 130.
    CWnd *mdiClient = maskFrame->GetParent() != nullptr ? maskFrame->GetParent() : frame;
    // The placement is in the MDI client's coordinates while the view's origin is on the screen.
    // The frame's corner is converted below so that the two can be subtracted.
    const CRect placed = AfxGetPlacement(maskFrame);
    CPoint viewOrigin{0, 0}, frameOrigin{placed.left, placed.top};
    if (CTessalyView *maskView = activeViewOf(maskFrame); maskView != nullptr)
        maskView->ClientToScreen(&viewOrigin);
    else
        maskFrame->ClientToScreen(&viewOrigin);
    mdiClient->ClientToScreen(&frameOrigin);
    CRect client;
    mdiClient->GetClientRect(&client);
    // Moves the frame up and left by the inset of its view, so that the view's corner, not the
    // frame's, meets the lens. With the lens at 300, the view at 108 and the frame at 100, the
    // frame goes to 292.
    CPoint at{corner.x - (viewOrigin.x - frameOrigin.x), corner.y - (viewOrigin.y - frameOrigin.y)};
    mdiClient->ScreenToClient(&at);
    // A corner outside the MDI client, as with a selection scrolled out of sight, is brought back
    // to the client's left or top edge, each axis on its own.
    if (at.x < client.left || at.x >= client.right)
        at.x = client.left;
    if (at.y < client.top || at.y >= client.bottom)
        at.y = client.top;
    const int width = std::max(placed.Width(), MASK_MIN_WIDTH), height = std::max(placed.Height(), MASK_MIN_HEIGHT);
    maskFrame->MoveWindow(CRect{at.x, at.y, at.x + width, at.y + height});
    maskFrame->Invalidate();
    maskFrame->SetFocus();
    if (editor != nullptr)
        editor->redraw();
    if (reportedError())
        return;
    // The session's value is a percentage of cover: 30 gives an opacity of 0.7.
    scene->setRevealLayerOpacity(1.0f - float(session->viewRevealLayer()) * 0.01f);
    // The mask frame is excepted, since it is already among the documents' frames by now.
    EnableDocumentFrames(FALSE, maskFrame);
    EnableSnapshotPage(FALSE);
}

void CShellFrameWindows::EnableSnapshotPage(BOOL bEnable)
{
    // The library sheet's snapshot page would lay snapshots onto the
    // picture under the mask window.
    CShellLibrarySheet *sheet = CShellLibrarySheet::current();
    // The sheet, its page and the page's window may each be absent; then there is nothing to
    // switch.
    CWnd *page = sheet != nullptr ? sheet->AnimationPage() : nullptr;
    if (page != nullptr && page->IsWindow())
        page->EnableWindow(bEnable);
}

void CShellFrameWindows::CloseMaskWindow()
{
    // The members are cleared before the frame closes, so a CancelMask arriving during the close
    // finds no mask window and does not start a second one. The two bars sit on the frame and are
    // destroyed ahead of it.
    CMDIChildWnd *maskFrame = m_pMaskFrame;
    m_pMaskFrame = nullptr;
    m_pMaskScene = nullptr;
    m_pMaskCaption.reset();
    m_pMaskButtons.reset();
    if (auto *child = dynamic_cast<CChildFrame *>(maskFrame); child != nullptr)
        child->CloseFrame();
    // Comes before the focus is given back, because a disabled window cannot take it.
    EnableDocumentFrames(TRUE, nullptr);
    EnableSnapshotPage(TRUE);
    if (CMainFrame *frame = Frame(); frame != nullptr && m_pRememberedFrame != nullptr) {
        // The remembered frame is used only if it is still among the MDI children.
        const auto children = frame->MDIChildren();
        if (std::find(children.begin(), children.end(), m_pRememberedFrame) != children.end()) {
            m_pRememberedFrame->SetFocus();
            // The picture window worked in before is the current one again.
            if (CTessalyView *view = activeViewOf(m_pRememberedFrame); view != nullptr)
                view->MakeEditorCurrent();
        }
    }
    // Copied before the member is cleared, as RestoreFrameState still needs it. That call may only
    // post the pointer, which MaximizeAgain checks against the children.
    CMDIChildWnd *remembered = m_pRememberedFrame;
    m_pRememberedFrame = nullptr;
    if (SESSION *session = SESSION::current(); session != nullptr)
        session->broadcastChange(CHANGE_PICTURE);
    RestoreFrameState(m_bMaskLeftFullScreen, m_bMaskWasMaximized, remembered);
}

void CShellFrameWindows::UpdateMask(CWnd *)
{
    SESSION *session = SESSION::current();
    if (m_pMaskScene == nullptr || session == nullptr)
        return;
    session->beginProgress(5096, nullptr);
    m_pMaskScene->updateLens();
    session->closeProgress();
    // After an error the mask window stays open with its scene, so the user can try again or
    // cancel. Only a successful update goes on to close it.
    if (reportedError())
        return;
    CancelMask(nullptr);
}

void CShellFrameWindows::CancelMask(CWnd *)
{

    if (m_pMaskFrame != nullptr)
        CloseMaskWindow();
}

// ---- The Edit Source Image window

double CShellFrameWindows::FitSourceZoom(double start, int w, int h, int b, int e, int clientWidth, int clientHeight)
{
    // Example: start 2, a picture of 800 x 600, edges 10 and 30, client 1000 x 700. At 2 the
    // window would be 1610 x 1230, at 1 it is 810 x 630, so 1 is returned. A size equal to the
    // client's does not count as fitting, and the smallest zoom is returned without a test of its
    // fit.
    double z = start;
    // Halving stops at the smallest zoom: a frame whose edges alone are
    // wider than the client would otherwise halve for ever.
    while (z > SMALLEST_ZOOM) {
        const double width = b + z * w, height = e + z * h;
        if (width < clientWidth && height < clientHeight)
            break;
        z = std::max(z / 2.0, SMALLEST_ZOOM);
    }
    return z;
}

std::set<LENS *> CShellFrameWindows::LensesOf(PICTURE *picture)
{
    // The pointers serve as identities for comparing two moments; the set does not own the lenses.
    std::set<LENS *> ids;
    if (picture == nullptr)
        return ids;
    OP_LAYER_LIST *layers = nullptr;
    viewCurrOpLayerList(picture, &layers);
    if (layers == nullptr)
        return ids;
    for (OP_LAYER *layer : listedMembers<OP_LAYER>(layers)) {
        GRAPHIC_LIST *graphics = nullptr;
        layer->viewGraphicList(&graphics);
        if (graphics == nullptr)
            continue;
        for (GRAPHIC *graphic : listedMembers<GRAPHIC>(graphics))
            if (graphic->isLens())
                ids.insert(static_cast<LENS *>(graphic));
    }
    // Clears the error state after the walk, so the walk itself leaves nothing for the next
    // reportedError to show.
    resetErrorState();
    return ids;
}

void CShellFrameWindows::BeginEditSource(LENS_TRANSFORM_EFFECT_OP *op, PICTURE *source, int number)
{
    CMainFrame *frame = Frame();
    SESSION *session = SESSION::current();
    // One source window at a time: while the mode is active, a further start is ignored.
    if (frame == nullptr || session == nullptr || m_bEditSourceActive)
        return;
    CMDIChildWnd *child = frame->MDIGetActive();
    CTessalyView *view = activeViewOf(child);
    if (view == nullptr)
        return;
    m_bSourceWasFullScreen = frame->IsFullScreen();
    if (m_bSourceWasFullScreen)
        frame->ToggleFullScreen();
    m_bSourceWasMaximized = child->IsZoomed();
    if (m_bSourceWasMaximized)
        child->ShowWindow(SW_RESTORE);
    const double startZoom = ZoomFactorOfLevel(view->ZoomLevel());
    // With no picture given, the source is looked up by its number, which counts from 1: number 3
    // is entry 2 of the array. If that entry has no picture, acquireSrcPicture is asked, with the
    // number itself.
    if (source == nullptr) {
        if (SRC_PICTURE_ARRAY *sources = session->viewSourcePictures(); sources != nullptr) {
            const char *sourceName = nullptr;
            sources->viewSrcPictureAt(number - 1, &sourceName, &source);
            if (source == nullptr)
                source = sources->acquireSrcPicture(number, TRUE);
        }
        if (reportedError() || source == nullptr)
            return;
    }
    // Saved before the source window opens, so that EndEditSource can make the caller's picture
    // current again.
    session->viewCurrentPicture(&m_pCallerPicture);
    m_pCallerOp = op;
    m_pSource = source;
    m_pUserFrame = child;
    // The lenses there now: the one that marks the fetched area is the one
    // the mode sees made.
    m_lensesBefore = LensesOf(source);
    MarkFetchedArea(source, TRUE);
    CShellPalettes *palettes = CShellPalettes::current();
    COpListPalette *opList = palettes != nullptr ? palettes->OpListPalette() : nullptr;
    // Remembered so that the end shows the Operation List again only if it was visible at the
    // start.
    m_bOpListWasShown = opList != nullptr && opList->IsWindow() && opList->IsWindowVisible();
    if (m_bOpListWasShown)
        palettes->ShowOpList(frame, FALSE);
    // Excepts no frame, unlike the mask window's call: the source window is opened afterwards and
    // so is not among those disabled.
    EnableDocumentFrames(FALSE, nullptr);

    CMDIChildWnd *sourceFrame = OpenPictureWindow(source);
    if (sourceFrame == nullptr)
        return;
    // EndEditSource does nothing until this is set, so it is set as soon as the window exists.
    m_bEditSourceActive = TRUE;
    m_pSourceFrame = sourceFrame;
    m_pSourceBar = std::make_unique<CEditSourceBar>();
    if (!m_pSourceBar->Create(sourceFrame, CEditSourceBar::IDD, CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP | CBRS_TOOLTIPS |
                                  CBRS_FLYBY | CBRS_HIDE_INPLACE, CEditSourceBar::BAR_ID))
        return;
    m_pSourceCaption = std::make_unique<CMaskCaptionBar>();
    if (!m_pSourceCaption->CreateOn(sourceFrame, SOURCE_TITLE, 0))
        return;
    sourceFrame->SetWindowText(SOURCE_TITLE);
    sourceFrame->ModifyStyle(WS_CAPTION, 0);
    sourceFrame->RecalcLayout();
    CTessalyView *sourceView = activeViewOf(sourceFrame);
    if (sourceView != nullptr)
        sourceView->ResizeParentToFit(FALSE);

    // At the user's zoom, halved until the window fits the MDI client.
    uint32_t w = 0, h = 0, tileWidth = 0, tileHeight = 0;
    source->viewStoreLayout(&w, &h, &tileWidth, &tileHeight);
    CRect client, window;
    frame->GetClientRect(&client);
    window = AfxGetPlacement(sourceFrame);
    CRect frameClient, viewClient;
    sourceFrame->GetClientRect(&frameClient);
    if (sourceView != nullptr)
        sourceView->GetClientRect(&viewClient);
    else
        viewClient = frameClient;
    // b is the width of the frame's side edges. e is measured against the view rather than the
    // frame's client, so it also counts the height the bars take from the view.
    const int b = window.Width() - frameClient.Width();
    const int e = window.Height() - viewClient.Height();
    const double z = FitSourceZoom(startZoom, int(w), int(h), b, e, client.Width(), client.Height());
    // A small picture does not narrow the window below the button bar's own width plus twice the
    // edges.
    const int width = std::max(int(b + z * w), m_pSourceBar->FixedSize().cx + 2 * b);
    const int height = int(e + z * h);
    sourceFrame->MoveWindow(CRect{client.left, client.top, client.left + width, client.top + height});
    if (sourceView != nullptr) {
        // The factor is passed as a signed whole number: 2.0 becomes 2, 0.25 becomes -4. Fractions
        // are cut off.
        sourceView->SetZoom(z >= 1.0 ? int32_t(z) : -int32_t(1.0 / z));
        sourceView->Invalidate();
        sourceView->SetFocus();
    }
    m_pSourceBar->LayoutButtons();
    EnableMenusForEditSource(frame, FALSE);
    session->broadcastChange(CHANGE_PICTURE);
}

void CShellFrameWindows::EnableMenusForEditSource(CFrameWnd *pFrame, BOOL bEnable)
{
    if (pFrame == nullptr)
        return;
    // The fetched area is moved and rotated with the Edit and Lens menus'
    // commands; Help stays too.
    const std::string kept[3] = {loadString(5301), loadString(5304), loadString(5306)};
    // Items are recognised by their text, not their position, so the kept menus are found wherever
    // they stand in the bar. A kept item is not touched in either direction.
    for (int pos = 0; pos < pFrame->GetMenuBarItemCount(); ++pos) {
        const std::string text = pFrame->GetMenuBarItemText(pos);
        if (std::find(std::begin(kept), std::end(kept), text) == std::end(kept))
            pFrame->EnableMenuBarItem(pos, bEnable);
    }
}

void CShellFrameWindows::MarkFetchedArea(PICTURE *source, BOOL bMark)
{
    RBAND_REND_LAYER *band = source != nullptr ? source->viewRbandLayer() : nullptr;
    if (band == nullptr)
        return;
    // Removing takes away every shape under the same number 1 that marking adds with, not just the
    // one outline.
    if (!bMark) {
        band->removeAllShapes(1);
        reportedError();
        return;
    }
    // The first lens of the source's selection is the area being fetched.
    SELECTION *selection = nullptr;
    source->viewSelection(&selection);
    // The outline is reached by way of selection, lens, region and shape. If one of them is
    // missing, nothing is marked.
    LENS *lens = selection != nullptr ? selection->viewFirstLens() : nullptr;
    REGION *region = lens != nullptr ? lens->viewRegion() : nullptr;
    GEOM_COMP *outline = region != nullptr ? region->viewShape() : nullptr;
    if (outline != nullptr)
        band->addShape(outline, 1);
    reportedError();
}

void CShellFrameWindows::EndEditSource(UINT nButton)
{
    // Takes the mode apart in the order the steps depend on: mark and unwanted lenses first, while
    // the source is still open, then the window, then the user's picture, focus and menus. The
    // fetch frame is told near the end.
    SESSION *session = SESSION::current();
    if (!m_bEditSourceActive || session == nullptr)
        return;
    // The mark is only a display aid for this mode and goes whichever button ended it.
    MarkFetchedArea(m_pSource, FALSE);
    if (nButton == IDCANCEL && m_pSource != nullptr) {
        // Only a lens the mode saw made goes, found by its id: never
        // whatever the selection holds first.
        for (LENS *lens : LensesOf(m_pSource)) {
            // A lens that was there before the start is kept. The set being walked is a copy made
            // before the first deletion, so each lens is tested for being live before it is
            // touched.
            if (m_lensesBefore.count(lens) != 0 || !INT_OBJECT::isLive(lens))
                continue;
            // The lens leaves the selection, then the picture, and is deleted last, so neither
            // still refers to it when its memory is freed.
            SELECTION *selection = nullptr;
            m_pSource->viewSelection(&selection);
            if (selection != nullptr)
                selection->removeLens(lens, FALSE);
            m_pSource->removeGraphic(lens, nullptr);
            delete lens;
        }
        reportedError();
    }
    CMainFrame *frame = Frame();
    if (m_bOpListWasShown)
        if (CShellPalettes *palettes = CShellPalettes::current(); palettes != nullptr)
            palettes->ShowOpList(frame, TRUE);
    // Ahead of the SetFocus below, as the user's frame was disabled at the start.
    EnableDocumentFrames(TRUE, nullptr);
    // The caption and button bar were created on the source frame, so they are released before it
    // closes.
    m_pSourceCaption.reset();
    m_pSourceBar.reset();
    if (auto *child = dynamic_cast<CChildFrame *>(m_pSourceFrame); child != nullptr)
        child->CloseFrame();
    m_pSourceFrame = nullptr;
    m_bEditSourceActive = FALSE;
    // Opening the source window may have changed the session's current picture; the one saved at
    // the start is set again.
    if (m_pCallerPicture != nullptr)
        session->setCurrentPicture(m_pCallerPicture);
    if (CTessalyView *view = activeViewOf(m_pUserFrame); view != nullptr && frame != nullptr) {
        const auto children = frame->MDIChildren();
        if (std::find(children.begin(), children.end(), m_pUserFrame) != children.end()) {
            m_pUserFrame->SetFocus();
            session->setCurrentBred(view->m_pBred);
        }
    }
    EnableMenusForEditSource(frame, TRUE);
    // Once the source window has gone: full-screen mode is the user's
    // window's, not the closing one's.
    RestoreFrameState(m_bSourceWasFullScreen, m_bSourceWasMaximized, m_pUserFrame);
    LensEditor()->RefreshOpList();
    // The tool already chosen is set once more, so the switcher applies it after the return to the
    // user's picture. Tool 0 is left alone, and the palette is not created for this, only looked
    // up.
    if (CToolsPalette *tools = CToolsPalette::Get(FALSE); tools != nullptr && tools->GetCurrentTool() != 0)
        if (TOOL_SWITCHER *switcher = TOOL_SWITCHER::current(); switcher != nullptr)
            switcher->setTool(tools->GetCurrentTool());
    session->broadcastChange(CHANGE_PICTURE);
    reportedError();
    // Cancel is translated into the fetch state's own code; another button's number is passed
    // through unchanged.
    m_pFetchFrame->EndEditSource(nButton == IDCANCEL ? FETCH_EDIT_SOURCE_CANCELLED : int(nButton));
    m_pSource = nullptr;
    m_pUserFrame = nullptr;
    // The set holds plain pointers, so it is emptied rather than kept until the next start.
    m_lensesBefore.clear();
    // Last, the operation that asked for the fetch is handed back to the lens editor, after the
    // source window has closed and the frames are enabled.
    if (m_pCallerOp != nullptr)
        LensEditor()->EditEffectOperation(99, reinterpret_cast<BRED_OP *>(m_pCallerOp));
    m_pCallerOp = nullptr;
}
