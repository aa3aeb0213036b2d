// The page caches a persistent object file keeps for its rasters while they
// are out of memory.
#include <gtest/gtest.h>

#include <string>

#include "foundation/tests/test_session.h"
#include "foundation/cache_manager.h"
#include "foundation/page.h"
#include "foundation/page_cache.h"
#include "foundation/page_cache_holder.h"
#include "foundation/page_cache_key.h"
#include "foundation/pers_object_file.h"
#include "foundation/persd_array.h"
#include "foundation/tests/library_test.h"
#include "foundation/tests/numbered_pers_file.h"
#include "foundation/ty_path.h"
#include "platform/file_system.h"
#include "platform/temp_folder.h"

namespace {

constexpr int32_t CACHED_PAGE_BYTES = 64;

typedef NUMBERED_PERS_FILE TEST_FILE;

// A raster (type 212) whose pages live only in its page cache, as the paged
// in-memory raster keeps them.
class TEST_RASTER : public PERS_OBJECT, public PAGE_CACHE_HOLDER {
public:
    explicit TEST_RASTER(PAGE_CACHE *cache) : PERS_OBJECT(newPersArgs(212, 80, 8)), cache(cache) {}
    ~TEST_RASTER() override
    {
        if (cache == nullptr)
            return;
        CACHE_MANAGER *manager = nullptr;
        SESSION_SERVICES::current()->viewCacheManager(&manager);
        manager->release(cache);
    }
    void detachPageCache(PAGE_CACHE **cache_ptr) override
    {
        *cache_ptr = cache;
        cache = nullptr;
    }
    void softCommit() override
    {
        ++softCommits;
        Boolean full = FALSE;
        cache->softCommit(&full);
        if (full) {
            cache->dropOldestLevel();
            cache->softCommit(&full);
        }
    }

    PAGE_CACHE *cache;
    int32_t softCommits = 0;
};

class PersFilePageCaches : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        session = new TEST_SESSION(3);
        session->viewCacheManager(&manager);
        base = systemTempFolder() + "pers-caches-" + std::to_string(currentProcessId());
        fileName = base + ".pof";
        deleteFile(fileName.c_str());
        path.setPathName(fileName.c_str());
    }
    void TearDown() override
    {
        delete session;
        deleteFile(fileName.c_str());
        LibraryTest::TearDown();
    }
    // A cache of its own for one raster, held once.
    PAGE_CACHE *fetchCache(const char *name)
    {
        TY_PATH key_path((base + name).c_str());
        PAGE_CACHE_KEY key(0, &key_path, 0);
        PAGE_CACHE *cache = nullptr;
        Boolean created = FALSE;
        manager->fetch(&key, CACHED_PAGE_BYTES, -1, &cache, &created);
        EXPECT_FALSE(errorPending());
        return cache;
    }
    static void edit(PAGE_CACHE *cache, unsigned char value)
    {
        PAGE *page = nullptr;
        cache->editPage(0, &page);
        ASSERT_NE(page, nullptr);
        page->data[0] = value;
        page->notLoaded = FALSE;
        cache->freePage(page);
    }
    static int view(PAGE_CACHE *cache)
    {
        PAGE *page = nullptr;
        cache->viewPage(0, &page);
        int value = page != nullptr ? page->data[0] : -1;
        cache->freePage(page);
        return value;
    }

    TEST_SESSION *session = nullptr;
    CACHE_MANAGER *manager = nullptr;
    std::string base;
    std::string fileName;
    TY_PATH path;
};

TEST_F(PersFilePageCaches, UnloadParksRasterCachesUntilTheRasterTakesThemBack)
{
    TEST_FILE file(&path);
    file.create(0);
    PAGE_CACHE *cache = fetchCache("a");
    TEST_RASTER *raster = new TEST_RASTER(cache);
    TEST_RASTER *bare = new TEST_RASTER(nullptr);
    PERSD_ARRAY *array = new PERSD_ARRAY(4, 1, PERSD_ARRAY::newArgs());
    for (PERS_OBJECT *object : {static_cast<PERS_OBJECT *>(raster), static_cast<PERS_OBJECT *>(bare),
                                static_cast<PERS_OBJECT *>(array)})
        file.addObject(object);
    ASSERT_FALSE(errorPending());
    const int32_t id = raster->viewObjectId();
    ASSERT_NO_FATAL_FAILURE(edit(cache, 7));

    file.unloadKeepingCaches();
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(file.viewLoadedCount(), 0);
    // Only the raster that had a cache left one behind, named by its id and
    // still held, with its unsaved page.
    ASSERT_EQ(file.viewParkedCacheCount(), 1);
    EXPECT_EQ(cache->viewOwnerId(), id);
    EXPECT_EQ(cache->viewHolders(), 1);
    EXPECT_EQ(view(cache), 7);

    PAGE_CACHE *taken = nullptr;
    Boolean found = TRUE;
    file.takePageCache(id + 100, &taken, &found);
    EXPECT_FALSE(found);
    EXPECT_EQ(taken, nullptr);
    EXPECT_FALSE(file.takeParkedPageCache(id + 100, &taken));
    file.takePageCache(id, &taken, &found);
    EXPECT_TRUE(found);
    EXPECT_EQ(taken, cache);
    EXPECT_EQ(file.viewParkedCacheCount(), 0);
    // Taken once, it is gone from the list.
    EXPECT_FALSE(file.takeParkedPageCache(id, &taken));
    EXPECT_EQ(taken, nullptr);

    // Parked again by hand, the other name finds it.
    file.parkPageCache(cache);
    EXPECT_TRUE(file.takeParkedPageCache(id, &taken));
    EXPECT_EQ(taken, cache);
    manager->release(cache);
    file.release(FALSE);
    EXPECT_FALSE(errorPending());
}

