// Loading a bit-mask map as pixel runs, byte buffers and point paths, a
// part at a time; and the exact quarter turns and mirrors.
#include <gtest/gtest.h>

#include "geometry/point_array.h"
#include "masks/tests/pix_map_fixtures.h"

namespace {

class MaskLoad : public MaskTest {};

// Runs collected over as many calls as the bucket needs.
PIXELS loadRuns(PIX_MAP &map, uint32_t bucket, const BBOX &window, int32_t *calls)
{
    // The list holds one call's worth of runs, so it is emptied before each call and read out
    // before the next. Setting the window opens the load: the same map can be loaded again only by
    // setting it again, since a finished load answers a further call with an error.
    PIX_VEC_LIST list(bucket, OTYPE_MASK);
    map.setInteriorBBox(window);
    PIXELS out;
    Boolean complete = FALSE;
    *calls = 0;
    // A pending error ends the loop as well as completion, and the cap of 10000 calls keeps a load
    // that never reports completion from hanging the test.
    while (!complete && !errorPending() && *calls < 10000) {
        list.empty();
        map.loadInterior(&list, &complete);
        ++*calls;
        PIX_VEC *vec = nullptr;
        Boolean found = FALSE;
        for (list.viewFirstVec(&vec, &found); found; list.viewNextVec(&vec, &found)) {
            for (int32_t i = 0; i < vec->viewCount(); ++i) {
                EXPECT_EQ(vec->viewData()[i], 255);
                // insert() gives false for a pixel that is already there, so an overlap shows both
                // within one call and between two calls. Comparing the finished sets alone would
                // hide it.
                EXPECT_TRUE(out.insert({vec->viewX() + i, vec->viewY()}).second) << "a pixel loaded twice";
            }
        }
    }
    return out;
}

TEST_F(MaskLoad, InteriorRunsSplitAcrossCallsWithNothingLostOrRepeated)
{
    std::mt19937 rng(314);
    for (int trial = 0; trial < 20; ++trial) {
        // The box starts at x from -25 to 24 and y from -10 to 9, so runs with negative
        // coordinates come up as well.
        const PIXELS p = randomMask(rng, int32_t(rng() % 50) - 25, int32_t(rng() % 20) - 10, 60, 20);
        auto map = mapOf(p);
        // Sizes of 1 to 9 are small against a 60 x 20 mask, so loads have to stop and pick up
        // again where they left off.
        const uint32_t bucket = 1 + rng() % 9;
        int32_t calls = 0;
        const BBOX window(-1000, -1000, 1000, 1000);
        EXPECT_EQ(loadRuns(*map, bucket, window, &calls), p) << "trial " << trial;
        ASSERT_NO_MAP_ERROR();
        // Clipped to a window.
        const BBOX part(-3, -5, 10, 4);
        // BBOX takes top, left, right, bottom, so the part spans y from -3 to 4 and x from -5 to
        // 10, both ends included. Runs have to be cut at its sides, not just chosen by row.
        PIXELS inside;
        for (const auto &q : p)
            if (q.first >= part.left && q.first <= part.right && q.second >= part.top && q.second <= part.bottom)
                inside.insert(q);
        // This loads the same map a second time; setting the new window has to start over from the
        // top, whatever place the first load ended at.
        EXPECT_EQ(loadRuns(*map, 64, part, &calls), inside) << "trial " << trial;
    }
    // After the last call, another is an error until the opener runs again.
    auto map = mapOf({{0, 0}, {1, 0}});
    int32_t calls = 0;
    loadRuns(*map, 16, BBOX(0, 0, 5, 5), &calls);
    PIX_VEC_LIST list(16, OTYPE_MASK);
    Boolean complete = FALSE;
    // The list and the flag are fresh, so the refusal can only come from what the map itself
    // remembers: loadRuns has already taken its load to the end.
    map->loadInterior(&list, &complete);
    EXPECT_EQ(errorCode[errorLevel], ERR_PIX_MAP_INTERIOR_INIT);
    resetErrorState();
}

TEST_F(MaskLoad, TwoMapsLoadInTurnWithoutTakingEachOthersPlace)
{
    // The first map has two runs and the second has three. If the place to resume at were shared
    // between maps, a call for one would go on from the row and column the other had reached.
    auto a = mapOf({{0, 0}, {1, 0}, {2, 0}, {0, 1}});
    auto b = mapOf({{10, 5}, {12, 5}, {13, 6}});
    PIX_VEC_LIST la(1, OTYPE_MASK), lb(1, OTYPE_MASK);
    a->setInteriorBBox(BBOX(-50, -50, 50, 50));
    b->setInteriorBBox(BBOX(-50, -50, 50, 50));
    PIXELS got_a, got_b;
    Boolean done_a = FALSE, done_b = FALSE;
    for (int i = 0; i < 20 && !(done_a && done_b); ++i) {
        // The tuples carry pointers, so although each is copied, a write through done or got still
        // reaches the variables above and the loop condition sees it.
        for (auto [map, list, got, done] : {std::tuple{a.get(), &la, &got_a, &done_a}, std::tuple{b.get(), &lb, &got_b, &done_b}}) {
            // A map that has finished is left out of later rounds, since another call without a
            // new window would be an error.
            if (*done) continue;
            list->empty();
            map->loadInterior(list, done);
            ASSERT_NO_MAP_ERROR();
            PIX_VEC *vec = nullptr;
            Boolean found = FALSE;
            for (list->viewFirstVec(&vec, &found); found; list->viewNextVec(&vec, &found))
                for (int32_t k = 0; k < vec->viewCount(); ++k) got->insert({vec->viewX() + k, vec->viewY()});
        }
    }
    EXPECT_EQ(got_a, pixelsOf(*a));
    EXPECT_EQ(got_b, pixelsOf(*b));
}

TEST_F(MaskLoad, ByteBuffersHold255AtTheSetPixels)
{
    // (-1, 0) lies one column left of the box, so an unclipped fill would write before the buffer.
    // The box includes its right and bottom edges, which makes 8 x 5 bytes, with (7, 4) in the
    // last one: 4 * 8 + 7 = 39.
    const PIXELS p = {{2, 1}, {3, 1}, {7, 4}, {-1, 0}};
    auto map = mapOf(p);
    const BBOX box(0, 0, 7, 4);
    std::vector<char> buffer(8 * 5, 0);
    map->loadInterior(OTYPE_MASK, buffer.data(), box, 1);
    ASSERT_NO_MAP_ERROR();
    for (int32_t y = 0; y <= 4; ++y)
        for (int32_t x = 0; x <= 7; ++x)
            EXPECT_EQ(uint8_t(buffer[size_t(y * 8 + x)]), p.count({x, y}) ? 255 : 0) << x << "," << y;
    std::vector<uint16_t> shorts(8 * 5, 0);
    // The same fill with 16-bit elements: indexes count elements, not bytes, so pixel (2, 1) is at
    // 1 * 8 + 2 = 10 and has to receive both bytes of the value.
    PIX_MAP::_fillWhereSet(0x1234, shorts.data(), FILL_SHORTS, box, map->viewBitRows(), map->viewRowBBox(),
                           map->viewRawBBox());
    EXPECT_EQ(shorts[size_t(1 * 8 + 2)], 0x1234);
    EXPECT_EQ(shorts[0], 0);
    std::vector<char> untouched(8 * 5, 3);
    // With 402 as the kind of fill nothing may be written, so all 40 bytes keep their 3.
    PIX_MAP::_fillWhereSet(255, untouched.data(), 402, box, map->viewBitRows(), map->viewRowBBox(), map->viewRawBBox());
    EXPECT_EQ(std::count(untouched.begin(), untouched.end(), 3), 40);
}

TEST_F(MaskLoad, PointPathsAreTheEdgePixelsRowByRow)
{
    std::mt19937 rng(2718);
    for (int trial = 0; trial < 20; ++trial) {
        const PIXELS p = randomMask(rng, int32_t(rng() % 40) - 20, 0, 70, 18);
        auto map = mapOf(p);
        map->setDisplayBBox(BBOX(-1000, -1000, 1000, 1000));
        // Room for 1 to 12 points makes the path break at varied places, also within a row.
        POINT_ARRAY points(int32_t(1 + rng() % 12), POINT_ARRAY::newArgs());
        std::vector<std::pair<int32_t, int32_t>> got;
        Boolean complete = FALSE;
        for (int calls = 0; !complete && calls < 10000; ++calls) {
            // The array is not emptied between calls, so each call has to set the used count to
            // its own points; leftovers from the call before would show up as repeats in got.
            map->loadPointPath(&points, &complete);
            ASSERT_NO_MAP_ERROR();
            for (int32_t i = 0; i < points.viewUsedCount(); ++i) {
                const LONG_POINT q = points.viewPoint(i);
                EXPECT_EQ(q.tag, 0);
                got.emplace_back(q.x, q.y);
            }
        }
        const PIXELS edge = naiveEdge(p);
        std::vector<std::pair<int32_t, int32_t>> want(edge.begin(), edge.end());
        // The path comes row by row, so the expected points are ordered by y first and then x.
        // Comparing vectors rather than sets also checks the order and catches a point given
        // twice.
        std::sort(want.begin(), want.end(), [](const auto &a, const auto &b) {
            return a.second != b.second ? a.second < b.second : a.first < b.first;
        });
        EXPECT_EQ(got, want) << "trial " << trial;
    }
    auto dot = mapOf({{4, 4}});
    dot->setDisplayBBox(BBOX(0, 0, 10, 10));
    POINT_ARRAY one(4, POINT_ARRAY::newArgs());
    Boolean complete = FALSE;
    dot->loadPointPath(&one, &complete);
    EXPECT_TRUE(complete);
    EXPECT_EQ(one.viewUsedCount(), 1);
    // Completion closes the path, so this call is refused. Setting the display box opens it again
    // from the start, and the count is then 1, not 2, because the array is refilled rather than
    // added to.
    dot->loadPointPath(&one, &complete);
    EXPECT_EQ(errorCode[errorLevel], ERR_PIX_MAP_PATH_INIT);
    resetErrorState();
    dot->setDisplayBBox(BBOX(0, 0, 10, 10));
    dot->loadPointPath(&one, &complete);
    ASSERT_NO_MAP_ERROR();
    EXPECT_EQ(one.viewUsedCount(), 1);
}


TEST_F(MaskLoad, LineQueriesFindTheOutermostEdgePixel)
{
    PIXELS disc;
    for (int32_t y = 40; y <= 60; ++y)
        for (int32_t x = 40; x <= 60; ++x)
            if ((x - 50) * (x - 50) + (y - 50) * (y - 50) <= 100) disc.insert({x, y});
    auto map = mapOf(disc);
    // This prepares the edge rows that the queries below share; they stay in use until
    // endIntersection().
    map->initForIntersection(LONG_POINT(0, 0));
    ASSERT_NO_MAP_ERROR();
    // The slanted lines are worked out by hand. From (50, 50) to (90, 60) y gains 1 for every 4 in
    // x: at x = 59 it is 52.25, and 81 + 4 = 85 is within 100, but at x = 60 row 52 gives 100 + 4
    // = 104, outside. The answer is (59, 52). Going steeply up, y = 41 gives x = 48.875, which
    // counts as column 48.
    const struct {
        const char *name;
        LONG_POINT start, end;
        bool hit;
        int32_t x, y;
    } cases[] = {
        {"right along a row", {50, 50}, {90, 50}, true, 60, 50},
        {"left along a row", {50, 50}, {0, 50}, true, 40, 50},
        {"up a column", {50, 50}, {50, 0}, true, 50, 40},
        {"down a column", {50, 50}, {50, 90}, true, 50, 60},
        {"shallow down right", {50, 50}, {90, 60}, true, 59, 52},
        {"steep up left", {50, 50}, {45, 10}, true, 48, 41},
        {"a row outside the box", {50, 70}, {90, 70}, false, 0, 0},
    };
    for (const auto &c : cases) {
        FLOAT_POINT at;
        Boolean found = FALSE;
        map->viewIntersection(c.start, c.end, at, found);
        ASSERT_NO_MAP_ERROR();
        EXPECT_EQ(bool(found), c.hit) << c.name;
        // Without a hit there is no point to compare, so the zeros in that case are only fillers.
        if (!c.hit || !found) continue;
        EXPECT_EQ(int32_t(at.x), c.x) << c.name;
        EXPECT_EQ(int32_t(at.y), c.y) << c.name;
        EXPECT_TRUE(naiveEdge(disc).count({int32_t(at.x), int32_t(at.y)})) << c.name;
    }
    map->endIntersection();
    // Ending twice has to be harmless. In the query that follows found starts as TRUE, so the
    // query must clear it itself for the check to pass.
    map->endIntersection();
    FLOAT_POINT at;
    Boolean found = TRUE;
    map->viewIntersection(LONG_POINT(50, 50), LONG_POINT(90, 50), at, found);
    EXPECT_FALSE(found) << "no edge rows, no answer";
}


std::vector<std::pair<int32_t, int32_t>> loadBand(PIX_MAP &map, float zoom, const BBOX &window, int32_t capacity)
{
    // The order matters: the window, then the zoom, then the loads until complete. connected
    // starts as TRUE so that the check below shows each load setting it to FALSE.
    map.setRbandBBox(window);
    map.initForRubberBand(zoom);
    POINT_ARRAY points(capacity, POINT_ARRAY::newArgs());
    std::vector<std::pair<int32_t, int32_t>> got;
    Boolean complete = FALSE, connected = TRUE;
    for (int calls = 0; !complete && calls < 10000 && !errorPending(); ++calls) {
        map.loadRubberBand(&points, &connected, &complete);
        EXPECT_FALSE(connected);
        // Points are kept in a vector, with repeats, because the callers check how many were given
        // as well as where they lie.
        for (int32_t i = 0; i < points.viewUsedCount(); ++i) got.emplace_back(points.viewPoint(i).x, points.viewPoint(i).y);
    }
    return got;
}

TEST_F(MaskLoad, RubberBandsAtEachZoom)
{
    auto dot = mapOf({{4, 4}});
    EXPECT_EQ(loadBand(*dot, 1.0f, BBOX(0, 0, 100, 100), 8), (std::vector<std::pair<int32_t, int32_t>>{{4, 4}}));
    // Enlarged by 3: the four sides of the 3 x 3 block, corners twice.
    const auto big = loadBand(*dot, 3.0f, BBOX(0, 0, 100, 100), 5);
    ASSERT_NO_MAP_ERROR();
    // At 3 times, pixel (4, 4) covers 12 to 14 both ways, and four sides of three points make 12.
    // With room for 5 points that takes at least three calls, so the place within one block has to
    // survive between them.
    EXPECT_EQ(big.size(), 12u);
    for (const auto &[x, y] : big) {
        EXPECT_GE(x, 12);
        EXPECT_LE(x, 14);
        EXPECT_GE(y, 12);
        EXPECT_LE(y, 14);
    }
    // Reduced by 2: a 6 x 6 square shows as the ring of its 2 x 2 groups.
    PIXELS square;
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 6; ++x) square.insert({x, y});
    auto map = mapOf(square);
    const auto small = loadBand(*map, 0.5f, BBOX(0, 0, 50, 50), 3);
    ASSERT_NO_MAP_ERROR();
    // Groups (0, 0) to (2, 2) cover the square, and all but the middle one, (1, 1), touch its
    // edge. A set is used because only the places matter here, not how often each is given.
    const std::set<std::pair<int32_t, int32_t>> dots(small.begin(), small.end());
    EXPECT_EQ(dots, (std::set<std::pair<int32_t, int32_t>>{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}));
    // One to one equals the point path; after the end, an error.
    auto again = mapOf(square);
    const auto same = loadBand(*again, 1.0f, BBOX(0, 0, 50, 50), 7);
    // For the 6 x 6 square that is 36 less the 16 inside, 20 points, more than the 7 that fit in
    // one call.
    EXPECT_EQ(same.size(), naiveEdge(square).size());
    POINT_ARRAY points(4, POINT_ARRAY::newArgs());
    Boolean complete = FALSE, connected = FALSE;
    again->loadRubberBand(&points, &connected, &complete);
    EXPECT_EQ(errorCode[errorLevel], ERR_PIX_MAP_BAND_INIT);
    resetErrorState();
}

