/*
 * Runs two modal dialogs, built on CImageSizeDialog, that move or scale a lens. Move uses the
 * width and height fields for a position and adds displacement fields; Scale uses them for a
 * target size and adds factors, and a mode picks the active pair. The constructors preset pixel
 * values from the selection box, and OnInitDialog lets the base attach its controls before
 * adjusting limits. On OK the base validates and closes first; then the active pair fills a static
 * operation, the unit becomes the preference and the operation goes to the document link.
 */
#include "app/panels/size/move_scale_lens_dialogs.h"

#include "app/controls/number_text.h"
#include "app/panels/colors/color_drawing.h"
#include "app/panels/panel_shell.h"
#include "effects/ty_utilities.h"
#include "foundation/float_bbox.h"
#include "transforms/move_op.h"
#include "transforms/scale_op.h"

#include <algorithm>
#include <cmath>

IMPLEMENT_DYNAMIC(CMoveLensDialog, CImageSizeDialog)
IMPLEMENT_DYNAMIC(CScaleLensDialog, CImageSizeDialog)

BEGIN_MESSAGE_MAP(CMoveLensDialog, CImageSizeDialog)
    ON_BN_CLICKED(IDC_MOVE_TO, OnMoveTo)
    ON_BN_CLICKED(IDC_MOVE_BY, OnMoveBy)
    ON_EN_CHANGE(IDC_MOVE_DX, OnChangeDx)
    ON_EN_CHANGE(IDC_MOVE_DY, OnChangeDy)
    ON_NOTIFY(UDN_DELTAPOS, IDC_MOVE_DX_SPIN, OnDeltaPosDx)
    ON_NOTIFY(UDN_DELTAPOS, IDC_MOVE_DY_SPIN, OnDeltaPosDy)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CScaleLensDialog, CImageSizeDialog)
    ON_BN_CLICKED(IDC_SCALE_ABSOLUTE, OnAbsolute)
    ON_BN_CLICKED(IDC_SCALE_RELATIVE, OnRelative)
    ON_BN_CLICKED(IDC_SIZE_CONSTRAIN, OnConstrain)
    ON_EN_CHANGE(IDC_SCALE_FACTOR_X, OnChangeFactorX)
    ON_EN_CHANGE(IDC_SCALE_FACTOR_Y, OnChangeFactorY)
    ON_NOTIFY(UDN_DELTAPOS, IDC_SCALE_FACTOR_X_SPIN, OnDeltaPosFactorX)
    ON_NOTIFY(UDN_DELTAPOS, IDC_SCALE_FACTOR_Y_SPIN, OnDeltaPosFactorY)
END_MESSAGE_MAP()

namespace {

// Constrain as last chosen in this run.
int32_t rememberedScaleConstrain = 0;

float lensConvert(int32_t from, int32_t to, float resolution, float value)
{
    TY_UTILITIES utilities;
    return utilities.convertUnit(from, to, resolution, value);
}

// Without a document link, or with a resolution outside 30 to 4800, 72 is used. NaN fails both
// comparisons and ends there too.
float lensDocumentResolution()
{
    SIZE_DOCUMENT_LINK *link = currentSizeDocumentLink();
    const float resolution = link != nullptr ? link->DocumentResolution() : 72.0f;
    return resolution >= CImageSizeDialog::MIN_RESOLUTION && resolution <= CImageSizeDialog::MAX_RESOLUTION
               ? resolution
               : 72.0f;
}

// When this returns false the box must not be used. A box of zero width or height still passes, so
// a caller that divides by a side has to raise it first.
bool lensSelectionBox(FLOAT_BBOX *box)
{
    SIZE_DOCUMENT_LINK *link = currentSizeDocumentLink();
    return link != nullptr && link->SelectionBox(box) && box->right >= box->left && box->bottom >= box->top;
}

// Spins are hidden while the other controls are only greyed out. A control the template lacks is
// skipped.
void lensShow(CWnd *dialog, UINT id, bool enable, bool spin)
{
    if (CWnd *item = dialog->GetDlgItem(int(id)); item != nullptr) {
        if (spin)
            item->ShowWindow(enable ? SW_SHOW : SW_HIDE);
        else
            item->EnableWindow(enable ? TRUE : FALSE);
    }
}

} // namespace

