// The screen as the program sees it.
#pragma once

#include "app/afx/afx_core.h"

class CWnd;

// What GetPixel answers for a point it cannot read.
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// The size a maximised window takes: the primary screen's area less its
// panels.
CSize AfxGetMaximizedSize();

// The program's own window shown at the screen point (the innermost one),
// null when none of its windows is there.  Only the program's own windows
// can be read: the display server keeps other programs' pixels to itself.
CWnd *AfxWindowFromPoint(CPoint screenPoint);
// The pixel the window shows at the point of its client area, as it would
// paint now; CLR_INVALID outside its client area or for no window.
COLORREF AfxGetWindowPixel(const CWnd *pWnd, CPoint clientPoint);
