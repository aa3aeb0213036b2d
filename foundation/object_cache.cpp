/*
 * Carves equal-sized objects out of pages and links a page's free objects through their own first
 * word. allocate wraps tryAllocate, which takes the head object of the first page that has one
 * free and puts a new page in front when all are full. deAllocate finds the page by address range,
 * appends the object at the tail and may give the page back. All of them work on the chain that
 * starts at head and on the sizes the constructor sets once.
 */
#include "foundation/object_cache.h"

#include <cstring>
#include <new>

#include "foundation/error_slots.h"

namespace {

const char WHERE_OBJECT_CACHE_CONSTRUCTOR[] = "OBJECT_CACHE::OBJECT_CACHE( int\tobject_size, int page_size )";
const char WHERE_ALLOCATE[] = "OBJECT_CACHE::allocate(  )";
const char WHERE_DEALLOCATE[] = "OBJECT_CACHE::deAllocate( void* obj_ptr )";

// Objects need not be aligned for a pointer, so the free-list word is
// always moved byte-wise.
inline void *loadWord(const void *object)
{
    void *value;
    std::memcpy(&value, object, sizeof value);
    return value;
}

inline void storeWord(void *object, void *value) { std::memcpy(object, &value, sizeof value); }

} // namespace

OBJECT_CACHE::OBJECT_CACHE(int32_t object_size, int32_t page_size)
{
    CALL_GUARD guard;
    objectSize = object_size;
    pageSize = page_size;
    // The minimum is tested first, so the division never sees a size of 0. The count must fit the
    // 16-bit inUse: 16-byte objects in a 16384-byte page give (16384 - 32) / 16 = 1022.
    if (object_size < MIN_OBJECT_SIZE || page_size < PAGE_HEADER_SIZE + object_size ||
        (page_size - PAGE_HEADER_SIZE) / object_size > UINT16_MAX) {
        reportError(-51301, "Invalid object or page size", WHERE_OBJECT_CACHE_CONSTRUCTOR);
        return;
    }
    objectsPerPage = uint32_t((page_size - PAGE_HEADER_SIZE) / object_size);
    head = newPage();
    // objectsPerPage stays set after this failure, so a later tryAllocate can still try to add a
    // page.
    if (!head)
        reportOutOfMemory(WHERE_OBJECT_CACHE_CONSTRUCTOR);
}

OBJECT_CACHE::~OBJECT_CACHE()
{
    CALL_GUARD guard;
    while (head) {
        PAGE *next = head->next;
        ::operator delete(static_cast<void *>(head));
        head = next;
    }
}

OBJECT_CACHE::PAGE *OBJECT_CACHE::newPage()
{
    void *memory = ::operator new(size_t(pageSize), std::nothrow);
    if (!memory)
        return nullptr;
    PAGE *page = new (memory) PAGE;
    _initPage(page);
    return page;
}

void OBJECT_CACHE::_initPage(PAGE *page)
{
    unsigned char *object = firstObject(page);
    page->freeHead = object;
    page->next = nullptr;
    page->inUse = 0;
    // Links all objects but the last, where the loop leaves object pointing; that one ends the
    // list and becomes the tail.
    for (uint32_t i = 0; i + 1 < objectsPerPage; ++i, object += objectSize)
        storeWord(object, object + objectSize);
    storeWord(object, nullptr);
    page->freeTail = object;
}

void *OBJECT_CACHE::tryAllocate()
{
    PAGE *page = head;
    while (page && !page->freeHead)
        page = page->next;
    if (!page) {
        // Sizes the constructor refused leave no count, and no page can be made from them.
        if (objectsPerPage == 0)
            return nullptr;
        page = newPage();
        if (!page)
            return nullptr;
        page->next = head;
        head = page;
    }
    void *object = page->freeHead;
    page->freeHead = loadWord(object);
    // Clears the list link, so the caller does not find the address of another free object in the
    // first word.
    storeWord(object, nullptr);
    ++page->inUse;
    return object;
}

void *OBJECT_CACHE::allocate()
{
    CALL_GUARD guard;
    void *object = tryAllocate();
    if (!object)
        reportOutOfMemory(WHERE_ALLOCATE);
    return object;
}

void OBJECT_CACHE::deAllocate(void *obj_ptr)
{
    CALL_GUARD guard;
    unsigned char *address = static_cast<unsigned char *>(obj_ptr);
    const size_t span = size_t(objectsPerPage) * size_t(objectSize);
    PAGE *before = nullptr;
    PAGE *page = head;
    // Only the start of an object of some page is accepted: the header and
    // the unused tail of a page, or an address inside an object, would
    // corrupt the free list.
    for (; page; before = page, page = page->next) {
        unsigned char *first = firstObject(page);
        if (address >= first && address < first + span) {
            if (size_t(address - first) % size_t(objectSize) != 0)
                page = nullptr;
            break;
        }
    }
    if (!page) {
        reportError(-51300, "Delete non allocated object", WHERE_DEALLOCATE);
        return;
    }
    storeWord(address, nullptr);
    // freeTail is stale once the list has run empty, so it is followed only while there is a head.
    if (!page->freeHead)
        page->freeHead = address;
    else
        storeWord(page->freeTail, address);
    page->freeTail = address;
    // The last page of the chain has no next and is kept even when it is empty.
    if (--page->inUse == 0 && page->next) {
        if (before)
            before->next = page->next;
        else
            head = page->next;
        ::operator delete(static_cast<void *>(page));
    }
}

int32_t OBJECT_CACHE::viewPageCount() const
{
    int32_t n = 0;
    for (const PAGE *page = head; page; page = page->next)
        ++n;
    return n;
}

OBJECT_CACHE &linkCache()
{
    // Never destroyed: static lists of other files may still give links back
    // while the process exits.
    static OBJECT_CACHE *cache = new OBJECT_CACHE(LINK_OBJECT_SIZE, LINK_PAGE_SIZE);
    return *cache;
}
