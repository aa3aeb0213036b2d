// The window filters: the neighbourhood and convolution bases, blur and
// sharpen, average and Gaussian blur.  Worked values, both roads against
// plain reference computations over random small pictures, the picture's
// edges on each road, and the same bytes at every thread count.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>

#include "effects/average.h"
#include "effects/blur_sharp_effects.h"
#include "effects/edge_effects.h"
#include "effects/gaussian_blur.h"
#include "effects/tests/point_fixtures.h"
#include "foundation/tests/sanitized_share.h"
#include "foundation/worker_pool.h"
#include "kernels/vector_paths.h"

namespace {

// The seed of the random pictures; LW_WINDOW_FILTER_SEED overrides it.
uint32_t pictureSeed()
{
    const char *text = std::getenv("LW_WINDOW_FILTER_SEED");
    return text != nullptr ? uint32_t(std::strtoul(text, nullptr, 10)) : 20261213u;
}

// A neighbourhood effect with the window scaling switched off.
class FIXED_WINDOW_AVERAGE : public AVERAGE_EFFECT {
public:
    FIXED_WINDOW_AVERAGE() : AVERAGE_EFFECT(AVERAGE_EFFECT::newArgs()) { scaleWindow = FALSE; }
};

// A convolution whose kernel the tests set.
class OPEN_CONVOLUTION : public CONVOLUTION {
public:
    OPEN_CONVOLUTION() : CONVOLUTION(CONVOLUTION::newArgs()) {}
    using CONVOLUTION::setupFlag;
};

class WindowFilters : public PointEffectTest {
protected:
    static constexpr int32_t W = 23, H = 19;

    // A random picture: opaque, or with alpha 0 or 255 only (`holes`),
    // premultiplied either way.
    static std::function<BYTES(int32_t, int32_t)> randomPicture(uint32_t seed, bool holes)
    {
        auto pixels = std::make_shared<std::vector<BYTES>>();
        std::mt19937 gen(seed);
        for (int32_t i = 0; i < W * H; ++i) {
            const uint8_t a = holes && gen() % 4 == 0 ? 0 : 255;
            pixels->push_back(a == 0 ? BYTES{0, 0, 0, 0}
                                     : BYTES{a, uint8_t(gen()), uint8_t(gen()), uint8_t(gen())});
        }
        // Tiles reach past the picture; those pixels are never read.
        return [pixels](int32_t x, int32_t y) {
            return x < W && y < H ? (*pixels)[size_t(y * W + x)] : BYTES{0, 0, 0, 0};
        };
    }
    // Runs an effect over the whole picture on the block road (the
    // effect's own answer) or forced onto the vector road.
    template <class FX>
    std::vector<uint8_t> run(FX &effect, const std::function<BYTES(int32_t, int32_t)> &value, uint32_t tw = 8,
                             uint32_t th = 8)
    {
        MEMORY_TEST_STORE *store = paintedStore(W, H, OTYPE_RGBA, tw, th, value);
        store->effect(BBOX(0, 0, W - 1, H - 1), &effect, 255);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        return storeBytes(store, W, H);
    }
    // Byte k of the pixel at (x, y), the picture's edges repeated.
    static int32_t at(const std::function<BYTES(int32_t, int32_t)> &value, int32_t x, int32_t y, int32_t k)
    {
        return value(std::clamp(x, 0, W - 1), std::clamp(y, 0, H - 1))[size_t(k)];
    }
    // The difference between two pictures at its worst.
    static int32_t worst(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b)
    {
        int32_t d = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            d = std::max(d, std::abs(int32_t(a[i]) - int32_t(b[i])));
        return a.size() == b.size() ? d : 1000;
    }
};

// A weighted sum over a window of the repeated-edge picture, each byte as
// the kernel makes it: the block road in single precision truncated, the
// vector road in 16.16 with its alpha and colour clamps.
std::vector<uint8_t> referenceConvolution(const std::function<BYTES(int32_t, int32_t)> &value, const float *kernel,
                                          int32_t side, bool vector_road, bool keep_edges)
{
    const int32_t W = 23, H = 19, reach = side / 2;
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            double sums[4] = {};
            for (int32_t r = 0; r < side; ++r)
                for (int32_t s = 0; s < side; ++s) {
                    const BYTES p = value(std::clamp(x + s - reach, 0, W - 1), std::clamp(y + r - reach, 0, H - 1));
                    for (int32_t k = 0; k < 4; ++k)
                        sums[k] += double(kernel[r * side + s]) * p[size_t(k)];
                }
            BYTES px(4);
            const bool edge = x < reach || y < reach || x >= W - reach || y >= H - reach;
            if (vector_road && keep_edges && edge) {
                px = value(x, y);
            } else {
                const double a = std::clamp(std::floor(sums[0]), 0.0, 255.0);
                px[0] = uint8_t(a);
                for (int32_t k = 1; k < 4; ++k)
                    px[size_t(k)] = uint8_t(std::clamp(std::floor(sums[k]), 0.0, vector_road ? a : 255.0));
            }
            out.insert(out.end(), px.begin(), px.end());
        }
    return out;
}

} // namespace

// A window size of 1 becomes 2 with the window scaled, stays 1 without;
// a window of 3 on a half-scale store becomes 2 with the hotspot (1, 1).
TEST_F(WindowFilters, WindowSideFollowsTheScale)
{
    const struct {
        bool scaled;
        int32_t size, scale, side;
    } cases[] = {{true, 1, 1, 2}, {false, 1, 1, 1}, {true, 3, 2, 2}, {true, 3, 1, 3}, {true, 31, 2, 16}, {true, 0, 1, 2}};
    for (const auto &c : cases) {
        MEMORY_TEST_STORE *store = memoryStore(40, 40, OTYPE_RGBA, 16, 16, c.scale);
        AVERAGE_EFFECT scaled(AVERAGE_EFFECT::newArgs());
        FIXED_WINDOW_AVERAGE fixed;
        AVERAGE_EFFECT &effect = c.scaled ? scaled : fixed;
        effect.setWindowSize(c.size);
        effect.initEffect(store, OTYPE_RGBA);
        EXPECT_EQ(effect.viewWindowWidth(), c.side) << c.size << " at scale " << c.scale;
        EXPECT_EQ(effect.viewHotspot().x, c.side / 2);
        effect.endEffect();
    }
}

