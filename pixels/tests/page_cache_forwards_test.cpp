// The calls the page-cache kinds of store pass to their cache, on a store
// that has no cache: one answer for every kind.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "foundation/pages.h"
#include "pixels/fast_raster.h"
#include "pixels/raster.h"
#include "pixels/tests/pixel_test_session.h"

namespace {

// The stores are only constructed, never given a size or pages, so each call meets a store without
// its cache.
class PageCacheForwards : public PixelPageSessionTest {};

TEST_F(PageCacheForwards, WithoutACacheListsAreNullAndNothingChanges)
{
    const struct {
        const char *kind;
        std::function<PIX_STORE *()> make;
    } kinds[] = {
        {"raster", [] { return static_cast<PIX_STORE *>(new RASTER(RASTER::newArgs())); }},
        {"fast raster", [] { return static_cast<PIX_STORE *>(new FAST_RASTER()); }},
    };
    for (const auto &k : kinds) {
        // Owns the store for one pass of the loop and deletes it before the next kind is made.
        std::unique_ptr<PIX_STORE> store(k.make());
        ASSERT_FALSE(errorPending()) << k.kind;
        // A caller's stale list never comes back as if it were the store's.
        PAGES *stale = reinterpret_cast<PAGES *>(&stale);
        // Set to a non-null marker before each call, so a null afterwards proves that the call
        // wrote it. The marker is only compared, never followed.
        PAGES *pages = stale;
        store->viewModifiedPages(&pages);
        EXPECT_EQ(pages, nullptr) << k.kind;
        pages = stale;
        store->viewAllPages(&pages);
        EXPECT_EQ(pages, nullptr) << k.kind;
        pages = stale;
        store->viewLatestModifiedPages(&pages);
        EXPECT_EQ(pages, nullptr) << k.kind;
        EXPECT_EQ(store->viewLayerLevelCount(), 0) << k.kind;
        // No current layer is reported as -1, since 0 is a valid level.
        EXPECT_EQ(store->viewCurrLayerLevel(), -1) << k.kind;
        EXPECT_FALSE(store->canUndo()) << k.kind;
        EXPECT_FALSE(store->canRedo()) << k.kind;
        // From here on the calls need only return without an error; the slots are read once, after
        // the last of them.
        store->undoAll();
        store->redoAll();
        store->softRollback();
        store->softCommit();
        store->mark();
        store->freeze();
        store->defrozen();
        store->unBuild();
        store->refreshCache();
        store->cleanup(0);
        store->adjustLayerLevels(2);
        store->setCurrLayerLevel(1);
        store->updateCurrentLayer();
        store->flushCurrLayer(TRUE);
        Boolean updated = FALSE;
        store->switchToLayer(1, &updated);
        EXPECT_FALSE(updated) << k.kind;
        EXPECT_FALSE(errorPending()) << k.kind << ": " << errorWhere[errorLevel];
        // Keeps an error of one kind from being blamed on the next.
        resetErrorState();
    }
}

}  // namespace
