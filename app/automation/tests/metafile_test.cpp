// The slide metafile: headers read as written, bitmaps and solid fills
// drawn where the mapping puts them, other records counted, and damaged
// or hostile records drawing less, never crashing.
#include "app/automation/metafile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Low byte first, the order of numbers in metafiles and DIBs, written byte by byte so that it does
// not depend on the machine. The builders for DIBs, enhanced records and Windows records below
// rest on this and put32; the tests join their strings into whole files, read them with
// readMetafile and play them onto a CANVAS.
void put16(std::string &s, uint16_t v) { s.append({char(v & 0xFF), char(v >> 8)}); }
void put32(std::string &s, uint32_t v)
{
    // The cast keeps the low 16 bits, which go first.
    put16(s, uint16_t(v));
    put16(s, uint16_t(v >> 16));
}

// A 24-bit bottom-up packed DIB of the colours (0xRRGGBB), rows top first.
std::string dibOf(int32_t w, int32_t h, const std::vector<uint32_t> &colors)
{
    std::string d;
    // The header is 40 bytes: this size, width, height, two 16-bit fields and six zeros. A
    // positive height means that the bottom row comes first.
    put32(d, 40);
    put32(d, uint32_t(w));
    put32(d, uint32_t(h));
    put16(d, 1);
    put16(d, 24);
    for (int i = 0; i < 6; ++i)
        put32(d, 0);
    // Rows are filled up to a multiple of four bytes: one pixel takes 3 and becomes 4, two take 6
    // and become 8.
    const int32_t rowBytes = (w * 3 + 3) / 4 * 4;
    // The colours are given top row first and stored last row first, so the loop runs backwards.
    for (int32_t y = h - 1; y >= 0; --y) {
        std::string row;
        for (int32_t x = 0; x < w; ++x) {
            uint32_t c = colors[std::size_t(y * w + x)];
            // Blue, green, red in the file, from a colour written 0xRRGGBB.
            row.append({char(c & 0xFF), char((c >> 8) & 0xFF), char((c >> 16) & 0xFF)});
        }
        row.resize(std::size_t(rowBytes), '\0');
        d += row;
    }
    return d;
}

// ---- Enhanced metafiles: a frame of 10 x 10 device pixels (a reference
// device of 10 pixels a millimetre).

std::string emfRecord(uint32_t type, const std::vector<int32_t> &fields, const std::string &tail = "")
{
    std::string r;
    put32(r, type);
    // The size counts the type and size fields too: four fields make 8 + 16 = 24. The tail should
    // be a multiple of four bytes long, as the result of dibOf is.
    put32(r, uint32_t(8 + fields.size() * 4 + tail.size()));
    for (int32_t f : fields)
        put32(r, uint32_t(f));
    return r + tail;
}

std::string emfHeader()
{
    std::string h;
    put32(h, 1);
    // The length of everything written here; the test of foreign bytes cuts it to 87 and expects a
    // refusal.
    put32(h, 88);
    // The bounds include their last pixel, so 0 to 9 is ten pixels.
    for (int32_t v : {0, 0, 9, 9})  // bounds
        put32(h, uint32_t(v));
    // 100 hundredths are one millimetre, and 1000 pixels over 100 millimetres make ten pixels to
    // the millimetre: the frame is 10 x 10 pixels.
    for (int32_t v : {0, 0, 100, 100})  // frame, 0.01 mm
        put32(h, uint32_t(v));
    put32(h, 0x464D4520);  // " EMF"
    put32(h, 0x10000);
    put32(h, 0);  // bytes, records: not relied on
    put32(h, 0);
    put16(h, 1);
    put16(h, 0);
    put32(h, 0);
    put32(h, 0);
    put32(h, 0);
    put32(h, 1000);  // device pixels
    put32(h, 1000);
    put32(h, 100);  // device millimetres
    put32(h, 100);
    return h;
}

