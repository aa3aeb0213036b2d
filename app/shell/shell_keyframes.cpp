// The keyframes of the keyframe editor's picture and the frames generated
// between them.  The rows of the Keyframes window are the picture's
// snapshot versions, oldest first, without the record that stands for the
// working version; a row's in-between count is its version's value.
#include "app/shell/shell_keyframes.h"

#include "app/controls/pix_store_bitmap.h"
#include "app/docview/docview_host.h"
#include "app/docview/progress_front.h"
#include "app/shell/main_frame.h"
#include "app/shell/tessaly_app.h"
#include "editor/bred.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "foundation/pers_linked_list.h"
#include "foundation/pers_object_file.h"
#include "picture/objects/snapshot.h"
#include "picture/picture/picture.h"
#include "platform/progress_host.h"
#include "pixels/pix_store.h"
#include "pixels/scratch_manager.h"
#include "resources/string_table.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Set by the constructor and cleared by the destructor only if it still points at that object, so
// a newer object that took its place stays in force.
CShellKeyframes *theShellKeyframes = nullptr;

constexpr int32_t STRING_RENDER_ANIMATION = 6101;
constexpr int32_t STRING_PREVIEW_ANIMATION = 6102;
constexpr int32_t STRING_CURRENT_SNAPSHOT = 1019;
constexpr COLORREF KEYFRAME_THUMBNAIL_BACKGROUND = RGB(255, 255, 255);

// Asked afresh at each use instead of being kept in a field, because the session can end before
// this object does; callers check for null.
SESSION *keyframeSession() { return SESSION::current(); }

} // namespace

std::string CShellKeyframes::s_lastExtension = "gif";
DWORD CShellKeyframes::s_lastFilterIndex = 1;

// The session's changes reach the Keyframes window while it exists.
class CShellKeyframes::SESSION_RECEIVER : public SESSION_CHANGE_RECEIVER {
public:
    explicit SESSION_RECEIVER(CShellKeyframes *owner) : m_owner(owner) {}
    // Answers without calling KeyframesWindow(), which would make a window just by being asked. A
    // window set by another owner is looked at before the own one, the same precedence
    // KeyframesWindow() uses.
    bool isPresent() override
    {
        CEffectKeyframeDialog *window = m_owner->m_pWindow != nullptr ? m_owner->m_pWindow : m_owner->m_ownWindow.get();
        return window != nullptr && window->IsWindow();
    }
    void noteChange(int32_t code) override { m_owner->KeyframesWindow()->OnSessionChange(code); }

private:
    CShellKeyframes *m_owner;
};

// The window is made before the toolbar hook and the session receiver are installed, so both find
// one when they fire. The session gets a raw pointer to m_receiver and the frame a lambda holding
// this; LeaveSession() and the destructor must take them back. With no session at this moment no
// receiver is registered.
CShellKeyframes::CShellKeyframes(CWnd *pMainFrame)
    : m_pMainFrame(pMainFrame), m_receiver(std::make_unique<SESSION_RECEIVER>(this))
{
    theShellKeyframes = this;
    installKeyframePictureState(this);
    InstallAviChooser(TRUE);
    KeyframesWindow();
    // The toolbar's Start Animation Preview plays the Keyframes window's
    // preview, whichever window holds the rows then.
    if (auto *frame = dynamic_cast<CMainFrame *>(m_pMainFrame); frame != nullptr)
        frame->m_playFastPreview = [this] { KeyframesWindow()->PreviewAnimation(); };
    if (SESSION *session = keyframeSession(); session != nullptr)
        session->setChangeReceiver(SESSION::KEYFRAMES, m_receiver.get());
}

// Must run while the session still exists, since freeing the frame lists gives their stores back
// to the session's scratch manager. The destructor calls it again; by then the lists are null and
// the thumbnails gone, so the second call does no harm.
void CShellKeyframes::LeaveSession()
{
    FreeFrames();
    if (SESSION *session = keyframeSession(); session != nullptr)
        session->setChangeReceiver(SESSION::KEYFRAMES, nullptr);
    m_pKeyframeEditor = nullptr;
}

