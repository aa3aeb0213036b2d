// The display of what is selected in a picture, and the region layer that
// replay passes swap in.
//
// The root's selection is shown in three places: the outlines of its shapes
// on rubber-band ordinal 1 (the free region's shape, every lens's and group
// member's region shape with its lens-mask outline where the region has a
// paste or grey mask, or the RTOPs' shapes), its regions in the picture's
// region layer (the mask the effects go through), and the knot handles of
// its one shape while a knot-editing tool is current.  Outlines are drawn
// by inverting pixels: adding a shape that is already listed would draw it
// a second time and so erase it, so every path adds a shape only once.
//
// Around a change of state (undo, redo, a version switch) the listed
// regions and outlines belong to objects that are about to be read again:
// the display is taken down before and put up again from the new state
// afterwards.
//
// A replay pass sees each graphic through its own region only: a temporary
// region layer stands in for the picture's.  Both layers fill the one
// region-mask store, so when the pass ends the picture's mask is marked
// stale over what the pass touched and is recomputed from the picture's own
// regions at the next update.
#include <algorithm>
#include <new>
#include <vector>

#include "foundation/error_slots.h"
#include "foundation/session_services.h"
#include "foundation/sm_file.h"
#include "geometry/bezier_cntrl_line.h"
#include "geometry/geom_comp.h"
#include "geometry/polycur.h"
#include "picture/objects/box_union.h"
#include "picture/op_bases/bred_op.h"
#include "picture/objects/group.h"
#include "picture/objects/lens.h"
#include "picture/objects/op_layer.h"
#include "picture/picture/picture.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/picture_root.h"
#include "picture/render_layers/rband_layer.h"
#include "picture/objects/region.h"
#include "picture/objects/rtop.h"
#include "picture/objects/selection.h"

namespace {

// The tools that edit a shape's knots: the knot-editing tool and the
// Bezier path selection tool.
constexpr int32_t KNOT_EDIT_TOOL_KIND = 64;
constexpr int32_t PATH_SELECT_TOOL_KIND = 98;

constexpr int32_t SELECTION_SLOT = 6;
constexpr int32_t SECOND_SELECTION_SLOT = 9;

SESSION_SERVICES *session() { return SESSION_SERVICES::current(); }

// Adds the shape to the ordinal unless it is listed there already.
void addOutline(RBAND_REND_LAYER *layer, GEOM_COMP *shape, int32_t ordinal)
{
    if (layer == nullptr || shape == nullptr || layer->isInOrdinal(shape, ordinal))
        return;
    layer->addShape(shape, ordinal, ordinal == 1 ? TRUE : FALSE);
}

void removeOutline(RBAND_REND_LAYER *layer, GEOM_COMP *shape, int32_t ordinal)
{
    if (layer == nullptr || shape == nullptr || !layer->isInOrdinal(shape, ordinal))
        return;
    // A text's picked glyphs are a band shape of their own: they leave with
    // the text's outline, or they would stay drawn over the picture.
    shape->setGCIdx(-1, -1);
    if (!errorPending())
        layer->removeShape(shape, ordinal);
}

// The outline of a region's lens mask, shown with the region's own when
// the region pastes or masks in grey.
GEOM_COMP *maskOutlineOf(REGION *region)
{
    if (region == nullptr || (!region->hasPasteMask() && !region->hasGrayMask()))
        return nullptr;
    return region->viewLensMaskShape();
}

Boolean regionListed(REGION_LAYER *layer, REGION *region) { return layer != nullptr && layer->isListed(region); }

// A graphic leaves its region behind when it goes; the region takes its
// shape with it.
void deleteWithRegion(GRAPHIC *graphic)
{
    REGION *region = graphic->viewRegion();
    delete graphic;
    delete region;
}

} // namespace

// ---------------------------------------------------------------------------
// Walking the selection

void PICTURE::viewRootSelection(SELECTION **selection_ptr, int32_t slot)
{
    CALL_GUARD guard;
    *selection_ptr = nullptr;
    // A picture whose file is not open shows no selection.
    PICTURE_ROOT *root = viewRegionRoot();
    if (root == nullptr)
        return;
    if (slot == SECOND_SELECTION_SLOT)
        root->viewSecondSelection(selection_ptr);
    else
        root->viewSelection(selection_ptr);
}

