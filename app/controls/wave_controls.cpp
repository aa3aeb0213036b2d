// The wave dialogs' drawing surfaces: each paints into a square image of
// its own through a device context and copies it to the window, reporting
// the knot or marker boxes to its dialog on the way.
#include "app/controls/wave_controls.h"

#include "app/afx/afx_mouse.h"
#include "app/controls/control_drawing.h"
#include "app/controls/picture_drawing.h"
#include "foundation/error_slots.h"

#include <algorithm>
#include <cmath>

using control_drawing::BUTTON_FACE;
using picture_drawing::drawEllipse;

namespace {

// A fraction of the square as a pixel, held within a square's width of
// the square: a wild point (NaN, an infinity, a huge fraction) gives
// neither an undefined conversion nor a line of a billion pixels.
int pixelOf(float fraction, int side)
{
    // With a side of 100, 0.5 gives 50, 9.0 is held at 200 and -3.0 at -100. Points somewhat
    // outside keep their place, so lines leave the square at the right angle.
    const float value = fraction * float(side);
    // NaN passes through std::clamp unchanged, so it needs its own test; infinities are caught by
    // the clamp.
    if (std::isnan(value))
        return 0;
    return int(std::clamp(value, -float(side), 2.0f * float(side)));
}

} // namespace

// ---- CWaveShapeControl

IMPLEMENT_DYNAMIC(CWaveShapeControl, CStatic)

CWaveShapeControl::CWaveShapeControl() = default;
CWaveShapeControl::~CWaveShapeControl() = default;

WND_PEER *CWaveShapeControl::CreatePeer(CWnd *pParent) { return AfxCreateMousePeer(this, pParent); }

BOOL CWaveShapeControl::Create(WAVE_SHAPE_OWNER *pOwner, const CRect &rect, CWnd *pParent)
{
    // The pointer is kept, not owned, and used at each paint, so the owner has to outlive the
    // control's painting.
    m_pOwner = pOwner;
    m_rcCopy = {0, 0, rect.Width(), rect.Height()};
    if (!CWnd::Create(nullptr, "", WS_CHILD | WS_VISIBLE, rect, pParent, ID))
        return FALSE;
    // The image is made only after the window exists; a paint that arrives during creation finds
    // it null and draws nothing.
    m_hDIB = std::make_unique<CDIBSection>(SIDE, SIDE);
    return TRUE;
}

// Coordinates are fractions of the square. Both arrays must hold as many values as the count, up
// to 16, and are copied, so the caller may discard them. Nothing here asks for a repaint.
void CWaveShapeControl::SetShape(int bCurve, int nCount, const float *x, const float *y)
{
    m_bCurve = bCurve;
    // At most the 16 points there is room for.
    m_nCount = std::clamp(nCount, 0, 16);
    for (int i = 0; i < m_nCount; ++i) {
        m_x[i] = x[i];
        m_y[i] = y[i];
    }
}

void CWaveShapeControl::PaintShape(CDC *pDC)
{
    pDC->FillSolidRect({0, 0, SIDE, SIDE}, BUTTON_FACE);
    picture_drawing::drawSunkenEdge(pDC, {0, 0, SIDE, SIDE});
    const COLORREF grey = RGB(128, 128, 128);
    drawEllipse(pDC, {0, 0, SIDE, SIDE}, grey, CLR_NONE);
    drawEllipse(pDC, {41, 41, 123, 123}, grey, CLR_NONE);
    drawEllipse(pDC, {77, 77, 87, 87}, grey, CLR_NONE);
    CPen black(PS_SOLID, 1, RGB(0, 0, 0));
    CPen *before = pDC->SelectObject(&black);
    if (m_bCurve) {
        ToneCastChannelSpec points;
        // The arrays are copied in full; numPts tells the utility how many entries count.
        points.numPts = uint32_t(m_nCount);
        std::copy(m_x, m_x + 16, points.x);
        std::copy(m_y, m_y + 16, points.y);
        // Cleared first, so that the samples of an earlier shape are not drawn again when the new
        // one is refused.
        m_samples = ClosedShapeTable{};
        TY_UTILITIES().createACloseShape(points, m_samples);
        // A shape the utility refuses draws no curve.
        if (errorPending())
            clearError();
        // Bounds the loop to 360 samples, whatever count the utility reports.
        const int n = std::clamp(m_samples.count, 0, 360);
        for (int i = 0; i < n; ++i) {
            const int px = pixelOf(m_samples.x[i], SIDE), py = pixelOf(m_samples.y[i], SIDE);
            if (i == 0)
                pDC->MoveTo(px, py);
            else
                pDC->LineTo(px, py);
        }
    } else if (m_nCount > 0) {
        pDC->MoveTo(pixelOf(m_x[0], SIDE), pixelOf(m_y[0], SIDE));
        // The remainder closes the outline: with three points the lines go to 1, 2 and then back
        // to 0.
        for (int i = 1; i <= m_nCount; ++i)
            pDC->LineTo(pixelOf(m_x[i % m_nCount], SIDE), pixelOf(m_y[i % m_nCount], SIDE));
    }
    // The pen is a local object, so it must leave the device context before it is destroyed at the
    // end of the method.
    pDC->SelectObject(before);
    // Knots come after the curve so that they cover it. The owner gets each box in pixels of the
    // square, 47 to 53 for a knot at 50, and its boxes therefore match the last painted state, not
    // a shape set since.
    for (int i = 0; i < m_nCount; ++i) {
        const int X = pixelOf(m_x[i], SIDE), Y = pixelOf(m_y[i], SIDE);
        const CRect box{X - 3, Y - 3, X + 3, Y + 3};
        if (m_pOwner != nullptr)
            m_pOwner->SetKnotBox(i, box);
        drawEllipse(pDC, box, RGB(0, 0, 0), CLR_NONE);
        drawEllipse(pDC, {X - 2, Y - 2, X + 2, Y + 2}, RGB(255, 255, 255), RGB(255, 255, 255));
    }
}

