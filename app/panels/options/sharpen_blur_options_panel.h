// CSharpenBlurOptionsPanel (template 177): the editor of one recorded
// sharpen (SHARPEN_OP, kind 3) or blur (BLUR_OP, kind 2) stroke: its
// radius (1 or 2 pixels), brush, opacity and spacing.  The kind is fixed
// (the other radio is disabled); a stroke of radius 0 shows "&1 Pixel".
//
// A radius click reaches the operation at once and Cancel puts the radius
// of the opening back.  Opacity, spacing and a brush wait for OK, which
// writes only after a change and has the lens editor render the stroke
// anew when something differs from the opening.
#pragma once

#include "app/panels/options/brush_picture.h"
#include "app/panels/options/option_panel_shared.h"
#include "app/panels/options/tool_options_panel.h"

#include <cstdint>
#include <memory>

class CSharpenBlurOptionsPanel : public CToolOptionsPanel {
    DECLARE_DYNAMIC(CSharpenBlurOptionsPanel)
public:
    enum { IDD = 177 };
    enum : UINT {
        IDC_SHARPEN = 248,
        IDC_BLUR = 199,
        IDC_ONE_PIXEL = 1064,
        IDC_TWO_PIXELS = 1065,
        IDC_BRUSH = 1060,
    };

    explicit CSharpenBlurOptionsPanel(int nEdit = 1, CWnd *pParent = nullptr);
    ~CSharpenBlurOptionsPanel() override;

    BOOL ShowPanel(CWnd *pParent, const CRect *pPlacement) override;
    void ApplyToOperation(BOOL bApply) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void DoDataExchange(CDataExchange *pDX) override;

    int32_t m_nEdit;
    int32_t m_isBlur = 0;
    int32_t m_radiusIndex = -1;
    int32_t m_savedRadiusIndex = -1;
    int32_t m_bDirty = 0;
    COpacitySpacing m_values;
    CBrushPicture m_brushPicture;

protected:
    void OnRadius();
    void OnValueChange();
    void OnBrush();
    void SetRadius(int32_t nRadius);

    BRED_OP *m_pOp = nullptr;
    std::unique_ptr<BRED_OP> m_pSaved;
    // The effect's radius at opening, put back by Cancel once a click wrote
    // another.
    int32_t m_openingRadius = 0;
    bool m_bRadiusWritten = false;
    BOOL m_bFilling = FALSE;

    DECLARE_MESSAGE_MAP()
};
