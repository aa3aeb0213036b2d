/*
 * Removes or copies the contents of the picture shown in a BRED: everything, the selection, or
 * duplicates of the selection. Each operation first resolves its picture, selection and group list
 * through deleteTargetOf, and stops if one is lacking. It then hides the selection and takes
 * objects off the lists and layers that name them before freeing anything. Steps are guarded by
 * errorPending, so work stops at the first failure. Redisplay is left until the lists are
 * consistent again.
 */
#include "editor/delete_ops.h"

#include <vector>

#include "editor/bred.h"
#include "editor/session.h"
#include "editor/structure_edit.h"
#include "editor/tool_switcher.h"
#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "foundation/listed_members.h"
#include "geometry/geom_comp.h"
#include "picture/libraries/library_roots.h"
#include "picture/objects/box_union.h"
#include "picture/objects/graphic.h"
#include "picture/objects/group.h"
#include "picture/objects/lens.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/picture_root.h"
#include "picture/objects/region.h"
#include "picture/objects/rtop.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/rband_layer.h"
#include "picture/render_layers/region_layer.h"

namespace {

// The numeric order matters: lens and group selections are recognised by the range DEL_ONE_LENS to
// DEL_SEVERAL, so the unnamed value 3 is treated like its neighbours.
enum DELETE_SELECTION_MODE { DEL_NOTHING = 0, DEL_REGION = 1, DEL_ONE_LENS = 2, DEL_SEVERAL = 4, DEL_RTOPS = 5 };

constexpr int32_t ERR_DUPLICATE_MODE = -31100;
const char MSG_DUPLICATE_MODE[] = "Unexpected selected mode";

ImplConstr deleteOpArgs() { return newPersArgs(0, BRED_OP_BODY_END, 8); }

// Pointers borrowed from the picture; the struct frees none of them. The group list is the picture
// root's own, so edits to it change the picture.
struct DELETE_TARGET {
    PICTURE *picture = nullptr;
    SELECTION *selection = nullptr;
    GROUP_LIST *groups = nullptr;
};

// Fills the target step by step and returns true only when both selection and groups were found. A
// null editor or picture leaves them null and is reported as an invalid invocation under the
// caller's name; an error already pending is kept and not replaced by that report.
bool deleteTargetOf(BRED *editor, DELETE_TARGET &target, const char *where)
{
    CALL_GUARD guard;
    target.picture = editor != nullptr ? editor->viewPicture() : nullptr;
    PICTURE_ROOT *root = nullptr;
    if (target.picture != nullptr) {
        target.picture->viewSelection(&target.selection);
        if (!errorPending())
            target.picture->viewPictureRoot(&root);
        if (!errorPending() && root != nullptr)
            root->viewGroupList(&target.groups);
    }
    if (errorPending())
        return false;
    if (target.selection == nullptr || target.groups == nullptr) {
        reportInvalidInvocation(where);
        return false;
    }
    return true;
}

void clearFloating(PICTURE *picture)
{
    Boolean floating = FALSE;
    picture->isFloating(&floating);
    if (!errorPending() && floating)
        picture->clearFloatingFlag();
}

// Returns null for an empty list. The deleting loops call it afresh on each pass instead of
// holding a position, because the member just handled has been removed and freed. Each pass must
// therefore take its member off the list, or the next one would get the same pointer back.
template <class MEMBER, class LIST>
MEMBER *firstOf(LIST &list)
{
    MEMBER *member = nullptr;
    Boolean found = FALSE;
    list.viewFirst(&member, &found);
    return found ? member : nullptr;
}

// A picture without a region layer is accepted and nothing is done. Callers pass FALSE when they
// redraw the regions themselves later.
void emptyRegions(PICTURE *picture, Boolean refresh)
{
    if (picture->viewRegionLayer() != nullptr)
        picture->viewRegionLayer()->removeAllRegions(refresh);
}

void refreshRegions(PICTURE *picture)
{
    if (!errorPending() && picture->viewRegionLayer() != nullptr)
        picture->viewRegionLayer()->refreshDisplay();
}

// Does nothing after a failure or when there is no session, so callers can end with it
// unconditionally.
void askRescan(PICTURE *picture)
{
    SESSION *session = SESSION::current();
    if (!errorPending() && session != nullptr)
        session->notePictureOpsChanged(picture);
}

} // namespace

