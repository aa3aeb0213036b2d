// Targa, raw and Scitex CT / LW files: the bytes our writers lay down, the
// layouts the readers take (row orders, planes, channel counts, padded
// rows), the files they refuse, and ImageMagick reading what we write.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "formats/dialogs/format_option_dialogs.h"
#include "formats/export_options.h"
#include "formats/raw_raster_file.h"
#include "formats/scitex_raster_file.h"
#include "formats/tests/format_test_support.h"
#include "formats/tga_raster_file.h"
#include "foundation/os_file.h"
#include "foundation/ty_path.h"

namespace {

// A colour that differs in every channel at every point.
std::vector<uint8_t> simpleRgbAt(int32_t x, int32_t y)
{
    return {255, uint8_t(10 + 20 * x + y), uint8_t(200 - 7 * y), uint8_t(x * 3 + y * 50)};
}

class SimpleFormats : public ForeignFileTest {
protected:
    // An RGB (or grey) store of the size painted with simpleRgbAt.
    PIX_STORE *source(uint32_t w, uint32_t h, Otype type = OTYPE_RGBA)
    {
        PIX_STORE *store = memoryStore(w, h, type, 0, 0);
        paint(store, [type](int32_t x, int32_t y) {
            const auto p = simpleRgbAt(x, y);
            if (type == OTYPE_GRAYA) return std::vector<uint8_t>{255, p[1]};
            if (type == OTYPE_CMYKA) return std::vector<uint8_t>{255, p[1], p[2], p[3], uint8_t(p[1] / 2)};
            return p;
        });
        return store;
    }
    template <class FILE_CLASS>
    std::string write(PIX_STORE *store, const std::string &name, EXPORT_OPTIONS &options)
    {
        const std::string path = temp.path(name);
        TY_PATH where(path.c_str());
        FILE_CLASS file(&where);
        file.create(store, &options);
        return path;
    }
    PIX_STORE *readRaw(const std::string &path, const RAW_IMPORT_SETTINGS &settings, Boolean *valid)
    {
        TY_PATH where(path.c_str());
        RAW_RASTER_FILE file(&where);
        file.setImportSettings(settings);
        file.validate(valid);
        if (!*valid || errorPending()) return nullptr;
        MEMORY_TEST_STORE *store = unsetStore();
        store->create(&file, OTYPE_RGBA, 255, nullptr, nullptr);
        return errorPending() ? nullptr : store;
    }
    static std::vector<uint8_t> colourOf(PIX_STORE *store, int32_t x, int32_t y)
    {
        const auto p = pixelAt(store, x, y);
        return {p[1], p[2], p[3]};
    }
    static std::vector<uint8_t> expected(int32_t x, int32_t y)
    {
        const auto p = simpleRgbAt(x, y);
        return {p[1], p[2], p[3]};
    }
};

// ---- Targa --------------------------------------------------------------------

// The header our writer lays down, the row order and the pixel bytes, at
// every depth; what it writes reads back (16 bits keep 5 bits a channel).
TEST_F(SimpleFormats, TargaWritesItsHeaderBottomRowFirstAndReadsBack)
{
    struct CASE {
        int16_t bits;
        Otype type;
        uint8_t image_type;
    } cases[] = {{24, OTYPE_RGBA, 2}, {32, OTYPE_RGBA, 2}, {16, OTYPE_RGBA, 2}, {8, OTYPE_GRAYA, 3}};
    const uint32_t w = 5, h = 3;
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.bits);
        EXPORT_OPTIONS options;
        options.targa_bits = c.bits;
        const std::string path = write<TGA_RASTER_FILE>(source(w, h, c.type), "out.tga", options);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        const BYTES bytes = readBytes(path);
        const uint32_t depth = uint32_t(c.bits / 8);
        ASSERT_EQ(bytes.size(), 18 + w * h * depth);
        EXPECT_EQ(bytes[0], 0);
        EXPECT_EQ(bytes[2], c.image_type);
        EXPECT_EQ(bytes[12] | bytes[13] << 8, int(w));
        EXPECT_EQ(bytes[14] | bytes[15] << 8, int(h));
        EXPECT_EQ(bytes[16], c.bits);
        EXPECT_EQ(bytes[17], 0);
        // The first row in the file is the picture's bottom row.
        const auto bottom_left = simpleRgbAt(0, int32_t(h) - 1);
        if (c.bits == 24 || c.bits == 32) {
            EXPECT_EQ(bytes[18], bottom_left[3]);      // blue
            EXPECT_EQ(bytes[18 + 2], bottom_left[1]);  // red
        }
        if (c.bits == 32) { EXPECT_EQ(bytes[18 + 3], 255); }
        if (c.bits == 8) { EXPECT_EQ(bytes[18], bottom_left[1]); }
        PIX_STORE *back = readThrough<TGA_RASTER_FILE>(path, nullptr, c.bits == 8 ? 8u : c.bits == 16 ? 10u : 3u);
        ASSERT_NE(back, nullptr) << errorMessage[errorLevel];
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                auto want = expected(int32_t(x), int32_t(y));
                if (c.bits == 8) want = {want[0], want[0], want[0]};
                auto got = colourOf(back, int32_t(x), int32_t(y));
                // 16 bits keep 5 bits a channel: within one step of 255 / 31.
                if (c.bits == 16)
                    for (size_t i = 0; i < 3; ++i) {
                        ASSERT_LE(std::abs(int(got[i]) - int(want[i])), 9) << x << "," << y;
                        got[i] = want[i];
                    }
                ASSERT_EQ(got, want) << x << "," << y;
            }
    }
}