std::string stretchDiBits(int32_t x, int32_t y, int32_t w, int32_t h, const std::string &dib)
{
    // Fields after type and size: bounds(4), dest x y, src x y cx cy,
    // offBmi cbBmi offBits cbBits, usage, rop, dest cx cy.
    const int32_t head = 80;
    // Reads the low two bytes of width and height from the DIB header, enough for sizes below
    // 65536. The uint8_t casts keep bytes such as 0xA0 from turning negative.
    const int32_t sw = int32_t(uint32_t(uint8_t(dib[4]) | uint8_t(dib[5]) << 8));
    const int32_t sh = int32_t(uint32_t(uint8_t(dib[8]) | uint8_t(dib[9]) << 8));
    // Eighteen fields after the 8 bytes of type and size end at 80, where the DIB begins. Its
    // 40-byte header comes first, so the pixels start at 120.
    return emfRecord(81, {0, 0, 0, 0, x, y, 0, 0, sw, sh, head, 40, head + 40, int32_t(dib.size() - 40), 0,
                          int32_t(0x00CC0020), w, h},
                     dib);
}

// Holds the pixels and the METAFILE_CANVAS that points into them. A copy's canvas would still
// point at the pixels of the first, so tests make one in place and pass its `canvas` member on.
struct CANVAS {
    std::vector<uint32_t> pixels;
    METAFILE_CANVAS canvas;
    explicit CANVAS(int32_t w, int32_t h, uint32_t ground = 0xFF000000u)
        : pixels(std::size_t(w) * std::size_t(h), ground), canvas{nullptr, w, h}
    {
        // Set in the body, once the vector has its storage; resizing `pixels` later would leave
        // this pointer stale.
        canvas.pixels = pixels.data();
    }
    // Does not check its range: x and y must lie on the canvas.
    uint32_t at(int32_t x, int32_t y) const { return pixels[std::size_t(y) * std::size_t(canvas.width) + std::size_t(x)]; }
};

std::string sampleEmf()
{
    // The brush has to be made as object 1 and selected before the rectangle that it fills.
    // Colours have two orders here: 0x0000FF is red in the brush, a COLORREF, but blue in dibOf.
    return emfHeader() + emfRecord(39, {1, 0, 0x0000FF, 0}) /* red solid brush */ + emfRecord(37, {1}) +
           emfRecord(43, {1, 1, 4, 4}) + emfRecord(70, {0, 0}) /* a record not played */ +
           stretchDiBits(6, 6, 4, 4, dibOf(2, 2, {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF})) + emfRecord(14, {0, 0, 0});
}

TEST(Metafile, TheEnhancedHeaderIsReadAsWritten)
{
    METAFILE metafile;
    ASSERT_TRUE(readMetafile(sampleEmf(), &metafile));
    EXPECT_EQ(metafile.kind, METAFILE_ENHANCED);
    EXPECT_EQ(metafile.frame.right, 100);
    EXPECT_EQ(metafile.bounds.right, 9);
    EXPECT_EQ(metafile.devicePixelsX, 1000);
    EXPECT_EQ(metafile.deviceMillimetersY, 100);
}

TEST(Metafile, EnhancedPlaybackDrawsSolidFillsAndBitmapsAndCountsTheRest)
{
    METAFILE metafile;
    ASSERT_TRUE(readMetafile(sampleEmf(), &metafile));
    CANVAS c(10, 10);
    // The target has the frame's own size of 10 x 10, so record coordinates are canvas pixels.
    METAFILE_PLAYBACK played = playEnhancedMetafile(metafile, {0, 0, 10, 10}, c.canvas);
    EXPECT_TRUE(played.complete);
    EXPECT_EQ(played.skipped, 1);
    // Brush, selection, rectangle, bitmap and end record; the header is not counted, and the
    // record of type 70 is the one skipped.
    EXPECT_EQ(played.played, 5);
    EXPECT_EQ(c.at(0, 0), 0xFF000000u);
    EXPECT_EQ(c.at(1, 1), 0xFFFF0000u) << "the rectangle's brush, COLORREF red";
    EXPECT_EQ(c.at(3, 3), 0xFFFF0000u);
    EXPECT_EQ(c.at(4, 4), 0xFF000000u) << "a rectangle leaves its right and bottom edges";
    // The 2 x 2 bitmap stretched to 4 x 4 at (6, 6), top row first.
    EXPECT_EQ(c.at(6, 6), 0xFF0000FFu);
    // Each bitmap pixel covers 2 x 2 canvas pixels, so the four corners of the drawn square show
    // the four colours.
    EXPECT_EQ(c.at(9, 6), 0xFF00FF00u);
    EXPECT_EQ(c.at(6, 9), 0xFFFF0000u);
    EXPECT_EQ(c.at(9, 9), 0xFFFFFFFFu);
}

