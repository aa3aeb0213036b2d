/*
 * Implements a singly linked list whose head, tail and count are stored with the list, while its
 * links are read from the file as a walk reaches them. The position is kept as two links, the one
 * before and the one after the current member; the current link is derived from them, and when
 * nothing lies between them the position is a gap. Walks and searches set the position, and
 * addBefore, addAfter and remove work at it. Methods check for a pending error after calls that
 * may read or allocate, before they relink anything.
 */
#include "foundation/pers_linked_list.h"

#include <new>

#include "foundation/byte_fields.h"
#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "foundation/pers_object_file.h"
#include "foundation/pers_types.h"

namespace {

const char MSG_DAMAGED_LIST[] = "The list is damaged";
const char MSG_NO_POSITION[] = "No point of reference";

PERS_TYPE_REGISTRAR linkRegistrar(PERS_LIST_LINK_TYPE, buildPersObject<PERS_LIST_LINK>);
PERS_TYPE_REGISTRAR objectListRegistrar(PERS_OBJECT_LIST_TYPE, buildPersObject<PERS_OBJECT_LIST>);

} // namespace

// ---------------------------------------------------------------------------
// PERS_LIST_BASE

PERS_LIST_BASE::PERS_LIST_BASE(const ImplConstr &args) : PERS_OBJECT(args)
{
    CALL_GUARD guard;
    if (errorPending())
        return;
    upgradeLevel(PERS_LIST_BASE_LEVEL, 8, 0);
}

int32_t PERS_LIST_BASE::viewCount() const { return getInt32(body, 4); }

void PERS_LIST_BASE::addToCount(int32_t delta) { putInt32(body, 4, viewCount() + delta); }

// ---------------------------------------------------------------------------
// PERS_LIST_LINK

PERS_LIST_LINK::PERS_LIST_LINK(const ImplConstr &args) : PERS_OBJECT(args)
{
    CALL_GUARD guard;
    if (errorPending())
        return;
    upgradeLevel(PERS_LIST_LINK_TYPE, 4, 2);
}

ImplConstr PERS_LIST_LINK::newArgs()
{
    return newPersArgs(PERS_LIST_LINK_TYPE, 4, 12);
}

void PERS_LIST_LINK::loadNext()
{
    CALL_GUARD guard;
    // Does nothing once the slot has been read. A failed read shows as a pending error, which the
    // caller has to check.
    if (viewRef(1) == persRefNotLoaded())
        loadRefSlot(1);
}

void PERS_LIST_LINK::setNextLink(PERS_LIST_LINK *link)
{
    setRef(1, link);
    // The successor's memory of its predecessor must follow every relinking, or viewNextLink would
    // later compare against a stale one.
    if (link != nullptr)
        link->linkedFrom = this;
}

// A link read from the file that some other link or the list's head slot
// already leads to would close a circle: every walk over it would be
// endless.  In memory each link has one predecessor, which it remembers.
PERS_LIST_LINK *PERS_LIST_LINK::viewNextLink()
{
    CALL_GUARD guard;
    const char *where = "PERS_LIST_LINK::viewNextLink( )";
    // Noted before loading, because the marker is gone afterwards; the circle check concerns links
    // that have just been read.
    bool resolving = viewRef(1) == persRefNotLoaded();
    loadNext();
    if (errorPending())
        return nullptr;
    PERS_OBJECT *next = viewRef(1);
    if (next == nullptr)
        return nullptr;
    if (next->viewType() != PERS_LIST_LINK_TYPE) {
        // Putting the marker back makes the next attempt read and check again, instead of taking
        // the bad reference for a resolved one.
        if (resolving)
            setRef(1, persRefNotLoaded());
        reportError(ERR_DAMAGED_OBJECT, MSG_DAMAGED_LIST, where);
        return nullptr;
    }
    PERS_LIST_LINK *link = static_cast<PERS_LIST_LINK *>(next);
    if (resolving) {
        // If the links run L1, L2, L3 and L3 is stored as leading back to L2, then L2 already
        // remembers L1, which is not L3, and the list is reported as damaged. A link that
        // remembers nothing, or this same link, is accepted.
        if (link->linkedFrom != nullptr && link->linkedFrom != this) {
            setRef(1, persRefNotLoaded());
            reportError(ERR_DAMAGED_OBJECT, MSG_DAMAGED_LIST, where);
            return nullptr;
        }
        link->linkedFrom = this;
    }
    return link;
}

