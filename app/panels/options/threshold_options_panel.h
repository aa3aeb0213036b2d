// CThresholdOptionsPanel (template 20488): the editor of one recorded
// threshold stroke (CONVERT_TO_BW_OP, kind 12): its threshold level
// (0..255, edit 1096 with a slider), its brush, opacity and spacing, with
// a histogram of the pixels the stroke counted when it was made.  Two
// pages side by side, one shown: the histogram with "Sa&mple" (page 1),
// opacity, spacing and the brush button (page 2).
//
// "Sa&mple" (enabled only when the stored histogram holds counts) draws
// 128 bars, every second level from the peak level's parity, scaled so
// that the peak's bar stands 10 pixels below the top of the drawing area.
// Nothing reaches the operation before OK; OK writes only after a change
// and has the lens editor render the stroke anew when something differs.
#pragma once

#include "app/controls/slider_bar.h"
#include "app/controls/ty_edit.h"
#include "app/panels/options/brush_picture.h"
#include "app/panels/options/option_panel_shared.h"
#include "app/panels/options/tool_options_panel.h"

#include <cstdint>
#include <memory>

class CONVERT_TO_BW_OP;
class HISTOGRAM_ARRAY;

// The histogram drawing area (item 1098): white, the bars in mid grey
// from five pixels above the bottom, a sunken one-pixel edge.
class CHistogramBars : public CWnd {
    DECLARE_DYNAMIC(CHistogramBars)
public:
    static constexpr int BAR_COUNT = 128;
    static constexpr int TOP_MARGIN = 10;
    static constexpr int BOTTOM_MARGIN = 5;

    BOOL SubclassItem(UINT nID, CWnd *pParent);
    // The bars of the histogram for a drawing area `height` pixels high:
    // count x (height - 10) / peak in 64 bits, at every second level from
    // the peak level's parity; none for an empty histogram or an area of
    // 10 pixels or less.
    static int BuildBars(const HISTOGRAM_ARRAY &histogram, int height, int32_t bars[BAR_COUNT]);
    void SetBars(const int32_t *bars, int count);
    int BarCount() const { return m_nBarCount; }
    const int32_t *Bars() const { return m_bars; }
    void OnPaintDC(CDC *pDC) override;

private:
    int m_nBarCount = 0;
    int32_t m_bars[BAR_COUNT] = {};
};

class CThresholdOptionsPanel : public CToolOptionsPanel {
    DECLARE_DYNAMIC(CThresholdOptionsPanel)
public:
    enum { IDD = 20488 };
    enum : UINT {
        IDC_LEVEL = 1096,
        IDC_LEVEL_SLIDER = 1097,
        IDC_HISTOGRAM = 1098,
        IDC_SAMPLE = 1095,
        IDC_FRAME = 1086,
        IDC_SPACING_SLIDER = 1070,
        IDC_BRUSH = 1060,
    };

    explicit CThresholdOptionsPanel(int nEdit = 1, CWnd *pParent = nullptr);
    ~CThresholdOptionsPanel() override;

    BOOL ShowPanel(CWnd *pParent, const CRect *pPlacement) override;
    void ApplyToOperation(BOOL bApply) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void DoDataExchange(CDataExchange *pDX) override;

    int32_t m_nEdit;
    int32_t m_level = 0;
    int32_t m_bDirty = 0;
    int32_t m_bHistogramShown = 0;
    COpacitySpacing m_values;
    CBrushPicture m_brushPicture;
    CHistogramBars m_histogram;

protected:
    void OnLevelChange();
    void OnOpacityChange();
    void OnSpacingChange();
    void OnSliderDrag(UINT nID, NMHDR *pNotify, LRESULT *pResult);
    void OnSample();
    void OnBrush();
    void OnPageChange(NMHDR *pNotify, LRESULT *pResult);

    CONVERT_TO_BW_OP *m_pOp = nullptr;
    std::unique_ptr<BRED_OP> m_pSaved;
    CIntEdit m_levelEdit;
    CSliderBar m_levelSlider;
    CTabCtrl m_tabs;
    BOOL m_bFilling = FALSE;

    DECLARE_MESSAGE_MAP()
};
