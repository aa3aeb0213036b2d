// Row converters of the pixel stores: a run of `count` packed pixels of one
// type into a run of another (count a signed 16-bit value, nothing for 0
// or less), the channel setters, the alpha-scaling runs and the row
// routines the block conversions use.  RGBA pixels are written alpha, red,
// green, blue.
#pragma once

#include <cstdint>

// Row converter signature: source run, destination run, count.
typedef void (*RowConverter)(const uint8_t *src, uint8_t *dst, int32_t count);

void rgbRowToCmyk(const uint8_t *src, uint8_t *dst, int32_t count);
// Byte 1 = (30 red + 59 green + 11 blue) / 100; the alpha is not written.
void rgbRowToGray(const uint8_t *src, uint8_t *dst, int32_t count);
void rgbRowToHsb(const uint8_t *src, uint8_t *dst, int32_t count);
// The ink cube; the alpha copied.
void cmykRowToRgb(const uint8_t *src, uint8_t *dst, int32_t count);
// Byte 1 = (255000 - 300 c - 590 m - 110 y) / 1000; the alpha not written.
void cmykRowToGray(const uint8_t *src, uint8_t *dst, int32_t count);
void cmykRowToHsb(const uint8_t *src, uint8_t *dst, int32_t count);
void grayRowToRgb(const uint8_t *src, uint8_t *dst, int32_t count);
void grayRowToCmyk(const uint8_t *src, uint8_t *dst, int32_t count);
void grayRowToHsb(const uint8_t *src, uint8_t *dst, int32_t count);

// Channel setters: bytes 1..3 (RGBA) or 1..4 (CMYK) of each destination
// pixel from consecutive three- or four-byte colour records; the alpha
// stays.
void setRgbChannels(const uint8_t *colours, uint8_t *dst, int32_t count);
void setCmykChannels(const uint8_t *colours, uint8_t *dst, int32_t count);

// Alpha scaling of a run: the alpha of each pixel = opacity x alpha / 255,
// for a type of `BYTES` bytes per pixel.
typedef void (*AlphaScaleRun)(uint8_t *pixels, int32_t opacity, int32_t count);
template <int BYTES>
void scaleRunAlpha(uint8_t *pixels, int32_t opacity, int32_t count);

// Row routines of the block conversions.
// Grey = trunc(0.30 red + 0.59 green + 0.11 blue) into byte 1; alpha not
// written.
void rgbRowToGrayLuminance(const uint8_t *src, uint8_t *dst, int32_t count);
