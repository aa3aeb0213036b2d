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

// A grey pixel (alpha, level) back in the store's type, multiplied by
// its alpha again where the type has one.
void greyBack(const unsigned char *grey, unsigned char *q, Otype type, int32_t bpp, bool has_alpha)
{
    convertPackedRun(OTYPE_GRAYA, type, grey, q, 1);
    if (!has_alpha)
        return;
    for (int32_t k = 1; k < bpp; ++k)
        q[k] = uint8_t(double(q[k]) * double(q[0]) * double(POINT_RECIPROCAL_255) + 0.5);
}

bool convertsBothWays(Otype type)
{
    return canConvertPacked(type, OTYPE_GRAYA) && canConvertPacked(OTYPE_GRAYA, type);
}

} // namespace

void CONVERT_TO_GRAY_EFFECT::_applyEffect(PIX_VEC *scan, PIX_VEC *edit, int32_t count)
{
    mapVectorRun(scan, edit, count, OTYPE_GRAYA, [](unsigned char *) {});
}

void CONVERT_TO_GRAY_EFFECT::prepareBlockRun()
{
    opaqueGreysType = 0;
    if (storeType <= 0 || storeType >= OTYPE_COUNT || !convertsBothWays(storeType))
        return;
    const int32_t bpp = pixBytesPerPixel[storeType];
    const bool has_alpha = pixChannelCount[storeType] > 1;
    opaqueGreys.assign(size_t(256) * size_t(bpp), 0);
    for (int32_t g = 0; g < 256; ++g) {
        const unsigned char grey[2] = {255, uint8_t(g)};
        greyBack(grey, opaqueGreys.data() + ptrdiff_t(g) * bpp, storeType, bpp, has_alpha);
    }
    opaqueGreysType = storeType;
}

void CONVERT_TO_GRAY_EFFECT::_updatePixels(const unsigned char *src, unsigned char *dst, uint32_t src_row_bytes,
                                           BBOX box)
{
    if (box.isEmpty())
        return;
    const int32_t cols = box.right - box.left + 1;
    const int32_t bpp = pixBytesPerPixel[storeType];
    const size_t row_bytes = size_t(cols) * size_t(bpp);
    if (!convertsBothWays(storeType)) {
        for (int32_t y = box.top; y <= box.bottom; ++y, src += src_row_bytes, dst += row_bytes)
            std::memmove(dst, src, row_bytes);
        return;
    }
    const bool has_alpha = pixChannelCount[storeType] > 1;
    const unsigned char *opaque = opaqueGreysType == storeType ? opaqueGreys.data() : nullptr;
    // Scratch of this thread: tiles are mapped on several threads at once,
    // a row at a time.
    thread_local std::vector<unsigned char> row, grey;
    row.resize(row_bytes);
    grey.resize(size_t(cols) * 2);
    for (int32_t y = box.top; y <= box.bottom; ++y, src += src_row_bytes, dst += row_bytes) {
        std::memcpy(row.data(), src, row_bytes);
        if (has_alpha)
            toFullStrength(row.data(), cols, bpp);
        std::fill(grey.begin(), grey.end(), 0);
        convertPackedRun(storeType, OTYPE_GRAYA, row.data(), grey.data(), cols);
        // Pixel i of the source is still as it was when pixel i is
        // written, also when the two are one row.
        for (int32_t i = 0; i < cols; ++i) {
            unsigned char *q = dst + ptrdiff_t(i) * bpp;
            const unsigned char *g = grey.data() + ptrdiff_t(i) * 2;
            if (opaque != nullptr && g[0] == 255)
                std::memcpy(q, opaque + ptrdiff_t(g[1]) * bpp, size_t(bpp));
            else if (has_alpha && g[0] == 0)
                std::memmove(q, src + ptrdiff_t(i) * bpp, size_t(bpp));
            else
                greyBack(g, q, storeType, bpp, has_alpha);
        }
    }
}
