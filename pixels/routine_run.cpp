/*
 * Applies a conversion routine to a rectangle of pixels laid out by byte steps, cutting the
 * rectangle so that the pixel counts of each block call stay within 16 bits. A caller gets a pair
 * of routines from lookupRoutines and hands it to runRoutines, which prefers the block routine and
 * falls back to the pixel one. Block work passes through runBlockRoutine, which picks a way of
 * cutting by the size of the steps, then blockBand for the columns, then callBlock, which calls
 * directly or through the pool. The colour pointer runs along the columns and starts again on each
 * row.
 */
#include "pixels/routine_run.h"

#include <algorithm>

#include "kernels/block_conversions.h"

namespace {

constexpr int32_t SHORT_MAX = 32767;

// Negative steps pass too, so rows or pixels may be walked backwards.
bool fitsShort(ptrdiff_t v) { return v >= -32768 && v <= SHORT_MAX; }

// Blocks of fewer pixels run in one call: below this the pool could not
// give two threads a worthwhile band each.
constexpr int64_t POOL_BLOCK_PIXELS = 32768;

// One call of the run routine with arguments that fit 16 bits; a large
// block between two buffers is cut into bands of rows on the worker pool.
void callBlock(BlockRoutine block, const unsigned char *src, unsigned char *dst, int32_t value,
               const unsigned char *colour, int32_t rows, int32_t columns, ptrdiff_t dst_row_step,
               ptrdiff_t dst_pixel_step, ptrdiff_t src_row_step, ptrdiff_t src_pixel_step,
               ptrdiff_t colour_pixel_step)
{
    // 128 rows of 256 columns make exactly 32768 pixels and go to the pool; 127 rows stay in one
    // direct call. A single row, or a block with a null source or destination, is never split.
    if (rows > 1 && int64_t(rows) * columns >= POOL_BLOCK_PIXELS && src != nullptr && dst != nullptr) {
        runBlockOnPool(block, src, dst, value, colour, rows, columns, int32_t(dst_row_step),
                       int32_t(dst_pixel_step), int32_t(src_row_step), int32_t(src_pixel_step),
                       int32_t(colour_pixel_step), 0);
        return;
    }
    block(src, dst, value, colour, rows, columns, int32_t(dst_row_step), int32_t(dst_pixel_step),
          int32_t(src_row_step), int32_t(src_pixel_step), int32_t(colour_pixel_step), 0);
}

// One row (or a band of rows whose row steps fit) split into column pieces
// of at most 32767 pixels.
void blockBand(BlockRoutine block, const unsigned char *src, unsigned char *dst, int32_t value,
               const unsigned char *colour, int32_t rows, int32_t columns, ptrdiff_t dst_row_step,
               ptrdiff_t dst_pixel_step, ptrdiff_t src_row_step, ptrdiff_t src_pixel_step,
               ptrdiff_t colour_pixel_step)
{
    // 70000 columns become pieces of 32767, 32767 and 4466. The offsets are computed in ptrdiff_t,
    // and a null colour stays null instead of being advanced.
    for (int32_t done = 0; done < columns;) {
        int32_t piece = std::min(columns - done, SHORT_MAX);
        callBlock(block, src + done * src_pixel_step, dst + done * dst_pixel_step, value,
                  colour ? colour + done * colour_pixel_step : nullptr, rows, piece, dst_row_step, dst_pixel_step,
                  src_row_step, src_pixel_step, colour_pixel_step);
        done += piece;
    }
}

} // namespace

// Types run from 1 to 13 and operations from 0 to OPERATION_COUNT - 1. Anything else returns the
// default pair before the tables are indexed.
ROUTINE_PAIR lookupRoutines(Otype src_type, Otype dst_type, int operation)
{
    ROUTINE_PAIR pair;
    if (src_type < 1 || src_type > 13 || dst_type < 1 || dst_type > 13 || operation < 0 ||
        operation >= OPERATION_COUNT)
        return pair;
    pair.pixel = pixelRoutines[src_type][dst_type][operation];
    pair.block = blockRoutines[src_type][dst_type][operation];
    return pair;
}

// Follows the precedence of runRoutines: when a block routine exists it alone decides, as the
// pixel routine would not be called.
bool reportsOnly(const ROUTINE_PAIR &pair)
{
    return pair.block ? pair.block == notImplementedBlock : pair.pixel == notImplementedPixel;
}

