// The Fetch Image dialog: where a fetch-image operation (a lens transform
// effect) takes its pixels: the picture's original background (source 0),
// the image in progress (1), or one of the session's ten source pictures
// (2, with its number 1 to 10).  It adds to the rasterize base the "Fetch
// Source:" group, a preview of the alternative source (2165), the source's
// swatch (1210), Reset Source and Edit Source.
//
// Edit Source leaves the dialog: the main frame keeps it as its pending
// dialog, in edit-source mode, while the user moves the source rectangle in
// the source picture; when that ends the frame writes the outcome into the
// dialog (2: cancelled) and the lens editor resumes the same dialog
// (ResumeAfterEditSource, then DoModal again).  The frame's side is the
// small interface FETCH_IMAGE_FRAME, which the shell implements (over a
// CFetchEditSourceState) and installs.
//
// The operation's byte flag 294 is the "from the original background" flag
// of this dialog: set for source 0, clear otherwise.
#pragma once

#include "app/controls/pix_store_preview.h"
#include "app/controls/ty_edit.h"
#include "app/panels/dialogs/rasterize_dialog.h"

class BRED_OP;
class LENS_TRANSFORM_EFFECT_OP;
class PICTURE;
class PIX_STORE;
class CFetchImageDialog;

enum : UINT {
    IDD_FETCH_IMAGE = 6468,
    IDC_FETCH_ORIGINAL = 1002,
    IDC_FETCH_IN_PROGRESS = 1003,
    IDC_FETCH_ALTERNATIVE = 1004,
    IDC_FETCH_NUMBER = 1006,
    IDC_FETCH_NUMBER_SPIN = 1005,
    IDC_FETCH_PREVIEW = 2165,
    IDC_FETCH_SWATCH = 1210,
    IDC_FETCH_RESET_SOURCE = 1243,
    IDC_FETCH_EDIT_SOURCE = 2370,
};

// The outcome the frame writes when the user cancels the source editing.
constexpr int FETCH_EDIT_SOURCE_CANCELLED = 2;

// What the main frame does for the dialog's Edit Source.
class FETCH_IMAGE_FRAME {
public:
    virtual ~FETCH_IMAGE_FRAME() = default;
    static FETCH_IMAGE_FRAME *current() { return installed; }
    static void install(FETCH_IMAGE_FRAME *frame) { installed = frame; }
    // A source pick runs: the installed frame edits a Fetch Image source.
    static bool picking() { return installed != nullptr && installed->IsEditingSource(); }

    // The context of a source editing (nulls end it).
    virtual void SetEditSourceContext(PICTURE *picture, LENS_TRANSFORM_EFFECT_OP *op, BRED_OP *backup) = 0;
    virtual void SetPendingDialog(CFetchImageDialog *dialog) = 0;
    virtual CFetchImageDialog *GetPendingDialog() const = 0;
    // Edit-source mode over the source picture of the number.
    virtual void BeginEditSource(LENS_TRANSFORM_EFFECT_OP *op, PICTURE *source, int number) = 0;
    virtual BOOL IsEditingSource() const = 0;
    // Performs the operation on the current editor, the session's shape
    // list being that of the operation's lens during the call.
    virtual void PerformOnCurrentEditor(BRED_OP *op) = 0;

private:
    static inline FETCH_IMAGE_FRAME *installed = nullptr;
};

// The frame's edit-source state: the pending dialog, its context and the
// mode.  The shell owns one and forwards its frame calls to it.  A pending
// dialog never outlives its picture or its operation: the shell tells the
// state before either goes, which ends the mode as cancelled and deletes
// the dialog.
class CFetchEditSourceState : public FETCH_IMAGE_FRAME {
public:
    ~CFetchEditSourceState() override;

    void SetEditSourceContext(PICTURE *picture, LENS_TRANSFORM_EFFECT_OP *op, BRED_OP *backup) override;
    void SetPendingDialog(CFetchImageDialog *dialog) override { m_pPending = dialog; }
    CFetchImageDialog *GetPendingDialog() const override { return m_pPending; }
    void BeginEditSource(LENS_TRANSFORM_EFFECT_OP *op, PICTURE *source, int number) override;
    BOOL IsEditingSource() const override { return m_bEditing; }
    // The session's current editor; nothing without one.
    void PerformOnCurrentEditor(BRED_OP *op) override;

    // The user ended the source editing: the outcome goes to the pending
    // dialog and the mode ends (the dialog waits to be resumed).
    void EndEditSource(int nOutcome);
    // The pending dialog, forgotten with its context (the lens editor takes
    // it to resume it); null when none waits.
    CFetchImageDialog *TakePendingDialog();
    // A document's picture is about to close, or an operation about to be
    // deleted: a pending dialog over it is ended as cancelled and deleted.
    void PictureClosing(PICTURE *picture);
    void OperationGoing(BRED_OP *op);

