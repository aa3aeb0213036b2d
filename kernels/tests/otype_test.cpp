/*
 * Checks the tables that describe and handle a pixel by its type code: sizes and channel counts,
 * reading and writing a channel, scaling the alpha, testing for an empty pixel, and building one
 * from fractions. A type for which an operation has no meaning gets a stub that can be called,
 * prints to the console and records an error. The last test therefore clears both between its
 * groups of calls.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/tests/test_session.h"
#include "foundation/error_slots.h"
#include "foundation/tests/library_test.h"
#include "kernels/otype.h"
#include "platform/console.h"

namespace {

class OtypeTables : public LibraryTest {
};

TEST_F(OtypeTables, ScalarTablesByCode)
{
    // The colour count leaves out the alpha, except that a mask's single channel counts as colour.
    struct Row {
        Otype code;
        int32_t bytes, channels, colour;
    };
    const Row rows[] = {{OTYPE_NONE, 0, 0, 0}, {OTYPE_RGBA, 4, 4, 3},  {OTYPE_MASK, 1, 1, 1},
                        {OTYPE_RED, 2, 2, 1},  {OTYPE_BRIGHTNESS, 2, 2, 1}, {OTYPE_CMYKA, 5, 5, 4},
                        {OTYPE_GRAYA, 2, 2, 1}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.code);
        EXPECT_EQ(pixBytesPerPixel[r.code], r.bytes);
        EXPECT_EQ(pixChannelCount[r.code], r.channels);
        EXPECT_EQ(pixColorChannelCount[r.code], r.colour);
        // Eight bits give (1 << 8) - 1 = 255, and the zero bits of no type give 0, so one formula
        // serves every row.
        const int32_t mask = (1 << pixBitsPerChannel[r.code]) - 1;
        EXPECT_EQ(mask, r.code == OTYPE_NONE ? 0 : 255);
        EXPECT_EQ(pixMaxChannelValue[r.code], r.code == OTYPE_NONE ? 0 : 255);
        int32_t present = 0;
        // Each comparison adds 0 or 1, so this counts the 8-bit slots among five, which must match
        // the channel count.
        for (int ch = 0; ch < 5; ++ch) present += pixChannelBits[r.code][ch] == 8;
        EXPECT_EQ(present, r.channels);
    }
    EXPECT_EQ(pixBytesPerPixel[OTYPE_HSBA], 4);
    EXPECT_EQ(pixChannelCount[OTYPE_HSBA], 4);
}

TEST_F(OtypeTables, ChannelValueScale)
{
    // Channel values run from 0 to 256, not 255: a byte of 1 reads as 2 and 255 as 256, while 0
    // stays 0.
    uint8_t px[4] = {0, 1, 255, 254};
    EXPECT_EQ(getChanTable[OTYPE_RGBA](px, 0), 0);
    EXPECT_EQ(getChanTable[OTYPE_RGBA](px, 1), 2);
    EXPECT_EQ(getChanTable[OTYPE_RGBA](px, 2), 256);
    // Writing takes the extra one off again, so 2 stores 1. Values below 2 store 0, and 255 or
    // more store 255.
    const struct {
        int32_t value;
        uint8_t stored;
    } writes[] = {{-5, 0}, {0, 0}, {1, 0}, {2, 1}, {255, 255}, {1000, 255}};
    for (const auto &w : writes) {
        setChanTable[OTYPE_GRAYA](px, w.value, 1);
        EXPECT_EQ(px[1], w.stored) << w.value;
    }
    // A byte read and written back is unchanged except 254.
    for (int b = 0; b < 256; ++b) {
        // 254 cannot survive, since the value 255 is stored as 255.
        uint8_t p[2] = {0, uint8_t(b)};
        setChanTable[OTYPE_GRAYA](p, getChanTable[OTYPE_GRAYA](p, 1), 1);
        EXPECT_EQ(p[1], b == 254 ? 255 : b);
    }
}

TEST_F(OtypeTables, MultiplyAlphaAndNull)
{
    // Only the alpha byte changes, to alpha * a / 255. The factor counts by its low byte: 256 +
    // 128 acts as 128.
    const struct {
        Otype type;
        uint8_t alpha;
        int32_t a;
        uint8_t expected;
    } cases[] = {{OTYPE_RGBA, 255, 255, 255}, {OTYPE_RGBA, 200, 0, 0}, {OTYPE_RGBA, 255, 128, 128},
                 {OTYPE_GRAYA, 100, 255, 100}, {OTYPE_CMYKA, 255, 128, 128}, {OTYPE_RED, 255, 256 + 128, 128},
                 {OTYPE_CMYKA, 10, 255, 10}};
    for (const auto &c : cases) {
        uint8_t px[5] = {c.alpha, 1, 2, 3, 4};
        multiplyAlphaTable[c.type](px, c.a);
        EXPECT_EQ(px[0], c.expected) << c.type << " " << c.a;
        EXPECT_EQ(px[1], 1);
    }
    // A pixel is null when all bytes of its type are zero. One non-zero byte at the very end is
    // enough to fail, even with alpha 0.
    const uint8_t almost[4] = {0, 0, 0, 1}, zero[5] = {}, blackOnly[5] = {0, 0, 0, 0, 9};
    EXPECT_FALSE(nullTable[OTYPE_RGBA](almost));
    EXPECT_TRUE(nullTable[OTYPE_RGBA](zero));
    EXPECT_FALSE(nullTable[OTYPE_CMYKA](blackOnly));
    EXPECT_TRUE(nullTable[OTYPE_GRAYA](zero));
}

TEST_F(OtypeTables, PixelFromFractions)
{
    TEST_SESSION session;
    // Fractions are cut, not rounded: 0.5 * 255 = 127.5 gives 127. Ink types take the complement,
    // so yellow at 0.5 is 255 - 127 = 128. Grey looks at the first fraction alone, brightness
    // takes the largest, and pure green has hue 120 / 360 * 255 = 85.
    const struct {
        Otype type;
        float r, g, b;
        uint8_t expected[5];
        int bytes;
    } cases[] = {
        {OTYPE_RGBA, 1.0f, 0.2f, 0.0f, {255, 255, 51, 0}, 4},
        {OTYPE_CYAN, 1.0f, 0, 0, {255, 0}, 2},
        {OTYPE_CYAN, 0, 0, 0, {255, 255}, 2},
        {OTYPE_YELLOW, 0, 0, 0.5f, {255, 128}, 2},
        {OTYPE_GREEN, 0, 0.5f, 0, {255, 127}, 2},
        {OTYPE_GRAYA, 0.5f, 1.0f, 1.0f, {255, 127}, 2},
        {OTYPE_HUE, 0, 1.0f, 0, {255, 85}, 2},
        {OTYPE_BRIGHTNESS, 0.2f, 1.0f, 0.2f, {255, 255}, 2},
        {OTYPE_CMYKA, 0, 0, 0, {255, 0, 0, 0, 255}, 5},
    };
    for (const auto &c : cases) {
        uint8_t px[5] = {1, 1, 1, 1, 1};
        pixelFromFractionsTable[c.type](c.r, c.g, c.b, px);
        for (int i = 0; i < c.bytes; ++i) EXPECT_EQ(px[i], c.expected[i]) << c.type << " byte " << i;
    }
    EXPECT_EQ(fractionToValueTable[OTYPE_RGBA](0.5f), 127);
    // Not-a-number has to end at 0, since converting it straight to an integer is undefined.
    EXPECT_EQ(fractionToValueTable[OTYPE_RGBA](std::numeric_limits<float>::quiet_NaN()), 0);
}

TEST_F(OtypeTables, StubsPrintAndReport)
{
    uint8_t px[4] = {9, 9, 9, 9};
    EXPECT_EQ(getChanTable[OTYPE_NONE](px, 0), 0);
    EXPECT_EQ(console, "\nInvalid Function getChanUnknown( void *, int chan_index ) called in pix_util.\n");
    EXPECT_TRUE(errorPending());
    EXPECT_EQ(errorCode[0], ERR_INVALID_INVOCATION);
    resetErrorState();
    console.clear();
    // The stub answers true, so a caller sees a type without a null test as empty.
    EXPECT_TRUE(nullTable[OTYPE_MASK](px));
    multiplyAlphaTable[OTYPE_MASK](px, 0);
    setChanTable[OTYPE_NONE](px, 7, 0);
    EXPECT_EQ(px[0], 9);
    EXPECT_NE(console.find("multiplyAlphaUnknown( void *, long )"), std::string::npos);
    EXPECT_EQ(console.find("PANIC"), std::string::npos);
    resetErrorState();
    console.clear();
    // These two tables share another message, and the exact comparison below demands it once from
    // each call.
    EXPECT_EQ(fractionToValueTable[OTYPE_NONE](1.0f), 0);
    pixelFromFractionsTable[OTYPE_MASK](1, 1, 1, px);
    EXPECT_EQ(console, std::string(MSG_NOT_IMPLEMENTED) + MSG_NOT_IMPLEMENTED);
    EXPECT_EQ(px[0], 9);
    // The reset above emptied the error state, so the first slot belongs to this group.
    EXPECT_STREQ(errorMessage[0], MSG_NOT_IMPLEMENTED);
}

}  // namespace
