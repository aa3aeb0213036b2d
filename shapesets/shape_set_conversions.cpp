// Outline sets turned back into shapes, and the inverse of a set in a box.
//
// A set of straight-sided loops becomes one closed CONTROLLED_STR whose
// per-loop point counts are the loops' element counts; any other set
// becomes one closed CONTROLLED_CUR in explicit Bezier mode, with one handle
// before and one after every knot (a line's handles on its own ends, so it
// stays straight).
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "foundation/bbox.h"
#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "geometry/controlled_cur.h"
#include "geometry/controlled_str.h"
#include "geometry/float_point_array.h"
#include "shapesets/loop_list.h"
#include "shapesets/shape_line.h"
#include "shapesets/shape_set_cal.h"

namespace {

// Flattens the loops of a set into point arrays and builds a single shape from them.
// makeIntoAShape refreshes the counts, then makes a polygon or passes on to makeCurveShape; both
// fill their arrays in loop order and hand the loop sizes over through setNumPtsOfLoops, so sizes
// and points must follow the same order. The inverse first changes the set's own loops against a
// box and then takes the same path. The caller owns the shape, and gets null for an empty set or
// after an error.
const char WHERE_SHAPE[] = "SHAPE_SET_CAL::makeIntoAShape (GEOM_COMP **shape_ptr)";
const char WHERE_COUNTS[] = "SHAPE_SET_CAL::setNumPtsOfLoops (ANALYTIC_SHAPE *analytic_shape_ptr)";
const char WHERE_INVERT[] =
    "SHAPE_SET_CAL::invertDuplicateIntoGeomCompByBBox **out_a_shape_ptr, const Bbox & picture_bbox)";
constexpr float SNAP = 0.001f;
constexpr float SHAPE_SET_CONVERSIONS_PIXEL_EXTENT = 0.9375f;

// Does not throw: a failed allocation is reported as a pending error and gives an empty pointer,
// which callers test before use.
template <class T>
std::unique_ptr<T[]> newArray(size_t n, const char *where)
{
    std::unique_ptr<T[]> a(new (std::nothrow) T[n]);
    if (!a)
        reportOutOfMemory(where);
    return a;
}

} // namespace

// A triangle followed by a square gives the sizes 3 and 4, which split the 7 flattened points.
// Failure shows only as a pending error, so callers check that afterwards.
void SHAPE_SET_CAL::setNumPtsOfLoops(ANALYTIC_SHAPE *analytic_shape_ptr)
{
    CALL_GUARD guard;
    const int32_t n = loopCount();
    if (n == 0)
        return;
    auto sizes = newArray<uint32_t>(size_t(n), WHERE_COUNTS);
    if (!sizes)
        return;
    int32_t i = 0;
    for (LOOP *loop : loop_list_ptr->members())
        sizes[i++] = uint32_t(loop->elementCount());
    analytic_shape_ptr->setNumPtsOfLoops(uint32_t(n), sizes.get());
}

// The array must hold total_elmt_count points, as nothing checks the bound here. The end of the
// last line is left out because the shape is closed.
void SHAPE_SET_CAL::_fillPolygonPoints(FLOAT_POINT *points)
{
    int64_t i = 0;
    for (LOOP *loop : loop_list_ptr->members())
        for (SHAPE_ELMT *e : loop->elmt_list_ptr->members())
            points[i++] = e->viewStartPoint();
}

void SHAPE_SET_CAL::_fillCurvePoints(FLOAT_POINT *knots, FLOAT_POINT *in_handles, FLOAT_POINT *out_handles)
{
    int64_t base = 0;
    for (LOOP *loop : loop_list_ptr->members()) {
        std::vector<SHAPE_ELMT *> e = loop->elmt_list_ptr->members();
        const int64_t m = int64_t(e.size());
        for (int64_t k = 0; k < m; ++k) {
            FLOAT_POINT cp[4];
            e[k]->viewControlPoints(cp);
            FLOAT_POINT knot = e[k]->isLine() ? e[k]->line()->start_term : cp[0];
            // Adding m keeps the index from going negative: in a loop of 3, k = 0 gives 2, the
            // last element.
            const SHAPE_ELMT *before = e[size_t((k + m - 1) % m)];
            if (before->isLine()) {
                const SHAPE_LINE &l = *before->line();
                // A nearly vertical line before the knot passes on its own end x, and a nearly
                // horizontal one its end y. After a line from (5,0) to (5.0004,8), a knot at
                // (5.02,8) moves to x = 5.0004, so the line does not tilt.
                if (std::fabs(l.end_term.x - l.start_term.x) < SNAP)
                    knot.x = l.end_term.x;
                if (std::fabs(l.end_term.y - l.start_term.y) < SNAP)
                    knot.y = l.end_term.y;
            }
            knots[base + k] = knot;
            // Wraps within the loop: with base 4 and 3 elements, k = 2 gives 4, so the last
            // element sets the handle before the loop's first knot.
            int64_t next = base + (k + 1) % m;
            if (e[k]->isLine()) {
                out_handles[base + k] = knot;
                in_handles[next] = e[k]->line()->end_term;
            } else {
                // The curve's last control point is not stored, since the next element supplies
                // that knot.
                out_handles[base + k] = cp[1];
                in_handles[next] = cp[2];
            }
        }
        base += m;
    }
}

