// LINE: the abstract edge segment, straight (STRLINE) or curved (CURLINE),
// and X_INTERSECT, one crossing of an edge with a horizontal line.
//
// The interior filler, the envelope mapping and the gradient scaling treat
// straight and curved edges alike through these operations.  Long results
// are the float values truncated toward zero (NaN gives 0, values beyond
// the 32-bit range its nearest end).
#pragma once

#include <cstdint>

#include "foundation/bbox.h"
#include "foundation/float_bbox.h"
#include "foundation/types.h"
#include "geometry/float_point.h"
#include "kernels/float_guard.h"

// One crossing: x, where it lies on the edge (0 inside, 1 the start point,
// 2 the end point) and the edge's direction there.  A straight line fills
// only x; the rest is the caller's to preset.
struct X_INTERSECT {
    float x = 0.0f;
    int16_t endCode = 0;
    FLOAT_POINT tangent;
};

constexpr int16_t X_INSIDE = 0;
constexpr int16_t X_AT_START = 1;
constexpr int16_t X_AT_END = 2;

// Kind codes of lineType.
constexpr int16_t LINE_KIND_BASE = 0;
constexpr int16_t LINE_KIND_CURLINE = 1;
constexpr int16_t LINE_KIND_STRLINE = 2;
constexpr int16_t LINE_KIND_BEZIER_LINE = 3;

class LINE {
public:
    LINE() = default;
    LINE(const LINE &) = default;
    virtual ~LINE() = default;

    virtual void viewBBox(FLOAT_BBOX &box) = 0;
    virtual void viewBBox(BBOX &box) = 0;
    virtual int32_t viewMaxY() = 0;
    virtual int32_t viewMinY() = 0;
    virtual float viewFloatMaxY() = 0;
    virtual float viewFloatMinY() = 0;
    virtual int32_t viewMinX() = 0;
    virtual int32_t viewMaxX() = 0;
    virtual float viewFloatMaxX() = 0;
    virtual float viewFloatMinX() = 0;
    virtual int32_t viewDeltaY() = 0;
    virtual float viewFloatDeltaY() = 0;
    // y of the knot before the start / after the end, when the line has one.
    virtual void viewPrevY(float &y, Boolean &is_available) = 0;
    virtual void viewNextY(float &y, Boolean &is_available) = 0;
    virtual float viewEndY() = 0;
    virtual float viewStartY() = 0;
    // Copies the other line's geometry; the base copies nothing.
    virtual LINE &operator=(const LINE &) { return *this; }
    // The crossings with the horizontal line at y_coord, written from
    // intersect_ptr[0] on (room for three), and their number.
    virtual void calXIntersect(float y_coord, X_INTERSECT *intersect_ptr, int32_t *no_of_intersects_ptr,
                               Boolean flag) = 0;
    virtual int16_t lineType() { return LINE_KIND_BASE; }
    virtual float viewStartX() = 0;
    virtual float viewEndX() = 0;
};

class POINT_ARRAY;

// Float to long truncated toward zero, guarded against NaN and overflow.
// Inline: the path walkers test every segment's ends with it.
inline int32_t lineTrunc(double value)
{
    return truncToInt32(value);
}
// What the spaced point paths do with a point: append it numbered by the
// tag counter and advance the counter; a point the full array refuses
// gives its number back (FALSE).
Boolean appendNumbered(POINT_ARRAY *array, const LONG_POINT &point, int16_t &tag);
// Appends the point numbered `slot` (kept to 16 bits).
Boolean appendAtSlot(POINT_ARRAY *array, const LONG_POINT &point, uint32_t slot);
// Whether a point lies in a box, all four sides inclusive.
inline bool isInsideBox(const BBOX &box, int32_t x, int32_t y)
{
    return x >= box.left && x <= box.right && y >= box.top && y <= box.bottom;
}
