// The tonal point effects on pixels: the edge values worked by hand, every
// effect against a plain per-pixel reference on small random pictures of
// mixed alpha on both roads, the same bytes at every thread count, and the
// operations that a peer computes the same way (negate, threshold,
// posterise into two levels) against ImageMagick.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "effects/contrast_effect.h"
#include "effects/convert_to_bw_effect.h"
#include "effects/convert_to_gray_effect.h"
#include "effects/negative_effect.h"
#include "effects/point_runs.h"
#include "effects/posterize_effect.h"
#include "effects/tests/point_fixtures.h"
#include "effects/tests/ppm_fixtures.h"
#include "effects/video_color_effect.h"
#include "foundation/worker_pool.h"
#include "kernels/block_conversions.h"
#include "kernels/hsb.h"
#include "kernels/vector_paths.h"
#include "pixels/pix_vec.h"

namespace {

// A fixed seed, or the one LW_SEED gives to replay a failure.
uint32_t testSeed()
{
    const char *given = std::getenv("LW_SEED");
    return given != nullptr ? uint32_t(std::strtoul(given, nullptr, 10)) : 20261213u;
}

// A small random RGBA picture: a third opaque, a few transparent, the rest
// of random alpha, colours within their alpha.
std::function<BYTES(int32_t, int32_t)> randomPicture(uint32_t seed, int32_t w)
{
    return [seed, w](int32_t x, int32_t y) {
        uint32_t s = seed ^ uint32_t(y * w + x) * 2654435761u;
        auto next = [&s](uint32_t n) {
            s = s * 1103515245u + 12345u;
            return (s >> 8) % n;
        };
        const uint32_t kind = next(6);
        const uint8_t a = kind < 2 ? 255 : (kind == 2 ? 0 : uint8_t(1 + next(254)));
        return BYTES{a, uint8_t(next(a + 1u)), uint8_t(next(a + 1u)), uint8_t(next(a + 1u))};
    };
}

// Each effect with its settings and the plain reference of one RGBA pixel
// (on the block road or the vector road where they differ).
struct TONAL_CASE {
    const char *name;
    std::function<POINT_EFFECT *(bool vector)> make;
    std::function<BYTES(const BYTES &, bool vector)> reference;
};

template <class FX>
POINT_EFFECT *made(bool vector, const std::function<void(FX *)> &set = nullptr)
{
    FX *effect = vector ? new VECTOR_ROAD<FX>() : new FX(FX::newArgs());
    if (set)
        set(effect);
    return effect;
}

BYTES contrastReference(const BYTES &p, float amount)
{
    BYTES out = p;
    const long double f = contrastFactor(amount);
    for (size_t k = 1; k < 4; ++k)
        out[k] = uint8_t(contrastChannel(p[k], p[0], f));
    return out;
}

int32_t greyOf(const BYTES &p) { return (30 * p[1] + 59 * p[2] + 11 * p[3]) / 100; }

BYTES thresholdReference(const BYTES &p, int32_t t)
{
    if (p[0] == 0)
        return BYTES{0, 0, 0, 0};
    const uint8_t v = greyOf(p) * 255 / p[0] <= t ? 0 : p[0];
    return BYTES{p[0], v, v, v};
}

BYTES greyReference(const BYTES &p, bool vector)
{
    const int32_t a = p[0];
    if (vector || a == 255) {
        const uint8_t g = uint8_t(greyOf(p));
        return BYTES{p[0], g, g, g};
    }
    if (a == 0)
        return p;
    BYTES full = p;
    for (size_t k = 1; k < 4; ++k)
        full[k] = uint8_t(std::min(double(p[k]) * 255.0 / a + 0.5, 255.0));
    const double g = greyOf(full);
    const uint8_t v = uint8_t(g * a * double(0.003921569f) + 0.5);
    return BYTES{p[0], v, v, v};
}

BYTES posterizeReference(const BYTES &p, int32_t n)
{
    const int32_t a = p[0];
    BYTES out = p;
    const std::vector<int32_t> table = posterizeLevels(n, 256);
    const float step = 256.0f / float(n);
    for (size_t k = 1; k < 4; ++k) {
        int32_t c = p[k];
        if (a != 0 && a != 255)
            c = std::min(int32_t(double(c) * 255.0 / a), 255);
        int32_t v = table[size_t(std::min(int32_t(float(c) / step), n - 1))];
        if (a != 255)
            v = int32_t(double(a) * v * double(0.003921569f));
        out[k] = uint8_t(std::min(v, a));
    }
    return out;
}

const TONAL_CASE TONAL_CASES[] = {
    {"contrast +0.6", [](bool v) { return made<CONTRAST_EFFECT>(v, [](auto *e) { e->setPointWeight(0.6f); }); },
     [](const BYTES &p, bool) { return contrastReference(p, 0.6f); }},
    {"contrast -0.35", [](bool v) { return made<CONTRAST_EFFECT>(v, [](auto *e) { e->setPointWeight(-0.35f); }); },
     [](const BYTES &p, bool) { return contrastReference(p, -0.35f); }},
    {"negative", [](bool v) { return made<NEGATIVE_EFFECT>(v); },
     [](const BYTES &p, bool) { return BYTES{p[0], uint8_t(p[0] - p[1]), uint8_t(p[0] - p[2]), uint8_t(p[0] - p[3])}; }},
    {"threshold 90", [](bool v) { return made<CONVERT_TO_BW_EFFECT>(v, [](auto *e) { e->setThreshold(90); }); },
     [](const BYTES &p, bool) { return thresholdReference(p, 90); }},
    {"greyscale", [](bool v) { return made<CONVERT_TO_GRAY_EFFECT>(v); }, greyReference},
    {"posterise 5", [](bool v) { return made<POSTERIZE_EFFECT>(v, [](auto *e) { e->setColorLevels(1, 5, 5, 5); }); },
     [](const BYTES &p, bool) { return posterizeReference(p, 5); }},
    {"video colour", [](bool) { return made<VIDEO_COLOR_EFFECT>(false); },
     [](const BYTES &p, bool) {
         BYTES out = p;
         videoSafeColor(&out[1], &out[2], &out[3]);
         return out;
     }},
};

class TonalEffects : public PointEffectTest {
protected:
    // The effect over the whole of a painted w x h RGBA store.
    std::vector<uint8_t> applied(POINT_EFFECT *effect, const std::function<BYTES(int32_t, int32_t)> &value,
                                 int32_t w, int32_t h, uint32_t tile = 16)
    {
        MEMORY_TEST_STORE *store = paintedStore(uint32_t(w), uint32_t(h), OTYPE_RGBA, tile, tile, value);
        store->effect(BBOX(0, 0, w - 1, h - 1), effect, 255);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        return storeBytes(store, w, h);
    }
    // A run of packed pixels of a type through `_applyEffect`, into an
    // edit row of full coverage (alpha 255, colour 0): the effect's own
    // result, before the vector road composites it onto the tile.
    std::vector<uint8_t> run(POINT_EFFECT *effect, Otype type, std::vector<uint8_t> pixels)
    {
        const int32_t bpp = pixBytesPerPixel[type];
        const int32_t n = int32_t(pixels.size()) / bpp;
        MEMORY_TEST_STORE *store = memoryStore(4, 4, type, 4, 4);
        std::vector<uint8_t> out(pixels.size(), 0);
        for (int32_t i = 0; i < n; ++i)
            out[size_t(i * bpp)] = 255;
        effect->initEffect(store, type);
        SCAN_PIX_ROW scan(type, n, pixels.data());
        SCAN_PIX_ROW edit(type, n, out.data());
        effect->_applyEffect(&scan, &edit, n);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        effect->endEffect();
        return out;
    }
    // One pixel of a type through the effect: the block road over a store,
    // or the effect's own result on the vector road.
    BYTES one(POINT_EFFECT *effect, Otype type, const BYTES &pixel)
    {
        if (!effect->canPerformOnBlock())
            return run(effect, type, pixel);
        MEMORY_TEST_STORE *store = paintedStore(3, 2, type, 4, 4, [&](int32_t, int32_t) { return pixel; });
        store->effect(BBOX(0, 0, 2, 1), effect, 255);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        return pixelAt(store, 1, 1);
    }
};

} // namespace

