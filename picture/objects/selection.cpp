/*
 * Keeps what is selected in four working lists (lenses, RTOPs, groups and single items) together
 * with a region pointer, a mode and a box around it all. The mode decides which of these count,
 * and the box and flag queries walk the lists by it. Adding enters the object in its list, then
 * updates box and mode, sets the mark and may tell the host; removing recounts the mode before the
 * box is rebuilt. The stored form is separate: slots 1 to 5 hold the region and a second set of
 * lists, copied by storeLists and loadLists.
 */
#include "picture/objects/selection.h"

#include <new>
#include <vector>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "geometry/geom_comp.h"
#include "picture/objects/box_union.h"
#include "picture/op_bases/bred_op.h"
#include "picture/objects/region.h"

namespace {

// Registration by type number lets a selection or an item list be built when only its stored type
// is known.
PERS_TYPE_REGISTRAR selectionRegistrar(SELECTION_TYPE, buildPersObject<SELECTION>);
PERS_TYPE_REGISTRAR selectedItemListRegistrar(SELECTED_ITEM_LIST_TYPE, buildPersObject<SELECTED_ITEM_LIST>);

constexpr size_t MODE = 4;
constexpr size_t NOTIFY_FLAG = 8;

const char WHERE_NEW[] = "SELECTION::SELECTION( Boolean, ImplConstr )";
const char WHERE_LOADED[] = "SELECTION::SELECTION( ImplConstr )";

// One host serves every selection. Without one no change is announced, and ordered insertion falls
// back to appending, as there are no picture lists to compare with.
SELECTION_HOST *installedHost = nullptr;

// The members of a list, read under a saved position so that the caller
// may change the list while it goes through them.
template <class MEMBER, int32_t TYPE> std::vector<MEMBER *> membersOf(TYPED_PERS_LIST<MEMBER, TYPE> &list)
{
    // Null entries are left out. An error ends the walk early, so the result may then hold only
    // the members met before it.
    std::vector<MEMBER *> members;
    list.pushPosition();
    MEMBER *member = nullptr;
    Boolean found = FALSE;
    for (list.viewFirst(&member, &found); found && !errorPending(); list.viewNext(&member, &found))
        if (member != nullptr)
            members.push_back(member);
    list.popPosition();
    return members;
}

std::vector<GRAPHIC *> membersOf(GROUP *group)
{
    GRAPHIC_LIST *list = group->viewMemberList();
    return list != nullptr ? membersOf(*list) : std::vector<GRAPHIC *>();
}

Boolean listHolds(PERS_LINKED_LIST &list, PERS_OBJECT *object)
{
    // The search works on the list's current position, so it is saved and put back; a caller in
    // the middle of a walk can ask about membership.
    list.pushPosition();
    Boolean found = FALSE;
    list.findMember(object, &found);
    list.popPosition();
    return found;
}

// The member's place in the list, -1 when it is not there.
int32_t ordinalIn(PERS_LINKED_LIST *list, PERS_OBJECT *object)
{
    // The ordinal is asked for only after the member was found, which keeps -1 free to mean a
    // missing list or a missing member.
    if (list == nullptr || !listHolds(*list, object))
        return -1;
    Ordinal ordinal = 0;
    list->viewOrdinal(object, &ordinal);
    return int32_t(ordinal);
}

BBOX selectionTruncBox(const FLOAT_BBOX &box)
{
    // An empty float box becomes the integer empty box here, before any coordinate is truncated.
    if (box.isEmpty())
        return BBOX(0, 0, -1, -1);
    return BBOX(truncatedCoordinate(box.top), truncatedCoordinate(box.left), truncatedCoordinate(box.right),
                truncatedCoordinate(box.bottom));
}

void addShapeFlags(GEOM_COMP *shape, int32_t &flags)
{
    if (shape == nullptr)
        return;
    // Each shape sets one bit of each pair. A selection holding a pixel map and an outline
    // therefore ends with both the pixel and the vector bit set; a missing shape sets neither.
    flags |= shape->viewType() == SHAPE_CODE_PIX_MAP ? SELECTION_HOLDS_PIXEL_SHAPE : SELECTION_HOLDS_VECTOR_SHAPE;
    flags |= shape->isAntiAliased() ? SELECTION_HOLDS_SMOOTH_EDGE : SELECTION_HOLDS_HARD_EDGE;
}

void addItemFlags(GRAPHIC *item, int32_t &flags)
{
    GEOM_COMP *shape = nullptr;
    item->viewShape(&shape);
    addShapeFlags(shape, flags);
    if (item->isFrozen())
        flags |= SELECTION_HOLDS_FROZEN;
}

} // namespace

// ---------------------------------------------------------------------------
// Construction