TEST(Metafile, TheFrameFillsTheTargetRectangle)
{
    METAFILE metafile;
    ASSERT_TRUE(readMetafile(emfHeader() + emfRecord(39, {1, 0, 0xFF0000, 0}) + emfRecord(37, {1}) +
                                 emfRecord(43, {0, 0, 5, 5}) + emfRecord(14, {0, 0, 0}),
                             &metafile));
    // The slide twice as large and shifted by (-3, -3), as a background
    // cut from the middle of a slide is played.
    CANVAS c(20, 20);
    // A target 20 wide for a frame of 10 doubles everything: the rectangle 0 to 5 becomes -3 to 7,
    // so pixel 6 is its last and 7 is ground again. The part left of and above the canvas is cut
    // off.
    playEnhancedMetafile(metafile, {-3, -3, 17, 17}, c.canvas);
    EXPECT_EQ(c.at(0, 0), 0xFF0000FFu);
    EXPECT_EQ(c.at(6, 6), 0xFF0000FFu);
    EXPECT_EQ(c.at(7, 7), 0xFF000000u);
}

// ---- Windows metafiles.

std::string wmfRecord(uint16_t function, const std::vector<uint16_t> &words, const std::string &tail = "")
{
    std::string r;
    // Sizes are in 16-bit words, and the size and function fields are three of them: a record with
    // two parameters has size 5. The tail must have an even length.
    put32(r, uint32_t(3 + words.size() + tail.size() / 2));
    put16(r, function);
    for (uint16_t w : words)
        put16(r, w);
    return r + tail;
}

std::string wmfOf(const std::string &records)
{
    std::string h;
    put16(h, 1);
    put16(h, 9);
    put16(h, 0x0300);
    // The file size is in words too, and includes the 18 bytes of this header.
    put32(h, uint32_t((18 + records.size()) / 2));
    // The number of objects: the sample makes two, a pen and a brush.
    put16(h, 2);
    put32(h, 0);
    put16(h, 0);
    return h + records;
}

std::string sampleWmf()
{
    std::string dib = dibOf(1, 1, {0x00FF00});
    // Parameters stand in reverse, last one first: the rectangle is given as bottom, right, top,
    // left. The pen draws nothing that is checked, but it must take slot 0, or selecting object 1
    // would not find the brush.
    return wmfOf(wmfRecord(0x020C, {10, 10}) /* window extent 10 x 10 */ +
                 wmfRecord(0x02FA, {0, 1, 0, 0, 0}) /* a pen takes object 0 */ +
                 wmfRecord(0x02FC, {0, 0x00FF, 0x0000, 0}) /* red brush: object 1 */ + wmfRecord(0x012D, {1}) +
                 wmfRecord(0x041B, {5, 5, 0, 0}) /* rectangle (0,0)-(5,5) */ +
                 wmfRecord(0x0F43, {0x0020, 0x00CC, 0, 1, 1, 0, 0, 2, 2, 8, 8}, dib) /* stretch to (8,8) 2x2 */ +
                 wmfRecord(0x0626, {0, 0}) + wmfRecord(0x0000, {}));
}

