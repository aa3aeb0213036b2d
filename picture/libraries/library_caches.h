// The caches of open library files, one object per path, so that every part
// of the system that names a library by its path works on the same object.
// A cache owns its library objects; an entry stays until it is removed or
// the cache goes.
#pragma once

#include "foundation/base_object.h"
#include "foundation/linked_list.h"
#include "picture/libraries/typed_lists.h"
#include "foundation/types.h"

class TY_PATH;
class PERS_OBJECT_FILE;
class BRUSH_LIBRARY;
class PATTERN_LIBRARY;
class TEXTURE_LIBRARY;

// The open pattern libraries of the pattern-library cache.
class PATTERN_LIB_LIST : public LINKED_LIST {
public:
    PATTERN_LIB_LIST() = default;
    ~PATTERN_LIB_LIST() override;
};

// The search shared by the caches: the first library whose store's disk
// file has exactly the path.
void findCachedFile(LINKED_LIST *list, const TY_PATH *path, PERS_OBJECT_FILE **file_ptr, Boolean *is_found_ptr);

class BRUSH_LIB_CACHE {
public:
    BRUSH_LIB_CACHE();
    virtual ~BRUSH_LIB_CACHE();
    BRUSH_LIB_CACHE(const BRUSH_LIB_CACHE &) = delete;
    BRUSH_LIB_CACHE &operator=(const BRUSH_LIB_CACHE &) = delete;

    // The cached library of the path, made (neither created nor opened) and
    // cached when there is none; new tells which.
    void get(const TY_PATH *path, BRUSH_LIBRARY **library_ptr, Boolean *is_new_ptr);
    void findCachedFile(const TY_PATH *path, BRUSH_LIBRARY **library_ptr, Boolean *is_found_ptr);
    // An acquired library must not be removed (shared by the three caches).
    static void canRemove(PERS_OBJECT_FILE *library, Boolean *can_remove_ptr);
    // Takes the library off the cache; the object is not deleted.
    void remove(PERS_OBJECT_FILE *library);

private:
    BRUSH_LIB_LIST *libraryList = nullptr;
};

class PATTERN_LIB_CACHE {
public:
    PATTERN_LIB_CACHE();
    virtual ~PATTERN_LIB_CACHE();
    PATTERN_LIB_CACHE(const PATTERN_LIB_CACHE &) = delete;
    PATTERN_LIB_CACHE &operator=(const PATTERN_LIB_CACHE &) = delete;

    void get(const TY_PATH *path, PATTERN_LIBRARY **library_ptr, Boolean *is_new_ptr);
    void findCachedFile(const TY_PATH *path, PATTERN_LIBRARY **library_ptr, Boolean *is_found_ptr);
    void remove(PERS_OBJECT_FILE *library);

private:
    PATTERN_LIB_LIST *libraryList = nullptr;
};

class TEXTURE_LIB_CACHE : public BASE_OBJECT {
public:
    TEXTURE_LIB_CACHE();
    // A library still acquired is released once before it is deleted.
    ~TEXTURE_LIB_CACHE() override;
    TEXTURE_LIB_CACHE(const TEXTURE_LIB_CACHE &) = delete;
    TEXTURE_LIB_CACHE &operator=(const TEXTURE_LIB_CACHE &) = delete;

    void get(const TY_PATH *path, TEXTURE_LIBRARY **library_ptr, Boolean *is_new_ptr);
    void findCachedFile(const TY_PATH *path, TEXTURE_LIBRARY **library_ptr, Boolean *is_found_ptr);
    void remove(PERS_OBJECT_FILE *library);

private:
    TEXTURE_LIB_LIST *libraryList = nullptr;
};
