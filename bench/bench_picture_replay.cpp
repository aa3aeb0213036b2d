// Replay of an 8192 x 6144 picture with 20 lenses: the full replay of every
// lens over the whole picture, and the incremental replay after one lens
// moves, which the damage boxes limit to the area the move touches.  The
// two run in one process on one picture, in interleaved rounds; the
// "ratio" benchmark reports the median of the per-round ratios of full to
// incremental time.  Each lens paints its box in one grey level, so a
// replay costs the lenses' pixel work plus the copy into the work store.
//
// Fast mode: the same replay of the whole picture from the first lens, at
// full size and in fast mode at factor 4 (stores of 2048 x 1536), in
// interleaved rounds; "median_full_over_fast" is the median of the
// per-round ratios.  Switching the factor is outside the timed part.  The
// thumbnail step brings one changed 128 x 128 tile of an 8192 x 6144
// current store into the picture's thumbnail.
//
// A 200-plop stroke (a soft size-54 elliptical brush along a straight
// line) is recorded as the first graphic, under the 20 lenses: the same
// two calls timed at full size and at factor 4 in interleaved rounds,
// painting the stroke into the render store as the stroke is drawn, and
// replaying from it over its box (the lenses over it replay too);
// "median_full_over_fast_paint" and "median_full_over_fast_replay" are
// the medians of the per-round ratios.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_user_folders.h"
#include "editor/session.h"
#include "geometry/brushes/ellipse_brush.h"
#include "geometry/freehand_str.h"
#include "foundation/error_slots.h"
#include "foundation/ty_path.h"
#include "kernels/otype.h"
#include "picture/op_bases/bred_op.h"
#include "picture/objects/lens.h"
#include "picture/objects/op_layer.h"
#include "picture/picture/picture.h"
#include "picture/objects/region.h"
#include "picture/objects/rtop.h"
#include "picture/objects/replay_picture.h"
#include "platform/file_system.h"
#include "platform/temp_folder.h"
#include "pixels/color.h"
#include "pixels/curr_pix_store.h"
#include "pixels/pix_store.h"
#include "geometry/rectangle.h"

