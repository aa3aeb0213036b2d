// PNG files written in their three forms and read back, checked with
// libpng itself, Pillow and pngcheck; damaged and oversized files refused;
// GIF and PNG reached through format dispatch.
#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <string>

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
    // The names of the file's chunks in order, read from its bytes.
    static std::vector<std::string> chunkNames(const std::string &path)
    {
        const BYTES b = readBytes(path);
        std::vector<std::string> names;
        for (size_t at = 8; at + 12 <= b.size();) {
            const size_t length = size_t(b[at]) << 24 | size_t(b[at + 1]) << 16 | size_t(b[at + 2]) << 8 | b[at + 3];
            names.emplace_back(reinterpret_cast<const char *>(b.data() + at + 4), 4);
            at += 12 + length;
        }
        return names;
    }
};

// The three forms: 32 bits keeps the store's opacity bytes as alpha (and
// divides the colours by it), 24 bits drops them, the palette form holds
// every colour of a small picture.
TEST_F(PngFiles, EveryFormWritesItsPixels)
{
    PIX_STORE *store = memoryStore(3, 2, OTYPE_RGBA, 0, 0);
    // Opacities from 40 to 190, colours within them (premultiplied).
    paint(store, [](int32_t x, int32_t y) {
        return std::vector<uint8_t>{uint8_t(40 + 70 * x + 10 * y), uint8_t(8 * (x + 1)), uint8_t(16 * (y + 1)),
                                    uint8_t(8 + 64 * x)};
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
                // With alpha the colours are straight, as PNG keeps them.
                for (int k = 0; k < 3; ++k)
                    EXPECT_EQ(q[k], c.alpha ? (p[size_t(k) + 1] * 255 + p[0] / 2) / p[0] : p[size_t(k) + 1]);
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

// The palette form, at every depth the BitsPerPixel dialog offers: the
// pixels without opacity come out transparent, through one entry that no
// colour of the picture maps to, while opaque black, a dark blue (no red,
// no green) and the other colours stay opaque and exact.  A picture with
// no such pixel gets no transparency table.
TEST_F(PngFiles, ThePaletteFormMakesOnlyClearPixelsTransparent)
{
    // A column each: black, red, dark blue, clear (or, in the opaque
    // picture, a light blue) and grey.
    const std::vector<std::vector<uint8_t>> columns = {
        {255, 0, 0, 0}, {255, 200, 50, 20}, {255, 0, 0, 90}, {0, 0, 0, 0}, {255, 128, 128, 128}};
    const std::vector<uint8_t> opaque_instead = {255, 30, 60, 220};
    constexpr int clear_column = 3;
    struct CASE {
        bool clear;
        int16_t depth;
    } cases[] = {{true, 8}, {true, 4}, {true, 1}, {false, 8}};
    for (const CASE &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.clear ? "with" : "without") << " clear pixels, depth " << c.depth);
        PIX_STORE *store = memoryStore(5, 3, OTYPE_RGBA, 2, 2);
        // The tiles' overhang past the picture is painted too.
        paint(store, [&](int32_t x, int32_t) {
            return x == clear_column && !c.clear ? opaque_instead : columns[size_t(x) % columns.size()];
        });
        const std::string path = writePng(store, "palette.png", c.depth);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        const std::vector<std::string> chunks = chunkNames(path);
        EXPECT_EQ(std::count(chunks.begin(), chunks.end(), "tRNS"), c.clear ? 1 : 0);
        uint32_t w = 0, h = 0;
        int format = 0;
        BYTES rgba;
        ASSERT_TRUE(decode(path, &w, &h, &format, &rgba));
        ASSERT_EQ(rgba.size(), 5u * 3u * 4u);
        EXPECT_NE(png_uint_32(format) & PNG_FORMAT_FLAG_COLORMAP, 0u);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) {
                SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
                const uint8_t *q = rgba.data() + (y * 5 + x) * 4;
                if (x == clear_column && c.clear) {
                    EXPECT_EQ(int(q[3]), 0);
                    continue;
                }
                const std::vector<uint8_t> &want = x == clear_column ? opaque_instead : columns[size_t(x)];
                EXPECT_EQ(BYTES(q, q + 4), (BYTES{want[1], want[2], want[3], 255}));
            }
        // Our own reader takes the clear pixels back as clear.
        PIX_STORE *back = readInto<PNG_RASTER_FILE>(path, OTYPE_RGBA);
        ASSERT_NE(back, nullptr) << errorMessage[errorLevel];
        EXPECT_EQ(int(pixel(back, clear_column, 1)[0]), c.clear ? 0 : 255);
        EXPECT_EQ(pixel(back, 0, 1), columns[0]);
    }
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

// What Pillow writes of each colour type, and the same picture as Pillow
// reads it back (straight red, green, blue and alpha, a raw file beside
// it): an RGBA picture with transparent, half-covered and opaque pixels
// saved as RGBA, grey with alpha, a palette with a transparency table,
// grey and RGB with a transparent colour, and plain grey and RGB.
const char PILLOW_COLOUR_TYPES[] = R"(
import sys
from PIL import Image
out = sys.argv[1]
w, h = 7, 5
rgba = Image.new('RGBA', (w, h))
for y in range(h):
    for x in range(w):
        a = [0, 255, 128, 1, 64, 200, 255][(x + 2 * y) % 7]
        rgba.putpixel((x, y), ((x * 37) % 256, (y * 53) % 256, (x * y * 11 + 90) % 256, a))
pal = Image.new('P', (w, h))
pal.putpalette([v for i in range(16) for v in ((i * 16) % 256, 255 - i * 9, (i * 77) % 256)])
for y in range(h):
    for x in range(w):
        pal.putpixel((x, y), (x + 3 * y) % 16)
cases = {
    'rgba': (rgba, {}),
    'grey_alpha': (rgba.convert('LA'), {}),
    'palette_trns': (pal, {'transparency': bytes([0, 255, 128, 7] * 3)}),
    'grey_key': (rgba.convert('L'), {'transparency': rgba.convert('L').getpixel((2, 1))}),
    'rgb_key': (rgba.convert('RGB'), {'transparency': rgba.convert('RGB').getpixel((4, 0))}),
    'grey': (rgba.convert('L'), {}),
    'rgb': (rgba.convert('RGB'), {}),
}
for name, (image, options) in cases.items():
    image.save(out + name + '.png', **options)
    back = Image.open(out + name + '.png')
    back.load()
    with open(out + name + '.rgba', 'wb') as f:
        f.write(back.convert('RGBA').tobytes())
)";

