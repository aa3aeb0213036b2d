/*
 * Builds frames and edges from one-pixel-thick filled rectangles that stay inside the given one,
 * whose right and bottom are exclusive. The two edge functions call the same two-tone helper
 * twice, for the outer ring and then one pixel further in; colours swapped inside give the bump,
 * the same order gives the sunken look.
 */
#include "app/controls/control_drawing.h"

#include "app/afx/afx_dc.h"

namespace control_drawing {

void frameRect(CDC *pDC, const CRect &rect, COLORREF color)
{
    if (rect.Width() <= 0 || rect.Height() <= 0)
        return;
    pDC->FillSolidRect({rect.left, rect.top, rect.right, rect.top + 1}, color);
    pDC->FillSolidRect({rect.left, rect.bottom - 1, rect.right, rect.bottom}, color);
    pDC->FillSolidRect({rect.left, rect.top, rect.left + 1, rect.bottom}, color);
    pDC->FillSolidRect({rect.right - 1, rect.top, rect.right, rect.bottom}, color);
}

namespace {

// Top and left in one colour, bottom and right in the other.
void frameTwoTone(CDC *pDC, const CRect &rect, COLORREF topLeft, COLORREF bottomRight)
{
    if (rect.Width() <= 0 || rect.Height() <= 0)
        return;
    pDC->FillSolidRect({rect.left, rect.top, rect.right, rect.top + 1}, topLeft);
    pDC->FillSolidRect({rect.left, rect.top, rect.left + 1, rect.bottom}, topLeft);
    // Painted last, so the shared top-right and bottom-left corner pixels take the bottomRight
    // colour.
    pDC->FillSolidRect({rect.left, rect.bottom - 1, rect.right, rect.bottom}, bottomRight);
    pDC->FillSolidRect({rect.right - 1, rect.top, rect.right, rect.bottom}, bottomRight);
}

} // namespace

void drawBumpEdge(CDC *pDC, const CRect &rect)
{
    frameTwoTone(pDC, rect, BUTTON_LIGHT, BUTTON_SHADOW);
    // A rectangle two pixels wide or high leaves this ring empty, and the helper skips it.
    frameTwoTone(pDC, {rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1}, BUTTON_SHADOW, BUTTON_LIGHT);
}

void drawSunkenEdge(CDC *pDC, const CRect &rect)
{
    frameTwoTone(pDC, rect, BUTTON_SHADOW, BUTTON_LIGHT);
    frameTwoTone(pDC, {rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1}, RGB(105, 105, 105),
                 RGB(227, 227, 227));
}

} // namespace control_drawing
