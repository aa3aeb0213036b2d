/*
 * Selects and deselects picture items in answer to a pointer gesture or a command. Both paths
 * borrow the picture's lists and layers with takePictureParts, change the selections through the
 * per-item methods, redraw with finishDisplay and let the borrowed pointers go with
 * dropPictureParts. A gesture holds them from noteConstructionBegin to noteConstructionEnd or
 * noteConstructionAbort, while performOn takes and drops them within one call. The two selections
 * are kept in step: an item that a toggle selects leaves the secondary one, and a removed item
 * enters it. Steps test errorPending before going on, so an error stops the changes that would
 * follow.
 */
#include "tools/select_op.h"

#include <algorithm>

#include "editor/bred.h"
#include "editor/session.h"
#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "foundation/listed_members.h"
#include "geometry/geom_comp.h"
#include "geometry/rectangle.h"
#include "geometry/shape_events.h"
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

const char W_SELECT_BEGIN[] = "SELECT_OP::noteConstructionBegin( LONG_POINT& position, GEOM_COMP **shape_ptr_ptr )";
const char W_SELECT_END[] = "SELECT_OP::noteConstructionEnd( )";
const char W_SELECT_PERFORM[] = "SELECT_OP::performOn( BRED * )";

bool boxesMeet(const BBOX &a, const BBOX &b)
{
    // Box sides are inclusive, so boxes that share just an edge meet: a right side of 10 meets a
    // left side of 10 but not one of 11. An empty box meets nothing.
    if (a.isEmpty() || b.isEmpty()) return false;
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

void addBandShape(RBAND_REND_LAYER *band, GEOM_COMP *shape)
{
    // The layer is asked first, so that a shape already shown is not added twice. A missing layer
    // or shape is passed over, which lets callers skip those tests.
    if (band != nullptr && shape != nullptr && !band->isInOrdinal(shape, 1)) band->addShape(shape, 1, TRUE);
}

void removeBandShape(RBAND_REND_LAYER *band, GEOM_COMP *shape)
{
    if (band != nullptr && shape != nullptr && band->isInOrdinal(shape, 1)) band->removeShape(shape, 1);
}

// The lens-mask outline shown beside a region's own when the region
// pastes or masks in grey.
GEOM_COMP *maskOutline(REGION *region)
{
    if (!region->hasPasteMask() && !region->hasGrayMask()) return nullptr;
    return region->viewLensMaskShape();
}

bool groupHasBarrier(GROUP *group)
{
    // One frozen lens is enough: selectAll then leaves out the whole group, its unfrozen lenses
    // included.
    for (GRAPHIC *member : listedMembers<GRAPHIC>(group->viewMemberList()))
        if (member->isLens() && SELECT_OP::isHitBarrier(member)) return true;
    return false;
}

} // namespace

SELECT_OP::SELECT_OP() : GEOM_OP(newPersArgs(0, BRED_OP_BODY_END, 8)) {}

bool SELECT_OP::isHitBarrier(const GRAPHIC *graphic) { return graphic->isFrozen() != 0; }

void SELECT_OP::renewRectangle()
{
    {
        NESTED_LEVEL cleanup;
        // The old rectangle must leave the band layer before it is deleted, or the layer would
        // keep a pointer to a deleted shape.
        removeBandShape(rband, rectangle);
        delete rectangle;
    }
    // Cleared before the copy is made, so that a failure below leaves null here and not the
    // deleted shape, which the destructor would delete again.
    rectangle = nullptr;
    // The dragged shape is the rectangle's constrained copy, which keeps
    // the drag template a press stretches.
    RECTANGLE prototype(RECTANGLE::newArgs());
    if (!errorPending()) prototype.getConstrainedCopy(&rectangle, FALSE);
}

SELECT_OP::~SELECT_OP()
{
    // Between gestures rband is null, so the layer is touched only when the operation is destroyed
    // with a gesture still open. The rectangle itself is owned here and is deleted either way.
    NESTED_LEVEL cleanup;
    if (rectangle != nullptr && rband != nullptr) removeBandShape(rband, rectangle);
    delete rectangle;
}

bool SELECT_OP::isRectangleGesture(const BBOX &box)
{
    if (box.isEmpty()) return false;
    // The sides are counted inclusively: left 10 and right 14 give 5 and make a rectangle, left 10
    // and right 13 give 4 and stay a click if the height is small too. The 64-bit sum keeps
    // extreme coordinates from overflowing.
    const int64_t width = int64_t(box.right) - box.left + 1;
    const int64_t height = int64_t(box.bottom) - box.top + 1;
    return width >= SELECT_RECTANGLE_SIDE || height >= SELECT_RECTANGLE_SIDE;
}

