/*
 * Checks viewDifference, which cuts one box out of another and returns what is left as up to four
 * boxes. A table of worked cases fixes the exact pieces and their order, while an exhaustive run
 * over a small grid checks only which pixels are covered. The last test passes the box itself as
 * an output.
 */
#include <gtest/gtest.h>

#include <vector>

#include "foundation/bbox.h"

namespace {

struct DifferenceCase {
    const char *name;
    // Initialisers read top, left, right, bottom, with both ends of each range inside the box.
    BBOX self;
    BBOX other;
    BBOX expected[4];
};

const BBOX E;  // the empty box

TEST(BoxDifference, Examples)
{
    // Pieces come in the order above, left, right, below, and missing ones close up toward the
    // front. Cutting rows and columns 3 to 5 from a box of 0 to 9 leaves rows 0 to 2 and 6 to 9 at
    // full width, with columns 0 to 2 and 6 to 9 beside the hole.
    const DifferenceCase cases[] = {
        {"hole in the middle", {0, 0, 9, 9}, {3, 3, 5, 5}, {{0, 0, 9, 2}, {3, 0, 2, 5}, {3, 6, 9, 5}, {6, 0, 9, 9}}},
        // Inclusive boxes sharing row 9 overlap there: that row goes.
        {"shared bottom row", {0, 0, 9, 9}, {9, 0, 9, 20}, {{0, 0, 9, 8}, E, E, E}},
        {"shared right column", {0, 0, 9, 9}, {-5, 9, 15, 20}, {{0, 0, 8, 9}, E, E, E}},
        {"shared top row", {0, 0, 9, 9}, {-3, -3, 12, 0}, {{1, 0, 9, 9}, E, E, E}},
        {"shared left column", {0, 0, 9, 9}, {2, -4, 0, 5}, {{0, 0, 9, 1}, {2, 1, 9, 5}, {6, 0, 9, 9}, E}},
        {"disjoint", {0, 0, 9, 9}, {10, 0, 9, 20}, {{0, 0, 9, 9}, E, E, E}},
        {"inside the other", {2, 2, 4, 4}, {0, 0, 9, 9}, {E, E, E, E}},
        {"equal boxes", {2, 2, 4, 4}, {2, 2, 4, 4}, {E, E, E, E}},
        {"other covers the lower right", {0, 0, 9, 9}, {5, 5, 20, 20}, {{0, 0, 9, 4}, {5, 0, 4, 9}, E, E}},
        {"other covers the upper left", {0, 0, 9, 9}, {-1, -1, 3, 3}, {{0, 4, 9, 3}, {4, 0, 9, 9}, E, E}},
        {"this empty", E, {1, 2, 3, 4}, {{1, 2, 3, 4}, E, E, E}},
        {"other empty", {1, 2, 3, 4}, E, {{1, 2, 3, 4}, E, E, E}},
    };
    for (const DifferenceCase &c : cases) {
        BBOX out[4];
        c.self.viewDifference(c.other, out[0], out[1], out[2], out[3]);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(out[i], c.expected[i]) << c.name << " piece " << i;
    }
}

bool contains(const BBOX &b, int32_t row, int32_t col)
{
    return !b.isEmpty() && row >= b.top && row <= b.bottom && col >= b.left && col <= b.right;
}

// Every pair of boxes on a small grid: the pieces are disjoint, and a
// pixel lies in one of them exactly when it is in this box and not in the
// other.
TEST(BoxDifference, PiecesCoverExactlyTheDifference)
{
    // Five positions give 15 ranges per axis, hence 225 boxes and 50625 ordered pairs.
    std::vector<BBOX> boxes;
    for (int32_t t = 0; t < 5; ++t)
        for (int32_t b = t; b < 5; ++b)
            for (int32_t l = 0; l < 5; ++l)
                for (int32_t r = l; r < 5; ++r)
                    boxes.emplace_back(t, l, r, b);
    for (const BBOX &self : boxes) {
        for (const BBOX &other : boxes) {
            BBOX out[4];
            self.viewDifference(other, out[0], out[1], out[2], out[3]);
            // Probing one pixel beyond the 0 to 4 grid on each side catches pieces that stray
            // outside it.
            for (int32_t row = -1; row < 6; ++row) {
                for (int32_t col = -1; col < 6; ++col) {
                    // A count rather than a flag, so a pixel covered by two overlapping pieces
                    // gives 2 and fails.
                    int hits = 0;
                    for (const BBOX &piece : out)
                        hits += contains(piece, row, col) ? 1 : 0;
                    int expected = contains(self, row, col) && !contains(other, row, col) ? 1 : 0;
                    ASSERT_EQ(hits, expected) << "rows " << self.top << ".." << self.bottom << " cols " << self.left
                                              << ".." << self.right << " minus rows " << other.top << ".."
                                              << other.bottom << " cols " << other.left << ".." << other.right
                                              << " at " << row << "," << col;
                }
            }
        }
    }
}

TEST(BoxDifference, OutputsMayAliasTheOperands)
{
    BBOX box(0, 0, 9, 9);
    BBOX second, third, fourth;
    // The first piece overwrites box and changes its bottom from 9 to 2, yet the fourth must still
    // end at row 9, so the operands have to be read before any output is written.
    box.viewDifference(BBOX(3, 3, 5, 5), box, second, third, fourth);
    EXPECT_EQ(box, BBOX(0, 0, 9, 2));
    EXPECT_EQ(fourth, BBOX(6, 0, 9, 9));
}

} // namespace
