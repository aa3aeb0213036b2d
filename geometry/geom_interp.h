// GEOM_INTERP: the shape interpreter, which turns a shape into pixel runs,
// slice by slice, inside a region of interest.
//
// The protocol: `setShape`; `initForInterpreting` once per pass; for each
// region of interest `setROI`, then `interpretGeom` again and again until
// it reports the region complete; `endInterpreting` once at the end.  Only
// the operations of that protocol exist so far.
#pragma once

#include <cstdint>

#include "foundation/pers_object.h"
#include "foundation/types.h"
#include "foundation/bbox.h"

class GEOM_COMP;
class PIX_VEC_LIST;

constexpr int32_t GEOM_INTERP_LEVEL_TYPE = 295;

class GEOM_INTERP : public PERS_OBJECT {
public:
    ~GEOM_INTERP() override;

    virtual void initForInterpreting(int32_t count);
    virtual void setROI(const BBOX &roi);
    virtual void endInterpreting();
    virtual void interpretGeom(PIX_VEC_LIST *list, Boolean *complete, Boolean onePlopAtATime);
    virtual void setShape(GEOM_COMP *shape);
    virtual void viewShape(GEOM_COMP **shape);

    int32_t viewKind() const { return kind; }

protected:
    explicit GEOM_INTERP(const ImplConstr &args);

    GEOM_COMP *shape = nullptr;
    int32_t kind = 0;
};
