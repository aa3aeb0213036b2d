// Side-by-side timing of this engine and its peers in one process, each
// through its own C API: resizing against libvips (vips_resize with the
// linear kernel, and also vips_shrink, its box filter, for an exact halving
// or vips_affine with the bilinear interpolator for an enlargement,
// whichever is faster in the round) and ImageMagick's MagickWand (Box
// reducing, Triangle enlarging), compositing against
// pixman_image_composite32.
//
// Start-up (library initialisation, loading the source) happens before
// any timing.  The sides of a comparison run in interleaved rounds, and
// the figure printed is the median over the rounds of the per-round ratio
// ours / peer (below 1: we are faster).  Every side produces the whole
// result in memory: ours a new store whose every band is read back,
// libvips a memory image (vips_image_write_to_memory), ImageMagick an
// export of its pixels.  Peak memory is the rise of the process's peak
// resident set (reset through /proc/self/clear_refs) over one run of the
// operation, beside input + output bytes.  Large blocks stay in the C
// library's heap, so that libvips reuses its output memory between rounds
// as our page pool does.
//
// Built with -DLW_COMPARE=ON (bench/compare/compare_peers.sh installs the
// peers); never part of the ordinary build.
#include <malloc.h>
#include <pixman.h>
#include <vips/vips.h>
#include <wand/MagickWand.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_user_folders.h"
#include "bench/compare/compare_timing.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "foundation/worker_pool.h"
#include "kernels/otype.h"
#include "kernels/routine_matrices.h"
#include "kernels/vector_paths.h"
#include "pixels/pix_store.h"
#include "pixels/simple_raster.h"

namespace {

using Clock = std::chrono::steady_clock;

int64_t statusKib(const char *field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0) return std::atoll(line.c_str() + n);
    return 0;
}

// The rise of the peak resident set over one run of work, in MiB.
double peakRiseMib(const std::function<void()> &work)
{
    malloc_trim(0);
    { std::ofstream("/proc/self/clear_refs") << "5"; }
    const int64_t before = statusKib("VmRSS:");
    work();
    const int64_t peak = statusKib("VmHWM:");
    return double(peak - before) / 1024.0;
}

void failIfError(const char *what)
{
    if (!errorPending()) return;
    std::fprintf(stderr, "%s: %s: %s\n", what, errorWhere[errorLevel], errorMessage[errorLevel]);
    std::exit(1);
}

// Premultiplied pixels, mostly opaque as photographs are, alpha first.
void fillNoise(std::mt19937 &gen, uint8_t *bytes, size_t count)
{
    for (size_t i = 0; i < count; i += 4) {
        const uint8_t a = uint8_t(200 + gen() % 56);
        bytes[i] = a;
        for (int k = 1; k < 4; ++k) bytes[i + k] = uint8_t(gen() % (a + 1u));
    }
}

// ---- Resizing.

struct RESIZE_CASE {
    int32_t size;
    double factor;
};

struct RESIZE_SIDES {
    int32_t size;
    std::vector<uint8_t> pixels;  // the source, packed
    std::unique_ptr<PIX_STORE> store;
    MagickWand *wand = nullptr;
};

// Ours: scaleBy into a new simple raster, every band read back.
void oursResize(RESIZE_SIDES &sides, double factor)
{
    std::unique_ptr<PIX_STORE> out(new SIMPLE_RASTER(nullptr));
    sides.store->scaleBy(float(factor), float(factor), out.get(), 0, nullptr);
    failIfError("scaleBy");
    uint32_t w = 0, h = 0;
    out->viewSize(&w, &h);
    out->open(TRUE);
    std::vector<uint8_t> band(size_t(w) * 128 * 4);
    for (int32_t top = 0; top < int32_t(h); top += 128) {
        const int32_t bottom = std::min(top + 128, int32_t(h)) - 1;
        out->fillPixelBuffer(OTYPE_RGBA, BBOX(top, 0, int32_t(w) - 1, bottom), reinterpret_cast<char *>(band.data()),
                             TRUE);
    }
    out->close(TRUE);
    failIfError("read back");
}

// How libvips is asked: its resize with the linear kernel, its box shrink,
// or an affine map with the bilinear interpolator.
enum class VIPS_WAY { Resize, Shrink, Affine };

