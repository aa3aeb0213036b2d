// GIF files written and read: the file structure the writer produces
// (versions, screen, table size, control and loop extensions, sub-blocks),
// round trips plain, interlaced and in bands, animations, the hostile
// files the reader refuses, and the references (giflib's giftext, Pillow,
// ImageMagick) reading ours and ours reading theirs.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "formats/color_quantizer.h"
#include "formats/gif_raster_file.h"
#include "formats/tests/gif_test_support.h"
#include "foundation/ty_path.h"
#include "platform/imaging_library.h"

namespace {

class GifFiles : public ForeignFileTest {
protected:
    void TearDown() override
    {
        GIF_RASTER_FILE::setSharedQuantizer(nullptr);
        const uint8_t black[4] = {255, 0, 0, 0};
        GIF_RASTER_FILE::setTransparentColor(black);
        GIF_RASTER_FILE::setUseUniformPalette(FALSE);
        ForeignFileTest::TearDown();
    }
    std::string writeGif(PIX_STORE *store, const std::string &name, EXPORT_OPTIONS options = EXPORT_OPTIONS())
    {
        const std::string path = temp.path(name);
        TY_PATH where(path.c_str());
        GIF_RASTER_FILE file(&where);
        file.create(store, &options);
        return path;
    }
    // A store of w × h pixels whose colours lie on the 5-bit grid (so that
    // a palette of enough entries holds them exactly): `colors` of them.
    PIX_STORE *gridStore(uint32_t w, uint32_t h, uint32_t colors)
    {
        PIX_STORE *store = memoryStore(w, h, OTYPE_RGBA, 0, 0);
        paint(store, [&](int32_t x, int32_t y) {
            const uint32_t k = uint32_t(x * 3 + y * 5) % colors + 1;
            return std::vector<uint8_t>{255, uint8_t((k * 8) % 256), uint8_t((k / 32) * 8 + 8), uint8_t(248 - (k % 7) * 8)};
        });
        return store;
    }
    static BYTES rgbOf(PIX_STORE *store)
    {
        uint32_t w = 0, h = 0;
        store->viewSize(&w, &h);
        BYTES out;
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                auto p = pixelAt(store, int32_t(x), int32_t(y));
                out.insert(out.end(), p.begin() + 1, p.begin() + 4);
            }
        return out;
    }
    // Offset of the first byte after the header, screen and global table.
    static size_t afterTable(const BYTES &b) { return 13 + ((b[10] & 0x80) ? (size_t(3) << ((b[10] & 7) + 1)) : 0); }
};

// The table size follows the colours the quantiser can name; the version
// and the control extension follow transparency.
TEST_F(GifFiles, StructureFollowsColoursAndTransparency)
{
    struct CASE {
        const char *name;
        int32_t max_colors;
        int32_t transparency;
        uint32_t colors;  // in the picture
        const char *version;
        uint8_t packed;  // screen descriptor
        uint8_t code_size;
    } cases[] = {
        {"two colours", 2, 0, 2, "GIF87a", 0x80, 2},
        {"four colours", 4, 0, 4, "GIF87a", 0x91, 2},
        {"256 colours", 256, 0, 300, "GIF87a", 0xF7, 8},
        {"256 and transparency", 256, 1, 300, "GIF89a", 0xF7, 8},
        {"16 and transparency: 17 entries", 16, 1, 40, "GIF89a", 0xC4, 5},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        PIX_STORE *store = gridStore(40, 30, c.colors);
        EXPORT_OPTIONS options;
        options.max_colors = c.max_colors;
        options.has_transparency = c.transparency;
        const BYTES b = readBytes(writeGif(store, "s.gif", options));
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        ASSERT_GT(b.size(), 40u);
        EXPECT_EQ(std::string(b.begin(), b.begin() + 6), c.version);
        EXPECT_EQ(b[6] | b[7] << 8, 40);
        EXPECT_EQ(b[8] | b[9] << 8, 30);
        EXPECT_EQ(b[10], c.packed);
        size_t at = afterTable(b);
        if (c.transparency) {
            // disposal 1, the transparency flag, delay 10, the index.
            ASSERT_EQ(b[at], 0x21);
            EXPECT_EQ(b[at + 1], 0xF9);
            EXPECT_EQ(b[at + 3], (1 << 2) | 1);
            EXPECT_EQ(b[at + 4] | b[at + 5] << 8, 10);
            EXPECT_EQ(b[11], b[at + 6]);  // background = transparent index
            at += 8;
        }
        ASSERT_EQ(b[at], ',');
        EXPECT_EQ(b[at + 10], c.code_size);
        EXPECT_EQ(b.back(), ';');
    }
}

