// Reading another program's clipboard images and metafile headers: pixels
// in every depth and row order, and every size that would overrun or
// overflow refused before anything is read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/clipboard_images.h"

namespace {

// Stores the value low byte first whatever the machine's own order. It overwrites in place, so the
// vector must already reach at + 4 bytes.
void putU32(std::vector<uint8_t> &bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
}

// A 40-byte header, the colour map and the rows as given.
std::vector<uint8_t> dibOf(int32_t width, int32_t height, uint16_t bits, const std::vector<uint8_t> &rest,
                           uint32_t compression = 0, uint32_t used = 0)
{
    std::vector<uint8_t> dib(40 + rest.size(), 0);
    // The casts to unsigned keep the bit pattern of negative sizes, so a height of -2 is stored as
    // the top-down marker the reader looks for.
    putU32(dib, 0, 40);
    putU32(dib, 4, uint32_t(width));
    putU32(dib, 8, uint32_t(height));
    dib[12] = 1;
    // Only the low byte of the 16-bit depth is written, which is enough for the depths used here,
    // 32 at most.
    dib[14] = uint8_t(bits);
    putU32(dib, 16, compression);
    // The number of colour map entries. Zero stands for the full map of the depth, as the 8-bit
    // case with 256 entries relies on.
    putU32(dib, 32, used);
    std::copy(rest.begin(), rest.end(), dib.begin() + 40);
    return dib;
}

struct DibCase {
    const char *name;
    std::vector<uint8_t> dib;
    // For any result but CLIP_IMAGE_OK the expected pixels are left empty.
    CLIPBOARD_IMAGE_RESULT result;
    // Top row first, alpha, red, green, blue.
    std::vector<uint8_t> pixels;
};

// The red, green and blue masks that follow the header when compression is 3. They describe the
// same blue, green, red, unused byte order as a plain 32-bit image.
std::vector<uint8_t> bitfields()
{
    std::vector<uint8_t> masks(12, 0);
    putU32(masks, 0, 0x00FF0000);
    putU32(masks, 4, 0x0000FF00);
    putU32(masks, 8, 0x000000FF);
    return masks;
}

} // namespace

