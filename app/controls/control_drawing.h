// The colours and edges the program's controls draw with.
#pragma once

#include "app/afx/afx_core.h"

class CDC;

namespace control_drawing {

// The system's colours as the controls use them.
constexpr COLORREF BUTTON_FACE = RGB(240, 240, 240);
constexpr COLORREF BUTTON_LIGHT = RGB(255, 255, 255);
constexpr COLORREF BUTTON_SHADOW = RGB(160, 160, 160);
constexpr COLORREF WINDOW = RGB(255, 255, 255);
constexpr COLORREF WINDOW_TEXT = RGB(0, 0, 0);
constexpr COLORREF HIGHLIGHT = RGB(0, 120, 215);
constexpr COLORREF HIGHLIGHT_TEXT = RGB(255, 255, 255);
constexpr COLORREF GRAY_TEXT = RGB(128, 128, 128);
constexpr COLORREF MENU = RGB(240, 240, 240);
constexpr COLORREF MENU_TEXT = RGB(0, 0, 0);

// A one-pixel frame inside the rectangle.
void frameRect(CDC *pDC, const CRect &rect, COLORREF color);
// A bump edge: a raised outer and a sunken inner frame.
void drawBumpEdge(CDC *pDC, const CRect &rect);
// A sunken edge: shadow over dark shadow at the top and left, light over
// the 3-D light at the bottom and right.
void drawSunkenEdge(CDC *pDC, const CRect &rect);

} // namespace control_drawing
