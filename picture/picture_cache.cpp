/*
 * Keeps one PICTURE per file path in a list that owns them. Lookup, creation and removal share one
 * linear search, which leaves the list positioned on its match. Pictures still held are deleted
 * with the cache; one taken out by remove belongs to the caller.
 */
#include "picture/picture_cache.h"

#include <new>

#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "foundation/ty_path.h"
#include "picture/typed_lists.h"
#include "picture/picture.h"

PICTURE_CACHE::PICTURE_CACHE()
{
    CALL_GUARD guard;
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
    // Each round starts at the first member again because the previous one has left the list,
    // which happens before its delete so that the list holds no dead pointer.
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
    // A missing list or null path counts as not found, without an error; remove relies on this to
    // stay off a null list.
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
    // A picture that could not be listed has no owner, so it is deleted here and the results stay
    // null and FALSE.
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
    // Takes out the member find stopped at, so nothing may move the list's position in between.
    if (*found_ptr)
        list->remove();
}
