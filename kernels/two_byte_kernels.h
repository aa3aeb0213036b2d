// The two-byte kernels: grey onto grey, and the cells whose pixels begin
// with the same two bytes (alpha, value): single-channel types onto
// themselves, RGB onto red and CMYK onto cyan, red onto RGB and cyan onto
// CMYK, and the mask onto grey.
#pragma once

#include "kernels/routine_matrices.h"

template <int OP>
void twoBytePixel(const uint8_t *s, uint8_t *d, int32_t o, const uint8_t *c);

namespace two_byte_detail {
template <int OP>
constexpr void fillCell(PixelRoutine (&cell)[OPERATION_COUNT], int first, int last)
{
    if (OP >= first && OP <= last) cell[OP] = twoBytePixel<OP>;
    if constexpr (OP + 1 < 36) fillCell<OP + 1>(cell, first, last);
}
}  // namespace two_byte_detail

// Operations first..last of one cell.
constexpr void fillTwoByteOps(PixelRoutine (&cell)[OPERATION_COUNT], int first, int last)
{
    two_byte_detail::fillCell<0>(cell, first, last);
}

// [13][13] (0 to 35, 36 and 37 the stub in both tables, the other block
// entries null); [t][t] 26 to 31; [1][3], [12][6] 26 to 31; [3][1], [6][12]
// 2 to 7, 9, 10, 26 to 33 and 35.  The mask onto grey is filled with the
// mask cells.
constexpr void fillTwoByteCells(ROUTINE_MATRICES &m)
{
    fillTwoByteOps(m.pixel[OTYPE_GRAYA][OTYPE_GRAYA], 0, 35);
    fillStubs(m.pixel[OTYPE_GRAYA][OTYPE_GRAYA]);
    m.block[OTYPE_GRAYA][OTYPE_GRAYA][OP_LIGHTEN] = notImplementedBlock;
    m.block[OTYPE_GRAYA][OTYPE_GRAYA][OP_BRIGHTEN] = notImplementedBlock;
    for (Otype t = OTYPE_RED; t <= OTYPE_BRIGHTNESS; ++t) fillTwoByteOps(m.pixel[t][t], 26, 31);
    fillTwoByteOps(m.pixel[OTYPE_RGBA][OTYPE_RED], 26, 31);
    fillTwoByteOps(m.pixel[OTYPE_CMYKA][OTYPE_CYAN], 26, 31);
    for (auto *cell : {&m.pixel[OTYPE_RED][OTYPE_RGBA], &m.pixel[OTYPE_CYAN][OTYPE_CMYKA]}) {
        fillTwoByteOps(*cell, 2, 7);
        fillTwoByteOps(*cell, 9, 10);
        fillTwoByteOps(*cell, 26, 33);
        fillTwoByteOps(*cell, 35, 35);
    }
}
