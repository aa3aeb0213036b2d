// PICTURE: adding and removing op layers, baking recorded graphics into the
// pixels (flatten), the freeze point of the current layer, and turning a
// picture into an overlay picture.
#include <new>
#include <vector>


#include "foundation/error_slots.h"
#include "foundation/listed_members.h"
#include "foundation/session_services.h"
#include "picture/objects/group.h"
#include "picture/objects/lens.h"
#include "picture/libraries/library_roots.h"
#include "picture/objects/op_layer.h"
#include "picture/picture/picture.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/picture_root.h"
#include "picture/objects/rtop.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/objects/spot_color_layer.h"
#include "pixels/pix_store.h"

namespace {

constexpr int32_t FLATTENED_CHANGE = 0x46524363;  // 'FRCc'
constexpr int32_t OP_LAYERS_CHANGED = 0x4E4F5463;  // 'NOTc'
// The op layer's reference slot of its freeze point.
constexpr int32_t FREEZE_MARKER_SLOT = 9;
const char MSG_NOT_OVERLAY[] = "Can not set to overlay";

// Answers the current session's services, or null when there are none, so callers here test the
// pointer before each use.
SESSION_SERVICES *services() { return SESSION_SERVICES::current(); }

} // namespace

// Writes the lists of both selections and then flushes. A selection may be absent and is skipped;
// a pending error skips all the steps after it, the flush included.
void PICTURE::storeSelections()
{
    CALL_GUARD guard;
    SELECTION *first = nullptr;
    SELECTION *second = nullptr;
    viewSelection(&first);
    if (!errorPending())
        viewSecondSelection(&second);
    if (!errorPending() && first != nullptr)
        first->storeLists();
    if (!errorPending() && second != nullptr)
        second->storeLists();
    if (!errorPending())
        flush();
}

// Creates a layer, appends it to the current layer list and makes it current. The caller gets the
// layer only once all of that has worked; on any failure *layer_ptr stays null. A null box means
// the bounds of the whole picture, and a non-null spot selects a spot colour layer.
void PICTURE::addOpLayer(OP_LAYER **layer_ptr, Otype pix_type, const SPOT_COLOR *spot, const BBOX *box)
{
    CALL_GUARD guard;
    static const char where[] = "PICTURE::addOpLayer( OP_LAYER **, Otype, const SPOT_COLOR *, const BBOX * )";
    *layer_ptr = nullptr;
    BBOX bounds;
    if (box != nullptr)
        bounds = *box;
    else
        viewBBox(&bounds);
    OP_LAYER_LIST *layers = nullptr;
    viewCurrOpLayerList(this, &layers);
    if (!errorPending() && layers == nullptr)
        reportInvalidInvocation(where);
    if (errorPending())
        return;
    OP_LAYER *layer = spot != nullptr
                          ? new (std::nothrow) SPOT_COLOR_LAYER(pix_type, bounds, spot, SPOT_COLOR_LAYER::newArgs())
                          : new (std::nothrow) OP_LAYER(pix_type, bounds, OP_LAYER::newArgs());
    // The nothrow form of new answers null instead of throwing, so lack of memory is reported
    // through the error slot like other failures.
    if (layer == nullptr) {
        reportOutOfMemory(where);
        return;
    }
    // A constructor can leave an error pending although the object exists. No list holds the layer
    // yet, so it is deleted directly.
    if (errorPending()) {
        delete layer;
        return;
    }
    layers->addAtEnd(layer);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete layer;
        return;
    }
    SESSION_SERVICES *session = services();
    if (session != nullptr)
        session->beginProgress(0, nullptr);
    switchToOpLayer(layer, TRUE);
    // Progress was opened before the switch, so it is closed whether or not the switch worked, at
    // a nested level because an error may be pending.
    if (session != nullptr) {
        NESTED_LEVEL cleanup;
        session->closeProgress();
    }
    if (errorPending()) {
        // The half-added layer goes again.
        NESTED_LEVEL cleanup;
        // The layer is now in the list and may already be current, so a plain delete is not
        // enough. removeOpLayer switches to the layer below, unlists the new one and then destroys
        // it.
        removeOpLayer(layer);
        return;
    }
    *layer_ptr = layer;
    if (session != nullptr)
        session->broadcastChange(OP_LAYERS_CHANGED);
}

