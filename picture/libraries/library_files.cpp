/*
 * Creates, recognises and opens the brush, pattern, texture and medium library files. A type name
 * handed to the base constructor carries the kind: create() writes it into the library header, and
 * the kind tests compare it with a file's header without building a library object. create() gets
 * the new root through makeRoot(), which the derived class supplies. The id table is filled by the
 * base but installed by the classes below it. In a raster library the loaded objects must go
 * before the manager, which fixes the order of its destructor.
 */
#include "picture/libraries/library_files.h"

#include <cstring>
#include <new>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/op_raster_mgr.h"
#include "picture/libraries/library_roots.h"

namespace {

constexpr int32_t LIBRARY_VERSION = 1;
// Both lengths include the closing version number. That leaves 16 bytes for the name in the short
// header, enough for the 15 characters of PATTERN_LIBRARY and a NUL.
constexpr int32_t SHORT_HEADER = 20;
constexpr int32_t TEXTURE_HEADER = 24;

// The nothrow form yields null when memory runs out, so a makeRoot() built on this can return
// null.
template <class ROOT>
PERS_OBJECT *newRoot()
{
    return new (std::nothrow) ROOT(ROOT::newArgs());
}

} // namespace

// ---------------------------------------------------------------------------
// LIBRARY_FILE

LIBRARY_FILE::LIBRARY_FILE(const TY_PATH *path, const char *type_name, int32_t header_size,
                           const char *create_where)
    : PERS_OBJECT_FILE(path), typeName(type_name), headerSize(header_size), createWhere(create_where)
{
    // Entry i holds i + 1, so entry 0 is 1 and entry 499 is 500.
    for (int32_t i = 0; i < LIBRARY_ID_POOL_SIZE; ++i)
        idPoolEntries[i] = i + 1;
}

void LIBRARY_FILE::create()
{
    CALL_GUARD guard;
    // One buffer of the larger size serves both header lengths, and its zero fill supplies the
    // padding after the name.
    char header[TEXTURE_HEADER] = {};
    std::memcpy(header, typeName, std::strlen(typeName));
    // The version takes the last four bytes: offset 16 in a 20-byte header, offset 20 in a 24-byte
    // one.
    putInt32(reinterpret_cast<unsigned char *>(header), size_t(headerSize - 4), LIBRARY_VERSION);
    createWithRoot(headerSize, header, [this] { return makeRoot(); }, createWhere);
}

