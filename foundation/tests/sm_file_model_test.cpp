#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/sm_file.h"
#include "foundation/page_cache.h"
#include "foundation/string_list.h"
#include "foundation/tests/container_test_support.h"
#include "foundation/tests/model_test_support.h"
#include "foundation/v787_file.h"

namespace {

class SmFileTransactionTest : public ContainerTest {
protected:
    void SetUp() override
    {
        ContainerTest::SetUp();
        path = pathOf("t.sm");
        store = std::make_unique<SM_FILE>(&path);
        store->create(20);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    void TearDown() override
    {
        if (store && store->isOpen())
            store->close(FALSE);
        resetErrorState();
        store.reset();
        ContainerTest::TearDown();
    }
    std::string fill(int32_t e, int32_t size, int generation)
    {
        std::string text(size_t(size), '\0');
        for (int32_t i = 0; i < size; ++i)
            text[size_t(i)] = char((e * 31 + generation * 7 + i) & 0xFF);
        return text;
    }

    TY_PATH path;
    std::unique_ptr<SM_FILE> store;
};

struct Step {
    char op;        // c create, d delete, r resize, w write, m commit
    int32_t entity;
    int32_t size;
};

// Clean transactions, each ending in a commit, in which a number is deleted
// and made again inside one transaction and later deleted together with its
// neighbour.
TEST_F(SmFileTransactionTest, ReusedNumberDeletedWithNeighbour)
{
    const Step steps[] = {
        {'c', 1, 2703}, {'d', 1, 0}, {'c', 1, 2615}, {'r', 1, 2559}, {'m', 0, 0},
        {'r', 1, 1173}, {'w', 1, 0}, {'m', 0, 0},
        {'c', 2, 24721}, {'d', 2, 0}, {'m', 0, 0},
        {'w', 1, 0}, {'w', 1, 0}, {'c', 2, 2243}, {'c', 3, 2714}, {'m', 0, 0},
        {'r', 1, 2315}, {'r', 1, 1440}, {'c', 4, 879}, {'d', 3, 0}, {'c', 3, 1619}, {'w', 2, 0}, {'m', 0, 0},
        {'r', 1, 2445}, {'w', 4, 0}, {'c', 5, 224}, {'w', 3, 0}, {'d', 4, 0}, {'d', 3, 0}, {'m', 0, 0},
    };
    std::vector<std::string> model(6);
    std::vector<bool> live(6, false);
    int generation = 0;
    for (const Step &s : steps) {
        ++generation;
        switch (s.op) {
        case 'c': {
            int32_t e = -1;
            store->createEntity(7, s.size, 0, -1, -1, &e);
            ASSERT_EQ(e, s.entity);
            model[size_t(e)].assign(size_t(s.size), '\0');
            live[size_t(e)] = true;
            break;
        }
        case 'd':
            store->deleteEntity(s.entity);
            live[size_t(s.entity)] = false;
            break;
        case 'r':
            // The data keeps its front; a longer entity reads zeros after it.
            store->resizeEntity(s.entity, s.size, 0);
            model[size_t(s.entity)].resize(size_t(s.size), '\0');
            break;
        case 'w':
            model[size_t(s.entity)] = fill(s.entity, int32_t(model[size_t(s.entity)].size()), generation);
            store->writeEntity(s.entity, model[size_t(s.entity)].data());
            break;
        case 'm':
            store->commit();
            break;
        }
        ASSERT_FALSE(errorPending()) << "step " << generation << ": " << errorMessage[errorLevel];
    }
    auto check = [&](const char *when) {
        for (int32_t e = 1; e <= 5; ++e) {
            Boolean present = FALSE;
            int32_t found = 0;
            store->isEntityPresent(e, -1, &present, &found);
            ASSERT_FALSE(errorPending()) << when << " entity " << e << ": " << errorMessage[errorLevel];
            ASSERT_EQ(present != FALSE, live[size_t(e)]) << when << " entity " << e;
            if (!live[size_t(e)])
                continue;
            std::string text(model[size_t(e)].size(), '\0');
            store->readEntity(e, -1, text.data());
            ASSERT_FALSE(errorPending()) << when << " entity " << e << ": " << errorMessage[errorLevel];
            EXPECT_EQ(text, model[size_t(e)]) << when << " entity " << e;
        }
    };
    check("after the last commit");
    store->close(FALSE);
    store = std::make_unique<SM_FILE>(&path);
    store->open(FALSE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    check("after reopening");
}


// The free-entity list and the entries are read from the file: a list that
// loops or leaves the used numbers, or a live entry that leads to another
// entity's header, is reported as damage, never followed.
TEST_F(SmFileTransactionTest, DamagedFreeListsAndEntriesAreReported)
{
    int32_t e = -1;
    for (int i = 1; i <= 4; ++i)
        store->createEntity(7, 4, 0, -1, 1, &e);
    store->deleteEntity(2);
    store->deleteEntity(4);
    store->commit();
    store->close(FALSE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    const std::vector<unsigned char> good = fileBytes("t.sm");
    // Entries of entities 0 to 2047 are on page 3, 8 bytes each; the free
    // list runs 4 -> 2 -> end from header byte 56.
    auto entry = [](int32_t n) { return size_t(1024 + 3 * 16384 + 8 * n); };
    ASSERT_EQ(getInt32(good.data(), 66 + 56), 4);
    ASSERT_EQ(getInt32(good.data(), entry(4)), 2);
    const struct {
        const char *what;
        size_t offset;
        uint32_t value;  // 0xFFFFFFFF: entity 3's entry
    } cases[] = {
        {"nothing", 0, 0},
        {"a list that loops", entry(2), 4},
        {"a list past the used numbers", entry(2), 99},
        {"a list through a live entity", entry(2), 1},
        {"an entry leading to another entity's header", entry(1), 0xFFFFFFFF},
    };
    for (const auto &c : cases) {
        std::vector<unsigned char> bytes = good;
        if (c.offset != 0)
            putU32(bytes.data(), c.offset, c.value == 0xFFFFFFFF ? getU32(good.data(), entry(3)) : c.value);
        writeFileBytes("t.sm", bytes);
        SM_FILE probe(&path);
        probe.open(TRUE);
        ASSERT_FALSE(errorPending()) << c.what << ": " << errorMessage[errorLevel];
        const int32_t expected[] = {1, 0, 1, 0};
        for (int32_t n = 1; n <= 4 && !errorPending(); ++n) {
            Boolean present = FALSE;
            probe.isEntityPresent(n, -1, &present, nullptr);
            if (c.offset == 0) {
                EXPECT_EQ(present, expected[n - 1]) << "entity " << n;
            }
        }
        EXPECT_EQ(takeError(), c.offset == 0 ? 0 : sm::ERR_DAMAGED) << c.what;
        resetErrorState();
        probe.close(TRUE);
        resetErrorState();
    }
}

// A level move that finds nothing to do must keep what was made since the
// last step: the store's header copy (its entity count among others) is
// written down before every move.
TEST_F(SmFileTransactionTest, LevelMovesWithNothingToDoKeepNewEntities)
{
    using Move = void (*)(SM_FILE *);
    const struct {
        const char *name;
        Move move;
    } moves[] = {
        {"redo", [](SM_FILE *s) { s->redo(nullptr); }},
        {"redoAll", [](SM_FILE *s) { s->redoAll(); }},
    };
    for (const auto &m : moves) {
        SCOPED_TRACE(m.name);
        int32_t e = -1;
        store->createEntity(7, 5, 0, -1, 1, &e);
        store->writeEntity(e, "fresh");
        m.move(store.get());
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        Boolean present = FALSE;
        store->isEntityPresent(e, -1, &present, nullptr);
        EXPECT_TRUE(present);
        int32_t other = -1;
        store->createEntity(7, 5, 0, -1, 1, &other);
        EXPECT_NE(other, e) << "the number was handed out twice";
        store->commit();
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
}

// A deleted checkpoint leaves the checkpoint list, so that pruning does
// not trip over its name; a rollback brings the list back to the records.
TEST_F(SmFileTransactionTest, CheckpointListFollowsDeletionsAndRollbacks)
{
    char saved[40];
    Boolean done = FALSE;
    int32_t e = -1;
    store->createEntity(7, 1, 0, -1, 1, &e);
    store->writeEntity(e, "a");
    store->commit();
    store->saveCheckpoint("A", saved, &done);
    store->writeEntity(e, "b");
    store->commit();
    store->saveCheckpoint("B", saved, &done);
    ASSERT_EQ(store->viewCkptList()->viewCount(), 2u);
    store->_deleteCkpt("B");
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(store->viewCkptList()->viewCount(), 1u);
    store->rollback();
    EXPECT_EQ(store->viewCkptList()->viewCount(), 2u);
    store->_deleteCkpt("A");
    store->pruneCheckpoints();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(store->viewCkptList()->viewCount(), 0u);
    char text[2] = {};
    store->readEntity(e, -1, text);
    EXPECT_STREQ(text, "b");
}

// When the checkpoint being viewed goes, by deletion or by redoing its
// deletion, the working version becomes current again: a write must not
// land in a version that has no record.
TEST_F(SmFileTransactionTest, ViewedCheckpointThatGoesLeavesTheWorkingVersionCurrent)
{
    using Take = void (*)(SM_FILE *);
    const struct {
        const char *name;
        Take take;  // runs with checkpoint "A" current
    } ways[] = {
        {"deleting it", [](SM_FILE *s) { s->_deleteCkpt("A"); }},
        {"redoing its deletion",
         [](SM_FILE *s) {
             s->shiftToOpenVersion();
             s->_deleteCkpt("A");
             s->undo(nullptr);
             s->shiftToCkpt("A");
             s->redo(nullptr);
         }},
    };
    int32_t e = -1;
    store->createEntity(7, 2, 0, -1, 1, &e);
    store->writeEntity(e, "v1");
    store->commit();
    char saved[40];
    Boolean done = FALSE;
    store->saveCheckpoint("A", saved, &done);
    store->writeEntity(e, "v2");
    store->commit();
    const int32_t working = store->viewWorkingVersion();
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        store->shiftToCkpt("A");
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        way.take(store.get());
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(store->viewCurrentVersion(), working);
        EXPECT_STREQ(store->viewCurrentName(), "Open Version");
        store->writeEntity(e, "v3");
        char text[3] = {};
        store->readEntity(e, working, text);
        EXPECT_STREQ(text, "v3");
        store->rollback();
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
}

// Where runs and free runs land is part of the file: a fixed sequence of
// makes, resizes and deletes over every run length must leave the same page
// bytes and store header as it always has (FNV-1a over them).
TEST_F(SmFileTransactionTest, FreeSpaceLayoutIsStable)
{
    uint32_t lcg = 12345;
    auto next = [&lcg](uint32_t n) {
        lcg = lcg * 1103515245u + 12345u;
        return (lcg >> 8) % n;
    };
    std::vector<int32_t> live;
    for (int round = 0; round < 600; ++round) {
        uint32_t op = next(10);
        // One draw a statement: the order of a call's arguments is the
        // compiler's choice.
        if (op < 5 || live.empty()) {
            bool large = next(5) == 0;
            int32_t size = int32_t(large ? 16000 + next(30000) : next(6000));
            int32_t extra = int32_t(next(3));
            bool reserves = next(9) == 0;
            int32_t reserved = reserves ? size + 1 + int32_t(next(9000)) : -1;
            int32_t e = -1;
            store->createEntity(1, size, extra, reserved, 0, &e);
            live.push_back(e);
        } else if (op < 8) {
            size_t i = next(uint32_t(live.size()));
            int32_t size = int32_t(next(9000));
            int32_t extra = int32_t(next(3));
            store->resizeEntity(live[i], size, extra);
        } else {
            size_t i = next(uint32_t(live.size()));
            store->deleteEntity(live[i]);
            live.erase(live.begin() + ptrdiff_t(i));
        }
        if (next(20) == 0)
            store->commit();
        ASSERT_FALSE(errorPending()) << "round " << round << ": " << errorMessage[errorLevel];
    }
    store->commit();
    store->close(FALSE);
    std::vector<unsigned char> b = fileBytes("t.sm");
    ASSERT_GT(b.size(), size_t(1024));
    uint64_t hash = 1469598103934665603ull;
    auto mix = [&hash](unsigned char c) { hash = (hash ^ c) * 1099511628211ull; };
    for (size_t i = 66; i < 142; ++i)
        mix(b[i]);
    for (size_t i = 1024; i < b.size(); ++i)
        mix(b[i]);
    EXPECT_EQ(b.size(), size_t(2212864));
    EXPECT_EQ(hash, 9376910159957605555ull);
}

// ---------------------------------------------------------------------------
// Random transactions against a plain in-memory model of what the store must
// hold: the entities of the working version and of every named checkpoint.
// Undo steps, commits, rollbacks and reopening move between whole model
// states.  The seed of a failing run is printed; LW_MODEL_SEED replays one
// run and LW_MODEL_RUNS / LW_MODEL_STEPS make a long run by hand.

struct ModelEntity {
    int32_t type = 0;
    int32_t tag = 0;
    int32_t reserved = -1;
    std::vector<int32_t> refs;
    std::string data;
    bool operator==(const ModelEntity &o) const
    {
        return type == o.type && tag == o.tag && reserved == o.reserved && refs == o.refs && data == o.data;
    }
};
using ModelEntities = std::map<int32_t, ModelEntity>;

struct ModelCheckpoint {
    std::string name;
    ModelEntities entities;
};

struct ModelState {
    ModelEntities working;
    std::vector<ModelCheckpoint> checkpoints;  // oldest first
    bool operator==(const ModelState &o) const
    {
        if (!(working == o.working) || checkpoints.size() != o.checkpoints.size())
            return false;
        for (size_t i = 0; i < checkpoints.size(); ++i)
            if (checkpoints[i].name != o.checkpoints[i].name || !(checkpoints[i].entities == o.checkpoints[i].entities))
                return false;
        return true;
    }
};

// The undo model follows the session's default of one undo level: the
// container keeps the open step (from the last soft commit, or from the
// commit) and can show its start, then everything undone (the committed
// state); an edit or soft commit in an undone view makes that view the
// working state.
class SmFileModelTest : public ContainerTest {
protected:
    void TearDown() override
    {
        if (store && store->isOpen()) {
            NESTED_LEVEL quiet;
            store->close(FALSE);
        }
        store.reset();
        resetErrorState();
        ContainerTest::TearDown();
    }

    // One run; false with `failure` set at the first difference.
    bool run(uint64_t seed, int32_t steps);
    // The runs of a test, seeded and sized from the environment.
    void runAll(int64_t defaultRuns);
    bool manyLevels = false;
    // Runs weighted towards edits made while a checkpoint is current.
    bool versionEdits = false;
    void finish()
    {
        if (store && store->isOpen())
            store->close(FALSE);
        store.reset();
    }

private:
    // Operations; each returns false with `failure` set when the store
    // disagrees with the model.
    bool opCreate();
    bool opWrite();
    bool opWriteReference();
    bool opResize();
    bool opDelete();
    bool opCommit();
    bool opRollback();
    bool opStep();
    bool opUndo();
    bool opRedo();
    bool opSaveCheckpoint();
    bool opDeleteCheckpoint();
    bool opReadCheckpoint();
    bool opPrune();
    bool opConvert();
    bool opReopen();

    bool storeOk(const std::string &what);
    bool compareVersion(const ModelEntities &expected, int32_t version, const std::string &what);
    bool compareAll(const std::string &what);
    bool landedOn(const std::vector<int> &positions, const std::string &what);
    bool landedOnSeen(const std::string &what);
    bool moveLevel(bool back);
    bool changesPages(bool (SmFileModelTest::*op)()) const;
    bool inUndoneView() const;
    bool nothingToRedo(const std::string &what);
    bool compareFreeRunIndex(const std::string &what);
    bool compareCheckpointList(const std::string &what);
    void editing();
    void committed();
    int32_t pickLive();
    ModelEntities &viewed();
    void settleCurrent();
    bool opEnterCheckpoint();
    bool opLeaveCheckpoint();
    bool backToCurrent();
    int32_t randomSize();
    std::string randomBytes(size_t n);
    int32_t rnd(int32_t n) { return int32_t(random() % uint64_t(n)); }

public:
    std::string failure;
    std::deque<std::string> recent;  // the last operations, for the report

private:
    // Each operation with the container's cache levels (current, top) and
    // the model's undo position before it.
    void log(const std::string &text)
    {
        PAGE_CACHE *cache = store && store->viewContainer() ? store->viewContainer()->viewPageCache() : nullptr;
        if (cache != nullptr)
            recent.push_back("(" + std::to_string(cache->viewCurrentLevel()) + "," +
                             std::to_string(cache->viewTopLevel()) + " p" + std::to_string(position) + ") " + text);
        else
            recent.push_back(text);
        if (recent.size() > 40)
            recent.pop_front();
    }

    TY_PATH path;
    std::unique_ptr<SM_FILE> store;
    std::mt19937_64 random;
    ModelState state;          // what the store shows now
    ModelState lastCommitted;
    ModelState newest;         // the state before any undo
    ModelState stepStart;      // the state at the start of the open step
    bool stepOpen = false;
    std::vector<ModelState> seen;  // every state shown since the last commit
    // The working entities when a checkpoint, a prune or a conversion last
    // set the unchanged flag; a commit of other contents clears it.
    std::unique_ptr<ModelEntities> unchangedSince;
    int position = 0;          // 0 newest, 1 the step's start, 2 all undone
    int32_t maxEntity = 0;
    int32_t nameCounter = 0;
    std::string currentCkpt;  // the checkpoint reads and edits go to; empty for the working version
};

bool SmFileModelTest::storeOk(const std::string &what)
{
    if (!errorPending())
        return true;
    failure = what + ": " + errorMessage[errorLevel];
    return false;
}

// Called after an operation that may have changed pages: an undone view
// becomes the working state and the newer states are gone.  Whether pages
// changed (an empty write, a resize to the same shape, a copy made for a
// checkpoint) is the store's affair, so the container's levels tell.
void SmFileModelTest::editing()
{
    if ((position == 1 && store->canRedo()) || (position == 2 && store->isAtBaseLevel()))
        return;
    if (position == 2)
        stepStart = lastCommitted;
    position = 0;
    stepOpen = true;
}

void SmFileModelTest::committed()
{
    seen.assign(1, state);
    lastCommitted = state;
    newest = state;
    stepStart = state;
    stepOpen = false;
    position = 0;
}

// A checkpoint that is gone (deleted, or undone) leaves the working
// version current.
void SmFileModelTest::settleCurrent()
{
    for (const ModelCheckpoint &c : state.checkpoints)
        if (c.name == currentCkpt)
            return;
    currentCkpt.clear();
}

// The entities of the version that reads and edits go to.
ModelEntities &SmFileModelTest::viewed()
{
    for (ModelCheckpoint &c : state.checkpoints)
        if (c.name == currentCkpt)
            return c.entities;
    return state.working;
}

int32_t SmFileModelTest::pickLive()
{
    ModelEntities &entities = viewed();
    if (entities.empty())
        return -1;
    auto it = entities.begin();
    std::advance(it, rnd(int32_t(entities.size())));
    return it->first;
}

// Mostly small records, some that fill most of a page and some split over
// several pages.
int32_t SmFileModelTest::randomSize()
{
    switch (rnd(10)) {
    case 0:
        return rnd(4);
    case 1:
        return 16000 + rnd(40000);
    case 2:
        return 12000 + rnd(4400);
    default:
        return rnd(3000);
    }
}

std::string SmFileModelTest::randomBytes(size_t n)
{
    std::string bytes(n, '\0');
    for (char &c : bytes)
        c = char(random() & 0xFF);
    return bytes;
}

// An entity made while a checkpoint is current belongs to that checkpoint
// alone; its number is in use in no version.
bool SmFileModelTest::opCreate()
{
    ModelEntity e;
    e.type = 1 + rnd(300);
    e.tag = rnd(3) == 0 ? -1 : rnd(30000);
    int32_t size = randomSize();
    e.reserved = rnd(8) == 0 ? size + 1 + rnd(20000) : -1;
    e.refs.assign(size_t(rnd(4)), 0);
    e.data.assign(size_t(size), '\0');
    int32_t number = -1;
    store->createEntity(e.type, size, int32_t(e.refs.size()), e.reserved, e.tag, &number);
    log("create " + std::to_string(size) + "/" + std::to_string(e.refs.size()) + "/" +
        std::to_string(e.reserved) + " -> " + std::to_string(number));
    if (!storeOk("create"))
        return false;
    bool taken = state.working.count(number) != 0;
    for (const ModelCheckpoint &c : state.checkpoints)
        taken = taken || c.entities.count(number) != 0;
    if (number <= 0 || taken) {
        failure = "create handed out the number " + std::to_string(number) + ", which is in use";
        return false;
    }
    if (rnd(4) != 0) {
        e.data = randomBytes(size_t(size));
        store->writeEntity(number, e.data.data());
    }
    for (size_t i = 0; i < e.refs.size(); ++i)
        if (rnd(2) == 0) {
            e.refs[i] = int32_t(random());
            store->writeReference(number, int32_t(i + 1), e.refs[i]);
        }
    editing();
    viewed()[number] = e;
    maxEntity = std::max(maxEntity, number);
    return storeOk("writing a new entity");
}

bool SmFileModelTest::opWrite()
{
    int32_t number = pickLive();
    if (number < 0)
        return true;
    ModelEntity &e = viewed()[number];
    e.data = randomBytes(e.data.size());
    log("write " + std::to_string(number));
    store->writeEntity(number, e.data.data());
    editing();
    return storeOk("write");
}

bool SmFileModelTest::opWriteReference()
{
    int32_t number = pickLive();
    if (number < 0 || viewed()[number].refs.empty())
        return true;
    ModelEntity &e = viewed()[number];
    int32_t index = 1 + rnd(int32_t(e.refs.size()));
    e.refs[size_t(index - 1)] = int32_t(random());
    log("reference " + std::to_string(number) + "." + std::to_string(index));
    store->writeReference(number, index, e.refs[size_t(index - 1)]);
    editing();
    return storeOk("writeReference");
}

// A resize keeps the front of the words and of the data, zeros after them;
// sometimes the new shape is written whole afterwards.
bool SmFileModelTest::opResize()
{
    int32_t number = pickLive();
    if (number < 0)
        return true;
    ModelEntity &e = viewed()[number];
    int32_t size = rnd(3) == 0 ? int32_t(e.data.size()) : randomSize();
    int32_t extra = rnd(3) == 0 ? int32_t(e.refs.size()) : rnd(4);
    log("resize " + std::to_string(number) + " to " + std::to_string(size) + "/" + std::to_string(extra));
    store->resizeEntity(number, size, extra);
    e.data.resize(size_t(size), '\0');
    e.refs.resize(size_t(extra), 0);
    if (rnd(2) == 0) {
        e.data = randomBytes(size_t(size));
        store->writeEntity(number, e.data.data());
    }
    editing();
    return storeOk("resize");
}

bool SmFileModelTest::opDelete()
{
    int32_t number = pickLive();
    if (number < 0)
        return true;
    log("delete " + std::to_string(number));
    store->deleteEntity(number);
    viewed().erase(number);
    editing();
    return storeOk("delete");
}

bool SmFileModelTest::opCommit()
{
    // A commit writes the state shown, also one reached by undoing, and
    // ends every step: nothing is left to redo, even when every step was
    // undone and there was nothing to write.
    log("commit");
    store->commit();
    if (!storeOk("commit"))
        return false;
    committed();
    if (unchangedSince && !(*unchangedSince == state.working))
        unchangedSince.reset();
    return compareAll("after a commit") && compareFreeRunIndex("after a commit") &&
           nothingToRedo("after a commit");
}

bool SmFileModelTest::opRollback()
{
    log("rollback");
    store->rollback();
    if (!storeOk("rollback"))
        return false;
    state = lastCommitted;
    committed();
    currentCkpt.clear();
    return compareAll("after a rollback");
}

// Ends the open undo step.
// Closes the open step and opens a new one from the state shown.
bool SmFileModelTest::opStep()
{
    log("step");
    store->softCommit();
    if (!storeOk("softCommit"))
        return false;
    editing();
    stepStart = state;
    newest = state;
    seen.push_back(state);
    return compareAll("after a soft commit");
}

// After a level move the store must show one whole state that the model
// knows: the newest, the start of the open step or the committed one, the
// expected one first.  Which one the container lands on when a commit left
// an empty step open is its own affair; a mixture is never right.
bool SmFileModelTest::landedOn(const std::vector<int> &positions, const std::string &what)
{
    std::string first;
    for (int p : positions) {
        state = p == 0 ? newest : p == 1 ? stepStart : lastCommitted;
        if (compareAll(what)) {
            position = p;
            settleCurrent();
            return true;
        }
        resetErrorState();
        first += (first.empty() ? "" : "; or ") + failure;
    }
    failure = first;
    return false;
}

// With several undo levels the model keeps every state it has seen since
// the last commit; a level move must land on one of them, whole.
bool SmFileModelTest::landedOnSeen(const std::string &what)
{
    std::string tried;
    for (auto it = seen.rbegin(); it != seen.rend(); ++it) {
        state = *it;
        if (compareAll(what)) {
            settleCurrent();
            return true;
        }
        resetErrorState();
        tried = failure;
    }
    failure = what + ": the store shows none of the " + std::to_string(seen.size()) +
              " states since the commit (" + tried + ")";
    return false;
}

bool SmFileModelTest::inUndoneView() const
{
    PAGE_CACHE *cache = store->viewContainer() ? store->viewContainer()->viewPageCache() : nullptr;
    return cache != nullptr && (cache->isInUndoState() || cache->canRedoAll());
}

bool SmFileModelTest::changesPages(bool (SmFileModelTest::*op)()) const
{
    bool (SmFileModelTest::*const keep[])() = {
        &SmFileModelTest::opUndo,           &SmFileModelTest::opRedo,
        &SmFileModelTest::opRollback,       &SmFileModelTest::opReopen,
        &SmFileModelTest::opReadCheckpoint, &SmFileModelTest::opEnterCheckpoint,
        &SmFileModelTest::opLeaveCheckpoint,
    };
    for (auto k : keep)
        if (k == op)
            return false;
    return true;
}

// After an operation that left an undone view (it changed pages there, or
// committed), the steps undone are gone: a redo moves nothing and the
// store keeps showing the state the operation made.
bool SmFileModelTest::nothingToRedo(const std::string &what)
{
    PAGE_CACHE *cache = store->viewContainer() ? store->viewContainer()->viewPageCache() : nullptr;
    if (cache == nullptr || cache->isInUndoState() || cache->canRedoAll())
        return true;  // the operation changed nothing, so it left the view as it was
    Boolean moved = FALSE;
    log("redo, with nothing to redo");
    store->redo(&moved);
    if (!storeOk("redo"))
        return false;
    if (moved) {
        failure = what + ": a redo moved to a step that should be gone";
        return false;
    }
    return compareAll(what + ", after a redo with nothing to redo");
}

// One undo or redo step; where it may land follows the undo model above.
bool SmFileModelTest::moveLevel(bool back)
{
    const char *name = back ? "undo" : "redo";
    Boolean moved = FALSE;
    log(name);
    seen.push_back(state);
    if (back)
        store->undo(&moved);
    else
        store->redo(&moved);
    if (!storeOk(name))
        return false;
    std::string what = std::string("after ") + name;
    if (manyLevels)
        return landedOnSeen(what);
    if (!moved)
        return landedOn({position}, what + " that did not move");
    if (!back)
        return landedOn({0, position}, what);
    if (position == 0 && stepOpen)
        return landedOn({1, 2, 0}, what);
    return landedOn({2, position}, what);
}

bool SmFileModelTest::opUndo()
{
    return moveLevel(true);
}

bool SmFileModelTest::opRedo()
{
    return moveLevel(false);
}

// Naming the working version commits; a second name without a change in
// between is refused.
bool SmFileModelTest::opSaveCheckpoint()
{
    if (!opCommit())
        return false;
    std::string name = "ck" + std::to_string(++nameCounter);
    char saved[40] = {};
    Boolean done = FALSE;
    log("checkpoint " + name);
    store->saveCheckpoint(name.c_str(), saved, &done);
    if (!storeOk("saveCheckpoint"))
        return false;
    if (done) {
        state.checkpoints.push_back({name, state.working});
        committed();
        currentCkpt.clear();
    } else if (!unchangedSince || !(*unchangedSince == state.working)) {
        failure = "saveCheckpoint refused a changed store";
        return false;
    }
    unchangedSince = std::make_unique<ModelEntities>(state.working);
    return compareAll("after a checkpoint");
}

bool SmFileModelTest::opDeleteCheckpoint()
{
    if (state.checkpoints.empty())
        return true;
    size_t i = size_t(rnd(int32_t(state.checkpoints.size())));
    log("delete checkpoint " + state.checkpoints[i].name);
    store->_deleteCkpt(state.checkpoints[i].name.c_str());
    // The only version left cannot go; that needs the working version gone.
    if (!storeOk("_deleteCkpt"))
        return false;
    state.checkpoints.erase(state.checkpoints.begin() + ptrdiff_t(i));
    settleCurrent();
    editing();
    return compareAll("after deleting a checkpoint");
}

// Reading a checkpoint made current, then the working version again.
bool SmFileModelTest::opReadCheckpoint()
{
    if (state.checkpoints.empty())
        return true;
    const ModelCheckpoint &c = state.checkpoints[size_t(rnd(int32_t(state.checkpoints.size())))];
    log("read checkpoint " + c.name);
    store->shiftToCkpt(c.name.c_str());
    if (!storeOk("shiftToCkpt"))
        return false;
    bool same = compareVersion(c.entities, -1, "at checkpoint " + c.name);
    return same && backToCurrent();
}

bool SmFileModelTest::backToCurrent()
{
    if (currentCkpt.empty())
        store->shiftToOpenVersion();
    else
        store->shiftToCkpt(currentCkpt.c_str());
    return storeOk("moving back to the current version");
}

// Edits then go to the checkpoint; the versions around it keep what they
// read.
bool SmFileModelTest::opEnterCheckpoint()
{
    if (state.checkpoints.empty())
        return true;
    currentCkpt = state.checkpoints[size_t(rnd(int32_t(state.checkpoints.size())))].name;
    log("enter checkpoint " + currentCkpt);
    store->shiftToCkpt(currentCkpt.c_str());
    return storeOk("shiftToCkpt") && compareVersion(viewed(), -1, "at checkpoint " + currentCkpt);
}

bool SmFileModelTest::opLeaveCheckpoint()
{
    if (currentCkpt.empty())
        return true;
    log("leave checkpoint");
    currentCkpt.clear();
    store->shiftToOpenVersion();
    return storeOk("shiftToOpenVersion") && compareVersion(viewed(), -1, "back in the working version");
}

bool SmFileModelTest::opPrune()
{
    log("prune");
    store->pruneCheckpoints();
    if (!storeOk("pruneCheckpoints"))
        return false;
    // Every checkpoint newer than the current one goes; all of them when
    // the working version is current.
    size_t keep = 0;
    for (size_t i = 0; i < state.checkpoints.size(); ++i)
        if (state.checkpoints[i].name == currentCkpt)
            keep = i + 1;
    state.checkpoints.resize(keep);
    committed();
    unchangedSince = std::make_unique<ModelEntities>(state.working);
    return compareAll("after pruning");
}

// A checkpoint becomes the base of a new working version; every other
// version goes.
bool SmFileModelTest::opConvert()
{
    if (state.checkpoints.empty())
        return true;
    if (!opCommit())
        return false;
    ModelCheckpoint c = state.checkpoints[size_t(rnd(int32_t(state.checkpoints.size())))];
    log("convert to " + c.name);
    store->shiftToCkpt(c.name.c_str());
    if (!storeOk("shiftToCkpt"))
        return false;
    store->convertToOpenVersion();
    if (!storeOk("convertToOpenVersion"))
        return false;
    state.working = c.entities;
    state.checkpoints.assign(1, c);
    committed();
    currentCkpt.clear();
    unchangedSince = std::make_unique<ModelEntities>(state.working);
    return compareAll("after converting");
}

// Closing drops what was not committed.
bool SmFileModelTest::opReopen()
{
    log("reopen");
    store->close(FALSE);
    if (!storeOk("close"))
        return false;
    store = std::make_unique<SM_FILE>(&path);
    store->open(FALSE);
    if (!storeOk("open"))
        return false;
    state = lastCommitted;
    committed();
    currentCkpt.clear();
    return compareAll("after reopening") && compareCheckpointList("after reopening");
}

bool SmFileModelTest::compareVersion(const ModelEntities &expected, int32_t version, const std::string &what)
{
    for (int32_t number = 1; number <= maxEntity + 2; ++number) {
        Boolean present = FALSE;
        int32_t found = 0;
        store->isEntityPresent(number, version, &present, &found);
        if (!storeOk(what + ", entity " + std::to_string(number)))
            return false;
        auto it = expected.find(number);
        if ((present != FALSE) != (it != expected.end())) {
            failure = what + ": entity " + std::to_string(number) + (present ? " is present" : " is missing");
            return false;
        }
        if (!present)
            continue;
        const ModelEntity &e = it->second;
        uint32_t address = 0;
        int32_t size = 0, extra = 0, reserved = 0, tag = 0, type = 0;
        store->viewEntityShape(number, version, &address, &size, &extra, &reserved, &tag);
        store->viewEntityType(number, &type);
        ModelEntity got;
        got.type = type;
        got.tag = tag;
        got.reserved = reserved;
        if (storeOk(what) && size >= 0 && size < (1 << 20) && extra >= 0 && extra < 64) {
            got.data.assign(size_t(size), '\0');
            store->readEntity(number, version, got.data.data());
            got.refs.assign(size_t(extra), 0);
            for (int32_t i = 1; i <= extra && !errorPending(); ++i)
                store->readReference(number, version, i, &got.refs[size_t(i - 1)]);
        }
        if (!storeOk(what + ", reading entity " + std::to_string(number)))
            return false;
        if (!(got == e)) {
            std::ostringstream text;
            text << what << ": entity " << number << " holds type " << got.type << " tag " << got.tag
                 << " reserved " << got.reserved << " " << got.data.size() << " bytes and " << got.refs.size()
                 << " words; expected " << e.type << " " << e.tag << " " << e.reserved << " "
                 << e.data.size() << " bytes and " << e.refs.size() << " words"
                 << (got.data.size() == e.data.size() && got.data != e.data ? " (data differs)" : "")
                 << (got.refs.size() == e.refs.size() && got.refs != e.refs ? " (words differ)" : "");
            failure = text.str();
            return false;
        }
    }
    return true;
}

bool SmFileModelTest::compareAll(const std::string &what)
{
    if (!compareVersion(state.working, store->viewWorkingVersion(), what + ", working version"))
        return false;
    for (const ModelCheckpoint &c : state.checkpoints) {
        int32_t version = 0;
        store->viewCkptVersion(c.name.c_str(), &version);
        if (!storeOk(what + ", finding checkpoint " + c.name))
            return false;
        if (!compareVersion(c.entities, version, what + ", checkpoint " + c.name))
            return false;
    }
    // No checkpoint beyond the model's.
    return compareCheckpointList(what);
}

// The store header keeps the lowest and highest non-empty free-run bucket
// and their count; after a commit they must agree with page 1 on disk.
bool SmFileModelTest::compareFreeRunIndex(const std::string &what)
{
    std::vector<unsigned char> b = fileBytes("model.sm");
    const size_t pageOne = 1024 + 16384;
    if (b.size() < pageOne + 16384) {
        failure = what + ": the file is too short";
        return false;
    }
    int32_t count = 0, low = 0, high = 0;
    for (int32_t i = 0; i < 4096; ++i)
        if (getU32(b.data() + pageOne, size_t(4 * i)) != 0) {
            low = count == 0 ? i : low;
            high = i;
            ++count;
        }
    const unsigned char *h = b.data() + 66;
    if (getU16(h, 70) != low || getU16(h, 72) != high || getInt16(h, 74) != count) {
        std::ostringstream text;
        text << what << ": the header says buckets " << getU16(h, 70) << " to " << getU16(h, 72) << " ("
             << getInt16(h, 74) << "), page 1 holds " << low << " to " << high << " (" << count << ")";
        failure = text.str();
        return false;
    }
    return true;
}

bool SmFileModelTest::compareCheckpointList(const std::string &what)
{
    STRING_LIST *list = store->viewCkptList();
    if (!storeOk(what + ", listing checkpoints") || list == nullptr)
        return false;
    std::vector<std::string> names;
    LL_Member member = nullptr;
    Boolean found = FALSE;
    for (list->viewFirst(&member, &found); found; list->viewNext(&member, &found))
        names.push_back(STRING_LIST::textOf(member));
    std::vector<std::string> expected;
    for (auto it = state.checkpoints.rbegin(); it != state.checkpoints.rend(); ++it)
        expected.push_back(it->name);
    if (names != expected) {
        std::string text = what + ": the checkpoint list is";
        for (const std::string &n : names)
            text += " " + n;
        failure = text;
        return false;
    }
    return true;
}

bool SmFileModelTest::run(uint64_t seed, int32_t count)
{
    random.seed(seed);
    failure.clear();
    recent.clear();
    state = ModelState();
    unchangedSince.reset();
    currentCkpt.clear();
    maxEntity = 0;
    nameCounter = 0;
    std::string name = "model.sm";
    deleteFile((dataFolder + name).c_str());
    path = pathOf(name.c_str());
    store = std::make_unique<SM_FILE>(&path);
    store->create(20);
    if (!storeOk("create"))
        return false;
    store->commit();
    if (!storeOk("first commit"))
        return false;
    committed();
    struct Op {
        int weight;
        bool (SmFileModelTest::*run)();
    };
    const Op ops[] = {
        {24, &SmFileModelTest::opCreate},          {18, &SmFileModelTest::opWrite},
        {5, &SmFileModelTest::opWriteReference},   {10, &SmFileModelTest::opResize},
        {12, &SmFileModelTest::opDelete},          {8, &SmFileModelTest::opCommit},
        {3, &SmFileModelTest::opRollback},         {5, &SmFileModelTest::opStep},
        {5, &SmFileModelTest::opUndo},             {4, &SmFileModelTest::opRedo},
        {3, &SmFileModelTest::opSaveCheckpoint},   {2, &SmFileModelTest::opDeleteCheckpoint},
        {3, &SmFileModelTest::opReadCheckpoint},   {1, &SmFileModelTest::opPrune},
        {1, &SmFileModelTest::opConvert},          {2, &SmFileModelTest::opReopen},
        {2, &SmFileModelTest::opEnterCheckpoint},  {3, &SmFileModelTest::opLeaveCheckpoint},
    };
    // Edits to stored versions: checkpoints entered and left often, every
    // kind of edit made there, saved, undone and reopened in between.
    const Op versionOps[] = {
        {14, &SmFileModelTest::opCreate},          {12, &SmFileModelTest::opWrite},
        {4, &SmFileModelTest::opWriteReference},   {6, &SmFileModelTest::opResize},
        {12, &SmFileModelTest::opDelete},          {8, &SmFileModelTest::opCommit},
        {2, &SmFileModelTest::opRollback},         {3, &SmFileModelTest::opStep},
        {3, &SmFileModelTest::opUndo},             {2, &SmFileModelTest::opRedo},
        {5, &SmFileModelTest::opSaveCheckpoint},   {2, &SmFileModelTest::opDeleteCheckpoint},
        {3, &SmFileModelTest::opReadCheckpoint},   {1, &SmFileModelTest::opPrune},
        {1, &SmFileModelTest::opConvert},          {4, &SmFileModelTest::opReopen},
        {10, &SmFileModelTest::opEnterCheckpoint}, {5, &SmFileModelTest::opLeaveCheckpoint},
    };
    static_assert(std::size(versionOps) == std::size(ops), "both tables name every operation");
    const int total = versionEdits ? modelTotalWeight(versionOps) : modelTotalWeight(ops);
    for (int32_t step = 0; step < count; ++step) {
        const Op *op = versionEdits ? modelPick(versionOps, rnd(total)) : modelPick(ops, rnd(total));
        // An edit in a view some steps back (or with everything undone)
        // makes that view plus the edit the newest state, with no redo.
        const bool undone = changesPages(op->run) && inUndoneView();
        if (!(this->*(op->run))() || (undone && !nothingToRedo("after changing an undone view"))) {
            failure = "step " + std::to_string(step) + ": " + failure;
            return false;
        }
        if (position == 0)
            newest = state;
    }
    return opCommit() && opReopen();
}

void SmFileModelTest::runAll(int64_t defaultRuns)
{
    runModelSeeds(
        "LW_MODEL", defaultRuns, 250, [this](uint64_t seed, int32_t steps) { return run(seed, steps); }, failure,
        recent, [this] { finish(); });
}

TEST_F(SmFileModelTest, RandomTransactionsMatchTheModel)
{
    runAll(8);
}

// Stored versions edited (entities made, written, resized and deleted while
// a checkpoint is current), switched away from and back, committed, undone
// and reopened.  The seeds start at a fixed one; LW_VERSION_MODEL_SEED
// replays one run and LW_VERSION_MODEL_RUNS / _STEPS make longer ones.
TEST_F(SmFileModelTest, EditsToStoredVersionsMatchTheModel)
{
    versionEdits = true;
    runModelSeeds(
        "LW_VERSION_MODEL", 8, 250, [this](uint64_t seed, int32_t steps) { return run(seed, steps); }, failure,
        recent, [this] { finish(); }, 20261214);
}

// The same with four undo levels: steps pile up, the oldest fall away, and
// an edit any number of steps back opens a step of its own over the state
// shown, with nothing left to redo.  A level move must land on a state seen
// since the commit; the container's own model test holds the levels to
// exactly the right one.
class SmFileDeepUndoTest : public SmFileModelTest {
protected:
    void SetUp() override
    {
        undoLevels = 4;
        manyLevels = true;
        SmFileModelTest::SetUp();
    }
};

TEST_F(SmFileDeepUndoTest, RandomTransactionsMatchTheModel)
{
    runAll(4);
}

} // namespace

namespace {

// Editing two steps back, after an undone step appended pages, and
// committing: the pages of the undone step go with it, and the commit
// writes the state shown plus the edit.
TEST_F(SmFileDeepUndoTest, CommitAfterEditingTwoStepsBack)
{
    TY_PATH path = pathOf("deep.sm");
    auto s = std::make_unique<SM_FILE>(&path);
    s->create(20);
    s->commit();
    int32_t a = -1, b = -1;
    s->createEntity(1, 8, 0, -1, 1, &a);
    s->writeEntity(a, "aaaaaaaa");
    s->softCommit();
    const int32_t pagesShown = s->viewContainer()->viewPageCount();
    s->createEntity(1, 4, 0, 40000, 1, &b);  // a run on pages of its own, appended
    s->softCommit();
    s->writeEntity(a, "bbbbbbbb");
    s->undo();
    s->undo();
    s->writeEntity(a, "cccccccc");
    s->commit();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(s->viewContainer()->viewPageCount(), pagesShown);
    Boolean moved = TRUE;
    s->redo(&moved);
    EXPECT_FALSE(moved);
    s->close(FALSE);

    s = std::make_unique<SM_FILE>(&path);
    s->open(FALSE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(s->viewContainer()->viewPageCount(), pagesShown);
    const int32_t version = s->viewWorkingVersion();
    Boolean present = FALSE;
    int32_t found = 0;
    s->isEntityPresent(b, version, &present, &found);
    EXPECT_FALSE(present);
    char bytes[9] = {};
    s->readEntity(a, version, bytes);
    EXPECT_STREQ(bytes, "cccccccc");
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    s->close(FALSE);
}

} // namespace
