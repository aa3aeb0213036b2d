#include "pixels/weighted_runs.h"

#include <immintrin.h>

#include "kernels/vector_paths.h"

namespace {

// (x + 127) / 255 exactly for x up to 255 x 255.
inline uint8_t weighted(uint32_t s, uint32_t coverage) { return uint8_t((s * coverage + 127u) / 255u); }

inline void weightPixel(const uint8_t *s, uint8_t *r)
{
    const uint32_t c = r[0];
    r[0] = weighted(s[0], c);
    r[1] = weighted(s[1], c);
    r[2] = weighted(s[2], c);
    r[3] = weighted(s[3], c);
}

inline void weightOverPixel(const uint8_t *s, const uint8_t *r, uint8_t *d)
{
    const uint32_t c = r[0];
    const uint32_t w0 = weighted(s[0], c);
    if (w0 <= 1)
        return;
    const uint32_t keep = 255u - w0;
    d[0] = uint8_t(w0 + (d[0] * keep + 127u) / 255u);
    for (int k = 1; k < 4; ++k)
        d[k] = uint8_t(weighted(s[k], c) + (d[k] * keep + 127u) / 255u);
}

// (x + 127) / 255 in each 16-bit lane, for x up to 255 x 255: the same as
// x / 255 rounded, which is (x + 128) 257 / 65536 in that range, one
// multiply taking the high half.
inline __m128i rounded255(__m128i x)
{
    return _mm_mulhi_epu16(_mm_add_epi16(x, _mm_set1_epi16(128)), _mm_set1_epi16(257));
}

// Two pixels in 16-bit lanes times their coverage, each lane
// (s x c + 127) / 255.
inline __m128i weightHalf(__m128i s16, __m128i c16)
{
    return rounded255(_mm_mullo_epi16(s16, c16));
}

// Two weighted pixels in 16-bit lanes OVER two destination pixels.
inline __m128i overHalf(__m128i w16, __m128i d16)
{
    const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(w16, 0), 0);
    const __m128i t = _mm_mullo_epi16(d16, _mm_sub_epi16(_mm_set1_epi16(255), alpha));
    const __m128i over = _mm_and_si128(_mm_add_epi16(w16, rounded255(t)), _mm_set1_epi16(0xFF));
    const __m128i apply = _mm_cmpgt_epi16(alpha, _mm_set1_epi16(1));
    return _mm_or_si128(_mm_and_si128(apply, over), _mm_andnot_si128(apply, d16));
}

// Each pixel's coverage (the low byte of its 32-bit lane) in the four
// 16-bit lanes of its half: the low two pixels' and the high two's.
inline void spreadCoverage(__m128i r, __m128i *low, __m128i *high)
{
    const __m128i c32 = _mm_and_si128(r, _mm_set1_epi32(0xFF));
    const __m128i c16 = _mm_or_si128(c32, _mm_slli_epi32(c32, 16));
    *low = _mm_unpacklo_epi32(c16, c16);
    *high = _mm_unpackhi_epi32(c16, c16);
}

// ---- AVX2, eight pixels a step: the same steps in both 128-bit halves.

#define LW_AVX2 __attribute__((target("avx2")))

LW_AVX2 inline __m256i rounded255x(__m256i x)
{
    return _mm256_mulhi_epu16(_mm256_add_epi16(x, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
}

LW_AVX2 inline __m256i weightOverHalf8(__m256i s16, __m256i c16, __m256i d16)
{
    const __m256i w = rounded255x(_mm256_mullo_epi16(s16, c16));
    const __m256i alpha = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(w, 0), 0);
    const __m256i t = _mm256_mullo_epi16(d16, _mm256_sub_epi16(_mm256_set1_epi16(255), alpha));
    const __m256i over = _mm256_and_si256(_mm256_add_epi16(w, rounded255x(t)), _mm256_set1_epi16(0xFF));
    return _mm256_blendv_epi8(d16, over, _mm256_cmpgt_epi16(alpha, _mm256_set1_epi16(1)));
}

// Eight pixels: the weighted source OVER the destination, the
// destination kept where no pixel is covered.
LW_AVX2 inline __m256i weightOverStep(__m256i s, __m256i r, __m256i d)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i c32 = _mm256_and_si256(r, _mm256_set1_epi32(0xFF));
    const __m256i c16 = _mm256_or_si256(c32, _mm256_slli_epi32(c32, 16));
    const __m256i lo = weightOverHalf8(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi32(c16, c16),
                                       _mm256_unpacklo_epi8(d, zero));
    const __m256i hi = weightOverHalf8(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi32(c16, c16),
                                       _mm256_unpackhi_epi8(d, zero));
    return _mm256_packus_epi16(lo, hi);
}

