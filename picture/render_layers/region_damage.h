// The damage a region layer records between two updates of its mask: the
// area of the regions removed and the area of those added.  The mask is
// recomputed over at most two boxes: the two areas apart when they lie
// apart, so the space between them is left alone, else their union.
#pragma once

#include "foundation/bbox.h"
#include "picture/objects/box_union.h"

struct REGION_DAMAGE {
    BBOX removed;
    BBOX added;

    REGION_DAMAGE()
    {
        removed.makeEmpty();
        added.makeEmpty();
    }

    void growRemoved(const BBOX &box) { uniteBox(removed, box); }
    void growAdded(const BBOX &box) { uniteBox(added, box); }
    bool isEmpty() const { return removed.isEmpty() && added.isEmpty(); }

    // The boxes to recompute; `second` is empty unless the areas lie apart.
    void split(BBOX &first, BBOX &second) const
    {
        second.makeEmpty();
        if (!removed.isEmpty() && !added.isEmpty() && !overlap(removed, added)) {
            first = removed;
            second = added;
            return;
        }
        first.makeEmpty();
        uniteBox(first, removed);
        uniteBox(first, added);
    }

private:
    static bool overlap(const BBOX &a, const BBOX &b)
    {
        return std::max(a.top, b.top) <= std::min(a.bottom, b.bottom) &&
               std::max(a.left, b.left) <= std::min(a.right, b.right);
    }
};
