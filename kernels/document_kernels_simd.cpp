// The vector forms of over, over with opacity, mask-in and convert-inside
// on packed RGBA
// runs.  Bytes are widened to 16-bit lanes; x / 255 for x below 65535 is
// (x + 1 + (x >> 8)) >> 8 exactly, and for every 16-bit x the high half of
// x x 0x8081 shifted by 7.  Over with opacity divides a 25-bit sum by
// 65025; it is split (opacityHalf) so that every step fits 16 bits.  The
// vector paths can be switched off (vector_paths.h) to hold them to the
// plain walk.
#include "kernels/document_kernels_simd.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "kernels/vector_paths.h"

#if defined(__x86_64__) || defined(__i386__)
namespace {

// ---- SSE2, four pixels a step.

inline __m128i spreadAlpha(__m128i px16) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(px16, 0), 0); }
inline __m128i divide255(__m128i x)
{
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8)), 8);
}
// All four alphas (byte 0 of each pixel) 255, or all at most 1.
inline bool allOpaque(__m128i v)
{
    const __m128i a = _mm_and_si128(v, _mm_set1_epi32(0xFF));
    return _mm_movemask_epi8(_mm_cmpeq_epi32(a, _mm_set1_epi32(0xFF))) == 0xFFFF;
}
inline bool allClear(__m128i v)
{
    const __m128i a = _mm_and_si128(v, _mm_set1_epi32(0xFE));
    return _mm_movemask_epi8(_mm_cmpeq_epi32(a, _mm_setzero_si128())) == 0xFFFF;
}

// Two pixels in 16-bit lanes.
inline __m128i overHalf(__m128i sp, __m128i dp)
{
    const __m128i alpha = spreadAlpha(sp);
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(dp, _mm_sub_epi16(_mm_set1_epi16(255), alpha)),
                                    _mm_set1_epi16(127));
    const __m128i over = _mm_and_si128(_mm_add_epi16(sp, divide255(t)), _mm_set1_epi16(0xFF));
    const __m128i apply = _mm_cmpgt_epi16(alpha, _mm_set1_epi16(1));
    return _mm_or_si128(_mm_and_si128(apply, over), _mm_andnot_si128(apply, dp));
}

inline __m128i maskInHalf(__m128i sp, __m128i dp)
{
    const __m128i alpha = spreadAlpha(sp);
    const __m128i masked = divide255(_mm_mullo_epi16(dp, alpha));
    const __m128i keep = _mm_cmpeq_epi16(alpha, _mm_set1_epi16(255));
    return _mm_or_si128(_mm_and_si128(keep, dp), _mm_andnot_si128(keep, masked));
}

// x / 255 for every 16-bit x: the high half of x x 0x8081, shifted by 7.
inline __m128i exactDivide255(__m128i x)
{
    return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(int16_t(0x8081))), 7);
}

// Over with opacity for two pixels in 16-bit lanes.  With g = o (255 - s0)
// = 255 g1 + g0, the dividend 255 o s + (65025 - s0 o) d + 32512 is
// 255 (z + v) + r with z = o s + (255 - o) d, v = g1 d + 127 +
// (g0 d + 127) / 255 and 0 <= r < 255, so its quotient by 65025 is
// (z + v) / 255.  z + v needs 17 bits: with the carry c out of the 16-bit
// sum L, (65536 c + L) / 255 = 257 c + (L + c) / 255, and 257 c is c in
// the low byte.  Every step fits 16 bits (checked over all 2^32 inputs).
inline __m128i opacityHalf(__m128i sp, __m128i dp, __m128i o16, __m128i rest16)
{
    const __m128i c255 = _mm_set1_epi16(255), c127 = _mm_set1_epi16(127), sign = _mm_set1_epi16(int16_t(0x8000));
    const __m128i alpha = spreadAlpha(sp);
    const __m128i z = _mm_add_epi16(_mm_mullo_epi16(sp, o16), _mm_mullo_epi16(dp, rest16));
    const __m128i g = _mm_mullo_epi16(_mm_sub_epi16(c255, alpha), o16);
    const __m128i g1 = exactDivide255(g);
    const __m128i g0 = _mm_sub_epi16(g, _mm_mullo_epi16(g1, c255));
    const __m128i t = exactDivide255(_mm_add_epi16(_mm_mullo_epi16(g0, dp), c127));
    const __m128i v = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(g1, dp), c127), t);
    const __m128i sum = _mm_add_epi16(z, v);
    // -1 where the sum carried out of 16 bits (sum < z, unsigned).
    const __m128i carry = _mm_cmplt_epi16(_mm_xor_si128(sum, sign), _mm_xor_si128(z, sign));
    const __m128i q = _mm_sub_epi16(exactDivide255(_mm_sub_epi16(sum, carry)), carry);
    const __m128i out = _mm_and_si128(q, _mm_set1_epi16(0xFF));
    const __m128i apply = _mm_cmpgt_epi16(alpha, _mm_set1_epi16(1));
    return _mm_or_si128(_mm_and_si128(apply, out), _mm_andnot_si128(apply, dp));
}

