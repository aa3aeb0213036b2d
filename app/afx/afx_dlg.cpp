// Data exchange between a window's controls and its members, and the checks
// of what was typed, with the class library's standard messages.
#include "app/afx/afx_common_dlg.h"
#include "app/afx/afx_dlg.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Moves values between a window's controls and the members of its class, in both directions, and
// refuses input that does not parse or lies out of range. UpdateData builds a CDataExchange and
// hands it to DoDataExchange, whose override calls the DDX_ functions and, straight after each,
// the DDV_ checks of that value. The exchange object carries the direction and the last control
// prepared. A refusal shows a message, focuses that control and throws CUserException, which
// UpdateData turns into FALSE; members exchanged before that keep their new values.
constexpr const char *kParseInt = "Please enter an integer.";
constexpr const char *kParseUInt = "Please enter a positive integer.";
constexpr const char *kParseReal = "Please enter a number.";
constexpr const char *kIntRange = "Please enter an integer between %1 and %2.";
constexpr const char *kRealRange = "Please enter a number between %1 and %2.";
constexpr const char *kStringSize = "Please enter no more than %1 characters.";

// Goes over the pattern once, so a %1 inside an inserted text is not expanded again. With "1" and
// "10", kIntRange gives "Please enter an integer between 1 and 10."
std::string formatMessage(const char *pattern, const std::string &first, const std::string &second = "")
{
    std::string text;
    for (const char *p = pattern; *p != '\0'; ++p) {
        if (p[0] == '%' && (p[1] == '1' || p[1] == '2')) {
            text += p[1] == '1' ? first : second;
            ++p;
        } else {
            text += *p;
        }
    }
    return text;
}

std::string trimmed(const std::string &text)
{
    std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// The whole text as a number in the range; false for anything else.
bool parseLong(const std::string &text, long long low, long long high, long long *value)
{
    std::string t = trimmed(text);
    if (t.empty())
        return false;
    errno = 0;
    char *end = nullptr;
    long long v = std::strtoll(t.c_str(), &end, 10);
    // errno catches overflow, end at the start means no digits, and *end refuses leftovers such as
    // the "a" of "12a". The range is tested as long long, so "-1" for a UINT is below 0 instead of
    // wrapping.
    if (errno != 0 || end == t.c_str() || *end != '\0' || v < low || v > high)
        return false;
    *value = v;
    return true;
}

bool parseDouble(const std::string &text, double *value)
{
    std::string t = trimmed(text);
    if (t.empty())
        return false;
    errno = 0;
    char *end = nullptr;
    double v = std::strtod(t.c_str(), &end);
    // strtod also accepts "inf" and "nan", which isfinite refuses.
    if (errno == ERANGE || end == t.c_str() || *end != '\0' || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

// Limits the significant digits, which hides the noise of a float widened to double: 0.1f is
// 0.100000001490116 as a double but shows as 0.1 with FLT_DIG (6).
std::string formatReal(double value, int digits)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
    return buffer;
}

[[noreturn]] void failWith(CDataExchange *pDX, const std::string &message)
{
    AfxMessageBox(message.c_str(), MB_ICONEXCLAMATION);
    pDX->Fail();
}

// PrepareEditCtrl runs before the parse so that Fail knows which control to focus. The member is
// written only after the text has passed, and low and high must fit T so that T(v) loses nothing.
// On loading, to_string promotes small types to int, so a uint8_t of 65 shows as 65, not as a
// letter.
template <class T>
void exchangeInteger(CDataExchange *pDX, int nIDC, T &value, long long low, long long high, const char *message)
{
    pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        long long v = 0;
        if (!parseLong(pDX->m_pDlgWnd->GetDlgItemText(nIDC), low, high, &v))
            failWith(pDX, message);
        value = T(v);
    } else {
        pDX->m_pDlgWnd->SetDlgItemText(nIDC, std::to_string(value).c_str());
    }
}

template <class T>
void exchangeReal(CDataExchange *pDX, int nIDC, T &value, int digits)
{
    pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        double v = 0;
        if (!parseDouble(pDX->m_pDlgWnd->GetDlgItemText(nIDC), &v))
            failWith(pDX, kParseReal);
        value = T(v);
    } else {
        pDX->m_pDlgWnd->SetDlgItemText(nIDC, formatReal(double(value), digits).c_str());
    }
}

