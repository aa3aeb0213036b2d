/*
 * Runs the modal dialog in which a width, a height and optionally a resolution are edited as
 * pixels, lengths, percent or ratio. Edits and spin clicks end in m_fWidth and m_fHeight, which
 * hold numbers in the current mode and unit; GetPixelSize turns them back into pixels. The opening
 * pixel counts are kept beside them until a side changes, so unit switches do not pile up rounding
 * on an untouched side. Guard flags keep the change handlers from answering the dialog's own
 * writes. A derived dialog presets sizes and references before OnInitDialog and follows later
 * changes through SizeFieldsChanged and UnitOrModeChanged.
 */
#include "app/panels/size/image_size_dialog.h"

#include "app/controls/message_dialog.h"
#include "app/controls/number_text.h"
#include "app/panels/colors/color_drawing.h"
#include "app/panels/panel_shell.h"
#include "effects/ty_utilities.h"
#include "platform/settings_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

IMPLEMENT_DYNAMIC(CImageSizeDialog, CDialog)

BEGIN_MESSAGE_MAP(CImageSizeDialog, CDialog)
    ON_NOTIFY(UDN_DELTAPOS, IDC_SIZE_WIDTH_SPIN, OnDeltaPosWidth)
    ON_NOTIFY(UDN_DELTAPOS, IDC_SIZE_HEIGHT_SPIN, OnDeltaPosHeight)
    ON_NOTIFY(UDN_DELTAPOS, IDC_SIZE_RESOLUTION_SPIN, OnDeltaPosResolution)
    ON_EN_CHANGE(IDC_SIZE_WIDTH, OnChangeWidth)
    ON_EN_CHANGE(IDC_SIZE_HEIGHT, OnChangeHeight)
    ON_EN_CHANGE(IDC_SIZE_RESOLUTION, OnChangeResolution)
    ON_CBN_SELCHANGE(IDC_SIZE_UNITS, OnSelChangeUnit)
    ON_CBN_SELCHANGE(IDC_SIZE_MODE, OnSelChangeSizeMode)
    ON_BN_CLICKED(IDC_SIZE_CONSTRAIN, OnConstrainProportions)
END_MESSAGE_MAP()

namespace {

// The order must match MODE_UNIT, MODE_PERCENT and MODE_RATIO, because the combo's selection index
// is used directly as m_nSizeMode.
const char *const SIZE_MODE_NAMES[3] = {"Unit", "Percent", "Ratio"};

// The resolution ties pixels to lengths: 144 pixels at 72 pixels per inch are 2 inches.
float sizeConvert(int32_t from, int32_t to, float resolution, float value)
{
    TY_UTILITIES utilities;
    return utilities.convertUnit(from, to, resolution, value);
}

std::string sizePrinted(float value, int precision) { return number_text::printReal(double(value), precision); }

} // namespace

CImageSizeDialog::CImageSizeDialog(UINT nIDTemplate, CWnd *pParent) : CDialog(nIDTemplate, pParent)
{
    // This is the preference that AdoptUnit writes. A stored value outside 0 to 5 becomes 0, since
    // m_nUnit later indexes the limit tables.
    SETTINGS_FILE settings(SETTINGS_FILE::defaultPath());
    const int32_t unit = settings.readInt("Apps", "Unit", 0);
    m_nUnit = unit >= 0 && unit < 6 ? unit : 0;
}

CImageSizeDialog::~CImageSizeDialog() = default;

// An unknown unit gets 0 decimals instead of an index outside the table.
int16_t CImageSizeDialog::UnitPrecision(int32_t unit) { return unit >= 0 && unit < 6 ? unitPrecision[unit] : 0; }

// Percent shows one decimal and ratio two, which matches the smallest ratio step of 0.01 in
// GetSpinStep. In unit mode the unit decides.
int16_t CImageSizeDialog::Precision() const
{
    return m_nSizeMode == MODE_PERCENT ? 1 : m_nSizeMode == MODE_RATIO ? 2 : UnitPrecision(m_nUnit);
}

