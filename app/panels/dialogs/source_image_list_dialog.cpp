/*
 * Lets the user load picture files into the session's source slots, empty them and set a check
 * flag on each, working directly on the session's SRC_PICTURE_ARRAY. The constructor keeps the
 * names and flags it finds: OnOK compares against them to tell an applier which slots changed, and
 * OnCancel uses them to put the slots back. A strip index serves as a slot number from 0, while
 * viewSource and the list of changes count from 1. The check boxes stand for visible positions, so
 * they must be bound again whenever the strip scrolls.
 */
#include "app/panels/dialogs/source_image_list_dialog.h"

#include "app/afx/afx_ctrl.h"
#include "app/afx/afx_image.h"
#include "app/controls/pix_store_bitmap.h"
#include "app/docview/open_image_filter.h"
#include "app/panels/dialogs/dialog_errors.h"
#include "app/panels/dialogs/name_dialog.h"
#include "app/panels/dialogs/picked_pictures.h"
#include "app/panels/dialogs/source_refit.h"
#include "app/panels/format_dialogs/file_dialog_with_preview_window.h"
#include "editor/session.h"
#include "editor/source_pictures.h"
#include "foundation/error_slots.h"
#include "picture/picture/picture.h"
#include "pixels/pix_store.h"
#include "pixels/simple_raster.h"
#include "resources/string_table.h"

#include <algorithm>
#include <cstdio>
#include <strings.h>
#include <vector>

IMPLEMENT_DYNAMIC(CSourceImageListDialog, CDialog)

BEGIN_MESSAGE_MAP(CSourceImageListDialog, CDialog)
    ON_BN_CLICKED(IDC_SOURCE_ATTACH, OnAttachImage)
    ON_MESSAGE(WM_THUMBNAIL_SELECT, OnStripSelect)
    ON_MESSAGE(WM_THUMBNAIL_DBLCLK, OnStripDoubleClick)
    ON_MESSAGE(WM_THUMBNAIL_HOVER, OnStripHover)
    ON_MESSAGE(WM_THUMBNAIL_SCROLL, OnStripScrolled)
    ON_NOTIFY(PICTURE_WELL_DROPPED, IDC_SOURCE_BIN, OnRecycleDrop)
    ON_CONTROL_RANGE(BN_CLICKED, IDC_SOURCE_CHECK_FIRST, IDC_SOURCE_CHECK_LAST, OnCheckSlot)
END_MESSAGE_MAP()

namespace {

SOURCE_CHANGE_APPLIER *installedSourceApplier = nullptr;
constexpr int32_t SOURCE_DEFAULT_CAPTION = 5013;
constexpr int32_t SOURCE_DEFAULT_SIDE = 64;

SRC_PICTURE_ARRAY *sourceSlots()
{
    SESSION *session = SESSION::current();
    return session != nullptr ? session->viewSourcePictures() : nullptr;
}

// Returned as a copy, empty for a missing name or session. OnAttachImage takes an empty name as
// the sign of a free slot.
std::string slotName(int slot)
{
    SRC_PICTURE_ARRAY *slots = sourceSlots();
    const char *name = nullptr;
    PICTURE *picture = nullptr;
    if (slots != nullptr)
        slots->viewSrcPictureAt(slot, &name, &picture);
    return name != nullptr ? name : "";
}

PICTURE *slotPicture(int slot)
{
    SRC_PICTURE_ARRAY *slots = sourceSlots();
    const char *name = nullptr;
    PICTURE *picture = nullptr;
    if (slots != nullptr)
        slots->viewSrcPictureAt(slot, &name, &picture);
    return picture;
}

// Case is ignored, so a slot that goes from "Sky.png" to "sky.png" does not count as changed.
bool sameName(const std::string &a, const std::string &b) { return ::strcasecmp(a.c_str(), b.c_str()) == 0; }


// A picture loaded for a check only: closed and let go again.
void dropLoadedPicture(PICTURE *picture)
{
    if (picture == nullptr)
        return;
    NESTED_LEVEL cleanup;
    picture->close(FALSE);
    letPickedPictureGo(picture);
}

} // namespace

