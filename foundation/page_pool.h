// The session's page pool: it makes the pages of the page caches with their
// buffers and hands out the body and reference blocks of persistent objects,
// keeping byte counts of everything it gave out.  The budget is recorded but
// not enforced: memory is freed only when a cache runs its clean-up.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/types.h"

class CACHE_MANAGER;
class PAGE;

class PAGE_POOL {
public:
    PAGE_POOL(CACHE_MANAGER *owner, int32_t budget);
    ~PAGE_POOL();
    PAGE_POOL(const PAGE_POOL &) = delete;
    PAGE_POOL &operator=(const PAGE_POOL &) = delete;

    // The pool of the current session's cache manager; null while there is
    // no session or no manager.
    static PAGE_POOL *viewSessionPool();

    // A pool page of the given size with a zero-filled buffer, page number
    // -1 and its content still to be read; null on failure.  A caller that
    // writes every byte of the page before anyone reads it passes `cleared`
    // FALSE: the buffer then keeps what its last page left (a reused buffer
    // is neither cleared nor faulted in again).
    void allocate(int32_t pageSize, PAGE **out, Boolean cleared = TRUE);
    // Gives the page a buffer of its page size, zero-filled unless
    // `cleared` is FALSE.
    void allocate(PAGE *page, Boolean cleared = TRUE);
    // A block of `size` bytes, not zeroed; the type and the flag change
    // nothing.  Null on failure.
    void allocate(void **out, int32_t size, int32_t type, Boolean flag);

    // Deletes the page (its destructor returns its buffer) and uncharges
    // its size, also for a null page.
    void deallocate(int32_t pageSize, PAGE *page);
    // Frees the page's buffer and clears its data pointer.
    void releaseBuffer(PAGE *page);
    // Frees a block; a null block is not uncharged.
    void deallocate(void *block, int32_t size, int32_t type);

    // A page a list had to give up while it was held: a warning on the
    // console, and the page is kept until its last holder frees it
    // (releaseParkedPage).  Parked pages still there when the pool goes are
    // deleted with it.
    void parkHeldPage(PAGE *page, const char *where);
    void releaseParkedPage(PAGE *page);
    int32_t viewParkedCount() const { return int32_t(parked.size()); }

    // Gives back a page buffer when its pool is gone: one from the pool's
    // buffer heap goes back there, any other is deleted.
    static void freeBuffer(unsigned char *buffer);

    // The page lists and caches that take pages from the pool hold it: a
    // pixel store may outlive its session, and its pages then still go back
    // to the pool they came from.  A pool whose manager is gone goes with
    // its last holder.
    void hold() { ++holders; }
    static void letGo(PAGE_POOL *pool);
    // The manager's end: the pool goes now, or with its last holder.
    static void ownerGone(PAGE_POOL *pool);

    CACHE_MANAGER *viewOwner() const { return owner; }
    int32_t viewBudget() const { return budget; }
    int32_t viewChargedBytes() const { return chargedBytes; }
    int32_t viewUnplacedBytes() const { return unplacedBytes; }

    // Readies buffers for `count` pages of `size` bytes about to be made
    // and written on several threads (PAGE_BUFFER_HEAP::prepare); false
    // when the memory is not there.
    static bool prepareBuffers(int32_t size, int64_t count);

private:
    // A page buffer (PAGE_BUFFER_HEAP), zero-filled when `cleared`; null
    // when out of memory.
    static unsigned char *newBuffer(int32_t size, bool cleared);
    void charge(int32_t bytes);
    void unplace(int32_t bytes);

    CACHE_MANAGER *owner;
    int32_t budget;
    int32_t chargedBytes = 0;
    int32_t unplacedBytes = 0;
    int32_t holders = 0;
    std::vector<PAGE *> parked;
};
