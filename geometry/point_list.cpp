/*
 * Gives a linked list ownership of heap copies of the points handed to it. The add methods strip
 * the tag, make a copy with newCopy and pass it to insertCopy, which either links it or frees it.
 * Members come from malloc whichever kind they are, so free releases them.
 */
#include "geometry/point_list.h"

#include <cstdlib>
#include <new>

#include "foundation/error_slots.h"

namespace {

// Both member kinds are plain values, allocated without a type so that the
// list frees either through the same call.
template <class T>
T *newCopy(const T &value, const char *where)
{
    void *block = std::malloc(sizeof(T));
    if (block == nullptr) {
        reportOutOfMemory(where);
        return nullptr;
    }
    return new (block) T(value);
}

FLOAT_POINT untagged(const FLOAT_POINT &p)
{
    return FLOAT_POINT(p.x, p.y);
}

} // namespace

POINT_LIST::~POINT_LIST()
{
    LL_Member member;
    Boolean found;
    viewFirst(&member, &found);
    while (found) {
        // The member is freed before the walk moves on, so viewNext must not look into member
        // contents. removeAll then drops the dangling pointers.
        std::free(member);
        viewNext(&member, &found);
    }
    removeAll();
}

// Takes over the copy: it ends up in the list or is freed. Null means newCopy has already reported
// the failure.
void POINT_LIST::insertCopy(void *copy, Where where)
{
    CALL_GUARD guard;
    if (copy == nullptr)
        return;
    if (errorPending()) {
        std::free(copy);
        return;
    }
    switch (where) {
    case Where::BEFORE:
        LINKED_LIST::addBefore(copy);
        break;
    case Where::AFTER:
        LINKED_LIST::addAfter(copy);
        break;
    case Where::END:
        LINKED_LIST::addAtEnd(copy);
        break;
    }
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        std::free(copy);
    }
}

void POINT_LIST::addBefore(FLOAT_POINT &float_point)
{
    const char *where = "POINT_LIST::addBefore( FLOAT_POINT& float_point )";
    insertCopy(newCopy(untagged(float_point), where), Where::BEFORE);
}

void POINT_LIST::addAfter(FLOAT_POINT &float_point)
{
    const char *where = "POINT_LIST::addAfter( FLOAT_POINT& float_point )";
    insertCopy(newCopy(untagged(float_point), where), Where::AFTER);
}

void POINT_LIST::_addAtEnd(FLOAT_POINT &fpoint)
{
    const char *where = "POINT_LIST::_addAtEnd( FLOAT_POINT& fpoint )";
    insertCopy(newCopy(untagged(fpoint), where), Where::END);
}

void POINT_LIST::_addAtEnd(OUTLINE_POINT &outline_point)
{
    const char *where = "POINT_LIST::_addAtEnd( OUTLINE_POINT& outline_point )";
    OUTLINE_POINT copy{untagged(outline_point.point), outline_point.kind};
    insertCopy(newCopy(copy, where), Where::END);
}

void POINT_LIST::deleteLast()
{
    CALL_GUARD guard;
    LL_Member member;
    Boolean found;
    viewLast(&member, &found);
    if (!found)
        return;
    // Removal relies on viewLast having made the last member current. The memory is freed after a
    // successful removal, so the list does not keep a freed pointer.
    remove();
    if (errorPending())
        return;
    std::free(member);
}

FLOAT_POINT *POINT_LIST::viewPointAt(Ordinal ordinal)
{
    CALL_GUARD guard;
    if (ordinal >= viewCount())
        return nullptr;
    LL_Member member = nullptr;
    viewAt(ordinal, &member);
    // An outline member also starts with its point, so the cast depends on that field staying
    // first. The pointer refers to the list's own copy and dies with it.
    return static_cast<FLOAT_POINT *>(member);
}
