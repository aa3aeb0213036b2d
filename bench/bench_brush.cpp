// Brush tips and the stroke walk: computing the hard and the soft size-54
// tip, and a 200-plop walk of that tip into a run list, against the floor
// of copying the same coverage bytes with memcpy.  BM_WalkOverMemcpy runs
// the two alternately, round by round, and reports the median of the
// per-round ratios (walk time / memcpy time).
//
// BM_SmudgeOverPaintStroke: a smudge stroke (the effect brush carrying the
// smudge, laid plop by plop) against the paint stroke of the same brush
// along the same 200-plop line, both replayed from a recorded operation
// onto the same 8192 x 6144 RGBA picture, alternately round by round; the
// median of the per-round ratios (smudge time / paint time).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/bench_user_folders.h"
#include "editor/session.h"
#include "effects/library_start_up.h"
#include "effects/smudge_effect.h"
#include "effects/stroke_effect_op.h"
#include "foundation/error_slots.h"
#include "foundation/ty_path.h"
#include "geometry/brushes/ellipse_brush.h"
#include "kernels/otype.h"
#include "paint/fill_interp.h"
#include "paint/paint_op.h"
#include "paint/session_gi_op_host.h"
#include "picture/picture/picture.h"
#include "pixels/color.h"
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

// The length of a straight stroke of 200 plops of the brush at the spacing
// the brush box gives its brushes.
float walkLength(ELLIPSE_BRUSH &brush)
{
    int32_t w = 0, h = 0;
    brush.viewAlphaSize(&w, &h);
    const LONG_POINT hot = brush.viewHotSpot();
    const double reach = std::sqrt(double(w - hot.x) * (w - hot.x) + double(h - hot.y) * (h - hot.y)) * 0.7;
    return float(int32_t(reach) * 200);
}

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
        const float length = walkLength(*brush);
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

// The recorded operations hold the brush and the stroke in their slots.
class BENCH_PAINT_STROKE_OP : public PAINT_OP {
public:
    BENCH_PAINT_STROKE_OP() : PAINT_OP(PAINT_OP::newArgs()) {}
    using PAINT_OP::putInterp;
    using PAINT_OP::putShape;
};

class BENCH_SMUDGE_STROKE_OP : public STROKE_EFFECT_OP {
public:
    using STROKE_EFFECT_OP::putInterp;
    using STROKE_EFFECT_OP::putShape;
};

// The session's answers but for the current picture, which is the
// benchmark's.
class BENCH_STROKE_HOST : public SESSION_GI_OP_HOST {
public:
    explicit BENCH_STROKE_HOST(PICTURE *picture) : SESSION_GI_OP_HOST(nullptr), picture(picture) {}
    PICTURE *viewCurrentPicture() override { return picture; }
    GEOM_INTERP *viewFillInterp() override { return GRAPHIST_GI_OP::globalFillInterp(); }

private:
    PICTURE *picture;
};

void BM_SmudgeOverPaintStroke(benchmark::State &state)
{
    BENCH_FOLDER folder("smudge");
    {
        LIBRARY_START_UP startUp;
        startUp.install();
        auto session = std::make_unique<SESSION>();
        TY_PATH path((folder.path + "smudge.tsy").c_str());
        auto picture = std::make_unique<PICTURE>(&path);
        RGB_COLOR grey(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        grey.setRGB(0.4f, 0.5f, 0.6f);
        picture->create(8192, 6144, OTYPE_RGBA, 72.0f, &grey);
        BENCH_STROKE_HOST host(picture.get());
        host.install();
        // The same brush and line as the walk above, through the picture's
        // middle.
        auto paintBrush = tipBrush(0.5f), smudgeBrush = tipBrush(0.5f);
        paintBrush->setFrequencyPercent(30);
        smudgeBrush->setFrequencyPercent(30);
        const FLOAT_POINT line[2] = {FLOAT_POINT(300, 3000), FLOAT_POINT(300 + walkLength(*paintBrush), 3000)};
        FREEHAND_STR paintLine(FALSE, line, 2, FREEHAND_STR::newArgs());
        FREEHAND_STR smudgeLine(FALSE, line, 2, FREEHAND_STR::newArgs());
        RGB_COLOR red(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        red.setRGB(0.8f, 0.2f, 0.1f);
        BENCH_PAINT_STROKE_OP paint;
        paint.setColor(&red);
        paint.setOpacity(1.0f);
        paint.setSCPixelType(OTYPE_RGBA);
        paint.putShape(&paintLine, false);
        paint.putInterp(paintBrush.get(), false);
        SMUDGE_OP smudge;
        BENCH_SMUDGE_STROKE_OP smudgeStroke;
        smudgeStroke.setEffectOp(&smudge, TRUE);
        smudgeStroke.setSCPixelType(OTYPE_RGBA);
        smudgeStroke.putShape(&smudgeLine, false);
        smudgeStroke.putInterp(smudgeBrush.get(), false);

        using CLOCK = std::chrono::steady_clock;
        std::vector<double> ratios;
        int round = 0;
        for (auto _ : state) {
            double smudgeTime = 0, paintTime = 0;
            for (int side = 0; side < 2; ++side) {
                const auto a = CLOCK::now();
                if ((side == 0) == (round % 2 == 0))
                    smudgeStroke.replayOn(picture.get());
                else
                    paint.replayOn(picture.get());
                const double t = std::chrono::duration<double>(CLOCK::now() - a).count();
                ((side == 0) == (round % 2 == 0) ? smudgeTime : paintTime) = t;
            }
            ++round;
            if (paintTime > 0)
                ratios.push_back(smudgeTime / paintTime);
        }
        if (errorPending())
            state.SkipWithError(errorMessage[errorLevel]);
        std::sort(ratios.begin(), ratios.end());
        state.counters["median_ratio"] = ratios.empty() ? 0.0 : ratios[ratios.size() / 2];
        state.counters["rounds"] = double(ratios.size());
        smudgeStroke.putInterp(nullptr, false);
        smudgeStroke.putShape(nullptr, false);
        smudgeStroke.setEffectOp(nullptr, TRUE);
        paint.putInterp(nullptr, false);
        paint.putShape(nullptr, false);
        host.uninstall();
        resetErrorState();
        picture->close(FALSE);
        resetErrorState();
    }
    resetErrorState();
}

BENCHMARK(BM_HardTip54);
BENCHMARK(BM_SoftTip54);
BENCHMARK(BM_Walk200Plops);
BENCHMARK(BM_Walk200PlopsMemcpyFloor);
BENCHMARK(BM_WalkOverMemcpy)->Iterations(200);
BENCHMARK(BM_SmudgeOverPaintStroke)->Iterations(9)->Unit(benchmark::kMillisecond);

} // namespace
