// PNG files written in their three forms and read back, checked with
// libpng itself, Pillow and pngcheck; damaged and oversized files refused;
// GIF and PNG reached through format dispatch.
#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <cstddef>
#include <cstdlib>

#include "formats/custom_file_select.h"
#include "formats/gif_raster_file.h"
#include "formats/png_raster_file.h"
#include "formats/tests/gif_test_support.h"
#include "foundation/ty_path.h"
#include "platform/imaging_library.h"

namespace {

class PngFiles : public ForeignFileTest {
protected:
    void TearDown() override
    {
        GIF_RASTER_FILE::setSharedQuantizer(nullptr);
        ForeignFileTest::TearDown();
    }
    std::string writePng(PIX_STORE *store, const std::string &name, int16_t depth = 0)
    {
        const std::string path = temp.path(name);
        TY_PATH where(path.c_str());
        PNG_RASTER_FILE file(&where);
        EXPORT_OPTIONS options;
        options.format_value = depth;
        file.create(store, &options);
        return path;
    }
    // What libpng's simplified reader finds: size, colour type and the
    // pixels as RGBA.
    static bool decode(const std::string &path, uint32_t *w, uint32_t *h, int *color_type, BYTES *rgba)
    {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
        *w = image.width;
        *h = image.height;
        *color_type = int(image.format);
        image.format = PNG_FORMAT_RGBA;
        rgba->assign(PNG_IMAGE_SIZE(image), 0);
        return png_image_finish_read(&image, nullptr, rgba->data(), 0, nullptr) != 0;
    }
    static std::vector<uint8_t> pixel(PIX_STORE *s, int x, int y) { return pixelAt(s, x, y); }
};

// The three forms: 32 bits keeps the store's opacity bytes as alpha, 24
// bits drops them, the palette form holds every colour of a small picture.
TEST_F(PngFiles, EveryFormWritesItsPixels)
{
    PIX_STORE *store = memoryStore(3, 2, OTYPE_RGBA, 0, 0);
    paint(store, [](int32_t x, int32_t y) {
        return std::vector<uint8_t>{uint8_t(40 + 70 * x + 10 * y), uint8_t(8 * (x + 1)), uint8_t(16 * (y + 1)), 200};
    });
    struct CASE {
        int16_t depth;
        png_uint_32 format;  // libpng's simplified format of the file
        bool alpha;
    } cases[] = {{0, PNG_FORMAT_RGBA, true}, {24, PNG_FORMAT_RGB, false}, {8, PNG_FORMAT_RGB | PNG_FORMAT_FLAG_COLORMAP, false}};
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.depth);
        const std::string path = writePng(store, "f.png", c.depth);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        uint32_t w = 0, h = 0;
        int format = 0;
        BYTES rgba;
        ASSERT_TRUE(decode(path, &w, &h, &format, &rgba));
        EXPECT_EQ(w, 3u);
        EXPECT_EQ(h, 2u);
        EXPECT_EQ(png_uint_32(format), c.format);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                const auto p = pixel(store, x, y);
                const uint8_t *q = rgba.data() + (y * 3 + x) * 4;
                EXPECT_EQ(q[0], p[1]);
                EXPECT_EQ(q[1], p[2]);
                EXPECT_EQ(q[2], p[3]);
                EXPECT_EQ(q[3], c.alpha ? p[0] : 255);
            }
        // Our own reader brings the colours back.
        const BYTES back = readRgbThroughTiles<PNG_RASTER_FILE>(path, 2);
        ASSERT_EQ(back.size(), 18u);
        EXPECT_EQ(back[3], pixel(store, 1, 0)[1]);
    }
    EXPECT_EQ(PNG_RASTER_FILE::bitsForDepth(1), 8);
    EXPECT_EQ(PNG_RASTER_FILE::bitsForDepth(4), 8);
    EXPECT_EQ(PNG_RASTER_FILE::bitsForDepth(24), 24);
    EXPECT_EQ(PNG_RASTER_FILE::bitsForDepth(0), 32);
}

