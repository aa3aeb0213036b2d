// CScrollView: the class library's scroll view.  Unlike the program's own
// scroll base (app/docview), it shifts the device context by the scroll
// position, so OnDraw draws in document coordinates.  Map mode MM_TEXT:
// logical units are pixels.
#pragma once

#include "app/afx/afx_dc.h"
#include "app/afx/afx_wnd.h"

class CScrollView : public CView {
    DECLARE_DYNAMIC(CScrollView)
public:
    void SetScrollSizes(int nMapMode, CSize sizeTotal, CSize sizePage = {}, CSize sizeLine = {});
    CSize GetTotalSize() const { return m_totalLog; }
    CPoint GetScrollPosition() const { return {GetScrollPos(SB_HORZ), GetScrollPos(SB_VERT)}; }
    void ScrollToPosition(CPoint pt);
    void OnPrepareDC(CDC *pDC) override;
    virtual BOOL OnScrollBy(CSize sizeScroll, BOOL bDoScroll = TRUE);

    void OnSize(UINT nType, int cx, int cy);
    void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar *pScrollBar);
    void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar *pScrollBar);
    BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);

protected:
    void UpdateBars();
    // The new position on one axis for a scroll code.
    int PositionFor(int nBar, UINT nSBCode, UINT nPos) const;

    int m_nMapMode = 0;
    CSize m_totalLog;
    CSize m_pageDev;
    CSize m_lineDev;
    BOOL m_bInsideUpdate = FALSE;

    DECLARE_MESSAGE_MAP()
};
