// Brightening an opaque 4000 x 4000 RGBA image by 20 % against libvips and
// OpenCV, in one process through their C and C++ APIs.
//
// The same work on every side, with the same bytes out (checked once):
// - ours: a BRIGHTEN_EFFECT at level 120 (+20, fixed) over the whole
//   store, `PIX_STORE::effect` on the block road: the previous level of an
//   in-memory store of 128 x 128 tiles is read and the current level
//   written; the result is committed between rounds (untimed), so that
//   every round makes its working pages afresh (handed out without their
//   earlier bytes where a tile is written whole), as the peers write a
//   fresh image.  Also through the pictures' own store kind, a native
//   raster file (`TY_RASTER_FILE`, its pages in the session's page cache,
//   the image committed and cached): each round's step is rolled back
//   between rounds (untimed), so that every round opens its step afresh;
// - libvips: `vips_linear` with a = 1 and b = (0, 20, 20, 20), `uchar`
//   set (rounded and clipped to 0..255), written into one caller's buffer
//   (`vips_image_write` to `vips_image_new_from_memory`) every round, on
//   its default threads and on one;
// - OpenCV: `cv::add` of the scalar (0, 20, 20, 20) to a CV_8UC4 matrix
//   (saturating), into a new matrix each round.
// For opaque pixels all three give c + 20 held to 255, alpha kept.
// Fresh memory is very slow to touch on these machines (a new 64 MB
// buffer costs about 0.5 s of page faults), and our store takes its pages
// from a heap of reused page buffers; so that no side pays first touches
// the others do not, libvips writes into the same buffer every round and
// freed blocks stay with the process (`mallopt`), so OpenCV's new matrix
// reuses the memory its previous round freed.
// Ours runs on its default threads (LW_THREADS, else the cores) against
// libvips's default (VIPS_CONCURRENCY; the script sets both to the CPUs
// the process may use) and against OpenCV on the same count, and on one
// thread against one-thread libvips and OpenCV.  Rounds interleave the
// sides (the first side alternates); each line prints the medians and
// the median of the per-round ratios ours / peer (below 1: we are faster).
//
// Usage: compare_brighten [rounds]
#include <opencv2/core.hpp>
#include <vips/vips.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <string>
#include <vector>

#include "bench/bench_user_folders.h"
#include "bench/compare/compare_timing.h"
#include "bench/compare/peer_image.h"
#include "editor/session.h"
#include "effects/brighten_effect.h"
#include "foundation/error_slots.h"
#include "foundation/ty_path.h"
#include "foundation/worker_pool.h"
#include "pixels/ty_raster_file.h"
#include "platform/temp_folder.h"

constexpr int SIDE = PEER_SIDE;

