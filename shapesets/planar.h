// The numeric floor of the loop algebra: pure functions on points and
// segments.  Nothing here allocates or reports an error; degenerate input
// gets a defined answer.  Tolerances are absolute (picture units or
// parameter units) and differ from function to function; each is given with
// its function.  Arithmetic runs in double and is compared unrounded.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/float_bbox.h"
#include "foundation/types.h"
#include "shapesets/d2_vector.h"

// The side codes of classifyCrossing (-1, 0, +1): the third and fourth
// point against the line through the first two, then the first and second
// against the line through the last two.
struct CROSSING_SIDES {
    int16_t side_of_c = 0;
    int16_t side_of_d = 0;
    int16_t side_of_a = 0;
    int16_t side_of_b = 0;
};

// Kinds of intersectSegments.
constexpr int16_t SEGMENTS_APART = 0;
constexpr int16_t SEGMENTS_CROSS = 1;
constexpr int16_t SEGMENTS_OVERLAP = 11;

// Box of the points; no points give (1000000, 1000000, -1000000, -1000000),
// which is empty.  Points beyond a million units get their true box.
FLOAT_BBOX floatPointsBBox(int32_t count, const FLOAT_POINT *points);

// 1 when the boxes overlap or only touch.
Boolean bboxesOverlap(const FLOAT_BBOX &a, const FLOAT_BBOX &b);

// The pairs (i, j) of boxes that overlap (bboxesOverlap), i indexing a and
// j indexing b, in ascending order of i then j.  With `within` (b is a) only
// pairs with i < j.  A sweep over the boxes sorted by left edge: the cost
// grows with the number of boxes and of overlapping pairs, not with their
// product.
std::vector<std::pair<int32_t, int32_t>> overlappingBoxPairs(const std::vector<FLOAT_BBOX> &a,
                                                              const std::vector<FLOAT_BBOX> &b, bool within);
// The pairs (i, j), i < j, of the boxes that overlap, in no particular
// order.
std::vector<std::pair<int32_t, int32_t>> overlappingBoxPairsWithin(const std::vector<FLOAT_BBOX> &boxes);

// Sign of cross(p - q, r - q) with a dead band of 0.000002 (both bounds
// belong to 0).
int16_t orientation(const FLOAT_POINT &p, const FLOAT_POINT &q, const FLOAT_POINT &r);
int16_t orientation(const CONTROL_PT &p, const CONTROL_PT &q, const CONTROL_PT &r);

// 1 when segment a-b and segment c-d may cross or touch, 0 when one lies
// strictly on one side of the other's line.  Collinear segments answer 1
// with all four codes 0 whether or not they overlap.
int16_t classifyCrossing(const FLOAT_POINT &a, const FLOAT_POINT &b, const FLOAT_POINT &c, const FLOAT_POINT &d,
                         CROSSING_SIDES *sides);
int16_t classifyCrossing(const CONTROL_PT &a, const CONTROL_PT &b, const CONTROL_PT &c, const CONTROL_PT &d,
                         CROSSING_SIDES *sides);

// Segment A (a0 to a1) against segment B (b0 to b1): kind 0 apart, 1 one
// crossing (count 1), 11 overlapping on one line (count 2).  Meant for pairs
// where classifyCrossing answered 1; parallel segments off one line, and a
// zero-length segment off the other's line, answer kind 0.
void intersectSegments(FLOAT_POINT a0, FLOAT_POINT a1, FLOAT_POINT b0, FLOAT_POINT b1, int16_t *kind,
                       uint16_t *count, FLOAT_POINT points[2], PARAMETER params_a[2], PARAMETER params_b[2]);

// Signed area; positive when the points run clockwise with y growing
// downwards.  Fewer than three points give 0.
float polygonArea(int32_t count, const FLOAT_POINT *points);

// By the sum of angles: -1 inside, 0 on an edge, 1 outside.
int16_t windingTest(const CONTROL_PT &p, int32_t count, const CONTROL_PT *points);

// By a ray to the right: -1 inside, 0 on the boundary (within 0.001 of an
// edge), 1 outside; a point more than 0.0007 outside the polygon's box is
// outside.  The box is kept in *bbox_cache, filled when it is empty.
int16_t pointInPolygon(FLOAT_POINT p, int32_t count, const FLOAT_POINT *points, FLOAT_BBOX *bbox_cache);

// -127 for no points; 4 as soon as points lie on both sides of the line
// a-b; otherwise 0 when a point lies on it, 1 when all are on the + side,
// -1 when all are on the - side.
int16_t pointsSideOfLine(int32_t count, const CONTROL_PT *points, const CONTROL_PT &a, const CONTROL_PT &b);

// Foot of p on the line through a and b, its distance from p and its
// parameter (0 at a, 1 at b, not clamped; 0 for a zero-length line, whose
// foot is a).
void projectOntoLine(const CONTROL_PT *p, const CONTROL_PT *a, const CONTROL_PT *b, float *distance, CONTROL_PT *foot,
                     PARAMETER *para_value);
// The FLOAT_POINT form writes only x and y of the foot.
void projectOntoLine(FLOAT_POINT p, FLOAT_POINT a, FLOAT_POINT b, float *distance, FLOAT_POINT *foot,
                     PARAMETER *para_value);
