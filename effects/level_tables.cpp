#include "effects/level_tables.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "kernels/vector_paths.h"

namespace {

// One alpha-first pixel of four bytes through the tables; `pixel` may be
// `source`.
inline void mapPixel4(const LEVEL_TABLES &t, unsigned char *pixel, const unsigned char *source)
{
    const int32_t a = source[0];
    const int32_t c1 = source[1], c2 = source[2], c3 = source[3];
    pixel[0] = uint8_t(a);
    if (a == 255) {
        pixel[1] = t.level[0][c1];
        pixel[2] = t.level[1][c2];
        pixel[3] = t.level[2][c3];
    } else if (a != 0) {
        pixel[1] = t.map(0, c1, a);
        pixel[2] = t.map(1, c2, a);
        pixel[3] = t.map(2, c3, a);
    } else {
        pixel[1] = uint8_t(c1);
        pixel[2] = uint8_t(c2);
        pixel[3] = uint8_t(c3);
    }
}

#if defined(__x86_64__)
bool processorHasVbmi()
{
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512vbmi");
    return has;
}

// Sixteen pixels a step: each table of 256 levels is four registers, and a
// byte permutation over two of them looks up 64 bytes at once, the byte's
// top bit choosing the pair.  Every byte goes through each colour
// channel's table and the channel's positions keep their result.  A step
// whose pixels are not all opaque maps them one by one.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void mapRun4Vbmi(const LEVEL_TABLES &t,
                                                                         unsigned char *pixels,
                                                                         const unsigned char *source,
                                                                         uint32_t count)
{
    __m512i table[3][4];
    for (int32_t k = 0; k < 3; ++k)
        for (int32_t q = 0; q < 4; ++q)
            table[k][q] = _mm512_loadu_si512(t.level[k] + 64 * q);
    constexpr __mmask64 ALPHA = 0x1111111111111111ull;
    const __mmask64 channel[3] = {ALPHA << 1, ALPHA << 2, ALPHA << 3};
    const __m512i opaque = _mm512_set1_epi8(char(-1));
    uint32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const unsigned char *s = source + size_t(i) * 4;
        unsigned char *p = pixels + size_t(i) * 4;
        const __m512i v = _mm512_loadu_si512(s);
        if ((_mm512_cmpeq_epi8_mask(v, opaque) & ALPHA) != ALPHA) {
            for (int32_t j = 0; j < 16; ++j)
                mapPixel4(t, p + 4 * j, s + 4 * j);
            continue;
        }
        const __mmask64 upper = _mm512_movepi8_mask(v);
        __m512i r = v;
        for (int32_t k = 0; k < 3; ++k) {
            const __m512i low = _mm512_permutex2var_epi8(table[k][0], v, table[k][1]);
            const __m512i high = _mm512_permutex2var_epi8(table[k][2], v, table[k][3]);
            r = _mm512_mask_blend_epi8(channel[k], r, _mm512_mask_blend_epi8(upper, low, high));
        }
        _mm512_storeu_si512(p, r);
    }
    for (; i < count; ++i)
        mapPixel4(t, pixels + size_t(i) * 4, source + size_t(i) * 4);
}
#endif

} // namespace

void LEVEL_TABLES::setIdentity()
{
    for (auto &table : level)
        for (int32_t i = 0; i < 256; ++i)
            table[i] = uint8_t(i);
}

uint8_t LEVEL_TABLES::map(int32_t channel, int32_t c, int32_t a) const
{
    if (a <= 0)
        return uint8_t(c);
    const int32_t index = c >= a ? 255 : c * 255 / a;
    const int32_t t = level[channel][index];
    return uint8_t(a == 255 ? t : a * t / 255);
}

void LEVEL_TABLES::mapRun(unsigned char *pixels, const unsigned char *source, uint32_t count, Otype type) const
{
    const int32_t bpp = pixBytesPerPixel[type];
    const int32_t channels = std::min(pixChannelCount[type], 5);
    if (bpp == 4 && channels == 4) {
#if defined(__x86_64__)
        if (useAvx2() && processorHasVbmi()) {
            mapRun4Vbmi(*this, pixels, source, count);
            return;
        }
#endif
        for (uint32_t i = 0; i < count; ++i)
            mapPixel4(*this, pixels + size_t(i) * 4, source + size_t(i) * 4);
        return;
    }
    // The run is copied whole first and then mapped in place: a call per
    // pixel to copy it would cost more than the mapping.
    if (pixels != source)
        std::memmove(pixels, source, size_t(count) * size_t(bpp));
    for (uint32_t i = 0; i < count; ++i, pixels += bpp) {
        const int32_t a = pixels[0];
        if (a == 0)
            continue;
        if (a == 255) {
            for (int32_t k = 1; k < channels; ++k)
                pixels[k] = level[k - 1][pixels[k]];
            continue;
        }
        for (int32_t k = 1; k < channels; ++k)
            pixels[k] = map(k - 1, pixels[k], a);
    }
}

void LEVEL_TABLES::mapRows(const unsigned char *src, unsigned char *dst, uint32_t src_row_bytes, uint32_t cols,
                           uint32_t rows, Otype type) const
{
    const size_t dst_row_bytes = size_t(cols) * size_t(pixBytesPerPixel[type]);
    // No pixel depends on its row: rows that follow one another are one run.
    if (src_row_bytes == dst_row_bytes) {
        mapRun(dst, src, cols * rows, type);
        return;
    }
    for (uint32_t y = 0; y < rows; ++y) {
        mapRun(dst, src, cols, type);
        src += src_row_bytes;
        dst += dst_row_bytes;
    }
}

int32_t truncatedLevel(float value)
{
    if (!(value == value))
        return 0;
    return int32_t(std::clamp(value, -1.0e6f, 1.0e6f));
}
