/*
 * Runs a polyline shape through its geometry, knot editing, transforms and storage, and compares
 * the results with values worked out by hand. Failures inside the shape code are not thrown: they
 * leave a code in the global errorCode array at errorLevel, so a test either checks that no code
 * is pending or takes the expected one and clears it. The in-memory tests build shapes directly
 * from points. The stored ones add a memory file, through which a shape is written, unloaded and
 * read back, or read from hand-laid bytes that stand for an older layout or a damaged record.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_object_table.h"
#include "foundation/persd_array.h"
#include "foundation/tests/mem_pers_file.h"
#include "geometry/point_list.h"
#include "geometry/projective_matrix.h"
#include "geometry/tests/shape_fixtures.h"
#include "geometry/tests/stored_fixtures.h"
#include "geometry/transform_object.h"

namespace {

// Base fixture: the error state is global, so it is cleared before and after each test to keep a
// code left by one from failing the next.
class AnalyticShape : public ::testing::Test {
protected:
    void SetUp() override { resetErrorState(); }
    void TearDown() override
    {
        // Closes an entity table that a test may have left open, so the next test does not start
        // inside it.
        PERS_OBJECT::endEntityTable();
        resetErrorState();
    }
    // Reads the pending code before clearing it, since the reset would wipe it. After the call the
    // next operation starts with no error, so a loop can provoke one refusal after another.
    static int32_t takeCode()
    {
        int32_t code = errorCode[errorLevel];
        resetErrorState();
        return code;
    }
};

// The count is asserted first because the loop indexes the shape by the expected size. A failed
// ASSERT returns only from this helper, so callers wrap the call in ASSERT_NO_FATAL_FAILURE when
// the rest of their test depends on it.
void expectKnots(TEST_POLYSTR &shape, const std::vector<FLOAT_POINT> &expected, const char *name,
                 float tolerance = 1e-4f)
{
    ASSERT_EQ(shape.viewKnotCount(), int32_t(expected.size())) << name;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(shape.viewKnot(int32_t(i)).x, expected[i].x, tolerance) << name << " knot " << i;
        EXPECT_NEAR(shape.viewKnot(int32_t(i)).y, expected[i].y, tolerance) << name << " knot " << i;
    }
}

FLOAT_BBOX boxOf(GEOM_COMP &shape)
{
    FLOAT_BBOX box;
    shape.viewBBox(box);
    return box;
}

TEST_F(AnalyticShape, BoxOfTheKnots)
{
    // The boxes list smallest y, smallest x, largest x, largest y: the triangle has y from -2 to 5
    // and x from 0 to 3, giving (-2, 0, 3, 5). Two knots with no extent in one direction get 0.01
    // added there, so x = 10 becomes 10 to 10.01. A single knot is not widened.
    const struct {
        const char *name;
        std::vector<FLOAT_POINT> knots;
        FLOAT_BBOX box;
    } cases[] = {
        {"vertical pair widened", floatPoints({{10, 10}, {10, 20}}), FLOAT_BBOX(10, 10, 10.01f, 20)},
        {"horizontal pair widened", floatPoints({{1, 5}, {7, 5}}), FLOAT_BBOX(5, 1, 7, 5.01f)},
        {"one knot keeps no size", floatPoints({{3, 4}}), FLOAT_BBOX(4, 3, 3, 4)},
        {"triangle", floatPoints({{0, 0}, {3, -2}, {1, 5}}), FLOAT_BBOX(-2, 0, 3, 5)},
        {"no knots", {}, FLOAT_BBOX()},
    };
    for (const auto &c : cases) {
        TEST_POLYSTR shape(TRUE, c.knots);
        ASSERT_NO_SHAPE_ERROR();
        EXPECT_EQ(boxOf(shape), c.box) << c.name;
    }
}

TEST_F(AnalyticShape, CentroidTruncatesTowardZeroAndRefusesAShapeWithoutKnots)
{
    // The centroid is the mean of the knots, not of the area: (0 + 3 + 3) / 3 = 2 and (0 + 0 + 3)
    // / 3 = 1. The second case tells truncation from rounding down: (-1.5, -0.5) must become (-1,
    // 0), not (-2, -1).
    const struct {
        std::vector<FLOAT_POINT> knots;
        FLOAT_POINT centroid;
        LONG_POINT truncated;
    } cases[] = {
        {floatPoints({{0, 0}, {3, 0}, {3, 3}}), FLOAT_POINT(2, 1), LONG_POINT(2, 1)},
        {floatPoints({{0, 0}, {-3, -1}}), FLOAT_POINT(-1.5f, -0.5f), LONG_POINT(-1, 0)},
    };
    for (const auto &c : cases) {
        TEST_POLYSTR shape(FALSE, c.knots);
        FLOAT_POINT f;
        LONG_POINT l;
        shape.viewCentroid(f);
        shape.viewCentroid(l);
        ASSERT_NO_SHAPE_ERROR();
        EXPECT_EQ(f.x, c.centroid.x);
        EXPECT_EQ(f.y, c.centroid.y);
        EXPECT_EQ(l, c.truncated);
    }
    // The mean of no knots, and the transforms about it, are refused.
    TEST_POLYSTR empty(FALSE, std::vector<FLOAT_POINT>{});
    // The transforms here are called without a centre, so they need the centroid and must fail
    // with the same code as asking for it directly.
    const std::vector<std::function<void()>> calls = {
        [&] {
            FLOAT_POINT f;
            empty.viewCentroid(f);
        },
        [&] { empty.scale(2, 2); },
        [&] { empty.rotate(1.0f); },
        [&] { empty.shear(1, 0); },
        [&] { empty.flip(1.0f); },
        [&] {
            float m[9];
            matrixSetIdentity(m);
            empty.perspective(m);
        },
    };
    for (size_t i = 0; i < calls.size(); ++i) {
        calls[i]();
        EXPECT_EQ(takeCode(), ERR_NO_KNOTS) << i;
    }
}

TEST_F(AnalyticShape, SetVerticesReusesOrReplacesTheArray)
{
    TEST_POLYSTR shape(FALSE, floatPoints({{0, 0}, {1, 1}, {2, 0}}));
    FLOAT_POINT_ARRAY *first = shape.viewKnotArray();
    std::vector<FLOAT_POINT> same = floatPoints({{5, 5}, {6, 6}, {7, 5}});
    // The array lives on the stack of the test, so the shape has to copy the points out of it and
    // must not adopt it.
    FLOAT_POINT_ARRAY given(same.data(), 3, FLOAT_POINT_ARRAY::newArgs());
    shape.setVertices(TRUE, &given);
    ASSERT_NO_SHAPE_ERROR();
    // With an unchanged knot count the shape overwrites its own array in place, so the pointer
    // seen before the call still holds.
    EXPECT_EQ(shape.viewKnotArray(), first);
    EXPECT_TRUE(shape.isClosed());
    ASSERT_NO_FATAL_FAILURE(expectKnots(shape, same, "same count"));
    EXPECT_EQ(boxOf(shape), FLOAT_BBOX(5, 5, 7, 6));
    ASSERT_NE(shape.viewTemplateCopy(), nullptr);
    // The template copy has to follow the new knots too; a stale one would still give x = 2 here.
    EXPECT_EQ(shape.viewTemplateCopy()->viewPoint(2).x, 7.0f);

    std::vector<FLOAT_POINT> more = floatPoints({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    FLOAT_POINT_ARRAY bigger(more.data(), 4, FLOAT_POINT_ARRAY::newArgs());
    shape.setVertices(FALSE, &bigger);
    ASSERT_NO_SHAPE_ERROR();
    // Four knots do not fit the array of three, so the shape needs another one, but it must be its
    // own and not the caller's.
    EXPECT_NE(shape.viewKnotArray(), &bigger);
    ASSERT_NO_FATAL_FAILURE(expectKnots(shape, more, "other count"));
}

// Knots given as plain points make the same stored bytes as knots given
// in an array: the shape body, the knot array and the template copy, for a
// count the shape already has and for a new one, odd float bit patterns
// included.
TEST_F(AnalyticShape, VerticesFromPlainPointsMatchVerticesFromAnArray)
{
    // Comparing raw bytes is stricter than comparing floats, and necessary here: a NaN is unequal
    // to itself, and -0.0 equals 0.0 although their bits differ.
    auto bytesOf = [](PERS_OBJECT *object) {
        const unsigned char *b = object->viewBody();
        return std::vector<unsigned char>(b, b + object->viewBodyBytes());
    };
    const float nan = std::nanf("");
    const std::vector<std::vector<FLOAT_POINT>> cases = {
        floatPoints({{5, 5}, {6.25f, 6}, {7, 5}}),
        floatPoints({{-0.0f, 0.1f}, {1e30f, -1e-30f}, {nan, 2}, {0, 1}}),
    };
    for (const std::vector<FLOAT_POINT> &points : cases) {
        const int32_t n = int32_t(points.size());
        TEST_POLYSTR by_array(FALSE, floatPoints({{0, 0}, {1, 1}, {2, 0}}));
        TEST_POLYSTR by_points(FALSE, floatPoints({{0, 0}, {1, 1}, {2, 0}}));
        FLOAT_POINT_ARRAY given(points.data(), n, FLOAT_POINT_ARRAY::newArgs());
        by_array.setVerticesBoxLater(TRUE, &given);
        by_points.setVerticesBoxLater(TRUE, points.data(), n);
        ASSERT_NO_SHAPE_ERROR();
        EXPECT_EQ(bytesOf(&by_points), bytesOf(&by_array)) << n << " knots: shape";
        ASSERT_NE(by_points.viewKnotArray(), nullptr);
        ASSERT_NE(by_points.viewTemplateCopy(), nullptr);
        EXPECT_EQ(bytesOf(by_points.viewKnotArray()), bytesOf(by_array.viewKnotArray())) << n << " knots";
        EXPECT_EQ(bytesOf(by_points.viewTemplateCopy()), bytesOf(by_array.viewTemplateCopy())) << n << " knots";
        EXPECT_EQ(by_points.viewKnotArray()->viewMemberCount(), n);
    }
}

TEST_F(AnalyticShape, LoopSizes)
{
    TEST_POLYSTR shape(TRUE, floatPoints({{0, 0}, {1, 0}, {1, 1}, {5, 5}, {6, 5}, {6, 6}, {5, 6}}));
    uint32_t loops = 0;
    PERSD_ARRAY *sizes = nullptr;
    // No loop sizes have been set, so the shape reports a single loop that holds its 7 knots, and
    // its stored loop count reads 1 afterwards.
    shape.viewNumPtsOfLoops(loops, &sizes);
    EXPECT_EQ(loops, 1u);
    EXPECT_EQ(shape.viewStoredLoopCount(), 1u);
    ASSERT_NE(sizes, nullptr);
    EXPECT_EQ(getU32(sizes->viewData(), 0), 7u);

    const uint32_t two[2] = {3, 4};
    // The sizes must add up to the knot count: 3 + 4 = 7.
    shape.setNumPtsOfLoops(2, two);
    shape.viewNumPtsOfLoops(loops, &sizes);
    EXPECT_EQ(loops, 2u);
    // The caller gets the shape's own size array, not a copy. Its entries are 4-byte words, so the
    // second loop's size is at byte offset 4.
    EXPECT_EQ(sizes, shape.viewLoopSizes());
    EXPECT_EQ(getU32(sizes->viewData(), 0), 3u);
    EXPECT_EQ(getU32(sizes->viewData(), 4), 4u);
}

// The same shape is the same geometry: the same knots within the equal-point
// tolerance, closure and loops, not merely as many knots.
TEST_F(AnalyticShape, SamenessComparesTheGeometry)
{
    const std::vector<FLOAT_POINT> square = floatPoints({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
    const struct {
        const char *name;
        Boolean closed;
        std::vector<FLOAT_POINT> other;
        bool same;
    } cases[] = {
        {"same knots", TRUE, square, true},
        {"within tolerance", TRUE, floatPoints({{0, 0}, {4.0005f, 0}, {4, 4}, {0, 4}}), true},
        {"other coordinates", TRUE, floatPoints({{0, 0}, {5, 0}, {5, 5}, {0, 5}}), false},
        {"open", FALSE, square, false},
        {"fewer knots", TRUE, floatPoints({{0, 0}, {4, 0}, {4, 4}}), false},
    };
    for (const auto &c : cases) {
        TEST_POLYSTR a(TRUE, square), b(c.closed, c.other);
        // Starts as the opposite of the expected answer, so a comparison that never writes its
        // result fails.
        Boolean same = !c.same;
        a._isSame(&b, &same);
        ASSERT_NO_SHAPE_ERROR();
        EXPECT_EQ(same != 0, c.same) << c.name;
    }
    TEST_POLYSTR a(TRUE, square), b(TRUE, square);
    // Same knots and closure, but 2 + 2 instead of one loop of 4, so only the loops can tell the
    // two shapes apart.
    const uint32_t sizes[2] = {2, 2};
    b.setNumPtsOfLoops(2, sizes);
    Boolean same = TRUE;
    a._isSame(&b, &same);
    EXPECT_FALSE(same) << "other loops";
}

TEST_F(AnalyticShape, CopyKeepsLoopSizesConsistentWithTheKnots)
{
    TEST_POLYSTR two_loops(TRUE, floatPoints({{0, 0}, {1, 0}, {1, 1}, {5, 5}, {6, 5}, {6, 6}}));
    const uint32_t sizes[2] = {3, 3};
    two_loops.setNumPtsOfLoops(2, sizes);
    two_loops.setProportionalFlag(TRUE);
    two_loops.setCentredFlag(TRUE);

    // A one-loop source over a two-loop destination: the destination's old
    // sizes would no longer add up to its knots.
    TEST_POLYSTR one_loop(FALSE, floatPoints({{0, 0}, {2, 0}, {2, 2}, {0, 2}}));
    one_loop.copyTo(&two_loops);
    ASSERT_NO_SHAPE_ERROR();
    EXPECT_EQ(two_loops.viewKnotCount(), 4);
    EXPECT_EQ(two_loops.viewLoopSizes(), nullptr);
    // Either 0 or 1 is accepted, since both describe a shape with one loop and no size array.
    EXPECT_LE(two_loops.viewStoredLoopCount(), 1u);
    EXPECT_FALSE(two_loops.isClosed());
    EXPECT_FALSE(two_loops.viewProportionalFlag());
    EXPECT_EQ(boxOf(two_loops), FLOAT_BBOX(0, 0, 2, 2));

    TEST_POLYSTR source(TRUE, floatPoints({{0, 0}, {1, 0}, {1, 1}, {5, 5}, {6, 5}, {6, 6}}));
    source.setNumPtsOfLoops(2, sizes);
    source.setCentredFlag(TRUE);
    TEST_POLYSTR dest(FALSE, floatPoints({{9, 9}}));
    source.copyTo(&dest);
    ASSERT_NO_SHAPE_ERROR();
    EXPECT_EQ(dest.viewStoredLoopCount(), 2u);
    ASSERT_NE(dest.viewLoopSizes(), nullptr);
    // The copy is deep: the destination has its own size and knot arrays, so editing one shape
    // cannot change the other.
    EXPECT_NE(dest.viewLoopSizes(), source.viewLoopSizes());
    EXPECT_NE(dest.viewKnotArray(), source.viewKnotArray());
    EXPECT_TRUE(dest.isClosed());
    EXPECT_TRUE(dest.viewCentredFlag());
    ASSERT_NO_FATAL_FAILURE(expectKnots(dest, source.knots(), "copied knots"));
}

// --- Knot editing

TEST_F(AnalyticShape, KnotHitTestUsesTheBandScale)
{
    struct Case {
        float scale, x, y;
        int32_t index;
    };
    // The reach is measured after scaling. At scale 2 a point 1.4 from the knot (10, 0) is 2.8
    // away and hits, while 1.6 is 3.2 away and misses; at scale 1 the same 1.6 still hits. An
    // index of -1 means no hit is expected.
    const Case cases[] = {
        {1, 11, 2, 1}, {1, 14, 0, -1}, {2, 11.4f, 0, 1}, {2, 11.6f, 0, -1}, {1, 11.6f, 0, 1},
        // Two knots at equal distance: the earlier wins.
        {1, 5, 0, 0},
    };
    for (const Case &c : cases) {
        // The case at x = 5 gets its own shape, with knots at 3 and 7, both 2 away from the point.
        TEST_POLYSTR shape(FALSE, c.x == 5 ? floatPoints({{3, 0}, {7, 0}}) : floatPoints({{0, 0}, {10, 0}, {10, 10}}));
        shape.setShowKnotsSetting(TRUE);
        shape.initForRubberBand(c.scale);
        FLOAT_POINT pt(c.x, c.y);
        int32_t index = -5;
        const Boolean found = shape.isKnotAt(pt, &index);
        EXPECT_EQ(found != 0, c.index >= 0) << c.scale << " " << c.x;
        if (c.index >= 0) {
            EXPECT_EQ(index, c.index);
            EXPECT_EQ(shape.viewCurrentKnot(), c.index);
            // A hit also moves the caller's point onto the knot, so pt must be made anew for each
            // case.
            EXPECT_EQ(pt.x, shape.viewKnot(c.index).x);
        }
    }
    // The point lies exactly on the knot, so only the show-knots setting, off in a new shape, can
    // explain the miss.
    TEST_POLYSTR hidden(FALSE, floatPoints({{0, 0}}));
    FLOAT_POINT pt(0, 0);
    EXPECT_FALSE(hidden.isKnotAt(pt, nullptr)) << "show-knots setting off";
}

TEST_F(AnalyticShape, DeleteKnotKeepsLoopSizes)
{
    TEST_POLYSTR shape(TRUE, floatPoints({{0, 0}, {1, 0}, {1, 1}, {5, 5}, {6, 5}, {6, 6}, {5, 6}}));
    const uint32_t sizes[2] = {3, 4};
    shape.setNumPtsOfLoops(2, sizes);
    // (6.5, 5.5) is equally far from the knots (6, 5) and (6, 6), and the earlier one, index 4, is
    // deleted. It lies in the second loop, whose size drops from 4 to 3 while the first stays at
    // 3.
    shape._deleteKnot(FLOAT_POINT(6.5f, 5.5f));
    ASSERT_NO_SHAPE_ERROR();
    EXPECT_EQ(shape.viewCurrentKnot(), 4);
    EXPECT_EQ(shape.viewCurrentLoop(), 1);
    EXPECT_EQ(getU32(shape.viewLoopSizes()->viewData(), 0), 3u);
    EXPECT_EQ(getU32(shape.viewLoopSizes()->viewData(), 4), 3u);
    ASSERT_NO_FATAL_FAILURE(expectKnots(shape, floatPoints({{0, 0}, {1, 0}, {1, 1}, {5, 5}, {6, 6}, {5, 6}}), "after delete"));

    // Nothing within the window: nothing changes.
    shape._deleteKnot(FLOAT_POINT(100, 100));
    EXPECT_EQ(shape.viewKnotCount(), 6);
}

TEST_F(AnalyticShape, InsertKnotBetweenIntegerAndFloatPairs)
{
    const std::vector<FLOAT_POINT> tri = floatPoints({{0, 0}, {10, 0}, {10, 10}});
    // `at` is the index the new knot ends up at, or -1 when start and end are not found as
    // neighbours in knot order and nothing is inserted.
    struct Case {
        const char *name;
        Boolean closed;
        bool as_float;
        FLOAT_POINT start, end;
        int32_t at;
    };
    // Direction counts, so a reversed pair is refused. From last to first, the integer form
    // inserts only in a closed shape, while the float form also does so in an open one. Giving the
    // last knot twice appends in the integer form.
    const Case cases[] = {
        {"inner pair", FALSE, false, FLOAT_POINT(0, 0), FLOAT_POINT(10, 0), 1},
        {"open: last to last appends", FALSE, false, FLOAT_POINT(10, 10), FLOAT_POINT(10, 10), 3},
        {"closed: last to first", TRUE, false, FLOAT_POINT(10, 10), FLOAT_POINT(0, 0), 3},
        {"reversed pair", FALSE, false, FLOAT_POINT(10, 0), FLOAT_POINT(0, 0), -1},
        {"open last to first, integers", FALSE, false, FLOAT_POINT(10, 10), FLOAT_POINT(0, 0), -1},
        {"float inner pair", FALSE, true, FLOAT_POINT(10, 0), FLOAT_POINT(10, 10), 2},
        {"float open loop closes", FALSE, true, FLOAT_POINT(10, 10), FLOAT_POINT(0, 0), 3},
        {"float reversed", TRUE, true, FLOAT_POINT(10, 10), FLOAT_POINT(10, 0), -1},
    };
    for (const Case &c : cases) {
        TEST_POLYSTR shape(c.closed, tri);
        const FLOAT_POINT knot(5, 5);
        if (c.as_float)
            shape._addKnotBetween(c.start, c.end, knot);
        else
            shape._addKnotBetween(LONG_POINT(int32_t(c.start.x), int32_t(c.start.y)),
                                  LONG_POINT(int32_t(c.end.x), int32_t(c.end.y)), LONG_POINT(5, 5));
        ASSERT_NO_SHAPE_ERROR();
        // The current knot reports the outcome: the index of the inserted knot, or -1 if the pair
        // was not found.
        EXPECT_EQ(shape.viewCurrentKnot(), c.at) << c.name;
        EXPECT_EQ(shape.viewKnotCount(), c.at >= 0 ? 4 : 3) << c.name;
        if (c.at >= 0) {
            EXPECT_EQ(shape.viewKnot(c.at).x, 5.0f) << c.name;
        }
    }

    // In a two-loop shape the float form grows the loop it inserts into.
    TEST_POLYSTR loops(TRUE, floatPoints({{0, 0}, {1, 0}, {1, 1}, {5, 5}, {6, 5}, {6, 6}}));
    const uint32_t sizes[2] = {3, 3};
    loops.setNumPtsOfLoops(2, sizes);
    // (6, 6) to (5, 5) is the closing edge of the second loop, so the knot goes after the loop's
    // last one, at index 6, and the loop grows from 3 to 4.
    loops._addKnotBetween(FLOAT_POINT(6, 6), FLOAT_POINT(5, 5), FLOAT_POINT(5.5f, 6));
    ASSERT_NO_SHAPE_ERROR();
    EXPECT_EQ(loops.viewCurrentKnot(), 6);
    EXPECT_EQ(getU32(loops.viewLoopSizes()->viewData(), 4), 4u);
    // The closing edge of the first loop inserts at index 3, in front of the second loop's knots,
    // so the size that grows must be the first one.
    loops._addKnotBetween(FLOAT_POINT(1, 1), FLOAT_POINT(0, 0), FLOAT_POINT(0.5f, 1));
    EXPECT_EQ(loops.viewCurrentKnot(), 3);
    EXPECT_EQ(getU32(loops.viewLoopSizes()->viewData(), 0), 4u);
}

TEST_F(AnalyticShape, KnotMarkersAreClippedScaledAndResumable)
{
    // Scaled by 2 the knots become (2, 2) twice, (4, 4), (100, 100) and (6, 6). The repeated knot
    // yields one marker and the far one is clipped, which leaves three markers for an array of
    // two.
    TEST_POLYSTR shape(FALSE, floatPoints({{1, 1}, {1, 1}, {2, 2}, {50, 50}, {3, 3}}));
    shape.setShowKnotsSetting(TRUE);
    shape.showKnots();
    shape.initForKnots(2.0f);
    shape.setKnotBBox(BBOX(0, 0, 10, 10));
    POINT_ARRAY points(2, POINT_ARRAY::newArgs());
    // Starts as TRUE, so the first call has to clear it when the array fills up.
    Boolean complete = TRUE;
    shape.loadKnotPoints(&points, &complete);
    ASSERT_NO_SHAPE_ERROR();
    EXPECT_FALSE(complete);
    ASSERT_EQ(points.viewUsedCount(), 2);
    EXPECT_EQ(points.viewPoint(0), LONG_POINT(2, 2));
    EXPECT_EQ(points.viewPoint(1), LONG_POINT(4, 4));
    // Continues after the last marker delivered. The array is refilled from its beginning, so it
    // holds only the one remaining point.
    shape.loadKnotPoints(&points, &complete);
    EXPECT_TRUE(complete);
    ASSERT_EQ(points.viewUsedCount(), 1);
    EXPECT_EQ(points.viewPoint(0), LONG_POINT(6, 6));
}

TEST_F(AnalyticShape, PseudoAnglesAndTheAngleTable)
{
    const struct {
        // Angles are in degrees from the first point to the second, growing from +x towards +y,
        // within 0 to below 360 for these inputs. Two equal points give 0.
        float x, y, angle;
    } angles[] = {{1, 1, 45}, {-1, 0, 180}, {0, -1, 270}, {1, 0, 0}, {0, 1, 90}, {0, 0, 0}};
    for (const auto &a : angles)
        EXPECT_FLOAT_EQ(ANALYTIC_SHAPE::pseudoAngle(FLOAT_POINT(0, 0), FLOAT_POINT(a.x, a.y)), a.angle) << a.x << "," << a.y;

    struct Case {
        const char *name;
        std::vector<FLOAT_POINT> knots;
        int16_t direction;
        std::vector<int32_t> keys;
    };
    // Keys are thousandths of a degree, so 90 degrees is 90000. A table has two more entries than
    // there are knots: the knots sorted in the shape's direction, between end entries of 0 and
    // 360000, or of 360000 and 0 when the angles shrink.
    const Case cases[] = {
        {"growing", floatPoints({{1, 0}, {0, 1}, {-1, 0}, {0, -1}}), 1, {0, 0, 90000, 180000, 270000, 360000}},
        {"shrinking", floatPoints({{0, -1}, {-1, 0}, {0, 1}, {1, 0}}), 0, {360000, 270000, 180000, 90000, 0, 0}},
        // Starting late and wrapping past zero still grows.
        {"wrapping", floatPoints({{0, -1}, {1, 0}, {0, 1}}), 1, {0, 0, 90000, 270000, 360000}},
    };
    for (const Case &c : cases) {
        TEST_POLYSTR shape(TRUE, c.knots);
        // The qualified name calls the base class's version even if the test shape overrides it.
        shape.ANALYTIC_SHAPE::initForIntersection(LONG_POINT(0, 0));
        ASSERT_NO_SHAPE_ERROR();
        EXPECT_EQ(shape.viewDirection(), c.direction) << c.name;
        const auto &table = shape.viewAngleTable();
        ASSERT_EQ(table.size(), c.keys.size()) << c.name;
        for (size_t i = 0; i < c.keys.size(); ++i) EXPECT_EQ(table[i].key, c.keys[i]) << c.name << " " << i;
        // Both end entries carry the vertex of the last sorted knot. The size was asserted above,
        // which keeps size() - 2 in range.
        EXPECT_EQ(table.front().vertex, table[table.size() - 2].vertex) << c.name;
        EXPECT_EQ(table.back().vertex, table[table.size() - 2].vertex) << c.name;
    }
}

// --- Transforms

TEST_F(AnalyticShape, TransformsMapKnotsMultiplyTheTransformAndRecord)
{
    const std::vector<FLOAT_POINT> square = floatPoints({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
    struct Case {
        const char *name;
        std::function<void(TEST_POLYSTR &)> apply;
        std::vector<FLOAT_POINT> knots;
        // Type of the one transform record the call should add, or 0 when it should add none. The
        // moves add none, yet their map must still reach the stored transform, as the replay below
        // checks.
        int32_t recorded;
    };
    // The square's centroid is (2, 2). Scaling by (2, 0.5) sends (0, 0) to (2 - 2 * 2, 2 - 2 *
    // 0.5) = (-2, 1). The flip angle is that of the mirror line, so 0 negates y and pi/2 negates
    // x. The shear adds 1 * y to x, taking (4, 4) to (8, 4).
    const Case cases[] = {
        {"scale about the centroid", [](TEST_POLYSTR &s) { s.scale(2, 0.5f); },
         floatPoints({{-2, 1}, {6, 1}, {6, 3}, {-2, 3}}), SCALE_OBJECT_TYPE},
        {"flip 0 about the origin", [](TEST_POLYSTR &s) { s.flip(0.0f, FLOAT_POINT(0, 0)); },
         floatPoints({{0, 0}, {4, 0}, {4, -4}, {0, -4}}), FLIP_OBJECT_TYPE},
        {"flip pi/2 about the origin", [](TEST_POLYSTR &s) { s.flip(float(M_PI / 2), FLOAT_POINT(0, 0)); },
         floatPoints({{0, 0}, {-4, 0}, {-4, 4}, {0, 4}}), FLIP_OBJECT_TYPE},
        {"rotate a quarter about the centroid", [](TEST_POLYSTR &s) { s.rotate(float(M_PI / 2)); },
         floatPoints({{4, 0}, {4, 4}, {0, 4}, {0, 0}}), ROTATE_OBJECT_TYPE},
        {"shear in x about the origin", [](TEST_POLYSTR &s) { s.shear(1, 0, LONG_POINT(0, 0)); },
         floatPoints({{0, 0}, {4, 0}, {8, 4}, {4, 4}}), SHEAR_OBJECT_TYPE},
        {"shear (0, 0) does nothing", [](TEST_POLYSTR &s) { s.shear(0, 0); }, square, 0},
        {"move", [](TEST_POLYSTR &s) { s.moveBy(FLOAT_POINT(1.5f, -2)); },
         floatPoints({{1.5f, -2}, {5.5f, -2}, {5.5f, 2}, {1.5f, 2}}), 0},
        {"move to", [](TEST_POLYSTR &s) { s.moveTo(100, 50); },
         floatPoints({{100, 50}, {104, 50}, {104, 54}, {100, 54}}), 0},
    };
    for (const Case &c : cases) {
        TEST_POLYSTR shape(TRUE, square);
        PERS_OBJECT::beginEntityTable(4);
        c.apply(shape);
        PERS_OBJECT::endEntityTable();
        ASSERT_NO_SHAPE_ERROR();
        ASSERT_NO_FATAL_FAILURE(expectKnots(shape, c.knots, c.name));
        // The stored transform took the same map: replaying it on the
        // original square gives the same knots.
        TEST_POLYSTR replay(TRUE, square);
        // The transform is nine floats, a 3 by 3 matrix, and is copied whole; `replay` still has
        // its untouched knots when transform() applies it.
        std::copy(shape.transformValues(), shape.transformValues() + 9, replay.transformValues());
        replay.transform();
        ASSERT_NO_FATAL_FAILURE(expectKnots(replay, c.knots, c.name));
        TRANSFORM_OBJECT_LIST *list = shape.viewTransformObjectList();
        EXPECT_EQ(list->viewCount(), c.recorded ? 1 : 0) << c.name;
        if (c.recorded) {
            EXPECT_EQ(list->viewMemberAt(0)->viewType(), c.recorded) << c.name;
        }
    }
}

TEST_F(AnalyticShape, ScaleRefusesFactorsNotAboveZero)
{
    // NaN is neither above nor below zero, so it is refused only if the check asks for a factor
    // above zero instead of rejecting those at or below it.
    const struct {
        float x, y;
        int32_t code;
    } cases[] = {{0, 1, ERR_X_SCALE}, {1, -1, ERR_Y_SCALE}, {NAN, 1, ERR_X_SCALE}};
    for (const auto &c : cases) {
        TEST_POLYSTR shape(TRUE, floatPoints({{0, 0}, {4, 0}, {4, 4}}));
        shape.scale(c.x, c.y);
        EXPECT_EQ(takeCode(), c.code);
        ASSERT_NO_FATAL_FAILURE(expectKnots(shape, floatPoints({{0, 0}, {4, 0}, {4, 4}}), "unchanged"));
        // The refusal must come before the stored transform is multiplied as well: its first entry
        // is still that of the identity.
        EXPECT_EQ(shape.transformValues()[0], 1.0f);
    }
}

TEST_F(AnalyticShape, KeepFlagsSplitTheTransformFromTheKnots)
{
    const std::vector<FLOAT_POINT> square = floatPoints({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
    TEST_POLYSTR keep_knots(TRUE, square);
    // Only the stored transform turns: its first entry becomes cos(1) while the knots stay where
    // they were.
    keep_knots.setKeepKnots(TRUE);
    keep_knots.rotate(1.0f, FLOAT_POINT(0, 0));
    ASSERT_NO_FATAL_FAILURE(expectKnots(keep_knots, square, "keep knots"));
    EXPECT_NEAR(keep_knots.transformValues()[0], std::cos(1.0f), 1e-6f);

    TEST_POLYSTR keep_transform(TRUE, square);
    // The reverse case: the knots turn by pi and the stored transform stays the identity.
    keep_transform.setKeepTransform(TRUE);
    keep_transform.rotate(float(M_PI), FLOAT_POINT(0, 0));
    ASSERT_NO_FATAL_FAILURE(expectKnots(keep_transform, floatPoints({{0, 0}, {-4, 0}, {-4, -4}, {0, -4}}), "keep transform"));
    EXPECT_EQ(keep_transform.transformValues()[0], 1.0f);
}

// A map that sends a knot to infinity is refused and leaves the shape.
TEST_F(AnalyticShape, PerspectiveRefusesAKnotAtInfinity)
{
    const std::vector<FLOAT_POINT> square = floatPoints({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
    TEST_POLYSTR shape(TRUE, square);
    // The bottom row gives w = 0.25x - 1, which is -1 at x = 0 and 0 at x = 4. Two of the four
    // knots could be mapped, so the shape stays whole only if the knots are checked before the
    // first is changed.
    const float m[9] = {1, 0, 0, 0, 1, 0, 0.25f, 0, -1};  // w = 0 at x = 4
    shape.setKeepTransform(TRUE);
    shape.perspective(m);
    EXPECT_EQ(takeCode(), ERR_KNOT_AT_INFINITY);
    ASSERT_NO_FATAL_FAILURE(expectKnots(shape, square, "unchanged"));

    const float fine[9] = {2, 0, 0, 0, 2, 0, 0, 0, 1};
    FLOAT_BBOX mapped;
    // Predicts the box without moving the knots: had they moved here, the perspective call below
    // would double them again and reach 16 instead of 8.
    shape._calPerspectiveBBox(fine, mapped);
    EXPECT_EQ(mapped, FLOAT_BBOX(0, 0, 8, 8));
    shape.perspective(fine);
    ASSERT_NO_SHAPE_ERROR();
    EXPECT_EQ(boxOf(shape), FLOAT_BBOX(0, 0, 8, 8));
}

TEST_F(AnalyticShape, BilinearEnvelopes)
{
    const std::vector<FLOAT_POINT> square = floatPoints({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    // Vertical: equal widths (11), heights 11 and 16; top line from (0,0) to
    // (10,5), bottom line (0,10) to (10,20).
    TEST_POLYSTR vertical(TRUE, square);
    // The corners come in the order top left, top right, bottom left, bottom right. Sizes count
    // both end pixels: 10 - 0 + 1 = 11 on the left and 20 - 5 + 1 = 16 on the right.
    vertical.bilinear(LONG_POINT(0, 0), LONG_POINT(10, 5), LONG_POINT(0, 10), LONG_POINT(10, 20));
    ASSERT_NO_SHAPE_ERROR();
    // The box's top-left goes to (0, 5), then each knot spreads between the
    // lines: the x stay, the right side runs from 5 to 21, the left 0 to 11.
    expectKnots(vertical, floatPoints({{0, 0}, {10, 5}, {10, 21}, {0, 11}}), "vertical envelope", 0.01f);

    // Horizontal top edge: the envelope changes nothing after the scale.
    TEST_POLYSTR flat_top(TRUE, square);
    flat_top.bilinear(LONG_POINT(0, 0), LONG_POINT(10, 0), LONG_POINT(0, 10), LONG_POINT(10, 20));
    ASSERT_NO_SHAPE_ERROR();
    EXPECT_NEAR(flat_top.viewKnot(2).y, 10.0f, 0.01f);

    // A rectangle fits neither mapping.
    TEST_POLYSTR rect(TRUE, square);
    // Both widths and both heights are equal, so neither a vertical nor a horizontal envelope
    // applies, and the call ends with the silent abort code.
    rect.bilinear(LONG_POINT(0, 0), LONG_POINT(10, 0), LONG_POINT(0, 10), LONG_POINT(10, 10));
    EXPECT_EQ(takeCode(), ERR_SILENT_ABORT);

    // A shape of no height cannot be spread between two lines.
    TEST_POLYSTR line(FALSE, floatPoints({{0, 0}}));
    line.bilinear(LONG_POINT(0, 0), LONG_POINT(10, 5), LONG_POINT(0, 10), LONG_POINT(10, 20));
    EXPECT_EQ(takeCode(), ERR_NO_SIZE);

    TEST_POLYSTR coefficients(TRUE, square);
    // For the knot (10, 0) a term in y vanishes, which leaves x = 2 * 10 + 1 = 21. With TRUE the
    // coefficients act on x, and the knot (10, 10) keeps its y of 10.
    float c[6] = {2, 1, 1, 0, 0, 0};
    coefficients.bilinear(TRUE, c);
    EXPECT_EQ(coefficients.viewKnot(1).x, 21.0f);
    EXPECT_EQ(coefficients.viewKnot(2).y, 10.0f);
}

// --- Stored shapes

class StoredShape : public AnalyticShape {
protected:
    // Holds the stored entities and keeps a list of the objects loaded from it or stored to it;
    // unloading disposes of those objects, so a test must not delete them as well.
    MEM_PERS_FILE file;
    void TearDown() override
    {
        // Unloading comes first, while the file still exists, and the base TearDown then clears
        // whatever error state it leaves.
        file.unloadObjects();
        AnalyticShape::TearDown();
    }
    // A layout table that knew the levels at the given sizes.
    void installLayout(const std::vector<std::tuple<int32_t, int32_t, int32_t>> &levels)
    {
        // A failed ASSERT returns only from this helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE. Each level is a class code, its body size in bytes and its
        // number of references.
        ASSERT_TRUE(installLayoutTable(file, levels));
    }
    int32_t storeKnots(const std::vector<FLOAT_POINT> &knots) { return storePointArray(file, knots); }
    int32_t storeSizes(const std::vector<uint32_t> &sizes) { return storeWordArray(file, sizes); }
    TEST_POLYSTR *load(int32_t id) { return new TEST_POLYSTR(TEST_POLYSTR::loadArgs(&file, id)); }
};

TEST_F(StoredShape, StoreReloadKeepsTheBodyKnotsLoopsAndRecords)
{
    // Never deleted by the test: once stored, the shape belongs to the file, and unloadObjects
    // disposes of it.
    TEST_POLYSTR *shape = new TEST_POLYSTR(TRUE, floatPoints({{0, 0}, {1, 0}, {1, 1}, {5, 5}, {6, 5}, {6, 6}}));
    const uint32_t sizes[2] = {3, 3};
    shape->setNumPtsOfLoops(2, sizes);
    shape->setShowKnotsSetting(TRUE);
    shape->setAntiAlias(TRUE);
    shape->setOutlineFlag(TRUE);
    PERS_OBJECT::beginEntityTable(4);
    shape->scale(2, 3, FLOAT_POINT(0, 0));
    shape->rotate(0.5f);
    PERS_OBJECT::endEntityTable();
    ASSERT_NO_SHAPE_ERROR();
    shape->storeTree(&file);
    ASSERT_NO_SHAPE_ERROR();
    // The id, body and knots are copied out before the unload, because the shape is gone after it.
    // The first 4 bytes of the body are left out of the comparison.
    const int32_t id = shape->viewObjectId();
    const std::vector<unsigned char> body(shape->viewBody() + 4, shape->viewBody() + 72);
    const std::vector<FLOAT_POINT> knots = shape->knots();
    file.unloadObjects();

    std::unique_ptr<TEST_POLYSTR> read(load(id));
    ASSERT_NO_SHAPE_ERROR();
    EXPECT_EQ(std::vector<unsigned char>(read->viewBody() + 4, read->viewBody() + 72), body);
    EXPECT_EQ(read->viewType(), SHAPE_CODE_POLYSTR);
    EXPECT_EQ(read->viewSubSampling(), 4);
    // Turning the setting on does not by itself show the knots; showKnots was not called on this
    // shape.
    EXPECT_FALSE(read->areKnotsShown());
    ASSERT_EQ(read->viewKnotCount(), 6);
    for (int32_t i = 0; i < 6; ++i) {
        // Exact equality is right here, since storing and loading must keep the float bits.
        EXPECT_EQ(read->viewKnot(i).x, knots[size_t(i)].x);
        EXPECT_EQ(read->viewKnot(i).y, knots[size_t(i)].y);
    }
    EXPECT_EQ(read->viewStoredLoopCount(), 2u);
    ASSERT_NE(read->viewTransformObjectList(), nullptr);
    // Both records come back in the order they were made, the scale before the rotation.
    ASSERT_EQ(read->viewTransformObjectList()->viewCount(), 2);
    EXPECT_EQ(read->viewTransformObjectList()->viewMemberAt(1)->viewType(), ROTATE_OBJECT_TYPE);
    // The file still lists the shape and disposes of it in TearDown, so the pointer must let go or
    // the shape would be deleted twice.
    read.release();
}

// Written when the base part was 44 bytes without a reference: the outline
// fields move up to 64, the gap is zero, slot 1 is null and the knots one
// slot further on.
TEST_F(StoredShape, OlderLayoutIsUpgradedLevelByLevel)
{
    // The old body is the 44-byte base plus 8 bytes for the closed flag and loop count, 52 in all,
    // with two references: knots and loop sizes.
    ASSERT_NO_FATAL_FAILURE(installLayout({{294, 44, 0}, {283, 52, 2}, {306, 52, 2}, {TEST_POLYSTR::TYPE, 52, 2}}));
    const int32_t knots = storeKnots(floatPoints({{1, 2}, {3, 4}, {5, 0}}));
    // Stored data begins at body offset 4, so 52 - 4 = 48 bytes, and an index here is the body
    // offset less 4. The 0xEE filler is not zero, so old bytes that slip into the gap show up
    // below.
    std::vector<unsigned char> data(48, 0xEE);
    putFloat(data.data(), 0, 2.0f);  // top at body offset 4
    std::fill(data.begin() + 40, data.end(), 0);
    data[40] = 1;                     // closed, at old offset 44
    putU32(data.data(), 44, 0);       // loop count
    const int32_t id = file.putEntity(TEST_POLYSTR::TYPE, data, {knots, 0});
    std::unique_ptr<TEST_POLYSTR> shape(load(id));
    ASSERT_NO_SHAPE_ERROR();
    EXPECT_TRUE(shape->isUpgraded());
    EXPECT_TRUE(shape->isClosed());
    EXPECT_EQ(getFloat(shape->viewBody(), 4), 2.0f);
    // The closed flag and loop count have moved from 44 and 48 to 64 and 68. What lay at 44 to 63
    // must be cleared, not left with the old flag.
    for (int i = 44; i < 64; ++i) EXPECT_EQ(shape->viewBody()[i], 0) << i;
    EXPECT_EQ(shape->viewTransformObjectList(), nullptr);
    EXPECT_EQ(shape->viewKnotCount(), 3);
    EXPECT_EQ(shape->viewKnot(2).x, 5.0f);
    // A shape without a list records nothing and does not fail.
    PERS_OBJECT::beginEntityTable(2);
    shape->scale(2, 2);
    PERS_OBJECT::endEntityTable();
    ASSERT_NO_SHAPE_ERROR();
    shape.release();
}

TEST_F(StoredShape, DamagedRecordsAreRefused)
{
    struct Case {
        const char *name;
        // References in slot order: transform list, knots, loop sizes, with 0 for none. It is a
        // function so that the entities it refers to are stored only when its case runs.
        std::function<std::vector<int32_t>()> refs;
        uint32_t loops;
        const char *message;
    };
    // A case breaks one link each time. For the sums, sizes of 1 + 1 = 2 face 3 knots; for the
    // count, one size of 3 does add up but two loops are claimed.
    const Case cases[] = {
        {"knots of another kind", [&] { return std::vector<int32_t>{0, storeSizes({3}), 0}; }, 0, "refers to an object of another kind"},
        {"loops without sizes", [&] { return std::vector<int32_t>{0, storeKnots(floatPoints({{0, 0}, {1, 1}})), 0}; }, 2, "loops without sizes"},
        {"sizes not adding up",
         [&] { return std::vector<int32_t>{0, storeKnots(floatPoints({{0, 0}, {1, 1}, {2, 2}})), storeSizes({1, 1})}; }, 2, "do not add up"},
        {"fewer sizes than loops",
         [&] { return std::vector<int32_t>{0, storeKnots(floatPoints({{0, 0}, {1, 1}, {2, 2}})), storeSizes({3})}; }, 2, "do not match its loop count"},
        {"a transform list of another kind",
         [&] { return std::vector<int32_t>{storeSizes({1}), storeKnots(floatPoints({{0, 0}})), 0}; }, 0, "transform list is of another kind"},
    };
    for (const Case &c : cases) {
        // A current body of 72 bytes less the 4 not stored. The loop count at body offset 68 is
        // therefore at index 64.
        std::vector<unsigned char> data(68, 0);
        putU32(data.data(), 64, c.loops);
        const int32_t id = file.putEntity(TEST_POLYSTR::TYPE, data, c.refs());
        TEST_POLYSTR *shape = load(id);
        // The code is read in place instead of through takeCode, because the reset there would
        // come before the message could be checked.
        EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_OBJECT) << c.name;
        EXPECT_NE(std::string(errorMessage[errorLevel]).find(c.message), std::string::npos)
            << c.name << ": " << errorMessage[errorLevel];
        resetErrorState();
        // As the factory does with a half-made object: off the file's list,
        // its entity untouched.
        file.removeLoaded(shape);
        // Has to precede the delete, so that destroying the half-loaded shape leaves its stored
        // entity alone.
        shape->detachForUnload();
        delete shape;
        // Clears any code left by the removal or the delete, so that the next case sees only its
        // own.
        resetErrorState();
    }
}

} // namespace
