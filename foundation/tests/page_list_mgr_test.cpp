/*
 * Checks lists of numbered pages whose buffers can move to a scratch file and be read back.
 * writeOut places pages at growing offsets and frees their buffers, findPage and readPage bring
 * the bytes back, and the file goes once the list is empty or deleted. Hold count, age stamp and
 * the notLoaded flag decide which pages stay in memory. The merge tests combine two lists in
 * ascending page order.
 */
#include <gtest/gtest.h>

#include <vector>

#include "foundation/page_list_mgr.h"
#include "foundation/pages.h"
#include "foundation/tests/page_test_support.h"
#include "foundation/ty_path.h"
#include "foundation/bbox.h"

namespace {

class PageListMgr : public PageSessionTest {
protected:
    PAGE_LIST_MGR *makeList(const char *name)
    {
        TY_PATH path((folder + name).c_str());
        PAGE_LIST_MGR *list = new PAGE_LIST_MGR(&path, pool, TRUE);
        EXPECT_FALSE(errorPending());
        return list;
    }
    // Page numbers and first bytes of a list, in order.
    static std::vector<std::pair<int, int>> contents(PAGE_LIST_MGR *list)
    {
        std::vector<std::pair<int, int>> out;
        PAGE *page = nullptr;
        Boolean found = FALSE;
        for (list->viewPages()->viewFirst(&page, &found); found; list->viewPages()->viewNext(&page, &found)) {
            // A written-out page has no buffer, so it is read back first; -1 marks one that still
            // has none.
            if (page->data == nullptr)
                list->readPage(page);
            out.emplace_back(page->viewPageNo(), page->data ? page->data[0] : -1);
        }
        return out;
    }
    static constexpr int32_t SIZE = 16384;
};

TEST_F(PageListMgr, WriteOutPlacesPagesAndRewritesOnlyDirtyOnes)
{
    PAGE_LIST_MGR *list = makeList("store_91000");
    for (int n = 0; n < 3; ++n)
        list->addPage(newPage(n, SIZE, (unsigned char)(10 + n)));
    list->writeOut(100);
    ASSERT_FALSE(errorPending());
    EXPECT_TRUE(list->isFileMade());
    EXPECT_FALSE(list->isOpen());  // closed after use
    // Pages are placed one after another: three of 16384 bytes get offsets 0, 16384 and 32768, and
    // the next free place is 49152.
    EXPECT_EQ(list->viewNextOffset(), 3 * SIZE);
    std::vector<int32_t> offsets;
    PAGE *page = nullptr;
    Boolean found = FALSE;
    for (list->viewPages()->viewFirst(&page, &found); found; list->viewPages()->viewNext(&page, &found)) {
        offsets.push_back(page->scratchOffset);
        EXPECT_EQ(page->data, nullptr);
        EXPECT_FALSE(page->dirty);
    }
    EXPECT_EQ(offsets, (std::vector<int32_t>{0, SIZE, 2 * SIZE}));

    // Reading one back leaves the file closed; changing it rewrites its place.
    list->findPage(1, &page, &found);
    ASSERT_TRUE(found);
    EXPECT_EQ(page->data[0], 11);
    EXPECT_FALSE(list->isOpen());
    page->data[0] = 99;
    // Without the flag the write-out has no sign that the copy in the file is out of date. The
    // page keeps its old place, so the next offset does not grow.
    page->dirty = TRUE;
    list->writeOut(100);
    EXPECT_EQ(page->scratchOffset, SIZE);
    EXPECT_EQ(list->viewNextOffset(), 3 * SIZE);
    EXPECT_EQ(contents(list), (std::vector<std::pair<int, int>>{{0, 10}, {1, 99}, {2, 12}}));
    EXPECT_FALSE(errorPending());
    delete list;
    EXPECT_EQ(scratchFiles(), 0);
}

TEST_F(PageListMgr, WriteOutSkipsHeldYoungAndUnloadedPages)
{
    PAGE_LIST_MGR *list = makeList("store_91001");
    PAGE *held = newPage(0, 64, 1);
    PAGE *young = newPage(1, 64, 2);
    PAGE *unread = newPage(2, 64, 3);
    PAGE *plain = newPage(3, 64, 4);
    held->holdCount = 1;
    young->ageStamp = 200;
    unread->notLoaded = TRUE;
    for (PAGE *p : {held, young, unread, plain})
        list->addPage(p);
    // The limit of 100 leaves the page stamped 200 in memory. Skipped pages take no room in the
    // file, so the last page in the list is placed at offset 0.
    list->writeOut(100);
    EXPECT_NE(held->data, nullptr);
    EXPECT_NE(young->data, nullptr);
    EXPECT_NE(unread->data, nullptr);
    EXPECT_EQ(plain->data, nullptr);
    EXPECT_EQ(plain->scratchOffset, 0);
    // The hold is cleared before the list is deleted, so that no page is still in use then.
    held->holdCount = 0;
    delete list;
    EXPECT_FALSE(errorPending());
}

TEST_F(PageListMgr, EmptyingTheListDeletesTheFileAndRestartsOffsets)
{
    PAGE_LIST_MGR *list = makeList("store_91002");
    list->addPage(newPage(4, SIZE, 1));
    list->addPage(newPage(8, SIZE, 2));
    list->writeOut(100);
    EXPECT_EQ(scratchFiles(), 1);
    // One page remains, so the file must stay; removing the second one deletes it. Offsets then
    // start again at 0 for the page added next.
    list->removePage(4);
    EXPECT_EQ(scratchFiles(), 1);
    list->removePage(8);
    EXPECT_EQ(scratchFiles(), 0);
    EXPECT_FALSE(list->isFileMade());
    list->addPage(newPage(5, SIZE, 3));
    list->writeOut(100);
    PAGE *page = nullptr;
    Boolean found = FALSE;
    list->findPage(5, &page, &found);
    ASSERT_TRUE(found);
    EXPECT_EQ(page->scratchOffset, 0);
    EXPECT_EQ(page->data[0], 3);
    delete list;
    EXPECT_FALSE(errorPending());
}

TEST_F(PageListMgr, DeleteAllKeepsOrParksHeldPages)
{
    for (Boolean force : {FALSE, TRUE}) {
        // Each pass compares the whole console text, so nothing may remain from the pass before.
        console.clear();
        PAGE_LIST_MGR *list = makeList(force ? "store_91003" : "store_91004");
        PAGE *held = newPage(1, 64, 1);
        PAGE *other = newPage(2, 64, 2);
        list->addPage(held);
        list->addPage(other);
        held->holdCount = 1;
        list->writeOut(100);  // the unheld page goes to the file
        list->deleteAll(force);
        EXPECT_EQ(scratchFiles(), 0) << int(force);
        if (!force) {
            EXPECT_EQ(contents(list), (std::vector<std::pair<int, int>>{{1, 1}}));
            EXPECT_TRUE(console.empty());
            // A page kept after the file went is placed afresh.
            EXPECT_EQ(held->scratchOffset, -1);
            EXPECT_NE(held->data, nullptr);
            EXPECT_TRUE(held->dirty);
            held->holdCount = 0;
        } else {
            EXPECT_TRUE(list->isEmpty());
            EXPECT_EQ(console, "Warning : PAGE_LIST_MGR::deleteAll( Boolean )  : A page being referenced is removed\n");
            EXPECT_TRUE(held->parked);
            EXPECT_EQ(held->data[0], 1);
            // The list no longer owns the parked page, so the test ends the hold and gives the
            // page back to the pool itself.
            held->holdCount = 0;
            pool->releaseParkedPage(held);
        }
        delete list;
        EXPECT_FALSE(errorPending());
    }
}

TEST_F(PageListMgr, MergesOfAscendingLists)
{
    struct Case {
        const char *name;
        std::vector<int> mine, theirs;
        // For mine {2, 5} and theirs {1, 2, 7}, a copy replaces my page 2 with theirs, a move
        // keeps both with the moved one first, and a removal drops each number found in theirs,
        // leaving 5.
        std::vector<std::pair<int, int>> afterCopy, afterMove, afterRemove;
    };
    // Pages of `mine` carry byte 1, pages of `theirs` byte 2.
    const Case cases[] = {
        {"interleaved", {2, 5}, {1, 2, 7},
         {{1, 2}, {2, 2}, {5, 1}, {7, 2}},
         {{1, 2}, {2, 2}, {2, 1}, {5, 1}, {7, 2}},
         {{5, 1}}},
        {"into empty", {}, {3, 4}, {{3, 2}, {4, 2}}, {{3, 2}, {4, 2}}, {}},
        {"from empty", {6}, {}, {{6, 1}}, {{6, 1}}, {{6, 1}}},
        {"all after", {1}, {8, 9}, {{1, 1}, {8, 2}, {9, 2}}, {{1, 1}, {8, 2}, {9, 2}}, {{1, 1}}},
    };
    for (const Case &c : cases) {
        for (int op = 0; op < 3; ++op) {
            // Each operation changes a list, so each of the three starts from newly built ones.
            PAGE_LIST_MGR *mine = makeList("store_91005");
            PAGE_LIST_MGR *theirs = makeList("store_91006");
            for (int n : c.mine)
                mine->addPage(newPage(n, 64, 1));
            for (int n : c.theirs)
                theirs->addPage(newPage(n, 64, 2));
            theirs->writeOut(100);  // written-out pages are read back on the way
            if (op == 0) {
                mine->copyAllFrom(theirs);
                EXPECT_EQ(contents(mine), c.afterCopy) << c.name;
                EXPECT_EQ(contents(theirs).size(), c.theirs.size()) << c.name;
            } else if (op == 1) {
                mine->moveAllFrom(theirs);
                EXPECT_EQ(contents(mine), c.afterMove) << c.name;
                EXPECT_TRUE(theirs->isEmpty()) << c.name;
                // A move empties the source, and an emptied list gives up its file.
                EXPECT_FALSE(theirs->isFileMade()) << c.name;
            } else {
                mine->removeAllIn(theirs);
                EXPECT_EQ(contents(mine), c.afterRemove) << c.name;
            }
            EXPECT_FALSE(errorPending()) << c.name;
            delete mine;
            delete theirs;
        }
    }
    EXPECT_EQ(scratchFiles(), 0);
}

TEST_F(PageListMgr, PageBoxOfTileNumbers)
{
    PAGE_LIST_MGR *list = makeList("store_91007");
    BBOX box;
    list->viewPageBox(5, 4, &box);
    // The least column and row start from the two arguments, the greatest from 0.
    EXPECT_EQ(box, BBOX(5, 4, 0, 0));  // no page: the starting values
    list->addPage(newPage(5, 16, 0));
    list->addPage(newPage(14, 16, 0));
    // The second argument is the row length: 5 gives column 1, row 1, and 14 gives column 2, row
    // 3. A first argument of 0 below is already less than column 1, so it stays as the least
    // column.
    list->viewPageBox(3, 4, &box);
    EXPECT_EQ(box, BBOX(1, 1, 2, 3));
    list->viewPageBox(0, 4, &box);
    EXPECT_EQ(box, BBOX(0, 1, 2, 3));
    // A row length of 0 cannot divide page numbers, and the box comes back empty.
    list->viewPageBox(3, 0, &box);
    EXPECT_TRUE(box.isEmpty());
    delete list;
}

TEST_F(PageListMgr, ListWithoutPathKeepsPagesInMemory)
{
    PAGE_LIST_MGR *list = new PAGE_LIST_MGR(nullptr, pool, TRUE);
    PAGE *page = newPage(1, 64, 5);
    list->addPage(page);
    // With no path there is no file to write to, so the buffer has to stay.
    list->writeOut(100);
    EXPECT_NE(page->data, nullptr);
    EXPECT_FALSE(list->isFileMade());
    delete list;
    EXPECT_FALSE(errorPending());
}

}  // namespace
