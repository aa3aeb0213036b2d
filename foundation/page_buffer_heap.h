// Where the page pool's page buffers live: large zero-filled regions from
// the system, each cut into buffers of one size.  A freed buffer waits on
// its region's free list for the next buffer of that size.  A region whose
// buffers are all free is kept as a spare, to be cut again for whatever
// size next needs a region, as long as the spares stay within a limit;
// beyond it, and when the heap is trimmed, it goes back to the system.
// Buffers are zero-filled when handed out (a never-used one is still as the
// system gave it, a reused one is cleared), unless the taker fills every
// byte itself: then a reused buffer comes as its last user left it, so a
// page that goes and a page that comes reuse one buffer in place without
// touching it twice.
//
// Fresh memory is what a page costs most: every first touch of a small
// page is a fault, and on a virtual machine a slow one.  A region is
// aligned and advised for large pages, so it faults in a few large steps;
// reused buffers and spare regions do not fault at all.  Giving empty
// regions back at once would make every operation that drops its pages
// and makes new ones pay for fresh memory again.
//
// Under AddressSanitizer every buffer is followed by a poisoned gap and a
// free buffer is poisoned whole, so overflows into a neighbour and uses
// after giving a buffer back are still caught.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

class PAGE_BUFFER_HEAP {
public:
    static constexpr std::size_t DEFAULT_SPARE_LIMIT = std::size_t(1) << 30;

    // Empty regions are kept for reuse up to `spareLimit` bytes in all.
    explicit PAGE_BUFFER_HEAP(std::size_t spareLimit = DEFAULT_SPARE_LIMIT) : spareLimit(spareLimit) {}
    // Gives every region back, also those with buffers still out.
    ~PAGE_BUFFER_HEAP();
    PAGE_BUFFER_HEAP(const PAGE_BUFFER_HEAP &) = delete;
    PAGE_BUFFER_HEAP &operator=(const PAGE_BUFFER_HEAP &) = delete;

    // The heap of the whole process, shared by every session's pool so that
    // a buffer can go back whichever pool, or none, is there by then.
    static PAGE_BUFFER_HEAP &process();

    // A buffer of at least `bytes` bytes, aligned to 64 bytes, zero-filled
    // unless `cleared` is false (then its first `bytes` bytes are whatever
    // they were); null when the system has no memory left.
    unsigned char *take(std::size_t bytes, bool cleared = true);
    // Takes a buffer back; false (and nothing done) for a null pointer, one
    // the heap did not hand out, or one already given back.
    bool give(void *buffer);
    // Readies `count` buffers of `bytes` for takers that will write them
    // soon, on several threads: the regions still missing are mapped and
    // their memory touched first on the worker pool, side by side, so that
    // the takers find it in place and do not fault it in one by one.  The
    // buffers are the ones take would hand out anyway (never-used ones,
    // zero-filled); nothing is taken.  Buffers already free, in use or
    // spare, count; false when the system has no memory left, and the heap
    // is then as it was.
    bool prepare(std::size_t bytes, std::size_t count);
    // Gives the spare regions back.
    void trim();

    struct Counts {
        int64_t buffersOut = 0;      // handed out and not given back
        int64_t regions = 0;         // regions mapped now, spares included
        int64_t regionBytes = 0;     // their bytes
        int64_t spareRegions = 0;    // empty regions kept for reuse
        int64_t regionsReleased = 0; // regions given back since the start
    };
    Counts viewCounts() const;

private:
    struct REGION {
        unsigned char *base = nullptr;
        std::size_t bytes = 0;
        std::size_t stride = 0;
        uint32_t slots = 0;
        uint32_t used = 0;             // buffers out
        uint32_t fresh = 0;            // slots from here on never handed out
        std::vector<uint32_t> freed;   // given-back slots (a heap, lowest on top), to be cleared on reuse
        std::vector<uint8_t> isFree;   // per slot: on the free list
        int32_t roomAt = -1;           // place in its size's list of regions with room
        bool recarved = false;         // cut anew from a spare: never-used slots need clearing
    };
    struct SIZE_CLASS {
        std::vector<REGION *> withRoom;
    };

    static std::size_t strideFor(std::size_t bytes);
    static std::size_t regionBytesFor(std::size_t stride);
    // An empty region of the size the stride needs, cut for it; null when
    // there is none.
    REGION *reuseSpare(std::size_t stride);
    REGION *newRegion(std::size_t stride);
    // A region mapped for the stride and not yet known to the heap; null
    // when there is no memory.
    static REGION *mapRegion(std::size_t stride);
    void addRegion(REGION *region);
    void releaseRegion(REGION *region);
    void dropFromRoomList(SIZE_CLASS &sizeClass, REGION *region);

    const std::size_t spareLimit;
    mutable std::mutex lock;
    std::vector<REGION *> spares;  // empty regions, the latest last
    std::size_t spareBytes = 0;
    std::map<std::size_t, SIZE_CLASS> classes;      // by stride
    std::map<std::uintptr_t, REGION *> regionsByBase;
    Counts counts;
};