// Files of other writers: top-down rows, an identification field before
// the pixels and 4-byte pixels (read as blue, green, red).
TEST_F(SimpleFormats, TargaReadsTopDownRowsIdFieldsAndFourBytePixels)
{
    struct CASE {
        const char *name;
        uint8_t id_length;
        uint8_t descriptor;
        uint8_t bytes;
    } cases[] = {{"bottom-up", 0, 0, 3}, {"top-down", 0, 0x20, 3}, {"id field", 7, 0x20, 3}, {"32 bits", 0, 0, 4}};
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        BYTES file(18, 0);
        file[0] = c.id_length;
        file[2] = 2;
        putLe(file, 12, 2, 2);
        putLe(file, 14, 2, 2);
        file[16] = uint8_t(c.bytes * 8);
        file[17] = c.descriptor;
        file.insert(file.end(), c.id_length, 'i');
        // Pixel (x, y) is blue x + 2y, green 100, red 200.
        for (int32_t row = 0; row < 2; ++row) {
            const int32_t y = (c.descriptor & 0x20) != 0 ? row : 1 - row;
            for (int32_t x = 0; x < 2; ++x) {
                file.insert(file.end(), {uint8_t(x + 2 * y), 100, 200});
                if (c.bytes == 4) file.push_back(0);
            }
        }
        const std::string path = writeBytes(temp, "in.tga", file);
        PIX_STORE *read = readThrough<TGA_RASTER_FILE>(path, nullptr, 3);
        ASSERT_NE(read, nullptr) << errorMessage[errorLevel];
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 2; ++x)
                EXPECT_EQ(colourOf(read, x, y), (std::vector<uint8_t>{200, 100, uint8_t(x + 2 * y)})) << x << "," << y;
    }
}

// 15- and 16-bit true-colour files hold the same 2-byte words of five bits
// a colour (red highest), whatever the top (attribute) bit says.
TEST_F(SimpleFormats, TargaReadsFifteenAndSixteenBitPixelsAsFiveBitColours)
{
    // Each pixel's five-bit red, green and blue and the colour they stand
    // for; rows top first.
    const struct {
        uint8_t r, g, b;
        std::vector<uint8_t> colour;
    } pixels[2][2] = {{{0, 0, 0, {0, 0, 0}}, {31, 1, 16, {255, 8, 132}}},
                      {{16, 31, 1, {132, 255, 8}}, {1, 16, 31, {8, 132, 255}}}};
    struct CASE {
        uint8_t depth;
        uint16_t top_bit;
    } cases[] = {{15, 0}, {15, 0x8000}, {16, 0x8000}, {16, 0}};
    for (const CASE &c : cases) {
        SCOPED_TRACE(std::to_string(c.depth) + (c.top_bit != 0 ? " bits, top bit set" : " bits"));
        BYTES file(18, 0);
        file[2] = 2;
        putLe(file, 12, 2, 2);
        putLe(file, 14, 2, 2);
        file[16] = c.depth;
        for (int32_t y = 1; y >= 0; --y)
            for (int32_t x = 0; x < 2; ++x) {
                const auto &p = pixels[y][x];
                const uint16_t word = uint16_t(c.top_bit | p.r << 10 | p.g << 5 | p.b);
                file.insert(file.end(), {uint8_t(word & 255), uint8_t(word >> 8)});
            }
        const std::string path = writeBytes(temp, "in.tga", file);
        PIX_STORE *read = readThrough<TGA_RASTER_FILE>(path, nullptr, 10);
        ASSERT_NE(read, nullptr) << errorMessage[errorLevel];
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 2; ++x)
                EXPECT_EQ(colourOf(read, x, y), pixels[y][x].colour) << x << "," << y;
    }
}

