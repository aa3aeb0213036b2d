// Mapping bit-mask maps onto axis-parallel quadrilaterals, and the
// one-line coverage resamplers behind it.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "masks/tests/pix_map_fixtures.h"
#include "pixels/bit_row.h"
#include "pixels/bit_row_array.h"

namespace {

// Checks the map's bilinear mapping and the two line resamplers, _scaleRowInto and
// _scaleColumnInto, against slow references that work in plain pixel sets and bool vectors.
// naiveScale says which cells of a resampled line are set, and roundedCrossing says where a
// slanted side meets a given row or column. The resamplers are compared with naiveScale first, on
// hand cases and random lines. The mapping tests then build a map from a pixel set, call bilinear
// with the corners in the order top left, top right, bottom left, bottom right, and compare the
// pixels read back with a set built from those two helpers.
class MaskBilinear : public MaskTest {};

// Exact coverage: source pixel k spans [k f, (k + 1) f); the first cell is
// [0, frac f) (a whole cell when the fraction is tiny), later cells are
// unit wide; only cells that end within n f are complete.
std::vector<bool> naiveScale(const std::vector<bool> &src, double f)
{
    // With f = 1.5 and two source pixels, total is 3 and g is 0.5, so cells end at 0.5, 1.5 and
    // 2.5; the next would end at 3.5 and is left out. With f = 0.001, g is under 0.002, the first
    // cell would end at 1.0, and the result is empty.
    const double total = double(src.size()) * f, g = f - std::trunc(f);
    std::vector<bool> out;
    double lo = 0, hi = g >= 0.002 ? g : 1.0;
    // The slack keeps a last cell whose end equals the total except for rounding error.
    while (hi <= total + 1e-6) {
        double cover = 0;
        for (size_t k = 0; k < src.size(); ++k)
            if (src[k]) cover += std::max(0.0, std::min(hi, (k + 1) * f) - std::max(lo, k * f));
        // A cell is set once 0.002 of it is covered, not at one half; the 1e-9 keeps a cover lying
        // on that threshold from being lost to rounding.
        out.push_back(cover >= 0.002 - 1e-9);
        lo = hi;
        hi += 1.0;
    }
    return out;
}

std::vector<bool> randomLine(std::mt19937 &rng, int32_t n)
{
    std::vector<bool> v(n);
    for (int32_t k = 0; k < n; ++k) v[k] = rng() % 3 == 0;
    return v;
}

// Value at `at` on the straight line through (a_at, a_val) and (b_at, b_val), with halves rounded
// up for negative values too: -2.5 gives -2. The two positions must differ, since their distance
// is the divisor. A side from x = 100 at y = 50 to x = 110 at y = 59 crosses y = 54 at 104.44, so
// the result is 104.
int32_t roundedCrossing(double a_at, double a_val, double b_at, double b_val, double at)
{
    return int32_t(std::floor(a_val + (b_val - a_val) * (at - a_at) / (b_at - a_at) + 0.5));
}

TEST_F(MaskBilinear, LineResamplersMatchExactCoverage)
{
    // Hand cases: the partly covered last cell is dropped.
    struct CASE {
        const char *name;
        float f;
        std::vector<bool> src;
        std::vector<int32_t> set; // target bits, d = 0
    } hand[] = {
        {"1.5 over two set", 1.5f, {true, true}, {1, 2, 3}},
        {"0.5, first set", 0.5f, {true, false}, {1}},
        {"0.5, only second set", 0.5f, {false, true}, {}},
        {"1.0 copies", 1.0f, {true, false, true}, {1, 3}},
        {"tiny factor", 0.001f, {true, true}, {}},
    };
    for (const auto &c : hand) {
        BIT_ROW src(1, BIT_ROW::newArgs()), target(2, BIT_ROW::newArgs());
        for (size_t k = 0; k < c.src.size(); ++k)
            if (c.src[k]) src.setBit(int32_t(k) + 3);
        // The source range is inclusive and starts at bit 3, so a resampler that measured from bit
        // 0 of the source row would fail here.
        PIX_MAP::_scaleRowInto(c.f, &src, 3, 3 + int32_t(c.src.size()) - 1, &target, 0);
        std::vector<int32_t> got;
        for (int32_t b = 0; b < 64; ++b)
            if (target.testBit(b)) got.push_back(b);
        EXPECT_EQ(got, c.set) << c.name;
    }
    // Random lines against the exact reference, both forms, at offsets.
    std::mt19937 rng(2511);
    const float factors[] = {0.25f, 0.4f, 0.5f, 0.6f, 0.75f, 1.0f, 1.2f, 1.25f, 1.5f, 2.0f, 2.5f, 3.0f};
    int trials = 0;
    for (float f : factors)
        for (int rep = 0; rep < 5; ++rep, ++trials) {
            // The largest line is 40 pixels at factor 3, or 120 cells; with d at most 9 that stays
            // inside the 256 target bits and the 200 target rows.
            const int32_t n = 1 + int32_t(rng() % 40), first = int32_t(rng() % 20), d = int32_t(rng() % 10);
            const std::vector<bool> src = randomLine(rng, n), want = naiveScale(src, f);
            BIT_ROW row(3, BIT_ROW::newArgs()), target(8, BIT_ROW::newArgs());
            BIT_ROW_ARRAY column_src(1, first + n, nullptr, BIT_ROW_ARRAY::newArgs());
            BIT_ROW_ARRAY column_target(1, 200, nullptr, BIT_ROW_ARRAY::newArgs());
            for (int32_t k = 0; k < n; ++k)
                if (src[k]) {
                    row.setBit(first + k);
                    (*column_src.viewRow(first + k))->setBit(5);
                }
            PIX_MAP::_scaleRowInto(f, &row, first, first + n - 1, &target, d);
            PIX_MAP::_scaleColumnInto(f, &column_src, 5, first, first + n - 1, &column_target, 7, d);
            for (int32_t b = 0; b < 256; ++b) {
                // In the row form cell 0 lands on bit d + 1, so bit d itself must stay clear. Bits
                // outside the expected cells are checked as well, which catches writes before or
                // past the line.
                const int32_t cell = b - d - 1;
                const bool expect = cell >= 0 && cell < int32_t(want.size()) && want[cell];
                ASSERT_EQ(target.testBit(b) != 0, expect) << "row f=" << f << " n=" << n << " bit " << b;
            }
            for (int32_t r = 0; r < 200; ++r) {
                // The column form has no such shift: cell 0 lands on row d.
                const int32_t cell = r - d;
                const bool expect = cell >= 0 && cell < int32_t(want.size()) && want[cell];
                ASSERT_EQ((*column_target.viewRow(r))->testBit(7) != 0, expect) << "column f=" << f << " row " << r;
            }
        }
    // Twelve factors times five repetitions; the count shows that the loops really ran.
    EXPECT_EQ(trials, 60);
}

TEST_F(MaskBilinear, RectanglesAndRefusedQuadrilaterals)
{
    std::mt19937 rng(77);
    const PIXELS p = randomMask(rng, -20, 5, 25, 14);
    const BBOX b = boxOf(p);
    {
        auto map = mapOf(p);
        // The target corners are the mask's own box, so both factors are 1 and the pixels must
        // come back unchanged.
        map->bilinear({b.left, b.top}, {b.right, b.top}, {b.left, b.bottom}, {b.right, b.bottom});
        ASSERT_NO_MAP_ERROR();
        EXPECT_EQ(pixelsOf(*map), p);
    }
    // In the first case the widths are 10 and 6 and the heights 12 and 9, so neither pair of
    // opposite sides matches. In the others a right corner lies left of its left one, or a bottom
    // corner above its top one.
    struct CASE {
        const char *name;
        LONG_POINT q[4];
    } refused[] = {
        {"both pairs differ", {{0, 0}, {10, 0}, {2, 12}, {8, 9}}},
        {"top of no width", {{5, 0}, {4, 0}, {5, 6}, {4, 6}}},
        {"side of no height", {{0, 5}, {9, 5}, {2, 4}, {7, 4}}},
    };
    for (const auto &c : refused) {
        auto map = mapOf(p);
        // The row box is compared besides the pixels, because a refusal must leave the extent of
        // the stored rows alone too.
        const BBOX rows = map->viewRowBBox();
        map->bilinear(c.q[0], c.q[1], c.q[2], c.q[3]);
        EXPECT_EQ(errorCode[errorLevel], ERR_PIX_MAP_NOT_PERSPECTIVE) << c.name;
        resetErrorState();
        EXPECT_EQ(pixelsOf(*map), p) << c.name;
        EXPECT_EQ(map->viewRowBBox(), rows) << c.name;
    }
}

TEST_F(MaskBilinear, SolidMasksFillTheTrapezoid)
{
    // A solid block must cover each row (column) of the quadrilateral
    // exactly from one slanted side to the other, including trapezoids
    // with one upright side and a narrow edge lying outside the wide one.
    struct CASE {
        const char *name;
        int32_t w, h;
        LONG_POINT q[4];
    } cases[] = {
        {"wider top", 12, 10, {{100, 50}, {139, 50}, {110, 59}, {129, 59}}},
        {"wider bottom, negative", 12, 10, {{-30, -40}, {-21, -40}, {-45, -31}, {-2, -31}}},
        {"left side upright", 8, 6, {{0, 0}, {20, 0}, {0, 5}, {9, 5}}},
        {"narrow bottom further right", 8, 7, {{0, 0}, {9, 0}, {6, 6}, {19, 6}}},
        {"height changes too", 10, 5, {{0, 0}, {29, 0}, {7, 16}, {22, 16}}},
        {"taller left", 10, 12, {{10, 10}, {19, 14}, {10, 40}, {19, 30}}},
        {"taller right, negative", 9, 9, {{-50, -5}, {-42, -20}, {-50, 3}, {-42, 12}}},
        {"narrow right further down", 6, 6, {{0, 0}, {5, 6}, {0, 5}, {5, 15}}},
    };
    for (const auto &c : cases) {
        PIXELS solid;
        for (int32_t y = 0; y < c.h; ++y)
            for (int32_t x = 0; x < c.w; ++x) solid.insert({x + 3, y - 4});
        // The block starts at (3, -4), away from the target corners, so the mapping has to move it
        // as well as stretch it.
        auto map = mapOf(solid);
        const LONG_POINT *q = c.q;
        map->bilinear(q[0], q[1], q[2], q[3]);
        ASSERT_NO_MAP_ERROR();
        PIXELS want;
        // Differing widths mean level top and bottom edges with slanted left and right sides, so
        // the expected pixels are built row by row; otherwise the left and right edges are upright
        // and they are built column by column. Both spans include their end pixels.
        if (q[1].x - q[0].x != q[3].x - q[2].x) {
            for (int32_t y = q[0].y; y <= q[2].y; ++y) {
                const int32_t j = roundedCrossing(q[0].y, q[0].x, q[2].y, q[2].x, y);
                const int32_t m = roundedCrossing(q[1].y, q[1].x, q[3].y, q[3].x, y);
                for (int32_t x = j; x <= m; ++x) want.insert({x, y});
            }
        } else {
            for (int32_t x = q[0].x; x <= q[1].x; ++x) {
                // In the "taller left" case, column 12 has its top at 10.89 and its bottom at
                // 37.78, so rows 11 to 38 are expected.
                const int32_t t = roundedCrossing(q[0].x, q[0].y, q[1].x, q[1].y, x);
                const int32_t u = roundedCrossing(q[2].x, q[2].y, q[3].x, q[3].y, x);
                for (int32_t y = t; y <= u; ++y) want.insert({x, y});
            }
        }
        EXPECT_EQ(pixelsOf(*map), want) << c.name;
    }
}

TEST_F(MaskBilinear, RandomRowsFollowTheSlantedSides)
{
    // Equal side heights: no vertical resampling, so every row is the
    // source row resampled exactly onto [J, M].
    std::mt19937 rng(4242);
    for (int trial = 0; trial < 20; ++trial) {
        const int32_t w = 4 + int32_t(rng() % 20), h = 2 + int32_t(rng() % 12);
        const int32_t x0 = int32_t(rng() % 80) - 40, y0 = int32_t(rng() % 80) - 40;
        PIXELS p;
        for (int32_t y = 0; y < h; ++y) {
            p.insert({x0, y0 + y}); // the box is exactly w x h
            p.insert({x0 + w - 1, y0 + y});
            for (int32_t x = 1; x < w - 1; ++x)
                if (rng() % 2) p.insert({x0 + x, y0 + y});
        }
        // The top is never narrower than the source, while the bottom may be narrower or wider, so
        // one trial can both stretch and shrink rows. Corners are inclusive, hence the - 1 in q.
        const int32_t top = w + int32_t(rng() % 20), bottom = 2 + int32_t(rng() % 30);
        const int32_t inset = int32_t(rng() % 9) - 4;
        const LONG_POINT q[4] = {{x0, y0}, {x0 + top - 1, y0}, {x0 + inset, y0 + h - 1}, {x0 + inset + bottom - 1, y0 + h - 1}};
        auto map = mapOf(p);
        map->bilinear(q[0], q[1], q[2], q[3]);
        ASSERT_NO_MAP_ERROR();
        PIXELS want;
        for (int32_t y = y0; y < y0 + h; ++y) {
            const int32_t j = roundedCrossing(q[0].y, q[0].x, q[2].y, q[2].x, y);
            const int32_t m = roundedCrossing(q[1].y, q[1].x, q[3].y, q[3].x, y);
            std::vector<bool> src(w);
            for (int32_t x = 0; x < w; ++x) src[x] = p.count({x0 + x, y}) != 0;
            // The factor passes through float because the resamplers take a float factor. For w =
            // 8 and a span of 12 it is 1.5, which gives 12 cells, the last ending at 11.5, so the
            // row fills j to m without running past m.
            const std::vector<bool> row = naiveScale(src, float(double(m - j + 1) / w));
            for (size_t k = 0; k < row.size(); ++k)
                if (row[k]) want.insert({j + int32_t(k), y});
        }
        EXPECT_EQ(pixelsOf(*map), want) << "trial " << trial;
    }
}

} // namespace
