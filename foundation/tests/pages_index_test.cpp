// The index a managed page list keeps beside its links must answer exactly
// as a walk of the list would, whatever changed the list.  Every step below
// is checked against a plain vector that follows the walk's rules, on a
// managed (indexed) list and on a stored one (which always walks).
#include <cstddef>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "foundation/page_list_mgr.h"
#include "foundation/pages.h"
#include "foundation/tests/model_test_support.h"
#include "foundation/tests/page_test_support.h"

namespace {

constexpr int32_t INDEX_PAGE_SIZE = 64;
constexpr int32_t NUMBERS = 24;  // small, so that numbers repeat

// The random runs' seed: PAGES_INDEX_SEED when set, else the fixed one;
// a failure names it.
uint32_t indexSeed(uint32_t fixed)
{
    return uint32_t(modelEnvNumber("PAGES_INDEX_SEED", fixed));
}

class PagesIndex : public PageSessionTest {
protected:
    // The walk's rules, on a vector in list order.
    static size_t firstNotBelow(const std::vector<PAGE *> &model, int32_t n)
    {
        // Steps page by page instead of bisecting, because the list may be out of order: in 5, 2,
        // 7 a search for 3 stops at the 5. The result equals the size when every page is below n,
        // so callers test beyondLast first; once that is false the last page is not below n and
        // the index is valid.
        size_t i = 0;
        while (i < model.size() && model[i]->viewPageNo() < n)
            ++i;
        return i;
    }
    // Looks at the last page only, which decides the answer on an unordered list: with 5, 2 a
    // lookup of 5 counts as past the end and must fail, although a 5 stands in front.
    static bool beyondLast(const std::vector<PAGE *> &model, int32_t n)
    {
        return model.empty() || model.back()->viewPageNo() < n;
    }

    // Moves the list's own current position, so a change that works at that position has to set it
    // again after a walk.
    static std::vector<PAGE *> walk(PAGES *pages)
    {
        std::vector<PAGE *> out;
        PAGE *page = nullptr;
        Boolean found = FALSE;
        for (pages->viewFirst(&page, &found); found; pages->viewNext(&page, &found))
            out.push_back(page);
        return out;
    }

    // Every lookup answers as the walk would.
    void expectLookups(PAGES *pages, const std::vector<PAGE *> &model, const char *step)
    {
        // Compares page pointers, not numbers, so two pages of the same number in swapped places
        // fail here.
        ASSERT_EQ(walk(pages), model) << step;
        ASSERT_EQ(pages->viewCount(), int32_t(model.size())) << step;
        // Probes one number below and one above the range in use, 0 to 23, so misses at both ends
        // are covered.
        for (int32_t n = -1; n <= NUMBERS; ++n) {
            PAGE *page = nullptr;
            Boolean found = FALSE;
            pages->findPage(n, &page, &found);
            ASSERT_FALSE(errorPending()) << step;
            const size_t i = firstNotBelow(model, n);
            // beyondLast is tested first, which keeps model[i] in range.
            const bool expected = !beyondLast(model, n) && model[i]->viewPageNo() == n;
            ASSERT_EQ(bool(found), expected) << step << " page " << n;
            if (expected) {
                // Among pages of equal number the lookup must return the one nearest the front.
                ASSERT_EQ(page, model[i]) << step << " page " << n;
            }
        }
    }

    PAGE *page(int32_t n) { return newPage(n, INDEX_PAGE_SIZE, (unsigned char)n); }
    // Lists only link pages in these runs. A page taken out is still the test's to free, once the
    // list has let go of it.
    void drop(PAGE *p) { pool->deallocate(INDEX_PAGE_SIZE, p); }

