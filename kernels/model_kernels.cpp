/*
 * Bridges pixels of different colour models by rewriting the source, or the colour argument, in
 * the destination's layout and passing it to the same-model routine for that operation. The
 * scratch pixel is local to each call, so calls share nothing. Plain replacements and some
 * weighted ones write the destination directly instead. Where a branch passes the scratch as the
 * fourth argument too, the caller's colour is ignored. The instantiation lists at the end have to
 * cover the operations that the header's fillModelCells names, or the program does not link.
 */
#include "kernels/model_kernels.h"

#include "kernels/color_models.h"
#include "kernels/document_kernels.h"
#include "kernels/kernel_arith.h"
#include "kernels/two_byte_kernels.h"

using namespace kernel_arith;

namespace {

// The grey pixel (a, g) read as the RGB pixel (a, g, g, g).
inline void grayAsRgb(const uint8_t *g, uint8_t *x)
{
    x[0] = g[0];
    // The grey is already premultiplied by the same alpha, so it is copied without rescaling.
    x[1] = x[2] = x[3] = g[1];
}

// The grey pixel (a, g) as CMYK for compositing: (a, 255 - g x 3, 0).
inline void grayAsComplementCmyk(const uint8_t *g, uint8_t *x)
{
    grayToComplement(g, x);
    x[4] = 0;
}

}  // namespace

template <int OP>
void grayOntoRgbPixel(const uint8_t *s, uint8_t *d, int32_t o, const uint8_t *c)
{
    // d0 is saved because the loops below start at byte 0 and overwrite the alpha first. The
    // opacity enters as its low byte, so a product of four bytes is at most 4228250625 and still
    // fits 32 bits.
    const uint32_t g = s[1], d0 = d[0], b = lowByte(o);
    uint8_t x[4];
    if constexpr (OP == OP_REPLACE_COLOR) {
        d[1] = d[2] = d[3] = uint8_t(g);
    } else if constexpr (OP == OP_REPLACE) {
        grayAsRgb(s, d);
    } else if constexpr (OP == OP_REPLACE_FADED || OP == OP_REPLACE_INSIDE || OP == OP_REPLACE_OUTSIDE ||
                         OP == OP_REPLACE_WITH_OPACITY || OP == OP_REPLACE_WITH_OPACITY_INSIDE ||
                         OP == OP_REPLACE_WITH_OPACITY_OUTSIDE) {
        // These operations take no colour: the caller's fourth argument is
        // the two-byte source itself, so the source is expanded and goes
        // through the RGB routine.
        grayAsRgb(s, x);
        documentPixel<4, OP>(x, d, o, x);
    } else if constexpr (OP == OP_REPLACE_WITH_COLOR) {
        // The grey byte acts as coverage for a four-byte colour, alpha included: c[i] = 200 and g
        // = 128 give 25600 / 255 = 100.39, stored as 100.
        for (int i = 0; i < 4; ++i) d[i] = T(ratio1(c[i] * g));
    } else if constexpr (OP == OP_REPLACE_WITH_COLOR_INSIDE) {
        for (int i = 0; i < 4; ++i) d[i] = T(ratio2(c[i] * d0 * g));
    } else if constexpr (OP == OP_REPLACE_WITH_COLOR_OUTSIDE) {
        for (int i = 0; i < 4; ++i) d[i] = T(ratio2(g * c[i] * (255 - d0)));
    } else if constexpr (OP == OP_REPLACE_WITH_COLOR_OPACITY) {
        for (int i = 0; i < 4; ++i) d[i] = T(ratio2(b * c[i] * g));
    } else if constexpr (OP == OP_REPLACE_WITH_COLOR_OPACITY_INSIDE) {
        for (int i = 0; i < 4; ++i) d[i] = T(ratio3(c[i] * d0 * g * b));
    } else if constexpr (OP == OP_REPLACE_WITH_COLOR_OPACITY_OUTSIDE) {
        for (int i = 0; i < 4; ++i) d[i] = T(ratio3(c[i] * (255 - d0) * g * b));
    } else if constexpr ((OP >= OP_COMPOSITE_COLOR && OP <= OP_COMPOSITE_COLOR_OUTSIDE) ||
                         (OP >= OP_COMPOSITE_COLOR_WITH_OPACITY && OP <= OP_COMPOSITE_COLOR_WITH_OPACITY_OUTSIDE)) {
        // The colour is a grey pixel.
        grayAsRgb(c, x);
        // The two-byte source goes in unexpanded, so for these operations the RGB routine must not
        // read past its second byte.
        documentPixel<4, OP>(s, d, o, x);
    } else {
        grayAsRgb(s, x);
        documentPixel<4, OP>(x, d, o, c);
    }
}

