/*
 * Lends the interpreter one shape at a time for the length of a callback, taken from the region
 * layer's list or, when that yields nothing, from a rectangle over the whole picture. A false
 * answer means only that a second region was refused; errors are left pending, so the caller has
 * to test for them even after true.
 */
#include "effects/selection_shapes.h"

#include "foundation/error_slots.h"
#include "geometry/geom_interp.h"
#include "geometry/rectangle.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/region.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/region_layer.h"

bool visitSelectionShapes(PICTURE *picture, GEOM_INTERP *interpreter, bool single_region,
                          const std::function<void(bool first)> &visit)
{
    REGION_LAYER *layer = picture->viewRegionLayer();
    REGION_LIST *regions = layer != nullptr ? layer->viewRegionList() : nullptr;
    REGION *region = nullptr;
    Boolean found = FALSE;
    if (regions != nullptr)
        regions->viewFirst(&region, &found);
    if (errorPending())
        return true;
    if (!found || region == nullptr) {
        // The far corner lies one beyond the last pixel.
        BBOX box;
        picture->viewPictureBBox(box);
        // A box whose right edge is 99 gives a corner at 100. The rectangle is a local, so the
        // interpreter must let go of it before this block ends.
        RECTANGLE whole(LONG_POINT(box.left, box.top), LONG_POINT(box.right + 1, box.bottom + 1),
                        RECTANGLE::newArgs());
        interpreter->setShape(&whole);
        visit(true);
        NESTED_LEVEL cleanup;
        interpreter->setShape(nullptr);
        return true;
    }
    if (single_region) {
        REGION *second = nullptr;
        Boolean more = FALSE;
        regions->viewNext(&second, &more);
        if (errorPending())
            return true;
        if (more && second != nullptr)
            return false;
        // The look-ahead has already moved the list on, so clearing this makes the loop below end
        // after its one visit instead of stepping again.
        found = FALSE;
    }
    bool first = true;
    do {
        interpreter->setShape(region->viewShape());
        visit(first);
        first = false;
        if (!errorPending() && found)
            regions->viewNext(&region, &found);
    } while (found && region != nullptr && !errorPending());
    NESTED_LEVEL cleanup;
    interpreter->setShape(nullptr);
    return true;
}
