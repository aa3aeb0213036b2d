/*
 * Computes the vertices of a regular polygon or star about the origin and either copies them to a
 * caller's buffer or makes them the shape's closed knots. The outer vertices come first; a star
 * then gets an inner vertex after each of them, derived from its outer neighbours. pointCount
 * settles both the number of points and whether the star form is used, so a buffer has to be sized
 * with it.
 */
#include "geometry/regular_polygon.h"

#include <cmath>
#include <vector>

#include "foundation/error_slots.h"

namespace {

const char W_GEN[] = "REGULAR_POLYGON::genRegularPolygon( int, Boolean, float, int, FLOAT_POINT * )";

// A star with a ratio within 0.001 of zero falls back to the plain polygon, so 5 sides then give 5
// points, not 10.
bool isStar(Boolean star, float ratio) { return star && std::fabs(ratio) > 0.001f; }

// The outer vertices: a quarter (even n) or a half (odd n) computed, the
// rest mirrored, so that symmetric vertices are exactly symmetric.
void outerVertices(int n, std::vector<FLOAT_POINT> &v)
{
    v.assign(size_t(n), FLOAT_POINT(0, 0));
    // The square's corners lie about 141 from the origin, not 100, and their angle falls with the
    // index. innerVertex counts on this order for four sides.
    if (n == 4) {
        v = {FLOAT_POINT(-100, 100), FLOAT_POINT(100, 100), FLOAT_POINT(100, -100), FLOAT_POINT(-100, -100)};
        return;
    }
    const double a0 = (1.0 / n - 0.5) * M_PI;
    const double step = 2.0 * M_PI / n;
    auto at = [&](int k) { return FLOAT_POINT(float(100.0 * std::cos(a0 + k * step)), float(100.0 * std::sin(a0 + k * step))); };
    // Vertices k and n - 1 - k mirror each other across the y axis, and the middle one is set to
    // the exact top. For n = 5 the angles are -54, 18, 90, 162 and 234 degrees.
    if (n % 2 == 1) {
        const int c = n / 2;
        for (int k = 0; k < c; ++k) {
            v[size_t(k)] = at(k);
            v[size_t(n - 1 - k)] = FLOAT_POINT(-v[size_t(k)].x, v[size_t(k)].y);
        }
        v[size_t(c)] = FLOAT_POINT(0, 100);
        return;
    }
    // Each computed vertex fills four places: for n = 8, k = 0 sets 0, 7, 4 and 3, and k = 1 sets
    // 1, 6, 5 and 2.
    const int c = n / 4, h = n / 2;
    for (int k = 0; k < c; ++k) {
        const FLOAT_POINT p = at(k);
        v[size_t(k)] = p;
        v[size_t(n - 1 - k)] = FLOAT_POINT(-p.x, p.y);
        v[size_t(h + k)] = FLOAT_POINT(-p.x, -p.y);
        v[size_t(n - 1 - k - h)] = FLOAT_POINT(p.x, -p.y);
    }
    // The quarters leave two vertices on the x axis unfilled, for n = 6 those at 1 and 4.
    if (n % 4 == 2) {
        v[size_t(c)] = FLOAT_POINT(100, 0);
        v[size_t(h + c)] = FLOAT_POINT(-100, 0);
    }
}

// Where the chord from a to b crosses the chord from c to d.
FLOAT_POINT chordCrossing(const FLOAT_POINT &a, const FLOAT_POINT &b, const FLOAT_POINT &c, const FLOAT_POINT &d)
{
    const double dx1 = double(b.x) - a.x, dy1 = double(b.y) - a.y;
    const double dx2 = double(d.x) - c.x, dy2 = double(d.y) - c.y;
    const double den = dx1 * dy2 - dy1 * dx2;
    // Parallel chords have no single crossing; the origin stands in and the division by zero is
    // avoided.
    if (std::fabs(den) < 1e-12) return FLOAT_POINT(0, 0);
    const double s = ((double(c.x) - a.x) * dy2 - (double(c.y) - a.y) * dx2) / den;
    return FLOAT_POINT(float(a.x + dx1 * s), float(a.y + dy1 * s));
}

// The inner vertex between outer k and k + 1.
FLOAT_POINT innerVertex(const std::vector<FLOAT_POINT> &v, int k, float ratio)
{
    const int n = int(v.size());
    const FLOAT_POINT &p = v[size_t(k)];
    const FLOAT_POINT &q = v[size_t((k + 1) % n)];
    if (ratio > 0.001f) {
        // A ratio of 0.25 puts the inner vertex halfway between the centre and the edge's
        // midpoint, 0.5 puts it on the centre, and a larger one beyond it.
        const float f = 1.0f - 2.0f * ratio;
        return FLOAT_POINT(f * (p.x + q.x) / 2.0f, f * (p.y + q.y) / 2.0f);
    }
    // With three sides the two chords share an outer vertex and would meet there, so half the
    // edge's midpoint is used instead.
    if (n == 3) {
        const float x0 = v[0].x, y0 = v[0].y, y1 = v[1].y;
        const FLOAT_POINT inner[3] = {FLOAT_POINT(x0 / 4.0f, (y0 + y1) / 4.0f), FLOAT_POINT(-x0 / 4.0f, (y0 + y1) / 4.0f),
                                      FLOAT_POINT(0, y0 / 2.0f)};
        return inner[k];
    }
    // With four sides both chords are diagonals and would always cross at the centre; again half
    // the edge's midpoint is taken, (0, 50) for k = 0.
    if (n == 4) {
        const float x0 = v[0].x, y0 = v[0].y;
        const FLOAT_POINT inner[4] = {FLOAT_POINT(0, y0 / 2.0f), FLOAT_POINT(-x0 / 2.0f, 0), FLOAT_POINT(0, -y0 / 2.0f),
                                      FLOAT_POINT(x0 / 2.0f, 0)};
        return inner[k];
    }
    if (n < 3) return FLOAT_POINT(0, 0);
    // For n = 5 and k = 0 these are the chords from 4 to 1 and from 0 to 2.
    return chordCrossing(v[size_t((k - 1 + n) % n)], v[size_t((k + 1) % n)], v[size_t(k)], v[size_t((k + 2) % n)]);
}

} // namespace