// The width and height fields and the unit combo must be in the template. The resolution and
// constrain controls are looked up first, because an exchange with a missing control fails.
void CImageSizeDialog::DoDataExchange(CDataExchange *pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, int(IDC_SIZE_WIDTH), m_fWidth);
    DDX_Text(pDX, int(IDC_SIZE_HEIGHT), m_fHeight);
    DDX_Control(pDX, int(IDC_SIZE_UNITS), m_unitCombo);
    if (GetDlgItem(int(IDC_SIZE_RESOLUTION)) != nullptr) {
        DDX_Text(pDX, int(IDC_SIZE_RESOLUTION), m_fResolution);
        // The range check has to follow the exchange of the same field directly, since MFC blames
        // the last exchanged control when a check fails.
        DDV_MinMaxFloat(pDX, m_fResolution, MIN_RESOLUTION, MAX_RESOLUTION);
    }
    if (GetDlgItem(int(IDC_SIZE_CONSTRAIN)) != nullptr)
        DDX_Check(pDX, int(IDC_SIZE_CONSTRAIN), m_bConstrain);
}

// Entries 0 to 5 belong to the units, 6 to percent and 7 to ratio, the layout RangeIndex counts on
// when it adds 5 to the mode. The results depend on the resolution and the reference size, so this
// must run again when either changes.
void CImageSizeDialog::FillLimits()
{
    m_unitCombo.GetUnitLimits(m_fResolution, MIN_PIXELS, MAX_PIXELS, m_minTable, m_maxTable, 6);
    // The percent and ratio bounds keep both sides within the pixel
    // bounds: the smaller reference side at least one pixel, the larger at
    // most the maximum.
    const float small = float(std::max<uint32_t>(std::min(m_nRefWidth, m_nRefHeight), 1));
    const float large = float(std::max<uint32_t>(std::max(m_nRefWidth, m_nRefHeight), 1));
    // For a 200 x 100 reference, percent runs from 100 / 100 = 1 to 30001 * 100 / 200 = 15000.5,
    // and ratio from 0.01 to 150.005.
    m_minTable[6] = 100.0f / small;
    m_maxTable[6] = MAX_PIXELS * 100.0f / large;
    m_minTable[7] = 1.0f / small;
    m_maxTable[7] = MAX_PIXELS / large;
}

// Must be called after a change of unit, mode or limit tables; the edits hold copies of their
// bounds and precision and do not see the tables change.
void CImageSizeDialog::SetFieldRanges()
{
    for (CFloatEdit *edit : {&m_widthEdit, &m_heightEdit}) {
        edit->m_fMin = m_minTable[RangeIndex()];
        edit->m_fMax = m_maxTable[RangeIndex()];
        edit->m_nPrecision = Precision();
    }
}

