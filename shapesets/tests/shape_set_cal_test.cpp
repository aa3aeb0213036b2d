// The outline set calculator: union, difference and intersection, held to
// Boost.Geometry on random polygon pairs and checked on the edge cases of
// nesting, identical loops and sets that do not touch.
#include <gtest/gtest.h>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <boost/geometry/geometries/multi_polygon.hpp>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>

#include "shapesets/shape_set_cal.h"
#include "shapesets/tests/loop_test_support.h"

namespace {

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BPolygon = bg::model::polygon<BPoint>;
using BMulti = bg::model::multi_polygon<BPolygon>;

using Rings = std::vector<Pts>;

std::unique_ptr<SHAPE_SET_CAL> calSetOf(const Rings &rings) { return setOfRings(rings); }

// Declared ahead because inside calls it before its definition.
BPolygon boostPolygon(const Pts &ring);

// Even-odd membership over every loop of a set, each loop's flattened
// outline tested by the reference.
bool inside(SHAPE_SET_CAL *set, FLOAT_POINT p)
{
    // An operation can hand back null when nothing is left, so a null set, like one without a loop
    // list, holds no points.
    if (set == nullptr || set->loop_list_ptr == nullptr)
        return false;
    bool in = false;
    // Each loop that contains the point flips the answer: a point in a hole lies in the outer loop
    // and in the hole's loop, flips twice and ends outside. The test is strict, so a point exactly
    // on an outline does not count as within that loop.
    for (LOOP *loop : set->loop_list_ptr->members()) {
        Pts ring(loop->viewVertices(), loop->viewVertices() + loop->viewVertexCount());
        if (bg::within(BPoint(p.x, p.y), boostPolygon(ring)))
            in = !in;
    }
    return in;
}

// The even-odd area: each loop counts positively at even depth and
// negatively at odd depth.
double evenOddArea(SHAPE_SET_CAL *set)
{
    if (set == nullptr || set->loop_list_ptr == nullptr)
        return 0.0;
    // The signs below read each loop's depth, so the depths have to be computed first.
    set->loop_list_ptr->computeDepths();
    double sum = 0;
    // The absolute value makes the direction of a loop irrelevant; only its depth sets the sign. A
    // 30 square with a 10 square hole and a 5 square in the hole gives 900 - 100 + 25 = 825.
    for (LOOP *loop : set->loop_list_ptr->members())
        sum += (loop->depth % 2 == 0 ? 1 : -1) * std::fabs(double(loop->viewArea()));
    return sum;
}

BPolygon boostPolygon(const Pts &ring)
{
    BPolygon poly;
    for (const FLOAT_POINT &p : ring)
        bg::append(poly.outer(), BPoint(p.x, p.y));
    // The ring arrives open and in either direction. This repeats the first point at the end and
    // turns the ring the way the polygon type expects; without it area could come out negative and
    // boundaryDistance would miss the closing edge.
    bg::correct(poly);
    return poly;
}

double boundaryDistance(const BPolygon &poly, BPoint p)
{
    // The ring is measured as a line because the distance from a point inside a polygon to that
    // polygon is zero, while callers need the distance to the outline from either side.
    bg::model::linestring<BPoint> line(poly.outer().begin(), poly.outer().end());
    return bg::distance(p, line);
}

// A random star-shaped polygon around a centre: simple by construction.
Pts calStar(std::mt19937 &rng, float cx, float cy, float r_min, float r_max, int n)
{
    std::uniform_real_distribution<float> radius(r_min, r_max), jitter(0.1f, 0.9f);
    Pts out;
    for (int i = 0; i < n; ++i) {
        // The jitter keeps vertex i between 0.1 and 0.9 of its own sector, so the angles rise
        // strictly and neighbours stay at least 0.2 of a sector apart: 0.9 in one sector to 1.1 in
        // the next.
        double a = 2 * M_PI * (i + jitter(rng)) / n;
        float r = radius(rng);
        out.push_back(fp(cx + r * float(std::cos(a)), cy + r * float(std::sin(a))));
    }
    return out;
}

class ShapeSetCal : public LibraryTest {};

enum SET_OP { SET_UNION, SET_DIFFERENCE, SET_INTERSECTION };
const char *opName(SET_OP op) { return op == SET_UNION ? "union" : op == SET_DIFFERENCE ? "difference" : "intersection"; }

// The operations return raw pointers that the caller owns, so they are wrapped at once. The
// pointer may be null for an empty result. Operand order matters for the difference, which takes b
// away from a.
std::unique_ptr<SHAPE_SET_CAL> apply(SET_OP op, SHAPE_SET_CAL &a, SHAPE_SET_CAL &b)
{
    switch (op) {
    case SET_UNION:
        return std::unique_ptr<SHAPE_SET_CAL>(a.plus(&b));
    case SET_DIFFERENCE:
        return std::unique_ptr<SHAPE_SET_CAL>(a.minus(&b));
    default:
        return std::unique_ptr<SHAPE_SET_CAL>(a * b);
    }
}

BMulti reference(SET_OP op, const BPolygon &pa, const BPolygon &pb)
{
    // The answer can fall into several pieces, as when one shape cuts another in two, so it is
    // collected as a multi-polygon.
    BMulti want;
    if (op == SET_UNION)
        bg::union_(pa, pb, want);
    else if (op == SET_DIFFERENCE)
        bg::difference(pa, pb, want);
    else
        bg::intersection(pa, pb, want);
    return want;
}

TEST_F(ShapeSetCal, RandomPolygonPairsAgreeWithBoostGeometry)
{
    // The fixed seed repeats the same pairs from run to run, and the trace prints it with the
    // trial and operation of a failure. Adding or reordering a draw from rng changes all the cases
    // after it.
    const uint32_t seed = 20261213;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> offset(-30.0f, 30.0f), unit(0.0f, 1.0f);
    std::uniform_int_distribution<int> corners(3, 24);
    const int trials = 200, samples = 60;
    int compared = 0;
    for (int trial = 0; trial < trials; ++trial) {
        Pts ra = calStar(rng, 50, 50, 15, 40, corners(rng));
        Pts rb = calStar(rng, 50 + offset(rng), 50 + offset(rng), 10, 40, corners(rng));
        BPolygon pa = boostPolygon(ra), pb = boostPolygon(rb);
        for (SET_OP op : {SET_UNION, SET_DIFFERENCE, SET_INTERSECTION}) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << " trial " << trial << " " << opName(op));
            // The operands are built anew for each operation, so none sees what an earlier one did
            // to its loops.
            auto a = calSetOf({ra}), b = calSetOf({rb});
            auto result = apply(op, *a, *b);
            ASSERT_FALSE(errorPending());
            BMulti want = reference(op, pa, pb);
            // Crossings closer than 0.1 count as one, so a sliver narrower
            // than that may go: about a square unit in all.
            double want_area = bg::area(want), got_area = evenOddArea(result.get());
            // The slack is one square unit plus a ten-thousandth of the area: for an area of 2000
            // it is 1.2.
            EXPECT_NEAR(got_area, want_area, 1.0 + 1e-4 * want_area);
            // Points away from both boundaries (and so from any sliver) are
            // in or out of both answers.
            for (int s = 0; s < samples; ++s) {
                // Samples run from -10 to 110 each way. That covers the first polygon, which stays
                // within 10 to 90, and leaves room outside it, so both answers get tested.
                FLOAT_POINT p = fp(unit(rng) * 120 - 10, unit(rng) * 120 - 10);
                BPoint q(p.x, p.y);
                if (boundaryDistance(pa, q) < 0.1 || boundaryDistance(pb, q) < 0.1)
                    continue;
                EXPECT_EQ(inside(result.get(), p), bg::within(q, want)) << "at " << p.x << "," << p.y;
                ++compared;
            }
        }
    }
    // Guards against a test that passes because the boundary filter skipped nearly everything: of
    // the 200 * 60 * 3 = 36000 samples, more than 24000 must have been compared.
    EXPECT_GT(compared, trials * samples * 2);
}

