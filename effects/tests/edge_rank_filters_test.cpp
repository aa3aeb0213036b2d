// The edge, rank and relief filters over small pictures: worked pixels,
// both roads against plain reference computations on seeded random
// pictures (LW_EDGE_RANK_SEED overrides the seed, which every failure
// names), the same bytes at 1 and 4 threads, and ImageMagick where it has
// the same filter.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "effects/edge_effects.h"
#include "effects/emboss.h"
#include "effects/motion_blur.h"
#include "effects/rank_effects.h"
#include "effects/tests/point_fixtures.h"
#include "effects/tests/ppm_fixtures.h"
#include "effects/trace_contours.h"
#include "effects/unsharp_mask.h"
#include "foundation/worker_pool.h"
#include "kernels/otype.h"
#include "kernels/vector_paths.h"

namespace {

using PICTURE_FN = std::function<BYTES(int32_t, int32_t)>;

uint32_t edgeRankSeed()
{
    const char *text = std::getenv("LW_EDGE_RANK_SEED");
    return text != nullptr ? uint32_t(std::strtoul(text, nullptr, 10)) : 20261213u;
}

constexpr int32_t ER_W = 21, ER_H = 17;

// A random RGB picture: opaque, or with alpha 0 or 255 only (`holes`).
PICTURE_FN erRandomPicture(uint32_t seed, bool holes)
{
    auto pixels = std::make_shared<std::vector<BYTES>>();
    std::mt19937 gen(seed);
    for (int32_t i = 0; i < ER_W * ER_H; ++i) {
        const bool clear = holes && gen() % 4 == 0;
        pixels->push_back(clear ? BYTES{0, 0, 0, 0} : BYTES{255, uint8_t(gen()), uint8_t(gen()), uint8_t(gen())});
    }
    return [pixels](int32_t x, int32_t y) {
        return x < ER_W && y < ER_H ? (*pixels)[size_t(y * ER_W + x)] : BYTES{0, 0, 0, 0};
    };
}

// Byte k of the pixel at (x, y), the picture's edges repeated.
int32_t erAt(const PICTURE_FN &value, int32_t x, int32_t y, int32_t k)
{
    return value(std::clamp(x, 0, ER_W - 1), std::clamp(y, 0, ER_H - 1))[size_t(k)];
}

// A picture of per-pixel results, row by row.
template <class PIXEL>
std::vector<uint8_t> erEveryPixel(PIXEL pixel)
{
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < ER_H; ++y)
        for (int32_t x = 0; x < ER_W; ++x) {
            const BYTES p = pixel(x, y);
            out.insert(out.end(), p.begin(), p.end());
        }
    return out;
}

BYTES erPixelOf(const std::vector<uint8_t> &bytes, int32_t x, int32_t y, int32_t bpp = 4)
{
    return BYTES(bytes.begin() + (y * ER_W + x) * bpp, bytes.begin() + (y * ER_W + x + 1) * bpp);
}

// Straight alpha-0/255 pixels as the overlay stores them.
BYTES erStored(BYTES p)
{
    if (p[0] == 0)
        std::fill(p.begin(), p.end(), 0);
    return p;
}

class EdgeRankFilters : public PointEffectTest {
protected:
    std::vector<uint8_t> run(EFFECT &effect, const PICTURE_FN &value, uint32_t tw = 8, uint32_t th = 6,
                             Otype type = OTYPE_RGBA, int32_t scale = 1)
    {
        MEMORY_TEST_STORE *store = paintedStore(ER_W, ER_H, type, tw, th, value, scale);
        store->effect(BBOX(0, 0, ER_W - 1, ER_H - 1), &effect, 255);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        return storeBytes(store, ER_W, ER_H);
    }
    // Both roads of an effect class with the same settings.
    template <class FX, class SET>
    void bothRoads(const PICTURE_FN &value, SET set, std::vector<uint8_t> *block, std::vector<uint8_t> *runs,
                   Otype type = OTYPE_RGBA)
    {
        FX on_block(FX::newArgs());
        VECTOR_ROAD<FX> on_runs;
        set(on_block);
        set(on_runs);
        *block = run(on_block, value, 8, 6, type);
        *runs = run(on_runs, value, 8, 6, type);
    }
};

} // namespace

