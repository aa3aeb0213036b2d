/*
 * Computes one two-byte pixel, alpha first and value second, for an operation fixed at compile
 * time. The branch chosen by OP either stores scaled bytes directly, or works out a weight from
 * coverage, opacity and the destination's alpha and hands it on: to blendTowards for a constant
 * colour, to over for a source pixel. The destination is read and rewritten in place and nothing
 * is kept between calls.
 */
#include "kernels/two_byte_kernels.h"

#include "kernels/kernel_arith.h"

using namespace kernel_arith;

namespace {

// Both bytes moved towards the colour by t, value first.
inline void blendTowards(const uint8_t *c, uint8_t *d, double t)
{
    d[1] = T(t * (int32_t(c[1]) - int32_t(d[1])) + d[1]);
    d[0] = T(t * (int32_t(c[0]) - int32_t(d[0])) + d[0]);
}

// The over operator with the source scaled by t.
inline void over(const uint8_t *s, uint8_t *d, double t, double f)
{
    // Both source bytes are read before the first write, so the result holds even when s and d are
    // the same pixel.
    const uint8_t s0 = s[0], s1 = s[1];
    d[1] = T(d[1] * f + t * s1);
    d[0] = T(d[0] * f + t * s0);
}

}  // namespace

// An operation without a branch here leaves the pixel as it was. Several branches write d[1]
// alone, which keeps the destination's alpha.
template <int OP>
void twoBytePixel(const uint8_t *s, uint8_t *d, int32_t o, const uint8_t *c)
{
    // d0 keeps the alpha from before any write. The replace and convert branches scale by b, the
    // composite ones by the unreduced opacity ou.
    const uint32_t d0 = d[0], b = lowByte(o), ou = uint32_t(o);
    if constexpr (OP == OP_REPLACE_COLOR) {
        d[1] = s[1];
    } else if constexpr (OP == OP_REPLACE) {
        // Copied first, because with a source one byte behind the destination the write to d[0]
        // would overwrite s[1].
        const uint8_t s0 = s[0], s1 = s[1];
        d[0] = s0;
        d[1] = s1;
    } else if constexpr (OP == OP_REPLACE_FADED) {
        const uint8_t s1 = s[1];
        d[0] = 255;
        d[1] = T(ratio1(s1 * b));
    } else if constexpr (OP == OP_REPLACE_INSIDE || OP == OP_CONVERT_INSIDE) {
        d[1] = T(ratio1(s[1] * d0));
    } else if constexpr (OP == OP_REPLACE_OUTSIDE || OP == OP_CONVERT_OUTSIDE) {
        // The outside forms weigh by what the destination's alpha leaves free: alpha 64 gives a
        // factor of 191, alpha 255 gives 0.
        d[1] = T(ratio1(s[1] * (255 - d0)));
    } else if constexpr (OP == OP_REPLACE_WITH_COLOR) {
        d[1] = T(ratio1(c[1] * uint32_t(s[0])));
    } else if constexpr (OP == OP_REPLACE_WITH_COLOR_INSIDE) {
        // Three byte factors reach at most 255 * 255 * 255 = 16581375, well inside 32 bits.
        d[1] = T(ratio2(c[1] * uint32_t(s[0]) * d0));
    } else if constexpr (OP == OP_REPLACE_WITH_COLOR_OUTSIDE) {
        d[1] = T(ratio2(c[1] * (255 - d0) * s[0]));
    } else if constexpr (OP == OP_REPLACE_WITH_OPACITY) {
        const uint8_t s0 = s[0], s1 = s[1];
        // The product of two bytes is at most 65025, so the cast to 16 bits loses nothing.
        d[0] = T(ratio1(uint16_t(b * s0)));
        d[1] = T(ratio1(uint16_t(b * s1)));
    } else if constexpr (OP == OP_REPLACE_WITH_OPACITY_INSIDE || OP == OP_CONVERT_WITH_OPACITY_INSIDE) {
        d[1] = T(ratio2(b * s[1] * d0));
    } else if constexpr (OP == OP_REPLACE_WITH_OPACITY_OUTSIDE || OP == OP_CONVERT_WITH_OPACITY_OUTSIDE) {
        d[1] = T(ratio2(b * s[1] * (255 - d0)));
    } else if constexpr (OP == OP_REPLACE_WITH_COLOR_OPACITY) {
        d[1] = T(ratio1(c[1] * b));
    } else if constexpr (OP == OP_REPLACE_WITH_COLOR_OPACITY_INSIDE) {
        d[1] = T(ratio2(b * c[1] * d0));
    } else if constexpr (OP == OP_REPLACE_WITH_COLOR_OPACITY_OUTSIDE) {
        d[1] = T(ratio2(b * c[1] * (255 - d0)));
    } else if constexpr (OP == OP_COMPOSITE) {
        over(s, d, 1.0, remaining(s[0] * double(INV255)));
    } else if constexpr (OP == OP_COMPOSITE_INSIDE || OP == OP_COMPOSITE_OUTSIDE) {
        const double t = ratio1(OP == OP_COMPOSITE_INSIDE ? d0 : 255 - d0);
        // The destination is held back by the source's alpha after scaling by t, not by its full
        // alpha; at t = 0 the source adds nothing.
        over(s, d, t, remaining(t * s[0] * double(INV255)));
    } else if constexpr (OP == OP_COMPOSITE_COLOR) {
        // The colour branches read s[0] as coverage and never touch s[1], so a one-byte mask can
        // be the source.
        blendTowards(c, d, ratio1(s[0]));
    } else if constexpr (OP == OP_COMPOSITE_COLOR_INSIDE) {
        blendTowards(c, d, ratio2(s[0] * d0));
    } else if constexpr (OP == OP_COMPOSITE_COLOR_OUTSIDE) {
        blendTowards(c, d, ratio2(s[0] * (255 - d0)));
    } else if constexpr (OP == OP_COMPOSITE_WITH_OPACITY || OP == OP_COMPOSITE_WITH_OPACITY_INSIDE ||
                         OP == OP_COMPOSITE_WITH_OPACITY_OUTSIDE) {
        double t;
        if constexpr (OP == OP_COMPOSITE_WITH_OPACITY)
            t = ratio1(ou);
        else if constexpr (OP == OP_COMPOSITE_WITH_OPACITY_INSIDE)
            t = ratio2(ou * d0);
        else
            t = ratio2((255 - d0) * ou);
        over(s, d, t, remaining(t * s[0] * double(INV255)));
    } else if constexpr (OP == OP_COMPOSITE_COLOR_WITH_OPACITY) {
        blendTowards(c, d, ratio2(ou * s[0]));
    } else if constexpr (OP == OP_COMPOSITE_COLOR_WITH_OPACITY_INSIDE) {
        // The result is a weight, not a byte, so three byte factors take ratio3 here, where the
        // replace branches pass three to ratio2.
        blendTowards(c, d, ratio3(ou * s[0] * d0));
    } else if constexpr (OP == OP_COMPOSITE_COLOR_WITH_OPACITY_OUTSIDE) {
        blendTowards(c, d, ratio3(ou * (255 - d0) * s[0]));
    } else if constexpr (OP == OP_CONVERT) {
        const uint8_t s0 = s[0];
        // The destination's old value is dropped; its alpha scales both source bytes.
        d[1] = T(ratio1(s[1] * d0));
        d[0] = T(ratio1(d0 * s0));
    } else if constexpr (OP == OP_CONVERT_WITH_OPACITY) {
        const uint8_t s0 = s[0];
        d[1] = T(ratio2(s[1] * b * d0));
        d[0] = T(ratio2(d0 * s0 * b));
    } else if constexpr (OP == OP_MASK_IN) {
        const uint32_t s0 = s[0];
        d[0] = T(ratio1(s0 * d0));
        d[1] = T(ratio1(d[1] * s0));
    } else if constexpr (OP == OP_MASK_OUT) {
        // A source alpha of 55 gives k = 200; an opaque source gives 0 and so clears both bytes.
        const uint32_t k = 255u - s[0];
        d[0] = T(ratio1(k * d0));
        d[1] = T(ratio1(k * d[1]));
    } else if constexpr (OP == OP_MASK_BY_LUMINANCE) {
        const uint32_t g = s[1];
        d[0] = T(ratio1(d0 * g));
        d[1] = T(ratio1(d[1] * g));
    } else if constexpr (OP == OP_XOR) {
        // Applying the same source twice brings the destination back.
        d[0] ^= s[0];
        d[1] ^= s[1];
    }
}

