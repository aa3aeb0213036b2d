// The writers that keep an alpha channel beside the colours (Targa at 32
// bits, PNG at 32 bits): the store keeps its colours multiplied by the
// opacity, a file keeps them straight, so every viewer shows a
// semi-transparent pixel at its own brightness.  Each file is decoded here
// without our readers: the Targa bytes by hand, the PNG by libpng.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdlib>
#include <functional>

#include "formats/export_options.h"
#include "formats/png_raster_file.h"
#include "formats/tests/format_test_support.h"
#include "formats/tga_raster_file.h"
#include "foundation/ty_path.h"

namespace {

// A pixel as a viewer shows it: straight red, green, blue and alpha.
struct SHOWN_PIXEL {
    uint8_t red, green, blue, alpha;
};

// Opaque, half, a quarter and clear, in a row and again reversed below, so
// that a writer's row order shows too.
const SHOWN_PIXEL alphaWriterPixels[] = {
    {200, 50, 20, 255}, {20, 180, 60, 128}, {240, 120, 8, 64}, {30, 60, 220, 0}};
constexpr uint32_t ALPHA_WRITER_W = 4, ALPHA_WRITER_H = 2;

const SHOWN_PIXEL &alphaWriterPixelAt(uint32_t x, uint32_t y)
{
    return alphaWriterPixels[y == 0 ? x : ALPHA_WRITER_W - 1 - x];
}

// The store's form of a level: multiplied by the opacity, rounded.
int underOpacity(uint32_t level, uint32_t alpha) { return int((level * alpha + 127u) / 255u); }

// Targa: the 18-byte header, then rows bottom first of blue, green, red,
// alpha.  Empty when the file is not a 32-bit Targa of the size.
std::vector<SHOWN_PIXEL> decodeTarga32(const std::string &path, uint32_t w, uint32_t h)
{
    const BYTES b = readBytes(path);
    if (b.size() != 18 + size_t(w) * h * 4 || b[16] != 32 || (b[12] | b[13] << 8) != int(w) ||
        (b[14] | b[15] << 8) != int(h))
        return {};
    const bool top_down = (b[17] & 0x20) != 0;
    std::vector<SHOWN_PIXEL> out(size_t(w) * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const uint8_t *p = b.data() + 18 + (size_t(top_down ? y : h - 1 - y) * w + x) * 4;
            out[size_t(y) * w + x] = {p[2], p[1], p[0], p[3]};
        }
    return out;
}

std::vector<SHOWN_PIXEL> decodePngRgba(const std::string &path, uint32_t w, uint32_t h)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()) || image.width != w || image.height != h)
        return {};
    image.format = PNG_FORMAT_RGBA;
    std::vector<SHOWN_PIXEL> out(size_t(w) * h);
    if (!png_image_finish_read(&image, nullptr, out.data(), 0, nullptr))
        return {};
    return out;
}

class AlphaChannelWriters : public ForeignFileTest {
protected:
    template <class FILE_CLASS>
    std::string writeWith(PIX_STORE *store, const std::string &name, EXPORT_OPTIONS &options)
    {
        const std::string path = temp.path(name);
        TY_PATH where(path.c_str());
        FILE_CLASS file(&where);
        file.create(store, &options);
        return path;
    }
};

TEST_F(AlphaChannelWriters, WriteStraightColoursBesideTheStoresOpacity)
{
    PIX_STORE *store = memoryStore(ALPHA_WRITER_W, ALPHA_WRITER_H, OTYPE_RGBA, 2, 2);
    paint(store, [](int32_t x, int32_t y) {
        const SHOWN_PIXEL &p = alphaWriterPixelAt(uint32_t(x), uint32_t(y));
        return std::vector<uint8_t>{p.alpha, uint8_t(underOpacity(p.red, p.alpha)),
                                    uint8_t(underOpacity(p.green, p.alpha)), uint8_t(underOpacity(p.blue, p.alpha))};
    });
    struct WRITER {
        const char *name;
        std::function<std::string(PIX_STORE *)> write;
        std::function<std::vector<SHOWN_PIXEL>(const std::string &)> decode;
    } writers[] = {
        {"targa 32",
         [&](PIX_STORE *s) {
             EXPORT_OPTIONS options;
             options.targa_bits = 32;
             return writeWith<TGA_RASTER_FILE>(s, "alpha.tga", options);
         },
         [](const std::string &path) { return decodeTarga32(path, ALPHA_WRITER_W, ALPHA_WRITER_H); }},
        {"png 32",
         [&](PIX_STORE *s) {
             EXPORT_OPTIONS options;
             options.format_value = 0;
             return writeWith<PNG_RASTER_FILE>(s, "alpha.png", options);
         },
         [](const std::string &path) { return decodePngRgba(path, ALPHA_WRITER_W, ALPHA_WRITER_H); }},
    };
    for (const WRITER &writer : writers) {
        SCOPED_TRACE(writer.name);
        const std::string path = writer.write(store);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        const std::vector<SHOWN_PIXEL> shown = writer.decode(path);
        ASSERT_EQ(shown.size(), size_t(ALPHA_WRITER_W) * ALPHA_WRITER_H);
        for (uint32_t y = 0; y < ALPHA_WRITER_H; ++y)
            for (uint32_t x = 0; x < ALPHA_WRITER_W; ++x) {
                SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
                const SHOWN_PIXEL &want = alphaWriterPixelAt(x, y);
                const SHOWN_PIXEL &got = shown[size_t(y) * ALPHA_WRITER_W + x];
                ASSERT_EQ(got.alpha, want.alpha);
                if (want.alpha == 0)
                    continue;  // no colour under no opacity
                const uint8_t want_rgb[3] = {want.red, want.green, want.blue};
                const uint8_t got_rgb[3] = {got.red, got.green, got.blue};
                for (int c = 0; c < 3; ++c) {
                    // Multiplied by the alpha again, the file's level is
                    // the stored one, and it is the picture's own colour
                    // as nearly as the opacity holds it.
                    EXPECT_EQ(underOpacity(got_rgb[c], want.alpha), underOpacity(want_rgb[c], want.alpha))
                        << "channel " << c;
                    EXPECT_LE(std::abs(int(got_rgb[c]) - int(want_rgb[c])), 255 / int(want.alpha))
                        << "channel " << c;
                }
            }
    }
}

}  // namespace
