/*
 * Copies packed pixel runs through one shared helper and scales RGBA alpha in place, taking the
 * low 16 bits of each count.
 */
#include "kernels/run_routines.h"

#include <cstring>

namespace {
inline void copyRun(const uint8_t *src, uint8_t *dst, int32_t count, int bytes)
{
    const int32_t n = int16_t(count);
    // Without the test a negative n would become a huge size_t; memmove allows the two runs to
    // overlap.
    if (n > 0) std::memmove(dst, src, size_t(n) * size_t(bytes));
}
}  // namespace

void copyRgbRun(const uint8_t *src, uint8_t *dst, int32_t count) { copyRun(src, dst, count, 4); }
void copyCmykRun(const uint8_t *src, uint8_t *dst, int32_t count) { copyRun(src, dst, count, 5); }
void copyTwoByteRun(const uint8_t *src, uint8_t *dst, int32_t count) { copyRun(src, dst, count, 2); }

void scaleRgbRunAlpha(uint8_t *pixels, int32_t value, int32_t count)
{
    const uint32_t v = uint32_t(value);
    const int32_t n = int16_t(count);
    for (int32_t k = 0; k < n; ++k) pixels[4 * k] = uint8_t(pixels[4 * k] * v / 255u);
}
