/*
 * Hands out pages, page buffers and plain blocks, and keeps a running count of the bytes given
 * out. An allocation is charged before the memory is requested and the charge is taken back if the
 * request fails. A second count covers buffers of pages that have no place in a scratch file. The
 * pool outlives its owner while lists still hold it, and it keeps removed pages that are still
 * held until they are released or the pool itself goes.
 */
#include "foundation/page_pool.h"

#include <cstddef>
#include <limits>
#include <new>

#include "foundation/address_sanitizer.h"
#include "foundation/cache_manager.h"
#include "foundation/error_slots.h"
#include "foundation/page.h"
#include "foundation/page_buffer_heap.h"
#include "foundation/session_services.h"

PAGE_POOL::PAGE_POOL(CACHE_MANAGER *owner, int32_t budget) : owner(owner), budget(budget) {}

// Under AddressSanitizer page buffers come from the ordinary heap, where
// every overflow, use after free and leak of a page buffer is reported
// exactly; the large-region heap is checked by its own tests there.
unsigned char *PAGE_POOL::newBuffer(int32_t size, bool cleared)
{
    // A size of 0 still asks for one byte, so that a null result can only mean failure.
    const std::size_t bytes = size > 0 ? std::size_t(size) : 1;
#ifdef LW_ADDRESS_SANITIZER
    return cleared ? new (std::nothrow) unsigned char[bytes]() : new (std::nothrow) unsigned char[bytes];
#else
    return PAGE_BUFFER_HEAP::process().take(bytes, cleared);
#endif
}

bool PAGE_POOL::prepareBuffers(int32_t size, int64_t count)
{
    // Nothing to prepare counts as success.
    if (size <= 0 || count <= 0)
        return true;
#ifdef LW_ADDRESS_SANITIZER
    return true;
#else
    return PAGE_BUFFER_HEAP::process().prepare(std::size_t(size), std::size_t(count));
#endif
}

void PAGE_POOL::freeBuffer(unsigned char *buffer)
{
    if (buffer == nullptr)
        return;
    // give() answers false for a buffer that is not the heap's own; such a buffer came from new[]
    // and goes back through delete[].
    if (!PAGE_BUFFER_HEAP::process().give(buffer))
        delete[] buffer;
}

PAGE_POOL *PAGE_POOL::viewSessionPool()
{
    SESSION_SERVICES *session = SESSION_SERVICES::current();
    if (session == nullptr)
        return nullptr;
    CACHE_MANAGER *manager = nullptr;
    session->viewCacheManager(&manager);
    return manager != nullptr ? manager->viewPool() : nullptr;
}

void PAGE_POOL::letGo(PAGE_POOL *pool)
{
    if (pool == nullptr)
        return;
    if (pool->holders > 0)
        --pool->holders;
    // The last one out deletes the pool. With two holders, ownerGone only clears the owner; the
    // first letGo brings the count to 1 and the second to 0, which deletes it.
    if (pool->holders == 0 && pool->owner == nullptr)
        delete pool;
}

void PAGE_POOL::ownerGone(PAGE_POOL *pool)
{
    if (pool == nullptr)
        return;
    pool->owner = nullptr;
    if (pool->holders == 0)
        delete pool;
}

PAGE_POOL::~PAGE_POOL()
{
    CALL_GUARD guard;
    // Pages whose holders never released them end here. Each leaves the parked list before it is
    // deleted, so the list never names a deleted page.
    while (!parked.empty()) {
        PAGE *page = parked.back();
        parked.pop_back();
        page->parked = FALSE;
        deallocate(page->viewPageSize(), page);
    }
}

// The counts are 32-bit; a run that gives out more than 2 GiB at once keeps
// the count pinned at the limit rather than wrapping into nonsense.
void PAGE_POOL::charge(int32_t bytes)
{
    // Added in 64 bits: 2147483000 plus 4096 would overflow the 32-bit count, so it stops at
    // 2147483647.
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
    // The size must be the one given to allocate, because the block itself does not record it
    // here.
    charge(-size);
    delete[] static_cast<unsigned char *>(block);
}

void PAGE_POOL::unplace(int32_t bytes)
{
    // A page can come to have offset -1 without having been counted, as when addPage moves it to
    // another list, so the subtraction may go below zero and is stopped there.
    unplacedBytes = unplacedBytes > 0 ? unplacedBytes - bytes : 0;
    if (unplacedBytes < 0)
        unplacedBytes = 0;
}

void PAGE_POOL::allocate(int32_t pageSize, PAGE **out, Boolean cleared)
{
    CALL_GUARD guard;
    *out = nullptr;
    charge(pageSize);
    PAGE *page = new (std::nothrow) PAGE(pageSize, PAGE::newArgs(), cleared);
    if (page == nullptr) {
        charge(-pageSize);
        reportOutOfMemory("PAGE_POOL::allocate( )");
        return;
    }
    // The constructor can return a page and still leave an error pending. Such a page is deleted
    // and the caller gets null.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        charge(-pageSize);
        delete page;
        return;
    }
    *out = page;
}

// Gives an existing page a new buffer. The page must have none, since the pointer in data is
// overwritten without being freed.
void PAGE_POOL::allocate(PAGE *page, Boolean cleared)
{
    CALL_GUARD guard;
    const int32_t size = page->viewPageSize();
    if (size < 0) {
        reportOutOfMemory("PAGE_POOL::allocate( PAGE  *page_ptr )");
        return;
    }
    charge(size);
    unsigned char *buffer = newBuffer(size, cleared != FALSE);
    if (buffer == nullptr) {
        charge(-size);
        reportOutOfMemory("PAGE_POOL::allocate( PAGE  *page_ptr )");
        return;
    }
    if (errorPending()) {
        freeBuffer(buffer);
        charge(-size);
        return;
    }
    page->data = buffer;
    // A page being read back already has a place in its file and is left out of this count.
    if (page->scratchOffset == -1) {
        int64_t sum = int64_t(unplacedBytes) + size;
        unplacedBytes = sum > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max() : int32_t(sum);
    }
}

void PAGE_POOL::deallocate(int32_t pageSize, PAGE *page)
{
    CALL_GUARD guard;
    charge(-pageSize);
    delete page;
}

void PAGE_POOL::releaseBuffer(PAGE *page)
{
    CALL_GUARD guard;
    // Makes a second call harmless: the size is not taken off the counts twice.
    if (page->data == nullptr)
        return;
    const int32_t size = page->viewPageSize();
    charge(-size);
    freeBuffer(page->data);
    page->data = nullptr;
    if (page->scratchOffset == -1)
        unplace(size);
}

void PAGE_POOL::parkHeldPage(PAGE *page, const char *where)
{
    CALL_GUARD guard;
    printWarning(where, "A page being referenced is removed");
    // The warning is repeated, but the page is listed once; a second entry would be deleted twice
    // by the destructor.
    if (page->parked)
        return;
    page->parked = TRUE;
    parked.push_back(page);
}

void PAGE_POOL::releaseParkedPage(PAGE *page)
{
    CALL_GUARD guard;
    for (std::size_t i = 0; i < parked.size(); ++i) {
        if (parked[i] != page)
            continue;
        // The order of parked pages does not matter, so the last one fills the gap. A page that is
        // not in the list is left alone.
        parked[i] = parked.back();
        parked.pop_back();
        page->parked = FALSE;
        deallocate(page->viewPageSize(), page);
        return;
    }
}
