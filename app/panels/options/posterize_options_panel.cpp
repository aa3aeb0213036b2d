/*
 * Lets the user change the model, three level counts, brush, opacity and spacing of a recorded
 * posterize stroke. OnInitDialog reads the operation into m_levels, keeps a duplicate and the
 * opening values, and ties each level edit to its slider. From then on m_model and m_levels are
 * the shared state: the edit handler updates one level, while the radio handler swaps model and
 * levels together and writes them to the operation. ApplyToOperation closes both paths: for Cancel
 * it undoes that write, for OK it writes what differs and compares with the duplicate to decide
 * whether to render again.
 */
#include "app/panels/options/posterize_options_panel.h"

#include "app/afx/afx_mouse.h"
#include "effects/posterize_effect.h"
#include "foundation/error_slots.h"
#include "geometry/brushes/brush.h"
#include "resources/string_table.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr UINT POSTERIZE_TITLE_STRING = 5496;
constexpr UINT POSTERIZE_PERCENT_SIGNS[3] = {1041, 1039, 1040};
constexpr UINT POSTERIZE_LABELS[3] = {CPosterizeOptionsPanel::IDC_LABEL1, CPosterizeOptionsPanel::IDC_LABEL2,
                                      CPosterizeOptionsPanel::IDC_LABEL3};
constexpr UINT POSTERIZE_EDITS[3] = {CPosterizeOptionsPanel::IDC_LEVEL1, CPosterizeOptionsPanel::IDC_LEVEL2,
                                     CPosterizeOptionsPanel::IDC_LEVEL3};
constexpr UINT POSTERIZE_SLIDERS[3] = {CPosterizeOptionsPanel::IDC_LEVEL1_SLIDER,
                                       CPosterizeOptionsPanel::IDC_LEVEL2_SLIDER,
                                       CPosterizeOptionsPanel::IDC_LEVEL3_SLIDER};

// Labels and slider fills of each model's three rows.
struct POSTERIZE_LOOK {
    int32_t model;
    const char *labels[3];
    // COLORREF keeps blue in the high byte and red in the low one: 0x0000FF is red, and 0xFFFF00
    // in the CMY row is cyan.
    COLORREF fills[3];
};
const POSTERIZE_LOOK POSTERIZE_LOOKS[] = {
    {CPosterizeOptionsPanel::MODEL_RGB, {"R", "G", "B"}, {0x0000FF, 0x00FF00, 0xFF0000}},
    {CPosterizeOptionsPanel::MODEL_HSB, {"H", "S", "B"}, {0x000000, 0x404040, 0x404040}},
    {CPosterizeOptionsPanel::MODEL_CMY, {"C", "M", "Y"}, {0xFFFF00, 0xFF00FF, 0x00FFFF}},
};

// A model number missing from the table gets the first row, RGB, so the caller needs no check for
// a failed lookup.
const POSTERIZE_LOOK &posterizeLookOf(int32_t model)
{
    for (const POSTERIZE_LOOK &look : POSTERIZE_LOOKS)
        if (look.model == model)
            return look;
    return POSTERIZE_LOOKS[0];
}

// Controls are listed by ID: 1118 to 1120 are the level edits of the first page, 1071 and 1009 the
// spacing and opacity edits of the second.
const UINT POSTERIZE_PAGE1[] = {1079, 1081, 1083, 1034, 1032, 1031, 1087, 1041, 1039, 1040, 1118, 1119, 1120};
const UINT POSTERIZE_PAGE2[] = {1069, 1060, 1071, 246, 1043, 1068, 1009, 245, 1052};
const PANEL_PAGE POSTERIZE_PAGES[] = {
    {POSTERIZE_PAGE1, int(std::size(POSTERIZE_PAGE1)), 1},
    {POSTERIZE_PAGE2, int(std::size(POSTERIZE_PAGE2)), 1},
};

} // namespace

IMPLEMENT_DYNAMIC(CPosterizeOptionsPanel, CToolOptionsPanel)

