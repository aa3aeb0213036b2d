// SECListCtrl: the program's own multi-column list, the base of its tree
// control.  Rows are addressed by index, each with a label, sub-item texts
// for the further columns, state, image, data and display flags; the
// control keeps its own sorted selection, focus row and drop-target row.
// Labels, sub-item texts and images may be left to the parent (callback
// values), asked for with LVN_GETDISPINFO.
#pragma once

#include "app/afx/afx_ctrl.h"
#include "app/afx/afx_list.h"
#include "app/afx/afx_mouse.h"

#include <memory>
#include <string>
#include <vector>

// A text or image the parent supplies on request.
inline char *const SEC_TEXT_CALLBACK = reinterpret_cast<char *>(~uintptr_t(0));
constexpr int SEC_IMAGE_CALLBACK = -1;
constexpr UINT SEC_LVIF_DI_SETITEM = 0x1000;
constexpr int SEC_LVNI_ABOVE = 0x100, SEC_LVNI_BELOW = 0x200, SEC_LVNI_TOLEFT = 0x400, SEC_LVNI_TORIGHT = 0x800;
enum : UINT { SEC_LVN_GETDISPINFO = UINT(-150) };
// Display flag: the row's text in the gray text colour.
enum : UINT { SEC_DISPLAY_GRAY = 0x100 };
// The list's extended style: tips, a line under every row, grid lines,
// full-row selection, columns that fill the width.
enum : DWORD {
    SEC_LVS_EX_TIPS = 0x1, SEC_LVS_EX_ROWLINES = 0x4, SEC_LVS_EX_GRIDLINES = 0x8, SEC_LVS_EX_FULLROWSELECT = 0x20,
    SEC_LVS_EX_FILLCOLUMNS = 0x40,
};
// Hit-test flags beyond the list view's.
enum : UINT {
    SEC_LVHT_ABOVE = 0x8, SEC_LVHT_BELOW = 0x10, SEC_LVHT_TORIGHT = 0x20, SEC_LVHT_TOLEFT = 0x40,
    SEC_LVHT_COLSEP = 0x800, SEC_LVHT_HEADER = 0x1000, SEC_LVHT_ONROW = 0x2000, SEC_LVHT_LEFTOFLABEL = 0x4000,
    SEC_LVHT_RIGHTOFLABEL = 0x8000,
};

struct NMLVDISPINFO {
    NMHDR hdr;
    LVITEM item;
};

// A text that is either kept or left to the parent.
struct CListText {
    bool callback = true;
    std::string text;
};

struct CListSubItemRecord {
    CListText text;
    CRect rect;
};

class CListItemRecord {
public:
    virtual ~CListItemRecord() = default;
    std::vector<CListSubItemRecord> subItems;  // sub-item k at k - 1
    CListText label{false, {}};
    UINT state = 0;
    int image = 0;
    LPARAM data = 0;
    int height = -1;  // -1: not measured
    UINT displayFlags = 0;
    CRect labelRect, iconRect;
};

struct CListColumnRecord {
    int format = LVCFMT_LEFT;
    int width = 0;
    std::string heading;
    int subItem = 0;
};

class SECListCtrl;
class CImageList;
struct AFX_ICON;

// The label editor: a bordered edit over the label that ends the edit on
// Escape (the label as before) and, for one-line labels, on Return.  It
// asks for every key, so a dialog around the list leaves Return and
// Escape to it.
class CInPlaceLabelEdit : public CEdit {
public:
    explicit CInPlaceLabelEdit(SECListCtrl *list) : m_pList(list) {}
    SECListCtrl *m_pList;

protected:
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    LRESULT OnGetDlgCode(WPARAM wParam, LPARAM lParam);
    // The editor lives for one edit and goes with its window.
    void PostNcDestroy() override;
    DECLARE_MESSAGE_MAP()
};

// The tip that shows a one-line label in full over its cell while the
// mouse is on it and the cell cuts it off.  A window of its own that never
// takes the activation.
class CTruncatedTipWnd : public CWnd {
public:
    explicit CTruncatedTipWnd(SECListCtrl *list) : m_pList(list) {}
    // Shows or hides the tip for the mouse at the point (list client
    // coordinates).
    void Update(CPoint point);
    void Hide();
    int GetRow() const { return m_nRow; }
    int GetSubItem() const { return m_nSubItem; }
    const std::string &GetText() const { return m_text; }

protected:
    WND_PEER *CreatePeer(CWnd *pParent) override;
    void OnPaintDC(CDC *pDC) override;

private:
    SECListCtrl *m_pList;
    int m_nRow = -1, m_nSubItem = -1;
    CRect m_rect;
    std::string m_text;
};

