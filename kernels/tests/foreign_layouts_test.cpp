/*
 * Checks the routines that turn the pixels of a file layout into canvas pixels and back, found
 * through tables indexed by layout and canvas type. The first tests fix which cells are filled and
 * hold every run routine to the pixel routine of the same cell. The later ones pin values: grey
 * and 15-bit layouts, round trips, and conversions between colour models measured against
 * rgbToCmyk and cmykToArgb. A routine takes its source first and its destination second, and a
 * read leaves the destination's alpha alone where the layout has none.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "foundation/tests/test_session.h"
#include "foundation/error_slots.h"
#include "foundation/tests/library_test.h"
#include "kernels/color_models.h"
#include "kernels/foreign_layouts.h"

namespace {

using Px4 = std::array<uint8_t, 4>;
using Px5 = std::array<uint8_t, 5>;
using Px2 = std::array<uint8_t, 2>;

class ForeignLayouts : public LibraryTest {
protected:
    TEST_SESSION session;
};

TEST_F(ForeignLayouts, SizesAndFilledCells)
{
    // Bytes of one file pixel by layout number, with 0 for layout 0. The loop indexes this list up
    // to FOREIGN_LAYOUT_COUNT, so a new layout needs an entry here.
    const int32_t bytes[] = {0, 4, 4, 3, 3, 5, 4, 4, 1, 1, 2};
    for (int l = 0; l < FOREIGN_LAYOUT_COUNT; ++l) EXPECT_EQ(foreignLayoutBytes[l], bytes[l]) << l;

    // Layout numbers with a routine, by canvas type. The two directions differ: 8 and 9 read into
    // all three types, while 10 can be written from CMYK but not read into it.
    const std::vector<int> readRgb = {1, 3, 4, 6, 7, 8, 9, 10}, readCmyk = {1, 3, 4, 6, 7, 8, 9}, readGray = {8, 9};
    const std::vector<int> writeRgb = {1, 3, 4, 10}, writeCmyk = {3, 6, 7, 10}, writeGray = {8};
    auto in = [](const std::vector<int> &v, int l) { return std::find(v.begin(), v.end(), l) != v.end(); };
    for (int l = 0; l < FOREIGN_LAYOUT_COUNT; ++l)
        for (Otype t = 0; t < OTYPE_COUNT; ++t) {
            SCOPED_TRACE(testing::Message() << "layout " << l << " type " << t);
            const bool read = (t == OTYPE_RGBA && in(readRgb, l)) || (t == OTYPE_CMYKA && in(readCmyk, l)) ||
                              (t == OTYPE_GRAYA && in(readGray, l));
            const bool write = (t == OTYPE_RGBA && in(writeRgb, l)) || (t == OTYPE_CMYKA && in(writeCmyk, l)) ||
                               (t == OTYPE_GRAYA && in(writeGray, l));
            // The read table goes by layout first, the write table by canvas type first. Both
            // numbers are small integers, so swapped indices would compile and pick another cell.
            EXPECT_EQ(foreignReadTable[l][t] != nullptr, read);
            EXPECT_EQ(foreignWriteTable[t][l] != nullptr, write);
        }
}

// Every run gives the bytes of its pixel routine applied pixel by pixel
// (destination bytes the routine leaves, such as opacity, stay as they
// were), at lengths around the word steps, and exists just where the
// pixel routine does.
TEST_F(ForeignLayouts, RunsAreTheirPixelRoutines)
{
    // The seed is fixed and the lambda advances it by reference, so each buffer differs from the
    // last yet a failing case repeats exactly. The top byte is taken because the low bits of such
    // a generator repeat after a short period.
    uint32_t noise = 99;
    auto bytes = [&](size_t n) {
        std::vector<uint8_t> v(n);
        for (uint8_t &b : v) b = uint8_t((noise = noise * 1103515245u + 12345u) >> 24);
        return v;
    };
    for (int l = 0; l < FOREIGN_LAYOUT_COUNT; ++l)
        for (Otype t = 0; t < OTYPE_COUNT; ++t)
            for (const bool reading : {true, false}) {
                SCOPED_TRACE(testing::Message() << "layout " << l << " type " << t << (reading ? " read" : " write"));
                const ForeignPixelRoutine pixel = reading ? foreignReadTable[l][t] : foreignWriteTable[t][l];
                const ForeignRunRoutine run = reading ? foreignReadRunTable[l][t] : foreignWriteRunTable[t][l];
                // An assertion that ends the test, since the calls below would go through a null
                // pointer if just one of the two routines existed.
                ASSERT_EQ(run != nullptr, pixel != nullptr);
                if (run == nullptr) continue;
                const size_t file = size_t(foreignLayoutBytes[l]), store = size_t(pixBytesPerPixel[t]);
                // Reading goes from file to canvas and writing the other way, so the two strides
                // swap with the direction. BGR into RGBA steps 3 bytes in and 4 out.
                const size_t from_bytes = reading ? file : store, to_bytes = reading ? store : file;
                for (const uint32_t count : {1u, 2u, 3u, 4u, 5u, 8u, 15u, 16u, 17u, 31u, 33u, 64u}) {
                    const std::vector<uint8_t> from = bytes(from_bytes * count);
                    // Declarators are initialised in order, so got copies the noise in want before
                    // the pixel routine has run. A byte that routine skips then holds the same
                    // noise in both, and a run that overwrites it is caught.
                    std::vector<uint8_t> want = bytes(to_bytes * count), got = want;
                    for (uint32_t i = 0; i < count; ++i) pixel(from.data() + i * from_bytes, want.data() + i * to_bytes);
                    run(from.data(), got.data(), count);
                    EXPECT_EQ(got, want) << count << " pixels";
                }
            }
}

TEST_F(ForeignLayouts, GreyLayoutsRead)
{
    // One grey byte feeds all six reads. The destinations are not reset between the two layouts,
    // so their alpha of 200 has to survive both reads.
    const uint8_t zero = 0;
    Px4 rgb = {200, 9, 9, 9};
    Px5 cmyk = {200, 9, 9, 9, 9};
    Px2 grey = {200, 9};
    foreignReadTable[FOREIGN_GRAY][OTYPE_RGBA](&zero, rgb.data());
    foreignReadTable[FOREIGN_GRAY][OTYPE_CMYKA](&zero, cmyk.data());
    foreignReadTable[FOREIGN_GRAY][OTYPE_GRAYA](&zero, grey.data());
    EXPECT_EQ(rgb, (Px4{200, 0, 0, 0}));
    // Black grey becomes all four inks at 255, not black ink alone; the inverted layout turns the
    // same byte into no ink at all.
    EXPECT_EQ(cmyk, (Px5{200, 255, 255, 255, 255}));
    EXPECT_EQ(grey, (Px2{200, 0}));
    foreignReadTable[FOREIGN_GRAY_INVERTED][OTYPE_RGBA](&zero, rgb.data());
    foreignReadTable[FOREIGN_GRAY_INVERTED][OTYPE_CMYKA](&zero, cmyk.data());
    foreignReadTable[FOREIGN_GRAY_INVERTED][OTYPE_GRAYA](&zero, grey.data());
    EXPECT_EQ(rgb, (Px4{200, 255, 255, 255}));
    EXPECT_EQ(cmyk, (Px5{200, 0, 0, 0, 0}));
    EXPECT_EQ(grey, (Px2{200, 255}));
}

TEST_F(ForeignLayouts, SixteenBitWords)
{
    // The low byte comes first: 0x001F fills the five blue bits at the bottom and 0x7C00 the five
    // red bits from bit 10. A full 5-bit value of 31 has to widen to 255, not to 31 * 8 = 248.
    const uint8_t blue[2] = {0x1F, 0x00}, red[2] = {0x00, 0x7C};
    Px4 p = {255, 1, 1, 1};
    foreignReadTable[FOREIGN_RGB555][OTYPE_RGBA](blue, p.data());
    EXPECT_EQ(p, (Px4{255, 0, 0, 255}));
    foreignReadTable[FOREIGN_RGB555][OTYPE_RGBA](red, p.data());
    EXPECT_EQ(p, (Px4{255, 255, 0, 0}));
    // Every 15-bit word read and written back is the same word.
    for (uint32_t w = 0; w < 0x8000; ++w) {
        // The words stop at 0x7FFF, so the top bit is clear going in and must be clear coming
        // back. Widening to 8 bits and narrowing again may not move any of the 32 levels of a
        // channel.
        const uint8_t file[2] = {uint8_t(w & 255), uint8_t(w >> 8)};
        uint8_t back[2];
        foreignReadTable[FOREIGN_RGB555][OTYPE_RGBA](file, p.data());
        foreignWriteTable[OTYPE_RGBA][FOREIGN_RGB555](p.data(), back);
        ASSERT_EQ(back[0] | back[1] << 8, int(w));
    }
}

TEST_F(ForeignLayouts, EveryLayoutReadsBackWhatItWrote)
{
    const Px4 rgb = {77, 200, 100, 50};
    for (int l : {FOREIGN_BGRA, FOREIGN_BGR, FOREIGN_RGB}) {
        SCOPED_TRACE(l);
        uint8_t file[4] = {0, 0, 0, 0};
        foreignWriteTable[OTYPE_RGBA][l](rgb.data(), file);
        Px4 back = {77, 0, 0, 0};  // the caller sets the alpha of a layout without one
        foreignReadTable[l][OTYPE_RGBA](file, back.data());
        EXPECT_EQ(back, rgb);
    }
    // Layout 1 is blue, green, red, alpha in the file.
    uint8_t bgra[4];
    foreignWriteTable[OTYPE_RGBA][FOREIGN_BGRA](rgb.data(), bgra);
    EXPECT_EQ(std::vector<uint8_t>(bgra, bgra + 4), (std::vector<uint8_t>{50, 100, 200, 77}));

    const Px5 cmyk = {90, 10, 120, 230, 40};
    for (int l : {FOREIGN_CMYK, FOREIGN_CMYK_INVERTED}) {
        SCOPED_TRACE(l);
        uint8_t file[4];
        foreignWriteTable[OTYPE_CMYKA][l](cmyk.data(), file);
        // Four file bytes hold just the inks, so the alpha of 90 has to be put in beforehand for
        // the whole pixel to compare equal.
        Px5 back = {90, 0, 0, 0, 0};
        foreignReadTable[l][OTYPE_CMYKA](file, back.data());
        EXPECT_EQ(back, cmyk);
    }
    uint8_t inverted[4];
    foreignWriteTable[OTYPE_CMYKA][FOREIGN_CMYK_INVERTED](cmyk.data(), inverted);
    // Inverted inks are stored as 255 minus the ink: 255 - 10 = 245.
    EXPECT_EQ(inverted[0], 245);

    const Px2 grey = {60, 123};
    uint8_t g;
    foreignWriteTable[OTYPE_GRAYA][FOREIGN_GRAY](grey.data(), &g);
    Px2 back = {60, 0};
    foreignReadTable[FOREIGN_GRAY][OTYPE_GRAYA](&g, back.data());
    EXPECT_EQ(back, grey);
}

TEST_F(ForeignLayouts, ConversionsAcrossModels)
{
    // An RGB layout read into CMYK keeps the pixel's alpha.
    const uint8_t bgr[3] = {30, 60, 90};
    // The alpha of 33 is set before the read and must still be there after it. The reference pixel
    // lists the same colour in canvas order, so file bytes 30, 60, 90 become red 90, green 60,
    // blue 30.
    Px5 cmyk = {33, 0, 0, 0, 0};
    foreignReadTable[FOREIGN_BGR][OTYPE_CMYKA](bgr, cmyk.data());
    const Px4 rgb = {33, 90, 60, 30};
    Px5 expected{};
    rgbToCmyk(rgb.data(), expected.data());
    EXPECT_EQ(cmyk, expected);

    // Layout 1 into CMYK takes the file's alpha.
    const uint8_t bgra[4] = {30, 60, 90, 200};
    // The buffer still carries alpha 33 from the read above, so 200 can have come from the file
    // alone.
    foreignReadTable[FOREIGN_BGRA][OTYPE_CMYKA](bgra, cmyk.data());
    EXPECT_EQ(cmyk[0], 200);
    EXPECT_EQ(cmyk[1], expected[1]);

    // CMYK layouts into RGB and CMYK pixels into RGB layouts go through the
    // ink cube.
    const uint8_t inks[4] = {255, 0, 0, 0};
    Px5 cyan = {255, 255, 0, 0, 0};
    Px4 cube{};
    // Full cyan through cmykToArgb is the reference for both CMYK layouts and for the write.
    cmykToArgb(cyan.data(), cube.data());
    Px4 p = {255, 0, 0, 0};
    foreignReadTable[FOREIGN_CMYK][OTYPE_RGBA](inks, p.data());
    EXPECT_EQ(p, cube);
    const uint8_t invertedInks[4] = {0, 255, 255, 255};
    // Cleared again so that the inverted read cannot pass on what the first one left.
    p = {255, 0, 0, 0};
    foreignReadTable[FOREIGN_CMYK_INVERTED][OTYPE_RGBA](invertedInks, p.data());
    EXPECT_EQ(p, cube);
    uint8_t file[3];
    foreignWriteTable[OTYPE_CMYKA][FOREIGN_BGR](cyan.data(), file);
    // The reference is in alpha, red, green, blue order, so a blue-first file takes its bytes 3,
    // 2, 1 and drops the alpha.
    EXPECT_EQ(std::vector<uint8_t>(file, file + 3), (std::vector<uint8_t>{cube[3], cube[2], cube[1]}));
}

}  // namespace
