#include "foundation/worker_pool.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int32_t MAX_WORKERS = 256;

std::atomic<int32_t> fixedCount{0};

int32_t environmentCount()
{
    static const int32_t count = [] {
        const char *text = std::getenv("LW_THREADS");
        if (text == nullptr || *text == '\0') return 0;
        char *end = nullptr;
        const long value = std::strtol(text, &end, 10);
        if (end == text || *end != '\0' || value <= 0) return 0;
        return int32_t(std::min<long>(value, MAX_WORKERS));
    }();
    return count;
}

// The CPUs the calling thread may run on (taskset, a container's cpuset),
// not the machine's cores: more threads than that only queue for them.
int32_t askedMachineCount()
{
    cpu_set_t mask;
    CPU_ZERO(&mask);
    int count = 0;
    if (sched_getaffinity(0, sizeof mask, &mask) == 0) count = CPU_COUNT(&mask);
    if (count <= 0) count = int(std::thread::hardware_concurrency());
    return std::clamp<int32_t>(int32_t(count), 1, MAX_WORKERS);
}

// Each thread asks again at most every 50 ms, so that a mask changed after
// start-up is followed without a system call for every small job (a pixel
// buffer of one pixel asks for the count too).
int32_t machineCount()
{
    thread_local int32_t count = 0;
    thread_local std::chrono::steady_clock::time_point asked;
    const auto now = std::chrono::steady_clock::now();
    if (count == 0 || now - asked > std::chrono::milliseconds(50)) {
        count = askedMachineCount();
        asked = now;
    }
    return count;
}

// True on a pool thread and on a caller while its jobs run: a nested
// parallelFor then runs in order instead of waiting on itself.
thread_local bool insideJob = false;

// The threads, started on first use and kept for the life of the process.
// One batch of jobs runs at a time; each thread takes the next index until
// none is left.
class POOL {
public:
    static POOL &instance()
    {
        // Never destroyed: threads blocked on the condition must not see
        // it go away at exit.
        static POOL *pool = new POOL;
        return *pool;
    }

    std::mutex busy;

    void run(int32_t threads, int32_t count, const std::function<void(int32_t)> &job,
             const std::function<void()> *beside)
    {
        grow(threads - 1);
        {
            std::lock_guard<std::mutex> lock(mutex);
            current = &job;
            total = count;
            next.store(0);
            helpers = threads - 1;
            active = 0;
            ++generation;
        }
        wake.notify_all();
        if (beside != nullptr) (*beside)();
        work();
        std::unique_lock<std::mutex> lock(mutex);
        done.wait(lock, [&] { return active == 0; });
        // Threads that did not join this batch must not join it later.
        helpers = 0;
        current = nullptr;
    }

private:
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable done;
    std::vector<std::thread> threads;
    const std::function<void(int32_t)> *current = nullptr;
    int32_t total = 0;
    std::atomic<int32_t> next{0};
    int32_t helpers = 0;
    int32_t active = 0;
    uint64_t generation = 0;

    void grow(int32_t wanted)
    {
        while (int32_t(threads.size()) < wanted) threads.emplace_back([this] { loop(); });
    }

    void work()
    {
        const bool outer = insideJob;
        insideJob = true;
        for (int32_t i = next.fetch_add(1); i < total; i = next.fetch_add(1)) (*current)(i);
        insideJob = outer;
    }

    void loop()
    {
        insideJob = true;
        uint64_t seen = 0;
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return generation != seen; });
            seen = generation;
            if (helpers == 0 || current == nullptr) continue;
            --helpers;
            ++active;
            lock.unlock();
            work();
            lock.lock();
            if (--active == 0) done.notify_all();
        }
    }
};

}  // namespace

int32_t workerCount()
{
    const int32_t fixed = fixedCount.load();
    if (fixed > 0) return fixed;
    const int32_t env = environmentCount();
    return env > 0 ? env : machineCount();
}

void setWorkerCount(int32_t count)
{
    fixedCount.store(std::clamp(count, int32_t(0), MAX_WORKERS));
}

bool threadsHaveOwnCpus(int32_t threads) { return threads <= machineCount(); }

namespace {

void runJobs(int32_t count, const std::function<void(int32_t)> &job, const std::function<void()> *beside)
{
    const int32_t threads = std::min(workerCount(), std::max(count, int32_t(1)) + (beside != nullptr ? 1 : 0));
    if (count > 0 && threads > 1 && !insideJob) {
        POOL &pool = POOL::instance();
        std::unique_lock<std::mutex> hold(pool.busy, std::try_to_lock);
        if (hold.owns_lock()) {
            pool.run(threads, count, job, beside);
            return;
        }
    }
    if (beside != nullptr) (*beside)();
    for (int32_t i = 0; i < count; ++i) job(i);
}

}  // namespace

void parallelFor(int32_t count, const std::function<void(int32_t index)> &job) { runJobs(count, job, nullptr); }

void parallelForBeside(int32_t count, const std::function<void(int32_t index)> &job,
                       const std::function<void()> &beside)
{
    runJobs(count, job, &beside);
}
