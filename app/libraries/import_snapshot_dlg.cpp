// The Animation Library page: the file combo and the keyframe strip, size
// mode with the layout frame, the import of a keyframe range (texts,
// speed-up zoom, source records, the picture's animation import), Select
// All, the recycle bin and the folder browser.
#include "app/libraries/import_snapshot_dlg.h"

#include "app/afx/afx_common_dlg.h"
#include "app/controls/pix_store_bitmap.h"
#include "app/libraries/library_frame.h"
#include "editor/bred.h"
#include "editor/display/canvas.h"
#include "editor/session.h"
#include "editor/tool_switcher.h"
#include "foundation/error_slots.h"
#include "foundation/listed_members.h"
#include "foundation/pers_linked_list.h"
#include "foundation/ty_path.h"
#include "picture/objects/animation_file.h"
#include "picture/objects/import_placement.h"
#include "picture/objects/picture_root.h"
#include "picture/objects/snapshot.h"
#include "picture/objects/source_info_list.h"
#include "picture/picture/picture.h"
#include "platform/file_system.h"
#include "resources/string_table.h"
#include "text/search_src_op.h"
#include "text/search_text_op.h"
#include "text/textinfo_list.h"
#include "transforms/layout_op.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

constexpr int32_t ANIM_MSG_UNREADABLE = 4239;
constexpr int32_t ANIM_STR_SIZE = 5202;
constexpr int32_t ANIM_STR_CANCEL = 5204;
constexpr int32_t ANIM_STR_PAL = 5115;
constexpr int32_t ANIM_STR_TSY = 5100;
constexpr int32_t ANIM_STR_BROWSE = 5291;
constexpr int32_t ANIM_STR_CAPTION = 1157;
constexpr UINT ANIM_IMPORT_BITMAP = 6391;
constexpr int ANIM_STRIP_ACROSS = 4;
const char W_ON_IMPORT[] = "CImportSnapshotDlg::OnImport( )";
const char ANIM_MSG_MISSING[] = "The system cannot find the file specified.";

SESSION *animSession() { return SESSION::current(); }

// Null when there is no session or the session hands back no picture, so callers test the result
// before using it.
PICTURE *animPicture()
{
    PICTURE *picture = nullptr;
    if (SESSION *session = animSession(); session != nullptr)
        session->viewCurrentPicture(&picture);
    return picture;
}

// Takes a pending error off: the current session handles it, and without a session it is cleared.
// The result tells whether there was one, which callers use as the sign to stop.
bool animReportFailure()
{
    if (!errorPending())
        return false;
    if (SESSION *session = animSession(); session != nullptr)
        session->handleError();
    else
        clearError();
    return true;
}

// Drops the fraction toward zero, so 12.9 gives 12 and -3.7 gives -3. A NaN, an infinity or a
// magnitude from 2147483520 up, the largest float below 2^31, gives 0, because converting a float
// outside the integer's range is undefined.
int32_t animTrunc(float value)
{
    if (!std::isfinite(value) || std::fabs(value) >= 2147483520.0f)
        return 0;
    return int32_t(value);
}

// The animation file at the path, acquired for reading, released and freed
// when it goes.
class HELD_ANIMATION {
public:
    // A failure here throws nothing; it stays pending as an error, and get() then answers null.
    explicit HELD_ANIMATION(const std::string &path)
    {
        TY_PATH file_path(path.c_str());
        file.reset(new (std::nothrow) ANIMATION_FILE(&file_path));
        if (!file) {
            reportOutOfMemory("CImportSnapshotDlg");
            return;
        }
        file->acquire(TRUE);
    }
    ~HELD_ANIMATION()
    {
        // The file is released only if the acquire took hold. The nested level keeps a failure
        // already pending apart from what the release itself may report.
        if (file && file->isAcquired()) {
            NESTED_LEVEL cleanup;
            file->release(TRUE);
        }
    }
    HELD_ANIMATION(const HELD_ANIMATION &) = delete;
    HELD_ANIMATION &operator=(const HELD_ANIMATION &) = delete;
    // Null while any error is pending, whether or not it came from this file, so one null test
    // covers both a failed opening and an earlier failure.
    ANIMATION_FILE *get() const { return errorPending() ? nullptr : file.get(); }

private:
    std::unique_ptr<ANIMATION_FILE> file;
};

