/*
 * Refits the source boxes of a picture's operation layers after source slots have changed. The
 * applier gathers the records for the changed numbers, fits their boxes and writes them back, in
 * that order, because each step works on the list the one before it left. The sizes object answers
 * the search's questions about the slots along the way. An error at any step ends the run and
 * stays pending for the caller.
 */
#include "app/panels/dialogs/source_refit.h"

#include "editor/session.h"
#include "editor/source_pictures.h"
#include "foundation/bbox.h"
#include "foundation/error_slots.h"
#include "picture/objects/op_layer.h"
#include "picture/objects/source_info_list.h"
#include "picture/picture/picture.h"

#include <memory>

namespace {

// The box edges are inclusive, hence the 1 added: left 0 and right 99 make a width of 100. An
// empty box gives 0 by 0.
void pictureBoxSize(PICTURE *picture, float *width, float *height)
{
    BBOX box;
    if (picture != nullptr)
        picture->viewBBox(&box);
    *width = box.isEmpty() ? 0.0f : float(box.right - box.left + 1);
    *height = box.isEmpty() ? 0.0f : float(box.bottom - box.top + 1);
}

} // namespace

int16_t SESSION_SOURCE_SIZES::slotMode(int32_t number)
{
    SRC_PICTURE *slot = m_slots != nullptr ? m_slots->viewSource(number) : nullptr;
    return slot != nullptr && slot->viewCheckFlag() == 1 ? 1 : 0;
}

Boolean SESSION_SOURCE_SIZES::namesFile(int32_t number)
{
    return m_slots != nullptr && number >= 1 && number <= SRC_PICTURE_SLOT_COUNT && !m_slots->isSrcUnnamed(number);
}

// The two sizes count only when this returns TRUE, since they may already be written when an error
// or a zero side makes it FALSE.
Boolean SESSION_SOURCE_SIZES::pictureSize(int32_t number, Boolean whole, float *width, float *height)
{
    if (!namesFile(number))
        return FALSE;
    PICTURE *picture = m_slots->acquireSrcPicture(number, FALSE);
    if (errorPending() || picture == nullptr)
        return FALSE;
    if (whole) {
        pictureBoxSize(picture, width, height);
    } else {
        uint32_t w = 0, h = 0, tileWidth = 0, tileHeight = 0;
        picture->viewStoreLayout(&w, &h, &tileWidth, &tileHeight);
        *width = float(w);
        *height = float(h);
    }
    return !errorPending() && *width > 0.0f && *height > 0.0f;
}

void SESSION_SOURCE_SIZES::currentPictureSize(float *width, float *height)
{
    PICTURE *picture = nullptr;
    if (SESSION *session = SESSION::current(); session != nullptr)
        session->viewCurrentPicture(&picture);
    pictureBoxSize(picture, width, height);
}

void SOURCE_REFIT_APPLIER::ApplySourceChanges(PICTURE *picture, const int16_t changed[10])
{
    SESSION *session = SESSION::current();
    if (picture == nullptr || session == nullptr)
        return;
    OP_LAYER_LIST *layers = nullptr;
    viewCurrOpLayerList(picture, &layers);
    if (errorPending() || layers == nullptr)
        return;
    SESSION_SOURCE_SIZES sizes(session->viewSourcePictures());
    SEARCH_SRC_OP search;
    SOURCE_INFO_LIST *gathered = nullptr;
    search.getSrcInfoFromOpLayerList(picture, layers, changed, &gathered, &sizes);
    // Owned before the error test, so that an early return frees the list as well.
    std::unique_ptr<SOURCE_INFO_LIST> list(gathered);
    if (errorPending() || list == nullptr || list->viewCount() == 0)
        return;
    search.fitSrcInfoToPictures(list.get(), FALSE, sizes);
    if (errorPending())
        return;
    search.replaceSrcInfoInOpList(layers, picture->isOverlay(), list.get(), TRUE, picture);
    if (errorPending())
        return;
    session->refreshDisplay(picture);
    if (!errorPending())
        picture->merge();
}