// Every PNG colour type Pillow writes reads into the picture with its
// transparency: an alpha channel, or a transparency table of a palette,
// grey or RGB file, becomes the opacity, and the colours are multiplied by
// it as the stores keep them.  Files without either are opaque.
TEST_F(PngFiles, EveryColourTypeReadsWithItsTransparency)
{
    if (!havePillow()) GTEST_SKIP() << "Pillow is not installed";
    const std::string script = temp.write("colour_types.py", PILLOW_COLOUR_TYPES);
    ASSERT_EQ(std::system(("/usr/bin/python3 " + script + " " + temp.path()).c_str()), 0);
    struct CASE {
        const char *name;
        bool seeThrough;  // the file holds transparency
    } cases[] = {{"rgba", true},    {"grey_alpha", true}, {"palette_trns", true}, {"grey_key", true},
                 {"rgb_key", true}, {"grey", false},      {"rgb", false}};
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        const BYTES want = readBytes(temp.path(std::string(c.name) + ".rgba"));
        ASSERT_EQ(want.size(), size_t(7 * 5 * 4));
        PIX_STORE *read = readInto<PNG_RASTER_FILE>(temp.path(std::string(c.name) + ".png"), OTYPE_RGBA);
        ASSERT_NE(read, nullptr) << errorMessage[errorLevel];
        bool any_clear = false;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x) {
                const uint8_t *q = want.data() + (y * 7 + x) * 4;
                const uint32_t a = q[3];
                any_clear = any_clear || a < 255;
                const std::vector<uint8_t> expected{uint8_t(a), uint8_t((q[0] * a + 127) / 255),
                                                    uint8_t((q[1] * a + 127) / 255), uint8_t((q[2] * a + 127) / 255)};
                ASSERT_EQ(pixel(read, x, y), expected) << x << "," << y;
            }
        EXPECT_EQ(any_clear, c.seeThrough);
    }
}

