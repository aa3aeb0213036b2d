#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "foundation/address_sanitizer.h"
#include "foundation/page_buffer_heap.h"
#include "foundation/tests/model_test_support.h"

namespace {

bool allZero(const unsigned char *buffer, std::size_t bytes)
{
    for (std::size_t i = 0; i < bytes; ++i)
        if (buffer[i] != 0)
            return false;
    return true;
}

// Sizes across the heap's layouts: several buffers to a large page, a few
// big ones to a region, and one buffer alone in a region.
const std::size_t SIZES[] = {1, 100, 4096, 12288, 65536, 300000, 5u << 20};

TEST(PageBufferHeap, BuffersAreZeroAlignedAndReusedAfterGivingBack)
{
    PAGE_BUFFER_HEAP heap;
    for (std::size_t bytes : SIZES) {
        unsigned char *first = heap.take(bytes);
        ASSERT_NE(first, nullptr) << bytes;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first) % 64, 0u) << bytes;
        EXPECT_TRUE(allZero(first, bytes)) << bytes;
        std::memset(first, 0xAB, bytes);
        // A second live buffer of the size keeps the region in use, so the
        // first one comes back from the free list, cleared.
        unsigned char *other = heap.take(bytes);
        ASSERT_NE(other, nullptr);
        EXPECT_TRUE(heap.give(first));
        unsigned char *again = heap.take(bytes);
        EXPECT_EQ(again, first) << bytes;
        EXPECT_TRUE(allZero(again, bytes)) << bytes;
        EXPECT_EQ(heap.viewCounts().buffersOut, 2);
        EXPECT_TRUE(heap.give(again));
        EXPECT_TRUE(heap.give(other));
        EXPECT_EQ(heap.viewCounts().buffersOut, 0);
    }
}

// Three regions' worth of buffers freed: the empty regions are kept as
// spares up to the heap's limit and go back beyond it and when trimmed.
TEST(PageBufferHeap, EmptyRegionsAreKeptUpToTheLimitThenGoBack)
{
    const std::size_t region = std::size_t(2) << 20;
    struct Case {
        std::size_t spareLimit;
        int64_t kept;
    };
    const Case cases[] = {{0, 0}, {region, 1}, {region * 2 + 1, 2}, {PAGE_BUFFER_HEAP::DEFAULT_SPARE_LIMIT, 3}};
    const std::size_t bytes = 65536;
    for (const Case &c : cases) {
        PAGE_BUFFER_HEAP heap(c.spareLimit);
        std::vector<unsigned char *> taken;
        while (heap.viewCounts().regions < 3) {
            taken.push_back(heap.take(bytes));
            ASSERT_NE(taken.back(), nullptr);
        }
        EXPECT_EQ(heap.viewCounts().regionBytes, 3 * int64_t(region));
        for (unsigned char *buffer : taken)
            EXPECT_TRUE(heap.give(buffer));
        PAGE_BUFFER_HEAP::Counts counts = heap.viewCounts();
        EXPECT_EQ(counts.buffersOut, 0);
        EXPECT_EQ(counts.regions, c.kept) << c.spareLimit;
        EXPECT_EQ(counts.spareRegions, c.kept) << c.spareLimit;
        EXPECT_EQ(counts.regionsReleased, 3 - c.kept) << c.spareLimit;

        // Making the buffers again takes the spares before mapping anew.
        for (unsigned char *&buffer : taken) {
            buffer = heap.take(bytes);
            ASSERT_NE(buffer, nullptr);
        }
        counts = heap.viewCounts();
        EXPECT_EQ(counts.regions, 3);
        EXPECT_EQ(counts.spareRegions, 0);
        EXPECT_EQ(counts.regionsReleased, 3 - c.kept);
        for (unsigned char *buffer : taken)
            EXPECT_TRUE(heap.give(buffer));

        heap.trim();
        counts = heap.viewCounts();
        EXPECT_EQ(counts.regions, 0);
        EXPECT_EQ(counts.regionBytes, 0);
        EXPECT_EQ(counts.spareRegions, 0);
        EXPECT_EQ(counts.regionsReleased, 3 + 3 - c.kept) << c.spareLimit;
    }
}

