// Block forms of the pixel stores: routines of `blockRoutines` that move a
// rectangle of pixels between the colour (RGBA), mask, grey and CMYK types,
// with independent byte steps.  Every member walks rows x columns pixels
// with the common block signature of kernels/routine_matrices.h.
//
// Members that write an RGBA pixel write alpha, red, green, blue in that
// order.
#pragma once

#include "kernels/routine_matrices.h"

// The mask as a coverage onto RGB (N = 4) or CMYK (N = 5).
template <int N, int OP>
void maskOntoColorBlock(const uint8_t *s, uint8_t *d, int32_t o, const uint8_t *c, int32_t rows,
                        int32_t columns, int32_t dRowStep, int32_t dPixStep, int32_t sRowStep, int32_t sPixStep,
                        int32_t cPixStep, int32_t cRowStep);
// The mask onto the mask.
template <int OP>
void maskOntoMaskBlock(const uint8_t *s, uint8_t *d, int32_t o, const uint8_t *c, int32_t rows, int32_t columns,
                       int32_t dRowStep, int32_t dPixStep, int32_t sRowStep, int32_t sPixStep, int32_t cPixStep,
                       int32_t cRowStep);

#define STORE_BLOCK_DECLARE(name)                                                                               \
    void name(const uint8_t *s, uint8_t *d, int32_t o, const uint8_t *c, int32_t rows, int32_t columns,           \
              int32_t dRowStep, int32_t dPixStep, int32_t sRowStep, int32_t sPixStep, int32_t cPixStep,           \
              int32_t cRowStep);
// d[0] = m: the mask value into the first byte of any type.
STORE_BLOCK_DECLARE(maskIntoFirstByteBlock)
// d[0] = opacity x m / 255.
STORE_BLOCK_DECLARE(maskWithOpacityIntoFirstByteBlock)
STORE_BLOCK_DECLARE(rgbOntoCmykReplaceColorBlock)
STORE_BLOCK_DECLARE(rgbOntoCmykReplaceBlock)
STORE_BLOCK_DECLARE(rgbOntoCmykReplaceInsideBlock)
STORE_BLOCK_DECLARE(rgbOntoMaskBrightnessBlock)
STORE_BLOCK_DECLARE(rgbOntoGrayReplaceBlock)
STORE_BLOCK_DECLARE(cmykOntoRgbReplaceBlock)
STORE_BLOCK_DECLARE(cmykOntoMaskReplaceBlock)
STORE_BLOCK_DECLARE(cmykOntoGrayReplaceBlock)
STORE_BLOCK_DECLARE(grayOntoRgbReplaceFadedBlock)
// d[0] = s[0]: the alpha of RGB or CMYK becomes the mask.
STORE_BLOCK_DECLARE(alphaOntoMaskBlock)
#undef STORE_BLOCK_DECLARE

namespace block_operations_detail {
template <int N, int... OPS>
constexpr void fillMaskOntoColor(BlockRoutine (&cell)[OPERATION_COUNT])
{
    ((cell[OPS] = maskOntoColorBlock<N, OPS>), ...);
}
}  // namespace block_operations_detail

// The cells of `blockRoutines` served by the pixel stores' block forms.
constexpr void fillStoreBlockCells(ROUTINE_MATRICES &m)
{
    using namespace block_operations_detail;
    auto &rgbCmyk = m.block[OTYPE_RGBA][OTYPE_CMYKA];
    rgbCmyk[OP_REPLACE_COLOR] = rgbOntoCmykReplaceColorBlock;
    rgbCmyk[OP_REPLACE] = rgbOntoCmykReplaceBlock;
    rgbCmyk[OP_REPLACE_INSIDE] = rgbOntoCmykReplaceInsideBlock;
    m.block[OTYPE_RGBA][OTYPE_GRAYA][OP_REPLACE] = rgbOntoGrayReplaceBlock;
    m.block[OTYPE_CMYKA][OTYPE_GRAYA][OP_REPLACE] = cmykOntoGrayReplaceBlock;
    auto &cmykRgb = m.block[OTYPE_CMYKA][OTYPE_RGBA];
    cmykRgb[OP_REPLACE] = cmykOntoRgbReplaceBlock;
    cmykRgb[OP_REPLACE_COLOR] = emptyBlock;
    cmykRgb[OP_REPLACE_FADED] = emptyBlock;
    cmykRgb[OP_REPLACE_INSIDE] = emptyBlock;
    m.block[OTYPE_GRAYA][OTYPE_RGBA][OP_REPLACE_FADED] = grayOntoRgbReplaceFadedBlock;

    auto &rgbMask = m.block[OTYPE_RGBA][OTYPE_MASK];
    rgbMask[OP_REPLACE] = rgbOntoMaskBrightnessBlock;
    rgbMask[OP_XOR] = alphaOntoMaskBlock;
    fillStubs(rgbMask);
    m.block[OTYPE_CMYKA][OTYPE_MASK][OP_REPLACE] = cmykOntoMaskReplaceBlock;
    m.block[OTYPE_CMYKA][OTYPE_MASK][OP_XOR] = alphaOntoMaskBlock;

    fillMaskOntoColor<4, 1, 5, 6, 7, 8, 11, 12, 13, 14, 17, 18, 19, 20, 23, 24, 25, 32>(m.block[OTYPE_MASK][OTYPE_RGBA]);
    fillStubs(m.block[OTYPE_MASK][OTYPE_RGBA]);
    fillMaskOntoColor<5, 1, 5, 6, 7, 8, 11, 12, 13, 14, 17, 18, 19, 20, 23, 24, 25>(m.block[OTYPE_MASK][OTYPE_CMYKA]);
    fillStubs(m.block[OTYPE_MASK][OTYPE_CMYKA]);

    // Mask onto grey: only the replace is a block form; the coverage
    // operations stay null so that their per-pixel routines run.
    auto &maskGray = m.block[OTYPE_MASK][OTYPE_GRAYA];
    maskGray[OP_REPLACE] = maskIntoFirstByteBlock;
    for (int op = 0; op < OPERATION_COUNT; ++op) {
        const bool perPixel = (op >= 5 && op <= 8) || (op >= 11 && op <= 14) || (op >= 17 && op <= 20) ||
                              (op >= 23 && op <= 25);
        if (!maskGray[op] && !perPixel) maskGray[op] = notImplementedBlock;
    }

    auto &maskMask = m.block[OTYPE_MASK][OTYPE_MASK];
    maskMask[OP_REPLACE] = maskIntoFirstByteBlock;
    maskMask[OP_REPLACE_WITH_OPACITY] = maskWithOpacityIntoFirstByteBlock;
    maskMask[OP_COMPOSITE] = maskOntoMaskBlock<OP_COMPOSITE>;
    maskMask[OP_CONVERT] = maskOntoMaskBlock<OP_CONVERT>;
    maskMask[OP_MASK_IN] = maskOntoMaskBlock<OP_MASK_IN>;
    maskMask[OP_MASK_OUT] = maskOntoMaskBlock<OP_MASK_OUT>;
    maskMask[OP_LIGHTEN] = maskOntoMaskBlock<OP_LIGHTEN>;
    maskMask[OP_BRIGHTEN] = maskOntoMaskBlock<OP_BRIGHTEN>;
    fillStubs(maskMask);

    for (Otype t = OTYPE_RED; t <= OTYPE_BRIGHTNESS; ++t) {
        m.block[OTYPE_MASK][t][OP_REPLACE] = maskIntoFirstByteBlock;
        m.block[OTYPE_MASK][t][OP_REPLACE_WITH_OPACITY] = maskWithOpacityIntoFirstByteBlock;
    }
}
