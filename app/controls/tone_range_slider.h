// The tone range of a dodge or burn stroke: CToneRangeSlider, a two-thumb
// slider over 0..255, and CToneRangeBar, the bar under it that shows the
// chosen range as three zones: dark grey (shadows) up to the low thumb,
// grey (midtones) up to the high thumb, light grey (highlights) beyond.
// The bar takes the thumbs' pixel positions as they are, whenever the
// thumbs are set or dragged, so it lines up with a slider whose track is
// as wide as the bar.
#pragma once

#include "app/afx/afx_ctrl.h"
#include "app/controls/slider_bar.h"

class CToneRangeBar : public CStatic {
    DECLARE_DYNAMIC(CToneRangeBar)
public:
    static constexpr COLORREF SHADOWS = RGB(64, 64, 64);
    static constexpr COLORREF MIDTONES = RGB(128, 128, 128);
    static constexpr COLORREF HIGHLIGHTS = RGB(192, 192, 192);

    // Takes the place of the parent's item; the zones start at the pixels
    // of 80 and 180.  FALSE when there is no such item.
    BOOL Attach(CWnd *pParent, UINT nID);
    // value x width / 255, truncated.
    int ScaleValue(int value) const;
    void SetPositions(int nLow, int nHigh);
    int GetLowPos() const { return m_nLowPos; }
    int GetHighPos() const { return m_nHighPos; }

    void OnPaintDC(CDC *pDC) override;
    WND_PEER *CreatePeer(CWnd *pParent) override;

private:
    int m_nLowPos = 0;
    int m_nHighPos = 0;
    int m_nWidth = 0;
};

class CToneRangeSlider : public CRangeSliderBar {
    DECLARE_DYNAMIC(CToneRangeSlider)
public:
    // The bar in place of nBarID, the slider in place of nSliderID over
    // 0..255 with the thumbs at 80 and 180, the two edits as its buddies.
    BOOL Attach(CWnd *pParent, UINT nSliderID, UINT nBarID, UINT nLowEdit, UINT nHighEdit);
    // The base's clamping and thumbs, the buddies written from the thumbs,
    // then the bar.
    void SetPositions(int *pLow, int *pHigh) override;
    CToneRangeBar &Bar() { return m_bar; }

protected:
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void TellBar();

    CToneRangeBar m_bar;

    DECLARE_MESSAGE_MAP()
};
