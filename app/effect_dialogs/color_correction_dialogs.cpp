// Levels run 0 to the dialog's maximum (255, or 100 for the percent and
// CMYK models) and are stored as fractions; every conversion from a stored
// fraction is held to the range, so a damaged record shows as the nearest
// end rather than a wild number.
#include "app/effect_dialogs/color_correction_dialogs.h"

#include "app/afx/afx_dc.h"
#include "app/controls/pix_store_preview.h"
#include "app/docview/docview_host.h"
#include "app/effect_dialogs/effect_dialog_host.h"
#include "app/effect_dialogs/fill_dialogs.h"
#include "effects/contrast_map_op.h"
#include "effects/end_points_op.h"
#include "effects/scc_op.h"
#include "foundation/error_slots.h"
#include "picture/picture/picture.h"
#include "pixels/color.h"

#include <algorithm>
#include <cmath>

IMPLEMENT_DYNAMIC(CHistogramGraph, CWnd)
IMPLEMENT_DYNAMIC(CHistogramDialog, CEffectDialogBase)
IMPLEMENT_DYNAMIC(CSelectiveColorDialog, CEffectDialogBase)
IMPLEMENT_DYNAMIC(CEndPointsDialog, CEffectDialogBase)

BEGIN_MESSAGE_MAP(CHistogramDialog, CEffectDialogBase)
    ON_EN_CHANGE(IDC_HISTOGRAM_IN_LOW, OnChangeInLow)
    ON_EN_CHANGE(IDC_HISTOGRAM_IN_HIGH, OnChangeInHigh)
    ON_EN_CHANGE(IDC_HISTOGRAM_OUT_LOW, OnChangeOutLow)
    ON_EN_CHANGE(IDC_HISTOGRAM_OUT_HIGH, OnChangeOutHigh)
    ON_EN_CHANGE(IDC_HISTOGRAM_GAMMA, OnChangeGamma)
    ON_BN_CLICKED(IDC_HISTOGRAM_CHANNEL, OnChannel)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CSelectiveColorDialog, CEffectDialogBase)
    ON_CBN_SELCHANGE(IDC_SCC_COLORS, OnSelChangeColors)
    ON_CONTROL_RANGE(BN_CLICKED, IDC_SCC_CYAN_MODE, IDC_SCC_BLACK_MODE, OnModeButton)
    ON_BN_CLICKED(IDC_SCC_RESET, OnReset)
    ON_STN_CLICKED(IDC_SCC_SWATCH, OnPickColor)
    ON_CONTROL_RANGE(EN_CHANGE, IDC_SCC_CYAN, IDC_SCC_BLACK, OnChangePercent)
    ON_CONTROL_RANGE(EN_CHANGE, IDC_SCC_MAGENTA, IDC_SCC_MAGENTA, OnChangePercent)
    ON_CONTROL_RANGE(EN_CHANGE, IDC_SCC_YELLOW, IDC_SCC_YELLOW, OnChangePercent)
    ON_EN_CHANGE(IDC_SCC_TOLERANCE, OnChangeTolerance)
    ON_MESSAGE(WM_EYEDROPPER_MOVE, OnDropperMove)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CEndPointsDialog, CEffectDialogBase)
    ON_CONTROL_RANGE(EN_CHANGE, 1167, 1180, OnChangeValue)
    ON_CONTROL_RANGE(EN_CHANGE, 1310, 1310, OnChangeValue)
    ON_CONTROL_RANGE(BN_CLICKED, IDC_END_WHITE_POINT, IDC_END_BLACK_POINT, OnPointRadio)
    ON_BN_CLICKED(IDC_END_BRIGHTNESS, OnBrightness)
    ON_MESSAGE(WM_EYEDROPPER_MOVE, OnDropperMove)
END_MESSAGE_MAP()

