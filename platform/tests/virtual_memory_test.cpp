/*
 * Maps regions of one and three large pages, checks their alignment, contents and release, and
 * checks that sizes which are not whole large pages are refused.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/virtual_memory.h"

namespace {

TEST(VirtualMemory, RegionsAreAlignedZeroAndWritable)
{
    for (std::size_t pages : {1, 3}) {
        const std::size_t bytes = pages * LARGE_PAGE_BYTES;
        auto *region = static_cast<unsigned char *>(mapLargeRegion(bytes));
        ASSERT_NE(region, nullptr) << pages;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(region) % LARGE_PAGE_BYTES, 0u);
        // Touches the region every 4096 bytes, reading before writing so that the zero check sees
        // untouched memory.
        for (std::size_t at = 0; at < bytes; at += 4096) {
            ASSERT_EQ(region[at], 0) << at;
            region[at] = 1;
        }
        // The loop's last stop is 4096 bytes before the end, so the final byte is checked
        // separately.
        EXPECT_EQ(region[bytes - 1], 0);
        region[bytes - 1] = 1;
        unmapLargeRegion(region, bytes);
    }
}

TEST(VirtualMemory, SizesThatAreNotWholeLargePagesAreRefused)
{
    for (std::size_t bytes : {std::size_t(0), std::size_t(4096), LARGE_PAGE_BYTES + 1})
        EXPECT_EQ(mapLargeRegion(bytes), nullptr) << bytes;
    unmapLargeRegion(nullptr, LARGE_PAGE_BYTES);  // nothing to give back
}

}  // namespace
