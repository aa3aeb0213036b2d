// The one-step weighting of a source's pixels by a run's coverage, packed
// and strided, against the rounded quotient for every byte and coverage.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kernels/vector_paths.h"
#include "pixels/weighted_runs.h"

namespace {

TEST(WeightedRuns, EveryByteAndCoverageRoundsLikeTheQuotient)
{
    // 256 coverages, each against all 256 byte values (64 pixels); lengths
    // that leave a tail after the groups of four.
    for (int32_t length : {64, 63, 3}) {
        for (uint32_t coverage = 0; coverage < 256; ++coverage) {
            std::vector<uint8_t> source(256), run(256, 0), strided(512, 0);
            for (uint32_t v = 0; v < 256; ++v) source[v] = uint8_t(v);
            for (int32_t p = 0; p < 64; ++p) run[size_t(4 * p)] = strided[size_t(8 * p)] = uint8_t(coverage);
            weightPackedRun(source.data(), run.data(), length);
            weightRun(source.data(), 4, strided.data(), 8, length);
            for (int32_t i = 0; i < 4 * length; ++i) {
                const uint8_t want = uint8_t((uint32_t(source[size_t(i)]) * coverage + 127u) / 255u);
                ASSERT_EQ(run[size_t(i)], want) << "coverage " << coverage << " byte " << i;
                ASSERT_EQ(strided[size_t(2 * (i - i % 4) + i % 4)], want) << "strided, coverage " << coverage;
            }
        }
    }
}

// OVER a destination, on every vector path: each source alpha against each
// coverage (so every weighted alpha, 0 and 1 included), the destination
// bytes changing with them.
TEST(WeightedRuns, OverTheDestinationOnEveryPathAsTheLoadedRunWouldGo)
{
    for (const VECTOR_LIMIT limit : {VECTOR_LIMIT::Any, VECTOR_LIMIT::Sse2, VECTOR_LIMIT::None}) {
        setVectorLimit(limit);
        for (uint32_t coverage = 0; coverage < 256; ++coverage) {
            std::vector<uint8_t> source(4 * 256), run(4 * 256, 0x5A), dest(4 * 256), want(4 * 256);
            for (uint32_t p = 0; p < 256; ++p) {
                const uint8_t s[4] = {uint8_t(p), uint8_t(p * 7), uint8_t(255 - p), uint8_t(p * 3 + coverage)};
                for (uint32_t k = 0; k < 4; ++k) {
                    source[4 * p + k] = s[k];
                    dest[4 * p + k] = uint8_t(p * 13 + coverage * 5 + k * 61);
                }
                run[4 * p] = uint8_t(coverage);
                uint8_t w[4];
                for (uint32_t k = 0; k < 4; ++k) w[k] = uint8_t((uint32_t(s[k]) * coverage + 127u) / 255u);
                for (uint32_t k = 0; k < 4; ++k)
                    want[4 * p + k] = w[0] <= 1 ? dest[4 * p + k]
                                                : uint8_t(w[k] + (dest[4 * p + k] * (255u - w[0]) + 127u) / 255u);
            }
            const std::vector<uint8_t> run_before = run;
            // 253 pixels: every path's groups and a tail; then runs shorter
            // than a group, the pixels after them left alone.
            weightOverPackedRun(source.data(), run.data(), dest.data(), 253);
            for (size_t i = 0; i < 4 * 253; ++i)
                ASSERT_EQ(dest[i], want[i]) << "limit " << int(limit) << " coverage " << coverage << " byte " << i;
            EXPECT_EQ(run, run_before);
            for (int32_t length : {7, 3, 1}) {
                std::vector<uint8_t> short_dest(4 * 8), short_want(4 * 8);
                for (size_t i = 0; i < short_dest.size(); ++i) short_dest[i] = uint8_t(i * 19 + coverage);
                short_want = short_dest;
                for (size_t i = 0; i < 4 * size_t(length); ++i) {
                    const size_t p = i / 4;
                    const uint32_t w0 = (uint32_t(source[4 * p]) * coverage + 127u) / 255u;
                    const uint32_t w = (uint32_t(source[i]) * coverage + 127u) / 255u;
                    if (w0 > 1) short_want[i] = uint8_t(w + (short_dest[i] * (255u - w0) + 127u) / 255u);
                }
                weightOverPackedRun(source.data(), run.data(), short_dest.data(), length);
                ASSERT_EQ(short_dest, short_want)
                    << "limit " << int(limit) << " coverage " << coverage << " length " << length;
            }
        }
    }
    setVectorLimit(VECTOR_LIMIT::Any);
}

// Groups of full coverage over opaque source pixels, the ones a vector step
// may copy outright, against the formula: wholly such groups and groups
// where one pixel's coverage or source alpha falls short, at every place in
// the group, on every vector path.
TEST(WeightedRuns, FullCoverageOfAnOpaqueSourceIsTheSourceOnlyWhereItHolds)
{
    struct CASE {
        const char *name;
        int32_t short_pixel; // the pixel that falls short (-1: none)
        uint8_t coverage;    // its coverage
        uint8_t alpha;       // its source alpha
    };
    const CASE cases[] = {
        {"all full and opaque", -1, 255, 255},
        {"one coverage 254", 0, 254, 255},
        {"one source alpha 254", 0, 255, 254},
        {"one uncovered", 0, 0, 255},
        {"one transparent source", 0, 255, 0},
    };
    constexpr int32_t N = 37; // four groups of eight, a group of four, a tail
    for (const VECTOR_LIMIT limit : {VECTOR_LIMIT::Any, VECTOR_LIMIT::Sse2, VECTOR_LIMIT::None}) {
        setVectorLimit(limit);
        for (const CASE &c : cases) {
            for (int32_t at = 0; at < (c.short_pixel < 0 ? 1 : N); ++at) {
                std::vector<uint8_t> source(4 * N), run(4 * N, 0x33), dest(4 * N), want(4 * N);
                for (int32_t p = 0; p < N; ++p) {
                    const bool short_one = c.short_pixel >= 0 && p == at;
                    source[size_t(4 * p)] = short_one ? c.alpha : 255;
                    for (int32_t k = 1; k < 4; ++k) source[size_t(4 * p + k)] = uint8_t(p * 29 + k * 71);
                    for (int32_t k = 0; k < 4; ++k) dest[size_t(4 * p + k)] = uint8_t(p * 17 + k * 43 + 5);
                    run[size_t(4 * p)] = short_one ? c.coverage : 255;
                    const uint32_t cov = run[size_t(4 * p)];
                    uint8_t w[4];
                    for (int32_t k = 0; k < 4; ++k) w[k] = uint8_t((source[size_t(4 * p + k)] * cov + 127u) / 255u);
                    for (int32_t k = 0; k < 4; ++k) {
                        const uint32_t d = dest[size_t(4 * p + k)];
                        want[size_t(4 * p + k)] =
                            w[0] <= 1 ? uint8_t(d) : uint8_t(w[k] + (d * (255u - w[0]) + 127u) / 255u);
                    }
                }
                weightOverPackedRun(source.data(), run.data(), dest.data(), N);
                for (size_t i = 0; i < 4 * size_t(N); ++i)
                    ASSERT_EQ(dest[i], want[i])
                        << c.name << " at pixel " << at << ", limit " << int(limit) << ", byte " << i;
            }
        }
    }
    setVectorLimit(VECTOR_LIMIT::Any);
}

} // namespace
