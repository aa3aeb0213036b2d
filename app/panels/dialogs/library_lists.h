// Texture libraries by name: finding one by its file name, creating one
// from the Name dialog, the library list dialog (combo box 1246 and its
// "New" button 1244), and the library list controller of a library palette
// page with its part in the main frame's messages 1173 to 1179.
//
// The palette the main frame's messages reach is installed through
// installLibraryPalette; with none installed the messages and command
// 33800 do nothing.  Messages 1178 and 1179 carry the dropped image clip's
// item id, which the palette resolves; an id it does not know drops
// nothing.
#pragma once

#include "app/afx/afx_dlg.h"
#include "app/panels/dialogs/name_dialog.h"
#include "foundation/bbox.h"

#include <string>

class IMAGE_CLIP;
class PIX_STORE;
class TEXTURE;
class TEXTURE_LIBRARY;

enum : UINT {
    IDD_LIBRARY_LIST = 6328,
    IDC_LIBRARY_NEW = 1244,
    IDC_LIBRARY_COMBO = 1246,
    ID_NEW_OPERATION_MASK_LIBRARY = 33800,
    WM_LIBRARY_ADD_ITEM = 1173,
    WM_LIBRARY_STRIP_CLICK = 1174,
    WM_LIBRARY_LIST_DROP = 1175,
    WM_LIBRARY_RELEASE_WINDOW = 1176,
    WM_LIBRARY_DESTROY = 1177,
    WM_LIBRARY_MASK_DROP = 1178,
    WM_LIBRARY_IMAGE_DROP = 1179,
};

// TRUE and the library when the session's texture library folder holds a
// library whose file name is exactly the name (letter case counts).  A
// library error is shown and cleared, and answers FALSE.
BOOL FindTextureLibrary(const std::string &name, TEXTURE_LIBRARY **library);
// Refuses a name a library already has (message 4035) with TRUE; else
// creates the library in the folder and answers FALSE with it.
BOOL CreateTextureLibraryNamed(const std::string &name, TEXTURE_LIBRARY **made);

class CLibraryListDialog : public CDialog, public CNameOwnerList {
    DECLARE_DYNAMIC(CLibraryListDialog)
public:
    explicit CLibraryListDialog(CWnd *pParent, UINT nIDTemplate = IDD_LIBRARY_LIST);

    BOOL OnInitDialog() override;
    BOOL RefuseName(const std::string &name) override;
    void OnNew();
    void OnSelectLibrary();
    // Selects the entry equal to the name (exact bytes), else the first.
    void SelectName(const std::string &name);

    std::string m_lastName;
    TEXTURE_LIBRARY *m_pLibrary = nullptr;

    DECLARE_MESSAGE_MAP()
};

// The clip's box placed in the visible part of the picture: at its
// top-left corner, centred in each direction where the visible part is
// larger; the corners as the lens rectangle takes them.
void imageDropCorners(const BBOX &visible, const BBOX &clip, float corners[4]);

class CLibraryListController {
public:
    CLibraryListController(int16_t nKind, CWnd *pPage);
    virtual ~CLibraryListController();

    virtual void ApplyToggle(BOOL bDown) { (void)bDown; }
    virtual void GetCurrentItem(PIX_STORE **store, std::string *caption)
    {
        *store = nullptr;
        caption->clear();
    }
    virtual void OnChange(int32_t code) { (void)code; }
    virtual void OnListDrop(int32_t value) { (void)value; }
    virtual void OnStripClick() {}
    virtual void OpenLibrary(const std::string &name, int flag);
    virtual void FillList(const std::string &name, int selection)
    {
        (void)name;
        (void)selection;
    }

    void OnNewLibrary();
    static void ReleaseStore(PIX_STORE **store);
    // The texture at the palette strip's single selected index in the
    // current library; null (index -1) unless exactly one is selected.
    void GetSelectedTexture(TEXTURE **texture, int *index);
    // A dropped mask clip opened as a new picture in a new document window.
    void OnMaskDrop(IMAGE_CLIP *clip);
    // Where a dropped image clip goes in the current picture: FALSE
    // without a current picture or a visible area.
    BOOL ImageDropPlacement(IMAGE_CLIP *clip, float corners[4]);

    int16_t m_nKind;
    CWnd *m_pPage;
    CComboBox *m_pCombo = nullptr;
    TEXTURE_LIBRARY *m_pLibrary = nullptr;
};

// The library palette behind the main frame's messages.
class LIBRARY_PALETTE {
public:
    virtual ~LIBRARY_PALETTE() = default;
    virtual CLibraryListController *Controller() = 0;
    virtual void ForgetController() = 0;
    // Appends a thumbnail of the store with the caption to the strip.
    virtual void AddThumbnail(PIX_STORE *store, const std::string &caption) = 0;
    // The strip's selected index when exactly one item is selected, else -1.
    virtual int SelectedIndex() = 0;
    virtual void ReleasePendingWindow() = 0;
    virtual bool WindowExists() = 0;
    // The image clip an item id names, or null.
    virtual IMAGE_CLIP *ClipById(uintptr_t id) = 0;
    // The clip dropped on the picture as a new lens at the corners
    // (LayImageClipAsLens).
    virtual void LayImageClip(IMAGE_CLIP *clip, const float corners[4]);
};
// Lays the clip into the session's current picture as a new, selected lens
// at the corners (left, top, right, bottom) holding an image clip
// operation; FALSE (the picture as it was) when it cannot.
BOOL LayImageClipAsLens(IMAGE_CLIP *clip, const float corners[4]);
void installLibraryPalette(LIBRARY_PALETTE *pPalette);
LIBRARY_PALETTE *currentLibraryPalette();

// The main frame's command 33800 and messages 1173 to 1179.
void OnNewOperationMaskLibrary();
LRESULT OnLibraryPaletteMessage(UINT message, WPARAM wParam, LPARAM lParam);
