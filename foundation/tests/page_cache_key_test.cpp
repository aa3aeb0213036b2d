/*
 * Checks that two page cache keys count as the same only when time, path and id all agree, and
 * that a key owns its path.
 */
#include <gtest/gtest.h>

#include "foundation/page_cache_key.h"
#include "foundation/tests/library_test.h"
#include "foundation/ty_path.h"

namespace {

class PageCacheKeyTest : public LibraryTest {};

TEST_F(PageCacheKeyTest, SameOnlyWhenAllThreeAgree)
{
    TY_PATH path("/data/a.pic");
    TY_PATH other("/data/b.pic");
    PAGE_CACHE_KEY key(100, &path, 3);
    struct Case {
        int32_t time;
        const TY_PATH *path;
        int32_t id;
        bool same;
    } cases[] = {
        {100, &path, 3, true},
        {101, &path, 3, false},
        {100, &other, 3, false},
        {100, &path, 0, false},
        {100, nullptr, 3, false},
    };
    for (const Case &c : cases) {
        PAGE_CACHE_KEY probe(c.time, c.path, c.id);
        EXPECT_EQ(key.isSameAs(&probe) != 0, c.same) << c.time << " " << c.id;
    }
}

TEST_F(PageCacheKeyTest, KeepsItsOwnPathCopy)
{
    TY_PATH path("/data/a.pic");
    PAGE_CACHE_KEY key(7, &path, 1);
    // Changing the caller's object afterwards shows that the key copied the path: it must still
    // answer /data/a.pic.
    path.setPathName("/elsewhere");
    EXPECT_STREQ(key.viewPath()->viewString(), "/data/a.pic");
    PAGE_CACHE_KEY copy;
    copy.copyFrom(&key);
    EXPECT_TRUE(copy.isSameAs(&key));
    // Differing pointers prove that copyFrom duplicates the path object, so the two keys share
    // none.
    EXPECT_NE(copy.viewPath(), key.viewPath());
    EXPECT_EQ(copy.viewCreationTime(), 7);
    EXPECT_EQ(copy.viewFileId(), 1);
}

} // namespace
