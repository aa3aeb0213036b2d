// A textured colour fill of an 8192 x 6144 RGBA image: ours against pixman
// compositing the same solid through the texture as a repeating A8 mask,
// both sides in one process through their C APIs.
//
// Ours: the texture (a 256 x 256 one-byte image, a TEXTURE acquired for the
// whole image as its target) weakens every pixel of a buffer first filled
// with the colour, through one tile laid over the caller's buffer
// (TEXTURE::loadPixelData( TILE*, const BBOX& )); the fill is timed with
// it, and the attenuation alone is printed beside.  Pixman: SRC of a solid
// colour through an A8 mask image with NORMAL repeat holding 255 - t (our
// texture byte t keeps 255 - t of each byte) into an a8r8g8b8 image of its
// own.  Start-up (making the texture, the images and the session) is not
// timed; the sides run in interleaved rounds and the figure printed is the
// median over the rounds of the per-round ratio ours / pixman (below 1: we
// are faster).  The results are compared pixel by pixel: ours truncates,
// pixman rounds, so a byte may differ by one.
//
// Built with -DLW_COMPARE=ON; bench/compare/compare_texture.sh runs it.
#include <pixman.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/bench_user_folders.h"
#include "bench/compare/compare_timing.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "kernels/otype.h"
#include "picture/libraries/texture.h"
#include "pixels/raster_file.h"
#include "pixels/tile.h"