bool SELECT_OP::takePictureParts()
{
    // Starting from null means that an early return leaves no pointers from an earlier gesture or
    // command.
    dropPictureParts();
    // Every part is used unchecked afterwards: a picture short of any one
    // is left alone.  The root's parts come first, so that a picture with
    // no file open is passed over before its layers are asked for.
    PICTURE_ROOT *root = picture != nullptr ? picture->viewRegionRoot() : nullptr;
    if (root == nullptr || errorPending()) return false;
    picture->viewSelection(&selection);
    // Each part is asked for only once the one before it was found, so the single test of
    // graphicList at the end stands for the whole chain.
    if (!errorPending() && selection != nullptr) picture->viewSecondSelection(&second);
    if (!errorPending() && second != nullptr) root->viewGroupList(&groupList);
    if (!errorPending() && groupList != nullptr) picture->_viewLensList(&lensList);
    if (!errorPending() && lensList != nullptr) picture->_viewGraphicList(&graphicList);
    if (errorPending() || graphicList == nullptr) {
        dropPictureParts();
        return false;
    }
    // The two layers may be null without failing the call; their users test them.
    regionLayer = picture->viewRegionLayer();
    rband = picture->viewRbandLayer();
    return true;
}

void SELECT_OP::dropPictureParts()
{
    // A null selection is also how noteConstructionEnd recognizes that no gesture is open.
    selection = nullptr;
    second = nullptr;
    lensList = nullptr;
    graphicList = nullptr;
    groupList = nullptr;
    regionLayer = nullptr;
    rband = nullptr;
}

void SELECT_OP::clearBothSelections()
{
    // Uses picture and second unchecked, so takePictureParts must have succeeded before.
    picture->clearSelection(FALSE);
    if (!errorPending()) second->removeAll(FALSE);
}

void SELECT_OP::clearGiven()
{
    // Only the given items are forgotten; the select mode stays set for the next perform.
    givenItem = nullptr;
    givenGroup = nullptr;
    givenItems = nullptr;
    givenGroups = nullptr;
    givenPictureItem = nullptr;
}

void SELECT_OP::finishDisplay()
{
    // Counterpart of the hideSelection call made before the selection is changed. It needs
    // regionLayer, so it has to run before dropPictureParts.
    picture->showSelection();
    if (!errorPending() && regionLayer != nullptr) regionLayer->refreshDisplay();
    if (!errorPending() && SESSION::current() != nullptr) SESSION::current()->noteSelectionChanged(TRUE);
}

// ---- Pointer gestures.

void SELECT_OP::handleEvent(DOWN_EVENT &down_event, BRED *curr_bred_ptr, Boolean *is_op_completed_ptr)
{
    // The mode is saved before Alt flips it, so that the flip lasts for one gesture only.
    savedLensMode = lensMode;
    if (down_event.viewFirstKey() == SELECT_KEY_ALT || down_event.viewSecondKey() == SELECT_KEY_ALT)
        lensMode = lensMode ? FALSE : TRUE;
    Boolean completed = FALSE;
    GEOM_OP::handleEvent(down_event, curr_bred_ptr, &completed);
    // A press that completes the operation or leaves no shape under construction gets its mode
    // back at once; otherwise the release restores it.
    if (completed || viewShape() == nullptr) lensMode = savedLensMode;
    if (is_op_completed_ptr != nullptr) *is_op_completed_ptr = completed;
}

void SELECT_OP::handleEvent(UP_EVENT &event, Boolean *is_op_completed_ptr)
{
    GEOM_OP::handleEvent(event, is_op_completed_ptr);
    // Restored after the base handler, so that whatever the handler runs still sees the mode of
    // this gesture.
    lensMode = savedLensMode;
}

