// CTriangleSlider: a horizontal slider for one whole number with a filled
// track and a triangular thumb in a band under it, tied to a buddy edit.
// It takes the place of a placeholder item of its dialog (grown 6 pixels
// left and right and 12 down for the thumb) and tells its parent:
//   each thumb move by the mouse: WM_NOTIFY, code TRIANGLE_SLIDER_MOVED;
//   each release, and each SetValue that moved the thumb: WM_COMMAND
//   posted (wParam the id, lParam the slider).
// A press is ignored while another numeric edit of the dialog holds a
// value it had to correct.  A range of one value or a track without a
// pixel reads the minimum everywhere.
#pragma once

#include "app/afx/afx_image.h"
#include "app/afx/afx_wnd.h"

class CDC;

constexpr UINT TRIANGLE_SLIDER_MOVED = 276;

class CTriangleSlider : public CWnd {
    DECLARE_DYNAMIC(CTriangleSlider)
public:
    CTriangleSlider();
    ~CTriangleSlider() override;

    // FALSE without a parent or item, or when the thumb bitmap (non-zero
    // id) cannot be loaded; 0 draws the triangle.
    BOOL CreateFromItem(UINT nID, CWnd *pParent, int nMax, int nMin, int nValue, UINT nBitmapID = 0);
    void SetBuddyEdit(UINT nEditID, int nValue);
    int GetValue() const;
    // Clamps into the range; a move repaints and posts WM_COMMAND.
    void SetValue(int nValue);
    // Writes the value (0: the current one) into the buddy, focuses it and
    // selects its text.
    void UpdateBuddy(int nValue);
    virtual void DrawTrack(CDC *pDC, int position);

    void OnPaintDC(CDC *pDC) override;
    WND_PEER *CreatePeer(CWnd *pParent) override;

    // For the owner and tests.
    int GetPosition() const { return m_nPosition; }
    int GetLength() const { return m_nLength; }
    CRect GetTrackRect() const { return m_rcTrack; }
    CRect GetThumbStrip() const { return m_rcThumbStrip; }
    BOOL IsDragging() const { return m_bDragging != 0; }

    COLORREF m_crFill = RGB(0, 0, 0);
    int32_t m_bEnabled = 1;

protected:
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnDestroy();
    int PositionOf(int nValue) const;
    void NotifyMoved();
    void DrawThumb(CDC *pDC);

    UINT m_nID = 0;
    CRect m_rcTrack;
    CRect m_rcThumbStrip;
    int32_t m_nThumbWidth = 12;
    int32_t m_nThumbHeight = 12;
    CBitmap m_bmThumb;
    CImageList m_imlThumb;
    int32_t m_bDragging = 0;
    int32_t m_nDragOffset = 0;
    int32_t m_nPosition = 0;
    int32_t m_nLength = 0;
    int32_t m_nMax = 100;
    int32_t m_nMin = 0;
    UINT m_nBuddyID = 0;

    DECLARE_MESSAGE_MAP()
};