SELECTION::SELECTION(Boolean notify_flag, const ImplConstr &args)
    : PERS_OBJECT(args), lenses(LENS_LIST::newArgs()), rtops(SELECTED_ITEM_LIST::newArgs()),
      groups(GROUP_LIST::newArgs()), items(GRAPHIC_LIST::newArgs())
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    // This constructor is for new selections only; one that comes with a file has stored contents,
    // which the other constructor reads.
    if (file != nullptr) {
        reportError(ERR_DAMAGED_OBJECT, "A new selection cannot be made in a file", WHERE_NEW);
        return;
    }
    putInt32(body, NOTIFY_FLAG, notify_flag != FALSE ? 1 : 0);
    putInt32(body, MODE, SELECTION_NONE);
    makeStoredLists(WHERE_NEW);
}

SELECTION::SELECTION(const ImplConstr &args)
    : PERS_OBJECT(args), lenses(LENS_LIST::newArgs()), rtops(SELECTED_ITEM_LIST::newArgs()),
      groups(GROUP_LIST::newArgs()), items(GRAPHIC_LIST::newArgs())
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    if (file == nullptr) {
        // Built by type alone: a new selection that notifies nobody.
        putInt32(body, MODE, SELECTION_NONE);
        makeStoredLists(WHERE_LOADED);
        return;
    }
    upgradeLevel(SELECTION_TYPE, SELECTION_BODY, SELECTION_SLOTS);
    if (errorPending())
        return;
    // A selection stored before the item list existed gets an empty one.
    if (isUpgraded() && viewSlot(5) == nullptr) {
        GRAPHIC_LIST *list = new (std::nothrow) GRAPHIC_LIST(GRAPHIC_LIST::newArgs());
        if (list == nullptr) {
            reportOutOfMemory(WHERE_LOADED);
            return;
        }
        setRef(5, list);
        // Remembered so that the destructor can tell a list made here from one the file owns, and
        // delete it if it was not stored.
        madeItemList = list;
        if (errorPending())
            return;
    }
    // The check has to come before loadLists, which casts the slots to their list classes without
    // testing them.
    checkStored(WHERE_LOADED);
    if (errorPending())
        return;
    loadLists();
    // The box is not part of the stored form, so it is worked out again from the loaded members.
    if (!errorPending())
        updateBBox();
}

void SELECTION::makeStoredLists(const char *where)
{
    struct NEW_LIST {
        int32_t slot;
        PERS_OBJECT *(*make)();
    };
    const NEW_LIST made[] = {
        {2, [] { return static_cast<PERS_OBJECT *>(new (std::nothrow) LENS_LIST(LENS_LIST::newArgs())); }},
        {4, [] { return static_cast<PERS_OBJECT *>(new (std::nothrow) GROUP_LIST(GROUP_LIST::newArgs())); }},
        {3, [] {
             return static_cast<PERS_OBJECT *>(new (std::nothrow) SELECTED_ITEM_LIST(SELECTED_ITEM_LIST::newArgs()));
         }},
        {5, [] { return static_cast<PERS_OBJECT *>(new (std::nothrow) GRAPHIC_LIST(GRAPHIC_LIST::newArgs())); }},
    };
    // All four lists are made or none is kept. The order of the entries does not matter, as each
    // names its own slot.
    for (const NEW_LIST &entry : made) {
        PERS_OBJECT *list = entry.make();
        if (list == nullptr && !errorPending())
            reportOutOfMemory(where);
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            delete list;
            // Goes through all the slots, including those not filled yet: these give null, and
            // deleting null does nothing.
            for (const NEW_LIST &done : made) {
                delete viewSlot(done.slot);
                setRef(done.slot, nullptr);
            }
            return;
        }
        setRef(entry.slot, list);
    }
}

// A stored selection must hold a known mode and its four lists, each of its
// own kind; a region, when there is one, must be a region.
void SELECTION::checkStored(const char *where)
{
    const int32_t stored_mode = getInt32(body, MODE);
    if (stored_mode < SELECTION_NONE || stored_mode > SELECTION_RTOPS) {
        reportError(ERR_DAMAGED_OBJECT, "A selection's mode is not known", where);
        return;
    }
    // Each slot must hold exactly the list class that loadLists will cast it to; a list of another
    // kind is refused just as an absent one is.
    const bool lists_whole = dynamic_cast<LENS_LIST *>(viewSlot(2)) != nullptr &&
                             dynamic_cast<SELECTED_ITEM_LIST *>(viewSlot(3)) != nullptr &&
                             dynamic_cast<GROUP_LIST *>(viewSlot(4)) != nullptr &&
                             dynamic_cast<GRAPHIC_LIST *>(viewSlot(5)) != nullptr;
    if (!lists_whole) {
        reportError(ERR_DAMAGED_OBJECT, "A selection's stored lists are missing or of another kind", where);
        return;
    }
    PERS_OBJECT *stored_region = viewSlot(1);
    if (stored_region != nullptr && dynamic_cast<REGION *>(stored_region) == nullptr) {
        reportError(ERR_DAMAGED_OBJECT, "A selection's region is of another kind", where);
        return;
    }
    // Only this direction is checked: a region stored alongside another mode is accepted.
    if (stored_mode == SELECTION_REGION && stored_region == nullptr)
        reportError(ERR_DAMAGED_OBJECT, "A selection of a region holds no region", where);
}

