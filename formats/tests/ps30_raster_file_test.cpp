// Photoshop files: the composite image in every mode and depth the reader
// takes (raw and PackBits, alpha planes ignored, 1-bit bitmaps black where
// set), the resolution resource behind named resources, the 68-byte header
// and planes the writer makes (CMYK stored inverted, resolution truncated),
// hostile files refused before allocating, and files read and written by
// ImageMagick (installed for tests only; skipped when missing).
#include <gtest/gtest.h>

#include <cstring>

#include "formats/export_options.h"
#include "formats/ps30_raster_file.h"
#include "formats/tests/format_test_support.h"
#include "foundation/ty_path.h"

namespace {

// Appends the low n bytes of v, highest first, as the format stores its numbers: v = 300 with n =
// 2 gives 1, 44. Bits above those n bytes are dropped silently, so a value must fit its field.
void psdPutBe(BYTES &b, uint32_t v, int n)
{
    for (int i = n - 1; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
}

// A Photoshop 3.0 file of the given header, sections and image data.
BYTES psdFile(uint32_t channels, uint32_t w, uint32_t h, uint32_t depth, uint32_t mode, const BYTES &color_data,
              const BYTES &resources, uint32_t compression, const BYTES &data)
{
    // Signature, version 1 and six reserved zeros. The version's low byte is b[5], which the
    // "version 2" case overwrites, so these twelve bytes must keep their places.
    BYTES b = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0};
    psdPutBe(b, channels, 2);
    // Height goes before width in the file, the reverse of this function's parameters.
    psdPutBe(b, h, 4);
    psdPutBe(b, w, 4);
    psdPutBe(b, depth, 2);
    psdPutBe(b, mode, 2);
    // The colour data length fills bytes 26 to 29, right after the fixed 26-byte header. A test
    // patches byte 29, so a change to the fields above moves its target.
    psdPutBe(b, uint32_t(color_data.size()), 4);
    b.insert(b.end(), color_data.begin(), color_data.end());
    psdPutBe(b, uint32_t(resources.size()), 4);
    b.insert(b.end(), resources.begin(), resources.end());
    // An empty layer and mask section. Its length must still be present, or the reader would take
    // the compression field for part of it.
    psdPutBe(b, 0, 4);
    psdPutBe(b, compression, 2);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// One image resource with a Pascal name padded to even.
BYTES psdResource(uint32_t id, const std::string &name, const BYTES &data)
{
    // The two paddings follow different rules. The name is padded together with its length byte,
    // so an empty name takes two bytes and an 11-letter one takes twelve with no pad. The data is
    // padded by itself.
    BYTES b = {'8', 'B', 'I', 'M'};
    psdPutBe(b, id, 2);
    b.push_back(uint8_t(name.size()));
    b.insert(b.end(), name.begin(), name.end());
    if ((name.size() + 1) % 2) b.push_back(0);
    // The size field holds the unpadded length: three bytes of data are declared as 3 but occupy
    // four, and a reader must step over the extra one to find the next resource.
    psdPutBe(b, uint32_t(data.size()), 4);
    b.insert(b.end(), data.begin(), data.end());
    if (data.size() % 2) b.push_back(0);
    return b;
}

// Rows as PackBits literal groups: the RLE table, then the rows.
BYTES psdPacked(const std::vector<BYTES> &rows)
{
    // The table has one 2-byte packed length per row, and it precedes the packed data. Callers
    // pass the rows plane by plane: the whole first plane, then the second, and so on.
    BYTES table, body;
    for (const BYTES &row : rows) {
        // A literal group's control byte is its count less one, so {10, 20, 30} becomes 2, 10, 20,
        // 30 with table entry 4. One group covers 1 to 128 bytes; an empty or longer row would
        // produce a control byte of another meaning.
        BYTES packed = {uint8_t(row.size() - 1)};
        packed.insert(packed.end(), row.begin(), row.end());
        psdPutBe(table, uint32_t(packed.size()), 2);
        body.insert(body.end(), packed.begin(), packed.end());
    }
    table.insert(table.end(), body.begin(), body.end());
    return table;
}

class PhotoshopFiles : public ForeignFileTest {
protected:
    // Writes the store under the fixture's temporary folder with default options and returns the
    // path even if create() fails. Callers have to check the error state or the file themselves.
    std::string writePsd(PIX_STORE *store, const std::string &name)
    {
        const std::string path = temp.path(name);
        TY_PATH where(path.c_str());
        PS30_RASTER_FILE file(&where);
        EXPORT_OPTIONS options;
        file.create(store, &options);
        return path;
    }
};

TEST_F(PhotoshopFiles, CompositeImagesRead)
{
    // Two 16.16 fixed-point values, each followed by two 2-byte units: 0, 150, 0x80, 0 is 150 +
    // 0x8000 / 65536 = 150.5.
    const BYTES resolution = psdResource(1005, "", {0, 150, 0x80, 0, 0, 1, 0, 1, 0, 150, 0x80, 0, 0, 1, 0, 1});
    // Three data bytes force a pad byte, so the resolution resource appended next is found only by
    // a walk that skips it.
    BYTES named = psdResource(1006, "Alpha names", {1, 2, 3});
    named.insert(named.end(), resolution.begin(), resolution.end());
    // The map is planar: 256 reds, then 256 greens, then 256 blues. Index 200 therefore gives 200,
    // 255 - 200 = 55 and 7.
    BYTES planar_map(768, 0);
    for (int i = 0; i < 256; ++i) {
        planar_map[size_t(i)] = uint8_t(i);
        planar_map[size_t(256 + i)] = uint8_t(255 - i);
        planar_map[size_t(512 + i)] = 7;
    }
    struct CASE {
        const char *what;
        BYTES file;
        Otype type;
        // Samples interleaved by pixel, without alpha. RGB planes {1, 2}, {3, 4}, {5, 6} become 1,
        // 3, 5, 2, 4, 6. For the bitmap, 0xA0 starts 1, 0, 1 and so gives 0, 255, 0; the last two
        // of its ten pixels come from the top bits of the second byte.
        BYTES want;
        // Files with no resolution resource are expected to report 72.
        float resolution;
    } cases[] = {
        {"RGB with an alpha plane, raw", psdFile(4, 2, 1, 8, 3, {}, {}, 0, {1, 2, 3, 4, 5, 6, 99, 98}), OTYPE_RGBA,
         {1, 3, 5, 2, 4, 6}, 72.0f},
        {"grey, PackBits, resolution behind a named resource",
         psdFile(1, 3, 2, 8, 1, {}, named, 1, psdPacked({{10, 20, 30}, {40, 50, 60}})), OTYPE_GRAYA,
         {10, 20, 30, 40, 50, 60}, 150.5f},
        {"RGB PackBits", psdFile(3, 1, 2, 8, 3, {}, resolution, 1, psdPacked({{1}, {2}, {3}, {4}, {5}, {6}})),
         OTYPE_RGBA, {1, 3, 5, 2, 4, 6}, 150.5f},
        {"bitmap, raw: set bits black", psdFile(1, 10, 1, 1, 0, {}, {}, 0, {0xA0, 0x40}), OTYPE_GRAYA,
         {0, 255, 0, 255, 255, 255, 255, 255, 255, 0}, 72.0f},
        {"bitmap, PackBits rows expand to bits", psdFile(1, 10, 2, 1, 0, {}, {}, 1, psdPacked({{0xA0, 0x40}, {0xFF, 0xC0}})),
         OTYPE_GRAYA, {0, 255, 0, 255, 255, 255, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 72.0f},
        {"indexed", psdFile(1, 2, 1, 8, 2, planar_map, {}, 0, {0, 200}), OTYPE_RGBA, {0, 255, 7, 200, 55, 7}, 72.0f},
        {"CMYK (inverted inks)", psdFile(4, 1, 1, 8, 4, {}, {}, 0, {255, 0, 245, 155}), OTYPE_CMYKA,
         {0, 255, 10, 100}, 72.0f},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = writeBytes(temp, "read.psd", c.file);
        PIX_STORE *store = readInto<PS30_RASTER_FILE>(path, c.type);
        ASSERT_NE(store, nullptr) << errorMessage[errorLevel];
        uint32_t w = 0, h = 0;
        store->viewSize(&w, &h);
        EXPECT_EQ(samplesOf(store, w, h), c.want);
        // A second reader is validated but not asked for pixels, so the resolution has to be
        // available after validate() alone. It starts at 0, which no case expects.
        TY_PATH where(path.c_str());
        PS30_RASTER_FILE file(&where);
        Boolean valid = FALSE;
        file.validate(&valid);
        float resolution = 0;
        file.viewResolution(&resolution);
        EXPECT_EQ(resolution, c.resolution);
    }
}

TEST_F(PhotoshopFiles, DamagedAndHostileFilesAreRefused)
{
    // The sizes are chosen against the bytes supplied: the raw case needs 3 x 100 x 100 = 30000
    // bytes and has 100, and the RLE table case needs 3 x 100000 entries of two bytes, 600000 in
    // total, again with 100 present.
    struct CASE {
        const char *what;
        BYTES file;
        int32_t error;  // 0: refused without an error
        // Text id of the one message the session must have shown; 0 leaves the shown messages
        // unchecked.
        int32_t message;
    } cases[] = {
        {"not 8BPS", BYTES(40, 'x'), 0, 0},
        {"version 2", [] { BYTES b = psdFile(3, 1, 1, 8, 3, {}, {}, 0, {1, 2, 3}); b[5] = 2; return b; }(), 0, 0},
        {"16 bits", psdFile(3, 1, 1, 16, 3, {}, {}, 0, BYTES(6, 0)), ERR_PSD_DEPTH, 0},
        {"ZIP compression", psdFile(3, 1, 1, 8, 3, {}, {}, 2, BYTES(6, 0)), ERR_PSD_COMPRESSION, 0},
        {"Lab mode", psdFile(3, 1, 1, 8, 9, {}, {}, 0, BYTES(6, 0)), ERR_SILENT_ABORT, 4089},
        {"RGB with two channels", psdFile(2, 1, 1, 8, 3, {}, {}, 0, BYTES(6, 0)), 0, 0},
        {"grey at 1 bit", psdFile(1, 8, 1, 1, 1, {}, {}, 0, BYTES(1, 0)), 0, 0},
        {"raw planes past the file", psdFile(3, 100, 100, 8, 3, {}, {}, 0, BYTES(100, 0)), 0, 0},
        {"an RLE table past the file", psdFile(3, 100, 100000, 8, 3, {}, {}, 1, BYTES(100, 0)), 0, 0},
        {"RLE rows past the file", psdFile(1, 4, 1, 8, 1, {}, {}, 1, {0xFF, 0xF0, 3, 1, 2, 3, 4}), 0, 0},
        {"a size past the pixel limit", psdFile(3, 0x7FFFFFFF, 0x7FFFFFFF, 8, 3, {}, {}, 1, BYTES(10, 0)),
         ERR_FOREIGN_DAMAGED, 0},
        // Rows of no bytes: a table of 400 bytes declaring 6 million pixels.
        {"rows that could not fill 30000 x 200", psdFile(1, 30000, 200, 8, 1, {}, {}, 1, BYTES(400, 0)),
         ERR_FOREIGN_DAMAGED, 0},
        {"colour data past the file", psdFile(3, 1, 1, 8, 3, BYTES(10, 0), {}, 0, {}), 0, 0},
        {"an indexed map cut short", psdFile(1, 1, 1, 8, 2, BYTES(300, 0), {}, 0, {0}), 0, 0},
    };
    for (CASE &c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.what) == "colour data past the file") {
            // The colour data length claims more than the file holds.
            c.file[29] = 0xFF;
        }
        // Messages from earlier cases would otherwise count towards the size check below.
        session->shown.clear();
        // Starts TRUE so that a refusal has to be reported by the call, not left over from the
        // initial value.
        Boolean valid = TRUE;
        EXPECT_EQ(readInto<PS30_RASTER_FILE>(writeBytes(temp, "bad.psd", c.file), OTYPE_RGBA, &valid), nullptr);
        EXPECT_FALSE(valid);
        EXPECT_EQ(errorCode[errorLevel], c.error) << errorMessage[errorLevel];
        if (c.message != 0) {
            ASSERT_EQ(session->shown.size(), 1u);
            EXPECT_EQ(session->shown[0].textId, c.message);
        }
        // Clears this case's error, since the cases that expect code 0 read the same slot.
        resetErrorState();
    }
    // A PackBits row that does not use its whole length stops the read.
    Boolean valid = FALSE;
    // The table declares four bytes for the row, but 1, 5, 6 already fills its two pixels, leaving
    // one byte over. The header itself is sound, so validation succeeds and the failure comes from
    // decoding.
    const BYTES loose = psdFile(1, 2, 1, 8, 1, {}, {}, 1, {0, 4, 1, 5, 6, 0, 0});
    EXPECT_EQ(readInto<PS30_RASTER_FILE>(writeBytes(temp, "loose.psd", loose), OTYPE_GRAYA, &valid), nullptr);
    EXPECT_TRUE(valid);
    EXPECT_EQ(errorCode[errorLevel], ERR_SILENT_ABORT);
    resetErrorState();
}

// The header, resolution and planes written, and the file read back.
TEST_F(PhotoshopFiles, WrittenFilesReadBack)
{
    struct CASE {
        Otype type;
        uint32_t channels;
    } cases[] = {{OTYPE_RGBA, 3}, {OTYPE_GRAYA, 1}, {OTYPE_CMYKA, 4}};
    // Both sizes stay below 256 because the expected header spells each as three zeros and one
    // byte.
    const uint32_t w = 70, h = 133;
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.type);
        PIX_STORE *source = memoryStore(w, h, c.type, 0, 0);
        // The fraction shows the truncation: the header below expects 72 followed by two zero
        // fraction bytes.
        source->setResolution(72.5f);
        paint(source, [&](int32_t x, int32_t y) {
            // Alpha comes first in a painted pixel, then the colour channels. Values wrap at 256,
            // and the first channel at x = 1, y = 0 is 3, which the plane check below relies on.
            std::vector<uint8_t> p = {255};
            for (uint32_t i = 0; i < c.channels; ++i) p.push_back(uint8_t(x * 3 + y * 7 + int32_t(i) * 50));
            return p;
        });
        const std::string path = writePsd(source, "out.psd");
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        const BYTES bytes = readBytes(path);
        // Raw planes without alpha: for RGB, 3 x 70 x 133 = 27930 bytes after the header.
        ASSERT_EQ(bytes.size(), PSD_WRITTEN_HEADER_BYTES + size_t(c.channels) * w * h);
        const BYTES header(bytes.begin(), bytes.begin() + PSD_WRITTEN_HEADER_BYTES);
        // The channel count appears twice because the mode codes happen to equal it here: 3 for
        // RGB, 1 for grey, 4 for CMYK. The 28 is one resource: 12 bytes of heading and 16 of
        // resolution data. The last six zeros are the empty layer section and raw compression.
        BYTES want = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, uint8_t(c.channels), 0, 0, 0, uint8_t(h),
                      0, 0, 0, uint8_t(w), 0, 8, 0, uint8_t(c.channels), 0, 0, 0, 0, 0, 0, 0, 28,
                      '8', 'B', 'I', 'M', 0x03, 0xED, 0, 0, 0, 0, 0, 16, 0, 72, 0, 0, 0, 1, 0, 1,
                      0, 72, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0};
        EXPECT_EQ(header, want);
        // The first plane's first byte; CMYK inks stored as 255 - value.
        EXPECT_EQ(bytes[PSD_WRITTEN_HEADER_BYTES + 1], c.type == OTYPE_CMYKA ? 255 - 3 : 3);
        PIX_STORE *back = readInto<PS30_RASTER_FILE>(path, c.type);
        ASSERT_NE(back, nullptr) << errorMessage[errorLevel];
        // Exact equality is possible since the planes are stored without loss, the inversion of
        // CMYK being undone on reading.
        EXPECT_EQ(samplesOf(back, w, h), samplesOf(source, w, h));
    }
}

