// CMonitorSetupDialog (template 6111) and CPrinterSetupDialog (6113): a
// profile ("#1".."#4") and a rendering intent (a radio button's id) kept
// by the application object ("RGBProf"/"RGBIntent", "CMYKProf"/
// "CMYKintent").  A stored intent of 0 or less shows the first radio
// checked; OK writes both values only when one changed.
#pragma once

#include "app/afx/afx_dlg.h"

#include <cstdint>

enum : UINT {
    IDD_MONITOR_SETUP = 6111,
    IDD_PRINTER_SETUP = 6113,
    IDC_MONITOR_PROFILE = 1039,
    IDC_MONITOR_PERCEPTUAL = 1040,
    IDC_PRINTER_PROFILE = 1045,
    IDC_PRINTER_PERCEPTUAL = 1046,
};

// What one of the two dialogs edits: its combo, its radio buttons in the
// order they are tested, and its two "Apps" values.
struct COLOR_SETUP_KIND {
    UINT templateId;
    UINT comboId;
    UINT radios[4];
    const char *profileValue;
    const char *intentValue;
};

class CColorSetupDialog : public CDialog {
public:
    CColorSetupDialog(const COLOR_SETUP_KIND &kind, CWnd *pParent);
    BOOL OnInitDialog() override;
    void OnOK() override;

    int32_t m_nProfile = 0;
    int32_t m_nIntent = 0;

protected:
    const COLOR_SETUP_KIND &m_kind;
};

class CMonitorSetupDialog : public CColorSetupDialog {
public:
    explicit CMonitorSetupDialog(CWnd *pParent = nullptr);
    static const COLOR_SETUP_KIND KIND;
};

class CPrinterSetupDialog : public CColorSetupDialog {
public:
    explicit CPrinterSetupDialog(CWnd *pParent = nullptr);
    static const COLOR_SETUP_KIND KIND;
};