void SHAPE_SET_CAL::makeIntoAShape(GEOM_COMP **shape_ptr)
{
    CALL_GUARD guard;
    *shape_ptr = nullptr;
    // The element count and the loop type are read just below, and makeCurveShape relies on the
    // same count for its array sizes.
    _updateCounts();
    const int32_t n = total_elmt_count;
    if (n <= 0)
        return;
    if (shape_type != LOOP_STRAIGHT) {
        makeCurveShape(shape_ptr);
        return;
    }
    auto points = newArray<FLOAT_POINT>(size_t(n), WHERE_SHAPE);
    if (!points)
        return;
    _fillPolygonPoints(points.get());
    CONTROLLED_STR *shape = checkedNew<CONTROLLED_STR>(WHERE_SHAPE, TRUE, points.get(), n, CONTROLLED_STR::newArgs());
    if (shape == nullptr)
        return;
    setNumPtsOfLoops(shape);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete shape;
        return;
    }
    shape->resetTransform();
    *shape_ptr = shape;
}

// Expects fresh counts and a *shape_ptr already set to null, as makeIntoAShape leaves them; it
// writes the pointer only once the curve is complete.
void SHAPE_SET_CAL::makeCurveShape(GEOM_COMP **shape_ptr)
{
    CALL_GUARD guard;
    const int32_t n = total_elmt_count;
    auto knots = newArray<FLOAT_POINT>(size_t(n), WHERE_SHAPE);
    auto in = knots ? newArray<FLOAT_POINT>(size_t(n), WHERE_SHAPE) : nullptr;
    auto out = in ? newArray<FLOAT_POINT>(size_t(n), WHERE_SHAPE) : nullptr;
    if (!out)
        return;
    _fillCurvePoints(knots.get(), in.get(), out.get());
    CONTROLLED_CUR *curve = checkedNew<CONTROLLED_CUR>(WHERE_SHAPE, TRUE);
    if (curve == nullptr)
        return;
    // The box is computed once, of the finished curve.  The knots go in as
    // plain points: a page of glyphs would otherwise make and drop a stored
    // array per glyph only to carry them.
    curve->setVerticesBoxLater(TRUE, knots.get(), n);
    if (!errorPending())
        setNumPtsOfLoops(curve);
    if (!errorPending())
        curve->changeToBezierCurve(in.get(), out.get());
    // Catches a curve left without handles although no error was raised, so that it is not handed
    // out.
    if (!errorPending() && (curve->inControls() == nullptr || curve->outControls() == nullptr))
        reportInvalidInvocation(WHERE_SHAPE);
    if (!errorPending())
        curve->compBBox();
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete curve;
        return;
    }
    curve->setChanged(FALSE);
    curve->resetTransform();
    *shape_ptr = curve;
}

// Works on this set itself, not on a copy: its loops stay reversed, with the box added or removed,
// after the call.
void SHAPE_SET_CAL::invertDuplicateIntoGeomCompByBBox(GEOM_COMP **out_a_shape_ptr, BBOX &picture_bbox)
{
    CALL_GUARD guard;
    *out_a_shape_ptr = nullptr;
    // A set without loops gets an empty list, so its inverse is the box alone.
    if (loop_list_ptr == nullptr && (loop_list_ptr = checkedNew<LOOP_LIST>(WHERE_INVERT)) == nullptr)
        return;
    // Right and bottom are widened to reach into the last pixel: a right of 99 becomes 99.9375.
    // The loop's box has to equal this exactly to count as the frame.
    const FLOAT_BBOX box_of_w(float(picture_bbox.top), float(picture_bbox.left),
                              float(picture_bbox.right) + SHAPE_SET_CONVERSIONS_PIXEL_EXTENT, float(picture_bbox.bottom) + SHAPE_SET_CONVERSIONS_PIXEL_EXTENT);
    bool removed = false;
    for (LOOP *loop : loop_list_ptr->members()) {
        if (loop->viewLoopType() == LOOP_STRAIGHT && loop->elementCount() == 4 && loop->viewBBox() == box_of_w) {
            loop_list_ptr->deleteLoop(loop);
            removed = true;
            break;
        }
    }
    // Reversed before the box is added, so that the box keeps the direction makeAreasPositive
    // gives it and the old loops run against it.
    _reverseAllLoops();
    if (!removed && !errorPending()) {
        SHAPE_SET_CAL box_set(picture_bbox);
        if (!errorPending() && box_set.loop_list_ptr) {
            box_set.loop_list_ptr->makeAreasPositive();
            loop_list_ptr->_addAtEnd(*box_set.loop_list_ptr->first());
        }
    }
    if (errorPending())
        return;
    // The stored box no longer fits the changed loops, so it is emptied before the shape is made.
    bbox = FLOAT_BBOX();
    attachLoops();
    makeIntoAShape(out_a_shape_ptr);
}