CShellKeyframes::~CShellKeyframes()
{
    LeaveSession();
    // The main frame may already be gone when this object dies, so it is touched only if the
    // window classes still know it as a live object.
    if (m_pMainFrame != nullptr && CWnd::IsLiveObject(m_pMainFrame))
        if (auto *frame = dynamic_cast<CMainFrame *>(m_pMainFrame); frame != nullptr) {
            // The hook captured this and the frame holds a plain pointer to the own window, so
            // both are cleared before the window is destroyed below.
            frame->m_playFastPreview = nullptr;
            if (m_ownWindow != nullptr)
                frame->SetKeyframesWindow(nullptr);
        }
    if (m_ownWindow != nullptr && m_ownWindow->IsWindow())
        m_ownWindow->DestroyWindow();
    m_ownWindow.reset();
    installKeyframePictureState(nullptr);
    InstallAviChooser(FALSE);
    if (theShellKeyframes == this)
        theShellKeyframes = nullptr;
}

CShellKeyframes *CShellKeyframes::current() { return theShellKeyframes; }

// ---- The Keyframes window

CEffectKeyframeDialog *CShellKeyframes::KeyframesWindow()
{
    // A window set by another owner wins over the own one. Since the answer can change between
    // calls, code here asks again each time instead of keeping the pointer. Without a main frame
    // window the dialog object is made but its window is not created.
    if (m_pWindow != nullptr)
        return m_pWindow;
    if (m_ownWindow == nullptr) {
        m_ownWindow = std::make_unique<CEffectKeyframeDialog>();
        if (m_pMainFrame != nullptr && m_pMainFrame->IsWindow()) {
            m_ownWindow->Create(m_pMainFrame);
            m_ownWindow->ShowWindow(SW_HIDE);
            // The frame shows, hides and remembers it with the palettes.
            if (auto *frame = dynamic_cast<CMainFrame *>(m_pMainFrame); frame != nullptr)
                frame->SetKeyframesWindow(m_ownWindow.get());
        }
    }
    return m_ownWindow.get();
}

// The pointer is borrowed and never deleted here. An own window made earlier is kept meanwhile and
// is answered again once null is set. The rows are not carried over from one window to the other.
void CShellKeyframes::SetKeyframesWindow(CEffectKeyframeDialog *window) { m_pWindow = window; }

// ---- The keyframe editor and its picture

PICTURE *CShellKeyframes::KeyframePicture() const
{
    return m_pKeyframeEditor != nullptr ? m_pKeyframeEditor->viewPicture() : nullptr;
}

std::vector<CShellKeyframes::ROW> CShellKeyframes::Rows()
{
    // The names and counts are copied, so the result stays usable while the window's rows change,
    // for instance during a run that lasts many frames.
    std::vector<ROW> rows;
    CEffectKeyframeDialog *window = KeyframesWindow();
    for (int i = 0; i < window->GetKeyframeCount(); ++i)
        if (CPixStoreBitmap *row = window->GetKeyframe(i); row != nullptr)
            rows.push_back({row->GetName(), row->m_nValue});
    return rows;
}