void SELECT_OP::noteConstructionBegin(const LONG_POINT &start, GEOM_COMP **shape_ptr)
{
    CALL_GUARD guard;
    *shape_ptr = nullptr;
    startPosition = start;
    somethingHit = FALSE;
    if (!takePictureParts()) {
        // An error already pending is kept as the cause; the invalid call is reported only when
        // the parts are missing without one.
        if (!errorPending()) reportInvalidInvocation(W_SELECT_BEGIN);
        return;
    }
    const int32_t mode = selection->viewMode();
    const bool replace = !shiftHeldAtBegin && !altHeldAtBegin && replaceOnClick;
    // A selection of the other kind cannot be extended, so it is cleared even when Shift asks to
    // keep it. Example: a Shift press in lens mode while RTOPs are selected gives replace false
    // but wrong_kind true, and both selections are emptied.
    const bool wrong_kind = lensMode ? (mode == SELECTION_RTOPS || mode == SELECTION_REGION) : mode != SELECTION_RTOPS;
    if (replace || wrong_kind) clearBothSelections();
    // A dragged rectangle gives up its drag template on release: every
    // gesture takes a fresh one.
    if (!errorPending()) renewRectangle();
    if (!errorPending()) rectangle->initForConstruction();
    if (!errorPending() && rband != nullptr) rband->addShape(rectangle, 1, FALSE);
    if (errorPending()) {
        // The rectangle only leaves the layer here; it stays owned and is deleted by the next
        // renewRectangle or the destructor. The caller sees a null shape.
        NESTED_LEVEL cleanup;
        removeBandShape(rband, rectangle);
        dropPictureParts();
        return;
    }
    *shape_ptr = rectangle;
}

void SELECT_OP::noteConstructionEnd()
{
    CALL_GUARD guard;
    // Ending without a successful begin finds no selection, and nothing is changed.
    if (selection == nullptr || rectangle == nullptr) {
        reportInvalidInvocation(W_SELECT_END);
        return;
    }
    rectangle->endConstruction();
    if (!errorPending()) rectangle->viewBBox(gestureBox);
    if (!errorPending()) picture->hideSelection();
    // A rectangle takes everything it touches, whatever firstHitOnly says; the flag matters for
    // clicks alone.
    const bool first_only = !isRectangleGesture(gestureBox) && firstHitOnly;
    if (!errorPending() && lensMode) {
        std::vector<LENS *> lenses;
        std::vector<GROUP *> groups;
        collectLensHits(gestureBox, first_only, lenses, groups);
        for (LENS *lens : lenses)
            if (!errorPending()) toggleLens(lens);
        // Groups were collected from the top down, so walking them backwards toggles the lowest
        // one first.
        for (auto it = groups.rbegin(); it != groups.rend() && !errorPending(); ++it) toggleGroup(*it);
    } else if (!errorPending()) {
        std::vector<RTOP *> rtops;
        collectRtopHits(gestureBox, first_only, rtops);
        const bool rectangle_gesture = isRectangleGesture(gestureBox);
        for (size_t i = 0; i < rtops.size() && !errorPending(); ++i) {
            // With firstHitOnly off a click can hit several RTOPs. The topmost is toggled and
            // those beneath it go to the secondary selection: of three hits, one is toggled and
            // two are added there. A rectangle toggles all three.
            if (i == 0 || rectangle_gesture)
                toggleRtop(rtops[i]);
            else
                addToSecond(rtops[i]);
        }
    }
    {
        // The rectangle is taken off the layer even when a toggle failed, since the gesture is
        // over either way.
        NESTED_LEVEL cleanup;
        removeBandShape(rband, rectangle);
    }
    if (!errorPending()) finishDisplay();
    resetCursors();
    dropPictureParts();
}

void SELECT_OP::noteConstructionAbort()
{
    CALL_GUARD guard;
    if (rectangle != nullptr) {
        NESTED_LEVEL cleanup;
        // Has no effect when no gesture is open, because rband is null then. The rectangle is kept
        // for the next gesture to replace.
        removeBandShape(rband, rectangle);
        rectangle->endConstruction();
    }
    resetCursors();
    dropPictureParts();
}

// ---- Hits.

void SELECT_OP::collectLensHits(const BBOX &box, bool first_only, std::vector<LENS *> &lenses,
                                std::vector<GROUP *> &groups)
{
    const std::vector<LENS *> all = listedMembers<LENS>(lensList, W_SELECT_END);
    for (auto it = all.rbegin(); it != all.rend() && !errorPending(); ++it) {
        LENS *lens = *it;
        // Tested before the boxes are compared, so a frozen lens ends the walk even where the
        // gesture does not touch it. Lenses below it are out of reach.
        if (isHitBarrier(lens)) break;
        BBOX lens_box;
        lens->viewRegionBBox(lens_box);
        if (!boxesMeet(lens_box, box)) continue;
        somethingHit = TRUE;
        if (GROUP *group = lens->viewGroup()) {
            // Several lenses of one group may be hit; listing the group once keeps a second toggle
            // from undoing the first.
            if (std::find(groups.begin(), groups.end(), group) == groups.end()) groups.push_back(group);
        } else {
            lenses.push_back(lens);
        }
        if (first_only) break;
    }
}

