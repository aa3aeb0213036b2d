// A folder of library elements.  It keeps the list of the ELEMENTs it
// knows and owns them; the concrete directories (brush, pattern, picture
// and texture library folders) supply the listing, validation and removal
// rules of their kind.
#pragma once

#include <cstdint>

#include "foundation/ty_path.h"
#include "foundation/types.h"

class ELEMENT;
class ELEMENT_LIST;

class OS_DIRECTORY {
public:
    // A copy of the folder path and an empty element list.
    explicit OS_DIRECTORY(const TY_PATH *dir_path_ptr);
    virtual ~OS_DIRECTORY();
    OS_DIRECTORY(const OS_DIRECTORY &) = delete;
    OS_DIRECTORY &operator=(const OS_DIRECTORY &) = delete;

    // The elements of the folder; the base gives nothing.
    virtual void viewElements(ELEMENT_LIST **list_ptr) {}
    // Whether a file of the folder is one of the directory's elements, and
    // its element type.
    virtual Boolean _validate(const char *file_name, int32_t *type_ptr);
    // Removes an element of the directory's kind; the base refuses (-3).
    virtual void _remove(ELEMENT *elmt_ptr);

    const TY_PATH *viewPath() const { return &path; }
    ELEMENT_LIST *viewElementList() const { return elements; }

    // Deletes every element.
    void removeAllElements();
    // Removes the first element of exactly that name with _remove.
    void removeByName(const char *name);
    // Appends an element (the directory owns it from then on).
    void addElement(ELEMENT *element);
    // Every path is acceptable for a new element file.
    void acceptPath(const TY_PATH *path, Boolean *is_accepted_ptr) { *is_accepted_ptr = TRUE; }

protected:
    // The removal of the types 100 (the disk stays as it is) and 109 (the
    // element's files are deleted); the element leaves the list but is not
    // deleted here.  Any other type is refused (-26800) after it has left.
    void _removeOthers(ELEMENT *elmt_ptr);

    TY_PATH path;
    ELEMENT_LIST *elements = nullptr;
};
