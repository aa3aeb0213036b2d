/*
 * Runs the monitor and printer setup dialogs with one shared class, which a COLOR_SETUP_KIND tells
 * the controls and stored values to use. The constructor reads the two values through the setup
 * link, OnInitDialog shows them, and OnOK compares the controls with them and writes back on a
 * change. A setup link must therefore be installed before either dialog is made.
 */
#include "app/panels/setup/color_setup_dialogs.h"

#include "app/panels/setup/setup_link.h"
#include "editor/session.h"

#include <iterator>

namespace {

const char *const PROFILE_NAMES[] = {"#1", "#2", "#3", "#4"};

} // namespace

const COLOR_SETUP_KIND CMonitorSetupDialog::KIND = {
    IDD_MONITOR_SETUP, IDC_MONITOR_PROFILE, {1040, 1042, 1043, 1044}, "RGBProf", "RGBIntent"};
const COLOR_SETUP_KIND CPrinterSetupDialog::KIND = {
    IDD_PRINTER_SETUP, IDC_PRINTER_PROFILE, {1046, 1047, 1048, 1049}, "CMYKProf", "CMYKintent"};

// The kind is kept by reference and must outlive the dialog; the two static KIND objects do.
CColorSetupDialog::CColorSetupDialog(const COLOR_SETUP_KIND &kind, CWnd *pParent)
    : CDialog(kind.templateId, pParent), m_kind(kind)
{
    SETUP_LINK *link = currentSetupLink();
    m_nProfile = int16_t(link->AppValue(kind.profileValue, 0));
    m_nIntent = link->AppValue(kind.intentValue, 0);
}

CMonitorSetupDialog::CMonitorSetupDialog(CWnd *pParent) : CColorSetupDialog(KIND, pParent) {}

CPrinterSetupDialog::CPrinterSetupDialog(CWnd *pParent) : CColorSetupDialog(KIND, pParent) {}

BOOL CColorSetupDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (auto *combo = static_cast<CComboBox *>(GetDlgItem(int(m_kind.comboId))); combo != nullptr) {
        // The stored profile is an index into this list, so the order of the names matters. A list
        // that already has entries is left as it is.
        if (combo->GetCount() == 0)
            for (const char *name : PROFILE_NAMES)
                combo->AddString(name);
        combo->SetCurSel(m_nProfile);
    }
    // The intent is stored as a button's id, not as an index: 1043 checks the third monitor
    // button.
    const UINT checked = m_nIntent <= 0 ? m_kind.radios[0] : UINT(m_nIntent);
    CheckRadioButton(int(m_kind.radios[0]), int(m_kind.radios[3]), int(checked));
    return TRUE;
}

void CColorSetupDialog::OnOK()
{
    int32_t profile = m_nProfile;
    // With nothing selected GetCurSel gives -1, which is stored like any index and clears the
    // selection the next time the dialog opens.
    if (auto *combo = static_cast<CComboBox *>(GetDlgItem(int(m_kind.comboId))); combo != nullptr)
        profile = combo->GetCurSel();
    int32_t intent = 0;
    for (UINT radio : m_kind.radios)
        if (IsDlgButtonChecked(int(radio))) {
            intent = int32_t(radio);
            break;
        }
    // A stored intent of 0 or less is shown as the first button: keeping
    // that button is no change.
    const int32_t shown = m_nIntent <= 0 ? int32_t(m_kind.radios[0]) : m_nIntent;
    // With a stored monitor intent of 0, shown is 1040, so OK on an untouched dialog writes
    // nothing. If only the profile changes, 1040 replaces the stored 0.
    if (profile != m_nProfile || intent != shown) {
        m_nProfile = profile;
        m_nIntent = intent;
        SETUP_LINK *link = currentSetupLink();
        link->SetAppValue(m_kind.profileValue, int16_t(profile));
        link->SetAppValue(m_kind.intentValue, intent);
        if (SESSION *session = SESSION::current(); session != nullptr)
            session->savePreferences();
        link->SaveAppValues();
    }
    EndDialog(IDOK);
}
