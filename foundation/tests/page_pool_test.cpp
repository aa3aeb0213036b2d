/*
 * Checks the pool's byte accounting for plain blocks, then how a session supplies a cache manager
 * with its pool. The block tests build a PAGE_POOL with a null owner and compare the charged count
 * after calls to it. The others go through CACHE_MANAGER, first with no session current and then
 * under sessions of differing undo depth. The fixture resets the global error state around each
 * test, so slot 0 holds an error of the running test.
 */
#include <gtest/gtest.h>

#include "foundation/tests/test_session.h"
#include "foundation/cache_manager.h"
#include "foundation/error_slots.h"
#include "foundation/page_pool.h"

namespace {

class PagePoolBlocks : public ::testing::Test {
protected:
    void SetUp() override { resetErrorState(); }
    void TearDown() override { resetErrorState(); }
};

TEST_F(PagePoolBlocks, BlocksAreChargedAndUncharged)
{
    PAGE_POOL pool(nullptr, 5000000);
    void *a = nullptr;
    void *b = nullptr;
    pool.allocate(&a, 100, 0, FALSE);
    pool.allocate(&b, 28, 7, TRUE);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // 100 + 28: the charge is the sizes asked for, with no rounding or block overhead added.
    EXPECT_EQ(pool.viewChargedBytes(), 128);
    pool.deallocate(a, 100, 0);
    EXPECT_EQ(pool.viewChargedBytes(), 28);
    pool.deallocate(nullptr, 50, 0);  // a null block is not uncharged
    EXPECT_EQ(pool.viewChargedBytes(), 28);
    pool.deallocate(b, 28, 7);
    EXPECT_EQ(pool.viewChargedBytes(), 0);
    EXPECT_EQ(pool.viewUnplacedBytes(), 0);
    EXPECT_FALSE(errorPending());
}

TEST_F(PagePoolBlocks, NegativeSizeIsRefusedWithoutCharge)
{
    PAGE_POOL pool(nullptr, 5000000);
    // Starts non-null, so the null check below proves that the refused call wrote the pointer.
    void *block = reinterpret_cast<void *>(1);
    pool.allocate(&block, -4, 0, FALSE);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(errorCode[0], ERR_OUT_OF_MEMORY);
    EXPECT_STREQ(errorWhere[0], "PAGE_POOL::allocate( )");
    EXPECT_EQ(pool.viewChargedBytes(), 0);
}

TEST_F(PagePoolBlocks, CacheManagerNeedsASession)
{
    ASSERT_EQ(SESSION_SERVICES::current(), nullptr);
    CACHE_MANAGER manager;
    EXPECT_EQ(errorCode[0], -19800);
    EXPECT_STREQ(errorMessage[0], "session is not initialized");
    EXPECT_STREQ(errorWhere[0], "CACHE_MANAGER::CACHE_MANAGER()");
    EXPECT_EQ(manager.viewPool(), nullptr);
}

TEST_F(PagePoolBlocks, SessionOwnsManagerAndPool)
{
    struct Case {
        int32_t undoLevels;
        int32_t expected;
    };
    // Levels are held to 1 through 25: 0 and -3 become 1, 40 becomes 25.
    const Case cases[] = {{1, 1}, {7, 7}, {25, 25}, {0, 1}, {-3, 1}, {40, 25}};
    for (const Case &c : cases) {
        TEST_SESSION session(c.undoLevels);
        CACHE_MANAGER *manager = nullptr;
        session.viewCacheManager(&manager);
        ASSERT_NE(manager, nullptr);
        ASSERT_NE(manager->viewPool(), nullptr);
        EXPECT_EQ(manager->viewPool()->viewBudget(), 5000000);
        EXPECT_EQ(manager->viewPool()->viewOwner(), manager);
        EXPECT_EQ(manager->viewDefaultLevels(), c.expected) << c.undoLevels;
        EXPECT_FALSE(errorPending());
    }
}

}  // namespace
