// The twins' mode list holds RGB, HSB and CMY: an operation made on a CMYK
// picture arrives with the CMY mode, and the list shows it rather than an
// entry the list does not have.
#include "app/effect_dialogs/level_dialogs.h"

#include "app/docview/docview_host.h"
#include "app/effect_dialogs/effect_dialog_host.h"
#include "app/effect_dialogs/fill_dialogs.h"
#include "editor/session.h"
#include "effects/color_brush_effect.h"
#include "effects/convert_to_bw_effect.h"
#include "effects/posterize_effect.h"
#include "foundation/error_slots.h"
#include "paint/color_spread_op.h"
#include "pixels/color.h"

// Runs four effect dialogs that edit an operation object in place. Opening one brings the
// operation's settings, bounded to the dialog's ranges, into members and from there into the
// controls. After that an edit flows from the control into its member, on through the operation's
// setters, and reaches MarkChanged only if SetterSucceeded agrees. The m_ready flag stays FALSE
// while controls are being filled, so the edit and list handlers ignore the notifications this
// raises. OK checks the number fields once more and goes on to the base class only when none of
// them is refused.
IMPLEMENT_DYNAMIC(CPosterizeDialog, CEffectDialogBase)
IMPLEMENT_DYNAMIC(CColorChangeDialog, CEffectDialogBase)
IMPLEMENT_DYNAMIC(CColorSpreadDialog, CEffectDialogBase)
IMPLEMENT_DYNAMIC(CThresholdDialog, CEffectDialogBase)

BEGIN_MESSAGE_MAP(CPosterizeDialog, CEffectDialogBase)
    ON_CONTROL_RANGE(EN_CHANGE, IDC_LEVELS_EDIT1, IDC_LEVELS_EDIT1, OnChangeLevel)
    ON_CONTROL_RANGE(EN_CHANGE, IDC_LEVELS_EDIT2, IDC_LEVELS_EDIT2, OnChangeLevel)
    ON_CONTROL_RANGE(EN_CHANGE, IDC_LEVELS_EDIT3, IDC_LEVELS_EDIT3, OnChangeLevel)
    ON_CBN_SELCHANGE(IDC_LEVELS_MODE, OnSelChangeMode)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CColorChangeDialog, CEffectDialogBase)
    ON_CONTROL_RANGE(EN_CHANGE, IDC_LEVELS_EDIT1, IDC_LEVELS_EDIT1, OnChangeShift)
    ON_CONTROL_RANGE(EN_CHANGE, IDC_LEVELS_EDIT2, IDC_LEVELS_EDIT2, OnChangeShift)
    ON_CONTROL_RANGE(EN_CHANGE, IDC_LEVELS_EDIT3, IDC_LEVELS_EDIT3, OnChangeShift)
    ON_CONTROL_RANGE(BN_CLICKED, IDC_LEVELS_ROW1, IDC_LEVELS_ROW3, OnChannel)
    ON_CBN_SELCHANGE(IDC_LEVELS_MODE, OnSelChangeMode)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CColorSpreadDialog, CEffectDialogBase)
    ON_CBN_SELCHANGE(IDC_SPREAD_TYPE, OnSelChangeType)
    ON_EN_CHANGE(IDC_SPREAD_ANGLE, OnChangeAngle)
    ON_EN_CHANGE(IDC_SPREAD_DEPTH, OnChangeDepth)
    ON_STN_CLICKED(IDC_SPREAD_START, OnPickStart)
    ON_STN_CLICKED(IDC_SPREAD_END, OnPickEnd)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CThresholdDialog, CEffectDialogBase)
    ON_EN_CHANGE(IDC_THRESHOLD_LEVEL, OnChangeLevel)
END_MESSAGE_MAP()

