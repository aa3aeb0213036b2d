/*
 * Takes an opacity spread or a drop shadow off regions and has the picture redraw what they
 * covered. The spread operation works from the picture's current selection and, for lenses,
 * gathers damage both before and after the removals, so the redrawn boxes cover the old and the
 * new extents. The shadow operation works on the lens given to setLens beforehand and measures the
 * shadow's box while the shadow still exists. Both test the pending error between steps and stop
 * changing things once one is set.
 */
#include "editor/lens_dialog_ops.h"

#include <algorithm>

#include "editor/bred.h"
#include "foundation/error_slots.h"
#include "foundation/listed_members.h"
#include "picture/objects/box_union.h"
#include "picture/objects/group.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/objects/region_shadow.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/region_layer.h"

// ---------------------------------------------------------------------------
// REMOVE_SPREAD_OP

REMOVE_SPREAD_OP::REMOVE_SPREAD_OP() : BRED_OP(newPersArgs(0, BRED_OP_BODY_END, 8)) {}

REMOVE_SPREAD_OP::~REMOVE_SPREAD_OP() = default;

// A lens that is selected itself and is also a member of a selected group appears twice, as
// nothing here filters duplicates.
std::vector<LENS *> REMOVE_SPREAD_OP::selectedLenses() const
{
    std::vector<LENS *> lenses = listedMembers<LENS>(&selection->viewLensList());
    for (GROUP *group : listedMembers<GROUP>(&selection->viewGroupList()))
        for (LENS *member : listedMembers<LENS>(group->viewMemberList())) lenses.push_back(member);
    return lenses;
}

// Unites into the member boxes rather than replacing them, so performOn can call it twice and keep
// both results. A failure part way leaves the boxes covering the lenses handled so far.
void REMOVE_SPREAD_OP::accumulateDamage(const std::vector<LENS *> &lenses)
{
    for (LENS *lens : lenses) {
        BBOX affected;
        lens->viewOpBBox(picture, affected);
        if (errorPending()) return;
        BBOX roi, clip;
        picture->replayFromEdit(lens, nullptr, affected, &roi, &clip, FALSE);
        if (errorPending()) return;
        uniteBox(firstDamage, roi);
        uniteBox(secondDamage, clip);
    }
}

void REMOVE_SPREAD_OP::performOn(BRED *bred)
{
    CALL_GUARD guard;
    editor = bred;
    picture = bred != nullptr ? bred->viewPicture() : nullptr;
    removed = 0;
    firstDamage = BBOX();
    secondDamage = BBOX();
    selection = nullptr;
    if (picture == nullptr) return;
    picture->viewSelection(&selection);
    if (errorPending() || selection == nullptr) return;
    REGION_LAYER *layer = picture->viewRegionLayer();
    const int32_t mode = selection->viewMode();
    // A region selection is handled by the region layer alone: the damage boxes stay empty and no
    // lens is replayed.
    if (mode == SELECTION_REGION) {
        REGION *region = selection->viewRegion();
        if (region != nullptr && region->viewOpacitySpread() != nullptr) {
            region->removeOpacitySpread();
            ++removed;
            if (!errorPending() && layer != nullptr) layer->noteRegionChanged(region, TRUE);
        }
        return;
    }
    if (mode < SELECTION_LENS || mode > SELECTION_SEVERAL) return;
    const std::vector<LENS *> lenses = selectedLenses();
    if (errorPending()) return;
    accumulateDamage(lenses);
    for (LENS *lens : lenses) {
        if (errorPending()) return;
        REGION *region = lens->viewRegion();
        if (region == nullptr || region->viewOpacitySpread() == nullptr) continue;
        region->removeOpacitySpread();
        ++removed;
        if (!errorPending() && layer != nullptr) layer->noteRegionChanged(region, FALSE);
    }
    if (errorPending() || removed == 0) {
        // The first accumulateDamage filled the boxes before it was known whether any lens had a
        // spread, so they are emptied again here.
        if (removed == 0) {
            firstDamage = BBOX();
            secondDamage = BBOX();
        }
        return;
    }
    if (layer != nullptr) layer->refreshDisplay();
    if (!errorPending()) accumulateDamage(lenses);
    if (!errorPending()) picture->noteDamage(firstDamage, secondDamage);
}

// ---------------------------------------------------------------------------
// REMOVE_SHADOW_OP

REMOVE_SHADOW_OP::REMOVE_SHADOW_OP() : BRED_OP(newPersArgs(0, BRED_OP_BODY_END, 8)) {}

REMOVE_SHADOW_OP::~REMOVE_SHADOW_OP() = default;

// The region is read now and kept, so performOn acts on the region the lens had at this moment.
void REMOVE_SHADOW_OP::setLens(LENS *new_lens)
{
    lens = new_lens;
    region = new_lens != nullptr ? new_lens->viewRegion() : nullptr;
}

void REMOVE_SHADOW_OP::performOn(BRED *bred)
{
    CALL_GUARD guard;
    PICTURE *picture = bred != nullptr ? bred->viewPicture() : nullptr;
    BRED_OP *shadow = region != nullptr ? region->viewShadowOp() : nullptr;
    if (picture != nullptr && shadow != nullptr) {
        // An operation of another kind in the shadow's place (an older or
        // foreign file) knows no shadow box: what the lens drew with it
        // goes, so the lens's whole damage is redrawn.
        BBOX box;
        if (auto *cover = dynamic_cast<REGION_SHADOW *>(shadow))
            cover->viewShadowBBox(region, box);
        else
            lens->viewDamageBBox(picture, box);
        // The box had to be measured before this, since the shadow that defines it goes here.
        if (!errorPending()) region->removeShadowOp();
        if (!errorPending()) lens->invalidateCacheFor(region);
        BBOX roi, clip;
        if (!errorPending()) picture->replayFromEdit(lens, nullptr, box, &roi, &clip, FALSE);
        if (!errorPending()) picture->noteDamage(roi, clip);
    }
    // The operation forgets its lens whatever happened, so another perform needs setLens first.
    lens = nullptr;
    region = nullptr;
}