// Every effect against its plain reference, pixel by pixel, over pictures
// of mixed alpha: the block road over stores cut into tiles of two sizes,
// the vector road's own result run by run (the road composites it onto
// the tile, which changes pixels that are not opaque).  Video colour has
// the vector road only.
TEST_F(TonalEffects, EveryEffectMatchesItsPlainReference)
{
    const uint32_t seed = testSeed();
    SCOPED_TRACE("LW_SEED=" + std::to_string(seed));
    for (const TONAL_CASE &c : TONAL_CASES)
        for (bool vector : {false, true})
            for (uint32_t tile : {16u, 7u}) {
                const int32_t w = 37, h = 23;
                auto value = randomPicture(seed + tile, w);
                std::unique_ptr<POINT_EFFECT> effect(c.make(vector));
                std::vector<uint8_t> got;
                if (vector || !effect->canPerformOnBlock()) {
                    std::vector<uint8_t> in;
                    for (int32_t y = 0; y < h; ++y)
                        for (int32_t x = 0; x < w; ++x) {
                            const BYTES p = value(x, y);
                            in.insert(in.end(), p.begin(), p.end());
                        }
                    got = run(effect.get(), OTYPE_RGBA, in);
                } else {
                    got = applied(effect.get(), value, w, h, tile);
                }
                for (int32_t y = 0; y < h; ++y)
                    for (int32_t x = 0; x < w; ++x) {
                        const BYTES in = value(x, y);
                        const BYTES expected = c.reference(in, vector);
                        const BYTES out(got.begin() + (y * w + x) * 4, got.begin() + (y * w + x) * 4 + 4);
                        ASSERT_EQ(out, expected) << c.name << (vector ? " vector" : " block") << " tile " << tile
                                                 << " at " << x << "," << y << " from " << int(in[0]) << ","
                                                 << int(in[1]) << "," << int(in[2]) << "," << int(in[3]);
                    }
            }
}