void CWaveShapeControl::OnPaintDC(CDC *pDC)
{
    if (m_hDIB == nullptr)
        return;
    {
        // The inner scope ends this device context before a second one is opened on the same image
        // as the source of the copy.
        CDC square(*m_hDIB);
        PaintShape(&square);
    }
    CDC source(*m_hDIB);
    pDC->BitBlt(m_rcCopy.left, m_rcCopy.top, SIDE, SIDE, &source, 0, 0, SRCCOPY);
}

// ---- CWaveCurveGraph

IMPLEMENT_DYNAMIC(CWaveCurveGraph, CStatic)

CWaveCurveGraph::CWaveCurveGraph() = default;
CWaveCurveGraph::~CWaveCurveGraph() = default;

WND_PEER *CWaveCurveGraph::CreatePeer(CWnd *pParent) { return AfxCreateMousePeer(this, pParent); }

int CWaveCurveGraph::ClampCoord(float value)
{
    // Written as a negation because each comparison with NaN is false. Unlike pixelOf, this pins
    // outside points to the edge of the square; inside, the fraction is dropped, so 12.9 gives 12.
    if (!(value > 0.0f))
        return 0;  // negative, zero or NaN
    if (value > float(SIDE))
        return SIDE;
    return int(value);
}

BOOL CWaveCurveGraph::Create(const CRect &rect, WAVE_CURVE_OWNER *pOwner, CWnd *pParent)
{
    m_pOwner = pOwner;
    m_rcPaint = {0, 0, rect.Width(), rect.Height()};
    if (!CWnd::Create(nullptr, "", WS_CHILD | WS_VISIBLE, rect, pParent, ID))
        return FALSE;
    m_hDIB = std::make_unique<CDIBSection>(SIDE, SIDE);
    return TRUE;
}

void CWaveCurveGraph::SetCurves(const ToneCastChannelSpec &horizontal, const ToneCastChannelSpec &vertical,
                                int nGuideY, int nGuideX, int nFirstHighlighted, int nEndHighlighted)
{
    // Both curves are copied. The guides are pixel positions, not fractions, and are drawn without
    // clamping. The highlighted range excludes its end: 2 and 4 mark 2 and 3, while equal values
    // mark none.
    m_horizontal = horizontal;
    m_vertical = vertical;
    m_nGuideY = nGuideY;
    m_nGuideX = nGuideX;
    m_nFirstHighlighted = nFirstHighlighted;
    m_nEndHighlighted = nEndHighlighted;
}

