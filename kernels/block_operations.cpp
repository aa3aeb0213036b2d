/*
 * Blends and converts rectangles of pixels: a one-byte mask onto four- or five-byte colour pixels
 * or onto another mask, and whole pixels between RGB, CMYK, grey and mask. Each block routine
 * hands a small per-pixel lambda to BLOCK_WALK, which supplies the source, destination and colour
 * pointers, so the lambdas hold arithmetic and the walk holds the stepping. The exception is
 * laying one colour through a mask onto packed pixels, which goes row by row through an AVX2 blend
 * or a scalar loop with the same truncating arithmetic. Templates choose their formula at compile
 * time and are instantiated at the end. No state is kept between calls.
 */
#include "kernels/block_operations.h"

#include "kernels/cmyk_to_rgb.h"
#include "kernels/color_models.h"
#include "kernels/kernel_arith.h"
#include "kernels/vector_paths.h"

#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

using namespace kernel_arith;

namespace {

// Adding 127, half of 255 rounded down, makes the truncating division round to nearest: 50 * 100 =
// 5000 gives 20, where plain division gives 19. The two helpers below do the same for products
// with one and two more byte-sized factors.
inline uint8_t rounded255(uint32_t x) { return uint8_t((x + 127u) / 255u); }
inline uint8_t rounded65025(uint64_t x) { return uint8_t((x + 32512u) / D2); }
// The argument is 64 bits wide because the opacity factor comes from a 32-bit argument that is not
// cut down to a byte.
inline uint8_t rounded16581375(uint64_t x) { return uint8_t((x + 8290687u) / D3); }

#if defined(__x86_64__)
// Eight RGBA or CMYK pixels at a time in 16-bit lanes: d + (c - d) m / 255
// with the quotient truncated toward zero, as the walk's integer division:
// |c - d| m is at most 65025, and u 0x8081 >> 23 (the high half of the
// product, shifted by 7) is u / 255 for every such u, so the sign goes back
// on after an unsigned division.
// Answers how many pixels it did; the caller does the rest.
__attribute__((target("avx2"))) int32_t compositeOneColourAvx2(const uint8_t *sp, int32_t sPix, uint8_t *dp,
                                                               int32_t count, const uint8_t *c)
{
    // The copy through memcpy reads exactly four colour bytes and needs no alignment of c.
    uint32_t c4 = 0;
    std::memcpy(&c4, c, 4);
    const __m256i colour = _mm256_cvtepu8_epi16(_mm_set1_epi32(int32_t(c4)));
    const __m256i colour8 = _mm256_set1_epi32(int32_t(c4));
    // Worked at the top of the range: 65025 * 0x8081 has the high half 32640, and 32640 >> 7 is
    // 255.
    const __m256i reciprocal = _mm256_set1_epi16(int16_t(0x8081));
    // These shuffles repeat each mask byte four times, so one coverage value lines up with all
    // four bytes of its pixel, alpha included.
    const __m128i firstFour = _mm_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3);
    const __m128i lastFour = _mm_setr_epi8(4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7);
    int32_t k = 0;
    // The pointers advance in the loop header, so the continue statements below still move on. A
    // count under 8, zero or negative does no pass and returns 0.
    for (; k + 8 <= count; k += 8, sp += 8 * sPix, dp += 32) {
        __m128i mask;
        if (sPix == 1) {
            mask = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(sp));
        } else {
            // Mask bytes that are not adjacent are picked one at a time, so only bytes the step
            // names are read; a step of 0 or a negative one works too.
            mask = _mm_setr_epi8(char(sp[0]), char(sp[sPix]), char(sp[2 * sPix]), char(sp[3 * sPix]),
                                 char(sp[4 * sPix]), char(sp[5 * sPix]), char(sp[6 * sPix]), char(sp[7 * sPix]), 0,
                                 0, 0, 0, 0, 0, 0, 0);
        }
        // The eight coverages are tested as one 64-bit word. Both shortcuts store what the blend
        // would give: coverage 0 leaves d, and 255 gives d + (c - d) = c.
        const uint64_t bits = uint64_t(_mm_cvtsi128_si64(mask));
        if (bits == 0) continue;
        if (bits == ~uint64_t(0)) {
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(dp), colour8);
            continue;
        }
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(dp));
        const __m256i da = _mm256_cvtepu8_epi16(_mm256_castsi256_si128(dv));
        const __m256i db = _mm256_cvtepu8_epi16(_mm256_extracti128_si256(dv, 1));
        const __m256i ma = _mm256_cvtepu8_epi16(_mm_shuffle_epi8(mask, firstFour));
        const __m256i mb = _mm256_cvtepu8_epi16(_mm_shuffle_epi8(mask, lastFour));
        // Differences lie in -255..255 and fit a signed lane. For d = 200, c = 100, m = 128 the
        // difference is -100, the product 12800 and the quotient 50; with the sign restored the
        // result is 150.
        const __m256i diffA = _mm256_sub_epi16(colour, da), diffB = _mm256_sub_epi16(colour, db);
        // The product can reach 65025, beyond a signed 16-bit lane, but its low 16 bits are exact
        // when read as unsigned. That is why the high multiply and the shift that follow must be
        // the unsigned forms.
        const __m256i ua = _mm256_mullo_epi16(_mm256_abs_epi16(diffA), ma);
        const __m256i ub = _mm256_mullo_epi16(_mm256_abs_epi16(diffB), mb);
        const __m256i qa = _mm256_srli_epi16(_mm256_mulhi_epu16(ua, reciprocal), 7);
        const __m256i qb = _mm256_srli_epi16(_mm256_mulhi_epu16(ub, reciprocal), 7);
        // The arithmetic shift gives all ones for a negative difference and zero otherwise; (q ^
        // s) - s then negates q or leaves it unchanged.
        const __m256i sa = _mm256_srai_epi16(diffA, 15), sb = _mm256_srai_epi16(diffB, 15);
        const __m256i ra = _mm256_add_epi16(da, _mm256_sub_epi16(_mm256_xor_si256(qa, sa), sa));
        const __m256i rb = _mm256_add_epi16(db, _mm256_sub_epi16(_mm256_xor_si256(qb, sb), sb));
        // Packing works within 128-bit halves: put the quarters in order.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(ra, rb), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(dp), packed);
    }
    // The result is a multiple of 8, which the caller uses to advance its own pointers, as the
    // ones here are copies.
    return k;
}
#endif

