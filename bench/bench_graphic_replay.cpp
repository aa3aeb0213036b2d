// Replay of graphics: the two damage passes through an op layer of 10,000
// lenses, and the replay of a lens on an 8k x 6k picture with its valid
// pixel cache pasted against the same replay running its ops again.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_user_folders.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "kernels/otype.h"
#include "picture/op_bases/bred_op.h"
#include "picture/objects/lens.h"
#include "picture/objects/op_layer.h"
#include "picture/picture/picture.h"
#include "picture/objects/region.h"
#include "picture/objects/replay_picture.h"
#include "picture/tests/picture_object_doubles.h"
#include "pixels/color.h"
#include "pixels/fast_raster.h"
#include "platform/file_system.h"
#include "platform/temp_folder.h"

namespace {

// The picture the lens replays onto: its work store is the benchmark's.
class BENCH_PICTURE : public PICTURE {
public:
    void viewTopPixStore(PIX_STORE **store_ptr) override { *store_ptr = top; }
    void viewBBox(BBOX *box_ptr) override { *box_ptr = box; }
    Boolean isInFastMode() override { return FALSE; }
    int32_t viewFastZoomFactor() const override { return 0; }
    void viewReplayBBox(BBOX *box_ptr) const override { *box_ptr = box; }
    void viewReplayRoiBBox(BBOX *box_ptr) override { *box_ptr = box; }
    void viewReplayClipBBox(BBOX *box_ptr) override { *box_ptr = box; }
    Boolean isSuspended() override { return FALSE; }
    int32_t viewOpLayerOrdinal(OP_LAYER *) override { return 0; }
    void viewOpLayersBBox(BBOX &out) override { out = box; }
    void replayOpLayer(OP_LAYER *) override {}