// Colour-mapped and run-length files, odd depths, grey of more than one
// byte a pixel (grey with alpha) and files cut short are refused; all but
// the last two with message 4044.
TEST_F(SimpleFormats, TargaRefusesWhatItDoesNotRead)
{
    struct CASE {
        const char *name;
        uint8_t type, bits;
        size_t pixel_bytes;
        bool message;
    } cases[] = {{"colour-mapped", 1, 8, 4, true},      {"run-length", 10, 24, 12, true},
                 {"5 bytes", 2, 40, 20, true},           {"grey with alpha", 3, 16, 8, true},
                 {"15-bit grey", 3, 15, 8, true},        {"24-bit grey", 3, 24, 12, true},
                 {"cut short", 2, 24, 11, false},        {"header only", 2, 24, 0, false}};
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        BYTES file(18, 0);
        file[2] = c.type;
        putLe(file, 12, 2, 2);
        putLe(file, 14, 2, 2);
        file[16] = c.bits;
        file.resize(18 + c.pixel_bytes, 7);
        const std::string path = writeBytes(temp, "bad.tga", file);
        session->shown.clear();
        Boolean valid = TRUE;
        EXPECT_EQ(readThrough<TGA_RASTER_FILE>(path, &valid, 3), nullptr);
        EXPECT_FALSE(valid);
        EXPECT_TRUE(errorPending());
        if (c.message) {
            ASSERT_EQ(session->shown.size(), 1u);
            EXPECT_EQ(session->shown[0].textId, 4044);
        }
        resetErrorState();
    }
}

// A picture wider than the header's 16 bits is refused, not written with
// its width cut, and no file is left behind; so is an unknown depth.
TEST_F(SimpleFormats, TargaRefusesWhatItCannotWriteAndLeavesNoFile)
{
    struct CASE {
        uint32_t w;
        int16_t bits;
    } cases[] = {{70000, 24}, {4, 12}};
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.w);
        EXPORT_OPTIONS options;
        options.targa_bits = c.bits;
        const std::string path = write<TGA_RASTER_FILE>(memoryStore(c.w, 1, OTYPE_RGBA, 0, 0), "wide.tga", options);
        EXPECT_TRUE(errorPending());
        resetErrorState();
        TY_PATH where(path.c_str());
        EXPECT_FALSE(OS_FILE::exists(&where));
    }
}

// The save request's Targa dialog chooses the depth over the options.
TEST_F(SimpleFormats, TargaTakesTheDepthOfTheSaveRequestsDialog)
{
    CTargaOptionsDialog dialog;
    ASSERT_TRUE(dialog.setBits(16));
    SAVE_REQUEST request;
    request.dialog = &dialog;
    EXPORT_OPTIONS options;
    options.targa_bits = 24;
    options.save_request = &request;
    const std::string path = write<TGA_RASTER_FILE>(source(2, 2), "dialog.tga", options);
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(readBytes(path)[16], 16);
}

// ---- raw ----------------------------------------------------------------------

// 10 x 10 pixels of 3 channels behind a 100-byte header need 400 bytes: one
// fewer shows message 4044 and the file is not valid.
TEST_F(SimpleFormats, RawNeedsHeaderAndEveryPixel)
{
    RAW_IMPORT_SETTINGS settings;
    settings.channels = 3;
    settings.header = 100;
    settings.width = settings.height = 10;
    for (const size_t size : {size_t(400), size_t(399)}) {
        SCOPED_TRACE(size);
        const std::string path = writeBytes(temp, "in.raw", BYTES(size, 9));
        session->shown.clear();
        Boolean valid = FALSE;
        PIX_STORE *read = readRaw(path, settings, &valid);
        EXPECT_EQ(valid, size == 400 ? TRUE : FALSE);
        EXPECT_EQ(read != nullptr, size == 400);
        EXPECT_EQ(session->shown.size(), size == 400 ? 0u : 1u);
        if (!session->shown.empty()) { EXPECT_EQ(session->shown[0].textId, 4044); }
        EXPECT_FALSE(errorPending());
    }
}

