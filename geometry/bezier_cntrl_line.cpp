/*
 * Keeps the in-control, knot and out-control of a curve's handle line in one point array, which
 * the object owns. An edit tells the layer, changes the array, notes which point changed,
 * refreshes the vertices and box, and tells the layer again. The noted change stays until the next
 * edit, for the curve to query. Edits do nothing while the shape is on no layer. Marker loading
 * reads the same array, scaled to the knot window.
 */
#include "geometry/bezier_cntrl_line.h"

#include <cmath>

#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "geometry/float_point_array.h"
#include "geometry/point_array.h"
#include "geometry/shape_services.h"
#include "kernels/float_guard.h"

BEZIER_CNTRL_LINE::BEZIER_CNTRL_LINE(FLOAT_POINT in_control, FLOAT_POINT knot, FLOAT_POINT out_control)
    : CONSTRAINED_STR(CONSTRAINED_STR::newArgs())
{
    CALL_GUARD guard;
    // After a failure here or in the allocation below, points stays null, which is why the other
    // methods test it before use.
    if (errorPending()) return;
    points = checkedNew<FLOAT_POINT_ARRAY>("BEZIER_CNTRL_LINE::BEZIER_CNTRL_LINE(FLOAT_POINT, FLOAT_POINT, FLOAT_POINT)",
                                           3, FLOAT_POINT_ARRAY::newArgs());
    if (points == nullptr) return;
    points->setPoint(IN_CONTROL, FLOAT_POINT(in_control.x, in_control.y));
    points->setPoint(KNOT, FLOAT_POINT(knot.x, knot.y));
    points->setPoint(OUT_CONTROL, FLOAT_POINT(out_control.x, out_control.y));
    points->setUsedCount(3);
    setVertices(FALSE, points);
    setShowKnotsSetting(TRUE);
    bothSides = TRUE;
    // Says that no point has been edited yet.
    changedPoint = -1;
}

BEZIER_CNTRL_LINE::~BEZIER_CNTRL_LINE()
{
    delete points;
    points = nullptr;
}

void BEZIER_CNTRL_LINE::viewCntrlPoint(FLOAT_POINT &out, int32_t index) const
{
    // For a bad index or a missing array the caller's point keeps its old value.
    if (points == nullptr || index < 0 || index > 2) return;
    out = points->viewPoint(index);
}

void BEZIER_CNTRL_LINE::refresh()
{
    // The vertices are handed over first because the box must be computed from the new points.
    setVertices(FALSE, points);
    compBBox();
}

void BEZIER_CNTRL_LINE::moveCntrlPoint(const FLOAT_POINT &p, int32_t index)
{
    CALL_GUARD guard;
    if (rbandLayer == nullptr || points == nullptr || index < 0 || index > 2) return;
    updateOnLayer();
    if (index != KNOT) {
        points->setPoint(index, p);
        bothSides = FALSE;
        changedPoint = index;
    } else {
        const FLOAT_POINT old = points->viewPoint(KNOT);
        // The shift is taken before the knot is overwritten and then added to both handles, which
        // keeps their lengths and directions. Moving the knot from (10, 10) to (13, 8) takes a
        // handle at (20, 10) to (23, 8).
        const float dx = p.x - old.x, dy = p.y - old.y;
        points->setPoint(KNOT, p);
        for (int32_t end : {IN_CONTROL, OUT_CONTROL}) {
            FLOAT_POINT h = points->viewPoint(end);
            h.x += dx;
            h.y += dy;
            points->setPoint(end, h);
        }
        bothSides = TRUE;
        changedPoint = KNOT;
    }
    refresh();
    updateOnLayer();
}

void BEZIER_CNTRL_LINE::setCntrlPoint(const FLOAT_POINT &p, int32_t mode)
{
    CALL_GUARD guard;
    if (rbandLayer == nullptr || points == nullptr || mode < 0 || mode > 5) return;
    updateOnLayer();
    const FLOAT_POINT knot = points->viewPoint(KNOT);
    // The point opposite p at the same distance from the knot: knot (10, 10) and p (14, 7) give
    // (6, 13).
    const FLOAT_POINT mirrored(2 * knot.x - p.x, 2 * knot.y - p.y);
    // These two modes equal the array index of the handle they set, so the mode serves as the
    // index and the other handle stays.
    if (mode == 0 || mode == 2) {
        points->setPoint(mode, p);
        changedPoint = mode;
        bothSides = FALSE;
    } else if (mode == 5) {
        points->setPoint(OUT_CONTROL, p);
        points->setPoint(IN_CONTROL, mirrored);
        changedPoint = 1;
        bothSides = TRUE;
    } else {
        points->setPoint(IN_CONTROL, p);
        points->setPoint(OUT_CONTROL, mirrored);
        changedPoint = 3;
        bothSides = TRUE;
    }
    refresh();
    updateOnLayer();
}

void BEZIER_CNTRL_LINE::viewChange(int32_t &code, Boolean &both) const
{
    if (changedPoint == 0) {
        code = 1;
        return;
    }
    // Before the first edit this gives -1, with both set to TRUE.
    code = changedPoint;
    both = bothSides;
}

void BEZIER_CNTRL_LINE::loadKnotPoints(POINT_ARRAY *array, Boolean *is_complete_ptr)
{
    CALL_GUARD guard;
    array->empty();
    *is_complete_ptr = TRUE;
    const BBOX &w = windows[KNOT_WINDOW];
    // The array has been emptied by now, so hidden knots or an empty window yield a complete
    // result with no points.
    if (points == nullptr || !knotsShown || w.isEmpty()) return;
    const float f = knotScale;
    const FLOAT_POINT k = points->viewPoint(KNOT);
    const float kx = k.x * f, ky = k.y * f;
    for (int32_t end : {IN_CONTROL, OUT_CONTROL}) {
        const FLOAT_POINT h = points->viewPoint(end);
        const float hx = h.x * f, hy = h.y * f;
        // A handle end in the knot's own pixel is the knot's marker.
        if (std::floor(hx) == std::floor(kx) && std::floor(hy) == std::floor(ky)) continue;
        const int32_t x = truncToInt32(hx), y = truncToInt32(hy);
        // The window's edges count as inside. With scale 2 a handle at x = 10.4 falls on pixel 20
        // and is kept by a window whose right edge is 20.
        if (x < w.left || x > w.right || y < w.top || y > w.bottom) continue;
        Boolean ok = TRUE;
        array->append(LONG_POINT(x, y), ok);
    }
}
