#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/page.h"
#include "foundation/page_cache.h"
#include "foundation/sm_file.h"
#include "foundation/v787_file.h"
#include "foundation/pages.h"
#include "foundation/tests/mem_pers_file.h"
#include "foundation/tests/numbered_pers_file.h"
#include "foundation/op_raster_mgr.h"
#include "foundation/ty_path.h"
#include "pixels/tests/pixel_test_session.h"
#include "kernels/otype.h"
#include "pixels/store_picture.h"
#include "pixels/raster_file.h"

namespace {

class RasterFile : public PixelPageSessionTest {
protected:
    // A 300 x 200 RGBA raster file whose pages live in the memory file.
    RASTER_FILE *makeRaster()
    {
        auto *raster = new RASTER_FILE(Boolean(FALSE), &file, RASTER_FILE::newArgs());
        raster->createDefault(300, 200, OTYPE_RGBA, 128, 128);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        return raster;
    }

    void paint(PIX_STORE *store, int32_t n, unsigned char seed)
    {
        PAGE *page = nullptr;
        store->editPage(n, &page);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        for (int32_t i = 0; i < 65536; ++i)
            page->data[i] = static_cast<unsigned char>(i * 3 + seed);
        store->freePage(page);
    }

    void expectPainted(PIX_STORE *store, int32_t n, unsigned char seed)
    {
        PAGE *page = nullptr;
        store->viewPage(n, &page);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        ASSERT_NE(page->data, nullptr);
        for (int32_t i = 0; i < 65536; i += 101)
            ASSERT_EQ(page->data[i], static_cast<unsigned char>(i * 3 + seed)) << n << " " << i;
        store->freePage(page);
    }

    MEM_PERS_FILE file;
};

TEST_F(RasterFile, PagesAreMadeOnePerTileAndLeaveMemory)
{
    RASTER_FILE *raster = makeRaster();
    PAGES *list = raster->viewPageList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->viewCount(), 6);
    PAGE *page = nullptr;
    Boolean found = FALSE;
    list->viewFirst(&page, &found);
    for (int32_t n = 0; found; ++n) {
        EXPECT_EQ(page->viewPageNo(), n);
        EXPECT_EQ(page->viewPageSize(), 65536);
        EXPECT_EQ(page->data, nullptr);
        list->viewNext(&page, &found);
    }
    EXPECT_EQ(raster->viewOpenCount(), 1);
    EXPECT_EQ(raster->viewEditCount(), 1);
    delete raster;
}

TEST_F(RasterFile, HoldCountsDecideWhenAPageLeavesMemory)
{
    RASTER_FILE *raster = makeRaster();
    PAGE *a = nullptr, *b = nullptr;
    raster->viewPage(2, &a);
    raster->viewPage(2, &b);
    EXPECT_EQ(a, b);
    raster->freePage(a);
    EXPECT_NE(a->data, nullptr);
    raster->freePage(a);
    EXPECT_EQ(a->data, nullptr);
    raster->freePage(a);
    EXPECT_NE(console.find("Inconsitency in reference count"), std::string::npos);
    EXPECT_EQ(a->holdCount, -1);
    // The unmodified, marked and current views are one page.
    PAGE *c = nullptr, *d = nullptr;
    raster->viewUnmodPage(3, &c);
    raster->viewMarkedPage(3, &d);
    EXPECT_EQ(c, d);
    raster->freePage(c);
    raster->freePage(d);
    delete raster;
}

