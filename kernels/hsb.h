// The HSB colour model: one pixel between RGB and the byte form of hue,
// saturation and brightness, and the integer form with hue in degrees and
// saturation and brightness in percent.  Integer arithmetic only.
#pragma once

#include <cstdint>

// Bytes 1..3 of an RGBA pixel to bytes 1..3 of an HSBA pixel; byte 0 of the
// output is never written.  Input and output may be the same pixel.
void rgbToHsb(const uint8_t *rgb, uint8_t *hsb);
// Bytes 1..3 of an HSBA pixel to bytes 1..3 of an RGBA pixel; byte 0 of the
// output is never written.  Input and output may be the same pixel.
void hsbToRgb(const uint8_t *hsb, uint8_t *rgb);

// Red, green, blue 0..255 to hue in degrees, saturation and brightness in
// percent.
void rgbToHsbPercent(int32_t r, int32_t g, int32_t b, int32_t *hue, int32_t *saturation,
                     int32_t *brightness);
// Hue in degrees, saturation and brightness in percent to red, green, blue.
void hsbPercentToRgb(int32_t hue, int32_t saturation, int32_t brightness, int32_t *r, int32_t *g,
                     int32_t *b);
// The same with float arguments, each truncated toward zero first.
void hsbPercentToRgbFloat(float hue, float saturation, float brightness, int32_t *r, int32_t *g,
                          int32_t *b);
