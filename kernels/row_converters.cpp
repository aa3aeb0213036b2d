/*
 * Converts runs of packed pixels between RGBA, CMYK, grey and HSB. The converters and channel
 * setters hand a per-pixel step to eachPixel, which applies the source and destination strides;
 * grey and CMYK reach HSB through a temporary RGB pixel. scaleRunAlpha loops by itself over one
 * buffer, in place.
 */
#include "kernels/row_converters.h"

#include "kernels/cmyk_to_rgb.h"
#include "kernels/color_models.h"
#include "kernels/hsb.h"

namespace {

// Runs a per-pixel step over count pixels of IN and OUT bytes.
template <int IN, int OUT, class F>
inline void eachPixel(const uint8_t *src, uint8_t *dst, int32_t count, F &&step)
{
    // Only the low 16 bits count, read as signed: 65537 gives one pixel, 40000 turns negative and
    // gives none.
    const int32_t n = int16_t(count);
    // Runs front to back, so a widening run needs separate buffers: grey to RGB in place would
    // overwrite pixel 1 while writing pixel 0.
    for (int32_t k = 0; k < n; ++k) step(src + k * IN, dst + k * OUT);
}

inline void grayRowAsRgb(const uint8_t *s, uint8_t *d)
{
    d[0] = s[0];
    d[1] = d[2] = d[3] = s[1];
}

}  // namespace

void rgbRowToCmyk(const uint8_t *src, uint8_t *dst, int32_t count) { eachPixel<4, 5>(src, dst, count, rgbToCmyk); }

void rgbRowToGray(const uint8_t *src, uint8_t *dst, int32_t count)
{
    eachPixel<4, 2>(src, dst, count, [](const uint8_t *s, uint8_t *d) {
        // The weights add up to 100, so white stays 255; red 200, green 100, blue 50 give 12450 /
        // 100 = 124.
        d[1] = uint8_t((30u * s[1] + 59u * s[2] + 11u * s[3]) / 100u);
    });
}

void rgbRowToHsb(const uint8_t *src, uint8_t *dst, int32_t count)
{
    eachPixel<4, 4>(src, dst, count, [](const uint8_t *s, uint8_t *d) {
        // Read first and written last, so the alpha survives whatever rgbToHsb does to byte 0,
        // even in place.
        const uint8_t alpha = s[0];
        rgbToHsb(s, d);
        d[0] = alpha;
    });
}

void cmykRowToRgb(const uint8_t *src, uint8_t *dst, int32_t count) { eachPixel<5, 4>(src, dst, count, cmykPixelToArgb); }

void cmykRowToGray(const uint8_t *src, uint8_t *dst, int32_t count)
{
    eachPixel<5, 2>(src, dst, count, [](const uint8_t *s, uint8_t *d) { d[1] = cmykInkGray(s); });
}

void cmykRowToHsb(const uint8_t *src, uint8_t *dst, int32_t count)
{
    eachPixel<5, 4>(src, dst, count, [](const uint8_t *s, uint8_t *d) {
        uint8_t rgb[4];
        cmykPixelToArgb(s, rgb);
        d[0] = rgb[0];
        rgbToHsb(rgb, d);
    });
}

void grayRowToRgb(const uint8_t *src, uint8_t *dst, int32_t count) { eachPixel<2, 4>(src, dst, count, grayRowAsRgb); }

void grayRowToCmyk(const uint8_t *src, uint8_t *dst, int32_t count)
{
    eachPixel<2, 5>(src, dst, count, [](const uint8_t *s, uint8_t *d) {
        uint8_t rgb[4];
        grayRowAsRgb(s, rgb);
        rgbToCmyk(rgb, d);
    });
}

void grayRowToHsb(const uint8_t *src, uint8_t *dst, int32_t count)
{
    eachPixel<2, 4>(src, dst, count, [](const uint8_t *s, uint8_t *d) {
        uint8_t rgb[4];
        grayRowAsRgb(s, rgb);
        d[0] = rgb[0];
        rgbToHsb(rgb, d);
    });
}

void setRgbChannels(const uint8_t *colours, uint8_t *dst, int32_t count)
{
    eachPixel<3, 4>(colours, dst, count, [](const uint8_t *s, uint8_t *d) {
        // The records hold no alpha, so each byte moves up one place: record 1, bytes 3..5, lands
        // in bytes 5..7.
        d[1] = s[0];
        d[2] = s[1];
        d[3] = s[2];
    });
}

void setCmykChannels(const uint8_t *colours, uint8_t *dst, int32_t count)
{
    eachPixel<4, 5>(colours, dst, count, [](const uint8_t *s, uint8_t *d) {
        d[1] = s[0];
        d[2] = s[1];
        d[3] = s[2];
        d[4] = s[3];
    });
}

template <int BYTES>
void scaleRunAlpha(uint8_t *pixels, int32_t opacity, int32_t count)
{
    const uint32_t a = uint32_t(opacity);
    const int32_t n = int16_t(count);
    // The opacity must lie in 0..255, as it is not masked here: 128 on alpha 200 gives 25600 / 255
    // = 100.
    for (int32_t k = 0; k < n; ++k) pixels[k * BYTES] = uint8_t(a * pixels[k * BYTES] / 255u);
}
// The template body is in this .cpp, so other sources can link only the sizes instantiated here.
template void scaleRunAlpha<2>(uint8_t *, int32_t, int32_t);
template void scaleRunAlpha<4>(uint8_t *, int32_t, int32_t);
template void scaleRunAlpha<5>(uint8_t *, int32_t, int32_t);

void rgbRowToGrayLuminance(const uint8_t *src, uint8_t *dst, int32_t count)
{
    eachPixel<4, 2>(src, dst, count, [](const uint8_t *s, uint8_t *d) { d[1] = uint8_t(argbLuminance(s)); });
}