// ---- DELETE_ALL_OP

DELETE_ALL_OP::DELETE_ALL_OP() : BRED_OP(deleteOpArgs()) {}

// Works from the outside in: selection and regions first, then the groups, then the graphics.
void DELETE_ALL_OP::performOn(BRED *editor)
{
    CALL_GUARD guard;
    static const char where[] = "DELETE_ALL_OP::performOn( BRED * )";
    DELETE_TARGET target;
    if (!deleteTargetOf(editor, target, where))
        return;
    PICTURE *picture = target.picture;
    clearFloating(picture);
    if (!errorPending())
        picture->_hideSelection();
    if (!errorPending())
        emptyRegions(picture, TRUE);
    // Emptied before anything goes, so the selection never lists a deleted
    // graphic.
    if (!errorPending())
        target.selection->removeAll(TRUE);
    for (GROUP *group = firstOf<GROUP>(*target.groups); group != nullptr && !errorPending();
         group = firstOf<GROUP>(*target.groups)) {
        target.groups->removeMember(group);
        // Returning before the delete means a group that could not be taken off the list is not
        // freed while still listed.
        if (errorPending())
            return;
        delete group;
    }
    GRAPHIC_LIST *graphics = nullptr;
    if (!errorPending())
        picture->_viewGraphicList(&graphics);
    if (errorPending() || graphics == nullptr)
        return;
    // Created only once there is a graphic list to work on, and used for the whole walk, so damage
    // is noted once at the end instead of per graphic.
    STRUCTURE_EDIT edit(picture);
    for (GRAPHIC *graphic = firstOf<GRAPHIC>(*graphics); graphic != nullptr && !errorPending();
         graphic = firstOf<GRAPHIC>(*graphics)) {
        edit.removeGraphic(graphic, FALSE);
        // The walk ends only when its own list loses the graphic, whichever
        // layer the removal worked on.
        Boolean still_there = FALSE;
        if (!errorPending())
            graphics->findMember(graphic, &still_there);
        if (!errorPending() && still_there)
            graphics->removeMember(graphic);
        if (errorPending())
            return;
        STRUCTURE_EDIT::deleteGraphic(graphic);
    }
    if (errorPending())
        return;
    if (picture->isBaseLayerFrozen())
        picture->unfreeze();
    edit.noteDamage();
    refreshRegions(picture);
}

// ---- DELETE_SELECTION_OP

DELETE_SELECTION_OP::DELETE_SELECTION_OP() : BRED_OP(deleteOpArgs()) {}

