// The coverage a brush lays into its runs: every pixel of every width
// takes the coverage in its first byte and zeros in the rest, on the
// vector road and the plain one alike, whatever the length and alignment
// and whatever the bytes held before.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kernels/coverage_spread.h"
#include "kernels/tests/vector_limit_scope.h"
#include "kernels/vector_paths.h"

namespace {

// Coverage running through every byte value, offset by the case.
std::vector<uint8_t> coverageFor(int32_t n, int32_t seed)
{
    std::vector<uint8_t> c(size_t(n) + 16);
    for (size_t i = 0; i < c.size(); ++i)
        c[i] = uint8_t(i * 37u + uint32_t(seed) * 11u);
    return c;
}

} // namespace

TEST(CoverageSpread, EveryPixelWidthLengthAndAlignmentOnEveryRoad)
{
    const VECTOR_LIMIT limits[] = {VECTOR_LIMIT::None, VECTOR_LIMIT::Sse2, VECTOR_LIMIT::Any};
    const int32_t widths[] = {1, 2, 4, 5};
    const int32_t lengths[] = {0, 1, 7, 15, 16, 17, 31, 33, 64, 117, 130};
    const int32_t opacities[] = {-1, 0, 1, 128, 254, 255}; // -1: not weakened
    for (const VECTOR_LIMIT limit : limits) {
        LIMIT_SCOPE scope(limit);
        for (const int32_t bpp : widths)
            for (const int32_t n : lengths)
                for (int32_t align = 0; align < 3; ++align)
                    for (const int32_t opacity : opacities) {
                        SCOPED_TRACE(testing::Message() << "limit " << int(limit) << " bpp " << bpp << " n " << n
                                                        << " align " << align << " opacity " << opacity);
                        const std::vector<uint8_t> coverage = coverageFor(n, align + bpp);
                        // The destination starts dirty and has a guard past the run.
                        std::vector<uint8_t> pixels(size_t(n) * size_t(bpp) + 8 + size_t(align), 0xA5);
                        uint8_t *out = pixels.data() + align;
                        if (opacity < 0)
                            spreadCoverage(coverage.data() + align, out, n, bpp);
                        else
                            spreadCoverageWeakened(coverage.data() + align, out, n, bpp, opacity);
                        for (int32_t i = 0; i < n; ++i) {
                            const uint32_t c = coverage[size_t(align + i)];
                            const uint32_t want = opacity < 0 ? c : c * uint32_t(opacity) / 255u;
                            ASSERT_EQ(out[size_t(i) * size_t(bpp)], want) << "pixel " << i;
                            for (int32_t k = 1; k < bpp; ++k)
                                ASSERT_EQ(out[size_t(i) * size_t(bpp) + size_t(k)], 0) << "pixel " << i << " byte " << k;
                        }
                        for (size_t g = size_t(align) + size_t(n) * size_t(bpp); g < pixels.size(); ++g)
                            ASSERT_EQ(pixels[g], 0xA5) << "guard byte " << g;
                        for (int32_t g = 0; g < align; ++g)
                            ASSERT_EQ(pixels[size_t(g)], 0xA5) << "lead byte " << g;
                    }
    }
}