// ---- Move Lens

CMoveLensDialog::CMoveLensDialog(CWnd *pParent) : CImageSizeDialog(IDD_MOVE_LENS, pParent)
{
    // In this dialog m_fWidth and m_fHeight carry the left and top position of the selection, not
    // a size.
    m_fResolution = m_fRefResolution = lensDocumentResolution();
    m_bConstrain = 0;
    FLOAT_BBOX box;
    if (lensSelectionBox(&box)) {
        m_fWidth = std::fabs(box.left) < 0.001f ? 0.0f : box.left;
        m_fHeight = std::fabs(box.top) < 0.001f ? 0.0f : box.top;
    }
    // Positions are shown relative to the ruler's end, and OnOK adds the same amount again. With a
    // ruler of 20, a left edge at 120 shows as 100 and goes back as 120.
    if (SIZE_DOCUMENT_LINK *link = currentSizeDocumentLink(); link != nullptr)
        m_nRulerSize = link->RulerSize();
    m_fWidth -= float(m_nRulerSize);
    m_fHeight -= float(m_nRulerSize);
    // A position has no reference size; with constrain off and the base in unit mode, these ones
    // do not scale the fields.
    m_nRefWidth = m_nRefHeight = 1;
    TY_UTILITIES utilities;
    // The displacement bounds are symmetric and kept apart from the base's tables, which bound the
    // position fields.
    for (int32_t unit = 0; unit < 6; ++unit) {
        m_dMaxTable[unit] = utilities.convertUnit(TY_UNIT_PIXELS, unit, m_fResolution, MAX_DISPLACEMENT);
        m_dMinTable[unit] = -m_dMaxTable[unit];
    }
}

// The operation outlives the dialog, so the pointer handed to PerformOp stays valid after the
// dialog is gone. The next OK overwrites its parameters.
MOVE_OP &CMoveLensDialog::Operation()
{
    static MOVE_OP operation;
    return operation;
}

void CMoveLensDialog::DoDataExchange(CDataExchange *pDX)
{
    CImageSizeDialog::DoDataExchange(pDX);
    DDX_Control(pDX, int(IDC_MOVE_TO), m_moveToRadio);
    DDX_Control(pDX, int(IDC_MOVE_BY), m_moveByRadio);
    // Filling the fields raises EN_CHANGE; while this flag is set OnChangeDisplacement ignores it.
    // One flag serves both fields.
    m_bWritingDisplacement = 1;
    DDX_Text(pDX, int(IDC_MOVE_DX), m_fDx);
    DDX_Text(pDX, int(IDC_MOVE_DY), m_fDy);
    m_bWritingDisplacement = 0;
}

