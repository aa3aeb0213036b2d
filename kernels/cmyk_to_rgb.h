// CMYK to RGB by interpolation over the ink cube: black is folded into the
// three inks as far as each allows, then red, green and blue are the
// trilinear blend of the printed colours of the inks and their overprints
// at the eight corners of the cyan-magenta-yellow cube.
#pragma once

#include <cstdint>

// cmyk: cyan, magenta, yellow, black.  The first three input bytes receive
// the folded inks; pass a copy when the source must stay intact.  rgb:
// red, green, blue.
void cmykToRgb(uint8_t *cmyk, uint8_t *rgb);
// The same four bytes in and out: the first three receive red, green and
// blue, the fourth keeps the black.
void cmykToRgbInPlace(uint8_t *bytes);
// An alpha-first CMYK pixel to an alpha-first RGB pixel (alpha, red, green,
// blue), the alpha copied; the input is not changed.
void cmykPixelToArgb(const uint8_t *cmyka, uint8_t *rgba);
// The grey of the inks on a scale of 1000, black unused:
// (255000 - 300 cyan - 590 magenta - 110 yellow) / 1000.
inline uint8_t cmykInkGray(const uint8_t *cmyka)
{
    return uint8_t((255000u - 300u * cmyka[1] - 590u * cmyka[2] - 110u * cmyka[3]) / 1000u);
}
