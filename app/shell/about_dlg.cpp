/*
 * Fills the About box as it opens and passes its licence button on to CTessalyApp; without an
 * application object the user and company fields keep their template text.
 */
#include "app/shell/about_dlg.h"

#include "app/shell/tessaly_app.h"

IMPLEMENT_DYNAMIC(CAboutDlg, CDialog)

BEGIN_MESSAGE_MAP(CAboutDlg, CDialog)
    ON_BN_CLICKED(IDC_ABOUT_LICENCE, OnLicenceAgreement)
END_MESSAGE_MAP()

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX) {}

BOOL CAboutDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_ABOUT_VERSION, "Nov 16 1999");
    if (CWinApp *app = AfxGetApp(); app != nullptr) {
        SetDlgItemText(IDC_ABOUT_USER, app->GetProfileString("General", "UserName", "").c_str());
        SetDlgItemText(IDC_ABOUT_COMPANY, app->GetProfileString("General", "Company", "").c_str());
    }
    // TRUE leaves the first focus to the dialog manager.
    return TRUE;
}

void CAboutDlg::OnLicenceAgreement() { CTessalyApp::OpenLicenceAgreement(); }
