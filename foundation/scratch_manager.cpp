#include "foundation/scratch_manager.h"

#include <new>

#include "foundation/error_slots.h"
#include "foundation/os_file.h"
#include "foundation/ty_path.h"
#include "picture/op_raster_mgr.h"

namespace {
const char WHERE_CONSTRUCTOR[] = "SCRATCH_MANAGER::SCRATCH_MANAGER( SCRATCH_PATH * )";
}

SCRATCH_MANAGER::SCRATCH_MANAGER(SCRATCH_PATH *folderPath)
{
    CALL_GUARD guard;
    if (errorPending() || folderPath == nullptr)
        return;
    Boolean existed = FALSE;
    OS_FILE::createDirectory(folderPath, &existed);
    if (errorPending())
        return;
    folder = new (std::nothrow) TY_PATH(*folderPath);
    if (folder == nullptr) {
        reportOutOfMemory(WHERE_CONSTRUCTOR);
        return;
    }
    rasterManager = new (std::nothrow) OP_RASTER_MGR(folder, nullptr);
    if (rasterManager == nullptr) {
        reportOutOfMemory(WHERE_CONSTRUCTOR);
        return;
    }
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete rasterManager;
        rasterManager = nullptr;
    }
}

SCRATCH_MANAGER::~SCRATCH_MANAGER()
{
    CALL_GUARD guard;
    clearScratchFolder();
    delete rasterManager;
    delete folder;
}

void SCRATCH_MANAGER::clearScratchFolder()
{
    CALL_GUARD guard;
    if (rasterManager != nullptr)
        rasterManager->emptyFolder();
}
