// The window filters against libvips and OpenCV on an opaque 4000 x 4000
// RGBA image, in one process through their C and C++ APIs, edges
// repeated on every side:
// - 3 x 3 sharpen (level 1: 2c - edges / 4): ours SHARP_3X3_EFFECT on the
//   block road; libvips `vips_conv` with our mask as integers (centre 8,
//   edges -1, scale 4, integer precision); OpenCV `filter2D` with the same
//   kernel in single precision;
// - 3 x 3 blur, levels 1 and 2: ours BLUR_3X3_EFFECT on the block road;
//   libvips `vips_conv` with the kernel as integers, integer precision;
//   OpenCV `filter2D` with it in single precision;
// - the fixed kernels, 5 x 5 blur and sharpen and 3 x 3 edge: ours
//   BLUR_5X5_EFFECT, SHARP_5X5_EFFECT and EDGE_EFFECT on the block road
//   (single precision; the edge keeps the centre's alpha); libvips
//   `vips_conv` with the same kernel as a float mask in float precision,
//   cast back to bytes; OpenCV `filter2D` with it;
// - Gaussian blur of radius 1, 10 and 50: ours GAUSSIAN_BLUR_EFFECT (the
//   separable fast road, kernel length L from the radius); libvips
//   `vips_gaussblur` with sigma = radius and `min_ampl` set so that its
//   mask ends where ours does; OpenCV `GaussianBlur` with ksize L; radius
//   1 also walked line by line (`setSpanWalk(FALSE)`), radius 1 and 10
//   also with the multiply road's 32-bit lanes (`setWordLanes(FALSE)`),
//   the same bytes;
// - average of 3, 5, 15 and 31: ours AVERAGE_EFFECT; libvips `vips_convsep`
//   with a row of ones (scale n); OpenCV `boxFilter` (normalised); 3 and 5
//   also through the running sums alone (`setDirectSums(FALSE)`), the
//   same bytes.
// Our results go through the store's block road into its current level of
// an in-memory store, committed untimed between rounds, or (side "file")
// of the pictures' own store kind, a native raster file whose pages live
// in the session's page cache, each round's step rolled back untimed; libvips writes into one caller's
// buffer every round; OpenCV into a matrix whose memory the process keeps.
// Each line interleaves the sides (the first side alternating) and prints
// both medians and the median of the per-round ratios ours / peer (below
// 1: we are faster), at the machine's threads (libvips default, OpenCV
// default) and at one thread on every side.  Outputs are not compared:
// the three round differently.
//
// Usage: compare_window [rounds] [side] [operation name prefix] [memory|file]
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <vips/vips.h>

#include <malloc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_user_folders.h"
#include "bench/compare/compare_timing.h"
#include "editor/session.h"
#include "effects/average.h"
#include "effects/blur_sharp_effects.h"
#include "effects/edge_effects.h"
#include "effects/gaussian_blur.h"
#include "foundation/error_slots.h"
#include "foundation/ty_path.h"
#include "foundation/worker_pool.h"
#include "pixels/tests/memory_test_store.h"
#include "pixels/tile.h"
#include "pixels/ty_raster_file.h"
#include "platform/temp_folder.h"

namespace {

int side = 4000;

std::vector<uint8_t> image()
{
    std::vector<uint8_t> v(size_t(side) * size_t(side) * 4);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            uint8_t *p = &v[(size_t(y) * size_t(side) + size_t(x)) * 4];
            p[0] = 255;
            p[1] = uint8_t(x * 7 + y);
            p[2] = uint8_t(x ^ y);
            p[3] = uint8_t(y * 3 + (x >> 4));
        }
    return v;
}

void fill(PIX_STORE &store, const std::vector<uint8_t> &pixels)
{
    uint32_t down = 0, across = 0;
    store.viewTileCounts(&down, &across);
    for (uint32_t r = 0; r < down; ++r)
        for (uint32_t c = 0; c < across; ++c) {
            TILE *tile = nullptr;
            store.editTile(int32_t(r), int32_t(c), &tile);
            TILE_LAYOUT layout;
            tile->viewLayout(&layout);
            const int32_t rows = std::min(layout.height, side - layout.origin_y);
            const size_t bytes = size_t(std::min(layout.width, side - layout.origin_x)) * 4;
            for (int32_t row = 0; row < rows; ++row)
                std::memcpy(layout.data + ptrdiff_t(row) * layout.row_bytes,
                            &pixels[(size_t(layout.origin_y + row) * size_t(side) + size_t(layout.origin_x)) * 4],
                            bytes);
            store.releaseTile(tile);
        }
}

void check(const char *what)
{
    if (!errorPending())
        return;
    std::fprintf(stderr, "%s: %s: %s\n", what, errorWhere[errorLevel], errorMessage[errorLevel]);
    std::exit(1);
}

