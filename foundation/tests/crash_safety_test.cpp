// Commits that survive crashes: random transactions on a paged container,
// cut by a power loss at every write and flush of a commit, by a failing
// write at every write, and by a killed writer process; after each the file
// must open as exactly its last or its previous commit, never refused and
// never mixed.  Also one writer per file.
//
// The suite runs a few seeds; LW_CRASH_ROUNDS=<n> runs n seeds of each
// table by hand.  A failure prints the seed and the cut.
#include <algorithm>
#include <cstddef>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "foundation/byte_fields.h"
#include "foundation/page.h"
#include "foundation/tests/crash_test_support.h"
#include "foundation/v787_file.h"
#include "foundation/v787_file_journal.h"
#include "platform/crash_simulator.h"
#include "platform/file_lock.h"

namespace {

constexpr int32_t CRASH_PAGE_SIZE = 1024;
constexpr int32_t CRASH_HEADER_LENGTH = 16;

using STATE = CONTAINER_STATE;

uint32_t step(uint32_t *random) { return crashRandomStep(random); }

std::string crashRandomBytes(uint32_t *random, size_t length)
{
    std::string bytes(length, '\0');
    for (char &c : bytes)
        c = char(step(random));
    return bytes;
}

// A chain of states, each a random transaction away from the one before:
// a few pages rewritten, maybe pages appended, a new header.
std::vector<STATE> planOf(uint32_t seed, int32_t count)
{
    uint32_t random = seed * 2654435761u + 7u;
    std::vector<STATE> plan(1);
    for (int32_t p = 0; p < 6; ++p)
        plan[0].pages.push_back(crashRandomBytes(&random, CRASH_PAGE_SIZE));
    plan[0].header = crashRandomBytes(&random, CRASH_HEADER_LENGTH);
    while (int32_t(plan.size()) < count) {
        STATE next = plan.back();
        const uint32_t changes = 1 + step(&random) % 4;
        for (uint32_t c = 0; c < changes; ++c)
            next.pages[step(&random) % next.pages.size()] = crashRandomBytes(&random, CRASH_PAGE_SIZE);
        const uint32_t appended = step(&random) % 3;
        for (uint32_t a = 0; a < appended; ++a)
            next.pages.push_back(crashRandomBytes(&random, CRASH_PAGE_SIZE));
        next.header = crashRandomBytes(&random, CRASH_HEADER_LENGTH);
        plan.push_back(next);
    }
    return plan;
}

std::string describe(const STATE &state, const std::vector<STATE> &plan)
{
    for (size_t i = 0; i < plan.size(); ++i)
        if (plan[i] == state)
            return "state " + std::to_string(i);
    return "a state of no commit (" + std::to_string(state.pages.size()) + " pages)";
}

class CrashSafetyTest : public CrashTableTest {
protected:
    std::string diskPath(const char *name) const { return dataFolder + name; }

    void stage(V787_FILE *file, const STATE &from, const STATE &to) { stageContainerEdits(file, from, to); }

    // A new file committed through plan[0 .. last - 1], open for writing
    // with plan[last] staged.
    std::unique_ptr<V787_FILE> stagedUpTo(const char *name, const std::vector<STATE> &plan, size_t last)
    {
        deleteFile(diskPath(name).c_str());
        deleteFile(V787_JOURNAL::pathFor(diskPath(name)).c_str());
        TY_PATH path = pathOf(name);
        auto file = std::make_unique<V787_FILE>(&path, 0);
        file->create(CRASH_HEADER_LENGTH, CRASH_PAGE_SIZE, int32_t(plan[0].pages.size()), 0, nullptr);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        STATE blank;
        blank.pages.assign(plan[0].pages.size(), std::string(CRASH_PAGE_SIZE, '\0'));
        blank.header.assign(CRASH_HEADER_LENGTH, '\0');
        const STATE *before = &blank;
        for (size_t i = 0; i <= last; ++i) {
            stage(file.get(), *before, plan[i]);
            before = &plan[i];
            if (i < last)
                file->commit();
            EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        }
        return file;
    }

    // Opens the file as a reader would and reads everything; false with the
    // error when it is refused.
    bool readBack(const char *name, STATE *state, std::string *error)
    {
        TY_PATH path = pathOf(name);
        V787_FILE file(&path, 0);
        file.openForBrowsing();
        if (errorPending()) {
            *error = std::to_string(errorCode[errorLevel]) + " " + errorMessage[errorLevel];
            resetErrorState();
            return false;
        }
        state->pages.clear();
        for (int32_t p = 0; p < file.viewPageCount(); ++p) {
            PAGE *page = nullptr;
            file.viewPage(p, &page);
            if (errorPending() || page == nullptr) {
                *error = "page " + std::to_string(p) + ": " + errorMessage[errorLevel];
                resetErrorState();
                file.close();
                return false;
            }
            state->pages.emplace_back((const char *)page->data, CRASH_PAGE_SIZE);
            file.freePage(page);
        }
        state->header.assign(CRASH_HEADER_LENGTH, '\0');
        file.readApplHeader(0, CRASH_HEADER_LENGTH, state->header.data());
        file.close();
        if (errorPending()) {
            *error = errorMessage[errorLevel];
            resetErrorState();
            return false;
        }
        return true;
    }

