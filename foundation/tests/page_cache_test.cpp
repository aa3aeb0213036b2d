/*
 * Checks how a page cache moves pages between levels as they are edited, undone, committed and
 * rolled back, and how its manager shares caches by key. LEVEL_CASES feeds scripts to run(), which
 * turns steps into cache calls; the test then compares level numbers and first bytes. In those
 * rows, level 0 holds pages as read or committed, 1 the frozen state, 3 the working state and
 * numbers from 4 up the undo steps. Edit and view calls return a held page, and freePage must give
 * back the hold before the page can be written out or removed without a warning.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/page_cache.h"
#include "foundation/page_cache_key.h"
#include "foundation/page_list_mgr.h"
#include "foundation/pages.h"
#include "foundation/tests/page_test_support.h"
#include "foundation/ty_path.h"
#include "foundation/bbox.h"

namespace {

// Bytes in each page. Loops and copies through page->data use it as their bound, and a held key
// asked for with another size is refused.
constexpr int32_t SIZE = 64;

class PageCacheTest : public PageSessionTest {
protected:
    void SetUp() override
    {
        // The base class comes first because the next line uses its session.
        PageSessionTest::SetUp();
        session->viewCacheManager(&manager);
    }
    // Time and id are fixed at 1 and 0, so the name alone decides which cache comes back: fetch(1)
    // and fetch(1, "other") give two separate ones. undoLevels is the number of steps kept before
    // softCommit reports that the cache is full.
    PAGE_CACHE *fetch(int32_t undoLevels, const char *name = "cache")
    {
        TY_PATH path((folder + name).c_str());
        PAGE_CACHE_KEY key(1, &path, 0);
        PAGE_CACHE *cache = nullptr;
        Boolean created = FALSE;
        manager->fetch(&key, SIZE, undoLevels, &cache, &created);
        EXPECT_FALSE(errorPending());
        return cache;
    }

    // Runs a script of steps on the cache:
    //   eN:V  edit page N, writing V into its first byte
    //   vN    view page N (held and freed)
    //   s     soft commit (dropping the oldest step when full)
    //   u r U R   undo, redo, undo all, redo all
    //   c     collapse   k commit   x rollback   h shallow rollback
    //   m f b  mark, freeze, build
    //   w     clean-up (write out everything unheld)
    static void run(PAGE_CACHE *cache, const std::string &script)
    {
        // Steps are separated by blanks. A failed ASSERT leaves only this function, so callers
        // wrap run() in ASSERT_NO_FATAL_FAILURE to stop their own test as well.
        std::istringstream in(script);
        std::string step;
        while (in >> step) {
            Boolean flag = FALSE;
            PAGE *page = nullptr;
            switch (step[0]) {
            case 'e': {
                int n = 0, v = 0;
                sscanf(step.c_str(), "e%d:%d", &n, &v);
                cache->editPage(n, &page);
                ASSERT_NE(page, nullptr) << step;
                page->data[0] = (unsigned char)v;
                // Marks the buffer as filled. A write-out passes over pages still flagged
                // notLoaded, so without this a later w would leave the edited page in memory.
                page->notLoaded = FALSE;
                cache->freePage(page);
                break;
            }
            case 's':
                // TRUE means that no undo level is free, so the oldest step makes room and the
                // commit is tried again. With one undo level, "e5:1 s" already takes this path:
                // the open step fills level 4, is dropped, and the new step takes its place, so
                // the top stays 4.
                cache->softCommit(&flag);
                if (flag) {
                    cache->dropOldestLevel();
                    cache->softCommit(&flag);
                }
                break;
            case 'u': cache->undo(&flag); break;
            case 'r': cache->redo(&flag); break;
            case 'U': cache->undoAll(&flag); break;
            case 'R': cache->redoAll(&flag); break;
            case 'c': cache->collapseLevels(); break;
            case 'k': {
                // A commit takes two calls: the changed pages are gathered first, then
                // noteCommitted closes the open levels, leaving the cache at level 0. The number
                // given is the stamp the pages carry afterwards as readStamp.
                PAGES *pages = nullptr;
                cache->collectModifiedPages(&pages);
                cache->noteCommitted(7);
                break;
            }
            case 'x': cache->rollback(); break;
            case 'h': cache->shallowRollback(); break;
            case 'm': cache->mark(); break;
            case 'f': cache->freeze(); break;
            case 'b': cache->build(); break;
            case 'w': cache->cleanup(100); break;
            default: FAIL() << "unknown step " << step;
            }
            // Checked after each step, so that a failure names the step that caused it and not
            // just the script.
            ASSERT_FALSE(errorPending()) << step << ": " << errorWhere[0];
        }
    }
    // Reads the first byte of page n as seen from the current level, taking the byte before the
    // hold is given back. A missing page gives -1, which no unsigned byte can equal, so it cannot
    // pass for an expected value.
    static int view(PAGE_CACHE *cache, int32_t n)
    {
        PAGE *page = nullptr;
        cache->viewPage(n, &page);
        int v = page ? page->data[0] : -1;
        cache->freePage(page);
        return v;
    }
    // Counts one level's own list; a page that is visible only through another level is not
    // included.
    static int count(PAGE_CACHE *cache, int32_t level)
    {
        return int(cache->viewLevelList(level)->viewPages()->viewCount());
    }

    CACHE_MANAGER *manager = nullptr;
};

// The level transitions: a script, the (current, top) levels it ends at,
// and the first byte every page shows then (0: as read).
struct LevelCase {
    const char *name;
    int32_t undoLevels;
    const char *script;
    int32_t current, top;
    // Only the pages named here are viewed; a row makes no statement about others.
    std::map<int32_t, int> shows;
};

// Undoing k steps from the newest state puts the current level at 3 + k, and one undo past the top
// puts it at 0, where no step applies. In "e1:1 s e1:2 s e1:3 u u" three steps fill levels 4 to 6;
// two undos move the current level from 3 to 5, and page 1 shows 1, the value from before the last
// two edits. Redo walks back towards 3. A new edit made in an undo state gives up the steps that
// could have been redone.
const LevelCase LEVEL_CASES[] = {
    {"first edit opens working level and a step", 1, "e5:1", 3, 4, {{5, 1}}},
    {"undo shows the page as read", 1, "e5:1 u", 4, 4, {{5, 0}}},
    {"redo returns to the newest state", 1, "e5:1 u r", 3, 4, {{5, 1}}},
    {"second edit in a step reuses the page", 1, "e5:1 e5:2", 3, 4, {{5, 2}}},
    {"soft commit with one undo level keeps the newest step", 1, "e5:1 s", 3, 4, {{5, 1}}},
    {"edit after soft commit copies on write", 1, "e5:1 s e5:2", 3, 4, {{5, 2}}},
    {"undo of the second step", 1, "e5:1 s e5:2 u", 4, 4, {{5, 1}}},
    {"undo at the top undoes everything", 1, "e5:1 s e5:2 u u", 0, 4, {{5, 0}}},
    {"redo from everything undone", 1, "e5:1 s e5:2 u u r", 3, 4, {{5, 2}}},
    {"three steps kept with three undo levels", 3, "e1:1 s e1:2 s e1:3 u u", 5, 6, {{1, 1}}},
    {"undo one of three steps", 3, "e1:1 s e1:2 s e1:3 u", 4, 6, {{1, 2}}},
    {"older step of a page that lay below", 3, "e1:9 k e1:1 s e1:2 s e2:5 u u u", 6, 6, {{1, 9}, {2, 0}}},
    {"collapse of an undo state", 3, "e1:1 s e1:2 s e2:3 u u c", 3, 4, {{1, 1}, {2, 0}}},
    {"edit in an undo state drops the redo steps", 1, "e5:1 s e5:2 u e6:4", 3, 4, {{5, 1}, {6, 4}}},
    {"edit after everything undone drops it", 1, "e5:1 s e5:2 u u e6:4", 3, 4, {{5, 0}, {6, 4}}},
    {"undo all and redo all", 2, "e1:1 s e1:2 U", 0, 5, {{1, 0}}},
    {"redo all", 2, "e1:1 s e1:2 U R", 3, 5, {{1, 2}}},
    {"commit makes the working state level 0", 1, "e1:1 e2:2 k", 0, 0, {{1, 1}, {2, 2}}},
    {"rollback drops every open level", 1, "e1:1 k e1:2 s e1:3 x", 0, 0, {{1, 1}}},
    {"mark keeps the working state", 1, "e1:1 m", 3, 3, {{1, 1}}},
    {"mark then more edits, rollback to mark", 1, "e1:1 m e1:2 e2:2 h", 1, 1, {{1, 0}, {2, 0}}},
    {"freeze keeps the state through shallow rollback", 1, "e1:1 f e1:2 h", 1, 1, {{1, 1}}},
    {"freeze twice keeps the newest versions", 1, "e1:1 e2:1 f e1:2 f", 3, 3, {{1, 2}, {2, 1}}},
    {"build ends at the frozen state", 1, "e1:1 s e1:2 u b", 1, 1, {{1, 0}}},
    {"edit after build opens a step again", 1, "e1:1 b e2:2", 3, 4, {{1, 0}, {2, 2}}},
    {"collapse at level 0 clears every level", 1, "e1:1 u u c", 0, 0, {{1, 0}}},
    {"written-out levels read back", 2, "e1:1 s e1:2 e2:7 w u", 4, 5, {{1, 1}, {2, 0}}},
    {"written-out working level survives commit", 1, "e1:1 e2:2 w k", 0, 0, {{1, 1}, {2, 2}}},
    {"clean-up lets level 0 be read again", 1, "e1:1 e2:2 k w", 0, 0, {{1, 0}, {2, 0}}},
};

// Each row runs as a test of its own with a fresh fixture, so no levels or pages carry over
// between scripts.
class LevelTransitions : public PageCacheTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(LevelTransitions, EndStateAndPages)
{
    const LevelCase &c = GetParam();
    PAGE_CACHE *cache = fetch(c.undoLevels);
    ASSERT_NE(cache, nullptr);
    ASSERT_NO_FATAL_FAILURE(run(cache, c.script));
    EXPECT_EQ(cache->viewCurrentLevel(), c.current);
    EXPECT_EQ(cache->viewTopLevel(), c.top);
    for (const auto &[n, value] : c.shows)
        EXPECT_EQ(view(cache, n), value) << "page " << n;
    // Lists above the top are spare and empty.
    for (int32_t l = cache->viewTopLevel() + 1; l < cache->viewLevelCount(); ++l)
        EXPECT_EQ(count(cache, l), 0) << "level " << l;
    EXPECT_FALSE(errorPending());
    // The scripts free each page they take, so no removed page can still be held and waiting in
    // the pool.
    EXPECT_EQ(pool->viewParkedCount(), 0);
    // Removal comes before the console check so that a warning raised while the lists are deleted
    // is caught too.
    manager->remove(cache);
    EXPECT_TRUE(console.empty()) << console;
}

// Test names may hold only letters, digits and underscores, so other characters in a row's name
// become underscores: "undo all and redo all" turns into undo_all_and_redo_all. Names must stay
// unique after this, so two rows may not differ in punctuation alone.
INSTANTIATE_TEST_SUITE_P(PageCache, LevelTransitions, ::testing::ValuesIn(LEVEL_CASES),
                         [](const ::testing::TestParamInfo<LevelCase> &info) {
                             std::string name;
                             for (const char *p = info.param.name; *p; ++p)
                                 name += std::isalnum((unsigned char)*p) ? *p : '_';
                             return name;
                         });

TEST_F(PageCacheTest, CopyOnWriteAndUndoQueries)
{
    PAGE_CACHE *cache = fetch(1);
    PAGE *page = nullptr;
    cache->viewPage(5, &page);  // held only in level 0
    EXPECT_TRUE(page->notLoaded);
    EXPECT_EQ(count(cache, 0), 1);
    cache->freePage(page);

    PAGE *first = nullptr;
    cache->editPage(5, &first);
    EXPECT_TRUE(first->changedInStep);
    EXPECT_TRUE(first->modified);
    // The index runs against the level number: it is 4 at current level 3, and the undo below,
    // which moves to level 4, brings it down to 3.
    EXPECT_EQ(cache->viewLevelIndex(), 4);
    PAGE *again = nullptr;
    cache->editPage(5, &again);
    EXPECT_EQ(again, first);
    // Both calls return the same page but each takes its own hold, so it has to be freed twice.
    EXPECT_EQ(first->holdCount, 2);
    cache->freePage(first);
    cache->freePage(again);

    Boolean flag = FALSE;
    cache->undo(&flag);
    EXPECT_TRUE(flag);
    EXPECT_EQ(cache->viewLevelIndex(), 3);
    // The only step is undone now, so there is nothing further to undo but one step to redo.
    EXPECT_FALSE(cache->canUndo());
    EXPECT_TRUE(cache->canRedo());
    cache->redo(&flag);

    cache->softCommit(&flag);
    EXPECT_TRUE(flag);  // one undo level: full
    cache->dropOldestLevel();
    cache->softCommit(&flag);
    EXPECT_FALSE(flag);
    // The new step starts with an empty undo list; it fills only when a page is edited.
    EXPECT_EQ(count(cache, 4), 0);
    PAGE *second = nullptr;
    cache->editPage(5, &second);
    // The committed step still needs the old bytes, so the edit hands out a different page and
    // level 4 receives the one version kept for undo.
    EXPECT_NE(second, first);
    EXPECT_EQ(count(cache, 4), 1);
    EXPECT_EQ(first->holdCount, 0);
    cache->freePage(second);
    manager->remove(cache);
    EXPECT_FALSE(errorPending());
}

// The first edit of a page in a step copies its earlier version into a
// page whose buffer the pool may hand out with another page's old bytes:
// the copy (copied up from level 0 with the version kept for undo, and
// copied on write in the working level) holds every byte of the version it
// came from, and undo shows each version whole.
TEST_F(PageCacheTest, FirstEditCarriesEveryByteOfTheEarlierVersion)
{
    PAGE_CACHE *cache = fetch(3);
    // Byte i is seed * 31 + i * 7 + 1, cut to 8 bits. Seeds 1, 2 and 3 start with 32, 63 and 94,
    // so the three versions differ at each position, and within a page no value repeats over the
    // 64 bytes. A shifted, partial or stale copy therefore shows up in the comparison.
    auto pattern = [](int seed) {
        std::vector<unsigned char> bytes(SIZE);
        for (int i = 0; i < SIZE; ++i)
            bytes[size_t(i)] = (unsigned char)(seed * 31 + i * 7 + 1);
        return bytes;
    };
    auto write = [&](int32_t n, const std::vector<unsigned char> &bytes) {
        PAGE *page = nullptr;
        cache->editPage(n, &page);
        ASSERT_NE(page, nullptr);
        std::copy(bytes.begin(), bytes.end(), page->data);
        page->notLoaded = FALSE;
        cache->freePage(page);
    };
    auto shows = [&](int32_t n) {
        PAGE *page = nullptr;
        cache->viewPage(n, &page);
        // The bytes are copied out while the page is held, since its buffer may be reused once it
        // is freed.
        std::vector<unsigned char> bytes(page->data, page->data + SIZE);
        cache->freePage(page);
        return bytes;
    };
    // Buffers freed with bytes of their own, for the copies to reuse.
    auto dirtyFreedBuffers = [&] {
        // Eight pages are filled with 0xEE and then rolled back, which frees their buffers. This
        // has to follow the commit of page 1, because a rollback drops every open level and would
        // take an uncommitted page 1 with it.
        for (int32_t n = 20; n < 28; ++n)
            ASSERT_NO_FATAL_FAILURE(write(n, std::vector<unsigned char>(SIZE, 0xEE)));
        cache->rollback();
    };
    ASSERT_NO_FATAL_FAILURE(write(1, pattern(1)));
    ASSERT_NO_FATAL_FAILURE(run(cache, "k"));
    ASSERT_NO_FATAL_FAILURE(dirtyFreedBuffers());
    PAGE *page = nullptr;
    // Page 1 lies only in level 0 at this point, so this edit has to bring all 64 bytes up before
    // they are overwritten with the second pattern.
    cache->editPage(1, &page);  // copied up from level 0
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(std::vector<unsigned char>(page->data, page->data + SIZE), pattern(1));
    std::vector<unsigned char> second = pattern(2);
    std::copy(second.begin(), second.end(), page->data);
    cache->freePage(page);
    ASSERT_NO_FATAL_FAILURE(run(cache, "s"));
    // A step that leaves page 1 alone, so that its second version is already in the working level,
    // unchanged in the current step, when it is edited again below.
    ASSERT_NO_FATAL_FAILURE(write(5, std::vector<unsigned char>(SIZE, 0xEE)));
    ASSERT_NO_FATAL_FAILURE(run(cache, "s"));
    cache->editPage(1, &page);  // copied on write
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(std::vector<unsigned char>(page->data, page->data + SIZE), second);
    std::vector<unsigned char> third = pattern(3);
    std::copy(third.begin(), third.end(), page->data);
    cache->freePage(page);
    EXPECT_EQ(shows(1), third);
    // The first undo takes back the third pattern and the second one only the edit of page 5, so
    // page 1 shows its second version. One more undo reaches the committed bytes. The three steps
    // fit the three undo levels, so none was dropped.
    ASSERT_NO_FATAL_FAILURE(run(cache, "u u"));
    EXPECT_EQ(shows(1), second);
    ASSERT_NO_FATAL_FAILURE(run(cache, "u"));
    EXPECT_EQ(shows(1), pattern(1));
    ASSERT_NO_FATAL_FAILURE(run(cache, "R"));
    EXPECT_EQ(shows(1), third);
    manager->remove(cache);
    EXPECT_FALSE(errorPending());
}

TEST_F(PageCacheTest, SoftAcquiredCacheKeepsLevelZeroThroughCleanup)
{
    PAGE_CACHE *cache = fetch(1);
    // The same script without this mark, in the last row of LEVEL_CASES, shows 0 for both pages,
    // because the clean-up lets level 0 go. With it the committed bytes stay, until release clears
    // the mark.
    cache->setSoftAcquired(TRUE);
    ASSERT_NO_FATAL_FAILURE(run(cache, "e1:1 e2:2 k w"));
    EXPECT_EQ(view(cache, 1), 1);
    EXPECT_EQ(view(cache, 2), 2);
    manager->release(cache);
    EXPECT_FALSE(cache->isSoftAcquired());
    manager->remove(cache);
    EXPECT_FALSE(errorPending());
}

TEST_F(PageCacheTest, EditPageIfCachedOnlyTouchesCachedPages)
{
    PAGE_CACHE *cache = fetch(1);
    PAGE *page = nullptr;
    // Starts as TRUE so that the FALSE expected below must come from the call.
    Boolean found = TRUE;
    cache->editPageIfCached(3, &page, &found);
    EXPECT_FALSE(found);
    EXPECT_EQ(page, nullptr);
    EXPECT_EQ(cache->viewCurrentLevel(), 0);  // nothing opened
    // A view is enough to put page 3 into level 0; from then on the edit finds it and opens the
    // working level.
    cache->viewPage(3, &page);
    cache->freePage(page);
    cache->editPageIfCached(3, &page, &found);
    EXPECT_TRUE(found);
    EXPECT_EQ(cache->viewCurrentLevel(), 3);
    EXPECT_TRUE(page->changedInStep);
    cache->freePage(page);
    manager->remove(cache);
}

TEST_F(PageCacheTest, CollectModifiedPagesUnitesMarkedAndWorkingLevels)
{
    PAGE_CACHE *cache = fetch(1);
    // The marked level ends up with pages 1 and 2, the working level with 2 and 3. In the union
    // the working version of page 2 wins, giving bytes 1, 2, 2 in ascending page order.
    ASSERT_NO_FATAL_FAILURE(run(cache, "e1:1 e2:1 m e2:2 e3:2"));
    PAGES *pages = nullptr;
    cache->collectModifiedPages(&pages);
    std::vector<std::pair<int, int>> got;
    PAGE *page = nullptr;
    Boolean found = FALSE;
    for (pages->viewFirst(&page, &found); found; pages->viewNext(&page, &found))
        got.emplace_back(page->viewPageNo(), page->data[0]);
    EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{1, 1}, {2, 2}, {3, 2}}));
    EXPECT_EQ(cache->viewCurrentLevel(), 3);
    EXPECT_EQ(cache->viewTopLevel(), 3);
    cache->noteCommitted(9);
    PAGE *unmod = nullptr;
    cache->viewUnmodPage(2, &unmod);
    EXPECT_EQ(unmod->readStamp, 9);
    cache->freePage(unmod);
    manager->remove(cache);
    EXPECT_FALSE(errorPending());
}

TEST_F(PageCacheTest, PageBoxAndEmptyBox)
{
    PAGE_CACHE *cache = fetch(1);
    BBOX box(1, 2, 3, 4);
    cache->viewCachedPageMinMax(10, 4, &box);
    // With no page cached the box is overwritten with an empty one, not left at its earlier
    // values.
    EXPECT_EQ(box, BBOX(0, 0, -1, -1));
    // With four tiles to a row, page 5 is column 1, row 1 and page 14 is column 2, row 3. The box
    // lists the least column and row, then the greatest: 1, 1, 2, 3.
    ASSERT_NO_FATAL_FAILURE(run(cache, "e5:1 e14:1"));
    cache->viewCachedPageMinMax(10, 4, &box);
    EXPECT_EQ(box, BBOX(1, 1, 2, 3));
    manager->remove(cache);
}

TEST_F(PageCacheTest, HeldPageSurvivesRollback)
{
    PAGE_CACHE *cache = fetch(1);
    PAGE *page = nullptr;
    cache->editPage(4, &page);
    page->data[0] = 42;
    cache->rollback();
    EXPECT_EQ(console, "Warning : PAGE_LIST_MGR::deleteAll( Boolean )  : A page being referenced is removed\n");
    EXPECT_EQ(page->data[0], 42);  // still the holder's
    // The pool keeps the removed page for its holder, and the freePage below lets it go. A later
    // view of page 4 gets a new page, without the 42.
    EXPECT_EQ(pool->viewParkedCount(), 1);
    cache->freePage(page);
    EXPECT_EQ(pool->viewParkedCount(), 0);
    EXPECT_EQ(view(cache, 4), 0);
    manager->remove(cache);
    EXPECT_FALSE(errorPending());
}

// Layers: check-out copies into the current layer, check-in drops a page
// equal to the layer below.
TEST_F(PageCacheTest, LayerCheckoutAndCheckin)
{
    PAGE_CACHE *cache = fetch(1);
    cache->adjustLayerLevels(3);
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(cache->viewLayerCount(), 3);
    EXPECT_EQ(cache->viewCurrLayerLevel(), -1);

    PAGE *page = nullptr;
    Boolean isNew = FALSE;
    // Writes straight into level 0, so the layers have something beneath them to copy from.
    cache->viewUnmodPage(7, &page);  // page 7 held in level 0
    page->data[0] = 5;
    page->notLoaded = FALSE;
    cache->freePage(page);

    cache->setCurrLayerLevel(0);
    cache->viewLayerPage(7, &page, &isNew, TRUE);
    // A page counts as new only when no version lies below the layer; page 7 comes from level 0,
    // while page 8 further down has none.
    EXPECT_FALSE(isNew);
    EXPECT_EQ(page->data[0], 5);
    EXPECT_EQ(cache->viewLayerList(0)->viewPages()->viewCount(), 1u);
    page->data[0] = 6;
    cache->checkinLayerPage(page);
    EXPECT_EQ(page->holdCount, 0);

    cache->viewLayerPage(8, &page, &isNew, TRUE);
    EXPECT_TRUE(isNew);
    cache->checkinLayerPage(page);

    cache->setCurrLayerLevel(1);
    PAGE *same = nullptr;
    cache->viewLayerPage(7, &same, &isNew, TRUE);
    EXPECT_EQ(same->data[0], 6);
    // The page leaves the layer here, so the pointer must not be used afterwards.
    cache->checkinLayerPage(same);  // equal to layer 0's: leaves layer 1
    EXPECT_EQ(cache->viewLayerList(1)->viewPages()->viewCount(), 0u);
    PAGE *changed = nullptr;
    cache->viewLayerPage(7, &changed, &isNew, TRUE);
    changed->data[0] = 9;
    cache->checkinLayerPage(changed);
    EXPECT_EQ(cache->viewLayerList(1)->viewPages()->viewCount(), 1u);
    EXPECT_EQ(changed->holdCount, 0);

    // The layers lie between levels 2 and 1 for views of an open level.
    EXPECT_EQ(view(cache, 7), 5);
    ASSERT_NO_FATAL_FAILURE(run(cache, "e9:1"));
    EXPECT_EQ(view(cache, 7), 9);

    // Current layer 2 vanishes when only two layers remain, so the current one moves down to 1,
    // the last left. With no layers it becomes -1, and selecting layer 0 is an error.
    cache->setCurrLayerLevel(2);
    cache->adjustLayerLevels(2);
    EXPECT_EQ(cache->viewCurrLayerLevel(), 1);
    cache->adjustLayerLevels(0);
    EXPECT_EQ(cache->viewLayerCount(), 0);
    EXPECT_EQ(cache->viewCurrLayerLevel(), -1);
    cache->setCurrLayerLevel(0);
    EXPECT_EQ(errorCode[0], ERR_INVALID_INVOCATION);
    resetErrorState();
    manager->remove(cache);
}

TEST_F(PageCacheTest, SwitchToLayerMovesTheWorkingList)
{
    PAGE_CACHE *cache = fetch(1);
    cache->adjustLayerLevels(3);
    ASSERT_NO_FATAL_FAILURE(run(cache, "e1:1"));
    Boolean dropped = FALSE;
    // The edited page becomes layer 0's content and the undo step is given up, which is why the
    // top level falls to 3.
    cache->switchToLayer(0, &dropped);
    ASSERT_FALSE(errorPending());
    EXPECT_TRUE(dropped);  // the step had changed pages
    EXPECT_EQ(cache->viewCurrLayerLevel(), 0);
    EXPECT_EQ(cache->viewCurrentLevel(), 3);
    EXPECT_EQ(cache->viewTopLevel(), 3);
    EXPECT_EQ(cache->viewLayerList(0)->viewPages()->viewCount(), 1u);
    EXPECT_EQ(view(cache, 1), 1);  // seen through layer 0
    // Only layers 0 to 2 exist, so 5 is refused.
    cache->switchToLayer(5, &dropped);
    EXPECT_EQ(errorCode[0], ERR_INVALID_INVOCATION);
    resetErrorState();
    manager->remove(cache);
}

TEST_F(PageCacheTest, CommitFrozenLevelAndBorrowedLevel)
{
    PAGE_CACHE *cache = fetch(1);
    ASSERT_NO_FATAL_FAILURE(run(cache, "e1:1 e2:1 k e2:2 e3:2 f"));
    // Level 0 holds pages 1 and 2, the frozen level 2 and 3. Their union, three pages, ends up in
    // level 1 and level 0 is left empty.
    cache->commitFrozenLevel();
    EXPECT_EQ(count(cache, 0), 0);
    EXPECT_EQ(count(cache, 1), 3);
    EXPECT_TRUE(cache->hasFrozenPages());

    PAGE_CACHE *other = fetch(1, "other");
    ASSERT_NO_FATAL_FAILURE(run(other, "e4:4 k"));
    // Views of unmodified pages now go to the other cache's level 0. That list still belongs to
    // the other cache, so it is returned before either one is removed.
    cache->borrowUnmodLevel(other);
    PAGE *page = nullptr;
    cache->viewUnmodPage(4, &page);
    EXPECT_EQ(page->data[0], 4);
    cache->freePage(page);
    cache->refreshCache();  // leaves the lent level alone
    cache->returnUnmodLevel();
    EXPECT_EQ(count(other, 0), 1);
    manager->remove(cache);
    manager->remove(other);
    EXPECT_FALSE(errorPending());
}

TEST_F(PageCacheTest, ManagerSharesCachesByKey)
{
    TY_PATH path((folder + "file").c_str());
    PAGE_CACHE_KEY key(1, &path, 3);
    PAGE_CACHE_KEY otherId(1, &path, 4);
    PAGE_CACHE_KEY otherTime(2, &path, 3);
    PAGE_CACHE *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
    Boolean created = FALSE;
    // An undo count of -1 asks for the manager's default. Four more levels, 0 to 3, come on top of
    // the undo steps.
    manager->fetch(&key, SIZE, -1, &a, &created);
    EXPECT_TRUE(created);
    EXPECT_EQ(a->viewLevelCount(), manager->viewDefaultLevels() + 4);
    manager->fetch(&key, SIZE, 6, &b, &created);  // held: shared as it is
    EXPECT_EQ(b, a);
    EXPECT_EQ(a->viewHolders(), 2);
    EXPECT_EQ(a->viewLevelCount(), manager->viewDefaultLevels() + 4);
    manager->fetch(&otherId, SIZE, -1, &c, &created);
    manager->fetch(&otherTime, SIZE, -1, &d, &created);
    EXPECT_NE(c, a);
    EXPECT_NE(d, a);
    EXPECT_NE(c, d);

    ASSERT_NO_FATAL_FAILURE(run(a, "e1:1"));
    // Two fetches mean two releases. After the last one the pages are gone, but the manager keeps
    // the empty cache and hands it out again for the same key.
    manager->release(a);
    manager->release(a);
    EXPECT_EQ(a->viewHolders(), 0);
    EXPECT_EQ(a->viewCurrentLevel(), 0);
    EXPECT_EQ(count(a, 0) + count(a, 3), 0);
    PAGE_CACHE *again = nullptr;
    manager->fetch(&key, SIZE, -1, &again, &created);
    EXPECT_EQ(again, a);
    EXPECT_FALSE(created);

    // Another page size under a held key would be overrun: refused.
    PAGE_CACHE *wrong = nullptr;
    manager->fetch(&key, SIZE * 2, -1, &wrong, &created);
    EXPECT_EQ(wrong, nullptr);
    EXPECT_EQ(errorCode[0], ERR_INVALID_INVOCATION);
    resetErrorState();

    PAGE_CACHE *found = nullptr;
    Boolean isFound = FALSE;
    c->setOwnerId(77);
    manager->viewCaches()->findByOwnerId(77, &found, &isFound);
    EXPECT_TRUE(isFound);
    EXPECT_EQ(found, c);
    manager->remove(a);
    manager->remove(c);
    manager->remove(d);
    EXPECT_FALSE(errorPending());
}

TEST_F(PageCacheTest, SessionClearsOnlyItsOwnScratchFiles)
{
    // Files in the folder: one of ours, and others that must stay.
    for (const char *name : {"store_00007", "pic_12345", "notes.txt", "store_12", "store_00001.bak"}) {
        FILE *f = fopen((folder + name).c_str(), "w");
        ASSERT_NE(f, nullptr);
        fclose(f);
    }
    delete session;
    session = nullptr;
    std::vector<FOLDER_ENTRY> entries;
    listFolder(folder.c_str(), &entries);
    std::vector<std::string> names;
    for (const FOLDER_ENTRY &e : entries)
        names.push_back(e.name);
    // A folder listing has no promised order, so the names are sorted before comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"notes.txt", "store_00001.bak", "store_12"}));
    for (const std::string &n : names)
        deleteFile((folder + n).c_str());
    // Puts a live session back, so that the fixture's pointer does not dangle after the test.
    session = new TEST_SESSION(1, folder.c_str());
}

}  // namespace
