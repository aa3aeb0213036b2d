// How far each window filter of the effects folder gains from the worker
// pool.  Every filter runs on an opaque 4000 x 4000 RGBA picture through
// the store's block road into its current level: of an in-memory store,
// or (side "file") of the pictures' own store kind, a native raster file
// whose pages live in the session's page cache.  One thread and the
// default count (LW_THREADS, else the CPUs this process may use) are
// interleaved round by round, the first alternating; each run's step is
// committed (in memory) or rolled back (on file) untimed, and each count
// has one untimed run first.  It prints both medians and the median of
// the per-round ratios one thread / default, and the same for the
// machine's roof: the same bytes copied into a second buffer, split into
// bands across the pool (a filter that reads and writes each byte once
// gains no more than that from more threads).  A second roof does
// arithmetic without memory traffic: each band runs a three-tap byte
// average over a small buffer of its thread's own, kept in the core's
// cache, as many bytes as the copy moves (what the cores alone give).
//
// Before the table: how long the pool's last thread takes to come to a
// job after 0.1 ms and after 12 ms of rest.  A CPU left idle may be slow
// to come back (in a virtual machine the host may have lent it to
// another guest), and an eight-thread run of 2 ms cannot hide a thread
// that starts 1 ms late: each one-thread round leaves the other CPUs
// idle that long.  With "awake" every CPU the process may use runs a
// spinner at the lowest priority there is (SCHED_IDLE), which any
// ordinary thread waking on that CPU displaces at once: the host then
// sees no idle CPU to take away, and the table shows how the filters
// scale when threads come when called.  That is a diagnostic of the
// machine, not the figure to report: a real user's CPUs do idle.
//
// Usage: window_scaling [rounds] [filter name prefix] [memory|file] [awake]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sched.h>

#include "bench/bench_user_folders.h"
#include "bench/compare/compare_timing.h"
#include "bench/compare/peer_image.h"
#include "editor/session.h"
#include "effects/tests/window_cases.h"
#include "foundation/ty_path.h"
#include "foundation/worker_pool.h"
#include "pixels/ty_raster_file.h"
#include "platform/file_system.h"
#include "platform/temp_folder.h"

namespace {

struct SCALING {
    double one = 0.0;
    double all = 0.0;
    double ratio = 0.0;
};

// One idle-priority spinner pinned to each CPU this process may use, from
// construction to destruction.
class CPUS_KEPT_AWAKE {
public:
    CPUS_KEPT_AWAKE()
    {
        cpu_set_t own;
        CPU_ZERO(&own);
        if (sched_getaffinity(0, sizeof own, &own) != 0)
            return;
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &own))
                spinners.emplace_back([this, cpu] { spin(cpu); });
    }
    ~CPUS_KEPT_AWAKE()
    {
        stop.store(true);
        for (std::thread &t : spinners)
            t.join();
    }
    CPUS_KEPT_AWAKE(const CPUS_KEPT_AWAKE &) = delete;
    CPUS_KEPT_AWAKE &operator=(const CPUS_KEPT_AWAKE &) = delete;

    size_t count() const { return spinners.size(); }
    // Whether every spinner got its CPU and the idle priority.
    bool allIdle() const { return !refused.load(); }

private:
    void spin(int cpu)
    {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        sched_param lowest{};
        if (pthread_setaffinity_np(pthread_self(), sizeof one, &one) != 0 ||
            pthread_setschedparam(pthread_self(), SCHED_IDLE, &lowest) != 0) {
            // A spinner at normal priority would take CPU time from the
            // filters: it does not run at all.
            refused.store(true);
            return;
        }
        while (!stop.load(std::memory_order_relaxed)) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
    }

    std::atomic<bool> stop{false};
    std::atomic<bool> refused{false};
    std::vector<std::thread> spinners;
};

// Holds a job on each of the default count of threads (the caller's
// among them) until all of them are in, or 20 ms have passed; returns
// how long the last one took to come, in seconds.
double lastThreadComes()
{
    setWorkerCount(0);
    const int32_t count = workerCount();
    std::atomic<int32_t> arrived{0};
    std::atomic<int64_t> last{0};
    const auto start = std::chrono::steady_clock::now();
    const auto give_up = start + std::chrono::milliseconds(20);
    parallelFor(count, [&](int32_t) {
        const int64_t came = (std::chrono::steady_clock::now() - start).count();
        int64_t seen = last.load();
        while (came > seen && !last.compare_exchange_weak(seen, came)) {
        }
        arrived.fetch_add(1);
        while (arrived.load() < count && std::chrono::steady_clock::now() < give_up) {
        }
    });
    return std::chrono::duration<double>(std::chrono::steady_clock::duration(last.load())).count();
}

// `run` at one thread and at the default count, interleaved; `after` runs
// untimed after each.
SCALING interleaved(int rounds, const std::function<void()> &run, const std::function<void()> &after)
{
    for (int32_t threads : {1, 0}) {
        setWorkerCount(threads);
        run();
        after();
    }
    std::vector<double> one, all, ratios;
    for (int r = 0; r < rounds; ++r) {
        double t[2] = {};
        for (int k = 0; k < 2; ++k) {
            const int which = (k + r) % 2;
            setWorkerCount(which == 0 ? 1 : 0);
            t[which] = seconds(run);
            after();
        }
        one.push_back(t[0]);
        all.push_back(t[1]);
        ratios.push_back(t[0] / t[1]);
    }
    setWorkerCount(0);
    return {median(one), median(all), median(ratios)};
}

