/*
 * Combines a source pixel, or a fixed colour weighted by the source's alpha, with a destination
 * pixel under one of 36 operations, for pixels of four bytes (RGBA) or five (CMYK), alpha first.
 * Pixel size and operation are template arguments, so each pair becomes its own function with a
 * single branch left in it. The single-pixel form works mostly in floating point, the block form
 * in integers; the plain and the opacity composite share one integer routine between both. The
 * block form hands a few RGBA operations to vector runs when the rows are packed. Source and
 * destination may be the same pixel, so weights taken from an alpha are read before that byte is
 * written.
 */
#include "kernels/document_kernels.h"

#include <algorithm>
#include <cstring>
#include "kernels/color_models.h"
#include "kernels/document_kernels_simd.h"
#include "kernels/vector_paths.h"
#include "kernels/kernel_arith.h"

using namespace kernel_arith;

// Goes through a temporary ARGB pixel, so that CMYK is weighed by the same luminance function as
// RGB; the source is only read.
uint8_t cmykToLuminance(const uint8_t *cmyka)
{
    uint8_t rgba[4] = {0, 0, 0, 0};
    cmykToArgb(cmyka, rgba);
    return uint8_t(argbLuminance(rgba));
}

namespace {

// Luminance of the source as the mask of maskByLuminance.
template <int N>
uint32_t sourceLuminance(const uint8_t *s)
{
    // Both arms give a byte, so the caller's mask lies in 0..255.
    if constexpr (N == 4)
        return uint8_t(argbLuminance(s));
    else
        return cmykToLuminance(s);
}

// The per-mille luminance of the block routine (0..255000).
template <int N>
uint32_t blockLuminance(const uint8_t *s)
{
    // The weights add up to 1000, so white gives 255000 and the caller divides by that. Red 100,
    // green 50, blue 20 give 30000 + 29500 + 2200 = 61700. The CMYK arm starts at 255000 and the
    // three subtractions take at most that much, so the unsigned value cannot wrap.
    if constexpr (N == 4)
        return 300u * s[1] + 590u * s[2] + 110u * s[3];
    else
        return 255000u - 300u * s[1] - 590u * s[2] - 110u * s[3];
}

// RGB rounds the factor of the replace operations 2 to 5 to single
// precision; CMYK keeps it in double precision.
template <int N>
inline double replaceFactor(double x)
{
    return N == 4 ? single(x) : x;
}

// Moves every byte towards the colour by t.
template <int N>
inline void blendTowards(const uint8_t *c, uint8_t *d, double t)
{
    // The difference is taken as signed because the colour may be darker than the destination:
    // from 200 towards 0 with t = 0.25 gives -50 + 200 = 150. The alpha in byte 0 moves in the
    // same way.
    for (int i = 0; i < N; ++i) d[i] = T((int32_t(c[i]) - int32_t(d[i])) * t + d[i]);
}

// The over operators: di = T(si * t + di * f).
template <int N>
inline void over(const uint8_t *s, uint8_t *d, double t, double f)
{
    for (int i = 0; i < N; ++i) d[i] = T(s[i] * t + d[i] * f);
}

// Scales the alpha together with the colour. The factor arrives by value, so it may be derived
// from d[0] although the first store replaces that byte.
template <int N>
inline void scaleAll(const uint8_t *from, uint8_t *d, double f)
{
    for (int i = 0; i < N; ++i) d[i] = T(from[i] * f);
}

// Colour bytes 1..N-1 of the source scaled by f into the destination.
template <int N>
inline void convertColour(const uint8_t *s, uint8_t *d, double f)
{
    // Byte 0 is left out on purpose: the convert operations either keep the destination's alpha or
    // store a new one themselves afterwards.
    for (int i = 1; i < N; ++i) d[i] = T(f * s[i]);
}

// Whether two packed blocks of rows x columns pixels of n bytes, at s and
// at d, are non-empty and share no byte (counts and steps their low 16
// bits), so that their rows can be copied whole in any order.
inline bool packedBlocksApart(const uint8_t *s, const uint8_t *d, int32_t rows, int32_t columns, int32_t n,
                          int32_t sRowStep, int32_t dRowStep)
{
    // The counts are cut to 16 bits before the test, so a count that turns negative there is
    // refused like an empty block.
    const intptr_t nRows = int16_t(rows), rowBytes = intptr_t(int16_t(columns)) * n;
    if (nRows <= 0 || rowBytes <= 0) return false;
    auto span = [&](const uint8_t *p, int32_t rowStep, uintptr_t *low, uintptr_t *high) {
        const intptr_t step = int16_t(rowStep);
        // A negative row step puts the last row lowest in memory, hence the minimum and maximum
        // below. Three rows of 40 bytes with a step of 64 span 2 x 64 + 40 = 168 bytes.
        const uintptr_t first = reinterpret_cast<uintptr_t>(p), last = first + uintptr_t((nRows - 1) * step);
        *low = std::min(first, last);
        *high = std::max(first, last) + uintptr_t(rowBytes);
    };
    uintptr_t sLow = 0, sHigh = 0, dLow = 0, dHigh = 0;
    span(s, sRowStep, &sLow, &sHigh);
    span(d, dRowStep, &dLow, &dHigh);
    // The upper ends are exclusive, so blocks that merely touch count as apart. The gaps between
    // rows belong to the span, so two blocks whose rows interleave without sharing a byte are
    // still reported as not apart.
    return sHigh <= dLow || dHigh <= sLow;
}

// Packed RGBA rows (pixel steps of 4) through a vector run (four or eight
// pixels a step, document_kernels_simd.h), the rest of each row through
// the scalar walk; true when the block was packed and is done.  A source
// that overlaps the destination other than exactly is left to the walk,
// whose pixel order the vector steps would not keep.
template <class RUN, class F>
bool packedRows(BLOCK_PARAMS, RUN &&run, F &&scalar)
{
    const int32_t nRows = int16_t(rows), nCols = int16_t(columns);
    // Each refusal in this function comes before the first store, so the caller can start its own
    // walk from untouched pixels.
    if (int16_t(sPixStep) != 4 || int16_t(dPixStep) != 4 || nCols < 4 || !useVectorPaths()) return false;
    // The exact in-place case is let through because each pixel then depends on its own bytes
    // alone. Equal start addresses are not enough: with different row steps later rows would meet
    // other rows' pixels.
    if (!(s == d && int16_t(sRowStep) == int16_t(dRowStep)) &&
        !packedBlocksApart(s, d, rows, columns, 4, sRowStep, dRowStep))
        return false;
    for (int32_t r = 0; r < nRows; ++r) {
        const uint8_t *sp = s + intptr_t(r) * int16_t(sRowStep);
        uint8_t *dp = d + intptr_t(r) * int16_t(dRowStep);
        // The run answers how many pixels it has done, and the scalar routine goes on from that
        // index to the end of the row.
        for (int32_t i = run(sp, dp, nCols); i < nCols; ++i) scalar(sp + 4 * i, dp + 4 * i, c);
    }
    return true;
}

// The over operators of one pixel in the integer arithmetic that the
// per-pixel and the block routines share, so that a pixel composited alone
// gets the bytes it gets in a run (one rounding, to nearest): nothing where
// the source alpha is at most 1, else each byte s + (d x (255 - s0) + 127)
// / 255, or with an opacity o (s x o x 255 + 32512 + d x (65025 - s0 x o))
// / 65025, kept to its low 8 bits.
template <int N>
inline void overPixel(const uint8_t *sp, uint8_t *dp)
{
    // Both weights are fixed before the loop, whose first store may replace the source's alpha
    // when the pixels coincide. Alpha 128, source 100 and destination 200 give 100 + (200 x 127 +
    // 127) / 255 = 200. As long as no source byte exceeds the alpha, the sum stays within 255.
    const uint32_t s0 = sp[0];
    if (s0 <= 1) return;
    const uint32_t keep = 255u - s0;
    for (int i = 0; i < N; ++i) dp[i] = uint8_t(sp[i] + (dp[i] * keep + 127u) / 255u);
}

template <int N>
inline void overWithOpacityPixel(const uint8_t *sp, uint8_t *dp, uint32_t ou)
{
    const uint32_t s0 = sp[0];
    if (s0 <= 1) return;
    // With opacity 128, source alpha 255, source 100 and destination 200, keep is 32385 and the
    // result (3264000 + 32512 + 6477000) / 65025 = 150. The early return looks at the source alpha
    // alone; opacity 0 still runs the loop, but keep is then 65025 and each byte comes back
    // unchanged.
    const uint32_t keep = D2 - s0 * ou;
    for (int i = 0; i < N; ++i) dp[i] = uint8_t((sp[i] * ou * 255u + 32512u + dp[i] * keep) / D2);
}

}  // namespace

