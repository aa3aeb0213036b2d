// Packed DIBs: the blocks the engine builds, and reading blocks other
// programs left, each read bounded by the block.
#include "app/docview/packed_dib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Overwrites the n lowest bytes in place, lowest first. It does not grow the vector, so at + n
// must lie within it.
void dibPutLE(std::vector<uint8_t> &b, size_t at, uint32_t v, int n = 4)
{
    for (int i = 0; i < n; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// A 40-byte header, then the extra bytes (masks or table), then the rows.
std::vector<uint8_t> dibBlock(int32_t w, int32_t h, int bits, uint32_t compression, uint32_t used,
                              const std::vector<uint8_t> &extra, const std::vector<uint8_t> &rows)
{
    // Starting from zeros leaves the fields not written below at 0, among them the image size at
    // 20 and both resolutions at 24 and 28.
    std::vector<uint8_t> b(40, 0);
    dibPutLE(b, 0, 40);
    dibPutLE(b, 4, uint32_t(w));
    // A negative height keeps its bits through the cast, and a reader sees the sign again: -2 is
    // stored as FE FF FF FF and means two rows stored top first.
    dibPutLE(b, 8, uint32_t(h));
    dibPutLE(b, 12, 1, 2);
    dibPutLE(b, 14, uint32_t(bits), 2);
    dibPutLE(b, 16, compression);
    // Colours used: 0 stands for the full table of the depth. The rows are appended as given, so
    // callers write the padding themselves, or leave it out to make a damaged block.
    dibPutLE(b, 32, used);
    b.insert(b.end(), extra.begin(), extra.end());
    b.insert(b.end(), rows.begin(), rows.end());
    return b;
}

std::vector<uint8_t> dibMasks(uint32_t r, uint32_t g, uint32_t b)
{
    std::vector<uint8_t> m(12);
    dibPutLE(m, 0, r);
    dibPutLE(m, 4, g);
    dibPutLE(m, 8, b);
    return m;
}

// Turns bytes into text so that a failed comparison prints them legibly.
std::string dibHex(const std::vector<uint8_t> &bytes)
{
    std::string s;
    // Two digits and the closing null fit in it, with one byte to spare.
    char part[4];
    for (uint8_t v : bytes) {
        std::snprintf(part, sizeof part, "%02x", v);
        s += part;
    }
    return s;
}

// A requested depth is raised to the next of 1, 4, 8 or 24, so 3 gives 4 and 16 gives 24, while 32
// falls back to 4. Rows are filled up to a multiple of four bytes: 9 pixels at 1 bit take 2 bytes
// and are stored in 4.
TEST(PackedDib, NewBlocksNormaliseTheDepthAndSizeTheRowsToFourBytes)
{
    struct CASE {
        int32_t w, h, bits;
        int32_t depth;
        size_t size;
    } cases[] = {
        {3, 1, 24, 24, 40 + 12},              // 9 colour bytes and 3 of padding
        {4, 1, 24, 24, 40 + 12},              // no padding
        {9, 2, 1, 1, 40 + 8 + 2 * 4},         // 2 bytes and 2 of padding a row
        {5, 1, 0, 1, 40 + 8 + 4},
        {3, 1, 3, 4, 40 + 64 + 4},
        {3, 1, 7, 8, 40 + 1024 + 4},
        {2, 2, 16, 24, 40 + 2 * 8},
        {1, 1, 32, 4, 40 + 64 + 4},           // too deep: 4 bits and a 16-entry table
    };
    for (const CASE &c : cases) {
        std::vector<uint8_t> dib;
        ASSERT_TRUE(createPackedDib(c.w, c.h, c.bits, &dib)) << c.bits;
        EXPECT_EQ(dib.size(), c.size) << c.w << "x" << c.h << " at " << c.bits;
        // The low byte of the 16-bit depth field, enough for depths up to 24.
        EXPECT_EQ(dib[14], c.depth);
        EXPECT_EQ(dibColorCount(dib.data(), dib.size()), c.depth <= 8 ? 1u << c.depth : 0u);
        // Four bytes an entry: at 4 bits, 4 << 4 = 64 bytes for 16 colours. At 24 bits there is no
        // table and the pixels start at byte 40.
        EXPECT_EQ(dibPaletteSize(dib.data(), dib.size()), c.depth <= 8 ? 4u << c.depth : 0u);
        EXPECT_EQ(dibBitsPointer(dib.data(), dib.size()), dib.data() + 40 + dibPaletteSize(dib.data(), dib.size()));
    }
    // The header as other programs expect it: size 40, one plane, no
    // compression, nothing else set.
    std::vector<uint8_t> dib;
    ASSERT_TRUE(createPackedDib(3, 1, 24, &dib));
    EXPECT_EQ(dibHex(std::vector<uint8_t>(dib.begin(), dib.begin() + 40)),
              "28000000030000000100000001001800000000000000000000000000000000000000000000000000");
}

TEST(PackedDib, SizesPastTwoGigabytesOrBelowZeroMakeNoBlock)
{
    // Starts with three bytes in it, so the check for empty shows that a refusal also clears what
    // the caller had.
    std::vector<uint8_t> dib(3, 7);
    EXPECT_FALSE(createPackedDib(40000, 20000, 24, &dib)); // 2.4 GB: wraps in 32 bits
    EXPECT_TRUE(dib.empty());
    EXPECT_FALSE(createPackedDib(-1, 5, 24, &dib));
    EXPECT_FALSE(createPackedDib(5, -1, 8, &dib));
}

struct READ_CASE {
    const char *name;
    std::vector<uint8_t> dib;
    DIB_READ_RESULT result;
    std::vector<uint8_t> pixels; // expected output; empty: untouched
};

// Output is four bytes a pixel in the order alpha, red, green, blue, with alpha 255 and the top
// row first, whatever order the block stores. Blocks that cannot be read are sorted into
// unsupported, damaged and empty.
TEST(PackedDib, ReadingEachDepthGivesTopDownOpaquePixels)
{
    // Colour 0 has red 3 and colour 1 has red 30, so the red byte alone tells them apart in the
    // 1-bit check at the end.
    const std::vector<uint8_t> two_colours = {1, 2, 3, 0, 10, 20, 30, 0}; // blue, green, red, 0
    std::vector<uint8_t> sixteen(64, 0);
    // Entry 5 starts at byte 20 and holds blue 50, green 60, red 70; the others are black. The
    // pixel byte 0x50 then gives entry 5 first and entry 0 second.
    sixteen[4 * 5] = 50, sixteen[4 * 5 + 1] = 60, sixteen[4 * 5 + 2] = 70;
    // In the 16-bit row the stored words are 0x7FFF, then 0x001F. The second stored row is the top
    // of the picture, so blue (255, 0, 0, 255) comes out before white.
    const READ_CASE cases[] = {
        // 1 bit, width 9: two bytes and two of padding; the bottom row is
        // stored first.
        {"1-bit width 9",
         dibBlock(9, 2, 1, 0, 0, two_colours, {0x80, 0x80, 0, 0, 0x00, 0x00, 0, 0}),
         DIB_READ_OK,
         {}},
        {"4-bit high nibble first", dibBlock(2, 1, 4, 0, 0, sixteen, {0x50, 0, 0, 0}), DIB_READ_OK,
         {255, 70, 60, 50, 255, 0, 0, 0}},
        // Colours used 2 at 8 bits: the table is 8 bytes, the rows follow it.
        {"8-bit short table", dibBlock(2, 1, 8, 0, 2, two_colours, {1, 0, 0, 0}), DIB_READ_OK,
         {255, 30, 20, 10, 255, 3, 2, 1}},
        {"8-bit index past the table reads black", dibBlock(1, 1, 8, 0, 2, two_colours, {9, 0, 0, 0}),
         DIB_READ_OK, {255, 0, 0, 0}},
        // 16 bits 5-5-5, odd width: 2 bytes of padding; full channels are 255.
        {"16-bit odd width", dibBlock(1, 2, 16, 0, 0, {}, {0xFF, 0x7F, 0, 0, 0x1F, 0x00, 0, 0}), DIB_READ_OK,
         {255, 0, 0, 255, 255, 255, 255, 255}},
        {"16-bit 5-6-5 bit fields", dibBlock(1, 1, 16, 3, 0, dibMasks(0xF800, 0x07E0, 0x001F), {0xE0, 0x07, 0, 0}),
         DIB_READ_OK, {255, 0, 255, 0}},
        {"24-bit 3 wide", dibBlock(3, 1, 24, 0, 0, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0}), DIB_READ_OK,
         {255, 3, 2, 1, 255, 6, 5, 4, 255, 9, 8, 7}},
        // Uncompressed 32 bits are blue, green, red and an unused byte.
        {"32-bit uncompressed", dibBlock(1, 1, 32, 0, 0, {}, {10, 20, 30, 40}), DIB_READ_OK, {255, 30, 20, 10}},
        {"32-bit bit fields", dibBlock(1, 1, 32, 3, 0, dibMasks(0xFF, 0xFF00, 0xFF0000), {10, 20, 30, 40}),
         DIB_READ_OK, {255, 10, 20, 30}},
        {"top-down", dibBlock(1, -2, 24, 0, 0, {}, {1, 2, 3, 0, 4, 5, 6, 0}), DIB_READ_OK,
         {255, 3, 2, 1, 255, 6, 5, 4}},
        {"2 bits a pixel", dibBlock(1, 1, 2, 0, 0, {}, {0, 0, 0, 0}), DIB_READ_UNSUPPORTED, {}},
        {"run-length compressed", dibBlock(1, 1, 8, 1, 0, std::vector<uint8_t>(1024, 0), {0, 0, 0, 0}),
         DIB_READ_UNSUPPORTED, {}},
        {"bit fields at 24 bits", dibBlock(1, 1, 24, 3, 0, dibMasks(1, 2, 4), {0, 0, 0, 0}), DIB_READ_UNSUPPORTED, {}},
        {"rows cut short", dibBlock(2, 2, 24, 0, 0, {}, {1, 2, 3, 4, 5, 6, 0, 0}), DIB_READ_DAMAGED, {}},
        {"table past the block", dibBlock(1, 1, 8, 0, 0, two_colours, {0, 0, 0, 0}), DIB_READ_DAMAGED, {}},
        {"more colours than the depth holds", dibBlock(1, 1, 1, 0, 3, std::vector<uint8_t>(12, 0), {0, 0, 0, 0}),
         DIB_READ_DAMAGED, {}},
        {"masks past the block", dibBlock(1, 1, 32, 3, 0, {}, {}), DIB_READ_DAMAGED, {}},
        {"header larger than the block", std::vector<uint8_t>{200, 0, 0, 0, 1, 0, 0, 0}, DIB_READ_DAMAGED, {}},
        {"huge height in a small block", dibBlock(1, 0x7FFFFFFF, 24, 0, 0, {}, {1, 2, 3, 0}), DIB_READ_DAMAGED, {}},
        {"no width", dibBlock(0, 1, 24, 0, 0, {}, {}), DIB_READ_EMPTY, {}},
    };
    for (const READ_CASE &c : cases) {
        // The filler 0xEE shows which bytes were written. 128 bytes are room enough for the
        // largest picture here, 9 x 2 x 4 = 72.
        std::vector<uint8_t> out(128, 0xEE);
        EXPECT_EQ(dibToArgbPixels(c.dib.data(), c.dib.size(), out.data(), out.size()), c.result) << c.name;
        // A refused block must leave the output untouched, so the whole block has to be checked
        // before the first pixel is written.
        if (c.result != DIB_READ_OK) {
            EXPECT_EQ(out, std::vector<uint8_t>(128, 0xEE)) << c.name << ": written although refused";
            continue;
        }
        // The 1-bit row lists no pixels, so just its result is checked here; its colours follow
        // after the loop.
        if (!c.pixels.empty()) {
            EXPECT_EQ(dibHex(std::vector<uint8_t>(out.begin(), out.begin() + std::ptrdiff_t(c.pixels.size()))),
                      dibHex(c.pixels))
                << c.name;
        }
    }
    // The 1-bit case in full: row 0 of the picture is the second stored row
    // (all colour 0); row 1 has colour 1 at columns 0 and 8.
    const auto one = dibBlock(9, 2, 1, 0, 0, two_colours, {0x80, 0x80, 0, 0, 0x00, 0x00, 0, 0});
    std::vector<uint8_t> out(9 * 2 * 4);
    ASSERT_EQ(dibToArgbPixels(one.data(), one.size(), out.data(), out.size()), DIB_READ_OK);
    // Offset 1 of a pixel is its red. The stored bytes 0x80 0x80 set the top bit of each, which
    // are columns 0 and 8, since the leftmost pixel sits in the highest bit.
    for (int x = 0; x < 9; ++x) {
        EXPECT_EQ(out[size_t(x) * 4 + 1], 3) << x;
        EXPECT_EQ(out[size_t(9 + x) * 4 + 1], x == 0 || x == 8 ? 30 : 3) << x;
    }
}

// Four pixels need 16 bytes and the output has 15. The call must refuse before writing anything,
// and must take a null output of size 0 the same way.
TEST(PackedDib, AnOutputTooSmallForThePictureIsRefused)
{
    const auto dib = dibBlock(2, 2, 24, 0, 0, {}, std::vector<uint8_t>(16, 9));
    std::vector<uint8_t> out(15, 0xEE);
    EXPECT_EQ(dibToArgbPixels(dib.data(), dib.size(), out.data(), out.size()), DIB_READ_DAMAGED);
    EXPECT_EQ(out, std::vector<uint8_t>(15, 0xEE));
    EXPECT_EQ(dibToArgbPixels(dib.data(), dib.size(), nullptr, 0), DIB_READ_DAMAGED);
}

TEST(PackedDib, ACoreHeaderTakesThreeByteTableEntries)
{
    // The older 12-byte header has 16-bit fields: width at 4, height at 6, planes at 8 and depth
    // at 10. Read as the 40-byte form, these offsets would be wrong.
    std::vector<uint8_t> b(12, 0);
    dibPutLE(b, 0, 12);
    dibPutLE(b, 4, 1, 2);
    dibPutLE(b, 6, 1, 2);
    dibPutLE(b, 8, 1, 2);
    dibPutLE(b, 10, 1, 2);
    const std::vector<uint8_t> table = {1, 2, 3, 4, 5, 6};
    b.insert(b.end(), table.begin(), table.end());
    b.insert(b.end(), {0x80, 0, 0, 0});
    // Two colours of three bytes; with the fourth byte of the newer form it would be 8, and the
    // pixels would be looked for too far on.
    EXPECT_EQ(dibPaletteSize(b.data(), b.size()), 6u);
    std::vector<uint8_t> out(4);
    // The top bit of 0x80 selects colour 1, stored as blue 4, green 5, red 6, which comes out as
    // ff 06 05 04.
    ASSERT_EQ(dibToArgbPixels(b.data(), b.size(), out.data(), out.size()), DIB_READ_OK);
    EXPECT_EQ(dibHex(out), "ff060504");
}

} // namespace
