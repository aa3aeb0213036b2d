// What the Keyframes window asks of the main frame: add a keyframe, review
// one and go back, set a keyframe's in-between count, the range operation,
// the preview of the animation and saving it as an animation library entry.
// A request that met a library error shows it and closes what it opened.
#include "app/shell/shell_keyframes.h"

#include "app/afx/afx_common_dlg.h"
#include "app/controls/pix_store_bitmap.h"
#include "app/docview/docview_host.h"
#include "app/docview/tessaly_doc.h"
#include "app/libraries/import_snapshot_dlg.h"
#include "app/panels/palettes/op_list_palette.h"
#include "app/shell/shell_library_sheet.h"
#include "app/shell/shell_palettes.h"
#include "app/shell/tessaly_app.h"
#include "editor/bred.h"
#include "editor/display/canvas.h"
#include "editor/session.h"
#include "editor/session_picture_ops.h"
#include "foundation/error_slots.h"
#include "foundation/ty_path.h"
#include "picture/objects/snapshot.h"
#include "picture/picture/picture.h"
#include "resources/string_table.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace {

constexpr int32_t MESSAGE_SUSPENDED = 4054;
constexpr int32_t STRING_CREATING_FRAMES = 10030;
constexpr int32_t STRING_REVIEWING = 10029;
constexpr int32_t STRING_GOING_BACK = 10028;
constexpr int32_t STRING_KEYFRAME = 1161;
constexpr int32_t STRING_CURRENT_NAME = 1019;
constexpr int32_t STRING_PAL_EXTENSION = 5115;
constexpr int32_t STRING_PAL_FILTER = 163;
// A new keyframe starts with this count in two places, the version value stored in the picture and
// the row shown in the Keyframes window, so both must use the same constant.
constexpr int32_t KEYFRAME_NEW_INBETWEEN = 10;

SESSION *requestSession() { return SESSION::current(); }

// The frame of the document that shows the picture, or null.
CFrameWnd *documentFrameOf(PICTURE *picture)
{
    CWinApp *app = AfxGetApp();
    // A null result is a normal answer that callers test for: they then skip the title and window
    // work and still carry out the version change.
    if (app == nullptr || picture == nullptr)
        return nullptr;
    // The search goes through the templates, their documents and those documents' views, and the
    // first view with a parent frame decides. A matching document whose views have no frame does
    // not end the search.
    for (const auto &docTemplate : app->DocManager().Templates())
        for (CDocument *doc : docTemplate->Documents())
            if (auto *tessaly = dynamic_cast<CTessalyDoc *>(doc); tessaly != nullptr &&
                                                                tessaly->viewPicture() == picture)
                for (CView *view : doc->Views())
                    if (CFrameWnd *frame = view->GetParentFrame(); frame != nullptr)
                        return frame;
    return nullptr;
}

// The name of the version the picture shows ("" at the working version).
std::string shownVersionName(PICTURE *picture)
{
    if (picture->isOpenVersion())
        return {};
    SNAPSHOT_REC *record = nullptr;
    picture->viewCurrentSnapshot(&record);
    // An empty name can also mean that an error is pending, so a caller that must tell the two
    // cases apart has to check the error state itself.
    if (errorPending() || record == nullptr)
        return {};
    char name[SNAPSHOT_NAME_SIZE] = {};
    record->viewName(name);
    return name;
}

// The Operation List palette takes input while a keyframe is reviewed
// only.
void enableOpListPalette(BOOL bEnable)
{
    if (CShellPalettes *palettes = CShellPalettes::current(); palettes != nullptr)
        if (COpListPalette *palette = palettes->OpListPalette(); palette != nullptr && palette->IsWindow())
            palette->EnableWindow(bEnable);
}

