// Arithmetic shared by the compositing kernels (internal to kernels/).
//
// Per-pixel routines compute in double precision with the single-precision
// reciprocals of routine_matrices.h and truncate toward zero, storing the
// low 8 bits.  Two sound-rounding rules keep full coverage exact where the
// reciprocals alone would fall one level short:
//  - `ratio`: a product that is an exact multiple of 255^k gives its exact
//    quotient (255 * 255 * 255 * INV255_2 would otherwise truncate to 254);
//    every other product is multiplied by the reciprocal as it stands;
//  - `remaining`: the complement factor single(1 - x) of the over operators
//    is never below 0 (at full source alpha 1 - 255 * INV255 is slightly
//    negative, which made an opaque composite one level too dark).
// Block routines compute in integers; `walkBlock` is their common loop.
#pragma once

#include <cstdint>

#include "kernels/routine_matrices.h"

namespace kernel_arith {

constexpr uint32_t D1 = 255u, D2 = 65025u, D3 = 16581375u, D4 = 4228250625u;

// Truncation toward zero; the low 8 bits are stored.
inline uint8_t T(double x) { return uint8_t(int64_t(x)); }

// A factor rounded to single precision.
inline double single(double x) { return double(float(x)); }

// p / 255^k through the single-precision reciprocal, exact on multiples.
inline double ratio1(uint32_t p) { return p % D1 == 0 ? double(p / D1) : double(p) * double(INV255); }
inline double ratio2(uint32_t p) { return p % D2 == 0 ? double(p / D2) : double(p) * double(INV255_2); }
inline double ratio3(uint32_t p) { return p % D3 == 0 ? double(p / D3) : double(p) * double(INV255_3); }
inline double ratio4(uint32_t p) { return p % D4 == 0 ? double(p / D4) : double(p) * double(INV255_4); }

// single(1 - x), never below 0.
inline double remaining(double x)
{
    const float f = float(1.0 - x);
    return f < 0.0f ? 0.0 : double(f);
}

inline uint32_t lowByte(int32_t o) { return uint32_t(o) & 0xFFu; }

// Walks rows x columns pixels; counts and steps are their low 16 bits.  The
// colour pointer starts again at `c` on every row.
template <class F>
inline void walkBlock(const uint8_t *s, uint8_t *d, const uint8_t *c, int32_t rows, int32_t columns,
                      int32_t dRowStep, int32_t dPixStep, int32_t sRowStep, int32_t sPixStep, int32_t cPixStep,
                      F &&perPixel)
{
    const int32_t nRows = int16_t(rows), nCols = int16_t(columns);
    const int32_t dRow = int16_t(dRowStep), dPix = int16_t(dPixStep);
    const int32_t sRow = int16_t(sRowStep), sPix = int16_t(sPixStep), cPix = int16_t(cPixStep);
    for (int32_t r = 0; r < nRows; ++r) {
        const uint8_t *sp = s + intptr_t(r) * sRow;
        uint8_t *dp = d + intptr_t(r) * dRow;
        const uint8_t *cp = c;
        for (int32_t k = 0; k < nCols; ++k) {
            perPixel(sp, dp, cp);
            sp += sPix;
            dp += dPix;
            cp += cPix;
        }
    }
}

}  // namespace kernel_arith

// Declares a block routine's parameter list in one place.
#define BLOCK_PARAMS                                                                                         \
    const uint8_t *s, uint8_t *d, int32_t o, const uint8_t *c, int32_t rows, int32_t columns, int32_t dRowStep, \
        int32_t dPixStep, int32_t sRowStep, int32_t sPixStep, int32_t cPixStep, int32_t
#define BLOCK_WALK(...) \
    kernel_arith::walkBlock(s, d, c, rows, columns, dRowStep, dPixStep, sRowStep, sPixStep, cPixStep, __VA_ARGS__)
