// Readers in one process while a writer in another commits without pause:
// every fresh read of a container or an entity store must hold exactly one
// committed state (checked against a model of every commit), never bytes of
// two commits, and is never refused as damaged.  A read may be refused with
// ERR_IN_USE when a commit overtook it (the reader is told to open again);
// enough reads must come through for the run to mean something.  A reader
// that stays open follows commits made meanwhile whenever it holds no page,
// and is refused while it does.
//
// LW_READER_SEED=<n> replays another sequence; a failure prints the seed.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "foundation/page.h"
#include "foundation/sm_file.h"
#include "foundation/tests/crash_test_support.h"
#include "foundation/v787_file.h"
#include "platform/tests/other_process.h"

namespace {

uint32_t readerSeed()
{
    const char *text = std::getenv("LW_READER_SEED");
    return text != nullptr ? uint32_t(std::strtoul(text, nullptr, 10)) : 20261213u;
}

// What the reads of one run came to.
struct READ_TALLY {
    int32_t whole = 0;       // matched a committed state
    int32_t overtaken = 0;   // refused with ERR_IN_USE
    int32_t states = 0;      // distinct committed states seen
    std::vector<std::string> faults;
};

class ConcurrentReaderTest : public ContainerTest {
protected:
    // Flushes cost time and change nothing of what a reader sees.
    void SetUp() override
    {
        ContainerTest::SetUp();
        setDurableSyncs(false);
    }
    void TearDown() override
    {
        setDurableSyncs(true);
        ContainerTest::TearDown();
    }

    // Runs `commit(1)` to `commit(commits)` in a child process and
    // `read()` in this one until the child is done.  read() answers the
    // index of the state it saw, -1 for a refusal, and notes faults.
    // Whether the child committed everything.
    bool readWhileCommitting(int32_t commits, const std::function<bool()> &openWriter,
                             const std::function<bool(int32_t)> &commit, const std::function<int32_t()> &read,
                             READ_TALLY *tally)
    {
        int fds[2], paces[2];
        if (::pipe(fds) != 0)
            return false;
        if (::pipe(paces) != 0)
            return false;
        // The reader tells of each read; the writer waits a little for one
        // after each commit, so that reads fall between and across commits.
        ::fcntl(paces[1], F_SETFL, O_NONBLOCK);
        // A read told after the writer has gone must not end this process.
        void (*pipeAction)(int) = ::signal(SIGPIPE, SIG_IGN);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(fds[0]);
            ::close(paces[1]);
        ::signal(SIGPIPE, pipeAction);
            bool ok = openWriter();
            const char ready = 'r';
            ok = ::write(fds[1], &ready, 1) == 1 && ok;
            for (int32_t i = 1; ok && i <= commits; ++i) {
                ok = commit(i);
                struct pollfd pace = {paces[0], POLLIN, 0};
                char drained[64];
                if (i % 10 != 0) {
                    if (::poll(&pace, 1, 20) > 0 && ::read(paces[0], drained, sizeof drained) <= 0)
                        ok = false;
                    continue;
                }
                // Every tenth commit the writer stands still until a read
                // that began after the commit has ended, so that some reads
                // get through however loaded the machine is: reads told so
                // far are dropped, then two more are waited for (the second
                // began after the first was told).
                while (::poll(&pace, 1, 0) > 0 && ::read(paces[0], drained, 1) == 1) {
                }
                for (int told = 0; ok && told < 2; ++told)
                    ok = ::poll(&pace, 1, 10000) > 0 && ::read(paces[0], drained, 1) == 1;
            }
            ::_exit(ok ? 0 : 2);
        }
        ::close(fds[1]);
        ::close(paces[0]);
        char ready = 0;
        const bool started = child > 0 && ::read(fds[0], &ready, 1) == 1;
        ::close(fds[0]);
        std::map<int32_t, int32_t> seen;
        int status = 0;
        while (started && ::waitpid(child, &status, WNOHANG) == 0) {
            const int32_t state = read();
            if (state >= 0) {
                ++tally->whole;
                ++seen[state];
            } else if (state == -1) {
                ++tally->overtaken;
            }
            const char read = 'r';
            if (::write(paces[1], &read, 1) < 0) {
                // A full pipe: the writer has enough to go on.
            }
        }
        ::close(paces[1]);
        ::signal(SIGPIPE, pipeAction);
        if (!started && child > 0)
            ::waitpid(child, &status, 0);
        tally->states = int32_t(seen.size());
        return started && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // The outcome of a failed read: -1 for ERR_IN_USE, -2 (a fault) else.
    int32_t refusal(READ_TALLY *tally, const char *what)
    {
        std::string message;
        const int32_t code = takeError(&message);
        if (code == v787::ERR_IN_USE)
            return -1;
        tally->faults.push_back(std::string(what) + " refused: " + std::to_string(code) + " " + message);
        return -2;
    }