// Maximum, minimum and median on random pictures with and without holes,
// windows 2, 3, 5, 9 and 16 (windows taller than a tile and wider than
// half the picture), against the rules of each road computed pixel by
// pixel.
TEST_F(EdgeRankFilters, RankFiltersEqualPlainReferences)
{
    const uint32_t seed = edgeRankSeed();
    for (uint32_t round = 0; round < 2; ++round) {
        const auto picture = erRandomPicture(seed + round, round == 1);
        for (int32_t n : {2, 3, 5, 9, 16}) {
            SCOPED_TRACE("seed " + std::to_string(seed + round) + " window " + std::to_string(n));
            const int32_t hot = n / 2;
            auto window = [&](int32_t x, int32_t y, auto visit) {
                for (int32_t r = 0; r < n; ++r)
                    for (int32_t s = 0; s < n; ++s)
                        visit(x + s - hot, y + r - hot);
            };
            for (bool largest : {true, false}) {
                SCOPED_TRACE(largest ? "maximum" : "minimum");
                const auto block_ref = erEveryPixel([&](int32_t x, int32_t y) {
                    BYTES p(4, largest ? 0 : 255);
                    window(x, y, [&](int32_t sx, int32_t sy) {
                        for (int32_t k = 0; k < 4; ++k) {
                            const int32_t v = erAt(picture, sx, sy, k);
                            p[size_t(k)] = uint8_t(largest ? std::max<int32_t>(p[size_t(k)], v)
                                                           : std::min<int32_t>(p[size_t(k)], v));
                        }
                    });
                    return erStored(p);
                });
                const auto vector_ref = erEveryPixel([&](int32_t x, int32_t y) {
                    BYTES p(4, 0);
                    if (erAt(picture, x, y, 0) == 0)
                        return p;
                    p[0] = 255;
                    for (int32_t k = 1; k < 4; ++k) {
                        int32_t e = largest ? 0 : 255;
                        window(x, y, [&](int32_t sx, int32_t sy) {
                            if (erAt(picture, sx, sy, 0) != 0)
                                e = largest ? std::max(e, erAt(picture, sx, sy, k)) : std::min(e, erAt(picture, sx, sy, k));
                        });
                        p[size_t(k)] = uint8_t(e);
                    }
                    return p;
                });
                std::vector<uint8_t> block, runs;
                if (largest)
                    bothRoads<MAXIMUM_EFFECT>(picture, [n](auto &e) { e.setWindowSize(n); }, &block, &runs);
                else
                    bothRoads<MINIMUM_EFFECT>(picture, [n](auto &e) { e.setWindowSize(n); }, &block, &runs);
                EXPECT_EQ(block, block_ref);
                EXPECT_EQ(runs, vector_ref);
            }
            // The median: the smallest value whose running count reaches
            // half the total; colours over the opaque pixels only.
            const auto median_ref = erEveryPixel([&](int32_t x, int32_t y) {
                BYTES p(4, 0);
                for (int32_t k = 0; k < 4; ++k) {
                    std::vector<int32_t> values;
                    window(x, y, [&](int32_t sx, int32_t sy) {
                        if (k == 0 || erAt(picture, sx, sy, 0) != 0)
                            values.push_back(erAt(picture, sx, sy, k));
                    });
                    std::sort(values.begin(), values.end());
                    const size_t half = values.size() / 2;
                    p[size_t(k)] = values.empty() ? 0 : uint8_t(values[half == 0 ? 0 : half - 1]);
                }
                return erStored(p);
            });
            std::vector<uint8_t> block, runs;
            bothRoads<MEDIAN_EFFECT>(picture, [n](auto &e) { e.setWindowSize(n); }, &block, &runs);
            EXPECT_EQ(block, median_ref) << "median";
            // The store lays the runs over the picture: only opaque
            // results replace what was there.
            if (round == 0) {
                EXPECT_EQ(runs, median_ref) << "median";
            }
        }
    }
}

// A white dot in black grows to a 3 x 3 square under the maximum; on a
// CMYK store the maximum takes the least ink, so a lone inked pixel
// disappears and the minimum spreads it.  The median of 1 to 9 is 4; of
// a window with one opaque pixel, that pixel's colour with alpha 0.
TEST_F(EdgeRankFilters, WorkedRankPixels)
{
    auto dot = [](int32_t x, int32_t y) { return x == 6 && y == 6 ? BYTES{255, 255, 255, 255} : BYTES{255, 0, 0, 0}; };
    MAXIMUM_EFFECT maximum(MAXIMUM_EFFECT::newArgs());
    maximum.setWindowSize(3);
    const auto grown = run(maximum, dot);
    for (int32_t y = 4; y <= 8; ++y)
        for (int32_t x = 4; x <= 8; ++x) {
            const bool inside = std::abs(x - 6) <= 1 && std::abs(y - 6) <= 1;
            EXPECT_EQ(erPixelOf(grown, x, y), inside ? BYTES({255, 255, 255, 255}) : BYTES({255, 0, 0, 0}))
                << x << "," << y;
        }
    auto inked = [](int32_t x, int32_t y) {
        return x == 6 && y == 6 ? BYTES{255, 200, 100, 50, 25} : BYTES{255, 0, 0, 0, 0};
    };
    MAXIMUM_EFFECT light(MAXIMUM_EFFECT::newArgs());
    light.setWindowSize(3);
    const auto shrunk = run(light, inked, 8, 6, OTYPE_CMYKA);
    EXPECT_EQ(erPixelOf(shrunk, 6, 6, 5), (BYTES{255, 0, 0, 0, 0}));
    MINIMUM_EFFECT dark(MINIMUM_EFFECT::newArgs());
    dark.setWindowSize(3);
    const auto spread = run(dark, inked, 8, 6, OTYPE_CMYKA);
    EXPECT_EQ(erPixelOf(spread, 5, 7, 5), (BYTES{255, 200, 100, 50, 25}));

    auto nine = [](int32_t x, int32_t y) {
        const uint8_t v = uint8_t(std::clamp(y - 5, 0, 2) * 3 + std::clamp(x - 5, 0, 2) + 1);
        return BYTES{255, v, v, v};
    };
    MEDIAN_EFFECT median(MEDIAN_EFFECT::newArgs());
    median.setWindowSize(3);
    EXPECT_EQ(erPixelOf(run(median, nine), 6, 6), (BYTES{255, 4, 4, 4}));
    auto lone = [](int32_t x, int32_t y) { return x == 6 && y == 6 ? BYTES{255, 90, 60, 30} : BYTES{0, 0, 0, 0}; };
    VECTOR_ROAD<MEDIAN_EFFECT> runs;
    runs.setWindowSize(3);
    // Eight transparent pixels: the alpha's median is 0, so the result is
    // all zero (which the vector road lays over the pixel, leaving it).
    MEDIAN_EFFECT block(MEDIAN_EFFECT::newArgs());
    block.setWindowSize(3);
    EXPECT_EQ(erPixelOf(run(block, lone), 6, 6), (BYTES{0, 0, 0, 0}));
    EXPECT_EQ(erPixelOf(run(runs, lone), 6, 6), lone(6, 6));
}

