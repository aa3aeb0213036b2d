/*
 * Copies the folder path for the manager's lifetime and deletes that copy with it; the owner file
 * is only pointed to, never deleted.
 */
#include "picture/op_raster_mgr.h"

#include <new>

#include "foundation/error_slots.h"

OP_RASTER_MGR::OP_RASTER_MGR(vfsPath *folder_path, PERS_OBJECT_FILE *owner) : file(owner)
{
    CALL_GUARD guard;
    if (folder_path == nullptr)
        return;
    folder = new (std::nothrow) vfsPath(*folder_path);
    if (folder == nullptr)
        reportOutOfMemory("OP_RASTER_MGR::OP_RASTER_MGR( vfsPath *, PERS_OBJECT_FILE * )");
}

OP_RASTER_MGR::~OP_RASTER_MGR()
{
    delete folder;
}