// Two pixels of an opaque source (alpha 255) in 16-bit lanes: with s0 = 255
// the quotient by 65025 is (s o + d (255 - o) + 127) / 255 exactly (checked
// over every s, d and o), and that sum stays below 65152.
inline __m128i opaqueOpacityHalf(__m128i sp, __m128i dp, __m128i o16, __m128i rest16)
{
    const __m128i z = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(sp, o16), _mm_mullo_epi16(dp, rest16)),
                                    _mm_set1_epi16(127));
    return divide255(z);
}

// Over with opacity for two pixels of a premultiplied source (no colour
// byte above its alpha) in 16-bit lanes.  With g = o (255 - s0) = 255 g1 +
// g0 and h = 255 - o + g1, the quotient (z + v) / 255 of opacityHalf is
// (o s + h d + 127 + (g0 d + 127) / 255) / 255: no colour above its alpha
// keeps that sum below 65407 and the quotient at most 255, so it needs no
// carry and no mask (checked over every o, s0, s <= s0 and d).  Pixels
// whose alpha is at most 1 are left as they are when `keepClear`.
template <bool keepClear>
inline __m128i premultipliedOpacityHalf(__m128i sp, __m128i dp, __m128i o16, __m128i rest16)
{
    const __m128i c255 = _mm_set1_epi16(255), c127 = _mm_set1_epi16(127);
    const __m128i alpha = spreadAlpha(sp);
    const __m128i g = _mm_mullo_epi16(_mm_sub_epi16(c255, alpha), o16);
    const __m128i g1 = exactDivide255(g);
    const __m128i g0 = _mm_sub_epi16(g, _mm_mullo_epi16(g1, c255));
    const __m128i z = _mm_add_epi16(_mm_mullo_epi16(sp, o16), _mm_mullo_epi16(dp, _mm_add_epi16(rest16, g1)));
    const __m128i t = exactDivide255(_mm_add_epi16(_mm_mullo_epi16(g0, dp), c127));
    const __m128i q = exactDivide255(_mm_add_epi16(_mm_add_epi16(z, t), c127));
    if constexpr (!keepClear) return q;
    const __m128i apply = _mm_cmpgt_epi16(alpha, _mm_set1_epi16(1));
    return _mm_or_si128(_mm_and_si128(apply, q), _mm_andnot_si128(apply, dp));
}

// Whether no colour byte of the four pixels is above its pixel's alpha.
inline bool premultiplied(__m128i v)
{
    const __m128i a = _mm_and_si128(v, _mm_set1_epi32(0xFF));
    __m128i spread = _mm_or_si128(a, _mm_slli_epi32(a, 8));
    spread = _mm_or_si128(spread, _mm_slli_epi32(spread, 16));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(v, spread), spread)) == 0xFFFF;
}
// Whether every alpha of the four pixels is above 1.
inline bool allAboveOne(__m128i v)
{
    const __m128i a = _mm_and_si128(v, _mm_set1_epi32(0xFF));
    return _mm_movemask_epi8(_mm_cmpgt_epi32(a, _mm_set1_epi32(1))) == 0xFFFF;
}

