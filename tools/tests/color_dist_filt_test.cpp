// The colour criterion of the magic wand: seed boxes per model, the pixel
// test against a plain scan of every box, and the wand's grow against a
// breadth-first fill that judges pixels by the seed colours directly.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "foundation/error_slots.h"
#include "kernels/hsb.h"
#include "masks/tests/pix_map_fixtures.h"
#include "tools/color_dist_filt.h"
#include "tools/grow_op.h"

namespace {

struct SEED_BOX_CASE {
    const char *name;
    int32_t model;
    float t1, t2, t3;
    int32_t r, g, b;
    std::vector<SEED_BOX> want;
};

class CdfStoreTest : public MaskTest {
protected:
    // A one-pixel RGBA store of the colour.
    PIX_STORE *pixelStore(int32_t r, int32_t g, int32_t b)
    {
        MEMORY_TEST_STORE *store = memoryStore(1, 1, OTYPE_RGBA, 16, 16);
        paint(store, [&](int32_t, int32_t) { return std::vector<uint8_t>{255, uint8_t(r), uint8_t(g), uint8_t(b)}; });
        return store;
    }
};

class CdfSeedBoxes : public CdfStoreTest, public ::testing::WithParamInterface<SEED_BOX_CASE> {};

TEST_P(CdfSeedBoxes, AreTheSeedWidenedByTheTolerances)
{
    const SEED_BOX_CASE &c = GetParam();
    PIX_STORE *store = pixelStore(c.r, c.g, c.b);
    COLOR_DIST_FILT filter(OTYPE_RGBA);
    filter.setCriteria(c.model, c.t1, c.t2, c.t3);
    filter.addSeed(store, LONG_POINT(0, 0));
    ASSERT_NO_MAP_ERROR();
    EXPECT_EQ(filter.viewSeedBoxes(), c.want);
}

// Hue 10 is (255, 43, 0) and hue 350 is (255, 0, 43), both at full
// saturation and brightness.
INSTANTIATE_TEST_SUITE_P(
    Models, CdfSeedBoxes,
    ::testing::Values(SEED_BOX_CASE{"rgb", 901, 0.25f, 0.25f, 0.25f, 100, 10, 250, {{36, 163, 0, 73, 186, 255}}},
                      SEED_BOX_CASE{"cmy", 902, 0.25f, 0.25f, 0.25f, 100, 10, 250, {{91, 218, 181, 255, 0, 68}}},
                      SEED_BOX_CASE{"rgb_zero_tolerance", 901, 0, 0, 0, 7, 0, 255, {{7, 7, 0, 0, 255, 255}}},
                      SEED_BOX_CASE{"hsb_plain", 903, 0.25f, 0.1f, 0.2f, 0, 255, 0,
                                    {{75, 165, 90, 110, 80, 120}}},
                      SEED_BOX_CASE{"hsb_wraps_below", 903, 0.25f, 0.1f, 0.1f, 255, 43, 0,
                                    {{0, 55, 90, 110, 90, 110}, {325, 359, 90, 110, 90, 110}}},
                      SEED_BOX_CASE{"hsb_wraps_above", 903, 0.25f, 0.1f, 0.1f, 255, 0, 43,
                                    {{0, 35, 90, 110, 90, 110}, {305, 359, 90, 110, 90, 110}}}),
    [](const ::testing::TestParamInfo<SEED_BOX_CASE> &info) { return std::string(info.param.name); });

class CdfSeeds : public CdfStoreTest {};

// The option pane hands a tolerance of v channel steps as v / 255, which a
// float holds only nearly; the bounds are still v steps from the seed.
TEST_F(CdfSeeds, ToleranceOfWholeStepsGivesBoundsThatManyStepsAway)
{
    PIX_STORE *store = pixelStore(128, 128, 128);
    COLOR_DIST_FILT filter(OTYPE_RGBA);
    for (int32_t v = 0; v <= 255; ++v) {
        const float t = float(v) / 255.0f;
        filter.setCriteria(901, t, t, t);
        filter.addSeed(store, LONG_POINT(0, 0));
        ASSERT_EQ(filter.viewSeedCount(), 1);
        const SEED_BOX b = filter.viewSeedBoxes()[0];
        EXPECT_EQ(b.low1, std::max(0, 128 - v)) << v;
        EXPECT_EQ(b.high1, std::min(255, 128 + v)) << v;
    }
    for (int32_t v = 0; v <= 100; ++v) {
        const float t = float(v) / 100.0f;
        filter.setCriteria(903, 0, t, t);
        filter.addSeed(store, LONG_POINT(0, 0));
        ASSERT_GE(filter.viewSeedCount(), 1);
        int32_t h = 0, s = 0, br = 0;
        rgbToHsbPercent(128, 128, 128, &h, &s, &br);
        EXPECT_EQ(filter.viewSeedBoxes()[0].high3, br + v) << v;
    }
}

TEST_F(CdfSeeds, DuplicatesMergeButEachWrappedHueKeepsItsRange)
{
    // Two pixels of one colour: one box.  Hues 10 and 16 both wrap below
    // zero; their low pieces start at 0 alike but end at 55 and 61.
    MEMORY_TEST_STORE *store = memoryStore(3, 1, OTYPE_RGBA, 16, 16);
    paint(store, [](int32_t x, int32_t) {
        return x < 2 ? std::vector<uint8_t>{255, 255, 43, 0} : std::vector<uint8_t>{255, 255, 68, 0};
    });
    COLOR_DIST_FILT filter(OTYPE_RGBA);
    filter.setCriteria(903, 0.25f, 0.1f, 0.1f);
    SET_INTERP two({{0, 0}, {1, 0}});
    auto shape = shapeOver({{0, 0}, {1, 0}});
    filter.addSeeds(store, &two, shape.get());
    ASSERT_NO_MAP_ERROR();
    EXPECT_EQ(filter.viewSeedCount(), 2);

    SET_INTERP all({{0, 0}, {1, 0}, {2, 0}});
    auto all_shape = shapeOver({{0, 0}, {1, 0}, {2, 0}});
    filter.addSeeds(store, &all, all_shape.get());
    ASSERT_NO_MAP_ERROR();
    ASSERT_EQ(filter.viewSeedCount(), 4);
    // Hue 60 (pure yellow) is within 45 degrees of 16 only.
    int32_t h = 0, s = 0, v = 0;
    rgbToHsbPercent(255, 247, 0, &h, &s, &v);
    ASSERT_GT(h, 55);
    ASSERT_LE(h, 61);
    const int32_t colour[3] = {255, 247, 0};
    EXPECT_TRUE(filter.passes(colour));
}

TEST_F(CdfSeeds, UnknownModelsAndSeedsOutsideTheStore)
{
    PIX_STORE *store = pixelStore(10, 20, 30);
    COLOR_DIST_FILT filter(OTYPE_RGBA);
    filter.setCriteria(903, 0.1f, 0.1f, 0.1f);
    for (int32_t bad : {900, 904, 0}) {
        filter.setCriteria(bad, 0.5f, 0.5f, 0.5f);
        EXPECT_EQ(errorCode[errorLevel], ERR_COLOR_DIST_MODEL) << bad;
        EXPECT_STREQ(errorMessage[errorLevel], "Unknown color model");
        resetErrorState();
        int32_t model = 0;
        float t1 = 0, t2 = 0, t3 = 0;
        filter.viewCriteria(&model, &t1, &t2, &t3);
        EXPECT_EQ(model, 903);
        EXPECT_FLOAT_EQ(t1, 0.1f);
    }

    // A point outside the store reads nothing: no seed, nothing passes.
    filter.setCriteria(901, 1, 1, 1);
    for (const LONG_POINT &p : {LONG_POINT(1, 0), LONG_POINT(0, -1), LONG_POINT(-5, 3)}) {
        filter.addSeed(store, p);
        ASSERT_NO_MAP_ERROR();
        EXPECT_EQ(filter.viewSeedCount(), 0);
        const int32_t colour[3] = {10, 20, 30};
        EXPECT_FALSE(filter.passes(colour));
    }

    // A gesture wholly outside the store selects no seed.
    SET_INTERP outside({{5, 5}, {6, 5}});
    auto shape = shapeOver({{5, 5}, {6, 5}});
    filter.addSeeds(store, &outside, shape.get());
    EXPECT_EQ(errorCode[errorLevel], ERR_COLOR_DIST_NO_SEED);
    EXPECT_STREQ(errorMessage[errorLevel], "No seed were selected");
    resetErrorState();
}

class CdfTest : public CdfStoreTest {
protected:
    // Seeds from the pixels of a row store painted with the colours.
    void seedWith(COLOR_DIST_FILT &filter, const std::vector<std::array<int32_t, 3>> &colours)
    {
        const int32_t n = int32_t(colours.size());
        MEMORY_TEST_STORE *store = memoryStore(uint32_t(n), 1, OTYPE_RGBA, 64, 4);
        paint(store, [&](int32_t x, int32_t) {
            const auto &c = colours[size_t(std::min(x, n - 1))];
            return std::vector<uint8_t>{255, uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2])};
        });
        PIXELS at;
        for (int32_t x = 0; x < n; ++x) at.insert({x, 0});
        SET_INTERP interp(at);
        auto shape = shapeOver(at);
        filter.addSeeds(store, &interp, shape.get());
    }
    static bool scanAll(const COLOR_DIST_FILT &filter, const int32_t *colour)
    {
        int32_t c[3];
        filter.toModel(colour, c);
        for (const SEED_BOX &b : filter.viewSeedBoxes())
            if (c[0] >= b.low1 && c[0] <= b.high1 && c[1] >= b.low2 && c[1] <= b.high2 && c[2] >= b.low3 &&
                c[2] <= b.high3)
                return true;
        return false;
    }
};

