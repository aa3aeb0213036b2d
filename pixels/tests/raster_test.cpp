/*
 * Drives RASTER objects through painting, undo, saving, unloading, damage and duplication, and
 * judges the pixels by the page bytes that come back. The fixture paints pages with a pattern made
 * from page number, byte index and seed, so a check can tell which paint a page shows. Pixels go
 * through editPage and viewPage into a page cache with undo levels, and a commit of the object
 * file writes them to the raster's block on disk. Tests keep the object id across unloading, undo
 * or reopening and load the raster again by it. Pages obtained must be given back with freePage.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/page.h"
#include "foundation/page_cache.h"
#include "foundation/page_list_mgr.h"
#include "foundation/page_pool.h"
#include "foundation/pages.h"
#include "foundation/persd_array.h"
#include "foundation/raster_data_record.h"
#include "pixels/scratch_manager.h"
#include "foundation/sm_file.h"
#include "foundation/tests/numbered_pers_file.h"
#include "pixels/tests/pixel_test_session.h"
#include "foundation/ty_path.h"
#include "foundation/v787_file.h"
#include "kernels/otype.h"
#include "foundation/op_raster_mgr.h"
#include "pixels/raster.h"
#include "pixels/simple_raster.h"

namespace {

// 300 x 200 RGBA in tiles of 128 x 128: 3 x 2 pages of 65536 bytes.
constexpr int32_t PAGE_BYTES = 65536;
constexpr int32_t PAGES_IN_RASTER = 6;

// The sum is cut to its low byte. For page 2, byte 100 and seed 4 it is 700 + 62 + 4 = 766, stored
// as 254. The page term differs for the six pages, so swapped pages show up as well as stale ones.
unsigned char patternByte(int32_t page, int32_t i, unsigned char seed)
{
    return static_cast<unsigned char>(i * 7 + page * 31 + seed);
}

class Raster : public PixelPageSessionTest {
protected:
    void SetUp() override
    {
        // Assigned before the base SetUp runs, so the value is already in place while the session
        // is being built.
        undoLevels = 3;
        PixelPageSessionTest::SetUp();
        fileName = folder + "raster-objects.pof";
        path.setPathName(fileName.c_str());
    }
    void TearDown() override
    {
        // The file object goes first, while the session still exists and before its disk file is
        // deleted. Errors left by a failed test or by the closing are then cleared.
        file.reset();
        resetErrorState();
        deleteFile(fileName.c_str());
        PixelPageSessionTest::TearDown();
    }

    // ASSERT leaves only this helper, not the test that calls it. Callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE when they must stop too.
    void expectNoError() { ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel]; }

    // The caller owns the result until it passes it to file->addObject. Tests that never add the
    // raster to a file keep it in a unique_ptr.
    static RASTER *newRaster()
    {
        auto *raster = new RASTER(RASTER::newArgs());
        raster->createDefault(300, 200, OTYPE_RGBA, 128, 128);
        return raster;
    }

    void createFile()
    {
        file = std::make_unique<NUMBERED_PERS_FILE>(&path);
        file->create(0);
        ASSERT_NO_FATAL_FAILURE(expectNoError());
    }
    // The whole object file closed and opened again.
    void reopenFile()
    {
        // The old file object is released and destroyed before a new one opens the same path, so
        // what is read afterwards cannot come from the old object's memory. Raster pointers
        // obtained earlier must not be used after this; load by id instead.
        file->release(FALSE);
        file.reset();
        file = std::make_unique<NUMBERED_PERS_FILE>(&path);
        file->acquire(FALSE);
        ASSERT_NO_FATAL_FAILURE(expectNoError());
    }
    // The raster added to the file and saved: its object id.
    int32_t addCommitted(RASTER *raster)
    {
        file->addObject(raster);
        file->commit();
        // A failure is recorded here but does not stop the test, since the function still has to
        // return an id.
        expectNoError();
        return raster->viewObjectId();
    }
    // Gives null both when no object was loaded and when the object is not a RASTER; the error
    // state tells the two apart.
    RASTER *load(int32_t id)
    {
        PERS_OBJECT *object = nullptr;
        file->viewObject(id, &object);
        return dynamic_cast<RASTER *>(object);
    }
    // Loading the object is refused as damage, and the error cleared.
    void expectRefused(int32_t id, const char *name)
    {
        EXPECT_EQ(load(id), nullptr) << name;
        EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_OBJECT) << name;
        // Without this the expected error would still be pending when the next case starts.
        resetErrorState();
    }

    // Overwrites every byte of page n at the current undo level. The hold taken by editPage is
    // returned at the end, which expectNoHolds relies on.
    static void paint(PIX_STORE *store, int32_t n, unsigned char seed)
    {
        PAGE *page = nullptr;
        store->editPage(n, &page);
        ASSERT_NE(page, nullptr) << errorMessage[errorLevel];
        for (int32_t i = 0; i < PAGE_BYTES; ++i)
            page->data[i] = patternByte(n, i, seed);
        store->freePage(page);
    }
    static void paintAll(PIX_STORE *store, unsigned char seed)
    {
        for (int32_t n = 0; n < PAGES_IN_RASTER; ++n)
            ASSERT_NO_FATAL_FAILURE(paint(store, n, seed));
    }
    // The page's bytes at the current level, or the zero page.
    static void expectPage(PIX_STORE *store, int32_t n, std::function<unsigned char(int32_t)> byte)
    {
        PAGE *page = nullptr;
        store->viewPage(n, &page);
        ASSERT_NE(page, nullptr) << errorMessage[errorLevel];
        ASSERT_NE(page->data, nullptr);
        // A step of 97 samples 676 of the 65536 bytes. Because 97 is odd, the samples do not keep
        // falling on the same channel of the 4-byte pixels.
        for (int32_t i = 0; i < PAGE_BYTES; i += 97)
            ASSERT_EQ(page->data[i], byte(i)) << "page " << n << " byte " << i;
        store->freePage(page);
    }
    // Page n as paint( store, n, seed ) left it.
    static void expectPainted(PIX_STORE *store, int32_t n, unsigned char seed)
    {
        ASSERT_NO_FATAL_FAILURE(expectPage(store, n, [&](int32_t i) { return patternByte(n, i, seed); }));
    }
    static void expectPainted(PIX_STORE *store, unsigned char seed)
    {
        for (int32_t n = 0; n < PAGES_IN_RASTER; ++n)
            ASSERT_NO_FATAL_FAILURE(expectPainted(store, n, seed));
    }
    static void expectZero(PIX_STORE *store, int32_t n)
    {
        ASSERT_NO_FATAL_FAILURE(expectPage(store, n, [](int32_t) { return static_cast<unsigned char>(0); }));
    }

    // The bytes of page n of the raster's block as they lie on disk.
    std::vector<unsigned char> diskPage(RASTER *raster, int32_t n)
    {
        // Reads through a separate stdio handle, bypassing the page cache, so only bytes that have
        // really reached the file count. Pages lie one after another in the block: page 2 starts
        // 131072 bytes after page 0.
        V787_FILE *container = file->viewStore()->viewContainer();
        long at = long(container->viewFileOffset()) + 1024 + raster->viewBlockOffset() + long(n) * PAGE_BYTES;
        std::vector<unsigned char> out(PAGE_BYTES);
        FILE *f = std::fopen(fileName.c_str(), "rb");
        // A file that cannot be opened gives an empty vector and a short read gives a shorter one,
        // so callers check the size before they index into it.
        if (f == nullptr)
            return {};
        std::fseek(f, at, SEEK_SET);
        out.resize(std::fread(out.data(), 1, out.size(), f));
        std::fclose(f);
        return out;
    }

    // Every page the cache keeps, at any level, is held by nobody.
    static void expectNoHolds(RASTER *raster)
    {
        PAGE_CACHE *cache = raster->viewPageCache();
        ASSERT_NE(cache, nullptr);
        // Each undo level has its own page list, so a hold left on an older version of a page is
        // found too, not just one on the current version.
        for (int32_t level = 0; level < cache->viewLevelCount(); ++level) {
            PAGES *pages = cache->viewLevelList(level)->viewPages();
            PAGE *page = nullptr;
            Boolean found = FALSE;
            for (pages->viewFirst(&page, &found); found; pages->viewNext(&page, &found))
                EXPECT_EQ(page->holdCount, 0) << "level " << level << " page " << page->viewPageNo();
        }
    }

    std::string fileName;
    TY_PATH path;
    std::unique_ptr<NUMBERED_PERS_FILE> file;
};

TEST_F(Raster, NewRasterStartsAtItsDefaults)
{
    std::unique_ptr<RASTER> raster(new RASTER(RASTER::newArgs()));
    ASSERT_NO_FATAL_FAILURE(expectNoError());
    float resolution = 0;
    raster->viewResolution(&resolution);
    EXPECT_EQ(resolution, 72.0f);
    EXPECT_EQ(raster->scaleFactor(), 1);
    BBOX valid;
    raster->viewValidBBox(valid);
    EXPECT_TRUE(valid.isEmpty());
    EXPECT_EQ(getInt32(raster->viewBody(), 40), 0);
    EXPECT_EQ(getInt32(raster->viewBody(), 48), -1);
    EXPECT_TRUE(raster->viewStoreFlag());
    // No cache yet: nothing to undo or redo, and always open.
    EXPECT_EQ(raster->viewPageCache(), nullptr);
    EXPECT_FALSE(raster->canUndo());
    EXPECT_FALSE(raster->canRedo());
    raster->close(FALSE);
    EXPECT_TRUE(raster->isAcquired());
    EXPECT_EQ(raster->viewPixelBlock(), nullptr);
}

TEST_F(Raster, PagesWithoutABlockReadAsZeroAndStayInTheCache)
{
    std::unique_ptr<RASTER> raster(newRaster());
    ASSERT_NO_FATAL_FAILURE(expectNoError());
    // 300 pixels of 4 bytes give the 1200 row bytes at offset 16 of the body; the bytes per pixel
    // are at offset 32.
    EXPECT_EQ(getInt32(raster->viewBody(), 16), 1200);
    EXPECT_EQ(getInt32(raster->viewBody(), 32), 4);
    EXPECT_EQ(raster->viewPageCache()->viewPageSize(), PAGE_BYTES);
    ASSERT_NO_FATAL_FAILURE(expectZero(raster.get(), 4));
    PAGE *first = nullptr;
    raster->viewPage(4, &first);
    raster->freePage(first);
    // freePage only counts: the page keeps its bytes and is handed out again.
    EXPECT_EQ(first->holdCount, 0);
    EXPECT_NE(first->data, nullptr);
    PAGE *again = nullptr;
    raster->viewPage(4, &again);
    EXPECT_EQ(again, first);
    raster->freePage(again);
    // Page 2 has not been touched before, so this also covers editing a page that has neither
    // cached bytes nor a block behind it.
    ASSERT_NO_FATAL_FAILURE(paint(raster.get(), 2, 9));
    ASSERT_NO_FATAL_FAILURE(expectPainted(raster.get(), 2, 9));
    ASSERT_NO_FATAL_FAILURE(expectNoHolds(raster.get()));
}

// Each of these collapses the undo levels: afterwards there is nothing to
// undo.
TEST_F(Raster, MergingOperationsCollapseTheUndoLevels)
{
    struct CASE {
        const char *name;
        std::function<void(RASTER *)> run;
    };
    const std::vector<CASE> cases = {
        {"merge", [](RASTER *r) { r->merge(); }},
        {"commit", [](RASTER *r) { r->commit(); }},
        {"viewModifiedPages", [](RASTER *r) { PAGES *p = nullptr; r->viewModifiedPages(&p); }},
        {"viewAllPages", [](RASTER *r) { PAGES *p = nullptr; r->viewAllPages(&p); }},
    };
    for (const CASE &c : cases) {
        std::unique_ptr<RASTER> raster(newRaster());
        ASSERT_NO_FATAL_FAILURE(paint(raster.get(), 0, 1));
        // The soft commit closes the first paint as a step of its own. The second paint then lands
        // on a new level, which gives canUndo something to report before the operation under test
        // runs.
        raster->softCommit();
        ASSERT_NO_FATAL_FAILURE(paint(raster.get(), 0, 2));
        ASSERT_TRUE(raster->canUndo()) << c.name;
        c.run(raster.get());
        ASSERT_NO_FATAL_FAILURE(expectNoError());
        EXPECT_FALSE(raster->canUndo()) << c.name;
        // Collapsing must keep the newest bytes: seed 2 survives, not seed 1.
        ASSERT_NO_FATAL_FAILURE(expectPainted(raster.get(), 0, 2));
    }
    std::unique_ptr<RASTER> raster(newRaster());
    ASSERT_NO_FATAL_FAILURE(paint(raster.get(), 1, 1));
    PAGES *modified = nullptr, *all = nullptr;
    raster->viewModifiedPages(&modified);
    raster->viewAllPages(&all);
    ASSERT_NE(modified, nullptr);
    // With the levels merged and no pixels saved yet, modified pages and all pages are one and the
    // same list, holding just the one painted page.
    EXPECT_EQ(modified, all);
    EXPECT_EQ(modified->viewCount(), 1);
}

TEST_F(Raster, StepsAreUndoneAndRedoneByItsOwnOperations)
{
    std::unique_ptr<RASTER> raster(newRaster());
    ASSERT_NO_FATAL_FAILURE(paint(raster.get(), 3, 1));
    raster->softCommit();
    ASSERT_NO_FATAL_FAILURE(paint(raster.get(), 3, 2));
    raster->undoLatest();
    ASSERT_NO_FATAL_FAILURE(expectNoError());
    ASSERT_NO_FATAL_FAILURE(expectPainted(raster.get(), 3, 1));
    EXPECT_TRUE(raster->canRedo());
    raster->redoLatest();
    ASSERT_NO_FATAL_FAILURE(expectPainted(raster.get(), 3, 2));
    // Undoing everything also takes back the first paint, so page 3 falls back to zeros rather
    // than to seed 1.
    raster->undoAll();
    ASSERT_NO_FATAL_FAILURE(expectZero(raster.get(), 3));
    raster->redoAll();
    ASSERT_NO_FATAL_FAILURE(expectPainted(raster.get(), 3, 2));
    // The base's undo is not a raster's.
    PAGES *pages = nullptr;
    Boolean stepped = FALSE;
    // The raster steps through undoLatest and undoAll. The inherited call with a page list must
    // report error -3 instead, and the error is cleared so that it does not leak into the checks
    // below.
    raster->undo(&pages, &stepped);
    EXPECT_EQ(errorCode[errorLevel], -3);
    resetErrorState();
    ASSERT_NO_FATAL_FAILURE(expectNoHolds(raster.get()));
}

TEST_F(Raster, FirstSaveWritesThePixelsIntoTheFile)
{
    ASSERT_NO_FATAL_FAILURE(createFile());
    RASTER *raster = newRaster();
    ASSERT_NO_FATAL_FAILURE(paintAll(raster, 5));
    raster->setResolution(150.0f);
    const int32_t id = addCommitted(raster);
    ASSERT_NE(raster->viewPixelBlock(), nullptr);
    EXPECT_GT(raster->viewBlockOffset(), 0);
    // The block has room for all six pages, 6 * 65536 = 393216 bytes.
    EXPECT_EQ(raster->viewPixelBlock()->viewReservedSize(), PAGE_BYTES * PAGES_IN_RASTER);
    // On disk already, after this one commit.
    for (int32_t n = 0; n < PAGES_IN_RASTER; ++n) {
        std::vector<unsigned char> bytes = diskPage(raster, n);
        ASSERT_EQ(bytes.size(), size_t(PAGE_BYTES));
        for (int32_t i = 0; i < PAGE_BYTES; i += 101)
            ASSERT_EQ(bytes[size_t(i)], patternByte(n, i, 5)) << n << " " << i;
    }
    // A second save writes only what changed since; the block stays.
    RASTER_DATA_RECORD *block = raster->viewPixelBlock();
    ASSERT_NO_FATAL_FAILURE(paint(raster, 4, 6));
    file->commit();
    ASSERT_NO_FATAL_FAILURE(expectNoError());
    EXPECT_EQ(raster->viewPixelBlock(), block);

    ASSERT_NO_FATAL_FAILURE(reopenFile());
    RASTER *again = load(id);
    ASSERT_NO_FATAL_FAILURE(expectNoError());
    ASSERT_NE(again, nullptr);
    BBOX box;
    again->viewBBox(box);
    EXPECT_EQ(box, BBOX(0, 0, 299, 199));
    float resolution = 0;
    again->viewResolution(&resolution);
    EXPECT_EQ(resolution, 150.0f);
    for (int32_t n = 0; n < PAGES_IN_RASTER; ++n)
        ASSERT_NO_FATAL_FAILURE(expectPainted(again, n, n == 4 ? 6 : 5));
    ASSERT_NO_FATAL_FAILURE(expectNoHolds(again));
}

TEST_F(Raster, UnsavedWorkSurvivesUnloadingThroughTheParkedCache)
{
    ASSERT_NO_FATAL_FAILURE(createFile());
    RASTER *raster = newRaster();
    ASSERT_NO_FATAL_FAILURE(paintAll(raster, 1));
    const int32_t id = addCommitted(raster);
    // Two unsaved steps on top of the committed state: page 0 with seed 2 on one level and page 1
    // with seed 3 on the next. Both the pixels and the split between them must survive the
    // unloading.
    ASSERT_NO_FATAL_FAILURE(paint(raster, 0, 2));
    raster->softCommit();
    ASSERT_NO_FATAL_FAILURE(paint(raster, 1, 3));
    file->flushAndUnload();
    // The raster object is gone from memory but its page cache stays with the file. Loading the
    // same id takes the cache back, so the count falls to 0 again.
    EXPECT_EQ(file->viewParkedCacheCount(), 1);

    RASTER *again = load(id);
    ASSERT_NO_FATAL_FAILURE(expectNoError());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(file->viewParkedCacheCount(), 0);
    ASSERT_NO_FATAL_FAILURE(expectPainted(again, 0, 2));
    ASSERT_NO_FATAL_FAILURE(expectPainted(again, 1, 3));
    ASSERT_NO_FATAL_FAILURE(expectPainted(again, 2, 1));
    // The levels came back too.
    EXPECT_TRUE(again->canUndo());
    again->undoLatest();
    // Only the later step is undone: page 1 returns to the committed seed 1.
    ASSERT_NO_FATAL_FAILURE(expectPainted(again, 1, 1));

    // Rolled back, the unsaved work is gone.
    file->rollback();
    ASSERT_NO_FATAL_FAILURE(expectNoError());
    RASTER *rolledBack = load(id);
    ASSERT_NE(rolledBack, nullptr);
    ASSERT_NO_FATAL_FAILURE(expectPainted(rolledBack, 0, 1));
    EXPECT_FALSE(rolledBack->canUndo());

    // Saved, the work reaches the file and a new session of it.
    paint(rolledBack, 0, 2);
    ASSERT_NO_FATAL_FAILURE(paint(rolledBack, 1, 3));
    file->commit();
    ASSERT_NO_FATAL_FAILURE(expectNoError());
    ASSERT_NO_FATAL_FAILURE(reopenFile());
    RASTER *reopened = load(id);
    ASSERT_NE(reopened, nullptr);
    ASSERT_NO_FATAL_FAILURE(expectPainted(reopened, 0, 2));
    ASSERT_NO_FATAL_FAILURE(expectPainted(reopened, 1, 3));
}

// The file's own undo and redo step the pixels of a raster it holds: the
// raster leaves memory, its parked cache steps with the file, and the
// raster loaded again shows the step.
TEST_F(Raster, TheFilesUndoAndRedoStepTheRastersPixels)
{
    ASSERT_NO_FATAL_FAILURE(createFile());
    RASTER *raster = newRaster();
    ASSERT_NO_FATAL_FAILURE(paintAll(raster, 1));
    const int32_t id = addCommitted(raster);
    // Starts a new step in the file, so that the undo below takes back the repainting of page 2
    // and not the adding of the raster.
    file->softCommit();
    ASSERT_NO_FATAL_FAILURE(paint(raster, 2, 7));
    ASSERT_NO_FATAL_FAILURE(expectNoError());

    file->undo();
    ASSERT_NO_FATAL_FAILURE(expectNoError());
    // The pointer from before the undo is stale, because the raster has left memory. It is loaded
    // again by id here, and once more after the redo.
    RASTER *undone = load(id);
    ASSERT_NE(undone, nullptr);
    ASSERT_NO_FATAL_FAILURE(expectPainted(undone, 2, 1));
    file->redo();
    ASSERT_NO_FATAL_FAILURE(expectNoError());
    RASTER *redone = load(id);
    ASSERT_NE(redone, nullptr);
    ASSERT_NO_FATAL_FAILURE(expectPainted(redone, 2, 7));
    ASSERT_NO_FATAL_FAILURE(expectNoHolds(redone));
}

TEST_F(Raster, WithoutAPlaceInTheFileCommitOnlyRecordsTheSize)
{
    std::unique_ptr<RASTER> raster(newRaster());
    ASSERT_NO_FATAL_FAILURE(paint(raster.get(), 0, 1));
    // Clearing drops the cache along with the pixels, so the commit that follows records 0 for
    // both row bytes and height.
    raster->clear();
    EXPECT_EQ(raster->viewPageCache(), nullptr);
    raster->commit();
    ASSERT_NO_FATAL_FAILURE(expectNoError());
    EXPECT_EQ(getInt32(raster->viewBody(), 16), 0);
    EXPECT_EQ(getInt32(raster->viewBody(), 20), 0);

    std::unique_ptr<RASTER> other(newRaster());
    ASSERT_NO_FATAL_FAILURE(paint(other.get(), 0, 1));
    // Called directly on a raster that belongs to no file. It gets a pixel block, but the block
    // offset stays 0 because the block has no place on disk; the pixels remain readable all the
    // same.
    other->noteSaved(nullptr);
    ASSERT_NO_FATAL_FAILURE(expectNoError());
    ASSERT_NE(other->viewPixelBlock(), nullptr);
    EXPECT_EQ(other->viewBlockOffset(), 0);
    EXPECT_EQ(getInt32(other->viewBody(), 16), 1200);
    ASSERT_NO_FATAL_FAILURE(expectPainted(other.get(), 0, 1));
    ASSERT_NO_FATAL_FAILURE(expectZero(other.get(), 5));
}

TEST_F(Raster, APageStillHeldIsNeverFreed)
{
    std::unique_ptr<RASTER> raster(newRaster());
    ASSERT_NO_FATAL_FAILURE(paint(raster.get(), 2, 4));
    // This hold is kept on purpose through both cleanup and clear, and is returned only at the end
    // of the test.
    PAGE *held = nullptr;
    raster->viewPage(2, &held);
    ASSERT_NE(held, nullptr);
    raster->cleanup(1000);
    ASSERT_NE(held->data, nullptr);
    EXPECT_EQ(held->data[100], patternByte(2, 100, 4));
    // The cache goes with the raster's storage; the held page waits for
    // its holder.
    raster->clear();
    ASSERT_NO_FATAL_FAILURE(expectNoError());
    ASSERT_NE(held->data, nullptr);
    EXPECT_EQ(held->data[100], patternByte(2, 100, 4));
    // The pool keeps the page of the vanished cache parked until its last hold is returned. The
    // freePage below ends that, and held must not be used after it.
    EXPECT_EQ(pool->viewParkedCount(), 1);
    raster->freePage(held);
    EXPECT_EQ(pool->viewParkedCount(), 0);
}

TEST_F(Raster, CommittedPagesSpilledToScratchAreStillWritten)
{
    ASSERT_NO_FATAL_FAILURE(createFile());
    RASTER *raster = newRaster();
    file->addObject(raster);
    file->commit();
    ASSERT_NO_FATAL_FAILURE(paintAll(raster, 8));
    // Run between painting and committing, so the commit has to fetch back any page whose bytes
    // have left memory instead of skipping it.
    raster->cleanup(1000);
    file->commit();
    ASSERT_NO_FATAL_FAILURE(expectNoError());
    for (int32_t n = 0; n < PAGES_IN_RASTER; ++n) {
        std::vector<unsigned char> bytes = diskPage(raster, n);
        ASSERT_EQ(bytes.size(), size_t(PAGE_BYTES));
        // One byte per page is enough to tell them apart: byte 777 with seed 8 is 71 on page 0 and
        // 102 on page 1.
        EXPECT_EQ(bytes[777], patternByte(n, 777, 8));
    }
}

// A damaged stored raster is refused when it is loaded, with nothing set
// from it.
TEST_F(Raster, DamagedStoredRecordsAreRefused)
{
    struct CASE {
        const char *name;
        std::function<void(RASTER *)> damage;
    };
    // Each case starts from a sound raster and spoils one property. A row of 1202 bytes is 300.5
    // pixels of 4 bytes, while 0x7ffffff0 divides evenly by 4, so in the last case it is the total
    // size that must be refused and not a broken pixel.
    const std::vector<CASE> cases = {
        {"unknown pixel type", [](RASTER *r) { putInt32(r->viewBody(), 36, 99); }},
        {"bytes per pixel of another type", [](RASTER *r) { putInt32(r->viewBody(), 32, 2); }},
        {"zero tile height", [](RASTER *r) { putInt32(r->viewBody(), 28, 0); }},
        {"negative row bytes", [](RASTER *r) { putInt32(r->viewBody(), 16, -1200); }},
        {"half a pixel in a row", [](RASTER *r) { putInt32(r->viewBody(), 16, 1202); }},
        {"scale factor 0", [](RASTER *r) { putInt32(r->viewBody(), 4, 0); }},
        {"a page larger than any", [](RASTER *r) { putInt32(r->viewBody(), 28, 0x7fffff); }},
        {"pages beyond 2 GiB", [](RASTER *r) {
             putInt32(r->viewBody(), 16, 0x7ffffff0);
             putInt32(r->viewBody(), 20, 0x7ffffff0);
         }},
    };
    ASSERT_NO_FATAL_FAILURE(createFile());
    for (const CASE &c : cases) {
        RASTER *raster = newRaster();
        const int32_t id = addCommitted(raster);
        c.damage(raster);
        // Written past the raster's own saving, which would mend the size.
        file->writeObject(raster);
        file->viewStore()->commit();
        // The object has to leave memory, or the load would hand back the live raster without
        // reading the stored record. Errors are cleared next, so the code checked comes from the
        // load itself.
        file->unloadObjects();
        resetErrorState();
        expectRefused(id, c.name);
    }
}

TEST_F(Raster, DamagedPixelBlocksAreRefused)
{
    struct CASE {
        const char *name;
        std::function<PERS_OBJECT *()> block;
    };
    // Both blocks are sound objects in themselves and wrong only for this raster. The second holds
    // 65536 bytes, one page, where six pages need 393216.
    const std::vector<CASE> cases = {
        {"another kind of object", [] { return new PERSD_ARRAY(4, 1, PERSD_ARRAY::newArgs()); }},
        {"a block too small for the pages",
         [] { return new RASTER_DATA_RECORD(PAGE_BYTES, RASTER_DATA_RECORD::newArgs()); }},
    };
    ASSERT_NO_FATAL_FAILURE(createFile());
    for (const CASE &c : cases) {
        RASTER *raster = newRaster();
        // Reference 1 is where the raster keeps its pixel block, so this puts the wrong object in
        // its place before anything is saved.
        raster->setRef(1, c.block());
        file->addObject(raster);
        file->flush();
        const int32_t id = raster->viewObjectId();
        file->unloadObjects();
        // Saving and unloading must succeed without an error, which shows that the refusal comes
        // from loading.
        ASSERT_NO_FATAL_FAILURE(expectNoError());
        expectRefused(id, c.name);
    }
}

TEST_F(Raster, CopiesHoldTheSamePixels)
{
    ASSERT_NO_FATAL_FAILURE(createFile());
    OP_RASTER_MGR manager(file.get());
    RASTER *raster = newRaster();
    ASSERT_NO_FATAL_FAILURE(paintAll(raster, 3));
    file->addObject(raster);

    PIX_STORE *scratch = nullptr;
    // Without a manager the copy is a SIMPLE_RASTER outside the file. With a manager, as below, it
    // is another RASTER.
    raster->duplicate(&scratch);
    ASSERT_NO_FATAL_FAILURE(expectNoError());
    ASSERT_NE(dynamic_cast<SIMPLE_RASTER *>(scratch), nullptr);
    ASSERT_NO_FATAL_FAILURE(expectPainted(scratch, 3));

    PIX_STORE *copy = nullptr;
    raster->duplicate(&manager, &copy);
    ASSERT_NO_FATAL_FAILURE(expectNoError());
    std::unique_ptr<PIX_STORE> owned(copy);
    ASSERT_NE(dynamic_cast<RASTER *>(copy), nullptr);
    ASSERT_NO_FATAL_FAILURE(expectPainted(copy, 3));

    // Only the geometry: a store created like this one, without pixels.
    std::unique_ptr<RASTER> shaped(new RASTER(RASTER::newArgs()));
    // Taking a PIX_STORE * and not a PIX_STORE **, this overload shapes a store that already
    // exists. Its box matches the source, but page 0 reads as zeros.
    raster->duplicate(&manager, static_cast<PIX_STORE *>(shaped.get()));
    ASSERT_NO_FATAL_FAILURE(expectNoError());
    BBOX box;
    shaped->viewBBox(box);
    EXPECT_EQ(box, BBOX(0, 0, 299, 199));
    ASSERT_NO_FATAL_FAILURE(expectZero(shaped.get(), 0));
    // The scratch copy must be taken off the scratch manager before it is deleted, or the manager
    // would be left with a pointer to a destroyed store.
    SESSION_SERVICES::current()->viewScratchManager()->removeSimpleStore(scratch);
    delete scratch;
}

// Several objects sharing one raster, duplicated in one group, share one
// copy, whose pixels are copied once.
TEST_F(Raster, AGroupDuplicationCopiesASharedRasterOnce)
{
    ASSERT_NO_FATAL_FAILURE(createFile());
    OP_RASTER_MGR manager(file.get());
    RASTER *raster = newRaster();
    ASSERT_NO_FATAL_FAILURE(paintAll(raster, 3));
    file->addObject(raster);
    // Between beginEntityTable and endEntityTable, duplicates of the same object resolve to one
    // copy, so both calls must fall inside the pair.
    PERS_OBJECT::beginEntityTable(8);
    PIX_STORE *first = nullptr, *second = nullptr;
    raster->duplicate(&manager, &first);
    ASSERT_NO_FATAL_FAILURE(expectNoError());
    // Work on the copy between the two is kept: the second object gets
    // the same copy, not pixels copied again.
    paint(first, 0, 9);
    raster->duplicate(&manager, &second);
    ASSERT_NO_FATAL_FAILURE(expectNoError());
    PERS_OBJECT::endEntityTable();
    EXPECT_EQ(first, second);
    // Seed 9 on page 0 shows that the second call did not copy the source again, which would have
    // brought back seed 3. Page 1 still carries the pixels of the first copy.
    ASSERT_NO_FATAL_FAILURE(expectPainted(second, 0, 9));
    ASSERT_NO_FATAL_FAILURE(expectPainted(second, 1, 3));
    // Both pointers name one object, so it is deleted once.
    delete first;
}

} // namespace