int32_t overRunSse2(const uint8_t *s, uint8_t *d, int32_t n)
{
    const __m128i zero = _mm_setzero_si128();
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + 4 * i));
        if (allOpaque(sv)) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(d + 4 * i), sv);
            continue;
        }
        if (allClear(sv)) continue;
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d + 4 * i));
        const __m128i lo = overHalf(_mm_unpacklo_epi8(sv, zero), _mm_unpacklo_epi8(dv, zero));
        const __m128i hi = overHalf(_mm_unpackhi_epi8(sv, zero), _mm_unpackhi_epi8(dv, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d + 4 * i), _mm_packus_epi16(lo, hi));
    }
    return i;
}

int32_t maskInRunSse2(const uint8_t *s, uint8_t *d, int32_t n)
{
    const __m128i zero = _mm_setzero_si128();
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + 4 * i));
        if (allOpaque(sv)) continue;
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d + 4 * i));
        const __m128i lo = maskInHalf(_mm_unpacklo_epi8(sv, zero), _mm_unpacklo_epi8(dv, zero));
        const __m128i hi = maskInHalf(_mm_unpackhi_epi8(sv, zero), _mm_unpackhi_epi8(dv, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d + 4 * i), _mm_packus_epi16(lo, hi));
    }
    return i;
}

// Two pixels in 16-bit lanes: the colour lanes take the source's colour
// scaled by the destination's alpha ((s x d0 + 127) / 255, below 65535
// before the division), the alpha lanes keep the destination's.
inline __m128i convertInsideHalf(__m128i sp, __m128i dp)
{
    const __m128i scaled = divide255(_mm_add_epi16(_mm_mullo_epi16(sp, spreadAlpha(dp)), _mm_set1_epi16(127)));
    const __m128i alphaLanes = _mm_set_epi16(0, 0, 0, -1, 0, 0, 0, -1);
    return _mm_or_si128(_mm_and_si128(alphaLanes, dp), _mm_andnot_si128(alphaLanes, scaled));
}

int32_t convertInsideRunSse2(const uint8_t *s, uint8_t *d, int32_t n)
{
    const __m128i zero = _mm_setzero_si128();
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + 4 * i));
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d + 4 * i));
        const __m128i lo = convertInsideHalf(_mm_unpacklo_epi8(sv, zero), _mm_unpacklo_epi8(dv, zero));
        const __m128i hi = convertInsideHalf(_mm_unpackhi_epi8(sv, zero), _mm_unpackhi_epi8(dv, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d + 4 * i), _mm_packus_epi16(lo, hi));
    }
    return i;
}

int32_t opacityRunSse2(const uint8_t *s, uint8_t *d, int32_t n, int32_t o)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i o16 = _mm_set1_epi16(int16_t(o)), rest16 = _mm_set1_epi16(int16_t(255 - o));
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + 4 * i));
        if (allClear(sv)) continue;
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d + 4 * i));
        if (allOpaque(sv)) {
            const __m128i lo = opaqueOpacityHalf(_mm_unpacklo_epi8(sv, zero), _mm_unpacklo_epi8(dv, zero), o16, rest16);
            const __m128i hi = opaqueOpacityHalf(_mm_unpackhi_epi8(sv, zero), _mm_unpackhi_epi8(dv, zero), o16, rest16);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(d + 4 * i), _mm_packus_epi16(lo, hi));
            continue;
        }
        const __m128i sl = _mm_unpacklo_epi8(sv, zero), sh = _mm_unpackhi_epi8(sv, zero);
        const __m128i dl = _mm_unpacklo_epi8(dv, zero), dh = _mm_unpackhi_epi8(dv, zero);
        __m128i lo, hi;
        if (!premultiplied(sv)) {
            lo = opacityHalf(sl, dl, o16, rest16);
            hi = opacityHalf(sh, dh, o16, rest16);
        } else if (allAboveOne(sv)) {
            lo = premultipliedOpacityHalf<false>(sl, dl, o16, rest16);
            hi = premultipliedOpacityHalf<false>(sh, dh, o16, rest16);
        } else {
            lo = premultipliedOpacityHalf<true>(sl, dl, o16, rest16);
            hi = premultipliedOpacityHalf<true>(sh, dh, o16, rest16);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d + 4 * i), _mm_packus_epi16(lo, hi));
    }
    return i;
}

// ---- AVX2, eight pixels a step: the same steps in both 128-bit halves.

