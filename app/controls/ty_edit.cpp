/*
 * Numeric edits check what the user types, correct it and report it. A typed character passes
 * TypeNumberChar, reaches the edit through Default and is then reported to the parent. A focus
 * loss, or a Validate call from another control, runs Leave, which tests first whether to skip,
 * then the format, then the range stored in the edit. A failed test takes the focus back and shows
 * a modal message, with m_bRefocus set so that the message's own focus loss is not checked in
 * turn. Dialogs read values through the CheckRange family, with a message, or GetCheckedValue,
 * without one; both store the range they are given for the next Leave.
 */
#include "app/controls/ty_edit.h"

#include "app/afx/afx_beep.h"
#include "app/afx/afx_dlg.h"
#include "app/controls/message_dialog.h"
#include "app/controls/number_text.h"
#include "app/controls/slider_bar.h"
#include "effects/ty_utilities.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include <locale.h>

namespace {

// String ids for ShowMessageModal. The range message takes three arguments, the minimum, the
// maximum and the corrected value; the four format messages take none and are chosen by m_bSigned.
constexpr UINT MESSAGE_OUT_OF_RANGE = 4023;
constexpr UINT MESSAGE_UNSIGNED_INTEGER = 4105;
constexpr UINT MESSAGE_SIGNED_INTEGER = 4106;
constexpr UINT MESSAGE_UNSIGNED_FLOAT = 4107;
constexpr UINT MESSAGE_SIGNED_FLOAT = 4108;

// A bound written with the precision's decimals, rounded inwards where
// plain rounding would leave the range (30001 pixels in inches at 72 per
// inch, 416.68056, would show as 416.681 and fail the next check again).
std::string boundText(float value, float minimum, float maximum, int16_t precision)
{
    // The text is judged by reading it back, since only the printed digits are checked next time.
    // With maximum 416.68056 and precision 3, floor(416680.56) / 1000 gives 416.68, which lies
    // inside the range; a minimum is rounded up in the same way.
    std::string text = number_text::printReal(value, precision);
    const double read = number_text::readReal(text);
    const double tolerance = number_text::rangeTolerance(precision);
    double scale = 1.0;
    // A precision of zero or less leaves the scale at 1, so the bound is then rounded to a whole
    // number.
    for (int i = 0; i < precision; ++i)
        scale *= 10.0;
    if (read > double(maximum) + tolerance)
        text = number_text::printReal(std::floor(double(maximum) * scale) / scale, precision);
    else if (read < double(minimum) - tolerance)
        text = number_text::printReal(std::ceil(double(minimum) * scale) / scale, precision);
    return text;
}

// A real truncated to a whole number, held inside 32 bits.
int32_t truncatedWhole(double value)
{
    // NaN is the one value unequal to itself. It has to go before the clamp, which would let it
    // through to a conversion that is undefined for it.
    if (!(value == value))
        return 0;
    // Both limits are exact as doubles, so the conversion cannot overflow: -2.7 gives -2 and 1e12
    // gives INT32_MAX.
    return int32_t(std::clamp(std::trunc(value), double(INT32_MIN), double(INT32_MAX)));
}

// printf in the C locale, whatever the process's locale.
std::string formatInCLocale(const char *format, ...)
{
    // Created once, at the first call, and kept for the life of the process. uselocale switches
    // the calling thread only, so other threads keep their own locale.
    static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", locale_t(0));
    const locale_t before = ::uselocale(cLocale);
    char buffer[64];
    va_list arguments;
    va_start(arguments, format);
    // Output longer than 63 characters is cut, not overrun.
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    ::uselocale(before);
    return buffer;
}

} // namespace

// ---- CTYEdit

IMPLEMENT_DYNCREATE(CTYEdit, CEdit)

void CTYEdit::TakeFocusBack()
{
    // Read before SetFocus, which would otherwise make the edit itself the answer. When the edit
    // already had the focus, the capture is left alone.
    CWnd *before = GetFocus();
    SetFocus();
    if (before != this)
        ReleaseCapture();
}

void CTYEdit::ShowMessageModal(UINT nID, const std::string *arguments, int count)
{
    // Must be set before DoModal, because the focus loss arrives while the message opens.
    // SkipsLeaveCheck uses the flag up at the first such loss.
    m_bRefocus = 1;
    std::string joined;
    for (int i = 0; i < count; ++i)
        joined += (i > 0 ? "\n" : "") + arguments[i];
    // The arguments travel as one string with a line break between them, so 0, 100 and 100 become
    // three lines. Without arguments a null pointer is passed instead of an empty string.
    CMessageDialog dialog(nID, count > 0 ? joined.c_str() : nullptr, GetParent());
    dialog.DoModal();
    m_bRefocus = 0;
}

