// The Lens Library page: the folder combo and the strip of libraries, size
// mode with the layout frame, Apply through the picture's import, Extract
// through the picture's export, the recycle bin and the folder browser.
#include "app/libraries/lens_library_page.h"

#include "app/afx/afx_common_dlg.h"
#include "app/controls/pix_store_bitmap.h"
#include "app/libraries/library_frame.h"
#include "editor/session.h"
#include "editor/tool_switcher.h"
#include "foundation/error_slots.h"
#include "foundation/ty_path.h"
#include "picture/objects/import_placement.h"
#include "picture/objects/op_layer.h"
#include "picture/objects/op_list_file.h"
#include "picture/objects/picture_lists.h"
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
#include <vector>

namespace {

constexpr int32_t LENS_MSG_MISSING = 4114;
constexpr int32_t LENS_MSG_EMPTY = 4215;
constexpr int32_t LENS_MSG_UNREADABLE = 4239;
constexpr int32_t LENS_STR_SIZE = 5202;
constexpr int32_t LENS_STR_CANCEL = 5204;
constexpr int32_t LENS_STR_EXTENSION = 5114;
constexpr int32_t LENS_STR_FILTER = 143;
constexpr int32_t LENS_STR_BROWSE = 5291;
constexpr int LENS_STRIP_ACROSS = 4;

SESSION *lensSession() { return SESSION::current(); }

// Null when there is no session or the session has no current picture, so callers test the result
// before using it.
PICTURE *lensCurrentPicture()
{
    PICTURE *picture = nullptr;
    if (SESSION *session = lensSession(); session != nullptr)
        session->viewCurrentPicture(&picture);
    return picture;
}

// A library failure reported the usual way; true when there was one.
bool lensReportFailure()
{
    // Callers use this as the test after a step that can fail: true means the failure has been
    // dealt with here and the caller should stop. Without a session there is nobody to show it, so
    // it is cleared, or the next errorPending test would take it for a failure of its own.
    if (!errorPending())
        return false;
    if (SESSION *session = lensSession(); session != nullptr)
        session->handleError();
    else
        clearError();
    return true;
}

// Drops the fraction towards zero, so 12.9 becomes 12 and -3.7 becomes -3. Casting a float outside
// the int32_t range is undefined in C++, so infinities, NaN and magnitudes from 2147483520, the
// largest float below 2 to the 31st, give 0 instead.
int32_t lensTrunc(float value)
{
    if (!std::isfinite(value) || std::fabs(value) >= 2147483520.0f)
        return 0;
    return int32_t(value);
}

// Whether the picture holds any operation to extract.
bool lensHasOperations(PICTURE *picture)
{
    if (picture == nullptr)
        return false;
    GRAPHIC_LIST *graphics = nullptr;
    picture->_viewGraphicList(&graphics);
    const bool any = graphics != nullptr && graphics->viewCount() > 0;
    // A list that cannot be viewed counts as no operations, since the answer just greys a button.
    // The clear also wipes an error that was pending before the call, so code that still has one
    // to report must shield it, as OnSizePreview does.
    clearError();
    return any;
}

} // namespace

IMPLEMENT_DYNCREATE(CLensLibraryPage, CPropertyPage)

BEGIN_MESSAGE_MAP(CLensLibraryPage, CPropertyPage)
    ON_BN_CLICKED(IDC_LIBRARY_SIZE, OnSizePreview)
    ON_BN_CLICKED(IDC_LIBRARY_BROWSE, OnBrowse)
    ON_CBN_SELCHANGE(IDC_LIBRARY_FOLDER_LIST, OnSelchangeFolder)
    ON_BN_CLICKED(IDC_LIBRARY_APPLY, OnApplyClicked)
    ON_BN_CLICKED(IDC_LIBRARY_EXTRACT, OnExtract)
    ON_MESSAGE(WM_THUMBNAIL_SELECT, OnStripSelect)
    ON_NOTIFY(PICTURE_WELL_DROPPED, IDC_LIBRARY_TRASH, OnEndDragDelete)
    ON_NOTIFY_EX(TTN_NEEDTEXT, 0, OnToolTipText)
