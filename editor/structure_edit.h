// What the structural operations (delete, cut, duplicate) share when they
// take graphics out of a picture: the graphic that followed each one is
// replayed over what it affected, and the damage is gathered for one
// display update at the end.
#pragma once

#include "foundation/bbox.h"
#include "foundation/types.h"

class GRAPHIC;
class LENS_REF_LIB;
class PICTURE;

struct STRUCTURE_EDIT {
    explicit STRUCTURE_EDIT(PICTURE *picture);

    // Takes the graphic out of the current op layer (a lens also out of the
    // lens references), drops its cached rendering and replays from the
    // graphic after it, unless it is skipped.  The caller deletes it.
    void removeGraphic(GRAPHIC *graphic, Boolean whole_area);
    // Deletes a graphic with its region and the region's outline.
    static void deleteGraphic(GRAPHIC *graphic);
    // Notes the gathered damage, when there is any.
    void noteDamage();

    PICTURE *picture = nullptr;
    LENS_REF_LIB *refs = nullptr;
    BBOX roiDamage;
    BBOX clipDamage;
};
