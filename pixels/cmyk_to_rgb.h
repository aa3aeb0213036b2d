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