// ---------------------------------------------------------------------------
// PERS_LINKED_LIST: construction and helpers

PERS_LINKED_LIST::PERS_LINKED_LIST(const ImplConstr &args) : PERS_LIST_BASE(args)
{
    CALL_GUARD guard;
    if (errorPending())
        return;
    upgradeLevel(PERS_LINKED_LIST_LEVEL, 8, 2);
}

// The links are the list's own, not its members.  Links of no file are
// known to the list alone, up to the first link of a file: that link, and
// every link it leads to, is the file's (loaded, it leaves with the file's
// objects; a new link behind it is stored by the next flush).  A list of a
// file being unloaded has had its references cleared and frees nothing.
PERS_LINKED_LIST::~PERS_LINKED_LIST()
{
    if (refs == nullptr)
        return;
    PERS_OBJECT *object = viewRef(1);
    while (isPersObjectRef(object) && object->viewFile() == nullptr && object->viewType() == PERS_LIST_LINK_TYPE) {
        PERS_LIST_LINK *link = static_cast<PERS_LIST_LINK *>(object);
        // Read before the link is deleted, and straight from the slot, so that destruction loads
        // nothing from the file.
        object = link->viewRef(1);
        deleteLink(link);
    }
}

PERS_LIST_LINK *PERS_LINKED_LIST::linkOf(int32_t slot, const char *where)
{
    PERS_OBJECT *object = viewRef(slot);
    // A slot holding no object is no error, it reads as no link; an object of another type is
    // damage.
    if (!isPersObjectRef(object))
        return nullptr;
    if (object->viewType() != PERS_LIST_LINK_TYPE) {
        reportError(ERR_DAMAGED_OBJECT, MSG_DAMAGED_LIST, where);
        return nullptr;
    }
    return static_cast<PERS_LIST_LINK *>(object);
}

// Every walk starts at the head: the list marks itself as the head's
// predecessor, so that a stored link leading back to the head is caught.
PERS_LIST_LINK *PERS_LINKED_LIST::viewHeadLink()
{
    PERS_LIST_LINK *head = linkOf(1, "PERS_LINKED_LIST::viewHeadLink( )");
    if (head != nullptr)
        head->linkedFrom = this;
    return head;
}

// Unlike the head, the tail gets no predecessor recorded here, since finding it would take a walk.
PERS_LIST_LINK *PERS_LINKED_LIST::viewTailLink() { return linkOf(2, "PERS_LINKED_LIST::viewTailLink( )"); }

PERS_LIST_LINK *PERS_LINKED_LIST::nextOf(PERS_LIST_LINK *link)
{
    // Null is passed through, so callers need not treat the end of the list apart.
    return link == nullptr ? nullptr : link->viewNextLink();
}

// The successor of a link as the position keeps it: still the marker when
// the link's next slot has not been read, so that moving onto a link does
// not read the one after it.
PERS_LIST_LINK *PERS_LINKED_LIST::lazyNextOf(PERS_LIST_LINK *link)
{
    if (link != nullptr && !link->isNextLoaded())
        return notLoadedLink();
    return nextOf(link);
}

// Reads the link after the current one when the position holds the marker.
void PERS_LINKED_LIST::resolveNextLink()
{
    if (nextLink != notLoadedLink())
        return;
    // The marker is held only while a current link exists whose next slot is unread, so the
    // position is not a gap here.
    PERS_LIST_LINK *current = currentLink();
    if (errorPending())
        return;
    nextLink = nextOf(current);
}

// The link of the current member, or nextLink itself in a gap.
PERS_LIST_LINK *PERS_LINKED_LIST::currentLink()
{
    // In A, B, C with B current, prevLink is A and nextLink is C, and A's successor gives B. Once
    // B is removed, A's successor is C, the same as nextLink, and that equality is how a gap is
    // recognised.
    return prevLink != nullptr ? nextOf(prevLink) : viewHeadLink();
}

void PERS_LINKED_LIST::dropPosition()
{
    // Until a walk or search sets a new position, addBefore, addAfter and remove report an error
    // and viewNext finds nothing.
    prevLink = nullptr;
    nextLink = nullptr;
    positioned = FALSE;
}

PERS_LIST_LINK *PERS_LINKED_LIST::predecessorOf(PERS_LIST_LINK *link)
{
    PERS_LIST_LINK *prev = nullptr;
    // Links are followed forwards only, so this costs a walk from the head and may read links on
    // the way.
    PERS_LIST_LINK *walk = viewHeadLink();
    while (!errorPending() && walk != nullptr && walk != link) {
        prev = walk;
        walk = nextOf(walk);
    }
    // Null stands for the head, which has no predecessor, and also for a link not in the list or a
    // walk cut short by an error.
    return walk == link ? prev : nullptr;
}