// The pointer is kept but not owned, so the applier must outlive the dialogs that use it. Null
// brings back the fallback in OnOK.
void installSourceChangeApplier(SOURCE_CHANGE_APPLIER *pApplier) { installedSourceApplier = pApplier; }

CSourceImageListDialog::CSourceImageListDialog(int nCurrentSlot, CWnd *pParent)
    : CDialog(IDD_SOURCE_IMAGE_LIST, pParent), m_nCurrentSlot(std::clamp(nCurrentSlot, 0, SLOTS - 1))
{
    // Must come before LoadSlots, which returns early without a session and then leaves -1 as the
    // mark of a flag not read.
    m_keptFlags.fill(-1);
    LoadSlots();
}

CSourceImageListDialog::~CSourceImageListDialog() = default;

// Keeps the part after the last slash up to its first dot: "/pics/sky.v2.png" gives "sky". Names
// of up to seven bytes stay whole; "mountain" has eight and becomes "mounta...". Without a dot the
// whole name is used.
std::string CSourceImageListDialog::SlotCaption(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    name = name.substr(0, name.find('.'));
    return name.size() < 8 ? name : name.substr(0, 6) + "...";
}

void CSourceImageListDialog::LoadSlots()
{
    SRC_PICTURE_ARRAY *slots = sourceSlots();
    if (slots == nullptr)
        return;
    slots->loadAllSrcPictures();
    // An error is shown but does not stop the method, so the names and flags are still recorded
    // for comparison and for Cancel.
    showPendingLibraryError();
    for (int i = 0; i < SLOTS; ++i) {
        m_keptFlags[size_t(i)] = slots->viewSrcCheckFlag(i);
        m_keptNames[size_t(i)] = slotName(i);
        // Only the first VISIBLE slots have a box at this time, as the strip is not scrolled yet.
        // A flag other than 1 shows as unchecked.
        if (!m_keptNames[size_t(i)].empty() && i < VISIBLE)
            m_check[i] = m_keptFlags[size_t(i)] == 1 ? 1 : 0;
    }
}

void CSourceImageListDialog::DoDataExchange(CDataExchange *pDX)
{
    CDialog::DoDataExchange(pDX);
    for (int i = 0; i < VISIBLE; ++i)
        DDX_Check(pDX, int(IDC_SOURCE_CHECK_FIRST) + i, m_check[i]);
}

BOOL CSourceImageListDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (!m_strip.SubclassItem(IDC_SOURCE_STRIP, this, VISIBLE, 1, 1, 0, 1, 0, 0, 0, 0, 1, 1) ||
        !m_bin.SubclassItem(IDC_SOURCE_BIN, this, FALSE, TRUE))
        return FALSE;
    FillStrip();
    // Bound after FillStrip, which may scroll to the current slot. The values that the data
    // exchange put in the boxes belong to the unscrolled strip.
    BindCheckBoxes();
    return TRUE;
}

void CSourceImageListDialog::FillStrip()
{
    m_strip.RemoveAll();
    // Empty slots get a default thumbnail instead of being skipped, because the other methods take
    // a strip index for a slot number.
    for (int i = 0; i < SLOTS; ++i) {
        PICTURE *picture = slotPicture(i);
        const std::string name = slotName(i);
        if (!name.empty() && picture != nullptr)
            AddSlotThumbnail(name, picture, -1, FALSE);
        else
            AddDefaultThumbnail(i);
    }
    m_strip.SelectAll(FALSE);
    m_strip.SelectItem(m_nCurrentSlot);
    ScrollIntoView(m_nCurrentSlot);
}

