// The two drawing surfaces of the wave effects' dialogs.  Both only paint;
// the dialog owns the values, moves them with the mouse and hit-tests the
// knots and markers with the boxes each control reports while it paints.
//
// CWaveShapeControl: the 164 x 164 closed wave shape with its knots, on
// three guide circles; the shape is the sampled closed curve through the
// points, or the polygon through them.
// CWaveCurveGraph: on a 228 x 228 grid, the horizontal profile drawn left
// to right and the vertical one top to bottom (each a tone curve through
// its points), seven markers each, and a red guide line across and down.
#pragma once

#include "app/afx/afx_ctrl.h"
#include "app/afx/afx_dc.h"
#include "effects/ty_utilities.h"

#include <memory>

// What the shape's dialog hears while the shape paints: each knot's box.
class WAVE_SHAPE_OWNER {
public:
    virtual ~WAVE_SHAPE_OWNER() = default;
    virtual void SetKnotBox(int nIndex, const CRect &box) = 0;
};

class CWaveShapeControl : public CStatic {
    DECLARE_DYNAMIC(CWaveShapeControl)
public:
    static constexpr int SIDE = 164;
    static constexpr UINT ID = 2371;

    CWaveShapeControl();
    ~CWaveShapeControl() override;

    // A child of the parent with id 2371 over the rectangle.
    BOOL Create(WAVE_SHAPE_OWNER *pOwner, const CRect &rect, CWnd *pParent);
    // Up to 16 points (fractions of the square); no repaint.
    void SetShape(int bCurve, int nCount, const float *x, const float *y);

    void OnPaintDC(CDC *pDC) override;
    WND_PEER *CreatePeer(CWnd *pParent) override;
    // The square as last painted.
    const CDIBSection *GetImage() const { return m_hDIB.get(); }

protected:
    void PaintShape(CDC *pDC);

    WAVE_SHAPE_OWNER *m_pOwner = nullptr;
    CRect m_rcCopy;
    std::unique_ptr<CDIBSection> m_hDIB;
    int32_t m_bCurve = 0;
    int32_t m_nCount = 0;
    float m_x[16] = {};
    float m_y[16] = {};
    ClosedShapeTable m_samples;
};

// What the graph's dialog hears while the graph paints: each marker's
// box, horizontal 1 for the horizontal profile and 0 for the vertical.
class WAVE_CURVE_OWNER {
public:
    virtual ~WAVE_CURVE_OWNER() = default;
    virtual void SetMarkerRect(int horizontal, int nIndex, int left, int right, int top, int bottom) = 0;
};

class CWaveCurveGraph : public CStatic {
    DECLARE_DYNAMIC(CWaveCurveGraph)
public:
    static constexpr int SIDE = 228;
    static constexpr UINT ID = 2371;
    static constexpr int MARKERS = 7;

    CWaveCurveGraph();
    ~CWaveCurveGraph() override;

    BOOL Create(const CRect &rect, WAVE_CURVE_OWNER *pOwner, CWnd *pParent);
    void SetCurves(const ToneCastChannelSpec &horizontal, const ToneCastChannelSpec &vertical, int nGuideY,
                   int nGuideX, int nFirstHighlighted, int nEndHighlighted);
    static int ClampCoord(float value);

    void OnPaintDC(CDC *pDC) override;
    WND_PEER *CreatePeer(CWnd *pParent) override;
    const CDIBSection *GetImage() const { return m_hDIB.get(); }

protected:
    void PaintGraph(CDC *pDC);

    WAVE_CURVE_OWNER *m_pOwner = nullptr;
    int32_t m_nGridStep = 38;
    int32_t m_nGuideY = 0;
    int32_t m_nGuideX = 0;
    int32_t m_nFirstHighlighted = 0;
    int32_t m_nEndHighlighted = 0;
    CRect m_rcPaint;
    std::unique_ptr<CDIBSection> m_hDIB;
    ToneCastChannelSpec m_horizontal;
    ToneCastChannelSpec m_vertical;
    ToneCastCurve m_renderedHorizontal;
    ToneCastCurve m_renderedVertical;
};
