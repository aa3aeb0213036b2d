// What a region needs of the drop shadow it carries in slot 3.  The
// shadow operation belongs to the filter layer, above this one; it
// implements this interface and the region reaches it only through it.
#pragma once

#include <cstdint>

#include "foundation/bbox.h"

class GEOM_COMP;
class REGION;

class REGION_SHADOW {
public:
    // The kind of the region's last transform (REGION_TRANSFORM::KIND),
    // set before the region asks for a refit.
    virtual void setLastChange(int16_t code) = 0;
    // Refits the painted distance and softness to the outline's size.
    virtual void fitToShape(GEOM_COMP *outline) = 0;
    // The box the shadow covers for the region.
    virtual void viewShadowBBox(REGION *region, BBOX &box) = 0;

protected:
    ~REGION_SHADOW() = default;
};