BEGIN_MESSAGE_MAP(CPosterizeOptionsPanel, CToolOptionsPanel)
    ON_BN_CLICKED(CPosterizeOptionsPanel::IDC_RGB, OnModel)
    ON_BN_CLICKED(CPosterizeOptionsPanel::IDC_HSB, OnModel)
    ON_CONTROL_RANGE(EN_CHANGE, CPosterizeOptionsPanel::IDC_LEVEL1, CPosterizeOptionsPanel::IDC_LEVEL3, OnLevelChange)
    ON_EN_CHANGE(1009, OnOpacityChange)
    ON_EN_CHANGE(1071, OnSpacingChange)
    ON_BN_CLICKED(CPosterizeOptionsPanel::IDC_BRUSH, OnBrush)
    ON_NOTIFY(TCN_SELCHANGE, CToolOptionsPanel::IDC_PAGE_TABS, OnPageChange)
END_MESSAGE_MAP()

CPosterizeOptionsPanel::CPosterizeOptionsPanel(int nEdit, CWnd *pParent)
    : CToolOptionsPanel(IDD, pParent), m_nEdit(nEdit)
{
}

// Destroying m_pSaved deletes a BRED_OP, so this has to be compiled where that type is complete.
CPosterizeOptionsPanel::~CPosterizeOptionsPanel() = default;

BOOL CPosterizeOptionsPanel::ShowPanel(CWnd *pParent, const CRect *pPlacement)
{
    return CToolOptionsPanel::ShowPanel(pParent, pPlacement);
}

void CPosterizeOptionsPanel::DoDataExchange(CDataExchange *pDX)
{
    CToolOptionsPanel::DoDataExchange(pDX);
    DDX_Control(pDX, int(IDC_PAGE_TABS), m_tabs);
    DDX_Text(pDX, int(IDC_LEVEL3), m_levels[2]);
    DDX_Text(pDX, int(IDC_LEVEL2), m_levels[1]);
    DDX_Text(pDX, int(IDC_LEVEL1), m_levels[0]);
    DDX_Text(pDX, 1071, m_values.m_spacing);
    DDX_Text(pDX, 1009, m_values.m_opacity);
    // DDX_Radio counts the buttons of the group from IDC_RGB, which gives CHOICE_RGB and
    // CHOICE_HSB their values 0 and 1. CHOICE_NONE is 2, past both buttons, so neither gets
    // checked.
    DDX_Radio(pDX, int(IDC_RGB), m_modelChoice);
}

void CPosterizeOptionsPanel::LevelRange(int32_t nModel, int nField, int32_t *pMin, int32_t *pMax)
{
    // CMY shares the else branch with RGB, as would a model number unknown here. Within HSB only
    // field 0 has limits of its own.
    if (nModel == MODEL_HSB) {
        *pMin = nField == 0 ? 3 : 2;
        *pMax = nField == 0 ? 359 : 100;
    } else {
        *pMin = 2;
        *pMax = 255;
    }
}

