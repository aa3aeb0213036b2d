#include "platform/virtual_memory.h"

#include <sys/mman.h>

#include <cstdint>

void *mapLargeRegion(std::size_t bytes)
{
    if (bytes == 0 || bytes % LARGE_PAGE_BYTES != 0)
        return nullptr;
    // mmap only promises small-page alignment: map one large page more and
    // cut the unaligned head and the tail off.
    const std::size_t padded = bytes + LARGE_PAGE_BYTES;
    void *raw = mmap(nullptr, padded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + LARGE_PAGE_BYTES - 1) & ~std::uintptr_t(LARGE_PAGE_BYTES - 1);
    const std::size_t head = aligned - start;
    const std::size_t tail = padded - head - bytes;
    if (head > 0)
        munmap(raw, head);
    if (tail > 0)
        munmap(reinterpret_cast<void *>(aligned + bytes), tail);
    void *region = reinterpret_cast<void *>(aligned);
#ifdef MADV_HUGEPAGE
    // Only advice: without large pages the region works the same, with one
    // fault per small page.
    madvise(region, bytes, MADV_HUGEPAGE);
#endif
    return region;
}

void unmapLargeRegion(void *region, std::size_t bytes)
{
    if (region != nullptr && bytes > 0)
        munmap(region, bytes);
}

void adviseLargePages(void *memory, std::size_t bytes)
{
#ifdef MADV_HUGEPAGE
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(memory);
    const std::uintptr_t first = (start + LARGE_PAGE_BYTES - 1) & ~std::uintptr_t(LARGE_PAGE_BYTES - 1);
    const std::uintptr_t end = (start + bytes) & ~std::uintptr_t(LARGE_PAGE_BYTES - 1);
    if (memory != nullptr && end > first)
        madvise(reinterpret_cast<void *>(first), end - first, MADV_HUGEPAGE);
#else
    (void)memory;
    (void)bytes;
#endif
}
