// What the colour controls share: the three-dimensional edges they draw
// around their colours, and taking the place of a static item of their
// dialog with a window of their own that paints itself.
#pragma once

#include "app/afx/afx_core.h"

#include <memory>

class CDC;
class COLOR;
class CWnd;
class RGB_COLOR;

namespace color_drawing {

// A sunken edge two pixels wide inside the rectangle: dark above and to
// the left, light below and to the right.
void drawSunkenEdge(CDC *pDC, const CRect &rect);
// An etched groove two pixels wide inside the rectangle.
void drawEtchedEdge(CDC *pDC, const CRect &rect);

// The item's window rectangle in its parent's client coordinates and its
// style; false when the parent has no such item.
bool itemPlacement(CWnd *pParent, UINT nID, CRect *window, DWORD *style);
// The item goes; `pWnd` (whose peer paints through OnPaintDC) takes its
// place, its id and its style.  False when the item is missing or the
// window cannot be made.
bool replaceItem(CWnd *pWnd, CWnd *pParent, UINT nID);

// A new RGB colour of no file, black; the library's memory error stays
// pending and null comes back when it cannot be made.
std::unique_ptr<RGB_COLOR> newRgbColor();
// The colour's red, green and blue times 255, truncated.
COLORREF colorRefOf(COLOR *pColor);
// Red, green and blue bytes as fractions of 255 into the colour.
void setColorRef(COLOR *pColor, COLORREF color);
// Reports a pending library error with a message box ("where" and the
// message; nothing for the silent code) and clears it.  TRUE when there
// was one.
bool reportPendingError();

} // namespace color_drawing
