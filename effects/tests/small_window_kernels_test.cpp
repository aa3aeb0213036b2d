// The 3 x 3 sharpen of four-byte pixels against its integer rule a pixel
// at a time (2c - edges / 4, or 3c - all eight / 4, below 1 giving 0 and
// above 254 giving 255, colours held to the alpha), and the 3 x 3
// maximum, minimum and median on the block road against the
// block road's rule computed plainly pixel by pixel: the neighbourhood
// straightened, each byte's extreme (or the median rule: the alpha over
// all nine, a colour over the pixels that are not transparent) with the
// picture's edges repeated, multiplied by alpha again.  Random pictures of
// every kind of alpha, pictures of one pixel, one row and one column,
// tiles smaller and larger than the picture; pictures whose rows differ in
// alpha for the walks that look at a row's alpha first, at 1 to 8 threads.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "effects/blur_sharp_effects.h"
#include "effects/rank_effects.h"
#include "effects/tests/point_fixtures.h"
#include "foundation/worker_pool.h"
#include "kernels/vector_paths.h"

namespace {

// The seed of the pictures; LW_SMALL_WINDOW_SEED overrides it.
uint32_t smallWindowSeed()
{
    const char *text = std::getenv("LW_SMALL_WINDOW_SEED");
    return text != nullptr ? uint32_t(std::strtoul(text, nullptr, 10)) : 20261214u;
}

enum class RANK { MAXIMUM, MINIMUM, MEDIAN };

struct SMALL_CASE {
    int32_t width;
    int32_t height;
    uint32_t tile;
};

// The last has more tile rows than one box of the worker pool takes.
const SMALL_CASE smallCases[] = {{1, 1, 8},    {1, 9, 8},     {9, 1, 8},   {2, 3, 8},
                                 {37, 23, 8}, {37, 23, 64}, {50, 17, 16}, {23, 45, 8}};

class SmallWindowKernels : public PointEffectTest {
protected:
    // Premultiplied pixels: transparent, partly covered and opaque mixed,
    // opaque only, or opaque but for transparent holes on the first row
    // and column past each tile edge (seen only from the neighbouring
    // tile's border pixels).
    enum class ALPHA { OPAQUE, MIXED, HOLES_PAST_TILE_EDGES };
    static std::vector<BYTES> picture(std::mt19937 &gen, int32_t w, int32_t h, ALPHA alpha, int32_t tile)
    {
        std::vector<BYTES> pixels;
        for (int32_t i = 0; i < w * h; ++i) {
            const int32_t x = i % w, y = i / w;
            const bool past_edge = (x > 0 && x % tile == 0) || (y > 0 && y % tile == 0);
            const uint32_t kind = alpha == ALPHA::MIXED                                   ? gen() % 3
                                  : alpha == ALPHA::HOLES_PAST_TILE_EDGES && past_edge ? gen() % 2 * 2
                                                                                         : 2;
            const uint8_t a = kind == 0 ? 0 : kind == 1 ? uint8_t(1 + gen() % 254) : 255;
            BYTES p{a, 0, 0, 0};
            for (int32_t c = 1; c < 4; ++c)
                p[size_t(c)] = a == 0 ? 0 : uint8_t(gen() % (uint32_t(a) + 1));
            pixels.push_back(p);
        }
        return pixels;
    }

    // The 3 x 3 filter of the rank.
    static NEIGHBOR_EFFECT *rankOfThree(RANK rank)
    {
        NEIGHBOR_EFFECT *effect = nullptr;
        if (rank == RANK::MAXIMUM)
            effect = new MAXIMUM_EFFECT(MAXIMUM_EFFECT::newArgs());
        else if (rank == RANK::MINIMUM)
            effect = new MINIMUM_EFFECT(MINIMUM_EFFECT::newArgs());
        else
            effect = new MEDIAN_EFFECT(MEDIAN_EFFECT::newArgs());
        effect->setWindowSize(3);
        return effect;
    }