// The current editor's zoom level, 0 without a canvas.
int32_t animZoomLevel()
{
    BRED *editor = nullptr;
    if (SESSION *session = animSession(); session != nullptr)
        session->viewCurrentBred(&editor);
    V787_CANVAS *canvas = editor != nullptr ? editor->viewCanvas() : nullptr;
    if (canvas == nullptr)
        return 0;
    // The level comes back from the magnification, as the import reads it.
    const float z = canvas->viewZoomRatio().viewReciprocal();
    // With z the magnification, levels above 0 come from z - 1 and the others from 1 - 1/z: z = 3
    // gives 2, z = 1 gives 0 and z = 0.25 gives 1 - 4 = -3. The second form is rounded because the
    // reciprocal of a float may fall just beside a whole number.
    return z > 1.0f ? int32_t(z - 1.0f) : int32_t(std::lround(1.0f - 1.0f / z));
}

// Does nothing without an editor or a canvas, the case in which animZoomLevel() answers 0.
void animZoomTo(int32_t level)
{
    BRED *editor = nullptr;
    if (SESSION *session = animSession(); session != nullptr)
        session->viewCurrentBred(&editor);
    if (editor != nullptr && editor->viewCanvas() != nullptr)
        editor->zoomTo(level);
}

} // namespace

IMPLEMENT_DYNCREATE(CImportSnapshotDlg, CPropertyPage)

BEGIN_MESSAGE_MAP(CImportSnapshotDlg, CPropertyPage)
    ON_BN_CLICKED(IDC_ANIMATION_BROWSE, OnBrowse)
    ON_BN_CLICKED(IDC_ANIMATION_IMPORT, OnImport)
    ON_CBN_SELCHANGE(IDC_ANIMATION_FILES, OnSelchangeFile)
    ON_BN_CLICKED(IDC_ANIMATION_SIZE, OnSizePreview)
    ON_BN_CLICKED(IDC_ANIMATION_SELECT_ALL, OnSelectAll)
    ON_NOTIFY(PICTURE_WELL_DROPPED, IDC_ANIMATION_TRASH, OnEndDragDelete)
    ON_NOTIFY_EX(TTN_NEEDTEXT, 0, OnToolTipText)
    ON_BN_CLICKED(IDC_ANIMATION_LOOK_IN, OnRefresh)
END_MESSAGE_MAP()

CImportSnapshotDlg::CImportSnapshotDlg() : CPropertyPage(IDD_ANIMATION_LIBRARY)
{
    // Without a session the folder stays empty, and FillFileList() then leaves the page unfilled
    // until Browse supplies one.
    if (SESSION *session = animSession(); session != nullptr)
        m_animationFolder = session->viewFolder(SESSION::ANIMATION_LIB_DIR);
}

CImportSnapshotDlg::~CImportSnapshotDlg()
{
    // Size mode may still be on when the page goes. Leaving it here takes the layout operation out
    // of the tool switcher before the member that owns it is destroyed. There is nobody left to
    // tell of a failure, so it is cleared within its own level.
    if (m_pLayoutOp != nullptr) {
        NESTED_LEVEL cleanup;
        LeaveSizeMode();
        clearError();
    }
}

void CImportSnapshotDlg::DoDataExchange(CDataExchange *pDX)
{
    CPropertyPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_ANIMATION_FILES, m_fileCombo);
}

