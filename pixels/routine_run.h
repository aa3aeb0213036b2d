// Running a routine pair of the compositing matrices over a run or a
// rectangle of pixels.
//
// The run routines take their counts and steps as 16-bit values.  Runs of
// 32768 pixels or more, rows or pixels further apart than that, are handed
// to them in pieces that fit; the per-pixel routine needs no such care.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/types.h"
#include "kernels/routine_matrices.h"

// The per-pixel and run routine of one cell and slot of the matrices.
struct ROUTINE_PAIR {
    PixelRoutine pixel = nullptr;
    BlockRoutine block = nullptr;
};

// The pair at [src_type][dst_type][operation]; both null for a type outside
// 1..13.
ROUTINE_PAIR lookupRoutines(Otype src_type, Otype dst_type, int operation);

// Whether running the pair does nothing but report "not yet implemented"
// (a cell the matrices leave unbuilt): such a pair runs on the calling
// thread, which owns the error slots, never on the worker pool.
bool reportsOnly(const ROUTINE_PAIR &pair);

// Processes rows x columns pixels: the run routine when the pair has one
// (one call, or a few when counts or steps do not fit 16 bits), else the
// per-pixel routine once per pixel.  The colour pointer starts again at
// `colour` on every row.
void runRoutines(const ROUTINE_PAIR &pair, const unsigned char *src, unsigned char *dst, int32_t value,
                 const unsigned char *colour, int32_t rows, int32_t columns, ptrdiff_t dst_row_step,
                 ptrdiff_t dst_pixel_step, ptrdiff_t src_row_step, ptrdiff_t src_pixel_step,
                 ptrdiff_t colour_pixel_step);

// The run routine alone over rows x columns pixels, split as above.
void runBlockRoutine(BlockRoutine block, const unsigned char *src, unsigned char *dst, int32_t value,
                     const unsigned char *colour, int32_t rows, int32_t columns, ptrdiff_t dst_row_step,
                     ptrdiff_t dst_pixel_step, ptrdiff_t src_row_step, ptrdiff_t src_pixel_step,
                     ptrdiff_t colour_pixel_step);

// The per-pixel routine alone over rows x columns pixels.
void runPixelRoutine(PixelRoutine pixel, const unsigned char *src, unsigned char *dst, int32_t value,
                     const unsigned char *colour, int32_t rows, int32_t columns, ptrdiff_t dst_row_step,
                     ptrdiff_t dst_pixel_step, ptrdiff_t src_row_step, ptrdiff_t src_pixel_step,
                     ptrdiff_t colour_pixel_step);
