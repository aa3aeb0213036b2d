/*
 * Runs a texture chooser that either edits the texture of an operation or sets the session's
 * current one. SelectInitialTexture and PrepareTextures settle m_pLibrary and m_pTexture, and
 * OnInitDialog fills the library list and the strip from them. Later picks move these members and
 * set m_bPending, which OnApply and OnOK turn into a call of ApplyTexture. That method gives the
 * operation a copy, while m_pSavedTexture keeps the opening texture for OnCancel. A library must
 * be acquired while its textures are in use, so much of the code decides which libraries to
 * release.
 */
#include "app/panels/textures/texture_dialog.h"

#include "app/afx/afx_ctrl.h"
#include "app/controls/message_dialog.h"
#include "app/controls/pix_store_bitmap.h"
#include "app/panels/textures/texture_libraries.h"
#include "app/panels/textures/texture_library_manager.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "picture/libraries/library_directories.h"
#include "picture/libraries/library_files.h"
#include "picture/libraries/texture.h"
#include "picture/op_bases/bred_op.h"
#include "picture/picture/picture.h"
#include "resources/string_table.h"

#include <strings.h>

#include <vector>

using namespace texture_choice;

namespace {

enum : UINT {
    IDC_ENABLED = 1195,
    IDC_LIBRARY_LIST = 1246,
    IDC_TEXTURE_STRIP = 1247,
    IDC_TEXTURE_LABEL = 2186,
    IDC_TEXTURE_PREVIEW = 2286,
    IDC_APPLY = 1000,
};

// ApplyTexture treats only the revert differently; the other two reasons take the same path there.
constexpr int kApplyReason = 1000;
constexpr int kOKReason = 1;
constexpr int kRevertReason = 2;

// Without the shell's link: the session's current picture, no editor.
class SESSION_TEXTURE_LINK : public TEXTURE_DIALOG_LINK {
public:
    OP_RASTER_MGR *RasterManager() override
    {
        // Stays null without a session or a current picture, and the callers pass that null on to
        // duplicateTexture.
        OP_RASTER_MGR *mgr = nullptr;
        if (PICTURE *picture = currentPicture(); picture != nullptr)
            picture->viewOpRasterMgr(&mgr);
        return mgr;
    }
    void SoftCommit() override
    {
        if (PICTURE *picture = currentPicture(); picture != nullptr)
            picture->softCommit();
    }
    void RefreshObject(BRED_OP *) override {}
    void BeginProgress(const char *text) override
    {
        if (SESSION *session = SESSION::current(); session != nullptr)
            session->beginProgress(0, text);
    }
    void CloseProgress() override
    {
        if (SESSION *session = SESSION::current(); session != nullptr)
            session->closeProgress();
    }

private:
    static PICTURE *currentPicture()
    {
        PICTURE *picture = nullptr;
        if (SESSION *session = SESSION::current(); session != nullptr)
            session->viewCurrentPicture(&picture);
        return picture;
    }
};

// Nothing here deletes the installed link, so its owner must keep it alive while a dialog can use
// it. Null selects the session link.
TEXTURE_DIALOG_LINK *installedLink = nullptr;

TEXTURE_DIALOG_LINK *link()
{
    static SESSION_TEXTURE_LINK sessionLink;
    return installedLink != nullptr ? installedLink : &sessionLink;
}

// Library names are matched without regard to case, so "paper" finds "Paper".
bool sameIgnoringCase(const std::string &a, const std::string &b) { return ::strcasecmp(a.c_str(), b.c_str()) == 0; }

} // namespace

void installTextureDialogLink(TEXTURE_DIALOG_LINK *textureLink) { installedLink = textureLink; }

IMPLEMENT_DYNAMIC(CTextureDialog, CDialog)

BEGIN_MESSAGE_MAP(CTextureDialog, CDialog)
ON_BN_CLICKED(IDC_ENABLED, OnEnabled)
ON_CBN_SELCHANGE(IDC_LIBRARY_LIST, OnSelChangeLibrary)
ON_MESSAGE(WM_THUMBNAIL_SELECT, OnTextureSelected)
ON_BN_CLICKED(IDC_APPLY, OnApply)
END_MESSAGE_MAP()

