/*
 * Sets up a picture's object file and picks which pixel store readers get. Both constructors fill
 * the type table, and the one with a path also directs the container to the picture's sub-file.
 */
#include "picture/picture.h"

#include "foundation/error_slots.h"
#include "foundation/sm_file.h"
#include "foundation/v787_file.h"
#include "pixels/ty_raster_file.h"

PICTURE::PICTURE() : PERS_OBJECT_FILE()
{
    fillTypeTable();
}

PICTURE::PICTURE(const TY_PATH *path) : PERS_OBJECT_FILE(path)
{
    CALL_GUARD guard;
    fillTypeTable();
    // Without a store there is no container to direct, so construction ends with the type table
    // filled.
    if (errorPending() || store == nullptr)
        return;
    V787_FILE *container = store->viewContainer();
    if (container != nullptr)
        container->setFileId(PICTURE_STORE_SUBFILE);
}

PICTURE::~PICTURE() = default;

void PICTURE::fillTypeTable()
{
    for (int32_t n = 0; n <= 500; ++n)
        typeTable[n] = n;
    // The pool starts at entry 1, so its 500 entries are the type numbers 1 to 500.
    setIdPool(500, typeTable + 1);
}

const TY_PATH *PICTURE::viewFilePath() const
{
    return store != nullptr ? store->viewPath() : nullptr;
}

void PICTURE::updateDisplay(TILE *)
{
    CALL_GUARD guard;
    // No canvas layer exists yet for any picture.
    reportError(ERR_CANVAS_LAYERS_NOT_SET, "canvas layer list not set", "REND_LAYER::updateDisplay( TILE * )");
}

void PICTURE::viewCurrPixStore(PIX_STORE **store_ptr)
{
    *store_ptr = fast_raster_store != nullptr ? fast_raster_store : static_cast<PIX_STORE *>(raster_file);
}

void PICTURE::viewCopySourceStore(PIX_STORE **store_ptr)
{
    // Any mode but 1 falls back to the current store.
    if (store_view_mode != 1) {
        viewCurrPixStore(store_ptr);
        return;
    }
    if (fast_src_store != nullptr)
        *store_ptr = fast_src_store;
    else if (version_pix_store != nullptr)
        *store_ptr = version_pix_store;
    else
        *store_ptr = src_pix_store;
}
