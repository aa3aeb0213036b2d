// The library's general-purpose container: a singly linked list of member
// values (in practice object pointers) with one movable position, ordinal
// access and a position stack on which a caller saves and restores the
// position around a nested walk of the same list.
//
// The list never owns its members: removing a member or destroying the list
// frees only links, which come from linkCache().
//
// Position.  With a point of reference the current link is the successor of
// prevLink (the head when prevLink is null).  When that link is nextLink
// itself there is no current member: the position is the gap between
// prevLink and nextLink (after remove, and after a failed findMember or
// replaceMember, where the gap lies after the last link).  Without a point of
// reference (a new list, after removeAll or removeMember, after a walk ran off
// either end) both hold the marker noReference().
#pragma once

#include <cstdint>

#include "foundation/types.h"

class STACK;

typedef void *LL_Member;

struct LL_Link {
    LL_Link *next;
    LL_Member member;
};

// Base of the collections: the member count.
class COLLECTION {
public:
    COLLECTION() = default;
    virtual ~COLLECTION() = default;
    uint32_t viewCount() const { return count; }

protected:
    uint32_t count = 0;
};

class LINKED_LIST : public COLLECTION {
public:
    // Saved positions the position stack holds.
    static constexpr int32_t POSITION_STACK_ENTRIES = 20;

    LINKED_LIST();
    ~LINKED_LIST() override;
    LINKED_LIST(const LINKED_LIST &) = delete;
    LINKED_LIST &operator=(const LINKED_LIST &) = delete;

    // Walking.  Each hands out the member that becomes current and whether
    // there was one; running off either end leaves no point of reference.
    void viewFirst(LL_Member *member_ptr, Boolean *is_found_ptr);
    void viewLast(LL_Member *member_ptr, Boolean *is_found_ptr);
    // Without a point of reference: found false, nothing reported.
    void viewNext(LL_Member *member_ptr, Boolean *is_found_ptr);
    // Without a point of reference: -2201.  Walks from the head.
    void viewPrev(LL_Member *member_ptr, Boolean *is_found_ptr);
    // An ordinal not below the count: -2202, the position unchanged.
    void viewAt(Ordinal ordinal, LL_Member *member_ptr);
    // Found: that member becomes current.  Not found: the gap after the last
    // link.
    void findMember(LL_Member member, Boolean *is_found_ptr);

    // Changing.  A failing call leaves count, links and position unchanged.
    void addBefore(LL_Member member);   // before the current member or into the gap
    void addAfter(LL_Member member);    // after the current member or into the gap
    void addAtEnd(LL_Member member);    // appended and made current
    void remove();                      // the current member; leaves a gap
    void removeMember(LL_Member member);  // the first link holding it; no point of reference after
    void replaceMember(LL_Member old_member, LL_Member new_member, Boolean *is_found_ptr);
    void removeAll();

    // Save and restore the position (ten nested saves at most; a deeper
    // save reports -2204, a restore without a save -2205).
    void pushPosition();
    void popPosition();

    Boolean hasPointOfReference() const { return prevLink != noReference(); }
    // The marker of no point of reference; it is never followed.
    static LL_Link *noReference() { return reinterpret_cast<LL_Link *>(~uintptr_t(0)); }

protected:
    LL_Link *head = nullptr;
    LL_Link *tail = nullptr;
    LL_Link *prevLink;
    LL_Link *nextLink;
    STACK *positionStack = nullptr;

private:
    // The link after prevLink; equal to nextLink in a gap.  Needs a point of
    // reference.
    LL_Link *currentLink() const { return prevLink ? prevLink->next : head; }
    LL_Link *predecessorOf(LL_Link *link) const;
    LL_Link *newLink(LL_Member member, const char *where);
    // A new link for an insertion at the position: -2201 without a point of
    // reference.  Null after an error.
    LL_Link *newLinkAtPosition(LL_Member member, const char *where);
    // Links in a new link directly after `before` (at the head when null),
    // keeping tail and count.
    void linkAfter(LL_Link *before, LL_Link *link);
    void releaseLink(LL_Link *link);
    void loseReference() { prevLink = nextLink = noReference(); }
};
