// CToolOptionsPanel: the dialog base of the brush and tool option panels.
// A panel derives from it with its own template; the base supplies what
// they all share (see README.md for how a panel builds on it):
//
// - the caption's roll-up button (item 2000, bitmaps 6037 and 6045) that
//   folds the window by ROLL_HEIGHT pixels with the "WHOOSH" sound, and a
//   picture button (item 2001, bitmap 6071) that does nothing;
// - Enter, Escape, Shift, Ctrl and Alt go to the picture view, never to
//   the panel's own OK and Cancel;
// - the brush the Brush Change dialog reports back (the table index and
//   the brush's alpha store);
// - the texture of the textured panels (button 2185, check box 1122,
//   preview 2186): the current texture, its library, its preview and its
//   application to the operation;
// - the names of the eight painting media (picker and name text 1119);
// - moving controls between the pages of a three-page template.
//
// The lens editor runs a panel modally as the editor of one recorded
// operation (m_pEditOp, m_editContext): OK validates, ends the dialog and
// calls ApplyToOperation(1); Cancel calls ApplyToOperation(0).  A panel
// whose initialisation fails ends as Cancel (FailInitialisation) rather
// than staying half built.
#pragma once

#include "app/afx/afx_dlg.h"
#include "app/controls/bitmap_buttons.h"

#include <cstdint>
#include <memory>
#include <string>

class BRED_OP;
class CPixStorePreview;
class CTextureDialog;
class GRAPHIST_GI_OP;
class OP_RASTER_MGR;
class PIX_STORE;
class TEXTURE;
class TEXTURE_LIBRARY;

class CToolOptionsPanel : public CDialog {
    DECLARE_DYNAMIC(CToolOptionsPanel)
public:
    static constexpr int ROLL_HEIGHT = 215;
    static constexpr int PAGE_WIDTH = 232;
    static constexpr int MEDIA_COUNT = 8;
    enum : UINT {
        IDC_ROLL_UP = 2000,
        IDC_PICTURE_BUTTON = 2001,
        IDC_MEDIA_NAME = 1119,
        IDC_PAGE_TABS = 239,
        IDC_TEXTURE_BUTTON = 2185,
        IDC_TEXTURE_CHECK = 1122,
        IDC_TEXTURE_PREVIEW = 2186,
    };

    CToolOptionsPanel(UINT nIDTemplate, CWnd *pParent);
    ~CToolOptionsPanel() override;

    // ---- What a panel replaces (in this order)
    // Creates the window modeless from the panel's template and shows it.
    virtual BOOL ShowPanel(CWnd *pParent, const CRect *pPlacement);
    // Folds the window by ROLL_HEIGHT pixels (width and place kept); with
    // 0 the roll-up button also moves outside the window.
    virtual void Collapse(BOOL bKeepRollButton);
    // 1: writes the panel's settings into its operation and reports the
    // change; 0: drops what was prepared.  Nothing in the base.
    virtual void ApplyToOperation(BOOL bApply) { (void)bApply; }
    virtual void PanelHook() {}
    // Refreshes what the panel shows from the current picture.
    virtual void UpdateFromPicture() {}
    // The Brush Change dialog's choice: chosen 1, then column, shape and
    // hardness row.
    virtual void SetBrushIndex(int nChosen, uint8_t column, uint8_t shape, uint8_t hardness);
    // The chosen brush's alpha store and its size (not owned).
    virtual void SetBrushAlphas(int nWidth, int nHeight, PIX_STORE *pAlphas);
    // Textured panels: a null name switches the texture off, then
    // SelectTexture runs with the panel's switch and operation.
    virtual void SelectTextureByName(const char *pszName, TEXTURE_LIBRARY *pLibrary) { (void)pszName, (void)pLibrary; }

