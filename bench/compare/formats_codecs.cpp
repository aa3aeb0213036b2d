// Decoding and encoding a 4000 x 3000 colour picture, in one process:
// JPEG through our imaging layer against libjpeg-turbo called directly
// (the same file, the same quality, so the ratio is our overhead), and
// BMP through our reader and writer against ImageMagick's MagickWand.
//
// Each side does the whole job: our decodes deliver every 128 x 128 tile
// of pixel type 1 (as a picture's store reads them), libjpeg-turbo fills
// an RGB buffer, MagickWand reads the file and exports its pixels as RGB
// bytes; our encodes write the file from a pixel store, libjpeg-turbo from
// an RGB buffer, MagickWand constitutes its image from an RGB buffer and
// writes it.  Start-up (library initialisation, making the source pixels
// and files) is outside the timing; the sides alternate within each round
// and the figure is the median over the rounds of the per-round ratio
// ours / peer (below 1: we are faster).
//
// Built with -DLW_COMPARE=ON (bench/compare/compare_formats.sh); never part
// of the ordinary build.
// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <wand/MagickWand.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_user_folders.h"
#include "bench/compare/formats_bench_common.h"
#include "editor/session.h"
#include "formats/bmp_raster_file.h"
#include "formats/cfile_io.h"
#include "formats/export_options.h"
#include "formats/jpeg_raster_file.h"
#include "foundation/error_slots.h"
#include "foundation/ty_path.h"
#include "kernels/otype.h"
#include "pixels/pix_store.h"
#include "pixels/simple_raster.h"
#include "platform/file_system.h"
#include "platform/imaging_library.h"
#include "platform/temp_folder.h"

namespace {

constexpr uint32_t W = 4000, H = 3000;
constexpr int32_t FACTOR = 10;  // our quality factor; libjpeg quality jpegQualityOf(10)

// The peers' decodes fill a buffer of their own, made afresh each time,
// or (given one) a buffer whose memory was touched before, which leaves
// the codec's own work alone: ours delivers tiles through buffers it
// reuses and never holds the whole image.
void peerJpegDecode(const std::string &path, std::vector<uint8_t> *reused = nullptr)
{
    std::vector<uint8_t> own;
    std::vector<uint8_t> &rgb = reused != nullptr ? *reused : own;
    FILE *in = std::fopen(path.c_str(), "rb");
    jpeg_decompress_struct d;
    jpeg_error_mgr err;
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_stdio_src(&d, in);
    jpeg_read_header(&d, TRUE);
    d.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d);
    rgb.resize(size_t(d.output_width) * d.output_height * 3);
    while (d.output_scanline < d.output_height) {
        JSAMPROW row = rgb.data() + size_t(d.output_scanline) * d.output_width * 3;
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    std::fclose(in);
}

void peerJpegEncode(const std::string &path, const std::vector<uint8_t> &rgb)
{
    FILE *out = std::fopen(path.c_str(), "wb");
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, out);
    c.image_width = W;
    c.image_height = H;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, IMAGING_LIBRARY::jpegQualityOf(FACTOR), TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < H) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.data() + size_t(c.next_scanline) * W * 3);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(out);
}

void peerBmpDecode(const std::string &path)
{
    std::vector<uint8_t> rgb;
    MagickWand *wand = NewMagickWand();
    MagickReadImage(wand, path.c_str());
    rgb.resize(size_t(W) * H * 3);
    MagickExportImagePixels(wand, 0, 0, W, H, "RGB", CharPixel, rgb.data());
    DestroyMagickWand(wand);
}