BOOL CMoveLensDialog::OnInitDialog()
{
    // The base has to run first: it fills the limit tables and attaches the edits that are
    // adjusted below.
    if (!CImageSizeDialog::OnInitDialog())
        return FALSE;
    // A position may lie left of or above the origin.
    for (int32_t unit = 0; unit < 6; ++unit)
        m_minTable[unit] = -m_maxTable[unit];
    // SetFieldRanges copies the negated minimums into the edits. FillLimits writes positive ones,
    // so running it after this point calls for the negation again.
    m_widthEdit.m_bSigned = m_heightEdit.m_bSigned = 1;
    SetFieldRanges();
    m_widthSpin.SetRange32(-30001, 30001);
    m_heightSpin.SetRange32(-30001, 30001);
    // The flag stays set through attaching and the first writes, and the failure path has to clear
    // it too, or later typing would be ignored.
    m_bWritingDisplacement = 1;
    const int16_t precision = UnitPrecision(m_nUnit);
    if (!m_dxEdit.SubclassItem(IDC_MOVE_DX, this, m_dMinTable[m_nUnit], m_dMaxTable[m_nUnit], TRUE, precision) ||
        !m_dyEdit.SubclassItem(IDC_MOVE_DY, this, m_dMinTable[m_nUnit], m_dMaxTable[m_nUnit], TRUE, precision)) {
        m_bWritingDisplacement = 0;
        return FALSE;
    }
    m_moveToRadio.SetCheck(BST_CHECKED);
    m_moveByRadio.SetCheck(BST_UNCHECKED);
    for (UINT id : {IDC_MOVE_DX_SPIN, IDC_MOVE_DY_SPIN})
        if (auto *spin = static_cast<CSpinButtonCtrl *>(GetDlgItem(int(id))); spin != nullptr) {
            spin->SetRange32(-1000, 1000);
            spin->SetPos(int(id == IDC_MOVE_DX_SPIN ? m_fDx : m_fDy));
        }
    m_dxEdit.SetWindowText(number_text::printReal(double(m_fDx), precision).c_str());
    m_dyEdit.SetWindowText(number_text::printReal(double(m_fDy), precision).c_str());
    m_bWritingDisplacement = 0;
    // Remembers the unit the displacement fields are printed in, since m_nUnit has already changed
    // when UnitOrModeChanged runs.
    m_nShownUnit = m_nUnit;
    EnableMode();
    return TRUE;
}

// Position and displacement controls are alternatives: exactly one group is usable, chosen by
// m_nMode. The values of the other group are kept, so switching back shows them again.
void CMoveLensDialog::EnableMode()
{
    const bool to = m_nMode == MOVE_TO;
    lensShow(this, IDC_SIZE_WIDTH, to, false);
    lensShow(this, IDC_SIZE_HEIGHT, to, false);
    lensShow(this, IDC_SIZE_WIDTH_SPIN, to, true);
    lensShow(this, IDC_SIZE_HEIGHT_SPIN, to, true);
    lensShow(this, IDC_MOVE_DX, !to, false);
    lensShow(this, IDC_MOVE_DY, !to, false);
    lensShow(this, IDC_MOVE_DX_SPIN, !to, true);
    lensShow(this, IDC_MOVE_DY_SPIN, !to, true);
}

void CMoveLensDialog::OnMoveTo()
{
    m_nMode = MOVE_TO;
    EnableMode();
}

void CMoveLensDialog::OnMoveBy()
{
    m_nMode = MOVE_BY;
    EnableMode();
}

// Called by the base after a unit or mode selection, even an unchanged one, so equal units return
// early. Bounds and precision are updated in any case of a real change; the numbers only when a
// length is involved.
void CMoveLensDialog::UnitOrModeChanged()
{
    if (!m_dxEdit.IsWindow() || m_nShownUnit == m_nUnit)
        return;
    const int32_t old = m_nShownUnit;
    m_nShownUnit = m_nUnit;
    const int16_t precision = UnitPrecision(m_nUnit);
    for (CFloatEdit *edit : {&m_dxEdit, &m_dyEdit}) {
        edit->m_fMin = m_dMinTable[m_nUnit];
        edit->m_fMax = m_dMaxTable[m_nUnit];
        edit->m_nPrecision = precision;
    }
    if (IsPixelLike(old) && IsPixelLike(m_nUnit))
        return;
    // The flag covers both writes, so the converted values are not read back through
    // OnChangeDisplacement.
    m_bWritingDisplacement = 1;
    // Unlike an untouched size field, a displacement has no pixel count beside it. It is converted
    // from the number in the edit, which may already be rounded; DisplacementPixels evens this out
    // for lengths.
    m_fDx = lensConvert(old, m_nUnit, m_fResolution, m_dxEdit.GetValue());
    m_fDy = lensConvert(old, m_nUnit, m_fResolution, m_dyEdit.GetValue());
    m_dxEdit.SetWindowText(number_text::printReal(double(m_fDx), precision).c_str());
    m_dyEdit.SetWindowText(number_text::printReal(double(m_fDy), precision).c_str());
    m_bWritingDisplacement = 0;
}

