/*
 * Destructors that call removeAll under a CALL_GUARD while the list is still whole, before the
 * LINKED_LIST base goes.
 */
#include "picture/libraries/typed_lists.h"

#include "foundation/error_slots.h"

BRUSH_LIB_LIST::~BRUSH_LIB_LIST()
{
    CALL_GUARD guard;
    removeAll();
}

ELEMENT_LIST::~ELEMENT_LIST()
{
    CALL_GUARD guard;
    removeAll();
}

TEXTURE_LIB_LIST::~TEXTURE_LIB_LIST()
{
    CALL_GUARD guard;
    removeAll();
}

PICTURE_CACHE_LIST::~PICTURE_CACHE_LIST()
{
    CALL_GUARD guard;
    removeAll();
}
