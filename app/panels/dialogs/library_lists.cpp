/*
 * Looks up and creates texture libraries in the session's current folder, and serves the dialog,
 * the controller and the palette messages built on them. Both lookups walk the folder's element
 * list, and a library picked or made ends up in an m_pLibrary pointer. The name dialog does the
 * creating while it is still open, through RefuseName or its installed target, so the code after
 * DoModal only updates the combo box and selection. Palette messages all go through one installed
 * palette pointer, which the destroy message deletes and resets.
 */
#include "app/panels/dialogs/library_lists.h"

#include "app/panels/dialogs/dialog_errors.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "foundation/pers_object_file.h"
#include "foundation/sm_file.h"
#include "foundation/ty_path.h"
#include "picture/libraries/element.h"
#include "picture/libraries/element_lists.h"
#include "picture/libraries/image_clip.h"
#include "picture/libraries/library_directories.h"
#include "picture/libraries/library_files.h"
#include "picture/libraries/typed_lists.h"
#include "picture/picture/picture.h"
#include "pixels/pix_store.h"
#include "pixels/scratch_manager.h"
#include "resources/string_table.h"

IMPLEMENT_DYNAMIC(CLibraryListDialog, CDialog)

BEGIN_MESSAGE_MAP(CLibraryListDialog, CDialog)
    ON_BN_CLICKED(IDC_LIBRARY_NEW, OnNew)
    ON_CBN_SELCHANGE(IDC_LIBRARY_COMBO, OnSelectLibrary)
END_MESSAGE_MAP()

namespace {

constexpr int32_t MSG_LIBRARY_NAME_TAKEN = 4035;
constexpr int32_t MSG_CALCULATING_MASK = 10020;
// The one palette that messages, the new library command and GetSelectedTexture use. Null means
// none is installed, and each use tests for that.
LIBRARY_PALETTE *installedLibraryPalette = nullptr;


// A missing library, store, path or file name gives an empty string, so callers can compare the
// result without null checks.
std::string libraryFileName(TEXTURE_LIBRARY *library)
{
    SM_FILE *store = library != nullptr ? library->viewStore() : nullptr;
    const TY_PATH *path = store != nullptr ? store->viewPath() : nullptr;
    const char *name = path != nullptr ? path->viewFileName() : nullptr;
    return name != nullptr ? name : "";
}

} // namespace

// The result is nulled first, so it is null whenever the answer is FALSE. An error met during the
// walk ends the loop and is shown after it.
BOOL FindTextureLibrary(const std::string &name, TEXTURE_LIBRARY **library)
{
    *library = nullptr;
    SESSION *session = SESSION::current();
    if (session == nullptr)
        return FALSE;
    TEXTURE_LIB_DIRECTORY *folder = nullptr;
    session->viewCurrentTextureLibDir(&folder);
    ELEMENT_LIST *elements = nullptr;
    if (!errorPending() && folder != nullptr)
        folder->viewElements(&elements);
    LL_Member member = nullptr;
    Boolean found = FALSE;
    if (!errorPending() && elements != nullptr)
        elements->viewFirst(&member, &found);
    // The advance sits in the loop header so that the continue for other element types still moves
    // on.
    for (; found && !errorPending(); elements->viewNext(&member, &found)) {
        auto *element = static_cast<ELEMENT *>(member);
        if (element->viewType() != ELEMENT_TEXTURE_LIBRARY)
            continue;
        TEXTURE_LIBRARY *candidate = nullptr;
        element->viewTextureLib(&candidate);
        if (!errorPending() && candidate != nullptr && libraryFileName(candidate) == name) {
            *library = candidate;
            return TRUE;
        }
    }
    showPendingLibraryError();
    return FALSE;
}

// TRUE means refused, with the message already shown. FALSE says only that no library of that name
// was found: it also comes back without a session or folder, or when the creation failed, so it
// does not prove that a library was made.
BOOL CreateTextureLibraryNamed(const std::string &name, TEXTURE_LIBRARY **made)
{
    *made = nullptr;
    TEXTURE_LIBRARY *existing = nullptr;
    if (FindTextureLibrary(name, &existing)) {
        showDialogMessage(MSG_LIBRARY_NAME_TAKEN);
        return TRUE;
    }
    SESSION *session = SESSION::current();
    TEXTURE_LIB_DIRECTORY *folder = nullptr;
    if (session != nullptr)
        session->viewCurrentTextureLibDir(&folder);
    if (!errorPending() && folder != nullptr)
        folder->createTextureLib(name.c_str(), made);
    showPendingLibraryError();
    return FALSE;
}

