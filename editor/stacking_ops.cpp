/*
 * Carries out the editor commands that restack, group, ungroup and invert the selected lenses.
 * Each command first gets the picture and its selection through stackTargetOf, then lets the
 * selection mode decide whether it acts, refuses or does nothing. Raising and lowering share
 * stackSelected and differ in the moves they pass in. A change to a single lens is followed by a
 * replay of the graphics from the lowest affected one and a damage note for the display, while
 * grouping and ungrouping store the selections at the end. Steps are chained on errorPending, so
 * their order matters.
 */
#include "editor/stacking_ops.h"

#include <vector>

#include "editor/bred.h"
#include "editor/session.h"
#include "foundation/byte_fields.h"
#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "foundation/listed_members.h"
#include "geometry/geom_comp.h"
#include "picture/objects/box_union.h"
#include "picture/render_layers/rband_layer.h"
#include "picture/render_layers/region_layer.h"
#include "shapesets/shape_set_cal.h"
#include "picture/libraries/library_roots.h"
#include "picture/objects/graphic.h"
#include "picture/objects/group.h"
#include "picture/objects/lens.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/picture_root.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"

namespace {

// These values are compared with what SELECTION::viewMode answers, so the numbers must not be
// changed on their own.
enum STACK_SELECTION_MODE { STACK_NOTHING = 0, STACK_REGION = 1, STACK_ONE_LENS = 2, STACK_GROUPS = 3, STACK_SEVERAL = 4 };

// Raising and lowering show the same message, but each reports its own code.
constexpr int32_t ERR_POP_NO_LENS = -31801;
constexpr int32_t ERR_PUSH_NO_LENS = -31901;
const char MSG_SELECT_LENS_FIRST[] = "Please select a lens first";
constexpr int32_t ERR_SINGLE_CHANNEL_GROUP = -44800;
const char MSG_SINGLE_CHANNEL_GROUP[] = "A single channel lens cannot be grouped ...";
// The region's channel choice: 1 means every channel.
constexpr int32_t REGION_CHANNEL_OFFSET = 8;
constexpr int16_t ALL_CHANNELS = 1;

constexpr int32_t ERR_INVERT_MODE = -49800;
const char MSG_INVERT_MODE[] = "Invalid selection mode... Cannot invert lens";
const char MSG_INVERT_PIXEL_MASK[] = "A lens drawn as a pixel mask cannot be inverted yet";

ImplConstr stackOpArgs() { return newPersArgs(0, BRED_OP_BODY_END, 8); }

struct STACK_TARGET {
    PICTURE *picture = nullptr;
    SELECTION *selection = nullptr;
};

// On true, both picture and selection are set. A null editor or an editor without a picture leaves
// the selection null and is reported as an invalid invocation; an error from viewSelection is
// passed on as it is.
bool stackTargetOf(BRED *editor, STACK_TARGET &target, const char *where)
{
    CALL_GUARD guard;
    target.picture = editor != nullptr ? editor->viewPicture() : nullptr;
    if (target.picture != nullptr)
        target.picture->viewSelection(&target.selection);
    if (errorPending())
        return false;
    if (target.selection == nullptr) {
        reportInvalidInvocation(where);
        return false;
    }
    return true;
}

// Answers null for an empty lens list, so callers test the result even in one-lens mode.
LENS *firstSelectedLens(SELECTION *selection)
{
    LENS *lens = nullptr;
    Boolean found = FALSE;
    selection->viewLensList().viewFirst(&lens, &found);
    return found ? lens : nullptr;
}

// Does nothing while an error is pending, so a failed move is not announced.
void askLensEditorRescan(PICTURE *picture)
{
    SESSION *session = SESSION::current();
    if (session != nullptr && !errorPending())
        session->notePictureOpsChanged(picture);
}

// Replays from the given graphic over the box, then notes the two boxes the replay returns as
// damage. A null start or an empty box means nothing changed on screen, and neither step runs.
void replayStack(PICTURE *picture, GRAPHIC *from, const BBOX &box)
{
    CALL_GUARD guard;
    if (from == nullptr || box.isEmpty())
        return;
    BBOX roi, clip;
    picture->replayFromEdit(from, nullptr, box, &roi, &clip, FALSE);
    if (!errorPending())
        picture->noteDamage(roi, clip);
}

struct GROUPING {
    GROUP_LIST *groups = nullptr;
    LENS_REF_LIB *refs = nullptr;
};

bool groupingOf(PICTURE *picture, GROUPING &out)
{
    CALL_GUARD guard;
    PICTURE_ROOT *root = nullptr;
    picture->viewPictureRoot(&root);
    if (!errorPending() && root != nullptr) {
        root->viewGroupList(&out.groups);
        // The reference library is optional: refs stays null when it is absent or of another type,
        // and callers test it before use. The group list is required, and its absence is an error.
        out.refs = dynamic_cast<LENS_REF_LIB *>(root->viewLensRefLib());
    }
    if (errorPending())
        return false;
    if (out.groups == nullptr) {
        reportInvalidInvocation("the picture's group list");
        return false;
    }
    return true;
}

bool worksOnAllChannels(GRAPHIC *lens)
{
    REGION *region = lens->viewRegion();
    // A graphic without a region has no channel choice and counts as working on all channels, so
    // it can be grouped.
    return region == nullptr || getInt16(region->viewBody(), REGION_CHANNEL_OFFSET) == ALL_CHANNELS;
}

} // namespace