class SECListCtrl : public CWnd {
    DECLARE_DYNCREATE(SECListCtrl)
    friend class CTruncatedTipWnd;
    friend class CInPlaceLabelEdit;

public:
    SECListCtrl();
    ~SECListCtrl() override;

    BOOL Create(DWORD dwStyle, DWORD dwExStyle, const CRect &rect, CWnd *pParentWnd, UINT nID);
    BOOL Create(DWORD dwStyle, const CRect &rect, CWnd *pParentWnd, UINT nID);

    // Columns.  The main column (sub-item 0) stands from creation.
    virtual int InsertColumn(int nCol, const char *heading, int format = LVCFMT_LEFT, int width = -1,
                             int subItem = -1, BOOL redraw = TRUE);
    virtual int InsertColumn(int nCol, const CListColumnRecord &column, BOOL redraw);
    virtual int AddColumn(const char *heading, int format = LVCFMT_LEFT, int width = -1, int subItem = -1);
    virtual BOOL DeleteColumn(int nCol);
    virtual BOOL DeleteColumn(const char *heading);
    virtual int GetColumnCount() const { return int(m_columns.size()); }
    virtual int GetColumnWidth(int nCol) const;
    virtual BOOL SetColumnWidth(int nCol, int width);
    virtual int GetColumnLeft(int nCol) const;
    virtual int GetColumnRight(int nCol) const;
    virtual int GetSubItemCount() const { return m_nSubItems; }
    virtual void DeleteAllColumns();
    // LVCFMT_LEFT, _RIGHT or _CENTER; FALSE (or -1) for a missing column.
    virtual BOOL SetColumnFormat(int nCol, int format);
    virtual int GetColumnFormat(int nCol) const;
    virtual BOOL SetColumnHeading(int nCol, const char *heading);
    virtual std::string GetColumnHeading(int nCol) const;
    // Headings compare byte for byte.
    virtual BOOL HasColumn(const char *heading) const;
    // The column with the heading: its index and sub-item; FALSE for none.
    virtual BOOL FindColumn(const char *heading, int *nCol, int *subItem) const;
    // The column's record; null for a missing column.
    virtual const CListColumnRecord *GetColumn(int nCol) const;
    // A value kept for the owner; the list never reads it.
    virtual int GetColumnUserValue() const { return m_nColumnUserValue; }
    virtual void SetColumnUserValue(int value) { m_nColumnUserValue = value; }
    // The width the rows have inside the control (the client width here).
    virtual int GetInsideWidth() const;

    // Items.
    virtual int GetItemCount() const { return int(m_items.size()); }
    virtual int InsertItem(int nItem, const char *text);
    virtual int InsertItem(int nItem, CListItemRecord *record);
    virtual BOOL DeleteItems(int first, int count);
    virtual BOOL DeleteAllItems();
    virtual BOOL SetItem(const LVITEM *item);
    // The fields given one by one (LVIF_... in mask name those used).
    virtual BOOL SetItem(int nItem, int nSubItem, UINT mask, const char *text, int image, UINT state, UINT stateMask,
                         LPARAM data);
    virtual BOOL GetItem(LVITEM *item, BOOL copyText, BOOL notify) const;
    virtual BOOL SetItemText(int nItem, int nSubItem, const char *text);
    virtual std::string GetItemText(int nItem, int nSubItem) const;
    virtual int GetItemText(int nItem, int nSubItem, char *buffer, int size) const;
    virtual BOOL SetItemState(int nItem, UINT state, UINT mask);
    virtual UINT GetItemState(int nItem, UINT mask) const;
    virtual BOOL SetItemData(int nItem, LPARAM data);
    virtual LPARAM GetItemData(int nItem) const;
    virtual BOOL NeedsCallback(int nItem) const;
    // The display flags (SEC_DISPLAY_GRAY) of item->iItem: the bits of mask
    // set to value's; a change repaints and measures the row again.
    virtual BOOL SetItemDisplayFlags(LVITEM *item, UINT value, UINT mask);
    // The row's flags masked, or left to the parent while the display-flag
    // callback mask is set (*value is then 0).
    virtual BOOL GetItemDisplayFlags(LVITEM *item, UINT *value, UINT mask, BOOL notify) const;
    void SetDisplayFlagCallbackMask(UINT mask) { m_displayCallbackMask = mask; }
    UINT GetDisplayFlagCallbackMask() const { return m_displayCallbackMask; }
    void SetCallbackMask(UINT mask) { m_stateCallbackMask = mask; }
    UINT GetCallbackMask() const { return m_stateCallbackMask; }

