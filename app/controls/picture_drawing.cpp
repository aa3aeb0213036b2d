/*
 * Builds edges, ellipses and triangles from solid one-pixel strips and single pixels, without pens
 * or brushes. The edge functions lay two frames inside one another through frameTwoColours. The
 * ellipse and the triangle scan a bounding rectangle and test each pixel's position. Nothing is
 * kept between calls.
 */
#include "app/controls/picture_drawing.h"

#include "app/afx/afx_dc.h"
#include "app/afx/afx_image.h"
#include "app/controls/control_drawing.h"

#include <algorithm>
#include <cmath>

namespace picture_drawing {

using control_drawing::BUTTON_LIGHT;
using control_drawing::BUTTON_SHADOW;

namespace {

void frameTwoColours(CDC *pDC, const CRect &rect, COLORREF topLeft, COLORREF bottomRight)
{
    if (rect.Width() <= 0 || rect.Height() <= 0)
        return;
    // The bottom and right strips run the full length and the other two stop one pixel short, so
    // the top-right and bottom-left corners take the bottomRight colour.
    pDC->FillSolidRect({rect.left, rect.bottom - 1, rect.right, rect.bottom}, bottomRight);
    pDC->FillSolidRect({rect.right - 1, rect.top, rect.right, rect.bottom}, bottomRight);
    pDC->FillSolidRect({rect.left, rect.top, rect.right - 1, rect.top + 1}, topLeft);
    pDC->FillSolidRect({rect.left, rect.top, rect.left + 1, rect.bottom - 1}, topLeft);
}

CRect insideEdge(const CRect &r) { return {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}; }

// Whether the pixel (x, y) lies in the ellipse of the rectangle.
bool inEllipse(const CRect &r, int x, int y)
{
    // The last column is right - 1, hence the centre. For columns 0 to 4 the centre is 2 and the
    // radius 2.5, which puts column 0 at -0.8, inside. The radius floor of 0.5 prevents a division
    // by zero.
    const double cx = (r.left + r.right - 1) / 2.0, cy = (r.top + r.bottom - 1) / 2.0;
    const double rx = std::max((r.right - r.left) / 2.0, 0.5), ry = std::max((r.bottom - r.top) / 2.0, 0.5);
    const double dx = (x - cx) / rx, dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1.0;
}

} // namespace

void drawRaisedEdge(CDC *pDC, const CRect &rect)
{
    frameTwoColours(pDC, rect, EDGE_LIGHT, EDGE_DARK);
    frameTwoColours(pDC, insideEdge(rect), BUTTON_LIGHT, BUTTON_SHADOW);
}

void drawSunkenEdge(CDC *pDC, const CRect &rect)
{
    // Beyond swapping light and dark, the button colours move to the outer frame here and the edge
    // colours to the inner one.
    frameTwoColours(pDC, rect, BUTTON_SHADOW, BUTTON_LIGHT);
    frameTwoColours(pDC, insideEdge(rect), EDGE_DARK, EDGE_LIGHT);
}

void drawEllipse(CDC *pDC, const CRect &rect, COLORREF outline, COLORREF fill)
{
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x) {
            if (!inEllipse(rect, x, y))
                continue;
            // A pixel of the ellipse belongs to the outline when one of its four direct neighbours
            // falls outside.
            const bool edge = !inEllipse(rect, x - 1, y) || !inEllipse(rect, x + 1, y) ||
                              !inEllipse(rect, x, y - 1) || !inEllipse(rect, x, y + 1) || x == rect.left ||
                              x == rect.right - 1 || y == rect.top || y == rect.bottom - 1;
            if (edge)
                pDC->SetPixel(x, y, outline);
            else if (fill != CLR_NONE)
                pDC->SetPixel(x, y, fill);
        }
}

void fillTriangle(CDC *pDC, CPoint a, CPoint b, CPoint c, COLORREF color)
{
    auto side = [](CPoint p, CPoint q, double x, double y) {
        return (q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x);
    };
    const int left = std::min({a.x, b.x, c.x}), right = std::max({a.x, b.x, c.x});
    const int top = std::min({a.y, b.y, c.y}), bottom = std::max({a.y, b.y, c.y});
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            const double s1 = side(a, b, x, y), s2 = side(b, c, x, y), s3 = side(c, a, x, y);
            // The three values share a sign inside the triangle, whichever way round the corners
            // are given. With (0,0), (4,0), (0,4), pixel (1,1) yields 4, 8 and 4 and is drawn,
            // while (3,3) yields 12, -8 and 12 and is not. Zero counts for both signs, so the
            // sides themselves are drawn.
            if ((s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0))
                pDC->SetPixel(x, y, color);
        }
}

} // namespace picture_drawing
