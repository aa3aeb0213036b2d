// CSkewLensDialog: slants the selected lenses by an amount of 1 to 100 (a
// hundredth of a unit shear each) in one of four directions, chosen with
// four picture buttons of which the chosen one stays pushed: 0 left along
// x, 1 right along x, 2 down along y, 3 up along y.  OK hands the run's
// shear operation to the document link.
//
// CExpandContractDialog: grows or shrinks the selected lenses' outlines by
// a distance of 1 to 1000 pixels, typed in any unit at a fixed 72 pixels
// per inch; it opens in pixels at 5 whatever the unit preference, and OK
// makes the preference follow the unit it ends in.
#pragma once

#include "app/afx/afx_dc.h"
#include "app/afx/afx_dlg.h"
#include "app/controls/ty_edit.h"
#include "app/panels/size/unit_combo_box.h"

#include <cstdint>
#include <memory>

class SHEAR_OP;

enum : UINT {
    IDD_SKEW_LENS = 6172,
    IDC_SKEW_FIRST_DIRECTION = 1120,
    IDC_SKEW_AMOUNT = 1124,
    IDC_SKEW_SPIN = 1125,
    IDD_EXPAND_CONTRACT = 6178,
    IDC_EXPAND = 1120,
    IDC_CONTRACT = 1121,
    IDC_EXPAND_DISTANCE = 2051,
    IDC_EXPAND_SPIN = 2052,
    IDC_EXPAND_UNITS = 1051,
};

class CSkewLensDialog : public CDialog {
    DECLARE_DYNAMIC(CSkewLensDialog)
public:
    explicit CSkewLensDialog(CWnd *pParent = nullptr);
    ~CSkewLensDialog() override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange *pDX) override;
    void OnOK() override;
    static SHEAR_OP &Operation();
    // The shear factor of an amount: a hundredth each, within 0.01 and 1.
    static float ShearFactor(int32_t amount);

    int32_t m_nDirection = -1;
    int32_t m_nAmount = 1;
    CButton m_buttons[4];
    CIntEdit m_amountEdit;

protected:
    void OnDirection(UINT nID);
    void OnChangeAmount();
    void SelectDirection(int32_t direction);
    // The pictures of the buttons, chosen [0] and not [1].
    std::unique_ptr<CDIBSection> m_pictures[2][4];
    DECLARE_MESSAGE_MAP()
};

class CExpandContractDialog : public CDialog {
    DECLARE_DYNAMIC(CExpandContractDialog)
public:
    enum { EXPAND = 0, CONTRACT = 1 };
    static constexpr float RESOLUTION = 72.0f;
    static constexpr float MIN_PIXELS = 1.0f;
    static constexpr float MAX_PIXELS = 1000.0f;

    explicit CExpandContractDialog(CWnd *pParent = nullptr);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange *pDX) override;
    void OnOK() override;

    int32_t m_nChoice = EXPAND;
    int32_t m_nUnit = 0;
    float m_fDistance = 5.0f;
    float m_fResolution = RESOLUTION;
    CUnitComboBox m_unitCombo;
    CFloatEdit m_distanceEdit;
    float m_minTable[6] = {};
    float m_maxTable[6] = {};

protected:
    void OnSelChangeUnit();
    void OnChangeDistance();
    void OnDeltaPosDistance(NMHDR *pNMHDR, LRESULT *pResult);
    void WriteDistance();
    int32_t m_bWriting = 0;
    DECLARE_MESSAGE_MAP()
};
