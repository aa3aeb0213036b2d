// What two kinds of operation offer a graphic that records them.  The
// operations themselves live above the picture; a graphic finds these roles
// on the op it is given (or on the copy it made) and otherwise records the
// op as any other.
#pragma once

#include "foundation/types.h"

class GRAPHIC;

// The lens-transform effect: it keeps a cached source shape, which it must
// have while it is duplicated, and which it needs no longer afterwards.
class LENS_TRANSFORM_SOURCE {
public:
    virtual Boolean hasSourceShape() = 0;
    // Makes the graphic the op's owner, resets the source matrix to the
    // identity and computes the source shape.
    virtual void bindSourceTo(GRAPHIC *graphic) = 0;
    virtual void freeSourceShape() = 0;

protected:
    LENS_TRANSFORM_SOURCE() = default;
    virtual ~LENS_TRANSFORM_SOURCE() = default;
};

// The clip operation: a clip recorded while its pending flag is set has not
// reached the picture's pixels yet; the graphic recording it has the picture
// replay the clip's box and then clears the flag.
class PENDING_CLIP {
public:
    virtual Boolean isClipPending() = 0;
    virtual void clearPendingClip() = 0;

protected:
    PENDING_CLIP() = default;
    virtual ~PENDING_CLIP() = default;
};