void CTYEdit::SelectAll() { SetSel(0, 0xFFFF); }

bool CTYEdit::TypeNumberChar(UINT nChar)
{
    if (!number_text::isNumberChar(nChar, m_bSigned != 0, m_bThousands != 0)) {
        MessageBeep(MB_ICONEXCLAMATION);
        return false;
    }
    // Default hands the character to the edit control, so the window text already contains it when
    // OnChar reads the text for TellTyped.
    Default();
    return true;
}

void CTYEdit::TellTyped(int32_t value)
{
    // SendMessage waits for the parent, so its handler has finished before OnChar returns.
    if (CWnd *parent = GetParent(); parent != nullptr)
        parent->SendMessage(WM_TYEDIT_TYPED, WPARAM(GetDlgCtrlID()), LPARAM(value));
}

bool CTYEdit::SkipsLeaveCheck(CWnd *pNewWnd, bool fromMessage)
{
    // The focus loss a message of this edit caused.
    if (m_bRefocus) {
        // The flag serves one focus loss only. Default is not called on this path, even when a
        // real message is being handled.
        m_bRefocus = 0;
        return true;
    }
    // Cancel and No leave without a check, and so does anything when the
    // owner asked.  A dialog that has ended (Escape, or Cancel by a key)
    // uses none of its values: the focus its closing takes is no leave to
    // check either.
    auto *dialog = dynamic_cast<CDialog *>(GetParent());
    // m_bSkipCheck counts only when there is a new window with a handle. Validate passes null, so
    // its check is not skipped by that flag, only by a dialog that has ended.
    if ((dialog != nullptr && dialog->HasEnded()) ||
        (pNewWnd != nullptr && pNewWnd->GetSafeHwnd() != nullptr &&
         (pNewWnd->GetDlgCtrlID() == IDCANCEL || pNewWnd->GetDlgCtrlID() == IDNO || m_bSkipCheck))) {
        if (fromMessage)
            Default();
        return true;
    }
    return false;
}

// ---- CIntEdit

IMPLEMENT_DYNAMIC(CIntEdit, CTYEdit)

BEGIN_MESSAGE_MAP(CIntEdit, CTYEdit)
    ON_WM_CHAR()
    ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

CIntEdit::CIntEdit() : m_nMin(INT32_MIN), m_nMax(INT32_MAX) { m_bRefocus = 0; }

BOOL CIntEdit::SubclassItem(UINT nID, CWnd *pParent, int32_t nMin, int32_t nMax, BOOL bSigned, BOOL bThousands)
{
    // The range and flags are stored only after the item was found and subclassed; on failure the
    // members keep their earlier values.
    if (!SubclassDlgItem(nID, pParent))
        return FALSE;
    m_nMin = nMin;
    m_nMax = nMax;
    m_bSigned = bSigned ? 1 : 0;
    m_bThousands = bThousands ? 1 : 0;
    return TRUE;
}

void CIntEdit::SetRange(int32_t nMin, int32_t nMax)
{
    m_nMin = nMin;
    m_nMax = nMax;
}

int32_t CIntEdit::GetValue() { return number_text::valueOfWholeText(GetWindowText()); }

int32_t CIntEdit::SetRangeAndGetValue(int32_t nMin, int32_t nMax, int32_t *pValue)
{
    SetRange(nMin, nMax);
    *pValue = GetValue();
    return *pValue;
}

BOOL CIntEdit::IsValidFormat() { return number_text::isValidWholeFormat(GetWindowText()); }

BOOL CIntEdit::IsZeroText(std::string *pText) { return number_text::isZeroText(GetWindowText(), m_bSigned != 0, pText); }

BOOL CIntEdit::CheckRange(int32_t nMin, int32_t nMax, int32_t *pValue, BOOL bRewrite, CSliderBar *pBuddy)
{
    // The range is stored even when there is no window. In that case the result is FALSE and
    // *pValue keeps what the caller put there.
    SetRange(nMin, nMax);
    if (!IsWindow())
        return FALSE;
    const int32_t value = GetValue();
    *pValue = value;
    if (nMin <= value && value <= nMax)
        return FALSE;
    // For example, 250 in the range 0 to 100 gives 100. The text and the slider still show the old
    // state while the message is up; both follow after it is answered.
    const int32_t closest = number_text::closestBound(value, nMin, nMax);
    TakeFocusBack();
    const std::string arguments[3] = {number_text::printWhole(nMin), number_text::printWhole(nMax),
                                      number_text::printWhole(closest)};
    ShowMessageModal(MESSAGE_OUT_OF_RANGE, arguments, 3);
    *pValue = closest;
    if (bRewrite) {
        SetFormattedText(number_text::printWhole(closest).c_str());
        SelectAll();
    }
    if (pBuddy != nullptr && pBuddy->IsWindow())
        pBuddy->SetPos(closest);
    return TRUE;
}