TEST(ClipboardImages, BitmapsBecomeTopDownArgbPixels)
{
    std::vector<uint8_t> fields = bitfields();
    fields.insert(fields.end(), {1, 2, 3, 0, 4, 5, 6, 0});
    // Twelve mask bytes and eight pixel bytes are more than a 1 by 1 image needs, so the refusal
    // comes from the masks and not from missing data.
    std::vector<uint8_t> wrong_fields(12, 0);
    wrong_fields.insert(wrong_fields.end(), 8, 0);
    // Stored pixels run blue, green, red, and rows are padded to four bytes, so 1, 2, 3 comes out
    // as 255, 3, 2, 1. In the 1-bit case 0xA0 is 1010 0000, read from the top bit as 1, 0, 1. In
    // the 4-bit case 0x05 gives index 0, which is in the map, then index 5, which is past its one
    // entry.
    const DibCase cases[] = {
        // Two rows of one pixel, bottom-up: the second stored row is the top.
        {"24-bit bottom-up", dibOf(1, 2, 24, {1, 2, 3, 0, 4, 5, 6, 0}), CLIP_IMAGE_OK,
         {255, 6, 5, 4, 255, 3, 2, 1}},
        {"24-bit top-down", dibOf(1, -2, 24, {1, 2, 3, 0, 4, 5, 6, 0}), CLIP_IMAGE_OK,
         {255, 3, 2, 1, 255, 6, 5, 4}},
        // Two pixels in a row of six bytes padded to eight.
        {"24-bit padded row", dibOf(2, 1, 24, {1, 2, 3, 4, 5, 6, 0, 0}), CLIP_IMAGE_OK,
         {255, 3, 2, 1, 255, 6, 5, 4}},
        {"32-bit ignores its alpha byte", dibOf(1, 1, 32, {7, 8, 9, 0}), CLIP_IMAGE_OK, {255, 9, 8, 7}},
        {"32-bit standard bit fields", dibOf(1, -2, 32, fields, 3), CLIP_IMAGE_OK, {255, 3, 2, 1, 255, 6, 5, 4}},
        {"32-bit other bit fields", dibOf(1, 1, 32, wrong_fields, 3), CLIP_IMAGE_UNSUPPORTED, {}},
        // Two map entries; pixels 1, 0, 1 in the top bits of one byte.
        {"1-bit map", dibOf(3, 1, 1, {10, 20, 30, 0, 40, 50, 60, 0, 0xA0, 0, 0, 0}, 0, 2), CLIP_IMAGE_OK,
         {255, 60, 50, 40, 255, 30, 20, 10, 255, 60, 50, 40}},
        {"4-bit index past a short map is black", dibOf(2, 1, 4, {10, 20, 30, 0, 0x05, 0, 0, 0}, 0, 1),
         CLIP_IMAGE_OK, {255, 30, 20, 10, 255, 0, 0, 0}},
        {"8-bit map of 256", [] {
             std::vector<uint8_t> rest(256 * 4, 0);
             // Map entries are four bytes, blue, green, red and unused, so offset 2 of entry 7 is
             // its red.
             rest[7 * 4 + 2] = 99;
             rest.insert(rest.end(), {7, 0, 0, 0});
             return dibOf(1, 1, 8, rest);
         }(),
         CLIP_IMAGE_OK, {255, 99, 0, 0}},
        {"zero width", dibOf(0, 5, 24, {}), CLIP_IMAGE_EMPTY, {}},
        {"negative width", dibOf(-3, 5, 24, {}), CLIP_IMAGE_EMPTY, {}},
        {"zero height", dibOf(4, 0, 24, {}), CLIP_IMAGE_EMPTY, {}},
        {"short header", std::vector<uint8_t>(39, 0), CLIP_IMAGE_DAMAGED, {}},
        {"header size past the bytes", [] {
             std::vector<uint8_t> dib = dibOf(1, 1, 24, {1, 2, 3, 0});
             // The header claims 400 bytes where the whole vector has 44.
             putU32(dib, 0, 400);
             return dib;
         }(),
         CLIP_IMAGE_DAMAGED, {}},
        {"rows missing", dibOf(1, 3, 24, {1, 2, 3, 0, 4, 5, 6, 0}), CLIP_IMAGE_DAMAGED, {}},
        {"colour map missing", dibOf(1, 1, 8, {0, 0, 0, 0}, 0, 2), CLIP_IMAGE_DAMAGED, {}},
        {"colour map larger than the depth", dibOf(1, 1, 1, std::vector<uint8_t>(16, 0), 0, 3),
         CLIP_IMAGE_DAMAGED, {}},
        // Sizes whose products wrap in 32 bits must not pass as small.
        {"width times height wraps", dibOf(65536, 65536, 32, {0, 0, 0, 0}), CLIP_IMAGE_DAMAGED, {}},
        {"row bytes wrap", dibOf(0x40000001, 1, 32, {0, 0, 0, 0}), CLIP_IMAGE_DAMAGED, {}},
        {"most negative height", dibOf(1, INT32_MIN, 24, {0, 0, 0, 0}), CLIP_IMAGE_DAMAGED, {}},
        {"run-length compressed", dibOf(1, 1, 8, std::vector<uint8_t>(1028, 0), 1), CLIP_IMAGE_UNSUPPORTED, {}},
        {"16-bit", dibOf(1, 1, 16, {0, 0, 0, 0}), CLIP_IMAGE_UNSUPPORTED, {}},
    };
    for (const DibCase &c : cases) {
        SCOPED_TRACE(c.name);
        int32_t width = -1, height = -1;
        // Starts with a stray byte so that the refused cases, which expect no pixels, also prove
        // that old contents are cleared.
        std::vector<uint8_t> pixels{1};
        EXPECT_EQ(dibToArgbPixels(c.dib, &width, &height, &pixels), c.result);
        EXPECT_EQ(pixels, c.pixels);
        if (c.result == CLIP_IMAGE_OK) {
            // Holds for top-down images only if the height is handed back positive, since -2 cast
            // to size_t would give a huge product.
            EXPECT_EQ(size_t(width) * size_t(height) * 4, pixels.size());
        }
        if (c.result == CLIP_IMAGE_EMPTY) {
            EXPECT_TRUE(width <= 0 || height == 0);
        }
    }
}