// Two colours: b = 1, two entries, code size 2, and the colours come back
// (black always has an entry of its own, so it is one of the two).
TEST_F(GifFiles, TwoColoursRoundTrip)
{
    PIX_STORE *store = memoryStore(9, 5, OTYPE_RGBA, 0, 0);
    paint(store, [](int32_t x, int32_t y) {
        return (x + y) % 2 ? std::vector<uint8_t>{255, 248, 120, 16} : std::vector<uint8_t>{255, 0, 0, 0};
    });
    EXPORT_OPTIONS options;
    options.max_colors = 2;
    const std::string path = writeGif(store, "two.gif", options);
    const BYTES b = readBytes(path);
    ASSERT_EQ(b[10], 0x80);
    EXPECT_EQ(afterTable(b), 13u + 6u);
    EXPECT_EQ(readRgbThroughTiles<GIF_RASTER_FILE>(path, 64), rgbOf(store));
}

// A palette entry is the colour of the pixels it stands for, not the
// middle of their 5-bit cell: white comes back white, and so does any
// colour off the grid, in our reader and in ImageMagick's.
TEST_F(GifFiles, ColoursOffTheGridComeBackExactly)
{
    const struct {
        const char *what;
        std::vector<std::vector<uint8_t>> colors;
    } cases[] = {
        {"white and black", {{255, 255, 255, 255}, {255, 0, 0, 0}}},
        {"white alone", {{255, 255, 255, 255}}},
        {"off the grid", {{255, 255, 255, 255}, {255, 200, 101, 37}, {255, 3, 254, 129}, {255, 0, 0, 0}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        PIX_STORE *store = memoryStore(11, 7, OTYPE_RGBA, 0, 0);
        paint(store, [&](int32_t x, int32_t y) { return c.colors[size_t(x + y) % c.colors.size()]; });
        const BYTES want = rgbOf(store);
        const std::string path = writeGif(store, "exact.gif");
        EXPECT_EQ(readRgbThroughTiles<GIF_RASTER_FILE>(path, 16), want);
        if (haveImageMagick()) {
            const std::string ppm = temp.path("exact.ppm");
            ASSERT_EQ(std::system(("/usr/bin/convert " + path + " -depth 8 " + ppm).c_str()), 0);
            const BYTES theirs = readBytes(ppm);
            ASSERT_GE(theirs.size(), want.size());
            EXPECT_EQ(BYTES(theirs.end() - std::ptrdiff_t(want.size()), theirs.end()), want);
        }
    }
}

// Plain, interlaced, in bands of 7, 16 and 64 rows, and narrower than a
// tile: the same pixels every way.
TEST_F(GifFiles, InterlacedAndBandedReadsEqualPlainOnes)
{
    struct SIZE { uint32_t w, h; } sizes[] = {{50, 37}, {10, 70}, {130, 9}};
    for (const SIZE &s : sizes) {
        PIX_STORE *store = gridStore(s.w, s.h, 200);
        const BYTES want = rgbOf(store);
        for (Boolean interlaced : {FALSE, TRUE}) {
            EXPORT_OPTIONS options;
            options.is_interlaced = interlaced;
            const std::string path = writeGif(store, interlaced ? "i.gif" : "p.gif", options);
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            const BYTES b = readBytes(path);
            EXPECT_EQ(b[afterTable(b) + 9], interlaced ? 0x40 : 0);
            for (uint32_t tile : {7u, 16u, 64u}) {
                SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h) + " tile " + std::to_string(tile) +
                             (interlaced ? " interlaced" : " plain"));
                EXPECT_EQ(readRgbThroughTiles<GIF_RASTER_FILE>(path, tile), want);
            }
        }
    }
}

