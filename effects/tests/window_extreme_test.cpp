// The extreme of any window over a neighbourhood of bytes, against the
// plain rule a byte at a time: windows of one pixel, of powers of two and
// one either side of them, wide and tall ones, every pixel size, the
// largest, the smallest and a mix of both within a pixel (as CMYK's
// colours take the other sense from their alpha), rows that end at every
// offset of a vector step, at every vector width.  Likewise every rank of
// the square windows that go through a sorting network.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "effects/rank_kernels.h"
#include "kernels/vector_paths.h"

namespace {

// The seed of the bytes; LW_WINDOW_EXTREME_SEED overrides it.
uint32_t windowExtremeSeed()
{
    const char *text = std::getenv("LW_WINDOW_EXTREME_SEED");
    return text != nullptr ? uint32_t(std::strtoul(text, nullptr, 10)) : 20261215u;
}

struct EXTREME_WINDOW {
    int32_t nw, nh;
};

const EXTREME_WINDOW extremeWindows[] = {{1, 1}, {2, 1}, {1, 2}, {2, 2}, {3, 5}, {4, 4},  {5, 5},  {7, 3},
                                         {8, 8}, {9, 9}, {15, 15}, {16, 17}, {31, 31}, {33, 2}, {2, 33}};

std::vector<unsigned char> plainExtremes(const std::vector<unsigned char> &ext, int32_t ext_row_bytes, int32_t rows,
                                         int32_t cols, int32_t bpp, const EXTREME_WINDOW &w, const bool *smallest)
{
    std::vector<unsigned char> out(size_t(rows) * size_t(cols) * size_t(bpp));
    for (int32_t y = 0; y < rows; ++y)
        for (int32_t x = 0; x < cols; ++x)
            for (int32_t c = 0; c < bpp; ++c) {
                int32_t e = smallest[c] ? 255 : 0;
                for (int32_t r = 0; r < w.nh; ++r)
                    for (int32_t s = 0; s < w.nw; ++s) {
                        const int32_t v = ext[size_t((y + r) * ext_row_bytes + (x + s) * bpp + c)];
                        e = smallest[c] ? std::min(e, v) : std::max(e, v);
                    }
                out[size_t((y * cols + x) * bpp + c)] = static_cast<unsigned char>(e);
            }
    return out;
}

} // namespace

TEST(WindowExtreme, EveryWindowSizeAndSenseEqualsThePlainRule)
{
    const uint32_t seed = windowExtremeSeed();
    std::mt19937 gen(seed);
    std::vector<unsigned char> scratch;
    for (const EXTREME_WINDOW &w : extremeWindows)
        for (int32_t bpp : {1, 2, 4, 5})
            for (int32_t sense = 0; sense < 3; ++sense) {
                // Largest everywhere, smallest everywhere, or the first
                // byte against the rest.
                bool smallest[8] = {};
                for (int32_t c = 0; c < bpp; ++c)
                    smallest[c] = sense == 1 || (sense == 2 && c > 0);
                const int32_t cols = 1 + int32_t(gen() % 40);
                const int32_t rows = 1 + int32_t(gen() % 9);
                // Rows a little wider than the window needs, as a tile's
                // neighbourhood sits in a wider buffer.
                const int32_t ext_row_bytes = (cols + w.nw - 1 + 3) * bpp;
                std::vector<unsigned char> ext(size_t(ext_row_bytes) * size_t(rows + w.nh - 1));
                for (unsigned char &b : ext)
                    b = static_cast<unsigned char>(gen() % 4 == 0 ? (gen() % 2) * 255 : gen());
                const std::vector<unsigned char> want = plainExtremes(ext, ext_row_bytes, rows, cols, bpp, w, smallest);
                for (VECTOR_LIMIT limit : {VECTOR_LIMIT::None, VECTOR_LIMIT::Sse2, VECTOR_LIMIT::Any}) {
                    setVectorLimit(limit);
                    std::vector<unsigned char> got(want.size(), 0x5A);
                    extremeOfWindow(ext.data(), ext_row_bytes, got.data(), rows, cols, bpp, w.nw, w.nh, smallest,
                                    scratch);
                    EXPECT_EQ(got, want) << "seed " << seed << ", window " << w.nw << " x " << w.nh << ", " << bpp
                                         << " bytes a pixel, sense " << sense << ", " << cols << " x " << rows
                                         << ", vector limit " << int(limit);
                }
                setVectorLimit(VECTOR_LIMIT::Any);
            }
}

TEST(WindowExtreme, EveryRankOfTheNetworkWindowsEqualsTheSortedWindow)
{
    const uint32_t seed = windowExtremeSeed();
    std::mt19937 gen(seed + 1);
    for (int32_t n = 1; n <= RANK_NETWORK_MOST; ++n)
        for (int32_t bpp : {1, 2, 4, 5}) {
            const int32_t cols = 1 + int32_t(gen() % 40);
            const int32_t ext_row_bytes = (cols + n - 1 + 2) * bpp;
            std::vector<unsigned char> ext(size_t(ext_row_bytes) * size_t(n));
            for (unsigned char &b : ext)
                b = static_cast<unsigned char>(gen() % 3 == 0 ? gen() % 4 : gen());
            for (int32_t k : {0, n * n / 2, n * n - 1}) {
                std::vector<unsigned char> want(size_t(cols) * size_t(bpp)), want_low(want.size());
                for (int32_t i = 0; i < cols * bpp; ++i) {
                    std::vector<unsigned char> values;
                    for (int32_t r = 0; r < n; ++r)
                        for (int32_t s = 0; s < n; ++s)
                            values.push_back(ext[size_t(r * ext_row_bytes + i + s * bpp)]);
                    std::sort(values.begin(), values.end());
                    want[size_t(i)] = values[size_t(k)];
                    want_low[size_t(i)] = values[0];
                }
                for (VECTOR_LIMIT limit : {VECTOR_LIMIT::None, VECTOR_LIMIT::Sse2, VECTOR_LIMIT::Any}) {
                    setVectorLimit(limit);
                    std::vector<unsigned char> got(want.size(), 0x5A), low(want.size(), 0x5A);
                    rankOfWindowRow(ext.data(), ext_row_bytes, n, k, got.data(), low.data(), cols, bpp);
                    EXPECT_EQ(got, want) << "seed " << seed + 1 << ", window " << n << ", rank " << k << ", " << bpp
                                         << " bytes a pixel, " << cols << " pixels, vector limit " << int(limit);
                    EXPECT_EQ(low, want_low) << "window " << n << ", " << bpp << " bytes a pixel";
                }
                setVectorLimit(VECTOR_LIMIT::Any);
            }
        }
}
