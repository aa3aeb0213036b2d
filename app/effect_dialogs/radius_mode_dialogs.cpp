/*
 * Drives four effect dialogs that edit an operation directly. Constructors read the operation's
 * settings into members and OnInitDialog shows them. In the three dialogs with number edits, a
 * change handler reads its control, writes the operation and calls MarkChanged if SetterSucceeded
 * allows it; their m_ready stays FALSE until setup is done, so changes raised while edits are
 * filled do not reach the operation. Erase works differently: its buttons only record a mode, and
 * Apply or OK writes it through ParametersChanged. In the number dialogs a text refused on OK
 * keeps the dialog open.
 */
#include "app/effect_dialogs/radius_mode_dialogs.h"

#include "app/docview/docview_host.h"
#include "app/effect_dialogs/effect_dialog_host.h"
#include "editor/session.h"
#include "effects/gaussian_blur.h"
#include "effects/stylise_diffuse.h"
#include "effects/stylise_pointillise.h"
#include "foundation/error_slots.h"
#include "paint/erase_op.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"
#include "pixels/color.h"

#include <cmath>

IMPLEMENT_DYNAMIC(CGaussianBlurDialog, CEffectDialogBase)
IMPLEMENT_DYNAMIC(CDiffuseDialog, CEffectDialogBase)
IMPLEMENT_DYNAMIC(CPointillizeDialog, CEffectDialogBase)
IMPLEMENT_DYNAMIC(CEraseDialog, CEffectDialogBase)

BEGIN_MESSAGE_MAP(CGaussianBlurDialog, CEffectDialogBase)
    ON_EN_CHANGE(IDC_RADIUS_EDIT, OnChangeRadius)
    ON_NOTIFY(UDN_DELTAPOS, IDC_RADIUS_SPIN, OnSpinStep)
    ON_NOTIFY(WM_LBUTTONDOWN, IDC_RADIUS_SPIN, OnHoldDown)
    ON_NOTIFY(WM_LBUTTONUP, IDC_RADIUS_SPIN, OnHoldUp)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CDiffuseDialog, CEffectDialogBase)
    ON_CONTROL_RANGE(BN_CLICKED, IDC_DIFFUSE_NORMAL, IDC_DIFFUSE_DARKER, OnMode)
    ON_EN_CHANGE(IDC_DIFFUSE_DISTANCE, OnChangeDistance)
    ON_EN_CHANGE(IDC_DIFFUSE_SIZE, OnChangeSize)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CPointillizeDialog, CEffectDialogBase)
    ON_EN_CHANGE(IDC_POINT_DENSITY, OnChangeDensity)
    ON_EN_CHANGE(IDC_POINT_VARIANCE, OnChangeVariance)
    ON_EN_CHANGE(IDC_POINT_SIZE, OnChangePointSize)
    ON_BN_CLICKED(IDC_POINT_OVERLAP, OnOverlap)
    ON_STN_CLICKED(IDC_POINT_BACKGROUND, OnPickBackground)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CEraseDialog, CEffectDialogBase)
    ON_BN_CLICKED(IDC_EFFECT_APPLY, OnApplyErase)
    ON_CONTROL_RANGE(BN_CLICKED, IDC_ERASE_ORIGINAL_BUTTON, IDC_ERASE_INSIDE_BUTTON, OnModeButton)
END_MESSAGE_MAP()

namespace {

// The edit, the reads, the spin step and the check on OK share these bounds. The spin control
// counts tenths, so its range of 1 to 2500 is the same interval and has to change with them.
constexpr float MIN_RADIUS = 0.1f;
constexpr float MAX_RADIUS = 250.0f;

} // namespace

// ---- Gaussian Blur