PERS_LIST_LINK *PERS_LINKED_LIST::makeLink(PERS_OBJECT *member, const char *where)
{
    // Callers make the link before they touch the chain, so a failed allocation leaves the list as
    // it was.
    PERS_LIST_LINK *link = checkedNew<PERS_LIST_LINK>(where, PERS_LIST_LINK::newArgs());
    if (link == nullptr)
        return nullptr;
    link->setMember(member);
    return link;
}

// A link of the file loses its entity with it.
void PERS_LINKED_LIST::deleteLink(PERS_LIST_LINK *link)
{
    delete link;
}

// ---------------------------------------------------------------------------
// Walks

void PERS_LINKED_LIST::placeBetween(PERS_LIST_LINK *before, PERS_LIST_LINK *after)
{
    prevLink = before;
    nextLink = after;
    positioned = TRUE;
}

void PERS_LINKED_LIST::settleOn(PERS_LIST_LINK *link, PERS_LIST_LINK *before, PERS_LIST_LINK *after,
                                PERS_OBJECT **member_ptr, Boolean *is_found_ptr)
{
    // Position and results are set together at the end, after the caller's checks, so a failed
    // step leaves the old position standing.
    placeBetween(before, after);
    *member_ptr = link->viewMember();
    *is_found_ptr = TRUE;
}

void PERS_LINKED_LIST::viewFirst(PERS_OBJECT **member_ptr, Boolean *is_found_ptr)
{
    CALL_GUARD guard;
    *is_found_ptr = FALSE;
    PERS_LIST_LINK *head = viewHeadLink();
    if (errorPending())
        return;
    if (head == nullptr) {
        dropPosition();
        return;
    }
    PERS_LIST_LINK *next = lazyNextOf(head);
    if (errorPending())
        return;
    settleOn(head, nullptr, next, member_ptr, is_found_ptr);
}

void PERS_LINKED_LIST::viewNext(PERS_OBJECT **member_ptr, Boolean *is_found_ptr)
{
    CALL_GUARD guard;
    *is_found_ptr = FALSE;
    // The marker must be replaced by the real link or null before the end-of-list test below.
    if (positioned)
        resolveNextLink();
    if (errorPending())
        return;
    if (!positioned || nextLink == nullptr) {
        // Stepping past the last member loses the position, so a further viewNext finds nothing
        // either.
        dropPosition();
        return;
    }
    PERS_LIST_LINK *current = currentLink();
    if (errorPending())
        return;
    PERS_LIST_LINK *after = lazyNextOf(nextLink);
    if (errorPending())
        return;
    // From B in A, B, C the new predecessor is B. If B was removed first, the current link equals
    // nextLink, so A stays the predecessor and the walk goes on to C; that lets a caller remove
    // members while walking.
    settleOn(nextLink, current != nextLink ? current : prevLink, after, member_ptr, is_found_ptr);
}

void PERS_LINKED_LIST::viewLast(PERS_OBJECT **member_ptr, Boolean *is_found_ptr)
{
    CALL_GUARD guard;
    *is_found_ptr = FALSE;
    PERS_LIST_LINK *tail = viewTailLink();
    if (errorPending())
        return;
    if (tail == nullptr) {
        dropPosition();
        return;
    }
    // Nothing leads backwards, so this passes over the whole list and reads links not loaded yet.
    PERS_LIST_LINK *prev = predecessorOf(tail);
    if (errorPending())
        return;
    settleOn(tail, prev, nullptr, member_ptr, is_found_ptr);
}

void PERS_LINKED_LIST::viewPrev(PERS_OBJECT **member_ptr, Boolean *is_found_ptr)
{
    CALL_GUARD guard;
    *is_found_ptr = FALSE;
    // On the first member there is nothing before, and the position is dropped as at the other
    // end.
    if (!positioned || prevLink == nullptr) {
        dropPosition();
        return;
    }
    // In a gap this is the link just before it: after B is removed from A, B, C, going back gives
    // A.
    PERS_LIST_LINK *target = prevLink;
    PERS_LIST_LINK *before = predecessorOf(target);
    if (errorPending())
        return;
    PERS_LIST_LINK *after = lazyNextOf(target);
    if (errorPending())
        return;
    settleOn(target, before, after, member_ptr, is_found_ptr);
}

