/*
 * Evaluates, trims, compares, scales and intersects a straight segment held as its two end points.
 * Nothing is cached: queries work from the stored ends, and reverse, TrimBasedOnSegment and scale
 * overwrite them. Interpolation runs in double and is rounded to float once, on storing.
 */
#include "shapesets/shape_line.h"

#include <algorithm>
#include <cmath>

#include "geometry/point_array.h"
#include "kernels/float_guard.h"
#include "shapesets/planar.h"

namespace {

bool linesAgree(const FLOAT_POINT &a, const FLOAT_POINT &b, double tolerance)
{
    return std::fabs(double(a.x) - b.x) < tolerance && std::fabs(double(a.y) - b.y) < tolerance;
}

} // namespace

void SHAPE_LINE::reverse()
{
    FLOAT_POINT keep;
    keep = start_term;
    start_term = end_term;
    end_term = keep;
}

void SHAPE_LINE::viewPointOnCur(PARAMETER t, FLOAT_POINT *out) const
{
    // The ends are handed out exactly rather than computed, so neighbours that share a point still
    // match. In between, t = 0.25 from (0, 0) to (8, 4) gives (2, 1).
    if (t == 0.0f) {
        *out = start_term;
    } else if (t == 1.0f) {
        *out = end_term;
    } else {
        out->tag = 0;
        out->x = float(start_term.x + double(t) * (double(end_term.x) - start_term.x));
        out->y = float(start_term.y + double(t) * (double(end_term.y) - start_term.y));
    }
}

void SHAPE_LINE::TrimBasedOnSegment(PARAMETER t1, PARAMETER t2)
{
    // Both points are taken first because setTerms overwrites the ends they are computed from.
    FLOAT_POINT from, to;
    viewPointOnCur(t1, &from);
    viewPointOnCur(t2, &to);
    setTerms(from, to);
}

void SHAPE_LINE::viewBBox(FLOAT_BBOX *out) const
{
    out->top = std::min(start_term.y, end_term.y);
    out->left = std::min(start_term.x, end_term.x);
    out->right = std::max(start_term.x, end_term.x);
    out->bottom = std::max(start_term.y, end_term.y);
}

void SHAPE_LINE::compareWith(const SHAPE_LINE &other, Boolean *same, Boolean *reversed) const
{
    *same = FALSE;
    *reversed = FALSE;
    // The opposite order is tried only when the starts differ.
    if (!linesAgree(start_term, other.start_term, 0.01)) {
        if (linesAgree(start_term, other.end_term, 0.01) && linesAgree(end_term, other.start_term, 0.01)) {
            *same = TRUE;
            *reversed = TRUE;
        }
    } else if (linesAgree(end_term, other.end_term, 0.01)) {
        *same = TRUE;
    }
}

Boolean SHAPE_LINE::isSame(const SHAPE_LINE &other) const { return linesAgree(start_term, other.start_term, 0.001); }

void SHAPE_LINE::intersectWith(const SHAPE_LINE &other, uint16_t *count, FLOAT_POINT points[3],
                               PARAMETER params_this[], PARAMETER params_other[]) const
{
    *count = 0;
    CROSSING_SIDES sides;
    classifyCrossing(start_term, end_term, other.start_term, other.end_term, &sides);
    // Unless all four ends lie on one line, each segment's ends must be on different sides of the
    // other. An end on the other line has side 0, which differs from a nonzero side, so touching
    // segments still reach intersectSegments.
    bool collinear = sides.side_of_c == 0 && sides.side_of_d == 0 && sides.side_of_a == 0 && sides.side_of_b == 0;
    if (!collinear && !(sides.side_of_c != sides.side_of_d && sides.side_of_a != sides.side_of_b))
        return;
    int16_t kind;
    intersectSegments(start_term, end_term, other.start_term, other.end_term, &kind, count, points, params_this,
                      params_other);
}

void SHAPE_LINE::projectPoint(FLOAT_POINT point, FLOAT_POINT *foot, PARAMETER *para, Boolean *within) const
{
    float distance;
    projectOntoLine(point, start_term, end_term, &distance, foot, para);
    *within = (*para < 0.0f || *para > 1.0f) ? FALSE : TRUE;
}

void SHAPE_LINE::loadPointPath(POINT_ARRAY *points, Boolean *is_complete, const float &scale, const BBOX &) const
{
    LONG_POINT p(truncToInt32(double(start_term.x) * scale), truncToInt32(double(start_term.y) * scale));
    Boolean ok = FALSE;
    points->append(p, ok);
    // The flag is only ever cleared here, so the caller sets it to TRUE beforehand.
    if (!ok)
        *is_complete = FALSE;
}

void SHAPE_LINE::scale(float factor, const FLOAT_POINT *new_end)
{
    start_term.x *= factor;
    start_term.y *= factor;
    // new_end is already in scaled coordinates and is stored as it is. Only x and y are written,
    // so the tags stay.
    if (new_end) {
        end_term.x = new_end->x;
        end_term.y = new_end->y;
    } else {
        end_term.x *= factor;
        end_term.y *= factor;
    }
}

void SHAPE_LINE::viewControlPoints(FLOAT_POINT out[4]) const
{
    out[0] = start_term;
    out[1] = start_term;
    out[2] = end_term;
    out[3] = end_term;
}