#define LW_AVX2 __attribute__((target("avx2")))

LW_AVX2 inline __m256i spreadAlpha8(__m256i px16)
{
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(px16, 0), 0);
}
LW_AVX2 inline __m256i divide255x(__m256i x)
{
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(x, _mm256_set1_epi16(1)), _mm256_srli_epi16(x, 8)),
                             8);
}
LW_AVX2 inline bool allOpaque8(__m256i v)
{
    const __m256i a = _mm256_and_si256(v, _mm256_set1_epi32(0xFF));
    return _mm256_movemask_epi8(_mm256_cmpeq_epi32(a, _mm256_set1_epi32(0xFF))) == -1;
}
LW_AVX2 inline bool allClear8(__m256i v)
{
    const __m256i a = _mm256_and_si256(v, _mm256_set1_epi32(0xFE));
    return _mm256_movemask_epi8(_mm256_cmpeq_epi32(a, _mm256_setzero_si256())) == -1;
}

LW_AVX2 inline __m256i overHalf8(__m256i sp, __m256i dp)
{
    const __m256i alpha = spreadAlpha8(sp);
    const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(dp, _mm256_sub_epi16(_mm256_set1_epi16(255), alpha)),
                                       _mm256_set1_epi16(127));
    const __m256i over = _mm256_and_si256(_mm256_add_epi16(sp, divide255x(t)), _mm256_set1_epi16(0xFF));
    const __m256i apply = _mm256_cmpgt_epi16(alpha, _mm256_set1_epi16(1));
    return _mm256_blendv_epi8(dp, over, apply);
}

LW_AVX2 inline __m256i maskInHalf8(__m256i sp, __m256i dp)
{
    const __m256i alpha = spreadAlpha8(sp);
    const __m256i masked = divide255x(_mm256_mullo_epi16(dp, alpha));
    const __m256i keep = _mm256_cmpeq_epi16(alpha, _mm256_set1_epi16(255));
    return _mm256_blendv_epi8(masked, dp, keep);
}

LW_AVX2 inline __m256i exactDivide255x(__m256i x)
{
    return _mm256_srli_epi16(_mm256_mulhi_epu16(x, _mm256_set1_epi16(int16_t(0x8081))), 7);
}

LW_AVX2 inline __m256i opacityHalf8(__m256i sp, __m256i dp, __m256i o16, __m256i rest16)
{
    const __m256i c255 = _mm256_set1_epi16(255), c127 = _mm256_set1_epi16(127);
    const __m256i alpha = spreadAlpha8(sp);
    const __m256i z = _mm256_add_epi16(_mm256_mullo_epi16(sp, o16), _mm256_mullo_epi16(dp, rest16));
    const __m256i g = _mm256_mullo_epi16(_mm256_sub_epi16(c255, alpha), o16);
    const __m256i g1 = exactDivide255x(g);
    const __m256i g0 = _mm256_sub_epi16(g, _mm256_mullo_epi16(g1, c255));
    const __m256i t = exactDivide255x(_mm256_add_epi16(_mm256_mullo_epi16(g0, dp), c127));
    const __m256i v = _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(g1, dp), c127), t);
    const __m256i sum = _mm256_add_epi16(z, v);
    // -1 where the sum carried (max(sum, z) is not sum, or sum < z).
    const __m256i carry = _mm256_xor_si256(_mm256_cmpeq_epi16(_mm256_max_epu16(sum, z), sum), _mm256_set1_epi16(-1));
    const __m256i q = _mm256_sub_epi16(exactDivide255x(_mm256_sub_epi16(sum, carry)), carry);
    const __m256i out = _mm256_and_si256(q, _mm256_set1_epi16(0xFF));
    const __m256i apply = _mm256_cmpgt_epi16(alpha, _mm256_set1_epi16(1));
    return _mm256_blendv_epi8(dp, out, apply);
}

LW_AVX2 inline __m256i opaqueOpacityHalf8(__m256i sp, __m256i dp, __m256i o16, __m256i rest16)
{
    const __m256i z = _mm256_add_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(sp, o16), _mm256_mullo_epi16(dp, rest16)), _mm256_set1_epi16(127));
    return divide255x(z);
}

