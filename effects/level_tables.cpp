#include "effects/level_tables.h"

#include <algorithm>
#include <cstring>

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
    // The run is copied whole first and then mapped in place: a call per
    // pixel to copy it would cost more than the mapping.
    if (pixels != source)
        std::memmove(pixels, source, size_t(count) * size_t(bpp));
    if (bpp == 4 && channels == 4) {
        for (uint32_t i = 0; i < count; ++i, pixels += 4) {
            const int32_t a = pixels[0];
            if (a == 255) {
                pixels[1] = level[0][pixels[1]];
                pixels[2] = level[1][pixels[2]];
                pixels[3] = level[2][pixels[3]];
            } else if (a != 0) {
                for (int32_t k = 1; k < 4; ++k)
                    pixels[k] = map(k - 1, pixels[k], a);
            }
        }
        return;
    }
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
