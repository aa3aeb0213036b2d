/*
 * Keeps a singly linked chain with one movable position held as the pair prevLink and nextLink;
 * the current link is not stored but derived from prevLink. Walks and searches set the pair, and
 * insertions and removals work relative to it, so each method must leave both pointers consistent
 * with the chain. Links come from the shared link cache through newLink and go back through
 * releaseLink. With no back pointers, stepping backwards costs a walk from the head.
 */
#include "foundation/linked_list.h"

#include <cstddef>
#include <new>

#include "foundation/error_slots.h"
#include "foundation/object_cache.h"
#include "foundation/stack.h"

namespace {

const char NO_REFERENCE[] = "No point of reference";

// newLink uses a block from the link cache directly as an LL_Link, so the two sizes must agree.
static_assert(sizeof(LL_Link) == size_t(LINK_OBJECT_SIZE));

} // namespace

LINKED_LIST::LINKED_LIST() : prevLink(noReference()), nextLink(noReference())
{
    CALL_GUARD guard;
    positionStack = new (std::nothrow) STACK(POSITION_STACK_ENTRIES);
    if (!positionStack) {
        reportOutOfMemory("STACK::STACK( int )");
        return;
    }
}

LINKED_LIST::~LINKED_LIST()
{
    CALL_GUARD guard;
    // The successor is read before the link goes back to the cache, since a released link may no
    // longer be read.
    for (LL_Link *link = head; link;) {
        LL_Link *next = link->next;
        releaseLink(link);
        link = next;
    }
    delete positionStack;
}

LL_Link *LINKED_LIST::newLink(LL_Member member, const char *where)
{
    LL_Link *link = static_cast<LL_Link *>(linkCache().tryAllocate());
    if (!link) {
        reportOutOfMemory(where);
        return nullptr;
    }
    link->next = nullptr;
    link->member = member;
    return link;
}

void LINKED_LIST::releaseLink(LL_Link *link) { linkCache().deAllocate(link); }

// Searches from the head, so the cost grows with the distance. Null means that the link is the
// head or is not in the chain.
LL_Link *LINKED_LIST::predecessorOf(LL_Link *link) const
{
    if (link == head)
        return nullptr;
    LL_Link *walk = head;
    while (walk && walk->next != link)
        walk = walk->next;
    return walk;
}

void LINKED_LIST::viewFirst(LL_Member *member_ptr, Boolean *is_found_ptr)
{
    CALL_GUARD guard;
    if (!head) {
        *is_found_ptr = FALSE;
        loseReference();
        return;
    }
    *member_ptr = head->member;
    prevLink = nullptr;
    nextLink = head->next;
    *is_found_ptr = TRUE;
}

void LINKED_LIST::viewLast(LL_Member *member_ptr, Boolean *is_found_ptr)
{
    CALL_GUARD guard;
    if (!tail) {
        *is_found_ptr = FALSE;
        loseReference();
        return;
    }
    *member_ptr = tail->member;
    prevLink = predecessorOf(tail);
    nextLink = nullptr;
    *is_found_ptr = TRUE;
}

void LINKED_LIST::viewNext(LL_Member *member_ptr, Boolean *is_found_ptr)
{
    CALL_GUARD guard;
    if (!hasPointOfReference() || !nextLink) {
        *is_found_ptr = FALSE;
        loseReference();
        return;
    }
    // In a gap prevLink already precedes nextLink and must stay. Example: in A, B, C with B
    // removed, prevLink is A and A's successor is C, equal to nextLink; C becomes current with A
    // still before it. Without a gap the old current link becomes prevLink.
    LL_Link *current = currentLink();
    if (current != nextLink)
        prevLink = current;
    *member_ptr = nextLink->member;
    nextLink = nextLink->next;
    *is_found_ptr = TRUE;
}

void LINKED_LIST::viewPrev(LL_Member *member_ptr, Boolean *is_found_ptr)
{
    CALL_GUARD guard;
    if (!hasPointOfReference()) {
        reportError(-2201, NO_REFERENCE, "LINKED_LIST::viewPrev( LL_Member *member_ptr, Boolean *is_found_ptr )");
        return;
    }
    // Null here means that the position is at the head or in a gap before it, so there is nothing
    // further back.
    if (!prevLink) {
        *is_found_ptr = FALSE;
        loseReference();
        return;
    }
    LL_Link *current = prevLink;
    *member_ptr = current->member;
    prevLink = predecessorOf(current);
    nextLink = current->next;
    *is_found_ptr = TRUE;
}

void LINKED_LIST::viewAt(Ordinal ordinal, LL_Member *member_ptr)
{
    CALL_GUARD guard;
    if (ordinal >= count) {
        reportError(-2202, "Ordinal out of bounds",
                    "LINKED_LIST::viewAt( Ordinal ordinal,                                       LL_Member *member_ptr )");
        return;
    }
    LL_Link *before = nullptr;
    LL_Link *link = head;
    for (Ordinal i = 0; i < ordinal; ++i) {
        before = link;
        link = link->next;
    }
    prevLink = before;
    nextLink = link->next;
    *member_ptr = link->member;
}

void LINKED_LIST::findMember(LL_Member member, Boolean *is_found_ptr)
{
    CALL_GUARD guard;
    LL_Link *before = nullptr;
    for (LL_Link *link = head; link; before = link, link = link->next) {
        if (link->member == member) {
            prevLink = before;
            nextLink = link->next;
            *is_found_ptr = TRUE;
            return;
        }
    }
    // On an empty list both pointers become null, which is still a point of reference: a following
    // addBefore or addAfter then inserts the first link.
    prevLink = tail;
    nextLink = nullptr;
    *is_found_ptr = FALSE;
}

