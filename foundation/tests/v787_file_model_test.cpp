// Random page and level operations on a paged container, checked after
// each one against a plain model of the states it must show: the committed
// state, and the states of the undo steps it keeps.  A state is the page
// contents, the page count and the application header.
//
// The model of the steps: `steps` holds the state before the oldest kept
// step, then the state after each kept step (the last is the newest); the
// view is `back` steps before the newest, or the committed state when
// everything is undone.  An edit or soft commit in a view some steps back
// makes that view the newest state (the steps after it are gone for good)
// and opens a step there; a full cache drops its oldest step.
//
// Pages handed out to be overwritten may stay held across other
// operations, as the effects' pipelines hold them while they compute; the
// previous state (before the newest step), which those effects read, must
// show through meanwhile.
//
// The seed of a failing run is printed; LW_PAGES_SEED replays one run and
// LW_PAGES_RUNS / LW_PAGES_STEPS make a long run by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "foundation/page.h"
#include "foundation/page_cache.h"
#include "foundation/tests/container_test_support.h"
#include "foundation/tests/model_test_support.h"
#include "foundation/v787_file.h"
#include "foundation/v787_file_journal.h"
#include "platform/file_system.h"

namespace {

constexpr int32_t MODEL_PAGE_SIZE = 256;
constexpr int32_t MODEL_HEADER_LENGTH = 16;
constexpr int32_t FIRST_PAGES = 3;
constexpr int32_t MAX_PAGES = 40;

struct PagesState {
    std::vector<std::vector<unsigned char>> pages;
    std::vector<unsigned char> header = std::vector<unsigned char>(MODEL_HEADER_LENGTH, 0);
};

class V787ModelTest : public ContainerTest, public ::testing::WithParamInterface<int32_t> {
protected:
    void SetUp() override
    {
        undoLevels = GetParam();
        ContainerTest::SetUp();
    }
    void TearDown() override
    {
        if (file) {
            NESTED_LEVEL quiet;
            freeHeld();
            file->close();
        }
        file.reset();
        resetErrorState();
        ContainerTest::TearDown();
    }

public:
    bool run(uint64_t seed, int32_t count);
    void finish()
    {
        if (file) {
            freeHeld();
            file->close();
        }
        file.reset();
    }

    std::string failure;
    std::deque<std::string> recent;

private:
    // The operations; each returns false with `failure` set when the
    // container disagrees with the model.
    bool opWrite();
    bool opOverwrite();
    bool opViewPrevious();
    // Frees the pages opOverwrite keeps held.
    void freeHeld();
    bool opWriteIfCached();
    bool opCreatePage();
    bool opAppend();
    bool opReserve();
    bool opWriteHeader();
    bool opSoftCommit();
    bool opUndo();
    bool opRedo();
    bool opUndoAll();
    bool opRedoAll();
    bool opSoftRollback();
    bool opCommit();
    bool opRollback();
    bool opReopen();
    bool opCleanup();

    // The model's side of an edit: the view becomes the newest state, in a
    // step of its own when it was some steps back or no step was open.
    PagesState &editing();
    void dropUndone();
    void openStep();
    void committed(const PagesState &state);
    const PagesState &shown() const { return allUndone || steps.empty() ? base : steps[steps.size() - 1 - back]; }
    bool ok(const std::string &what);
    bool levelOp(const std::string &name, const std::function<void()> &onFile,
                 const std::function<bool()> &onModel);
    bool movedAsExpected(const char *name, Boolean moved, bool expected);
    bool compare(const std::string &what);
    bool fillPage(PAGE *page, int32_t n, std::vector<unsigned char> *model);
    bool madePage(int32_t n);
    // A page of the state shown, or -1 when it has none.
    int32_t pickPage()
    {
        int32_t count = int32_t(shown().pages.size());
        return count == 0 ? -1 : rnd(count);
    }
    int32_t rnd(int32_t n) { return int32_t(random() % uint64_t(n)); }
    void log(const std::string &text)
    {
        PAGE_CACHE *cache = file ? file->viewPageCache() : nullptr;
        std::string levels = cache ? "(" + std::to_string(cache->viewCurrentLevel()) + "," +
                                         std::to_string(cache->viewTopLevel()) + ") " : "";
        recent.push_back(levels + text);
        if (recent.size() > 30)
            recent.pop_front();
    }

