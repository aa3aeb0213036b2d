// The Fetch Image dialog: the source group kept in step with the operation
// (UpdateSource), the previews of the alternative source and their
// placeholders, Reset Source, Edit Source with the frame's pending dialog
// and its resumption, and OK and Cancel.
#include "app/lens_dialogs/fetch_image_dialog.h"

#include "app/afx/afx_mouse.h"
#include "app/controls/pix_store_bitmap.h"
#include "app/panels/textures/scratch_store.h"
#include "editor/bred.h"
#include "editor/op_prototypes.h"
#include "editor/session.h"
#include "editor/source_pictures.h"
#include "foundation/error_slots.h"
#include "geometry/geom_comp.h"
#include "picture/objects/lens.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"
#include "pixels/pix_store.h"
#include "pixels/scratch_manager.h"
#include "transforms/lens_transform_effect_op.h"

#include <algorithm>
#include <vector>

// Edits where a lens operation reads its pixels: one of two choices on its own picture, or a
// numbered source picture. The radio index m_fetchSource and the number m_altSource hold the
// choice, with m_altSource 0 whenever no source picture is used; UpdateSource pushes both into the
// operation, the controls and the preview. Edit Source ends the modal loop but keeps the dialog
// object alive, parked with the frame. EditFetchImageOperation later takes it back, applies the
// outcome and runs the same object again. OK and Cancel both end in Finish, which drops the
// frame's pointers to the dialog and its operation.
IMPLEMENT_DYNAMIC(CFetchImageDialog, CRasterizeDialogBase)

BEGIN_MESSAGE_MAP(CFetchImageDialog, CRasterizeDialogBase)
    ON_BN_CLICKED(IDC_RASTER_DEFAULT, OnDefaultButton)
    ON_CONTROL_RANGE(BN_CLICKED, IDC_FETCH_ORIGINAL, IDC_FETCH_ALTERNATIVE, OnFetchSource)
    ON_EN_CHANGE(IDC_FETCH_NUMBER, OnChangeSourceNumber)
    ON_BN_CLICKED(IDC_FETCH_RESET_SOURCE, OnResetSource)
    ON_BN_CLICKED(IDC_FETCH_EDIT_SOURCE, OnEditSource)
END_MESSAGE_MAP()

namespace {

// These are radio offsets from IDC_FETCH_ORIGINAL, so they must follow the order of the button
// ids. The middle button is the literal 1 in this code: like the first it uses no source picture,
// but it turns the operation's read-current flag off.
constexpr int FETCH_SOURCE_ORIGINAL = 0;
constexpr int FETCH_SOURCE_ALTERNATIVE = 2;

// The comparison is exact, with no tolerance. It suits matrices that were reset or copied whole;
// one that was recomputed may differ in the last bit and count as another matrix.
bool fetchMatrixIs(LENS_TRANSFORM_EFFECT_OP *op, const float other[9])
{
    float m[9];
    op->viewSrcMatrix(m);
    return std::equal(m, m + 9, other);
}

// The operation takes its own picture's pixels from under the lens.
bool fetchSourceInPlace(LENS_TRANSFORM_EFFECT_OP *op)
{
    // Both conditions count: source number 0 with a shifted matrix still reads from elsewhere in
    // the picture, and an identity matrix with source number 3 reads from another picture.
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    return op->viewSrcNumber() == 0 && fetchMatrixIs(op, identity);
}

// Each side is at least 1, so a preview control that was not found, whose rectangle is empty,
// still yields a valid 1 by 1 store and the inclusive box 0 to 0.
CSize fetchSizeOf(const CRect &rect) { return CSize{std::max(rect.Width(), 1), std::max(rect.Height(), 1)}; }

// Two placed source shapes that differ; a shape not placed yet has nothing
// to differ in.
bool fetchShapesDiffer(GEOM_COMP *a, GEOM_COMP *b)
{
    if (a == nullptr || b == nullptr)
        return false;
    // Starting from FALSE means that a comparison which fails without setting the result counts as
    // a difference. The cancelled edit is then restored from the backup, which does no harm if the
    // shapes were equal after all.
    Boolean same = FALSE;
    a->isSame(b, &same);
    clearError();
    return same == FALSE;
}

// A scratch store given back, quietly: the caller is cleaning up.
void fetchRelease(PIX_STORE *&store)
{
    if (store == nullptr)
        return;
    // The release runs on an error level of its own because callers may already have an error
    // pending. ShowPlaceholder, for one, releases its half-made store first and reports the
    // original error afterwards.
    NESTED_LEVEL cleanup;
    if (SCRATCH_MANAGER *manager = SCRATCH_MANAGER::ofSession(); manager != nullptr)
        SCRATCH_MANAGER::releaseTmpStore(manager, &store);
    // The caller's pointer is passed by reference and ends null, so releasing the same member
    // again does nothing. Finish and the destructor rely on this, as both release
    // m_previewPlaceholder.
    store = nullptr;
}

} // namespace

