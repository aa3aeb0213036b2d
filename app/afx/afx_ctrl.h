// The standard controls as windows: push buttons (default, owner-drawn,
// with a bitmap face), check boxes, radio groups, edits, statics, combo
// boxes, list boxes, up-down (spin) buttons, progress bars, sliders and
// tabs, with the class library's member names.
//
// A control keeps its state in its widget, so any object attached to the
// window (the dialog's own, or one that subclassed it by id) sees the same
// control.  Notifications go to the parent: WM_COMMAND with the code in the
// high word of wParam and the control in lParam (BN_CLICKED, EN_CHANGE,
// CBN_SELCHANGE, ...), or WM_NOTIFY with an NMHDR (UDN_DELTAPOS,
// TCN_SELCHANGE).  A key reaches the map of the attached object as
// WM_KEYDOWN and, for a key that types, WM_CHAR, before the control acts on
// it; a handler that does not call on to the base (Default) swallows it.
#pragma once

#include "app/afx/afx_wnd.h"

#include <string>

class CDIBSection;

enum : int { BST_UNCHECKED = 0, BST_CHECKED = 1, BST_INDETERMINATE = 2, BST_PUSHED = 4, BST_FOCUS = 8 };
enum : int { CB_ERR = -1, CB_ERRSPACE = -2, LB_ERR = -1, LB_ERRSPACE = -2 };
enum : UINT { TB_LINEUP = 0, TB_LINEDOWN = 1, TB_PAGEUP = 2, TB_PAGEDOWN = 3, TB_THUMBPOSITION = 4,
              TB_THUMBTRACK = 5, TB_TOP = 6, TB_BOTTOM = 7, TB_ENDTRACK = 8 };
constexpr int UD_MAXVAL = 0x7FFF;
constexpr int UD_MINVAL = -UD_MAXVAL;

// What an up-down control asks before it moves (UDN_DELTAPOS): a non-zero
// result refuses the move.
struct NMUPDOWN {
    NMHDR hdr;
    int iPos = 0;
    int iDelta = 0;
};
using LPNMUPDOWN = NMUPDOWN *;

class CButton : public CWnd {
    DECLARE_DYNAMIC(CButton)
public:
    BOOL Create(const char *lpszCaption, DWORD dwStyle, const CRect &rect, CWnd *pParentWnd, UINT nID);
    int GetCheck() const;
    void SetCheck(int nCheck);
    // BST_PUSHED while held down, BST_CHECKED, BST_FOCUS.
    UINT GetState() const;
    void SetState(BOOL bHighlight);
    UINT GetButtonStyle() const;
    void SetButtonStyle(UINT nStyle, BOOL bRedraw = TRUE);
    // The face of a BS_BITMAP button (copied); null clears it.
    void SetBitmap(const CDIBSection *bitmap);
    // A BS_OWNERDRAW button draws itself here when its parent leaves the
    // WM_DRAWITEM to it.
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult) override;
};

class CEdit : public CWnd {
    DECLARE_DYNAMIC(CEdit)
public:
    BOOL Create(DWORD dwStyle, const CRect &rect, CWnd *pParentWnd, UINT nID);
    // At most nChars characters typed (0: no limit): typing past it is
    // refused; a text the program sets is kept whole.
    void LimitText(int nChars = 0);
    void SetLimitText(UINT nMax) { LimitText(int(nMax)); }
    UINT GetLimitText() const;
    // The selection from nStart up to nEnd (-1: the end; nStart -1: none).
    void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE);
    void GetSel(int &nStartChar, int &nEndChar) const;
    DWORD GetSel() const;
    void ReplaceSel(const char *lpszNewText, BOOL bCanUndo = FALSE);
    BOOL SetReadOnly(BOOL bReadOnly = TRUE);
    void SetPasswordChar(char ch);
    int GetLineCount() const;
    BOOL GetModify() const;
    void SetModify(BOOL bModified = TRUE);
    void Clear();
    void Copy();
    void Cut();
    void Paste();
    BOOL Undo();
};

