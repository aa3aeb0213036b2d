// The stylising effects over small pictures: the effect random generator's
// sequence, mosaic cell means, crystallise lattices and cells, photo-grain
// levels, diffuse moves and pointillise dots; every run of an effect gives
// the same bytes, whatever the store's tiles and the thread count.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <set>

#include "effects/effect_random.h"
#include "effects/stylise_crystallise.h"
#include "effects/stylise_diffuse.h"
#include "effects/stylise_mosaic.h"
#include "effects/stylise_photo_grain.h"
#include "effects/stylise_pointillise.h"
#include "effects/tests/point_fixtures.h"
#include "foundation/worker_pool.h"
#include "pixels/color.h"

namespace {

using PICTURE_FN = std::function<BYTES(int32_t, int32_t)>;

// The seed of the random pictures; LW_STYLISE_SEED overrides it.
uint32_t styliseSeed()
{
    const char *text = std::getenv("LW_STYLISE_SEED");
    return text != nullptr ? uint32_t(std::strtoul(text, nullptr, 10)) : 20261213u;
}

// A random opaque picture (or with random alpha), premultiplied.
PICTURE_FN randomStylisePicture(uint32_t seed, int32_t w, int32_t h, bool alpha)
{
    auto pixels = std::make_shared<std::vector<BYTES>>();
    std::mt19937 gen(seed);
    for (int32_t i = 0; i < w * h; ++i) {
        const uint8_t a = alpha ? uint8_t(gen()) : 255;
        BYTES p{a, 0, 0, 0};
        for (size_t k = 1; k < 4; ++k)
            p[k] = uint8_t(a == 0 ? 0 : gen() % (uint32_t(a) + 1));
        pixels->push_back(p);
    }
    return [pixels, w, h](int32_t x, int32_t y) {
        return x < w && y < h ? (*pixels)[size_t(y * w + x)] : BYTES{0, 0, 0, 0};
    };
}

class StyliseEffects : public PointEffectTest {
protected:
    // Runs the effect over `box` of a w x h RGBA store with tiles tw x th.
    std::vector<uint8_t> runStylise(EFFECT &effect, int32_t w, int32_t h, const PICTURE_FN &value, const BBOX &box,
                                    uint32_t tw = 16, uint32_t th = 16)
    {
        MEMORY_TEST_STORE *store = paintedStore(uint32_t(w), uint32_t(h), OTYPE_RGBA, tw, th, value);
        store->effect(box, &effect, 255);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        return storeBytes(store, w, h);
    }
    // The same effect over the same picture gives the same bytes twice,
    // with other tiles and on 4 threads.
    void expectSameEveryRun(EFFECT &effect, int32_t w, int32_t h, const PICTURE_FN &value, const BBOX &box)
    {
        const std::vector<uint8_t> first = runStylise(effect, w, h, value, box, 16, 16);
        EXPECT_EQ(runStylise(effect, w, h, value, box, 16, 16), first) << "a second run";
        EXPECT_EQ(runStylise(effect, w, h, value, box, 8, 32), first) << "other tiles";
        setWorkerCount(4);
        EXPECT_EQ(runStylise(effect, w, h, value, box, 32, 8), first) << "4 threads";
        setWorkerCount(0);
        EFFECT *copy = nullptr;
        effect.duplicate(&copy);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(runStylise(*copy, w, h, value, box, 16, 16), first) << "a duplicate";
        delete copy;
    }
    static BYTES pixelOf(const std::vector<uint8_t> &bytes, int32_t w, int32_t x, int32_t y)
    {
        const size_t at = size_t(y * w + x) * 4;
        return BYTES(bytes.begin() + ptrdiff_t(at), bytes.begin() + ptrdiff_t(at + 4));
    }
};

} // namespace

// The generator from 0, and the same sequence from any state.
TEST(EffectRandom, SequenceIsPinned)
{
    uint32_t state = 0;
    const uint32_t expected[5] = {1013904223u, 1196435762u, 3519870697u, 2868466484u, 1649599747u};
    for (uint32_t e : expected)
        EXPECT_EQ(nextEffectRandom(state), e);
    EXPECT_EQ(state, expected[4]);
    EXPECT_NE(effectRandomSeed(1, 0), effectRandomSeed(0, 1));
}

// ---- Mosaic