    void expectSound(const READ_TALLY &tally, bool writerDone, uint32_t seed)
    {
        EXPECT_TRUE(writerDone) << "seed " << seed << ": the writer stopped";
        EXPECT_TRUE(tally.faults.empty()) << "seed " << seed << ": " << tally.faults.size()
                                          << " faulty reads, the first: " << tally.faults.front();
        // Reads must get through while the writer runs, at more than one
        // state, or the run showed nothing.
        EXPECT_GE(tally.whole, 10) << "seed " << seed << ", " << tally.overtaken << " refused";
        EXPECT_GE(tally.states, 2) << "seed " << seed;
        std::printf("seed %u: %d whole reads of %d states, %d overtaken by a commit\n", seed, tally.whole,
                    tally.states, tally.overtaken);
    }
};

// Container states: commit k fills page p with bytes of (k, p), over a
// page count that grows, and the application header names k.
constexpr int32_t CONTAINER_PAGE = 4096;

CONTAINER_STATE containerState(uint32_t seed, int32_t k)
{
    CONTAINER_STATE state;
    uint32_t random = seed ^ (uint32_t(k) * 2654435761u);
    const int32_t pages = 6 + k / 30;
    for (int32_t p = 0; p < pages; ++p) {
        std::string bytes(size_t(CONTAINER_PAGE), '\0');
        const uint32_t base = crashRandomStep(&random);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = char((base + uint32_t(i) * 7u + uint32_t(k)) & 0xFF);
        std::memcpy(bytes.data(), &k, sizeof k);
        state.pages.push_back(bytes);
    }
    state.header = "state " + std::to_string(k);
    state.header.resize(24, '.');
    return state;
}

TEST_F(ConcurrentReaderTest, AFreshReaderOfAContainerSeesOneCommitWhileAnotherProcessCommits)
{
    const uint32_t seed = readerSeed();
    constexpr int32_t COMMITS = 300;
    std::vector<CONTAINER_STATE> states;
    for (int32_t k = 0; k <= COMMITS; ++k)
        states.push_back(containerState(seed, k));
    TY_PATH path = pathOf("c.pg");
    {
        V787_FILE file(&path, 0);
        file.create(24, CONTAINER_PAGE, 0, 0, nullptr);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        stageContainerEdits(&file, CONTAINER_STATE(), states[0]);
        file.commit();
        file.close();
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    std::unique_ptr<V787_FILE> writer;
    READ_TALLY tally;
    const bool done = readWhileCommitting(
        COMMITS,
        [&] {
            writer = std::make_unique<V787_FILE>(&path, 0);
            writer->acquire();
            return !errorPending();
        },
        [&](int32_t k) {
            stageContainerEdits(writer.get(), states[size_t(k - 1)], states[size_t(k)]);
            writer->commit();
            return !errorPending();
        },
        [&]() -> int32_t {
            V787_FILE reader(&path, 0);
            reader.openForBrowsing();
            if (errorPending())
                return refusal(&tally, "opening");
            // One read holds its pages until it is done: pages in hand pin
            // the commit they came from (with none in hand a reader follows
            // a newer commit).  The header is read once the first page is
            // held.
            CONTAINER_STATE found;
            std::vector<PAGE *> held;
            for (int32_t p = 0; p == 0 || (p < reader.viewPageCount() && !errorPending()); ++p) {
                PAGE *page = nullptr;
                reader.viewPage(p, &page);
                if (errorPending())
                    break;
                held.push_back(page);
                found.pages.emplace_back(reinterpret_cast<const char *>(page->data), size_t(CONTAINER_PAGE));
                if (p == 0) {
                    found.header.resize(24);
                    reader.readApplHeader(0, 24, found.header.data());
                }
            }
            const int32_t outcome = errorPending() ? refusal(&tally, "reading") : 0;
            for (PAGE *page : held)
                reader.freePage(page);
            reader.close();
            resetErrorState();
            if (outcome < 0)
                return outcome;
            for (size_t k = 0; k < states.size(); ++k)
                if (states[k] == found)
                    return int32_t(k);
            tally.faults.push_back("a read held no committed state (header \"" + found.header + "\")");
            return -2;
        },
        &tally);
    expectSound(tally, done, seed);
}

// Entity-store states: commit k rewrites a few of the entities (each
// longer than a page) with bytes naming k; the others keep theirs.
using ENTITY_STATE = std::vector<std::string>;
constexpr int32_t ENTITY_COUNT = 5;

std::vector<ENTITY_STATE> entityStates(uint32_t seed, int32_t commits)
{
    std::vector<ENTITY_STATE> states;
    uint32_t random = seed * 2246822519u + 11u;
    ENTITY_STATE state;
    for (int32_t e = 0; e < ENTITY_COUNT; ++e)
        state.push_back(std::string(size_t(20000 + 3000 * e), char('a' + e)));
    states.push_back(state);
    for (int32_t k = 1; k <= commits; ++k) {
        const uint32_t rewritten = 1 + crashRandomStep(&random) % 3;
        for (uint32_t r = 0; r < rewritten; ++r) {
            std::string &bytes = state[crashRandomStep(&random) % ENTITY_COUNT];
            const uint32_t base = crashRandomStep(&random);
            for (size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = char((base + uint32_t(i) * 13u) & 0xFF);
            std::memcpy(bytes.data(), &k, sizeof k);
        }
        states.push_back(state);
    }
    return states;
}

TEST_F(ConcurrentReaderTest, AFreshReaderOfAnEntityStoreSeesOneCommitWhileAnotherProcessCommits)
{
    const uint32_t seed = readerSeed();
    constexpr int32_t COMMITS = 200;
    const std::vector<ENTITY_STATE> states = entityStates(seed, COMMITS);
    TY_PATH path = pathOf("e.sm");
    std::vector<int32_t> entities;
    {
        SM_FILE store(&path);
        store.create(20);
        for (int32_t e = 0; e < ENTITY_COUNT && !errorPending(); ++e) {
            int32_t entity = -1;
            store.createEntity(7, int32_t(states[0][size_t(e)].size()), 0, -1, 3, &entity);
            if (!errorPending())
                store.writeEntity(entity, states[0][size_t(e)].data());
            entities.push_back(entity);
        }
        store.commit();
        store.close(FALSE);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    std::unique_ptr<SM_FILE> writer;
    READ_TALLY tally;
    const bool done = readWhileCommitting(
        COMMITS,
        [&] {
            writer = std::make_unique<SM_FILE>(&path);
            writer->open(FALSE);
            return !errorPending();
        },
        [&](int32_t k) {
            for (int32_t e = 0; e < ENTITY_COUNT && !errorPending(); ++e)
                if (states[size_t(k)][size_t(e)] != states[size_t(k - 1)][size_t(e)])
                    writer->writeEntity(entities[size_t(e)], states[size_t(k)][size_t(e)].data());
            if (!errorPending())
                writer->commit();
            return !errorPending();
        },
        [&]() -> int32_t {
            SM_FILE reader(&path);
            reader.open(TRUE);
            if (errorPending())
                return refusal(&tally, "opening");
            ENTITY_STATE found;
            for (int32_t e = 0; e < ENTITY_COUNT && !errorPending(); ++e) {
                std::string bytes(states[0][size_t(e)].size(), '\0');
                reader.readEntity(entities[size_t(e)], -1, bytes.data());
                found.push_back(bytes);
            }
            const int32_t outcome = errorPending() ? refusal(&tally, "reading") : 0;
            reader.close(TRUE);
            resetErrorState();
            if (outcome < 0)
                return outcome;
            for (size_t k = 0; k < states.size(); ++k)
                if (states[k] == found)
                    return int32_t(k);
            tally.faults.push_back("a read held no committed state");
            return -2;
        },
        &tally);
    expectSound(tally, done, seed);
}

// A reader that stays open while another program commits twice: holding
// nothing, its next page load follows the newer commit (header, page count
// and every page of it, the pages it had cached read again); holding a page
// it is refused until it lets go; so is a reader whose cached pages another
// container of its process shares, and one whose owner keeps one commit.
TEST_F(ConcurrentReaderTest, ALongLivedReaderFollowsCommitsMadeElsewhereWhenItHoldsNoPage)
{
    const uint32_t seed = readerSeed();
    std::vector<CONTAINER_STATE> states;
    for (int32_t k = 0; k <= 4; ++k)
        states.push_back(containerState(seed, k * 40));
    TY_PATH path = pathOf("long.pg");
    {
        V787_FILE file(&path, 0);
        file.create(24, CONTAINER_PAGE, 0, 0, nullptr);
        stageContainerEdits(&file, CONTAINER_STATE(), states[0]);
        file.commit();
        file.close();
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    // Commit state k in another process.
    const auto commitElsewhere = [&](int32_t k) {
        const pid_t child = ::fork();
        if (child == 0) {
            V787_FILE writer(&path, 0);
            writer.acquire();
            if (!errorPending())
                stageContainerEdits(&writer, states[size_t(k - 1)], states[size_t(k)]);
            if (!errorPending())
                writer.commit();
            const bool ok = !errorPending();
            writer.close();
            ::_exit(ok && !errorPending() ? 0 : 2);
        }
        int status = 0;
        return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    const auto pageIs = [&](V787_FILE *reader, int32_t p, int32_t k) {
        PAGE *page = nullptr;
        reader->viewPage(p, &page);
        if (errorPending() || page == nullptr)
            return false;
        const bool same = std::string(reinterpret_cast<const char *>(page->data), size_t(CONTAINER_PAGE)) ==
                          states[size_t(k)].pages[size_t(p)];
        reader->freePage(page);
        return same;
    };
    const auto headerIs = [&](V787_FILE *reader, int32_t k) {
        std::string header(24, '\0');
        reader->readApplHeader(0, 24, header.data());
        return header == states[size_t(k)].header && reader->viewPageCount() == int32_t(states[size_t(k)].pages.size());
    };

    V787_FILE reader(&path, 0);
    reader.openForBrowsing();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_TRUE(pageIs(&reader, 0, 0));
    EXPECT_TRUE(pageIs(&reader, 1, 0));
    ASSERT_TRUE(commitElsewhere(1));

    // Holding nothing: the next load is of commit 1, and so is all else.
    EXPECT_TRUE(pageIs(&reader, 2, 1)) << errorMessage[errorLevel];
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_TRUE(headerIs(&reader, 1));
    EXPECT_TRUE(pageIs(&reader, 0, 1)) << "a page cached from commit 0 is read again";
    EXPECT_TRUE(pageIs(&reader, 1, 1));

    // A page in hand pins commit 1 until it is let go.
    PAGE *pinned = nullptr;
    reader.viewPage(0, &pinned);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    ASSERT_TRUE(commitElsewhere(2));
    EXPECT_FALSE(pageIs(&reader, 3, 2));
    EXPECT_EQ(takeError(), v787::ERR_IN_USE);
    EXPECT_TRUE(headerIs(&reader, 1));
    reader.freePage(pinned);
    EXPECT_TRUE(pageIs(&reader, 3, 2)) << errorMessage[errorLevel];
    EXPECT_TRUE(headerIs(&reader, 2));
    for (int32_t p = 0; p < reader.viewPageCount(); ++p)
        EXPECT_TRUE(pageIs(&reader, p, 2)) << "page " << p;
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];

    // A second container of this process on the file shares its cached
    // pages: neither follows while the other holds the cache.
    V787_FILE other(&path, 0);
    other.openForBrowsing();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    ASSERT_TRUE(commitElsewhere(3));
    EXPECT_TRUE(pageIs(&reader, 1, 2)) << errorMessage[errorLevel];
    EXPECT_TRUE(headerIs(&reader, 2));
    other.close();
    reader.close();

    // The reader whose owner keeps one commit is told to open again.
    V787_FILE keeper(&path, 0);
    keeper.setFollowsCommits(FALSE);
    keeper.openForBrowsing();
    EXPECT_TRUE(pageIs(&keeper, 0, 3));
    ASSERT_TRUE(commitElsewhere(4));
    EXPECT_FALSE(pageIs(&keeper, 1, 4));
    EXPECT_EQ(takeError(), v787::ERR_IN_USE);
    keeper.close();
    resetErrorState();
}

} // namespace

namespace {

// Two programs on one shared file: each keeps it open for reading and
// takes it for writing only while it saves a change.  A program whose
// reading is older than the other's save is refused when it takes the
// file for writing (its change would be written over that save); opened
// again, it saves on top of it.
class SharedFileTest : public ContainerTest {
protected:
    // Runs `body` in a child process; whether it returned true.
    static std::string entityText(SM_FILE *store, int32_t entity)
    {
        std::string text(8, '\0');
        store->readEntity(entity, -1, text.data());
        return text;
    }

    // Takes the open store for writing, writes the text and saves it, and
    // goes back to reading.
    static bool save(SM_FILE *store, int32_t entity, const char *text)
    {
        store->open(FALSE);
        if (!errorPending())
            store->writeEntity(entity, text);
        if (!errorPending())
            store->commit();
        if (!errorPending())
            store->close(FALSE);
        return !errorPending();
    }

    // Another program opens the store, saves the text and checks it.
    bool savedElsewhere(const TY_PATH &path, int32_t entity, const char *text)
    {
        return inAnotherProcess([&] {
            SM_FILE store(&path);
            store.open(TRUE);
            const bool saved = !errorPending() && save(&store, entity, text);
            const bool reads = saved && entityText(&store, entity) == std::string(text, 8);
            if (errorPending())
                std::fprintf(stderr, "the other program: %d %s\n", int(errorCode[errorLevel]),
                             errorMessage[errorLevel]);
            store.close(TRUE);
            return reads && !errorPending();
        });
    }
};

TEST_F(SharedFileTest, TwoProgramsReadAlongAndSaveInTurn)
{
    TY_PATH path = pathOf("shared.sm");
    int32_t entity = -1;
    {
        SM_FILE store(&path);
        store.create(20);
        store.createEntity(7, 8, 0, -1, 3, &entity);
        store.writeEntity(entity, "first..");
        store.commit();
        store.close(FALSE);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    SM_FILE mine(&path);
    mine.open(TRUE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(entityText(&mine, entity), std::string("first..", 8));

    EXPECT_TRUE(savedElsewhere(path, entity, "second.")) << "the other program saves while this one reads";
    mine.open(FALSE);
    std::string message;
    EXPECT_EQ(takeError(&message), v787::ERR_IN_USE) << "a save on an older reading is refused";
    EXPECT_NE(message.find("opened again"), std::string::npos) << message;
    mine.close(TRUE);
    resetErrorState();

    mine.open(TRUE);
    EXPECT_EQ(entityText(&mine, entity), std::string("second.", 8));
    ASSERT_TRUE(save(&mine, entity, "third..")) << errorMessage[errorLevel];
    EXPECT_TRUE(inAnotherProcess([&] {
        SM_FILE other(&path);
        other.open(TRUE);
        const bool reads = !errorPending() && entityText(&other, entity) == std::string("third..", 8);
        other.open(FALSE);
        const bool writes = !errorPending();
        other.close(TRUE);
        return reads && writes;
    })) << "after the save the other program reads it and can take it for writing";

    mine.open(FALSE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_TRUE(inAnotherProcess([&] {
        SM_FILE other(&path);
        other.open(TRUE);
        const bool reads = !errorPending() && entityText(&other, entity) == std::string("third..", 8);
        other.open(FALSE);
        const bool refused = errorCode[errorLevel] == v787::ERR_IN_USE;
        resetErrorState();
        other.close(TRUE);
        return reads && refused;
    })) << "while this program saves, the other reads but cannot take it for writing";
    mine.close(FALSE);
    mine.close(TRUE);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
}

} // namespace
