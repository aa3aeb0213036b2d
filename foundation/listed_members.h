// The members of a persistent list as a vector, in list order, for code
// that changes the list while it goes through them.  Members of another
// class than the one asked for are left out; the list's position is kept.
// An error while walking stops the walk with what was gathered so far; no
// room for the vector is error 1 with the caller's where text.
#pragma once

#include <new>
#include <vector>

#include "foundation/error_slots.h"
#include "foundation/pers_linked_list.h"

template <class MEMBER>
std::vector<MEMBER *> listedMembers(PERS_LINKED_LIST *list, const char *where = "listedMembers( )")
{
    std::vector<MEMBER *> members;
    if (list == nullptr)
        return members;
    list->pushPosition();
    try {
        PERS_OBJECT *member = nullptr;
        Boolean found = FALSE;
        for (list->PERS_LINKED_LIST::viewFirst(&member, &found); found && !errorPending();
             list->PERS_LINKED_LIST::viewNext(&member, &found))
            if (auto *typed = dynamic_cast<MEMBER *>(member))
                members.push_back(typed);
    } catch (const std::bad_alloc &) {
        reportOutOfMemory(where);
    }
    NESTED_LEVEL restore;
    list->popPosition();
    return members;
}