// Incompressible data goes out in sub-blocks of exactly 254 bytes and a
// shorter last one, then the terminator.
TEST_F(GifFiles, DataSubBlocksHold254Bytes)
{
    PIX_STORE *store = memoryStore(200, 100, OTYPE_RGBA, 0, 0);
    uint32_t seed = 7;
    paint(store, [&](int32_t, int32_t) {
        seed = seed * 1103515245u + 12345u;
        const uint8_t k = uint8_t(seed >> 24);
        return std::vector<uint8_t>{255, uint8_t(k & 0xF8), uint8_t((k << 3) & 0xF8), 64};
    });
    const BYTES b = readBytes(writeGif(store, "noise.gif"));
    size_t at = afterTable(b) + 11;
    int full = 0;
    while (b.at(at) != 0) {
        if (b[at + size_t(b[at]) + 1] != 0) {
            EXPECT_EQ(b[at], 254);
            ++full;
        }
        EXPECT_LE(b[at], 254);
        at += size_t(b[at]) + 1;
    }
    EXPECT_GT(full, 10);
    EXPECT_EQ(b.at(at + 1), ';');
}

// Loop extension, per-frame control extensions and delays; the first frame
// reads back.
TEST_F(GifFiles, AnimationsWriteTheirLoopAndFrames)
{
    PIX_STORE *frames[3];
    for (int i = 0; i < 3; ++i) {
        frames[i] = memoryStore(20, 10, OTYPE_RGBA, 0, 0);
        paint(frames[i], [i](int32_t x, int32_t) {
            return std::vector<uint8_t>{255, uint8_t(i * 64), uint8_t(x * 8), 128};
        });
    }
    struct CASE {
        int32_t loop;
        const char *name;
        uint32_t count;
    } cases[] = {{1, "NETSCAPE2.1", 1}, {0, "NETSCAPE2.0", 65535}, {3, "NETSCAPE2.0", 2}};
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.loop);
        GIF_RASTER_FILE::setSharedQuantizer(nullptr);
        EXPORT_ANIMATION animation;
        animation.frames = {frames[0], frames[1], frames[2]};
        animation.repeat_count = c.loop;
        animation.frame_rate = 10;
        animation.loop_pause = 2;
        EXPORT_OPTIONS options;
        options.animation_settings = &animation;
        const std::string path = writeGif(frames[0], "anim.gif", options);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        const BYTES b = readBytes(path);
        EXPECT_EQ(std::string(b.begin(), b.begin() + 6), "GIF89a");
        size_t at = afterTable(b);
        ASSERT_EQ(b[at], 0x21);
        EXPECT_EQ(b[at + 1], 0xFF);
        EXPECT_EQ(std::string(b.begin() + ptrdiff_t(at) + 3, b.begin() + ptrdiff_t(at) + 14), c.name);
        EXPECT_EQ(b[at + 16] | b[at + 17] << 8, int(c.count));
        // Three control extensions: disposal 1, delay (1/10 - 1/34) × 100 = 7,
        // the last one the loop pause.
        std::vector<int> delays;
        for (size_t i = at + 19; i + 8 < b.size(); ++i)
            if (b[i] == 0x21 && b[i + 1] == 0xF9 && b[i + 2] == 4) {
                EXPECT_EQ(b[i + 3], 1 << 2);
                delays.push_back(b[i + 4] | b[i + 5] << 8);
            }
        EXPECT_EQ(delays, (std::vector<int>{7, 7, 200}));
        EXPECT_EQ(readRgbThroughTiles<GIF_RASTER_FILE>(path, 16), rgbOf(frames[0]));
    }
    // An animation picture without settings, and settings without frames.
    EXPORT_OPTIONS options;
    options.animation_picture = reinterpret_cast<PICTURE *>(&options);
    writeGif(frames[0], "bad.gif", options);
    EXPECT_EQ(errorCode[errorLevel], ERR_GIF_ANIMATION);
    resetErrorState();
    EXPORT_ANIMATION empty;
    options = EXPORT_OPTIONS();
    options.animation_settings = &empty;
    writeGif(frames[0], "bad.gif", options);
    EXPECT_EQ(errorCode[errorLevel], ERR_GIF_ANIMATION);
    resetErrorState();
}

