/*
 * Applies a one-byte coverage level to a colour, grey or mask pixel, and reduces document pixels
 * to such a level, one pixel per call. The operation is a template argument, so the branch is
 * chosen at compile time. Colour operations combine the mask level with the destination alpha, its
 * complement or the opacity into one weight, which a helper uses to repaint the colour bytes or to
 * blend the whole pixel. The explicit instantiations at the end provide the routines whose
 * addresses the header's table takes.
 */
#include "kernels/mask_kernels.h"

#include "kernels/color_models.h"
#include "kernels/kernel_arith.h"

using namespace kernel_arith;

void rgbOntoMaskReplace(const uint8_t *s, uint8_t *d, int32_t, const uint8_t *) { d[0] = uint8_t(argbLuminance(s)); }
void grayOntoMaskReplace(const uint8_t *s, uint8_t *d, int32_t, const uint8_t *) { d[0] = s[1]; }
void alphaOntoMask(const uint8_t *s, uint8_t *d, int32_t, const uint8_t *) { d[0] = s[0]; }

namespace {

// The coverage union of operations 14 and 20: d0 = T(keep * d0 / 255 + add).
inline uint8_t unionAlpha(uint32_t keep, uint32_t d0, double add) { return T(ratio1(keep * d0) + add); }

// Skips byte 0, so the destination alpha survives. With m = 128, f is about 0.502 and a colour
// byte of 200 is stored as T(100.39) = 100.
template <int N>
inline void paintColour(const uint8_t *c, uint8_t *d, double f)
{
    for (int i = 1; i < N; ++i) d[i] = T(f * c[i]);
}

// Starts at byte 0, so the alpha moves toward the colour's alpha too. Weight 0 leaves the pixel
// alone and weight 1 gives c; at m = 128, a byte of 100 blended toward 0 becomes T(100 - 50.2) =
// 49.
template <int N>
inline void blendAll(const uint8_t *c, uint8_t *d, double t)
{
    for (int i = 0; i < N; ++i) d[i] = T(t * (int32_t(c[i]) - int32_t(d[i])) + d[i]);
}

}  // namespace

template <int N, int OP>
void maskOntoColorPixel(const uint8_t *s, uint8_t *d, int32_t o, const uint8_t *c)
{
    // m and d0 are copied before any write, since a branch may overwrite d[0]. With an opacity of
    // at most 255, the largest product is 255 * 255 * 255 = 16581375 and fits 32 bits.
    const uint32_t m = s[0], d0 = d[0], ou = uint32_t(o), b = lowByte(o);
    if constexpr (OP == OP_REPLACE) {
        d[0] = uint8_t(m);
    } else if constexpr (OP == OP_REPLACE_WITH_COLOR) {
        paintColour<N>(c, d, ratio1(m));
    } else if constexpr (OP == OP_REPLACE_WITH_COLOR_INSIDE) {
        paintColour<N>(c, d, ratio2(m * d0));
    } else if constexpr (OP == OP_REPLACE_WITH_COLOR_OUTSIDE) {
        paintColour<N>(c, d, ratio2(m * (255 - d0)));
    } else if constexpr (OP == OP_REPLACE_WITH_OPACITY) {
        d[0] = T(ratio1(m * ou));
    } else if constexpr (OP == OP_REPLACE_WITH_COLOR_OPACITY) {
        paintColour<N>(c, d, ratio2(m * ou));
    } else if constexpr (OP == OP_REPLACE_WITH_COLOR_OPACITY_INSIDE) {
        paintColour<N>(c, d, ratio3(m * d0 * ou));
    } else if constexpr (OP == OP_REPLACE_WITH_COLOR_OPACITY_OUTSIDE) {
        paintColour<N>(c, d, ratio3(m * (255 - d0) * ou));
    } else if constexpr (OP == OP_COMPOSITE) {
        d[0] = unionAlpha(255 - m, d0, ratio1(m * 255));
    } else if constexpr (OP == OP_COMPOSITE_WITH_OPACITY) {
        const uint32_t k = m * ou / 255u;
        // Both terms are summed before the one truncation. With m = 128, opacity 128 and d0 = 100,
        // k is 64 and the sum is 191 * 100 / 255 + 64.25 = 139.15, stored as 139; truncating each
        // term would give 138.
        d[0] = unionAlpha(255 - (k & 0xFFu), d0, ratio1(b * m));
    } else if constexpr (OP == OP_COMPOSITE_COLOR) {
        blendAll<N>(c, d, ratio1(m));
    } else if constexpr (OP == OP_COMPOSITE_COLOR_INSIDE) {
        blendAll<N>(c, d, ratio2(m * d0));
    } else if constexpr (OP == OP_COMPOSITE_COLOR_OUTSIDE) {
        blendAll<N>(c, d, ratio2(m * (255 - d0)));
    } else if constexpr (OP == OP_COMPOSITE_COLOR_WITH_OPACITY) {
        blendAll<N>(c, d, ratio2(m * ou));
    } else if constexpr (OP == OP_COMPOSITE_COLOR_WITH_OPACITY_INSIDE) {
        blendAll<N>(c, d, ratio3(m * d0 * ou));
    } else if constexpr (OP == OP_COMPOSITE_COLOR_WITH_OPACITY_OUTSIDE) {
        blendAll<N>(c, d, ratio3(m * (255 - d0) * ou));
    } else if constexpr (OP == OP_MASK_IN) {
        // Every byte, so that the colour stays within the alpha it is
        // premultiplied by.
        for (int i = 0; i < N; ++i) d[i] = uint8_t(m * d[i] / 255u);
    }
}

