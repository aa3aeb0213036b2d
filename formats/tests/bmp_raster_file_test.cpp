// Bitmaps read and written: every depth the reader takes, both row orders,
// run-length encoding, the damaged headers it refuses, and round trips
// checked against ImageMagick and Pillow when they are installed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "formats/bmp_raster_file.h"
#include "formats/export_options.h"
#include "formats/tests/format_test_support.h"
#include "foundation/ty_path.h"
#include "platform/imaging_library.h"

namespace {

class BmpFiles : public ForeignFileTest {
protected:
    PIX_STORE *readBmp(const std::string &path, Boolean *valid = nullptr)
    {
        return readThrough<BMP_RASTER_FILE>(path, valid, 3);
    }
    std::string writeBmp(PIX_STORE *store, const std::string &name)
    {
        const std::string path = temp.path(name);
        TY_PATH where(path.c_str());
        BMP_RASTER_FILE file(&where);
        EXPORT_OPTIONS options;
        file.create(store, &options);
        return path;
    }
    static std::vector<uint8_t> rgb(PIX_STORE *store, int32_t x, int32_t y)
    {
        auto p = pixelAt(store, x, y);
        return {p[1], p[2], p[3]};
    }
};

// A 3 x 2 picture of distinct colours at every depth: (x, y) takes map
// entry x + 3y; the rows are stored bottom first unless the height is
// negative.
TEST_F(BmpFiles, EveryDepthReadsItsColours)
{
    const BYTES map = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160, 170, 180};
    struct CASE {
        int bits;
        bool top_down;
        BYTES rows;  // as stored, each padded to 4 bytes
    } cases[] = {
        {8, false, {3, 4, 5, 0, 0, 1, 2, 0}},
        {8, true, {0, 1, 2, 0, 3, 4, 5, 0}},
        {4, false, {0x34, 0x50, 0, 0, 0x01, 0x20, 0, 0}},
        {24, false, {100, 110, 120, 130, 140, 150, 160, 170, 180, 0, 0, 0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 0, 0, 0}},
        {24, true, {10, 20, 30, 40, 50, 60, 70, 80, 90, 0, 0, 0, 100, 110, 120, 130, 140, 150, 160, 170, 180, 0, 0, 0}},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + (c.top_down ? " top-down" : ""));
        const BYTES file = windowsBitmap(3, c.top_down ? -2 : 2, c.bits, c.bits == 24 ? BYTES() : map, c.rows);
        PIX_STORE *store = readBmp(writeBytes(temp, "depth.bmp", file));
        ASSERT_NE(store, nullptr) << errorMessage[errorLevel];
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 3; ++x) {
                const size_t e = size_t(3 * (x + 3 * y));
                EXPECT_EQ(rgb(store, x, y), (std::vector<uint8_t>{map[e + 2], map[e + 1], map[e]})) << x << "," << y;
                EXPECT_EQ(pixelAt(store, x, y)[0], 255);
            }
    }
}

// One bit a pixel, most significant first; colours used 0 reads both
// entries of the map.
TEST_F(BmpFiles, OneBitBitmapsReadATwoEntryMap)
{
    const BYTES map = {0, 0, 0, 255, 255, 255};
    const BYTES file = windowsBitmap(10, 1, 1, map, {0xA5, 0x40, 0, 0});
    PIX_STORE *store = readBmp(writeBytes(temp, "one.bmp", file));
    ASSERT_NE(store, nullptr);
    const int expected[10] = {1, 0, 1, 0, 0, 1, 0, 1, 0, 1};
    for (int32_t x = 0; x < 10; ++x) EXPECT_EQ(rgb(store, x, 0)[0], expected[x] ? 255 : 0) << x;
}

