/*
 * Builds, combines, inverts, tests and applies projective transforms held as plain arrays of nine
 * floats, with no state kept between calls. Mapping a point, whole-number or float, ends in one
 * checked routine that forms the divisor and both numerators and then holds each quotient to a
 * finite range; the box extent is taken from corners mapped the same way. Solving for the matrix
 * that carries a box onto a quadrilateral goes through the unit square, and its result reaches the
 * caller's storage only after every test has passed.
 */
#include "geometry/projective_matrix.h"

#include <algorithm>
#include <cmath>

#include "foundation/error_slots.h"

namespace {

constexpr float MATRIX_TOLERANCE = 0.001f;
// Below this sine of the angle between two sides, three corners count as
// lying on one line.
constexpr double COLLINEAR_SINE = 2e-6;

// Whether c lies on the line through a and b (or a and b coincide).
bool collinear(const FLOAT_POINT &a, const FLOAT_POINT &b, const FLOAT_POINT &c)
{
    // The differences and products are taken in double, so that a small cross product is not lost
    // to float rounding.
    double ux = double(b.x) - a.x, uy = double(b.y) - a.y;
    double vx = double(c.x) - a.x, vy = double(c.y) - a.y;
    double cross = ux * vy - uy * vx;
    double lengths = std::sqrt(ux * ux + uy * uy) * std::sqrt(vx * vx + vy * vy);
    // The limit grows with both side lengths, so the test depends on the angle and not on the
    // size. With a = (0, 0) and b = (100, 0) it is about 0.02 for c near (100, 0): c = (100,
    // 0.0001) gives a cross product of 0.01 and counts as collinear, c = (100, 0.001) gives 0.1
    // and does not. The negated comparison also answers true for coinciding points (0 > 0 fails)
    // and for NaN.
    return !(std::fabs(cross) > COLLINEAR_SINE * lengths);
}

bool sameExactly(const FLOAT_POINT &a, const FLOAT_POINT &b)
{
    return a.x == b.x && a.y == b.y;
}

} // namespace

void matrixSetIdentity(float *m)
{
    for (int i = 0; i < 9; ++i)
        m[i] = i % 4 == 0 ? 1.0f : 0.0f;
}

void matrixCopy(float *destination, const float *source)
{
    for (int i = 0; i < 9; ++i)
        destination[i] = source[i];
}

void matrixMultiply(const float *a, const float *b, float *out)
{
    // Each result is stored while its inputs are still needed: a[0] is read again for out[1] and
    // b[0] for out[3], which is why the output needs storage of its own.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out[3 * r + c] = a[3 * r] * b[c] + a[3 * r + 1] * b[3 + c] + a[3 * r + 2] * b[6 + c];
}

void cofactors3x3(const float *m, float *out)
{
    // Indices wrap modulo 3, which builds the alternating cofactor signs in, and passing the
    // column first transposes the result. For r = 0, c = 1 this gives m[7] * m[2] - m[8] * m[1].
    auto at = [m](int r, int c) { return m[3 * (r % 3) + c % 3]; };
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out[3 * r + c] = at(c + 1, r + 1) * at(c + 2, r + 2) - at(c + 1, r + 2) * at(c + 2, r + 1);
}

namespace {

// A mapped coordinate held to +-MAPPED_LIMIT.  A point on the transform's
// horizon (divisor 0) has no image in the plane; it lands at the limit on
// the side of its numerator (0 when that is 0 too), far outside any
// picture yet finite, so that the boxes and scan conversions of a mapped
// shape stay within their integer ranges.
constexpr float MAPPED_LIMIT = 16777216.0f;

float heldCoordinate(float numerator, float divisor)
{
    if (divisor == 0.0f || std::isnan(divisor)) {
        if (numerator == 0.0f || std::isnan(numerator))
            return 0.0f;
        return numerator > 0.0f ? MAPPED_LIMIT : -MAPPED_LIMIT;
    }
    // A tiny divisor can still give a huge or infinite quotient, which the clamp brings back: 3 /
    // 1e-10 becomes 16777216. Infinity over infinity is NaN, which the clamp would let through,
    // hence the test before it.
    const float value = numerator / divisor;
    if (std::isnan(value))
        return 0.0f;
    return std::clamp(value, -MAPPED_LIMIT, MAPPED_LIMIT);
}

} // namespace

