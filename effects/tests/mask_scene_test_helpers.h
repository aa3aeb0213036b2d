// What the mask-scene tests read of lenses: a rectangular region, the
// lenses of a picture's current op layer and the levels of a lens's grey
// mask.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/error_slots.h"
#include "geometry/rectangle.h"
#include "kernels/otype.h"
#include "picture/objects/lens.h"
#include "picture/objects/op_layer.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/region.h"
#include "picture/op_masks/lens_mask.h"
#include "picture/op_masks/mask.h"
#include "picture/picture/picture.h"
#include "pixels/pix_store.h"

inline REGION *maskSceneRectRegion(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    return new REGION(new RECTANGLE(LONG_POINT(left, top), LONG_POINT(right, bottom), RECTANGLE::newArgs()),
                      REGION::newArgs());
}

// The lenses of the picture's current op layer, first to last.
inline std::vector<LENS *> maskSceneLensesOf(PICTURE *picture)
{
    std::vector<LENS *> lenses;
    OP_LAYER *layer = nullptr;
    viewCurrOpLayer(picture, &layer);
    LENS_LIST *list = nullptr;
    if (layer != nullptr)
        layer->viewLensList(&list);
    if (list == nullptr)
        return lenses;
    LENS *lens = nullptr;
    Boolean found = FALSE;
    list->viewFirst(&lens, &found);
    while (found && !errorPending()) {
        lenses.push_back(lens);
        list->viewNext(&lens, &found);
    }
    return lenses;
}

inline LENS *maskSceneFirstLens(PICTURE *picture)
{
    const std::vector<LENS *> lenses = maskSceneLensesOf(picture);
    return lenses.empty() ? nullptr : lenses.front();
}

// The levels of the lens's grey mask over its own box, row by row (empty
// without one); the box is given back when asked for.
inline std::vector<int> maskSceneLensLevels(LENS *lens, BBOX *box_ptr = nullptr)
{
    std::vector<int> levels;
    LENS_MASK *lens_mask = dynamic_cast<LENS_MASK *>(lens->viewRegion()->viewLensMask());
    MASK *grey = lens_mask != nullptr ? dynamic_cast<MASK *>(lens_mask->viewGrayMask()) : nullptr;
    PIX_STORE *store = grey != nullptr ? grey->viewStore() : nullptr;
    if (store == nullptr)
        return levels;
    store->open(TRUE);
    BBOX box;
    store->viewBBox(box);
    if (box_ptr != nullptr)
        *box_ptr = box;
    char *buffer = nullptr;
    store->createPixelBuffer(OTYPE_MASK, box, &buffer);
    store->fillPixelBuffer(OTYPE_MASK, box, buffer, TRUE);
    const int32_t count = (box.right - box.left + 1) * (box.bottom - box.top + 1);
    for (int32_t i = 0; i < count && !errorPending(); ++i)
        levels.push_back(static_cast<unsigned char>(buffer[i]));
    PIX_STORE::deletePixelBuffer(buffer);
    store->close(TRUE);
    return levels;
}