namespace {

// A header record: bounds, frame, device pixels and millimetres.
std::vector<uint8_t> emfHeader(CLIPBOARD_BOX bounds, CLIPBOARD_BOX frame, int32_t px, int32_t py, int32_t mx,
                               int32_t my)
{
    // The offsets filled below are bounds at 8, frame at 24, signature at 40, device pixels at 72
    // and millimetres at 80. The last field ends at byte 88, and the rest stays zero.
    std::vector<uint8_t> emf(108, 0);
    putU32(emf, 0, 1);
    putU32(emf, 4, 108);
    const int32_t boxes[8] = {bounds.left, bounds.top, bounds.right, bounds.bottom,
                              frame.left,  frame.top,  frame.right,  frame.bottom};
    // Both boxes lie back to back, so index 4, the frame's left, lands at 8 + 16 = 24.
    for (int i = 0; i < 8; ++i)
        putU32(emf, 8 + size_t(i) * 4, uint32_t(boxes[i]));
    putU32(emf, 40, 0x464D4520);
    putU32(emf, 72, uint32_t(px));
    putU32(emf, 76, uint32_t(py));
    putU32(emf, 80, uint32_t(mx));
    putU32(emf, 84, uint32_t(my));
    return emf;
}

} // namespace

TEST(ClipboardImages, MetafileHeadersAreReadOrRefusedWhole)
{
    // The frame is in hundredths of a millimetre, so 2540 by 1270 is 25.4 by 12.7 mm. The device
    // has 1920 / 480 = 4 pixels a millimetre, and 1080 / 270 = 4 down.
    const std::vector<uint8_t> good = emfHeader({0, 0, 99, 49}, {0, 0, 2540, 1270}, 1920, 1080, 480, 270);
    METAFILE_HEADER header;
    ASSERT_TRUE(readMetafileHeader(good, &header));
    EXPECT_EQ(header.frame.right, 2540);
    EXPECT_EQ(header.devicePixelsX, 1920);
    EXPECT_EQ(header.deviceMillimetresY, 270);
    int32_t width = 0, height = 0;
    // 25.4 mm at 4 pixels a millimetre, 12.7 mm likewise.
    EXPECT_EQ(metafileBitmapSize(header, &width, &height), CLIP_IMAGE_OK);
    // 25.4 * 4 is 101.6 and 12.7 * 4 is 50.8; the fractions are dropped, not rounded.
    EXPECT_EQ(width, 101);
    EXPECT_EQ(height, 50);

    // One 32-bit field of the good header, overwritten to make it unacceptable.
    struct Damage {
        const char *name;
        size_t at;
        uint32_t value;
    };
    // The sizes sit just outside what is accepted: 109 is one more than the 108 bytes present, and
    // 87 is one less than the 88 needed to reach the end of the millimetre fields.
    const Damage damages[] = {
        {"record type", 0, 2},   {"signature", 40, 0x464D4521}, {"record size past the bytes", 4, 109},
        {"record size short", 4, 87}, {"no device pixels", 72, 0}, {"negative millimetres", 84, uint32_t(-5)},
    };
    for (const Damage &d : damages) {
        SCOPED_TRACE(d.name);
        std::vector<uint8_t> bad = good;
        putU32(bad, d.at, d.value);
        METAFILE_HEADER untouched;
        // A marker value: a refused header must leave the caller's structure as it was, not half
        // filled.
        untouched.devicePixelsX = 7;
        EXPECT_FALSE(readMetafileHeader(bad, &untouched));
        EXPECT_EQ(untouched.devicePixelsX, 7);
    }
    // Here the bytes themselves are cut to 87, while the record still claims 108.
    EXPECT_FALSE(readMetafileHeader(std::vector<uint8_t>(good.begin(), good.begin() + 87), &header));

    // A frame that is empty or reversed pastes nothing; one whose size in
    // pixels passes the limit (or whose product wraps) is damage.
    METAFILE_HEADER sized = header;
    sized.frame = {0, 0, 0, 1270};
    EXPECT_EQ(metafileBitmapSize(sized, &width, &height), CLIP_IMAGE_EMPTY);
    sized.frame = {100, 0, 0, 1270};
    EXPECT_EQ(metafileBitmapSize(sized, &width, &height), CLIP_IMAGE_EMPTY);
    // The width is 4294967295, which does not fit a signed 32-bit integer, so the subtraction has
    // to be done in a wider type.
    sized.frame = {INT32_MIN, 0, INT32_MAX, 1270};
    EXPECT_EQ(metafileBitmapSize(sized, &width, &height), CLIP_IMAGE_DAMAGED);
    // 2000000 hundredths are 20000 mm, or 80000 pixels a side at 4 a millimetre. The product,
    // 6400000000, is more than 32 bits hold.
    sized.frame = {0, 0, 2000000, 2000000};
    EXPECT_EQ(metafileBitmapSize(sized, &width, &height), CLIP_IMAGE_DAMAGED);
    // The 101 from the first call must not survive; a refused size hands back zero.
    EXPECT_EQ(width, 0);
}