// One colour laid through a coverage mask onto whole pixels, the stroke's
// commonest case: where the mask is 0 the pixel stays, where it is 255 the
// pixel becomes the colour (what the blend gives there), and only the
// partly covered pixels are blended, with the same arithmetic as the walk.
template <int N>
void compositeOneColour(const uint8_t *s, uint8_t *d, const uint8_t *c, int32_t rows, int32_t columns,
                        int32_t dRowStep, int32_t sRowStep, int32_t sPixStep)
{
    // Counts and steps are narrowed to their low 16 bits as signed values, so a count that comes
    // out zero or negative does nothing.
    const int32_t nRows = int16_t(rows), nCols = int16_t(columns);
    const int32_t dRow = int16_t(dRowStep), sRow = int16_t(sRowStep), sPix = int16_t(sPixStep);
    // The colour is held as signed ints so that colour minus destination can go negative in the
    // blend.
    int32_t colour[N];
    for (int i = 0; i < N; ++i) colour[i] = c[i];
#if defined(__x86_64__)
    // The vector blend assumes 32 bytes hold eight pixels, which is true only for N = 4; five-byte
    // pixels take the scalar loop.
    const bool avx2 = N == 4 && useAvx2();
#endif
    for (int32_t r = 0; r < nRows; ++r) {
        // Each row start is computed from the block's base, so how far the inner loops moved the
        // pointers does not matter.
        const uint8_t *sp = s + intptr_t(r) * sRow;
        uint8_t *dp = d + intptr_t(r) * dRow;
        int32_t k = 0;
#if defined(__x86_64__)
        if (avx2) {
            k = compositeOneColourAvx2(sp, sPix, dp, nCols, c);
            sp += intptr_t(k) * sPix;
            dp += intptr_t(k) * N;
            if (k < nCols) {
                // The last few pixels through the same eight-wide blend,
                // padded with clear coverage (which leaves a pixel as it
                // is): the same bytes as the loop below, without its
                // division per byte.
                const int32_t rest = nCols - k;
                // Only the real pixels are copied in and back, so nothing beyond the row's end is
                // read or written. With 19 columns, 16 are done above, and the last 3 pass through
                // here as 12 bytes.
                uint8_t mask[8] = {};
                uint8_t pixels[8 * N] = {};
                for (int32_t i = 0; i < rest; ++i) mask[i] = sp[intptr_t(i) * sPix];
                std::memcpy(pixels, dp, size_t(rest) * N);
                compositeOneColourAvx2(mask, 1, pixels, 8, c);
                std::memcpy(dp, pixels, size_t(rest) * N);
                // The row is finished here, so the scalar loop must be skipped: sp and dp still
                // point at the pixels just blended, which would be blended twice.
                continue;
            }
        }
#endif
        for (; k < nCols; ++k, sp += sPix, dp += N) {
            const int32_t m = sp[0];
            if (m == 0) continue;
            if (m == 255) {
                for (int i = 0; i < N; ++i) dp[i] = uint8_t(colour[i]);
                continue;
            }
            // Signed division truncates toward zero, so rising and falling values both stop short
            // of the exact result, and the sum stays between the old byte and the colour.
            for (int i = 0; i < N; ++i) dp[i] = uint8_t(dp[i] + (colour[i] - dp[i]) * m / 255);
        }
    }
}

}  // namespace