// A scroll bar of its own (WC_SCROLLBAR, SBS_VERT or SBS_HORZ): it only
// reports, as WM_VSCROLL or WM_HSCROLL to its parent with itself in lParam;
// the parent moves it with SetScrollInfo.
class CScrollBar : public CWnd {
    DECLARE_DYNAMIC(CScrollBar)
public:
    BOOL Create(DWORD dwStyle, const CRect &rect, CWnd *pParentWnd, UINT nID);
    BOOL SetScrollInfo(const SCROLLINFO &info, BOOL bRedraw = TRUE);
    BOOL GetScrollInfo(SCROLLINFO *info, UINT mask = SIF_ALL) const;
    int GetScrollPos() const { return m_info.nPos; }

private:
    SCROLLINFO m_info;
};

class CStatic : public CWnd {
    DECLARE_DYNAMIC(CStatic)
public:
    BOOL Create(const char *lpszText, DWORD dwStyle, const CRect &rect, CWnd *pParentWnd, UINT nID = 0xFFFF);
    // The image of an SS_BITMAP or SS_ICON static (copied); null clears it.
    void SetBitmap(const CDIBSection *bitmap);
    void SetIcon(const CDIBSection *icon) { SetBitmap(icon); }
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult) override;
};

class CComboBox : public CWnd {
    DECLARE_DYNAMIC(CComboBox)
public:
    BOOL Create(DWORD dwStyle, const CRect &rect, CWnd *pParentWnd, UINT nID);
    int AddString(const char *lpszString);
    int InsertString(int nIndex, const char *lpszString);
    int DeleteString(UINT nIndex);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int nSelect);
    int GetLBText(int nIndex, std::string &text) const;
    int GetLBTextLen(int nIndex) const;
    int FindString(int nStartAfter, const char *lpszString) const;
    int FindStringExact(int nIndexStart, const char *lpszFind) const;
    int SelectString(int nStartAfter, const char *lpszString);
    int SetItemData(int nIndex, DWORD_PTR dwItemData);
    DWORD_PTR GetItemData(int nIndex) const;
    int SetItemHeight(int nIndex, UINT cyItemHeight);
    int GetItemHeight(int nIndex) const;
    void ShowDropDown(BOOL bShowIt = TRUE);
    BOOL GetDroppedState() const;
    BOOL LimitText(int nMaxChars);
    // An owner-drawn combo (CBS_OWNERDRAWFIXED) draws each item here when
    // its parent leaves WM_DRAWITEM to it, and tells its item height in
    // MeasureItem once.
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
    virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct);
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult) override;
};

class CListBox : public CWnd {
    DECLARE_DYNAMIC(CListBox)
public:
    BOOL Create(DWORD dwStyle, const CRect &rect, CWnd *pParentWnd, UINT nID);
    int AddString(const char *lpszItem);
    int InsertString(int nIndex, const char *lpszItem);
    int DeleteString(UINT nIndex);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int nSelect);
    int GetText(int nIndex, std::string &text) const;
    int GetTextLen(int nIndex) const;
    int FindString(int nStartAfter, const char *lpszItem) const;
    int FindStringExact(int nIndexStart, const char *lpszFind) const;
    int SelectString(int nStartAfter, const char *lpszItem);
    int SetItemData(int nIndex, DWORD_PTR dwItemData);
    DWORD_PTR GetItemData(int nIndex) const;
    // Multiple selection (LBS_MULTIPLESEL, LBS_EXTENDEDSEL).
    int GetSel(int nIndex) const;
    int SetSel(int nIndex, BOOL bSelect = TRUE);
    int GetSelCount() const;
    int GetSelItems(int nMaxItems, int *rgIndex) const;
    int GetTopIndex() const;
    int SetTopIndex(int nIndex);
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
    virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct);
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult) override;
};

