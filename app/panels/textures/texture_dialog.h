// CTextureDialog (template 6347): chooses a texture from the texture
// libraries and either applies it to an operation that takes one (Apply
// mode: "&Enabled" switches the operation's texture on and off, "&Apply"
// changes the operation while the dialog stays open, OK applies and
// closes, Cancel puts back what the operation had) or makes it the
// session's current texture for painting (Choice mode: the brush panels'
// texture button; Enabled and Apply are hidden).
//
// The picture and the lens editor are reached through TEXTURE_DIALOG_LINK,
// which the shell installs; without one the session's current picture is
// used and nothing is recorded in an editor.
#pragma once

#include "app/afx/afx_dlg.h"
#include "app/controls/pix_store_preview.h"
#include "app/controls/thumbnail_strip.h"

#include <string>

class BRED_OP;
class OP_RASTER_MGR;
class PICTURE;
class TEXTURE;
class TEXTURE_LIBRARY;
class TEXTURE_LIB_DIRECTORY;

class TEXTURE_DIALOG_LINK {
public:
    virtual ~TEXTURE_DIALOG_LINK() = default;
    // The raster manager the operation's textures are copied into.
    virtual OP_RASTER_MGR *RasterManager() = 0;
    // Before the dialog's first change: the picture's in-place change flag
    // and its soft commit.
    virtual void SoftCommit() = 0;
    // The lens editor records the change of the operation.
    virtual void RefreshObject(BRED_OP *op) = 0;
    virtual void BeginProgress(const char *text) = 0;
    virtual void CloseProgress() = 0;
};
void installTextureDialogLink(TEXTURE_DIALOG_LINK *link);

class CTextureDialog : public CDialog {
    DECLARE_DYNAMIC(CTextureDialog)
public:
    CTextureDialog(BRED_OP *op, BOOL bApplyMode, BOOL bEditingMode, CWnd *pParent = nullptr);
    ~CTextureDialog() override;

    // The main frame's request 2003 for an operation: message 4012 for an
    // operation that carries a mask; otherwise the dialog in Apply mode
    // when an opening texture can be found.  The dialog's result, or 0
    // when it was not shown.
    static INT_PTR EditOperationTexture(BRED_OP *op, CWnd *pParent);

    void SetOperation(BRED_OP *op) { m_pOperation = op; }
    // FALSE (after message 4116) when no library with textures exists.
    BOOL SelectInitialTexture();

    void DoDataExchange(CDataExchange *pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    TEXTURE_LIBRARY *GetLibrary() const { return m_pLibrary; }
    TEXTURE *GetTexture() const { return m_pTexture; }
    TEXTURE *GetSavedTexture() const { return m_pSavedTexture; }

    int m_bEnabled = 0;
    std::string m_strLibraryName;

protected:
    void OnEnabled();
    void OnSelChangeLibrary();
    LRESULT OnTextureSelected(WPARAM wParam, LPARAM lParam);
    void OnApply();

    BOOL PrepareTextures();
    void FillLibraryCombo();
    void LoadStrip(const char *name);
    TEXTURE *GetSelectedTexture();
    // Reason 1000 Apply, 1 OK, 2 revert.
    void ApplyTexture(TEXTURE *texture, int nReason);
    void ScrollIntoView(int nIndex);
    void EnableButtons(BOOL bEnable);
    TEXTURE *OperationTexture() const;

    TEXTURE_LIBRARY *FindLibraryByName(const std::string &name);
    TEXTURE_LIBRARY *FindFirstLibraryByName();
    TEXTURE_LIBRARY *FindFirstNonEmptyLibrary(TEXTURE **ppTexture);
    TEXTURE_LIBRARY *FindOrCreateDefaultLibrary(TEXTURE **ppTexture);
    TEXTURE *EnsureDefaultTexture(TEXTURE_LIBRARY *library);
    TEXTURE *FindTexture(TEXTURE_LIBRARY *library, const std::string &name);

    CThumbnailStrip m_strip;
    CPixStorePreview m_preview;
    CWnd *m_pEnabledCheck = nullptr;
    TEXTURE_LIB_DIRECTORY *m_pFolder = nullptr;
    TEXTURE_LIBRARY *m_pOpLibrary = nullptr;
    TEXTURE_LIBRARY *m_pLibrary = nullptr;
    TEXTURE *m_pTexture = nullptr;
    TEXTURE *m_pSavedTexture = nullptr;
    std::string m_strOpTextureName;
    std::string m_strTextureName;
    int32_t m_bPending = 0;
    int32_t m_bApplied = 0;
    BRED_OP *m_pOperation = nullptr;
    int32_t m_bEditingMode = 0;
    int32_t m_bApplyMode = 0;

    DECLARE_MESSAGE_MAP()
};
