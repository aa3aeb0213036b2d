// Decoding and encoding a 4000 x 3000 colour picture as TIFF and as
// Photoshop 3.0, in one process: TIFF through our reader and writer
// against libtiff called directly, raw and LZW with horizontal
// differencing (the same file for both decoders, the same strips of one
// row, as our writer lays them out for this width, for both encoders), and
// Photoshop raw planes against ImageMagick's MagickWand.
//
// Each side does the whole job: our decodes deliver every 128 x 128 tile
// of pixel type 1 (as a picture's store reads them), libtiff fills an RGB
// buffer strip by strip, MagickWand reads the file and exports its pixels
// as RGB bytes; our encodes write the file from a pixel store, libtiff and
// MagickWand from an RGB buffer.  Start-up (library initialisation, making
// the source pixels and files) is outside the timing; the sides alternate
// within each round and the figure is the median over the rounds of the
// per-round ratio ours / peer (below 1: we are faster).
//
// Built with -DLW_COMPARE_TIFF=ON (bench/compare/compare_tiff_psd.sh);
// never part of the ordinary build.
#include <tiffio.h>
#include <wand/MagickWand.h>

#include <algorithm>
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
#include "formats/ps30_raster_file.h"
#include "formats/tiff_raster_file.h"
#include "foundation/error_slots.h"
#include "foundation/ty_path.h"
#include "kernels/otype.h"
#include "pixels/pix_store.h"
#include "pixels/simple_raster.h"
#include "platform/file_system.h"
#include "platform/temp_folder.h"

namespace {

constexpr uint32_t W = 4000, H = 3000;

void peerTiffDecode(const std::string &path)
{
    TIFF *tif = TIFFOpen(path.c_str(), "r");
    if (tif == nullptr) std::exit(1);
    std::vector<uint8_t> rgb(size_t(W) * H * 3);
    const tstrip_t strips = TIFFNumberOfStrips(tif);
    tmsize_t at = 0;
    for (tstrip_t s = 0; s < strips; ++s) {
        const tmsize_t got = TIFFReadEncodedStrip(tif, s, rgb.data() + at, tmsize_t(rgb.size()) - at);
        if (got < 0) std::exit(1);
        at += got;
    }
    TIFFClose(tif);
}

void peerTiffEncode(const std::string &path, const std::vector<uint8_t> &rgb, bool lzw)
{
    TIFF *tif = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, W);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, H);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFF_RASTER_FILE::rowsPerWrittenStrip(W, 3));
    TIFFSetField(tif, TIFFTAG_COMPRESSION, lzw ? COMPRESSION_LZW : COMPRESSION_NONE);
    if (lzw) TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    const uint32_t rows = TIFF_RASTER_FILE::rowsPerWrittenStrip(W, 3);
    for (uint32_t y = 0, s = 0; y < H; y += rows, ++s) {
        const uint32_t n = std::min(rows, H - y);
        // libtiff differences the strip in place, so it gets a copy as ours
        // does.
        std::vector<uint8_t> strip(rgb.begin() + ptrdiff_t(size_t(y) * W * 3),
                                   rgb.begin() + ptrdiff_t(size_t(y + n) * W * 3));
        TIFFWriteEncodedStrip(tif, s, strip.data(), tmsize_t(strip.size()));
    }
    TIFFClose(tif);
}

void peerPsdDecode(const std::string &path)
{
    std::vector<uint8_t> rgb(size_t(W) * H * 3);
    MagickWand *wand = NewMagickWand();
    MagickReadImage(wand, path.c_str());
    MagickExportImagePixels(wand, 0, 0, W, H, "RGB", CharPixel, rgb.data());
    DestroyMagickWand(wand);
}

