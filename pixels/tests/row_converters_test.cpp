/*
 * Checks the row converters and run helpers against exact bytes, with alpha first in each pixel
 * and its colour channels after it. The first test chains its buffers: the CMYK row made from RGB
 * is the input for the conversions back to RGB and to HSB, so their order matters. The second
 * covers channel setters, alpha scaling and run counts.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kernels/run_routines.h"
#include "kernels/row_converters.h"

namespace {

using Bytes = std::vector<int>;

// Widening to int makes a failed comparison print numbers instead of characters.
template <size_t N>
Bytes bytes(const uint8_t (&b)[N])
{
    return Bytes(b, b + N);
}

TEST(RowConverters, WorkedExamples)
{
    const uint8_t rgb[8] = {200, 255, 0, 0, 9, 255, 255, 255};
    uint8_t gray[4] = {1, 1, 1, 1};
    // Pure red weighs in at about 0.3 of 255, hence 76.
    rgbRowToGray(rgb, gray, 2);
    EXPECT_EQ(bytes(gray), (Bytes{1, 76, 1, 255}));  // alpha not written
    uint8_t lum[4] = {1, 1, 1, 1};
    rgbRowToGrayLuminance(rgb, lum, 2);
    EXPECT_EQ(bytes(lum), (Bytes{1, 76, 1, 255}));
    uint8_t cmyk[10];
    rgbRowToCmyk(rgb, cmyk, 2);
    EXPECT_EQ(bytes(cmyk), (Bytes{200, 0, 255, 255, 0, 9, 0, 0, 0, 0}));
    uint8_t back[8];
    // The round trip is lossy: red returns as 196, 32, 0, while inkless white returns exactly.
    cmykRowToRgb(cmyk, back, 2);
    EXPECT_EQ(bytes(back), (Bytes{200, 196, 32, 0, 9, 255, 255, 255}));  // alpha, red, green, blue
    uint8_t hsb[8];
    rgbRowToHsb(rgb, hsb, 2);
    EXPECT_EQ(bytes(hsb), (Bytes{200, 0, 255, 255, 9, 0, 0, 255}));
    cmykRowToHsb(cmyk, hsb, 1);
    EXPECT_EQ(hsb[0], 200);
    const uint8_t inkless[5] = {7, 255, 255, 255, 0};
    uint8_t g2[2] = {3, 3};
    cmykRowToGray(inkless, g2, 1);
    EXPECT_EQ(bytes(g2), (Bytes{3, 0}));

    const uint8_t grey[4] = {50, 128, 255, 0};
    uint8_t fromGray[8];
    grayRowToRgb(grey, fromGray, 2);
    EXPECT_EQ(bytes(fromGray), (Bytes{50, 128, 128, 128, 255, 0, 0, 0}));
    uint8_t grayCmyk[10];
    // Ink plus black equals 255 minus the gray level: 43 + 84 = 127 for level 128, 1 + 254 = 255
    // for level 0.
    grayRowToCmyk(grey, grayCmyk, 2);
    EXPECT_EQ(bytes(grayCmyk), (Bytes{50, 43, 43, 43, 84, 255, 1, 1, 1, 254}));
    uint8_t grayHsb[8];
    grayRowToHsb(grey, grayHsb, 2);
    EXPECT_EQ(bytes(grayHsb), (Bytes{50, 0, 0, 128, 255, 0, 0, 0}));
}

TEST(RowConverters, SettersScalingAndCounts)
{
    uint8_t px[8] = {10, 0, 0, 0, 20, 0, 0, 0};
    const uint8_t colours[6] = {1, 2, 3, 4, 5, 6};
    // The source has three bytes per pixel and no alpha, so 10 and 20 must survive.
    setRgbChannels(colours, px, 2);
    EXPECT_EQ(bytes(px), (Bytes{10, 1, 2, 3, 20, 4, 5, 6}));
    uint8_t cmyk[10] = {10, 0, 0, 0, 0, 20, 0, 0, 0, 0};
    const uint8_t inks[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    setCmykChannels(inks, cmyk, 2);
    EXPECT_EQ(bytes(cmyk), (Bytes{10, 1, 2, 3, 4, 20, 5, 6, 7, 8}));

    // Each type scales its own alpha at its own pixel size.
    uint8_t two[4] = {200, 200, 100, 100};
    // 200 * 128 / 255 gives 100; the gray bytes stay.
    scaleRunAlpha<2>(two, 128, 2);
    EXPECT_EQ(bytes(two), (Bytes{100, 200, 50, 100}));
    uint8_t five[10] = {255, 9, 9, 9, 9, 0, 9, 9, 9, 9};
    scaleRunAlpha<5>(five, 128, 2);
    EXPECT_EQ(bytes(five), (Bytes{128, 9, 9, 9, 9, 0, 9, 9, 9, 9}));
    uint8_t four[8] = {255, 9, 9, 9, 100, 9, 9, 9};
    scaleRgbRunAlpha(four, 51, 2);
    EXPECT_EQ(bytes(four), (Bytes{51, 9, 9, 9, 20, 9, 9, 9}));

    // Counts of 0 or less touch nothing.
    uint8_t dst[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const uint8_t src[8] = {};
    // 65536 must also act as an empty run; taken literally it would overrun these 8-byte arrays.
    for (int32_t n : {0, -3, 65536}) {
        copyRgbRun(src, dst, n);
        copyCmykRun(src, dst, n);
        copyTwoByteRun(src, dst, n);
        rgbRowToGray(src, dst, n);
        grayRowToRgb(src, dst, n);
    }
    EXPECT_EQ(bytes(dst), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
    // Two pixels of two bytes clear only the first four.
    copyTwoByteRun(src, dst, 2);
    EXPECT_EQ(bytes(dst), (Bytes{0, 0, 0, 0, 5, 6, 7, 8}));
}

}  // namespace
