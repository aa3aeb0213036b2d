/*
 * Turns files, clipboard sizes and user settings into pictures held by documents, and manages how
 * those documents are sized, titled and closed. An open goes by m_nFormatCode either to
 * OpenNativePicture or to the file selector, while a new picture is created by makeNewPicture. On
 * success m_pPicture is set before ComputeInitialSize, which reads the picture's size from it.
 * Failures travel through the shared error slots, which are tested after calls and put before the
 * user by showPendingDocviewError. Application settings and window facts come from the installed
 * DOCVIEW_HOST, and session-wide work goes through SESSION::current(), which may be null.
 */
#include "app/docview/tessaly_doc.h"

#include "app/afx/afx_screen.h"
#include "app/docview/child_frame.h"
#include "app/docview/docview_host.h"
#include "app/res/resource_ids.h"
#include "editor/bred.h"
#include "editor/bred_list.h"
#include "editor/display/canvas.h"
#include "formats/custom_file_select.h"
#include "formats/import_img_raster_file.h"
#include "foundation/error_slots.h"
#include "foundation/op_raster_mgr.h"
#include "foundation/ty_path.h"
#include "picture/libraries/picture_directory.h"
#include "picture/picture/picture.h"
#include "pixels/color.h"
#include "platform/clipboard.h"
#include "platform/message_host.h"
#include "resources/string_table.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>

IMPLEMENT_DYNCREATE(CTessalyDoc, CDocument)
IMPLEMENT_DYNCREATE(CTsyDoc, CTessalyDoc)
IMPLEMENT_DYNCREATE(CForeignDoc, CTessalyDoc)
IMPLEMENT_DYNCREATE(CGifDoc, CForeignDoc)
IMPLEMENT_DYNCREATE(CTifDoc, CForeignDoc)
IMPLEMENT_DYNCREATE(CBmpDoc, CForeignDoc)
IMPLEMENT_DYNCREATE(CJpegDoc, CForeignDoc)
IMPLEMENT_DYNCREATE(CPictDoc, CForeignDoc)
IMPLEMENT_DYNCREATE(CPS20Doc, CForeignDoc)
IMPLEMENT_DYNCREATE(CPS30Doc, CForeignDoc)
IMPLEMENT_DYNCREATE(CPhotoCDDoc, CForeignDoc)
IMPLEMENT_DYNCREATE(CScitexCtDoc, CForeignDoc)
IMPLEMENT_DYNCREATE(CScitexLwDoc, CForeignDoc)
IMPLEMENT_DYNCREATE(CTargaDoc, CForeignDoc)
IMPLEMENT_DYNCREATE(CRawDoc, CForeignDoc)
IMPLEMENT_DYNCREATE(CSunDoc, CForeignDoc)
IMPLEMENT_DYNCREATE(CImportImageDoc, CForeignDoc)

std::string CTessalyDoc::s_lastRequestedPath;
int32_t CTessalyDoc::s_lastChosenFormat = 0;
int32_t CTessalyDoc::s_openedByUser = 0;
// The starting width, height and resolution that OnNewDocument offers for a new picture, in the
// dialog as well as in the quiet case.
CSize CTsyDoc::s_rememberedNewSize{640, 480};
float CTsyDoc::s_rememberedResolution = 72.0f;
// A picture handed over to the next CTsyDoc::OnNewDocument, which takes it once and sets this back
// to null.
PICTURE *CTsyDoc::s_preparedPicture = nullptr;
// Must be set before CImportImageDoc::OnNewDocument runs; a null here makes that call refuse.
IMPORT_IMG_RASTER_FILE *CImportImageDoc::s_pendingImportImage = nullptr;