// Handles one pixel. Which of o and c matter depends on the operation. Most formulas here are
// written separately from those of documentBlock, so a change of meaning has to be made in both.
template <int N, int OP>
void documentPixel(const uint8_t *s, uint8_t *d, int32_t o, const uint8_t *c)
{
    // Saved first, since many branches overwrite d[0] in the first turn of their loop and still
    // need the old alpha as a weight.
    const uint32_t d0 = d[0];
    [[maybe_unused]] const uint32_t ou = uint32_t(o);
    if constexpr (OP == OP_REPLACE_COLOR) {
        for (int i = 1; i < N; ++i) d[i] = s[i];
    } else if constexpr (OP == OP_REPLACE) {
        // A move rather than a copy, because the two pixels may overlap.
        std::memmove(d, s, N);
    } else if constexpr (OP == OP_REPLACE_FADED) {
        // The source is read after the alpha is stored: it may be the
        // destination itself.
        d[0] = uint8_t(o);
        const double f = replaceFactor<N>(ratio1(ou));
        for (int i = 0; i < N; ++i) d[i] = T(s[i] * f);
    } else if constexpr (OP == OP_REPLACE_INSIDE) {
        // Here the source is weighted by the destination's old alpha, in the next operation by its
        // complement.
        scaleAll<N>(s, d, replaceFactor<N>(ratio1(d0)));
    } else if constexpr (OP == OP_REPLACE_OUTSIDE) {
        scaleAll<N>(s, d, replaceFactor<N>(1.0 - d0 * double(INV255)));
    } else if constexpr (OP == OP_REPLACE_WITH_COLOR) {
        // From here on the colour c is what gets stored; the source contributes just its alpha, as
        // coverage.
        scaleAll<N>(c, d, replaceFactor<N>(ratio1(s[0])));
    } else if constexpr (OP == OP_REPLACE_WITH_COLOR_INSIDE) {
        scaleAll<N>(c, d, single(ratio2(s[0] * d0)));
    } else if constexpr (OP == OP_REPLACE_WITH_COLOR_OUTSIDE) {
        scaleAll<N>(c, d, single(ratio2((255 - d0) * s[0])));
    } else if constexpr (OP == OP_REPLACE_WITH_OPACITY) {
        const double t = ratio1(ou);
        for (int i = 0; i < N; ++i) d[i] = T(t * s[i]);
    } else if constexpr (OP == OP_REPLACE_WITH_OPACITY_INSIDE) {
        scaleAll<N>(s, d, single(ratio3(s[0] * d0 * ou)));
    } else if constexpr (OP == OP_REPLACE_WITH_OPACITY_OUTSIDE) {
        scaleAll<N>(s, d, single(ratio3((255 - d0) * s[0] * ou)));
    } else if constexpr (OP == OP_REPLACE_WITH_COLOR_OPACITY) {
        scaleAll<N>(c, d, single(ratio3(uint32_t(s[0]) * c[0] * ou)));
    } else if constexpr (OP == OP_REPLACE_WITH_COLOR_OPACITY_INSIDE) {
        // Four factors of at most 255 give at most 4228250625, which still fits 32 unsigned bits;
        // this holds for opacities in 0..255.
        scaleAll<N>(c, d, single(ratio4(s[0] * d0 * c[0] * ou)));
    } else if constexpr (OP == OP_REPLACE_WITH_COLOR_OPACITY_OUTSIDE) {
        scaleAll<N>(c, d, single(ratio4((255 - d0) * s[0] * c[0] * ou)));
    } else if constexpr (OP == OP_COMPOSITE) {
        overPixel<N>(s, d);
    } else if constexpr (OP == OP_COMPOSITE_INSIDE || OP == OP_COMPOSITE_OUTSIDE) {
        // The inside form weighs the source by the destination's alpha, the outside form by what
        // is left of 255. The source's alpha then lowers the share that the destination keeps.
        const double t = ratio1(OP == OP_COMPOSITE_INSIDE ? d0 : 255 - d0);
        over<N>(s, d, t, remaining(s[0] * t * double(INV255)));
    } else if constexpr (OP == OP_COMPOSITE_COLOR) {
        blendTowards<N>(c, d, ratio1(s[0]));
    } else if constexpr (OP == OP_COMPOSITE_COLOR_INSIDE) {
        blendTowards<N>(c, d, ratio2(s[0] * d0));
    } else if constexpr (OP == OP_COMPOSITE_COLOR_OUTSIDE) {
        blendTowards<N>(c, d, ratio2((255 - d0) * s[0]));
    } else if constexpr (OP == OP_COMPOSITE_WITH_OPACITY) {
        overWithOpacityPixel<N>(s, d, ou);
    } else if constexpr (OP == OP_COMPOSITE_WITH_OPACITY_INSIDE || OP == OP_COMPOSITE_WITH_OPACITY_OUTSIDE) {
        const double t = ratio2((OP == OP_COMPOSITE_WITH_OPACITY_INSIDE ? d0 : 255 - d0) * ou);
        over<N>(s, d, t, remaining(t * s[0] * double(INV255)));
    } else if constexpr (OP == OP_COMPOSITE_COLOR_WITH_OPACITY) {
        blendTowards<N>(c, d, ratio2(s[0] * ou));
    } else if constexpr (OP == OP_COMPOSITE_COLOR_WITH_OPACITY_INSIDE) {
        blendTowards<N>(c, d, ratio3(s[0] * d0 * ou));
    } else if constexpr (OP == OP_COMPOSITE_COLOR_WITH_OPACITY_OUTSIDE) {
        blendTowards<N>(c, d, ratio3((255 - d0) * s[0] * ou));
    } else if constexpr (OP == OP_CONVERT) {
        // Copied first, because storing the colour could change the source's alpha where the
        // pixels overlap with an offset.
        const uint8_t s0 = s[0];
        convertColour<N>(s, d, ratio1(d0));
        d[0] = T(ratio1(s0 * d0));
    } else if constexpr (OP == OP_CONVERT_INSIDE) {
        convertColour<N>(s, d, ratio1(d0));
    } else if constexpr (OP == OP_CONVERT_OUTSIDE) {
        convertColour<N>(s, d, ratio1(255 - d0));
    } else if constexpr (OP == OP_CONVERT_WITH_OPACITY) {
        const uint8_t s0 = s[0];
        convertColour<N>(s, d, ratio2(ou * d0));
        d[0] = T(ratio2(lowByte(o) * s0 * d0));
    } else if constexpr (OP == OP_CONVERT_WITH_OPACITY_INSIDE) {
        convertColour<N>(s, d, ratio2(ou * d0));
    } else if constexpr (OP == OP_CONVERT_WITH_OPACITY_OUTSIDE) {
        convertColour<N>(s, d, ratio2((255 - d0) * ou));
    } else if constexpr (OP == OP_MASK_IN) {
        // Computed once before the loop: if source and destination are the same pixel, the first
        // store changes s[0].
        const double t = ratio1(s[0]);
        for (int i = 0; i < N; ++i) d[i] = T(d[i] * t);
    } else if constexpr (OP == OP_MASK_OUT) {
        const double t = 1.0 - s[0] * double(INV255);
        for (int i = 0; i < N; ++i) d[i] = T(d[i] * t);
    } else if constexpr (OP == OP_MASK_BY_LUMINANCE) {
        // Taken before any colour byte changes; the loop starts at 1, so the destination's alpha
        // survives.
        const uint32_t g = sourceLuminance<N>(s);
        for (int i = 1; i < N; ++i) d[i] = T(g * double(INV255) * d[i]);
    } else if constexpr (OP == OP_XOR) {
        // The alpha takes part too, so a second pass with the same separate source restores the
        // destination.
        for (int i = 0; i < N; ++i) d[i] ^= s[i];
    }
}