// ---------------------------------------------------------------------------
// Quarter turns and mirrors

class MaskTurns : public MaskTest {};

using TURN = void (PIX_MAP::*)();

TEST_F(MaskTurns, TurnsAndMirrorsUndoEachOther)
{
    // Each row is a chain of steps that must add up to no change. In the last one the transpose
    // sends (x, y) to (y, x) and flip y then mirrors left to right, which together make a turn by
    // 90, so 270 completes the circle.
    const struct {
        const char *name;
        std::vector<TURN> steps;
    } cases[] = {
        {"90 then 270", {&PIX_MAP::__rotateBy90, &PIX_MAP::__rotateBy270}},
        {"270 then 90", {&PIX_MAP::__rotateBy270, &PIX_MAP::__rotateBy90}},
        {"four times 90", {&PIX_MAP::__rotateBy90, &PIX_MAP::__rotateBy90, &PIX_MAP::__rotateBy90, &PIX_MAP::__rotateBy90}},
        {"180 twice", {&PIX_MAP::__rotateBy180, &PIX_MAP::__rotateBy180}},
        {"flip x twice", {&PIX_MAP::__flipX, &PIX_MAP::__flipX}},
        {"flip y twice", {&PIX_MAP::__flipY, &PIX_MAP::__flipY}},
        {"transpose twice", {&PIX_MAP::__flipMinus45, &PIX_MAP::__flipMinus45}},
        {"other diagonal twice", {&PIX_MAP::__flipPlus45, &PIX_MAP::__flipPlus45}},
        {"flip x, flip y, 180", {&PIX_MAP::__flipX, &PIX_MAP::__flipY, &PIX_MAP::__rotateBy180}},
        {"transpose, flip y is 90 back by 270",
         {&PIX_MAP::__flipMinus45, &PIX_MAP::__flipY, &PIX_MAP::__rotateBy270}},
    };
    std::mt19937 rng(161);
    for (int trial = 0; trial < 12; ++trial) {
        // Widths of 10 to 59 and heights of 5 to 34 give boxes that are seldom square, so width
        // and height must trade places properly in the quarter turns and diagonals.
        const PIXELS p = randomMask(rng, int32_t(rng() % 60) - 30, int32_t(rng() % 30) - 15, 10 + int32_t(rng() % 50),
                                    5 + int32_t(rng() % 30));
        for (const auto &c : cases) {
            auto map = mapOf(p);
            for (TURN step : c.steps) (map.get()->*step)();
            ASSERT_NO_MAP_ERROR();
            // Positions are compared as they stand, not relative to the box, so a chain that
            // brings back the shape but lands one pixel off fails too.
            ASSERT_EQ(pixelsOf(*map), p) << c.name << " trial " << trial;
        }
    }
}