// Every lens of the selection, then every member of each of its groups.
void PICTURE::forEachSelectedGraphic(SELECTION *selection, const std::function<void(GRAPHIC *)> &fn)
{
    CALL_GUARD guard;
    selection->pushPositions();
    LENS *lens = nullptr;
    Boolean found = FALSE;
    LENS_LIST &lenses = selection->viewLensList();
    for (lenses.viewFirst(&lens, &found); found && !errorPending(); lenses.viewNext(&lens, &found))
        fn(lens);
    GROUP *group = nullptr;
    GROUP_LIST &groups = selection->viewGroupList();
    for (groups.viewFirst(&group, &found); found && !errorPending(); groups.viewNext(&group, &found)) {
        GRAPHIC_LIST *members = group->viewMemberList();
        if (members == nullptr)
            continue;
        members->pushPosition();
        GRAPHIC *member = nullptr;
        Boolean more = FALSE;
        for (members->viewFirst(&member, &more); more && !errorPending(); members->viewNext(&member, &more))
            fn(member);
        NESTED_LEVEL keep;
        members->popPosition();
    }
    NESTED_LEVEL keep;
    selection->popPositions();
}

void PICTURE::forEachSelectedRtopShape(SELECTION *selection, const std::function<void(GEOM_COMP *)> &fn)
{
    CALL_GUARD guard;
    selection->pushPositions();
    RTOP *rtop = nullptr;
    Boolean found = FALSE;
    SELECTED_ITEM_LIST &rtops = selection->viewRtopList();
    for (rtops.viewFirst(&rtop, &found); found && !errorPending(); rtops.viewNext(&rtop, &found)) {
        GEOM_COMP *shape = nullptr;
        rtop->viewShape(&shape);
        if (!errorPending())
            fn(shape);
    }
    NESTED_LEVEL keep;
    selection->popPositions();
}

// The one shape whose knot handles the selection shows: the free region's
// in mode 1, the first lens's region shape in mode 2.
void PICTURE::viewSelectionShape(SELECTION *selection, GEOM_COMP **shape_ptr)
{
    CALL_GUARD guard;
    *shape_ptr = nullptr;
    if (selection == nullptr)
        return;
    if (selection->viewMode() == SELECTION_REGION) {
        if (REGION *region = selection->viewRegion())
            *shape_ptr = region->viewShape();
        return;
    }
    if (selection->viewMode() != SELECTION_LENS)
        return;
    LENS *lens = selection->viewFirstLens();
    if (lens != nullptr && lens->viewRegion() != nullptr)
        *shape_ptr = lens->viewRegion()->viewShape();
}

// ---------------------------------------------------------------------------
// Knot handles

void PICTURE::hideSelection()
{
    CALL_GUARD guard;
    SELECTION *selection = nullptr;
    viewRootSelection(&selection, SELECTION_SLOT);
    GEOM_COMP *shape = nullptr;
    if (!errorPending())
        viewSelectionShape(selection, &shape);
    if (!errorPending() && shape != nullptr && shape->viewShowKnotsSetting() && shape->areKnotsShown())
        shape->hideKnots();
}

void PICTURE::showSelection()
{
    CALL_GUARD guard;
    const int32_t tool = session() != nullptr ? session()->viewCurrentToolOpKind() : 0;
    if (tool != KNOT_EDIT_TOOL_KIND && tool != PATH_SELECT_TOOL_KIND)
        return;
    SELECTION *selection = nullptr;
    viewRootSelection(&selection, SELECTION_SLOT);
    GEOM_COMP *shape = nullptr;
    if (!errorPending())
        viewSelectionShape(selection, &shape);
    if (!errorPending() && shape != nullptr && shape->viewShowKnotsSetting() && !shape->areKnotsShown())
        shape->showKnots();
}

// ---------------------------------------------------------------------------
// Outlines and regions of the selection

