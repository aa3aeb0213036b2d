// CDocumentInfoDialog: the current picture's size in a unit the user
// picks, two estimates of its memory in KBytes, and its resolution, which
// the user may change.  Everything is read when the dialog is made; OK
// gives the picture a changed resolution ("RESc") and makes a changed unit
// the preference ("UNIc"), and changes nothing else.
#pragma once

#include "app/afx/afx_dlg.h"
#include "app/controls/ty_edit.h"
#include "app/panels/size/unit_combo_box.h"
#include "foundation/types.h"

#include <cstdint>

enum : UINT {
    IDD_DOCUMENT_INFO = 6160,
    IDC_INFO_WIDTH = 1101,
    IDC_INFO_HEIGHT = 1107,
    IDC_INFO_UNITS = 1102,
    IDC_INFO_RESOLUTION = 1103,
    IDC_INFO_RESOLUTION_SPIN = 1104,
    IDC_INFO_KB = 1105,
    IDC_INFO_KB2 = 1106,
};

class CDocumentInfoDialog : public CDialog {
    DECLARE_DYNAMIC(CDocumentInfoDialog)
public:
    static constexpr float MIN_RESOLUTION = 30.0f;
    static constexpr float MAX_RESOLUTION = 4800.0f;

    explicit CDocumentInfoDialog(CWnd *pParent = nullptr);
    // The command: a suspended picture asks first, and only Perform opens
    // the dialog; its answer (IDCANCEL when it did not open).
    static INT_PTR RunCommand(CWnd *pParent);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange *pDX) override;
    void OnOK() override;

    int32_t m_nUnit = 0;
    float m_fPictureResolution = 72.0f;
    float m_fResolution = 72.0f;
    uint32_t m_nWidth = 0, m_nHeight = 0;
    float m_fKBytes = 0, m_fKBytesDoubled = 0;
    CUnitComboBox m_unitCombo;
    CFloatEdit m_resolutionEdit;

protected:
    void ShowSizes(int32_t unit);
    void OnSelChangeUnit();
    void OnChangeResolution();
    void OnDeltaPosResolution(NMHDR *pNMHDR, LRESULT *pResult);
    int32_t m_bWriting = 0;
    // Set once the user changes the resolution: until then OK keeps the
    // picture's as read, not as its two decimals show it.
    int32_t m_bResolutionTouched = 0;
    DECLARE_MESSAGE_MAP()
};