SELECTION::~SELECTION()
{
    CALL_GUARD guard;
    NESTED_LEVEL cleanup;
    // A working list whose construction failed holds nothing.
    for (PERS_LINKED_LIST *list : {static_cast<PERS_LINKED_LIST *>(&lenses), static_cast<PERS_LINKED_LIST *>(&rtops),
                                   static_cast<PERS_LINKED_LIST *>(&groups), static_cast<PERS_LINKED_LIST *>(&items)})
        if (list->viewBody() != nullptr)
            list->removeAll();
    // While the file unloads, the stored lists are left alone, since deleting them here would
    // delete them twice.
    if (isUnloading()) {
        // The file deletes its own objects; an item list made by an upgrade
        // and never stored is still ours.
        if (madeItemList != nullptr && madeItemList->viewFile() == nullptr) {
            madeItemList->removeAll();
            delete madeItemList;
        }
        return;
    }
    if (body == nullptr || refCount < SELECTION_SLOTS)
        return;
    // The region is only referred to, not owned, so its slot is cleared and the region lives on.
    setRef(1, nullptr);
    for (int32_t slot = 2; slot <= SELECTION_SLOTS; ++slot) {
        PERS_OBJECT *list = viewSlot(slot);
        setRef(slot, nullptr);
        // A stored list is emptied before it is deleted; the selection owns the list but not the
        // lenses, groups and RTOPs in it.
        if (PERS_LINKED_LIST *stored = dynamic_cast<PERS_LINKED_LIST *>(list))
            stored->removeAll();
        delete list;
    }
}

PERS_OBJECT *SELECTION::viewSlot(int32_t slot) const
{
    // Slots count from 1, and one beyond refCount gives null instead of being read, as does a slot
    // whose content is not an object reference.
    PERS_OBJECT *object = slot <= refCount ? viewRef(slot) : nullptr;
    return isPersObjectRef(object) ? object : nullptr;
}

void SELECTION::setHost(SELECTION_HOST *host) { installedHost = host; }

SELECTION_HOST *SELECTION::viewHost() { return installedHost; }

Boolean SELECTION::viewNotifyFlag() const { return body != nullptr && body[NOTIFY_FLAG] != 0 ? TRUE : FALSE; }

void SELECTION::notifyChange(Boolean notify)
{
    // The host hears of a change only if the caller asks for it, the selection was made to notify,
    // a host is installed and no error is pending.
    if (notify && viewNotifyFlag() && installedHost != nullptr && !errorPending())
        installedHost->noteSelectionChanged();
}

void SELECTION::pushPositions()
{
    // Saves the current position of all four working lists. Each call needs a matching
    // popPositions, or the saved positions pile up.
    lenses.pushPosition();
    rtops.pushPosition();
    groups.pushPosition();
    items.pushPosition();
}

void SELECTION::popPositions()
{
    items.popPosition();
    groups.popPosition();
    rtops.popPosition();
    lenses.popPosition();
}

LENS *SELECTION::viewFirstLens()
{
    LENS *lens = nullptr;
    Boolean found = FALSE;
    // Looking at the first lens moves the list's position, so the positions are saved around it
    // and a caller's walk is not disturbed.
    pushPositions();
    lenses.viewFirst(&lens, &found);
    NESTED_LEVEL keep;
    popPositions();
    return found ? lens : nullptr;
}

// ---------------------------------------------------------------------------
// Membership

void SELECTION::isLensSelected(LENS *lens, Boolean *is_selected_ptr) { *is_selected_ptr = listHolds(lenses, lens); }

void SELECTION::isGroupSelected(GROUP *group, Boolean *is_selected_ptr)
{
    *is_selected_ptr = listHolds(groups, group);
}

void SELECTION::isRtopSelected(RTOP *rtop, Boolean *is_selected_ptr) { *is_selected_ptr = listHolds(rtops, rtop); }

void SELECTION::isSelected(INT_OBJECT *object, Boolean *is_selected_ptr)
{
    CALL_GUARD guard;
    *is_selected_ptr = FALSE;
    if (object == nullptr)
        return;
    // RTOPs are tested first and looked up in their own list only; they are not searched for in
    // groups.
    if (object->isRtop()) {
        *is_selected_ptr = listHolds(rtops, object);
        return;
    }
    if (!object->isLens())
        return;
    if (listHolds(lenses, object)) {
        *is_selected_ptr = TRUE;
        return;
    }
    GRAPHIC *graphic = static_cast<GRAPHIC *>(object);
    // A lens not listed itself still counts as selected when a selected group has it as a member.
    // The search stops at the first such group, or on an error.
    for (GROUP *group : membersOf(groups)) {
        Boolean is_member = FALSE;
        group->hasMember(graphic, &is_member);
        if (is_member || errorPending()) {
            *is_selected_ptr = is_member;
            return;
        }
    }
}