// Progress level, step and cursors, closed however the request ends.
class REQUEST_PROGRESS {
public:
    // The progress level is opened before the step inside it. A start of 0 reports no initial
    // progress. Without a session the object does nothing, here or in the destructor.
    REQUEST_PROGRESS(int32_t titleId, float start) : m_session(requestSession())
    {
        if (m_session == nullptr)
            return;
        m_session->beginProgress(0, loadString(titleId));
        m_session->beginProgressStep();
        if (start > 0.0f)
            m_session->reportProgress(start);
    }
    ~REQUEST_PROGRESS()
    {
        if (m_session == nullptr)
            return;
        // The step is ended before the level that contains it, the reverse of the constructor's
        // order. The cleanup runs at its own nested error level because the request may be ending
        // with an error pending.
        NESTED_LEVEL cleanup;
        m_session->endProgressStep();
        m_session->resetCursors();
        m_session->closeProgress();
    }
    // A copy would close the same progress level a second time when it was destroyed.
    REQUEST_PROGRESS(const REQUEST_PROGRESS &) = delete;
    REQUEST_PROGRESS &operator=(const REQUEST_PROGRESS &) = delete;

private:
    SESSION *m_session;
};

} // namespace

// Failures are not shown here: they stay pending, and callers test errorPending() before their
// next step. With no picture operations object, the picture is committed directly.
void CShellKeyframes::StoreVersion(PICTURE *picture)
{
    if (SESSION_PICTURE_OPS *ops = SESSION_PICTURE_OPS::current(); ops != nullptr)
        ops->storeVersion(picture, 0);
    else
        picture->commit();
}

// ---- 1142: a new keyframe

void CShellKeyframes::OnAddKeyframe()
{
    PICTURE *picture = KeyframePicture();
    SESSION *session = requestSession();
    if (picture == nullptr || session == nullptr)
        return;
    if (picture->isSuspended()) {
        session->showMessage(MESSAGE_SUSPENDED, 0, 0);
        return;
    }
    // The snapshot keeps a copy of the thumbnail: the pieces still pending
    // for it are brought in first (idle time would do it later).
    picture->finishThumbnail();
    // The name is taken from the open version's index before the snapshot is made. It then serves
    // as the key for the snapshot, its in-between value, the record lookup and the new row.
    char name[SNAPSHOT_NAME_SIZE] = {};
    if (!errorPending())
        picture->formatOpenVersionIndex(name, sizeof name);
    {
        // The inner scope closes the progress display before ShowError() runs below. Inside it the
        // steps are guarded by errorPending(), so the first failure skips the rest and falls
        // through to that call.
        REQUEST_PROGRESS progress(STRING_CREATING_FRAMES, 1.0f);
        if (!errorPending())
            StoreVersion(picture);
        if (!errorPending())
            picture->snapshot(name);
        if (!errorPending())
            picture->setVersionValue(name, KEYFRAME_NEW_INBETWEEN);
        if (!errorPending())
            picture->commit();
        // The record just made is the one before the working version's.
        PIX_STORE *thumbnail = nullptr;
        // The row's picture comes from the stored record, found again by name. If the list or the
        // record cannot be had, no row is added, although the snapshot is already committed.
        if (!errorPending()) {
            PERS_LINKED_LIST *list = nullptr;
            picture->viewSnapshotList(&list);
            auto *records = dynamic_cast<SNAPSHOT_LIST *>(list);
            SNAPSHOT_REC *record = nullptr;
            if (!errorPending() && records != nullptr)
                records->findByName(name, &record);
            if (!errorPending() && record != nullptr)
                record->viewThumbnail(&thumbnail);
        }
        if (!errorPending() && thumbnail != nullptr) {
            CEffectKeyframeDialog *window = KeyframesWindow();
            window->AddKeyframe(thumbnail, name, KEYFRAME_NEW_INBETWEEN, -1);
            window->UpdateTotalFrames(TRUE);
        }
    }
    ShowError();
}

// ---- 1143: review the selected keyframe