void SELECT_OP::collectRtopHits(const BBOX &box, bool first_only, std::vector<RTOP *> &rtops)
{
    const std::vector<GRAPHIC *> all = listedMembers<GRAPHIC>(graphicList, W_SELECT_END);
    for (auto it = all.rbegin(); it != all.rend() && !errorPending(); ++it) {
        GRAPHIC *graphic = *it;
        // The barrier is tested before the kind, so a frozen graphic that is no RTOP ends the walk
        // as well.
        if (isHitBarrier(graphic)) break;
        if (!graphic->isRtop()) continue;
        BBOX rtop_box;
        graphic->viewShapeBBox(rtop_box);
        if (errorPending() || !boxesMeet(rtop_box, box)) continue;
        somethingHit = TRUE;
        rtops.push_back(static_cast<RTOP *>(graphic));
        if (first_only) break;
    }
}

void SELECT_OP::toggleLens(LENS *lens)
{
    Boolean selected = FALSE;
    selection->isLensSelected(lens, &selected);
    if (selected)
        deselectLens(lens);
    else
        selectLens(lens);
    // Has an effect only if the lens has just been selected; one just deselected keeps its place
    // in the secondary selection.
    if (!errorPending()) dropFromSecond(lens);
}

void SELECT_OP::toggleGroup(GROUP *group)
{
    // A group is as selected as its first member.
    const std::vector<GRAPHIC *> members = listedMembers<GRAPHIC>(group->viewMemberList(), W_SELECT_END);
    Boolean selected = FALSE;
    // An empty group has no first member to ask about, counts as not selected and is therefore
    // selected.
    if (!members.empty()) selection->isSelected(members.front(), &selected);
    if (selected)
        deselectGroup(group);
    else
        selectGroup(group);
    if (!errorPending()) dropFromSecond(group);
}

void SELECT_OP::toggleRtop(RTOP *rtop)
{
    Boolean selected = FALSE;
    selection->isRtopSelected(rtop, &selected);
    if (selected)
        deselectRtop(rtop);
    else
        selectRtop(rtop);
    if (!errorPending()) dropFromSecond(rtop);
}

// ---- Selecting and deselecting one item, with its display.

void SELECT_OP::leaveFloatingFor(LENS *lens)
{
    Boolean floating = FALSE;
    picture->isFloating(&floating);
    if (errorPending() || !floating) return;
    Ordinal ordinal = 0;
    // The floating point is compared by position in the picture's graphic list, so the lens is
    // first turned into its ordinal there. A lens after that point leaves the floating state
    // alone.
    graphicList->viewOrdinal(lens, &ordinal);
    Boolean after = FALSE;
    if (!errorPending()) picture->isAfterFloatingPoint(int32_t(ordinal), &after);
    if (!errorPending() && !after) picture->clearFloatingFlag();
}

void SELECT_OP::showLensOutline(LENS *lens)
{
    REGION *region = lens->viewRegion();
    if (region == nullptr) return;
    addBandShape(rband, region->viewShape());
    if (!errorPending()) addBandShape(rband, maskOutline(region));
    // The outline and the region are shown by two separate layers, and each is asked first whether
    // it has its entry already.
    if (!errorPending() && regionLayer != nullptr && !regionLayer->isListed(region)) regionLayer->addRegion(region, FALSE);
}

void SELECT_OP::hideLensOutline(LENS *lens)
{
    REGION *region = lens->viewRegion();
    if (region == nullptr) return;
    removeBandShape(rband, region->viewShape());
    if (!errorPending()) removeBandShape(rband, maskOutline(region));
    if (!errorPending() && regionLayer != nullptr && regionLayer->isListed(region))
        regionLayer->removeRegion(region, FALSE);
}

void SELECT_OP::selectLens(LENS *lens)
{
    Boolean selected = FALSE;
    selection->isLensSelected(lens, &selected);
    // Selecting twice changes nothing, so callers need not ask beforehand.
    if (selected || errorPending()) return;
    leaveFloatingFor(lens);
    if (!errorPending()) showLensOutline(lens);
    // The lens joins the selection last, so an error while showing it leaves it unselected.
    if (!errorPending()) selection->addLens(lens, FALSE);
}

