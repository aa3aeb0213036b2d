/*
 * Grows or shrinks the outlines of the selection region or of the selected lenses, pixel by pixel.
 * performOn gathers the targets, asks once if any of them holds text, and passes each region to
 * resizeRegion, which turns the outline into a mask and calls the subclass's __perform. For
 * lenses, the affected area is collected both before and after the change and reported to the
 * picture as one damage. Pending errors are checked between steps and end the work early.
 */
#include "transforms/size_ops.h"

#include <vector>

#include "editor/bred.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "foundation/listed_members.h"
#include "geometry/geom_comp.h"
#include "masks/pix_map.h"
#include "picture/objects/box_union.h"
#include "picture/objects/group.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/rband_layer.h"
#include "picture/render_layers/region_layer.h"

namespace {

constexpr int32_t SIZE_OP_TEXT_SLOT = 5;

// A region's text is the object in its fifth slot.
bool sizeRegionHoldsText(REGION *region)
{
    // The count is tested first, so the slot is read only in a region that has it.
    return region != nullptr && region->viewRefCount() >= SIZE_OP_TEXT_SLOT &&
           isPersObjectRef(region->viewRef(SIZE_OP_TEXT_SLOT));
}

void sizeDropRegionText(REGION *region)
{
    if (!sizeRegionHoldsText(region)) return;
    PERS_OBJECT *text = region->viewRef(SIZE_OP_TEXT_SLOT);
    // The slot is emptied before the deletion, so the region never refers to a deleted text.
    region->setRef(SIZE_OP_TEXT_SLOT, nullptr);
    delete text;
}

// The lenses of the selection: its own list, then every group's members.
std::vector<LENS *> sizeSelectedLenses(SELECTION *selection)
{
    // Group members that are not lenses are passed over, and the members of a group inside a group
    // are not searched.
    std::vector<LENS *> lenses = listedMembers<LENS>(&selection->viewLensList());
    for (GROUP *group : listedMembers<GROUP>(&selection->viewGroupList()))
        for (GRAPHIC *member : listedMembers<GRAPHIC>(group->viewMemberList()))
            if (auto *lens = dynamic_cast<LENS *>(member)) lenses.push_back(lens);
    return lenses;
}

// What replaying each lens affects, before or after the change: its box
// with what it renders, handed to the picture's replay, united into the
// two damage boxes.
void sizeCollectDamage(PICTURE *picture, const std::vector<LENS *> &lenses, BBOX &roi_damage, BBOX &clip_damage)
{
    // The boxes are added to, never reset, so a second call with the same pair extends the first
    // result.
    for (LENS *lens : lenses) {
        BBOX box;
        lens->viewShapeBBox(box);
        lens->expandDamageBBox(box);
        if (errorPending()) return;
        BBOX roi, clip;
        picture->replayFromEdit(lens, nullptr, box, &roi, &clip, FALSE);
        if (errorPending()) return;
        uniteBox(roi_damage, roi);
        uniteBox(clip_damage, clip);
    }
}

} // namespace

SIZE_OP::SIZE_OP() : BRED_OP(newPersArgs(0, BRED_OP_BODY_END, 8)) {}

SIZE_OP::~SIZE_OP() = default;

void SIZE_OP::__perform(PIX_MAP *) { reportInvalidInvocation("SIZE_OP::__perform( PIX_MAP *pix_map_ptr )"); }

void CONTRACT_OP::__perform(PIX_MAP *map)
{
    CALL_GUARD guard;
    map->shrinkBy(viewAmount());
    // Condensing follows the resize because the rows in use may have changed; after a failed
    // resize it is skipped.
    if (!errorPending()) map->condense();
}

void EXPAND_OP::__perform(PIX_MAP *map)
{
    CALL_GUARD guard;
    map->expandBy(viewAmount());
    if (!errorPending()) map->condense();
}

