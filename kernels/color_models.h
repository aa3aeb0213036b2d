// Conversions of one colour between the models of the pixel types: RGB,
// CMYK, grey, the complement (cyan, magenta, yellow = 255 minus red, green,
// blue) and HSB.  Pixel arguments point at byte 0 of a pixel in the layout
// of its type; a routine writes only the bytes named for it.
//
// Floating-point steps are in double precision in the order written and
// truncate toward zero; the byte stored is the low 8 bits.  The composed
// routines go through scratch pixels at file scope, so none of them is
// reentrant (main thread only).
#pragma once

#include <cstdint>

// Luminance trunc((b*0.11 + g*0.59) + r*0.30) of bytes 1..3.
int32_t argbLuminance(const uint8_t *rgba);
void argbToGray(const uint8_t *rgba, uint8_t *gray);
// Luminance of the complement of cyan, magenta and yellow; black unused.
void cmykToGray(const uint8_t *cmyka, uint8_t *gray);
// Black generation with under-colour removal; writes all five bytes, the
// alpha copied.
void rgbToCmyk(const uint8_t *rgba, uint8_t *cmyka);
// Ink-cube conversion; writes all four bytes, the alpha copied.  Writes
// nothing while no session exists.
void cmykToArgb(const uint8_t *cmyka, uint8_t *rgba);
// Alpha copied, bytes 1..3 each replaced by 255 minus itself.
void complementColor(const uint8_t *in, uint8_t *out);
// rgbToCmyk of (alpha, v, v, v).
void grayToCmyk(const uint8_t *graya, uint8_t *cmyka);
// (alpha, 255 - v, 255 - v, 255 - v).
void grayToComplement(const uint8_t *graya, uint8_t *out);
// Through HSB: bytes 1..3 of the HSB output; its byte 0 untouched.
void cmykToHsb(const uint8_t *cmyka, uint8_t *hsba);
void complementToHsb(const uint8_t *cmy, uint8_t *hsba);
// From HSB: five bytes of CMYK whose alpha is the one the last forward
// conversion through HSB carried; four bytes of a complement pixel.
void hsbToCmyk(const uint8_t *hsba, uint8_t *cmyka);
void hsbToComplement(const uint8_t *hsba, uint8_t *out);

// Routines on loose values.
void rgbValuesToGray(int32_t r, int32_t g, int32_t b, uint8_t *gray);
void cmykValuesToGray(int32_t c, int32_t m, int32_t y, int32_t k, uint8_t *gray);
// Black generation without removal: bytes 1..4 (c, m, y not reduced by k).
void rgbValuesToCmyk(uint8_t *cmyka, int32_t r, int32_t g, int32_t b);
void cmykValuesToArgb(uint8_t *rgba, int32_t c, int32_t m, int32_t y, int32_t k);
void cmykValuesToHsb(uint8_t *hsba, int32_t c, int32_t m, int32_t y, int32_t k);
void hsbValuesToCmyk(uint8_t *cmyka, int32_t h, int32_t s, int32_t v);
void hsbValuesToArgb(uint8_t *rgba, int32_t h, int32_t s, int32_t v);
void rgbFractionsToGray(float r, float g, float b, uint8_t *gray);
void cmyFractionsToGray(float c, float m, float y, float k, uint8_t *gray);
void cmykFromFractions(uint8_t *cmyka, uint8_t alpha, float c, float m, float y, float k);

// Packing of loose values into consecutive bytes.
void packPixel4(uint8_t *pixel, int32_t b0, int32_t b1, int32_t b2, int32_t b3);
void packPixel5(uint8_t *pixel, int32_t b0, int32_t b1, int32_t b2, int32_t b3, int32_t b4);
