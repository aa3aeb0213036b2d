#include "pixels/scratch_manager.h"

#include <algorithm>
#include <new>

#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "foundation/op_raster_mgr.h"
#include "foundation/os_file.h"
#include "foundation/session_services.h"
#include "foundation/ty_path.h"
#include "pixels/curr_pix_store.h"
#include "pixels/simple_raster.h"
#include "pixels/ty_raster_file.h"

namespace {
const char WHERE_CONSTRUCTOR[] = "SCRATCH_MANAGER::SCRATCH_MANAGER( SCRATCH_PATH * )";

// Deletes every store on the list, first to last, each taken off before it
// goes: a store's destructor looks for itself on the list.
void deleteListed(std::vector<PIX_STORE *> &list)
{
    while (!list.empty()) {
        PIX_STORE *store = list.front();
        list.erase(list.begin());
        delete store;
    }
}

void unlist(std::vector<PIX_STORE *> &list, PIX_STORE *store)
{
    auto at = std::find(list.begin(), list.end(), store);
    if (at != list.end())
        list.erase(at);
}

// Makes a store on a fresh scratch path and lists it.  A store whose
// construction failed is deleted rather than handed out unlisted: a caller
// that stops at the error would never give it back.  When listing fails the
// store goes too; either way the caller gets none.
template <class MAKE>
void makeListed(OP_RASTER_MGR *names, std::vector<PIX_STORE *> &list, PIX_STORE **store, const char *where,
                MAKE make)
{
    *store = nullptr;
    if (names == nullptr) {
        reportInvalidInvocation(where);
        return;
    }
    vfsPath *path = nullptr;
    names->genScratchPathName(&path);
    if (errorPending())
        return;
    PIX_STORE *made = make(path);
    if (made == nullptr) {
        reportOutOfMemory(where);
        return;
    }
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete made;
        return;
    }
    try {
        list.push_back(made);
    } catch (const std::bad_alloc &) {
        delete made;
        reportOutOfMemory(where);
        return;
    }
    *store = made;
}
} // namespace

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
    rasterManager = checkedNew<OP_RASTER_MGR>(WHERE_CONSTRUCTOR, folder, nullptr);
}

SCRATCH_MANAGER::~SCRATCH_MANAGER()
{
    CALL_GUARD guard;
    delete pictureDirectory;
    pictureDirectory = nullptr;
    // Stores nobody gave back go with the manager, whatever their errors:
    // the files they leave are cleared with the folder.
    deleteListed(simpleStores);
    deleteListed(tmpStores);
    clearScratchFolder();
    delete rasterManager;
    delete folder;
}

SCRATCH_MANAGER *SCRATCH_MANAGER::ofSession()
{
    SESSION_SERVICES *session = SESSION_SERVICES::current();
    return session != nullptr ? session->viewScratchManager() : nullptr;
}

SCRATCH_MANAGER *SCRATCH_MANAGER::ofSession(const char *where)
{
    SCRATCH_MANAGER *manager = ofSession();
    if (manager == nullptr)
        reportInvalidInvocation(where);
    return manager;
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
    makeListed(rasterManager, simpleStores, store, "SCRATCH_MANAGER::viewSimpleStore( PIX_STORE ** )",
               [](vfsPath *path) -> PIX_STORE * { return new (std::nothrow) SIMPLE_RASTER(path); });
}

void SCRATCH_MANAGER::removeSimpleStore(PIX_STORE *store)
{
    CALL_GUARD guard;
    unlist(simpleStores, store);
}

void SCRATCH_MANAGER::viewTmpStore(PIX_STORE **store, Boolean current)
{
    CALL_GUARD guard;
    makeListed(rasterManager, tmpStores, store, "SCRATCH_MANAGER::viewTmpStore( PIX_STORE **, Boolean )",
               [current](vfsPath *path) -> PIX_STORE * {
                   if (current)
                       return new (std::nothrow) CURR_PIX_STORE(path);
                   return new (std::nothrow) TY_RASTER_FILE(path);
               });
}

void SCRATCH_MANAGER::removeTmpStore(PIX_STORE *store)
{
    CALL_GUARD guard;
    unlist(tmpStores, store);
}

void SCRATCH_MANAGER::replaceTmpStore(PIX_STORE *oldStore, PIX_STORE *newStore)
{
    CALL_GUARD guard;
    static const char where[] = "SCRATCH_MANAGER::replaceTmpStore( PIX_STORE *, PIX_STORE * )";
    unlist(tmpStores, oldStore);
    // Listed twice, a store would be deleted twice when the manager goes.
    if (newStore == nullptr || std::find(tmpStores.begin(), tmpStores.end(), newStore) != tmpStores.end())
        return;
    try {
        tmpStores.push_back(newStore);
    } catch (const std::bad_alloc &) {
        reportOutOfMemory(where);
    }
}

Boolean SCRATCH_MANAGER::isListed(PIX_STORE *store) const
{
    if (store == nullptr)
        return FALSE;
    return std::find(tmpStores.begin(), tmpStores.end(), store) != tmpStores.end() ||
                   std::find(simpleStores.begin(), simpleStores.end(), store) != simpleStores.end()
               ? TRUE
               : FALSE;
}

void SCRATCH_MANAGER::releaseTmpStore(SCRATCH_MANAGER *manager, PIX_STORE **store)
{
    CALL_GUARD guard;
    if (store == nullptr || *store == nullptr)
        return;
    PIX_STORE *given = *store;
    if (given->isAcquired()) {
        given->close(FALSE);
        if (errorPending())
            return;
    }
    if (manager != nullptr && manager->isListed(given)) {
        // Its scratch file would otherwise stay until the session ends.
        given->freeStorage();
        if (errorPending())
            return;
        manager->removeTmpStore(given);
        manager->removeSimpleStore(given);
    }
    delete given;
    *store = nullptr;
}
