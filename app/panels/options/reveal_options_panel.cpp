/*
 * Adds a choice of pixel source and a sampling frequency to the shared media and brush panel, for
 * recorded reveal strokes. The two settings travel differently: the source stays in
 * m_nSampleSource until ApplyOwnSettings writes it, while each frequency change goes straight into
 * the operation and RevertOwnSettings takes it back. ShowSampleControls keeps the dependent
 * controls in step with the source. UpdateFromPicture feeds the group's previews from the
 * session's current picture and reveal source.
 */
#include "app/panels/options/reveal_options_panel.h"

#include "editor/session.h"
#include "foundation/error_slots.h"
#include "paint/reveal_op.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CRevealOptionsPanel, CMediaBrushPanel)

BEGIN_MESSAGE_MAP(CRevealOptionsPanel, CMediaBrushPanel)
    ON_BN_CLICKED(CRevealOptionsPanel::IDC_SAMPLE_IMAGE, OnSampleSource)
    ON_BN_CLICKED(CRevealOptionsPanel::IDC_SAMPLE_UNIFORM, OnSampleSource)
    ON_EN_CHANGE(CRevealOptionsPanel::IDC_FREQUENCY, OnSampleFrequency)
END_MESSAGE_MAP()

CRevealOptionsPanel::CRevealOptionsPanel(int nEditFlag, CWnd *pParent)
    : CMediaBrushPanel(IDD, KIND::REVEAL, nEditFlag, pParent)
{
}

// Gives null when the panel holds no operation or one of another kind, so each caller tests the
// result.
REVEAL_OP *CRevealOptionsPanel::Reveal() const { return dynamic_cast<REVEAL_OP *>(m_pOp); }

void CRevealOptionsPanel::DoDataExchange(CDataExchange *pDX)
{
    CMediaBrushPanel::DoDataExchange(pDX);
    DDX_Radio(pDX, int(IDC_SAMPLE_IMAGE), m_nSampleSource);
    DDX_Text(pDX, int(IDC_FREQUENCY), m_nSampleFrequency);
}

BOOL CRevealOptionsPanel::InitOwnControls()
{
    // Without a reveal operation m_nSampleSource stays -1, which checks neither radio.
    if (REVEAL_OP *reveal = Reveal(); reveal != nullptr) {
        m_nSampleSource = reveal->isUniformColor() ? 1 : 0;
        m_nSavedFrequency = m_nSampleFrequency = reveal->viewSampleFrequency();
    }
    if (!m_frequencyEdit.SubclassItem(IDC_FREQUENCY, this, 1, 100, FALSE, FALSE))
        return FALSE;
    // The spin button is optional, unlike the edit above, whose failure stops the initialisation.
    if (GetDlgItem(int(IDC_FREQUENCY_SPIN)) != nullptr)
        m_frequencySpin.SubclassItem(IDC_FREQUENCY_SPIN, this);
    // A uniform colour has no texture: whatever texture the operation
    // holds while it samples the image goes with the switch off.
    UpdateData(FALSE);
    ShowSampleControls();
    return TRUE;
}

void CRevealOptionsPanel::UpdateFromPicture()
{
    PICTURE *picture = nullptr;
    SESSION *session = SESSION::current();
    if (session != nullptr)
        session->viewCurrentPicture(&picture);
    // Without a session, picture stays null and the base class takes over. Past this test session
    // is therefore not null, which the code below relies on.
    if (!IsWindow() || !IsOpen() || picture == nullptr || !m_group.IsActive()) {
        CMediaBrushPanel::UpdateFromPicture();
        return;
    }
    m_pPicture = picture;
    m_group.EnableHostControls(TRUE);
    // The previews are rendered from the pictures as the group renders
    // them on attaching.
    if (PICTURE *source = SourcePicture(); source != nullptr && session->isRevealDefined())
        m_group.SetSourcePreview(source, 0, nullptr);
    // An error left by the source preview skips the original one. The error slot is then cleared,
    // so a failed preview is not reported by a later, unrelated check.
    if (!errorPending())
        m_group.UpdateOriginalPreview(picture, 0);
    clearError();
}

PICTURE *CRevealOptionsPanel::SourcePicture()
{
    SESSION *session = SESSION::current();
    return session != nullptr ? session->viewRevealSourceTarget().sourcePicture : nullptr;
}

void CRevealOptionsPanel::ShowSampleControls()
{
    // The frequency matters just for a uniform colour, so its controls are greyed for the image,
    // while the texture and Darken controls are hidden for the colour.
    const BOOL uniform = m_nSampleSource == 1;
    for (UINT id : {UINT(IDC_FREQUENCY), UINT(IDC_FREQUENCY_SPIN)})
        if (CWnd *item = GetDlgItem(int(id)); item != nullptr)
            item->EnableWindow(uniform);
    for (UINT id : {UINT(IDC_TEXTURE_CHECK), UINT(IDC_DARKEN)})
        if (CWnd *item = GetDlgItem(int(id)); item != nullptr)
            item->ShowWindow(uniform ? SW_HIDE : SW_SHOW);
    ShowTextureControls(m_bTexture);
}

void CRevealOptionsPanel::OnSampleSource()
{
    // ReadControls has to come first, because ShowSampleControls goes by m_nSampleSource and not
    // by the radios.
    ReadControls();
    ShowSampleControls();
}

void CRevealOptionsPanel::OnSampleFrequency()
{
    REVEAL_OP *reveal = Reveal();
    if (reveal == nullptr || !m_frequencyEdit.IsWindow())
        return;
    m_frequencyEdit.GetCheckedValue(1, 100, &m_nSampleFrequency, FALSE, nullptr);
    // The setting goes into the operation at once; Cancel puts back the
    // frequency it had at opening.
    reveal->setSampleFrequency(std::clamp(m_nSampleFrequency, 1, 100));
    PanelCommand([]() { CheckPanelError(); });
}

void CRevealOptionsPanel::OnOK()
{
    if (!CheckPanelFields({{&m_pair.m_opacityEdit, 0, 100},
                           {&m_pair.m_spacingEdit, 0, 100},
                           {&m_frequencyEdit, 1, 100}}))
        return;
    FinishPanelOk(*this, PANEL_END_ORDER::END_THEN_APPLY);
}

void CRevealOptionsPanel::ApplyOwnSettings()
{
    REVEAL_OP *reveal = Reveal();
    if (reveal == nullptr)
        return;
    // The frequency is not written here, since OnSampleFrequency has already done so.
    if (m_nSampleSource == 1)
        reveal->setUniformColor();
    else
        reveal->clearUniformColor();
    CheckPanelError();
}

void CRevealOptionsPanel::RevertOwnSettings()
{
    // The source needs no undoing, as it is not written before OK. For a stroke opened at 10 and
    // changed to 25, the operation holds 25 by now and gets 10 back; an unchanged frequency is not
    // written.
    if (REVEAL_OP *reveal = Reveal(); reveal != nullptr && reveal->viewSampleFrequency() != m_nSavedFrequency) {
        reveal->setSampleFrequency(m_nSavedFrequency);
        CheckPanelError();
    }
}
