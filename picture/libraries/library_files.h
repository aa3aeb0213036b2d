// The element library files: brush, pattern, texture and medium libraries.
// Each is a persistent object file whose root object holds the typed list
// of the library's elements.  The store's user area holds the file's own
// 20-byte header and then the library header, which names the kind:
//
//   disk offset 162: type name, NUL-padded (16 bytes; 20 for textures)
//                    then int32 version 1
#pragma once

#include <cstdint>

#include "foundation/pers_object_file.h"

class CACHE_MANAGER;
class MEDIA;
class PATTERN_ELMT;
class TEXTURE;
class TEXTURE_ELEMENT_LIST;
class PIX_STORE;
struct BBOX;
typedef char vchar;

constexpr int32_t LIBRARY_HEADER_OFFSET = 162;
constexpr int32_t LIBRARY_ID_POOL_SIZE = 500;

// What the library kinds share: the id pool (every type stored under its
// own number) and the creation of a new, empty library file.
class LIBRARY_FILE : public PERS_OBJECT_FILE {
public:
    // Makes the disk file with its headers, the root and its empty list,
    // commits, and leaves the file acquired once for editing.  A failure
    // leaves no file behind.
    void create();

protected:
    LIBRARY_FILE(const TY_PATH *path, const char *type_name, int32_t header_size, const char *create_where);
    virtual PERS_OBJECT *makeRoot() = 0;

    // Whether the closed file at the path is a library whose header names
    // the kind.
    static Boolean isLibraryOfKind(const TY_PATH *path, const char *type_name, int32_t header_size);

    int32_t idPoolEntries[LIBRARY_ID_POOL_SIZE];

private:
    const char *typeName;
    int32_t headerSize;
    const char *createWhere;
};

// A library that makes its elements' pixel stores through a raster manager
// of its own.
class RASTER_LIBRARY_FILE : public LIBRARY_FILE {
public:
    ~RASTER_LIBRARY_FILE() override;
    void viewOpRasterMgr(OP_RASTER_MGR **mgr_ptr) override { *mgr_ptr = opRasterMgr; }

protected:
    RASTER_LIBRARY_FILE(const TY_PATH *path, const char *type_name, int32_t header_size,
                        const char *create_where, const char *where, bool with_manager);

    OP_RASTER_MGR *opRasterMgr = nullptr;
};

class BRUSH_LIBRARY : public RASTER_LIBRARY_FILE {
public:
    // Without a raster manager (the brush library cache's form).
    explicit BRUSH_LIBRARY(const TY_PATH *path);
    // With one; the cache manager is not used.
    BRUSH_LIBRARY(const TY_PATH *path, CACHE_MANAGER *manager);
    static Boolean isBrushLibrary(const TY_PATH *path);

protected:
    PERS_OBJECT *makeRoot() override;
};

class PATTERN_LIBRARY : public RASTER_LIBRARY_FILE {
public:
    explicit PATTERN_LIBRARY(const TY_PATH *path);
    // Appends a new pattern of the source's box (and a preview of the second
    // source's) to the library; a failure leaves the list as it was.
    void addPatternFrom(PIX_STORE *source, const BBOX &box, char *name, PIX_STORE *source2, const BBOX &box2);
    // The element at the 0-based ordinal, null past the end.
    void viewElementAt(Ordinal ordinal, PATTERN_ELMT **element);
    // Whether the closed file at the path is a pattern library; the pattern
    // directory lists and removes only such files.
    static Boolean isPatternLibrary(const TY_PATH *path);

protected:
    PERS_OBJECT *makeRoot() override;
};

class TEXTURE_LIBRARY : public RASTER_LIBRARY_FILE {
public:
    explicit TEXTURE_LIBRARY(const TY_PATH *path);
    static Boolean isTextureLibrary(const TY_PATH *path);
    // The folder of the raster manager, null while it has none.
    void viewOpRasterDirName(vfsPath **path_ptr) override;

    // The root's list of textures, null when there is none.
    void viewTextures(TEXTURE_ELEMENT_LIST **list_ptr);
    // The first texture of exactly that name (letter case counts), else null.
    void findTexture(const vchar *name, TEXTURE **texture_ptr);
    // Appends a new texture made from the source's box in the library's
    // raster manager, named, with the library's file name; the second form
    // keeps a second image of the second source's box as well.  A failure
    // leaves the list as it was.
    void addTexture(PIX_STORE *source, const BBOX &box, vchar *name);
    void addTextureFrom(PIX_STORE *source, const BBOX &box, vchar *name, PIX_STORE *source2, const BBOX &box2);
    // Takes a texture of the list off it and deletes it; anything else is
    // left alone.
    void removeTexture(TEXTURE *texture);

protected:
    PERS_OBJECT *makeRoot() override;
};

class MEDIUM_LIBRARY : public LIBRARY_FILE {
public:
    explicit MEDIUM_LIBRARY(const TY_PATH *path);
    MEDIUM_LIBRARY(const TY_PATH *path, CACHE_MANAGER *manager);

    // Appends the group to the root's list.
    void addMedia(MEDIA *media);
    // The first group of exactly that name (letter case counts): found is
    // set and the group given; otherwise found is FALSE and the output left
    // as it was.
    void findMedia(const vchar *name, MEDIA **media_ptr, Boolean *found_ptr);

protected:
    PERS_OBJECT *makeRoot() override;
};
