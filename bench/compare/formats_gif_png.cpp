// GIF, PNG and colour quantisation of a 4000 x 3000 picture, in one
// process:
// - GIF decode: our reader delivering every 128 x 128 tile of pixel type 1
//   against giflib reading the file (DGifSlurp) and expanding its indices
//   through the colour map into RGB.  Both read the same file (ours).
// - GIF encode: our writer from a pixel store, with the palette already
//   built and shared (so it maps each pixel through the quantiser's cache
//   and codes it), against giflib coding the same indices with the same
//   palette (EGifPutLine).
// - PNG decode: our reader (tiles, as above) against libpng reading RGB
//   rows; PNG encode: our writer (the RGBA form) from a pixel store against
//   libpng writing the same RGBA rows with the same default settings.
// - Quantiser: counting, a 256-colour build and the mapping of every pixel,
//   against libimagequant (quantize and remap, dithering off, speed 10);
//   also the PSNR of each result against the original.
// Start-up is outside the timing; the sides alternate within each round
// and each figure is the median of the per-round ratios ours / peer
// (below 1: we are faster).
//
// Built with -DLW_COMPARE=ON (bench/compare/compare_gif_png.sh); never part
// of the ordinary build.
#include <gif_lib.h>
#include <libimagequant.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_user_folders.h"
#include "bench/compare/formats_bench_common.h"
#include "editor/session.h"
#include "formats/color_quantizer.h"
#include "formats/export_options.h"
#include "formats/gif_raster_file.h"
#include "formats/png_raster_file.h"
#include "foundation/error_slots.h"
#include "foundation/ty_path.h"
#include "kernels/otype.h"
#include "pixels/pix_store.h"
#include "pixels/simple_raster.h"
#include "platform/file_system.h"
#include "platform/temp_folder.h"

namespace {

constexpr uint32_t W = 4000, H = 3000;

std::unique_ptr<PIX_STORE> storeOf(const std::vector<uint8_t> &rgba)
{
    std::unique_ptr<PIX_STORE> store(new SIMPLE_RASTER(nullptr));
    store->createWithBackground(W, H, OTYPE_RGBA, 72.0f, nullptr, 0, 0, 1, 0);
    std::vector<char> pixels(rgba.size());
    for (size_t i = 0; i < size_t(W) * H; ++i) {
        pixels[4 * i] = char(rgba[4 * i + 3]);
        for (int c = 0; c < 3; ++c) pixels[4 * i + 1 + size_t(c)] = char(rgba[4 * i + size_t(c)]);
    }
    store->setPixelBuffer(pixels.data(), BBOX(0, 0, int32_t(W) - 1, int32_t(H) - 1), PIX_STORE_REPLACE_PIXELS);
    benchFail("make a store");
    return store;
}

void peerGifDecode(const std::string &path)
{
    int error = 0;
    GifFileType *gif = DGifOpenFileName(path.c_str(), &error);
    if (gif == nullptr || DGifSlurp(gif) != GIF_OK) std::exit(2);
    const SavedImage &image = gif->SavedImages[0];
    const ColorMapObject *map = image.ImageDesc.ColorMap != nullptr ? image.ImageDesc.ColorMap : gif->SColorMap;
    std::vector<uint8_t> rgb(size_t(W) * H * 3);
    for (size_t i = 0; i < size_t(W) * H; ++i) {
        const GifColorType &c = map->Colors[image.RasterBits[i]];
        rgb[3 * i] = c.Red;
        rgb[3 * i + 1] = c.Green;
        rgb[3 * i + 2] = c.Blue;
    }
    DGifCloseFile(gif, &error);
}

void peerGifEncode(const std::string &path, const std::vector<uint8_t> &indices, const COLOR_QUANTIZER &q)
{
    int error = 0;
    GifFileType *gif = EGifOpenFileName(path.c_str(), false, &error);
    ColorMapObject *map = GifMakeMapObject(256, nullptr);
    for (int i = 0; i < 256; ++i) map->Colors[i] = GifColorType{q.palette[i][1], q.palette[i][2], q.palette[i][3]};
    EGifPutScreenDesc(gif, int(W), int(H), 8, 0, map);
    EGifPutImageDesc(gif, 0, 0, int(W), int(H), false, nullptr);
    for (uint32_t y = 0; y < H; ++y)
        EGifPutLine(gif, const_cast<GifPixelType *>(indices.data() + size_t(y) * W), int(W));
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
}

void peerPngDecode(const std::string &path)
{
    FILE *in = std::fopen(path.c_str(), "rb");
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, in);
    png_read_info(png, info);
    png_set_strip_alpha(png);
    png_read_update_info(png, info);
    std::vector<uint8_t> rgb(size_t(W) * H * 3);
    std::vector<png_bytep> rows(H);
    for (uint32_t y = 0; y < H; ++y) rows[y] = rgb.data() + size_t(y) * W * 3;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(in);
}