// premultipliedOpacityHalf with eight pixels; alpha is spread already.
template <bool keepClear>
LW_AVX2 inline __m256i premultipliedOpacityHalf8(__m256i sp, __m256i dp, __m256i alpha, __m256i o16,
                                                 __m256i rest16)
{
    const __m256i c255 = _mm256_set1_epi16(255), c127 = _mm256_set1_epi16(127);
    const __m256i g = _mm256_mullo_epi16(_mm256_sub_epi16(c255, alpha), o16);
    const __m256i g1 = exactDivide255x(g);
    const __m256i g0 = _mm256_sub_epi16(g, _mm256_mullo_epi16(g1, c255));
    const __m256i z =
        _mm256_add_epi16(_mm256_mullo_epi16(sp, o16), _mm256_mullo_epi16(dp, _mm256_add_epi16(rest16, g1)));
    const __m256i t = exactDivide255x(_mm256_add_epi16(_mm256_mullo_epi16(g0, dp), c127));
    const __m256i q = exactDivide255x(_mm256_add_epi16(_mm256_add_epi16(z, t), c127));
    if constexpr (!keepClear) return q;
    return _mm256_blendv_epi8(dp, q, _mm256_cmpgt_epi16(alpha, _mm256_set1_epi16(1)));
}

LW_AVX2 int32_t overRunAvx2(const uint8_t *s, uint8_t *d, int32_t n)
{
    const __m256i zero = _mm256_setzero_si256();
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + 4 * i));
        if (allOpaque8(sv)) {
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + 4 * i), sv);
            continue;
        }
        if (allClear8(sv)) continue;
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(d + 4 * i));
        const __m256i lo = overHalf8(_mm256_unpacklo_epi8(sv, zero), _mm256_unpacklo_epi8(dv, zero));
        const __m256i hi = overHalf8(_mm256_unpackhi_epi8(sv, zero), _mm256_unpackhi_epi8(dv, zero));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + 4 * i), _mm256_packus_epi16(lo, hi));
    }
    return i;
}

LW_AVX2 int32_t maskInRunAvx2(const uint8_t *s, uint8_t *d, int32_t n)
{
    const __m256i zero = _mm256_setzero_si256();
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + 4 * i));
        if (allOpaque8(sv)) continue;
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(d + 4 * i));
        const __m256i lo = maskInHalf8(_mm256_unpacklo_epi8(sv, zero), _mm256_unpacklo_epi8(dv, zero));
        const __m256i hi = maskInHalf8(_mm256_unpackhi_epi8(sv, zero), _mm256_unpackhi_epi8(dv, zero));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + 4 * i), _mm256_packus_epi16(lo, hi));
    }
    return i;
}

LW_AVX2 inline __m256i convertInsideHalf8(__m256i sp, __m256i dp)
{
    const __m256i scaled =
        divide255x(_mm256_add_epi16(_mm256_mullo_epi16(sp, spreadAlpha8(dp)), _mm256_set1_epi16(127)));
    const __m256i alphaLanes = _mm256_set_epi16(0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1);
    return _mm256_blendv_epi8(scaled, dp, alphaLanes);
}

LW_AVX2 int32_t convertInsideRunAvx2(const uint8_t *s, uint8_t *d, int32_t n)
{
    const __m256i zero = _mm256_setzero_si256();
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + 4 * i));
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(d + 4 * i));
        const __m256i lo = convertInsideHalf8(_mm256_unpacklo_epi8(sv, zero), _mm256_unpacklo_epi8(dv, zero));
        const __m256i hi = convertInsideHalf8(_mm256_unpackhi_epi8(sv, zero), _mm256_unpackhi_epi8(dv, zero));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + 4 * i), _mm256_packus_epi16(lo, hi));
    }
    return i;
}