// Each branch supplies a small routine for one pixel, given its source, destination and colour,
// and passes it to the block walk. The branches with a packed path try that first and walk only if
// it declines.
template <int N, int OP>
void documentBlock(BLOCK_PARAMS)
{
    [[maybe_unused]] const uint32_t ou = uint32_t(o);
    if constexpr (OP == OP_REPLACE_COLOR) {
        BLOCK_WALK([](const uint8_t *sp, uint8_t *dp, const uint8_t *) {
            for (int i = 1; i < N; ++i) dp[i] = sp[i];
        });
    } else if constexpr (OP == OP_REPLACE) {
        // Pixel steps of exactly N mean that a row has no gaps, and the copy below needs memory
        // that does not overlap. Otherwise each pixel is moved on its own.
        if (int16_t(sPixStep) == N && int16_t(dPixStep) == N && packedBlocksApart(s, d, rows, columns, N, sRowStep, dRowStep)) {
            // Packed rows apart from each other: whole rows at once.
            const size_t rowBytes = size_t(int16_t(columns)) * N;
            // The row index is widened to a signed pointer-sized type, so negative row steps work.
            for (int32_t r = 0; r < int16_t(rows); ++r)
                std::memcpy(d + intptr_t(r) * int16_t(dRowStep), s + intptr_t(r) * int16_t(sRowStep), rowBytes);
            return;
        }
        BLOCK_WALK([](const uint8_t *sp, uint8_t *dp, const uint8_t *) { std::memmove(dp, sp, N); });
    } else if constexpr (OP == OP_REPLACE_FADED) {
        BLOCK_WALK([=](const uint8_t *sp, uint8_t *dp, const uint8_t *) {
            // This store matters only when the source is the destination: the loop then reads the
            // opacity back as alpha, so 128 ends as 128 x 128 / 255 = 64. With a separate source
            // the loop replaces it.
            dp[0] = uint8_t(ou);
            for (int i = 0; i < N; ++i) dp[i] = uint8_t(sp[i] * ou / 255u);
        });
    } else if constexpr (OP == OP_REPLACE_INSIDE || OP == OP_REPLACE_OUTSIDE) {
        BLOCK_WALK([](const uint8_t *sp, uint8_t *dp, const uint8_t *) {
            // Read before the loop overwrites the alpha. Source 200 over alpha 64 gives 200 x 64 /
            // 255 = 50 inside and 200 x 191 / 255 = 149 outside; both truncate, so the two parts
            // can add up to less than the source.
            const uint32_t k = OP == OP_REPLACE_INSIDE ? dp[0] : 255u - dp[0];
            for (int i = 0; i < N; ++i) dp[i] = uint8_t(sp[i] * k / 255u);
        });
    } else if constexpr (OP == OP_REPLACE_WITH_COLOR) {
        BLOCK_WALK([](const uint8_t *sp, uint8_t *dp, const uint8_t *cp) {
            const uint32_t s0 = sp[0];
            for (int i = 0; i < N; ++i) dp[i] = uint8_t(cp[i] * s0 / 255u);
        });
    } else if constexpr (OP == OP_REPLACE_WITH_COLOR_INSIDE || OP == OP_REPLACE_WITH_COLOR_OUTSIDE) {
        BLOCK_WALK([](const uint8_t *sp, uint8_t *dp, const uint8_t *cp) {
            // Two alphas multiplied reach 65025, so one division by D2 brings the product with a
            // colour byte back to 0..255.
            const uint32_t k = (OP == OP_REPLACE_WITH_COLOR_INSIDE ? dp[0] : 255u - dp[0]) * sp[0];
            for (int i = 0; i < N; ++i) dp[i] = uint8_t(cp[i] * k / D2);
        });
    } else if constexpr (OP == OP_REPLACE_WITH_OPACITY) {
        BLOCK_WALK([=](const uint8_t *sp, uint8_t *dp, const uint8_t *) {
            for (int i = 0; i < N; ++i) dp[i] = uint8_t(sp[i] * ou / 255u);
        });
    } else if constexpr (OP == OP_REPLACE_WITH_OPACITY_INSIDE || OP == OP_REPLACE_WITH_OPACITY_OUTSIDE) {
        BLOCK_WALK([=](const uint8_t *sp, uint8_t *dp, const uint8_t *) {
            const uint32_t k = (OP == OP_REPLACE_WITH_OPACITY_INSIDE ? dp[0] : 255u - dp[0]) * sp[0] * ou;
            for (int i = 0; i < N; ++i) dp[i] = uint8_t(uint64_t(sp[i]) * k / D3);
        });
    } else if constexpr (OP == OP_REPLACE_WITH_COLOR_OPACITY) {
        BLOCK_WALK([=](const uint8_t *sp, uint8_t *dp, const uint8_t *cp) {
            // The colour's own alpha counts as a further coverage factor beside the source's alpha
            // and the opacity.
            const uint32_t k = uint32_t(cp[0]) * sp[0] * ou;
            for (int i = 0; i < N; ++i) dp[i] = uint8_t(uint64_t(cp[i]) * k / D3);
        });
    } else if constexpr (OP == OP_REPLACE_WITH_COLOR_OPACITY_INSIDE ||
                         OP == OP_REPLACE_WITH_COLOR_OPACITY_OUTSIDE) {
        BLOCK_WALK([=](const uint8_t *sp, uint8_t *dp, const uint8_t *cp) {
            const uint32_t e = OP == OP_REPLACE_WITH_COLOR_OPACITY_INSIDE ? dp[0] : 255u - dp[0];
            // Four factors are multiplied in 64 bits and one 255 is divided out early, so that k
            // fits 32 bits again. With all four at 255, k is exactly 16581375 and nothing is lost;
            // smaller products may truncate here.
            const uint32_t k = uint32_t(uint64_t(e) * cp[0] * sp[0] * ou / 255u);
            for (int i = 0; i < N; ++i) dp[i] = uint8_t(uint64_t(cp[i]) * k / D3);
        });
    } else if constexpr (OP == OP_COMPOSITE) {
        auto over = [](const uint8_t *sp, uint8_t *dp, const uint8_t *) { overPixel<N>(sp, dp); };
        // The arguments follow the order of the block parameters. A false answer means that
        // nothing was written, so the walk below does the whole block.
        if (N == 4 && packedRows(s, d, o, c, rows, columns, dRowStep, dPixStep, sRowStep, sPixStep, cPixStep, 0,
                                 overRun, over))
            return;
        BLOCK_WALK(over);
    } else if constexpr (OP == OP_COMPOSITE_INSIDE || OP == OP_COMPOSITE_OUTSIDE) {
        BLOCK_WALK([](const uint8_t *sp, uint8_t *dp, const uint8_t *) {
            const uint32_t e = OP == OP_COMPOSITE_INSIDE ? dp[0] : 255u - dp[0];
            // Where e is 0, keep equals D2 and the destination comes back unchanged; where both e
            // and the source alpha are 255, keep is 0 and the source replaces it.
            const uint32_t keep = D2 - sp[0] * e;
            for (int i = 0; i < N; ++i) dp[i] = uint8_t((sp[i] * e * 255u + dp[i] * keep) / D2);
        });
    } else if constexpr (OP == OP_COMPOSITE_COLOR) {
        BLOCK_WALK([](const uint8_t *sp, uint8_t *dp, const uint8_t *cp) {
            const int32_t s0 = sp[0];
            // Signed arithmetic that truncates towards zero: from 200 towards 0 with s0 = 128,
            // -25600 / 255 is -100 and the result 100. With s0 = 255 the colour is reached
            // exactly.
            for (int i = 0; i < N; ++i) dp[i] = uint8_t(dp[i] + (int32_t(cp[i]) - dp[i]) * s0 / 255);
        });
    } else if constexpr (OP == OP_COMPOSITE_COLOR_INSIDE || OP == OP_COMPOSITE_COLOR_OUTSIDE) {
        BLOCK_WALK([](const uint8_t *sp, uint8_t *dp, const uint8_t *cp) {
            const int32_t k = (OP == OP_COMPOSITE_COLOR_INSIDE ? dp[0] : 255 - dp[0]) * int32_t(sp[0]);
            // The divisor is a signed literal: an unsigned one would turn a negative difference
            // into a huge positive number.
            for (int i = 0; i < N; ++i) dp[i] = uint8_t(dp[i] + (int32_t(cp[i]) - dp[i]) * k / 65025);
        });
    } else if constexpr (OP == OP_COMPOSITE_WITH_OPACITY) {
        auto overWithOpacity = [=](const uint8_t *sp, uint8_t *dp, const uint8_t *) {
            overWithOpacityPixel<N>(sp, dp, ou);
        };
        // Opacities outside 0..255 do not fit the vector arithmetic; the
        // walk takes them.
        if (N == 4 && o >= 0 && o <= 255 &&
            packedRows(s, d, o, c, rows, columns, dRowStep, dPixStep, sRowStep, sPixStep, cPixStep, 0,
                       [o](const uint8_t *sp, uint8_t *dp, int32_t n) { return overWithOpacityRun(sp, dp, n, o); },
                       overWithOpacity))
            return;
        BLOCK_WALK(overWithOpacity);
    } else if constexpr (OP == OP_COMPOSITE_WITH_OPACITY_INSIDE || OP == OP_COMPOSITE_WITH_OPACITY_OUTSIDE) {
        BLOCK_WALK([=](const uint8_t *sp, uint8_t *dp, const uint8_t *) {
            // Held in 64 bits because the first product alone can reach 4228250625, and adding the
            // destination's part can go past 32 bits when a colour byte exceeds its alpha.
            const uint64_t e = (OP == OP_COMPOSITE_WITH_OPACITY_INSIDE ? dp[0] : 255u - dp[0]) * ou;
            const uint64_t keep = D3 - sp[0] * e;
            for (int i = 0; i < N; ++i) dp[i] = uint8_t((sp[i] * e * 255u + dp[i] * keep) / D3);
        });
    } else if constexpr (OP == OP_COMPOSITE_COLOR_WITH_OPACITY) {
        BLOCK_WALK([=](const uint8_t *sp, uint8_t *dp, const uint8_t *cp) {
            const int32_t k = int32_t(sp[0]) * o;
            for (int i = 0; i < N; ++i) dp[i] = uint8_t(dp[i] + (int32_t(cp[i]) - dp[i]) * k / 65025);
        });
    } else if constexpr (OP == OP_COMPOSITE_COLOR_WITH_OPACITY_INSIDE ||
                         OP == OP_COMPOSITE_COLOR_WITH_OPACITY_OUTSIDE) {
        BLOCK_WALK([=](const uint8_t *sp, uint8_t *dp, const uint8_t *cp) {
            const int64_t e = OP == OP_COMPOSITE_COLOR_WITH_OPACITY_INSIDE ? dp[0] : 255 - dp[0];
            // Three factors of 255 times a difference of 255 exceed the signed 32-bit range, hence
            // the 64-bit types.
            const int64_t k = e * sp[0] * o;
            for (int i = 0; i < N; ++i)
                dp[i] = uint8_t(dp[i] + (int64_t(cp[i]) - dp[i]) * k / int64_t(D3));
        });
    } else if constexpr (OP == OP_CONVERT || OP == OP_CONVERT_INSIDE || OP == OP_CONVERT_OUTSIDE) {
        auto convert = [](const uint8_t *sp, uint8_t *dp, const uint8_t *) {
            const uint32_t d0 = dp[0];
            const uint32_t k = OP == OP_CONVERT_OUTSIDE ? 255u - d0 : d0;
            // Adding 127 rounds to nearest: source 101 with alpha 128 gives 13055 / 255 = 51,
            // where plain truncation would give 50.
            for (int i = 1; i < N; ++i) dp[i] = uint8_t((sp[i] * k + 127u) / 255u);
            if (OP == OP_CONVERT) dp[0] = uint8_t((sp[0] * d0 + 127u) / 255u);
        };
        // Of the three convert operations only the inside form has a vector run; the other two go
        // straight to the walk.
        if (N == 4 && OP == OP_CONVERT_INSIDE &&
            packedRows(s, d, o, c, rows, columns, dRowStep, dPixStep, sRowStep, sPixStep, cPixStep, 0,
                       convertInsideRun, convert))
            return;
        BLOCK_WALK(convert);
    } else if constexpr (OP == OP_CONVERT_WITH_OPACITY || OP == OP_CONVERT_WITH_OPACITY_INSIDE ||
                         OP == OP_CONVERT_WITH_OPACITY_OUTSIDE) {
        BLOCK_WALK([=](const uint8_t *sp, uint8_t *dp, const uint8_t *) {
            const uint32_t d0 = dp[0];
            const uint32_t k = (OP == OP_CONVERT_WITH_OPACITY_OUTSIDE ? 255u - d0 : d0) * ou;
            // 32512 is half of 65025, rounded down, so the colour is rounded to nearest.
            for (int i = 1; i < N; ++i) dp[i] = uint8_t((sp[i] * k + 32512u) / D2);
            // The alpha by exact division: the reciprocal form turned full
            // coverage into 254.
            if (OP == OP_CONVERT_WITH_OPACITY) dp[0] = uint8_t(uint64_t(sp[0]) * d0 * ou / D2);
        });
    } else if constexpr (OP == OP_MASK_IN) {
        auto maskIn = [](const uint8_t *sp, uint8_t *dp, const uint8_t *) {
            const uint32_t s0 = sp[0];
            // A shortcut only: multiplying by 255 and dividing by 255 would give the same bytes.
            if (s0 == 255) return;
            for (int i = 0; i < N; ++i) dp[i] = uint8_t(s0 * dp[i] / 255u);
        };
        if (N == 4 && packedRows(s, d, o, c, rows, columns, dRowStep, dPixStep, sRowStep, sPixStep, cPixStep, 0,
                                 maskInRun, maskIn))
            return;
        BLOCK_WALK(maskIn);
    } else if constexpr (OP == OP_MASK_OUT) {
        BLOCK_WALK([](const uint8_t *sp, uint8_t *dp, const uint8_t *) {
            const uint32_t s0 = sp[0];
            if (s0 == 0) return;
            // Destination 200 under source alpha 64 becomes 200 x 191 / 255 = 149. The weight
            // comes from the saved s0, as dp may be the source pixel.
            for (int i = 0; i < N; ++i) dp[i] = uint8_t(dp[i] * (255u - s0) / 255u);
        });
    } else if constexpr (OP == OP_MASK_BY_LUMINANCE) {
        // The destination's colour scaled by the source's luminance, as the
        // per-pixel routine does.
        BLOCK_WALK([](const uint8_t *sp, uint8_t *dp, const uint8_t *) {
            const uint32_t lum = blockLuminance<N>(sp);
            // Dividing by 255000 undoes both the per-mille weights and the byte range: luminance
            // 61700 turns 200 into 48, and 255000 leaves it as it is.
            for (int i = 1; i < N; ++i) dp[i] = uint8_t(dp[i] * lum / 255000u);
        });
    } else if constexpr (OP == OP_XOR) {
        BLOCK_WALK([](const uint8_t *sp, uint8_t *dp, const uint8_t *) {
            for (int i = 0; i < N; ++i) dp[i] ^= sp[i];
        });
    }
}

