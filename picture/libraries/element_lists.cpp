/*
 * Registers a builder for each typed element list under its persistent type number, and empties a
 * color list together with its members.
 */
#include "picture/libraries/element_lists.h"

#include "foundation/error_slots.h"
#include "foundation/pers_types.h"

namespace {

// Each number must equal the one in the list's TYPED_PERS_LIST base, as 76 does here.
PERS_TYPE_REGISTRAR brushRegistrar(76, buildPersObject<BRUSH_ELEMENT_LIST>);
PERS_TYPE_REGISTRAR patternRegistrar(130, buildPersObject<PATTERN_ELEMENT_LIST>);
PERS_TYPE_REGISTRAR textureRegistrar(184, buildPersObject<TEXTURE_ELEMENT_LIST>);
PERS_TYPE_REGISTRAR mediumRegistrar(190, buildPersObject<MEDIUM_ELEMENT_LIST>);
PERS_TYPE_REGISTRAR mediaRegistrar(191, buildPersObject<MEDIA_ELEMENT_LIST>);
PERS_TYPE_REGISTRAR imageClipRegistrar(231, buildPersObject<IMAGE_CLIP_ELEMENT_LIST>);
PERS_TYPE_REGISTRAR lensRegistrar(70, buildPersObject<LENS_ELEMENT_LIST>);
PERS_TYPE_REGISTRAR colorRegistrar(72, buildPersObject<COLOR_ELEMENT_LIST>);

} // namespace

void COLOR_ELEMENT_LIST::deleteMembers()
{
    CALL_GUARD guard;
    for (;;) {
        PERS_OBJECT *member = nullptr;
        Boolean found = FALSE;
        PERS_LINKED_LIST::viewFirst(&member, &found);
        if (errorPending() || !found)
            return;
        // If remove() fails the member is not deleted, since the list may still refer to it.
        remove();
        if (errorPending())
            return;
        delete member;
    }
}
