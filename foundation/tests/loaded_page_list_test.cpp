/*
 * Checks how a list of loaded pages tracks their count and bytes, and what an eviction by age does
 * to held and unheld pages. The pages come from the session's pool and go back to it at the end,
 * once none is listed.
 */
#include <gtest/gtest.h>

#include <vector>

#include "foundation/tests/test_session.h"
#include "foundation/cache_manager.h"
#include "foundation/loaded_page_list.h"
#include "foundation/page.h"
#include "foundation/page_pool.h"
#include "foundation/tests/library_test.h"

namespace {

class LoadedPages : public LibraryTest {};

TEST_F(LoadedPages, EvictionFreesOldUnheldPagesAndKeepsTheOrder)
{
    TEST_SESSION session;
    CACHE_MANAGER *manager = nullptr;
    session.viewCacheManager(&manager);
    PAGE_POOL *pool = manager->viewPool();
    LOADED_PAGE_LIST list(1500000);
    EXPECT_EQ(list.viewBudget(), 1500000);

    // Ages 1, 9, 2 (held), 8.
    const int32_t ages[] = {1, 9, 2, 8};
    std::vector<PAGE *> pages;
    for (int32_t age : ages) {
        PAGE *page = nullptr;
        pool->allocate(1024, &page);
        ASSERT_NE(page, nullptr);
        page->ageStamp = age;
        list.addPage(page);
        pages.push_back(page);
    }
    list.addPage(pages[0]);  // once only
    pages[2]->holdCount = 1;
    EXPECT_EQ(list.viewCount(), 4u);
    EXPECT_EQ(list.viewBytesHeld(), 4096);

    // Ages 1 and 2 fall under the limit of 5 and leave the list, so 4096 bytes become 2048. Only
    // the unheld page loses its data. Age 9 stays ahead of 8, in the order added.
    list.evictPages(5);
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(list.viewCount(), 2u);
    EXPECT_EQ(list.viewBytesHeld(), 2048);
    EXPECT_EQ(pages[0]->data, nullptr);
    EXPECT_FALSE(pages[0]->inLoadedList);
    EXPECT_NE(pages[2]->data, nullptr);  // held: off the list, bytes kept
    EXPECT_FALSE(pages[2]->inLoadedList);
    LL_Member first = nullptr;
    list.viewAt(0, &first);
    EXPECT_EQ(first, pages[1]);

    list.removePage(pages[3]);
    // Removing an unlisted page changes nothing; the bytes drop by 1024 once.
    list.removePage(pages[3]);
    EXPECT_EQ(list.viewCount(), 1u);
    EXPECT_EQ(list.viewBytesHeld(), 1024);
    EXPECT_FALSE(pages[3]->inLoadedList);

    list.removePage(pages[1]);
    for (PAGE *page : pages)
        pool->deallocate(1024, page);
    EXPECT_FALSE(errorPending());
}

} // namespace
