// A fixed stroke of soft round brush dabs composited onto a tile in each
// mode, compared byte for byte with the expected images in data/.
//
// The images are PNG files whose red, green, blue and alpha samples hold
// the tile's bytes 1, 2, 3 and 0 (premultiplied RGBA, so a viewer shows the
// colours slightly dark at soft edges).  To write them anew after a
// deliberate change, run
//     LW_WRITE_GOLDEN=1 build/pixels_tests --gtest_filter='TileGolden*'
// and look at every changed image before committing it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <png.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "pixels/tests/tile_fixture.h"

namespace {

constexpr int SIZE = 48;

// The compiler may name this file relative to the build folder (the
// shared compiler cache rewrites absolute paths so): such a name is taken
// from the folder of the test program, whatever the working folder.
std::string dataPath(const std::string &name)
{
    std::string here = __FILE__;
    if (!here.empty() && here[0] != '/') {
        char exe[4096];
        const ssize_t length = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
        if (length > 0) {
            const std::string program(exe, size_t(length));
            here = program.substr(0, program.find_last_of('/') + 1) + here;
        }
    }
    return here.substr(0, here.find_last_of('/')) + "/data/" + name + ".png";
}

// The tile's bytes (a, r, g, b) as PNG samples (r, g, b, a) and back.
std::vector<unsigned char> toPng(const std::vector<unsigned char> &tile)
{
    std::vector<unsigned char> png(tile.size());
    for (size_t i = 0; i < tile.size(); i += 4) {
        png[i] = tile[i + 1];
        png[i + 1] = tile[i + 2];
        png[i + 2] = tile[i + 3];
        png[i + 3] = tile[i];
    }
    return png;
}

bool writePng(const std::string &path, const std::vector<unsigned char> &tile)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = SIZE;
    image.height = SIZE;
    image.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> samples = toPng(tile);
    return png_image_write_to_file(&image, path.c_str(), 0, samples.data(), 0, nullptr) != 0;
}

bool readPng(const std::string &path, std::vector<unsigned char> *tile)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGBA;
    if (image.width != SIZE || image.height != SIZE) {
        png_image_free(&image);
        return false;
    }
    std::vector<unsigned char> samples(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, samples.data(), 0, nullptr))
        return false;
    tile->resize(samples.size());
    for (size_t i = 0; i < samples.size(); i += 4) {
        (*tile)[i] = samples[i + 3];
        (*tile)[i + 1] = samples[i];
        (*tile)[i + 2] = samples[i + 1];
        (*tile)[i + 3] = samples[i + 2];
    }
    return true;
}

// The background: an opaque grey ramp on the left half, half-transparent
// blue on the top right quarter, nothing on the bottom right quarter, so
// that the inside and outside variants show.
void paintBackground(BufferTile &t)
{
    for (int r = 0; r < SIZE; ++r)
        for (int c = 0; c < SIZE; ++c) {
            unsigned char *p = t.at(r, c);
            if (c < SIZE / 2) {
                unsigned char g = uint8_t(60 + 4 * r);
                p[0] = 255, p[1] = g, p[2] = g, p[3] = g;
            } else if (r < SIZE / 2) {
                p[0] = 128, p[1] = 0, p[2] = 20, p[3] = 110;
            } else {
                p[0] = p[1] = p[2] = p[3] = 0;
            }
        }
}

// Four overlapping soft dabs along a diagonal, each appended as rows of
// coverage (in alpha) with a warm red premultiplied by it; the mask list
// gets the same coverage, pixel for pixel.
void addDabs(PIX_VEC_LIST &colours, PIX_VEC_LIST *coverage)
{
    const int centres[4][2] = {{12, 10}, {20, 20}, {29, 27}, {37, 38}};
    const double radius = 10.5;
    for (const auto &centre : centres) {
        for (int y = centre[1] - 10; y <= centre[1] + 10; ++y) {
            std::vector<std::vector<unsigned char>> row, mask;
            int first = centre[0] - 10;
            for (int x = first; x <= centre[0] + 10; ++x) {
                double d = std::hypot(x - centre[0], y - centre[1]);
                int a = d >= radius ? 0 : int(255.0 * (1.0 - d / radius) * 1.6);
                a = a > 255 ? 255 : a;
                row.push_back({uint8_t(a), uint8_t(a * 220 / 255), uint8_t(a * 60 / 255), uint8_t(a * 30 / 255)});
                mask.push_back({uint8_t(a)});
            }
            addRow(colours, first, y, row);
            if (coverage)
                addRow(*coverage, first, y, mask);
        }
    }
}

struct Mode {
    const char *name;
    std::function<void(TILE &, PIX_VEC_LIST &, PIX_VEC_LIST &, TILE &)> run;
};

class TileGolden : public LibraryTest, public ::testing::WithParamInterface<Mode> {};

unsigned char COLOUR[4] = {255, 30, 90, 200};
char *colour() { return reinterpret_cast<char *>(COLOUR); }
const Boolean F = FALSE, T = TRUE;

