/*
 * Edits the brush, opacity and spacing of a recorded smudge stroke. Two pointers are kept: m_pOp
 * is the recorded operation that receives the values and is rendered again, and m_pEffectOp is the
 * smudge effect found in it, whose duplicate serves for comparison. The handlers do not write to
 * the operation themselves but mark m_bDirty. ApplyToOperation does the writing after OK, so
 * Cancel has no values to put back.
 */
#include "app/panels/options/smudge_options_panel.h"

#include "effects/smudge_effect.h"
#include "effects/stroke_effect_op.h"
#include "foundation/error_slots.h"
#include "geometry/brushes/brush.h"

IMPLEMENT_DYNAMIC(CSmudgeOptionsPanel, CToolOptionsPanel)

BEGIN_MESSAGE_MAP(CSmudgeOptionsPanel, CToolOptionsPanel)
    ON_EN_CHANGE(1071, OnSpacingChange)
    ON_EN_CHANGE(1009, OnOpacityChange)
    ON_BN_CLICKED(CSmudgeOptionsPanel::IDC_BRUSH, OnBrush)
END_MESSAGE_MAP()

CSmudgeOptionsPanel::CSmudgeOptionsPanel(int nEdit, CWnd *pParent) : CToolOptionsPanel(IDD, pParent), m_nEdit(nEdit) {}

CSmudgeOptionsPanel::~CSmudgeOptionsPanel() = default;

BOOL CSmudgeOptionsPanel::ShowPanel(CWnd *pParent, const CRect *pPlacement)
{
    return CToolOptionsPanel::ShowPanel(pParent, pPlacement);
}

void CSmudgeOptionsPanel::DoDataExchange(CDataExchange *pDX)
{
    CToolOptionsPanel::DoDataExchange(pDX);
    DDX_Text(pDX, 1009, m_values.m_opacity);
    DDX_Text(pDX, 1071, m_values.m_spacing);
}

// The smudge may be wrapped in a STROKE_EFFECT_OP or be the operation itself. A wrapper around
// another effect gives null, and so does an operation of another kind.
BRED_OP *CSmudgeOptionsPanel::SmudgeOf(BRED_OP *pOp)
{
    if (auto *stroke = dynamic_cast<STROKE_EFFECT_OP *>(pOp); stroke != nullptr)
        return dynamic_cast<SMUDGE_OP *>(stroke->viewEffectOp());
    return dynamic_cast<SMUDGE_OP *>(pOp);
}

BOOL CSmudgeOptionsPanel::OnInitDialog()
{
    if (!CToolOptionsPanel::OnInitDialog())
        return FALSE;
    m_bFilling = TRUE;
    m_pSaved.reset();
    CRect client;
    GetClientRect(&client);
    // A 10 by 10 rectangle 5 pixels past the lower right corner: in a client area of 200 by 300 it
    // starts at 205, 305. Controls moved there are out of sight and can't be clicked.
    const CRect away{client.right + 5, client.bottom + 5, client.right + 15, client.bottom + 15};
    RollButton().MoveWindow(away);
    if (CWnd *none = GetDlgItem(int(IDC_NO_OPTIONS)); none != nullptr)
        none->MoveWindow(away);

    m_pOp = m_pEditOp;
    m_pEffectOp = SmudgeOf(m_pOp);
    // Without a smudge effect m_pSaved stays empty and the panel carries on, leaving the
    // comparison out at the end.
    if (m_pEffectOp != nullptr)
        m_pSaved.reset(DuplicateForPanel(m_pEffectOp));
    m_values.ReadFrom(m_pOp);
    if (!m_values.Create(this))
        return FailInitialisation();
    UpdateData(FALSE);
    m_brushPicture.Show(*this, BrushOf(m_pOp));
    m_bDirty = 0;
    m_bFilling = FALSE;
    return TRUE;
}

void CSmudgeOptionsPanel::OnSpacingChange()
{
    if (m_bFilling)
        return;
    m_values.OnSpacingChange();
    // The mark is not taken back when the opening value is typed again; Changed() sorts that case
    // out on OK.
    if (m_values.m_spacing != m_values.m_savedSpacing)
        m_bDirty = 1;
}

void CSmudgeOptionsPanel::OnOpacityChange()
{
    if (m_bFilling)
        return;
    m_values.OnOpacityChange();
    if (m_values.m_opacity != m_values.m_savedOpacity)
        m_bDirty = 1;
}

void CSmudgeOptionsPanel::OnBrush()
{
    m_brushPicture.RunBrushChange(*this, BrushOf(m_pOp));
    m_bDirty = 1;
}

void CSmudgeOptionsPanel::OnOK()
{
    if (!CheckPanelFields({{&m_values.m_opacityEdit, 0, 100}, {&m_values.m_spacingEdit, 0, 100}}))
        return;
    FinishPanelOk(*this, PANEL_END_ORDER::END_THEN_APPLY);
}

void CSmudgeOptionsPanel::OnCancel() { FinishPanelCancel(*this, PANEL_END_ORDER::END_THEN_APPLY); }

void CSmudgeOptionsPanel::ApplyToOperation(BOOL bApply)
{
    // Taken over before the first test, so the duplicate is freed on Cancel too.
    std::unique_ptr<BRED_OP> saved = std::move(m_pSaved);
    if (!bApply || !m_bDirty || m_pOp == nullptr)
        return;
    GRAPHIST_GI_OP *painting = PaintingOf(m_pOp);
    if (m_brushChosen && painting != nullptr) {
        painting->setBrush(m_brushIndex[0], m_brushIndex[1], m_brushIndex[2]);
        CheckPanelError();
    }
    m_values.WriteOpacity(m_pOp);
    m_values.WriteSpacing(m_pOp);
    // Without an effect there is nothing to compare, so the result stays true and a render depends
    // on the values and the brush. With an effect but no duplicate, it becomes false and the
    // stroke is rendered.
    bool equivalent = true;
    if (m_pEffectOp != nullptr)
        equivalent = saved != nullptr && m_pEffectOp->isEquivalent(saved.get());
    CheckPanelError();
    if (!equivalent || m_values.Changed() || m_brushChosen)
        RequestRerender(m_pOp, m_editContext);
}
