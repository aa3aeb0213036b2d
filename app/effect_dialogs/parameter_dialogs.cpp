// The one-number effect dialogs (parameter_dialogs.h) and their rows.
#include "app/effect_dialogs/parameter_dialogs.h"

#include "app/docview/docview_host.h"
#include "effects/add_noise_effect.h"
#include "effects/contrast_effect.h"
#include "effects/stylise_mosaic.h"
#include "foundation/error_slots.h"

#include <cmath>

IMPLEMENT_DYNAMIC(CIntParameterDialog, CEffectDialogBase)

BEGIN_MESSAGE_MAP(CIntParameterDialog, CEffectDialogBase)
    ON_EN_CHANGE(IDC_EFFECT_PARAMETER, OnChangeParameter)
END_MESSAGE_MAP()

namespace {

int readNoise(BRED_OP *op) { return static_cast<ADD_NOISE_OP *>(op)->viewAmount(); }
void writeNoise(BRED_OP *op, int value) { static_cast<ADD_NOISE_OP *>(op)->setAmount(value); }

// The contrast is a real number from -1 to 1, shown in hundredths.
int readContrast(BRED_OP *op)
{
    GEOM_INTERP *interp = nullptr;
    float amount = 0.0f;
    static_cast<CONTRAST_OP *>(op)->viewAttributes(&interp, &amount);
    const float shown = amount * 100.0f;
    return !(shown >= -100.0f) ? -100 : shown > 100.0f ? 100 : int(std::trunc(shown));
}
void writeContrast(BRED_OP *op, int value) { static_cast<CONTRAST_OP *>(op)->setAmount(float(value) * 0.01f); }

int readTileSize(BRED_OP *op)
{
    int16_t size = 0;
    static_cast<MOSAIC_OP *>(op)->viewAttributes(&size);
    return size;
}
void writeTileSize(BRED_OP *op, int value) { static_cast<MOSAIC_OP *>(op)->setTileSize(value); }

const INT_PARAMETER addNoiseParameter = {IDD_ADD_NOISE, 2, 255, FALSE, FALSE, readNoise, writeNoise};
const INT_PARAMETER contrastParameter = {IDD_CONTRAST, -100, 100, TRUE, TRUE, readContrast, writeContrast};
const INT_PARAMETER mosaicParameter = {IDD_MOSAIC, 2, 31, FALSE, FALSE, readTileSize, writeTileSize};

} // namespace

CIntParameterDialog::CIntParameterDialog(const INT_PARAMETER &parameter, BRED_OP *op, CWnd *pParent,
                                         BOOL bApplyAllowed, BRED_OP *host)
    : CEffectDialogBase(op, parameter.templateId, pParent, IDC_EFFECT_BEFORE, IDC_EFFECT_AFTER, bApplyAllowed, host,
                        nullptr),
      m_parameter(parameter), m_paramOp(op), m_value(parameter.read(op))
{
}

void CIntParameterDialog::DoDataExchange(CDataExchange *pDX)
{
    CEffectDialogBase::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_EFFECT_PARAMETER, m_value);
}

BOOL CIntParameterDialog::OnInitDialog()
{
    if (!CEffectDialogBase::OnInitDialog())
        return FALSE;
    if (!m_edit.SubclassItem(IDC_EFFECT_PARAMETER, this, m_parameter.minimum, m_parameter.maximum,
                             m_parameter.isSigned, FALSE))
        return FALSE;
    if (m_parameter.slider) {
        m_slider.CreateFromItem(IDC_EFFECT_PARAMETER_SLIDER, this, m_parameter.maximum, m_parameter.minimum,
                                m_value);
        m_slider.SetBuddyEdit(IDC_EFFECT_PARAMETER, m_value);
    } else if (m_spin.SubclassDlgItem(IDC_EFFECT_SPIN, this)) {
        m_spin.SetRange32(m_parameter.minimum, m_parameter.maximum);
        m_spin.SetBuddy(&m_edit);
        m_spin.SetPos(m_value);
    }
    // From here on an edit change is the user's.
    m_ready = TRUE;
    return TRUE;
}

void CIntParameterDialog::OnChangeParameter()
{
    if (!m_ready)
        return;
    ReadIntEdit(m_edit, m_parameter.minimum, m_parameter.maximum, m_value,
                m_parameter.slider ? &m_slider : nullptr);
    m_parameter.write(m_paramOp, m_value);
    if (errorPending()) {
        showPendingDocviewError();
        return;
    }
    MarkChanged(TRUE);
}

void CIntParameterDialog::OnOK()
{
    if (m_edit.IsWindow() && m_edit.CheckValue(m_parameter.minimum, m_parameter.maximum, m_value, TRUE,
                                               m_parameter.slider ? &m_slider : nullptr))
        return;
    CEffectDialogBase::OnOK();
}

CAddNoiseDialog::CAddNoiseDialog(ADD_NOISE_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host)
    : CIntParameterDialog(addNoiseParameter, op, pParent, bApplyAllowed, host)
{
}

CContrastDialog::CContrastDialog(CONTRAST_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host)
    : CIntParameterDialog(contrastParameter, op, pParent, bApplyAllowed, host)
{
}

CMosaicDialog::CMosaicDialog(MOSAIC_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host)
    : CIntParameterDialog(mosaicParameter, op, pParent, bApplyAllowed, host)
{
}