int32_t REGULAR_POLYGON::pointCount(int sides, Boolean star, float ratio)
{
    if (sides < 1) return 0;
    return isStar(star, ratio) ? 2 * sides : sides;
}

REGULAR_POLYGON::REGULAR_POLYGON(int sides, Boolean star, float ratio) : CONSTRAINED_STR(CONSTRAINED_STR::newArgs())
{
    if (!errorPending()) genRegularPolygon(sides, star, ratio, 0, nullptr);
}

void REGULAR_POLYGON::genRegularPolygon(int n, Boolean star, float ratio, int, FLOAT_POINT *points)
{
    CALL_GUARD guard;
    const int32_t m = pointCount(n, star, ratio);
    if (m == 0) return;
    std::vector<FLOAT_POINT> outer;
    outerVertices(n, outer);
    std::vector<FLOAT_POINT> all;
    if (m == n) {
        all = outer;
    } else {
        all.resize(size_t(m));
        for (int k = 0; k < n; ++k) {
            all[size_t(2 * k)] = outer[size_t(k)];
            all[size_t(2 * k + 1)] = innerVertex(outer, k, ratio);
        }
    }
    if (points != nullptr) {
        for (int32_t i = 0; i < m; ++i) points[i] = all[size_t(i)];
        return;
    }
    setKnotsTo(TRUE, all.data(), m, W_GEN);
}

void REGULAR_POLYGON::viewPreviewPoints(FLOAT_POINT *out, float scale, FLOAT_POINT offset)
{
    const int32_t n = viewKnotCount();
    for (int32_t i = 0; i < n; ++i) {
        const FLOAT_POINT k = viewKnot(i);
        // The offset is subtracted after scaling, so it is in output units: scale 0.5 and offset
        // (-50, -50) take (0, 100) to (50, 0). The buffer needs room for every knot.
        out[i] = FLOAT_POINT(scale * k.x - offset.x, -scale * k.y - offset.y);
        out[i].tag = k.tag;
    }
}