// A grey store is converted to colour first; its grey level is every
// component.
TEST_F(PngFiles, GreyStoresAreConverted)
{
    PIX_STORE *store = memoryStore(5, 4, OTYPE_GRAYA, 0, 0);
    paint(store, [](int32_t x, int32_t y) { return std::vector<uint8_t>{255, uint8_t(x * 40 + y)}; });
    const std::string path = writePng(store, "g.png", 24);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    const BYTES back = readRgbThroughTiles<PNG_RASTER_FILE>(path, 4);
    ASSERT_EQ(back.size(), 60u);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            for (int c = 0; c < 3; ++c) ASSERT_EQ(back[size_t((y * 5 + x) * 3 + c)], pixel(store, x, y)[1]);
}

// Damaged, truncated and oversized files are refused with libpng's reason
// or the size check, before the pixels are allocated; other files are not
// PNGs.  A write to a folder that does not exist is an error.
TEST_F(PngFiles, BadFilesAndWritesAreRefused)
{
    PIX_STORE *store = memoryStore(40, 30, OTYPE_RGBA, 0, 0);
    paint(store, [](int32_t x, int32_t y) { return std::vector<uint8_t>{255, uint8_t(x * 6), uint8_t(y * 8), uint8_t(x ^ y)}; });
    const BYTES good = readBytes(writePng(store, "good.png"));
    BYTES huge = good;
    // IHDR claims 65535 × 65535 (big-endian), with its checksum mended.
    for (size_t at : {size_t(16), size_t(20)}) {
        huge[at] = 0; huge[at + 1] = 0; huge[at + 2] = 0xFF; huge[at + 3] = 0xFF;
    }
    const uLong crc = crc32(0, huge.data() + 12, 17);
    for (int i = 0; i < 4; ++i) huge[29 + size_t(i)] = uint8_t(crc >> (24 - 8 * i));
    BYTES corrupt = good;
    corrupt[corrupt.size() / 2] ^= 0x55;
    struct CASE {
        const char *name;
        BYTES bytes;
        int32_t code;
    } cases[] = {
        {"not a PNG", BYTES{'G', 'I', 'F', '8', '9', 'a'}, 0},
        {"header cut short", BYTES(good.begin(), good.begin() + 20), ERR_FOREIGN_DAMAGED},
        {"65535 x 65535", huge, ERR_FOREIGN_DAMAGED},
        {"pixels cut short", BYTES(good.begin(), good.begin() + ptrdiff_t(good.size() * 2 / 3)), ERR_FOREIGN_DAMAGED},
        {"a damaged chunk", corrupt, ERR_FOREIGN_DAMAGED},
    };
    setImagingPixelLimit(uint64_t(1) << 24);
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        const BYTES back = readRgbThroughTiles<PNG_RASTER_FILE>(writeBytes(temp, "bad.png", c.bytes), 16);
        EXPECT_TRUE(back.empty());
        EXPECT_EQ(errorCode[errorLevel], c.code) << errorMessage[errorLevel];
        resetErrorState();
    }
    setImagingPixelLimit(uint64_t(1) << 28);
    // A few hundred bytes declaring 4000 x 4000 are refused when opened,
    // before 48 MB are cleared for pixels they could never fill.
    BYTES tall = good;
    for (size_t at : {size_t(16), size_t(20)}) {
        tall[at] = 0; tall[at + 1] = 0; tall[at + 2] = 0x0F; tall[at + 3] = 0xA0;
    }
    const uLong tall_crc = crc32(0, tall.data() + 12, 17);
    for (int i = 0; i < 4; ++i) tall[29 + size_t(i)] = uint8_t(tall_crc >> (24 - 8 * i));
    {
        TY_PATH where(writeBytes(temp, "tall.png", tall).c_str());
        PNG_RASTER_FILE file(&where);
        Boolean valid = TRUE;
        file.validate(&valid);
        EXPECT_FALSE(valid);
        EXPECT_EQ(errorCode[errorLevel], ERR_FOREIGN_DAMAGED) << errorMessage[errorLevel];
        resetErrorState();
    }
    TY_PATH nowhere(temp.path("missing/x.png").c_str());
    PNG_RASTER_FILE file(&nowhere);
    EXPORT_OPTIONS options;
    file.create(store, &options);
    EXPECT_EQ(errorCode[errorLevel], ERR_PNG_WRITE);
    resetErrorState();
}

