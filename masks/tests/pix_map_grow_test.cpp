// Growing a bit-mask map by colour over multi-tile stores, against a
// breadth-first fill of the stored pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <set>
#include <string>

#include "masks/filter.h"
#include "masks/tests/pix_map_fixtures.h"
#include "pixels/bit_row.h"
#include "pixels/tile.h"

namespace {

// Accepts pixels whose byte is below a threshold; counts the pixels tested.
class BELOW_FILTER : public FILTER {
public:
    explicit BELOW_FILTER(uint8_t t) : FILTER(OTYPE_MASK), threshold(t) {}
    int64_t tested = 0;

    Boolean passes(const int32_t *colour) override
    {
        ++tested;
        return colour[0] < threshold ? TRUE : FALSE;
    }

protected:
    void _initForFiltering() override {}

private:
    uint8_t threshold;
};

// Breadth-first 4-connected fill from the seeds over accepted pixels
// inside the store (and the limit when there is one).
PIXELS breadthFirst(const std::vector<uint8_t> &v, int32_t w, int32_t h, const PIXELS &seeds, const PIXELS *limit)
{
    PIXELS out = seeds;
    std::deque<std::pair<int32_t, int32_t>> queue(seeds.begin(), seeds.end());
    while (!queue.empty()) {
        const auto [x, y] = queue.front();
        queue.pop_front();
        const int32_t next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
        for (const auto &n : next) {
            if (n[0] < 0 || n[1] < 0 || n[0] >= w || n[1] >= h) continue;
            if (v[size_t(n[1] * w + n[0])] >= 100 || out.count({n[0], n[1]})) continue;
            if (limit != nullptr && !limit->count({n[0], n[1]})) continue;
            out.insert({n[0], n[1]});
            queue.push_back({n[0], n[1]});
        }
    }
    return out;
}

struct GROW_CASE {
    uint32_t tileWidth;
    int32_t scale;
    bool limited;
};

class MaskGrow : public MaskTest, public ::testing::WithParamInterface<GROW_CASE> {
protected:
    // Stored pixels: mostly open (value 10) with walls (200) in random
    // rectangles and lines, so that the accepted region snakes across tiles.
    static std::vector<uint8_t> image(std::mt19937 &rng, int32_t w, int32_t h)
    {
        std::vector<uint8_t> v(size_t(w * h), 10);
        const int32_t walls = 25 + int32_t(rng() % 25);
        for (int32_t k = 0; k < walls; ++k) {
            const int32_t x = int32_t(rng() % uint32_t(w)), y = int32_t(rng() % uint32_t(h));
            const bool across = rng() % 2 == 0;
            const int32_t len = 20 + int32_t(rng() % 150), thick = 1 + int32_t(rng() % 3);
            for (int32_t i = 0; i < len; ++i)
                for (int32_t t = 0; t < thick; ++t) {
                    const int32_t xx = across ? x + i : x + t, yy = across ? y + t : y + i;
                    if (xx < w && yy < h) v[size_t(yy * w + xx)] = 200;
                }
        }
        for (int32_t k = 0; k < w * h / 40; ++k) v[size_t(rng() % uint32_t(w * h))] = 200;
        return v;
    }
};

TEST_P(MaskGrow, EqualsABreadthFirstFill)
{
    const GROW_CASE c = GetParam();
    const uint32_t seed = 1000 + c.tileWidth + uint32_t(c.scale) * 7 + (c.limited ? 3 : 0);
    std::mt19937 rng(seed);
    for (int trial = 0; trial < 4; ++trial) {
        // Stored sizes that leave partial tiles at the right and bottom.
        const int32_t w = 300 + int32_t(rng() % 90), h = 170 + int32_t(rng() % 60);
        const std::vector<uint8_t> v = image(rng, w, h);
        MEMORY_TEST_STORE *store =
            memoryStore(uint32_t(w * c.scale), uint32_t(h * c.scale), OTYPE_MASK, c.tileWidth, 64, c.scale);
        ASSERT_NO_MAP_ERROR();
        // Tiles run past the store's last column and row: those pixels are walls.
        paint(store, [&](int32_t x, int32_t y) {
            const int32_t sx = x / c.scale, sy = y / c.scale;
            return std::vector<uint8_t>{sx < w && sy < h ? v[size_t(sy * w + sx)] : uint8_t(200)};
        });
        // Seeds far right and low, so that growth runs up and left into
        // tiles already scanned.
        PIXELS seeds;
        for (int k = 0; k < 3; ++k) seeds.insert({w - 1 - int32_t(rng() % 60), h - 1 - int32_t(rng() % 40)});
        seeds.insert({int32_t(rng() % uint32_t(w)), int32_t(rng() % uint32_t(h))});
        auto map = mapOf(seeds);
        std::unique_ptr<PIX_MAP> limit_map;
        PIXELS limit;
        if (c.limited) {
            // A limit with a hole, held as a grown map holds its pixels: rows
            // in stored pixels, box in picture coordinates.
            for (int32_t y = 10; y < h - 10; ++y)
                for (int32_t x = 20; x < w - 5; ++x)
                    if (!(x > 120 && x < 180 && y > 40 && y < 120)) limit.insert({x, y});
            limit_map = mapOf(limit);
            const BBOX lb = boxOf(limit);
            limit_map->setBBox(
                BBOX(lb.top * c.scale, lb.left * c.scale, lb.right * c.scale + 1, lb.bottom * c.scale + 1));
        }
        BELOW_FILTER filter(100);
        Boolean valid = FALSE;
        map->growContig(store, &filter, limit_map.get(), &valid);
        ASSERT_NO_MAP_ERROR();
        const PIXELS want = breadthFirst(v, w, h, seeds, c.limited ? &limit : nullptr);
        const PIXELS got = pixelsOf(*map);
        ASSERT_EQ(got.size(), want.size()) << "seed " << seed << " trial " << trial;
        ASSERT_EQ(got, want) << "seed " << seed << " trial " << trial;
        EXPECT_TRUE(valid);
        const BBOX wb = boxOf(want);
        EXPECT_EQ(map->viewRawBBox(),
                  BBOX(wb.top * c.scale, wb.left * c.scale, wb.right * c.scale, wb.bottom * c.scale))
            << "the box is in picture coordinates";
        EXPECT_EQ(store->heldPages(), 0) << "every tile given back";
    }
}

INSTANTIATE_TEST_SUITE_P(TilesAndScales, MaskGrow,
                         ::testing::Values(GROW_CASE{128, 1, false}, GROW_CASE{100, 1, false}, GROW_CASE{128, 2, false},
                                           GROW_CASE{100, 2, false}, GROW_CASE{128, 1, true}, GROW_CASE{100, 2, true}),
                         [](const ::testing::TestParamInfo<GROW_CASE> &info) {
                             return "tile" + std::to_string(info.param.tileWidth) + "_scale" +
                                    std::to_string(info.param.scale) + (info.param.limited ? "_limited" : "");
                         });

class MaskGrowCases : public MaskTest {};

TEST_F(MaskGrowCases, RefusedNeighboursOpenLimitsAndLimitsOutsideTheStore)
{
    MEMORY_TEST_STORE *store = memoryStore(40, 30, OTYPE_MASK, 16, 16);
    paint(store, [](int32_t x, int32_t y) { return std::vector<uint8_t>{uint8_t((x + y) % 2 == 0 ? 10 : 200)}; });
    // A checkerboard: every neighbour of a seed is refused, and the diagonal
    // open pixels are not reached.
    auto map = mapOf({{5, 5}});
    BELOW_FILTER filter(100);
    Boolean valid = FALSE;
    map->growContig(store, &filter, nullptr, &valid);
    ASSERT_NO_MAP_ERROR();
    EXPECT_TRUE(valid);
    EXPECT_EQ(pixelsOf(*map), PIXELS({{5, 5}}));
    EXPECT_EQ(filter.tested, 4);

    TEST_SHAPE open;
    open.setBox(FLOAT_BBOX(0, 0, 10, 10));
    map->growContig(store, &filter, &open, &valid);
    EXPECT_EQ(errorCode[errorLevel], ERR_PIX_MAP_NOT_CLOSED);
    resetErrorState();

    auto outside = mapOf({{100, 100}, {101, 100}});
    map->growContig(store, &filter, outside.get(), &valid);
    ASSERT_NO_MAP_ERROR();
    EXPECT_FALSE(valid);
    EXPECT_EQ(pixelsOf(*map), PIXELS({{5, 5}}));

    auto empty = newMap();
    empty->growContig(store, &filter, nullptr, &valid);
    ASSERT_NO_MAP_ERROR();
    EXPECT_FALSE(valid);
    EXPECT_EQ(empty->viewBitRows(), nullptr);
}

// A seed on the store's first row and column: the region start lies left of
// and above zero, which must round down to the tile before, not wrap.
TEST_F(MaskGrowCases, SeedsAtTheOriginGrowOverTheWholeStore)
{
    MEMORY_TEST_STORE *store = memoryStore(70, 50, OTYPE_MASK, 32, 16);
    paint(store, [](int32_t, int32_t) { return std::vector<uint8_t>{0}; });
    auto map = mapOf({{0, 0}});
    BELOW_FILTER filter(100);
    Boolean valid = FALSE;
    map->growContig(store, &filter, nullptr, &valid);
    ASSERT_NO_MAP_ERROR();
    EXPECT_EQ(pixelsOf(*map).size(), size_t(70 * 50));
    EXPECT_EQ(map->viewRawBBox(), BBOX(0, 0, 69, 49));
}

// The map's rows start wherever its bits do, on any column of a word, while
// the fill works on words that start with the tiles: seeds on every offset
// within a word, outside the limit (one next to it), keep their bits and
// grow as a breadth-first fill does.
TEST_F(MaskGrowCases, SeedsOnEveryWordOffsetKeepTheirBitsAndGrowTheSame)
{
    const int32_t w = 200, h = 40;
    std::mt19937 rng(5);
    std::vector<uint8_t> v(size_t(w * h), 10);
    for (int32_t y = 0; y < h - 3; ++y) v[size_t(y * w + 130)] = 200;
    for (int32_t k = 0; k < w * h / 9; ++k) v[size_t(rng() % uint32_t(w * h))] = 200;
    const std::vector<int32_t> offsets = {0, 1, 31, 32, 33, 63, 98, 99};
    for (int32_t offset : offsets) v[size_t(3 * w + offset)] = 10;
    v[size_t(30 * w + 140)] = 10;
    PIXELS limit;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 100; x < w; ++x)
            if (!(x > 150 && x < 170 && y > 10 && y < 25)) limit.insert({x, y});
    for (uint32_t tile_width : {64u, 48u})
        for (int32_t offset : offsets) {
            SCOPED_TRACE("tile width " + std::to_string(tile_width) + ", seed at column " + std::to_string(offset));
            MEMORY_TEST_STORE *store = memoryStore(uint32_t(w), uint32_t(h), OTYPE_MASK, tile_width, 16);
            ASSERT_NO_MAP_ERROR();
            paint(store, [&](int32_t x, int32_t y) {
                return std::vector<uint8_t>{x < w && y < h ? v[size_t(y * w + x)] : uint8_t(200)};
            });
            const PIXELS seeds = {{offset, 3}, {140, 30}};
            auto map = mapOf(seeds);
            auto limit_map = mapOf(limit);
            const BBOX lb = boxOf(limit);
            limit_map->setBBox(BBOX(lb.top, lb.left, lb.right + 1, lb.bottom + 1));
            BELOW_FILTER filter(100);
            Boolean valid = FALSE;
            map->growContig(store, &filter, limit_map.get(), &valid);
            ASSERT_NO_MAP_ERROR();
            EXPECT_EQ(pixelsOf(*map), breadthFirst(v, w, h, seeds, &limit));
            EXPECT_EQ(store->heldPages(), 0);
        }
}

} // namespace