CTextureDialog::CTextureDialog(BRED_OP *op, BOOL bApplyMode, BOOL bEditingMode, CWnd *pParent)
    : CDialog(6347, pParent), m_pOperation(op), m_bEditingMode(bEditingMode ? 1 : 0),
      m_bApplyMode(bApplyMode ? 1 : 0)
{
    // A library error is swallowed here and leaves m_pFolder at its null default.
    try {
        m_pFolder = viewTextureLibDir();
    } catch (const CUserException &) {
    }
}

CTextureDialog::~CTextureDialog()
{
    // The session's library must survive the dialog, so it is never released here. Both members
    // can point to one library, hence the second comparison, which prevents a double release. The
    // catch keeps exceptions from leaving the destructor.
    try {
        TEXTURE_LIBRARY *session = viewCurrentTextureLib();
        if (m_pLibrary != session)
            releaseLibrary(m_pLibrary);
        if (m_pOpLibrary != session && m_pOpLibrary != m_pLibrary)
            releaseLibrary(m_pOpLibrary);
    } catch (const CUserException &) {
    }
    // Still set after OK, because ApplyTexture hands out copies of it and not the object itself.
    // After Cancel it is already null.
    delete m_pSavedTexture;
}

INT_PTR CTextureDialog::EditOperationTexture(BRED_OP *op, CWnd *pParent)
{
    ATTENUATOR *attenuator = op != nullptr ? op->attenuatorPtr() : nullptr;
    if (attenuator != nullptr && attenuator->viewAttenuatorKind() == ATTENUATOR_KIND_MASK) {
        CMessageDialog(4012, nullptr, pParent).DoModal();
        return 0;
    }
    try {
        CTextureDialog dialog(op, TRUE, TRUE, pParent);
        // This has to come before DoModal: PrepareTextures, called from OnInitDialog, keeps the
        // library and texture chosen here.
        if (!dialog.SelectInitialTexture())
            return 0;
        return dialog.DoModal();
    } catch (const CUserException &) {
        return 0;
    }
}

TEXTURE *CTextureDialog::OperationTexture() const
{
    // A mask or an operation without an attenuator gives null, so callers can take null to mean
    // that no texture is set.
    ATTENUATOR *attenuator = m_pOperation != nullptr ? m_pOperation->attenuatorPtr() : nullptr;
    if (attenuator == nullptr || attenuator->viewAttenuatorKind() != ATTENUATOR_KIND_TEXTURE)
        return nullptr;
    return dynamic_cast<TEXTURE *>(attenuator);
}

// ---- Finding libraries

TEXTURE_LIBRARY *CTextureDialog::FindLibraryByName(const std::string &name)
{
    // The library is not acquired here; a caller that wants its textures has to do that itself.
    // The first match in the folder's order wins.
    for (const LIBRARY_ENTRY &entry : librariesOf(m_pFolder))
        if (sameIgnoringCase(libraryName(entry.library), name))
            return entry.library;
    return nullptr;
}

TEXTURE_LIBRARY *CTextureDialog::FindFirstLibraryByName()
{
    // First means the smallest name in byte order among the libraries that hold textures, so
    // "Paper" comes before "canvas". The result may come back released, and the caller must
    // acquire it.
    TEXTURE_LIBRARY *best = nullptr;
    std::string bestName;
    for (const LIBRARY_ENTRY &entry : librariesOf(m_pFolder)) {
        // Textures can be counted only in an acquired library. One that was closed before is
        // closed again, so the search leaves no extra libraries open.
        const bool wasAcquired = entry.library->isAcquired();
        acquireLibrary(entry.library);
        const bool holds = !texturesOf(entry.library).empty();
        if (!wasAcquired)
            releaseLibrary(entry.library);
        const std::string name = libraryName(entry.library);
        if (holds && (best == nullptr || name < bestName)) {
            best = entry.library;
            bestName = name;
        }
    }
    return best;
}

TEXTURE_LIBRARY *CTextureDialog::FindFirstNonEmptyLibrary(TEXTURE **ppTexture)
{
    // Takes the folder's order, not the order of names. The library found stays acquired because
    // the texture handed back belongs to it.
    TEXTURE_LIBRARY *session = viewCurrentTextureLib();
    for (const LIBRARY_ENTRY &entry : librariesOf(m_pFolder)) {
        acquireLibrary(entry.library);
        const std::vector<TEXTURE *> textures = texturesOf(entry.library);
        if (!textures.empty()) {
            *ppTexture = textures.front();
            return entry.library;
        }
        if (entry.library != session)
            releaseLibrary(entry.library);
    }
    *ppTexture = nullptr;
    return nullptr;
}