// Cells from the rectangle's corner, cut at its far edges; each cell the
// mean of its straight colours, multiplied back by the mean alpha; the
// pixels outside the rectangle stay.
TEST_F(StyliseEffects, MosaicCellMeans)
{
    constexpr int32_t W = 13, H = 9;
    const PICTURE_FN value = randomStylisePicture(styliseSeed(), W, H, true);
    const BBOX box(1, 2, 11, 7);  // 10 wide: 4 cells across, 3 down
    MOSAIC_EFFECT mosaic(MOSAIC_EFFECT::newArgs());
    const std::vector<uint8_t> out = runStylise(mosaic, W, H, value, box);
    EXPECT_EQ(mosaic.viewCellsAcross(), 4);
    EXPECT_EQ(mosaic.viewCellsDown(), 3);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            BYTES expected = value(x, y);
            if (y >= box.top && y <= box.bottom && x >= box.left && x <= box.right) {
                const int32_t cx = box.left + (x - box.left) / 3 * 3, cy = box.top + (y - box.top) / 3 * 3;
                int64_t sums[4] = {};
                int64_t n = 0;
                for (int32_t v = cy; v < cy + 3 && v <= box.bottom; ++v)
                    for (int32_t u = cx; u < cx + 3 && u <= box.right; ++u) {
                        const BYTES p = value(u, v);
                        ++n;
                        sums[0] += p[0];
                        for (size_t k = 1; k < 4; ++k)
                            sums[k] += p[0] == 0 || p[0] == 255
                                           ? p[k]
                                           : std::min(255, int32_t(float(p[k]) * (255.0f / float(p[0])) + 0.5f));
                    }
                const int32_t a = int32_t(sums[0] / n);
                expected[0] = uint8_t(a);
                for (size_t k = 1; k < 4; ++k) {
                    const int32_t m = int32_t(sums[k] / n);
                    expected[k] = uint8_t(a == 255 ? m : int32_t(float(a * m) * 0.003921569f + 0.5f));
                }
            }
            EXPECT_EQ(pixelOf(out, W, x, y), expected) << x << "," << y;
        }
}

