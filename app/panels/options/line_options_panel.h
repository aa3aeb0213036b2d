// CLineOptionsPanel (template 178): the editor of one recorded straight
// line (LINE_TOOL_OP, kind 88): its thickness (1..100 pixels, edit with a
// spin), edge smoothing, colour and opacity.  Nothing reaches the
// operation before OK; OK writes only what differs from the operation and
// has the lens editor render it anew when anything was written.
//
// A line that holds no colour shows the session's foreground colour, and
// that colour is also what OK compares with: opening and closing such a
// line writes nothing.
#pragma once

#include "app/controls/slider_bar.h"
#include "app/controls/ty_edit.h"
#include "app/panels/colors/color_swatch.h"
#include "app/panels/options/tool_options_panel.h"

#include <cstdint>
#include <memory>

class COLOR;
class LINE_BRUSH;
class LINE_TOOL_OP;

class CLineOptionsPanel : public CToolOptionsPanel {
    DECLARE_DYNAMIC(CLineOptionsPanel)
public:
    enum { IDD = 178 };
    enum : UINT {
        IDC_THICKNESS = 1075,
        IDC_THICKNESS_SPIN = 1004,
        IDC_ANTI_ALIAS = 1076,
        IDC_COLOR = 1266,
        IDC_OPACITY = 1009,
        IDC_OPACITY_SLIDER = 1068,
    };
    static constexpr int32_t MIN_THICKNESS = 1;
    static constexpr int32_t MAX_THICKNESS = 100;

    explicit CLineOptionsPanel(int nEdit = 1, CWnd *pParent = nullptr);
    ~CLineOptionsPanel() override;

    BOOL ShowPanel(CWnd *pParent, const CRect *pPlacement) override;
    void ApplyToOperation(BOOL bApply) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void DoDataExchange(CDataExchange *pDX) override;

    int32_t m_nEdit;
    int32_t m_opacity = 0;
    int32_t m_thickness = 0;
    int32_t m_antiAlias = 0;
    // The colour shown: the operation's, or one picked here.
    COLOR *m_pColor = nullptr;
    CColorSwatch m_swatch;

protected:
    void OnAntiAlias();
    void OnOpacityChange();
    void OnThicknessChange();
    void OnColor();

    LINE_TOOL_OP *m_pOp = nullptr;
    LINE_BRUSH *m_pLineBrush = nullptr;
    std::unique_ptr<COLOR> m_pSavedColor;
    CIntEdit m_opacityEdit;
    CIntEdit m_thicknessEdit;
    CSliderBar m_opacitySlider;
    CSpinButtonCtrl m_spin;

    DECLARE_MESSAGE_MAP()
};