TEXTURE *CTextureDialog::FindTexture(TEXTURE_LIBRARY *library, const std::string &name)
{
    return texture_choice::findTexture(library, name);
}

TEXTURE *CTextureDialog::EnsureDefaultTexture(TEXTURE_LIBRARY *library)
{
    // Acquired before the search, and left that way for the caller.
    acquireLibrary(library);
    TEXTURE *texture = FindTexture(library, loadString(5013));
    return texture != nullptr ? texture : addDefaultTexture(library);
}

TEXTURE_LIBRARY *CTextureDialog::FindOrCreateDefaultLibrary(TEXTURE **ppTexture)
{
    const std::string name = loadString(5003);
    TEXTURE_LIBRARY *library = FindLibraryByName(name);
    if (library == nullptr) {
        m_pFolder->createTextureLib(name.c_str(), &library);
        // A failed creation becomes an exception here, before the library pointer is used.
        AfxCheckLibraryError();
    }
    *ppTexture = EnsureDefaultTexture(library);
    if (library != viewCurrentTextureLib())
        releaseLibrary(library);
    return library;
}

// ---- The opening texture

BOOL CTextureDialog::SelectInitialTexture()
{
    // Candidates are tried in this order: the library named by the operation's texture, the
    // session's current one, the one named by string 5013, and the first by name. Each counts only
    // if it holds textures.
    m_pTexture = nullptr;
    m_pLibrary = nullptr;
    TEXTURE_LIBRARY *session = viewCurrentTextureLib();
    TEXTURE *opTexture = OperationTexture();
    if (opTexture != nullptr) {
        TEXTURE_LIBRARY *named = FindLibraryByName(textureLibraryName(opTexture));
        if (named != nullptr) {
            acquireLibrary(named);
            if (!texturesOf(named).empty()) {
                m_pLibrary = named;
                if (session != nullptr && session != named && session->isAcquired())
                    releaseLibrary(session);
                // The session's current texture may come from the library just released, so the
                // session must not keep pointing to it.
                setCurrentTexture(nullptr);
            } else {
                releaseLibrary(named);
            }
        }
    }
    if (m_pLibrary == nullptr && session != nullptr) {
        acquireLibrary(session);
        if (!texturesOf(session).empty())
            m_pLibrary = session;
    }
    if (m_pLibrary == nullptr) {
        setCurrentTexture(nullptr);
        TEXTURE_LIBRARY *fallback = FindLibraryByName(loadString(5013));
        if (fallback != nullptr) {
            // Remembered so that an empty candidate is closed only if this search opened it.
            const bool wasAcquired = fallback->isAcquired();
            acquireLibrary(fallback);
            if (texturesOf(fallback).empty()) {
                if (!wasAcquired)
                    releaseLibrary(fallback);
                fallback = nullptr;
            }
        }
        m_pLibrary = fallback != nullptr ? fallback : FindFirstLibraryByName();
        if (m_pLibrary == nullptr) {
            CMessageDialog(4116, nullptr, GetParent()).DoModal();
            return FALSE;
        }
    }
    // FindFirstLibraryByName can return a released library, so it is acquired before its textures
    // are read below.
    acquireLibrary(m_pLibrary);
    if (session != nullptr && session != m_pLibrary && session->isAcquired()) {
        releaseLibrary(session);
        setCurrentTexture(nullptr);
    }
    setCurrentTextureLib(m_pLibrary);
    // The operation holds its own copy, which is not an object of the library, so the matching
    // texture is looked up by name.
    if (opTexture != nullptr)
        m_pTexture = FindTexture(m_pLibrary, textureName(opTexture));
    else if (TEXTURE *current = viewCurrentTexture(); current != nullptr)
        m_pTexture = FindTexture(m_pLibrary, textureName(current));
    // Taking front() is valid because each branch above accepted only a library with textures.
    if (m_pTexture == nullptr)
        m_pTexture = texturesOf(m_pLibrary).front();
    return TRUE;
}

