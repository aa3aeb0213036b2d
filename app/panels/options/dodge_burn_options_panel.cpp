/*
 * Edits a dodge or burn stroke: two thresholds that split the 0..255 scale into shadow, midtone
 * and highlight, an intensity for each zone, and opacity, spacing and brush. The panel's members
 * are the working state; typed text, slider drags, list choices and the default button change
 * them, and UpdateData(FALSE) writes them to the controls. Because writing an edit sends
 * EN_CHANGE, m_bFilling is set around those writes so that the change handlers ignore them. The
 * zone slider keeps the grey bar in step with the thresholds, and ApplyToOperation finally writes
 * the members to whichever of the two operation classes is being edited.
 */
#include "app/panels/options/dodge_burn_options_panel.h"

#include "app/afx/afx_dc.h"
#include "app/afx/afx_mouse.h"
#include "app/panels/colors/color_drawing.h"
#include "effects/brighten_op.h"
#include "foundation/error_slots.h"
#include "geometry/brushes/brush.h"
#include "paint/graphist_gi_op.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace {

constexpr int ZONE_MAX = 255;
constexpr int DEFAULT_LOW = 80;
constexpr int DEFAULT_HIGH = 180;

// The intensities (highlight, midtone, shadow) of the three preset zones.
struct ZONE_PRESET {
    int highlight, midtone, shadow;
};
// The position is also the index in the zone list, so the order must match ZONE_NAMES.
constexpr ZONE_PRESET ZONE_PRESETS[] = {{40, 20, 20}, {20, 40, 20}, {20, 20, 40}};

// The fourth entry is marked (drawn without its marker, as the special one).
const char *const ZONE_NAMES[] = {"Highlight", "Midtone", "Shadow"};
constexpr const char *ZONE_CUSTOM_NAME = "Custom    ";

const UINT DODGE_PAGE1[] = {1086, 1117, 1116, 1104, 1115, 1114, 1105, 1106, 1107, 1108,
                            1109, 1110, 1111, 1112, 1113, 1041, 1039, 1040, 1234, 1235};
const UINT DODGE_PAGE2[] = {1060, 1071, 246, 1043, 1068, 1069, 1009, 245, 1052};
const PANEL_PAGE DODGE_PAGES[] = {
    {DODGE_PAGE1, int(std::size(DODGE_PAGE1)), 1},
    {DODGE_PAGE2, int(std::size(DODGE_PAGE2)), 1},
};

} // namespace

// ---- The zone bar and slider

IMPLEMENT_DYNAMIC(CZoneBar, CWnd)

BOOL CZoneBar::SubclassItem(UINT nID, CWnd *pParent) { return color_drawing::replaceItem(this, pParent, nID); }

void CZoneBar::SetBoundaries(int nLow, int nHigh)
{
    // An unchanged pair stops here, so the calls made from each track drawing during a drag
    // repaint the bar only when a boundary moved.
    if (nLow == m_nLow && nHigh == m_nHigh)
        return;
    m_nLow = nLow;
    m_nHigh = nHigh;
    if (IsWindow())
        Invalidate();
}

void CZoneBar::OnPaintDC(CDC *pDC)
{
    CRect client;
    GetClientRect(&client);
    const int width = client.Width();
    // Scales 0..255 to the client width: in a bar 510 pixels wide the boundaries 80 and 180 fall
    // at 160 and 360. Neighbouring rectangles share these edges, so no gap shows between the
    // zones.
    const int low = client.left + m_nLow * width / ZONE_MAX;
    const int high = client.left + m_nHigh * width / ZONE_MAX;
    pDC->FillSolidRect(CRect{client.left, client.top, low, client.bottom}, SHADOW_GREY);
    pDC->FillSolidRect(CRect{low, client.top, high, client.bottom}, MIDTONE_GREY);
    pDC->FillSolidRect(CRect{high, client.top, client.right, client.bottom}, HIGHLIGHT_GREY);
    // Drawn last, or the fills would cover the edge.
    color_drawing::drawSunkenEdge(pDC, client);
}

IMPLEMENT_DYNAMIC(CZoneSliderBar, CRangeSliderBar)

