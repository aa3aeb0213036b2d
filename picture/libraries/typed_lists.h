// Lists that differ from LINKED_LIST only in their class identity.  Each
// empties itself on destruction; the members are never deleted.
#pragma once

#include "foundation/linked_list.h"

// The open brush libraries of the brush-library cache.
class BRUSH_LIB_LIST : public LINKED_LIST {
public:
    BRUSH_LIB_LIST() = default;
    ~BRUSH_LIB_LIST() override;
};

// The elements of an element directory.
class ELEMENT_LIST : public LINKED_LIST {
public:
    ELEMENT_LIST() = default;
    ~ELEMENT_LIST() override;
};

// The open texture libraries of the texture-library cache.
class TEXTURE_LIB_LIST : public LINKED_LIST {
public:
    TEXTURE_LIB_LIST() = default;
    ~TEXTURE_LIB_LIST() override;
};

// The pictures of the picture cache.
class PICTURE_CACHE_LIST : public LINKED_LIST {
public:
    PICTURE_CACHE_LIST() = default;
    ~PICTURE_CACHE_LIST() override;
};