void CSourceImageListDialog::ScrollIntoView(int nSlot)
{
    const int first = m_strip.GetFirstVisible();
    if (nSlot >= first && nSlot <= first + VISIBLE - 1)
        return;
    // The index is held back so that the last page stays full. If ten thumbnails were shown four
    // at a time, slot 8 would scroll to index 6, not 8.
    m_strip.SetScrollIndex(std::min(nSlot, std::max(0, m_strip.GetCount() - VISIBLE)));
    // Bound here directly, without relying on the strip to report a scroll made by the program.
    BindCheckBoxes();
}

void CSourceImageListDialog::AddSlotThumbnail(const std::string &name, PICTURE *picture, int nIndex, BOOL bReplace)
{
    picture->open(FALSE, FALSE);
    PIX_STORE *store = nullptr;
    if (!errorPending())
        picture->viewCurrPixStore(&store);
    // The old thumbnail is removed only once the new pixels are at hand, so a picture that cannot
    // be opened leaves the strip unchanged. With bReplace FALSE the index passed on is -1, which
    // FillStrip uses to append.
    if (!errorPending() && store != nullptr) {
        if (bReplace && nIndex >= 0 && nIndex < m_strip.GetCount())
            m_strip.RemoveAt(nIndex);
        m_strip.AddPicture(store, SlotCaption(name).c_str(), 0, bReplace ? nIndex : -1, TRUE);
    }
    NESTED_LEVEL cleanup;
    // Matches the open at the top and runs on the failure path too.
    picture->close(FALSE);
}

void CSourceImageListDialog::AddDefaultThumbnail(int nIndex)
{
    // A checkerboard of 4 x 4 squares in white and the source's colour.
    SIMPLE_RASTER store(nullptr);
    store.createDefault(SOURCE_DEFAULT_SIDE, SOURCE_DEFAULT_SIDE, OTYPE_RGBA, SOURCE_DEFAULT_SIDE,
                        SOURCE_DEFAULT_SIDE);
    std::vector<unsigned char> pixels(size_t(SOURCE_DEFAULT_SIDE) * SOURCE_DEFAULT_SIDE * 4);
    uint8_t rgb[3];
    // The default colours are numbered from 1, so slot 0 asks for colour 1, in step with its
    // caption.
    srcDefaultColor(nIndex + 1, rgb);
    for (int y = 0; y < SOURCE_DEFAULT_SIDE; ++y)
        for (int x = 0; x < SOURCE_DEFAULT_SIDE; ++x) {
            unsigned char *p = &pixels[(size_t(y) * SOURCE_DEFAULT_SIDE + size_t(x)) * 4];
            // A square is coloured when its row and column are both even or both odd. Pixel (0, 0)
            // is coloured, (4, 0) gives 1 against 0 and is white, and (4, 4) is coloured again.
            const bool coloured = (y / 4) % 2 == (x / 4) % 2;
            p[0] = 255;
            p[1] = coloured ? rgb[0] : 255;
            p[2] = coloured ? rgb[1] : 255;
            p[3] = coloured ? rgb[2] : 255;
        }
    store.setPixelBuffer(reinterpret_cast<char *>(pixels.data()),
                         BBOX(0, 0, SOURCE_DEFAULT_SIDE - 1, SOURCE_DEFAULT_SIDE - 1), PIX_STORE_REPLACE_PIXELS);
    // One close may not release the store, so it is repeated while the store is acquired. The
    // limit of four keeps a store that stays acquired from hanging the dialog.
    for (int tries = 0; store.isAcquired() && tries < 4; ++tries)
        store.close(FALSE);
    // Checked before the old thumbnail is removed, so a failure leaves the strip as it was.
    if (showPendingLibraryError())
        return;
    // While FillStrip is building the strip the index equals the count, so nothing is removed and
    // the new thumbnail goes at the end.
    if (nIndex >= 0 && nIndex < m_strip.GetCount())
        m_strip.RemoveAt(nIndex);
    char caption[64];
    std::snprintf(caption, sizeof caption, "%s %d", loadString(SOURCE_DEFAULT_CAPTION), nIndex + 1);
    m_strip.AddPicture(&store, caption, 0, nIndex, TRUE);
}