BOOL CImportSnapshotDlg::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    installLibraryViewHandles();
    if (m_importImage.LoadBitmap(ANIM_IMPORT_BITMAP))
        if (auto *import = static_cast<CButton *>(GetDlgItem(IDC_ANIMATION_IMPORT)); import != nullptr)
            import->SetBitmap(m_importImage.GetSafeHandle());
    if (!m_strip.SubclassItem(IDC_ANIMATION_STRIP, this, ANIM_STRIP_ACROSS, FALSE, FALSE, FALSE, TRUE, TRUE, FALSE,
                              6416, 6415, TRUE, FALSE))
        return FALSE;
    if (!m_trash.SubclassItem(IDC_ANIMATION_TRASH, this, TRUE))
        return FALSE;
    m_trash.SetBitmap(6395);
    // The bin stays hidden until Select All finds something in the strip to select.
    m_trash.ShowWindow(SW_HIDE);
    // Import and Size start disabled ahead of the first filling, which returns early when there is
    // no folder and so would not set them itself.
    GetDlgItem(IDC_ANIMATION_IMPORT)->EnableWindow(FALSE);
    GetDlgItem(IDC_ANIMATION_SIZE)->EnableWindow(FALSE);
    FillFileList();
    EnableToolTips(TRUE);
    return TRUE;
}

BOOL CImportSnapshotDlg::OnSetActive()
{
    if (!CPropertyPage::OnSetActive())
        return FALSE;
    if (CPropertySheet *sheet = GetSheet(); sheet != nullptr)
        sheet->SetTitle(loadString(ANIM_STR_CAPTION));
    return TRUE;
}

// Leaving is never refused. The request is posted rather than sent, so it is handled only after
// the current page change has run its course.
BOOL CImportSnapshotDlg::OnKillActive()
{
    // The page is not left while the frame is up: it asks to come back.
    if (m_pLayoutOp != nullptr)
        if (CFrameWnd *frame = GetParentFrame(); frame != nullptr)
            frame->PostMessage(WM_ANIMATION_PAGE_BACK, 0, 0);
    return TRUE;
}

void CImportSnapshotDlg::EnablePage(BOOL bEnable)
{
    if (IsWindow())
        EnableWindow(bEnable);
    // The flag is kept even before the window exists; FillSnapshotStrip() reads it when it decides
    // whether Import and Size may be enabled.
    m_bEnabled = bEnable;
}

// ---- the files and the keyframes

void CImportSnapshotDlg::FillFileList()
{
    if (m_animationFolder.empty())
        return;
    m_fileCombo.ResetContent();
    for (const std::string &file : library_files::filesWithExtension(
             library_files::asFolder(m_animationFolder), {loadString(ANIM_STR_PAL), loadString(ANIM_STR_TSY)}))
        m_fileCombo.AddString(file.c_str());
    m_fileCombo.SetCurSel(0);
    // GetCurSel() answers an index or -1, never -2, so the next call cannot mistake the new list's
    // selection for the one already shown. Without this, entry 0 of the new folder could keep the
    // strip of the old entry 0.
    m_nLastListed = -2;
    FillSnapshotStrip();
}

// Works from m_nLastListed, the entry the strip was filled for, and not from the combo's present
// selection. FALSE means no usable path. If the file has vanished, the user is told, its entry is
// dropped and the strip is refilled for a neighbour, so after FALSE a caller must not go on with
// names or a selection read earlier.
BOOL CImportSnapshotDlg::GetSelectedFilePath(std::string *path)
{
    std::string entry;
    if (m_nLastListed >= 0)
        m_fileCombo.GetLBText(m_nLastListed, entry);
    if (m_nLastListed < 0 || entry.empty() || m_animationFolder.empty())
        return FALSE;
    *path = library_files::asFolder(m_animationFolder) + entry;
    if (pathKind(path->c_str()) != PATH_NONE)
        return TRUE;
    AfxMessageBox(ANIM_MSG_MISSING);
    m_bEnabled = TRUE;
    m_strip.RemoveAll();
    m_fileCombo.DeleteString(UINT(m_nLastListed));
    // The index stays put so that it names the following file, and steps back only when the last
    // entry went. Of three entries, deleting index 0 keeps 0, while deleting index 2 leaves a
    // count of 2 and moves to 1. With none left it becomes -1, which clears the combo's selection.
    if (m_fileCombo.GetCount() == 0)
        m_nLastListed = -1;
    else if (m_nLastListed == m_fileCombo.GetCount())
        --m_nLastListed;
    // The index may be unchanged although it now names another file; without this reset
    // FillSnapshotStrip() would return at once and leave the strip empty.
    m_bStripListed = FALSE;
    m_fileCombo.SetCurSel(m_nLastListed);
    // This call comes back into GetSelectedFilePath() for the neighbour. Each missing file removes
    // one entry, so the recursion ends at a file that exists or at an empty list.
    FillSnapshotStrip();
    return FALSE;
}

