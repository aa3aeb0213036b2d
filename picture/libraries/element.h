// A library element: a file of a library folder with a name and a type.
// An element opens what it stands for through the caches of the session.
#pragma once

#include <cstdint>

#include "foundation/types.h"

class OS_DIRECTORY;
class TY_PATH;
class BRUSH_LIBRARY;
class PATTERN_LIBRARY;
class TEXTURE_LIBRARY;
class PICTURE;

// Element types.
constexpr int32_t ELEMENT_KEEP_ON_REMOVE = 100;
constexpr int32_t ELEMENT_PICTURE = 101;
constexpr int32_t ELEMENT_BRUSH_LIBRARY = 104;
constexpr int32_t ELEMENT_DELETE_ON_REMOVE = 109;
constexpr int32_t ELEMENT_PATTERN_LIBRARY = 111;
constexpr int32_t ELEMENT_TEXTURE_LIBRARY = 112;

class ELEMENT {
public:
    // An element with a copy of the name.  An empty name reports 27000, a
    // type outside 100 to 113 -27000; after a failure the element holds no
    // name and no directory.
    ELEMENT(const char *name, int32_t type, OS_DIRECTORY *directory);
    ~ELEMENT();
    ELEMENT(const ELEMENT &) = delete;
    ELEMENT &operator=(const ELEMENT &) = delete;

    int32_t viewType() const { return type; }
    const char *viewName() const { return name; }
    OS_DIRECTORY *viewDirectory() const { return directory; }
    // The element's path: its directory's folder with the name as file name.
    void viewPath(TY_PATH *path) const;

    // The picture or library of the element, through the session's cache
    // of its kind; the cache keeps it.  An element of another type is
    // refused.
    void viewPicture(PICTURE **picture_ptr_ptr);
    void viewBrushLib(BRUSH_LIBRARY **library_ptr);
    void viewPatternLib(PATTERN_LIBRARY **library_ptr);
    void viewTextureLib(TEXTURE_LIBRARY **library_ptr);

private:
    int32_t type = 0;
    char *name = nullptr;
    OS_DIRECTORY *directory = nullptr;
};