namespace {

constexpr int32_t WIDTH = 8192;
constexpr int32_t HEIGHT = 6144;
constexpr int32_t TEXTURE_SIDE = 256;
// Premultiplied opaque colour, alpha first in our bytes.
constexpr uint8_t COLOUR[4] = {255, 200, 100, 50};

unsigned char grain(uint32_t x, uint32_t y) { return static_cast<unsigned char>((x * 37u + y * 11u + (x ^ y)) & 0xFF); }

// The texture's image: grain(x, y) in one byte a pixel.
RASTER_FILE *makeImage()
{
    auto *image = new RASTER_FILE(Boolean(FALSE), nullptr, RASTER_FILE::newArgs());
    image->createDefault(TEXTURE_SIDE, TEXTURE_SIDE, OTYPE_MASK, 0, 0);
    uint32_t down = 0, across = 0;
    image->viewTileCounts(&down, &across);
    for (uint32_t r = 0; r < down && !errorPending(); ++r)
        for (uint32_t c = 0; c < across && !errorPending(); ++c) {
            TILE *tile = nullptr;
            image->editTile(int32_t(r), int32_t(c), &tile);
            if (tile == nullptr)
                break;
            TILE_LAYOUT layout;
            tile->viewLayout(&layout);
            for (int32_t y = 0; y < layout.height; ++y)
                for (int32_t x = 0; x < layout.width; ++x)
                    layout.data[y * layout.row_bytes + x] =
                        grain(uint32_t(layout.origin_x + x), uint32_t(layout.origin_y + y));
            image->releaseTile(tile);
        }
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    useBenchUserFolders();
    SESSION session;
    if (errorPending()) {
        std::fprintf(stderr, "session: %s\n", errorMessage[errorLevel]);
        return 1;
    }

    // Ours.
    TEXTURE texture("Grain", nullptr, TEXTURE::newArgs());
    texture.setRef(1, makeImage());
    const BBOX whole(0, 0, WIDTH - 1, HEIGHT - 1);
    texture.setTargetBBox(whole);
    texture.setTargetPixelType(OTYPE_RGBA);
    texture.acquire();
    std::vector<uint8_t> ours(size_t(WIDTH) * HEIGHT * 4);
    TILE tile(reinterpret_cast<char *>(ours.data()), whole, OTYPE_RGBA, 0, 0, 1);
    uint32_t colour_word = 0;
    std::memcpy(&colour_word, COLOUR, 4);
    auto *words = reinterpret_cast<uint32_t *>(ours.data());
    auto fill = [&] { std::fill(words, words + size_t(WIDTH) * HEIGHT, colour_word); };
    auto attenuate = [&] { texture.loadPixelData(&tile, whole); };

    // Pixman: a8r8g8b8 words hold alpha in the top byte.
    std::vector<uint32_t> theirs(size_t(WIDTH) * HEIGHT);
    pixman_image_t *dest = pixman_image_create_bits(PIXMAN_a8r8g8b8, WIDTH, HEIGHT, theirs.data(), WIDTH * 4);
    const pixman_color_t solid_colour = {uint16_t(COLOUR[1] * 257), uint16_t(COLOUR[2] * 257),
                                         uint16_t(COLOUR[3] * 257), uint16_t(COLOUR[0] * 257)};
    pixman_image_t *solid = pixman_image_create_solid_fill(&solid_colour);
    std::vector<uint8_t> mask_bytes(size_t(TEXTURE_SIDE) * TEXTURE_SIDE);
    for (uint32_t y = 0; y < uint32_t(TEXTURE_SIDE); ++y)
        for (uint32_t x = 0; x < uint32_t(TEXTURE_SIDE); ++x)
            mask_bytes[size_t(y) * TEXTURE_SIDE + x] = uint8_t(255 - grain(x, y));
    pixman_image_t *mask = pixman_image_create_bits(PIXMAN_a8, TEXTURE_SIDE, TEXTURE_SIDE,
                                                    reinterpret_cast<uint32_t *>(mask_bytes.data()), TEXTURE_SIDE);
    pixman_image_set_repeat(mask, PIXMAN_REPEAT_NORMAL);
    auto pixman = [&] {
        pixman_image_composite32(PIXMAN_OP_SRC, solid, mask, dest, 0, 0, 0, 0, 0, 0, WIDTH, HEIGHT);
    };

    std::vector<double> ratio, ratio_attenuation, ours_t, attenuation_t, pixman_t;
    for (int r = 0; r < rounds; ++r) {
        fill();
        const double a = seconds(attenuate);
        const double o = seconds([&] {
            fill();
            attenuate();
        });
        const double p = seconds(pixman);
        ours_t.push_back(o);
        attenuation_t.push_back(a);
        pixman_t.push_back(p);
        ratio.push_back(o / p);
        ratio_attenuation.push_back(a / p);
    }
    if (errorPending()) {
        std::fprintf(stderr, "ours: %s\n", errorMessage[errorLevel]);
        return 1;
    }

    // The same image on both sides, to a level.
    int64_t off_by_one = 0, worse = 0;
    for (size_t i = 0; i < theirs.size(); ++i) {
        const uint32_t w = theirs[i];
        const uint8_t peer[4] = {uint8_t(w >> 24), uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w)};
        for (int k = 0; k < 4; ++k) {
            const int d = std::abs(int(ours[i * 4 + size_t(k)]) - int(peer[k]));
            off_by_one += d == 1;
            worse += d > 1;
        }
    }
    texture.release();
    pixman_image_unref(mask);
    pixman_image_unref(solid);
    pixman_image_unref(dest);

    std::printf("textured colour fill %d x %d RGBA, texture %d^2, %d rounds\n", WIDTH, HEIGHT, TEXTURE_SIDE, rounds);
    std::printf("  ours (fill + texture) median %.1f ms, attenuation alone %.1f ms, pixman SRC solid through "
                "repeating A8 mask %.1f ms\n",
                median(ours_t) * 1e3, median(attenuation_t) * 1e3, median(pixman_t) * 1e3);
    std::printf("  ratio ours / pixman (median of per-round ratios): %.2f; attenuation alone / pixman: %.2f\n",
                median(ratio), median(ratio_attenuation));
    std::printf("  bytes differing by one: %lld, by more: %lld\n", static_cast<long long>(off_by_one),
                static_cast<long long>(worse));
    return worse == 0 ? 0 : 2;
}
