/*
 * Checks the plane geometry helpers: turn direction, vector angles, boxes, signed area, segment
 * meetings, projection onto a line and two ways of locating a point in a polygon. Tables of inputs
 * and expected answers drive many of the checks, and a failing row is reported by its name or
 * values. The polygon checks share one answer code: -1 inside, 0 on the boundary, 1 outside. They
 * go from hand-placed points to seeded random outlines, where pointInPolygon is held against a
 * crossing count written here or against windingTest. The box handed to pointInPolygon is filled
 * when empty and used as it stands otherwise.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "shapesets/planar.h"
#include "shapesets/tests/loop_test_support.h"

namespace {

// Kept in double because angles are compared within 1e-9; pi as a float is off by about 9e-8 and
// would fail that.
constexpr double PI = 3.14159265358979323846;

// With q at the origin and p one unit along x, the cross product of the two arms has the size of
// ry, so the table steps straight across the dead band: 0.000001 still counts as collinear and
// 0.00001 already turns.
TEST(Planar, OrientationDeadBand)
{
    struct Case {
        float ry;
        int16_t expected;
    } cases[] = {
        {0.000001f, 0}, {-0.000001f, 0}, {0.0f, 0}, {0.00001f, 1}, {-0.00001f, -1}, {5.0f, 1}, {-5.0f, -1},
    };
    for (const Case &c : cases) {
        // The float point and control point overloads get the same three points, so a change to
        // the dead band of one alone shows here.
        EXPECT_EQ(orientation(fp(1, 0), fp(0, 0), fp(0, c.ry)), c.expected) << c.ry;
        CONTROL_PT p{1, 0}, q{0, 0}, r{0, c.ry};
        EXPECT_EQ(orientation(p, q, r), c.expected) << c.ry;
    }
}

TEST(Planar, VectorUnitAngleAndLength)
{
    // angleTo runs from 0 up towards a full turn, in the direction from +x to +y, so (0,-1) lies 3
    // * PI / 2 from (1,0) and not -PI / 2. A zero-length vector has no direction and answers -PI,
    // which is outside that range.
    struct Case {
        D2_VECTOR to;
        double angle;
    } cases[] = {
        {D2_VECTOR(0, 1), PI / 2}, {D2_VECTOR(0, -1), 3 * PI / 2}, {D2_VECTOR(-1, 0), PI},
        {D2_VECTOR(2, 0), 0.0},    {D2_VECTOR(0, 0), -PI},         {D2_VECTOR(1, 1), PI / 4},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(D2_VECTOR(1, 0).angleTo(c.to), c.angle, 1e-9) << c.to.x << "," << c.to.y;
    EXPECT_NEAR(D2_VECTOR(0, 0).angleTo(D2_VECTOR(1, 0)), -PI, 1e-12);

    // A vector this short is not divided by its length: x, y and length all come back as 0, so
    // callers have to be ready for a unit vector of length 0.
    D2_VECTOR tiny = D2_VECTOR(0.000005f, 0).viewUnit();
    EXPECT_EQ(tiny.x, 0.0f);
    EXPECT_EQ(tiny.y, 0.0f);
    EXPECT_EQ(tiny.length, 0.0f);
    D2_VECTOR unit = D2_VECTOR(3, 4).viewUnit();
    EXPECT_NEAR(unit.length, 1.0f, 1e-6);
    EXPECT_FLOAT_EQ(D2_VECTOR(3, 4).length, 5.0f);
    // The normal is (y, -x) and is not shrunk to unit length.
    D2_VECTOR n = D2_VECTOR(3, 4).viewNormal();
    EXPECT_EQ(n.x, 4.0f);
    EXPECT_EQ(n.y, -3.0f);

    // Unit vectors whose dot product rounds just past 1 must not give NaN.
    D2_VECTOR u = D2_VECTOR(0.6f, 0.8f).viewUnit();
    EXPECT_FALSE(std::isnan(u.unitAngle(u)));
    // The tolerance is wide because a cosine is flat near angle 0: a rounding error of 1e-7 in the
    // dot product already reads as an angle of about 4.5e-4.
    EXPECT_NEAR(u.unitAngle(u), 0.0, 1e-3);
    D2_VECTOR big(1.0000001f, 0.0f), neg(-1.0000001f, 0.0f);
    EXPECT_FALSE(std::isnan(big.unitAngle(big)));
    // The product here is just below -1 and has to be held at -1 to give PI.
    EXPECT_NEAR(big.unitAngle(neg), PI, 1e-9);
}

TEST(Planar, BoxesAndArea)
{
    // The box arguments go top, left, right, bottom, as the far-off box below shows. So edge spans
    // x 10 to 20 and shares the line x = 10 with a, corner shares the single point (10,10), and
    // apart starts at x = 10.5. Shared borders count as overlap.
    FLOAT_BBOX a(0, 0, 10, 10), edge(0, 10, 20, 10), corner(10, 10, 20, 20), apart(0, 10.5f, 20, 10);
    EXPECT_TRUE(bboxesOverlap(a, edge));
    EXPECT_TRUE(bboxesOverlap(a, corner));
    EXPECT_FALSE(bboxesOverlap(a, apart));
    // No points, even with a null array, give the empty box, and that overlaps nothing, however
    // large the other box is.
    FLOAT_BBOX none = floatPointsBBox(0, nullptr);
    EXPECT_TRUE(none.isEmpty());
    EXPECT_FALSE(bboxesOverlap(none, FLOAT_BBOX(-999999, -999999, 999999, 999999)));

    std::vector<FLOAT_POINT> sq = {fp(0, 0), fp(10, 0), fp(10, 10), fp(0, 10)};
    EXPECT_EQ(floatPointsBBox(4, sq.data()), FLOAT_BBOX(0, 0, 10, 10));
    // Far from the origin the box is still the points' own.
    std::vector<FLOAT_POINT> far = {fp(2e6f, 3e6f), fp(2.5e6f, 3.5e6f)};
    EXPECT_EQ(floatPointsBBox(2, far.data()), FLOAT_BBOX(3e6f, 2e6f, 2.5e6f, 3.5e6f));
    // The area is signed by the order of the points: going along +x first and then +y is positive,
    // the reverse negative. A caller that wants a plain size takes fabs, as the random grid test
    // does.
    EXPECT_FLOAT_EQ(polygonArea(4, sq.data()), 100.0f);
    std::vector<FLOAT_POINT> rev(sq.rbegin(), sq.rend());
    EXPECT_FLOAT_EQ(polygonArea(4, rev.data()), -100.0f);
    EXPECT_EQ(polygonArea(2, sq.data()), 0.0f);
}

TEST(Planar, SegmentIntersectionKinds)
{
    // p0, pa0 and pb0 describe the first reported point and its parameters along A and B; in rows
    // that expect no point they are fillers and are not compared. A collinear touch counts as an
    // overlap with two points even when both fall on one spot, as in the end to end row.
    struct Case {
        const char *name;
        FLOAT_POINT a0, a1, b0, b1;
        int16_t kind;
        uint16_t count;
        FLOAT_POINT p0;
        float pa0, pb0;
    } cases[] = {
        {"cross", fp(0, 0), fp(10, 0), fp(5, -5), fp(5, 5), SEGMENTS_CROSS, 1, fp(5, 0), 0.5f, 0.5f},
        {"end to end", fp(0, 0), fp(10, 0), fp(10, 0), fp(20, 0), SEGMENTS_OVERLAP, 2, fp(10, 0), 1.0f, 0.0f},
        {"gap along the line", fp(0, 0), fp(10, 0), fp(10.02f, 0), fp(20, 0), SEGMENTS_APART, 0, fp(0, 0), 0, 0},
        {"unit segments 0.002 apart", fp(0, 0), fp(1, 0), fp(1.002f, 0), fp(2, 0), SEGMENTS_APART, 0, fp(0, 0), 0, 0},
        {"overlap", fp(0, 0), fp(10, 0), fp(5, 0), fp(15, 0), SEGMENTS_OVERLAP, 2, fp(5, 0), 0.5f, 0.0f},
        {"parallel apart", fp(0, 0), fp(10, 0), fp(0, 1), fp(10, 1), SEGMENTS_APART, 0, fp(0, 0), 0, 0},
        {"zero-length A off B", fp(3, 3), fp(3, 3), fp(0, 0), fp(10, 0), SEGMENTS_APART, 0, fp(0, 0), 0, 0},
        {"zero-length A on B", fp(3, 0), fp(3, 0), fp(0, 0), fp(10, 0), SEGMENTS_OVERLAP, 2, fp(3, 0), 0.0f, 0.3f},
        {"zero-length B on A", fp(0, 0), fp(10, 0), fp(3, 0), fp(3, 0), SEGMENTS_OVERLAP, 2, fp(3, 0), 0.3f, 0.0f},
        {"zero-length B off A", fp(0, 0), fp(10, 0), fp(3, 3), fp(3, 3), SEGMENTS_APART, 0, fp(0, 0), 0, 0},
        {"both zero-length, apart", fp(0, 0), fp(0, 0), fp(3, 3), fp(3, 3), SEGMENTS_APART, 0, fp(0, 0), 0, 0},
    };
    for (const Case &c : cases) {
        // The start values lie outside what the function may answer, so an output it leaves
        // unwritten fails a comparison or the range check.
        int16_t kind = -5;
        uint16_t count = 99;
        FLOAT_POINT pts[2];
        PARAMETER pa[2] = {-9, -9}, pb[2] = {-9, -9};
        intersectSegments(c.a0, c.a1, c.b0, c.b1, &kind, &count, pts, pa, pb);
        EXPECT_EQ(kind, c.kind) << c.name;
        EXPECT_EQ(count, c.count) << c.name;
        if (count > 0) {
            EXPECT_NEAR(pts[0].x, c.p0.x, 1e-4) << c.name;
            EXPECT_NEAR(pts[0].y, c.p0.y, 1e-4) << c.name;
            EXPECT_NEAR(pa[0], c.pa0, 1e-4) << c.name;
            EXPECT_NEAR(pb[0], c.pb0, 1e-4) << c.name;
            // A zero-length segment has no length to divide by, so a missed special case would
            // turn up here as NaN in the parameters.
            for (int i = 0; i < count; ++i) {
                EXPECT_FALSE(std::isnan(pa[i]) || std::isnan(pb[i])) << c.name;
                EXPECT_TRUE(pa[i] >= 0 && pa[i] <= 1 && pb[i] >= 0 && pb[i] <= 1) << c.name;
            }
        }
    }
    // End to end: the two points coincide.
    int16_t kind;
    uint16_t count;
    FLOAT_POINT pts[2];
    PARAMETER pa[2], pb[2];
    // The table compares the place of pts[0] alone, so the touching pair is run again to read the
    // second point.
    intersectSegments(fp(0, 0), fp(10, 0), fp(10, 0), fp(20, 0), &kind, &count, pts, pa, pb);
    EXPECT_NEAR(pts[1].x, 10.0f, 1e-4);
}

TEST(Planar, ClassifyCrossingCodes)
{
    // An answer of 0 rules a meeting out, while 1 does not prove one: the collinear pair below is
    // 10 apart and still gets 1.
    CROSSING_SIDES s;
    EXPECT_EQ(classifyCrossing(fp(0, 0), fp(10, 0), fp(5, 1), fp(6, 2), &s), 0);
    EXPECT_EQ(classifyCrossing(fp(0, 0), fp(10, 0), fp(5, -1), fp(5, 1), &s), 1);
    s = CROSSING_SIDES();
    EXPECT_EQ(classifyCrossing(fp(0, 0), fp(10, 0), fp(20, 0), fp(30, 0), &s), 1);  // collinear, apart
    // Or-ing the sides gives 0 only when each of them is 0, that is when the ends all lie on the
    // common line.
    EXPECT_EQ(s.side_of_a | s.side_of_b | s.side_of_c | s.side_of_d, 0);
    EXPECT_EQ(classifyCrossing(fp(0, 0), fp(10, 0), fp(15, -1), fp(15, 1), &s), 0);  // beyond the end
}

TEST(Planar, ProjectOntoLine)
{
    float distance;
    FLOAT_POINT foot;
    // The call writes the foot's x and y and has to leave this tag alone.
    foot.tag = 7;
    PARAMETER t;
    projectOntoLine(fp(15, 3), fp(0, 0), fp(10, 0), &distance, &foot, &t);
    EXPECT_FLOAT_EQ(foot.x, 15.0f);
    EXPECT_FLOAT_EQ(foot.y, 0.0f);
    EXPECT_EQ(foot.tag, 7);
    EXPECT_FLOAT_EQ(distance, 3.0f);
    // The parameter is not held to 0..1: a foot at x = 15 on a line of length 10 gives 1.5.
    EXPECT_FLOAT_EQ(t, 1.5f);
    // A zero-length line: the foot is its point, parameter 0.
    projectOntoLine(fp(3, 4), fp(0, 0), fp(0, 0), &distance, &foot, &t);
    EXPECT_FLOAT_EQ(distance, 5.0f);
    EXPECT_EQ(foot.x, 0.0f);
    EXPECT_EQ(t, 0.0f);
    // The parameter output may be null for callers that do not need it.
    projectOntoLine(fp(3, 4), fp(0, 0), fp(0, 0), &distance, &foot, nullptr);
}

// A point against a polygon and the ray test's expected answer.
struct RAY_CASE {
    const char *name;
    // Points at a vector owned by the calling test, which has to outlive the table.
    const std::vector<FLOAT_POINT> *poly;
    FLOAT_POINT p;
    int16_t expected;
};

// Taking the table by reference lets N be deduced, so a new row needs no count. The box starts
// empty for each row, so the call has to work out the polygon's own box, and it must leave it
// filled even where the box alone settles the answer.
template <size_t N>
void expectRayAnswers(const RAY_CASE (&cases)[N])
{
    for (const RAY_CASE &c : cases) {
        FLOAT_BBOX cache;
        EXPECT_EQ(pointInPolygon(c.p, int32_t(c.poly->size()), c.poly->data(), &cache), c.expected) << c.name;
        EXPECT_FALSE(cache.isEmpty()) << c.name;
    }
}

TEST(Planar, PointInPolygonBoundaries)
{
    std::vector<FLOAT_POINT> sq = {fp(0, 0), fp(10, 0), fp(10, 10), fp(0, 10)};
    // A concave polygon with a horizontal edge on the ray of y = 5 and a
    // vertex (the notch tip) on the ray of y = 4.
    std::vector<FLOAT_POINT> notch = {fp(0, 0), fp(10, 0), fp(10, 10), fp(6, 10), fp(6, 5),
                                      fp(3, 5), fp(3, 10), fp(0, 10)};
    std::vector<FLOAT_POINT> diamond = {fp(5, 0), fp(10, 5), fp(5, 10), fp(0, 5)};
    // The outline comes up to y = 3 at (5,3), runs left along it over two
    // edges to (3,3) and leaves upwards.
    std::vector<FLOAT_POINT> run = {fp(-4, -5), fp(2, -2), fp(3, -1), fp(2, 1), fp(5, 3),
                                    fp(4, 3),   fp(3, 3),  fp(2, 4),  fp(-2, 4), fp(-2, 0)};
    // The rows 0.001 and 0.0005 left of the square pin the margin from both sides. In the run
    // polygon the three corners at y = 3 count as lying on the same side of the ray, so of the
    // edges near it only (3,3)-(2,4) and (-2,4)-(-2,0) cross, at x = 3 and x = -2. From x = -4
    // both lie to the right, which is outside; from x = -1 only the first does, which is inside.
    const RAY_CASE cases[] = {
        {"centre", &sq, fp(5, 5), -1},
        {"far away", &sq, fp(50, 5), 1},
        {"just left of the box", &sq, fp(-0.001f, 5), 1},
        {"within the box margin left of a vertical edge", &sq, fp(-0.0005f, 5), 0},
        {"on a vertical edge", &sq, fp(10, 5), 0},
        {"on the top edge", &sq, fp(5, 0), 0},
        {"on the bottom edge", &sq, fp(5, 10), 0},
        {"on a corner", &sq, fp(0, 0), 0},
        {"ray along the top edge from outside", &sq, fp(-0.0005f, 0), 0},
        {"ray through the notch's horizontal edge", &notch, fp(1, 5), -1},
        {"inside the notch", &notch, fp(4.5f, 7), 1},
        {"below the notch on the ray through a corner", &notch, fp(1, 4.9999f), -1},
        {"right of the notch", &notch, fp(8, 7), -1},
        {"on the notch floor", &notch, fp(4, 5), 0},
        {"ray through two side corners of a diamond", &diamond, fp(2, 5), -1},
        {"left of a diamond on the corner ray", &diamond, fp(-0.0001f, 5), 0},
        {"ray through the top corner of a diamond, outside", &diamond, fp(1, 0), 1},
        {"inside a diamond off the corners", &diamond, fp(5, 3), -1},
        {"ray along a run of two edges, crossing", &run, fp(-4, 3), 1},
        {"ray along a run of two edges, inside", &run, fp(-1, 3), -1},
        {"on the second edge of a run", &run, fp(3.5f, 3), 0},
    };
    expectRayAnswers(cases);
    // The box test answers first: a point left of the cached box never
    // looks at the (here bogus) vertices.
    FLOAT_BBOX cached(0, 0, 10, 10);
    // This triangle does contain (-0.001,5), so looking at the vertices would give -1. The
    // expected 1 can only come from the box, which also means that a box kept from other vertices
    // decides the answer.
    FLOAT_POINT bogus[3] = {fp(-100, -100), fp(100, -100), fp(0, 100)};
    EXPECT_EQ(pointInPolygon(fp(-0.001f, 5), 3, bogus, &cached), 1);
}

// Rays through vertices, along horizontal edges and points on edges.  A
// point within 0.001 of an edge is on the boundary (0); otherwise a vertex
// on the ray counts as lying above it (the half-open crossing rule), so an
// outline passing through the ray at a vertex is crossed once and one
// touching it at a vertex is not crossed.
TEST(Planar, PointInPolygonRaysThroughVertices)
{
    // (3,-1) is the rightmost corner: the ray from left of it passes
    // through it from a point inside.
    std::vector<FLOAT_POINT> wedge = {fp(-9, -10), fp(3, -1), fp(-6, 4)};
    // A house: the roof peak (5,-5) touches the ray y = -5 from below,
    // the eaves (0,0) and (10,0) carry the ray of y = 0 through corners.
    std::vector<FLOAT_POINT> house = {fp(0, 0), fp(5, -5), fp(10, 0), fp(10, 10), fp(0, 10)};
    // A zigzag whose lower corners (2,6) and (6,6) and upper corner (4,2)
    // sit on rays the probes use; (8,2) is a corner the ray leaves along an
    // edge going up.
    std::vector<FLOAT_POINT> zigzag = {fp(0, 0), fp(8, 0), fp(8, 2), fp(6, 6), fp(4, 2),
                                       fp(2, 6), fp(0, 6)};
    // A step: a horizontal edge from (4,4) to (8,4) on the ray y = 4
    // between an edge coming down and one going further down.
    std::vector<FLOAT_POINT> step = {fp(0, 0), fp(4, 0), fp(4, 4), fp(8, 4), fp(8, 8), fp(0, 8)};
    // The slanted probes start from (-3,-5.5), the middle of the wedge's edge from (-9,-10) to
    // (3,-1), and step off along its unit normal (-0.6,0.8): 0.0009 times that is
    // (-0.00054,0.00072), still on the boundary, and 0.002 times that is clear of it. For the
    // step, y = 4 is crossed at x = 0 and x = 8 and the horizontal edge adds nothing, so x = -1
    // sees two crossings, x = 2 one and x = 9 none.
    const RAY_CASE cases[] = {
        {"through the rightmost corner, just below it", &wedge, fp(0.5f, -0.999999f), -1},
        {"through the rightmost corner, on its ray", &wedge, fp(0.5f, -1), -1},
        {"through the rightmost corner, just above it", &wedge, fp(0.5f, -1.000001f), -1},
        {"left of the wedge on the corner's ray", &wedge, fp(-12, -1), 1},
        {"beside the roof peak on its ray", &house, fp(2, -5), 1},
        {"left of the house on the peak's ray", &house, fp(-1, -5), 1},
        {"under the eaves on their ray", &house, fp(5, 0), -1},
        {"left of the house on the eaves' ray", &house, fp(-1, 0), 1},
        {"between the teeth on the lower corners' ray", &zigzag, fp(4, 6), 1},
        {"right of the teeth on the lower corners' ray", &zigzag, fp(7, 6), 1},
        {"between the teeth on the upper corner's ray", &zigzag, fp(3, 2), -1},
        {"in the notch above the upper corner", &zigzag, fp(4, 3), 1},
        {"beside the upper corner just past its ray", &zigzag, fp(4.5f, 2.0002f), -1},
        {"left of the zigzag on the lower corners' ray", &zigzag, fp(-1, 6), 1},
        {"inside, on the ray of the corner leaving up", &zigzag, fp(7, 2), -1},
        {"left of the step on its edge's ray", &step, fp(-1, 4), 1},
        {"inside the step on its edge's ray", &step, fp(2, 4), -1},
        {"right of the step's edge on its ray", &step, fp(9, 4), 1},
        {"on the step's horizontal edge", &step, fp(6, 4), 0},
        {"on the step's corner", &step, fp(4, 4), 0},
        {"on a slanted edge", &zigzag, fp(5, 4), 0},
        {"0.0009 from a slanted edge", &wedge, fp(-3.00054f, -5.49928f), 0},
        {"0.002 from a slanted edge", &wedge, fp(-3.0012f, -5.4984f), -1},
        {"0.0009 above a horizontal edge", &step, fp(6, 3.9991f), 0},
        {"0.002 above a horizontal edge", &step, fp(6, 3.998f), 1},
    };
    expectRayAnswers(cases);
}

// Random star polygons with fractional corners, probed on rays through
// each corner and a hair either side of it, against a plain crossing count
// in double for points clear of the boundary.
TEST(Planar, PointInPolygonOnRaysNearCorners)
{
    // Distance from p to the segment a-b. Holding t to 0..1 measures to the nearer end when the
    // foot falls beyond the segment, and a zero-length edge uses t = 0, its single point.
    auto distance = [](const FLOAT_POINT &p, const FLOAT_POINT &a, const FLOAT_POINT &b) {
        double dx = double(b.x) - a.x, dy = double(b.y) - a.y, l2 = dx * dx + dy * dy;
        double t = l2 > 0 ? std::clamp(((double(p.x) - a.x) * dx + (double(p.y) - a.y) * dy) / l2, 0.0, 1.0) : 0.0;
        return std::hypot(double(p.x) - a.x - t * dx, double(p.y) - a.y - t * dy);
    };
    // An edge counts when exactly one of its ends has y greater than the ray's. Horizontal edges
    // therefore drop out before the division, and yi - yj is never 0. j trails i and starts at the
    // last corner, which closes the ring.
    auto crossingCount = [](const FLOAT_POINT &p, const std::vector<FLOAT_POINT> &poly) {
        bool inside = false;
        for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
            double yi = poly[i].y, yj = poly[j].y;
            if ((yi > p.y) != (yj > p.y) && poly[j].x + (p.y - yj) * (poly[i].x - poly[j].x) / (yi - yj) > p.x)
                inside = !inside;
        }
        return int16_t(inside ? -1 : 1);
    };
    // The offsets stay inside the 0.001 margin and lie on both sides of each corner's height. For
    // corners beyond 32 in y the spacing of floats is about 4e-6, so the 1e-6 offsets round away
    // and repeat the exact height.
    const float offsets[] = {0.0f, 1e-6f, -1e-6f, 1e-4f, -1e-4f, 9e-4f, -9e-4f};
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> coord(-50, 50);
        // Even seeds round the corners to whole numbers from -10 to 10, which makes shared heights
        // and horizontal edges common; odd seeds keep fractions.
        const bool integer = seed % 2 == 0;
        std::vector<std::pair<double, FLOAT_POINT>> by_angle;
        for (int i = 0, n = 3 + int(rng() % 9); i < n; ++i) {
            float x = coord(rng), y = coord(rng);
            if (integer) {
                x = std::round(x / 5);
                y = std::round(y / 5);
            }
            by_angle.emplace_back(std::atan2(double(y), double(x)), fp(x, y));
        }
        // Ordering by angle about the origin turns loose corners into an outline that goes round
        // in one direction.
        std::sort(by_angle.begin(), by_angle.end(), [](auto &a, auto &b) { return a.first < b.first; });
        std::vector<FLOAT_POINT> poly;
        // A corner equal to the one just kept is dropped, which avoids zero-length edges between
        // neighbours in the list. Too few may then remain, hence the size check that follows.
        for (auto &[angle, p] : by_angle)
            if (poly.empty() || !(poly.back() == p))
                poly.push_back(p);
        if (poly.size() < 3)
            continue;
        for (const FLOAT_POINT &corner : poly) {
            for (float offset : offsets) {
                for (int k = 0; k < 8; ++k) {
                    // For fractional corners x is stretched by 1.2 to reach 60, past the outline's
                    // limit of 50, so points on both sides are probed. For whole-number corners,
                    // odd k shifts x by a half to fall between them.
                    FLOAT_POINT p = fp(integer ? std::round(coord(rng) / 5) + 0.5f * float(k % 2) : coord(rng) * 1.2f,
                                       corner.y + offset);
                    double clearance = 1e9;
                    for (size_t i = 0; i < poly.size(); ++i)
                        clearance = std::min(clearance, distance(p, poly[i], poly[(i + 1) % poly.size()]));
                    // Near the boundary pointInPolygon may answer 0, which crossingCount never
                    // does, so the comparison is kept to points at least ten margins away.
                    if (clearance < 0.01)
                        continue;
                    FLOAT_BBOX cache;
                    ASSERT_EQ(pointInPolygon(p, int32_t(poly.size()), poly.data(), &cache), crossingCount(p, poly))
                        << "at " << p.x << "," << p.y;
                }
            }
        }
    }
}

TEST(Planar, PointInPolygonAgreesWithWindingOffTheBoundary)
{
    // Vertices of a star on a coarse grid, probed on a finer grid that
    // hits vertex heights and edge ends.
    std::vector<FLOAT_POINT> star = {fp(5, 0), fp(6, 4), fp(10, 4), fp(7, 6), fp(9, 10),
                                     fp(5, 7), fp(1, 10), fp(3, 6), fp(0, 4), fp(4, 4)};
    // windingTest takes control points, so the star is copied in the same order for both tests to
    // see one outline.
    std::vector<CONTROL_PT> cstar;
    for (const FLOAT_POINT &p : star)
        cstar.push_back(CONTROL_PT{p.x, p.y});
    int disagreements = 0;
    // In half units this covers -1 to 11, one unit beyond the star on each side.
    for (int iy = -2; iy <= 22; ++iy) {
        for (int ix = -2; ix <= 22; ++ix) {
            FLOAT_POINT p = fp(ix * 0.5f, iy * 0.5f);
            FLOAT_BBOX cache;
            int16_t ray = pointInPolygon(p, int32_t(star.size()), star.data(), &cache);
            int16_t wind = windingTest(CONTROL_PT{p.x, p.y}, int32_t(cstar.size()), cstar.data());
            // A 0 from either test is passed over, so the two need not agree on how wide the
            // boundary is, only on inside and outside.
            if (ray != 0 && wind != 0 && ray != wind) {
                ++disagreements;
                ADD_FAILURE() << "at " << p.x << "," << p.y << " ray " << ray << " winding " << wind;
            }
        }
    }
    EXPECT_EQ(disagreements, 0);
}

TEST(Planar, PointInPolygonOnRandomGridStars)
{
    // Star-shaped polygons with integer corners, probed on a grid that
    // puts rays through corners and along horizontal edges: off the
    // boundary the ray answer must agree with the winding answer.
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 rng(seed);
        int n = 3 + int(rng() % 9);
        std::vector<std::pair<double, FLOAT_POINT>> by_angle;
        for (int i = 0; i < n; ++i) {
            // Whole numbers from -5 to 5, taken straight from the generator without a
            // distribution, whose results may differ between standard libraries.
            float x = float(int(rng() % 11) - 5), y = float(int(rng() % 11) - 5);
            // The origin has no direction to sort by, so it is moved to (1,0).
            if (x == 0 && y == 0)
                x = 1;
            by_angle.emplace_back(std::atan2(double(y), double(x)), fp(x, y));
        }
        std::sort(by_angle.begin(), by_angle.end(), [](auto &a, auto &b) { return a.first < b.first; });
        std::vector<FLOAT_POINT> poly;
        std::vector<CONTROL_PT> cpoly;
        for (auto &[angle, p] : by_angle) {
            if (!poly.empty() && poly.back() == p)
                continue;
            poly.push_back(p);
            cpoly.push_back(CONTROL_PT{p.x, p.y});
        }
        // With whole-number corners twice the area is a whole number, so the smallest area other
        // than 0 is 0.5. Anything below that is an outline folded flat, with no inside to test.
        if (poly.size() < 3 || std::fabs(polygonArea(int32_t(poly.size()), poly.data())) < 0.5f)
            continue;
        // Corners and edge midpoints lie on the boundary.
        for (size_t i = 0; i < poly.size(); ++i) {
            const FLOAT_POINT &a = poly[i], &b = poly[(i + 1) % poly.size()];
            FLOAT_BBOX cache;
            EXPECT_EQ(pointInPolygon(a, int32_t(poly.size()), poly.data(), &cache), 0) << a.x << "," << a.y;
            // Halves of small whole numbers are exact in float, so the midpoint lies on the edge
            // without rounding.
            FLOAT_POINT mid = fp((a.x + b.x) / 2, (a.y + b.y) / 2);
            EXPECT_EQ(pointInPolygon(mid, int32_t(poly.size()), poly.data(), &cache), 0) << mid.x << "," << mid.y;
        }
        for (int iy = -12; iy <= 12; ++iy) {
            for (int ix = -12; ix <= 12; ++ix) {
                FLOAT_POINT p = fp(ix * 0.5f, iy * 0.5f);
                FLOAT_BBOX cache;
                int16_t ray = pointInPolygon(p, int32_t(poly.size()), poly.data(), &cache);
                int16_t wind = windingTest(CONTROL_PT{p.x, p.y}, int32_t(cpoly.size()), cpoly.data());
                if (ray != 0 && wind != 0) {
                    ASSERT_EQ(ray, wind) << "at " << p.x << "," << p.y;
                }
            }
        }
    }
}

TEST(Planar, WindingTestAndSides)
{
    CONTROL_PT sq[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    EXPECT_EQ(windingTest(CONTROL_PT{5, 5}, 4, sq), -1);
    EXPECT_EQ(windingTest(CONTROL_PT{5, 0}, 4, sq), 0);
    EXPECT_EQ(windingTest(CONTROL_PT{50, 50}, 4, sq), 1);
    // With no points there is nothing to be inside of, so the answer is outside.
    EXPECT_EQ(windingTest(CONTROL_PT{5, 5}, 0, sq), 1);

    CONTROL_PT a{0, 0}, b{10, 0};
    // Points strictly on both sides give 4, even with a third one on the line. Without such a
    // split, one point on the line makes the answer 0, as plus shows with (3,0); points on one
    // side give that side's orientation.
    CONTROL_PT both[3] = {{1, 1}, {1, -1}, {0, 0}};
    CONTROL_PT on[2] = {{1, 0}, {5, 0}};
    CONTROL_PT plus[2] = {{1, 1}, {3, 0}};
    CONTROL_PT minus[2] = {{1, -1}, {2, -2}};
    EXPECT_EQ(pointsSideOfLine(3, both, a, b), 4);
    EXPECT_EQ(pointsSideOfLine(2, on, a, b), 0);
    EXPECT_EQ(pointsSideOfLine(2, plus, a, b), 0);
    EXPECT_EQ(pointsSideOfLine(1, plus, a, b), orientation(plus[0], a, b));
    EXPECT_EQ(pointsSideOfLine(2, minus, a, b), orientation(minus[0], a, b));
    // No points or a null array give -127, which is none of the side codes, so callers have to
    // tell it apart from a negative side.
    EXPECT_EQ(pointsSideOfLine(0, on, a, b), -127);
    EXPECT_EQ(pointsSideOfLine(2, nullptr, a, b), -127);
}

} // namespace
