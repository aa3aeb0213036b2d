#include "kernels/coverage_spread.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "kernels/vector_paths.h"

namespace {

// The plain walk: every pixel written whole, two- and four-byte pixels in
// one store each.
void spreadPlain(const uint8_t *coverage, uint8_t *pixels, int32_t n, int32_t bpp)
{
    if (bpp == 4) {
        for (int32_t i = 0; i < n; ++i) {
            const uint32_t v = coverage[i];
            std::memcpy(pixels + ptrdiff_t(i) * 4, &v, 4);
        }
    } else if (bpp == 2) {
        for (int32_t i = 0; i < n; ++i) {
            const uint16_t v = coverage[i];
            std::memcpy(pixels + ptrdiff_t(i) * 2, &v, 2);
        }
    } else {
        for (int32_t i = 0; i < n; ++i) {
            uint8_t *p = pixels + ptrdiff_t(i) * bpp;
            p[0] = coverage[i];
            for (int32_t k = 1; k < bpp; ++k)
                p[k] = 0;
        }
    }
}

// Sixteen coverage bytes zero-extended to 16-bit lanes (two-byte pixels)
// or to 32-bit lanes (four-byte pixels).
inline void spreadStepSse2(const uint8_t *coverage, uint8_t *pixels, int32_t bpp)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(coverage));
    auto *out = reinterpret_cast<__m128i *>(pixels);
    if (bpp == 4) {
        const __m128i lo = _mm_unpacklo_epi8(c, zero), hi = _mm_unpackhi_epi8(c, zero);
        _mm_storeu_si128(out, _mm_unpacklo_epi16(lo, zero));
        _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(lo, zero));
        _mm_storeu_si128(out + 2, _mm_unpacklo_epi16(hi, zero));
        _mm_storeu_si128(out + 3, _mm_unpackhi_epi16(hi, zero));
    } else {
        _mm_storeu_si128(out, _mm_unpacklo_epi8(c, zero));
        _mm_storeu_si128(out + 1, _mm_unpackhi_epi8(c, zero));
    }
}

// Runs of sixteen or more two- or four-byte pixels sixteen a step, the
// last step laid over the one before it where the length is no multiple
// of sixteen (the pixels written twice take the same bytes twice).
// Answers the pixels done: none for a shorter run or another width.
int32_t spreadSse2(const uint8_t *coverage, uint8_t *pixels, int32_t n, int32_t bpp)
{
    if ((bpp != 4 && bpp != 2) || n < 16)
        return 0;
    for (int32_t i = 0; i + 16 <= n; i += 16)
        spreadStepSse2(coverage + i, pixels + ptrdiff_t(i) * bpp, bpp);
    if (n % 16 != 0)
        spreadStepSse2(coverage + n - 16, pixels + ptrdiff_t(n - 16) * bpp, bpp);
    return n;
}

} // namespace

void spreadCoverage(const uint8_t *coverage, uint8_t *pixels, int32_t n, int32_t bytes_per_pixel)
{
    if (n <= 0 || bytes_per_pixel <= 0)
        return;
    if (bytes_per_pixel == 1) {
        std::memcpy(pixels, coverage, size_t(n));
        return;
    }
    const int32_t done = useVectorPaths() ? spreadSse2(coverage, pixels, n, bytes_per_pixel) : 0;
    spreadPlain(coverage + done, pixels + ptrdiff_t(done) * bytes_per_pixel, n - done, bytes_per_pixel);
}

void spreadCoverageWeakened(const uint8_t *coverage, uint8_t *pixels, int32_t n, int32_t bytes_per_pixel,
                            int32_t opacity)
{
    if (n <= 0 || bytes_per_pixel <= 0)
        return;
    // Weakened in pieces, then spread as they are.
    constexpr int32_t PIECE = 256;
    uint8_t weakened[PIECE];
    for (int32_t at = 0; at < n; at += PIECE) {
        const int32_t m = std::min(PIECE, n - at);
        for (int32_t i = 0; i < m; ++i)
            weakened[i] = uint8_t(int32_t(coverage[at + i]) * opacity / 255);
        spreadCoverage(weakened, pixels + ptrdiff_t(at) * bytes_per_pixel, m, bytes_per_pixel);
    }
}