// A 1 x 1 image read in 128 x 128 tiles: one tile, marked last, the pixel
// converted and the rest zero with opacity 255.
TEST_F(BmpFiles, OnePixelInOneTile)
{
    const std::string path = writeBytes(temp, "dot.bmp", windowsBitmap(1, 1, 24, {}, {1, 2, 3, 0}));
    TY_PATH where(path.c_str());
    BMP_RASTER_FILE file(&where);
    Boolean ok = FALSE;
    file.open(FALSE, &ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(file.isDiskFileOpen());
    file.setPixelType(OTYPE_RGBA);
    int32_t columns = 0, rows = 0;
    file.setTileSize(128, 128, &columns, &rows);
    std::vector<char> tile(128 * 128 * 4, 7);
    Boolean last = FALSE;
    file.viewFirst(tile.data(), &last);
    ASSERT_FALSE(errorPending());
    EXPECT_TRUE(last);
    EXPECT_EQ(std::vector<uint8_t>(tile.begin(), tile.begin() + 8), (std::vector<uint8_t>{255, 3, 2, 1, 255, 0, 0, 0}));
    EXPECT_EQ(uint8_t(tile[127 * 128 * 4]), 255);
    EXPECT_EQ(tile[127 * 128 * 4 + 1], 0);
    file.viewNext(tile.data(), &last);
    EXPECT_EQ(errorCode[errorLevel], ERR_FOREIGN_END_OF_FILE);
    resetErrorState();
    file.close();
    EXPECT_FALSE(file.isDiskFileOpen());
}

// RLE8 and RLE4: runs, literal runs with padding, end of line, a move and
// the end of the bitmap; pixels the stream skips keep index 0.
TEST_F(BmpFiles, RunLengthBitmapsAreDecoded)
{
    const BYTES map = {0, 0, 0, 0, 0, 255, 0, 255, 0, 255, 0, 0};  // black, red, green, blue
    struct CASE {
        int bits;
        uint32_t compression;
        BYTES data;
    } cases[] = {
        // bottom row: 2 x red, literal green blue green; top row: move 1
        // right and stay, then 1 x blue; end.
        {8, 1, {2, 1, 0, 3, 2, 3, 2, 0, 0, 0, 0, 2, 1, 0, 1, 3, 0, 1}},
        {4, 2, {2, 0x11, 0, 3, 0x23, 0x20, 0, 0, 0, 2, 1, 0, 1, 0x33, 0, 1}},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.bits);
        PIX_STORE *store = readBmp(writeBytes(temp, "rle.bmp", windowsBitmap(5, 2, c.bits, map, c.data, c.compression)));
        ASSERT_NE(store, nullptr) << errorMessage[errorLevel];
        const std::vector<std::vector<uint8_t>> bottom = {{255, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 255, 0}};
        for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(rgb(store, x, 1), bottom[size_t(x)]) << x;
        EXPECT_EQ(rgb(store, 0, 0), (std::vector<uint8_t>{0, 0, 0}));
        EXPECT_EQ(rgb(store, 1, 0), (std::vector<uint8_t>{0, 0, 255}));
        EXPECT_EQ(rgb(store, 2, 0), (std::vector<uint8_t>{0, 0, 0}));
    }
}