void PERS_LINKED_LIST::viewLinkAt(Ordinal ordinal, PERS_LIST_LINK **link_ptr)
{
    CALL_GUARD guard;
    const char *where = "PERS_LINKED_LIST::viewLinkAt( Ordinal, PERS_LIST_LINK ** )";
    *link_ptr = nullptr;
    // Ordinals start at zero: a count of 3 allows 0 to 2. The sign is tested before the cast,
    // which could turn a negative stored count into a huge bound.
    if (viewCount() < 0 || ordinal >= Ordinal(viewCount())) {
        reportError(ERR_LIST_ORDINAL, "Ordinal out of bounds", where);
        return;
    }
    PERS_LIST_LINK *prev = nullptr;
    PERS_LIST_LINK *link = viewHeadLink();
    for (Ordinal i = 0; i < ordinal && link != nullptr; ++i) {
        prev = link;
        link = nextOf(link);
        if (errorPending())
            return;
    }
    if (errorPending())
        return;
    if (link == nullptr) {
        // The stored count promises more links than there are.
        reportError(ERR_DAMAGED_OBJECT, MSG_DAMAGED_LIST, where);
        return;
    }
    PERS_LIST_LINK *next = lazyNextOf(link);
    if (errorPending())
        return;
    // The link found becomes the current one, so viewAt moves the position too.
    placeBetween(prev, next);
    *link_ptr = link;
}

void PERS_LINKED_LIST::viewAt(Ordinal ordinal, PERS_OBJECT **member_ptr)
{
    CALL_GUARD guard;
    PERS_LIST_LINK *link = nullptr;
    viewLinkAt(ordinal, &link);
    if (errorPending())
        return;
    *member_ptr = link->viewMember();
}

void PERS_LINKED_LIST::viewOrdinal(PERS_OBJECT *member, Ordinal *ordinal_ptr)
{
    CALL_GUARD guard;
    // A member that is absent gives the number of links: in A, B, C, asking for C gives 2 and for
    // a stranger 3. The position is not touched.
    Ordinal n = 0;
    for (PERS_LIST_LINK *link = viewHeadLink(); link != nullptr; link = nextOf(link)) {
        if (errorPending() || link->viewMember() == member)
            break;
        ++n;
    }
    *ordinal_ptr = n;
}

void PERS_LINKED_LIST::findMember(PERS_OBJECT *member, Boolean *is_found_ptr)
{
    CALL_GUARD guard;
    *is_found_ptr = FALSE;
    PERS_LIST_LINK *prev = nullptr;
    for (PERS_LIST_LINK *link = viewHeadLink(); link != nullptr;) {
        if (errorPending())
            return;
        // Members are compared by address, and the first match wins when one is in the list twice.
        if (link->viewMember() == member) {
            PERS_LIST_LINK *next = lazyNextOf(link);
            if (errorPending())
                return;
            placeBetween(prev, next);
            *is_found_ptr = TRUE;
            return;
        }
        prev = link;
        link = nextOf(link);
    }
    // A failed read also ends the loop with a null link; without this check it would pass for a
    // miss at the end of the list.
    if (errorPending())
        return;
    // The gap after the last link.
    placeBetween(prev, nullptr);
}

// ---------------------------------------------------------------------------
// Changes

void PERS_LINKED_LIST::addAtBeginning(PERS_OBJECT *member_ptr)
{
    CALL_GUARD guard;
    PERS_LIST_LINK *head = viewHeadLink();
    if (errorPending())
        return;
    PERS_LIST_LINK *link = makeLink(member_ptr, "PERS_LINKED_LIST::addAtBeginning( PERS_OBJECT *member_ptr )");
    if (link == nullptr)
        return;
    // The old head is attached behind the new link before the head slot moves, so the chain stays
    // reachable throughout.
    link->setNextLink(head);
    setHead(link);
    // An empty tail slot means the list had no links, so the new one is both ends.
    if (viewRef(2) == nullptr)
        setTail(link);
    // With no predecessor and the old head after it, the new link is the current one.
    placeBetween(nullptr, head);
    addToCount(1);
}