void CImportSnapshotDlg::FillSnapshotStrip()
{
    const int selection = m_fileCombo.GetCurSel();
    if (selection == m_nLastListed && m_bStripListed)
        return;
    // Both members are set before the path is asked for: GetSelectedFilePath() reads the index,
    // and when the file is missing it changes both and fills the strip in a nested call. The outer
    // call then gets FALSE and must leave that result alone.
    m_bStripListed = TRUE;
    m_nLastListed = selection;
    m_strip.RemoveAll();
    std::string path;
    if (!GetSelectedFilePath(&path))
        return;
    bool unreadable = false;
    {
        // The records and thumbnails are read while the file is held. The block ends before any
        // message box, so the file is not kept acquired while the user reads it.
        HELD_ANIMATION held(path);
        PERS_LINKED_LIST *snapshots = nullptr;
        if (ANIMATION_FILE *file = held.get(); file != nullptr)
            file->viewSnapshotList(&snapshots);
        std::vector<SNAPSHOT_REC *> records;
        if (!errorPending())
            records = listedMembers<SNAPSHOT_REC>(snapshots);
        // The last record only closes the list, so two records are the least that make one
        // keyframe.
        const BOOL keyframes = m_bEnabled && !errorPending() && records.size() >= 2;
        GetDlgItem(IDC_ANIMATION_IMPORT)->EnableWindow(keyframes);
        GetDlgItem(IDC_ANIMATION_SIZE)->EnableWindow(keyframes);
        // Every member but the closing one is a keyframe; the strip,
        // hidden while it fills, paints once.  It shows again whatever the
        // page's own state: filled while the page is made, before the sheet
        // is on screen, it would otherwise stay hidden for good.
        m_strip.ShowWindow(SW_HIDE);
        try {
            // Written as i + 1 < size because size - 1 would wrap round for an empty list. Three
            // records give entries 0 and 1.
            for (size_t i = 0; i + 1 < records.size() && !errorPending(); ++i) {
                char name[SNAPSHOT_NAME_SIZE] = {};
                records[i]->viewName(name);
                PIX_STORE *thumbnail = nullptr;
                records[i]->viewThumbnail(&thumbnail);
                // A refused picture becomes a silent abort: it ends the loop, but the test after
                // the block does not report the file as unreadable for it.
                if (!errorPending() && !m_strip.AddPicture(thumbnail, name, -1, -1, FALSE))
                    reportError(ERR_SILENT_ABORT, "", "CImportSnapshotDlg::FillSnapshotStrip");
            }
        } catch (const CUserException &) {
            // A thumbnail whose pixels cannot be read: its failure has been
            // shown, the file is unreadable all the same.
            unreadable = true;
        }
        m_strip.ScrollToStart();
        m_strip.ShowWindow(SW_SHOW);
    }
    m_strip.Invalidate();
    // The buttons were enabled from the record count alone, before any thumbnail was read, so an
    // unreadable file has to disable them again.
    if (unreadable || (errorPending() && errorCode[errorLevel] != ERR_SILENT_ABORT)) {
        GetDlgItem(IDC_ANIMATION_IMPORT)->EnableWindow(FALSE);
        GetDlgItem(IDC_ANIMATION_SIZE)->EnableWindow(FALSE);
        AfxMessageBox(loadString(ANIM_MSG_UNREADABLE));
    }
    animReportFailure();
}

void CImportSnapshotDlg::OnSelchangeFile() { FillSnapshotStrip(); }

void CImportSnapshotDlg::OnRefresh() { FillFileList(); }