namespace {

DOCVIEW_HOST neutralHost;
// Null means that none is installed, and docviewHost() then answers neutralHost, so callers need
// no null test.
DOCVIEW_HOST *installedHost = nullptr;

// The longest path StorePath keeps, in bytes; the rest of a longer one is cut off.
constexpr std::size_t PATH_FIELD_MAX = 259;

// A new picture's file name from the session's scratch names that no file
// of the picture folder has: the scratch names are free in the scratch
// folder, and the picture folder keeps the files of earlier sessions.
std::string freshPictureName(SESSION *session, PICTURE_DIRECTORY *directory)
{
    OP_RASTER_MGR *names = session->viewScratchNames();
    if (names == nullptr || directory == nullptr)
        return {};
    // The bound keeps a folder full of clashing names from holding the program in this loop; after
    // 10000 tries the empty result makes makeNewPicture give up.
    for (int attempt = 0; attempt < 10000; ++attempt) {
        char *name = nullptr;
        names->genPicturePathName(&name);
        if (errorPending() || name == nullptr)
            return {};
        // The error_code form does not throw. If the folder cannot be examined, exists answers
        // false and the name counts as free, leaving it to the creation to report the trouble. The
        // name is appended directly, so the folder's string has to end in its separator.
        std::error_code ignored;
        if (!std::filesystem::exists(std::string(directory->viewPath()->viewString()) + name, ignored))
            return name;
    }
    return {};
}

// Makes a new picture in the session's current picture folder under a fresh
// name, with the progress the user sees meanwhile; `make` creates it there.
// A failure is shown and answers null.
PICTURE *makeNewPicture(SESSION *session,
                        const std::function<void(PICTURE_DIRECTORY *, const char *, PICTURE **)> &make)
{
    PICTURE_DIRECTORY *directory = nullptr;
    session->viewCurrentPicDir(&directory);
    // The name is sought only while no error is pending, so that a failure to find the folder is
    // the one reported.
    const std::string fileName = !errorPending() ? freshPictureName(session, directory) : std::string();
    if (errorPending() || directory == nullptr || fileName.empty()) {
        showPendingDocviewError();
        return nullptr;
    }
    session->beginProgress(1, loadString(10009));
    session->beginProgressStep();
    session->reportProgress(0.7f);
    PICTURE *picture = nullptr;
    make(directory, fileName.c_str(), &picture);
    // The outcome is kept here because showing the error and the cleanup below may change the
    // error state; the return value must not depend on what is pending by then.
    const bool failed = errorPending() || picture == nullptr;
    if (failed)
        showPendingDocviewError();
    else
        session->reportProgress(1.0f);
    // Success and failure both pass through here, so that the step and the progress begun above
    // are closed in reverse order either way.
    session->resetCursors();
    session->endProgressStep();
    session->closeProgress();
    return failed ? nullptr : picture;
}

} // namespace

// Shows the pending error and takes it out of the slots. In a quiet session, or for
// ERR_SILENT_ABORT, the text is still taken but no box appears, so callers may go on as if the
// error had been dealt with. Without a pending error it does nothing.
void showPendingDocviewError()
{
    if (!errorPending())
        return;
    SESSION *session = SESSION::current();
    const bool quiet = session != nullptr && session->isQuiet();
    // Decided before takeErrorBoxText, while errorCode[errorLevel] still describes the pending
    // error.
    const bool shown = !quiet && errorCode[errorLevel] != ERR_SILENT_ABORT;
    const std::string text = takeErrorBoxText();
    if (shown)
        if (MESSAGE_HOST *host = currentMessageHost(); host != nullptr)
            host->showMessageBox(text.c_str(), "", 0);
}

// The pointer is kept, not copied, so the host must outlive its use here; installing null brings
// back neutralHost.
void installDocviewHost(DOCVIEW_HOST *host) { installedHost = host; }

DOCVIEW_HOST &docviewHost() { return installedHost != nullptr ? *installedHost : neutralHost; }

BEGIN_MESSAGE_MAP(CTessalyDoc, CDocument)
    ON_COMMAND(ID_FILE_SAVE, OnFileSave)
    ON_COMMAND(ID_FILE_SAVE_AS, OnFileSaveAs)
    ON_COMMAND(ID_FILE_CLOSE, OnFileClose)
    ON_COMMAND(ID_DOC_EDIT_UNDO, OnEditUndo)
    ON_UPDATE_COMMAND_UI(ID_DOC_EDIT_UNDO, OnUpdateEditUndo)
    ON_COMMAND(ID_DOC_EDIT_CUT, OnEditCut)
    ON_COMMAND(ID_DOC_EDIT_COPY, OnEditCopy)
    ON_COMMAND(ID_DOC_EDIT_PASTE, OnEditPaste)
    ON_COMMAND(ID_DOC_EDIT_DUPLICATE, OnEditDuplicate)
    ON_COMMAND(ID_DOC_EDIT_DELETE, OnEditDelete)
    ON_COMMAND(ID_DOC_EDIT_SELECT_NONE, OnEditSelectNone)
    ON_COMMAND(ID_DOC_EDIT_SELECT_ALL, OnEditSelectAll)
    ON_UPDATE_COMMAND_UI(ID_DOC_EDIT_CUT, OnUpdateSelectionCommand)
    ON_UPDATE_COMMAND_UI(ID_DOC_EDIT_COPY, OnUpdateSelectionCommand)
    ON_UPDATE_COMMAND_UI(ID_DOC_EDIT_DUPLICATE, OnUpdateSelectionCommand)
    ON_UPDATE_COMMAND_UI(ID_DOC_EDIT_SELECT_NONE, OnUpdateSelectionCommand)
    ON_UPDATE_COMMAND_UI(ID_DOC_EDIT_PASTE, OnUpdateEditPaste)
    ON_UPDATE_COMMAND_UI(ID_DOC_EDIT_DELETE, OnUpdateEditDelete)
    ON_UPDATE_COMMAND_UI(ID_DOC_EDIT_SELECT_ALL, OnUpdateEditSelectAll)
    ON_COMMAND(ID_DOC_EDIT_CENTER_SELECTION, OnEditCenterSelection)
    ON_UPDATE_COMMAND_UI(ID_DOC_EDIT_CENTER_SELECTION, OnUpdateEditCenterSelection)
    ON_COMMAND(ID_DOC_VIEW_ZOOM_IN, OnViewZoomIn)
    ON_COMMAND(ID_DOC_VIEW_ZOOM_OUT, OnViewZoomOut)
    ON_COMMAND(ID_DOC_VIEW_ACTUAL_SIZE, OnViewActualSize)
    ON_UPDATE_COMMAND_UI(ID_DOC_VIEW_ZOOM_IN, OnUpdateViewZoomIn)
    ON_UPDATE_COMMAND_UI(ID_DOC_VIEW_ZOOM_OUT, OnUpdateViewZoomOut)
    ON_UPDATE_COMMAND_UI(ID_DOC_VIEW_ACTUAL_SIZE, OnUpdateViewActualSize)
    ON_COMMAND_RANGE(ID_ENGINE_RGB_MODE, ID_ENGINE_RGB_MODE, OnColorMode)
    ON_COMMAND_RANGE(ID_ENGINE_GRAYSCALE, ID_ENGINE_GRAYSCALE, OnColorMode)