BOOL CImageSizeDialog::OnInitDialog()
{
    // The opener gives the sizes in pixels.
    m_fWidthPixels = m_fWidth;
    m_fHeightPixels = m_fHeight;
    // The pixel counts were stored just above, before this conversion, so they stay exact while
    // the fields show a rounded length.
    if (!IsPixelLike(m_nUnit)) {
        m_fWidth = sizeConvert(TY_UNIT_PIXELS, m_nUnit, m_fResolution, m_fWidth);
        m_fHeight = sizeConvert(TY_UNIT_PIXELS, m_nUnit, m_fResolution, m_fHeight);
    }
    // The tables must be filled before the edits are attached below, which takes the bounds from
    // them.
    FillLimits();
    CDialog::OnInitDialog();
    // DDX_Control attaches the combo during the exchange started by CDialog::OnInitDialog, so it
    // can be filled only after that call, and its selection set only after filling.
    m_unitCombo.FillUnits();
    if (auto *modes = static_cast<CComboBox *>(GetDlgItem(int(IDC_SIZE_MODE))); modes != nullptr) {
        // Names are added only to an empty list, so entries already there are not doubled.
        if (modes->GetCount() == 0)
            for (const char *name : SIZE_MODE_NAMES)
                modes->AddString(name);
        modes->SetCurSel(m_nSizeMode);
    }
    const int32_t index = RangeIndex();
    // Until an edit is attached its IsWindow is false, which makes OnChangeSide ignore
    // notifications from the first data exchange. A failure returns FALSE, and a derived
    // OnInitDialog has to stop on it too.
    if (!m_widthEdit.SubclassItem(IDC_SIZE_WIDTH, this, m_minTable[index], m_maxTable[index], FALSE, Precision()) ||
        !m_heightEdit.SubclassItem(IDC_SIZE_HEIGHT, this, m_minTable[index], m_maxTable[index], FALSE, Precision()) ||
        !m_widthSpin.SubclassItem(IDC_SIZE_WIDTH_SPIN, this) || !m_heightSpin.SubclassItem(IDC_SIZE_HEIGHT_SPIN, this))
        return FALSE;
    m_unitCombo.SetCurSel(m_nUnit);
    m_widthSpin.SetRange32(1, 30001);
    m_heightSpin.SetRange32(1, 30001);
    m_widthSpin.SetPos(int(std::clamp(m_fWidth, 1.0f, MAX_PIXELS)));
    m_heightSpin.SetPos(int(std::clamp(m_fHeight, 1.0f, MAX_PIXELS)));
    WriteField(m_widthEdit, m_bWidthGuard, m_fWidth);
    WriteField(m_heightEdit, m_bHeightGuard, m_fHeight);
    ShowReferenceSize(m_nUnit);
    if (GetDlgItem(int(IDC_SIZE_REF_RESOLUTION)) != nullptr)
        SetDlgItemText(int(IDC_SIZE_REF_RESOLUTION), sizePrinted(m_fResolution, 2).c_str());
    // Both pairs start from the same opening size and so agree at first. The handlers below
    // refresh only the new pair, which leaves the old one as the comparison.
    ShowSizeEstimate(IDC_SIZE_OLD_KB, IDC_SIZE_OLD_KB2);
    ShowSizeEstimate(IDC_SIZE_NEW_KB, IDC_SIZE_NEW_KB2);
    if (GetDlgItem(int(IDC_SIZE_RESOLUTION_SPIN)) != nullptr) {
        if (!m_resolutionSpin.SubclassItem(IDC_SIZE_RESOLUTION_SPIN, this))
            return FALSE;
        m_resolutionSpin.SetRange32(30, 4800);
        m_resolutionSpin.SetPos(int(std::clamp(m_fResolution, MIN_RESOLUTION, MAX_RESOLUTION)));
    }
    if (GetDlgItem(int(IDC_SIZE_RESOLUTION)) != nullptr) {
        if (!m_resolutionEdit.SubclassItem(IDC_SIZE_RESOLUTION, this, MIN_RESOLUTION, MAX_RESOLUTION, FALSE, 2))
            return FALSE;
        m_bResolutionGuard = 0;
        m_resolutionEdit.SetWindowText(sizePrinted(m_fResolution, 2).c_str());
        m_bResolutionGuard = 1;
    }
    // The warning is optional, so the pointer may be null; ShowWarning tests for that.
    m_pWarning = GetDlgItem(int(IDC_SIZE_WARNING));
    ShowWarning(FALSE);
    // Zero means that neither side has been edited, so ticking the constrain box has no side to
    // follow and leaves both fields alone.
    m_nLastEdited = 0;
    return TRUE;
}

// SetWindowText raises EN_CHANGE before it returns, and a guard of 0 makes OnChangeSide swallow
// that one notification. Setting the guard back to 1 afterwards covers a write that raised none;
// otherwise the user's next keystroke would be ignored.
void CImageSizeDialog::WriteField(CFloatEdit &edit, int32_t &guard, float value)
{
    guard = 0;
    edit.SetWindowText(sizePrinted(value, Precision()).c_str());
    guard = 1;
}

void CImageSizeDialog::ShowWarning(BOOL bShow)
{
    if (m_pWarning != nullptr)
        m_pWarning->ShowWindow(bShow ? SW_SHOW : SW_HIDE);
}