    PIX_STORE *top = nullptr;
    BBOX box;
};

// Fills its box with one grey level: an op of the painting kind, whose
// pixels a cache can stand for.
class FILL_OP : public BRED_OP {
public:
    FILL_OP(const BBOX &fill_box, float grey) : BRED_OP(newPersArgs(11, 72, 8)), box(fill_box), level(grey) {}
    void replayOn(PICTURE *picture) override
    {
        PIX_STORE *store = nullptr;
        if (REPLAY_PICTURE *target = replayPictureOf(picture))
            target->viewTopPixStore(&store);
        RGB_COLOR color(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        color.setRGB(level, level, level);
        if (store != nullptr)
            store->fillWithColor(box, &color, 0.5f);
    }
    void viewRenderedBBox(BBOX &out, int16_t *extra, int32_t *brush, int32_t *spare) override
    {
        out = box;
        *extra = 0;
        *brush = 0;
        *spare = 0;
    }
    Boolean isCacheable() override { return TRUE; }
    void duplicate(OP_RASTER_MGR *, BRED_OP **copy_ptr, Boolean *is_new_ptr) override
    {
        *copy_ptr = new FILL_OP(box, level);
        if (is_new_ptr != nullptr)
            *is_new_ptr = TRUE;
    }

private:
    BBOX box;
    float level;
};

struct SESSION_FIXTURE {
    SESSION_FIXTURE()
    {
        resetErrorState();
        folder = systemTempFolder() + "lw-bench-replay-" + std::to_string(currentProcessId()) + "/";
        SESSION::setScratchFolder(folder.c_str());
        useBenchUserFolders();
        session = std::make_unique<SESSION>();
        registerPictureTestTypes();
    }
    ~SESSION_FIXTURE()
    {
        session.reset();
        removeFolderIfEmpty(folder.c_str());
    }
    std::string folder;
    std::unique_ptr<SESSION> session;
};

// A lens over the box with `ops` fill ops.
LENS *makeLens(const BBOX &box, int32_t ops)
{
    LENS *lens = new LENS(new REGION(new PIC_TEST_SHAPE(FLOAT_BBOX(float(box.top), float(box.left), float(box.right),
                                                                  float(box.bottom))),
                                     REGION::newArgs()),
                          LENS::newArgs());
    for (int32_t i = 0; i < ops; ++i) {
        FILL_OP op(box, 0.2f * float(i + 1));
        BRED_OP *copy = nullptr;
        lens->recordOp(&op, nullptr, &copy);
    }
    return lens;
}

void deleteLens(GRAPHIC *lens)
{
    REGION *region = lens->viewRegion();
    delete lens;
    delete region;
}

// An op layer of 10,000 lenses of two ops each, on a 100 x 100 grid of
// 40-pixel cells, each lens touching its right and lower neighbours.
struct LAYER_FIXTURE : SESSION_FIXTURE {
    LAYER_FIXTURE() : layer(OTYPE_RGBA, BBOX(0, 0, 4000, 4000), OP_LAYER::newArgs())
    {
        GRAPHIC_LIST *list = nullptr;
        layer.viewGraphicList(&list);
        for (int32_t row = 0; row < 100; ++row)
            for (int32_t col = 0; col < 100; ++col) {
                LENS *lens = makeLens(BBOX(row * 40, col * 40, col * 40 + 44, row * 40 + 44), 2);
                lenses.push_back(lens);
                list->addAtEnd(lens);
            }
    }
    ~LAYER_FIXTURE()
    {
        GRAPHIC_LIST *list = nullptr;
        layer.viewGraphicList(&list);
        list->removeAll();
        for (GRAPHIC *lens : lenses)
            deleteLens(lens);
    }
    OP_LAYER layer;
    std::vector<GRAPHIC *> lenses;
};

// The forward pass from the first lens on: every lens is asked.
void BM_DamageForward(benchmark::State &state)
{
    LAYER_FIXTURE fixture;
    for (auto _ : state) {
        BBOX damage(1990, 1990, 2010, 2010);
        fixture.layer.spreadDamageForward(damage, fixture.lenses.front(), nullptr);
        benchmark::DoNotOptimize(damage);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(fixture.lenses.size()));
}
BENCHMARK(BM_DamageForward)->Unit(benchmark::kMillisecond);

// The backward pass from the last lens down to the first.
void BM_DamageBackward(benchmark::State &state)
{
    LAYER_FIXTURE fixture;
    for (auto _ : state) {
        fixture.layer.clearReplayBoxes();
        BBOX damage(1990, 1990, 2010, 2010);
        fixture.layer.spreadDamageForward(damage, nullptr, nullptr);
        fixture.layer.spreadDamageBackward(damage);
        benchmark::DoNotOptimize(damage);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(fixture.lenses.size()));
}
BENCHMARK(BM_DamageBackward)->Unit(benchmark::kMillisecond);

// One lens of three fill ops over the middle 4k x 3k of an 8k x 6k
// picture.  Both sides are GRAPHIC::replayOn of the same lens onto the same
// store, giving the same pixels: once with the cache valid (it is pasted),
// once with it marked stale (the ops run and the cache is filled again).
// Rounds alternate which side runs first; the counter is the median of the
// per-round ratios rerun / paste.
void BM_LensCacheAgainstRerun(benchmark::State &state)
{
    SESSION_FIXTURE fixture;
    constexpr uint32_t WIDTH = 8192, HEIGHT = 6144;
    FAST_RASTER store;
    RGB_COLOR white(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    white.setRGB(1.0f, 1.0f, 1.0f);
    store.createWithBackground(WIDTH, HEIGHT, OTYPE_RGBA, 72.0f, &white, 0, 0, 1, 255);
    BENCH_PICTURE picture;
    picture.top = &store;
    picture.box = BBOX(0, 0, WIDTH - 1, HEIGHT - 1);
    LENS *lens = makeLens(BBOX(1536, 2048, 6143, 4607), 3);
    lens->replayOn(&picture);
    if (errorPending() || !lens->isCacheValid()) {
        state.SkipWithError("the lens could not fill its cache");
        deleteLens(lens);
        return;
    }
    std::vector<double> ratios;
    bool paste_first = true;
    for (auto _ : state) {
        double paste = 0, rerun = 0;
        for (int side = 0; side < 2; ++side) {
            const bool pasting = (side == 0) == paste_first;
            if (!pasting)
                lens->markCacheStale();
            const auto start = std::chrono::steady_clock::now();
            lens->replayOn(&picture);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            (pasting ? paste : rerun) = seconds;
        }
        paste_first = !paste_first;
        if (paste > 0)
            ratios.push_back(rerun / paste);
    }
    if (errorPending())
        state.SkipWithError(errorMessage[errorLevel]);
    std::sort(ratios.begin(), ratios.end());
    if (!ratios.empty())
        state.counters["rerun_over_paste_median"] = ratios[ratios.size() / 2];
    deleteLens(lens);
}
BENCHMARK(BM_LensCacheAgainstRerun)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