BOOL CPosterizeOptionsPanel::OnInitDialog()
{
    if (!CToolOptionsPanel::OnInitDialog())
        return FALSE;
    // A library error while the panel reads its operation ends it as
    // Cancel (the error has been shown).
    try {
        // Filling an edit sends EN_CHANGE. The flag makes OnLevelChange ignore these messages
        // until the rows are set up.
        m_bFilling = TRUE;
        m_pSaved.reset();
        LayOutOnePage(*this, &m_tabs, 2);
        PutTabsOverFrame(*this, m_tabs, IDC_FRAME);

        // The cast gives null both for no operation and for one of another kind, and either ends
        // the panel here.
        m_pOp = dynamic_cast<POSTERIZE_OP *>(m_pEditOp);
        if (m_pOp == nullptr)
            return FailInitialisation();
        GEOM_INTERP *interp = nullptr;
        int32_t levels[3] = {2, 2, 2};
        m_pOp->viewColorLevels(&interp, &m_model, &levels[0], &levels[1], &levels[2]);
        CheckPanelError();
        // Cancel needs model and levels as a pair, because the same three numbers mean something
        // else under another model.
        m_openingModel = m_model;
        std::copy(std::begin(levels), std::end(levels), m_openingLevels);
        // Taken before the panel writes anything, so that OK can compare the operation with its
        // state at opening. m_pSaved owns the duplicate.
        m_pSaved.reset(DuplicateForPanel(m_pOp));
        m_values.ReadFrom(m_pOp);
        if (!m_values.Create(this))
            return FailInitialisation();
        m_brushPicture.Show(*this, BrushOf(m_pOp));

        // Has to come before the loop, which starts each slider from m_levels.
        std::copy(std::begin(levels), std::end(levels), m_levels);
        UpdateData(FALSE);
        for (int i = 0; i < 3; ++i) {
            int32_t low = 0, high = 0;
            LevelRange(m_model, i, &low, &high);
            if (!m_levelEdits[i].SubclassItem(POSTERIZE_EDITS[i], this, low, high, FALSE, FALSE))
                return FailInitialisation();
            // The slider takes its limits high first, the edit low first. A slider that can't be
            // created is tolerated, which is why later code tests IsWindow, whereas an edit that
            // can't be attached ends the panel.
            if (m_levelSliders[i].CreateFromItem(POSTERIZE_SLIDERS[i], this, high, low, m_levels[i])) {
                // The link goes both ways: the slider learns the ID of its edit, and the edit gets
                // a pointer to its slider.
                m_levelSliders[i].SetBuddyEdit(POSTERIZE_EDITS[i], m_levels[i]);
                m_levelEdits[i].m_pBuddy = &m_levelSliders[i];
            }
        }
        SetDlgItemText(int(IDC_TITLE), loadString(POSTERIZE_TITLE_STRING));
        for (UINT id : POSTERIZE_PERCENT_SIGNS)
            SetDlgItemText(int(id), "");
        // A CMY stroke fills neither store here. Its levels reach the RGB store on the first click
        // on a model radio.
        if (m_model == MODEL_RGB)
            std::copy(std::begin(m_levels), std::end(m_levels), m_rgbLevels);
        else if (m_model == MODEL_HSB)
            std::copy(std::begin(m_levels), std::end(m_levels), m_hsbLevels);
        m_modelChoice = m_model == MODEL_RGB ? CHOICE_RGB : m_model == MODEL_HSB ? CHOICE_HSB : CHOICE_NONE;
        ShowModel();
        // The transfer is repeated because m_modelChoice was not yet known at the first one.
        UpdateData(FALSE);
        ShowPanelPage(*this, POSTERIZE_PAGES, 2, 0);
        m_bFilling = FALSE;
        return TRUE;
    } catch (const CUserException &) {
        return FailInitialisation();
    }
}

// Expects m_model and m_levels to match already, since the slider positions come from m_levels. It
// leaves the text of the edits alone, so callers follow it with UpdateData(FALSE).
void CPosterizeOptionsPanel::ShowModel()
{
    const POSTERIZE_LOOK &look = posterizeLookOf(m_model);
    for (int i = 0; i < 3; ++i) {
        SetDlgItemText(int(POSTERIZE_LABELS[i]), look.labels[i]);
        int32_t low = 0, high = 0;
        LevelRange(m_model, i, &low, &high);
        m_levelEdits[i].SetRange(low, high);
        if (m_levelSliders[i].IsWindow()) {
            m_levelSliders[i].SetRangeAndPos(high, low, m_levels[i]);
            m_levelSliders[i].m_crFill = look.fills[i];
            m_levelSliders[i].Invalidate();
        }
    }
}

void CPosterizeOptionsPanel::OnModel()
{
    PanelCommand([&]() {
        if (m_bFilling || m_pOp == nullptr || !UpdateData(TRUE))
            return;
        // m_model still names the model being left, so its levels are stored before the switch. A
        // CMY stroke with 10, 20, 30 goes into the RGB store: a click on HSB shows 3, 2, 2, and a
        // click on RGB then brings 10, 20, 30 back.
        std::copy(std::begin(m_levels), std::end(m_levels), m_model == MODEL_HSB ? m_hsbLevels : m_rgbLevels);
        if (m_modelChoice == CHOICE_HSB) {
            m_model = MODEL_HSB;
            std::copy(std::begin(m_hsbLevels), std::end(m_hsbLevels), m_levels);
        } else {
            m_model = MODEL_RGB;
            std::copy(std::begin(m_rgbLevels), std::end(m_rgbLevels), m_levels);
        }
        ShowModel();
        // Without the flag, each field written here would run OnLevelChange in the middle of the
        // refill.
        m_bFilling = TRUE;
        UpdateData(FALSE);
        m_bFilling = FALSE;
        m_pOp->setColorLevels(m_model, m_levels[0], m_levels[1], m_levels[2]);
        // Set before the error check, so that Cancel still restores the opening state if the check
        // leaves the command early.
        m_bModelWritten = true;
        CheckPanelError();
        Invalidate();
    });
}