// One spin click is worth one pixel in whatever the field shows. With a reference of 200, a delta
// of 1 is 0.5 percent; in unit mode the reference is ignored and one pixel is converted, about
// 0.014 inches at 72 pixels per inch.
float CImageSizeDialog::GetSpinStep(int nDelta, float fReference)
{
    if (m_nSizeMode == MODE_PERCENT)
        return float(nDelta) * 100.0f / std::max(fReference, 1.0f);
    if (m_nSizeMode == MODE_RATIO) {
        const float step = float(nDelta) / std::max(fReference, 1.0f);
        // Ratios print with two decimals, so a smaller step could vanish in the text. With a
        // reference of 400 one pixel is 0.0025, which is raised to 0.01 with its sign kept.
        return std::fabs(step) < 0.01f ? (step < 0 ? -0.01f : 0.01f) : step;
    }
    return sizeConvert(TY_UNIT_PIXELS, m_nUnit, m_fResolution, float(nDelta));
}

void CImageSizeDialog::ApplySpinStep(CFloatEdit *pEdit, int nDelta, float fMin, float fMax, float *pValue,
                                     float fReference)
{
    *pValue = std::clamp(pEdit->GetValue() + GetSpinStep(nDelta, fReference), fMin, fMax);
    // Edits owned by a derived dialog have no guard here, so they get a throwaway one. Their own
    // change handler therefore does see this write and needs its own way to deal with it.
    int32_t unused = 1;
    int32_t &guard = pEdit == &m_widthEdit ? m_bWidthGuard : pEdit == &m_heightEdit ? m_bHeightGuard : unused;
    WriteField(*pEdit, guard, *pValue);
    pEdit->SetFocus();
    pEdit->SetSel(0, -1);
}

// An untouched side answers its kept pixel count whatever the mode; only a side marked below 0 is
// computed from its member. The mode and unit passed in must be the ones m_fWidth and m_fHeight
// are currently expressed in.
int CImageSizeDialog::GetPixelSize(int32_t nSizeMode, int32_t nUnit, float *pWidth, float *pHeight)
{
    auto pixels = [&](float value, float known, uint32_t reference) {
        if (known >= 0)
            return known;
        if (nSizeMode == MODE_PERCENT)
            return float(reference) * value * 0.01f;
        if (nSizeMode == MODE_RATIO)
            return float(reference) * value;
        if (IsPixelLike(nUnit))
            return value;
        // A typed length stands for the nearest whole pixel: truncating
        // would turn 0.986 in at 72 ppi (71 pixels) into 70.
        return std::round(sizeConvert(nUnit, TY_UNIT_PIXELS, m_fResolution, value));
    };
    *pWidth = pixels(m_fWidth, m_fWidthPixels, m_nRefWidth);
    *pHeight = pixels(m_fHeight, m_fHeightPixels, m_nRefHeight);
    return 0;
}

// The reference is shown as a size in the unit even in percent or ratio mode, and nothing happens
// unless both statics exist.
void CImageSizeDialog::ShowReferenceSize(int32_t nUnit)
{
    if (GetDlgItem(int(IDC_SIZE_REF_WIDTH)) == nullptr || GetDlgItem(int(IDC_SIZE_REF_HEIGHT)) == nullptr)
        return;
    const int precision = UnitPrecision(nUnit);
    SetDlgItemText(int(IDC_SIZE_REF_WIDTH),
                   sizePrinted(sizeConvert(TY_UNIT_PIXELS, nUnit, m_fResolution, float(m_nRefWidth)), precision).c_str());
    SetDlgItemText(int(IDC_SIZE_REF_HEIGHT),
                   sizePrinted(sizeConvert(TY_UNIT_PIXELS, nUnit, m_fResolution, float(m_nRefHeight)), precision)
                       .c_str());
}