void PERS_LINKED_LIST::addAtEnd(PERS_OBJECT *member_ptr)
{
    CALL_GUARD guard;
    PERS_LIST_LINK *tail = viewTailLink();
    if (errorPending())
        return;
    PERS_LIST_LINK *link = makeLink(member_ptr, "PERS_LINKED_LIST::addAtEnd( PERS_OBJECT *member_ptr )");
    if (link == nullptr)
        return;
    // The tail slot makes appending independent of the list's length; with no tail the new link
    // becomes the head as well.
    if (tail != nullptr)
        tail->setNextLink(link);
    else
        setHead(link);
    setTail(link);
    // The position lies between the old tail and nothing, so the added member is current.
    placeBetween(tail, nullptr);
    addToCount(1);
}

void PERS_LINKED_LIST::addBefore(PERS_OBJECT *member_ptr)
{
    CALL_GUARD guard;
    const char *where = "PERS_LINKED_LIST::addBefore( PERS_OBJECT *member_ptr )";
    if (!positioned) {
        reportError(ERR_LIST_NO_POSITION, MSG_NO_POSITION, where);
        return;
    }
    // Fetched before relinking, because it is derived from prevLink's successor, which is about to
    // change. In a gap it is the following link, so the member goes into the gap.
    PERS_LIST_LINK *current = currentLink();
    if (errorPending())
        return;
    PERS_LIST_LINK *link = makeLink(member_ptr, where);
    if (link == nullptr)
        return;
    link->setNextLink(current);
    if (prevLink != nullptr)
        prevLink->setNextLink(link);
    else
        setHead(link);
    // No current link means the gap after the last one, or an empty list.
    if (current == nullptr)
        setTail(link);
    // The old current member stays current: adding X before B in A, B, C gives A, X, B, C with
    // prevLink X. Further calls therefore insert in the order they are made.
    prevLink = link;
    addToCount(1);
}

void PERS_LINKED_LIST::addAfter(PERS_OBJECT *member_ptr)
{
    CALL_GUARD guard;
    const char *where = "PERS_LINKED_LIST::addAfter( PERS_OBJECT *member_ptr )";
    if (!positioned) {
        reportError(ERR_LIST_NO_POSITION, MSG_NO_POSITION, where);
        return;
    }
    // The new link takes over this successor, so it must be the real one; the marker would cut off
    // the rest of the list.
    resolveNextLink();
    if (errorPending())
        return;
    PERS_LIST_LINK *current = currentLink();
    if (errorPending())
        return;
    PERS_LIST_LINK *link = makeLink(member_ptr, where);
    if (link == nullptr)
        return;
    link->setNextLink(nextLink);
    // With a real current link the new one goes behind it. In a gap it follows prevLink, or
    // becomes the head when there is none.
    if (current != nextLink)
        current->setNextLink(link);
    else if (prevLink != nullptr)
        prevLink->setNextLink(link);
    else
        setHead(link);
    // Has to be asked before nextLink is overwritten below.
    if (nextLink == nullptr)
        setTail(link);
    // The current member stays and the new one comes next: adding X and then Y after B gives B, Y,
    // X. In a gap the position remains a gap, with the new member ahead.
    nextLink = link;
    addToCount(1);
}

void PERS_LINKED_LIST::remove()
{
    CALL_GUARD guard;
    const char *where = "PERS_LINKED_LIST::remove( )";
    if (!positioned) {
        reportError(ERR_LIST_NO_POSITION, MSG_NO_POSITION, where);
        return;
    }
    // The predecessor will be joined to this link, so it has to be read before the current one
    // goes.
    resolveNextLink();
    if (errorPending())
        return;
    PERS_LIST_LINK *current = currentLink();
    if (errorPending())
        return;
    // Both cases are gaps, including the one left by an earlier remove: a second call without a
    // move is an error and does not take the next member.
    if (current == nextLink || current == nullptr) {
        reportError(ERR_LIST_ALREADY_REMOVED, "Already removed", where);
        return;
    }
    // prevLink and nextLink keep their values, and joining them is what turns the position into a
    // gap.
    if (prevLink != nullptr)
        prevLink->setNextLink(nextLink);
    else
        setHead(nextLink);
    // The removed link was the last; the tail falls back to its predecessor, or to null if the
    // list is now empty.
    if (nextLink == nullptr)
        setTail(prevLink);
    addToCount(-1);
    // The link goes, the member stays with the caller.
    deleteLink(current);
}