// Byte 0 of a destination pixel is its alpha and bytes 1 to N - 1 are colour. The replaceWithColor
// loops start at 1 and leave the alpha alone; the compositeColor loops start at 0 and blend alpha
// like any other byte.
template <int N, int OP>
void maskOntoColorBlock(BLOCK_PARAMS)
{
    [[maybe_unused]] const uint32_t a = uint32_t(o);
    if constexpr (OP == OP_COMPOSITE_COLOR) {
        // The helper moves the destination on by N bytes per pixel, so it can serve only packed
        // pixels; other steps go to the walk below.
        if (int16_t(dPixStep) == N && int16_t(cPixStep) == 0 && useVectorPaths()) {
            compositeOneColour<N>(s, d, c, rows, columns, dRowStep, sRowStep, sPixStep);
            return;
        }
    }
    BLOCK_WALK([=](const uint8_t *sp, uint8_t *dp, const uint8_t *cp) {
        // Both values are copied before anything is stored, because loops starting at byte 0
        // overwrite the alpha that inside and outside operations still need for the later bytes.
        const uint32_t m = sp[0], alpha = dp[0];
        if constexpr (OP == OP_REPLACE) {
            dp[0] = uint8_t(m);
        } else if constexpr (OP == OP_REPLACE_WITH_COLOR) {
            for (int i = 1; i < N; ++i) dp[i] = rounded255(cp[i] * m);
        } else if constexpr (OP == OP_REPLACE_WITH_COLOR_INSIDE) {
            for (int i = 1; i < N; ++i) dp[i] = rounded65025(cp[i] * m * alpha);
        } else if constexpr (OP == OP_REPLACE_WITH_COLOR_OUTSIDE) {
            // Outside the destination's coverage, as the per-pixel routine.
            for (int i = 1; i < N; ++i) dp[i] = rounded65025(cp[i] * m * (255u - alpha));
        } else if constexpr (OP == OP_REPLACE_WITH_OPACITY) {
            // The opacity scales the mask and the result becomes the alpha, truncated: opacity 128
            // with mask 200 gives 100.
            dp[0] = uint8_t(a * m / 255u);
        } else if constexpr (OP == OP_REPLACE_WITH_COLOR_OPACITY) {
            for (int i = 1; i < N; ++i) dp[i] = rounded65025(uint64_t(a) * cp[i] * m);
        } else if constexpr (OP == OP_REPLACE_WITH_COLOR_OPACITY_INSIDE) {
            // The first factor is widened so that the whole product is formed in 64 bits.
            for (int i = 1; i < N; ++i) dp[i] = rounded16581375(uint64_t(cp[i]) * m * alpha * a);
        } else if constexpr (OP == OP_REPLACE_WITH_COLOR_OPACITY_OUTSIDE) {
            for (int i = 1; i < N; ++i) dp[i] = rounded16581375(uint64_t(cp[i]) * (255u - alpha) * m * a);
        } else if constexpr (OP == OP_COMPOSITE) {
            // Mask over alpha in one division: m = 128 over alpha 100 gives (12700 + 32640) / 255
            // = 177.
            dp[0] = uint8_t(((255u - m) * alpha + 255u * m) / 255u);
        } else if constexpr (OP == OP_COMPOSITE_WITH_OPACITY) {
            // The coverage m x a added over the alpha; where m is 0 the
            // alpha stays.
            const uint64_t am = uint64_t(a) * m;
            dp[0] = uint8_t((alpha * (D2 - am) + 255u * am) / D2);
        } else if constexpr (OP == OP_COMPOSITE_COLOR) {
            // The mask must be cast to signed: multiplying by an unsigned value would turn a
            // negative difference into a huge positive one.
            for (int i = 0; i < N; ++i) dp[i] = uint8_t(dp[i] + (int32_t(cp[i]) - dp[i]) * int32_t(m) / 255);
        } else if constexpr (OP == OP_COMPOSITE_COLOR_INSIDE || OP == OP_COMPOSITE_COLOR_OUTSIDE) {
            // Two coverages multiply to at most 65025, and times a difference of 255 that is
            // 16581375, so 32 bits are enough here.
            const int32_t k = int32_t(m) * int32_t(OP == OP_COMPOSITE_COLOR_INSIDE ? alpha : 255u - alpha);
            for (int i = 0; i < N; ++i) dp[i] = uint8_t(dp[i] + (int32_t(cp[i]) - dp[i]) * k / 65025);
        } else if constexpr (OP == OP_COMPOSITE_COLOR_WITH_OPACITY) {
            const int64_t k = int64_t(m) * int32_t(a);
            for (int i = 0; i < N; ++i) dp[i] = uint8_t(dp[i] + (int64_t(cp[i]) - dp[i]) * k / 65025);
        } else if constexpr (OP == OP_COMPOSITE_COLOR_WITH_OPACITY_INSIDE ||
                             OP == OP_COMPOSITE_COLOR_WITH_OPACITY_OUTSIDE) {
            // The alpha is read once, before the pixel changes.
            const int64_t e = OP == OP_COMPOSITE_COLOR_WITH_OPACITY_INSIDE ? alpha : 255u - alpha;
            const int64_t k = int64_t(m) * e * int32_t(a);
            // Four byte-sized factors can exceed a signed 32-bit value, hence the 64-bit product.
            // Casting D3 keeps the division signed, which negative differences need.
            for (int i = 0; i < N; ++i) dp[i] = uint8_t(dp[i] + (int64_t(cp[i]) - dp[i]) * k / int64_t(D3));
        } else if constexpr (OP == OP_MASK_IN) {
            for (int i = 0; i < N; ++i) dp[i] = uint8_t(m * dp[i] / 255u);
        }
    });
}