// Five seeds whose red ranges all overlap: the pixel lies in the first
// box only, while the boxes next to the middle one refuse its green.  A
// halving search that stops at the middle box and gives up at the first
// refusing neighbour misses it.
TEST_F(CdfTest, PixelInAFarOverlappingBoxPasses)
{
    COLOR_DIST_FILT filter(OTYPE_RGBA);
    filter.setCriteria(901, 0.25f, 0.25f, 0.25f);
    seedWith(filter, {{30, 200, 0}, {40, 0, 0}, {50, 0, 0}, {60, 0, 0}, {70, 0, 0}});
    ASSERT_NO_MAP_ERROR();
    ASSERT_EQ(filter.viewSeedCount(), 5);
    const int32_t pixel[3] = {50, 200, 0};
    EXPECT_TRUE(filter.passes(pixel));
    // Bounds are inclusive on both sides, and one step beyond refuses.
    const int32_t at_high[3] = {93, 255, 63}, beyond[3] = {94, 200, 0}, at_low[3] = {0, 136, 0},
                  below_green[3] = {30, 135, 64};
    EXPECT_TRUE(filter.passes(at_high));
    EXPECT_FALSE(filter.passes(beyond));
    EXPECT_TRUE(filter.passes(at_low));
    EXPECT_FALSE(filter.passes(below_green));
}

