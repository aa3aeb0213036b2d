// CThumbnailStrip: a row of equal slots showing picture thumbnails
// (CPixStoreBitmap items) with a horizontal scroll bar under them.  The
// user selects one item, or with Shift a run; the strip tells its parent
// of clicks, double clicks, scrolling and hovering, and drags its
// selection to other strips and wells (thumbnail_drag.h) or takes theirs.
//
// Messages to the parent:
//   WM_THUMBNAIL_SELECT (1161)   first, last selected: a click without a
//                                drag, a drag that dropped nowhere, SelectItem
//   WM_THUMBNAIL_SCROLL (1162)   0, 0: the strip scrolled
//   WM_THUMBNAIL_DROP (1163)     the dropped THUMBNAIL_DRAG_RECORD (valid
//                                during the call), the index under the
//                                drop point or -1
//   WM_THUMBNAIL_DBLCLK (1164)   first, last selected: a double click
//   WM_THUMBNAIL_HOVER (1193)    the slot under the mouse, -1: hover
//
// The scroll bar's range is 1 .. count - visible + 1 (at least 1 .. 1),
// its box at the first visible item + 1.
#pragma once

#include "app/afx/afx_image.h"
#include "app/afx/afx_ole.h"
#include "app/afx/afx_wnd.h"
#include "app/controls/thumbnail_drag.h"

#include <memory>
#include <string>
#include <vector>

class CPixStoreBitmap;
class CThumbnailStrip;
class PIX_STORE;

enum : UINT {
    WM_THUMBNAIL_SELECT = WM_USER + 137,
    WM_THUMBNAIL_SCROLL = WM_USER + 138,
    WM_THUMBNAIL_DROP = WM_USER + 139,
    WM_THUMBNAIL_DBLCLK = WM_USER + 140,
    WM_THUMBNAIL_HOVER = WM_USER + 169,
};

class CThumbnailDropTarget : public COleDropTarget {
public:
    CThumbnailStrip *m_pStrip = nullptr;
    DROPEFFECT OnDragEnter(CWnd *pWnd, COleDataObject *pDataObject, DWORD dwKeyState, CPoint point) override;
    DROPEFFECT OnDragOver(CWnd *pWnd, COleDataObject *pDataObject, DWORD dwKeyState, CPoint point) override;
    void OnDragLeave(CWnd *) override {}
    BOOL OnDrop(CWnd *pWnd, COleDataObject *pDataObject, DROPEFFECT dropEffect, CPoint point) override;
};

class CThumbnailStrip : public CWnd {
    DECLARE_DYNAMIC(CThumbnailStrip)
public:
    static constexpr UINT SCROLL_BAR_ID = 2000;

    CThumbnailStrip();
    ~CThumbnailStrip() override;

    // Takes the place of the parent's item with nVisible slots.  FALSE
    // without the parent or item, or when the drop target cannot be
    // registered.
    BOOL SubclassItem(UINT nID, CWnd *pParent, int nVisible, BOOL bReserved, BOOL bAcceptDrops,
                      BOOL bAcceptOwnDrops, BOOL bOwnsItems, BOOL bMultipleSelection, BOOL bReserved2,
                      UINT nFrameBitmapID, UINT nFrameMaskID, BOOL bCaptions, BOOL bHover);
    // A thumbnail of the store made and owned by the strip.
    BOOL AddPicture(PIX_STORE *store, const char *caption, int32_t value, int nPosition, BOOL bForceFit);
    // A negative position appends; the item is scrolled into view.
    BOOL InsertItem(CPixStoreBitmap *pItem, int nPosition);
    CPixStoreBitmap *GetItem(int nIndex) const;
    int GetCount() const { return int(m_items.size()); }
    int FindItem(const char *text) const;
    BOOL RemoveAt(int nIndex);
    BOOL RemoveItem(const char *caption);
    void RemoveAll();
    BOOL GetSelectionRange(int *pFirst, int *pLast) const;
    CPixStoreBitmap *GetSelectedItem(int n) const;
    void SelectAll(BOOL bSelect);
    void SelectItem(int nIndex);
    void DeselectItem(int nIndex);
    void SetScrollIndex(int nIndex);
    void SetScrollPosition(int nIndex);
    void ScrollToStart();
    void UpdateScrollRange();
    void SetCaptionPrefix(const char *text) { m_strCaptionPrefix = text != nullptr ? text : ""; }
    void SetFrameBitmaps(UINT nFrameBitmapID, UINT nMaskID);
    // The same from bitmaps at hand (same size; the mask's blue is the
    // frame's level).
    void SetFrameImages(CBitmap *pFrame, CBitmap *pMask);
    int HitTest(int x, int y) const;

    DROPEFFECT OnDragEnter(COleDataObject *pDataObject, DWORD dwKeyState, CPoint point);
    DROPEFFECT OnDragOver(COleDataObject *pDataObject, DWORD dwKeyState, CPoint point);
    BOOL OnDrop(COleDataObject *pDataObject, DROPEFFECT dropEffect, CPoint point);

    void OnPaintDC(CDC *pDC) override;
    WND_PEER *CreatePeer(CWnd *pParent) override;

    // For the owner and tests.
    int GetFirstVisible() const { return m_nFirstVisible; }
    int GetVisibleCount() const { return m_nVisible; }
    CSize GetItemSize() const { return {m_nItemWidth, m_nItemHeight}; }
    CRect SlotRect(int nSlot) const;
    // The scroll bar band the strip draws at its bottom: arrows at both
    // ends (a line each), the track either side of the box (a page).
    CRect ScrollBarRect() const;
    CRect ScrollThumbRect() const;
    BOOL IsDragging() const { return m_bDragging != 0; }
    const uint32_t *GetFrameImage() const { return m_frame.empty() ? nullptr : m_frame.data(); }
    CSize GetFrameSize() const { return {m_nFrameWidth, m_nFrameHeight}; }

protected:
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnLButtonDblClk(UINT nFlags, CPoint point);
    void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar *pScrollBar);
    BOOL Click(UINT nFlags, CPoint point);
    BOOL ScrollBarClick(CPoint point);
    void DrawScrollBar(CDC *pDC);
    void DropItem(size_t index);
    void NotifyParent(UINT message, WPARAM wParam, LPARAM lParam);
    void Repaint();

    int32_t m_bHover = 0;
    int32_t m_bCaptions = 0;
    int32_t m_bReserved = 0;
    int32_t m_bAcceptDrops = 0;
    int32_t m_bAcceptOwnDrops = 0;
    int32_t m_nControlID = 0;
    int32_t m_bOwnsItems = 0;
    int32_t m_nItemWidth = 0;
    int32_t m_nItemHeight = 0;
    std::vector<CPixStoreBitmap *> m_items;
    int32_t m_nFirstVisible = 0;
    int32_t m_nVisible = 1;
    int32_t m_bPressed = 0;
    int32_t m_bDragging = 0;
    CPoint m_ptPress;
    int32_t m_nFirstSelected = -1;
    int32_t m_nLastSelected = -1;
    COLORREF m_crBackground = RGB(255, 255, 255);
    int32_t m_bMultipleSelection = 0;
    int32_t m_bReserved2 = 0;
    CThumbnailDropTarget m_dropTarget;
    CBitmap m_frameBitmap;
    std::vector<uint32_t> m_frame;
    int32_t m_nFrameWidth = 0;
    int32_t m_nFrameHeight = 0;
    std::string m_strCaptionPrefix;
    int32_t m_nScrollBarHeight = 0;

    DECLARE_MESSAGE_MAP()
};
