// Brush tips and the stroke walk: computing the hard and the soft size-54
// tip, and a 200-plop walk of that tip into a run list, against the floor
// of copying the same coverage bytes with memcpy.  BM_WalkOverMemcpy runs
// the two alternately, round by round, and reports the median of the
// per-round ratios (walk time / memcpy time).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/error_slots.h"
#include "geometry/brushes/ellipse_brush.h"
#include "geometry/freehand_str.h"
#include "pixels/pix_vec_list.h"
#include "pixels/tests/pixel_test_session.h"

namespace {

constexpr uint32_t BUCKET = 1u << 22;

std::unique_ptr<ELLIPSE_BRUSH> tipBrush(float softness)
{
    auto brush = std::make_unique<ELLIPSE_BRUSH>(ELLIPSE_BRUSH::newArgs());
    brush->setNominalSize(54, 54);
    brush->setSoftness(softness);
    return brush;
}

void computeTip(benchmark::State &state, float softness)
{
    PIXEL_TEST_SESSION session;
    for (auto _ : state) {
        auto brush = tipBrush(softness);
        int32_t w = 0, h = 0;
        brush->viewAlphaSize(&w, &h);
        benchmark::DoNotOptimize(w);
    }
    resetErrorState();
}

void BM_HardTip54(benchmark::State &state) { computeTip(state, 0.0f); }
void BM_SoftTip54(benchmark::State &state) { computeTip(state, 1.0f); }

// A straight stroke long enough for 200 plops of the medium tip at the
// spacing the brush box gives its brushes.
struct WALK_SETUP {
    PIXEL_TEST_SESSION session;
    std::unique_ptr<ELLIPSE_BRUSH> brush = tipBrush(0.5f);
    std::unique_ptr<FREEHAND_STR> stroke;
    PIX_VEC_LIST list{BUCKET, 2};
    int64_t plops = 0, bytes = 0;
    std::vector<unsigned char> from, to;

    WALK_SETUP()
    {
        brush->setFrequencyPercent(30);
        int32_t w = 0, h = 0;
        brush->viewAlphaSize(&w, &h);
        const LONG_POINT hot = brush->viewHotSpot();
        const double reach = std::sqrt(double(w - hot.x) * (w - hot.x) + double(h - hot.y) * (h - hot.y)) * 0.7;
        const float length = float(int32_t(reach) * 200);
        const FLOAT_POINT points[2] = {FLOAT_POINT(100, 100), FLOAT_POINT(100 + length, 100)};
        stroke = std::make_unique<FREEHAND_STR>(FALSE, points, 2, FREEHAND_STR::newArgs());
        walk(TRUE);
        from.assign(size_t(bytes), 1);
        to.assign(size_t(bytes), 0);
    }
    // One whole walk; counting the plops and bytes when asked.
    void walk(Boolean count)
    {
        brush->setShape(stroke.get());
        brush->initForInterpreting(1);
        BBOX op;
        brush->viewOpBBox(op);
        brush->setROI(op);
        Boolean complete = FALSE;
        while (!complete && !errorPending()) {
            brush->interpretGeom(&list, &complete, count);
            if (count) {
                ++plops;
                bytes += int64_t(list.viewBucketBytes() - list.viewPixelsLeft());
            }
        }
        brush->endInterpreting();
        if (count && plops > 0)
            --plops; // the last call finds the walk at its end
    }
    void floor() { std::memcpy(to.data(), from.data(), from.size()); }
};

void BM_Walk200Plops(benchmark::State &state)
{
    WALK_SETUP setup;
    for (auto _ : state)
        setup.walk(FALSE);
    state.counters["plops"] = double(setup.plops);
    state.SetBytesProcessed(state.iterations() * setup.bytes);
    resetErrorState();
}

void BM_Walk200PlopsMemcpyFloor(benchmark::State &state)
{
    WALK_SETUP setup;
    for (auto _ : state) {
        setup.floor();
        benchmark::DoNotOptimize(setup.to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * setup.bytes);
    resetErrorState();
}

void BM_WalkOverMemcpy(benchmark::State &state)
{
    WALK_SETUP setup;
    using CLOCK = std::chrono::steady_clock;
    std::vector<double> ratios;
    for (auto _ : state) {
        const auto a = CLOCK::now();
        setup.walk(FALSE);
        const auto b = CLOCK::now();
        for (int i = 0; i < 16; ++i) {
            setup.floor();
            benchmark::DoNotOptimize(setup.to.data());
            benchmark::ClobberMemory();
        }
        const auto c = CLOCK::now();
        const double walk = std::chrono::duration<double>(b - a).count();
        const double copy = std::chrono::duration<double>(c - b).count() / 16;
        if (copy > 0)
            ratios.push_back(walk / copy);
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["median_ratio"] = ratios.empty() ? 0.0 : ratios[ratios.size() / 2];
    state.counters["rounds"] = double(ratios.size());
    resetErrorState();
}

BENCHMARK(BM_HardTip54);
BENCHMARK(BM_SoftTip54);
BENCHMARK(BM_Walk200Plops);
BENCHMARK(BM_Walk200PlopsMemcpyFloor);
BENCHMARK(BM_WalkOverMemcpy)->Iterations(200);

} // namespace
