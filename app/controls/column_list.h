// CColumnList: a report list whose rows it draws itself, cell by cell, and
// whose clicks it reports per cell.  A cell's text decides what it shows:
// "---" the small image list's image of the column's index, "+++" an
// etched box, an empty text a sunken box, any other text itself.  The
// cell last clicked in a selected row is highlighted, with a small "..."
// button at its right end.
//
// A click in the first column's icon area (with the no-first-column mode
// off) posts WM_COLUMNLIST_FIRST_COLUMN (row, the row's data) to the
// parent instead of selecting; with reporting on, any other click posts
// WM_COLUMNLIST_CELL (row, column) instead of selecting.
#pragma once

#include "app/afx/afx_list.h"

#include <string>
#include <vector>

class CDC;

enum : UINT {
    WM_COLUMNLIST_FIRST_COLUMN = WM_USER + 122,
    WM_COLUMNLIST_CELL = WM_USER + 123,
};

class CColumnList : public CListCtrl {
    DECLARE_DYNAMIC(CColumnList)
public:
    static constexpr int MAX_COLUMNS = 50;
    static constexpr int BUTTON_WIDTH = 26;

    // A left-aligned column headed by the text; its width is the heading's
    // (defaultChars "W"s for an empty one) or, fitted, what the client
    // width leaves after the other columns.  The width, or -1.
    int InsertTextColumn(const char *text, int index, int defaultChars, BOOL fitToClient);
    int GetColumnWidth(int column) const { return CListCtrl::GetColumnWidth(column); }
    virtual int GetFirstSelected() const;
    // The row under the last click, its data in item; -1 for none.
    virtual int HitTestMessagePos(LVITEM *item) const;
    void DeselectAll();
    // The selected rows, ascending; the clicked column when asked.
    BOOL GetSelectedRows(std::vector<DWORD> &rows, int *clickedColumn = nullptr) const;
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

    CRect m_rectClicked;
    int m_nClickedColumn = 0;
    unsigned short m_columnWidths[MAX_COLUMNS] = {};
    BOOL m_bReportOtherClicks = FALSE;
    BOOL m_bFirstColumnClick = FALSE;
    BOOL m_bNoFirstColumnMode = TRUE;
    COLORREF m_cellBackground = 0;
    COLORREF m_cellText = 0;
    int m_nLastRowColumn0 = 0;
    int m_nLastRowOther = 0;

protected:
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonDblClk(UINT nFlags, CPoint point);
    void OnSetFocus(CWnd *pOldWnd);
    void OnKillFocus(CWnd *pNewWnd);
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnRButtonDown(UINT, CPoint) {}
    void OnRButtonUp(UINT, CPoint) {}
    DECLARE_MESSAGE_MAP()

private:
    // The height above the rows: the header's.
    int HeaderHeight() const;
    void DrawCell(CDC *dc, const CRect &cell, int row, int column, bool highlighted);
    CPoint m_lastPress{-1, -1};
};
