// CTextureLibraryManager: at every start it makes sure that the session
// has a current texture library and a current texture, building the
// texture "Default" from bitmap 6325 (and, with no texture library at
// all, the library "Default" to hold it).  It is the working half of the
// Texture page, which the main frame makes and deletes again while it is
// constructed; after that the global page pointer is null and every caller
// that tests it skips the page.
#pragma once

#include "app/afx/afx_sheet.h"

#include <memory>
#include <string>

class CBitmap;
class CBitmapToggleButton;
class CPictureWell;
class CThumbnailStrip;

class TEXTURE;
class TEXTURE_LIBRARY;
class TEXTURE_LIB_DIRECTORY;

class CTextureLibraryManager {
public:
    // Takes the session's current library and texture, or builds them.
    CTextureLibraryManager();
    // Releases the library it took unless that is the session's current
    // library, which stays acquired while its texture is current.
    virtual ~CTextureLibraryManager();
    CTextureLibraryManager(const CTextureLibraryManager &) = delete;
    CTextureLibraryManager &operator=(const CTextureLibraryManager &) = delete;

    // The first library holding a texture "Default" makes it current;
    // without one the texture is built into the last texture library of
    // the folder, or into a new library "Default" when there is none.
    void CreateDefaultTexture();

    int IsTextureOn() const { return m_bTextureOn; }
    TEXTURE_LIBRARY *GetLibrary() const { return m_pLibrary; }
    TEXTURE *GetTexture() const { return m_pTexture; }
    const std::string &GetTextureName() const { return m_strTextureName; }

protected:
    void MakeCurrent(TEXTURE_LIBRARY *library, TEXTURE *texture);

    int m_bTextureOn = 0;
    std::string m_strTextureName;
    TEXTURE_LIBRARY *m_pLibrary = nullptr;
    TEXTURE_LIB_DIRECTORY *m_pDirectory = nullptr;
    TEXTURE *m_pTexture = nullptr;
};

class CTexturePage : public CPropertyPage {
    DECLARE_DYNAMIC(CTexturePage)
public:
    CTexturePage();
    ~CTexturePage() override;

    int IsTextureOn() const { return m_pManager != nullptr ? m_pManager->IsTextureOn() : 0; }
    CTextureLibraryManager *GetManager() const { return m_pManager; }

    // What the main frame does while it is constructed: the page is made
    // (which runs the manager), kept in the global pointer, deleted again
    // and the pointer cleared.
    static void RunAtStartUp();

protected:
    // The objects of the page's controls, never attached to windows.
    std::unique_ptr<CBitmapToggleButton> m_pUseTexture;
    std::unique_ptr<CBitmap> m_pDefineBitmap;
    std::unique_ptr<CBitmap> m_pNewLibraryBitmap;
    std::unique_ptr<CThumbnailStrip> m_pStrip;
    std::unique_ptr<CPictureWell> m_pRemoveWell;
    CTextureLibraryManager *m_pManager = nullptr;
};

// The Texture page while one exists; null after start-up.
extern CTexturePage *g_pTexturePage;