    // Selection and focus.
    virtual BOOL IsSelected(int nItem) const;
    virtual BOOL SelectItem(int nItem, BOOL on);
    virtual BOOL SetFocusItem(int nItem, BOOL select);
    virtual int GetFocusItem() const { return m_nFocus; }
    virtual void SelectRange(int a, int b, BOOL on);
    virtual void DeselectAllExcept(int nItem);
    virtual UINT GetSelectedCount() const { return UINT(m_selection.size()); }
    virtual int GetNextItem(int start, int flags) const;
    virtual BOOL SetDropHilite(int nItem);
    virtual int GetDropHilite() const { return m_nDropHilite; }
    int GetTopIndex() const { return m_nTopIndex; }

    // Colours.  The setters store and do not repaint: the next paint uses
    // them.  Text background and the two spare colours are kept only.
    virtual COLORREF GetBkColor() const { return m_crBk; }
    virtual COLORREF GetTextColor() const { return m_crText; }
    virtual COLORREF GetTextBkColor() const { return m_crTextBk; }
    virtual COLORREF GetSelTextColor() const { return m_crSelText; }
    virtual COLORREF GetSelTextBkColor() const { return m_crSelTextBk; }
    virtual COLORREF GetGrayTextColor() const { return m_crGrayText; }
    virtual COLORREF GetSpareColor1() const { return m_crSpare1; }
    virtual COLORREF GetSpareColor2() const { return m_crSpare2; }
    virtual COLORREF GetToolTipBkColor() const { return m_crTipBk; }
    virtual COLORREF GetToolTipTextColor() const { return m_crTipText; }
    virtual BOOL SetBkColor(COLORREF color) { return m_crBk = color, TRUE; }
    virtual BOOL SetTextColor(COLORREF color) { return m_crText = color, TRUE; }
    virtual BOOL SetTextBkColor(COLORREF color) { return m_crTextBk = color, TRUE; }
    virtual BOOL SetSelTextColor(COLORREF color) { return m_crSelText = color, TRUE; }
    virtual BOOL SetSelTextBkColor(COLORREF color) { return m_crSelTextBk = color, TRUE; }
    virtual BOOL SetGrayTextColor(COLORREF color) { return m_crGrayText = color, TRUE; }
    virtual BOOL SetSpareColor1(COLORREF color) { return m_crSpare1 = color, TRUE; }
    virtual BOOL SetSpareColor2(COLORREF color) { return m_crSpare2 = color, TRUE; }
    virtual BOOL SetToolTipBkColor(COLORREF color) { return m_crTipBk = color, TRUE; }
    virtual BOOL SetToolTipTextColor(COLORREF color) { return m_crTipText = color, TRUE; }
    // Fonts: none set draws with the default GUI font.  The list keeps the
    // pointer; the font must outlive it or be replaced.
    virtual CFont *GetLabelFont() const { return m_pLabelFont; }
    virtual CFont *GetHeaderFont() const { return m_pHeaderFont; }
    virtual void SetLabelFont(CFont *font) { m_pLabelFont = font; }
    virtual void SetHeaderFont(CFont *font) { m_pHeaderFont = font; }

    DWORD GetListStyle() const { return m_style; }
    DWORD GetListExStyle() const { return m_exStyle; }
    BOOL IsMultiSelect() const { return (m_style & LVS_SINGLESEL) == 0; }
    // Sets or clears single selection.
    void SetMultiSelect(BOOL on) { ModifyListStyle(on ? DWORD(LVS_SINGLESEL) : 0u, on ? 0u : DWORD(LVS_SINGLESEL), TRUE); }
    // Clearing LVS_EDITLABELS drops a pending label edit.
    virtual void SetListStyle(DWORD style, BOOL redraw);
    virtual void SetListExStyle(DWORD exStyle, BOOL redraw);
    virtual void GetStyles(DWORD *style, DWORD *exStyle) const;
    virtual void SetStyles(DWORD style, DWORD exStyle, BOOL redraw);
    // The bits in remove cleared, those in add set.
    virtual void ModifyListStyle(DWORD remove, DWORD add, BOOL redraw);
    virtual void ModifyListExStyle(DWORD remove, DWORD add, BOOL redraw);
    virtual void ModifyStyles(DWORD remove, DWORD add, DWORD removeEx, DWORD addEx, BOOL redraw);
    // Three values kept for the owner; the list never reads them.
    static constexpr int USER_VALUES = 3;
    virtual int GetUserValue(int index) const;
    virtual void SetUserValue(int index, int value);
    CImageList *GetImageList() const { return m_pImageList; }
    CImageList *SetImageList(CImageList *images);