struct CDF_SCAN_CASE {
    int32_t model;
    float tolerance;
    int32_t seeds;
};

class CdfScan : public CdfTest, public ::testing::WithParamInterface<CDF_SCAN_CASE> {};

// Random seeds and pixels in every model, with few boxes (looked up per
// channel) and with many (scanned): the test equals a scan of every box.
TEST_P(CdfScan, AnswersAsAScanOfEveryBox)
{
    const CDF_SCAN_CASE c = GetParam();
    const uint32_t seed = uint32_t(c.model * 131 + c.seeds);
    std::mt19937 rng(seed);
    COLOR_DIST_FILT filter(OTYPE_RGBA);
    filter.setCriteria(c.model, c.tolerance, c.tolerance * 0.7f, c.tolerance * 1.3f);
    std::vector<std::array<int32_t, 3>> colours;
    for (int32_t k = 0; k < c.seeds; ++k)
        colours.push_back({int32_t(rng() % 256), int32_t(rng() % 256), int32_t(rng() % 256)});
    seedWith(filter, colours);
    ASSERT_NO_MAP_ERROR();
    int32_t passed = 0;
    for (int32_t k = 0; k < 20000; ++k) {
        const int32_t colour[3] = {int32_t(rng() % 256), int32_t(rng() % 256), int32_t(rng() % 256)};
        const bool want = scanAll(filter, colour);
        ASSERT_EQ(bool(filter.passes(colour)), want)
            << "seed " << seed << " colour " << colour[0] << "," << colour[1] << "," << colour[2];
        passed += want ? 1 : 0;
    }
    EXPECT_GT(passed, 0) << "the case tests only refusals";
}

INSTANTIATE_TEST_SUITE_P(ModelsAndCounts, CdfScan,
                         ::testing::Values(CDF_SCAN_CASE{901, 0.1f, 1}, CDF_SCAN_CASE{901, 0.05f, 64},
                                           CDF_SCAN_CASE{902, 0.05f, 300}, CDF_SCAN_CASE{901, 0.02f, 3000},
                                           CDF_SCAN_CASE{903, 0.1f, 40}, CDF_SCAN_CASE{903, 0.02f, 3000}),
                         [](const ::testing::TestParamInfo<CDF_SCAN_CASE> &info) {
                             return "model" + std::to_string(info.param.model) + "_seeds" +
                                    std::to_string(info.param.seeds);
                         });

// ---- The wand.

struct WAND_CASE {
    int32_t model;
    float tolerance;
    int32_t seedSide;   // the gesture: a square of seed pixels
    Otype type;
    // Patches from this side up; noisy or flat.  Flat patches wider than a
    // mask word make whole words of one colour.
    int32_t minCell = 6;
    bool noise = true;
};