// Branches on the selection mode, and each branch unlinks an object before deleting it. The
// closing steps are shared: they run after any branch that succeeds, and also when nothing was
// selected.
void DELETE_SELECTION_OP::performOn(BRED *editor)
{
    CALL_GUARD guard;
    static const char where[] = "DELETE_SELECTION_OP::performOn( BRED * )";
    DELETE_TARGET target;
    if (!deleteTargetOf(editor, target, where))
        return;
    PICTURE *picture = target.picture;
    SELECTION *selection = target.selection;
    clearFloating(picture);
    // With an error pending the mode falls back to DEL_NOTHING, so no branch runs and the check
    // after them returns.
    const int32_t mode = errorPending() ? DEL_NOTHING : selection->viewMode();
    STRUCTURE_EDIT edit(picture);
    if (mode == DEL_REGION) {
        // The pointer is fetched before removeAll, because the emptied selection can no longer
        // supply it.
        REGION *region = selection->viewRegion();
        picture->_hideSelection();
        if (!errorPending())
            emptyRegions(picture, TRUE);
        if (!errorPending())
            selection->removeAll(TRUE);
        if (errorPending())
            return;
        delete region;
    } else if (mode == DEL_RTOPS) {
        picture->_hideSelection();
        // Each one leaves the selection, then the picture, and is deleted last; an error at either
        // step returns with the object still allocated.
        for (RTOP *rtop = firstOf<RTOP>(selection->viewRtopList()); rtop != nullptr && !errorPending();
             rtop = firstOf<RTOP>(selection->viewRtopList())) {
            selection->removeRtop(rtop, TRUE);
            if (!errorPending())
                edit.removeGraphic(rtop, TRUE);
            if (errorPending())
                return;
            delete rtop;
        }
        edit.noteDamage();
    } else if (mode >= DEL_ONE_LENS && mode <= DEL_SEVERAL) {
        picture->_hideSelection();
        if (!errorPending())
            emptyRegions(picture, TRUE);
        // Lenses selected on their own go first; the groups follow with their members.
        for (LENS *lens = firstOf<LENS>(selection->viewLensList()); lens != nullptr && !errorPending();
             lens = firstOf<LENS>(selection->viewLensList())) {
            selection->removeLens(lens, TRUE);
            if (!errorPending())
                edit.removeGraphic(lens, TRUE);
            if (errorPending())
                return;
            STRUCTURE_EDIT::deleteGraphic(lens);
        }
        for (GROUP *group = firstOf<GROUP>(selection->viewGroupList()); group != nullptr && !errorPending();
             group = firstOf<GROUP>(selection->viewGroupList())) {
            selection->removeGroup(group, TRUE);
            if (!errorPending())
                target.groups->removeMember(group);
            // References that name the group are dropped while its pointer is still valid. The
            // edit may have no reference table, hence the null test.
            if (!errorPending() && edit.refs != nullptr)
                edit.refs->removeRefBySecond(group);
            GRAPHIC_LIST *members = errorPending() ? nullptr : group->viewMemberList();
            // Members leave the group's list before they are removed from the picture and freed,
            // so the list never holds a freed graphic. The group itself is deleted once this loop
            // has run without an error.
            for (GRAPHIC *member = members != nullptr ? firstOf<GRAPHIC>(*members) : nullptr;
                 member != nullptr && !errorPending(); member = firstOf<GRAPHIC>(*members)) {
                members->removeMember(member);
                if (!errorPending())
                    edit.removeGraphic(member, TRUE);
                if (errorPending())
                    return;
                STRUCTURE_EDIT::deleteGraphic(member);
            }
            if (errorPending())
                return;
            delete group;
        }
        edit.noteDamage();
    }
    if (errorPending())
        return;
    refreshRegions(picture);
    // Stored after the deletions, so what is stored no longer names the freed objects.
    if (!errorPending())
        picture->storeSelections();
    SESSION *session = SESSION::current();
    if (!errorPending() && session != nullptr && session->viewToolSwitcher() != nullptr)
        session->viewToolSwitcher()->restoreOp();
}

// ---- DUPLICATE_OP

DUPLICATE_OP::DUPLICATE_OP() : BRED_OP(deleteOpArgs()) {}

// A region selection is refused with an error, and the other modes go to one of two helpers. With
// nothing selected no copy is made, but the session is still notified.
void DUPLICATE_OP::performOn(BRED *editor)
{
    CALL_GUARD guard;
    static const char where[] = "DUPLICATE_OP::performOn( BRED * )";
    DELETE_TARGET target;
    if (!deleteTargetOf(editor, target, where))
        return;
    const int32_t mode = target.selection->viewMode();
    if (mode == DEL_REGION) {
        reportError(ERR_DUPLICATE_MODE, MSG_DUPLICATE_MODE, where);
        return;
    }
    if (mode >= DEL_ONE_LENS && mode <= DEL_SEVERAL)
        duplicateItems(target.picture, target.selection);
    else if (mode == DEL_RTOPS)
        duplicateRtops(target.picture, target.selection);
    askRescan(target.picture);
}