END_MESSAGE_MAP()

CLensLibraryPage::CLensLibraryPage() : CPropertyPage(IDD_LENS_LIBRARY)
{
    // Without a session the folder stays empty, and FillLibraryList then lists nothing.
    if (SESSION *session = lensSession(); session != nullptr)
        m_libraryFolder = session->viewFolder(SESSION::LENS_LIB_DIR);
}

CLensLibraryPage::~CLensLibraryPage()
{
    // The tool switcher was given a bare pointer to the layout operation. A page destroyed in size
    // mode therefore has to hand the tool back before its unique_ptr frees that operation.
    if (m_pLayoutOp != nullptr) {
        NESTED_LEVEL cleanup;
        LeaveSizeMode();
        clearError();
    }
}

void CLensLibraryPage::DoDataExchange(CDataExchange *pDX)
{
    CPropertyPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_LIBRARY_FOLDER_LIST, m_folderCombo);
}

BOOL CLensLibraryPage::OnInitDialog()
{
    // The base call runs DoDataExchange, which attaches m_folderCombo to its window; the two fills
    // below depend on that.
    CPropertyPage::OnInitDialog();
    installLibraryViewHandles();
    if (!m_strip.SubclassItem(IDC_LIBRARY_STRIP, this, LENS_STRIP_ACROSS, FALSE, FALSE, FALSE, TRUE, FALSE, FALSE, 0,
                              0, TRUE, FALSE))
        return FALSE;
    if (!m_trash.SubclassItem(IDC_LIBRARY_TRASH, this, TRUE))
        return FALSE;
    m_trash.SetBitmap(6395);
    // The folders come first because this selects the combo entry from which FillLibraryList works
    // out its path.
    FillFolderList();
    FillLibraryList(TRUE);
    EnableControls(TRUE);
    // Size mode needs a library with a picture box, so the button stays grey until OnStripSelect
    // has read one.
    if (CWnd *size = GetDlgItem(IDC_LIBRARY_SIZE); size != nullptr)
        size->EnableWindow(FALSE);
    EnableToolTips(TRUE);
    return TRUE;
}

// ---- the folder and the strip

std::string CLensLibraryPage::GetFolderPath() const
{
    std::string path = library_files::asFolder(m_libraryFolder);
    // Entry 0 is "[.]", the library folder itself, so index 0 and no selection (-1) both give the
    // plain folder.
    const int selection = m_folderCombo.IsWindow() ? m_folderCombo.GetCurSel() : 0;
    if (selection > 0) {
        std::string entry;
        m_folderCombo.GetLBText(selection, entry);
        // The brackets FillFolderList put round the name come off again: with the folder "/libs/",
        // the entry "[Glass]" gives "/libs/Glass/". The length test keeps size() - 2 from wrapping
        // below zero.
        if (entry.size() >= 2)
            path += entry.substr(1, entry.size() - 2) + "/";
    }
    return path;
}

// Turns a thumbnail's caption back into a file path by listing the folder again. With the
// extension OPL and a file "Rim.opl", the caption "Rim" yields "Rim.opl" and not "Rim.OPL". If
// both exist, the first in sorted order wins, which is the one in capitals.
std::string CLensLibraryPage::GetLibraryPath(const CPixStoreBitmap *item) const
{
    const std::string folder = GetFolderPath();
    const std::string name = item != nullptr ? item->GetName() : std::string();
    // The extension is matched ignoring case, and file names here are not:
    // the library is the file listed under that name.
    for (const std::string &file : library_files::filesWithExtension(folder, {loadString(LENS_STR_EXTENSION)}))
        if (library_files::nameOf(file) == name)
            return folder + file;
    // Reached when no listed file has the name; the path is then built from the standard extension
    // and need not exist.
    return folder + name + "." + loadString(LENS_STR_EXTENSION);
}

