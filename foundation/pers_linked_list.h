// The persistent singly linked list: a list of persistent objects whose
// links are themselves persistent objects, stored in the same file as the
// list and its members and read back on demand.  Reading a list reads its
// head and tail links and the members of the links it touches; a link's
// successor is read only when a walk reaches it.
//
// Stored form: the list is an entity with the member count as its body
// (after the reserved word) and the head and tail links as its references;
// a link has no body and two references, the next link and the member.
#pragma once

#include <cstdint>

#include "foundation/error_slots.h"
#include "foundation/pers_object.h"

constexpr int32_t PERS_LIST_LINK_TYPE = 1;
constexpr int32_t PERS_LIST_BASE_LEVEL = 300;
constexpr int32_t PERS_LINKED_LIST_LEVEL = 301;
constexpr int32_t ERR_LIST_ALREADY_REMOVED = -4803;
constexpr int32_t ERR_LIST_NO_POSITION = -2201;
constexpr int32_t ERR_LIST_ORDINAL = -2202;

// The base of the list: the member count.
class PERS_LIST_BASE : public PERS_OBJECT {
public:
    explicit PERS_LIST_BASE(const ImplConstr &args);

    int32_t viewCount() const;
    void addToCount(int32_t delta);
};

class PERS_LIST_LINK : public PERS_OBJECT {
public:
    explicit PERS_LIST_LINK(const ImplConstr &args);
    // A new link of no file holding the member.
    static ImplConstr newArgs();

    PERS_OBJECT *viewMember() const { return viewRef(2); }
    void setMember(PERS_OBJECT *member) { setRef(2, member); }
    // The next link, read from the file when it is not loaded yet; null at
    // the end (and on an error, which stays pending).
    PERS_LIST_LINK *viewNextLink();
    void setNextLink(PERS_LIST_LINK *link);
    Boolean isNextLoaded() const { return viewRef(1) != persRefNotLoaded() ? TRUE : FALSE; }
    void loadNext();

private:
    friend class PERS_LINKED_LIST;
    // The list or link whose slot leads here; compared, never followed.
    const PERS_OBJECT *linkedFrom = nullptr;
};

class PERS_LINKED_LIST : public PERS_LIST_BASE {
public:
    explicit PERS_LINKED_LIST(const ImplConstr &args);
    ~PERS_LINKED_LIST() override;

    // Walks: each returns the member and makes its link current.
    void viewFirst(PERS_OBJECT **member_ptr, Boolean *is_found_ptr);
    void viewNext(PERS_OBJECT **member_ptr, Boolean *is_found_ptr);
    void viewLast(PERS_OBJECT **member_ptr, Boolean *is_found_ptr);
    void viewPrev(PERS_OBJECT **member_ptr, Boolean *is_found_ptr);
    void viewAt(Ordinal ordinal, PERS_OBJECT **member_ptr);
    void viewLinkAt(Ordinal ordinal, PERS_LIST_LINK **link_ptr);
    void viewOrdinal(PERS_OBJECT *member, Ordinal *ordinal_ptr);
    void findMember(PERS_OBJECT *member, Boolean *is_found_ptr);

    // Changes.
    void addAtBeginning(PERS_OBJECT *member_ptr);
    void addAtEnd(PERS_OBJECT *member_ptr);
    void addBefore(PERS_OBJECT *member_ptr);
    void addAfter(PERS_OBJECT *member_ptr);
    void remove();
    void removeMember(PERS_OBJECT *member);
    void replaceMember(PERS_OBJECT *old_member, PERS_OBJECT *new_member, Boolean *is_found_ptr);
    void removeAll();

    // Ten positions can be saved at once.
    void pushPosition();
    void popPosition();

    Boolean hasPosition() const { return positioned; }
    // Positions on the member after `prev` (the first member when prev is
    // null; the gap at the end when prev is the last link) without a walk,
    // for a caller that keeps its own index of the links: prev must be a
    // link of this list.  The link of the current member (in a gap, the
    // link after it; null at the end) is read back with viewCurrentLink.
    void positionAfter(PERS_LIST_LINK *prev);
    PERS_LIST_LINK *viewCurrentLink();
    PERS_LIST_LINK *viewHeadLink();
    PERS_LIST_LINK *viewTailLink();

protected:
    // The layout check of a typed list's own level (8 body bytes, 2 slots).
    void checkListLevel(int32_t level_type) { upgradeLevel(level_type, 8, 2); }

private:
    static constexpr int POSITION_DEPTH = 10;
    struct POSITION {
        PERS_LIST_LINK *prev;
        PERS_LIST_LINK *next;
        Boolean positioned;
    };

