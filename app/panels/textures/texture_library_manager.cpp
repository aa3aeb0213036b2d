/*
 * Gives the session a current texture library and texture at start-up. RunAtStartUp makes the
 * page, the page makes the manager, and the manager's constructor does all the work; deleting the
 * page then leaves only what was stored in the session. Failures arrive as CUserException and end
 * in the manager's constructor and destructor, so they do not stop the program's start.
 */
#include "app/panels/textures/texture_library_manager.h"

#include "app/afx/afx_dlg.h"
#include "app/afx/afx_image.h"
#include "app/controls/bitmap_buttons.h"
#include "app/controls/picture_well.h"
#include "app/controls/pix_store_bitmap.h"
#include "app/controls/thumbnail_strip.h"
#include "app/panels/textures/texture_libraries.h"
#include "foundation/error_slots.h"
#include "picture/libraries/library_directories.h"
#include "picture/libraries/library_files.h"
#include "resources/string_table.h"

#include <vector>

using namespace texture_choice;

// Assigned only after the page's constructor returns, so it is still null while the manager works.
CTexturePage *g_pTexturePage = nullptr;

CTextureLibraryManager::CTextureLibraryManager()
{
    TEXTURE_LIBRARY *library = viewCurrentTextureLib();
    TEXTURE *texture = viewCurrentTexture();
    // A start-up step that fails is abandoned after its message; the
    // program starts without a current texture.
    try {
        if (library == nullptr) {
            CreateDefaultTexture();
            return;
        }
        m_pLibrary = library;
        // Must come before texturesOf, which reads the library.
        acquireLibrary(library);
        if (texture == nullptr) {
            const std::vector<TEXTURE *> textures = texturesOf(library);
            texture = textures.empty() ? nullptr : textures.front();
        }
        MakeCurrent(library, texture);
    } catch (const CUserException &) {
    }
}

CTextureLibraryManager::~CTextureLibraryManager()
{
    // The session's current library stays acquired: its current texture
    // lives in it, and a released library unloads its textures.
    try {
        // A null m_pLibrary, left by a failed start, is ignored by releaseLibrary.
        if (m_pLibrary != viewCurrentTextureLib())
            releaseLibrary(m_pLibrary);
    } catch (const CUserException &) {
    }
}

// The members are set before the session, because setCurrentTexture may throw.
void CTextureLibraryManager::MakeCurrent(TEXTURE_LIBRARY *library, TEXTURE *texture)
{
    m_pLibrary = library;
    m_pTexture = texture;
    m_strTextureName = textureName(texture);
    setCurrentTextureLib(library);
    setCurrentTexture(texture);
}

void CTextureLibraryManager::CreateDefaultTexture()
{
    if (m_pDirectory == nullptr)
        m_pDirectory = viewTextureLibDir();
    const std::string name = loadString(5013);
    TEXTURE_LIBRARY *last = nullptr;
    try {
        // At most two libraries are held at once. With A, B and C, where only C has the texture: A
        // is kept as last, B replaces it and A is released, then C is found, B is released and C
        // becomes current. If none has it, C stays acquired for the new texture.
        for (const LIBRARY_ENTRY &entry : librariesOf(m_pDirectory)) {
            acquireLibrary(entry.library);
            if (TEXTURE *texture = findTexture(entry.library, name); texture != nullptr) {
                if (last != nullptr)
                    releaseLibrary(last);
                MakeCurrent(entry.library, texture);
                return;
            }
            if (last != nullptr)
                releaseLibrary(last);
            last = entry.library;
        }
        if (last == nullptr) {
            m_pDirectory->createTextureLib(loadString(5003), &last);
            AfxCheckLibraryError();
            acquireLibrary(last);
        }
        // Set before the texture is built, so that the handler recognises the library as its own
        // and clears the members.
        m_pLibrary = last;
        TEXTURE *texture = addDefaultTexture(last);
        MakeCurrent(last, texture);
    } catch (const CUserException &) {
        // The library acquired on the way is given back and forgotten.
        NESTED_LEVEL cleanUp;
        // Released directly, since releaseLibrary may throw and replace the exception that is
        // passed on below.
        if (last != nullptr && last->isAcquired())
            last->release(FALSE);
        clearError();
        if (m_pLibrary == last) {
            m_pLibrary = nullptr;
            m_pTexture = nullptr;
            m_strTextureName.clear();
        }
        throw;
    }
}

IMPLEMENT_DYNAMIC(CTexturePage, CPropertyPage)

CTexturePage::CTexturePage()
    : CPropertyPage(6208), m_pUseTexture(std::make_unique<CBitmapToggleButton>()),
      m_pDefineBitmap(std::make_unique<CBitmap>()), m_pNewLibraryBitmap(std::make_unique<CBitmap>()),
      m_pStrip(std::make_unique<CThumbnailStrip>()), m_pRemoveWell(std::make_unique<CPictureWell>())
{
    m_pManager = new CTextureLibraryManager;
}

// The manager goes first, then the control objects.
CTexturePage::~CTexturePage() { delete m_pManager; }

void CTexturePage::RunAtStartUp()
{
    g_pTexturePage = new CTexturePage;
    delete g_pTexturePage;
    g_pTexturePage = nullptr;
}
