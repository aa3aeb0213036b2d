/*
 * Lets the user browse the texture libraries, with a list of libraries above the strip of the
 * chosen one's textures, and keeps the choice in m_pLibrary and m_pTexture. The constructor starts
 * from the session's current library or provides a default one. OnInitDialog fills the list, and
 * SelectLibrary switches libraries and has LoadTextures refill the strip. The library the dialog
 * opened with stays acquired throughout, while others are released when the user leaves them.
 */
#include "app/panels/textures/texture_lib_dialog.h"

#include "app/afx/afx_ctrl.h"
#include "app/controls/pix_store_bitmap.h"
#include "app/panels/textures/texture_libraries.h"
#include "foundation/error_slots.h"
#include "picture/libraries/library_directories.h"
#include "picture/libraries/library_files.h"
#include "picture/libraries/texture.h"
#include "resources/string_table.h"

#include <vector>

using namespace texture_choice;

namespace {

enum : UINT { IDC_PICKER_LIBRARIES = 1246, IDC_PICKER_STRIP = 1247 };

} // namespace

IMPLEMENT_DYNAMIC(CTextureLibDialog, CDialog)

BEGIN_MESSAGE_MAP(CTextureLibDialog, CDialog)
ON_MESSAGE(WM_THUMBNAIL_SELECT, OnTextureSelected)
ON_CBN_SELCHANGE(IDC_PICKER_LIBRARIES, OnSelChangeLibrary)
END_MESSAGE_MAP()

CTextureLibDialog::CTextureLibDialog(UINT nIDTemplate, CWnd *pParent) : CDialog(nIDTemplate, pParent)
{
    m_pFolder = viewTextureLibDir();
    m_pLibrary = viewCurrentTextureLib();
    m_pTexture = viewCurrentTexture();
    if (m_pLibrary != nullptr) {
        acquireLibrary(m_pLibrary);
        m_pOpeningLibrary = m_pLibrary;
        // The current texture counts only if this library has one of that name; otherwise the
        // first is taken, or null from an empty library.
        if (m_pTexture == nullptr || !HasTexture(textureName(m_pTexture), m_pLibrary))
            m_pTexture = GetTextureAt(m_pLibrary, 0);
        return;
    }
    TEXTURE_LIBRARY *library = nullptr;
    TEXTURE *texture = nullptr;
    // m_pLibrary is still null here, so the call sets m_pLibrary and m_pTexture as well as the two
    // locals.
    CreateDefaultLibrary(&library, &texture);
    setCurrentTextureLib(library);
    setCurrentTexture(texture);
    m_pOpeningLibrary = library;
}

CTextureLibDialog::~CTextureLibDialog() = default;

void CTextureLibDialog::CreateDefaultLibrary(TEXTURE_LIBRARY **ppLibrary, TEXTURE **ppTexture)
{
    *ppLibrary = nullptr;
    *ppTexture = nullptr;
    const std::string libraryName = loadString(5003);
    const std::string name = loadString(5013);
    for (const LIBRARY_ENTRY &entry : librariesOf(m_pFolder)) {
        // The local string hides the function of the same name, hence the qualified call. Case
        // matters in this comparison.
        if (texture_choice::libraryName(entry.library) != libraryName)
            continue;
        acquireLibrary(entry.library);
        TEXTURE *texture = findTexture(entry.library, name);
        // A library "Default" without its texture gets it, so that the
        // dialog always has a library to show.
        if (texture == nullptr)
            texture = addDefaultTexture(entry.library);
        *ppLibrary = entry.library;
        *ppTexture = texture;
        if (m_pLibrary == nullptr) {
            m_pLibrary = entry.library;
            m_pTexture = texture;
        }
        return;
    }
    TEXTURE_LIBRARY *library = nullptr;
    m_pFolder->createTextureLib(libraryName.c_str(), &library);
    AfxCheckLibraryError();
    acquireLibrary(library);
    m_pLibrary = library;
    try {
        m_pTexture = addDefaultTexture(library);
    } catch (const CUserException &) {
        // The library was acquired above, so it is given up before the exception goes on to the
        // caller.
        NESTED_LEVEL cleanUp;
        if (library->isAcquired())
            library->release(FALSE);
        clearError();
        throw;
    }
    *ppLibrary = library;
    *ppTexture = m_pTexture;
}