void CShellKeyframes::OnReviewKeyframe()
{
    PICTURE *picture = KeyframePicture();
    SESSION *session = requestSession();
    CEffectKeyframeDialog *window = KeyframesWindow();
    int first = 0, last = 0;
    // A review needs exactly one selected row, so a range with different ends is ignored.
    if (picture == nullptr || session == nullptr || !window->GetSelectedFrameRange(&first, &last) || first != last)
        return;
    CPixStoreBitmap *row = window->GetKeyframe(first);
    if (row == nullptr)
        return;
    const std::string name = row->GetName();
    // Nothing happens when this keyframe is already on view. If reading the shown name failed, the
    // empty result normally differs from the row's name, and ShowError() then reports the failure
    // and ends the request.
    if (shownVersionName(picture) == name || ShowError())
        return;
    CFrameWnd *frame = documentFrameOf(picture);
    {
        REQUEST_PROGRESS progress(STRING_REVIEWING, 0.0f);
        // A keyframe reviewed until now keeps what the review made of it,
        // in its row too.
        if (!picture->isOpenVersion())
            ShowReviewedInRow(picture);
        if (!errorPending())
            StoreVersion(picture);
        if (!errorPending() && frame != nullptr) {
            // An empty m_reviewed means the working version was on view, so the title and
            // visibility are saved just then. Going straight from keyframe A to keyframe B must
            // not save A's review title as the one to restore.
            if (m_reviewed.empty()) {
                m_workingTitle = frame->GetWindowText();
                m_frameWasShown = frame->IsWindowVisible();
            }
            frame->SetWindowText((std::string(loadString(STRING_KEYFRAME)) + " " + name).c_str());
        }
        if (!errorPending())
            picture->shiftToVersion(name.c_str(), FALSE);
        if (!errorPending()) {
            // The review state is recorded after the shift has succeeded. The in-between fields
            // and the animation page stay disabled until ReturnToWorkingVersion() enables them
            // again.
            m_reviewed = name;
            window->EnableInBetweenFields(FALSE);
            CShellLibrarySheet::EnableAnimationPage(FALSE);
        }
    }
    if (ShowError())
        return;
    session->refreshDisplay(picture);
    session->resetCursors();
    picture->merge();
    if (frame != nullptr) {
        frame->ShowWindow(SW_SHOW);
        // A frame without an active document yields an empty vector, so the loop then runs zero
        // times.
        for (CView *view : frame->GetActiveDocument() != nullptr ? frame->GetActiveDocument()->Views()
                                                                 : std::vector<CView *>())
            view->ShowWindow(SW_SHOW);
    }
    enableOpListPalette(TRUE);
    ShowError();
}

// ---- 1145 and 1150: back to the working version

void CShellKeyframes::ReturnToWorkingVersion(PICTURE *picture)
{
    SESSION *session = requestSession();
    // This must succeed before anything else is undone. On an error the remembered title, the
    // visibility and m_reviewed still describe the review, and the caller shows the error.
    picture->returnToOpenVersion(FALSE);
    if (errorPending())
        return;
    m_reviewed.clear();
    KeyframesWindow()->EnableInBetweenFields(TRUE);
    CShellLibrarySheet::EnableAnimationPage(TRUE);
    if (session != nullptr)
        session->refreshDisplay(picture);
    if (CFrameWnd *frame = documentFrameOf(picture); frame != nullptr) {
        // An empty saved title leaves the frame's present title alone.
        if (!m_workingTitle.empty())
            frame->SetWindowText(m_workingTitle.c_str());
        m_workingTitle.clear();
        // The document frame goes out of sight again unless it showed
        // before the review (an editor's window stays).
        if (!m_frameWasShown)
            frame->ShowWindow(SW_HIDE);
    }
    m_frameWasShown = FALSE;
    enableOpListPalette(FALSE);
}

// The reviewed keyframe's row shows what the review left: its thumbnail
// brought up to date first.
void CShellKeyframes::ShowReviewedInRow(PICTURE *picture)
{
    // The shown version's name finds the row to replace. An empty name, from the working version
    // or a failed lookup, leaves the rows untouched.
    const std::string name = shownVersionName(picture);
    if (name.empty())
        return;
    picture->finishThumbnail();
    PIX_STORE *thumbnail = nullptr;
    if (!errorPending())
        picture->viewThumbNail(&thumbnail);
    if (!errorPending() && thumbnail != nullptr)
        KeyframesWindow()->ReplaceKeyframe(thumbnail, name.c_str());
}