void CLensLibraryPage::FillFolderList()
{
    SetDlgItemText(IDC_LIBRARY_FOLDER_TEXT, m_libraryFolder.c_str());
    m_folderCombo.ResetContent();
    for (const std::string &name : library_files::subFolders(m_libraryFolder))
        m_folderCombo.AddString(("[" + name + "]").c_str());
    // Inserted at index 0 after the others have been added, because GetFolderPath takes index 0 to
    // mean the library folder itself.
    m_folderCombo.InsertString(0, "[.]");
    m_folderCombo.SetCurSel(0);
    // The combo is back at entry 0, which may be the index listed before, although the folder
    // behind it can be another one. Forgetting the last index makes the next unforced
    // FillLibraryList fill the strip.
    m_nLastListed = -1;
}

void CLensLibraryPage::FillLibraryList(BOOL bForce)
{
    const int selection = m_folderCombo.GetCurSel();
    // Picking the entry that is already listed costs no rereading; bForce is for when the files
    // themselves may have changed.
    if (selection == m_nLastListed && !bForce)
        return;
    m_nLastListed = selection;
    if (m_libraryFolder.empty())
        return;
    m_strip.RemoveAll();
    const std::string folder = GetFolderPath();
    std::string unreadable;
    // Hidden while it fills, the strip paints once, from its start, rather
    // than once a library.  It is shown again whether or not the page is
    // up yet (it is first filled before its sheet shows).
    m_strip.ShowWindow(SW_HIDE);
    for (const std::string &file : library_files::filesWithExtension(folder, {loadString(LENS_STR_EXTENSION)})) {
        library_files::addLibraryThumbnail(m_strip, folder + file, library_files::nameOf(file), 0);
        // The error has to go before the next turn of the loop: HELD_OP_LIST::get returns null
        // while any error is pending, so one bad library would make the ones after it fail too.
        if (errorPending()) {
            // One library that cannot be read does not hide the others.
            clearError();
            unreadable += (unreadable.empty() ? "" : "\n") + file;
        }
    }
    m_strip.ScrollToStart();
    m_strip.ShowWindow(SW_SHOW);
    m_strip.Invalidate();
    // The names were gathered during the loop so that several unreadable libraries make one
    // message, shown after the strip is visible again.
    if (!unreadable.empty())
        AfxMessageBox((unreadable + "\n\n" + loadString(LENS_MSG_UNREADABLE)).c_str());
}

// Reads the folder from disk at each call, so it notices a library deleted or renamed since the
// strip was filled. The name is compared with case, the extension without.
BOOL CLensLibraryPage::LibraryExists(const char *name) const
{
    if (name == nullptr || m_libraryFolder.empty())
        return FALSE;
    for (const std::string &file : library_files::filesWithExtension(GetFolderPath(), {loadString(LENS_STR_EXTENSION)}))
        if (library_files::nameOf(file) == name)
            return TRUE;
    return FALSE;
}

// Makes sure the item's file still exists. If it is gone, the strip is refilled, which invalidates
// the caller's pointer; that is why the pointer comes by reference and is replaced by the new
// selection, or by null when nothing is left. Callers must test it again afterwards.
void CLensLibraryPage::CheckSelectedLibrary(CPixStoreBitmap *&item)
{
    if (item == nullptr)
        return;
    // Caption and position are taken before the refill, while the item still exists.
    const std::string caption = item->GetName();
    int position = m_strip.FindItem(caption.c_str());
    if (LibraryExists(caption.c_str()))
        return;
    if (SESSION *session = lensSession(); session != nullptr)
        session->showMessage(LENS_MSG_MISSING, -1, 0);
    FillLibraryList(TRUE);
    // The neighbour that moved into the gap is selected. If the last of five libraries vanished,
    // position 4 is cut to 3, the last of the remaining four; an empty strip gives -1.
    position = std::min(position, m_strip.GetCount() - 1);
    if (position < 0) {
        item = nullptr;
        m_strip.EnableWindow(TRUE);
        return;
    }
    m_strip.SelectItem(position);
    item = m_strip.GetSelectedItem(1);
}

