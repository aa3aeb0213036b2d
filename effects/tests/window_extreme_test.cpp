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

namespace {

// The 3 x 3 median road's rows (fourthOfNineRows) against the sorted
// window: the fourth smallest of each byte's nine and the smallest, for
// `rows` output rows of `cols` pixels.
struct FOURTH_CASE {
    int32_t rows;
    int32_t cols;
    int32_t bpp;
};

// Rows counts odd and even (the road takes two rows at a time); rows that
// end short of, on and just past a 16- and a 32-byte step; one pixel;
// pixels of one to five bytes.
const FOURTH_CASE fourthCases[] = {{1, 1, 4},  {2, 1, 4},  {3, 3, 4},  {4, 4, 4},  {5, 7, 4},  {2, 8, 4},
                                   {3, 9, 4},  {1, 16, 4}, {6, 17, 4}, {2, 31, 1}, {3, 33, 1}, {4, 11, 3},
                                   {5, 21, 5}, {2, 13, 2}, {7, 40, 4}, {1, 128, 4}};

void expectFourthRows(const std::vector<unsigned char> &ext, int32_t ext_row_bytes, const FOURTH_CASE &c,
                      const std::string &what)
{
    const int32_t out_bytes = c.cols * c.bpp;
    std::vector<unsigned char> want(size_t(c.rows) * size_t(out_bytes)), want_low(want.size());
    for (int32_t y = 0; y < c.rows; ++y)
        for (int32_t i = 0; i < out_bytes; ++i) {
            unsigned char values[9];
            for (int32_t r = 0; r < 3; ++r)
                for (int32_t s = 0; s < 3; ++s)
                    values[r * 3 + s] = ext[size_t((y + r) * ext_row_bytes + i + s * c.bpp)];
            std::sort(values, values + 9);
            want[size_t(y * out_bytes + i)] = values[3];
            want_low[size_t(y * out_bytes + i)] = values[0];
        }
    for (VECTOR_LIMIT limit : {VECTOR_LIMIT::None, VECTOR_LIMIT::Sse2, VECTOR_LIMIT::Any})
        for (bool stream : {false, true}) {
            setVectorLimit(limit);
            // On a 32-byte bound, so that whole rows may be streamed.
            std::vector<unsigned char> space(want.size() + 32, 0x5A);
            unsigned char *got = space.data() + (32 - uintptr_t(space.data()) % 32) % 32;
            std::vector<unsigned char> low(want.size(), 0x5A);
            fourthOfNineRows(ext.data(), ext_row_bytes, got, low.data(), c.rows, c.cols, c.bpp, stream);
            finishStreamedRows();
            EXPECT_EQ(std::vector<unsigned char>(got, got + want.size()), want)
                << what << ", " << c.rows << " rows of " << c.cols << " pixels of " << c.bpp
                << " bytes, vector limit " << int(limit) << ", streamed " << stream;
            EXPECT_EQ(low, want_low) << what << ", " << c.rows << " rows of " << c.cols << " pixels of " << c.bpp
                                     << " bytes, vector limit " << int(limit);
            // Without the smallest asked for, the same fourth.
            std::fill(space.begin(), space.end(), 0x5A);
            fourthOfNineRows(ext.data(), ext_row_bytes, got, nullptr, c.rows, c.cols, c.bpp, stream);
            finishStreamedRows();
            EXPECT_EQ(std::vector<unsigned char>(got, got + want.size()), want) << what << ", no smallest";
        }
    setVectorLimit(VECTOR_LIMIT::Any);
}

} // namespace

// The road picks by min and max alone, so the windows of zeros and ones
// prove it for every byte: every such window of nine, then random bytes
// and bytes of 0 and 255 over every case of the table.
TEST(WindowExtreme, FourthOfNineRowsEqualsTheSortedWindow)
{
    {
        // One pixel of 512 bytes: byte i's window is byte i of each third
        // of the three rows, and its value j (row j / 3, third j % 3) is
        // bit j of i, so that the 512 bytes hold every window of nine, at
        // every vector width.  The second output row's window (rows 1 to
        // 3, the last row all ones) is checked all the same.
        const FOURTH_CASE c{2, 1, 512};
        const int32_t ext_row_bytes = 3 * c.bpp;
        std::vector<unsigned char> ext(size_t(ext_row_bytes) * 4, 1);
        for (int32_t i = 0; i < c.bpp; ++i)
            for (int32_t j = 0; j < 9; ++j)
                ext[size_t((j / 3) * ext_row_bytes + (j % 3) * c.bpp + i)] = (i >> j) & 1;
        expectFourthRows(ext, ext_row_bytes, c, "every window of zeros and ones");
    }
    const uint32_t seed = windowExtremeSeed();
    std::mt19937 gen(seed + 2);
    for (const FOURTH_CASE &c : fourthCases) {
        const int32_t ext_row_bytes = (c.cols + 2) * c.bpp;
        std::vector<unsigned char> ext(size_t(ext_row_bytes) * size_t(c.rows + 2));
        for (int32_t kind = 0; kind < 2; ++kind) {
            for (unsigned char &b : ext)
                b = static_cast<unsigned char>(kind == 0 ? gen() : gen() % 2 * 255);
            expectFourthRows(ext, ext_row_bytes, c,
                             "seed " + std::to_string(seed + 2) + (kind == 0 ? ", bytes" : ", zeros and 255s"));
        }
    }
}