void PERS_LINKED_LIST::removeMember(PERS_OBJECT *member)
{
    CALL_GUARD guard;
    PERS_LIST_LINK *prev = nullptr;
    for (PERS_LIST_LINK *link = viewHeadLink(); link != nullptr;) {
        if (errorPending())
            return;
        if (link->viewMember() == member) {
            // The true successor is needed for joining, so nextOf is used here and not lazyNextOf.
            PERS_LIST_LINK *next = nextOf(link);
            if (errorPending())
                return;
            if (prev != nullptr)
                prev->setNextLink(next);
            else
                setHead(next);
            if (next == nullptr)
                setTail(prev);
            addToCount(-1);
            deleteLink(link);
            // Just the first occurrence is taken out.
            break;
        }
        prev = link;
        link = nextOf(link);
    }
    // The old position may refer to the deleted link, so it is given up, even when the member was
    // not there.
    dropPosition();
}

void PERS_LINKED_LIST::replaceMember(PERS_OBJECT *old_member, PERS_OBJECT *new_member, Boolean *is_found_ptr)
{
    CALL_GUARD guard;
    Boolean found = FALSE;
    findMember(old_member, &found);
    if (is_found_ptr != nullptr)
        *is_found_ptr = found;
    if (errorPending() || !found)
        return;
    // findMember left its position on the matching link, so that link is current. Count and order
    // are unaffected, but the position has moved.
    currentLink()->setMember(new_member);
}

void PERS_LINKED_LIST::removeAll()
{
    CALL_GUARD guard;
    PERS_LIST_LINK *link = viewHeadLink();
    while (link != nullptr && !errorPending()) {
        // The successor is read first: once the link is deleted its slot is gone, and a failed
        // read leaves this link as the head of a shorter list.
        PERS_LIST_LINK *next = nextOf(link);
        if (errorPending())
            return;
        // Head and count advance with every link, so an interruption leaves them matching what
        // remains.
        setHead(next);
        addToCount(-1);
        deleteLink(link);
        link = next;
    }
    if (errorPending())
        return;
    // Set outright, as a stored count may not have agreed with the number of links.
    putInt32(body, 4, 0);
    setHead(nullptr);
    setTail(nullptr);
    dropPosition();
}

void PERS_LINKED_LIST::positionAfter(PERS_LIST_LINK *prev)
{
    CALL_GUARD guard;
    // Null stands for the place before the head, making the head current; after the last link the
    // position is the gap at the end. `prev` has to be a link of this list.
    PERS_LIST_LINK *current = prev != nullptr ? nextOf(prev) : viewHeadLink();
    if (errorPending())
        return;
    PERS_LIST_LINK *next = current != nullptr ? lazyNextOf(current) : nullptr;
    if (errorPending())
        return;
    placeBetween(prev, next);
}

PERS_LIST_LINK *PERS_LINKED_LIST::viewCurrentLink()
{
    CALL_GUARD guard;
    if (!positioned)
        return nullptr;
    // In a gap this is the link after it, or null at the end, so a result does not prove that a
    // member is current.
    return currentLink();
}

void PERS_LINKED_LIST::pushPosition()
{
    CALL_GUARD guard;
    if (positionTop >= POSITION_DEPTH) {
        reportError(-2204, "Position stack is full", "PERS_LINKED_LIST::pushPosition( )");
        return;
    }
    // Plain pointers are saved, so the links they name must still be in the list when the position
    // is popped.
    positions[positionTop++] = POSITION{prevLink, nextLink, positioned};
}

void PERS_LINKED_LIST::popPosition()
{
    CALL_GUARD guard;
    if (positionTop <= 0) {
        reportError(-2205, "Position stack is empty", "PERS_LINKED_LIST::popPosition( )");
        return;
    }
    // Positions come back last in, first out, and a saved state without a position is restored as
    // such.
    const POSITION &saved = positions[--positionTop];
    prevLink = saved.prev;
    nextLink = saved.next;
    positioned = saved.positioned;
}

void deleteOwnedList(PERS_LINKED_LIST *list, const PERS_OBJECT *owner)
{
    CALL_GUARD guard;
    NESTED_LEVEL cleanup;
    PERS_OBJECT *member = nullptr;
    Boolean found = FALSE;
    for (list->viewFirst(&member, &found); found && !errorPending(); list->viewNext(&member, &found)) {
        // The link is taken out before its member is deleted, so the list does not refer to a dead
        // object. The gap it leaves lets viewNext go on to the following member.
        list->remove();
        if (errorPending())
            break;
        // An owner that is a member of its own list is taken out but not deleted, and stays with
        // the caller.
        if (member != owner)
            delete member;
    }
    // Reached after an error too; members the walk had not come to are then not deleted.
    delete list;
}