void vipsResize(RESIZE_SIDES &sides, double factor, VIPS_WAY way)
{
    VipsImage *in = vips_image_new_from_memory(sides.pixels.data(), sides.pixels.size(), sides.size, sides.size, 4,
                                               VIPS_FORMAT_UCHAR);
    VipsImage *out = nullptr;
    VipsInterpolate *bilinear = way == VIPS_WAY::Affine ? vips_interpolate_new("bilinear") : nullptr;
    const int failed = way == VIPS_WAY::Shrink   ? vips_shrink(in, &out, 1.0 / factor, 1.0 / factor, nullptr)
                       : way == VIPS_WAY::Affine ? vips_affine(in, &out, factor, 0, 0, factor, "interpolate", bilinear, nullptr)
                                                 : vips_resize(in, &out, factor, "kernel", VIPS_KERNEL_LINEAR, nullptr);
    if (bilinear != nullptr) g_object_unref(bilinear);
    if (failed) {
        std::fprintf(stderr, "libvips: %s\n", vips_error_buffer());
        std::exit(1);
    }
    size_t bytes = 0;
    void *memory = vips_image_write_to_memory(out, &bytes);
    g_free(memory);
    g_object_unref(out);
    g_object_unref(in);
}

void magickResize(RESIZE_SIDES &sides, double factor)
{
    MagickWand *wand = CloneMagickWand(sides.wand);
    const size_t w = size_t(sides.size * factor + 0.5);
    MagickResizeImage(wand, w, w, factor < 1.0 ? BoxFilter : TriangleFilter, 1.0);
    std::vector<uint8_t> out(w * w * 4);
    MagickExportImagePixels(wand, 0, 0, w, w, "RGBA", CharPixel, out.data());
    DestroyMagickWand(wand);
}

void loadSides(RESIZE_SIDES &sides, int32_t size)
{
    sides.size = size;
    sides.pixels.resize(size_t(size) * size_t(size) * 4);
    std::mt19937 gen(7);
    fillNoise(gen, sides.pixels.data(), sides.pixels.size());
    sides.store.reset(new SIMPLE_RASTER(nullptr));
    sides.store->createWithBackground(uint32_t(size), uint32_t(size), OTYPE_RGBA, 72.0f, nullptr, 0, 0, 1, 0);
    failIfError("create");
    for (int32_t top = 0; top < size; top += 128) {
        const int32_t bottom = std::min(top + 128, size) - 1;
        sides.store->storePixelBuffer(OTYPE_RGBA, BBOX(top, 0, size - 1, bottom),
                                      reinterpret_cast<char *>(sides.pixels.data() + size_t(top) * size * 4), FALSE);
    }
    sides.store->commit();
    sides.store->close(FALSE);
    failIfError("load");
    if (sides.wand) DestroyMagickWand(sides.wand);
    sides.wand = NewMagickWand();
    MagickConstituteImage(sides.wand, size_t(size), size_t(size), "RGBA", CharPixel, sides.pixels.data());
}

// libvips's time for a resize: its linear resize, and also its box shrink
// for an exact halving or its bilinear affine map for an enlargement,
// whichever is faster in this round, so that the peer is at its best.
double vipsSeconds(RESIZE_SIDES &sides, double factor)
{
    const double linear = seconds([&] { vipsResize(sides, factor, VIPS_WAY::Resize); });
    if (factor == 0.5) return std::min(linear, seconds([&] { vipsResize(sides, factor, VIPS_WAY::Shrink); }));
    if (factor > 1.0) return std::min(linear, seconds([&] { vipsResize(sides, factor, VIPS_WAY::Affine); }));
    return linear;
}