// Straight colours and back: alpha 0 comes out all zero, alpha 255 is
// left alone, a half alpha goes there and back.
TEST(WindowFilterPixels, OverlayModeRoundTrip)
{
    std::vector<uint8_t> px = {0, 9, 8, 7, 255, 200, 100, 50, 128, 64, 32, 128};
    straightenPixels(px.data(), 3, 4);
    EXPECT_EQ(px, (std::vector<uint8_t>{0, 9, 8, 7, 255, 200, 100, 50, 128, 128, 64, 255}));
    premultiplyPixels(px.data(), 3, 4);
    EXPECT_EQ(px, (std::vector<uint8_t>{0, 0, 0, 0, 255, 200, 100, 50, 128, 64, 32, 128}));
}

// The fixed-point kernel: a sum of 1.001 is kept, 1.0015 divided first;
// -0.25 truncates towards zero.  Bad hotspots are refused.
TEST_F(WindowFilters, FixedPointKernel)
{
    const struct {
        float weights[2];
        int32_t fixed[2];
    } cases[] = {
        {{1.001f, 0.0f}, {int32_t(1.001f * 65536.0f + 0.5f), 0}},
        {{1.0015f, 0.0f}, {65536, 0}},
        {{-0.25f, 1.25f}, {-16383, 81920}},
    };
    for (const auto &c : cases) {
        OPEN_CONVOLUTION conv;
        conv.setupFlag = FALSE;
        conv.setPixelMatrix(LONG_POINT(0, 0), 2, 1);
        conv.setKernel(2, 1, LONG_POINT(0, 0), c.weights);
        ASSERT_NE(conv.viewKernel(), nullptr);
        EXPECT_EQ(conv.viewKernel()[0], c.fixed[0]);
        EXPECT_EQ(conv.viewKernel()[1], c.fixed[1]);
    }
    OPEN_CONVOLUTION conv;
    const float one[1] = {1.0f};
    conv.setKernel(1, 1, LONG_POINT(1, 0), one);
    EXPECT_EQ(errorCode[errorLevel], ERR_HOTSPOT_RANGE);
    EXPECT_STREQ(errorMessage[errorLevel], "hotspot_x is out of range.");
    resetErrorState();
    conv.setKernel(1, 1, LONG_POINT(0, -1), one);
    EXPECT_STREQ(errorMessage[errorLevel], "hotspot_y is out of range.");
    resetErrorState();
}

// The fast road's guard: an entry-255 sum of 1023 stays as built; 1024
// takes one unit from the outermost field, and the smaller entries of
// that field follow it.
TEST_F(WindowFilters, FastRoadGuard)
{
    const struct {
        int32_t centre, outer, outerAfter;
    } cases[] = {{199, 112, 112}, {200, 112, 111}, {210, 112, 106}};
    for (const auto &c : cases) {
        OPEN_CONVOLUTION conv;
        // a(j) = trunc(1020 w[j] + 0.5) at 255.
        const float w[5] = {float(c.centre) / 1020.0f, 150.0f / 1020.0f, 100.0f / 1020.0f, 50.0f / 1020.0f,
                            float(c.outer) / 1020.0f};
        conv._setupSpeedLuts(w, 4);
        ASSERT_EQ(conv.viewWordsPerEntry(), 3);
        const std::vector<uint32_t> &table = conv.viewSpeedTable();
        const uint32_t *top = table.data() + 255 * 3;
        EXPECT_EQ(top[2], uint32_t(c.centre));
        EXPECT_EQ(top[1], (50u << 20) | (100u << 10) | 150u);
        EXPECT_EQ(top[0], uint32_t(c.outerAfter));
        if (c.outerAfter != c.outer) {
            EXPECT_EQ(table[size_t(100 * 3)], uint32_t(100.0f * (float(c.outerAfter) * (1.0f / 255.0f))));
        }
        EXPECT_EQ(table[0], 0u);
    }
}

// Gaussian kernels: their lengths and weights at scale 1 and 2.
TEST_F(WindowFilters, GaussianKernelLengths)
{
    const struct {
        float radius;
        int32_t scale, length;
    } cases[] = {{1.0f, 1, 7}, {0.5f, 1, 3}, {0.25f, 1, 1}, {0.0f, 1, 1}, {250.0f, 1, 495}, {1.0f, 2, 5}};
    for (const auto &c : cases) {
        MEMORY_TEST_STORE *store = memoryStore(20, 20, OTYPE_RGBA, 16, 16, c.scale);
        GAUSSIAN_BLUR_EFFECT effect(GAUSSIAN_BLUR_EFFECT::newArgs());
        effect.setRadius(c.radius);
        effect.initEffect(store, OTYPE_RGBA);
        EXPECT_EQ(effect.viewKernelLength(), c.length) << c.radius << " at " << c.scale;
        EXPECT_EQ(effect.viewWindowWidth(), c.length);
        int16_t margin = 0;
        effect.viewMargin(&margin);
        EXPECT_EQ(margin, (c.length + 1) / 2);
        effect.endEffect();
    }
}