// ---- The frame's edit-source state

CFetchEditSourceState::~CFetchEditSourceState() { Abandon(); }

// The pointers are borrowed. They are kept so that PictureClosing and OperationGoing can recognise
// an object the parked dialog depends on, and three nulls end that watch.
void CFetchEditSourceState::SetEditSourceContext(PICTURE *picture, LENS_TRANSFORM_EFFECT_OP *op, BRED_OP *backup)
{
    m_pPicture = picture;
    m_pOp = op;
    m_pBackup = backup;
}

void CFetchEditSourceState::BeginEditSource(LENS_TRANSFORM_EFFECT_OP *op, PICTURE *source, int number)
{
    m_pOp = op;
    m_pSource = source;
    m_nSource = number;
    m_bEditing = TRUE;
}

// Errors go to the session here instead of being thrown, so callers get no sign of failure.
// Without a current editor the call does nothing.
void CFetchEditSourceState::PerformOnCurrentEditor(BRED_OP *op)
{
    SESSION *session = SESSION::current();
    BRED *editor = nullptr;
    if (session != nullptr)
        session->viewCurrentBred(&editor);
    if (editor == nullptr || op == nullptr)
        return;
    editor->perform(op);
    if (errorPending())
        session->handleError();
}

void CFetchEditSourceState::EndEditSource(int nOutcome)
{
    // The outcome is stored in the dialog because it is read later, when EditFetchImageOperation
    // resumes it. The picture, operation and backup stay registered meanwhile, since the waiting
    // dialog still depends on them; the source is forgotten, so closing it no longer discards the
    // dialog.
    if (m_pPending != nullptr)
        m_pPending->m_editSourceResult = nOutcome;
    m_bEditing = FALSE;
    m_pSource = nullptr;
    m_nSource = 0;
}

// Ownership passes to the caller, who must delete the dialog or run it again. All the frame's
// pointers are cleared with it, so later notifications match nothing.
CFetchImageDialog *CFetchEditSourceState::TakePendingDialog()
{
    CFetchImageDialog *pending = m_pPending;
    m_pPending = nullptr;
    SetEditSourceContext(nullptr, nullptr, nullptr);
    m_bEditing = FALSE;
    m_pSource = nullptr;
    m_nSource = 0;
    return pending;
}

void CFetchEditSourceState::Abandon()
{
    EndEditSource(FETCH_EDIT_SOURCE_CANCELLED);
    // The dialog goes while its picture and operation still exist; taken
    // first, so that its own finishing finds no pending dialog to clear.
    delete TakePendingDialog();
}

void CFetchEditSourceState::PictureClosing(PICTURE *picture)
{
    // The null test on the picture matters because m_pSource is null once the editing has ended,
    // and a null argument would otherwise match it and discard the dialog.
    if (m_pPending != nullptr && picture != nullptr && (picture == m_pPicture || picture == m_pSource))
        Abandon();
}

void CFetchEditSourceState::OperationGoing(BRED_OP *op)
{
    // The backup is watched as well, because cancelling copies it back into the operation. Once
    // Abandon has taken the dialog m_pPending is null, so a notification arriving while the dialog
    // is being destroyed stops here.
    if (m_pPending != nullptr && op != nullptr && (op == m_pOp || op == m_pBackup))
        Abandon();
}

// ---- The dialog

CFetchImageDialog::CFetchImageDialog(LENS_TRANSFORM_EFFECT_OP *op, BOOL bEditing, CWnd *pParent)
    : CRasterizeDialogBase(IDD_FETCH_IMAGE, pParent, op, MODE_FETCH, bEditing), m_bEditing(bEditing)
{
    LENS_TRANSFORM_EFFECT_OP *fetch = FetchOp();
    if (fetch == nullptr) {
        m_bAbandoned = 1;
        return;
    }
    // A new operation starts reading straight from under the lens. An existing one keeps its
    // matrix, which records where the user placed the source.
    if (!m_bExistingOp)
        fetch->resetSrcMatrix();
    if (m_bEditing) {
        m_altSource = std::clamp(int(fetch->viewSrcNumber()), 0, int(LENS_TRANSFORM_SOURCE_COUNT));
        // The source number overrides the flag. For example, number 3 selects index 2 whatever the
        // flag says, while number 0 gives index 0 with read-current set and index 1 without it.
        m_fetchSource = fetch->viewReadCurrent() ? FETCH_SOURCE_ORIGINAL : 1;
        if (m_altSource != 0)
            m_fetchSource = FETCH_SOURCE_ALTERNATIVE;
    }
    // OnCancel puts these two values back when there is no saved copy of the whole operation to
    // restore.
    m_initialFetchSource = m_fetchSource;
    m_initialAltSource = m_altSource;
    // Sources are loaded here only if the operation already uses one; otherwise OnFetchSource
    // loads them at the first switch to the alternative. A failed load is dropped so the dialog
    // still opens, and it is not tried again.
    if (m_altSource != 0 && Sources() != nullptr) {
        Sources()->loadAllSrcPictures();
        clearError();
        m_sourcesLoaded = TRUE;
    }
}