BOOL CTextureLibDialog::HasTexture(const std::string &name, TEXTURE_LIBRARY *library)
{
    // A null library stands for the dialog's current one.
    return findTexture(library != nullptr ? library : m_pLibrary, name) != nullptr;
}

TEXTURE *CTextureLibDialog::GetTextureAt(TEXTURE_LIBRARY *library, int nIndex)
{
    const std::vector<TEXTURE *> textures = texturesOf(library);
    // The sign is tested before the cast; an index out of range gives null and no exception.
    return nIndex >= 0 && size_t(nIndex) < textures.size() ? textures[size_t(nIndex)] : nullptr;
}

BOOL CTextureLibDialog::OnInitDialog()
{
    try {
        m_strTextureName = textureName(m_pTexture);
        CDialog::OnInitDialog();
        if (!m_strip.SubclassItem(IDC_PICKER_STRIP, this, 6, 1, 1, 0, 1, 0, 0, 0, 0, 1, 0))
            return FALSE;
        auto *list = static_cast<CComboBox *>(GetDlgItem(IDC_PICKER_LIBRARIES));
        list->SetCurSel(FillLibraryCombo());
        const std::string name = libraryName(m_pLibrary);
        // FillLibraryCombo counts in the order of adding, which a sorted list does not keep, so a
        // position found by name takes precedence.
        if (int at = list->FindStringExact(-1, name.c_str()); at >= 0)
            list->SetCurSel(at);
        SelectLibrary(name);
        // SelectLibrary has just chosen the first texture, so the preselected name must be applied
        // after it. Without a match the first one stays.
        const std::vector<TEXTURE *> textures = texturesOf(m_pLibrary);
        for (size_t i = 0; i < textures.size(); ++i)
            if (textureName(textures[i]) == m_strPreselect) {
                m_pTexture = textures[i];
                m_strTextureName = m_strPreselect;
                MarkSelected(int(i));
                break;
            }
    } catch (const CUserException &) {
        return FALSE;
    }
    return TRUE;
}

int CTextureLibDialog::FillLibraryCombo()
{
    auto *list = static_cast<CComboBox *>(GetDlgItem(IDC_PICKER_LIBRARIES));
    list->ResetContent();
    if (m_pFolder == nullptr)
        m_pFolder = viewTextureLibDir();
    if (m_pLibrary == nullptr) {
        m_pLibrary = viewCurrentTextureLib();
        m_pOpeningLibrary = m_pLibrary;
        acquireLibrary(m_pLibrary);
    }
    // listed counts only libraries that were added. With an empty A, then B and C, and C current,
    // B is 0 and index becomes 1. It stays -1 if the current library is not in the folder.
    int index = -1, listed = 0;
    TEXTURE_LIBRARY *first = nullptr;
    for (const LIBRARY_ENTRY &entry : librariesOf(m_pFolder)) {
        const bool wasAcquired = entry.library->isAcquired();
        acquireLibrary(entry.library);
        if (!texturesOf(entry.library).empty()) {
            list->AddString(libraryName(entry.library).c_str());
            if (first == nullptr)
                first = entry.library;
            if (entry.library == m_pLibrary)
                index = listed;
            ++listed;
        }
        // Libraries opened only for this test are closed again; the opening one and the current
        // one stay.
        if (!wasAcquired && entry.library != m_pOpeningLibrary && entry.library != m_pLibrary)
            releaseLibrary(entry.library);
    }
    // A missing or empty current library gives way to the first one listed, whose position is 0 by
    // the count above.
    if (m_pLibrary == nullptr || texturesOf(m_pLibrary).empty()) {
        m_pLibrary = first;
        acquireLibrary(first);
        index = 0;
    }
    return index;
}

