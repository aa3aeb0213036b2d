// Hints that ask the processor for cache lines before a loop reaches them.
// Nothing is read or written here, so an address asked for need not lie in
// any buffer (a row further down may be past a tile's end): the addresses
// are reckoned as plain numbers.
#pragma once

#include <cstddef>
#include <cstdint>

// Asks for the cache lines of `bytes` bytes from `at`, to be written.
inline void prefetchForWriting(const void *at, std::size_t bytes)
{
#if defined(__GNUC__)
    if (bytes == 0)
        return;
    const uintptr_t first = reinterpret_cast<uintptr_t>(at), last = first + bytes - 1;
    for (uintptr_t p = first; p < last; p += 64)
        __builtin_prefetch(reinterpret_cast<const void *>(p), 1, 3);
    __builtin_prefetch(reinterpret_cast<const void *>(last), 1, 3);
#else
    (void)at;
    (void)bytes;
#endif
}

// Asks for the cache lines of `bytes` bytes from `at`, to be read, one
// every `stride` bytes (64 for every line; a wider stride asks for the
// lines of pixels that far apart) and the last.
inline void prefetchForReading(const void *at, std::size_t bytes, std::size_t stride = 64)
{
#if defined(__GNUC__)
    if (bytes == 0 || stride == 0)
        return;
    const uintptr_t first = reinterpret_cast<uintptr_t>(at), last = first + bytes - 1;
    for (uintptr_t p = first; p < last; p += stride)
        __builtin_prefetch(reinterpret_cast<const void *>(p), 0, 3);
    __builtin_prefetch(reinterpret_cast<const void *>(last), 0, 3);
#else
    (void)at;
    (void)bytes;
    (void)stride;
#endif
}