// The header only declares the template, so the 36 addresses fillCell takes are resolved by these
// instantiations. Raising its bound needs a matching line here.
#define INSTANTIATE_TWO_BYTE(OP) template void twoBytePixel<OP>(const uint8_t *, uint8_t *, int32_t, const uint8_t *);
INSTANTIATE_TWO_BYTE(0) INSTANTIATE_TWO_BYTE(1) INSTANTIATE_TWO_BYTE(2) INSTANTIATE_TWO_BYTE(3)
INSTANTIATE_TWO_BYTE(4) INSTANTIATE_TWO_BYTE(5) INSTANTIATE_TWO_BYTE(6) INSTANTIATE_TWO_BYTE(7)
INSTANTIATE_TWO_BYTE(8) INSTANTIATE_TWO_BYTE(9) INSTANTIATE_TWO_BYTE(10) INSTANTIATE_TWO_BYTE(11)
INSTANTIATE_TWO_BYTE(12) INSTANTIATE_TWO_BYTE(13) INSTANTIATE_TWO_BYTE(14) INSTANTIATE_TWO_BYTE(15)
INSTANTIATE_TWO_BYTE(16) INSTANTIATE_TWO_BYTE(17) INSTANTIATE_TWO_BYTE(18) INSTANTIATE_TWO_BYTE(19)
INSTANTIATE_TWO_BYTE(20) INSTANTIATE_TWO_BYTE(21) INSTANTIATE_TWO_BYTE(22) INSTANTIATE_TWO_BYTE(23)
INSTANTIATE_TWO_BYTE(24) INSTANTIATE_TWO_BYTE(25) INSTANTIATE_TWO_BYTE(26) INSTANTIATE_TWO_BYTE(27)
INSTANTIATE_TWO_BYTE(28) INSTANTIATE_TWO_BYTE(29) INSTANTIATE_TWO_BYTE(30) INSTANTIATE_TWO_BYTE(31)
INSTANTIATE_TWO_BYTE(32) INSTANTIATE_TWO_BYTE(33) INSTANTIATE_TWO_BYTE(34) INSTANTIATE_TWO_BYTE(35)
