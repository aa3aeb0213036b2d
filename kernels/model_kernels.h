// Kernels between the colour models of the document types: grey onto RGB
// and CMYK, CMYK onto RGB, RGB onto CMYK, RGB onto grey and CMYK onto grey.
// Each converts the source (or the colour) into the destination's model in
// a scratch pixel of its own and applies the destination cell's routine of
// the same operation.
#pragma once

#include "kernels/routine_matrices.h"

template <int OP>
void grayOntoRgbPixel(const uint8_t *s, uint8_t *d, int32_t o, const uint8_t *c);
template <int OP>
void grayOntoCmykPixel(const uint8_t *s, uint8_t *d, int32_t o, const uint8_t *c);
template <int OP>
void cmykOntoRgbPixel(const uint8_t *s, uint8_t *d, int32_t o, const uint8_t *c);
template <int OP>
void rgbOntoCmykPixel(const uint8_t *s, uint8_t *d, int32_t o, const uint8_t *c);
template <int OP>
void rgbOntoGrayPixel(const uint8_t *s, uint8_t *d, int32_t o, const uint8_t *c);
template <int OP>
void cmykOntoGrayPixel(const uint8_t *s, uint8_t *d, int32_t o, const uint8_t *c);

namespace model_kernels_detail {
#define MODEL_FILL(NAME)                                                      \
    template <int... OPS>                                                     \
    constexpr void fill_##NAME(PixelRoutine (&cell)[OPERATION_COUNT])         \
    {                                                                         \
        ((cell[OPS] = NAME<OPS>), ...);                                       \
    }
MODEL_FILL(grayOntoRgbPixel)
MODEL_FILL(grayOntoCmykPixel)
MODEL_FILL(cmykOntoRgbPixel)
MODEL_FILL(rgbOntoCmykPixel)
MODEL_FILL(rgbOntoGrayPixel)
MODEL_FILL(cmykOntoGrayPixel)
#undef MODEL_FILL
}  // namespace model_kernels_detail

constexpr void fillModelCells(ROUTINE_MATRICES &m)
{
    using namespace model_kernels_detail;
    fill_grayOntoRgbPixel<0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24,
                          25, 26, 27, 28, 29, 30, 31>(m.pixel[OTYPE_GRAYA][OTYPE_RGBA]);
    fill_grayOntoCmykPixel<0, 1, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31>(
        m.pixel[OTYPE_GRAYA][OTYPE_CMYKA]);
    fill_cmykOntoRgbPixel<0, 1, 8, 14, 20, 26, 27, 28, 29, 30, 31, 32, 33>(m.pixel[OTYPE_CMYKA][OTYPE_RGBA]);
    fill_rgbOntoCmykPixel<0, 26, 27, 28, 29, 30, 31>(m.pixel[OTYPE_RGBA][OTYPE_CMYKA]);
    fill_rgbOntoGrayPixel<0, 1, 26, 27, 28, 29, 30, 31>(m.pixel[OTYPE_RGBA][OTYPE_GRAYA]);
    fill_cmykOntoGrayPixel<0, 26, 27, 28, 29, 30, 31, 37>(m.pixel[OTYPE_CMYKA][OTYPE_GRAYA]);
}
