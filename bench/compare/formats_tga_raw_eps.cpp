// Targa and raw decoding and encoding of a 4000 x 3000 RGB picture, and EPS
// writing, against ImageMagick's MagickWand, in one process.
//
// Our decodes deliver every 128 x 128 tile of pixel type 1 (as a picture's
// store reads them); MagickWand reads the file and exports its pixels as
// RGB bytes (the raw file named "rgb:" with its size and depth).  Our
// encodes write the file from a pixel store; MagickWand constitutes its
// image from an RGB buffer and writes it (Targa 24 bits uncompressed,
// raw RGB, EPS level 1 with hex data as ours).  Start-up, the source
// pixels and the files read are made outside the timing; the sides
// alternate within each round and the figure is the median over the
// rounds of the per-round ratio ours / peer (below 1: we are faster).
//
// Built with -DLW_COMPARE=ON (bench/compare/compare_tga_raw_eps.sh); never
// part of the ordinary build.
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
#include "formats/eps_raster_file.h"
#include "formats/export_options.h"
#include "formats/raw_raster_file.h"
#include "formats/tga_raster_file.h"
#include "foundation/error_slots.h"
#include "foundation/ty_path.h"
#include "pixels/pix_store.h"
#include "platform/file_system.h"
#include "platform/temp_folder.h"

namespace {

constexpr uint32_t W = 4000, H = 3000;

void magickDecode(const std::string &name)
{
    std::vector<uint8_t> rgb(size_t(W) * H * 3);
    MagickWand *wand = NewMagickWand();
    MagickSetSize(wand, W, H);
    MagickSetDepth(wand, 8);
    if (MagickReadImage(wand, name.c_str()) == MagickFalse) {
        std::fprintf(stderr, "MagickWand cannot read %s\n", name.c_str());
        std::exit(1);
    }
    MagickExportImagePixels(wand, 0, 0, W, H, "RGB", CharPixel, rgb.data());
    DestroyMagickWand(wand);
}

void magickEncode(const std::string &name, const std::vector<uint8_t> &rgb, const char *format)
{
    MagickWand *wand = NewMagickWand();
    MagickConstituteImage(wand, W, H, "RGB", CharPixel, rgb.data());
    MagickSetImageDepth(wand, 8);
    MagickSetImageCompression(wand, NoCompression);
    MagickSetImageFormat(wand, format);
    if (MagickWriteImage(wand, name.c_str()) == MagickFalse) {
        ExceptionType type;
        char *reason = MagickGetException(wand, &type);
        std::fprintf(stderr, "MagickWand cannot write %s: %s\n", name.c_str(), reason);
        std::exit(1);
    }
    DestroyMagickWand(wand);
}

RAW_IMPORT_SETTINGS rawSettings()
{
    RAW_IMPORT_SETTINGS settings;
    settings.channels = 3;
    settings.width = W;
    settings.height = H;
    return settings;
}

}  // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    MagickWandGenesis();
    // Distributions' ImageMagick policies refuse the PostScript coders; this
    // process may write EPS, or the peer's EPS "write" would cost nothing.
    ExceptionInfo *policy_error = AcquireExceptionInfo();
    SetMagickSecurityPolicy("<policymap><policy domain=\"coder\" rights=\"read|write\" pattern=\"EPS\"/>"
                            "</policymap>",
                            policy_error);
    DestroyExceptionInfo(policy_error);
    useBenchUserFolders();
    const std::string folder = systemTempFolder() + "lw-tga-raw-eps-bench-" + std::to_string(currentProcessId()) + "/";
    createFolder(folder.c_str());
    SESSION::setScratchFolder(folder.c_str());
    auto session = std::make_unique<SESSION>();

    std::vector<uint8_t> rgb;
    std::unique_ptr<PIX_STORE> store = benchSource(W, H, &rgb);
    const std::string tga = folder + "source.tga", raw = folder + "source.raw";
    const std::string tga_out = folder + "out.tga", raw_out = folder + "out.raw", eps_out = folder + "out.eps";
    magickEncode("tga:" + tga, rgb, "TGA");
    magickEncode("rgb:" + raw, rgb, "RGB");

    std::vector<double> td, te, rd, re, ee;
    for (int r = 0; r < rounds; ++r) {
        TY_PATH tp(tga.c_str()), rp(raw.c_str()), to(tga_out.c_str()), ro(raw_out.c_str()), eo(eps_out.c_str());
        const double ours_td = benchSeconds([&] { TGA_RASTER_FILE f(&tp); benchReadTiles(f); });
        const double peer_td = benchSeconds([&] { magickDecode("tga:" + tga); });
        const double peer_te = benchSeconds([&] { magickEncode("tga:" + tga_out, rgb, "TGA"); });
        const double ours_te = benchSeconds([&] {
            TGA_RASTER_FILE f(&to);
            EXPORT_OPTIONS options;
            options.targa_bits = 24;
            f.create(store.get(), &options);
            benchFail("Targa encode");
        });
        const double ours_rd = benchSeconds([&] {
            RAW_RASTER_FILE f(&rp);
            f.setImportSettings(rawSettings());
            benchReadTiles(f);
        });
        const double peer_rd = benchSeconds([&] { magickDecode("rgb:" + raw); });
        const double peer_re = benchSeconds([&] { magickEncode("rgb:" + raw_out, rgb, "RGB"); });
        const double ours_re = benchSeconds([&] {
            RAW_RASTER_FILE f(&ro);
            EXPORT_OPTIONS options;
            options.intel_byte_order = TRUE;
            f.create(store.get(), &options);
            benchFail("raw encode");
        });
        const double ours_ee = benchSeconds([&] {
            ENCAP_POSTSCRIPT_FILE f(&eo);
            f.exportStore(store.get(), "bench");
            benchFail("EPS encode");
        });
        const double peer_ee = benchSeconds([&] { magickEncode("eps:" + eps_out, rgb, "EPS"); });
        td.push_back(ours_td / peer_td);
        te.push_back(ours_te / peer_te);
        rd.push_back(ours_rd / peer_rd);
        re.push_back(ours_re / peer_re);
        ee.push_back(ours_ee / peer_ee);
        std::printf("round %d: Targa decode %.3f / %.3f s, encode %.3f / %.3f s; raw decode %.3f / %.3f s, "
                    "encode %.3f / %.3f s; EPS encode %.3f / %.3f s (ours / peer)\n",
                    r + 1, ours_td, peer_td, ours_te, peer_te, ours_rd, peer_rd, ours_re, peer_re, ours_ee, peer_ee);
    }
    std::printf("\n| 4000 x 3000 RGB, against MagickWand | ours / peer (median of %d rounds) |\n|---|---:|\n", rounds);
    std::printf("| Targa decode | %.2f |\n| Targa encode | %.2f |\n", benchMedian(td), benchMedian(te));
    std::printf("| raw decode | %.2f |\n| raw encode | %.2f |\n", benchMedian(rd), benchMedian(re));
    std::printf("| EPS encode | %.2f |\n", benchMedian(ee));
    store.reset();
    session.reset();
    for (const std::string &f : {tga, raw, tga_out, raw_out, eps_out}) deleteFile(f.c_str());
    removeFolderIfEmpty(folder.c_str());
    MagickWandTerminus();
    return 0;
}