CFetchImageDialog::~CFetchImageDialog()
{
    // This also runs for a parked dialog that the frame abandons, so nothing here depends on OK or
    // Cancel having run. Lenses attached to the source pictures are removed, because those
    // pictures belong to the session and outlive the dialog.
    NESTED_LEVEL cleanup;
    delete m_backupOp;
    m_backupOp = nullptr;
    if (SRC_PICTURE_ARRAY *sources = Sources(); sources != nullptr)
        clearAllSrcLenses(sources);
    clearError();
    // The shown members hold just the stores the dialog owns through them. A placeholder on
    // display leaves its shown member null, so no store is released twice.
    fetchRelease(m_shownPreview);
    fetchRelease(m_shownSwatch);
    fetchRelease(m_previewPlaceholder);
    fetchRelease(m_swatchPlaceholder);
    clearError();
}

LENS_TRANSFORM_EFFECT_OP *CFetchImageDialog::FetchOp() const
{
    return dynamic_cast<LENS_TRANSFORM_EFFECT_OP *>(m_pOp);
}

SRC_PICTURE_ARRAY *CFetchImageDialog::Sources() const
{
    SESSION *session = SESSION::current();
    return session != nullptr ? session->viewSourcePictures() : nullptr;
}

void CFetchImageDialog::DoDataExchange(CDataExchange *pDX)
{
    CRasterizeDialogBase::DoDataExchange(pDX);
    DDX_Radio(pDX, int(IDC_FETCH_ORIGINAL), m_fetchSource);
    DDX_Text(pDX, int(IDC_FETCH_NUMBER), m_altSource);
}

BOOL CFetchImageDialog::OnInitDialog()
{
    // Shown again after a source editing, the controls' first texts are
    // still no change of the user's.
    m_bInitialised = FALSE;
    // Filling the number field sends change notices, and this flag makes OnChangeSourceNumber
    // ignore them until the opening is finished.
    m_bRefreshing = TRUE;
    if (!CRasterizeDialogBase::OnInitDialog() || !m_numberEdit.SubclassItem(IDC_FETCH_NUMBER, this, 1, 10, FALSE, FALSE)) {
        m_bRefreshing = FALSE;
        return FALSE;
    }
    if (auto *spin = static_cast<CSpinButtonCtrl *>(GetDlgItem(int(IDC_FETCH_NUMBER_SPIN))); spin != nullptr) {
        spin->SetRange32(1, 10);
        // The spin range has no 0, so an operation without a source picture shows position 1, the
        // source that choosing the alternative would select.
        spin->SetPos(m_altSource != 0 ? m_altSource : 1);
    }
    if (CWnd *item = GetDlgItem(int(IDC_FETCH_PREVIEW)); item != nullptr)
        m_previewRect = AfxGetPlacement(item);
    if (CWnd *item = GetDlgItem(int(IDC_FETCH_SWATCH)); item != nullptr)
        m_swatchRect = AfxGetPlacement(item);
    // The preview starts on the current picture.
    PIX_STORE *rendered = nullptr;
    const CSize previewSize = fetchSizeOf(m_previewRect);
    if (m_pPicture != nullptr)
        m_pPicture->genPreviewPixStore(&rendered, previewSize.cx, previewSize.cy, 1.0f, nullptr, nullptr, FALSE);
    clearError();
    m_preview.SubclassItem(this, IDC_FETCH_PREVIEW, nullptr, FALSE, FALSE, nullptr);
    m_swatchPreview.SubclassItem(this, IDC_FETCH_SWATCH, nullptr, FALSE, FALSE, nullptr);
    if (rendered != nullptr)
        ShowStore(m_preview, m_shownPreview, rendered, true);
    try {
        // FALSE leaves the matrix alone. TRUE would reset it and lose the placement of an existing
        // operation or of a source just edited.
        UpdateSource(FALSE);
        // Back from a source editing the source stays where the editing
        // (or its cancelling) left it: placing it again would move it.
        if (m_altSource != 0 && !m_editingSource)
            AttachSourceRect(!m_bEditing);
        if (m_altSource != 0)
            ShowSourceSwatch();
    } catch (CUserException &) {
        // Reported already; the dialog opens on what it has.
    }
    // After a source editing m_bModified keeps what ResumeAfterEditSource set, so that OK performs
    // the operation. On a first opening nothing has changed yet, and Reset Source is disabled when
    // the source already lies in place.
    if (!m_editingSource) {
        m_bModified = FALSE;
        if (m_bEditing && FetchOp() != nullptr && fetchSourceInPlace(FetchOp()))
            if (CWnd *reset = GetDlgItem(int(IDC_FETCH_RESET_SOURCE)); reset != nullptr)
                reset->EnableWindow(FALSE);
    }
    // Cleared after the steps above have read it, and before the modal loop starts:
    // EditFetchImageOperation deletes the dialog afterwards unless Edit Source has set it again.
    m_editingSource = FALSE;
    m_bRefreshing = FALSE;
    return TRUE;
}