template <int OP>
void grayOntoCmykPixel(const uint8_t *s, uint8_t *d, int32_t o, const uint8_t *c)
{
    uint8_t x[5];
    if constexpr (OP == OP_REPLACE_COLOR || OP == OP_REPLACE) {
        // The alpha is picked before the conversion, which writes into d itself, and put back
        // afterwards, so byte 0 is right whatever grayToCmyk leaves there.
        const uint8_t alpha = OP == OP_REPLACE ? s[0] : d[0];
        grayToCmyk(s, d);
        d[0] = alpha;
    } else if constexpr ((OP >= OP_COMPOSITE_COLOR && OP <= OP_COMPOSITE_COLOR_OUTSIDE) ||
                         (OP >= OP_COMPOSITE_COLOR_WITH_OPACITY && OP <= OP_COMPOSITE_COLOR_WITH_OPACITY_OUTSIDE)) {
        grayAsComplementCmyk(c, x);
        documentPixel<5, OP>(s, d, o, x);
    } else if constexpr (OP >= OP_CONVERT) {
        // From OP_CONVERT up the grey goes through grayToCmyk, while the compositing operations
        // use the complement with no black. Moving an operation between these branches can
        // therefore change the inks it produces.
        grayToCmyk(s, x);
        documentPixel<5, OP>(x, d, o, x);
    } else {
        grayAsComplementCmyk(s, x);
        documentPixel<5, OP>(x, d, o, c);
    }
}

template <int OP>
void cmykOntoRgbPixel(const uint8_t *s, uint8_t *d, int32_t o, const uint8_t *c)
{
    uint8_t x[4] = {s[0], 0, 0, 0};
    cmykToArgb(s, x);
    if constexpr (OP == OP_REPLACE_COLOR) {
        d[1] = x[1];
        d[2] = x[2];
        d[3] = x[3];
    } else if constexpr (OP == OP_COMPOSITE) {
        const uint32_t s0 = s[0], d0 = d[0];
        // An opaque source makes this factor exactly 0, so nothing of the destination colour
        // remains. With alpha 128, d[i] = 200 and x[i] = 64, the sum is 99.6 + 64, stored as 163.
        const double f = remaining(x[0] * double(INV255));
        for (int i = 1; i < 4; ++i) d[i] = T(d[i] * f + x[i]);
        // The alpha uses integer division instead: s0 = 128 and d0 = 200 give 128 + 25400 / 255 =
        // 128 + 99 = 227.
        d[0] = uint8_t(s0 + d0 * (255u - s0) / 255u);
    } else if constexpr (OP == OP_MASK_IN || OP == OP_MASK_OUT) {
        // The CMYK source goes in unconverted. Byte 0 is the alpha in both layouts, and it is the
        // one byte of s that the RGB routine can rely on here.
        documentPixel<4, OP>(s, d, o, c);
    } else {
        documentPixel<4, OP>(x, d, o, x);
    }
}

template <int OP>
void rgbOntoCmykPixel(const uint8_t *s, uint8_t *d, int32_t o, const uint8_t *)
{
    uint8_t x[5];
    rgbToCmyk(s, x);
    if constexpr (OP == OP_REPLACE_COLOR) {
        // Starts at 1 to keep the destination alpha.
        for (int i = 1; i < 5; ++i) d[i] = x[i];
    } else {
        documentPixel<5, OP>(x, d, o, x);
    }
}

template <int OP>
void rgbOntoGrayPixel(const uint8_t *s, uint8_t *d, int32_t o, const uint8_t *)
{
    const uint8_t x[2] = {s[0], uint8_t(argbLuminance(s))};
    if constexpr (OP == OP_REPLACE_COLOR) {
        d[1] = x[1];
    } else if constexpr (OP == OP_REPLACE) {
        d[0] = x[0];
        d[1] = x[1];
    } else {
        twoBytePixel<OP>(x, d, o, x);
    }
}