END_MESSAGE_MAP()

CTessalyDoc::CTessalyDoc() = default;

// Makes a browse-only document on an existing picture. The name and delay lists are copied, so the
// caller's vectors may go afterwards; a null list leaves the member empty. frameCount is stored as
// given and not compared with the lengths of the lists.
CTessalyDoc::CTessalyDoc(PICTURE *picture, const std::vector<std::string> *frameNames,
                         const std::vector<int32_t> *frameDelays, int32_t frameCount)
    : m_pPicture(picture), m_bBrowseOnly(TRUE), m_nFrameCount(frameCount)
{
    if (frameNames != nullptr)
        m_frameNames = *frameNames;
    if (frameDelays != nullptr)
        m_frameDelays = *frameDelays;
}

CTessalyDoc::~CTessalyDoc()
{
    // The list only gathers operations that belong to their lenses.
    if (m_opList != nullptr)
        m_opList->removeAll();
}

BOOL CTessalyDoc::OnNewDocument() { return CDocument::OnNewDocument() ? TRUE : FALSE; }

// Answers null in two ways: with an error still pending, which the caller shows, or with none
// pending after message 4044 has already told the user. Callers can therefore call
// showPendingDocviewError on null without a second box.
PICTURE *CTessalyDoc::OpenNativePicture(const char *path)
{
    TY_PATH where(path);
    Boolean held = FALSE, isPictureFile = FALSE;
    PICTURE *picture = CUSTOM_FILE_SELECT::cachedNativePicture(&where, &held, &isPictureFile,
                                                               "CTsyDoc::OnOpenDocument(const char *)");
    if (errorPending())
        return nullptr;
    if (picture == nullptr || !isPictureFile) {
        // The cache let go of what it made for this file; a picture it held
        // before stays with the windows that show it.
        if (SESSION *session = SESSION::current(); session != nullptr)
            session->showMessage(4044, 0, 0);
        return nullptr;
    }
    // Opened for editing, as the editors close their pictures; a file that
    // cannot be written is still shown.
    if (!held || !picture->isAcquired()) {
        // Reached unless the cache already held the picture and it is acquired. If the first open
        // fails, its error is cleared and the second is tried; only an error from the second is
        // still pending at the return and turns the result into null.
        picture->open(TRUE, FALSE);
        if (errorPending()) {
            clearError();
            picture->open(FALSE, FALSE);
        }
    }
    return errorPending() ? nullptr : picture;
}