// Empties a layer and takes it out of the picture. A layer above the base is destroyed, so the
// caller's pointer is dead afterwards. The base layer, ordinal 0, is emptied but stays in the list
// and becomes current.
void PICTURE::removeOpLayer(OP_LAYER *layer)
{
    CALL_GUARD guard;
    static const char where[] = "PICTURE::removeOpLayer( OP_LAYER * )";
    // A null layer gets ordinal -1 and so ends in the same invalid invocation report as a layer
    // whose ordinal comes back negative.
    const int32_t ordinal = layer != nullptr ? viewOpLayerOrdinal(layer) : -1;
    if (errorPending())
        return;
    if (ordinal < 0) {
        reportInvalidInvocation(where);
        return;
    }
    // The selection lets go of its members before the graphics are destroyed below, and the
    // emptied state is then stored.
    SELECTION *selection = nullptr;
    viewSelection(&selection);
    if (!errorPending() && selection != nullptr)
        selection->removeAll(FALSE);
    // The regions shown may be the lenses' of the layer about to go.
    if (!errorPending() && region_layer != nullptr)
        region_layer->removeAllRegions(TRUE);
    if (!errorPending())
        storeSelections();
    // The layer below becomes current before this one is deleted, so the current layer is not the
    // one destroyed. Removing ordinal 2, for example, switches to ordinal 1.
    if (!errorPending() && ordinal > 0) {
        OP_LAYER *below = nullptr;
        viewOpLayerAt(ordinal - 1, &below);
        if (!errorPending() && below != nullptr)
            switchToOpLayer(below, TRUE);
    }
    LENS_LIST *lenses = nullptr;
    GRAPHIC_LIST *graphics = nullptr;
    if (!errorPending())
        layer->viewLensList(&lenses);
    if (!errorPending())
        layer->viewGraphicList(&graphics);
    // A lens stands in the lens list as well as in the graphic list. The lens list is emptied
    // first, so it holds no lens that the loop below destroys.
    if (!errorPending() && lenses != nullptr)
        lenses->removeAll();
    if (!errorPending() && graphics != nullptr) {
        // The loop runs over a separate vector of the members, so taking them off the list does
        // not disturb it. A graphic is deleted only after its removal has succeeded.
        for (GRAPHIC *graphic : listedMembers<GRAPHIC>(graphics)) {
            graphics->removeMember(graphic);
            if (errorPending())
                return;
            delete graphic;
        }
    }
    if (errorPending())
        return;
    if (ordinal > 0) {
        OP_LAYER_LIST *layers = nullptr;
        viewCurrOpLayerList(this, &layers);
        if (!errorPending() && layers != nullptr)
            layers->removeMember(layer);
        if (!errorPending())
            delete layer;
    } else {
        layer->clearFreezeMarker();
        valid_below_count = -1;
        switchToOpLayer(layer, TRUE);
    }
}

Boolean PICTURE::isBaseLayerFrozen()
{
    CALL_GUARD guard;
    OP_LAYER *base = nullptr;
    viewOpLayerAt(0, &base);
    return !errorPending() && base != nullptr && base->isFrozen() ? TRUE : FALSE;
}

// Ends the freeze of the current layer: first its freeze marker, then the current pixel store,
// then a merge. Without a current layer nothing happens.
void PICTURE::unfreeze()
{
    CALL_GUARD guard;
    OP_LAYER *layer = nullptr;
    viewCurrOpLayer(this, &layer);
    if (errorPending() || layer == nullptr)
        return;
    layer->clearFreezeMarker();
    PIX_STORE *store = nullptr;
    if (!errorPending())
        viewCurrPixStore(&store);
    if (!errorPending() && store != nullptr)
        store->defrozen();
    if (!errorPending())
        merge();
}

// Takes the first graphic of the layer's list off the picture and destroys
// it.  Every member leaves the list first, whatever its class, so that the
// list never holds a destroyed graphic.  In frozen-only mode a graphic that
// is not frozen stays and *baked_ptr answers false.
// Bakes a layer's graphics one after another, reporting each as a step.
void PICTURE::bakeAllGraphics(OP_LAYER *layer, GRAPHIC_LIST *graphics, Boolean frozen_only)
{
    const int32_t total = graphics != nullptr ? graphics->viewCount() : 0;
    int32_t done = 0;
    Boolean baked = graphics != nullptr ? TRUE : FALSE;
    SESSION_SERVICES *session = services();
    // Each call takes the head of the list, until one answers false or an error is pending. In
    // frozen-only mode the first graphic that is not frozen ends the loop: with frozen, frozen,
    // unfrozen, frozen, two are taken and the last two stay. A null list never enters the loop.
    while (!errorPending() && baked) {
        if (session != nullptr)
            session->reportProgressCount(++done, total);
        bakeFirstGraphic(layer, graphics, &baked, frozen_only);
    }
}