// An up-down control: arrows that step a position in a range, shown at
// the side of its buddy (UDS_AUTOBUDDY: the control before it) whose
// text it sets (UDS_SETBUDDYINT); UDS_ARROWKEYS lets the buddy's up and
// down keys step it too.  Each step asks the parent first (UDN_DELTAPOS),
// then reports the new position as WM_VSCROLL (WM_HSCROLL for UDS_HORZ)
// with SB_THUMBPOSITION.
class CSpinButtonCtrl : public CWnd {
    DECLARE_DYNAMIC(CSpinButtonCtrl)
public:
    BOOL Create(DWORD dwStyle, const CRect &rect, CWnd *pParentWnd, UINT nID);
    void SetRange(short nLower, short nUpper) { SetRange32(nLower, nUpper); }
    void SetRange32(int nLower, int nUpper);
    void GetRange(int &lower, int &upper) const { GetRange32(lower, upper); }
    DWORD GetRange() const;
    void GetRange32(int &lower, int &upper) const;
    int SetPos(int nPos);
    int SetPos32(int nPos) { return SetPos(nPos); }
    // The position, read back from the buddy's text when it sets it; the
    // high word is non-zero when that text is no number.
    int GetPos() const;
    int GetPos32(BOOL *lpbError = nullptr) const;
    CWnd *SetBuddy(CWnd *pWndBuddy);
    CWnd *GetBuddy() const;
    int SetBase(int nBase);
    int GetBase() const;
    // One step up (+1) or down (-1), as a click on an arrow makes.
    void Step(int direction);
};

class CProgressCtrl : public CWnd {
    DECLARE_DYNAMIC(CProgressCtrl)
public:
    BOOL Create(DWORD dwStyle, const CRect &rect, CWnd *pParentWnd, UINT nID);
    void SetRange(short nLower, short nUpper) { SetRange32(nLower, nUpper); }
    void SetRange32(int nLower, int nUpper);
    void GetRange(int &nLower, int &nUpper) const;
    int SetPos(int nPos);
    int GetPos() const;
    int OffsetPos(int nPos);
    int SetStep(int nStep);
    int StepIt();
};

// A slider (track bar); moves report to the parent as WM_HSCROLL (or
// WM_VSCROLL for TBS_VERT) with TB_ codes and the slider in lParam.
class CSliderCtrl : public CWnd {
    DECLARE_DYNAMIC(CSliderCtrl)
public:
    BOOL Create(DWORD dwStyle, const CRect &rect, CWnd *pParentWnd, UINT nID);
    void SetRange(int nMin, int nMax, BOOL bRedraw = FALSE);
    void GetRange(int &nMin, int &nMax) const;
    void SetRangeMin(int nMin, BOOL bRedraw = FALSE);
    void SetRangeMax(int nMax, BOOL bRedraw = FALSE);
    int GetRangeMin() const;
    int GetRangeMax() const;
    void SetPos(int nPos);
    int GetPos() const;
    void SetTicFreq(int nFreq);
    int SetPageSize(int nSize);
    int GetPageSize() const;
    int SetLineSize(int nSize);
    int GetLineSize() const;
};

// Tabs; a change asks the parent first (TCN_SELCHANGING, non-zero refuses)
// and then tells it (TCN_SELCHANGE), both as WM_NOTIFY.
class CTabCtrl : public CWnd {
    DECLARE_DYNAMIC(CTabCtrl)
public:
    BOOL Create(DWORD dwStyle, const CRect &rect, CWnd *pParentWnd, UINT nID);
    int InsertItem(int nItem, const char *lpszItem);
    BOOL DeleteItem(int nItem);
    BOOL DeleteAllItems();
    int GetItemCount() const;
    int GetCurSel() const;
    int SetCurSel(int nItem);
    std::string GetItemText(int nItem) const;
};