// Makes the region's outline a mask, then resizes it. The text goes first, even if there turns out
// to be no outline. The lens is null for the selection region, which has no lens graphic to
// update.
void SIZE_OP::resizeRegion(PICTURE *picture, REGION *region, LENS *lens)
{
    CALL_GUARD guard;
    sizeDropRegionText(region);
    GEOM_COMP *outline = region->viewShape();
    if (outline == nullptr) return;
    PIX_MAP *map = dynamic_cast<PIX_MAP *>(outline);
    if (map == nullptr) {
        region->ensurePixMap(&map, TRUE);
        if (errorPending() || map == nullptr) return;
        // The rubber band layer and the lens graphic may still refer to the old outline. Both are
        // switched to the mask before the outline is deleted below; deleting earlier would leave
        // them with a dangling pointer.
        if (RBAND_REND_LAYER *band = picture->viewRbandLayer()) band->replaceShape(outline, map, 1);
        // The selected lens's outline on show is the mask from now on.
        if (lens != nullptr && !errorPending()) picture->replaceGraphicShape(lens, outline, map);
        NESTED_LEVEL cleanup;
        delete outline;
    }
    // Catches an error from the switch above, so the mask is then in place but not resized.
    if (errorPending()) return;
    __perform(map);
    if (!errorPending()) region->updateAffectedBBox();
}

void SIZE_OP::performOn(BRED *editor)
{
    CALL_GUARD guard;
    PICTURE *picture = editor != nullptr ? editor->viewPicture() : nullptr;
    if (picture == nullptr) {
        reportInvalidInvocation("SIZE_OP::performOn( BRED * )");
        return;
    }
    SELECTION *selection = nullptr;
    picture->viewSelection(&selection);
    if (errorPending()) return;
    REGION_LAYER *layer = picture->viewRegionLayer();
    const int32_t mode = selection != nullptr ? selection->viewMode() : SELECTION_NONE;
    std::vector<LENS *> lenses;
    bool text = false;
    if (mode == SELECTION_REGION) {
        text = sizeRegionHoldsText(selection->viewRegion());
    } else if (mode == SELECTION_LENS || mode == SELECTION_GROUP || mode == SELECTION_SEVERAL) {
        lenses = sizeSelectedLenses(selection);
        for (LENS *lens : lenses)
            if (sizeRegionHoldsText(lens->viewRegion())) {
                // One text is enough, as the question is asked once for the whole selection.
                text = true;
                break;
            }
    }
    if (errorPending()) return;
    if (text) {
        SESSION *session = SESSION::current();
        // Without a session nobody can be asked, which counts as a refusal. Nothing has been
        // changed at this point.
        if (session == nullptr || !session->askMessage(SIZE_OP_TEXT_MESSAGE)) return;
    }
    if (mode == SELECTION_REGION && selection->viewRegion() != nullptr) {
        resizeRegion(picture, selection->viewRegion(), nullptr);
        if (!errorPending() && layer != nullptr) layer->noteRegionChanged(selection->viewRegion(), TRUE);
    } else if (!lenses.empty()) {
        BBOX roi_damage, clip_damage;
        // Must run before the resize, while the old outlines can still be measured. A lens
        // spanning 10 to 20 that shrinks by 2 spans 12 to 18, so columns 10 and 11 are found only
        // by this pass.
        sizeCollectDamage(picture, lenses, roi_damage, clip_damage);
        if (errorPending()) return;
        for (LENS *lens : lenses) {
            REGION *region = lens->viewRegion();
            // A lens without a region has nothing to resize, but it still takes part in both
            // damage passes.
            if (region == nullptr) continue;
            resizeRegion(picture, region, lens);
            if (errorPending()) return;
            // What the lens cached for the old outline has to go before the second damage pass
            // replays it.
            lens->invalidateCacheFor(region);
            if (layer != nullptr) layer->noteRegionChanged(region, TRUE);
            if (errorPending()) return;
        }
        sizeCollectDamage(picture, lenses, roi_damage, clip_damage);
        if (errorPending()) return;
        if (!roi_damage.isEmpty() || !clip_damage.isEmpty()) picture->noteDamage(roi_damage, clip_damage);
    }
    // Reached even when nothing was selected; the layer is then just refreshed.
    if (!errorPending() && layer != nullptr) layer->refreshDisplay();
}