CGaussianBlurDialog::CGaussianBlurDialog(GAUSSIAN_BLUR_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host)
    : CEffectDialogBase(op, IDD_GAUSSIAN_BLUR, pParent, IDC_EFFECT_BEFORE, IDC_EFFECT_AFTER, bApplyAllowed, host,
                        nullptr),
      m_blurOp(op)
{
    // Only receives the attribute that this dialog does not use.
    GEOM_INTERP *interp = nullptr;
    op->viewAttributes(&interp, &m_radius);
}

void CGaussianBlurDialog::DoDataExchange(CDataExchange *pDX)
{
    CEffectDialogBase::DoDataExchange(pDX);
    // Only the way to the screen is handled here; typed text comes back through OnChangeRadius.
    if (!pDX->m_bSaveAndValidate)
        ShowRadius();
}

// The radius with one decimal, as the edit takes it.
void CGaussianBlurDialog::ShowRadius()
{
    if (m_radiusEdit.IsWindow())
        m_radiusEdit.SetValue(m_radius, "%.1f", FALSE);
}

BOOL CGaussianBlurDialog::OnInitDialog()
{
    // Subclassed before the base initialises: ShowRadius skips an edit without a window, so the
    // exchange that first fills the dialog would otherwise leave the text unset.
    if (!m_radiusEdit.SubclassItem(IDC_RADIUS_EDIT, this, MIN_RADIUS, MAX_RADIUS, FALSE, 1))
        return FALSE;
    if (!CEffectDialogBase::OnInitDialog())
        return FALSE;
    // Tenths of a pixel; no buddy: the steps are handled here.
    if (m_spin.SubclassDlgItem(IDC_RADIUS_SPIN, this)) {
        m_spin.m_nNotifyID = IDC_RADIUS_SPIN;
        m_spin.SetRange32(1, 2500);
        // A radius of 2.5 becomes position 25.
        m_spin.SetPos(int(std::trunc(m_radius * 10.0f)));
    }
    m_ready = TRUE;
    return TRUE;
}

// The operation gets the radius on each change, but while the spin button is held the preview
// update is left out; OnHoldUp makes up for it with one call.
void CGaussianBlurDialog::OnChangeRadius()
{
    if (!m_ready)
        return;
    ReadFloatEdit(m_radiusEdit, MIN_RADIUS, MAX_RADIUS, m_radius, nullptr);
    m_blurOp->setRadius(m_radius);
    if (SetterSucceeded() && !m_spinning)
        MarkChanged(TRUE);
}

void CGaussianBlurDialog::OnSpinStep(NMHDR *header, LRESULT *result)
{
    const auto *step = reinterpret_cast<NMUPDOWN *>(header);
    ReadFloatEdit(m_radiusEdit, MIN_RADIUS, MAX_RADIUS, m_radius, nullptr);
    float radius = m_radius + float(step->iDelta) * 0.1f;
    // The negated test also sends a NaN to the minimum.
    radius = !(radius >= MIN_RADIUS) ? MIN_RADIUS : radius > MAX_RADIUS ? MAX_RADIUS : radius;
    m_radius = radius;
    m_spin.SetPos(int(std::trunc(m_radius * 10.0f)));
    // Arrives as an edit change.
    ShowRadius();
    m_blurOp->setRadius(m_radius);
    SetterSucceeded();
    *result = 0;
}

void CGaussianBlurDialog::OnHoldDown(NMHDR *, LRESULT *result)
{
    m_spinning = TRUE;
    *result = 0;
}

void CGaussianBlurDialog::OnHoldUp(NMHDR *, LRESULT *result)
{
    // Cleared before the call, as OnChangeRadius skips MarkChanged while the flag is set.
    m_spinning = FALSE;
    OnChangeRadius();
    *result = 0;
}

void CGaussianBlurDialog::OnOK()
{
    float radius = m_radius;
    // A nonzero CheckRange means the text was refused: the dialog stays open and m_radius takes
    // the value left in radius.
    if (m_radiusEdit.IsWindow() && m_radiusEdit.CheckRange(MIN_RADIUS, MAX_RADIUS, &radius, 1, TRUE)) {
        m_radius = radius;
        return;
    }
    CEffectDialogBase::OnOK();
}