void SELECTION::refreshMark(GRAPHIC *item)
{
    // The mark is worked out from the lists, not simply cleared, so the item must already be out
    // of the list it is leaving. A lens taken out by itself keeps its mark if a selected group
    // still holds it.
    Boolean still = FALSE;
    if (item->isRtop() || item->isLens())
        isSelected(item, &still);
    item->setSelectionMark(still ? 1 : 0);
}

// ---------------------------------------------------------------------------
// The item list

void SELECTION::insertOrdered(PERS_LINKED_LIST &list, PERS_LINKED_LIST *picture_list, GRAPHIC *object)
{
    // Example: the picture holds A, B, C, D at places 0 to 3 and the list holds A and D. Inserting
    // C, place 2, passes A (0), stops at D (3) and puts C before D. An object the picture does not
    // hold goes to the end.
    const int32_t place = ordinalIn(picture_list, object);
    if (place < 0) {
        list.addAtEnd(object);
        return;
    }
    // Past every member placed before the object in the picture; a member
    // the picture does not hold stops the walk.
    PERS_OBJECT *member = nullptr;
    Boolean found = FALSE;
    for (list.viewFirst(&member, &found); found && !errorPending(); list.viewNext(&member, &found)) {
        const int32_t ordinal = ordinalIn(picture_list, member);
        if (ordinal < 0 || ordinal >= place)
            break;
    }
    if (errorPending())
        return;
    // addBefore works at the list's current position, which the walk left on the member it stopped
    // at; nothing may move that position in between.
    if (found)
        list.addBefore(object);
    else
        list.addAtEnd(object);
}

// In the order of the current picture's lens list or graphic list.
void SELECTION::insertInPictureOrder(PERS_LINKED_LIST &list, GRAPHIC *object, bool by_lens_list)
{
    LENS_LIST *picture_lenses = nullptr;
    GRAPHIC_LIST *picture_graphics = nullptr;
    // Without a host both picture lists stay null, every ordinal is then -1, and the object is
    // appended.
    if (installedHost != nullptr)
        installedHost->viewPictureLists(&picture_lenses, &picture_graphics);
    // insertOrdered walks the list itself, so the position is saved here to keep a caller's own
    // walk intact.
    list.pushPosition();
    if (by_lens_list)
        insertOrdered(list, picture_lenses, object);
    else
        insertOrdered(list, picture_graphics, object);
    list.popPosition();
}

void SELECTION::enterOneItem(GRAPHIC *object, Boolean ordered)
{
    // Unordered entry appends at once and does not look for duplicates; ordered entry leaves an
    // object that is already listed where it is.
    if (!ordered) {
        items.addAtEnd(object);
        return;
    }
    if (listHolds(items, object))
        return;
    insertInPictureOrder(items, object, false);
}

void SELECTION::addToItemList(GRAPHIC *object, Boolean ordered)
{
    CALL_GUARD guard;
    if (object == nullptr)
        return;
    if (!ordered) {
        enterOneItem(object, FALSE);
        return;
    }
    // In ordered entry a group is replaced by its members, so the item list gets the single
    // graphics and not the group. The members are copied out first and placed one by one in
    // picture order.
    if (object->isGroup()) {
        for (GRAPHIC *member : membersOf(static_cast<GROUP *>(object))) {
            enterOneItem(member, TRUE);
            if (errorPending())
                return;
        }
        return;
    }
    if (object->isLens() || object->isRtop())
        enterOneItem(object, TRUE);
}

void SELECTION::removeFromItemList(GRAPHIC *object)
{
    CALL_GUARD guard;
    if (object == nullptr)
        return;
    items.pushPosition();
    // Mirrors the ordered entry: for a group it is the members that are listed, so they are what
    // must be taken out.
    if (object->isGroup()) {
        for (GRAPHIC *member : membersOf(static_cast<GROUP *>(object)))
            if (!errorPending())
                items.removeMember(member);
    } else if (object->isLens() || object->isRtop()) {
        items.removeMember(object);
    }
    items.popPosition();
}

// ---------------------------------------------------------------------------
// Adding

void SELECTION::enterLensOrGroup(int32_t new_mode_when_empty)
{
    // Expects the new item's box in scratchBox. The first lens or group takes over from an empty
    // or region selection, and its box becomes the whole box; a second one turns the mode to
    // SELECTION_SEVERAL and widens the box.
    if (mode == SELECTION_NONE || mode == SELECTION_REGION) {
        region = nullptr;
        mode = new_mode_when_empty;
        box = scratchBox;
    } else {
        mode = SELECTION_SEVERAL;
        uniteBox(box, scratchBox);
    }
}