// A spare region cut for another size hands out zero buffers although
// the buffers it held before were written all over.
TEST(PageBufferHeap, SpareCutForAnotherSizeIsCleared)
{
    PAGE_BUFFER_HEAP heap;
    std::vector<unsigned char *> taken;
    while (heap.viewCounts().regions < 2) {
        taken.push_back(heap.take(65536));
        ASSERT_NE(taken.back(), nullptr);
        std::memset(taken.back(), 0xEE, 65536);
    }
    for (unsigned char *buffer : taken)
        heap.give(buffer);
    ASSERT_EQ(heap.viewCounts().spareRegions, 2);
    taken.clear();
    for (std::size_t bytes : {std::size_t(12288), std::size_t(100)}) {
        for (int i = 0; i < 150; ++i) {
            taken.push_back(heap.take(bytes));
            ASSERT_NE(taken.back(), nullptr);
            ASSERT_TRUE(allZero(taken.back(), bytes)) << bytes << " " << i;
        }
    }
    EXPECT_EQ(heap.viewCounts().regions, 2);
    EXPECT_EQ(heap.viewCounts().spareRegions, 0);
    for (unsigned char *buffer : taken)
        EXPECT_TRUE(heap.give(buffer));
}

// A taker that fills every byte itself gets a given-back buffer as its
// last user left it, in the same place; the next cleared take of it is
// zero again.  A spare cut anew hands out its old bytes uncleared as well.
TEST(PageBufferHeap, UnclearedTakeReusesTheBufferAsLeft)
{
    PAGE_BUFFER_HEAP heap;
    for (std::size_t bytes : SIZES) {
        unsigned char *first = heap.take(bytes, false);
        ASSERT_NE(first, nullptr) << bytes;
        unsigned char *other = heap.take(bytes);
        ASSERT_NE(other, nullptr);
        std::memset(first, 0x5A, bytes);
        EXPECT_TRUE(heap.give(first));
        unsigned char *again = heap.take(bytes, false);
        ASSERT_EQ(again, first) << bytes;
        EXPECT_EQ(again[0], 0x5A) << bytes;
        EXPECT_EQ(again[bytes - 1], 0x5A) << bytes;
        EXPECT_TRUE(heap.give(again));
        unsigned char *cleared = heap.take(bytes);
        ASSERT_EQ(cleared, first) << bytes;
        EXPECT_TRUE(allZero(cleared, bytes)) << bytes;
        EXPECT_TRUE(heap.give(cleared));
        EXPECT_TRUE(heap.give(other));
    }
    EXPECT_EQ(heap.viewCounts().buffersOut, 0);
}

// Buffers given back in any order and taken again one after another come
// from the lowest free place up, so that pages made in turn lie in turn in
// memory (a walk over them then streams instead of jumping back a page at
// every step).
TEST(PageBufferHeap, BuffersTakenAgainComeInAscendingOrder)
{
    enum class Order { Ascending, Descending, Shuffled };
    const Order orders[] = {Order::Ascending, Order::Descending, Order::Shuffled};
    // Sizes with several buffers to a region; six of them and a seventh
    // that keeps the region in use fit in one.
    const std::size_t sizes[] = {100, 4096, 12288, 65536, 300000};
    for (std::size_t bytes : sizes)
        for (Order order : orders) {
            PAGE_BUFFER_HEAP heap;
            unsigned char *keeper = heap.take(bytes);
            ASSERT_NE(keeper, nullptr);
            std::vector<unsigned char *> taken;
            for (int i = 0; i < 6; ++i) {
                taken.push_back(heap.take(bytes));
                ASSERT_NE(taken.back(), nullptr);
            }
            std::vector<unsigned char *> giving = taken;
            std::sort(giving.begin(), giving.end());
            const std::vector<unsigned char *> sorted = giving;
            if (order == Order::Descending)
                std::reverse(giving.begin(), giving.end());
            if (order == Order::Shuffled) {
                std::mt19937 random(7);
                std::shuffle(giving.begin(), giving.end(), random);
            }
            for (unsigned char *buffer : giving)
                ASSERT_TRUE(heap.give(buffer));
            std::vector<unsigned char *> again;
            for (std::size_t i = 0; i < sorted.size(); ++i)
                again.push_back(heap.take(bytes, false));
            EXPECT_EQ(again, sorted) << bytes << " bytes, order " << int(order);
            for (unsigned char *buffer : again)
                EXPECT_TRUE(heap.give(buffer));
            EXPECT_TRUE(heap.give(keeper));
        }
}

