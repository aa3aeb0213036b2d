#include "foundation/page_buffer_heap.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>

#include "foundation/address_sanitizer.h"
#include "foundation/worker_pool.h"
#include "platform/virtual_memory.h"

#ifdef LW_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#define POISON(at, n) ASAN_POISON_MEMORY_REGION(at, n)
#define UNPOISON(at, n) ASAN_UNPOISON_MEMORY_REGION(at, n)
#else
#define POISON(at, n) ((void)(at), (void)(n))
#define UNPOISON(at, n) ((void)(at), (void)(n))
#endif

namespace {

constexpr std::size_t ALIGNMENT = 64;
#ifdef LW_ADDRESS_SANITIZER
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

PAGE_BUFFER_HEAP::REGION *PAGE_BUFFER_HEAP::mapRegion(std::size_t stride)
{
    const std::size_t bytes = regionBytesFor(stride);
    REGION *region = new (std::nothrow) REGION;
    if (region == nullptr)
        return nullptr;
    try {
        region->isFree.assign(bytes / stride, 0);
    } catch (const std::bad_alloc &) {
        delete region;
        return nullptr;
    }
    region->base = static_cast<unsigned char *>(mapLargeRegion(bytes));
    if (region->base == nullptr) {
        delete region;
        return nullptr;
    }
    region->bytes = bytes;
    region->stride = stride;
    region->slots = uint32_t(bytes / stride);
    return region;
}

void PAGE_BUFFER_HEAP::addRegion(REGION *region)
{
    POISON(region->base, region->bytes);
    regionsByBase[reinterpret_cast<std::uintptr_t>(region->base)] = region;
    counts.regions += 1;
    counts.regionBytes += int64_t(region->bytes);
}

PAGE_BUFFER_HEAP::REGION *PAGE_BUFFER_HEAP::newRegion(std::size_t stride)
{
    REGION *region = mapRegion(stride);
    if (region != nullptr)
        addRegion(region);
    return region;
}

bool PAGE_BUFFER_HEAP::prepare(std::size_t bytes, std::size_t count)
{
    const std::size_t stride = strideFor(bytes);
    if (stride < bytes || count == 0)
        return true;
    const std::size_t perRegion = regionBytesFor(stride) / stride;
    // No more than the heap would keep spare: a larger store is written
    // through its first part before the rest is needed.
    count = std::min(count, std::max<std::size_t>(spareLimit / regionBytesFor(stride), 1) * perRegion);
    std::size_t missing = 0;
    {
        std::lock_guard<std::mutex> held(lock);
        // What take would hand out without a new region: the free slots of
        // the regions with room, and every spare region of the size.
        std::size_t ready = 0;
        auto found = classes.find(stride);
        if (found != classes.end())
            for (const REGION *region : found->second.withRoom)
                ready += region->slots - region->used;
        for (const REGION *region : spares)
            if (region->bytes == regionBytesFor(stride))
                ready += perRegion;
        if (ready >= count)
            return true;
        missing = (count - ready + perRegion - 1) / perRegion;
    }
    std::vector<REGION *> made;
    try {
        made.reserve(missing);
    } catch (const std::bad_alloc &) {
        return false;
    }
    for (std::size_t k = 0; k < missing; ++k) {
        REGION *region = mapRegion(stride);
        if (region == nullptr) {
            for (REGION *r : made) {
                unmapLargeRegion(r->base, r->bytes);
                delete r;
            }
            return false;
        }
        made.push_back(region);
    }
    // Every small page of the new regions written once, the regions shared
    // out among the workers: a zero where the system's zero already is.
    // Nobody else knows the regions yet.
    const std::size_t smallPage = 4096;
    parallelFor(int32_t(made.size()), [&](int32_t k) {
        REGION *region = made[std::size_t(k)];
        volatile unsigned char *base = region->base;
        for (std::size_t at = 0; at < region->bytes; at += smallPage)
            base[at] = 0;
    });
    std::lock_guard<std::mutex> held(lock);
    SIZE_CLASS &sizeClass = classes[stride];
    for (REGION *region : made) {
        addRegion(region);
        region->roomAt = int32_t(sizeClass.withRoom.size());
        sizeClass.withRoom.push_back(region);
    }
    return true;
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
        // The lowest free slot: pages taken one after another then lie
        // one after another in memory, as a walk over them reads them.
        std::pop_heap(region->freed.begin(), region->freed.end(), std::greater<uint32_t>());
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
    std::push_heap(region->freed.begin(), region->freed.end(), std::greater<uint32_t>());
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
