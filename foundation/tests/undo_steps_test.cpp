// Undo steps of the paged container and the entity store over it: what an
// edit, a commit or a soft rollback leaves behind after steps were undone.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "foundation/page.h"
#include "foundation/page_cache.h"
#include "foundation/sm_file.h"
#include "foundation/tests/container_test_support.h"
#include "foundation/v787_file.h"

namespace {

constexpr int32_t STEP_PAGE_BYTES = 256;

class UndoStepsTest : public ContainerTest {
protected:
    void SetUp() override
    {
        undoLevels = 3;
        ContainerTest::SetUp();
    }

    // A committed container of `pages` pages, each filled with its number.
    std::unique_ptr<V787_FILE> created(int32_t pages)
    {
        TY_PATH path = pathOf("steps.v");
        auto file = std::make_unique<V787_FILE>(&path, 0);
        file->create(8, STEP_PAGE_BYTES, 0, 0, nullptr);
        for (int32_t n = 0; n < pages; ++n)
            append(file.get(), (unsigned char)n);
        file->commit();
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        return file;
    }

    static void fill(V787_FILE *file, int32_t n, unsigned char value)
    {
        PAGE *page = nullptr;
        file->editPage(n, &page);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        std::memset(page->data, value, STEP_PAGE_BYTES);
        file->freePage(page);
    }

    // As fill, through the edit that hands out the page without its bytes.
    static void overwrite(V787_FILE *file, int32_t n, unsigned char value)
    {
        PAGE *page = nullptr;
        file->editPageToOverwrite(n, &page);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        std::memset(page->data, value, STEP_PAGE_BYTES);
        file->freePage(page);
    }

    static void append(V787_FILE *file, unsigned char value)
    {
        PAGE *page = nullptr;
        file->appendPage(&page);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        std::memset(page->data, value, STEP_PAGE_BYTES);
        file->freePage(page);
    }

    // Reserves `count` pages and makes each without reading it.
    static void reserveAndMake(V787_FILE *file, int32_t count, unsigned char value)
    {
        int32_t first = -1;
        file->reservePages(count, &first);
        for (int32_t n = first; n < first + count; ++n) {
            PAGE *page = nullptr;
            file->createPage(n, &page);
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            std::memset(page->data, value, STEP_PAGE_BYTES);
            file->freePage(page);
        }
    }