// Counts past 256 are refused, and so is a picture wider than GIF allows.
TEST_F(GifFiles, ImpossibleWritesAreRefused)
{
    PIX_STORE *store = gridStore(4, 4, 4);
    for (int32_t count : {0, 257}) {
        EXPORT_OPTIONS options;
        options.max_colors = count;
        writeGif(store, "c.gif", options);
        EXPECT_EQ(errorCode[errorLevel], ERR_QUANTIZER_COUNT) << count;
        resetErrorState();
    }
    PIX_STORE *wide = memoryStore(70000, 1, OTYPE_RGBA, 0, 0);
    writeGif(wide, "w.gif");
    EXPECT_EQ(errorCode[errorLevel], ERR_FOREIGN_DAMAGED);
    resetErrorState();
}

// The control extension's flag decides transparency; index 0 counts.
TEST_F(GifFiles, TransparentIndexZeroIsRead)
{
    const BYTES table = {0, 0, 0, 255, 255, 255};
    const BYTES data = packCodes({{4, 3}, {1, 3}, {0, 3}, {5, 3}});
    for (uint8_t flag : {0, 1}) {
        const BYTES gce = {0x21, 0xF9, 4, flag, 10, 0, 0, 0};
        const std::string path = writeBytes(temp, "t.gif", gifFile("GIF89a", 2, 1, table, gce, 0, 2, data));
        TY_PATH where(path.c_str());
        GIF_RASTER_FILE file(&where);
        Boolean valid = FALSE;
        file.validate(&valid);
        ASSERT_TRUE(valid);
        EXPECT_EQ(file.hasTransparency(), flag ? TRUE : FALSE);
        EXPECT_EQ(file.viewTransparentIndex(), 0);
        EXPECT_EQ(file.viewColorMap()[0], 0);
        file.close();
    }
    // Ends early with its end code: the rest is the background, no error.
    const BYTES rgb = readRgbThroughTiles<GIF_RASTER_FILE>(
        writeBytes(temp, "e.gif", gifFile("GIF89a", 3, 1, table, {}, 0, 2, data)), 8);
    EXPECT_EQ(rgb, (BYTES{255, 255, 255, 0, 0, 0, 0, 0, 0}));
}

