/*
 * Builds, walks, copies and destroys a group of graphics whose member list sits in a stored
 * reference slot, while the partner link and the walk counter live in memory only. The member
 * queries, the damage passes and the copying share one list walk, which hands each member to a
 * callback and stops when that returns false. Copying takes one of two paths: with an entity
 * table, copies are looked up and shared through it; without one, fresh member copies are made and
 * deleted again with the group copy on failure. Failures travel as a pending error, so steps test
 * errorPending() before they rely on an earlier one.
 */
#include "picture/objects/group.h"

#include <vector>

#include <new>

#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "foundation/session_services.h"
#include "picture/objects/box_union.h"
#include "picture/objects/lens.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/region.h"

namespace {

PERS_TYPE_REGISTRAR registrar(GROUP_TYPE, buildPersObject<GROUP>);

// Slots are counted so that refCount is the highest usable index: newArgs() asks for 4 * (6 + 1) =
// 28 bytes, slots 0 to 6, and a refCount of 6 is enough to read slot 6.
constexpr int32_t SLOT_MEMBERS = 6;

const char WHERE_CONSTRUCTOR[] = "GROUP::GROUP( )";
const char WHERE_PARTNER_CONSTRUCTOR[] = "GROUP::GROUP( GROUP* group_ptr )";
const char WHERE_DUPLICATE[] = "GROUP::duplicate(  )";
const char MSG_GROUP_CYCLE[] = "A group holds itself among its members";

// Marks a group as being walked for the walk's length; a group met again
// inside its own walk is a stored cycle.
class WALK_MARK {
public:
    // Takes the counter by reference, so the group's own depth changes. The destructor lowers it
    // on each way out of the walk, including the early return that reports a cycle.
    explicit WALK_MARK(int32_t &depth) : depth(depth) { ++depth; }
    ~WALK_MARK() { --depth; }
    bool isReentry() const { return depth > 1; }

private:
    int32_t &depth;
};

// Deletes a copy made by a duplication that then failed, with what the
// copy alone holds: a lens's region copy and a group's member copies.
void discardCopy(GRAPHIC *copy)
{
    if (copy == nullptr)
        return;
    // Members go before their group, because deleting a group drops just the links to them. The
    // count is read once and bounds the loop, and nested groups are emptied by the recursion.
    if (GROUP *group = dynamic_cast<GROUP *>(copy)) {
        GRAPHIC_LIST *members = group->viewMemberList();
        int32_t left = members != nullptr ? members->viewCount() : 0;
        GRAPHIC *member = nullptr;
        Boolean found = FALSE;
        while (members != nullptr && left-- > 0) {
            members->viewFirst(&member, &found);
            // The loop gives up on a pending error, so callers enter a NESTED_LEVEL before
            // discarding a copy whose duplication has just failed.
            if (!found || errorPending())
                break;
            members->remove();
            discardCopy(member);
        }
    }
    // The region has to be fetched while the copy still exists; it is deleted after the copy that
    // refers to it.
    REGION *region = copy->viewRegion();
    delete copy;
    delete region;
}

} // namespace

GROUP::GROUP(const ImplConstr &args) : GRAPHIC(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    // An object read from a file already has its member list among its stored references, so it is
    // brought up to the current size and checked, and no list is made for it.
    if (file != nullptr) {
        upgradeLevel(GROUP_TYPE, GROUP_BODY, GROUP_REF_SLOTS);
        if (refCount < GROUP_REF_SLOTS) {
            reportError(ERR_DAMAGED_OBJECT, "A group is too small for its kind", WHERE_CONSTRUCTOR);
            markBroken();
        }
        return;
    }
    makeMemberList(WHERE_CONSTRUCTOR);
}

GROUP::GROUP(GROUP *group_ptr, const ImplConstr &args) : GRAPHIC(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    if (file != nullptr)
        upgradeLevel(GROUP_TYPE, GROUP_BODY, GROUP_REF_SLOTS);
    makeMemberList(WHERE_PARTNER_CONSTRUCTOR);
    if (errorPending())
        return;
    // The two groups are linked last, after the member list exists, so a construction that failed
    // earlier leaves group_ptr with its former partner.
    partner = group_ptr;
    if (group_ptr != nullptr)
        group_ptr->partner = this;
}

