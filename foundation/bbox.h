// Integer box of four 32-bit values in the order top, left, right, bottom.
#pragma once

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