// Turns the selected range into the names of its two end keyframes, which is how the picture and
// the search operations are told the range. On FALSE neither string has been touched.
BOOL CImportSnapshotDlg::SelectedNames(std::string *first, std::string *last)
{
    int from = -1, to = -1;
    if (!m_strip.GetSelectionRange(&from, &to) || from < 0)
        return FALSE;
    const CPixStoreBitmap *a = m_strip.GetItem(from), *b = m_strip.GetItem(to);
    if (a == nullptr || b == nullptr)
        return FALSE;
    *first = a->GetName();
    *last = b->GetName();
    return TRUE;
}

// Asks the picture about the selected range of the file, so the selection must be made first. A
// missing picture, selection or file counts as no lenses, and a failure of the query is reported
// here, leaving none pending for the caller.
BOOL CImportSnapshotDlg::HasLensesInRange()
{
    std::string first, last, path;
    PICTURE *picture = animPicture();
    if (picture == nullptr || !SelectedNames(&first, &last) || !GetSelectedFilePath(&path))
        return FALSE;
    TY_PATH file(path.c_str());
    const Boolean any = picture->areThereAnyLenses(&file, first.c_str(), last.c_str());
    animReportFailure();
    return any ? TRUE : FALSE;
}

void CImportSnapshotDlg::OnSelectAll()
{
    if (m_strip.GetCount() > 0) {
        m_strip.SelectAll(1);
        m_trash.ShowWindow(SW_SHOW);
    }
    if (animPicture() == nullptr) {
        GetDlgItem(IDC_ANIMATION_IMPORT)->EnableWindow(FALSE);
        GetDlgItem(IDC_ANIMATION_SIZE)->EnableWindow(FALSE);
        return;
    }
    // Follows the selection above, because the answer depends on the selected range. With an empty
    // strip there are no names and Size ends up disabled.
    GetDlgItem(IDC_ANIMATION_SIZE)->EnableWindow(HasLensesInRange());
}

// ---- size mode

void CImportSnapshotDlg::FitFrameToAnimation()
{
    std::string path;
    if (!GetSelectedFilePath(&path)) {
        // Raised silently so that OnSizePreview() sees a pending error and backs out of size mode.
        reportError(ERR_SILENT_ABORT, "", "CImportSnapshotDlg::FitFrameToAnimation");
        return;
    }
    int16_t width = 0, height = 0;
    {
        // The dimensions are copied out and the file released before the frame is fitted.
        HELD_ANIMATION held(path);
        PERS_OBJECT *root = nullptr;
        if (ANIMATION_FILE *file = held.get(); file != nullptr)
            file->viewRoot(&root);
        if (auto *picture_root = dynamic_cast<PICTURE_ROOT *>(root); picture_root != nullptr && !errorPending())
            picture_root->viewDimensions(&width, &height);
    }
    if (!errorPending() && m_pLayoutOp != nullptr)
        m_pLayoutOp->fitToSource(FLOAT_BBOX(0.0f, 0.0f, float(width), float(height)));
}

// The Size button is left out on purpose: while the frame is up it carries the cancel text and
// must stay usable to leave the mode.
void CImportSnapshotDlg::EnableControls(BOOL bEnable)
{
    for (UINT id : {IDC_ANIMATION_LOOK_IN, IDC_ANIMATION_FILES, IDC_ANIMATION_BROWSE, IDC_ANIMATION_SELECT_ALL,
                    IDC_ANIMATION_IMPORT})
        if (CWnd *control = GetDlgItem(int(id)); control != nullptr)
            control->EnableWindow(bEnable);
    m_strip.EnableWindow(bEnable);
    LIBRARY_FRAME_HOST::installed()->enableZoomBar(bEnable);
}

// Needs a layout operation to be present; callers test for it or have just made it.
void CImportSnapshotDlg::LeaveSizeMode()
{
    m_pLayoutOp->showFrame(FALSE);
    LIBRARY_FRAME_HOST::installed()->lockForLayout(FALSE);
    // The switcher was given a bare pointer to the operation, so the earlier tool must be back
    // before the reset below destroys it. If another operation has become current meanwhile, it is
    // left in place.
    if (TOOL_SWITCHER *switcher = TOOL_SWITCHER::current();
        switcher != nullptr && switcher->viewCurrentOp() == m_pLayoutOp.get())
        switcher->restoreOp();
    m_pLayoutOp.reset();
    m_pSavedMenu = nullptr;
    SetDlgItemText(IDC_ANIMATION_SIZE, loadString(ANIM_STR_SIZE));
    EnableControls(TRUE);
}

