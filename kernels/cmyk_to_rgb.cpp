#include "kernels/cmyk_to_rgb.h"

namespace {

// The printed colours of the corners: paper, magenta, cyan + magenta, cyan,
// yellow, magenta + yellow, all three inks, cyan + yellow.
constexpr uint32_t INK_CUBE[8][3] = {
    {255, 255, 255}, {199, 0, 131}, {0, 13, 104}, {0, 160, 221},
    {255, 225, 0},   {196, 32, 0},  {33, 24, 15}, {0, 135, 64},
};

}  // namespace

void cmykToRgb(uint8_t *cmyk, uint8_t *rgb)
{
    uint32_t c = cmyk[0], m = cmyk[1], y = cmyk[2];
    const uint32_t k = cmyk[3];
    if (k > 0) {
        uint32_t fullest = c > m ? c : m;
        if (y > fullest) fullest = y;
        const uint32_t fold = k < 255 - fullest ? k : 255 - fullest;
        c += fold;
        m += fold;
        y += fold;
        cmyk[0] = uint8_t(c);
        cmyk[1] = uint8_t(m);
        cmyk[2] = uint8_t(y);
    }
    const uint32_t nc = 255 - c, nm = 255 - m, ny = 255 - y;
    // Each weight is at most 255^3 and they sum to exactly 255^3, so every
    // channel's sum fits in 32 bits (255^4 < 2^32).
    const uint32_t w[8] = {nc * nm * ny, nc * m * ny, c * m * ny, c * nm * ny,
                           nc * nm * y,  nc * m * y,  c * m * y,  c * nm * y};
    for (int ch = 0; ch < 3; ++ch) {
        uint32_t sum = 0;
        for (int corner = 0; corner < 8; ++corner) sum += w[corner] * INK_CUBE[corner][ch];
        rgb[ch] = uint8_t(sum / 16581375u);
    }
}

void cmykPixelToArgb(const uint8_t *cmyka, uint8_t *rgba)
{
    uint8_t inks[4] = {cmyka[1], cmyka[2], cmyka[3], cmyka[4]};
    uint8_t rgb[3];
    cmykToRgb(inks, rgb);
    rgba[0] = cmyka[0];
    rgba[1] = rgb[0];
    rgba[2] = rgb[1];
    rgba[3] = rgb[2];
}

void cmykToRgbInPlace(uint8_t *bytes)
{
    uint8_t rgb[3];
    cmykToRgb(bytes, rgb);
    bytes[0] = rgb[0];
    bytes[1] = rgb[1];
    bytes[2] = rgb[2];
}
