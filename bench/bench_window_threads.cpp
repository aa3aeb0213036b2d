// The window filters of the effects folder on an opaque 4000 x 4000 RGBA
// memory store at one thread and at the machine's threads, ours alone (the
// peers are in bench/compare/): how far each filter gains from the worker
// pool.  Every iteration runs the filter through the store's block road
// into its current level; the commit between iterations is not timed.
// The argument is the thread count (0: the machine's).  BM_SplitCopy is
// the machine's own roof for the filters that read and write each pixel
// once: the same 4000 x 4000 RGBA bytes copied into a second buffer,
// split into bands across the same pool.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "bench/bench_user_folders.h"
#include "bench/compare/peer_image.h"
#include "editor/session.h"
#include "effects/average.h"
#include "effects/blur_sharp_effects.h"
#include "effects/gaussian_blur.h"
#include "effects/rank_effects.h"
#include "foundation/worker_pool.h"

namespace {

struct WINDOW_FIXTURE {
    WINDOW_FIXTURE()
    {
        useBenchUserFolders();
        session = new SESSION();
        std::vector<uint8_t> pixels = peerImage();
        loadPeerStore(store, pixels);
    }
    SESSION *session = nullptr;
    MEMORY_TEST_STORE store;
};

WINDOW_FIXTURE &fixture()
{
    static WINDOW_FIXTURE *f = new WINDOW_FIXTURE();
    return *f;
}

void runWindow(benchmark::State &state, const std::function<EFFECT *()> &make)
{
    WINDOW_FIXTURE &f = fixture();
    setWorkerCount(int32_t(state.range(0)));
    std::unique_ptr<EFFECT> effect(make());
    // One untimed run: the first takes its pages from fresh memory.
    f.store.effect(BBOX(0, 0, PEER_SIDE - 1, PEER_SIDE - 1), effect.get(), 255);
    stopOnError("effect");
    f.store.commit();
    for (auto _ : state) {
        f.store.effect(BBOX(0, 0, PEER_SIDE - 1, PEER_SIDE - 1), effect.get(), 255);
        state.PauseTiming();
        stopOnError("effect");
        f.store.commit();
        state.ResumeTiming();
    }
    state.counters["threads"] = workerCount();
    setWorkerCount(0);
}

template <class FX>
std::function<EFFECT *()> windowOf(int32_t n)
{
    return [n] {
        auto *e = new FX(FX::newArgs());
        e->setWindowSize(n);
        return static_cast<EFFECT *>(e);
    };
}

void BM_Median3(benchmark::State &state) { runWindow(state, windowOf<MEDIAN_EFFECT>(3)); }
void BM_Maximum3(benchmark::State &state) { runWindow(state, windowOf<MAXIMUM_EFFECT>(3)); }
void BM_Average15(benchmark::State &state) { runWindow(state, windowOf<AVERAGE_EFFECT>(15)); }
void BM_Sharpen3(benchmark::State &state)
{
    runWindow(state, [] {
        auto *e = new SHARP_3X3_EFFECT(SHARP_3X3_EFFECT::newArgs());
        e->setParam(1);
        return static_cast<EFFECT *>(e);
    });
}
void BM_Gaussian(benchmark::State &state)
{
    runWindow(state, [] {
        auto *e = new GAUSSIAN_BLUR_EFFECT(GAUSSIAN_BLUR_EFFECT::newArgs());
        e->setRadius(1.0f);
        return static_cast<EFFECT *>(e);
    });
}

void BM_SplitCopy(benchmark::State &state)
{
    setWorkerCount(int32_t(state.range(0)));
    const size_t bytes = size_t(PEER_SIDE) * PEER_SIDE * 4;
    std::vector<uint8_t> from(bytes, 7), to(bytes, 0);
    constexpr int32_t BANDS = 64;
    const size_t band = (bytes + BANDS - 1) / BANDS;
    const auto copy = [&](int32_t i) {
        const size_t at = size_t(i) * band;
        if (at < bytes)
            std::memcpy(to.data() + at, from.data() + at, std::min(band, bytes - at));
    };
    parallelFor(BANDS, copy);
    for (auto _ : state) {
        parallelFor(BANDS, copy);
        benchmark::DoNotOptimize(to.data());
    }
    state.counters["threads"] = workerCount();
    setWorkerCount(0);
}

} // namespace

BENCHMARK(BM_SplitCopy)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Median3)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Maximum3)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Sharpen3)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Gaussian)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Average15)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