    // The first byte of every page shown, as text ("0123").
    static std::string shown(V787_FILE *file)
    {
        std::string text;
        for (int32_t n = 0; n < file->viewPageCount(); ++n) {
            PAGE *page = nullptr;
            file->viewPage(n, &page);
            if (errorPending() || page == nullptr)
                return text + "!";
            text += char('0' + page->data[0]);
            file->freePage(page);
        }
        return text;
    }
};

// Each case changes a committed container of pages "012" and ends with the
// pages it must show; a commit and a reopen must then show the same.
struct StepsCase {
    const char *name;
    std::function<void(V787_FILE *)> run;
    const char *pages;
};

TEST_F(UndoStepsTest, EditsAfterUndoingShowTheStateUndoneToPlusTheEdit)
{
    Boolean moved = FALSE;
    // A step that grows the container is undone with the one after it, and
    // the view two steps back is edited.
    auto editTwoStepsBack = [&](std::function<void(V787_FILE *)> grow) {
        return [&moved, grow](V787_FILE *f) {
            fill(f, 0, 5);
            f->softCommit();
            grow(f);
            f->softCommit();
            fill(f, 1, 9);
            f->undo(&moved);
            f->undo(&moved);
            fill(f, 2, 6);
        };
    };
    const StepsCase cases[] = {
        {"appended pages undone, edit two steps back", editTwoStepsBack([](V787_FILE *f) {
             append(f, 7);
             append(f, 8);
         }),
         "516"},
        {"reserved pages undone, edit two steps back",
         editTwoStepsBack([](V787_FILE *f) { reserveAndMake(f, 2, 7); }), "516"},
        // Pages reserved in an undone view belong to the new step only.
        {"reserve in an undone view",
         [&](V787_FILE *f) {
             fill(f, 0, 5);
             f->softCommit();
             fill(f, 1, 9);
             f->undo(&moved);
             reserveAndMake(f, 2, 7);
             f->undo(&moved);
         },
         "512"},
        // Pages reserved with no level open: undoing everything shows the
        // committed count.
        {"reserve with no level open, undo all",
         [&](V787_FILE *f) {
             reserveAndMake(f, 2, 7);
             f->undoAll();
         },
         "012"},
        {"reserve with no level open, soft commit, undo all",
         [&](V787_FILE *f) {
             int32_t first = -1;
             f->reservePages(2, &first);
             f->softCommit();
             f->undoAll();
         },
         "012"},
        // A soft rollback reopens the step before it; a page that step
        // changed is changed again in place, and undoing that step still
        // shows what lay before it.
        {"soft rollback, edit, undo",
         [&](V787_FILE *f) {
             fill(f, 0, 5);
             f->softCommit();
             fill(f, 1, 6);
             f->softCommit();
             fill(f, 2, 8);
             f->softRollback();
             fill(f, 1, 7);
             f->undo(&moved);
         },
         "512"},
        // A page made without reading, and not cached before, keeps its
        // bytes: they are not read from the disk over it.
        {"created page keeps its bytes",
         [&](V787_FILE *f) {
             f->refreshCache();
             PAGE *page = nullptr;
             f->createPage(1, &page);
             std::memset(page->data, 9, STEP_PAGE_BYTES);
             f->freePage(page);
         },
         "092"},
        // A page edited to be overwritten gets none of the earlier bytes,
        // but the step keeps them for undo: a page changed in the step
        // before (copied on write), one found below the working level and
        // one read from nowhere (not cached, not read from the disk).
        {"overwritten after a step, undone",
         [&](V787_FILE *f) {
             fill(f, 0, 5);
             f->softCommit();
             overwrite(f, 0, 6);
             overwrite(f, 0, 7);
             EXPECT_EQ(shown(f), "712");
             f->undo(&moved);
         },
         "512"},
        {"overwritten below the working level, two steps undone",
         [&](V787_FILE *f) {
             fill(f, 1, 6);
             f->softCommit();
             overwrite(f, 0, 7);
             f->softCommit();
             fill(f, 2, 8);
             EXPECT_EQ(shown(f), "768");
             f->undo(&moved);
             f->undo(&moved);
         },
         "062"},
        {"overwritten page not cached keeps its bytes",
         [&](V787_FILE *f) {
             f->refreshCache();
             overwrite(f, 1, 9);
             overwrite(f, 2, 4);
         },
         "094"},
    };
    for (const StepsCase &c : cases) {
        SCOPED_TRACE(c.name);
        auto file = created(3);
        c.run(file.get());
        EXPECT_EQ(shown(file.get()), c.pages);
        file->commit();
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        resetErrorState();
        EXPECT_FALSE(file->canRedo());
        EXPECT_EQ(shown(file.get()), c.pages);
        file->close();
        file->acquire();
        EXPECT_EQ(shown(file.get()), c.pages);
        file->close();
        resetErrorState();
    }
}

// A commit ends every step, also when it has nothing to write: after an
// empty step, and (in the entity store) with every step undone.
TEST_F(UndoStepsTest, CommitWithNothingToWriteEndsTheSteps)
{
    auto file = created(2);
    file->softCommit();
    file->commit();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    Boolean modified = TRUE;
    file->isModified(&modified);
    EXPECT_FALSE(modified);
    EXPECT_EQ(file->viewPageCache()->viewCurrentLevel(), 0);
    Boolean moved = TRUE;
    file->undo(&moved);
    EXPECT_FALSE(moved);
    file->close();

    TY_PATH path = pathOf("store.sm");
    SM_FILE store(&path);
    store.create(20);
    store.commit();
    int32_t a = -1;
    store.createEntity(1, 4, 0, -1, 1, &a);
    store.writeEntity(a, "abcd");
    store.softCommit();
    store.writeEntity(a, "efgh");
    store.undoAll();
    store.commit();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    moved = TRUE;
    store.redo(&moved);
    EXPECT_FALSE(moved);
    Boolean present = TRUE;
    int32_t found = 0;
    store.isEntityPresent(a, store.viewWorkingVersion(), &present, &found);
    EXPECT_FALSE(present);
    store.close(FALSE);
}

} // namespace
