#include "kernels/block_operations.h"

#include "kernels/cmyk_to_rgb.h"
#include "kernels/color_models.h"
#include "kernels/kernel_arith.h"

using namespace kernel_arith;

namespace {

inline uint8_t rounded255(uint32_t x) { return uint8_t((x + 127u) / 255u); }
inline uint8_t rounded65025(uint64_t x) { return uint8_t((x + 32512u) / D2); }
inline uint8_t rounded16581375(uint64_t x) { return uint8_t((x + 8290687u) / D3); }

}  // namespace

template <int N, int OP>
void maskOntoColorBlock(BLOCK_PARAMS)
{
    [[maybe_unused]] const uint32_t a = uint32_t(o);
    BLOCK_WALK([=](const uint8_t *sp, uint8_t *dp, const uint8_t *cp) {
        const uint32_t m = sp[0], alpha = dp[0];
        if constexpr (OP == OP_REPLACE) {
            dp[0] = uint8_t(m);
        } else if constexpr (OP == OP_REPLACE_WITH_COLOR) {
            for (int i = 1; i < N; ++i) dp[i] = rounded255(cp[i] * m);
        } else if constexpr (OP == OP_REPLACE_WITH_COLOR_INSIDE) {
            for (int i = 1; i < N; ++i) dp[i] = rounded65025(cp[i] * m * alpha);
        } else if constexpr (OP == OP_REPLACE_WITH_COLOR_OUTSIDE) {
            // Outside the destination's coverage, as the per-pixel routine.
            for (int i = 1; i < N; ++i) dp[i] = rounded65025(cp[i] * m * (255u - alpha));
        } else if constexpr (OP == OP_REPLACE_WITH_OPACITY) {
            dp[0] = uint8_t(a * m / 255u);
        } else if constexpr (OP == OP_REPLACE_WITH_COLOR_OPACITY) {
            for (int i = 1; i < N; ++i) dp[i] = rounded65025(uint64_t(a) * cp[i] * m);
        } else if constexpr (OP == OP_REPLACE_WITH_COLOR_OPACITY_INSIDE) {
            for (int i = 1; i < N; ++i) dp[i] = rounded16581375(uint64_t(cp[i]) * m * alpha * a);
        } else if constexpr (OP == OP_REPLACE_WITH_COLOR_OPACITY_OUTSIDE) {
            for (int i = 1; i < N; ++i) dp[i] = rounded16581375(uint64_t(cp[i]) * (255u - alpha) * m * a);
        } else if constexpr (OP == OP_COMPOSITE) {
            dp[0] = uint8_t(((255u - m) * alpha + 255u * m) / 255u);
        } else if constexpr (OP == OP_COMPOSITE_WITH_OPACITY) {
            // The coverage m x a added over the alpha; where m is 0 the
            // alpha stays.
            const uint64_t am = uint64_t(a) * m;
            dp[0] = uint8_t((alpha * (D2 - am) + 255u * am) / D2);
        } else if constexpr (OP == OP_COMPOSITE_COLOR) {
            for (int i = 0; i < N; ++i) dp[i] = uint8_t(dp[i] + (int32_t(cp[i]) - dp[i]) * int32_t(m) / 255);
        } else if constexpr (OP == OP_COMPOSITE_COLOR_INSIDE || OP == OP_COMPOSITE_COLOR_OUTSIDE) {
            const int32_t k = int32_t(m) * int32_t(OP == OP_COMPOSITE_COLOR_INSIDE ? alpha : 255u - alpha);
            for (int i = 0; i < N; ++i) dp[i] = uint8_t(dp[i] + (int32_t(cp[i]) - dp[i]) * k / 65025);
        } else if constexpr (OP == OP_COMPOSITE_COLOR_WITH_OPACITY) {
            const int64_t k = int64_t(m) * int32_t(a);
            for (int i = 0; i < N; ++i) dp[i] = uint8_t(dp[i] + (int64_t(cp[i]) - dp[i]) * k / 65025);
        } else if constexpr (OP == OP_COMPOSITE_COLOR_WITH_OPACITY_INSIDE ||
                             OP == OP_COMPOSITE_COLOR_WITH_OPACITY_OUTSIDE) {
            // The alpha is read once, before the pixel changes.
            const int64_t e = OP == OP_COMPOSITE_COLOR_WITH_OPACITY_INSIDE ? alpha : 255u - alpha;
            const int64_t k = int64_t(m) * e * int32_t(a);
            for (int i = 0; i < N; ++i) dp[i] = uint8_t(dp[i] + (int64_t(cp[i]) - dp[i]) * k / int64_t(D3));
        } else if constexpr (OP == OP_MASK_IN) {
            for (int i = 0; i < N; ++i) dp[i] = uint8_t(m * dp[i] / 255u);
        }
    });
}

template <int OP>
void maskOntoMaskBlock(BLOCK_PARAMS)
{
    [[maybe_unused]] const uint32_t a = uint32_t(o);
    BLOCK_WALK([=](const uint8_t *sp, uint8_t *dp, const uint8_t *) {
        const uint32_t m = sp[0], v = dp[0];
        if constexpr (OP == OP_COMPOSITE) {
            dp[0] = uint8_t(m + (255u - m) * v / 255u);
        } else if constexpr (OP == OP_CONVERT || OP == OP_MASK_IN) {
            dp[0] = uint8_t(m * v / 255u);
        } else if constexpr (OP == OP_MASK_OUT) {
            dp[0] = uint8_t((255u - m) * v / 255u);
        } else if constexpr (OP == OP_LIGHTEN) {
            const uint64_t am = uint64_t(a) * m < D2 ? uint64_t(a) * m : D2;
            dp[0] = uint8_t((D2 - am) * v / D2);
        } else if constexpr (OP == OP_BRIGHTEN) {
            dp[0] = uint8_t(uint64_t(a) * m * v / D2);
        }
    });
}

