#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/page.h"
#include "foundation/page_buffer_heap.h"
#include "foundation/page_pool.h"
#include "foundation/tests/page_test_support.h"

namespace {

using PagePool = PageSessionTest;

TEST_F(PagePool, PoolPageStandsForTwiceItsSize)
{
    const int32_t charged = pool->viewChargedBytes();
    const int32_t unplaced = pool->viewUnplacedBytes();
    PAGE *page = nullptr;
    pool->allocate(16384, &page);
    ASSERT_NE(page, nullptr);
    // The page and its buffer stand for twice the page size; the persistent
    // object's own blocks come from the pool as well.
    const int32_t added = pool->viewChargedBytes() - charged;
    EXPECT_GT(added, 32768);
    EXPECT_LT(added, 32768 + 128);
    EXPECT_EQ(pool->viewUnplacedBytes() - unplaced, 16384);

    EXPECT_EQ(page->viewPageNo(), -1);
    EXPECT_EQ(page->viewPageSize(), 16384);
    EXPECT_TRUE(page->notLoaded);
    EXPECT_EQ(page->viewRefCount(), 0);
    EXPECT_EQ(page->viewAllRefCount(), 1);
    for (int32_t i = 0; i < 16384; ++i)
        ASSERT_EQ(page->data[i], 0) << i;

    pool->releaseBuffer(page);
    EXPECT_EQ(pool->viewChargedBytes() - charged, added - 16384);
    EXPECT_EQ(pool->viewUnplacedBytes(), unplaced);
    pool->deallocate(16384, page);
    EXPECT_EQ(pool->viewChargedBytes(), charged);
    EXPECT_FALSE(errorPending());
}

TEST_F(PagePool, ReleaseBufferWithoutDataChangesNothing)
{
    PAGE *page = newPage(3, 64, 7);
    pool->releaseBuffer(page);
    EXPECT_EQ(page->data, nullptr);
    const int32_t charged = pool->viewChargedBytes();
    const int32_t unplaced = pool->viewUnplacedBytes();
    pool->releaseBuffer(page);
    EXPECT_EQ(pool->viewChargedBytes(), charged);
    EXPECT_EQ(pool->viewUnplacedBytes(), unplaced);
    pool->deallocate(64, page);
}

TEST_F(PagePool, ParkedPageLivesUntilItsLastHolderFreesIt)
{
    PAGE *page = newPage(1, 32, 1);
    page->holdCount = 1;
    pool->parkHeldPage(page, "TEST::park( )");
    EXPECT_EQ(console, "Warning : TEST::park( )  : A page being referenced is removed\n");
    EXPECT_TRUE(page->parked);
    EXPECT_EQ(pool->viewParkedCount(), 1);
    EXPECT_EQ(page->data[0], 1);  // still usable by its holder
    page->holdCount = 0;
    pool->releaseParkedPage(page);
    EXPECT_EQ(pool->viewParkedCount(), 0);
    EXPECT_FALSE(errorPending());
}

// copyPixels with one-byte pixels: sampled blocks of a 4 x 4 source.
TEST_F(PagePool, CopyPixelsSamplesRowsAndColumns)
{
    struct Case {
        const char *name;
        int32_t sourceX, sourceY, targetRow, targetX, targetY, step;
        std::vector<int> expected;  // target bytes, 0 where nothing was copied
    };
    const Case cases[] = {
        {"step 2 from origin", 0, 0, 2, 0, 0, 2, {0, 2, 8, 10, 0, 0, 0, 0}},
        {"step 1 offset source", 1, 2, 2, 0, 0, 1, {9, 10, 13, 14, 0, 0, 0, 0}},
        {"target column 1", 0, 0, 2, 1, 0, 1, {0, 0, 0, 4, 0, 8, 0, 12}},
        {"source ends first", 0, 3, 2, 0, 0, 1, {12, 13, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        PAGE *source = newPage(0, 16, 0);
        for (int i = 0; i < 16; ++i)
            source->data[i] = (unsigned char)i;
        PAGE *target = newPage(1, 8, 0);
        target->copyPixels(source, 1, 4, c.sourceX, c.sourceY, c.targetRow, c.targetX, c.targetY, c.step);
        std::vector<int> got(target->data, target->data + 8);
        EXPECT_EQ(got, c.expected) << c.name;
        pool->deallocate(16, source);
        pool->deallocate(8, target);
    }
    EXPECT_FALSE(errorPending());
}

TEST_F(PagePool, CopyDataTakesBytesAndMarksLoaded)
{
    PAGE *source = newPage(1, 16, 9);
    PAGE *copy = nullptr;
    pool->allocate(16, &copy);
    ASSERT_TRUE(copy->notLoaded);
    copy->copyData(source);
    EXPECT_FALSE(copy->notLoaded);
    EXPECT_EQ(copy->data[15], 9);
    pool->deallocate(16, source);
    pool->deallocate(16, copy);
}

// Pages of several sizes made, filled, dropped and made again in an
// interleaved order: buffers are recycled, yet the pool's counts follow
// the page sizes exactly and every new page is zero.
TEST_F(PagePool, RecycledBuffersKeepCountsExactAndNewPagesZero)
{
    const int32_t charged = pool->viewChargedBytes();
    const int32_t unplaced = pool->viewUnplacedBytes();
    const int32_t sizes[] = {16384, 65536, 100, 65536, 12288, 16384};
    std::vector<PAGE *> pages;
    int32_t pageBytes = 0;
    int32_t objectBytes = -1;  // the persistent object's blocks per page
    for (int round = 0; round < 4; ++round) {
        for (int32_t size : sizes) {
            PAGE *page = nullptr;
            const int32_t before = pool->viewChargedBytes();
            pool->allocate(size, &page);
            ASSERT_NE(page, nullptr);
            if (objectBytes < 0)
                objectBytes = pool->viewChargedBytes() - before - 2 * size;
            EXPECT_EQ(pool->viewChargedBytes() - before, 2 * size + objectBytes) << round;
            for (int32_t i = 0; i < size; ++i)
                ASSERT_EQ(page->data[i], 0) << "round " << round << " size " << size << " byte " << i;
            std::memset(page->data, 0x5A, std::size_t(size));
            pages.push_back(page);
            pageBytes += size;
        }
        // Drop every other page: their buffers wait for the next round.
        for (std::size_t i = pages.size(); i-- > 0;) {
            if (i % 2 == 0)
                continue;
            const int32_t size = pages[i]->viewPageSize();
            pool->deallocate(size, pages[i]);
            pageBytes -= size;
            pages.erase(pages.begin() + std::ptrdiff_t(i));
        }
        EXPECT_EQ(pool->viewUnplacedBytes() - unplaced, pageBytes);
        EXPECT_EQ(pool->viewChargedBytes() - charged, 2 * pageBytes + objectBytes * int32_t(pages.size()));
    }
    for (PAGE *page : pages)
        pool->deallocate(page->viewPageSize(), page);
    EXPECT_EQ(pool->viewChargedBytes(), charged);
    EXPECT_EQ(pool->viewUnplacedBytes(), unplaced);
    EXPECT_FALSE(errorPending());
}

// A page deleted after its session (and pool) has gone still gives its
// buffer back; the sanitizer build reports it as a leak otherwise.
TEST_F(PagePool, BufferOutlivingItsPoolGoesBack)
{
    const int64_t out = PAGE_BUFFER_HEAP::process().viewCounts().buffersOut;
    PAGE *page = nullptr;
    pool->allocate(65536, &page);
    ASSERT_NE(page, nullptr);
    page->data[65535] = 3;
    delete session;
    session = nullptr;
    pool = nullptr;
    ASSERT_EQ(PAGE_POOL::viewSessionPool(), nullptr);
    delete page;
    EXPECT_EQ(PAGE_BUFFER_HEAP::process().viewCounts().buffersOut, out);
}

}  // namespace