    static std::vector<uint8_t> reference(const std::vector<BYTES> &pixels, int32_t w, int32_t h, RANK rank)
    {
        std::vector<BYTES> straight = pixels;
        for (BYTES &p : straight)
            straightenPixels(p.data(), 1, 4);
        const auto at = [&](int32_t x, int32_t y) -> const BYTES & {
            return straight[size_t(std::clamp(y, 0, h - 1) * w + std::clamp(x, 0, w - 1))];
        };
        std::vector<uint8_t> out;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                BYTES p(4, 0);
                for (int32_t c = 0; c < 4; ++c) {
                    std::vector<int32_t> values;
                    for (int32_t dy = -1; dy <= 1; ++dy)
                        for (int32_t dx = -1; dx <= 1; ++dx) {
                            const BYTES &q = at(x + dx, y + dy);
                            if (rank != RANK::MEDIAN || c == 0 || q[0] != 0)
                                values.push_back(q[size_t(c)]);
                        }
                    std::sort(values.begin(), values.end());
                    if (values.empty())
                        continue;
                    const size_t half = std::max<size_t>(values.size() / 2, 1);
                    p[size_t(c)] = uint8_t(rank == RANK::MAXIMUM   ? values.back()
                                           : rank == RANK::MINIMUM ? values.front()
                                                                   : values[half - 1]);
                }
                premultiplyPixels(p.data(), 1, 4);
                out.insert(out.end(), p.begin(), p.end());
            }
        return out;
    }
};

// Every vector width the processor has (AVX2, SSE2, none) gives the plain
// rule's bytes.
TEST_F(SmallWindowKernels, EqualThePlainRuleOverRandomPicturesAndEdges)
{
    const uint32_t seed = smallWindowSeed();
    std::mt19937 gen(seed);
    for (const SMALL_CASE &c : smallCases) {
        for (ALPHA alpha : {ALPHA::OPAQUE, ALPHA::MIXED, ALPHA::HOLES_PAST_TILE_EDGES}) {
            const std::vector<BYTES> pixels = picture(gen, c.width, c.height, alpha, int32_t(c.tile));
            const auto value = [&](int32_t x, int32_t y) {
                return x < c.width && y < c.height ? pixels[size_t(y * c.width + x)] : BYTES{0, 0, 0, 0};
            };
            for (RANK rank : {RANK::MAXIMUM, RANK::MINIMUM, RANK::MEDIAN}) {
                SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(c.width) + " x " +
                             std::to_string(c.height) + ", tiles " + std::to_string(c.tile) +
                             ", alpha kind " + std::to_string(int(alpha)) + ", rank " + std::to_string(int(rank)));
                std::unique_ptr<NEIGHBOR_EFFECT> effect(rankOfThree(rank));
                MEMORY_TEST_STORE *store =
                    paintedStore(uint32_t(c.width), uint32_t(c.height), OTYPE_RGBA, c.tile, c.tile, value);
                store->effect(BBOX(0, 0, c.width - 1, c.height - 1), effect.get(), 255);
                ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
                EXPECT_EQ(storeBytes(store, c.width, c.height), reference(pixels, c.width, c.height, rank));
            }
        }
    }
}

// The kernels' vector widths (AVX2 where the processor has it, SSE2, one
// byte at a time) give the same bytes, over pictures whose rows end at
// every offset of a vector step.
TEST_F(SmallWindowKernels, EveryVectorWidthGivesTheSameBytes)
{
    const uint32_t seed = smallWindowSeed();
    std::mt19937 gen(seed + 2);
    for (int32_t width = 1; width <= 21; width += 4) {
        const std::vector<BYTES> pixels = picture(gen, width, 5, ALPHA::MIXED, 8);
        const auto value = [&](int32_t x, int32_t y) {
            return x < width && y < 5 ? pixels[size_t(y * width + x)] : BYTES{0, 0, 0, 0};
        };
        for (RANK rank : {RANK::MAXIMUM, RANK::MINIMUM, RANK::MEDIAN}) {
            std::vector<uint8_t> plain;
            for (VECTOR_LIMIT limit : {VECTOR_LIMIT::None, VECTOR_LIMIT::Sse2, VECTOR_LIMIT::Any}) {
                setVectorLimit(limit);
                std::unique_ptr<NEIGHBOR_EFFECT> effect(rankOfThree(rank));
                MEMORY_TEST_STORE *store = paintedStore(uint32_t(width), 5, OTYPE_RGBA, 64, 64, value);
                store->effect(BBOX(0, 0, width - 1, 4), effect.get(), 255);
                ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
                const std::vector<uint8_t> got = storeBytes(store, width, 5);
                if (limit == VECTOR_LIMIT::None)
                    plain = got;
                else
                    EXPECT_EQ(got, plain) << "seed " << seed + 2 << ", width " << width << ", rank " << int(rank)
                                          << ", vector limit " << int(limit);
            }
            setVectorLimit(VECTOR_LIMIT::Any);
        }
    }
}