// Runs in two phases. The first makes the copies and new groups off to the side, where discard can
// undo it; the second clears the old selection, appends the copies to the picture and selects
// them.
void DUPLICATE_OP::duplicateItems(PICTURE *picture, SELECTION *selection)
{
    CALL_GUARD guard;
    // Names the public method, so an error raised in this helper is reported under the operation
    // the caller invoked.
    static const char where[] = "DUPLICATE_OP::performOn( BRED * )";
    OP_RASTER_MGR *mgr = nullptr;
    picture->viewOpRasterMgr(&mgr);
    PICTURE_ROOT *root = nullptr;
    GROUP_LIST *group_list = nullptr;
    picture->viewPictureRoot(&root);
    if (!errorPending() && root != nullptr)
        root->viewGroupList(&group_list);
    // The highlight is cleared before duplicate is called, so the copy is not taken from a
    // highlighted shape.
    if (selection->viewMode() == DEL_ONE_LENS) {
        LENS *lens = firstOf<LENS>(selection->viewLensList());
        GEOM_COMP *shape = lens != nullptr && lens->viewRegion() != nullptr ? lens->viewRegion()->viewShape() : nullptr;
        if (shape != nullptr && shape->isBandHighlighted())
            shape->clearBandHighlight(TRUE);
    }
    // Both lists are copied into vectors because the selection is emptied further down while they
    // are still needed. The order of items matters too: copies[i] is always the duplicate of
    // items[i].
    const std::vector<GRAPHIC *> items = listedMembers<GRAPHIC>(&selection->viewItemList(), where);
    const std::vector<GROUP *> groups = listedMembers<GROUP>(&selection->viewGroupList(), where);
    if (errorPending() || group_list == nullptr)
        return;
    // Every duplicate is made before the picture changes, so a failure
    // leaves the picture as it was.
    std::vector<GRAPHIC *> copies;
    std::vector<GROUP *> new_groups;
    // Undoes the first phase. Member lists are emptied before their groups are deleted, so the
    // copies are left to be freed by the second loop. The nested level is there because this
    // usually runs with an error pending.
    auto discard = [&]() {
        NESTED_LEVEL cleanup;
        for (GROUP *group : new_groups) {
            group->viewMemberList()->removeAll();
            delete group;
        }
        for (GRAPHIC *copy : copies)
            STRUCTURE_EDIT::deleteGraphic(copy);
    };
    for (GRAPHIC *item : items) {
        GRAPHIC *copy = nullptr;
        item->duplicate(mgr, &copy);
        if (errorPending() || copy == nullptr) {
            discard();
            return;
        }
        copies.push_back(copy);
    }
    for (GROUP *group : groups) {
        GROUP *made = checkedNew<GROUP>(where, GROUP::newArgs());
        if (made == nullptr) {
            discard();
            return;
        }
        new_groups.push_back(made);
        for (GRAPHIC *member : listedMembers<GRAPHIC>(group->viewMemberList(), where)) {
            // Finds each member's copy by its index. With items A, B, C and a group listing C then
            // A, the new group receives copies[2] and then copies[0], keeping the group's own
            // order. A member that is not among the items is passed over.
            for (size_t i = 0; i < items.size() && !errorPending(); ++i)
                if (items[i] == member) {
                    copies[i]->setGroup(made);
                    made->viewMemberList()->addAtEnd(copies[i]);
                }
        }
        if (errorPending()) {
            discard();
            return;
        }
    }
    picture->_hideSelection();
    // No refresh here, as refreshRegions at the end shows the new regions in one go.
    if (!errorPending())
        emptyRegions(picture, FALSE);
    if (!errorPending())
        selection->removeAll(TRUE);
    SESSION *session = SESSION::current();
    if (!errorPending() && session != nullptr)
        session->beginProgressStep();
    RBAND_REND_LAYER *rband = picture->viewRbandLayer();
    REGION_LAYER *regions = picture->viewRegionLayer();
    int32_t count = 0;
    for (GRAPHIC *copy : copies) {
        // Leaves the loop instead of returning, so that the progress step is still closed below.
        if (errorPending())
            break;
        ++count;
        // The count is raised first, so four copies report 0.25, 0.5, 0.75 and 1.0. The divisor
        // cannot be zero inside the loop.
        if (session != nullptr)
            session->reportProgress(float(count) / float(copies.size()));
        picture->appendGraphic(copy);
        if (!errorPending()) {
            // A copy that belongs to a group goes on the item list only, since its group is
            // selected afterwards as a whole. One without a group is cast to LENS, which relies on
            // ungrouped items being lenses.
            if (copy->viewGroup() != nullptr)
                selection->addToItemList(copy, TRUE);
            else
                selection->addLens(static_cast<LENS *>(copy), TRUE);
        }
        REGION *region = copy->viewRegion();
        if (!errorPending() && rband != nullptr && region != nullptr && region->viewShape() != nullptr)
            rband->addShape(region->viewShape(), 1);
        if (!errorPending() && regions != nullptr && region != nullptr)
            regions->addRegion(region, FALSE);
        if (!errorPending() && copy->isLens())
            picture->replay(static_cast<LENS *>(copy));
    }
    if (session != nullptr) {
        NESTED_LEVEL step;
        session->endProgressStep();
    }
    // New groups are registered after their members are in the picture. Each is added both to the
    // selection and to the picture's group list.
    for (GROUP *group : new_groups) {
        if (errorPending())
            return;
        selection->addGroup(group, TRUE);
        if (!errorPending())
            group_list->addAtEnd(group);
    }
    refreshRegions(picture);
}

