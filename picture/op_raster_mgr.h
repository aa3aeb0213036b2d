// The raster manager of a picture, library or operation-list file: the
// folder where the file's raster stores and scratch stores are made, and
// the file that copies made for it belong to.
#pragma once

#include "foundation/types.h"

class PERS_OBJECT_FILE;

class OP_RASTER_MGR {
public:
    // A manager of the file, with no folder yet.
    explicit OP_RASTER_MGR(PERS_OBJECT_FILE *file);
    ~OP_RASTER_MGR();
    OP_RASTER_MGR(const OP_RASTER_MGR &) = delete;
    OP_RASTER_MGR &operator=(const OP_RASTER_MGR &) = delete;

    // The file the manager serves; null for a manager of no file.
    PERS_OBJECT_FILE *viewFile() const { return file; }

private:
    PERS_OBJECT_FILE *file;
};