// The 3 x 3 sharpen of four-byte pixels, vector rows and the pixels left
// over, against the step's integer rule on the stored (premultiplied)
// bytes with the picture's edges repeated.
TEST_F(SmallWindowKernels, SharpenEqualsItsIntegerRule)
{
    const uint32_t seed = smallWindowSeed();
    std::mt19937 gen(seed + 1);
    for (const SMALL_CASE &c : smallCases) {
        const std::vector<BYTES> pixels = picture(gen, c.width, c.height, ALPHA::MIXED, int32_t(c.tile));
        const auto value = [&](int32_t x, int32_t y) {
            return x < c.width && y < c.height ? pixels[size_t(y * c.width + x)] : BYTES{0, 0, 0, 0};
        };
        const auto at = [&](int32_t x, int32_t y, int32_t k) {
            return int32_t(pixels[size_t(std::clamp(y, 0, c.height - 1) * c.width + std::clamp(x, 0, c.width - 1))]
                                 [size_t(k)]);
        };
        for (int32_t level : {1, 2}) {
            SCOPED_TRACE("seed " + std::to_string(seed + 1) + ", " + std::to_string(c.width) + " x " +
                         std::to_string(c.height) + ", level " + std::to_string(level));
            std::vector<uint8_t> expected;
            for (int32_t y = 0; y < c.height; ++y)
                for (int32_t x = 0; x < c.width; ++x) {
                    BYTES p(4, 0);
                    for (int32_t k = 0; k < 4; ++k) {
                        const int32_t edges = at(x, y - 1, k) + at(x - 1, y, k) + at(x + 1, y, k) + at(x, y + 1, k);
                        const int32_t corners =
                            at(x - 1, y - 1, k) + at(x + 1, y - 1, k) + at(x - 1, y + 1, k) + at(x + 1, y + 1, k);
                        const int32_t v =
                            level == 1 ? 2 * at(x, y, k) - (edges >> 2) : 3 * at(x, y, k) - ((edges + corners) >> 2);
                        p[size_t(k)] = v < 1 ? 0 : v > 254 ? 255 : uint8_t(v);
                    }
                    for (size_t k = 1; k < 4; ++k)
                        p[k] = std::min(p[k], p[0]);
                    expected.insert(expected.end(), p.begin(), p.end());
                }
            SHARP_3X3_EFFECT sharpen(SHARP_3X3_EFFECT::newArgs());
            sharpen.setParam(level);
            MEMORY_TEST_STORE *store =
                paintedStore(uint32_t(c.width), uint32_t(c.height), OTYPE_RGBA, c.tile, c.tile, value);
            store->effect(BBOX(0, 0, c.width - 1, c.height - 1), &sharpen, 255);
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            EXPECT_EQ(storeBytes(store, c.width, c.height), expected);
        }
    }
}

} // namespace

