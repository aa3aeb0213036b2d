/*
 * Runs two property pages whose choices go to the shared CBrushSettings as soon as the user clicks
 * or types, with no OK step. The Fade page keeps its switch and rate in members, so the rate
 * survives switching off and is sent again on switching on. The Channels page turns a button into
 * a channel code through two parallel tables. BrushPageToolRule looks at the tool switcher's
 * current operation to say whether the controls should be usable.
 */
#include "app/panels/palettes/brush_pages.h"

#include "app/afx/afx_ctrl.h"
#include "editor/tool_switcher.h"
#include "paint/brush_settings.h"
#include "picture/op_bases/bred_op.h"

#include <cstdio>

namespace {

constexpr UINT IDC_FADE_ENABLED = 322, IDC_FADE_RATE = 323, IDC_FADE_SPIN = 2177;
constexpr UINT IDC_ALL_CHANNELS = 310, IDC_SINGLE_CHANNEL = 311;
constexpr int FIRST_FADE_RATE = 30;

} // namespace

// Kind 54 is the one listed kind that separates the pages: it gives 1 for the Shape page and 0 for
// the Fade page. A kind not listed depends on whether the operation uses the interpreter. On -1
// the pages leave their controls as they are.
int BrushPageToolRule(bool bShapePage)
{
    TOOL_SWITCHER *switcher = TOOL_SWITCHER::current();
    BRED_OP *op = switcher != nullptr ? switcher->viewCurrentOp() : nullptr;
    if (op == nullptr)
        return -1;
    switch (op->viewKind()) {
    case 2: case 3: case 6: case 7: case 9: case 12: case 53: case 57: return 1;
    case 54: return bShapePage ? 1 : 0;
    case 13: case 55: case 88: return 0;
    default: return op->usesInterpreter() ? 1 : 0;
    }
}

// ---- Fade

IMPLEMENT_DYNAMIC(CBrushFadePage, CPropertyPage)

BEGIN_MESSAGE_MAP(CBrushFadePage, CPropertyPage)
    ON_BN_CLICKED(IDC_FADE_ENABLED, OnEnabledClicked)
    ON_EN_CHANGE(IDC_FADE_RATE, OnRateChange)
END_MESSAGE_MAP()

CBrushFadePage::CBrushFadePage() : CPropertyPage(IDD) {}

void CBrushFadePage::DoDataExchange(CDataExchange *pDX)
{
    CPropertyPage::DoDataExchange(pDX);
    DDX_Check(pDX, int(IDC_FADE_ENABLED), m_bEnabled);
    DDX_Text(pDX, int(IDC_FADE_RATE), m_nFadeRate);
}

BOOL CBrushFadePage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    if (!m_rateEdit.SubclassItem(IDC_FADE_RATE, this, 1, 100, FALSE, FALSE))
        return FALSE;
    // The edit must be subclassed before this call, since SetFadeRate writes the text only into an
    // existing edit.
    SetFadeRate(FIRST_FADE_RATE);
    if (auto *spin = dynamic_cast<CSpinButtonCtrl *>(GetDlgItem(int(IDC_FADE_SPIN))); spin != nullptr) {
        spin->SetBuddy(&m_rateEdit);
        spin->SetRange(1, 100);
        spin->SetPos(FIRST_FADE_RATE);
    }
    EnableByTool();
    // Runs after EnableByTool so that the edit ends disabled and the spin hidden; the check box
    // keeps the enabled state the tool gave it.
    SetEnabled(0);
    return TRUE;
}

void CBrushFadePage::EnableByTool()
{
    const int rule = BrushPageToolRule(false);
    if (rule >= 0)
        EnableControls(rule);
}

// Only the check box follows bEnable; the edit and the spin follow whether the box is checked.
void CBrushFadePage::EnableControls(BOOL bEnable)
{
    if (!IsWindow())
        return;
    if (CWnd *check = GetDlgItem(int(IDC_FADE_ENABLED)); check != nullptr)
        check->EnableWindow(bEnable);
    const bool on = IsDlgButtonChecked(int(IDC_FADE_ENABLED)) != 0;
    if (m_rateEdit.IsWindow())
        m_rateEdit.EnableWindow(on);
    if (CWnd *spin = GetDlgItem(int(IDC_FADE_SPIN)); spin != nullptr)
        spin->ShowWindow(on ? SW_SHOW : SW_HIDE);
}

void CBrushFadePage::SetFadeRate(int nRate)
{
    // 0 becomes 1 and 250 becomes 100, so the member is in range even before the window exists.
    m_nFadeRate = nRate < 1 ? 1 : nRate > 100 ? 100 : nRate;
    if (m_rateEdit.IsWindow()) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", m_nFadeRate);
        m_rateEdit.SetWindowText(text);
    }
}

