#include "picture/picture.h"

#include "foundation/error_slots.h"
#include "foundation/sm_file.h"
#include "foundation/v787_file.h"

PICTURE::PICTURE() : PERS_OBJECT_FILE()
{
    fillTypeTable();
}

PICTURE::PICTURE(const TY_PATH *path) : PERS_OBJECT_FILE(path)
{
    CALL_GUARD guard;
    fillTypeTable();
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
