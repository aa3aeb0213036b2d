// Random sequences of knot edits on a closed outline of several loops,
// checked after every step against a plain model: the knots in order and
// one size per loop.  Knots sit on a grid 10 units apart, so that each
// edit's pick window holds the one knot meant.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/persd_array.h"
#include "foundation/tests/model_test_support.h"
#include "geometry/tests/shape_fixtures.h"

namespace {

// The knots of the loops lie one after another in a single vector, and sizes tells where each loop
// ends. The sizes must add up to the number of knots, so an insertion or deletion has to change
// both.
struct MODEL {
    std::vector<FLOAT_POINT> knots;
    std::vector<uint32_t> sizes;

    // Adds up the sizes until the sum passes i. With sizes 3 and 4, knot 2 is in loop 0 (3 > 2)
    // and knot 3 in loop 1 (7 > 3). An emptied loop adds nothing and is passed over; an index past
    // the end gives the last loop.
    int32_t loopOf(int32_t i) const
    {
        uint64_t sum = 0;
        for (size_t j = 0; j < sizes.size(); ++j) {
            sum += sizes[j];
            if (sum > uint64_t(i)) return int32_t(j);
        }
        return int32_t(sizes.size()) - 1;
    }
    // The outline's edges in the order the float insertion tries them: in
    // each loop its inner pairs, then its closing pair.
    std::vector<std::pair<int32_t, int32_t>> edges() const
    {
        // A loop of 3 starting at knot 4 gives (4, 5), (5, 6) and then (6, 4). A loop of one knot
        // gives only the pair of that knot with itself, and an empty loop gives none.
        std::vector<std::pair<int32_t, int32_t>> out;
        int32_t start = 0;
        for (uint32_t size : sizes) {
            for (int32_t i = start; i + 1 < start + int32_t(size); ++i) out.emplace_back(i, i + 1);
            if (size > 0) out.emplace_back(start + int32_t(size) - 1, start);
            start += int32_t(size);
        }
        return out;
    }
};

class KnotEditModel : public ::testing::Test {
protected:
    void SetUp() override { resetErrorState(); }
    void TearDown() override { resetErrorState(); }
};

TEST_F(KnotEditModel, RandomEditsKeepKnotsAndLoopSizes)
{
    // A fixed seed; LW_KNOT_EDIT_SEED replays another.  The seed is in every failure.
    const uint32_t base_seed = uint32_t(modelEnvNumber("LW_KNOT_EDIT_SEED", 20261214));
    // Run k uses base seed + k, so giving a reported seed as the base replays the failing sequence
    // as the first run.
    for (uint32_t run = 0; run < 40; ++run) {
        const uint32_t seed = base_seed + run;
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        // Gives 0 to n - 1; n must not be 0.
        auto pick = [&](int32_t n) { return int32_t(rng() % uint32_t(n)); };
        std::set<std::pair<int32_t, int32_t>> used;
        auto freshPoint = [&]() {
            for (;;) {
                const std::pair<int32_t, int32_t> cell(pick(40), pick(40));
                // Cells stay in used even after their knot is deleted or replaced, so no position
                // comes back within a run. The edits find knots by position, and two knots on one
                // point would be ambiguous. A run takes at most 20 + 60 of the 1600 cells, so the
                // search ends quickly.
                if (used.insert(cell).second) return FLOAT_POINT(float(cell.first * 10), float(cell.second * 10));
            }
        };

        MODEL model;
        const int32_t loops = 2 + pick(3);
        for (int32_t l = 0; l < loops; ++l) {
            model.sizes.push_back(uint32_t(3 + pick(3)));
            for (uint32_t k = 0; k < model.sizes.back(); ++k) model.knots.push_back(freshPoint());
        }
        TEST_POLYSTR shape(TRUE, model.knots);
        shape.setNumPtsOfLoops(uint32_t(loops), model.sizes.data());

        for (int step = 0; step < 60; ++step) {
            const int32_t n = int32_t(model.knots.size());
            const int op = pick(4);
            // Deleting only above 2 knots keeps at least 2 in the outline, so there is always an
            // edge or a neighbouring pair to pick below. A single loop may still run empty. At 2
            // knots the step edits nothing and only the checks run.
            if (op == 0 && n > 2) {
                const int32_t i = pick(n);
                shape._deleteKnot(model.knots[size_t(i)]);
                --model.sizes[size_t(model.loopOf(i))];
                model.knots.erase(model.knots.begin() + i);
            } else if (op == 1) {
                const auto edges = model.edges();
                const auto edge = edges[size_t(pick(int32_t(edges.size())))];
                const FLOAT_POINT p = freshPoint();
                shape._addKnotBetween(model.knots[size_t(edge.first)], model.knots[size_t(edge.second)], p);
                // Inner pairs insert after their first knot, closing pairs at
                // the end of their loop.
                const int32_t loop = model.loopOf(edge.first);
                // Both cases land right behind edge.first: in a loop of knots 4 to 6, the pair (4,
                // 5) inserts at 5 and the closing pair (6, 4) at 7, just past the loop's last
                // knot.
                const int32_t at = edge.second == edge.first + 1 ? edge.second : edge.first + 1;
                model.knots.insert(model.knots.begin() + at, p);
                ++model.sizes[size_t(loop)];
                ASSERT_EQ(shape.viewCurrentKnot(), at) << "step " << step;
            } else if (op == 2 && n > 1) {
                // Stops at n - 2 so that knot i + 1 exists. The integer form takes neighbours in
                // the whole array, even across a loop border: with sizes 3 and 4, the pair (2, 3)
                // puts the new knot at 3 and loop 0 grows to 4.
                const int32_t i = pick(n - 1);
                const FLOAT_POINT p = freshPoint();
                const FLOAT_POINT a = model.knots[size_t(i)], b = model.knots[size_t(i) + 1];
                shape._addKnotBetween(LONG_POINT(int32_t(a.x), int32_t(a.y)), LONG_POINT(int32_t(b.x), int32_t(b.y)),
                                      LONG_POINT(int32_t(p.x), int32_t(p.y)));
                ++model.sizes[size_t(model.loopOf(i))];
                model.knots.insert(model.knots.begin() + i + 1, p);
            } else if (op == 3) {
                const int32_t i = pick(n);
                const FLOAT_POINT p = freshPoint();
                // A replaced knot keeps its index and its loop, so the sizes stay as they are.
                shape._replaceKnot(model.knots[size_t(i)], p);
                model.knots[size_t(i)] = p;
            }
            ASSERT_FALSE(errorPending()) << "step " << step << " op " << op << ": " << errorMessage[errorLevel];

            // The count is compared first, so that the loop below reads only knots the shape has.
            // A failed ASSERT ends the test at the first step where shape and model part, since
            // later steps would only repeat the difference.
            ASSERT_EQ(shape.viewKnotCount(), int32_t(model.knots.size())) << "step " << step << " op " << op;
            for (size_t i = 0; i < model.knots.size(); ++i) {
                ASSERT_EQ(shape.viewKnot(int32_t(i)).x, model.knots[i].x) << "step " << step << " knot " << i;
                ASSERT_EQ(shape.viewKnot(int32_t(i)).y, model.knots[i].y) << "step " << step << " knot " << i;
            }
            // The sizes are held as packed 32-bit numbers, so loop l is read at byte 4 * l.
            // Checking them catches a knot that went to the right index but was counted in the
            // wrong loop.
            PERSD_ARRAY *sizes = shape.viewLoopSizes();
            ASSERT_NE(sizes, nullptr);
            for (size_t l = 0; l < model.sizes.size(); ++l)
                ASSERT_EQ(getU32(sizes->viewData(), 4 * l), model.sizes[l]) << "step " << step << " loop " << l;
        }
    }
}

} // namespace