void peerPngEncode(const std::string &path, const std::vector<uint8_t> &rgba)
{
    FILE *out = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, out);
    png_set_IHDR(png, info, W, H, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The peer gets its own copy of the rows, as ours builds its rows.
    std::vector<uint8_t> copy(rgba);
    std::vector<png_bytep> rows(H);
    for (uint32_t y = 0; y < H; ++y) rows[y] = copy.data() + size_t(y) * W * 4;
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
}

double psnr(const std::vector<uint8_t> &rgba, const std::function<const uint8_t *(size_t)> &colorOf)
{
    double sum = 0;
    for (size_t i = 0; i < size_t(W) * H; ++i) {
        const uint8_t *c = colorOf(i);
        for (int k = 0; k < 3; ++k) {
            const double d = double(rgba[4 * i + size_t(k)]) - c[k];
            sum += d * d;
        }
    }
    const double mse = sum / (double(W) * H * 3);
    return 10.0 * std::log10(255.0 * 255.0 / std::max(mse, 1e-9));
}

}  // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    useBenchUserFolders();
    const std::string folder = systemTempFolder() + "lw-gif-png-bench-" + std::to_string(currentProcessId()) + "/";
    createFolder(folder.c_str());
    SESSION::setScratchFolder(folder.c_str());
    auto session = std::make_unique<SESSION>();

    // A photograph-like source: smooth gradients with noise, RGBA.
    std::vector<uint8_t> photo(size_t(W) * H * 4);
    uint32_t seed = 12345;
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x) {
            seed = seed * 1103515245u + 12345u;
            const int noise = int((seed >> 24) & 15) - 8;
            uint8_t *p = photo.data() + (size_t(y) * W + x) * 4;
            p[0] = uint8_t(std::clamp(int(x * 255 / W) + noise, 0, 255));
            p[1] = uint8_t(std::clamp(int(y * 255 / H) - noise, 0, 255));
            p[2] = uint8_t(std::clamp(int(128 + 100 * std::sin(double(x + y) / 300.0)) + noise, 0, 255));
            p[3] = 255;
        }
    std::unique_ptr<PIX_STORE> photoStore = storeOf(photo);
    // Our quantiser counts pixels in the store's layout (opacity first).
    std::vector<uint8_t> argb(photo.size());
    for (size_t i = 0; i < size_t(W) * H; ++i) {
        argb[4 * i] = photo[4 * i + 3];
        for (size_t c = 0; c < 3; ++c) argb[4 * i + 1 + c] = photo[4 * i + c];
    }

    // The GIF side's shared palette, and the indices giflib codes.
    COLOR_QUANTIZER *shared = nullptr;
    photoStore->open(FALSE);
    GIF_RASTER_FILE::setIndexColorTable(photoStore.get(), &shared, 256, nullptr, FALSE);
    photoStore->close(FALSE);
    benchFail("build the palette");
    const COLOR_QUANTIZER &palette = *shared;
    std::vector<uint8_t> indices(size_t(W) * H);
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = shared->indexOf(photo[4 * i], photo[4 * i + 1], photo[4 * i + 2], FALSE);
    GIF_RASTER_FILE::setSharedQuantizer(&shared);

    const std::string gif = folder + "source.gif", gif_out = folder + "out.gif", gif_peer = folder + "peer.gif";
    const std::string png = folder + "source.png", png_out = folder + "out.png", png_peer = folder + "peer.png";
    {
        TY_PATH g(gif.c_str()), p(png.c_str());
        GIF_RASTER_FILE gf(&g);
        EXPORT_OPTIONS options;
        gf.create(photoStore.get(), &options);
        PNG_RASTER_FILE pf(&p);
        pf.create(photoStore.get(), &options);
        benchFail("write the sources");
    }

    // A second argument "gif" times the GIF codec alone.
    const bool gif_only = argc > 2 && std::string(argv[2]) == "gif";
    std::vector<double> gd, ge, pd, pe, qz;
    double ours_psnr = 0, peer_psnr = 0;
    for (int r = 0; r < rounds; ++r) {
        TY_PATH gp(gif.c_str()), go(gif_out.c_str()), pp(png.c_str()), po(png_out.c_str());
        const double ours_gd = benchSeconds([&] { GIF_RASTER_FILE f(&gp); benchReadTiles(f); });
        const double peer_gd = benchSeconds([&] { peerGifDecode(gif); });
        const double peer_ge = benchSeconds([&] { peerGifEncode(gif_peer, indices, palette); });
        const double ours_ge = benchSeconds([&] {
            GIF_RASTER_FILE f(&go);
            EXPORT_OPTIONS options;
            f.create(photoStore.get(), &options);
            benchFail("GIF encode");
        });
        if (gif_only) {
            gd.push_back(ours_gd / peer_gd);
            ge.push_back(ours_ge / peer_ge);
            std::printf("round %d: GIF decode %.3f / %.3f s, encode %.3f / %.3f s (ours / peer)\n", r + 1, ours_gd,
                        peer_gd, ours_ge, peer_ge);
            continue;
        }
        const double ours_pd = benchSeconds([&] { PNG_RASTER_FILE f(&pp); benchReadTiles(f); });
        const double peer_pd = benchSeconds([&] { peerPngDecode(png); });
        const double peer_pe = benchSeconds([&] { peerPngEncode(png_peer, photo); });
        const double ours_pe = benchSeconds([&] {
            PNG_RASTER_FILE f(&po);
            EXPORT_OPTIONS options;
            f.create(photoStore.get(), &options);
            benchFail("PNG encode");
        });
        std::vector<uint8_t> ours_map(size_t(W) * H), peer_map(size_t(W) * H);
        COLOR_QUANTIZER ours(FALSE);
        const double ours_q = benchSeconds([&] {
            ours.reset();
            ours.color_count = 256;
            ours.addPixels(argb.data(), 4, size_t(W) * H);
            ours.build(nullptr, 256, 3, nullptr);
            for (size_t i = 0; i < ours_map.size(); ++i)
                ours_map[i] = ours.indexOf(photo[4 * i], photo[4 * i + 1], photo[4 * i + 2], FALSE);
        });
        liq_attr *attr = liq_attr_create();
        liq_result *result = nullptr;
        liq_image *image = nullptr;
        const double peer_q = benchSeconds([&] {
            liq_set_max_colors(attr, 256);
            liq_set_speed(attr, 10);
            image = liq_image_create_rgba(attr, photo.data(), int(W), int(H), 0);
            if (liq_image_quantize(image, attr, &result) != LIQ_OK) std::exit(3);
            liq_set_dithering_level(result, 0);
            liq_write_remapped_image(result, image, peer_map.data(), peer_map.size());
        });
        const liq_palette *peer_palette = liq_get_palette(result);
        ours_psnr = psnr(photo, [&](size_t i) { return ours.palette[ours_map[i]] + 1; });
        peer_psnr = psnr(photo, [&](size_t i) { return &peer_palette->entries[peer_map[i]].r; });
        liq_result_destroy(result);
        liq_image_destroy(image);
        liq_attr_destroy(attr);
        gd.push_back(ours_gd / peer_gd);
        ge.push_back(ours_ge / peer_ge);
        pd.push_back(ours_pd / peer_pd);
        pe.push_back(ours_pe / peer_pe);
        qz.push_back(ours_q / peer_q);
        std::printf("round %d: GIF decode %.3f / %.3f s, encode %.3f / %.3f s; PNG decode %.3f / %.3f s, encode "
                    "%.3f / %.3f s; quantise %.3f / %.3f s (ours / peer)\n",
                    r + 1, ours_gd, peer_gd, ours_ge, peer_ge, ours_pd, peer_pd, ours_pe, peer_pe, ours_q, peer_q);
    }
    std::printf("\n| 4000 x 3000 | ours / peer (median of %d rounds) |\n|---|---:|\n", rounds);
    std::printf("| GIF decode vs giflib | %.2f |\n| GIF encode vs giflib | %.2f |\n", benchMedian(gd), benchMedian(ge));
    if (!gif_only) {
        std::printf("| PNG decode vs libpng | %.2f |\n| PNG encode vs libpng | %.2f |\n", benchMedian(pd), benchMedian(pe));
        std::printf("| quantise + map vs libimagequant | %.2f |\n", benchMedian(qz));
        std::printf("PSNR of the 256-colour result: ours %.2f dB, libimagequant %.2f dB\n", ours_psnr, peer_psnr);
    }
    GIF_RASTER_FILE::setSharedQuantizer(nullptr);
    photoStore.reset();
    session.reset();
    for (const std::string &f : {gif, gif_out, gif_peer, png, png_out, png_peer}) deleteFile(f.c_str());
    removeFolderIfEmpty(folder.c_str());
    return 0;
}