GROUP::~GROUP()
{
    CALL_GUARD guard;
    NESTED_LEVEL cleanup;
    // The back link is cleared only if it still points here; a partner that has since been paired
    // with a third group keeps that newer link.
    if (partner != nullptr && partner->partner == this)
        partner->partner = nullptr;
    if (isUnloading() || refCount < GROUP_REF_SLOTS)
        return;
    // The members belong to the picture's lists: only the links go.
    GRAPHIC_LIST *list = viewMemberList();
    // The slot is cleared before the list is deleted, so the group never refers to a deleted list.
    // The list is emptied first so that its deletion finds no members in it.
    setRef(SLOT_MEMBERS, nullptr);
    if (list != nullptr) {
        list->removeAll();
        delete list;
    }
}

void GROUP::makeMemberList(const char *where)
{
    if (refCount < GROUP_REF_SLOTS) {
        reportError(ERR_DAMAGED_OBJECT, "A group is too small for its kind", where);
        markBroken();
        return;
    }
    GRAPHIC_LIST *list = new (std::nothrow) GRAPHIC_LIST(GRAPHIC_LIST::newArgs());
    if (list == nullptr) {
        reportOutOfMemory(where);
        markBroken();
        return;
    }
    // The list object exists but its construction left an error. It never reaches the slot, so it
    // must be deleted here, and the group is marked broken.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete list;
        markBroken();
        return;
    }
    setRef(SLOT_MEMBERS, list);
}

GRAPHIC_LIST *GROUP::viewMemberList() const
{
    // The slot is read only if the group is large enough to have it, and its value is checked
    // before dynamic_cast, which has to read the object itself. Callers must be ready for null.
    PERS_OBJECT *object = refCount >= SLOT_MEMBERS ? viewRef(SLOT_MEMBERS) : nullptr;
    return isPersObjectRef(object) ? dynamic_cast<GRAPHIC_LIST *>(object) : nullptr;
}

void GROUP::forEachMember(const std::function<bool(GRAPHIC *)> &fn, Boolean backward)
{
    CALL_GUARD guard;
    GRAPHIC_LIST *list = viewMemberList();
    if (list == nullptr)
        return;
    // With a cycle A, B, A the counters run A = 1, B = 1, A = 2, and the second visit to A is
    // reported. The counter cannot tell a cycle from a callback that walks the same group again,
    // so callbacks must not start another walk on the group being walked.
    WALK_MARK mark(walkDepth);
    if (mark.isReentry()) {
        reportError(ERR_DAMAGED_OBJECT, MSG_GROUP_CYCLE, "GROUP::forEachMember( )");
        return;
    }
    // Saved only after the cycle check, so that each push meets its pop: from here on there is no
    // return before popPosition().
    list->pushPosition();
    // A stored list links forward only: a backward walk takes the members
    // in order first.
    std::vector<GRAPHIC *> members;
    GRAPHIC *member = nullptr;
    Boolean found = FALSE;
    for (list->viewFirst(&member, &found); found && !errorPending(); list->viewNext(&member, &found)) {
        if (member == nullptr)
            continue;
        // A backward walk only collects here: members A, B, C are gathered first and fn then sees
        // C, B, A. If an error ends the collecting, the second loop does not start, so fn is not
        // called on a partial list.
        if (backward)
            members.push_back(member);
        else if (!fn(member))
            break;
    }
    if (backward)
        for (auto each = members.rbegin(); each != members.rend() && !errorPending(); ++each)
            if (!fn(*each))
                break;
    // The position must be restored even when fn has left an error pending, hence the nested level
    // around the pop.
    NESTED_LEVEL restore;
    list->popPosition();
}

void GROUP::viewOpBBox(PICTURE *picture, BBOX &box)
{
    box.makeEmpty();
    // The box starts empty, so a group without lens members yields an empty box. An error ends the
    // walk and leaves the union of the members handled so far.
    forEachMember([&](GRAPHIC *member) {
        if (member->isLens()) {
            BBOX member_box;
            member->viewOpBBox(picture, member_box);
            uniteBox(box, member_box);
        }
        return !errorPending();
    });
}

void GROUP::viewMembersBBox(FLOAT_BBOX &box)
{
    box = FLOAT_BBOX();
    // Each member gets a fresh box. Nested groups recurse with their own walk counters, and a
    // member of none of the three kinds contributes a box in its default state.
    forEachMember([&](GRAPHIC *member) {
        FLOAT_BBOX member_box;
        if (LENS *lens = dynamic_cast<LENS *>(member))
            lens->viewShapeFloatBBox(member_box);
        else if (GROUP *group = dynamic_cast<GROUP *>(member))
            group->viewMembersBBox(member_box);
        else if (member->isRtop())
            member->viewShapeFloatBBox(member_box);
        uniteBox(box, member_box);
        return !errorPending();
    });
}