// Radius 1: weights about 0.39905, 0.24204, 0.05401, 0.00443 (times 1020
// in the table's entry 255, rounded); the centre takes what the sides
// leave of 1020, so that white stays white.
TEST_F(WindowFilters, GaussianWeightsOfRadiusOne)
{
    MEMORY_TEST_STORE *store = memoryStore(20, 20, OTYPE_RGBA, 16, 16);
    GAUSSIAN_BLUR_EFFECT effect(GAUSSIAN_BLUR_EFFECT::newArgs());
    effect.initEffect(store, OTYPE_RGBA);
    const uint32_t *top = effect.viewSpeedTable().data() + 255 * effect.viewWordsPerEntry();
    ASSERT_EQ(effect.viewWordsPerEntry(), 2);
    EXPECT_EQ(top[1], 1020u - 2u * ((top[0] & 0x3ff) + ((top[0] >> 10) & 0x3ff) + (top[0] >> 20)));
    EXPECT_NEAR(double(top[1]), 0.39905 * 1020, 2.0);
    EXPECT_EQ(top[0] & 0x3ff, uint32_t(0.24204 * 1020 + 0.5));
    EXPECT_EQ((top[0] >> 10) & 0x3ff, uint32_t(0.05401 * 1020 + 0.5));
    EXPECT_EQ(top[0] >> 20, uint32_t(0.00443 * 1020 + 0.5));
    effect.endEffect();
}

// A kernel of one tap changes nothing on either road.
TEST_F(WindowFilters, OneTapWritesNothing)
{
    const auto picture = randomPicture(pictureSeed(), true);
    std::vector<uint8_t> original;
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            const BYTES p = picture(x, y);
            original.insert(original.end(), p.begin(), p.end());
        }
    GAUSSIAN_BLUR_EFFECT block(GAUSSIAN_BLUR_EFFECT::newArgs());
    VECTOR_ROAD<GAUSSIAN_BLUR_EFFECT> runs;
    block.setRadius(0.25f);
    runs.setRadius(0.25f);
    EXPECT_EQ(run(block, picture), original);
    EXPECT_EQ(run(runs, picture), original);
}

// Levels: 1 is level 1, anything else level 2.
TEST_F(WindowFilters, LevelsOtherThanOneActAsTwo)
{
    for (int32_t level : {0, 1, 2, 3, -7}) {
        BLUR_3X3_EFFECT blur(BLUR_3X3_EFFECT::newArgs());
        blur.setParam(level);
        EXPECT_EQ(blur.viewEffectiveLevel(), level == 1 ? 1 : 2) << level;
    }
    BLUR_3X3_EFFECT fresh(BLUR_3X3_EFFECT::newArgs());
    int32_t level = 0;
    fresh.viewParam(&level);
    EXPECT_EQ(level, 1);
}

// Worked pixels of the block road: the flat area keeps its value under
// both blurs, a pixel of 200 among 0 sharpens to 255 and
// a pixel of 0 among 255 to 0.
TEST_F(WindowFilters, WorkedBlockPixels)
{
    auto flat = [](int32_t, int32_t) { return BYTES{255, 255, 90, 3}; };
    auto peak = [](int32_t x, int32_t y) { return x == 5 && y == 5 ? BYTES{200, 200, 200, 200} : BYTES{0, 0, 0, 0}; };
    auto pit = [](int32_t x, int32_t y) { return x == 5 && y == 5 ? BYTES{255, 0, 0, 0} : BYTES{255, 255, 255, 255}; };
    for (int32_t level : {1, 2}) {
        BLUR_3X3_EFFECT blur(BLUR_3X3_EFFECT::newArgs());
        blur.setParam(level);
        const std::vector<uint8_t> out = run(blur, flat);
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 4), flat(0, 0)) << "level " << level;
        EXPECT_EQ(std::vector<uint8_t>(out.end() - 4, out.end()), flat(0, 0)) << "level " << level;
        SHARP_3X3_EFFECT sharp(SHARP_3X3_EFFECT::newArgs());
        sharp.setParam(level);
        std::vector<uint8_t> up = run(sharp, peak);
        EXPECT_EQ(std::vector<uint8_t>(up.begin() + (5 * W + 5) * 4, up.begin() + (5 * W + 6) * 4),
                  (BYTES{255, 255, 255, 255}));
        SHARP_3X3_EFFECT sharp2(SHARP_3X3_EFFECT::newArgs());
        sharp2.setParam(level);
        std::vector<uint8_t> down = run(sharp2, pit);
        EXPECT_EQ(std::vector<uint8_t>(down.begin() + (5 * W + 5) * 4, down.begin() + (5 * W + 6) * 4),
                  (BYTES{255, 0, 0, 0}));
    }
}

