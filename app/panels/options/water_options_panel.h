// CWaterOptionsPanel (template 176): the editor of one recorded water
// stroke: an effect brush stroke (STROKE_EFFECT_OP, kind 56) carrying a
// water operation (WATER_OP, kind 52), or a water operation recorded on
// its own.  It edits the mixture (how much of the previous dab each dab
// keeps, 0..100 %), the brush, opacity and spacing.  The mixture is read
// and written only on a water operation: anything else carried shows the
// mixture field disabled.
//
// Nothing reaches the operation before OK; OK writes every value and has
// the lens editor render the stroke anew when something differs from the
// opening (a new mixture always does).
#pragma once

#include "app/controls/slider_bar.h"
#include "app/controls/ty_edit.h"
#include "app/panels/options/brush_picture.h"
#include "app/panels/options/option_panel_shared.h"
#include "app/panels/options/tool_options_panel.h"

#include <cstdint>
#include <memory>

class WATER_OP;

class CWaterOptionsPanel : public CToolOptionsPanel {
    DECLARE_DYNAMIC(CWaterOptionsPanel)
public:
    enum { IDD = 176 };
    enum : UINT { IDC_MIXTURE = 1074, IDC_MIXTURE_SLIDER = 1070, IDC_BRUSH = 1060 };

    explicit CWaterOptionsPanel(int nEdit = 1, CWnd *pParent = nullptr);
    ~CWaterOptionsPanel() override;

    BOOL ShowPanel(CWnd *pParent, const CRect *pPlacement) override;
    void ApplyToOperation(BOOL bApply) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void DoDataExchange(CDataExchange *pDX) override;

    // The water operation the operation carries, or the operation itself
    // when it is one; null otherwise.
    static WATER_OP *WaterOf(BRED_OP *pOp);

    int32_t m_nEdit;
    int32_t m_mixture = 0;
    COpacitySpacing m_values;
    CBrushPicture m_brushPicture;

protected:
    void OnMixtureChange();
    void OnOpacityChange() { m_values.OnOpacityChange(); }
    void OnSpacingChange() { m_values.OnSpacingChange(); }
    void OnSliderDrag(UINT nID, NMHDR *pNotify, LRESULT *pResult);
    void OnBrush();

    BRED_OP *m_pOp = nullptr;
    WATER_OP *m_pWater = nullptr;
    std::unique_ptr<BRED_OP> m_pSaved;
    CIntEdit m_mixtureEdit;
    CSliderBar m_mixtureSlider;
    BOOL m_bFilling = FALSE;

    DECLARE_MESSAGE_MAP()
};
