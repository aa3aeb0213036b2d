// The folders of library files, one kind each: they list the library files
// of their folder as ELEMENTs, create new libraries in it and remove them.
#pragma once

#include <cstdint>

#include "picture/libraries/os_directory.h"

class PATTERN_LIBRARY;
class TEXTURE_LIBRARY;

class BRUSH_LIB_DIRECTORY : public OS_DIRECTORY {
public:
    explicit BRUSH_LIB_DIRECTORY(const TY_PATH *path) : OS_DIRECTORY(path) {}
    Boolean _validate(const char *path, int32_t *type_ptr) override;
    void _remove(ELEMENT *elmt_ptr) override;
};

class PATTERN_LIB_DIRECTORY : public OS_DIRECTORY {
public:
    explicit PATTERN_LIB_DIRECTORY(const TY_PATH *path) : OS_DIRECTORY(path) {}
    void viewElements(ELEMENT_LIST **list_ptr) override;
    // Only pattern library files belong to the directory: other files of
    // the folder are neither listed nor removed.
    Boolean _validate(const char *path, int32_t *type_ptr) override;
    void _remove(ELEMENT *elmt_ptr) override;
    // A new library of that name in the folder; a file already there is
    // moved aside inside the folder first, never overwritten.
    void createPatternLib(const char *name, PATTERN_LIBRARY **library_ptr);
};

class TEXTURE_LIB_DIRECTORY : public OS_DIRECTORY {
public:
    explicit TEXTURE_LIB_DIRECTORY(const TY_PATH *path) : OS_DIRECTORY(path) {}
    void viewElements(ELEMENT_LIST **list_ptr) override;
    Boolean _validate(const char *path, int32_t *type_ptr) override;
    void _remove(ELEMENT *elmt_ptr) override;
    void createTextureLib(const char *name, TEXTURE_LIBRARY **library_ptr);
    // True when nothing (no file, no folder) exists at the path.
    static void isNameFree(const TY_PATH *path, Boolean *is_free_ptr);
};