TEST_F(MaskTurns, EachTurnMovesPixelsAsDrawn)
{
    // An L of three pixels in a 3 x 2 box: (0,0) (1,0) (2,0) and (0,1).
    const PIXELS l = {{10, 20}, {11, 20}, {12, 20}, {10, 21}};
    // With w = 3 and h = 2, the turn by 90 sends (x, y) to (h - 1 - y, x): (2, 0) goes to (1, 2)
    // and (0, 1) to (0, 0). Flip x turns the rows upside down, and flip y reverses each row.
    const struct {
        const char *name;
        TURN turn;
        PIXELS want;  // relative to the new box's top-left
    } cases[] = {
        {"90: the top edge becomes the right edge", &PIX_MAP::__rotateBy90, {{1, 0}, {1, 1}, {1, 2}, {0, 0}}},
        {"180", &PIX_MAP::__rotateBy180, {{0, 1}, {1, 1}, {2, 1}, {2, 0}}},
        {"270", &PIX_MAP::__rotateBy270, {{0, 0}, {0, 1}, {0, 2}, {1, 2}}},
        {"flip x", &PIX_MAP::__flipX, {{0, 1}, {1, 1}, {2, 1}, {0, 0}}},
        {"flip y", &PIX_MAP::__flipY, {{0, 0}, {1, 0}, {2, 0}, {2, 1}}},
        {"transpose", &PIX_MAP::__flipMinus45, {{0, 0}, {0, 1}, {0, 2}, {1, 0}}},
        {"other diagonal", &PIX_MAP::__flipPlus45, {{1, 0}, {1, 1}, {1, 2}, {0, 2}}},
    };
    for (const auto &c : cases) {
        auto map = mapOf(l);
        (map.get()->*c.turn)();
        ASSERT_NO_MAP_ERROR();
        const BBOX b = map->viewRawBBox();
        PIXELS got;
        // The new top-left is taken away, so this table says nothing about where a turn puts the
        // box.
        for (const auto &[x, y] : pixelsOf(*map)) got.insert({x - b.left, y - b.top});
        EXPECT_EQ(got, c.want) << c.name;
        // The bit rows must still start one column left of the box after a turn.
        EXPECT_EQ(map->viewRowBBox().left, b.left - 1) << c.name;
    }
}

TEST_F(MaskTurns, MovesShiftTheBoxesOnly)
{
    auto map = mapOf({{1, 2}, {5, 6}});
    map->moveBy(10, -3);
    EXPECT_EQ(pixelsOf(*map), PIXELS({{11, -1}, {15, 3}}));
    // moveTo() places the top-left of the box: it was at (11, -1), so everything shifts by (-11,
    // 1) and (15, 3) becomes (4, 4).
    map->moveTo(0, 0);
    EXPECT_EQ(pixelsOf(*map), PIXELS({{0, 0}, {4, 4}}));
    // Fractions are dropped towards zero, so this moves by (2, -1); rounding down would give -2
    // for y.
    map->moveBy(FLOAT_POINT(2.9f, -1.9f));
    EXPECT_EQ(pixelsOf(*map), PIXELS({{2, -1}, {6, 3}}));
    // Neither value fits a 32-bit integer, and converting such a float is undefined in C++, so the
    // map has to stay where it is.
    map->moveBy(FLOAT_POINT(std::nanf(""), 1e20f));
    EXPECT_EQ(pixelsOf(*map), PIXELS({{2, -1}, {6, 3}}));
}

} // namespace