// Despeckle: threshold 0 changes nothing; with 100 a pixel 10 above eight
// equal neighbours (differences 80) takes the window's mean, one 20 above
// (160) stays; random pictures against the rule on both roads; the window
// stays 3 x 3 whatever size is stored and at a reduced scale.
TEST_F(EdgeRankFilters, DespeckleSmoothsOnlyQuietPixels)
{
    const int32_t v = 100;
    for (int32_t bump : {10, 20}) {
        auto speck = [bump](int32_t x, int32_t y) {
            const uint8_t c = uint8_t(x == 6 && y == 6 ? v + bump : v);
            return BYTES{255, c, c, c};
        };
        for (int32_t threshold : {0, 100}) {
            std::vector<uint8_t> block, runs;
            bothRoads<DESPECKLE_EFFECT>(speck, [threshold](auto &e) { e.setThreshold(threshold); }, &block, &runs);
            const uint8_t expected = uint8_t(threshold == 100 && bump == 10 ? (9 * v + bump) / 9 : v + bump);
            EXPECT_EQ(erPixelOf(block, 6, 6), (BYTES{255, expected, expected, expected})) << bump << " " << threshold;
            EXPECT_EQ(runs, block) << bump << " " << threshold;
        }
    }
    const uint32_t seed = edgeRankSeed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    const auto picture = erRandomPicture(seed, true);
    const int32_t threshold = 600;
    const auto reference = erEveryPixel([&](int32_t x, int32_t y) {
        BYTES p = picture(x, y);
        if (p[0] == 0)
            return p;
        bool quiet = true;
        for (int32_t c = 1; c < 4; ++c) {
            int32_t d = 0;
            for (int32_t r = -1; r <= 1; ++r)
                for (int32_t s = -1; s <= 1; ++s)
                    d += std::abs(p[size_t(c)] - erAt(picture, x + s, y + r, c));
            quiet = quiet && d < threshold;
        }
        if (quiet)
            for (int32_t c = 1; c < 4; ++c) {
                int32_t sum = 0;
                for (int32_t r = -1; r <= 1; ++r)
                    for (int32_t s = -1; s <= 1; ++s)
                        sum += erAt(picture, x + s, y + r, c);
                p[size_t(c)] = uint8_t(sum / 9);
            }
        return p;
    });
    std::vector<uint8_t> block, runs;
    bothRoads<DESPECKLE_EFFECT>(picture, [](auto &e) { e.setThreshold(600); e.setWindowSize(7); }, &block, &runs);
    EXPECT_EQ(block, reference);
    EXPECT_EQ(runs, reference);
    MEMORY_TEST_STORE *half = memoryStore(20, 20, OTYPE_RGBA, 16, 16, 2);
    DESPECKLE_EFFECT effect(DESPECKLE_EFFECT::newArgs());
    effect.setWindowSize(9);
    effect.initEffect(half, OTYPE_RGBA);
    EXPECT_EQ(effect.viewWindowWidth(), 3);
    effect.endEffect();
}

