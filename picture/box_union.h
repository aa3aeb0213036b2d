// The union of boxes as the picture's objects accumulate them: an empty
// box adds nothing, and an empty sum takes the other box whole.  Serves
// BBOX and FLOAT_BBOX alike.
#pragma once

#include <algorithm>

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