BOOL CZoneSliderBar::Attach(UINT nID, CWnd *pParent, CZoneBar *pBar, UINT nLowEdit, UINT nHighEdit)
{
    // The slider keeps a plain pointer and does not own the bar, so the bar must live as long as
    // the slider uses it. Null is allowed and means that no bar follows.
    m_pBar = pBar;
    if (!CreateFromItem(nID, pParent, ZONE_MAX, 0, DEFAULT_LOW, DEFAULT_HIGH))
        return FALSE;
    SetBuddyEdits(nLowEdit, nHighEdit, FALSE, DEFAULT_LOW, DEFAULT_HIGH);
    TellBar();
    return TRUE;
}

void CZoneSliderBar::SetPositions(int *pLow, int *pHigh)
{
    // The base class runs first, so the bar receives the two values as the base class leaves them.
    // Both pointers must be valid, since they are read again below.
    CRangeSliderBar::SetPositions(pLow, pHigh);
    // The values as set: the thumbs' pixels would round them.
    if (m_pBar != nullptr)
        m_pBar->SetBoundaries(*pLow, *pHigh);
}

void CZoneSliderBar::DrawTrack(CDC *pDC, int nStart, int nEnd)
{
    // Outside a drag the bar is not told from here: values read back from the thumbs would replace
    // the exact ones that SetPositions passed on.
    CRangeSliderBar::DrawTrack(pDC, nStart, nEnd);
    // A drag moves the thumbs without SetPositions: the bar follows here.
    if (IsDragging())
        TellBar();
}

void CZoneSliderBar::TellBar()
{
    if (m_pBar != nullptr)
        m_pBar->SetBoundaries(GetLow(), GetHigh());
}

// ---- The panel

IMPLEMENT_DYNAMIC(CDodgeBurnOptionsPanel, CToolOptionsPanel)

BEGIN_MESSAGE_MAP(CDodgeBurnOptionsPanel, CToolOptionsPanel)
    ON_BN_CLICKED(CDodgeBurnOptionsPanel::IDC_DODGE, OnKind)
    ON_BN_CLICKED(CDodgeBurnOptionsPanel::IDC_BURN, OnKind)
    ON_EN_CHANGE(CDodgeBurnOptionsPanel::IDC_LOW, OnLowChange)
    ON_EN_CHANGE(CDodgeBurnOptionsPanel::IDC_HIGH, OnHighChange)
    ON_CONTROL_RANGE(EN_CHANGE, CDodgeBurnOptionsPanel::IDC_HIGHLIGHT, CDodgeBurnOptionsPanel::IDC_SHADOW,
                     OnIntensityChange)
    ON_EN_CHANGE(1009, OnOpacityChange)
    ON_EN_CHANGE(1071, OnSpacingChange)
    ON_NOTIFY_RANGE(SLIDER_DRAG_NOTIFY, 1068, 1069, OnSliderDrag)
    ON_NOTIFY_RANGE(SLIDER_DRAG_NOTIFY, CDodgeBurnOptionsPanel::IDC_HIGHLIGHT_SLIDER,
                    CDodgeBurnOptionsPanel::IDC_SHADOW_SLIDER, OnSliderDrag)
    ON_BN_CLICKED(CDodgeBurnOptionsPanel::IDC_ZONE_SLIDER, OnZoneSlider)
    ON_CBN_SELCHANGE(CDodgeBurnOptionsPanel::IDC_ZONE_LIST, OnZoneChoice)
    ON_BN_CLICKED(CDodgeBurnOptionsPanel::IDC_DEFAULT, OnDefault)
    ON_BN_CLICKED(CDodgeBurnOptionsPanel::IDC_BRUSH, OnBrush)
    ON_NOTIFY(TCN_SELCHANGE, CToolOptionsPanel::IDC_PAGE_TABS, OnPageChange)
END_MESSAGE_MAP()

CDodgeBurnOptionsPanel::CDodgeBurnOptionsPanel(int nEdit, CWnd *pParent)
    : CToolOptionsPanel(IDD, pParent), m_nEdit(nEdit)
{
}

