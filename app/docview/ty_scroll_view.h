// TYScrollView: the scroll-view base of the picture view.  Its interface
// is the class library's scroll view, with decisions of its own: the
// device context is never shifted by the scroll position (logical
// coordinates are client coordinates; the picture view adds the scroll
// position where it needs view coordinates), scroll ranges, bars and
// window sizing use the logical total directly, and the device total is
// the logical total modulo 32767.
//
// Thumb-tracking positions from the widgets are 32 bits and are taken as
// they come; ExtendThumbPosition widens a 16-bit position for callers
// that hold only 16 bits.
#pragma once

#include "app/afx/afx_dc.h"
#include "app/afx/afx_wnd.h"

constexpr int MM_SCALETOFIT = -1;
constexpr int MM_ANISOTROPIC = 8;

class TYScrollView : public CView {
    DECLARE_DYNAMIC(TYScrollView)
public:
    TYScrollView();

    void SetScrollSizes(int nMapMode, CSize sizeTotal, CSize sizePage = {}, CSize sizeLine = {});
    void SetScaleToFitSize(CSize sizeTotal);
    void GetDeviceScrollSizes(int &nMapMode, CSize &sizeTotal, CSize &sizePage, CSize &sizeLine) const;
    CSize GetTotalSize() const { return m_totalLog; }
    CPoint GetDeviceScrollPosition() const;
    void ScrollToPosition(CPoint pt);
    void ScrollToDevicePosition(CPoint ptDev);
    // Resizes the parent frame so that the client area is the device
    // total; with bShrinkOnly, an axis already smaller keeps its size.
    void ResizeParentToFit(BOOL bShrinkOnly = TRUE);

    void ClientToDocumentRect(CRect *rect) const;
    void ClientToDocumentPoint(CPoint *pt) const { ClientToDocumentPoints(pt, 1); }
    void ClientToDocumentPoints(CPoint *pts, int count) const;
    void DocumentToClientRect(CRect *rect) const;
    void DocumentToClientPoints(CPoint *pts, int count) const;

    enum ADJUST { adjustBorder = 0, adjustOutside = 1 };
    virtual void CalcWindowRect(CRect *rect, UINT nAdjustType = adjustBorder);
    void OnPrepareDC(CDC *pDC) override;
    virtual BOOL OnScroll(UINT nScrollCode, UINT nPos, BOOL bDoScroll = TRUE);
    virtual BOOL OnScrollBy(CSize sizeScroll, BOOL bDoScroll = TRUE);

    // A 16-bit thumb position p widened to the 32-bit position nearest the
    // current position c.
    static int ExtendThumbPosition(int p, int c);
    // Lines a wheel notch scrolls, cached process-wide; refresh reads the
    // system's setting again.
    static UINT GetMouseScrollLines(BOOL bRefresh);

    void OnSize(UINT nType, int cx, int cy);
    void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar *pScrollBar);
    void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar *pScrollBar);
    BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);

protected:
    void UpdateBars();
    void GetScrollBarSizes(CSize &sizeSb) const;
    BOOL GetTrueClientSize(CSize &size, CSize &sizeSb) const;
    void GetScrollBarState(CSize sizeClient, CSize &needSb, CSize &sizeRange, CPoint &ptMove,
                           BOOL bInsideClient) const;

    int m_nMapMode = 0;
    CSize m_totalLog;
    CSize m_totalDev;
    CSize m_pageDev;
    CSize m_lineDev;
    BOOL m_bCenter = FALSE;
    BOOL m_bInsideUpdate = FALSE;

    DECLARE_MESSAGE_MAP()
};