// Changes the page only; the settings hear of it from OnEnabledClicked. CheckDlgButton sends no
// BN_CLICKED, so this does not call the handler again.
void CBrushFadePage::SetEnabled(int nCheck)
{
    m_bEnabled = nCheck != 0;
    if (!IsWindow())
        return;
    CheckDlgButton(int(IDC_FADE_ENABLED), m_bEnabled ? 1 : 0);
    if (m_rateEdit.IsWindow())
        m_rateEdit.EnableWindow(m_bEnabled);
    if (CWnd *spin = GetDlgItem(int(IDC_FADE_SPIN)); spin != nullptr)
        spin->ShowWindow(m_bEnabled ? SW_SHOW : SW_HIDE);
}

void CBrushFadePage::OnEnabledClicked()
{
    // The new state comes from m_bEnabled, not from the button, and SetEnabled then makes the box
    // agree. With a rate of 45, switching off sends 0 and switching on sends 45.
    if (m_bEnabled) {
        SetEnabled(0);
        CBrushSettings::instance().SetFade(0);
        return;
    }
    SetEnabled(1);
    const int rate = m_nFadeRate < 1 ? 1 : m_nFadeRate > 100 ? 100 : m_nFadeRate;
    CBrushSettings::instance().SetFade(rate);
}

void CBrushFadePage::OnRateChange()
{
    if (!m_rateEdit.IsWindow())
        return;
    int32_t rate = m_nFadeRate;
    m_rateEdit.GetClampedValue(1, 100, rate, FALSE, nullptr);
    m_nFadeRate = rate < 1 ? 1 : rate > 100 ? 100 : rate;
    // While fading is off the new rate is only remembered.
    if (m_bEnabled)
        CBrushSettings::instance().SetFade(m_nFadeRate);
}

BOOL CBrushFadePage::OnKillActive()
{
    if (m_rateEdit.IsWindow()) {
        int32_t rate = m_nFadeRate;
        // A non-zero result means the text was refused; returning FALSE keeps this page active.
        if (m_rateEdit.CheckValue(1, 100, rate, TRUE, nullptr))
            return FALSE;
    }
    return TRUE;
}

// ---- Channels

IMPLEMENT_DYNAMIC(CBrushChannelsPage, CPropertyPage)

const UINT CBrushChannelsPage::CHANNEL_IDS[CHANNEL_COUNT] = {312, 313, 314, 1005, 1006, 1007, 318, 319, 320, 321};
// Each code belongs to the button at the same index of CHANNEL_IDS: button 1005, at index 3, gives
// code 9. Both tables must change together.
const int CBrushChannelsPage::CHANNEL_CODES[CHANNEL_COUNT] = {3, 4, 5, 9, 10, 11, 6, 7, 8, 0};

// The channel ids are not consecutive, so three ranges cover them; a button outside these ranges
// would never reach OnChannel.
BEGIN_MESSAGE_MAP(CBrushChannelsPage, CPropertyPage)
    ON_BN_CLICKED(IDC_ALL_CHANNELS, OnAllChannels)
    ON_BN_CLICKED(IDC_SINGLE_CHANNEL, OnSingleChannel)
    ON_CONTROL_RANGE(BN_CLICKED, 312, 314, OnChannel)
    ON_CONTROL_RANGE(BN_CLICKED, 318, 321, OnChannel)
    ON_CONTROL_RANGE(BN_CLICKED, 1005, 1007, OnChannel)
END_MESSAGE_MAP()

CBrushChannelsPage::CBrushChannelsPage() : CPropertyPage(IDD) {}

BOOL CBrushChannelsPage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    CheckRadioButton(int(IDC_ALL_CHANNELS), int(IDC_SINGLE_CHANNEL), int(IDC_ALL_CHANNELS));
    return TRUE;
}

void CBrushChannelsPage::EnableChannels(BOOL bEnable)
{
    for (UINT id : CHANNEL_IDS)
        if (CWnd *button = GetDlgItem(int(id)); button != nullptr)
            button->EnableWindow(bEnable);
}

void CBrushChannelsPage::OnAllChannels()
{
    CheckRadioButton(int(IDC_ALL_CHANNELS), int(IDC_SINGLE_CHANNEL), int(IDC_ALL_CHANNELS));
    EnableChannels(FALSE);
    CBrushSettings::instance().SetChannels(1);
}

void CBrushChannelsPage::OnSingleChannel()
{
    CheckRadioButton(int(IDC_ALL_CHANNELS), int(IDC_SINGLE_CHANNEL), int(IDC_SINGLE_CHANNEL));
    EnableChannels(TRUE);
    // The first checked button in table order wins, and index 0 is the one checked when none was.
    int found = -1;
    for (int i = 0; i < CHANNEL_COUNT && found < 0; ++i)
        if (IsDlgButtonChecked(int(CHANNEL_IDS[i])) != 0)
            found = i;
    CBrushSettings::instance().SetChannels(found >= 0 ? CHANNEL_CODES[found] : 1);
    CheckDlgButton(int(CHANNEL_IDS[found >= 0 ? found : 0]), 1);
}

void CBrushChannelsPage::OnChannel(UINT nID)
{
    for (int i = 0; i < CHANNEL_COUNT; ++i)
        if (CHANNEL_IDS[i] == nID)
            CBrushSettings::instance().SetChannels(CHANNEL_CODES[i]);
}