void CShellKeyframes::ReloadKeyframes(BOOL bForce)
{
    SESSION *session = keyframeSession();
    if (session == nullptr)
        return;
    BRED *current = nullptr;
    session->viewCurrentBred(&current);
    // An unforced call returns early when the editor is the same, so a change within the same
    // picture needs bForce to show. Otherwise the rows are emptied first, and an editor without a
    // picture leaves the window empty.
    if (!bForce && current == m_pKeyframeEditor)
        return;
    m_pKeyframeEditor = current;
    CEffectKeyframeDialog *window = KeyframesWindow();
    window->RemoveAllKeyframes();
    PICTURE *picture = KeyframePicture();
    if (picture == nullptr)
        return;
    window->EnableInBetweenFields(picture->isOpenVersion());
    // A picture showing a keyframe has the working version's list only in
    // its "Open Version"; a second view of the file reads it there.
    std::unique_ptr<PERS_OBJECT_FILE> second;
    PERS_OBJECT_FILE *file = picture;
    // The second view is read only for the snapshot list; the in-between counts below still come
    // from the picture itself. The unique_ptr closes the view on every way out.
    if (!picture->isOpenVersion()) {
        second.reset(new (std::nothrow) PERS_OBJECT_FILE(picture));
        if (second == nullptr) {
            reportOutOfMemory("CShellKeyframes::ReloadKeyframes( )");
            return;
        }
        second->setReadVersion("Open Version");
        file = second.get();
    }
    PERS_LINKED_LIST *list = nullptr;
    if (!errorPending())
        file->viewSnapshotList(&list);
    const char *currentName = loadString(STRING_CURRENT_SNAPSHOT);
    Boolean found = FALSE;
    PERS_OBJECT *member = nullptr;
    if (!errorPending() && list != nullptr)
        list->viewFirst(&member, &found);
    while (!errorPending() && found) {
        auto *record = dynamic_cast<SNAPSHOT_REC *>(member);
        if (record != nullptr) {
            char name[SNAPSHOT_NAME_SIZE] = {};
            record->viewName(name);
            // The record carrying the string table's name for the current snapshot stands for the
            // working version and is no keyframe, so it gets no row.
            if (std::strcmp(name, currentName) != 0) {
                PIX_STORE *thumbnail = nullptr;
                record->viewThumbnail(&thumbnail);
                int32_t count = 0;
                // Each call is made only if the one before left no error. A record without a
                // thumbnail gets no row, and the first error ends the walk with the rows added so
                // far left in the window.
                if (!errorPending())
                    picture->viewVersionValue(name, &count);
                if (!errorPending() && thumbnail != nullptr)
                    window->AddKeyframe(thumbnail, name, count, -1);
            }
        }
        if (!errorPending())
            list->viewNext(&member, &found);
    }
    // The total is updated and the second view closed even when the walk ended in an error; the
    // nested level keeps that error apart from whatever these steps meet.
    NESTED_LEVEL cleanup;
    window->UpdateTotalFrames(TRUE);
    second.reset();
}

void CShellKeyframes::SetInbetweenCounts(const int32_t *counts, int32_t n)
{
    KeyframesWindow()->SetInterFrameNums(counts, n);
}

// Counts the frames a run over the selection would give. With counts 3, 0 and 5 in rows 0 to 2 all
// selected, the total is 1 + (3 + 1) + (0 + 1) = 6; the 5 does not count, because nothing follows
// the last row. With no selection the answer is 1.
int32_t CShellKeyframes::SelectedFrameTotal()
{
    if (m_pKeyframeEditor == nullptr)
        return 0;
    int first = 0, last = 0;
    CEffectKeyframeDialog *window = KeyframesWindow();
    if (!window->GetSelectedFrameRange(&first, &last))
        return 1;
    // The range may come back with its ends reversed, for instance 4 to 1; the loop needs them
    // ascending.
    if (first > last)
        std::swap(first, last);
    // Summed in 64 bits and capped at INT32_MAX, so very large counts cannot wrap to a negative
    // total. A negative count is taken as 0, as GenerateFrames() does.
    int64_t total = 1;
    for (int i = first; i < last; ++i)
        if (CPixStoreBitmap *row = window->GetKeyframe(i); row != nullptr)
            total += int64_t(std::max(row->m_nValue, 0)) + 1;
    return int32_t(std::min<int64_t>(total, INT32_MAX));
}

// ---- Frames