namespace {

// The frame POP_OP and PUSH_OP share: an empty or region selection is
// refused, one lens moves by itself, groups and several objects move as the
// selection, and the lens editor rescans after any move (RTOPs included).
template <class ONE_LENS, class SELECTED>
void stackSelected(BRED *editor, int32_t refusal, const char *where, ONE_LENS move_lens, SELECTED move_selection)
{
    CALL_GUARD guard;
    STACK_TARGET target;
    if (!stackTargetOf(editor, target, where))
        return;
    switch (target.selection->viewMode()) {
    case STACK_NOTHING:
    case STACK_REGION:
        reportError(refusal, MSG_SELECT_LENS_FIRST, where);
        return;
    case STACK_ONE_LENS:
        if (LENS *lens = firstSelectedLens(target.selection))
            move_lens(target.picture, lens);
        break;
    case STACK_GROUPS:
    case STACK_SEVERAL:
        move_selection(target.picture);
        break;
    default:
        break;
    }
    askLensEditorRescan(target.picture);
}

} // namespace

POP_OP::POP_OP() : BRED_OP(stackOpArgs()) {}

void POP_OP::performOn(BRED *editor)
{
    // Copied to a local so that the lambdas capture the number itself and not the command object.
    const int32_t places = count;
    stackSelected(
        editor, ERR_POP_NO_LENS, "POP_OP::performOn( BRED * )",
        [places](PICTURE *picture, LENS *lens) {
            BBOX box;
            GRAPHIC *follower = nullptr;
            // The damage box and the graphic just above are read before the move, since afterwards
            // the lens has new neighbours. With A, B, C from the bottom, raising A by one gives B,
            // A, C: the follower B is now the lowest graphic affected, so the replay starts there.
            picture->viewStackDamage(lens, places, box);
            if (!errorPending())
                picture->viewGraphicAfter(lens, &follower);
            if (!errorPending())
                picture->moveGraphicUpward(lens, places);
            // With nothing above the lens the follower stays null, and replayStack does nothing.
            if (!errorPending())
                replayStack(picture, follower, box);
        },
        [places](PICTURE *picture) { picture->moveSelectionUpward(places); });
}

PUSH_OP::PUSH_OP() : BRED_OP(stackOpArgs()) {}

void PUSH_OP::performOn(BRED *editor)
{
    const int32_t places = count;
    stackSelected(
        editor, ERR_PUSH_NO_LENS, "PUSH_OP::performOn( BRED * )",
        [places](PICTURE *picture, LENS *lens) {
            Boolean floating = FALSE;
            picture->isFloating(&floating);
            // A floating flag is cleared before the order changes. If that fails, the list is not
            // fetched and the lens stays where it is.
            if (!errorPending() && floating)
                picture->clearFloatingFlag();
            GRAPHIC_LIST *graphics = nullptr;
            if (!errorPending())
                picture->_viewGraphicList(&graphics);
            if (errorPending() || graphics == nullptr)
                return;
            GRAPHIC *bottom = nullptr;
            Boolean found = FALSE;
            // The lowest graphic is noted before the move, to recognise a lens that was already at
            // the bottom.
            graphics->viewFirst(&bottom, &found);
            picture->moveGraphicDownward(lens, places);
            // The box is taken after the move: what the lens now passes.
            BBOX box;
            if (!errorPending())
                picture->viewStackDamage(lens, places, box);
            // The moved lens is now the lowest graphic affected, so the replay starts from it:
            // with A, B, C, lowering C by one gives A, C, B. A lens that was already lowest cannot
            // go further down and needs no replay.
            if (!errorPending() && bottom != lens)
                replayStack(picture, lens, box);
        },
        [places](PICTURE *picture) { picture->moveSelectionDownward(places); });
}