// Files that are not bitmaps this reader reads are invalid; damaged ones
// are refused with a reason, before any large allocation.
TEST_F(BmpFiles, DamagedAndForeignFilesAreRefused)
{
    const BYTES map2 = {0, 0, 0, 255, 255, 255};
    BYTES huge = windowsBitmap(1, 1, 24, {}, {0, 0, 0, 0});
    putLe(huge, 18, 65535, 4);
    putLe(huge, 22, 65535, 4);
    BYTES past_file = windowsBitmap(4, 4, 24, {}, BYTES(16, 0));
    BYTES bad_offset = windowsBitmap(1, 1, 24, {}, {0, 0, 0, 0});
    putLe(bad_offset, 10, 0x7FFFFFF0u, 4);
    BYTES not_bm = windowsBitmap(1, 1, 24, {}, {0, 0, 0, 0});
    not_bm[0] = 'X';
    struct CASE {
        const char *name;
        BYTES bytes;
        int32_t error;  // 0: only invalid
    } cases[] = {
        {"65535 x 65535", huge, ERR_FOREIGN_DAMAGED},
        {"rows past the end", past_file, ERR_FOREIGN_DAMAGED},
        {"data offset past the end", bad_offset, ERR_FOREIGN_DAMAGED},
        {"truncated header", BYTES(huge.begin(), huge.begin() + 20), 0},
        {"not BM", not_bm, 0},
        {"16 bits", windowsBitmap(1, 1, 16, {}, {0, 0, 0, 0}), 0},
        {"32 bits", windowsBitmap(1, 1, 32, {}, {0, 0, 0, 0}), 0},
        {"bit fields", windowsBitmap(1, 1, 24, {}, {0, 0, 0, 0}, 3), 0},
        {"RLE8 on 24 bits", windowsBitmap(1, 1, 24, {}, {0, 0, 0, 0}, 1), 0},
        {"zero width", windowsBitmap(0, 1, 24, {}, {0, 0, 0, 0}), 0},
        {"empty", {}, 0},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        Boolean valid = TRUE;
        PIX_STORE *store = readBmp(writeBytes(temp, "bad.bmp", c.bytes), &valid);
        EXPECT_EQ(store, nullptr);
        EXPECT_FALSE(valid);
        EXPECT_EQ(errorCode[errorLevel], c.error) << errorMessage[errorLevel];
        resetErrorState();
    }
    // An index past the entries the map holds is refused when read.
    PIX_STORE *store = readBmp(writeBytes(temp, "index.bmp", windowsBitmap(2, 1, 8, map2, {0, 5, 0, 0}, 0, 2)));
    EXPECT_EQ(store, nullptr);
    EXPECT_EQ(errorCode[errorLevel], ERR_FOREIGN_DAMAGED);
    resetErrorState();
    // A truncated RLE stream leaves the pixels it never reached at index 0.
    store = readBmp(writeBytes(temp, "cut.bmp", windowsBitmap(4, 2, 8, map2, {4, 1}, 1)));
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(rgb(store, 0, 1)[0], 255);
    EXPECT_EQ(rgb(store, 0, 0)[0], 0);
}

// A run-length bitmap may declare no more pixels than its stream could
// fill beyond a small allowance (1024 x 1024 for a bare stream): a 64-byte
// file declaring 10,944,761 x 3 is refused when opened, before anything is
// allocated, rather than read as 171,012 tiles of index 0.  A longer stream
// earns room.
TEST_F(BmpFiles, RunLengthBitmapsLargerThanTheirStreamCouldFillAreRefused)
{
    const BYTES map1 = {0, 0, 0};
    const BYTES bare = {0, 0, 0, 0, 0, 1};  // two rows ended, then the end
    BYTES ended_rows;
    for (int row = 0; row < 32; ++row)
        ended_rows.insert(ended_rows.end(), {0, 0});
    ended_rows.insert(ended_rows.end(), {0, 1});
    struct CASE {
        const char *name;
        int32_t w, h, bits;
        uint32_t compression;
        BYTES stream;
        bool valid;
    } cases[] = {
        {"RLE4, 10944761 x 3", 10944761, 3, 4, 2, bare, false},
        {"RLE8, 65536 x 1", 65536, 1, 8, 1, bare, false},
        {"RLE8, 1024 x 1024", 1024, 1024, 8, 1, bare, true},
        {"RLE8, 1088 x 1024", 1088, 1024, 8, 1, bare, false},
        {"RLE8, 1088 x 1024 after 32 ended rows", 1088, 1024, 8, 1, ended_rows, true},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        const BYTES bytes = windowsBitmap(c.w, c.h, c.bits, map1, c.stream, c.compression);
        if (c.w == 10944761) {
            EXPECT_EQ(bytes.size(), 64u);
        }
        const std::string path = writeBytes(temp, "sparse.bmp", bytes);
        TY_PATH where(path.c_str());
        BMP_RASTER_FILE file(&where);
        Boolean valid = FALSE;
        file.validate(&valid);
        EXPECT_EQ(bool(valid), c.valid);
        EXPECT_EQ(errorCode[errorLevel], c.valid ? 0 : ERR_FOREIGN_DAMAGED) << errorMessage[errorLevel];
        resetErrorState();
    }
}