// The level-2 blur on the block road, worked out from its tables by hand
// (store scale 1: corner and edge weights 0.08 and 0.13 in single
// precision, the centre taking the rest), is exactly the truncating
// 20-bit shift of their sum, at level 2 and at the levels that act as 2;
// every flat level 0 to 255 comes through unchanged.
TEST_F(WindowFilters, LevelTwoBlurIsTheTablesShiftedBy20)
{
    std::vector<int64_t> corner(1024), edge(1024), centre(256);
    for (int32_t i = 0; i < 1024; ++i) {
        corner[size_t(i)] = int64_t(double(i) * double(0.08f) * 1048576.0);
        edge[size_t(i)] = int64_t(double(i) * double(0.13f) * 1048576.0);
    }
    for (int32_t j = 0; j < 256; ++j)
        centre[size_t(j)] = int64_t(j) * 4 * (262144 - corner[1] - edge[1]);
    const auto picture = randomPicture(pictureSeed() + 7, true);
    std::vector<uint8_t> want;
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
            for (int32_t k = 0; k < 4; ++k) {
                const int32_t corners = at(picture, x - 1, y - 1, k) + at(picture, x + 1, y - 1, k) +
                                        at(picture, x - 1, y + 1, k) + at(picture, x + 1, y + 1, k);
                const int32_t edges = at(picture, x, y - 1, k) + at(picture, x - 1, y, k) + at(picture, x + 1, y, k) +
                                      at(picture, x, y + 1, k);
                want.push_back(uint8_t(
                    (corner[size_t(corners)] + centre[size_t(at(picture, x, y, k))] + edge[size_t(edges)]) >> 20));
            }
    for (int32_t level : {2, 0, 3}) {
        SCOPED_TRACE("level " + std::to_string(level));
        BLUR_3X3_EFFECT blur(BLUR_3X3_EFFECT::newArgs());
        blur.setParam(level);
        const std::vector<uint8_t> got = run(blur, picture);
        ASSERT_EQ(got.size(), want.size());
        size_t off = 0;
        for (size_t i = 0; i < got.size(); ++i)
            off += got[i] != want[i] ? 1 : 0;
        EXPECT_EQ(off, 0u) << "bytes off the tables' shift, of " << got.size();
    }
    for (int32_t v = 0; v < 256; ++v) {
        BLUR_3X3_EFFECT blur(BLUR_3X3_EFFECT::newArgs());
        blur.setParam(2);
        const BYTES flat{255, uint8_t(v), uint8_t(v), uint8_t(v)};
        const std::vector<uint8_t> out = run(blur, [&](int32_t, int32_t) { return flat; });
        for (size_t i = 0; i < out.size(); i += 4)
            ASSERT_EQ(BYTES(out.begin() + ptrdiff_t(i), out.begin() + ptrdiff_t(i) + 4), flat) << "level " << v;
    }
}

// Random pictures through every kernel effect against the plain weighted
// sum: the block road (tables and shifts) within one level of it, the
// vector road (16.16) within one level too; the sharpen effects keep the
// edge pixels on the vector road and sharpen them against repeated edges
// on the block road.
TEST_F(WindowFilters, KernelsEqualTheReferenceOnBothRoads)
{
    const uint32_t seed = pictureSeed();
    for (uint32_t round = 0; round < 3; ++round) {
        SCOPED_TRACE("seed " + std::to_string(seed + round));
        const auto picture = randomPicture(seed + round, round == 2);
        for (int32_t level : {1, 2}) {
            for (bool sharpen : {false, true}) {
                const float *kernel = sharpen ? SHARP_3X3_KERNELS[level - 1] : BLUR_3X3_KERNELS[level - 1];
                SCOPED_TRACE((sharpen ? "sharpen level " : "blur level ") + std::to_string(level));
                std::unique_ptr<KERNEL_3X3_EFFECT> block, runs;
                if (sharpen) {
                    block.reset(new SHARP_3X3_EFFECT(SHARP_3X3_EFFECT::newArgs()));
                    runs.reset(new VECTOR_ROAD<SHARP_3X3_EFFECT>());
                } else {
                    block.reset(new BLUR_3X3_EFFECT(BLUR_3X3_EFFECT::newArgs()));
                    runs.reset(new VECTOR_ROAD<BLUR_3X3_EFFECT>());
                }
                block->setParam(level);
                runs->setParam(level);
                runs->setSetupFlag(FALSE);
                const std::vector<uint8_t> on_block = run(*block, picture);
                const std::vector<uint8_t> on_runs = run(*runs, picture);
                // The block road clamps colours to the alpha only when
                // sharpening; a blur of premultiplied pixels stays within.
                EXPECT_LE(worst(on_block, referenceConvolution(picture, kernel, 3, sharpen, false)), 1);
                // The store lays the runs over the picture: only opaque
                // results replace what was there.
                if (round != 2) {
                    EXPECT_LE(worst(on_runs, referenceConvolution(picture, kernel, 3, true, sharpen)), 1);
                }
            }
        }
        for (bool sharpen : {false, true}) {
            SCOPED_TRACE(sharpen ? "sharpen 5x5" : "blur 5x5");
            const float *kernel = sharpen ? SHARP_5X5_KERNEL : BLUR_5X5_KERNEL;
            std::unique_ptr<CONVOLUTION> block, runs;
            if (sharpen) {
                block.reset(new SHARP_5X5_EFFECT(SHARP_5X5_EFFECT::newArgs()));
                runs.reset(new VECTOR_ROAD<SHARP_5X5_EFFECT>());
            } else {
                block.reset(new BLUR_5X5_EFFECT(BLUR_5X5_EFFECT::newArgs()));
                runs.reset(new VECTOR_ROAD<BLUR_5X5_EFFECT>());
            }
            runs->setSetupFlag(FALSE);
            EXPECT_LE(worst(run(*block, picture), referenceConvolution(picture, kernel, 5, true, false)), 1);
            if (round != 2) {
                EXPECT_LE(worst(run(*runs, picture), referenceConvolution(picture, kernel, 5, true, sharpen)), 1);
            }
        }
    }
}