BOOL CIntEdit::CheckValue(int32_t nMin, int32_t nMax, int32_t &value, BOOL bRewrite, CSliderBar *pBuddy)
{
    int32_t result = value;
    // CheckRange may run a modal message, so the window is tested again afterwards. If it is gone,
    // the caller's value stays as it was.
    BOOL corrected = CheckRange(nMin, nMax, &result, bRewrite, pBuddy);
    if (IsWindow())
        value = result;
    return corrected;
}

BOOL CIntEdit::CheckAngle(int32_t *pValue, BOOL bRewrite) { return CheckRange(-180, 180, pValue, bRewrite, nullptr); }

BOOL CIntEdit::GetCheckedValue(int32_t nMin, int32_t nMax, int32_t *pValue, BOOL bRewrite, CSliderBar *pBuddy)
{
    SetRange(nMin, nMax);
    *pValue = GetValue();
    // An empty text is passed on as its own case, since the number read from it cannot tell it
    // from a typed one. The text is rewritten only after a correction, so accepted input keeps the
    // form the user gave it.
    const bool corrected = number_text::clampSilently(GetWindowText().empty(), nMin, nMax, pValue);
    if (corrected && bRewrite)
        SetFormattedText(number_text::printWhole(*pValue).c_str());
    // The slider is set on each call, corrected or not, whereas CheckRange moves it only after a
    // correction.
    if (pBuddy != nullptr)
        pBuddy->SetPos(*pValue);
    return corrected;
}

BOOL CIntEdit::GetClampedValue(int32_t nMin, int32_t nMax, int32_t &value, BOOL bRewrite, CSliderBar *pBuddy)
{
    return GetCheckedValue(nMin, nMax, &value, bRewrite, pBuddy);
}

void CIntEdit::SetFormattedText(const char *text)
{
    // The temporary string lives until the end of the whole statement, so its pointer stays valid
    // during SetWindowText.
    SetWindowText(m_bThousands ? number_text::withThousands(text).c_str() : text);
}

BOOL CIntEdit::Validate()
{
    // Tests beforehand what Leave would object to, so a good value causes no message, no focus
    // change and no rewriting.
    const int32_t value = GetValue();
    if (m_nMin <= value && value <= m_nMax && IsValidFormat())
        return FALSE;
    // A flag left over from an earlier message would make SkipsLeaveCheck return at once and the
    // bad value would go unreported.
    m_bRefocus = 0;
    Leave(nullptr, false);
    return TRUE;
}

void CIntEdit::ShowInputError(UINT nID) { ShowMessageModal(nID, nullptr, 0); }

void CIntEdit::OnChar(UINT nChar, UINT, UINT)
{
    if (TypeNumberChar(nChar))
        TellTyped(number_text::readWhole(GetWindowText()));
}

void CIntEdit::OnKillFocus(CWnd *pNewWnd) { Leave(pNewWnd, true); }

void CIntEdit::Leave(CWnd *pNewWnd, bool fromMessage)
{
    if (SkipsLeaveCheck(pNewWnd, fromMessage))
        return;
    // The format comes before the range, because a number read from malformed text would make the
    // range message misleading.
    if (!IsValidFormat()) {
        // The rejected text is kept over the message and put back selected, so the user can
        // correct it or type over it. Default is not run, as the focus stays with the edit.
        const std::string text = GetWindowText();
        TakeFocusBack();
        ShowInputError(m_bSigned ? MESSAGE_SIGNED_INTEGER : MESSAGE_UNSIGNED_INTEGER);
        SetFormattedText(text.c_str());
        SelectAll();
        return;
    }
    int32_t value = 0;
    if (CheckRange(m_nMin, m_nMax, &value, TRUE, nullptr))
        return;
    // An accepted number is written again so that separators typed in the wrong places, or left
    // out, come out regular.
    if (m_bThousands) {
        SetFormattedText(number_text::printWhole(value).c_str());
        SelectAll();
    }
    if (fromMessage)
        Default();
}

// ---- CFloatEdit

const int16_t unitPrecision[6] = {0, 3, 2, 1, 0, 2};