TEST_F(RasterFile, PixelsSavedUnloadedAndReadBackEqual)
{
    RASTER_FILE *raster = makeRaster();
    for (int32_t n = 0; n < 6; ++n)
        ASSERT_NO_FATAL_FAILURE(paint(raster, n, static_cast<unsigned char>(n * 17)));
    // Edits survive their page leaving memory.
    for (int32_t n = 0; n < 6; ++n)
        ASSERT_NO_FATAL_FAILURE(expectPainted(raster, n, static_cast<unsigned char>(n * 17)));
    raster->setResolution(96.5f);
    raster->commit();
    raster->storeTree(&file);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    int32_t id = raster->viewObjectId();
    file.unloadObjects();

    PERS_OBJECT *object = nullptr;
    file.viewObject(id, &object);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel];
    auto *again = dynamic_cast<RASTER_FILE *>(object);
    ASSERT_NE(again, nullptr);
    again->open(TRUE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    BBOX box;
    again->viewBBox(box);
    EXPECT_EQ(box, BBOX(0, 0, 299, 199));
    float resolution = 0;
    again->viewResolution(&resolution);
    EXPECT_EQ(resolution, 96.5f);
    for (int32_t n = 0; n < 6; ++n)
        ASSERT_NO_FATAL_FAILURE(expectPainted(again, n, static_cast<unsigned char>(n * 17)));
    again->close(TRUE);
    file.unloadObjects();
}

// A raster file read back from its file is closed until someone opens it
// (a library's texture, say); a copy made of it then, into the same file
// or into a scratch store, still holds all its pixels, and the original is
// left as closed as it was.
TEST_F(RasterFile, AStoredRasterFileNotOpenedYetCopiesAllItsPixels)
{
    const struct {
        const char *name;
        bool withManager;
    } cases[] = {{"into the file, through its manager", true}, {"into a scratch store", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RASTER_FILE *raster = makeRaster();
        for (int32_t n = 0; n < 6; ++n)
            ASSERT_NO_FATAL_FAILURE(paint(raster, n, static_cast<unsigned char>(n * 29)));
        raster->commit();
        raster->storeTree(&file);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        const int32_t id = raster->viewObjectId();
        file.unloadObjects();
        PERS_OBJECT *object = nullptr;
        file.viewObject(id, &object);
        auto *stored = dynamic_cast<RASTER_FILE *>(object);
        ASSERT_NE(stored, nullptr);
        ASSERT_FALSE(stored->isAcquired());

        OP_RASTER_MGR manager(&file);
        PIX_STORE *copy = nullptr;
        stored->duplicate(c.withManager ? &manager : nullptr, &copy);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel];
        ASSERT_NE(copy, nullptr);
        for (int32_t n = 0; n < 6; ++n)
            ASSERT_NO_FATAL_FAILURE(expectPainted(copy, n, static_cast<unsigned char>(n * 29)));
        EXPECT_FALSE(stored->isAcquired());
        if (SCRATCH_MANAGER *scratch = SESSION_SERVICES::current()->viewScratchManager()) {
            scratch->removeSimpleStore(copy);
            scratch->removeTmpStore(copy);
        }
        delete copy;
        file.unloadObjects();
    }
}

TEST_F(RasterFile, ACopyMadeFromASourceHoldsItsPages)
{
    RASTER_FILE *source = makeRaster();
    for (int32_t n = 0; n < 6; ++n)
        ASSERT_NO_FATAL_FAILURE(paint(source, n, static_cast<unsigned char>(n + 5)));
    auto *copy = new RASTER_FILE(source, &file, RASTER_FILE::newArgs());
    source->duplicate(nullptr, static_cast<PIX_STORE *>(copy));
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    for (int32_t n = 0; n < 6; ++n)
        ASSERT_NO_FATAL_FAILURE(expectPainted(copy, n, static_cast<unsigned char>(n + 5)));
    // The previous page is the copy taken at its first view.
    PAGE *previous = nullptr, *again = nullptr;
    copy->viewPreviousPage(1, &previous);
    ASSERT_FALSE(errorPending());
    ASSERT_NO_FATAL_FAILURE(paint(copy, 1, 99));
    copy->viewPreviousPage(1, &again);
    EXPECT_EQ(previous, again);
    EXPECT_EQ(previous->data[7], static_cast<unsigned char>(7 * 3 + 6));
    copy->freePage(previous);
    copy->freePage(again);
    copy->removePreviousPages();
    copy->viewPreviousPage(1, &again);
    EXPECT_EQ(again->data[7], static_cast<unsigned char>(7 * 3 + 99));
    copy->freePage(again);
    delete copy;
    delete source;
}

