// The colour correction dialogs: Histogram (input and output levels and a
// gamma per channel over the selection's histogram), Selective Color
// Correction (cyan, magenta, yellow and black percentages for one range of
// colours) and End Points (black and white point per channel and a
// brightness range).  Each writes its operation's record as its controls
// change and refreshes the After preview.
//
// The picture's colour model decides the levels: 1, 3, 4, 5 RGB (0 to
// 255), 12 CMYK and 6, 7, 8 percent models (0 to 100), 13 grey.
#pragma once

#include "app/controls/bitmap_buttons.h"
#include "app/controls/slider_bar.h"
#include "app/effect_dialogs/effect_dialog_base.h"
#include "app/effect_dialogs/eyedropper_well.h"
#include "effects/histogram.h"

#include <array>
#include <memory>
#include <vector>

class COLOR;
class CONTRAST_MAP_OP;
class END_POINTS_OP;
class SCC_OP;

enum : UINT {
    IDC_HISTOGRAM_CHANNEL = 1125,
    IDC_HISTOGRAM_AREA = 1313,
    IDC_HISTOGRAM_IN_LOW = 1234,
    IDC_HISTOGRAM_IN_HIGH = 1235,
    IDC_HISTOGRAM_OUT_HIGH = 1236,
    IDC_HISTOGRAM_OUT_LOW = 1237,
    IDC_HISTOGRAM_OUT_SLIDER = 1118,
    IDC_HISTOGRAM_IN_SLIDER = 1317,
    IDC_HISTOGRAM_GAMMA = 1316,
    IDC_HISTOGRAM_GAMMA_SLIDER = 1315,
    IDC_SCC_COLORS = 1318,
    IDC_SCC_SWATCH = 1199,
    IDC_SCC_EYEDROPPER = 1323,
    IDC_SCC_TOLERANCE_LABEL = 1327,
    IDC_SCC_TOLERANCE = 1087,
    IDC_SCC_TOLERANCE_SPIN = 1324,
    IDC_SCC_CYAN = 1121,
    IDC_SCC_MAGENTA = 1326,
    IDC_SCC_YELLOW = 1167,
    IDC_SCC_BLACK = 1123,
    IDC_SCC_CYAN_SLIDER = 1080,
    IDC_SCC_MAGENTA_SLIDER = 1325,
    IDC_SCC_YELLOW_SLIDER = 246,
    IDC_SCC_BLACK_SLIDER = 1091,
    IDC_SCC_CYAN_MODE = 1319,
    IDC_SCC_BLACK_MODE = 1322,
    IDC_SCC_RESET = 1243,
    IDC_END_BRIGHTNESS = 1117,
    IDC_END_BRIGHT_LOW = 1234,
    IDC_END_BRIGHT_HIGH = 1235,
    IDC_END_BLACK_POINT = 1309,
    IDC_END_WHITE_POINT = 1308,
    IDC_END_BLACK_DROPPER = 1140,
    IDC_END_WHITE_DROPPER = 1312,
    IDC_END_ROW_ICON = 1128,
    IDD_HISTOGRAM = 6261,
    IDD_SELECTIVE_COLOR = 6262,
    IDD_END_POINTS = 6252,
};

// The column heights of a histogram drawn `columns` wide and `height`
// high over the levels 0 to 255: each column covers its share of the
// levels and shows the largest count among them (summed over the
// channels), the peak level's count reaching the full height.  An empty
// histogram gives no heights above 0.
std::vector<int> histogramColumns(const HISTOGRAM_ARRAY &histogram, int columns, int height);

// The levels transfer curve over 110 points: y from the top of a 110-high
// area for each input level scaled to 0..109.
std::array<int, 110> levelsTransferCurve(int maxLevel, int inLow, int inHigh, int outLow, int outHigh, float gamma);

// A histogram (and a transfer curve, when given) in a dialog item's place:
// the columns 2 pixels in from a raised edge.
class CHistogramGraph : public CWnd {
    DECLARE_DYNAMIC(CHistogramGraph)
public:
    // Takes the item's top-left corner; the area is `columns` wide and
    // `height` high inside the edge.
    BOOL SubclassItem(CWnd *pParent, UINT nID, int columns, int height);
    void SetHistogram(const HISTOGRAM_ARRAY *histogram);
    void SetCurve(const std::vector<int> &curve);
    const std::vector<int> &Heights() const { return m_heights; }
    void OnPaintDC(CDC *pDC) override;

private:
    std::vector<int> m_heights;
    std::vector<int> m_curve;
    int m_columns = 110;
    int m_height = 110;
};

// The colour model code of the current picture, or 1 (RGB) without one
// (through the effect dialog host).
int currentColorModel(PICTURE *picture);

class CHistogramDialog : public CEffectDialogBase {
    DECLARE_DYNAMIC(CHistogramDialog)
public:
    CHistogramDialog(CONTRAST_MAP_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host);
    BOOL OnInitDialog() override;
    void OnOK() override;
    void ParametersChanged() override;

    int GetMaxLevel() const { return m_maxLevel; }
    int GetChannel() const { return m_channel; }
    int GetInLow() const { return m_inLow; }
    int GetInHigh() const { return m_inHigh; }
    int GetOutLow() const { return m_outLow; }
    int GetOutHigh() const { return m_outHigh; }
    int GetGamma() const { return m_gamma; }
    const CHistogramGraph &Graph() const { return m_graph; }

