// Fixed-size object allocator.
//
// Equal-sized objects are carved out of large pages taken from the global
// allocator.  The free objects of a page form a list threaded through the
// objects themselves, so the cache needs no memory besides a small header per
// page.  A page goes back to the global allocator when its last object is
// released, except the page at the end of the chain, which always stays.
//
// Pages are kept in one chain: a new page is put in front, so the page made
// by the constructor stays the last one.  Within a page objects are handed
// out from the head of its free list and released ones appended at its tail.
#pragma once

#include <cstddef>
#include <cstdint>

class OBJECT_CACHE {
public:
    // Header at the start of every page: the free list of the page, the
    // next page of the chain and the number of objects handed out.
    struct PAGE {
        void *freeHead;
        void *freeTail;
        PAGE *next;
        uint16_t inUse;
    };
    static constexpr int32_t PAGE_HEADER_SIZE = 32;
    // Every object holds the pointer to the next free object while free.
    static constexpr int32_t MIN_OBJECT_SIZE = int32_t(sizeof(void *));

    // object_size at least MIN_OBJECT_SIZE; page_size must hold the header
    // and at least one object.  Reports code 1 when the first page cannot be
    // allocated and -51301 for sizes that cannot work.
    OBJECT_CACHE(int32_t object_size, int32_t page_size);
    virtual ~OBJECT_CACHE();
    OBJECT_CACHE(const OBJECT_CACHE &) = delete;
    OBJECT_CACHE &operator=(const OBJECT_CACHE &) = delete;

    // A free object whose first pointer-sized word is 0, or null after an
    // error (code 1 when no page can be added).
    void *allocate();
    // As allocate, but reports nothing: null when no page can be added.  For
    // callers that report the failure with their own where text.
    void *tryAllocate();
    // Takes back an object handed out by this cache; an address that is not
    // an object of one of its pages reports -51300 and changes nothing.
    void deAllocate(void *obj_ptr);

    uint32_t viewObjectsPerPage() const { return objectsPerPage; }
    int32_t viewObjectSize() const { return objectSize; }
    int32_t viewPageSize() const { return pageSize; }
    // Number of pages in the chain.
    int32_t viewPageCount() const;
    // The first page of the chain (for inspection).
    const PAGE *viewHead() const { return head; }

private:
    PAGE *newPage();
    void _initPage(PAGE *page);
    unsigned char *firstObject(PAGE *page) const
    {
        return reinterpret_cast<unsigned char *>(page) + PAGE_HEADER_SIZE;
    }

    PAGE *head = nullptr;
    uint32_t objectsPerPage = 0;
    int32_t objectSize = 0;
    int32_t pageSize = 0;
};

static_assert(sizeof(OBJECT_CACHE::PAGE) <= size_t(OBJECT_CACHE::PAGE_HEADER_SIZE));

// The cache of the links of every LINKED_LIST: objects of two pointers in
// pages of 16384 bytes.  Made on first use and kept for the life of the
// process, so that lists destroyed during process exit still find it.
constexpr int32_t LINK_OBJECT_SIZE = int32_t(2 * sizeof(void *));
constexpr int32_t LINK_PAGE_SIZE = 16384;
OBJECT_CACHE &linkCache();