// Here the destination is a single coverage byte v, combined with the mask m by truncating
// division.
template <int OP>
void maskOntoMaskBlock(BLOCK_PARAMS)
{
    [[maybe_unused]] const uint32_t a = uint32_t(o);
    BLOCK_WALK([=](const uint8_t *sp, uint8_t *dp, const uint8_t *) {
        const uint32_t m = sp[0], v = dp[0];
        if constexpr (OP == OP_COMPOSITE) {
            // Only the second term is divided, so the sum cannot pass 255: m = 128 over v = 128
            // gives 128 + 63 = 191.
            dp[0] = uint8_t(m + (255u - m) * v / 255u);
        } else if constexpr (OP == OP_CONVERT || OP == OP_MASK_IN) {
            dp[0] = uint8_t(m * v / 255u);
        } else if constexpr (OP == OP_MASK_OUT) {
            dp[0] = uint8_t((255u - m) * v / 255u);
        } else if constexpr (OP == OP_LIGHTEN) {
            // The cap keeps D2 - am from wrapping below zero when the opacity exceeds 255: opacity
            // 300 with mask 255 makes 76500, is held to D2 and yields 0.
            const uint64_t am = uint64_t(a) * m < D2 ? uint64_t(a) * m : D2;
            dp[0] = uint8_t((D2 - am) * v / D2);
        } else if constexpr (OP == OP_BRIGHTEN) {
            dp[0] = uint8_t(uint64_t(a) * m * v / D2);
        }
    });
}

