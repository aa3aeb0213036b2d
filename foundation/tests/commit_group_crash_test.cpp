// Commits of several sub-files of one disk file made as one (a commit
// group): cut by a power loss at every event, or by a failing write, the
// file must reopen with every sub-file at the last group commit or every
// one at the commit before it, never a mix.  The model test drives random
// groups of two and three sub-files through random faults against a plain
// record of what each sub-file last committed.
//
// LW_CRASH_ROUNDS=<n> runs n seeds of the cut table; LW_MODEL_RUNS,
// LW_MODEL_STEPS and LW_MODEL_SEED size or replay the model test.  A
// failure prints the seed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/byte_fields.h"
#include "foundation/page.h"
#include "foundation/tests/crash_test_support.h"
#include "foundation/v787_file.h"
#include "foundation/v787_file_group.h"
#include "foundation/v787_file_journal.h"
#include "platform/crash_simulator.h"

namespace {

constexpr int32_t PAGE_SIZE = 1024;
constexpr int32_t HEADER_LENGTH = 16;
constexpr int32_t FIXED_PAGES = 3;  // of every sub-file but the last, which may grow

using SUB_STATE = CONTAINER_STATE;  // of one sub-file
using GROUP_STATE = std::vector<SUB_STATE>;

std::string randomBytes(uint32_t *random, size_t length)
{
    std::string bytes(length, '\0');
    for (char &c : bytes)
        c = char(crashRandomStep(random));
    return bytes;
}

// A random change of some sub-files (maybe none of one of them): pages
// rewritten, pages appended to the last, new headers.
GROUP_STATE changed(const GROUP_STATE &from, uint32_t *random)
{
    GROUP_STATE next = from;
    for (size_t s = 0; s < next.size(); ++s) {
        if (crashRandomStep(random) % 4 == 0)
            continue;
        SUB_STATE &sub = next[s];
        const uint32_t changes = 1 + crashRandomStep(random) % 3;
        for (uint32_t c = 0; c < changes; ++c)
            sub.pages[crashRandomStep(random) % sub.pages.size()] = randomBytes(random, PAGE_SIZE);
        if (s + 1 == next.size() && sub.pages.size() < 12)
            for (uint32_t a = crashRandomStep(random) % 3; a > 0; --a)
                sub.pages.push_back(randomBytes(random, PAGE_SIZE));
        sub.header = randomBytes(random, HEADER_LENGTH);
    }
    return next;
}

int32_t readEnv(const char *name, int32_t fallback)
{
    const char *text = std::getenv(name);
    const int32_t value = text != nullptr ? std::atoi(text) : 0;
    return value > 0 ? value : fallback;
}

class CommitGroupTest : public CrashTableTest {
protected:
    static constexpr const char *NAME = "g.v";

    // A disk file of `count` chained sub-files, every page zero.
    GROUP_STATE createdBlank(int32_t count)
    {
        deleteFile((dataFolder + NAME).c_str());
        deleteFile(V787_JOURNAL::pathFor(dataFolder + NAME).c_str());
        TY_PATH path = pathOf(NAME);
        GROUP_STATE blank;
        int32_t offset = 0;
        for (int32_t s = 0; s < count; ++s) {
            V787_FILE file(&path, s + 1);
            const bool last = s + 1 == count;
            file.setFixed(last ? FALSE : TRUE);
            file.setFileOffset(offset);
            file.create(HEADER_LENGTH, PAGE_SIZE, FIXED_PAGES, 0, nullptr);
            file.close();
            EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
            offset += 1024 + FIXED_PAGES * PAGE_SIZE;
            blank.push_back(SUB_STATE{std::vector<std::string>(FIXED_PAGES, std::string(PAGE_SIZE, '\0')),
                                      std::string(HEADER_LENGTH, '\0')});
        }
        return blank;
    }

    // The sub-files share the first one's disk file, as one writer.
    std::vector<std::unique_ptr<V787_FILE>> openedForWriting(int32_t count)
    {
        TY_PATH path = pathOf(NAME);
        std::vector<std::unique_ptr<V787_FILE>> files;
        for (int32_t s = 0; s < count; ++s) {
            if (s == 0)
                files.push_back(std::make_unique<V787_FILE>(&path, 1));
            else
                files.push_back(std::make_unique<V787_FILE>(files[0].get(), s + 1));
            files.back()->acquire();
            EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        }
        return files;
    }

