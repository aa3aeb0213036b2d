/*
 * Builds closed four-knot boxes and open two-knot lines by laying out their knots and handing them
 * to setKnotsTo, with TRUE for the boxes and FALSE for the lines. The corners, ends and angle are
 * not kept apart from the knots: the viewing and fitting methods work them out from the current
 * knots each time.
 */
#include "geometry/rectangle.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "geometry/float_point_array.h"
#include "geometry/shape_duplicate.h"
#include "kernels/float_guard.h"

namespace {

const char W_RECT_SET[] = "RECTANGLE::_setCorners( FLOAT_POINT& ul_pt,  FLOAT_POINT& lr_pt )";
const char W_RECT_DUPLICATE[] = "RECTANGLE::duplicate( GEOM_COMP **geom_comp_ptr_ptr )";
const char W_SQUARE_SET[] = "SQUARE::_setCorners( LONG_POINT& a, LONG_POINT& b )";
const char W_LINE_SET[] = "STRAIGHT_LINE::_setEnds( FLOAT_POINT& start_pt, FLOAT_POINT& end_pt )";

PERS_TYPE_REGISTRAR rectangleRegistrar(RECTANGLE_TYPE, buildPersObject<RECTANGLE>);

} // namespace

// ---------------------------------------------------------------------------
// RECTANGLE

RECTANGLE::RECTANGLE(const ImplConstr &args) : CONSTRAINED_STR(args)
{
    CALL_GUARD guard;
    if (errorPending()) return;
    if (file == nullptr) {
        body[analytic_body::CLOSED] = 1;
        _setCorners(FLOAT_POINT(0, 0), FLOAT_POINT(20, 10));
    } else {
        upgradeLevel(RECTANGLE_TYPE, RECTANGLE_BODY_BYTES, RECTANGLE_REF_BYTES / 4 - 1);
    }
}

RECTANGLE::RECTANGLE(const LONG_POINT &ul, const LONG_POINT &lr, const ImplConstr &args) : CONSTRAINED_STR(args)
{
    CALL_GUARD guard;
    if (errorPending()) return;
    // With a file the level is upgraded first; if that leaves an error, the corners are not set.
    if (file != nullptr) upgradeLevel(RECTANGLE_TYPE, RECTANGLE_BODY_BYTES, RECTANGLE_REF_BYTES / 4 - 1);
    if (!errorPending()) setCorners(ul, lr);
}

RECTANGLE::~RECTANGLE() = default;

void RECTANGLE::setCorners(const FLOAT_POINT &ul_pt, const FLOAT_POINT &lr_pt) { _setCorners(ul_pt, lr_pt); }

void RECTANGLE::setCorners(const LONG_POINT &ul_pt, const LONG_POINT &lr_pt)
{
    _setCorners(FLOAT_POINT(ul_pt), FLOAT_POINT(lr_pt));
}

void RECTANGLE::_setCorners(const FLOAT_POINT &ul, const FLOAT_POINT &lr)
{
    // Knots 1 and 3 mix coordinates of both corners, so their tags are set by hand from ul and lr.
    // With ul (2, 3) and lr (8, 7) the knots are (2, 3), (8, 3), (8, 7), (2, 7).
    FLOAT_POINT knots[4] = {ul, FLOAT_POINT(lr.x, ul.y), lr, FLOAT_POINT(ul.x, lr.y)};
    knots[1].tag = ul.tag;
    knots[3].tag = lr.tag;
    setKnotsTo(TRUE, knots, 4, W_RECT_SET);
}

void RECTANGLE::viewCorners(FLOAT_POINT &ul_pt, FLOAT_POINT &lr_pt) { _viewCorners(ul_pt, lr_pt); }

void RECTANGLE::_viewCorners(FLOAT_POINT &ul, FLOAT_POINT &lr)
{
    const int32_t n = viewKnotCount();
    if (n < 1) return;
    // Both results start as knot 0, tag included, and only x and y move afterwards. Corners set as
    // (8, 7) and (2, 3) read back as (2, 3) and (8, 7).
    ul = lr = viewKnot(0);
    for (int32_t i = 1; i < n; ++i) {
        const FLOAT_POINT k = viewKnot(i);
        ul.x = std::min(ul.x, k.x);
        ul.y = std::min(ul.y, k.y);
        lr.x = std::max(lr.x, k.x);
        lr.y = std::max(lr.y, k.y);
    }
}

