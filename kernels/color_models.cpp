/*
 * Converts one colour at a time between RGB, CMYK, grey, complement and HSB, from whole pixels,
 * loose integers or fractions. The arithmetic sits in a few base steps such as luminance, black
 * generation and complementing. The composed routines write an intermediate pixel into per-thread
 * scratch and pass it on to the next step. A later call on the same thread overwrites that
 * scratch, so a result belongs in the caller's output.
 */
#include "kernels/color_models.h"

#include "foundation/session_services.h"
#include "kernels/cmyk_to_rgb.h"
#include "kernels/float_guard.h"
#include "kernels/hsb.h"

namespace {

// Scratch pixels of the composed conversions, one set a thread so that
// rows converted on the worker pool never share them.  The HSB group
// shares one, whose alpha carries the destination's alpha from the forward
// conversion to the backward one on the same thread.
thread_local uint8_t hsbScratch[4];
thread_local uint8_t grayScratch[4];
thread_local uint8_t valueScratch[5];

int32_t luminance(int32_t r, int32_t g, int32_t b)
{
    // The double sum is truncated, so regrouping the additions could push a result across a whole
    // number and change the grey by one level.
    return truncToInt32((b * 0.11 + g * 0.59) + r * 0.30);
}

int32_t inkLuminance(int32_t c, int32_t m, int32_t y)
{
    return truncToInt32(((255 - y) * 0.11 + (255 - m) * 0.59) + (255 - c) * 0.30);
}

// Black from the smallest complement: nothing up to 64, then 1.335 per level.
int32_t blackOf(int32_t c, int32_t m, int32_t y)
{
    int32_t k0 = c < m ? c : m;
    if (y < k0) k0 = y;
    // The slope keeps black at or below the smallest complement, which rgbToCmyk relies on when it
    // subtracts: 65 gives 1, 100 gives 48 and 255 gives 254.
    return k0 > 63 ? int32_t((k0 - 64) * 1.335) : 0;
}

}  // namespace

int32_t argbLuminance(const uint8_t *rgba) { return luminance(rgba[1], rgba[2], rgba[3]); }

void argbToGray(const uint8_t *rgba, uint8_t *gray) { *gray = uint8_t(argbLuminance(rgba)); }

void cmykToGray(const uint8_t *cmyka, uint8_t *gray) { *gray = uint8_t(inkLuminance(cmyka[1], cmyka[2], cmyka[3])); }

void rgbToCmyk(const uint8_t *rgba, uint8_t *cmyka)
{
    const int32_t c = 255 - rgba[1], m = 255 - rgba[2], y = 255 - rgba[3];
    const int32_t k = blackOf(c, m, y);
    cmyka[0] = rgba[0];
    cmyka[1] = uint8_t(c - k);
    cmyka[2] = uint8_t(m - k);
    cmyka[3] = uint8_t(y - k);
    cmyka[4] = uint8_t(k);
}

void cmykToArgb(const uint8_t *cmyka, uint8_t *rgba)
{
    if (!SESSION_SERVICES::current()) return;
    cmykPixelToArgb(cmyka, rgba);
}

void complementColor(const uint8_t *in, uint8_t *out)
{
    // All four bytes are read before the first write, so in and out may be the same pixel.
    const uint8_t a = in[0], c1 = in[1], c2 = in[2], c3 = in[3];
    out[0] = a;
    out[1] = uint8_t(255 - c1);
    out[2] = uint8_t(255 - c2);
    out[3] = uint8_t(255 - c3);
}

void grayToCmyk(const uint8_t *graya, uint8_t *cmyka)
{
    packPixel4(grayScratch, graya[0], graya[1], graya[1], graya[1]);
    rgbToCmyk(grayScratch, cmyka);
}

void grayToComplement(const uint8_t *graya, uint8_t *out)
{
    packPixel4(grayScratch, graya[0], graya[1], graya[1], graya[1]);
    complementColor(grayScratch, out);
}

void cmykToHsb(const uint8_t *cmyka, uint8_t *hsba)
{
    cmykToArgb(cmyka, hsbScratch);
    rgbToHsb(hsbScratch, hsba);
}

void complementToHsb(const uint8_t *cmy, uint8_t *hsba)
{
    complementColor(cmy, hsbScratch);
    rgbToHsb(hsbScratch, hsba);
}

