// Per-pixel kernels of the one-byte mask type (OTYPE_MASK) with the
// document types: RGB, grey and CMYK onto the mask, the mask as a coverage
// onto RGB, CMYK and grey (its colour from the fourth argument, in the
// destination's type), and the mask onto the mask.
#pragma once

#include "kernels/routine_matrices.h"
#include "kernels/two_byte_kernels.h"

// Mask onto RGB (N = 4) or CMYK (N = 5).
template <int N, int OP>
void maskOntoColorPixel(const uint8_t *s, uint8_t *d, int32_t o, const uint8_t *c);
// Mask onto grey, where it differs from the grey routines.
template <int OP>
void maskOntoGrayPixel(const uint8_t *s, uint8_t *d, int32_t o, const uint8_t *c);
template <int OP>
void maskOntoMaskPixel(const uint8_t *s, uint8_t *d, int32_t o, const uint8_t *c);

void rgbOntoMaskReplace(const uint8_t *s, uint8_t *d, int32_t o, const uint8_t *c);
void grayOntoMaskReplace(const uint8_t *s, uint8_t *d, int32_t o, const uint8_t *c);
void alphaOntoMask(const uint8_t *s, uint8_t *d, int32_t o, const uint8_t *c);

namespace mask_kernels_detail {
template <int N, int... OPS>
constexpr void fillColor(PixelRoutine (&cell)[OPERATION_COUNT])
{
    ((cell[OPS] = maskOntoColorPixel<N, OPS>), ...);
}
}  // namespace mask_kernels_detail

constexpr void fillMaskCells(ROUTINE_MATRICES &m)
{
    using namespace mask_kernels_detail;
    // Onto the mask.
    m.pixel[OTYPE_RGBA][OTYPE_MASK][OP_REPLACE] = rgbOntoMaskReplace;
    m.pixel[OTYPE_RGBA][OTYPE_MASK][OP_XOR] = alphaOntoMask;
    fillStubs(m.pixel[OTYPE_RGBA][OTYPE_MASK]);
    m.pixel[OTYPE_GRAYA][OTYPE_MASK][OP_REPLACE] = grayOntoMaskReplace;
    m.pixel[OTYPE_GRAYA][OTYPE_MASK][OP_XOR] = alphaOntoMask;
    fillStubs(m.pixel[OTYPE_GRAYA][OTYPE_MASK]);
    m.pixel[OTYPE_CMYKA][OTYPE_MASK][OP_XOR] = alphaOntoMask;

    // The mask as a coverage.
    fillColor<4, 1, 5, 6, 7, 8, 11, 12, 13, 14, 17, 18, 19, 20, 23, 24, 25, 32>(m.pixel[OTYPE_MASK][OTYPE_RGBA]);
    fillColor<5, 1, 5, 6, 7, 8, 11, 12, 13, 14, 17, 18, 19, 20, 23, 24, 25>(m.pixel[OTYPE_MASK][OTYPE_CMYKA]);
    PixelRoutine(&gray)[OPERATION_COUNT] = m.pixel[OTYPE_MASK][OTYPE_GRAYA];
    gray[1] = maskOntoGrayPixel<1>;
    gray[6] = maskOntoGrayPixel<6>;
    gray[7] = maskOntoGrayPixel<7>;
    gray[8] = maskOntoGrayPixel<8>;
    gray[11] = maskOntoGrayPixel<11>;
    gray[12] = maskOntoGrayPixel<12>;
    gray[13] = maskOntoGrayPixel<13>;
    gray[14] = maskOntoColorPixel<2, 14>;
    gray[20] = maskOntoColorPixel<2, 20>;
    fillTwoByteOps(gray, 5, 5);
    fillTwoByteOps(gray, 17, 19);
    fillTwoByteOps(gray, 23, 25);
    PixelRoutine(&mask)[OPERATION_COUNT] = m.pixel[OTYPE_MASK][OTYPE_MASK];
    mask[1] = maskOntoMaskPixel<1>;
    mask[32] = maskOntoMaskPixel<32>;
    mask[33] = maskOntoMaskPixel<33>;
    mask[36] = maskOntoMaskPixel<36>;
    mask[37] = maskOntoMaskPixel<37>;
    for (Otype t : {OTYPE_RGBA, OTYPE_CMYKA, OTYPE_GRAYA, OTYPE_MASK}) fillStubs(m.pixel[OTYPE_MASK][t]);
}
