// NEGATIVE_EFFECT on both roads: the rectangle in the store's type, or the
// run converted into the effect's type, inverted in place and converted
// into the edit vector.
#include "effects/negative_effect.h"

#include <algorithm>

#include "effects/point_runs.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "kernels/otype.h"
#include "pixels/pix_vec.h"

namespace {

PERS_TYPE_REGISTRAR negativeEffectRegistrar(NEGATIVE_EFFECT_TYPE, buildPersObject<NEGATIVE_EFFECT>);
PERS_TYPE_REGISTRAR negativeOpRegistrar(NEGATIVE_OP_TYPE, buildPersObject<NEGATIVE_OP>);

void invertRun(unsigned char *pixels, const unsigned char *source, int32_t count, Otype type)
{
    const int32_t bpp = pixBytesPerPixel[type];
    const int32_t channels = pixChannelCount[type];
    for (int32_t i = 0; i < count; ++i, pixels += bpp, source += bpp) {
        const int32_t a = source[0];
        pixels[0] = uint8_t(a);
        for (int32_t k = 1; k < channels; ++k)
            pixels[k] = uint8_t(std::max(a - int32_t(source[k]), 0));
    }
}

} // namespace

void NEGATIVE_EFFECT::_updatePixels(const unsigned char *src, unsigned char *dst, uint32_t src_row_bytes, BBOX box)
{
    if (box.isEmpty())
        return;
    const int32_t cols = box.right - box.left + 1;
    const int32_t bpp = pixBytesPerPixel[storeType];
    for (int32_t y = box.top; y <= box.bottom; ++y, src += src_row_bytes, dst += ptrdiff_t(cols) * bpp)
        invertRun(dst, src, cols, storeType);
}

void NEGATIVE_EFFECT::_applyEffect(PIX_VEC *scan, PIX_VEC *edit, int32_t count)
{
    mapVectorRun(scan, edit, count, pointType, [&](unsigned char *work) { invertRun(work, work, count, pointType); });
}
