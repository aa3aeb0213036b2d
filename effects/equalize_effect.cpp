// EQUALIZE_EFFECT on both roads: the rectangle in the store's type, or the
// run converted into the effect's type, mapped in place.
#include "effects/equalize_effect.h"

#include <algorithm>

#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "kernels/otype.h"
#include "pixels/pix_vec.h"

namespace {

PERS_TYPE_REGISTRAR equalizeEffectRegistrar(EQUALIZE_EFFECT_TYPE, buildPersObject<EQUALIZE_EFFECT>);
PERS_TYPE_REGISTRAR equalizeOpRegistrar(EQUALIZE_OP_TYPE, buildPersObject<EQUALIZE_OP>);

// Maps the colour channels of `count` pixels of `type` from `source` into
// `pixels` (which may be the same run); a pixel with alpha 0 is copied.
void equalizeRun(unsigned char *pixels, const unsigned char *source, int32_t count, Otype type,
                 const uint8_t map[HISTOGRAM_LEVELS])
{
    const int32_t bpp = pixBytesPerPixel[type];
    const int32_t channels = pixChannelCount[type];
    for (int32_t i = 0; i < count; ++i, pixels += bpp, source += bpp) {
        const int32_t a = source[0];
        pixels[0] = uint8_t(a);
        for (int32_t k = 1; k < channels; ++k)
            pixels[k] = a == 0 ? source[k] : uint8_t(a * map[straightLevel(source[k], a)] / 255);
    }
}

} // namespace

void EQUALIZE_EFFECT::equalizeFrom(const HISTOGRAM_ARRAY &region_counts)
{
    counts = region_counts;
    counts.computeEqualization(map);
    mapBuilt = true;
}

void EQUALIZE_EFFECT::setInterpreter(GEOM_INTERP *interpreter)
{
    CALL_GUARD guard;
    HISTOGRAM_ARRAY region;
    region.buildHistogramArr(interpreter, TRUE, TRUE, &effectType, &store);
    if (!errorPending())
        equalizeFrom(region);
}

void EQUALIZE_EFFECT::_updatePixels(const unsigned char *src, unsigned char *dst, uint32_t src_row_bytes, BBOX box)
{
    if (box.isEmpty())
        return;
    const int32_t cols = box.right - box.left + 1;
    const int32_t bpp = pixBytesPerPixel[storeType];
    for (int32_t y = box.top; y <= box.bottom; ++y, src += src_row_bytes, dst += ptrdiff_t(cols) * bpp) {
        if (mapBuilt)
            equalizeRun(dst, src, cols, storeType, map);
        else
            std::copy(src, src + ptrdiff_t(cols) * bpp, dst);
    }
}

void EQUALIZE_EFFECT::_applyEffect(PIX_VEC *scan, PIX_VEC *edit, int32_t count)
{
    mapVectorRun(scan, edit, count, pointType, [&](unsigned char *work) {
        if (mapBuilt)
            equalizeRun(work, work, count, pointType, map);
    });
}