void peerBmpEncode(const std::string &path, const std::vector<uint8_t> &rgb)
{
    MagickWand *wand = NewMagickWand();
    MagickConstituteImage(wand, W, H, "RGB", CharPixel, rgb.data());
    MagickSetImageFormat(wand, "BMP3");
    MagickWriteImage(wand, ("BMP3:" + path).c_str());
    DestroyMagickWand(wand);
}

}  // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    MagickWandGenesis();
    useBenchUserFolders();
    const std::string folder = systemTempFolder() + "lw-formats-bench-" + std::to_string(currentProcessId()) + "/";
    createFolder(folder.c_str());
    SESSION::setScratchFolder(folder.c_str());
    auto session = std::make_unique<SESSION>();

    // The source: a smooth gradient with fine detail, in a store and as RGB.
    std::vector<uint8_t> rgb;
    std::unique_ptr<PIX_STORE> store = benchSource(W, H, &rgb);
    const std::string jpeg = folder + "source.jpg", bmp = folder + "source.bmp";
    const std::string jpeg_out = folder + "out.jpg", bmp_out = folder + "out.bmp";
    peerJpegEncode(jpeg, rgb);
    peerBmpEncode(bmp, rgb);

    std::vector<double> jd, jw, je, bd, be;
    std::vector<uint8_t> reused;
    peerJpegDecode(jpeg, &reused);
    for (int r = 0; r < rounds; ++r) {
        TY_PATH jp(jpeg.c_str()), bp(bmp.c_str()), jo(jpeg_out.c_str()), bo(bmp_out.c_str());
        const double ours_jd = benchSeconds([&] { JPEG_RASTER_FILE f(&jp); benchReadTiles(f); });
        const double peer_jd = benchSeconds([&] { peerJpegDecode(jpeg); });
        const double peer_jw = benchSeconds([&] { peerJpegDecode(jpeg, &reused); });
        const double peer_je = benchSeconds([&] { peerJpegEncode(jpeg_out, rgb); });
        const double ours_je = benchSeconds([&] {
            JPEG_RASTER_FILE f(&jo);
            EXPORT_OPTIONS options;
            options.format_value = FACTOR;
            f.create(store.get(), &options);
            benchFail("JPEG encode");
        });
        const double ours_bd = benchSeconds([&] { BMP_RASTER_FILE f(&bp); benchReadTiles(f); });
        const double peer_bd = benchSeconds([&] { peerBmpDecode(bmp); });
        const double peer_be = benchSeconds([&] { peerBmpEncode(bmp_out, rgb); });
        const double ours_be = benchSeconds([&] {
            BMP_RASTER_FILE f(&bo);
            EXPORT_OPTIONS options;
            f.create(store.get(), &options);
            benchFail("BMP encode");
        });
        jd.push_back(ours_jd / peer_jd);
        jw.push_back(ours_jd / peer_jw);
        je.push_back(ours_je / peer_je);
        bd.push_back(ours_bd / peer_bd);
        be.push_back(ours_be / peer_be);
        std::printf("round %d: JPEG decode %.3f / %.3f s (%.3f s into a used buffer), encode %.3f / %.3f s; BMP decode %.3f / %.3f s, "
                    "encode %.3f / %.3f s (ours / peer)\n",
                    r + 1, ours_jd, peer_jd, peer_jw, ours_je, peer_je, ours_bd, peer_bd, ours_be, peer_be);
    }
    std::printf("\n| 4000 x 3000 RGB | ours / peer (median of %d rounds) |\n|---|---:|\n", rounds);
    std::printf("| JPEG decode vs libjpeg-turbo | %.2f |\n| JPEG decode vs libjpeg-turbo into a used buffer | %.2f |\n"
                "| JPEG encode vs libjpeg-turbo | %.2f |\n",
                benchMedian(jd), benchMedian(jw), benchMedian(je));
    std::printf("| BMP decode vs MagickWand | %.2f |\n| BMP encode vs MagickWand | %.2f |\n", benchMedian(bd), benchMedian(be));
    store.reset();
    session.reset();
    for (const std::string &f : {jpeg, bmp, jpeg_out, bmp_out}) deleteFile(f.c_str());
    removeFolderIfEmpty(folder.c_str());
    MagickWandTerminus();
    return 0;
}