    // Layout.  Rows scroll by whole rows; a row's height is its tallest
    // cell's word-wrapped text (0 when every text is empty).
    static constexpr int HEADER_HEIGHT = 18;
    static constexpr int BAR_SIZE = 16;
    static constexpr int DIVIDER_SLOP = 4;
    virtual void GetInsideRect(CRect *rect) const;
    virtual int MeasureItem(int nItem);
    int MeasureItem(CDC *dc, int nItem);
    virtual void SetItemHeight(int nItem, int height);
    virtual int GetRowsHeight(int a, int b, BOOL inclusive);
    virtual int GetCountPerPage();
    // The rows above the top that fit in one inside height.
    virtual int GetCountAbove();
    virtual int GetLastPageTop();
    virtual BOOL SetTopIndex(int nItem);
    virtual void ScrollRows(int count, BOOL pastLastVisible);
    virtual int GetLastFullyVisible();
    // The first row after those that fit in the inside height from the top.
    virtual int GetEndOfPage();
    // The row that becomes the top when scrolling one inside height up.
    virtual int GetPageUpTop();
    // The first row at which the heights summed from row 0 reach y.
    virtual int GetRowAtY(int y);
    // How many rows from start (forwards or backwards) reach the height.
    virtual int CountRowsForHeight(int start, int height, BOOL forward);
    // The horizontal offset and the (always 0) vertical pixel offset.
    virtual void GetScrollOffsets(int *x, int *y) const;
    // The content's width and row count.
    virtual void GetExtent(CSize *extent);
    // Invalidates the rows a..b (either order) with erasing.
    virtual void RedrawRange(int a, int b);
    virtual BOOL EnsureVisible(int nItem);
    // Shows the rows first..last, and as many rows above first as fit,
    // never scrolling above the current top.
    virtual BOOL EnsureRangeVisible(int first, int last);
    virtual void RecalcLayout();
    virtual void UpdateScrollBars();
    virtual BOOL GetSubItemRect(int nItem, int nCol, CRect *rect, UINT code);
    virtual BOOL GetItemRect(int nItem, CRect *rect, UINT code);
    virtual int HitTest(CPoint pt, UINT *flags, int *column = nullptr);
    BOOL IsHeaderShown() const { return (m_style & LVS_NOCOLUMNHEADER) == 0; }
    void ShowHeader(BOOL on);
    BOOL IsLabelWrap() const { return (m_style & LVS_NOLABELWRAP) == 0; }
    void SetLabelWrap(BOOL on);
    BOOL IsVertBarShown() const { return (m_flags & VBAR_SHOWN) != 0; }
    // Truncated-label tips: with LVS_EX tips and one-line labels.
    void EnableTips(BOOL on);
    BOOL AreTipsEnabled() const { return (m_exStyle & SEC_LVS_EX_TIPS) != 0; }
    CTruncatedTipWnd *GetTipWnd() const { return m_pTip.get(); }
    // The list's own scroll bars, child windows made when first needed.
    static constexpr UINT HORZ_BAR_ID = 59904, VERT_BAR_ID = 59920;
    CScrollBar *GetScrollBarCtrl(int nBar) const;
    // which: SB_HORZ, SB_VERT or SB_BOTH; the information is set when given.
    virtual void ShowScrollBar(int which, BOOL show, const SCROLLINFO *info);
    virtual void PositionScrollBars();
    // Moves the content dx pixels to the right (within the content).
    virtual void ScrollHorizontally(int dx);