TEST_F(RasterFile, DamagedStoredRecordIsRefusedOnOpen)
{
    RASTER_FILE *raster = makeRaster();
    raster->storeTree(&file);
    int32_t id = raster->viewObjectId();
    file.unloadObjects();
    const struct {
        int32_t offset; // from the first stored byte
        int32_t value;
    } cases[] = {{8, 4}, {0, 1201}, {20, 0}, {16, -128}, {52, 0}};
    const MEM_PERS_FILE::ENTITY good = file.entities[id];
    for (const auto &c : cases) {
        file.entities[id] = good;
        putInt32(file.entities[id].data.data(), c.offset, c.value);
        PERS_OBJECT *object = nullptr;
        file.viewObject(id, &object);
        ASSERT_FALSE(errorPending());
        auto *loaded = dynamic_cast<RASTER_FILE *>(object);
        loaded->open(TRUE);
        EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_OBJECT) << c.offset;
        resetErrorState();
        EXPECT_EQ(loaded->viewOpenCount(), 0);
        file.unloadObjects();
    }
}

TEST_F(RasterFile, OperationsOfOtherStoresAreRefused)
{
    RASTER_FILE *raster = makeRaster();
    PAGES *pages = nullptr;
    Boolean moved = FALSE;
    raster->undo(&pages, &moved);
    EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
    resetErrorState();
    raster->merge();
    EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
    resetErrorState();
    raster->softCommit();
    raster->softRollback();
    EXPECT_FALSE(errorPending());
    // Closing for editing a file opened only to read warns and still counts.
    raster->close(FALSE);
    raster->open(TRUE);
    raster->close(FALSE);
    EXPECT_NE(console.find("File is not open for editing"), std::string::npos);
    EXPECT_EQ(raster->viewOpenCount(), 0);
    delete raster;
}


// Bound to a picture, a raster file takes its missing pages from the store
// the picture names for copying; without one they stay zero.
TEST_F(RasterFile, MissingPagesComeFromTheBoundPicturesStore)
{
    std::unique_ptr<RASTER_FILE> a(makeRaster()), b(makeRaster()), c(makeRaster());
    for (int32_t n = 0; n < 6; ++n) {
        ASSERT_NO_FATAL_FAILURE(paint(a.get(), n, 40));
        ASSERT_NO_FATAL_FAILURE(paint(b.get(), n, 50));
        ASSERT_NO_FATAL_FAILURE(paint(c.get(), n, 60));
    }
    // A picture that names one store for copying.
    struct SOURCE_PICTURE : public STORE_PICTURE {
        PIX_STORE *source = nullptr;
        void updateDisplay(TILE *) override {}
        void viewCopySourceStore(PIX_STORE **store) override { *store = source; }
    };
    struct CASE {
        const char *name;
        PIX_STORE *source;
        int seed; // -1: no source, the pages stay zero
    };
    const CASE cases[] = {
        {"first store", a.get(), 40},
        {"second store", b.get(), 50},
        {"third store", c.get(), 60},
        {"no store", nullptr, -1},
    };
    for (const CASE &k : cases) {
        SOURCE_PICTURE picture;
        picture.source = k.source;
        auto *bound = new RASTER_FILE(Boolean(FALSE), &file, RASTER_FILE::newArgs());
        bound->setPicture(&picture);
        bound->createDefault(300, 200, OTYPE_RGBA, 128, 128);
        ASSERT_FALSE(errorPending()) << k.name << ": " << errorMessage[errorLevel];
        PAGE *page = nullptr;
        bound->viewPage(4, &page);
        ASSERT_NE(page, nullptr) << k.name;
        if (k.seed < 0)
            EXPECT_EQ(page->data[9], 0) << k.name;
        else
            EXPECT_EQ(page->data[9], static_cast<unsigned char>(9 * 3 + k.seed)) << k.name;
        bound->freePage(page);
        delete bound;
    }
}

