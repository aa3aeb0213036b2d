// The mosaic against libvips and OpenCV on an opaque 4000 x 4000 RGBA
// image, in one process through their C and C++ APIs: cells of 3 and of
// 31 pixels, each filled with its mean.  Ours MOSAIC_EFFECT on the block
// road into the store's current level (committed untimed between rounds);
// libvips `vips_shrink` by the cell size (a box mean, edge cells kept) then
// `vips_zoom` back by the same factor, cut to the image and written into
// one caller's buffer every round; OpenCV
// `resize` to the cell grid with INTER_AREA, then back with INTER_NEAREST.
// The sides treat the cut cells on the right and bottom edges each its own
// way; outputs are not compared.  Each line interleaves the three sides
// (the first side alternating) and prints the medians and the median of
// the per-round ratios ours / peer (below 1: we are faster), at default
// threads and at one thread on every side.
//
// Then crystallise (size 10, randomness 5) and pointillise (size 3,
// density 100) alone, which no peer has: the median of the rounds in
// megapixels per second at one thread and at all threads (both run on the
// calling thread, so the two agree).
//
// Usage: compare_stylise [rounds]
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <vips/vips.h>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_user_folders.h"
#include "bench/compare/compare_timing.h"
#include "bench/compare/peer_image.h"
#include "editor/session.h"
#include "effects/stylise_crystallise.h"
#include "effects/stylise_mosaic.h"
#include "effects/stylise_pointillise.h"
#include "foundation/worker_pool.h"

int main(int argc, char **argv)
{
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    if (VIPS_INIT(argv[0]))
        vips_error_exit("init");
    vips_cache_set_max(0);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    const int side = PEER_SIDE;
    useBenchUserFolders();
    SESSION *session = new SESSION();

    std::vector<uint8_t> pixels = peerImage();
    MEMORY_TEST_STORE store;
    loadPeerStore(store, pixels);
    VipsImage *in = vips_image_new_from_memory(pixels.data(), pixels.size(), side, side, 4, VIPS_FORMAT_UCHAR);
    std::vector<uint8_t> vips_buffer(pixels.size(), 0);
    cv::Mat cv_in(side, side, CV_8UC4, pixels.data());
    cv::Mat cv_small, cv_out;
    const BBOX whole(0, 0, side - 1, side - 1);

    // The default lines run every side on our default count (LW_THREADS, else
    // the cores): our default and libvips's ignore the CPU affinity while
    // OpenCV's follows it, so left alone they would differ.
    setWorkerCount(0);
    const int vips_default = workerCount();
    const int cv_default = workerCount();
    std::printf("%d x %d RGBA, %d rounds; threads: ours %d, libvips %d, OpenCV %d\n", side, side, rounds,
                workerCount(), vips_default, cv_default);
    std::printf("| mosaic cell | threads | ours s | libvips s | ours / libvips | OpenCV s | ours / OpenCV |\n"
                "|---|---|---:|---:|---:|---:|---:|\n");
    for (int cell : {3, 31}) {
        for (int one = 0; one < 2; ++one) {
            setWorkerCount(one ? 1 : 0);
            vips_concurrency_set(one ? 1 : vips_default);
            cv::setNumThreads(one ? 1 : cv_default);
            MOSAIC_EFFECT mosaic(MOSAIC_EFFECT::newArgs());
            mosaic.setTileSize(cell);
            const int small = (side + cell - 1) / cell;
            std::vector<double> mine, vips_times, cv_times, vips_ratios, cv_ratios;
            for (int r = 0; r < rounds; ++r) {
                double t[3] = {};
                for (int k = 0; k < 3; ++k) {
                    const int which = (k + r) % 3;
                    if (which == 0) {
                        t[0] = seconds([&] { store.effect(whole, &mosaic, 255); });
                        stopOnError("mosaic");
                        store.commit();
                        stopOnError("commit");
                    } else if (which == 1) {
                        t[1] = seconds([&] {
                            VipsImage *shrunk = nullptr, *zoomed = nullptr, *cut = nullptr;
                            if (vips_shrink(in, &shrunk, double(cell), double(cell), "ceil", TRUE, nullptr) ||
                                vips_zoom(shrunk, &zoomed, cell, cell, nullptr) ||
                                vips_extract_area(zoomed, &cut, 0, 0, side, side, nullptr))
                                vips_error_exit("shrink");
                            VipsImage *memory = vips_image_new_from_memory(vips_buffer.data(), vips_buffer.size(),
                                                                           side, side, 4, VIPS_FORMAT_UCHAR);
                            if (vips_image_write(cut, memory))
                                vips_error_exit("write");
                            g_object_unref(memory);
                            g_object_unref(cut);
                            g_object_unref(zoomed);
                            g_object_unref(shrunk);
                        });
                    } else {
                        t[2] = seconds([&] {
                            cv::resize(cv_in, cv_small, cv::Size(small, small), 0, 0, cv::INTER_AREA);
                            cv::resize(cv_small, cv_out, cv::Size(side, side), 0, 0, cv::INTER_NEAREST);
                        });
                    }
                }
                mine.push_back(t[0]);
                vips_times.push_back(t[1]);
                cv_times.push_back(t[2]);
                vips_ratios.push_back(t[0] / t[1]);
                cv_ratios.push_back(t[0] / t[2]);
            }
            std::printf("| %d | %s | %.3f | %.3f | %.2f | %.3f | %.2f |\n", cell, one ? "one" : "default",
                        median(mine), median(vips_times), median(vips_ratios), median(cv_times), median(cv_ratios));
            std::fflush(stdout);
        }
    }

    std::printf("\n| effect | threads | s | Mpx/s |\n|---|---|---:|---:|\n");
    const double megapixels = double(side) * double(side) / 1.0e6;
    for (int which = 0; which < 2; ++which)
        for (int one = 0; one < 2; ++one) {
            setWorkerCount(one ? 1 : 0);
            std::unique_ptr<EFFECT> effect;
            if (which == 0)
                effect.reset(new CRYSTALIZE_EFFECT(CRYSTALIZE_EFFECT::newArgs()));
            else
                effect.reset(new POINTILLIZE_EFFECT(POINTILLIZE_EFFECT::newArgs()));
            std::vector<double> times;
            for (int r = 0; r < rounds; ++r) {
                times.push_back(seconds([&] { store.effect(whole, effect.get(), 255); }));
                stopOnError("effect");
                store.commit();
                stopOnError("commit");
            }
            const double t = median(times);
            std::printf("| %s | %s | %.3f | %.1f |\n", which == 0 ? "crystallise" : "pointillise",
                        one ? "one" : "all", t, megapixels / t);
            std::fflush(stdout);
        }
    setWorkerCount(0);
    g_object_unref(in);
    delete session;
    return 0;
}
