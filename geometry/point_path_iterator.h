// POINT_PATH_ITERATOR: a shape's point path handed out batch by batch into
// caller-sized arrays, each batch resuming where the last one stopped.  The
// painting side walks a stroke with one to lay its brush dabs while the
// stroke is still being drawn.  Shapes that have one make it with
// GEOM_COMP::createPointPathIterator.
#pragma once

#include <cstdint>

#include "foundation/types.h"

class OPACITY_ARRAY;
class POINT_ARRAY;

class POINT_PATH_ITERATOR {
public:
    virtual ~POINT_PATH_ITERATOR() = default;
    virtual Boolean isDone() = 0;
    // The next batch of positions (tag: the dab's serial number), with one
    // opacity per position in the first form.  Both arrays are emptied
    // first.
    virtual void nextBatch(POINT_ARRAY *points, OPACITY_ARRAY *opacities) = 0;
    virtual void nextBatch(POINT_ARRAY *points) = 0;
    // Back to the start, where the kind can go back.
    virtual void restart() = 0;
    // Where the walk stands, in the kind's own count.
    virtual int32_t viewPosition() = 0;
};
