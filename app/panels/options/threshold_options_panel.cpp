/*
 * Edits one recorded black-and-white conversion stroke through a two-page panel and draws the
 * stroke's histogram as bars. OnInitDialog reads level, opacity, spacing and brush from the
 * operation and keeps a duplicate of it. The change handlers then update the panel's own members
 * and raise m_bDirty. ApplyToOperation writes those members back and uses the duplicate to decide
 * whether the stroke must be rendered again. m_bFilling is raised while the code itself fills the
 * fields, so that the resulting edit notifications are not taken for typing.
 */
#include "app/panels/options/threshold_options_panel.h"

#include "app/afx/afx_dc.h"
#include "app/panels/colors/color_drawing.h"
#include "effects/convert_to_bw_effect.h"
#include "effects/histogram.h"
#include "foundation/error_slots.h"
#include "geometry/brushes/brush.h"

#include <iterator>

namespace {

// One limit serves the level's edit field, its slider, the clamp on opening and the check on OK;
// the four must agree.
constexpr int32_t THRESHOLD_MAX = 255;
constexpr COLORREF THRESHOLD_BAR_GREY = RGB(128, 128, 128);
constexpr COLORREF THRESHOLD_EDGE_DARK = RGB(128, 128, 128);
constexpr COLORREF THRESHOLD_EDGE_LIGHT = RGB(255, 255, 255);

// The level edit 1096 and its slider 1097 stand in neither table, so a page switch is not told of
// them.
const UINT THRESHOLD_PAGE1[] = {1098, 1095};
const UINT THRESHOLD_PAGE2[] = {1070, 1060, 1071, 246, 1043, 1068, 1009, 245, 1052};
const PANEL_PAGE THRESHOLD_PAGES[] = {
    {THRESHOLD_PAGE1, int(std::size(THRESHOLD_PAGE1)), 1},
    {THRESHOLD_PAGE2, int(std::size(THRESHOLD_PAGE2)), 1},
};

// The order counts: opacity edit, opacity slider, spacing edit, spacing slider.
const COpacitySpacing::IDS THRESHOLD_VALUE_IDS = {1009, 1068, 1071, CThresholdOptionsPanel::IDC_SPACING_SLIDER};

} // namespace

// ---- The histogram bars

IMPLEMENT_DYNAMIC(CHistogramBars, CWnd)

BOOL CHistogramBars::SubclassItem(UINT nID, CWnd *pParent) { return color_drawing::replaceItem(this, pParent, nID); }

// With height 110 the room is 100. If the peak is 400 counts at level 37, a level with 100 counts
// gets 100 * 100 / 400 = 25 pixels and the peak itself gets 100.
int CHistogramBars::BuildBars(const HISTOGRAM_ARRAY &histogram, int height, int32_t bars[BAR_COUNT])
{
    int32_t peakLevel = 0;
    const int64_t peak = histogram.viewPeakLevel(&peakLevel);
    const int64_t room = int64_t(height) - TOP_MARGIN;
    // Also keeps the division below from a zero peak. The bars array is left unwritten here, so a
    // caller must go by the returned count.
    if (peak <= 0 || room <= 0)
        return 0;
    // Every second level from the peak's parity: 128 levels, the last 254
    // or 255.  The product stays in 64 bits, the peak's bar is the room.
    for (int i = 0; i < BAR_COUNT; ++i) {
        int32_t count = 0;
        // Starting from the peak's parity makes sure the peak is among the levels drawn: for level
        // 37 the start is 1, and i = 18 reads 1 + 36 = 37.
        histogram.viewCountAt(peakLevel % 2 + 2 * i, &count);
        bars[i] = int32_t(int64_t(count) * room / peak);
    }
    return BAR_COUNT;
}

void CHistogramBars::SetBars(const int32_t *bars, int count)
{
    // The count is forced into 0..BAR_COUNT before the copy, so m_bars cannot be overrun and a
    // negative count empties the drawing.
    m_nBarCount = count < 0 ? 0 : count > BAR_COUNT ? BAR_COUNT : count;
    for (int i = 0; i < m_nBarCount; ++i)
        m_bars[i] = bars[i];
    // Bars may be set before the window exists; they are kept and drawn at its first paint.
    if (IsWindow())
        Invalidate();
}