// A smooth (Bezier) loop through points around a circle.
std::unique_ptr<SHAPE_SET_CAL> smoothSetOf(float cx, float cy, float r, int n)
{
    Pts points;
    for (int i = 0; i < n; ++i)
        points.push_back(fp(cx + r * float(std::cos(2 * M_PI * i / n)), cy + r * float(std::sin(2 * M_PI * i / n))));
    auto *list = new LOOP_LIST;
    LOOP *loop = new LOOP(points.data(), int32_t(points.size()));
    // The loop and then the list are handed over by address, and this function neither uses nor
    // frees them afterwards.
    list->_addLoopIfValid(&loop);
    return std::make_unique<SHAPE_SET_CAL>(&list);
}

// The flattened outline of a set's only loop.
BPolygon flattened(SHAPE_SET_CAL &set)
{
    // Needs a set that has a loop list with a loop in it; neither is checked here.
    LOOP *loop = set.loop_list_ptr->first();
    Pts ring(loop->viewVertices(), loop->viewVertices() + loop->viewVertexCount());
    return boostPolygon(ring);
}

TEST_F(ShapeSetCal, CurvedLoopsCrossing)
{
    for (SET_OP op : {SET_UNION, SET_DIFFERENCE, SET_INTERSECTION}) {
        SCOPED_TRACE(opName(op));
        auto a = smoothSetOf(50, 50, 20, 8), b = smoothSetOf(65, 55, 20, 8);
        ASSERT_EQ(a->viewShapeType(), LOOP_CURVED);
        // The reference outlines are taken before the operation runs, so nothing it does to the
        // operands can reach them.
        BPolygon pa = flattened(*a), pb = flattened(*b);
        BMulti want = reference(op, pa, pb);
        auto r = apply(op, *a, *b);
        ASSERT_FALSE(errorPending());
        ASSERT_NE(r, nullptr);
        // The centres are about 15.8 apart and both radii are 20, so the outlines cross twice and
        // each operation leaves a single piece.
        EXPECT_EQ(r->loopCount(), 1);
        // The result has to stay curved; an answer assembled from the flattened outlines would
        // match in area but fail here.
        EXPECT_EQ(r->viewShapeType(), LOOP_CURVED);
        // Both sides see the curves through flattenings of 0.06 tolerance.
        EXPECT_NEAR(evenOddArea(r.get()), bg::area(want), 0.01 * bg::area(want));
        // A crossing's parameter on a curve comes from its flattening, so
        // the pieces meet there to within that tolerance.
        for (LOOP *loop : r->loop_list_ptr->members())
            EXPECT_TRUE(ringClosed(*loop, 0.12f));
        // The grid runs over 26 to 86 by 26 to 78, a little beyond the circles' points at 30 to 85
        // by 30 to 75, so it has points inside and outside each result.
        for (float x = 26; x < 90; x += 4)
            for (float y = 26; y < 80; y += 4) {
                BPoint q(x, y);
                if (boundaryDistance(pa, q) < 0.5 || boundaryDistance(pb, q) < 0.5)
                    continue;
                EXPECT_EQ(inside(r.get(), fp(x, y)), bg::within(q, want)) << x << "," << y;
            }
    }
}