void CMoveLensDialog::OnChangeDx() { OnChangeDisplacement(m_dxEdit, &m_fDx); }
void CMoveLensDialog::OnChangeDy() { OnChangeDisplacement(m_dyEdit, &m_fDy); }

// The flag is also raised around GetCheckedValue, so a notification from inside that call does not
// enter this method a second time.
void CMoveLensDialog::OnChangeDisplacement(CFloatEdit &edit, float *pValue)
{
    if (m_bWritingDisplacement || !edit.IsWindow())
        return;
    m_bWritingDisplacement = 1;
    edit.GetCheckedValue(m_dMinTable[m_nUnit], m_dMaxTable[m_nUnit], pValue, UnitPrecision(m_nUnit), FALSE);
    m_bWritingDisplacement = 0;
}

// ApplySpinStep has no guard for this edit, so its write comes back through OnChangeDx, which
// fetches the value again from the field. The reference of 0 is not used in unit mode.
void CMoveLensDialog::OnDeltaPosDx(NMHDR *pNMHDR, LRESULT *pResult)
{
    *pResult = 0;
    ApplySpinStep(&m_dxEdit, reinterpret_cast<NMUPDOWN *>(pNMHDR)->iDelta, m_dMinTable[m_nUnit],
                  m_dMaxTable[m_nUnit], &m_fDx, 0.0f);
}

void CMoveLensDialog::OnDeltaPosDy(NMHDR *pNMHDR, LRESULT *pResult)
{
    *pResult = 0;
    ApplySpinStep(&m_dyEdit, reinterpret_cast<NMUPDOWN *>(pNMHDR)->iDelta, m_dMinTable[m_nUnit],
                  m_dMaxTable[m_nUnit], &m_fDy, 0.0f);
}

// At 72 pixels per inch, 0.139 in gives 10.008 and rounds to 10. Pixel-like values pass unrounded;
// OnOK cuts off their fraction.
float CMoveLensDialog::DisplacementPixels(float value) const
{
    // A length stands for the nearest whole pixel: 10 pixels shown as
    // 0.139 in are 10.008 pixels, and 9.99 must not truncate to 9.
    return IsPixelLike(m_nUnit) ? value : std::round(lensConvert(m_nUnit, TY_UNIT_PIXELS, m_fResolution, value));
}

void CMoveLensDialog::OnOK()
{
    // The base reports no result, so both tests are needed: the flag tells of a failed range
    // check, and m_bEnded tells whether the dialog really closed.
    CImageSizeDialog::OnOK();
    if (m_bValidationFailed || !m_bEnded)
        return;
    float x = 0, y = 0;
    if (m_nMode == MOVE_TO) {
        // An opening position below 0 looks like a changed side to GetPixelSize, so it is computed
        // from m_fWidth or m_fHeight instead of the kept count.
        GetPixelSize(MODE_UNIT, m_nUnit, &x, &y);
        x += float(m_nRulerSize);
        y += float(m_nRulerSize);
    } else {
        x = DisplacementPixels(m_fDx);
        y = DisplacementPixels(m_fDy);
    }
    // The unit is adopted before the move. If that left an error, it has already been reported and
    // the move is not performed.
    if (!AdoptUnit(m_nUnit))
        return;
    // Fractions are cut toward zero, so 10.008 becomes 10. The clamp keeps the cast inside the
    // int32_t range, and NaN or infinity becomes 0.
    const auto whole = [](float value) {
        return std::isfinite(value) ? int32_t(std::clamp(value, -1e9f, 1e9f)) : 0;
    };
    Operation().setMoveTarget(whole(x), whole(y), m_nMode == MOVE_BY ? TRUE : FALSE);
    if (SIZE_DOCUMENT_LINK *link = currentSizeDocumentLink(); link != nullptr)
        link->PerformOp(&Operation());
    color_drawing::reportPendingError();
}

// ---- Scale Lens

