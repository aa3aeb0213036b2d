// GEOM_COMP: the abstract base of every shape.
//
// Only the interior-loading pass that the interpreters drive exists so far:
// window 2, the clip box of the pass, and the virtual operations that open,
// run and close it.  Kinds that have an interior supply `loadInterior`.
#pragma once

#include <cstdint>

#include "foundation/pers_object.h"
#include "foundation/types.h"
#include "foundation/bbox.h"

class PIX_VEC_LIST;

// Persistent level type of the base part, with its body and reference slots.
constexpr int32_t GEOM_COMP_LEVEL_TYPE = 294;
constexpr int32_t GEOM_COMP_BODY_BYTES = 64;

class GEOM_COMP : public PERS_OBJECT {
public:
    ~GEOM_COMP() override;

    // Whether the shape encloses an area.
    virtual Boolean isClosed();
    // Window 2: the clip box of the interior-loading pass.
    virtual void setInteriorBBox(const BBOX &box);
    // Opens an interior-loading pass; the base only marks window 2 in use.
    virtual void initForLoadInterior(int32_t reduceFactor);
    // Loads the interior inside window 2 as pixel runs, a slice per call;
    // complete is false while more is to come.
    virtual void loadInterior(PIX_VEC_LIST *list, Boolean *complete);
    // Closes the pass; window 2 is idle again.
    virtual void endLoadInterior();

protected:
    explicit GEOM_COMP(const ImplConstr &args);

    BBOX interiorWindow;
    Boolean interiorWindowIdle = TRUE;
};
