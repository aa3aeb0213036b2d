// TIFF files read and written: the reader's subset (grey of both senses,
// 1 bit, RGB with and without alpha, palette, CMYK, uncompressed and LZW
// with differencing, strip tables inline or at an offset), the written
// layout (18 entries, strips of about 8192 bytes), the damaged and hostile
// files it refuses, and files read and written by libtiff's tools and
// ImageMagick (installed for tests only; skipped when missing).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>

#include "formats/export_options.h"
#include "formats/tests/format_test_support.h"
#include "formats/tests/lzw_memory_stream.h"
#include "formats/tests/tiff_test_support.h"
#include "formats/tiff_raster_file.h"
#include "foundation/ty_path.h"
#include "platform/imaging_library.h"

namespace {

uint8_t tiffPattern(int32_t x, int32_t y, int c) { return uint8_t(x * 11 + y * 5 + c * 67); }

class TiffFiles : public ForeignFileTest {
protected:
    PIX_STORE *readTiff(const std::string &path, uint32_t kind, Boolean *valid = nullptr)
    {
        return readThrough<TIFF_RASTER_FILE>(path, valid, kind);
    }
    // Whether the reader takes the file; an error stays pending.
    Boolean accepts(const BYTES &bytes)
    {
        const std::string path = writeBytes(temp, "probe.tif", bytes);
        TY_PATH where(path.c_str());
        TIFF_RASTER_FILE file(&where);
        Boolean valid = FALSE;
        file.validate(&valid);
        return valid;
    }
    std::string writeTiff(PIX_STORE *store, const std::string &name, bool lzw, bool little)
    {
        const std::string path = temp.path(name);
        TY_PATH where(path.c_str());
        TIFF_RASTER_FILE file(&where);
        EXPORT_OPTIONS options;
        options.use_lzw = lzw ? TRUE : FALSE;
        options.intel_byte_order = little ? TRUE : FALSE;
        options.format_value = 2;
        file.create(store, &options);
        return path;
    }
    PIX_STORE *patterned(uint32_t w, uint32_t h, Otype type)
    {
        PIX_STORE *store = memoryStore(w, h, type, 0, 0);
        paint(store, [type](int32_t x, int32_t y) {
            std::vector<uint8_t> p = {255, tiffPattern(x, y, 0)};
            if (type != OTYPE_GRAYA)
                for (int c = 1; c < (type == OTYPE_CMYKA ? 4 : 3); ++c) p.push_back(tiffPattern(x, y, c));
            return p;
        });
        return store;
    }
};

// Grey of both senses, big- and little-endian; 1 bit with a width that
// leaves six bits of each row unused; RGB with an alpha sample skipped;
// a palette; and strip tables of two SHORTs lying inside their entries.
TEST_F(TiffFiles, TheReadersSubsetReadsItsPixels)
{
    struct CASE {
        const char *what;
        bool little;
        std::vector<TIFF_TEST_TAG> tags;
        BYTES pixels;
        uint32_t w, h, kind;
        BYTES want;  // grey samples, or RGB triplets
    };
    std::vector<uint32_t> palette(768, 0);
    for (uint32_t i = 0; i < 256; ++i) {
        palette[i] = (255 - i) << 8 | 0x11;
        palette[256 + i] = i << 8;
        palette[512 + i] = (i / 2) << 8;
    }
    const std::vector<CASE> cases = {
        {"big-endian black is zero", false,
         {{256, 3, {3}}, {257, 3, {2}}, {258, 3, {8}}, {262, 3, {1}}, {273, 4, {8}}, {277, 3, {1}}, {279, 4, {6}}},
         {0, 10, 200, 30, 40, 255}, 3, 2, 8, {0, 10, 200, 30, 40, 255}},
        {"white is zero", true,
         {{256, 3, {3}}, {257, 3, {2}}, {262, 3, {0}}, {258, 3, {8}}, {273, 4, {8}}, {279, 4, {6}}},
         {0, 10, 200, 30, 40, 255}, 3, 2, 9, {255, 245, 55, 225, 215, 0}},
        {"1 bit, width 10", false,
         {{256, 3, {10}}, {257, 3, {2}}, {258, 3, {1}}, {262, 3, {1}}, {273, 4, {8}}, {279, 4, {4}}},
         {0xA5, 0xFF, 0x01, 0x7F}, 10, 2, 8,
         {255, 0, 255, 0, 0, 255, 0, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 1 * 0, 0, 255}},
        {"RGB with alpha", true,
         {{256, 4, {2}}, {257, 4, {1}}, {258, 3, {8, 8, 8, 8}}, {262, 3, {2}}, {273, 4, {8}}, {277, 3, {4}},
          {279, 4, {8}}},
         {1, 2, 3, 99, 4, 5, 6, 98}, 2, 1, 4, {1, 2, 3, 4, 5, 6}},
        {"palette", false,
         {{256, 3, {2}}, {257, 3, {1}}, {258, 3, {8}}, {262, 3, {3}}, {273, 4, {8}}, {279, 4, {2}},
          {320, 3, palette}},
         {0, 200}, 2, 1, 4, {255, 0, 0, 55, 200, 100}},
        {"strip tables inside their entries", true,
         {{256, 3, {2}}, {257, 3, {2}}, {258, 3, {8}}, {262, 3, {1}}, {273, 3, {10, 8}}, {278, 3, {1}},
          {279, 3, {2, 2}}},
         {5, 6, 7, 8}, 2, 2, 8, {7, 8, 5, 6}},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.what);
        PIX_STORE *store = readTiff(writeBytes(temp, "subset.tif", tiffTestFile(c.little, c.tags, c.pixels)), c.kind);
        ASSERT_NE(store, nullptr) << errorMessage[errorLevel];
        BYTES got;
        for (uint32_t y = 0; y < c.h; ++y)
            for (uint32_t x = 0; x < c.w; ++x) {
                const auto p = pixelAt(store, int32_t(x), int32_t(y));
                if (c.kind >= 8) got.push_back(p[1]);
                else got.insert(got.end(), p.begin() + 1, p.end());
            }
        if (c.kind >= 8 && c.w == 10) {
            // Bits 0xA5 0xFF|0x01 0x7F: the first row's ten bits and the
            // second's; the unused six bits of each row's second byte are
            // passed over.
            EXPECT_EQ(got, (BYTES{255, 0, 255, 0, 0, 255, 0, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 255, 0, 255}));
        } else {
            EXPECT_EQ(got, c.want);
        }
    }
}

