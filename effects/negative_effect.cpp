// NEGATIVE_EFFECT on both roads: the rectangle in the store's type, or the
// run converted into the effect's type, inverted in place and converted
// into the edit vector.
#include "effects/negative_effect.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "effects/point_runs.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "kernels/otype.h"
#include "kernels/vector_paths.h"
#include "pixels/pix_vec.h"

namespace {

PERS_TYPE_REGISTRAR negativeEffectRegistrar(NEGATIVE_EFFECT_TYPE, buildPersObject<NEGATIVE_EFFECT>);
PERS_TYPE_REGISTRAR negativeOpRegistrar(NEGATIVE_OP_TYPE, buildPersObject<NEGATIVE_OP>);

// Four RGBA pixels at a time: each colour byte becomes its alpha less the
// byte, held at 0 (a saturating subtraction from the alpha spread over the
// pixel), the alpha byte is kept.  Returns how many pixels it did.
int32_t invertRgbaRun(unsigned char *pixels, const unsigned char *source, int32_t count)
{
    int32_t i = 0;
#if defined(__SSE2__)
    if (!useVectorPaths())
        return 0;
    const __m128i low = _mm_set1_epi32(0xFF);
    for (; i + 4 <= count; i += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i *>(source + size_t(i) * 4));
        const __m128i a = _mm_and_si128(p, low);
        __m128i spread = _mm_or_si128(a, _mm_slli_epi32(a, 8));
        spread = _mm_or_si128(spread, _mm_slli_epi32(spread, 16));
        // The alpha byte's own difference is 0: the alpha goes back in.
        const __m128i q = _mm_or_si128(_mm_subs_epu8(spread, p), a);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(pixels + size_t(i) * 4), q);
    }
#else
    (void)pixels;
    (void)source;
    (void)count;
#endif
    return i;
}

void invertRun(unsigned char *pixels, const unsigned char *source, int32_t count, Otype type)
{
    const int32_t bpp = pixBytesPerPixel[type];
    const int32_t channels = pixChannelCount[type];
    if (type == OTYPE_RGBA) {
        const int32_t done = invertRgbaRun(pixels, source, count);
        pixels += ptrdiff_t(done) * bpp;
        source += ptrdiff_t(done) * bpp;
        count -= done;
    }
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