// Files the reader refuses, each with its reason, before anything large is
// allocated; files that are not GIFs, or have no image, are not valid.
TEST_F(GifFiles, HostileFilesAreRefused)
{
    setImagingPixelLimit(uint64_t(1) << 24);
    const BYTES table = {0, 0, 0, 255, 255, 255};
    const BYTES good = packCodes({{4, 3}, {1, 3}, {0, 3}, {5, 3}});
    PIX_STORE *store = gridStore(60, 40, 100);
    const BYTES written = readBytes(writeGif(store, "w.gif"));
    struct CASE {
        const char *name;
        BYTES bytes;
        int32_t code;  // at validation or at the tiles; 0: simply not valid
    } cases[] = {
        {"not a GIF", BYTES{'G', 'I', 'F', '8', '8', 'a', 1, 0, 1, 0, 0, 0, 0}, 0},
        {"trailer before any image", BYTES{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, ';'}, 0},
        {"screen past the pixel limit", gifFile("GIF89a", 65535, 65535, table, {}, 0, 2, good), ERR_FOREIGN_DAMAGED},
        {"image past the pixel limit",
         [&] {
             BYTES b = gifFile("GIF89a", 4, 4, table, {}, 0, 2, good);
             putLe(b, 13 + 6 + 5, 65535, 2);
             putLe(b, 13 + 6 + 7, 65535, 2);
             return b;
         }(),
         ERR_FOREIGN_DAMAGED},
        // A few bytes declaring what they could never fill: a screen of
        // 16 million pixels around a 2 x 1 image, and such an image.
        {"screen its file could not fill",
         [&] {
             BYTES b = gifFile("GIF89a", 2, 1, table, {}, 0, 2, good);
             putLe(b, 6, 16000, 2);
             putLe(b, 8, 1000, 2);
             return b;
         }(),
         ERR_FOREIGN_DAMAGED},
        {"image its data could not fill",
         [&] {
             BYTES b = gifFile("GIF89a", 16000, 1000, table, {}, 0, 2, good);
             putLe(b, 6, 4, 2);
             putLe(b, 8, 4, 2);
             return b;
         }(),
         ERR_FOREIGN_DAMAGED},
        {"code size 12", gifFile("GIF89a", 2, 1, table, {}, 0, 12, good), ERR_FOREIGN_DAMAGED},
        {"code size 0", gifFile("GIF89a", 2, 1, table, {}, 0, 0, good), ERR_FOREIGN_DAMAGED},
        {"code past the table", gifFile("GIF89a", 4, 1, table, {}, 0, 2, packCodes({{4, 3}, {1, 3}, {7, 3}, {5, 3}})),
         ERR_FOREIGN_DAMAGED},
        {"first code names no string", gifFile("GIF89a", 4, 1, table, {}, 0, 2, packCodes({{4, 3}, {6, 3}})),
         ERR_FOREIGN_DAMAGED},
        {"colour table cut short", BYTES{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x87, 0, 0, 1, 2, 3},
         ERR_FOREIGN_DAMAGED},
        {"extension cut short", BYTES{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, '!', 0xFE, 40, 1, 2},
         ERR_FOREIGN_DAMAGED},
        {"image data cut short", BYTES(written.begin(), written.begin() + ptrdiff_t(written.size() / 2)), ERR_FOREIGN_DAMAGED},
        {"no terminator", BYTES(written.begin(), written.end() - 2), 0},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = writeBytes(temp, "h.gif", c.bytes);
        const BYTES rgb = readRgbThroughTiles<GIF_RASTER_FILE>(path, 16);
        if (std::string(c.name) == "no terminator") {
            // The stream's own end code comes before the missing bytes.
            EXPECT_EQ(rgb, rgbOf(store));
            EXPECT_FALSE(errorPending());
            continue;
        }
        EXPECT_TRUE(rgb.empty());
        EXPECT_EQ(errorCode[errorLevel], c.code) << errorMessage[errorLevel];
        if (c.code != 0) {
            EXPECT_GT(std::strlen(errorMessage[errorLevel]), 10u);
        }
        resetErrorState();
    }
    setImagingPixelLimit(uint64_t(1) << 28);
}

// Two files read tile by tile side by side keep their own decoders.
TEST_F(GifFiles, FilesReadSideBySideDoNotMix)
{
    PIX_STORE *one = gridStore(40, 40, 50), *two = gridStore(40, 40, 200);
    const std::string a = writeGif(one, "a.gif"), b = writeGif(two, "b.gif");
    TY_PATH pa(a.c_str()), pb(b.c_str());
    GIF_RASTER_FILE fa(&pa), fb(&pb);
    Boolean va = FALSE, vb = FALSE;
    fa.open(FALSE, &va);
    fb.open(FALSE, &vb);
    ASSERT_TRUE(va && vb);
    int32_t c = 0, r = 0;
    for (GIF_RASTER_FILE *f : {&fa, &fb}) {
        f->setPixelType(OTYPE_RGBA);
        f->setTileSize(8, 8, &c, &r);
    }
    std::vector<char> ta(8 * 8 * 4), tb(8 * 8 * 4);
    Boolean last = FALSE;
    for (int32_t n = 0; n < c * r; ++n) {
        if (n == 0) {
            fa.viewFirst(ta.data(), &last);
            fb.viewFirst(tb.data(), &last);
        } else {
            fa.viewNext(ta.data(), &last);
            fb.viewNext(tb.data(), &last);
        }
        ASSERT_FALSE(errorPending());
        const int32_t x = (n % c) * 8 + 3, y = (n / c) * 8 + 5;
        EXPECT_EQ(uint8_t(ta[(5 * 8 + 3) * 4 + 1]), pixelAt(one, x, y)[1]);
        EXPECT_EQ(uint8_t(tb[(5 * 8 + 3) * 4 + 3]), pixelAt(two, x, y)[3]);
    }
    fa.close();
    fb.close();
}