// ---- Diffuse

CDiffuseDialog::CDiffuseDialog(DIFFUSE_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host)
    : CEffectDialogBase(op, IDD_DIFFUSE, pParent, IDC_EFFECT_BEFORE, IDC_EFFECT_AFTER, bApplyAllowed, host, nullptr),
      m_diffuseOp(op)
{
    GEOM_INTERP *interp = nullptr;
    int32_t mode = 0, window = 0, size = 0;
    op->viewAttributes(&interp, &mode, &window, &size);
    // A stored size of 0 reads as 1, never as a divisor of 0.
    m_size = size < 1 ? 1 : size > 5 ? 5 : size;
    // Undoes StoreWindow's product: a window of 15 with size 3 gives 5 blocks, and (5 - 1) >> 1 is
    // distance 2. The division uses the stored size, not the one clamped to 5, so a window of 35
    // with size 7 also gives 2. A window of 0 gives -1, which becomes 0.
    const int distance = (window / (size < 1 ? 1 : size) - 1) >> 1;
    m_distance = distance < 0 ? 0 : distance > 10 ? 10 : distance;
    // The operation keeps -1 for what the third radio button shows as 2; OnMode converts back.
    m_mode = mode == -1 ? 2 : mode == 1 ? 1 : 0;
}

void CDiffuseDialog::DoDataExchange(CDataExchange *pDX)
{
    CEffectDialogBase::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_DIFFUSE_DISTANCE, m_distance);
    DDX_Text(pDX, IDC_DIFFUSE_SIZE, m_size);
}

BOOL CDiffuseDialog::OnInitDialog()
{
    // DDX_Text works by item ID, so here the base may fill the edits before they are subclassed,
    // unlike in Gaussian Blur.
    if (!CEffectDialogBase::OnInitDialog())
        return FALSE;
    if (!m_distanceEdit.SubclassItem(IDC_DIFFUSE_DISTANCE, this, 0, 10, FALSE, FALSE) ||
        !m_sizeEdit.SubclassItem(IDC_DIFFUSE_SIZE, this, 1, 5, FALSE, FALSE))
        return FALSE;
    TieSpin(m_distanceSpin, IDC_DIFFUSE_DISTANCE_SPIN, m_distanceEdit, 0, 10, m_distance);
    TieSpin(m_sizeSpin, IDC_DIFFUSE_SIZE_SPIN, m_sizeEdit, 1, 5, m_size);
    // The radio buttons have consecutive IDs, so m_mode is the offset: 2 checks 1011.
    CheckRadioButton(IDC_DIFFUSE_NORMAL, IDC_DIFFUSE_DARKER, int(IDC_DIFFUSE_NORMAL) + m_mode);
    m_ready = TRUE;
    return TRUE;
}

void CDiffuseDialog::OnMode(UINT nID)
{
    m_mode = int(nID - IDC_DIFFUSE_NORMAL);
    m_diffuseOp->setMode(m_mode == 2 ? -1 : m_mode);
    if (SetterSucceeded())
        MarkChanged(TRUE);
}

// The value is written only on success, so a stopped read leaves the last good number in the
// dialog.
bool CDiffuseDialog::ReadClamped(CIntEdit &edit, int nMin, int nMax, int &value)
{
    if (!m_ready || !edit.IsWindow())
        return false;
    const int old = value;
    int read = value;
    if (edit.GetClampedValue(nMin, nMax, read, TRUE, nullptr))
        return false;
    // With the distance at 10, a text that again reads as 10 ends here and nothing is stored; an
    // unchanged 5 still goes through.
    if (read == old && (read == nMin || read == nMax))
        return false;
    value = read;
    return true;
}