Boolean matrixMapPointChecked(FLOAT_POINT &out, const float *m, const FLOAT_POINT &in)
{
    // All inputs are read before `out` is written, so `out` and `in` may be the same point.
    const float x = in.x, y = in.y;
    const float w = m[6] * x + m[7] * y + m[8];
    const float nx = m[0] * x + m[1] * y + m[2];
    const float ny = m[3] * x + m[4] * y + m[5];
    out.tag = 0;
    out.x = heldCoordinate(nx, w);
    out.y = heldCoordinate(ny, w);
    // The raw quotients are tested, not the held ones: a finite image beyond the limit still
    // answers TRUE although `out` was clamped.
    return w != 0.0f && std::isfinite(nx / w) && std::isfinite(ny / w) ? TRUE : FALSE;
}

FLOAT_POINT &matrixMapPoint(FLOAT_POINT &out, const float *m, const FLOAT_POINT &in)
{
    matrixMapPointChecked(out, m, in);
    return out;
}

FLOAT_POINT &matrixMapLongPoint(FLOAT_POINT &out, const float *m, const LONG_POINT &in)
{
    return matrixMapPoint(out, m, FLOAT_POINT(float(in.x), float(in.y)));
}

FLOAT_BBOX matrixMapBoxCorners(const BBOX &box, const float *m)
{
    const FLOAT_POINT corners[4] = {FLOAT_POINT(float(box.left), float(box.top)),
                                    FLOAT_POINT(float(box.right), float(box.top)),
                                    FLOAT_POINT(float(box.left), float(box.bottom)),
                                    FLOAT_POINT(float(box.right), float(box.bottom))};
    FLOAT_BBOX extent;
    for (int i = 0; i < 4; ++i) {
        FLOAT_POINT p;
        matrixMapPoint(p, m, corners[i]);
        // The first corner seeds all four sides. Mapped coordinates are never NaN, so these
        // comparisons always order them.
        if (i == 0 || p.x < extent.left) extent.left = p.x;
        if (i == 0 || p.y < extent.top) extent.top = p.y;
        if (i == 0 || p.x > extent.right) extent.right = p.x;
        if (i == 0 || p.y > extent.bottom) extent.bottom = p.y;
    }
    return extent;
}

Boolean matrixIsIdentity(const float *m)
{
    for (int i = 0; i < 9; ++i) {
        float expected = i % 4 == 0 ? 1.0f : 0.0f;
        // Written as a negated <= so that a NaN element fails. Elements are compared as they
        // stand, without removing a common factor: twice the identity maps points alike but is not
        // accepted.
        if (!(std::fabs(m[i] - expected) <= MATRIX_TOLERANCE))
            return FALSE;
    }
    return TRUE;
}

Boolean matrixIsEqual(const float *a, const float *b)
{
    for (int i = 0; i < 9; ++i)
        if (!(std::fabs(a[i] - b[i]) <= MATRIX_TOLERANCE))
            return FALSE;
    return TRUE;
}

Boolean matrixIsTranslation(const float *m)
{
    bool linear_part = m[0] == 1.0f && m[1] == 0.0f && m[3] == 0.0f && m[4] == 1.0f && m[6] == 0.0f &&
                       m[7] == 0.0f && m[8] == 1.0f;
    return linear_part && (m[2] != 0.0f || m[5] != 0.0f) ? TRUE : FALSE;
}

