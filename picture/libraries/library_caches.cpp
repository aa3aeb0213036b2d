/*
 * Keeps the open library objects of each kind in one linked list and finds them again by the path
 * of their disk file. The three cache classes hold no logic of their own beyond their list: get,
 * findCachedFile and remove pass it to shared helpers. A get searches first and, on a miss, builds
 * the library and appends it, while a remove only unlinks. The lists hold plain PERS_OBJECT_FILE
 * pointers which the templates cast back unchecked, so a list must hold libraries of its own
 * cache's class only.
 */
#include "picture/libraries/library_caches.h"

#include <new>

#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "foundation/sm_file.h"
#include "foundation/ty_path.h"
#include "picture/libraries/library_files.h"

PATTERN_LIB_LIST::~PATTERN_LIB_LIST()
{
    // PATTERN_LIB_CACHE deletes the libraries before it deletes this list, so the pointers still
    // held here may lead to deleted objects and must not be followed.
    removeAll();
}

// Both outputs are set before the first exit, so a null list or path reads as an ordinary miss.
void findCachedFile(LINKED_LIST *list, const TY_PATH *path, PERS_OBJECT_FILE **file_ptr, Boolean *is_found_ptr)
{
    *is_found_ptr = FALSE;
    *file_ptr = nullptr;
    if (list == nullptr || path == nullptr)
        return;
    LL_Member member = nullptr;
    Boolean found = FALSE;
    for (list->viewFirst(&member, &found); found; list->viewNext(&member, &found)) {
        PERS_OBJECT_FILE *file = static_cast<PERS_OBJECT_FILE *>(member);
        SM_FILE *store = file->viewStore();
        // A library without a store, or whose store has no path, can't match and is passed over.
        const TY_PATH *file_path = store != nullptr ? store->viewPath() : nullptr;
        if (file_path != nullptr && file_path->equals(path)) {
            *file_ptr = file;
            *is_found_ptr = TRUE;
            return;
        }
    }
}

namespace {

// The cache operations are one pattern over three list and library classes.
template <class LIBRARY>
void getLibrary(LINKED_LIST *list, const TY_PATH *path, LIBRARY **library_ptr, Boolean *is_new_ptr,
                const char *where)
{
    CALL_GUARD guard;
    *is_new_ptr = FALSE;
    PERS_OBJECT_FILE *file = nullptr;
    Boolean found = FALSE;
    findCachedFile(list, path, &file, &found);
    if (found) {
        *library_ptr = static_cast<LIBRARY *>(file);
        return;
    }
    // Reached only on a miss: the list is null when the cache's constructor got no memory for it,
    // and the new library would then have no owner.
    if (list == nullptr) {
        reportInvalidInvocation(where);
        return;
    }
    LIBRARY *library = new (std::nothrow) LIBRARY(path);
    if (library == nullptr) {
        reportOutOfMemory(where);
        return;
    }
    // The walks read members back as PERS_OBJECT_FILE, so the pointer is converted to that base
    // before it is stored, and the same value is used to take it off.
    PERS_OBJECT_FILE *member = library;
    if (!errorPending())
        list->addAtEnd(member);
    // Catches an error left by the library's constructor as well as a failed append. The member
    // comes off the list before the delete, so that no later search meets a dead pointer;
    // library_ptr stays unwritten.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        list->removeMember(member);
        delete library;
        return;
    }
    *library_ptr = library;
    *is_new_ptr = TRUE;
}

template <class LIBRARY>
void findCachedAs(LINKED_LIST *list, const TY_PATH *path, LIBRARY **library_ptr, Boolean *is_found_ptr)
{
    // On a miss library_ptr keeps what the caller had in it, unlike file_ptr in the untyped
    // search; only is_found_ptr tells.
    PERS_OBJECT_FILE *file = nullptr;
    findCachedFile(list, path, &file, is_found_ptr);
    if (*is_found_ptr)
        *library_ptr = static_cast<LIBRARY *>(file);
}

void removeLibrary(LINKED_LIST *list, PERS_OBJECT_FILE *library)
{
    if (library != nullptr && list != nullptr)
        list->removeMember(library);
}

