/*
 * Lists, creates and removes the library files of a folder, keeping three things in step: the file
 * on disk, the library object in the session's cache and the ELEMENT in the directory's list.
 * Listing refills the element list from the files that the directory's own _validate accepts.
 * Creation clears the name on disk, takes the object from the cache, writes it and then adds its
 * element; removal deletes the file before it gives up the object. Errors are left pending and
 * tested after the steps that can fail, so a step runs only when those before it succeeded.
 */
#include "picture/libraries/library_directories.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "foundation/os_file.h"
#include "foundation/session_services.h"
#include "picture/libraries/typed_lists.h"
#include "picture/libraries/element.h"
#include "picture/libraries/library_caches.h"
#include "picture/libraries/library_files.h"
#include "platform/file_system.h"

namespace {

const char RENAMED_ITEM[] = "Renamed Item";

// The caches belong to the session; without one there is nothing to ask.
SESSION_SERVICES *requireSession(const char *where)
{
    // A null return comes with the error already reported, so callers just return.
    SESSION_SERVICES *session = SESSION_SERVICES::current();
    if (session == nullptr)
        reportError(-19800, "session is not initialized", where);
    return session;
}

// Rebuilds the directory's list from the library files of its folder.
void listLibraries(OS_DIRECTORY *directory, const char *where)
{
    CALL_GUARD guard;
    // Emptied before the folder is looked at, so a path that is no folder gives an empty list
    // without an error, not the entries of the last call.
    directory->removeAllElements();
    const char *folder = directory->viewPath()->viewString();
    if (pathKind(folder) != PATH_FOLDER)
        return;
    std::vector<FOLDER_ENTRY> entries;
    listFolder(folder, &entries);
    TY_PATH path(folder);
    for (const FOLDER_ENTRY &entry : entries) {
        if (entry.kind != PATH_PLAIN_FILE)
            continue;
        // The one path object serves the whole loop, so it is set back to the folder before each
        // name is put on it.
        path.setPathName(folder);
        path.setFileName(entry.name.c_str());
        int32_t type = 0;
        // The virtual call lets each kind of directory choose its files and supplies the type for
        // the element. An error here ends the listing with the elements added so far.
        Boolean accepted = directory->_validate(path.viewString(), &type);
        if (errorPending())
            return;
        if (!accepted)
            continue;
        ELEMENT *element = checkedNew<ELEMENT>(where, entry.name.c_str(), type, directory);
        if (element == nullptr)
            return;
        directory->addElement(element);
        // An element that could not be added has no owner yet and is deleted here.
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            delete element;
            return;
        }
    }
}

// A file where a new library is to be made is moved aside inside the same
// folder, to "Renamed Item" or, when that is taken, "Renamed Item 2" and so
// on.  A file that cannot be moved stops the creation: nothing is ever
// overwritten.
bool moveAside(const TY_PATH *path, const TY_PATH *folder, int32_t code, const char *where)
{
    // Anything but PATH_NONE counts as in the way, a folder as well as a file.
    if (pathKind(path->viewString()) == PATH_NONE)
        return true;
    // The names tried run from "Renamed Item" (n = 1) and "Renamed Item 2" to "Renamed Item 1000";
    // when all are taken the loop ends and the error below is reported.
    for (int n = 1; n <= 1000; ++n) {
        std::string name = RENAMED_ITEM;
        if (n > 1)
            name += " " + std::to_string(n);
        TY_PATH target(folder->viewString());
        target.setFileName(name.c_str());
        if (pathKind(target.viewString()) != PATH_NONE)
            continue;
        if (moveFile(path->viewString(), target.viewString()))
            return true;
        // The name was free but the move failed; further names are not tried.
        break;
    }
    reportError(code, "The file in the way of the new library cannot be moved aside", where);
    return false;
}

// A library name is a plain file name of the folder.
bool checkName(const char *name, int32_t code, const char *where)
{
    // A slash would lead out of the folder, and "." and ".." name folders: "a/b" is refused, while
    // ".a" passes. The null test must stay first, as the others read the string.
    if (name == nullptr || name[0] == '\0' || std::strchr(name, '/') != nullptr || std::strcmp(name, ".") == 0 ||
        std::strcmp(name, "..") == 0) {
        reportError(code, "Invalid name value", where);
        return false;
    }
    return true;
}