struct CASE {
    std::string name;
    std::function<EFFECT *()> ours;
    std::function<VipsImage *(VipsImage *)> vips;
    std::function<void(const cv::Mat &, cv::Mat &)> opencv;
};

// libvips's convolution of an image by a mask divided by `scale` (the
// mask given up): `vips_conv`, or `vips_convsep` for a mask of one row;
// float precision gives float pixels, cast back to bytes as ours and
// OpenCV's are.
VipsImage *convolved(VipsImage *image, VipsImage *mask, double scale, VipsPrecision precision, bool separable)
{
    vips_image_set_double(mask, "scale", scale);
    vips_image_set_double(mask, "offset", 0.0);
    VipsImage *out = nullptr;
    const int failed = separable ? vips_convsep(image, &out, mask, "precision", precision, nullptr)
                                 : vips_conv(image, &out, mask, "precision", precision, nullptr);
    if (failed)
        vips_error_exit(separable ? "convsep" : "conv");
    g_object_unref(mask);
    if (precision != VIPS_PRECISION_FLOAT)
        return out;
    VipsImage *bytes = nullptr;
    if (vips_cast_uchar(out, &bytes, nullptr))
        vips_error_exit("cast");
    g_object_unref(out);
    return bytes;
}

} // namespace

int main(int argc, char **argv)
{
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    if (VIPS_INIT(argv[0]))
        vips_error_exit("init");
    vips_cache_set_max(0);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    if (argc > 2)
        side = std::atoi(argv[2]);
    const std::string only = argc > 3 ? argv[3] : "";
    const bool on_file = argc > 4 && std::string(argv[4]) == "file";
    useBenchUserFolders();
    SESSION *session = new SESSION();

    std::vector<uint8_t> pixels = image();
    MEMORY_TEST_STORE memory_store;
    // Pages handed out to be overwritten come as they are, as from the
    // native raster file (the tests' pattern is a pass of its own on the
    // calling thread).
    memory_store.scribbleOverwrites = false;
    const std::string file_name =
        systemTempFolder() + "/compare_window_" + std::to_string(currentProcessId()) + ".ras";
    TY_PATH file_path(file_name.c_str());
    std::unique_ptr<TY_RASTER_FILE> file_store;
    if (on_file)
        file_store = std::make_unique<TY_RASTER_FILE>(&file_path);
    PIX_STORE &store = on_file ? static_cast<PIX_STORE &>(*file_store) : memory_store;
    store.createWithBackground(uint32_t(side), uint32_t(side), OTYPE_RGBA, 72.0f, nullptr, 128, 128, 1, 0);
    fill(store, pixels);
    store.commit();
    check("store");
    // Every round starts from the same committed picture.
    const auto next_round = [&] {
        if (on_file)
            file_store->rollback();
        else
            store.commit();
    };
    VipsImage *in =
        vips_image_new_from_memory(pixels.data(), pixels.size(), side, side, 4, VIPS_FORMAT_UCHAR);
    std::vector<uint8_t> vips_buffer(pixels.size(), 0);
    cv::Mat cv_in(side, side, CV_8UC4, pixels.data());
    cv::Mat cv_out;

    std::vector<CASE> cases;
    cases.push_back({"3x3 sharpen",
                     [] {
                         auto *e = new SHARP_3X3_EFFECT(SHARP_3X3_EFFECT::newArgs());
                         e->setParam(1);
                         return static_cast<EFFECT *>(e);
                     },
                     [](VipsImage *image) {
                         VipsImage *mask = vips_image_new_matrixv(3, 3, 0.0, -1.0, 0.0, -1.0, 8.0, -1.0, 0.0, -1.0, 0.0);
                         return convolved(image, mask, 4.0, VIPS_PRECISION_INTEGER, false);
                     },
                     [](const cv::Mat &a, cv::Mat &b) {
                         const float k[9] = {0, -0.25f, 0, -0.25f, 2.0f, -0.25f, 0, -0.25f, 0};
                         cv::filter2D(a, b, -1, cv::Mat(3, 3, CV_32F, const_cast<float *>(k)), cv::Point(-1, -1), 0,
                                      cv::BORDER_REPLICATE);
                     }});
    // The 3 x 3 blur at both levels: ours BLUR_3X3_EFFECT on the block road
    // (its integer tables); libvips `vips_conv` with the kernel as integers
    // (level 1: centre 4, edges 1, scale 8; level 2: corners 8, edges 13,
    // centre 16, scale 100), integer precision; OpenCV `filter2D` with the
    // kernel in single precision.
    for (int level : {1, 2}) {
        cases.push_back({"3x3 blur level " + std::to_string(level),
                         [level] {
                             auto *e = new BLUR_3X3_EFFECT(BLUR_3X3_EFFECT::newArgs());
                             e->setParam(level);
                             return static_cast<EFFECT *>(e);
                         },
                         [level](VipsImage *image) {
                             VipsImage *mask =
                                 level == 1 ? vips_image_new_matrixv(3, 3, 0.0, 1.0, 0.0, 1.0, 4.0, 1.0, 0.0, 1.0, 0.0)
                                            : vips_image_new_matrixv(3, 3, 8.0, 13.0, 8.0, 13.0, 16.0, 13.0, 8.0,
                                                                     13.0, 8.0);
                             return convolved(image, mask, level == 1 ? 8.0 : 100.0, VIPS_PRECISION_INTEGER, false);
                         },
                         [level](const cv::Mat &a, cv::Mat &b) {
                             cv::filter2D(a, b, -1,
                                          cv::Mat(3, 3, CV_32F, const_cast<float *>(BLUR_3X3_KERNELS[level - 1])),
                                          cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
                         }});
    }
    // The fixed kernels in single precision on every side: libvips
    // `vips_conv` with the kernel as a float mask (float precision), OpenCV
    // `filter2D` with the same kernel.
    struct FIXED {
        const char *name;
        const float *kernel;
        int n;
        std::function<EFFECT *()> make;
    };
    const FIXED fixed[] = {
        {"5x5 blur", BLUR_5X5_KERNEL, 5,
         [] { return static_cast<EFFECT *>(new BLUR_5X5_EFFECT(BLUR_5X5_EFFECT::newArgs())); }},
        {"5x5 sharpen", SHARP_5X5_KERNEL, 5,
         [] { return static_cast<EFFECT *>(new SHARP_5X5_EFFECT(SHARP_5X5_EFFECT::newArgs())); }},
        {"3x3 edge", EDGE_KERNEL, 3, [] { return static_cast<EFFECT *>(new EDGE_EFFECT(EDGE_EFFECT::newArgs())); }},
    };
    for (const FIXED &f : fixed) {
        const float *kernel = f.kernel;
        const int n = f.n;
        cases.push_back({f.name, f.make,
                         [kernel, n](VipsImage *image) {
                             VipsImage *mask = vips_image_new_matrix(n, n);
                             for (int r = 0; r < n; ++r)
                                 for (int c = 0; c < n; ++c)
                                     *VIPS_MATRIX(mask, c, r) = double(kernel[r * n + c]);
                             return convolved(image, mask, 1.0, VIPS_PRECISION_FLOAT, false);
                         },
                         [kernel, n](const cv::Mat &a, cv::Mat &b) {
                             cv::filter2D(a, b, -1, cv::Mat(n, n, CV_32F, const_cast<float *>(kernel)),
                                          cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
                         }});
    }
    for (float radius : {1.0f, 10.0f, 50.0f}) {
        // Our kernel length at this radius.
        GAUSSIAN_BLUR_EFFECT probe(GAUSSIAN_BLUR_EFFECT::newArgs());
        probe.setRadius(radius);
        probe.initEffect(&store, OTYPE_RGBA);
        const int length = probe.viewKernelLength();
        probe.endEffect();
        // libvips's mask keeps the taps whose amplitude reaches min_ampl:
        // set it half a tap beyond our last.
        const double reach = (length - 1) / 2 + 0.5;
        const double min_ampl = std::exp(-0.5 * (reach / radius) * (reach / radius));
        cases.push_back({"Gaussian r " + std::to_string(int(radius)) + " (L " + std::to_string(length) + ")",
                         [radius] {
                             auto *e = new GAUSSIAN_BLUR_EFFECT(GAUSSIAN_BLUR_EFFECT::newArgs());
                             e->setRadius(radius);
                             return static_cast<EFFECT *>(e);
                         },
                         [radius, min_ampl](VipsImage *image) {
                             VipsImage *out = nullptr;
                             if (vips_gaussblur(image, &out, double(radius), "min_ampl", min_ampl, nullptr))
                                 vips_error_exit("gaussblur");
                             return out;
                         },
                         [radius, length](const cv::Mat &a, cv::Mat &b) {
                             cv::GaussianBlur(a, b, cv::Size(length, length), double(radius), double(radius),
                                              cv::BORDER_REPLICATE);
                         }});
        const CASE blur = cases.back();
        // The same blur with the products in 32-bit lanes, the same bytes.
        if (radius <= 10.0f)
            cases.push_back({blur.name + ", 32-bit lanes",
                             [radius] {
                                 auto *e = new GAUSSIAN_BLUR_EFFECT(GAUSSIAN_BLUR_EFFECT::newArgs());
                                 e->setRadius(radius);
                                 e->setWordLanes(FALSE);
                                 return static_cast<EFFECT *>(e);
                             },
                             blur.vips, blur.opencv});
        // The same blur walked line by line through the packed table, the
        // slower road with the same bytes, so that one run shows both.
        if (radius == 1.0f)
            cases.push_back({blur.name + ", line walk",
                             [radius] {
                                 auto *e = new GAUSSIAN_BLUR_EFFECT(GAUSSIAN_BLUR_EFFECT::newArgs());
                                 e->setRadius(radius);
                                 e->setSpanWalk(FALSE);
                                 return static_cast<EFFECT *>(e);
                             },
                             cases.back().vips, cases.back().opencv});
    }
    for (int n : {3, 5, 15, 31}) {
        cases.push_back({"average " + std::to_string(n),
                         [n] {
                             auto *e = new AVERAGE_EFFECT(AVERAGE_EFFECT::newArgs());
                             e->setWindowSize(n);
                             return static_cast<EFFECT *>(e);
                         },
                         [n](VipsImage *image) {
                             VipsImage *mask = vips_image_new_matrix(n, 1);
                             for (int i = 0; i < n; ++i)
                                 *VIPS_MATRIX(mask, i, 0) = 1.0;
                             return convolved(image, mask, double(n), VIPS_PRECISION_INTEGER, true);
                         },
                         [n](const cv::Mat &a, cv::Mat &b) {
                             cv::boxFilter(a, b, -1, cv::Size(n, n), cv::Point(-1, -1), true, cv::BORDER_REPLICATE);
                         }});
        // The small windows' direct sums left out: the running sums alone.
        if (n <= AVERAGE_DIRECT_SIDE)
            cases.push_back({cases.back().name + ", running sums",
                             [n] {
                                 auto *e = new AVERAGE_EFFECT(AVERAGE_EFFECT::newArgs());
                                 e->setWindowSize(n);
                                 e->setDirectSums(FALSE);
                                 return static_cast<EFFECT *>(e);
                             },
                             cases.back().vips, cases.back().opencv});
    }

    // The default lines run every side on our default count (LW_THREADS, else
    // the cores): our default and libvips's ignore the CPU affinity while
    // OpenCV's follows it, so left alone they would differ.
    setWorkerCount(0);
    const int vips_default = workerCount();
    const int cv_default = workerCount();
    std::printf("%d x %d RGBA, %d rounds, ours %s; threads: ours %d, libvips %d, OpenCV %d\n", side, side, rounds,
                on_file ? "through a native raster file" : "in memory", workerCount(), vips_default, cv_default);
    std::printf("| operation | threads | ours s | libvips s | ours / libvips | OpenCV s | ours / OpenCV |\n"
                "|---|---|---:|---:|---:|---:|---:|\n");
    for (const CASE &c : cases) {
        if (c.name.compare(0, only.size(), only) != 0)
            continue;
        for (int one = 0; one < 2; ++one) {
            setWorkerCount(one ? 1 : 0);
            vips_concurrency_set(one ? 1 : vips_default);
            cv::setNumThreads(one ? 1 : cv_default);
            std::unique_ptr<EFFECT> effect(c.ours());
            std::vector<double> mine, vips_times, cv_times, vips_ratios, cv_ratios;
            for (int r = 0; r < rounds; ++r) {
                double t[3] = {};
                for (int k = 0; k < 3; ++k) {
                    const int which = (k + r) % 3;
                    if (which == 0) {
                        t[0] = seconds([&] { store.effect(BBOX(0, 0, side - 1, side - 1), effect.get(), 255); });
                        check(c.name.c_str());
                        next_round();
                        check("next round");
                    } else if (which == 1) {
                        t[1] = seconds([&] {
                            VipsImage *out = c.vips(in);
                            VipsImage *memory = vips_image_new_from_memory(vips_buffer.data(), vips_buffer.size(),
                                                                           side, side, 4, VIPS_FORMAT_UCHAR);
                            if (vips_image_write(out, memory))
                                vips_error_exit("write");
                            g_object_unref(memory);
                            g_object_unref(out);
                        });
                    } else {
                        t[2] = seconds([&] { c.opencv(cv_in, cv_out); });
                    }
                }
                mine.push_back(t[0]);
                vips_times.push_back(t[1]);
                cv_times.push_back(t[2]);
                vips_ratios.push_back(t[0] / t[1]);
                cv_ratios.push_back(t[0] / t[2]);
            }
            std::printf("| %s | %s | %.3f | %.3f | %.2f | %.3f | %.2f |\n", c.name.c_str(), one ? "one" : "default",
                        median(mine), median(vips_times), median(vips_ratios), median(cv_times), median(cv_ratios));
            std::fflush(stdout);
        }
    }
    setWorkerCount(0);
    g_object_unref(in);
    delete session;
    if (file_store != nullptr) {
        file_store->close(FALSE);
        std::remove(file_name.c_str());
    }
    return 0;
}