LRESULT CLensLibraryPage::OnStripSelect(WPARAM, LPARAM)
{
    CPixStoreBitmap *item = m_strip.GetSelectedItem(1);
    if (item == nullptr)
        return 0;
    CheckSelectedLibrary(item);
    if (item == nullptr)
        return 0;
    // In size mode a new choice refits the frame already on screen. The Size button is left alone,
    // since it now serves as Cancel.
    if (m_pLayoutOp != nullptr) {
        FitFrameToLibrary(item);
        lensReportFailure();
        return 0;
    }
    const BBOX box = library_files::readPictureBox(GetLibraryPath(item));
    if (lensReportFailure())
        return 0;
    // An empty box gives the layout frame nothing to fit, so such a library cannot enter size mode
    // from the button.
    m_bHasPictureBox = box.isEmpty() ? FALSE : TRUE;
    if (CWnd *size = GetDlgItem(IDC_LIBRARY_SIZE); size != nullptr)
        size->EnableWindow(m_bHasPictureBox);
    return 0;
}

void CLensLibraryPage::OnSelchangeFolder() { FillLibraryList(FALSE); }

// ---- size mode

void CLensLibraryPage::FitFrameToLibrary(const CPixStoreBitmap *item)
{
    // A read failure is left pending rather than reported here: OnSizePreview has to undo size
    // mode before it shows the message.
    const BBOX box = library_files::readPictureBox(GetLibraryPath(item));
    if (!errorPending() && m_pLayoutOp != nullptr)
        m_pLayoutOp->fitToSource(library_files::sourceBoxOf(box));
}

// The Size button is not among these controls, because it must stay usable as the way out of size
// mode.
void CLensLibraryPage::EnableControls(BOOL bEnable)
{
    m_strip.EnableWindow(bEnable);
    for (UINT id : {IDC_LIBRARY_FOLDER_LIST, IDC_LIBRARY_BROWSE, IDC_LIBRARY_APPLY})
        if (CWnd *control = GetDlgItem(int(id)); control != nullptr)
            control->EnableWindow(bEnable);
    // Extract has conditions of its own: no layout in progress, and a picture that holds
    // operations. As m_pLayoutOp is tested here, LeaveSizeMode must reset it before it calls this
    // with TRUE.
    if (CWnd *extract = GetDlgItem(IDC_LIBRARY_EXTRACT); extract != nullptr)
        extract->EnableWindow(bEnable && m_pLayoutOp == nullptr && lensHasOperations(lensCurrentPicture()));
    LIBRARY_FRAME_HOST::installed()->enableZoomBar(bEnable);
}

// Must be called with m_pLayoutOp set, as it is used without a test. The order matters: the frame
// is hidden while its operation is alive, the switcher lets go of the operation before it is
// freed, and the controls come last.
void CLensLibraryPage::LeaveSizeMode()
{
    m_pLayoutOp->showFrame(FALSE);
    LIBRARY_FRAME_HOST::installed()->lockForLayout(FALSE);
    // The earlier tool is restored just when the layout operation is still the current one; if
    // another tool has taken over since, that one is kept.
    if (TOOL_SWITCHER *switcher = TOOL_SWITCHER::current();
        switcher != nullptr && switcher->viewCurrentOp() == m_pLayoutOp.get())
        switcher->restoreOp();
    m_pLayoutOp.reset();
    m_pSavedMenu = nullptr;
    SetDlgItemText(IDC_LIBRARY_SIZE, loadString(LENS_STR_SIZE));
    EnableControls(TRUE);
}

void CLensLibraryPage::OnSizePreview()
{
    if (CWnd *apply = GetDlgItem(IDC_LIBRARY_APPLY); apply != nullptr)
        GotoDlgCtrl(apply);
    if (lensCurrentPicture() == nullptr)
        return;
    // The same button enters and leaves size mode, and OnApply calls this method too once it has
    // read the frame.
    if (m_pLayoutOp != nullptr) {
        LeaveSizeMode();
        lensReportFailure();
        return;
    }
    // From here on, each early return must give the controls back, either directly or through
    // LeaveSizeMode.
    EnableControls(FALSE);
    m_pSavedMenu = nullptr;
    CPixStoreBitmap *item = m_strip.GetSelectedItem(1);
    CheckSelectedLibrary(item);
    if (item == nullptr) {
        EnableControls(TRUE);
        return;
    }
    m_pLayoutOp = std::make_unique<LAYOUT_OP>();
    // The switcher gets a bare pointer while the page keeps ownership, hence the hand-back in
    // LeaveSizeMode.
    if (TOOL_SWITCHER *switcher = TOOL_SWITCHER::current(); switcher != nullptr)
        switcher->setTemporaryOp(m_pLayoutOp.get());
    LIBRARY_FRAME_HOST::installed()->lockForLayout(TRUE);
    FitFrameToLibrary(item);
    if (errorPending()) {
        // Whatever size mode had taken is given back before the report.
        {
            // LeaveSizeMode ends in EnableControls, whose look at the picture's operations clears
            // errors. The nested level keeps the pending failure apart from that, so it is still
            // there for the report below.
            NESTED_LEVEL cleanup;
            LeaveSizeMode();
        }
        lensReportFailure();
        return;
    }
    SetDlgItemText(IDC_LIBRARY_SIZE, loadString(LENS_STR_CANCEL));
}