void CShellKeyframes::GenerateFrames(BOOL bPreview, BOOL bUsePreviewList)
{
    PICTURE *picture = KeyframePicture();
    SESSION *session = keyframeSession();
    if (picture == nullptr || session == nullptr || !picture->isOpenVersion())
        return;
    // Read before the run, because generating may move the picture off its working version; the
    // clean-up hands it to returnToOpenVersion().
    const Boolean wasFast = picture->isInFastMode();
    const std::vector<ROW> rows = Rows();
    // A stop answered before this run is not this run's.
    CProgressFront *front = dynamic_cast<CProgressFront *>(currentProgressHost());
    if (front != nullptr)
        front->ForgetStop();
    m_bStopRequested = FALSE;
    // A guard object, so the flag drops on every way out. While it is up, RunStopped() can answer
    // TRUE and the preview-ended message asks for a stop instead of freeing frames the run is
    // still adding to.
    struct RUNNING {
        BOOL &flag;
        explicit RUNNING(BOOL &flag) : flag(flag) { flag = TRUE; }
        ~RUNNING() { flag = FALSE; }
    } running(m_bGenerating);
    // One interval between each pair of neighbouring rows: four rows give 3, one row gives 0, and
    // no rows give -1, which skips the loop. With a single row only the call after the loop makes
    // a frame.
    const int32_t intervals = int32_t(rows.size()) - 1;
    session->beginProgress(0, loadString(bPreview ? STRING_PREVIEW_ANIMATION : STRING_RENDER_ANIMATION));
    session->beginProgressStep();
    const Boolean useRender = bUsePreviewList ? TRUE : FALSE;
    // Interval i gives keyframe i and the images between it and keyframe i + 1, but not keyframe i
    // + 1 itself, which opens the next interval. Each keyframe therefore appears once. The
    // progress calls can leave an error too, hence the check before the images are made.
    for (int32_t i = 0; i < intervals && !errorPending(); ++i) {
        session->setProgressText(rows[size_t(i)].name.c_str());
        session->reportProgressCount(i + 1, intervals);
        if (errorPending())
            break;
        picture->generateIntermediaImages(rows[size_t(i)].name.c_str(), rows[size_t(i) + 1].name.c_str(),
                                          std::max(rows[size_t(i)].count, 0), nullptr, FALSE, useRender, nullptr,
                                          nullptr);
    }
    // The last keyframe as the last frame: a run of no in-between images
    // gives the start version's image alone.
    if (!errorPending() && !rows.empty())
        picture->generateIntermediaImages(rows.back().name.c_str(), rows.back().name.c_str(), 0, nullptr, FALSE,
                                          useRender, nullptr, nullptr);
    const bool failed = errorPending();
    {
        // Runs after success and failure alike. The nested level lets these steps work while the
        // run's error is pending, and clearError() drops only what they met themselves, so the
        // caller still sees why the run ended. The progress begun above is closed here in reverse
        // order.
        NESTED_LEVEL cleanup;
        if (failed)
            FreeFrames();
        if (!picture->isOpenVersion())
            picture->returnToOpenVersion(wasFast);
        clearError();
        session->endProgressStep();
        session->closeProgress();
    }
}

// The library may meet the display's stop where it cannot pass it on (in a
// clean-up block): the run asks the display again before every frame.
BOOL CShellKeyframes::RunStopped() const
{
    // Outside a run the answer is always FALSE, so a stop left over from an earlier run cannot
    // reject a frame. If the current progress host is not a CProgressFront, only m_bStopRequested
    // can stop the run.
    if (!m_bGenerating)
        return FALSE;
    if (m_bStopRequested)
        return TRUE;
    const CProgressFront *front = dynamic_cast<const CProgressFront *>(currentProgressHost());
    return front != nullptr && front->StopAnswered();
}

// Reached through CTessalyApp::takeIntermediateImage() for each image of a run. The destination
// depends on the state set beforehand: a list in m_pCollecting, else the frame sender, else the
// thumbnails. FramesList() sets m_pCollecting just for the length of its run.
void CShellKeyframes::CollectFrame(PIX_STORE *store)
{
    if (store == nullptr)
        return;
    if (RunStopped()) {
        // The stop is passed on as a pending error, which is what ends the loop in
        // GenerateFrames(). An error already pending is left alone, so its cause is not replaced
        // by the silent abort.
        if (!errorPending())
            reportError(ERR_SILENT_ABORT, "", "CShellKeyframes::CollectFrame( PIX_STORE * )");
        return;
    }
    if (m_pCollecting != nullptr) {
        if (m_pFrameSender != nullptr)
            m_pFrameSender->SendFrame(store);
        // The sender may have left an error, for instance when its client refuses the frame; then
        // the frame is not added to the list.
        if (!errorPending())
            AddFrameToList(store);
        return;
    }
    if (m_pFrameSender != nullptr) {
        m_pFrameSender->SendFrame(store);
        return;
    }
    AddThumbnail(store);
}

// The store belongs to the picture and is valid only during the call, so the list gets a copy in a
// temporary store from the scratch manager. DeleteFrameList() later gives that store back.
void CShellKeyframes::AddFrameToList(PIX_STORE *store)
{
    SCRATCH_MANAGER *scratch = SCRATCH_MANAGER::ofSession("CShellKeyframes::CollectFrame( PIX_STORE * )");
    if (errorPending())
        return;
    PIX_STORE *copy = nullptr;
    scratch->viewSimpleStore(&copy);
    if (!errorPending())
        copy->createCopyOf(store, 0);
    if (!errorPending())
        m_pCollecting->addAtEnd(copy);
    // The copy did not make it into the list, so it is released here on its own. FreeFrames() then
    // drops the list being built as well, so a list with a missing frame is never handed out.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        if (copy != nullptr)
            SCRATCH_MANAGER::releaseTmpStore(scratch, &copy);
        FreeFrames();
    }
}