// Square medians of up to seven pixels a side go through a sorting
// network on the block road: the same bytes as the running histograms,
// over pictures with and without transparent pixels, at every vector
// width.
TEST_F(SmallWindowKernels, MedianNetworkEqualsTheHistogramWalk)
{
    const uint32_t seed = smallWindowSeed();
    std::mt19937 gen(seed + 3);
    constexpr int32_t w = 37, h = 23;
    for (int32_t n : {2, 4, 5, 6, 7, 8}) {
        for (ALPHA alpha : {ALPHA::OPAQUE, ALPHA::MIXED, ALPHA::HOLES_PAST_TILE_EDGES}) {
            const std::vector<BYTES> pixels = picture(gen, w, h, alpha, 16);
            const auto value = [&](int32_t x, int32_t y) {
                return x < w && y < h ? pixels[size_t(y * w + x)] : BYTES{0, 0, 0, 0};
            };
            std::vector<uint8_t> histogram;
            for (int road = 0; road < 4; ++road) {
                // The histograms, then the network at every width.
                setVectorLimit(road == 1   ? VECTOR_LIMIT::None
                               : road == 2 ? VECTOR_LIMIT::Sse2
                                           : VECTOR_LIMIT::Any);
                MEDIAN_EFFECT median(MEDIAN_EFFECT::newArgs());
                median.setWindowSize(n);
                median.setNetworkWalk(road == 0 ? FALSE : TRUE);
                MEMORY_TEST_STORE *store = paintedStore(uint32_t(w), uint32_t(h), OTYPE_RGBA, 16, 16, value);
                store->effect(BBOX(0, 0, w - 1, h - 1), &median, 255);
                ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
                const std::vector<uint8_t> got = storeBytes(store, w, h);
                if (road == 0)
                    histogram = got;
                else
                    EXPECT_EQ(got, histogram) << "seed " << seed + 3 << ", window " << n << ", alpha kind "
                                              << int(alpha) << ", road " << road;
            }
            setVectorLimit(VECTOR_LIMIT::Any);
        }
    }
}

namespace {

// A row's alpha, for pictures whose rows differ in kind: opaque, below
// 255 somewhere without a hole, with transparent holes, or opaque but for
// its last pixel (the last vector step of a row) being partly covered or
// transparent.
enum class ROW_ALPHA { OPAQUE, TRANSLUCENT, HOLED, LAST_TRANSLUCENT, LAST_HOLED };

// Premultiplied pixels in runs of one to five rows of one kind each, so
// that windows meet opaque rows alone, with translucent rows and with
// holes, across tile edges.
std::vector<BYTES> rowKindPicture(std::mt19937 &gen, int32_t w, int32_t h)
{
    std::vector<BYTES> pixels;
    ROW_ALPHA kind = ROW_ALPHA::OPAQUE;
    int32_t left = 0;
    for (int32_t y = 0; y < h; ++y) {
        if (left-- == 0) {
            kind = gen() % 2 == 0 ? ROW_ALPHA::OPAQUE : ROW_ALPHA(1 + gen() % 4);
            left = int32_t(gen() % 5);
        }
        for (int32_t x = 0; x < w; ++x) {
            const bool last = x == w - 1;
            uint8_t a = 255;
            if (kind == ROW_ALPHA::TRANSLUCENT || (kind == ROW_ALPHA::LAST_TRANSLUCENT && last))
                a = uint8_t(1 + gen() % 255);
            else if (kind == ROW_ALPHA::HOLED)
                a = gen() % 4 == 0 ? 0 : uint8_t(1 + gen() % 255);
            else if (kind == ROW_ALPHA::LAST_HOLED && last)
                a = 0;
            BYTES p{a, 0, 0, 0};
            for (size_t c = 1; c < 4; ++c)
                p[c] = a == 0 ? 0 : uint8_t(gen() % (uint32_t(a) + 1));
            pixels.push_back(p);
        }
    }
    return pixels;
}

// The block road's rule plainly, for an n x n window centred on the
// pixel: straightened, each byte's extreme over every pixel, or the median
// rule (the alpha over all, a colour over the pixels not transparent),
// edges repeated, multiplied by alpha again.
std::vector<uint8_t> plainRankOf(const std::vector<BYTES> &pixels, int32_t w, int32_t h, RANK rank, int32_t n)
{
    std::vector<BYTES> straight = pixels;
    for (BYTES &p : straight)
        straightenPixels(p.data(), 1, 4);
    std::vector<uint8_t> out;
    std::vector<int32_t> values;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            BYTES p(4, 0);
            for (size_t c = 0; c < 4; ++c) {
                values.clear();
                for (int32_t dy = 0; dy < n; ++dy)
                    for (int32_t dx = 0; dx < n; ++dx) {
                        const BYTES &q = straight[size_t(std::clamp(y + dy - (n - 1) / 2, 0, h - 1) * w +
                                                         std::clamp(x + dx - (n - 1) / 2, 0, w - 1))];
                        if (rank != RANK::MEDIAN || c == 0 || q[0] != 0)
                            values.push_back(q[c]);
                    }
                if (values.empty())
                    continue;
                std::sort(values.begin(), values.end());
                const size_t half = std::max<size_t>(values.size() / 2, 1);
                p[c] = uint8_t(rank == RANK::MAXIMUM   ? values.back()
                               : rank == RANK::MINIMUM ? values.front()
                                                       : values[half - 1]);
            }
            premultiplyPixels(p.data(), 1, 4);
            out.insert(out.end(), p.begin(), p.end());
        }
    return out;
}

