/*
 * Maps opaque pixels through three byte tables, sixteen at a time, and stops at the first group
 * holding a pixel that is not opaque. The public calls test the processor and the vector setting
 * first, and answer false or 0 where the vector loop cannot run.
 */
#include "effects/opaque_lookup.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "kernels/vector_paths.h"

namespace {

#if defined(__x86_64__)
bool processorHasVbmi()
{
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512vbmi");
    return has;
}

// Compiled for instructions the rest of the program may not assume, so it must be called only
// after `canLookUpOpaqueSteps` has agreed.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) uint32_t lookUpVbmi(const uint8_t *const tables[3],
                                                                            unsigned char *pixels,
                                                                            const unsigned char *source,
                                                                            uint32_t count)
{
    __m512i table[3][4];
    for (int32_t k = 0; k < 3; ++k)
        for (int32_t q = 0; q < 4; ++q)
            table[k][q] = _mm512_loadu_si512(tables[k] + 64 * q);
    // One bit for every fourth byte, the alphas; shifted by 1 to 3 it selects one colour channel.
    constexpr __mmask64 ALPHA = 0x1111111111111111ull;
    const __mmask64 channel[3] = {ALPHA << 1, ALPHA << 2, ALPHA << 3};
    const __m512i opaque = _mm512_set1_epi8(char(-1));
    uint32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m512i v = _mm512_loadu_si512(source + size_t(i) * 4);
        if ((_mm512_cmpeq_epi8_mask(v, opaque) & ALPHA) != ALPHA)
            break;
        const __mmask64 upper = _mm512_movepi8_mask(v);
        __m512i r = v;
        for (int32_t k = 0; k < 3; ++k) {
            // The low six bits pick a byte and bit 6 picks the register. Level 200 has its top bit
            // set, so `high` counts: 200 - 128 = 72, entry 8 of the fourth register.
            const __m512i low = _mm512_permutex2var_epi8(table[k][0], v, table[k][1]);
            const __m512i high = _mm512_permutex2var_epi8(table[k][2], v, table[k][3]);
            r = _mm512_mask_blend_epi8(channel[k], r, _mm512_mask_blend_epi8(upper, low, high));
        }
        _mm512_storeu_si512(pixels + size_t(i) * 4, r);
    }
    return i;
}
#endif

} // namespace

bool canLookUpOpaqueSteps()
{
#if defined(__x86_64__)
    return useAvx2() && processorHasVbmi();
#else
    return false;
#endif
}

uint32_t lookUpOpaqueSteps(const uint8_t *const tables[3], unsigned char *pixels, const unsigned char *source,
                           uint32_t count)
{
#if defined(__x86_64__)
    if (canLookUpOpaqueSteps())
        return lookUpVbmi(tables, pixels, source, count);
#endif
    (void)tables;
    (void)pixels;
    (void)source;
    (void)count;
    return 0;
}
