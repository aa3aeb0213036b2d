// The one-step weighting of a source's pixels by a run's coverage, packed
// and strided, against the rounded quotient for every byte and coverage.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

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

} // namespace