// Written with "&Non-Interleaved": the header, all red bytes, all green,
// all blue; with "&Interleaved (Normal)" red, green, blue per pixel; a grey
// store one plane; a CMYK store four inverted planes.
TEST_F(SimpleFormats, RawWritesPlanesOrInterleavedPixels)
{
    const uint32_t w = 3, h = 2, header = 5;
    for (const Otype type : {OTYPE_RGBA, OTYPE_GRAYA, OTYPE_CMYKA})
        for (const Boolean interleaved : {TRUE, FALSE}) {
            SCOPED_TRACE(std::to_string(type) + (interleaved ? " interleaved" : " planar"));
            EXPORT_OPTIONS options;
            options.format_value = int16_t(header);
            options.intel_byte_order = interleaved;
            const std::string path = write<RAW_RASTER_FILE>(source(w, h, type), "out.raw", options);
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            const size_t channels = type == OTYPE_GRAYA ? 1 : type == OTYPE_CMYKA ? 4 : 3;
            BYTES want(header, 0);
            auto channel = [&](int32_t x, int32_t y, size_t c) -> uint8_t {
                const auto p = simpleRgbAt(x, y);
                if (type == OTYPE_CMYKA) return uint8_t(255 - (c < 3 ? p[c + 1] : p[1] / 2));
                return p[c + 1];
            };
            // Interleaved CMYK goes through the same inverted inks.
            if (interleaved) {
                for (uint32_t y = 0; y < h; ++y)
                    for (uint32_t x = 0; x < w; ++x)
                        for (size_t c = 0; c < channels; ++c) want.push_back(channel(int32_t(x), int32_t(y), c));
            } else {
                for (size_t c = 0; c < channels; ++c)
                    for (uint32_t y = 0; y < h; ++y)
                        for (uint32_t x = 0; x < w; ++x) want.push_back(channel(int32_t(x), int32_t(y), c));
            }
            EXPECT_EQ(readBytes(path), want);
        }
}

// Planes and interleaved pixels of 1, 2 and 3 channels read into colour
// pixels: grey (and the first byte of a pair) gives red = green = blue.
TEST_F(SimpleFormats, RawReadsEveryLayoutIntoColourPixels)
{
    const uint32_t w = 70, h = 3;  // wider than a tile
    for (const int32_t channels : {1, 2, 3})
        for (const Boolean interleaved : {TRUE, FALSE}) {
            SCOPED_TRACE(std::to_string(channels) + (interleaved ? " interleaved" : " planar"));
            BYTES file(7, 0xEE);
            auto value = [](uint32_t x, uint32_t y, int32_t c) { return uint8_t(x * 3 + y * 40 + uint32_t(c) * 90); };
            if (interleaved) {
                for (uint32_t y = 0; y < h; ++y)
                    for (uint32_t x = 0; x < w; ++x)
                        for (int32_t c = 0; c < channels; ++c) file.push_back(value(x, y, c));
            } else {
                for (int32_t c = 0; c < channels; ++c)
                    for (uint32_t y = 0; y < h; ++y)
                        for (uint32_t x = 0; x < w; ++x) file.push_back(value(x, y, c));
            }
            const std::string path = writeBytes(temp, "in.raw", file);
            RAW_IMPORT_SETTINGS settings;
            settings.channels = channels;
            settings.interleaved = interleaved;
            settings.header = 7;
            settings.width = w;
            settings.height = h;
            Boolean valid = FALSE;
            PIX_STORE *read = readRaw(path, settings, &valid);
            ASSERT_NE(read, nullptr) << errorMessage[errorLevel];
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < w; ++x) {
                    const std::vector<uint8_t> want =
                        channels == 3 ? std::vector<uint8_t>{value(x, y, 0), value(x, y, 1), value(x, y, 2)}
                                      : std::vector<uint8_t>{value(x, y, 0), value(x, y, 0), value(x, y, 0)};
                    ASSERT_EQ(colourOf(read, int32_t(x), int32_t(y)), want) << x << "," << y;
                }
        }
}

