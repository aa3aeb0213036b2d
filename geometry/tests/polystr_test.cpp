/*
 * Exercises a polygon shape through TEST_POLYSTR: box detection, ray intersection, rubber bands,
 * loop caching, PostScript output, knot edits, point paths and hit tests. Small cases stand in
 * tables whose expected values can be worked out by hand; long point paths come from a seeded
 * generator and are checked by hash or against a second walk of the same path. Output arrives in
 * slices, so the tests share a pattern: an init call, the window where one is wanted, then
 * repeated loads until the complete flag is set. Errors sit in global state, which the fixture
 * clears around each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/persd_array.h"
#include "geometry/tests/shape_fixtures.h"

namespace {

class Polystr : public ::testing::Test {
protected:
    void SetUp() override { resetErrorState(); }
    void TearDown() override
    {
        // The loops maker is global like the error state: left installed, it would hand
        // RECORDING_LOOPS to the shapes of later tests.
        installShapeLoopsMaker(nullptr);
        resetErrorState();
    }
    // Reads the code at the current error level first and resets afterwards, since the reset would
    // lose it. Clearing it lets a test provoke an expected error and go on to its next table row
    // with a fresh error state.
    static int32_t takeCode()
    {
        int32_t code = errorCode[errorLevel];
        resetErrorState();
        return code;
    }
};

std::vector<FLOAT_POINT> rotatedSquare(double degrees)
{
    const double a = degrees * M_PI / 180.0;
    std::vector<FLOAT_POINT> out;
    const double xy[4][2] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    for (const auto &p : xy)
        out.emplace_back(float(p[0] * std::cos(a) - p[1] * std::sin(a)), float(p[0] * std::sin(a) + p[1] * std::cos(a)));
    return out;
}

TEST_F(Polystr, AxisAlignedBoxTest)
{
    const struct {
        const char *name;
        // The L shape counts as a box as well: what matters is that its edges run along the axes,
        // not that it has four corners. The trapezoid fails although two of its edges are level.
        std::vector<FLOAT_POINT> knots;
        bool box;
    } cases[] = {
        {"right triangle", floatPoints({{0, 0}, {10, 0}, {0, 10}}), false},
        {"square", floatPoints({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), true},
        {"turned 0.05 degrees", rotatedSquare(0.05), true},
        {"turned 0.2 degrees", rotatedSquare(0.2), false},
        {"L shape", floatPoints({{0, 0}, {10, 0}, {10, 5}, {5, 5}, {5, 10}, {0, 10}}), true},
        {"trapezoid", floatPoints({{0, 0}, {10, 0}, {8, 10}, {2, 10}}), false},
    };
    for (const auto &c : cases) {
        TEST_POLYSTR shape(TRUE, c.knots);
        EXPECT_EQ(shape.isAxisAlignedBox() != 0, c.box) << c.name;
    }
}

// Box mode: a ray from inside the box meets the side it points at; rays
// along an axis included.
TEST_F(Polystr, RayIntersectionInBoxMode)
{
    // The centre (50, 25) is 50 from the left and right sides and 25 from the top and bottom.
    // "Steep up" goes 2 across for 10 up, so after 25 up it has moved 5 across and meets y = 0 at
    // x = 55. "Shallow left" rises 1 for 10 across and meets x = 0 at y = 20.
    TEST_POLYSTR shape(TRUE, floatPoints({{0, 0}, {100, 0}, {100, 50}, {0, 50}}));
    shape.initForIntersection(LONG_POINT(50, 25));
    ASSERT_NO_SHAPE_ERROR();
    ASSERT_TRUE(shape.isBoxMode());
    const struct {
        const char *name;
        LONG_POINT end;
        bool hits;
        float x, y;
    } cases[] = {
        {"steep up", LONG_POINT(52, 15), true, 55, 0},
        {"steep down", LONG_POINT(52, 35), true, 55, 50},
        {"shallow left", LONG_POINT(40, 24), true, 0, 20},
        {"shallow right", LONG_POINT(60, 26), true, 100, 30},
        {"straight up", LONG_POINT(50, 0), true, 50, 0},
        {"straight down", LONG_POINT(50, 40), true, 50, 50},
        {"straight left", LONG_POINT(10, 25), true, 0, 25},
        {"straight right", LONG_POINT(90, 25), true, 100, 25},
        {"no direction", LONG_POINT(50, 25), false, 0, 0},
    };
    for (const auto &c : cases) {
        FLOAT_POINT hit;
        // Starts as the opposite of the expected answer, so a call that leaves the flag unset
        // fails the check.
        Boolean hits = !c.hits;
        shape.viewIntersection(LONG_POINT(50, 25), c.end, hit, hits);
        ASSERT_NO_SHAPE_ERROR();
        EXPECT_EQ(hits != 0, c.hits) << c.name;
        // Without a hit there is no point to compare; the zeros in the "no direction" row only
        // fill the table.
        if (c.hits) {
            EXPECT_NEAR(hit.x, c.x, 0.5f) << c.name;
            EXPECT_NEAR(hit.y, c.y, 0.5f) << c.name;
        }
    }
}

// Polygon mode, for outlines whose angles grow (direction 1) and shrink
// (direction 0) along the outline: the ray meets the edge between the knots
// on either side of its direction.
TEST_F(Polystr, RayIntersectionInPolygonModeBothDirections)
{
    // The knots lie at 0, 90, 180 and 270 degrees seen from the origin, and the second list holds
    // them backwards. Both describe the same outline, so one table of rays serves both.
    const std::vector<FLOAT_POINT> diamond = floatPoints({{100, 0}, {0, 100}, {-100, 0}, {0, -100}});
    const std::vector<FLOAT_POINT> reversed = floatPoints({{0, -100}, {-100, 0}, {0, 100}, {100, 0}});
    // The ray towards (10, 10) crosses the edge x + y = 100 at (50, 50). The last two rays run
    // exactly through a knot, the border between two edges, and must still give a hit.
    const struct {
        LONG_POINT end;
        float x, y;
    } rays[] = {
        {LONG_POINT(10, 10), 50, 50},
        {LONG_POINT(-10, 10), -50, 50},
        {LONG_POINT(-10, -10), -50, -50},
        {LONG_POINT(10, -10), 50, -50},
        {LONG_POINT(0, 10), 0, 100},
        {LONG_POINT(10, 0), 100, 0},
    };
    for (const auto *knots : {&diamond, &reversed}) {
        TEST_POLYSTR shape(TRUE, *knots);
        shape.initForIntersection(LONG_POINT(0, 0));
        ASSERT_NO_SHAPE_ERROR();
        // The diamond has slanted edges, so the shape has to leave box mode; otherwise the rays
        // below would not test the polygon search.
        ASSERT_FALSE(shape.isBoxMode());
        const int16_t direction = knots == &diamond ? 1 : 0;
        EXPECT_EQ(shape.viewDirection(), direction);
        for (const auto &r : rays) {
            FLOAT_POINT hit;
            Boolean hits = FALSE;
            shape.viewIntersection(LONG_POINT(0, 0), r.end, hit, hits);
            ASSERT_NO_SHAPE_ERROR();
            EXPECT_TRUE(hits) << direction << " " << r.end.x << "," << r.end.y;
            EXPECT_NEAR(hit.x, r.x, 0.01f) << direction << " " << r.end.x << "," << r.end.y;
            EXPECT_NEAR(hit.y, r.y, 0.01f) << direction << " " << r.end.x << "," << r.end.y;
        }
    }
}

TEST_F(Polystr, RubberBandClosesOnceAndRefusesAReloadWithoutOpener)
{
    const struct {
        const char *name;
        Boolean closed;
        std::vector<FLOAT_POINT> knots;
        // Knots times the scale of 2, in whole pixels: (5, 5.7) becomes (10, 11.4) and so (10,
        // 11). The closed triangle repeats its first point at the end, while two knots get no
        // closing point even when the shape is closed.
        std::vector<LONG_POINT> band;
    } cases[] = {
        {"closed triangle", TRUE, floatPoints({{1, 1}, {5, 1}, {5, 5.7f}}),
         {LONG_POINT(2, 2), LONG_POINT(10, 2), LONG_POINT(10, 11), LONG_POINT(2, 2)}},
        {"closed pair: no closing point", TRUE, floatPoints({{1, 1}, {5, 1}}), {LONG_POINT(2, 2), LONG_POINT(10, 2)}},
        {"open line", FALSE, floatPoints({{1, 1}, {5, 1}, {5, 5}}),
         {LONG_POINT(2, 2), LONG_POINT(10, 2), LONG_POINT(10, 10)}},
    };
    for (const auto &c : cases) {
        TEST_POLYSTR shape(c.closed, c.knots);
        shape.initForRubberBand(2.0f);
        // Room for two points only, so the triangle's four points need more than one call and the
        // closing point has to survive the break between calls.
        POINT_ARRAY points(2, POINT_ARRAY::newArgs());
        std::vector<LONG_POINT> got;
        Boolean interconnected = FALSE, complete = FALSE;
        // The limit of 10 calls keeps a band that never reports completion from hanging the test.
        for (int calls = 0; !complete && calls < 10; ++calls) {
            shape.loadRubberBand(&points, &interconnected, &complete);
            ASSERT_NO_SHAPE_ERROR();
            for (int32_t i = 0; i < points.viewUsedCount(); ++i) got.push_back(points.viewPoint(i));
        }
        EXPECT_TRUE(interconnected) << c.name;
        EXPECT_EQ(got, c.band) << c.name;
        // The band is finished, so another load without a new initForRubberBand must raise the
        // init error. takeCode also clears that error before the next row.
        shape.loadRubberBand(&points, &interconnected, &complete);
        EXPECT_EQ(takeCode(), ERR_POLYSTR_BAND_INIT) << c.name;
    }
}

TEST_F(Polystr, BandWithLoopCountsOfAnOpenShape)
{
    TEST_POLYSTR shape(FALSE, floatPoints({{1, 1}, {5, 1}, {5, 5}}));
    POINT_ARRAY points(8, POINT_ARRAY::newArgs());
    Boolean interconnected = FALSE, complete = FALSE;
    uint32_t loops = 0, *counts = nullptr;
    shape.initForRubberBand(1.0f);
    // The window is set after initForRubberBand and before the first load; the second half of the
    // test repeats this order for its own window.
    shape.setRbandBBox(BBOX(0, 0, 100, 100));
    shape.loadRubberBand(&points, &interconnected, &complete, loops, &counts);
    ASSERT_NO_SHAPE_ERROR();
    EXPECT_EQ(loops, 1u);
    // An open shape gets no closing point, so its one loop counts just the three knots.
    EXPECT_EQ(counts[0], 3u);

    // A box wholly outside the band window: one loop of no points.
    shape.initForRubberBand(1.0f);
    shape.setRbandBBox(BBOX(100, 100, 200, 200));
    shape.loadRubberBand(&points, &interconnected, &complete, loops, &counts);
    ASSERT_NO_SHAPE_ERROR();
    EXPECT_EQ(loops, 1u);
    EXPECT_EQ(counts[0], 0u);
    EXPECT_EQ(points.viewUsedCount(), 0);
}

// A loop cache that records the loops it is given and hands back fixed
// counts.
class RECORDING_LOOPS : public SHAPE_LOOPS {
public:
    // Static because the shape creates its cache through make(), which takes no arguments. The
    // test can then read the record without holding the instance, and the record outlives it.
    // Being static, it also carries over between tests and has to be cleared before use.
    static std::vector<std::pair<int32_t, int32_t>> added;
    // Counts calls of make(), which shows whether a shape built its cache once or again for each
    // band.
    static int32_t made;
    void addLoop(int32_t start, int32_t count, FLOAT_POINT_ARRAY *) override
    {
        // Two knots or fewer enclose nothing, so such a loop is not recorded and does not add to
        // viewLoopCount().
        if (count > 2) added.emplace_back(start, count);
    }
    void addPieceLoop(const SHAPE_LOOP_PIECE *, int32_t count) override
    {
        // A loop built from pieces has no start index in the knot array; -1 marks it apart from
        // loops recorded by addLoop.
        if (count > 2) added.emplace_back(-1, count);
    }
    int32_t viewLoopCount() override { return int32_t(added.size()); }
    // Leaves the record alone, so a cache filled twice would show four loops instead of two.
    void resetLoops() override {}
    // Finishes in one call and leaves the points untouched. The caller must provide at least
    // viewLoopCount() entries in counts, as one is written for each recorded loop.
    void loadRubberBand(POINT_ARRAY *, float, const BBOX &, uint32_t *counts, uint32_t &num_loops,
                        Boolean *is_complete) override
    {
        for (size_t i = 0; i < added.size(); ++i) counts[i] = uint32_t(added[i].second);
        num_loops = uint32_t(added.size());
        *is_complete = TRUE;
    }
    static SHAPE_LOOPS *make()
    {
        // Each call allocates a new instance that the caller has to own.
        ++made;
        return new RECORDING_LOOPS();
    }
};
std::vector<std::pair<int32_t, int32_t>> RECORDING_LOOPS::added;
int32_t RECORDING_LOOPS::made = 0;

TEST_F(Polystr, ClosedSettledShapesBandByLoopsOnceCached)
{
    RECORDING_LOOPS::added.clear();
    RECORDING_LOOPS::made = 0;
    installShapeLoopsMaker(&RECORDING_LOOPS::make);
    TEST_POLYSTR shape(TRUE, floatPoints({{0, 0}, {1, 0}, {1, 1}, {5, 5}, {6, 5}, {6, 6}, {5, 6}}));
    // Seven knots split into three and four, so the loops start at knots 0 and 3. The record is
    // expected to hold exactly {0, 3} and {3, 4}.
    const uint32_t sizes[2] = {3, 4};
    shape.setNumPtsOfLoops(2, sizes);
    POINT_ARRAY points(8, POINT_ARRAY::newArgs());
    Boolean interconnected = FALSE, complete = FALSE;
    uint32_t loops = 0, *counts = nullptr;
    // The second pass starts a new band on unchanged knots. It must use the cache of the first,
    // which the counts of made and added confirm after the loop.
    for (int pass = 0; pass < 2; ++pass) {
        shape.initForRubberBand(1.0f);
        shape.loadRubberBand(&points, &interconnected, &complete, loops, &counts);
        ASSERT_NO_SHAPE_ERROR();
        EXPECT_TRUE(interconnected);
        ASSERT_EQ(loops, 2u);
        EXPECT_EQ(counts[0], 3u);
        EXPECT_EQ(counts[1], 4u);
    }
    EXPECT_EQ(RECORDING_LOOPS::made, 1);
    EXPECT_EQ(RECORDING_LOOPS::added, (std::vector<std::pair<int32_t, int32_t>>{{0, 3}, {3, 4}}));
    // A transform changes the geometry: the cache goes.
    shape.moveBy(1, 1);
    // A cache kept after the move would band the shape at its old position.
    EXPECT_EQ(shape.viewLoopCache(), nullptr);

    // Two knots give no loop at all.
    RECORDING_LOOPS::added.clear();
    TEST_POLYSTR pair(TRUE, floatPoints({{0, 0}, {1, 0}}));
    RECORDING_LOOPS list;
    pair.loadLoopList(&list);
    EXPECT_TRUE(RECORDING_LOOPS::added.empty());
}

TEST_F(Polystr, PostScriptPath)
{
    // Each loop is a subpath of its own: an outline with a hole (three
    // knots and three) is not one polygon joining the two.
    const struct {
        Boolean closed;
        std::vector<uint32_t> loops;
        // One string for each call. The closepath of the first loop arrives together with the
        // moveto of the second, so a path with two loops of three knots takes seven strings, not
        // eight.
        std::vector<std::string> lines;
    } cases[] = {
        {FALSE, {}, {"1.500000 2.000000 moveto\n", "3.000000 4.000000 lineto\n", "5.000000 6.000000 lineto\n"}},
        {TRUE,
         {},
         {"1.500000 2.000000 moveto\n", "3.000000 4.000000 lineto\n", "5.000000 6.000000 lineto\n", "closepath\n"}},
        {TRUE,
         {3, 3},
         {"1.500000 2.000000 moveto\n", "3.000000 4.000000 lineto\n", "5.000000 6.000000 lineto\n",
          "closepath\n7.000000 8.000000 moveto\n", "9.000000 8.000000 lineto\n", "8.000000 9.000000 lineto\n",
          "closepath\n"}},
    };
    for (const auto &c : cases) {
        TEST_POLYSTR shape(c.closed, c.loops.empty() ? floatPoints({{1.5f, 2}, {3, 4}, {5, 6}})
                                                     : floatPoints({{1.5f, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 8}, {8, 9}}));
        if (!c.loops.empty())
            shape.setNumPtsOfLoops(uint32_t(c.loops.size()), c.loops.data());
        char buffer[128];
        int32_t more = 0;
        std::vector<std::string> lines;
        shape.loadPSPathStart(buffer, &more);
        // The flag tells whether the buffer holds a piece just written, so the piece is stored
        // before the next call overwrites it. The last piece still comes with the flag set, and
        // the call after it clears the flag.
        while (more) {
            lines.emplace_back(buffer);
            shape.loadPSPathNext(buffer, &more);
        }
        EXPECT_EQ(lines, c.lines);
    }
}

// --- Knot edits with a layer: the redraw runs on the editing window, the
// real knots change once.

TEST_F(Polystr, EditingWindowHoldsTheKnotAndItsNeighboursInItsLoop)
{
    struct Case {
        const char *name;
        Boolean closed;
        int32_t knot;
        // Each knot's x equals its index, so these values read as the indices expected in the
        // window, in outline order. Knot 3 opens the second loop (3 to 6), so its predecessor
        // wraps to 6 and the window is 6, 3, 4. An open shape does not wrap, which leaves its end
        // knots with one neighbour.
        std::vector<float> xs;
    };
    const Case cases[] = {
        {"open first", FALSE, 0, {0, 1}},
        {"open last", FALSE, 6, {5, 6}},
        {"open inner", FALSE, 2, {1, 2, 3}},
        {"closed first of second loop", TRUE, 3, {6, 3, 4}},
        {"closed last of first loop", TRUE, 2, {1, 2, 0}},
    };
    for (const Case &c : cases) {
        TEST_POLYSTR shape(c.closed, floatPoints({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}}));
        const uint32_t sizes[2] = {3, 4};
        if (c.closed) shape.setNumPtsOfLoops(2, sizes);
        shape.setShowKnotsSetting(TRUE);
        FLOAT_POINT pt(float(c.knot), 0);
        // Finding the knot also makes it the current one, around which _initForEditing builds the
        // window. Knots can only be found while they are shown, hence the setting above.
        ASSERT_TRUE(shape.isKnotAt(pt, nullptr)) << c.name;
        shape._initForEditing();
        ASSERT_NO_SHAPE_ERROR();
        FLOAT_POINT_ARRAY *window = shape.viewEditingWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(window->viewMemberCount(), int32_t(c.xs.size())) << c.name;
        for (size_t i = 0; i < c.xs.size(); ++i) EXPECT_EQ(window->viewPoint(int32_t(i)).x, c.xs[i]) << c.name << " " << i;
    }
}

TEST_F(Polystr, KnotEditsWithALayer)
{
    const std::vector<FLOAT_POINT> square = floatPoints({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    RECORDING_LAYER layer;

    TEST_POLYSTR moved(TRUE, square);
    moved.setShowKnotsSetting(TRUE);
    moved.setRbandLayer(&layer);
    FLOAT_POINT pt(10, 10);
    ASSERT_TRUE(moved.isKnotAt(pt, nullptr));
    BBOX damage;
    moved.moveKnotTo(FLOAT_POINT(20, 15), damage);
    ASSERT_NO_SHAPE_ERROR();
    // The old position of the knot (10, 10) and its neighbours (10, 0) and (0, 10) span 0 to 10
    // both ways.
    EXPECT_EQ(damage, BBOX(0, 0, 10, 10));
    EXPECT_EQ(moved.viewKnot(2).x, 20.0f);
    EXPECT_EQ(layer.updates, 2);
    BBOX move_damage;
    moved.compKnotMoveDamage(FLOAT_POINT(20, 15), move_damage);
    // The neighbours (10, 0) and (0, 10) and the knot at (20, 15) span 0 to 20 across and 0 to 15
    // down. Widened by 3 on each side, this gives top -3, left -3, right 23 and bottom 18.
    EXPECT_EQ(move_damage, BBOX(-3, -3, 23, 18));
    EXPECT_TRUE(moved.isMoveStart());

    // The three shapes share one layer, so its count starts again for each edit.
    layer.updates = 0;
    TEST_POLYSTR deleted(TRUE, square);
    deleted.setShowKnotsSetting(TRUE);
    deleted.setRbandLayer(&layer);
    pt = FLOAT_POINT(10, 0);
    ASSERT_TRUE(deleted.isKnotAt(pt, nullptr));
    deleted.deleteKnot(FLOAT_POINT(10, 0), damage, FALSE);
    ASSERT_NO_SHAPE_ERROR();
    EXPECT_EQ(layer.updates, 2);
    EXPECT_EQ(deleted.viewKnotCount(), 3);
    EXPECT_TRUE(deleted.isClosed());
    EXPECT_EQ(deleted.viewCurrentKnot(), 1);
    // The redraw covered the window: the knot and its two neighbours.
    EXPECT_EQ(damage, BBOX(0, 0, 10, 10));
    ASSERT_NE(deleted.viewEditingWindow(), nullptr);
    // The window held three knots before the deletion; the two neighbours (0, 0) and (10, 10)
    // remain.
    EXPECT_EQ(deleted.viewEditingWindow()->viewMemberCount(), 2);

    layer.updates = 0;
    TEST_POLYSTR added(TRUE, square);
    added.setRbandLayer(&layer);
    added.addKnotBetween(LONG_POINT(10, 0), LONG_POINT(10, 10), LONG_POINT(12, 5), damage);
    ASSERT_NO_SHAPE_ERROR();
    EXPECT_EQ(added.viewKnotCount(), 5);
    // The edge runs from knot 1 to knot 2, so the new knot takes index 2 and the later ones move
    // up by one.
    EXPECT_EQ(added.viewCurrentKnot(), 2);
    EXPECT_EQ(added.viewKnot(2).x, 12.0f);
    EXPECT_EQ(layer.updates, 2);

    // Without a layer the edit goes straight to the knots.
    TEST_POLYSTR plain(TRUE, square);
    // From (0, 10) back to (0, 0) is the closing edge, from the last knot to the first. The new
    // knot goes behind the last one, at index 4, and not in front of knot 0.
    plain.addKnotBetween(FLOAT_POINT(0, 10), FLOAT_POINT(0, 0), FLOAT_POINT(-1, 5), damage);
    ASSERT_NO_SHAPE_ERROR();
    EXPECT_EQ(plain.viewKnotCount(), 5);
    EXPECT_EQ(plain.viewCurrentKnot(), 4);
}

} // namespace

namespace {

// Collects a path slice by slice until it is complete. An error ends the loop before the points of
// that call are read, and the error stays pending for the caller to check. The limit of 50 calls
// stops a walk that makes no progress.
std::vector<std::pair<int32_t, int32_t>> walkPointPath(TEST_POLYSTR &shape, int32_t capacity, int *calls)
{
    POINT_ARRAY points(capacity, POINT_ARRAY::newArgs());
    std::vector<std::pair<int32_t, int32_t>> got;
    Boolean complete = FALSE;
    for (*calls = 0; !complete && *calls < 50; ++*calls) {
        shape.loadPointPath(&points, &complete);
        if (errorPending()) break;
        for (int32_t i = 0; i < points.viewUsedCount(); ++i) got.emplace_back(points.viewPoint(i).x, points.viewPoint(i).y);
    }
    return got;
}

TEST_F(Polystr, PointPathWalksTheSegmentsAcrossCalls)
{
    using XY = std::vector<std::pair<int32_t, int32_t>>;
    const std::vector<FLOAT_POINT> square = floatPoints({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    const struct {
        const char *name;
        Boolean closed;
        BBOX window;
        int32_t capacity;
        // A closed path of length 40 with a step of 5 has eight points: it begins one step after
        // the first knot and ends on that knot. An open path hands out its first knot as well and
        // stops at the last. In the clipped row the window ends at y = 4, so only the points on y
        // = 0 remain.
        XY expected;
    } cases[] = {
        {"closed, in one call", TRUE, BBOX(-50, -50, 50, 50), 64,
         {{5, 0}, {10, 0}, {10, 5}, {10, 10}, {5, 10}, {0, 10}, {0, 5}, {0, 0}}},
        {"closed, three at a time", TRUE, BBOX(-50, -50, 50, 50), 3,
         {{5, 0}, {10, 0}, {10, 5}, {10, 10}, {5, 10}, {0, 10}, {0, 5}, {0, 0}}},
        {"open starts at its first knot", FALSE, BBOX(-50, -50, 50, 50), 2,
         {{0, 0}, {5, 0}, {10, 0}, {10, 5}, {10, 10}, {5, 10}, {0, 10}}},
        {"clipped to the display window", TRUE, BBOX(-1, -1, 11, 4), 64, {{5, 0}, {10, 0}, {0, 0}}},
    };
    for (const auto &c : cases) {
        TEST_POLYSTR shape(c.closed, square);
        shape.setFrequency(5.0f);
        shape.initForDisplay();
        shape.setDisplayBBox(c.window);
        int calls = 0;
        const XY got = walkPointPath(shape, c.capacity, &calls);
        ASSERT_NO_SHAPE_ERROR();
        EXPECT_EQ(got, c.expected) << c.name;
        Boolean complete = FALSE;
        POINT_ARRAY points(4, POINT_ARRAY::newArgs());
        // A completed path needs a new start before it can be loaded again; without one the call
        // must raise the init error.
        shape.loadPointPath(&points, &complete);
        EXPECT_EQ(takeCode(), ERR_POLYSTR_PATH_INIT) << c.name;
    }
}

TEST_F(Polystr, SegmentHitTest)
{
    const std::vector<FLOAT_POINT> square = floatPoints({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    const struct {
        const char *name;
        Boolean closed;
        std::vector<FLOAT_POINT> knots;
        float scale;
        FLOAT_POINT pt;
        // The index of the knot where the segment starts, or -1 for no hit. The tolerance is not
        // the same on both sides: at a distance of 1 from the first edge, y = -1 hits and y = 1
        // does not. The point (5, 6) lies about 0.71 from the diagonal, which is near enough at
        // zoom 1 but not at zoom 4.
        int32_t segment;
    } cases[] = {
        {"on the bottom edge", TRUE, square, 1, FLOAT_POINT(5, 1), -1},
        {"just inside below", TRUE, square, 1, FLOAT_POINT(5, 0.9f), 0},
        {"just above", TRUE, square, 1, FLOAT_POINT(5, -1), 0},
        {"right edge", TRUE, square, 1, FLOAT_POINT(10.5f, 5), 1},
        {"closing edge of a closed shape", TRUE, square, 1, FLOAT_POINT(0.5f, 5), 3},
        {"closing edge of an open shape", FALSE, square, 1, FLOAT_POINT(0.5f, 5), -1},
        {"tolerance shrinks with the zoom", TRUE, floatPoints({{0, 0}, {10, 10}, {0, 10}}), 4, FLOAT_POINT(5, 6), -1},
        {"tolerance at zoom 1", TRUE, floatPoints({{0, 0}, {10, 10}, {0, 10}}), 1, FLOAT_POINT(5, 6), 0},
        {"one knot, near", TRUE, floatPoints({{0, 0}}), 1, FLOAT_POINT(2, -3), 0},
        {"one knot, right side excluded", TRUE, floatPoints({{0, 0}}), 1, FLOAT_POINT(3, 0), -1},
    };
    for (const auto &c : cases) {
        TEST_POLYSTR shape(c.closed, c.knots);
        shape.setShowKnotsSetting(TRUE);
        // Supplies the zoom that the hit test uses for its tolerance.
        shape.initForRubberBand(c.scale);
        FLOAT_POINT a, b, nearest;
        const Boolean hit = shape._hitTestKnots(c.pt, a, b, nearest);
        ASSERT_NO_SHAPE_ERROR();
        EXPECT_EQ(hit != 0, c.segment >= 0) << c.name;
        EXPECT_EQ(shape.isKnotFound(), hit) << c.name;
        if (c.segment >= 0) {
            EXPECT_EQ(shape.viewCurrentKnot(), c.segment) << c.name;
        }
    }
    TEST_POLYSTR hidden(TRUE, square);
    FLOAT_POINT a, b, nearest;
    // The point lies exactly on the first edge, so distance cannot explain the miss.
    EXPECT_FALSE(hidden._hitTestKnots(FLOAT_POINT(5, 0), a, b, nearest)) << "show-knots setting off";
}

} // namespace

// Long paths walked window by window, as a brush paints a stroke tile by
// tile: every point, its number along the path and the source point the
// walk leaves behind, hashed over seeded random paths, windows and slice
// sizes.  The figure is the plain walk's (every segment asked of the line
// walker); a walk that passes over segments outside the window must give
// the same.  With `spacing`, each path has a display spacing, so that the
// distance carried from segment to segment moves the source point, and the
// source point is hashed after every call too.
namespace {

// The seeded draws of the random path tests.
struct PATH_DRAWS {
    uint32_t state;
    int next(int n)
    {
        // The product wraps modulo 2^32, as unsigned arithmetic defines, so a seed gives the same
        // draws on every platform. The low 8 bits are dropped because they repeat after short
        // periods in such a generator. The result lies in 0 to n - 1, and n must be positive.
        state = state * 1103515245u + 12345u;
        return int((state >> 8) % uint32_t(n));
    }
    // A path of `n` knots wandering within (-50, 650) from a random start.
    std::vector<FLOAT_POINT> knots(int n)
    {
        std::vector<FLOAT_POINT> out;
        float x = float(next(600)), y = float(next(600));
        for (int i = 0; i < n; ++i) {
            // Every draw in its own statement: the order of a call's
            // arguments is the compiler's.
            const int dx = next(41);
            // Each step is a draw of 0 to 40, less 20, times 0.75: between -15 and 15 in steps of
            // 0.75. Knots therefore often lie off whole pixels.
            const int dy = next(41);
            x = std::min(650.0f, std::max(-50.0f, x + float(dx - 20) * 0.75f));
            y = std::min(650.0f, std::max(-50.0f, y + float(dy - 20) * 0.75f));
            out.emplace_back(x, y);
        }
        return out;
    }
};

// Hashes twelve random paths, each walked through a grid of windows. The order of the draws is
// part of the result: adding, removing or moving one changes the later paths and with them the
// fixed hashes in the tests. Spacing takes an extra draw; holding the knots takes none, so walks
// with and without held knots see the same paths. An error returns 0, and the callers check for
// errors before they compare.
uint64_t hashOfWindowWalks(uint32_t seed, bool spacing, bool held = false)
{
    PATH_DRAWS draws{seed};
    auto next = [&](int n) { return draws.next(n); };
    uint64_t hash = 1469598103934665603ull;
    // Takes each value as eight bytes, lowest first, so the byte order of the machine has no
    // effect. Multiplying after each byte makes the hash depend on the order of the points, not
    // only on which ones occur.
    auto mix = [&](int64_t v) {
        for (int i = 0; i < 8; ++i) {
            hash ^= (uint64_t(v) >> (8 * i)) & 0xFF;
            hash *= 1099511628211ull;
        }
    };
    auto mixSource = [&](TEST_POLYSTR &shape) {
        LONG_POINT source;
        shape.viewSrcPoint(source);
        mix(source.x);
        mix(source.y);
        mix(source.tag);
    };
    for (int trial = 0; trial < 12; ++trial) {
        const int n = 150 + next(400);
        const std::vector<FLOAT_POINT> knots = draws.knots(n);
        const Boolean closed = next(2) == 0 ? TRUE : FALSE;
        TEST_POLYSTR shape(closed, knots);
        if (held)
            shape.holdKnots(TRUE);
        shape.setFrequency(float(1 + next(12)));
        if (spacing)
            shape.setDisplayPercent(int16_t(5 + next(300)));
        shape.initForDisplay();
        const int side = 40 + next(90);
        const int capacity = 3 + next(30);
        // The windows touch without overlapping, since right and bottom are inclusive. Starting at
        // -60 and running past 650, they cover the whole range in which knots can lie.
        for (int top = -60; top < 660; top += side)
            for (int left = -60; left < 660; left += side) {
                // Setting the window starts the walk afresh; initForDisplay is called only once
                // for each shape.
                shape.setDisplayBBox(BBOX(top, left, left + side - 1, top + side - 1));
                // Small slices of 3 to 32 points make walks break off inside a window and resume
                // in the next call.
                POINT_ARRAY points(capacity, POINT_ARRAY::newArgs());
                Boolean complete = FALSE;
                for (int calls = 0; !complete && calls < 100000; ++calls) {
                    shape.loadPointPath(&points, &complete);
                    if (errorPending())
                        return 0;
                    for (int32_t i = 0; i < points.viewUsedCount(); ++i) {
                        const LONG_POINT p = points.viewPoint(i);
                        mix(p.x);
                        mix(p.y);
                        mix(p.tag);
                    }
                    if (spacing)
                        mixSource(shape);
                }
                mixSource(shape);
            }
    }
    return hash;
}

// LW_SEED replaces the default seed, for trying other paths. The fixed hashes belong to the
// default seed; the tests that compare two walks with each other hold for any seed.
uint32_t walkSeed()
{
    const char *given = std::getenv("LW_SEED");
    return given != nullptr ? uint32_t(std::strtoul(given, nullptr, 10)) : 20261215u;
}

} // namespace

TEST_F(Polystr, PointPathsWindowByWindowKeepTheirPoints)
{
    const uint32_t seed = walkSeed();
    const uint64_t hash = hashOfWindowWalks(seed, false);
    ASSERT_NO_SHAPE_ERROR();
    EXPECT_EQ(hash, 1774637043712018894ull) << "seed " << seed;
}

// The segments a window misses are passed over without the walker, yet
// carry the spacing on exactly as walked ones.
TEST_F(Polystr, PointPathsWindowByWindowCarryTheSpacingOverMissedSegments)
{
    const uint32_t seed = walkSeed();
    const uint64_t hash = hashOfWindowWalks(seed, true);
    ASSERT_NO_SHAPE_ERROR();
    EXPECT_EQ(hash, 8201905614246269412ull) << "seed " << seed;
}

// A brush's walk holds the knots, and a walk then passes over whole blocks
// of segments lying to one side of its window: every window's points and
// source points must be those of the walk segment by segment.
TEST_F(Polystr, PointPathsWithHeldKnotsKeepTheirPointsAndSpacing)
{
    const uint32_t seed = walkSeed();
    for (const bool spacing : {false, true}) {
        const uint64_t bySegment = hashOfWindowWalks(seed, spacing);
        const uint64_t held = hashOfWindowWalks(seed, spacing, true);
        // Checked before comparing, because two failed walks would both return 0 and look equal.
        ASSERT_NO_SHAPE_ERROR();
        EXPECT_EQ(held, bySegment) << "seed " << seed << (spacing ? ", with spacing" : "");
    }
}

// Every point carries its number along the whole path, whatever window the
// path is walked through: a brush derives its fade and scatter from it, so
// a stroke painted tile by tile must see the numbers of one whole walk.
// Each window hands out exactly the whole walk's points inside it, numbers
// and all, on seeded random paths, open and closed, knots held or not.
TEST_F(Polystr, EachWindowHandsOutTheWholeWalksNumberedPoints)
{
    const uint32_t seed = walkSeed();
    PATH_DRAWS draws{seed};
    auto next = [&](int n) { return draws.next(n); };
    using NUMBERED = std::tuple<int32_t, int32_t, int16_t>;
    auto walk = [](TEST_POLYSTR &shape, const BBOX &window, int capacity) {
        std::vector<NUMBERED> out;
        shape.setDisplayBBox(window);
        POINT_ARRAY points(capacity, POINT_ARRAY::newArgs());
        Boolean complete = FALSE;
        for (int calls = 0; !complete && calls < 100000 && !errorPending(); ++calls) {
            shape.loadPointPath(&points, &complete);
            for (int32_t i = 0; i < points.viewUsedCount(); ++i) {
                const LONG_POINT p = points.viewPoint(i);
                out.emplace_back(p.x, p.y, p.tag);
            }
        }
        // Sorted by x, then y, then number, so the comparison depends on which points a window
        // hands out and not on their order. Points filtered from the sorted whole walk stay
        // sorted, so they need no second sort.
        std::sort(out.begin(), out.end());
        return out;
    };
    for (int trial = 0; trial < 8; ++trial) {
        const int n = 100 + next(300);
        const std::vector<FLOAT_POINT> knots = draws.knots(n);
        const Boolean closed = next(2) == 0 ? TRUE : FALSE;
        const bool held = next(2) == 0;
        const float frequency = float(1 + next(12));
        const int side = 40 + next(90);
        const int capacity = 3 + next(30);
        SCOPED_TRACE(testing::Message() << "seed " << seed << " trial " << trial << (closed ? " closed" : " open")
                                        << (held ? ", knots held" : ""));
        TEST_POLYSTR shape(closed, knots);
        if (held)
            shape.holdKnots(TRUE);
        shape.setFrequency(frequency);
        shape.initForDisplay();
        // This window reaches 50 beyond the range of the knots on each side, so the walk yields
        // the full path.
        const std::vector<NUMBERED> whole = walk(shape, BBOX(-100, -100, 700, 700), 4096);
        ASSERT_NO_SHAPE_ERROR();
        // Guards against an empty or very short walk, with which the window comparisons below
        // would prove little.
        ASSERT_GT(whole.size(), size_t(n / 2));
        for (int top = -60; top < 660; top += side)
            for (int left = -60; left < 660; left += side) {
                const BBOX window(top, left, left + side - 1, top + side - 1);
                std::vector<NUMBERED> inside;
                for (const NUMBERED &p : whole)
                    if (std::get<0>(p) >= window.left && std::get<0>(p) <= window.right &&
                        std::get<1>(p) >= window.top && std::get<1>(p) <= window.bottom)
                        inside.push_back(p);
                ASSERT_EQ(walk(shape, window, capacity), inside) << "window at " << left << "," << top;
            }
    }
}

// A knot moved in place while the knots are held (the count unchanged):
// the next walk sees the moved knot, as a walk segment by segment does.
TEST_F(Polystr, HeldKnotsMovedInPlaceAreWalkedWhereTheyAreNow)
{
    std::vector<FLOAT_POINT> knots;
    // Knots 5 apart on the line y = 0, from x = 0 to 995. Knot 70 lies at (350, 0) and is later
    // moved to (350, 400), which pulls a spike out of the line.
    for (int i = 0; i < 200; ++i)
        knots.emplace_back(float(5 * i), 0.0f);
    const FLOAT_POINT from = knots[70], to(350.0f, 400.0f);
    auto pointsInWindow = [&](bool held) {
        TEST_POLYSTR shape(FALSE, knots);
        if (held)
            shape.holdKnots(TRUE);
        shape.setFrequency(1.0f);
        shape.initForDisplay();
        std::vector<std::vector<int32_t>> walks;
        // The first walk runs on the original knots, the second after the move. The shape is not
        // initialised again in between, so anything remembered from the first walk could still be
        // in use in the second.
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1)
                shape._replaceKnot(from, to);
            // Top 380, left 330, right 370, bottom 420: around the new position and far from the
            // line y = 0. Bounds kept from the first walk would place the moved knot's segments
            // outside this window and skip them.
            shape.setDisplayBBox(BBOX(380, 330, 370, 420));
            POINT_ARRAY points(4096, POINT_ARRAY::newArgs());
            Boolean complete = FALSE;
            std::vector<int32_t> walk;
            for (int calls = 0; !complete && calls < 100; ++calls) {
                shape.loadPointPath(&points, &complete);
                for (int32_t i = 0; i < points.viewUsedCount(); ++i) {
                    walk.push_back(points.viewPoint(i).x);
                    walk.push_back(points.viewPoint(i).y);
                }
            }
            walks.push_back(walk);
        }
        return walks;
    };
    const auto bySegment = pointsInWindow(false);
    const auto held = pointsInWindow(true);
    ASSERT_NO_SHAPE_ERROR();
    // Empty before the move and not empty after it: this shows that the window really tells the
    // two states apart, so the equality below also proves that the held walk found the moved knot.
    EXPECT_TRUE(bySegment[0].empty());
    EXPECT_FALSE(bySegment[1].empty());
    EXPECT_EQ(held, bySegment);
}
