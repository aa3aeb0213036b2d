#include "editor/session_picture_ops.h"

#include "foundation/error_slots.h"
#include "foundation/sm_file.h"
#include "foundation/v787_file.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/region_layer.h"

namespace {
SESSION_PICTURE_OPS neutralOps;
SESSION_PICTURE_OPS *installedOps = nullptr;
}

SESSION_PICTURE_OPS *SESSION_PICTURE_OPS::current() { return installedOps != nullptr ? installedOps : &neutralOps; }

void SESSION_PICTURE_OPS::install(SESSION_PICTURE_OPS *ops) { installedOps = ops; }

// What a save copies: the picture's container file less the bytes its pages
// do not use and less its header block.  A picture without a container
// needs nothing.
int32_t SESSION_PICTURE_OPS::viewSaveBytes(PICTURE *picture)
{
    const SM_FILE *store = picture->viewStore();
    const V787_FILE *container = store != nullptr ? store->viewContainer() : nullptr;
    if (container == nullptr)
        return 0;
    int32_t unused = 0;
    picture->viewFreeFileSpace(&unused);
    const int64_t bytes = int64_t(container->viewLength()) - unused - v787::HEADER_BLOCK;
    return bytes <= 0 ? 0 : bytes >= INT32_MAX ? INT32_MAX : int32_t(bytes);
}

bool SESSION_PICTURE_OPS::viewOpenVersionName(PICTURE *, std::string *) { return false; }

void SESSION_PICTURE_OPS::switchToVersion(PICTURE *, int32_t) {}

bool SESSION_PICTURE_OPS::isUpdateSuspended(PICTURE *picture) { return picture->isSuspended() != FALSE; }

// The resume's progress shows the label as its text.
void SESSION_PICTURE_OPS::resumeUpdate(PICTURE *picture, const char *label) { picture->resumeUpdate(0, label, FALSE); }

void SESSION_PICTURE_OPS::storeVersion(PICTURE *picture, int32_t) { picture->commit(); }

// A picture whose file is not open shows no selection.
void SESSION_PICTURE_OPS::clearSelection(PICTURE *picture)
{
    if (picture->isAcquired())
        picture->clearSelection(TRUE);
}

void SESSION_PICTURE_OPS::eraseSelectionOutlines(PICTURE *picture)
{
    if (picture->isAcquired())
        picture->_hideSelection();
}

bool SESSION_PICTURE_OPS::isOpen(PICTURE *picture) { return picture->isAcquired() != FALSE; }

bool SESSION_PICTURE_OPS::isMaskScene(PICTURE *picture) { return picture->isMaskScene() != FALSE; }

// A picture without a region layer masks nothing out.
bool SESSION_PICTURE_OPS::viewRegionLayerFlag(PICTURE *picture)
{
    const REGION_LAYER *layer = picture->viewRegionLayer();
    return layer != nullptr && layer->isMaskOut() != FALSE;
}

bool SESSION_PICTURE_OPS::closesOnLastView(PICTURE *) { return false; }

bool SESSION_PICTURE_OPS::keepsPicturesOpen() { return false; }

// Editors open their pictures for writing, unless the file cannot be
// written: the picture closes as it was opened.
void SESSION_PICTURE_OPS::close(PICTURE *picture, Boolean)
{
    if (picture->isAcquired())
        picture->close(picture->isEditAcquired());
}

void SESSION_PICTURE_OPS::forceClose(PICTURE *picture)
{
    if (picture->isAcquired())
        picture->forceClose();
}

PICTURE *SESSION_PICTURE_OPS::takeMaskSceneBase(PICTURE *) { return nullptr; }
