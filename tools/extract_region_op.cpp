/*
 * Copies the first selected lens's region and rebuilds the selection around the copy. performOn
 * makes the copy before touching the picture, then clears the old selection and adds the copy to
 * the region layer, a new lens, the selection and the band in turn, each step running only while
 * no error is pending.
 */
#include "tools/extract_region_op.h"

#include "editor/bred.h"
#include "foundation/error_slots.h"
#include "geometry/geom_comp.h"
#include "picture/objects/lens.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/rband_layer.h"
#include "picture/render_layers/region_layer.h"

namespace {

const char W_EXTRACT[] = "EXTRACT_REGION_OP::performOn( BRED * )";

} // namespace

EXTRACT_REGION_OP::EXTRACT_REGION_OP() : BRED_OP(newPersArgs(0, BRED_OP_BODY_END, 8)) {}

EXTRACT_REGION_OP::~EXTRACT_REGION_OP() = default;

void EXTRACT_REGION_OP::performOn(BRED *editor)
{
    CALL_GUARD guard;
    PICTURE *picture = editor != nullptr ? editor->viewPicture() : nullptr;
    SELECTION *selection = nullptr;
    if (picture != nullptr) picture->viewSelection(&selection);
    if (errorPending()) return;
    // Without an editor or picture the selection is still null, so that case reports the same
    // error.
    if (selection == nullptr || selection->viewMode() != SELECTION_LENS) {
        reportError(ERR_EXTRACT_REGION_MODE, "Invalid selection mode... Cannot extract region", W_EXTRACT);
        return;
    }
    OP_RASTER_MGR *mgr = nullptr;
    picture->viewOpRasterMgr(&mgr);
    LENS *lens = nullptr;
    Boolean found = FALSE;
    selection->viewLensList().viewFirst(&lens, &found);
    REGION *region = found && lens != nullptr ? lens->viewRegion() : nullptr;
    if (region == nullptr) {
        reportError(ERR_EXTRACT_REGION_MODE, "Invalid selection mode... Cannot extract region", W_EXTRACT);
        return;
    }
    REGION *copy = nullptr;
    region->duplicate(mgr, &copy);
    if (errorPending() || copy == nullptr) {
        // Until addRegion is called the copy belongs to this function, so the early failures
        // delete it. The old selection is still intact here.
        NESTED_LEVEL cleanup;
        delete copy;
        return;
    }
    if (copy->viewShadowOp() != nullptr) copy->removeShadowOp();
    if (!errorPending()) picture->clearSelection(TRUE);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete copy;
        return;
    }
    // From here on the copy is no longer deleted on failure.
    picture->viewRegionLayer()->addRegion(copy, TRUE);
    LENS *made = nullptr;
    if (!errorPending()) picture->addLens(copy, &made);
    if (!errorPending() && made != nullptr) selection->addLens(made, TRUE);
    if (!errorPending() && picture->viewRbandLayer() != nullptr && copy->viewShape() != nullptr)
        picture->viewRbandLayer()->addShape(copy->viewShape(), 1, TRUE);
    // An error in a previous step leaves the operation pending.
    if (!errorPending()) pending = FALSE;
}
