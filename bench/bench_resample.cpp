// Resizing (50 % and 200 %), rotating (30 degrees) and flipping a 4000 x 3000
// RGBA image with the resampling kernels, pass by pass as the store runs
// them: a horizontal then a vertical scaling pass through an intermediate,
// three shears through two intermediates, one byte-copying flip.
// bench/compare/compare_resample.sh times the same work in libvips and
// ImageMagick.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "pixels/resample_kernels.h"

namespace {

constexpr int32_t WIDTH = 4000;
constexpr int32_t HEIGHT = 3000;
constexpr int32_t BPP = 4;
// Columns per band of the shear in Y, as a store reads them a tile wide.
constexpr int32_t COLUMN_BAND = 128;

struct OwnedPlane {
    std::vector<uint8_t> bytes;
    PIXEL_PLANE plane;
    OwnedPlane(int32_t w, int32_t h) : bytes(size_t(w) * size_t(h) * BPP), plane{bytes.data(), w, h, ptrdiff_t(w) * BPP, BPP} {}
};

const OwnedPlane &sourceImage()
{
    static const OwnedPlane image = [] {
        OwnedPlane p(WIDTH, HEIGHT);
        std::mt19937 gen(7);
        for (size_t i = 0; i < p.bytes.size(); i += 4) {
            const uint8_t a = uint8_t(200 + gen() % 56);
            p.bytes[i] = a;
            for (int k = 1; k < 4; ++k) p.bytes[i + k] = uint8_t(gen() % (a + 1u));
        }
        return p;
    }();
    return image;
}

void resize(const PIXEL_PLANE &src, float factor, OwnedPlane &mid, OwnedPlane &out, std::vector<SCALE_TAP> &taps,
            std::vector<float> &acc)
{
    const bool up = factor > 1.0f;
    taps.resize(size_t(mid.plane.width));
    (up ? buildEnlargeTaps : buildReduceTaps)(src.width, factor, mid.plane.width, taps.data());
    scalePlaneX(src, mid.plane, taps.data());
    taps.resize(size_t(out.plane.height));
    (up ? buildEnlargeTaps : buildReduceTaps)(src.height, factor, out.plane.height, taps.data());
    scalePlaneY(mid.plane, out.plane, taps.data(), acc.data());
}

void resizeBy(benchmark::State &state, float factor)
{
    const OwnedPlane &src = sourceImage();
    const int32_t w = scaledLength(WIDTH, factor), h = scaledLength(HEIGHT, factor);
    OwnedPlane mid(w, HEIGHT), out(w, h);
    std::vector<SCALE_TAP> taps;
    std::vector<float> acc(size_t(w) * BPP);
    for (auto _ : state) {
        resize(src.plane, factor, mid, out, taps, acc);
        benchmark::DoNotOptimize(out.bytes.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(WIDTH) * HEIGHT);
}

void BM_Resize50(benchmark::State &state) { resizeBy(state, 0.5f); }
void BM_Resize200(benchmark::State &state) { resizeBy(state, 2.0f); }

int32_t shearedExtent(int32_t length, int32_t across, int32_t k) { return length + (across * k + 499) / 500; }

void shearColumns(const PIXEL_PLANE &src, const PIXEL_PLANE &dst, int32_t k, bool positive, std::vector<uint8_t> &work)
{
    for (int32_t x0 = 0; x0 < src.width; x0 += COLUMN_BAND) {
        const int32_t n = std::min(COLUMN_BAND, src.width - x0);
        PIXEL_PLANE s = src, d = dst;
        s.bytes = src.at(x0, 0);
        d.bytes = dst.at(x0, 0);
        s.width = d.width = n;
        shearPlaneY(s, d, k, 500, positive, x0, src.width, 0, nullptr, work.data());
    }
}

void BM_Rotate30(benchmark::State &state)
{
    const OwnedPlane &src = sourceImage();
    const float theta = -float(M_PI / 6.0);
    const int32_t nx = int32_t(std::tan(-theta / 2.0f) * 500.0f), ny = int32_t(std::sin(theta) * 500.0f);
    const int32_t kx = std::abs(nx), ky = std::abs(ny);
    const int32_t w1 = shearedExtent(WIDTH, HEIGHT, kx);
    const int32_t h2 = shearedExtent(HEIGHT, w1, ky);
    const int32_t w3 = shearedExtent(w1, h2, kx);
    OwnedPlane first(w1, HEIGHT), second(w1, h2), third(w3, h2);
    std::vector<uint8_t> work(size_t(std::max(w3, h2) * 2 + 4) * BPP);
    for (auto _ : state) {
        shearPlaneX(src.plane, first.plane, kx, 500, nx >= 1, 0, HEIGHT, 0, nullptr, work.data());
        shearColumns(first.plane, second.plane, ky, ny >= 1, work);
        shearPlaneX(second.plane, third.plane, kx, 500, nx >= 1, 0, h2, 0, nullptr, work.data());
        benchmark::DoNotOptimize(third.bytes.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(WIDTH) * HEIGHT);
}

void BM_Flip(benchmark::State &state)
{
    const OwnedPlane &src = sourceImage();
    OwnedPlane out(WIDTH, HEIGHT);
    for (auto _ : state) {
        turnPlane(PLANE_TURN::FlipX, src.plane, out.plane);
        benchmark::DoNotOptimize(out.bytes.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(WIDTH) * HEIGHT);
}

}  // namespace

BENCHMARK(BM_Resize50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resize200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rotate30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Flip)->Unit(benchmark::kMillisecond);
