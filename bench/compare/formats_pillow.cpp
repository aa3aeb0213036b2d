// The codecs against Pillow, in one process: a 3000 x 2000 photograph-like
// picture decoded and encoded by our imaging layer and by Pillow's C
// decoders and encoders, which this program reaches through an embedded
// Python interpreter (one call into Pillow per job, a few microseconds
// against jobs of tens of milliseconds).  Both sides sit on the same
// libjpeg-turbo, zlib and libtiff, so the ratio is the overhead of each
// side's own pixel handling.
//
// The jobs: JPEG decode and encode (quality jpegQualityOf(10), the same
// on both sides), GIF decode, TIFF uncompressed encode and TIFF LZW
// decode.  The decoded files are written once by Pillow, untimed, so both
// sides read the same bytes.  Our decodes deliver every 128 x 128 tile of
// pixel type 1 (as a store made from the file reads them); Pillow's load
// the file into an image of its own (RGB for JPEG and TIFF, the palette
// indices for GIF, which ours expands to colour as well).  Our encodes
// write from a simple raster, Pillow's from an RGB image made beforehand.
// Start-up (the interpreter, importing Pillow, the source pixels and
// files) is outside the timing; the sides alternate within each round and
// the figure is the median over the rounds of the per-round ratio ours /
// Pillow (below 1: we are faster).
//
// Pillow's codecs run on one thread, so ours run on one thread too
// (setWorkerCount(1)); with the argument --all-threads each job gets a
// second line, labelled, with ours on the default threads (LW_THREADS,
// else the CPUs this process may use) against the same single-threaded
// Pillow.
//
// Built with -DLW_COMPARE_PILLOW=ON (bench/compare/compare_pillow.sh);
// never part of the ordinary build.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_user_folders.h"
#include "bench/compare/formats_bench_common.h"
#include "editor/session.h"
#include "formats/export_options.h"
#include "formats/gif_raster_file.h"
#include "formats/jpeg_raster_file.h"
#include "formats/tiff_raster_file.h"
#include "foundation/ty_path.h"
#include "foundation/worker_pool.h"
#include "platform/file_system.h"
#include "platform/imaging_library.h"
#include "platform/temp_folder.h"

namespace {

constexpr uint32_t W = 3000, H = 2000;
constexpr int32_t FACTOR = 10;

const char *const PILLOW_JOBS = R"PY(
from PIL import Image
def load(path):
    im = Image.open(path)
    im.load()
    return im.mode
def jpeg_encode(im, path, quality):
    im.save(path, "JPEG", quality=quality)
def tiff_raw_encode(im, path):
    im.save(path, "TIFF", compression="raw")
def make_sources(rgb, w, h, jpeg, gif, lzw, quality):
    im = Image.frombytes("RGB", (w, h), rgb)
    im.save(jpeg, "JPEG", quality=quality)
    im.quantize(256).save(gif, "GIF")
    im.save(lzw, "TIFF", compression="tiff_lzw")
    return im
)PY";

PyObject *g_jobs = nullptr;

PyObject *pillowJob(const char *name)
{
    PyObject *f = PyDict_GetItemString(g_jobs, name);
    if (f == nullptr) {
        std::fprintf(stderr, "no Pillow job %s\n", name);
        std::exit(1);
    }
    return f;
}

void pillowCheck(PyObject *result, const char *step)
{
    if (result != nullptr) {
        Py_DECREF(result);
        return;
    }
    PyErr_Print();
    std::fprintf(stderr, "Pillow failed: %s\n", step);
    std::exit(1);
}

// A photograph-like picture: smooth gradients and a slow wave with noise.
std::vector<uint8_t> photoLike()
{
    std::vector<uint8_t> rgb(size_t(W) * H * 3);
    uint32_t seed = 12345;
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x) {
            seed = seed * 1103515245u + 12345u;
            const int noise = int((seed >> 24) & 15) - 8;
            uint8_t *p = rgb.data() + (size_t(y) * W + x) * 3;
            p[0] = uint8_t(std::clamp(int(x * 255 / W) + noise, 0, 255));
            p[1] = uint8_t(std::clamp(int(y * 255 / H) - noise, 0, 255));
            p[2] = uint8_t(std::clamp(int(128 + 100 * std::sin(double(x + y) / 300.0)) + noise, 0, 255));
        }
    return rgb;
}

