// A buffer of a count the file asked for, filled with zeros: a count the
// process cannot hold is reported as out of memory (code 1) under the
// caller's where-text instead of escaping as an exception.
#pragma once

#include <cstddef>
#include <new>
#include <stdexcept>
#include <vector>

#include "foundation/error_slots.h"

template <class T>
bool allocateBuffer(std::vector<T> &buffer, size_t count, const char *where)
{
    try {
        buffer.assign(count, T(0));
        return true;
    } catch (const std::bad_alloc &) {
        reportOutOfMemory(where);
        return false;
    } catch (const std::length_error &) {
        reportOutOfMemory(where);
        return false;
    }
}