// Trace contours: a uniform picture has no contour (white, or no ink in
// CMYK); level 30 mode 1: 31 beside a 29 is on the contour, 31 among 30
// is not; a transparent neighbour makes no contour in mode 1; random
// pictures against the rule on both roads in both modes.
TEST_F(EdgeRankFilters, TraceContoursFollowsTheLevel)
{
    auto uniform = [](int32_t, int32_t) { return BYTES{255, 80, 80, 80}; };
    auto uniform_cmyk = [](int32_t, int32_t) { return BYTES{255, 80, 80, 80, 80}; };
    TRACE_CONTOURS_EFFECT a(TRACE_CONTOURS_EFFECT::newArgs());
    TRACE_CONTOURS_EFFECT b(TRACE_CONTOURS_EFFECT::newArgs());
    EXPECT_EQ(erPixelOf(run(a, uniform), 3, 3), (BYTES{255, 255, 255, 255}));
    EXPECT_EQ(erPixelOf(run(b, uniform_cmyk, 8, 6, OTYPE_CMYKA), 3, 3, 5), (BYTES{255, 0, 0, 0, 0}));
    auto step = [](int32_t low, bool clear) {
        return [low, clear](int32_t x, int32_t y) {
            if (x == 5 && y == 6)
                return clear ? BYTES{0, 0, 0, 0} : BYTES{255, uint8_t(low), uint8_t(low), uint8_t(low)};
            return x == 6 && y == 6 ? BYTES{255, 31, 31, 31} : BYTES{255, 30, 30, 30};
        };
    };
    const struct {
        int32_t low;
        bool clear;
        uint8_t expected;
    } cases[] = {{29, false, 0}, {30, false, 255}, {0, true, 255}};
    for (const auto &c : cases) {
        std::vector<uint8_t> block, runs;
        bothRoads<TRACE_CONTOURS_EFFECT>(step(c.low, c.clear), [](auto &) {}, &block, &runs);
        EXPECT_EQ(erPixelOf(block, 6, 6), (BYTES{255, c.expected, c.expected, c.expected})) << c.low;
        EXPECT_EQ(runs, block) << c.low;
    }
    const uint32_t seed = edgeRankSeed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    const auto picture = erRandomPicture(seed + 7, false);
    for (uint8_t mode : {uint8_t(1), uint8_t(0)}) {
        const int32_t level = 128;
        const auto reference = erEveryPixel([&](int32_t x, int32_t y) {
            BYTES p(4, 255);
            for (int32_t c = 1; c < 4; ++c) {
                const int32_t m = erAt(picture, x, y, c);
                bool beyond = false;
                for (int32_t r = -1; r <= 1; ++r)
                    for (int32_t s = -1; s <= 1; ++s) {
                        const int32_t n = erAt(picture, x + s, y + r, c);
                        beyond = beyond || (mode == 1 ? n < level : n > level);
                    }
                const bool on = (mode == 1 ? m > level : m < level) && beyond;
                p[size_t(c)] = on ? 0 : 255;
            }
            return p;
        });
        std::vector<uint8_t> block, runs;
        bothRoads<TRACE_CONTOURS_EFFECT>(picture, [&](auto &e) { e.setParams(level, mode); }, &block, &runs);
        EXPECT_EQ(block, reference) << "mode " << int(mode);
        EXPECT_EQ(runs, reference) << "mode " << int(mode);
    }
}

// The gradient: flat is white (no ink in CMYK), a step from 0 to 255 is
// black (full ink), both roads alike in both types; random pictures with
// holes against 255 - (|V| + |H|) held to the alpha.
TEST_F(EdgeRankFilters, GradientFindsEdges)
{
    auto flat = [](int32_t, int32_t) { return BYTES{255, 90, 90, 90}; };
    auto step = [](int32_t x, int32_t) { return x < 6 ? BYTES{255, 0, 0, 0} : BYTES{255, 255, 255, 255}; };
    auto step_cmyk = [](int32_t x, int32_t) { return x < 6 ? BYTES{255, 0, 0, 0, 0} : BYTES{255, 255, 255, 255, 255}; };
    std::vector<uint8_t> block, runs;
    bothRoads<GRADIENT_EFFECT>(flat, [](auto &) {}, &block, &runs);
    EXPECT_EQ(erPixelOf(block, 4, 4), (BYTES{255, 255, 255, 255}));
    EXPECT_EQ(runs, block);
    bothRoads<GRADIENT_EFFECT>(step, [](auto &) {}, &block, &runs);
    EXPECT_EQ(erPixelOf(block, 6, 4), (BYTES{255, 0, 0, 0}));
    EXPECT_EQ(erPixelOf(block, 2, 4), (BYTES{255, 255, 255, 255}));
    EXPECT_EQ(runs, block);
    bothRoads<GRADIENT_EFFECT>(step_cmyk, [](auto &) {}, &block, &runs, OTYPE_CMYKA);
    EXPECT_EQ(erPixelOf(block, 5, 4, 5), (BYTES{255, 255, 255, 255, 255}));
    EXPECT_EQ(erPixelOf(block, 2, 4, 5), (BYTES{255, 0, 0, 0, 0}));
    EXPECT_EQ(runs, block) << "the two roads agree on CMYK";

    const uint32_t seed = edgeRankSeed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    const auto picture = erRandomPicture(seed + 3, true);
    const auto reference = erEveryPixel([&](int32_t x, int32_t y) {
        BYTES p(4, 0);
        const int32_t a = erAt(picture, x, y, 0);
        p[0] = uint8_t(a);
        for (int32_t c = 1; c < 4; ++c) {
            auto v = [&](int32_t s, int32_t r) { return erAt(picture, x + s, y + r, c); };
            const int32_t vert = v(-1, 1) + v(0, 1) + v(1, 1) - v(-1, -1) - v(0, -1) - v(1, -1);
            const int32_t hori = v(1, -1) + v(1, 0) + v(1, 1) - v(-1, -1) - v(-1, 0) - v(-1, 1);
            p[size_t(c)] = uint8_t(std::clamp(255 - std::abs(vert) - std::abs(hori), 0, a));
        }
        return erStored(p);
    });
    bothRoads<GRADIENT_EFFECT>(picture, [](auto &) {}, &block, &runs);
    EXPECT_EQ(block, reference);
    EXPECT_EQ(runs, reference);
}

