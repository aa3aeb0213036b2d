/*
 * Checks the tables of functions that move one pixel between its packed bytes and separate channel
 * values, held either as integers up to 255 or as fractions up to 1. A cell is chosen by a pixel
 * type and by the model of the values. The first two tests run worked examples through filled
 * cells, and the last one tells apart real functions, stubs that print a message and set an error,
 * and null cells. The captured console text shows whether a stub was reached.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "foundation/tests/test_session.h"
#include "foundation/error_slots.h"
#include "foundation/tests/library_test.h"
#include "kernels/conversion_tables.h"
#include "platform/console.h"

namespace {

class ConversionTables : public LibraryTest {
protected:
    TEST_SESSION session;
};

using V = std::array<int32_t, 5>;

TEST_F(ConversionTables, WorkedExamples)
{
    V v{};
    const uint8_t red[4] = {255, 200, 0, 0};
    // RGBA onto cyan is the plain complement, 255 - 200 = 55, while grey 128 below also has its
    // black removed, 127 - 84 = 43.
    pixelToValues[OTYPE_RGBA][OTYPE_CYAN](red, v.data());
    EXPECT_EQ(v[0], 55);
    const uint8_t grey[2] = {255, 128};
    pixelToValues[OTYPE_GRAYA][OTYPE_CYAN](grey, v.data());
    EXPECT_EQ(v[0], 43);
    // The variant with alpha puts it first, which moves the colours up by one entry.
    pixelToValuesWithAlpha[OTYPE_GRAYA][OTYPE_RGBA](grey, v.data());
    EXPECT_EQ(v, (V{255, 128, 128, 128, 0}));
    const uint8_t rgb[4] = {255, 255, 0, 0};
    pixelToValues[OTYPE_RGBA][OTYPE_GRAYA](rgb, v.data());
    EXPECT_EQ(v[0], 76);
    pixelToValues[OTYPE_RGBA][OTYPE_HSBA](rgb, v.data());
    EXPECT_EQ((std::array<int32_t, 3>{v[0], v[1], v[2]}), (std::array<int32_t, 3>{0, 255, 255}));
    const uint8_t cyanInk[5] = {255, 255, 0, 0, 0};
    // Clearing the array first shows that an RGB result fills three entries and leaves the rest.
    v = {};
    pixelToValues[OTYPE_CMYKA][OTYPE_RGBA](cyanInk, v.data());
    EXPECT_EQ(v, (V{0, 160, 221, 0, 0}));
    pixelToValues[OTYPE_CMYKA][OTYPE_CYAN](cyanInk, v.data());
    EXPECT_EQ(v[0], 255);
    const uint8_t blue[2] = {9, 77};
    pixelToValues[OTYPE_BLUE][OTYPE_BLUE](blue, v.data());
    EXPECT_EQ(v[0], 77);

    uint8_t px[5] = {128, 0, 0, 0, 0};
    const int32_t white[3] = {255, 255, 255};
    // These values are stored as they are beside an alpha of 128. The grey cell that follows
    // scales by it: 200 * 128 / 255 is about 100.4, stored as 100.
    valuesToPixel[OTYPE_RGBA][OTYPE_RGBA](px, white);
    EXPECT_EQ((V{px[0], px[1], px[2], px[3]}), (V{128, 255, 255, 255}));
    const int32_t grey200[1] = {200};
    valuesToPixel[OTYPE_RGBA][OTYPE_GRAYA](px, grey200);
    EXPECT_EQ((V{px[0], px[1], px[2], px[3]}), (V{128, 100, 100, 100}));

    uint8_t g2[2] = {7, 7};
    const int32_t opaqueWhite[4] = {255, 255, 255, 255}, clearRed[4] = {0, 255, 0, 0};
    valuesWithAlphaToPixel[OTYPE_GRAYA][OTYPE_RGBA](g2, opaqueWhite);
    EXPECT_EQ((V{g2[0], g2[1]}), (V{255, 255}));
    // Alpha comes from the values here and does not weigh the colour, so alpha 0 still leaves grey
    // 76.
    valuesWithAlphaToPixel[OTYPE_GRAYA][OTYPE_RGBA](g2, clearRed);
    EXPECT_EQ((V{g2[0], g2[1]}), (V{0, 76}));

    // RGB values into CMYK without black removal, RGB fractions with it.
    uint8_t cmyk[5] = {255, 0, 0, 0, 0};
    const int32_t black[3] = {0, 0, 0};
    valuesToPixel[OTYPE_CMYKA][OTYPE_RGBA](cmyk, black);
    EXPECT_EQ((V{cmyk[0], cmyk[1], cmyk[2], cmyk[3], cmyk[4]}), (V{255, 255, 255, 255, 254}));
    const float blackFractions[3] = {0, 0, 0};
    fractionsToPixel[OTYPE_CMYKA][OTYPE_RGBA](cmyk, blackFractions);
    EXPECT_EQ((V{cmyk[0], cmyk[1], cmyk[2], cmyk[3], cmyk[4]}), (V{255, 1, 1, 1, 254}));

    uint8_t r2[2] = {255, 0};
    const float half[3] = {0.5f, 0.5f, 0.5f};
    // One half becomes 128 in this cell but 127 in the RGBA cell below, so the rounding of one
    // cell cannot be assumed for another.
    fractionsToPixel[OTYPE_RED][OTYPE_RED](r2, half);
    EXPECT_EQ(r2[1], 128);
    uint8_t rgbPx[4] = {255, 0, 0, 0};
    fractionsToPixel[OTYPE_RGBA][OTYPE_RED](rgbPx, half);
    EXPECT_EQ(rgbPx[1], 127);
    uint8_t hsbPx[4] = {128, 9, 9, 9};
    const float greyHalf[1] = {1.0f};
    // The fraction is 1.0; the brightness of 128 comes from scaling by the pixel's alpha.
    fractionsToPixel[OTYPE_HSBA][OTYPE_GRAYA](hsbPx, greyHalf);
    EXPECT_EQ((V{hsbPx[0], hsbPx[1], hsbPx[2], hsbPx[3]}), (V{128, 0, 0, 128}));

    // Reading CMYK as CMYK fractions leaves a fourth fraction alone.
    float fr[4] = {9, 9, 9, 9};
    const uint8_t inks[5] = {255, 255, 0, 51, 200};
    // Cells of this table may write to their pixel, as the grey case below does, so the constant
    // inks are copied first.
    uint8_t inksCopy[5];
    std::copy(inks, inks + 5, inksCopy);
    pixelToFractions[OTYPE_CMYKA][OTYPE_CMYKA](inksCopy, fr);
    EXPECT_FLOAT_EQ(fr[0], 1.0f);
    EXPECT_FLOAT_EQ(fr[2], 0.2f);
    EXPECT_EQ(fr[3], 9.0f);
    // A writing cell: RGB fractions into a grey pixel scaled by its alpha.
    uint8_t greyOut[2] = {128, 0};
    float whiteFractions[3] = {1, 1, 1};
    // The first index names the model of the fractions and the second the pixel type, the reverse
    // of the integer tables.
    pixelToFractions[OTYPE_RGBA][OTYPE_GRAYA](greyOut, whiteFractions);
    EXPECT_EQ(greyOut[1], 128);
    // None of the cells called so far may be a stub, as a stub would have printed its message.
    EXPECT_TRUE(console.empty());
}

TEST_F(ConversionTables, HsbRowReplacesOneChannel)
{
    uint8_t hsb[4] = {77, 0, 255, 255};  // pure red
    const int32_t fullGreen[1] = {255};
    // Setting green on an HSB pixel has to act on its RGB colour: 255, 0, 0 becomes 255, 255, 0,
    // whose hue is 42. Brightness below is one of the pixel's own channels and is simply replaced.
    valuesToPixel[OTYPE_HSBA][OTYPE_GREEN](hsb, fullGreen);  // red + green = yellow
    EXPECT_EQ((V{hsb[0], hsb[1], hsb[2], hsb[3]}), (V{77, 42, 255, 255}));
    const int32_t level[1] = {100};
    valuesToPixel[OTYPE_HSBA][OTYPE_BRIGHTNESS](hsb, level);
    EXPECT_EQ(hsb[3], 100);
}

TEST_F(ConversionTables, FilledStubAndEmptyCells)
{
    int real = 0, stubs = 0;
    for (int t = 0; t < OTYPE_COUNT_WITH_HSB; ++t)
        for (int m = 0; m < OTYPE_COUNT_WITH_HSB; ++m) {
            // Indices 0 and 2 stay empty both as row and as column, so 13 types remain usable.
            if (t == 0 || t == 2 || m == 0 || m == 2) {
                EXPECT_EQ(pixelToValues[t][m], nullptr);
                EXPECT_EQ(valuesToPixel[t][m], nullptr);
                EXPECT_EQ(fractionsToPixel[t][m], nullptr);
            }
            real += pixelToValues[t][m] != nullptr;
            // A stub is a non-null pointer too, so this counts filled cells of either kind.
            stubs += valuesToPixel[t][m] != nullptr;
        }
    EXPECT_EQ(real, 4 * 13 + 9);  // rows 1, 12, 13, 14 all 13 models; rows 3..11 own
    // That makes 52 + 45 = 97 filled cells, against 52 + 9 = 61 in the reading table.
    EXPECT_EQ(stubs, 4 * 13 + 9 * 5);  // rows 1, 12, 13, 14 filled or stub; rows 3..11 five each

    // Five bytes hold the widest pixel, so one buffer suits all three calls. Each stub must leave
    // it unchanged and print its message once.
    uint8_t px[5] = {1, 2, 3, 4, 5};
    const int32_t values[4] = {9, 9, 9, 9};
    valuesToPixel[OTYPE_RGBA][OTYPE_CYAN](px, values);
    valuesWithAlphaToPixel[OTYPE_GRAYA][OTYPE_HUE](px, values);
    const float fractions[3] = {1, 1, 1};
    fractionsToPixel[OTYPE_CMYKA][OTYPE_RED](px, fractions);
    EXPECT_EQ((V{px[0], px[1], px[2], px[3], px[4]}), (V{1, 2, 3, 4, 5}));
    EXPECT_EQ(console, "This operation is not yet implemented..This operation is not yet implemented.."
                       "This operation is not yet implemented..");
    EXPECT_EQ(errorCode[0], ERR_INVALID_INVOCATION);
    // A null cell, unlike a stub, cannot be called, so the pointer has to be tested before use.
    EXPECT_EQ(pixelToValuesWithAlpha[OTYPE_HSBA][OTYPE_RED], nullptr);
    EXPECT_NE(pixelToValuesWithAlpha[OTYPE_HSBA][OTYPE_CMYKA], nullptr);
    EXPECT_EQ(pixelToFractions[OTYPE_GRAYA][OTYPE_RGBA], nullptr);
    EXPECT_EQ(fractionsToPixel[OTYPE_RGBA][OTYPE_GRAYA], nullptr);
}

}  // namespace