// Worked cells: 10 and 11 give 10; straight reds 199 and 201 under alpha
// 128 give a mean of 200, written as 100; a tile size below 1 counts as 1
// and leaves opaque pixels as they were.
TEST_F(StyliseEffects, MosaicWorkedCells)
{
    const struct {
        const char *name;
        int32_t tile;
        BYTES even, odd, expected;
    } cases[] = {
        {"truncated", 2, {255, 10, 10, 10}, {255, 11, 11, 11}, {255, 10, 10, 10}},
        {"alpha 128", 2, {128, 100, 0, 0}, {128, 101, 0, 0}, {128, 100, 0, 0}},
        {"tile 0", 0, {255, 10, 20, 30}, {255, 10, 20, 30}, {255, 10, 20, 30}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MOSAIC_EFFECT mosaic(MOSAIC_EFFECT::newArgs());
        mosaic.setTileSize(c.tile);
        const std::vector<uint8_t> out =
            runStylise(mosaic, 2, 2, [&](int32_t x, int32_t) { return x % 2 == 0 ? c.even : c.odd; }, BBOX(0, 0, 1, 1));
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_EQ(pixelOf(out, 2, i % 2, i / 2), c.expected);
    }
}

// ---- Crystallise

// The spacing in stored pixels: sizes below 3 become 3, the scale divides
// with rounding.
TEST_F(StyliseEffects, CrystalSpacing)
{
    const struct {
        int32_t size, scale, spacing;
    } cases[] = {{1, 1, 3}, {2, 1, 3}, {10, 2, 5}, {10, 1, 10}, {-7, 1, 3}, {64, 3, 21}};
    for (const auto &c : cases) {
        MEMORY_TEST_STORE *store = memoryStore(40, 40, OTYPE_RGBA, 16, 16, c.scale);
        CRYSTALIZE_EFFECT effect(CRYSTALIZE_EFFECT::newArgs());
        effect.setCrystalSize(c.size);
        effect.initEffect(store, OTYPE_RGBA);
        EXPECT_EQ(effect.viewSpacing(), c.spacing) << c.size << " at scale " << c.scale;
        effect.endEffect();
    }
}

// Randomness 0 gives the exact lattice: rows at trunc(y + 0.5), y from
// top - row height / 2 in single-precision steps, odd rows shifted left by
// half a spacing, end points at the first x that reaches the right edge.
// Randomness 20 at size 10 moves x by -1 or 0 and y by 0 or 1.
TEST_F(StyliseEffects, CrystalLattice)
{
    MEMORY_TEST_STORE *store = memoryStore(80, 80, OTYPE_RGBA, 16, 16);
    for (int32_t randomness : {0, 20}) {
        SCOPED_TRACE(randomness);
        CRYSTALIZE_EFFECT effect(CRYSTALIZE_EFFECT::newArgs());
        effect.setRandomness(randomness);
        effect.initEffect(store, OTYPE_RGBA);
        const BBOX box(5, 4, 60, 41);
        effect.setAttributes(box, BBOX(), FALSE, FALSE);
        const float height = 10.0f * 0.866f;
        float y = 5.0f - height * 0.5f;
        int32_t rows = 0;
        for (int32_t row = 1;; ++row) {
            if (row > 1 && !effect._nextRow())
                break;
            ++rows;
            const std::vector<LONG_POINT> &points = effect.viewCurrentRow();
            const int32_t start = row % 2 == 0 ? 4 : 4 - 5;
            const int32_t ry = int32_t(y + 0.5f);
            ASSERT_GE(points.size(), 2u);
            for (size_t i = 0; i < points.size(); ++i) {
                const int32_t x = start + int32_t(i) * 10;
                const bool end = i == 0 || i + 1 == points.size();
                if (randomness == 0 || end) {
                    EXPECT_EQ(points[i], LONG_POINT(x, ry)) << row << " " << i;
                } else {
                    EXPECT_TRUE(points[i].x == x - 1 || points[i].x == x) << points[i].x << " for " << x;
                    EXPECT_TRUE(points[i].y == ry || points[i].y == ry + 1) << points[i].y << " for " << ry;
                }
            }
            EXPECT_GE(points.back().x, 60);
            EXPECT_LT(points[points.size() - 2].x, 60 + 1);
            y = y + height;
        }
        // Rows until one lies more than a row below the box.
        EXPECT_EQ(rows, 6);
        effect.endEffect();
    }
}

// A flat picture stays flat; every crystal takes one mean, so the box holds
// few colours, all within the range of the pixels they came from; the
// pixels outside the box stay; every run gives the same bytes, also with a
// randomness far beyond 100.
TEST_F(StyliseEffects, CrystalCells)
{
    constexpr int32_t W = 48, H = 40;
    const BBOX box(3, 2, 44, 35);
    CRYSTALIZE_EFFECT flat(CRYSTALIZE_EFFECT::newArgs());
    const std::vector<uint8_t> flat_out =
        runStylise(flat, W, H, [](int32_t, int32_t) { return BYTES{255, 10, 20, 30}; }, box);
    for (size_t i = 0; i < flat_out.size(); i += 4)
        ASSERT_EQ(BYTES(flat_out.begin() + ptrdiff_t(i), flat_out.begin() + ptrdiff_t(i + 4)), (BYTES{255, 10, 20, 30}));

    // Reds of 10 and 11 only: every mean truncates into them.
    const PICTURE_FN two = [](int32_t x, int32_t y) {
        const uint8_t v = uint8_t(10 + (x * 7 + y * 3) % 2);
        return BYTES{255, v, v, 200};
    };
    CRYSTALIZE_EFFECT crystals(CRYSTALIZE_EFFECT::newArgs());
    crystals.setCrystalSize(8);
    crystals.setRandomness(30);
    const std::vector<uint8_t> out = runStylise(crystals, W, H, two, box);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            const BYTES p = pixelOf(out, W, x, y);
            if (y < box.top || y > box.bottom || x < box.left || x > box.right)
                EXPECT_EQ(p, two(x, y)) << x << "," << y;
            else
                EXPECT_TRUE((p[1] == 10 || p[1] == 11) && p[1] == p[2] && p[3] == 200) << x << "," << y;
        }

    const PICTURE_FN noisy = randomStylisePicture(styliseSeed(), W, H, false);
    const std::vector<uint8_t> mixed = runStylise(crystals, W, H, noisy, box);
    std::set<BYTES> colours;
    for (int32_t y = box.top; y <= box.bottom; ++y)
        for (int32_t x = box.left; x <= box.right; ++x)
            colours.insert(pixelOf(mixed, W, x, y));
    EXPECT_LT(colours.size(), size_t((box.right - box.left + 1) * (box.bottom - box.top + 1) / 8));
    expectSameEveryRun(crystals, W, H, noisy, box);
    crystals.setRandomness(100000);
    expectSameEveryRun(crystals, W, H, noisy, box);
    crystals.setRandomness(-50);
    expectSameEveryRun(crystals, W, H, noisy, box);
}