// Works as a toggle: with a frame up it leaves size mode, otherwise it enters it. OnImport()
// relies on the first half to take the frame down.
void CImportSnapshotDlg::OnSizePreview()
{
    if (animPicture() == nullptr)
        return;
    if (m_pLayoutOp != nullptr) {
        LeaveSizeMode();
        animReportFailure();
        return;
    }
    EnableControls(FALSE);
    m_pSavedMenu = nullptr;
    m_pLayoutOp = std::make_unique<LAYOUT_OP>();
    if (TOOL_SWITCHER *switcher = TOOL_SWITCHER::current(); switcher != nullptr)
        switcher->setTemporaryOp(m_pLayoutOp.get());
    LIBRARY_FRAME_HOST::installed()->lockForLayout(TRUE);
    FitFrameToAnimation();
    if (errorPending()) {
        {
            // Undoing the half-entered mode runs in its own level, so that the failure that caused
            // it is still pending for the report below.
            NESTED_LEVEL cleanup;
            LeaveSizeMode();
        }
        animReportFailure();
        return;
    }
    // The text changes only once entry has succeeded; LeaveSizeMode() puts the normal one back.
    SetDlgItemText(IDC_ANIMATION_SIZE, loadString(ANIM_STR_CANCEL));
}

// ---- the import

int32_t CImportSnapshotDlg::SpeedUpZoomLevel(const BBOX &pictureBox)
{
    // The box includes its right and bottom edges, hence the + 1, and the 64-bit difference cannot
    // overflow. Edges 0 to 1023 by 0 to 767 give 1024 and 768, so the level is -(1024 / 128) = -8.
    // A longer side under 128, or an empty box, gives 0, which OnImport() takes as no zoom needed.
    const int64_t width = pictureBox.isEmpty() ? 0 : int64_t(pictureBox.right) - pictureBox.left + 1;
    const int64_t height = pictureBox.isEmpty() ? 0 : int64_t(pictureBox.bottom) - pictureBox.top + 1;
    return int32_t(-(std::max(width, height) / 128));
}

