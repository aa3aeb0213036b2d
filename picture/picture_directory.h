// A folder of pictures: its picture elements (type 101) reach their
// pictures through the session's picture cache, and removing one lets the
// picture go unless it is open.
#pragma once

#include <cstdint>

#include "picture/os_directory.h"

constexpr int32_t ERR_PICTURE_IN_USE = -27100;      // "Cannot remove picture"
constexpr int32_t ERR_INVALID_ELEMENT_TYPE = -27100; // "Invalid element type"

class PICTURE_DIRECTORY : public OS_DIRECTORY {
public:
    explicit PICTURE_DIRECTORY(const TY_PATH *dir_path_ptr) : OS_DIRECTORY(dir_path_ptr) {}
    ~PICTURE_DIRECTORY() override = default;

    // Type 101, and whether the path names a picture file; false for null.
    Boolean _validate(const char *file_name, int32_t *type_ptr) override;
    // Types 100 and 109 as any directory; a picture element's picture
    // leaves the session's cache and is closed, unless it is open.
    void _remove(ELEMENT *elmt_ptr) override;
};
