// Dilation, erosion, border bands, contours and the soft edge of bit-mask
// maps against naive per-pixel references on random small masks.
#include <gtest/gtest.h>

#include <cstring>

#include "masks/tests/pix_map_fixtures.h"
#include "pixels/tile.h"

namespace {

// For a grid of w x h pixels from (-1, -1), the city-block distance of each
// set pixel to the nearest clear one (0 for clear pixels), by a
// breadth-first walk from every clear pixel.
std::vector<int32_t> cityBlockToClear(const PIXELS &p, int32_t w, int32_t h)
{
    // -1 marks a cell that has not been reached yet; the test for >= 0 below relies on it.
    std::vector<int32_t> d(size_t(w * h), -1);
    std::vector<int32_t> queue;
    // Cell (x, y) stands for pixel (x - 1, y - 1). The extra row and column before zero give
    // pixels at the edge of the area a clear neighbour to start from.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (!p.count({x - 1, y - 1})) {
                d[size_t(y * w + x)] = 0;
                queue.push_back(y * w + x);
            }
    // The queue grows while it is walked, so it is read by index; iterators would not survive a
    // push_back that reallocates. Cells come out in order of distance, so the first value a cell
    // gets is its smallest and is never changed.
    for (size_t i = 0; i < queue.size(); ++i) {
        const int32_t at = queue[i], x = at % w, y = at / w;
        const int32_t next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
        for (const auto &n : next) {
            if (n[0] < 0 || n[1] < 0 || n[0] >= w || n[1] >= h || d[size_t(n[1] * w + n[0])] >= 0) continue;
            d[size_t(n[1] * w + n[0])] = d[size_t(at)] + 1;
            queue.push_back(n[1] * w + n[0]);
        }
    }
    return d;
}

class MaskMorph : public MaskTest {
protected:
    // Random masks at offsets that put the box on every bit of a word and
    // on both sides of zero.
    PIXELS trialMask(std::mt19937 &rng)
    {
        // x0 runs from -40 to 39 and y0 from -20 to 19; the mask is 10 to 49 wide and 5 to 24
        // high.
        const int32_t x0 = int32_t(rng() % 80) - 40, y0 = int32_t(rng() % 40) - 20;
        return randomMask(rng, x0, y0, 10 + int32_t(rng() % 40), 5 + int32_t(rng() % 20));
    }
};

TEST_F(MaskMorph, ExpandAndShrinkEqualTheNaiveNeighbourhoods)
{
    const uint32_t seed = 20261213;
    std::mt19937 rng(seed);
    for (int trial = 0; trial < 60; ++trial) {
        const PIXELS p = trialMask(rng);
        // Counts are 0 to 3, and in every seventh trial 8 to 11, which can be more than half the
        // mask's height and so wear it away completely.
        const int32_t n = int32_t(rng() % 4) + (trial % 7 == 0 ? 8 : 0);
        auto grown = mapOf(p);
        grown->expandBy(n);
        ASSERT_NO_MAP_ERROR();
        const PIXELS want = n == 0 ? p : naiveDilate(p, n);
        ASSERT_EQ(pixelsOf(*grown), want) << "seed " << seed << " trial " << trial << " expand " << n;
        BBOX box;
        grown->viewBBox(box);
        const BBOX wb = boxOf(want);
        // viewBBox() gives right and bottom one past the last pixel, while boxOf() includes them,
        // hence the + 1. The arguments go top, left, right, bottom.
        EXPECT_EQ(box, BBOX(wb.top, wb.left, wb.right + 1, wb.bottom + 1)) << "trial " << trial;
        // Growing has to make new rows that again start one column left of the pixels.
        EXPECT_EQ(grown->viewRowBBox().left, wb.left - 1) << "trial " << trial;

        auto shrunk = mapOf(p);
        // Shrinking works within the rows the map already has, so their box must not change even
        // when the pixels draw in or vanish.
        const BBOX rows_before = shrunk->viewRowBBox();
        shrunk->shrinkBy(n);
        ASSERT_NO_MAP_ERROR();
        ASSERT_EQ(pixelsOf(*shrunk), n == 0 ? p : naiveErode(p, n)) << "seed " << seed << " trial " << trial
                                                                     << " shrink " << n;
        EXPECT_EQ(shrunk->viewRowBBox(), rows_before) << "shrinking keeps the rows";
    }
}