// The order matters: the references to the graphic are cleared first, then it leaves the graphic
// list, and only then is it destroyed. An error on the way returns before the delete, with
// *baked_ptr still false.
void PICTURE::bakeFirstGraphic(OP_LAYER *layer, GRAPHIC_LIST *graphics, Boolean *baked_ptr, Boolean frozen_only)
{
    CALL_GUARD guard;
    *baked_ptr = FALSE;
    GRAPHIC *graphic = nullptr;
    Boolean found = FALSE;
    graphics->viewFirst(&graphic, &found);
    if (errorPending() || !found || graphic == nullptr || (frozen_only && !graphic->isFrozen()))
        return;
    // Nothing may keep pointing at the graphic: the layer's freeze point
    // and the selection let it go first.
    GRAPHIC *marker = nullptr;
    layer->viewFreezeMarker(&marker);
    if (marker == graphic)
        layer->setRef(FREEZE_MARKER_SLOT, nullptr);
    SELECTION *selection = nullptr;
    viewSelection(&selection);
    Boolean selected = FALSE;
    if (!errorPending() && selection != nullptr)
        selection->isSelected(graphic, &selected);
    if (!errorPending() && selected && graphic->isLens())
        selection->removeLens(static_cast<LENS *>(graphic), FALSE);
    else if (!errorPending() && selected && graphic->isRtop())
        selection->removeRtop(static_cast<RTOP *>(graphic), FALSE);
    if (errorPending())
        return;
    // A lens is also known to its group, to the layer's lens list and to the root's lens reference
    // library, so it has to leave all three. The cast yields null for a missing library or one of
    // another class, and that step is then skipped.
    if (graphic->isLens()) {
        if (GROUP *group = graphic->viewGroup()) {
            if (GRAPHIC_LIST *members = group->viewMemberList())
                members->removeMember(graphic);
        }
        LENS_LIST *lenses = nullptr;
        if (!errorPending())
            layer->viewLensList(&lenses);
        if (!errorPending() && lenses != nullptr)
            lenses->removeMember(graphic);
        PICTURE_ROOT *root = nullptr;
        if (!errorPending())
            viewPictureRoot(&root);
        if (!errorPending() && root != nullptr)
            if (auto *library = dynamic_cast<LENS_REF_LIB *>(root->viewLensRefLib()))
                library->removeRef(graphic);
    }
    if (!errorPending())
        graphics->removeMember(graphic);
    if (errorPending())
        return;
    // A lens's region (and with it the region's shape) goes with it.
    REGION *region = graphic->isLens() ? graphic->viewRegion() : nullptr;
    // The region was fetched while the graphic still existed, since it is reached through the
    // graphic. For anything but a lens it is null, and deleting null does nothing.
    graphic->dropCache();
    delete graphic;
    delete region;
    *baked_ptr = TRUE;
}

// Works in one of two ways. With a frozen base layer, just the leading frozen graphics of the
// current layer go and the freeze ends. Otherwise the groups and the graphics of all layers go,
// while the layers themselves stay in the list. Both ways end in a merge.
void PICTURE::flatten()
{
    CALL_GUARD guard;
    SESSION_SERVICES *session = services();
    if (session != nullptr) {
        session->beginProgress(0, "Flatten");
        session->beginProgressStep();
    }
    if (isBaseLayerFrozen()) {
        OP_LAYER *layer = nullptr;
        viewCurrOpLayer(this, &layer);
        GRAPHIC_LIST *graphics = nullptr;
        if (!errorPending() && layer != nullptr)
            layer->viewGraphicList(&graphics);
        bakeAllGraphics(layer, graphics, TRUE);
        // The frozen level is committed before unfreeze() clears the marker and calls defrozen()
        // on the current store.
        PIX_STORE *store = nullptr;
        if (!errorPending())
            viewSrcPixStore(&store);
        if (!errorPending() && store != nullptr)
            store->commitFrozenLevel();
        if (!errorPending())
            unfreeze();
    } else {
        // The selection is cleared and stored before any group or graphic is destroyed, so it does
        // not refer to them afterwards.
        clearSelection(FALSE);
        if (!errorPending())
            storeSelections();
        PICTURE_ROOT *root = nullptr;
        if (!errorPending())
            viewPictureRoot(&root);
        GROUP_LIST *groups = nullptr;
        if (!errorPending() && root != nullptr)
            root->viewGroupList(&groups);
        // With an error pending the loop gets an empty vector and does not run. Otherwise it walks
        // a separate vector, so groups can leave the list as it goes, and a group whose removal
        // fails is not deleted.
        for (GROUP *group : errorPending() ? std::vector<GROUP *>() : listedMembers<GROUP>(groups)) {
            groups->removeMember(group);
            if (errorPending())
                break;
            delete group;
        }
        OP_LAYER_LIST *layers = nullptr;
        if (!errorPending())
            viewCurrOpLayerList(this, &layers);
        for (OP_LAYER *layer : errorPending() ? std::vector<OP_LAYER *>() : listedMembers<OP_LAYER>(layers)) {
            GRAPHIC_LIST *graphics = nullptr;
            layer->viewGraphicList(&graphics);
            bakeAllGraphics(layer, graphics, FALSE);
            if (!errorPending())
                layer->clearFreezeMarker();
            if (errorPending())
                break;
        }
    }
    if (!errorPending())
        merge();
    if (!errorPending() && session != nullptr)
        session->broadcastChange(FLATTENED_CHANGE);
    // Closes in the reverse order of opening, step before progress, and does so after a failure
    // too. The change broadcast above is sent only on success.
    if (session != nullptr) {
        NESTED_LEVEL cleanup;
        session->endProgressStep();
        session->closeProgress();
    }
}

