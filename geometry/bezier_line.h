// BEZIER_LINE: one cubic Bezier segment in the form of a CURLINE, so that
// the box, the axis crossings, the nearest axis point and the point path of
// a Bezier segment are the curve segment's own.  The four points keep
// CURLINE::set's order with a Bezier meaning: a1 the control leaving the
// start, a2 the start, a3 the end, a4 the control arriving at the end.
//
// Only the coefficients differ from the smooth segment; the point path goes
// through the flattening of BEZIER_CURVE, whose work curve is one per
// program: while one Bezier path is incomplete every call continues it.
#pragma once

#include <cstdint>

#include "geometry/curline.h"

class BEZIER_LINE : public CURLINE {
public:
    BEZIER_LINE() = default;
    ~BEZIER_LINE() override;

    int16_t lineType() override { return LINE_KIND_BEZIER_LINE; }
    void _calCoefficients(const FLOAT_POINT &control_1, const FLOAT_POINT &start, const FLOAT_POINT &end,
                          const FLOAT_POINT &control_2) override;

    // Splits the segment (set with these four points) at the point that lies
    // on it: the new control leaving the start, the controls arriving at and
    // leaving the point, the new control arriving at the end.  The line's
    // constant terms are left reduced by the point: set it again before
    // other use.
    void splitAtPoint(const FLOAT_POINT &point, const FLOAT_POINT &control_1, const FLOAT_POINT &start,
                      const FLOAT_POINT &end, const FLOAT_POINT &control_2, FLOAT_POINT &start_out,
                      FLOAT_POINT &point_in, FLOAT_POINT &point_out, FLOAT_POINT &end_in);
    // The segment's flattened points (start included), resumable; the
    // counter advances by one per point added.
    void loadPointPath(const BBOX &clip_box, int32_t unused, POINT_ARRAY *point_array_ptr,
                       Boolean *is_complete_ptr, int16_t &counter);

    // The power-basis coefficients, cubic term first (tests and callers that
    // measure the segment).
    void viewCoefficients(double x[4], double y[4]) const;
    // Drops a pending point path, so that the next load starts afresh.
    static void abandonPendingPath();
};
