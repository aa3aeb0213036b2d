// The Compute dialog: a new picture made from one, two or three source
// pictures by a per-pixel formula, opened in a new document window.  All
// the work happens in OK.
//
// Sources start as the current picture when one is open; a Source button
// picks a picture file instead.  A picture the dialog opened for a source
// is let go again when the source changes or the dialog ends, unless a
// document shows it or it is the current picture.  A source of another
// pixel type than Source1 is converted to Source1's type for the
// computation.
#pragma once

#include "app/afx/afx_dlg.h"
#include "app/controls/ty_edit.h"
#include "app/panels/colors/color_swatch.h"

#include <memory>
#include <string>

class PICTURE;
class PIX_STORE;
class RGB_COLOR;

enum : UINT {
    IDD_COMPUTE = 6162,
    IDC_COMPUTE_FORMULA = 1108,
    IDC_COMPUTE_FORMULA_TEXT = 1111,
    IDC_COMPUTE_SOURCE1 = 1109,
    IDC_COMPUTE_SOURCE2 = 1112,
    IDC_COMPUTE_SOURCE3 = 1113,
    IDC_COMPUTE_LABEL1 = 1110,
    IDC_COMPUTE_LABEL2 = 1114,
    IDC_COMPUTE_LABEL3 = 1115,
    IDC_COMPUTE_INTENSITY = 1006,
    IDC_COMPUTE_INTENSITY_SPIN = 1007,
    IDC_COMPUTE_AMOUNT = 1008,
    IDC_COMPUTE_AMOUNT_SPIN = 1118,
    IDC_COMPUTE_COLOR = 1119,
    IDC_COMPUTE_SCALE = 1116,
    IDC_COMPUTE_SCALE_SPIN = 1117,
};

class CComputeDialog : public CDialog {
    DECLARE_DYNAMIC(CComputeDialog)
public:
    enum FORMULA {
        ADD, SUBTRACT, INTENSITY, MULTIPLY, DIFFERENCE, BLEND, COMPOSITE, LIGHTER, DARKER, EXTRACT, FORMULA_COUNT
    };
    static constexpr int SOURCES = 3;
    // The longest label shown whole.
    static constexpr size_t LABEL_LIMIT = 39;

    explicit CComputeDialog(CWnd *pParent);
    ~CComputeDialog() override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange *pDX) override;

    // How many sources the formula needs.
    static int SourcesNeeded(int nFormula);
    // A label as the dialog shows it: the default text when empty, whole
    // below 40 characters, else its head (up to the first ':' and one more
    // character, at most 36), "..." and its tail, 39 characters in all.
    static std::string ShortLabel(const std::string &label, const char *defaultText);
    // The two 32-bit words the formula's kernel takes.
    void BuildParameters(uint32_t words[2]) const;

    // The state the tests read.
    PICTURE *Source(int n) const { return m_source[n]; }
    const std::string &Label(int n) const { return m_label[n]; }
    RGB_COLOR *FormulaColor() const;

    int m_nFormula = BLEND;
    uint32_t m_nAmount = 50;
    uint32_t m_nIntensity = 0;
    float m_fScale = 1.0f;
    std::string m_formulaText;

protected:
    void OnSelChangeFormula();
    void OnSource1() { PickSource(0); }
    void OnSource2() { PickSource(1); }
    void OnSource3() { PickSource(2); }
    void OnColorClicked();
    void OnChangeIntensity();
    void OnChangeAmount();
    void OnChangeScale();
    void OnDeltaPosScale(NMHDR *pNMHDR, LRESULT *pResult);

    void PickSource(int n);
    void ShowLabel(int n);
    void UpdateFormulaControls();
    void UpdateOkButton();
    bool TakesPart(int n) const;
    // Clears source n, letting go of a picture the dialog opened for it.
    void ClearSource(int n);
    void ComputeNewImage();

    PICTURE *m_source[SOURCES] = {nullptr, nullptr, nullptr};
    // Whether the dialog opened source n's picture from a file.
    bool m_picked[SOURCES] = {false, false, false};
    std::string m_label[SOURCES];
    CIntEdit m_intensityEdit, m_amountEdit;
    CFloatEdit m_scaleEdit;
    CColorSwatch m_swatch;

    DECLARE_MESSAGE_MAP()
};