namespace {

constexpr uint32_t WIDTH = 8192, HEIGHT = 6144;
constexpr int32_t LENSES = 20;

// Paints its box in one grey level onto the picture's replay target.
class BOX_PAINT_OP : public BRED_OP {
public:
    BOX_PAINT_OP(const BBOX &paint_box, uint8_t grey) : BRED_OP(newPersArgs(11, 72, 8)), box(paint_box), level(grey) {}
    void replayOn(PICTURE *picture) override
    {
        REPLAY_PICTURE *target = replayPictureOf(picture);
        PIX_STORE *store = nullptr;
        if (target != nullptr)
            target->viewTopPixStore(&store);
        if (store == nullptr)
            return;
        RGB_COLOR color(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        color.setRGB(level / 255.0f, level / 255.0f, level / 255.0f);
        store->fillWithColor(box, &color, 1.0f);
    }
    void viewRenderedBBox(BBOX &out, int16_t *extra, int32_t *brush, int32_t *spare) override
    {
        out = box;
        *extra = 0;
        *brush = 0;
        *spare = 0;
    }
    Boolean isCacheable() override { return FALSE; }
    void duplicate(OP_RASTER_MGR *, BRED_OP **copy_ptr, Boolean *is_new_ptr) override
    {
        *copy_ptr = new BOX_PAINT_OP(box, level);
        if (is_new_ptr != nullptr)
            *is_new_ptr = TRUE;
    }
    BBOX box;
    uint8_t level;
};

struct Fixture {
    Fixture()
    {
        resetErrorState();
        session = new SESSION();
        TY_PATH path((folder.path + "replay.tsy").c_str());
        picture = new PICTURE(&path);
        RGB_COLOR white(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        white.setRGB(1.0f, 1.0f, 1.0f);
        // LW_BENCH_SCRATCH_WORK=1 keeps the working store in a scratch file
        // of the session instead of the picture file.
        if (std::getenv("LW_BENCH_SCRATCH_WORK") != nullptr)
            picture->setKeepsSrcInFile(FALSE);
        picture->create(WIDTH, HEIGHT, OTYPE_RGBA, 72.0f, &white);
        if (errorPending())
            std::fprintf(stderr, "create: %s: %s\n", errorWhere[errorLevel], errorMessage[errorLevel]);
        OP_LAYER *base = nullptr;
        viewCurrOpLayer(picture, &base);
        GRAPHIC_LIST *list = nullptr;
        if (base != nullptr)
            base->viewGraphicList(&list);
        // Twenty 1600 x 1200 lenses on a 5 x 4 grid, overlapping their
        // neighbours by a quarter.
        for (int32_t i = 0; i < LENSES && list != nullptr && !errorPending(); ++i) {
            const int32_t left = (i % 5) * 1560, top = (i / 5) * 1460;
            const BBOX box(top, left, left + 1599, top + 1199);
            REGION *region = new REGION(new RECTANGLE(LONG_POINT(box.left, box.top), LONG_POINT(box.right, box.bottom),
                                                      RECTANGLE::newArgs()),
                                        REGION::newArgs());
            LENS *lens = new LENS(region, LENS::newArgs());
            BOX_PAINT_OP op(box, uint8_t(10 + 12 * i));
            BRED_OP *copy = nullptr;
            lens->recordOp(&op, nullptr, &copy);
            lens->setRef(1, base);
            list->addAtEnd(lens);
            lenses.push_back(lens);
            ops.push_back(static_cast<BOX_PAINT_OP *>(copy));
        }
        picture->viewBBox(&whole);
    }
    ~Fixture()
    {
        picture->flush();
        picture->forceClose();
        delete picture;
        delete session;
    }
    void fullReplay() { picture->_replay(whole, whole, nullptr, nullptr, nullptr, FALSE); }
    // Moves lens 7 by 64 pixels right and back in turn, and replays what
    // the move damaged: the old and the new box.
    void moveAndReplay()
    {
        BOX_PAINT_OP *op = ops[7];
        BBOX damage = op->box;
        const int32_t shift = moved ? -64 : 64;
        moved = !moved;
        op->box.left += shift;
        op->box.right += shift;
        lenses[7]->computeBoxes(picture);
        damage.left = std::min(damage.left, op->box.left);
        damage.right = std::max(damage.right, op->box.right);
        BBOX roi, clip;
        picture->replayFromEdit(lenses[7], nullptr, damage, &roi, &clip, FALSE);
        picture->noteDamage(roi, clip);
    }

    BENCH_FOLDER folder{"replay"};
    SESSION *session = nullptr;
    PICTURE *picture = nullptr;
    std::vector<LENS *> lenses;
    std::vector<BOX_PAINT_OP *> ops;
    BBOX whole;
    bool moved = false;
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

bool failed(benchmark::State &state)
{
    if (!errorPending())
        return false;
    state.SkipWithError((std::string(errorWhere[errorLevel]) + ": " + errorMessage[errorLevel]).c_str());
    return true;
}

void BM_FullReplay(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        f.fullReplay();
        if (failed(state))
            return;
    }
    state.counters["Mpixels"] = double(WIDTH) * HEIGHT / 1e6;
}
BENCHMARK(BM_FullReplay)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_IncrementalReplayAfterMove(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        f.moveAndReplay();
        if (failed(state))
            return;
    }
}
BENCHMARK(BM_IncrementalReplayAfterMove)->Unit(benchmark::kMillisecond)->Iterations(10);

// Interleaved rounds of both on the same picture: the median of the
// per-round ratios full / incremental.
void BM_FullToIncrementalRatio(benchmark::State &state)
{
    Fixture &f = fixture();
    using CLOCK = std::chrono::steady_clock;
    std::vector<double> ratios;
    for (auto _ : state) {
        const auto a = CLOCK::now();
        f.fullReplay();
        const auto b = CLOCK::now();
        f.moveAndReplay();
        const auto c = CLOCK::now();
        if (failed(state))
            return;
        ratios.push_back(std::chrono::duration<double>(b - a).count() / std::chrono::duration<double>(c - b).count());
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["median_full_over_incremental"] = ratios.empty() ? 0.0 : ratios[ratios.size() / 2];
}
BENCHMARK(BM_FullToIncrementalRatio)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same replay call on both sides: from the first lens over the whole
// picture, then the damage noted.
void replayWhole(Fixture &f)
{
    BBOX roi, clip;
    f.picture->replayFromEdit(f.lenses[0], nullptr, f.whole, &roi, &clip, TRUE);
    if (!errorPending())
        f.picture->noteDamage(roi, clip);
}

void BM_FullToFastModeRatio(benchmark::State &state)
{
    Fixture &f = fixture();
    using CLOCK = std::chrono::steady_clock;
    std::vector<double> ratios;
    for (auto _ : state) {
        f.picture->setFastModeFactor(0, f.whole, FALSE);
        const auto a = CLOCK::now();
        replayWhole(f);
        const auto b = CLOCK::now();
        f.picture->setFastModeFactor(4, f.whole, FALSE);
        const auto c = CLOCK::now();
        replayWhole(f);
        const auto d = CLOCK::now();
        if (failed(state))
            return;
        ratios.push_back(std::chrono::duration<double>(b - a).count() / std::chrono::duration<double>(d - c).count());
    }
    f.picture->setFastModeFactor(0, f.whole, FALSE);
    std::sort(ratios.begin(), ratios.end());
    state.counters["median_full_over_fast"] = ratios.empty() ? 0.0 : ratios[ratios.size() / 2];
}
BENCHMARK(BM_FullToFastModeRatio)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ThumbnailStep(benchmark::State &state)
{
    Fixture &f = fixture();
    TY_PATH path((f.folder.path + "thumbnail-source.ras").c_str());
    CURR_PIX_STORE source(&path);
    source.createDefault(WIDTH, HEIGHT, OTYPE_RGBA, 128, 128);
    f.picture->setThumbnailSource(&source);
    for (auto _ : state) {
        state.PauseTiming();
        source.markAllEdited();
        state.ResumeTiming();
        f.picture->updateThumbnailStep();
        if (failed(state))
            break;
    }
    f.picture->setThumbnailSource(nullptr);
    source.close(FALSE);
}
BENCHMARK(BM_ThumbnailStep)->Unit(benchmark::kMicrosecond)->Iterations(200);

// Paints a stroke of the brush in stroke order into the picture's render
// store.
class STROKE_OP : public BRED_OP {
public:
    STROKE_OP() : BRED_OP(newPersArgs(11, 72, 8))
    {
        brush->setNominalSize(54, 54);
        brush->setSoftness(0.5f);
        brush->setFrequencyPercent(30);
        int32_t w = 0, h = 0;
        brush->viewAlphaSize(&w, &h);
        const LONG_POINT hot = brush->viewHotSpot();
        const double reach = std::sqrt(double(w - hot.x) * (w - hot.x) + double(h - hot.y) * (h - hot.y)) * 0.7;
        const float length = float(int32_t(reach) * 200);
        const FLOAT_POINT points[2] = {FLOAT_POINT(300, 3000), FLOAT_POINT(300 + length, 3000)};
        stroke = std::make_unique<FREEHAND_STR>(FALSE, points, 2, FREEHAND_STR::newArgs());
        box = BBOX(3000 - h, 300 - w, int32_t(300 + length) + w, 3000 + h);
        colour.setRGB(0.8f, 0.2f, 0.1f);
    }
    void paint(PICTURE *picture)
    {
        brush->setShape(stroke.get());
        picture->_renderInOrder(1, brush.get(), 1.0f, &colour, 0, 0, 0xFF, 0, nullptr, TRUE, FALSE, FALSE, nullptr,
                                nullptr);
    }
    void replayOn(PICTURE *picture) override { paint(picture); }
    void viewRenderedBBox(BBOX &out, int16_t *extra, int32_t *brush_margin, int32_t *spare) override
    {
        out = box;
        *extra = 0;
        *brush_margin = 0;
        *spare = 0;
    }
    Boolean isCacheable() override { return FALSE; }
    void duplicate(OP_RASTER_MGR *, BRED_OP **copy_ptr, Boolean *is_new_ptr) override
    {
        *copy_ptr = new STROKE_OP();
        if (is_new_ptr != nullptr)
            *is_new_ptr = TRUE;
    }
    std::unique_ptr<ELLIPSE_BRUSH> brush = std::make_unique<ELLIPSE_BRUSH>(ELLIPSE_BRUSH::newArgs());
    std::unique_ptr<FREEHAND_STR> stroke;
    RGB_COLOR colour{newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES)};
    BBOX box;
};

void BM_StrokeFullToFastModeRatio(benchmark::State &state)
{
    Fixture &f = fixture();
    STROKE_OP op;
    RTOP *rtop = nullptr;
    f.picture->addRtop(&rtop);
    BRED_OP *copy = nullptr;
    if (!errorPending())
        rtop->recordOp(&op, nullptr, &copy);
    if (!errorPending())
        f.picture->moveGraphicDownward(rtop, 0);
    if (failed(state))
        return;
    STROKE_OP *recorded = static_cast<STROKE_OP *>(copy);
    using CLOCK = std::chrono::steady_clock;
    std::vector<double> paint_ratios, replay_ratios;
    double seconds[2][2] = {};
    auto replayStroke = [&] {
        BBOX roi, clip;
        f.picture->replayFromEdit(rtop, nullptr, recorded->box, &roi, &clip, TRUE);
        if (!errorPending())
            f.picture->noteDamage(roi, clip);
    };
    int round = 0;
    for (auto _ : state) {
        double paint[2] = {}, replay[2] = {};
        // Which side goes first alternates from round to round.
        for (int step = 0; step < 2; ++step) {
            const int side = (round + step) % 2;
            f.picture->setFastModeFactor(side == 0 ? 0 : 4, f.whole, FALSE);
            const auto a = CLOCK::now();
            recorded->paint(f.picture);
            const auto b = CLOCK::now();
            replayStroke();
            const auto c = CLOCK::now();
            paint[side] = std::chrono::duration<double>(b - a).count();
            replay[side] = std::chrono::duration<double>(c - b).count();
            seconds[side][0] += paint[side];
            seconds[side][1] += replay[side];
        }
        if (failed(state))
            return;
        ++round;
        paint_ratios.push_back(paint[0] / paint[1]);
        replay_ratios.push_back(replay[0] / replay[1]);
    }
    f.picture->setFastModeFactor(0, f.whole, FALSE);
    auto median = [](std::vector<double> &v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    const double rounds = double(std::max<size_t>(1, paint_ratios.size()));
    state.counters["median_full_over_fast_paint"] = median(paint_ratios);
    state.counters["median_full_over_fast_replay"] = median(replay_ratios);
    state.counters["full_paint_ms"] = seconds[0][0] * 1e3 / rounds;
    state.counters["fast_paint_ms"] = seconds[1][0] * 1e3 / rounds;
    state.counters["full_replay_ms"] = seconds[0][1] * 1e3 / rounds;
    state.counters["fast_replay_ms"] = seconds[1][1] * 1e3 / rounds;
}
BENCHMARK(BM_StrokeFullToFastModeRatio)->Unit(benchmark::kMillisecond)->Iterations(7);

} // namespace