    PERS_LIST_LINK *linkOf(int32_t slot, const char *where);
    PERS_LIST_LINK *nextOf(PERS_LIST_LINK *link);
    PERS_LIST_LINK *lazyNextOf(PERS_LIST_LINK *link);
    void resolveNextLink();
    static PERS_LIST_LINK *notLoadedLink() { return reinterpret_cast<PERS_LIST_LINK *>(persRefNotLoaded()); }
    PERS_LIST_LINK *currentLink();
    PERS_LIST_LINK *predecessorOf(PERS_LIST_LINK *link);
    PERS_LIST_LINK *makeLink(PERS_OBJECT *member, const char *where);
    void setHead(PERS_LIST_LINK *link) { setRef(1, link); }
    void setTail(PERS_LIST_LINK *link) { setRef(2, link); }
    void dropPosition();
    // The position becomes the gap between `before` and `after`.
    void placeBetween(PERS_LIST_LINK *before, PERS_LIST_LINK *after);
    // A walk's step ends on `link`, between `before` and `after`, and hands
    // its member out.
    void settleOn(PERS_LIST_LINK *link, PERS_LIST_LINK *before, PERS_LIST_LINK *after, PERS_OBJECT **member_ptr,
                  Boolean *is_found_ptr);
    void deleteLink(PERS_LIST_LINK *link);

    PERS_LIST_LINK *prevLink = nullptr;
    PERS_LIST_LINK *nextLink = nullptr;
    Boolean positioned = FALSE;
    POSITION positions[POSITION_DEPTH] = {};
    int positionTop = 0;
};

// A list whose members are of one class.  It adds nothing to the stored
// form; its constructor runs the layout check of its own type.
template <class MEMBER, int32_t TYPE>
class TYPED_PERS_LIST : public PERS_LINKED_LIST {
public:
    explicit TYPED_PERS_LIST(const ImplConstr &args) : PERS_LINKED_LIST(args)
    {
        if (!errorPending())
            checkListLevel(TYPE);
    }
    static ImplConstr newArgs() { return newPersArgs(TYPE, 8, 12); }

    void viewFirst(MEMBER **member_ptr, Boolean *is_found_ptr) { walk(&PERS_LINKED_LIST::viewFirst, member_ptr, is_found_ptr); }
    void viewNext(MEMBER **member_ptr, Boolean *is_found_ptr) { walk(&PERS_LINKED_LIST::viewNext, member_ptr, is_found_ptr); }
    void viewLast(MEMBER **member_ptr, Boolean *is_found_ptr) { walk(&PERS_LINKED_LIST::viewLast, member_ptr, is_found_ptr); }
    void viewPrev(MEMBER **member_ptr, Boolean *is_found_ptr) { walk(&PERS_LINKED_LIST::viewPrev, member_ptr, is_found_ptr); }
    void viewAt(Ordinal ordinal, MEMBER **member_ptr)
    {
        PERS_OBJECT *member = nullptr;
        PERS_LINKED_LIST::viewAt(ordinal, &member);
        *member_ptr = asMember(member);
    }
    void addAtBeginning(MEMBER *member) { PERS_LINKED_LIST::addAtBeginning(member); }
    void addAtEnd(MEMBER *member) { PERS_LINKED_LIST::addAtEnd(member); }
    void addBefore(MEMBER *member) { PERS_LINKED_LIST::addBefore(member); }
    void addAfter(MEMBER *member) { PERS_LINKED_LIST::addAfter(member); }

private:
    void walk(void (PERS_LINKED_LIST::*step)(PERS_OBJECT **, Boolean *), MEMBER **member_ptr,
              Boolean *is_found_ptr)
    {
        PERS_OBJECT *member = nullptr;
        (this->*step)(&member, is_found_ptr);
        *member_ptr = asMember(member);
    }
    // A member of another class in a stored list is damage.
    MEMBER *asMember(PERS_OBJECT *member)
    {
        if (member == nullptr)
            return nullptr;
        MEMBER *typed = dynamic_cast<MEMBER *>(member);
        if (typed == nullptr)
            reportError(ERR_DAMAGED_OBJECT, "A list holds a member of another kind", "TYPED_PERS_LIST::asMember( )");
        return typed;
    }
};

constexpr int32_t PERS_OBJECT_LIST_TYPE = 197;

// A list of persistent objects of any kind.
class PERS_OBJECT_LIST : public TYPED_PERS_LIST<PERS_OBJECT, PERS_OBJECT_LIST_TYPE> {
public:
    explicit PERS_OBJECT_LIST(const ImplConstr &args) : TYPED_PERS_LIST(args) {}
};

// For an owner whose list and listed objects are its own: takes every member
// off the list and deletes it, then deletes the list (the clean-up runs in a
// nested level, so it also serves while an error is pending).  A member that
// is the owner itself, as a damaged file can make it, is only taken off.
void deleteOwnedList(PERS_LINKED_LIST *list, const PERS_OBJECT *owner);
