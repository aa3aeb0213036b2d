// The union of boxes as the picture's objects accumulate them: an empty
// box adds nothing, and an empty sum takes the other box whole.  Serves
// BBOX and FLOAT_BBOX alike.
#pragma once

#include <algorithm>
#include <cstdint>

#include "foundation/bbox.h"

template <class BOX>
void uniteBox(BOX &sum, const BOX &box)
{
    if (box.isEmpty())
        return;
    if (sum.isEmpty()) {
        sum = box;
        return;
    }
    sum.top = std::min(sum.top, box.top);
    sum.left = std::min(sum.left, box.left);
    sum.right = std::max(sum.right, box.right);
    sum.bottom = std::max(sum.bottom, box.bottom);
}

// A box grown by a margin on every side, stopping at the 32-bit range.
inline BBOX grownBox(const BBOX &box, int32_t margin)
{
    auto clamp = [](int64_t v) { return int32_t(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, v))); };
    return BBOX(clamp(int64_t(box.top) - margin), clamp(int64_t(box.left) - margin), clamp(int64_t(box.right) + margin),
                clamp(int64_t(box.bottom) + margin));
}

// Whether the inner box lies inside the outer one; an empty box lies inside
// every box.
inline bool boxLiesInside(const BBOX &inner, const BBOX &outer)
{
    if (inner.isEmpty())
        return true;
    return !outer.isEmpty() && inner.top >= outer.top && inner.left >= outer.left && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}