void PICTURE::showGraphicOutline(GRAPHIC *graphic, Boolean leave_regions)
{
    CALL_GUARD guard;
    REGION *region = graphic != nullptr ? graphic->viewRegion() : nullptr;
    if (region == nullptr)
        return;
    if (!leave_regions && region_layer != nullptr && !regionListed(region_layer, region))
        region_layer->addRegion(region, FALSE);
    if (!errorPending())
        addOutline(rband_layer, region->viewShape(), 1);
    if (!errorPending())
        addOutline(rband_layer, maskOutlineOf(region), 1);
}

void PICTURE::hideGraphicOutline(GRAPHIC *graphic)
{
    CALL_GUARD guard;
    REGION *region = graphic != nullptr ? graphic->viewRegion() : nullptr;
    if (region == nullptr)
        return;
    removeOutline(rband_layer, region->viewShape(), 1);
    if (!errorPending())
        removeOutline(rband_layer, maskOutlineOf(region), 1);
}

void PICTURE::_showSelection(Boolean leave_regions)
{
    CALL_GUARD guard;
    SELECTION *selection = nullptr;
    viewRootSelection(&selection, SELECTION_SLOT);
    if (errorPending())
        return;
    const int32_t mode = selection != nullptr ? selection->viewMode() : SELECTION_NONE;
    if (mode == SELECTION_REGION) {
        REGION *region = selection->viewRegion();
        if (region != nullptr && !leave_regions && region_layer != nullptr && !regionListed(region_layer, region))
            region_layer->addRegion(region, FALSE);
        if (region != nullptr && !errorPending())
            addOutline(rband_layer, region->viewShape(), 1);
    } else if (mode == SELECTION_RTOPS) {
        forEachSelectedRtopShape(selection, [&](GEOM_COMP *shape) { addOutline(rband_layer, shape, 1); });
    } else if (mode >= SELECTION_LENS && mode <= SELECTION_SEVERAL) {
        forEachSelectedGraphic(selection, [&](GRAPHIC *graphic) { showGraphicOutline(graphic, leave_regions); });
    }
    if (errorPending())
        return;
    remarkSelectedOps();
    if (leave_regions)
        return;
    // The region layer shows its regions again; their alphas are brought
    // up to date when a canvas asks for them.
    if (region_layer != nullptr)
        region_layer->refreshDisplay();
    if (!errorPending() && session() != nullptr)
        session()->noteSelectionChanged(TRUE);
}

void PICTURE::_hideSelection()
{
    CALL_GUARD guard;
    SELECTION *selection = nullptr;
    viewRootSelection(&selection, SELECTION_SLOT);
    if (errorPending() || selection == nullptr)
        return;
    const int32_t mode = selection->viewMode();
    if (mode == SELECTION_REGION) {
        REGION *region = selection->viewRegion();
        GEOM_COMP *shape = region != nullptr ? region->viewShape() : nullptr;
        // A curve's handle shape comes off before the curve itself.
        if (shape != nullptr && shape->viewType() == SHAPE_CODE_POLYCUR)
            if (POLYCUR *curve = dynamic_cast<POLYCUR *>(shape))
                removeOutline(rband_layer, curve->viewHandleShape(), 1);
        if (!errorPending())
            removeOutline(rband_layer, shape, 1);
    } else if (mode == SELECTION_RTOPS) {
        forEachSelectedRtopShape(selection, [&](GEOM_COMP *shape) { removeOutline(rband_layer, shape, 1); });
    } else if (mode >= SELECTION_LENS && mode <= SELECTION_SEVERAL) {
        forEachSelectedGraphic(selection, [&](GRAPHIC *graphic) { hideGraphicOutline(graphic); });
    }
}

void PICTURE::emptyRegionLayer(Boolean refresh)
{
    CALL_GUARD guard;
    if (region_layer != nullptr)
        region_layer->removeAllRegions(refresh);
}