namespace {

// Side of the square plot in pixels. levelsTransferCurve returns 110 points with rows counted for
// this height, so the two have to change together.
constexpr int GRAPH_SIZE = 110;
// Position of "Custom" in SCC_RANGES; the tolerance, the swatch and the eyedropper are offered for
// this entry alone.
constexpr int SCC_CUSTOM = 9;
// Position of "Grays", taken when a record names a range outside the list.
constexpr int SCC_DEFAULT_RANGE = 7;
// The position in this table is the plate number stored in plate2change. The edits' ids do not
// follow that order as one run, hence the table here and the separate magenta and yellow entries
// in the message map.
const UINT SCC_EDITS[CSelectiveColorDialog::PLATES] = {IDC_SCC_CYAN, IDC_SCC_MAGENTA, IDC_SCC_YELLOW, IDC_SCC_BLACK};
const UINT SCC_SLIDERS[CSelectiveColorDialog::PLATES] = {IDC_SCC_CYAN_SLIDER, IDC_SCC_MAGENTA_SLIDER,
                                                         IDC_SCC_YELLOW_SLIDER, IDC_SCC_BLACK_SLIDER};
// The position in this list is the value stored in color2correct, so reordering the names would
// change the meaning of existing records.
const char *const SCC_RANGES[] = {"Reds", "Greens", "Blues", "Cyans", "Magentas", "Yellows", "Whites", "Grays",
                                  "Blacks", "Custom"};
// The mode button's face: two arrows for a two-way plate, one for a
// one-way plate.
const char *const SCC_MODE_TWO_WAY = "<>";
const char *const SCC_MODE_ONE_WAY = ">";

int clampInt(int value, int nMin, int nMax) { return value < nMin ? nMin : value > nMax ? nMax : value; }

// The whole part of max x fraction, held to 0..max.
int levelOfFraction(float fraction, int maxLevel)
{
    // With a maximum of 255, a fraction of 0.5 gives 127.5 and so level 127.
    const float level = float(maxLevel) * fraction;
    // Written as a negated comparison so that a NaN also ends at 0.
    if (!(level >= 0.0f))
        return 0;
    // The upper end is tested before the cast, since a float too large for an int has no defined
    // conversion.
    return level >= float(maxLevel) ? maxLevel : int(std::trunc(level));
}

// Rounds to the nearest percent, where levelOfFraction cuts off: 0.126 becomes 13.1 and so 13, not
// 12. Negative values and NaN give 0, large ones 100.
int percentOfFraction(float fraction)
{
    const float percent = (fraction + 0.005f) * 100.0f;
    if (!(percent >= 0.0f))
        return 0;
    return percent >= 100.0f ? 100 : int(std::trunc(percent));
}

// The caller owns the colour and sets its RGB before reading anything from it.
std::unique_ptr<COLOR> newRgbColor()
{
    return std::make_unique<RGB_COLOR>(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
}

// A small square of one colour, the channel picker's entry.
void makeSwatchBitmap(CBitmap &bitmap, COLORREF color)
{
    constexpr int SIDE = 16;
    std::vector<uint8_t> bits(size_t(SIDE * SIDE * 4));
    for (size_t i = 0; i < bits.size(); i += 4) {
        // A COLORREF keeps red in its low byte, while a 32-bit bitmap stores blue first, so the
        // bytes go in reverse: RGB(255, 0, 0) is written as 0, 0, 255, 0.
        bits[i] = uint8_t(color >> 16);
        bits[i + 1] = uint8_t(color >> 8);
        bits[i + 2] = uint8_t(color);
        bits[i + 3] = 0;
    }
    bitmap.CreateBitmap(SIDE, SIDE, 1, 32, bits.data());
}

} // namespace

// Spreads the histogram's levels evenly over the columns and scales the counts so that the peak
// reaches the full height. Levels that share a column are not added up; the largest count stands
// for them, which keeps a column from rising above the peak.
std::vector<int> histogramColumns(const HISTOGRAM_ARRAY &histogram, int columns, int height)
{
    std::vector<int> heights(size_t(std::max(columns, 0)), 0);
    const int64_t peak = histogram.viewPeakLevel();
    // An empty histogram has a peak of 0, which would be the divisor below; it gives columns of
    // height 0 instead.
    if (peak <= 0 || columns <= 0)
        return heights;
    std::vector<int32_t> most(heights.size(), 0);
    for (int level = 0; level < HISTOGRAM_LEVELS; ++level) {
        int32_t count = 0;
        histogram.viewCountAt(level, &count);
        int32_t &column = most[size_t(level * columns / HISTOGRAM_LEVELS)];
        column = std::max(column, count);
    }
    // The product is formed in 64 bits because a large count times the height can exceed an int. A
    // count of 50 with a peak of 200 and a height of 110 gives 27.
    for (size_t k = 0; k < heights.size(); ++k)
        heights[k] = int(int64_t(most[k]) * height / peak);
    return heights;
}

// Gives for each of the 110 plot columns the row of the curve, counted downwards from the top.
// With the full range in and out and gamma 1, column 0 lies at row 110 and column 109 at row 1.
// Left of the input low the curve is flat at the output low, right of the input high flat at the
// output high.
std::array<int, 110> levelsTransferCurve(int maxLevel, int inLow, int inHigh, int outLow, int outHigh, float gamma)
{
    // Maps a level to 0..109, the plot's column numbers: with a maximum of 255, level 128 gives
    // 54.7 and so 54.
    const auto scaled = [maxLevel](int value) {
        return maxLevel > 0 ? int(std::trunc(double(value) / maxLevel * 109.0)) : 0;
    };
    const int a = scaled(inLow), d = scaled(inHigh), b = scaled(outLow), e = scaled(outHigh);
    // Gamma 0 is the steepest bend: every level below the input high stays
    // at the output low.
    const double exponent = gamma > 0.0f ? 1.0 / double(gamma) : HUGE_VAL;
    std::array<int, 110> curve{};
    for (int h = 0; h < 110; ++h) {
        if (h <= a) {
            curve[size_t(h)] = 110 - b;
        } else if (h <= d) {
            // Here h is above a and at most d, so d - a is at least 1 even when both input levels
            // fall on the same column.
            const double x = double(h - a) / double(d - a);
            // A gamma above 1 makes the exponent smaller than 1 and lifts the middle: with gamma
            // 2, an x of 0.25 becomes 0.5.
            const double lifted = std::pow(x, exponent) * double(e - b);
            curve[size_t(h)] = 110 - int(std::trunc(std::isfinite(lifted) ? lifted : 0.0)) - b;
        } else {
            curve[size_t(h)] = 110 - e;
        }
    }
    return curve;
}

// ---- the histogram graph

BOOL CHistogramGraph::SubclassItem(CWnd *pParent, UINT nID, int columns, int height)
{
    CRect place;
    DWORD style = 0;
    // The dialog's item serves as a placeholder for the graph's position; without it there is no
    // graph.
    if (!AfxTakeItemPlace(pParent, nID, &place, &style))
        return FALSE;
    m_columns = columns;
    m_height = height;
    // Only the top left corner comes from the item. The size is the plot plus two pixels on every
    // side, so 110 columns make a window 114 wide, and OnPaintDC starts drawing at offset 2 to
    // match.
    const CRect area{place.left, place.top, place.left + columns + 4, place.top + height + 4};
    if (!CWnd::Create(nullptr, "", WS_CHILD | WS_VISIBLE, area, pParent, nID))
        return FALSE;
    m_heights.assign(size_t(columns), 0);
    return TRUE;
}

void CHistogramGraph::SetHistogram(const HISTOGRAM_ARRAY *histogram)
{
    // A null histogram flattens the graph to empty columns.
    m_heights = histogram != nullptr ? histogramColumns(*histogram, m_columns, m_height)
                                     : std::vector<int>(size_t(m_columns), 0);
    if (IsWindow())
        Invalidate();
}

void CHistogramGraph::SetCurve(const std::vector<int> &curve)
{
    m_curve = curve;
    // The curve is kept even without a window, so a caller need not ask whether the graph was
    // created.
    if (IsWindow())
        Invalidate();
}

void CHistogramGraph::OnPaintDC(CDC *pDC)
{
    CRect client;
    GetClientRect(&client);
    // Three fills, each covering part of the last, leave a one-pixel sunken edge: grey at the top
    // and left, white at the bottom and right, the face colour inside.
    pDC->FillSolidRect(client, RGB(128, 128, 128));
    pDC->FillSolidRect(CRect{client.left + 1, client.top + 1, client.right, client.bottom}, RGB(255, 255, 255));
    pDC->FillSolidRect(CRect{client.left + 1, client.top + 1, client.right - 1, client.bottom - 1},
                       RGB(212, 208, 200));
    CPen columnPen(PS_SOLID, 1, RGB(0, 0, 0));
    CPen *old = pDC->SelectObject(&columnPen);
    const int base = 2 + m_height;
    for (size_t k = 0; k < m_heights.size(); ++k) {
        if (m_heights[k] <= 0)
            continue;
        pDC->MoveTo(2 + int(k), base);
        // LineTo leaves out its end point, so a column of height n paints n pixels, from the base
        // row upwards.
        pDC->LineTo(2 + int(k), base - m_heights[k]);
    }
    CPen curvePen(PS_SOLID, 1, RGB(255, 0, 0));
    pDC->SelectObject(&curvePen);
    for (size_t h = 0; h < m_curve.size(); ++h) {
        if (h == 0)
            pDC->MoveTo(2, 2 + m_curve[0]);
        else
            pDC->LineTo(2 + int(h), 2 + m_curve[h]);
    }
    // The former pen goes back before the two local pens are destroyed, as a pen must not be
    // deleted while a device context has it selected.
    pDC->SelectObject(old);
}

int currentColorModel(PICTURE *picture) { return effectDialogHost().colorModel(picture); }

// ---- Histogram

CHistogramDialog::CHistogramDialog(CONTRAST_MAP_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host)
    : CEffectDialogBase(op, IDD_HISTOGRAM, pParent, IDC_EFFECT_BEFORE, IDC_EFFECT_AFTER, bApplyAllowed, host,
                        nullptr),
      m_mapOp(op)
{
    m_model = currentColorModel(m_picture);
    // A model not listed here counts to 255, whereas CEndPointsDialog lists its 255 models and
    // gives the rest 100. A new model number has to be considered in both places.
    m_maxLevel = m_model == 6 || m_model == 7 || m_model == 8 || m_model == 12 ? 100 : 255;
    if (m_picture != nullptr) {
        // Data is acquired only for an operation that is not a recorded one, and the view call
        // follows only when no error is pending.
        if (!IsRecorded())
            op->acquireData();
        // The result is not used: the histogram that gets drawn is copied from the parameters read
        // further down.
        HISTOGRAM shown = nullptr;
        if (!errorPending())
            op->view(&shown, TRUE);
    }
    // The failure is shown here, but construction goes on with whatever parameters the operation
    // holds.
    if (errorPending())
        showPendingDocviewError();
    GEOM_INTERP *interp = nullptr;
    CONTRAST_MAP_PARAMS params;
    op->viewParams(&interp, &params);
    m_histogram = params.histogram;
    // The channel indexes the parameter sets and the picker's four entries, so a stored number
    // outside 0..3 must not get through.
    m_channel = clampInt(params.channel, 0, 3);
    ReadChannel();
}

int CHistogramDialog::LevelOf(float fraction) const { return levelOfFraction(fraction, m_maxLevel); }

int CHistogramDialog::GammaToSlider(float gamma)
{
    if (!(gamma >= 0.0f))
        return -100;
    const float s = gamma >= 1.0f ? (gamma - 1.0f) * 10.0f : (gamma - 1.0f) * 100.0f;
    return s >= 100.0f ? 100 : int(std::trunc(s));
}

// The way back: 15 gives 2.5, -50 gives 0.5, and the ends -100 and 100 give about 0 and 11.
float CHistogramDialog::SliderToGamma(int value)
{
    return value > 0 ? 1.0f + float(value) * 0.1f : 1.0f + float(value) * 0.01f;
}

// Loads the members from the set of m_channel, which must be chosen beforehand. The controls are
// not touched; OnChannel moves them afterwards.
void CHistogramDialog::ReadChannel()
{
    GEOM_INTERP *interp = nullptr;
    CONTRAST_MAP_PARAMS params;
    m_mapOp->viewParams(&interp, &params);
    const CONTRAST_MAP_SET &set = params.sets[m_channel];
    m_inLow = LevelOf(set.inputLow);
    // The high level is raised to the low one if need be, because the change handlers use each as
    // the other's limit and a crossed pair would leave them an empty range.
    m_inHigh = std::max(m_inLow, LevelOf(set.inputHigh));
    m_outLow = LevelOf(set.outputLow);
    m_outHigh = std::max(m_outLow, LevelOf(set.outputHigh));
    m_gamma = GammaToSlider(set.midtone);
}

// Recomputed from the members, so the graph shows what the controls say; the gamma goes through
// the slider's scale first.
std::vector<int> CHistogramDialog::Curve() const
{
    const std::array<int, 110> curve =
        levelsTransferCurve(m_maxLevel, m_inLow, m_inHigh, m_outLow, m_outHigh, SliderToGamma(m_gamma));
    return {curve.begin(), curve.end()};
}

BOOL CHistogramDialog::OnInitDialog()
{
    // The edits are taken over before the base class initialises, and a failure ends the dialog's
    // setup while m_ready is still FALSE.
    if (!m_inLowEdit.SubclassItem(IDC_HISTOGRAM_IN_LOW, this, 0, m_maxLevel, FALSE, FALSE) ||
        !m_inHighEdit.SubclassItem(IDC_HISTOGRAM_IN_HIGH, this, 0, m_maxLevel, FALSE, FALSE) ||
        !m_outLowEdit.SubclassItem(IDC_HISTOGRAM_OUT_LOW, this, 0, m_maxLevel, FALSE, FALSE) ||
        !m_outHighEdit.SubclassItem(IDC_HISTOGRAM_OUT_HIGH, this, 0, m_maxLevel, FALSE, FALSE) ||
        !m_gammaEdit.SubclassItem(IDC_HISTOGRAM_GAMMA, this, -100, 100, TRUE, FALSE))
        return FALSE;
    if (!CEffectDialogBase::OnInitDialog())
        return FALSE;
    WriteEdits();
    m_inSlider.CreateFromItem(IDC_HISTOGRAM_IN_SLIDER, this, m_maxLevel, 0, m_inLow, m_inHigh);
    m_inSlider.SetBuddyEdits(IDC_HISTOGRAM_IN_LOW, IDC_HISTOGRAM_IN_HIGH, FALSE, m_inLow, m_inHigh);
    m_outSlider.CreateFromItem(IDC_HISTOGRAM_OUT_SLIDER, this, m_maxLevel, 0, m_outLow, m_outHigh, 0, FALSE);
    m_outSlider.SetBuddyEdits(IDC_HISTOGRAM_OUT_LOW, IDC_HISTOGRAM_OUT_HIGH, FALSE, m_outLow, m_outHigh);
    m_gammaSlider.CreateFromItem(IDC_HISTOGRAM_GAMMA_SLIDER, this, 100, -100, m_gamma);
    m_gammaSlider.SetBuddyEdit(IDC_HISTOGRAM_GAMMA, m_gamma);
    // The order of the faces is the channel number: grey for 0, then red, green and blue.
    const COLORREF faces[4] = {RGB(128, 128, 128), RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
    uintptr_t entries[5] = {0, 0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        makeSwatchBitmap(m_channelBitmaps[i], faces[i]);
        // The entries point at bitmaps that are members, not locals, so the addresses stay good
        // after this method returns.
        entries[i] = uintptr_t(&m_channelBitmaps[i]);
    }
    m_picker.SubclassItem(IDC_HISTOGRAM_CHANNEL, this, entries, m_channel, FALSE, 4);
    // A missing graph item is no failure; the dialog works without the graph.
    if (m_graph.SubclassItem(this, IDC_HISTOGRAM_AREA, GRAPH_SIZE, GRAPH_SIZE)) {
        m_graph.SetHistogram(&m_histogram);
        m_graph.SetCurve(Curve());
    }
    m_ready = TRUE;
    return TRUE;
}

// Writing an edit sends EN_CHANGE at once, and the handler would then store a mixture of new and
// old values. m_ready is lowered meanwhile and put back to its former value, not to TRUE, because
// OnInitDialog calls this before the dialog is ready.
void CHistogramDialog::WriteEdits()
{
    const BOOL ready = m_ready;
    m_ready = FALSE;
    SetDlgItemInt(IDC_HISTOGRAM_IN_LOW, UINT(m_inLow));
    SetDlgItemInt(IDC_HISTOGRAM_IN_HIGH, UINT(m_inHigh));
    SetDlgItemInt(IDC_HISTOGRAM_OUT_LOW, UINT(m_outLow));
    SetDlgItemInt(IDC_HISTOGRAM_OUT_HIGH, UINT(m_outHigh));
    // The cast keeps the bits of a negative position, and SetDlgItemInt treats its value as signed
    // by default, so -50 appears as -50.
    SetDlgItemInt(IDC_HISTOGRAM_GAMMA, UINT(m_gamma));
    m_ready = ready;
}

// Brings the sliders in line with the members. A pair slider in mid-drag is left alone, so that
// setting its positions does not disturb the drag.
void CHistogramDialog::MoveSliders()
{
    if (m_inSlider.IsWindow() && !m_inSlider.IsDragging())
        m_inSlider.SetRangeAndPositions(m_maxLevel, 0, m_inLow, m_inHigh);
    if (m_outSlider.IsWindow() && !m_outSlider.IsDragging())
        m_outSlider.SetRangeAndPositions(m_maxLevel, 0, m_outLow, m_outHigh);
    if (m_gammaSlider.IsWindow())
        m_gammaSlider.SetPos(m_gamma);
}

void CHistogramDialog::OnChangeInLow()
{
    if (!m_ready)
        return;
    // The low level may go up to the present high one and no further: with a high of 200 the range
    // is 0 to 200. The other three level handlers bound their edits by the partner level in the
    // same way.
    ReadIntEdit(m_inLowEdit, 0, m_inHigh, m_inLow, nullptr);
    MoveSliders();
    ParametersChanged();
}

void CHistogramDialog::OnChangeInHigh()
{
    if (!m_ready)
        return;
    ReadIntEdit(m_inHighEdit, m_inLow, m_maxLevel, m_inHigh, nullptr);
    MoveSliders();
    ParametersChanged();
}

void CHistogramDialog::OnChangeOutLow()
{
    if (!m_ready)
        return;
    ReadIntEdit(m_outLowEdit, 0, m_outHigh, m_outLow, nullptr);
    MoveSliders();
    ParametersChanged();
}

void CHistogramDialog::OnChangeOutHigh()
{
    if (!m_ready)
        return;
    ReadIntEdit(m_outHighEdit, m_outLow, m_maxLevel, m_outHigh, nullptr);
    MoveSliders();
    ParametersChanged();
}

void CHistogramDialog::OnChangeGamma()
{
    if (!m_ready)
        return;
    // The slider is passed along with the edit here, so this handler has no call to MoveSliders.
    ReadIntEdit(m_gammaEdit, -100, 100, m_gamma, &m_gammaSlider);
    ParametersChanged();
}

// The former channel needs no saving, as its changes were stored when they were made. The new
// channel must be set before ReadChannel, and the members loaded before the sliders and edits are
// written from them. The last call records the channel choice itself and redraws the curve.
void CHistogramDialog::OnChannel()
{
    if (!m_ready)
        return;
    m_channel = clampInt(m_picker.GetSelection(), 0, 3);
    ReadChannel();
    MoveSliders();
    WriteEdits();
    ParametersChanged();
}

void CHistogramDialog::ParametersChanged()
{
    GEOM_INTERP *interp = nullptr;
    CONTRAST_MAP_PARAMS params;
    // The full parameters are read first and one channel's set is replaced, so that the other
    // channels and the remaining fields go back unchanged.
    m_mapOp->viewParams(&interp, &params);
    CONTRAST_MAP_SET &set = params.sets[m_channel];
    const float top = float(m_maxLevel);
    // Levels go back as fractions of the dialog's maximum: 51 of 255 is stored as 0.2.
    set.inputLow = float(m_inLow) / top;
    set.inputHigh = float(m_inHigh) / top;
    set.midtone = SliderToGamma(m_gamma);
    set.outputLow = float(m_outLow) / top;
    set.outputHigh = float(m_outHigh) / top;
    params.channel = m_channel;
    m_mapOp->setParams(params);
    // After a failed setter the dialog is not marked changed and the graph keeps its old curve.
    if (!SetterSucceeded())
        return;
    MarkChanged(TRUE);
    m_graph.SetCurve(Curve());
}

// Checks the edits in the order of the table and stops at the first one refused, with m_okRefused
// set and the dialog still open. A check is given the member's address, so it can alter the value.
void CHistogramDialog::OnOK()
{
    m_okRefused = FALSE;
    struct CHECK {
        CIntEdit *edit;
        int nMin, nMax;
        // A level is bounded by its partner here as well, so a pair cannot be accepted with low
        // above high.
        int *value;
    } checks[] = {{&m_inLowEdit, 0, std::min(m_inHigh, m_maxLevel), &m_inLow},
                  {&m_inHighEdit, std::min(m_inLow, m_maxLevel), m_maxLevel, &m_inHigh},
                  {&m_outLowEdit, 0, std::min(m_outHigh, m_maxLevel), &m_outLow},
                  {&m_outHighEdit, std::min(m_outLow, m_maxLevel), m_maxLevel, &m_outHigh},
                  {&m_gammaEdit, -100, 100, &m_gamma}};
    for (const CHECK &check : checks) {
        if (check.edit->IsWindow() && check.edit->CheckRange(check.nMin, check.nMax, check.value, TRUE, nullptr)) {
            m_okRefused = TRUE;
            return;
        }
    }
    CEffectDialogBase::OnOK();
}

// ---- Selective Color Correction

CSelectiveColorDialog::CSelectiveColorDialog(SCC_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host)
    : CEffectDialogBase(op, IDD_SELECTIVE_COLOR, pParent, IDC_EFFECT_BEFORE, IDC_EFFECT_AFTER, bApplyAllowed, host,
                        nullptr),
      m_sccOp(op), m_customColor(newRgbColor())
{
    m_customColor->setRGB(0.0f, 0.0f, 0.0f);
    GEOM_INTERP *interp = nullptr;
    SCC_PARAMS params;
    op->viewParams(&interp, &params);
    // A record with no corrections, or with more than there are plates, is ignored and the members
    // keep their initial values.
    if (params.count > 0 && params.count <= PLATES) {
        // Range, tolerance and custom colour are shared by the whole dialog, so the first
        // correction speaks for the rest; ParametersChanged writes the same values into each
        // entry.
        const SCC_CORRECTION &first = params.corrections[0];
        m_tolerance = clampInt(first.tolerance, 1, 100);
        m_colorRange = first.color2correct >= 0 && first.color2correct <= SCC_CUSTOM ? first.color2correct
                                                                                      : SCC_DEFAULT_RANGE;
        // Holds a colour component to 0..1; the negated test sends NaN to 0.
        const auto fraction = [](float value) { return !(value >= 0.0f) ? 0.0f : value > 1.0f ? 1.0f : value; };
        m_customColor->setRGB(fraction(first.customColor[0]), fraction(first.customColor[1]),
                              fraction(first.customColor[2]));
        for (int i = 0; i < params.count; ++i) {
            const SCC_CORRECTION &entry = params.corrections[i];
            // The plate number indexes the arrays below, so an entry outside them is passed over.
            if (entry.plate2change < 0 || entry.plate2change >= PLATES)
                continue;
            const int plate = entry.plate2change;
            m_twoWay[plate] = entry.plateFlag != 0 ? TRUE : FALSE;
            // The direction has to be known first, as it sets the lower limit: -30 stays on a
            // two-way plate and becomes 0 on a one-way plate.
            m_percent[plate] = clampInt(entry.platePercent, m_twoWay[plate] ? -100 : 0, 100);
        }
    }
    if (errorPending())
        showPendingDocviewError();
}

// Defaulted here, where color.h makes COLOR a complete type that the pointer in m_customColor can
// delete.
CSelectiveColorDialog::~CSelectiveColorDialog() = default;

COLORREF CSelectiveColorDialog::GetCustomColor() const { return colorRefOf(m_customColor.get()); }

BOOL CSelectiveColorDialog::OnInitDialog()
{
    for (int plate = 0; plate < PLATES; ++plate)
        if (!m_percentEdit[plate].SubclassItem(SCC_EDITS[plate], this, m_twoWay[plate] ? -100 : 0, 100, TRUE, FALSE))
            return FALSE;
    if (!m_toleranceEdit.SubclassItem(IDC_SCC_TOLERANCE, this, 1, 100, FALSE, FALSE))
        return FALSE;
    if (!CEffectDialogBase::OnInitDialog())
        return FALSE;
    if (auto *list = dynamic_cast<CComboBox *>(GetDlgItem(IDC_SCC_COLORS)); list != nullptr) {
        list->ResetContent();
        // The selection's position is what gets stored, so the list has to keep the order in which
        // the names are added.
        for (const char *name : SCC_RANGES)
            list->AddString(name);
        list->SetCurSel(m_colorRange);
    }
    if (m_swatch.SubclassItem(this, IDC_SCC_SWATCH))
        m_swatch.SetColor(GetCustomColor());
    m_dropper.SubclassItem(this, IDC_SCC_EYEDROPPER);
    SetDlgItemInt(IDC_SCC_TOLERANCE, UINT(m_tolerance));
    TieSpin(m_toleranceSpin, IDC_SCC_TOLERANCE_SPIN, m_toleranceEdit, 100, 1, m_tolerance);
    for (int plate = 0; plate < PLATES; ++plate) {
        SetDlgItemInt(int(SCC_EDITS[plate]), UINT(m_percent[plate]));
        if (m_slider[plate].CreateFromItem(SCC_SLIDERS[plate], this, 100, 0, m_percent[plate]))
            m_slider[plate].SetBuddyEdit(SCC_EDITS[plate], m_percent[plate]);
    }
    // Comes after the sliders are made: they start with a lower end of 0, and this call gives the
    // two-way plates -100.
    RefreshLayout();
    m_ready = TRUE;
    return TRUE;
}

// Fits the controls to the chosen range and the plates' directions without storing anything. It
// reads m_colorRange, m_twoWay and m_percent, so these are changed before the call.
void CSelectiveColorDialog::RefreshLayout()
{
    const BOOL custom = m_colorRange == SCC_CUSTOM ? TRUE : FALSE;
    for (UINT id : {UINT(IDC_SCC_TOLERANCE), UINT(IDC_SCC_TOLERANCE_SPIN), UINT(IDC_SCC_TOLERANCE_LABEL)})
        enableDialogItem(this, id, custom);
    showDialogItem(this, IDC_SCC_EYEDROPPER, custom);
    showDialogItem(this, IDC_SCC_SWATCH, custom);
    for (int plate = 0; plate < PLATES; ++plate) {
        const int lower = m_twoWay[plate] ? -100 : 0;
        // The mode buttons' ids run on from cyan in plate order, which OnModeButton relies on too.
        SetDlgItemText(int(IDC_SCC_CYAN_MODE) + plate, m_twoWay[plate] ? SCC_MODE_TWO_WAY : SCC_MODE_ONE_WAY);
        if (m_slider[plate].IsWindow())
            m_slider[plate].SetRangeAndPos(100, lower, m_percent[plate]);
        m_percentEdit[plate].m_bSigned = m_twoWay[plate] ? 1 : 0;
    }
}

void CSelectiveColorDialog::OnSelChangeColors()
{
    if (!m_ready)
        return;
    if (auto *list = dynamic_cast<CComboBox *>(GetDlgItem(IDC_SCC_COLORS)); list != nullptr)
        m_colorRange = clampInt(list->GetCurSel(), 0, SCC_CUSTOM);
    RefreshLayout();
    ParametersChanged();
}

// The plate's direction is part of the record: the flip is stored at once.
void CSelectiveColorDialog::OnModeButton(UINT nID)
{
    if (!m_ready)
        return;
    const int plate = int(nID - IDC_SCC_CYAN_MODE);
    // A plate about to become one-way cannot keep a negative percentage: -40 is set to 0 before
    // the flip. A positive value stays as it is.
    if (m_twoWay[plate] && m_percent[plate] < 0) {
        m_percent[plate] = 0;
        const BOOL ready = m_ready;
        // Keeps the edit's EN_CHANGE from storing the new percentage with the old direction; the
        // call at the end stores both together.
        m_ready = FALSE;
        SetDlgItemInt(int(SCC_EDITS[plate]), 0);
        m_ready = ready;
    }
    m_twoWay[plate] = m_twoWay[plate] ? FALSE : TRUE;
    RefreshLayout();
    ParametersChanged();
}

// Answers -1 for an id that is no plate's edit, which the message map's cyan to black range could
// let through.
int CSelectiveColorDialog::PlateOfEdit(UINT nID) const
{
    for (int plate = 0; plate < PLATES; ++plate)
        if (SCC_EDITS[plate] == nID)
            return plate;
    return -1;
}

void CSelectiveColorDialog::OnChangePercent(UINT nID)
{
    if (!m_ready)
        return;
    const int plate = PlateOfEdit(nID);
    if (plate < 0)
        return;
    // The limit follows the plate's present direction, and the edit's sign flag is set to agree
    // before the text is read.
    const int lower = m_twoWay[plate] ? -100 : 0;
    m_percentEdit[plate].m_bSigned = lower < 0 ? 1 : 0;
    ReadIntEdit(m_percentEdit[plate], lower, 100, m_percent[plate], &m_slider[plate]);
    ParametersChanged();
}

// The tolerance is stored as the percentages are: Apply and OK perform
// what the dialog shows.
void CSelectiveColorDialog::OnChangeTolerance()
{
    if (!m_ready)
        return;
    OnIntEditChanged(IDC_SCC_TOLERANCE, m_tolerance, 1, 100, m_toleranceGuard, nullptr);
    // Holds the member to the range that OnOK checks, whatever the call above left in it.
    m_tolerance = clampInt(m_tolerance, 1, 100);
    ParametersChanged();
}

void CSelectiveColorDialog::OnPickColor()
{
    uint32_t picked = 0;
    // When no colour is picked, the custom colour and the record stay as they were.
    if (!effectDialogHost().pickColor(this, uint32_t(GetCustomColor()), &picked))
        return;
    setColorFromRef(m_customColor.get(), COLORREF(picked));
    m_swatch.SetColor(GetCustomColor());
    ParametersChanged();
}

// A colour picked off the picture is the custom colour at once, stored as
// a typed change is.
LRESULT CSelectiveColorDialog::OnDropperMove(WPARAM wParam, LPARAM lParam)
{
    const auto *point = reinterpret_cast<const CPoint *>(lParam);
    uint32_t picked = 0;
    // The id and the null test come first, so the point is not read for another sender or an empty
    // message. Where no colour is found nothing is stored, unlike in the End Points dialog.
    if (wParam != IDC_SCC_EYEDROPPER || point == nullptr ||
        !effectDialogHost().colorAtScreen(point->x, point->y, &picked))
        return 0;
    setColorFromRef(m_customColor.get(), COLORREF(picked));
    m_swatch.SetColor(GetCustomColor());
    ParametersChanged();
    return 0;
}

// Builds the record anew from the members, with an entry for each plate that has something to say.
// With cyan one-way at 20, yellow two-way at 0 and the others one-way at 0, count is 2 and the
// entries are for plates 0 and 2.
void CSelectiveColorDialog::ParametersChanged()
{
    float red = 0.0f, green = 0.0f, blue = 0.0f;
    m_customColor->viewRGB(&red, &green, &blue);
    SCC_PARAMS params;
    params.count = 0;
    for (int plate = 0; plate < PLATES; ++plate) {
        // A one-way plate at 0 changes nothing and is left out. A two-way plate at 0 is kept,
        // because its entry is where the direction is recorded for the next opening.
        if (!m_twoWay[plate] && m_percent[plate] == 0)
            continue;
        SCC_CORRECTION &entry = params.corrections[params.count++];
        entry.color2correct = m_colorRange;
        entry.customColor[0] = red;
        entry.customColor[1] = green;
        entry.customColor[2] = blue;
        entry.tolerance = int16_t(m_tolerance);
        entry.plate2change = plate;
        entry.plateFlag = m_twoWay[plate] ? 1 : 0;
        entry.platePercent = int16_t(m_percent[plate]);
    }
    m_sccOp->setParams(params);
    if (SetterSucceeded())
        MarkChanged(TRUE);
}

// The plates are checked before the tolerance, each against the limits of its direction, and the
// first refusal keeps the dialog open.
void CSelectiveColorDialog::OnOK()
{
    m_okRefused = FALSE;
    for (int plate = 0; plate < PLATES; ++plate) {
        if (m_percentEdit[plate].IsWindow() &&
            m_percentEdit[plate].CheckRange(m_twoWay[plate] ? -100 : 0, 100, &m_percent[plate], TRUE, &m_slider[plate])) {
            m_okRefused = TRUE;
            return;
        }
    }
    if (m_toleranceEdit.IsWindow() && m_toleranceEdit.CheckRange(1, 100, &m_tolerance, TRUE, nullptr)) {
        m_okRefused = TRUE;
        return;
    }
    CEffectDialogBase::OnOK();
}

// ---- End Points

const UINT CEndPointsDialog::BLACK_EDITS[ROWS] = {1310, 1169, 1173, 1177};
// From the second row on, ids run black edit, black spin, white edit, white spin, as in 1169 to
// 1172. The first row's black pair is 1310 and 1311, so the message map names 1310 apart from the
// range 1167 to 1180.
const UINT CEndPointsDialog::WHITE_EDITS[ROWS] = {1167, 1171, 1175, 1179};
const UINT CEndPointsDialog::BLACK_SPINS[ROWS] = {1311, 1170, 1174, 1178};
const UINT CEndPointsDialog::WHITE_SPINS[ROWS] = {1168, 1172, 1176, 1180};

CEndPointsDialog::CEndPointsDialog(END_POINTS_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host)
    : CEffectDialogBase(op, IDD_END_POINTS, pParent, IDC_EFFECT_BEFORE, IDC_EFFECT_AFTER, bApplyAllowed, host,
                        nullptr),
      m_pointsOp(op)
{
    GEOM_INTERP *interp = nullptr;
    END_POINTS_PARAMS params;
    op->viewAttributes(&interp, &params);
    m_whiteSelected = params.whitePointPicked != 0 ? TRUE : FALSE;
    // Without a picture the levels are those of an RGB picture.
    m_model = currentColorModel(m_picture);
    // These are the models for which VisibleRows gives one or three rows; the two lists have to
    // stay in step.
    m_maxLevel = m_model == 1 || m_model == 3 || m_model == 4 || m_model == 5 || m_model == 13 ? 255 : 100;
    m_brightLow = percentOfFraction(params.outputLow);
    // Keeps the pair in order should the record hold a high below its low.
    m_brightHigh = std::max(m_brightLow, percentOfFraction(params.outputHigh));
    // For model 12 the record's two points are exchanged against the dialog's columns.
    // ParametersChanged makes the same exchange on writing, so both places must agree on the
    // model.
    const bool whiteFirst = m_model == 12;
    for (int row = 0; row < ROWS; ++row) {
        const float black = whiteFirst ? params.whitePoint[row] : params.blackPoint[row];
        const float white = whiteFirst ? params.blackPoint[row] : params.whitePoint[row];
        m_black[row] = levelOfFraction(black, m_maxLevel);
        m_white[row] = levelOfFraction(white, m_maxLevel);
    }
    if (errorPending())
        showPendingDocviewError();
}

// One or three rows go with a maximum of 255 and four rows with 100. OnDropperMove depends on this
// when it scales grey by 255 and inks by 100.
int CEndPointsDialog::VisibleRows() const
{
    if (m_model == 13)
        return 1;
    return m_model == 1 || m_model == 3 || m_model == 4 || m_model == 5 ? 3 : 4;
}

BOOL CEndPointsDialog::OnInitDialog()
{
    // All four rows are wired, including those LayOutRows hides later, so the loops over ROWS find
    // their edits whatever the model is.
    for (int row = 0; row < ROWS; ++row)
        if (!m_blackEdit[row].SubclassItem(BLACK_EDITS[row], this, 0, m_maxLevel, FALSE, FALSE) ||
            !m_whiteEdit[row].SubclassItem(WHITE_EDITS[row], this, 0, m_maxLevel, FALSE, FALSE))
            return FALSE;
    if (!CEffectDialogBase::OnInitDialog())
        return FALSE;
    for (int row = 0; row < ROWS; ++row) {
        SetDlgItemInt(int(BLACK_EDITS[row]), UINT(m_black[row]));
        SetDlgItemInt(int(WHITE_EDITS[row]), UINT(m_white[row]));
        TieSpin(m_blackSpin[row], BLACK_SPINS[row], m_blackEdit[row], m_maxLevel, 0, m_black[row]);
        TieSpin(m_whiteSpin[row], WHITE_SPINS[row], m_whiteEdit[row], m_maxLevel, 0, m_white[row]);
    }
    CheckRadioButton(IDC_END_WHITE_POINT, IDC_END_BLACK_POINT,
                     m_whiteSelected ? IDC_END_WHITE_POINT : IDC_END_BLACK_POINT);
    m_blackDropper.SubclassItem(this, IDC_END_BLACK_DROPPER);
    m_whiteDropper.SubclassItem(this, IDC_END_WHITE_DROPPER);
    if (m_brightness.CreateFromItem(IDC_END_BRIGHTNESS, this, 100, 0, m_brightLow, m_brightHigh))
        m_brightness.SetBuddyEdits(IDC_END_BRIGHT_LOW, IDC_END_BRIGHT_HIGH, TRUE, m_brightLow, m_brightHigh);
    // Names and hides the rows and then enables the selected point's column, so the radio choice
    // and the controls agree when the dialog first appears.
    LayOutRows();
    m_ready = TRUE;
    return TRUE;
}

void CEndPointsDialog::LayOutRows()
{
    static const char *const RGB_ROWS[ROWS] = {"R", "G", "B", ""};
    static const char *const CMYK_ROWS[ROWS] = {"C", "M", "Y", "K"};
    static const char *const GREY_ROWS[ROWS] = {"Gray", "", "", ""};
    const int rows = VisibleRows();
    const char *const *names = rows == 1 ? GREY_ROWS : rows == 3 ? RGB_ROWS : CMYK_ROWS;
    for (int row = 0; row < ROWS; ++row) {
        const BOOL shown = row < rows ? TRUE : FALSE;
        // The row labels' ids follow one another from IDC_END_ROW_ICON; a hidden row gets an empty
        // name.
        SetDlgItemText(int(IDC_END_ROW_ICON) + row, names[row]);
        for (UINT id : {UINT(IDC_END_ROW_ICON + UINT(row)), BLACK_EDITS[row], WHITE_EDITS[row], BLACK_SPINS[row],
                        WHITE_SPINS[row]})
            showDialogItem(this, id, shown);
    }
    EnableColumns();
}

// Leaves just the selected point's column open to typing and shows its eyedropper alone, so a
// change goes to the point the radio buttons name.
void CEndPointsDialog::EnableColumns()
{
    for (int row = 0; row < ROWS; ++row) {
        for (UINT id : {BLACK_EDITS[row], BLACK_SPINS[row]})
            enableDialogItem(this, id, m_whiteSelected ? FALSE : TRUE);
        for (UINT id : {WHITE_EDITS[row], WHITE_SPINS[row]})
            enableDialogItem(this, id, m_whiteSelected);
    }
    showDialogItem(this, IDC_END_WHITE_DROPPER, m_whiteSelected);
    showDialogItem(this, IDC_END_BLACK_DROPPER, m_whiteSelected ? FALSE : TRUE);
}

void CEndPointsDialog::OnChangeValue(UINT nID)
{
    if (!m_ready)
        return;
    // Finds the row by its edit's id and stores once. The message map's range also covers the
    // spins' ids; these match no edit and fall through without effect.
    for (int row = 0; row < ROWS; ++row) {
        if (BLACK_EDITS[row] == nID)
            ReadIntEdit(m_blackEdit[row], 0, m_maxLevel, m_black[row], nullptr);
        else if (WHITE_EDITS[row] == nID)
            ReadIntEdit(m_whiteEdit[row], 0, m_maxLevel, m_white[row], nullptr);
        else
            continue;
        ParametersChanged();
        return;
    }
}

// Which point the picker sets is part of the record: the choice is stored
// at once.
void CEndPointsDialog::OnPointRadio(UINT nID)
{
    // The range entry in the message map could also pass ids lying between the two buttons, so
    // others are turned away.
    if (!m_ready || (nID != IDC_END_WHITE_POINT && nID != IDC_END_BLACK_POINT))
        return;
    m_whiteSelected = nID == IDC_END_WHITE_POINT ? TRUE : FALSE;
    EnableColumns();
    ParametersChanged();
}

void CEndPointsDialog::OnBrightness()
{
    if (!m_ready)
        return;
    // Both ends are read from the slider itself, whichever of them moved.
    m_brightLow = m_brightness.GetLow();
    m_brightHigh = m_brightness.GetHigh();
    ParametersChanged();
}

// Lowers m_ready while it writes, so that the edits' EN_CHANGE does not store a column with some
// rows new and some old.
void CEndPointsDialog::WriteValues()
{
    const BOOL ready = m_ready;
    m_ready = FALSE;
    for (int row = 0; row < ROWS; ++row) {
        SetDlgItemInt(int(BLACK_EDITS[row]), UINT(m_black[row]));
        SetDlgItemInt(int(WHITE_EDITS[row]), UINT(m_white[row]));
    }
    m_ready = ready;
}

// The selected point takes the colour of the picture under the mouse; the
// record is written on every move, a colour found or not.
LRESULT CEndPointsDialog::OnDropperMove(WPARAM wParam, LPARAM lParam)
{
    // A message from the eyedropper of the point not selected is ignored.
    const UINT selected = m_whiteSelected ? IDC_END_WHITE_DROPPER : IDC_END_BLACK_DROPPER;
    const auto *point = reinterpret_cast<const CPoint *>(lParam);
    if (!m_ready || wParam != selected || point == nullptr)
        return 0;
    uint32_t picked = 0;
    if (effectDialogHost().colorAtScreen(point->x, point->y, &picked)) {
        int *column = m_whiteSelected ? m_white : m_black;
        // Red is in the low byte: 0x204080 gives red 128, green 64 and blue 32.
        const int red = int(picked & 0xFF), green = int((picked >> 8) & 0xFF), blue = int((picked >> 16) & 0xFF);
        const int rows = VisibleRows();
        // With three rows the maximum is 255, so the components are levels already and need no
        // conversion.
        if (rows == 3) {
            column[0] = red;
            column[1] = green;
            column[2] = blue;
        } else {
            // The other models get their levels through an RGB colour that converts to grey or to
            // the four inks.
            std::unique_ptr<COLOR> color = newRgbColor();
            color->setRGB(float(red) / 255.0f, float(green) / 255.0f, float(blue) / 255.0f);
            if (rows == 1) {
                column[0] = levelOfFraction(color->viewGray(), 255);
            } else {
                float inks[4] = {0.0f, 0.0f, 0.0f, 0.0f};
                color->viewCMYK(&inks[0], &inks[1], &inks[2], &inks[3]);
                for (int row = 0; row < ROWS; ++row)
                    column[row] = levelOfFraction(inks[row], 100);
            }
        }
        // Shows the new levels without storing them; the call below stores them in one step.
        WriteValues();
    }
    ParametersChanged();
    return 0;
}

void CEndPointsDialog::ParametersChanged()
{
    END_POINTS_PARAMS params;
    params.outputLow = float(m_brightLow) * 0.01f;
    params.outputHigh = float(m_brightHigh) * 0.01f;
    params.whitePointPicked = m_whiteSelected ? 1 : 0;
    const bool whiteFirst = m_model == 12;
    const float top = float(m_maxLevel);
    for (int row = 0; row < ROWS; ++row) {
        const float black = float(m_black[row]) / top;
        const float white = float(m_white[row]) / top;
        // The counterpart of the exchange in the constructor: for model 12 the black column goes
        // into whitePoint and the white column into blackPoint.
        params.blackPoint[row] = whiteFirst ? white : black;
        params.whitePoint[row] = whiteFirst ? black : white;
    }
    m_pointsOp->setParams(params);
    if (SetterSucceeded())
        MarkChanged(TRUE);
}

void CEndPointsDialog::OnOK()
{
    m_okRefused = FALSE;
    // The black column is checked before the white, and within a column the third row comes first,
    // then the second, the first and the fourth. This decides which edit is refused when several
    // are wrong.
    static const int ORDER[ROWS] = {2, 1, 0, 3};
    for (int column = 0; column < 2; ++column) {
        for (int row : ORDER) {
            CIntEdit &edit = column == 0 ? m_blackEdit[row] : m_whiteEdit[row];
            int &value = column == 0 ? m_black[row] : m_white[row];
            if (edit.IsWindow() && edit.CheckRange(0, m_maxLevel, &value, TRUE, nullptr)) {
                m_okRefused = TRUE;
                return;
            }
        }
    }
    CEffectDialogBase::OnOK();
}