// Answers TRUE only when the file is loaded, placed in the slot and shown without an error;
// m_nCurrentSlot moves to the slot only then.
BOOL CSourceImageListDialog::SelectSourceImage(int nSlot)
{
    int count = 0;
    const std::string filter = openImageFilter(&count);
    const std::string start = slotName(nSlot);
    CFileDialogWithPreview dialog(TRUE, nullptr, start.c_str(), OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, filter.c_str(),
                                  this);
    dialog.m_ofn.lpstrTitle = "Select";
    if (dialog.DoModal() != IDOK)
        return FALSE;
    const std::string path = dialog.GetPathName();
    // A path of one or two characters is treated as no choice.
    if (path.size() <= 2)
        return FALSE;
    SESSION *session = SESSION::current();
    SRC_PICTURE_ARRAY *slots = sourceSlots();
    if (session == nullptr || slots == nullptr)
        return FALSE;
    // Noted before the load so that the failure path can make it current again.
    PICTURE *current = nullptr;
    session->viewCurrentPicture(&current);
    SetCursor(AfxLoadStandardCursor(IDC_WAIT));
    PICTURE *picture = SRC_PICTURE_ARRAY::loadPictureFile(path.c_str());
    if (picture != nullptr && !errorPending()) {
        // The slot is emptied only after the new file has loaded, so a file that cannot be read
        // leaves the old source in place.
        slots->setSrcPictureAt(nSlot, nullptr, nullptr);
        if (SRC_PICTURE *slot = slots->viewSource(nSlot + 1); slot != nullptr && !errorPending())
            slot->adoptOpen(path.c_str(), picture);
        if (!errorPending()) {
            AddSlotThumbnail(path, picture, nSlot, TRUE);
            m_nCurrentSlot = nSlot;
        }
        if (!errorPending())
            return TRUE;
    }
    showPendingLibraryError();
    NESTED_LEVEL cleanup;
    // The picture is dropped only if the slot did not take it over. Otherwise the slot would be
    // left pointing at a picture that had been closed and let go.
    if (picture != nullptr && slotPicture(nSlot) != picture)
        dropLoadedPicture(picture);
    session->setCurrentPicture(current);
    // The error that mattered was shown above; what the cleanup itself may have raised is
    // discarded.
    clearError();
    return FALSE;
}

// Uses the selected slot if it is free, otherwise the lowest free one, so attaching does not
// overwrite a source. With slots 0 and 1 filled and 0 selected, the file goes to slot 2.
void CSourceImageListDialog::OnAttachImage()
{
    int target = m_nCurrentSlot;
    if (!slotName(target).empty()) {
        target = -1;
        for (int i = 0; i < SLOTS && target < 0; ++i)
            if (slotName(i).empty())
                target = i;
        if (target < 0) {
            showDialogMessage(MSG_NO_FREE_SOURCE);
            return;
        }
    }
    m_strip.DeselectItem(m_nCurrentSlot);
    if (SelectSourceImage(target)) {
        m_strip.SelectItem(m_nCurrentSlot);
        ScrollIntoView(m_nCurrentSlot);
    }
}

LRESULT CSourceImageListDialog::OnStripSelect(WPARAM wParam, LPARAM)
{
    // A number outside the slots is ignored and the former slot stays current.
    const int first = int(wParam);
    if (first >= 0 && first < SLOTS)
        m_nCurrentSlot = first;
    return 0;
}

LRESULT CSourceImageListDialog::OnStripDoubleClick(WPARAM wParam, LPARAM)
{
    const int slot = int(wParam);
    // Unlike attaching, a double click replaces the source of the clicked slot even when it is
    // filled.
    if (slot >= 0 && slot < SLOTS && SelectSourceImage(slot))
        m_strip.SelectItem(slot);
    return 0;
}