// Both byte orders, raw and LZW with differencing, grey, RGB and CMYK;
// the layout of the strips and the directory checked on the bytes.
TEST_F(TiffFiles, WrittenFilesReadBack)
{
    struct CASE {
        Otype type;
        uint32_t w, h;
        bool lzw, little;
        uint32_t rows_per_strip, kind;
    } cases[] = {
        {OTYPE_RGBA, 100, 60, false, true, 27, 4},   {OTYPE_RGBA, 100, 60, true, false, 27, 4},
        {OTYPE_RGBA, 3000, 3, true, true, 1, 4},     {OTYPE_GRAYA, 130, 131, false, false, 63, 8},
        {OTYPE_GRAYA, 130, 131, true, true, 63, 8},  {OTYPE_CMYKA, 33, 70, true, false, 62, 6},
        {OTYPE_RGBA, 1, 1, true, true, 1, 4},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + (c.lzw ? " LZW" : " raw") +
                     (c.little ? " II" : " MM") + " type " + std::to_string(c.type));
        PIX_STORE *source = patterned(c.w, c.h, c.type);
        const std::string path = writeTiff(source, "out.tif", c.lzw, c.little);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        const BYTES bytes = readBytes(path);
        ASSERT_GT(bytes.size(), 8u);
        EXPECT_EQ(bytes[0], c.little ? 'I' : 'M');
        TY_PATH where(path.c_str());
        TIFF_RASTER_FILE file(&where);
        Boolean valid = FALSE;
        file.validate(&valid);
        ASSERT_TRUE(valid);
        EXPECT_EQ(file.viewRowsPerStrip(), int32_t(std::min(c.rows_per_strip, c.h)));
        EXPECT_EQ(file.viewStripCount(), int32_t((c.h + c.rows_per_strip - 1) / c.rows_per_strip));
        EXPECT_EQ(file.viewCompression(), c.lzw ? 5 : 1);
        EXPECT_EQ(file.viewPredictor(), c.lzw ? 2 : 1);
        file.close();
        // 17 entries (no paths) in ascending tag order.
        const uint32_t dir = c.little ? uint32_t(bytes[4]) | bytes[5] << 8 | bytes[6] << 16 | uint32_t(bytes[7]) << 24
                                      : uint32_t(bytes[4]) << 24 | bytes[5] << 16 | bytes[6] << 8 | bytes[7];
        EXPECT_EQ(dir % 2, 0u);
        auto be_or_le16 = [&](size_t at) { return c.little ? bytes[at] | bytes[at + 1] << 8 : bytes[at] << 8 | bytes[at + 1]; };
        ASSERT_EQ(be_or_le16(dir), 17);
        for (int i = 1; i < 17; ++i) EXPECT_LT(be_or_le16(dir + 2 + 12 * (i - 1)), be_or_le16(dir + 2 + 12 * i));
        PIX_STORE *back = readInto<TIFF_RASTER_FILE>(path, c.type);
        ASSERT_NE(back, nullptr) << errorMessage[errorLevel];
        EXPECT_EQ(samplesOf(back, c.w, c.h), samplesOf(source, c.w, c.h));
    }
}