LW_AVX2 int32_t opacityRunAvx2(const uint8_t *s, uint8_t *d, int32_t n, int32_t o)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i o16 = _mm256_set1_epi16(int16_t(o)), rest16 = _mm256_set1_epi16(int16_t(255 - o));
    const __m256i alphaBytes = _mm256_setr_epi8(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12, 0, 0, 0, 0, 4, 4,
                                                4, 4, 8, 8, 8, 8, 12, 12, 12, 12);
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + 4 * i));
        if (allClear8(sv)) continue;
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(d + 4 * i));
        if (allOpaque8(sv)) {
            const __m256i lo =
                opaqueOpacityHalf8(_mm256_unpacklo_epi8(sv, zero), _mm256_unpacklo_epi8(dv, zero), o16, rest16);
            const __m256i hi =
                opaqueOpacityHalf8(_mm256_unpackhi_epi8(sv, zero), _mm256_unpackhi_epi8(dv, zero), o16, rest16);
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + 4 * i), _mm256_packus_epi16(lo, hi));
            continue;
        }
        const __m256i sl = _mm256_unpacklo_epi8(sv, zero), sh = _mm256_unpackhi_epi8(sv, zero);
        const __m256i dl = _mm256_unpacklo_epi8(dv, zero), dh = _mm256_unpackhi_epi8(dv, zero);
        // Each pixel's alpha in its four bytes.
        const __m256i spread = _mm256_shuffle_epi8(sv, alphaBytes);
        __m256i lo, hi;
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_max_epu8(sv, spread), spread)) != -1) {
            lo = opacityHalf8(sl, dl, o16, rest16);
            hi = opacityHalf8(sh, dh, o16, rest16);
        } else {
            const __m256i al = _mm256_unpacklo_epi8(spread, zero), ah = _mm256_unpackhi_epi8(spread, zero);
            const __m256i a32 = _mm256_and_si256(sv, _mm256_set1_epi32(0xFF));
            if (_mm256_movemask_epi8(_mm256_cmpgt_epi32(a32, _mm256_set1_epi32(1))) == -1) {
                lo = premultipliedOpacityHalf8<false>(sl, dl, al, o16, rest16);
                hi = premultipliedOpacityHalf8<false>(sh, dh, ah, o16, rest16);
            } else {
                lo = premultipliedOpacityHalf8<true>(sl, dl, al, o16, rest16);
                hi = premultipliedOpacityHalf8<true>(sh, dh, ah, o16, rest16);
            }
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + 4 * i), _mm256_packus_epi16(lo, hi));
    }
    return i;
}

// Eight at a time where AVX2 is there, then four, then none.
template <class AVX, class SSE>
int32_t vectorRun(int32_t n, AVX &&avx, SSE &&sse)
{
    if (!useVectorPaths()) return 0;
    int32_t done = useAvx2() ? avx(0) : 0;
    return done + sse(done);
}

}  // namespace

int32_t overRun(const uint8_t *s, uint8_t *d, int32_t n)
{
    return vectorRun(
        n, [&](int32_t) { return overRunAvx2(s, d, n); },
        [&](int32_t at) { return overRunSse2(s + 4 * at, d + 4 * at, n - at); });
}

int32_t overWithOpacityRun(const uint8_t *s, uint8_t *d, int32_t n, int32_t o)
{
    if (o < 0 || o > 255) return 0;
    return vectorRun(
        n, [&](int32_t) { return opacityRunAvx2(s, d, n, o); },
        [&](int32_t at) { return opacityRunSse2(s + 4 * at, d + 4 * at, n - at, o); });
}

int32_t maskInRun(const uint8_t *s, uint8_t *d, int32_t n)
{
    return vectorRun(
        n, [&](int32_t) { return maskInRunAvx2(s, d, n); },
        [&](int32_t at) { return maskInRunSse2(s + 4 * at, d + 4 * at, n - at); });
}

int32_t convertInsideRun(const uint8_t *s, uint8_t *d, int32_t n)
{
    return vectorRun(
        n, [&](int32_t) { return convertInsideRunAvx2(s, d, n); },
        [&](int32_t at) { return convertInsideRunSse2(s + 4 * at, d + 4 * at, n - at); });
}

#else

int32_t overRun(const uint8_t *, uint8_t *, int32_t) { return 0; }
int32_t overWithOpacityRun(const uint8_t *, uint8_t *, int32_t, int32_t) { return 0; }
int32_t maskInRun(const uint8_t *, uint8_t *, int32_t) { return 0; }
int32_t convertInsideRun(const uint8_t *, uint8_t *, int32_t) { return 0; }

#endif