// 4-channel files are refused with their own reason instead of being read
// in part; other counts with -6802.
TEST_F(SimpleFormats, RawRefusesChannelCountsItDoesNotRead)
{
    const std::string path = writeBytes(temp, "in.raw", BYTES(1000, 1));
    for (const int32_t channels : {4, 0, 5}) {
        SCOPED_TRACE(channels);
        RAW_IMPORT_SETTINGS settings;
        settings.channels = channels;
        settings.width = settings.height = 4;
        Boolean valid = TRUE;
        EXPECT_EQ(readRaw(path, settings, &valid), nullptr);
        EXPECT_FALSE(valid);
        EXPECT_EQ(errorCode[errorLevel], channels == 4 ? ERR_RAW_FOUR_CHANNELS : ERR_RAW_INVALID_CHANNELS);
        resetErrorState();
    }
}

// ---- Scitex CT ----------------------------------------------------------------

// The inch fields: eight digits after the point, the exponent one higher
// than in the usual scientific form, from our own formatting.
TEST(ScitexInchField, EightDigitsAfterThePoint)
{
    struct CASE {
        uint32_t pixels;
        const char *text;
    } cases[] = {{100, "+.13888889E+01"}, {72, "+.10000000E+01"},   {1, "+.13888889E-01"},
                 {7, "+.97222222E-01"},   {720, "+.10000000E+02"},  {719, "+.99861111E+01"},
                 {4000, "+.55555556E+02"}, {4294967295u, "+.59652324E+08"}};
    for (const CASE &c : cases) EXPECT_EQ(SCITEX_CT_RASTER_FILE::inchField(c.pixels), c.text) << c.pixels;
}

// The two header blocks, rows padded to an even width (3 → 4) with one run
// per separation, and the pixels read back.
TEST_F(SimpleFormats, ScitexCtWritesPaddedRunsAndReadsBack)
{
    for (const Otype type : {OTYPE_RGBA, OTYPE_GRAYA}) {
        SCOPED_TRACE(type);
        const uint32_t w = 3, h = 2, seps = type == OTYPE_GRAYA ? 1 : 3;
        EXPORT_OPTIONS options;
        const std::string path = write<SCITEX_CT_RASTER_FILE>(source(w, h, type), "out.sct", options);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        const BYTES bytes = readBytes(path);
        ASSERT_EQ(bytes.size(), 2048 + 4 * seps * h);
        EXPECT_EQ(std::string(bytes.begin() + 80, bytes.begin() + 82), "CT");
        EXPECT_EQ(bytes[79], ' ');
        EXPECT_EQ(bytes[1024], 1);
        EXPECT_EQ(bytes[1025], seps);
        EXPECT_EQ(bytes[1026] << 8 | bytes[1027], (1 << seps) - 1);
        EXPECT_EQ(std::string(bytes.begin() + 1028, bytes.begin() + 1042), "+.27777778E-01");
        EXPECT_EQ(std::string(bytes.begin() + 1042, bytes.begin() + 1056), "+.41666667E-01");
        EXPECT_EQ(std::string(bytes.begin() + 1056, bytes.begin() + 1068), "+00000000002");
        EXPECT_EQ(std::string(bytes.begin() + 1068, bytes.begin() + 1080), "+00000000003");
        EXPECT_EQ(bytes[1080], 0);
        // Row 1's second separation (green) starts 4 bytes into its run.
        if (seps == 3) { EXPECT_EQ(bytes[2048 + 12 + 4 + 2], simpleRgbAt(2, 1)[2]); }
        EXPECT_EQ(bytes[2048 + 3], 0);  // the filler after the first run
        PIX_STORE *back = readThrough<SCITEX_CT_RASTER_FILE>(path, nullptr, seps == 1 ? 8u : 4u);
        ASSERT_NE(back, nullptr) << errorMessage[errorLevel];
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                auto want = expected(int32_t(x), int32_t(y));
                if (seps == 1) want = {want[0], want[0], want[0]};
                ASSERT_EQ(colourOf(back, int32_t(x), int32_t(y)), want) << x << "," << y;
            }
    }
}