    // A long run of random changes, each checked.
    void randomChanges(PAGES *pages, Boolean indexed)
    {
        const uint32_t seed = indexSeed(1234);
        SCOPED_TRACE("PAGES_INDEX_SEED=" + std::to_string(seed));
        std::mt19937 random(seed);
        // The bound must be above zero, since a remainder by zero is undefined. That is why the
        // branches below test for an empty model, or for last > 0, before they draw.
        auto pick = [&random](int32_t bound) { return int32_t(random() % uint32_t(bound)); };
        std::vector<PAGE *> model;
        for (int step = 0; step < 1500; ++step) {
            // Half of the draws add a page. A draw whose condition fails, such as a replace on an
            // empty list, reaches the final else and skips the checks, as nothing changed.
            const int op = pick(10);
            const char *name = "";
            if (op <= 2) {
                name = "addInOrder";
                PAGE *p = page(pick(NUMBERS));
                const int32_t n = p->viewPageNo();
                // A new page goes in front of its equals: a 5 added to 3, 5, 8 lands at index 1.
                // The beyondLast test comes first because on an unordered 7, 2 a new 5 belongs at
                // the end, where the scan alone would give index 0.
                model.insert(beyondLast(model, n) ? model.end() : model.begin() + std::ptrdiff_t(firstNotBelow(model, n)), p);
                pages->addInOrder(p);
            } else if (op == 3) {
                // The position a lookup leaves is the one remove takes out,
                // found or not.
                name = "findPage and remove";
                // With 3, 8 in the list, a lookup of 5 fails but leaves the position at 8, and
                // remove takes the 8 out. Past the last page there is nothing to take out, so
                // remove is not called; the draw of 24 makes sure that case comes up.
                const int32_t n = pick(NUMBERS + 1);
                PAGE *found = nullptr;
                Boolean f = FALSE;
                pages->findPage(n, &found, &f);
                if (!beyondLast(model, n)) {
                    const size_t i = firstNotBelow(model, n);
                    PAGE *gone = model[i];
                    model.erase(model.begin() + std::ptrdiff_t(i));
                    pages->remove();
                    drop(gone);
                }
            } else if (op == 4 && !model.empty()) {
                name = "replacePage";
                const size_t i = size_t(pick(int32_t(model.size())));
                PAGE *old = model[i];
                // The same number keeps the list's order unchanged, so only the page pointer
                // behind that number may differ afterwards.
                PAGE *fresh = page(old->viewPageNo());
                Boolean f = FALSE;
                pages->replacePage(old, fresh, &f);
                EXPECT_TRUE(f);
                model[i] = fresh;
                drop(old);
            } else if (op == 5 && !model.empty()) {
                name = "findMember and remove";
                const size_t i = size_t(pick(int32_t(model.size())));
                PAGE *gone = model[i];
                Boolean f = FALSE;
                // Finds the page itself, not its number. With repeated numbers the chosen page may
                // be a later one of its equals, which findPage would not reach.
                pages->findMember(gone, &f);
                EXPECT_TRUE(f);
                pages->remove();
                model.erase(model.begin() + std::ptrdiff_t(i));
                drop(gone);
            } else if (op == 6 && !model.empty()) {
                name = "removeMember";
                const size_t i = size_t(pick(int32_t(model.size())));
                PAGE *gone = model[i];
                pages->removeMember(gone);
                model.erase(model.begin() + std::ptrdiff_t(i));
                drop(gone);
            } else if (op == 7) {
                // Mostly in order; now and then out of order, which the
                // walk's rules still answer for.
                name = "addAtEnd";
                const int32_t last = model.empty() ? 0 : model.back()->viewPageNo();
                const bool outOfOrder = pick(4) == 0 && last > 0;
                // pick(last) is below last, so the page is out of order for certain. Otherwise the
                // number is last plus 0 to 2, capped at 23: after 22 it is 22 or 23.
                PAGE *p = page(outOfOrder ? pick(last) : std::min(NUMBERS - 1, last + pick(3)));
                model.push_back(p);
                pages->addAtEnd(p);
            } else if (op == 8) {
                name = "viewFirst and addBefore";
                // At most one below the first page and not under 0, so a sorted list stays sorted.
                PAGE *p = page(model.empty() ? 0 : std::max(0, model.front()->viewPageNo() - pick(2)));
                PAGE *first = nullptr;
                Boolean f = FALSE;
                pages->viewFirst(&first, &f);
                // Without a first page there is no position to add before, so an empty list takes
                // the other call. Appending to the empty model gives the same result as inserting
                // in front.
                if (f) {
                    pages->addBefore(p);
                    model.insert(model.begin(), p);
                } else {
                    pages->addAtBeginning(p);
                    model.push_back(p);
                }
            } else if (op == 9 && pick(8) == 0) {
                // Runs on one in eight of these draws, about one step in eighty, so that the list
                // has time to grow between clearings.
                name = "removeAll";
                pages->removeAll();
                for (PAGE *p : model)
                    drop(p);
                model.clear();
            } else {
                continue;
            }
            ASSERT_FALSE(errorPending()) << name;
            // A failed ASSERT returns only from the helper it is in. The wrapper ends this run
            // too, before later steps pile up on a list and model that already differ.
            ASSERT_NO_FATAL_FAILURE(expectLookups(pages, model, name));
            // Equal neighbours count as sorted, so repeated numbers alone must not cost the list
            // its index.
            const bool sorted = std::is_sorted(model.begin(), model.end(),
                                    [](PAGE *a, PAGE *b) { return a->viewPageNo() < b->viewPageNo(); });
            // A sorted managed list answers from its index.
            if (indexed && sorted && !model.empty()) {
                ASSERT_TRUE(pages->isIndexed()) << name;
            }
            // Holds for both kinds of list: once the numbers are out of order, lookups have to
            // walk.
            if (!sorted) {
                ASSERT_FALSE(pages->isIndexed()) << name;
            }
        }
        for (PAGE *p : model)
            drop(p);
        pages->removeAll();
    }
};

TEST_F(PagesIndex, ManagedListAnswersAsAWalkThroughEveryChange)
{
    PAGE_LIST_MGR list(nullptr, pool, TRUE);
    ASSERT_NO_FATAL_FAILURE(randomChanges(list.viewPages(), TRUE));
    EXPECT_FALSE(errorPending());
}

TEST_F(PagesIndex, StoredListWalks)
{
    PAGES pages(PAGES::newArgs());
    // FALSE drops the demand that a sorted list be indexed, while the lookup checks stay the same.
    ASSERT_NO_FATAL_FAILURE(randomChanges(&pages, FALSE));
    EXPECT_FALSE(pages.isIndexed());
    EXPECT_FALSE(errorPending());
}

// The manager's merges move, remove and copy pages in bulk; lookups after
// each must still find every page of the merged list.
TEST_F(PagesIndex, LookupsAfterMerges)
{
    const uint32_t seed = indexSeed(99);
    SCOPED_TRACE("PAGES_INDEX_SEED=" + std::to_string(seed));
    std::mt19937 random(seed);
    for (int round = 0; round < 40; ++round) {
        PAGE_LIST_MGR mine(nullptr, pool, TRUE);
        PAGE_LIST_MGR theirs(nullptr, pool, TRUE);
        std::vector<int32_t> a, b;
        for (int i = 0; i < 12; ++i) {
            a.push_back(int32_t(random() % NUMBERS));
            b.push_back(int32_t(random() % NUMBERS));
        }
        // Sorting puts repeats side by side for unique, leaving 1 to 12 distinct numbers. Neither
        // list is empty, so front() below is valid.
        std::sort(a.begin(), a.end());
        a.erase(std::unique(a.begin(), a.end()), a.end());
        std::sort(b.begin(), b.end());
        b.erase(std::unique(b.begin(), b.end()), b.end());
        for (int32_t n : a)
            mine.addPage(page(n));
        for (int32_t n : b)
            theirs.addPage(page(n));
        // Indexed before the merge, so the merge has to keep it in step.
        PAGE *p = nullptr;
        Boolean f = FALSE;
        mine.findPage(a.front(), &p, &f);
        theirs.findPage(b.front(), &p, &f);
        ASSERT_TRUE(mine.viewPages()->isIndexed());

        const int op = round % 3;
        if (op == 0) {
            // Removing the shared numbers first lets the move bring in the other list's pages
            // without doubling any: 2, 5 merged with 5, 9 shrinks to 2 and then becomes 2, 5, 9.
            mine.removeAllIn(&theirs);
            mine.moveAllFrom(&theirs);
        } else if (op == 1) {
            // No removal comes first here, yet each shared number is still expected just once in
            // the result.
            mine.copyAllFrom(&theirs);
        } else {
            mine.removeAllIn(&theirs);
        }
        ASSERT_FALSE(errorPending());
        // Worked out on numbers alone, apart from the lists. The first two operations give the
        // union; the third gives the difference, so 2, 5, 9 less 5 leaves 2, 9.
        std::vector<int32_t> expected = a;
        if (op != 2)
            expected.insert(expected.end(), b.begin(), b.end());
        else
            expected.erase(std::remove_if(expected.begin(), expected.end(),
                                          [&b](int32_t n) { return std::binary_search(b.begin(), b.end(), n); }),
                           expected.end());
        std::sort(expected.begin(), expected.end());
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
        // The model is read from the merged list because copied pages have pointers the test
        // cannot know beforehand. Its numbers are therefore checked against expected before the
        // lookups are checked against it.
        std::vector<PAGE *> model = walk(mine.viewPages());
        std::vector<int32_t> numbers;
        for (PAGE *m : model)
            numbers.push_back(m->viewPageNo());
        ASSERT_EQ(numbers, expected) << "round " << round;
        ASSERT_NO_FATAL_FAILURE(expectLookups(mine.viewPages(), model, "merge"));
        EXPECT_TRUE(mine.viewPages()->isIndexed());
        if (op == 0) {
            EXPECT_TRUE(theirs.isEmpty());
        }
    }
    EXPECT_FALSE(errorPending());
}

}  // namespace