GROUP_OP::GROUP_OP() : BRED_OP(stackOpArgs()) {}

void GROUP_OP::performOn(BRED *editor)
{
    CALL_GUARD guard;
    static const char where[] = "GROUP_OP::performOn( BRED * )";
    STACK_TARGET target;
    // Only a selection of several objects can be grouped; in another mode the command ends without
    // an error.
    if (!stackTargetOf(editor, target, where) || target.selection->viewMode() != STACK_SEVERAL)
        return;
    GROUPING grouping;
    if (!groupingOf(target.picture, grouping))
        return;
    SELECTION *selection = target.selection;
    // Every lens is checked before anything moves, so a refusal leaves the
    // picture's groups as they were.
    const std::vector<LENS *> lenses = listedMembers<LENS>(&selection->viewLensList(), where);
    const std::vector<GROUP *> old_groups = listedMembers<GROUP>(&selection->viewGroupList(), where);
    if (errorPending())
        return;
    // The members are copied per old group, with old_members[i] belonging to old_groups[i]. The
    // move below empties the groups' own lists.
    std::vector<std::vector<GRAPHIC *>> old_members;
    for (GROUP *group : old_groups) {
        old_members.push_back(listedMembers<GRAPHIC>(group->viewMemberList(), where));
        if (errorPending())
            return;
    }
    // Answers true after reporting the error, so the caller can simply return. It is applied to
    // loose lenses and to members of old groups alike.
    auto refuse_single_channel = [&](GRAPHIC *lens) {
        if (worksOnAllChannels(lens))
            return false;
        reportError(ERR_SINGLE_CHANNEL_GROUP, MSG_SINGLE_CHANNEL_GROUP, where);
        return true;
    };
    for (LENS *lens : lenses)
        if (refuse_single_channel(lens))
            return;
    for (const auto &members : old_members)
        for (GRAPHIC *member : members)
            if (refuse_single_channel(member))
                return;

    GROUP *group = checkedNew<GROUP>(where, GROUP::newArgs());
    if (group == nullptr)
        return;
    GRAPHIC_LIST *new_members = group->viewMemberList();
    for (LENS *lens : lenses) {
        // The lens joins the new group and then leaves the selection as a single lens; it is
        // selected again through the group at the end.
        lens->setGroup(group);
        new_members->addAtEnd(lens);
        if (!errorPending())
            selection->removeLens(lens, TRUE);
        if (errorPending())
            return;
    }
    // Old groups are dissolved into the new one, not nested. Loose lenses A and B with a group of
    // C and D give one group in the order A, B, C, D.
    for (size_t i = 0; i < old_groups.size(); ++i) {
        GROUP *old = old_groups[i];
        selection->removeGroup(old, TRUE);
        if (!errorPending())
            grouping.groups->removeMember(old);
        for (GRAPHIC *member : old_members[i]) {
            if (errorPending())
                return;
            member->setGroup(group);
            new_members->addAtEnd(member);
            if (!errorPending())
                old->viewMemberList()->removeMember(member);
        }
        // References to the old group are removed before it is deleted, so that none is left
        // pointing to freed memory.
        if (!errorPending() && grouping.refs != nullptr)
            grouping.refs->removeRefBySecond(old);
        if (errorPending())
            return;
        // By now the group has left the selection and the picture's list, and its members belong
        // to the new group.
        delete old;
    }
    // The group enters the picture's list only once its members are complete, and is selected
    // after that.
    grouping.groups->addAtEnd(group);
    if (!errorPending())
        selection->addGroup(group, TRUE);
    if (!errorPending())
        target.picture->storeSelections();
}

UNGROUP_OP::UNGROUP_OP() : BRED_OP(stackOpArgs()) {}