TEST(PageBufferHeap, RefusesWhatItDidNotHandOut)
{
    PAGE_BUFFER_HEAP heap;
    unsigned char *buffer = heap.take(4096);
    unsigned char *next = heap.take(4096);
    ASSERT_NE(buffer, nullptr);
    ASSERT_GT(next, buffer);
    const std::size_t stride = std::size_t(next - buffer);
    unsigned char onStack[16];
    std::vector<unsigned char> onHeap(64);
    struct Case {
        const char *name;
        void *pointer;
    };
    const Case cases[] = {
        {"null", nullptr},
        {"stack", onStack},
        {"ordinary heap", onHeap.data()},
        {"inside a buffer", buffer + 1},
        {"slot never handed out", next + stride},
    };
    for (const Case &c : cases)
        EXPECT_FALSE(heap.give(c.pointer)) << c.name;
    EXPECT_EQ(heap.viewCounts().buffersOut, 2);
    EXPECT_TRUE(heap.give(next));
    EXPECT_TRUE(heap.give(buffer));
    EXPECT_FALSE(heap.give(buffer)) << "second give";
    EXPECT_EQ(heap.viewCounts().buffersOut, 0);
}

// Buffers of many sizes taken and given back in a random order: every live
// buffer keeps its own bytes (no two overlap), every new one is zero
// (regions emptied on the way are cut again for other sizes), and at the
// end nothing is out and every region is empty.
TEST(PageBufferHeap, ManySizesInterleaved)
{
    PAGE_BUFFER_HEAP heap;
    struct Live {
        unsigned char *buffer;
        std::size_t bytes;
        unsigned char tag;
    };
    std::vector<Live> live;
    const uint32_t seed = uint32_t(modelEnvNumber("LW_PAGE_HEAP_SEED", 12345));
    SCOPED_TRACE("seed " + std::to_string(seed) + " (LW_PAGE_HEAP_SEED)");
    std::mt19937 random(seed);
    const std::size_t sizes[] = {64, 100, 4096, 12288, 65536, 65536 + 1, 300000};
    auto intact = [](const Live &l) {
        for (std::size_t i = 0; i < l.bytes; i += 61)
            if (l.buffer[i] != l.tag)
                return false;
        return l.buffer[l.bytes - 1] == l.tag;
    };
    unsigned char tag = 1;
    for (int step = 0; step < 3000; ++step) {
        // Now and then buffers are readied ahead: what is taken after is
        // still zero-filled and what is live stays as it was.
        if (random() % 100 < 5) {
            const std::size_t bytes = sizes[random() % std::size(sizes)];
            ASSERT_TRUE(heap.prepare(bytes, 1 + random() % 40)) << step;
            ASSERT_EQ(heap.viewCounts().buffersOut, int64_t(live.size()));
            continue;
        }
        const bool take = live.empty() || random() % 100 < (step < 2000 ? 60 : 20);
        if (take) {
            const std::size_t bytes = sizes[random() % std::size(sizes)];
            unsigned char *buffer = heap.take(bytes);
            ASSERT_NE(buffer, nullptr);
            ASSERT_TRUE(allZero(buffer, bytes)) << step;
            tag = tag == 255 ? 1 : tag + 1;
            std::memset(buffer, tag, bytes);
            live.push_back({buffer, bytes, tag});
        } else {
            const std::size_t at = random() % live.size();
            ASSERT_TRUE(intact(live[at])) << step;
            ASSERT_TRUE(heap.give(live[at].buffer));
            live[at] = live.back();
            live.pop_back();
        }
        ASSERT_EQ(heap.viewCounts().buffersOut, int64_t(live.size()));
    }
    for (const Live &l : live) {
        EXPECT_TRUE(intact(l));
        EXPECT_TRUE(heap.give(l.buffer));
    }
    EXPECT_EQ(heap.viewCounts().buffersOut, 0);
    EXPECT_EQ(heap.viewCounts().regions, heap.viewCounts().spareRegions);
    heap.trim();
    EXPECT_EQ(heap.viewCounts().regions, 0);
}

