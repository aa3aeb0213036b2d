// CAboutDlg: the About box (dialog 100): the build date as version text,
// the user's name and company from the "General" profile, and the licence
// button, which opens the agreement text with the desktop's opener.
#pragma once

#include "app/afx/afx_dlg.h"

enum : UINT {
    IDD_ABOUTBOX = 100,
    IDC_ABOUT_VERSION = 2196,
    IDC_ABOUT_USER = 2355,
    IDC_ABOUT_COMPANY = 2356,
    IDC_ABOUT_LICENCE = 2192,
    IDC_ABOUT_PICTURE = 2359,
};

class CAboutDlg : public CDialog {
    DECLARE_DYNAMIC(CAboutDlg)
public:
    CAboutDlg();
    BOOL OnInitDialog() override;
    void OnLicenceAgreement();

    DECLARE_MESSAGE_MAP()
};