void compareResize(RESIZE_SIDES &sides, double factor, int rounds, bool withMagick)
{
    const int32_t threads = workerCount();
    const int vipsThreads = threads;  // the same count on both sides
    std::vector<double> many, one, magick;
    double tOurs = 0, tOurs1 = 0, tVips = 0, tVips1 = 0;
    for (int r = -1; r < rounds; ++r) {  // round -1 warms up
        setWorkerCount(threads);
        vips_concurrency_set(vipsThreads);
        const double a = seconds([&] { oursResize(sides, factor); });
        const double b = vipsSeconds(sides, factor);
        setWorkerCount(1);
        vips_concurrency_set(1);
        const double c = seconds([&] { oursResize(sides, factor); });
        const double d = vipsSeconds(sides, factor);
        setWorkerCount(threads);
        vips_concurrency_set(vipsThreads);
        double e = 0;
        if (withMagick) e = seconds([&] { magickResize(sides, factor); });
        if (r < 0) continue;
        many.push_back(a / b);
        one.push_back(c / d);
        if (withMagick) magick.push_back(a / e);
        tOurs += a, tVips += b, tOurs1 += c, tVips1 += d;
    }
    const double inMib = double(sides.pixels.size()) / 1048576.0;
    const int32_t outSide = int32_t(sides.size * factor + 0.5);
    const double outMib = double(outSide) * outSide * 4 / 1048576.0;
    const double oursPeak = peakRiseMib([&] { oursResize(sides, factor); });
    const double vipsPeak = peakRiseMib([&] { vipsResize(sides, factor, VIPS_WAY::Resize); });
    std::printf("| resize %.1fx | %d^2 | %.3f | %.3f | %.2f | %.3f | %.3f | %.2f | %s | %.0f | %.0f | %.0f | %.2f |\n",
                factor, sides.size, tOurs / rounds, tVips / rounds, median(many), tOurs1 / rounds, tVips1 / rounds,
                median(one), withMagick ? std::to_string(median(magick)).substr(0, 4).c_str() : "-", inMib + outMib,
                inMib + oursPeak, inMib + vipsPeak, (inMib + oursPeak) / (inMib + outMib));
    std::fflush(stdout);
}

// ---- Compositing.

constexpr int TILE = 128;

void compareComposite(int rounds)
{
    // 64 tiles each side, so that the work is not one tile kept in the
    // first-level cache; the same pixels on both sides, each in its own
    // layout (ours alpha first, pixman's a8r8g8b8 words).
    constexpr int TILES = 64;
    const size_t pixels = size_t(TILE) * TILE * TILES;
    std::vector<uint8_t> src(pixels * 4), dstOurs(pixels * 4);
    std::mt19937 gen(3);
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t a = uint8_t(gen() % 256);
        src[4 * i] = a;
        for (int k = 1; k < 4; ++k) src[4 * i + k] = a ? uint8_t(gen() % (a + 1u)) : 0;
        const uint8_t b = uint8_t(gen() % 256);
        dstOurs[4 * i] = b;
        for (int k = 1; k < 4; ++k) dstOurs[4 * i + k] = b ? uint8_t(gen() % (b + 1u)) : 0;
    }
    auto words = [&](const std::vector<uint8_t> &bytes) {
        std::vector<uint32_t> w(pixels);
        for (size_t i = 0; i < pixels; ++i)
            w[i] = uint32_t(bytes[4 * i]) << 24 | uint32_t(bytes[4 * i + 1]) << 16 | uint32_t(bytes[4 * i + 2]) << 8 |
                   bytes[4 * i + 3];
        return w;
    };
    std::vector<uint32_t> srcPix = words(src), dstPix = words(dstOurs);
    std::vector<pixman_image_t *> pSrc(TILES), pDst(TILES);
    for (int t = 0; t < TILES; ++t) {
        pSrc[size_t(t)] = pixman_image_create_bits(PIXMAN_a8r8g8b8, TILE, TILE, srcPix.data() + size_t(t) * TILE * TILE,
                                                   TILE * 4);
        pDst[size_t(t)] = pixman_image_create_bits(PIXMAN_a8r8g8b8, TILE, TILE, dstPix.data() + size_t(t) * TILE * TILE,
                                                   TILE * 4);
    }
    pixman_color_t half = {0, 0, 0, 0x8080};
    pixman_image_t *opacity = pixman_image_create_solid_fill(&half);
    struct OP {
        const char *name;
        int ours;
        int32_t o;
        pixman_op_t theirs;
        pixman_image_t *mask;
    };
    const OP ops[] = {{"over", OP_COMPOSITE, 255, PIXMAN_OP_OVER, nullptr},
                      {"over with opacity 128", OP_COMPOSITE_WITH_OPACITY, 128, PIXMAN_OP_OVER, opacity},
                      {"mask in", OP_MASK_IN, 255, PIXMAN_OP_IN_REVERSE, nullptr}};
    const int passes = 20;
    for (const OP &op : ops) {
        const BlockRoutine routine = blockRoutines[OTYPE_RGBA][OTYPE_RGBA][op.ours];
        auto ours = [&] {
            for (int p = 0; p < passes; ++p)
                for (int t = 0; t < TILES; ++t) {
                    const size_t at = size_t(t) * TILE * TILE * 4;
                    routine(src.data() + at, dstOurs.data() + at, op.o, src.data() + at, TILE, TILE, TILE * 4, 4,
                            TILE * 4, 4, 4, 0);
                }
        };
        auto theirs = [&] {
            for (int p = 0; p < passes; ++p)
                for (int t = 0; t < TILES; ++t)
                    pixman_image_composite32(op.theirs, pSrc[size_t(t)], op.mask, pDst[size_t(t)], 0, 0, 0, 0, 0, 0,
                                             TILE, TILE);
        };
        auto plain = [&] {
            setVectorLimit(VECTOR_LIMIT::None);
            ours();
            setVectorLimit(VECTOR_LIMIT::Any);
        };
        auto sse2 = [&] {
            setVectorLimit(VECTOR_LIMIT::Sse2);
            ours();
            setVectorLimit(VECTOR_LIMIT::Any);
        };
        std::vector<double> ratio, ratioSse2, ratioPlain;
        double tOurs = 0, tTheirs = 0;
        for (int r = -1; r < rounds; ++r) {
            const double a = seconds(ours), b = seconds(theirs), c = seconds(sse2), d = seconds(plain);
            if (r < 0) continue;
            ratio.push_back(a / b);
            ratioSse2.push_back(c / b);
            ratioPlain.push_back(d / b);
            tOurs += a, tTheirs += b;
        }
        const double perTile = 1e9 / (double(passes) * TILES * rounds);
        std::printf("| %s | %.0f | %.0f | %.2f | %.2f | %.2f |\n", op.name, tOurs * perTile, tTheirs * perTile,
                    median(ratio), median(ratioSse2), median(ratioPlain));
        std::fflush(stdout);
    }
    for (int t = 0; t < TILES; ++t) {
        pixman_image_unref(pSrc[size_t(t)]);
        pixman_image_unref(pDst[size_t(t)]);
    }
    pixman_image_unref(opacity);
}