// Whole groups of eight; answers how many pixels it did.
LW_AVX2 int32_t weightOverAvx2(const uint8_t *source, const uint8_t *run, uint8_t *dest, int32_t n)
{
    const __m256i zero = _mm256_setzero_si256();
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i r = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(run + 4 * i));
        const __m256i c32 = _mm256_and_si256(r, _mm256_set1_epi32(0xFF));
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(c32, zero)) == -1)
            continue;
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(source + 4 * i));
        // Full coverage of an opaque source gives the source itself:
        // (s 255 + 127) / 255 is s, and nothing of the destination is kept.
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(_mm256_and_si256(s, r), _mm256_set1_epi32(0xFF)),
                                                    _mm256_set1_epi32(0xFF))) == -1) {
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(dest + 4 * i), s);
            continue;
        }
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(dest + 4 * i));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(dest + 4 * i), weightOverStep(s, r, d));
    }
    return i;
}

// The last n < 8 pixels in one step through masked loads and stores: the
// lanes past them read nothing (uncovered) and write nothing.
LW_AVX2 void weightOverAvx2Tail(const uint8_t *source, const uint8_t *run, uint8_t *dest, int32_t n)
{
    const __m256i lanes = _mm256_cmpgt_epi32(_mm256_set1_epi32(n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    const __m256i r = _mm256_maskload_epi32(reinterpret_cast<const int *>(run), lanes);
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(r, _mm256_set1_epi32(0xFF)),
                                                _mm256_setzero_si256())) == -1)
        return;
    const __m256i s = _mm256_maskload_epi32(reinterpret_cast<const int *>(source), lanes);
    const __m256i d = _mm256_maskload_epi32(reinterpret_cast<const int *>(dest), lanes);
    _mm256_maskstore_epi32(reinterpret_cast<int *>(dest), lanes, weightOverStep(s, r, d));
}

} // namespace

void weightPackedRun(const uint8_t *source, uint8_t *run, int32_t n)
{
    const __m128i zero = _mm_setzero_si128();
    int32_t i = 0;
    const int32_t vector_end = useVectorPaths() ? n : 0;
    for (; i + 4 <= vector_end; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i *>(source + 4 * i));
        __m128i c_low, c_high;
        spreadCoverage(_mm_loadu_si128(reinterpret_cast<const __m128i *>(run + 4 * i)), &c_low, &c_high);
        const __m128i lo = weightHalf(_mm_unpacklo_epi8(s, zero), c_low);
        const __m128i hi = weightHalf(_mm_unpackhi_epi8(s, zero), c_high);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(run + 4 * i), _mm_packus_epi16(lo, hi));
    }
    for (; i < n; ++i)
        weightPixel(source + 4 * i, run + 4 * i);
}

void weightRun(const uint8_t *source, ptrdiff_t source_step, uint8_t *run, ptrdiff_t run_step, int32_t n)
{
    if (source_step == 4 && run_step == 4) {
        weightPackedRun(source, run, n);
        return;
    }
    for (int32_t i = 0; i < n; ++i)
        weightPixel(source + ptrdiff_t(i) * source_step, run + ptrdiff_t(i) * run_step);
}

void weightOverPackedRun(const uint8_t *source, const uint8_t *run, uint8_t *dest, int32_t n)
{
    const __m128i zero = _mm_setzero_si128();
    int32_t i = 0;
    const int32_t vector_end = useVectorPaths() ? n : 0;
    if (vector_end > 0 && useAvx2()) {
        i = weightOverAvx2(source, run, dest, n);
        if (i < n)
            weightOverAvx2Tail(source + 4 * i, run + 4 * i, dest + 4 * i, n - i);
        return;
    }
    for (; i + 4 <= vector_end; i += 4) {
        const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i *>(run + 4 * i));
        // Four uncovered pixels leave the destination as it is.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(r, _mm_set1_epi32(0xFF)), zero)) == 0xFFFF)
            continue;
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i *>(source + 4 * i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(_mm_and_si128(s, r), _mm_set1_epi32(0xFF)),
                                              _mm_set1_epi32(0xFF))) == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(dest + 4 * i), s);
            continue;
        }
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i *>(dest + 4 * i));
        __m128i c_low, c_high;
        spreadCoverage(r, &c_low, &c_high);
        const __m128i lo = overHalf(weightHalf(_mm_unpacklo_epi8(s, zero), c_low), _mm_unpacklo_epi8(d, zero));
        const __m128i hi = overHalf(weightHalf(_mm_unpackhi_epi8(s, zero), c_high), _mm_unpackhi_epi8(d, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dest + 4 * i), _mm_packus_epi16(lo, hi));
    }
    for (; i < n; ++i)
        weightOverPixel(source + 4 * i, run + 4 * i, dest + 4 * i);
}

void weightOverRun(const uint8_t *source, ptrdiff_t source_step, const uint8_t *run, ptrdiff_t run_step,
                   uint8_t *dest, ptrdiff_t dest_step, int32_t n)
{
    if (source_step == 4 && run_step == 4 && dest_step == 4) {
        weightOverPackedRun(source, run, dest, n);
        return;
    }
    for (int32_t i = 0; i < n; ++i)
        weightOverPixel(source + ptrdiff_t(i) * source_step, run + ptrdiff_t(i) * run_step,
                        dest + ptrdiff_t(i) * dest_step);
}