// The kernels' block road on every vector path: the same bytes as the
// plain walk, sums past either end and alpha convolved (the 5 x 5 kernels)
// or kept from the centre (edge), on boxes whose widths leave whole groups
// of pixels, a tail after them, or no group at all.
TEST_F(WindowFilters, BlockRoadKernelsGiveThePlainWalksBytesOnEveryPath)
{
    struct CASE {
        const char *name;
        std::function<CONVOLUTION *()> make;
    };
    const auto level = [](KERNEL_3X3_EFFECT *effect, int32_t n) {
        effect->setParam(n);
        return effect;
    };
    const CASE cases[] = {
        {"blur 3x3 level 1", [&] { return level(new BLUR_3X3_EFFECT(BLUR_3X3_EFFECT::newArgs()), 1); }},
        {"blur 3x3 level 2", [&] { return level(new BLUR_3X3_EFFECT(BLUR_3X3_EFFECT::newArgs()), 2); }},
        {"sharpen 3x3 level 1", [&] { return level(new SHARP_3X3_EFFECT(SHARP_3X3_EFFECT::newArgs()), 1); }},
        {"blur 5x5", [] { return new BLUR_5X5_EFFECT(BLUR_5X5_EFFECT::newArgs()); }},
        {"sharpen 5x5", [] { return new SHARP_5X5_EFFECT(SHARP_5X5_EFFECT::newArgs()); }},
        {"edge", [] { return new EDGE_EFFECT(EDGE_EFFECT::newArgs()); }},
        {"enhance edge", [] { return new ENHANCE_EDGE_EFFECT(ENHANCE_EDGE_EFFECT::newArgs()); }},
    };
    const uint32_t seed = pictureSeed();
    // Several pictures: a sum that crosses a rounding step only now and
    // then needs many bytes to show.
    for (uint32_t k = 0; k < 12; ++k) {
        const bool holes = k % 2 == 1;
        const auto picture = randomPicture(seed + 7u * k + 3u, holes);
        for (const CASE &c : cases) {
            for (uint32_t tile_width : {8u, 13u, 32u, 4u}) {
                SCOPED_TRACE(std::string(c.name) + " tile width " + std::to_string(tile_width) + " picture " +
                             std::to_string(k) + (holes ? " with holes" : " opaque") + " seed " +
                             std::to_string(seed));
                std::vector<uint8_t> plain, vector;
                for (const VECTOR_LIMIT limit : {VECTOR_LIMIT::None, VECTOR_LIMIT::Any}) {
                    setVectorLimit(limit);
                    std::unique_ptr<CONVOLUTION> effect(c.make());
                    effect->setSetupFlag(TRUE);
                    (limit == VECTOR_LIMIT::None ? plain : vector) = run(*effect, picture, tile_width, 8);
                }
                setVectorLimit(VECTOR_LIMIT::Any);
                ASSERT_EQ(vector, plain);
            }
        }
    }
}

// Average on random pictures with holes against the rule of each road:
// the block road averages every byte of the opaque pixels of the window
// (the source pixel where there is none), the vector road keeps the
// source alpha and scales the mean colour by it.
TEST_F(WindowFilters, AverageEqualsTheReferenceOnBothRoads)
{
    const uint32_t seed = pictureSeed();
    for (int32_t size : {2, 3, 5, 14, 31}) {
        const auto picture = randomPicture(seed + uint32_t(size), true);
        const int32_t hot = size / 2;
        std::vector<uint8_t> block_ref, vector_ref;
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) {
                int64_t sums[4] = {};
                int64_t n = 0;
                for (int32_t r = 0; r < size; ++r)
                    for (int32_t s = 0; s < size; ++s) {
                        if (at(picture, x + s - hot, y + r - hot, 0) == 0)
                            continue;
                        ++n;
                        for (int32_t k = 0; k < 4; ++k)
                            sums[k] += at(picture, x + s - hot, y + r - hot, k);
                    }
                const BYTES source = picture(x, y);
                BYTES b = source, v(4, 0);
                if (n > 0)
                    for (int32_t k = 0; k < 4; ++k)
                        b[size_t(k)] = uint8_t(sums[k] / n);
                if (b[0] == 0)
                    b = BYTES(4, 0);
                if (source[0] != 0) {
                    v[0] = source[0];
                    for (int32_t k = 1; k < 4; ++k)
                        v[size_t(k)] = uint8_t(sums[k] / n * source[0] / 255);
                }
                block_ref.insert(block_ref.end(), b.begin(), b.end());
                vector_ref.insert(vector_ref.end(), v.begin(), v.end());
            }
        // The block road's vector sums and its plain walk.
        for (VECTOR_LIMIT limit : {VECTOR_LIMIT::None, VECTOR_LIMIT::Any}) {
            setVectorLimit(limit);
            AVERAGE_EFFECT block(AVERAGE_EFFECT::newArgs());
            block.setWindowSize(size);
            EXPECT_EQ(run(block, picture, 8, 4), block_ref) << "window " << size << " vector limit " << int(limit);
        }
        setVectorLimit(VECTOR_LIMIT::Any);
        VECTOR_ROAD<AVERAGE_EFFECT> runs;
        runs.setWindowSize(size);
        EXPECT_EQ(run(runs, picture, 8, 4), vector_ref) << "window " << size;
    }
}

// One opaque pixel among transparent ones: on the block road every pixel
// whose window holds it takes its colour and full alpha; on the vector
// road the transparent pixels stay all zero.  A wholly transparent window
// gives all zero on both.
TEST_F(WindowFilters, AverageTransparentCases)
{
    auto lone = [](int32_t x, int32_t y) { return x == 6 && y == 6 ? BYTES{255, 90, 60, 30} : BYTES{0, 0, 0, 0}; };
    AVERAGE_EFFECT block(AVERAGE_EFFECT::newArgs());
    VECTOR_ROAD<AVERAGE_EFFECT> runs;
    block.setWindowSize(3);
    runs.setWindowSize(3);
    const std::vector<uint8_t> b = run(block, lone);
    const std::vector<uint8_t> v = run(runs, lone);
    auto pixel = [](const std::vector<uint8_t> &bytes, int32_t x, int32_t y) {
        return BYTES(bytes.begin() + (y * W + x) * 4, bytes.begin() + (y * W + x + 1) * 4);
    };
    EXPECT_EQ(pixel(b, 5, 7), (BYTES{255, 90, 60, 30}));
    EXPECT_EQ(pixel(b, 6, 6), (BYTES{255, 90, 60, 30}));
    EXPECT_EQ(pixel(b, 4, 6), (BYTES{0, 0, 0, 0}));
    EXPECT_EQ(pixel(v, 5, 7), (BYTES{0, 0, 0, 0}));
    EXPECT_EQ(pixel(v, 6, 6), (BYTES{255, 90, 60, 30}));
    EXPECT_EQ(pixel(v, 15, 15), (BYTES{0, 0, 0, 0}));
}