// The window always spans (2 x distance + 1) blocks of the size.
void CDiffuseDialog::StoreWindow()
{
    // Distance 2 with size 3 gives (4 + 1) x 3 = 15.
    m_diffuseOp->setWindowSize((2 * m_distance + 1) * m_size);
    if (SetterSucceeded())
        MarkChanged(TRUE);
}

void CDiffuseDialog::OnChangeDistance()
{
    if (ReadClamped(m_distanceEdit, 0, 10, m_distance))
        StoreWindow();
}

// A new size keeps the distance: the window is recomputed with it.
void CDiffuseDialog::OnChangeSize()
{
    if (!ReadClamped(m_sizeEdit, 1, 5, m_size))
        return;
    // The block size goes first and the window follows only if it was accepted. Going from size 3
    // to 4 at distance 2 makes the window 20. MarkChanged is left to StoreWindow, so it runs once.
    m_diffuseOp->setBlockSize(m_size);
    if (SetterSucceeded())
        StoreWindow();
}

void CDiffuseDialog::OnOK()
{
    m_okRefused = FALSE;
    // A nonzero CheckValue means refused. The size is not checked when the distance has already
    // failed, and m_okRefused records that OK did not go through.
    if ((m_distanceEdit.IsWindow() && m_distanceEdit.CheckValue(0, 10, m_distance, TRUE, nullptr)) ||
        (m_sizeEdit.IsWindow() && m_sizeEdit.CheckValue(1, 5, m_size, TRUE, nullptr))) {
        m_okRefused = TRUE;
        return;
    }
    CEffectDialogBase::OnOK();
}

// ---- Pointillize

CPointillizeDialog::CPointillizeDialog(POINTILLIZE_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host)
    : CEffectDialogBase(op, IDD_POINTILLIZE, pParent, IDC_EFFECT_BEFORE, IDC_EFFECT_AFTER, bApplyAllowed, host,
                        nullptr),
      m_pointOp(op)
{
    int32_t size = 0, density = 0;
    float variance = 0.0f;
    COLOR *color = nullptr;
    Boolean overlap = FALSE;
    GEOM_INTERP *interp = nullptr;
    op->viewAttributes(&size, &density, &variance, &color, &overlap, &interp);
    m_pointSize = size;
    m_density = density;
    // The operation holds a float and the edit a whole number: 12.9 reads as 12, and a negative
    // value or a NaN as 0.
    m_variance = !(variance >= 0.0f) ? 0 : variance > 255.0f ? 255 : int(variance);
    m_overlap = overlap ? 1 : 0;
    m_pointBackground = colorRefOf(color);
    // A new operation takes the session's background colour at once.
    if (!IsRecorded()) {
        // Without a session or a background colour the operation keeps its own colour, which
        // m_pointBackground already holds.
        COLOR *background = nullptr;
        if (SESSION *session = SESSION::current(); session != nullptr)
            session->viewBackgroundColor(&background);
        if (background != nullptr) {
            op->setBackgroundColor(background);
            m_pointBackground = colorRefOf(background);
        }
        SetterSucceeded();
    }
}

void CPointillizeDialog::DoDataExchange(CDataExchange *pDX)
{
    // The numbers and the check mark move both ways without range checks here; the limits are
    // applied by the change handlers and OnOK.
    CEffectDialogBase::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_POINT_DENSITY, m_density);
    DDX_Text(pDX, IDC_POINT_VARIANCE, m_variance);
    DDX_Text(pDX, IDC_POINT_SIZE, m_pointSize);
    DDX_Check(pDX, IDC_POINT_OVERLAP, m_overlap);
}

