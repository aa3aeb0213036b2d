// A filter plug-in run against the floor it cannot beat.  The "Pass
// Through" test plug-in copies its input to its output over a 4000 x 4000
// RGBA in-memory raster, asking for 128-row bands; the host cuts every band
// out of the store as input and output buffers, calls the plug-in and
// writes the output back.  The other side copies the same image's bytes
// once with memcpy.  Rounds alternate the two sides; the figure is the
// median of the per-round ratios (plug-in run / memcpy).  Start-up (the
// session, the store, the plug-in list) is outside the timing.
//
// Usage: plug_in_filter [rounds]   (default 7)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "bench/bench_user_folders.h"
#include "editor/session.h"
#include "effects/plug_in_effect_manager.h"
#include "foundation/error_slots.h"
#include "kernels/otype.h"
#include "pixels/raster.h"

namespace {

constexpr int32_t SIDE = 4000;
constexpr int32_t BAND = 128;

double secondsOf(const std::chrono::steady_clock::time_point &start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool fillStore(PIX_STORE *store)
{
    store->createWithBackground(SIDE, SIDE, OTYPE_RGBA, 72.0f, nullptr, 0, 0, 1, 0);
    std::vector<uint8_t> band(size_t(SIDE) * BAND * 4);
    std::mt19937 gen(7);
    for (int32_t top = 0; top < SIDE && !errorPending(); top += BAND) {
        const int32_t bottom = std::min(top + BAND, SIDE) - 1;
        for (size_t i = 0; i < band.size(); i += 4) {
            band[i] = 255;
            band[i + 1] = uint8_t(gen());
            band[i + 2] = uint8_t(gen());
            band[i + 3] = uint8_t(gen());
        }
        store->storePixelBuffer(OTYPE_RGBA, BBOX(top, 0, SIDE - 1, bottom), reinterpret_cast<char *>(band.data()),
                                FALSE);
    }
    if (!errorPending())
        store->commit();
    return !errorPending();
}

}  // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    BENCH_FOLDER folder("plug-in-filter");
    auto session = std::make_unique<SESSION>();
    std::unique_ptr<PIX_STORE> store(new RASTER(RASTER::newArgs()));
    if (!fillStore(store.get())) {
        std::fprintf(stderr, "the store cannot be made: %s\n", errorMessage[errorLevel]);
        return 1;
    }
    auto *run = new PLUG_IN_EFFECT_MANAGER();
    run->setPlugInFolder(std::string(LW_TEST_PLUG_IN_ROOT) + "/filters/");
    run->setPlugInName("Pass Through");
    std::vector<uint8_t> source(size_t(SIDE) * SIDE * 4, 1);
    std::vector<uint8_t> copy(source.size(), 0);
    std::vector<double> ratios;
    double filterTotal = 0.0, copyTotal = 0.0;
    for (int r = 0; r < rounds; ++r) {
        auto start = std::chrono::steady_clock::now();
        run->initEffect(store.get(), OTYPE_RGBA);
        run->setArea(BBOX(0, 0, SIDE - 1, SIDE - 1));
        run->applyToStore(store.get());
        const double filter = secondsOf(start);
        if (errorPending()) {
            std::fprintf(stderr, "the plug-in run failed: %d %s\n", errorCode[errorLevel], errorMessage[errorLevel]);
            delete run;
            return 1;
        }
        start = std::chrono::steady_clock::now();
        std::memcpy(copy.data(), source.data(), source.size());
        const double plain = secondsOf(start);
        if (copy[size_t(r) % copy.size()] != source[size_t(r) % source.size()])
            return 1;
        ratios.push_back(filter / plain);
        filterTotal += filter;
        copyTotal += plain;
    }
    delete run;
    std::sort(ratios.begin(), ratios.end());
    std::printf("pass-through plug-in over %d x %d RGBA in %d-row bands vs memcpy of %zu bytes, %d rounds\n", SIDE,
                SIDE, BAND, source.size(), rounds);
    std::printf("  mean plug-in run %.1f ms, mean memcpy %.1f ms, median ratio %.1f\n", 1e3 * filterTotal / rounds,
                1e3 * copyTotal / rounds, ratios[ratios.size() / 2]);
    return 0;
}
