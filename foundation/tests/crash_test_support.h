// What the crash tables share: a container test whose flushes skip the
// system call (a crash simulator still sees each as the barrier it stands
// for), a seeded generator, and the number of seeds to run (a few in the
// suite, LW_CRASH_ROUNDS=<n> by hand).
#pragma once

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

#include "foundation/page.h"
#include "foundation/tests/container_test_support.h"
#include "foundation/v787_file.h"
#include "platform/binary_stream.h"
#include "platform/crash_simulator.h"

class CrashTableTest : public ContainerTest {
protected:
    // Commits with the power cut at the given event of the commit (never
    // when negative), lets the writer go while the power is off, and leaves
    // the disk as the cut may have left it.  Whether the commit returned
    // success.
    template <class WRITER>
    bool commitThroughPowerCut(std::unique_ptr<WRITER> &writer, int64_t cut, uint32_t seed)
    {
        simulator.install();
        simulator.cutPowerAtEvent(cut);
        writer->commit();
        const bool committed = !errorPending();
        resetErrorState();
        writer.reset();
        resetErrorState();
        simulator.restoreAfterPowerLoss(seed);
        return committed;
    }

    // Commits with every write after the first n failing, then lets the
    // writer go.  Whether the commit returned success.
    template <class WRITER>
    bool commitWithWritesFailingAfter(std::unique_ptr<WRITER> &writer, int32_t n)
    {
        setWriteFailureAfter(n);
        writer->commit();
        const bool committed = !errorPending();
        setWriteFailureAfter(-1);
        resetErrorState();
        writer.reset();
        resetErrorState();
        return committed;
    }

    // The number of file events of a commit.
    template <class WRITER>
    int64_t eventsOfCommit(WRITER *writer)
    {
        simulator.install();
        writer->commit();
        const int64_t events = simulator.viewEventCount();
        simulator.uninstall();
        return events;
    }

    CRASH_SIMULATOR simulator;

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
};

// What a committed container holds.
struct CONTAINER_STATE {
    std::vector<std::string> pages;
    std::string header;
    bool operator==(const CONTAINER_STATE &other) const { return pages == other.pages && header == other.header; }
};

// Stages the edits that turn `from` into `to` (pages rewritten or
// appended, the application header), without committing.
inline void stageContainerEdits(V787_FILE *file, const CONTAINER_STATE &from, const CONTAINER_STATE &to)
{
    for (size_t p = 0; p < to.pages.size(); ++p) {
        if (p < from.pages.size() && from.pages[p] == to.pages[p])
            continue;
        PAGE *page = nullptr;
        if (p < from.pages.size())
            file->editPage(int32_t(p), &page);
        else
            file->appendPage(&page);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        std::memcpy(page->data, to.pages[p].data(), to.pages[p].size());
        file->freePage(page);
    }
    file->writeApplHeader(0, int32_t(to.header.size()), to.header.data(), FALSE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
}

inline uint32_t crashRandomStep(uint32_t *random)
{
    *random = *random * 1103515245u + 12345u;
    return *random >> 8;
}

inline int32_t crashRounds(int32_t suiteRounds)
{
    const char *text = std::getenv("LW_CRASH_ROUNDS");
    const int32_t rounds = text != nullptr ? std::atoi(text) : 0;
    return rounds > 0 ? rounds : suiteRounds;
}

// A writer process killed during a run of commits.
struct KILLED_WRITER {
    int32_t lastReported = 0;  // the last commit the writer said was done
    bool killedDuringRun = false;
    bool failed = false;       // the writer stopped on an error of its own
};

// Runs `open()` and then `commit(1)` to `commit(commits)` in a child
// process, each commit reported to the parent once it returned true, and
// kills the child (SIGKILL) a random moment after a random one of its
// first reports, so that the kill lands during the run whatever the
// machine's speed.
inline KILLED_WRITER killWriterDuringRun(int32_t commits, uint32_t seed, const std::function<bool()> &open,
                                         const std::function<bool(int32_t)> &commit)
{
    KILLED_WRITER result;
    int fds[2];
    if (::pipe(fds) != 0) {
        result.failed = true;
        return result;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        if (!open())
            ::_exit(2);
        for (int32_t i = 1; i <= commits; ++i)
            if (!commit(i) || ::write(fds[1], &i, sizeof i) != sizeof i)
                ::_exit(2);
        ::_exit(0);
    }
    ::close(fds[1]);
    uint32_t random = seed;
    // At least half the run is still to come when the kill is on its way.
    const int32_t waitFor = int32_t(crashRandomStep(&random) % uint32_t(commits / 2));
    int32_t reported = 0;
    while (result.lastReported < waitFor && ::read(fds[0], &reported, sizeof reported) == sizeof reported)
        result.lastReported = reported;
    ::usleep(useconds_t(crashRandomStep(&random) % 300));
    int status = 0;
    if (child > 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    while (::read(fds[0], &reported, sizeof reported) == sizeof reported)
        result.lastReported = reported;
    ::close(fds[0]);
    result.failed = child < 0 || (WIFEXITED(status) && WEXITSTATUS(status) != 0);
    result.killedDuringRun = result.lastReported < commits && WIFSIGNALED(status);
    return result;
}