CDodgeBurnOptionsPanel::~CDodgeBurnOptionsPanel() = default;

BOOL CDodgeBurnOptionsPanel::ShowPanel(CWnd *pParent, const CRect *pPlacement)
{
    return CToolOptionsPanel::ShowPanel(pParent, pPlacement);
}

// Serves both directions. Reading fails when a number field holds no number, which is why handlers
// that need the fields test the result of UpdateData(TRUE); writing fills all of these edits at
// once.
void CDodgeBurnOptionsPanel::DoDataExchange(CDataExchange *pDX)
{
    CToolOptionsPanel::DoDataExchange(pDX);
    DDX_Control(pDX, int(IDC_PAGE_TABS), m_tabs);
    DDX_Text(pDX, int(IDC_LOW), m_low);
    DDX_Text(pDX, int(IDC_HIGH), m_high);
    DDX_Text(pDX, int(IDC_HIGHLIGHT), m_highlight);
    DDX_Text(pDX, int(IDC_MIDTONE), m_midtone);
    DDX_Text(pDX, int(IDC_SHADOW), m_shadow);
    DDX_Text(pDX, 1071, m_values.m_spacing);
    DDX_Text(pDX, 1009, m_values.m_opacity);
    DDX_CBIndex(pDX, int(IDC_ZONE_LIST), m_zoneChoice);
    DDX_Radio(pDX, int(IDC_DODGE), m_kind);
}

// Only an exact match names a preset: 40, 20, 20 gives index 0, while 41, 20, 20 gives
// ZONE_CUSTOM.
int CDodgeBurnOptionsPanel::ZoneChoiceOf(int nHighlight, int nMidtone, int nShadow)
{
    for (int i = 0; i < int(std::size(ZONE_PRESETS)); ++i)
        if (ZONE_PRESETS[i].highlight == nHighlight && ZONE_PRESETS[i].midtone == nMidtone &&
            ZONE_PRESETS[i].shadow == nShadow)
            return i;
    return ZONE_CUSTOM;
}

bool CDodgeBurnOptionsPanel::IsDodge() const { return dynamic_cast<BRIGHTEN_OP *>(m_pOp) != nullptr; }