// Nothing is stored in the document until the picture has been obtained and read, so a failed open
// leaves the members as they were. Code 1 takes the native route; another code is passed to the
// file selector as the wanted format.
BOOL CTessalyDoc::OnOpenDocument(const char *path)
{
    if (path == nullptr || *path == '\0')
        return FALSE;
    PICTURE *picture = nullptr;
    bool readFromImage = false;
    if (m_nFormatCode == 1) {
        picture = OpenNativePicture(path);
    } else {
        theFileSelect().openPicture(path, &picture, m_nFormatCode);
        // A file of our own format opens as the picture it holds; any other
        // is read into a new picture of the session's picture folder.
        readFromImage = theFileSelect().format != FORMAT_NATIVE;
    }
    // An image file is read whole before its window opens: a file whose
    // pixels cannot be read opens no window, where reading it on the first
    // display would leave a window on a picture that has no store.
    if (picture != nullptr && !errorPending() && picture->isDeferred())
        picture->readDeferredFile();
    if (picture == nullptr || errorPending()) {
        // A pending error explains itself. Without one, a missing file gets message 3040 with its
        // path.
        if (errorPending())
            showPendingDocviewError();
        else if (SESSION *session = SESSION::current(); session != nullptr && picture == nullptr &&
                                                         !std::filesystem::exists(path))
            session->showFormattedMessage(3040, path, nullptr);
        return FALSE;
    }
    StorePath(path);
    m_pPicture = picture;
    if (readFromImage)
        NoteReadFromImageFile();
    ComputeInitialSize();
    return TRUE;
}

// Setting m_bNeverSaved also makes GetDisplayName answer the document's title instead of the
// working file's name.
void CTessalyDoc::NoteReadFromImageFile()
{
    // The picture's file is a working file of the program's, which the user
    // never chose and cannot find again: the picture has no file of its own
    // yet.  It goes by the image file's name, and Save asks where to keep it.
    m_bNeverSaved = TRUE;
    m_bReadFromImage = TRUE;
}

void CTessalyDoc::StorePath(const char *path)
{
    m_szPath = path != nullptr ? path : "";
    if (m_szPath.size() > PATH_FIELD_MAX)
        m_szPath.resize(PATH_FIELD_MAX);
}

// Stores the path in absolute, normalised form: with /home/u as the current folder,
// "pics/../a.tif" becomes "/home/u/a.tif" and the title "a.tif". If no absolute path can be
// formed, the given text is used. A null path changes nothing.
void CTessalyDoc::SetPathName(const char *path, BOOL bAddToMRU)
{
    if (path == nullptr)
        return;
    std::error_code ignored;
    std::filesystem::path full = std::filesystem::absolute(path, ignored);
    const std::string text = full.empty() ? std::string(path) : full.lexically_normal().string();
    // The base is told FALSE because the recent list is kept through the host below, which is
    // skipped while a session's picture is being opened.
    CDocument::SetPathName(text.c_str(), FALSE);
    const std::string name = std::filesystem::path(text).filename().string();
    if (!name.empty())
        SetTitle(name.c_str());
    if (bAddToMRU && !docviewHost().IsOpeningSessionPicture())
        docviewHost().AddToRecentFileList(text.c_str());
}

// ---- Window size

CSize CTessalyDoc::InitialSizeFor(CSize picture, CSize client, int32_t outerHeight, int32_t buttonWidth,
                                  CSize screen, CSize *maximum)
{
    // A minimised or not yet laid out main window has no client area: the
    // screen stands for it, so no size below comes out of nothing.
    if (client.cx <= 0 || client.cy <= 0 || outerHeight < client.cy) {
        client = screen;
        outerHeight = screen.cy;
    }
    // Half the height the frame adds around the client area is taken as one border. With a client
    // of 1000 by 700, an outer height of 740 and a button width of 18, the border is 20 and the
    // largest window 960 by 622.
    const int32_t border = (outerHeight - client.cy) / 2;
    CSize most{client.cx - 2 * border, client.cy - border - buttonWidth - 40};
    // These floors also keep the upper limits below from falling under the lower ones, which would
    // make the two-sided limiting of the size contradict itself.
    most.cx = std::max<int32_t>(most.cx, 112);
    most.cy = std::max<int32_t>(most.cy, 84);
    if (maximum != nullptr)
        *maximum = most;
    if (picture.cx <= 0 || picture.cy <= 0)
        return {112, 84};
    CSize size{std::min<int32_t>(std::max<int32_t>(picture.cx, 112), most.cx),
               std::min<int32_t>(std::max<int32_t>(picture.cy, 84), most.cy)};
    // A picture that fits is shown whole; one smaller than 112 by 84 gets a window larger than
    // itself.
    if (picture.cx <= size.cx && picture.cy <= size.cy)
        return size;
    // The picture is divided by a whole factor above the larger ratio. For 2000 by 1000 in 960 by
    // 622 the ratio is 2.08, the factor 3 and the result 667 by 334. Adding 1 keeps a side from
    // becoming zero and still stays within the limit, because the factor exceeds the ratio. The
    // 112 by 84 floor is not applied again: 5000 by 100 gives 834 by 17.
    const double ratio = std::max(double(picture.cx) / size.cx, double(picture.cy) / size.cy);
    const int32_t factor = int32_t(ratio) + 1;
    return {picture.cx / factor + 1, picture.cy / factor + 1};
}

