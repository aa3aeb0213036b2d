// Rubber bands of loops: scaled integer outlines loaded in chunks.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "foundation/bbox.h"
#include "geometry/point_array.h"
#include "shapesets/tests/loop_test_support.h"

namespace {

class LoopRubberBand : public LibraryTest {};

using Band = std::vector<std::pair<int32_t, int32_t>>;

std::unique_ptr<LOOP_LIST> twoSquares()
{
    auto list = std::make_unique<LOOP_LIST>();
    list->_addAtEnd(*polygon(square(0, 0, 10)));
    list->_addAtEnd(*polygon(square(20, 5, 4)));
    return list;
}

// Loads the list's band through an array of the given size, call after
// call, and joins the chunks per loop (a chunk that continues a loop
// starts with the point the previous chunk ended on).
std::vector<Band> loadInChunks(LOOP_LIST &list, int32_t size, float scale, const BBOX &box, int *calls)
{
    POINT_ARRAY points(size, POINT_ARRAY::newArgs());
    std::vector<Band> loops;
    std::vector<int32_t> counts(size_t(list.count()) + 1);
    Boolean complete = FALSE, continuing = FALSE;
    *calls = 0;
    while (!complete && *calls < 1000) {
        int32_t n = 0;
        list.loadRubberBand(&points, &complete, scale, box, counts.data(), &n);
        EXPECT_FALSE(errorPending());
        ++*calls;
        int32_t at = 0;
        for (int32_t i = 0; i < n; ++i) {
            Boolean joins = (i == 0 && continuing);
            if (!joins)
                loops.emplace_back();
            for (int32_t k = 0; k < counts[size_t(i)]; ++k, ++at) {
                LONG_POINT p = points.viewPoint(at);
                if (joins && k == 0) {
                    EXPECT_EQ(loops.back().back(), std::make_pair(p.x, p.y));
                    continue;
                }
                loops.back().emplace_back(p.x, p.y);
            }
        }
        // A loop cut off before its first point starts over next call.
        continuing = !complete;
        if (continuing && n > 0 && counts[size_t(n - 1)] == 0) {
            loops.pop_back();
            continuing = FALSE;
        }
    }
    return loops;
}

TEST_F(LoopRubberBand, ScaledBoxRoundsOutward)
{
    auto loop = polygon(square(1.2f, 2.7f, 3.0f));
    struct CASE {
        float k;
        BBOX expected;
    } cases[] = {
        {1.0f, BBOX(2, 0, 4, 6)},  // 2.7-0.5 -> 2, 1.2-0.5 -> 0, 4.2+0.5 -> 4, 5.7+0.5 -> 6
        {2.0f, BBOX(4, 1, 8, 11)}, // 5.4, 2.4, 8.4, 11.4
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.k);
        BBOX b = loop->viewScaledBBox(c.k);
        EXPECT_EQ(b.top, c.expected.top);
        EXPECT_EQ(b.left, c.expected.left);
        EXPECT_EQ(b.right, c.expected.right);
        EXPECT_EQ(b.bottom, c.expected.bottom);
    }
}

TEST_F(LoopRubberBand, ChunksJoinIntoTheWholeBand)
{
    auto list = twoSquares();
    const BBOX all(-1000, -1000, 1000, 1000);
    const std::vector<Band> whole = {
        {{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0}},
        {{40, 10}, {48, 10}, {48, 18}, {40, 18}, {40, 10}},
    };
    int calls = 0;
    std::vector<Band> got = loadInChunks(*list, 100, 2.0f, all, &calls);
    EXPECT_EQ(calls, 1);
    // The winding of the squares is the helper's; compare as loaded.
    ASSERT_EQ(got.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(got[i].size(), 5u);
        EXPECT_EQ(got[i].front(), got[i].back());
        for (const auto &p : whole[i])
            EXPECT_NE(std::find(got[i].begin(), got[i].end(), p), got[i].end()) << p.first << "," << p.second;
    }
    // Arrays too small for a loop (down to two points: the repeated point
    // and one new one) give the same band over more calls, also when the
    // closing point is what did not fit.
    for (int32_t size : {2, 3, 4, 5, 6, 9}) {
        SCOPED_TRACE(size);
        std::vector<Band> chunked = loadInChunks(*list, size, 2.0f, all, &calls);
        EXPECT_EQ(chunked, got);
        EXPECT_GT(calls, 1);
    }
}

TEST_F(LoopRubberBand, LoopsOutsideTheBoxAreSkippedUnlessZoomedFar)
{
    auto list = twoSquares();
    const BBOX left_part(-10, -10, 25, 25); // the first square at scale 2 only
    int calls = 0;
    std::vector<Band> got = loadInChunks(*list, 100, 2.0f, left_part, &calls);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].size(), 5u);
    EXPECT_TRUE(got[1].empty());
    // Beyond a factor of 16 every loop is loaded.
    const BBOX nowhere(5000, 5000, 5001, 5001);
    got = loadInChunks(*list, 100, 20.0f, nowhere, &calls);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].size(), 5u);
    EXPECT_NE(std::find(got[1].begin(), got[1].end(), std::make_pair(400, 100)), got[1].end());
}

} // namespace
