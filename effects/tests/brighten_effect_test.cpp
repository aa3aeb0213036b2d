// The brightness effect: its channel formula worked by hand, its zones and
// smoothing, CMYK's turned direction, the stored record kept out of a run,
// and the same bytes on both roads and at every thread count.
#include "effects/brighten_effect.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "effects/tests/op_fixtures.h"
#include "effects/tests/point_fixtures.h"
#include "foundation/byte_fields.h"
#include "foundation/tests/numbered_pers_file.h"
#include "foundation/ty_path.h"
#include "platform/file_system.h"
#include "foundation/worker_pool.h"
#include "kernels/vector_paths.h"

// Inside the namespace whose names the cases use: they come first,
// whatever other test files compiled with this one open.
namespace brighten_offsets {
namespace {

class BrightenEffect : public PointEffectTest {
protected:
    // Maps one row of packed pixels of the type through _updatePixels.
    static std::vector<uint8_t> mapRow(BRIGHTEN_EFFECT &effect, PIX_STORE *store, Otype type,
                                       const std::vector<uint8_t> &row)
    {
        effect.initEffect(store, type);
        const int32_t bpp = pixBytesPerPixel[type];
        const int32_t n = int32_t(row.size()) / bpp;
        std::vector<uint8_t> out(row.size(), 0xEE);
        effect._updatePixels(row.data(), out.data(), uint32_t(row.size()), BBOX(0, 0, n - 1, 0));
        effect.endEffect();
        return out;
    }
};

} // namespace

// t = trunc(c x -255 / a), v = trunc((h - t) x a x K), held to 0..a.
TEST(BrightenChannel, WorkedByHand)
{
    static_assert(std::bit_cast<uint32_t>(0.003921569f) == 0x3B808081u);
    const struct {
        int32_t c, a, h, expected;
        const char *why;
    } cases[] = {
        {100, 255, 20, 120, "opaque, +20"},
        {50, 128, 20, 59, "t = -99; 119 x 128 x K = 59.7"},
        {150, 255, -100, 50, "darken 100 %"},
        {80, 255, -100, 0, "darkened below 0"},
        {200, 255, 100, 255, "brightened past the alpha"},
        {0, 255, 0, 0, "black stays"},
        {255, 255, 0, 255, "white stays (K is just above 1/255)"},
        {40, 0, 50, 0, "alpha 0 has no colour"},
        {64, 64, 10, 64, "colour at its alpha stays at it"},
        {1, 2, -1, 0, "t = -127; 126 x 2 x K = 0.99"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(brightenChannel(c.c, c.a, c.h), c.expected) << c.why;
}

TEST_F(BrightenEffect, NewRecordAndAccessors)
{
    BRIGHTEN_EFFECT effect(BRIGHTEN_EFFECT::newArgs());
    ASSERT_FALSE(errorPending());
    const unsigned char *b = effect.viewBody();
    EXPECT_EQ(effect.viewBodyBytes(), 28);
    EXPECT_EQ(getFloat(b, 4), 1.0f);
    EXPECT_EQ(getInt32(b, 8), 0);
    const int16_t expected[] = {1, 80, 180, 120, 120, 120, 120};
    for (int32_t i = 0; i < 7; ++i)
        EXPECT_EQ(getInt16(b, size_t(12 + 2 * i)), expected[i]) << "field at " << 12 + 2 * i;
    EXPECT_EQ(b[26], 1);
    EXPECT_EQ(b[27], 0);
    effect.setDefaultLevels(DARKEN_OP_KIND);
    BRIGHTEN_ZONES zones;
    effect.viewZones(&zones);
    EXPECT_EQ(zones.shadowLevel, 80);
    EXPECT_EQ(zones.midtoneLevel, 80);
    EXPECT_EQ(zones.highlightLevel, 80);
    effect.setLevel(150);
    EXPECT_EQ(effect.viewLevel(), 150);
    EXPECT_FALSE(effect.viewAutoZones());
    EXPECT_TRUE(effect.canPerformOnBlock());
    EXPECT_FALSE(effect.isTransformEffect());
}

// Brighten 20 % and darken 100 % of whole stores on the block road.
TEST_F(BrightenEffect, FixedLevelOnTheBlockRoad)
{
    const struct {
        int16_t level;
        BYTES in, out;
    } cases[] = {
        {120, {255, 100, 100, 100}, {255, 120, 120, 120}},
        {120, {128, 50, 50, 50}, {128, 59, 59, 59}},
        {0, {255, 150, 80, 255}, {255, 50, 0, 155}},
        {200, {255, 200, 0, 10}, {255, 255, 100, 110}},
        {120, {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const auto &c : cases) {
        MEMORY_TEST_STORE *store = paintedStore(12, 9, OTYPE_RGBA, 8, 8, [&](int32_t, int32_t) { return c.in; });
        BRIGHTEN_EFFECT effect(BRIGHTEN_EFFECT::newArgs());
        effect.setLevel(c.level);
        store->effect(BBOX(0, 0, 11, 8), &effect, 255);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        for (int32_t y = 0; y < 9; ++y)
            for (int32_t x = 0; x < 12; ++x)
                ASSERT_EQ(pixelAt(store, x, y), c.out) << "level " << c.level << " at " << x << "," << y;
    }
}

// On a CMYK store brightening takes ink away: each of the four inks of an
// opaque pixel drops by 20, not below 0.
TEST_F(BrightenEffect, CmykInksRunTheOtherWay)
{
    MEMORY_TEST_STORE *store =
        paintedStore(6, 6, OTYPE_CMYKA, 4, 4, [](int32_t, int32_t) { return BYTES{255, 30, 10, 0, 255}; });
    BRIGHTEN_EFFECT effect(BRIGHTEN_EFFECT::newArgs());
    effect.setLevel(120);
    store->effect(BBOX(0, 0, 5, 5), &effect, 255);
    EXPECT_EQ(pixelAt(store, 3, 4), (BYTES{255, 10, 0, 0, 235}));
    // In zone mode the turned level is used, but the record keeps its own.
    BRIGHTEN_EFFECT zoned(BRIGHTEN_EFFECT::newArgs());
    const std::vector<uint8_t> out = mapRow(zoned, store, OTYPE_CMYKA, {255, 30, 10, 0, 255});
    EXPECT_EQ(out, (std::vector<uint8_t>{255, 10, 0, 0, 235}));
    EXPECT_EQ(zoned.viewLevel(), 120);
}

// Zone edges with thresholds 80 and 180, one pixel a run (no smoothing):
// the brightest channel at 80 is still shadow, at 180 already highlight.
TEST_F(BrightenEffect, ZoneEdges)
{
    MEMORY_TEST_STORE *store = memoryStore(4, 4, OTYPE_RGBA, 4, 4);
    const struct {
        uint8_t brightest;
        int32_t offset;
    } cases[] = {{0, 30}, {80, 30}, {81, 0}, {179, 0}, {180, -30}, {255, -30}};
    for (const auto &c : cases) {
        BRIGHTEN_EFFECT effect(BRIGHTEN_EFFECT::newArgs());
        effect.setShadowLevel(130);
        effect.setMidtoneLevel(100);
        effect.setHighlightLevel(70);
        const BYTES in{255, c.brightest, 40, 40};
        const BYTES expected{255, uint8_t(std::clamp(c.brightest + c.offset, 0, 255)), uint8_t(40 + c.offset),
                             uint8_t(40 + c.offset)};
        EXPECT_EQ(mapRow(effect, store, OTYPE_RGBA, in), expected) << int(c.brightest);
    }
}

// Along a run the level of the previous pixel smooths the next: zone
// levels 120 then 80 give 120 then 100; the run leaves the record alone.
TEST_F(BrightenEffect, SmoothingAlongARunKeepsTheRecord)
{
    MEMORY_TEST_STORE *store = memoryStore(4, 4, OTYPE_RGBA, 4, 4);
    BRIGHTEN_EFFECT effect(BRIGHTEN_EFFECT::newArgs());
    effect.setShadowLevel(120);
    effect.setMidtoneLevel(100);
    effect.setHighlightLevel(80);
    std::vector<uint8_t> before(effect.viewBody() + 4, effect.viewBody() + 28);
    const std::vector<uint8_t> out =
        mapRow(effect, store, OTYPE_RGBA, {255, 50, 50, 50, 255, 200, 200, 200, 255, 200, 200, 200});
    // 120 -> +20; (120 + 80) / 2 = 100 -> +0; then 80 twice in a row -> (100 + 80) / 2 = 90 -> -10.
    EXPECT_EQ(out, (std::vector<uint8_t>{255, 70, 70, 70, 255, 200, 200, 200, 255, 190, 190, 190}));
    EXPECT_EQ(std::vector<uint8_t>(effect.viewBody() + 4, effect.viewBody() + 28), before);
}

// Both roads give the same bytes on opaque pixels, with and without zones,
// and a run far longer than the work buffer (1000 pixels) is mapped whole.
TEST_F(BrightenEffect, SameBytesOnBothRoads)
{
    auto value = [](int32_t x, int32_t y) { return BYTES{255, uint8_t(x * 3 + y), uint8_t(x * 7), uint8_t(y * 5)}; };
    const struct {
        uint32_t w, h, tw, th;
        bool zones;
    } cases[] = {{40, 30, 16, 16, false}, {40, 30, 16, 16, true}, {1000, 3, 1000, 2, false}, {1000, 3, 1000, 2, true}};
    for (const auto &c : cases) {
        MEMORY_TEST_STORE *block = paintedStore(c.w, c.h, OTYPE_RGBA, c.tw, c.th, value);
        MEMORY_TEST_STORE *vector = paintedStore(c.w, c.h, OTYPE_RGBA, c.tw, c.th, value);
        const BBOX box(1, 2, int32_t(c.w) - 2, int32_t(c.h) - 1);
        BRIGHTEN_EFFECT onBlock(BRIGHTEN_EFFECT::newArgs());
        VECTOR_ROAD<BRIGHTEN_EFFECT> onRuns;
        for (BRIGHTEN_EFFECT *e : {&onBlock, static_cast<BRIGHTEN_EFFECT *>(&onRuns)}) {
            e->setLevel(135);
            e->setAutoZones(c.zones ? TRUE : FALSE);
        }
        block->effect(box, &onBlock, 255);
        vector->effect(box, &onRuns, 255);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(storeBytes(block, int32_t(c.w), int32_t(c.h)), storeBytes(vector, int32_t(c.w), int32_t(c.h)))
            << c.w << " wide, zones " << c.zones;
        // The far right pixel of the first row inside the box changed.
        const int32_t x = int32_t(c.w) - 2;
        EXPECT_NE(pixelAt(vector, x, 1), value(x, 1));
        EXPECT_EQ(pixelAt(vector, x + 1, 1), value(x + 1, 1));
    }
}

// The block road maps tiles on the worker pool: 1, 2, 4 and 8 threads give
// the same bytes, zones or not.
TEST_F(BrightenEffect, SameBytesAtEveryThreadCount)
{
    auto value = [](int32_t x, int32_t y) {
        return BYTES{uint8_t(128 + (x & 127)), uint8_t((x * 3 + y) & 127), uint8_t(x & 127), uint8_t(y & 127)};
    };
    for (bool zones : {false, true}) {
        std::vector<uint8_t> results[4];
        const int32_t threads[4] = {1, 2, 4, 8};
        for (int i = 0; i < 4; ++i) {
            setWorkerCount(threads[i]);
            MEMORY_TEST_STORE *store = paintedStore(300, 90, OTYPE_RGBA, 32, 16, value);
            BRIGHTEN_EFFECT effect(BRIGHTEN_EFFECT::newArgs());
            effect.setLevel(70);
            effect.setAutoZones(zones ? TRUE : FALSE);
            store->effect(BBOX(3, 5, 290, 88), &effect, 255);
            results[i] = storeBytes(store, 300, 90);
        }
        setWorkerCount(0);
        for (int i = 1; i < 4; ++i) EXPECT_EQ(results[0], results[i]) << "zones " << zones << " at " << threads[i];
    }
}

TEST_F(BrightenEffect, CopyCompareDuplicate)
{
    BRIGHTEN_EFFECT a(BRIGHTEN_EFFECT::newArgs());
    a.setLevel(133);
    a.setZone(3);
    a.setLowThreshold(12);
    a.setHighThreshold(200);
    a.setShadowLevel(-5);
    a.setMidtoneLevel(7);
    a.setHighlightLevel(300);
    a.setAutoZones(TRUE);
    a.setPointWeight(2.5f);
    a.setPointMode(9);
    EFFECT *copy = nullptr;
    a.duplicate(&copy);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(a.isEquivalent(copy));
    EXPECT_EQ(std::memcmp(a.viewBody() + 4, copy->viewBody() + 4, 24), 0);
    // Each stored field on its own makes the two differ.
    for (int32_t offset = 4; offset < 27; ++offset) {
        BRIGHTEN_EFFECT b(BRIGHTEN_EFFECT::newArgs());
        a._copyTo(&b);
        b.viewBody()[offset] ^= 1;
        EXPECT_FALSE(a.isEquivalent(&b)) << "byte " << offset;
    }
    EXPECT_FALSE(a.isEquivalent(nullptr));
    delete copy;
}

// Key frames: the same effect in two files.  Without zones the level goes
// from x0 + (x1 - x0) x t, truncated; with zones the thresholds and zone
// levels round (+0.5), and two different zone presets leave it alone.
TEST_F(BrightenEffect, InterpolatesBetweenKeyFrames)
{
    const struct {
        Boolean zones;
        int16_t secondZone;
        Boolean answer;
        int16_t level, low, shadow;
    } cases[] = {{FALSE, 1, TRUE, 137, 80, 120}, {TRUE, 1, TRUE, 120, 95, 155}, {TRUE, 2, FALSE, 120, 80, 120}};
    for (const auto &c : cases) {
        auto *a = new BRIGHTEN_EFFECT(BRIGHTEN_EFFECT::newArgs());
        auto *b = new BRIGHTEN_EFFECT(BRIGHTEN_EFFECT::newArgs());
        a->setLevel(120);
        b->setLevel(190);
        b->setLowThreshold(140);
        b->setShadowLevel(260);
        b->setZone(c.secondZone);
        a->setAutoZones(c.zones);
        inKeyFrameFiles(temp, a, b, [&](NUMBERED_PERS_FILE &from, NUMBERED_PERS_FILE &to) {
            EXPECT_EQ(a->interpolate(&from, &to, 0.25f), c.answer);
            // 120 + 70 x 0.25 = 137.5; 80 + 60 x 0.25 + 0.5 = 95.5; 120 + 140 x 0.25 + 0.5 = 155.5.
            BRIGHTEN_ZONES zones;
            a->viewZones(&zones);
            EXPECT_EQ(a->viewLevel(), c.level);
            EXPECT_EQ(zones.lowThreshold, c.low);
            EXPECT_EQ(zones.shadowLevel, c.shadow);
            EXPECT_EQ(a->viewAutoZones(), c.zones);
            EXPECT_FALSE(a->interpolate(&from, nullptr, 0.5f));
            EXPECT_FALSE(a->interpolate(&from, &to, std::nanf("")));
            EXPECT_FALSE(errorPending());
        });
    }
}

// The opaque vector path against the channel formula pixel by pixel, with
// vector paths on and off, over offsets of both signs and mixed alphas
// (groups of four opaque pixels broken at every place).
TEST_F(BrightenEffect, OpaquePathHoldsToTheFormula)
{
    auto value = [](int32_t x, int32_t y) {
        const uint8_t a = (x * 5 + y) % 7 == 0 ? uint8_t(100 + y) : 255;
        return BYTES{a, uint8_t((x * 37 + y * 11) % (a + 1)), uint8_t((x * 13) % (a + 1)), uint8_t((y * 29) % (a + 1))};
    };
    for (int16_t level : {int16_t(0), int16_t(50), int16_t(99), int16_t(100), int16_t(101), int16_t(120),
                          int16_t(200), int16_t(400), int16_t(-300)})
        for (VECTOR_LIMIT limit : {VECTOR_LIMIT::None, VECTOR_LIMIT::Any}) {
            setVectorLimit(limit);
            MEMORY_TEST_STORE *store = paintedStore(61, 9, OTYPE_RGBA, 32, 8, value);
            BRIGHTEN_EFFECT effect(BRIGHTEN_EFFECT::newArgs());
            effect.setLevel(level);
            store->effect(BBOX(0, 0, 60, 8), &effect, 255);
            for (int32_t y = 0; y < 9; ++y)
                for (int32_t x = 0; x < 61; ++x) {
                    BYTES expected = value(x, y);
                    for (size_t k = 1; k < 4; ++k)
                        expected[k] = uint8_t(brightenChannel(expected[k], expected[0], level - 100));
                    ASSERT_EQ(pixelAt(store, x, y), expected) << "level " << level << " at " << x << "," << y;
                }
        }
    setVectorLimit(VECTOR_LIMIT::Any);
}

// Runs long enough for every vector step, vector paths on and off: a
// picture of four rows in tiles of 32 x 4 (the first two tiles whole, so
// mapped as one run of 128 pixels; the last one cut by the picture's
// edge, row by row), opaque but for one pixel of a kind at each place of
// the second row, against the channel formula.
TEST_F(BrightenEffect, OpaqueRunsBrokenAnywhereHoldToTheFormula)
{
    const int32_t w = 70, h = 4;
    for (int16_t level : {int16_t(137), int16_t(41)})
        for (VECTOR_LIMIT limit : {VECTOR_LIMIT::None, VECTOR_LIMIT::Any})
            for (const ODD_PIXEL &odd : ODD_PIXELS)
                for (int32_t at = 0; at < w; ++at) {
                    setVectorLimit(limit);
                    const auto value = brokenRunPicture(odd, at);
                    MEMORY_TEST_STORE *store = paintedStore(uint32_t(w), uint32_t(h), OTYPE_RGBA, 32, 4, value);
                    BRIGHTEN_EFFECT effect(BRIGHTEN_EFFECT::newArgs());
                    effect.setLevel(level);
                    store->effect(BBOX(0, 0, w - 1, h - 1), &effect, 255);
                    for (int32_t y = 0; y < h; ++y)
                        for (int32_t x = 0; x < w; ++x) {
                            BYTES expected = value(x, y);
                            for (size_t k = 1; k < 4; ++k)
                                expected[k] = uint8_t(brightenChannel(expected[k], expected[0], level - 100));
                            ASSERT_EQ(pixelAt(store, x, y), expected)
                                << "level " << level << ", " << odd.name << " at " << at << "; pixel " << x << ","
                                << y << ", vector paths " << (limit == VECTOR_LIMIT::Any);
                        }
                }
    setVectorLimit(VECTOR_LIMIT::Any);
}

}  // namespace brighten_offsets