void CPosterizeOptionsPanel::OnLevelChange(UINT nID)
{
    if (m_bFilling)
        return;
    // Relies on the three edit IDs being consecutive: 1119 gives row 1. The window test drops
    // messages that arrive before the edit is subclassed.
    const int i = int(nID - IDC_LEVEL1);
    if (i < 0 || i > 2 || !m_levelEdits[i].IsWindow())
        return;
    int32_t low = 0, high = 0;
    LevelRange(m_model, i, &low, &high);
    m_levelEdits[i].GetCheckedValue(low, high, &m_levels[i], FALSE,
                                    m_levelSliders[i].IsWindow() ? &m_levelSliders[i] : nullptr);
}

void CPosterizeOptionsPanel::OnBrush() { m_brushPicture.RunBrushChange(*this, BrushOf(m_pOp)); }

void CPosterizeOptionsPanel::OnPageChange(NMHDR *, LRESULT *pResult)
{
    *pResult = 0;
    // The tab index picks the page directly, so the tabs must stand in the order of
    // POSTERIZE_PAGES.
    ShowPanelPage(*this, POSTERIZE_PAGES, 2, m_tabs.GetCurSel());
}

void CPosterizeOptionsPanel::OnOK()
{
    // The limits follow the model selected now, not the one at opening: 300 fits field 0 under HSB
    // but exceeds the 255 of RGB. A failed check returns before the panel is finished.
    int32_t ranges[3][2];
    for (int i = 0; i < 3; ++i)
        LevelRange(m_model, i, &ranges[i][0], &ranges[i][1]);
    if (!CheckPanelFields({{&m_values.m_opacityEdit, 0, 100},
                           {&m_values.m_spacingEdit, 0, 100},
                           {&m_levelEdits[0], ranges[0][0], ranges[0][1]},
                           {&m_levelEdits[1], ranges[1][0], ranges[1][1]},
                           {&m_levelEdits[2], ranges[2][0], ranges[2][1]}}))
        return;
    FinishPanelOk(*this, PANEL_END_ORDER::APPLY_THEN_END);
}

void CPosterizeOptionsPanel::OnCancel() { FinishPanelCancel(*this, PANEL_END_ORDER::APPLY_THEN_END); }

void CPosterizeOptionsPanel::ApplyToOperation(BOOL bApply)
{
    // Moving the duplicate into a local frees it on every way out, including the early returns.
    std::unique_ptr<BRED_OP> saved = std::move(m_pSaved);
    if (m_pOp == nullptr)
        return;
    if (!bApply) {
        // A model switch went into the operation at once: it goes back.
        if (m_bModelWritten) {
            m_pOp->setColorLevels(m_openingModel, m_openingLevels[0], m_openingLevels[1], m_openingLevels[2]);
            m_bModelWritten = false;
            CheckPanelError();
        }
        return;
    }
    if (m_brushChosen) {
        m_pOp->setBrush(m_brushIndex[0], m_brushIndex[1], m_brushIndex[2]);
        CheckPanelError();
    }
    GEOM_INTERP *interp = nullptr;
    int32_t model = 0, levels[3] = {0, 0, 0};
    m_pOp->viewColorLevels(&interp, &model, &levels[0], &levels[1], &levels[2]);
    CheckPanelError();
    bool levelsChanged = false;
    // The operation already holds the levels written by the last model switch, so this catches
    // edits made since. If a switch to HSB wrote 3, 2, 2 and the hue field now says 6, the levels
    // are written again; after a bare switch they match and the comparison with the duplicate has
    // to show the change.
    if (!std::equal(std::begin(levels), std::end(levels), std::begin(m_levels))) {
        m_pOp->setColorLevels(m_model, m_levels[0], m_levels[1], m_levels[2]);
        CheckPanelError();
        levelsChanged = true;
    }
    m_values.WriteSpacing(m_pOp);
    // Spacing is written before this comparison and opacity after it, so a new opacity has to be
    // noticed through Changed(). Without a duplicate the stroke counts as changed.
    const bool equivalent = saved != nullptr && m_pOp->isEquivalent(saved.get());
    CheckPanelError();
    if (!equivalent || m_values.Changed() || levelsChanged || m_brushChosen) {
        m_values.WriteOpacity(m_pOp);
        RequestRerender(m_pOp, m_editContext);
    }
}