void CImportSnapshotDlg::OnImport()
{
    int from = -1, to = -1;
    if (!m_strip.GetSelectionRange(&from, &to) || from < 0)
        return;
    // A keyframe under review is no place for an import: refused before
    // anything (the layout, the zoom, the picture) changes.
    if (PICTURE *shown = animPicture(); shown != nullptr && !shown->canImportAnimation(W_ON_IMPORT)) {
        animReportFailure();
        return;
    }
    float x_scale = 0.0f, y_scale = 0.0f;
    FLOAT_POINT offset(0.0f, 0.0f);
    BOOL by_hand = FALSE;
    std::string path;
    if (m_pLayoutOp != nullptr) {
        // The frame's scale and offset must be read before OnSizePreview() below, which destroys
        // the operation that holds them.
        m_pLayoutOp->viewFrameScaleOffset(&x_scale, &y_scale, &offset);
        if (animReportFailure())
            return;
        OnSizePreview();
        by_hand = TRUE;
    } else {
        if (!GetSelectedFilePath(&path))
            return;
        // Without a frame, a local layout operation works out the automatic placement from the
        // file; it is never handed to the tool switcher.
        LAYOUT_OP placement;
        FLOAT_BBOX source;
        placement.viewScaleOffset(path.c_str(), LAYOUT_SOURCE_ANIMATION, &x_scale, &y_scale, &offset, &source);
        if (animReportFailure())
            return;
    }
    PICTURE *picture = animPicture();
    if (picture == nullptr)
        return;
    std::string first, last;
    // Fetched for both branches, since the frame branch has not set the path yet. This is the last
    // plain return: once progress has begun, every way out must go through finish().
    if (!SelectedNames(&first, &last) || !GetSelectedFilePath(&path))
        return;
    SESSION *session = animSession();
    session->beginProgress(0, "");
    session->beginProgressStep();
    session->reportProgress(0.05f);

    BOOL replaced = FALSE;
    std::unique_ptr<TEXTINFO_LIST> texts;
    bool zoomed = false;
    // The user's level is noted before the speed-up zoom so that finish() can return to it.
    const int32_t level = animZoomLevel();
    // Whatever happens from here the zoom and the progress display are
    // given back.
    const auto finish = [&]() {
        // The nested level lets the clean-up run while an import failure is pending and keeps that
        // failure for the report afterwards. The lambda captures by reference, so it sees the
        // value of zoomed at the time of the call.
        NESTED_LEVEL cleanup;
        if (zoomed) {
            picture->restoreVersionStores();
            animZoomTo(level);
        }
        session->endProgressStep();
        session->closeProgress();
    };
    if (SEARCH_TEXT_OP::instance() != nullptr) {
        TEXTINFO_LIST *found = nullptr;
        SEARCH_TEXT_OP::findAllStringsFromAnimationFile(path.c_str(), first.c_str(), last.c_str(), &found);
        // The list found is owned here and outlives the import, which may be given records drawn
        // from it.
        texts.reset(found);
        if (!errorPending() && texts != nullptr && texts->viewCount() > 0)
            if (LIBRARY_TEXT_REPLACER *replacer = LIBRARY_TEXT_REPLACER::installed(); replacer != nullptr)
                if (replacer->replaceTexts(texts.get(), &replaced) != IDOK) {
                    finish();
                    return;
                }
    }
    if (!errorPending())
        session->reportProgress(0.1f);

    BBOX box;
    if (!errorPending())
        picture->viewBBox(&box);
    const int32_t target = SpeedUpZoomLevel(box);
    // Only a level below 0 is worth changing to, and only if the editor is not there already. A
    // picture 1024 wide viewed at level 0 goes to -8 for the import and back to 0 in finish().
    if (!errorPending() && target < 0 && target != level) {
        animZoomTo(target);
        picture->resetVersionState();
        zoomed = true;
    }
    // Read back from the canvas, so it records the level actually reached and not the one asked
    // for.
    m_nLastImportZoom = animZoomLevel();
    if (!errorPending())
        session->reportProgress(0.7f);

    SEARCH_SRC_OP search;
    LIBRARY_SLOT_SIZES slots;
    std::unique_ptr<SOURCE_INFO_LIST> sources;
    if (!errorPending()) {
        SOURCE_INFO_LIST *found = nullptr;
        search.getSrcInfoFromAnimationFile(path.c_str(), first.c_str(), last.c_str(), &found);
        sources.reset(found);
    }
    if (!errorPending() && sources != nullptr && sources->viewCount() > 0) {
        // Sources are first fitted for the automatic placement. A frame set by hand is applied on
        // top of that, and needs the same slot sizes again.
        search.fitSrcInfoToPictures(sources.get(), TRUE, slots);
        if (by_hand && !errorPending()) {
            LAYOUT_OP automatic;
            float dx = 0.0f, dy = 0.0f;
            FLOAT_POINT default_offset(0.0f, 0.0f);
            FLOAT_BBOX source;
            // The automatic placement is worked out anew because x_scale, y_scale and offset hold
            // the hand-made one at this point. The sources are rescaled only if the two differ.
            automatic.viewScaleOffset(path.c_str(), LAYOUT_SOURCE_ANIMATION, &dx, &dy, &default_offset, &source);
            FLOAT_BBOX default_box, hand_box;
            if (!errorPending() &&
                library_files::handPlacementDiffers(source, dx, dy, default_offset, x_scale, y_scale, offset,
                                                    &default_box, &hand_box))
                search.scaleSrcInfo(sources.get(), default_box, hand_box, slots);
        }
    }
    if (!errorPending()) {
        // The offset goes in as whole numbers through animTrunc(), while the scales keep their
        // fractions.
        IMPORT_PLACEMENT placement(animTrunc(offset.x), animTrunc(offset.y), x_scale, y_scale);
        OP_LIST_TRANSFORM transform = placement.viewTransform();
        // These records, like the source records below, are passed on by address and have to live
        // until the import call returns. Texts are passed only if the replacer set its flag;
        // otherwise the import gets null.
        const LIBRARY_TEXT_RECORDS records(replaced ? texts.get() : nullptr);
        const std::vector<unsigned char *> source_records = librarySourceRecords(sources.get());
        TY_PATH file(path.c_str());
        picture->importAnimationFile(&file, &transform, first.c_str(), last.c_str(),
                                     replaced ? &records.refs : nullptr, &source_records);
    }
    if (!errorPending())
        session->reportProgress(1.0f);
    // A failure is reported once the picture is back at its zoom.
    finish();
    if (animReportFailure())
        return;
    LIBRARY_FRAME_HOST::installed()->openKeyframes();
}