// The writer converts rows straight from the store's tiles into buffers of
// a few hundred kilobytes; the base class's band-by-band writer, copying
// each band out of the store first, is the oracle: every byte of the file
// the same, every tile given back.  Widths no tile divides (the last tile
// column part outside), strips of rows that cross tile rows, write
// buffers that end inside a band, a row longer than a buffer, opacity
// that varies (and is dropped), each kind of pixel, a scaled store (read
// through the store instead), both byte orders, raw and LZW.
TEST_F(TiffFiles, RowsFromTilesWriteWhatTheBandWriterWrites)
{
    class BAND_WRITER_TIFF : public TIFF_RASTER_FILE {
    public:
        using TIFF_RASTER_FILE::TIFF_RASTER_FILE;
        void convert(PIX_STORE *store, Boolean bottom_up) override { FOREIGN_RASTER_FILE::convert(store, bottom_up); }
    };
    struct CASE {
        Otype type;
        uint32_t w, h, tile_w, tile_h;
        int32_t scale;
        bool lzw, little;
    } cases[] = {
        {OTYPE_RGBA, 37, 170, 16, 8, 1, false, true},     {OTYPE_RGBA, 37, 170, 16, 8, 1, true, false},
        {OTYPE_RGBA, 1000, 300, 128, 128, 1, false, false}, {OTYPE_RGBA, 1000, 300, 96, 40, 1, true, true},
        {OTYPE_GRAYA, 301, 90, 0, 0, 1, false, false},    {OTYPE_GRAYA, 270001, 3, 0, 0, 1, false, true},
        {OTYPE_CMYKA, 33, 70, 32, 32, 1, true, true},     {OTYPE_CMYKA, 33, 70, 32, 32, 1, false, false},
        {OTYPE_RGBA, 1, 1, 0, 0, 1, false, true},         {OTYPE_RGBA, 64, 48, 32, 16, 2, false, true},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + " tiles " + std::to_string(c.tile_w) +
                     " x " + std::to_string(c.tile_h) + " scale " + std::to_string(c.scale) +
                     (c.lzw ? " LZW" : " raw") + (c.little ? " II" : " MM") + " type " + std::to_string(c.type));
        MEMORY_TEST_STORE *source = memoryStore(c.w, c.h, c.type, c.tile_w, c.tile_h, c.scale);
        paint(source, [&c](int32_t x, int32_t y) {
            std::vector<uint8_t> p = {uint8_t(255 - (x + y) % 7 * 30), tiffPattern(x, y, 0)};
            if (c.type != OTYPE_GRAYA)
                for (int k = 1; k < (c.type == OTYPE_CMYKA ? 4 : 3); ++k) p.push_back(tiffPattern(x, y, k));
            return p;
        });
        EXPORT_OPTIONS options;
        options.use_lzw = c.lzw ? TRUE : FALSE;
        options.intel_byte_order = c.little ? TRUE : FALSE;
        options.format_value = 2;
        const std::string ours = temp.path("ours.tif"), banded = temp.path("banded.tif");
        TY_PATH ours_path(ours.c_str()), banded_path(banded.c_str());
        TIFF_RASTER_FILE(&ours_path).create(source, &options);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(source->heldPages(), 0);
        BAND_WRITER_TIFF(&banded_path).create(source, &options);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        const BYTES want = readBytes(banded);
        ASSERT_GT(want.size(), c.lzw ? 256u : size_t(c.w) * c.h);
        EXPECT_TRUE(readBytes(ours) == want);
    }
}

