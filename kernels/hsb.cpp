/*
 * Converts colours between RGB and hue, saturation and brightness, once for pixels in bytes and
 * once for degrees and percent. Both directions split the hue circle into six sectors of 60
 * degrees: the largest channel picks the sector going in, and the sector decides going out which
 * channel is full, which is lowest and which ramps between. Divisions truncate, so a round trip
 * can lose a step.
 */
#include "kernels/hsb.h"

#include "kernels/float_guard.h"

namespace {

void maxMin(int32_t r, int32_t g, int32_t b, int32_t &mx, int32_t &mn)
{
    mx = g > b ? g : b;
    if (r > mx) mx = r;
    mn = g < b ? g : b;
    if (r < mn) mn = r;
}

}  // namespace

void rgbToHsb(const uint8_t *rgb, uint8_t *hsb)
{
    const int32_t r = rgb[1], g = rgb[2], b = rgb[3];
    int32_t mx, mn;
    maxMin(r, g, b, mx, mn);
    int32_t s = 0, h = 0;
    const int32_t delta = mx - mn;
    // Saturation is a whole percent first, and a colour that truncates to 0 also loses its hue:
    // 255, 254, 254 gives 100 / 255 = 0 and is stored as grey.
    if (mx != 0 && delta != 0) s = 100 * delta / mx;
    if (s != 0) {
        if (mx == r) {
            h = 60 * (g - b) / delta;
            if (h < 0) h += 360;
        } else if (mx == g) {
            h = 60 * (b - r) / delta + 120;
        } else {
            h = 60 * (r - g) / delta + 240;
        }
    }
    // Hue is at most 359 here, so its byte never exceeds 254.
    hsb[1] = uint8_t(255 * h / 360);
    hsb[2] = uint8_t(255 * s / 100);
    hsb[3] = uint8_t(mx);
}

void hsbToRgb(const uint8_t *hsb, uint8_t *rgb)
{
    const int32_t h = hsb[1], s = hsb[2], v = hsb[3];
    if (s == 0) {
        rgb[1] = rgb[2] = rgb[3] = uint8_t(v);
        return;
    }
    const int32_t a = 359 * h / 255;
    const int32_t p = v * (255 - s) / 255;
    // t is the distance in degrees from full brightness: 0 gives v and 60 gives p, as 15300 is 255
    // x 60. With v 200, s 255 and t 30 the result is 100.
    auto ramp = [&](int32_t t) { return v * (15300 - s * t) / 15300; };
    int32_t r, g, b;
    switch (a / 60) {
    case 0: r = v; g = ramp(60 - a); b = p; break;
    case 1: r = ramp(a - 60); g = v; b = p; break;
    case 2: r = p; g = v; b = ramp(180 - a); break;
    case 3: r = p; g = ramp(a - 180); b = v; break;
    case 4: r = ramp(300 - a); g = p; b = v; break;
    default: r = v; g = p; b = ramp(a - 300); break;
    }
    rgb[1] = uint8_t(r);
    rgb[2] = uint8_t(g);
    rgb[3] = uint8_t(b);
}

void rgbToHsbPercent(int32_t r, int32_t g, int32_t b, int32_t *hue, int32_t *saturation,
                     int32_t *brightness)
{
    int32_t mx, mn;
    maxMin(r, g, b, mx, mn);
    int32_t s = 0, h = 0;
    const int32_t delta = mx - mn;
    if (mx > 0 && delta > 0) s = 100 * delta / mx;
    if (s != 0) {
        if (mx == r) {
            h = 60 * (g - b) / delta;
            if (h < 0) h += 360;
        } else if (mx == g) {
            // The sector offset sits inside the division, so this can be a degree below rgbToHsb:
            // 1, 100, 0 gives 119 here and 120 there.
            h = 60 * (2 * delta + b - r) / delta;
        } else {
            h = 60 * (4 * delta + r - g) / delta;
        }
    }
    *hue = h;
    *saturation = s;
    *brightness = 100 * mx / 255;
}

void hsbPercentToRgb(int32_t hue, int32_t saturation, int32_t brightness, int32_t *r, int32_t *g,
                     int32_t *b)
{
    // Percentages far outside 0..100 are held to a range in which the 64-bit
    // products below cannot overflow; within it every result is unchanged.
    auto hold = [](int32_t x) { return x < -100000 ? -100000 : x > 100000 ? 100000 : x; };
    const int32_t s = hold(saturation), v = hold(brightness);
    if (s <= 0) {
        *r = *g = *b = 255 * v / 100;
        return;
    }
    const int64_t V = int64_t(255) * v / 100;
    const int64_t P = int64_t(255) * v * (100 - s) / 10000;
    auto ramp = [&](int64_t t) { return int64_t(255) * v * (6000 - int64_t(s) * t) / 600000; };
    int64_t R, G, B;
    switch (hue / 60) {
    case 0: R = V; G = ramp(60 - hue); B = P; break;
    case 1: R = ramp(hue - 60); G = V; B = P; break;
    case 2: R = P; G = V; B = ramp(180 - hue); break;
    case 3: R = P; G = ramp(hue - 180); B = V; break;
    case 4: R = ramp(300 - hue); G = P; B = V; break;
    case 5: R = V; G = P; B = ramp(hue - 300); break;
    // Hue is not wrapped: from 360 up, or from -60 down, a saturated colour comes out black.
    default: R = G = B = 0; break;
    }
    *r = int32_t(R);
    *g = int32_t(G);
    *b = int32_t(B);
}

void hsbPercentToRgbFloat(float hue, float saturation, float brightness, int32_t *r, int32_t *g,
                          int32_t *b)
{
    hsbPercentToRgb(truncToInt32(hue), truncToInt32(saturation), truncToInt32(brightness), r, g, b);
}