// Only byte 0 is written, so the destination may be any pixel type; its step alone decides the
// pixel size.
void maskIntoFirstByteBlock(BLOCK_PARAMS)
{
    BLOCK_WALK([](const uint8_t *sp, uint8_t *dp, const uint8_t *) { dp[0] = sp[0]; });
}

void maskWithOpacityIntoFirstByteBlock(BLOCK_PARAMS)
{
    [[maybe_unused]] const uint32_t a = uint32_t(o);
    BLOCK_WALK([=](const uint8_t *sp, uint8_t *dp, const uint8_t *) { dp[0] = uint8_t(a * sp[0] / 255u); });
}

void rgbOntoCmykReplaceColorBlock(BLOCK_PARAMS)
{
    // replaceColor keeps the destination's alpha.
    BLOCK_WALK([](const uint8_t *sp, uint8_t *dp, const uint8_t *) {
        // rgbToCmyk gets the whole destination pixel and writes its first byte too, so the alpha
        // is set aside and put back.
        const uint8_t alpha = dp[0];
        rgbToCmyk(sp, dp);
        dp[0] = alpha;
    });
}

void rgbOntoCmykReplaceBlock(BLOCK_PARAMS)
{
    BLOCK_WALK([](const uint8_t *sp, uint8_t *dp, const uint8_t *) { rgbToCmyk(sp, dp); });
}

void rgbOntoCmykReplaceInsideBlock(BLOCK_PARAMS)
{
    // Every byte scaled by the destination's alpha as it was.
    BLOCK_WALK([](const uint8_t *sp, uint8_t *dp, const uint8_t *) {
        // Converting into a scratch pixel keeps the destination's alpha readable; converting
        // straight into dp would overwrite it before the scaling.
        uint8_t k[5];
        rgbToCmyk(sp, k);
        const uint32_t alpha = dp[0];
        for (int i = 0; i < 5; ++i) dp[i] = uint8_t(k[i] * alpha / 255u);
    });
}

// The mask receives the largest of red, green and blue, as brightness in HSB; the source alpha
// plays no part. Colour 10, 200, 90 gives 200.
void rgbOntoMaskBrightnessBlock(BLOCK_PARAMS)
{
    BLOCK_WALK([](const uint8_t *sp, uint8_t *dp, const uint8_t *) {
        uint8_t mx = sp[2] > sp[3] ? sp[2] : sp[3];
        if (sp[1] > mx) mx = sp[1];
        dp[0] = mx;
    });
}

void rgbOntoGrayReplaceBlock(BLOCK_PARAMS)
{
    BLOCK_WALK([](const uint8_t *sp, uint8_t *dp, const uint8_t *) {
        dp[0] = sp[0];
        // The weights add up to 100, so white stays 255 and the result always fits a byte. Colour
        // 100, 150, 200 gives 14050 / 100 = 140.
        dp[1] = uint8_t((30u * sp[1] + 59u * sp[2] + 11u * sp[3]) / 100u);
    });
}

