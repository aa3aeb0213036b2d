// The lenses of a picture's current operation layers, in layer and list
// order.
#pragma once

#include "foundation/listed_members.h"
#include "picture/objects/lens.h"
#include "picture/objects/op_layer.h"
#include "picture/picture/picture.h"

#include <vector>

// Collects lenses by walking each layer's graphics into a new vector, a snapshot that later edits
// to the picture don't update, so call it again after each edit.
inline std::vector<LENS *> lensesOf(PICTURE *picture)
{
    std::vector<LENS *> lenses;
    OP_LAYER_LIST *layers = nullptr;
    viewCurrOpLayerList(picture, &layers);
    for (OP_LAYER *layer : listedMembers<OP_LAYER>(layers)) {
        GRAPHIC_LIST *graphics = nullptr;
        layer->viewGraphicList(&graphics);
        // isLens() has to come before the static_cast, which checks nothing at run time; other
        // graphics are skipped without looking inside them.
        for (GRAPHIC *graphic : listedMembers<GRAPHIC>(graphics))
            if (graphic->isLens())
                lenses.push_back(static_cast<LENS *>(graphic));
    }
    return lenses;
}