// ---- Photo grain

// One grain of 3 x 3 with no incoming error: at 255 levels each channel is
// the grain's mean or one more (one more exactly where the pixel is above
// the mean); at 1 level it is 0 or 255.  Alpha 128 and red 64 is read as
// 127 and written back as 63.  Grain and level settings outside their
// ranges take the nearest valid value.
TEST_F(StyliseEffects, PhotoGrainLevels)
{
    const PICTURE_FN value = randomStylisePicture(styliseSeed() + 1, 3, 3, false);
    for (int32_t levels : {255, 1}) {
        PHOTOGRAIN_EFFECT grain(PHOTOGRAIN_EFFECT::newArgs());
        grain.setColorLevels(levels);
        const std::vector<uint8_t> out = runStylise(grain, 3, 3, value, BBOX(0, 0, 2, 2));
        for (size_t k = 1; k < 4; ++k) {
            int32_t sum = 0;
            for (int32_t i = 0; i < 9; ++i)
                sum += value(i % 3, i / 3)[k];
            const int32_t mean = sum / 9;
            for (int32_t i = 0; i < 9; ++i) {
                const int32_t got = pixelOf(out, 3, i % 3, i / 3)[k];
                const int32_t was = value(i % 3, i / 3)[k];
                if (levels == 255)
                    EXPECT_EQ(got, was > mean ? mean + 1 : mean) << "channel " << k << " pixel " << i;
                else
                    EXPECT_TRUE(got == 0 || got == 255) << got;
            }
        }
    }
    PHOTOGRAIN_EFFECT single(PHOTOGRAIN_EFFECT::newArgs());
    single.setGrainSize(1);
    single.setColorLevels(255);
    const std::vector<uint8_t> half =
        runStylise(single, 1, 1, [](int32_t, int32_t) { return BYTES{128, 64, 0, 0}; }, BBOX(0, 0, 0, 0));
    EXPECT_EQ(half, (std::vector<uint8_t>{128, 63, 0, 0}));

    const struct {
        int32_t size, levels, grain, step;
    } settings[] = {{0, 0, 1, 255}, {-3, 300, 1, 1}, {3, 8, 3, 31}, {5, -2, 5, 255}};
    MEMORY_TEST_STORE *store = memoryStore(40, 40, OTYPE_RGBA, 16, 16);
    for (const auto &s : settings) {
        PHOTOGRAIN_EFFECT effect(PHOTOGRAIN_EFFECT::newArgs());
        effect.setGrainSize(s.size);
        effect.setColorLevels(s.levels);
        effect.initEffect(store, OTYPE_RGBA);
        EXPECT_EQ(effect.viewGrain(), s.grain) << s.size;
        EXPECT_EQ(effect.viewStep(), s.step) << s.levels;
        effect.endEffect();
    }
}

// Grains on the edges are cut: a rectangle 10 wide with grain 3 writes
// nothing beyond it; transparent pixels are never changed; every run gives
// the same bytes.
TEST_F(StyliseEffects, PhotoGrainStaysInside)
{
    constexpr int32_t W = 14, H = 12;
    const PICTURE_FN value = [](int32_t x, int32_t y) {
        return x < 4 ? BYTES{0, 0, 0, 0} : BYTES{255, uint8_t(x * 17), uint8_t(y * 19), uint8_t(x * y)};
    };
    const BBOX box(1, 0, 9, 10);
    PHOTOGRAIN_EFFECT grain(PHOTOGRAIN_EFFECT::newArgs());
    const std::vector<uint8_t> out = runStylise(grain, W, H, value, box);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
            if (x < 4 || y < box.top || y > box.bottom || x > box.right) {
                EXPECT_EQ(pixelOf(out, W, x, y), value(x, y)) << x << "," << y;
            }
    expectSameEveryRun(grain, W, H, randomStylisePicture(styliseSeed(), W, H, true), box);
}

