// The list walks of the lens editor: a list's position saved on entry and
// put back on every way out, also with a failure pending, so that the
// editor never disturbs another walker of the same list.
#pragma once

#include "foundation/error_slots.h"
#include "foundation/pers_linked_list.h"

#include <cstdint>

class SAVED_LIST_POSITION {
public:
    explicit SAVED_LIST_POSITION(PERS_LINKED_LIST *list) : m_list(list)
    {
        if (m_list != nullptr)
            m_list->pushPosition();
    }
    ~SAVED_LIST_POSITION()
    {
        if (m_list == nullptr)
            return;
        NESTED_LEVEL keep;
        m_list->popPosition();
    }
    SAVED_LIST_POSITION(const SAVED_LIST_POSITION &) = delete;
    SAVED_LIST_POSITION &operator=(const SAVED_LIST_POSITION &) = delete;

private:
    PERS_LINKED_LIST *m_list;
};

// The list's count, 0 for none.
inline uint32_t listCount(PERS_LINKED_LIST *list)
{
    // A damaged count below zero stands for an empty list.
    int32_t count = list != nullptr ? list->viewCount() : 0;
    return count > 0 ? uint32_t(count) : 0;
}

// The member at the index as MEMBER (null past the end, for another class
// or with a failure pending); the list's position is put back.
template <class MEMBER> MEMBER *listMemberAt(PERS_LINKED_LIST *list, uint32_t index)
{
    if (list == nullptr || index >= listCount(list))
        return nullptr;
    SAVED_LIST_POSITION keep(list);
    PERS_OBJECT *member = nullptr;
    list->PERS_LINKED_LIST::viewAt(index, &member);
    if (errorPending() || !isPersObjectRef(member))
        return nullptr;
    return dynamic_cast<MEMBER *>(member);
}
