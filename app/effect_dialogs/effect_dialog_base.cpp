// The effect dialog's states: fresh (modified when opened from a view,
// clean when opened by the lens editor over the main frame), modified,
// applied.  A new operation is performed on the picture at most once at a
// time: a second Apply takes back the first; Cancel takes back what stands.
// Either is taken back for good, leaving no Redo of it.  A recorded
// operation is re-performed in place instead of taken back.
#include "app/effect_dialogs/effect_dialog_base.h"

#include "app/controls/angle_dial.h"
#include "app/docview/docview_host.h"
#include "app/effect_dialogs/effect_dialog_host.h"
#include "editor/session.h"
#include "effects/effect_op.h"
#include "effects/stroke_effect_op.h"
#include "geometry/brushes/brush.h"
#include "geometry/brushes/ellipse_brush.h"
#include "paint/brush_box.h"
#include "foundation/error_slots.h"
#include "paint/graphist_gi_op.h"
#include "picture/op_bases/bred_op.h"
#include "picture/picture/picture.h"
#include "pixels/color.h"

#include <cmath>

IMPLEMENT_DYNAMIC(CEffectDialogBase, CDialog)

BEGIN_MESSAGE_MAP(CEffectDialogBase, CDialog)
    ON_BN_CLICKED(IDC_EFFECT_APPLY, OnApply)
    ON_EN_CHANGE(IDC_EFFECT_OPACITY_EDIT, OnChangeOpacity)
    ON_BN_CLICKED(IDC_EFFECT_BRUSH_OPTIONS, OnBrushOptions)
    ON_STN_CLICKED(IDC_EFFECT_BACKGROUND, OnBackgroundColor)
END_MESSAGE_MAP()