BOOL CDodgeBurnOptionsPanel::OnInitDialog()
{
    if (!CToolOptionsPanel::OnInitDialog())
        return FALSE;
    // Stays set until the controls are complete, because creating and filling the edits can
    // trigger change handlers that expect finished neighbours.
    m_bFilling = TRUE;
    // The data exchange may have attached the tab control already; a window must not be subclassed
    // twice through the same object.
    if (GetDlgItem(int(IDC_PAGE_TABS)) != nullptr && !m_tabs.IsWindow())
        m_tabs.SubclassDlgItem(IDC_PAGE_TABS, this);
    LayOutOnePage(*this, &m_tabs, 2);
    PutTabsOverFrame(*this, m_tabs, IDC_PAGE1_FRAME);
    if (CWnd *frame = GetDlgItem(int(IDC_PAGE2_FRAME)); frame != nullptr) {
        // The second page's frame is shrunk to one pixel and moved right to five times its left
        // edge: from 20 to 100.
        const CRect place = AfxGetPlacement(frame);
        frame->MoveWindow(CRect{place.left * 5, place.top, place.left * 5 + 1, place.top + 1});
    }

    m_pOp = m_pEditOp;
    auto *dodge = dynamic_cast<BRIGHTEN_OP *>(m_pOp);
    auto *burn = dynamic_cast<DARKEN_OP *>(m_pOp);
    // The panel can edit only these two classes; any other operation, or none, ends the
    // initialisation.
    if (dodge == nullptr && burn == nullptr)
        return FailInitialisation();
    // The panel cannot turn one kind into the other, since OK writes into the existing object, so
    // the other radio button is disabled.
    if (CWnd *other = GetDlgItem(int(dodge != nullptr ? IDC_BURN : IDC_DODGE)); other != nullptr)
        other->EnableWindow(FALSE);
    // Taken before anything is written, as the state ApplyToOperation compares with.
    m_pSaved.reset(DuplicateForPanel(m_pOp));

    int16_t zone = 0, low = 0, high = 0;
    // Both calls deliver shadow first and highlight last, the reverse of the order used in the
    // panel.
    if (dodge != nullptr)
        dodge->viewZoneAttributes(&zone, &low, &high, &m_shadow, &m_midtone, &m_highlight);
    else
        burn->viewZoneAttributes(&zone, &low, &high, &m_shadow, &m_midtone, &m_highlight);
    m_kind = dodge != nullptr ? 0 : 1;
    m_zoneChoice = zone >= 1 && zone <= 3 ? zone - 1 : ZONE_CUSTOM;
    m_low = std::clamp<int32_t>(low, 0, ZONE_MAX);
    // The high threshold is clamped from the already clamped low one, so low never exceeds high: a
    // stored pair of 200 and 100 opens as 200 and 200.
    m_high = std::clamp<int32_t>(high, m_low, ZONE_MAX);
    m_highlight = std::clamp<int32_t>(m_highlight, 0, 100);
    m_midtone = std::clamp<int32_t>(m_midtone, 0, 100);
    m_shadow = std::clamp<int32_t>(m_shadow, 0, 100);

    m_pBrush = BrushOf(m_pOp);
    m_values.ReadFrom(m_pOp);
    // The opacity, and the brush's edge factor below, are kept as found at opening;
    // ApplyToOperation compares them with the edited percentages.
    if (GRAPHIST_GI_OP *painting = PaintingOf(m_pOp); painting != nullptr)
        painting->viewOpacity(&m_initialOpacity);
    if (m_pBrush != nullptr) {
        m_pBrush->viewEdgeFactor(&m_initialEdgeFactor);
        m_brushPicture.Show(*this, m_pBrush);
    }

    // The two threshold edits limit each other: low runs from 0 to high, high from low to 255. The
    // first edit that cannot be attached ends the initialisation.
    if (!m_lowEdit.SubclassItem(IDC_LOW, this, 0, m_high, FALSE, FALSE) ||
        !m_highEdit.SubclassItem(IDC_HIGH, this, m_low, ZONE_MAX, FALSE, FALSE) ||
        !m_highlightEdit.SubclassItem(IDC_HIGHLIGHT, this, 0, 100, FALSE, FALSE) ||
        !m_midtoneEdit.SubclassItem(IDC_MIDTONE, this, 0, 100, FALSE, FALSE) ||
        !m_shadowEdit.SubclassItem(IDC_SHADOW, this, 0, 100, FALSE, FALSE) || !m_values.Create(this))
        return FailInitialisation();

    m_zoneBar.SubclassItem(IDC_ZONE_BAR, this);
    if (m_zoneSlider.Attach(IDC_ZONE_SLIDER, this, &m_zoneBar, IDC_LOW, IDC_HIGH)) {
        // Attach starts the slider at the default thresholds, so the operation's own are set
        // afterwards, on the slider and on the bar.
        m_zoneSlider.SetRangeAndPositions(ZONE_MAX, 0, m_low, m_high);
        m_zoneBar.SetBoundaries(m_low, m_high);
    }
    // Each slider is filled with the grey of its zone in the bar, which shows the stretch it
    // belongs to. A slider that cannot be created is left out and its edit works alone.
    struct {
        CSliderBar &slider;
        UINT nID, nEdit;
        int value;
        COLORREF fill;
        CIntEdit &edit;
    } intensities[] = {
        {m_highlightSlider, IDC_HIGHLIGHT_SLIDER, IDC_HIGHLIGHT, m_highlight, CZoneBar::HIGHLIGHT_GREY, m_highlightEdit},
        {m_midtoneSlider, IDC_MIDTONE_SLIDER, IDC_MIDTONE, m_midtone, CZoneBar::MIDTONE_GREY, m_midtoneEdit},
        {m_shadowSlider, IDC_SHADOW_SLIDER, IDC_SHADOW, m_shadow, CZoneBar::SHADOW_GREY, m_shadowEdit},
    };
    for (auto &row : intensities)
        if (row.slider.CreateFromItem(row.nID, this, 100, 0, row.value)) {
            row.slider.SetBuddyEdit(row.nEdit, row.value);
            row.slider.m_crFill = row.fill;
            row.edit.m_pBuddy = &row.slider;
        }

    // The list entry follows from the three intensities, so an operation whose amounts match no
    // preset opens on the custom entry.
    m_zoneChoice = ZoneChoiceOf(m_highlight, m_midtone, m_shadow);
    if (GetDlgItem(int(IDC_ZONE_LIST)) != nullptr && !m_zoneList.IsWindow())
        m_zoneList.SubclassDlgItem(IDC_ZONE_LIST, this);
    // The names are added only to an empty list, which keeps them from appearing twice.
    if (m_zoneList.IsWindow() && m_zoneList.GetCount() == 0) {
        for (const char *name : ZONE_NAMES)
            m_zoneList.AddString(name);
        m_zoneList.AddString((std::string(COMBO_ENTRY_MARKER) + ZONE_CUSTOM_NAME).c_str());
    }
    m_zoneList.m_nMarkedIndex = ZONE_CUSTOM;
    UpdateData(FALSE);
    ShowPanelPage(*this, DODGE_PAGES, 2, 0);
    m_bFilling = FALSE;
    return TRUE;
}

