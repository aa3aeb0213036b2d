// REGULAR_POLYGON: the closed regular polygon or star of the shape tool, n
// knots (2n for a star) on a circle of radius 100 about the origin, vertex
// 0 at angle (1/n - 1/2) pi and the angle growing with the index.  Four
// sides give the fixed axis-aligned square, not a diamond.  A star puts an
// inner vertex between each pair of outer ones: at (1 - 2 ratio) times
// their midpoint for a positive ratio, or, for a negative one, where the
// chords of the classic star polygon cross.  Stored as a constrained
// polyline (type 13).
#pragma once

#include <cstdint>

#include "geometry/constrained_str.h"

class REGULAR_POLYGON : public CONSTRAINED_STR {
public:
    REGULAR_POLYGON(int sides, Boolean star, float ratio);

    // With points null, replaces the knots; with a buffer (room for n or 2n
    // points), fills it and leaves the shape alone.  The reserved argument
    // is not read.  Fewer than one side gives nothing.
    void genRegularPolygon(int sides, Boolean star, float ratio, int reserved, FLOAT_POINT *points);
    // The knots scaled, y flipped for drawing, moved by -offset.
    void viewPreviewPoints(FLOAT_POINT *out, float scale, FLOAT_POINT offset);

    // The number of points genRegularPolygon makes.
    static int32_t pointCount(int sides, Boolean star, float ratio);
};