class WandGrow : public MaskTest, public ::testing::WithParamInterface<WAND_CASE> {
protected:
    // Flat patches of random colours with noise in some, so that the grow
    // both spreads and stops.
    static std::vector<std::array<uint8_t, 3>> image(std::mt19937 &rng, int32_t w, int32_t h, int32_t min_cell,
                                                     bool noise)
    {
        std::vector<std::array<uint8_t, 3>> v(size_t(w * h));
        const int32_t cell = min_cell + int32_t(rng() % 10);
        std::vector<std::array<uint8_t, 3>> patch(size_t((w / cell + 1) * (h / cell + 1)));
        for (auto &p : patch) p = {uint8_t(rng() % 4 * 60), uint8_t(rng() % 3 * 90), uint8_t(rng() % 256)};
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                auto p = patch[size_t((y / cell) * (w / cell + 1) + x / cell)];
                if (noise && rng() % 5 == 0)
                    for (auto &ch : p) ch = uint8_t(std::clamp(int32_t(ch) + int32_t(rng() % 61) - 30, 0, 255));
                v[size_t(y * w + x)] = p;
            }
        return v;
    }
    // The channel values of the model, computed here from the definition.
    static std::array<int32_t, 3> channels(int32_t model, const std::array<uint8_t, 3> &p)
    {
        if (model == 901) return {p[0], p[1], p[2]};
        if (model == 902) return {255 - p[0], 255 - p[1], 255 - p[2]};
        int32_t h = 0, s = 0, v = 0;
        rgbToHsbPercent(p[0], p[1], p[2], &h, &s, &v);
        return {h, s, v};
    }
    // Within the tolerance of some seed colour, channel by channel: from
    // the seed minus the tolerance to the seed plus it, each end truncated
    // toward zero; hue compared around the circle.
    static bool near(int32_t model, float t, const std::vector<std::array<int32_t, 3>> &seeds,
                     const std::array<int32_t, 3> &c)
    {
        for (const auto &s : seeds) {
            bool in = true;
            for (int32_t k = 0; k < 3 && in; ++k) {
                const double range = model == 903 ? (k == 0 ? 180.0 : 100.0) : 255.0;
                const double span = range * double(t);
                const double lo = std::trunc(s[size_t(k)] - span), hi = std::trunc(s[size_t(k)] + span);
                const int32_t v = c[size_t(k)];
                in = v >= lo && v <= hi;
                if (model == 903 && k == 0) in = in || (v - 360 >= lo && v - 360 <= hi) || (v + 360 >= lo && v + 360 <= hi);
            }
            if (in) return true;
        }
        return false;
    }
};

// The wand's grow equals a breadth-first 4-connected fill from the gesture
// that tests every pixel against every seed colour.  The tolerances are
// exact in binary, so that the spans need no rounding.
TEST_P(WandGrow, EqualsAFillThatTestsEverySeedColour)
{
    const WAND_CASE c = GetParam();
    const uint32_t seed = uint32_t(c.model * 7 + c.seedSide * 1000 + c.type);
    std::mt19937 rng(seed);
    for (int trial = 0; trial < 3; ++trial) {
        const int32_t w = 150 + int32_t(rng() % 80), h = 100 + int32_t(rng() % 60);
        auto v = image(rng, w, h, c.minCell, c.noise);
        if (c.type == OTYPE_GRAYA)
            for (auto &p : v) p = {p[0], p[0], p[0]};
        MEMORY_TEST_STORE *store = memoryStore(uint32_t(w), uint32_t(h), c.type, 64, 32);
        // Tiles run past the store's last column and row.
        paint(store, [&](int32_t x, int32_t y) {
            const auto &p = v[size_t(std::min(y, h - 1) * w + std::min(x, w - 1))];
            if (c.type == OTYPE_GRAYA) return std::vector<uint8_t>{255, p[0]};
            return std::vector<uint8_t>{255, p[0], p[1], p[2]};
        });
        PIXELS gesture;
        const int32_t gx = int32_t(rng() % uint32_t(w - c.seedSide)), gy = int32_t(rng() % uint32_t(h - c.seedSide));
        for (int32_t y = gy; y < gy + c.seedSide; ++y)
            for (int32_t x = gx; x < gx + c.seedSide; ++x) gesture.insert({x, y});
        std::vector<std::array<int32_t, 3>> seeds;
        for (const auto &[x, y] : gesture) seeds.push_back(channels(c.model, v[size_t(y * w + x)]));
        // Reference fill.
        PIXELS want = gesture;
        std::deque<std::pair<int32_t, int32_t>> queue(gesture.begin(), gesture.end());
        while (!queue.empty()) {
            const auto [x, y] = queue.front();
            queue.pop_front();
            const int32_t next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto &n : next) {
                if (n[0] < 0 || n[1] < 0 || n[0] >= w || n[1] >= h || want.count({n[0], n[1]})) continue;
                if (!near(c.model, c.tolerance, seeds, channels(c.model, v[size_t(n[1] * w + n[0])]))) continue;
                want.insert({n[0], n[1]});
                queue.push_back({n[0], n[1]});
            }
        }
        GROW_OP wand;
        wand.setCriteria(c.model, c.tolerance, c.tolerance, c.tolerance);
        wand.setSmoothing(0);
        auto mask = mapOf(gesture);
        SET_INTERP interp(gesture);
        wand.growMask(store, &interp, mask.get());
        ASSERT_NO_MAP_ERROR();
        EXPECT_EQ(wand.viewFilter()->viewPixelType(), c.type);
        EXPECT_EQ(wand.viewFilter()->viewSeedCount(), 0) << "seeds cleared after the grow";
        const PIXELS got = pixelsOf(*mask);
        ASSERT_EQ(got.size(), want.size()) << "seed " << seed << " trial " << trial;
        ASSERT_EQ(got, want) << "seed " << seed << " trial " << trial;
    }
}