TEST(Metafile, WindowsPlaybackMapsTheWindowOntoTheViewport)
{
    METAFILE metafile;
    ASSERT_TRUE(readMetafile(sampleWmf(), &metafile));
    EXPECT_EQ(metafile.kind, METAFILE_WINDOWS);
    EXPECT_FALSE(metafile.placeable);
    CANVAS c(20, 20);
    // The window of 10 x 10 units fills 20 x 20 pixels: the rectangle to 5 ends before pixel 10,
    // and the bitmap at 8, two units wide, covers 16 to 19.
    METAFILE_PLAYBACK played = playWindowsMetafile(metafile, 0, 0, 20, 20, c.canvas);
    EXPECT_TRUE(played.complete);
    EXPECT_EQ(played.skipped, 1);
    EXPECT_EQ(c.at(9, 9), 0xFFFF0000u) << "a logical unit is two pixels";
    EXPECT_EQ(c.at(10, 10), 0xFF000000u);
    EXPECT_EQ(c.at(16, 16), 0xFF00FF00u);
    EXPECT_EQ(c.at(19, 19), 0xFF00FF00u);
    EXPECT_EQ(c.at(15, 15), 0xFF000000u);
}

TEST(Metafile, APlaceableFileGivesTheBytesAfterItsHeader)
{
    std::string file;
    put32(file, PLACEABLE_METAFILE_KEY);
    // Everything after the key stays zero, and the file is still expected to be read: the key
    // alone marks it as placeable.
    file.resize(PLACEABLE_HEADER_BYTES, '\0');
    std::string wmf = sampleWmf();
    // Zeros after the end record bring the file to 1000 bytes. They must be kept: the bytes handed
    // on are all 978 behind the 22 of the header.
    wmf.resize(1000 - PLACEABLE_HEADER_BYTES, '\0');
    file += wmf;
    ASSERT_EQ(file.size(), 1000u);
    METAFILE metafile;
    ASSERT_TRUE(readMetafile(file, &metafile));
    EXPECT_TRUE(metafile.placeable);
    EXPECT_EQ(metafile.kind, METAFILE_WINDOWS);
    EXPECT_EQ(metafile.bytes.size(), 978u);
    EXPECT_EQ(metafile.bytes, wmf);
}

TEST(Metafile, OtherBytesAreNoMetafile)
{
    METAFILE metafile;
    // Nothing at all, another format's signature, zeros long enough for a header, and an enhanced
    // header one byte short.
    for (const std::string &bytes : {std::string(), std::string("GIF89a"), std::string(200, '\0'),
                                     emfHeader().substr(0, 87)})
        EXPECT_FALSE(readMetafile(bytes, &metafile)) << bytes.size();
}