// ---- the recycle bin, Browse and the tips

void CImportSnapshotDlg::OnEndDragDelete(NMHDR *pNotifyStruct, LRESULT *pResult)
{
    *pResult = 0;
    const auto *drop = reinterpret_cast<const PICTURE_WELL_DROP *>(pNotifyStruct);
    // Only a drop of a real item from the keyframe strip counts; one from another control or with
    // no item id is ignored.
    if (drop == nullptr || drop->record.itemId == 0 || drop->record.controlId != int32_t(IDC_ANIMATION_STRIP))
        return;
    std::string path;
    if (!GetSelectedFilePath(&path))
        return;
    // What goes is the whole animation file behind the strip, not just the dragged keyframe. A
    // failed removal is dropped silently, and the refill below reads the folder again, so a file
    // that is still there is listed once more.
    TY_PATH(path.c_str()).removeFile();
    clearError();
    FillFileList();
}

void CImportSnapshotDlg::OnBrowse()
{
    CFolderDialog dialog(loadString(ANIM_STR_BROWSE), m_animationFolder.c_str(), this);
    if (dialog.DoModal() != IDOK)
        return;
    m_animationFolder = library_files::asFolder(dialog.GetFolderPath());
    // The choice is stored in the session, from which the constructor takes the folder when the
    // page is next made. Cancelling changes neither.
    if (SESSION *session = animSession(); session != nullptr)
        session->setFolder(SESSION::ANIMATION_LIB_DIR, m_animationFolder);
    FillFileList();
}

BOOL CImportSnapshotDlg::OnToolTipText(UINT, NMHDR *pNotifyStruct, LRESULT *pResult)
{
    auto *tip = reinterpret_cast<TOOLTIPTEXT *>(pNotifyStruct);
    UINT id = UINT(tip->hdr.idFrom);
    // With TTF_IDISHWND the field holds a window instead of a control number, so the number has to
    // be asked of that window before the table is searched.
    if (tip->uFlags & TTF_IDISHWND)
        id = UINT(reinterpret_cast<CWnd *>(tip->hdr.idFrom)->GetDlgCtrlID());
    static const struct {
        UINT control;
        int32_t text;
    } tips[] = {{IDC_ANIMATION_LOOK_IN, 6122}, {IDC_ANIMATION_FILES, 6124}, {IDC_ANIMATION_BROWSE, 6123},
                {IDC_ANIMATION_SELECT_ALL, 6104}, {IDC_ANIMATION_SIZE, 6121}, {IDC_ANIMATION_IMPORT, 6120},
                {IDC_ANIMATION_TRASH, 6125}};
    for (const auto &t : tips)
        if (t.control == id) {
            // A string number in place of a text makes the tooltip load the string itself, from
            // the module given in hinst, so the two must be set together.
            tip->lpszText = MAKEINTRESOURCE(t.text);
            tip->hinst = AfxGetResourceHandle();
            *pResult = 0;
            return TRUE;
        }
    // FALSE for a control outside the table lets the notification travel on to other handlers.
    return FALSE;
}