    // After a crash: the file opens as plan[last - 1] or plan[last] (only
    // the latter when the commit returned), then takes one more commit.
    void expectOldOrNew(const char *name, const std::vector<STATE> &plan, size_t last, bool committed,
                        const std::string &trial, bool *wasOld)
    {
        STATE got;
        std::string error;
        ASSERT_TRUE(readBack(name, &got, &error)) << trial << ": refused: " << error;
        *wasOld = got == plan[last - 1];
        if (committed)
            ASSERT_TRUE(got == plan[last]) << trial << ": a returned commit was lost; found " << describe(got, plan);
        else
            ASSERT_TRUE(got == plan[last] || got == plan[last - 1]) << trial << ": found " << describe(got, plan);
        // A retired journal may have come back: it is no journal.
        EXPECT_FALSE(V787_JOURNAL::existsFor(diskPath(name))) << trial;

        // The file stays usable: one more commit on top of what survived.
        STATE next = planOf(uint32_t(trial.size()) * 31u + uint32_t(got.pages.size()), 2)[1];
        next.pages.resize(std::max(next.pages.size(), got.pages.size()), std::string(CRASH_PAGE_SIZE, 'x'));
        TY_PATH path = pathOf(name);
        {
            V787_FILE file(&path, 0);
            file.acquire();
            ASSERT_FALSE(errorPending()) << trial << ": " << errorMessage[errorLevel];
            stage(&file, got, next);
            file.commit();
            ASSERT_FALSE(errorPending()) << trial << ": " << errorMessage[errorLevel];
            file.close();
        }
        STATE after;
        ASSERT_TRUE(readBack(name, &after, &error)) << trial << ": " << error;
        EXPECT_TRUE(after == next) << trial << ": the commit after the recovery was not kept";
    }
};

// A power cut at every event (write, truncation, flush, deletion, folder
// flush) of a commit, and one just after it returned.
TEST_F(CrashSafetyTest, PowerCutAtEveryEventOfACommitLeavesTheOldOrTheNewState)
{
    const int32_t rounds = crashRounds(6);
    int32_t trials = 0, oldSeen = 0;
    for (int32_t round = 0; round < rounds; ++round) {
        const uint32_t seed = 1000u + uint32_t(round);
        const std::vector<STATE> plan = planOf(seed, 3);
        int64_t events = 0;
        {
            auto file = stagedUpTo("c.v", plan, 2);
            events = eventsOfCommit(file.get());
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        }
        ASSERT_GE(events, 10) << "seed " << seed;
        for (int64_t cut = 0; cut <= events; ++cut) {
            const std::string trial = "seed " + std::to_string(seed) + " cut at event " + std::to_string(cut);
            auto file = stagedUpTo("c.v", plan, 2);
            const bool committed = commitThroughPowerCut(file, cut < events ? cut : -1, seed * 7919u + uint32_t(cut));
            ASSERT_EQ(committed, cut == events) << trial;
            bool wasOld = false;
            expectOldOrNew("c.v", plan, 2, committed, trial, &wasOld);
            if (HasFatalFailure())
                return;
            oldSeen += wasOld ? 1 : 0;
            ++trials;
        }
    }
    EXPECT_GT(trials, rounds * 10);
    EXPECT_GT(oldSeen, 0);
    std::cout << "power-cut trials: " << trials << "\n";
}

// A failing write at every write of a commit (a full volume): the commit
// reports the failure and the file is back at its last commit.
TEST_F(CrashSafetyTest, WriteFailureAtEveryWriteOfACommitLeavesTheOldState)
{
    const int32_t rounds = crashRounds(6);
    int32_t trials = 0;
    for (int32_t round = 0; round < rounds; ++round) {
        const uint32_t seed = 2000u + uint32_t(round);
        const std::vector<STATE> plan = planOf(seed, 3);
        for (int32_t n = 0;; ++n) {
            const std::string trial = "seed " + std::to_string(seed) + " failing write " + std::to_string(n);
            auto file = stagedUpTo("w.v", plan, 2);
            const bool committed = commitWithWritesFailingAfter(file, n);
            STATE got;
            std::string error;
            ASSERT_TRUE(readBack("w.v", &got, &error)) << trial << ": refused: " << error;
            ASSERT_TRUE(got == plan[committed ? 2 : 1]) << trial << ": found " << describe(got, plan);
            ++trials;
            if (committed)
                break;
        }
    }
    EXPECT_GT(trials, rounds * 8);
    std::cout << "write-failure trials: " << trials << "\n";
}

// A writer process killed at random moments of a run of commits: the file
// holds the last commit the child reported, or the one it was making.
TEST_F(CrashSafetyTest, KilledWriterLeavesItsLastOrNextCommit)
{
    const int32_t rounds = crashRounds(12);
    constexpr int32_t COMMITS = 60;
    int32_t midRun = 0;
    for (int32_t round = 0; round < rounds; ++round) {
        const uint32_t seed = 3000u + uint32_t(round);
        const std::string trial = "seed " + std::to_string(seed);
        const std::vector<STATE> plan = planOf(seed, COMMITS + 1);
        {
            auto file = stagedUpTo("k.v", plan, 0);
            file->commit();
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            file->close();
        }
        TY_PATH path = pathOf("k.v");
        std::unique_ptr<V787_FILE> writer;  // the child's
        const KILLED_WRITER killed = killWriterDuringRun(
            COMMITS, seed,
            [&] {
                writer = std::make_unique<V787_FILE>(&path, 0);
                writer->acquire();
                return !errorPending();
            },
            [&](int32_t i) {
                stage(writer.get(), plan[size_t(i) - 1], plan[size_t(i)]);
                writer->commit();
                return !errorPending();
            });
        const int32_t last = killed.lastReported;
        ASSERT_FALSE(killed.failed) << trial << ": the writer failed";
        STATE got;
        std::string error;
        ASSERT_TRUE(readBack("k.v", &got, &error)) << trial << ": refused: " << error;
        const bool expected = got == plan[size_t(last)] || (last < COMMITS && got == plan[size_t(last) + 1]);
        EXPECT_TRUE(expected) << trial << ": last reported commit " << last << ", found " << describe(got, plan);
        midRun += killed.killedDuringRun ? 1 : 0;
    }
    EXPECT_GT(midRun, 0) << "kills land during the commits";
    std::cout << "kill trials: " << rounds << ", " << midRun << " during the commits\n";
}

// After a commit returned, a power cut loses nothing of it.
TEST_F(CrashSafetyTest, ReturnedCommitsSurviveAPowerCut)
{
    const std::vector<STATE> plan = planOf(77, 4);
    auto file = stagedUpTo("d.v", plan, 1);
    simulator.install();
    file->commit();
    stage(file.get(), plan[1], plan[2]);
    file->commit();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // Staged but never committed: must not reach the file.
    stage(file.get(), plan[2], plan[3]);
    simulator.cutPowerAtEvent(simulator.viewEventCount());
    file.reset();
    resetErrorState();
    simulator.restoreAfterPowerLoss(5);
    STATE got;
    std::string error;
    ASSERT_TRUE(readBack("d.v", &got, &error)) << error;
    EXPECT_TRUE(got == plan[2]) << describe(got, plan);
}

// A power cut while an open rolls a file back leaves the journal to finish
// the job at the next open: the file still comes back as its last commit.
TEST_F(CrashSafetyTest, PowerCutDuringARollbackStillEndsAtTheLastCommit)
{
    int32_t trials = 0;
    for (int32_t round = 0; round < crashRounds(3); ++round) {
        const uint32_t seed = 8000u + uint32_t(round);
        const std::vector<STATE> plan = planOf(seed, 3);
        // A commit cut after its pages went out: a complete journal and a
        // half-written file.
        {
            auto file = stagedUpTo("r.v", plan, 2);
            const int64_t events = eventsOfCommit(file.get());
            file.reset();
            resetErrorState();
            file = stagedUpTo("r.v", plan, 2);
            ASSERT_FALSE(commitThroughPowerCut(file, events - 4, seed));
        }
        const std::vector<unsigned char> disk = fileBytes("r.v");
        const std::vector<unsigned char> journal = fileBytes("r.v-journal");
        ASSERT_FALSE(journal.empty()) << "seed " << seed;
        int64_t events = 0;
        {
            simulator.install();
            STATE got;
            std::string error;
            ASSERT_TRUE(readBack("r.v", &got, &error)) << error;
            events = simulator.viewEventCount();
            simulator.uninstall();
            ASSERT_TRUE(got == plan[1]);
        }
        for (int64_t cut = 0; cut < events; ++cut, ++trials) {
            const std::string trial = "seed " + std::to_string(seed) + " rollback cut at event " + std::to_string(cut);
            writeFileBytes("r.v", disk);
            writeFileBytes("r.v-journal", journal);
            simulator.install();
            simulator.cutPowerAtEvent(cut);
            STATE got;
            std::string error;
            readBack("r.v", &got, &error);
            simulator.restoreAfterPowerLoss(seed + uint32_t(cut));
            ASSERT_TRUE(readBack("r.v", &got, &error)) << trial << ": refused: " << error;
            ASSERT_TRUE(got == plan[1]) << trial << ": found " << describe(got, plan);
        }
    }
    std::cout << "rollback power-cut trials: " << trials << "\n";
}

// A new file is on disk, pages and name, once its creation returned.
TEST_F(CrashSafetyTest, CreatedFileSurvivesAPowerCut)
{
    const char pattern[2] = {'p', 'q'};
    for (uint32_t seed = 0; seed < 8; ++seed) {
        const std::string trial = "seed " + std::to_string(seed);
        deleteFile(diskPath("n.v").c_str());
        TY_PATH path = pathOf("n.v");
        auto file = std::make_unique<V787_FILE>(&path, 0);
        simulator.install();
        file->create(CRASH_HEADER_LENGTH, CRASH_PAGE_SIZE, 3, 2, (char *)pattern);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        simulator.cutPowerAtEvent(simulator.viewEventCount());
        file.reset();
        resetErrorState();
        simulator.restoreAfterPowerLoss(seed);
        STATE got;
        std::string error;
        ASSERT_TRUE(readBack("n.v", &got, &error)) << trial << ": " << error;
        ASSERT_EQ(got.pages.size(), 3u) << trial;
        for (const std::string &page : got.pages)
            EXPECT_EQ(page.substr(0, 4), "pqpq") << trial;
    }
}

class WriterLockTest : public CrashSafetyTest {};

TEST_F(WriterLockTest, SecondWriterIsRefusedAndReadersStillOpen)
{
    const std::vector<STATE> plan = planOf(5, 2);
    auto writer = stagedUpTo("l.v", plan, 0);
    writer->commit();
    ASSERT_FALSE(errorPending());
    TY_PATH path = pathOf("l.v");

    struct CASE {
        const char *what;
        void (*open)(V787_FILE *);
    };
    const CASE cases[] = {
        {"open for writing", [](V787_FILE *f) { f->acquire(); }},
        {"create over it", [](V787_FILE *f) { f->create(CRASH_HEADER_LENGTH, CRASH_PAGE_SIZE, 1, 0, nullptr); }},
    };
    for (const CASE &c : cases) {
        V787_FILE second(&path, 0);
        c.open(&second);
        std::string message;
        EXPECT_EQ(takeError(&message), v787::ERR_IN_USE) << c.what;
        EXPECT_NE(message.find(diskPath("l.v")), std::string::npos) << c.what << ": " << message;
        EXPECT_FALSE(second.isOpenForWriting()) << c.what;
    }
    STATE got;
    std::string error;
    ASSERT_TRUE(readBack("l.v", &got, &error)) << error;
    EXPECT_TRUE(got == plan[0]);

    // Another process is refused too, and gets the file once the writer
    // has closed it.
    auto tryInChild = [&]() {
        const pid_t child = ::fork();
        if (child == 0) {
            V787_FILE other(&path, 0);
            other.acquire();
            ::_exit(errorPending() ? (errorCode[errorLevel] == v787::ERR_IN_USE ? 10 : 11) : 0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(tryInChild(), 10);
    writer->close();
    EXPECT_EQ(tryInChild(), 0);
    V787_FILE after(&path, 0);
    after.acquire();
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    after.close();
}

// A writer that moves to another file takes the lock with it: the new file
// is refused to a second writer, the old one is free.
TEST_F(WriterLockTest, WriterMovingToAnotherFileTakesTheLockWithIt)
{
    const std::vector<STATE> plan = planOf(17, 1);
    auto writer = stagedUpTo("from.v", plan, 0);
    writer->commit();
    ASSERT_FALSE(errorPending());
    writeFileBytes("to.v", fileBytes("from.v"));
    TY_PATH to = pathOf("to.v"), from = pathOf("from.v");
    writer->changeTo(&to, FALSE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    {
        V787_FILE second(&to, 0);
        second.acquire();
        EXPECT_EQ(takeError(), v787::ERR_IN_USE) << "the file the writer moved to";
    }
    V787_FILE old(&from, 0);
    old.acquire();
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    old.close();
    // Moving onto a file another writer holds is refused; the writer stays.
    V787_FILE other(&from, 0);
    other.acquire();
    ASSERT_FALSE(errorPending());
    writer->changeTo(&from, FALSE);
    EXPECT_EQ(takeError(), -1524);
    EXPECT_TRUE(writer->viewPath()->equals(&to));
    other.close();
}

// A journal next to a file whose writer lives belongs to that writer's
// commit: readers leave it alone; once the writer is gone the next open
// rolls the file back and says so.  The same holds for a journal in the
// layout earlier versions wrote (made and deleted by each commit), which a
// file on the disk may still carry.
TEST_F(WriterLockTest, LiveWritersJournalIsNeverRolledBackByAReader)
{
    for (const bool earlierLayout : {false, true}) {
        SCOPED_TRACE(earlierLayout ? "the earlier layout" : "the kept journal");
        const std::vector<STATE> plan = planOf(9, 2);
        auto writer = stagedUpTo("j.v", plan, 0);
        writer->commit();
        ASSERT_FALSE(errorPending());
        const std::string disk = diskPath("j.v");
        EXPECT_FALSE(V787_JOURNAL::existsFor(disk)) << "retired by the commit";
        std::vector<unsigned char> committed = fileBytes("j.v");
        {
            V787_JOURNAL journal(disk);
            ASSERT_TRUE(earlierLayout ? journal.beginSingle(int64_t(committed.size()), false)
                                      : journal.begin(int64_t(committed.size()), false));
            ASSERT_TRUE(journal.save(0, int64_t(committed.size())));
            ASSERT_TRUE(journal.seal());
        }
        // The writer's commit under way has started to overwrite the file.
        std::vector<unsigned char> torn = committed;
        for (size_t i = 1024; i < torn.size(); i += 3)
            torn[i] ^= 0x5A;
        torn.resize(torn.size() + 4096, 7);
        writeFileBytes("j.v", torn);

        TY_PATH path = pathOf("j.v");
        {
            V787_FILE reader(&path, 0);
            reader.openForBrowsing();
            std::string message;
            EXPECT_EQ(takeError(&message), v787::ERR_IN_USE);
            EXPECT_NE(message.find(disk), std::string::npos) << message;
        }
        EXPECT_TRUE(V787_JOURNAL::existsFor(disk));
        EXPECT_EQ(fileBytes("j.v"), torn);

        // Letting the disk file go, the writer leaves a journal it did not
        // retire where it is.
        writer->close();
        writer.reset();
        console.clear();
        STATE got;
        std::string error;
        ASSERT_TRUE(readBack("j.v", &got, &error)) << error;
        EXPECT_TRUE(got == plan[0]);
        EXPECT_EQ(fileBytes("j.v"), committed);
        EXPECT_NE(console.find("The file " + disk + " was rolled back to its last commit"), std::string::npos)
            << console;
    }
}

// A crash of a writer that kept no journal (the writing mark set, no
// journal) is still refused: nothing is left to go back to.
TEST_F(WriterLockTest, WritingMarkWithoutJournalIsStillRefused)
{
    const std::vector<STATE> plan = planOf(11, 1);
    auto file = stagedUpTo("m.v", plan, 0);
    file->commit();
    file->close();
    file.reset();
    std::vector<unsigned char> bytes = fileBytes("m.v");
    bytes[v787::SF_WRITING_MARK] = v787::WRITING_MARK;
    writeFileBytes("m.v", bytes);
    TY_PATH path = pathOf("m.v");
    V787_FILE again(&path, 0);
    again.openForBrowsing();
    EXPECT_EQ(takeError(), v787::ERR_DAMAGED);
}

// A reader that meets the writing mark while a live writer holds the file
// is in the middle of that writer's commit: the file is in use, not
// damaged.
TEST_F(WriterLockTest, WritingMarkOfALiveWritersCommitMeansInUse)
{
    const std::vector<STATE> plan = planOf(13, 1);
    auto writer = stagedUpTo("u.v", plan, 0);
    writer->commit();
    ASSERT_FALSE(errorPending());
    std::vector<unsigned char> bytes = fileBytes("u.v");
    bytes[v787::SF_WRITING_MARK] = v787::WRITING_MARK;
    writeFileBytes("u.v", bytes);
    TY_PATH path = pathOf("u.v");
    {
        V787_FILE reader(&path, 0);
        reader.openForBrowsing();
        std::string message;
        EXPECT_EQ(takeError(&message), v787::ERR_IN_USE);
        EXPECT_NE(message.find("being written elsewhere"), std::string::npos) << message;
    }
    writer.reset();
    resetErrorState();
    V787_FILE reader(&path, 0);
    reader.openForBrowsing();
    EXPECT_EQ(takeError(), v787::ERR_DAMAGED) << "no writer and no journal";
}

// A journal left beside a disk file is applied only to the file it was made
// for, and is never destroyed while it may be the only copy of a commit's
// old bytes.  The table runs each case through the journal itself and
// through opening the file: the file beside the journal is this file mid
// commit or at rest, another file put at its name, or a copy of this file
// two commits on; the journal is whole, has one byte changed, or was cut to
// half its length.
TEST_F(WriterLockTest, LeftJournalIsAppliedOnlyToItsFileAndKeptWhileItMayBeNeeded)
{
    enum class BESIDE { THIS_MID_COMMIT, THIS_AT_REST, ANOTHER_AT_REST, ANOTHER_MID_COMMIT, LATER_COPY };
    enum class JOURNAL { WHOLE, ONE_BYTE_CHANGED, CUT_TO_HALF };
    enum class RESULT { ROLLED_BACK, SET_ASIDE, REFUSED_JOURNAL_KEPT, DISCARDED };
    struct CASE {
        BESIDE beside;
        JOURNAL journal;
        RESULT result;
    };
    const CASE cases[] = {
        {BESIDE::THIS_MID_COMMIT, JOURNAL::WHOLE, RESULT::ROLLED_BACK},
        {BESIDE::THIS_MID_COMMIT, JOURNAL::ONE_BYTE_CHANGED, RESULT::REFUSED_JOURNAL_KEPT},
        {BESIDE::THIS_MID_COMMIT, JOURNAL::CUT_TO_HALF, RESULT::REFUSED_JOURNAL_KEPT},
        {BESIDE::THIS_AT_REST, JOURNAL::WHOLE, RESULT::ROLLED_BACK},
        {BESIDE::THIS_AT_REST, JOURNAL::ONE_BYTE_CHANGED, RESULT::DISCARDED},
        {BESIDE::THIS_AT_REST, JOURNAL::CUT_TO_HALF, RESULT::DISCARDED},
        {BESIDE::ANOTHER_AT_REST, JOURNAL::WHOLE, RESULT::SET_ASIDE},
        {BESIDE::ANOTHER_AT_REST, JOURNAL::ONE_BYTE_CHANGED, RESULT::DISCARDED},
        {BESIDE::ANOTHER_AT_REST, JOURNAL::CUT_TO_HALF, RESULT::DISCARDED},
        {BESIDE::ANOTHER_MID_COMMIT, JOURNAL::CUT_TO_HALF, RESULT::REFUSED_JOURNAL_KEPT},
        {BESIDE::LATER_COPY, JOURNAL::WHOLE, RESULT::SET_ASIDE},
        {BESIDE::LATER_COPY, JOURNAL::CUT_TO_HALF, RESULT::DISCARDED},
    };

    // This file at its second commit, with the journal a third commit made
    // of it, and the same file two commits later.
    const std::vector<STATE> plan = planOf(17, 4);
    auto writer = stagedUpTo("j.v", plan, 1);
    writer->commit();
    ASSERT_FALSE(errorPending());
    const std::string disk = diskPath("j.v");
    const std::vector<unsigned char> committed = fileBytes("j.v");
    {
        V787_JOURNAL journal(disk);
        ASSERT_TRUE(journal.begin(int64_t(committed.size()), false));
        ASSERT_TRUE(journal.save(0, int64_t(committed.size())));
        ASSERT_TRUE(journal.seal());
    }
    const std::vector<unsigned char> journal = fileBytes("j.v-journal");
    for (size_t i = 2; i < plan.size(); ++i) {
        stage(writer.get(), plan[i - 1], plan[i]);
        writer->commit();
        ASSERT_FALSE(errorPending());
    }
    writer->close();
    writer.reset();
    const std::vector<unsigned char> later = fileBytes("j.v");

    // Another file, made an hour before this one and long enough for the
    // journal.
    STATE another = planOf(29, 1)[0];
    another.pages.resize(12, std::string(CRASH_PAGE_SIZE, 'b'));
    stagedUpTo("b.v", {another}, 0)->commit();
    ASSERT_FALSE(errorPending());
    std::vector<unsigned char> anotherBytes = fileBytes("b.v");
    putInt32(anotherBytes.data(), v787::SF_CREATED, getInt32(committed.data(), v787::SF_CREATED) - 3600);

    // A commit under way: the writing mark on, pages overwritten, the file
    // grown.
    const auto midCommit = [](std::vector<unsigned char> bytes) {
        bytes[v787::SF_WRITING_MARK] = v787::WRITING_MARK;
        for (size_t i = 1024; i < bytes.size(); i += 3)
            bytes[i] ^= 0x5A;
        bytes.resize(bytes.size() + 4096, 7);
        return bytes;
    };

    const std::string aside = V787_JOURNAL::pathFor(disk) + "-set-aside";
    for (const CASE &c : cases) {
        std::vector<unsigned char> beside;
        const STATE *opensAs = nullptr;
        switch (c.beside) {
        case BESIDE::THIS_MID_COMMIT: beside = midCommit(committed); break;
        case BESIDE::THIS_AT_REST: beside = committed; opensAs = &plan[1]; break;
        case BESIDE::ANOTHER_AT_REST: beside = anotherBytes; opensAs = &another; break;
        case BESIDE::ANOTHER_MID_COMMIT: beside = midCommit(anotherBytes); break;
        case BESIDE::LATER_COPY: beside = later; opensAs = &plan[3]; break;
        }
        std::vector<unsigned char> left = journal;
        if (c.journal == JOURNAL::ONE_BYTE_CHANGED)
            left[left.size() / 2] ^= 0x10;
        else if (c.journal == JOURNAL::CUT_TO_HALF)
            left.resize(left.size() / 2);

        for (const bool byOpening : {false, true}) {
            SCOPED_TRACE("case " + std::to_string(&c - cases) + (byOpening ? ", opened" : ", recovered"));
            deleteFile(aside.c_str());
            writeFileBytes("j.v", beside);
            writeFileBytes("j.v-journal", left);
            console.clear();
            std::string why;
            STATE got;
            bool opened = false;
            if (byOpening) {
                opened = readBack("j.v", &got, &why);
            } else {
                const V787_JOURNAL::OUTCOME outcome = V787_JOURNAL::recover(disk, false, &why);
                const V787_JOURNAL::OUTCOME expected[] = {V787_JOURNAL::ROLLED_BACK, V787_JOURNAL::SET_ASIDE,
                                                          V787_JOURNAL::FAILED, V787_JOURNAL::DISCARDED};
                EXPECT_EQ(outcome, expected[int(c.result)]) << why;
            }
            switch (c.result) {
            case RESULT::ROLLED_BACK:
                EXPECT_EQ(fileBytes("j.v"), committed);
                EXPECT_EQ(pathKind(V787_JOURNAL::pathFor(disk).c_str()), PATH_NONE);
                if (byOpening) {
                    EXPECT_TRUE(opened && got == plan[1]) << why;
                }
                break;
            case RESULT::SET_ASIDE:
                // Never applied, never lost: the file as it was, and the
                // journal under a name of its own.
                EXPECT_EQ(fileBytes("j.v"), beside);
                EXPECT_EQ(pathKind(V787_JOURNAL::pathFor(disk).c_str()), PATH_NONE);
                EXPECT_EQ(fileBytes("j.v-journal-set-aside"), left);
                if (byOpening) {
                    EXPECT_TRUE(opened && got == *opensAs) << why;
                    EXPECT_NE(console.find("set aside unapplied as " + aside), std::string::npos) << console;
                } else {
                    EXPECT_EQ(why, aside);
                }
                break;
            case RESULT::REFUSED_JOURNAL_KEPT:
                // The journal holds the only copy of what the commit
                // overwrote.
                EXPECT_EQ(fileBytes("j.v"), beside);
                EXPECT_EQ(fileBytes("j.v-journal"), left);
                EXPECT_FALSE(opened);
                EXPECT_NE(why.find("did not finish and its journal is damaged"), std::string::npos) << why;
                EXPECT_EQ(console.find("never changed it was deleted"), std::string::npos) << console;
                break;
            case RESULT::DISCARDED:
                EXPECT_EQ(fileBytes("j.v"), beside);
                EXPECT_EQ(pathKind(V787_JOURNAL::pathFor(disk).c_str()), PATH_NONE);
                if (byOpening) {
                    EXPECT_TRUE(opened && got == *opensAs) << why;
                }
                break;
            }
        }
    }
    deleteFile(aside.c_str());
}

// ---------------------------------------------------------------------------
// The journal's own checks

class JournalTest : public ContainerTest {
protected:
    // A file of 3000 bytes with a complete journal of two of its ranges,
    // in the layout earlier versions wrote, and the file as the commit left
    // it (overwritten and grown).
    void prepare(std::vector<unsigned char> *original, std::vector<unsigned char> *journal)
    {
        original->resize(3000);
        for (size_t i = 0; i < original->size(); ++i)
            (*original)[i] = (unsigned char)(i * 7 + 3);
        writeFileBytes("f", *original);
        V787_JOURNAL writer(dataFolder + "f");
        ASSERT_TRUE(writer.beginSingle(3000, false));
        ASSERT_TRUE(writer.save(0, 1024));
        ASSERT_TRUE(writer.save(2048, 2048));  // reaches past the end: clipped
        ASSERT_TRUE(writer.seal());
        *journal = fileBytes("f-journal");
        std::vector<unsigned char> changed(5000, 0xEE);
        writeFileBytes("f", changed);
    }
};

TEST_F(JournalTest, CompleteJournalRestoresBytesAndLength)
{
    std::vector<unsigned char> original, journal;
    prepare(&original, &journal);
    EXPECT_EQ(journal.size(), size_t(V787_JOURNAL::HEADER_SIZE + 2 * V787_JOURNAL::RECORD_HEAD + 1024 + 952 +
                                     V787_JOURNAL::END_SIZE));
    std::string why;
    EXPECT_EQ(V787_JOURNAL::recover(dataFolder + "f", false, &why), V787_JOURNAL::ROLLED_BACK);
    std::vector<unsigned char> restored = fileBytes("f");
    ASSERT_EQ(restored.size(), 3000u);
    // The saved ranges are the old bytes; the middle was never saved.
    EXPECT_TRUE(std::equal(restored.begin(), restored.begin() + 1024, original.begin()));
    EXPECT_TRUE(std::equal(restored.begin() + 2048, restored.end(), original.begin() + 2048));
    EXPECT_EQ(restored[1500], 0xEE);
    EXPECT_FALSE(V787_JOURNAL::existsFor(dataFolder + "f"));
    EXPECT_EQ(V787_JOURNAL::recover(dataFolder + "f", false, &why), V787_JOURNAL::NO_JOURNAL);
}

// Every shortened journal, and every journal with one byte changed, is
// incomplete: it is thrown away and never applied.
TEST_F(JournalTest, DamagedOrShortJournalIsDiscardedUnapplied)
{
    std::vector<unsigned char> original, journal;
    prepare(&original, &journal);
    const std::vector<unsigned char> untouched = fileBytes("f");
    std::string why;
    int32_t cases = 0;
    for (size_t length = 0; length < journal.size(); length += (length < 64 ? 1 : 37)) {
        writeFileBytes("f-journal", std::vector<unsigned char>(journal.begin(), journal.begin() + std::ptrdiff_t(length)));
        ASSERT_EQ(V787_JOURNAL::recover(dataFolder + "f", false, &why), V787_JOURNAL::DISCARDED) << length;
        ASSERT_EQ(fileBytes("f"), untouched) << "cut at " << length;
        ++cases;
    }
    for (size_t at = 0; at < journal.size(); at += (at < 64 || at + 64 > journal.size() ? 1 : 29)) {
        std::vector<unsigned char> damaged = journal;
        damaged[at] ^= 0x10;
        writeFileBytes("f-journal", damaged);
        ASSERT_EQ(V787_JOURNAL::recover(dataFolder + "f", false, &why), V787_JOURNAL::DISCARDED) << "byte " << at;
        ASSERT_EQ(fileBytes("f"), untouched) << "byte " << at;
        ++cases;
    }
    std::vector<unsigned char> longer = journal;
    longer.push_back(0);
    writeFileBytes("f-journal", longer);
    EXPECT_EQ(V787_JOURNAL::recover(dataFolder + "f", false, &why), V787_JOURNAL::DISCARDED);
    EXPECT_GT(cases, 150);
}

} // namespace

namespace {

// A group journal: each sealed segment is rolled back, the latest first so
// that a range saved twice ends with the bytes saved first; a segment that
// was never sealed is ignored, and a journal without one sealed segment is
// thrown away unapplied.
TEST_F(JournalTest, GroupJournalRollsBackEverySealedSegment)
{
    std::vector<unsigned char> original(3000);
    for (size_t i = 0; i < original.size(); ++i)
        original[i] = (unsigned char)(i * 5 + 1);
    writeFileBytes("f", original);
    const auto overwrite = [&](size_t at, size_t length, unsigned char value, size_t fileLength) {
        std::vector<unsigned char> bytes = fileBytes("f");
        bytes.resize(std::max(bytes.size(), fileLength), 0);
        std::fill(bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(at + length), value);
        writeFileBytes("f", bytes);
    };
    size_t firstSealed = 0;
    {
        V787_JOURNAL writer(dataFolder + "f");
        ASSERT_TRUE(writer.beginGroup(3000, false));
        ASSERT_TRUE(writer.save(0, 1024));
        ASSERT_TRUE(writer.seal());
        firstSealed = fileBytes("f-journal").size();
        overwrite(0, 1024, 0xAA, 3000);
        ASSERT_TRUE(writer.save(0, 1024));  // the first commit's bytes
        ASSERT_TRUE(writer.save(2048, 512));
        ASSERT_TRUE(writer.seal());
        overwrite(0, 1024, 0xBB, 4000);
        overwrite(2048, 512, 0xCC, 4000);
        writer.abandon();
    }
    std::vector<unsigned char> journal = fileBytes("f-journal");
    const std::vector<unsigned char> committed = fileBytes("f");
    // A third segment cut short while it was being written.
    std::vector<unsigned char> torn = journal;
    const unsigned char partial[20] = {'P', 'A', 'G', 'E', 0, 4, 0, 0, 0, 2, 0, 0, 1, 2, 3, 4, 9, 9, 9, 9};
    torn.insert(torn.end(), partial, partial + sizeof partial);
    std::string why;
    for (const auto &bytes : {journal, torn}) {
        writeFileBytes("f", committed);
        writeFileBytes("f-journal", bytes);
        ASSERT_EQ(V787_JOURNAL::recover(dataFolder + "f", false, &why), V787_JOURNAL::ROLLED_BACK) << why;
        EXPECT_EQ(fileBytes("f"), original);
        EXPECT_FALSE(V787_JOURNAL::existsFor(dataFolder + "f"));
    }
    // Every shorter journal: nothing sealed (thrown away, the file as it
    // was) or the first segment only (its range back, the length cut).
    for (size_t length = 0; length < journal.size(); length += (length < 64 ? 1 : 41)) {
        writeFileBytes("f", committed);
        writeFileBytes("f-journal", std::vector<unsigned char>(journal.begin(), journal.begin() + std::ptrdiff_t(length)));
        const V787_JOURNAL::OUTCOME outcome = V787_JOURNAL::recover(dataFolder + "f", false, &why);
        const std::vector<unsigned char> after = fileBytes("f");
        if (length < firstSealed) {
            ASSERT_EQ(outcome, V787_JOURNAL::DISCARDED) << length;
            ASSERT_EQ(after, committed) << length;
        } else {
            ASSERT_EQ(outcome, V787_JOURNAL::ROLLED_BACK) << length;
            ASSERT_EQ(after.size(), 3000u) << length;
            EXPECT_TRUE(std::equal(after.begin(), after.begin() + 1024, original.begin())) << length;
            EXPECT_EQ(after[2048], 0xCC) << length;
        }
    }
}

// A journal recording a longer file than the one beside it was made for
// another file: it is neither applied nor deleted.
TEST_F(JournalTest, JournalOfALongerFileIsRefused)
{
    std::vector<unsigned char> original, journal;
    prepare(&original, &journal);
    const std::vector<unsigned char> shorter(1000, 0x42);
    writeFileBytes("f", shorter);
    std::string why;
    EXPECT_EQ(V787_JOURNAL::recover(dataFolder + "f", false, &why), V787_JOURNAL::FAILED);
    EXPECT_NE(why.find("longer file"), std::string::npos) << why;
    EXPECT_EQ(fileBytes("f"), shorter);
    EXPECT_EQ(fileBytes("f-journal"), journal);
}

// A kept journal rolls the file back like any other until it is retired;
// retired, it is no journal at all: not seen, never applied, and the file
// of a durable disk file stays for the next commit.
TEST_F(JournalTest, KeptJournalIsAppliedOnlyUntilRetired)
{
    std::vector<unsigned char> original(3000);
    for (size_t i = 0; i < original.size(); ++i)
        original[i] = (unsigned char)(i * 11 + 5);
    writeFileBytes("f", original);
    const std::string disk = dataFolder + "f";
    V787_JOURNAL writer(disk);
    ASSERT_TRUE(writer.begin(3000, true));
    ASSERT_TRUE(writer.save(0, 3000));
    ASSERT_TRUE(writer.seal());
    const std::vector<unsigned char> hot = fileBytes("f-journal");
    EXPECT_EQ(hot.size(), size_t(V787_JOURNAL::KEPT_HEADER_SIZE + V787_JOURNAL::RECORD_HEAD + 3000 +
                                 V787_JOURNAL::END_SIZE));
    EXPECT_TRUE(V787_JOURNAL::existsFor(disk));
    const std::vector<unsigned char> committed(4000, 0xEE);
    writeFileBytes("f", committed);
    ASSERT_TRUE(writer.retire());
    EXPECT_FALSE(V787_JOURNAL::existsFor(disk));
    std::vector<unsigned char> retired = fileBytes("f-journal");
    ASSERT_EQ(retired.size(), hot.size());
    EXPECT_TRUE(std::all_of(retired.begin(), retired.begin() + V787_JOURNAL::KEPT_HEADER_SIZE,
                            [](unsigned char c) { return c == 0; }));
    std::string why;
    EXPECT_EQ(V787_JOURNAL::recover(disk, false, &why), V787_JOURNAL::DISCARDED);
    EXPECT_EQ(fileBytes("f"), committed);
    // The journal as it was before the retirement still rolls back.
    writeFileBytes("f-journal", hot);
    ASSERT_EQ(V787_JOURNAL::recover(disk, false, &why), V787_JOURNAL::ROLLED_BACK) << why;
    EXPECT_EQ(fileBytes("f"), original);
    EXPECT_EQ(pathKind((disk + "-journal").c_str()), PATH_NONE);
}

// The second commit writes its journal over the first one's, retired: torn
// anywhere, the file holds the second journal's first bytes and the first
// one's after them, whose records are sound on their own.  Only the whole
// second journal may roll back (to the first commit); any mix is thrown
// away unapplied, and above all never takes the file back two commits.
TEST_F(JournalTest, KeptJournalNeverAppliesTheRecordsOfAnEarlierCommit)
{
    std::vector<unsigned char> original(3000);
    for (size_t i = 0; i < original.size(); ++i)
        original[i] = (unsigned char)(i * 3 + 1);
    writeFileBytes("f", original);
    const std::string disk = dataFolder + "f";
    const auto overwrite = [&](unsigned char value) {
        std::vector<unsigned char> bytes = fileBytes("f");
        std::fill(bytes.begin(), bytes.begin() + 1024, value);
        std::fill(bytes.begin() + 2048, bytes.begin() + 2560, value);
        writeFileBytes("f", bytes);
        return bytes;
    };
    V787_JOURNAL writer(disk);
    // Both commits save the same ranges of a file of the same length: the
    // records differ in their bytes only.
    ASSERT_TRUE(writer.begin(3000, true));
    ASSERT_TRUE(writer.save(0, 1024));
    ASSERT_TRUE(writer.save(2048, 512));
    ASSERT_TRUE(writer.seal());
    std::vector<unsigned char> first = fileBytes("f-journal");
    const std::vector<unsigned char> firstCommit = overwrite(0xAA);
    ASSERT_TRUE(writer.retire());
    std::fill(first.begin(), first.begin() + V787_JOURNAL::KEPT_HEADER_SIZE, 0);
    ASSERT_TRUE(writer.begin(3000, true));
    ASSERT_TRUE(writer.save(0, 1024));
    ASSERT_TRUE(writer.save(2048, 512));
    ASSERT_TRUE(writer.seal());
    const std::vector<unsigned char> second = fileBytes("f-journal");
    ASSERT_EQ(second.size(), first.size());
    const std::vector<unsigned char> secondCommit = overwrite(0xBB);
    writer.abandon();

    std::string why;
    const auto recoverFrom = [&](const std::vector<unsigned char> &journal) {
        writeFileBytes("f", secondCommit);
        writeFileBytes("f-journal", journal);
        return V787_JOURNAL::recover(disk, false, &why);
    };
    // The second journal's header over the first's records and end record.
    std::vector<unsigned char> stale = first;
    std::copy(second.begin(), second.begin() + V787_JOURNAL::KEPT_HEADER_SIZE, stale.begin());
    EXPECT_EQ(recoverFrom(stale), V787_JOURNAL::DISCARDED);
    EXPECT_EQ(fileBytes("f"), secondCommit);
    int32_t cases = 0;
    for (size_t written = 0; written < second.size(); written += (written < 64 ? 1 : 31)) {
        std::vector<unsigned char> torn = first;
        std::copy(second.begin(), second.begin() + std::ptrdiff_t(written), torn.begin());
        const V787_JOURNAL::OUTCOME outcome = recoverFrom(torn);
        ASSERT_EQ(outcome, V787_JOURNAL::DISCARDED) << written;
        ASSERT_EQ(fileBytes("f"), secondCommit) << written;
        ++cases;
    }
    // Each record and end record of the first journal left under the
    // second's: whole, the second journal rolls back to the first commit,
    // whatever follows it.
    std::vector<unsigned char> longer = second;
    longer.insert(longer.end(), first.begin() + V787_JOURNAL::KEPT_HEADER_SIZE, first.end());
    for (const auto &journal : {second, longer}) {
        ASSERT_EQ(recoverFrom(journal), V787_JOURNAL::ROLLED_BACK) << why;
        EXPECT_EQ(fileBytes("f"), firstCommit);
    }
    EXPECT_GT(cases, 60);
}

} // namespace

namespace {

// The journal's checksum is CRC-32C, whole or continued piece by piece.
TEST(JournalChecksum, IsCrc32cWholeOrInPieces)
{
    const unsigned char digits[] = "123456789";
    EXPECT_EQ(V787_JOURNAL::checksum(0, digits, 9), 0xE3069283u);
    EXPECT_EQ(V787_JOURNAL::checksum(0, digits, 0), 0u);
    auto reference = [](const unsigned char *bytes, size_t length) {
        uint32_t crc = 0xFFFFFFFFu;
        for (size_t i = 0; i < length; ++i) {
            crc ^= bytes[i];
            for (int k = 0; k < 8; ++k)
                crc = (crc & 1) ? (crc >> 1) ^ 0x82F63B78u : crc >> 1;
        }
        return ~crc;
    };
    unsigned char bytes[41];
    for (size_t i = 0; i < sizeof bytes; ++i)
        bytes[i] = (unsigned char)(i * 37 + 11);
    for (size_t length = 0; length <= sizeof bytes; ++length)
        for (size_t split = 0; split <= length; split += 3) {
            const uint32_t first = V787_JOURNAL::checksum(0, bytes, split);
            ASSERT_EQ(V787_JOURNAL::checksum(first, bytes + split, length - split), reference(bytes, length))
                << length << " split at " << split;
        }
}

} // namespace