// With bKeep set, the row is refreshed and the review goes on. Otherwise the picture also returns
// to the working version, but not if refreshing the row failed.
void CShellKeyframes::OnGoBack(BOOL bKeep)
{
    PICTURE *picture = KeyframePicture();
    if (picture == nullptr || picture->isOpenVersion())
        return;
    {
        REQUEST_PROGRESS progress(STRING_GOING_BACK, 1.0f);
        ShowReviewedInRow(picture);
        if (!errorPending() && !bKeep)
            ReturnToWorkingVersion(picture);
    }
    ShowError();
}

// Unlike OnGoBack(), this leaves the review without refreshing the keyframe's row and without a
// progress display.
void CShellKeyframes::OnLeaveReview()
{
    PICTURE *picture = KeyframePicture();
    if (picture == nullptr || picture->isOpenVersion())
        return;
    ReturnToWorkingVersion(picture);
    ShowError();
}

// ---- 1149: a keyframe's in-between count

void CShellKeyframes::OnSetInbetween(int row, int32_t count)
{
    PICTURE *picture = KeyframePicture();
    const std::vector<ROW> rows = Rows();
    // The negative test comes before the cast to size_t, which would turn -1 into a huge index.
    if (picture == nullptr || row < 0 || size_t(row) >= rows.size())
        return;
    picture->setVersionValue(rows[size_t(row)].name.c_str(), count);
    if (!errorPending())
        picture->commit();
    ShowError();
}

// ---- 1141: the range operation on the selected keyframes

void CShellKeyframes::OnRangeOperation()
{
    PICTURE *picture = KeyframePicture();
    int first = 0, last = 0;
    if (picture == nullptr || !KeyframesWindow()->GetSelectedFrameRange(&first, &last))
        return;
    // The selection may arrive in reverse order. Once it is sorted, checking last against the row
    // count covers first as well.
    if (first > last)
        std::swap(first, last);
    // With five rows, a selection from 3 to 1 becomes 1 to 3 and the end name is that of row 4. A
    // selection of 3 to 4 has no row 5, so the end is the working version's name.
    const std::vector<ROW> rows = Rows();
    if (size_t(last) >= rows.size())
        return;
    // The row after the range, or the working version's record.
    const std::string end = size_t(last) + 1 < rows.size() ? rows[size_t(last) + 1].name
                                                          : std::string(loadString(STRING_CURRENT_NAME));
    StoreVersion(picture);
    if (!errorPending())
        picture->removeVersionsBetween(rows[size_t(first)].name.c_str(), end.c_str());
    if (!errorPending())
        ReloadKeyframes(TRUE);
    ShowError();
}

// ---- 1154: the preview