// ---- Apply

BOOL CLensLibraryPage::OnApply()
{
    // Applies in stages: find the placement, offer the library's texts for replacement, fit its
    // picture sources, then import. The picture is not changed before the last stage, so a failure
    // or a cancel on the way leaves it as it was.
    CPixStoreBitmap *item = m_strip.GetSelectedItem(1);
    CheckSelectedLibrary(item);
    if (item == nullptr)
        return TRUE;
    const std::string path = GetLibraryPath(item);
    float x_scale = 0.0f, y_scale = 0.0f;
    FLOAT_POINT offset(0.0f, 0.0f);
    BOOL by_hand = FALSE;
    if (m_pLayoutOp != nullptr) {
        // Scale and offset must be read before OnSizePreview, which here leaves size mode and
        // destroys the layout operation holding them.
        m_pLayoutOp->viewFrameScaleOffset(&x_scale, &y_scale, &offset);
        if (lensReportFailure())
            return TRUE;
        OnSizePreview();
        by_hand = TRUE;
    } else {
        // Without a frame, a local layout operation works out the automatic placement from the
        // file; it is never given to the tool switcher.
        LAYOUT_OP placement;
        FLOAT_BBOX source;
        placement.viewScaleOffset(path.c_str(), LAYOUT_SOURCE_OP_LIST, &x_scale, &y_scale, &offset, &source);
        if (lensReportFailure())
            return TRUE;
    }

    std::unique_ptr<TEXTINFO_LIST> texts;
    if (SEARCH_TEXT_OP::instance() != nullptr) {
        TEXTINFO_LIST *found = nullptr;
        SEARCH_TEXT_OP::findAllStrings(path.c_str(), &found);
        // Ownership is taken before the error test, so a list returned along with a failure is
        // freed as well.
        texts.reset(found);
        if (lensReportFailure())
            return TRUE;
        if (texts != nullptr && texts->viewCount() > 0) {
            BOOL replaced = FALSE;
            LIBRARY_TEXT_REPLACER *replacer = LIBRARY_TEXT_REPLACER::installed();
            // Anything but IDOK abandons the import. With no replacer installed the texts go in as
            // they were found.
            if (replacer != nullptr && replacer->replaceTexts(texts.get(), &replaced) != IDOK)
                return TRUE;
        }
    }
    // Looked up after the replacer has had control, so the import goes to the picture that is
    // current at that point.
    PICTURE *picture = lensCurrentPicture();
    if (picture == nullptr)
        return TRUE;

    SEARCH_SRC_OP search;
    LIBRARY_SLOT_SIZES slots;
    SOURCE_INFO_LIST *found_sources = nullptr;
    search.getSrcInfoFromOpListFile(path.c_str(), &found_sources);
    std::unique_ptr<SOURCE_INFO_LIST> sources(found_sources);
    if (lensReportFailure())
        return TRUE;
    if (sources != nullptr && sources->viewCount() > 0) {
        search.fitSrcInfoToPictures(sources.get(), TRUE, slots);
        // A hand placement needs a second step for the sources: the automatic placement is worked
        // out again, and if its box differs from the hand-made one, the source records are scaled
        // from the first box to the second.
        if (by_hand && !errorPending()) {
            LAYOUT_OP automatic;
            float dx = 0.0f, dy = 0.0f;
            FLOAT_POINT default_offset(0.0f, 0.0f);
            FLOAT_BBOX source;
            automatic.viewScaleOffset(path.c_str(), LAYOUT_SOURCE_OP_LIST, &dx, &dy, &default_offset, &source);
            FLOAT_BBOX default_box, hand_box;
            if (!errorPending() &&
                library_files::handPlacementDiffers(source, dx, dy, default_offset, x_scale, y_scale, offset,
                                                    &default_box, &hand_box))
                search.scaleSrcInfo(sources.get(), default_box, hand_box, slots);
        }
        // One test covers the fitting, the repeated automatic placement and the scaling, since
        // each of them leaves its error pending.
        if (lensReportFailure())
            return TRUE;
    }
    // The offset is cut to whole pixels while the scales stay fractional: an offset of (12.9,
    // -3.7) places the import at (12, -3).
    const IMPORT_PLACEMENT placement(lensTrunc(offset.x), lensTrunc(offset.y), x_scale, y_scale);
    // The import receives pointers into this object and into sources, so both must live until
    // importOpListFile returns.
    const LIBRARY_TEXT_RECORDS records(texts.get());
    const TY_PATH library(path.c_str());
    picture->importOpListFile(&library, placement.viewTransform(), records.refs, librarySourceRecords(sources.get()));
    lensReportFailure();
    return TRUE;
}