void GROUP::viewCacheBBox(BBOX &box)
{
    box.makeEmpty();
    forEachMember([&](GRAPHIC *member) {
        if (member->isLens()) {
            BBOX member_box;
            member->viewCacheBBox(member_box);
            uniteBox(box, member_box);
        }
        return true;
    });
}

void GROUP::setMembersSelectionMark(uint8_t mark)
{
    forEachMember([mark](GRAPHIC *member) {
        // The widening starts from an unsigned byte, so a mark of 200 arrives as 200 and not as a
        // negative number.
        member->setSelectionMark(int16_t(mark));
        return true;
    });
}

Boolean GROUP::hasFrozenMember()
{
    Boolean frozen = FALSE;
    forEachMember([&frozen](GRAPHIC *member) {
        // Each answer overwrites the last, which works because the walk stops at the first frozen
        // member. An empty group gives FALSE.
        frozen = member->isFrozen();
        return !frozen;
    });
    return frozen;
}

void GROUP::hasMember(GRAPHIC *graphic, Boolean *is_member_ptr)
{
    Boolean is_member = FALSE;
    // Compares direct members only; a graphic inside a nested group is not found. Null entries are
    // skipped by the walk, so asking for null gives FALSE.
    forEachMember([&](GRAPHIC *member) {
        is_member = member == graphic ? TRUE : FALSE;
        return !is_member;
    });
    *is_member_ptr = is_member;
}

GRAPHIC *GROUP::memberCopy(GRAPHIC *member, OP_RASTER_MGR *mgr, const char *where)
{
    PERS_OBJECT *earlier = nullptr;
    if (viewEarlierCopy(member->viewObjectId(), mgr, &earlier, where)) {
        GRAPHIC *copy = dynamic_cast<GRAPHIC *>(earlier);
        if (copy == nullptr)
            reportError(ERR_DAMAGED_OBJECT, "The copy of a group member is not a graphic", where);
        return copy;
    }
    // A false lookup result can mean either that no copy exists yet or that the lookup failed; the
    // pending error tells the two apart.
    if (errorPending())
        return nullptr;
    // A member not copied yet in this pass is copied now; its copy enters
    // the pass's table, so later groups sharing it find the same copy.
    GRAPHIC *copy = nullptr;
    if (GROUP *group = dynamic_cast<GROUP *>(member)) {
        GROUP *group_copy = nullptr;
        group->duplicate(mgr, &group_copy);
        copy = group_copy;
    } else {
        member->duplicate(mgr, &copy);
    }
    return errorPending() ? nullptr : copy;
}

void GROUP::duplicate(OP_RASTER_MGR *mgr, GROUP **copy_ptr, Boolean *is_new_ptr)
{
    CALL_GUARD guard;
    *copy_ptr = nullptr;
    if (entityTableExists())
        duplicateInPass(mgr, copy_ptr, is_new_ptr);
    else
        duplicateOutsidePass(mgr, copy_ptr);
    // The path with an entity table sets the flag itself. On failure the flag is left as the
    // caller had it, while the copy pointer is null.
    if (*copy_ptr != nullptr && is_new_ptr != nullptr && !entityTableExists())
        *is_new_ptr = TRUE;
}

void GROUP::duplicateInPass(OP_RASTER_MGR *mgr, GROUP **copy_ptr, Boolean *is_new_ptr)
{
    GROUP *copy = nullptr;
    Boolean is_new = FALSE;
    PERS_OBJECT *earlier = nullptr;
    if (viewEarlierCopy(objectId, mgr, &earlier, WHERE_DUPLICATE)) {
        copy = dynamic_cast<GROUP *>(earlier);
        if (copy == nullptr) {
            reportError(ERR_DAMAGED_OBJECT, "The copy of a group is not a group", WHERE_DUPLICATE);
            return;
        }
    } else {
        if (errorPending())
            return;
        copy = new (std::nothrow) GROUP(newArgs());
        if (copy == nullptr) {
            reportOutOfMemory(WHERE_DUPLICATE);
            return;
        }
        // The copy is registered before its members are copied, so a lookup of this group's id
        // during that work finds this copy instead of making a second one.
        if (!errorPending())
            addToEntityTable(objectId, copy);
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            delete copy;
            return;
        }
        is_new = TRUE;
    }
    copy->setOwnOpRasterMgr(mgr);
    GRAPHIC_LIST *copy_members = copy->viewMemberList();
    // The walk also runs for a copy found in the table, which may lack some members. If it already
    // holds the copy of A but not of B, only the copy of B is added, because the viewGroup() test
    // skips members already attached.
    forEachMember([&](GRAPHIC *member) {
        GRAPHIC *member_copy = memberCopy(member, mgr, WHERE_DUPLICATE);
        if (member_copy == nullptr || errorPending())
            return false;
        if (member_copy->viewGroup() != copy && copy_members != nullptr) {
            member_copy->setGroup(copy);
            copy_members->addAtEnd(member_copy);
        }
        return !errorPending();
    });
    // A new copy stays in the pass's table, which may already hand it out;
    // after a failure its members go back to no group.
    if (errorPending() && is_new && copy_members != nullptr) {
        NESTED_LEVEL cleanup;
        GRAPHIC *member = nullptr;
        Boolean found = FALSE;
        // The back pointers are reset while the list still names the members; emptying the list
        // first would leave no way to reach them.
        for (copy_members->viewFirst(&member, &found); found; copy_members->viewNext(&member, &found))
            if (member != nullptr && member->viewGroup() == copy)
                member->setGroup(nullptr);
        copy_members->removeAll();
    }
    if (errorPending())
        return;
    if (is_new_ptr != nullptr)
        *is_new_ptr = is_new;
    *copy_ptr = copy;
}