void PICTURE::clearSelection(Boolean refresh_regions)
{
    CALL_GUARD guard;
    SELECTION *selection = nullptr;
    viewRootSelection(&selection, SELECTION_SLOT);
    if (errorPending())
        return;
    const int32_t mode = selection != nullptr ? selection->viewMode() : -1;
    if (mode == SELECTION_NONE) {
        deselectAllOps(TRUE);
        return;
    }
    if (mode == SELECTION_REGION) {
        REGION *region = selection->viewRegion();
        if (region != nullptr)
            removeOutline(rband_layer, region->viewShape(), 1);
        if (!errorPending())
            emptyRegionLayer(refresh_regions);
        if (!errorPending())
            selection->removeAll(FALSE);
        if (errorPending())
            return;
        // The free region belongs to nobody else: it goes with its shape.
        delete region;
        deselectAllOps(TRUE);
        return;
    }
    if (mode == SELECTION_LENS) {
        GEOM_COMP *shape = nullptr;
        viewSelectionShape(selection, &shape);
        if (!errorPending() && shape != nullptr && shape->areKnotsShown())
            shape->hideKnots();
        if (errorPending())
            return;
    }
    _hideSelection();
    if (!errorPending())
        emptyRegionLayer(refresh_regions);
    if (!errorPending() && selection != nullptr)
        selection->removeAll(FALSE);
    if (!errorPending())
        deselectAllOps(TRUE);
}

void PICTURE::_destroySelectionContents(SELECTION *selection)
{
    CALL_GUARD guard;
    if (selection == nullptr)
        return;
    const int32_t mode = selection->viewMode();
    if (mode == SELECTION_REGION) {
        REGION *region = selection->viewRegion();
        selection->removeAll(TRUE);
        if (!errorPending())
            delete region;
        return;
    }
    if (mode == SELECTION_RTOPS) {
        while (!errorPending()) {
            RTOP *rtop = nullptr;
            Boolean found = FALSE;
            selection->viewRtopList().viewFirst(&rtop, &found);
            if (!found)
                break;
            selection->removeRtop(rtop, TRUE);
            if (!errorPending())
                delete rtop;
        }
        return;
    }
    if (mode < SELECTION_LENS || mode > SELECTION_SEVERAL)
        return;
    while (!errorPending()) {
        LENS *lens = nullptr;
        Boolean found = FALSE;
        selection->viewLensList().viewFirst(&lens, &found);
        if (!found)
            break;
        selection->removeLens(lens, TRUE);
        if (!errorPending())
            deleteWithRegion(lens);
    }
    while (!errorPending()) {
        GROUP *group = nullptr;
        Boolean found = FALSE;
        selection->viewGroupList().viewFirst(&group, &found);
        if (!found)
            break;
        selection->removeGroup(group, TRUE);
        GRAPHIC_LIST *members = errorPending() ? nullptr : group->viewMemberList();
        while (members != nullptr && !errorPending()) {
            GRAPHIC *member = nullptr;
            Boolean more = FALSE;
            members->viewFirst(&member, &more);
            if (!more)
                break;
            members->removeMember(member);
            if (!errorPending())
                deleteWithRegion(member);
        }
        if (!errorPending())
            delete group;
    }
}

void PICTURE::refreshSelection()
{
    CALL_GUARD guard;
    if (store == nullptr || !store->isOpen())
        return;
    flush();
    if (errorPending())
        return;
    if (!keep_op_selection) {
        SELECTION *second = nullptr;
        viewRootSelection(&second, SECOND_SELECTION_SLOT);
        if (!errorPending() && second != nullptr && second->viewMode() != SELECTION_NONE) {
            second->removeAll(TRUE);
            if (!errorPending() && session() != nullptr)
                session()->noteSelectionChanged(TRUE);
        }
        if (errorPending())
            return;
    }
    for (BRED_OP *op : selected_ops) {
        GEOM_COMP *shape = nullptr;
        op->viewShape(&shape);
        if (!errorPending())
            addOutline(rband_layer, shape, 1);
        if (errorPending())
            return;
    }
}

// ---------------------------------------------------------------------------
// Graphics changed while redraw is suspended

void PICTURE::viewPendingGraphicList(GRAPHIC_LIST **list_ptr, Boolean make)
{
    CALL_GUARD guard;
    *list_ptr = nullptr;
    PICTURE_ROOT *root = nullptr;
    viewPictureRoot(&root);
    if (!errorPending())
        root->viewPendingGraphicList(list_ptr, make);
}