void SELECTION::addLens(LENS *lens, Boolean notify)
{
    CALL_GUARD guard;
    lenses.addAtEnd(lens);
    if (errorPending())
        return;
    // The box is fetched before mode and mark change, because enterLensOrGroup reads scratchBox.
    // If fetching fails, the mode, the box and the mark stay as they were.
    lens->viewShapeFloatBBox(scratchBox);
    if (errorPending())
        return;
    enterLensOrGroup(SELECTION_LENS);
    lens->setSelectionMark(1);
    notifyChange(notify);
    if (!errorPending())
        addToItemList(lens, TRUE);
}

void SELECTION::insertLens(LENS *lens, Boolean notify)
{
    CALL_GUARD guard;
    // Lenses follow the picture's lens list here, whereas the item list filled below follows its
    // graphic list, so the two orders are kept separately.
    insertInPictureOrder(lenses, lens, true);
    if (errorPending())
        return;
    lens->viewShapeFloatBBox(scratchBox);
    if (errorPending())
        return;
    enterLensOrGroup(SELECTION_LENS);
    lens->setSelectionMark(1);
    addToItemList(lens, TRUE);
    if (!errorPending())
        notifyChange(notify);
}

void SELECTION::addGroup(GROUP *group, Boolean notify)
{
    CALL_GUARD guard;
    groups.addAtEnd(group);
    if (errorPending())
        return;
    // The group is one entry in the group list, but the marks and the item list work on its
    // members, so each member is marked.
    group->setMembersSelectionMark(1);
    group->viewMembersBBox(scratchBox);
    if (errorPending())
        return;
    enterLensOrGroup(SELECTION_GROUP);
    addToItemList(group, TRUE);
    if (!errorPending())
        notifyChange(notify);
}

// Mode 5 whatever the mode was; the first RTOP's box is the box, later
// ones widen it.
void SELECTION::enterRtopBox(RTOP *rtop)
{
    mode = SELECTION_RTOPS;
    rtop->viewShapeFloatBBox(scratchBox);
    if (errorPending())
        return;
    // The RTOP must be in the list before this is called: a count of 1 then means it is the first,
    // and its box replaces whatever box an earlier mode left.
    if (rtops.viewCount() == 1)
        box = scratchBox;
    else
        uniteBox(box, scratchBox);
}

void SELECTION::addRtop(RTOP *rtop, Boolean notify)
{
    CALL_GUARD guard;
    rtops.addAtEnd(rtop);
    if (errorPending())
        return;
    enterRtopBox(rtop);
    if (errorPending())
        return;
    rtop->setSelectionMark(1);
    notifyChange(notify);
}

void SELECTION::insertRtop(RTOP *rtop, Boolean notify)
{
    CALL_GUARD guard;
    // RTOPs are placed by the picture's graphic list, not by its lens list.
    insertInPictureOrder(rtops, rtop, false);
    if (errorPending())
        return;
    enterRtopBox(rtop);
    if (errorPending())
        return;
    addToItemList(rtop, TRUE);
    if (errorPending())
        return;
    rtop->setSelectionMark(1);
    notifyChange(notify);
}

void SELECTION::setRegion(REGION *new_region, Boolean notify)
{
    CALL_GUARD guard;
    // A region excludes all other selected objects, so the lists are emptied and the marks cleared
    // before it is taken up. If that fails, the former region and mode remain.
    emptyWorkingLists(TRUE);
    if (errorPending())
        return;
    region = new_region;
    mode = SELECTION_REGION;
    // Reset first, so that a null region leaves an empty box and not the box of what was selected
    // before.
    box = FLOAT_BBOX();
    if (region != nullptr)
        region->viewBBox(box);
    notifyChange(notify);
}

// ---------------------------------------------------------------------------
// Removing

void SELECTION::takeOut(PERS_LINKED_LIST &list, GRAPHIC *item)
{
    // The order matters: the item leaves its own list, then the item list, and only then are marks
    // refreshed, because refreshMark reads the lists to decide.
    list.pushPosition();
    list.removeMember(item);
    list.popPosition();
    if (errorPending())
        return;
    removeFromItemList(item);
    if (errorPending())
        return;
    // A group's members are refreshed one by one, since a member may still be selected by itself
    // or through another selected group and must then stay marked.
    if (item->isGroup()) {
        for (GRAPHIC *member : membersOf(static_cast<GROUP *>(item)))
            refreshMark(member);
    } else {
        refreshMark(item);
    }
}