void CDodgeBurnOptionsPanel::OnLowChange()
{
    if (m_bFilling || !m_lowEdit.IsWindow() || !m_highEdit.IsWindow() || !m_zoneSlider.IsWindow())
        return;
    // The upper limit is the current high threshold: with high at 180, the low edit accepts 0 to
    // 180.
    m_lowEdit.GetCheckedValue(0, std::min(m_high, ZONE_MAX), &m_low, FALSE, nullptr);
    // During a drag the movement comes from the slider itself, so its thumbs are not set again
    // from the text.
    if (!m_zoneSlider.IsDragging() && m_zoneSlider.m_bAcceptTyped) {
        // SetPositions takes pointers, so it is given copies and cannot alter the members. The
        // smaller of the two values keeps the thumbs in order.
        int low = std::min(m_low, m_high);
        int high = m_high;
        m_zoneSlider.SetPositions(&low, &high);
    }
}

void CDodgeBurnOptionsPanel::OnHighChange()
{
    if (m_bFilling || !m_lowEdit.IsWindow() || !m_highEdit.IsWindow() || !m_zoneSlider.IsWindow())
        return;
    // The mirror of OnLowChange: the low threshold is the lower limit here, and 255 the upper one.
    m_highEdit.GetCheckedValue(std::min(m_low, ZONE_MAX), ZONE_MAX, &m_high, FALSE, nullptr);
    if (!m_zoneSlider.IsDragging() && m_zoneSlider.m_bAcceptTyped) {
        int low = m_low;
        int high = std::max(m_high, m_low);
        m_zoneSlider.SetPositions(&low, &high);
    }
}

void CDodgeBurnOptionsPanel::OnIntensityChange(UINT nID)
{
    if (m_bFilling)
        return;
    // The rows must stand in the order of the edit ids, because the id's distance from
    // IDC_HIGHLIGHT is the index. The message map's range keeps that index between 0 and 2.
    struct {
        CIntEdit &edit;
        CSliderBar &slider;
        int32_t &value;
    } fields[] = {
        {m_highlightEdit, m_highlightSlider, m_highlight},
        {m_midtoneEdit, m_midtoneSlider, m_midtone},
        {m_shadowEdit, m_shadowSlider, m_shadow},
    };
    auto &field = fields[nID - IDC_HIGHLIGHT];
    if (!field.edit.IsWindow())
        return;
    field.edit.GetCheckedValue(0, 100, &field.value, FALSE, field.slider.IsWindow() ? &field.slider : nullptr);
    // The list shows the choice the next time the controls are written.
    m_zoneChoice = ZoneChoiceOf(m_highlight, m_midtone, m_shadow);
}

// Filling the edit also sends a change notice; acting on it would handle the panel's own text as
// typed input.
void CDodgeBurnOptionsPanel::OnOpacityChange()
{
    if (!m_bFilling)
        m_values.OnOpacityChange();
}

