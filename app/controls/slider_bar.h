// The program's two slider controls, used in place of the common track
// bar: CSliderBar stands for one whole number and can drive one buddy
// edit, CRangeSliderBar for a low and a high number with two buddies.
// Both take the place of a placeholder item of their dialog, draw their
// own track and thumbs, write their value into their buddies while the
// user drags, and tell their parent:
//   CSliderBar       each move while dragging: WM_NOTIFY (code 276, the
//                    value of WM_HSCROLL, for a vertical slider too);
//                    each release: WM_COMMAND posted (wParam the id,
//                    lParam the slider);
//   CRangeSliderBar  each release: WM_COMMAND posted the same way.
// The geometry lies in app/controls/slider_geometry.h.  There is no
// keyboard interface; a press gives the focus to the single slider's
// buddy edit.
#pragma once

#include "app/afx/afx_wnd.h"
#include "app/controls/slider_geometry.h"

class CDC;

// The code of the single slider's WM_NOTIFY while it is dragged.
constexpr UINT SLIDER_DRAG_NOTIFY = WM_HSCROLL;

class CSliderBar : public CWnd {
    DECLARE_DYNAMIC(CSliderBar)
public:
    CSliderBar();

    // Takes the place of the parent's item nID (or of `pRect`, in the
    // parent's client coordinates, when given).  FALSE when there is no
    // such item or the window cannot be made.  No caller passes a thumb
    // bitmap: a drawn triangle is the thumb.
    BOOL CreateFromItem(UINT nID, CWnd *pParent, int nMax, int nMin, int nValue, UINT nBitmapID = 0,
                        BOOL bDrawTrack = TRUE, BOOL bHorizontal = TRUE, const CRect *pRect = nullptr);
    // The edit the slider writes its value into while dragged.
    void SetBuddyEdit(UINT nEditID, int nValue);
    int GetPos() const;
    // Moves the thumb to the value (clamped); no buddy write, no message.
    void SetPos(int nValue);
    void SetRangeAndPos(int nMax, int nMin, int nValue);
    void GetRange(int *pMax, int *pMin) const;
    void Enable(BOOL bEnable);
    BOOL IsEnabled() const { return m_bEnabled != 0; }
    // Between a press on the slider and its release.
    BOOL IsDragging() const { return m_bDragging != 0; }

    // The part of the track before the thumb, then the rest.
    virtual void DrawTrack(CDC *pDC, int position);

    void OnPaintDC(CDC *pDC) override;
    WND_PEER *CreatePeer(CWnd *pParent) override;

    // For the owner and tests: the thumb's pixel along the track, the
    // track in client coordinates, the fill colour.
    int GetPixelPos() const { return m_nPosition; }
    const SLIDER_LAYOUT &Layout() const { return m_layout; }
    COLORREF m_crFill = RGB(0, 0, 0);

protected:
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void WriteBuddy(int nValue);
    SLIDER_MAPPING Mapping() const;
    int Along(CPoint point) const { return m_bHorizontal ? point.x : point.y; }
    int TrackStart() const { return m_bHorizontal ? m_layout.track.left : m_layout.track.top; }
    void DrawThumb(CDC *pDC, int position);

    UINT m_nID = 0;
    bool m_bDrawTrack = true;
    bool m_bHorizontal = true;
    SLIDER_LAYOUT m_layout;
    int m_bDragging = 0;
    int m_bWritePending = 0;
    int m_nGrabOffset = 0;
    int m_nPosition = 0;
    int m_nMax = 100;
    int m_nMin = 0;
    UINT m_nBuddyID = 0;
    int m_bEnabled = 0;

    DECLARE_MESSAGE_MAP()
};

class CRangeSliderBar : public CWnd {
    DECLARE_DYNAMIC(CRangeSliderBar)
public:
    CRangeSliderBar();

    BOOL CreateFromItem(UINT nID, CWnd *pParent, int nMax, int nMin, int nLow, int nHigh, UINT nBitmapID = 0,
                        BOOL bHorizontal = TRUE);
    // Records the buddies; with bWriteNow both get their text at once
    // (from the arguments, or the current values where an argument is 0).
    void SetBuddyEdits(UINT nLowID, UINT nHighID, BOOL bWriteNow, int nLow, int nHigh);
    int GetLow() const;
    int GetHigh() const;
    // Clamps both into the range and keeps low <= high (the low value
    // follows the high one), writing the results back; moves the thumbs.
    virtual void SetPositions(int *pLow, int *pHigh);
    void SetRangeAndPositions(int nMax, int nMin, int nLow, int nHigh);
    virtual void DrawTrack(CDC *pDC, int nStart, int nEnd);

    void OnPaintDC(CDC *pDC) override;
    WND_PEER *CreatePeer(CWnd *pParent) override;

    BOOL IsDragging() const { return m_nDrag != 0; }
    // Clear while the slider writes its buddies: a change handler of a
    // buddy then leaves the slider alone.
    int m_bAcceptTyped = 1;
    int GetLowPixel() const { return m_nLowPos; }
    int GetHighPixel() const { return m_nHighPos; }
    const RANGE_SLIDER_LAYOUT &Layout() const { return m_layout; }

protected:
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void WriteBuddies(int nLow, int nHigh);
    SLIDER_MAPPING Mapping() const;
    int Along(CPoint point) const { return m_bHorizontal ? point.x : point.y; }
    int TrackStart() const { return m_bHorizontal ? m_layout.track.left : m_layout.track.top; }

    UINT m_nID = 0;
    RANGE_SLIDER_LAYOUT m_layout;
    int16_t m_nDrag = 0;  // 0 none, 1 the low thumb, 2 the high thumb
    RANGE_GRAB m_grab;
    int m_nPressAt = 0;
    int m_nLowPos = 0;
    int m_nHighPos = 0;
    int m_nMax = 100;
    int m_nMin = 0;
    UINT m_nLowBuddyID = 0;
    UINT m_nHighBuddyID = 0;
    int m_bHorizontal = 1;
    int m_bWritePending = 0;

    DECLARE_MESSAGE_MAP()
};

// The buddy edit a slider press may leave alone: asks the focused
// numeric edit (other than the given buddies) to check itself; TRUE when
// it had to correct itself and the press is to be ignored.
BOOL AfxFocusedEditRejects(const CWnd *pParent, UINT nBuddy1, UINT nBuddy2);