// Enhance edges: a flat area stays on both roads; on the block road a
// lone pixel of 100 among 0 has D = 682.8 and becomes 100 + 43; a
// transparent hotspot keeps its pixel while its opaque neighbours are
// enhanced; on the vector road a vertical edge gets the horizontal term.
// The fixed kernels: the enhance kernel keeps a flat area, the edge
// kernel gives 0 colours with the source alpha, on both roads.
TEST_F(EdgeRankFilters, EdgeEnhancementAndFixedKernels)
{
    auto flat = [](int32_t, int32_t) { return BYTES{255, 120, 60, 200}; };
    std::vector<uint8_t> block, runs;
    bothRoads<JX_EDGE_EFFECT>(flat, [](auto &) {}, &block, &runs);
    EXPECT_EQ(erPixelOf(block, 5, 5), flat(0, 0));
    EXPECT_EQ(runs, block);
    auto lone = [](int32_t x, int32_t y) { return x == 6 && y == 6 ? BYTES{255, 100, 100, 100} : BYTES{255, 0, 0, 0}; };
    JX_EDGE_EFFECT enhance(JX_EDGE_EFFECT::newArgs());
    EXPECT_EQ(erPixelOf(run(enhance, lone), 6, 6), (BYTES{255, 143, 143, 143}));
    auto hole = [](int32_t x, int32_t y) {
        if (x == 6 && y == 6)
            return BYTES{0, 0, 0, 0};
        return x == 7 && y == 7 ? BYTES{255, 100, 100, 100} : BYTES{255, 0, 0, 0};
    };
    JX_EDGE_EFFECT beside(JX_EDGE_EFFECT::newArgs());
    const auto near_hole = run(beside, hole);
    EXPECT_EQ(erPixelOf(near_hole, 6, 6), (BYTES{0, 0, 0, 0}));
    EXPECT_EQ(erPixelOf(near_hole, 7, 7), (BYTES{255, 143, 143, 143})) << "its top-left neighbour is transparent";
    auto edge = [](int32_t x, int32_t) { return x < 6 ? BYTES{255, 50, 50, 50} : BYTES{255, 200, 200, 200}; };
    VECTOR_ROAD<JX_EDGE_EFFECT> on_runs;
    const auto edged = run(on_runs, edge);
    // Left of the edge: m = -450, x = -150 x -150 x -150, h = 100 capped
    // at 60 and taken away (the neighbours outweigh the pixel); right of
    // it added; the alpha has no gradient.
    EXPECT_EQ(erPixelOf(edged, 5, 4), (BYTES{255, 0, 0, 0}));
    EXPECT_EQ(erPixelOf(edged, 6, 4), (BYTES{255, 255, 255, 255}));
    EXPECT_EQ(erPixelOf(edged, 2, 4), (BYTES{255, 50, 50, 50}));

    for (bool enhancing : {true, false}) {
        // The vector road takes the fixed-point kernel.
        if (enhancing)
            bothRoads<ENHANCE_EDGE_EFFECT>(flat, [](auto &e) { e.setSetupFlag(e.canPerformOnBlock()); }, &block, &runs);
        else
            bothRoads<EDGE_EFFECT>(flat, [](auto &e) { e.setSetupFlag(e.canPerformOnBlock()); }, &block, &runs);
        const BYTES expected = enhancing ? flat(0, 0) : BYTES{255, 0, 0, 0};
        EXPECT_EQ(erPixelOf(block, 5, 5), expected) << enhancing;
        EXPECT_EQ(erPixelOf(runs, 5, 5), expected) << enhancing;
    }
}

