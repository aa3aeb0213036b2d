// The session's scratch folder: where the page caches' level lists keep
// their scratch files and temporary pixel stores are made.  Scratch names
// come from its raster manager.  The folder's scratch files (only the names
// this engine generates) are deleted when the session starts and again when
// it ends; other files in the folder are never touched.
#pragma once

#include "foundation/base_object.h"
#include "foundation/types.h"

class OP_RASTER_MGR;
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

    const TY_PATH *viewFolder() const { return folder; }
    OP_RASTER_MGR *viewRasterManager() const { return rasterManager; }

private:
    TY_PATH *folder = nullptr;
    OP_RASTER_MGR *rasterManager = nullptr;
};
