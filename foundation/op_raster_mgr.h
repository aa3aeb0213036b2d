// Hands out names for scratch raster files and owns the folder they live in.
// The session's scratch manager keeps one over the scratch folder, from
// which the page caches take the scratch paths of their level lists; each
// picture, operation-list file and library keeps one for its own file.
//
// Names are a prefix ("store_" or "pic_") followed by a number of at least
// five digits, drawn from one counter for the whole program that starts at
// 0 and only grows; a number whose file already exists is skipped.  A
// picture name is handed out only after its (empty) file was created
// exclusively, so no two callers, in this process or another, get the same
// one; a scratch name is a name only (see _genRasterFileName).
#pragma once

#include <cstdint>

#include "foundation/ty_path.h"
#include "foundation/types.h"

class PERS_OBJECT_FILE;

class OP_RASTER_MGR {
public:
    // A manager over a folder (null: no folder) for an object file (null
    // for the scratch manager's).
    OP_RASTER_MGR(vfsPath *folder, PERS_OBJECT_FILE *file);
    explicit OP_RASTER_MGR(PERS_OBJECT_FILE *file);
    virtual ~OP_RASTER_MGR();
    OP_RASTER_MGR(const OP_RASTER_MGR &) = delete;
    OP_RASTER_MGR &operator=(const OP_RASTER_MGR &) = delete;

    // A free "store_" path in the folder, made when missing.  The path
    // belongs to the manager and is replaced by the next call: callers copy
    // it.
    void genScratchPathName(vfsPath **out);
    // A free "pic_" file name (without the folder) in the name buffer,
    // which the next generation overwrites.
    void genPicturePathName(char **out);
    // Deletes the scratch files this engine made in the folder (the names
    // the manager generates), leaving every other file and the subfolders.
    void emptyFolder();
    // Deletes the folder with everything in it; nothing when there is no
    // folder or it does not exist.
    void removeFolder();

    PERS_OBJECT_FILE *viewFile() const { return file; }
    // The folder, null when there is none.
    vfsPath *viewFolder() const { return folder; }
    // The counter's next value (for tests of the numbering).
    static int32_t viewNameCounter();

    // Whether a file name is one the manager generates.
    static Boolean isGeneratedName(const char *name);

private:
    void _genRasterFileName(const char *prefix);
    Boolean ensureFolder(const char *where);

    TY_PATH *folder = nullptr;
    TY_PATH *lastScratchPath = nullptr;
    char nameBuffer[64] = {};
    PERS_OBJECT_FILE *file = nullptr;
};

// Deletes the file at the path when there is one; a null path does nothing.
void removeRasterFile(vfsPath *path);