namespace {

// The edit ids are not consecutive (1005, 1010, 1029), so a row is found by searching this table,
// and the message maps give each edit a range of its own.
const UINT LEVEL_EDITS[3] = {IDC_LEVELS_EDIT1, IDC_LEVELS_EDIT2, IDC_LEVELS_EDIT3};
const UINT LEVEL_SLIDERS[3] = {IDC_LEVELS_SLIDER1, IDC_LEVELS_SLIDER2, IDC_LEVELS_SLIDER3};
const UINT LEVEL_ROWS[3] = {IDC_LEVELS_ROW1, IDC_LEVELS_ROW2, IDC_LEVELS_ROW3};
// Names, modes and the label triples in SwitchTo share the order RGB, HSB, CMY, which PositionOf
// answers too. Reorder one and the others must follow.
const char *const LEVEL_MODE_NAMES[3] = {"RGB", "HSB", "CMY"};
const int LEVEL_MODES[3] = {LEVELS_MODE_RGB, LEVELS_MODE_HSB, LEVELS_MODE_CMY};
// A name's index is the spread type, and the operation's code is that index plus
// SPREAD_FIRST_CODE: Elliptical at 2 is stored as 703.
const char *const SPREAD_TYPES[] = {"Linear", "Circular", "Elliptical", "Rectangular", "Square", "Contour Fitted"};
constexpr int SPREAD_FIRST_CODE = 701;
// Serves both as the index of Contour Fitted and as the highest index accepted, so a kind added
// after it must raise the upper limit as well.
constexpr int SPREAD_CONTOUR = 5;
constexpr int HISTOGRAM_SIDE = 128;

// Answers -1 for an id outside the table; the change handlers test for that before they index a
// row.
int rowOfEdit(UINT nID)
{
    for (int row = 0; row < 3; ++row)
        if (LEVEL_EDITS[row] == nID)
            return row;
    return -1;
}

// Expects nMin not to be above nMax. Within 2 to 255, a value of 300 gives 255 and 0 gives 2.
int boundedTo(int value, int nMin, int nMax) { return value < nMin ? nMin : value > nMax ? nMax : value; }

void fillModeList(CWnd *dialog, int position)
{
    auto *list = dynamic_cast<CComboBox *>(dialog->GetDlgItem(IDC_LEVELS_MODE));
    if (list == nullptr)
        return;
    // Emptied first, so entries the dialog template may have put there do not shift the positions
    // used below.
    list->ResetContent();
    for (int i = 0; i < 3; ++i) {
        list->AddString(LEVEL_MODE_NAMES[i]);
        // The mode is attached by index, which relies on an unsorted combo where AddString
        // appends. In a sorted one the names would end up with the wrong modes.
        list->SetItemData(i, DWORD_PTR(LEVEL_MODES[i]));
    }
    list->SetCurSel(position);
}

// Takes the mode from the item data, not from the position. A missing list or no selection counts
// as RGB, so SwitchTo gets a mode it knows.
int selectedMode(CWnd *dialog)
{
    auto *list = dynamic_cast<CComboBox *>(dialog->GetDlgItem(IDC_LEVELS_MODE));
    if (list == nullptr || list->GetCurSel() < 0)
        return LEVELS_MODE_RGB;
    return int(list->GetItemData(list->GetCurSel()));
}

// Gives the dialog a colour object of its own, so a pick changes this one and reaches the
// operation only through StoreSpread.
std::unique_ptr<COLOR> newSpreadColor()
{
    return std::make_unique<RGB_COLOR>(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
}

} // namespace

// ---- the twins' rows

CLevelRows::CLevelRows(const int rgb[3], const int hsb[3], const int cmy[3])
{
    // The triples are copied, so a caller may pass one constant for several modes. m_value is left
    // alone: the dialog must fill it and m_mode before the first SwitchTo, which would otherwise
    // file three zeros under RGB.
    for (int i = 0; i < 3; ++i) {
        m_rgb[i] = rgb[i];
        m_hsb[i] = hsb[i];
        m_cmy[i] = cmy[i];
    }
}

// Answers the stored array itself, because SwitchTo writes through the pointer. A mode that is
// neither CMY nor HSB uses the RGB triple, the same fallback as in PositionOf.
int *CLevelRows::Remembered(int mode)
{
    return mode == LEVELS_MODE_CMY ? m_cmy : mode == LEVELS_MODE_HSB ? m_hsb : m_rgb;
}

int CLevelRows::PositionOf(int mode) { return mode == LEVELS_MODE_CMY ? 2 : mode == LEVELS_MODE_HSB ? 1 : 0; }

int CLevelRows::ModeAt(int position) { return LEVEL_MODES[boundedTo(position, 0, 2)]; }

// Exchanges the triple in force for the one the new mode remembers. If RGB stands at 8, 8, 8 in
// Posterize and HSB is chosen for the first time, m_rgb keeps 8, 8, 8, m_value becomes 3, 2, 2 and
// the answer is position 1. The edits and sliders are not touched; the caller writes them
// afterwards.
int CLevelRows::SwitchTo(CWnd *dialog, int mode)
{
    int *kept = Remembered(m_mode);
    int *taken = Remembered(mode);
    for (int i = 0; i < 3; ++i) {
        // Keeping comes before taking. When the mode stays the same, both pointers name one array,
        // and this order lets the current value survive; the OnInitDialog methods depend on that
        // to set the labels without losing what they read.
        kept[i] = m_value[i];
        m_value[i] = taken[i];
    }
    static const char *const LABELS[3][3] = {{"&R", "&G", "&B"}, {"&H", "&S", "&B"}, {"&C", "&M", "&Y"}};
    const int position = PositionOf(mode);
    for (int row = 0; row < 3; ++row)
        dialog->SetDlgItemText(int(LEVEL_ROWS[row]), LABELS[position][row]);
    m_mode = mode;
    return position;
}

// ---- Posterize

namespace {
// Starting triples for modes not yet visited, equal to the lower bounds RangeOf gives. CMY starts
// from the RGB triple.
const int POSTERIZE_RGB[3] = {2, 2, 2};
const int POSTERIZE_HSB[3] = {3, 2, 2};
} // namespace

// The operation's levels are not read here but in OnInitDialog; until then GetMode answers RGB and
// GetLevel 0.
CPosterizeDialog::CPosterizeDialog(POSTERIZE_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host)
    : CEffectDialogBase(op, IDD_POSTERIZE, pParent, IDC_EFFECT_BEFORE, IDC_EFFECT_AFTER, bApplyAllowed, host,
                        nullptr),
      m_posterizeOp(op), m_rows(POSTERIZE_RGB, POSTERIZE_HSB, POSTERIZE_RGB)
{
}

// The range depends on the mode in force, so m_rows.m_mode must be set before this is asked. In
// HSB the first row runs from 3 to 359 and the other two from 2 to 100; in RGB and CMY each row
// runs from 2 to 255.
void CPosterizeDialog::RangeOf(int row, int *nMin, int *nMax) const
{
    if (m_rows.m_mode == LEVELS_MODE_HSB) {
        *nMin = row == 0 ? 3 : 2;
        *nMax = row == 0 ? 359 : 100;
    } else {
        *nMin = 2;
        *nMax = 255;
    }
}

BOOL CPosterizeDialog::OnInitDialog()
{
    GEOM_INTERP *interp = nullptr;
    // Preset to usable values, in case the operation reports an error without filling them.
    int32_t mode = LEVELS_MODE_RGB, levels[3] = {2, 2, 2};
    m_posterizeOp->viewColorLevels(&interp, &mode, &levels[0], &levels[1], &levels[2]);
    if (errorPending())
        showPendingDocviewError();
    // A mode the list does not offer becomes RGB. This comes before the loop because RangeOf reads
    // m_mode.
    m_rows.m_mode = mode == LEVELS_MODE_HSB || mode == LEVELS_MODE_CMY ? int(mode) : int(LEVELS_MODE_RGB);
    for (int row = 0; row < 3; ++row) {
        int nMin = 0, nMax = 0;
        RangeOf(row, &nMin, &nMax);
        // Levels are bounded for the mode just chosen: a level of 200 stays 200 in RGB but becomes
        // 100 in the second row of HSB.
        m_rows.m_value[row] = boundedTo(levels[row], nMin, nMax);
        if (!m_edit[row].SubclassItem(LEVEL_EDITS[row], this, nMin, nMax, FALSE, FALSE))
            return FALSE;
    }
    if (!CEffectDialogBase::OnInitDialog())
        return FALSE;
    for (int row = 0; row < 3; ++row) {
        int nMin = 0, nMax = 0;
        RangeOf(row, &nMin, &nMax);
        // The upper bound is passed before the lower one, as in SetRangeAndPos. A slider that
        // cannot be created is tolerated, and the row then works through its edit alone.
        if (m_slider[row].CreateFromItem(LEVEL_SLIDERS[row], this, nMax, nMin, m_rows.m_value[row]))
            m_slider[row].SetBuddyEdit(LEVEL_EDITS[row], m_rows.m_value[row]);
    }
    // Switching to the mode already in force sets the labels and files the values just read under
    // that mode; the values themselves stay as they are.
    const int position = m_rows.SwitchTo(this, m_rows.m_mode);
    WriteLevels();
    // Hands the bounded levels back at once, so the operation agrees with the fields even when OK
    // follows without an edit.
    StoreLevels();
    fillModeList(this, position);
    // Set last, since the steps above fill controls and their notifications must not count as
    // edits.
    m_ready = TRUE;
    return TRUE;
}

// Needed after a mode change only, because the range hangs on the mode. The slider gets its new
// range and position together, from values SwitchTo has already exchanged.
void CPosterizeDialog::ApplyRanges()
{
    for (int row = 0; row < 3; ++row) {
        int nMin = 0, nMax = 0;
        RangeOf(row, &nMin, &nMax);
        m_edit[row].SetRange(nMin, nMax);
        if (m_slider[row].IsWindow())
            m_slider[row].SetRangeAndPos(nMax, nMin, m_rows.m_value[row]);
    }
}

// Setting an edit's text raises EN_CHANGE, so m_ready is lowered for the duration; without that,
// each field written would store and mark a change of its own. The former value is put back rather
// than TRUE, because OnInitDialog calls this while the dialog is not ready yet.
void CPosterizeDialog::WriteLevels()
{
    const BOOL ready = m_ready;
    m_ready = FALSE;
    for (int row = 0; row < 3; ++row)
        SetDlgItemInt(int(LEVEL_EDITS[row]), UINT(m_rows.m_value[row]));
    m_ready = ready;
}

// The setter takes the mode and all three levels in one call, so a change in one row sends the
// whole set.
void CPosterizeDialog::StoreLevels()
{
    m_posterizeOp->setColorLevels(m_rows.m_mode, m_rows.m_value[0], m_rows.m_value[1], m_rows.m_value[2]);
}

// Brings the field's number into m_value within the row's present range, passing the slider along,
// and stores all levels.
void CPosterizeDialog::OnChangeLevel(UINT nID)
{
    const int row = rowOfEdit(nID);
    if (!m_ready || row < 0)
        return;
    int nMin = 0, nMax = 0;
    RangeOf(row, &nMin, &nMax);
    ReadIntEdit(m_edit[row], nMin, nMax, m_rows.m_value[row], &m_slider[row]);
    StoreLevels();
    if (SetterSucceeded())
        MarkChanged(TRUE);
}

// The order matters: SwitchTo sets the mode and values, ApplyRanges derives the limits from them,
// and only then are the fields written and the levels stored. Writing first would put new numbers
// into edits that still have the old mode's limits.
void CPosterizeDialog::OnSelChangeMode()
{
    if (!m_ready)
        return;
    m_rows.SwitchTo(this, selectedMode(this));
    ApplyRanges();
    WriteLevels();
    StoreLevels();
    if (SetterSucceeded())
        MarkChanged(TRUE);
}

void CPosterizeDialog::OnOK()
{
    // Cleared on each attempt, so a refusal from an earlier OK does not linger.
    m_okRefused = FALSE;
    for (int row = 0; row < 3; ++row) {
        int nMin = 0, nMax = 0;
        RangeOf(row, &nMin, &nMax);
        // A nonzero answer means the field was refused. The first such row ends the method before
        // the base class is reached, and later rows are not checked.
        if (m_edit[row].IsWindow() &&
            m_edit[row].CheckValue(nMin, nMax, m_rows.m_value[row], TRUE, &m_slider[row])) {
            m_okRefused = TRUE;
            return;
        }
    }
    CEffectDialogBase::OnOK();
}

// ---- Color Change

namespace {
// Used for all three modes: a mode not yet visited starts with no shift.
const int NO_SHIFT[3] = {0, 0, 0};
} // namespace

// Reads the settings already here, so the getters are valid before the window exists. The
// operation reports four channels, but only the first three have rows; the fourth is read because
// the call demands it.
CColorChangeDialog::CColorChangeDialog(COLOR_BRUSH_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host)
    : CEffectDialogBase(op, IDD_COLOR_CHANGE, pParent, IDC_EFFECT_BEFORE, IDC_EFFECT_AFTER, bApplyAllowed, host,
                        nullptr),
      m_brushOp(op), m_rows(NO_SHIFT, NO_SHIFT, NO_SHIFT)
{
    GEOM_INTERP *interp = nullptr;
    int16_t mode = LEVELS_MODE_RGB, word = 1, shifts[4] = {0, 0, 0, 0};
    Boolean on[4] = {TRUE, TRUE, TRUE, TRUE};
    op->viewAttributes(&interp, &mode, &word, &shifts[0], &shifts[1], &shifts[2], &shifts[3], &on[0], &on[1], &on[2],
                       &on[3]);
    if (errorPending())
        showPendingDocviewError();
    m_rows.m_mode = mode == LEVELS_MODE_HSB || mode == LEVELS_MODE_CMY ? int(mode) : int(LEVELS_MODE_RGB);
    for (int row = 0; row < 3; ++row) {
        m_rows.m_value[row] = boundedTo(shifts[row], -100, 100);
        m_use[row] = on[row] ? TRUE : FALSE;
    }
}

BOOL CColorChangeDialog::OnInitDialog()
{
    // The limits are -100 to 100 in each mode, so unlike Posterize this dialog has no ranges to
    // renew when the mode changes.
    for (int row = 0; row < 3; ++row)
        if (!m_edit[row].SubclassItem(LEVEL_EDITS[row], this, -100, 100, TRUE, FALSE))
            return FALSE;
    if (!CEffectDialogBase::OnInitDialog())
        return FALSE;
    for (int row = 0; row < 3; ++row)
        if (m_slider[row].CreateFromItem(LEVEL_SLIDERS[row], this, 100, -100, m_rows.m_value[row]))
            m_slider[row].SetBuddyEdit(LEVEL_EDITS[row], m_rows.m_value[row]);
    const int position = m_rows.SwitchTo(this, m_rows.m_mode);
    WriteShifts();
    EnableRows();
    fillModeList(this, position);
    m_ready = TRUE;
    return TRUE;
}

// Lowers m_ready while writing, as WriteLevels does, so the text set here does not come back
// through OnChangeShift.
void CColorChangeDialog::WriteShifts()
{
    const BOOL ready = m_ready;
    m_ready = FALSE;
    for (int row = 0; row < 3; ++row) {
        SetDlgItemInt(int(LEVEL_EDITS[row]), UINT(m_rows.m_value[row]));
        if (m_slider[row].IsWindow() && m_use[row])
            m_slider[row].SetPos(m_rows.m_value[row]);
    }
    m_ready = ready;
}

// Derives check box, edit and slider from m_use, which is the state that counts; the check boxes
// are never read back.
void CColorChangeDialog::EnableRows()
{
    for (int row = 0; row < 3; ++row) {
        CheckDlgButton(int(LEVEL_ROWS[row]), m_use[row] ? BST_CHECKED : BST_UNCHECKED);
        enableDialogItem(this, LEVEL_EDITS[row], m_use[row]);
        if (m_slider[row].IsWindow())
            m_slider[row].Enable(m_use[row]);
    }
}

void CColorChangeDialog::OnChangeShift(UINT nID)
{
    const int row = rowOfEdit(nID);
    if (!m_ready || row < 0)
        return;
    ReadIntEdit(m_edit[row], -100, 100, m_rows.m_value[row], &m_slider[row]);
    ParametersChanged();
}

// A channel switched on or off changes what Apply and OK perform: it is
// stored at once.
void CColorChangeDialog::OnChannel(UINT nID)
{
    if (!m_ready)
        return;
    // Relies on the three row ids being consecutive: 1278 - 1276 gives row 2.
    const int row = int(nID - IDC_LEVELS_ROW1);
    m_use[row] = m_use[row] ? FALSE : TRUE;
    EnableRows();
    ParametersChanged();
}

// Only the shifts change with the mode. The switches in m_use belong to the rows, so a first row
// turned off in RGB is still off when it stands for H.
void CColorChangeDialog::OnSelChangeMode()
{
    if (!m_ready)
        return;
    m_rows.SwitchTo(this, selectedMode(this));
    WriteShifts();
    EnableRows();
    ParametersChanged();
}

// Sends mode, shifts and switches together. A channel that is off still passes its shift, so
// turning it on again brings the old number back. The casts to int16_t lose nothing, as the shifts
// are held within -100 to 100.
void CColorChangeDialog::ParametersChanged()
{
    m_brushOp->setAttribute(int16_t(m_rows.m_mode));
    m_brushOp->setModeWord(1);
    m_brushOp->setChannel1(int16_t(m_rows.m_value[0]), m_use[0]);
    m_brushOp->setChannel2(int16_t(m_rows.m_value[1]), m_use[1]);
    m_brushOp->setChannel3(int16_t(m_rows.m_value[2]), m_use[2]);
    if (SetterSucceeded())
        MarkChanged(TRUE);
}

void CColorChangeDialog::OnOK()
{
    m_okRefused = FALSE;
    for (int row = 0; row < 3; ++row) {
        // CheckRange is given the address of the row's value and the slider; a nonzero answer
        // refuses OK, and the remaining rows are not looked at.
        if (m_edit[row].IsWindow() && m_edit[row].CheckRange(-100, 100, &m_rows.m_value[row], TRUE, &m_slider[row])) {
            m_okRefused = TRUE;
            return;
        }
    }
    CEffectDialogBase::OnOK();
}

// ---- Color Spread

CColorSpreadDialog::CColorSpreadDialog(COLOR_SPREAD_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host)
    : CEffectDialogBase(op, IDD_COLOR_SPREAD, pParent, 0, 0, bApplyAllowed, host, nullptr), m_spreadOp(op),
      m_start(newSpreadColor()), m_end(newSpreadColor())
{
    COLOR *first = nullptr, *second = nullptr;
    // A recorded operation brings its own two colours. Otherwise the session's foreground and
    // background become start and end; with no session the freshly made colours stand.
    if (IsRecorded()) {
        op->viewColors(&first, &second);
    } else if (SESSION *session = SESSION::current(); session != nullptr) {
        session->viewForegroundColor(&first);
        // The second colour is asked for only if the first request left no error, so the error
        // reported below is the first one.
        if (!errorPending())
            session->viewBackgroundColor(&second);
    }
    if (first != nullptr && !errorPending())
        m_start->setColor(first);
    if (second != nullptr && !errorPending())
        m_end->setColor(second);
    m_angle = boundedTo(op->viewAngle(), -180, 180);
    m_depth = boundedTo(op->viewDepth(), 1, 100);
    const int code = op->viewSpreadType();
    // Codes 702 to 706 give types 1 to 5. Code 701 and anything outside the range give 0, Linear.
    m_spreadType = code >= SPREAD_FIRST_CODE + 1 && code <= SPREAD_FIRST_CODE + SPREAD_CONTOUR
                       ? code - SPREAD_FIRST_CODE
                       : 0;
    m_previousType = m_spreadType;
    if (errorPending())
        showPendingDocviewError();
}

// Defined here, where COLOR is a complete type, because the unique_ptr members must be able to
// delete it.
CColorSpreadDialog::~CColorSpreadDialog() = default;

COLORREF CColorSpreadDialog::GetStartColor() const { return colorRefOf(m_start.get()); }
COLORREF CColorSpreadDialog::GetEndColor() const { return colorRefOf(m_end.get()); }

BOOL CColorSpreadDialog::OnInitDialog()
{
    if (!m_angleEdit.SubclassItem(IDC_SPREAD_ANGLE, this, -180, 180, TRUE, FALSE) ||
        !m_depthEdit.SubclassItem(IDC_SPREAD_DEPTH, this, 1, 100, FALSE, FALSE))
        return FALSE;
    if (!CEffectDialogBase::OnInitDialog())
        return FALSE;
    if (auto *list = dynamic_cast<CComboBox *>(GetDlgItem(IDC_SPREAD_TYPE)); list != nullptr) {
        list->ResetContent();
        for (const char *name : SPREAD_TYPES)
            list->AddString(name);
        list->SetCurSel(m_spreadType);
    }
    if (m_startWell.SubclassItem(this, IDC_SPREAD_START))
        m_startWell.SetColor(GetStartColor());
    if (m_endWell.SubclassItem(this, IDC_SPREAD_END))
        m_endWell.SetColor(GetEndColor());
    SetDlgItemInt(IDC_SPREAD_ANGLE, UINT(m_angle));
    SetDlgItemInt(IDC_SPREAD_DEPTH, UINT(m_depth));
    TieSpin(m_depthSpin, IDC_SPREAD_DEPTH_SPIN, m_depthEdit, 100, 1, m_depth);
    TieSpin(m_angleSpin, IDC_SPREAD_ANGLE_SPIN, m_angleEdit, 180, -180, m_angle);
    if (m_dial.SubclassItem(this, IDC_SPREAD_DIAL)) {
        // Tells the dial which field holds its angle before the angle itself is set.
        m_dial.m_editId = IDC_SPREAD_ANGLE;
        m_dial.SetAngle(float(m_angle));
    }
    EnableForType();
    // Stores even without an edit: a new operation has to receive the session's colours chosen in
    // the constructor, and out-of-range numbers their bounded form.
    StoreSpread();
    m_ready = TRUE;
    return TRUE;
}

// Linear (0) and Square (4) use the angle, Contour Fitted (5) the depth, and the other three
// neither. The dial is hidden rather than greyed.
void CColorSpreadDialog::EnableForType()
{
    const BOOL angled = m_spreadType == 0 || m_spreadType == 4 ? TRUE : FALSE;
    enableDialogItem(this, IDC_SPREAD_ANGLE, angled);
    enableDialogItem(this, IDC_SPREAD_ANGLE_SPIN, angled);
    if (m_dial.IsWindow())
        m_dial.ShowWindow(angled ? SW_SHOW : SW_HIDE);
    const BOOL contour = m_spreadType == SPREAD_CONTOUR ? TRUE : FALSE;
    enableDialogItem(this, IDC_SPREAD_DEPTH, contour);
    enableDialogItem(this, IDC_SPREAD_DEPTH_SPIN, contour);
}

void CColorSpreadDialog::OnSelChangeType()
{
    if (!m_ready)
        return;
    // With no selection GetCurSel answers -1, which is bounded to 0, Linear.
    if (auto *list = dynamic_cast<CComboBox *>(GetDlgItem(IDC_SPREAD_TYPE)); list != nullptr)
        m_spreadType = boundedTo(list->GetCurSel(), 0, SPREAD_CONTOUR);
    if (m_spreadType != m_previousType) {
        m_previousType = m_spreadType;
        EnableForType();
        // The type is set before noteTypeChange is called, and that call is skipped if the setter
        // failed. A failure leaves before anything is marked changed.
        m_spreadOp->setType(SPREAD_FIRST_CODE + m_spreadType);
        if (!errorPending())
            m_spreadOp->noteTypeChange();
        if (!SetterSucceeded())
            return;
    }
    ParametersChanged();
}

void CColorSpreadDialog::OnChangeAngle()
{
    if (!m_ready)
        return;
    // The dial is passed along with the field, as a slider is for the plain numbers.
    ReadAngleEdit(m_angleEdit, m_angle, &m_dial);
    ParametersChanged();
}

void CColorSpreadDialog::OnChangeDepth()
{
    if (!m_ready)
        return;
    ReadIntEdit(m_depthEdit, 1, 100, m_depth, nullptr);
    ParametersChanged();
}

// Serves both wells. A cancelled pick returns before anything is changed; otherwise the well is
// painted from the colour object, so it shows what was stored and not merely what was picked.
void CColorSpreadDialog::PickInto(COLOR *color, CEffectColorWell &well)
{
    uint32_t picked = 0;
    if (!effectDialogHost().pickColor(this, uint32_t(colorRefOf(color)), &picked))
        return;
    setColorFromRef(color, COLORREF(picked));
    well.SetColor(colorRefOf(color));
    ParametersChanged();
}

void CColorSpreadDialog::OnPickStart() { PickInto(m_start.get(), m_startWell); }
void CColorSpreadDialog::OnPickEnd() { PickInto(m_end.get(), m_endWell); }

// Writes the five settings without looking at the error state; callers that report a change ask
// SetterSucceeded afterwards. The dialog stays the owner of both colours.
void CColorSpreadDialog::StoreSpread()
{
    m_spreadOp->setAngle(m_angle);
    m_spreadOp->setDepth(m_depth);
    m_spreadOp->setType(SPREAD_FIRST_CODE + m_spreadType);
    m_spreadOp->setFirstColor(m_start.get());
    m_spreadOp->setSecondColor(m_end.get());
}

void CColorSpreadDialog::ParametersChanged()
{
    StoreSpread();
    // Passes FALSE where the other three dialogs pass TRUE; this one was built without preview
    // items.
    if (SetterSucceeded())
        MarkChanged(FALSE);
}

void CColorSpreadDialog::OnOK()
{
    m_okRefused = FALSE;
    // The angle is checked first, and if it is refused the depth is not checked. Both are checked
    // whatever the type, even when their fields are disabled.
    if ((m_angleEdit.IsWindow() && m_angleEdit.CheckAngle(&m_angle, TRUE)) ||
        (m_depthEdit.IsWindow() && m_depthEdit.CheckRange(1, 100, &m_depth, TRUE, nullptr))) {
        m_okRefused = TRUE;
        return;
    }
    CEffectDialogBase::OnOK();
}

// ---- Threshold

CThresholdDialog::CThresholdDialog(CONVERT_TO_BW_OP *op, CWnd *pParent, BOOL bApplyAllowed, BRED_OP *host)
    : CEffectDialogBase(op, IDD_THRESHOLD, pParent, IDC_EFFECT_BEFORE, IDC_EFFECT_AFTER, bApplyAllowed, host,
                        nullptr),
      m_bwOp(op)
{
    // The histogram is requested before its pointer is fetched. The dialog keeps only that
    // pointer, which must stay valid until OnInitDialog hands it to the graph.
    op->viewHistogram(FALSE);
    m_histogram = op->viewHistogramPointer();
    GEOM_INTERP *interp = nullptr;
    // The middle level stands in if the operation reports none.
    int32_t level = 128;
    op->viewAttributes(&interp, &level);
    m_level = boundedTo(level, 0, 255);
    if (errorPending())
        showPendingDocviewError();
}

BOOL CThresholdDialog::OnInitDialog()
{
    if (!m_levelEdit.SubclassItem(IDC_THRESHOLD_LEVEL, this, 0, 255, FALSE, FALSE))
        return FALSE;
    if (!CEffectDialogBase::OnInitDialog())
        return FALSE;
    if (m_graph.SubclassItem(this, IDC_THRESHOLD_AREA, HISTOGRAM_SIDE, HISTOGRAM_SIDE))
        m_graph.SetHistogram(m_histogram);
    // Written while m_ready is still FALSE, so showing the present level does not mark the
    // operation as changed.
    SetDlgItemInt(IDC_THRESHOLD_LEVEL, UINT(m_level));
    if (m_slider.CreateFromItem(IDC_THRESHOLD_SLIDER, this, 255, 0, m_level))
        m_slider.SetBuddyEdit(IDC_THRESHOLD_LEVEL, m_level);
    m_ready = TRUE;
    return TRUE;
}

void CThresholdDialog::OnChangeLevel()
{
    if (!m_ready)
        return;
    ReadIntEdit(m_levelEdit, 0, 255, m_level, &m_slider);
    ParametersChanged();
}

// The level is the only setting sent; the histogram is not requested again, since moving the cut
// does not alter it.
void CThresholdDialog::ParametersChanged()
{
    m_bwOp->setThreshold(m_level);
    if (SetterSucceeded())
        MarkChanged(TRUE);
}

// Same refusal rule as in the other dialogs: on a bad level m_okRefused is set and the base class
// is not called.
void CThresholdDialog::OnOK()
{
    m_okRefused = FALSE;
    if (m_levelEdit.IsWindow() && m_levelEdit.CheckRange(0, 255, &m_level, TRUE, &m_slider)) {
        m_okRefused = TRUE;
        return;
    }
    CEffectDialogBase::OnOK();
}