// ImageMagick reads ours and we read ImageMagick's, raw and run-length.
TEST_F(PhotoshopFiles, ImageMagickAgreesOnEveryPixel)
{
    if (!haveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
    const uint32_t w = 51, h = 37;
    PIX_STORE *source = memoryStore(w, h, OTYPE_RGBA, 0, 0);
    paint(source, [](int32_t x, int32_t y) {
        return std::vector<uint8_t>{255, uint8_t(x * 5), uint8_t(y * 6), uint8_t(x * y)};
    });
    // The dimensions are spelled out in this header and must change together with w and h.
    std::string ppm = "P6\n51 37\n255\n";
    const BYTES want = samplesOf(source, w, h);
    ppm.append(want.begin(), want.end());
    const std::string reference = temp.write("ref.ppm", ppm);
    const std::string ours = writePsd(source, "ours.psd");
    // The AE metric counts differing pixels, and compare exits with 0 when the images match.
    EXPECT_EQ(std::system(("/usr/bin/compare -metric AE " + ours + " " + reference + " null: 2>/dev/null").c_str()), 0);
    for (const char *options : {"-compress none", "-compress RLE", "-alpha on -compress RLE", "-colorspace gray"}) {
        SCOPED_TRACE(options);
        const std::string theirs = temp.path("theirs.psd");
        ASSERT_EQ(std::system(("/usr/bin/convert " + reference + " " + options + " " + theirs).c_str()), 0);
        const bool grey = std::strstr(options, "gray") != nullptr;
        PIX_STORE *read = readInto<PS30_RASTER_FILE>(theirs, grey ? OTYPE_GRAYA : OTYPE_RGBA);
        ASSERT_NE(read, nullptr) << errorMessage[errorLevel];
        const std::string decoded = temp.path("decoded.ppm");
        // "[0]" picks the merged composite, so layers in the file cannot add further images to the
        // output.
        ASSERT_EQ(std::system(("/usr/bin/convert " + theirs + "[0] -depth 8 " + (grey ? "pgm:" : "ppm:") + decoded).c_str()), 0);
        const BYTES pixels = readBytes(decoded);
        const size_t n = size_t(w) * h * (grey ? 1 : 3);
        ASSERT_GE(pixels.size(), n);
        // The PNM header's length is not fixed, so the pixels are taken as the last n bytes: 51 x
        // 37 = 1887 for grey, three times that for RGB. The size check above keeps the iterator
        // inside the buffer.
        EXPECT_EQ(samplesOf(read, w, h), BYTES(pixels.end() - ptrdiff_t(n), pixels.end()));
    }
}

// A ".PDD" file is parsed as a Photoshop header; anything else is refused.
TEST_F(PhotoshopFiles, PhotoshopTwoFilesShareTheHeader)
{
    const std::string good = writeBytes(temp, "two.pdd", psdFile(1, 2, 1, 8, 1, {}, {}, 0, {9, 8}));
    const std::string bad = writeBytes(temp, "bad.pdd", BYTES(64, 7));
    // Both files go through validate() alone, and even the refused one must leave no error
    // pending.
    for (const auto &[path, valid] : {std::pair{good, true}, std::pair{bad, false}}) {
        TY_PATH where(path.c_str());
        PS20_RASTER_FILE file(&where);
        Boolean ok = FALSE;
        file.validate(&ok);
        EXPECT_EQ(ok, valid ? TRUE : FALSE);
        EXPECT_FALSE(errorPending());
    }
}

}  // namespace