// giflib and Pillow read our files (plain, interlaced, transparent,
// animated), and we read ImageMagick's, pixel for pixel.
TEST_F(GifFiles, ReferencesAgreeOnEveryPixel)
{
    if (!havePillow() || !haveImageMagick()) GTEST_SKIP() << "Pillow or ImageMagick is not installed";
    PIX_STORE *store = gridStore(37, 23, 150);
    const BYTES want = rgbOf(store);
    std::string ppm = "P6\n37 23\n255\n" + std::string(want.begin(), want.end());
    const std::string reference = temp.write("ref.ppm", ppm);
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        EXPORT_OPTIONS options;
        options.is_interlaced = kind == 1;
        options.has_transparency = kind == 2;
        const std::string ours = writeGif(store, "ours.gif", options);
        if (haveProgram("test -x /usr/bin/giftext")) {
            EXPECT_EQ(std::system(("/usr/bin/giftext " + ours + " >/dev/null 2>&1").c_str()), 0);
        }
        EXPECT_EQ(std::system(("/usr/bin/python3 -c \"from PIL import Image; import sys; a=Image.open('" + ours +
                               "').convert('RGB'); b=Image.open('" + reference +
                               "').convert('RGB'); sys.exit(0 if a.tobytes()==b.tobytes() else 1)\"")
                                  .c_str()),
                  0);
    }
    // An animation: Pillow counts its frames and its loop.
    EXPORT_ANIMATION animation;
    animation.frames = {store, store};
    animation.repeat_count = 0;
    EXPORT_OPTIONS options;
    options.animation_settings = &animation;
    const std::string anim = writeGif(store, "anim.gif", options);
    EXPECT_EQ(std::system(("/usr/bin/python3 -c \"from PIL import Image; import sys; a=Image.open('" + anim +
                           "'); sys.exit(0 if a.n_frames==2 and a.info.get('loop')==65535 else 1)\"")
                              .c_str()),
              0);
    // ImageMagick's GIFs, plain and interlaced.
    for (const char *flags : {"", "-interlace GIF"}) {
        SCOPED_TRACE(flags);
        const std::string theirs = temp.path("theirs.gif");
        ASSERT_EQ(std::system(("/usr/bin/convert " + reference + " " + flags + " " + theirs).c_str()), 0);
        EXPECT_EQ(readRgbThroughTiles<GIF_RASTER_FILE>(theirs, 16), want);
    }
}

// A picture large enough to fill the code table many times over, mixing
// flat areas (long strings), a repeating grid and noise among 150 colours
// (short strings, clears): read back in tiles of several heights (rows
// end inside strings), from our own file and from ImageMagick's.
TEST_F(GifFiles, LongStreamsReadBackAtEveryTileSize)
{
    const uint32_t w = 301, h = 203;
    PIX_STORE *store = memoryStore(w, h, OTYPE_RGBA, 0, 0);
    paint(store, [&](int32_t x, int32_t y) {
        uint32_t k = 1;
        if (y < 60)
            k = x < 150 ? 3 : 90;
        else if (y < 130)
            k = uint32_t(x * 3 + y * 5) % 150 + 1;
        else
            k = (uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u) % 150 + 1;
        return std::vector<uint8_t>{255, uint8_t((k * 8) % 256), uint8_t((k / 32) * 8 + 8), uint8_t(248 - (k % 7) * 8)};
    });
    const BYTES want = rgbOf(store);
    std::vector<std::string> files = {writeGif(store, "long.gif")};
    if (haveImageMagick()) {
        const std::string ppm = temp.write("long.ppm", "P6\n301 203\n255\n" + std::string(want.begin(), want.end()));
        files.push_back(temp.path("long-theirs.gif"));
        ASSERT_EQ(std::system(("/usr/bin/convert " + ppm + " " + files.back()).c_str()), 0);
    }
    for (const std::string &file : files)
        for (uint32_t tile : {8u, 64u, 256u}) {
            SCOPED_TRACE(file + " tile " + std::to_string(tile));
            EXPECT_EQ(readRgbThroughTiles<GIF_RASTER_FILE>(file, tile), want);
            EXPECT_FALSE(errorPending());
        }
}

}  // namespace