void CHistogramBars::OnPaintDC(CDC *pDC)
{
    CRect client;
    GetClientRect(&client);
    pDC->FillSolidRect(client, RGB(255, 255, 255));
    CPen pen(PS_SOLID, 1, THRESHOLD_BAR_GREY);
    CPen *old = pDC->SelectObject(&pen);
    const int base = client.bottom - BOTTOM_MARGIN;
    for (int i = 1; i <= m_nBarCount; ++i) {
        // A bar of 0 still shows as one pixel.
        const int bar = m_bars[i - 1] > 0 ? m_bars[i - 1] : 1;
        // LineTo leaves out its end point, so a bar of 25 covers exactly 25 pixels. Since i starts
        // at 1, the leftmost column stays free for the edge.
        pDC->MoveTo(client.left + i, base);
        pDC->LineTo(client.left + i, base - bar);
    }
    // The old pen must be back in the DC before the local pen is destroyed, as GDI does not delete
    // a pen that is still selected.
    pDC->SelectObject(old);
    // A sunken outer edge one pixel wide.
    pDC->FillSolidRect(CRect{client.left, client.top, client.right, client.top + 1}, THRESHOLD_EDGE_DARK);
    pDC->FillSolidRect(CRect{client.left, client.top, client.left + 1, client.bottom}, THRESHOLD_EDGE_DARK);
    pDC->FillSolidRect(CRect{client.left, client.bottom - 1, client.right, client.bottom}, THRESHOLD_EDGE_LIGHT);
    pDC->FillSolidRect(CRect{client.right - 1, client.top, client.right, client.bottom}, THRESHOLD_EDGE_LIGHT);
}

// ---- The panel

IMPLEMENT_DYNAMIC(CThresholdOptionsPanel, CToolOptionsPanel)

BEGIN_MESSAGE_MAP(CThresholdOptionsPanel, CToolOptionsPanel)
    ON_EN_CHANGE(CThresholdOptionsPanel::IDC_LEVEL, OnLevelChange)
    ON_EN_CHANGE(1071, OnSpacingChange)
    ON_EN_CHANGE(1009, OnOpacityChange)
    ON_NOTIFY_RANGE(SLIDER_DRAG_NOTIFY, 1068, 1068, OnSliderDrag)
    ON_NOTIFY_RANGE(SLIDER_DRAG_NOTIFY, CThresholdOptionsPanel::IDC_SPACING_SLIDER,
                    CThresholdOptionsPanel::IDC_SPACING_SLIDER, OnSliderDrag)
    ON_NOTIFY_RANGE(SLIDER_DRAG_NOTIFY, CThresholdOptionsPanel::IDC_LEVEL_SLIDER,
                    CThresholdOptionsPanel::IDC_LEVEL_SLIDER, OnSliderDrag)
    ON_BN_CLICKED(CThresholdOptionsPanel::IDC_SAMPLE, OnSample)
    ON_BN_CLICKED(CThresholdOptionsPanel::IDC_BRUSH, OnBrush)
    ON_NOTIFY(TCN_SELCHANGE, CToolOptionsPanel::IDC_PAGE_TABS, OnPageChange)
END_MESSAGE_MAP()

CThresholdOptionsPanel::CThresholdOptionsPanel(int nEdit, CWnd *pParent)
    : CToolOptionsPanel(IDD, pParent), m_nEdit(nEdit)
{
}

CThresholdOptionsPanel::~CThresholdOptionsPanel() = default;

BOOL CThresholdOptionsPanel::ShowPanel(CWnd *pParent, const CRect *pPlacement)
{
    return CToolOptionsPanel::ShowPanel(pParent, pPlacement);
}