void SELECT_OP::deselectLens(LENS *lens)
{
    hideLensOutline(lens);
    if (!errorPending()) selection->removeLens(lens, FALSE);
}

void SELECT_OP::selectGroup(GROUP *group)
{
    Boolean selected = FALSE;
    selection->isGroupSelected(group, &selected);
    if (selected || errorPending()) return;
    // Each member lens gets its own outline, but the selection receives a single entry, the group.
    for (LENS *member : listedMembers<LENS>(group->viewMemberList(), W_SELECT_END)) {
        if (!errorPending()) leaveFloatingFor(member);
        if (!errorPending()) showLensOutline(member);
    }
    if (!errorPending()) selection->addGroup(group, FALSE);
}

void SELECT_OP::deselectGroup(GROUP *group)
{
    for (LENS *member : listedMembers<LENS>(group->viewMemberList(), W_SELECT_END))
        if (!errorPending()) hideLensOutline(member);
    if (!errorPending()) selection->removeGroup(group, FALSE);
}

void SELECT_OP::selectRtop(RTOP *rtop)
{
    Boolean selected = FALSE;
    selection->isRtopSelected(rtop, &selected);
    if (selected || errorPending()) return;
    GEOM_COMP *shape = nullptr;
    rtop->viewShape(&shape);
    // An RTOP is shown by its own shape in the band layer; unlike a lens it has no entry in the
    // region layer here.
    if (!errorPending()) addBandShape(rband, shape);
    if (!errorPending()) selection->addRtop(rtop, FALSE);
}

void SELECT_OP::deselectRtop(RTOP *rtop)
{
    GEOM_COMP *shape = nullptr;
    rtop->viewShape(&shape);
    if (!errorPending()) removeBandShape(rband, shape);
    if (!errorPending()) selection->removeRtop(rtop, FALSE);
}

void SELECT_OP::dropFromSecond(GRAPHIC *item)
{
    Boolean listed = FALSE;
    // The mode tells which kinds the secondary selection holds, so an item of another kind is
    // passed over without a search.
    const int32_t mode = second->viewMode();
    if (item->isLens()) {
        if (mode != SELECTION_LENS && mode != SELECTION_SEVERAL) return;
        // Here listed refers to the main selection. An item now in both is taken out of the
        // secondary one; an item missing from the main selection is left where it is.
        selection->isLensSelected(static_cast<LENS *>(item), &listed);
        Boolean in_second = FALSE;
        if (listed) second->isLensSelected(static_cast<LENS *>(item), &in_second);
        if (in_second) second->removeLens(static_cast<LENS *>(item), FALSE);
    } else if (item->isGroup()) {
        if (mode != SELECTION_GROUP && mode != SELECTION_SEVERAL) return;
        selection->isGroupSelected(static_cast<GROUP *>(item), &listed);
        Boolean in_second = FALSE;
        if (listed) second->isGroupSelected(static_cast<GROUP *>(item), &in_second);
        if (in_second) second->removeGroup(static_cast<GROUP *>(item), FALSE);
    } else if (item->isRtop()) {
        if (mode != SELECTION_RTOPS) return;
        selection->isRtopSelected(static_cast<RTOP *>(item), &listed);
        Boolean in_second = FALSE;
        if (listed) second->isRtopSelected(static_cast<RTOP *>(item), &in_second);
        if (in_second) second->removeRtop(static_cast<RTOP *>(item), FALSE);
    }
}

void SELECT_OP::addToSecond(GRAPHIC *item)
{
    Boolean listed = FALSE;
    second->isSelected(item, &listed);
    // An item already there is not added again, and a graphic of a kind not tested below is
    // ignored.
    if (listed || errorPending()) return;
    if (item->isLens())
        second->addLens(static_cast<LENS *>(item), FALSE);
    else if (item->isGroup())
        second->addGroup(static_cast<GROUP *>(item), FALSE);
    else if (item->isRtop())
        second->addRtop(static_cast<RTOP *>(item), FALSE);
}

void SELECT_OP::selectItem(GRAPHIC *item)
{
    if (item->isGroup()) {
        selectGroup(static_cast<GROUP *>(item));
    } else if (item->isLens()) {
        selectLens(static_cast<LENS *>(item));
    } else if (item->isRtop()) {
        selectRtop(static_cast<RTOP *>(item));
    }
    if (!errorPending()) dropFromSecond(item);
}

