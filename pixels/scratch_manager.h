// The session's scratch folder: where the page caches' level lists keep
// their scratch files and temporary pixel stores are made.  Scratch names
// come from its raster manager.  The folder's scratch files (only the names
// this engine generates) are deleted when the session starts and again when
// it ends; other files in the folder are never touched.
#pragma once

#include <cstddef>
#include <vector>

#include "foundation/base_object.h"
#include "foundation/types.h"

class OP_RASTER_MGR;
class PIX_STORE;
class TY_PATH;
typedef TY_PATH SCRATCH_PATH;

// What a higher layer keeps with the session's scratch manager for as long
// as the manager lives (the picture layer's folder of scratch pictures);
// the manager deletes it first when it goes.
class SCRATCH_ATTACHMENT {
public:
    virtual ~SCRATCH_ATTACHMENT() = default;
};

class SCRATCH_MANAGER : public BASE_OBJECT {
public:
    // Creates the folder when it does not exist.
    explicit SCRATCH_MANAGER(SCRATCH_PATH *folderPath);
    ~SCRATCH_MANAGER() override;
    SCRATCH_MANAGER(const SCRATCH_MANAGER &) = delete;
    SCRATCH_MANAGER &operator=(const SCRATCH_MANAGER &) = delete;

    // The session's scratch manager; null without a session or manager.
    static SCRATCH_MANAGER *ofSession();
    // The same, reporting -3 at `where` when there is none.
    static SCRATCH_MANAGER *ofSession(const char *where);

    // Deletes the scratch files in the folder; the folder stays.
    void clearScratchFolder();

    // A new simple raster on a fresh scratch path, listed among the simple
    // stores; the manager owns it until it is taken off the list.
    void viewSimpleStore(PIX_STORE **store);
    // Takes the store off the simple stores when it is listed; it is not
    // deleted.
    void removeSimpleStore(PIX_STORE *store);

    // A new temporary store on a fresh scratch path, listed among the
    // temporary stores: a CURR_PIX_STORE when `current` is set, else a
    // TY_RASTER_FILE.  Nothing is created on disk until the caller creates
    // the store.  The manager owns it until it is taken off the list.
    void viewTmpStore(PIX_STORE **store, Boolean current);
    // Takes the store off the temporary stores when it is listed; it is not
    // deleted.
    void removeTmpStore(PIX_STORE *store);
    // Takes the old store off the temporary stores when it is listed and
    // lists the new one in its stead (once, however often it is given).
    void replaceTmpStore(PIX_STORE *oldStore, PIX_STORE *newStore);

    // Gives back a scratch store: closed, taken off the manager's lists (a
    // null manager has none) and deleted, and the caller's pointer cleared.
    // A store of the manager's leaves no scratch file behind.  Nothing for
    // a null store; after an error the store and the pointer stay as they
    // are.  The session's releaseTmpStore.
    static void releaseTmpStore(SCRATCH_MANAGER *manager, PIX_STORE **store);

    // Whether the store is one of the manager's, temporary or simple.
    Boolean isListed(PIX_STORE *store) const;
    size_t viewTmpStoreCount() const { return tmpStores.size(); }
    size_t viewSimpleStoreCount() const { return simpleStores.size(); }

    const TY_PATH *viewFolder() const { return folder; }
    // The scratch picture directory, null until one is set; the manager
    // takes over the one it is given.
    SCRATCH_ATTACHMENT *viewPictureDirectory() const { return pictureDirectory; }
    void setPictureDirectory(SCRATCH_ATTACHMENT *directory)
    {
        delete pictureDirectory;
        pictureDirectory = directory;
    }
    OP_RASTER_MGR *viewRasterManager() const { return rasterManager; }

private:
    TY_PATH *folder = nullptr;
    OP_RASTER_MGR *rasterManager = nullptr;
    SCRATCH_ATTACHMENT *pictureDirectory = nullptr;
    // Neither list is ever stored, so plain vectors do.
    std::vector<PIX_STORE *> simpleStores;
    std::vector<PIX_STORE *> tmpStores;
};