// ---- the library list dialog

CLibraryListDialog::CLibraryListDialog(CWnd *pParent, UINT nIDTemplate) : CDialog(nIDTemplate, pParent) {}

BOOL CLibraryListDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    auto *combo = static_cast<CComboBox *>(GetDlgItem(int(IDC_LIBRARY_COMBO)));
    SESSION *session = SESSION::current();
    TEXTURE_LIB_DIRECTORY *folder = nullptr;
    if (session != nullptr)
        session->viewCurrentTextureLibDir(&folder);
    ELEMENT_LIST *elements = nullptr;
    if (!errorPending() && folder != nullptr)
        folder->viewElements(&elements);
    LL_Member member = nullptr;
    Boolean found = FALSE;
    // A missing combo box leaves found FALSE, so the loop below cannot reach AddString through a
    // null pointer.
    if (!errorPending() && elements != nullptr && combo != nullptr)
        elements->viewFirst(&member, &found);
    for (; found && !errorPending(); elements->viewNext(&member, &found)) {
        auto *element = static_cast<ELEMENT *>(member);
        if (element->viewType() == ELEMENT_TEXTURE_LIBRARY)
            combo->AddString(element->viewName());
    }
    showPendingLibraryError();
    // Must follow the filling: SelectName does nothing on an empty list.
    SelectName(m_lastName);
    return TRUE;
}

// Called back from CNameDialog::OnOK while that dialog is open. Accepting a name therefore also
// creates the library, and a TRUE keeps the name dialog up for another try.
BOOL CLibraryListDialog::RefuseName(const std::string &name)
{
    TEXTURE_LIBRARY *made = nullptr;
    if (CreateTextureLibraryNamed(name, &made))
        return TRUE;
    m_pLibrary = made;
    return FALSE;
}

void CLibraryListDialog::OnNew()
{
    CNameDialog dialog(CNameDialog::KIND_OWNER_CHECKED, this, this);
    if (dialog.DoModal() != IDOK)
        return;
    // By now RefuseName has created the library and stored it in m_pLibrary, so only the list and
    // the selection are left to update.
    m_lastName = dialog.m_name;
    if (auto *combo = static_cast<CComboBox *>(GetDlgItem(int(IDC_LIBRARY_COMBO))); combo != nullptr)
        combo->AddString(m_lastName.c_str());
    SelectName(m_lastName);
}

void CLibraryListDialog::OnSelectLibrary()
{
    auto *combo = static_cast<CComboBox *>(GetDlgItem(int(IDC_LIBRARY_COMBO)));
    // A combo box without a selection answers -1, the same value used here for a missing control.
    const int chosen = combo != nullptr ? combo->GetCurSel() : -1;
    if (chosen < 0)
        return;
    std::string name;
    combo->GetLBText(chosen, name);
    m_lastName = name;
    // The lookup nulls m_pLibrary before searching, so a name no longer found leaves no library
    // chosen rather than the previous one.
    FindTextureLibrary(name, &m_pLibrary);
}

void CLibraryListDialog::SelectName(const std::string &name)
{
    auto *combo = static_cast<CComboBox *>(GetDlgItem(int(IDC_LIBRARY_COMBO)));
    if (combo == nullptr || combo->GetCount() == 0)
        return;
    // Index 0 is the fallback when no entry matches; among equal entries the first wins.
    int index = 0;
    for (int i = 0; i < combo->GetCount(); ++i) {
        std::string text;
        combo->GetLBText(i, text);
        if (text == name) {
            index = i;
            break;
        }
    }
    combo->SetCurSel(index);
}

// ---- the controller