// Small windows over tiles with no transparent pixel take the direct
// sums; they must give the running sums' bytes for every pixel size, for
// window sides 2 to 5 (6 stays on the running sums), rows shorter than a
// vector or not a multiple of it, boxes touching or short of the
// picture's edges, tiles with a transparent pixel among those without
// (which keep the running sums), a partial effect opacity (results
// written through the store rather than into its pages), and at 1, 2, 4
// and 8 threads.
TEST_F(WindowFilters, AverageDirectSumsGiveTheRunningSumsBytes)
{
    const uint32_t seed = pictureSeed();
    struct SHAPE {
        int32_t w, h;
        uint32_t tw, th;
    };
    // The last has more tile rows than one box of the worker pool takes.
    const SHAPE shapes[] = {{1, 1, 8, 8}, {3, 7, 4, 4}, {9, 2, 8, 8}, {37, 21, 16, 8}, {70, 33, 32, 16}, {23, 45, 16, 8}};
    int32_t direct_runs = 0, direct_cases = 0;
    uint64_t index = 0;  // sanitized builds take a share of the cases
    for (int32_t size : {2, 3, 4, 5, 6})
        for (Otype type : {OTYPE_GRAYA, OTYPE_RGBA, OTYPE_CMYKA})
            for (const SHAPE &shape : shapes) {
                if (sanitizedSkips(index++))
                    continue;
                if (size <= 5)
                    direct_cases += 2 * 2;  // both boxes, both opacities
                const int32_t bpp = pixBytesPerPixel[type];
                const int32_t w = shape.w, h = shape.h;
                std::mt19937 gen(seed + uint32_t(size * 1000 + type * 100 + w));
                // Alpha 1 to 255, white and black runs among noise, and a
                // few transparent pixels in the last rows only.
                auto pixels = std::make_shared<std::vector<BYTES>>();
                for (int32_t i = 0; i < w * h; ++i) {
                    BYTES p(static_cast<size_t>(bpp));
                    const int kind = int(gen() % 4);
                    for (uint8_t &b : p)
                        b = kind == 0 ? 255 : kind == 1 ? 1 : uint8_t(gen());
                    if (p[0] == 0 || (i / w >= h - 2 && gen() % 5 == 0))
                        p[0] = i / w >= h - 2 ? 0 : 1;
                    if (p[0] == 0)
                        std::fill(p.begin(), p.end(), 0);
                    else if (bpp > 1)
                        for (size_t k = 1; k < p.size(); ++k)
                            p[k] = std::min(p[k], p[0]);
                    pixels->push_back(p);
                }
                const auto value = [pixels, w, h, bpp](int32_t x, int32_t y) {
                    return x < w && y < h ? (*pixels)[size_t(y * w + x)] : BYTES(size_t(bpp), 0);
                };
                const BBOX boxes[] = {BBOX(0, 0, w - 1, h - 1),
                                      BBOX(std::min(1, h - 1), std::min(2, w - 1), std::max(w - 2, std::min(2, w - 1)),
                                           std::max(h - 3, std::min(1, h - 1)))};
                for (const BBOX &box : boxes)
                    for (int32_t opacity : {255, 128}) {
                        std::vector<uint8_t> reference;
                        for (int32_t road = 0; road < 5; ++road) {
                            const int32_t threads[] = {1, 1, 2, 4, 8};
                            setWorkerCount(threads[road]);
                            MEMORY_TEST_STORE *store =
                                paintedStore(uint32_t(w), uint32_t(h), type, shape.tw, shape.th, value);
                            FIXED_WINDOW_AVERAGE average;
                            average.setWindowSize(size);
                            average.setDirectSums(road == 0 ? FALSE : TRUE);
                            store->effect(box, &average, opacity);
                            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
                            if (road == 1 && average.viewsDirectSums())
                                ++direct_runs;
                            const std::vector<uint8_t> got = storeBytes(store, w, h);
                            if (road == 0)
                                reference = got;
                            else
                                ASSERT_EQ(got, reference)
                                    << "window " << size << " type " << type << " " << w << "x" << h << " box "
                                    << box.left << "," << box.top << " opacity " << opacity << " road " << road
                                    << " seed " << seed;
                        }
                    }
            }
    setWorkerCount(0);
    // Every side up to 5 took the direct sums.
    EXPECT_GT(direct_cases, 0);
    EXPECT_EQ(direct_runs, direct_cases);
}