void CTessalyDoc::ComputeInitialSize()
{
    CSize picture;
    if (m_pPicture != nullptr) {
        int32_t w = 0, h = 0;
        m_pPicture->viewRefSize(&w, &h);
        // A size that cannot be read does not stop the opening. The sides start at zero, and if
        // they stay so InitialSizeFor answers 112 by 84.
        if (errorPending())
            clearError();
        picture = CSize{w, h};
    }
    // The picture's own size is taken unlimited here, and m_maximumSize keeps its former value.
    if (docviewHost().KeepPictureSize() && m_pPicture != nullptr) {
        m_initialSize = picture;
        return;
    }
    CWinApp *app = AfxGetApp();
    CWnd *main = app != nullptr ? app->m_pMainWnd : nullptr;
    CRect client, outer;
    if (main != nullptr && main->IsWindow()) {
        main->GetClientRect(&client);
        main->GetWindowRect(&outer);
    }
    CSize most;
    CSize size = InitialSizeFor(picture, CSize{client.Width(), client.Height()}, outer.Height(),
                                CWnd::GetSystemMetrics(SM_CXSIZE), AfxGetMaximizedSize(), &most);
    m_maximumSize = most;
    if (m_pPicture != nullptr)
        m_initialSize = size;
}

// ---- Titles

std::string CTessalyDoc::GetDisplayName() const
{
    if (m_pPicture == nullptr)
        return {};
    // The file of a never-saved picture is a working file under a generated name, which would mean
    // nothing to the user.
    if (m_bNeverSaved)
        return GetTitle();
    const TY_PATH *path = m_pPicture->viewFilePath();
    if (path == nullptr)
        return GetTitle();
    char name[260] = "";
    path->getFileName(name, sizeof name);
    return name;
}

// Changes the document's title and the caption of the frame around its first view; frames of
// further views are not touched here.
void CTessalyDoc::WriteTitle(const std::string &title)
{
    SetTitle(title.c_str());
    if (CView *view = GetFirstView(); view != nullptr)
        if (CFrameWnd *frame = view->GetParentFrame(); frame != nullptr)
            frame->SetWindowText(title.c_str());
}

void CTessalyDoc::UpdateTitle()
{
    if (m_nFormatCode == 1) {
        std::string name = GetDisplayName();
        if (!name.empty()) {
            // From here on m_szPath holds the bare file name, without its folder.
            StorePath(name.c_str());
            WriteTitle(name);
        }
        return;
    }
    // A foreign document of no file of its own.
    if (m_pPicture != nullptr && m_bNeverSaved && m_szPath.empty()) {
        if (SESSION *session = SESSION::current(); session != nullptr)
            session->nextDocumentNumber();
        // A non-empty m_szPath also keeps a later call from entering this branch and using up
        // another document number.
        StorePath("?");
        // The base version is called by name because this class's SetPathName would turn "?" into
        // an absolute path.
        CDocument::SetPathName("?", FALSE);
        WriteTitle("?");
    }
}

void CTessalyDoc::SetCaption(const char *text) { WriteTitle(text != nullptr ? text : ""); }

void CTessalyDoc::CloseEditor()
{
    if (m_pBred == nullptr)
        return;
    BRED *bred = m_pBred;
    // Cleared before the session closes the editor, so that a call coming back to this document
    // meanwhile finds no editor and cannot close it twice.
    m_pBred = nullptr;
    if (SESSION *session = SESSION::current(); session != nullptr)
        session->closeBred(bred);
}

float CTessalyDoc::GetResolution() const
{
    if (m_pPicture == nullptr)
        return 72.0f;
    float resolution = 72.0f;
    m_pPicture->viewResolution(&resolution);
    return resolution;
}

// Turns the canvas level into a signed factor with no zero: level 0 gives 1, level 3 gives 4,
// level -1 gives -2 and level -3 gives -4. Without a canvas it answers 127 and leaves *exponent
// unwritten.
int32_t CTessalyDoc::GetZoomFactor(int32_t *exponent) const
{
    V787_CANVAS *canvas = m_pBred != nullptr ? m_pBred->viewCanvas() : nullptr;
    if (canvas == nullptr)
        return 127;
    const int32_t level = canvas->viewZoomLevel();
    const int32_t factor = level >= 0 ? level + 1 : -(1 - level);
    // The value 8 means that the factor is no power of two from 1 to 16, as it lies outside the
    // real results of -4 to 4. Factor 4 gives 2, factor -4 gives -2, and factor 3 leaves 8.
    int32_t power = 8;
    const int32_t magnitude = factor < 0 ? -factor : factor;
    for (int32_t p = 0; p <= 4; ++p)
        if (magnitude == (1 << p))
            power = factor < 0 ? -p : p;
    if (exponent != nullptr)
        *exponent = power;
    return factor;
}