Boolean LIBRARY_FILE::isLibraryOfKind(const TY_PATH *path, const char *type_name, int32_t header_size)
{
    CALL_GUARD guard;
    if (!isPersObjectFile(path))
        return FALSE;
    // The read below fills header_size bytes of this buffer, so header_size must not exceed 24.
    char header[TEXTURE_HEADER] = {};
    readFileBytes(LIBRARY_HEADER_OFFSET, header_size, header, path);
    if (errorPending())
        return FALSE;
    // Compares just the name's own characters, 13 for BRUSH_LIBRARY; padding and version do not
    // affect the answer.
    return std::memcmp(header, type_name, std::strlen(type_name)) == 0 ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------
// RASTER_LIBRARY_FILE

RASTER_LIBRARY_FILE::RASTER_LIBRARY_FILE(const TY_PATH *path, const char *type_name, int32_t header_size,
                                         const char *create_where, const char *where, bool with_manager)
    : LIBRARY_FILE(path, type_name, header_size, create_where)
{
    CALL_GUARD guard;
    // The base constructor cannot return a failure, so a pending error is the sign to stop before
    // making the manager.
    if (errorPending())
        return;
    if (with_manager) {
        opRasterMgr = new (std::nothrow) OP_RASTER_MGR(nullptr, this);
        if (opRasterMgr == nullptr) {
            reportOutOfMemory(where);
            return;
        }
    }
    setIdPool(LIBRARY_ID_POOL_SIZE, idPoolEntries);
}

// Unloading has to happen in this body: the base destructor runs later, when the manager is
// already deleted. A library made without a manager deletes null, which does nothing.
RASTER_LIBRARY_FILE::~RASTER_LIBRARY_FILE()
{
    // The objects go before the manager they may name.
    unloadObjects();
    delete opRasterMgr;
}

// ---------------------------------------------------------------------------
// The kinds

BRUSH_LIBRARY::BRUSH_LIBRARY(const TY_PATH *path)
    : RASTER_LIBRARY_FILE(path, "BRUSH_LIBRARY", SHORT_HEADER, "BRUSH_LIBRARY::create( )",
                          "BRUSH_LIBRARY::BRUSH_LIBRARY( vfsPath *,\t\t\t\tCACHE_MANAGER * )", false)
{
}

// The presence of the second argument selects this form, whatever its value.
BRUSH_LIBRARY::BRUSH_LIBRARY(const TY_PATH *path, CACHE_MANAGER *)
    : RASTER_LIBRARY_FILE(path, "BRUSH_LIBRARY", SHORT_HEADER, "BRUSH_LIBRARY::create( )",
                          "BRUSH_LIBRARY::BRUSH_LIBRARY( vfsPath *,\t\t\t\tCACHE_MANAGER * )", true)
{
}

Boolean BRUSH_LIBRARY::isBrushLibrary(const TY_PATH *path)
{
    return isLibraryOfKind(path, "BRUSH_LIBRARY", SHORT_HEADER);
}

PERS_OBJECT *BRUSH_LIBRARY::makeRoot() { return newRoot<BRUSH_LIBRARY_ROOT>(); }

PATTERN_LIBRARY::PATTERN_LIBRARY(const TY_PATH *path)
    : RASTER_LIBRARY_FILE(path, "PATTERN_LIBRARY", SHORT_HEADER, "PATTERN_LIBRARY::create( )",
                          "PATTERN_LIBRARY::PATTERN_LIBRARY( vfsPath * )", true)
{
}

Boolean PATTERN_LIBRARY::isPatternLibrary(const TY_PATH *path)
{
    return isLibraryOfKind(path, "PATTERN_LIBRARY", SHORT_HEADER);
}

PERS_OBJECT *PATTERN_LIBRARY::makeRoot() { return newRoot<PATTERN_LIBRARY_ROOT>(); }

TEXTURE_LIBRARY::TEXTURE_LIBRARY(const TY_PATH *path)
    : RASTER_LIBRARY_FILE(path, "TEXTURE_LIBRARY", TEXTURE_HEADER, "TEXTURE_LIBRARY::create( )",
                          "TEXTURE_LIBRARY::TEXTURE_LIBRARY( vfsPath * )", true)
{
}

Boolean TEXTURE_LIBRARY::isTextureLibrary(const TY_PATH *path)
{
    return isLibraryOfKind(path, "TEXTURE_LIBRARY", TEXTURE_HEADER);
}

void TEXTURE_LIBRARY::viewOpRasterDirName(vfsPath **path_ptr)
{
    *path_ptr = opRasterMgr != nullptr ? opRasterMgr->viewFolder() : nullptr;
}

PERS_OBJECT *TEXTURE_LIBRARY::makeRoot() { return newRoot<TEXTURE_LIB_ROOT>(); }

// This kind skips the raster layer, so it must install the id table itself.
MEDIUM_LIBRARY::MEDIUM_LIBRARY(const TY_PATH *path)
    : LIBRARY_FILE(path, "MEDIUM_LIBRARY", SHORT_HEADER, "MEDIUM_LIBRARY::create( )")
{
    setIdPool(LIBRARY_ID_POOL_SIZE, idPoolEntries);
}

MEDIUM_LIBRARY::MEDIUM_LIBRARY(const TY_PATH *path, CACHE_MANAGER *) : MEDIUM_LIBRARY(path) {}

PERS_OBJECT *MEDIUM_LIBRARY::makeRoot() { return newRoot<MEDIA_LIB_ROOT>(); }