namespace {

// Counts how often each stored pixel reaches the filter.
class ONCE_FILTER : public FILTER {
public:
    ONCE_FILTER() : FILTER(OTYPE_MASK) {}
    std::set<const unsigned char *> seen;
    int64_t repeats = 0;

protected:
    void _initForFiltering() override {}
    uint32_t _passWord(const unsigned char *first, int32_t bytes, uint32_t bits) override
    {
        uint32_t kept = 0;
        for (int32_t k = 0; k < 32; ++k) {
            if (!(bits & (0x80000000u >> k))) continue;
            const unsigned char *pixel = first + k * bytes;
            if (!seen.insert(pixel).second) ++repeats;
            if (pixel[0] < 100) kept |= 0x80000000u >> k;
        }
        return kept;
    }
};

struct DRAWN_CASE {
    const char *name;
    uint32_t tileWidth, tileHeight;
    std::vector<std::string> rows; // '#' wall, '.' open, 'S' a seed on open ground
};

class MaskGrowDrawn : public MaskTest, public ::testing::WithParamInterface<DRAWN_CASE> {};

// Hard shapes for a scan-line fill: each must give the 4-connected region a
// breadth-first fill gives, and no pixel may be tested twice.
TEST_P(MaskGrowDrawn, EqualsABreadthFirstFillAndTestsEachPixelOnce)
{
    const DRAWN_CASE &c = GetParam();
    const int32_t h = int32_t(c.rows.size()), w = int32_t(c.rows[0].size());
    std::vector<uint8_t> v(size_t(w * h));
    PIXELS seeds;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const char ch = c.rows[size_t(y)][size_t(x)];
            v[size_t(y * w + x)] = ch == '#' ? 200 : 10;
            if (ch == 'S') seeds.insert({x, y});
        }
    MEMORY_TEST_STORE *store = memoryStore(uint32_t(w), uint32_t(h), OTYPE_MASK, c.tileWidth, c.tileHeight);
    ASSERT_NO_MAP_ERROR();
    paint(store, [&](int32_t x, int32_t y) {
        return std::vector<uint8_t>{x < w && y < h ? v[size_t(y * w + x)] : uint8_t(200)};
    });
    auto map = mapOf(seeds);
    ONCE_FILTER filter;
    Boolean valid = FALSE;
    map->growContig(store, &filter, nullptr, &valid);
    ASSERT_NO_MAP_ERROR();
    EXPECT_EQ(pixelsOf(*map), breadthFirst(v, w, h, seeds, nullptr));
    EXPECT_EQ(filter.repeats, 0);
    EXPECT_EQ(store->heldPages(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    HardShapes, MaskGrowDrawn,
    ::testing::Values(
        // Open pixels that touch only at corners are not connected.
        DRAWN_CASE{"diagonal_gap",
                   4,
                   4,
                   {".....#....", "....#.....", "...#......", "..#.......", ".#....S...", "#.........", "..........",
                    "...#######", "..#.......", ".#........"}},
        // A ring keeps the fill out of its hole, and a fill inside stays in.
        DRAWN_CASE{
            "hole_outside", 8, 4, {"S.........", ".#######..", ".#.....#..", ".#.###.#..", ".#.....#..", ".#######.."}},
        DRAWN_CASE{
            "hole_inside", 8, 4, {"..........", ".#######..", ".#S....#..", ".#.###.#..", ".#.....#..", ".#######.."}},
        // Runs that touch every border, from a seed in the last corner.
        DRAWN_CASE{"borders", 16, 16, {"..#.....", "#...###.", "..#...#.", ".###.#..", ".....#.S"}},
        // A comb: long runs whose teeth hang below and must be entered from
        // above, across tiles.
        DRAWN_CASE{"comb",
                   5,
                   3,
                   {"S.................................", "#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.",
                    "#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.", "#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#..",
                    "##################################"}},
        // A spiral that returns left and up through tiles filled earlier.
        DRAWN_CASE{"spiral",
                   4,
                   4,
                   {"...........", ".#########.", ".#.......#.", ".#.#####.#.", ".#.#S..#.#.", ".#.###.#.#.",
                    ".#.....#.#.", ".#######.#.", ".........#."}},
        DRAWN_CASE{"one_pixel", 1, 1, {"S"}}, DRAWN_CASE{"one_row", 3, 1, {"..#..S....#."}},
        DRAWN_CASE{"one_column", 1, 2, {".", "#", ".", "S", ".", "."}},
        // Two seeds in one region and one in another.
        DRAWN_CASE{"many_seeds", 32, 32, {"S..#..S", "...#...", "####...", "S..#..."}}),
    [](const ::testing::TestParamInfo<DRAWN_CASE> &info) { return std::string(info.param.name); });

} // namespace

namespace {

// Accepts colours whose first value is even; notes every colour asked.
class EVEN_FILTER : public FILTER {
public:
    explicit EVEN_FILTER(Otype t) : FILTER(t) {}
    std::vector<std::vector<int32_t>> asked;
    Boolean passes(const int32_t *colour) override
    {
        asked.push_back({colour[0], colour[1], colour[2]});
        return colour[0] % 2 == 0 ? TRUE : FALSE;
    }

protected:
    void _initForFiltering() override {}
};

// A filter kind that supplies no preparation.
class UNPREPARED_FILTER : public FILTER {
public:
    UNPREPARED_FILTER() : FILTER(OTYPE_MASK) {}
    Boolean passes(const int32_t *) override { return FALSE; }
};

class FilterRowTest : public MaskTest {
protected:
    // The candidate words after filtering row 0 of a one-row store whose
    // pixel x holds x (as its level, or as red with green 200 and blue
    // 100 under alpha 7).
    std::vector<uint32_t> filtered(FILTER &filter, Otype type, std::vector<uint32_t> words, int32_t x0,
                                   int32_t from, int32_t to)
    {
        MEMORY_TEST_STORE *store = memoryStore(100, 1, type, 64, 1);
        paint(store, [&](int32_t x, int32_t) {
            return type == OTYPE_MASK ? std::vector<uint8_t>{uint8_t(x)}
                                      : std::vector<uint8_t>{7, uint8_t(x), 200, 100};
        });
        BIT_ROW row(int32_t(words.size()), BIT_ROW::newArgs());
        std::copy(words.begin(), words.end(), row.viewWords());
        TILE *tile = nullptr;
        store->viewTile(0, 0, &tile);
        filter.filterRow(&row, tile, x0, 0, from, to);
        store->releaseTile(tile);
        return std::vector<uint32_t>(row.viewWords(), row.viewWords() + words.size());
    }
};

} // namespace

// filterRow asks the test about set candidates only, inside from .. to and
// inside the tile, and only ever clears bits.
TEST_F(FilterRowTest, TestsSetCandidatesOnlyAndOnlyClears)
{
    const struct {
        const char *name;
        std::vector<uint32_t> words;
        int32_t x0, from, to;
        std::vector<uint32_t> expected;
        size_t asked;
    } cases[] = {
        // Pixels 0..63 (tile columns 0..63): odd ones refused.
        {"whole words", {0xFFFFFFFFu, 0xFFFFFFFFu}, 0, 0, 63, {0xAAAAAAAAu, 0xAAAAAAAAu}, 64},
        {"clear bits are never asked", {0xF0F0F0F0u, 0}, 0, 0, 63, {0xA0A0A0A0u, 0}, 16},
        {"outside from .. to untouched", {0xFFFFFFFFu, 0xFFFFFFFFu}, 0, 4, 35, {0xFAAAAAAAu, 0xAFFFFFFFu}, 32},
        // Bit i is pixel x0 + i: the first 8 lie left of the tile, and the
        // tile ends at column 63.
        {"beyond the tile untouched", {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}, -8, 0, 95,
         {0xFFAAAAAAu, 0xAAAAAAAAu, 0xAAFFFFFFu}, 64},
        {"odd x0 shifts the pattern", {0xFFFFFFFFu}, 1, 0, 31, {0x55555555u}, 32},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EVEN_FILTER filter(OTYPE_MASK);
        EXPECT_EQ(filtered(filter, OTYPE_MASK, c.words, c.x0, c.from, c.to), c.expected);
        ASSERT_NO_MAP_ERROR();
        EXPECT_EQ(filter.asked.size(), c.asked);
    }
}

// The colour values: a level three times on the mask type, red, green and
// blue (not alpha) on the RGB type.
TEST_F(FilterRowTest, TheTestGetsThreeColourValues)
{
    EVEN_FILTER mask(OTYPE_MASK), rgb(OTYPE_RGBA);
    filtered(mask, OTYPE_MASK, {0x40000000u}, 0, 0, 31);
    filtered(rgb, OTYPE_RGBA, {0x40000000u}, 0, 0, 31);
    ASSERT_NO_MAP_ERROR();
    EXPECT_EQ(mask.asked, (std::vector<std::vector<int32_t>>{{1, 1, 1}}));
    EXPECT_EQ(rgb.asked, (std::vector<std::vector<int32_t>>{{1, 200, 100}}));
}

// A kind without its own preparation is an invalid invocation: -3, and no
// bit changes.
TEST_F(FilterRowTest, TheBasePreparationIsRefused)
{
    UNPREPARED_FILTER filter;
    EXPECT_EQ(filtered(filter, OTYPE_MASK, {0xFFFFFFFFu}, 0, 0, 31), (std::vector<uint32_t>{0xFFFFFFFFu}));
    EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
    resetErrorState();
}