BOOL CTextureDialog::PrepareTextures()
{
    // Three cases follow. Editing an operation without a texture keeps the library already chosen.
    // Editing one with a texture also records its name and library. Otherwise, as in Choice mode,
    // the session's current library and texture are the start.
    TEXTURE *opTexture = OperationTexture();
    if (m_bEditingMode && opTexture == nullptr && m_pLibrary != nullptr) {
        // The opening texture was chosen already; the operation has none.
        acquireLibrary(m_pLibrary);
    } else if (m_bEditingMode && opTexture != nullptr) {
        m_strOpTextureName = textureName(opTexture);
        m_pOpLibrary = FindLibraryByName(textureLibraryName(opTexture));
        // Already set if SelectInitialTexture ran. It can differ from m_pOpLibrary, for example
        // when the operation's own library is empty.
        if (m_pLibrary == nullptr)
            m_pLibrary = m_pOpLibrary != nullptr ? m_pOpLibrary : viewCurrentTextureLib();
        acquireLibrary(m_pLibrary);
        if (m_pTexture == nullptr)
            m_pTexture = opTexture;
        if (m_bApplyMode) {
            // Copied before the dialog changes anything, so Cancel can return to the opening
            // texture after several Apply clicks.
            m_pSavedTexture = duplicateTexture(opTexture, link()->RasterManager());
            // An operation that arrives with a texture opens with Enabled on; one without a
            // texture leaves it at 0.
            m_bEnabled = m_pTexture != nullptr ? 1 : 0;
        }
    } else {
        m_pLibrary = viewCurrentTextureLib();
        m_pTexture = viewCurrentTexture();
        if (m_pLibrary != nullptr) {
            acquireLibrary(m_pLibrary);
            const std::vector<TEXTURE *> textures = texturesOf(m_pLibrary);
            if (m_pTexture == nullptr && !textures.empty())
                m_pTexture = textures.front();
            // An empty library offers nothing to choose. Another one with textures is taken, and
            // the default library serves only if there is none.
            if (textures.empty()) {
                m_pLibrary = FindFirstNonEmptyLibrary(&m_pTexture);
                if (m_pLibrary == nullptr)
                    m_pLibrary = FindOrCreateDefaultLibrary(&m_pTexture);
            }
        } else {
            m_pLibrary = FindOrCreateDefaultLibrary(&m_pTexture);
            // The session had no library, so the default one becomes current at once and not only
            // on OK.
            setCurrentTextureLib(m_pLibrary);
            setCurrentTexture(m_pTexture);
        }
        acquireLibrary(m_pLibrary);
    }
    m_strTextureName = textureName(m_pTexture);
    return m_pLibrary != nullptr;
}

// ---- The window

void CTextureDialog::DoDataExchange(CDataExchange *pDX)
{
    // The check box is hidden in Choice mode, so m_bEnabled is kept out of the exchange there.
    if (m_bApplyMode)
        DDX_Check(pDX, IDC_ENABLED, m_bEnabled);
    DDX_CBString(pDX, IDC_LIBRARY_LIST, m_strLibraryName);
}

BOOL CTextureDialog::OnInitDialog()
{
    try {
        // Must come first, since the controls below are set up from the library, the texture and
        // m_bEnabled that it settles.
        if (!PrepareTextures())
            return FALSE;
        CDialog::OnInitDialog();
        if (!m_strip.SubclassItem(IDC_TEXTURE_STRIP, this, 6, 1, 1, 0, 1, 0, 0, 0, 0, 1, 0))
            return FALSE;
        SetDlgItemText(IDC_TEXTURE_LABEL, loadString(m_bEditingMode ? 5293 : 5294));
        // When editing, the preview shows what the operation has now, not the strip's selection.
        // With no image to show it is not attached.
        TEXTURE *shown = m_bEditingMode ? OperationTexture() : m_pTexture;
        if (shown != nullptr && shown->viewImage() != nullptr)
            m_preview.SubclassItem(this, IDC_TEXTURE_PREVIEW, shown->viewImage(), FALSE, FALSE, nullptr);
        m_pEnabledCheck = GetDlgItem(IDC_ENABLED);
        if (m_bApplyMode) {
            m_strip.EnableWindow(m_bEnabled);
            GetDlgItem(IDC_LIBRARY_LIST)->EnableWindow(m_bEnabled);
            EnableButtons(m_bEnabled);
        } else {
            GetDlgItem(IDC_ENABLED)->ShowWindow(SW_HIDE);
            GetDlgItem(IDC_APPLY)->ShowWindow(SW_HIDE);
        }
        UpdateData(FALSE);
        FillLibraryCombo();
        LoadStrip(m_strTextureName.c_str());
        // The operation's texture may be missing from the library: it was "Linen", and m_pTexture
        // fell back to the first one, "Canvas". OK and Apply then stay off and nothing is marked,
        // so that "Canvas" is not applied unless the user picks it or switches Enabled on.
        if (m_bEditingMode && !m_strOpTextureName.empty() && textureName(m_pTexture) != m_strOpTextureName) {
            EnableButtons(FALSE);
            if (int index = m_strip.FindItem(textureName(m_pTexture).c_str()); index >= 0)
                m_strip.DeselectItem(index);
        }
    } catch (const CUserException &) {
        return FALSE;
    }
    return TRUE;
}