// The store is created once per control and then refilled for each source number. The preview only
// borrows it; the placeholder member remains its owner.
void CFetchImageDialog::ShowPlaceholder(PIX_STORE *&placeholder, CPixStorePreview &preview, UINT nID, CSize size,
                                        int number)
{
    if (placeholder == nullptr) {
        CreateScratchStore(placeholder);
        placeholder->createDefault(uint32_t(size.cx), uint32_t(size.cy), OTYPE_RGBA, uint32_t(size.cx),
                                   uint32_t(size.cy));
        if (errorPending()) {
            // A half-made store goes before the failure is reported.
            fetchRelease(placeholder);
        }
        AfxCheckLibraryError();
    }
    // Four bytes per pixel, so 100 by 80 needs 32000 bytes. The box given to the store is
    // inclusive, hence 0 to 99 and 0 to 79 for that size.
    std::vector<unsigned char> pixels(size_t(size.cx) * size_t(size.cy) * 4);
    fillSrcDefaultPixels(number, size.cx, size.cy, pixels.data());
    placeholder->setPixelBuffer(reinterpret_cast<char *>(pixels.data()), BBOX(0, 0, size.cx - 1, size.cy - 1),
                                PIX_STORE_REPLACE_PIXELS);
    AfxCheckLibraryError();
    if (preview.IsWindow())
        ShowStore(preview, nID == IDC_FETCH_PREVIEW ? m_shownPreview : m_shownSwatch, placeholder, false);
}