// Duplicates everything before touching the picture, like duplicateItems, but redraws with a
// single replay instead of one per copy.
void DUPLICATE_OP::duplicateRtops(PICTURE *picture, SELECTION *selection)
{
    CALL_GUARD guard;
    static const char where[] = "DUPLICATE_OP::performOn( BRED * )";
    OP_RASTER_MGR *mgr = nullptr;
    picture->viewOpRasterMgr(&mgr);
    std::vector<GRAPHIC *> copies;
    BBOX damage;
    for (RTOP *rtop : listedMembers<RTOP>(&selection->viewRtopList(), where)) {
        GRAPHIC *copy = nullptr;
        rtop->duplicate(mgr, &copy);
        if (errorPending() || copy == nullptr) {
            NESTED_LEVEL cleanup;
            for (GRAPHIC *made : copies)
                delete made;
            return;
        }
        copies.push_back(copy);
        BBOX box;
        // The area to redraw is gathered from the originals while they are being copied: boxes
        // spanning x 10 to 20 and 15 to 40 unite to 10 to 40.
        rtop->viewDamageBBox(picture, box);
        uniteBox(damage, box);
    }
    picture->_hideSelection();
    if (!errorPending())
        emptyRegions(picture, FALSE);
    if (!errorPending())
        selection->removeAll(TRUE);
    for (GRAPHIC *copy : copies) {
        if (errorPending())
            return;
        picture->appendGraphic(copy);
        if (!errorPending())
            selection->addRtop(static_cast<RTOP *>(copy), TRUE);
    }
    // Also protects the call to copies.back() below, which is undefined on an empty vector.
    if (errorPending() || damage.isEmpty() || copies.empty())
        return;
    BBOX roi, clip;
    // One replay over the united box covers the copies together, starting from the last one
    // appended. It fills roi and clip, which are then passed on as the damage to show.
    picture->replayFromEdit(copies.back(), nullptr, damage, &roi, &clip, FALSE);
    if (!errorPending())
        picture->noteDamage(roi, clip);
}