// The flags byte: bit 0 rows bottom to top, bit 1 right to left.
TEST_F(SimpleFormats, ScitexCtFlagsTurnTheRows)
{
    const uint32_t w = 67, h = 66;  // more than one tile each way
    EXPORT_OPTIONS options;
    const std::string path = write<SCITEX_CT_RASTER_FILE>(source(w, h), "flags.sct", options);
    ASSERT_FALSE(errorPending());
    BYTES bytes = readBytes(path);
    for (const uint8_t flags : {1, 2, 3}) {
        SCOPED_TRACE(int(flags));
        bytes[1080] = flags;
        const std::string turned = writeBytes(temp, "turned.sct", bytes);
        TY_PATH where(turned.c_str());
        SCITEX_CT_RASTER_FILE probe(&where);
        Boolean valid = FALSE;
        probe.validate(&valid);
        EXPECT_EQ(probe.isBottomUp(), (flags & 1) != 0);
        EXPECT_EQ(probe.isMirrored(), (flags & 2) != 0);
        EXPECT_EQ(probe.viewPaddedWidth(), 68u);
        PIX_STORE *read = readThrough<SCITEX_CT_RASTER_FILE>(turned, nullptr, 4);
        ASSERT_NE(read, nullptr) << errorMessage[errorLevel];
        for (uint32_t y = 0; y < h; y += 5)
            for (uint32_t x = 0; x < w; x += 3) {
                const int32_t fx = (flags & 2) != 0 ? int32_t(w - 1 - x) : int32_t(x);
                const int32_t fy = (flags & 1) != 0 ? int32_t(h - 1 - y) : int32_t(y);
                ASSERT_EQ(colourOf(read, int32_t(x), int32_t(y)), expected(fx, fy)) << x << "," << y;
            }
    }
}

// Separation counts other than 1 and 3, and files that end before their
// rows, are refused; 4 separations with their own reason.
TEST_F(SimpleFormats, ScitexCtRefusesWhatItDoesNotRead)
{
    EXPORT_OPTIONS options;
    const std::string path = write<SCITEX_CT_RASTER_FILE>(source(4, 4), "base.sct", options);
    ASSERT_FALSE(errorPending());
    const BYTES good = readBytes(path);
    struct CASE {
        const char *name;
        size_t at;
        std::string bytes;
        size_t size;
        int32_t code;
    } cases[] = {{"4 separations", 1025, "\x04", 0, ERR_SCITEX_NOT_READ},
                 {"2 separations", 1025, "\x02", 0, ERR_SCITEX_SEPARATIONS},
                 {"cut short", 0, "", 2048 + 4 * 3 * 4 - 1, ERR_FOREIGN_DAMAGED},
                 {"no width", 1068, "+0000000000x", 0, ERR_FOREIGN_DAMAGED},
                 {"huge height", 1056, "+99999999999", 0, ERR_FOREIGN_DAMAGED}};
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        BYTES bad = good;
        std::memcpy(bad.data() + c.at, c.bytes.data(), c.bytes.size());
        if (c.size != 0) bad.resize(c.size);
        const std::string bad_path = writeBytes(temp, "bad.sct", bad);
        Boolean valid = TRUE;
        EXPECT_EQ(readThrough<SCITEX_CT_RASTER_FILE>(bad_path, &valid, 4), nullptr);
        EXPECT_FALSE(valid);
        EXPECT_EQ(errorCode[errorLevel], c.code);
        resetErrorState();
    }
}

// A line-work file is recognised and refused with a reason; a file
// without the mark is simply not one.
TEST_F(SimpleFormats, ScitexLineWorkIsRecognisedAndRefused)
{
    for (const char *mark : {"LW", "CT", "xx"}) {
        SCOPED_TRACE(mark);
        BYTES file(4096, 0);
        file[80] = uint8_t(mark[0]);
        file[81] = uint8_t(mark[1]);
        TY_PATH where(writeBytes(temp, "in.scw", file).c_str());
        SCITEX_LW_RASTER_FILE lw(&where);
        EXPECT_EQ(lw.isLineWork(), std::string(mark) == "LW");
        Boolean valid = TRUE;
        lw.validate(&valid);
        EXPECT_FALSE(valid);
        EXPECT_EQ(errorCode[errorLevel], std::string(mark) == "LW" ? ERR_SCITEX_NOT_READ : 0);
        resetErrorState();
    }
}