    // The members go before the first, whose disk file they share.
    static void dropAll(std::vector<std::unique_ptr<V787_FILE>> &files)
    {
        while (!files.empty())
            files.pop_back();
    }

    static void stage(V787_FILE *file, const SUB_STATE &from, const SUB_STATE &to)
    {
        stageContainerEdits(file, from, to);
    }

    // Commits every sub-file in one group; whether it all returned success.
    bool commitGroup(std::vector<std::unique_ptr<V787_FILE>> &files)
    {
        TY_PATH path = pathOf(NAME);
        V787_COMMIT_GROUP group(&path);
        for (auto &file : files) {
            file->commit();
            if (errorPending())
                return false;
        }
        group.commit();
        return !errorPending();
    }

    // Every sub-file as a reader finds it; empty with the error when refused.
    GROUP_STATE readBack(int32_t count, std::string *error)
    {
        TY_PATH path = pathOf(NAME);
        GROUP_STATE state;
        for (int32_t s = 0; s < count && error->empty(); ++s) {
            V787_FILE file(&path, s + 1);
            file.openForBrowsing();
            SUB_STATE sub;
            for (int32_t p = 0; p < file.viewPageCount() && !errorPending(); ++p) {
                PAGE *page = nullptr;
                file.viewPage(p, &page);
                if (page == nullptr)
                    break;
                sub.pages.emplace_back((const char *)page->data, PAGE_SIZE);
                file.freePage(page);
            }
            sub.header.assign(HEADER_LENGTH, '\0');
            if (!errorPending())
                file.readApplHeader(0, HEADER_LENGTH, sub.header.data());
            if (errorPending())
                *error = "sub-file " + std::to_string(s + 1) + ": " + std::to_string(errorCode[errorLevel]) +
                         " " + errorMessage[errorLevel];
            resetErrorState();
            file.close();
            resetErrorState();
            state.push_back(sub);
        }
        return state;
    }

    // A file committed to `before` in one group, open with `after` staged.
    std::vector<std::unique_ptr<V787_FILE>> staged(const GROUP_STATE &before, const GROUP_STATE &after)
    {
        const int32_t count = int32_t(before.size());
        const GROUP_STATE blank = createdBlank(count);
        auto files = openedForWriting(count);
        for (int32_t s = 0; s < count; ++s)
            stage(files[size_t(s)].get(), blank[size_t(s)], before[size_t(s)]);
        EXPECT_TRUE(commitGroup(files)) << errorMessage[errorLevel];
        for (int32_t s = 0; s < count; ++s)
            stage(files[size_t(s)].get(), before[size_t(s)], after[size_t(s)]);
        return files;
    }

