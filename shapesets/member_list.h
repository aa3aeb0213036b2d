// Typed reading of a LINKED_LIST whose members are T pointers.  These walks
// follow the links directly and leave the list's position alone, so a
// caller can use them in the middle of another walk of the same list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/error_slots.h"
#include "foundation/linked_list.h"

template <class T>
class MEMBER_LIST : public LINKED_LIST {
public:
    T *first() const { return head ? static_cast<T *>(head->member) : nullptr; }
    T *last() const { return tail ? static_cast<T *>(tail->member) : nullptr; }
    // Null for an ordinal at or beyond the count.
    T *at(int64_t ordinal) const
    {
        if (ordinal < 0)
            return nullptr;
        for (LL_Link *link = head; link; link = link->next, --ordinal)
            if (ordinal == 0)
                return static_cast<T *>(link->member);
        return nullptr;
    }
    // The 0-based position of the first link holding the member; -1 when
    // absent.
    int32_t ordinalOf(const T *member) const
    {
        int32_t i = 0;
        for (LL_Link *link = head; link; link = link->next, ++i)
            if (link->member == member)
                return i;
        return -1;
    }
    bool contains(const T *member) const { return ordinalOf(member) >= 0; }
    // The member after / before `member`; null at either end or when it is
    // not in the list.
    T *after(const T *member) const
    {
        for (LL_Link *link = head; link; link = link->next)
            if (link->member == member)
                return link->next ? static_cast<T *>(link->next->member) : nullptr;
        return nullptr;
    }
    T *before(const T *member) const
    {
        LL_Link *prev = nullptr;
        for (LL_Link *link = head; link; prev = link, link = link->next)
            if (link->member == member)
                return prev ? static_cast<T *>(prev->member) : nullptr;
        return nullptr;
    }
    // Around the ring: after the last comes the first, before the first the
    // last.
    T *ringAfter(const T *member) const
    {
        T *next = after(member);
        return next ? next : first();
    }
    T *ringBefore(const T *member) const
    {
        T *prev = before(member);
        return prev ? prev : last();
    }
    // The members in order.
    std::vector<T *> members() const
    {
        std::vector<T *> out;
        for (LL_Link *link = head; link; link = link->next)
            out.push_back(static_cast<T *>(link->member));
        return out;
    }
    // Puts the given members into the links in order; `order` must be a
    // permutation of the members.
    void reorder(const std::vector<T *> &order)
    {
        size_t i = 0;
        for (LL_Link *link = head; link && i < order.size(); link = link->next)
            link->member = order[i++];
    }
    // Links in a member the list is to own, at the end or after the
    // position; when that fails the member is deleted (inside a clean-up
    // level) and the error stays pending.
    void linkOwned(T *made, bool after_position = false)
    {
        if (after_position)
            LINKED_LIST::addAfter(made);
        else
            LINKED_LIST::addAtEnd(made);
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            delete made;
        }
    }
    template <class F>
    void forEach(F f) const
    {
        for (LL_Link *link = head; link;) {
            LL_Link *next = link->next;
            f(static_cast<T *>(link->member));
            link = next;
        }
    }
};