// Creation of a library of a kind in a directory: the steps the pattern
// and texture directories share.
template <class LIBRARY, class CACHE>
void createLibrary(OS_DIRECTORY *directory, const char *name, LIBRARY **library_ptr, CACHE *cache,
                   int32_t element_type, int32_t code, const char *where)
{
    CALL_GUARD guard;
    if (!checkName(name, code, where))
        return;
    TY_PATH path(directory->viewPath()->viewString());
    path.setFileName(name);
    // Must come before the library is created, since create works on this same path.
    if (!moveAside(&path, directory->viewPath(), code, where))
        return;
    LIBRARY *library = nullptr;
    Boolean is_new = FALSE;
    // The cache owns the object from here on, and it may be one that was already cached for this
    // path.
    cache->get(&path, &library, &is_new);
    if (errorPending())
        return;
    library->create();
    if (errorPending())
        return;
    // canRemove turns down an acquired library, so the hold is given up before the library is
    // listed and handed back.
    library->release(FALSE);
    if (errorPending())
        return;
    ELEMENT *element = new (std::nothrow) ELEMENT(name, element_type, directory);
    if (element == nullptr)
        reportOutOfMemory(where);
    else if (!errorPending())
        directory->addElement(element);
    // One exit for a failed allocation, a failed element constructor and a failed add; deleting a
    // null element does nothing. The library is destroyed first, then taken off the cache and only
    // then deleted, because the cache must not keep a pointer to a deleted object.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete element;
        library->destroy();
        cache->remove(library);
        delete library;
        return;
    }
    *library_ptr = library;
}

// Removal of a library element of the directory's own kind: its library,
// through the element and the session's cache, is deleted from disk and
// taken off the cache, unless it is acquired.
template <class LIBRARY, class CACHE>
void removeLibrary(ELEMENT *element, void (ELEMENT::*view_library)(LIBRARY **),
                   void (SESSION_SERVICES::*view_cache)(CACHE **), int32_t code, const char *message, const char *where)
{
    // The two member pointers pick the kind: for brushes, viewBrushLib of the element and
    // viewBrushLibCache of the session. The directory's element is not deleted here.
    CALL_GUARD guard;
    LIBRARY *library = nullptr;
    (element->*view_library)(&library);
    if (errorPending())
        return;
    SESSION_SERVICES *session = requireSession(where);
    if (session == nullptr)
        return;
    CACHE *cache = nullptr;
    (session->*view_cache)(&cache);
    if (errorPending())
        return;
    Boolean can_remove = FALSE;
    // The static test of the brush cache serves every kind. It also refuses a null library, so the
    // calls below have an object to work on.
    BRUSH_LIB_CACHE::canRemove(library, &can_remove);
    if (!can_remove) {
        reportError(code, message, where);
        return;
    }
    // The disk comes first: if this fails, the object is still cached and usable.
    library->remove();
    if (errorPending())
        return;
    // The cache's remove only unlinks. Without it the cache's destructor would delete the library
    // a second time.
    cache->remove(library);
    delete library;
}

} // namespace

// ---------------------------------------------------------------------------
// Brush libraries

Boolean BRUSH_LIB_DIRECTORY::_validate(const char *file_path, int32_t *type_ptr)
{
    *type_ptr = ELEMENT_BRUSH_LIBRARY;
    // The type is written even for a file that is refused; listLibraries reads it only after
    // acceptance.
    TY_PATH path(file_path);
    return BRUSH_LIBRARY::isBrushLibrary(&path);
}

void BRUSH_LIB_DIRECTORY::_remove(ELEMENT *elmt_ptr)
{
    CALL_GUARD guard;
    const char *where = "BRUSH_LIB_DIRECTORY::_remove( ELEMENT *elmt_ptr )";
    int32_t element_type = elmt_ptr->viewType();
    // Elements of these two types are no libraries of the directory's kind and have no place in
    // the cache, so they take the inherited route.
    if (element_type == ELEMENT_KEEP_ON_REMOVE || element_type == ELEMENT_DELETE_ON_REMOVE) {
        _removeOthers(elmt_ptr);
        return;
    }
    if (element_type != ELEMENT_BRUSH_LIBRARY) {
        reportError(-27400, "Invalid element type", where);
        return;
    }
    removeLibrary(elmt_ptr, &ELEMENT::viewBrushLib, &SESSION_SERVICES::viewBrushLibCache, 27400, "Cannot remove brush library", where);
}

// ---------------------------------------------------------------------------
// Pattern libraries

void PATTERN_LIB_DIRECTORY::viewElements(ELEMENT_LIST **list_ptr)
{
    CALL_GUARD guard;
    // Each call reads the folder again, so files added or gone since the last call show up, and
    // elements seen earlier are no longer the ones in the list. The caller gets the directory's
    // own list, not a copy.
    listLibraries(this, "PATTERN_LIB_DIRECTORY:viewElements( ELEMENT_LIST ** )");
    if (errorPending())
        return;
    *list_ptr = elements;
}

Boolean PATTERN_LIB_DIRECTORY::_validate(const char *file_path, int32_t *type_ptr)
{
    *type_ptr = ELEMENT_PATTERN_LIBRARY;
    TY_PATH path(file_path);
    return PATTERN_LIBRARY::isPatternLibrary(&path);
}

