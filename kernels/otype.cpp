/*
 * Holds the tables that let callers handle a pixel by its type code instead of switching on it,
 * together with the routines behind them. The scalar tables give sizes and depths, and the routine
 * tables give channel access, alpha scaling, an empty test and construction from fractions.
 * Combinations without a routine lead to stubs that print a message, report an error if none is
 * pending, and return a fixed value where one is due. Single-channel builders first make a full
 * RGB pixel and then pick one byte from it or from its conversion.
 */
#include "kernels/otype.h"

#include "foundation/error_slots.h"
#include "kernels/color_models.h"
#include "kernels/float_guard.h"
#include "kernels/hsb.h"
#include "platform/console.h"

// A const object at namespace scope is local to its file by default; the extern declarations in
// otype.h make this one and the tables below visible elsewhere.
const char MSG_NOT_IMPLEMENTED[] = "This operation is not yet implemented..";

void notImplemented()
{
    CALL_GUARD guard;
    consoleWrite(MSG_NOT_IMPLEMENTED);
    consoleFlush();
    // The text is printed on each call, but an error already pending is not overwritten.
    if (!errorPending())
        reportError(ERR_INVALID_INVOCATION, MSG_NOT_IMPLEMENTED, "notImplemented( )");
}

// Code 0 has size 0, so it cannot serve as a divisor. This table and the next have an entry for
// HSB, code 14; the others end at 13, and indexing them with OTYPE_HSBA would read past the end.
const int32_t pixBytesPerPixel[OTYPE_COUNT_WITH_HSB] = {0, 4, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 5, 2, 4};
const int32_t pixChannelCount[OTYPE_COUNT_WITH_HSB] = {0, 4, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 5, 2, 4};
// Leaves out the alpha, so it is one less than pixChannelCount except for the mask and code 0,
// where the two are equal.
const int32_t pixColorChannelCount[OTYPE_COUNT] = {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 4, 1};
const int32_t pixBitsPerChannel[OTYPE_COUNT] = {0, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8};
const int32_t pixMaxChannelValue[OTYPE_COUNT] = {0, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
// Each row adds up to eight times the bytes per pixel, for example 40 for code 12.
const int32_t pixChannelBits[OTYPE_COUNT][5] = {
    {0, 0, 0, 0, 0}, {8, 8, 8, 8, 0}, {8, 0, 0, 0, 0}, {8, 8, 0, 0, 0}, {8, 8, 0, 0, 0},
    {8, 8, 0, 0, 0}, {8, 8, 0, 0, 0}, {8, 8, 0, 0, 0}, {8, 8, 0, 0, 0}, {8, 8, 0, 0, 0},
    {8, 8, 0, 0, 0}, {8, 8, 0, 0, 0}, {8, 8, 8, 8, 8}, {8, 8, 0, 0, 0},
};

namespace {

constexpr float INV255F = 1.0f / 255.0f;

// Stubs of code 0 (and of the mask, which has no alpha).
void unknownCalled(const char *signature)
{
    CALL_GUARD guard;
    consoleWrite("\nInvalid Function ");
    consoleWrite(signature);
    consoleWrite(" called in pix_util.\n");
    consoleFlush();
    if (!errorPending()) reportError(ERR_INVALID_INVOCATION, MSG_INVALID_INVOCATION, signature);
}

void setChanUnknown(uint8_t *, int32_t, int)
{
    unknownCalled("setChanUnknown( void *, long chan_val, int chan_index )");
}
int32_t getChanUnknown(const uint8_t *, int)
{
    unknownCalled("getChanUnknown( void *, int chan_index )");
    return 0;
}
Boolean nullUnknown(const uint8_t *)
{
    unknownCalled("nullUnknown( void * )");
    return TRUE;
}
void multiplyAlphaUnknown(uint8_t *, int32_t)
{
    unknownCalled("multiplyAlphaUnknown( void *, long )");
}

// chanIndex is the byte position, with no check against the pixel's size. A value of 128 is stored
// as 127 and reads back as 128.
void setChan(uint8_t *pixel, int32_t chanVal, int chanIndex) { pixel[chanIndex] = channelValueToByte(chanVal); }
int32_t getChan(const uint8_t *pixel, int chanIndex) { return channelByteToValue(pixel[chanIndex]); }

// The low byte of a, factor 1/255 as a single-precision constant.
void multiplyAlphaByte(uint8_t *pixel, int32_t a)
{
    // Only the alpha is scaled; the colour bytes keep their values. An alpha of 200 with a = 128
    // becomes 25600 / 255 = 100.39, stored as 100.
    pixel[0] = uint8_t(int32_t(double(uint32_t(pixel[0]) * uint8_t(a)) * double(INV255F)));
}
// The whole argument, factor 1/255 as a double.
void multiplyAlphaWhole(uint8_t *pixel, int32_t a)
{
    pixel[0] = uint8_t(truncToInt32(double(pixel[0]) * double(a) * (1.0 / 255.0)));
}

// The colour bytes count as well as the alpha, so a pixel with alpha 0 and a nonzero colour byte
// is not null.
template <int N>
Boolean nullPixel(const uint8_t *pixel)
{
    for (int i = 0; i < N; ++i)
        if (pixel[i] != 0) return FALSE;
    return TRUE;
}

int32_t fractionToValueUnknown(float)
{
    notImplemented();
    return 0;
}
int32_t fractionToValue(float fraction) { return truncToInt32(double(fraction) * 255.0); }

// Nothing is clamped, so fractions have to lie within 0 to 1: 0.5 gives 127, but 1.5 gives 382,
// whose low byte is 126.
uint8_t fractionByte(float fraction) { return uint8_t(truncToInt32(double(fraction) * 255.0)); }

void fromFractionsUnknown(float, float, float, uint8_t *) { notImplemented(); }
void fromFractionsRgb(float r, float g, float b, uint8_t *p)
{
    // With full alpha the colour bytes need no premultiplication.
    p[0] = 255;
    p[1] = fractionByte(r);
    p[2] = fractionByte(g);
    p[3] = fractionByte(b);
}
// CHANNEL is a byte position in the scratch pixel: 2 is green and 3 is blue.
template <int CHANNEL>
void fromFractionsRgbChannel(float r, float g, float b, uint8_t *p)
{
    uint8_t rgb[4];
    fromFractionsRgb(r, g, b, rgb);
    p[0] = 255;
    p[1] = rgb[CHANNEL];
}
template <int CHANNEL>
void fromFractionsComplementChannel(float r, float g, float b, uint8_t *p)
{
    uint8_t rgb[4], cmy[4];
    fromFractionsRgb(r, g, b, rgb);
    complementColor(rgb, cmy);
    p[0] = 255;
    p[1] = cmy[CHANNEL];
}
template <int CHANNEL>
void fromFractionsHsbChannel(float r, float g, float b, uint8_t *p)
{
    uint8_t rgb[4], hsb[4];
    fromFractionsRgb(r, g, b, rgb);
    rgbToHsb(rgb, hsb);
    p[0] = 255;
    p[1] = hsb[CHANNEL];
}
// Red only: the grey type takes its value from the first fraction.
void fromFractionsFirst(float r, float, float, uint8_t *p)
{
    p[0] = 255;
    p[1] = fractionByte(r);
}
void fromFractionsCmyk(float r, float g, float b, uint8_t *p)
{
    p[0] = 255;
    p[1] = fractionByte(r);
    p[2] = fractionByte(g);
    p[3] = fractionByte(b);
    p[4] = 255;
}

}  // namespace

// Entries match the type codes by position. Leaving one out still compiles, but shifts the later
// types and ends the table with a null pointer.
const SetChanRoutine setChanTable[OTYPE_COUNT] = {
    setChanUnknown, setChan, setChan, setChan, setChan, setChan, setChan,
    setChan,        setChan, setChan, setChan, setChan, setChan, setChan,
};
const GetChanRoutine getChanTable[OTYPE_COUNT] = {
    getChanUnknown, getChan, getChan, getChan, getChan, getChan, getChan,
    getChan,        getChan, getChan, getChan, getChan, getChan, getChan,
};
const MultiplyAlphaRoutine multiplyAlphaTable[OTYPE_COUNT] = {
    multiplyAlphaUnknown, multiplyAlphaByte, multiplyAlphaUnknown, multiplyAlphaByte, multiplyAlphaByte,
    multiplyAlphaByte,    multiplyAlphaByte, multiplyAlphaByte,    multiplyAlphaByte, multiplyAlphaByte,
    multiplyAlphaByte,    multiplyAlphaByte, multiplyAlphaWhole,   multiplyAlphaByte,
};
// The template argument has to equal the type's bytes per pixel, or the test would skip bytes or
// read beyond the pixel.
const NullRoutine nullTable[OTYPE_COUNT] = {
    nullUnknown,  nullPixel<4>, nullUnknown,  nullPixel<2>, nullPixel<2>, nullPixel<2>, nullPixel<2>,
    nullPixel<2>, nullPixel<2>, nullPixel<2>, nullPixel<2>, nullPixel<2>, nullPixel<5>, nullPixel<2>,
};
const FractionToValueRoutine fractionToValueTable[OTYPE_COUNT] = {
    fractionToValueUnknown, fractionToValue, fractionToValue, fractionToValue, fractionToValue,
    fractionToValue,        fractionToValue, fractionToValue, fractionToValue, fractionToValue,
    fractionToValue,        fractionToValue, fractionToValue, fractionToValue,
};
// Red, code 3, shares the grey builder because its value is simply the first fraction.
const PixelFromFractionsRoutine pixelFromFractionsTable[OTYPE_COUNT] = {
    fromFractionsUnknown,
    fromFractionsRgb,
    fromFractionsUnknown,
    fromFractionsFirst,
    fromFractionsRgbChannel<2>,
    fromFractionsRgbChannel<3>,
    fromFractionsComplementChannel<1>,
    fromFractionsComplementChannel<2>,
    fromFractionsComplementChannel<3>,
    fromFractionsHsbChannel<1>,
    fromFractionsHsbChannel<2>,
    fromFractionsHsbChannel<3>,
    fromFractionsCmyk,
    fromFractionsFirst,
};