Boolean matrixBoxToQuad(const FLOAT_POINT &p0_in, const FLOAT_POINT &p1_in, const FLOAT_POINT &p2_in,
                        const FLOAT_POINT &p3_in, const float *box, float *out)
{
    CALL_GUARD guard;
    const char *where = "matrixBoxToQuad( FLOAT_POINT p0, FLOAT_POINT p1, FLOAT_POINT p2, FLOAT_POINT p3, "
                        "float *box, float *matrix )";
    float top = box[0], left = box[1], right = box[2], bottom = box[3];
    float width = right - left;
    float height = top - bottom;
    // Top must lie above bottom, so height is negative here and stays so in the divisions below.
    // The negated tests also turn away NaN sides.
    if (!(width > 0.0f) || !(height < 0.0f) || !std::isfinite(width) || !std::isfinite(height)) {
        reportInvalidInvocation(where);
        return FALSE;
    }

    FLOAT_POINT p0 = p0_in, p1 = p1_in, p2 = p2_in, p3 = p3_in;
    // These sums are zero exactly when the corners form a parallelogram, as far as float
    // arithmetic can tell; then no perspective terms are needed.
    float sx = p2.x - p3.x + p1.x - p0.x;
    float sy = p2.y - p3.y + p1.y - p0.y;
    float n[9];
    if (sx == 0.0f && sy == 0.0f) {
        // n maps the unit square with u = (x - left) / width and v = (y - bottom) / height, so (0,
        // 0) goes to p2, (1, 0) to p3, (0, 1) to p0 and (1, 1) to p1.
        n[0] = p3.x - p2.x, n[1] = p1.x - p3.x, n[2] = p2.x;
        n[3] = p3.y - p2.y, n[4] = p1.y - p3.y, n[5] = p2.y;
        n[6] = 0.0f, n[7] = 0.0f, n[8] = 1.0f;
    } else {
        if (sameExactly(p0, p1) || sameExactly(p1, p3) || sameExactly(p3, p2) || sameExactly(p2, p0)) {
            if (sx != 0.0f) {
                if (sameExactly(p0, p1))
                    p1.x += 0.5f;
                else
                    p3.x += 0.5f;
            } else {
                if (sameExactly(p2, p0))
                    p2.y += 0.5f;
                else
                    p3.y += 0.5f;
            }
            // The sums must follow the moved corner, since g and h are solved from them.
            sx = p2.x - p3.x + p1.x - p0.x;
            sy = p2.y - p3.y + p1.y - p0.y;
        }
        // No three corners of the target may lie on one line: the mapping
        // would be singular (and the solution below divides by zero).
        if (collinear(p0, p1, p3) || collinear(p1, p3, p2) || collinear(p3, p2, p0) || collinear(p2, p0, p1)) {
            reportInvalidInvocation(where);
            return FALSE;
        }
        // g and h solve the two equations that send (1, 1) to p1. For p0 = (1, 0), p1 = (3, 0), p2
        // = (0, 2), p3 = (4, 2): sx = -2, sy = 0, den = 4, so g = 0 and h = 1; the divisor at (1,
        // 1) is 2 and x' = (4 + 2) / 2 = 3, which is p1.x.
        float dx1 = p3.x - p1.x, dx2 = p0.x - p1.x, dy1 = p3.y - p1.y, dy2 = p0.y - p1.y;
        float den = dy2 * dx1 - dy1 * dx2;
        float g = (dy2 * sx - dx2 * sy) / den;
        float h = (dx1 * sy - dy1 * sx) / den;
        n[0] = p3.x * g + p3.x - p2.x, n[1] = p0.x * h + p0.x - p2.x, n[2] = p2.x;
        n[3] = p3.y * g + p3.y - p2.y, n[4] = p0.y * h + p0.y - p2.y, n[5] = p2.y;
        n[6] = g, n[7] = h, n[8] = 1.0f;
    }
    // A parallelogram can still be flat (all four corners on one line).
    if (collinear(p0, p1, p2) && collinear(p1, p3, p2)) {
        reportInvalidInvocation(where);
        return FALSE;
    }

    float result[9];
    // Folds the box-to-unit-square step into n. For left 0, right 10, top 0, bottom 20 and a first
    // row of n of 20, 0, 5, the row becomes 2, 0, 5, that is x' = 2x + 5.
    for (int r = 0; r < 3; ++r) {
        result[3 * r] = n[3 * r] / width;
        result[3 * r + 1] = n[3 * r + 1] / height;
        result[3 * r + 2] = n[3 * r + 2] - n[3 * r] * left / width - n[3 * r + 1] * bottom / height;
    }
    // The corner tests run in double but the solution in float, so extreme coordinates can still
    // overflow or make den zero; such a result is refused before `out` is touched.
    for (float v : result) {
        if (!std::isfinite(v)) {
            reportInvalidInvocation(where);
            return FALSE;
        }
    }
    matrixCopy(out, result);
    return TRUE;
}