TEST(ClipboardImages, PlayedMetafilesAreCroppedToWhatWasDrawn)
{
    struct Crop {
        const char *name;
        // Edges are inclusive, so a box whose right is -1 and left is 0 is empty. As header bounds
        // this means there are none to apply.
        CLIPBOARD_BOX bounds;
        CLIPBOARD_BOX drawn;
        CLIPBOARD_BOX kept;
    };
    // With no header bounds, left 10 becomes 12 and right 60 becomes 59. Bounds starting at the
    // origin bring the right to 58 and the bottom from 69 to 67. A drawn box from 5 to 6 would run
    // from 7 to 5, so nothing is kept.
    const Crop crops[] = {
        // Two in from the drawn top-left, to the drawn right and bottom.
        {"no header bounds", {0, 0, -1, -1}, {10, 20, 60, 70}, {12, 22, 59, 69}},
        // Header bounds from the origin lose a column and two rows.
        {"header bounds at the origin", {0, 0, 99, 99}, {10, 20, 60, 70}, {12, 22, 58, 67}},
        {"header bounds cut the drawing", {30, 40, 50, 55}, {10, 20, 60, 70}, {30, 40, 50, 55}},
        {"held within the bitmap", {0, 0, -1, -1}, {-20, -20, 500, 500}, {0, 0, 99, 79}},
        {"nothing drawn", {0, 0, 99, 99}, {0, 0, -1, -1}, {0, 0, -1, -1}},
        {"drawn box of two pixels", {0, 0, -1, -1}, {5, 5, 6, 6}, {0, 0, -1, -1}},
    };
    METAFILE_HEADER header;
    for (const Crop &c : crops) {
        SCOPED_TRACE(c.name);
        header.bounds = c.bounds;
        // The bitmap is 100 by 80, so 99 and 79 are the last column and row a crop may reach.
        const CLIPBOARD_BOX kept = metafileCropBox(header, c.drawn, 100, 80);
        // For an empty result only the emptiness counts; its edges are not compared.
        EXPECT_EQ(kept.isEmpty(), c.kept.isEmpty());
        if (!c.kept.isEmpty()) {
            EXPECT_EQ(kept.left, c.kept.left);
            EXPECT_EQ(kept.top, c.kept.top);
            EXPECT_EQ(kept.right, c.kept.right);
            EXPECT_EQ(kept.bottom, c.kept.bottom);
        }
    }
}