// Files the reader refuses, each by the rule it breaks, and files it reads
// safely although one entry is odd.
TEST_F(TiffFiles, DamagedAndHostileFiles)
{
    const std::vector<TIFF_TEST_TAG> base = {{256, 3, {3}}, {257, 3, {2}}, {258, 3, {8}}, {262, 3, {1}},
                                             {273, 4, {8}}, {279, 4, {6}}};
    const BYTES pixels = {1, 2, 3, 4, 5, 6};
    auto with = [&](std::vector<TIFF_TEST_TAG> extra, std::vector<uint16_t> drop = {}) {
        std::vector<TIFF_TEST_TAG> tags;
        for (const TIFF_TEST_TAG &t : base)
            if (std::find(drop.begin(), drop.end(), t.tag) == drop.end()) tags.push_back(t);
        tags.insert(tags.end(), extra.begin(), extra.end());
        std::sort(tags.begin(), tags.end(), [](const TIFF_TEST_TAG &a, const TIFF_TEST_TAG &b) { return a.tag < b.tag; });
        return tiffTestFile(false, tags, pixels);
    };
    std::vector<uint32_t> short_map(48, 0);
    struct CASE {
        const char *what;
        BYTES file;
        bool valid;
    } cases[] = {
        {"the plain file", with({}), true},
        {"PackBits", with({{259, 3, {32773}}}), false},
        {"planar", with({{284, 3, {2}}}), false},
        {"a colour map of 48 entries", with({{262, 3, {3}}, {320, 3, short_map}}, {262}), false},
        {"separated CMYK with one sample", with({{262, 3, {5}}}, {262}), false},
        {"RGB with one sample", with({{262, 3, {2}}}, {262}), false},
        {"two samples without photometric", with({{277, 3, {2}}}, {262}), false},
        {"photometric 4", with({{262, 3, {4}}}, {262}), false},
        {"4 bits per sample", with({{258, 3, {4}}}, {258}), false},
        {"a strip past the file's end", with({{279, 4, {6}}, {273, 4, {100}}}, {273, 279}), false},
        {"a strip offset past 2 GiB (unsigned)", with({{273, 4, {0xFFFFFFF0u}}}, {273}), false},
        {"rows per strip 0 with two strips", with({{273, 4, {8, 11}}, {278, 4, {0}}}, {273}), false},
        {"fewer strips than rows need", with({{278, 4, {1}}}), false},
        {"a width past the pixel limit", with({{256, 4, {0x7FFFFFFF}}}, {256}), false},
        {"65535 samples per pixel", with({{277, 3, {65535}}}), false},
        {"samples past the pixel limit", with({{256, 4, {30000}}, {257, 4, {2000}}, {277, 3, {16}}, {259, 3, {5}}},
                                              {256, 257}), false},
        // Six bytes of LZW cannot fill 20 million pixels.
        {"an LZW image its strips could not fill", with({{256, 4, {20000}}, {257, 4, {1000}}, {259, 3, {5}}}, {256, 257}),
         false},
        {"a directory past the file", BYTES{'M', 'M', 0, 42, 0x7F, 0xFF, 0xFF, 0xF0}, false},
        {"not TIFF", BYTES{'M', 'M', 0, 43, 0, 0, 0, 8}, false},
        {"a RATIONAL over 0", with({{282, 5, {300, 0}}, {283, 5, {0, 0}}}), true},
        {"float and double entries", with({{33432, 11, {1, 2, 3}}, {33433, 12, {1, 2}}}), true},
        {"photoshop resources past the file", with({{34377, 1, {}, 0x7FFFFFFF}}), true},
        {"an entry of an unknown type", with({{700, 99, {1}}}), true},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.what);
        resetErrorState();
        EXPECT_EQ(accepts(c.file), c.valid ? TRUE : FALSE) << errorMessage[errorLevel];
    }
    resetErrorState();
    // The zero denominator leaves 72 dots per inch.
    TY_PATH where(writeBytes(temp, "zero.tif", with({{282, 5, {300, 0}}})).c_str());
    TIFF_RASTER_FILE file(&where);
    Boolean valid = FALSE;
    file.validate(&valid);
    float resolution = 0;
    file.viewResolution(&resolution);
    EXPECT_EQ(resolution, 72.0f);
}