void GROUP::duplicateOutsidePass(OP_RASTER_MGR *mgr, GROUP **copy_ptr)
{
    SESSION_SERVICES *session = SESSION_SERVICES::current();
    GRAPHIC_LIST *members = viewMemberList();
    const int32_t total = members != nullptr ? members->viewCount() : 0;
    // The step opened here is closed below on success and failure alike, which is why a failed
    // allocation does not return at once.
    if (session != nullptr)
        session->beginProgressStep();
    GROUP *copy = new (std::nothrow) GROUP(newArgs());
    if (copy == nullptr)
        reportOutOfMemory(WHERE_DUPLICATE);
    GRAPHIC_LIST *copy_members = copy != nullptr ? copy->viewMemberList() : nullptr;
    int32_t done = 0;
    if (!errorPending()) {
        forEachMember([&](GRAPHIC *member) {
            // Counts the members already finished: three members report 0, 1 and 2 of 3. The error
            // test that follows lets a failure during the report stop the walk before another copy
            // is made.
            if (session != nullptr)
                session->reportProgressCount(done++, total);
            if (errorPending())
                return false;
            GRAPHIC *member_copy = nullptr;
            if (GROUP *group = dynamic_cast<GROUP *>(member)) {
                GROUP *group_copy = nullptr;
                group->duplicate(mgr, &group_copy);
                member_copy = group_copy;
            } else {
                member->duplicate(mgr, &member_copy);
            }
            if (errorPending() || member_copy == nullptr)
                return false;
            member_copy->setGroup(copy);
            copy_members->addAtEnd(member_copy);
            return !errorPending();
        });
    }
    if (session != nullptr) {
        NESTED_LEVEL end;
        session->endProgressStep();
    }
    if (errorPending()) {
        // The member copies were made here and go with the group.
        NESTED_LEVEL cleanup;
        discardCopy(copy);
        return;
    }
    copy->setOwnOpRasterMgr(mgr);
    *copy_ptr = copy;
}

void GROUP::duplicate(OP_RASTER_MGR *mgr, GRAPHIC **copy_ptr, Boolean *is_new_ptr)
{
    // A GROUP ** does not convert to a GRAPHIC **, so the result passes through a local pointer,
    // which stays null on failure.
    GROUP *copy = nullptr;
    duplicate(mgr, &copy, is_new_ptr);
    *copy_ptr = copy;
}

void GROUP::spreadDamageForward(BBOX &damage, GRAPHIC *start_member, BRED_OP *start_op)
{
    CALL_GUARD guard;
    // With members A, B, C and start member B, A is skipped, B receives itself and start_op, and C
    // receives nulls. Without a start member all take part and start_op is unused; a start member
    // that is not in the list leaves the damage unchanged.
    Boolean started = start_member == nullptr ? TRUE : FALSE;
    forEachMember([&](GRAPHIC *member) {
        if (!started) {
            if (member != start_member)
                return true;
            started = TRUE;
            member->spreadDamageForward(damage, member, start_op);
            return !errorPending();
        }
        member->spreadDamageForward(damage, nullptr, nullptr);
        return !errorPending();
    });
}

void GROUP::spreadDamageBackward(BBOX &damage)
{
    CALL_GUARD guard;
    // The same box is passed by reference down the list, so what a later member adds to the damage
    // is seen by the members before it.
    forEachMember(
        [&damage](GRAPHIC *member) {
            member->spreadDamageBackward(damage);
            return !errorPending();
        },
        TRUE);
}
