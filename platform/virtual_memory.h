// Memory straight from the operating system, for allocators that carve
// their own blocks out of large regions: a region is zero-filled when it is
// first touched and goes back to the system as a whole.
#pragma once

#include <cstddef>

// The size of a large (huge) page the system can back an aligned region
// with: regions handed out start on a multiple of it.
constexpr std::size_t LARGE_PAGE_BYTES = std::size_t(2) << 20;

// A zero-filled region of `bytes` (a multiple of LARGE_PAGE_BYTES) starting
// on a multiple of LARGE_PAGE_BYTES, asked to be backed by large pages where
// the system does that on request; null when the system has no memory.
void *mapLargeRegion(std::size_t bytes);

// Gives back a region mapLargeRegion handed out, with the same size.
void unmapLargeRegion(void *region, std::size_t bytes);

// Asks that the whole large pages inside the caller's memory from `memory`
// for `bytes` be backed by large pages when first touched (only advice:
// nothing changes where the system does not do it).  For a large buffer
// about to be written whole: one fault per large page instead of one per
// small page.
void adviseLargePages(void *memory, std::size_t bytes);
