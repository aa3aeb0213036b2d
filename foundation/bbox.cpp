#include "foundation/bbox.h"

namespace {

// How one axis of this box, [a, d], lies against the other's, [b, e],
// reduced to what the pieces depend on: whether this interval sticks out
// before the other, after it, both, or neither.
enum AxisGroup {
    DISJOINT = 0,   // no common value
    ENDS_INSIDE,    // starts before the other, ends within it
    SPANS,          // starts before and ends after the other
    WITHIN,         // starts and ends within the other
    STARTS_INSIDE,  // starts within the other, ends after it
};

// Inclusive intervals: an interval that ends on the other's first value,
// or starts on its last, shares that one value with it.
AxisGroup classify(int32_t a, int32_t d, int32_t b, int32_t e)
{
    if (d < b || a > e)
        return DISJOINT;
    if (a < b)
        return d > e ? SPANS : ENDS_INSIDE;
    return d > e ? STARTS_INSIDE : WITHIN;
}

} // namespace

void BBOX::viewDifference(const BBOX &other_bbox, BBOX &first_bbox, BBOX &second_bbox, BBOX &third_bbox,
                          BBOX &fourth_bbox) const
{
    BBOX *out[4] = {&first_bbox, &second_bbox, &third_bbox, &fourth_bbox};
    const BBOX self = *this;
    const BBOX other = other_bbox;
    for (BBOX *box : out)
        box->makeEmpty();
    if (self.isEmpty()) {
        first_bbox = other;
        return;
    }
    if (other.isEmpty()) {
        first_bbox = self;
        return;
    }
    AxisGroup v = classify(self.top, self.bottom, other.top, other.bottom);
    AxisGroup h = classify(self.left, self.right, other.left, other.right);
    if (v == DISJOINT || h == DISJOINT) {
        first_bbox = self;
        return;
    }

    // The rows this box shares with the other, which the side pieces span.
    int32_t shared_top = v == ENDS_INSIDE || v == SPANS ? other.top : self.top;
    int32_t shared_bottom = v == STARTS_INSIDE || v == SPANS ? other.bottom : self.bottom;
    BBOX pieces[4];
    int n = 0;
    if (v == ENDS_INSIDE || v == SPANS)
        pieces[n++] = BBOX(self.top, self.left, self.right, other.top - 1);
    if (h == ENDS_INSIDE || h == SPANS)
        pieces[n++] = BBOX(shared_top, self.left, other.left - 1, shared_bottom);
    if (h == STARTS_INSIDE || h == SPANS)
        pieces[n++] = BBOX(shared_top, other.right + 1, self.right, shared_bottom);
    if (v == STARTS_INSIDE || v == SPANS)
        pieces[n++] = BBOX(other.bottom + 1, self.left, self.right, self.bottom);
    for (int i = 0; i < n; ++i)
        *out[i] = pieces[i];
}