BOOL CTextureLibDialog::SelectLibrary(const std::string &name)
{
    for (const LIBRARY_ENTRY &entry : librariesOf(m_pFolder)) {
        if (entry.name != name)
            continue;
        // Choosing the same library again must not release it, and the opening library is kept for
        // the whole life of the dialog.
        if (m_pLibrary != nullptr && m_pLibrary != entry.library && m_pLibrary != m_pOpeningLibrary)
            releaseLibrary(m_pLibrary);
        m_pLibrary = entry.library;
        acquireLibrary(m_pLibrary);
        return LoadTextures();
    }
    // For an unknown name the current library and the strip stay as they were.
    return FALSE;
}

BOOL CTextureLibDialog::LoadTextures()
{
    acquireLibrary(m_pLibrary);
    m_strip.RemoveAll();
    const std::vector<TEXTURE *> textures = texturesOf(m_pLibrary);
    // An empty library is no failure: the strip is cleared, no texture is chosen and the result is
    // TRUE.
    if (textures.empty()) {
        m_pTexture = nullptr;
        m_strTextureName.clear();
        return TRUE;
    }
    // Set before the strip is filled, so the choice matches the library even if adding a picture
    // fails.
    m_pTexture = textures.front();
    m_strTextureName = textureName(m_pTexture);
    for (TEXTURE *texture : textures)
        if (!m_strip.AddPicture(texture->viewImage(), textureName(texture).c_str(), 0, -1, FALSE))
            return FALSE;
    MarkSelected(0);
    return TRUE;
}

BOOL CTextureLibDialog::GetSelectedIndex(int *pIndex) const
{
    // Only a single selected item counts; otherwise the caller's index is left alone.
    int first = -1, last = -1;
    if (!m_strip.GetSelectionRange(&first, &last) || first != last)
        return FALSE;
    *pIndex = first;
    return TRUE;
}

TEXTURE *CTextureLibDialog::GetSelectedTexture()
{
    int index = -1;
    if (!GetSelectedIndex(&index))
        return nullptr;
    // LoadTextures adds the pictures in library order, so the strip index also finds the texture.
    TEXTURE *texture = GetTextureAt(m_pLibrary, index);
    if (texture != nullptr) {
        m_pTexture = texture;
        m_strTextureName = textureName(texture);
    }
    return texture;
}

void CTextureLibDialog::MarkSelected(int nIndex)
{
    // Leaves exactly one item marked if the index is in range. A negative index means the last
    // item: with 4 items, -1 becomes 3. An empty strip is left alone, and an index past the end
    // unmarks everything.
    const int count = m_strip.GetCount();
    if (nIndex < 0)
        nIndex = count - 1;
    for (int i = 0; i < count; ++i)
        m_strip.GetItem(i)->m_bSelected = i == nIndex ? 1 : 0;
}

LRESULT CTextureLibDialog::OnTextureSelected(WPARAM, LPARAM)
{
    try {
        // Called for its side effect of updating m_pTexture and m_strTextureName.
        GetSelectedTexture();
    } catch (const CUserException &) {
    }
    return 0;
}

void CTextureLibDialog::OnSelChangeLibrary()
{
    try {
        UpdateData(TRUE);
        auto *list = static_cast<CComboBox *>(GetDlgItem(IDC_PICKER_LIBRARIES));
        std::string name;
        if (list->GetCurSel() >= 0)
            list->GetLBText(list->GetCurSel(), name);
        SelectLibrary(name);
        m_pTexture = GetTextureAt(m_pLibrary, 0);
        m_strTextureName = textureName(m_pTexture);
    } catch (const CUserException &) {
    }
}

IMPLEMENT_DYNAMIC(CTextureSelectDialog, CTextureLibDialog)

CTextureSelectDialog::CTextureSelectDialog(int nFlag, CWnd *pParent) : CTextureLibDialog(6345, pParent), m_nFlag(nFlag)
{
    m_strPreselect.clear();
}

BOOL CTextureSelectDialog::OnInitDialog()
{
    // The base result is not passed on. In MFC, TRUE lets the system set the initial focus.
    CTextureLibDialog::OnInitDialog();
    return TRUE;
}