namespace {

GRAPHIST_GI_OP *paintingOf(BRED_OP *op) { return dynamic_cast<GRAPHIST_GI_OP *>(op); }

// The effect an operation shows in the previews; null for one that is no
// effect operation.
EFFECT *previewEffectOf(BRED_OP *op)
{
    auto *effectOp = dynamic_cast<EFFECT_OP *>(op);
    return effectOp != nullptr && effectOp->isEffect() ? effectOp->viewEffect() : nullptr;
}

COLORREF sessionBackground()
{
    COLOR *color = nullptr;
    if (SESSION *session = SESSION::current(); session != nullptr)
        session->viewBackgroundColor(&color);
    return colorRefOf(color);
}

void setSessionBackground(COLORREF rgb)
{
    SESSION *session = SESSION::current();
    if (session == nullptr)
        return;
    RGB_COLOR color(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    setColorFromRef(&color, rgb);
    session->setBackgroundColor(&color);
}

// Skipped: the operation or the graphic that holds it carries the skip mark.
bool isSkipped(BRED_OP *op)
{
    if (op == nullptr)
        return false;
    if (op->isReplayed())
        return true;
    INT_OBJECT *holder = op->viewRef1();
    return holder != nullptr && holder->isReplayed();
}

} // namespace

CEffectDialogBase::CEffectDialogBase(BRED_OP *op, UINT nIDTemplate, CWnd *pParent, UINT nBeforeId, UINT nAfterId,
                                     BOOL bApplyAllowed, BRED_OP *host, const char *caption)
    : CDialog(nIDTemplate, pParent)
{
    m_op = host != nullptr ? host : op;
    m_effectOp = host != nullptr ? op : nullptr;
    m_beforeId = nBeforeId;
    m_afterId = nAfterId;
    m_applyAllowed = bApplyAllowed;
    if (caption != nullptr) {
        m_caption = caption;
        m_hasCaption = true;
    }
    EFFECT_DIALOG_HOST &session = effectDialogHost();
    m_picture = session.currentPicture();
    if (GRAPHIST_GI_OP *painting = paintingOf(m_op); painting != nullptr) {
        float opacity = 1.0f;
        painting->viewOpacity(&opacity);
        // The nearest whole percent; a NaN or a wild stored value reads as
        // the nearest end of the range.
        const float percent = (opacity + 0.005f) * 100.0f;
        m_opacity = !(percent >= 0.0f) ? 0 : percent >= 100.0f ? 100 : int(percent);
    }
    if (GRAPHIST_GI_OP *painting = paintingOf(m_op); painting != nullptr)
        painting->viewUserBrush(&m_savedBrush[0], &m_savedBrush[1], &m_savedBrush[2]);
    if (m_op != nullptr) {
        OP_RASTER_MGR *mgr = nullptr;
        m_op->duplicate(nullptr, &m_savedOp, nullptr);
        if (m_picture != nullptr && m_savedOp != nullptr) {
            m_picture->viewOpRasterMgr(&mgr);
            if (GRAPHIST_GI_OP *painting = paintingOf(m_savedOp); painting != nullptr)
                painting->setOpRasterMgr(mgr);
        }
        if (errorPending())
            showPendingDocviewError();
    }
    CWinApp *app = AfxGetApp();
    m_applied = FALSE;
    m_modified = app == nullptr || pParent != app->m_pMainWnd;
    if (IsRecorded()) {
        session.softCommit(m_picture);
        if (errorPending()) {
            showPendingDocviewError();
            m_constructionFailed = TRUE;
        }
    }
    m_editGuard = 1;
    m_okRefused = FALSE;
}

CEffectDialogBase::~CEffectDialogBase() { delete m_savedOp; }

// An operation the picture recorded carries the mark from then on; it has
// a file only once the picture has written it.
BOOL CEffectDialogBase::IsRecorded() const
{
    if (m_op == nullptr)
        return FALSE;
    if (m_op->viewFile() != nullptr)
        return TRUE;
    GRAPHIST_GI_OP *painting = paintingOf(m_op);
    return painting != nullptr && painting->isRecorded();
}

BOOL CEffectDialogBase::OnInitDialog()
{
    // The dialog writing its own values into its edits is no change of the
    // user's: a clean dialog stays clean.
    m_initializing = TRUE;
    const BOOL done = InitDialogItems();
    m_initializing = FALSE;
    return done;
}

BOOL CEffectDialogBase::InitDialogItems()
{
    CDialog::OnInitDialog();
    if (m_hasCaption)
        SetWindowText(m_caption.c_str());
    InitPreviews();
    if (CWnd *apply = GetDlgItem(IDC_EFFECT_APPLY); apply != nullptr) {
        const bool refused = !m_applyAllowed || m_constructionFailed ||
                             effectDialogHost().isSuspended(m_picture) || isSkipped(m_effectOp) || isSkipped(m_op);
        if (refused)
            apply->EnableWindow(FALSE);
    }
    if (GetDlgItem(IDC_EFFECT_OPACITY_SLIDER) != nullptr) {
        if (!m_opacityEdit.SubclassItem(IDC_EFFECT_OPACITY_EDIT, this, 0, 100, FALSE, FALSE))
            return FALSE;
        m_opacitySlider.CreateFromItem(IDC_EFFECT_OPACITY_SLIDER, this, 100, 0, m_opacity);
        m_opacitySlider.SetBuddyEdit(IDC_EFFECT_OPACITY_EDIT, m_opacity);
    }
    m_brushButton = GetDlgItem(IDC_EFFECT_BRUSH_OPTIONS);
    if (m_brushButton != nullptr)
        m_brushButton->ShowWindow(m_effectOp != nullptr ? SW_SHOW : SW_HIDE);
    if (GetDlgItem(IDC_EFFECT_BACKGROUND) != nullptr) {
        m_savedBackground = sessionBackground();
        if (!IsRecorded())
            m_backgroundColor = m_savedBackground;
        if (m_backgroundSwatch.SubclassItem(this, IDC_EFFECT_BACKGROUND))
            m_backgroundSwatch.SetColor(m_backgroundColor);
    }
    return TRUE;
}

void CEffectDialogBase::InitPreviews()
{
    if (m_beforeId == 0 || m_afterId == 0)
        return;
    BRED_OP *shown = previewEffectOf(m_op) != nullptr ? m_op : previewEffectOf(m_effectOp) != nullptr ? m_effectOp
                                                                                                      : nullptr;
    if (shown == nullptr)
        return;
    m_previewScale = m_preview.Create(m_picture, this, m_beforeId, m_afterId);
    m_preview.ShowEffect(previewEffectOf(shown));
}

void CEffectDialogBase::DoDataExchange(CDataExchange *pDX)
{
    CDialog::DoDataExchange(pDX);
    if (GetDlgItem(IDC_EFFECT_OPACITY_SLIDER) != nullptr) {
        DDX_Text(pDX, IDC_EFFECT_OPACITY_EDIT, m_opacity);
        DDV_MinMaxInt(pDX, m_opacity, 0, 100);
    }
}

void CEffectDialogBase::UpdatePreviews()
{
    if (!m_preview.HasStore())
        return;
    if (EFFECT *effect = previewEffectOf(m_op); effect != nullptr)
        m_preview.ShowEffect(effect);
    if (EFFECT *effect = previewEffectOf(m_effectOp); effect != nullptr)
        m_preview.ShowEffect(effect);
}

void CEffectDialogBase::GetBrushSettings(int *column, int *category, int *row, int *edgePercent)
{
    GEOM_INTERP *interp = nullptr;
    float opacity = 0.0f;
    BRED_OP *carried = nullptr;
    if (auto *host = dynamic_cast<STROKE_EFFECT_OP *>(m_op); host != nullptr)
        host->viewBrushAndEffect(&interp, &opacity, &carried);
    if (errorPending())
        showPendingDocviewError();
    uint8_t foundColumn = 0, foundCategory = 3, foundRow = 0;
    auto *ellipse = dynamic_cast<ELLIPSE_BRUSH *>(interp);
    if (ellipse == nullptr || !CBrushBox::instance().findBrush(ellipse, &foundColumn, &foundCategory, &foundRow))
        foundCategory = 3;
    *column = foundCategory == 3 ? 6 : foundColumn;
    *category = foundCategory;
    *row = foundRow;
    float edge = 0.0f;
    if (auto *brush = dynamic_cast<BRUSH *>(interp); brush != nullptr)
        brush->viewEdgeFactor(&edge);
    const float percent = edge * 100.0f;
    *edgePercent = !(percent >= 0.0f) ? 0 : percent > 1.0e6f ? 1000000 : int(percent);
}

// The brush chosen goes into the host, which carries it into the effect.
void CEffectDialogBase::OnBrushOptions()
{
    if (m_effectOp == nullptr)
        return;
    EFFECT_DIALOG_HOST::BRUSH_SETTINGS current, chosen;
    GetBrushSettings(&current.column, &current.category, &current.row, &current.percent);
    if (!effectDialogHost().runBrushOptions(this, current, &chosen))
        return;
    if (GRAPHIST_GI_OP *painting = paintingOf(m_op); painting != nullptr) {
        painting->setUserBrush(int16_t(chosen.column), int16_t(chosen.category), int16_t(chosen.row));
        // Only a recorded operation holds a brush of its own.
        if (!errorPending() && IsRecorded())
            painting->setBrush(int16_t(chosen.column), int16_t(chosen.category), int16_t(chosen.row));
        if (auto *brush = dynamic_cast<BRUSH *>(painting->viewInterp()); brush != nullptr && !errorPending())
            brush->setEdgeFactor(float(chosen.percent) * 0.01f);
    }
    if (errorPending())
        showPendingDocviewError();
    m_brushChosen = TRUE;
    m_modified = TRUE;
}

// The picker may change the session's background colour while it is open
// (the Colors palette does): the colour the session had when the dialog
// opened is put back, in the palettes too.
void CEffectDialogBase::OnBackgroundColor()
{
    EFFECT_DIALOG_HOST &session = effectDialogHost();
    uint32_t picked = 0;
    const Boolean chosen = session.pickColor(this, uint32_t(m_backgroundColor), &picked);
    setSessionBackground(m_savedBackground);
    session.showBackgroundColor(uint32_t(m_savedBackground));
    if (errorPending())
        showPendingDocviewError();
    if (!chosen)
        return;
    m_backgroundColor = COLORREF(picked);
    m_backgroundSwatch.SetColor(m_backgroundColor);
    m_modified = TRUE;
    ParametersChanged();
    MarkChanged(TRUE);
}

void CEffectDialogBase::MarkChanged(BOOL bRefresh)
{
    if (bRefresh)
        UpdatePreviews();
    m_modified = TRUE;
}

void CEffectDialogBase::SetOpOpacity()
{
    if (GetDlgItem(IDC_EFFECT_OPACITY_SLIDER) == nullptr)
        return;
    if (GRAPHIST_GI_OP *painting = paintingOf(m_op); painting != nullptr)
        painting->setOpacity(float(m_opacity) * 0.01f);
}

BOOL CEffectDialogBase::Apply(BOOL bCancelling)
{
    if (m_op == nullptr || m_constructionFailed)
        return FALSE;
    EFFECT_DIALOG_HOST &session = effectDialogHost();
    session.beginProgress(m_op->viewName());
    const BOOL done = IsRecorded() ? PerformRecorded(bCancelling) : PerformNew();
    session.closeProgress();
    if (!done) {
        m_modified = TRUE;
        showPendingDocviewError();
    }
    return done;
}

BOOL CEffectDialogBase::PerformNew()
{
    EFFECT_DIALOG_HOST &session = effectDialogHost();
    if (m_applied) {
        session.resetOpList();
        session.takeBack(m_picture);
        if (errorPending())
            return FALSE;
        // The earlier performance is gone: a failure below must leave
        // Cancel nothing of the user's to take back.
        m_applied = FALSE;
    }
    SetOpOpacity();
    session.performOp(m_op);
    if (errorPending())
        return FALSE;
    m_modified = FALSE;
    m_applied = TRUE;
    return TRUE;
}

BOOL CEffectDialogBase::PerformRecorded(BOOL bCancelling)
{
    // The operation is re-rendered in place, never recorded again.
    if (!bCancelling)
        SetOpOpacity();
    effectDialogHost().rerenderRecordedOp(m_picture, m_op);
    if (errorPending())
        return FALSE;
    m_applied = TRUE;
    m_modified = FALSE;
    return TRUE;
}

void CEffectDialogBase::OnApply()
{
    if (m_modified)
        Apply(FALSE);
}

void CEffectDialogBase::OnOK()
{
    m_okRefused = FALSE;
    if (m_opacityEdit.IsWindow()) {
        int value = m_opacity;
        if (m_opacityEdit.CheckRange(0, 100, &value, TRUE, &m_opacitySlider)) {
            m_okRefused = TRUE;
            return;
        }
    }
    CDialog::OnOK();
    if (m_modified && m_applyAllowed)
        Apply(FALSE);
    effectDialogHost().releaseTexture();
}

void CEffectDialogBase::RestoreSettings()
{
    auto *saved = dynamic_cast<EFFECT_OP *>(m_savedOp);
    auto *op = dynamic_cast<EFFECT_OP *>(m_op);
    if (saved != nullptr && op != nullptr) {
        saved->_copyEffectTo(op);
    } else if (GRAPHIST_GI_OP *painting = paintingOf(m_op), *savedPainting = paintingOf(m_savedOp);
               painting != nullptr && savedPainting != nullptr) {
        // A host keeps its effect; the dialog wrote only its opacity and
        // brush.
        float opacity = 1.0f;
        savedPainting->viewOpacity(&opacity);
        painting->setOpacity(opacity);
        // A duplicate does not carry the user's brush: the one the host had
        // when the dialog opened goes back.
        if (m_brushChosen)
            painting->setUserBrush(m_savedBrush[0], m_savedBrush[1], m_savedBrush[2]);
    }
    if (errorPending())
        showPendingDocviewError();
}

void CEffectDialogBase::OnCancel()
{
    if ((m_applied || m_modified) && m_savedOp != nullptr)
        RestoreSettings();
    if (m_applied) {
        if (IsRecorded()) {
            Apply(TRUE);
        } else {
            EFFECT_DIALOG_HOST &session = effectDialogHost();
            session.resetOpList();
            session.takeBack(m_picture);
            if (errorPending())
                showPendingDocviewError();
            m_applied = FALSE;
        }
    }
    CDialog::OnCancel();
    delete m_savedOp;
    m_savedOp = nullptr;
    effectDialogHost().releaseTexture();
}

void CEffectDialogBase::OnChangeOpacity()
{
    if (m_initializing)
        return;
    OnIntEditChanged(IDC_EFFECT_OPACITY_EDIT, m_opacity, 0, 100, m_editGuard, &m_opacitySlider);
    m_modified = TRUE;
}

void CEffectDialogBase::OnIntEditChanged(UINT nID, int &value, int nMin, int nMax, int &guard, CSliderBar *pSlider)
{
    if (guard == 0) {
        guard = 1;
        return;
    }
    auto *edit = dynamic_cast<CIntEdit *>(GetDlgItem(int(nID)));
    if (edit == nullptr || !edit->IsWindow())
        return;
    // A partial entry ("", "0", "-") in an edit that starts at 0 keeps the
    // range the edit has.
    if (nMin != 0 || !edit->IsZeroText(nullptr))
        edit->SetRange(nMin, nMax);
    value = edit->GetValue();
    if (pSlider != nullptr && pSlider->IsWindow()) {
        guard = 0;
        pSlider->SetPos(value);
        guard = 1;
    }
}

void CEffectDialogBase::TieSpin(CSpinButtonCtrl &spin, UINT nSpinId, CWnd &buddy, int nLow, int nHigh, int nPos)
{
    if (!spin.SubclassDlgItem(int(nSpinId), this))
        return;
    spin.SetRange32(nLow, nHigh);
    spin.SetBuddy(&buddy);
    spin.SetPos(nPos);
}

BOOL CEffectDialogBase::SetterSucceeded()
{
    if (!errorPending())
        return TRUE;
    showPendingDocviewError();
    return FALSE;
}

void CEffectDialogBase::ReadIntEdit(CIntEdit &edit, int nMin, int nMax, int &value, CSliderBar *pSlider)
{
    edit.SetRange(nMin, nMax);
    int read = edit.GetValue();
    read = read < nMin ? nMin : read > nMax ? nMax : read;
    value = read;
    if (pSlider != nullptr && pSlider->IsWindow())
        pSlider->SetPos(value);
}

void CEffectDialogBase::ReadAngleEdit(CIntEdit &edit, int &value, CAngleDial *pDial)
{
    ReadIntEdit(edit, -180, 180, value, nullptr);
    if (pDial != nullptr && pDial->IsWindow())
        pDial->SetAngle(float(value));
}

void CEffectDialogBase::ReadFloatEdit(CFloatEdit &edit, float fMin, float fMax, float &value, CSliderBar *pSlider)
{
    const float read = edit.GetValue();
    value = !(read >= fMin) ? fMin : read > fMax ? fMax : read;
    if (pSlider != nullptr && pSlider->IsWindow())
        pSlider->SetPos(int(std::trunc(value)));
}