void hsbToCmyk(const uint8_t *hsba, uint8_t *cmyka)
{
    hsbToRgb(hsba, hsbScratch);
    // rgbToCmyk copies byte 0 of the scratch as the alpha, so a caller with an alpha of its own
    // must set it after this call.
    rgbToCmyk(hsbScratch, cmyka);
}

void hsbToComplement(const uint8_t *hsba, uint8_t *out)
{
    hsbToRgb(hsba, hsbScratch);
    complementColor(hsbScratch, out);
}

void rgbValuesToGray(int32_t r, int32_t g, int32_t b, uint8_t *gray) { *gray = uint8_t(luminance(r, g, b)); }

void cmykValuesToGray(int32_t c, int32_t m, int32_t y, int32_t, uint8_t *gray)
{
    *gray = uint8_t(inkLuminance(c, m, y));
}

void rgbValuesToCmyk(uint8_t *cmyka, int32_t r, int32_t g, int32_t b)
{
    const int32_t c = 255 - r, m = 255 - g, y = 255 - b;
    cmyka[1] = uint8_t(c);
    cmyka[2] = uint8_t(m);
    cmyka[3] = uint8_t(y);
    // Black comes on top of the full inks: grey 100 gives inks of 155 and black 121, where
    // rgbToCmyk would leave inks of 34.
    cmyka[4] = uint8_t(blackOf(c, m, y));
}

void cmykValuesToArgb(uint8_t *rgba, int32_t c, int32_t m, int32_t y, int32_t k)
{
    packPixel5(valueScratch, 0, c, m, y, k);
    cmykToArgb(valueScratch, rgba);
}

void cmykValuesToHsb(uint8_t *hsba, int32_t c, int32_t m, int32_t y, int32_t k)
{
    // While a session exists, this zero alpha also becomes the one that a later hsbToCmyk on this
    // thread copies.
    packPixel5(valueScratch, 0, c, m, y, k);
    cmykToHsb(valueScratch, hsba);
}

void hsbValuesToCmyk(uint8_t *cmyka, int32_t h, int32_t s, int32_t v)
{
    packPixel4(valueScratch, 0, h, s, v);
    hsbToCmyk(valueScratch, cmyka);
}

void hsbValuesToArgb(uint8_t *rgba, int32_t h, int32_t s, int32_t v)
{
    packPixel4(valueScratch, 0, h, s, v);
    hsbToRgb(valueScratch, rgba);
}

// The luminance weights are premultiplied by 255 (0.11 x 255 = 28.05), so the fractions are not
// cut to bytes first and truncation happens once: three times 0.5 gives 127.5, stored as 127.
void rgbFractionsToGray(float r, float g, float b, uint8_t *gray)
{
    *gray = uint8_t(truncToInt32((b * 28.05 + g * 150.45) + r * 76.5));
}

void cmyFractionsToGray(float c, float m, float y, float, uint8_t *gray)
{
    *gray = uint8_t(truncToInt32(((1 - double(y)) * 28.05 + (1 - double(m)) * 150.45) + (1 - double(c)) * 76.5));
}

void cmykFromFractions(uint8_t *cmyka, uint8_t alpha, float c, float m, float y, float k)
{
    cmyka[0] = alpha;
    // Nothing is clamped: 0.5 gives 127, while 2.0 gives 510, whose low byte is 254.
    cmyka[1] = uint8_t(truncToInt32(c * 255.0));
    cmyka[2] = uint8_t(truncToInt32(m * 255.0));
    cmyka[3] = uint8_t(truncToInt32(y * 255.0));
    cmyka[4] = uint8_t(truncToInt32(k * 255.0));
}

void packPixel4(uint8_t *pixel, int32_t b0, int32_t b1, int32_t b2, int32_t b3)
{
    pixel[0] = uint8_t(b0);
    pixel[1] = uint8_t(b1);
    pixel[2] = uint8_t(b2);
    pixel[3] = uint8_t(b3);
}

void packPixel5(uint8_t *pixel, int32_t b0, int32_t b1, int32_t b2, int32_t b3, int32_t b4)
{
    packPixel4(pixel, b0, b1, b2, b3);
    pixel[4] = uint8_t(b4);
}