LRESULT CSourceImageListDialog::OnStripHover(WPARAM wParam, LPARAM)
{
    const int position = int(wParam);
    // The strip reports a position within the visible part. With the first visible index at 3,
    // position 1 means slot 4.
    const int slot = position >= 0 && position < VISIBLE ? position + m_strip.GetFirstVisible() : -1;
    const std::string name = slot >= 0 && slot < SLOTS ? slotName(slot) : std::string();
    PICTURE *picture = slot >= 0 && slot < SLOTS ? slotPicture(slot) : nullptr;
    if (name.empty() || picture == nullptr) {
        m_hoveredName.clear();
        SetDlgItemText(int(IDC_SOURCE_INFO), "");
        return 0;
    }
    // Moving within the same thumbnail leaves the text alone. The remembered name is cleared over
    // an empty slot, so coming back writes the text again.
    if (sameName(m_hoveredName, name))
        return 0;
    uint32_t width = 0, height = 0, tw = 0, th = 0;
    picture->viewStoreLayout(&width, &height, &tw, &th);
    char size[64];
    std::snprintf(size, sizeof size, " ( %u * %u )", width, height);
    SetDlgItemText(int(IDC_SOURCE_INFO), (name + size).c_str());
    m_hoveredName = name;
    return 0;
}

LRESULT CSourceImageListDialog::OnStripScrolled(WPARAM, LPARAM)
{
    BindCheckBoxes();
    return 0;
}

void CSourceImageListDialog::BindCheckBoxes()
{
    SRC_PICTURE_ARRAY *slots = sourceSlots();
    // Counts from 0 until the strip has its window, as it cannot be asked for its scroll position
    // before then.
    const int first = m_strip.IsWindow() ? m_strip.GetFirstVisible() : 0;
    for (int position = 0; position < VISIBLE; ++position) {
        auto *box = static_cast<CButton *>(GetDlgItem(int(IDC_SOURCE_CHECK_FIRST) + position));
        if (box == nullptr)
            continue;
        const int slot = first + position;
        // A box whose position lies beyond the last slot is disabled. The others show the flags of
        // the slots now above them, read from the session and not from m_check.
        box->EnableWindow(slot < SLOTS ? TRUE : FALSE);
        if (slot < SLOTS && slots != nullptr)
            box->SetCheck(slots->viewSrcCheckFlag(slot) == 1 ? BST_CHECKED : BST_UNCHECKED);
    }
}

void CSourceImageListDialog::OnCheckSlot(UINT nID)
{
    // The box clicked names the slot, whichever window has the focus.
    SRC_PICTURE_ARRAY *slots = sourceSlots();
    auto *box = static_cast<CButton *>(GetDlgItem(int(nID)));
    const int slot = int(nID - IDC_SOURCE_CHECK_FIRST) + m_strip.GetFirstVisible();
    if (slots == nullptr || box == nullptr || slot >= SLOTS)
        return;
    // The flag goes into the session's array at once, not on OK; OnCancel puts the kept value
    // back.
    slots->setSrcCheckFlag(slot, box->GetCheck() == BST_CHECKED ? 1 : 0);
}

void CSourceImageListDialog::OnRecycleDrop(NMHDR *pNMHDR, LRESULT *pResult)
{
    *pResult = 0;
    const auto *drop = reinterpret_cast<const PICTURE_WELL_DROP *>(pNMHDR);
    SRC_PICTURE_ARRAY *slots = sourceSlots();
    // Only thumbnails dragged from this dialog's own strip are accepted.
    if (slots == nullptr || drop->record.controlId != int32_t(IDC_SOURCE_STRIP) || drop->record.itemId == 0)
        return;
    // The dropped range is cut to the existing slots. If nothing remains, first is greater than
    // last and neither the loop nor the selection runs.
    const int first = std::max(0, int(drop->record.first)), last = std::min(SLOTS - 1, int(drop->record.last));
    for (int slot = last; slot >= first; --slot) {
        if (slotName(slot).empty() || slotPicture(slot) == nullptr)
            continue;
        slots->setSrcPictureAt(slot, nullptr, nullptr);
        if (showPendingLibraryError())
            return;
        // Puts a default thumbnail at the same index, so the slots after it keep their places in
        // the strip.
        AddDefaultThumbnail(slot);
    }
    if (first <= last)
        m_strip.SelectItem(first);
}

