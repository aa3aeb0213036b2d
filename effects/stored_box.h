// Boxes between full-resolution pixels and the stored pixels of a store
// reduced by a scale factor s: a full box becomes stored by each edge
// times 1 / s (single precision) truncated towards zero, an empty box
// (0, 0, -1, -1); a stored box covers s x s full pixels a pixel.
#pragma once

#include <algorithm>
#include <cstdint>

#include "foundation/bbox.h"

inline BBOX storedPixelBox(const BBOX &full, int32_t scale)
{
    if (full.isEmpty())
        return BBOX(0, 0, -1, -1);
    const float f = 1.0f / float(std::max(scale, 1));
    const auto edge = [f](int32_t v) { return int32_t(float(v) * f); };
    return BBOX(edge(full.top), edge(full.left), edge(full.right), edge(full.bottom));
}

inline BBOX fullPixelBox(const BBOX &stored, int32_t scale)
{
    const int32_t s = std::max(scale, 1);
    return BBOX(stored.top * s, stored.left * s, (stored.right + 1) * s - 1, (stored.bottom + 1) * s - 1);
}