void SELECT_OP::removeItem(GRAPHIC *item)
{
    // The item enters the secondary selection first, whether or not it was selected. If that
    // fails, the main selection is left as it was.
    addToSecond(item);
    if (errorPending()) return;
    if (item->isGroup()) {
        deselectGroup(static_cast<GROUP *>(item));
    } else if (item->isLens()) {
        Boolean selected = FALSE;
        selection->isLensSelected(static_cast<LENS *>(item), &selected);
        if (selected) deselectLens(static_cast<LENS *>(item));
    } else if (item->isRtop()) {
        Boolean selected = FALSE;
        selection->isRtopSelected(static_cast<RTOP *>(item), &selected);
        if (selected) deselectRtop(static_cast<RTOP *>(item));
    }
}

// ---- The command.

void SELECT_OP::selectAll()
{
    for (GROUP *group : listedMembers<GROUP>(groupList, W_SELECT_PERFORM))
        if (!errorPending() && !groupHasBarrier(group)) selectGroup(group);
    // Lenses with a group are skipped, as the loop above has already decided about them through
    // their group.
    for (LENS *lens : listedMembers<LENS>(lensList, W_SELECT_PERFORM))
        if (!errorPending() && lens->viewGroup() == nullptr && !isHitBarrier(lens)) selectLens(lens);
}

void SELECT_OP::performMode(int32_t mode)
{
    switch (mode) {
    case SELECT_MODE_ONE: {
        GRAPHIC *graphic = dynamic_cast<GRAPHIC *>(givenPictureItem);
        LENS *lens = graphic != nullptr && graphic->isLens() ? static_cast<LENS *>(graphic) : nullptr;
        // The group goes before the lens: for a grouped lens both pointers are set and the group
        // is selected. A null or unsuitable item leaves both null and ends the case.
        GROUP *group = lens != nullptr ? lens->viewGroup() : nullptr;
        if (lens == nullptr && graphic != nullptr && graphic->isGroup()) group = static_cast<GROUP *>(graphic);
        if (lens == nullptr && group == nullptr) return;
        if (selection->viewMode() == SELECTION_REGION || replaceOnClick) picture->clearSelection(FALSE);
        if (errorPending()) return;
        if (group != nullptr)
            selectItem(group);
        else
            selectItem(lens);
        return;
    }
    case SELECT_MODE_ADD:
    case SELECT_MODE_REMOVE: {
        auto apply = [&](GRAPHIC *item) {
            // Null items are skipped, so the caller may set any mix of single items and lists.
            // After an error the remaining items are passed over.
            if (item == nullptr || errorPending()) return;
            if (mode == SELECT_MODE_ADD)
                selectItem(item);
            else
                removeItem(item);
        };
        apply(givenItem);
        apply(givenGroup);
        for (GROUP *group : listedMembers<GROUP>(givenGroups, W_SELECT_PERFORM)) apply(group);
        for (GRAPHIC *item : listedMembers<GRAPHIC>(givenItems, W_SELECT_PERFORM)) apply(item);
        return;
    }
    case SELECT_MODE_ALL:
        selectAll();
        return;
    // SELECT_MODE_NONE ends here: the clearing that performOn has already done is its whole
    // effect.
    default:
        return;
    }
}

void SELECT_OP::performOn(BRED *on_editor)
{
    CALL_GUARD guard;
    editor = on_editor;
    picture = on_editor != nullptr ? on_editor->viewPicture() : nullptr;
    // A null editor gives a null picture, and the call then does nothing but the cleanup at the
    // end.
    if (takePictureParts()) {
        const int32_t mode = selection->viewMode();
        // Adding and removing build on the present selection, so they do not clear it. Mode 1 with
        // replaceOnClick off keeps selected lenses but drops selected RTOPs or a region.
        const bool clear = selectMode == SELECT_MODE_ALL || selectMode == SELECT_MODE_NONE ||
                           (selectMode == SELECT_MODE_ONE &&
                            (replaceOnClick || mode == SELECTION_RTOPS || mode == SELECTION_REGION));
        if (clear) clearBothSelections();
        if (!errorPending()) picture->hideSelection();
        if (!errorPending()) performMode(selectMode);
        if (!errorPending()) finishDisplay();
    }
    resetCursors();
    // Reached after a failure too, so pointers to given items and to the picture are not carried
    // into a later call.
    clearGiven();
    dropPictureParts();
    editor = nullptr;
    picture = nullptr;
}