template <int OP>
void maskOntoGrayPixel(const uint8_t *s, uint8_t *d, int32_t o, const uint8_t *c)
{
    const uint32_t m = s[0], d0 = d[0], b = lowByte(o);
    if constexpr (OP == OP_REPLACE) {
        d[1] = uint8_t(m);
    } else if constexpr (OP == OP_REPLACE_WITH_OPACITY) {
        d[0] = T(ratio1(m * b));
    } else {
        uint32_t k;
        if constexpr (OP == OP_REPLACE_WITH_COLOR_INSIDE)
            k = T(ratio1(m * d0));
        else if constexpr (OP == OP_REPLACE_WITH_COLOR_OUTSIDE)
            k = T(ratio1(m * (255 - d0)));
        else if constexpr (OP == OP_REPLACE_WITH_COLOR_OPACITY)
            k = T(ratio1(m * b));
        else if constexpr (OP == OP_REPLACE_WITH_COLOR_OPACITY_INSIDE)
            k = T(ratio2(b * m * d0));
        else
            k = T(ratio2(b * m * (255 - d0)));
        // k is already cut to a whole level, so this truncates a second time: m = 100, d0 = 254
        // and c[1] = 200 give k = 99 and then 77, where a single division would give 78.
        d[1] = T(ratio1(c[1] * k));
    }
}

template <int OP>
void maskOntoMaskPixel(const uint8_t *s, uint8_t *d, int32_t o, const uint8_t *)
{
    const uint32_t m = s[0], v = d[0], ou = uint32_t(o);
    if constexpr (OP == OP_REPLACE) {
        d[0] = uint8_t(m);
    } else if constexpr (OP == OP_MASK_IN) {
        d[0] = T(m * double(INV255) * v);
    } else if constexpr (OP == OP_MASK_OUT) {
        // At m = 255 the factor is slightly negative, and truncation toward zero still stores 0.
        d[0] = T((1.0 - m * double(INV255)) * v);
    } else if constexpr (OP == OP_LIGHTEN) {
        // Subtraction at an opacity, as the block routine computes it.
        const uint64_t am = uint64_t(m) * ou < D2 ? uint64_t(m) * ou : D2;
        // The cap on am keeps the unsigned difference from wrapping when the opacity exceeds 255.
        // With m = 128, opacity 255 and v = 200, am is 32640 and the result is 32385 * 200 / 65025
        // = 99.
        d[0] = uint8_t((D2 - am) * v / D2);
    } else if constexpr (OP == OP_BRIGHTEN) {
        d[0] = uint8_t(uint64_t(m) * v * ou / D2);
    }
}

#define INSTANTIATE_MASK_COLOR(OP)                                                                      \
    template void maskOntoColorPixel<4, OP>(const uint8_t *, uint8_t *, int32_t, const uint8_t *); \
    template void maskOntoColorPixel<5, OP>(const uint8_t *, uint8_t *, int32_t, const uint8_t *);
INSTANTIATE_MASK_COLOR(1) INSTANTIATE_MASK_COLOR(5) INSTANTIATE_MASK_COLOR(6) INSTANTIATE_MASK_COLOR(7)
INSTANTIATE_MASK_COLOR(8) INSTANTIATE_MASK_COLOR(11) INSTANTIATE_MASK_COLOR(12) INSTANTIATE_MASK_COLOR(13)
INSTANTIATE_MASK_COLOR(14) INSTANTIATE_MASK_COLOR(17) INSTANTIATE_MASK_COLOR(18) INSTANTIATE_MASK_COLOR(19)
INSTANTIATE_MASK_COLOR(20) INSTANTIATE_MASK_COLOR(23) INSTANTIATE_MASK_COLOR(24) INSTANTIATE_MASK_COLOR(25)
INSTANTIATE_MASK_COLOR(32)
template void maskOntoColorPixel<2, 14>(const uint8_t *, uint8_t *, int32_t, const uint8_t *);
// Grey cells can borrow the colour kernel for these two operations because their branches write
// byte 0 alone.
template void maskOntoColorPixel<2, 20>(const uint8_t *, uint8_t *, int32_t, const uint8_t *);
#define INSTANTIATE_MASK_GRAY(OP) template void maskOntoGrayPixel<OP>(const uint8_t *, uint8_t *, int32_t, const uint8_t *);
INSTANTIATE_MASK_GRAY(1) INSTANTIATE_MASK_GRAY(6) INSTANTIATE_MASK_GRAY(7) INSTANTIATE_MASK_GRAY(8)
INSTANTIATE_MASK_GRAY(11) INSTANTIATE_MASK_GRAY(12) INSTANTIATE_MASK_GRAY(13)
#define INSTANTIATE_MASK_MASK(OP) template void maskOntoMaskPixel<OP>(const uint8_t *, uint8_t *, int32_t, const uint8_t *);
INSTANTIATE_MASK_MASK(1) INSTANTIATE_MASK_MASK(32) INSTANTIATE_MASK_MASK(33) INSTANTIATE_MASK_MASK(36)
INSTANTIATE_MASK_MASK(37)