// Fills each entry with -1 for unchanged or the slot's number counted from 1, and answers whether
// there was a change. Without a session all entries are -1.
BOOL CSourceImageListDialog::CollectChanges(int16_t changed[SLOTS], BOOL bForOK) const
{
    SRC_PICTURE_ARRAY *slots = sourceSlots();
    BOOL any = FALSE;
    for (int i = 0; i < SLOTS; ++i) {
        changed[i] = -1;
        if (slots == nullptr)
            continue;
        const int16_t kept = m_keptFlags[size_t(i)], now = slots->viewSrcCheckFlag(i);
        const bool nameChanged = !sameName(slotName(i), m_keptNames[size_t(i)]);
        // For OK only a flag newly set counts; for Cancel a change either way does. If slot 2 was
        // kept at 1 and is now 0, its entry is -1 for OK and 3 for Cancel, provided its name is
        // the same.
        const bool flagChanged = bForOK ? kept != 1 && now == 1 : kept != now;
        if (flagChanged || nameChanged) {
            changed[i] = int16_t(i + 1);
            any = TRUE;
        }
    }
    return any;
}

void CSourceImageListDialog::OnOK()
{
    SESSION *session = SESSION::current();
    PICTURE *current = nullptr;
    if (session != nullptr)
        session->viewCurrentPicture(&current);
    int16_t changed[SLOTS];
    // With no current picture there is nothing to apply the changes to, and the dialog simply
    // closes with the slots as they are.
    if (current != nullptr && CollectChanges(changed, TRUE)) {
        // Without an applier of the caller's or the program's own the lens
        // transforms of the picture's current layers are refitted.
        static SOURCE_REFIT_APPLIER refit;
        SOURCE_CHANGE_APPLIER *applier = m_pApplier != nullptr                ? m_pApplier
                                         : installedSourceApplier != nullptr ? installedSourceApplier
                                                                              : &refit;
        SetCursor(AfxLoadStandardCursor(IDC_WAIT));
        // An applier's error is shown, but the dialog still closes with OK.
        applier->ApplySourceChanges(current, changed);
        showPendingLibraryError();
    }
    CDialog::OnOK();
}

void CSourceImageListDialog::OnCancel()
{
    SRC_PICTURE_ARRAY *slots = sourceSlots();
    int16_t changed[SLOTS];
    if (slots != nullptr && CollectChanges(changed, FALSE)) {
        for (int i = 0; i < SLOTS; ++i) {
            if (changed[i] < 0)
                continue;
            const std::string &kept = m_keptNames[size_t(i)];
            // A slot where only the flag changed skips the reload and has just its flag put back.
            if (!sameName(slotName(i), kept)) {
                slots->setSrcPictureAt(i, nullptr, nullptr);
                // Loaded only to learn whether the file can still be read. If it cannot, the slot
                // stays empty; a slot that was empty at the start needs no load.
                PICTURE *loaded = kept.empty() ? nullptr : SRC_PICTURE_ARRAY::loadPictureFile(kept.c_str());
                if (loaded != nullptr && !errorPending()) {
                    // The slot names the file again; its picture is loaded on
                    // first use.
                    if (SRC_PICTURE *slot = slots->viewSource(i + 1); slot != nullptr)
                        slot->setSrcPicture(kept.c_str(), nullptr);
                }
                dropLoadedPicture(loaded);
            }
            slots->setSrcCheckFlag(i, m_keptFlags[size_t(i)]);
            // An error ends the restoring at this slot, and the dialog is closed all the same.
            if (showPendingLibraryError())
                break;
        }
    }
    CDialog::OnCancel();
}