// An LZW strip whose codes run past the table stops the read with an
// error.
TEST_F(TiffFiles, DamagedLZWStrips)
{
    PIX_STORE *source = patterned(40, 30, OTYPE_GRAYA);
    BYTES bytes = readBytes(writeTiff(source, "lzw.tif", true, true));
    ASSERT_FALSE(errorPending());
    BYTES cut = bytes;
    // The first strip's clear code (0x80 and a zero bit), then codes of
    // all ones: past the table.
    ASSERT_EQ(cut[8], 0x80);
    cut[9] = 0x7F;
    for (size_t i = 10; i < 20; ++i) cut[i] = 0xFF;
    Boolean valid = FALSE;
    PIX_STORE *read = readTiff(writeBytes(temp, "bad.tif", cut), 8, &valid);
    EXPECT_TRUE(valid);
    EXPECT_EQ(read, nullptr);
    EXPECT_EQ(errorCode[errorLevel], ERR_FOREIGN_DAMAGED);
    resetErrorState();
}

// An LZW strip that starts at or past the file's end has no data at all:
// the file is refused as one with an uncompressed strip there is, rather
// than read as rows of zeros.
TEST_F(TiffFiles, AnLZWStripOutsideTheFileIsRefused)
{
    // Grey 40 wide is written 204 rows a strip, so 300 rows make two.
    PIX_STORE *source = patterned(40, 300, OTYPE_GRAYA);
    const BYTES bytes = readBytes(writeTiff(source, "lzw2.tif", true, true));
    ASSERT_FALSE(errorPending());
    auto u32 = [](const BYTES &b, size_t at) {
        return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
    };
    // Where the second strip's offset is kept: the table tag 273 points at.
    const uint32_t dir = u32(bytes, 4);
    size_t table = 0;
    for (uint32_t e = 0, n = uint32_t(bytes[dir]) | uint32_t(bytes[dir + 1]) << 8; e < n; ++e) {
        const size_t entry = dir + 2 + size_t(e) * 12;
        if ((uint32_t(bytes[entry]) | uint32_t(bytes[entry + 1]) << 8) == 273) {
            ASSERT_EQ(u32(bytes, entry + 4), 2u);
            table = u32(bytes, entry + 8);
        }
    }
    ASSERT_NE(table, 0u);
    EXPECT_TRUE(accepts(bytes));
    resetErrorState();
    struct CASE {
        const char *what;
        size_t strip;
        uint32_t offset;
    } cases[] = {
        {"the first strip past the end", 0, 0x7FFFFFF0u},
        {"the second strip past the end", 1, 0x7FFFFFF0u},
        {"the second strip at the very end", 1, uint32_t(bytes.size())},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.what);
        BYTES moved = bytes;
        for (int i = 0; i < 4; ++i) moved[table + c.strip * 4 + size_t(i)] = uint8_t(c.offset >> (8 * i));
        EXPECT_FALSE(accepts(moved));
        resetErrorState();
    }
}