void PATTERN_LIB_DIRECTORY::_remove(ELEMENT *elmt_ptr)
{
    CALL_GUARD guard;
    const char *where = "PATTERN_LIB_DIRECTORY::_remove( ELEMENT *elmt_ptr )";
    int32_t element_type = elmt_ptr->viewType();
    if (element_type == ELEMENT_KEEP_ON_REMOVE || element_type == ELEMENT_DELETE_ON_REMOVE) {
        _removeOthers(elmt_ptr);
        return;
    }
    TY_PATH path;
    elmt_ptr->viewPath(&path);
    // Besides the element's type, the file itself must still pass as a pattern library; the brush
    // and texture directories test the type alone.
    if (element_type != ELEMENT_PATTERN_LIBRARY || !PATTERN_LIBRARY::isPatternLibrary(&path)) {
        // The file test may have left an error of its own, which is kept in preference to this
        // more general one.
        if (!errorPending())
            reportError(-27300, "Invalid element type", where);
        return;
    }
    removeLibrary(elmt_ptr, &ELEMENT::viewPatternLib, &SESSION_SERVICES::viewPatternLibCache, 27300, "Cannot remove pattern library", where);
}

void PATTERN_LIB_DIRECTORY::createPatternLib(const char *name, PATTERN_LIBRARY **library_ptr)
{
    CALL_GUARD guard;
    const char *where = "PATTERN_LIB_DIRECTORY:createPatternLib( char *, PATTERN_LIBRARY ** )";
    PATTERN_LIB_CACHE *cache = nullptr;
    SESSION_SERVICES *session = requireSession(where);
    // The cache is needed before anything on disk is touched: without a session no file is moved
    // aside.
    if (session == nullptr)
        return;
    session->viewPatternLibCache(&cache);
    if (errorPending())
        return;
    // The one code, -27301, covers both a bad name and a file that cannot be moved; library_ptr is
    // written only on full success.
    createLibrary(this, name, library_ptr, cache, ELEMENT_PATTERN_LIBRARY, -27301, where);
}

// ---------------------------------------------------------------------------
// Texture libraries

void TEXTURE_LIB_DIRECTORY::viewElements(ELEMENT_LIST **list_ptr)
{
    CALL_GUARD guard;
    listLibraries(this, "TEXTURE_LIB_DIRECTORY:viewElements( ELEMENT_LIST ** )");
    if (errorPending())
        return;
    *list_ptr = elements;
}

Boolean TEXTURE_LIB_DIRECTORY::_validate(const char *file_path, int32_t *type_ptr)
{
    *type_ptr = ELEMENT_TEXTURE_LIBRARY;
    TY_PATH path(file_path);
    return TEXTURE_LIBRARY::isTextureLibrary(&path);
}

void TEXTURE_LIB_DIRECTORY::_remove(ELEMENT *elmt_ptr)
{
    CALL_GUARD guard;
    const char *where = "TEXTURE_LIB_DIRECTORY::_remove( ELEMENT *elmt_ptr )";
    int32_t element_type = elmt_ptr->viewType();
    if (element_type == ELEMENT_KEEP_ON_REMOVE || element_type == ELEMENT_DELETE_ON_REMOVE) {
        _removeOthers(elmt_ptr);
        return;
    }
    if (element_type != ELEMENT_TEXTURE_LIBRARY) {
        reportError(-46900, "Invalid element type", where);
        return;
    }
    // An acquired library is refused with 46900, a wrong element type above with -46900, so the
    // sign tells the two apart.
    removeLibrary(elmt_ptr, &ELEMENT::viewTextureLib, &SESSION_SERVICES::viewTextureLibCache, 46900, "Cannot remove texture library", where);
}

void TEXTURE_LIB_DIRECTORY::createTextureLib(const char *name, TEXTURE_LIBRARY **library_ptr)
{
    CALL_GUARD guard;
    const char *where = "TEXTURE_LIB_DIRECTORY:createTextureLib( char *, TEXTURE_LIBRARY ** )";
    TEXTURE_LIB_CACHE *cache = nullptr;
    SESSION_SERVICES *session = requireSession(where);
    if (session == nullptr)
        return;
    session->viewTextureLibCache(&cache);
    if (errorPending())
        return;
    createLibrary(this, name, library_ptr, cache, ELEMENT_TEXTURE_LIBRARY, -46901, where);
}

// Asks the disk alone: neither the cache nor the directory's element list is consulted, and the
// name is not tested as checkName does.
void TEXTURE_LIB_DIRECTORY::isNameFree(const TY_PATH *path, Boolean *is_free_ptr)
{
    *is_free_ptr = OS_FILE::exists(path) ? FALSE : TRUE;
}
