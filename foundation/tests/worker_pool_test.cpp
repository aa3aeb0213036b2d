// The worker pool: every job runs exactly once whatever the thread count,
// one thread keeps the calling thread and the order, and a pool reached
// from inside a job still finishes.
#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "foundation/worker_pool.h"

namespace {

struct WORKERS {
    explicit WORKERS(int32_t n) { setWorkerCount(n); }
    ~WORKERS() { setWorkerCount(0); }
};

TEST(WorkerPool, EveryJobRunsOnce)
{
    for (int32_t threads : {1, 2, 4, 9}) {
        WORKERS workers(threads);
        EXPECT_EQ(workerCount(), threads);
        for (int32_t count : {0, 1, 3, 257}) {
            SCOPED_TRACE(testing::Message() << threads << " threads, " << count << " jobs");
            std::vector<std::atomic<int32_t>> runs(size_t(count) + 1);
            parallelFor(count, [&](int32_t i) { runs[size_t(i)].fetch_add(1); });
            for (int32_t i = 0; i < count; ++i) ASSERT_EQ(runs[size_t(i)].load(), 1) << i;
            EXPECT_EQ(runs[size_t(count)].load(), 0);
        }
    }
}

TEST(WorkerPool, OneThreadRunsInOrderOnTheCaller)
{
    WORKERS workers(1);
    std::vector<int32_t> order;
    const std::thread::id caller = std::this_thread::get_id();
    bool elsewhere = false;
    parallelFor(5, [&](int32_t i) {
        order.push_back(i);
        elsewhere |= std::this_thread::get_id() != caller;
    });
    EXPECT_EQ(order, (std::vector<int32_t>{0, 1, 2, 3, 4}));
    EXPECT_FALSE(elsewhere);
}

TEST(WorkerPool, NestedAndRepeatedBatchesFinish)
{
    WORKERS workers(4);
    for (int round = 0; round < 50; ++round) {
        std::atomic<int32_t> total{0};
        parallelFor(6, [&](int32_t) { parallelFor(7, [&](int32_t j) { total.fetch_add(j + 1); }); });
        ASSERT_EQ(total.load(), 6 * 28) << "round " << round;
    }
}

TEST(WorkerPool, BesideRunsOnceOnTheCaller)
{
    for (int32_t threads : {1, 3}) {
        WORKERS workers(threads);
        for (int32_t count : {0, 1, 40}) {
            SCOPED_TRACE(testing::Message() << threads << " threads, " << count << " jobs");
            std::vector<std::atomic<int32_t>> runs(size_t(count) + 1);
            const std::thread::id caller = std::this_thread::get_id();
            int32_t besides = 0;
            bool besideOnCaller = false;
            parallelForBeside(
                count, [&](int32_t i) { runs[size_t(i)].fetch_add(1); },
                [&] {
                    ++besides;
                    besideOnCaller = std::this_thread::get_id() == caller;
                });
            EXPECT_EQ(besides, 1);
            EXPECT_TRUE(besideOnCaller);
            for (int32_t i = 0; i < count; ++i) ASSERT_EQ(runs[size_t(i)].load(), 1) << i;
        }
    }
}

TEST(WorkerPool, CountGoesBackToTheDefault)
{
    setWorkerCount(3);
    EXPECT_EQ(workerCount(), 3);
    setWorkerCount(0);
    EXPECT_GE(workerCount(), 1);
    setWorkerCount(-5);
    EXPECT_GE(workerCount(), 1);
}

// With no count fixed, the pool starts as many threads as the CPUs the
// caller may run on, not the machine's cores: a process held to one CPU
// by taskset or a container runs its jobs on one thread.
TEST(WorkerPool, DefaultFollowsTheCpusTheThreadMayUse)
{
    const char *env = std::getenv("LW_THREADS");
    if (env != nullptr && *env != '\0') GTEST_SKIP() << "LW_THREADS fixes the count";
    cpu_set_t own;
    CPU_ZERO(&own);
    ASSERT_EQ(sched_getaffinity(0, sizeof own, &own), 0);
    std::vector<int> cpus;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &own)) cpus.push_back(c);
    ASSERT_FALSE(cpus.empty());
    EXPECT_EQ(workerCount(), std::min<int32_t>(int32_t(cpus.size()), 256));
    // The mask is narrowed on a thread of its own, so this one keeps its CPUs.
    for (size_t wanted : {size_t(1), size_t(2)}) {
        if (wanted > cpus.size()) continue;
        int32_t seen = 0;
        bool narrowed = false;
        std::thread([&] {
            cpu_set_t few;
            CPU_ZERO(&few);
            for (size_t i = 0; i < wanted; ++i) CPU_SET(cpus[i], &few);
            narrowed = sched_setaffinity(0, sizeof few, &few) == 0;
            seen = workerCount();
        }).join();
        ASSERT_TRUE(narrowed);
        EXPECT_EQ(seen, int32_t(wanted));
    }
    EXPECT_EQ(workerCount(), std::min<int32_t>(int32_t(cpus.size()), 256));
}

}  // namespace