// A raster file whose pages live in an object file on disk.
class StoredRasterFile : public RasterFile {
protected:
    void SetUp() override
    {
        RasterFile::SetUp();
        fileName = folder + "raster-file-objects.pof";
        path.setPathName(fileName.c_str());
        stored = std::make_unique<NUMBERED_PERS_FILE>(&path);
        stored->create(0);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    void TearDown() override
    {
        stored.reset();
        resetErrorState();
        deleteFile(fileName.c_str());
        RasterFile::TearDown();
    }
    // A 300 x 200 raster file of the object file, page 1 painted with seed
    // 10, saved.
    RASTER_FILE *savedRaster()
    {
        auto *raster = new RASTER_FILE(Boolean(FALSE), stored.get(), RASTER_FILE::newArgs());
        raster->createDefault(300, 200, OTYPE_RGBA, 128, 128);
        stored->addObject(raster);
        paint(raster, 1, 10);
        stored->commit();
        return raster;
    }
    std::string fileName;
    TY_PATH path;
    std::unique_ptr<NUMBERED_PERS_FILE> stored;
};

// The previous page is the page as the file stored it before the current
// changes, however late it is first asked for.
TEST_F(StoredRasterFile, PreviousPageIsThePageAsStoredBeforeTheCurrentChanges)
{
    RASTER_FILE *raster = savedRaster();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];

    // Changed twice before the first view of the previous page.
    paint(raster, 1, 20);
    ASSERT_NO_FATAL_FAILURE(paint(raster, 1, 30));
    PAGE *previous = nullptr;
    raster->viewPreviousPage(1, &previous);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel];
    ASSERT_NE(previous, nullptr);
    for (int32_t i = 0; i < 65536; i += 101)
        ASSERT_EQ(previous->data[i], static_cast<unsigned char>(i * 3 + 10)) << i;
    EXPECT_EQ(previous->viewPageNo(), 1);
    raster->freePage(previous);
    ASSERT_NO_FATAL_FAILURE(expectPainted(raster, 1, 30));
    // A page the file has not changed reads the same before and now.
    raster->viewPreviousPage(2, &previous);
    ASSERT_NE(previous, nullptr);
    EXPECT_EQ(previous->data[5], 0);
    raster->freePage(previous);

    // Dropping the copies leaves the stored pages alone.
    raster->removePreviousPages();
    stored->commit();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    ASSERT_NO_FATAL_FAILURE(expectPainted(raster, 1, 30));
    raster->viewPreviousPage(1, &previous);
    ASSERT_NE(previous, nullptr);
    EXPECT_EQ(previous->data[7], static_cast<unsigned char>(7 * 3 + 30));
    raster->freePage(previous);
}

// A raster file has one level of its own; marking it marks the levels of
// the file that holds it, and every page view still gives the current page.
TEST_F(StoredRasterFile, MarkMarksTheFileThatHoldsIt)
{
    RASTER_FILE *raster = savedRaster();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];

    ASSERT_NO_FATAL_FAILURE(paint(raster, 1, 20));
    stored->softCommit();
    ASSERT_NO_FATAL_FAILURE(paint(raster, 1, 25));
    PAGE_CACHE *cache = stored->viewStore()->viewContainer()->viewPageCache();
    ASSERT_NE(cache, nullptr);
    ASSERT_TRUE(cache->canUndo());
    raster->mark();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel];
    // The steps are folded into the marked state below an empty working
    // level: nothing is left to undo.
    EXPECT_FALSE(cache->canUndo());
    EXPECT_EQ(cache->viewTopLevel(), 3);
    ASSERT_NO_FATAL_FAILURE(paint(raster, 1, 30));
    PAGE *marked = nullptr;
    raster->viewMarkedPage(1, &marked);
    ASSERT_NE(marked, nullptr);
    EXPECT_EQ(marked->data[7], static_cast<unsigned char>(7 * 3 + 30));
    raster->freePage(marked);
}

// Without a file there is nothing to mark.
TEST_F(RasterFile, MarkWithoutAFileDoesNothing)
{
    auto *raster = new RASTER_FILE(Boolean(FALSE), nullptr, RASTER_FILE::newArgs());
    raster->mark();
    EXPECT_FALSE(errorPending());
    delete raster;
}

} // namespace
