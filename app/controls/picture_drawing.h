// Shapes the picture controls draw pixel by pixel, so that what they show
// is the same on every machine: two-pixel raised and sunken edges,
// ellipses inside a rectangle, a filled triangle.
#pragma once

#include "app/afx/afx_core.h"

class CDC;

namespace picture_drawing {

constexpr COLORREF EDGE_DARK = RGB(105, 105, 105);
constexpr COLORREF EDGE_LIGHT = RGB(227, 227, 227);

// Two frames inside the rectangle: light above and left over dark for a
// raised edge, the other way round for a sunken one.
void drawRaisedEdge(CDC *pDC, const CRect &rect);
void drawSunkenEdge(CDC *pDC, const CRect &rect);
// The ellipse inside the rectangle (right and bottom excluded): its
// outline in `outline` and, unless `fill` is CLR_NONE, its inside.
void drawEllipse(CDC *pDC, const CRect &rect, COLORREF outline, COLORREF fill);
// Every pixel whose centre lies in the triangle, in the colour.
void fillTriangle(CDC *pDC, CPoint a, CPoint b, CPoint c, COLORREF color);

} // namespace picture_drawing