// The template bodies live in this source file, so other files can link only to the pairs
// instantiated here.
#define INSTANTIATE_DOCUMENT(N, OP)                                                            \
    template void documentPixel<N, OP>(const uint8_t *, uint8_t *, int32_t, const uint8_t *); \
    template void documentBlock<N, OP>(const uint8_t *, uint8_t *, int32_t, const uint8_t *, int32_t, int32_t, \
                                       int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
#define INSTANTIATE_BOTH(OP) INSTANTIATE_DOCUMENT(4, OP) INSTANTIATE_DOCUMENT(5, OP)
// Operation numbers 0 to 35, each for both pixel sizes. An operation added beyond 35 needs its own
// entry, or its callers fail to link.
INSTANTIATE_BOTH(0) INSTANTIATE_BOTH(1) INSTANTIATE_BOTH(2) INSTANTIATE_BOTH(3) INSTANTIATE_BOTH(4)
INSTANTIATE_BOTH(5) INSTANTIATE_BOTH(6) INSTANTIATE_BOTH(7) INSTANTIATE_BOTH(8) INSTANTIATE_BOTH(9)
INSTANTIATE_BOTH(10) INSTANTIATE_BOTH(11) INSTANTIATE_BOTH(12) INSTANTIATE_BOTH(13) INSTANTIATE_BOTH(14)
INSTANTIATE_BOTH(15) INSTANTIATE_BOTH(16) INSTANTIATE_BOTH(17) INSTANTIATE_BOTH(18) INSTANTIATE_BOTH(19)
INSTANTIATE_BOTH(20) INSTANTIATE_BOTH(21) INSTANTIATE_BOTH(22) INSTANTIATE_BOTH(23) INSTANTIATE_BOTH(24)
INSTANTIATE_BOTH(25) INSTANTIATE_BOTH(26) INSTANTIATE_BOTH(27) INSTANTIATE_BOTH(28) INSTANTIATE_BOTH(29)
INSTANTIATE_BOTH(30) INSTANTIATE_BOTH(31) INSTANTIATE_BOTH(32) INSTANTIATE_BOTH(33) INSTANTIATE_BOTH(34)
INSTANTIATE_BOTH(35)
#undef INSTANTIATE_BOTH