void CDodgeBurnOptionsPanel::OnSpacingChange()
{
    if (!m_bFilling)
        m_values.OnSpacingChange();
}

void CDodgeBurnOptionsPanel::OnSliderDrag(UINT, NMHDR *, LRESULT *pResult)
{
    *pResult = 0;
    // All fields are read first, because the write at the end covers every control and would put
    // old member values over newer text. If reading fails, nothing is changed.
    if (!UpdateData(TRUE))
        return;
    // The slider positions replace the values just read for the same fields, whose texts may still
    // be those from before the drag.
    m_values.ReadSliders();
    if (m_highlightSlider.IsWindow())
        m_highlight = m_highlightSlider.GetPos();
    if (m_midtoneSlider.IsWindow())
        m_midtone = m_midtoneSlider.GetPos();
    if (m_shadowSlider.IsWindow())
        m_shadow = m_shadowSlider.GetPos();
    m_zoneChoice = ZoneChoiceOf(m_highlight, m_midtone, m_shadow);
    m_bFilling = TRUE;
    UpdateData(FALSE);
    m_bFilling = FALSE;
}

void CDodgeBurnOptionsPanel::OnZoneSlider()
{
    if (!m_zoneSlider.IsWindow())
        return;
    m_low = m_zoneSlider.GetLow();
    m_high = m_zoneSlider.GetHigh();
    m_zoneBar.SetBoundaries(m_low, m_high);
    // Each new threshold becomes the other edit's limit: with thumbs at 100 and 150, low accepts 0
    // to 150 and high 100 to 255.
    m_lowEdit.SetRange(0, m_high);
    m_highEdit.SetRange(m_low, ZONE_MAX);
}

// Moves the sliders only; the callers write the matching edit texts afterwards with
// UpdateData(FALSE).
void CDodgeBurnOptionsPanel::MoveIntensitySliders()
{
    if (m_highlightSlider.IsWindow())
        m_highlightSlider.SetPos(m_highlight);
    if (m_midtoneSlider.IsWindow())
        m_midtoneSlider.SetPos(m_midtone);
    if (m_shadowSlider.IsWindow())
        m_shadowSlider.SetPos(m_shadow);
}

void CDodgeBurnOptionsPanel::OnZoneChoice()
{
    // Reading the controls is what brings the selected list index into m_zoneChoice.
    if (m_bFilling || !UpdateData(TRUE))
        return;
    // The custom entry has no preset and leaves the intensities as they are; the midtone entry
    // sets them to 20, 40 and 20.
    if (m_zoneChoice >= 0 && m_zoneChoice < int(std::size(ZONE_PRESETS))) {
        m_highlight = ZONE_PRESETS[m_zoneChoice].highlight;
        m_midtone = ZONE_PRESETS[m_zoneChoice].midtone;
        m_shadow = ZONE_PRESETS[m_zoneChoice].shadow;
        MoveIntensitySliders();
    }
    m_bFilling = TRUE;
    UpdateData(FALSE);
    m_bFilling = FALSE;
}

// Resets the intensities to 40, 20, 20 and the thresholds to 80 and 180. Opacity, spacing and
// brush are left alone, and the operation is not touched before ApplyToOperation.
void CDodgeBurnOptionsPanel::OnDefault()
{
    m_zoneChoice = ZONE_HIGHLIGHT;
    m_highlight = ZONE_PRESETS[ZONE_HIGHLIGHT].highlight;
    m_midtone = ZONE_PRESETS[ZONE_HIGHLIGHT].midtone;
    m_shadow = ZONE_PRESETS[ZONE_HIGHLIGHT].shadow;
    m_low = DEFAULT_LOW;
    m_high = DEFAULT_HIGH;
    MoveIntensitySliders();
    if (m_zoneSlider.IsWindow()) {
        int low = m_low, high = m_high;
        m_zoneSlider.SetPositions(&low, &high);
    }
    // The edits may still have limits from the earlier thresholds, so both ranges are renewed
    // before the new texts are written.
    m_lowEdit.SetRange(0, m_high);
    m_highEdit.SetRange(m_low, ZONE_MAX);
    m_bFilling = TRUE;
    UpdateData(FALSE);
    m_bFilling = FALSE;
    Invalidate();
}