struct ROW_ROAD_CASE {
    RANK rank;
    int32_t window;
};

// Every walk these pictures take: the 3 x 3 kernels, the extreme of any
// window, the median's networks (3, 5, 7) and its histograms (9).
const ROW_ROAD_CASE rowRoadCases[] = {{RANK::MAXIMUM, 3}, {RANK::MINIMUM, 3}, {RANK::MAXIMUM, 5},
                                      {RANK::MEDIAN, 3},  {RANK::MEDIAN, 5},  {RANK::MEDIAN, 7},
                                      {RANK::MEDIAN, 9}};

} // namespace

// Rows are straightened, searched for holes and multiplied by alpha again
// only where their alpha asks for it, and rows end with a whole vector
// step: the plain rule's bytes over pictures whose rows differ in alpha,
// tiles of every size against the picture (rows a whole number of vector
// steps or not, more tile rows than one box of the pool takes), at 1, 2,
// 4 and 8 threads.
TEST_F(SmallWindowKernels, RowsOfEveryAlphaKindGiveThePlainRuleAtEveryThreadCount)
{
    const uint32_t seed = smallWindowSeed();
    std::mt19937 gen(seed + 4);
    // The last two have more tile rows than the pool's runs of tiles down a
    // column: whole runs and a shorter last one, the picture's bottom tile
    // cut or whole.
    const SMALL_CASE sizes[] = {{37, 23, 8}, {45, 19, 16}, {70, 12, 64}, {9, 40, 16}, {23, 45, 8}, {24, 72, 8}};
    for (const SMALL_CASE &size : sizes) {
        const std::vector<BYTES> pixels = rowKindPicture(gen, size.width, size.height);
        const auto value = [&](int32_t x, int32_t y) {
            return x < size.width && y < size.height ? pixels[size_t(y * size.width + x)] : BYTES{0, 0, 0, 0};
        };
        for (const ROW_ROAD_CASE &c : rowRoadCases) {
            const std::vector<uint8_t> expected = plainRankOf(pixels, size.width, size.height, c.rank, c.window);
            for (int32_t threads : {1, 2, 4, 8}) {
                SCOPED_TRACE("seed " + std::to_string(seed + 4) + ", " + std::to_string(size.width) + " x " +
                             std::to_string(size.height) + ", tiles " + std::to_string(size.tile) + ", rank " +
                             std::to_string(int(c.rank)) + ", window " + std::to_string(c.window) + ", threads " +
                             std::to_string(threads));
                setWorkerCount(threads);
                std::unique_ptr<NEIGHBOR_EFFECT> effect(rankOfThree(c.rank));
                effect->setWindowSize(c.window);
                MEMORY_TEST_STORE *store = paintedStore(uint32_t(size.width), uint32_t(size.height), OTYPE_RGBA,
                                                        size.tile, size.tile, value);
                store->effect(BBOX(0, 0, size.width - 1, size.height - 1), effect.get(), 255);
                ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
                EXPECT_EQ(storeBytes(store, size.width, size.height), expected);
            }
            setWorkerCount(0);
        }
    }
}