const Mode MODES[] = {
    {"replace", [](TILE &t, PIX_VEC_LIST &l, PIX_VEC_LIST &, TILE &) { t.replacePixels(&l, 0, 0, F, F); }},
    {"replace_with_colour", [](TILE &t, PIX_VEC_LIST &l, PIX_VEC_LIST &, TILE &) { t.replacePixels(&l, 0, 0, colour(), F, F); }},
    {"replace_with_opacity", [](TILE &t, PIX_VEC_LIST &l, PIX_VEC_LIST &, TILE &) { t.replacePixels(&l, 0, 0, int32_t(128), F, F); }},
    {"composite", [](TILE &t, PIX_VEC_LIST &l, PIX_VEC_LIST &, TILE &) {
         t.compositePixels(&l, 0, 0, F, F, T, 0, 0, 0, 0u, nullptr, F, F);
     }},
    {"composite_inside", [](TILE &t, PIX_VEC_LIST &l, PIX_VEC_LIST &, TILE &) {
         t.compositePixels(&l, 0, 0, T, F, T, 0, 0, 0, 0u, nullptr, F, F);
     }},
    {"composite_outside", [](TILE &t, PIX_VEC_LIST &l, PIX_VEC_LIST &, TILE &) {
         t.compositePixels(&l, 0, 0, T, T, T, 0, 0, 0, 0u, nullptr, F, F);
     }},
    {"composite_with_opacity", [](TILE &t, PIX_VEC_LIST &l, PIX_VEC_LIST &, TILE &) {
         t.compositePixels(&l, 0, 0, int32_t(128), F, F, T, 0, 0, 0, 0u, nullptr);
     }},
    {"composite_colour", [](TILE &t, PIX_VEC_LIST &l, PIX_VEC_LIST &, TILE &) {
         t.compositePixels(&l, 0, 0, colour(), F, F, T, 0, 0, 0, 0u, nullptr, F);
     }},
    {"composite_colour_with_opacity", [](TILE &t, PIX_VEC_LIST &l, PIX_VEC_LIST &, TILE &) {
         t.compositePixels(&l, 0, 0, colour(), int32_t(128), F, F, T, 0, 0, 0, 0u, nullptr);
     }},
    {"blend_if_dark_underneath", [](TILE &t, PIX_VEC_LIST &l, PIX_VEC_LIST &, TILE &) {
         // Paints only where the luminance underneath lies in 0..150.
         t.compositePixels(&l, 0, 0, F, F, F, 3, 0, 0, 0u | (255u << 8) | (0u << 16) | (150u << 24), nullptr, F, F);
     }},
    {"fast_composite", [](TILE &t, PIX_VEC_LIST &l, PIX_VEC_LIST &, TILE &) {
         t.fastCompositePixels(&l, 0, 0, 255, F, F, T, 0, 0, 0, 0u, nullptr, 0);
     }},
    {"fast_composite_half", [](TILE &t, PIX_VEC_LIST &l, PIX_VEC_LIST &, TILE &) {
         t.fastCompositePixels(&l, 0, 0, 128, F, F, T, 0, 0, 0, 0u, nullptr, 0);
     }},
    {"fast_replace_half", [](TILE &t, PIX_VEC_LIST &l, PIX_VEC_LIST &, TILE &) {
         t.fastCompositePixels(&l, 0, 0, 128, F, F, T, 0, 0, 0, 0u, nullptr, 1);
     }},
    {"const_opacity_colour", [](TILE &t, PIX_VEC_LIST &l, PIX_VEC_LIST &, TILE &before) {
         t.compositePixelForConstOpacity(&l, &before, 128, colour(), T, 0, 0, 0, 0u, nullptr, F);
     }},
    {"const_opacity_own", [](TILE &t, PIX_VEC_LIST &l, PIX_VEC_LIST &, TILE &before) {
         t.compositePixelWithConstOpacity(&l, &before, 128, nullptr, T, 0, 0, 0, 0u, nullptr, F);
     }},
    {"mask_list", [](TILE &t, PIX_VEC_LIST &l, PIX_VEC_LIST &m, TILE &) { t.compositePixels(&l, &m, 0, 0, 255, T); }},
};

TEST_P(TileGolden, StrokeMatchesTheExpectedImage)
{
    const Mode &mode = GetParam();
    BufferTile before(OTYPE_RGBA, BBOX(0, 0, SIZE - 1, SIZE - 1));
    paintBackground(before);
    BufferTile t(OTYPE_RGBA, BBOX(0, 0, SIZE - 1, SIZE - 1));
    paintBackground(t);
    PIX_VEC_LIST dabs(4 * 21 * 21, OTYPE_RGBA), coverage(4 * 21 * 21, OTYPE_MASK);
    addDabs(dabs, &coverage);
    mode.run(t.tile, dabs, coverage, before.tile);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    std::string path = dataPath(mode.name);
    if (std::getenv("LW_WRITE_GOLDEN")) {
        ASSERT_TRUE(writePng(path, t.bytes)) << path;
        return;
    }
    std::vector<unsigned char> want;
    ASSERT_TRUE(readPng(path, &want)) << "missing or unreadable " << path;
    ASSERT_EQ(want.size(), t.bytes.size());
    int differing = 0;
    for (size_t i = 0; i < want.size(); ++i)
        differing += want[i] != t.bytes[i];
    EXPECT_EQ(differing, 0) << mode.name;
}

INSTANTIATE_TEST_SUITE_P(Modes, TileGolden, ::testing::ValuesIn(MODES),
                         [](const ::testing::TestParamInfo<Mode> &info) { return std::string(info.param.name); });

} // namespace
