// The two compositing routine tables through which pixels of any type are
// replaced, composited, painted, converted, masked and exclusive-ored onto
// pixels of any other type.
//
// Both are indexed [source Otype 0..13][destination Otype 0..13][operation
// 0..37].  `pixelRoutines` holds routines that process one pixel per call,
// `blockRoutines` routines that process a rectangle (rows by columns, with
// byte steps) per call.  A caller reads the block entry first and makes one
// block call when it is not null; otherwise it loops the per-pixel entry.
// A block entry that is the stub or the empty routine hides the per-pixel
// entry.  Row 0 and column 0 are null throughout.
//
// The tables are constant data built at compile time.  Each family of
// kernels fills its own cells through a constexpr `fill...Cells(
// ROUTINE_MATRICES &)` declared in its own header; routine_matrices.cpp
// calls them all.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "kernels/otype.h"

// Per-pixel routine: source, destination, opacity (0..255, 255 opaque),
// colour.  Source and destination may be the same pixel where an operation
// says so.
typedef void (*PixelRoutine)(const uint8_t *s, uint8_t *d, int32_t o, const uint8_t *c);

// Block routine: source, destination, opacity, colour, rows, columns,
// destination row step, destination pixel step, source row step, source
// pixel step, colour pixel step, colour row step.  Counts and steps are
// 16-bit signed values (only the low 16 bits count), steps in bytes.  The
// colour pointer starts again at the colour argument on every row; the
// colour row step is not used.
typedef void (*BlockRoutine)(const uint8_t *s, uint8_t *d, int32_t o, const uint8_t *c, int32_t rows,
                             int32_t columns, int32_t dRowStep, int32_t dPixStep, int32_t sRowStep,
                             int32_t sPixStep, int32_t cPixStep, int32_t cRowStep);

constexpr int OPERATION_COUNT = 38;

enum Operation : int {
    OP_REPLACE_COLOR = 0,
    OP_REPLACE = 1,
    OP_REPLACE_FADED = 2,
    OP_REPLACE_INSIDE = 3,
    OP_REPLACE_OUTSIDE = 4,
    OP_REPLACE_WITH_COLOR = 5,
    OP_REPLACE_WITH_COLOR_INSIDE = 6,
    OP_REPLACE_WITH_COLOR_OUTSIDE = 7,
    OP_REPLACE_WITH_OPACITY = 8,
    OP_REPLACE_WITH_OPACITY_INSIDE = 9,
    OP_REPLACE_WITH_OPACITY_OUTSIDE = 10,
    OP_REPLACE_WITH_COLOR_OPACITY = 11,
    OP_REPLACE_WITH_COLOR_OPACITY_INSIDE = 12,
    OP_REPLACE_WITH_COLOR_OPACITY_OUTSIDE = 13,
    OP_COMPOSITE = 14,
    OP_COMPOSITE_INSIDE = 15,
    OP_COMPOSITE_OUTSIDE = 16,
    OP_COMPOSITE_COLOR = 17,
    OP_COMPOSITE_COLOR_INSIDE = 18,
    OP_COMPOSITE_COLOR_OUTSIDE = 19,
    OP_COMPOSITE_WITH_OPACITY = 20,
    OP_COMPOSITE_WITH_OPACITY_INSIDE = 21,
    OP_COMPOSITE_WITH_OPACITY_OUTSIDE = 22,
    OP_COMPOSITE_COLOR_WITH_OPACITY = 23,
    OP_COMPOSITE_COLOR_WITH_OPACITY_INSIDE = 24,
    OP_COMPOSITE_COLOR_WITH_OPACITY_OUTSIDE = 25,
    OP_CONVERT = 26,
    OP_CONVERT_INSIDE = 27,
    OP_CONVERT_OUTSIDE = 28,
    OP_CONVERT_WITH_OPACITY = 29,
    OP_CONVERT_WITH_OPACITY_INSIDE = 30,
    OP_CONVERT_WITH_OPACITY_OUTSIDE = 31,
    OP_MASK_IN = 32,
    OP_MASK_OUT = 33,
    OP_MASK_BY_LUMINANCE = 34,
    OP_XOR = 35,
    OP_LIGHTEN = 36,
    OP_BRIGHTEN = 37,
};

// The operation's name as the system spells it ("replaceColor", ...).
const char *operationName(int op);

// Single-precision reciprocals of 255, 255^2, 255^3 and 255^4 of the
// per-pixel routines: INV255 lies slightly above 1/255, the others
// slightly below their reciprocals.
constexpr float INV255 = 1.0f / 255.0f;
constexpr float INV255_2 = 1.0f / 65025.0f;
constexpr float INV255_3 = 1.0f / 16581375.0f;
constexpr float INV255_4 = float(1.0 / 4228250625.0);

struct ROUTINE_MATRICES {
    PixelRoutine pixel[OTYPE_COUNT][OTYPE_COUNT][OPERATION_COUNT];
    BlockRoutine block[OTYPE_COUNT][OTYPE_COUNT][OPERATION_COUNT];
};

extern const ROUTINE_MATRICES routineMatrices;
extern PixelRoutine const (&pixelRoutines)[OTYPE_COUNT][OTYPE_COUNT][OPERATION_COUNT];
extern BlockRoutine const (&blockRoutines)[OTYPE_COUNT][OTYPE_COUNT][OPERATION_COUNT];

// The stub in each table's signature (it prints and reports, see
// notImplemented) and the empty routine, which returns at once.
void notImplementedPixel(const uint8_t *s, uint8_t *d, int32_t o, const uint8_t *c);
void notImplementedBlock(const uint8_t *s, uint8_t *d, int32_t o, const uint8_t *c, int32_t rows,
                         int32_t columns, int32_t dRowStep, int32_t dPixStep, int32_t sRowStep,
                         int32_t sPixStep, int32_t cPixStep, int32_t cRowStep);
void emptyPixel(const uint8_t *s, uint8_t *d, int32_t o, const uint8_t *c);
void emptyBlock(const uint8_t *s, uint8_t *d, int32_t o, const uint8_t *c, int32_t rows, int32_t columns,
                int32_t dRowStep, int32_t dPixStep, int32_t sRowStep, int32_t sPixStep, int32_t cPixStep,
                int32_t cRowStep);

// Helpers for the fill functions of the kernel families.
constexpr void fillStubs(PixelRoutine (&ops)[OPERATION_COUNT])
{
    for (auto &e : ops)
        if (!e) e = notImplementedPixel;
}
constexpr void fillStubs(BlockRoutine (&ops)[OPERATION_COUNT])
{
    for (auto &e : ops)
        if (!e) e = notImplementedBlock;
}
