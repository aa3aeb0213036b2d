// The shadow of a 2000 x 2000 lens region on an 8192 x 6144 picture: a
// drop shadow and an inner shadow (distance 20, softness 0 and 20) against
// repainting the region's area in the same colour without a shadow, the
// same paint operation base and the same fill interpreter on both sides.
// The sides run in one process on one picture in interleaved rounds (the
// picture soft-committed between calls, outside the timed part); each
// "median_<kind>_over_plain" counter is the median of the per-round ratios
// of the shadow's time to the plain repaint's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_user_folders.h"
#include "editor/session.h"
#include "effects/shadow_op.h"
#include "foundation/error_slots.h"
#include "foundation/ty_path.h"
#include "geometry/rectangle.h"
#include "kernels/otype.h"
#include "paint/fill_interp.h"
#include "paint/paint_op.h"
#include "picture/objects/region.h"
#include "picture/picture/picture.h"
#include "pixels/color.h"

namespace {

constexpr uint32_t SHADOW_WIDTH = 8192, SHADOW_HEIGHT = 6144;

struct ShadowFixture {
    ShadowFixture()
    {
        resetErrorState();
        session = new SESSION();
        TY_PATH path((folder.path + "shadow.tsy").c_str());
        picture = new PICTURE(&path);
        RGB_COLOR white(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        white.setRGB(1.0f, 1.0f, 1.0f);
        picture->create(SHADOW_WIDTH, SHADOW_HEIGHT, OTYPE_RGBA, 72.0f, &white);
        region = new REGION(new RECTANGLE(LONG_POINT(3000, 2000), LONG_POINT(5000, 4000), RECTANGLE::newArgs()),
                            REGION::newArgs());
        picture->addRegion(region, FALSE);
        grey.setRGB(0.25f, 0.25f, 0.25f);
        plain.setColor(&grey);
        plain.setParts(nullptr, GRAPHIST_GI_OP::globalFillInterp());
        if (errorPending())
            std::fprintf(stderr, "set-up: %s: %s\n", errorWhere[errorLevel], errorMessage[errorLevel]);
    }
    ~ShadowFixture()
    {
        picture->flush();
        picture->forceClose();
        delete picture;
        delete session;
    }
    // A shadow of the region in the grey, 20 pixels down and to the left.
    SHADOW_OP *shadow(bool inner, float softness)
    {
        auto *op = new SHADOW_OP();
        SHADOW_SETTINGS s;
        s.distance = 20.0f;
        s.angle = 0.7f;
        s.softness = softness;
        s.innerShadow = inner ? 1 : 0;
        op->setShadow(s, &grey, region->viewShape());
        op->setParts(nullptr, GRAPHIST_GI_OP::globalFillInterp());
        return op;
    }
    double timed(BRED_OP *op)
    {
        picture->softCommit();
        const auto a = std::chrono::steady_clock::now();
        op->replayOn(picture);
        const auto b = std::chrono::steady_clock::now();
        return std::chrono::duration<double>(b - a).count();
    }

    BENCH_FOLDER folder{"shadow"};
    SESSION *session = nullptr;
    PICTURE *picture = nullptr;
    REGION *region = nullptr;
    RGB_COLOR grey{newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES)};
    PAINT_OP plain{PAINT_OP::newArgs()};
};

ShadowFixture &shadowFixture()
{
    static ShadowFixture f;
    return f;
}

bool shadowFailed(benchmark::State &state)
{
    if (!errorPending())
        return false;
    state.SkipWithError((std::string(errorWhere[errorLevel]) + ": " + errorMessage[errorLevel]).c_str());
    return true;
}

void BM_ShadowOverPlainRepaint(benchmark::State &state)
{
    ShadowFixture &f = shadowFixture();
    const struct {
        const char *name;
        bool inner;
        float softness;
    } kinds[] = {{"drop_soft0", false, 0.0f}, {"drop_soft20", false, 20.0f},
                 {"inner_soft0", true, 0.0f}, {"inner_soft20", true, 20.0f}};
    std::vector<SHADOW_OP *> ops;
    for (const auto &k : kinds)
        ops.push_back(f.shadow(k.inner, k.softness));
    std::vector<std::vector<double>> ratios(ops.size());
    std::vector<double> plain_seconds;
    for (auto _ : state) {
        for (size_t i = 0; i < ops.size(); ++i) {
            const double plain = f.timed(&f.plain);
            const double shadow = f.timed(ops[i]);
            if (shadowFailed(state))
                break;
            plain_seconds.push_back(plain);
            ratios[i].push_back(shadow / plain);
        }
    }
    for (size_t i = 0; i < ops.size(); ++i) {
        std::sort(ratios[i].begin(), ratios[i].end());
        state.counters[std::string("median_") + kinds[i].name + "_over_plain"] =
            ratios[i].empty() ? 0.0 : ratios[i][ratios[i].size() / 2];
        delete ops[i];
    }
    std::sort(plain_seconds.begin(), plain_seconds.end());
    state.counters["plain_ms"] = plain_seconds.empty() ? 0.0 : plain_seconds[plain_seconds.size() / 2] * 1e3;
}
BENCHMARK(BM_ShadowOverPlainRepaint)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