LL_Link *LINKED_LIST::newLinkAtPosition(LL_Member member, const char *where)
{
    if (!hasPointOfReference()) {
        reportError(-2201, NO_REFERENCE, where);
        return nullptr;
    }
    return newLink(member, where);
}

void LINKED_LIST::linkAfter(LL_Link *before, LL_Link *link)
{
    // Taking the address of the pointer to change lets insertion at the head and after a link
    // share one path. A link that ends up without a successor is the new tail.
    LL_Link **slot = before ? &before->next : &head;
    link->next = *slot;
    *slot = link;
    if (!link->next)
        tail = link;
    ++count;
}

void LINKED_LIST::addBefore(LL_Member member)
{
    CALL_GUARD guard;
    LL_Link *link = newLinkAtPosition(member, "LINKED_LIST::addBefore( LL_Member member )");
    if (!link)
        return;
    linkAfter(prevLink, link);
    // The new link now precedes the position, so the member that was current stays current.
    // Example: with C current in A, C, adding B gives A, B, C and prevLink is B. A gap stays a
    // gap, now behind the new link.
    prevLink = link;
}

void LINKED_LIST::addAfter(LL_Member member)
{
    CALL_GUARD guard;
    LL_Link *link = newLinkAtPosition(member, "LINKED_LIST::addAfter( LL_Member member )");
    if (!link)
        return;
    // After the current member, or into the gap.
    LL_Link *current = currentLink();
    linkAfter(current != nextLink ? current : prevLink, link);
    // The current member stays current and the next viewNext delivers the new one. In a gap the
    // new link follows prevLink, and the gap remains in front of it.
    nextLink = link;
}

void LINKED_LIST::addAtEnd(LL_Member member)
{
    CALL_GUARD guard;
    LL_Link *link = newLink(member, "LINKED_LIST::addAtEnd( LL_Member member )");
    if (!link)
        return;
    // The old tail must be saved first because linkAfter moves tail to the new link. It needs no
    // point of reference.
    LL_Link *last = tail;
    linkAfter(last, link);
    prevLink = last;
    nextLink = nullptr;
}

void LINKED_LIST::remove()
{
    CALL_GUARD guard;
    const char where[] = "LINKED_LIST::remove( )";
    if (!hasPointOfReference()) {
        reportError(-2201, NO_REFERENCE, where);
        return;
    }
    LL_Link *current = currentLink();
    if (current == nextLink) {
        reportError(-2203, "Already removed", where);
        return;
    }
    // prevLink and nextLink are left as they are; once joined, they form the gap from which
    // viewNext goes on with the following member. A second remove in that gap is refused with
    // -2203.
    if (prevLink)
        prevLink->next = nextLink;
    else
        head = nextLink;
    if (!nextLink)
        tail = prevLink;
    releaseLink(current);
    --count;
}

void LINKED_LIST::removeMember(LL_Member member)
{
    CALL_GUARD guard;
    LL_Link *before = nullptr;
    for (LL_Link *link = head; link; before = link, link = link->next) {
        if (link->member != member)
            continue;
        if (before)
            before->next = link->next;
        else
            head = link->next;
        if (link == tail)
            tail = before;
        releaseLink(link);
        --count;
        break;
    }
    // The released link may have been part of the position, so the position is dropped, even when
    // no member matched.
    loseReference();
}

void LINKED_LIST::replaceMember(LL_Member old_member, LL_Member new_member, Boolean *is_found_ptr)
{
    CALL_GUARD guard;
    // The local flag lets callers pass null for is_found_ptr. findMember moves the position, so
    // currentLink is the link just found.
    Boolean found = FALSE;
    findMember(old_member, &found);
    if (found)
        currentLink()->member = new_member;
    if (is_found_ptr)
        *is_found_ptr = found;
}

void LINKED_LIST::removeAll()
{
    CALL_GUARD guard;
    for (LL_Link *link = head; link;) {
        LL_Link *next = link->next;
        releaseLink(link);
        link = next;
    }
    head = tail = nullptr;
    count = 0;
    loseReference();
}

void LINKED_LIST::pushPosition()
{
    CALL_GUARD guard;
    // A position takes two entries, so room for both is checked before either is pushed. With 20
    // entries the eleventh nested save finds no room.
    if (!positionStack || positionStack->viewCapacity() - positionStack->viewDepth() < 2) {
        reportError(-2204, "Position stack is full", "LINKED_LIST::pushPosition( )");
        return;
    }
    positionStack->push(reinterpret_cast<intptr_t>(prevLink));
    positionStack->push(reinterpret_cast<intptr_t>(nextLink));
}

void LINKED_LIST::popPosition()
{
    CALL_GUARD guard;
    if (!positionStack || positionStack->viewDepth() < 2) {
        reportError(-2205, "Position stack is empty", "LINKED_LIST::popPosition( )");
        return;
    }
    // Popped in reverse order of the pushes. The pointers come back unchecked, so the links they
    // name must still be in the list; a saved noReference() marker is restored as such.
    nextLink = reinterpret_cast<LL_Link *>(positionStack->pop());
    prevLink = reinterpret_cast<LL_Link *>(positionStack->pop());
}
