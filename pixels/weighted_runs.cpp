#include "pixels/weighted_runs.h"

#include <emmintrin.h>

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

// Two pixels in 16-bit lanes times their coverage, each lane
// (s x c + 127) / 255.
inline __m128i weightHalf(__m128i s16, __m128i c16)
{
    const __m128i x = _mm_add_epi16(_mm_mullo_epi16(s16, c16), _mm_set1_epi16(127));
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8)), 8);
}

} // namespace

void weightPackedRun(const uint8_t *source, uint8_t *run, int32_t n)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i low_byte = _mm_set1_epi32(0xFF);
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i *>(source + 4 * i));
        const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i *>(run + 4 * i));
        // Each pixel's coverage in both 16-bit halves of its 32-bit lane,
        // then in all four lanes of its 64-bit half.
        const __m128i c32 = _mm_and_si128(r, low_byte);
        const __m128i c16 = _mm_or_si128(c32, _mm_slli_epi32(c32, 16));
        const __m128i lo = weightHalf(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi32(c16, c16));
        const __m128i hi = weightHalf(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi32(c16, c16));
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
