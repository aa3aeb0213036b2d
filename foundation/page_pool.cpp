#include "foundation/page_pool.h"

#include <cstddef>
#include <limits>
#include <new>

#include "foundation/error_slots.h"

PAGE_POOL::PAGE_POOL(CACHE_MANAGER *owner, int32_t budget) : owner(owner), budget(budget) {}

PAGE_POOL::~PAGE_POOL() = default;

// The counts are 32-bit; a run that gives out more than 2 GiB at once keeps
// the count pinned at the limit rather than wrapping into nonsense.
void PAGE_POOL::charge(int32_t bytes)
{
    int64_t sum = int64_t(chargedBytes) + bytes;
    if (sum > std::numeric_limits<int32_t>::max())
        sum = std::numeric_limits<int32_t>::max();
    if (sum < std::numeric_limits<int32_t>::min())
        sum = std::numeric_limits<int32_t>::min();
    chargedBytes = int32_t(sum);
}

void PAGE_POOL::allocate(void **out, int32_t size, int32_t, Boolean)
{
    CALL_GUARD guard;
    *out = nullptr;
    if (size < 0) {
        reportOutOfMemory("PAGE_POOL::allocate( )");
        return;
    }
    charge(size);
    void *block = new (std::nothrow) unsigned char[size > 0 ? std::size_t(size) : 1];
    if (block == nullptr) {
        charge(-size);
        reportOutOfMemory("PAGE_POOL::allocate( )");
        return;
    }
    *out = block;
}

void PAGE_POOL::deallocate(void *block, int32_t size, int32_t)
{
    CALL_GUARD guard;
    if (block == nullptr)
        return;
    charge(-size);
    delete[] static_cast<unsigned char *>(block);
}