// Ends a cache: the libraries go first, then the list that names them. With release_acquired (the
// texture cache alone) a library still held is released before its delete; the other two caches
// delete theirs as they are.
void deleteLibraries(LINKED_LIST *list, bool release_acquired)
{
    if (list == nullptr)
        return;
    LL_Member member = nullptr;
    Boolean found = FALSE;
    for (list->viewFirst(&member, &found); found; list->viewNext(&member, &found)) {
        PERS_OBJECT_FILE *library = static_cast<PERS_OBJECT_FILE *>(member);
        if (release_acquired && library->isAcquired()) {
            NESTED_LEVEL cleanup;
            library->release(FALSE);
        }
        delete library;
    }
    delete list;
}

} // namespace

// ---------------------------------------------------------------------------

BRUSH_LIB_CACHE::BRUSH_LIB_CACHE()
{
    CALL_GUARD guard;
    libraryList = checkedNew<BRUSH_LIB_LIST>("BRUSH_LIB_CACHE::BRUSH_LIB_CACHE( )");
}

BRUSH_LIB_CACHE::~BRUSH_LIB_CACHE()
{
    CALL_GUARD guard;
    deleteLibraries(libraryList, false);
}

void BRUSH_LIB_CACHE::get(const TY_PATH *path, BRUSH_LIBRARY **library_ptr, Boolean *is_new_ptr)
{
    getLibrary(libraryList, path, library_ptr, is_new_ptr, "BRUSH_LIB_CACHE::get( TY_PATH *, BRUSH_LIBRARY **, Boolean * )");
}

void BRUSH_LIB_CACHE::findCachedFile(const TY_PATH *path, BRUSH_LIBRARY **library_ptr, Boolean *is_found_ptr)
{
    // Inside the class this name hides the free findCachedFile, which is therefore reached through
    // the helper.
    findCachedAs(libraryList, path, library_ptr, is_found_ptr);
}

// Null answers FALSE too, so a caller that asks here first needs no null test of its own before it
// uses the library.
void BRUSH_LIB_CACHE::canRemove(PERS_OBJECT_FILE *library, Boolean *can_remove_ptr)
{
    *can_remove_ptr = library != nullptr && !library->isAcquired() ? TRUE : FALSE;
}

void BRUSH_LIB_CACHE::remove(PERS_OBJECT_FILE *library) { removeLibrary(libraryList, library); }

// ---------------------------------------------------------------------------

PATTERN_LIB_CACHE::PATTERN_LIB_CACHE()
{
    CALL_GUARD guard;
    libraryList = checkedNew<PATTERN_LIB_LIST>("PATTERN_LIB_CACHE::PATTERN_LIB_CACHE( )");
}

PATTERN_LIB_CACHE::~PATTERN_LIB_CACHE()
{
    CALL_GUARD guard;
    deleteLibraries(libraryList, false);
}

void PATTERN_LIB_CACHE::get(const TY_PATH *path, PATTERN_LIBRARY **library_ptr, Boolean *is_new_ptr)
{
    getLibrary(libraryList, path, library_ptr, is_new_ptr, "PATTERN_LIB_CACHE::get( vfsPath *, PATTERN_LIBRARY **, Boolean * )");
}

void PATTERN_LIB_CACHE::findCachedFile(const TY_PATH *path, PATTERN_LIBRARY **library_ptr, Boolean *is_found_ptr)
{
    findCachedAs(libraryList, path, library_ptr, is_found_ptr);
}

void PATTERN_LIB_CACHE::remove(PERS_OBJECT_FILE *library) { removeLibrary(libraryList, library); }

// ---------------------------------------------------------------------------

TEXTURE_LIB_CACHE::TEXTURE_LIB_CACHE()
{
    CALL_GUARD guard;
    libraryList = checkedNew<TEXTURE_LIB_LIST>("TEXTURE_LIB_CACHE::TEXTURE_LIB_CACHE( )");
}

TEXTURE_LIB_CACHE::~TEXTURE_LIB_CACHE()
{
    CALL_GUARD guard;
    deleteLibraries(libraryList, true);
}

void TEXTURE_LIB_CACHE::get(const TY_PATH *path, TEXTURE_LIBRARY **library_ptr, Boolean *is_new_ptr)
{
    getLibrary(libraryList, path, library_ptr, is_new_ptr, "TEXTURE_LIB_CACHE::get( TY_PATH *, TEXTURE_LIBRARY **, Boolean * )");
}

void TEXTURE_LIB_CACHE::findCachedFile(const TY_PATH *path, TEXTURE_LIBRARY **library_ptr, Boolean *is_found_ptr)
{
    findCachedAs(libraryList, path, library_ptr, is_found_ptr);
}

void TEXTURE_LIB_CACHE::remove(PERS_OBJECT_FILE *library) { removeLibrary(libraryList, library); }
