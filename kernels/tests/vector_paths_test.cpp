// Every vector path of the block routines held to the plain walk: one
// seeded random walk over operation x pixel type x opacity x run length x
// alignment x row stride, hashed to one checksum, run with the vector
// paths limited to none, to SSE2 and to whatever the processor has.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kernels/otype.h"
#include "kernels/routine_matrices.h"
#include "kernels/tests/vector_limit_scope.h"
#include "kernels/vector_paths.h"

namespace {

// One case of the walk: what it ran on and the destination it left.
struct TRIAL {
    int32_t index, type, op, opacity, rows, columns, sAlign, dAlign, sRow, dRow, pixStep, mode;
    std::vector<uint8_t> result;

    std::string what() const
    {
        return "trial " + std::to_string(index) + ": type " + std::to_string(type) + " op " + operationName(op) +
               " opacity " + std::to_string(opacity) + " " + std::to_string(rows) + " x " + std::to_string(columns) +
               " align " + std::to_string(sAlign) + "/" + std::to_string(dAlign) + " rows " + std::to_string(sRow) +
               "/" + std::to_string(dRow) + " step " + std::to_string(pixStep) + " mode " + std::to_string(mode);
    }
};

// Alphas in the patterns that reach every branch of a vector step: whole
// groups opaque, whole groups clear (0 and 1), and mixed.
uint8_t alphaFor(std::mt19937 &gen, int mode, int32_t index)
{
    static const uint8_t edges[] = {0, 1, 2, 127, 128, 254, 255};
    switch (mode) {
    case 0: return uint8_t(gen() % 256);
    case 1: return gen() % 16 == 0 ? uint8_t(gen() % 256) : 255;
    case 2: return gen() % 16 == 0 ? uint8_t(gen() % 256) : uint8_t(gen() % 2);
    case 3: return (index / 8) % 3 == 0 ? 255 : (index / 8) % 3 == 1 ? uint8_t(gen() % 2) : uint8_t(gen() % 256);
    default: return edges[gen() % 7];
    }
}

// Fills n pixels of size bpp (alpha first) `step` bytes apart; colours are
// premultiplied mostly, and sometimes above their alpha, which the routines
// must take as they come.
void fillPixels(std::mt19937 &gen, uint8_t *p, int32_t n, int32_t bpp, ptrdiff_t step, int mode)
{
    for (int32_t i = 0; i < n; ++i, p += step) {
        const uint8_t a = alphaFor(gen, mode, i);
        p[0] = a;
        const bool wild = gen() % 8 == 0;
        for (int32_t k = 1; k < bpp; ++k) p[k] = uint8_t(wild ? gen() % 256 : gen() % (a + 1u));
    }
}

std::vector<TRIAL> runWalk(uint32_t seed, int32_t trials)
{
    const Otype types[] = {OTYPE_RGBA, OTYPE_CMYKA, OTYPE_GRAYA, OTYPE_MASK, OTYPE_RED};
    const int32_t opacities[] = {0, 1, 2, 127, 128, 129, 254, 255};
    std::mt19937 gen(seed);
    std::vector<TRIAL> out;
    for (int32_t t = 0; t < trials; ++t) {
        // Half the cases on the RGB operations that have vector steps.
        const bool vectored = gen() % 2 == 0;
        const int vectorOps[] = {OP_COMPOSITE, OP_COMPOSITE_WITH_OPACITY, OP_MASK_IN, OP_CONVERT_INSIDE};
        const Otype type = vectored ? OTYPE_RGBA : types[gen() % 5];
        const int op = vectored ? vectorOps[gen() % 4] : int(gen() % OPERATION_COUNT);
        const BlockRoutine block = blockRoutines[type][type][op];
        if (block == nullptr || block == notImplementedBlock) continue;
        const int32_t bpp = pixBytesPerPixel[type];
        const int32_t opacity = gen() % 3 == 0 ? opacities[gen() % 8] : int32_t(gen() % 256);
        const int32_t rows = 1 + int32_t(gen() % 4);
        const int32_t columns = int32_t(gen() % 70);
        const int32_t sAlign = int32_t(gen() % 16), dAlign = int32_t(gen() % 16);
        // Packed rows, rows with a gap behind them, and now and then a
        // pixel step wider than the pixel.
        const int32_t pixStep = gen() % 8 == 0 ? bpp + 1 : bpp;
        const int32_t sRow = columns * pixStep + int32_t(gen() % 3 == 0 ? gen() % 40 : 0);
        const int32_t dRow = columns * pixStep + int32_t(gen() % 3 == 0 ? gen() % 40 : 0);
        const int mode = int(gen() % 5);
        std::vector<uint8_t> src(size_t(sAlign + rows * sRow + 64)), dst(size_t(dAlign + rows * dRow + 64));
        for (uint8_t &b : src) b = uint8_t(gen());
        for (uint8_t &b : dst) b = uint8_t(gen());
        for (int32_t r = 0; r < rows; ++r) {
            fillPixels(gen, src.data() + sAlign + r * sRow, columns, bpp, pixStep, mode);
            fillPixels(gen, dst.data() + dAlign + r * dRow, columns, bpp, pixStep, int(gen() % 5));
        }
        uint8_t colour[8];
        fillPixels(gen, colour, 1, bpp, bpp, 0);
        block(src.data() + sAlign, dst.data() + dAlign, opacity, colour, rows, columns, dRow, pixStep, sRow, pixStep,
              0, 0);
        out.push_back({t, type, op, opacity, rows, columns, sAlign, dAlign, sRow, dRow, pixStep, mode, std::move(dst)});
    }
    return out;
}

uint64_t checksum(const std::vector<TRIAL> &trials)
{
    uint64_t h = 1469598103934665603ull;
    for (const TRIAL &t : trials)
        for (uint8_t b : t.result) h = (h ^ b) * 1099511628211ull;
    return h;
}

TEST(VectorPaths, EveryPathGivesThePlainWalksBytes)
{
    const uint32_t seed = 20261213;
    const int32_t trials = 3000;
    std::vector<TRIAL> plain;
    {
        LIMIT_SCOPE scope(VECTOR_LIMIT::None);
        plain = runWalk(seed, trials);
    }
    ASSERT_GT(plain.size(), size_t(trials / 2));
    for (VECTOR_LIMIT limit : {VECTOR_LIMIT::Sse2, VECTOR_LIMIT::Any}) {
        SCOPED_TRACE(limit == VECTOR_LIMIT::Sse2 ? "SSE2" : "any");
        LIMIT_SCOPE scope(limit);
        const std::vector<TRIAL> fast = runWalk(seed, trials);
        ASSERT_EQ(fast.size(), plain.size());
        if (checksum(fast) == checksum(plain)) continue;
        for (size_t i = 0; i < fast.size(); ++i)
            ASSERT_EQ(fast[i].result, plain[i].result) << plain[i].what() << " (seed " << seed << ")";
    }
}

// One colour laid through a coverage mask (a brush stroke's dabs) onto
// RGBA and CMYK rows: coverage clear, full and partial in runs and mixed,
// every path against the plain walk.
TEST(VectorPaths, ColourThroughAMaskGivesThePlainWalksBytes)
{
    const uint32_t seed = 20261215;
    auto walk = [&] {
        std::mt19937 gen(seed);
        std::vector<uint8_t> out;
        for (int32_t t = 0; t < 2000; ++t) {
            const Otype type = t % 2 == 0 ? OTYPE_RGBA : OTYPE_CMYKA;
            const BlockRoutine block = blockRoutines[OTYPE_MASK][type][OP_COMPOSITE_COLOR];
            if (block == nullptr || block == notImplementedBlock) continue;
            const int32_t bpp = pixBytesPerPixel[type];
            const int32_t rows = 1 + int32_t(gen() % 4), columns = int32_t(gen() % 70);
            const int32_t sRow = columns + int32_t(gen() % 3 == 0 ? gen() % 40 : 0);
            const int32_t dRow = columns * bpp + int32_t(gen() % 3 == 0 ? gen() % 40 : 0);
            const int mode = int(gen() % 5);
            std::vector<uint8_t> mask(size_t(rows * sRow + 16)), dst(size_t(rows * dRow + 64));
            for (size_t i = 0; i < mask.size(); ++i) mask[i] = alphaFor(gen, mode, int32_t(i));
            for (uint8_t &b : dst) b = uint8_t(gen());
            uint8_t colour[8];
            for (uint8_t &b : colour) b = uint8_t(gen());
            block(mask.data(), dst.data(), 255, colour, rows, columns, dRow, bpp, sRow, 1, 0, 0);
            out.insert(out.end(), dst.begin(), dst.end());
        }
        return out;
    };
    std::vector<uint8_t> plain;
    {
        LIMIT_SCOPE scope(VECTOR_LIMIT::None);
        plain = walk();
    }
    ASSERT_FALSE(plain.empty());
    for (VECTOR_LIMIT limit : {VECTOR_LIMIT::Sse2, VECTOR_LIMIT::Any}) {
        LIMIT_SCOPE scope(limit);
        EXPECT_TRUE(walk() == plain) << (limit == VECTOR_LIMIT::Sse2 ? "SSE2" : "any") << " (seed " << seed << ")";
    }
}

// A pixel composited alone (the per-pixel routine) gets the bytes the
// block routine gives it in a run: one rounding for both.  Sources are
// premultiplied mostly and now and then wild, alphas from every pattern.
TEST(VectorPaths, PerPixelCompositeGivesTheBlocksBytes)
{
    const uint32_t seed = 20261214;
    const Otype types[] = {OTYPE_RGBA, OTYPE_CMYKA};
    const int ops[] = {OP_COMPOSITE, OP_COMPOSITE_WITH_OPACITY};
    const int32_t opacities[] = {0, 1, 2, 127, 128, 129, 254, 255};
    std::mt19937 gen(seed);
    for (Otype type : types) {
        for (int op : ops) {
            const PixelRoutine pixel = pixelRoutines[type][type][op];
            const BlockRoutine block = blockRoutines[type][type][op];
            ASSERT_NE(pixel, nullptr);
            ASSERT_NE(block, nullptr);
            const int32_t bpp = pixBytesPerPixel[type];
            for (int32_t trial = 0; trial < 20000; ++trial) {
                const int32_t opacity = op == OP_COMPOSITE ? 255 : trial % 4 == 0 ? opacities[gen() % 8] : int32_t(gen() % 256);
                uint8_t src[8], dst[8], colour[8];
                fillPixels(gen, src, 1, bpp, bpp, int(gen() % 5));
                fillPixels(gen, dst, 1, bpp, bpp, int(gen() % 5));
                fillPixels(gen, colour, 1, bpp, bpp, 0);
                uint8_t byPixel[8], byBlock[8];
                std::memcpy(byPixel, dst, 8);
                std::memcpy(byBlock, dst, 8);
                pixel(src, byPixel, opacity, colour);
                block(src, byBlock, opacity, colour, 1, 1, bpp, bpp, bpp, bpp, 0, 0);
                for (int32_t k = 0; k < bpp; ++k)
                    ASSERT_EQ(int(byPixel[k]), int(byBlock[k]))
                        << "type " << type << " op " << operationName(op) << " opacity " << opacity << " byte " << k
                        << " source " << int(src[0]) << "," << int(src[1]) << " destination " << int(dst[0]) << ","
                        << int(dst[1]) << " (seed " << seed << ", trial " << trial << ")";
            }
        }
    }
}

TEST(VectorPaths, LimitSwitches)
{
    LIMIT_SCOPE scope(VECTOR_LIMIT::None);
    EXPECT_FALSE(useVectorPaths());
    EXPECT_FALSE(useAvx2());
    setVectorLimit(VECTOR_LIMIT::Sse2);
    EXPECT_TRUE(useVectorPaths());
    EXPECT_FALSE(useAvx2());
}

}  // namespace