namespace {
// The rulers of the frame of the document's first view; null without.
CRulers *firstViewRulers(const CTessalyDoc *doc)
{
    CView *view = doc->GetFirstView();
    auto *child = view != nullptr ? dynamic_cast<CChildFrame *>(view->GetParentFrame()) : nullptr;
    return child != nullptr ? &child->Rulers() : nullptr;
}
} // namespace

// Only the rulers of the first view's frame follow the code; the views are redrawn whatever the
// code is, even without rulers.
void CTessalyDoc::OnChangeCode(int32_t code)
{
    if (CRulers *rulers = firstViewRulers(this); rulers != nullptr) {
        if (code == CHANGE_RESOLUTION_CODE) {
            rulers->UpdateFromView();
            rulers->Invalidate();
        } else if (code == CHANGE_RULERS_CODE) {
            rulers->SetScheme(docviewHost().RulerStyle());
            rulers->SetUnit(docviewHost().MeasurementUnit());
        } else if (code == CHANGE_UNIT_CODE) {
            rulers->SetUnit(docviewHost().MeasurementUnit());
        }
    }
    for (CView *view : m_views)
        view->Invalidate(FALSE);
}

void CTessalyDoc::AfterPresentationNew()
{
    m_bPresentation = TRUE;
    if (SESSION *session = SESSION::current(); session != nullptr)
        session->noteOpLayersChanged();
}

void CTessalyDoc::ApplyUnitChange(int32_t)
{
    // The unit is read from the host, not from the argument, so the host must already hold the new
    // unit when this is called.
    if (CRulers *rulers = firstViewRulers(this); rulers != nullptr)
        rulers->SetUnit(docviewHost().MeasurementUnit());
    for (CView *view : m_views)
        view->Invalidate();
}

// ---- Closing

BOOL CTessalyDoc::ConfirmClose()
{
    SESSION *session = SESSION::current();
    if (session == nullptr || m_pPicture == nullptr)
        return TRUE;
    const REVEAL_RECORD &reveal = session->viewRevealSourceTarget();
    // The question is needed only if this picture is the source of a defined reveal, since closing
    // it takes the reveal away.
    if (reveal.sourcePicture != m_pPicture || !session->isRevealDefined())
        return TRUE;
    if (!session->askMessage(3028))
        return FALSE;
    session->setRevealDefined(FALSE);
    session->forgetPicture(m_pPicture);
    // If the session cannot let go of the picture, the document stays open; the error is cleared
    // without a message.
    if (errorPending()) {
        clearError();
        return FALSE;
    }
    return TRUE;
}

// Answers whether the closing may go on. It asks only the question about the reveal and saves
// nothing itself.
BOOL CTessalyDoc::SaveModified()
{
    if (!ConfirmClose())
        return FALSE;
    CWinApp *app = AfxGetApp();
    if (app != nullptr && app->m_pMainWnd != nullptr)
        docviewHost().ForgetDocument(GetDisplayName().c_str());
    return TRUE;
}

void CTessalyDoc::OnFileClose()
{
    // Collected before anything closes: closing a frame changes m_views, and after the last one
    // the document may be gone, so the closing loop uses only this local list. A frame holding two
    // views of the document is listed once.
    std::vector<CChildFrame *> frames;
    for (CView *view : m_views)
        if (auto *frame = dynamic_cast<CChildFrame *>(view->GetParentFrame()); frame != nullptr)
            if (std::find(frames.begin(), frames.end(), frame) == frames.end())
                frames.push_back(frame);
    // The frames go one by one; the last one's going takes the document.
    for (CChildFrame *frame : frames)
        frame->CloseFrame();
}

// Refuses while the picture is not an open version or the main window has no menu; only then is
// the base asked.
BOOL CTessalyDoc::CanCloseFrame(CFrameWnd *pFrame)
{
    if (m_pPicture != nullptr && !m_pPicture->isOpenVersion())
        return FALSE;
    if (!docviewHost().MainWindowHasMenu())
        return FALSE;
    return CDocument::CanCloseFrame(pFrame);
}

// ---- The native document

CTsyDoc::CTsyDoc() { m_nFormatCode = 1; }

BOOL CTsyDoc::OnOpenDocument(const char *path)
{
    if (path == nullptr || *path == '\0')
        return FALSE;
    PICTURE *picture = OpenNativePicture(path);
    if (picture == nullptr) {
        // Silent if OpenNativePicture has already given its own message and left no error pending.
        showPendingDocviewError();
        return FALSE;
    }
    m_pPicture = picture;
    StorePath(path);
    ComputeInitialSize();
    // An editor can be here already if the document is opened anew in place; the session is then
    // told that the picture beneath it has changed.
    if (m_pBred != nullptr)
        if (SESSION *session = SESSION::current(); session != nullptr)
            session->broadcastChange(CHANGE_PICTURE);
    return TRUE;
}

