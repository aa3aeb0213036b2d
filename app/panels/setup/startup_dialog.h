// CStartupDialog: the window the application makes as its start-up
// begins (from template 187, modeless, no parent) and hides at once, so
// that it stands through the start-up without ever being seen; destroying
// its window frees the object.
#pragma once

#include "app/afx/afx_dlg.h"

enum : UINT { IDD_STARTUP = 187, IDD_STARTUP_SECOND = 30734, IDC_STARTUP_TEXT = 1001, IDC_STARTUP_PICTURE = 1002 };

class CStartupDialog : public CDialog {
public:
    explicit CStartupDialog(CWnd *pParent = nullptr);
    ~CStartupDialog() override;

    // Centred on the screen.
    BOOL OnInitDialog() override;
    // The object deletes itself with its window.
    void PostNcDestroy() override;

    // Made from template 187 and hidden; null when it cannot be made.
    static CStartupDialog *Open();
    // Objects alive now (for the start-up's checks).
    static int LiveCount();
};