IMPLEMENT_DYNAMIC(CFloatEdit, CTYEdit)

BEGIN_MESSAGE_MAP(CFloatEdit, CTYEdit)
    ON_WM_CHAR()
    ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

CFloatEdit::CFloatEdit() : m_nPrecision(-1), m_fMin(FLT_MIN), m_fMax(FLT_MAX) {}

BOOL CFloatEdit::SubclassItem(UINT nID, CWnd *pParent, float fMin, float fMax, BOOL bSigned, int16_t nPrecision)
{
    if (!SubclassDlgItem(nID, pParent))
        return FALSE;
    m_fMin = fMin;
    m_fMax = fMax;
    m_bSigned = bSigned ? 1 : 0;
    m_nPrecision = nPrecision;
    return TRUE;
}

// The format has to match bAsInteger: an int32_t is passed when it is set, a double otherwise. A
// conversion such as %d with a double is undefined behaviour.
void CFloatEdit::SetValue(float value, const char *format, BOOL bAsInteger)
{
    SetWindowText(bAsInteger ? formatInCLocale(format, truncatedWhole(value)).c_str()
                             : formatInCLocale(format, double(value)).c_str());
}

void CFloatEdit::SetValueInUnit(float value, int unit, int)
{
    // The value is taken to be in the unit already; only the number of decimals depends on it,
    // such as 3 for unit 1. A unit outside 0 to 5 gives -1.
    const int precision = unit >= 0 && unit < 6 ? unitPrecision[unit] : -1;
    SetWindowText(number_text::printReal(value, precision).c_str());
}

float CFloatEdit::GetValue() { return float(number_text::readReal(GetWindowText())); }

float CFloatEdit::GetValueInPixels(int unit, float resolution)
{
    const std::string text = GetWindowText();
    if (text.empty())
        return 0;
    const float value = float(number_text::readReal(text));
    // Units 0 and 4 have no decimals in the table and return the number as typed, without using
    // the resolution. An unknown unit is passed to convertUnit.
    if (unit >= 0 && unit < 6 && unitPrecision[unit] == 0)
        return value;
    TY_UTILITIES utilities;
    return utilities.convertUnit(unit, TY_UNIT_PIXELS, resolution, value);
}

BOOL CFloatEdit::CheckRange(float fMin, float fMax, float *pValue, int16_t nPrecision, BOOL bRewrite)
{
    m_fMin = fMin;
    m_fMax = fMax;
    m_nPrecision = nPrecision;
    if (!IsWindow())
        return FALSE;
    const float value = GetValue();
    *pValue = value;
    // The tolerance allows for bounds that lose digits when printed. A value accepted by it is
    // returned as read, so it can lie past a bound by up to that amount.
    const float tolerance = number_text::rangeTolerance(nPrecision);
    if (fMin - tolerance <= value && value <= fMax + tolerance)
        return FALSE;
    const float closest = number_text::closestBound(value, fMin, fMax);
    TakeFocusBack();
    // The caller receives the exact bound, while the message and the text show it rounded inwards:
    // 416.68056 is returned but 416.68 is written.
    const std::string written = boundText(closest, fMin, fMax, nPrecision);
    const std::string arguments[3] = {number_text::printReal(fMin, nPrecision), number_text::printReal(fMax, nPrecision),
                                      written};
    ShowMessageModal(MESSAGE_OUT_OF_RANGE, arguments, 3);
    *pValue = closest;
    if (bRewrite) {
        SetWindowText(written.c_str());
        SelectAll();
    }
    return TRUE;
}

BOOL CFloatEdit::GetCheckedValue(float fMin, float fMax, float *pValue, int16_t nPrecision, BOOL bRewrite)
{
    m_fMin = fMin;
    m_fMax = fMax;
    m_nPrecision = nPrecision;
    *pValue = GetValue();
    const bool corrected = number_text::clampSilently(GetWindowText().empty(), fMin, fMax, pValue);
    if (corrected && bRewrite)
        SetWindowText(boundText(*pValue, fMin, fMax, nPrecision).c_str());
    return corrected;
}

void CFloatEdit::CheckAndFormat(float fMin, float fMax, float *pValue, int16_t nPrecision)
{
    // *pValue must hold a usable number on entry, as it is what a rejected text is replaced with.
    // When the text is rejected, *pValue is left unchanged.
    const BOOL passed = m_bSigned ? CheckSignedText(*pValue, TRUE, nPrecision)
                                  : CheckUnsignedText(*pValue, TRUE, nPrecision);
    if (!passed)
        return;
    *pValue = GetValue();
    if (CheckRange(fMin, fMax, pValue, nPrecision, FALSE))
        SetWindowText(number_text::printReal(*pValue, nPrecision).c_str());
}

