// Kernels of RGB onto RGB (N = 4) and CMYK onto CMYK (N = 5): every
// operation of both routine tables on two pixels of the same
// alpha-first model.  CMYK is RGB with five bytes, except that its
// per-pixel operations 2 to 5 keep their factor in double precision and
// its luminance comes from the ink cube.
#pragma once

#include "kernels/routine_matrices.h"

template <int N, int OP>
void documentPixel(const uint8_t *s, uint8_t *d, int32_t o, const uint8_t *c);
template <int N, int OP>
void documentBlock(const uint8_t *s, uint8_t *d, int32_t o, const uint8_t *c, int32_t rows, int32_t columns,
                   int32_t dRowStep, int32_t dPixStep, int32_t sRowStep, int32_t sPixStep, int32_t cPixStep,
                   int32_t cRowStep);

// The luminance of a CMYK pixel through its RGB conversion, black included
// (low byte).
uint8_t cmykToLuminance(const uint8_t *cmyka);

namespace document_kernels_detail {
template <int N, int OP>
constexpr void fillOne(ROUTINE_MATRICES &m, Otype t)
{
    m.pixel[t][t][OP] = documentPixel<N, OP>;
    m.block[t][t][OP] = documentBlock<N, OP>;
    if constexpr (OP + 1 < 36) fillOne<N, OP + 1>(m, t);
}
}  // namespace document_kernels_detail

// Cells [1][1] and [12][12]: operations 0 to 35 in both tables, 36 and 37
// the stub.
constexpr void fillDocumentCells(ROUTINE_MATRICES &m)
{
    document_kernels_detail::fillOne<4, 0>(m, OTYPE_RGBA);
    document_kernels_detail::fillOne<5, 0>(m, OTYPE_CMYKA);
    for (Otype t : {OTYPE_RGBA, OTYPE_CMYKA}) {
        fillStubs(m.pixel[t][t]);
        fillStubs(m.block[t][t]);
    }
}