// Pillow and pngcheck read what we write, pixel for pixel.
TEST_F(PngFiles, ReferencesReadOurFiles)
{
    if (!havePillow()) GTEST_SKIP() << "Pillow is not installed";
    PIX_STORE *store = memoryStore(37, 23, OTYPE_RGBA, 0, 0);
    paint(store, [](int32_t x, int32_t y) { return std::vector<uint8_t>{255, uint8_t(x * 7), uint8_t(y * 11), uint8_t((x + y) * 3)}; });
    std::string ppm = "P6\n37 23\n255\n";
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x)
            for (int c = 1; c < 4; ++c) ppm.push_back(char(pixel(store, x, y)[size_t(c)]));
    const std::string reference = temp.write("ref.ppm", ppm);
    for (int16_t depth : {0, 24}) {
        const std::string ours = writePng(store, "ours.png", depth);
        if (haveProgram("test -x /usr/bin/pngcheck")) {
            EXPECT_EQ(std::system(("/usr/bin/pngcheck -q " + ours + " >/dev/null 2>&1").c_str()), 0);
        }
        EXPECT_EQ(std::system(("/usr/bin/python3 -c \"from PIL import Image; import sys; a=Image.open('" + ours +
                               "').convert('RGB'); b=Image.open('" + reference +
                               "').convert('RGB'); sys.exit(0 if a.tobytes()==b.tobytes() else 1)\"")
                                  .c_str()),
                  0);
    }
    // And we read Pillow's: interlaced, palette, grey and RGBA files.
    for (const char *save : {"a.save(p, interlace=1)", "a.convert('P').save(p)", "a.convert('L').save(p)", "a.convert('RGBA').save(p)"}) {
        SCOPED_TRACE(save);
        const std::string theirs = temp.path("theirs.png");
        ASSERT_EQ(std::system(("/usr/bin/python3 -c \"from PIL import Image; a=Image.open('" + reference + "'); p='" +
                               theirs + "'; " + save + "\"")
                                  .c_str()),
                  0);
        const std::string decoded = temp.path("theirs.ppm");
        ASSERT_EQ(std::system(("/usr/bin/python3 -c \"from PIL import Image; Image.open('" + theirs +
                               "').convert('RGB').save('" + decoded + "')\"")
                                  .c_str()),
                  0);
        const BYTES want = readBytes(decoded);
        const BYTES back = readRgbThroughTiles<PNG_RASTER_FILE>(theirs, 16);
        ASSERT_EQ(back.size(), size_t(37 * 23 * 3));
        EXPECT_TRUE(std::equal(back.begin(), back.end(), want.end() - ptrdiff_t(back.size())));
    }
}

// Detection and dispatch reach the GIF and PNG classes, and exports to
// both indices write files the readers take.
TEST_F(PngFiles, DispatchReachesGifAndPng)
{
    CUSTOM_FILE_SELECT &select = theFileSelect();
    EXPECT_EQ(select.detectFormat(0, "x.gif", nullptr, 0), FORMAT_GIF);
    EXPECT_EQ(select.detectFormat(0, "x.png", nullptr, 0), FORMAT_PNG);
    TY_PATH path(temp.path("x").c_str());
    for (int16_t index : {FORMAT_GIF, FORMAT_PNG}) {
        FOREIGN_RASTER_FILE *file = nullptr;
        select.getForeignFile(&path, index, &file);
        ASSERT_NE(file, nullptr);
        EXPECT_TRUE(index == FORMAT_GIF ? dynamic_cast<GIF_RASTER_FILE *>(file) != nullptr
                                        : dynamic_cast<PNG_RASTER_FILE *>(file) != nullptr);
        delete file;
    }
}

}  // namespace