// ---- Diffuse

class DiffuseMoves : public StyliseEffects {
protected:
    static constexpr int32_t W = 29, H = 23;
    // Each pixel names its own place.
    static BYTES placed(int32_t x, int32_t y) { return BYTES{255, uint8_t(x), uint8_t(y), 77}; }
};

// Every block moves as one, by whole blocks, at most its distance, taking a
// place of the picture other than its own; blocks of 3 cross tile borders
// of tiles 8 wide whole; the pixels outside the rectangle stay.
TEST_F(DiffuseMoves, BlocksMoveWholeWithinTheirDistance)
{
    const struct {
        int32_t block, distance;
        uint32_t tile;
    } cases[] = {{1, 1, 8}, {1, 3, 16}, {3, 1, 8}, {2, 2, 8}};
    const BBOX box(2, 1, 26, 20);
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "block " << c.block << " distance " << c.distance);
        DIFFUSE_EFFECT diffuse(DIFFUSE_EFFECT::newArgs());
        diffuse.setBlockSize(c.block);
        diffuse.setWindowSize((2 * c.distance + 1) * c.block);
        const std::vector<uint8_t> out = runStylise(diffuse, W, H, placed, box, c.tile, c.tile);
        int32_t moved = 0;
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) {
                const BYTES p = pixelOf(out, W, x, y);
                if (y < box.top || y > box.bottom || x < box.left || x > box.right) {
                    EXPECT_EQ(p, placed(x, y));
                    continue;
                }
                // The block's corner always finds its source in the
                // picture; the rest of the block follows it, but for
                // the pixels whose source lies beyond the picture.
                const int32_t bx = box.left + (x - box.left) / c.block * c.block;
                const int32_t by = box.top + (y - box.top) / c.block * c.block;
                const BYTES corner = pixelOf(out, W, bx, by);
                const int32_t dx = corner[1] - bx, dy = corner[2] - by;
                EXPECT_LE(std::abs(dx), c.distance * c.block);
                EXPECT_LE(std::abs(dy), c.distance * c.block);
                EXPECT_EQ(dx % c.block, 0);
                EXPECT_EQ(dy % c.block, 0);
                const bool inside = x + dx < W && y + dy < H;
                EXPECT_EQ(p, inside ? placed(x + dx, y + dy) : placed(x, y)) << x << "," << y;
                moved += p != placed(x, y);
            }
        // At scale 1 every block takes a source.
        EXPECT_GT(moved, (box.right - box.left + 1) * (box.bottom - box.top + 1) * 3 / 4);
        EXPECT_EQ(runStylise(diffuse, W, H, placed, box, 32, 8), out) << "other tiles";
    }
}

// Distance 0 and a lone pixel (no source in the picture) change nothing;
// darker-only never brings a larger byte (alpha included) and lighter-only
// never a smaller one.
TEST_F(DiffuseMoves, StillBlocksAndModes)
{
    DIFFUSE_EFFECT still(DIFFUSE_EFFECT::newArgs());
    still.setWindowSize(1);
    const PICTURE_FN noisy = randomStylisePicture(styliseSeed(), W, H, true);
    const BBOX all(0, 0, W - 1, H - 1);
    MEMORY_TEST_STORE *reference = paintedStore(W, H, OTYPE_RGBA, 16, 16, noisy);
    const std::vector<uint8_t> before = storeBytes(reference, W, H);
    EXPECT_EQ(runStylise(still, W, H, noisy, all), before);
    DIFFUSE_EFFECT lone(DIFFUSE_EFFECT::newArgs());
    EXPECT_EQ(runStylise(lone, 1, 1, placed, BBOX(0, 0, 0, 0)), placed(0, 0));

    for (int32_t mode : {-1, 1}) {
        DIFFUSE_EFFECT diffuse(DIFFUSE_EFFECT::newArgs());
        diffuse.setMode(mode);
        diffuse.setWindowSize(5);
        const PICTURE_FN opaque = randomStylisePicture(styliseSeed() + 2, W, H, false);
        const std::vector<uint8_t> out = runStylise(diffuse, W, H, opaque, all);
        int32_t changed = 0;
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) {
                const BYTES p = pixelOf(out, W, x, y), q = opaque(x, y);
                changed += p != q;
                for (size_t k = 0; k < 4; ++k)
                    EXPECT_TRUE(mode < 0 ? p[k] <= q[k] : p[k] >= q[k]) << x << "," << y;
            }
        EXPECT_GT(changed, 0);
    }
    // Half-transparent black pixels among opaque ones: a darker-only
    // diffuse never gives them an opaque source.
    DIFFUSE_EFFECT darker(DIFFUSE_EFFECT::newArgs());
    darker.setMode(-1);
    const PICTURE_FN holes = [](int32_t x, int32_t y) {
        return (x + y) % 3 == 0 ? BYTES{100, 0, 0, 0} : BYTES{255, 0, 0, 0};
    };
    const std::vector<uint8_t> out = runStylise(darker, W, H, holes, all);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
            if ((x + y) % 3 == 0) {
                EXPECT_EQ(pixelOf(out, W, x, y), (BYTES{100, 0, 0, 0}));
            }
}