void maskIntoFirstByteBlock(BLOCK_PARAMS)
{
    BLOCK_WALK([](const uint8_t *sp, uint8_t *dp, const uint8_t *) { dp[0] = sp[0]; });
}

void maskWithOpacityIntoFirstByteBlock(BLOCK_PARAMS)
{
    [[maybe_unused]] const uint32_t a = uint32_t(o);
    BLOCK_WALK([=](const uint8_t *sp, uint8_t *dp, const uint8_t *) { dp[0] = uint8_t(a * sp[0] / 255u); });
}

void rgbOntoCmykReplaceColorBlock(BLOCK_PARAMS)
{
    // replaceColor keeps the destination's alpha.
    BLOCK_WALK([](const uint8_t *sp, uint8_t *dp, const uint8_t *) {
        const uint8_t alpha = dp[0];
        rgbToCmyk(sp, dp);
        dp[0] = alpha;
    });
}

void rgbOntoCmykReplaceBlock(BLOCK_PARAMS)
{
    BLOCK_WALK([](const uint8_t *sp, uint8_t *dp, const uint8_t *) { rgbToCmyk(sp, dp); });
}

void rgbOntoCmykReplaceInsideBlock(BLOCK_PARAMS)
{
    // Every byte scaled by the destination's alpha as it was.
    BLOCK_WALK([](const uint8_t *sp, uint8_t *dp, const uint8_t *) {
        uint8_t k[5];
        rgbToCmyk(sp, k);
        const uint32_t alpha = dp[0];
        for (int i = 0; i < 5; ++i) dp[i] = uint8_t(k[i] * alpha / 255u);
    });
}

void rgbOntoMaskBrightnessBlock(BLOCK_PARAMS)
{
    BLOCK_WALK([](const uint8_t *sp, uint8_t *dp, const uint8_t *) {
        uint8_t mx = sp[2] > sp[3] ? sp[2] : sp[3];
        if (sp[1] > mx) mx = sp[1];
        dp[0] = mx;
    });
}

void rgbOntoGrayReplaceBlock(BLOCK_PARAMS)
{
    BLOCK_WALK([](const uint8_t *sp, uint8_t *dp, const uint8_t *) {
        dp[0] = sp[0];
        dp[1] = uint8_t((30u * sp[1] + 59u * sp[2] + 11u * sp[3]) / 100u);
    });
}

void cmykOntoRgbReplaceBlock(BLOCK_PARAMS)
{
    BLOCK_WALK([](const uint8_t *sp, uint8_t *dp, const uint8_t *) { cmykPixelToArgb(sp, dp); });
}

void cmykOntoMaskReplaceBlock(BLOCK_PARAMS)
{
    BLOCK_WALK([](const uint8_t *sp, uint8_t *dp, const uint8_t *) { dp[0] = cmykInkGray(sp); });
}

void cmykOntoGrayReplaceBlock(BLOCK_PARAMS)
{
    BLOCK_WALK([](const uint8_t *sp, uint8_t *dp, const uint8_t *) {
        dp[0] = sp[0];
        dp[1] = cmykInkGray(sp);
    });
}

void grayOntoRgbReplaceFadedBlock(BLOCK_PARAMS)
{
    [[maybe_unused]] const uint32_t a = uint32_t(o);
    BLOCK_WALK([=](const uint8_t *sp, uint8_t *dp, const uint8_t *) {
        const uint8_t v = uint8_t(a * sp[1] / 255u);
        dp[0] = uint8_t(a);
        dp[1] = dp[2] = dp[3] = v;
    });
}

void alphaOntoMaskBlock(BLOCK_PARAMS)
{
    BLOCK_WALK([](const uint8_t *sp, uint8_t *dp, const uint8_t *) { dp[0] = sp[0]; });
}

#define INSTANTIATE_MASK_COLOR_BLOCK(N, OP)                                                                     \
    template void maskOntoColorBlock<N, OP>(const uint8_t *, uint8_t *, int32_t, const uint8_t *, int32_t, int32_t, \
                                            int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
#define INSTANTIATE_BOTH(OP) INSTANTIATE_MASK_COLOR_BLOCK(4, OP) INSTANTIATE_MASK_COLOR_BLOCK(5, OP)
INSTANTIATE_BOTH(1) INSTANTIATE_BOTH(5) INSTANTIATE_BOTH(6) INSTANTIATE_BOTH(7) INSTANTIATE_BOTH(8)
INSTANTIATE_BOTH(11) INSTANTIATE_BOTH(12) INSTANTIATE_BOTH(13) INSTANTIATE_BOTH(14) INSTANTIATE_BOTH(17)
INSTANTIATE_BOTH(18) INSTANTIATE_BOTH(19) INSTANTIATE_BOTH(20) INSTANTIATE_BOTH(23) INSTANTIATE_BOTH(24)
INSTANTIATE_BOTH(25)
#undef INSTANTIATE_BOTH
INSTANTIATE_MASK_COLOR_BLOCK(4, 32)
#define INSTANTIATE_MASK_MASK_BLOCK(OP)                                                                      \
    template void maskOntoMaskBlock<OP>(const uint8_t *, uint8_t *, int32_t, const uint8_t *, int32_t, int32_t, \
                                        int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
INSTANTIATE_MASK_MASK_BLOCK(14) INSTANTIATE_MASK_MASK_BLOCK(26) INSTANTIATE_MASK_MASK_BLOCK(32)
INSTANTIATE_MASK_MASK_BLOCK(33) INSTANTIATE_MASK_MASK_BLOCK(36) INSTANTIATE_MASK_MASK_BLOCK(37)