void CThresholdOptionsPanel::DoDataExchange(CDataExchange *pDX)
{
    CToolOptionsPanel::DoDataExchange(pDX);
    DDX_Control(pDX, int(IDC_PAGE_TABS), m_tabs);
    DDX_Text(pDX, 1071, m_values.m_spacing);
    DDX_Text(pDX, 1009, m_values.m_opacity);
    DDX_Text(pDX, int(IDC_LEVEL), m_level);
}

BOOL CThresholdOptionsPanel::OnInitDialog()
{
    if (!CToolOptionsPanel::OnInitDialog())
        return FALSE;
    // A library error while the panel reads its operation ends it as
    // Cancel (the error has been shown).
    try {
        // Filling the fields raises the same change notifications as typing; the handlers return
        // early while this is set.
        m_bFilling = TRUE;
        m_pSaved.reset();
        LayOutOnePage(*this, &m_tabs, 2);
        PutTabsOverFrame(*this, m_tabs, IDC_FRAME);
        m_histogram.SubclassItem(IDC_HISTOGRAM, this);

        // An operation of another kind cannot be edited here and ends the panel.
        m_pOp = dynamic_cast<CONVERT_TO_BW_OP *>(m_pEditOp);
        if (m_pOp == nullptr)
            return FailInitialisation();
        // A library call reports failure through the pending error, so CheckPanelError comes
        // before the histogram is used.
        m_pOp->viewHistogram(FALSE);
        CheckPanelError();
        HISTOGRAM histogram = m_pOp->viewHistogramPointer();
        if (CWnd *sample = GetDlgItem(int(IDC_SAMPLE)); sample != nullptr)
            sample->EnableWindow(histogram != nullptr && histogram->viewMaxCount() > 0);
        GEOM_INTERP *interp = nullptr;
        m_pOp->viewAttributes(&interp, &m_level);
        CheckPanelError();
        // A stored level of 300 is shown as 255 and one of -1 as 0; the operation keeps its own
        // value until ApplyToOperation writes.
        m_level = m_level < 0 ? 0 : m_level > THRESHOLD_MAX ? THRESHOLD_MAX : m_level;

        // Taken before anything can be written, so that ApplyToOperation can compare the edited
        // operation with its opening state.
        m_pSaved.reset(DuplicateForPanel(m_pOp));
        m_values.ReadFrom(m_pOp);
        m_brushPicture.Show(*this, BrushOf(m_pOp));
        if (!m_levelEdit.SubclassItem(IDC_LEVEL, this, 0, THRESHOLD_MAX, FALSE, FALSE) ||
            !m_values.Create(this, THRESHOLD_VALUE_IDS))
            return FailInitialisation();
        // The slider is optional: without it the level can still be typed, which is why the
        // handlers test m_levelSlider.IsWindow().
        if (m_levelSlider.CreateFromItem(IDC_LEVEL_SLIDER, this, THRESHOLD_MAX, 0, m_level)) {
            m_levelSlider.SetBuddyEdit(IDC_LEVEL, m_level);
            m_levelEdit.m_pBuddy = &m_levelSlider;
        }
        UpdateData(FALSE);
        ShowPanelPage(*this, THRESHOLD_PAGES, 2, 0);
        // Reset after the fields are filled, so that a freshly opened panel counts as unchanged.
        m_bDirty = 0;
        m_bFilling = FALSE;
        return TRUE;
    } catch (const CUserException &) {
        return FailInitialisation();
    }
}

void CThresholdOptionsPanel::OnLevelChange()
{
    if (m_bFilling || !m_levelEdit.IsWindow())
        return;
    // Raised before the value is read, so an entry that fails the range check counts as a change
    // too.
    m_bDirty = 1;
    m_levelEdit.GetCheckedValue(0, THRESHOLD_MAX, &m_level, FALSE, m_levelSlider.IsWindow() ? &m_levelSlider : nullptr);
}

void CThresholdOptionsPanel::OnSpacingChange()
{
    if (m_bFilling)
        return;
    m_bDirty = 1;
    m_values.OnSpacingChange();
}

void CThresholdOptionsPanel::OnOpacityChange()
{
    if (m_bFilling)
        return;
    m_bDirty = 1;
    m_values.OnOpacityChange();
}

