// The straight segment of a line element, and the probe with which loops
// are cut (scan lines, rays).  Parameters along it are linear: the point at
// t is start_term + t (end_term - start_term).
#pragma once

#include <cstdint>

#include "foundation/float_bbox.h"
#include "foundation/types.h"
#include "shapesets/d2_vector.h"

struct BBOX;
class POINT_ARRAY;

class SHAPE_LINE {
public:
    FLOAT_POINT start_term;
    FLOAT_POINT end_term;

    SHAPE_LINE() = default;
    SHAPE_LINE(FLOAT_POINT start, FLOAT_POINT end) { setTerms(start, end); }
    SHAPE_LINE(const SHAPE_LINE &other) { setTerms(other.start_term, other.end_term); }
    SHAPE_LINE &operator=(const SHAPE_LINE &other)
    {
        setTerms(other.start_term, other.end_term);
        return *this;
    }

    // Exchanges the two points, tags included.
    void reverse();
    // t exactly 0 or 1: the stored point with its tag; otherwise the linear
    // point with tag 0.
    void viewPointOnCur(PARAMETER t, FLOAT_POINT *out) const;
    // The piece from the point at t1 to the point at t2 (reversed when t1 is
    // above t2).
    void TrimBasedOnSegment(PARAMETER t1, PARAMETER t2);
    void viewBBox(FLOAT_BBOX *out) const;
    // Ends within 0.01 in x and y, in the same or the opposite order.
    void compareWith(const SHAPE_LINE &other, Boolean *same, Boolean *reversed) const;
    // 1 when the start points agree within 0.001 in x and y.
    Boolean isSame(const SHAPE_LINE &other) const;
    // Up to 2 points (3 slots expected, the size curve intersections use).
    void intersectWith(const SHAPE_LINE &other, uint16_t *count, FLOAT_POINT points[3], PARAMETER params_this[],
                       PARAMETER params_other[]) const;
    // Foot of the point on the line through the two points and its
    // parameter; *within is 0 when the parameter lies outside [0, 1].
    void projectPoint(FLOAT_POINT point, FLOAT_POINT *foot, PARAMETER *para, Boolean *within) const;
    // Appends the start point times the scale, truncated, to a point path;
    // the next element adds this line's end as its start.  A full array
    // appends nothing and clears *is_complete.  The box is not used.
    void loadPointPath(POINT_ARRAY *points, Boolean *is_complete, const float &scale, const BBOX &band_box) const;
    void scale(float factor, const FLOAT_POINT *new_end);
    // start, start, end, end: the line as a cubic with handles on its ends.
    void viewControlPoints(FLOAT_POINT out[4]) const;
    // end - start.
    D2_VECTOR viewDirection() const { return D2_VECTOR(start_term, end_term); }

private:
    // Copies x, y and tag of both points.
    void setTerms(const FLOAT_POINT &start, const FLOAT_POINT &end)
    {
        start_term = start;
        end_term = end;
    }
};
