// 3 x 3 projective matrices: nine floats, row-major (m0 m1 m2 / m3 m4 m5 /
// m6 m7 m8), mapping a column vector (x, y, 1) with a perspective divide:
//   x' = (m0 x + m1 y + m2) / (m6 x + m7 y + m8)
//   y' = (m3 x + m4 y + m5) / (m6 x + m7 y + m8)
// They carry every affine and perspective transform of the shapes.
// Results go into caller storage.
#pragma once

#include "foundation/bbox.h"
#include "foundation/float_bbox.h"
#include "foundation/long_point.h"
#include "foundation/types.h"
#include "geometry/float_point.h"

void matrixSetIdentity(float *m);
void matrixCopy(float *destination, const float *source);
// out = a x b: applies b first, then a.  `out` must not be `a` or `b`.
void matrixMultiply(const float *a, const float *b, float *out);
// The adjugate (det(m) times the inverse), which serves as the inverse of
// a projective transform: a common factor does not move mapped points.
void cofactors3x3(const float *m, float *out);
// The mapped point, tag 0; returns `out`.  Coordinates are held to
// +-2^24: a point the divisor sends to infinity lands there, never at
// infinity.
FLOAT_POINT &matrixMapPoint(FLOAT_POINT &out, const float *m, const FLOAT_POINT &in);
// The same, answering whether the point has an image in the plane: FALSE
// when the divisor is 0 or the result is no finite number (`out` is then
// the held value).
Boolean matrixMapPointChecked(FLOAT_POINT &out, const float *m, const FLOAT_POINT &in);
FLOAT_POINT &matrixMapLongPoint(FLOAT_POINT &out, const float *m, const LONG_POINT &in);
// The extent of the box's four corners (left, top ... right, bottom as
// points) mapped through m; callers round it to pixels as they need.
FLOAT_BBOX matrixMapBoxCorners(const BBOX &box, const float *m);

// Every element within 0.001 of the identity's.
Boolean matrixIsIdentity(const float *m);
// All nine elements within 0.001 of each other.
Boolean matrixIsEqual(const float *a, const float *b);
// Exactly a translation by a non-zero offset.
Boolean matrixIsTranslation(const float *m);

// The projective matrix that maps the box (top, left, right, bottom) onto
// the quadrilateral: (left, top) to p0, (right, top) to p1, (left, bottom)
// to p2, (right, bottom) to p3.  Two coinciding neighbouring corners are
// pulled half a pixel apart first (a triangle is a valid target).  A box
// without width or height, or a quadrilateral with three corners on one
// line, has no such mapping: code -3 is reported, `out` is left alone and
// the result is FALSE.
Boolean matrixBoxToQuad(const FLOAT_POINT &p0, const FLOAT_POINT &p1, const FLOAT_POINT &p2, const FLOAT_POINT &p3,
                        const float *box, float *out);