void PICTURE::notePendingGraphic(GRAPHIC *graphic)
{
    CALL_GUARD guard;
    if (session() != nullptr)
        session()->invalidateMainWindow();
    if (!is_suspended || graphic == nullptr)
        return;
    // The root lists them, so that they come back with the state (and the
    // file) that holds them.
    GRAPHIC_LIST *list = nullptr;
    viewPendingGraphicList(&list, TRUE);
    if (errorPending())
        return;
    Boolean listed = FALSE;
    list->findMember(graphic, &listed);
    if (errorPending() || listed)
        return;
    GEOM_COMP *shape = nullptr;
    graphic->viewShape(&shape);
    if (!errorPending())
        addOutline(rband_layer, shape, 2);
    if (!errorPending())
        list->addAtEnd(graphic);
}

void PICTURE::replaceGraphicShape(GRAPHIC *graphic, GEOM_COMP *old_shape, GEOM_COMP *new_shape)
{
    CALL_GUARD guard;
    if (session() != nullptr)
        session()->invalidateMainWindow();
    if (!is_suspended || graphic == nullptr || rband_layer == nullptr)
        return;
    GRAPHIC_LIST *list = nullptr;
    viewPendingGraphicList(&list, FALSE);
    Boolean listed = FALSE;
    if (!errorPending() && list != nullptr)
        list->findMember(graphic, &listed);
    if (errorPending() || !listed)
        return;
    rband_layer->replaceShape(old_shape, new_shape, 2);
}

int32_t PICTURE::viewPendingGraphicCount()
{
    CALL_GUARD guard;
    GRAPHIC_LIST *list = nullptr;
    viewPendingGraphicList(&list, FALSE);
    return list != nullptr && !errorPending() ? list->viewCount() : 0;
}

void PICTURE::viewPendingGraphics(std::vector<GRAPHIC *> *graphics)
{
    CALL_GUARD guard;
    graphics->clear();
    GRAPHIC_LIST *list = nullptr;
    viewPendingGraphicList(&list, FALSE);
    if (errorPending() || list == nullptr)
        return;
    GRAPHIC *graphic = nullptr;
    Boolean found = FALSE;
    for (list->viewFirst(&graphic, &found); found && !errorPending(); list->viewNext(&graphic, &found))
        graphics->push_back(graphic);
}

void PICTURE::forgetPendingGraphics()
{
    CALL_GUARD guard;
    GRAPHIC_LIST *list = nullptr;
    viewPendingGraphicList(&list, FALSE);
    if (!errorPending() && list != nullptr)
        list->removeAll();
}

// ---------------------------------------------------------------------------
// The display's share of the edit-state bracket

void PICTURE::_takeDownSelectionDisplay()
{
    CALL_GUARD guard;
    hideSelection();
    if (!errorPending())
        _hideSelection();
    // The regions belong to objects about to be read again: they leave the
    // layer without being touched, and the mask they made is recomputed
    // from the regions of the new state.
    if (!errorPending() && region_layer != nullptr)
        region_layer->forgetAllRegions();
}

void PICTURE::_putUpSelectionDisplay()
{
    CALL_GUARD guard;
    _showSelection(FALSE);
    if (errorPending())
        return;
    if (is_suspended) {
        std::vector<GRAPHIC *> graphics;
        viewPendingGraphics(&graphics);
        for (GRAPHIC *graphic : graphics) {
            GEOM_COMP *shape = nullptr;
            graphic->viewShape(&shape);
            if (!errorPending())
                addOutline(rband_layer, shape, 2);
            if (errorPending())
                return;
        }
    }
    showSelection();
}

// ---------------------------------------------------------------------------
// The region layer of a replay pass