void runBlockRoutine(BlockRoutine block, const unsigned char *src, unsigned char *dst, int32_t value,
                     const unsigned char *colour, int32_t rows, int32_t columns, ptrdiff_t dst_row_step,
                     ptrdiff_t dst_pixel_step, ptrdiff_t src_row_step, ptrdiff_t src_pixel_step,
                     ptrdiff_t colour_pixel_step)
{
    if (rows <= 0 || columns <= 0)
        return;
    // The steps can be passed as 0 because a 1 x 1 call has no next pixel or row; the full offsets
    // are already in the pointers.
    if (!fitsShort(dst_pixel_step) || !fitsShort(src_pixel_step) || !fitsShort(colour_pixel_step)) {
        // Pixels too far apart for one call: one call per pixel, so that a
        // run routine that stands for the whole cell still decides.
        for (int32_t r = 0; r < rows; ++r)
            for (int32_t k = 0; k < columns; ++k)
                callBlock(block, src + r * src_row_step + k * src_pixel_step,
                          dst + r * dst_row_step + k * dst_pixel_step, value,
                          colour ? colour + k * colour_pixel_step : nullptr, 1, 1, 0, 0, 0, 0, 0);
        return;
    }
    // Rows of 10000 four-byte pixels lie 40000 bytes apart, more than 16 bits hold, so each row
    // goes out alone with row steps of 0. Being single rows, they also stay off the pool.
    if (rows > 1 && (!fitsShort(dst_row_step) || !fitsShort(src_row_step))) {
        for (int32_t r = 0; r < rows; ++r)
            blockBand(block, src + r * src_row_step, dst + r * dst_row_step, value, colour, 1, columns, 0,
                      dst_pixel_step, 0, src_pixel_step, colour_pixel_step);
        return;
    }
    // 40000 rows become bands of 32767 and 7233. Colour is not moved between bands, since it
    // varies only by column.
    for (int32_t done = 0; done < rows;) {
        int32_t band = std::min(rows - done, SHORT_MAX);
        blockBand(block, src + done * src_row_step, dst + done * dst_row_step, value, colour, band, columns,
                  dst_row_step, dst_pixel_step, src_row_step, src_pixel_step, colour_pixel_step);
        done += band;
    }
}

// Steps stay in ptrdiff_t here, so no cutting is needed. Pointers are recomputed from the row
// number, which keeps the pixel steps of one row from carrying into the next.
void runPixelRoutine(PixelRoutine pixel, const unsigned char *src, unsigned char *dst, int32_t value,
                     const unsigned char *colour, int32_t rows, int32_t columns, ptrdiff_t dst_row_step,
                     ptrdiff_t dst_pixel_step, ptrdiff_t src_row_step, ptrdiff_t src_pixel_step,
                     ptrdiff_t colour_pixel_step)
{
    if (!pixel)
        return;
    for (int32_t r = 0; r < rows; ++r) {
        const unsigned char *s = src + r * src_row_step;
        unsigned char *d = dst + r * dst_row_step;
        const unsigned char *c = colour;
        for (int32_t k = 0; k < columns; ++k) {
            pixel(s, d, value, c);
            s += src_pixel_step;
            d += dst_pixel_step;
            if (c)
                c += colour_pixel_step;
        }
    }
}

// A pair with neither routine does nothing and gives no sign of it, because runPixelRoutine
// returns at once on a null pointer.
void runRoutines(const ROUTINE_PAIR &pair, const unsigned char *src, unsigned char *dst, int32_t value,
                 const unsigned char *colour, int32_t rows, int32_t columns, ptrdiff_t dst_row_step,
                 ptrdiff_t dst_pixel_step, ptrdiff_t src_row_step, ptrdiff_t src_pixel_step,
                 ptrdiff_t colour_pixel_step)
{
    if (pair.block)
        runBlockRoutine(pair.block, src, dst, value, colour, rows, columns, dst_row_step, dst_pixel_step,
                        src_row_step, src_pixel_step, colour_pixel_step);
    else
        runPixelRoutine(pair.pixel, src, dst, value, colour, rows, columns, dst_row_step, dst_pixel_step,
                        src_row_step, src_pixel_step, colour_pixel_step);
}