// The window's offsets: block-aligned places inside the store, the block
// itself left out.
TEST_F(DiffuseMoves, SourcesInsideTheStore)
{
    MEMORY_TEST_STORE *store = memoryStore(10, 10, OTYPE_RGBA, 16, 16);
    DIFFUSE_EFFECT diffuse(DIFFUSE_EFFECT::newArgs());
    diffuse.setBlockSize(2);
    diffuse.initEffect(store, OTYPE_RGBA);
    std::vector<int32_t> sources;
    diffuse._collectSources(0, 0, BBOX(0, 0, 9, 9), sources);
    EXPECT_EQ(sources, (std::vector<int32_t>{2 * 6 + 4, 4 * 6 + 2, 4 * 6 + 4}));
    diffuse._collectSources(4, 4, BBOX(0, 0, 9, 9), sources);
    EXPECT_EQ(sources.size(), 8u);
    diffuse.endEffect();
}

TEST_F(DiffuseMoves, SameEveryRun)
{
    DIFFUSE_EFFECT diffuse(DIFFUSE_EFFECT::newArgs());
    diffuse.setBlockSize(3);
    diffuse.setWindowSize(9);
    expectSameEveryRun(diffuse, W, H, randomStylisePicture(styliseSeed(), W, H, true), BBOX(1, 2, 21, 27));
}

// ---- Pointillise

// Discs: size 1 a pixel, 2 a square of 4, 3 a plus of 5; a 64 x 64 cell
// holds 1024 dots of size 2 at density 100.
TEST(PointilliseDiscs, ShapesAndDots)
{
    const struct {
        int32_t n, area;
        std::vector<unsigned char> disc;
    } cases[] = {{1, 1, {1}}, {2, 4, {1, 1, 1, 1}}, {3, 5, {0, 1, 0, 1, 1, 1, 0, 1, 0}}};
    for (const auto &c : cases) {
        int32_t area = 0;
        EXPECT_EQ(POINTILLIZE_EFFECT::buildDisc(c.n, &area), c.disc);
        EXPECT_EQ(area, c.area);
    }
    int32_t area = 0;
    POINTILLIZE_EFFECT::buildDisc(64, &area);
    EXPECT_GT(area, 3000);
    EXPECT_EQ(POINTILLIZE_EFFECT::dotsPerCell(100, 4), 1024u);
    EXPECT_EQ(POINTILLIZE_EFFECT::dotsPerCell(-5, 4), 0u);
    EXPECT_EQ(POINTILLIZE_EFFECT::dotsPerCell(5000, 1), 40960u);
}