BOOL CPointillizeDialog::OnInitDialog()
{
    if (!CEffectDialogBase::OnInitDialog())
        return FALSE;
    if (!m_densityEdit.SubclassItem(IDC_POINT_DENSITY, this, 1, 1000, FALSE, FALSE) ||
        !m_varianceEdit.SubclassItem(IDC_POINT_VARIANCE, this, 0, 128, FALSE, FALSE) ||
        !m_pointSizeEdit.SubclassItem(IDC_POINT_SIZE, this, 2, 64, FALSE, FALSE))
        return FALSE;
    TieSpin(m_densitySpin, IDC_POINT_DENSITY_SPIN, m_densityEdit, 1, 1000, m_density);
    TieSpin(m_varianceSpin, IDC_POINT_VARIANCE_SPIN, m_varianceEdit, 0, 128, m_variance);
    TieSpin(m_pointSizeSpin, IDC_POINT_SIZE_SPIN, m_pointSizeEdit, 2, 64, m_pointSize);
    // Unlike the edits, a swatch that cannot be attached does not stop the dialog.
    if (m_pointSwatch.SubclassItem(this, IDC_POINT_BACKGROUND))
        m_pointSwatch.SetColor(m_pointBackground);
    m_ready = TRUE;
    return TRUE;
}

// Common ending of the handlers that set a value: after a failed setter MarkChanged is skipped, so
// the preview is not updated for it.
bool CPointillizeDialog::Settled()
{
    if (!SetterSucceeded())
        return false;
    MarkChanged(TRUE);
    return true;
}

void CPointillizeDialog::OnChangeDensity()
{
    if (!m_ready)
        return;
    ReadIntEdit(m_densityEdit, 1, 1000, m_density, nullptr);
    m_pointOp->setDensity(m_density);
    Settled();
}

void CPointillizeDialog::OnChangeVariance()
{
    if (!m_ready)
        return;
    ReadIntEdit(m_varianceEdit, 0, 128, m_variance, nullptr);
    m_pointOp->setColorVariance(float(m_variance));
    Settled();
}

void CPointillizeDialog::OnChangePointSize()
{
    if (!m_ready)
        return;
    ReadIntEdit(m_pointSizeEdit, 2, 64, m_pointSize, nullptr);
    m_pointOp->setPointSize(m_pointSize);
    Settled();
}

void CPointillizeDialog::OnOverlap()
{
    // The button's state is the source; m_overlap follows it, so a later exchange carries the same
    // value.
    m_overlap = IsDlgButtonChecked(IDC_POINT_OVERLAP) ? 1 : 0;
    m_pointOp->setPointOverlap(m_overlap != 0 ? TRUE : FALSE);
    Settled();
}