// Emboss: an opaque flat area becomes the mid grey, intensity 0 gives the
// grey everywhere, a transparent pixel stays transparent; random pictures
// against the plain difference along the angle (depth 1 and 2, several
// angles, with holes) on both roads; the grey style has equal channels;
// the window on a half-scale store and the base colour of CMYK.
TEST_F(EdgeRankFilters, EmbossEqualsThePlainRelief)
{
    auto flat = [](int32_t x, int32_t y) { return x == 3 && y == 3 ? BYTES{0, 0, 0, 0} : BYTES{255, 70, 140, 210}; };
    std::vector<uint8_t> block, runs;
    bothRoads<EMBOSS_EFFECT>(flat, [](auto &) {}, &block, &runs);
    EXPECT_EQ(erPixelOf(block, 10, 10), (BYTES{255, 127, 127, 127}));
    EXPECT_EQ(erPixelOf(block, 3, 3), (BYTES{0, 0, 0, 0}));
    EXPECT_EQ(runs, block);

    const uint32_t seed = edgeRankSeed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    const auto picture = erRandomPicture(seed + 11, true);
    const struct {
        int32_t angle, depth, intensity;
        int32_t lead[2], trail[2]; // (dx, dy) from the pixel
    } cases[] = {
        {135, 2, 100, {-1, -1}, {1, 1}}, {0, 2, 250, {1, 0}, {-1, 0}}, {0, 1, 100, {0, 0}, {-1, 0}},
        {90, 2, 60, {0, -1}, {0, 1}},    {0, 2, 0, {1, 0}, {-1, 0}},   {-45, 2, 100, {1, 1}, {-1, -1}},
    };
    for (const auto &c : cases) {
        const auto reference = erEveryPixel([&](int32_t x, int32_t y) {
            BYTES p(4, 0);
            const int32_t a = erAt(picture, x, y, 0);
            p[0] = uint8_t(a);
            for (int32_t k = 1; k < 4; ++k) {
                const int64_t d = erAt(picture, x + c.lead[0], y + c.lead[1], k) -
                                  erAt(picture, x + c.trail[0], y + c.trail[1], k);
                const int64_t v = std::clamp<int64_t>(127 + ((d * c.intensity * 655 + 32750) >> 16), 0, 255);
                p[size_t(k)] = uint8_t(v * a / 255);
            }
            return p;
        });
        bothRoads<EMBOSS_EFFECT>(picture, [&](auto &e) { e.setEmbossParams(c.angle, c.depth, c.intensity, 0); },
                                 &block, &runs);
        EXPECT_EQ(block, reference) << "angle " << c.angle << " depth " << c.depth;
        EXPECT_EQ(runs, reference) << "angle " << c.angle << " depth " << c.depth;
    }
    EMBOSS_EFFECT grey(EMBOSS_EFFECT::newArgs());
    grey.setEmbossParams(135, 2, 300, 1);
    const auto greys = run(grey, erRandomPicture(seed + 12, false));
    for (size_t i = 0; i < greys.size(); i += 4) {
        EXPECT_EQ(greys[i + 1], greys[i + 2]) << i / 4;
        EXPECT_EQ(greys[i + 2], greys[i + 3]) << i / 4;
    }
    MEMORY_TEST_STORE *half = memoryStore(20, 20, OTYPE_CMYKA, 16, 16, 2);
    EMBOSS_EFFECT scaled(EMBOSS_EFFECT::newArgs());
    scaled.initEffect(half, OTYPE_CMYKA);
    EXPECT_EQ(scaled.viewWindowWidth(), 2);
    scaled.endEffect();
    auto cmyk_flat = [](int32_t, int32_t) { return BYTES{255, 10, 20, 30, 40}; };
    EMBOSS_EFFECT on_cmyk(EMBOSS_EFFECT::newArgs());
    const BYTES base = erPixelOf(run(on_cmyk, cmyk_flat, 8, 6, OTYPE_CMYKA), 5, 5, 5);
    EXPECT_EQ(base[0], 255);
    EXPECT_NE(base, (BYTES{255, 127, 127, 127, 127})) << "CMYK takes the conversion of RGB grey";
}

