// Flattening of long cubic Bezier curves: a wavy path of 1024 curves
// flattened at growing display scales, one long curve handed out as a point
// path through a small array, and the discrete points of the loop algebra.
#include <benchmark/benchmark.h>

#include <vector>

#include "foundation/error_slots.h"
#include "geometry/bezier_curve.h"
#include "geometry/point_array.h"

namespace {

// An S-shaped curve 1000 units long with handles far off its chord.
BEZIER_CURVE longCurve()
{
    FLOAT_POINT p[4] = {{0, 0}, {300, 900}, {700, -900}, {1000, 0}};
    return BEZIER_CURVE(p, BEZIER_FROM_CUBIC);
}

struct COUNTING_SINK : STRAIGHT_PIECE_SINK {
    int64_t pieces = 0;
    void addStraightPiece(const FLOAT_POINT &, const FLOAT_POINT &end, uint8_t) override
    {
        benchmark::DoNotOptimize(end);
        ++pieces;
    }
};

// 1024 curves end to end, each bending a different amount.
std::vector<BEZIER_CURVE *> longPath()
{
    std::vector<BEZIER_CURVE *> path;
    for (int i = 0; i < 1024; ++i) {
        float x = 40.0f * float(i);
        float bend = float(i % 37) * 3.0f;
        FLOAT_POINT p[4] = {{x, 0}, {x + 10, bend}, {x + 30, -bend}, {x + 40, 0}};
        path.push_back(new BEZIER_CURVE(p, BEZIER_FROM_CUBIC));
    }
    return path;
}

void BM_BezierFlatten(benchmark::State &state)
{
    resetErrorState();
    std::vector<BEZIER_CURVE *> path = longPath();
    const float factor = float(state.range(0)) / 16.0f;
    int64_t pieces = 0;
    for (auto _ : state) {
        COUNTING_SINK sink;
        for (BEZIER_CURVE *curve : path)
            curve->generatePolyStr(sink, factor);
        pieces += sink.pieces;
    }
    for (BEZIER_CURVE *curve : path)
        delete curve;
    state.SetItemsProcessed(pieces);
    state.counters["pieces"] = double(pieces) / double(state.iterations());
}
// The argument is the display scale in sixteenths.
BENCHMARK(BM_BezierFlatten)->Arg(4)->Arg(16)->Arg(64)->Arg(256);

void BM_BezierPointPath(benchmark::State &state)
{
    resetErrorState();
    BEZIER_CURVE curve = longCurve();
    const float factor = float(state.range(0));
    POINT_ARRAY array(256, POINT_ARRAY::newArgs());
    int64_t points = 0;
    for (auto _ : state) {
        Boolean complete = FALSE;
        while (!complete) {
            array.empty();
            curve.loadPointPath(&array, &complete, factor, BBOX());
            points += array.viewUsedCount();
        }
    }
    state.SetItemsProcessed(points);
}
BENCHMARK(BM_BezierPointPath)->Arg(16)->Arg(4096);

void BM_BezierDiscretePoints(benchmark::State &state)
{
    resetErrorState();
    BEZIER_CURVE curve = longCurve();
    int64_t points = 0;
    for (auto _ : state) {
        curve.getDiscretePts(BEZIER_DISCRETE_TOLERANCE);
        points += curve.viewNumDiscretePts();
    }
    state.SetItemsProcessed(points);
}
BENCHMARK(BM_BezierDiscretePoints);

} // namespace
