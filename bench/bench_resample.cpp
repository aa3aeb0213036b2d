// Resizing (50 % and 200 %), rotating (30 degrees) and flipping a 4000 x 3000
// RGBA image, two ways:
// - BM_Store<op>/<kind>: as a user of the library does it.  The image is
//   loaded (outside the timing) into a store of the kind: simple raster,
//   fast raster or in-memory raster.  The store's own scaleBy, rotate or
//   flip makes a new destination store of the same kind, and the
//   destination is read back out band by band, so that every one of its
//   pixels is really made.  Run with one benchmark and
//   --benchmark_min_time=0, the process does one operation, and its peak
//   resident memory is that of the store path.  RESAMPLE_INPUT and
//   RESAMPLE_OUTPUT (below) make it read and write files as the peers do.
// - BM_<op>: the resampling kernels alone on whole in-memory planes, pass by
//   pass as the store runs them (a horizontal then a vertical scaling pass
//   through an intermediate, three shears through two intermediates, one
//   byte-copying flip): the floor the store path could reach.
// bench/compare/compare_resample.sh times the same work in libvips and
// ImageMagick.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_user_folders.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "foundation/long_point.h"
#include "kernels/otype.h"
#include "pixels/fast_raster.h"
#include "pixels/pix_store.h"
#include "pixels/raster.h"
#include "pixels/resample_kernels.h"
#include "pixels/simple_raster.h"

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

// Premultiplied RGBA (alpha first) noise, mostly opaque: the next `bytes`
// bytes of the image in row order.
void fillNoise(std::mt19937 &gen, uint8_t *bytes, size_t count)
{
    for (size_t i = 0; i < count; i += 4) {
        const uint8_t a = uint8_t(200 + gen() % 56);
        bytes[i] = a;
        for (int k = 1; k < 4; ++k) bytes[i + k] = uint8_t(gen() % (a + 1u));
    }
}