    // Mouse and keys.  A press on a label or icon selects (Shift: the
    // range from the focus row, Ctrl: toggles one row); a press within
    // DIVIDER_SLOP of a heading's divider drags the column's width, which
    // Escape or the right button restores.
    static constexpr int MIN_TRACK = 10;
    static constexpr int MIN_FILL_WIDTH = 5;
    BOOL IsTrackingDivider() const { return m_nTrackColumn >= 0; }
    // The cursor shown while the mouse is over a heading's divider.
    static constexpr UINT DIVIDER_CURSOR_ID = 6054;
    AFX_ICON *GetDividerCursor() const { return m_hDividerCursor; }
    BOOL IsOverDivider() const { return m_bOverDivider; }
    // The key handlers get the focus row, the current column's sub-item,
    // whether Shift and Ctrl are down, the repeat count and the key flags.
    virtual void OnKeyUpArrow(int focus, int subItem, BOOL shift, BOOL ctrl, UINT repeat, UINT flags);
    virtual void OnKeyDownArrow(int focus, int subItem, BOOL shift, BOOL ctrl, UINT repeat, UINT flags);
    virtual void OnKeyF2(int focus, int subItem, BOOL shift, BOOL ctrl, UINT repeat, UINT flags);
    virtual void OnKeyReturn(int focus, int subItem, BOOL shift, BOOL ctrl, UINT repeat, UINT flags);
    virtual void OnKeyHome(int focus, int subItem, BOOL shift, BOOL ctrl, UINT repeat, UINT flags);
    virtual void OnKeyEnd(int focus, int subItem, BOOL shift, BOOL ctrl, UINT repeat, UINT flags);
    virtual void OnKeyLeft(int focus, int subItem, BOOL shift, BOOL ctrl, UINT repeat, UINT flags);
    virtual void OnKeyBackspace(int focus, int subItem, BOOL shift, BOOL ctrl, UINT repeat, UINT flags);
    virtual void OnKeyRight(int focus, int subItem, BOOL shift, BOOL ctrl, UINT repeat, UINT flags);
    virtual void OnBeginDrag(int nItem, int x, int y);
    virtual void OnBeginRightDrag(int nItem, int x, int y);

    // Label editing.  A release on the label of the row pressed starts a
    // LABEL_EDIT_DELAY timer; when it fires on the same focus row (and a
    // picture with a selection is current), the label is edited.  With
    // wrapping the editor takes Return as a new line and grows with the
    // label; it ends on losing the focus (keeping the text when
    // OnEndLabelEdit accepts it) or on Escape (dropping it).
    static constexpr UINT LABEL_EDIT_TIMER = 1;
    static constexpr UINT LABEL_EDIT_DELAY = 500;
    static constexpr UINT LABEL_EDITOR_ID = 1;
    virtual CEdit *EditLabel(int nItem, int nCol);
    virtual BOOL EndLabelEdit(BOOL save);
    CEdit *GetEditControl() const { return m_pEdit; }
    int GetEditingItem() const { return m_nEditing; }
    void CancelEditTimer();
    BOOL IsEditTimerPending() const { return m_nEditTimer != 0; }
    // 1 refuses the edit.
    virtual LRESULT OnBeginLabelEdit(int nItem);
    // TRUE keeps the edited text; this list keeps none.
    // text is a buffer of at least 2048 bytes the answer may change.
    virtual BOOL OnEndLabelEdit(int nItem, int nSubItem, char *text, BOOL save);
    // Whether the delayed edit may start now: only while the current
    // picture has a selection.
    virtual BOOL CanEditLabelOnTimer() const;
    virtual LRESULT OnSelChanging(int newRow, int oldRow, BOOL byMouse);
    virtual void OnSelChanged(int newRow, int oldRow, BOOL byMouse);

