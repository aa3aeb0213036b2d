/*
 * Allocates one zeroed block of integers and enters the address of each row into the inherited
 * list. Iteration walks that list but stops after `count` rows, which setCount can lower without
 * freeing anything.
 */
#include "pixels/compixel_list.h"

#include <cstring>
#include <new>

#include "foundation/error_slots.h"
#include "kernels/otype.h"

COMPIXEL_LIST::COMPIXEL_LIST(int32_t mem_count, Otype pix_type)
{
    CALL_GUARD guard;
    // An unknown type gets no channels, which makes _create return with an empty list.
    channels = pix_type >= 0 && pix_type < OTYPE_COUNT_WITH_HSB ? pixChannelCount[pix_type] : 0;
    _create(mem_count);
}

COMPIXEL_LIST::~COMPIXEL_LIST()
{
    CALL_GUARD guard;
    delete[] values;
}

void COMPIXEL_LIST::_create(int32_t mem_count)
{
    CALL_GUARD guard;
    const char *where = "COMPIXEL_LIST::_create( int mem_count )";
    if (mem_count <= 0 || channels <= 0) return;
    // Multiplied in 64 bits so that an oversized request is detected instead of wrapping.
    const int64_t integers = int64_t(mem_count) * channels;
    if (integers > INT32_MAX) {
        reportOutOfMemory(where);
        return;
    }
    values = new (std::nothrow) int32_t[size_t(integers)]();
    if (!values) {
        reportOutOfMemory(where);
        return;
    }
    for (int32_t k = 0; k < mem_count; ++k) {
        // With four channels, row 2 starts at integer 8.
        addAtEnd(values + int64_t(k) * channels);
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            // The members point into the block, so they leave the list before it is freed.
            removeAll();
            delete[] values;
            values = nullptr;
            return;
        }
    }
    total = int32_t(integers);
    count = mem_count;
}

void COMPIXEL_LIST::viewFirst(int32_t **pixel_ptr, Boolean *is_found_ptr)
{
    CALL_GUARD guard;
    *is_found_ptr = FALSE;
    used = 0;
    if (count <= 0) return;
    LL_Member member = nullptr;
    LINKED_LIST::viewFirst(&member, is_found_ptr);
    if (errorPending()) return;
    *pixel_ptr = static_cast<int32_t *>(member);
    used = 1;
}

void COMPIXEL_LIST::viewNext(int32_t **pixel_ptr, Boolean *is_found_ptr)
{
    CALL_GUARD guard;
    *is_found_ptr = FALSE;
    // The list may hold more members than are in use.
    if (used >= count) return;
    LL_Member member = nullptr;
    LINKED_LIST::viewNext(&member, is_found_ptr);
    if (errorPending()) return;
    ++used;
    if (*is_found_ptr) *pixel_ptr = static_cast<int32_t *>(member);
}

void COMPIXEL_LIST::clear()
{
    CALL_GUARD guard;
    if (values) std::memset(values, 0, size_t(total) * sizeof(int32_t));
}

void COMPIXEL_LIST::setCount(int32_t n)
{
    CALL_GUARD guard;
    const int32_t made = int32_t(viewCount());
    // Clamped to the rows made: with 10 made, 12 gives 10 and -1 gives 0.
    count = n < 0 ? 0 : n > made ? made : n;
    used = 0;
}