void imageDropCorners(const BBOX &visible, const BBOX &clip, float corners[4])
{
    // Edges are inclusive, so 0 to 99 counts 100, and a reversed pair counts 0. The subtraction is
    // done in 64 bits because the difference of two 32-bit edges can overflow.
    const auto extent = [](int32_t low, int32_t high) { return high >= low ? int64_t(high) - low + 1 : 0; };
    const int64_t visibleWidth = extent(visible.left, visible.right), visibleHeight = extent(visible.top, visible.bottom);
    const int64_t clipWidth = extent(clip.left, clip.right), clipHeight = extent(clip.top, clip.bottom);
    int64_t x = visible.left, y = visible.top;
    // Centres only when there is room to spare; otherwise the left edge stays at the visible edge.
    // Visible 100 to 899 and clip 0 to 199 are 800 and 200 wide, so x is 100 + 300 = 400. An odd
    // spare is rounded down.
    if (visibleWidth > clipWidth)
        x += (visibleWidth - clipWidth) / 2;
    if (visibleHeight > clipHeight)
        y += (visibleHeight - clipHeight) / 2;
    corners[0] = float(x);
    corners[1] = float(y);
    // Adds the clip's inclusive right edge, not its width: with x at 400 and right at 199 the
    // corner is 598.9375.
    corners[2] = float(x) + float(clip.right) - 0.0625f;
    corners[3] = float(y) + float(clip.bottom) - 0.0625f;
}

CLibraryListController::CLibraryListController(int16_t nKind, CWnd *pPage) : m_nKind(nKind), m_pPage(pPage) {}

CLibraryListController::~CLibraryListController() = default;

// Keeps the library already open when the name is not found, unlike OnSelectLibrary in the dialog.
// The second argument is ignored here.
void CLibraryListController::OpenLibrary(const std::string &name, int)
{
    TEXTURE_LIBRARY *library = nullptr;
    if (FindTextureLibrary(name, &library))
        m_pLibrary = library;
}

void CLibraryListController::OnNewLibrary()
{
    const int kind = m_nKind == 0 ? CNameDialog::KIND_TEXTURE_LIBRARY
                                  : m_nKind == 1 ? CNameDialog::KIND_MASK_LIBRARY : 255;
    // No owner is passed, so for the texture and mask kinds the creation falls to the installed
    // name target inside the dialog's OnOK.
    CNameDialog dialog(kind, nullptr, m_pPage);
    if (dialog.DoModal() != IDOK)
        return;
    // The combo box is looked up on first need and then kept; without a page the list update is
    // skipped.
    if (m_pCombo == nullptr && m_pPage != nullptr)
        m_pCombo = static_cast<CComboBox *>(m_pPage->GetDlgItem(int(IDC_LIBRARY_COMBO)));
    if (m_pCombo != nullptr) {
        m_pCombo->AddString(dialog.m_name.c_str());
        // A sorted combo box can put the new entry anywhere, so its index is searched for. The -1
        // starts the search at the top.
        const int index = m_pCombo->FindStringExact(-1, dialog.m_name.c_str());
        if (index >= 0)
            m_pCombo->SetCurSel(index);
    }
    // The library is opened before FillList so that an override of FillList finds m_pLibrary
    // already set.
    OpenLibrary(dialog.m_name, 0);
    FillList(dialog.m_name, -1);
}

// Does nothing for a null pointer or an already null store. With a session the store goes back
// through it and any error is shown here; without one it is deleted directly.
void CLibraryListController::ReleaseStore(PIX_STORE **store)
{
    if (store == nullptr || *store == nullptr)
        return;
    if (SESSION *session = SESSION::current(); session != nullptr) {
        session->releaseTmpStore(store);
        showPendingLibraryError();
        return;
    }
    delete *store;
    *store = nullptr;
}

void CLibraryListController::GetSelectedTexture(TEXTURE **texture, int *index)
{
    *texture = nullptr;
    LIBRARY_PALETTE *palette = installedLibraryPalette;
    const int selected = palette != nullptr ? palette->SelectedIndex() : -1;
    // Written before any check, so a caller can receive a valid index together with a null
    // texture, for example when no library is open.
    if (index != nullptr)
        *index = selected;
    TEXTURE_ELEMENT_LIST *list = nullptr;
    if (m_pLibrary != nullptr)
        m_pLibrary->viewTextures(&list);
    if (errorPending() || list == nullptr || selected < 0) {
        showPendingLibraryError();
        return;
    }
    PERS_OBJECT *member = nullptr;
    Boolean found = FALSE;
    int at = 0;
    // The counter advances with the list, so strip order must match list order: index 2 is the
    // member reached after two viewNext calls. An index past the end leaves the texture null.
    for (list->viewFirst(&member, &found); found && !errorPending(); list->viewNext(&member, &found), ++at) {
        if (at == selected) {
            *texture = reinterpret_cast<TEXTURE *>(member);
            return;
        }
    }
    showPendingLibraryError();
}