// Both bounds are allowed. The member is checked, not the control's text, so the DDX_ call has to
// come first; it also sets the control that Fail focuses.
template <class T>
void checkRange(CDataExchange *pDX, T value, T low, T high, const char *pattern, const std::string &lowText,
                const std::string &highText)
{
    // Loading shows the value as it is; only what the user typed is refused.
    if (!pDX->m_bSaveAndValidate || (value >= low && value <= high))
        return;
    failWith(pDX, formatMessage(pattern, lowText, highText));
}

// The dynamic_cast is needed because the low style bits mean something else in other control
// classes. DDX_Radio relies on it for its static_cast.
bool isRadio(const CWnd *w)
{
    UINT kind = w->GetStyle() & BS_TYPEMASK;
    return dynamic_cast<const CButton *>(w) != nullptr && (kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON);
}

} // namespace

// ---- CDataExchange

CDataExchange::CDataExchange(CWnd *pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd)
{
}

// Records the id even when GetDlgItem finds nothing, and clears the edit mark left by an earlier
// control.
CWnd *CDataExchange::PrepareCtrl(int nIDC)
{
    m_idLastControl = nIDC;
    m_bEditLastControl = FALSE;
    return m_pDlgWnd->GetDlgItem(nIDC);
}

CWnd *CDataExchange::PrepareEditCtrl(int nIDC)
{
    CWnd *control = PrepareCtrl(nIDC);
    m_bEditLastControl = TRUE;
    return control;
}

void CDataExchange::Fail()
{
    // Loading does not move the focus, and an id of 0 means that no control was prepared. The
    // throw below happens in either case.
    if (m_bSaveAndValidate && m_idLastControl != 0) {
        if (CWnd *control = m_pDlgWnd->GetDlgItem(m_idLastControl); control != nullptr) {
            control->SetFocus();
            if (auto *edit = dynamic_cast<CEdit *>(control); edit != nullptr && m_bEditLastControl)
                edit->SetSel(0, -1);
        }
    }
    throw CUserException();
}

