// What the tonal point effects share: a copy of an effect of the same
// class, runs of pixels read into a buffer of another type and written
// back, and the two roundings between stored (premultiplied) colour and
// straight levels.
//
// `duplicatePointEffect` makes a new effect of the class and copies the
// settings into it; on failure the copy is deleted and nothing is handed
// out.  `readRunAs` converts a run of the scan vector into packed pixels
// of a type through the run converter, else pixel by pixel through the
// replace routine; it answers false when neither exists.  Both are used
// only on the calling thread; the block road's helpers take their scratch
// from the caller so that tiles may be mapped on several threads.
#pragma once

#include <cstdint>
#include <new>
#include <vector>

#include "foundation/error_slots.h"
#include "foundation/types.h"
#include "paint/effect.h"

class PIX_VEC;

template <class FX>
void duplicatePointEffect(FX *self, EFFECT **dup_effect_ptr_ptr, const char *where)
{
    CALL_GUARD guard;
    auto *copy = new (std::nothrow) FX(FX::newArgs());
    if (copy == nullptr) {
        reportOutOfMemory(where);
        return;
    }
    if (!errorPending())
        self->_copyTo(copy);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete copy;
        return;
    }
    *dup_effect_ptr_ptr = copy;
}

// `count` pixels of the scan vector as packed pixels of `type` in `out`.
bool readRunAs(PIX_VEC *scan, Otype type, unsigned char *out, int32_t count);

// Packed pixels of one type into another: the run converter, else the
// replace routine pixel by pixel; false when neither exists.
bool convertPackedRun(Otype from, Otype to, const unsigned char *src, unsigned char *dst, int32_t count);
bool canConvertPacked(Otype from, Otype to);

// The single-precision value nearest 1/255 (slightly above it).
constexpr float POINT_RECIPROCAL_255 = 0.003921569f;

// A stored colour c of alpha a (0 < a < 255) at full strength, truncated,
// and a level v back at alpha a: trunc(a x v x w), w the value above,
// evaluated in double precision.
inline int32_t unpremultiplied(int32_t c, int32_t a) { return int32_t(double(c) * 255.0 / double(a)); }
inline int32_t premultiplied(int32_t v, int32_t a)
{
    return int32_t(double(a) * double(v) * double(POINT_RECIPROCAL_255));
}