void RECTANGLE::duplicate(GEOM_COMP **copy_ptr)
{
    // The maker allocates with nothrow, so a lack of memory comes back as null, which
    // duplicateShape reports.
    duplicateShape<RECTANGLE>(this, copy_ptr, W_RECT_DUPLICATE,
                              [] { return new (std::nothrow) RECTANGLE(RECTANGLE::newArgs()); });
}

// ---------------------------------------------------------------------------
// SQUARE

SQUARE::SQUARE() : CONSTRAINED_STR(CONSTRAINED_STR::newArgs())
{
    if (!errorPending()) _setCorners(LONG_POINT(0, 0), LONG_POINT(10, 10));
}

void SQUARE::setCorners(const LONG_POINT &a, const LONG_POINT &b) { _setCorners(a, b); }

void SQUARE::_setCorners(const LONG_POINT &a, const LONG_POINT &b)
{
    CALL_GUARD guard;
    // The sides are not made equal here: (0, 0) and (10, 4) give a box of 10 by 4, so a caller who
    // wants a square must pass equal differences.
    const FLOAT_POINT knots[4] = {FLOAT_POINT(float(a.x), float(a.y)), FLOAT_POINT(float(b.x), float(a.y)),
                                  FLOAT_POINT(float(b.x), float(b.y)), FLOAT_POINT(float(a.x), float(b.y))};
    setKnotsTo(TRUE, knots, 4, W_SQUARE_SET);
    if (!errorPending()) setProportionalFlag(TRUE);
}

// ---------------------------------------------------------------------------
// STRAIGHT_LINE

STRAIGHT_LINE::STRAIGHT_LINE() : CONSTRAINED_STR(CONSTRAINED_STR::newArgs())
{
    if (!errorPending()) _setEnds(FLOAT_POINT(0, 0), FLOAT_POINT(50, 50));
}

void STRAIGHT_LINE::setEnds(const FLOAT_POINT &start_pt, const FLOAT_POINT &end_pt) { _setEnds(start_pt, end_pt); }

void STRAIGHT_LINE::setEnds(const LONG_POINT &start_pt, const LONG_POINT &end_pt)
{
    _setEnds(FLOAT_POINT(float(start_pt.x), float(start_pt.y)), FLOAT_POINT(float(end_pt.x), float(end_pt.y)));
}

void STRAIGHT_LINE::_setEnds(const FLOAT_POINT &start_pt, const FLOAT_POINT &end_pt)
{
    const FLOAT_POINT ends[2] = {start_pt, end_pt};
    setKnotsTo(FALSE, ends, 2, W_LINE_SET);
}

void STRAIGHT_LINE::viewAngle(int *angle)
{
    *angle = 0;
    if (viewKnotCount() < 2) return;
    // Taking a.y - b.y turns the downward y axis round: the line from (0, 0) to (50, 50) gives
    // atan2(-50, 50), which is -45. Knots after the second are not read.
    const FLOAT_POINT a = viewKnot(0), b = viewKnot(1);
    // y grows downwards; a level line pointing left is 180, not -180.
    *angle = truncToInt32(std::atan2(double(a.y) - b.y, double(b.x) - a.x) * 180.0 / M_PI);
}

void STRAIGHT_LINE::fitInto(const BBOX &box)
{
    CALL_GUARD guard;
    if (viewKnotCount() != 2) return;
    // An empty box has no border to reach; collapsing the line onto its
    // centre would lose it.
    if (box.isEmpty()) return;
    const LONG_POINT c((box.left + box.right) / 2, (box.top + box.bottom) / 2);
    const FLOAT_POINT first = viewKnot(0);
    const float h = std::fabs(first.x - float(c.x));
    const float v = std::fabs(first.y - float(c.y));
    // A first knot this close to the centre cannot be brought to the border by scaling, and the
    // factor would grow without bound.
    if (h < 0.1f && v < 0.1f) return;
    // Both borders belong to the box, hence the + 1; the 64-bit difference keeps a very wide box
    // from overflowing.
    const float W = float(int64_t(box.right) - box.left + 1);
    const float H = float(int64_t(box.bottom) - box.top + 1);
    float f;
    // The smaller factor reaches the nearer border first. With W = H = 100, h = 25 and v = 10 the
    // factors are 2 and 5; 2 puts the knot 50 from the centre. A distance under 0.1 is left out of
    // the division.
    if (h >= 0.1f && v >= 0.1f)
        f = std::min(H / (2.0f * v), W / (2.0f * h));
    else if (h >= 0.1f)
        f = W / (2.0f * h);
    else
        f = H / (2.0f * v);
    scale(f, f, c);
}