uint8_t patternByte(int32_t x, int32_t y, int c) { return uint8_t(x * 13 + y * 7 + c * 61); }

// A colour picture is written as 24 bits, a grey one as 8 bits after a
// grey map (1078 bytes in all before the rows), rows bottom first and
// padded to four bytes; both read back to the same pixels.
TEST_F(BmpFiles, WrittenBitmapsReadBack)
{
    struct CASE {
        Otype type;
        uint32_t w, h;
        uint32_t offset, stride;
    } cases[] = {
        {OTYPE_RGBA, 1, 3, 54, 4}, {OTYPE_RGBA, 130, 131, 54, 392}, {OTYPE_GRAYA, 5, 2, 1078, 8}};
    for (const CASE &c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        PIX_STORE *source = memoryStore(c.w, c.h, c.type, 0, 0);
        paint(source, [&](int32_t x, int32_t y) {
            if (c.type == OTYPE_GRAYA) return std::vector<uint8_t>{255, patternByte(x, y, 0)};
            return std::vector<uint8_t>{255, patternByte(x, y, 0), patternByte(x, y, 1), patternByte(x, y, 2)};
        });
        const std::string path = writeBmp(source, "out.bmp");
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        const BYTES bytes = readBytes(path);
        ASSERT_EQ(bytes.size(), c.offset + size_t(c.stride) * c.h);
        EXPECT_EQ(bytes[10], c.offset & 0xFF);
        EXPECT_EQ(bytes[28], c.type == OTYPE_GRAYA ? 8 : 24);
        // The first row in the file is the picture's bottom row.
        if (c.type == OTYPE_GRAYA) {
            EXPECT_EQ(bytes[54 + 4 * 200], 200);
            EXPECT_EQ(bytes[c.offset], patternByte(0, int32_t(c.h) - 1, 0));
        } else {
            EXPECT_EQ(bytes[c.offset], patternByte(0, int32_t(c.h) - 1, 2));  // blue first
            EXPECT_EQ(bytes[c.offset + c.stride - 1], c.w * 3 == c.stride ? patternByte(int32_t(c.w) - 1, int32_t(c.h) - 1, 0) : 0);
        }
        PIX_STORE *back = readBmp(path);
        ASSERT_NE(back, nullptr) << errorMessage[errorLevel];
        for (uint32_t y = 0; y < c.h; ++y)
            for (uint32_t x = 0; x < c.w; ++x) {
                const auto p = rgb(back, int32_t(x), int32_t(y));
                const uint8_t r = patternByte(int32_t(x), int32_t(y), 0);
                const std::vector<uint8_t> want = c.type == OTYPE_GRAYA ? std::vector<uint8_t>{r, r, r}
                                                                        : std::vector<uint8_t>{r, patternByte(int32_t(x), int32_t(y), 1), patternByte(int32_t(x), int32_t(y), 2)};
                ASSERT_EQ(p, want) << x << "," << y;
            }
    }
}

// A store of a type the writer has no layout for is refused.
TEST_F(BmpFiles, AMaskStoreIsNotWritten)
{
    PIX_STORE *mask = memoryStore(4, 4, OTYPE_MASK, 0, 0);
    writeBmp(mask, "mask.bmp");
    EXPECT_EQ(errorCode[errorLevel], ERR_FOREIGN_UNKNOWN_PIXEL_TYPE);
    EXPECT_STREQ(errorMessage[errorLevel], "Unknown pixel type");
    resetErrorState();
}

