#include "paint/spread_geometry.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "foundation/error_slots.h"
#include "geometry/analytic_shape.h"
#include "geometry/ellipse.h"
#include "geometry/rectangle.h"
#include "kernels/float_guard.h"
#include "picture/objects/box_union.h"
#include "picture/objects/region.h"
#include "picture/picture/picture.h"
#include "picture/spreads/opacity_spread.h"

SPREAD_BOX spreadBoxOf(const BBOX &box)
{
    SPREAD_BOX b;
    b.cx = int32_t((int64_t(box.left) + box.right) / 2);
    b.cy = int32_t((int64_t(box.top) + box.bottom) / 2);
    if (!box.isEmpty()) {
        b.w = int32_t(std::min<int64_t>(INT32_MAX, int64_t(box.right) - box.left + 1));
        b.h = int32_t(std::min<int64_t>(INT32_MAX, int64_t(box.bottom) - box.top + 1));
    }
    return b;
}

namespace {

// The shape with its default outline as the template a drag stretches
// from the press to the pointer (a square keeps its sides equal).
template <class SHAPE> GEOM_COMP *draggableShape(SHAPE *shape, const char *where, bool square = false)
{
    if (shape == nullptr || errorPending())
        return shape;
    if (square)
        shape->setProportionalFlag(TRUE);
    shape->takeOutlineAsTemplate(where);
    return shape;
}

} // namespace

GEOM_COMP *newSpreadShape(int32_t type, const char *where)
{
    GEOM_COMP *shape = nullptr;
    switch (type) {
    case SPREAD_TYPE_LINEAR: shape = draggableShape(new (std::nothrow) STRAIGHT_LINE(), where); break;
    case SPREAD_TYPE_CIRCULAR: shape = draggableShape(new (std::nothrow) CIRCLE(), where); break;
    case SPREAD_TYPE_ELLIPTICAL: shape = draggableShape(new (std::nothrow) ELLIPSE(), where); break;
    case SPREAD_TYPE_RECTANGULAR:
        shape = draggableShape(new (std::nothrow) RECTANGLE(RECTANGLE::newArgs()), where);
        break;
    case SPREAD_TYPE_SQUARE: shape = draggableShape(new (std::nothrow) SQUARE(), where, true); break;
    default: return nullptr;
    }
    if (shape == nullptr) reportOutOfMemory(where);
    if (shape != nullptr && errorPending()) {
        NESTED_LEVEL cleanup;
        delete shape;
        return nullptr;
    }
    return shape;
}

void placeSpreadShape(GEOM_COMP *shape, int32_t type, const BBOX &box)
{
    const SPREAD_BOX b = spreadBoxOf(box);
    const LONG_POINT centre(b.cx, b.cy);
    const int32_t half = std::min(b.w, b.h) / 2;
    switch (type) {
    case SPREAD_TYPE_CIRCULAR:
        if (auto *circle = dynamic_cast<CIRCLE *>(shape)) circle->setCenterAndRadius(centre, half);
        break;
    case SPREAD_TYPE_ELLIPTICAL:
        if (auto *ellipse = dynamic_cast<ELLIPSE *>(shape)) ellipse->setCenterAndSize(centre, b.w, b.h);
        break;
    case SPREAD_TYPE_RECTANGULAR:
        if (auto *rect = dynamic_cast<RECTANGLE *>(shape))
            rect->setCorners(LONG_POINT(box.left, box.top), LONG_POINT(box.right, box.bottom));
        break;
    case SPREAD_TYPE_SQUARE:
        if (auto *square = dynamic_cast<SQUARE *>(shape))
            square->setCorners(LONG_POINT(b.cx - half, b.cy - half), LONG_POINT(b.cx + half, b.cy + half));
        break;
    default: break;
    }
}

