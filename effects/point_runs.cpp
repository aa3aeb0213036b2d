// The run helpers of the tonal point effects (see point_runs.h).
#include "effects/point_runs.h"

#include "kernels/block_conversions.h"
#include "kernels/otype.h"
#include "kernels/routine_matrices.h"
#include "pixels/pix_vec.h"

// The run table also covers the types from OTYPE_COUNT up to OTYPE_COUNT_WITH_HSB, but the pixel
// routines do not, so the range is tested again before that table is indexed. An entry holding
// notImplementedPixel counts as no conversion.
bool canConvertPacked(Otype from, Otype to)
{
    if (from <= 0 || to <= 0 || from >= OTYPE_COUNT_WITH_HSB || to >= OTYPE_COUNT_WITH_HSB)
        return false;
    if (runPixelTable[from][to] != nullptr)
        return true;
    return from < OTYPE_COUNT && to < OTYPE_COUNT && pixelRoutines[from][to][OP_REPLACE] != nullptr &&
           pixelRoutines[from][to][OP_REPLACE] != notImplementedPixel;
}

bool convertPackedRun(Otype from, Otype to, const unsigned char *src, unsigned char *dst, int32_t count)
{
    if (!canConvertPacked(from, to))
        return false;
    if (RowConverter run = runPixelTable[from][to]) {
        run(src, dst, count);
        return true;
    }
    PixelRoutine one = pixelRoutines[from][to][OP_REPLACE];
    const int32_t bs = pixBytesPerPixel[from], bd = pixBytesPerPixel[to];
    for (int32_t i = 0; i < count; ++i)
        one(src + ptrdiff_t(i) * bs, dst + ptrdiff_t(i) * bd, 255, nullptr);
    return true;
}

bool readRunAs(PIX_VEC *scan, Otype type, unsigned char *out, int32_t count)
{
    const Otype from = scan->viewPixelType();
    if (!canConvertPacked(from, type))
        return false;
    // The run converter expects pixels without gaps, so it serves only when the vector's step
    // equals the pixel size.
    if (RowConverter run = runPixelTable[from][type];
        run != nullptr && scan->viewPixelStep() == pixBytesPerPixel[from]) {
        run(scan->viewData(), out, count);
        return true;
    }
    const int32_t bd = pixBytesPerPixel[type];
    for (int32_t i = 0; i < count; ++i) {
        void *pixel = nullptr;
        scan->viewPixelAt(&pixel, i);
        // A stepped vector is converted one pixel at a time; the answer can be ignored because the
        // type pair was checked at the top.
        convertPackedRun(from, type, static_cast<const unsigned char *>(pixel), out + ptrdiff_t(i) * bd, 1);
    }
    return true;
}