    std::unique_ptr<V787_FILE> file;
    std::vector<PAGE *> held;  // overwritten pages not yet freed
    std::mt19937_64 random;
    PagesState base;                // as committed
    std::vector<PagesState> steps;  // empty when no step is open
    size_t back = 0;
    bool allUndone = false;
};

bool V787ModelTest::ok(const std::string &what)
{
    if (!errorPending())
        return true;
    failure = what + ": " + errorMessage[errorLevel];
    return false;
}

void V787ModelTest::committed(const PagesState &state)
{
    base = state;
    steps.clear();
    back = 0;
    allUndone = false;
}

// The steps undone in the view are gone.
void V787ModelTest::dropUndone()
{
    if (allUndone)
        steps.clear();
    else
        steps.resize(steps.size() - back);
    allUndone = false;
    back = 0;
}

void V787ModelTest::openStep()
{
    if (steps.empty()) {
        steps.assign(2, base);
        return;
    }
    if (steps.size() - 1 == size_t(undoLevels))
        steps.erase(steps.begin());
    steps.push_back(steps.back());
}

PagesState &V787ModelTest::editing()
{
    if (allUndone || back > 0 || steps.empty()) {
        bool undone = back > 0;
        dropUndone();
        if (steps.empty() || undone)
            openStep();
    }
    return steps.back();
}

bool V787ModelTest::fillPage(PAGE *page, int32_t n, std::vector<unsigned char> *model)
{
    if (page == nullptr || page->data == nullptr) {
        failure = "page " + std::to_string(n) + " came without its bytes";
        return false;
    }
    // A few bytes, or the whole page.
    if (rnd(3) == 0) {
        unsigned char fill = (unsigned char)random();
        model->assign(MODEL_PAGE_SIZE, fill);
    } else {
        for (int i = rnd(4); i >= 0; --i)
            (*model)[size_t(rnd(MODEL_PAGE_SIZE))] = (unsigned char)random();
    }
    std::memcpy(page->data, model->data(), MODEL_PAGE_SIZE);
    file->freePage(page);
    return true;
}

bool V787ModelTest::opWrite()
{
    int32_t n = pickPage();
    if (n < 0)
        return true;
    log("write " + std::to_string(n));
    PAGE *page = nullptr;
    file->editPage(n, &page);
    if (!ok("editPage"))
        return false;
    std::vector<unsigned char> &model = editing().pages[size_t(n)];
    return fillPage(page, n, &model) && compare("after writing page " + std::to_string(n));
}

// A page handed out without its bytes, written whole; freed at once or
// kept held for later operations.
bool V787ModelTest::opOverwrite()
{
    int32_t n = pickPage();
    if (n < 0)
        return true;
    const bool keep = rnd(2) == 0;
    log("overwrite " + std::to_string(n) + (keep ? ", kept" : ""));
    PAGE *page = nullptr;
    file->editPageToOverwrite(n, &page);
    if (!ok("editPageToOverwrite"))
        return false;
    if (page == nullptr || page->data == nullptr) {
        failure = "page " + std::to_string(n) + " came without a buffer";
        return false;
    }
    std::vector<unsigned char> &model = editing().pages[size_t(n)];
    for (unsigned char &b : model)
        b = (unsigned char)random();
    std::memcpy(page->data, model.data(), MODEL_PAGE_SIZE);
    if (keep)
        held.push_back(page);
    else
        file->freePage(page);
    return compare("after overwriting page " + std::to_string(n));
}

// The state before the newest step, as the effects read their sources,
// while a step is open and shown.
bool V787ModelTest::opViewPrevious()
{
    if (allUndone || back != 0 || steps.size() < 2)
        return true;
    log("view previous");
    const PagesState &previous = steps[steps.size() - 2];
    const size_t count = std::min(previous.pages.size(), shown().pages.size());
    file->setLevelType(5);
    bool same = true;
    int32_t n = 0;
    for (; size_t(n) < count && same; ++n) {
        PAGE *page = nullptr;
        file->viewPage(n, &page);
        if (errorPending() || page == nullptr)
            break;
        same = page->data != nullptr &&
               std::memcmp(page->data, previous.pages[size_t(n)].data(), MODEL_PAGE_SIZE) == 0;
        file->freePage(page);
    }
    file->setLevelType(2);
    if (!ok("viewing the previous page " + std::to_string(n)))
        return false;
    if (!same) {
        failure = "the previous state's page " + std::to_string(n - 1) + " differs";
        return false;
    }
    return true;
}

void V787ModelTest::freeHeld()
{
    for (PAGE *page : held)
        file->freePage(page);
    held.clear();
}

// An edit only of a page the cache holds.  An undone view becomes the
// working state first, whether or not the page is there; the edit then
// joins the newest step kept rather than opening one.
bool V787ModelTest::opWriteIfCached()
{
    int32_t n = pickPage();
    if (n < 0)
        return true;
    log("write if cached " + std::to_string(n));
    PAGE *page = nullptr;
    Boolean cached = FALSE;
    file->editPageIfCached(n, &page, &cached);
    if (!ok("editPageIfCached"))
        return false;
    if (allUndone)
        steps.clear();
    else
        steps.resize(steps.size() - back);
    allUndone = false;
    back = 0;
    if (!cached)
        return compare("after not finding page " + std::to_string(n));
    if (steps.empty())
        openStep();
    return fillPage(page, n, &steps.back().pages[size_t(n)]) &&
           compare("after writing cached page " + std::to_string(n));
}

// A page made without reading it: every byte is written.
bool V787ModelTest::opCreatePage()
{
    int32_t n = pickPage();
    if (n < 0)
        return true;
    log("create page " + std::to_string(n));
    return madePage(n) && compare("after creating page " + std::to_string(n));
}

// Page n made without reading it (in the model, grown to hold it when it
// was reserved): every byte is written.
bool V787ModelTest::madePage(int32_t n)
{
    PAGE *page = nullptr;
    file->createPage(n, &page);
    if (!ok("createPage") || page == nullptr)
        return false;
    PagesState &state = editing();
    if (state.pages.size() <= size_t(n))
        state.pages.resize(size_t(n) + 1, std::vector<unsigned char>(MODEL_PAGE_SIZE, 0));
    std::vector<unsigned char> &model = state.pages[size_t(n)];
    model.assign(MODEL_PAGE_SIZE, (unsigned char)random());
    std::memcpy(page->data, model.data(), MODEL_PAGE_SIZE);
    file->freePage(page);
    return true;
}

bool V787ModelTest::opAppend()
{
    if (shown().pages.size() >= size_t(MAX_PAGES))
        return true;
    log("append");
    PAGE *page = nullptr;
    file->appendPage(&page);
    if (!ok("appendPage"))
        return false;
    PagesState &state = editing();
    state.pages.emplace_back(MODEL_PAGE_SIZE, 0);
    if (rnd(2) == 0)
        return fillPage(page, int32_t(state.pages.size() - 1), &state.pages.back()) && compare("after appending");
    file->freePage(page);
    return compare("after appending");
}

// Reserved pages come to exist when they are made; each is made at once.
bool V787ModelTest::opReserve()
{
    if (shown().pages.size() + 3 > size_t(MAX_PAGES))
        return true;
    int32_t count = 1 + rnd(3);
    log("reserve " + std::to_string(count));
    int32_t first = -1;
    file->reservePages(count, &first);
    if (!ok("reservePages"))
        return false;
    if (first != int32_t(shown().pages.size())) {
        failure = "reservePages handed out " + std::to_string(first);
        return false;
    }
    for (int32_t n = first; n < first + count; ++n)
        if (!madePage(n))
            return false;
    return compare("after reserving");
}

// The header belongs to the level shown; it is written in the newest state
// of an open step, as the stores do with their own header.
bool V787ModelTest::opWriteHeader()
{
    PAGE_CACHE *cache = file->viewPageCache();
    if (cache->viewCurrentLevel() != 3 || allUndone || back != 0 || steps.empty())
        return true;
    int32_t offset = rnd(MODEL_HEADER_LENGTH);
    int32_t length = 1 + rnd(MODEL_HEADER_LENGTH - offset);
    std::vector<unsigned char> bytes(static_cast<size_t>(length));
    for (unsigned char &b : bytes)
        b = (unsigned char)random();
    log("header " + std::to_string(offset) + "+" + std::to_string(length));
    file->writeApplHeader(offset, length, (const char *)bytes.data(), FALSE);
    if (!ok("writeApplHeader"))
        return false;
    std::memcpy(steps.back().header.data() + offset, bytes.data(), size_t(length));
    return compare("after writing the header");
}

// Runs a level operation on the container and, when it succeeded, on the
// model; then the two must agree.  The model's side may refuse (false,
// with `failure` set).
bool V787ModelTest::levelOp(const std::string &name, const std::function<void()> &onFile,
                            const std::function<bool()> &onModel)
{
    log(name);
    onFile();
    return ok(name) && onModel() && compare("after " + name);
}

// Whether a move happened as the model expects.
bool V787ModelTest::movedAsExpected(const char *name, Boolean moved, bool expected)
{
    if ((moved != FALSE) == expected)
        return true;
    failure = std::string(name) + (moved ? " moved" : " did not move");
    return false;
}

bool V787ModelTest::opSoftCommit()
{
    return levelOp("soft commit", [this] { file->softCommit(); },
                   [this] {
                       dropUndone();
                       openStep();
                       return true;
                   });
}

bool V787ModelTest::opUndo()
{
    Boolean moved = FALSE;
    return levelOp("undo", [&] { file->undo(&moved); },
                   [&] {
                       bool expected = !allUndone && !steps.empty();
                       if (expected && back + 1 < steps.size())
                           ++back;
                       else if (expected)
                           allUndone = true;
                       return movedAsExpected("undo", moved, expected);
                   });
}

bool V787ModelTest::opRedo()
{
    Boolean moved = FALSE;
    return levelOp("redo", [&] { file->redo(&moved); },
                   [&] {
                       bool expected = allUndone || back > 0;
                       if (allUndone)
                           back = 0;
                       else if (back > 0)
                           --back;
                       allUndone = false;
                       return movedAsExpected("redo", moved, expected);
                   });
}

// Undoing everything keeps the view as the state a redo returns to.
bool V787ModelTest::opUndoAll()
{
    return levelOp("undo all", [this] { file->undoAll(); },
                   [this] {
                       if (!allUndone && !steps.empty()) {
                           steps.resize(steps.size() - back);
                           back = 0;
                           allUndone = true;
                       }
                       return true;
                   });
}

bool V787ModelTest::opRedoAll()
{
    return levelOp("redo all", [this] { file->redoAll(); },
                   [this] {
                       allUndone = false;
                       back = 0;
                       return true;
                   });
}

// One step back, and that step gone.
bool V787ModelTest::opSoftRollback()
{
    return levelOp("soft rollback", [this] { file->softRollback(); },
                   [this] {
                       if (allUndone || steps.empty())
                           return true;
                       if (back + 1 < steps.size()) {
                           ++back;
                           dropUndone();
                       } else {
                           committed(base);
                       }
                       return true;
                   });
}

// A commit writes the state shown and ends every step.
bool V787ModelTest::opCommit()
{
    return levelOp("commit", [this] { file->commit(); },
                   [this] {
                       committed(shown());
                       Boolean modified = TRUE;
                       file->isModified(&modified);
                       PAGE_CACHE *cache = file->viewPageCache();
                       if (!ok("isModified"))
                           return false;
                       if (modified || cache->canRedo() || cache->canRedoAll() || cache->viewCurrentLevel() != 0) {
                           failure = "a commit left the container modified or with a step open";
                           return false;
                       }
                       // The journal file may stay for the next commit,
                       // retired: nothing a later open would apply.
                       if (V787_JOURNAL::existsFor(dataFolder + "model.v")) {
                           failure = "a commit left a journal that would undo it";
                           return false;
                       }
                       return true;
                   });
}

bool V787ModelTest::opRollback()
{
    return levelOp("rollback", [this] { file->rollback(); },
                   [this] {
                       committed(base);
                       return true;
                   });
}

// Closing drops what was not committed; the disk holds the committed state.
bool V787ModelTest::opReopen()
{
    log("reopen");
    freeHeld();
    file->close();
    if (!ok("close"))
        return false;
    if (pathKind(V787_JOURNAL::pathFor(dataFolder + "model.v").c_str()) != PATH_NONE) {
        failure = "the journal file outlived its writer";
        return false;
    }
    TY_PATH path = pathOf("model.v");
    file = std::make_unique<V787_FILE>(&path, 0);
    file->acquire();
    if (!ok("acquire"))
        return false;
    committed(base);
    return compare("after reopening");
}

// Pages nobody holds go out to the levels' scratch files and come back.
bool V787ModelTest::opCleanup()
{
    const int32_t age = rnd(2) == 0 ? 0 : INT32_MAX;
    return levelOp("cleanup", [this, age] { file->cleanup(age); }, [] { return true; });
}

bool V787ModelTest::compare(const std::string &what)
{
    const PagesState &state = shown();
    if (file->viewPageCount() != int32_t(state.pages.size())) {
        failure = what + ": the container has " + std::to_string(file->viewPageCount()) + " pages, the model " +
                  std::to_string(state.pages.size());
        return false;
    }
    std::vector<unsigned char> header(MODEL_HEADER_LENGTH);
    file->readApplHeader(0, MODEL_HEADER_LENGTH, (char *)header.data());
    if (!ok(what + ", reading the header"))
        return false;
    if (header != state.header) {
        failure = what + ": the application header differs";
        return false;
    }
    for (int32_t n = 0; n < int32_t(state.pages.size()); ++n) {
        PAGE *page = nullptr;
        file->viewPage(n, &page);
        if (!ok(what + ", viewing page " + std::to_string(n)) || page == nullptr)
            return false;
        bool same = page->data != nullptr && std::memcmp(page->data, state.pages[size_t(n)].data(), MODEL_PAGE_SIZE) == 0;
        file->freePage(page);
        if (!same) {
            failure = what + ": page " + std::to_string(n) + " differs";
            return false;
        }
    }
    return true;
}

bool V787ModelTest::run(uint64_t seed, int32_t count)
{
    random.seed(seed);
    held.clear();
    failure.clear();
    recent.clear();
    deleteFile((dataFolder + "model.v").c_str());
    TY_PATH path = pathOf("model.v");
    file = std::make_unique<V787_FILE>(&path, 0);
    file->create(MODEL_HEADER_LENGTH, MODEL_PAGE_SIZE, FIRST_PAGES, 0, nullptr);
    if (!ok("create"))
        return false;
    PagesState start;
    start.pages.assign(FIRST_PAGES, std::vector<unsigned char>(MODEL_PAGE_SIZE, 0));
    committed(start);
    struct Op {
        int weight;
        bool (V787ModelTest::*run)();
    };
    const Op ops[] = {
        {20, &V787ModelTest::opWrite},      {4, &V787ModelTest::opCreatePage}, {6, &V787ModelTest::opAppend},
        {10, &V787ModelTest::opOverwrite},  {5, &V787ModelTest::opViewPrevious},
        {5, &V787ModelTest::opWriteIfCached},
        {2, &V787ModelTest::opReserve},     {4, &V787ModelTest::opWriteHeader}, {8, &V787ModelTest::opSoftCommit},
        {9, &V787ModelTest::opUndo},        {6, &V787ModelTest::opRedo},       {2, &V787ModelTest::opUndoAll},
        {2, &V787ModelTest::opRedoAll},     {2, &V787ModelTest::opSoftRollback}, {4, &V787ModelTest::opCommit},
        {2, &V787ModelTest::opRollback},    {1, &V787ModelTest::opReopen},     {2, &V787ModelTest::opCleanup},
    };
    const int total = modelTotalWeight(ops);
    for (int32_t step = 0; step < count; ++step) {
        const Op *op = modelPick(ops, rnd(total));
        // The held pages are let go before an operation on the levels, as
        // a pipeline lets its pages go before it returns, or kept across it.
        const bool pageOp = op->run == &V787ModelTest::opWrite || op->run == &V787ModelTest::opOverwrite ||
                            op->run == &V787ModelTest::opViewPrevious;
        if (!pageOp && rnd(2) == 0)
            freeHeld();
        if (!(this->*(op->run))()) {
            failure = "step " + std::to_string(step) + ": " + failure;
            return false;
        }
    }
    freeHeld();
    return opCommit() && opReopen();
}

TEST_P(V787ModelTest, RandomLevelOperationsMatchTheModel)
{
    SCOPED_TRACE("undo levels " + std::to_string(GetParam()));
    runModelSeeds(
        "LW_PAGES", 40, 300, [this](uint64_t seed, int32_t steps) { return run(seed, steps); }, failure, recent,
        [this] {
            finish();
            EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        });
}

INSTANTIATE_TEST_SUITE_P(UndoLevels, V787ModelTest, ::testing::Values(1, 2, 3, 4));

} // namespace