// Both roads give the same bytes over opaque pictures; and the block road
// maps tiles on the worker pool: 1, 2, 4 and 8 threads give the same bytes.
TEST_F(TonalEffects, BothRoadsAgreeOnOpaquePictures)
{
    auto random = randomPicture(testSeed(), 41);
    auto value = [&](int32_t x, int32_t y) {
        BYTES p = random(x, y);
        p[0] = 255;
        return p;
    };
    for (const TONAL_CASE &c : TONAL_CASES) {
        std::unique_ptr<POINT_EFFECT> block(c.make(false)), vector(c.make(true));
        EXPECT_EQ(applied(block.get(), value, 41, 19, 16), applied(vector.get(), value, 41, 19, 16)) << c.name;
    }
}

// Opaque runs long enough for every vector step, vector paths on and off,
// broken by one pixel of a kind at each place: a picture of four rows in
// tiles of 32 x 4 (the first two tiles whole, so mapped as one run of 128
// pixels; the last cut by the picture's edge, row by row) on the block
// road against each effect's reference.
TEST_F(TonalEffects, OpaqueRunsBrokenAnywhereMatchTheReference)
{
    const int32_t w = 70, h = 4;
    for (const TONAL_CASE &c : TONAL_CASES)
        for (VECTOR_LIMIT limit : {VECTOR_LIMIT::None, VECTOR_LIMIT::Any})
            for (const ODD_PIXEL &odd : ODD_PIXELS)
                for (int32_t at = 0; at < (odd.alpha == 255 ? 1 : w); ++at) {
                    setVectorLimit(limit);
                    std::unique_ptr<POINT_EFFECT> effect(c.make(false));
                    if (!effect->canPerformOnBlock())
                        break;
                    const auto value = brokenRunPicture(odd, at);
                    MEMORY_TEST_STORE *store = paintedStore(uint32_t(w), uint32_t(h), OTYPE_RGBA, 32, 4, value);
                    store->effect(BBOX(0, 0, w - 1, h - 1), effect.get(), 255);
                    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
                    const std::vector<uint8_t> got = storeBytes(store, w, h);
                    for (int32_t y = 0; y < h; ++y)
                        for (int32_t x = 0; x < w; ++x) {
                            const BYTES out(got.begin() + (y * w + x) * 4, got.begin() + (y * w + x) * 4 + 4);
                            ASSERT_EQ(out, c.reference(value(x, y), false))
                                << c.name << ", " << odd.name << " at " << at << "; pixel " << x << "," << y
                                << ", vector paths " << (limit == VECTOR_LIMIT::Any);
                        }
                }
    setVectorLimit(VECTOR_LIMIT::Any);
}

