// What Done of the Global Source Image List does to the current picture
// when no other applier is installed: the lens transforms that take their
// pixels from a changed source slot are refitted to the slot's picture.
//
// The source boxes of the current operation layers are gathered for the
// changed source numbers; each record's box is fitted into its slot's
// picture (a ticked slot keeps its placement: its lenses were made with
// that picture); the layers' source shapes are mapped from the old boxes
// onto the new ones, the picture redisplayed and its file level merged.
// Key frames are left as they are.
#pragma once

#include "app/panels/dialogs/source_image_list_dialog.h"
#include "text/search_src_op.h"

class SRC_PICTURE_ARRAY;

// The session's source slots as the fitting sees them.
class SESSION_SOURCE_SIZES : public SOURCE_SLOT_SIZES {
public:
    explicit SESSION_SOURCE_SIZES(SRC_PICTURE_ARRAY *slots) : m_slots(slots) {}
    // 1 for a ticked slot, else 0.
    int16_t slotMode(int32_t number) override;
    Boolean namesFile(int32_t number) override;
    Boolean pictureSize(int32_t number, Boolean whole, float *width, float *height) override;
    void currentPictureSize(float *width, float *height) override;

private:
    SRC_PICTURE_ARRAY *m_slots;
};

class SOURCE_REFIT_APPLIER : public SOURCE_CHANGE_APPLIER {
public:
    void ApplySourceChanges(PICTURE *picture, const int16_t changed[10]) override;
};