INSTANTIATE_TEST_SUITE_P(Models, WandGrow,
                         ::testing::Values(WAND_CASE{901, 0.1875f, 1, OTYPE_RGBA}, WAND_CASE{901, 0.125f, 8, OTYPE_RGBA},
                                           WAND_CASE{902, 0.15625f, 3, OTYPE_RGBA}, WAND_CASE{903, 0.125f, 4, OTYPE_RGBA},
                                           WAND_CASE{903, 0.0625f, 12, OTYPE_RGBA},
                                           WAND_CASE{901, 0.046875f, 60, OTYPE_RGBA},
                                           WAND_CASE{901, 0.09375f, 2, OTYPE_GRAYA},
                                           WAND_CASE{901, 0.125f, 3, OTYPE_RGBA, 40, false},
                                           WAND_CASE{902, 0.0625f, 1, OTYPE_RGBA, 33, false}),
                         [](const ::testing::TestParamInfo<WAND_CASE> &info) {
                             return "model" + std::to_string(info.param.model) + "_side" +
                                    std::to_string(info.param.seedSide) + "_type" + std::to_string(info.param.type) +
                                    (info.param.noise ? "" : "_flat" + std::to_string(info.param.minCell));
                         });

class WandSmoothing : public MaskTest {};

// A 3 x 3 speck of another colour inside a flat area: the grow leaves it
// out, smoothing 5 closes it, and the criteria survive the filter being
// made again for another pixel type.
TEST_F(WandSmoothing, FiveFillsAThreePixelHole)
{
    MEMORY_TEST_STORE *store = memoryStore(60, 50, OTYPE_RGBA, 32, 32);
    paint(store, [](int32_t x, int32_t y) {
        const bool hole = x >= 30 && x < 33 && y >= 20 && y < 23;
        const bool wall = x >= 50;
        return std::vector<uint8_t>{255, uint8_t(hole || wall ? 250 : 20), 40, 60};
    });
    for (int16_t smoothing : {int16_t(0), int16_t(5)}) {
        GROW_OP wand;
        wand.setCriteria(903, 0.05f, 0.05f, 0.05f);
        wand.setSmoothing(smoothing);
        auto mask = mapOf({{5, 5}});
        SET_INTERP interp(PIXELS{{5, 5}});
        wand.growMask(store, &interp, mask.get());
        ASSERT_NO_MAP_ERROR();
        int32_t model = 0;
        float t1 = 0, t2 = 0, t3 = 0;
        wand.viewCriteria(&model, &t1, &t2, &t3);
        EXPECT_EQ(model, 903);
        EXPECT_FLOAT_EQ(t3, 0.05f);
        const PIXELS got = pixelsOf(*mask);
        EXPECT_EQ(got.count({31, 21}), smoothing == 0 ? 0u : 1u) << smoothing;
        EXPECT_EQ(got.count({30, 20}), smoothing == 0 ? 0u : 1u) << smoothing;
        EXPECT_EQ(got.count({50, 10}), 0u) << "the wall stays out";
        EXPECT_EQ(got.count({49, 10}), 1u);
        EXPECT_EQ(got.count({0, 0}), 1u) << "corners of the store stay in";
    }
}

} // namespace
