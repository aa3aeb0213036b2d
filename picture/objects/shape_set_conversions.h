// Outline sets turned into the picture's objects, and a lens's outline
// turned into a set.
//
// A set becomes a shape (SHAPE_SET_CAL::makeIntoAShape) and the shape the
// outline of a new region: appended to a region list, or added to a
// picture's region layer and made a new lens of the picture.  A border band
// of a set becomes a lens the same way.  A set without elements makes
// nothing and is no error.  On an error nothing made is left behind (a
// region already handed to the picture's region layer stays there) and the
// error is pending.
//
// The new region's outline takes the session's anti-alias preference
// (sub-sampling 4 when on); without a session it is on.
#pragma once

#include "foundation/types.h"

class LENS;
class REGION;
class REGION_LIST;
class SHAPE_SET_CAL;

// What a picture does for makeIntoALens: the region layer takes a new
// region over, and the picture makes a region a new lens (in its graphic
// and lens lists, its shape shown).  The picture implements it.
class LENS_HOST {
public:
    virtual ~LENS_HOST() = default;
    // Adds the region to the region layer, which owns it from then on
    // (unless an error is reported).
    virtual void addRegion(REGION *region, Boolean update) = 0;
    // Makes the region, already in the region layer, a new lens.
    virtual void addLens(REGION *region) = 0;
};

// Appends one new region over the set's shape to the list.
void makeIntoARegion(SHAPE_SET_CAL &set, REGION_LIST *region_list_ptr);
// Adds one new region over the set's shape to the picture's region layer
// and makes it a new lens of the picture (not handed back).
void makeIntoALens(SHAPE_SET_CAL &set, LENS_HOST *picture_ptr);
// The band between the two offsets of the set's outline as a new lens;
// nothing when no band results.  Takes the set's loops (see
// SHAPE_SET_CAL::viewBorderShapeSetCal).
void makeBorderLens(SHAPE_SET_CAL &set, LENS_HOST *picture_ptr, float iner_width, float outer_width);
// The set becomes the loops of the lens's outline (its earlier loops are
// deleted), with type, element count and box computed.  A lens without an
// outline is refused (invalid invocation) and leaves the set without loops.
void setShapeByALens(SHAPE_SET_CAL &set, const LENS *lens_ptr);
