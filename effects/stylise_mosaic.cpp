/*
 * Replaces a rectangle with flat square cells, each filled with the mean of its pixels.
 * setAttributes fixes the stored box and the cell counts, so it has to run before _perform, which
 * takes one row of cells at a time: read, straighten, average and overwrite cell by cell, then
 * write back. The operation class passes its tile size to the effect it holds.
 */
#include "effects/stylise_mosaic.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "transforms/area_effect.h"

namespace {

PERS_TYPE_REGISTRAR mosaicEffectRegistrar(MOSAIC_EFFECT_TYPE, buildPersObject<MOSAIC_EFFECT>);
PERS_TYPE_REGISTRAR mosaicOpRegistrar(MOSAIC_OP_TYPE, buildPersObject<MOSAIC_OP>);

int32_t cellCount(const BBOX &box, bool rows, int32_t side)
{
    if (box.isEmpty())
        return 0;
    const int64_t extent = rows ? int64_t(box.bottom) - box.top + 1 : int64_t(box.right) - box.left + 1;
    // Rounds up, so a cut cell counts as one: extent 10 with side 3 gives 9 / 3 + 1 = 4, and
    // extent 9 gives 8 / 3 + 1 = 3.
    return int32_t((extent - 1) / side + 1);
}

} // namespace

MOSAIC_EFFECT::MOSAIC_EFFECT(const ImplConstr &args) : STYLISE_EFFECT(args, MOSAIC_EFFECT_BODY_END)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    upgradeLevel(MOSAIC_EFFECT_TYPE, MOSAIC_EFFECT_BODY_END, 0);
    if (!errorPending() && file == nullptr)
        setTileSize(3);
}

void MOSAIC_EFFECT::duplicate(EFFECT **dup_effect_ptr_ptr)
{
    duplicateInto<MOSAIC_EFFECT>(this, dup_effect_ptr_ptr, "MOSAIC_EFFECT::duplicate( EFFECT **dup_effect_ptr_ptr )");
}

void MOSAIC_EFFECT::viewMargin(int16_t *margin_ptr) { *margin_ptr = int16_t(std::clamp(viewTileSize(), 0, 32767)); }

void MOSAIC_EFFECT::setAttributes(const BBOX &region, const BBOX &, Boolean, Boolean)
{
    workBox = storedBoxOf(region);
    // A size below 1 counts as 1 here and in _perform; the two must agree, or the progress total
    // would not match the cells done.
    const int32_t side = std::max(viewTileSize(), 1);
    cellsDown = cellCount(workBox, true, side);
    cellsAcross = cellCount(workBox, false, side);
}

Boolean MOSAIC_EFFECT::interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction)
{
    return interpolateSettings(from, to, fraction, {MOSAIC_TILE_SIZE});
}

// A row of cells is read and written as one band.
void MOSAIC_EFFECT::_perform()
{
    CALL_GUARD guard;
    if (workBox.isEmpty())
        return;
    const int64_t side = std::max(viewTileSize(), 1);
    const int32_t bpp = bytesPerPixel;
    const bool has_alpha = bpp > colorChannels;
    const size_t width = size_t(workBox.right - workBox.left + 1);
    std::vector<unsigned char> band;
    STYLISE_PROGRESS progress;
    const int64_t total = int64_t(cellsDown) * cellsAcross;
    int64_t done = 0;
    for (int64_t top = workBox.top; top <= workBox.bottom; top += side) {
        const BBOX rows(int32_t(top), workBox.left, workBox.right,
                        int32_t(std::min<int64_t>(top + side - 1, workBox.bottom)));
        if (!readStored(rows, band, FALSE))
            return;
        const size_t height = size_t(rows.bottom - rows.top + 1);
        // Straight colours always, since the mean is multiplied back.
        if (has_alpha)
            straightenPixels(band.data(), band.size() / size_t(bpp), bpp);
        for (int64_t left = 0; left < int64_t(width); left += side) {
            if (!progress.report(++done, total))
                return;
            // The last cell of a row takes what is left: width 10 with side 3 ends in a cell 1
            // pixel wide, and its sums are divided by that smaller count.
            const size_t cell_w = size_t(std::min<int64_t>(side, int64_t(width) - left));
            const int64_t count = int64_t(cell_w * height);
            int64_t sums[8] = {};
            for (size_t y = 0; y < height; ++y) {
                const unsigned char *p = band.data() + (y * width + size_t(left)) * size_t(bpp);
                for (size_t i = 0; i < cell_w * size_t(bpp); i += size_t(bpp))
                    for (int32_t k = 0; k < bpp; ++k)
                        sums[k] += p[i + size_t(k)];
            }
            int32_t means[8] = {};
            for (int32_t k = 0; k < bpp; ++k)
                means[k] = int32_t(sums[k] / count);
            // Byte 0 is the alpha. Alpha 128 and mean 200 give 25600 / 255 + 0.5 = 100.89, cut to
            // 100; at alpha 255 the product would change nothing, so it is skipped.
            if (has_alpha && means[0] != 255)
                for (int32_t k = 1; k < bpp; ++k)
                    means[k] = int32_t(float(means[0] * means[k]) * 0.003921569f + 0.5f);
            unsigned char mean[8] = {};
            for (int32_t k = 0; k < bpp; ++k)
                mean[k] = uint8_t(means[k]);
            // Cells don't overlap and each is summed before it is overwritten, so the band serves
            // as both input and output.
            for (size_t y = 0; y < height; ++y) {
                unsigned char *p = band.data() + (y * width + size_t(left)) * size_t(bpp);
                for (size_t i = 0; i < cell_w; ++i)
                    std::memcpy(p + i * size_t(bpp), mean, size_t(bpp));
            }
        }
        writeStored(band, rows);
        if (errorPending())
            return;
    }
}

void MOSAIC_OP::setTileSize(int32_t size)
{
    if (MOSAIC_EFFECT *effect = viewOwnEffect())
        effect->setTileSize(size);
}

void MOSAIC_OP::viewAttributes(int16_t *tile_size_ptr) const
{
    // The stored size is 32 bits wide, so it is clamped before it is narrowed to the caller's 16.
    MOSAIC_EFFECT *effect = viewOwnEffect();
    *tile_size_ptr = effect != nullptr ? int16_t(std::clamp(effect->viewTileSize(), -32768, 32767)) : int16_t(0);
}
