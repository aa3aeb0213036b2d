// CPosterizeOptionsPanel (template 185): the editor of one recorded
// posterize stroke (POSTERIZE_OP, kind 9): its colour model (RGB or HSB
// radios; a CMY stroke shows neither checked) and three level counts, its
// brush, opacity and spacing.  Two pages side by side, one shown: the
// levels (page 1), opacity, spacing and the brush button (page 2).
//
// Level ranges: RGB and CMY 2..255 each; HSB hue 3..359, saturation and
// brightness 2..100.  The panel remembers the levels last used with each
// of RGB and HSB, so switching back shows them again (a first switch to
// HSB shows 3, 2, 2).  A model switch reaches the operation at once;
// Cancel puts the model and levels of the opening back.  Typed levels,
// opacity, spacing and a brush wait for OK, which has the lens editor
// render the stroke anew only when something differs.
#pragma once

#include "app/controls/slider_bar.h"
#include "app/controls/ty_edit.h"
#include "app/panels/options/brush_picture.h"
#include "app/panels/options/option_panel_shared.h"
#include "app/panels/options/tool_options_panel.h"

#include <cstdint>
#include <memory>

class POSTERIZE_OP;

class CPosterizeOptionsPanel : public CToolOptionsPanel {
    DECLARE_DYNAMIC(CPosterizeOptionsPanel)
public:
    enum { IDD = 185 };
    enum : UINT {
        IDC_RGB = 1019,
        IDC_HSB = 1020,
        IDC_LEVEL1 = 1118,
        IDC_LEVEL2 = 1119,
        IDC_LEVEL3 = 1120,
        IDC_LEVEL1_SLIDER = 1079,
        IDC_LEVEL2_SLIDER = 1081,
        IDC_LEVEL3_SLIDER = 1083,
        IDC_LABEL1 = 1034,
        IDC_LABEL2 = 1032,
        IDC_LABEL3 = 1031,
        IDC_TITLE = 1087,
        IDC_FRAME = 1086,
        IDC_BRUSH = 1060,
    };
    enum MODEL : int32_t { MODEL_RGB = 1, MODEL_CMY = 12, MODEL_HSB = 14 };
    enum CHOICE { CHOICE_RGB = 0, CHOICE_HSB = 1, CHOICE_NONE = 2 };

    explicit CPosterizeOptionsPanel(int nEdit = 1, CWnd *pParent = nullptr);
    ~CPosterizeOptionsPanel() override;

    BOOL ShowPanel(CWnd *pParent, const CRect *pPlacement) override;
    void ApplyToOperation(BOOL bApply) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void DoDataExchange(CDataExchange *pDX) override;

    // The range of level field 0..2 in the model.
    static void LevelRange(int32_t nModel, int nField, int32_t *pMin, int32_t *pMax);

    int32_t m_nEdit;
    int32_t m_model = MODEL_RGB;
    int32_t m_rgbLevels[3] = {2, 2, 2};
    int32_t m_hsbLevels[3] = {3, 2, 2};
    int32_t m_levels[3] = {2, 2, 2};
    int32_t m_modelChoice = -1;
    COpacitySpacing m_values;
    CBrushPicture m_brushPicture;

protected:
    void OnModel();
    void OnLevelChange(UINT nID);
    void OnOpacityChange() { m_values.OnOpacityChange(); }
    void OnSpacingChange() { m_values.OnSpacingChange(); }
    void OnBrush();
    void OnPageChange(NMHDR *pNotify, LRESULT *pResult);
    // Labels, ranges and fill colours of the three level rows for the model.
    void ShowModel();

    POSTERIZE_OP *m_pOp = nullptr;
    std::unique_ptr<BRED_OP> m_pSaved;
    int32_t m_openingModel = 0;
    int32_t m_openingLevels[3] = {0, 0, 0};
    bool m_bModelWritten = false;
    CIntEdit m_levelEdits[3];
    CSliderBar m_levelSliders[3];
    CTabCtrl m_tabs;
    BOOL m_bFilling = FALSE;

    DECLARE_MESSAGE_MAP()
};