// ---- One-shot resizes: what one process does that loads an image, resizes
// it once or a few times and wants the pixels in its own memory.  Each call
// is one side in a process of its own (bench/compare/compare_oneshot.sh
// runs the sides in interleaved processes and takes the ratios).

constexpr uint64_t HASH_START = 1469598103934665603ull;

// FNV-1a, continued from `h`: bytes hashed in pieces hash as the whole.
uint64_t hashBytes(const uint8_t *bytes, size_t n, uint64_t h = HASH_START)
{
    for (size_t i = 0; i < n; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
    return h;
}

// Rows per band when the store side reads its result back.
constexpr int32_t READ_BAND = 128;

struct ONESHOT_ROUND {
    double total = 0, resize = 0, read = 0;  // seconds
    uint64_t hash = 0;
};

// One round of a side.  "vips" is vips_resize written to a memory image
// of its own; "store" is our scaleBy into a new store, where the result
// lives as libvips's lives in its memory image, read back band by band
// into one band's buffer (the checking hash is not timed); "storewhole"
// is the same store read whole into a fresh buffer of the caller's, so
// that the result is held twice at the end; "direct" is scaleIntoBuffer
// into a fresh buffer.  The buffers come from the C library's heap, as
// libvips's does.
ONESHOT_ROUND oneshotRound(RESIZE_SIDES &sides, const std::string &side, double factor, bool hash)
{
    ONESHOT_ROUND round;
    uint8_t *result = nullptr;
    size_t bytes = 0;
    double hashing = 0;  // seconds spent hashing inside the timed part
    const auto t0 = Clock::now();
    if (side == "store") {
        std::unique_ptr<PIX_STORE> out(new SIMPLE_RASTER(nullptr));
        sides.store->scaleBy(float(factor), float(factor), out.get(), 0, nullptr);
        failIfError("scaleBy");
        round.resize = std::chrono::duration<double>(Clock::now() - t0).count();
        const auto t1 = Clock::now();
        uint32_t w = 0, h = 0;
        out->viewSize(&w, &h);
        std::vector<uint8_t> band(size_t(w) * READ_BAND * 4);
        round.hash = HASH_START;
        out->open(TRUE);
        for (int32_t top = 0; top < int32_t(h); top += READ_BAND) {
            const int32_t bottom = std::min(top + READ_BAND, int32_t(h)) - 1;
            out->fillPixelBuffer(OTYPE_RGBA, BBOX(top, 0, int32_t(w) - 1, bottom),
                                 reinterpret_cast<char *>(band.data()), TRUE);
            if (hash) {
                const auto th = Clock::now();
                round.hash = hashBytes(band.data(), size_t(w) * size_t(bottom - top + 1) * 4, round.hash);
                hashing += std::chrono::duration<double>(Clock::now() - th).count();
            }
        }
        out->close(TRUE);
        failIfError("read back");
        round.read = std::chrono::duration<double>(Clock::now() - t1).count() - hashing;
        out.reset();
    } else if (side == "vips") {
        VipsImage *in = vips_image_new_from_memory(sides.pixels.data(), sides.pixels.size(), sides.size, sides.size,
                                                   4, VIPS_FORMAT_UCHAR);
        VipsImage *out = nullptr;
        if (vips_resize(in, &out, factor, "kernel", VIPS_KERNEL_LINEAR, nullptr)) {
            std::fprintf(stderr, "libvips: %s\n", vips_error_buffer());
            std::exit(1);
        }
        result = static_cast<uint8_t *>(vips_image_write_to_memory(out, &bytes));
        g_object_unref(out);
        g_object_unref(in);
        round.resize = std::chrono::duration<double>(Clock::now() - t0).count();
    } else if (side == "direct") {
        uint32_t w = 0, h = 0;
        sides.store->viewScaledSize(float(factor), float(factor), &w, &h);
        bytes = size_t(w) * h * 4;
        result = static_cast<uint8_t *>(std::malloc(bytes));
        sides.store->scaleIntoBuffer(float(factor), float(factor), reinterpret_cast<char *>(result));
        failIfError("scaleIntoBuffer");
        round.resize = std::chrono::duration<double>(Clock::now() - t0).count();
    } else if (side == "storewhole") {
        std::unique_ptr<PIX_STORE> out(new SIMPLE_RASTER(nullptr));
        sides.store->scaleBy(float(factor), float(factor), out.get(), 0, nullptr);
        failIfError("scaleBy");
        round.resize = std::chrono::duration<double>(Clock::now() - t0).count();
        const auto t1 = Clock::now();
        uint32_t w = 0, h = 0;
        out->viewSize(&w, &h);
        bytes = size_t(w) * h * 4;
        result = static_cast<uint8_t *>(std::malloc(bytes));
        out->open(TRUE);
        out->fillPixelBuffer(OTYPE_RGBA, BBOX(0, 0, int32_t(w) - 1, int32_t(h) - 1), reinterpret_cast<char *>(result),
                             TRUE);
        out->close(TRUE);
        failIfError("read back");
        round.read = std::chrono::duration<double>(Clock::now() - t1).count();
        out.reset();
    } else {
        std::fprintf(stderr, "unknown side %s\n", side.c_str());
        std::exit(2);
    }
    round.total = std::chrono::duration<double>(Clock::now() - t0).count() - hashing;
    if (hash && result != nullptr) round.hash = hashBytes(result, bytes);
    if (side == "vips") g_free(result);
    else std::free(result);
    return round;
}

// compare_peers oneshot SIDE FACTOR [WARM_ROUNDS] [SIZE]: loads a SIZE^2
// image (not timed), runs one first round and WARM_ROUNDS more, and prints
// "first total, resize, read; warm medians of the same; the rise of the
// peak resident set over the first round in MiB; the resident set before
// it; the result's hash".  Our threads come from LW_THREADS, libvips's
// from VIPS_CONCURRENCY.  Our side keeps only its store of the source, as
// libvips keeps only its memory image.
int oneshot(int argc, char **argv)
{
    const std::string side = argc > 2 ? argv[2] : "store";
    const double factor = argc > 3 ? std::atof(argv[3]) : 1.5;
    const int warm = argc > 4 ? std::max(0, std::atoi(argv[4])) : 3;
    const int32_t size = argc > 5 ? std::atoi(argv[5]) : 4000;
    useBenchUserFolders();
    auto session = std::make_unique<SESSION>();
    RESIZE_SIDES sides;
    loadSides(sides, size);
    DestroyMagickWand(sides.wand);
    sides.wand = nullptr;
    if (side != "vips") {
        sides.pixels.clear();
        sides.pixels.shrink_to_fit();
    } else {
        sides.store.reset();
    }
    malloc_trim(0);
    { std::ofstream("/proc/self/clear_refs") << "5"; }
    const int64_t before = statusKib("VmRSS:");
    const ONESHOT_ROUND first = oneshotRound(sides, side, factor, true);
    const int64_t peak = statusKib("VmHWM:");
    std::vector<double> total, resize, read;
    for (int r = 0; r < warm; ++r) {
        const ONESHOT_ROUND round = oneshotRound(sides, side, factor, false);
        total.push_back(round.total);
        resize.push_back(round.resize);
        read.push_back(round.read);
    }
    std::printf("%.4f %.4f %.4f %.4f %.4f %.4f %.1f %.1f %016llx\n", first.total, first.resize, first.read,
                median(total), median(resize), median(read), double(peak - before) / 1024.0, double(before) / 1024.0,
                static_cast<unsigned long long>(first.hash));
    sides.store.reset();
    session.reset();
    return 0;
}

double loadAverage()
{
    double one = 0;
    std::ifstream("/proc/loadavg") >> one;
    return one;
}

}  // namespace