// What we write at 32 bits is what Pillow reads: the store's opacity as
// alpha and its colours straight; and it reads back into the same pixels.
TEST_F(PngFiles, TransparencySurvivesTheRoundTrip)
{
    const int32_t w = 9, h = 6;
    PIX_STORE *store = memoryStore(uint32_t(w), uint32_t(h), OTYPE_RGBA, 4, 4);
    paint(store, [](int32_t x, int32_t y) {
        const uint8_t a = uint8_t(std::vector<int>{0, 255, 1, 128, 77, 254}[size_t(x + y) % 6]);
        return std::vector<uint8_t>{a, uint8_t(x * 31 % (a + 1)), uint8_t(a * y / 5), uint8_t(a - x * a / 8)};
    });
    const std::string ours = writePng(store, "clear.png");
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    PIX_STORE *back = readInto<PNG_RASTER_FILE>(ours, OTYPE_RGBA);
    ASSERT_NE(back, nullptr) << errorMessage[errorLevel];
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(pixel(back, x, y), pixel(store, x, y)) << x << "," << y;
    if (!havePillow()) GTEST_SKIP() << "Pillow is not installed";
    const std::string raw = temp.path("clear.rgba");
    ASSERT_EQ(std::system(("/usr/bin/python3 -c \"from PIL import Image; i=Image.open('" + ours +
                           "'); assert i.mode=='RGBA'; open('" + raw + "','wb').write(i.tobytes())\"")
                              .c_str()),
              0);
    const BYTES seen = readBytes(raw);
    ASSERT_EQ(seen.size(), size_t(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto p = pixel(store, x, y);
            const uint8_t *q = seen.data() + (y * w + x) * 4;
            ASSERT_EQ(q[3], p[0]) << x << "," << y;
            if (p[0] == 0)
                continue;  // no colour under no opacity
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ((q[c] * p[0] + 127) / 255, p[size_t(c) + 1]) << x << "," << y << " channel " << c;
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

// A user's round trip through the switchboard: a PNG that another program
// wrote with transparency is recognised, read by the reader the
// switchboard hands out and written by its PNG writer; the other program
// reads back the same alpha and the same colours under it (a faint pixel's
// straight colour is kept only as precisely as its opacity holds it).
TEST_F(PngFiles, TheSwitchboardCarriesTransparencyBothWays)
{
    if (!havePillow()) GTEST_SKIP() << "Pillow is not installed";
    const std::string in = temp.path("theirs_clear.png"), out = temp.path("ours_clear.png");
    const std::string in_raw = temp.path("theirs_clear.rgba"), out_raw = temp.path("ours_clear.rgba");
    ASSERT_EQ(std::system(("/usr/bin/python3 -c \"from PIL import Image; i=Image.new('RGBA',(5,3)); "
                           "[i.putpixel((x,y),(40*x,80*y,200,[0,255,90,1,160][(x+y)%5])) for x in range(5) for y in range(3)]; "
                           "i.save('" + in + "'); open('" + in_raw + "','wb').write(i.tobytes())\"")
                              .c_str()),
              0);
    CUSTOM_FILE_SELECT &select = theFileSelect();
    const BYTES head = readBytes(in);
    const int16_t format = select.detectFormat(0, in.c_str(), head.data(), head.size());
    ASSERT_EQ(format, FORMAT_PNG);
    TY_PATH in_path(in.c_str()), out_path(out.c_str());
    FOREIGN_RASTER_FILE *reader = nullptr;
    select.getForeignFile(&in_path, format, &reader);
    ASSERT_NE(reader, nullptr);
    Boolean valid = FALSE;
    reader->validate(&valid);
    ASSERT_TRUE(valid) << errorMessage[errorLevel];
    MEMORY_TEST_STORE *store = unsetStore();
    store->create(reader, OTYPE_RGBA, 255, nullptr, nullptr);
    delete reader;
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(pixel(store, 0, 0)[0], 0);
    EXPECT_EQ(pixel(store, 4, 0), (std::vector<uint8_t>{160, 100, 0, 125}));
    FOREIGN_RASTER_FILE *writer = nullptr;
    select.getForeignFile(&out_path, FORMAT_PNG, &writer);
    ASSERT_NE(writer, nullptr);
    EXPORT_OPTIONS options;
    writer->create(store, &options);
    delete writer;
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    ASSERT_EQ(std::system(("/usr/bin/python3 -c \"from PIL import Image; "
                           "open('" + out_raw + "','wb').write(Image.open('" + out + "').convert('RGBA').tobytes())\"")
                              .c_str()),
              0);
    const BYTES want = readBytes(in_raw), got = readBytes(out_raw);
    ASSERT_EQ(got.size(), want.size());
    auto under = [](uint32_t level, uint32_t alpha) { return (level * alpha + 127) / 255; };
    for (size_t i = 0; i < want.size(); i += 4) {
        EXPECT_EQ(got[i + 3], want[i + 3]) << "pixel " << i / 4;
        for (size_t c = 0; c < 3; ++c)
            EXPECT_EQ(under(got[i + c], got[i + 3]), under(want[i + c], want[i + 3])) << "pixel " << i / 4;
    }
    // An opaque pixel comes back exactly.
    EXPECT_EQ(BYTES(got.begin() + 4, got.begin() + 8), BYTES(want.begin() + 4, want.begin() + 8));
}

}  // namespace