    // ---- Shared operations
    // Moves the item sideways by PAGE_WIDTH x the page count (one page for
    // 0): forward only an item whose left edge lies in the first page (left
    // of the tab control's left edge + PAGE_WIDTH), back only one at or
    // beyond that line.
    void ShiftControlForPage(UINT nID, int16_t nPages, BOOL bForward);
    // The tool switcher's current operation's kind, -1 without one.
    static int CurrentToolKind();
    // The media: 0 "Default", 1 "Pencil", 2 "Chalk", 3 "Pen", 4 "Paint",
    // 5 "Crayon", 6 "Felt Marker", 7 "Air Brush".
    static const char *MediaName(int nIndex);
    // Selects the medium of the name in the picker (index 0 for a name
    // none of the eight has).
    void SelectMediaByName(CBitmapPickerButton &picker, const char *pszName);
    // Shows the picker's medium in item 1119 and stores its index; an
    // index outside 0..7 changes nothing.
    void ShowMediaName(CBitmapPickerButton &picker, int *pIndex, std::string &text);
    void SelectMedia(CBitmapPickerButton &picker, const char *pszMediumName, int *pIndex, std::string &text);

    // ---- Textures (the textured panels)
    void InitTexture(int nSwitch, BRED_OP *pOp);
    void ApplyTexture(int nSwitch, BRED_OP *pOp);
    void SelectTexture(const char *pszName, TEXTURE_LIBRARY *pLibrary, int nSwitch, BRED_OP *pOp);
    void OnTextureButton(int nSwitch, BRED_OP *pOp);
    void EnableTexture(int nSwitch, BRED_OP *pOp);
    void ReleaseTextures();

    // Ends the panel as Cancel would: a panel calls it from OnInitDialog
    // when a control cannot be made, and returns its result.
    BOOL FailInitialisation();

    BOOL OnInitDialog() override;
    void OnCancel() override;
    void DoDataExchange(CDataExchange *pDX) override;
    BOOL PreTranslateKey(UINT key, UINT modifiers) override;
    BOOL PreTranslateKeyUp(UINT key, UINT modifiers) override;

    BOOL IsOpen() const { return m_bOpen; }
    CBitmapToggleButton &RollButton() { return m_rollButton; }

    int32_t m_bOpen = 0;
    std::unique_ptr<CBitmap> m_pButtonBitmap;
    BRED_OP *m_pEditOp = nullptr;
    void *m_editContext = nullptr;
    CBitmapToggleButton m_rollButton;
    int32_t m_brushChosen = 0;
    int32_t m_brushDialogAccepted = 0;
    uint8_t m_brushIndex[3] = {0, 0, 0};  // column, shape, hardness row
    PIX_STORE *m_brushAlphas = nullptr;
    int32_t m_brushWidth = 0;
    int32_t m_brushHeight = 0;
    std::unique_ptr<CObject> m_pSwatchBitmap;
    int32_t m_bEditingTexture = 0;
    CTextureDialog *m_pTextureDialog = nullptr;
    CPixStorePreview *m_pTexturePreview = nullptr;
    TEXTURE *m_pTexture = nullptr;
    TEXTURE *m_pTextureCopy = nullptr;
    TEXTURE_LIBRARY *m_pTextureLib = nullptr;
    std::string m_textureName;
    CButton m_pictureButton;

protected:
    void OnRollUp();
    void OnPictureButton() {}
    // Shows the texture in the preview (subclassing it on first use).
    void ShowTexture(TEXTURE *pTexture);
    // The window's frame and client sizes.
    CRect FrameRect() const;
    // Whatever pointed at the attenuator about to go lets it go.
    void ForgetTexture(const TEXTURE *pGone);
    // The operation lets its texture go, and every pointer to it with it.
    void DropOperationTexture(GRAPHIST_GI_OP *pPainting, TEXTURE *pHeld);
    // Where the operation's texture copies go: its own raster manager, else
    // the current picture's.
    static OP_RASTER_MGR *TextureManager(BRED_OP *pOp);
    // The copy a live (not recorded) operation holds but does not own.
    // A panel that goes takes it back from the operation first.
    std::unique_ptr<TEXTURE> m_pGivenTexture;
    GRAPHIST_GI_OP *m_pGivenTo = nullptr;

    DECLARE_MESSAGE_MAP()
};
