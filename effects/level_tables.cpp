/*
 * Sends colour values through per-channel lookup tables, undoing and redoing the alpha scaling
 * around each lookup. A rectangle becomes one run or a run per row, and a run takes either a
 * four-byte route through the shared lookup helper or a general loop over the channels. Both index
 * the table directly when alpha is 255, which saves the two divisions of map().
 */
#include "effects/level_tables.h"

#include <algorithm>
#include <cstring>

#include "effects/opaque_lookup.h"

namespace {

// One alpha-first pixel of four bytes through the tables; `pixel` may be
// `source`.
inline void mapPixel4(const LEVEL_TABLES &t, unsigned char *pixel, const unsigned char *source)
{
    const int32_t a = source[0];
    // The colours are read before any is written, which is what lets both pointers name the same
    // pixel.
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
    // Both divisions truncate: c 64 at a 128 looks up 64 x 255 / 128 = 127, and an identity table
    // then gives 128 x 127 / 255 = 63. A translucent colour can thus drop by one even through
    // identity tables.
    const int32_t index = c >= a ? 255 : c * 255 / a;
    const int32_t t = level[channel][index];
    return uint8_t(a == 255 ? t : a * t / 255);
}

void LEVEL_TABLES::mapRun(unsigned char *pixels, const unsigned char *source, uint32_t count, Otype type) const
{
    const int32_t bpp = pixBytesPerPixel[type];
    // Alpha plus four colours is the limit, as there are only four tables.
    const int32_t channels = std::min(pixChannelCount[type], 5);
    if (bpp == 4 && channels == 4) {
        const uint8_t *const tables[3] = {level[0], level[1], level[2]};
        lookUpRun(tables, pixels, source, count,
                  [this](unsigned char *pixel, const unsigned char *from) { mapPixel4(*this, pixel, from); });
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
    // NaN is the one value unequal to itself. It must go before the clamp, which would pass it on
    // to an integer conversion that has no defined result.
    if (!(value == value))
        return 0;
    return int32_t(std::clamp(value, -1.0e6f, 1.0e6f));
}