TEST_F(PersFilePageCaches, ParkedCachesFollowTheFilesStepsAndOutliveASoftCommit)
{
    TEST_FILE file(&path);
    file.create(0);
    PAGE_CACHE *cache = fetchCache("b");
    TEST_RASTER *raster = new TEST_RASTER(cache);
    file.addObject(raster);
    file.setRoot(raster);
    file.commit();
    ASSERT_FALSE(errorPending());
    const int32_t id = raster->viewObjectId();

    // Loaded rasters close their step with the file's.
    edit(cache, 1);
    file.softCommit();
    EXPECT_EQ(raster->softCommits, 1);
    ASSERT_NO_FATAL_FAILURE(edit(cache, 2));
    file.softCommit();
    EXPECT_EQ(raster->softCommits, 2);
    ASSERT_FALSE(errorPending());

    // A soft rollback unloads the raster; its cache is parked.  A soft
    // commit closes the parked cache's step too and keeps it: the cache
    // holds the raster's only copy of its pixels.
    file.softRollback();
    ASSERT_FALSE(errorPending());
    ASSERT_EQ(file.viewParkedCacheCount(), 1);
    ASSERT_NO_FATAL_FAILURE(edit(cache, 3));
    file.softCommit();
    ASSERT_FALSE(errorPending());
    ASSERT_EQ(file.viewParkedCacheCount(), 1);
    EXPECT_EQ(view(cache), 3);

    // Undo and redo step the parked cache with the file (the first undo
    // leaves the empty step the soft commit opened).
    const int after_undo[] = {3, 2, 1};
    for (int expected : after_undo) {
        Boolean moved = FALSE;
        file.undo(&moved);
        ASSERT_FALSE(errorPending()) << errorWhere[0];
        EXPECT_EQ(view(cache), expected);
    }
    file.redo();
    EXPECT_EQ(view(cache), 2);
    file.redoAll();
    EXPECT_EQ(view(cache), 3);
    file.undoAll();
    EXPECT_EQ(view(cache), 0);
    file.redoAll();
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(view(cache), 3);

    PAGE_CACHE *taken = nullptr;
    EXPECT_TRUE(file.takeParkedPageCache(id, &taken));
    EXPECT_EQ(taken, cache);
    manager->release(cache);
    file.release(FALSE);
    EXPECT_FALSE(errorPending());
}

TEST_F(PersFilePageCaches, AFileGivesItsParkedCachesBackWhenItGoes)
{
    PAGE_CACHE *cache = fetchCache("c");
    {
        TEST_FILE file(&path);
        file.create(0);
        TEST_RASTER *raster = new TEST_RASTER(cache);
        file.addObject(raster);
        ASSERT_NO_FATAL_FAILURE(edit(cache, 5));
        file.flushAndUnload();
        ASSERT_FALSE(errorPending());
        ASSERT_EQ(file.viewParkedCacheCount(), 1);
        EXPECT_EQ(cache->viewHolders(), 1);
        file.release(FALSE);
    }
    EXPECT_FALSE(errorPending());
    // Released by its last holder, the cache waits emptied for a next fetch.
    EXPECT_EQ(cache->viewHolders(), 0);
    EXPECT_EQ(view(cache), 0);
}

TEST_F(PersFilePageCaches, UnloadingWithoutKeepingCachesLetsRastersReleaseThem)
{
    TEST_FILE file(&path);
    file.create(0);
    PAGE_CACHE *cache = fetchCache("d");
    file.addObject(new TEST_RASTER(cache));
    ASSERT_NO_FATAL_FAILURE(edit(cache, 9));
    file.unloadObjects();
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(file.viewParkedCacheCount(), 0);
    EXPECT_EQ(cache->viewHolders(), 0);
    file.release(FALSE);
}

} // namespace
