/*
 * Assembles the routine tables by letting each kernel family write its cells into one
 * ROUTINE_MATRICES value, which is stored as routineMatrices. The order of the fills matters,
 * because a later one can replace what an earlier one left in a shared cell. pixelRoutines and
 * blockRoutines are references to the two arrays inside that object, not copies.
 */
#include "kernels/routine_matrices.h"

#include "kernels/block_conversions.h"
#include "kernels/block_operations.h"
#include "kernels/document_kernels.h"
#include "kernels/mask_kernels.h"
#include "kernels/model_kernels.h"
#include "kernels/single_channel_kernels.h"
#include "kernels/two_byte_kernels.h"

namespace {

// Indexed by operation number, so the order must follow enum Operation; a missing entry would
// compile and leave a null pointer at the end.
const char *const OPERATION_NAMES[OPERATION_COUNT] = {
    "replaceColor",
    "replace",
    "replaceFaded",
    "replaceInside",
    "replaceOutside",
    "replaceWithColor",
    "replaceWithColorInside",
    "replaceWithColorOutside",
    "replaceWithOpacity",
    "replaceWithOpacityInside",
    "replaceWithOpacityOutside",
    "replaceWithColorOpacity",
    "replaceWithColorOpacityInside",
    "replaceWithColorOpacityOutside",
    "composite",
    "compositeInside",
    "compositeOutside",
    "compositeColor",
    "compositeColorInside",
    "compositeColorOutside",
    "compositeWithOpacity",
    "compositeWithOpacityInside",
    "compositeWithOpacityOutside",
    "compositeColorWithOpacity",
    "compositeColorWithOpacityInside",
    "compositeColorWithOpacityOutside",
    "convert",
    "convertInside",
    "convertOutside",
    "convertWithOpacity",
    "convertWithOpacityInside",
    "convertWithOpacityOutside",
    "maskIn",
    "maskOut",
    "maskByLuminance",
    "xor",
    "lighten",
    "brighten",
};

constexpr ROUTINE_MATRICES buildRoutineMatrices()
{
    // The empty braces set every cell to null, which fillStubs relies on to tell unwritten entries
    // from filled ones.
    ROUTINE_MATRICES m{};
    // The two-byte routines take over the cells that share them afterwards.
    fillSingleChannelCells(m);
    fillBlockConversionCells(m);
    fillDocumentCells(m);
    fillTwoByteCells(m);
    fillMaskCells(m);
    fillModelCells(m);
    fillStoreBlockCells(m);
    return m;
}

}  // namespace

const char *operationName(int op)
{
    // A number outside 0..37 gives an empty string, so the result is never null.
    return op >= 0 && op < OPERATION_COUNT ? OPERATION_NAMES[op] : "";
}

void notImplementedPixel(const uint8_t *, uint8_t *, int32_t, const uint8_t *) { notImplemented(); }
void notImplementedBlock(const uint8_t *, uint8_t *, int32_t, const uint8_t *, int32_t, int32_t, int32_t, int32_t,
                         int32_t, int32_t, int32_t, int32_t)
{
    notImplemented();
}
// Stands in cells whose operation leaves the destination alone, such as hue converted onto grey.
void emptyPixel(const uint8_t *, uint8_t *, int32_t, const uint8_t *) {}
void emptyBlock(const uint8_t *, uint8_t *, int32_t, const uint8_t *, int32_t, int32_t, int32_t, int32_t, int32_t,
                int32_t, int32_t, int32_t)
{
}

// constinit stops the build if a fill cannot run at compile time, so static initialisers elsewhere
// can already read the tables.
constinit const ROUTINE_MATRICES routineMatrices = buildRoutineMatrices();
PixelRoutine const (&pixelRoutines)[OTYPE_COUNT][OTYPE_COUNT][OPERATION_COUNT] = routineMatrices.pixel;
BlockRoutine const (&blockRoutines)[OTYPE_COUNT][OTYPE_COUNT][OPERATION_COUNT] = routineMatrices.block;