// Two dots closer than their size, each cut against the other, share no
// pixel and leave none of their common box out, in a row or a column.
TEST(PointilliseDiscs, CutDotsShareNoPixel)
{
    for (int32_t n : {3, 4, 5, 8}) {
        int32_t area = 0;
        const std::vector<unsigned char> disc = POINTILLIZE_EFFECT::buildDisc(n, &area);
        for (int32_t d = 1; d < n; ++d)
            for (bool row : {true, false}) {
                const int32_t qy = row ? 0 : d, qx = row ? d : 0;
                std::vector<unsigned char> p = disc, q = disc;
                POINTILLIZE_EFFECT::_cutDisc(n, p, 0, 0, qy, qx);
                POINTILLIZE_EFFECT::_cutDisc(n, q, qy, qx, 0, 0);
                for (int32_t y = 0; y < n; ++y)
                    for (int32_t x = 0; x < n; ++x) {
                        // The same picture place in q's box.
                        const int32_t u = x - qx, v = y - qy;
                        if (u < 0 || v < 0 || u >= n || v >= n)
                            continue;
                        const bool in_p = p[size_t(y * n + x)] != 0, in_q = q[size_t(v * n + u)] != 0;
                        EXPECT_FALSE(in_p && in_q) << "n " << n << " d " << d << " row " << row;
                        const bool both = disc[size_t(y * n + x)] != 0 && disc[size_t(v * n + u)] != 0;
                        EXPECT_TRUE(!both || in_p || in_q) << "n " << n << " d " << d << " row " << row;
                    }
            }
    }
}

// Variance 0 paints every dot in the exact mean of a flat picture, the rest
// stays the background under the picture's alpha; a clear picture stays
// clear; a negative variance counts as 0; the overlap box changes nothing;
// every run gives the same bytes.
TEST_F(StyliseEffects, PointilliseDots)
{
    constexpr int32_t W = 70, H = 66;
    const BBOX box(1, 2, 68, 64);
    const PICTURE_FN flat = [](int32_t, int32_t) { return BYTES{255, 40, 80, 120}; };
    POINTILLIZE_EFFECT dots(POINTILLIZE_EFFECT::newArgs());
    dots.setColorVariance(0.0f);
    const std::vector<uint8_t> out = runStylise(dots, W, H, flat, box);
    int32_t painted = 0;
    for (int32_t y = box.top; y <= box.bottom; ++y)
        for (int32_t x = box.left; x <= box.right; ++x) {
            const BYTES p = pixelOf(out, W, x, y);
            EXPECT_TRUE(p == flat(x, y) || p == (BYTES{255, 255, 0, 0})) << x << "," << y;
            painted += p == flat(x, y);
        }
    EXPECT_GT(painted, (box.right - box.left) * (box.bottom - box.top) / 2);
    EXPECT_EQ(pixelOf(out, W, 0, 0), flat(0, 0));
    EXPECT_EQ(pixelOf(out, W, 69, 65), flat(0, 0));
    dots.setColorVariance(-4.0f);
    EXPECT_EQ(runStylise(dots, W, H, flat, box), out);

    POINTILLIZE_EFFECT clear(POINTILLIZE_EFFECT::newArgs());
    const std::vector<uint8_t> none = runStylise(clear, 20, 20, [](int32_t, int32_t) { return BYTES{0, 0, 0, 0}; },
                                                 BBOX(0, 0, 19, 19));
    EXPECT_EQ(none, std::vector<uint8_t>(20 * 20 * 4, 0));

    const PICTURE_FN noisy = randomStylisePicture(styliseSeed(), W, H, true);
    POINTILLIZE_EFFECT varied(POINTILLIZE_EFFECT::newArgs());
    varied.setPointSize(5);
    const std::vector<uint8_t> plain = runStylise(varied, W, H, noisy, box);
    varied.setPointOverlap(TRUE);
    EXPECT_EQ(runStylise(varied, W, H, noisy, box), plain);
    expectSameEveryRun(varied, W, H, noisy, box);
}

// Dots of one pixel at the highest density reach every place of a cell but
// its last, which never holds a centre.
TEST_F(StyliseEffects, PointilliseLastCellPixelNeverACentre)
{
    const PICTURE_FN flat = [](int32_t, int32_t) { return BYTES{255, 40, 80, 120}; };
    POINTILLIZE_EFFECT dots(POINTILLIZE_EFFECT::newArgs());
    dots.setPointSize(1);
    dots.setDensity(1000);
    dots.setColorVariance(0.0f);
    const std::vector<uint8_t> out = runStylise(dots, 66, 65, flat, BBOX(1, 2, 65, 64));
    int32_t painted = 0;
    for (int32_t y = 1; y < 65; ++y)
        for (int32_t x = 2; x < 66; ++x)
            painted += pixelOf(out, 66, x, y) == flat(x, y);
    EXPECT_EQ(pixelOf(out, 66, 65, 64), (BYTES{255, 255, 0, 0}));
    EXPECT_GE(painted, 64 * 64 - 4);
}