    static int GammaToSlider(float gamma);
    static float SliderToGamma(int value);

protected:
    void OnChangeInLow();
    void OnChangeInHigh();
    void OnChangeOutLow();
    void OnChangeOutHigh();
    void OnChangeGamma();
    void OnChannel();
    void ReadChannel();
    void WriteEdits();
    void MoveSliders();
    int LevelOf(float fraction) const;
    std::vector<int> Curve() const;

    CONTRAST_MAP_OP *m_mapOp;
    int m_model = 1;
    int m_maxLevel = 255;
    int m_channel = 0;
    int m_inLow = 0, m_inHigh = 255, m_outLow = 0, m_outHigh = 255, m_gamma = 0;
    HISTOGRAM_ARRAY m_histogram;
    CIntEdit m_inLowEdit, m_inHighEdit, m_outLowEdit, m_outHighEdit, m_gammaEdit;
    CRangeSliderBar m_inSlider, m_outSlider;
    CSliderBar m_gammaSlider;
    CBitmapPickerButton m_picker;
    CBitmap m_channelBitmaps[4];
    CHistogramGraph m_graph;
    BOOL m_ready = FALSE;
    DECLARE_MESSAGE_MAP()
};

class CSelectiveColorDialog : public CEffectDialogBase {
    DECLARE_DYNAMIC(CSelectiveColorDialog)
public:
    static constexpr int PLATES = 4;
    CSelectiveColorDialog(SCC_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host);
    ~CSelectiveColorDialog() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void ParametersChanged() override;

    int GetColorRange() const { return m_colorRange; }
    int GetTolerance() const { return m_tolerance; }
    int GetPercent(int plate) const { return m_percent[plate]; }
    BOOL IsTwoWay(int plate) const { return m_twoWay[plate]; }
    COLORREF GetCustomColor() const;

protected:
    void OnSelChangeColors();
    void OnModeButton(UINT nID);
    void OnChangePercent(UINT nID);
    void OnChangeTolerance();
    void OnPickColor();
    void OnReset() {}
    LRESULT OnDropperMove(WPARAM wParam, LPARAM lParam);
    void RefreshLayout();
    int PlateOfEdit(UINT nID) const;

    SCC_OP *m_sccOp;
    int m_colorRange = 7;
    std::unique_ptr<COLOR> m_customColor;
    int m_tolerance = 100;
    int m_percent[PLATES] = {0, 0, 0, 0};
    BOOL m_twoWay[PLATES] = {TRUE, TRUE, TRUE, TRUE};
    CIntEdit m_percentEdit[PLATES];
    CIntEdit m_toleranceEdit;
    CSpinButtonCtrl m_toleranceSpin;
    CSliderBar m_slider[PLATES];
    CEffectColorWell m_swatch;
    CEyedropperWell m_dropper;
    int m_toleranceGuard = 1;
    BOOL m_ready = FALSE;
    DECLARE_MESSAGE_MAP()
};

class CEndPointsDialog : public CEffectDialogBase {
    DECLARE_DYNAMIC(CEndPointsDialog)
public:
    static constexpr int ROWS = 4;
    CEndPointsDialog(END_POINTS_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host);
    BOOL OnInitDialog() override;
    void OnOK() override;
    void ParametersChanged() override;

    int GetModel() const { return m_model; }
    int GetMaxLevel() const { return m_maxLevel; }
    int GetBrightLow() const { return m_brightLow; }
    int GetBrightHigh() const { return m_brightHigh; }
    BOOL IsWhiteSelected() const { return m_whiteSelected; }
    int GetBlack(int row) const { return m_black[row]; }
    int GetWhite(int row) const { return m_white[row]; }
    // How many channel rows the model shows.
    int VisibleRows() const;
    // The edits of the black and white columns, row by row.
    static const UINT BLACK_EDITS[ROWS];
    static const UINT WHITE_EDITS[ROWS];
    static const UINT BLACK_SPINS[ROWS];
    static const UINT WHITE_SPINS[ROWS];

protected:
    void OnChangeValue(UINT nID);
    void OnPointRadio(UINT nID);
    void OnBrightness();
    LRESULT OnDropperMove(WPARAM wParam, LPARAM lParam);
    void WriteValues();
    void EnableColumns();
    void LayOutRows();

    END_POINTS_OP *m_pointsOp;
    int m_model = 1;
    int m_maxLevel = 255;
    int m_brightLow = 0, m_brightHigh = 100;
    BOOL m_whiteSelected = TRUE;
    int m_black[ROWS] = {0, 0, 0, 0};
    int m_white[ROWS] = {255, 255, 255, 255};
    CIntEdit m_blackEdit[ROWS], m_whiteEdit[ROWS];
    CSpinButtonCtrl m_blackSpin[ROWS], m_whiteSpin[ROWS];
    CRangeSliderBar m_brightness;
    CEyedropperWell m_blackDropper, m_whiteDropper;
    BOOL m_ready = FALSE;
    DECLARE_MESSAGE_MAP()
};