void CTextureDialog::EnableButtons(BOOL bEnable)
{
    GetDlgItem(IDOK)->EnableWindow(bEnable);
    if (m_bApplyMode)
        GetDlgItem(IDC_APPLY)->EnableWindow(bEnable);
}

void CTextureDialog::FillLibraryCombo()
{
    auto *list = static_cast<CComboBox *>(GetDlgItem(IDC_LIBRARY_LIST));
    list->ResetContent();
    TEXTURE_LIBRARY *session = viewCurrentTextureLib();
    for (const LIBRARY_ENTRY &entry : librariesOf(m_pFolder)) {
        const bool wasAcquired = entry.library->isAcquired();
        acquireLibrary(entry.library);
        if (!texturesOf(entry.library).empty())
            list->AddString(libraryName(entry.library).c_str());
        // m_pLibrary has to stay open because LoadStrip reads its textures next.
        if (!wasAcquired && entry.library != session && entry.library != m_pLibrary)
            releaseLibrary(entry.library);
    }
    m_strLibraryName = libraryName(m_pLibrary);
    // The exact search goes first because FindString accepts a prefix: looking for "Paper" it
    // would stop at "Papers" if that came earlier in the list.
    int at = list->FindStringExact(-1, m_strLibraryName.c_str());
    if (at < 0)
        at = list->FindString(-1, m_strLibraryName.c_str());
    list->SetCurSel(at);
}

void CTextureDialog::ScrollIntoView(int nIndex)
{
    // Puts a far item at the right end: with 6 visible, index 8 scrolls to 8 - 6 + 1 = 3, so items
    // 3 to 8 show. A smaller index goes back to the start, and a strip with fewer items than fit
    // is not moved.
    const int visible = m_strip.GetVisibleCount();
    if (nIndex >= visible)
        m_strip.SetScrollIndex(nIndex - visible + 1);
    else if (m_strip.GetCount() >= visible)
        m_strip.ScrollToStart();
}

void CTextureDialog::LoadStrip(const char *name)
{
    m_strip.RemoveAll();
    // A null name, or one that is not found, ends up at item 0. Of several equal captions the
    // first wins.
    int index = -1;
    const std::vector<TEXTURE *> textures = texturesOf(m_pLibrary);
    for (size_t i = 0; i < textures.size(); ++i) {
        const std::string caption = textureName(textures[i]);
        // A failed picture ends the loop and is not skipped, so a strip index stays equal to the
        // index in texturesOf(m_pLibrary). GetSelectedTexture relies on that.
        if (!m_strip.AddPicture(textures[i]->viewImage(), caption.c_str(), 0, -1, FALSE))
            break;
        if (index < 0 && name != nullptr && caption == name)
            index = int(i);
    }
    if (index < 0)
        index = 0;
    // The item stays unmarked only when an operation without a texture is edited and Enabled is
    // off.
    if (!m_bEditingMode || OperationTexture() != nullptr || m_bEnabled)
        m_strip.SelectItem(index);
    else
        m_strip.DeselectItem(index);
    ScrollIntoView(index);
}