// Readying buffers maps the regions they need once: taking that many
// afterwards maps none, free and spare buffers count, and the heap readies
// no more than it would keep spare.
TEST(PageBufferHeap, ReadiedBuffersAreTakenWithoutNewRegions)
{
    const std::size_t region = std::size_t(2) << 20;
    // 32 to a region, also with the sanitizer's gap after each.
    const std::size_t bytes = 65536 - 64;
    struct Case {
        const char *name;
        std::size_t spareLimit;
        std::size_t takenBefore;  // taken and given back before readying
        std::size_t readied;
        int64_t regionsAfterReadying;
    };
    const Case cases[] = {
        {"from nothing", PAGE_BUFFER_HEAP::DEFAULT_SPARE_LIMIT, 0, 100, 4},
        {"one region's worth", PAGE_BUFFER_HEAP::DEFAULT_SPARE_LIMIT, 0, 32, 1},
        {"spares count", PAGE_BUFFER_HEAP::DEFAULT_SPARE_LIMIT, 64, 100, 4},
        {"all there already", PAGE_BUFFER_HEAP::DEFAULT_SPARE_LIMIT, 96, 90, 3},
        {"no more than the spare limit", region * 2, 0, 200, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PAGE_BUFFER_HEAP heap(c.spareLimit);
        std::vector<unsigned char *> taken;
        for (std::size_t i = 0; i < c.takenBefore; ++i)
            taken.push_back(heap.take(bytes));
        for (unsigned char *b : taken) {
            std::memset(b, 0x5A, bytes);
            ASSERT_TRUE(heap.give(b));
        }
        taken.clear();
        ASSERT_TRUE(heap.prepare(bytes, c.readied));
        EXPECT_EQ(heap.viewCounts().regions, c.regionsAfterReadying);
        EXPECT_EQ(heap.viewCounts().buffersOut, 0);
        // Readying again changes nothing.
        ASSERT_TRUE(heap.prepare(bytes, c.readied));
        EXPECT_EQ(heap.viewCounts().regions, c.regionsAfterReadying);
        const std::size_t fit = std::size_t(c.regionsAfterReadying) * (region / bytes);
        for (std::size_t i = 0; i < std::min(c.readied, fit); ++i) {
            unsigned char *b = heap.take(bytes);
            ASSERT_NE(b, nullptr);
            ASSERT_TRUE(allZero(b, bytes)) << i;
            std::memset(b, 0xC3, bytes);
            taken.push_back(b);
        }
        EXPECT_EQ(heap.viewCounts().regions, c.regionsAfterReadying);
        for (unsigned char *b : taken)
            EXPECT_TRUE(heap.give(b));
        EXPECT_EQ(heap.viewCounts().buffersOut, 0);
    }
}

#ifdef LW_ADDRESS_SANITIZER
// Buffers share regions, so the sanitizer only sees a fault between them
// through the heap's poisoning.
TEST(PageBufferHeapDeathTest, SanitizerCatchesOverflowAndUseAfterGive)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            PAGE_BUFFER_HEAP heap;
            unsigned char *a = heap.take(1000);
            heap.take(1000);
            a[1024] = 1;
        },
        "use-after-poison");
    EXPECT_DEATH(
        {
            PAGE_BUFFER_HEAP heap;
            unsigned char *a = heap.take(4096);
            heap.take(4096);
            heap.give(a);
            a[0] = 1;
        },
        "use-after-poison");
}
#endif

}  // namespace