    // The found state is the old or (only if allowed) the new one, whole.
    static std::string judge(const GROUP_STATE &found, const GROUP_STATE &old, const GROUP_STATE &now,
                             bool committed, const std::string &error)
    {
        if (!error.empty())
            return "refused: " + error;
        if (found == now)
            return "";
        if (committed)
            return "a group commit that returned success was lost";
        if (found == old)
            return "";
        std::string mix = "a mix of commits:";
        for (size_t s = 0; s < found.size() && s < old.size(); ++s)
            mix += std::string(" sub-file ") + std::to_string(s + 1) +
                   (found[s] == now[s] ? " new" : found[s] == old[s] ? " old" : " neither");
        return mix;
    }
};

struct GROUP_CASE {
    int32_t subFiles;
    uint32_t seedBase;
};

// A power cut at every event of a group commit of two and of three
// sub-files, and one just after it returned.
TEST_F(CommitGroupTest, PowerCutAtEveryEventLeavesEverySubFileOldOrEveryOneNew)
{
    const GROUP_CASE cases[] = {{2, 3100}, {3, 3200}};
    for (const GROUP_CASE &c : cases) {
        int32_t trials = 0, oldSeen = 0;
        for (int32_t round = 0; round < crashRounds(3); ++round) {
            const uint32_t seed = c.seedBase + uint32_t(round);
            uint32_t random = seed;
            GROUP_STATE zero = createdBlank(c.subFiles);
            const GROUP_STATE old = changed(zero, &random);
            GROUP_STATE now = changed(old, &random);
            now[0].pages[0] = randomBytes(&random, PAGE_SIZE);  // every group writes something
            int64_t events = 0;
            {
                auto files = staged(old, now);
                simulator.install();
                EXPECT_TRUE(commitGroup(files)) << errorMessage[errorLevel];
                events = simulator.viewEventCount();
                simulator.uninstall();
            }
            for (int64_t cut = 0; cut <= events; ++cut) {
                const std::string trial = std::to_string(c.subFiles) + " sub-files, seed " + std::to_string(seed) +
                                          ", cut at event " + std::to_string(cut);
                auto files = staged(old, now);
                ASSERT_FALSE(errorPending()) << trial << ": " << errorMessage[errorLevel];
                simulator.install();
                simulator.cutPowerAtEvent(cut < events ? cut : -1);
                const bool committed = commitGroup(files);
                resetErrorState();
                dropAll(files);
                resetErrorState();
                simulator.restoreAfterPowerLoss(seed * 7919u + uint32_t(cut));
                ASSERT_EQ(committed, cut == events) << trial;
                std::string error;
                const GROUP_STATE found = readBack(c.subFiles, &error);
                ASSERT_EQ(judge(found, old, now, committed, error), "") << trial;
                // The journal a member's own commit kept may have come
                // back, retired: it is no journal.
                EXPECT_FALSE(V787_JOURNAL::existsFor(dataFolder + NAME)) << trial;
                oldSeen += found == old && !(old == now) ? 1 : 0;
                ++trials;
            }
        }
        EXPECT_GT(oldSeen, 0) << c.subFiles << " sub-files";
        std::cout << c.subFiles << " sub-files: " << trials << " power cuts\n";
    }
}

// A failing write anywhere in the group: the group reports the failure,
// every sub-file is back at the last group commit, and a sub-file whose
// own commit had finished refuses to commit again until it is reopened.
TEST_F(CommitGroupTest, WriteFailureRollsEverySubFileBack)
{
    const GROUP_CASE cases[] = {{2, 4100}, {3, 4200}};
    for (const GROUP_CASE &c : cases) {
        const uint32_t seed = c.seedBase;
        uint32_t random = seed;
        const GROUP_STATE old = changed(createdBlank(c.subFiles), &random);
        GROUP_STATE now = old;
        for (SUB_STATE &sub : now)
            sub.pages[1] = randomBytes(&random, PAGE_SIZE);  // every member writes
        int32_t trials = 0, refusedLater = 0;
        for (int32_t n = 0;; ++n) {
            const std::string trial = std::to_string(c.subFiles) + " sub-files, failing write " + std::to_string(n);
            auto files = staged(old, now);
            setWriteFailureAfter(n);
            const bool committed = commitGroup(files);
            setWriteFailureAfter(-1);
            resetErrorState();
            if (!committed) {
                // The first member finished its own commit before a later
                // one failed, or failed itself: tried again (in a group
                // that is then dropped), it refuses in the first case.
                TY_PATH path = pathOf(NAME);
                V787_COMMIT_GROUP retry(&path);
                files[0]->commit();
                if (errorPending()) {
                    EXPECT_EQ(errorCode[errorLevel], v787::ERR_DAMAGED) << trial;
                    ++refusedLater;
                    resetErrorState();
                }
            }
            dropAll(files);
            resetErrorState();
            std::string error;
            const GROUP_STATE found = readBack(c.subFiles, &error);
            ASSERT_EQ(judge(found, old, now, committed, error), "") << trial;
            ASSERT_TRUE(found == (committed ? now : old)) << trial << ": a failed group left new bytes";
            ++trials;
            if (committed)
                break;
        }
        EXPECT_GT(refusedLater, 0);
        std::cout << c.subFiles << " sub-files: " << trials << " failing writes\n";
    }
}

// A group that goes without its commit rolls back what its members wrote;
// a group opened inside another on the same file leaves the commit point
// to the outer one.
TEST_F(CommitGroupTest, UncommittedGroupRollsBackAndInnerGroupJoinsTheOuter)
{
    uint32_t random = 5100;
    const GROUP_STATE old = changed(createdBlank(2), &random);
    GROUP_STATE now = old;
    now[0].pages[2] = randomBytes(&random, PAGE_SIZE);
    now[1].pages[0] = randomBytes(&random, PAGE_SIZE);
    TY_PATH path = pathOf(NAME);
    {
        auto files = staged(old, now);
        {
            V787_COMMIT_GROUP group(&path);
            files[0]->commit();
            files[1]->commit();
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            EXPECT_NE(pathKind(V787_JOURNAL::pathFor(dataFolder + NAME).c_str()), PATH_NONE);
        }
        EXPECT_EQ(pathKind(V787_JOURNAL::pathFor(dataFolder + NAME).c_str()), PATH_NONE);
        files[1]->commit();
        EXPECT_EQ(errorCode[errorLevel], v787::ERR_DAMAGED) << "a rolled-back member committed again";
        resetErrorState();
    }
    std::string error;
    EXPECT_TRUE(readBack(2, &error) == old) << error;
    {
        auto files = staged(old, now);
        V787_COMMIT_GROUP outer(&path);
        {
            V787_COMMIT_GROUP inner(&path);
            files[0]->commit();
            inner.commit();
        }
        EXPECT_NE(pathKind(V787_JOURNAL::pathFor(dataFolder + NAME).c_str()), PATH_NONE);
        files[1]->commit();
        outer.commit();
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    EXPECT_TRUE(readBack(2, &error) == now) << error;
}

// Random runs of group commits over two or three sub-files, each cut by a
// power loss at a random event, by a failing write, or left to finish;
// after each the file is read back and checked against the model, which
// then takes what survived.
TEST_F(CommitGroupTest, ModelOfRandomGroupCommitsThroughFaults)
{
    const int32_t runs = readEnv("LW_MODEL_RUNS", 6);
    const int32_t steps = readEnv("LW_MODEL_STEPS", 8);
    const int32_t firstSeed = readEnv("LW_MODEL_SEED", 0);
    int32_t commits = 0, cuts = 0, failures = 0;
    for (int32_t run = 0; run < runs; ++run) {
        const uint32_t seed = firstSeed > 0 ? uint32_t(firstSeed) + uint32_t(run) : 6000u + uint32_t(run);
        uint32_t random = seed;
        const int32_t count = 2 + int32_t(crashRandomStep(&random) % 2);
        GROUP_STATE model = createdBlank(count);
        for (int32_t s = 0; s < steps; ++s) {
            const std::string trial = "seed " + std::to_string(seed) + " step " + std::to_string(s) + " (" +
                                      std::to_string(count) + " sub-files)";
            const GROUP_STATE next = changed(model, &random);
            auto files = openedForWriting(count);
            for (int32_t f = 0; f < count; ++f)
                stage(files[size_t(f)].get(), model[size_t(f)], next[size_t(f)]);
            ASSERT_FALSE(errorPending()) << trial << ": " << errorMessage[errorLevel];
            const uint32_t fault = crashRandomStep(&random) % 3;
            bool committed = false;
            if (fault == 0) {
                simulator.install();
                simulator.cutPowerAtEvent(int64_t(crashRandomStep(&random) % 80));
                committed = commitGroup(files);
                resetErrorState();
                dropAll(files);
                resetErrorState();
                simulator.restoreAfterPowerLoss(seed * 31u + uint32_t(s));
                ++cuts;
            } else if (fault == 1) {
                setWriteFailureAfter(int32_t(crashRandomStep(&random) % 40));
                committed = commitGroup(files);
                setWriteFailureAfter(-1);
                resetErrorState();
                dropAll(files);
                resetErrorState();
                ++failures;
            } else {
                committed = commitGroup(files);
                ASSERT_TRUE(committed) << trial << ": " << errorMessage[errorLevel];
                dropAll(files);
            }
            std::string error;
            const GROUP_STATE found = readBack(count, &error);
            ASSERT_EQ(judge(found, model, next, committed, error), "") << trial;
            if (fault == 1) {
                ASSERT_TRUE(found == (committed ? next : model)) << trial << ": a failed group left new bytes";
            }
            model = found;
            ++commits;
        }
    }
    std::cout << commits << " group commits (" << cuts << " power cuts, " << failures << " failing writes)\n";
}

} // namespace