BOOL CTsyDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument())
        return FALSE;
    // A prepared picture skips the dialog and the creation. The static pointer is cleared so that
    // the next new document does not get the same picture.
    if (s_preparedPicture != nullptr) {
        m_pPicture = s_preparedPicture;
        s_preparedPicture = nullptr;
        return TRUE;
    }
    SESSION *session = SESSION::current();
    if (session == nullptr)
        return FALSE;
    // Quietly: the session's background at the remembered size; else as
    // the user sets it up, starting from there.
    NEW_PICTURE_SETTINGS settings;
    settings.width = s_rememberedNewSize.cx;
    settings.height = s_rememberedNewSize.cy;
    settings.resolution = s_rememberedResolution;
    COLOR *sessionBackground = nullptr;
    session->viewBackgroundColor(&sessionBackground);
    COLOR *background = sessionBackground;
    // Declared out here because background may point to it and is used by the creation further
    // down; inside the branch it would be gone by then.
    RGB_COLOR chosen(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    if (docviewHost().IsQuietNew()) {
        // A size of zero by zero means that the clipboard offers none, and the remembered size
        // stays.
        if (const CSize proposed = GetClipboardImageSize(); proposed.cx != 0 || proposed.cy != 0) {
            settings.width = proposed.cx;
            settings.height = proposed.cy;
        }
    } else {
        // A cancelled dialog ends the call before a file name is drawn or a picture made.
        if (!docviewHost().AskNewPicture(&settings))
            return FALSE;
        if (!settings.sessionBackground) {
            chosen.setRGB(settings.red, settings.green, settings.blue);
            background = &chosen;
        }
    }
    PICTURE *picture = makeNewPicture(session, [&](PICTURE_DIRECTORY *directory, const char *name, PICTURE **made) {
        // Sides below 1 are raised to 1 before the conversion to unsigned, where a negative one
        // would become huge. The resolution is rounded to a whole number, so 72.5 becomes 73.
        directory->createPicture(name, uint32_t(std::max<int32_t>(settings.width, 1)),
                                 uint32_t(std::max<int32_t>(settings.height, 1)),
                                 uint32_t(std::lround(settings.resolution)), background, made, Otype(settings.pixelType));
    });
    if (picture == nullptr)
        return FALSE;
    m_pPicture = picture;
    m_bPasteAfterCreate = settings.import;
    m_bNeverSaved = TRUE;
    ComputeInitialSize();
    return TRUE;
}

CSize CTsyDoc::GetClipboardImageSize()
{
    CLIPBOARD *clipboard = currentClipboard();
    std::vector<uint8_t> bytes;
    // Little-endian 32-bit fields of the block, read only inside it.
    const auto field = [&bytes](std::size_t at) {
        // Put together as unsigned, so that a high top byte does not overflow a signed shift; the
        // final cast brings back the sign. The bytes 80 02 00 00 in hexadecimal give 640. The
        // lambda checks no bounds, hence the size tests before its uses.
        return int32_t(uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
                       uint32_t(bytes[at + 3]) << 24);
    };
    if (clipboard->isFormatAvailable(CLIPBOARD_IMAGE)) {
        // A bitmap header: its size, then the width and height.
        if (!clipboard->viewData(CLIPBOARD_IMAGE, &bytes) || bytes.size() < 12)
            return {};
        const int32_t width = field(4), height = field(8);
        return width > 0 && height > 0 ? CSize{width, height} : CSize{};
    }
    // Text takes precedence over a metafile: with both on the clipboard no size is proposed.
    if (clipboard->isFormatAvailable(CLIPBOARD_TEXT))
        return {};
    if (clipboard->isFormatAvailable(CLIPBOARD_METAFILE)) {
        // The metafile header: type, size, then the bounds left, top,
        // right, bottom.
        if (!clipboard->viewData(CLIPBOARD_METAFILE, &bytes) || bytes.size() < 24)
            return {};
        // Subtracted in 64 bits, since bounds from -2000000000 to 2000000000 give 4000000000,
        // which does not fit 32 bits; such a width is refused below instead of wrapping round.
        const int64_t width = int64_t(field(16)) - field(8), height = int64_t(field(20)) - field(12);
        if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX)
            return {};
        return CSize{int32_t(width), int32_t(height)};
    }
    return {};
}