void UNGROUP_OP::performOn(BRED *editor)
{
    CALL_GUARD guard;
    static const char where[] = "UNGROUP_OP::performOn( BRED * )";
    STACK_TARGET target;
    if (!stackTargetOf(editor, target, where))
        return;
    const int32_t mode = target.selection->viewMode();
    // In the other modes there is nothing to ungroup, but the selections are still stored below.
    if (mode == STACK_GROUPS || mode == STACK_SEVERAL) {
        GROUPING grouping;
        if (!groupingOf(target.picture, grouping))
            return;
        GROUP *group = nullptr;
        Boolean found = FALSE;
        // Takes the first group anew on each round. This ends because the body removes that group
        // from the selection, and no iterator is left on a deleted one.
        for (target.selection->viewGroupList().viewFirst(&group, &found); found && !errorPending();
             target.selection->viewGroupList().viewFirst(&group, &found)) {
            target.selection->removeGroup(group, TRUE);
            if (!errorPending())
                grouping.groups->removeMember(group);
            GRAPHIC_LIST *members = group->viewMemberList();
            GRAPHIC *member = nullptr;
            Boolean has_member = FALSE;
            for (members->viewFirst(&member, &has_member); has_member && !errorPending();
                 members->viewFirst(&member, &has_member)) {
                // The member is detached from the group before it is selected on its own. Members
                // that are not lenses are released too, but not selected.
                member->setGroup(nullptr);
                if (member->isLens())
                    target.selection->addLens(static_cast<LENS *>(member), TRUE);
                if (!errorPending())
                    members->removeMember(member);
            }
            if (!errorPending() && grouping.refs != nullptr)
                grouping.refs->removeRefBySecond(group);
            // After an error the group is not deleted, since members or references may still point
            // to it.
            if (errorPending())
                return;
            delete group;
        }
    }
    if (!errorPending())
        target.picture->storeSelections();
}

INVERT_LENS_OP::INVERT_LENS_OP() : BRED_OP(stackOpArgs()) {}

void INVERT_LENS_OP::performOn(BRED *editor)
{
    CALL_GUARD guard;
    static const char where[] = "INVERT_LENS_OP::performOn( BRED * )";
    STACK_TARGET target;
    if (!stackTargetOf(editor, target, where))
        return;
    if (target.selection->viewMode() != STACK_ONE_LENS) {
        reportError(ERR_INVERT_MODE, MSG_INVERT_MODE, where);
        return;
    }
    PICTURE *picture = target.picture;
    LENS *lens = firstSelectedLens(target.selection);
    REGION *region = lens != nullptr ? lens->viewRegion() : nullptr;
    GEOM_COMP *old_shape = region != nullptr ? region->viewShape() : nullptr;
    // Without a selected lens, a region or an outline there is nothing to invert, and the command
    // ends without an error.
    if (old_shape == nullptr)
        return;
    if (old_shape->viewType() == SHAPE_CODE_PIX_MAP) {
        reportError(ERR_INVERT_MODE, MSG_INVERT_PIXEL_MASK, where);
        return;
    }
    // Fewer than three points enclose no area. Shapes of type SHAPE_CODE_POLY_GC are exempt from
    // this count.
    if (old_shape->viewType() != SHAPE_CODE_POLY_GC && old_shape->viewNumPoints() < 3)
        return;
    BBOX picture_box;
    picture->viewBBox(&picture_box);
    GEOM_COMP *new_shape = nullptr;
    {
        // The new outline is worked out against the picture's box, as a separate shape. The block
        // ends the calculator's life while the old shape it was built from still exists.
        SHAPE_SET_CAL set(old_shape);
        if (!errorPending())
            set.invertDuplicateIntoGeomCompByBBox(&new_shape, picture_box);
    }
    if (errorPending() || new_shape == nullptr) {
        NESTED_LEVEL cleanup;
        delete new_shape;
        return;
    }
    region->setShape(new_shape);
    // On failure the new outline is still this method's to delete, and the old one is left alone.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete new_shape;
        return;
    }
    // The band layer and the picture are told of the swap while both shapes exist, since each call
    // takes the old one as well as the new.
    if (picture->viewRbandLayer() != nullptr)
        picture->viewRbandLayer()->replaceShape(old_shape, new_shape, 1);
    if (!errorPending())
        picture->replaceGraphicShape(lens, old_shape, new_shape);
    // The outline was the region's; it now has the new one only.
    delete old_shape;
    if (errorPending())
        return;
    // Damage starts from the whole picture, because inverting changes pixels outside the old
    // outline as well as inside. The lens may then widen it.
    BBOX affected = picture_box;
    // Centre and affected box depend on the outline, so they are refreshed before the lens drops
    // its cache and expands the damage.
    region->updateCenter();
    region->updateAffectedBBox();
    lens->invalidateCacheFor(region);
    lens->expandDamageBBox(affected);
    if (!errorPending() && picture->viewRegionLayer() != nullptr)
        picture->viewRegionLayer()->noteRegionChanged(region, FALSE);
    // A lens without operations changes no pixels, so it skips the replay and only the region
    // display is refreshed.
    if (!errorPending() && lens->viewOpCount() > 0) {
        BBOX roi, clip;
        picture->replayFromEdit(lens, nullptr, affected, &roi, &clip, FALSE);
        if (!errorPending())
            picture->noteDamage(roi, clip);
    }
    if (!errorPending() && picture->viewRegionLayer() != nullptr)
        picture->viewRegionLayer()->refreshDisplay();
}