int main(int argc, char **argv)
{
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    if (VIPS_INIT(argv[0]))
        vips_error_exit("init");
    vips_cache_set_max(0);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 9;
    useBenchUserFolders();
    SESSION *session = new SESSION();

    std::vector<uint8_t> pixels = peerImage();
    MEMORY_TEST_STORE store;
    loadPeerStore(store, pixels);
    BRIGHTEN_EFFECT effect(BRIGHTEN_EFFECT::newArgs());
    effect.setLevel(120);
    auto ours = [&] {
        store.effect(BBOX(0, 0, SIDE - 1, SIDE - 1), &effect, 255);
        stopOnError("brighten");
    };
    const std::string file_name = systemTempFolder() + "/compare_brighten_" + std::to_string(currentProcessId()) + ".ras";
    TY_PATH file_path(file_name.c_str());
    TY_RASTER_FILE file(&file_path);
    file.createWithBackground(SIDE, SIDE, OTYPE_RGBA, 72.0f, nullptr, 128, 128, 1, 0);
    transferPeerImage(file, pixels, true);
    file.commit();
    stopOnError("raster file");
    auto oursFile = [&] {
        file.effect(BBOX(0, 0, SIDE - 1, SIDE - 1), &effect, 255);
        stopOnError("brighten the raster file");
    };

    // libvips reads the image as R, G, B, A from the same bytes: alpha
    // first is band 0 here, so the offsets leave band 0 alone.
    VipsImage *in = vips_image_new_from_memory(pixels.data(), pixels.size(), SIDE, SIDE, 4, VIPS_FORMAT_UCHAR);
    const double a[4] = {1, 1, 1, 1};
    const double b[4] = {0, 20, 20, 20};
    std::vector<uint8_t> vips_out;
    // libvips writes into the same caller's buffer every round.
    std::vector<uint8_t> vips_buffer(pixels.size(), 0);
    auto vips = [&](bool keep) {
        VipsImage *out = nullptr;
        if (vips_linear(in, &out, a, b, 4, "uchar", TRUE, nullptr))
            vips_error_exit("linear");
        VipsImage *memory =
            vips_image_new_from_memory(vips_buffer.data(), vips_buffer.size(), SIDE, SIDE, 4, VIPS_FORMAT_UCHAR);
        if (vips_image_write(out, memory))
            vips_error_exit("write");
        if (keep)
            vips_out = vips_buffer;
        g_object_unref(memory);
        g_object_unref(out);
    };
    cv::Mat cv_in(SIDE, SIDE, CV_8UC4, pixels.data());
    cv::Mat cv_out;
    auto opencv = [&] {
        cv_out = cv::Mat();
        cv::add(cv_in, cv::Scalar(0, 20, 20, 20), cv_out);
    };

    // The same bytes on every side.
    ours();
    std::vector<uint8_t> our_out(pixels.size());
    transferPeerImage(store, our_out, false);
    store.commit();
    vips(true);
    opencv();
    oursFile();
    std::vector<uint8_t> file_out(pixels.size());
    transferPeerImage(file, file_out, false);
    file.rollback();
    const bool same_file = file_out == our_out;
    const bool same_vips = vips_out == our_out;
    const bool same_cv = std::memcmp(cv_out.data, our_out.data(), our_out.size()) == 0;
    std::printf("same bytes: libvips %s, OpenCV %s, our raster file %s; %d cores, threads: ours %d, libvips %d\n",
                same_vips ? "yes" : "NO", same_cv ? "yes" : "NO", same_file ? "yes" : "NO",
                int(std::thread::hardware_concurrency()),
                workerCount(), vips_concurrency_get());

    struct LINE {
        const char *name;
        int ourThreads;
        int vipsThreads;
        int cvThreads;
        std::function<void()> peer;
        bool file = false;
    };
    // "Every thread" is our default count (LW_THREADS, else the cores); the
    // peer on such a line gets the same count, so no line pits our threads
    // against a single-threaded peer.
    setWorkerCount(0);
    const int every = workerCount();
    const int vips_default = every;
    const LINE lines[] = {
        {"libvips vips_linear, default threads", 0, vips_default, 1, [&] { vips(false); }},
        {"libvips vips_linear, one thread", 1, 1, 1, [&] { vips(false); }},
        {"OpenCV cv::add", 1, 1, 1, opencv},
        {"OpenCV cv::add, both on every thread", 0, 1, every, opencv},
        {"OpenCV cv::add, ours through a raster file", 1, 1, 1, opencv, true},
        {"OpenCV cv::add, both on every thread, ours through a raster file", 0, 1, every, opencv, true},
    };
    std::printf("| peer | ours threads | peer threads | ours s | peer s | median ours / peer |\n|---|---:|---:|---:|---:|---:|\n");
    for (const LINE &line : lines) {
        setWorkerCount(line.ourThreads);
        vips_concurrency_set(line.vipsThreads);
        cv::setNumThreads(line.cvThreads);
        const int peer_threads = line.vipsThreads != 1 ? line.vipsThreads : line.cvThreads;
        const PEER_ROUNDS t = line.file ? interleavedRounds(rounds, oursFile, [&] {
            file.rollback();
            stopOnError("rollback");
        }, line.peer) : interleavedRounds(rounds, ours, [&] {
            store.commit();
            stopOnError("commit");
        }, line.peer);
        std::printf("| %s | %d | %d | %.4f | %.4f | %.2f |\n", line.name, workerCount(), peer_threads, t.ours, t.peer,
                    t.ratio);
        std::fflush(stdout);
    }
    setWorkerCount(0);
    g_object_unref(in);
    delete session;
    file.close(FALSE);
    std::remove(file_name.c_str());
    return same_vips && same_cv && same_file ? 0 : 1;
}
