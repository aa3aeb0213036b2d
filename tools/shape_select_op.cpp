/*
 * Supplies the shared steps of a selection gesture: borrow the picture's parts, settle the old
 * selection, find the region to combine with, and report or delete the result. takePictureParts
 * fills three pointers that the other steps read, so it has to succeed before
 * settlePreviousSelection runs. The modifier keys held at the start and the combine mode together
 * decide whether the old selection goes and whether the new shape adds or subtracts. Failures
 * travel through the pending-error state, which the steps test between calls.
 */
#include "tools/shape_select_op.h"

#include "editor/delete_ops.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "geometry/geom_comp.h"
#include "masks/pix_map.h"
#include "picture/objects/lens.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/rband_layer.h"
#include "picture/render_layers/region_layer.h"
#include "tools/region_change.h"

SHAPE_SELECT_OP::SHAPE_SELECT_OP() : GEOM_OP(newPersArgs(0, BRED_OP_BODY_END, 8)) {}

SHAPE_SELECT_OP::~SHAPE_SELECT_OP() = default;

Boolean SHAPE_SELECT_OP::combineAdds() const
{
    // Shift is tested first, so Shift with Alt adds even in subtract mode; beginReplaces is also
    // TRUE for that pair, so the old selection is cleared before the add.
    if (shiftHeldAtBegin) return TRUE;
    if (altHeldAtBegin || combineMode == SHAPE_SELECT_SUBTRACT) return FALSE;
    return TRUE;
}

Boolean SHAPE_SELECT_OP::beginReplaces() const
{
    if (shiftHeldAtBegin && altHeldAtBegin) return TRUE;
    // Alt alone in replace mode gives FALSE here and FALSE in combineAdds, so the old selection
    // stays and the shape is subtracted from it.
    return !shiftHeldAtBegin && !altHeldAtBegin && combineMode == SHAPE_SELECT_REPLACE ? TRUE : FALSE;
}

bool SHAPE_SELECT_OP::takePictureParts()
{
    // Dropping first means a failed take leaves all three pointers null instead of keeping those
    // of an earlier picture.
    dropPictureParts();
    if (picture == nullptr) return false;
    SELECTION *s = nullptr;
    picture->viewSelection(&s);
    if (errorPending() || s == nullptr || picture->viewRegionLayer() == nullptr || picture->viewRbandLayer() == nullptr)
        return false;
    selection = s;
    regionLayer = picture->viewRegionLayer();
    rband = picture->viewRbandLayer();
    return true;
}

void SHAPE_SELECT_OP::dropPictureParts()
{
    selection = nullptr;
    regionLayer = nullptr;
    rband = nullptr;
}

void SHAPE_SELECT_OP::removeSelectionDisplay()
{
    // Each later step is skipped once an error is pending, so a failure can leave the selection
    // still filled.
    if (rband != nullptr) rband->removeAllShapes(1);
    if (!errorPending() && regionLayer != nullptr) regionLayer->removeAllRegions(TRUE);
    if (!errorPending() && selection != nullptr) selection->removeAll(TRUE);
}

void SHAPE_SELECT_OP::clearPreviousSelection()
{
    CALL_GUARD guard;
    if (selection == nullptr) return;
    switch (selection->viewMode()) {
    case SELECTION_NONE:
        return;
    case SELECTION_REGION: {
        // Fetched before the selection is emptied, because the pointer is needed afterwards for
        // the delete.
        REGION *region = selection->viewRegion();
        removeSelectionDisplay();
        // After a failure the selection or layer may still refer to the region, so it is not
        // deleted.
        if (errorPending()) return;
        // The lone region belonged to the selection only; its outline goes
        // with it.
        delete region;
        return;
    }
    case SELECTION_LENS: {
        // The first selected lens's outline may carry knot marks.  An empty
        // band has nothing to hide.
        LENS *lens = nullptr;
        Boolean found = FALSE;
        selection->viewLensList().viewFirst(&lens, &found);
        REGION *region = found && lens != nullptr ? lens->viewRegion() : nullptr;
        GEOM_COMP *outline = region != nullptr ? region->viewShape() : nullptr;
        if (outline != nullptr) outline->hideKnots();
        removeSelectionDisplay();
        return;
    }
    default:
        removeSelectionDisplay();
        return;
    }
}

void SHAPE_SELECT_OP::settlePreviousSelection()
{
    if (beginReplaces()) {
        clearPreviousSelection();
        return;
    }
    const int32_t mode = selection->viewMode();
    // Unlike clearPreviousSelection, this also cleans the display when the mode is SELECTION_NONE.
    if (mode != SELECTION_REGION && mode != SELECTION_LENS) removeSelectionDisplay();
}

REGION *SHAPE_SELECT_OP::combinedRegion(LENS **lens_ptr) const
{
    *lens_ptr = nullptr;
    if (selection == nullptr) return nullptr;
    if (selection->viewMode() == SELECTION_REGION) return selection->viewRegion();
    LENS *lens = nullptr;
    Boolean found = FALSE;
    selection->viewLensList().viewFirst(&lens, &found);
    if (!found || lens == nullptr) return nullptr;
    *lens_ptr = lens;
    return lens->viewRegion();
}

void SHAPE_SELECT_OP::noteRegionChanged(REGION *region, LENS *lens, const BBOX &changed)
{
    noteRegionAreaChanged(picture, region, lens, changed);
}

void SHAPE_SELECT_OP::deleteSelection()
{
    SESSION *session = SESSION::current();
    if (session == nullptr || editor == nullptr) return;
    DELETE_SELECTION_OP op;
    {
        NESTED_LEVEL level;
        op.performOn(editor);
        if (errorPending()) session->handleError();
    }
}

bool SHAPE_SELECT_OP::isEmptyOutline(GEOM_COMP *outline)
{
    if (outline->viewType() == SHAPE_CODE_PIX_MAP) {
        auto *mask = static_cast<PIX_MAP *>(outline);
        mask->_updateBBox();
        if (mask->viewRawBBox().isEmpty()) return true;
    }
    FLOAT_BBOX left;
    outline->viewBBox(left);
    // A box with left 10 and right 10 has width 0 and counts as empty.
    return left.isEmpty() || left.bottom - left.top <= 0 || left.right - left.left <= 0;
}

void SHAPE_SELECT_OP::confirmTextConversion(Boolean *proceed_ptr)
{
    SESSION *session = SESSION::current();
    *proceed_ptr = session != nullptr && session->askMessage(SHAPE_SELECT_TEXT_MESSAGE) ? TRUE : FALSE;
}

bool SHAPE_SELECT_OP::settleRegionText(REGION *region)
{
    // A null region also answers true, so callers must still check what combinedRegion returned.
    if (region == nullptr || !region->hasText()) return true;
    Boolean proceed = FALSE;
    confirmTextConversion(&proceed);
    if (!proceed) return false;
    region->setShapeText(nullptr);
    return true;
}