// ---- Extract

void CLensLibraryPage::OnExtract()
{
    PICTURE *picture = lensCurrentPicture();
    if (picture == nullptr)
        return;
    const std::string filter = loadString(LENS_STR_FILTER) + std::string("|");
    CFileDialog dialog(FALSE, loadString(LENS_STR_EXTENSION), nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_EXPLORER,
                       filter.c_str(), this);
    dialog.m_ofn.lpstrInitialDir = GetFolderPath();
    if (dialog.DoModal() != IDOK)
        return;
    const std::string path = dialog.GetPathName();
    const std::string file = library_files::fileNameOf(path);
    // For "/libs/Glass/Rim.opl" the folder is "/libs/Glass/" with its slash, and the temporary
    // file becomes "/libs/Glass/.Rim.opl.new". Its extension is "new", so a strip filled meanwhile
    // would not list it.
    const std::string folder = path.substr(0, path.size() - file.size());

    // Written beside its place first: a library that would come out empty
    // never replaces the one of that name.
    const std::string written = folder + "." + file + ".new";
    // Removes what an interrupted extract may have left under the temporary name.
    deleteFile(written.c_str());
    const TY_PATH written_path(written.c_str());
    picture->exportOpListFile(&written_path);
    if (lensReportFailure())
        return;
    bool has_thumbnail = false;
    {
        // The new file is opened again to see whether it has a thumbnail, the sign that the
        // extract produced something. The block ends before the file is moved or deleted, so it
        // has been released by then.
        TY_PATH probe_path(written.c_str());
        OP_LIST_FILE check(&probe_path);
        check.acquire(TRUE);
        PIX_STORE *thumbnail = nullptr;
        if (!errorPending())
            check.viewThumbNail(&thumbnail);
        has_thumbnail = thumbnail != nullptr && !errorPending();
        if (check.isAcquired()) {
            NESTED_LEVEL cleanup;
            check.release(TRUE);
        }
    }
    if (errorPending() || !has_thumbnail) {
        deleteFile(written.c_str());
        // With an error pending, that error is the message; without one, the file was merely empty
        // and the user is told so.
        if (!lensReportFailure())
            if (SESSION *session = lensSession(); session != nullptr)
                session->showMessage(LENS_MSG_EMPTY, -1, 0);
        return;
    }
    if (!replaceFile(written.c_str(), path.c_str())) {
        deleteFile(written.c_str());
        AfxMessageBox(("The lens library could not be written:\n" + path).c_str());
        return;
    }

    // The library went to a folder other than the listed one. The combo is refilled, so a
    // sub-folder created since the last fill gets its entry.
    if (!library_files::equalsIgnoringCase(folder, GetFolderPath())) {
        FillFolderList();
        // The trailing slash must go first, or fileNameOf would return an empty name:
        // "/libs/Glass/" becomes "/libs/Glass", then "Glass", looked up as "[Glass]".
        std::string last = folder.substr(0, folder.empty() ? 0 : folder.size() - 1);
        last = library_files::fileNameOf(last);
        const int index = m_folderCombo.FindStringExact(-1, ("[" + last + "]").c_str());
        m_folderCombo.SetCurSel(index >= 0 ? index : -1);
        FillLibraryList(FALSE);
        return;
    }
    const std::string name = library_files::nameOf(file);
    // An overwritten library already has a thumbnail under this name; it is removed first so the
    // library does not show twice.
    m_strip.RemoveItem(name.c_str());
    library_files::addLibraryThumbnail(m_strip, path, name, 0);
    lensReportFailure();
}