BOOL CFloatEdit::CheckUnsignedText(float value, BOOL bRestore, int16_t nPrecision)
{
    return CheckText(value, bRestore, nPrecision, false);
}

BOOL CFloatEdit::CheckSignedText(float value, BOOL bRestore, int16_t nPrecision)
{
    return CheckText(value, bRestore, nPrecision, true);
}

BOOL CFloatEdit::CheckText(float value, BOOL bRestore, int16_t nPrecision, bool allowSign)
{
    const std::string text = GetWindowText();
    // Counts the digits after the point, with -1 for no point yet, so a second point is refused.
    // "1.25" takes it through 0, 1 and 2. An empty text passes.
    int decimals = -1;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool fits = (c >= '0' && c <= '9') || (c == '.' && decimals < 0) ||
                          (allowSign && i == 0 && (c == '+' || c == '-'));
        if (!fits) {
            ShowInputError(allowSign ? MESSAGE_SIGNED_FLOAT : MESSAGE_UNSIGNED_FLOAT);
            RestoreText(bRestore, value, nPrecision);
            return FALSE;
        }
        if (c == '.')
            decimals = 0;
        else if (decimals >= 0)
            ++decimals;
    }
    // Surplus decimals are answered by restoring the value without a message, unlike a wrong
    // character.
    if (text.find('.') != std::string::npos && decimals > m_nPrecision) {
        RestoreText(bRestore, value, nPrecision);
        return FALSE;
    }
    return TRUE;
}

void CFloatEdit::RestoreText(BOOL bRestore, float value, int16_t nPrecision)
{
    if (bRestore)
        SetWindowText(number_text::printReal(value, nPrecision).c_str());
}

BOOL CFloatEdit::IsValidFormat() { return number_text::isValidRealFormat(GetWindowText()); }

BOOL CFloatEdit::Validate()
{
    const float value = GetValue();
    const double minimum = number_text::truncatedMinimum(m_fMin, m_nPrecision);
    if (minimum <= value && value <= m_fMax && IsValidFormat())
        return FALSE;
    m_bRefocus = 0;
    Leave(nullptr, false);
    return TRUE;
}

void CFloatEdit::ShowInputError(UINT nID) { ShowMessageModal(nID, nullptr, 0); }

void CFloatEdit::OnChar(UINT nChar, UINT, UINT)
{
    // The parent gets the whole part only: 12.75 is reported as 12 and -0.5 as 0.
    if (TypeNumberChar(nChar))
        TellTyped(truncatedWhole(number_text::readReal(GetWindowText())));
}

void CFloatEdit::OnKillFocus(CWnd *pNewWnd) { Leave(pNewWnd, true); }

void CFloatEdit::Leave(CWnd *pNewWnd, bool fromMessage)
{
    if (SkipsLeaveCheck(pNewWnd, fromMessage))
        return;
    // The malformed text is not saved and rewritten as in CIntEdit, only selected; an accepted
    // number also keeps its typed form.
    if (!IsValidFormat()) {
        TakeFocusBack();
        ShowInputError(m_bSigned ? MESSAGE_SIGNED_FLOAT : MESSAGE_UNSIGNED_FLOAT);
        SelectAll();
        return;
    }
    float value = 0;
    if (CheckRange(m_fMin, m_fMax, &value, m_nPrecision, TRUE))
        return;
    if (fromMessage)
        Default();
}

// ---- CEditSpinButton

IMPLEMENT_DYNAMIC(CEditSpinButton, CSpinButtonCtrl)

BEGIN_MESSAGE_MAP(CEditSpinButton, CSpinButtonCtrl)
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

BOOL CEditSpinButton::SubclassItem(UINT nID, CWnd *pParent) { return SubclassDlgItem(nID, pParent); }

void CEditSpinButton::OnLButtonDown(UINT, CPoint)
{
    CWnd *focus = GetFocus();
    CWnd *buddy = m_nBuddyId != 0 && GetParent() != nullptr ? GetParent()->GetDlgItem(m_nBuddyId) : nullptr;
    // The order matters: the null test guards the later ones, and IsKindOf makes the cast valid.
    // The buddy is exempt from the check. When Validate returns TRUE, Default is not reached and
    // the click has no effect.
    if (focus == nullptr || (buddy != nullptr && focus == buddy) || !focus->IsKindOf(RUNTIME_CLASS(CTYEdit)) ||
        !static_cast<CTYEdit *>(focus)->Validate())
        Default();
}