BOOL CShellKeyframes::OnPreview(int width, int height)
{
    // TRUE also covers the case of nothing to preview. FALSE means that an error was shown.
    PICTURE *picture = KeyframePicture();
    SESSION *session = requestSession();
    if (picture == nullptr || session == nullptr)
        return TRUE;
    CEffectKeyframeDialog *window = KeyframesWindow();
    session->beginProgressStep();
    session->reportProgress(0.05f);
    StoreVersion(picture);
    int32_t pictureWidth = 0, pictureHeight = 0;
    if (!errorPending())
        picture->viewRefSize(&pictureWidth, &pictureHeight);
    // The frames render at the zoom that fits them in the preview's box.
    V787_CANVAS *canvas = m_pKeyframeEditor != nullptr ? m_pKeyframeEditor->viewCanvas() : nullptr;
    int32_t reduction = 0;
    // The tighter side decides. For a 160 x 120 box and a 1600 x 900 picture, 144000 is below
    // 192000, so the width gives 1600 / 160 = 10. An 800 x 1200 picture gives 192000 against
    // 96000, so the height gives 1200 / 120 = 10. The 64-bit products avoid overflow, and a
    // picture smaller than the box gives 0, meaning no zoom change.
    if (width > 0 && height > 0)
        reduction = int64_t(width) * pictureHeight >= int64_t(height) * pictureWidth ? pictureHeight / height
                                                                                    : pictureWidth / width;
    const int32_t zoomBefore = canvas != nullptr ? canvas->viewZoomLevel() : 0;
    // This remembers whether the zoom is really changed, so that the cleanup restores it in that
    // case alone. A non-null canvas also implies that the editor used below exists.
    const bool zoomed = !errorPending() && canvas != nullptr && reduction > 0 && zoomBefore != -reduction;
    if (zoomed)
        m_pKeyframeEditor->zoomTo(-reduction);
    if (!errorPending()) {
        session->reportProgress(1.0f);
        if (m_pFrameSender != nullptr) {
            GenerateFrames(TRUE, FALSE);
        } else {
            // The old frames are freed and the player is emptied before new ones are generated.
            // The player is marked ready after generation has succeeded.
            FreeFrames();
            window->Player().SetFrames(nullptr, 0);
            GenerateFrames(TRUE, FALSE);
            if (!errorPending()) {
                window->Player().SetFramesReady(TRUE);
                window->PreparePlayer(&m_thumbnails);
            }
        }
    }
    // The outcome is read before the nested level is entered, because the cleanup below clears
    // errors there. The zoom is restored and the progress step ended after a failure too.
    const bool failed = errorPending();
    {
        NESTED_LEVEL cleanup;
        if (failed)
            window->Player().SetFramesReady(FALSE);
        if (zoomed)
            m_pKeyframeEditor->zoomTo(zoomBefore);
        clearError();
        session->endProgressStep();
    }
    return ShowError() ? FALSE : TRUE;
}

// ---- 1147: the animation as a library entry

void CShellKeyframes::OnSaveLibraryEntry()
{
    PICTURE *picture = KeyframePicture();
    SESSION *session = requestSession();
    if (picture == nullptr || session == nullptr)
        return;
    const std::string filter = std::string(loadString(STRING_PAL_FILTER)) + "|";
    CFileDialog dialog(FALSE, loadString(STRING_PAL_EXTENSION), nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       filter.c_str(), m_pMainFrame);
    // The dialog structure holds just the pointer, so the folder string must stay valid until
    // DoModal() returns.
    dialog.m_ofn.lpstrInitialDir = session->viewFolder(SESSION::ANIMATION_LIB_DIR);
    if (dialog.DoModal() != IDOK)
        return;
    const std::string path = dialog.GetPathName();
    // A review is left first, so that the working version is what gets stored. If that fails,
    // OnGoBack() has dealt with the error and the picture is still at the keyframe, which the next
    // test catches.
    OnGoBack(FALSE);
    if (!picture->isOpenVersion())
        return;
    // The entry is the picture's file with its keyframes, written whole.
    StoreVersion(picture);
    // The picture's own file must be up to date on disk, since the library entry is a plain copy
    // of it.
    if (!errorPending())
        picture->save(FALSE);
    const TY_PATH *own = picture->viewFilePath();
    std::error_code failed;
    // Overwriting is allowed because the dialog has already asked the user about replacing an
    // existing file. The error code overload reports a failed copy through its argument, which is
    // then turned into a pending error like a missing file path.
    if (!errorPending() && own != nullptr)
        std::filesystem::copy_file(own->viewString(), path, std::filesystem::copy_options::overwrite_existing,
                                   failed);
    if (!errorPending() && (own == nullptr || failed))
        reportError(-5800, "The animation could not be written to its library entry", "CShellKeyframes::OnSaveLibraryEntry( )");
    if (ShowError())
        return;
    // The listener is optional and is told after the copy has succeeded.
    if (m_onLibraryEntrySaved)
        m_onLibraryEntrySaved(1, 1, path);
    if (CFrameWnd *frame = documentFrameOf(picture); frame != nullptr)
        frame->ShowWindow(SW_HIDE);
}