void SELECTION::modeFromCounts()
{
    const int32_t lens_count = lenses.viewCount();
    const int32_t group_count = groups.viewCount();
    // Two or more entries left match none of these cases and keep the mode. Three lenses less one
    // leaves two and the mode stays SELECTION_SEVERAL; one less again leaves one and gives
    // SELECTION_LENS.
    if (lens_count == 0 && group_count == 0)
        mode = SELECTION_NONE;
    else if (group_count == 1 && lens_count == 0)
        mode = SELECTION_GROUP;
    else if (group_count == 0 && lens_count == 1)
        mode = SELECTION_LENS;
}

void SELECTION::removeLens(LENS *lens, Boolean notify) { removeLensOrGroup(lenses, lens, SELECTION_LENS, notify); }

void SELECTION::removeGroup(GROUP *group, Boolean notify)
{
    removeLensOrGroup(groups, group, SELECTION_GROUP, notify);
}

// Only in the item's own mode and in mode 4; the mode then follows the
// counts of lenses and groups left.
void SELECTION::removeLensOrGroup(PERS_LINKED_LIST &list, GRAPHIC *item, int32_t own_mode, Boolean notify)
{
    CALL_GUARD guard;
    // In any other mode the call does nothing and sends no notice.
    if (mode != own_mode && mode != SELECTION_SEVERAL)
        return;
    takeOut(list, item);
    if (errorPending())
        return;
    modeFromCounts();
    // The box is rebuilt from what is left, because a union cannot be narrowed by taking one box
    // away. It must follow the mode, which decides which lists are walked.
    updateBBox();
    if (!errorPending())
        notifyChange(notify);
}

void SELECTION::removeRtop(RTOP *rtop, Boolean notify)
{
    CALL_GUARD guard;
    if (mode != SELECTION_RTOPS)
        return;
    takeOut(rtops, rtop);
    if (errorPending())
        return;
    // The mode stays SELECTION_RTOPS while at least one RTOP is left; with none the rebuilt box
    // comes out empty.
    if (rtops.viewCount() == 0)
        mode = SELECTION_NONE;
    updateBBox();
    if (!errorPending())
        notifyChange(notify);
}

void SELECTION::removeRegion(REGION *old_region, Boolean notify)
{
    CALL_GUARD guard;
    if (mode != SELECTION_REGION)
        return;
    // Only the region held is given up; naming a different one leaves region, mode and box as they
    // are.
    if (old_region == region) {
        region = nullptr;
        mode = SELECTION_NONE;
        box = FLOAT_BBOX();
    }
    notifyChange(notify);
}

void SELECTION::emptyWorkingLists(Boolean clear_marks)
{
    // Marks are cleared while the lists are still full, as afterwards there would be nothing left
    // to find the marked graphics by. Loading passes FALSE and skips this.
    if (clear_marks) {
        for (GROUP *group : membersOf(groups))
            group->setMembersSelectionMark(0);
        for (LENS *lens : membersOf(lenses))
            lens->setSelectionMark(0);
        for (RTOP *rtop : membersOf(rtops))
            rtop->setSelectionMark(0);
        for (GRAPHIC *item : membersOf(items))
            item->setSelectionMark(0);
    }
    // An error while clearing marks leaves all four lists filled.
    if (errorPending())
        return;
    groups.removeAll();
    lenses.removeAll();
    rtops.removeAll();
    items.removeAll();
}

void SELECTION::removeAll(Boolean notify)
{
    CALL_GUARD guard;
    // The host erases the outlines while the lists, the region and the box are still in place,
    // before anything is dropped.
    if (installedHost != nullptr)
        installedHost->eraseSelectionOutlines();
    if (errorPending())
        return;
    emptyWorkingLists(TRUE);
    if (errorPending())
        return;
    region = nullptr;
    mode = SELECTION_NONE;
    box = FLOAT_BBOX();
    notifyChange(notify);
}

void SELECTION::removeFrozen(Boolean notify)
{
    CALL_GUARD guard;
    bool removed = false;
    if (mode >= SELECTION_LENS && mode <= SELECTION_SEVERAL) {
        // The loop runs over a copy of the list, so takeOut may remove the lens at hand without
        // upsetting the walk.
        for (LENS *lens : membersOf(lenses)) {
            if (!lens->isFrozen())
                continue;
            takeOut(lenses, lens);
            removed = true;
        }
        for (GROUP *group : membersOf(groups)) {
            // One frozen member is enough to take the whole group out; groups are not split.
            if (errorPending() || !group->hasFrozenMember())
                continue;
            takeOut(groups, group);
            removed = true;
        }
        const int32_t lens_count = lenses.viewCount();
        const int32_t group_count = groups.viewCount();
        // The tests build on each other, so their order counts. One lens and one group give
        // SELECTION_LENS, then SELECTION_GROUP, and finally SELECTION_SEVERAL because the sum is
        // 2; a single group stops at SELECTION_GROUP.
        mode = SELECTION_NONE;
        if (lens_count == 1)
            mode = SELECTION_LENS;
        if (group_count == 1)
            mode = SELECTION_GROUP;
        if (lens_count + group_count > 1)
            mode = SELECTION_SEVERAL;
    } else if (mode == SELECTION_RTOPS) {
        for (RTOP *rtop : membersOf(rtops)) {
            if (!rtop->isFrozen())
                continue;
            takeOut(rtops, rtop);
            removed = true;
        }
        if (rtops.viewCount() == 0)
            mode = SELECTION_NONE;
    }
    // When nothing was frozen the box is still right, and the host is not told.
    if (!removed || errorPending())
        return;
    updateBBox();
    if (!errorPending())
        notifyChange(notify);
}