void print(const char *name, const SCALING &s)
{
    std::printf("| %s | %.2f | %.2f | %.2f |\n", name, s.one * 1e3, s.all * 1e3, s.ratio);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const std::string only = argc > 2 ? argv[2] : "";
    const bool on_file = argc > 3 && std::string(argv[3]) == "file";
    const bool keep_awake = argc > 4 && std::string(argv[4]) == "awake";
    std::unique_ptr<CPUS_KEPT_AWAKE> awake;
    if (keep_awake) {
        awake = std::make_unique<CPUS_KEPT_AWAKE>();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!awake->allIdle()) {
            std::fprintf(stderr, "window_scaling: the spinners could not be given the idle priority\n");
            return 1;
        }
    }
    useBenchUserFolders();
    SESSION *session = new SESSION();
    std::vector<uint8_t> pixels = peerImage();
    MEMORY_TEST_STORE memory_store;
    const std::string file_name =
        systemTempFolder() + "/window_scaling_" + std::to_string(currentProcessId()) + ".ras";
    TY_PATH file_path(file_name.c_str());
    std::unique_ptr<TY_RASTER_FILE> file_store;
    if (on_file) {
        file_store = std::make_unique<TY_RASTER_FILE>(&file_path);
        file_store->createWithBackground(PEER_SIDE, PEER_SIDE, OTYPE_RGBA, 72.0f, nullptr, 128, 128, 1, 0);
        transferPeerImage(*file_store, pixels, true);
        file_store->commit();
        stopOnError("file");
    } else {
        loadPeerStore(memory_store, pixels);
    }
    PIX_STORE &store = on_file ? static_cast<PIX_STORE &>(*file_store) : memory_store;
    const auto next_round = [&] {
        if (on_file)
            file_store->rollback();
        else
            store.commit();
        stopOnError("next round");
    };
    setWorkerCount(0);
    std::printf("%d x %d RGBA %s, %d rounds, default threads %d\n", PEER_SIDE, PEER_SIDE,
                on_file ? "through a native raster file" : "in memory", rounds, workerCount());
    if (awake != nullptr)
        std::printf("every CPU kept from idling by %zu idle-priority spinners (a diagnostic, not the figure)\n",
                    awake->count());
    for (const int rest_us : {100, 12000}) {
        std::vector<double> comes;
        for (int r = 0; r < std::max(rounds, 9); ++r) {
            std::this_thread::sleep_for(std::chrono::microseconds(rest_us));
            comes.push_back(lastThreadComes());
        }
        std::sort(comes.begin(), comes.end());
        std::printf("the pool's last thread comes %.2f ms after %.1f ms of rest (median of %zu; %.2f to %.2f)\n",
                    median(comes) * 1e3, rest_us * 1e-3, comes.size(), comes.front() * 1e3, comes.back() * 1e3);
    }
    std::printf("| filter | one thread ms | default ms | one / default |\n|---|---:|---:|---:|\n");

    if (only.empty()) {
        std::vector<uint8_t> to(pixels.size(), 0);
        constexpr int32_t BANDS = 64;
        const size_t band = (pixels.size() + BANDS - 1) / BANDS;
        const auto copy = [&] {
            parallelFor(BANDS, [&](int32_t i) {
                const size_t at = size_t(i) * band;
                if (at < pixels.size())
                    std::memcpy(to.data() + at, pixels.data() + at, std::min(band, pixels.size() - at));
            });
        };
        print("split copy (roof)", interleaved(rounds, copy, [] {}));
        constexpr size_t IN_CACHE = 64 * 1024;
        const auto average = [&] {
            parallelFor(BANDS, [&](int32_t) {
                thread_local std::vector<uint8_t> in(IN_CACHE + 2, 7), out(IN_CACHE);
                for (size_t done = 0; done < band; done += IN_CACHE) {
                    for (size_t i = 0; i < IN_CACHE; ++i)
                        out[i] = uint8_t((in[i] + in[i + 1] + in[i + 2]) / 3);
                    in[done / IN_CACHE % IN_CACHE] ^= out[0];
                }
            });
        };
        print("average in cache (roof)", interleaved(rounds, average, [] {}));
    }
    for (const WINDOW_CASE &c : windowCases) {
        if (std::string(c.name).compare(0, only.size(), only) != 0)
            continue;
        std::unique_ptr<EFFECT> effect(c.make());
        const auto run = [&] {
            store.effect(BBOX(0, 0, PEER_SIDE - 1, PEER_SIDE - 1), effect.get(), 255);
            stopOnError(c.name);
        };
        print(c.name, interleaved(rounds, run, next_round));
    }
    if (file_store != nullptr) {
        file_store->close(FALSE);
        file_store.reset();
        deleteFile(file_name.c_str());
    }
    delete session;
    return 0;
}