void CImageSizeDialog::ShowSizeEstimate(UINT nFirst, UINT nSecond)
{
    if (GetDlgItem(int(nFirst)) == nullptr || GetDlgItem(int(nSecond)) == nullptr)
        return;
    float width = 0, height = 0;
    GetPixelSize(m_nSizeMode, m_nUnit, &width, &height);
    // Converting a float outside the int32_t range is undefined, so the value is first clamped to
    // 0 to 1e9, and NaN or infinity counts as 0.
    const auto whole = [](float value) { return std::isfinite(value) ? int32_t(std::clamp(value, 0.0f, 1e9f)) : 0; };
    TY_UTILITIES utilities;
    const float single = utilities.estimateMemoryKB(whole(width), whole(height), m_pixelType, FALSE);
    const float doubled = utilities.estimateMemoryKB(whole(width), whole(height), m_pixelType, TRUE);
    SetDlgItemText(int(nFirst), std::to_string(int64_t(single)).c_str());
    SetDlgItemText(int(nSecond), std::to_string(int64_t(doubled)).c_str());
}

// Percent and ratio do not depend on the unit, so those modes leave the fields alone. An untouched
// side is converted from its pixel count; a changed one from the number in the edit, which is
// still in the old unit.
void CImageSizeDialog::ConvertEditsToUnit(int32_t nOldUnit, int32_t nNewUnit)
{
    if (m_nSizeMode != MODE_UNIT)
        return;
    const auto convert = [&](CFloatEdit &edit, int32_t &guard, float known, float *value) {
        *value = known >= 0 ? sizeConvert(TY_UNIT_PIXELS, nNewUnit, m_fResolution, known)
                            : sizeConvert(nOldUnit, nNewUnit, m_fResolution, edit.GetValue());
        guard = 0;
        edit.SetWindowText(sizePrinted(*value, UnitPrecision(nNewUnit)).c_str());
        guard = 1;
    };
    convert(m_widthEdit, m_bWidthGuard, m_fWidthPixels, &m_fWidth);
    convert(m_heightEdit, m_bHeightGuard, m_fHeightPixels, &m_fHeight);
}

// The field is changed from iDelta, not from the spin's position. A zero result lets the control
// move its own position as well.
void CImageSizeDialog::OnDeltaPosWidth(NMHDR *pNMHDR, LRESULT *pResult)
{
    OnDeltaPosSide(true, reinterpret_cast<NMUPDOWN *>(pNMHDR)->iDelta);
    *pResult = 0;
}

void CImageSizeDialog::OnDeltaPosHeight(NMHDR *pNMHDR, LRESULT *pResult)
{
    OnDeltaPosSide(false, reinterpret_cast<NMUPDOWN *>(pNMHDR)->iDelta);
    *pResult = 0;
}

void CImageSizeDialog::OnDeltaPosSide(bool bWidth, int nDelta)
{
    CFloatEdit &edit = bWidth ? m_widthEdit : m_heightEdit;
    CFloatEdit &other = bWidth ? m_heightEdit : m_widthEdit;
    float *value = bWidth ? &m_fWidth : &m_fHeight;
    float *otherValue = bWidth ? &m_fHeight : &m_fWidth;
    const float ref = float(bWidth ? m_nRefWidth : m_nRefHeight);
    const float otherRef = float(bWidth ? m_nRefHeight : m_nRefWidth);
    m_nLastEdited = bWidth ? 1 : 2;
    // From here on the side stands for its field value, no longer for the pixel count it opened
    // with.
    KnownPixels(edit) = -1;
    if (m_bConstrain)
        SpinProportional(edit, ref, value, other, otherRef, otherValue, nDelta);
    else
        ApplySpinStep(&edit, nDelta, m_minTable[RangeIndex()], m_maxTable[RangeIndex()], value,
                      m_nSizeMode == MODE_UNIT ? 0.0f : ref);
    ShowSizeEstimate(IDC_SIZE_NEW_KB, IDC_SIZE_NEW_KB2);
    SizeFieldsChanged();
}

