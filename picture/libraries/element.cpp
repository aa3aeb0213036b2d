/*
 * Checks and stores the name, type and directory of an element, and opens the picture or library
 * behind it on request. The four opening methods differ only in the wanted type, the session cache
 * and the error they report; viewLibrary does the shared work, starting from the path that
 * viewPath builds. The element owns its copy of the name but does not delete the directory.
 */
#include "picture/libraries/element.h"

#include <cstring>
#include <new>

#include "foundation/error_slots.h"
#include "foundation/session_services.h"
#include "foundation/ty_path.h"
#include "picture/libraries/library_caches.h"
#include "picture/libraries/os_directory.h"
#include "picture/libraries/picture_cache.h"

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
    // Both ends are allowed: 100 and 113 pass, 99 and 114 are refused.
    if (element_type < 100 || element_type > 113) {
        reportError(-27000, "Invalid element type", WHERE_CONSTRUCTOR);
        return;
    }
    size_t n = std::strlen(element_name);
    // One more than the length leaves room for the terminating zero, which the memcpy takes along.
    name = new (std::nothrow) char[n + 1];
    if (name == nullptr) {
        reportOutOfMemory(WHERE_CONSTRUCTOR);
        return;
    }
    std::memcpy(name, element_name, n + 1);
    // Reached only after the checks and the allocation have succeeded; until then type and
    // directory keep their defaults of 0 and null.
    type = element_type;
    directory = element_directory;
}

ELEMENT::~ELEMENT()
{
    delete[] name;
}

// Also works on an element whose constructor failed: a null directory or name is replaced by an
// empty string.
void ELEMENT::viewPath(TY_PATH *out) const
{
    if (directory != nullptr)
        out->setPathName(directory->viewPath());
    else
        out->setPathName("");
    out->setFileName(name != nullptr ? name : "");
}

namespace {

// The views share one pattern: the element's type, the session's cache of
// the kind, the library of the element's path from it.
template <class LIBRARY, class CACHE>
void viewLibrary(const ELEMENT *element, int32_t wanted_type, void (SESSION_SERVICES::*view_cache)(CACHE **),
                 LIBRARY **library_ptr, int32_t code, const char *message, const char *where,
                 void (CACHE::*get)(const TY_PATH *, LIBRARY **, Boolean *) = &CACHE::get)
{
    // The caller's pointer is written only at the very end. After any failure it keeps its old
    // value, so a caller must look at the error state before using it.
    CALL_GUARD guard;
    TY_PATH path;
    element->viewPath(&path);
    // Tested before the session is asked, so an element of the wrong type gets the caller's own
    // error code even when there is no session.
    if (element->viewType() != wanted_type) {
        reportError(code, message, where);
        return;
    }
    SESSION_SERVICES *session = SESSION_SERVICES::current();
    if (session == nullptr) {
        reportError(-19800, "session is not initialized", where);
        return;
    }
    CACHE *cache = nullptr;
    (session->*view_cache)(&cache);
    if (errorPending())
        return;
    LIBRARY *library = nullptr;
    Boolean is_new = FALSE;
    (cache->*get)(&path, &library, &is_new);
    if (errorPending())
        return;
    *library_ptr = library;
}

} // namespace

void ELEMENT::viewPicture(PICTURE **picture_ptr_ptr)
{
    // The picture cache is asked through getByPath, which replaces the default CACHE::get that the
    // three library kinds use.
    viewLibrary(this, ELEMENT_PICTURE, &SESSION_SERVICES::viewPictureCache, picture_ptr_ptr, -27001, "Not a Picture Element",
                "ELEMENT::viewPicture( PICTURE **picture_ptr_ptr )", &PICTURE_CACHE::getByPath);
}

void ELEMENT::viewBrushLib(BRUSH_LIBRARY **library_ptr)
{
    viewLibrary(this, ELEMENT_BRUSH_LIBRARY, &SESSION_SERVICES::viewBrushLibCache, library_ptr, -27005,
                "Not a Brush Library Element", "ELEMENT::viewBrushLib( BRUSH_LIBRARY ** )");
}

void ELEMENT::viewPatternLib(PATTERN_LIBRARY **library_ptr)
{
    viewLibrary(this, ELEMENT_PATTERN_LIBRARY, &SESSION_SERVICES::viewPatternLibCache, library_ptr, -27006,
                "Not a Pattern Library Element", "ELEMENT::viewPatternLib( PATTERN_LIBRARY ** )");
}

void ELEMENT::viewTextureLib(TEXTURE_LIBRARY **library_ptr)
{
    viewLibrary(this, ELEMENT_TEXTURE_LIBRARY, &SESSION_SERVICES::viewTextureLibCache, library_ptr, -27007,
                "Not a Texture Library Element", "ELEMENT::viewTextureLib( TEXTURE_LIBRARY ** )");
}