// ---- the recycle bin, Browse and the tips

void CLensLibraryPage::OnEndDragDelete(NMHDR *pNotifyStruct, LRESULT *pResult)
{
    *pResult = 0;
    const auto *drop = reinterpret_cast<const PICTURE_WELL_DROP *>(pNotifyStruct);
    // The bin accepts drops that carry an item and come from this page's strip; others are
    // ignored.
    if (drop == nullptr || drop->record.itemId == 0 || drop->record.controlId != int32_t(IDC_LIBRARY_STRIP))
        return;
    const int index = drop->record.first;
    CPixStoreBitmap *item = m_strip.GetItem(index);
    if (item == nullptr)
        return;
    // The path is worked out from the item's caption, so it must be taken before RemoveAt drops
    // the item.
    const std::string path = GetLibraryPath(item);
    m_strip.RemoveAt(index);
    TY_PATH(path.c_str()).removeFile();
    clearError();
    if (m_strip.GetCount() > 0) {
        // The selection moves to the neighbour: deleting index 3 of four leaves three items, and
        // index 2 is selected.
        m_strip.SelectItem(std::min(index, m_strip.GetCount() - 1));
        Invalidate();
    }
}

void CLensLibraryPage::OnBrowse()
{
    CFolderDialog dialog(loadString(LENS_STR_BROWSE), m_libraryFolder.c_str(), this);
    if (dialog.DoModal() != IDOK)
        return;
    const std::string chosen = library_files::asFolder(dialog.GetFolderPath());
    if (chosen == m_libraryFolder)
        return;
    m_libraryFolder = chosen;
    // The constructor reads this same folder setting, so a page made later in the session starts
    // from the new folder.
    if (SESSION *session = lensSession(); session != nullptr)
        session->setFolder(SESSION::LENS_LIB_DIR, chosen);
    FillFolderList();
    // No force is needed, because FillFolderList has just forgotten the last listed index.
    FillLibraryList(FALSE);
}

BOOL CLensLibraryPage::OnToolTipText(UINT, NMHDR *pNotifyStruct, LRESULT *pResult)
{
    auto *tip = reinterpret_cast<TOOLTIPTEXT *>(pNotifyStruct);
    UINT id = UINT(tip->hdr.idFrom);
    // With this flag idFrom identifies the control's window rather than its id, so the id has to
    // be asked of the window.
    if (tip->uFlags & TTF_IDISHWND)
        id = UINT(reinterpret_cast<CWnd *>(tip->hdr.idFrom)->GetDlgCtrlID());
    static const struct {
        UINT control;
        int32_t text;
    } tips[] = {{IDC_LIBRARY_SIZE, 6121},   {IDC_LIBRARY_TRASH, 6133},       {IDC_LIBRARY_APPLY, 6130},
                {IDC_LIBRARY_EXTRACT, 6131}, {IDC_LIBRARY_BROWSE, 6123}, {IDC_LIBRARY_FOLDER_LIST, 6132}};
    for (const auto &t : tips)
        if (t.control == id) {
            tip->lpszText = MAKEINTRESOURCE(t.text);
            tip->hinst = AfxGetResourceHandle();
            *pResult = 0;
            return TRUE;
        }
    // A control not in the table is reported as not handled, which lets the notification travel
    // on.
    return FALSE;
}