void CDodgeBurnOptionsPanel::OnBrush() { m_brushPicture.RunBrushChange(*this, m_pBrush); }

void CDodgeBurnOptionsPanel::OnPageChange(NMHDR *, LRESULT *pResult)
{
    *pResult = 0;
    ShowPanelPage(*this, DODGE_PAGES, 2, m_tabs.GetCurSel());
}

void CDodgeBurnOptionsPanel::OnOK()
{
    // The thresholds are checked against each other as well as against the scale: with high at
    // 100, a low of 120 is refused. A failed check returns before the panel is finished.
    const int32_t lowMax = std::min(m_high, ZONE_MAX);
    const int32_t highMin = std::clamp<int32_t>(m_low, 0, ZONE_MAX);
    if (!CheckPanelFields({{&m_lowEdit, 0, lowMax},
                           {&m_highEdit, highMin, ZONE_MAX},
                           {&m_highlightEdit, 0, 100},
                           {&m_midtoneEdit, 0, 100},
                           {&m_shadowEdit, 0, 100},
                           {&m_values.m_opacityEdit, 0, 100},
                           {&m_values.m_spacingEdit, 0, 100}}))
        return;
    FinishPanelOk(*this, PANEL_END_ORDER::END_THEN_APPLY);
}

void CDodgeBurnOptionsPanel::OnCancel() { FinishPanelCancel(*this, PANEL_END_ORDER::END_THEN_APPLY); }

void CDodgeBurnOptionsPanel::ApplyToOperation(BOOL bApply)
{
    // Moved into a local so that the copy is freed on every return, including the one for a panel
    // closed without applying.
    std::unique_ptr<BRED_OP> saved = std::move(m_pSaved);
    if (!bApply || m_pOp == nullptr)
        return;
    auto *dodge = dynamic_cast<BRIGHTEN_OP *>(m_pOp);
    auto *burn = dynamic_cast<DARKEN_OP *>(m_pOp);
    // At most one of the casts succeeds. The setters are called on each class separately, so a
    // change to one branch belongs in the other as well.
    if (dodge != nullptr) {
        dodge->setHighlightAmount(m_highlight);
        dodge->setMidtoneAmount(m_midtone);
        dodge->setShadowAmount(m_shadow);
        // The narrowing loses nothing for thresholds within 0..255.
        dodge->setLowThreshold(int16_t(m_low));
        dodge->setHighThreshold(int16_t(m_high));
    } else if (burn != nullptr) {
        burn->setHighlightAmount(m_highlight);
        burn->setMidtoneAmount(m_midtone);
        burn->setShadowAmount(m_shadow);
        burn->setLowThreshold(int16_t(m_low));
        burn->setHighThreshold(int16_t(m_high));
    }
    CheckPanelError();
    GRAPHIST_GI_OP *painting = PaintingOf(m_pOp);
    if (m_brushChosen && painting != nullptr) {
        painting->setBrush(m_brushIndex[0], m_brushIndex[1], m_brushIndex[2]);
        CheckPanelError();
        // Fetched again because the operation may hold another brush after setBrush, and the
        // spacing below is written only when there is one.
        m_pBrush = BrushOf(m_pOp);
    }
    m_values.WriteOpacity(m_pOp);
    if (m_pBrush != nullptr)
        m_values.WriteSpacing(m_pOp);
    // A missing copy counts as a change and leads to a new rendering.
    const bool equivalent = saved != nullptr && m_pOp->isEquivalent(saved.get());
    CheckPanelError();
    // Spacing and opacity are compared with the values found at opening, and a chosen brush counts
    // by itself, so these cause a rendering even when the operations compare as equivalent.
    if (!equivalent || PercentOf(m_initialEdgeFactor) != m_values.m_spacing ||
        PercentOf(m_initialOpacity) != m_values.m_opacity || m_brushChosen)
        RequestRerender(m_pOp, m_editContext);
}