// libtiff and ImageMagick read what we write, and we read what they
// write: raw and LZW with and without the predictor, both byte orders.
TEST_F(TiffFiles, PeersAgreeOnEveryPixel)
{
    if (!haveImageMagick() || !haveProgram("command -v tiffcp") || !haveProgram("command -v tiffcmp"))
        GTEST_SKIP() << "libtiff's tools or ImageMagick are not installed";
    const uint32_t w = 97, h = 61;
    PIX_STORE *source = patterned(w, h, OTYPE_RGBA);
    std::string ppm = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    const BYTES want = samplesOf(source, w, h);
    ppm.append(want.begin(), want.end());
    const std::string reference = temp.write("ref.ppm", ppm);
    // tiffcmp holds every file's pixels to those of the first, raw one.
    const std::string first = writeTiff(source, "first.tif", false, true);
    for (bool lzw : {false, true})
        for (bool little : {false, true}) {
            SCOPED_TRACE(std::string(lzw ? "LZW" : "raw") + (little ? " II" : " MM"));
            const std::string ours = writeTiff(source, "ours.tif", lzw, little);
            EXPECT_EQ(std::system(("tiffcmp " + first + " " + ours + " >/dev/null 2>&1").c_str()), 0);
            ASSERT_FALSE(errorPending());
            // libtiff reads it without an error (a raw file's predictor is
            // only a warning), and decompresses it to the same pixels.
            EXPECT_NE(std::system(("tiffinfo -D " + ours + " 2>&1 | grep -qi 'error'").c_str()), 0);
            const std::string plain = temp.path("plain.tif");
            ASSERT_EQ(std::system(("tiffcp -c none " + ours + " " + plain + " 2>/dev/null").c_str()), 0);
            EXPECT_EQ(std::system(("/usr/bin/compare -metric AE " + plain + " " + reference + " null: 2>/dev/null").c_str()), 0);
            EXPECT_EQ(std::system(("/usr/bin/compare -metric AE " + ours + " " + reference + " null: 2>/dev/null").c_str()), 0);
        }
    // Theirs: ImageMagick's and tiffcp's compressions of the same picture.
    const std::string magick_raw = temp.path("magick.tif");
    ASSERT_EQ(std::system(("/usr/bin/convert " + reference + " -compress none " + magick_raw).c_str()), 0);
    const std::vector<std::string> makers = {
        "/usr/bin/convert " + reference + " -compress LZW ",
        "/usr/bin/convert " + reference + " -compress LZW -define tiff:predictor=2 -define tiff:endian=msb ",
        "/usr/bin/convert " + reference + " -alpha on -compress LZW ",
        "tiffcp -c lzw:2 -r 5 " + magick_raw + " 2>/dev/null ",
        "tiffcp -c lzw " + magick_raw + " 2>/dev/null ",
        "tiffcp -B -r 64 " + magick_raw + " 2>/dev/null ",
    };
    for (const std::string &make : makers) {
        SCOPED_TRACE(make);
        const std::string theirs = temp.path("theirs.tif");
        ASSERT_EQ(std::system((make + theirs).c_str()), 0);
        PIX_STORE *read = readTiff(theirs, 4);
        ASSERT_NE(read, nullptr) << errorMessage[errorLevel];
        EXPECT_EQ(samplesOf(read, w, h), want);
    }
}

// A busy picture fills libtiff's LZW table many times over (most codes are
// single bytes, some long strings repeat), in strips of 7 rows that no
// band of tile rows lines up with, at a size no tile divides: every pixel
// comes back as libtiff wrote it, with and without the predictor.
TEST_F(TiffFiles, LibtiffStripsOfABusyPictureReadBack)
{
    if (!haveProgram("command -v tiffcp"))
        GTEST_SKIP() << "libtiff's tools are not installed";
    const uint32_t w = 301, h = 203;
    PIX_STORE *source = memoryStore(w, h, OTYPE_RGBA, 0, 0);
    paint(source, [](int32_t x, int32_t y) {
        // Noise over a gradient, with flat runs every few rows.
        uint32_t seed = uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u;
        seed ^= seed >> 13;
        seed *= 0x5bd1e995u;
        const bool flat = y % 9 == 4;
        return std::vector<uint8_t>{255, uint8_t(flat ? 40 : x + (seed & 31)), uint8_t(flat ? 200 : y + (seed >> 8 & 15)),
                                    uint8_t(flat ? 7 : seed >> 16)};
    });
    const BYTES want = samplesOf(source, w, h);
    const std::string raw = writeTiff(source, "raw.tif", false, true);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    for (const char *compression : {"lzw", "lzw:2"}) {
        SCOPED_TRACE(compression);
        const std::string theirs = temp.path("theirs.tif");
        ASSERT_EQ(std::system(("tiffcp -c " + std::string(compression) + " -r 7 " + raw + " " + theirs + " 2>/dev/null").c_str()), 0);
        ASSERT_GT(readBytes(theirs).size(), 3u * w * h / 2);  // busy: the codes barely compress it
        PIX_STORE *read = readTiff(theirs, 4);
        ASSERT_NE(read, nullptr) << errorMessage[errorLevel];
        EXPECT_EQ(samplesOf(read, w, h), want);
    }
}