// ---------------------------------------------------------------------------
// Boxes and flags

template <class FN> void SELECTION::forEachByMode(FN fn)
{
    // Calls the function on what the mode says is selected. The lists are copied first, so the
    // function may change them. In the single modes only the first entry is used; with several,
    // lenses come before groups.
    switch (mode) {
    case SELECTION_LENS: {
        std::vector<LENS *> listed = membersOf(lenses);
        if (!listed.empty())
            fn(static_cast<GRAPHIC *>(listed.front()));
        break;
    }
    case SELECTION_GROUP: {
        std::vector<GROUP *> listed = membersOf(groups);
        if (!listed.empty())
            fn(static_cast<GRAPHIC *>(listed.front()));
        break;
    }
    case SELECTION_SEVERAL:
        for (LENS *lens : membersOf(lenses))
            fn(static_cast<GRAPHIC *>(lens));
        for (GROUP *group : membersOf(groups))
            fn(static_cast<GRAPHIC *>(group));
        break;
    case SELECTION_RTOPS:
        for (RTOP *rtop : membersOf(rtops))
            fn(static_cast<GRAPHIC *>(rtop));
        break;
    // An empty selection and a region give no calls; callers that must answer for a region handle
    // it before coming here.
    default:
        break;
    }
}

void SELECTION::updateBBox()
{
    CALL_GUARD guard;
    // Starts from an empty box, so the union with the first item is that item's box, and a
    // selection with no items keeps the empty one.
    box = FLOAT_BBOX();
    if (mode == SELECTION_REGION) {
        if (region != nullptr)
            region->viewBBox(box);
        return;
    }
    forEachByMode([this](GRAPHIC *item) {
        FLOAT_BBOX item_box;
        // A group's extent is taken from its members, not from a shape of its own.
        if (item->isGroup())
            static_cast<GROUP *>(item)->viewMembersBBox(item_box);
        else
            item->viewShapeFloatBBox(item_box);
        uniteBox(box, item_box);
    });
}

int32_t SELECTION::viewContentFlags()
{
    CALL_GUARD guard;
    int32_t flags = 0;
    if (mode == SELECTION_REGION) {
        // A region contributes only its shape and edge bits; the frozen bit and the object kinds
        // are not set for it.
        if (region != nullptr)
            addShapeFlags(region->viewShape(), flags);
        return flags;
    }
    if (mode == SELECTION_RTOPS)
        flags |= SELECTION_HOLDS_RTOPS;
    forEachByMode([&flags](GRAPHIC *item) {
        // Groups are looked into: each member adds the lens bit and its own shape, edge and frozen
        // bits. A group without members sets the group bit alone.
        if (item->isGroup()) {
            flags |= SELECTION_HOLDS_GROUP;
            for (GRAPHIC *member : membersOf(static_cast<GROUP *>(item))) {
                flags |= SELECTION_HOLDS_LENS;
                addItemFlags(member, flags);
            }
            return;
        }
        if (item->isLens())
            flags |= SELECTION_HOLDS_LENS;
        addItemFlags(item, flags);
    });
    return flags;
}

Boolean SELECTION::lensBoxesOverlap()
{
    CALL_GUARD guard;
    // Only these two modes can hold more than one lens; any other answers FALSE at once.
    if (mode != SELECTION_GROUP && mode != SELECTION_SEVERAL)
        return FALSE;
    // Widths and heights in 64 bits: boxes near the 32-bit ends must not
    // wrap the sums.
    int64_t width_sum = 0, height_sum = 0;
    BBOX all(0, 0, -1, -1);
    auto add_lens = [&](GRAPHIC *lens) {
        BBOX lens_box;
        lens->viewRegionBBox(lens_box);
        // Box ends are inclusive, hence the 1: columns 0 to 9 are 10 wide, and the empty box from
        // 0 to -1 adds 0.
        width_sum += int64_t(lens_box.right) - lens_box.left + 1;
        height_sum += int64_t(lens_box.bottom) - lens_box.top + 1;
        uniteBox(all, lens_box);
    };
    for (LENS *lens : membersOf(lenses))
        add_lens(lens);
    for (GROUP *group : membersOf(groups))
        for (GRAPHIC *member : membersOf(group))
            add_lens(member);
    const int64_t width = int64_t(all.right) - all.left + 1;
    const int64_t height = int64_t(all.bottom) - all.top + 1;
    // Compares the common box with the sums, not lens with lens. Two 10 by 10 lenses in the same
    // rows at columns 0 to 9 and 5 to 14 give width 15 and height 10 against sums of 20: TRUE. At
    // columns 0 to 9 and 20 to 29 the width is 30, so FALSE. A single lens equals its own sums and
    // gives FALSE.
    return width < width_sum && height < height_sum ? TRUE : FALSE;
}

