/*
 * Checks and stores an element's name, type number and directory, and puts its path together on
 * request. A constructor returns nothing, so a refused argument shows only as a pending error that
 * the creator has to test for. The name is a private copy freed by the destructor; the directory
 * is only pointed to and is not deleted here.
 */
#include "foundation/element.h"

#include <cstring>
#include <new>

#include "foundation/error_slots.h"
#include "foundation/os_directory.h"
#include "foundation/ty_path.h"

namespace {

const char WHERE_CONSTRUCTOR[] = "ELEMENT::ELEMENT( char *, int , OS_DIRECTORY * )";

} // namespace

ELEMENT::ELEMENT(const char *element_name, int32_t element_type, OS_DIRECTORY *element_directory)
{
    CALL_GUARD guard;
    // The name is a file name inside the directory's folder: a name that
    // would lead out of it is refused like an empty one.
    if (element_name == nullptr || element_name[0] == '\0' || std::strchr(element_name, '/') != nullptr ||
        std::strcmp(element_name, ".") == 0 || std::strcmp(element_name, "..") == 0) {
        reportError(27000, "Invalid name value", WHERE_CONSTRUCTOR);
        return;
    }
    // Both ends are valid: 100 and 113 pass, 99 and 114 are refused, before anything is allocated.
    if (element_type < 100 || element_type > 113) {
        reportError(-27000, "Invalid element type", WHERE_CONSTRUCTOR);
        return;
    }
    size_t n = std::strlen(element_name);
    name = new (std::nothrow) char[n + 1];
    if (name == nullptr) {
        reportOutOfMemory(WHERE_CONSTRUCTOR);
        return;
    }
    std::memcpy(name, element_name, n + 1);
    type = element_type;
    directory = element_directory;
}

ELEMENT::~ELEMENT()
{
    delete[] name;
}

void ELEMENT::viewPath(TY_PATH *out) const
{
    if (directory != nullptr)
        out->setPathName(directory->viewPath());
    else
        out->setPathName("");
    out->setFileName(name != nullptr ? name : "");
}
