// The numeric edits every dialog subclasses over its edit items: CIntEdit
// for whole numbers and CFloatEdit for reals, on the common base CTYEdit.
//
// An edit refuses characters that cannot belong to a number (with a
// beep), checks its text when the focus leaves it (a malformed number
// gets the "Illegal Input" message, a number out of range the range
// message and the nearer bound), and lets its dialog read the value
// clamped silently or checked with the message.  Controls that act on a
// press (spin buttons, sliders) ask the focused numeric edit to check
// itself first (Validate) and ignore the press when it had to correct
// itself.  Numbers are read and written in the C locale, whole numbers
// in base 10 (app/controls/number_text.h).
#pragma once

#include "app/afx/afx_ctrl.h"

#include <cstdint>
#include <string>

class CSliderBar;

// What an edit sends its parent after each character it accepts: wParam
// its control id, lParam the value typed so far as a whole number.
constexpr UINT WM_TYEDIT_TYPED = WM_USER + 141;

class CTYEdit : public CEdit {
    DECLARE_DYNCREATE(CTYEdit)
public:
    CTYEdit() = default;

    // Checks the value now as leaving the edit would (with its message);
    // TRUE when the edit had to correct itself.  The base has nothing to
    // check.
    virtual BOOL Validate() { return FALSE; }
    // What a press on another control asks the focused edit.
    BOOL HasRejectedValue() { return Validate(); }

    // The slider that mirrors the value (none: null).
    CSliderBar *m_pBuddy = nullptr;
    // Set just before the edit shows a message and takes the focus back:
    // the focus loss the message causes is not checked again.
    int32_t m_bRefocus = 0;
    // A ',' may be typed, and whole numbers are written with separators.
    int32_t m_bThousands = 0;
    // Set by the owner: leaving the edit for another window checks
    // nothing.
    int32_t m_bSkipCheck = 0;
    // A leading sign may be typed (and the signed messages are used).
    int32_t m_bSigned = 0;

protected:
    // Gives the focus back to the edit before a message: the capture goes
    // when another window had the focus.
    void TakeFocusBack();
    // Shows the three-button message of a string id (alone, or with
    // arguments) and waits for it, with the refocus flag set so that the
    // focus the message takes is not checked; the flag is cleared after,
    // as a message answered without taking the focus leaves it set.
    void ShowMessageModal(UINT nID, const std::string *arguments, int count);
    // The edit's whole text selected, the caret in view.
    void SelectAll();
    // A typed character: one that cannot belong to a number beeps and is
    // dropped (false); any other is typed.
    bool TypeNumberChar(UINT nChar);
    // Tells the parent the value typed so far (WM_TYEDIT_TYPED).
    void TellTyped(int32_t value);
    // Leaving the edit without a check: the focus loss its own message
    // caused, or a move to Cancel or No (or anywhere, with the skip flag).
    bool SkipsLeaveCheck(CWnd *pNewWnd, bool fromMessage);
};

class CIntEdit : public CTYEdit {
    DECLARE_DYNAMIC(CIntEdit)
public:
    CIntEdit();

    BOOL SubclassItem(UINT nID, CWnd *pParent, int32_t nMin, int32_t nMax, BOOL bSigned, BOOL bThousands);
    void SetRange(int32_t nMin, int32_t nMax);
    int32_t GetValue();
    int32_t SetRangeAndGetValue(int32_t nMin, int32_t nMax, int32_t *pValue);
    BOOL IsValidFormat();
    BOOL IsZeroText(std::string *pText);
    // The range test with the message: TRUE when it corrected (the value
    // is the nearer bound then).
    BOOL CheckRange(int32_t nMin, int32_t nMax, int32_t *pValue, BOOL bRewrite, CSliderBar *pBuddy);
    BOOL CheckValue(int32_t nMin, int32_t nMax, int32_t &value, BOOL bRewrite, CSliderBar *pBuddy);
    BOOL CheckAngle(int32_t *pValue, BOOL bRewrite);
    // The silent clamp: TRUE when it corrected.
    BOOL GetCheckedValue(int32_t nMin, int32_t nMax, int32_t *pValue, BOOL bRewrite, CSliderBar *pBuddy);
    BOOL GetClampedValue(int32_t nMin, int32_t nMax, int32_t &value, BOOL bRewrite, CSliderBar *pBuddy);
    // The text, with thousands separators when the flag is set.
    void SetFormattedText(const char *text);
    BOOL Validate() override;
    void ShowInputError(UINT nID);

    int32_t m_nMin;
    int32_t m_nMax;

protected:
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnKillFocus(CWnd *pNewWnd);
    // Leaving the edit for pNewWnd (null: none); fromMessage when a real
    // focus loss is being handled, whose default handling then runs.
    void Leave(CWnd *pNewWnd, bool fromMessage);
    DECLARE_MESSAGE_MAP()
};

// The decimals a length shows in each unit (pixels, inches, cm, mm,
// points, picas).
extern const int16_t unitPrecision[6];

class CFloatEdit : public CTYEdit {
    DECLARE_DYNAMIC(CFloatEdit)
public:
    CFloatEdit();

    BOOL SubclassItem(UINT nID, CWnd *pParent, float fMin, float fMax, BOOL bSigned, int16_t nPrecision);
    // The value written with a printf format of the caller's (as an int,
    // truncated, when asInteger), in the C locale.
    void SetValue(float value, const char *format, BOOL bAsInteger);
    void SetValueInUnit(float value, int unit, int sign);
    float GetValue();
    // The text as a real in the unit, converted to pixels for the
    // fractional units; an empty text reads 0.
    float GetValueInPixels(int unit, float resolution);
    BOOL CheckRange(float fMin, float fMax, float *pValue, int16_t nPrecision, BOOL bRewrite);
    BOOL GetCheckedValue(float fMin, float fMax, float *pValue, int16_t nPrecision, BOOL bRewrite);
    void CheckAndFormat(float fMin, float fMax, float *pValue, int16_t nPrecision);
    BOOL CheckUnsignedText(float value, BOOL bRestore, int16_t nPrecision);
    BOOL CheckSignedText(float value, BOOL bRestore, int16_t nPrecision);
    void RestoreText(BOOL bRestore, float value, int16_t nPrecision);
    BOOL IsValidFormat();
    BOOL Validate() override;
    void ShowInputError(UINT nID);

    int16_t m_nPrecision;
    float m_fMin;
    float m_fMax;

protected:
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnKillFocus(CWnd *pNewWnd);
    void Leave(CWnd *pNewWnd, bool fromMessage);
    BOOL CheckText(float value, BOOL bRestore, int16_t nPrecision, bool allowSign);
    DECLARE_MESSAGE_MAP()
};

// A spin button that lets the focused numeric edit (other than its own
// buddy) check itself first, and ignores the click when it had to
// correct itself, so that no value moves while that edit's message is on
// screen.
class CEditSpinButton : public CSpinButtonCtrl {
    DECLARE_DYNAMIC(CEditSpinButton)
public:
    BOOL SubclassItem(UINT nID, CWnd *pParent);
    // The control id of the buddy edit (0: none).
    int32_t m_nBuddyId = 0;

protected:
    void OnLButtonDown(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()
};