// Steps both sides together or not at all. In unit mode the partner is scaled by the references:
// at 800 x 600, a width of 804 gives a height of 603. In percent and ratio mode equal numbers
// already keep the shape, so the partner takes the same one.
void CImageSizeDialog::SpinProportional(CFloatEdit &edit, float fRef, float *pValue, CFloatEdit &other,
                                        float fOtherRef, float *pOtherValue, int nDelta)
{
    ShowWarning(FALSE);
    const float fMin = m_minTable[RangeIndex()], fMax = m_maxTable[RangeIndex()];
    const float stepped = std::clamp(edit.GetValue() + GetSpinStep(nDelta, m_nSizeMode == MODE_UNIT ? 0.0f : fRef),
                                     fMin, fMax);
    const float follows = m_nSizeMode == MODE_UNIT ? fOtherRef * stepped / std::max(fRef, 1.0f) : stepped;
    // A step that would push the partner out of bounds is refused before a value or text is
    // written. KeepProportions, in contrast, pulls typed input back to the bound.
    if (follows < fMin || follows > fMax) {
        ShowWarning(TRUE);
        return;
    }
    *pValue = stepped;
    *pOtherValue = follows;
    KnownPixels(other) = -1;
    WriteField(edit, &edit == &m_widthEdit ? m_bWidthGuard : m_bHeightGuard, stepped);
    WriteField(other, &other == &m_widthEdit ? m_bWidthGuard : m_bHeightGuard, follows);
    edit.SetFocus();
    edit.SetSel(0, -1);
}

void CImageSizeDialog::OnChangeWidth() { OnChangeSide(true); }
void CImageSizeDialog::OnChangeHeight() { OnChangeSide(false); }

void CImageSizeDialog::OnChangeSide(bool bWidth)
{
    CFloatEdit &edit = bWidth ? m_widthEdit : m_heightEdit;
    int32_t &guard = bWidth ? m_bWidthGuard : m_bHeightGuard;
    if (!edit.IsWindow())
        return;
    // This notification comes from the dialog's own write: the guard is armed again and nothing
    // else happens.
    if (guard == 0) {
        guard = 1;
        return;
    }
    m_nLastEdited = bWidth ? 1 : 2;
    KnownPixels(edit) = -1;
    // A guard of 0 also swallows a notification raised while GetCheckedValue works on the field;
    // it must be 1 again before the user types on.
    guard = 0;
    float *value = bWidth ? &m_fWidth : &m_fHeight;
    if (m_bConstrain)
        KeepProportions(edit, float(bWidth ? m_nRefWidth : m_nRefHeight), value, bWidth ? m_heightEdit : m_widthEdit,
                        float(bWidth ? m_nRefHeight : m_nRefWidth), bWidth ? &m_fHeight : &m_fWidth);
    else
        edit.GetCheckedValue(m_minTable[RangeIndex()], m_maxTable[RangeIndex()], value, Precision(), FALSE);
    guard = 1;
    ShowSizeEstimate(IDC_SIZE_NEW_KB, IDC_SIZE_NEW_KB2);
    SizeFieldsChanged();
}

// Makes the partner follow a typed value. The caller must already have dropped the pixel count of
// the edited side; that holds for OnConstrainProportions too, because m_nLastEdited is set
// together with that reset.
void CImageSizeDialog::KeepProportions(CFloatEdit &edit, float fRef, float *pValue, CFloatEdit &other,
                                       float fOtherRef, float *pOtherValue)
{
    ShowWarning(FALSE);
    int32_t &guard = &edit == &m_widthEdit ? m_bWidthGuard : m_bHeightGuard;
    int32_t &otherGuard = &other == &m_widthEdit ? m_bWidthGuard : m_bHeightGuard;
    const float fMin = m_minTable[RangeIndex()], fMax = m_maxTable[RangeIndex()];
    guard = otherGuard = 0;
    if (edit.GetCheckedValue(fMin, fMax, pValue, Precision(), TRUE))
        edit.SetSel(0, -1);
    const bool unitMode = m_nSizeMode == MODE_UNIT;
    float follows = unitMode ? fOtherRef * *pValue / std::max(fRef, 1.0f) : *pValue;
    guard = otherGuard = 1;
    // If the partner hits a bound, the edited side is computed back from it. With a 100 x 200
    // reference and a bound of 30001, a width of 20000 asks for 40000, so the height becomes 30001
    // and the width 15000.5.
    const float clamped = std::clamp(follows, fMin, fMax);
    if (clamped != follows) {
        ShowWarning(TRUE);
        follows = clamped;
        *pValue = unitMode ? fRef * clamped / std::max(fOtherRef, 1.0f) : clamped;
        WriteField(edit, guard, *pValue);
    }
    *pOtherValue = follows;
    // The partner now holds a derived value, so its opening pixel count must not be answered any
    // more.
    KnownPixels(other) = -1;
    WriteField(other, otherGuard, follows);
}

