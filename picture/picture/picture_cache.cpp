/*
 * Holds PICTURE objects in one list and looks them up by file path, so a path already held yields
 * the same object instead of a second one. Lookups scan the list from its first member; a miss in
 * either getter makes a picture and appends it. The cache owns what it lists until a picture is
 * removed, when ownership passes to the caller. Search and removal share the list's current
 * position, so nothing may move it between them.
 */
#include "picture/libraries/picture_cache.h"

#include <cstring>
#include <new>
#include <string>

#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "foundation/ty_path.h"
#include "picture/libraries/typed_lists.h"
#include "picture/picture/picture.h"

PICTURE_CACHE::PICTURE_CACHE()
{
    CALL_GUARD guard;
    // A failed allocation leaves the list null, which the other methods test for before they use
    // it.
    list = new (std::nothrow) PICTURE_CACHE_LIST();
    if (list == nullptr)
        reportOutOfMemory("PICTURE_CACHE::PICTURE_CACHE( )");
}

PICTURE_CACHE::~PICTURE_CACHE()
{
    CALL_GUARD guard;
    if (list == nullptr)
        return;
    LL_Member member = nullptr;
    Boolean found = FALSE;
    // Each pass starts again from the first member, since the one just visited has been unlinked;
    // the loop ends once the list is empty.
    for (list->viewFirst(&member, &found); found; list->viewFirst(&member, &found)) {
        list->remove();
        delete static_cast<PICTURE *>(member);
    }
    delete list;
    list = nullptr;
}

void PICTURE_CACHE::find(const TY_PATH *path, PICTURE **picture_ptr, Boolean *found_ptr)
{
    *picture_ptr = nullptr;
    *found_ptr = FALSE;
    if (list == nullptr || path == nullptr)
        return;
    LL_Member member = nullptr;
    Boolean more = FALSE;
    for (list->viewFirst(&member, &more); more; list->viewNext(&member, &more)) {
        PICTURE *picture = static_cast<PICTURE *>(member);
        const TY_PATH *picture_path = picture->viewFilePath();
        if (picture_path != nullptr && picture_path->equals(path)) {
            *picture_ptr = picture;
            *found_ptr = TRUE;
            // Returning here leaves the list positioned on the match, which remove() depends on.
            return;
        }
    }
}

void PICTURE_CACHE::getByPath(const TY_PATH *path, PICTURE **picture_ptr, Boolean *is_new_ptr)
{
    CALL_GUARD guard;
    const char where[] = "PICTURE_CACHE::getByPath( TY_PATH *, PICTURE **, Boolean * )";
    *picture_ptr = nullptr;
    *is_new_ptr = FALSE;
    if (list == nullptr || path == nullptr) {
        reportInvalidInvocation(where);
        return;
    }
    Boolean found = FALSE;
    find(path, picture_ptr, &found);
    if (found)
        return;
    PICTURE *picture = checkedNew<PICTURE>(where, path);
    if (picture == nullptr)
        return;
    list->addAtEnd(picture);
    // The list did not take the picture, so it is still this call's to delete. The outputs are set
    // only after this check and stay null and FALSE on failure.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete picture;
        return;
    }
    *picture_ptr = picture;
    *is_new_ptr = TRUE;
}

void PICTURE_CACHE::remove(const TY_PATH *path, PICTURE **picture_ptr, Boolean *found_ptr)
{
    CALL_GUARD guard;
    find(path, picture_ptr, found_ptr);
    // Unlinks the member find() stopped at. The picture is not deleted: the caller receives it
    // through picture_ptr.
    if (*found_ptr)
        list->remove();
}

void PICTURE_CACHE::sourcePathOf(const TY_PATH *path, TY_PATH *source_path)
{
    source_path->setPathName(path);
    const char *name = path->viewFileName();
    if (name == nullptr)
        return;
    const char *offline = std::strstr(name, ".offline");
    if (offline == nullptr)
        return;
    // Cuts at the first match and drops all that follows, extension included: "cat.offline.tif"
    // has its match at offset 3 and becomes "cat".
    source_path->setFileName(std::string(name, size_t(offline - name)).c_str());
}

void PICTURE_CACHE::get(const PICTURE *picture, PICTURE **picture_ptr, Boolean *is_new_ptr)
{
    CALL_GUARD guard;
    const char where[] = "PICTURE_CACHE::get( PICTURE *, PICTURE **, Boolean * )";
    *picture_ptr = nullptr;
    const TY_PATH *path = picture != nullptr ? picture->viewFilePath() : nullptr;
    if (list == nullptr || path == nullptr) {
        reportInvalidInvocation(where);
        return;
    }
    // The search uses the source's path, so an offline copy yields its source's picture, not
    // itself.
    TY_PATH source_path;
    sourcePathOf(path, &source_path);
    Boolean found = FALSE;
    find(&source_path, picture_ptr, &found);
    if (found)
        return;
    PICTURE *made = checkedNew<PICTURE>(where, &source_path);
    if (made == nullptr)
        return;
    list->addAtEnd(made);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete made;
        return;
    }
    *picture_ptr = made;
    *is_new_ptr = TRUE;
}
