// RENDER_MEDIUM: what a painting operation may hand the picture beside its
// source, for a medium that works on the picture's pixels while it paints
// (it reads the work store as the stroke goes on).  The picture prepares it
// with the work store and the pixel type the runs are painted in, gives it
// the interpreter that lays the runs, and runs its end hook once the area
// of the paint is known.  The painting operations implement it.
#pragma once

#include "foundation/types.h"

class GEOM_INTERP;
class PIX_STORE;

class RENDER_MEDIUM {
public:
    virtual void prepare(PIX_STORE *work_store, Otype pix_type) = 0;
    virtual void takeInterpreter(GEOM_INTERP *interp) = 0;
    virtual void endHook() = 0;

protected:
    RENDER_MEDIUM() = default;
    ~RENDER_MEDIUM() = default;
};
