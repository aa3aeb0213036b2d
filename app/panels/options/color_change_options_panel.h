// CColorChangeOptionsPanel (template 186): edits a recorded colour-change
// stroke (COLOR_BRUSH_OP, kind 53): the colour model, per channel whether
// it changes and by how much (-100..100, the hue -180..180), opacity,
// spacing and brush.  Nothing reaches the operation before OK; OK renders
// again when the operation differs from its copy taken at opening, or the
// spacing, the opacity or the brush changed.
#pragma once

#include "app/panels/options/brush_picture.h"
#include "app/panels/options/channel_rows.h"
#include "app/panels/options/option_panel_shared.h"
#include "app/panels/options/tool_options_panel.h"

class COLOR_BRUSH_OP;

class CColorChangeOptionsPanel : public CToolOptionsPanel {
    DECLARE_DYNAMIC(CColorChangeOptionsPanel)
public:
    enum { IDD = 186 };
    enum : int16_t { MODEL_RGB = 1, MODEL_CMYK = 12, MODEL_HSB = 14 };

    explicit CColorChangeOptionsPanel(int nEditFlag = 1, CWnd *pParent = nullptr);
    ~CColorChangeOptionsPanel() override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void DoDataExchange(CDataExchange *pDX) override;
    void ApplyToOperation(BOOL bApply) override;

    CChannelRows &Rows() { return m_rows; }
    COpacitySpacing &Pair() { return m_pair; }

    int m_nEditFlag;
    int m_nModelIndex = -1;  // 0 RGB, 1 HSB, 2 CMYK (no radio)
    int m_bSwitch[CChannelRows::ROWS] = {0, 0, 0, 0};

protected:
    void OnColorModel();
    void OnSwitch();
    void OnAmountChange(UINT nID);
    void OnOpacityChange() { m_pair.OnOpacityChange(); }
    void OnSpacingChange() { m_pair.OnSpacingChange(); }
    void OnTabChange(NMHDR *pHeader, LRESULT *pResult);
    void OnBrushButton();
    void PlaceKRow(bool visible);
    int16_t Model() const;

    COLOR_BRUSH_OP *m_pColorOp = nullptr;
    BRED_OP *m_pSavedOp = nullptr;
    CChannelRows m_rows;
    COpacitySpacing m_pair;
    CBrushPicture m_brushPicture;
    CTabCtrl m_tabs;

    DECLARE_MESSAGE_MAP()
};