std::unique_ptr<PIX_STORE> storeOf(const std::vector<uint8_t> &rgb)
{
    std::unique_ptr<PIX_STORE> store(new SIMPLE_RASTER(nullptr));
    store->createWithBackground(W, H, OTYPE_RGBA, 72.0f, nullptr, 0, 0, 1, 0);
    std::vector<char> pixels(size_t(W) * H * 4);
    for (size_t i = 0; i < size_t(W) * H; ++i) {
        pixels[4 * i] = char(255);
        for (size_t c = 0; c < 3; ++c) pixels[4 * i + 1 + c] = char(rgb[3 * i + c]);
    }
    store->setPixelBuffer(pixels.data(), BBOX(0, 0, int32_t(W) - 1, int32_t(H) - 1), PIX_STORE_REPLACE_PIXELS);
    benchFail("make the source");
    return store;
}

struct Job {
    const char *name;
    std::function<void()> ours, peer;
    std::vector<double> ratios;
};

}  // namespace

int main(int argc, char **argv)
{
    // --all-threads may stand anywhere; the other arguments keep their places.
    bool all_threads = false;
    std::vector<char *> args;
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && std::string(argv[i]) == "--all-threads")
            all_threads = true;
        else
            args.push_back(argv[i]);
    }
    argc = int(args.size());
    argv = args.data();
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    useBenchUserFolders();
    const std::string folder = systemTempFolder() + "lw-pillow-bench-" + std::to_string(currentProcessId()) + "/";
    createFolder(folder.c_str());
    SESSION::setScratchFolder(folder.c_str());
    auto session = std::make_unique<SESSION>();

    Py_Initialize();
    g_jobs = PyDict_New();
    PyDict_SetItemString(g_jobs, "__builtins__", PyEval_GetBuiltins());
    pillowCheck(PyRun_String(PILLOW_JOBS, Py_file_input, g_jobs, g_jobs), "define the jobs");

    const std::vector<uint8_t> rgb = photoLike();
    std::unique_ptr<PIX_STORE> store = storeOf(rgb);
    const int quality = IMAGING_LIBRARY::jpegQualityOf(FACTOR);
    const std::string jpeg = folder + "source.jpg", gif = folder + "source.gif", lzw = folder + "source-lzw.tif";
    const std::string jpeg_ours = folder + "ours.jpg", jpeg_peer = folder + "peer.jpg";
    const std::string tiff_ours = folder + "ours.tif", tiff_peer = folder + "peer.tif";
    PyObject *image = PyObject_CallFunction(pillowJob("make_sources"), "y#IIsssi",
                                            reinterpret_cast<const char *>(rgb.data()), Py_ssize_t(rgb.size()), W,
                                            H, jpeg.c_str(), gif.c_str(), lzw.c_str(), quality);
    if (image == nullptr) pillowCheck(image, "write the sources");
    PyObject *load = pillowJob("load"), *jpegEncode = pillowJob("jpeg_encode"), *tiffEncode = pillowJob("tiff_raw_encode");

    auto oursDecode = [](const std::string &path, auto tag) {
        return [path] {
            TY_PATH p(path.c_str());
            typename decltype(tag)::type f(&p);
            benchReadTiles(f);
        };
    };
    auto peerDecode = [load](const std::string &path) {
        return [load, path] { pillowCheck(PyObject_CallFunction(load, "s", path.c_str()), "decode"); };
    };
    struct JpegTag { using type = JPEG_RASTER_FILE; };
    struct GifTag { using type = GIF_RASTER_FILE; };
    struct TiffTag { using type = TIFF_RASTER_FILE; };
    std::vector<Job> jobs = {
        {"JPEG decode", oursDecode(jpeg, JpegTag{}), peerDecode(jpeg), {}},
        {"JPEG encode",
         [&] {
             TY_PATH p(jpeg_ours.c_str());
             JPEG_RASTER_FILE f(&p);
             EXPORT_OPTIONS options;
             options.format_value = FACTOR;
             f.create(store.get(), &options);
             benchFail("JPEG encode");
         },
         [&] { pillowCheck(PyObject_CallFunction(jpegEncode, "Osi", image, jpeg_peer.c_str(), quality), "JPEG encode"); },
         {}},
        {"GIF decode", oursDecode(gif, GifTag{}), peerDecode(gif), {}},
        {"TIFF uncompressed encode",
         [&] {
             TY_PATH p(tiff_ours.c_str());
             TIFF_RASTER_FILE f(&p);
             EXPORT_OPTIONS options;
             options.use_lzw = FALSE;
             options.intel_byte_order = TRUE;
             options.format_value = 2;
             f.create(store.get(), &options);
             benchFail("TIFF encode");
         },
         [&] { pillowCheck(PyObject_CallFunction(tiffEncode, "Os", image, tiff_peer.c_str()), "TIFF encode"); },
         {}},
        {"TIFF LZW decode", oursDecode(lzw, TiffTag{}), peerDecode(lzw), {}},
    };
    // Ours on one thread, as Pillow; the default threads only when asked.
    setWorkerCount(0);
    const int32_t default_threads = workerCount();
    setWorkerCount(1);
    std::vector<std::string> labels;
    if (all_threads) {
        const size_t one_thread_jobs = jobs.size();
        labels.reserve(one_thread_jobs);
        for (size_t i = 0; i < one_thread_jobs; ++i) {
            labels.push_back(std::string(jobs[i].name) + " (ours on " + std::to_string(default_threads) +
                             " threads)");
            std::function<void()> ours = jobs[i].ours;
            jobs.push_back({labels.back().c_str(),
                            [ours] {
                                setWorkerCount(0);
                                ours();
                                setWorkerCount(1);
                            },
                            jobs[i].peer,
                            {}});
        }
    }
    std::printf("ours on one thread%s; Pillow on one\n",
                all_threads ? " (on the default threads where labelled)" : "");
    // A second argument names one job (a prefix) to time alone; a third,
    // "ours" or "peer", runs one side only (for a profiler; no ratios).
    const std::string only = argc > 2 ? argv[2] : "";
    const std::string side = argc > 3 ? argv[3] : "";
    if (!side.empty()) {
        for (int r = 0; r < rounds; ++r)
            for (Job &job : jobs)
                if (only.empty() || std::string(job.name).rfind(only, 0) == 0)
                    std::printf("%s %s %.3f s\n", job.name, side.c_str(),
                                benchSeconds(side == "ours" ? job.ours : job.peer));
        jobs.clear();
    }
    for (int r = 0; r < rounds && !jobs.empty(); ++r) {
        std::printf("round %d:", r + 1);
        for (Job &job : jobs) {
            if (!only.empty() && std::string(job.name).rfind(only, 0) != 0) continue;
            // Alternate which side goes first so neither always meets a cold cache.
            double ours = 0, peer = 0;
            if (r % 2 == 0) {
                ours = benchSeconds(job.ours);
                peer = benchSeconds(job.peer);
            } else {
                peer = benchSeconds(job.peer);
                ours = benchSeconds(job.ours);
            }
            job.ratios.push_back(ours / peer);
            std::printf(" %s %.3f / %.3f s;", job.name, ours, peer);
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    std::printf("\n| %u x %u photo-like | ours / Pillow (median of %d rounds) |\n|---|---:|\n", W, H, rounds);
    for (const Job &job : jobs)
        if (!job.ratios.empty()) std::printf("| %s | %.2f |\n", job.name, benchMedian(job.ratios));
    Py_DECREF(image);
    Py_DECREF(g_jobs);
    Py_Finalize();
    store.reset();
    session.reset();
    for (const std::string &f : {jpeg, gif, lzw, jpeg_ours, jpeg_peer, tiff_ours, tiff_peer}) deleteFile(f.c_str());
    removeFolderIfEmpty(folder.c_str());
    return 0;
}