void CImageSizeDialog::OnChangeResolution()
{
    if (!m_resolutionEdit.IsWindow())
        return;
    // Same guard scheme as for the size fields: a write by the dialog clears the guard, and its
    // notification only sets it again.
    if (m_bResolutionGuard == 0) {
        m_bResolutionGuard = 1;
        return;
    }
    m_resolutionEdit.GetCheckedValue(MIN_RESOLUTION, MAX_RESOLUTION, &m_fResolution, 2, FALSE);
    ResolutionChanged();
}

void CImageSizeDialog::OnDeltaPosResolution(NMHDR *pNMHDR, LRESULT *pResult)
{
    *pResult = 0;
    if (!m_resolutionEdit.IsWindow())
        return;
    const int delta = reinterpret_cast<NMUPDOWN *>(pNMHDR)->iDelta;
    m_fResolution = std::clamp(m_resolutionEdit.GetValue() + float(delta), MIN_RESOLUTION, MAX_RESOLUTION);
    m_bResolutionGuard = 0;
    m_resolutionEdit.SetWindowText(sizePrinted(m_fResolution, 2).c_str());
    m_bResolutionGuard = 1;
    m_resolutionEdit.SetFocus();
    m_resolutionEdit.SetSel(0, -1);
    // The guarded write above kept OnChangeResolution out, so the follow-up work has to be started
    // here.
    ResolutionChanged();
}

void CImageSizeDialog::ResolutionChanged()
{
    // A length in inches or cm now stands for another pixel count, whose
    // bounds the fields must follow.
    FillLimits();
    if (m_widthEdit.IsWindow())
        SetFieldRanges();
    // A length keeps its number and changes its pixels: 2 inches are 144 pixels at 72 and 600 at
    // 300 pixels per inch. Pixel, percent and ratio values do not depend on the resolution and
    // keep their counts.
    if (m_nSizeMode == MODE_UNIT && !IsPixelLike(m_nUnit))
        m_fWidthPixels = m_fHeightPixels = -1;
    ShowSizeEstimate(IDC_SIZE_NEW_KB, IDC_SIZE_NEW_KB2);
    SizeFieldsChanged();
}

// m_nUnit and the field ranges are switched first, so the edits already carry the new bounds and
// precision when the converted text arrives. No selection (-1) changes nothing.
void CImageSizeDialog::OnSelChangeUnit()
{
    m_bBusy = 1;
    const int32_t selected = m_unitCombo.GetCurSel();
    if (selected >= 0 && selected < 6 && selected != m_nUnit) {
        const int32_t old = m_nUnit;
        m_nUnit = selected;
        SetFieldRanges();
        // Between two pixel-like units the numbers are the same, so there is nothing to convert.
        if (!IsPixelLike(old) || !IsPixelLike(selected)) {
            ShowReferenceSize(selected);
            ConvertEditsToUnit(old, selected);
        }
    }
    m_bBusy = 0;
    // The hook also runs when the selection did not change, so an override has to compare units
    // itself.
    UnitOrModeChanged();
}

