/*
 * Sets up a scratch folder with a raster manager that names files in it, and hands out pixel
 * stores on those names. The constructor can stop half-way with an error pending, so the other
 * methods test the raster manager before using it. Stores stay listed, and owned here, until
 * removeSimpleStore takes them off or the destructor deletes them.
 */
#include "foundation/scratch_manager.h"

#include <algorithm>
#include <new>

#include "foundation/error_slots.h"
#include "foundation/os_file.h"
#include "foundation/ty_path.h"
#include "picture/op_raster_mgr.h"
#include "pixels/simple_raster.h"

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
    // The raster manager's constructor can only fail through a pending error. Dropping the object
    // leaves a null pointer, which viewSimpleStore answers with an invalid invocation.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete rasterManager;
        rasterManager = nullptr;
    }
}

SCRATCH_MANAGER::~SCRATCH_MANAGER()
{
    CALL_GUARD guard;
    // Stores nobody gave back go with the manager.
    for (PIX_STORE *store : simpleStores)
        delete store;
    simpleStores.clear();
    // Emptying the folder needs the raster manager, and that was built on the folder object, so
    // the three go in this order.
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

void SCRATCH_MANAGER::viewSimpleStore(PIX_STORE **store)
{
    CALL_GUARD guard;
    static const char where[] = "SCRATCH_MANAGER::viewSimpleStore( PIX_STORE ** )";
    *store = nullptr;
    if (rasterManager == nullptr) {
        reportInvalidInvocation(where);
        return;
    }
    vfsPath *path = nullptr;
    rasterManager->genScratchPathName(&path);
    if (errorPending())
        return;
    SIMPLE_RASTER *made = new (std::nothrow) SIMPLE_RASTER(path);
    if (made == nullptr) {
        reportOutOfMemory(where);
        return;
    }
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete made;
        return;
    }
    // A store that could not be listed would have no owner, so it is deleted before the error is
    // reported.
    try {
        simpleStores.push_back(made);
    } catch (const std::bad_alloc &) {
        delete made;
        reportOutOfMemory(where);
        return;
    }
    *store = made;
}

void SCRATCH_MANAGER::removeSimpleStore(PIX_STORE *store)
{
    CALL_GUARD guard;
    // Only pointers are compared; one that is not listed changes nothing.
    auto at = std::find(simpleStores.begin(), simpleStores.end(), store);
    if (at != simpleStores.end())
        simpleStores.erase(at);
}