// Brings the controls, the preview, the operation and m_sourcePicture into line with m_fetchSource
// and m_altSource, which the caller must set first. With bReattach the matrix is also reset and
// the source rectangle placed anew. A library error leaves as a CUserException, possibly with some
// of these steps done.
void CFetchImageDialog::UpdateSource(BOOL bReattach)
{
    LENS_TRANSFORM_EFFECT_OP *op = FetchOp();
    SRC_PICTURE_ARRAY *sources = Sources();
    if (op == nullptr)
        return;
    CheckRadioButton(int(IDC_FETCH_ORIGINAL), int(IDC_FETCH_ALTERNATIVE), int(IDC_FETCH_ORIGINAL) + m_fetchSource);
    const char *name = nullptr;
    PICTURE *picture = nullptr;
    PIX_STORE *rendered = nullptr;
    try {
        if (m_fetchSource != FETCH_SOURCE_ALTERNATIVE) {
            m_altSource = 0;
            ClearPreview();
        } else {
            // Switching to the alternative from another choice arrives with 0 and so selects
            // source 1. The numbers count from 1 and the array from 0, so source 3 is looked up at
            // index 2.
            m_altSource = std::clamp(m_altSource, 1, int(LENS_TRANSFORM_SOURCE_COUNT));
            if (sources != nullptr)
                sources->viewSrcPictureAt(m_altSource - 1, &name, &picture);
            AfxCheckLibraryError();
            if (name == nullptr || picture == nullptr) {
                ShowPlaceholder(m_previewPlaceholder, m_preview, IDC_FETCH_PREVIEW, fetchSizeOf(m_previewRect),
                                m_altSource);
            } else {
                if (!picture->isAcquired())
                    picture->open(FALSE, FALSE);
                SELECTION *selection = nullptr;
                if (!errorPending())
                    picture->viewSelection(&selection);
                AfxCheckLibraryError();
                // The rectangle attached to the source shows where the lens
                // takes its pixels, not in the preview of the source.
                LENS *attached = selection != nullptr ? selection->viewFirstLens() : nullptr;
                if (attached != nullptr)
                    selection->removeLens(attached, FALSE);
                const CSize size = fetchSizeOf(m_previewRect);
                if (!errorPending())
                    picture->genPreviewPixStore(&rendered, size.cx, size.cy, 1.0f, nullptr, nullptr, FALSE);
                // The lens goes back before the error check, because that check can throw and
                // would leave the source picture without its rectangle.
                if (attached != nullptr) {
                    NESTED_LEVEL restore;
                    selection->addLens(attached, FALSE);
                }
                AfxCheckLibraryError();
                if (m_preview.IsWindow()) {
                    ShowStore(m_preview, m_shownPreview, rendered, true);
                    // ShowStore has taken the store over, so the pointer is cleared to keep the
                    // release below from freeing what the preview is showing.
                    rendered = nullptr;
                }
                m_sourcePicture = picture;
            }
        }
    } catch (CUserException &) {
        fetchRelease(rendered);
        throw;
    }
    fetchRelease(rendered);

    const bool alternative = m_fetchSource == FETCH_SOURCE_ALTERNATIVE;
    // An empty slot has no name and shows a placeholder, so there is no picture to edit and Edit
    // Source stays disabled.
    const bool named = alternative && name != nullptr && *name != '\0';
    const auto enable = [this](UINT id, bool on) {
        if (CWnd *item = GetDlgItem(int(id)); item != nullptr)
            item->EnableWindow(on ? TRUE : FALSE);
    };
    // Edit Source needs the frame that keeps the dialog while the source
    // is edited.
    enable(IDC_FETCH_EDIT_SOURCE, named && m_bEditing && FETCH_IMAGE_FRAME::current() != nullptr);
    enable(IDC_FETCH_NUMBER, alternative);
    enable(IDC_FETCH_NUMBER_SPIN, alternative);
    enable(IDC_FETCH_PREVIEW, alternative);
    if (CWnd *reset = GetDlgItem(int(IDC_FETCH_RESET_SOURCE)); reset != nullptr)
        reset->ShowWindow(m_bEditing ? SW_SHOW : SW_HIDE);

    op->setSrcPicture(int16_t(m_altSource));
    op->setReadCurrent(m_fetchSource == FETCH_SOURCE_ORIGINAL ? TRUE : FALSE);
    if (sources != nullptr && !errorPending())
        m_sourcePicture = sources->acquireSrcPicture(m_altSource, TRUE);
    AfxCheckLibraryError();

    if (!bReattach) {
        RefreshControls();
        return;
    }
    // The reset and the dropped cache come before the rectangle is attached, because for an
    // existing operation AttachSourceRect asks the operation for its source shape and would
    // otherwise get the old placement.
    op->resetSrcMatrix();
    op->_freeSrcShapeCache();
    if (m_altSource != 0 && !m_editingSource)
        AttachSourceRect(!m_bEditing);
    ShowSourceSwatch();
    RefreshControls();
}

// With bFit no shape is passed and the rectangle fits the selection, as for a new operation;
// otherwise it takes the operation's own source shape. Choices without a source picture have no
// rectangle and return early.
void CFetchImageDialog::AttachSourceRect(BOOL bFit)
{
    LENS_TRANSFORM_EFFECT_OP *op = FetchOp();
    SRC_PICTURE_ARRAY *sources = Sources();
    if (op == nullptr || sources == nullptr || m_altSource == 0)
        return;
    GEOM_COMP *shape = bFit ? nullptr : op->viewSrcShape(FALSE);
    // Without a lens to take the source shape from, the rectangle fits the
    // selection instead.
    if (errorPending() && errorCode[errorLevel] == ERR_SILENT_ABORT)
        clearError();
    attachARectLens(sources, m_altSource - 1, shape, bFit);
    AfxCheckLibraryError();
}