// Goes through pixels: 100 pixels against a reference of 400 become 25 percent or a ratio of 0.25.
// A reference of 0 counts as 1 to avoid dividing by zero.
void CImageSizeDialog::OnSelChangeSizeMode()
{
    auto *modes = static_cast<CComboBox *>(GetDlgItem(int(IDC_SIZE_MODE)));
    if (modes == nullptr)
        return;
    m_bBusy = 1;
    const int32_t selected = modes->GetCurSel();
    if (selected >= 0 && selected < 3 && selected != m_nSizeMode) {
        float width = 0, height = 0;
        // This must come before m_nSizeMode changes, because the members are still expressed in
        // the old mode.
        GetPixelSize(m_nSizeMode, m_nUnit, &width, &height);
        const auto expressed = [&](float pixels, uint32_t reference) {
            const float ref = float(std::max<uint32_t>(reference, 1));
            return selected == MODE_PERCENT ? pixels / ref * 100.0f
                   : selected == MODE_RATIO ? pixels / ref
                   : IsPixelLike(m_nUnit)   ? pixels
                                            : sizeConvert(TY_UNIT_PIXELS, m_nUnit, m_fResolution, pixels);
        };
        m_fWidth = expressed(width, m_nRefWidth);
        m_fHeight = expressed(height, m_nRefHeight);
        m_nSizeMode = selected;
        SetFieldRanges();
        WriteField(m_widthEdit, m_bWidthGuard, m_fWidth);
        WriteField(m_heightEdit, m_bHeightGuard, m_fHeight);
    }
    m_bBusy = 0;
    UnitOrModeChanged();
}

// Switching constrain on makes the side edited last lead and the other follow; switching it off
// leaves both values as they are.
void CImageSizeDialog::OnConstrainProportions()
{
    m_bConstrain = m_bConstrain ? 0 : 1;
    if (!m_bConstrain)
        return;
    if (m_nLastEdited == 1)
        KeepProportions(m_widthEdit, float(m_nRefWidth), &m_fWidth, m_heightEdit, float(m_nRefHeight), &m_fHeight);
    else if (m_nLastEdited == 2)
        KeepProportions(m_heightEdit, float(m_nRefHeight), &m_fHeight, m_widthEdit, float(m_nRefWidth), &m_fWidth);
    ShowSizeEstimate(IDC_SIZE_NEW_KB, IDC_SIZE_NEW_KB2);
    SizeFieldsChanged();
}

// The first field that fails its check ends the method, and the dialog stays open because
// CDialog::OnOK is not reached.
void CImageSizeDialog::OnOK()
{
    m_bValidationFailed = 0;
    float value = 0;
    const int32_t index = RangeIndex();
    if (m_widthEdit.CheckRange(m_minTable[index], m_maxTable[index], &value, Precision(), TRUE) ||
        m_heightEdit.CheckRange(m_minTable[index], m_maxTable[index], &value, Precision(), TRUE) ||
        (m_resolutionEdit.IsWindow() &&
         m_resolutionEdit.CheckRange(MIN_RESOLUTION, MAX_RESOLUTION, &value, 2, TRUE))) {
        // OnOK returns nothing, so this flag tells a derived OnOK that the base stopped early.
        // CDialog::OnOK can also leave the dialog open, which is why the derived dialogs test
        // m_bEnded as well.
        m_bValidationFailed = 1;
        return;
    }
    CDialog::OnOK();
}

// Without a document link, without a picture or with one that is not suspended there is nothing to
// ask. Otherwise only a dialog result of 1 lets the command go on.
bool CImageSizeDialog::GoOnWithCurrentPicture(CWnd *pParent)
{
    SIZE_DOCUMENT_LINK *link = currentSizeDocumentLink();
    int32_t width = 0, height = 0, type = 0;
    bool suspended = false;
    if (link == nullptr || !link->CurrentPicture(&width, &height, &type, &suspended) || !suspended)
        return true;
    CMessageDialog question(MESSAGE_SUSPENDED_IMAGE, nullptr, pParent);
    return question.DoModal() == 1;
}

// An unchanged unit returns at once, without writing, notifying or looking at pending errors. A
// missing entry reads as 0, so adopting unit 0 then writes nothing.
bool CImageSizeDialog::AdoptUnit(int32_t unit)
{
    SETTINGS_FILE file(SETTINGS_FILE::defaultPath());
    if (file.readInt("Apps", "Unit", 0) == unit)
        return true;
    file.writeInt("Apps", "Unit", unit);
    // The preference is saved before the document link hears of it, so a listener that reads the
    // settings finds the new unit.
    file.save();
    if (SIZE_DOCUMENT_LINK *link = currentSizeDocumentLink(); link != nullptr)
        link->MeasurementUnitChanged(unit);
    return !color_drawing::reportPendingError();
}
