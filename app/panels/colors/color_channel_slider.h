// CColorChannelSlider: a horizontal slider of the Colors panel whose
// track is a colour ramp (the panel's edited colour with one channel
// running from its lowest to its highest value), so that each place of
// the thumb shows the colour it would give.  It takes the place of a
// static item, hangs its thumb under the ramp, writes its value into its
// buddy edit while dragged and calls the panel directly at a press and at
// every move of a drag; it sends no window messages.
#pragma once

#include "app/afx/afx_dc.h"
#include "app/afx/afx_wnd.h"

#include <memory>

class CColorPaletteDialog;

class CColorChannelSlider : public CWnd {
    DECLARE_DYNAMIC(CColorChannelSlider)
public:
    static constexpr int THUMB_WIDTH = 14;
    static constexpr int THUMB_HEIGHT = 7;

    CColorChannelSlider();
    ~CColorChannelSlider() override;

    // Takes the place of the owner's item (FALSE when it is missing or the
    // window cannot be made).  No thumb bitmap is loaded (0 draws the
    // triangle); a named one cannot be loaded here, so FALSE.
    BOOL CreateFromItem(int nChannel, UINT nItemID, CColorPaletteDialog *pOwner, int nMax, int nMin, int nValue,
                        UINT nBitmapID = 0);
    void SetBuddyEdit(UINT nEditID) { m_nBuddyID = nEditID; }
    void SetRange(int nMin, int nMax);
    void SetPos(int nValue);
    int GetPos() const;
    int GetPixelPos() const { return m_nPosition; }
    BOOL IsDragging() const { return m_bDragging != 0; }
    const CRect &TrackRect() const { return m_track; }
    // The ramp as built at the last paint, one pixel a column.
    const CDIBSection *Ramp() const { return m_pRamp.get(); }
    // Rebuilds the ramp from the owner's model and edited colour.
    void BuildRamp();

    void OnPaintDC(CDC *pDC) override;
    WND_PEER *CreatePeer(CWnd *pParent) override;

protected:
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    int ValueAt(int position) const;
    int PositionOf(int value) const;
    int Length() const { return m_track.Width(); }
    void WriteBuddy();
    void DrawThumb(CDC *pDC);

    CColorPaletteDialog *m_pOwner = nullptr;
    int m_nChannel = 1;
    CRect m_track;
    int m_nThumbTop = 0;
    std::unique_ptr<CDIBSection> m_pRamp;
    int32_t m_bDragging = 0;
    int m_nOffset = 0;
    int m_nPosition = 0;
    int m_nMax = 255;
    int m_nMin = 0;
    UINT m_nBuddyID = 0;

    DECLARE_MESSAGE_MAP()
};
