#include "foundation/page_buffer_heap.h"

#include <cstring>
#include <new>

#include "platform/virtual_memory.h"

#if defined(__SANITIZE_ADDRESS__)
#define PAGE_HEAP_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PAGE_HEAP_ASAN 1
#endif
#endif

#ifdef PAGE_HEAP_ASAN
#include <sanitizer/asan_interface.h>
#define POISON(at, n) ASAN_POISON_MEMORY_REGION(at, n)
#define UNPOISON(at, n) ASAN_UNPOISON_MEMORY_REGION(at, n)
#else
#define POISON(at, n) ((void)(at), (void)(n))
#define UNPOISON(at, n) ((void)(at), (void)(n))
#endif

namespace {

constexpr std::size_t ALIGNMENT = 64;
#ifdef PAGE_HEAP_ASAN
constexpr std::size_t GAP = ALIGNMENT;  // poisoned after every buffer
#else
constexpr std::size_t GAP = 0;
#endif
// Buffers up to this size share a single large page; bigger ones get a
// region of at least this many buffers, so that few sizes waste little.
constexpr std::size_t SMALL_STRIDE = LARGE_PAGE_BYTES / 8;
constexpr std::size_t BIG_BUFFERS_PER_REGION = 8;
// Beyond this a buffer has a region of its own.
constexpr std::size_t LONE_STRIDE = LARGE_PAGE_BYTES * 2;

std::size_t roundUp(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

}  // namespace

PAGE_BUFFER_HEAP &PAGE_BUFFER_HEAP::process()
{
    // Never destroyed: pages held by other static objects may give their
    // buffers back during exit.
    static PAGE_BUFFER_HEAP *heap = new PAGE_BUFFER_HEAP;
    return *heap;
}

PAGE_BUFFER_HEAP::~PAGE_BUFFER_HEAP()
{
    for (auto &entry : regionsByBase) {
        UNPOISON(entry.second->base, entry.second->bytes);
        unmapLargeRegion(entry.second->base, entry.second->bytes);
        delete entry.second;
    }
}

std::size_t PAGE_BUFFER_HEAP::strideFor(std::size_t bytes)
{
    return roundUp(bytes > 0 ? bytes : 1, ALIGNMENT) + GAP;
}

std::size_t PAGE_BUFFER_HEAP::regionBytesFor(std::size_t stride)
{
    if (stride > LONE_STRIDE)
        return roundUp(stride, LARGE_PAGE_BYTES);
    if (stride > SMALL_STRIDE)
        return roundUp(stride * BIG_BUFFERS_PER_REGION, LARGE_PAGE_BYTES);
    return LARGE_PAGE_BYTES;
}

PAGE_BUFFER_HEAP::REGION *PAGE_BUFFER_HEAP::reuseSpare(std::size_t stride)
{
    const std::size_t bytes = regionBytesFor(stride);
    for (std::size_t i = spares.size(); i-- > 0;) {
        REGION *region = spares[i];
        if (region->bytes != bytes)
            continue;
        spares.erase(spares.begin() + std::ptrdiff_t(i));
        spareBytes -= bytes;
        if (region->stride != stride) {
            // Cut into another size: its never-used slots are no longer
            // known to be zero.
            region->stride = stride;
            region->slots = uint32_t(bytes / stride);
            region->fresh = 0;
            region->freed.clear();
            region->isFree.assign(region->slots, 0);
            region->recarved = true;
        }
        return region;
    }
    return nullptr;
}

PAGE_BUFFER_HEAP::REGION *PAGE_BUFFER_HEAP::newRegion(std::size_t stride)
{
    const std::size_t bytes = regionBytesFor(stride);
    REGION *region = new (std::nothrow) REGION;
    if (region == nullptr)
        return nullptr;
    region->base = static_cast<unsigned char *>(mapLargeRegion(bytes));
    if (region->base == nullptr) {
        delete region;
        return nullptr;
    }
    region->bytes = bytes;
    region->stride = stride;
    region->slots = uint32_t(bytes / stride);
    region->isFree.assign(region->slots, 0);
    POISON(region->base, bytes);
    regionsByBase[reinterpret_cast<std::uintptr_t>(region->base)] = region;
    counts.regions += 1;
    counts.regionBytes += int64_t(bytes);
    return region;
}

void PAGE_BUFFER_HEAP::releaseRegion(REGION *region)
{
    regionsByBase.erase(reinterpret_cast<std::uintptr_t>(region->base));
    // The shadow of the range must be clean for whoever maps it next.
    UNPOISON(region->base, region->bytes);
    unmapLargeRegion(region->base, region->bytes);
    counts.regions -= 1;
    counts.regionBytes -= int64_t(region->bytes);
    counts.regionsReleased += 1;
    delete region;
}

void PAGE_BUFFER_HEAP::dropFromRoomList(SIZE_CLASS &sizeClass, REGION *region)
{
    if (region->roomAt < 0)
        return;
    REGION *last = sizeClass.withRoom.back();
    sizeClass.withRoom[std::size_t(region->roomAt)] = last;
    last->roomAt = region->roomAt;
    sizeClass.withRoom.pop_back();
    region->roomAt = -1;
}

unsigned char *PAGE_BUFFER_HEAP::take(std::size_t bytes, bool cleared)
{
    const std::size_t stride = strideFor(bytes);
    if (stride < bytes)
        return nullptr;
    std::lock_guard<std::mutex> held(lock);
    SIZE_CLASS &sizeClass = classes[stride];
    REGION *region = nullptr;
    if (!sizeClass.withRoom.empty()) {
        region = sizeClass.withRoom.back();
    } else {
        region = reuseSpare(stride);
        if (region == nullptr)
            region = newRegion(stride);
        if (region == nullptr)
            return nullptr;
        region->roomAt = int32_t(sizeClass.withRoom.size());
        sizeClass.withRoom.push_back(region);
    }
    // A buffer used before is already in memory: clearing it is cheaper
    // than touching a never-used one.
    unsigned char *buffer;
    if (!region->freed.empty()) {
        const uint32_t slot = region->freed.back();
        region->freed.pop_back();
        region->isFree[slot] = 0;
        buffer = region->base + std::size_t(slot) * stride;
        UNPOISON(buffer, bytes);
        if (cleared)
            std::memset(buffer, 0, bytes);
    } else {
        buffer = region->base + std::size_t(region->fresh) * stride;
        region->fresh += 1;
        UNPOISON(buffer, bytes);
        if (region->recarved && cleared)
            std::memset(buffer, 0, bytes);
    }
    region->used += 1;
    if (region->used == region->slots)
        dropFromRoomList(sizeClass, region);
    counts.buffersOut += 1;
    return buffer;
}

bool PAGE_BUFFER_HEAP::give(void *buffer)
{
    if (buffer == nullptr)
        return false;
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(buffer);
    std::lock_guard<std::mutex> held(lock);
    auto found = regionsByBase.upper_bound(at);
    if (found == regionsByBase.begin())
        return false;
    --found;
    REGION *region = found->second;
    const std::uintptr_t offset = at - found->first;
    if (offset >= region->bytes || offset % region->stride != 0)
        return false;
    const uint32_t slot = uint32_t(offset / region->stride);
    if (slot >= region->fresh)
        return false;
    // A second give of the same buffer must not count it twice or put it
    // on the free list twice.
    if (region->isFree[slot])
        return false;
    region->isFree[slot] = 1;
    POISON(buffer, region->stride);
    region->freed.push_back(slot);
    region->used -= 1;
    counts.buffersOut -= 1;
    SIZE_CLASS &sizeClass = classes[region->stride];
    if (region->used == 0) {
        dropFromRoomList(sizeClass, region);
        if (spareBytes + region->bytes <= spareLimit) {
            spares.push_back(region);
            spareBytes += region->bytes;
        } else {
            releaseRegion(region);
        }
    } else if (region->roomAt < 0) {
        region->roomAt = int32_t(sizeClass.withRoom.size());
        sizeClass.withRoom.push_back(region);
    }
    return true;
}

void PAGE_BUFFER_HEAP::trim()
{
    std::lock_guard<std::mutex> held(lock);
    for (REGION *region : spares)
        releaseRegion(region);
    spares.clear();
    spareBytes = 0;
}

PAGE_BUFFER_HEAP::Counts PAGE_BUFFER_HEAP::viewCounts() const
{
    std::lock_guard<std::mutex> held(lock);
    Counts now = counts;
    now.spareRegions = int64_t(spares.size());
    return now;
}