void CShellKeyframes::AddThumbnail(PIX_STORE *store)
{
    // The player shows the frames one to one in its preview box.
    const CSize size = KeyframesWindow()->GetPreviewSize();
    // A preview box without area would give a size of 0; at least one pixel each way is used.
    const int width = std::max<int>(size.cx, 1), height = std::max<int>(size.cy, 1);
    uint32_t storeWidth = 0, storeHeight = 0;
    store->viewSize(&storeWidth, &storeHeight);
    if (errorPending())
        return;
    // Reduced to fit only when it does not fit already.
    const BOOL fit = int64_t(storeWidth) >= width || int64_t(storeHeight) >= height;
    m_thumbnails.push_back(
        new CPixStoreBitmap(store, nullptr, width, height, KEYFRAME_THUMBNAIL_BACKGROUND, FALSE, fit, ""));
}

// Takes the address of the field so that the field is null afterwards; a null list is left alone,
// which makes repeated calls harmless.
void CShellKeyframes::DeleteFrameList(PERS_LINKED_LIST **list)
{
    if (*list == nullptr)
        return;
    NESTED_LEVEL cleanup;
    SCRATCH_MANAGER *scratch = SCRATCH_MANAGER::ofSession();
    Boolean found = FALSE;
    PERS_OBJECT *member = nullptr;
    (*list)->viewFirst(&member, &found);
    // Each store is taken out of the list before it is released, so the list never refers to a
    // store already given back. An error ends the loop, but the list itself is still deleted.
    while (found && !errorPending()) {
        (*list)->remove();
        if (auto *store = dynamic_cast<PIX_STORE *>(member); store != nullptr)
            SCRATCH_MANAGER::releaseTmpStore(scratch, &store);
        if (errorPending())
            break;
        (*list)->viewFirst(&member, &found);
    }
    clearError();
    delete *list;
    *list = nullptr;
}

void CShellKeyframes::FreeFrames()
{
    for (CPixStoreBitmap *thumbnail : m_thumbnails)
        delete thumbnail;
    m_thumbnails.clear();
    // Must come before the two deletions: they set the fields to null, and the comparison could
    // then no longer tell that m_pCollecting points at a list about to go.
    if (m_pCollecting == m_pRenderedFrames || m_pCollecting == m_pPreviewFrames)
        m_pCollecting = nullptr;
    DeleteFrameList(&m_pRenderedFrames);
    DeleteFrameList(&m_pPreviewFrames);
}

// A list already made is returned as it is, so changed keyframes or counts show up only after
// FreeFrames(). The slot is filled before the run because CollectFrame() appends to it through
// m_pCollecting, and it is read again at the end because a failed run has set it to null.
PERS_LINKED_LIST *CShellKeyframes::FramesList(BOOL bPreview)
{
    PERS_LINKED_LIST **slot = bPreview ? &m_pPreviewFrames : &m_pRenderedFrames;
    if (*slot != nullptr)
        return *slot;
    if (KeyframePicture() == nullptr)
        return nullptr;
    *slot = new (std::nothrow) PERS_OBJECT_LIST(PERS_OBJECT_LIST::newArgs());
    if (*slot == nullptr) {
        reportOutOfMemory("CShellKeyframes::FramesList( Boolean )");
        return nullptr;
    }
    PERS_LINKED_LIST *list = *slot;
    m_pCollecting = list;
    GenerateFrames(FALSE, bPreview);
    // An error freed every frame, this list with them.
    if (m_pCollecting == list)
        m_pCollecting = nullptr;
    return *slot;
}

// ---- The picture state

BOOL CShellKeyframes::IsAtWorkingVersion()
{
    // Falls back to the session's current picture when there is no keyframe editor. With no
    // picture at all the answer is TRUE.
    PICTURE *picture = KeyframePicture();
    if (picture == nullptr) {
        if (SESSION *session = keyframeSession(); session != nullptr)
            session->viewCurrentPicture(&picture);
    }
    return picture == nullptr || picture->isOpenVersion();
}