void CWaveCurveGraph::PaintGraph(CDC *pDC)
{
    pDC->FillSolidRect({0, 0, SIDE, SIDE}, BUTTON_FACE);
    picture_drawing::drawSunkenEdge(pDC, {0, 0, SIDE, SIDE});
    CPen grid(PS_SOLID, 1, RGB(128, 128, 128)), guide(PS_SOLID, 1, RGB(255, 0, 0)), curve(PS_SOLID, 1, RGB(0, 0, 0));
    CPen *before = pDC->SelectObject(&grid);
    // Whole-number division: a grid step of 25 gives 12, with lines at 12, 24 and so on up to 144
    // in both directions.
    const int step = m_nGridStep / 2;
    for (int i = 1; i <= 12; ++i) {
        pDC->MoveTo(step * i, 0);
        pDC->LineTo(step * i, SIDE);
        pDC->MoveTo(0, step * i);
        pDC->LineTo(SIDE, step * i);
    }
    // Drawing order decides what stays visible: the guides cover the grid, and the curves and
    // markers cover the guides.
    pDC->SelectObject(&guide);
    pDC->MoveTo(0, m_nGuideY);
    pDC->LineTo(SIDE, m_nGuideY);
    pDC->MoveTo(m_nGuideX, 0);
    pDC->LineTo(m_nGuideX, SIDE);

    pDC->SelectObject(&curve);
    const float side = float(SIDE);
    TY_UTILITIES utilities;
    // A block the utility refuses draws what the rendered arrays hold.
    utilities.handleToneCurve(m_horizontal, m_renderedHorizontal);
    // The error is cleared here so that a refused curve does not leave it pending for the next
    // call that tests for one.
    if (errorPending())
        clearError();
    const ToneCastCurve &h = m_renderedHorizontal;
    const int hCount = std::clamp(h.count, 0, 256);
    // From the second point on, y gets an extra half pixel, which turns the truncation in
    // ClampCoord into rounding: 40.6 becomes 41.
    if (hCount > 0) {
        pDC->MoveTo(ClampCoord(h.x[0] * side), ClampCoord(h.y[0] * side));
        for (int i = 1; i < hCount; ++i)
            pDC->LineTo(ClampCoord(h.x[i] * side), ClampCoord(h.y[i] * side + 0.5f));
    }
    const auto highlighted = [this](int i) { return m_nFirstHighlighted <= i && i < m_nEndHighlighted; };
    // Markers sit at the control points of the curve, not at rendered samples. Each box is
    // reported, highlighted or not, with 1 as the first argument for the horizontal curve and 0
    // for the vertical one.
    for (int i = 0; i < MARKERS; ++i) {
        const int d = ClampCoord(m_horizontal.x[i] * side), e = ClampCoord(m_horizontal.y[i] * side);
        if (m_pOwner != nullptr)
            m_pOwner->SetMarkerRect(1, i, d - 3, d + 3, e - 3, e + 3);
        if (highlighted(i)) {
            drawEllipse(pDC, {d - 3, e - 3, d + 3, e + 3}, RGB(0, 0, 0), CLR_NONE);
            drawEllipse(pDC, {d - 2, e - 2, d + 2, e + 2}, RGB(255, 255, 255), RGB(255, 255, 255));
        }
    }
    utilities.handleToneCurve(m_vertical, m_renderedVertical);
    if (errorPending())
        clearError();
    // The vertical profile runs top to bottom, transposed, to its last
    // point as the horizontal one does.
    const ToneCastCurve &v = m_renderedVertical;
    const int vCount = std::clamp(v.count, 0, 256);
    if (vCount > 0) {
        // The coordinates change places: a point with x 0.2 and y 0.8 lies 0.8 across and 0.2
        // down. The half pixel therefore moves to the horizontal coordinate.
        pDC->MoveTo(ClampCoord(v.y[0] * side), ClampCoord(v.x[0] * side));
        for (int i = 1; i < vCount; ++i)
            pDC->LineTo(ClampCoord(v.y[i] * side + 0.5f), ClampCoord(v.x[i] * side));
    }
    for (int i = 0; i < MARKERS; ++i) {
        // The same exchange as for the curve, so that the boxes given to the owner lie on the
        // drawn line.
        const int d = ClampCoord(m_vertical.y[i] * side), e = ClampCoord(m_vertical.x[i] * side);
        if (highlighted(i))
            drawEllipse(pDC, {d - 3, e - 3, d + 3, e + 3}, RGB(0, 0, 0), RGB(0, 0, 255));
        if (m_pOwner != nullptr)
            m_pOwner->SetMarkerRect(0, i, d - 3, d + 3, e - 3, e + 3);
    }
    // Takes the last local pen out of the context before the three pens are destroyed.
    pDC->SelectObject(before);
}

void CWaveCurveGraph::OnPaintDC(CDC *pDC)
{
    if (m_hDIB == nullptr)
        return;
    {
        CDC square(*m_hDIB);
        // The graph is drawn anew at each paint, which also renews the marker boxes held by the
        // owner.
        PaintGraph(&square);
    }
    CDC source(*m_hDIB);
    pDC->BitBlt(m_rcPaint.left, m_rcPaint.top, SIDE, SIDE, &source, 0, 0, SRCCOPY);
}