    // Notification hooks.
    virtual LRESULT NotifyParent(UINT code);
    virtual void OnDeleteItem(int nItem);
    virtual LRESULT OnGetDispInfo(LVITEM *item) const;
    // Hooks a subclass may fill; the list itself sends nothing for them.
    virtual void OnSetDispInfo(LVITEM *) {}
    virtual void OnGetDisplayFlagsInfo(LVITEM *) {}
    // -102 with the row; the list's own inserts do not call it.
    virtual void OnInsertItem(int nItem);
    virtual void RedrawItem(int nItem);

protected:
    enum : DWORD { HBAR_SHOWN = 0x100000, VBAR_SHOWN = 0x200000 };
    WND_PEER *CreatePeer(CWnd *pParent) override;
    void OnPaintDC(CDC *pDC) override;
    void OnSize(UINT nType, int cx, int cy);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnLButtonDblClk(UINT nFlags, CPoint point);
    void OnRButtonDown(UINT nFlags, CPoint point);
    void OnRButtonUp(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnSetFocus(CWnd *pOldWnd);
    void OnKillFocus(CWnd *pNewWnd);
    void OnTimer(UINT_PTR nIDEvent);
    void OnEditChange();
    void OnEditKillFocus();
    LRESULT OnGetDlgCode(WPARAM wParam, LPARAM lParam);
    void OnDestroy();
    void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar *pScrollBar);
    void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar *pScrollBar);
    virtual CScrollBar *CreateScrollBarCtrl(int nBar);
    // The label editor's place for the label rectangle: 4 pixels wider on
    // each side (never left of 0), 2 above and 3 below.
    CRect EditorRect(int nItem, int nCol);
    int ColumnOfSubItem(int nSubItem) const;
    // The main column takes the width the other columns leave.
    void FitMainColumn(int width);
    // The end of a divider drag: the width changes by the distance moved
    // (the bar never left of the column's left edge + MIN_TRACK).
    void EndTrack(BOOL apply);
    // The text as the column measures and draws it: one line without wrap.
    std::string ShownText(int nItem, int nSubItem) const;
    UINT TextFormat(int nCol) const;
    virtual void DrawRow(CDC *dc, int nItem, const CRect &band);
    // One cell: measured (its text rectangle stored, its height answered)
    // and drawn.
    virtual int MeasureSubItem(CDC *dc, int nItem, int nCol);
    virtual void DrawSubItem(CDC *dc, int nItem, int nCol, const CRect &cell);
    // The text and background colours of a cell.
    virtual void ChooseColors(int nItem, int nSubItem, COLORREF *text, COLORREF *background) const;
    virtual BOOL IsItemGray(int nItem) const;
    virtual void DrawGridLines(CDC *dc, int nItem, const CRect &band);
    virtual void DrawRowLine(CDC *dc, const CRect &band);
    virtual void DrawHeader(CDC *dc);
    DECLARE_MESSAGE_MAP()

    virtual CListItemRecord *NewItemRecord();
    CListItemRecord *ItemAt(int nItem) const;
    // The addressed text of a row: its label or a sub-item's.
    CListText *TextOf(int nItem, int nSubItem) const;

    COLORREF m_crText, m_crTextBk, m_crSelText, m_crSelTextBk, m_crGrayText, m_crSpare1, m_crSpare2, m_crTipBk,
        m_crTipText, m_crBk;
    CFont *m_pLabelFont = nullptr;
    CFont *m_pHeaderFont = nullptr;
    // The label (header) font selected into the device context; the old
    // one is answered.
    CFont *SelectLabelFont(CDC *dc) const;
    CFont *SelectHeaderFont(CDC *dc) const;
    int m_nColumnUserValue = 0;
    int m_userValues[USER_VALUES] = {};
    DWORD m_style = 0;
    DWORD m_exStyle = 0;
    std::vector<CListColumnRecord> m_columns;
    std::vector<std::unique_ptr<CListItemRecord>> m_items;
    std::vector<int> m_selection;  // sorted, no duplicates
    int m_nSubItems = 0;
    int m_nTopIndex = 0;
    int m_nHorzOffset = 0;
    int m_nFocus = -1;
    int m_nDropHilite = -1;
    int m_nEditing = -1;
    UINT m_stateCallbackMask = 0;
    UINT m_displayCallbackMask = 0;
    DWORD m_flags = 0;
    int m_nPressed = -1;
    int m_nLabelClick = -1;
    int m_nCurrentColumn = 0;
    LRESULT m_selChangeRefused = 0;
    CPoint m_pressPoint;
    AFX_ICON *m_hDividerCursor = nullptr;
    BOOL m_bOwnDividerCursor = FALSE;
    BOOL m_bOverDivider = FALSE;
    int m_nTrackColumn = -1;
    int m_nTrackStartX = 0;
    int m_nTrackX = 0;
    CInPlaceLabelEdit *m_pEdit = nullptr;
    UINT_PTR m_nEditTimer = 0;
    BOOL m_bEditEnding = FALSE;
    std::string m_labelBefore;
    int m_nEditColumn = 0;
    // A press starts at most one drag.
    BOOL m_bDragStarted = FALSE;
    CImageList *m_pImageList = nullptr;
    std::unique_ptr<CScrollBar> m_pHorzBar, m_pVertBar;
    std::unique_ptr<CTruncatedTipWnd> m_pTip;
    void HideTip();
};
