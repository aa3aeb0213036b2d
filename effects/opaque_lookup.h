// The colour bytes of opaque alpha-first four-byte pixels looked up in
// three tables of 256 levels (one per colour channel), sixteen pixels a
// step, where the processor can permute the bytes of a 64-byte register
// (AVX-512 VBMI) and vector paths are allowed: each table is four
// registers, a permutation over two of them looks up 64 bytes at once and
// the byte's top bit chooses the pair.  Shared by the effects whose opaque
// pixels go through one table per channel (the level tables, contrast).
#pragma once

#include <algorithm>
#include <cstdint>

// Whether `lookUpOpaqueSteps` maps anything here and now.
bool canLookUpOpaqueSteps();

// Maps `pixels` from `source` (the same run allowed) from the start while
// each step of sixteen pixels is all opaque; answers how many pixels it
// mapped, a multiple of sixteen (0 when it cannot).
uint32_t lookUpOpaqueSteps(const uint8_t *const tables[3], unsigned char *pixels, const unsigned char *source,
                           uint32_t count);

// A whole run: the steps above where they can, and `one(pixel, source)`
// for every other pixel (the step that stopped the vector walk is mapped
// pixel by pixel before it is tried again).
template <class ONE>
void lookUpRun(const uint8_t *const tables[3], unsigned char *pixels, const unsigned char *source, uint32_t count,
               ONE one)
{
    const bool vector = canLookUpOpaqueSteps();
    uint32_t i = 0;
    while (i < count) {
        if (vector && count - i >= 16)
            i += lookUpOpaqueSteps(tables, pixels + size_t(i) * 4, source + size_t(i) * 4, count - i);
        const uint32_t end = vector ? std::min(count, i + 16) : count;
        for (; i < end; ++i)
            one(pixels + size_t(i) * 4, source + size_t(i) * 4);
    }
}
