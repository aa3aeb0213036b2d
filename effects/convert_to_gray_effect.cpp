// CONVERT_TO_GRAY_EFFECT on both roads (see the header for the roundings
// of the block road).  Types without a conversion to grey and back pass
// unchanged.
#include "effects/convert_to_gray_effect.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "effects/point_runs.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "kernels/otype.h"
#include "pixels/pix_vec.h"

namespace {

PERS_TYPE_REGISTRAR convertToGrayEffectRegistrar(CONVERT_TO_GRAY_EFFECT_TYPE, buildPersObject<CONVERT_TO_GRAY_EFFECT>);
PERS_TYPE_REGISTRAR convertToGrayOpRegistrar(CONVERT_TO_GRAY_OP_TYPE, buildPersObject<CONVERT_TO_GRAY_OP>);

// A row of pixels of a type with alpha taken to full strength, rounded.
void toFullStrength(unsigned char *pixels, int32_t count, int32_t bpp)
{
    for (int32_t i = 0; i < count; ++i, pixels += bpp) {
        const int32_t a = pixels[0];
        if (a == 0 || a == 255)
            continue;
        for (int32_t k = 1; k < bpp; ++k)
            pixels[k] = uint8_t(std::min(double(pixels[k]) * 255.0 / double(a) + 0.5, 255.0));
    }
}

} // namespace

void CONVERT_TO_GRAY_EFFECT::_applyEffect(PIX_VEC *scan, PIX_VEC *edit, int32_t count)
{
    mapVectorRun(scan, edit, count, OTYPE_GRAYA, [](unsigned char *) {});
}

void CONVERT_TO_GRAY_EFFECT::_updatePixels(const unsigned char *src, unsigned char *dst, uint32_t src_row_bytes,
                                           BBOX box)
{
    if (box.isEmpty())
        return;
    const int32_t cols = box.right - box.left + 1;
    const int32_t bpp = pixBytesPerPixel[storeType];
    const size_t row_bytes = size_t(cols) * size_t(bpp);
    const bool converts = canConvertPacked(storeType, OTYPE_GRAYA) && canConvertPacked(OTYPE_GRAYA, storeType);
    const bool has_alpha = pixChannelCount[storeType] > 1;
    // Scratch of this call: tiles are mapped on several threads at once.
    std::vector<unsigned char> row(row_bytes);
    std::vector<unsigned char> grey(size_t(cols) * 2);
    for (int32_t y = box.top; y <= box.bottom; ++y, src += src_row_bytes, dst += row_bytes) {
        std::memcpy(row.data(), src, row_bytes);
        if (!converts) {
            std::memcpy(dst, src, row_bytes);
            continue;
        }
        if (has_alpha)
            toFullStrength(row.data(), cols, bpp);
        std::fill(grey.begin(), grey.end(), 0);
        convertPackedRun(storeType, OTYPE_GRAYA, row.data(), grey.data(), cols);
        for (int32_t i = 0; i < cols; ++i) {
            unsigned char *q = dst + ptrdiff_t(i) * bpp;
            if (has_alpha && grey[size_t(i) * 2] == 0) {
                std::memcpy(q, src + ptrdiff_t(i) * bpp, size_t(bpp));
                continue;
            }
            convertPackedRun(OTYPE_GRAYA, storeType, grey.data() + ptrdiff_t(i) * 2, q, 1);
            if (!has_alpha)
                continue;
            for (int32_t k = 1; k < bpp; ++k)
                q[k] = uint8_t(double(q[k]) * double(q[0]) * double(POINT_RECIPROCAL_255) + 0.5);
        }
    }
}
