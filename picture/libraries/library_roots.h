// The root objects of the element libraries.  A root's reference slot 1 is
// the library's element list; the pattern library's root also keeps a
// raster store in slot 2.  A root made new makes its empty list; a root
// read back brings an older stored layout up to date.  Destroying a root
// built in memory deletes its elements and its list; a root unloaded with
// its file has had its references cleared and deletes nothing else.
#pragma once

#include <new>

#include "picture/libraries/element_lists.h"
#include "foundation/pers_object.h"
#include "shapesets/shape_list.h"

class RASTER_FILE;

class LIBRARY_ROOT : public PERS_OBJECT {
public:
    ~LIBRARY_ROOT() override;
    // The element list in slot 1, null when there is none.
    PERS_LINKED_LIST *viewElementList() const;

protected:
    typedef PERS_LINKED_LIST *(*LIST_MAKER)();
    LIBRARY_ROOT(const ImplConstr &args, int32_t ref_slots, LIST_MAKER make_list, const char *where);
};

// One root class: its type, reference slots, list class and where text.
template <int32_t TYPE, int32_t SLOTS, class LIST>
class LIBRARY_ROOT_OF : public LIBRARY_ROOT {
public:
    static constexpr int32_t ROOT_TYPE = TYPE;
    static ImplConstr newArgs() { return newPersArgs(TYPE, 4, 4 * (SLOTS + 1)); }
    LIST *viewList() const { return static_cast<LIST *>(viewElementList()); }

protected:
    LIBRARY_ROOT_OF(const ImplConstr &args, const char *where) : LIBRARY_ROOT(args, SLOTS, &makeList, where) {}

private:
    static PERS_LINKED_LIST *makeList() { return new (std::nothrow) LIST(LIST::newArgs()); }
};

class BRUSH_LIBRARY_ROOT : public LIBRARY_ROOT_OF<74, 1, BRUSH_ELEMENT_LIST> {
public:
    explicit BRUSH_LIBRARY_ROOT(const ImplConstr &args);
};

// Slot 2 holds the raster file of the library's pattern pixels, made with
// the list; the root frees its storage and deletes it when it goes.
class PATTERN_LIBRARY_ROOT : public LIBRARY_ROOT_OF<131, 2, PATTERN_ELEMENT_LIST> {
public:
    explicit PATTERN_LIBRARY_ROOT(const ImplConstr &args);
    ~PATTERN_LIBRARY_ROOT() override;
    // The raster file of slot 2, null when there is none.
    RASTER_FILE *viewRasterFile() const;
};

class TEXTURE_LIB_ROOT : public LIBRARY_ROOT_OF<185, 1, TEXTURE_ELEMENT_LIST> {
public:
    explicit TEXTURE_LIB_ROOT(const ImplConstr &args);
};

class MEDIA_LIB_ROOT : public LIBRARY_ROOT_OF<189, 1, MEDIA_ELEMENT_LIST> {
public:
    explicit MEDIA_LIB_ROOT(const ImplConstr &args);
};

class IMAGE_CLIP_LIB_ROOT : public LIBRARY_ROOT_OF<230, 1, IMAGE_CLIP_ELEMENT_LIST> {
public:
    explicit IMAGE_CLIP_LIB_ROOT(const ImplConstr &args);
};

class COLOR_LIBRARY_ROOT : public LIBRARY_ROOT_OF<66, 1, COLOR_ELEMENT_LIST> {
public:
    explicit COLOR_LIBRARY_ROOT(const ImplConstr &args);
};

class LENS_LIBRARY_ROOT : public LIBRARY_ROOT_OF<65, 1, LENS_ELEMENT_LIST> {
public:
    explicit LENS_LIBRARY_ROOT(const ImplConstr &args);
};

// The lens references of a picture, kept in the picture's own file.
class LENS_REF_LIB : public LIBRARY_ROOT_OF<95, 1, LENS_ELEMENT_LIST> {
public:
    explicit LENS_REF_LIB(const ImplConstr &args);
    // Each entry names a lens in slot 1 and a second object or null in slot
    // 2.  Removes and deletes the first entry of the lens alone; nothing
    // when there is none.
    void removeRef(PERS_OBJECT *lens);
    // Removes and deletes the first entry whose slot 2 holds the object.
    void removeRefBySecond(PERS_OBJECT *second);
};

class TEMPLATE_LIBRARY_ROOT : public LIBRARY_ROOT_OF<75, 1, SHAPE_LIST> {
public:
    explicit TEMPLATE_LIBRARY_ROOT(const ImplConstr &args);
};
