/*
 * Loads a colour-change stroke into four switchable amounts, an opacity and spacing pair and a
 * brush picture, and writes them back on OK. OnInitDialog copies the operation's attributes into
 * the rows and switches and ends in OnColorModel, the same path a click on a model button takes.
 * The model index picks the look, the hue limit and the stored model code. Whether the K controls
 * show depends on both the model and the open page, so model and page changes each place them
 * again.
 */
#include "app/panels/options/color_change_options_panel.h"

#include "effects/color_brush_effect.h"
#include "foundation/error_slots.h"
#include "geometry/brushes/brush.h"

#include <algorithm>
#include <iterator>
#include <memory>

namespace {

// The position in this table is the channel number shared by m_values, m_bSwitch and setChannel1
// to setChannel4; reordering the entries would tie an edit to another channel.
const std::array<CChannelRows::ROW_IDS, CChannelRows::ROWS> CHANGE_ROWS = {{
    {1034, 1118, 1041, 1079},
    {1032, 1119, 1039, 1081},
    {1031, 1120, 1040, 1083},
    {1033, 1123, 1044, 1091},
}};
const UINT CHANGE_SWITCHES[CChannelRows::ROWS] = {1088, 1089, 1090, 1093};
// What the K row holds besides the shared row: its switch and marks.
const UINT CHANGE_K_EXTRAS[] = {1093, 1051, 1038, 1047};

// Null letters and units leave the K labels alone. The K range is the same in all three looks, so
// a K amount survives a model change.
const CChannelRows::MODEL_LOOK CHANGE_RGB_LOOK = {
    {"R", "G", "B", nullptr}, {"", "", "", nullptr}, {-100, -100, -100, -100}, {100, 100, 100, 100},
    {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)}, false};
// Only the hue reaches 180: a hue of 150 fits here but is clamped to 100 on a change to RGB or
// CMYK, and changing back does not restore it.
const CChannelRows::MODEL_LOOK CHANGE_HSB_LOOK = {
    {"H", "S", "B", nullptr}, {"", "%", "%", nullptr}, {-180, -100, -100, -100}, {180, 100, 100, 100},
    {RGB(0, 0, 0), RGB(64, 64, 64), RGB(64, 64, 64)}, false};
const CChannelRows::MODEL_LOOK CHANGE_CMYK_LOOK = {
    {"C", "M", "Y", "K"}, {"%", "%", "%", "%"}, {-100, -100, -100, -100}, {100, 100, 100, 100},
    {RGB(0, 255, 255), RGB(255, 0, 255), RGB(255, 255, 0)}, true};

const CChannelRows::MODEL_LOOK &changeLook(int index)
{
    return index == 0 ? CHANGE_RGB_LOOK : index == 1 ? CHANGE_HSB_LOOK : CHANGE_CMYK_LOOK;
}

// The K row and its extras are on this list too, so they travel with the page; OnTabChange allows
// for that.
const UINT CHANGE_CHANNEL_PAGE[] = {1087, 1088, 1089, 1090, 1093, 1034, 1032, 1031, 1033, 1118, 1119, 1120, 1123,
                                    1041, 1039, 1040, 1044, 1079, 1081, 1083, 1091, 1048, 1049, 1050, 1051,
                                    1035, 1036, 1037, 1038, 1042, 1045, 1046, 1047};
const UINT CHANGE_BRUSH_PAGE[] = {1060, 1071, 246, 1043, 1068, 1009, 245, 1052, 1069};
const PANEL_PAGE CHANGE_PAGES[] = {{CHANGE_CHANNEL_PAGE, int(std::size(CHANGE_CHANNEL_PAGE)), 0},
                                   {CHANGE_BRUSH_PAGE, int(std::size(CHANGE_BRUSH_PAGE)), 1}};

} // namespace

IMPLEMENT_DYNAMIC(CColorChangeOptionsPanel, CToolOptionsPanel)

BEGIN_MESSAGE_MAP(CColorChangeOptionsPanel, CToolOptionsPanel)
    ON_BN_CLICKED(1019, OnColorModel)
    ON_BN_CLICKED(1020, OnColorModel)
    ON_BN_CLICKED(1021, OnColorModel)
    ON_BN_CLICKED(1088, OnSwitch)
    ON_BN_CLICKED(1089, OnSwitch)
    ON_BN_CLICKED(1090, OnSwitch)
    ON_BN_CLICKED(1093, OnSwitch)
    ON_CONTROL_RANGE(EN_CHANGE, 1118, 1120, OnAmountChange)
    ON_CONTROL_RANGE(EN_CHANGE, 1123, 1123, OnAmountChange)
    ON_EN_CHANGE(1009, OnOpacityChange)
    ON_EN_CHANGE(1071, OnSpacingChange)
    ON_NOTIFY(TCN_SELCHANGE, CToolOptionsPanel::IDC_PAGE_TABS, OnTabChange)
    ON_BN_CLICKED(CBrushPicture::IDC_BRUSH_BUTTON, OnBrushButton)
