#include "app/effect_dialogs/choice_dialogs.h"

#include "app/docview/docview_host.h"
#include "effects/blur_sharpen_ops.h"
#include "effects/de_interlace_effect.h"
#include "effects/effect_op.h"
#include "foundation/error_slots.h"
#include "paint/effect.h"

IMPLEMENT_DYNAMIC(CLevelFilterDialog, CEffectDialogBase)
IMPLEMENT_DYNAMIC(CDeinterlaceDialog, CEffectDialogBase)

BEGIN_MESSAGE_MAP(CLevelFilterDialog, CEffectDialogBase)
    ON_CONTROL_RANGE(BN_CLICKED, IDC_EFFECT_LEVEL_PLAIN, IDC_EFFECT_LEVEL_MORE, OnLevel)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CDeinterlaceDialog, CEffectDialogBase)
    ON_CONTROL_RANGE(BN_CLICKED, IDC_DEINTERLACE_ODD, IDC_DEINTERLACE_INTERPOLATE, OnField)
END_MESSAGE_MAP()

namespace {

template <class OP>
int levelOf(BRED_OP *op)
{
    GEOM_INTERP *interp = nullptr;
    int32_t level = 0;
    static_cast<OP *>(op)->viewAttributes(&interp, &level);
    return level;
}

template <class OP>
void putLevel(BRED_OP *op, int strength)
{
    static_cast<OP *>(op)->setLevel(strength);
}

} // namespace

CLevelFilterDialog::CLevelFilterDialog(BRED_OP *op, UINT nIDTemplate, CWnd *pParent, BOOL bApplyAllowed,
                                       BRED_OP *host, int (*readLevel)(BRED_OP *), void (*setLevel)(BRED_OP *, int))
    : CEffectDialogBase(op, nIDTemplate, pParent, IDC_EFFECT_BEFORE, IDC_EFFECT_AFTER, bApplyAllowed, host, nullptr),
      m_levelOp(op), m_readLevel(readLevel), m_setLevel(setLevel)
{
    // The previews run the filter on the block road, as the picture does
    // over an area.
    if (auto *effectOp = dynamic_cast<EFFECT_OP *>(op); effectOp != nullptr)
        if (EFFECT *effect = effectOp->viewEffect(); effect != nullptr)
            effect->setSetupFlag(TRUE);
    m_savedStrength = GetStrength();
}

int CLevelFilterDialog::GetStrength() const { return m_readLevel(m_levelOp) == 2 ? 2 : 1; }

BOOL CLevelFilterDialog::OnInitDialog()
{
    if (!CEffectDialogBase::OnInitDialog())
        return FALSE;
    CheckRadioButton(IDC_EFFECT_LEVEL_PLAIN, IDC_EFFECT_LEVEL_MORE,
                     GetStrength() == 2 ? IDC_EFFECT_LEVEL_MORE : IDC_EFFECT_LEVEL_PLAIN);
    return TRUE;
}

// The operation keeps its own level beside its effect's, and only the
// effect's is copied back by the base: the strength goes back through the
// setter first, so that the two stay in step and a later change of level
// is not taken for no change.
void CLevelFilterDialog::OnCancel()
{
    if (m_applied || m_modified) {
        m_setLevel(m_levelOp, m_savedStrength);
        if (errorPending())
            showPendingDocviewError();
    }
    CEffectDialogBase::OnCancel();
}

// A click on the button already checked writes nothing, but still counts
// as a change.
void CLevelFilterDialog::OnLevel(UINT nID)
{
    CheckRadioButton(IDC_EFFECT_LEVEL_PLAIN, IDC_EFFECT_LEVEL_MORE, int(nID));
    m_setLevel(m_levelOp, nID == IDC_EFFECT_LEVEL_MORE ? 2 : 1);
    if (SetterSucceeded())
        MarkChanged(TRUE);
}

CBlurDialog::CBlurDialog(BLUR_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host)
    : CLevelFilterDialog(op, IDD_BLUR, pParent, bApplyAllowed, host, levelOf<BLUR_OP>, putLevel<BLUR_OP>)
{
}

CSharpenDialog::CSharpenDialog(SHARPEN_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host)
    : CLevelFilterDialog(op, IDD_SHARPEN, pParent, bApplyAllowed, host, levelOf<SHARPEN_OP>, putLevel<SHARPEN_OP>)
{
}

// The effect keeps "eliminate odd": the dialog's "eliminate even" is its
// opposite.
CDeinterlaceDialog::CDeinterlaceDialog(DE_INTERLACE_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host)
    : CEffectDialogBase(op, IDD_DEINTERLACE, pParent, IDC_EFFECT_BEFORE, IDC_EFFECT_AFTER, bApplyAllowed, host,
                        nullptr),
      m_deinterlaceOp(op)
{
    Boolean eliminateOdd = FALSE, interpolate = FALSE;
    op->viewParams(&eliminateOdd, &interpolate);
    m_eliminateEven = eliminateOdd ? FALSE : TRUE;
    m_interpolate = interpolate ? TRUE : FALSE;
}

BOOL CDeinterlaceDialog::OnInitDialog()
{
    if (!CEffectDialogBase::OnInitDialog())
        return FALSE;
    CheckRadioButton(IDC_DEINTERLACE_ODD, IDC_DEINTERLACE_EVEN,
                     m_eliminateEven ? IDC_DEINTERLACE_EVEN : IDC_DEINTERLACE_ODD);
    CheckRadioButton(IDC_DEINTERLACE_DUPLICATE, IDC_DEINTERLACE_INTERPOLATE,
                     m_interpolate ? IDC_DEINTERLACE_INTERPOLATE : IDC_DEINTERLACE_DUPLICATE);
    return TRUE;
}

// Both settings are written on every click, also of a button already
// checked.
void CDeinterlaceDialog::OnField(UINT nID)
{
    switch (nID) {
    case IDC_DEINTERLACE_ODD: m_eliminateEven = FALSE; break;
    case IDC_DEINTERLACE_EVEN: m_eliminateEven = TRUE; break;
    case IDC_DEINTERLACE_DUPLICATE: m_interpolate = FALSE; break;
    default: m_interpolate = TRUE; break;
    }
    m_deinterlaceOp->setParams(m_eliminateEven ? FALSE : TRUE, m_interpolate);
    if (SetterSucceeded())
        MarkChanged(TRUE);
}
