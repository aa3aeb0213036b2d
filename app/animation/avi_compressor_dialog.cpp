/*
 * Lets the user pick an AVI encoder and a quality and hands the answer back in the caller's
 * COMPVARS. The constructor turns the block into a list index and a percentage, OnInitDialog shows
 * them, and OnOK writes them back once the fields pass validation. An index into the list is also
 * an index into aviEncoders(), so the list must keep that order.
 */
#include "app/animation/avi_compressor_dialog.h"

#include "platform/avi_encoder.h"

#include <algorithm>

namespace {

constexpr uint32_t ICTYPE_VIDEO = aviFourCC('v', 'i', 'd', 'c');
constexpr int AVI_DEFAULT_PERCENT = 75;

}  // namespace

BEGIN_MESSAGE_MAP(CAviCompressorDialog, CDialog)
    ON_CBN_SELCHANGE(IDC_AVI_COMPRESSOR_LIST, OnChoiceChange)
END_MESSAGE_MAP()

CAviCompressorDialog::CAviCompressorDialog(COMPVARS *compVars, const char *title, CWnd *pParent)
    : CDialog(IDD_AVI_COMPRESSOR, pParent), m_pCompVars(compVars), m_title(title != nullptr ? title : "")
{
    // The block's own compressor and quality are the starting choice; a
    // code the program lacks starts at full frames.
    const std::vector<AVI_ENCODER_INFO> &encoders = aviEncoders();
    // Compares the handler of the encoder made, not the block's raw code, so a code that
    // makeAviEncoder maps to another handler still finds its row.
    for (size_t i = 0; i < encoders.size(); ++i)
        if (auto encoder = makeAviEncoder(compVars->fccHandler, -1);
            encoder != nullptr && encoder->handler() == encoders[i].handler)
            m_nChoice = int(i);
    // The block counts quality in hundredths of a percent: 8050 gives 80, while -1 or 10001 gives
    // 75.
    m_nQuality = compVars->lQ < 0 || compVars->lQ > 10000 ? AVI_DEFAULT_PERCENT : compVars->lQ / 100;
}

BOOL CAviCompressorDialog::OnInitDialog()
{
    auto *list = static_cast<CComboBox *>(GetDlgItem(IDC_AVI_COMPRESSOR_LIST));
    // The list is filled before CDialog::OnInitDialog, whose data exchange selects row m_nChoice;
    // an empty list would have no row to select.
    for (const AVI_ENCODER_INFO &encoder : aviEncoders())
        list->AddString(encoder.name);
    if (auto *spin = static_cast<CSpinButtonCtrl *>(GetDlgItem(IDC_AVI_QUALITY_SPIN))) {
        spin->SetBuddy(GetDlgItem(IDC_AVI_QUALITY));
        spin->SetRange32(0, 100);
    }
    CDialog::OnInitDialog();
    if (!m_title.empty())
        SetWindowText(m_title.c_str());
    // Selecting a row from code sends no CBN_SELCHANGE, so the quality fields are set by hand.
    OnChoiceChange();
    return TRUE;
}

void CAviCompressorDialog::DoDataExchange(CDataExchange *pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_CBIndex(pDX, IDC_AVI_COMPRESSOR_LIST, m_nChoice);
    DDX_Text(pDX, IDC_AVI_QUALITY, m_nQuality);
    DDV_MinMaxInt(pDX, m_nQuality, 0, 100);
}

// The quality is offered only for an encoder that uses it.
void CAviCompressorDialog::OnChoiceChange()
{
    const int at = static_cast<CComboBox *>(GetDlgItem(IDC_AVI_COMPRESSOR_LIST))->GetCurSel();
    const std::vector<AVI_ENCODER_INFO> &encoders = aviEncoders();
    const bool quality = at >= 0 && size_t(at) < encoders.size() && encoders[size_t(at)].hasQuality;
    for (UINT id : {IDC_AVI_QUALITY, IDC_AVI_QUALITY_SPIN, IDC_AVI_QUALITY_LABEL})
        GetDlgItem(int(id))->EnableWindow(quality ? TRUE : FALSE);
}

void CAviCompressorDialog::OnOK()
{
    // A quality outside 0..100 fails here; the dialog stays open and the block is untouched.
    if (!UpdateData(TRUE))
        return;
    const std::vector<AVI_ENCODER_INFO> &encoders = aviEncoders();
    // No selection arrives as -1 and is taken as row 0.
    const size_t at = size_t(std::clamp(m_nChoice, 0, int(encoders.size()) - 1));
    m_pCompVars->cbSize = int32_t(COMPVARS::BYTES);
    m_pCompVars->fccType = ICTYPE_VIDEO;
    m_pCompVars->fccHandler = encoders[at].handler;
    m_pCompVars->lQ = m_nQuality * 100;
    EndDialog(IDOK);
}

BOOL AviChooseCompressor(CWnd *owner, COMPVARS *compVars, const char *title)
{
    CAviCompressorDialog dialog(compVars, title, owner);
    return dialog.DoModal() == IDOK ? TRUE : FALSE;
}