void SELECTION::viewDamageBBox(PICTURE *picture, BBOX &out)
{
    CALL_GUARD guard;
    // A region is not walked by forEachByMode, so in that mode the answer is this empty box.
    out = BBOX(0, 0, -1, -1);
    forEachByMode([&](GRAPHIC *item) {
        BBOX item_box;
        item->viewDamageBBox(picture, item_box);
        uniteBox(out, item_box);
    });
}

void SELECTION::viewPixelBBox(BBOX &out)
{
    CALL_GUARD guard;
    out = BBOX(0, 0, -1, -1);
    forEachByMode([&](GRAPHIC *item) {
        BBOX item_box;
        // Each kind has its own source of pixels: a group gives its members' float box cut to
        // whole coordinates, an RTOP the box of its shape, and a lens its region's box.
        if (item->isGroup()) {
            FLOAT_BBOX members;
            static_cast<GROUP *>(item)->viewMembersBBox(members);
            item_box = selectionTruncBox(members);
        } else if (item->isRtop()) {
            item->viewShapeBBox(item_box);
        } else {
            item->viewRegionBBox(item_box);
        }
        uniteBox(out, item_box);
    });
}

// ---------------------------------------------------------------------------
// Storing and loading

void SELECTION::storeLists()
{
    CALL_GUARD guard;
    LENS_LIST *stored_lenses = dynamic_cast<LENS_LIST *>(viewSlot(2));
    SELECTED_ITEM_LIST *stored_rtops = dynamic_cast<SELECTED_ITEM_LIST *>(viewSlot(3));
    GROUP_LIST *stored_groups = dynamic_cast<GROUP_LIST *>(viewSlot(4));
    GRAPHIC_LIST *stored_items = dynamic_cast<GRAPHIC_LIST *>(viewSlot(5));
    // All four lists are checked before any is emptied, so a damaged selection does not lose part
    // of its stored contents.
    if (stored_lenses == nullptr || stored_rtops == nullptr || stored_groups == nullptr || stored_items == nullptr) {
        reportError(ERR_DAMAGED_OBJECT, "A selection's stored lists are missing", "SELECTION::storeLists( )");
        return;
    }
    stored_lenses->removeAll();
    stored_rtops->removeAll();
    stored_groups->removeAll();
    stored_items->removeAll();
    // Copied in list order, so the picture order kept in the working lists survives storing.
    for (LENS *lens : membersOf(lenses))
        stored_lenses->addAtEnd(lens);
    for (RTOP *rtop : membersOf(rtops))
        stored_rtops->addAtEnd(rtop);
    for (GROUP *group : membersOf(groups))
        stored_groups->addAtEnd(group);
    for (GRAPHIC *item : membersOf(items))
        stored_items->addAtEnd(item);
    if (errorPending())
        return;
    // Region and mode are written last. If filling the lists failed, slot 1 and the stored mode
    // still have their former values.
    setRef(1, region);
    putInt32(body, MODE, mode);
}

void SELECTION::loadLists()
{
    CALL_GUARD guard;
    // Empties the lists without touching marks. The slots must have passed checkStored, since the
    // casts below test nothing and a null list would be used as it is.
    emptyWorkingLists(FALSE);
    for (LENS *lens : membersOf(*static_cast<LENS_LIST *>(viewSlot(2)))) {
        lenses.addAtEnd(lens);
        lens->setSelectionMark(1);
    }
    for (RTOP *rtop : membersOf(*static_cast<SELECTED_ITEM_LIST *>(viewSlot(3)))) {
        rtops.addAtEnd(rtop);
        rtop->setSelectionMark(1);
    }
    for (GROUP *group : membersOf(*static_cast<GROUP_LIST *>(viewSlot(4)))) {
        groups.addAtEnd(group);
        // Marks are not read from the stored lists but set anew here, on the members and not on
        // the group entry.
        group->setMembersSelectionMark(1);
    }
    for (GRAPHIC *item : membersOf(*static_cast<GRAPHIC_LIST *>(viewSlot(5))))
        items.addAtEnd(item);
    if (errorPending())
        return;
    region = static_cast<REGION *>(viewSlot(1));
    // Set last, so an error above keeps the former region and mode. The box is left to the caller,
    // which has to run updateBBox afterwards.
    mode = getInt32(body, MODE);
}