TEXTURE *CTextureDialog::GetSelectedTexture()
{
    // More than a getter: a single selected item also becomes m_pTexture. With no selection, or a
    // range of several items, null is returned and the earlier choice stays.
    int first = -1, last = -1;
    if (!m_strip.GetSelectionRange(&first, &last) || first != last)
        return nullptr;
    const std::vector<TEXTURE *> textures = texturesOf(m_pLibrary);
    // The cast turns a negative index into a huge one, so this one test covers both ends.
    if (size_t(first) >= textures.size())
        return nullptr;
    m_pTexture = textures[size_t(first)];
    m_strTextureName = textureName(m_pTexture);
    return m_pTexture;
}

LRESULT CTextureDialog::OnTextureSelected(WPARAM, LPARAM)
{
    try {
        GetSelectedTexture();
        // In Apply mode nothing reaches the operation yet; OnApply and OnOK do the work, and only
        // while this flag is set.
        m_bPending = 1;
        EnableButtons(TRUE);
    } catch (const CUserException &) {
    }
    return 0;
}

void CTextureDialog::OnEnabled()
{
    UpdateData(TRUE);
    m_strip.EnableWindow(m_bEnabled);
    GetDlgItem(IDC_LIBRARY_LIST)->EnableWindow(m_bEnabled);
    // After a change of library the strip may not contain this name, and item 0 is used then.
    int index = m_pTexture != nullptr ? m_strip.FindItem(textureName(m_pTexture).c_str()) : 0;
    if (index < 0)
        index = 0;
    // Switching off leaves OK and Apply as they are, because removing the operation's texture is
    // also a change to apply.
    if (!m_bEnabled) {
        m_strip.DeselectItem(index);
    } else {
        EnableButtons(TRUE);
        m_strip.SelectItem(index);
        // Scrolls only if the item is out of view: with first = 2 and 6 visible, items 2 to 7 stay
        // put and item 8 scrolls.
        const int first = m_strip.GetFirstVisible();
        if (index < first || index >= first + m_strip.GetVisibleCount())
            ScrollIntoView(index);
    }
    // The Texture page lives only while the main frame is made.
    m_bPending = 1;
}

void CTextureDialog::OnSelChangeLibrary()
{
    try {
        TEXTURE_LIBRARY *session = viewCurrentTextureLib();
        // The session's library stays open, and so does the operation's, which the destructor
        // deals with.
        if (m_pLibrary != session && m_pLibrary != m_pOpLibrary)
            releaseLibrary(m_pLibrary);
        auto *list = static_cast<CComboBox *>(GetDlgItem(IDC_LIBRARY_LIST));
        std::string text;
        if (list->GetCurSel() >= 0)
            list->GetLBText(list->GetCurSel(), text);
        // If no library has this name the old one is kept. It may just have been released, which
        // is why it is acquired again below.
        if (TEXTURE_LIBRARY *chosen = FindLibraryByName(text); chosen != nullptr)
            m_pLibrary = chosen;
        m_strLibraryName = text;
        acquireLibrary(m_pLibrary);
        // Read before LoadStrip marks an item, so that a dialog still waiting for a pick goes on
        // waiting in the new library.
        const bool okWasOff = !GetDlgItem(IDOK)->IsWindowEnabled();
        LoadStrip(nullptr);
        if (okWasOff) {
            EnableButtons(FALSE);
            if (int index = m_strip.FindItem(textureName(m_pTexture).c_str()); index >= 0)
                m_strip.DeselectItem(index);
        }
    } catch (const CUserException &) {
    }
}

void CTextureDialog::OnApply()
{
    if (!m_bPending)
        return;
    try {
        UpdateData(TRUE);
        if (m_bEnabled && m_pTexture == nullptr)
            GetSelectedTexture();
        ApplyTexture(m_pTexture, kApplyReason);
        // Cleared only after success; when ApplyTexture throws, the flag stays set and the next
        // click tries again.
        m_bPending = 0;
    } catch (const CUserException &) {
    }
}