CScaleLensDialog::CScaleLensDialog(CWnd *pParent) : CImageSizeDialog(IDD_SCALE_LENS, pParent)
{
    m_bConstrain = rememberedScaleConstrain;
    m_fResolution = m_fRefResolution = lensDocumentResolution();
    FLOAT_BBOX box;
    float width = 1, height = 1;
    if (lensSelectionBox(&box)) {
        // An empty or degenerate selection counts as one pixel, so neither side is 0.
        width = std::max(box.right - box.left, 1.0f);
        height = std::max(box.bottom - box.top, 1.0f);
    }
    m_fWidth = std::min(width, MAX_PIXELS);
    m_fHeight = std::min(height, MAX_PIXELS);
    // The references are the opening size without its fraction, 150 for 150.7. They lie between 1
    // and 30001, so LimitOutFactors can divide by them.
    m_nRefWidth = uint32_t(m_fWidth);
    m_nRefHeight = uint32_t(m_fHeight);
}

SCALE_OP &CScaleLensDialog::Operation()
{
    static SCALE_OP operation;
    return operation;
}

void CScaleLensDialog::DoDataExchange(CDataExchange *pDX)
{
    CImageSizeDialog::DoDataExchange(pDX);
    DDX_Control(pDX, int(IDC_SCALE_ABSOLUTE), m_absoluteRadio);
    // DDX_Radio stores the position of the checked button within the group that starts at this id,
    // so the direction and mode constants must follow the button order in the template.
    DDX_Radio(pDX, int(IDC_SCALE_IN), m_nDirection);
    // Keeps OnChangeFactor from answering the text this exchange writes. Each range check stays
    // directly behind the exchange of its own field.
    m_bWritingFactor = 1;
    DDX_Text(pDX, int(IDC_SCALE_FACTOR_Y), m_fFactorY);
    DDV_MinMaxFloat(pDX, m_fFactorY, MIN_FACTOR, MAX_FACTOR);
    DDX_Text(pDX, int(IDC_SCALE_FACTOR_X), m_fFactorX);
    DDV_MinMaxFloat(pDX, m_fFactorX, MIN_FACTOR, MAX_FACTOR);
    m_bWritingFactor = 0;
    DDX_Radio(pDX, int(IDC_SCALE_ABSOLUTE), m_nMode);
}

BOOL CScaleLensDialog::OnInitDialog()
{
    if (!CImageSizeDialog::OnInitDialog())
        return FALSE;
    // The flag covers only the attaching; it is cleared before the failure test, and WriteFactor
    // raises it by itself for the first texts.
    m_bWritingFactor = 1;
    const bool made =
        m_factorXEdit.SubclassItem(IDC_SCALE_FACTOR_X, this, MIN_FACTOR, MAX_FACTOR, FALSE, 2) &&
        m_factorYEdit.SubclassItem(IDC_SCALE_FACTOR_Y, this, MIN_FACTOR, MAX_FACTOR, FALSE, 2);
    m_bWritingFactor = 0;
    if (!made)
        return FALSE;
    WriteFactor(m_factorXEdit, m_fFactorX);
    WriteFactor(m_factorYEdit, m_fFactorY);
    for (UINT id : {IDC_SCALE_FACTOR_X_SPIN, IDC_SCALE_FACTOR_Y_SPIN})
        if (auto *spin = static_cast<CSpinButtonCtrl *>(GetDlgItem(int(id))); spin != nullptr)
            spin->SetRange32(int(MIN_FACTOR), int(MAX_FACTOR));
    // This refills only the unit entries 0 to 5; the percent and ratio entries keep what the base
    // computed.
    m_unitCombo.GetUnitLimits(m_fResolution, MIN_PIXELS, MAX_PIXELS, m_minTable, m_maxTable, 6);
    SetFieldRanges();
    EnableMode();
    return TRUE;
}

// Notifications are ignored for as long as the flag is set, whichever factor field raises them.
// The flag is 0 on return, so a caller that still needs it must set it again.
void CScaleLensDialog::WriteFactor(CFloatEdit &edit, float value)
{
    m_bWritingFactor = 1;
    edit.SetWindowText(number_text::printReal(double(value), 2).c_str());
    m_bWritingFactor = 0;
}

