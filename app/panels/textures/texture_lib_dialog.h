// CTextureLibDialog: the base of the modal dialogs that pick one texture
// from the texture libraries of the session's folder: a list of the
// libraries that hold textures (1246) over a strip of the chosen
// library's textures (1247).  Without a current texture library in the
// session it finds, or makes, the library "Default" with the texture
// "Default" and makes both current.
//
// CTextureSelectDialog (template 6345) is the picker of the "Highlighted
// Texture" effect dialog: it opens on the library's first texture; after
// OK the caller reads the current library and texture.
#pragma once

#include "app/afx/afx_dlg.h"
#include "app/controls/thumbnail_strip.h"

#include <string>

class TEXTURE;
class TEXTURE_LIBRARY;
class TEXTURE_LIB_DIRECTORY;

class CTextureLibDialog : public CDialog {
    DECLARE_DYNAMIC(CTextureLibDialog)
public:
    // Takes the session's folder, current library and texture; a library
    // error abandons the command that opens the dialog (CUserException).
    CTextureLibDialog(UINT nIDTemplate, CWnd *pParent);
    ~CTextureLibDialog() override;

    BOOL OnInitDialog() override;

    BOOL SelectLibrary(const std::string &name);
    BOOL LoadTextures();
    BOOL GetSelectedIndex(int *pIndex) const;
    TEXTURE *GetSelectedTexture();
    // Marks the item (a negative index: the last) and clears the others;
    // nothing is repainted.
    void MarkSelected(int nIndex);
    BOOL HasTexture(const std::string &name, TEXTURE_LIBRARY *library);
    TEXTURE *GetTextureAt(TEXTURE_LIBRARY *library, int nIndex);
    int FillLibraryCombo();
    void CreateDefaultLibrary(TEXTURE_LIBRARY **ppLibrary, TEXTURE **ppTexture);

    CThumbnailStrip m_strip;
    TEXTURE_LIB_DIRECTORY *m_pFolder = nullptr;
    TEXTURE_LIBRARY *m_pLibrary = nullptr;
    TEXTURE_LIBRARY *m_pOpeningLibrary = nullptr;
    TEXTURE *m_pTexture = nullptr;
    std::string m_strTextureName;
    std::string m_strPreselect;

protected:
    LRESULT OnTextureSelected(WPARAM wParam, LPARAM lParam);
    void OnSelChangeLibrary();

    DECLARE_MESSAGE_MAP()
};

class CTextureSelectDialog : public CTextureLibDialog {
    DECLARE_DYNAMIC(CTextureSelectDialog)
public:
    explicit CTextureSelectDialog(int nFlag, CWnd *pParent = nullptr);
    BOOL OnInitDialog() override;

    int m_nFlag = 0;
    int m_nFirst = -1;
    int m_nSecond = -1;
};