// A writer that refuses a store before it writes (a type without a file
// layout; for Targa a picture too wide for its header) leaves a file of
// the same name as it was.
TEST_F(SimpleFormats, RefusedWritesLeaveAnOlderFileAlone)
{
    struct CASE {
        const char *name;
        uint32_t w;
        Otype type;
    } cases[] = {{"targa", 70000, OTYPE_RGBA}, {"targa", 4, OTYPE_MASK}, {"raw", 4, OTYPE_MASK},
                 {"scitex", 4, OTYPE_MASK}};
    for (const CASE &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.w));
        const std::string path = temp.path(std::string("failed.") + c.name);
        { std::ofstream(path) << "an older file of the same name"; }
        EXPORT_OPTIONS options;
        PIX_STORE *store = memoryStore(c.w, 1, c.type, 0, 0);
        const std::string name = std::string("failed.") + c.name;
        if (std::string(c.name) == "targa") write<TGA_RASTER_FILE>(store, name, options);
        if (std::string(c.name) == "raw") write<RAW_RASTER_FILE>(store, name, options);
        if (std::string(c.name) == "scitex") write<SCITEX_CT_RASTER_FILE>(store, name, options);
        EXPECT_TRUE(errorPending());
        resetErrorState();
        const BYTES kept = readBytes(path);
        EXPECT_EQ(std::string(kept.begin(), kept.end()), "an older file of the same name");
    }
}

// ---- the reference --------------------------------------------------------------

// A grey store is written as an 8-bit grey Targa whatever depth was asked
// (the default 24 bits too), and Pillow and ImageMagick read its levels.
TEST_F(SimpleFormats, AGreyStoreWritesAGreyTargaOthersRead)
{
    if (!havePillow() || !haveImageMagick()) GTEST_SKIP() << "Pillow or ImageMagick is not installed";
    const uint32_t w = 6, h = 4;
    BYTES want;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) want.push_back(expected(int32_t(x), int32_t(y))[0]);
    for (const int16_t bits : {int16_t(24), int16_t(16), int16_t(32), int16_t(8)}) {
        SCOPED_TRACE(bits);
        EXPORT_OPTIONS options;
        options.targa_bits = bits;
        const std::string path = write<TGA_RASTER_FILE>(source(w, h, OTYPE_GRAYA), "grey.tga", options);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        const BYTES bytes = readBytes(path);
        ASSERT_EQ(bytes.size(), 18 + w * h);
        EXPECT_EQ(bytes[2], 3);
        EXPECT_EQ(bytes[16], 8);
        const std::string pillow = temp.path("pillow.gray"), magick = temp.path("magick.gray");
        ASSERT_EQ(std::system(("/usr/bin/python3 -c \"from PIL import Image; a=Image.open('" + path +
                               "'); assert a.mode == 'L'; open('" + pillow + "','wb').write(a.tobytes())\"")
                                  .c_str()),
                  0);
        EXPECT_EQ(readBytes(pillow), want);
        ASSERT_EQ(std::system(("/usr/bin/convert " + path + " -auto-orient -depth 8 gray:" + magick + " 2>/dev/null").c_str()), 0);
        EXPECT_EQ(readBytes(magick), want);
    }
}

// ImageMagick reads our Targa, Scitex CT and raw files with our pixels.
TEST_F(SimpleFormats, ImageMagickReadsWhatWeWrite)
{
    if (!haveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
    const uint32_t w = 37, h = 23;
    PIX_STORE *store = source(w, h);
    BYTES want;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            for (uint8_t b : expected(int32_t(x), int32_t(y))) want.push_back(b);
    struct CASE {
        const char *name;
        const char *file;
        std::string input;  // ImageMagick's name of the file
    } cases[] = {{"targa", "ours.tga", "ours.tga"},
                 {"scitex", "ours.sct", "sct:" + temp.path("ours.sct")},
                 {"raw", "ours.raw", "-size 37x23 -depth 8 rgb:" + temp.path("ours.raw")}};
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        EXPORT_OPTIONS options;
        options.intel_byte_order = TRUE;
        if (std::string(c.name) == "targa") write<TGA_RASTER_FILE>(store, c.file, options);
        if (std::string(c.name) == "scitex") write<SCITEX_CT_RASTER_FILE>(store, c.file, options);
        if (std::string(c.name) == "raw") write<RAW_RASTER_FILE>(store, c.file, options);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        const std::string input = c.input == c.file ? temp.path(c.file) : c.input;
        const std::string decoded = temp.path("decoded.rgb");
        // ImageMagick 6 keeps a Targa's bottom-up rows as an orientation
        // tag; -auto-orient turns them upright.
        ASSERT_EQ(std::system(("/usr/bin/convert " + input + " -auto-orient -depth 8 rgb:" + decoded + " 2>/dev/null").c_str()), 0);
        EXPECT_EQ(readBytes(decoded), want);
    }
}

}  // namespace