END_MESSAGE_MAP()

CColorChangeOptionsPanel::CColorChangeOptionsPanel(int nEditFlag, CWnd *pParent)
    : CToolOptionsPanel(IDD, pParent), m_nEditFlag(nEditFlag)
{
}

// The window goes while the member controls still exist. The copy is deleted here only if
// ApplyToOperation has not taken it already.
CColorChangeOptionsPanel::~CColorChangeOptionsPanel()
{
    if (IsWindow())
        DestroyWindow();
    delete m_pSavedOp;
}

void CColorChangeOptionsPanel::DoDataExchange(CDataExchange *pDX)
{
    CToolOptionsPanel::DoDataExchange(pDX);
    DDX_Control(pDX, int(IDC_PAGE_TABS), m_tabs);
    DDX_Radio(pDX, 1019, m_nModelIndex);
    for (int i = 0; i < CChannelRows::ROWS; ++i)
        DDX_Check(pDX, int(CHANGE_SWITCHES[i]), m_bSwitch[i]);
}

// Turns the index into the stored code: 0 gives 1, 1 gives 14, anything else gives 12.
int16_t CColorChangeOptionsPanel::Model() const
{
    return m_nModelIndex == 0 ? MODEL_RGB : m_nModelIndex == 1 ? MODEL_HSB : MODEL_CMYK;
}

BOOL CColorChangeOptionsPanel::OnInitDialog()
{
    if (!CToolOptionsPanel::OnInitDialog())
        return FALSE;
    LayOutOnePage(*this, &m_tabs, 2);
    PutTabsOverFrame(*this, m_tabs, 1086);
    m_pColorOp = dynamic_cast<COLOR_BRUSH_OP *>(m_pEditOp);
    // Without a colour-change operation these defaults stand: RGB, zero amounts, all channels on.
    int16_t model = MODEL_RGB, modeWord = 0, amounts[4] = {0, 0, 0, 0};
    Boolean on[4] = {TRUE, TRUE, TRUE, TRUE};
    GEOM_INTERP *interp = nullptr;
    if (m_pColorOp != nullptr)
        m_pColorOp->viewAttributes(&interp, &model, &modeWord, &amounts[0], &amounts[1], &amounts[2], &amounts[3],
                                   &on[0], &on[1], &on[2], &on[3]);
    BRUSH *brush = dynamic_cast<BRUSH *>(interp);
    if (brush != nullptr) {
        m_pair.ReadFrom(m_pColorOp);
        // The copy is taken only when there is a brush; without it ApplyToOperation counts the
        // operation as changed.
        m_pSavedOp = DuplicateForPanel(m_pColorOp);
        m_brushPicture.Show(*this, brush);
    }
    // A stored code that is neither RGB nor HSB is shown as CMYK.
    m_nModelIndex = model == MODEL_RGB ? 0 : model == MODEL_HSB ? 1 : 2;
    for (int i = 0; i < CChannelRows::ROWS; ++i) {
        m_rows.m_values[i] = amounts[i];
        m_bSwitch[i] = on[i] ? 1 : 0;
    }
    // The buttons must hold the values before OnColorModel below, because it reads them back with
    // UpdateData(TRUE).
    UpdateData(FALSE);
    if (!m_pair.Create(this) || !m_rows.Create(*this, CHANGE_ROWS, changeLook(m_nModelIndex)))
        return FailInitialisation();
    for (int i = 0; i < CChannelRows::ROWS; ++i)
        m_rows.EnableRow(*this, i, m_bSwitch[i] != 0);
    OnColorModel();
    return TRUE;
}

// Moves the shared K controls together with the switch and marks that only this panel has.
void CColorChangeOptionsPanel::PlaceKRow(bool visible)
{
    m_rows.PlaceKRow(*this, visible);
    for (UINT id : CHANGE_K_EXTRAS)
        ShiftControlForPage(id, 1, visible ? FALSE : TRUE);
}

