// The session's scratch folder: where the page caches' level lists keep
// their scratch files and temporary pixel stores are made.  Scratch names
// come from its raster manager.  The folder's scratch files (only the names
// this engine generates) are deleted when the session starts and again when
// it ends; other files in the folder are never touched.
#pragma once

#include <vector>

#include "foundation/base_object.h"
#include "foundation/types.h"

class OP_RASTER_MGR;
class PIX_STORE;
class TY_PATH;
typedef TY_PATH SCRATCH_PATH;

class SCRATCH_MANAGER : public BASE_OBJECT {
public:
    // Creates the folder when it does not exist.
    explicit SCRATCH_MANAGER(SCRATCH_PATH *folderPath);
    ~SCRATCH_MANAGER() override;
    SCRATCH_MANAGER(const SCRATCH_MANAGER &) = delete;
    SCRATCH_MANAGER &operator=(const SCRATCH_MANAGER &) = delete;

    // Deletes the scratch files in the folder; the folder stays.
    void clearScratchFolder();

    // A new simple raster on a fresh scratch path, listed among the simple
    // stores; the manager owns it until it is taken off the list.
    void viewSimpleStore(PIX_STORE **store);
    // Takes the store off the simple stores when it is listed; it is not
    // deleted.
    void removeSimpleStore(PIX_STORE *store);

    const TY_PATH *viewFolder() const { return folder; }
    OP_RASTER_MGR *viewRasterManager() const { return rasterManager; }

private:
    TY_PATH *folder = nullptr;
    OP_RASTER_MGR *rasterManager = nullptr;
    std::vector<PIX_STORE *> simpleStores;
};
