// The rank filters and the motion blur against libvips and OpenCV on an
// opaque 4000 x 4000 RGBA image, in one process through their C and C++
// APIs, at the machine's threads (libvips and OpenCV default) and at one
// thread on every side:
// - median of 3, 5, 15 and 31: ours MEDIAN_EFFECT (sorting networks over
//   columns sorted once for 3 and 5, column histograms on the block road,
//   constant time in the window, for 15 and 31); libvips `vips_median` (`vips_rank` at the middle index);
//   OpenCV `medianBlur` (which takes only 3 and 5 on 8-bit four-channel
//   images: larger windows are printed as "-");
// - maximum and minimum of 3, 15 and 31: ours MAXIMUM_EFFECT and
//   MINIMUM_EFFECT; libvips `vips_rank` at the last and the first index;
//   OpenCV `dilate` and `erode` with a square element;
// - motion blur of 11 and 50 at 0 degrees, directional and decreasing:
//   ours MOTION_BLUR_EFFECT; libvips `vips_conv` with our kernel in single
//   precision; OpenCV `filter2D` with the same kernel and anchor.
// Ours goes through the store's block road into its current level,
// committed untimed; libvips writes into one caller's buffer every round;
// OpenCV into a matrix the process keeps.  The three sides run
// interleaved, the first side rotating from round to round; each line
// prints the medians and the median of the per-round ratios ours / peer
// (below 1: we are faster).  Outputs are not compared: the peers' medians
// of an even count and their edge rules differ from ours.
//
// Usage: compare_rank [rounds] [name prefix]  (only the lines whose
// operation starts with the prefix, e.g. "median"; a name given whole,
// e.g. "median 3", picks that operation alone)
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <vips/vips.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_user_folders.h"
#include "bench/compare/compare_timing.h"
#include "bench/compare/peer_image.h"
#include "editor/session.h"
#include "effects/motion_blur.h"
#include "effects/rank_effects.h"
#include "foundation/worker_pool.h"