template <int OP>
void cmykOntoGrayPixel(const uint8_t *s, uint8_t *d, int32_t o, const uint8_t *)
{
    if constexpr (OP == OP_REPLACE_COLOR || OP == OP_BRIGHTEN) {
        uint8_t g;
        cmykToGray(s, &g);
        // OP_BRIGHTEN in this cell replaces the whole pixel without reading the destination;
        // OP_REPLACE_COLOR differs only in keeping the alpha.
        if (OP == OP_BRIGHTEN) d[0] = s[0];
        d[1] = g;
    } else {
        const uint8_t x[2] = {s[0], cmykToLuminance(s)};
        twoBytePixel<OP>(x, d, o, x);
    }
}

#define INSTANTIATE_MODEL(NAME, OP) template void NAME<OP>(const uint8_t *, uint8_t *, int32_t, const uint8_t *);
#define INSTANTIATE_CONVERT(NAME)                                                                       \
    INSTANTIATE_MODEL(NAME, 0) INSTANTIATE_MODEL(NAME, 26) INSTANTIATE_MODEL(NAME, 27)               \
    INSTANTIATE_MODEL(NAME, 28) INSTANTIATE_MODEL(NAME, 29) INSTANTIATE_MODEL(NAME, 30)              \
    INSTANTIATE_MODEL(NAME, 31)
#define INSTANTIATE_COMPOSITE(NAME)                                                                     \
    INSTANTIATE_MODEL(NAME, 1) INSTANTIATE_MODEL(NAME, 14) INSTANTIATE_MODEL(NAME, 15)               \
    INSTANTIATE_MODEL(NAME, 16) INSTANTIATE_MODEL(NAME, 17) INSTANTIATE_MODEL(NAME, 18)              \
    INSTANTIATE_MODEL(NAME, 19) INSTANTIATE_MODEL(NAME, 20) INSTANTIATE_MODEL(NAME, 21)              \
    INSTANTIATE_MODEL(NAME, 22) INSTANTIATE_MODEL(NAME, 23) INSTANTIATE_MODEL(NAME, 24)              \
    INSTANTIATE_MODEL(NAME, 25)
// For grey onto RGB, the two groups and the single entries together cover operations 0 to 31.
INSTANTIATE_CONVERT(grayOntoRgbPixel)
INSTANTIATE_COMPOSITE(grayOntoRgbPixel)
INSTANTIATE_MODEL(grayOntoRgbPixel, 2) INSTANTIATE_MODEL(grayOntoRgbPixel, 3) INSTANTIATE_MODEL(grayOntoRgbPixel, 4)
INSTANTIATE_MODEL(grayOntoRgbPixel, 5) INSTANTIATE_MODEL(grayOntoRgbPixel, 6) INSTANTIATE_MODEL(grayOntoRgbPixel, 7)
INSTANTIATE_MODEL(grayOntoRgbPixel, 8) INSTANTIATE_MODEL(grayOntoRgbPixel, 9) INSTANTIATE_MODEL(grayOntoRgbPixel, 10)
INSTANTIATE_MODEL(grayOntoRgbPixel, 11) INSTANTIATE_MODEL(grayOntoRgbPixel, 12)
INSTANTIATE_MODEL(grayOntoRgbPixel, 13)
INSTANTIATE_CONVERT(grayOntoCmykPixel)
INSTANTIATE_COMPOSITE(grayOntoCmykPixel)
INSTANTIATE_CONVERT(cmykOntoRgbPixel)
INSTANTIATE_MODEL(cmykOntoRgbPixel, 1) INSTANTIATE_MODEL(cmykOntoRgbPixel, 8) INSTANTIATE_MODEL(cmykOntoRgbPixel, 14)
INSTANTIATE_MODEL(cmykOntoRgbPixel, 20) INSTANTIATE_MODEL(cmykOntoRgbPixel, 32) INSTANTIATE_MODEL(cmykOntoRgbPixel, 33)
INSTANTIATE_CONVERT(rgbOntoCmykPixel)
INSTANTIATE_CONVERT(rgbOntoGrayPixel)
INSTANTIATE_MODEL(rgbOntoGrayPixel, 1)
INSTANTIATE_CONVERT(cmykOntoGrayPixel)
INSTANTIATE_MODEL(cmykOntoGrayPixel, 37)