TEST_F(ShapeSetCal, OverlappingSquares)
{
    // The squares share a 5 by 5 corner, so the areas are 100 + 100 - 25 = 175, 100 - 25 = 75 and
    // 25. The outside point of the union, (12, 2), lies within its bounding box but in the notch
    // beside the lower square.
    struct CASE {
        SET_OP op;
        double area;
        FLOAT_POINT in, out;
    } cases[] = {
        {SET_UNION, 175, fp(12, 12), fp(12, 2)},
        {SET_DIFFERENCE, 75, fp(2, 2), fp(7, 7)},
        {SET_INTERSECTION, 25, fp(7, 7), fp(2, 2)},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(opName(c.op));
        auto a = calSetOf({square(0, 0, 10)}), b = calSetOf({square(5, 5, 10)});
        auto r = apply(c.op, *a, *b);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->loopCount(), 1);
        EXPECT_NEAR(evenOddArea(r.get()), c.area, 1e-3);
        EXPECT_TRUE(inside(r.get(), c.in));
        EXPECT_FALSE(inside(r.get(), c.out));
        EXPECT_EQ(r->shape_type, LOOP_STRAIGHT);
        // The count stored in the set must agree with what its list adds up, and each loop must
        // point back to the result, not to an operand.
        EXPECT_EQ(r->total_elmt_count, r->loop_list_ptr->totalElmtCount());
        for (LOOP *loop : r->loop_list_ptr->members()) {
            EXPECT_EQ(loop->shape_set_ptr, r.get());
            EXPECT_TRUE(ringClosed(*loop, 1e-3f));
        }
    }
}

