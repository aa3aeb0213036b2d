/*
 * Push and pop move one pointer through a heap array that never grows, top resting one past the
 * newest entry.
 */
#include "foundation/stack.h"

#include <cstddef>
#include <new>

#include "foundation/error_slots.h"

STACK::STACK(int32_t count)
{
    CALL_GUARD guard;
    // Capacity stays 0 here, so push refuses everything.
    if (count <= 0)
        return;
    base = new (std::nothrow) intptr_t[size_t(count)];
    if (!base) {
        reportOutOfMemory("STACK::STACK( int )");
        return;
    }
    top = base;
    capacity = count;
}

STACK::~STACK() { delete[] base; }

Boolean STACK::push(intptr_t value)
{
    if (isFull())
        return FALSE;
    *top++ = value;
    return TRUE;
}

intptr_t STACK::pop()
{
    if (isEmpty())
        return 0;
    return *--top;
}