// Accepts only a picture that has a root, is not yet an overlay and consists of one op layer
// without graphics. Anything else reports ERR_NOT_OVERLAY and changes nothing.
void PICTURE::setOverlay(Boolean is_overlay)
{
    CALL_GUARD guard;
    static const char where[] = "PICTURE::setOverlay( Boolean )";
    PICTURE_ROOT *root = nullptr;
    viewPictureRoot(&root);
    if (errorPending())
        return;
    OP_LAYER *base = nullptr;
    GRAPHIC_LIST *graphics = nullptr;
    // The base layer is looked up only when it is the sole layer. With two layers, graphics stays
    // null and the check below refuses.
    const int32_t layer_count = viewOpLayerCount();
    if (layer_count == 1)
        viewOpLayerAt(0, &base);
    if (!errorPending() && base != nullptr)
        base->viewGraphicList(&graphics);
    if (errorPending())
        return;
    if (root == nullptr || isOverlay() || layer_count != 1 || graphics == nullptr ||
        graphics->viewCount() != 0) {
        reportError(ERR_NOT_OVERLAY, MSG_NOT_OVERLAY, where);
        return;
    }
    // The new layer comes first because adding it can fail; the overlay state is then left
    // untouched.
    OP_LAYER *layer = nullptr;
    addOpLayer(&layer, 1, nullptr, nullptr);
    if (errorPending())
        return;
    // The qualified name reaches the base class version; an unqualified call would recurse into
    // this method.
    PERS_OBJECT_FILE::setOverlay(is_overlay);
    if (!errorPending())
        switchToOpLayer(layer, FALSE);
}

// Spreads count images evenly strictly between 0 and 1. With count 3, images 1, 2 and 3 give 0.25,
// 0.5 and 0.75; image 0 gives 0, and 1 is not reached. Arguments out of range also give 0.
float PICTURE::intermediateFraction(int32_t image, int32_t count)
{
    if (count < 0 || image < 0 || image > count)
        return 0.0f;
    return float(image) / float(count + 1);
}

// Finds the first layer in list order whose pending damage box is not empty. When there is none,
// or on an error, *layer_ptr is left as it was, so the caller must set it beforehand.
void PICTURE::viewFirstOpLayerWithBox(OP_LAYER **layer_ptr)
{
    CALL_GUARD guard;
    OP_LAYER_LIST *layers = nullptr;
    viewCurrOpLayerList(this, &layers);
    for (OP_LAYER *layer : errorPending() ? std::vector<OP_LAYER *>() : listedMembers<OP_LAYER>(layers)) {
        BBOX box;
        layer->viewPendingDamageBBox(box);
        if (!box.isEmpty()) {
            *layer_ptr = layer;
            return;
        }
    }
}

// The counterpart that searches from the end of the list. With damage on layers 1 and 3 it answers
// 3, where the forward search answers 1. It too leaves *layer_ptr untouched when nothing is found.
void PICTURE::viewLastOpLayerWithBox(OP_LAYER **layer_ptr)
{
    CALL_GUARD guard;
    OP_LAYER_LIST *layers = nullptr;
    viewCurrOpLayerList(this, &layers);
    std::vector<OP_LAYER *> members = errorPending() ? std::vector<OP_LAYER *>() : listedMembers<OP_LAYER>(layers);
    for (auto it = members.rbegin(); it != members.rend(); ++it) {
        BBOX box;
        (*it)->viewPendingDamageBBox(box);
        if (!box.isEmpty()) {
            *layer_ptr = *it;
            return;
        }
    }
}