// Samples of a busy picture: noise over a gradient, flat runs every few
// rows, so that LZW strips of it cross every code width and fill the
// table.
BYTES busySamples(uint32_t w, uint32_t h, uint32_t samples)
{
    BYTES out;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t seed = x * 2654435761u ^ y * 40503u;
            seed ^= seed >> 13;
            seed *= 0x5bd1e995u;
            const bool flat = y % 9 == 4;
            for (uint32_t c = 0; c < samples; ++c)
                out.push_back(uint8_t(flat ? 40 + 60 * c : x * (c + 1) + y + (seed >> (5 * c) & 31)));
        }
    return out;
}

// libtiff's LZW strips of grey, RGB and RGB with alpha, with and without
// the predictor, from a row a strip to the whole image in one: every
// sample comes back as libtiff wrote it.
TEST_F(TiffFiles, LibtiffLZWOfEveryLayoutAndStripHeight)
{
    if (!haveProgram("command -v tiffcp"))
        GTEST_SKIP() << "libtiff's tools are not installed";
    const uint32_t w = 301, h = 203;
    struct LAYOUT {
        const char *what;
        uint32_t photometric, samples, kind;
    } layouts[] = {{"grey", 1, 1, 8}, {"RGB", 2, 3, 4}, {"RGB and alpha", 2, 4, 4}};
    for (const LAYOUT &layout : layouts) {
        const BYTES samples = busySamples(w, h, layout.samples);
        std::vector<TIFF_TEST_TAG> tags = {{256, 4, {w}},
                                           {257, 4, {h}},
                                           {258, 3, std::vector<uint32_t>(layout.samples, 8)},
                                           {262, 3, {layout.photometric}},
                                           {273, 4, {8}},
                                           {277, 3, {layout.samples}},
                                           {278, 4, {h}},
                                           {279, 4, {w * h * layout.samples}}};
        if (layout.samples == 4)
            tags.push_back({338, 3, {2}});
        const std::string raw = writeBytes(temp, "raw.tif", tiffTestFile(true, tags, samples));
        BYTES want;
        for (size_t i = 0; i < samples.size(); i += layout.samples)
            for (uint32_t c = 0; c < 3; ++c)
                want.push_back(samples[i + (layout.samples == 1 ? 0 : c)]);
        for (const char *compression : {"lzw", "lzw:2"})
            for (uint32_t rows : {1u, 7u, 64u, h}) {
                SCOPED_TRACE(testing::Message() << layout.what << ", " << compression << ", " << rows << " rows a strip");
                const std::string theirs = temp.path("theirs.tif");
                ASSERT_EQ(std::system(("tiffcp -c " + std::string(compression) + " -r " + std::to_string(rows) + " " +
                                       raw + " " + theirs + " 2>/dev/null")
                                          .c_str()),
                          0);
                PIX_STORE *read = readTiff(theirs, layout.kind);
                ASSERT_NE(read, nullptr) << errorMessage[errorLevel];
                EXPECT_EQ(samplesOf(read, w, h), want);
            }
    }
}

