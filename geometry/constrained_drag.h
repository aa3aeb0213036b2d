// The stretch shared by the constrained polyline and curve: template
// points mapped from the template box onto the drag box between the anchor
// and the corner.  The reference point is the template's top-left, or its
// centre when sizing from the centre; a template without width or height
// is scaled as if it were one unit across.
#pragma once

#include <algorithm>

#include "foundation/float_bbox.h"
#include "geometry/float_point.h"
#include "geometry/float_point_array.h"

struct DRAG_FRAME {
    float cx = 0, cy = 0;  // template reference point
    float sx = 1, sy = 1;  // template extents
    float x0 = 0, y0 = 0;  // where the reference point lands
    float dx = 0, dy = 0;  // drag extents
};

inline DRAG_FRAME dragFrame(const FLOAT_BBOX &t, bool centred, const FLOAT_POINT &anchor, const FLOAT_POINT &corner)
{
    DRAG_FRAME f;
    f.cx = t.left;
    f.cy = t.top;
    f.sx = t.right - t.left;
    f.sy = t.bottom - t.top;
    if (centred) {
        f.cx = (t.left + t.right) / 2.0f;
        f.cy = (t.top + t.bottom) / 2.0f;
        f.sx = (t.right - t.left) / 2.0f;
        f.sy = (t.bottom - t.top) / 2.0f;
    }
    if (!(f.sx >= 1.0f)) f.sx = 1.0f;
    if (!(f.sy >= 1.0f)) f.sy = 1.0f;
    f.dx = corner.x - anchor.x;
    f.dy = corner.y - anchor.y;
    f.x0 = anchor.x;
    f.y0 = anchor.y;
    return f;
}

inline void stretchTemplate(const FLOAT_POINT_ARRAY &tmpl, FLOAT_POINT_ARRAY &knots, const DRAG_FRAME &f)
{
    const int32_t count = std::min(tmpl.viewMemberCount(), knots.viewMemberCount());
    for (int32_t i = 0; i < count; ++i) {
        const FLOAT_POINT t = tmpl.viewPoint(i);
        FLOAT_POINT p(f.x0 + (t.x - f.cx) * f.dx / f.sx, f.y0 + (t.y - f.cy) * f.dy / f.sy);
        p.tag = t.tag;
        knots.setPoint(i, p);
    }
}