TEST_F(MaskMorph, SquaresAndLinesShrinkAsTheirNeighbourhoodsSay)
{
    PIXELS square;
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 5; ++x) square.insert({x, y});
    // A pixel stays only if the whole square of 2n + 1 around it is set, so a side of 5 becomes 5
    // - 2n: 3 x 3 = 9 pixels for 1, a single pixel for 2, and none for 3.
    const struct {
        int32_t n;
        size_t left;
    } cases[] = {{1, 9}, {2, 1}, {3, 0}};
    for (const auto &c : cases) {
        auto map = mapOf(square);
        map->shrinkBy(c.n);
        ASSERT_NO_MAP_ERROR();
        EXPECT_EQ(pixelsOf(*map).size(), c.left) << c.n;
    }
    // In a 2 x 2 block or a line one pixel wide every pixel has a clear neighbour, so a shrink by
    // 1 leaves nothing. The box of an empty map is then all zeros, not the box it had before.
    for (const PIXELS &thin : {PIXELS{{0, 0}, {1, 0}, {0, 1}, {1, 1}}, PIXELS{{3, 0}, {3, 1}, {3, 2}, {3, 3}}}) {
        auto map = mapOf(thin);
        map->shrinkBy(1);
        EXPECT_TRUE(pixelsOf(*map).empty());
        BBOX box;
        map->viewBBox(box);
        EXPECT_EQ(box, BBOX(0, 0, 0, 0));
    }
    auto dot = mapOf({{7, 9}});
    dot->expandBy(2);
    EXPECT_EQ(pixelsOf(*dot).size(), 25u);
    // (7, 9) grown by 2 covers x from 5 to 9 and y from 7 to 11. The raw box includes its last
    // column and row, unlike the one from viewBBox().
    EXPECT_EQ(dot->viewRawBBox(), BBOX(7, 5, 9, 11));
    EXPECT_EQ(dot->viewRowBBox().left, 4);
}

TEST_F(MaskMorph, CountsOutsideTheLimitsAreRefusedAndChangeNothing)
{
    // The accepted counts run from 0 to 5000; these are the first values outside at each end. A
    // refusal must come before any change to the pixels or the rows.
    const struct {
        int32_t n;
        int32_t code;
    } cases[] = {{-1, ERR_PIX_MAP_NEGATIVE}, {5001, ERR_PIX_MAP_TOO_LARGE}};
    const PIXELS p = {{1, 1}, {2, 1}, {2, 2}};
    for (const auto &c : cases) {
        for (bool expand : {true, false}) {
            auto map = mapOf(p);
            const BBOX rows = map->viewRowBBox();
            if (expand)
                map->expandBy(c.n);
            else
                map->shrinkBy(c.n);
            EXPECT_EQ(errorCode[errorLevel], c.code) << c.n << " " << expand;
            resetErrorState();
            EXPECT_EQ(pixelsOf(*map), p);
            EXPECT_EQ(map->viewRowBBox(), rows);
        }
    }
    auto map = mapOf(p);
    // 5000 is the largest count taken, far beyond the size of this mask, so it must empty the map
    // without an error.
    map->shrinkBy(5000);
    ASSERT_NO_MAP_ERROR();
    EXPECT_TRUE(pixelsOf(*map).empty());
    map = mapOf(p);
    map->expandBy(0);
    map->shrinkBy(0);
    EXPECT_EQ(pixelsOf(*map), p);
}

TEST_F(MaskMorph, BorderBandsAreTheDilationLessTheErosion)
{
    const uint32_t seed = 77;
    std::mt19937 rng(seed);
    for (int trial = 0; trial < 40; ++trial) {
        const PIXELS p = trialMask(rng);
        const int32_t inside = int32_t(rng() % 4), outside = int32_t(rng() % 4);
        auto map = mapOf(p);
        PIX_MAP band(nullptr);
        // The target starts with a far-off pixel so that a result added to the old contents,
        // instead of replacing them, would be noticed.
        addPixels(band, {{500, 500}});
        map->viewBorderShape(inside, outside, &band);
        ASSERT_NO_MAP_ERROR();
        // With inside 0 and outside 2 the band is the ring just around the mask, without the mask
        // itself; with inside 2 and outside 0 it is the mask's own rim. With both 0 it is empty.
        const PIXELS want = inside == 0 && outside == 0 ? PIXELS() : minus(naiveDilate(p, outside), naiveErode(p, inside));
        ASSERT_EQ(pixelsOf(band), want) << "seed " << seed << " trial " << trial << " in " << inside << " out "
                                        << outside;
    }
}