void cmykOntoRgbReplaceBlock(BLOCK_PARAMS)
{
    BLOCK_WALK([](const uint8_t *sp, uint8_t *dp, const uint8_t *) { cmykPixelToArgb(sp, dp); });
}

void cmykOntoMaskReplaceBlock(BLOCK_PARAMS)
{
    BLOCK_WALK([](const uint8_t *sp, uint8_t *dp, const uint8_t *) { dp[0] = cmykInkGray(sp); });
}

// The grey comes from the same cmykInkGray as in the mask routine above, so both give one value
// for a pixel; this one also carries the alpha over.
void cmykOntoGrayReplaceBlock(BLOCK_PARAMS)
{
    BLOCK_WALK([](const uint8_t *sp, uint8_t *dp, const uint8_t *) {
        dp[0] = sp[0];
        dp[1] = cmykInkGray(sp);
    });
}

void grayOntoRgbReplaceFadedBlock(BLOCK_PARAMS)
{
    [[maybe_unused]] const uint32_t a = uint32_t(o);
    BLOCK_WALK([=](const uint8_t *sp, uint8_t *dp, const uint8_t *) {
        // The grey is scaled by the opacity, which itself becomes the alpha; the source alpha is
        // not read. Opacity 128 with grey 200 stores 128, 100, 100, 100.
        const uint8_t v = uint8_t(a * sp[1] / 255u);
        dp[0] = uint8_t(a);
        dp[1] = dp[2] = dp[3] = v;
    });
}

void alphaOntoMaskBlock(BLOCK_PARAMS)
{
    BLOCK_WALK([](const uint8_t *sp, uint8_t *dp, const uint8_t *) { dp[0] = sp[0]; });
}

// The template bodies live in this source file, so other files can link only to the combinations
// instantiated here.
#define INSTANTIATE_MASK_COLOR_BLOCK(N, OP)                                                                     \
    template void maskOntoColorBlock<N, OP>(const uint8_t *, uint8_t *, int32_t, const uint8_t *, int32_t, int32_t, \
                                            int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
#define INSTANTIATE_BOTH(OP) INSTANTIATE_MASK_COLOR_BLOCK(4, OP) INSTANTIATE_MASK_COLOR_BLOCK(5, OP)
// The numbers are the operation values that the branches test. A newly used operation needs an
// entry here as well as a branch, or its users fail to link. Operation 32 is instantiated for
// four-byte pixels only.
INSTANTIATE_BOTH(1) INSTANTIATE_BOTH(5) INSTANTIATE_BOTH(6) INSTANTIATE_BOTH(7) INSTANTIATE_BOTH(8)
INSTANTIATE_BOTH(11) INSTANTIATE_BOTH(12) INSTANTIATE_BOTH(13) INSTANTIATE_BOTH(14) INSTANTIATE_BOTH(17)
INSTANTIATE_BOTH(18) INSTANTIATE_BOTH(19) INSTANTIATE_BOTH(20) INSTANTIATE_BOTH(23) INSTANTIATE_BOTH(24)
INSTANTIATE_BOTH(25)
#undef INSTANTIATE_BOTH
INSTANTIATE_MASK_COLOR_BLOCK(4, 32)
#define INSTANTIATE_MASK_MASK_BLOCK(OP)                                                                      \
    template void maskOntoMaskBlock<OP>(const uint8_t *, uint8_t *, int32_t, const uint8_t *, int32_t, int32_t, \
                                        int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
INSTANTIATE_MASK_MASK_BLOCK(14) INSTANTIATE_MASK_MASK_BLOCK(26) INSTANTIATE_MASK_MASK_BLOCK(32)
INSTANTIATE_MASK_MASK_BLOCK(33) INSTANTIATE_MASK_MASK_BLOCK(36) INSTANTIATE_MASK_MASK_BLOCK(37)