// The Gaussian on both roads against a plain separable convolution with
// the same weights: within three levels (the table holds each product to
// a quarter level, and a wide kernel adds many); the two roads give the
// same bytes.
TEST_F(WindowFilters, GaussianEqualsTheReferenceOnBothRoads)
{
    const uint32_t seed = pictureSeed();
    for (float radius : {0.5f, 1.0f, 2.5f, 7.0f}) {
        const auto picture = randomPicture(seed + uint32_t(radius * 10), false);
        // The weights as the effect builds them, from the normal density.
        const double sigma = radius;
        const int32_t count = int32_t(3.0 * sigma + 1.9999);
        std::vector<double> w(static_cast<size_t>(count));
        double total = 0.0;
        for (int32_t i = 0; i < count; ++i) {
            w[size_t(i)] = std::exp(-0.5 * (i / sigma) * (i / sigma));
            total += i == 0 ? w[0] : 2.0 * w[size_t(i)];
        }
        int32_t j = count;
        for (int32_t i = 1; i < count; ++i)
            if (w[size_t(i)] / total < 0.0009803922) {
                j = i;
                break;
            }
        double kept = 0.0;
        for (int32_t i = 0; i < j; ++i)
            kept += i == 0 ? w[0] : 2.0 * w[size_t(i)];
        auto pass = [&](const std::vector<double> &in, bool across) {
            std::vector<double> out(in.size());
            for (int32_t y = 0; y < H; ++y)
                for (int32_t x = 0; x < W; ++x)
                    for (int32_t k = 0; k < 4; ++k) {
                        double sum = 0.0;
                        for (int32_t d = 1 - j; d < j; ++d) {
                            const int32_t sx = across ? std::clamp(x + d, 0, W - 1) : x;
                            const int32_t sy = across ? y : std::clamp(y + d, 0, H - 1);
                            sum += w[size_t(std::abs(d))] / kept * in[size_t((sy * W + sx) * 4 + k)];
                        }
                        out[size_t((y * W + x) * 4 + k)] = sum;
                    }
            return out;
        };
        std::vector<double> source;
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x)
                for (uint8_t b : picture(x, y))
                    source.push_back(b);
        const std::vector<double> blurred = pass(pass(source, false), true);
        std::vector<uint8_t> expected;
        for (double v : blurred)
            expected.push_back(uint8_t(std::clamp(std::lround(v), 0l, 255l)));
        GAUSSIAN_BLUR_EFFECT block(GAUSSIAN_BLUR_EFFECT::newArgs());
        VECTOR_ROAD<GAUSSIAN_BLUR_EFFECT> runs;
        block.setRadius(radius);
        runs.setRadius(radius);
        const std::vector<uint8_t> on_block = run(block, picture, 8, 6);
        EXPECT_LE(worst(on_block, expected), 3) << "radius " << radius;
        EXPECT_EQ(run(runs, picture, 8, 6), on_block) << "radius " << radius;
    }
}

// The block roads work tiles on the worker pool: 1 and 4 threads give the
// same bytes.
TEST_F(WindowFilters, SameBytesAtEveryThreadCount)
{
    const auto value = [](int32_t x, int32_t y) {
        return BYTES{255, uint8_t(x * 7 + y * 3), uint8_t(x * y), uint8_t((x ^ y) * 5)};
    };
    for (int32_t which = 0; which < 3; ++which) {
        std::vector<uint8_t> results[2];
        const int32_t threads[2] = {1, 4};
        for (int i = 0; i < 2; ++i) {
            setWorkerCount(threads[i]);
            MEMORY_TEST_STORE *store = paintedStore(200, 70, OTYPE_RGBA, 16, 16, value);
            std::unique_ptr<EFFECT> effect;
            if (which == 0) {
                auto *blur = new BLUR_3X3_EFFECT(BLUR_3X3_EFFECT::newArgs());
                blur->setParam(2);
                effect.reset(blur);
            } else if (which == 1) {
                auto *gauss = new GAUSSIAN_BLUR_EFFECT(GAUSSIAN_BLUR_EFFECT::newArgs());
                gauss->setRadius(3.0f);
                effect.reset(gauss);
            } else {
                auto *average = new AVERAGE_EFFECT(AVERAGE_EFFECT::newArgs());
                average->setWindowSize(5);
                effect.reset(average);
            }
            store->effect(BBOX(3, 5, 190, 66), effect.get(), 255);
            results[i] = storeBytes(store, 200, 70);
        }
        setWorkerCount(0);
        EXPECT_EQ(results[0], results[1]) << "effect " << which;
    }
}

// The Gaussian's fast road walks whole spans of bytes by default; walking
// line by line through the packed table must give the same bytes, for
// every pixel size, for lines shorter than a vector or not a multiple of
// it, single rows and columns, boxes touching or short of the picture's
// edges, and any thread count.
TEST_F(WindowFilters, GaussianSpanWalkMatchesTheLineWalk)
{
    const uint32_t seed = pictureSeed();
    struct SHAPE {
        int32_t w, h;
        uint32_t tw, th;
    };
    const SHAPE shapes[] = {{1, 1, 8, 8}, {1, 9, 8, 8}, {9, 1, 8, 8}, {3, 5, 4, 4}, {7, 13, 8, 4}, {33, 17, 16, 8},
                            {130, 21, 64, 16}};
    bool changed = false;
    uint64_t index = 0;  // sanitized builds take a share of the cases
    for (float radius : {0.5f, 1.0f, 2.0f, 3.5f, 7.0f})
        for (Otype type : {OTYPE_GRAYA, OTYPE_RGBA, OTYPE_CMYKA})
            for (const SHAPE &shape : shapes)
                for (int32_t threads : {1, 3}) {
                    if (sanitizedSkips(index++))
                        continue;
                    const int32_t bpp = pixBytesPerPixel[type];
                    std::mt19937 gen(seed + uint32_t(radius * 10) + uint32_t(shape.w * 31 + shape.h));
                    auto pixels = std::make_shared<std::vector<BYTES>>();
                    for (int32_t i = 0; i < shape.w * shape.h; ++i) {
                        BYTES p(static_cast<size_t>(bpp));
                        for (uint8_t &b : p)
                            b = uint8_t(gen());
                        pixels->push_back(p);
                    }
                    const int32_t w = shape.w, h = shape.h;
                    const auto value = [pixels, w, h, bpp](int32_t x, int32_t y) {
                        return x < w && y < h ? (*pixels)[size_t(y * w + x)] : BYTES(size_t(bpp), 0);
                    };
                    // The whole picture, and a box short of every edge.
                    const BBOX boxes[] = {BBOX(0, 0, w - 1, h - 1),
                                          BBOX(std::min(1, h - 1), std::min(1, w - 1), std::max(w - 2, std::min(1, w - 1)),
                                               std::max(h - 2, std::min(1, h - 1)))};
                    for (const BBOX &box : boxes) {
                        // Spans with every vector path, spans held to SSE2 (no
                        // multiply road), the line walk.
                        std::vector<uint8_t> results[3];
                        for (int walk = 0; walk < 3; ++walk) {
                            setWorkerCount(threads);
                            setVectorLimit(walk == 1 ? VECTOR_LIMIT::Sse2 : VECTOR_LIMIT::Any);
                            MEMORY_TEST_STORE *store = paintedStore(uint32_t(w), uint32_t(h), type, shape.tw,
                                                                    shape.th, value);
                            GAUSSIAN_BLUR_EFFECT gauss(GAUSSIAN_BLUR_EFFECT::newArgs());
                            gauss.setRadius(radius);
                            gauss.setSpanWalk(walk == 2 ? FALSE : TRUE);
                            store->effect(box, &gauss, 255);
                            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
                            results[walk] = storeBytes(store, w, h);
                        }
                        std::vector<uint8_t> source;
                        for (int32_t y = 0; y < h; ++y)
                            for (int32_t x = 0; x < w; ++x)
                                for (uint8_t b : value(x, y))
                                    source.push_back(b);
                        changed = changed || results[2] != source;
                        for (int walk = 0; walk < 2; ++walk)
                            ASSERT_EQ(results[walk], results[2])
                                << "radius " << radius << " type " << type << " " << w << "x" << h << " box "
                                << box.left << "," << box.top << " threads " << threads << " walk " << walk
                                << " seed " << seed;
                    }
                }
    setVectorLimit(VECTOR_LIMIT::Any);
    setWorkerCount(0);
    EXPECT_TRUE(changed);
}