// Factors have no unit, so the units combo is switched together with the size fields, while the
// direction buttons go with the factors.
void CScaleLensDialog::EnableMode()
{
    const bool absolute = m_nMode == SCALE_ABSOLUTE;
    for (UINT id : {IDC_SIZE_UNITS, IDC_SIZE_WIDTH, IDC_SIZE_HEIGHT})
        lensShow(this, id, absolute, false);
    lensShow(this, IDC_SIZE_WIDTH_SPIN, absolute, true);
    lensShow(this, IDC_SIZE_HEIGHT_SPIN, absolute, true);
    for (UINT id : {IDC_SCALE_FACTOR_X, IDC_SCALE_FACTOR_Y, IDC_SCALE_IN, IDC_SCALE_OUT})
        lensShow(this, id, !absolute, false);
    lensShow(this, IDC_SCALE_FACTOR_X_SPIN, !absolute, true);
    lensShow(this, IDC_SCALE_FACTOR_Y_SPIN, !absolute, true);
}

void CScaleLensDialog::OnAbsolute()
{
    m_nMode = SCALE_ABSOLUTE;
    EnableMode();
}

void CScaleLensDialog::OnRelative()
{
    m_nMode = SCALE_RELATIVE;
    EnableMode();
}

// The derived message map is searched first, so this handler takes the constrain click instead of
// the base's. Sizes are left to the base; for factors the one edited last is copied to the other,
// and nothing is copied if neither was edited yet.
void CScaleLensDialog::OnConstrain()
{
    if (m_nMode == SCALE_ABSOLUTE) {
        OnConstrainProportions();
    } else {
        m_bConstrain = m_bConstrain ? 0 : 1;
        if (m_bConstrain && m_nLastFactor != 0) {
            const bool fromX = m_nLastFactor == 1;
            float value = 0;
            (fromX ? m_factorXEdit : m_factorYEdit).GetCheckedValue(MIN_FACTOR, MAX_FACTOR, &value, 2, TRUE);
            m_fFactorX = m_fFactorY = value;
            WriteFactor(fromX ? m_factorYEdit : m_factorXEdit, value);
        }
    }
    // Stored at the click, so the choice is kept for the next dialog even if this one is
    // cancelled.
    rememberedScaleConstrain = m_bConstrain;
}

void CScaleLensDialog::OnChangeFactorX() { OnChangeFactor(true); }
void CScaleLensDialog::OnChangeFactorY() { OnChangeFactor(false); }

// Equal factors keep the shape, so under constrain the partner simply gets the same number. The
// edited field is recorded as the one that leads when constrain is switched on later.
void CScaleLensDialog::OnChangeFactor(bool bX)
{
    CFloatEdit &edit = bX ? m_factorXEdit : m_factorYEdit;
    if (m_bWritingFactor || !edit.IsWindow())
        return;
    m_nLastFactor = bX ? 1 : 2;
    float value = 0;
    m_bWritingFactor = 1;
    edit.GetCheckedValue(MIN_FACTOR, MAX_FACTOR, &value, 2, m_bConstrain ? TRUE : FALSE);
    // Cleared before the partner is written, because WriteFactor manages the flag itself.
    m_bWritingFactor = 0;
    (bX ? m_fFactorX : m_fFactorY) = value;
    if (m_bConstrain) {
        (bX ? m_fFactorY : m_fFactorX) = value;
        WriteFactor(bX ? m_factorYEdit : m_factorXEdit, value);
    }
}

void CScaleLensDialog::OnDeltaPosFactorX(NMHDR *pNMHDR, LRESULT *pResult)
{
    *pResult = 0;
    OnDeltaPosFactor(true, reinterpret_cast<NMUPDOWN *>(pNMHDR)->iDelta);
}