void CTextureDialog::ApplyTexture(TEXTURE *texture, int nReason)
{
    // A revert ignores the check box. If the operation came without a texture, the saved one is
    // null, and the attenuator is removed again.
    const bool on = nReason == kRevertReason ? texture != nullptr : m_bEnabled != 0;
    // Runs only before the first change. If the commit fails, the exception leaves m_bApplied at 0
    // and Cancel has nothing to undo.
    if (!m_bApplied) {
        link()->SoftCommit();
        AfxCheckLibraryError();
    }
    // From here on the operation may change: Cancel puts the opening
    // texture back even when this change fails half-way.
    m_bApplied = 1;
    link()->BeginProgress(loadString(10018));
    // The session's current texture changes only while the operation gets its copy. OnOK makes a
    // choice last.
    TEXTURE *noted = viewCurrentTexture();
    TEXTURE *copy = nullptr;
    try {
        if (on) {
            if (texture == nullptr)
                texture = GetSelectedTexture();
            // Enabled is on but no single item is selected: the operation is left as it was, and
            // the catch below tidies up.
            if (texture == nullptr)
                throw CUserException();
            setCurrentTexture(texture);
            copy = duplicateTexture(texture, link()->RasterManager());
            TEXTURE *made = copy;
            // The copy carries its library's name, because SelectInitialTexture and
            // PrepareTextures later find the library by it.
            if (textureLibraryName(made).empty())
                setTextureLibraryName(made, libraryName(m_pLibrary));
            // A revert keeps the name stored with the saved texture; otherwise the name shown in
            // the list replaces it.
            if (nReason != kRevertReason) {
                auto *list = static_cast<CComboBox *>(GetDlgItem(IDC_LIBRARY_LIST));
                if (list != nullptr && list->GetCurSel() >= 0)
                    list->GetLBText(list->GetCurSel(), m_strLibraryName);
                setTextureLibraryName(made, m_strLibraryName);
            }
            m_pOperation->setAttenuator(copy);
            // The operation holds the copy now. This must precede the check, which can throw into
            // the catch that deletes copy.
            copy = nullptr;
            AfxCheckLibraryError();
            link()->RefreshObject(m_pOperation);
            AfxCheckLibraryError();
            setCurrentTexture(noted);
        } else {
            m_pOperation->setAttenuator(nullptr);
            AfxCheckLibraryError();
            link()->RefreshObject(m_pOperation);
            AfxCheckLibraryError();
        }
    } catch (const CUserException &) {
        // The saved texture stays for Cancel, which deletes it once.
        delete copy;
        // A second failure must neither replace the first exception nor skip CloseProgress.
        try {
            setCurrentTexture(noted);
        } catch (const CUserException &) {
        }
        link()->CloseProgress();
        throw;
    }
    link()->CloseProgress();
}

void CTextureDialog::OnOK()
{
    // As in MFC, the base call reads the controls, so m_bEnabled is current for ApplyTexture, and
    // it ends the modal loop while the window still exists.
    CDialog::OnOK();
    try {
        if (m_bApplyMode) {
            if (m_bPending) {
                if (m_bEnabled && m_pTexture == nullptr)
                    GetSelectedTexture();
                ApplyTexture(m_pTexture, kOKReason);
                m_bPending = 0;
            }
        } else {
            // Choice mode has no operation to change: the library's own texture gets the library
            // name and becomes current below.
            auto *list = static_cast<CComboBox *>(GetDlgItem(IDC_LIBRARY_LIST));
            std::string text;
            if (list->GetCurSel() >= 0)
                list->GetLBText(list->GetCurSel(), text);
            setTextureLibraryName(m_pTexture, text);
        }
        // Once m_pLibrary is the session's, the destructor leaves it open. The previous one is
        // closed here, unless it is m_pOpLibrary, which the destructor releases.
        TEXTURE_LIBRARY *session = viewCurrentTextureLib();
        if (session != nullptr && session != m_pLibrary && session != m_pOpLibrary)
            releaseLibrary(session);
        setCurrentTextureLib(m_pLibrary);
        if (m_pTexture != nullptr)
            setCurrentTexture(m_pTexture);
    } catch (const CUserException &) {
    }
}

void CTextureDialog::OnCancel()
{
    CDialog::OnCancel();
    // Without an earlier ApplyTexture the operation is unchanged and needs no revert.
    if (m_bApplyMode && m_bApplied) {
        try {
            ApplyTexture(m_pSavedTexture, kRevertReason);
        } catch (const CUserException &) {
        }
    }
    // The revert gave the operation a copy, so this object still belongs to the dialog. The null
    // keeps the destructor from deleting it again.
    delete m_pSavedTexture;
    m_pSavedTexture = nullptr;
}