void PICTURE::_saveReplayRegions(REPLAY_REGIONS *saved)
{
    *saved = REPLAY_REGIONS();
    saved->region_layer = region_layer;
    saved->outer = replay_regions;
    replay_regions = saved;
    PICTURE_ROOT *root = viewRegionRoot();
    if (root == nullptr)
        return;
    root->viewBox(PICTURE_ROOT_REMOVED_REGION_AREA, saved->removed_area);
    root->viewBox(PICTURE_ROOT_ADDED_REGION_AREA, saved->added_area);
    saved->marked = root->isRegionLayerStale();
    saved->saved = TRUE;
}

void PICTURE::_useReplayRegionLayer(Boolean feed_canvases, const BBOX &clip, const char *where)
{
    CALL_GUARD guard;
    REPLAY_REGIONS *saved = replay_regions;
    if (saved == nullptr || saved->temporary != nullptr) {
        reportInvalidInvocation(where);
        return;
    }
    BBOX cleared;
    if (feed_canvases && saved->region_layer != nullptr) {
        saved->region_layer->viewBoundingBox(cleared);
        if (fast_zoom_factor != 0)
            cleared = sharedBox(cleared, clip);
    }
    REGION_LAYER *temporary = new (std::nothrow) REGION_LAYER(this, 1.0f, nullptr);
    if (temporary == nullptr) {
        reportOutOfMemory(where);
        return;
    }
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete temporary;
        return;
    }
    saved->temporary = temporary;
    region_layer = temporary;
    if (feed_canvases && saved->region_layer != nullptr) {
        for (REND_LAYER_CLIENT *canvas : saved->region_layer->viewCanvasLayerList()) {
            temporary->addCanvasLayer(canvas);
            if (errorPending())
                return;
        }
        // What the picture's own regions showed there is cleared.
        if (!cleared.isEmpty()) {
            uniteBox(saved->touched, cleared);
            temporary->noteAreaChanged(cleared, TRUE);
        }
    }
    if (errorPending())
        return;
    // The pass starts with empty region areas in the root.
    if (PICTURE_ROOT *root = viewRegionRoot()) {
        root->setBox(PICTURE_ROOT_REMOVED_REGION_AREA, BBOX());
        root->setBox(PICTURE_ROOT_ADDED_REGION_AREA, BBOX());
        root->setRegionLayerStale(FALSE);
    }
}

void PICTURE::_setReplayRegion(GRAPHIC *graphic)
{
    CALL_GUARD guard;
    REPLAY_REGIONS *saved = replay_regions;
    if (saved == nullptr || saved->temporary == nullptr || region_layer != saved->temporary)
        return;
    region_layer->removeAllRegions(FALSE);
    REGION *region = errorPending() || graphic == nullptr ? nullptr : graphic->viewRegion();
    if (region == nullptr)
        return;
    region_layer->addRegion(region, FALSE);
    BBOX box;
    region_layer->viewBoundingBox(box);
    uniteBox(saved->touched, box);
}

void PICTURE::_restoreReplayRegions(REPLAY_REGIONS *saved)
{
    CALL_GUARD guard;
    NESTED_LEVEL cleanup;
    if (replay_regions == saved)
        replay_regions = saved->outer;
    if (REGION_LAYER *temporary = saved->temporary) {
        BBOX box;
        temporary->viewBoundingBox(box);
        uniteBox(saved->touched, box);
        temporary->removeAllRegions(FALSE);
        const std::vector<REND_LAYER_CLIENT *> canvases = temporary->viewCanvasLayerList();
        for (REND_LAYER_CLIENT *canvas : canvases)
            temporary->removeCanvasLayer(canvas);
        delete temporary;
        saved->temporary = nullptr;
    }
    region_layer = saved->region_layer;
    if (!saved->saved)
        return;
    PICTURE_ROOT *root = viewRegionRoot();
    if (root == nullptr)
        return;
    // The pass wrote the shared mask where its regions lay: the picture's
    // own mask is recomputed there.
    BBOX added = saved->added_area;
    uniteBox(added, saved->touched);
    root->setBox(PICTURE_ROOT_REMOVED_REGION_AREA, saved->removed_area);
    root->setBox(PICTURE_ROOT_ADDED_REGION_AREA, added);
    root->setRegionLayerStale(saved->marked || !saved->touched.isEmpty() ? TRUE : FALSE);
}