TEST_F(TonalEffects, SameBytesAtEveryThreadCount)
{
    auto value = randomPicture(testSeed(), 300);
    for (const TONAL_CASE &c : TONAL_CASES) {
        std::vector<uint8_t> results[4];
        const int32_t threads[4] = {1, 2, 4, 8};
        for (int i = 0; i < 4; ++i) {
            setWorkerCount(threads[i]);
            std::unique_ptr<POINT_EFFECT> effect(c.make(false));
            results[i] = applied(effect.get(), value, 300, 70, 32);
        }
        setWorkerCount(0);
        for (int i = 1; i < 4; ++i) EXPECT_EQ(results[0], results[i]) << c.name << " at " << threads[i];
    }
}

TEST(ContrastFormula, WorkedByHand)
{
    EXPECT_EQ(contrastFactor(0.0f), 1.0L);
    EXPECT_EQ(contrastFactor(1.0f), 128.0L);
    EXPECT_EQ(contrastFactor(7.0f), 128.0L);
    EXPECT_EQ(contrastFactor(-1.0f), 0.0078125L);
    EXPECT_EQ(contrastFactor(0.5f), 128.0L / 64.5L);
    EXPECT_EQ(contrastFactor(std::nanf("")), 1.0L);
    const struct {
        float amount;
        int32_t c, a, expected;
    } cases[] = {
        {1.0f, 127, 255, 127}, {1.0f, 128, 255, 255}, {1.0f, 126, 255, 0}, {-1.0f, 0, 255, 126},
        {-1.0f, 255, 255, 128}, {-1.0f, 127, 255, 127}, {0.0f, 77, 255, 77}, {0.0f, 77, 128, 77},
        {0.8f, 40, 0, 0},       {1.0f, 65, 128, 128},   {1.0f, 63, 128, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(contrastChannel(c.c, c.a, contrastFactor(c.amount)), c.expected)
            << c.amount << " " << c.c << "/" << c.a;
}

// Amount -1 takes every opaque channel to 126, 127 or 128.
TEST_F(TonalEffects, ContrastMinusOneFlattens)
{
    CONTRAST_EFFECT effect(CONTRAST_EFFECT::newArgs());
    EXPECT_EQ(effect.viewPointWeight(), 0.0f);
    effect.setPointWeight(-1.0f);
    const std::vector<uint8_t> got =
        applied(&effect, [](int32_t x, int32_t) { return BYTES{255, uint8_t(x), uint8_t(255 - x), 0}; }, 256, 1);
    for (size_t i = 0; i < got.size(); i += 4)
        for (size_t k = 1; k < 4; ++k)
            ASSERT_TRUE(got[i + k] >= 126 && got[i + k] <= 128) << i / 4;
}

TEST_F(TonalEffects, NegativeValuesAndTwice)
{
    NEGATIVE_EFFECT effect(NEGATIVE_EFFECT::newArgs());
    EXPECT_EQ(one(&effect, OTYPE_RGBA, {255, 10, 200, 0}), (BYTES{255, 245, 55, 255}));
    EXPECT_EQ(one(&effect, OTYPE_RGBA, {0, 0, 0, 0}), (BYTES{0, 0, 0, 0}));
    EXPECT_EQ(one(&effect, OTYPE_CMYKA, {200, 10, 0, 200, 50}), (BYTES{200, 190, 200, 0, 150}));
    auto value = randomPicture(testSeed(), 20);
    MEMORY_TEST_STORE *store = paintedStore(20, 20, OTYPE_RGBA, 8, 8, value);
    const std::vector<uint8_t> before = storeBytes(store, 20, 20);
    store->effect(BBOX(0, 0, 19, 19), &effect, 255);
    store->commit();
    store->effect(BBOX(0, 0, 19, 19), &effect, 255);
    EXPECT_EQ(storeBytes(store, 20, 20), before);
}

// Hue 60 at full saturation and brightness loses a quarter of its
// brightness; red and blue keep theirs; grey comes back at saturation 1.
TEST_F(TonalEffects, VideoColourCases)
{
    VIDEO_COLOR_EFFECT effect(VIDEO_COLOR_EFFECT::newArgs());
    EXPECT_FALSE(effect.canPerformOnBlock());
    int32_t h = 0, s = 0, v = 0;
    int32_t r, g, b;
    hsbPercentToRgb(60, 100, 75, &r, &g, &b);
    EXPECT_EQ(one(&effect, OTYPE_RGBA, {255, 255, 255, 0}), (BYTES{255, uint8_t(r), uint8_t(g), uint8_t(b)}));
    for (const BYTES &kept : {BYTES{255, 255, 0, 0}, BYTES{255, 0, 0, 255}}) {
        const BYTES out = one(&effect, OTYPE_RGBA, kept);
        int32_t h0, s0, v0;
        rgbToHsbPercent(kept[1], kept[2], kept[3], &h0, &s0, &v0);
        rgbToHsbPercent(out[1], out[2], out[3], &h, &s, &v);
        EXPECT_EQ(v, v0);
    }
    const BYTES grey = one(&effect, OTYPE_RGBA, {255, 120, 120, 120});
    rgbToHsbPercent(120, 120, 120, &h, &s, &v);
    hsbPercentToRgb(h, 1, v, &r, &g, &b);
    EXPECT_EQ(grey, (BYTES{255, uint8_t(r), uint8_t(g), uint8_t(b)}));
    // CMYK pixels pass unchanged.
    EXPECT_EQ(one(&effect, OTYPE_CMYKA, {255, 10, 200, 30, 4}), (BYTES{255, 10, 200, 30, 4}));
}

TEST_F(TonalEffects, GreyscaleCases)
{
    for (bool vector : {false, true}) {
        std::unique_ptr<POINT_EFFECT> effect(made<CONVERT_TO_GRAY_EFFECT>(vector));
        EXPECT_EQ(one(effect.get(), OTYPE_RGBA, {255, 200, 100, 50}), (BYTES{255, 124, 124, 124})) << vector;
        // Alpha 128 (64, 64, 64): 128 at full strength, grey 128, 64 again.
        EXPECT_EQ(one(effect.get(), OTYPE_RGBA, {128, 64, 64, 64}), (BYTES{128, 64, 64, 64})) << vector;
        // CMYK without cyan, magenta and yellow is grey 255 whatever its black.
        uint8_t white[5] = {};
        const uint8_t grey[2] = {255, 255};
        runPixelTable[OTYPE_GRAYA][OTYPE_CMYKA](grey, white, 1);
        for (uint8_t k : {uint8_t(0), uint8_t(90), uint8_t(255)})
            EXPECT_EQ(one(effect.get(), OTYPE_CMYKA, {255, 0, 0, 0, k}), BYTES(white, white + 5)) << int(k);
        EXPECT_EQ(one(effect.get(), OTYPE_GRAYA, {200, 77}), (BYTES{200, 77}));
    }
    // A box with bottom above top leaves the output alone.
    CONVERT_TO_GRAY_EFFECT effect(CONVERT_TO_GRAY_EFFECT::newArgs());
    MEMORY_TEST_STORE *store = memoryStore(4, 4, OTYPE_RGBA, 4, 4);
    effect.initEffect(store, OTYPE_RGBA);
    const uint8_t src[4] = {255, 1, 2, 3};
    uint8_t dst[4] = {9, 9, 9, 9};
    effect._updatePixels(src, dst, 4, BBOX(1, 0, 0, 0));
    EXPECT_EQ(BYTES(dst, dst + 4), (BYTES{9, 9, 9, 9}));
    effect.endEffect();
}

// Threshold 125: grey 125 black, 126 white; alpha 128 and grey byte 64
// (level 127) white at 125 and black at 127, alike on both roads; 255
// makes every visible pixel black and -1 white.
TEST_F(TonalEffects, ThresholdCases)
{
    const struct {
        int32_t threshold;
        BYTES in, out;
    } cases[] = {
        {125, {255, 125, 125, 125}, {255, 0, 0, 0}},   {125, {255, 126, 126, 126}, {255, 255, 255, 255}},
        {125, {128, 64, 64, 64}, {128, 128, 128, 128}}, {127, {128, 64, 64, 64}, {128, 0, 0, 0}},
        {255, {255, 255, 255, 255}, {255, 0, 0, 0}},   {-1, {3, 0, 0, 0}, {3, 3, 3, 3}},
        {125, {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const auto &c : cases)
        for (bool vector : {false, true}) {
            std::unique_ptr<POINT_EFFECT> effect(
                made<CONVERT_TO_BW_EFFECT>(vector, [&](auto *e) { e->setThreshold(c.threshold); }));
            EXPECT_EQ(one(effect.get(), OTYPE_RGBA, c.in), c.out) << c.threshold << (vector ? " vector" : " block");
        }
    CONVERT_TO_BW_EFFECT grey(CONVERT_TO_BW_EFFECT::newArgs());
    EXPECT_EQ(one(&grey, OTYPE_GRAYA, {128, 64}), (BYTES{128, 128}));
    uint8_t pixel[2] = {128, 64};
    thresholdGrayPixel(pixel, 127);
    EXPECT_EQ(pixel[1], 0);
}

// A run far longer than the old 750-pixel work buffer is taken whole.
TEST_F(TonalEffects, LongRunsAreTakenWhole)
{
    auto value = [](int32_t x, int32_t) { return BYTES{255, uint8_t(x), uint8_t(x * 3), uint8_t(x * 7)}; };
    for (bool grey : {false, true}) {
        std::unique_ptr<POINT_EFFECT> effect(grey ? made<CONVERT_TO_GRAY_EFFECT>(true)
                                                  : made<CONVERT_TO_BW_EFFECT>(true));
        const std::vector<uint8_t> got = applied(effect.get(), value, 1500, 2, 1500);
        for (int32_t x = 0; x < 1500; ++x) {
            const BYTES in = value(x, 0);
            const BYTES expected = grey ? greyReference(in, true) : thresholdReference(in, 125);
            ASSERT_EQ(BYTES(got.begin() + x * 4, got.begin() + x * 4 + 4), expected) << x;
        }
    }
}

TEST(PosterizeLevels, Tables)
{
    EXPECT_EQ(posterizeLevels(8, 256), (std::vector<int32_t>{0, 36, 72, 109, 145, 182, 218, 254}));
    EXPECT_EQ(posterizeLevels(4, 256), (std::vector<int32_t>{0, 85, 170, 255}));
    EXPECT_EQ(posterizeLevels(4, 360), (std::vector<int32_t>{0, 119, 239, 358}));
    EXPECT_EQ(posterizeLevels(4, 101), (std::vector<int32_t>{0, 33, 66, 99}));
    EXPECT_EQ(posterizeLevels(2, 256), (std::vector<int32_t>{0, 255}));
}

TEST_F(TonalEffects, PosterizeCases)
{
    const struct {
        int32_t model, l1, l2, l3;
        Otype type;
        BYTES in, out;
        const char *why;
    } cases[] = {
        {1, 2, 2, 2, OTYPE_RGBA, {255, 127, 128, 0}, {255, 0, 255, 0}, "two levels split at 128"},
        {1, 8, 8, 8, OTYPE_RGBA, {255, 255, 100, 36}, {255, 254, 109, 36}, "eight levels: 255 to 254"},
        {1, 2, 2, 2, OTYPE_RGBA, {128, 128, 60, 0}, {128, 128, 0, 0}, "alpha 128 caps the colours"},
        {1, 4, 4, 4, OTYPE_RGBA, {128, 64, 40, 20}, {128, 42, 42, 0}, "levels of straight colour"},
        {1, 4, 4, 4, OTYPE_RGBA, {0, 0, 0, 0}, {0, 0, 0, 0}, "transparent stays black"},
        {12, 2, 2, 2, OTYPE_CMYKA, {255, 200, 20, 130, 77}, {255, 255, 0, 255, 77}, "black kept"},
    };
    for (const auto &c : cases)
        for (bool vector : {false, true}) {
            std::unique_ptr<POINT_EFFECT> effect(made<POSTERIZE_EFFECT>(
                vector, [&](auto *e) { e->setColorLevels(c.model, c.l1, c.l2, c.l3); }));
            EXPECT_EQ(one(effect.get(), c.type, c.in), c.out) << c.why << (vector ? " vector" : " block");
        }
}

// HSB with 4 hue levels: a hue byte of 255 is 360 degrees, lands in the
// extra last bucket and stays 360.
TEST_F(TonalEffects, PosterizeHueByte255Stays)
{
    uint8_t rgb[4] = {255, 0, 0, 0};
    const uint8_t hsb[4] = {255, 255, 255, 255};
    hsbToRgb(hsb, rgb);
    POSTERIZE_EFFECT effect(POSTERIZE_EFFECT::newArgs());
    effect.setColorLevels(14, 4, 2, 2);
    effect.initEffect(memoryStore(4, 4, OTYPE_RGBA, 4, 4), OTYPE_RGBA);
    uint8_t pixel[4] = {255, 255, 255, 255};
    effect.mapModelPixel(pixel);
    EXPECT_EQ(BYTES(pixel, pixel + 4), BYTES(rgb, rgb + 4));
    effect.endEffect();
}

// Level counts below 2 or beyond the range and unknown models are refused
// when the effect is bound; two effects bound at once keep their own
// tables.
TEST_F(TonalEffects, PosterizeRefusalsAndOwnTables)
{
    const struct {
        int32_t model, l1, l2, l3, code;
    } cases[] = {{1, 1, 4, 4, ERR_POSTERIZE_LEVELS}, {1, 4, 0, 4, ERR_POSTERIZE_LEVELS},
                 {12, 4, 4, 257, ERR_POSTERIZE_LEVELS}, {14, 361, 4, 4, ERR_POSTERIZE_LEVELS},
                 {14, 4, 102, 4, ERR_POSTERIZE_LEVELS}, {0, 4, 4, 4, ERR_COLOR_MODEL_NOT_SET},
                 {13, 4, 4, 4, ERR_COLOR_MODEL_NOT_SET}};
    MEMORY_TEST_STORE *store = paintedStore(4, 4, OTYPE_RGBA, 4, 4, [](int32_t, int32_t) { return BYTES{255, 9, 9, 9}; });
    for (const auto &c : cases) {
        POSTERIZE_EFFECT effect(POSTERIZE_EFFECT::newArgs());
        effect.setColorLevels(c.model, c.l1, c.l2, c.l3);
        store->effect(BBOX(0, 0, 3, 3), &effect, 255);
        EXPECT_EQ(errorCode[errorLevel], c.code) << c.model << " " << c.l1 << " " << c.l2 << " " << c.l3;
        resetErrorState();
        EXPECT_EQ(pixelAt(store, 2, 2), (BYTES{255, 9, 9, 9}));
    }
    POSTERIZE_EFFECT two(POSTERIZE_EFFECT::newArgs());
    POSTERIZE_EFFECT eight(POSTERIZE_EFFECT::newArgs());
    two.setColorLevels(1, 2, 2, 2);
    eight.setColorLevels(1, 8, 8, 8);
    two.initEffect(store, OTYPE_RGBA);
    eight.initEffect(store, OTYPE_RGBA);
    const uint8_t src[4] = {255, 255, 100, 60};
    uint8_t out_two[4] = {}, out_eight[4] = {};
    two._updatePixels(src, out_two, 4, BBOX(0, 0, 0, 0));
    eight._updatePixels(src, out_eight, 4, BBOX(0, 0, 0, 0));
    EXPECT_EQ(BYTES(out_two, out_two + 4), (BYTES{255, 255, 0, 0}));
    EXPECT_EQ(BYTES(out_eight, out_eight + 4), (BYTES{255, 254, 109, 36}));
    two.endEffect();
    eight.endEffect();
}

// ---- Against ImageMagick, on opaque pictures where the operation is the
// same: negate, posterise into two levels, and the threshold of a grey
// picture (r = g = b, so our grey level is the value itself).


TEST_F(TonalEffects, SameAsImageMagickWhereTheOperationIsTheSame)
{
    if (!haveImageMagick())
        GTEST_SKIP() << "ImageMagick is not installed";
    const int32_t w = 64, h = 40;
    auto colour = [](int32_t x, int32_t y) {
        return BYTES{255, uint8_t(x * 4 + y), uint8_t((x * 37 + y * 11) & 255), uint8_t(y * 6)};
    };
    auto grey = [](int32_t x, int32_t y) {
        const uint8_t g = uint8_t((x * 4 + y * 3) & 255);
        return BYTES{255, g, g, g};
    };
    const struct {
        const char *name;
        std::function<BYTES(int32_t, int32_t)> value;
        std::function<POINT_EFFECT *()> make;
        const char *flags;
    } cases[] = {
        {"negate", colour, [] { return made<NEGATIVE_EFFECT>(false); }, "-negate"},
        {"posterise 2", colour,
         [] { return made<POSTERIZE_EFFECT>(false, [](auto *e) { e->setColorLevels(1, 2, 2, 2); }); },
         "-posterize 2"},
        // Ours: level <= 100 black; ImageMagick: above the threshold white
        // (100.5 / 255 of its range, whatever its depth).
        {"threshold 100", grey,
         [] { return made<CONVERT_TO_BW_EFFECT>(false, [](auto *e) { e->setThreshold(100); }); },
         "-channel RGB -threshold 39.41176%"},
    };
    for (const auto &c : cases) {
        MEMORY_TEST_STORE *store = paintedStore(uint32_t(w), uint32_t(h), OTYPE_RGBA, 16, 16, c.value);
        const std::string in = temp.path("in.ppm"), out = temp.path("out.ppm");
        writePpm(in, storeBytes(store, w, h), w, h);
        std::unique_ptr<POINT_EFFECT> effect(c.make());
        store->effect(BBOX(0, 0, w - 1, h - 1), effect.get(), 255);
        ASSERT_FALSE(errorPending());
        const std::string command = std::string("convert ") + in + " -depth 8 " + c.flags + " -depth 8 ppm:" + out;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        EXPECT_EQ(storeBytes(store, w, h), readPpmAsRgba(out)) << c.name;
    }
}