// A named source is rendered from m_sourcePicture, so that must be current first; an unnamed one
// gets the numbered placeholder. If rendering fails, the error is dropped and the previous swatch
// stays.
void CFetchImageDialog::ShowSourceSwatch()
{
    SRC_PICTURE_ARRAY *sources = Sources();
    const char *name = nullptr;
    PICTURE *picture = nullptr;
    if (sources != nullptr && m_altSource >= 1)
        sources->viewSrcPictureAt(m_altSource - 1, &name, &picture);
    clearError();
    if (name != nullptr && *name != '\0' && m_sourcePicture != nullptr) {
        const CSize size = fetchSizeOf(m_swatchRect);
        PIX_STORE *rendered = nullptr;
        m_sourcePicture->genPreviewPixStore(&rendered, size.cx, size.cy, 1.0f, nullptr, nullptr, FALSE);
        if (!errorPending() && rendered != nullptr && m_swatchPreview.IsWindow())
            ShowStore(m_swatchPreview, m_shownSwatch, rendered, true);
        else
            fetchRelease(rendered);
        clearError();
        return;
    }
    if (m_altSource >= 1)
        ShowPlaceholder(m_swatchPlaceholder, m_swatchPreview, IDC_FETCH_SWATCH, fetchSizeOf(m_swatchRect), m_altSource);
}

// The preview is switched to the new store before the old one is released, so it never points at a
// freed store. With owns FALSE the owned member becomes null and the store stays with its holder.
// Showing the same store again releases nothing.
void CFetchImageDialog::ShowStore(CPixStorePreview &preview, PIX_STORE *&owned, PIX_STORE *store, bool owns)
{
    preview.SetPixStore(store, FALSE, FALSE, nullptr);
    preview.UpdatePixels();
    PIX_STORE *replaced = owned;
    owned = owns ? store : nullptr;
    if (replaced != store)
        fetchRelease(replaced);
    clearError();
}

void CFetchImageDialog::ClearPreview()
{
    if (m_preview.IsWindow())
        m_preview.Clear(COLORREF(-1));
    // Released after the control has been cleared, since the control was showing this store.
    fetchRelease(m_shownPreview);
}

void CFetchImageDialog::RefreshControls()
{
    // Writing the fields back is no change of the user's.
    const BOOL initialised = m_bInitialised;
    // Both flags are saved and put back, not simply set, because OnInitDialog reaches this through
    // UpdateSource while its own refresh is still under way. The number field may receive a 0
    // here, which must not be read as the user's entry.
    const BOOL refreshing = m_bRefreshing;
    m_bInitialised = FALSE;
    m_bRefreshing = TRUE;
    UpdateData(FALSE);
    m_bRefreshing = refreshing;
    m_bInitialised = initialised;
}

void CFetchImageDialog::OnDefaultButton() { OnDefault(); }

void CFetchImageDialog::OnFetchSource(UINT nID)
{
    // For example, the third button gives offset 2, the alternative source.
    const int chosen = int(nID - IDC_FETCH_ORIGINAL);
    if (chosen == FETCH_SOURCE_ALTERNATIVE && !m_sourcesLoaded && Sources() != nullptr) {
        Sources()->loadAllSrcPictures();
        clearError();
        m_sourcesLoaded = TRUE;
    }
    const int before = m_fetchSource;
    m_bModified = chosen != before ? TRUE : FALSE;
    m_fetchSource = chosen;
    // Only a move to or from the alternative source changes the source
    // picture; between the background and the image in progress only the
    // flag changes.
    if (chosen != before && (chosen == FETCH_SOURCE_ALTERNATIVE || before == FETCH_SOURCE_ALTERNATIVE)) {
        UpdateSource(TRUE);
        m_bSettingsApplied = TRUE;
    } else if (FetchOp() != nullptr) {
        FetchOp()->setReadCurrent(m_fetchSource == FETCH_SOURCE_ORIGINAL ? TRUE : FALSE);
    }
}

void CFetchImageDialog::OnChangeSourceNumber()
{
    // Change notices also come from the program's own writes and before the field is subclassed;
    // none of these may alter the source.
    if (m_bRefreshing || m_fetchSource != FETCH_SOURCE_ALTERNATIVE || !m_numberEdit.IsWindow())
        return;
    int32_t value = m_altSource;
    m_numberEdit.GetClampedValue(1, 10, value, TRUE, nullptr);
    // An unchanged number stops here, which avoids rendering the preview again and, above all,
    // resetting a matrix the user has adjusted.
    if (value == m_altSource || !m_preview.IsWindow())
        return;
    m_altSource = value;
    m_bModified = TRUE;
    UpdateSource(TRUE);
    m_bSettingsApplied = TRUE;
}

void CFetchImageDialog::OnResetSource()
{
    LENS_TRANSFORM_EFFECT_OP *op = FetchOp();
    if (op == nullptr)
        return;
    // With a source picture the update resets the matrix and places the rectangle. Without one it
    // is asked not to, and the branch below does the reset itself.
    UpdateSource(m_altSource != 0 ? TRUE : FALSE);
    if (m_altSource != 0) {
        AttachSourceRect(FALSE);
    } else {
        op->resetSrcMatrix();
        op->_freeSrcShapeCache();
        // Called for its effect: it builds the source shape again from the reset matrix. A silent
        // abort is accepted here, while other errors are reported.
        op->viewSrcShape(FALSE);
        if (errorPending() && errorCode[errorLevel] == ERR_SILENT_ABORT)
            clearError();
        AfxCheckLibraryError();
    }
    m_bSettingsApplied = FALSE;
    StoreSettings();
    m_bSettingsApplied = TRUE;
    ShowSourceSwatch();
    m_bModified = FALSE;
}

