// The tiles a render holds open at one time: the edited tile of the
// render target, its previous level and the region-mask tile; shared by
// the picture's renderers.
#pragma once

#include "foundation/error_slots.h"
#include "picture/picture/picture.h"
#include "pixels/pix_store.h"

struct PICTURE::HELD_TILES {
    PIX_STORE *target = nullptr;
    PIX_STORE *mask_store = nullptr;
    TILE *tile = nullptr;
    TILE *previous = nullptr;
    TILE *mask = nullptr;

    // Gives every held tile back, also while an error is pending (which
    // stays the first).
    void release()
    {
        NESTED_LEVEL cleanup;
        if (mask != nullptr)
            mask_store->releaseTile(mask);
        if (previous != nullptr)
            target->releaseTile(previous);
        if (tile != nullptr)
            target->releaseTile(tile);
        mask = previous = tile = nullptr;
    }
};
