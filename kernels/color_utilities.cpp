/*
 * Adapts loose values, percentages and grey levels to the pixel-based conversions: typically a
 * short local pixel is packed and converted, and its bytes are handed back in the caller's form.
 * No state is kept here between calls, though some CMYK paths run through the scratch pixels of
 * color_models.
 */
#include "kernels/color_utilities.h"

#include "kernels/color_models.h"
#include "kernels/float_guard.h"
#include "kernels/hsb.h"

namespace {

uint8_t rgbLuminanceOf(const uint8_t *rgba)
{
    return uint8_t(truncToInt32(rgba[3] * 0.11 + rgba[2] * 0.59 + rgba[1] * 0.30));
}

// Adding 0.5 before the truncation rounds to the nearest byte: 0.5 gives 128, not 127.
uint8_t roundedByte(float f) { return uint8_t(truncToInt32(double(f) * 255 + 0.5)); }

}  // namespace

void rgbValuesToCmy(int32_t r, int32_t g, int32_t b, int32_t *c, int32_t *m, int32_t *y)
{
    *c = 255 - r;
    *m = 255 - g;
    *y = 255 - b;
}

void rgbValuesToHsbPercent(int32_t r, int32_t g, int32_t b, int32_t *h, int32_t *s, int32_t *v)
{
    rgbToHsbPercent(r, g, b, h, s, v);
}

void grayToHsb(const uint8_t *graya, uint8_t *hsba)
{
    const uint8_t rgb[4] = {graya[0], graya[1], graya[1], graya[1]};
    rgbToHsb(rgb, hsba);
}

void grayLevelToArgb(uint8_t *rgba, int32_t v) { packPixel4(rgba, 0, v, v, v); }

void grayLevelToCmyk(uint8_t *cmyka, int32_t v)
{
    const uint8_t g[2] = {0, uint8_t(v)};
    grayToCmyk(g, cmyka);
}

void hsbToGray(const uint8_t *hsba, uint8_t *gray)
{
    // The local pixel leaves the alpha carried in the HSB scratch of color_models as it was.
    uint8_t rgb[4] = {0, 0, 0, 0};
    hsbToRgb(hsba, rgb);
    *gray = rgbLuminanceOf(rgb);
}

void hsbFractionsToGray(float h, float s, float v, uint8_t *gray)
{
    const uint8_t hsb[4] = {255, roundedByte(h), roundedByte(s), roundedByte(v)};
    hsbToGray(hsb, gray);
}

void hsbValuesToGray(int32_t h, int32_t s, int32_t v, uint8_t *gray)
{
    const uint8_t hsb[4] = {0, uint8_t(h), uint8_t(s), uint8_t(v)};
    hsbToGray(hsb, gray);
}

void cmyValuesToHsbPercent(int32_t c, int32_t m, int32_t y, float *h, float *s, float *v)
{
    uint8_t rgb[4] = {0, 0, 0, 0};
    // With black 0 the inks are not folded. While no session exists rgb keeps its zeros, so the
    // result is that of black.
    cmykValuesToArgb(rgb, c, m, y, 0);
    int32_t hi, si, vi;
    rgbToHsbPercent(rgb[1], rgb[2], rgb[3], &hi, &si, &vi);
    *h = float(hi);
    *s = float(si);
    *v = float(vi);
}

void hsbPercentToCmykValues(HSB_PERCENT_CMYK *record)
{
    int32_t r, g, b;
    hsbPercentToRgbFloat(record->hue, record->saturation, record->brightness, &r, &g, &b);
    uint8_t rgb[4], cmyk[5];
    // The zero alpha is filler; the record receives the inks left after black removal.
    packPixel4(rgb, 0, r, g, b);
    rgbToCmyk(rgb, cmyk);
    record->cyan = cmyk[1];
    record->magenta = cmyk[2];
    record->yellow = cmyk[3];
    record->black = cmyk[4];
}
