// The scratch manager's temporary stores: the kinds it makes, its list, the
// stores that take their copies and scratch work there, and their release.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "pixels/scratch_manager.h"
#include "foundation/ty_path.h"
#include "pixels/curr_pix_store.h"
#include "pixels/raster_file.h"
#include "pixels/tests/page_failures.h"
#include "pixels/tests/pix_store_fixtures.h"
#include "pixels/tests/resample_operations.h"
#include "foundation/tests/page_test_support.h"
#include "platform/file_system.h"

namespace {

// A memory store whose scratch work goes to the session's temporary stores,
// so that its page failures hit operations that hold some.
class TMP_SCRATCH_STORE : public MEMORY_TEST_STORE {
public:
    void viewScratchStore(PIX_STORE **store) override
    {
        ++scratchStoresTaken;
        SCRATCH_MANAGER::ofSession()->viewTmpStore(store, FALSE);
    }
    int32_t scratchStoresTaken = 0;
    using PIX_STORE::releaseScratchStore;
};

class TmpStores : public PixStoreTest {
protected:
    SCRATCH_MANAGER *manager() { return session->viewScratchManager(); }

    // The scratch files the manager named in a folder.
    int scratchFiles() const { return storeFilesIn(temp.path(), "store_"); }

    // A 21 x 13 RGBA store of the given kind on 8 x 8 tiles, every pixel
    // painted and committed; the fixture owns it.
    PIX_STORE *painted(PIX_STORE *store)
    {
        adopt(store);
        store->createWithBackground(21, 13, OTYPE_RGBA, 72.0f, nullptr, 8, 8, 1, 0);
        paint(store, rgbaAt);
        store->commit();
        EXPECT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        return store;
    }
    PIX_STORE *nativeFile()
    {
        TY_PATH path(temp.path("source.ras").c_str());
        return painted(new TY_RASTER_FILE(&path));
    }
    PIX_STORE *rasterFile() { return painted(new RASTER_FILE(Boolean(FALSE), nullptr, RASTER_FILE::newArgs())); }