void CFetchImageDialog::PerformNow()
{
    if (FETCH_IMAGE_FRAME *frame = FETCH_IMAGE_FRAME::current(); frame != nullptr)
        frame->PerformOnCurrentEditor(m_pOp);
}

void CFetchImageDialog::OnEditSource()
{
    LENS_TRANSFORM_EFFECT_OP *op = FetchOp();
    FETCH_IMAGE_FRAME *frame = FETCH_IMAGE_FRAME::current();
    if (op == nullptr || frame == nullptr || m_altSource == 0)
        return;
    // The backup the operation comes back to when the editing is cancelled.
    if (m_backupOp != nullptr) {
        // A backup from an earlier round is overwritten, so cancelling returns to the state at
        // this latest Edit Source and not to the first one.
        op->_copyTo(m_backupOp);
    } else {
        OP_RASTER_MGR *mgr = nullptr;
        if (m_pPicture != nullptr)
            m_pPicture->viewOpRasterMgr(&mgr);
        op->duplicate(mgr, &m_backupOp);
        if (auto *copy = dynamic_cast<GRAPHIST_GI_OP *>(m_backupOp); copy != nullptr)
            copy->setOpRasterMgr(mgr);
    }
    // A failed backup leaves here, while the dialog is still open and nothing has been handed to
    // the frame.
    AfxCheckLibraryError();
    m_editingSource = TRUE;
    op->viewSrcShape(FALSE);
    clearError();
    // The base version is called directly because this class's OnCancel would undo the settings
    // and run Finish. It merely ends the modal loop, so the object lives on and the code below
    // still runs.
    CDialog::OnCancel();
    // Performed before the dialog is registered as pending, so a notice about the operation during
    // the run cannot make the frame delete this dialog.
    if (m_bEditing && m_bModified)
        PerformNow();
    frame->SetEditSourceContext(m_pPicture, op, m_backupOp);
    frame->SetPendingDialog(this);
    frame->BeginEditSource(op, m_sourcePicture, m_altSource);
    if (SRC_PICTURE_ARRAY *sources = Sources(); sources != nullptr)
        attachLenses(sources, m_altSource - 1, op->viewSrcShape(TRUE));
    clearError();
}

void CFetchImageDialog::ResumeAfterEditSource(int nOutcome)
{
    LENS_TRANSFORM_EFFECT_OP *op = FetchOp();
    auto *backup = dynamic_cast<LENS_TRANSFORM_EFFECT_OP *>(m_backupOp);
    if (nOutcome != FETCH_EDIT_SOURCE_CANCELLED) {
        // The accepted editing changed the operation outside the dialog, so it is marked as
        // modified; otherwise OK would take the unmodified path and close without performing.
        m_bSettingsApplied = TRUE;
        m_bModified = TRUE;
        return;
    }
    if (op == nullptr || backup == nullptr)
        return;
    // The source moved when its side of the matrix changed (what
    // performing reads) or its placed shape differs.
    float kept[9];
    backup->viewSrcMatrix(kept);
    const bool moved = !fetchMatrixIs(op, kept) ||
                       fetchShapesDiffer(op->viewSrcShape(TRUE), backup->viewSrcShape(TRUE));
    if (moved) {
        // The copy now runs from the backup to the operation. The cached shape belongs to the
        // abandoned placement and is dropped before the operation is performed again to bring the
        // picture back.
        backup->_copyTo(op);
        op->_freeSrcShapeCache();
        clearError();
        PerformNow();
    }
    clearError();
}

