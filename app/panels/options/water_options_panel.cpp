/*
 * Carries the mixture, opacity, spacing and brush of one recorded stroke through a dialog and
 * back. OnInitDialog copies the values out of the operation and keeps a duplicate of the water
 * operation; the edit, slider and brush handlers then change the panel's own state. OnOK and
 * OnCancel both lead to ApplyToOperation, which writes the values back only after OK and compares
 * the result with the duplicate to decide on a new rendering.
 */
#include "app/panels/options/water_options_panel.h"

#include "effects/stroke_effect_op.h"
#include "effects/water_effect.h"
#include "foundation/error_slots.h"
#include "geometry/brushes/brush.h"

IMPLEMENT_DYNAMIC(CWaterOptionsPanel, CToolOptionsPanel)

BEGIN_MESSAGE_MAP(CWaterOptionsPanel, CToolOptionsPanel)
    ON_EN_CHANGE(1009, OnOpacityChange)
    ON_EN_CHANGE(1071, OnSpacingChange)
    ON_EN_CHANGE(CWaterOptionsPanel::IDC_MIXTURE, OnMixtureChange)
    ON_NOTIFY_RANGE(SLIDER_DRAG_NOTIFY, 1068, 1070, OnSliderDrag)
    ON_BN_CLICKED(CWaterOptionsPanel::IDC_BRUSH, OnBrush)
END_MESSAGE_MAP()

CWaterOptionsPanel::CWaterOptionsPanel(int nEdit, CWnd *pParent) : CToolOptionsPanel(IDD, pParent), m_nEdit(nEdit) {}

CWaterOptionsPanel::~CWaterOptionsPanel() = default;

BOOL CWaterOptionsPanel::ShowPanel(CWnd *pParent, const CRect *pPlacement)
{
    return CToolOptionsPanel::ShowPanel(pParent, pPlacement);
}

void CWaterOptionsPanel::DoDataExchange(CDataExchange *pDX)
{
    CToolOptionsPanel::DoDataExchange(pDX);
    DDX_Text(pDX, int(IDC_MIXTURE), m_mixture);
    DDX_Text(pDX, 1009, m_values.m_opacity);
    DDX_Text(pDX, 1071, m_values.m_spacing);
}

// A stroke is tested first and settles the answer: if it carries some other effect the result is
// null. A null operation also gives null, because dynamic_cast passes null through.
WATER_OP *CWaterOptionsPanel::WaterOf(BRED_OP *pOp)
{
    if (auto *stroke = dynamic_cast<STROKE_EFFECT_OP *>(pOp); stroke != nullptr)
        return dynamic_cast<WATER_OP *>(stroke->viewEffectOp());
    return dynamic_cast<WATER_OP *>(pOp);
}

BOOL CWaterOptionsPanel::OnInitDialog()
{
    // Setting text in an edit raises EN_CHANGE; while this flag is set OnMixtureChange ignores it,
    // so half-built controls are not read back into m_mixture.
    m_bFilling = TRUE;
    m_pSaved.reset();
    m_pOp = m_pEditOp;
    m_pWater = WaterOf(m_pOp);
    float mixture = 0.0f;
    if (m_pWater != nullptr) {
        m_pWater->viewMixture(&mixture);
        m_pSaved.reset(DuplicateForPanel(m_pWater));
    }
    m_mixture = PercentOf(mixture);
    m_values.ReadFrom(m_pOp);

    if (!CToolOptionsPanel::OnInitDialog())
        return FALSE;
    // One page, the roll-up button out of reach.
    LayOutOnePage(*this, nullptr, 1);
    m_brushPicture.Show(*this, BrushOf(m_pOp));

    // A missing edit ends the panel, but a missing slider does not: the mixture can still be
    // typed, which is why later uses of the slider ask IsWindow first.
    if (!m_mixtureEdit.SubclassItem(IDC_MIXTURE, this, 0, 100, FALSE, FALSE))
        return FailInitialisation();
    if (m_mixtureSlider.CreateFromItem(IDC_MIXTURE_SLIDER, this, 100, 0, m_mixture)) {
        m_mixtureSlider.SetBuddyEdit(IDC_MIXTURE, m_mixture);
        m_mixtureEdit.m_pBuddy = &m_mixtureSlider;
    }
    if (!m_values.Create(this))
        return FailInitialisation();
    UpdateData(FALSE);
    if (m_pWater == nullptr) {
        m_mixtureEdit.EnableWindow(FALSE);
        if (m_mixtureSlider.IsWindow())
            m_mixtureSlider.Enable(FALSE);
    }
    m_bFilling = FALSE;
    return TRUE;
}

void CWaterOptionsPanel::OnMixtureChange()
{
    if (!m_bFilling && m_mixtureEdit.IsWindow())
        m_mixtureEdit.GetCheckedValue(0, 100, &m_mixture, FALSE, m_mixtureSlider.IsWindow() ? &m_mixtureSlider : nullptr);
}

void CWaterOptionsPanel::OnSliderDrag(UINT, NMHDR *, LRESULT *pResult)
{
    *pResult = 0;
    // All sliders share this handler, so every position is read before UpdateData writes the
    // edits; otherwise the edits would show old numbers.
    m_values.ReadSliders();
    if (m_mixtureSlider.IsWindow())
        m_mixture = m_mixtureSlider.GetPos();
    m_bFilling = TRUE;
    UpdateData(FALSE);
    m_bFilling = FALSE;
}

void CWaterOptionsPanel::OnBrush() { m_brushPicture.RunBrushChange(*this, BrushOf(m_pOp)); }

void CWaterOptionsPanel::OnOK()
{
    if (!CheckPanelFields({{&m_values.m_opacityEdit, 0, 100},
                           {&m_values.m_spacingEdit, 0, 100},
                           {&m_mixtureEdit, 0, 100}}))
        return;
    FinishPanelOk(*this, PANEL_END_ORDER::END_THEN_APPLY);
}

void CWaterOptionsPanel::OnCancel() { FinishPanelCancel(*this, PANEL_END_ORDER::END_THEN_APPLY); }

void CWaterOptionsPanel::ApplyToOperation(BOOL bApply)
{
    // Taking the duplicate into a local frees it on every return, Cancel included.
    std::unique_ptr<BRED_OP> saved = std::move(m_pSaved);
    if (!bApply || m_pOp == nullptr)
        return;
    if (m_pWater != nullptr) {
        // Percent to fraction: 35 is stored as 0.35.
        m_pWater->setMixture(float(m_mixture) * 0.01f);
        CheckPanelError();
    }
    m_values.WriteOpacity(m_pOp);
    GRAPHIST_GI_OP *painting = PaintingOf(m_pOp);
    if (m_brushChosen && painting != nullptr) {
        painting->setBrush(m_brushIndex[0], m_brushIndex[1], m_brushIndex[2]);
        CheckPanelError();
    }
    m_values.WriteSpacing(m_pOp);
    // Without a water operation this stays true, so only opacity, spacing or a chosen brush can
    // ask for a new rendering.
    bool equivalent = true;
    if (m_pWater != nullptr)
        equivalent = saved != nullptr && m_pWater->isEquivalent(saved.get());
    CheckPanelError();
    if (!equivalent || m_values.Changed() || m_brushChosen)
        RequestRerender(m_pOp, m_editContext);
}
