// What follows a change of a selected region's outline: the region's
// affected box over the changed area (widened by a margin) is redrawn in
// the region layer, and for a lens the operations are invalidated and
// replayed over what they render there, with the damage noted.
#pragma once

#include <cstdint>

#include "foundation/bbox.h"

class LENS;
class PICTURE;
class REGION;

void noteRegionAreaChanged(PICTURE *picture, REGION *region, LENS *lens, const BBOX &changed, int32_t margin = 0);