BOOL CWnd::UpdateData(BOOL bSaveAndValidate)
{
    CDataExchange dx(this, bSaveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (const CUserException &) {
        // Only CUserException becomes FALSE; any other exception passes on to the caller.
        return FALSE;
    }
    return TRUE;
}

void CWnd::DoDataExchange(CDataExchange *) {}

int CWnd::MessageBox(const char *lpszText, const char *lpszCaption, UINT nType)
{
    return AfxMessageBoxCaption(lpszText, lpszCaption, nType);
}

// ---- DDX

void DDX_Text(CDataExchange *pDX, int nIDC, int &value) { exchangeInteger(pDX, nIDC, value, INT_MIN, INT_MAX, kParseInt); }
void DDX_Text(CDataExchange *pDX, int nIDC, UINT &value) { exchangeInteger(pDX, nIDC, value, 0, UINT_MAX, kParseUInt); }
void DDX_Text(CDataExchange *pDX, int nIDC, int16_t &value)
{
    exchangeInteger(pDX, nIDC, value, INT16_MIN, INT16_MAX, kParseInt);
}
void DDX_Text(CDataExchange *pDX, int nIDC, uint8_t &value)
{
    exchangeInteger(pDX, nIDC, value, 0, 255, "Please enter an integer between 0 and 255.");
}
void DDX_Text(CDataExchange *pDX, int nIDC, float &value) { exchangeReal(pDX, nIDC, value, FLT_DIG); }
void DDX_Text(CDataExchange *pDX, int nIDC, double &value) { exchangeReal(pDX, nIDC, value, DBL_DIG); }

void DDX_Text(CDataExchange *pDX, int nIDC, std::string &value)
{
    pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = pDX->m_pDlgWnd->GetDlgItemText(nIDC);
    else
        pDX->m_pDlgWnd->SetDlgItemText(nIDC, value.c_str());
}

void DDX_Check(CDataExchange *pDX, int nIDC, int &value)
{
    pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = int(pDX->m_pDlgWnd->IsDlgButtonChecked(nIDC));
    else
        pDX->m_pDlgWnd->CheckDlgButton(nIDC, UINT(value));
}

// Indexes count radio buttons only, in the order GetChildren gives. With radio A (nIDC), a label,
// a checked radio B and then a control with WS_GROUP, A is 0, the label is skipped and B makes
// value 1. When no child has the id, value stays as it was.
void DDX_Radio(CDataExchange *pDX, int nIDC, int &value)
{
    pDX->PrepareCtrl(nIDC);
    std::vector<CWnd *> children = pDX->m_pDlgWnd->GetChildren();
    auto first = std::find_if(children.begin(), children.end(), [nIDC](CWnd *w) { return w->GetDlgCtrlID() == nIDC; });
    if (first == children.end())
        return;
    // Also lets the value < 0 test below keep the first checked button found.
    if (pDX->m_bSaveAndValidate)
        value = -1;
    int index = 0;
    for (auto it = first; it != children.end(); ++it) {
        // The first button may carry WS_GROUP itself and must not end its own group. Tested before
        // isRadio, so a control of any kind can end the group.
        if (it != first && ((*it)->GetStyle() & WS_GROUP))
            break;
        if (!isRadio(*it))
            continue;
        auto *button = static_cast<CButton *>(*it);
        if (pDX->m_bSaveAndValidate) {
            if (button->GetCheck() != 0 && value < 0)
                value = index;
        } else {
            button->SetCheck(index == value ? 1 : 0);
        }
        ++index;
    }
}

void DDX_CBIndex(CDataExchange *pDX, int nIDC, int &index)
{
    // A missing control, or one of another class, leaves the member untouched; the other combo,
    // list and slider exchanges do the same.
    auto *combo = dynamic_cast<CComboBox *>(pDX->PrepareCtrl(nIDC));
    if (combo == nullptr)
        return;
    if (pDX->m_bSaveAndValidate)
        index = combo->GetCurSel();
    else
        combo->SetCurSel(index);
}

void DDX_CBString(CDataExchange *pDX, int nIDC, std::string &value)
{
    auto *combo = dynamic_cast<CComboBox *>(pDX->PrepareCtrl(nIDC));
    if (combo == nullptr)
        return;
    // The low two bits hold the combo type. A drop-down list has no edit field, so its text is
    // read from the selected item.
    bool dropList = (combo->GetStyle() & 0x3) == CBS_DROPDOWNLIST;
    if (pDX->m_bSaveAndValidate) {
        int selected = combo->GetCurSel();
        if (dropList)
            value = selected >= 0 ? (combo->GetLBText(selected, value), value) : std::string();
        else
            value = combo->GetWindowText();
    } else if (combo->SelectString(-1, value.c_str()) < 0 && !dropList) {
        // Reached when SelectString, called in the condition above, finds no item: an editable
        // combo then shows the text itself.
        combo->SetWindowText(value.c_str());
    }
}

// Reads as DDX_CBString does, but loading matches whole items. With items "100" and "10", the
// value "10" selects the second, where a prefix search would stop at "100".
void DDX_CBStringExact(CDataExchange *pDX, int nIDC, std::string &value)
{
    auto *combo = dynamic_cast<CComboBox *>(pDX->PrepareCtrl(nIDC));
    if (combo == nullptr)
        return;
    if (pDX->m_bSaveAndValidate) {
        DDX_CBString(pDX, nIDC, value);
        return;
    }
    int found = combo->FindStringExact(-1, value.c_str());
    if (found >= 0)
        combo->SetCurSel(found);
    else if ((combo->GetStyle() & 0x3) != CBS_DROPDOWNLIST)
        combo->SetWindowText(value.c_str());
}

void DDX_LBIndex(CDataExchange *pDX, int nIDC, int &index)
{
    auto *list = dynamic_cast<CListBox *>(pDX->PrepareCtrl(nIDC));
    if (list == nullptr)
        return;
    if (pDX->m_bSaveAndValidate)
        index = list->GetCurSel();
    else
        list->SetCurSel(index);
}

void DDX_LBString(CDataExchange *pDX, int nIDC, std::string &value)
{
    auto *list = dynamic_cast<CListBox *>(pDX->PrepareCtrl(nIDC));
    if (list == nullptr)
        return;
    if (pDX->m_bSaveAndValidate) {
        int selected = list->GetCurSel();
        // Cleared first, so that no selection reads as an empty string.
        value.clear();
        if (selected >= 0)
            list->GetText(selected, value);
    } else {
        list->SelectString(-1, value.c_str());
    }
}

void DDX_Slider(CDataExchange *pDX, int nIDC, int &value)
{
    auto *slider = dynamic_cast<CSliderCtrl *>(pDX->PrepareCtrl(nIDC));
    if (slider == nullptr)
        return;
    if (pDX->m_bSaveAndValidate)
        value = slider->GetPos();
    else
        slider->SetPos(value);
}

// Acts in both directions, and the guard makes repeated exchanges harmless. It does not call
// PrepareCtrl, so a DDV_ after it still refers to the control prepared before.
void DDX_Control(CDataExchange *pDX, int nIDC, CWnd &rControl)
{
    if (rControl.IsWindow())
        return;
    rControl.SubclassDlgItem(UINT(nIDC), pDX->m_pDlgWnd);
}

// ---- DDV

void DDV_MinMaxInt(CDataExchange *pDX, int value, int minVal, int maxVal)
{
    checkRange(pDX, value, minVal, maxVal, kIntRange, std::to_string(minVal), std::to_string(maxVal));
}

void DDV_MinMaxLong(CDataExchange *pDX, int32_t value, int32_t minVal, int32_t maxVal)
{
    DDV_MinMaxInt(pDX, value, minVal, maxVal);
}

// Not passed on to the int check as the smaller types are: a UINT above INT_MAX would turn
// negative there.
void DDV_MinMaxUInt(CDataExchange *pDX, UINT value, UINT minVal, UINT maxVal)
{
    checkRange(pDX, value, minVal, maxVal, kIntRange, std::to_string(minVal), std::to_string(maxVal));
}

void DDV_MinMaxShort(CDataExchange *pDX, int16_t value, int16_t minVal, int16_t maxVal)
{
    DDV_MinMaxInt(pDX, value, minVal, maxVal);
}

void DDV_MinMaxByte(CDataExchange *pDX, uint8_t value, uint8_t minVal, uint8_t maxVal)
{
    DDV_MinMaxInt(pDX, value, minVal, maxVal);
}

void DDV_MinMaxFloat(CDataExchange *pDX, float const &value, float minVal, float maxVal)
{
    checkRange(pDX, value, minVal, maxVal, kRealRange, formatReal(minVal, FLT_DIG), formatReal(maxVal, FLT_DIG));
}

void DDV_MinMaxDouble(CDataExchange *pDX, double const &value, double minVal, double maxVal)
{
    checkRange(pDX, value, minVal, maxVal, kRealRange, formatReal(minVal, DBL_DIG), formatReal(maxVal, DBL_DIG));
}

// The slider keeps its position in its range; loading sets that range.
void DDV_MinMaxSlider(CDataExchange *pDX, int value, int minVal, int maxVal)
{
    // Finds the slider through m_idLastControl, so this must directly follow the DDX_ call for
    // that slider.
    if (!pDX->m_bSaveAndValidate) {
        if (auto *slider = dynamic_cast<CSliderCtrl *>(pDX->m_pDlgWnd->GetDlgItem(pDX->m_idLastControl)))
            slider->SetRange(minVal, maxVal, TRUE);
        return;
    }
    DDV_MinMaxInt(pDX, value, minVal, maxVal);
}

void DDV_MaxChars(CDataExchange *pDX, std::string const &value, int nChars)
{
    // Characters, not the bytes of their UTF-8.
    int count = 0;
    // Skips UTF-8 continuation bytes (10xxxxxx). "é" is C3 A9: C3 & C0 is C0 and counts, A9 & C0
    // is 80 and does not, so the count is 1.
    for (unsigned char c : value)
        count += (c & 0xC0) != 0x80;
    if (pDX->m_bSaveAndValidate && count > nChars)
        failWith(pDX, formatMessage(kStringSize, std::to_string(nChars)));
    if (!pDX->m_bSaveAndValidate && pDX->m_bEditLastControl)
        if (auto *edit = dynamic_cast<CEdit *>(pDX->m_pDlgWnd->GetDlgItem(pDX->m_idLastControl)))
            edit->LimitText(nChars);
}
