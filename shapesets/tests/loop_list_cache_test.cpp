// The loop cache of closed outlines: the rubber band of a shape's loops,
// loaded in chunks, each cache keeping its own place.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "foundation/bbox.h"
#include "geometry/controlled_str.h"
#include "geometry/point_array.h"
#include "shapesets/loop_list_cache.h"
#include "shapesets/tests/loop_test_support.h"

namespace {

class LoopListCache : public LibraryTest {
protected:
    void TearDown() override
    {
        installShapeLoopsMaker(nullptr);
        LibraryTest::TearDown();
    }
};

using CachePoints = std::vector<std::pair<int32_t, int32_t>>;

// One band pass of a cache through an array of the given size, a call at a
// time: every call's points in order, and the loop counts it reported.
struct CACHE_PASS {
    SHAPE_LOOPS *cache;
    POINT_ARRAY points;
    CachePoints seen;
    std::vector<uint32_t> counts;
    Boolean complete = FALSE;
    int calls = 0;
    CACHE_PASS(SHAPE_LOOPS *cache, int32_t size) : cache(cache), points(size, POINT_ARRAY::newArgs()) {}
    void step(float scale, const BBOX &box)
    {
        std::vector<uint32_t> loaded(size_t(cache->viewLoopCount()) + 1);
        uint32_t n = 0;
        cache->loadRubberBand(&points, scale, box, loaded.data(), n, &complete);
        EXPECT_FALSE(errorPending());
        ++calls;
        for (int32_t i = 0; i < points.viewUsedCount(); ++i)
            seen.emplace_back(points.viewPoint(i).x, points.viewPoint(i).y);
        counts.insert(counts.end(), loaded.begin(), loaded.begin() + n);
    }
};

void fillTwoLoops(SHAPE_LOOPS &cache, float at)
{
    for (const Pts &ring : {square(at, at, 10), Pts{fp(at + 20, at), fp(at + 30, at), fp(at + 25, at + 8)}}) {
        FLOAT_POINT_ARRAY array(ring.data(), int32_t(ring.size()), FLOAT_POINT_ARRAY::newArgs());
        cache.addLoop(0, int32_t(ring.size()), &array);
    }
}

// Two caches whose bands are loaded in turns through small arrays each
// give what they give when loaded alone: the place where a full array
// stopped is each cache's own (a place shared by every list sent the
// second cache looking for the first one's loop, and it drew nothing).
TEST_F(LoopListCache, CachesLoadedInTurnsKeepTheirOwnPlace)
{
    const BBOX box(-1000, -1000, 1000, 1000);
    std::unique_ptr<SHAPE_LOOPS> a(LOOP_LIST_CACHE::make()), b(LOOP_LIST_CACHE::make());
    fillTwoLoops(*a, 0);
    fillTwoLoops(*b, 100);
    ASSERT_EQ(a->viewLoopCount(), 2);
    CACHE_PASS wholeA(a.get(), 64), wholeB(b.get(), 64);
    wholeA.step(2.0f, box);
    wholeB.step(2.0f, box);
    ASSERT_TRUE(wholeA.complete && wholeB.complete);
    ASSERT_EQ(wholeA.counts.size(), 2u);
    // A polygon loop runs from its last point round to it again.
    EXPECT_EQ(wholeA.counts, (std::vector<uint32_t>{5, 4}));
    EXPECT_EQ(wholeA.seen.front(), std::make_pair(0, 20));
    EXPECT_EQ(wholeA.seen[4], std::make_pair(0, 20));
    EXPECT_EQ(wholeB.seen.front(), std::make_pair(200, 220));
    for (int32_t size : {3, 4, 5}) {
        SCOPED_TRACE(size);
        a->resetLoops();
        b->resetLoops();
        CACHE_PASS inA(a.get(), size), inB(b.get(), size);
        while ((!inA.complete || !inB.complete) && inA.calls + inB.calls < 200) {
            if (!inA.complete) inA.step(2.0f, box);
            if (!inB.complete) inB.step(2.0f, box);
        }
        EXPECT_GE(inA.calls, 2);
        for (const CACHE_PASS *pass : {&inA, &inB}) {
            // A chunk that carries a loop on starts with the point the
            // chunk before ended on; without those repeats it is the
            // whole band.
            const CACHE_PASS &whole = pass == &inA ? wholeA : wholeB;
            CachePoints joined;
            for (const auto &p : pass->seen)
                if (joined.empty() || joined.back() != p) joined.push_back(p);
            CachePoints expected;
            for (const auto &p : whole.seen)
                if (expected.empty() || expected.back() != p) expected.push_back(p);
            EXPECT_EQ(joined, expected);
        }
    }
}

// With the cache maker installed, a closed outline of two loops draws its
// band loop by loop, interconnected, the counts those of its loops; the
// cache is made once and a new band pass starts from the first loop.
TEST_F(LoopListCache, ClosedOutlinesBandThroughTheirLoopLists)
{
    installLoopListCacheMaker();
    const Pts knots = {fp(0, 0), fp(10, 0), fp(10, 10), fp(0, 10), fp(20, 0), fp(30, 0), fp(25, 8)};
    CONTROLLED_STR shape(TRUE, knots.data(), int32_t(knots.size()), CONTROLLED_STR::newArgs());
    const uint32_t sizes[2] = {4, 3};
    shape.setNumPtsOfLoops(2, sizes);
    ASSERT_FALSE(errorPending());
    shape.setRbandBBox(BBOX(-1000, -1000, 1000, 1000));
    POINT_ARRAY points(64, POINT_ARRAY::newArgs());
    CachePoints first;
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        Boolean interconnected = FALSE, complete = FALSE;
        uint32_t loops = 0, *counts = nullptr;
        shape.initForRubberBand(1.0f);
        shape.loadRubberBand(&points, &interconnected, &complete, loops, &counts);
        ASSERT_FALSE(errorPending());
        EXPECT_TRUE(interconnected);
        EXPECT_TRUE(complete);
        ASSERT_EQ(loops, 2u);
        ASSERT_NE(shape.viewLoopCache(), nullptr);
        CachePoints seen;
        for (int32_t i = 0; i < points.viewUsedCount(); ++i)
            seen.emplace_back(points.viewPoint(i).x, points.viewPoint(i).y);
        EXPECT_EQ(int32_t(counts[0] + counts[1]), points.viewUsedCount());
        // Each loop runs from its last knot round to it again.
        EXPECT_EQ(counts[0], 5u);
        EXPECT_EQ(counts[1], 4u);
        EXPECT_EQ(seen.front(), std::make_pair(0, 10));
        EXPECT_EQ(seen[counts[0] - 1], std::make_pair(0, 10));
        EXPECT_EQ(seen[counts[0]], std::make_pair(25, 8));
        EXPECT_EQ(seen.back(), std::make_pair(25, 8));
        if (pass == 0)
            first = seen;
        else
            EXPECT_EQ(seen, first);
        shape.endRubberBand(FALSE);
    }
}

} // namespace
