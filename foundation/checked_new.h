// Making one object the way every library function does: a failed
// allocation is reported as code 1 under the caller's where text, and an
// object whose construction left an error pending is deleted again (inside
// a clean-up level) so that the caller never holds a half-made object.
// Either way the caller gets null with the error pending.
#pragma once

#include <new>
#include <utility>

#include "foundation/error_slots.h"

template <class T, class... ARGS>
T *checkedNew(const char *where, ARGS &&...args)
{
    CALL_GUARD guard;
    T *made = new (std::nothrow) T(std::forward<ARGS>(args)...);
    if (made == nullptr) {
        reportOutOfMemory(where);
        return nullptr;
    }
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete made;
        return nullptr;
    }
    return made;
}