void peerPsdEncode(const std::string &path, const std::vector<uint8_t> &rgb)
{
    MagickWand *wand = NewMagickWand();
    MagickConstituteImage(wand, W, H, "RGB", CharPixel, rgb.data());
    MagickSetImageCompression(wand, NoCompression);
    MagickWriteImage(wand, ("PSD:" + path).c_str());
    DestroyMagickWand(wand);
}

}  // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    MagickWandGenesis();
    TIFFSetWarningHandler(nullptr);
    useBenchUserFolders();
    const std::string folder = systemTempFolder() + "lw-tiff-bench-" + std::to_string(currentProcessId()) + "/";
    createFolder(folder.c_str());
    SESSION::setScratchFolder(folder.c_str());
    auto session = std::make_unique<SESSION>();
    // The source: a smooth gradient with fine detail, in a store and as RGB.
    std::vector<uint8_t> rgb;
    std::unique_ptr<PIX_STORE> store = benchSource(W, H, &rgb);
    const std::string raw = folder + "raw.tif", lzw = folder + "lzw.tif", psd = folder + "source.psd";
    const std::string out_tif = folder + "out.tif", out_psd = folder + "out.psd";
    peerTiffEncode(raw, rgb, false);
    peerTiffEncode(lzw, rgb, true);
    peerPsdEncode(psd, rgb);
    struct JOB {
        const char *name;
        std::function<void()> ours, peer;
        std::vector<double> ratios;
    };
    auto ourTiffEncode = [&](bool compressed) {
        TY_PATH where(out_tif.c_str());
        TIFF_RASTER_FILE f(&where);
        EXPORT_OPTIONS options;
        options.use_lzw = compressed ? TRUE : FALSE;
        options.intel_byte_order = TRUE;
        options.format_value = 2;
        f.create(store.get(), &options);
        benchFail("TIFF encode");
    };
    std::vector<JOB> jobs = {
        {"TIFF raw decode vs libtiff", [&] { TY_PATH p(raw.c_str()); TIFF_RASTER_FILE f(&p); benchReadTiles(f); },
         [&] { peerTiffDecode(raw); }, {}},
        {"TIFF LZW + predictor decode vs libtiff",
         [&] { TY_PATH p(lzw.c_str()); TIFF_RASTER_FILE f(&p); benchReadTiles(f); }, [&] { peerTiffDecode(lzw); }, {}},
        {"TIFF raw encode vs libtiff", [&] { ourTiffEncode(false); }, [&] { peerTiffEncode(out_tif, rgb, false); }, {}},
        {"TIFF LZW + predictor encode vs libtiff", [&] { ourTiffEncode(true); },
         [&] { peerTiffEncode(out_tif, rgb, true); }, {}},
        {"PSD raw decode vs MagickWand", [&] { TY_PATH p(psd.c_str()); PS30_RASTER_FILE f(&p); benchReadTiles(f); },
         [&] { peerPsdDecode(psd); }, {}},
        {"PSD raw encode vs MagickWand",
         [&] {
             TY_PATH where(out_psd.c_str());
             PS30_RASTER_FILE f(&where);
             EXPORT_OPTIONS options;
             f.create(store.get(), &options);
             benchFail("PSD encode");
         },
         [&] { peerPsdEncode(out_psd, rgb); }, {}},
    };
    // A second argument keeps only the jobs whose names hold it (to
    // profile one of them).
    if (argc > 2)
        jobs.erase(std::remove_if(jobs.begin(), jobs.end(),
                                  [&](const JOB &job) { return std::string(job.name).find(argv[2]) == std::string::npos; }),
                   jobs.end());
    for (int r = 0; r < rounds; ++r) {
        std::printf("round %d:", r + 1);
        for (JOB &job : jobs) {
            // The sides alternate which goes first.
            double ours = 0, peer = 0;
            if (r % 2 == 0) {
                ours = benchSeconds(job.ours);
                peer = benchSeconds(job.peer);
            } else {
                peer = benchSeconds(job.peer);
                ours = benchSeconds(job.ours);
            }
            job.ratios.push_back(ours / peer);
            std::printf(" %.3f / %.3f s;", ours, peer);
        }
        std::printf(" (ours / peer)\n");
    }
    std::printf("\n| 4000 x 3000 RGB | ours / peer (median of %d rounds) |\n|---|---:|\n", rounds);
    for (const JOB &job : jobs) std::printf("| %s | %.2f |\n", job.name, benchMedian(job.ratios));
    store.reset();
    session.reset();
    for (const std::string &f : {raw, lzw, psd, out_tif, out_psd}) deleteFile(f.c_str());
    removeFolderIfEmpty(folder.c_str());
    MagickWandTerminus();
    return 0;
}