TEST_F(ShapeSetCal, NestingWithoutCrossings)
{
    // B inside A; A with a hole; sets apart.
    const Rings outer = {square(0, 0, 30)}, inner = {square(10, 10, 5)}, apart = {square(100, 0, 10)},
                holed = {square(0, 0, 30), square(10, 10, 10)}, in_hole = {square(12, 12, 5)};
    struct CASE {
        const char *name;
        const Rings &a, &b;
        SET_OP op;
        // Holes count as loops: the outer square minus the inner one has 2, the outline and the
        // hole, with area 900 - 25 = 875.
        int loops;
        double area;
    } cases[] = {
        {"inner into outer", outer, inner, SET_UNION, 1, 900},
        {"outer minus inner keeps a hole", outer, inner, SET_DIFFERENCE, 2, 875},
        {"outer times inner is inner", outer, inner, SET_INTERSECTION, 1, 25},
        {"inner times outer is inner", inner, outer, SET_INTERSECTION, 1, 25},
        {"inner minus outer is nothing", inner, outer, SET_DIFFERENCE, 0, 0},
        {"apart: union keeps both", outer, apart, SET_UNION, 2, 1000},
        {"apart: difference is a copy", outer, apart, SET_DIFFERENCE, 1, 900},
        {"apart: intersection is nothing", outer, apart, SET_INTERSECTION, 0, 0},
        {"inside a hole stays apart", holed, in_hole, SET_UNION, 3, 825},
        {"hole minus what lies in it", holed, in_hole, SET_DIFFERENCE, 2, 800},
        {"nothing of the hole is shared", holed, in_hole, SET_INTERSECTION, 0, 0},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        auto a = calSetOf(c.a), b = calSetOf(c.b);
        auto r = apply(c.op, *a, *b);
        ASSERT_FALSE(errorPending());
        // Null counts as no loops, so an empty result may come back as null or as a set without
        // loops.
        EXPECT_EQ(r ? r->loopCount() : 0, c.loops);
        EXPECT_NEAR(evenOddArea(r.get()), c.area, 1e-3);
    }
}

TEST_F(ShapeSetCal, IdenticalOperands)
{
    const Rings plain = {square(0, 0, 20)}, holed = {square(0, 0, 20), square(5, 5, 10)};
    struct CASE {
        const char *name;
        const Rings &rings;
        SET_OP op;
        int loops;
        double area;
    } cases[] = {
        {"union of the same square", plain, SET_UNION, 1, 400},
        {"square minus itself", plain, SET_DIFFERENCE, 0, 0},
        {"square times itself", plain, SET_INTERSECTION, 1, 400},
        {"holed union", holed, SET_UNION, 2, 300},
        // The hole's boundary is no boundary of an empty result.
        {"holed minus itself", holed, SET_DIFFERENCE, 0, 0},
        {"holed times itself", holed, SET_INTERSECTION, 2, 300},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        // Two separate sets with equal coordinates: every edge lies on its twin. Keeping both
        // copies of an outline would show in the loop count, 2 instead of 1 for the plain union.
        auto a = calSetOf(c.rings), b = calSetOf(c.rings);
        auto r = apply(c.op, *a, *b);
        ASSERT_FALSE(errorPending());
        EXPECT_EQ(r ? r->loopCount() : 0, c.loops);
        EXPECT_NEAR(evenOddArea(r.get()), c.area, 1e-3);
    }
    // The same set object on both sides.
    auto a = calSetOf(holed);
    // Here null itself is required, where the table also accepts an empty set. The union below
    // uses the same object again, so the difference must leave it usable.
    EXPECT_EQ(a->minus(a.get()), nullptr);
    std::unique_ptr<SHAPE_SET_CAL> u(a->plus(a.get()));
    ASSERT_NE(u, nullptr);
    EXPECT_NEAR(evenOddArea(u.get()), 300, 1e-3);
}