TEST_F(MaskMorph, ShapeBandsOfEqualWidthsAreTheMovedMapAndFailuresSaySo)
{
    std::mt19937 rng(5);
    PIXELS p = randomMask(rng, 0, 0, 20, 12);
    p.insert({0, 0});
    auto map = mapOf(p);
    // The band is the map grown by outer less the map grown by inner, where a negative inner means
    // eroding. Equal widths are a case apart: they give the whole grown map, not an empty band.
    // Fractions are dropped, so 1.9 works as 1.
    const struct {
        float inner, outer;
        PIXELS want;
    } cases[] = {
        {2, 2, naiveDilate(p, 2)},
        {0, 2, minus(naiveDilate(p, 2), p)},
        {-1, 1, minus(naiveDilate(p, 1), naiveErode(p, 1))},
        {1.9f, 1.9f, naiveDilate(p, 1)},
    };
    for (const auto &c : cases) {
        GEOM_COMP *out = nullptr;
        // The return value is TRUE for failure, so FALSE here means that the shape was made.
        EXPECT_FALSE(map->_viewBorderShape(&out, c.inner, c.outer));
        ASSERT_NO_MAP_ERROR();
        ASSERT_NE(out, nullptr);
        // The shape handed back belongs to the caller, who has to delete it.
        std::unique_ptr<PIX_MAP> band(static_cast<PIX_MAP *>(out));
        EXPECT_EQ(pixelsOf(*band), c.want) << c.inner << " " << c.outer;
    }
    for (float bad : {6000.0f, std::nanf("")}) {
        // out starts as a pointer that is not null, so the check below proves that a failed call
        // clears it. 6000 is over the limit of 5000, and a NaN has no integer value at all.
        GEOM_COMP *out = reinterpret_cast<GEOM_COMP *>(map.get());
        EXPECT_TRUE(map->_viewBorderShape(&out, 0, bad));
        EXPECT_EQ(out, nullptr);
        EXPECT_TRUE(errorPending());
        resetErrorState();
    }
}

TEST_F(MaskMorph, BoundingShapesAreGrownCopies)
{
    const PIXELS p = {{3, 3}, {4, 3}, {10, 8}};
    auto map = mapOf(p);
    for (int32_t n : {0, 3}) {
        PIX_MAP bound(nullptr);
        map->viewBoundingShape(&bound, n);
        ASSERT_NO_MAP_ERROR();
        EXPECT_EQ(pixelsOf(bound), n == 0 ? p : naiveDilate(p, n));
        // The copy's box is left marked as out of date, even for a count of 0 where the pixels are
        // the same.
        EXPECT_FALSE(bound.isBBoxCurrent());
    }
    PIX_MAP bound(nullptr);
    addPixels(bound, {{1, 1}});
    const struct {
        int32_t n, code;
    } refused[] = {{5001, ERR_PIX_MAP_TOO_LARGE}, {-2, ERR_PIX_MAP_NEGATIVE}};
    for (const auto &c : refused) {
        map->viewBoundingShape(&bound, c.n);
        EXPECT_EQ(errorCode[errorLevel], c.code);
        resetErrorState();
    }
    EXPECT_EQ(bound.viewBitRows(), nullptr) << "a refused shrink leaves the shape without rows";
}

// Contour levels: the city-block distance to the nearest clear pixel, capped
// at the count.
TEST_F(MaskMorph, ContoursAreCityBlockDistancesToTheOutside)
{
    const uint32_t seed = 99;
    std::mt19937 rng(seed);
    for (int trial = 0; trial < 30; ++trial) {
        const PIXELS p = randomMask(rng, int32_t(rng() % 20), int32_t(rng() % 20), 30, 20);
        // A count of 0 means no cap, so the distances then run on to the deepest pixel.
        const int32_t count = int32_t(rng() % 4);
        const BBOX box(0, 0, 59, 49);
        MEMORY_TEST_STORE *store = memoryStore(60, 50, OTYPE_MASK, 16, 16);
        auto map = mapOf(p);
        int32_t levels = -1;
        map->loadContours(store, box, count, &levels);
        ASSERT_NO_MAP_ERROR();
        // The grid has one cell more on each side than the 60 x 50 store, so pixel (0, 0) is at 1
        // * 62 + 1 = 63. That accounts for the + 1 on both x and y below.
        const std::vector<int32_t> distance = cityBlockToClear(p, 62, 52);
        int32_t deepest = 0;
        for (int32_t y = 0; y < 50; ++y) {
            for (int32_t x = 0; x < 60; ++x) {
                int32_t d = distance[size_t((y + 1) * 62 + x + 1)];
                // With a count of 3, a pixel at distance 5 is stored as 3, and the level count
                // must stop at 3 too.
                if (count != 0) d = std::min(d, count);
                deepest = std::max(deepest, d);
                ASSERT_EQ(pixelAt(store, x, y)[0], d) << "seed " << seed << " trial " << trial << " at " << x << "," << y;
            }
        }
        // An empty mask is checked only for its pixels, not for the number of levels.
        if (!p.empty()) {
            EXPECT_EQ(levels, deepest) << "trial " << trial;
        }
    }
}

