// Contrast, negative, greyscale, threshold and posterise of an opaque
// 4000 x 4000 RGBA image against libvips and OpenCV, in one process
// through their C and C++ APIs.
//
// The same work on every side:
// - ours: the effect over the whole store, `PIX_STORE::effect` on the
//   block road (the previous level of an in-memory store of 128 x 128
//   tiles read, the current level written); between rounds (untimed) the
//   result is committed and the test image laid in again, so that every
//   round maps the same pixels;
// - contrast (amount 0.5) and posterise (4 levels, RGB): our own table of
//   the opaque channel as the peers' lookup table, `vips_maplut` and
//   `cv::LUT` over all four bands (the table keeps 255, so the alpha
//   stays);
// - negative: `vips_invert` and `cv::bitwise_not`, which invert the alpha
//   band too (ours keeps it): one byte operation a band on every side;
// - greyscale: `vips_recomb` and `cv::transform` with the matrix that keeps
//   the alpha and puts 0.30 red + 0.59 green + 0.11 blue in each colour
//   band (libvips casts the float result to bytes, OpenCV rounds; ours
//   truncates an integer sum);
// - threshold 125: the same recombination, then `vips_moreeq_const` of 126
//   (0 for the alpha band) and `cv::threshold` above 125;
// - end points (black 0.2, white 0.8), contrast map (input 0.1 to 0.9,
//   midtone 2) and tone cast (master curve through (0.5, 0.75)): the
//   effect's own table of a colour channel (every colour channel has the
//   same one; each keeps 255, so the alpha stays) as the peers' table for
//   `vips_maplut` and `cv::LUT`.
// libvips writes into the same caller's buffer every round; OpenCV's
// output matrix is reused.  Rounds interleave the sides (the first side
// alternates); ours on the machine's threads against libvips's default
// threads and OpenCV's, and on one thread against one-thread libvips and
// OpenCV.  Each line prints the medians and the median of the per-round
// ratios ours / peer (below 1: we are faster); the first lines say which
// peers give our bytes exactly, or how far they are.
//
// Usage: compare_tonal [rounds] [name prefix ...]  (only the operations
// whose name starts with one of the prefixes, e.g. "tone")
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
#include <thread>
#include <vector>

#include "bench/bench_user_folders.h"
#include "bench/compare/compare_timing.h"
#include "bench/compare/peer_image.h"
#include "editor/session.h"
#include "effects/contrast_effect.h"
#include "effects/contrast_map_effect.h"
#include "effects/end_points_effect.h"
#include "effects/tone_cast_effect.h"
#include "effects/convert_to_bw_effect.h"
#include "effects/convert_to_gray_effect.h"
#include "effects/negative_effect.h"
#include "effects/posterize_effect.h"
#include "foundation/worker_pool.h"

namespace {

struct TONAL_OP {
    const char *name;
    std::unique_ptr<POINT_EFFECT> ours;
    // The peers' pipeline from the input image, ending in four uchar bands.
    std::function<VipsImage *(VipsImage *)> vips;
    std::function<void(const cv::Mat &, cv::Mat &)> opencv;
    // Whether the alpha band differs on the peers' side by design.
    bool peersInvertAlpha;
};

VipsImage *lookup(VipsImage *in, const std::vector<uint8_t> &table)
{
    VipsImage *lut = vips_image_new_from_memory_copy(table.data(), table.size(), 256, 1, 1, VIPS_FORMAT_UCHAR);
    VipsImage *out = nullptr;
    if (vips_maplut(in, &out, lut, nullptr))
        vips_error_exit("maplut");
    g_object_unref(lut);
    return out;
}

// Alpha kept, the grey of the colour in every colour band.
const double GREY_MATRIX[16] = {1, 0, 0, 0, 0, 0.30, 0.59, 0.11, 0, 0.30, 0.59, 0.11, 0, 0.30, 0.59, 0.11};

VipsImage *recombined(VipsImage *in)
{
    VipsImage *matrix = vips_image_new_matrix_from_array(4, 4, GREY_MATRIX, 16);
    VipsImage *grey = nullptr;
    if (vips_recomb(in, &grey, matrix, nullptr))
        vips_error_exit("recomb");
    g_object_unref(matrix);
    return grey;
}

cv::Mat greyMatrix() { return cv::Mat(4, 4, CV_64F, const_cast<double *>(GREY_MATRIX)).clone(); }

std::vector<uint8_t> opaqueTable(const std::function<int32_t(int32_t)> &channel)
{
    std::vector<uint8_t> t(256);
    for (int32_t c = 0; c < 256; ++c)
        t[size_t(c)] = uint8_t(channel(c));
    return t;
}

} // namespace