void CTsyDoc::SetUntitledTitle(std::string *title)
{
    SESSION *session = SESSION::current();
    const int32_t number = session != nullptr ? session->nextDocumentNumber() : 1;
    // The first document gets a blank in place of its number: "Name%1" would become "Name " for 1
    // and "Name3" for 3. A text without %1 is used unchanged.
    const std::string insert = number < 2 ? std::string(" ") : std::to_string(number);
    std::string text = loadString(5015);
    if (std::size_t at = text.find("%1"); at != std::string::npos)
        text.replace(at, 2, insert);
    if (title != nullptr)
        *title = text;
    WriteTitle(text);
}

void CTsyDoc::AttachOpenedPicture()
{
    // Takes the session's current picture only if the document has none yet, so a picture already
    // attached is never replaced.
    if (SESSION *session = SESSION::current(); session != nullptr && m_pPicture == nullptr) {
        PICTURE *picture = nullptr;
        session->viewCurrentPicture(&picture);
        m_pPicture = picture;
    }
}

void CTsyDoc::UpdateTitle(const char *title)
{
    // Changes the document's title alone; unlike WriteTitle it does not set the frame's caption.
    // An empty or null title is ignored.
    if (title != nullptr && *title != '\0')
        SetTitle(title);
}

// ---- The foreign documents

CForeignDoc::CForeignDoc() { m_nFormatCode = 0; }

// The base constructor has set 0 by the time the body runs, and the body replaces it with the code
// that the inherited OnOpenDocument passes to the file selector. Code 1 must not be used here,
// because it selects the native route.
#define LW_FOREIGN_CODE(name, code)                                                                                   \
    name::name() { m_nFormatCode = code; }
LW_FOREIGN_CODE(CTifDoc, 2)
LW_FOREIGN_CODE(CPictDoc, 3)
LW_FOREIGN_CODE(CPS30Doc, 4)
LW_FOREIGN_CODE(CPS20Doc, 5)
LW_FOREIGN_CODE(CScitexCtDoc, 7)
LW_FOREIGN_CODE(CPhotoCDDoc, 9)
LW_FOREIGN_CODE(CBmpDoc, 10)
LW_FOREIGN_CODE(CTargaDoc, 12)
LW_FOREIGN_CODE(CJpegDoc, 14)
LW_FOREIGN_CODE(CGifDoc, 15)
LW_FOREIGN_CODE(CRawDoc, 16)
#undef LW_FOREIGN_CODE

namespace {

// The open of a format fixed by the class: a file that gives no picture is
// refused, as every other document refuses it.
BOOL openFixedFormat(const char *path, int16_t format, PICTURE **out)
{
    *out = nullptr;
    if (path == nullptr || *path == '\0')
        return FALSE;
    theFileSelect().openPicture(path, out, format);
    // An error counts as a refusal even if a picture came back; *out is then null again, so the
    // caller cannot attach a half-read picture.
    if (*out == nullptr || errorPending()) {
        showPendingDocviewError();
        *out = nullptr;
        return FALSE;
    }
    return TRUE;
}

} // namespace

// Unlike the inherited open, this one asks for format 8 directly, does not look at m_nFormatCode,
// and treats whatever it opens as read from an image file.
BOOL CScitexLwDoc::OnOpenDocument(const char *path)
{
    PICTURE *picture = nullptr;
    if (!openFixedFormat(path, 8, &picture))
        return FALSE;
    m_pPicture = picture;
    StorePath(path);
    NoteReadFromImageFile();
    ComputeInitialSize();
    return TRUE;
}

// The same course as CScitexLwDoc, with format 13.
BOOL CSunDoc::OnOpenDocument(const char *path)
{
    PICTURE *picture = nullptr;
    if (!openFixedFormat(path, 13, &picture))
        return FALSE;
    m_pPicture = picture;
    StorePath(path);
    NoteReadFromImageFile();
    ComputeInitialSize();
    return TRUE;
}

BOOL CImportImageDoc::OnNewDocument()
{
    // The pending image is tested first, so that a call without one is refused before the base has
    // begun a new document.
    if (s_pendingImportImage == nullptr || !CDocument::OnNewDocument())
        return FALSE;
    SESSION *session = SESSION::current();
    if (session == nullptr)
        return FALSE;
    PICTURE *picture = makeNewPicture(session, [](PICTURE_DIRECTORY *directory, const char *name, PICTURE **made) {
        directory->createPicture(name, s_pendingImportImage, FALSE, made);
    });
    if (picture == nullptr)
        return FALSE;
    m_pPicture = picture;
    // The created file bears a generated name, so the document counts as having no file of the
    // user's choosing.
    m_bNeverSaved = TRUE;
    ComputeInitialSize();
    return TRUE;
}