// The strips are one LZW stream: a strip that is not exactly its rows
// (declared a row shorter or longer, cut short, damaged) carries on into
// the next, and the rows come out as the stream decoder gives them, the
// strips handed to it as segments; what it does not deliver stays 0.
TEST_F(TiffFiles, StripsThatAreNotExactlyTheirRowsReadAsOneStream)
{
    const uint32_t w = 301, h = 203, spp = 3, rps = 5, row_bytes = w * spp;
    const BYTES samples = busySamples(w, h, spp);
    struct CASE {
        const char *what;
        uint32_t declared_rows;
        std::function<void(std::vector<BYTES> &)> change;
    };
    const std::vector<CASE> cases = {
        {"every strip its rows", rps, [](std::vector<BYTES> &) {}},
        {"declared a row shorter: each strip runs on", rps - 1, [](std::vector<BYTES> &) {}},
        {"declared a row longer: each strip stops short", rps + 1, [](std::vector<BYTES> &) {}},
        {"one strip cut to half its codes", rps, [](std::vector<BYTES> &s) { s[9].resize(s[9].size() / 2); }},
        {"bytes after one strip's end code", rps, [](std::vector<BYTES> &s) { s[9].insert(s[9].end(), 40, 0xFF); }},
        {"one strip's codes past the table", rps, [](std::vector<BYTES> &s) { s[20] = {0x80, 0x7F, 0xFF, 0xFF, 0xFF}; }},
    };
    for (const int predictor : {1, 2}) {
        BYTES coded = samples;
        if (predictor == 2)
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t i = row_bytes; i-- > spp;)
                    coded[size_t(y) * row_bytes + i] =
                        uint8_t(coded[size_t(y) * row_bytes + i] - coded[size_t(y) * row_bytes + i - spp]);
        for (const CASE &c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << ", predictor " << predictor);
            std::vector<BYTES> strips;
            for (uint32_t top = 0; top < h; top += rps) {
                const auto from = coded.begin() + ptrdiff_t(top) * row_bytes;
                strips.push_back(LZW_MEMORY_STREAM::encode(BYTES(from, from + ptrdiff_t(std::min(rps, h - top)) * row_bytes)));
            }
            c.change(strips);
            // The table covers the declared strips; those past the coded
            // ones are empty.
            strips.resize(std::max<size_t>(strips.size(), (h + c.declared_rows - 1) / c.declared_rows));
            BYTES all;
            std::vector<uint32_t> offsets, counts;
            for (const BYTES &strip : strips) {
                offsets.push_back(uint32_t(8 + all.size()));
                counts.push_back(uint32_t(strip.size()));
                all.insert(all.end(), strip.begin(), strip.end());
            }
            const std::vector<TIFF_TEST_TAG> tags = {
                {256, 4, {w}},          {257, 4, {h}},       {258, 3, {8, 8, 8}},      {259, 3, {5}},
                {262, 3, {2}},          {273, 4, offsets},   {277, 3, {spp}},          {278, 4, {c.declared_rows}},
                {279, 4, counts},       {317, 3, {uint32_t(predictor)}}};
            resetErrorState();
            BYTES want = LZW_MEMORY_STREAM::decode(strips, size_t(h) * row_bytes);
            const bool damaged = errorPending();
            resetErrorState();
            want.resize(size_t(h) * row_bytes, 0);
            if (predictor == 2)
                for (uint32_t y = 0; y < h; ++y)
                    for (uint32_t i = spp; i < row_bytes; ++i)
                        want[size_t(y) * row_bytes + i] =
                            uint8_t(want[size_t(y) * row_bytes + i] + want[size_t(y) * row_bytes + i - spp]);
            Boolean valid = FALSE;
            PIX_STORE *read = readTiff(writeBytes(temp, "stream.tif", tiffTestFile(false, tags, all)), 4, &valid);
            EXPECT_TRUE(valid);
            if (damaged) {
                EXPECT_EQ(read, nullptr);
                EXPECT_EQ(errorCode[errorLevel], ERR_FOREIGN_DAMAGED);
            } else {
                ASSERT_NE(read, nullptr) << errorMessage[errorLevel];
                EXPECT_EQ(samplesOf(read, w, h), want);
            }
            resetErrorState();
        }
    }
}

}  // namespace