// Kernels whose products all have a linear form take the multiply road
// (each product of the table computed eight at a time in 32-bit lanes, or
// sixteen in 16-bit lanes), up to the widest blur; it must give the
// table's bytes, the same as the span walk without it and the line walk,
// in either lane width, for every pixel size and at 1, 2, 4 and 8
// threads.
TEST_F(WindowFilters, GaussianMultiplyRoadGivesTheTablesBytes)
{
    const uint32_t seed = pictureSeed();
    for (float radius : {0.4f, 0.5f, 0.75f, 1.0f, 1.3f, 3.5f, 10.0f, 50.0f}) {
        MEMORY_TEST_STORE *probe_store = memoryStore(20, 20, OTYPE_RGBA, 16, 16);
        GAUSSIAN_BLUR_EFFECT probe(GAUSSIAN_BLUR_EFFECT::newArgs());
        probe.setRadius(radius);
        probe.initEffect(probe_store, OTYPE_RGBA);
        const bool small = (probe.viewKernelLength() - 1) / 2 <= CONVOLUTION::MULTIPLY_REACH;
        EXPECT_EQ(probe.viewsMultiplyRoad(), small) << "radius " << radius;
        // The blurs' products all have a 16-bit form too.
        EXPECT_EQ(probe.viewsWordLanes(), small) << "radius " << radius;
        probe.endEffect();
        for (Otype type : {OTYPE_GRAYA, OTYPE_RGBA, OTYPE_CMYKA}) {
            if (sanitizedSkips(uint64_t(radius * 100) * 3 + uint64_t(type)))
                continue;  // sanitized builds take a share of the cases
            const int32_t bpp = pixBytesPerPixel[type];
            constexpr int32_t w = 77, h = 41;
            std::mt19937 gen(seed + uint32_t(radius * 100) + uint32_t(type));
            auto pixels = std::make_shared<std::vector<BYTES>>();
            for (int32_t i = 0; i < w * h; ++i) {
                BYTES p(static_cast<size_t>(bpp));
                // Runs of white and black among noise reach the table's ends.
                const int kind = int(gen() % 4);
                for (uint8_t &b : p)
                    b = kind == 0 ? 255 : kind == 1 ? 0 : uint8_t(gen());
                pixels->push_back(p);
            }
            const auto value = [pixels, bpp](int32_t x, int32_t y) {
                return x < w && y < h ? (*pixels)[size_t(y * w + x)] : BYTES(size_t(bpp), 0);
            };
            std::vector<uint8_t> reference;
            // The line walk, then the span walk with vectors up to SSE2 only,
            // the multiply road in 32-bit lanes, then the default road at
            // each thread count.
            for (int road = 0; road < 7; ++road) {
                const int32_t threads[] = {1, 1, 1, 1, 2, 4, 8};
                setWorkerCount(threads[road]);
                setVectorLimit(road == 1 ? VECTOR_LIMIT::Sse2 : VECTOR_LIMIT::Any);
                MEMORY_TEST_STORE *store = paintedStore(uint32_t(w), uint32_t(h), type, 16, 8, value);
                GAUSSIAN_BLUR_EFFECT gauss(GAUSSIAN_BLUR_EFFECT::newArgs());
                gauss.setRadius(radius);
                gauss.setSpanWalk(road == 0 ? FALSE : TRUE);
                gauss.setWordLanes(road == 2 ? FALSE : TRUE);
                store->effect(BBOX(2, 1, w - 2, h - 1), &gauss, 255);
                ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
                const std::vector<uint8_t> got = storeBytes(store, w, h);
                if (road == 0)
                    reference = got;
                else
                    ASSERT_EQ(got, reference) << "radius " << radius << " type " << type << " road " << road
                                              << " seed " << seed;
            }
            setVectorLimit(VECTOR_LIMIT::Any);
            setWorkerCount(0);
        }
    }
}