namespace {

struct RANK_CASE {
    std::string name;
    std::function<EFFECT *()> ours;
    std::function<VipsImage *(VipsImage *)> vips;
    // Null where OpenCV has no such filter.
    std::function<void(const cv::Mat &, cv::Mat &)> opencv;
};

template <class FX>
std::function<EFFECT *()> windowEffect(int n)
{
    return [n] {
        auto *e = new FX(FX::newArgs());
        e->setWindowSize(n);
        return static_cast<EFFECT *>(e);
    };
}

VipsImage *ranked(VipsImage *image, int n, int index)
{
    VipsImage *out = nullptr;
    if (vips_rank(image, &out, n, n, index, nullptr))
        vips_error_exit("rank");
    return out;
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
    const std::string only = argc > 2 ? argv[2] : "";
    useBenchUserFolders();
    SESSION *session = new SESSION();

    std::vector<uint8_t> pixels = peerImage();
    MEMORY_TEST_STORE store;
    loadPeerStore(store, pixels);
    VipsImage *in = vips_image_new_from_memory(pixels.data(), pixels.size(), PEER_SIDE, PEER_SIDE, 4,
                                               VIPS_FORMAT_UCHAR);
    std::vector<uint8_t> vips_buffer(pixels.size(), 0);
    cv::Mat cv_in(PEER_SIDE, PEER_SIDE, CV_8UC4, pixels.data());
    cv::Mat cv_out;

    std::vector<RANK_CASE> cases;
    for (int n : {3, 5, 15, 31}) {
        RANK_CASE c{"median " + std::to_string(n), windowEffect<MEDIAN_EFFECT>(n),
                    [n](VipsImage *image) { return ranked(image, n, n * n / 2); }, nullptr};
        if (n <= 5)
            c.opencv = [n](const cv::Mat &a, cv::Mat &b) { cv::medianBlur(a, b, n); };
        cases.push_back(c);
    }
    for (int n : {3, 15, 31})
        for (bool largest : {true, false}) {
            cases.push_back({std::string(largest ? "maximum " : "minimum ") + std::to_string(n),
                             largest ? windowEffect<MAXIMUM_EFFECT>(n) : windowEffect<MINIMUM_EFFECT>(n),
                             [n, largest](VipsImage *image) { return ranked(image, n, largest ? n * n - 1 : 0); },
                             [n, largest](const cv::Mat &a, cv::Mat &b) {
                                 const cv::Mat element = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(n, n));
                                 if (largest)
                                     cv::dilate(a, b, element, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
                                 else
                                     cv::erode(a, b, element, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
                             }});
        }
    for (int distance : {11, 50}) {
        // Our kernel, handed to both peers.
        MOTION_BLUR_EFFECT probe(MOTION_BLUR_EFFECT::newArgs());
        probe.setMotionParams(distance, 0, 0, 0);
        std::vector<float> kernel;
        int32_t w = 0, h = 0;
        LONG_POINT spot;
        probe._createMatrix(probe.buildPattern(distance), &kernel, &w, &h, &spot);
        cases.push_back({"motion blur " + std::to_string(distance),
                         [distance] {
                             auto *e = new MOTION_BLUR_EFFECT(MOTION_BLUR_EFFECT::newArgs());
                             e->setMotionParams(distance, 0, 0, 0);
                             return static_cast<EFFECT *>(e);
                         },
                         [kernel, w, h](VipsImage *image) {
                             VipsImage *mask = vips_image_new_matrix(w, h);
                             for (int y = 0; y < h; ++y)
                                 for (int x = 0; x < w; ++x)
                                     *VIPS_MATRIX(mask, x, y) = double(kernel[size_t(y * w + x)]);
                             VipsImage *out = nullptr;
                             if (vips_conv(image, &out, mask, "precision", VIPS_PRECISION_FLOAT, nullptr))
                                 vips_error_exit("conv");
                             g_object_unref(mask);
                             VipsImage *bytes = nullptr;
                             if (vips_cast_uchar(out, &bytes, nullptr))
                                 vips_error_exit("cast");
                             g_object_unref(out);
                             return bytes;
                         },
                         [kernel, w, h, spot](const cv::Mat &a, cv::Mat &b) {
                             cv::filter2D(a, b, -1, cv::Mat(h, w, CV_32F, const_cast<float *>(kernel.data())),
                                          cv::Point(spot.x, spot.y), 0, cv::BORDER_REPLICATE);
                         }});
    }

    // The default lines run every side on our default count (LW_THREADS, else
    // the cores): our default and libvips's ignore the CPU affinity while
    // OpenCV's follows it, so left alone they would differ.
    setWorkerCount(0);
    const int vips_default = workerCount();
    const int cv_default = workerCount();
    std::printf("%d x %d RGBA, %d rounds; threads: ours %d, libvips %d, OpenCV %d\n", PEER_SIDE, PEER_SIDE, rounds,
                workerCount(), vips_default, cv_default);
    std::printf("| operation | threads | ours s | libvips s | ours / libvips | OpenCV s | ours / OpenCV |\n"
                "|---|---|---:|---:|---:|---:|---:|\n");
    for (const RANK_CASE &c : cases) {
        const bool whole = std::any_of(cases.begin(), cases.end(), [&](const RANK_CASE &k) { return k.name == only; });
        if (whole ? c.name != only : c.name.compare(0, only.size(), only) != 0)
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
                        t[0] = seconds(
                            [&] { store.effect(BBOX(0, 0, PEER_SIDE - 1, PEER_SIDE - 1), effect.get(), 255); });
                        stopOnError(c.name.c_str());
                        store.commit();
                        stopOnError("commit");
                    } else if (which == 1) {
                        t[1] = seconds([&] {
                            VipsImage *out = c.vips(in);
                            VipsImage *memory = vips_image_new_from_memory(vips_buffer.data(), vips_buffer.size(),
                                                                           PEER_SIDE, PEER_SIDE, 4, VIPS_FORMAT_UCHAR);
                            if (vips_image_write(out, memory))
                                vips_error_exit("write");
                            g_object_unref(memory);
                            g_object_unref(out);
                        });
                    } else if (c.opencv) {
                        t[2] = seconds([&] { c.opencv(cv_in, cv_out); });
                    }
                }
                mine.push_back(t[0]);
                vips_times.push_back(t[1]);
                vips_ratios.push_back(t[0] / t[1]);
                if (c.opencv) {
                    cv_times.push_back(t[2]);
                    cv_ratios.push_back(t[0] / t[2]);
                }
            }
            std::printf("| %s | %s | %.3f | %.3f | %.2f |", c.name.c_str(), one ? "one" : "default", median(mine),
                        median(vips_times), median(vips_ratios));
            if (c.opencv)
                std::printf(" %.3f | %.2f |\n", median(cv_times), median(cv_ratios));
            else
                std::printf(" - | - |\n");
            std::fflush(stdout);
        }
    }
    setWorkerCount(0);
    g_object_unref(in);
    delete session;
    return 0;
}