TEST_F(ShapeSetCal, HoleFilledExactlyByTheOtherSet)
{
    // The second set's edges coincide with the hole's, so both must vanish and leave only the 20
    // by 20 outline.
    auto a = calSetOf({square(0, 0, 20), square(5, 5, 10)}), b = calSetOf({square(5, 5, 10)});
    auto r = apply(SET_UNION, *a, *b);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->loopCount(), 1);
    EXPECT_NEAR(evenOddArea(r.get()), 400, 1e-3);

    // The same with the operands exchanged, the filling square now on the left.
    auto c = calSetOf({square(5, 5, 10)}), d = calSetOf({square(0, 0, 20), square(5, 5, 10)});
    auto s = apply(SET_UNION, *c, *d);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->loopCount(), 1);
    EXPECT_NEAR(evenOddArea(s.get()), 400, 1e-3);
}

TEST_F(ShapeSetCal, ResultsOutliveTheirOperands)
{
    std::unique_ptr<SHAPE_SET_CAL> r;
    {
        // The operands and the intermediate union all die at the end of this block, so the result
        // must not lean on any of their loops.
        auto a = calSetOf({square(0, 0, 10)}), b = calSetOf({square(5, 5, 10)}), c = calSetOf({square(2, 2, 3)});
        std::unique_ptr<SHAPE_SET_CAL> u(a->plus(b.get()));
        ASSERT_NE(u, nullptr);
        r.reset(u->minus(c.get()));
    }
    ASSERT_NE(r, nullptr);
    EXPECT_NEAR(evenOddArea(r.get()), 175 - 9, 1e-3);
    // One copy is constructed and one assigned over an empty set; the source is then destroyed, so
    // each must have loops of its own. The 3 by 3 square lies wholly in the union and leaves 175 -
    // 9 = 166.
    SHAPE_SET_CAL copy(*r);
    SHAPE_SET_CAL assigned;
    assigned = *r;
    r.reset();
    for (SHAPE_SET_CAL *s : {&copy, &assigned}) {
        EXPECT_NEAR(evenOddArea(s), 166, 1e-3);
        for (LOOP *loop : s->loop_list_ptr->members()) {
            // Pairing marks must not survive in a copy, where a leftover pointer could name a loop
            // of a set already gone.
            EXPECT_FALSE(loop->is_paired);
            EXPECT_EQ(loop->pair_loop_ptr, nullptr);
        }
    }
}

TEST_F(ShapeSetCal, ListedParents)
{
    // Nested squares sorted by depth: 0 outer, 1 hole, 2 island; and a loop
    // of another set.
    auto set = calSetOf({square(0, 0, 40), square(10, 10, 20), square(15, 15, 5)});
    // The order matters: the depths are the sort key, and the indices below rely on the sorted
    // order to name outer, hole and island.
    set->loop_list_ptr->computeDepths();
    set->loop_list_ptr->sortByDepth();
    set->attachLoops();
    LOOP *outer = set->loop_list_ptr->at(0), *hole = set->loop_list_ptr->at(1), *island = set->loop_list_ptr->at(2);
    ASSERT_EQ(island->parent_loop_ptr, hole);
    // This square has the same coordinates as the hole but belongs to another set, so its FALSE
    // below shows that equal geometry does not make a parent.
    auto other = calSetOf({square(10, 10, 20)});
    other->attachLoops();
    struct CASE {
        LOOP *a, *b;
        Boolean want;
    } cases[] = {
        {outer, hole, TRUE},    // the parent of B
        {hole, island, TRUE},   // the parent of B
        {outer, island, TRUE},  // the parent of the loop before B
        {island, hole, FALSE},
        {hole, outer, FALSE},   // B of depth 0
        {other->loop_list_ptr->first(), island, FALSE},
    };
    for (const CASE &c : cases) {
        // Starts as neither TRUE nor FALSE, so a call that never writes its answer fails the
        // comparison.
        Boolean got = 2;
        c.a->isListedParentOf(c.b, &got);
        EXPECT_EQ(got, c.want);
    }
}

TEST_F(ShapeSetCal, ListWithoutElementsIsRefusedSilently)
{
    auto *list = new LOOP_LIST;
    SHAPE_SET_CAL set(&list);
    // The constructor clears the caller's pointer even though it refuses the list, so the test has
    // nothing to delete.
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(set.loop_list_ptr, nullptr);
    EXPECT_EQ(errorCode[errorLevel], 10000);
    // The refusal is expected, so its recorded error is cleared before the test ends.
    clearError();
}

} // namespace
