// CDodgeBurnOptionsPanel (template 189): the editor of one recorded dodge
// (BRIGHTEN_OP, kind 6) or burn (DARKEN_OP, kind 7) stroke: the tonal
// zones it works on, the intensity per zone, its brush, opacity and
// spacing.  The kind is fixed (the other radio is disabled).  An intensity
// shows as the percent the stroke adds or takes away (0..100), whatever
// level the operation keeps for it.  Nothing reaches the operation before
// OK; OK writes every value and asks the lens editor to render the stroke
// anew only when something differs from what it held at opening (or a
// brush was taken); Cancel writes nothing.
//
// Two pages side by side, one shown: zones and intensities (page 1);
// opacity, spacing and the brush button (page 2).  The zone slider (1116)
// has two thumbs, the low and high boundary over 0..255, and paints the
// zone bar 1117 below it: dark grey up to the low boundary, grey up to the
// high one, light grey to the end.
#pragma once

#include "app/controls/owner_draw_combo_box.h"
#include "app/controls/slider_bar.h"
#include "app/controls/ty_edit.h"
#include "app/panels/options/brush_picture.h"
#include "app/panels/options/option_panel_shared.h"
#include "app/panels/options/tool_options_panel.h"

#include <cstdint>
#include <memory>

class BRUSH;

// The coloured bar under the zone slider: three tonal ranges over 0..255.
class CZoneBar : public CWnd {
    DECLARE_DYNAMIC(CZoneBar)
public:
    static constexpr COLORREF SHADOW_GREY = RGB(64, 64, 64);
    static constexpr COLORREF MIDTONE_GREY = RGB(128, 128, 128);
    static constexpr COLORREF HIGHLIGHT_GREY = RGB(192, 192, 192);

    BOOL SubclassItem(UINT nID, CWnd *pParent);
    void SetBoundaries(int nLow, int nHigh);
    int Low() const { return m_nLow; }
    int High() const { return m_nHigh; }
    void OnPaintDC(CDC *pDC) override;

private:
    int m_nLow = 80;
    int m_nHigh = 180;
};

// The two-thumb slider that also drives the zone bar.
class CZoneSliderBar : public CRangeSliderBar {
    DECLARE_DYNAMIC(CZoneSliderBar)
public:
    // Takes the place of item nID over 0..255 with the thumbs at 80 and
    // 180, the bar and the two boundary edits linked.
    BOOL Attach(UINT nID, CWnd *pParent, CZoneBar *pBar, UINT nLowEdit, UINT nHighEdit);
    void SetPositions(int *pLow, int *pHigh) override;
    void DrawTrack(CDC *pDC, int nStart, int nEnd) override;

private:
    void TellBar();
    CZoneBar *m_pBar = nullptr;
};

class CDodgeBurnOptionsPanel : public CToolOptionsPanel {
    DECLARE_DYNAMIC(CDodgeBurnOptionsPanel)
public:
    enum { IDD = 189 };
    enum : UINT {
        IDC_DODGE = 1100,
        IDC_BURN = 1101,
        IDC_ZONE_LIST = 1103,
        IDC_ZONE_SLIDER = 1116,
        IDC_ZONE_BAR = 1117,
        IDC_LOW = 1234,
        IDC_HIGH = 1235,
        IDC_DEFAULT = 1115,
        IDC_HIGHLIGHT = 1111,
        IDC_MIDTONE = 1112,
        IDC_SHADOW = 1113,
        IDC_HIGHLIGHT_SLIDER = 1108,
        IDC_MIDTONE_SLIDER = 1109,
        IDC_SHADOW_SLIDER = 1110,
        IDC_BRUSH = 1060,
        IDC_PAGE1_FRAME = 1086,
        IDC_PAGE2_FRAME = 1118,
    };
    enum ZONE_CHOICE { ZONE_HIGHLIGHT = 0, ZONE_MIDTONE = 1, ZONE_SHADOW = 2, ZONE_CUSTOM = 3 };

    explicit CDodgeBurnOptionsPanel(int nEdit = 1, CWnd *pParent = nullptr);
    ~CDodgeBurnOptionsPanel() override;

    BOOL ShowPanel(CWnd *pParent, const CRect *pPlacement) override;
    void ApplyToOperation(BOOL bApply) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void DoDataExchange(CDataExchange *pDX) override;

    // The zone choice the three intensities make.
    static int ZoneChoiceOf(int nHighlight, int nMidtone, int nShadow);

    int32_t m_nEdit;
    int32_t m_low = 0;
    int32_t m_high = 0;
    int32_t m_highlight = 0;
    int32_t m_midtone = 0;
    int32_t m_shadow = 0;
    int32_t m_zoneChoice = -1;
    int32_t m_kind = -1;
    COpacitySpacing m_values;
    CBrushPicture m_brushPicture;
    CZoneBar m_zoneBar;
    CZoneSliderBar m_zoneSlider;

protected:
    void OnKind() {}
    void OnLowChange();
    void OnHighChange();
    void OnIntensityChange(UINT nID);
    void OnOpacityChange();
    void OnSpacingChange();
    void OnSliderDrag(UINT nID, NMHDR *pNotify, LRESULT *pResult);
    void OnZoneSlider();
    void OnZoneChoice();
    void OnDefault();
    void OnBrush();
    void OnPageChange(NMHDR *pNotify, LRESULT *pResult);
    void MoveIntensitySliders();
    bool IsDodge() const;

    BRED_OP *m_pOp = nullptr;
    std::unique_ptr<BRED_OP> m_pSaved;
    BRUSH *m_pBrush = nullptr;
    float m_initialEdgeFactor = 0.0f;
    float m_initialOpacity = 0.0f;
    CIntEdit m_lowEdit;
    CIntEdit m_highEdit;
    CIntEdit m_highlightEdit;
    CIntEdit m_midtoneEdit;
    CIntEdit m_shadowEdit;
    CSliderBar m_highlightSlider;
    CSliderBar m_midtoneSlider;
    CSliderBar m_shadowSlider;
    COwnerDrawComboBox m_zoneList;
    CTabCtrl m_tabs;
    BOOL m_bFilling = FALSE;

    DECLARE_MESSAGE_MAP()
};