void CFetchImageDialog::OnOK()
{
    LENS_TRANSFORM_EFFECT_OP *op = FetchOp();
    if (op == nullptr)
        return;
    int32_t value = m_altSource;
    // A nonzero result keeps the dialog open. The number is checked just for the alternative
    // source, as the field is disabled and may hold 0 for the others.
    if (m_fetchSource == FETCH_SOURCE_ALTERNATIVE && m_numberEdit.CheckValue(1, 10, value, TRUE, nullptr))
        return;
    // An existing operation that was not touched is closed without being performed again.
    if (m_bEditing && !m_bModified) {
        CDialog::OnOK();
        if (m_bEnded)
            Finish();
        return;
    }
    op->setSrcPicture(int16_t(m_altSource));
    SRC_PICTURE_ARRAY *sources = Sources();
    if (m_altSource != 0 && sources != nullptr)
        m_sourcePicture = sources->acquireSrcPicture(m_altSource, TRUE);
    else
        op->setReadCurrent(m_fetchSource == FETCH_SOURCE_ORIGINAL ? TRUE : FALSE);
    clearError();
    // A new operation's cached shape is dropped so that the shape requested below is built for the
    // lens set as its reference.
    if (!m_bExistingOp)
        op->_freeSrcShapeCache();
    // A source picture of its own: the operation takes its place from the
    // first selected lens.
    SELECTION *selection = nullptr;
    if (m_sourcePicture != nullptr && m_pPicture != nullptr)
        m_pPicture->viewSelection(&selection);
    if (selection != nullptr && selection->viewMode() == SELECTION_LENS) {
        if (LENS *first = selection->viewFirstLens(); first != nullptr) {
            op->setRef1(first);
            op->viewSrcShape(FALSE);
        }
    }
    clearError();
    CRasterizeDialogBase::OnOK();
    // Finish waits for the dialog to have really ended; if the base class kept it open, the
    // preview and the frame's state are still needed.
    if (m_bEnded)
        Finish();
}

void CFetchImageDialog::OnCancel()
{
    // What a preview or Reset Source put into an existing lens's operation
    // goes back whole; otherwise only the source can have changed.
    if (RestoreLiveCopy()) {
        if (LENS_TRANSFORM_EFFECT_OP *op = FetchOp(); op != nullptr)
            op->_freeSrcShapeCache();
        clearError();
    } else if (LENS_TRANSFORM_EFFECT_OP *op = FetchOp(); op != nullptr) {
        op->setSrcPicture(int16_t(m_initialAltSource));
        op->setReadCurrent(m_initialFetchSource == FETCH_SOURCE_ORIGINAL ? TRUE : FALSE);
        clearError();
    }
    CDialog::OnCancel();
    Finish();
}

void CFetchImageDialog::Finish()
{
    if (m_previewPlaceholder != nullptr) {
        // The preview forgets the placeholder before it goes.
        if (m_preview.IsWindow())
            m_preview.Clear(COLORREF(-1));
        fetchRelease(m_previewPlaceholder);
    }
    if (FETCH_IMAGE_FRAME *frame = FETCH_IMAGE_FRAME::current(); frame != nullptr) {
        // Another dialog may be the pending one, so only this dialog's own entry is cleared.
        if (frame->GetPendingDialog() == this)
            frame->SetPendingDialog(nullptr);
        frame->SetEditSourceContext(nullptr, nullptr, nullptr);
    }
}

// ---- Opening

INT_PTR RunFetchImageCommand(CWnd *pParent)
{
    // A second dialog is refused during a source editing because its Finish would clear the
    // frame's context, which the parked dialog still needs.
    if (FETCH_IMAGE_FRAME *frame = FETCH_IMAGE_FRAME::current(); frame != nullptr && frame->IsEditingSource())
        return IDCANCEL;
    // A local object is enough here: with bEditing FALSE the Edit Source button stays disabled, so
    // the dialog is not parked beyond this call.
    CFetchImageDialog dialog(nullptr, FALSE, pParent);
    return dialog.DoModal();
}

INT_PTR EditFetchImageOperation(LENS_TRANSFORM_EFFECT_OP *op, CWnd *pParent)
{
    FETCH_IMAGE_FRAME *frame = FETCH_IMAGE_FRAME::current();
    CFetchImageDialog *dialog = frame != nullptr ? frame->GetPendingDialog() : nullptr;
    if (dialog != nullptr) {
        // The frame forgets the dialog and ends its source editing.
        frame->SetPendingDialog(nullptr);
        frame->SetEditSourceContext(nullptr, nullptr, nullptr);
        // The frame has already let go of the dialog, so performing the restored operation here
        // cannot make it abandon the dialog in use. When a dialog was pending, the op argument is
        // ignored and the dialog keeps its own operation.
        dialog->ResumeAfterEditSource(dialog->m_editSourceResult);
    } else {
        if (op == nullptr)
            return IDCANCEL;
        dialog = new CFetchImageDialog(op, TRUE, pParent);
    }
    const INT_PTR result = dialog->DoModal();
    // If Edit Source ended the loop, the frame now holds the dialog and it must survive. It is
    // deleted by a later call here or when the frame abandons it.
    if (!dialog->IsEditingSource())
        delete dialog;
    return result;
}