// The references read what we write, and we read what they write, pixel
// for pixel: 24 bits, and ImageMagick's own 1-, 4- and 8-bit, RLE8 and
// OS/2 bitmaps of the same picture.
TEST_F(BmpFiles, ReferencesAgreeOnEveryPixel)
{
    if (!haveImageMagick() || !havePillow()) GTEST_SKIP() << "ImageMagick or Pillow is not installed";
    PIX_STORE *source = memoryStore(37, 23, OTYPE_RGBA, 0, 0);
    paint(source, [](int32_t x, int32_t y) {
        return std::vector<uint8_t>{255, uint8_t(x * 7), uint8_t(y * 11), uint8_t((x + y) * 3)};
    });
    const std::string ours = writeBmp(source, "ours.bmp");
    ASSERT_FALSE(errorPending());
    // ImageMagick: the same pixels as a PPM written by us from the store.
    std::string ppm = "P6\n37 23\n255\n";
    for (int32_t y = 0; y < 23; ++y)
        for (int32_t x = 0; x < 37; ++x)
            for (uint8_t b : rgb(source, x, y)) ppm.push_back(char(b));
    const std::string reference = temp.write("ref.ppm", ppm);
    EXPECT_EQ(std::system(("/usr/bin/compare -metric AE " + ours + " " + reference + " null: 2>/dev/null").c_str()), 0);
    EXPECT_EQ(std::system(("/usr/bin/python3 -c \"from PIL import Image; import sys; a=Image.open('" + ours +
                           "').convert('RGB'); b=Image.open('" + reference +
                           "').convert('RGB'); sys.exit(0 if a.tobytes()==b.tobytes() else 1)\"").c_str()),
              0);
    // Bitmaps written by ImageMagick at every depth it offers.
    struct KIND {
        const char *options;
        bool exact;
    } kinds[] = {{"-type TrueColor BMP3:", true},   {"-colors 16 -type Palette BMP3:", false},
                 {"-colors 200 -type Palette BMP3:", false}, {"-compress RLE -colors 200 -type Palette BMP3:", false},
                 {"-monochrome BMP3:", false},     {"-type TrueColor BMP2:", true},
                 // OS/2 one-bit bitmaps keep their own colour map and pixel offset.
                 {"-monochrome BMP2:", false},     {"-colors 16 -type Palette BMP2:", false}};
    for (const KIND &k : kinds) {
        SCOPED_TRACE(k.options);
        const std::string theirs = temp.path("theirs.bmp");
        std::string options = k.options;
        const size_t colon = options.rfind(' ');
        const std::string prefix = colon == std::string::npos ? options : options.substr(colon + 1);
        const std::string flags = colon == std::string::npos ? "" : options.substr(0, colon);
        ASSERT_EQ(std::system(("/usr/bin/convert " + reference + " " + flags + " " + prefix + theirs).c_str()), 0);
        PIX_STORE *read = readBmp(theirs);
        ASSERT_NE(read, nullptr) << errorMessage[errorLevel];
        // What ImageMagick itself decodes from its file is the oracle.
        const std::string decoded = temp.path("decoded.ppm");
        ASSERT_EQ(std::system(("/usr/bin/convert " + theirs + " -depth 8 ppm:" + decoded).c_str()), 0);
        const BYTES pixels = readBytes(decoded);
        ASSERT_GE(pixels.size(), size_t(37 * 23 * 3));
        const uint8_t *body = pixels.data() + pixels.size() - 37 * 23 * 3;
        for (int32_t y = 0; y < 23; ++y)
            for (int32_t x = 0; x < 37; ++x) {
                const uint8_t *want = body + 3 * (y * 37 + x);
                ASSERT_EQ(rgb(read, x, y), (std::vector<uint8_t>{want[0], want[1], want[2]})) << x << "," << y;
            }
        if (k.exact) {
            EXPECT_EQ(rgb(read, 5, 6), rgb(source, 5, 6));
        }
    }
}

}  // namespace
