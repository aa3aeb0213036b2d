// CRangeSlider: a two-thumb slider over one track choosing a whole-number
// range [low, high] inside [minimum, maximum], kept in step with two edits
// of its parent.  It takes the place of a placeholder item, grown by the
// thumb's width on every side so that the thumbs can hang past the track's
// ends.  The low thumb sits left of its position, the high thumb right of
// its own, so the two meet without covering each other.
//
// It tells its parent: after every thumb move, WM_NOTIFY with code 276
// (the control id in the header); at the end of a drag, WM_COMMAND posted
// with the control id and the control.  Every text it writes into a bound
// edit raises m_nChangeCount first, so that the parent can tell those
// changes from the user's typing.
//
// A range without width (maximum not above minimum) or a placeholder
// without width is refused: values and positions are worked out by
// dividing by both.
#pragma once

#include "app/afx/afx_image.h"
#include "app/afx/afx_wnd.h"

#include <cstdint>

class CDC;

constexpr UINT RANGE_SLIDER_MOVED = 276;

class CRangeSlider : public CWnd {
    DECLARE_DYNAMIC(CRangeSlider)
public:
    static constexpr int THUMB_WIDTH = 8;
    static constexpr int THUMB_HEIGHT = 16;

    CRangeSlider();
    ~CRangeSlider() override;

    // Replaces the parent's item nID; with nBitmapID 0 the thumb is drawn
    // (a pink bump), else it is that bitmap resource.  FALSE, leaving the
    // item in place, when there is no such item, the range or the item has
    // no width, or the bitmap cannot be loaded.
    BOOL SubclassItem(UINT nID, CWnd *pParent, int nMax, int nMin, int nLow, int nHigh, UINT nBitmapID = 0);
    void SetEditIds(UINT nLowID, UINT nHighID);
    // The values the user typed into the edits: moves the thumbs, and
    // corrects (with a warning) what lies outside the range or would put
    // the low value above the high one, writing the correction back.
    void SetValues(int *pLow, int *pHigh);

    int GetLowValue() const { return ValueAt(m_nLowPos); }
    int GetHighValue() const { return ValueAt(m_nHighPos); }
    int GetLowPos() const { return m_nLowPos; }
    int GetHighPos() const { return m_nHighPos; }
    int GetSpan() const { return m_nSpan; }
    const CRect &Track() const { return m_track; }
    BOOL IsDragging() const { return m_nDrag != 0; }

    // Raised before each text the control writes into a bound edit.
    int m_nChangeCount = 0;

    void OnPaintDC(CDC *pDC) override;
    WND_PEER *CreatePeer(CWnd *pParent) override;

protected:
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);

    int ValueAt(int position) const;
    int PositionOf(int value) const;
    CPoint ThumbCorner(int thumb) const;
    void DrawTrack(CDC *pDC, int nFrom, int nTo);
    bool MakeThumb(UINT nBitmapID);
    void UpdateEdits();
    void WriteEdit(UINT nID, int value, bool bFocus);
    void NotifyMoved();
    // Brings the typed value into [a, b] after warning; answers the value.
    int Correct(int value, int a, int b);

    UINT m_nID = 0;
    CRect m_track{0, 0, 0, 0};
    CRect m_lowThumb{0, 0, 0, 0};
    CRect m_highThumb{0, 0, 0, 0};
    CBitmap m_thumbBitmap;
    CImageList m_thumbImages;
    int16_t m_nDrag = 0;  // 0 none, 1 the low thumb, 2 the high thumb
    int m_nGrabOffset = 0;
    int m_nLowPos = 0;
    int m_nHighPos = 0;
    int m_nSpan = 0;
    int m_nMax = 0;
    int m_nMin = 0;
    UINT m_nLowEditID = 0;
    UINT m_nHighEditID = 0;

    DECLARE_MESSAGE_MAP()
};