void CThresholdOptionsPanel::OnSliderDrag(UINT, NMHDR *, LRESULT *pResult)
{
    *pResult = 0;
    // One handler serves all three sliders: it reads every position without asking which one
    // moved, then refreshes the fields from the members.
    m_values.ReadSliders();
    if (m_levelSlider.IsWindow())
        m_level = m_levelSlider.GetPos();
    // UpdateData would otherwise set off the edit handlers in the middle of the refresh; m_bDirty
    // is therefore raised by hand below.
    m_bFilling = TRUE;
    UpdateData(FALSE);
    m_bFilling = FALSE;
    m_bDirty = 1;
}

void CThresholdOptionsPanel::OnSample()
{
    PanelCommand([&]() {
        m_bDirty = 1;
        if (m_pOp == nullptr)
            return;
        m_pOp->viewHistogram(FALSE);
        CheckPanelError();
        HISTOGRAM histogram = m_pOp->viewHistogramPointer();
        if (histogram == nullptr || !m_histogram.IsWindow())
            return;
        CRect area;
        m_histogram.GetClientRect(&area);
        int32_t bars[CHistogramBars::BAR_COUNT];
        const int count = CHistogramBars::BuildBars(*histogram, area.Height(), bars);
        // For an empty histogram the count is 0, which clears earlier bars without reading the
        // unfilled array.
        m_histogram.SetBars(bars, count);
        m_bHistogramShown = 1;
    });
}

void CThresholdOptionsPanel::OnBrush()
{
    m_brushPicture.RunBrushChange(*this, BrushOf(m_pOp));
    // Raised whether or not a brush was picked; ApplyToOperation asks m_brushChosen before it
    // touches the brush.
    m_bDirty = 1;
}

void CThresholdOptionsPanel::OnPageChange(NMHDR *, LRESULT *pResult)
{
    *pResult = 0;
    ShowPanelPage(*this, THRESHOLD_PAGES, 2, m_tabs.GetCurSel());
}

void CThresholdOptionsPanel::OnOK()
{
    // A field outside its range stops OK here, and the panel stays open with nothing written.
    if (!CheckPanelFields({{&m_values.m_opacityEdit, 0, 100},
                           {&m_values.m_spacingEdit, 0, 100},
                           {&m_levelEdit, 0, THRESHOLD_MAX}}))
        return;
    FinishPanelOk(*this, PANEL_END_ORDER::END_THEN_APPLY);
}

void CThresholdOptionsPanel::OnCancel() { FinishPanelCancel(*this, PANEL_END_ORDER::END_THEN_APPLY); }

void CThresholdOptionsPanel::ApplyToOperation(BOOL bApply)
{
    // Moved into a local so that the duplicate is freed on every way out, including Cancel and an
    // exception.
    std::unique_ptr<BRED_OP> saved = std::move(m_pSaved);
    if (!bApply || !m_bDirty || m_pOp == nullptr)
        return;
    if (m_brushChosen) {
        m_pOp->setBrush(m_brushIndex[0], m_brushIndex[1], m_brushIndex[2]);
        CheckPanelError();
    }
    GEOM_INTERP *interp = nullptr;
    int32_t level = 0;
    m_pOp->viewAttributes(&interp, &level);
    CheckPanelError();
    bool levelChanged = false;
    // Compared with the operation's present level, not with m_bDirty: going from 128 to 140 and
    // back to 128 leaves the panel dirty but writes no threshold.
    if (level != m_level) {
        m_pOp->setThreshold(m_level);
        CheckPanelError();
        levelChanged = true;
    }
    m_values.WriteSpacing(m_pOp);
    // Made before the opacity is written, so this comparison cannot see a new opacity;
    // m_values.Changed() is therefore asked as well. Without a duplicate the operation counts as
    // different.
    const bool equivalent = saved != nullptr && m_pOp->isEquivalent(saved.get());
    CheckPanelError();
    if (!equivalent || m_values.Changed() || levelChanged || m_brushChosen) {
        m_values.WriteOpacity(m_pOp);
        RequestRerender(m_pOp, m_editContext);
    }
}