// The end of the ray from the centre along the unit direction (dx, dy) on
// the first side of the box it meets: that side's coordinate exactly, the
// other truncated toward zero.
static LONG_POINT endInBox(const BBOX &box, int32_t cx, int32_t cy, double dx, double dy)
{
    double reach = INFINITY;
    int axis = -1;  // 0: a left or right side, 1: the top or bottom
    int32_t side = 0;
    const auto meet = [&](double r, int a, int32_t s) {
        if (r < reach) {
            reach = r;
            axis = a;
            side = s;
        }
    };
    if (dx > 1e-12) meet((double(box.right) - cx) / dx, 0, box.right);
    if (dx < -1e-12) meet((double(box.left) - cx) / dx, 0, box.left);
    if (dy > 1e-12) meet((double(box.bottom) - cy) / dy, 1, box.bottom);
    if (dy < -1e-12) meet((double(box.top) - cy) / dy, 1, box.top);
    if (axis < 0 || !(reach > 0.0)) return LONG_POINT(cx, cy);
    if (axis == 0) return LONG_POINT(side, std::clamp(truncToInt32(cy + reach * dy), box.top, box.bottom));
    return LONG_POINT(std::clamp(truncToInt32(cx + reach * dx), box.left, box.right), side);
}

// The direction is taken from the angle itself, so no angle needs a tangent
// and a box far wider than high still ends the line on its sides.
void fitLineEnds(const BBOX &box, int32_t angle, LONG_POINT &first, LONG_POINT &second)
{
    const SPREAD_BOX b = spreadBoxOf(box);
    first = LONG_POINT(b.cx, b.cy);
    second = first;
    if (box.isEmpty()) return;
    const int32_t turn = ((angle % 360) + 360) % 360;
    double dx, dy;
    // Exact directions on the axes keep the ends on whole rows and columns.
    switch (turn) {
    case 0: dx = 1; dy = 0; break;
    case 90: dx = 0; dy = -1; break;
    case 180: dx = -1; dy = 0; break;
    case 270: dx = 0; dy = 1; break;
    default: {
        const double radians = double(turn) * M_PI / 180.0;
        dx = std::cos(radians);
        dy = -std::sin(radians);
    }
    }
    second = endInBox(box, b.cx, b.cy, dx, dy);
    first = endInBox(box, b.cx, b.cy, -dx, -dy);
}

int32_t angleBetween(const FLOAT_POINT &from, const FLOAT_POINT &to)
{
    // A line turned in single precision lands a hair beside the degree it
    // was turned to (179.99999 for 180): within this much it counts as at
    // that degree, where truncating would measure it one degree short.
    constexpr double WHOLE_DEGREE_TOLERANCE = 1e-3;
    const double dx = double(to.x) - from.x, dy = double(to.y) - from.y;
    if (dx == 0.0 && dy == 0.0) return 0;
    const double degrees = std::atan2(-dy, dx) * 180.0 / M_PI;
    const double nearest = std::round(degrees);
    if (std::fabs(degrees - nearest) < WHOLE_DEGREE_TOLERANCE) return truncToInt32(nearest);
    return truncToInt32(degrees);
}

int32_t turnBetweenAngles(int32_t from, int32_t to)
{
    int32_t turn = (to - from) % 360;
    if (turn > 180) turn -= 360;
    if (turn <= -180) turn += 360;
    return turn;
}

bool firstTwoKnots(GEOM_COMP *shape, FLOAT_POINT &first, FLOAT_POINT &second)
{
    auto *analytic = dynamic_cast<ANALYTIC_SHAPE *>(shape);
    if (analytic == nullptr || analytic->viewKnotCount() < 2) return false;
    first = analytic->viewKnot(0);
    second = analytic->viewKnot(1);
    return true;
}

static BBOX regionBox(REGION *region)
{
    BBOX box;
    if (region == nullptr) return box;
    FLOAT_BBOX f;
    region->viewBBox(f);
    if (f.isEmpty()) return box;
    box = BBOX(truncToInt32(f.top), truncToInt32(f.left), truncToInt32(f.right), truncToInt32(f.bottom));
    return box;
}

void selectionBox(PICTURE *picture, SELECTION *selection, BBOX &box)
{
    box.makeEmpty();
    const int32_t mode = selection != nullptr ? selection->viewMode() : 0;
    switch (mode) {
    case 1: box = regionBox(selection->viewRegion()); break;
    case 2:
    case 3:
    case 4:
        forEachSelectedGraphic(selection, [&box](GRAPHIC *lens) {
            uniteBox(box, regionBox(lens->viewRegion()));
            return true;
        });
        break;
    default:
        if (picture != nullptr) picture->viewBBox(&box);
        break;
    }
}

int32_t countSelectedGraphics(SELECTION *selection)
{
    int32_t count = 0;
    forEachSelectedGraphic(selection, [&count](GRAPHIC *) {
        ++count;
        return true;
    });
    return count;
}
