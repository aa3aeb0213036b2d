// Integer box of four 32-bit values in the order top, left, right, bottom.
#pragma once

#include <algorithm>
#include <cstdint>

struct BBOX {
    int32_t top = 0;
    int32_t left = 0;
    int32_t right = -1;
    int32_t bottom = -1;

    BBOX() = default;
    BBOX(int32_t t, int32_t l, int32_t r, int32_t b) : top(t), left(l), right(r), bottom(b) {}

    // Empty when bottom < top or right < left.
    bool isEmpty() const { return bottom < top || right < left; }
    void makeEmpty() { top = 0; left = 0; right = -1; bottom = -1; }
    bool operator==(const BBOX &o) const = default;

    // This box minus the other, as up to four boxes in the order: the band
    // above the other box, the piece left of it, the piece right of it, the
    // band below it.  The pieces found fill the outputs from the first on;
    // the rest are empty.  Boxes are inclusive, so boxes that share only
    // their boundary row or column do overlap there.  An empty operand
    // gives the other operand whole (this box when the other is empty).
    void viewDifference(const BBOX &other_bbox, BBOX &first_bbox, BBOX &second_bbox, BBOX &third_bbox,
                        BBOX &fourth_bbox) const;
};

// The bounds two boxes share, each as it falls: a box that is empty
// (bottom < top or right < left) when they do not meet.
inline BBOX overlapOf(const BBOX &a, const BBOX &b)
{
    return BBOX(std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom));
}

// The part two boxes share; the empty value when they do not meet.
inline BBOX sharedBox(const BBOX &a, const BBOX &b)
{
    BBOX box = overlapOf(a, b);
    if (box.isEmpty())
        box.makeEmpty();
    return box;
}

// The smallest box holding both, an empty box counting as none (the second
// when both are empty).  Serves BBOX and FLOAT_BBOX alike.
template <class BOX>
BOX unionOf(const BOX &a, const BOX &b)
{
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    return BOX(std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.right, b.right),
               std::max(a.bottom, b.bottom));
}
