/*
 * Recognises picture files and removes picture elements from a folder. Removal gets the picture
 * from its element, refuses while it is open, then takes it out of the session's cache by path and
 * deletes it. Other removable element types go to _removeOthers.
 */
#include "picture/picture_directory.h"

#include "foundation/error_slots.h"
#include "foundation/session_services.h"
#include "foundation/ty_path.h"
#include "picture/element.h"
#include "picture/picture.h"
#include "picture/picture_cache.h"

Boolean PICTURE_DIRECTORY::_validate(const char *file_name, int32_t *type_ptr)
{
    CALL_GUARD guard;
    *type_ptr = ELEMENT_PICTURE;
    if (file_name == nullptr)
        return FALSE;
    TY_PATH file_path(file_name);
    return PERS_OBJECT_FILE::isPersObjectFile(&file_path);
}

void PICTURE_DIRECTORY::_remove(ELEMENT *elmt_ptr)
{
    CALL_GUARD guard;
    const char where[] = "PICTURE_DIRECTORY::_remove( ELEMENT * )";
    // A null element gets type 0 and so ends in the invalid-type error below.
    const int32_t type = elmt_ptr != nullptr ? elmt_ptr->viewType() : 0;
    if (type == ELEMENT_KEEP_ON_REMOVE || type == ELEMENT_DELETE_ON_REMOVE) {
        _removeOthers(elmt_ptr);
        return;
    }
    if (type != ELEMENT_PICTURE) {
        reportError(ERR_INVALID_ELEMENT_TYPE, "Invalid element type", where);
        return;
    }
    PICTURE *picture = nullptr;
    elmt_ptr->viewPicture(&picture);
    if (errorPending() || picture == nullptr)
        return;
    // Error codes of failures are negative; an open picture is one.
    if (picture->isAcquired()) {
        reportError(ERR_PICTURE_IN_USE, "Cannot remove picture", where);
        return;
    }
    PICTURE_CACHE *cache = nullptr;
    if (SESSION_SERVICES *session = SESSION_SERVICES::current())
        session->viewPictureCache(&cache);
    if (cache == nullptr)
        return;
    PICTURE *taken = nullptr;
    Boolean found = FALSE;
    cache->remove(picture->viewFilePath(), &taken, &found);
    // The cache gives up ownership on a match, so the delete falls here; a picture it does not
    // hold is left alone.
    if (found)
        delete taken;
}