void CPointillizeDialog::OnPickBackground()
{
    uint32_t picked = 0;
    // A false result leaves the swatch, the member and the operation as they were.
    if (!effectDialogHost().pickColor(this, uint32_t(m_pointBackground), &picked))
        return;
    m_pointBackground = COLORREF(picked);
    m_pointSwatch.SetColor(m_pointBackground);
    // The setter takes a colour object, so the picked COLORREF is first put into a local
    // RGB_COLOR.
    RGB_COLOR color(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    setColorFromRef(&color, m_pointBackground);
    m_pointOp->setBackgroundColor(&color);
    Settled();
}

void CPointillizeDialog::OnOK()
{
    // The checks run in order and stop at the first refused edit, before the base class's OnOK is
    // reached.
    if ((m_densityEdit.IsWindow() && m_densityEdit.CheckValue(1, 1000, m_density, TRUE, nullptr)) ||
        (m_varianceEdit.IsWindow() && m_varianceEdit.CheckValue(0, 128, m_variance, TRUE, nullptr)) ||
        (m_pointSizeEdit.IsWindow() && m_pointSizeEdit.CheckValue(2, 64, m_pointSize, TRUE, nullptr)))
        return;
    CEffectDialogBase::OnOK();
}

// ---- Erase

CEraseDialog::CEraseDialog(ERASE_OP *op, CWnd *pParent, BOOL bApplyAllowed)
    : CEffectDialogBase(op, IDD_ERASE, pParent, 0, 0, bApplyAllowed, nullptr, nullptr), m_eraseOp(op)
{
    SELECTION *selection = nullptr;
    if (m_picture != nullptr)
        m_picture->viewSelection(&selection);
    if (errorPending())
        showPendingDocviewError();
    // Without a picture the selection stays null, which counts as no lens selected.
    m_lensesSelected = selection != nullptr && selection->viewMode() == SELECTION_LENS ? TRUE : FALSE;
    // An operation that asks for the lens still opens in original mode when no lens is selected.
    m_mode = op->viewLensFlag() && m_lensesSelected ? 1 : 0;
}

// Builds the base at most once until it is released: isEraseBaseBuilt makes repeated calls do
// nothing, so callers need not check. OnOK releases it.
void CEraseDialog::PrepareInsideLens()
{
    if (m_picture == nullptr || m_picture->isEraseBaseBuilt())
        return;
    m_picture->buildBaseBeneathLens();
    if (errorPending())
        showPendingDocviewError();
}

BOOL CEraseDialog::OnInitDialog()
{
    if (!CEffectDialogBase::OnInitDialog())
        return FALSE;
    if (!m_lensesSelected) {
        // Both controls that choose the inside mode are disabled, so a click cannot set m_mode to
        // 1 without a lens.
        for (int id : {IDC_ERASE_INSIDE, IDC_ERASE_INSIDE_BUTTON})
            if (CWnd *item = GetDlgItem(id); item != nullptr)
                item->EnableWindow(FALSE);
    }
    CheckRadioButton(IDC_ERASE_ORIGINAL, IDC_ERASE_INSIDE, m_mode == 1 ? IDC_ERASE_INSIDE : IDC_ERASE_ORIGINAL);
    if (m_mode == 1)
        PrepareInsideLens();
    return TRUE;
}

// Records the choice and moves the check mark, also when one of the two other buttons was clicked.
// The operation is not written until ParametersChanged.
void CEraseDialog::SetMode(int mode)
{
    m_mode = mode;
    CheckRadioButton(IDC_ERASE_ORIGINAL, IDC_ERASE_INSIDE, mode == 1 ? IDC_ERASE_INSIDE : IDC_ERASE_ORIGINAL);
    m_modeChanged = TRUE;
}

void CEraseDialog::OnModeButton(UINT nID)
{
    const int mode = nID == IDC_ERASE_INSIDE || nID == IDC_ERASE_INSIDE_BUTTON ? 1 : 0;
    SetMode(mode);
    // The button builds the base at once; the radio button leaves that to ParametersChanged.
    if (nID == IDC_ERASE_INSIDE_BUTTON)
        PrepareInsideLens();
}

void CEraseDialog::ParametersChanged()
{
    // Inside mode is stored only when there is a picture; original mode is stored in either case.
    if (m_picture != nullptr || m_mode == 0) {
        m_eraseOp->setLensFlag(m_mode == 1 ? TRUE : FALSE);
        if (m_mode == 1)
            PrepareInsideLens();
    }
    m_eraseOp->setBackgroundFlag(FALSE);
    m_eraseOp->syncSourceLevel();
    MarkChanged(FALSE);
}

void CEraseDialog::OnApplyErase()
{
    if (m_modeChanged) {
        ParametersChanged();
        // Cleared so that OK after Apply does not store the same mode again.
        m_modeChanged = FALSE;
    }
    OnApply();
}

void CEraseDialog::OnOK()
{
    if (m_modeChanged) {
        ParametersChanged();
        m_modeChanged = FALSE;
    }
    CEffectDialogBase::OnOK();
    // Released only after the base class's OnOK has run, so the base is still there while that
    // works with the operation.
    if (m_picture != nullptr && m_picture->isEraseBaseBuilt()) {
        m_picture->releaseBaseBeneathLens();
        if (errorPending())
            showPendingDocviewError();
    }
}