TEST_F(MaskMorph, SoftEdgesAreBoxAverages)
{
    const uint32_t seed = 4242;
    std::mt19937 rng(seed);
    for (int trial = 0; trial < 40; ++trial) {
        const PIXELS p = randomMask(rng, int32_t(rng() % 10), int32_t(rng() % 10), 24, 16);
        const int32_t w = int32_t(rng() % 6);
        const Boolean one_sided = (trial % 2) != 0 ? TRUE : FALSE;
        const BBOX box(-3, -5, 40, 30);
        const int32_t bw = 46, bh = 34;
        // The buffer starts at 7 so that bytes the call fails to write stand out: pixels well away
        // from the mask must become 0. The box spans x from -5 to 40 and y from -3 to 30, hence 46
        // x 34.
        std::vector<char> buffer(size_t(bw * bh), char(7));
        auto map = mapOf(p);
        map->loadInteriorWithSoftEdge(OTYPE_MASK, buffer.data(), box, w, one_sided, 1);
        ASSERT_NO_MAP_ERROR();
        // f is how far the averaging window reaches right and down. For width 3 it is 2, so the
        // window covers x - 1 to x + 2; one-sided it is 0 and covers x - 3 to x.
        const int32_t f = one_sided ? 0 : (w + 1) / 2;
        for (int32_t y = box.top; y <= box.bottom; ++y) {
            for (int32_t x = box.left; x <= box.right; ++x) {
                int32_t n = 0;
                for (int32_t yy = y + f - w; yy <= y + f; ++yy)
                    for (int32_t xx = x + f - w; xx <= x + f; ++xx) n += int32_t(p.count({xx, yy}));
                // The window has w + 1 pixels a side, so width 0 gives plain 0 or 255. The
                // division drops the fraction, and the map must do the same to match exactly.
                const int32_t want = 255 * n / ((w + 1) * (w + 1));
                ASSERT_EQ(uint8_t(buffer[size_t((y - box.top) * bw + (x - box.left))]), want)
                    << "seed " << seed << " trial " << trial << " width " << w << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(MaskMorph, SoftEdgeCornersWidthLimitsAndEmptyMaps)
{
    PIXELS square;
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 6; ++x) square.insert({x, y});
    auto map = mapOf(square);
    std::vector<char> buffer(8 * 8, 0);
    map->loadInteriorWithSoftEdge(OTYPE_MASK, buffer.data(), BBOX(-1, -1, 6, 6), 1, FALSE, 1);
    ASSERT_NO_MAP_ERROR();
    // Width 1, not one-sided, averages x to x + 1 and y to y + 1. At (5, 2) only column 5 is set,
    // 255 * 2 / 4 = 127; at (-1, -1) only (0, 0) is, 255 / 4 = 63. The softening therefore reaches
    // one pixel out at the top and left.
    auto at = [&](int32_t x, int32_t y) { return uint8_t(buffer[size_t((y + 1) * 8 + x + 1)]); };
    EXPECT_EQ(at(2, 2), 255);
    EXPECT_EQ(at(5, 2), 127);  // 2 of 4 set
    EXPECT_EQ(at(5, 5), 63);   // 1 of 4
    EXPECT_EQ(at(-1, -1), 63);
    EXPECT_EQ(at(0, -1), 127);

    const struct {
        int32_t w, code;
    } refused[] = {{-1, ERR_PIX_MAP_NEGATIVE}, {5001, ERR_PIX_MAP_TOO_LARGE}};
    for (const auto &c : refused) {
        // The buffer is refilled for each case, so the check that a refused width writes nothing
        // does not depend on the case before.
        std::fill(buffer.begin(), buffer.end(), char(9));
        map->loadInteriorWithSoftEdge(OTYPE_MASK, buffer.data(), BBOX(-1, -1, 6, 6), c.w, FALSE, 1);
        EXPECT_EQ(errorCode[errorLevel], c.code);
        resetErrorState();
        EXPECT_EQ(buffer[0], char(9));
    }
    // Wide edges pass 32 bits in the square sums.
    std::vector<char> wide(8 * 8, 0);
    map->loadInteriorWithSoftEdge(OTYPE_MASK, wide.data(), BBOX(-1, -1, 6, 6), 4000, FALSE, 1);
    ASSERT_NO_MAP_ERROR();
    // The window is 4001 pixels a side and takes in all 36 set pixels: 9180 / 16008001 is 0 in
    // whole numbers.
    EXPECT_EQ(uint8_t(wide[size_t(3 * 8 + 3)]), 255 * 36 / (4001 * 4001));

    auto empty = newMap();
    std::fill(buffer.begin(), buffer.end(), char(5));
    // With no pixels the call returns without clearing the area, so a caller who needs zeros has
    // to fill the buffer beforehand.
    empty->loadInteriorWithSoftEdge(OTYPE_MASK, buffer.data(), BBOX(-1, -1, 6, 6), 2, FALSE, 1);
    EXPECT_EQ(buffer[10], char(5)) << "an empty map leaves the buffer as it was";
}

} // namespace
