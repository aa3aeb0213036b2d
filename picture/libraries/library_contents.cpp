// The contents of the texture and medium libraries: search by name,
// insertion and removal on the root's element list.
#include <cstring>
#include <new>
#include <string>

#include "foundation/checked_new.h"
#include "picture/libraries/element_lists.h"
#include "foundation/error_slots.h"
#include "foundation/sm_file.h"
#include "foundation/ty_path.h"
#include "picture/libraries/library_files.h"
#include "picture/libraries/media.h"
#include "picture/libraries/texture.h"

namespace {

// The root's list of the library's kind, null when the root holds none.
template <class LIST>
LIST *listOf(PERS_OBJECT_FILE *library)
{
    CALL_GUARD guard;
    PERS_OBJECT *contents = nullptr;
    library->viewRootRef1(&contents);
    if (errorPending())
        return nullptr;
    return dynamic_cast<LIST *>(contents);
}

// One walk from the first member: the first member of the class whose name,
// read by `view_name` into a buffer of NAME_BYTES + 1, equals the given one
// byte for byte.  Null when there is none or the walk failed.
template <class MEMBER, size_t NAME_BYTES, class LIST>
MEMBER *findByName(LIST *list, const vchar *name, void (MEMBER::*view_name)(char *) const)
{
    CALL_GUARD guard;
    if (list == nullptr || name == nullptr)
        return nullptr;
    char stored[NAME_BYTES + 1];
    PERS_OBJECT *member = nullptr;
    Boolean found = FALSE;
    for (list->viewFirst(&member, &found); found && !errorPending(); list->viewNext(&member, &found)) {
        MEMBER *candidate = isPersObjectRef(member) ? dynamic_cast<MEMBER *>(member) : nullptr;
        if (candidate == nullptr)
            continue;
        (candidate->*view_name)(stored);
        if (std::strcmp(stored, name) == 0)
            return candidate;
    }
    return nullptr;
}

// Appends a new texture made from the box of the source (and, when given,
// a second image from the box of the second source) through the library's
// raster manager; the texture names the library by the last component of
// its path.  A failure leaves the list as it was.
void addNewTexture(TEXTURE_LIBRARY *library, PIX_STORE *source, const BBOX &box, vchar *name, PIX_STORE *source2,
                   const BBOX &box2, const char *where)
{
    CALL_GUARD guard;
    TEXTURE_ELEMENT_LIST *list = listOf<TEXTURE_ELEMENT_LIST>(library);
    if (errorPending())
        return;
    if (list == nullptr) {
        reportError(ERR_DAMAGED_OBJECT, "The library has no texture list", where);
        return;
    }
    OP_RASTER_MGR *mgr = nullptr;
    library->viewOpRasterMgr(&mgr);
    const TY_PATH *path = library->viewStore() != nullptr ? library->viewStore()->viewPath() : nullptr;
    std::string library_name = path != nullptr ? path->viewFileName() : "";
    TEXTURE *texture = checkedNew<TEXTURE>(where, TEXTURE::newArgs());
    if (texture == nullptr)
        return;
    texture->createFrom(source, box, mgr, name, source2, box2, library_name.data());
    if (!errorPending())
        list->addAtEnd(texture);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete texture;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Textures

void TEXTURE_LIBRARY::viewTextures(TEXTURE_ELEMENT_LIST **list_ptr)
{
    CALL_GUARD guard;
    *list_ptr = listOf<TEXTURE_ELEMENT_LIST>(this);
}

void TEXTURE_LIBRARY::findTexture(const vchar *name, TEXTURE **texture_ptr)
{
    CALL_GUARD guard;
    *texture_ptr = nullptr;
    TEXTURE_ELEMENT_LIST *list = listOf<TEXTURE_ELEMENT_LIST>(this);
    if (errorPending())
        return;
    TEXTURE *texture = findByName<TEXTURE, TEXTURE_NAME_BYTES>(list, name, &TEXTURE::viewName);
    if (errorPending())
        return;
    *texture_ptr = texture;
}

void TEXTURE_LIBRARY::addTexture(PIX_STORE *source, const BBOX &box, vchar *name)
{
    CALL_GUARD guard;
    addNewTexture(this, source, box, name, nullptr, box,
                  "TEXTURE_LIBRARY::addTexture( PIX_STORE *, const BBOX&, vchar * )");
}

void TEXTURE_LIBRARY::addTextureFrom(PIX_STORE *source, const BBOX &box, vchar *name, PIX_STORE *source2,
                                     const BBOX &box2)
{
    CALL_GUARD guard;
    addNewTexture(this, source, box, name, source2, box2,
                  "TEXTURE_LIBRARY::addTextureFrom( PIX_STORE *, const BBOX&, vchar *, PIX_STORE *, const BBOX& )");
}

void TEXTURE_LIBRARY::removeTexture(TEXTURE *texture)
{
    CALL_GUARD guard;
    if (texture == nullptr)
        return;
    TEXTURE_ELEMENT_LIST *list = listOf<TEXTURE_ELEMENT_LIST>(this);
    if (errorPending() || list == nullptr)
        return;
    // Only a texture of this library is deleted: any other may still be a
    // member elsewhere.
    Boolean found = FALSE;
    list->findMember(texture, &found);
    if (errorPending() || !found)
        return;
    list->removeMember(texture);
    if (errorPending())
        return;
    delete texture;
}

// ---------------------------------------------------------------------------
// Media

void MEDIUM_LIBRARY::addMedia(MEDIA *media)
{
    CALL_GUARD guard;
    if (media == nullptr)
        return;
    MEDIA_ELEMENT_LIST *list = listOf<MEDIA_ELEMENT_LIST>(this);
    if (errorPending())
        return;
    if (list == nullptr) {
        reportError(ERR_DAMAGED_OBJECT, "The library has no media list", "MEDIUM_LIBRARY::addMedia( MEDIA * )");
        return;
    }
    list->addAtEnd(media);
}

void MEDIUM_LIBRARY::findMedia(const vchar *name, MEDIA **media_ptr, Boolean *found_ptr)
{
    CALL_GUARD guard;
    *found_ptr = FALSE;
    MEDIA_ELEMENT_LIST *list = listOf<MEDIA_ELEMENT_LIST>(this);
    if (errorPending())
        return;
    MEDIA *media = findByName<MEDIA, MEDIA_NAME_BYTES>(list, name, &MEDIA::viewName);
    if (errorPending() || media == nullptr)
        return;
    *media_ptr = media;
    *found_ptr = TRUE;
}