    void expectSamePixels(PIX_STORE *copy)
    {
        uint32_t w = 0, h = 0;
        copy->viewSize(&w, &h);
        ASSERT_EQ(w, 21u);
        ASSERT_EQ(h, 13u);
        for (int32_t y = 0; y < 13; ++y)
            for (int32_t x = 0; x < 21; ++x) ASSERT_EQ(pixelAt(copy, x, y), rgbaAt(x, y)) << x << "," << y;
    }
};

TEST_F(TmpStores, MadeOfTheAskedKindInTheScratchFolder)
{
    const struct {
        Boolean current;
        bool currentKind;
    } cases[] = {{TRUE, true}, {FALSE, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.current ? "current" : "plain");
        PIX_STORE *store = nullptr;
        manager()->viewTmpStore(&store, c.current);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        ASSERT_NE(dynamic_cast<TY_RASTER_FILE *>(store), nullptr);
        EXPECT_EQ(dynamic_cast<CURR_PIX_STORE *>(store) != nullptr, c.currentKind);
        EXPECT_TRUE(manager()->isListed(store));
        EXPECT_EQ(manager()->viewTmpStoreCount(), 1u);
        EXPECT_EQ(manager()->viewSimpleStoreCount(), 0u);
        // Nothing is on disk until the store is created, then its file is
        // one of the scratch folder's.
        EXPECT_EQ(scratchFiles(), 0);
        store->createDefault(20, 10, OTYPE_RGBA, 16, 16);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(scratchFiles(), 1);

        session->releaseTmpStore(&store);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(store, nullptr);
        EXPECT_EQ(manager()->viewTmpStoreCount(), 0u);
        EXPECT_EQ(scratchFiles(), 0);
    }
}

TEST_F(TmpStores, OnlyListedStoresAreTakenOffOrReplaced)
{
    PIX_STORE *a = nullptr;
    PIX_STORE *b = nullptr;
    manager()->viewTmpStore(&a, FALSE);
    manager()->viewTmpStore(&b, FALSE);
    ASSERT_FALSE(errorPending());
    TY_PATH elsewhere(temp.path("other.ras").c_str());
    TY_RASTER_FILE unlisted(&elsewhere);

    manager()->removeTmpStore(&unlisted);
    manager()->removeTmpStore(nullptr);
    EXPECT_EQ(manager()->viewTmpStoreCount(), 2u);
    EXPECT_TRUE(manager()->isListed(a));
    EXPECT_TRUE(manager()->isListed(b));

    manager()->removeTmpStore(a);
    manager()->removeTmpStore(a);
    EXPECT_EQ(manager()->viewTmpStoreCount(), 1u);
    EXPECT_FALSE(manager()->isListed(a));

    // The swap of a picture's scratch store: the new one in the old one's
    // stead, never listed twice.
    manager()->replaceTmpStore(b, a);
    manager()->replaceTmpStore(nullptr, a);
    EXPECT_EQ(manager()->viewTmpStoreCount(), 1u);
    EXPECT_TRUE(manager()->isListed(a));
    EXPECT_FALSE(manager()->isListed(b));
    EXPECT_FALSE(errorPending());

    // A listed store deleted by its user leaves the list with it.
    delete a;
    EXPECT_EQ(manager()->viewTmpStoreCount(), 0u);
    delete b;
    // One left listed, created and open: the session's end deletes it.
    PIX_STORE *left = nullptr;
    manager()->viewTmpStore(&left, TRUE);
    left->createDefault(20, 10, OTYPE_RGBA, 16, 16);
    EXPECT_FALSE(errorPending());
}

TEST_F(TmpStores, TheManagerDeletesWhatIsStillListedAndItsFiles)
{
    std::string folder = temp.path("own/");
    TY_PATH path(folder.c_str());
    auto *own = new SCRATCH_MANAGER(&path);
    ASSERT_FALSE(errorPending());
    for (Boolean current : {TRUE, FALSE}) {
        PIX_STORE *store = nullptr;
        own->viewTmpStore(&store, current);
        ASSERT_NE(store, nullptr);
        store->createDefault(20, 10, OTYPE_RGBA, 16, 16);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    PIX_STORE *simple = nullptr;
    own->viewSimpleStore(&simple);
    ASSERT_NE(simple, nullptr);
    EXPECT_EQ(storeFilesIn(folder, "store_"), 2);
    // The sanitizer build sees any store left behind or deleted twice.
    delete own;
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(storeFilesIn(folder, "store_"), 0);
}

TEST_F(TmpStores, AManagerWithoutAFolderMakesNoStore)
{
    SCRATCH_MANAGER none(nullptr);
    TY_PATH path(temp.path("stale.ras").c_str());
    TY_RASTER_FILE stale(&path);
    for (Boolean current : {TRUE, FALSE}) {
        // Whatever the pointer held, the caller is left with none.
        PIX_STORE *store = &stale;
        none.viewTmpStore(&store, current);
        EXPECT_EQ(store, nullptr);
        EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
        EXPECT_STREQ(errorWhere[errorLevel], "SCRATCH_MANAGER::viewTmpStore( PIX_STORE **, Boolean )");
        resetErrorState();
    }
    EXPECT_EQ(none.viewTmpStoreCount(), 0u);
}

TEST_F(TmpStores, NativeFileDuplicateIsATemporaryCopyGivenBackThroughTheSession)
{
    PIX_STORE *source = nativeFile();
    PIX_STORE *copy = nullptr;
    source->duplicate(&copy);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    ASSERT_NE(dynamic_cast<TY_RASTER_FILE *>(copy), nullptr);
    EXPECT_NE(copy, source);
    EXPECT_TRUE(copy->isAcquired());
    EXPECT_TRUE(manager()->isListed(copy));
    EXPECT_EQ(manager()->viewTmpStoreCount(), 1u);
    ASSERT_NO_FATAL_FAILURE(expectSamePixels(copy));
    EXPECT_EQ(scratchFiles(), 1);

    session->releaseTmpStore(&copy);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(copy, nullptr);
    EXPECT_EQ(manager()->viewTmpStoreCount(), 0u);
    EXPECT_EQ(scratchFiles(), 0);
    // A cleared pointer, or none at all, is nothing to give back.
    session->releaseTmpStore(&copy);
    session->releaseTmpStore(nullptr);
    EXPECT_FALSE(errorPending());
    ASSERT_NO_FATAL_FAILURE(expectSamePixels(source));
}

TEST_F(TmpStores, RasterFileDuplicateIsASimpleCopy)
{
    PIX_STORE *source = rasterFile();
    const struct {
        const char *name;
        std::function<void(PIX_STORE *, PIX_STORE **)> run;
    } cases[] = {
        {"plain", [](PIX_STORE *s, PIX_STORE **out) { s->duplicate(out); }},
        {"without a manager", [](PIX_STORE *s, PIX_STORE **out) { s->duplicate(static_cast<OP_RASTER_MGR *>(nullptr), out); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PIX_STORE *copy = nullptr;
        c.run(source, &copy);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        ASSERT_NE(copy, nullptr);
        EXPECT_TRUE(copy->isSimpleStore());
        EXPECT_TRUE(manager()->isListed(copy));
        EXPECT_EQ(manager()->viewSimpleStoreCount(), 1u);
        ASSERT_NO_FATAL_FAILURE(expectSamePixels(copy));
        session->releaseTmpStore(&copy);
        EXPECT_FALSE(errorPending());
        EXPECT_EQ(manager()->viewSimpleStoreCount(), 0u);
    }
}

// File-kept stores do their scratch work in temporary stores; every one is
// given back and its file gone when the operation returns.
TEST_F(TmpStores, FileKeptStoresResampleThroughTemporaryStores)
{
    const struct {
        const char *name;
        std::function<PIX_STORE *()> make;
    } kinds[] = {{"native file", [this] { return nativeFile(); }}, {"raster file", [this] { return rasterFile(); }}};
    const struct {
        const char *name;
        std::function<void(PIX_STORE *, PIX_STORE *)> run;
    } operations[] = {
        {"scale", [](PIX_STORE *s, PIX_STORE *d) { s->scaleBy(2.0f, 0.5f, d, 0, nullptr); }},
        {"rotate", [](PIX_STORE *s, PIX_STORE *d) { s->rotate(0.4f, d, nullptr, FALSE); }},
    };
    for (const auto &kind : kinds) {
        PIX_STORE *source = kind.make();
        PIX_STORE *scratch = nullptr;
        source->makeScratchStore(&scratch);
        ASSERT_FALSE(errorPending()) << kind.name << ": " << errorMessage[errorLevel];
        EXPECT_NE(dynamic_cast<TY_RASTER_FILE *>(scratch), nullptr) << kind.name;
        EXPECT_TRUE(manager()->isListed(scratch)) << kind.name;
        scratch->createDefault(20, 10, OTYPE_RGBA, 16, 16);
        TMP_SCRATCH_STORE::releaseScratchStore(scratch);
        EXPECT_FALSE(errorPending()) << kind.name;
        EXPECT_EQ(manager()->viewTmpStoreCount(), 0u) << kind.name;
        EXPECT_EQ(scratchFiles(), 0) << kind.name;

        for (const auto &op : operations) {
            SCOPED_TRACE(std::string(kind.name) + " " + op.name);
            PIX_STORE *destination = adopt(new MEMORY_TEST_STORE());
            op.run(source, destination);
            ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
            EXPECT_EQ(manager()->viewTmpStoreCount(), 0u);
            EXPECT_EQ(scratchFiles(), 0);
        }
    }
}

// A failure anywhere inside an operation still gives every temporary store
// back, and leaves none of their files.
TEST_F(TmpStores, FailuresLeaveNoTemporaryStoreListed)
{
    auto *src = static_cast<TMP_SCRATCH_STORE *>(adopt(new TMP_SCRATCH_STORE()));
    src->createWithBackground(20, 12, OTYPE_RGBA, 72.0f, nullptr, 8, 8, 1, 0);
    ASSERT_NO_FATAL_FAILURE(paint(src, rgbaAt));
    src->commit();
    // The perspective mapping works without a scratch store, and so does a
    // two-factor resize, which runs both directions band by band.
    for (const RESAMPLE_OPERATION &c : resampleOperations(false)) {
        SCOPED_TRACE(c.name);
        src->scratchStoresTaken = 0;
        failEachPageOperation(src, [&] {
            c.run(src, adopt(new MEMORY_TEST_STORE()));
            EXPECT_EQ(manager()->viewTmpStoreCount(), 0u);
            EXPECT_EQ(scratchFiles(), 0);
        });
        if (std::string(c.name) == "scale") {
            EXPECT_EQ(src->scratchStoresTaken, 0);
        } else {
            EXPECT_GT(src->scratchStoresTaken, 0);
        }
    }
}

TEST(TmpStoresNoSession, StoresWithoutASessionHaveNoScratchManager)
{
    resetErrorState();
    TEMP_DIR temp;
    TY_PATH path(temp.path("alone.ras").c_str());
    TY_RASTER_FILE store(&path);
    const struct {
        const char *where;
        std::function<void(PIX_STORE **)> run;
    } cases[] = {
        {"TY_RASTER_FILE::duplicate( PIX_STORE ** )", [&](PIX_STORE **out) { store.duplicate(out); }},
        {"TY_RASTER_FILE::viewScratchStore( PIX_STORE ** )", [&](PIX_STORE **out) { store.makeScratchStore(out); }},
    };
    for (const auto &c : cases) {
        PIX_STORE *out = &store;
        c.run(&out);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
        EXPECT_STREQ(errorWhere[errorLevel], c.where);
        resetErrorState();
    }
}

} // namespace