int main(int argc, char **argv)
{
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    if (VIPS_INIT(argv[0]))
        vips_error_exit("init");
    vips_cache_set_max(0);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 9;
    const std::vector<std::string> only(argv + std::min(argc, 2), argv + argc);
    useBenchUserFolders();
    SESSION *session = new SESSION();

    std::vector<uint8_t> pixels = peerImage();
    MEMORY_TEST_STORE store;
    loadPeerStore(store, pixels);

    const long double factor = contrastFactor(0.5f);
    const std::vector<uint8_t> contrast_table = opaqueTable([&](int32_t c) { return contrastChannel(c, 255, factor); });
    const std::vector<int32_t> levels = posterizeLevels(4, 256);
    const std::vector<uint8_t> posterize_table = opaqueTable([&](int32_t c) { return levels[size_t(c / 64)]; });
    const cv::Mat cv_contrast(1, 256, CV_8U, const_cast<uint8_t *>(contrast_table.data()));
    const cv::Mat cv_posterize(1, 256, CV_8U, const_cast<uint8_t *>(posterize_table.data()));
    const cv::Mat cv_grey = greyMatrix();

    std::vector<TONAL_OP> ops;
    auto *contrast = new CONTRAST_EFFECT(CONTRAST_EFFECT::newArgs());
    contrast->setPointWeight(0.5f);
    ops.push_back({"contrast 0.5", std::unique_ptr<POINT_EFFECT>(contrast),
                   [&](VipsImage *in) { return lookup(in, contrast_table); },
                   [&](const cv::Mat &in, cv::Mat &out) { cv::LUT(in, cv_contrast, out); }, false});
    ops.push_back({"negative", std::make_unique<NEGATIVE_EFFECT>(NEGATIVE_EFFECT::newArgs()),
                   [](VipsImage *in) {
                       VipsImage *out = nullptr;
                       if (vips_invert(in, &out, nullptr))
                           vips_error_exit("invert");
                       return out;
                   },
                   [](const cv::Mat &in, cv::Mat &out) { cv::bitwise_not(in, out); }, true});
    ops.push_back({"greyscale", std::make_unique<CONVERT_TO_GRAY_EFFECT>(CONVERT_TO_GRAY_EFFECT::newArgs()),
                   [](VipsImage *in) {
                       VipsImage *grey = recombined(in);
                       VipsImage *out = nullptr;
                       if (vips_cast_uchar(grey, &out, nullptr))
                           vips_error_exit("cast");
                       g_object_unref(grey);
                       return out;
                   },
                   [&](const cv::Mat &in, cv::Mat &out) { cv::transform(in, out, cv_grey); }, false});
    auto *threshold = new CONVERT_TO_BW_EFFECT(CONVERT_TO_BW_EFFECT::newArgs());
    threshold->setThreshold(125);
    ops.push_back({"threshold 125", std::unique_ptr<POINT_EFFECT>(threshold),
                   [](VipsImage *in) {
                       VipsImage *grey = recombined(in);
                       const double bounds[4] = {0, 126, 126, 126};
                       VipsImage *out = nullptr;
                       if (vips_moreeq_const(grey, &out, bounds, 4, nullptr))
                           vips_error_exit("moreeq");
                       g_object_unref(grey);
                       return out;
                   },
                   [&](const cv::Mat &in, cv::Mat &out) {
                       cv::Mat grey;
                       cv::transform(in, grey, cv_grey);
                       cv::threshold(grey, out, 125, 255, cv::THRESH_BINARY);
                   },
                   false});
    auto *posterize = new POSTERIZE_EFFECT(POSTERIZE_EFFECT::newArgs());
    posterize->setColorLevels(1, 4, 4, 4);
    ops.push_back({"posterise 4", std::unique_ptr<POINT_EFFECT>(posterize),
                   [&](VipsImage *in) { return lookup(in, posterize_table); },
                   [&](const cv::Mat &in, cv::Mat &out) { cv::LUT(in, cv_posterize, out); }, false});

    // The levels and curves, each through the table it builds itself.
    END_POINTS_PARAMS stretch;
    for (int32_t k = 0; k < 4; ++k) {
        stretch.blackPoint[k] = 0.2f;
        stretch.whitePoint[k] = 0.8f;
    }
    std::vector<uint8_t> end_points_table(256);
    buildEndPointsTable(stretch, 1, end_points_table.data());
    auto *end_points = new END_POINTS_EFFECT(END_POINTS_EFFECT::newArgs());
    end_points->setParams(stretch);
    CONTRAST_MAP_SET sets[CONTRAST_MAP_SETS];
    sets[0].inputLow = 0.1f;
    sets[0].inputHigh = 0.9f;
    sets[0].midtone = 2.0f;
    LEVEL_TABLES contrast_map_tables;
    buildContrastMapTables(sets, &contrast_map_tables);
    const std::vector<uint8_t> contrast_map_table(contrast_map_tables.level[0], contrast_map_tables.level[0] + 256);
    auto *contrast_map = new CONTRAST_MAP_EFFECT(CONTRAST_MAP_EFFECT::newArgs());
    CONTRAST_MAP_PARAMS knee;
    contrast_map->viewParams(&knee);
    knee.sets[0] = sets[0];
    contrast_map->setParams(knee);
    auto *tone_cast = new TONE_CAST_EFFECT(TONE_CAST_EFFECT::newArgs());
    TONE_CAST_CURVES curves;
    tone_cast->viewChannelSpecs(&curves);
    curves.channel[0].numPts = 3;
    curves.channel[0].x[0] = 0.0f;
    curves.channel[0].y[0] = 0.0f;
    curves.channel[0].x[1] = 0.5f;
    curves.channel[0].y[1] = 0.75f;
    curves.channel[0].x[2] = 1.0f;
    curves.channel[0].y[2] = 1.0f;
    tone_cast->setChannelSpecs(curves);
    LEVEL_TABLES tone_cast_tables;
    if (!TONE_CAST_EFFECT::buildTables(curves, &tone_cast_tables))
        stopOnError("tone cast tables");
    const std::vector<uint8_t> tone_cast_table(tone_cast_tables.level[0], tone_cast_tables.level[0] + 256);
    const cv::Mat cv_end_points(1, 256, CV_8U, end_points_table.data());
    const cv::Mat cv_contrast_map(1, 256, CV_8U, const_cast<uint8_t *>(contrast_map_table.data()));
    const cv::Mat cv_tone_cast(1, 256, CV_8U, const_cast<uint8_t *>(tone_cast_table.data()));
    ops.push_back({"end points 0.2/0.8", std::unique_ptr<POINT_EFFECT>(end_points),
                   [&](VipsImage *in) { return lookup(in, end_points_table); },
                   [&](const cv::Mat &in, cv::Mat &out) { cv::LUT(in, cv_end_points, out); }, false});
    ops.push_back({"contrast map", std::unique_ptr<POINT_EFFECT>(contrast_map),
                   [&](VipsImage *in) { return lookup(in, contrast_map_table); },
                   [&](const cv::Mat &in, cv::Mat &out) { cv::LUT(in, cv_contrast_map, out); }, false});
    ops.push_back({"tone cast", std::unique_ptr<POINT_EFFECT>(tone_cast),
                   [&](VipsImage *in) { return lookup(in, tone_cast_table); },
                   [&](const cv::Mat &in, cv::Mat &out) { cv::LUT(in, cv_tone_cast, out); }, false});

    VipsImage *in = vips_image_new_from_memory(pixels.data(), pixels.size(), PEER_SIDE, PEER_SIDE, 4, VIPS_FORMAT_UCHAR);
    std::vector<uint8_t> vips_buffer(pixels.size(), 0);
    const cv::Mat cv_in(PEER_SIDE, PEER_SIDE, CV_8UC4, pixels.data());
    cv::Mat cv_out;
    // The default lines run every side on our default count (LW_THREADS, else
    // the cores): our default and libvips's ignore the CPU affinity while
    // OpenCV's follows it, so left alone they would differ.
    setWorkerCount(0);
    const int vips_default = workerCount();
    const int cv_default = workerCount();
    std::printf("%d cores; threads: ours %d, libvips %d, OpenCV %d\n", int(std::thread::hardware_concurrency()),
                workerCount(), vips_default, cv_default);
    std::printf("| operation | peer | ours threads | ours s | peer s | median ours / peer |\n"
                "|---|---|---:|---:|---:|---:|\n");
    bool all_same = true;
    for (TONAL_OP &op : ops) {
        bool chosen = only.empty();
        for (const std::string &prefix : only)
            chosen = chosen || std::string(op.name).compare(0, prefix.size(), prefix) == 0;
        if (!chosen)
            continue;
        auto ours = [&] {
            store.effect(BBOX(0, 0, PEER_SIDE - 1, PEER_SIDE - 1), op.ours.get(), 255);
            stopOnError(op.name);
        };
        auto vips = [&] {
            VipsImage *out = op.vips(in);
            VipsImage *memory = vips_image_new_from_memory(vips_buffer.data(), vips_buffer.size(), PEER_SIDE,
                                                           PEER_SIDE, 4, VIPS_FORMAT_UCHAR);
            if (vips_image_write(out, memory))
                vips_error_exit("write");
            g_object_unref(memory);
            g_object_unref(out);
        };
        auto opencv = [&] { op.opencv(cv_in, cv_out); };
        // Every run of ours starts again from the test image (untimed), as
        // every peer's does.
        auto commit = [&] {
            store.commit();
            transferPeerImage(store, pixels, true);
            store.commit();
            stopOnError("commit");
        };

        // How far each peer is from our bytes (the alpha band left out
        // where the peer inverts it).
        ours();
        std::vector<uint8_t> our_out(pixels.size());
        transferPeerImage(store, our_out, false);
        commit();
        vips();
        opencv();
        size_t differ_vips = 0, differ_cv = 0;
        int worst_vips = 0, worst_cv = 0;
        for (size_t i = 0; i < our_out.size(); ++i) {
            if (op.peersInvertAlpha && i % 4 == 0)
                continue;
            const int dv = std::abs(int(vips_buffer[i]) - int(our_out[i]));
            const int dc = std::abs(int(cv_out.data[i]) - int(our_out[i]));
            differ_vips += dv != 0;
            differ_cv += dc != 0;
            worst_vips = std::max(worst_vips, dv);
            worst_cv = std::max(worst_cv, dc);
        }
        std::printf("%s: bytes differing from ours: libvips %zu (at most %d), OpenCV %zu (at most %d)%s\n", op.name,
                    differ_vips, worst_vips, differ_cv, worst_cv, op.peersInvertAlpha ? "; alpha left out" : "");
        if (!op.peersInvertAlpha && std::string(op.name) != "greyscale" && std::string(op.name) != "threshold 125")
            all_same = all_same && differ_vips == 0 && differ_cv == 0;

        struct LINE {
            const char *peer;
            int ourThreads, vipsThreads, cvThreads;
            std::function<void()> run;
        };
        const LINE lines[] = {
            {"libvips, default threads", 0, vips_default, cv_default, vips},
            {"libvips, one thread", 1, 1, 1, vips},
            {"OpenCV, default threads", 0, vips_default, cv_default, opencv},
            {"OpenCV, one thread", 1, 1, 1, opencv},
        };
        for (const LINE &line : lines) {
            setWorkerCount(line.ourThreads);
            vips_concurrency_set(line.vipsThreads);
            cv::setNumThreads(line.cvThreads);
            const PEER_ROUNDS t = interleavedRounds(rounds, ours, commit, line.run);
            std::printf("| %s | %s | %d | %.4f | %.4f | %.2f |\n", op.name, line.peer, workerCount(), t.ours, t.peer,
                        t.ratio);
            std::fflush(stdout);
        }
    }
    setWorkerCount(0);
    ops.clear();
    g_object_unref(in);
    delete session;
    return all_same ? 0 : 1;
}