    PICTURE *ContextPicture() const { return m_pPicture; }
    LENS_TRANSFORM_EFFECT_OP *ContextOp() const { return m_pOp; }
    BRED_OP *ContextBackup() const { return m_pBackup; }
    PICTURE *SourcePicture() const { return m_pSource; }
    int SourceNumber() const { return m_nSource; }

private:
    void Abandon();

    CFetchImageDialog *m_pPending = nullptr;
    PICTURE *m_pPicture = nullptr;
    LENS_TRANSFORM_EFFECT_OP *m_pOp = nullptr;
    BRED_OP *m_pBackup = nullptr;
    PICTURE *m_pSource = nullptr;
    int m_nSource = 0;
    BOOL m_bEditing = FALSE;
};

class CFetchImageDialog : public CRasterizeDialogBase {
    DECLARE_DYNAMIC(CFetchImageDialog)
public:
    // Over the operation being edited, or (null, not editing) the session's
    // fetch-image prototype with its source matrix reset.
    CFetchImageDialog(LENS_TRANSFORM_EFFECT_OP *op, BOOL bEditing, CWnd *pParent);
    ~CFetchImageDialog() override;

    void DoDataExchange(CDataExchange *pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    // Called by the lens editor before it shows the dialog again after the
    // source editing ended with the outcome.
    void ResumeAfterEditSource(int nOutcome);
    // Whether the dialog was left for a source editing (it must be kept).
    BOOL IsEditingSource() const { return m_editingSource; }
    LENS_TRANSFORM_EFFECT_OP *FetchOp() const;
    PIX_STORE *PreviewPlaceholder() const { return m_previewPlaceholder; }
    PIX_STORE *SwatchPlaceholder() const { return m_swatchPlaceholder; }
    BRED_OP *BackupOp() const { return m_backupOp; }
    BOOL IsChanged() const { return m_bModified; }
    BOOL IsSettingsApplied() const { return m_bSettingsApplied; }

    int m_fetchSource = 0;
    int m_altSource = 0;
    int m_editSourceResult = 0;
    PICTURE *m_sourcePicture = nullptr;
    CIntEdit m_numberEdit;
    CPixStorePreview m_preview;
    CPixStorePreview m_swatchPreview;

protected:
    void OnDefaultButton();
    void OnFetchSource(UINT nID);
    void OnChangeSourceNumber();
    void OnResetSource();
    void OnEditSource();

    void UpdateSource(BOOL bReattach);
    void ShowSourceSwatch();
    void RefreshControls();
    void Finish();
    // The slot's checkerboard into the placeholder (made at the size the
    // first time) and the placeholder shown in the preview.
    void ShowPlaceholder(PIX_STORE *&placeholder, CPixStorePreview &preview, UINT nID, CSize size, int number);
    void AttachSourceRect(BOOL bFit);
    // The store into the preview; an owned store (a rendering) is kept
    // until the preview shows another or is cleared, the one it replaces
    // goes back to the scratch manager.
    void ShowStore(CPixStorePreview &preview, PIX_STORE *&owned, PIX_STORE *store, bool owns);
    void ClearPreview();
    void PerformNow();
    class SRC_PICTURE_ARRAY *Sources() const;

    CRect m_previewRect;
    CRect m_swatchRect;
    PIX_STORE *m_previewPlaceholder = nullptr;
    PIX_STORE *m_swatchPlaceholder = nullptr;
    PIX_STORE *m_shownPreview = nullptr;
    PIX_STORE *m_shownSwatch = nullptr;
    BOOL m_editingSource = FALSE;
    BRED_OP *m_backupOp = nullptr;
    int m_initialFetchSource = 0;
    int m_initialAltSource = 0;
    BOOL m_sourcesLoaded = FALSE;
    BOOL m_bEditing = FALSE;
    BOOL m_bRefreshing = FALSE;

    DECLARE_MESSAGE_MAP()
};

// The view's "Fetch Image..." command: a new operation from the prototype,
// on the stack; nothing while the frame is in edit-source mode.
INT_PTR RunFetchImageCommand(CWnd *pParent);
// The lens editor's editing of a fetch-image operation: the frame's pending
// dialog resumed when one waits, else a new dialog over the operation; the
// dialog is deleted afterwards unless it was left for a source editing.
INT_PTR EditFetchImageOperation(LENS_TRANSFORM_EFFECT_OP *op, CWnd *pParent);