void CScaleLensDialog::OnDeltaPosFactorY(NMHDR *pNMHDR, LRESULT *pResult)
{
    *pResult = 0;
    OnDeltaPosFactor(false, reinterpret_cast<NMUPDOWN *>(pNMHDR)->iDelta);
}

// A click changes the factor by whole units, 2.5 to 3.5 for a delta of 1, within the bounds.
// WriteFactor silences OnChangeFactor, so the members and the constrained partner are set here.
void CScaleLensDialog::OnDeltaPosFactor(bool bX, int nDelta)
{
    CFloatEdit &edit = bX ? m_factorXEdit : m_factorYEdit;
    const float value = std::clamp(edit.GetValue() + float(nDelta), MIN_FACTOR, MAX_FACTOR);
    m_nLastFactor = bX ? 1 : 2;
    (bX ? m_fFactorX : m_fFactorY) = value;
    WriteFactor(edit, value);
    if (m_bConstrain) {
        (bX ? m_fFactorY : m_fFactorX) = value;
        WriteFactor(bX ? m_factorYEdit : m_factorXEdit, value);
    }
    edit.SetFocus();
    edit.SetSel(0, -1);
}

// Keeps an enlarged side within MAX_SIDE. If that were 1000 and a side 300, a factor of 4 would
// give 1200: constrained, both factors become 3.33 and the larger side meets the limit;
// unconstrained, only the offending factor changes, cut to the whole number 3.
void CScaleLensDialog::LimitOutFactors(float refWidth, float refHeight, bool constrained, float *pX, float *pY)
{
    if (constrained) {
        const float side = std::max(refWidth, refHeight);
        // Testing *pX alone is enough only because both factors are equal under constrain; the
        // caller must pass them that way.
        if (*pX * side > MAX_SIDE)
            *pX = *pY = MAX_SIDE / side;
        return;
    }
    if (*pX * refWidth > MAX_SIDE)
        *pX = std::trunc(MAX_SIDE / refWidth);
    if (*pY * refHeight > MAX_SIDE)
        *pY = std::trunc(MAX_SIDE / refHeight);
}

void CScaleLensDialog::OnOK()
{
    // The factors are checked in both modes and before the base runs, since the base would already
    // close the dialog.
    float value = 0;
    if (m_factorXEdit.CheckRange(MIN_FACTOR, MAX_FACTOR, &value, 2, TRUE) ||
        m_factorYEdit.CheckRange(MIN_FACTOR, MAX_FACTOR, &value, 2, TRUE))
        return;
    CImageSizeDialog::OnOK();
    if (m_bValidationFailed || !m_bEnded)
        return;
    rememberedScaleConstrain = m_bConstrain;
    if (m_nMode == SCALE_ABSOLUTE) {
        float width = 0, height = 0;
        GetPixelSize(MODE_UNIT, m_nUnit, &width, &height);
        // Adding 0.5 before the cast rounds to the nearest pixel, 120.6 to 121; the clamp makes
        // the value positive first, which this way of rounding needs.
        Operation().setTargetSize(int32_t(std::clamp(width, MIN_PIXELS, MAX_PIXELS) + 0.5f),
                                  int32_t(std::clamp(height, MIN_PIXELS, MAX_PIXELS) + 0.5f));
    } else {
        float x = m_fFactorX, y = m_fFactorY;
        // The fields hold the factor as a plain multiplier, and scaling in uses its reciprocal: 4
        // becomes 0.25. Only the other direction is passed through the side limit.
        if (m_nDirection == DIRECTION_IN) {
            x = 1.0f / x;
            y = 1.0f / y;
        } else {
            LimitOutFactors(float(m_nRefWidth), float(m_nRefHeight), m_bConstrain != 0, &x, &y);
        }
        Operation().setFactors(x, y);
    }
    // As in the move dialog, an error while adopting the unit ends here, and the prepared
    // operation is not performed.
    if (!AdoptUnit(m_nUnit))
        return;
    if (SIZE_DOCUMENT_LINK *link = currentSizeDocumentLink(); link != nullptr)
        link->PerformOp(&Operation());
    color_drawing::reportPendingError();
}