int main(int argc, char **argv)
{
    // Large blocks stay in the C library's heap instead of being mapped
    // afresh for every result: libvips's output buffer is then reused from
    // round to round as our page pool's memory is, and neither side pays
    // first-touch faults that the other does not.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    if (VIPS_INIT(argv[0])) return 1;
    vips_cache_set_max(0);
    MagickWandGenesis();
    const std::string what = argc > 1 ? argv[1] : "all";
    if (what == "oneshot") {
        // The first round's buffers are fresh memory on both sides; warm
        // rounds reuse the heap's on both sides alike.
        const int status = oneshot(argc, argv);
        MagickWandTerminus();
        vips_shutdown();
        return status;
    }
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    std::printf("load average before %.2f; our threads %d, libvips threads %d\n", loadAverage(), workerCount(),
                vips_concurrency_get());
    if (what == "all" || what == "composite") {
        std::printf("\n| one thread, 128 x 128 tiles | ours ns/tile | pixman ns/tile | ours/pixman | SSE2 only | "
                    "plain walk |\n|---|---:|---:|---:|---:|---:|\n");
        compareComposite(rounds * 3);
    }
    if (what == "all" || what == "resize") {
        std::printf("\n| operation | size | ours s | vips s | ours/vips | ours 1t s | vips 1t s | ours/vips 1t | "
                    "ours/IM | in+out MiB | ours peak MiB | vips peak MiB | ours peak/(in+out) |\n"
                    "|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
        useBenchUserFolders();
        auto session = std::make_unique<SESSION>();
        RESIZE_SIDES sides;
        for (int32_t size : {4000, 8000}) {
            loadSides(sides, size);
            for (double factor : {0.5, 0.9, 1.5}) compareResize(sides, factor, rounds, size == 4000);
        }
        sides.store.reset();
        DestroyMagickWand(sides.wand);
    }
    if (what == "ours") {
        // Ours alone, for a profiler: compare_peers ours ROUNDS SIZE FACTOR.
        useBenchUserFolders();
        auto session = std::make_unique<SESSION>();
        RESIZE_SIDES sides;
        loadSides(sides, argc > 3 ? std::atoi(argv[3]) : 4000);
        const double factor = argc > 4 ? std::atof(argv[4]) : 1.5;
        for (int r = 0; r < rounds; ++r)
            std::printf("%.3f s\n", seconds([&] { oursResize(sides, factor); }));
        sides.store.reset();
        DestroyMagickWand(sides.wand);
    }
    std::printf("\nload average after %.2f\n", loadAverage());
    MagickWandTerminus();
    vips_shutdown();
    return 0;
}