// Motion blur: the kernel of 11 at 0 degrees has 11/66 ... 1/66 from the
// hotspot leftwards; 10 at 45 degrees is 9 x 9 with its hotspot at (8, 0)
// or, centred, (4, 4); blends other than 0 are uniform; angles reduce
// modulo 360; a length below the scale gives no kernel and leaves the
// pixels.  Random pictures against the plain weighted sum, both roads
// alike.
TEST_F(EdgeRankFilters, MotionBlurKernelsAndRoads)
{
    MOTION_BLUR_EFFECT effect(MOTION_BLUR_EFFECT::newArgs());
    std::vector<float> m;
    int32_t w = 0, h = 0;
    LONG_POINT spot;
    effect.setMotionParams(11, 0, 0, 0);
    effect._createMatrix(effect.buildPattern(11), &m, &w, &h, &spot);
    ASSERT_EQ(w, 11);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(spot.x, 10);
    for (int32_t k = 0; k < 11; ++k)
        EXPECT_NEAR(m[size_t(10 - k)], float(11 - k) / 66.0f, 1e-6) << k;
    for (int32_t centred : {0, 1}) {
        effect.setMotionParams(10, 45, 0, centred);
        effect._createMatrix(effect.buildPattern(10), &m, &w, &h, &spot);
        EXPECT_EQ(w, 9);
        EXPECT_EQ(h, 9);
        EXPECT_EQ(spot.x, centred ? 4 : 8);
        EXPECT_EQ(spot.y, centred ? 4 : 0);
        EXPECT_GT(m[8], 0.0f) << "the line runs along the anti-diagonal";
        EXPECT_EQ(m[0], 0.0f);
    }
    for (int32_t blend : {1, 2, 200}) {
        effect.setMotionParams(5, 0, blend, 1);
        const std::vector<float> pattern = effect.buildPattern(5);
        EXPECT_EQ(pattern, std::vector<float>(5, 1.0f)) << blend;
    }
    effect.setMotionParams(5, 0, 0, 1);
    EXPECT_EQ(effect.buildPattern(5), (std::vector<float>{1.5f, 3.5f, 5.5f, 3.5f, 1.5f}));
    EXPECT_EQ(effect.buildPattern(4), (std::vector<float>{1.5f, 3.5f, 3.5f, 1.5f}));
    std::vector<float> m2;
    int32_t w2 = 0, h2 = 0;
    LONG_POINT spot2;
    effect.setMotionParams(7, 400, 0, 0);
    effect._createMatrix(effect.buildPattern(7), &m, &w, &h, &spot);
    effect.setMotionParams(7, 40, 0, 0);
    effect._createMatrix(effect.buildPattern(7), &m2, &w2, &h2, &spot2);
    EXPECT_EQ(m, m2) << "400 degrees acts as 40";
    EXPECT_EQ(spot.x, spot2.x);

    // A flat opaque area keeps its value (truncated products alone would
    // leave it a level short, and partly transparent).
    auto flat = [](int32_t, int32_t) { return BYTES{255, 200, 31, 7}; };
    for (int32_t angle : {0, 33, 90, 200}) {
        MOTION_BLUR_EFFECT smear(MOTION_BLUR_EFFECT::newArgs());
        smear.setMotionParams(13, angle, 0, 0);
        EXPECT_EQ(run(smear, flat), erEveryPixel(flat)) << angle;
    }

    MEMORY_TEST_STORE *half = memoryStore(20, 20, OTYPE_RGBA, 16, 16, 2);
    MOTION_BLUR_EFFECT shortest(MOTION_BLUR_EFFECT::newArgs());
    shortest.setMotionParams(1, 0, 0, 0);
    shortest.initEffect(half, OTYPE_RGBA);
    EXPECT_EQ(shortest.viewKernelEntryCount(), 0);
    shortest.endEffect();

    const uint32_t seed = edgeRankSeed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    const auto picture = erRandomPicture(seed + 5, true);
    const auto opaque = erRandomPicture(seed + 6, false);
    const struct {
        int32_t distance, angle, blend, centred;
    } cases[] = {{11, 0, 0, 0}, {6, 90, 1, 1}, {7, 45, 0, 0}, {5, 200, 0, 1}, {9, 300, 1, 0}, {4, 180, 0, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE("distance " + std::to_string(c.distance) + " angle " + std::to_string(c.angle));
        effect.setMotionParams(c.distance, c.angle, c.blend, c.centred);
        effect._createMatrix(effect.buildPattern(c.distance), &m, &w, &h, &spot);
        const auto reference = erEveryPixel([&](int32_t x, int32_t y) {
            BYTES p(4, 0);
            for (int32_t k = 0; k < 4; ++k) {
                double sum = 0.0;
                for (int32_t r = 0; r < h; ++r)
                    for (int32_t s = 0; s < w; ++s)
                        sum += double(m[size_t(r * w + s)]) * erAt(picture, x + s - spot.x, y + r - spot.y, k);
                p[size_t(k)] = uint8_t(std::clamp(std::floor(sum + 0.5), 0.0, 255.0));
            }
            return p;
        });
        const auto set = [&](auto &e) { e.setMotionParams(c.distance, c.angle, c.blend, c.centred); };
        std::vector<uint8_t> block, runs;
        bothRoads<MOTION_BLUR_EFFECT>(picture, set, &block, &runs);
        int32_t worst = 0;
        for (size_t i = 0; i < block.size(); ++i)
            worst = std::max(worst, std::abs(int32_t(block[i]) - int32_t(reference[i])));
        // The products are truncated at 1/65536 of a level each, and the
        // sum rounded.
        EXPECT_LE(worst, 1);
        // The runs are laid over the picture: compared where every result
        // is opaque.
        bothRoads<MOTION_BLUR_EFFECT>(opaque, set, &block, &runs);
        EXPECT_EQ(runs, block);
        // The block road on every vector path, boxes of 8 and 13 pixels
        // (whole steps and a tail) and of 3 (none).
        for (uint32_t tile_width : {8u, 13u, 3u}) {
            std::vector<uint8_t> plain, vector;
            for (const VECTOR_LIMIT limit : {VECTOR_LIMIT::None, VECTOR_LIMIT::Any}) {
                setVectorLimit(limit);
                MOTION_BLUR_EFFECT on_block(MOTION_BLUR_EFFECT::newArgs());
                set(on_block);
                (limit == VECTOR_LIMIT::None ? plain : vector) = run(on_block, picture, tile_width, 6);
            }
            setVectorLimit(VECTOR_LIMIT::Any);
            EXPECT_EQ(vector, plain) << "tile width " << tile_width;
        }
    }
}

// The unsharp mask: threshold 255 changes nothing on an opaque picture; a
// step sharpens (the bright side rises, the dark side falls) and both
// roads agree; the table of the defaults.
TEST_F(EdgeRankFilters, UnsharpMaskSharpensPastTheThreshold)
{
    const uint32_t seed = edgeRankSeed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    const auto picture = erRandomPicture(seed + 9, false);
    USM_EFFECT still(USM_EFFECT::newArgs());
    still.setParams(255.0f, 100.0f, 2.0f);
    EXPECT_EQ(run(still, picture), erEveryPixel(picture));

    USM_EFFECT defaults(USM_EFFECT::newArgs());
    MEMORY_TEST_STORE *store = memoryStore(20, 20, OTYPE_RGBA, 16, 16);
    defaults.initEffect(store, OTYPE_RGBA);
    const std::vector<int32_t> &table = defaults.viewSharpenTable();
    ASSERT_EQ(table.size(), 511u);
    EXPECT_EQ(table[255 + 25], 0) << "a difference equal to the threshold is ignored";
    EXPECT_EQ(table[255 + 26], int32_t(26.0f * float(std::pow(10.0, -25.0 * 0.003921569)) + 0.5f));
    EXPECT_EQ(table[255 - 100], -table[255 + 100]);
    EXPECT_EQ(defaults.viewKernelLength(), 11) << "the new mask blurs with radius 1.5";
    defaults.endEffect();

    auto step = [](int32_t x, int32_t) { return x < 10 ? BYTES{255, 40, 40, 40} : BYTES{255, 200, 200, 200}; };
    std::vector<uint8_t> block, runs;
    bothRoads<USM_EFFECT>(step, [](auto &e) { e.setParams(10.0f, 200.0f, 1.5f); }, &block, &runs);
    EXPECT_GT(erPixelOf(block, 10, 5)[1], 200);
    EXPECT_LT(erPixelOf(block, 9, 5)[1], 40);
    EXPECT_EQ(erPixelOf(block, 2, 5), step(2, 5));
    EXPECT_EQ(runs, block);
}

// The block roads that work tiles on the worker pool give the same bytes
// at 1 and 4 threads.
TEST_F(EdgeRankFilters, SameBytesAtOneAndFourThreads)
{
    const auto value = [](int32_t x, int32_t y) {
        return BYTES{255, uint8_t(x * 7 + y * 3), uint8_t(x * y), uint8_t((x ^ y) * 5)};
    };
    const std::function<EFFECT *()> makers[] = {
        [] {
            auto *e = new MOTION_BLUR_EFFECT(MOTION_BLUR_EFFECT::newArgs());
            e->setMotionParams(15, 30, 0, 0);
            return static_cast<EFFECT *>(e);
        },
        [] { return static_cast<EFFECT *>(new EMBOSS_EFFECT(EMBOSS_EFFECT::newArgs())); },
        [] {
            auto *e = new MEDIAN_EFFECT(MEDIAN_EFFECT::newArgs());
            e->setWindowSize(5);
            return static_cast<EFFECT *>(e);
        },
        [] { return static_cast<EFFECT *>(new USM_EFFECT(USM_EFFECT::newArgs())); },
        [] { return static_cast<EFFECT *>(new ENHANCE_EDGE_EFFECT(ENHANCE_EDGE_EFFECT::newArgs())); },
    };
    for (size_t which = 0; which < std::size(makers); ++which) {
        std::vector<uint8_t> results[2];
        const int32_t threads[2] = {1, 4};
        for (int i = 0; i < 2; ++i) {
            setWorkerCount(threads[i]);
            MEMORY_TEST_STORE *store = paintedStore(200, 70, OTYPE_RGBA, 16, 16, value);
            std::unique_ptr<EFFECT> effect(makers[which]());
            store->effect(BBOX(3, 5, 190, 66), effect.get(), 255);
            results[i] = storeBytes(store, 200, 70);
        }
        setWorkerCount(0);
        EXPECT_EQ(results[0], results[1]) << "effect " << which;
    }
}

// ---- Against ImageMagick, on opaque pictures where the filter is the
// same: the maximum and minimum of a 3 x 3 and 5 x 5 window with the edge
// pixels repeated.  (Its median of nine values is the fifth; ours is the
// fourth, so the medians are not compared.)


TEST_F(EdgeRankFilters, MaximumAndMinimumAsImageMagick)
{
    if (!haveImageMagick())
        GTEST_SKIP() << "ImageMagick is not installed";
    const uint32_t seed = edgeRankSeed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    const auto picture = erRandomPicture(seed + 13, false);
    const std::string in = temp.path("rank_in.ppm"), out = temp.path("rank_out.ppm");
    writePpm(in, erEveryPixel(picture), ER_W, ER_H);
    for (int32_t n : {3, 5})
        for (bool largest : {true, false}) {
            std::unique_ptr<NEIGHBOR_EFFECT> effect;
            if (largest)
                effect.reset(new MAXIMUM_EFFECT(MAXIMUM_EFFECT::newArgs()));
            else
                effect.reset(new MINIMUM_EFFECT(MINIMUM_EFFECT::newArgs()));
            effect->setWindowSize(n);
            const std::string command = "convert " + in + " -depth 8 -virtual-pixel edge -statistic " +
                                        (largest ? "Maximum " : "Minimum ") + std::to_string(n) + "x" +
                                        std::to_string(n) + " -depth 8 ppm:" + out;
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
            EXPECT_EQ(run(*effect, picture), readPpmAsRgba(out)) << command;
        }
}