void CLibraryListController::OnMaskDrop(IMAGE_CLIP *clip)
{
    SESSION *session = SESSION::current();
    if (clip == nullptr || session == nullptr)
        return;
    session->beginProgress(0, loadString(MSG_CALCULATING_MASK));
    session->beginProgressStep();
    session->reportProgress(1.0f);
    PICTURE *picture = nullptr;
    if (!errorPending())
        clip->createPicture(&picture);
    if (!errorPending() && picture != nullptr)
        session->openNewBred(picture);
    // Captured before the cleanup, so the outcome depends only on creating and opening the
    // picture.
    const BOOL failed = errorPending() ? TRUE : FALSE;
    {
        NESTED_LEVEL cleanup;
        session->resetCursors();
    }
    if (failed) {
        showPendingLibraryError();
        // A failure closes every progress level at once; success instead ends the step and then
        // the progress, in reverse of how they were begun.
        session->closeAllProgress();
        return;
    }
    session->endProgressStep();
    session->closeProgress();
}

BOOL CLibraryListController::ImageDropPlacement(IMAGE_CLIP *clip, float corners[4])
{
    SESSION *session = SESSION::current();
    PICTURE *picture = nullptr;
    if (session != nullptr)
        session->viewCurrentPicture(&picture);
    BBOX visible;
    // A picture can only have come from a session, so the session needs no test of its own here.
    // The corners are left untouched on FALSE.
    if (clip == nullptr || picture == nullptr || !session->viewEditorVisibleBox(&visible))
        return FALSE;
    BBOX box;
    clip->viewBBox(box);
    imageDropCorners(visible, box, corners);
    return TRUE;
}

// ---- the main frame's part

void installLibraryPalette(LIBRARY_PALETTE *pPalette) { installedLibraryPalette = pPalette; }
LIBRARY_PALETTE *currentLibraryPalette() { return installedLibraryPalette; }

void OnNewOperationMaskLibrary()
{
    if (installedLibraryPalette != nullptr && installedLibraryPalette->Controller() != nullptr)
        installedLibraryPalette->Controller()->OnNewLibrary();
}

// Answers 1 for a message it knows, even if a missing controller or an unknown clip meant nothing
// was done, and 0 for other messages or when no palette is installed.
LRESULT OnLibraryPaletteMessage(UINT message, WPARAM wParam, LPARAM)
{
    LIBRARY_PALETTE *palette = installedLibraryPalette;
    CLibraryListController *controller = palette != nullptr ? palette->Controller() : nullptr;
    if (palette == nullptr)
        return 0;
    switch (message) {
    case WM_LIBRARY_ADD_ITEM:
        if (controller != nullptr) {
            PIX_STORE *store = nullptr;
            std::string caption;
            controller->GetCurrentItem(&store, &caption);
            // The base GetCurrentItem answers a null store, so a controller that does not override
            // it adds no thumbnail.
            if (store != nullptr)
                palette->AddThumbnail(store, caption);
        }
        palette->ReleasePendingWindow();
        break;
    case WM_LIBRARY_STRIP_CLICK:
        if (controller != nullptr)
            controller->OnStripClick();
        break;
    case WM_LIBRARY_LIST_DROP:
        if (controller != nullptr)
            controller->OnListDrop(0);
        break;
    case WM_LIBRARY_RELEASE_WINDOW: palette->ReleasePendingWindow(); break;
    case WM_LIBRARY_DESTROY:
        // The palette drops its controller pointer before the controller is deleted. The local
        // copy taken at the top is still needed for that delete, and resetting the global makes
        // later messages answer 0.
        palette->ForgetController();
        delete controller;
        delete palette;
        installedLibraryPalette = nullptr;
        break;
    case WM_LIBRARY_MASK_DROP:
    case WM_LIBRARY_IMAGE_DROP: {
        // The message names the clip by its item id: a value the palette
        // does not know drops nothing.
        IMAGE_CLIP *clip = palette->ClipById(uintptr_t(wParam));
        if (clip == nullptr || controller == nullptr)
            break;
        if (message == WM_LIBRARY_MASK_DROP) {
            controller->OnMaskDrop(clip);
            break;
        }
        float corners[4];
        if (controller->ImageDropPlacement(clip, corners))
            palette->LayImageClip(clip, corners);
        break;
    }
    default: return 0;
    }
    return 1;
}