const OwnedPlane &sourceImage()
{
    static const OwnedPlane image = [] {
        OwnedPlane p(WIDTH, HEIGHT);
        std::mt19937 gen(7);
        fillNoise(gen, p.bytes.data(), p.bytes.size());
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

// ---- Through the stores.

// Rows per band of loading and reading back: a default tile's height.
constexpr int32_t BAND = 128;

using StoreMaker = std::function<PIX_STORE *()>;
using StoreOperation = std::function<void(PIX_STORE *source, PIX_STORE *destination)>;

std::string errorText()
{
    return std::string(errorWhere[errorLevel]) + ": " + errorMessage[errorLevel];
}

// With RESAMPLE_INPUT naming a file of 4000 x 3000 x 4 bytes (the raw image
// the peers of the comparison read), the source is read from it instead of
// being made; with RESAMPLE_OUTPUT naming a file, every read-back band is
// written to it.  A process doing one operation then does what the peers'
// processes do: read an image, transform it, write the result.
struct FileClose {
    void operator()(std::FILE *file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileClose>;

File fileFromEnvironment(const char *variable, const char *mode)
{
    const char *path = std::getenv(variable);
    return File(path != nullptr && *path != '\0' ? std::fopen(path, mode) : nullptr);
}

// The source image written into a new store of the kind band by band,
// then committed; false when the input file cannot be read.
bool loadStore(PIX_STORE *store)
{
    store->createWithBackground(WIDTH, HEIGHT, OTYPE_RGBA, 72.0f, nullptr, 0, 0, 1, 0);
    if (errorPending()) return true;
    const File input = fileFromEnvironment("RESAMPLE_INPUT", "rb");
    if (std::getenv("RESAMPLE_INPUT") != nullptr && !input) return false;
    std::vector<uint8_t> band(size_t(WIDTH) * BAND * BPP);
    std::mt19937 gen(7);
    for (int32_t top = 0; top < HEIGHT && !errorPending(); top += BAND) {
        const int32_t bottom = std::min(top + BAND, HEIGHT) - 1;
        const size_t bytes = size_t(WIDTH) * size_t(bottom - top + 1) * BPP;
        if (input) {
            if (std::fread(band.data(), 1, bytes, input.get()) != bytes) return false;
        } else {
            fillNoise(gen, band.data(), bytes);
        }
        store->storePixelBuffer(OTYPE_RGBA, BBOX(top, 0, WIDTH - 1, bottom), reinterpret_cast<char *>(band.data()),
                                FALSE);
    }
    if (!errorPending()) store->commit();
    return true;
}

// Reads every pixel of the store out, a band at a time, as a writer of
// the result would, into the output file when there is one.
bool readBack(PIX_STORE *store, std::vector<uint8_t> &band, std::FILE *output)
{
    uint32_t w = 0, h = 0;
    store->viewSize(&w, &h);
    band.resize(size_t(w) * BAND * BPP);
    for (int32_t top = 0; top < int32_t(h) && !errorPending(); top += BAND) {
        const int32_t bottom = std::min(top + BAND, int32_t(h)) - 1;
        store->fillPixelBuffer(OTYPE_RGBA, BBOX(top, 0, int32_t(w) - 1, bottom), reinterpret_cast<char *>(band.data()),
                               TRUE);
        benchmark::DoNotOptimize(band.data());
        benchmark::ClobberMemory();
        const size_t bytes = size_t(w) * size_t(bottom - top + 1) * BPP;
        if (output != nullptr && std::fwrite(band.data(), 1, bytes, output) != bytes) return false;
    }
    return true;
}

void storeOperation(benchmark::State &state, const StoreMaker &make, const StoreOperation &operation)
{
    resetErrorState();
    useBenchUserFolders();
    auto session = std::make_unique<SESSION>();
    std::unique_ptr<PIX_STORE> source(make());
    if (!errorPending() && !loadStore(source.get())) {
        state.SkipWithError("the input file cannot be read");
        return;
    }
    if (errorPending()) {
        state.SkipWithError(errorText().c_str());
        resetErrorState();
        return;
    }
    std::vector<uint8_t> band;
    for (auto _ : state) {
        const File output = fileFromEnvironment("RESAMPLE_OUTPUT", "wb");
        std::unique_ptr<PIX_STORE> destination(make());
        operation(source.get(), destination.get());
        if (!errorPending() && !readBack(destination.get(), band, output.get())) {
            state.SkipWithError("the output file cannot be written");
            break;
        }
        if (errorPending()) {
            state.SkipWithError(errorText().c_str());
            break;
        }
    }
    resetErrorState();
    state.SetItemsProcessed(state.iterations() * int64_t(WIDTH) * HEIGHT);
}

const StoreMaker simpleKind = [] { return static_cast<PIX_STORE *>(new SIMPLE_RASTER(nullptr)); };
const StoreMaker fastKind = [] { return static_cast<PIX_STORE *>(new FAST_RASTER()); };
const StoreMaker rasterKind = [] { return static_cast<PIX_STORE *>(new RASTER(RASTER::newArgs())); };

void BM_StoreResize50(benchmark::State &state, const StoreMaker &make)
{
    storeOperation(state, make, [](PIX_STORE *s, PIX_STORE *d) { s->scaleBy(0.5f, 0.5f, d, 0, nullptr); });
}
void BM_StoreResize200(benchmark::State &state, const StoreMaker &make)
{
    storeOperation(state, make, [](PIX_STORE *s, PIX_STORE *d) { s->scaleBy(2.0f, 2.0f, d, 0, nullptr); });
}
void BM_StoreRotate30(benchmark::State &state, const StoreMaker &make)
{
    // Clockwise 30 degrees, as the peers turn, the whole turned image kept.
    storeOperation(state, make, [](PIX_STORE *s, PIX_STORE *d) { s->rotate(-float(M_PI / 6.0), d, nullptr, FALSE); });
}
void BM_StoreFlip(benchmark::State &state, const StoreMaker &make)
{
    // About the horizontal axis: top to bottom.
    storeOperation(state, make, [](PIX_STORE *s, PIX_STORE *d) {
        LONG_POINT point(0, 0);
        s->flip(0.0f, d, &point);
    });
}

}  // namespace

BENCHMARK_CAPTURE(BM_StoreResize50, simple, simpleKind)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StoreResize50, fast, fastKind)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StoreResize50, raster, rasterKind)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StoreResize200, simple, simpleKind)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StoreResize200, fast, fastKind)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StoreResize200, raster, rasterKind)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StoreRotate30, simple, simpleKind)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StoreRotate30, fast, fastKind)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StoreRotate30, raster, rasterKind)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StoreFlip, simple, simpleKind)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StoreFlip, fast, fastKind)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StoreFlip, raster, rasterKind)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_Resize50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resize200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rotate30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Flip)->Unit(benchmark::kMillisecond);
