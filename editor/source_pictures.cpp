#include "editor/source_pictures.h"

#include "editor/session_picture_ops.h"
#include "foundation/error_slots.h"

SRC_PICTURE *SRC_PICTURE_ARRAY::viewSource(int32_t number)
{
    return number >= 1 && number <= SLOT_COUNT ? &slots[number - 1] : nullptr;
}

void SRC_PICTURE_ARRAY::releaseAll()
{
    NESTED_LEVEL cleanup;
    for (SRC_PICTURE &slot : slots) {
        if (slot.picture == nullptr)
            continue;
        SESSION_PICTURE_OPS::current()->close(slot.picture, TRUE);
        clearError();
        slot.picture = nullptr;
    }
}
