/*
 * Allocates, copies and frees a fixed-length integer buffer. Both constructors go through
 * allocate, which leaves the array empty if an error is already pending.
 */
#include "foundation/long_array.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "foundation/error_slots.h"

void LONG_ARRAY::allocate(int32_t length, const char *where)
{
    if (errorPending())
        return;
    count = length;
    // A negative length skips the allocation, so data stays null and is reported as out of memory.
    // Length 0 yields a non-null pointer and is no error.
    if (length >= 0)
        data = new (std::nothrow) int32_t[size_t(length)];
    if (!data)
        reportOutOfMemory(where);
}

LONG_ARRAY::LONG_ARRAY(int32_t length, const ImplConstr &)
{
    CALL_GUARD guard;
    allocate(length, "LONG_ARRAY::LONG_ARRAY( long, ImplConstr)");
}

LONG_ARRAY::LONG_ARRAY(const LONG_ARRAY *other, const ImplConstr &)
{
    CALL_GUARD guard;
    allocate(other ? other->count : 0, "LONG_ARRAY::LONG_ARRAY( LONG_ARRAY*, ImplConstr)");
    if (errorPending())
        return;
    _copyFrom(other);
}

LONG_ARRAY::~LONG_ARRAY()
{
    CALL_GUARD guard;
    delete[] data;
    data = nullptr;
}

void LONG_ARRAY::_copyFrom(const LONG_ARRAY *other)
{
    CALL_GUARD guard;
    // After a failed allocation count still holds the requested length, so the buffers themselves
    // are tested.
    if (!other || !other->data || !data)
        return;
    const int32_t n = std::min(count, other->count);
    if (n > 0)
        std::memcpy(data, other->data, size_t(n) * sizeof(int32_t));
}