TEST(Metafile, DamagedRecordsDrawLessAndNeverReadPastTheBytes)
{
    std::string hugeDib = dibOf(1, 1, {0xFFFFFF});
    // Claims 100000 x 100000 pixels over the bytes of one.
    hugeDib[4] = char(0xA0), hugeDib[5] = char(0x86), hugeDib[6] = 1;
    hugeDib[8] = char(0xA0), hugeDib[9] = char(0x86), hugeDib[10] = 1;
    std::string wideDib = dibOf(1, 1, {0xFFFFFF});
    // 0x7FFFFFFF pixels of 32 bits by 0x7FFFFFFF rows: the rows' size
    // passes 64 bits.
    for (int i : {4, 5, 6, 8, 9, 10})
        wideDib[std::size_t(i)] = char(0xFF);
    // The top bytes are 0x7F, which keeps both sizes positive as signed numbers. At four bytes a
    // pixel the rows would need close to 2^64 bytes, more than a signed 64-bit number holds.
    wideDib[7] = wideDib[11] = char(0x7F);
    wideDib[14] = 32;
    // `complete` tells whether playback reached the end record. A bad bitmap is left out and play
    // goes on, so it is true there; a record whose size cannot be followed stops play, because the
    // next record cannot be found.
    struct {
        const char *name;
        std::string bytes;
        bool complete;
    } cases[] = {
        {"a bitmap whose rows pass 64 bits", emfHeader() + stretchDiBits(0, 0, 4, 4, wideDib) + emfRecord(14, {0, 0, 0}),
         true},
        {"a record of size 0", emfHeader() + emfRecord(43, {0, 0, 5, 5}).substr(0, 4) + std::string(4, '\0'), false},
        {"a record past the end", emfHeader() + emfRecord(43, {0, 0, 5, 5}).substr(0, 20), false},
        {"a size not a multiple of 4", [] {
             std::string r = emfRecord(43, {0, 0, 5, 5});
             // The record is 24 bytes long. With 23 playback stops here and does not reach the end
             // record behind it.
             r[4] = 23;
             return emfHeader() + r + emfRecord(14, {0, 0, 0});
         }(), false},
        {"a bitmap larger than its bytes", emfHeader() + stretchDiBits(0, 0, 4, 4, hugeDib) + emfRecord(14, {0, 0, 0}),
         true},
        {"bitmap offsets past the record", [] {
             std::string r = stretchDiBits(0, 0, 4, 4, dibOf(1, 1, {0}));
             // Turns the offset 120 into 240, while the whole record has 124 bytes.
             r[56] = char(0xF0);  // offBits
             return emfHeader() + r + emfRecord(14, {0, 0, 0});
         }(), true},
        {"a rectangle of extreme corners", emfHeader() + emfRecord(39, {1, 0, 0xFF, 0}) + emfRecord(37, {1}) +
                                               emfRecord(43, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}) +
                                               emfRecord(14, {0, 0, 0}),
         true},
        {"no end record", emfHeader() + emfRecord(43, {0, 0, 5, 5}), false},
        {"a rectangle wholly right of the canvas", emfHeader() + emfRecord(39, {1, 0, 0xFF, 0}) +
                                                       emfRecord(37, {1}) + emfRecord(43, {50, 2, 60, 4}) +
                                                       emfRecord(14, {0, 0, 0}),
         true},
    };
    for (const auto &c : cases) {
        METAFILE metafile;
        // The headers are intact, so reading succeeds in all cases; the damage comes to light in
        // playback.
        ASSERT_TRUE(readMetafile(c.bytes, &metafile)) << c.name;
        CANVAS canvas(10, 10);
        METAFILE_PLAYBACK played = playEnhancedMetafile(metafile, {0, 0, 10, 10}, canvas.canvas);
        EXPECT_EQ(played.complete, c.complete) << c.name;
        if (c.name != std::string("a rectangle of extreme corners")) {
            // The mask drops the top byte, so the opaque black ground counts as nothing drawn. The
            // rectangles in these cases have no brush selected or lie off the canvas.
            for (uint32_t pixel : canvas.pixels)
                ASSERT_EQ(pixel & 0xFFFFFF, 0u) << c.name << ": nothing of these records lies on the canvas";
        } else {
            EXPECT_EQ(canvas.at(9, 9), 0xFFFF0000u) << "clamped to the canvas";
        }
    }
}

TEST(Metafile, EveryTruncationOfAFilePlaysWithoutFault)
{
    // There is nothing to compare: the test passes when each call returns. Both formats are cut at
    // every length from 0 to the whole file, through headers, records and bitmaps alike.
    for (const std::string &whole : {sampleEmf(), sampleWmf()}) {
        for (std::size_t length = 0; length <= whole.size(); ++length) {
            METAFILE metafile;
            // A cut inside the header is refused here, which is a good outcome as well.
            if (!readMetafile(whole.substr(0, length), &metafile))
                continue;
            CANVAS c(12, 12);
            if (metafile.kind == METAFILE_ENHANCED)
                playEnhancedMetafile(metafile, {0, 0, 12, 12}, c.canvas);
            else
                playWindowsMetafile(metafile, 0, 0, 12, 12, c.canvas);
        }
    }
}

} // namespace
