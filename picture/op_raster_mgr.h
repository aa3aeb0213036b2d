// The raster manager of a picture, library or operation-list file: the
// folder where the file's raster stores and scratch stores are made, and
// the file that copies made for it belong to.
#pragma once

#include "foundation/ty_path.h"
#include "foundation/types.h"

class PERS_OBJECT_FILE;

class OP_RASTER_MGR {
public:
    // A copy of the folder path is kept (null: no folder yet); the file is
    // null for a manager of no file.
    OP_RASTER_MGR(vfsPath *folder, PERS_OBJECT_FILE *file);
    ~OP_RASTER_MGR();
    OP_RASTER_MGR(const OP_RASTER_MGR &) = delete;
    OP_RASTER_MGR &operator=(const OP_RASTER_MGR &) = delete;

    PERS_OBJECT_FILE *viewFile() const { return file; }
    // The folder, null when there is none yet.
    vfsPath *viewFolder() const { return folder; }

private:
    vfsPath *folder = nullptr;
    PERS_OBJECT_FILE *file;
};
