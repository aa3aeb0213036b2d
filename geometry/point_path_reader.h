// POINT_PATH_READER: pulls a shape's display point path in slices without
// the caller dealing with the shape's pass calls.  The reader opens the
// display pass on its first load, forwards each load to the shape's
// loadPointPath, remembers whether the path is complete, and ends the pass
// when it is reset or deleted.  The caller owns the reader.
//
// POLYCUR_PATH_READER is the reader a curve hands out.  It keeps its own
// curve pointer and walks the curve's point path the same way: the pass is
// opened once and every later slice continues where the previous one
// stopped, so a path longer than the caller's array still completes.
#pragma once

#include "foundation/types.h"

class GEOM_COMP;
class POINT_ARRAY;
class OPACITY_ARRAY;
class POLYCUR;

class POINT_PATH_READER {
public:
    explicit POINT_PATH_READER(GEOM_COMP *shape) : shape(shape) {}
    virtual ~POINT_PATH_READER();

    Boolean isComplete() const { return complete; }
    Boolean isStarted() const { return started; }
    // One slice; returns whether an error is pending after the call.
    virtual int loadNext(POINT_ARRAY *points, OPACITY_ARRAY *opacities);
    virtual int loadNext(POINT_ARRAY *points);
    // Ends the pass under way; the next load starts the path again.
    virtual void reset();
    virtual void *viewExtra() { return nullptr; }

protected:
    // The shape the pass runs on.
    virtual GEOM_COMP *target() const { return shape; }
    void endPass();

    GEOM_COMP *shape;
    Boolean started = FALSE;
    Boolean complete = FALSE;
};

class POLYCUR_PATH_READER : public POINT_PATH_READER {
public:
    explicit POLYCUR_PATH_READER(POLYCUR *curve);
    ~POLYCUR_PATH_READER() override;
    // A curve has no opacities: the slice is the plain path and the opacity
    // array is left as it is.
    int loadNext(POINT_ARRAY *points, OPACITY_ARRAY *opacities) override;
    void *viewExtra() override { return extra; }

protected:
    GEOM_COMP *target() const override;

private:
    POLYCUR *curve;
    void *extra = nullptr;
};
