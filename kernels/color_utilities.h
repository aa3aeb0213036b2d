// Small colour routines the kernels, the per-type tables, the conversion
// tables and the colour-distance filter call directly.
#pragma once

#include <cstdint>

void rgbValuesToCmy(int32_t r, int32_t g, int32_t b, int32_t *c, int32_t *m, int32_t *y);
void rgbValuesToHsbPercent(int32_t r, int32_t g, int32_t b, int32_t *h, int32_t *s, int32_t *v);
// rgbToHsb of (a, g, g, g); byte 0 of the output is not written.
void grayToHsb(const uint8_t *graya, uint8_t *hsba);
// (0, v, v, v).
void grayLevelToArgb(uint8_t *rgba, int32_t v);
// grayToCmyk of (0, v).
void grayLevelToCmyk(uint8_t *cmyka, int32_t v);
// The luminance trunc(0.11 blue + 0.59 green + 0.30 red) of an HSB colour
// given as fractions (each rounded to a byte), as bytes, or as a pixel.
void hsbFractionsToGray(float h, float s, float v, uint8_t *gray);
void hsbValuesToGray(int32_t h, int32_t s, int32_t v, uint8_t *gray);
void hsbToGray(const uint8_t *hsba, uint8_t *gray);
void cmyValuesToHsbPercent(int32_t c, int32_t m, int32_t y, float *h, float *s, float *v);

// Hue in degrees, saturation and brightness in percent, and the CMYK they
// convert to.
struct HSB_PERCENT_CMYK {
    float hue, saturation, brightness;
    int32_t cyan, magenta, yellow, black;
};
void hsbPercentToCmykValues(HSB_PERCENT_CMYK *record);