void CColorChangeOptionsPanel::OnColorModel()
{
    UpdateData(TRUE);
    // CMYK has no button: no button checked reads as CMYK.
    if (m_nModelIndex < 0 || m_nModelIndex > 1)
        m_nModelIndex = 2;
    // No tab control, or no selected tab (-1), counts as the first page. On the brush page the K
    // row must stay out even for CMYK.
    const bool firstPage = !m_tabs.IsWindow() || m_tabs.GetCurSel() <= 0;
    m_rows.Apply(*this, changeLook(m_nModelIndex), firstPage);
    PlaceKRow(m_nModelIndex == 2 && firstPage);
    Invalidate();
}

// Switching a channel off only disables its controls: the amount is kept and goes to the operation
// beside the switch.
void CColorChangeOptionsPanel::OnSwitch()
{
    UpdateData(TRUE);
    for (int i = 0; i < CChannelRows::ROWS; ++i) {
        m_rows.OnEditChange(i);
        m_rows.EnableRow(*this, i, m_bSwitch[i] != 0);
    }
}

void CColorChangeOptionsPanel::OnAmountChange(UINT nID)
{
    // The K edit's id does not follow the other three, so the row is looked up: 1119 gives row 1,
    // 1123 gives row 3.
    for (int i = 0; i < CChannelRows::ROWS; ++i)
        if (CHANGE_ROWS[size_t(i)].edit == nID)
            m_rows.OnEditChange(i);
}

void CColorChangeOptionsPanel::OnTabChange(NMHDR *, LRESULT *pResult)
{
    ShowPanelPage(*this, CHANGE_PAGES, 2, m_tabs.GetCurSel());
    // Showing the channel page brings in all controls on its list, so for RGB and HSB the K
    // controls are moved out again.
    if (m_nModelIndex != 2)
        PlaceKRow(false);
    *pResult = 0;
}

void CColorChangeOptionsPanel::OnBrushButton()
{
    BRUSH *brush = BrushOf(m_pColorOp);
    m_brushPicture.RunBrushChange(*this, brush);
}

void CColorChangeOptionsPanel::OnOK()
{
    CChannelRows &r = m_rows;
    // Row 0 is checked against its current range because the hue may reach 180; the other rows
    // have -100..100 in every model. A failed check returns before the panel is finished.
    if (!CheckPanelFields({{&r.m_edits[0], r.m_minimum[0], r.m_maximum[0]},
                           {&r.m_edits[1], -100, 100},
                           {&r.m_edits[2], -100, 100},
                           {&r.m_edits[3], -100, 100},
                           {&m_pair.m_opacityEdit, 0, 100},
                           {&m_pair.m_spacingEdit, 0, 100}}))
        return;
    FinishPanelOk(*this, PANEL_END_ORDER::END_THEN_APPLY);
}

void CColorChangeOptionsPanel::OnCancel() { FinishPanelCancel(*this, PANEL_END_ORDER::END_THEN_APPLY); }

void CColorChangeOptionsPanel::ApplyToOperation(BOOL bApply)
{
    // The local owner frees the copy on every return, and clearing the member keeps the destructor
    // from deleting it a second time.
    std::unique_ptr<BRED_OP> saved(m_pSavedOp);
    m_pSavedOp = nullptr;
    if (!bApply || m_pColorOp == nullptr)
        return;
    m_pColorOp->setAttribute(Model());
    // The first channel is a hue only in HSB: -150 is written as -150 there, but as -100 in the
    // other models.
    const int16_t hueLimit = m_nModelIndex == 1 ? 180 : 100;
    auto amount = [this](int row, int limit) { return int16_t(std::clamp(m_rows.m_values[row], -limit, limit)); };
    m_pColorOp->setChannel1(amount(0, hueLimit), m_bSwitch[0] ? TRUE : FALSE);
    m_pColorOp->setChannel2(amount(1, 100), m_bSwitch[1] ? TRUE : FALSE);
    m_pColorOp->setChannel3(amount(2, 100), m_bSwitch[2] ? TRUE : FALSE);
    m_pColorOp->setChannel4(amount(3, 100), m_bSwitch[3] ? TRUE : FALSE);
    CheckPanelError();
    if (m_brushChosen) {
        m_pColorOp->setBrush(m_brushIndex[0], m_brushIndex[1], m_brushIndex[2]);
        CheckPanelError();
    }
    m_pair.WriteSpacing(m_pColorOp);
    if (m_pair.m_opacity != m_pair.m_savedOpacity)
        m_pair.WriteOpacity(m_pColorOp);
    // A missing copy counts as a difference. An error left by the comparison is then cleared
    // instead of being reported.
    const bool differs = saved == nullptr || !m_pColorOp->isEquivalent(saved.get());
    clearError();
    if (differs || m_pair.Changed() || m_brushChosen)
        RequestRerender(m_pColorOp, m_editContext);
}
