/*
 * Gets dialogs and panels a temporary preview store from the session's scratch manager and gives
 * it back, with a library error check after either step.
 */
#include "app/panels/textures/scratch_store.h"

#include "app/controls/pix_store_bitmap.h"
#include "foundation/error_slots.h"
#include "pixels/pix_store.h"
#include "pixels/scratch_manager.h"

void CreateScratchStore(PIX_STORE *&pStore)
{
    SCRATCH_MANAGER *manager = SCRATCH_MANAGER::ofSession("CreateScratchStore( PIX_STORE *& )");
    // Without a manager the caller's pointer is left unchanged.
    if (manager != nullptr)
        manager->viewTmpStore(&pStore, FALSE);
    AfxCheckLibraryError();
}

void ReleaseScratchStore(PIX_STORE *&pStore)
{
    if (pStore == nullptr)
        return;
    SCRATCH_MANAGER::releaseTmpStore(SCRATCH_MANAGER::ofSession(), &pStore);
    AfxCheckLibraryError();
}
