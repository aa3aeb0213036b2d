// CBitmapGridPopup: a grid of bitmaps in a popup window, opened next to
// a picker button (or the Tools palette's group button) while the mouse
// button is held: the user drags onto a cell and releases, and the owner
// hears the pick.  With tear-off allowed, dragging out of the popup and
// releasing away from the owner turns it into a floating palette whose
// cells report clicks (1127) and double clicks (1124 to the main window).
// Entries are bitmap resource ids (an entry of id 132 is a blank, disabled
// cell) or CBitmap pointers; the list ends at the first 0.
#pragma once

#include "app/afx/afx_image.h"
#include "app/afx/afx_wnd.h"

#include <vector>

enum : UINT {
    WM_BITMAP_GRID_DOUBLE_CLICK = WM_USER + 100,  // 1124 to the main window: wParam the entry, lParam 1
    WM_BITMAP_GRID_PICK = WM_USER + 102,          // 1126 to the owner: wParam the code, lParam the cell
    WM_BITMAP_GRID_CLICK = WM_USER + 103,         // 1127 to the owner: wParam the code, lParam the cell
};
constexpr UINT BITMAP_GRID_BLANK_ID = 132;

class CBitmapGridPopup : public CWnd {
    DECLARE_DYNAMIC(CBitmapGridPopup)
public:
    enum STATE : int32_t { OPENED = 0, TRACKING = 1, TEARING_OFF = 2, FLOATING = 3 };

    CBitmapGridPopup();
    ~CBitmapGridPopup() override;

    // Opens the popup at (x, y) in screen coordinates with the mouse
    // captured.  FALSE for an empty entry list or a window that cannot be
    // made.
    BOOL Create(const char *lpszTitle, BOOL bTearOff, int nInitialCell, int nCode, int nColumns, int nCellWidth,
                int nCellHeight, int x, int y, const uintptr_t *pEntries, CWnd *pOwner, BOOL bIds);
    BOOL IsTornOff() const { return m_nState == FLOATING; }
    BOOL SetHotCell(int nIndex);
    void ClearHotCell();
    // The cell under the client point; -1 on a gap, outside or disabled.
    int HitTest(int x, int y) const;

    void OnPaintDC(CDC *pDC) override;
    WND_PEER *CreatePeer(CWnd *pParent) override;
    void PostNcDestroy() override;

    // For the owner and tests.
    int GetState() const { return m_nState; }
    int GetHotCell() const { return m_nHotCell; }
    int GetColumns() const { return m_nColumns; }
    int GetRows() const { return m_nRows; }
    int GetCount() const { return m_nCount; }
    CSize GetCellSize() const { return {m_nCellWidth, m_nCellHeight}; }
    BOOL IsCellDisabled(int nIndex) const;
    CRect CellRect(int nIndex) const;

protected:
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void DrawCell(CDC *pDC, int nIndex, BOOL bSunken);
    void Redraw();
    void BecomePalette();
    // Lets the mouse go and takes the window away (state 0).
    void Close();
    BOOL OverOwner(CPoint screen) const;

    CWnd *m_pOwner = nullptr;
    int32_t m_bTearOff = 0;
    CImageList m_images;
    int16_t m_nCount = 0;
    int32_t m_nCellWidth = 0;
    int32_t m_nCellHeight = 0;
    int32_t m_nImageWidth = 0;
    int32_t m_nImageHeight = 0;
    int32_t m_nColumns = 1;
    int32_t m_nRows = 1;
    int32_t m_nState = OPENED;
    int32_t m_nCode = 0;
    int32_t m_nInitialCell = 0;
    int32_t m_nHotCell = -1;
    int32_t m_bButtonDown = 0;
    int32_t m_bPressed = 0;
    CPoint m_ptLast;
    std::vector<int32_t> m_disabled;
    uint32_t m_nLastClickTime = 0;
    std::vector<uintptr_t> m_entries;

    DECLARE_MESSAGE_MAP()
};
