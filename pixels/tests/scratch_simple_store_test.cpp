#include <gtest/gtest.h>

#include "foundation/error_slots.h"
#include "foundation/page.h"
#include "pixels/scratch_manager.h"
#include "pixels/tests/pixel_test_session.h"
#include "kernels/otype.h"
#include "pixels/simple_raster.h"
#include "pixels/tests/memory_test_store.h"

namespace {

class ScratchSimpleStores : public PixelPageSessionTest {};

TEST_F(ScratchSimpleStores, MadeListedAndGivenBack)
{
    SCRATCH_MANAGER *manager = session->viewScratchManager();
    ASSERT_NE(manager, nullptr);
    PIX_STORE *first = nullptr;
    PIX_STORE *second = nullptr;
    manager->viewSimpleStore(&first);
    manager->viewSimpleStore(&second);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_TRUE(first->isSimpleStore());

    // A usable store: pixels written stay.
    first->createDefault(64, 64, OTYPE_RGBA, 32, 32);
    PAGE *page = nullptr;
    first->editPage(2, &page);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    page->data[3] = 9;
    first->freePage(page);
    first->viewPage(2, &page);
    EXPECT_EQ(page->data[3], 9);
    first->freePage(page);

    // Taken off the list, the store is the caller's; removing it again, or
    // a store never listed, changes nothing.
    manager->removeSimpleStore(first);
    manager->removeSimpleStore(first);
    manager->removeSimpleStore(nullptr);
    EXPECT_FALSE(errorPending());
    delete first;
    // `second` is still listed: the session's end deletes it (the
    // sanitizer build would see a leak or a double free).
}

// Removing a store, or deleting it, takes it off the list: the session's
// end must not delete it a second time.
TEST_F(ScratchSimpleStores, RemovedOrDeletedStoresLeaveTheList)
{
    SCRATCH_MANAGER *manager = session->viewScratchManager();
    ASSERT_NE(manager, nullptr);
    PIX_STORE *removed = nullptr;
    PIX_STORE *deleted = nullptr;
    manager->viewSimpleStore(&removed);
    manager->viewSimpleStore(&deleted);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    ASSERT_EQ(manager->viewSimpleStoreCount(), 2u);
    removed->createDefault(16, 16, OTYPE_RGBA, 8, 8);
    removed->freeStorage();
    EXPECT_FALSE(manager->isListed(removed));
    EXPECT_TRUE(manager->isListed(deleted));
    delete removed;
    delete deleted;
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(manager->viewSimpleStoreCount(), 0u);
}

// A kind without scratch stores of its own: the base's come from the
// session's scratch manager.
class PLAIN_STORE : public MEMORY_TEST_STORE {
public:
    void viewScratchStore(PIX_STORE **store) override { PIX_STORE::viewScratchStore(store); }
    using PIX_STORE::releaseScratchStore;
};

TEST_F(ScratchSimpleStores, BaseScratchStoresComeFromTheSession)
{
    PLAIN_STORE store;
    store.createDefault(40, 30, OTYPE_RGBA, 16, 16);
    PIX_STORE *scratch = nullptr;
    store.makeScratchStore(&scratch);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    ASSERT_NE(scratch, nullptr);
    EXPECT_TRUE(scratch->isSimpleStore());
    // Given back, it is off the manager's list: the session's end would
    // otherwise delete it a second time.
    PLAIN_STORE::releaseScratchStore(scratch);
    EXPECT_FALSE(errorPending());

    // A resampling pass through a scratch store leaves nothing behind.
    PLAIN_STORE doubled;
    store.scaleBy(2.0f, 2.0f, &doubled, 72, nullptr);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
}

TEST(ScratchSimpleStoresNoSession, BaseScratchStoreNeedsASession)
{
    resetErrorState();
    PLAIN_STORE store;
    PIX_STORE *scratch = nullptr;
    store.makeScratchStore(&scratch);
    EXPECT_EQ(scratch, nullptr);
    EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
    EXPECT_STREQ(errorWhere[errorLevel], "PIX_STORE::viewScratchStore( PIX_STORE ** )");
    resetErrorState();
}

} // namespace