void CShellKeyframes::HideActiveChildFrame()
{
    if (auto *frame = dynamic_cast<CMDIFrameWnd *>(m_pMainFrame); frame != nullptr)
        if (CMDIChildWnd *child = frame->MDIGetActive(); child != nullptr)
            child->ShowWindow(SW_HIDE);
}

BOOL CShellKeyframes::ShowError()
{
    if (!errorPending())
        return FALSE;
    showPendingDocviewError();
    return TRUE;
}

// ---- Messages

BOOL CShellKeyframes::HandleFrameMessage(CWnd *pFrame, UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult)
{
    (void)pFrame;
    *pResult = 0;
    // TRUE means the message was taken, not that the operation succeeded; handlers deal with their
    // own errors. The result is set to 0 even for a message not taken.
    switch (message) {
    case WM_KEYFRAME_SELECTION:
        return TRUE;
    case WM_KEYFRAME_RANGE_OPERATION:
        OnRangeOperation();
        return TRUE;
    case WM_KEYFRAME_ADD:
        OnAddKeyframe();
        return TRUE;
    case WM_KEYFRAME_EDIT:
        OnReviewKeyframe();
        return TRUE;
    case WM_KEYFRAME_TO_WORKING_VERSION:
        OnGoBack(wParam != 0);
        return TRUE;
    case WM_KEYFRAME_SAVE_LIBRARY_ENTRY:
        OnSaveLibraryEntry();
        return TRUE;
    case WM_KEYFRAME_RESCALED: {
        // Rescaling changes many counts at once, so every row's count is passed on, one by one,
        // from a copy of the rows.
        const std::vector<ROW> rows = Rows();
        for (size_t i = 0; i < rows.size(); ++i)
            OnSetInbetween(int(i), rows[i].count);
        return TRUE;
    }
    case WM_KEYFRAME_INBETWEEN:
        OnSetInbetween(int(wParam), int32_t(lParam));
        return TRUE;
    case WM_KEYFRAME_LEAVE_REVIEW:
        OnLeaveReview();
        return TRUE;
    case WM_KEYFRAME_PICTURE_CHANGED:
        ReloadKeyframes(FALSE);
        ShowError();
        return TRUE;
    case WM_ANIM_RENDER_PREVIEW:
        OnPreview(int(wParam), int(lParam));
        return TRUE;
    case WM_ANIM_EXPORT:
        // Here and in the export messages below, lParam carries a pointer into the sender's
        // memory, which must stay valid until the handler returns.
        OnExport(reinterpret_cast<CSize *>(lParam));
        return TRUE;
    case WM_KEYFRAME_PREVIEW_ENDED:
        // Let in between two frames of a run (the automation object's
        // cancel): the run stops before its next frame and frees its
        // frames as it ends.
        if (m_bGenerating)
            m_bStopRequested = TRUE;
        else
            FreeFrames();
        return TRUE;
    case WM_ANIM_EXPORT_SINGLE_FILE:
        ExportSingleFile(reinterpret_cast<ANIM_EXPORT_PARAMS *>(lParam));
        return TRUE;
    case WM_ANIM_EXPORT_SEQUENCE_ON_THE_FLY:
        ExportSequenceOnTheFly(reinterpret_cast<ANIM_EXPORT_PARAMS *>(lParam));
        return TRUE;
    case WM_ANIM_EXPORT_SEQUENCE:
        ExportSequence(reinterpret_cast<ANIM_EXPORT_PARAMS *>(lParam));
        return TRUE;
    case WM_ANIM_EXPORT_KEYFRAMES:
        ExportKeyframes(reinterpret_cast<ANIM_EXPORT_PARAMS *>(lParam));
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL ShellKeyframeMessage(CWnd *pFrame, UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult)
{
    // Messages outside the range are turned away before the object is looked up. Inside it, FALSE
    // still comes back when no object is in force or a number has no case.
    if (message < WM_KEYFRAME_SELECTION || message > WM_ANIM_EXPORT_KEYFRAMES)
        return FALSE;
    CShellKeyframes *keyframes = CShellKeyframes::current();
    return keyframes != nullptr && keyframes->HandleFrameMessage(pFrame, message, wParam, lParam, pResult);
}

// The session hands every image an animation run makes to the application.
void CTessalyApp::takeIntermediateImage(PIX_STORE *image)
{
    if (CShellKeyframes *keyframes = CShellKeyframes::current(); keyframes != nullptr)
        keyframes->CollectFrame(image);
}
